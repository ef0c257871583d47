/*
 * Runs the frame's settings commands: drawing and plot tables, paper sizes, tile menu, application
 * type and the menu for new drawings. The table editors share one pattern: a dialog edits copies,
 * a cancel returns before anything is stored, and OK writes the copies back and saves them, with
 * the host told where the display depends on them. The application type is a process-wide value
 * that the combo box reads and sets. The tile menu's table has its own small text file, read on
 * construction and written after its dialog.
 */
#include "app/frame_settings.h"

#include <cstdio>
#include <sstream>

#include "commands/toolbar_ui.h"
#include "document/screen_tables.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// Holds a single bit, 1 << index of the combo row, not the index itself; the start value 1 is row
// 0.
int g_settingsAppType = 1;

// Load compares the file's first line with this text exactly, so changing it makes files already
// written unreadable.
constexpr char kSettingsTileMenuHeader[] = "VamoTileMenu 1";

int SettingsClampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

std::string SettingsFileName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int GetAppType() { return g_settingsAppType; }

// Takes only a value that is exactly one of the known bits: 2 matches 1 << 1, while 0 or 3 matches
// none and leaves the type as it was.
void ResetAppType(int type) {
  for (int index = 0; index < kAppTypeCount; ++index)
    if (type == 1 << index) g_settingsAppType = type;
}

// Expects the row index, not the bit that GetAppType answers.
const char* AppTypeName(int index) {
  switch (index) {
    case 0:
      return Jp("設備");
    case 1:
      return Jp("配管");
    case 2:
      return Jp("空調");
    case 3:
      return Jp("衛生");
    case 4:
      return Jp("電気");
    case 5:
      return Jp("建築");
    case 6:
      return Jp("設計");
    case 7:
      return Jp("ガス");
    default:
      return "";
  }
}

void ResetFrameSettings() { g_settingsAppType = 1; }

bool TileMenuTable::Save(const std::string& path) const {
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  // The order of the five numbers must stay the one Load scans. Nothing counts as saved until
  // Commit succeeds, and its answer is the result.
  std::fprintf(file.Stream(), "%s\n%d,%d,%d,%d,%d\n", kSettingsTileMenuHeader, tileSize, fontSize, mode,
               startPageFlag ? 1 : 0, startPage);
  return file.Commit();
}

bool TileMenuTable::Load(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes, 4096)) return false;
  std::istringstream lines(bytes);
  std::string line;
  if (!std::getline(lines, line) || line != kSettingsTileMenuHeader || !std::getline(lines, line)) return false;
  // The values are read into a separate table, so a file refused halfway leaves this one
  // untouched.
  TileMenuTable read;
  int flag = 0;
  char rest = 0;
  // The final %c catches anything after the fifth number: "48,9,1,0,0" converts five fields and is
  // taken, "48,9,1,0,0x" converts six and "48,9,1,0" four, and both are refused.
  if (std::sscanf(line.c_str(), "%d,%d,%d,%d,%d%c", &read.tileSize, &read.fontSize, &read.mode, &flag, &read.startPage,
                  &rest) != 5)
    return false;
  read.startPageFlag = flag != 0;
  // A number out of range is corrected and does not cost the whole file: a tile size of 500 loads
  // as 128.
  read.Clamp();
  *this = read;
  return true;
}

void TileMenuTable::Clamp() {
  tileSize = SettingsClampInt(tileSize, 16, 128);
  fontSize = SettingsClampInt(fontSize, 6, 24);
  mode = SettingsClampInt(mode, 0, 2);
  startPage = SettingsClampInt(startPage, 0, 99);
}

// No separator is added between the two parts, so the folder text has to end with one.
std::string TileMenuTablePath() { return RegCtrl::GetRegString(11) + "TileMenu.tb"; }

FrameSettings::FrameSettings(FrameSettingsHost& host, FrameSettingsDialogs& dialogs, const CmdCtrl& commands)
    : m_host(host), m_dialogs(dialogs), m_commands(commands) {
  // The customising starts from what it saved last; without a file, from
  // the table's defaults.
  (void)m_tileMenu.Load(TileMenuTablePath());
}

bool FrameSettings::FillCombo(uint32_t id, ToolbarCombo& combo) const {
  if (id != kCmdAppType) return false;
  combo.ResetContent();
  // Stays -1, no row, if the type matches none of the bits.
  int current = -1;
  for (int index = 0; index < kAppTypeCount; ++index) {
    combo.AddString(AppTypeName(index));
    if (g_settingsAppType == 1 << index) current = index;
  }
  combo.SetCurSel(current);
  return true;
}

bool FrameSettings::SelectCombo(uint32_t id, int index) {
  if (id != kCmdAppType) return false;
  // Turns the row back into its bit, the reverse of FillCombo: row 3 becomes 8.
  if (index >= 0 && index < kAppTypeCount) ResetAppType(1 << index);
  return true;
}

void FrameSettings::DrawTables() {
  // The three tables are local copies, so a cancelled dialog leaves the drawing as it is.
  ColorTable colors = ColorTable::FromPalette();
  LinePattern patterns = ApplicationLinePattern();
  PenWidth pens = ApplicationPenWidth();
  if (!m_dialogs.EditDrawTables(colors, patterns, pens)) return;
  // The palette keeps one colour per number: the role colours 257..299
  // print and render in the colour the dialog showed them in.
  colors.ToPalette();
  // The tables are assigned before SaveDrawingTables, which is given no tables of its own, and
  // before the host redraws with them.
  ApplicationLinePattern() = patterns;
  ApplicationPenWidth() = pens;
  // A failed write is not reported: the tables hold for this run.
  (void)SaveDrawingTables();
  m_host.SendTabColours();
  m_host.RedrawAllCanvases();
  m_host.InvalidateAllShading();
}

void FrameSettings::PlotSettings() {
  PlotLinePattern_MHGL mhgl;
  PlotLinePattern_HPGL hpgl;
  PlotPenWidth pens;
  (void)mhgl.Load();  // a missing file is the table at its start
  (void)hpgl.Load();
  (void)pens.Load();
  // Must follow the loads: the drawing's current line patterns and pen widths replace those read
  // from the files before the dialog shows them.
  mhgl.SetLinePattern(ApplicationLinePattern());
  hpgl.SetLinePattern(ApplicationLinePattern());
  pens.SetPenWidth(ApplicationPenWidth());
  // A cancel writes none of the three files, so the patterns and widths just set are dropped with
  // the local tables.
  if (!m_dialogs.EditPlotTables(mhgl, hpgl, pens)) return;
  (void)mhgl.Save();
  (void)hpgl.Save();
  (void)pens.Save();
}

void FrameSettings::PaperSizes() {
  PaperSizeControl papers = PaperData63::m_PSC;
  if (!m_dialogs.EditPaperSizes(papers)) return;
  // The shared table is replaced before Save, which takes no argument, and before the redraw.
  PaperData63::m_PSC = papers;
  (void)PaperData63::Save();
  m_host.RedrawAllCanvases();
}

void FrameSettings::CustomiseTileMenu() {
  TileMenuTable copy = m_tileMenu;
  if (!m_dialogs.EditTileMenu(copy, m_commands)) return;
  // The dialog may leave any numbers in the copy; clamping first gives the file, the member and
  // the host the same values. The member takes them even when the write fails.
  copy.Clamp();
  (void)copy.Save(TileMenuTablePath());
  m_tileMenu = copy;
  m_host.ApplyTileMenu(m_tileMenu);
}

// The first items run parallel to paths, item i being the file name of path i. Two templates give
// four items: two names, an empty one that sets them apart, and the settings entry. Without
// templates the settings entry stands alone.
std::vector<std::string> FrameSettings::NewDrawingMenuItems(std::vector<std::string>* paths) {
  std::vector<std::string> items;
  paths->clear();
  std::string path;
  // Ends at the first index for which the list has no entry.
  for (int index = 0; Smp2Ctrl::GetMruFrm(index, path); ++index) {
    paths->push_back(path);
    items.push_back(SettingsFileName(path));
  }
  if (!items.empty()) items.emplace_back();
  items.emplace_back(Jp("『新規図面』の設定..."));
  return items;
}

void FrameSettings::RunNewDrawingMenu() {
  std::vector<std::string> paths;
  const std::vector<std::string> items = NewDrawingMenuItems(&paths);
  const int chosen = m_dialogs.RunNewDrawingMenu(items);
  // Choices count from 1 and skip the empty item: with two templates, 1 and 2 open them and 3 is
  // the settings entry, although that is the fourth item. Any other answer, such as 0, does
  // nothing.
  const int templates = static_cast<int>(paths.size());
  if (chosen >= 1 && chosen <= templates) {
    const std::string path = paths[chosen - 1];
    // The template goes to the recent list before it is opened, whatever the opening then answers.
    Smp2Ctrl::AddMruFrm(path.c_str());
    (void)m_host.OpenDrawing(path);  // a template that cannot be opened says so itself
  } else if (chosen == templates + 1) {
    m_dialogs.EditNewDrawingTemplate();
  }
}

void FrameSettings::AddCommands(CommandRouter& router) {
  router.Add(kCmdDrawTables, [this] { DrawTables(); });
  router.Add(kCmdPlotSettings, [this] { PlotSettings(); });
  router.Add(kCmdPaperSizes, [this] { PaperSizes(); });
  router.Add(kCmdCustomiseTileMenu, [this] { CustomiseTileMenu(); });
  // The type is chosen through SelectCombo, so the command itself has nothing to run.
  router.Add(kCmdAppType, [] {});
  // Covers the whole id range, both ends included, so every id between them must belong to a
  // utility dialog. The id is captured by value for the later call.
  for (uint32_t id = kCmdKoujiDialog; id <= kCmdKumiawaseDialog; ++id)
    router.Add(id, [this, id] { m_dialogs.RunUtilityDialog(id); });
  // Both handlers ask the host whether the window is visible and keep no flag, so the check mark
  // stays right if the window is closed another way.
  router.Add(
      kCmdCoordinateMoveWindow, [this] { m_host.ShowCoordinateMoveWindow(!m_host.CoordinateMoveWindowVisible()); },
      [this](CommandState& state) { state.checked = m_host.CoordinateMoveWindowVisible(); });
  router.Add(kCmdRedrawAllShading, [this] { m_host.InvalidateAllShading(); });
}
