#pragma once
// The main frame's settings commands: the drawing-table dialog (colours,
// line patterns, pen widths), the plot settings, the paper list, the tile
// menu's settings, the application-type combo box, the utility dialogs of
// construction, material, use and combination, the coordinate-move window
// switch, the redraw of every shading window and the new-drawing menu of
// the new-drawing button. Plain C++: the windows are reached through
// FrameSettingsHost, the dialogs through FrameSettingsDialogs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "app/drawing_table_files.h"

class CmdCtrl;
class PaperSizeControl;
class ToolbarCombo;

constexpr uint32_t kCmdDrawTables = 31003;
constexpr uint32_t kCmdPlotSettings = 31004;
constexpr uint32_t kCmdCustomiseTileMenu = 31011;
constexpr uint32_t kCmdCoordinateMoveWindow = 31020;
constexpr uint32_t kCmdPaperSizes = 31044;
constexpr uint32_t kCmdAppType = 31046;
constexpr uint32_t kCmdKoujiDialog = 31050;      // mode 0
constexpr uint32_t kCmdKoujiDialog1 = 31051;     // mode 1
constexpr uint32_t kCmdZairyouDialog = 31052;    // materials
constexpr uint32_t kCmdYoutoDialog = 31053;      // uses
constexpr uint32_t kCmdKumiawaseDialog = 31054;  // combinations
constexpr uint32_t kCmdRedrawAllShading = 31062;

// The application type: one bit of eight (1, 2, 4 .. 128), 1 at start.
constexpr int kAppTypeCount = 8;
int GetAppType();
// Takes a single bit of the eight; anything else changes nothing.
void ResetAppType(int type);
// The name of bit 1 << index (CP932, the same in both languages); empty
// outside 0..7.
const char* AppTypeName(int index);

// The tile menu's settings: the size of a tile (pixels), the font size
// (points), the display mode (0 icons and texts, 1 icons, 2 texts), and
// whether it opens on its start page. Kept in "TileMenu.tb" of the table
// folder, which only the customising writes and the frame reads when it
// is made.
struct TileMenuTable {
  int tileSize = 48;
  int fontSize = 9;
  int mode = 0;
  bool startPageFlag = false;
  int startPage = 0;
  bool operator==(const TileMenuTable& other) const = default;
  // Whole or not at all; false on a write error.
  bool Save(const std::string& path) const;
  // False (and the table unchanged) for a missing or damaged file.
  bool Load(const std::string& path);
  // Out-of-range values are pulled into range (size 16..128, font 6..24,
  // mode 0..2, page 0..99).
  void Clamp();
};
std::string TileMenuTablePath();

// What the commands ask of the window system.
class FrameSettingsHost {
 public:
  virtual ~FrameSettingsHost() = default;
  // Message 0x401 with wParam 6 to every drawing window: its tab sheet
  // takes the palette's colours again.
  virtual void SendTabColours() {}
  virtual void RedrawAllCanvases() {}
  virtual void InvalidateAllShading() {}
  // The tile menu window takes the table's size, font size and mode.
  virtual void ApplyTileMenu([[maybe_unused]] const TileMenuTable& table) {}
  // The running command's coordinate-move window.
  virtual bool CoordinateMoveWindowVisible() { return false; }
  virtual void ShowCoordinateMoveWindow([[maybe_unused]] bool show) {}
  // The drawing or template is opened as a drawing; false when it could
  // not be.
  virtual bool OpenDrawing([[maybe_unused]] const std::string& path) { return false; }
};

// The dialogs; each edits its tables in place and answers true on OK.
class FrameSettingsDialogs {
 public:
  virtual ~FrameSettingsDialogs() = default;
  virtual bool EditDrawTables(ColorTable& colors, LinePattern& patterns, PenWidth& pens) = 0;
  virtual bool EditPlotTables(PlotLinePattern& mhgl, PlotLinePattern& hpgl, PlotPenWidth& pens) = 0;
  virtual bool EditPaperSizes(PaperSizeControl& papers) = 0;
  virtual bool EditTileMenu(TileMenuTable& table, const CmdCtrl& commands) = 0;
  // One of the utility dialogs 31050..31054; its answer is not used.
  virtual void RunUtilityDialog(uint32_t id) = 0;
  // The new-drawing menu's items (CP932; an empty text is the
  // separator); answers the chosen item's id (1-based), 0 for none.
  virtual int RunNewDrawingMenu(const std::vector<std::string>& items) = 0;
  // The new-drawing settings: the template new drawings start from.
  virtual void EditNewDrawingTemplate() = 0;
};

class FrameSettings {
 public:
  // Host, dialogs and the command control must outlive the object. The
  // tile menu's settings are read from "TileMenu.tb".
  FrameSettings(FrameSettingsHost& host, FrameSettingsDialogs& dialogs, const CmdCtrl& commands);

  void AddCommands(CommandRouter& router);

  // The application-type combo box (31046): filled with the eight names,
  // the current type selected; a choice of 0..7 becomes the type. Other
  // ids and indexes change nothing; true when the id is the combo's.
  bool FillCombo(uint32_t id, ToolbarCombo& combo) const;
  bool SelectCombo(uint32_t id, int index);

  // The new-drawing menu: the recent templates by file name, a separator
  // when there is one, and the settings item last.
  static std::vector<std::string> NewDrawingMenuItems(std::vector<std::string>* paths);
  // Shows the menu and does what the chosen item asks.
  void RunNewDrawingMenu();

  const TileMenuTable& TileMenu() const { return m_tileMenu; }

  void DrawTables();
  void PlotSettings();
  void PaperSizes();
  void CustomiseTileMenu();

 private:
  FrameSettingsHost& m_host;
  FrameSettingsDialogs& m_dialogs;
  const CmdCtrl& m_commands;
  TileMenuTable m_tileMenu;
};

// Back to the start: application type 1 (tests).
void ResetFrameSettings();
