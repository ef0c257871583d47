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
// The window side of commands (bar frames, the mask, search, reform and
// trigger toolbars, the view's mouse input to the getters) is not here yet:
// those calls answer as for a command without them.
//
// UI thread only.
#include <cstdint>

#include "commands/selection_stats.h"

class CmdCtrl;
class Database;
class NaroCmd;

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
constexpr int kStepCancelPending = 31118;  // Esc
constexpr int kStepAccept = 31122;
constexpr int kStepEnter = 31123;
constexpr int kStepClearInput = 31125;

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
// bar (not owned; null forgets it). True.
bool InitCommandTables(const CmdCtrl* control);
void FreeCommandTables();
// The kept command control; null when none.
const CmdCtrl* GetCommandControl();
// Back to the table at start: every factory but the default command's is
// forgotten, and the kept command control too (process reset).
void ResetCommandTables();

class FCmdManager {
 public:
  explicit FCmdManager(Database& database);
  // Deletes the sub, the main and the default command (no step, End or
  // Terminate runs).
  virtual ~FCmdManager();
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
  // Runs a step on the active command; false without one and for ids that
  // are no step.
  bool DispatchCommand(int stepId);
  // Posts WM_COMMAND id to the drawing's active view window, else view 0's;
  // false when the drawing has no view window.
  bool PostCmdID(int id);

  // Command-bar buttons 31200..31205 become the steps 31135, 31134, 31102,
  // 31123, 31136, 31105; other ids 0.
  bool OnBarCommand(int id);
  // Mask, search and reform toolbar commands (31300..31399): none of their
  // managers exists yet, every id answers 1.
  int RouteCommand(int id);
  // Shows or hides the active command's bar.
  void OnShowBar(bool show);
  // Asks the running command's bar for its help: false (no bar yet).
  bool ShowHelp();
  // The view's input while no navigation runs; the inputs that would take
  // it are not built yet, so nothing happens.
  void OnChar(uint64_t key, int repeat, int flags);
  void OnKeyState(bool down, uint64_t key, int repeat, int flags);
  // The view's mouse while no navigation runs (points are client pixels,
  // flags the mouse message's). A press or release goes to the active
  // command's top input, which is then brought up to date: the input's
  // answer; true without an active command, false without an input. A move
  // goes to the top input too. The middle button accepts what the input
  // holds (step 31122): its answer, false without an input; the view pans
  // only on false. The wheel is a step of the input, 31121 for a delta
  // above 0 (as a signed 16-bit value), else 31120: the step's answer; the
  // view zooms only on false.
  bool OnButtonDown(uint64_t flags, int x, int y);
  bool OnButtonUp(uint64_t flags, int x, int y);
  bool OnMouseMove(uint64_t flags, int x, int y);
  bool OnMiddleButton();
  bool OnMouseWheel(uint64_t flags, int delta, int x, int y);

  // Enabling of command ids 31500..32767: a row with a class whose
  // selection limits allow the default command's selection (its count; the
  // selection statistics take over once the entity input counts into them);
  // ticked when it is the running main or sub command's id. 32337 and 32338
  // only in an external-character and a symbol frame.
  bool IsCommandEnabled(int id, bool* checked) const;
  // Enabling of step ids: only with an active command.
  bool IsStepEnabled(int id) const;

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

 private:
  void RunStep(int stepId);
  void DoExecute(NaroCmd* command);

  Database& m_database;
  NaroCmd* m_pMain = nullptr;
  NaroCmd* m_pSub = nullptr;
  NaroCmd* m_pDefault = nullptr;
  NaroCmd* m_pActive = nullptr;
  FCmdList m_selection;
};

// The default command (0x7fff): it runs whenever no other command runs and
// holds the user's selection. It never executes and never ends.
NaroCmd* CreateDefaultCommand();
