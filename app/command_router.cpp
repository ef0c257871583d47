/*
 * Maps command numbers to handlers through ranges that AddRange keeps from overlapping, so a
 * number has at most one entry. The map is keyed by a range's first number, which lets Find reach
 * the one candidate by a single ordered search. OnCommand runs a handler only if Update reports
 * the command enabled.
 */
#include "app/command_router.h"

#include <utility>

void CommandRouter::Add(uint32_t id, Handler handler, Updater updater) {
  std::function<void(uint32_t, CommandState&)> update;
  if (updater) update = [updater = std::move(updater)](uint32_t, CommandState& state) { updater(state); };
  AddRange(
      id, id, [handler = std::move(handler)](uint32_t) { handler(); }, std::move(update));
}

void CommandRouter::AddRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> handler,
                             std::function<void(uint32_t, CommandState&)> updater) {
  if (last < first) return;
  // A new range replaces every range it overlaps.
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->first <= last && it->second.last >= first)
      it = m_entries.erase(it);
    else
      ++it;
  }
  m_entries[first] = Entry{last, std::move(handler), std::move(updater)};
}

const CommandRouter::Entry* CommandRouter::Find(uint32_t id) const {
  // With ranges 10-19 and 30-30, id 15 finds 30 and steps back to 10; id 25 does the same but
  // fails the test against 19.
  auto it = m_entries.upper_bound(id);
  if (it == m_entries.begin()) return nullptr;
  --it;
  return id <= it->second.last ? &it->second : nullptr;
}

bool CommandRouter::HasHandler(uint32_t id) const { return Find(id) != nullptr; }

CommandState CommandRouter::Update(uint32_t id) const {
  CommandState state;
  const Entry* entry = Find(id);
  if (!entry) return state;
  state.enabled = true;
  if (entry->updater) entry->updater(id, state);
  return state;
}

bool CommandRouter::OnCommand(uint32_t id) {
  const Entry* entry = Find(id);
  if (!entry || !Update(id).enabled) return false;
  // The handler may replace the entry (and so itself) while it runs.
  const auto handler = entry->handler;
  handler(id);
  return true;
}
