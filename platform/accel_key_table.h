#pragma once
// A table of keyboard accelerators: which key, with which modifiers, runs
// which command. The frame holds two: the default table (the program's own
// keys) and the user's table (the keys the user customised, kept in the
// table folder's "AccelKey.tb"). Keys are the window system's virtual-key
// codes ('A'..'Z' and '0'..'9' as their characters, F1 0x70 ... F12 0x7B);
// the key names are those the program shows in menus and tool tips.
#include <string>
#include <vector>

// Modifier bits of an accelerator.
constexpr int kAccelShift = 0x04;
constexpr int kAccelCtrl = 0x08;
constexpr int kAccelAlt = 0x10;

struct AccelKey {
  int modifiers = 0;  // kAccelShift | kAccelCtrl | kAccelAlt
  int key = 0;        // virtual-key code
  int command = 0;
  bool operator==(const AccelKey&) const = default;
};

// The name of a key with its modifiers ("Ctrl+Shift+O", "F5", "Del");
// empty for a key the table cannot name.
std::string AccelKeyName(int modifiers, int key);

class AccelKeyTable {
 public:
  // Adds a key, or gives a key the table holds already its new command.
  // False for a key without a name.
  bool Set(const AccelKey& key);
  // Removes the key; false when the table did not hold it.
  bool Remove(int modifiers, int key);
  void Clear() { m_keys.clear(); }
  const std::vector<AccelKey>& Keys() const { return m_keys; }
  bool Empty() const { return m_keys.empty(); }

  // The keys of a command, in the table's order.
  std::vector<AccelKey> FindByCmd(int command) const;
  // The command of a key, 0 when none.
  int FindByKey(int modifiers, int key) const;
  // The name of the command's first key, empty when it has none.
  std::string GetAccelKeyName(int command) const;

  // Writes the table whole or not at all (a program path); false when the
  // file could not be written.
  bool Save(const std::string& path) const;
  // Replaces the table by the file's keys; a missing or damaged file
  // leaves the table empty and answers false. Lines of keys without a
  // name, or of a command outside 1..65535, are skipped.
  bool Load(const std::string& path);

 private:
  std::vector<AccelKey> m_keys;
};

// The user's table's file: the table folder (settings string 11) and
// "AccelKey.tb".
std::string UserAccelKeyPath();
