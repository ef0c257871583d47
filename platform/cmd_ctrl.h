#pragma once
// The command control: the table of commands a frame offers (flags, kind,
// image, category of each command id), their names and menu texts, the
// preparation of menu items and the history of recently used commands.
//
// A frame hands its table to Initialize once after it was created; the
// control keeps its own copy of the rows, so the table may be temporary.
#include <cstdint>
#include <string>
#include <vector>

// One row of a command table. A table ends with a row of zeros.
struct CmdUnit {
  int flags;
  int appMask;   // application types the command belongs to (bits 1..128)
  int category;  // index into the control's category names
  int id;        // the command id (1..65535, the low word of WM_COMMAND)
  int kind;
  int image;  // image number of the command's button and menu icon
};

// Flag bit of a command whose use is recorded in the history.
constexpr int kCmdFlagHistory = 0x10;

// A menu item handed to InitializeMenu: the window system fills id and
// text; the control replaces the text of the commands it knows and sets the
// item data (the command id in the low 16 bits, the drawing flags below in
// the next 16 bits).
struct CmdMenuItem {
  int id = 0;  // 0: a separator or a popup, left alone
  std::string text;
  uint32_t itemData = 0;
};

// Drawing flags of a prepared menu item.
constexpr uint32_t kMenuDrawIcon = 0x01;  // icon column
constexpr uint32_t kMenuDrawKey = 0x02;   // the command's key

class CmdCtrl {
 public:
  // At most this many commands are kept in the history.
  static constexpr int kHistoryMax = 10;
  // The Smp2 key of the history: the ids, newest first, as decimal numbers
  // separated by commas ("32386,31065").
  static constexpr const char* kHistoryKey = "CmdCtrlHistory";

  // Copies the rows up to the terminating row of zeros. Fails (and leaves
  // the control empty) for a null table, a table without rows, a row with an
  // id outside 1..65535 (a row with id 0 that is not all zeros among them)
  // and an id that appears twice. A table must end with its row of zeros.
  // Initializing again replaces the table and empties the history.
  bool Initialize(const CmdUnit* table);
  bool IsInitialized() const { return !m_rows.empty(); }
  int Count() const { return static_cast<int>(m_rows.size()); }

  // The row of a command id, null when the table has none.
  const CmdUnit* Find(int id) const;
  // The row at a position of the table (0-based), null outside.
  const CmdUnit* At(int index) const;

  // The command's name (the menu text without its "(&X)" key and a trailing
  // "..."), in the mode's language. False and an empty text for an id the
  // table does not hold or that has no name.
  bool GetCmdName(int id, std::string* out) const;
  // The command's menu text with its key, e.g. "Shading(&S)...".
  bool GetMenuText(int id, std::string* out) const;
  bool IsHistoryCommand(int id) const;

  // Gives every item whose id the table holds the command's menu text and
  // its item data (id | drawFlags << 16). Answers how many items it
  // prepared; other items keep their text and data.
  int InitializeMenu(std::vector<CmdMenuItem>& items, uint32_t drawFlags) const;

  // History, newest first. AddHistory moves a history command to the front
  // (other ids are ignored) and drops the oldest beyond kHistoryMax.
  void AddHistory(int id);
  // The id at a position of the history (0 the newest), 0 outside.
  int GetHistory(int index) const;
  int HistoryCount() const { return static_cast<int>(m_history.size()); }
  // Reads the history from the Smp2 store: unknown ids, ids that are not
  // history commands, repeats and entries that are no number are skipped.
  void LoadHistory();
  // Writes the history to the Smp2 store (saved with the store).
  void SaveHistory() const;

 private:
  std::vector<CmdUnit> m_rows;
  std::vector<int> m_history;
};
