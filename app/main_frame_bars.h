#pragma once
// The building of the main frame's bars right after the frame's window was
// made: accelerators, the three tool tips, the command control with the
// frame's command table, the toolbars, the status bar, the message bar at
// its saved place, and the command ids the frame hands to the bars and
// dialogs that later send them back. Everything that makes a window goes
// through FrameBarHost, which the window system implements and tests
// replace by a recorder; this class holds the order, the values and the
// failure rules.
#include <string>
#include <vector>

#include "platform/cmd_ctrl.h"

class MainFrameIdleQueue;

// The frame's command table: 32 rows and the terminating row of zeros.
extern const CmdUnit kMainFrameCommandTable[33];
// What the program's command control knows: the frame's rows, then the
// tool commands of the command table that this program runs in a drawing's
// window (the interference check under both its ids, the VRML export), and
// the terminating row. The control answers which commands belong to the
// application, so a command it does not know cannot start.
const CmdUnit* ProgramCommandTable();

// Messages and ids the frame gives its bars (the frame handles them).
constexpr int kFrameMsgToolBarDrag = 1029;      // a toolbar button drag starts
constexpr int kFrameMsgToolBarSelect = 1030;    // a drop-down selection
constexpr int kFrameMsgToolBarEditText = 1031;  // an edit field's text
constexpr int kFrameMsgToolBarFill = 1032;      // a drop-down asks to be filled
constexpr int kFrameMsgTabSheet = 1025;
constexpr int kFrameMsgRenderRequest = 1043;
constexpr int kFrameMsgRenderControl = 1044;
constexpr int kAcceleratorTableId = 131;
constexpr int kFirstToolBarId = 550;
constexpr int kLastToolBarId = 599;
constexpr int kMessageBarId = 600;
constexpr int kMessageBarRegistry = 13;
constexpr const char* kMainFrameTitle = "Vamo MODUN";

// The call that makes a tool tip (the numbers are the tip's set-up values).
struct ToolTipSetup {
  int style = 0;
  int cursorOffset = 0;  // distance below the cursor, pixels
  int maxWidth = 0;      // pixels
  bool operator==(const ToolTipSetup&) const = default;
};

struct ToolBarSetup {
  const CmdCtrl* commands = nullptr;
  int firstBarId = 0;
  int lastBarId = 0;
  // Frame messages the toolbars send, in the order the toolbar control
  // takes them.
  int dragMessage = 0;
  int fillMessage = 0;
  int selectMessage = 0;
  int editTextMessage = 0;
};

struct StatusBarSetup {
  std::string drawAnimation;  // path of the drawing animation (CP932)
  std::string barAnimation;   // path of the message-bar animation
  int commandIds[3] = {};     // commands the status bar's panes send
};

// Where the message bar is: floating or docked at a side (the dock
// position), the floating rectangle, the docked size and whether it shows.
struct MessageBarPlacement {
  int floating = 0;
  int dockPos = 3;
  int floatLeft = 0;
  int floatTop = 0;
  int floatRight = 300;
  int floatBottom = 200;
  int dockX = 300;
  int dockY = 200;
  int shown = 1;
  bool operator==(const MessageBarPlacement&) const = default;
};

struct MessageBarSetup {
  MessageBarPlacement placement;
  std::string caption;  // CP932
  int registry = 0;     // settings number under which the bar keeps its state
  int barId = 0;
};

// A command and the icon of its tab on the child frames' tab sheet.
struct TabSheetCommand {
  int command;
  int icon;
  int iconWidth;  // pixels; every icon is 16 high
};

// The ids the frame hands to components that send them back.
struct FrameCommandIds {
  int entityFilterToolBar = 0;  // mask manager
  int maskToolBar = 0;          // mask manager
  int reformToolBar = 0;        // reform manager
  int searchToolBar = 0;        // search manager
  int tabSheetMessage = 0;
  std::vector<TabSheetCommand> tabSheetCommands;
  int renderWindowCloseCommand = 0;  // the 3D window asks its frame to close it
  int renderControlMessage = 0;
  std::vector<int> renderControlCommands;  // interference, colour, move, measure, figure info, clipping
  int lightCommand = 0;                    // the light dialog asks for a redraw
  int renderRequestMessage = 0;            // commands' requests to the render window
};

// The ids of the table above as the frame hands them out.
FrameCommandIds MainFrameCommandIds();

// What building the bars asks of the window system. The defaults are those
// of a program without windows: every creation succeeds and does nothing,
// Shift is not held.
class FrameBarHost {
 public:
  virtual ~FrameBarHost() = default;

  // The frame loses its caption bar.
  virtual void RemoveCaption();
  // Loads the program's accelerator table as the frame's own and fills the
  // default key table (the key names of the commands) from it.
  virtual void LoadAccelerators(int tableId);
  // tip: 1 the hover information of the 2D views, 2 and 3 tips asked for by
  // the bars.
  virtual bool CreateToolTip(int tip, const ToolTipSetup& setup);
  // The command subsystem keeps the command control and builds its tables
  // (entity filters, double-click table).
  virtual bool InitCommandTables(CmdCtrl& commands);
  // Makes the toolbars from their own saved state (no default toolbars).
  virtual bool InitToolBars(const ToolBarSetup& setup);
  // Bars may dock on all four sides.
  virtual void EnableDocking();
  virtual bool CreateStatusBar(const StatusBarSetup& setup);
  // True while the Shift key is held down.
  virtual bool ShiftHeld();
  virtual bool CreateMessageBar(const MessageBarSetup& setup);
  virtual void SetCommandIds(const FrameCommandIds& ids);
  // Whether the running command's bar frame shrinks by itself.
  virtual void SetCommandBarAutoSmall(int autoSmall);
  // Loads what the frame's dialogs show beside the render settings: the
  // video compressor list, the measure settings, the paper table.
  virtual void LoadViewSettings();
  // Makes the close item of the system menu, when there is one, its default
  // item with this text (CP932).
  virtual void SetSystemMenuClose(const char* text);
  virtual void SetTitle(const char* title);
};

// The main-title switch of the window design (Ini "HideMainTitle", off
// unless set).
bool IsHideMainTitle();
void SetHideMainTitle(bool hide);

// The message bar's saved place (Smp2 "MsgBarFloating", "MsgBarDockPos",
// "MsgBarFloatLeft", "MsgBarFloatTop", "MsgBarFloatRight",
// "MsgBarFloatBottom", "MsgBarDockX", "MsgBarDockY", "MsgBarShow") over the
// defaults; a missing key keeps its default. resetToDefaults skips the keys.
MessageBarPlacement ReadMessageBarPlacement(bool resetToDefaults);
// Writes the placement under the same keys (saved with the Smp2 store).
void SaveMessageBarPlacement(const MessageBarPlacement& placement);

class MainFrameBars {
 public:
  // The host and the command control must outlive the object; the idle
  // queue, when given, receives the frame's hover delay. The command control
  // gets the frame's command table unless another table is given.
  MainFrameBars(FrameBarHost& host, CmdCtrl& commands, MainFrameIdleQueue* idle = nullptr,
                const CmdUnit* commandTable = ProgramCommandTable());
  MainFrameBars(const MainFrameBars&) = delete;
  MainFrameBars& operator=(const MainFrameBars&) = delete;

  // Builds the bars. A failing step shows its own error box (caption
  // "初期化") and stops: false, and nothing after it runs. The render
  // settings are not loaded here: start-up loaded them already.
  bool CreateBars();

  bool Tip2Enabled() const { return m_tip2Enabled; }
  // The placement the message bar was made with.
  const MessageBarPlacement& MessageBarAtStart() const { return m_placement; }

 private:
  bool Fail(const char* textUtf8);

  FrameBarHost& m_host;
  CmdCtrl& m_commands;
  MainFrameIdleQueue* m_idle;
  const CmdUnit* m_commandTable;
  bool m_tip2Enabled = false;
  MessageBarPlacement m_placement;
};
