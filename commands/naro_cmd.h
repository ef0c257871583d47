#pragma once
// The command base and the argument inputs of interactive commands.
//
// A command asks for its inputs one at a time (NextArg pushes an input on
// its getter stack), runs Execute when the inputs are complete, and repeats
// (AfterExecute) until the user ends it. Only the part that the commands
// built so far use is here; the window side (frames, picking, rubber
// drawing) is reduced to what a command run without a screen needs: the
// inputs are filled by the caller (a test or a program entry) instead of
// the mouse, and RunCommandStep runs one Execute inside the drawing's
// command bracket.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/arg_unit.h"
#include "commands/command_bar.h"
#include "document/render_keyframes.h"
#include "geometry/vector.h"
#include "platform/window_messages.h"

class Database;
class FCmdManager;
class NaroCmd;
class Window;

// The command base.
class NaroCmd {
 public:
  // `isSubCommand`: runs inside another command; `recordsUndo`: Execute
  // runs inside a command bracket of the drawing (one undo step).
  NaroCmd(bool isSubCommand, bool recordsUndo);
  virtual ~NaroCmd();
  NaroCmd(const NaroCmd&) = delete;
  NaroCmd& operator=(const NaroCmd&) = delete;

  // The command's steps (FCmdManager runs them in order: Begin, Prepare,
  // NextArg, Execute, AfterExecute, ... End, Terminate). Each answers
  // non-zero to go on; 0 ends the command cancelled.
  virtual int Begin() { return 1; }
  virtual int Prepare(int /*repeat*/) { return 1; }
  // Asks for the next input (PushGetter, result code 1) or lets Execute
  // follow (result code 0, the default).
  virtual int NextArg(int /*cycle*/, int /*depth*/) { return 1; }
  virtual int Execute() { return 1; }
  virtual int AfterExecute(int /*repeat*/) { return 1; }
  virtual int End(int /*cancelled*/) { return 1; }
  // The last call before the command is deleted; the base closes its bar.
  virtual void Terminate();
  // The top input's life: begins, ends (complete), is cancelled, stops while
  // another command starts, restarts when that one ended.
  virtual int ArgBegin(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgEnd(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgCancel(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgStop(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgRestart(int /*repeat*/, int /*index*/) { return 1; }
  // Shows (true) or hides the command's bar.
  virtual void Activate(bool show);
  virtual int BarAction() { return 1; }
  virtual int BarUpdate(int /*refresh*/) { return 1; }
  virtual int OnPick3D(uintptr_t /*pick*/) { return 1; }
  // The command's name, for its undo step ("" writes no command entity).
  virtual const char* GetCommandName() const { return ""; }

  // The drawing the command works on (the current one at construction).
  Database* GetDatabase() const { return m_pDatabase; }
  void SetDatabase(Database* database) { m_pDatabase = database; }
  bool RecordsUndo() const { return m_bRecordsUndo; }

  // Mode bits of the layer and colour drop-downs; kept for the window side.
  void SetModes(int bits) { m_nModes = bits; }
  int GetModes() const { return m_nModes; }
  // The current layer and colour of the command's drop-downs. The *FromIni
  // forms read a setting of Ini.txt: the layer falls back to `fallback`
  // when the key is missing or not 1..1549; the colour keeps its value
  // when the key is missing.
  int GetCurLayer() const { return m_nCurLayer; }
  int GetCurColor() const { return m_nCurColor; }
  void SetCurLayer(int layer) { m_nCurLayer = layer; }
  void SetCurColor(int color) { m_nCurColor = color; }
  void SetCurLayerFromIni(const char* key, int fallback);
  void SetCurColorFromIni(const char* key);

  // The getter stack: BindGetter ties an input to this command, PushGetter
  // starts it (1), FinishAtArg ends the pending inputs so that Execute
  // follows (4).
  void BindGetter(ArgGetter* getter);
  int PushGetter(ArgGetter* getter);
  int FinishAtArg(int index);
  ArgGetter* GetTopGetter() const { return m_stack.GetTop(); }
  void PopAllGetters() { m_stack.RemoveAll(); }
  const GetArgStack& GetStack() const { return m_stack; }

  // The window side. Without windows there is no bar frame, no 3D window
  // and no render view data; the pick target is remembered.
  // CreateBarFrame makes a frame from the installed factory around the
  // bar (not owned) and keeps it until Terminate; false without a factory
  // or when the frame cannot be made.
  bool CreateBarFrame(NaroCmdBar* bar);
  NaroCmdFrm* GetBarFrame() const { return m_pBarFrame.get(); }
  void SetPickTarget(NaroCmd* target) { m_pPickTarget = target; }
  NaroCmd* GetPickTarget() const { return m_pPickTarget; }
  bool HasRenderWnd() const { return false; }
  void* GetRenderViewData() const { return nullptr; }
  // The 3D camera: false (the key frame untouched) without a 3D window.
  // SetRenderCamera moves the camera there (moving 1: with a transition,
  // 0: at once); without a 3D window it does nothing.
  bool GetRenderCamera(RenderKeyframeData* keyframe) const;
  void SetRenderCamera(const RenderKeyframeData& keyframe, int moving);

  bool m_bPick3D = false;  // Shift+click in the 3D window picks for the command

  // ---- Run by a command manager (commands/cmd_manager.h).
  // Binds the command to its manager (whose drawing it then works on) and
  // to its table row; a command made from a row that allows a preselection
  // takes over the default command's selection. True.
  bool Init(FCmdManager* manager, int id, NaroCmd* defaultCommand);
  FCmdManager* GetManager() const { return m_pManager; }
  int GetCommandId() const { return m_nId; }
  bool IsSubCommand() const { return m_bSubCommand; }
  // Posts the step or command id through the manager; false without one.
  bool PostCmdID(int id);
  // The window of the drawing's active view (view 0 when none is active)
  // and the frame it lies in; null when the drawing has none.
  Window* GetViewWnd() const;
  Window* GetFrameWnd() const;
  // Asks the frame of the command's view for its 3D window (render request
  // 0x413, code 5, no data); a frame that has one does nothing.
  void RequestRenderWindow();
  // Step state kept for the manager: how often the command executed, the
  // result code its last NextArg, BarAction or OptionChanged left (0 none,
  // 1 an input was pushed, 2 back to an input, 3 back and clear, 4 finish
  // the inputs) with its input index, and whether it runs again after
  // executing.
  int m_nRepeat = 0;
  int m_nResultCode = 0;
  int m_nResultIndex = 0;
  bool m_bRunsAgain = false;
  int GetStackCount() const { return m_stack.GetCount(); }

  // The command's own entity input. Init hands it the selection the
  // default command held (the command then runs once: m_bRunsAgain is
  // false); without one m_bRunsAgain is true and the command repeats after
  // each Execute. A command that always runs once clears m_bRunsAgain in
  // its Begin.
  GetEnts& GetEntityGetter() { return m_entityGetter; }
  const GetEnts& GetEntityGetter() const { return m_entityGetter; }
  // Binds the entity input to the command and empties it.
  void ResetEntityGetter();
  // Result code 2: back to the input at `index` (the top one when negative).
  int BackToArg(int index);
  // Takes the top input off the stack (it is not deleted; its units stay).
  void PopGetter();

 private:
  Database* m_pDatabase = nullptr;
  bool m_bSubCommand = false;
  bool m_bRecordsUndo = false;
  int m_nModes = 0;
  int m_nCurLayer = 1;
  int m_nCurColor = 0;
  GetArgStack m_stack;
  std::vector<ArgGetter*> m_bound;
  NaroCmd* m_pPickTarget = nullptr;
  std::unique_ptr<NaroCmdFrm> m_pBarFrame;
  FCmdManager* m_pManager = nullptr;
  int m_nId = 0;
  GetEnts m_entityGetter;
};

// Runs one step of a command without windows: NextArg(cycle, 0), then
// Execute, inside the drawing's command bracket when the command records
// undo (Database::BeginCommand with the command's name, EndCommand after).
// Returns Execute's result; 0 without running Execute when the bracket
// cannot be opened (said in an error box).
int RunCommandStep(NaroCmd* command, int cycle);
