/*
 * Holds the accelerators in a vector searched from the front, so the order of insertion decides
 * which key of a command counts as its first. Entries come in through Set alone, which refuses a
 * key without a name, drops other modifier bits and keeps each combination once. Load passes the
 * lines of the text file through Set, so a loaded table obeys the same rules, and Save writes the
 * form Load parses.
 */
#include "platform/accel_key_table.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

// Load compares this line exactly, so changing it makes tables already saved unreadable.
constexpr const char* kAccelFileHeader = "AccelKey 1";
// A table file is small; a larger one is no table of ours.
constexpr size_t kAccelFileLimit = 1 << 20;

struct AccelNamedKey {
  int key;
  const char* name;
};
constexpr AccelNamedKey kAccelNamedKeys[] = {
    {0x08, "BackSpace"}, {0x09, "Tab"},      {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"},
    {0x21, "PageUp"},    {0x22, "PageDown"}, {0x23, "End"},   {0x24, "Home"}, {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},    {0x28, "Down"},  {0x2D, "Ins"},  {0x2E, "Del"},
};

std::string AccelBareKeyName(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  // These are key codes, not characters: 0x74 gives 0x74 - 0x70 + 1, "F5", although it is also the
  // letter 't'.
  if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x70 + 1);
  for (const AccelNamedKey& named : kAccelNamedKeys) {
    if (named.key == key) return named.name;
  }
  return std::string();
}

}  // namespace

std::string AccelKeyName(int modifiers, int key) {
  std::string name = AccelBareKeyName(key);
  // Without this return a nameless key would come out as a bare "Ctrl+".
  if (name.empty()) return name;
  std::string prefix;
  if (modifiers & kAccelCtrl) prefix += "Ctrl+";
  if (modifiers & kAccelShift) prefix += "Shift+";
  if (modifiers & kAccelAlt) prefix += "Alt+";
  return prefix + name;
}

bool AccelKeyTable::Set(const AccelKey& key) {
  if (AccelBareKeyName(key.key).empty()) return false;
  // Remove and FindByKey compare modifiers unmasked, so their callers must pass these three bits
  // only.
  const int modifiers = key.modifiers & (kAccelShift | kAccelCtrl | kAccelAlt);
  for (AccelKey& held : m_keys) {
    if (held.modifiers == modifiers && held.key == key.key) {
      // Overwriting in place keeps the key's position in the table.
      held.command = key.command;
      return true;
    }
  }
  m_keys.push_back({modifiers, key.key, key.command});
  return true;
}

bool AccelKeyTable::Remove(int modifiers, int key) {
  for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
    if (it->modifiers == modifiers && it->key == key) {
      m_keys.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<AccelKey> AccelKeyTable::FindByCmd(int command) const {
  std::vector<AccelKey> keys;
  for (const AccelKey& key : m_keys) {
    if (key.command == command) keys.push_back(key);
  }
  return keys;
}

int AccelKeyTable::FindByKey(int modifiers, int key) const {
  for (const AccelKey& held : m_keys) {
    if (held.modifiers == modifiers && held.key == key) return held.command;
  }
  return 0;
}

std::string AccelKeyTable::GetAccelKeyName(int command) const {
  for (const AccelKey& key : m_keys) {
    if (key.command == command) return AccelKeyName(key.modifiers, key.key);
  }
  return std::string();
}

bool AccelKeyTable::Save(const std::string& path) const {
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  std::fprintf(file.Stream(), "%s\n", kAccelFileHeader);
  for (const AccelKey& key : m_keys) std::fprintf(file.Stream(), "%d,%d,%d\n", key.command, key.modifiers, key.key);
  // The fprintf results go unchecked because Commit tests the stream's error flag before it
  // renames.
  return file.Commit();
}

bool AccelKeyTable::Load(const std::string& path) {
  m_keys.clear();
  std::string bytes;
  if (!ReadFileBytes(path, &bytes, kAccelFileLimit)) return false;
  std::istringstream lines(bytes);
  std::string line;
  if (!std::getline(lines, line) || line != kAccelFileHeader) return false;
  while (std::getline(lines, line)) {
    int command = 0;
    int modifiers = 0;
    int key = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "5,8,79" converts three fields and is Ctrl+O for command
    // 5, while "5,8,79x" converts four and is skipped.
    if (std::sscanf(line.c_str(), "%d,%d,%d%c", &command, &modifiers, &key, &rest) != 3) continue;
    if (command < 1 || command > 65535) continue;
    (void)Set({modifiers, key, command});  // a key without a name is skipped
  }
  return true;
}

std::string UserAccelKeyPath() { return RegCtrl::GetRegString(11) + "AccelKey.tb"; }
