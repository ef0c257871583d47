#include "app/drawing_io.h"

#include <string>

#include "document/database.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"

int ReportFileFailure(const char* caption, const char* what, const char* path, int32_t status) {
  const std::string text = status != 0
                               ? FormatString("%s\n%s\n(0x%08x)", what, path, static_cast<unsigned>(status))
                               : FormatString("%s\n%s", what, path);
  MBErrorO(caption, text.c_str());
  return 1;
}

int WriteDrawingToNewFile(Database& drawing, const char* path, bool packed, const char* caption) {
  if (FileExists(path))
    return ReportFileFailure(caption, JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."),
                             path, 0);
  drawing.SaveDrawingTables();
  DbFile* file = OpenDbFile(path, packed ? 'w' : 'W');
  DbStatus status = 0;
  bool written = false;
  if (file) {
    status = WriteDbSection(file);
    written = CloseDbFile(file) == 0 && status == 0;
  }
  if (!written) {
    RemoveFile(path);
    return ReportFileFailure(caption, JpEn("ファイルを書き出せませんでした。", "The file could not be written."), path,
                             status);
  }
  return 0;
}
