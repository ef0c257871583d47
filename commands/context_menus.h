#pragma once
// The 2D view's context menus and the double-click list.
//
// A static selector table maps the selection's entity types to a menu
// number (FCmdList::FindContextMenu, the first row that admits every
// selected type); a static content table describes each menu's items, and
// BuildContextMenu hands them to the window's popup menus. The user's
// double-click list ("DblClkRun.tb" in folder 11) names per menu number the
// command a double-click runs.
//
// How the 2D view uses them: on the right button, FindContextMenu, or when
// it gives 0 the fallback menu number of registry integer 17; 19 popups
// built by BuildContextMenu; with double-click running on, the item of
// GetDblClkCommand is the default item; a choice made with Shift and Ctrl
// held becomes the menu's double-click command (0 when it already was) and
// the file is written (WriteDblClkTable); any other choice posts the
// command. A double-click runs GetDblClkCommand of the matched menu, or of
// the fallback menu.
//
// UI thread only.
#include <string>
#include <vector>

#include "commands/selection_stats.h"

// A row of the content table. level 0: the header of the menu whose number
// is the id; 1..5: the popup the item goes into; negative: the end of the
// table. id -1: a separator; 2..19: opens popup number id, captioned with
// the text; else a command id, captioned with the text or, without one,
// with the command control's name of the id. Captions are UTF-8.
struct ContextMenuItem {
  int level;
  const char* text;
  int id;
};
extern const ContextMenuItem kContextMenuItems[];  // ends with a level -1 row
extern const int kContextMenuItemCount;            // the end row included

// A row of the selector table; a row with menu number 0 ends it.
struct ContextMenuSelector {
  int menu;
  const char* kinds;  // ParseNumberList syntax of entity type names
};
extern const ContextMenuSelector kContextMenuSelectors[];
// The filter of selector row `row` (built once); null outside the table.
const KindFilter* GetContextSelectorFilter(int row);

// The popup menus BuildContextMenu fills, numbered 1..count. Captions are
// CP932.
class ContextMenuPopups {
 public:
  virtual ~ContextMenuPopups() = default;
  virtual bool HasPopup(int popup) const = 0;
  // False when the popup cannot be made.
  virtual bool CreatePopup(int popup) = 0;
  virtual void AppendSeparator(int popup) = 0;
  virtual void AppendSubMenu(int popup, int subPopup, const std::string& caption) = 0;
  virtual void AppendCommand(int popup, int id, const std::string& caption) = 0;
};

// Popups kept in memory, for a window to turn into its own menus.
struct ContextMenuEntry {
  enum Kind { kSeparator, kSubMenu, kCommand } kind;
  int id;  // the popup number of a sub-menu, the command id of a command
  std::string caption;
  bool operator==(const ContextMenuEntry&) const = default;
};
class ContextMenuModel : public ContextMenuPopups {
 public:
  explicit ContextMenuModel(int count) : m_popups(count > 0 ? count : 0) {}
  bool HasPopup(int popup) const override;
  bool CreatePopup(int popup) override;
  void AppendSeparator(int popup) override;
  void AppendSubMenu(int popup, int subPopup, const std::string& caption) override;
  void AppendCommand(int popup, int id, const std::string& caption) override;
  // The entries of popup 1..count; empty for one not made.
  const std::vector<ContextMenuEntry>& Entries(int popup) const;
  // A new caption for the entry at the position of the popup (the window
  // gives its commands their menu texts); false outside.
  bool SetCaption(int popup, int position, const std::string& caption);

 private:
  struct Popup {
    bool made = false;
    std::vector<ContextMenuEntry> entries;
  };
  std::vector<Popup> m_popups;
};

// The popups the 2D view hands to BuildContextMenu.
constexpr int kContextMenuPopupCount = 19;

// Fills the popups with the content of the menu number: false for a count
// below 1 or a popup that cannot be made; true otherwise (a menu without
// content leaves the first popup empty). Items of popups beyond the count
// are left out. `stats` is the selection the menu was chosen for (may be
// null; the content does not depend on it).
bool BuildContextMenu(const FCmdList* stats, int menu, ContextMenuPopups& popups, int count);
// True when the menu's content (any popup) holds an item with the id.
bool ContextMenuHasCommand(int menu, int id);

// The double-click list: pairs of a menu number and a command id, in the
// order read or set.
// The command a double-click runs for the menu: the first pair's, when it
// is an item of the menu; else 0.
int GetDblClkCommand(int menu);
// The first pair of the menu takes the command; without one a pair is
// appended.
void SetDblClkCommand(int menu, int command);
// Appends every line of two numbers ("%d %d") of the file: "DblClkRun.tb"
// in folder 11 for null, else the full path. The list is not cleared.
// False when the file cannot be opened.
bool ReadDblClkTable(const char* path);
// Writes every pair, one "%d %d" line each, to the same place. False when
// the file cannot be written.
bool WriteDblClkTable(const char* path);
void ClearDblClkTable();
inline constexpr const char kDblClkTableName[] = "DblClkRun.tb";
