#include "app/drawing_io.h"

#include <cerrno>
#include <string>

#include "document/database.h"
#include "document/drawing_file.h"
#include "document/file_state.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/read_failure.h"

int ReportFileFailure(const char* caption, const char* what, const char* path, int32_t status) {
  const std::string text = status != 0 ? FormatString("%s\n%s\n(0x%08x)", what, path, static_cast<unsigned>(status))
                                       : FormatString("%s\n%s", what, path);
  MBErrorO(caption, text.c_str());
  return 1;
}

int ReportReadFailure(const char* caption, const char* path, int32_t status) {
  const char* what = JpEn("ファイルを最後まで読めませんでした。", "The file could not be read to its end.");
  const std::string why = DescribeDbReadFailure();
  if (why.empty()) return ReportFileFailure(caption, what, path, status);
  // The path first, then where in it the reader stopped.
  MBErrorO(caption,
           FormatString("%s\n%s\n%s\n(0x%08x)", what, path, why.c_str(), static_cast<unsigned>(status)).c_str());
  return 1;
}

int WriteDrawingToNewFile(Database& drawing, const char* path, bool packed, const char* caption) {
  const char* exists = JpEn("書き出し先のファイルが既にあります。", "The file to write exists already.");
  const char* unwritable = JpEn("ファイルを書き出せませんでした。", "The file could not be written.");
  // Said before anything is written; the write below is what guarantees
  // that no file appearing meanwhile is replaced.
  if (FileExists(path)) return ReportFileFailure(caption, exists, path, 0);
  // A table left out of the store would be missing from the written file.
  if (!drawing.SaveDrawingTables()) return ReportFileFailure(caption, unwritable, path, 0);
  // The drawing file a save writes: the store text with its appendix, so
  // that a drawing made by a job opens like one saved in the window.
  drawing.File().StoreStatus() = 0;
  if (WriteDrawingFile(drawing, path, packed, /*replaceExisting=*/false) != 1) {
    // The temporary file is gone; whatever holds the name is not ours.
    if (drawing.File().Status() == kDrawingStatusCloseError && errno == EEXIST)
      return ReportFileFailure(caption, exists, path, 0);
    return ReportFileFailure(caption, unwritable, path, drawing.File().StoreStatus());
  }
  return 0;
}
