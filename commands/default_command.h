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

  // Binds and empties the selection input; it takes entities in the model
  // and the drawing (target word 12), shows no prompt, fills the toolbar
  // drop-downs (option 0x1) and forgets the deselect flag at a restart
  // (0x4). Modes 17: the layer drop-down with its groups. It is the
  // drawing's 3D pick target whenever it is the running command.
  int Begin(bool preselected) override;
  // The selection input begins, or the user goes back to it when it is on
  // the stack already.
  int NextArg(int repeat, int stackCount) override;
  // After another command ended: the input takes the mode drop-down's mode
  // again and the extra screens are brought in line with the views that
  // are left.
  int ArgRestart(int repeat, int index) override;
  // A Shift+click on an entity in the 3D view selects it (or, in deselect
  // mode, takes it out of the selection) as a click in the 2D view would,
  // and the status bar names it.
  int OnPick3D(uint64_t entity, const double* hit) override;
};
