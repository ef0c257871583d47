#pragma once
// The frame's commands by id. Every menu item, tool-bar button and posted
// WM_COMMAND of the frame ends in OnCommand(id); the update handlers decide
// whether an item is enabled and checked, and run when the menu opens and in
// the idle pass. A command without a handler is shown disabled, so that the
// user never chooses a command that would do nothing.
#include <cstdint>
#include <functional>
#include <map>

struct CommandState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const CommandState&) const = default;
};

class CommandRouter {
 public:
  using Handler = std::function<void()>;
  // Called with the state preset to enabled and unchecked.
  using Updater = std::function<void(CommandState&)>;

  // Adds (or replaces) the handler of a command, with its update handler
  // (none: always enabled, never checked).
  void Add(uint32_t id, Handler handler, Updater updater = nullptr);
  // Adds one handler for a range of ids (first..last); it receives the id.
  void AddRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> handler,
                std::function<void(uint32_t, CommandState&)> updater = nullptr);

  bool HasHandler(uint32_t id) const;
  // Runs the command's handler unless the update handler disables it (a
  // disabled item, an accelerator or a posted command all stop here). True
  // when a handler ran.
  bool OnCommand(uint32_t id);
  CommandState Update(uint32_t id) const;

 private:
  struct Entry {
    uint32_t last;
    std::function<void(uint32_t)> handler;
    std::function<void(uint32_t, CommandState&)> updater;
  };
  const Entry* Find(uint32_t id) const;
  std::map<uint32_t, Entry> m_entries;  // keyed by the first id of the range
};
