#include "commands/default_command.h"

#include <string>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "platform/messages.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/status.h"
#include "store/store.h"

int NaroCmd_Default::Begin(bool /*preselected*/) {
  ResetEntityGetter();
  GetEnts& selection = GetEntityGetter();
  selection.m_nMode = 12;  // entities in the model and in the drawing
  selection.m_strPrompt.clear();
  // The selection fills the toolbar drop-downs; a restart forgets the
  // deselect flag.
  selection.m_nFlags |= kGetterCountsIntoBars | kGetterRestartForgetsDeselect;
  SetModes(17);
  m_bPick3D = true;
  (void)SetPickTarget(this);  // without a drawing there is no 3D view to pick in
  return 1;
}

int NaroCmd_Default::NextArg(int /*repeat*/, int /*stackCount*/) {
  if (GetStackCount() > 0)
    BackToArg(-1);
  else
    PushGetter(&GetEntityGetter());
  return 1;
}

int NaroCmd_Default::ArgRestart(int /*repeat*/, int /*index*/) {
  // The getter takes the mode drop-down's mode at its restart.
  GetEntityGetter().SetInputTarget(kInputFromDropDown);
  // The command that ran may have been the 3D view's pick target.
  (void)SetPickTarget(this);
  // The command that ran may have added or closed views with their extra
  // screens.
  if (Database* database = GetDatabase()) database->RebuildExtraScreens();
  return 1;
}

NaroCmd* CreateDefaultCommand() { return new NaroCmd_Default(); }

int NaroCmd_Default::OnPick3D(uint64_t entity, const double* /*hit*/) {
  GetEnts& selection = GetEntityGetter();
  if (!selection.SelectEntityNumber(entity, 1)) return 1;  // hidden, on a special layer or in no drawing
  Index* record = nullptr;
  std::string text;
  if (FindEntityByNumber(entity, &record) == kDbOk && record) {
    const char* caption = GetEntityCaption(record);
    text = caption ? caption : "";
    void* name = nullptr;
    if (GetSubrecordData(record, kKindDispName, 1, &name) == kDbOk && name && *static_cast<const char*>(name))
      text += (text.empty() ? "" : " ") + std::string(static_cast<const char*>(name));
  }
  SBarSetText(text.c_str());
  return 1;
}
