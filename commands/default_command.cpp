#include "commands/default_command.h"

#include "commands/cmd_manager.h"
#include "document/database.h"

int NaroCmd_Default::Begin(bool /*preselected*/) {
  ResetEntityGetter();
  GetEnts& selection = GetEntityGetter();
  selection.m_nMode = 12;  // entities in the model and in the drawing
  selection.m_strPrompt.clear();
  // The selection fills the toolbar drop-downs; a restart forgets the
  // deselect flag.
  selection.m_nFlags |= kGetterCountsIntoBars | kGetterRestartForgetsDeselect;
  SetModes(17);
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
  // The command that ran may have added or closed views with their extra
  // screens.
  if (Database* database = GetDatabase()) database->RebuildExtraScreens();
  return 1;
}

NaroCmd* CreateDefaultCommand() { return new NaroCmd_Default(); }
