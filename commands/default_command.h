#pragma once
// The default command (0x7fff): the command that runs whenever no other
// runs. Its entity input holds the user's selection, which a command started
// afterwards takes over; it never executes and never ends (the manager turns
// its cancel into a clear of that input). CreateDefaultCommand
// (commands/cmd_manager.h) makes one.
#include "commands/naro_cmd.h"

class NaroCmd_Default : public NaroCmd {
 public:
  NaroCmd_Default() : NaroCmd(false, true) {}

  // Binds and empties the selection input; it takes entities and points
  // (mode 12) and shows no prompt.
  int Begin() override;
  // The selection input begins, or the user goes back to it when it is on
  // the stack already.
  int NextArg(int cycle, int depth) override;
  // After another command ended: the extra screens are brought in line
  // with the views that are left.
  int ArgRestart(int repeat, int index) override;
};
