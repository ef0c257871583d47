/*
 * Keeps one program-wide frame factory in a function-local static, so it exists whenever it is
 * first installed or asked for a frame.
 */
#include "commands/command_bar.h"

#include <utility>

namespace {

CommandFrameFactory& Factory() {
  static CommandFrameFactory factory;
  return factory;
}

}  // namespace

void SetCommandFrameFactory(CommandFrameFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<NaroCmdFrm> MakeCommandFrame() {
  const CommandFrameFactory& factory = Factory();
  return factory ? factory() : nullptr;
}
