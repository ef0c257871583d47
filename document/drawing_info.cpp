// The drawing information: which drawing of the 2D application the model
// was converted from. The request handling compares it to find the document
// of a repeated request, the title shows its name and the hand-backs send it
// back to the 2D application.
#include "document/database.h"

void Database::InitDrawingInfo() { ClearDrawingInfo(); }

void Database::ClearDrawingInfo() {
  // The external file belongs to the running import or export command and
  // stays.
  m_nZumenId = 0;
  m_strZumenFilePath.clear();
  m_strZumenFileName.clear();
  m_astrSheets.clear();
}

void Database::SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                              const std::vector<std::string>& sheets) {
  m_nZumenId = number;
  m_strZumenFilePath = path;
  m_strZumenFileName = name;
  m_astrSheets = sheets;
}

void Database::GetDrawingInfo(int32_t* number, std::string* path, std::string* name,
                              std::vector<std::string>* sheets) const {
  if (number) *number = m_nZumenId;
  if (path) *path = m_strZumenFilePath;
  if (name) *name = m_strZumenFileName;
  if (sheets) *sheets = m_astrSheets;
}
