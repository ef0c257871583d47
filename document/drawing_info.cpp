// The drawing information: which drawing of the 2D application the model
// was converted from. The request handling compares it to find the document
// of a repeated request, the title shows its name and the hand-backs send it
// back to the 2D application.
#include "document/database.h"
#include "document/handover_data.h"

void HandoverData::InitDrawingInfo() { ClearDrawingInfo(); }

void HandoverData::ClearDrawingInfo() {
  // The external file belongs to the running import or export command and
  // stays.
  ZumenId() = 0;
  ZumenFilePath().clear();
  ZumenFileName().clear();
  SheetNames().clear();
}

void HandoverData::SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                                  const std::vector<std::string>& sheets) {
  ZumenId() = number;
  ZumenFilePath() = path;
  ZumenFileName() = name;
  SheetNames() = sheets;
}

void HandoverData::GetDrawingInfo(int32_t* number, std::string* path, std::string* name,
                                  std::vector<std::string>* sheets) const {
  if (number) *number = ZumenId();
  if (path) *path = ZumenFilePath();
  if (name) *name = ZumenFileName();
  if (sheets) *sheets = SheetNames();
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                              const std::vector<std::string>& sheets) {
  Handover().SetDrawingInfo(number, path, name, sheets);
}

void Database::GetDrawingInfo(int32_t* number, std::string* path, std::string* name,
                              std::vector<std::string>* sheets) const {
  Handover().GetDrawingInfo(number, path, name, sheets);
}
