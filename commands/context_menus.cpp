/*
 * Turns static menu tables into popup menus and keeps the command that a double click runs for
 * each menu. BuildContextMenu walks a menu's rows and fills numbered popups, which
 * ContextMenuModel holds as plain data. The double-click pairs live in one shared list that is
 * read from and written to a text file, and a pair counts only while its command is still found in
 * that menu's rows. Separately, the selector table's kind strings are turned into filters once and
 * looked up by row.
 */
#include "commands/context_menus.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands/cmd_manager.h"
#include "platform/cmd_ctrl.h"
#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

// clang-format off
const ContextMenuSelector kContextMenuSelectors[] = {
    {1, "measure.60"},
    {71, "measure.61"},
    {72, "measure"},
    {2, "line"},
    {3, "line,arc"},
    {4, "line,arc,measure"},
    {5, "circle,ellipse,elliparc"},
    {6, "point"},
    {7, "line,circle,arc,ellipse,elliparc,point"},
    {80, "text"},
    {8, "text,line"},
    {66, "surface.59"},
    {9, "surface"},
    {22, "point,line,circle,arc,ellipse,elliparc,measure,text,surface"},
    {20, "3dbz.56"},
    {10, "buzaihed.24,buzaihed.25,3dbz,kuti"},
    {11, "buzaihed.23,buzaihed.26,kuti,point,line,circle,arc,ellipse,elliparc,surface"},
    {12, "buzaihed.23,buzaihed.24,buzaihed.25,buzaihed.26,3dbz,kuti,point,line,circle,arc,ellipse,elliparc,surface"},
    {60, "buzaihed.23,buzaihed.24,buzaihed.25,buzaihed.26,3dbz,kuti,point,line,circle,arc,ellipse,elliparc,surface,text"},
    {13, "buzaihed.41,3dbz"},
    {73, "buzaihed.41,3dbz,line,text"},
    {14, "buzaihed.42,3dbz,line,circle"},
    {15, "buzaihed.43,line,circle,arc,ellipse,elliparc,point,surface"},
    {16, "buzaihed.44,line,circle,arc,ellipse,elliparc,point"},
    {61, "buzaihed.43,buzaihed.44,line,circle,arc,ellipse,elliparc,point,surface,text"},
    {81, "buzaihed.23,buzaihed.24,buzaihed.25,buzaihed.26,buzaihed.43,buzaihed.44,3dbz,kuti,point,line,circle,arc,"
         "ellipse,elliparc,surface,text"},
    {17, "buzaihed.45,line,arc"},
    {18, "dkigou,line"},
    {19, "buzaihed.27"},
    {21, "surface,3dbz,buzaihed"},
    {23, "point,line,circle,arc,ellipse,elliparc,text,bitmap"},
    {24, "url"},
    {25, "akabe,apart"},
    {26, "across,aenv"},
    {27, "akabe,apart,across,aenv"},
    {28, "slab,buzaihed.46,kansyo"},
    {29, "sill,cover,line,arc,circle,cube,buzaihed.47,frame,direction,afillface"},
    {30, "acmark"},
    {31, "acpltkabe,acpltpart"},
    {32, "acpltkabe,acpltpart,acpltcross,acpltenv"},
    {33, "kan.1"},
    {34, "kan.2"},
    {74, "kan.67"},
    {75, "kan.68"},
    {35, "kan.1,kan.2,kan.67,kan.68"},
    {36, "kan.3"},
    {37, "kan.4"},
    {76, "kan.66"},
    {38, "kan.3,kan.4,kan.66"},
    {39, "kan.1-kan.4,kan.66-kan.68"},
    {40, "bzi.5-bzi.8"},
    {41, "pipe.10,buzaihed.28,bzi.5-bzi.8,line,circle,arc,point"},
    {42, "pipe.11,buzaihed.29,bzi.5-bzi.8,bzi.70-bzi.72,line,circle,arc,point"},
    {43, "pipe.10,pipe.11,buzaihed.28,buzaihed.29,bzi.5-bzi.8,line,circle,arc,point"},
    {44, "pipe.12,buzaihed.30,bzi.5-bzi.8,line,circle,arc,point"},
    {62, "pipe.10,buzaihed.28,bzi.5-bzi.8,3dbz"},
    {63, "pipe.11,buzaihed.29,bzi.5-bzi.8,3dbz"},
    {64, "pipe.10,pipe.11,buzaihed.28,buzaihed.29,bzi.5-bzi.8,3dbz"},
    {65, "pipe.12,buzaihed.30,bzi.5-bzi.8,3dbz"},
    {45, "duct.14,buzaihed.31,line,circle,arc"},
    {77, "duct.63,buzaihed.64,line,circle,arc"},
    {46, "duct.15,buzaihed.32,line,circle,arc"},
    {79, "duct.78,buzaihed.79,line,circle,arc"},
    {47, "duct.16,buzaihed.33,line,circle,arc"},
    {48, "duct.17,buzaihed.34,line,circle,arc"},
    {49, "duct.18,buzaihed.35,line,circle,arc,text"},
    {50, "duct.19,buzaihed.36,line,circle,arc,text"},
    {51, "duct.20,buzaihed.37,line,circle,arc"},
    {52, "duct.21,buzaihed.38,line,circle,arc"},
    {53, "duct.22,buzaihed.39,line,circle,arc"},
    {54, "duct.51,line,circle,arc,text"},
    {55, "duct.52,line,circle,arc,text"},
    {78, "duct.65,line,circle,arc"},
    {56, "duct.53,buzaihed.54,line,circle,arc"},
    {57, "duct.50,buzaihed.29,line,circle,arc,point"},
    {58, "spheddt,buzaihed.40,circle,surface,kuti"},
    {59, "denkiline"},
    {70, "ole"},
    {99, "1-"},
    {0, nullptr},
};
// clang-format on

namespace {

// The closing row with the null kinds is left out, so it never reaches MakeKindFilter.
constexpr int kSelectorRows = static_cast<int>(std::size(kContextMenuSelectors)) - 1;

// Built on the first call and kept. The filters stand in table order, so a row number is valid for
// both arrays.
const std::array<KindFilter, kSelectorRows>& SelectorFilters() {
  static const std::array<KindFilter, kSelectorRows> filters = [] {
    std::array<KindFilter, kSelectorRows> built;
    for (int row = 0; row < kSelectorRows; ++row) built[row] = MakeKindFilter(kContextMenuSelectors[row].kinds);
    return built;
  }();
  return filters;
}

// The row after the menu's header, null when the table has no header.
const ContextMenuItem* FindMenuContent(int menu) {
  // A header is a row of level 0, and a negative level ends the table. For a menu without rows the
  // returned pointer is already at the next header or the end, and the callers' loops on level > 0
  // stop at once.
  for (const ContextMenuItem* item = kContextMenuItems; item->level >= 0; ++item) {
    if (item->level == 0 && item->id == menu) return item + 1;
  }
  return nullptr;
}

std::vector<std::pair<int, int>>& DblClkList() {
  static std::vector<std::pair<int, int>> list;
  return list;
}

// A null path means the default table, in the folder that registry string 11 names.
std::string DblClkPath(const char* path) {
  if (path) return path;
  return WithTrailingSeparator(RegCtrl::GetRegString(11)) + kDblClkTableName;
}

}  // namespace

// The argument is a position in the table, not a selector number: row 1 holds selector 71.
const KindFilter* GetContextSelectorFilter(int row) {
  if (row < 0 || row >= kSelectorRows) return nullptr;
  return &SelectorFilters()[row];
}

// Popup numbers start at 1 and slots at 0. The other methods lean on this test for their bounds
// check before they index popup - 1.
bool ContextMenuModel::HasPopup(int popup) const {
  return popup >= 1 && popup <= static_cast<int>(m_popups.size()) && m_popups[popup - 1].made;
}

// Making a popup a second time succeeds and keeps its entries.
bool ContextMenuModel::CreatePopup(int popup) {
  if (popup < 1 || popup > static_cast<int>(m_popups.size())) return false;
  m_popups[popup - 1].made = true;
  return true;
}

// Like the other appends, this is silently dropped when the popup has not been made.
void ContextMenuModel::AppendSeparator(int popup) {
  if (HasPopup(popup)) m_popups[popup - 1].entries.push_back({ContextMenuEntry::kSeparator, 0, {}});
}

void ContextMenuModel::AppendSubMenu(int popup, int subPopup, const std::string& caption) {
  if (HasPopup(popup)) m_popups[popup - 1].entries.push_back({ContextMenuEntry::kSubMenu, subPopup, caption});
}

void ContextMenuModel::AppendCommand(int popup, int id, const std::string& caption) {
  if (HasPopup(popup)) m_popups[popup - 1].entries.push_back({ContextMenuEntry::kCommand, id, caption});
}

// The empty list is static because the result is a reference, which must outlive the call.
const std::vector<ContextMenuEntry>& ContextMenuModel::Entries(int popup) const {
  static const std::vector<ContextMenuEntry> none;
  return HasPopup(popup) ? m_popups[popup - 1].entries : none;
}

// Positions start at 0 and count separators and submenus too, since all entries share one list.
bool ContextMenuModel::SetCaption(int popup, int position, const std::string& caption) {
  if (!HasPopup(popup) || position < 0) return false;
  std::vector<ContextMenuEntry>& entries = m_popups[popup - 1].entries;
  if (static_cast<size_t>(position) >= entries.size()) return false;
  entries[static_cast<size_t>(position)].caption = caption;
  return true;
}

// A row's level is also the number of the popup it goes to, and count is the highest popup number
// allowed. With count 3, a row with id 2 or 3 opens that popup as a submenu, while id 4 is a
// command. An unknown menu still leaves popup 1 made and returns true. Popups that already exist
// are added to, not emptied.
bool BuildContextMenu(const FCmdList* /*stats*/, int menu, ContextMenuPopups& popups, int count) {
  if (count < 1) return false;
  if (!popups.HasPopup(1) && !popups.CreatePopup(1)) return false;
  const ContextMenuItem* item = FindMenuContent(menu);
  if (!item) return true;
  for (; item->level > 0; ++item) {
    if (item->level > count) continue;
    if (item->id == -1) {
      popups.AppendSeparator(item->level);
    } else if (item->id >= 2 && item->id <= count) {
      // ContextMenuModel drops entries for an unmade popup, so the row that opens a submenu must
      // stand before the submenu's own rows unless the caller made that popup beforehand.
      if (!popups.HasPopup(item->id) && !popups.CreatePopup(item->id)) return false;
      popups.AppendSubMenu(item->level, item->id, Jp(item->text ? item->text : ""));
    } else {
      // The table's own text wins over the command's name. With neither, the command is still
      // appended, with an empty caption.
      std::string caption;
      if (item->text) {
        caption = Jp(item->text);
      } else if (const CmdCtrl* control = GetCommandControl()) {
        control->GetCmdName(item->id, &caption);
      }
      popups.AppendCommand(item->level, item->id, caption);
    }
  }
  return true;
}

// Looks through rows of every level, without the popup limit that BuildContextMenu applies.
bool ContextMenuHasCommand(int menu, int id) {
  const ContextMenuItem* item = FindMenuContent(menu);
  if (!item) return false;
  for (; item->level > 0; ++item) {
    if (item->id == id) return true;
  }
  return false;
}

// The first pair for the menu decides, even when it yields 0; later duplicates are not tried. The
// command is checked against the menu here because pairs are stored unchecked.
int GetDblClkCommand(int menu) {
  for (const auto& [number, command] : DblClkList()) {
    if (number != menu) continue;
    return command != 0 && ContextMenuHasCommand(menu, command) ? command : 0;
  }
  return 0;
}

// Changes the first matching pair, the one GetDblClkCommand reads. Command 0 keeps the pair but
// makes the lookup answer 0.
void SetDblClkCommand(int menu, int command) {
  for (auto& pair : DblClkList()) {
    if (pair.first == menu) {
      pair.second = command;
      return;
    }
  }
  DblClkList().emplace_back(menu, command);
}

// Pairs are added behind those already listed, so a menu set earlier keeps its command unless
// ClearDblClkTable is called first.
bool ReadDblClkTable(const char* path) {
  L4X_File file;
  if (!file.ReadOpen(DblClkPath(path).c_str())) return false;
  std::string line;
  while (file.ReadLine(line)) {
    int menu = 0;
    int command = 0;
    // A line counts only when it begins with two integers: "12 345 x" gives menu 12 and command
    // 345, while "12" alone is skipped.
    if (std::sscanf(line.c_str(), "%d %d", &menu, &command) == 2) DblClkList().emplace_back(menu, command);
  }
  return true;
}

bool WriteDblClkTable(const char* path) {
  FArchive file;
  // The 11 is the folder number that DblClkPath uses, so a null path writes the table that a null
  // path reads.
  if (path ? !file.WriteOpen(path) : !file.WriteOpen(11, kDblClkTableName)) return false;
  for (const auto& [menu, command] : DblClkList()) {
    // Two 32-bit numbers take at most 11 characters each; with the space, the newline and the
    // closing zero that makes 25, within the 32.
    char line[32];
    std::snprintf(line, sizeof line, "%d %d\n", menu, command);
    if (!file.WriteLine(line)) return false;
  }
  // The result of closing counts as well, so true means that each line was written and the file
  // closed properly.
  return file.Close() != 0;
}

void ClearDblClkTable() { DblClkList().clear(); }
