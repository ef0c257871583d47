#pragma once
// The command table and the command manager of a drawing.
//
// Every drawing document owns one FCmdManager bound to its Database. The
// manager creates commands by id from the command table, keeps at most one
// main, one sub and the default command, and runs them one step at a time:
// a step is a WM_COMMAND id 31100..31168 posted to the drawing's active view
// window (view 0 when none is active), which hands it back to
// DispatchCommand. The command classes live in the folders above this one:
// the table's rows are fixed here and each class fills in its row's
// factory at start-up (RegisterCommandClass); a row without one cannot be
// started ("このコマンド(%d)は、現在使用できません。").
//
// The view hands its mouse and key input to the manager, which passes it to
// the active command's top getter. The manager owns the trigger manager
// (the setting drop-downs, ids 31400..31407) and the mask, search and
// reform managers of its drawing, and routes the tool bar ids to them
// (RouteCommand and its kin, Trigger*).
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "commands/selection_stats.h"

class ArgGetter;
class CmdCtrl;
class ColorMaskManager;
class LinepatternMaskManager;
class MaskManager;
class PenwidthMaskManager;
class ReformManager;
class SearchManager;
class Database;
class NaroCmd;
class ToolbarCombo;
class ToolbarItemUI;
class TriggerManager;

// Command ids of the table and the steps.
constexpr int kCmdIdDefault = 0x7fff;
constexpr int kStepBegin = 31100;          // Begin, then 31103 (or 31102)
constexpr int kStepEndNormally = 31101;    // the command ends (not cancelled)
constexpr int kStepEndCancelled = 31102;   // the command ends cancelled
constexpr int kStepPrepare = 31103;        // Prepare, then 31104
constexpr int kStepNextArg = 31104;        // NextArg and its result code
constexpr int kStepDoExecute = 31105;      // Execute inside the undo bracket
constexpr int kStepAfterExecute = 31106;   // AfterExecute, then 31103 or 31101
constexpr int kStepArgBegin = 31107;       // the top input begins
constexpr int kStepArgEnd = 31108;         // the top input ends
constexpr int kStepArgCancel = 31109;      // the top input is cancelled
constexpr int kStepArgStop = 31110;        // the top input stops
constexpr int kStepArgRestart = 31111;     // the top input restarts
constexpr int kStepEndRunning = 31112;     // ends the running command
constexpr int kStepCursorShape = 31115;    // the getter's cursor shape
constexpr int kStepModifierKeys = 31116;   // the modifier keys changed
constexpr int kStepDropPending = 31117;    // a pending press is dropped
constexpr int kStepCancelPending = 31118;  // Esc
constexpr int kStepNextCandidate = 31120;  // Space, the wheel towards the user
constexpr int kStepPrevCandidate = 31121;  // Ctrl+Space, the wheel away
constexpr int kStepAccept = 31122;         // the middle button
constexpr int kStepEnter = 31123;
constexpr int kStepBack = 31124;  // BackSpace
constexpr int kStepClearInput = 31125;
constexpr int kStepEnterAlways = 31126;
constexpr int kStepModeChange = 31130;
constexpr int kStepMaskChange = 31131;
constexpr int kStepBarButton2 = 31134;
constexpr int kStepBarAction = 31135;
constexpr int kStepOptionChange = 31137;
constexpr int kStepTakeSearchPoint = 31140;
constexpr int kStepReselect = 31141;
constexpr int kStepSameLayerOn = 31142;
constexpr int kStepSameLayerOff = 31143;
constexpr int kStepChooseByMark = 31144;
constexpr int kStepSelectAll = 31145;
constexpr int kStepSelectByNumber = 31146;
constexpr int kStepMoveFirst = 31150;  // MoveByValue, 31150..31168
constexpr int kStepMoveLast = 31168;

// The signature of a command class's factory: a new command, owned by the
// caller, or null when it cannot be made.
using CommandFactory = NaroCmd* (*)();

// One row of the command table.
struct CommandTableEntry {
  int id;
  CommandFactory create;  // null until the command's class registered it
  int minimum;            // least number of selected entities to start with
  int maximum;            // greatest number; -1 no limit
  const char* kinds;      // entity type indexes (ParseNumberList syntax), null: any
};

// The row of a command id; null for id 0 and for ids the table lacks.
const CommandTableEntry* FindCommandEntry(int id);
// Fills in the factory of the id's row (a later call replaces it); false
// for an id the table lacks.
bool RegisterCommandClass(int id, CommandFactory create);
// Keeps the command control whose names the manager writes on the message
// bar (not owned; null forgets it), builds the kinds filters of the command
// table and of the context-menu selectors, and reads the double-click list
// (DblClkRun.tb; a missing file leaves it empty). False when a kinds text
// fails to parse.
bool InitCommandTables(const CmdCtrl* control);
// Forgets the filters and empties the double-click list.
void FreeCommandTables();
// The kinds filter of a command table row (built by InitCommandTables, or
// on the first ask); null for a row without a kinds text.
const KindFilter* GetCommandKindFilter(const CommandTableEntry& row);
// The kept command control; null when none.
const CmdCtrl* GetCommandControl();
// Back to the table at start: every factory but the default command's is
// forgotten, and the kept command control too (process reset).
void ResetCommandTables();

// The managers' values kept between runs (the search flag word, the
// reform lists, the rectangle mode): read once at start-up after the
// settings stores are loaded, written back once at exit (Smp2). The load
// also reads the mask switches of the Ini store (mask_manager.h).
void LoadCommandManagerSettings();
void SaveCommandManagerSettings();

// Steps, enabling and view input of a drawing's commands.
class FCmdManager : public SelectionDropDowns {
 public:
  explicit FCmdManager(Database& database);
  // Deletes the sub, the main and the default command (no step, End or
  // Terminate runs).
  ~FCmdManager() override;
  FCmdManager(const FCmdManager&) = delete;
  FCmdManager& operator=(const FCmdManager&) = delete;

  Database& GetDatabase() const { return m_database; }

  // Starts or ends commands: 0x7fff starts the default command once; the id
  // of the running main (sub) command ends it; another id ends the running
  // command, creates the one registered for the id and starts it (step
  // 31100 runs at once). `cancelled` is handed to the ended command's End.
  bool StartCommand(int id, int cancelled);
  // A new command for the id, initialised for this manager; null after the
  // failure message (FailMsg) when the table lacks the id, the row has no
  // class, or the command cannot be made.
  NaroCmd* CreateCommand(int id);
  // Pops the command's inputs, calls its End and Terminate, clears the
  // status bar's command id and deletes it.
  void FinishCommand(NaroCmd* command, int cancelled);
  // Runs a step on the active command. False without one, for ids that are
  // no step, and for 31120..31122 when the getter says so.
  bool DispatchCommand(int stepId);
  // A step that came through the message queue: `serial` is the command it
  // was posted for (PostCmdID sends the active command's with it; 0 for a
  // step of no command, such as a key of the main window). A step whose
  // command is no longer the active one is dropped (false): run on the
  // command started since, a queued end or restart of the old one would
  // end the new one.
  bool DispatchPostedStep(int stepId, uint32_t serial);
  // Posts WM_COMMAND id to the drawing's active view window, else view 0's,
  // with the active command's serial as lParam (0 without one); false when
  // the drawing has no view window.
  bool PostCmdID(int id);

  // Command-bar buttons 31200..31205 run the steps 31135, 31134, 31102,
  // 31123, 31136 (no command has it), 31105; other ids false.
  bool OnBarCommand(int id);
  // ---- The mask, search and reform tool bars (31300..31399). Every call
  // answers 1 (handled) for the ids of the range.
  // A button: 31351..31353 toggle the colour, line-pattern and pen-width
  // masks, 31340..31389 go to the mask manager, 31300..31319 to the search
  // and 31320..31339 to the reform manager.
  int RouteCommand(int id);
  // The drop-down arrow of a button at a screen point (the type mask menu,
  // the colour, line-pattern and pen-width mask dialogs).
  int RouteToolbarCommand(int id, int x, int y);
  // A drop-down opens and is filled; text was typed into it; a row was
  // chosen; an item is updated.
  int RouteFillList(int id, ToolbarCombo* combo);
  int RouteEdit(int id, const std::string& text);
  int RouteSelect(int id, int index);
  int RouteUpdate(ToolbarItemUI& item);
  // Shows or hides the active command's bar; showing refreshes the
  // managers' tool bars.
  void OnShowBar(bool show);
  // The search, mask and reform tool bars hide where their manager is off
  // and show where it is on (AutoHide of each, then AutoShow of each).
  void RefreshToolbars();

  // ---- The managers (owned, made with the manager).
  MaskManager& GetMaskManager() const { return *m_pMaskManager; }
  ColorMaskManager& GetColorMaskManager() const { return *m_pColorMask; }
  LinepatternMaskManager& GetLinepatternMaskManager() const { return *m_pLinepatternMask; }
  PenwidthMaskManager& GetPenwidthMaskManager() const { return *m_pPenwidthMask; }
  SearchManager& GetSearchManager() const { return *m_pSearchManager; }
  ReformManager& GetReformManager() const { return *m_pReformManager; }
  // The running command's bar help; false without a bar frame.
  bool ShowHelp();

  // ---- The view's input, handed to the active command's top getter.
  // A key: the getter's OnChar; true.
  bool OnChar(uint64_t key, int repeat, int flags);
  // A key went down or up: the getter's tooltips follow.
  void OnKeyState(bool down, uint64_t key, int repeat, int flags);
  // Buttons and moves (flags: the key-state bits, x, y: the client point).
  // The presses answer the getter's result, true without an active command
  // and false without a getter.
  bool OnButtonDown(int flags, int x, int y);
  bool OnButtonUp(int flags, int x, int y);
  void OnMouseMove(int flags, int x, int y);
  // The middle button accepts (31122); the view pans only on false.
  bool OnMiddleButton();
  // The wheel: delta (as int16) above 0 runs 31121, else 31120; the view
  // zooms only on false.
  bool OnMouseWheel(int flags, int delta, int x, int y);

  // ---- Enabling.
  // Command ids: 32337 and 32338 only in an external-character and a
  // symbol frame; a table row without its class never; while the default command is active the selection must
  // allow the command (FCmdList::CanStartCommand with the selection
  // check), else only the command control is asked and the running main or
  // sub command's id is ticked.
  bool OnUpdateCommand(int id, bool* checked) const;
  // Step ids 31100..31199: only with an active command, by the top
  // getter's state.
  bool OnUpdateStepCmd(int id) const;

  NaroCmd* GetMainCommand() const { return m_pMain; }
  NaroCmd* GetSubCommand() const { return m_pSub; }
  NaroCmd* GetDefaultCommand() const { return m_pDefault; }
  NaroCmd* GetActiveCommand() const { return m_pActive; }
  // The drawing is idle: the default command is the active one (or no
  // command runs at all).
  bool IsIdle() const { return m_pActive == m_pDefault; }

  // The statistics of the drawing's selection (the entity input counts
  // into them; the 2D view chooses its context menu from them).
  FCmdList& GetSelectionStats() { return m_selection; }
  const FCmdList& GetSelectionStats() const { return m_selection; }
  // The units the default command's entity getter holds (0 before the
  // default command exists).
  int GetSelectionCount() const;
  bool HasSelection() const { return GetSelectionCount() > 0; }

  // The active getter marks the items its selection uses in the mask
  // item flags; 0 without an active command or getter.
  int RelayColorMask(uint8_t* items);
  int RelayLinePatternMask(uint8_t* items);
  int RelayPenWidthMask(uint8_t* items);

  // ---- The trigger toolbar (commands/trigger_manager.h).
  TriggerManager& GetTriggerManager() { return *m_triggers; }
  const TriggerManager& GetTriggerManager() const { return *m_triggers; }
  // A drop-down (31400..31408) changed (TriggerManager::OnTriggerChanged).
  // TriggerCommand is a drop-down arrow's command.
  void SelectTrigger(int id);
  void TriggerCommand(int id, int value);
  // The drop-downs' fill, typed text, chosen row and update (31400..31499;
  // 1 for ids no drop-down has).
  int TriggerFillList(int id, ToolbarCombo* combo);
  int TriggerEdit(int id, const std::string& text);
  int TriggerSelect(int id, int index);
  int TriggerUpdate(ToolbarItemUI& item);
  int GetLastTrigger() const;
  // With a main command: the drop-down's bit in its trigger-change word
  // (31400 0x1, 31401 0x100, 31402 0x200, 31403 0x400, 31405 0x10, 31406
  // 0x2000, 31407 0x4000, 31408 0x10000).
  void NoteTriggerChange(int id);
  // The change bits of a drop-down id, 0 for others.
  static int TriggerChangeBits(int id);

  void EnableColorTrigger(bool enable) override;
  void EnableLinePatternTrigger(bool enable) override;
  void EnablePenWidthTrigger(bool enable) override;
  void EnableKanSizeTrigger(bool enable) override;
  // The layer drop-down, its group drop-down and its layer context 0..3
  // (Trgr_Layer::SetContext).
  void SetLayerTrigger(bool enable, bool allowGroups, int context);
  bool IsColorTriggerEnabled() const;
  bool IsLinePatternTriggerEnabled() const;
  bool IsPenWidthTriggerEnabled() const;
  bool IsKanSizeTriggerEnabled() const;
  bool IsLayerTriggerEnabled() const;
  bool IsLayerGroupAllowed() const;
  int GetLayerContext() const;

  // Values outside 1..256 (colour), 1..32 (line pattern), 1..16 (pen
  // width) store 0. The layer is the layer drop-down's current one (0 when
  // its group has none).
  int GetCurColor() const;
  void SetCurColor(int color) override;
  int GetCurLayer() const;
  void SetCurLayer(int layer) override;
  int GetCurLinePattern() const;
  void SetCurLinePattern(int pattern) override;
  int GetCurPenWidth() const;
  void SetCurPenWidth(int width) override;
  // The pipe-size drop-downs' two sizes and their size kind.
  void SetKanSizeValue(double size1, double size2, int pipeClass) override;
  void GetKanSizeValue(double* size1, double* size2, int* pipeClass) const;

  // The mode drop-down: its current drawing mode (1, 2, 4 model, 8
  // drawing, 16 both; 0 before any mode was offered), the modes a getter
  // offers (Trgr_Mode::SetModes picks the current one), and ChooseMode,
  // which makes an offered mode current and answers the current one.
  int GetDrawingMode() const;
  bool IsDrawMode() const;
  bool IsModelMode() const;
  void SetDrawingModes(int allowed, int pass1, int pass2);
  int ChooseMode(int mode);
  int GetAllowedModes() const;

 private:
  void RunStep(int stepId);
  void DoExecute(NaroCmd* command);
  // The option-change handling of 31137 and 31111, and the result-code
  // handling after BarAction and OptionChanged.
  void OptionChange(NaroCmd* command, int id);
  void HandleResultCode(NaroCmd* command);
  // Enter on a command's input (31123, 31126).
  void Enter(NaroCmd* command, ArgGetter* getter);

  Database& m_database;
  // First: the drop-downs exist before anything that asks them.
  std::unique_ptr<TriggerManager> m_triggers;
  NaroCmd* m_pMain = nullptr;
  NaroCmd* m_pSub = nullptr;
  NaroCmd* m_pDefault = nullptr;
  NaroCmd* m_pActive = nullptr;
  FCmdList m_selection;
  // The tool bar managers, made in this order by the constructor.
  std::unique_ptr<MaskManager> m_pMaskManager;
  std::unique_ptr<ColorMaskManager> m_pColorMask;
  std::unique_ptr<LinepatternMaskManager> m_pLinepatternMask;
  std::unique_ptr<PenwidthMaskManager> m_pPenwidthMask;
  std::unique_ptr<SearchManager> m_pSearchManager;
  std::unique_ptr<ReformManager> m_pReformManager;
};

// The default command (0x7fff): it runs whenever no other command runs and
// holds the user's selection. It never executes and never ends.
NaroCmd* CreateDefaultCommand();
