#include "commands/default_command.h"

#include "commands/cmd_manager.h"
#include "document/database.h"

int NaroCmd_Default::Begin() {
  ResetEntityGetter();
  GetEnts& selection = GetEntityGetter();
  selection.m_nMode = 12;
  selection.m_strPrompt.clear();
  return 1;
}

int NaroCmd_Default::NextArg(int /*cycle*/, int /*depth*/) {
  if (GetStackCount() > 0)
    BackToArg(-1);
  else
    PushGetter(&GetEntityGetter());
  return 1;
}

int NaroCmd_Default::ArgRestart(int /*repeat*/, int /*index*/) {
  // The command that ran may have added or closed views with their extra
  // screens.
  if (Database* database = GetDatabase()) database->RebuildExtraScreens();
  return 1;
}

NaroCmd* CreateDefaultCommand() { return new NaroCmd_Default(); }
