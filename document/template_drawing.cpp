#include "document/template_drawing.h"

#include <cstdint>

#include "document/database.h"
#include "document/drawing_file.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The running version and format flag 1 on the drawing's system entity
// (class 1, mode 0, mode number 0), which is made when missing: committed as
// added, since the store makes new entities only in a store that holds one.
bool StampRunningVersion() {
  Index* system = FindEntityByClass(CurrentStore().StoreHead, 0, 0, kClassSystem);
  if (!system) {
    system = AllocEntity();
    if (!system) return false;
    if (SetEntityMode(system, 0, 0) != kDbOk || SetEntityClass(system, kClassSystem) != kDbOk ||
        CommitEntity(system, kCommitAdd) != kDbOk) {
      FreeEntity(system);
      return false;
    }
  }
  const int32_t version = static_cast<int32_t>(GetAppVersionEX());
  const int32_t flag = 1;
  return SetSubrecords(system, kKindVersion, {&version, &flag}) == kDbOk;
}

}  // namespace

std::string BuildStandardTemplate() {
  Database drawing;
  drawing.PushCurrent(nullptr);
  bool made = StampRunningVersion();
  // Every table at its defaults, written into its entity.
  if (made) drawing.LoadDrawingTables();
  made = made && drawing.SaveDrawingTables();
  std::string bytes;
  if (made) {
    // Written through the drawing file writer into the temporary folder,
    // then read back: the template is exactly what a save makes.
    const std::string path = JoinPath(RegCtrl::GetRegString(3), "naro-template.frm");
    made = WriteDrawingFile(drawing, path.c_str(), /*packed=*/false) == 1 && ReadFileBytes(path, &bytes);
    RemoveFile(path.c_str());
  }
  drawing.FreeEntities();
  drawing.PopCurrent();
  return made ? bytes : std::string();
}
