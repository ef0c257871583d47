#include "document/template_drawing.h"

#include <unistd.h>

#include <string>

#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/drawing_version.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/store.h"

std::string BuildStandardTemplate() {
  Database drawing;
  drawing.PushCurrent(nullptr);
  bool made = StampDrawingVersion();
  // Every table at its defaults, written into its entity.
  if (made) drawing.Tables().LoadDrawingTables();
  made = made && drawing.Tables().SaveDrawingTables();
  std::string bytes;
  if (made) {
    // Written through the drawing file writer into the temporary folder
    // (a name of this process's own), then read back: the template is
    // exactly what a save makes.
    const std::string path = JoinPath(RegCtrl::GetRegString(3), "naro-template-" + std::to_string(::getpid()) + ".frm");
    made = WriteDrawingFile(drawing, path.c_str(), /*packed=*/false) == 1 && ReadFileBytes(path, &bytes);
    RemoveFile(path.c_str());
  }
  drawing.FreeEntities();
  drawing.PopCurrent();
  return made ? bytes : std::string();
}
