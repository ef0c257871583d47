/*
 * Builds the main frame's bars in one fixed sequence and supplies the tables and ids that sequence
 * hands out. MainFrameBars::CreateBars drives a FrameBarHost step by step: the command control is
 * initialized from the command table before the host's command tables and toolbars receive it, and
 * the first step that reports failure ends the run through Fail. The message bar's placement and
 * the hidden-caption switch come from the settings, each read and written through shared keys. The
 * FrameBarHost bodies here are the do-nothing defaults, which let the whole sequence run without a
 * window.
 */
#include "app/main_frame_bars.h"

#include "app/idle_queue.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/shading.h"

// flags, application mask, category, command id, kind, image. Flag 0x10
// marks the one command whose use goes into the history.
const CmdUnit kMainFrameCommandTable[33] = {
    {0, 0xFF, 0, 32767, 0, 0},      {15, 0xFF, 0, 57600, 2, 1003},  {0, 0xFF, 0, 31534, 0, 0},
    {15, 0xFF, 8, 32400, 1, 1624},  {15, 0xFF, 8, 32402, 1, 1627},  {15, 0xFF, 8, 32403, 1, 1628},
    {15, 0xFF, 8, 31067, 0, 1618},  {15, 0xFF, 8, 31069, 0, 1621},  {15, 0xFF, 8, 31065, 0, 1616},
    {15, 0xFF, 8, 31066, 0, 1617},  {15, 0xFF, 0, 31056, 0, 1023},  {15, 0xFF, 10, 31002, 1, 1031},
    {15, 0xFF, 0, 57602, 0, 1002},  {1, 0xFF, 0, 57665, 0, 1001},   {15, 0xFF, 12, 57648, 0, 1010},
    {15, 0xFF, 12, 57649, 0, 1008}, {15, 0xFF, 12, 57650, 0, 1009}, {15, 0xFF, 12, 57651, 0, 1011},
    {15, 0xFF, 12, 57652, 0, 1012}, {15, 0xFF, 12, 31016, 0, 1033}, {15, 0xFF, 12, 31017, 0, 1040},
    {15, 0xFF, 12, 31037, 0, 1018}, {15, 0xFF, 12, 31038, 0, 1030}, {15, 0xFF, 12, 31040, 0, 1032},
    {15, 0xFF, 12, 31039, 0, 1043}, {15, 0xFF, 13, 57667, 0, 1014}, {15, 0xFF, 13, 57669, 1, 1015},
    {1, 0xFF, 0, 31070, 0, 1626},   {1, 0xFF, 0, 57664, 0, 1000},   {1, 0xFF, 0, 32391, 0, 1540},
    {15, 0xFF, 0, 31071, 1, 1207},  {31, 0xFF, 13, 32386, 1, 1490}, {0, 0, 0, 0, 0, 0},
};

// The table is built on the first call and lives until the program ends, so the returned pointer
// stays valid and every caller gets the same rows. It has 36 rows: 32 of the frame, 3 added and
// the terminator.
const CmdUnit* ProgramCommandTable() {
  static const std::vector<CmdUnit> table = [] {
    // Copies rows 0 to 31 and leaves out the row of zeros at index 32; copied along, it would end
    // the table ahead of the rows added next.
    std::vector<CmdUnit> rows(kMainFrameCommandTable, kMainFrameCommandTable + 32);
    for (const int id : {32306, 32365, 31533}) rows.push_back({15, 0xFF, 8, id, 1, 0});
    rows.push_back({0, 0, 0, 0, 0, 0});
    return rows;
  }();
  return table.data();
}

FrameCommandIds MainFrameCommandIds() {
  FrameCommandIds ids;
  // These four ids, 546 to 549, lie just below the toolbar range 550 to 599, and the message bar's
  // 600 just above it, so none of them collide.
  ids.entityFilterToolBar = 546;
  ids.maskToolBar = 547;
  ids.reformToolBar = 548;
  ids.searchToolBar = 549;
  ids.tabSheetMessage = kFrameMsgTabSheet;
  ids.tabSheetCommands = {{32375, 36, 16}, {31619, 37, 16}, {32300, 38, 16}, {32306, 39, 16},
                          {30830, 40, 16}, {31625, 53, 32}, {31626, 54, 32}, {31057, 55, 16}};
  ids.renderWindowCloseCommand = 31058;
  ids.renderControlMessage = kFrameMsgRenderControl;
  ids.renderControlCommands = {32306, 32398, 32399, 32400, 32402, 32403};
  ids.lightCommand = kCmdRedrawShading;
  ids.renderRequestMessage = kFrameMsgRenderRequest;
  return ids;
}

// CreateBars takes false from a creation call as failure, so the defaults return true; a host
// overrides just the steps it carries out.
void FrameBarHost::RemoveCaption() {}
void FrameBarHost::LoadAccelerators(int) {}
bool FrameBarHost::CreateToolTip(int, const ToolTipSetup&) { return true; }
bool FrameBarHost::InitCommandTables(CmdCtrl&) { return true; }
bool FrameBarHost::InitToolBars(const ToolBarSetup&) { return true; }
void FrameBarHost::EnableDocking() {}
bool FrameBarHost::CreateStatusBar(const StatusBarSetup&) { return true; }
bool FrameBarHost::ShiftHeld() { return false; }
bool FrameBarHost::CreateMessageBar(const MessageBarSetup&) { return true; }
void FrameBarHost::SetCommandIds(const FrameCommandIds&) {}
void FrameBarHost::SetCommandBarAutoSmall(int) {}
void FrameBarHost::LoadViewSettings() {}
void FrameBarHost::SetSystemMenuClose(const char*) {}
void FrameBarHost::SetTitle(const char*) {}

namespace {

constexpr const char* kHideMainTitleKey = "HideMainTitle";

// The placement's fields under their settings keys.
struct PlacementKey {
  const char* key;
  int MessageBarPlacement::*field;
};
// Reading and saving both walk this table, so a key cannot differ between them. A new placement
// field needs a row here, or it is neither loaded nor saved.
constexpr PlacementKey kPlacementKeys[] = {
    {"MsgBarFloating", &MessageBarPlacement::floating},
    {"MsgBarDockPos", &MessageBarPlacement::dockPos},
    {"MsgBarFloatLeft", &MessageBarPlacement::floatLeft},
    {"MsgBarFloatTop", &MessageBarPlacement::floatTop},
    {"MsgBarFloatRight", &MessageBarPlacement::floatRight},
    {"MsgBarFloatBottom", &MessageBarPlacement::floatBottom},
    {"MsgBarDockX", &MessageBarPlacement::dockX},
    {"MsgBarDockY", &MessageBarPlacement::dockY},
    {"MsgBarShow", &MessageBarPlacement::shown},
};

}  // namespace

// A stored value other than 0 counts as hidden.
bool IsHideMainTitle() {
  int hide = 0;
  GetIniInt(kHideMainTitleKey, hide);
  return hide != 0;
}

void SetHideMainTitle(bool hide) { SetIniInt(kHideMainTitleKey, hide ? 1 : 0); }

// With just "MsgBarFloatRight" stored as 640, the result has floatRight 640 and keeps floatLeft 0,
// floatBottom 200 and the other defaults. A reset affects the returned value alone; the stored
// keys stay as they are.
MessageBarPlacement ReadMessageBarPlacement(bool resetToDefaults) {
  MessageBarPlacement placement;
  if (resetToDefaults) return placement;
  // Each getter keeps the default when its key is missing.
  for (const PlacementKey& k : kPlacementKeys) GetSmp2Int(k.key, placement.*k.field);
  return placement;
}

// Writes all nine fields, including those still at their defaults.
void SaveMessageBarPlacement(const MessageBarPlacement& placement) {
  for (const PlacementKey& k : kPlacementKeys) SetSmp2Int(k.key, placement.*k.field);
}

// Just stores its arguments; nothing is made until CreateBars. The command table is kept as a
// pointer, so a table passed in must still exist when CreateBars runs.
MainFrameBars::MainFrameBars(FrameBarHost& host, CmdCtrl& commands, MainFrameIdleQueue* idle,
                             const CmdUnit* commandTable)
    : m_host(host), m_commands(commands), m_idle(idle), m_commandTable(commandTable) {}

// Returns false in every case, so a failing step can show its box and leave CreateBars in one
// statement.
bool MainFrameBars::Fail(const char* textUtf8) {
  MBErrorO(Jp("初期化"), Jp(textUtf8));
  return false;
}

// Nothing is rolled back on failure: what earlier steps made or changed, such as a removed
// caption, stays.
bool MainFrameBars::CreateBars() {
  if (IsHideMainTitle()) m_host.RemoveCaption();
  m_host.LoadAccelerators(kAcceleratorTableId);

  static const struct {
    ToolTipSetup setup;
    const char* failure;
  } kTips[] = {
      {{0, 18, 300}, "ツールチップ１の作成に失敗しました"},
      {{0, 18, 300}, "ツールチップ２の作成に失敗しました"},
      {{0, 0, 500}, "ツールチップ３の作成に失敗しました"},
  };
  // Tips are numbered from 1, so entry 0 sets up tip 1 and entry 2, with no cursor offset and a
  // width of 500, sets up tip 3.
  for (int i = 0; i < 3; ++i) {
    if (!m_host.CreateToolTip(i + 1, kTips[i].setup)) return Fail(kTips[i].failure);
  }
  // Reached once all three tips exist; a later failing step leaves it true.
  m_tip2Enabled = true;
  // Hover information of the 2D views shows at once once the frame has its
  // bars.
  if (m_idle) m_idle->SetHoverDelay(0);

  if (!m_commands.Initialize(m_commandTable)) return Fail("コマンドコントロールの初期化に失敗しました");
  // Comes after Initialize, so the control already has its command table when the history is
  // loaded.
  m_commands.LoadHistory();
  if (!m_host.InitCommandTables(m_commands)) return Fail("コマンドの初期化に失敗しました");

  ToolBarSetup toolBars;
  toolBars.commands = &m_commands;
  toolBars.firstBarId = kFirstToolBarId;
  toolBars.lastBarId = kLastToolBarId;
  toolBars.dragMessage = kFrameMsgToolBarDrag;
  toolBars.fillMessage = kFrameMsgToolBarFill;
  toolBars.selectMessage = kFrameMsgToolBarSelect;
  toolBars.editTextMessage = kFrameMsgToolBarEditText;
  if (!m_host.InitToolBars(toolBars)) return Fail("ツールバー管理の初期化に失敗しました");
  m_host.EnableDocking();

  StatusBarSetup status;
  const std::string home = RegCtrl::GetRegString(2);
  // The file names are appended without a separator, so the folder string has to end with one.
  status.drawAnimation = home + "Draw.avi";
  status.barAnimation = home + "MBar.avi";
  status.commandIds[0] = 30804;
  status.commandIds[1] = 31002;
  status.commandIds[2] = 30832;
  if (!m_host.CreateStatusBar(status)) return Fail("ステータスバーの作成に失敗しました");

  // Holding Shift at start puts the message bar back at its default place.
  m_placement = ReadMessageBarPlacement(m_host.ShiftHeld());
  MessageBarSetup messageBar;
  // m_placement is set before the bar is made and is not updated here afterwards, so
  // MessageBarAtStart keeps giving the starting place.
  messageBar.placement = m_placement;
  messageBar.caption = JpEn("メッセージバー", "Message bar");
  messageBar.registry = kMessageBarRegistry;
  messageBar.barId = kMessageBarId;
  if (!m_host.CreateMessageBar(messageBar)) return Fail("メッセージバーの作成に失敗しました");

  m_host.SetCommandIds(MainFrameCommandIds());
  // Stays 0 when the key is missing.
  int autoSmall = 0;
  GetSmp2Int("NaroCmdBarAutoSmall", autoSmall);
  m_host.SetCommandBarAutoSmall(autoSmall);
  m_host.LoadViewSettings();

  m_host.SetSystemMenuClose(Jp("閉じる(&C)"));
  m_host.SetTitle(kMainFrameTitle);
  return true;
}
