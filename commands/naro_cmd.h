#pragma once
// The command base and the argument inputs of interactive commands.
//
// A command asks for its inputs one at a time (NextArg pushes an input on
// its getter stack), runs Execute when the inputs are complete, and repeats
// (AfterExecute) until the user ends it. The command manager
// (commands/cmd_manager.h) drives it through its steps; a program run
// without windows fills the inputs itself (a test or a program entry) and
// RunCommandStep runs one Execute inside the drawing's command bracket.
//
// Every operation answers non-zero to go on; 0 ends the command cancelled.
// "repeat" is the number of executions so far, "index" the index of the top
// getter (stack count minus 1).
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/arg_unit.h"
#include "commands/command_bar.h"
#include "commands/get_ents.h"
#include "document/pick_target.h"
#include "document/render_keyframes.h"
#include "geometry/vector.h"
#include "platform/window_messages.h"

class Database;
class ViewCanvas;
class FCmdManager;
class NaroCmd;
struct Index;
class Window;

// Result codes a command leaves for the step that called it.
constexpr int kResultNone = 0;          // no getter change (execute when left by NextArg)
constexpr int kResultPushed = 1;        // a getter was pushed: begin it
constexpr int kResultBackTo = 2;        // back to the getter at the result index
constexpr int kResultBackAndClear = 3;  // the same, and clear it
constexpr int kResultFinishAt = 4;      // the input ends from the getter at the result index on

// The command base.
class NaroCmd {
 public:
  // `isSubCommand`: runs over a main command; `recordsUndo`: Execute runs
  // inside a command bracket of the drawing (one undo step).
  NaroCmd(bool isSubCommand, bool recordsUndo);
  virtual ~NaroCmd();
  NaroCmd(const NaroCmd&) = delete;
  NaroCmd& operator=(const NaroCmd&) = delete;

  // ---- The steps' operations, in the order the manager calls them.
  // `preselected`: the command took over a selection.
  virtual int Begin(bool /*preselected*/) { return 1; }
  virtual int End(bool /*cancelled*/) { return 1; }
  virtual int Prepare(int /*repeat*/) { return 1; }
  // Asks for the next input (PushGetter, result code 1), goes back to one
  // (BackToArg, 2), ends the input (FinishAtArg, 4) or lets Execute follow
  // (result code 0, the default).
  virtual int NextArg(int /*repeat*/, int /*stackCount*/) { return 1; }
  virtual int Execute(int /*repeat*/) { return 1; }
  virtual int AfterExecute(int /*repeat*/) { return 1; }
  // The last call before the command is deleted; the base closes its bar,
  // then applies the restore word (m_nRestore).
  virtual void Terminate();
  // The top input's life: begins, ends (complete), is cancelled, stops while
  // another command starts, restarts when that one ended.
  virtual int ArgBegin(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgEnd(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgCancel(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgStop(int /*repeat*/, int /*index*/) { return 1; }
  virtual int ArgRestart(int /*repeat*/, int /*index*/) { return 1; }
  // The bar's action button; may leave a result code as NextArg does.
  virtual int BarAction(int /*repeat*/, int /*index*/) { return 1; }
  // A drop-down the command watches changed (`bits`, see NoteTriggerChange
  // of the manager); may leave a result code.
  virtual int OptionChanged(int /*repeat*/, int /*index*/, int /*bits*/) { return 1; }
  // A getter's bar and argument updates (option 0x8 for the bar).
  virtual int BarUpdate(int /*repeat*/, int /*index*/, int /*value*/) { return 1; }
  virtual int ArgUpdate(int /*repeat*/, int /*index*/, int /*value*/) { return 1; }
  // The point getter's rubber of `count` points with the cursor unit, and
  // the point it took (its index).
  virtual int DrawPointRubber(int /*repeat*/, int /*index*/, int /*count*/, const ArgUnit* /*unit*/, int /*value*/) {
    return 1;
  }
  virtual int PointAdded(int /*repeat*/, int /*index*/, int /*newIndex*/) { return 1; }
  // Shows (true) or hides the command's bar.
  virtual void Activate(bool show);
  // The render window's picks: a Shift+click that hit the entity (its
  // number; `hit` the model point, 3 doubles, may be null), then the Ex
  // form with the hit face's unit normal (3 doubles); a plain click with its
  // ray's direction (3 doubles).
  virtual int OnPick3DEx(uint64_t /*entity*/, const double* /*hit*/, const double* /*normal*/) { return 1; }
  virtual int OnPick3D(uint64_t /*entity*/, const double* /*hit*/) { return 1; }
  virtual int OnClick3D(const double* /*ray*/) { return 1; }
  // The command's name, for its undo step ("" writes no command entity).
  virtual const char* GetCommandName() const { return ""; }
  // Applies the mode word to the drop-downs of the manager (bit 0x1 layer,
  // 0x10 with its groups, 0x30/0x50/0x90 layer contexts 1/2/3; 0x100
  // colour, 0x200 line pattern, 0x400 pen width, 0x1000 pipe size), then
  // keeps it; the input's restart applies it again.
  virtual void SetModes(int modeWord);
  int GetModes() const { return m_nModes; }

  // The drawing the command works on (the current one at construction).
  Database* GetDatabase() const { return m_pDatabase; }
  void SetDatabase(Database* database) { m_pDatabase = database; }
  bool RecordsUndo() const { return m_bRecordsUndo; }

  // The current layer and colour of the command's drop-downs. The *FromIni
  // forms read an integer setting of Ini.txt: when the key exists its value
  // becomes the current layer or colour (true); else nothing changes
  // (false). The layer form with a fallback takes `fallback` when the key
  // is missing or its value is no layer 1..1549 (true when the key's value
  // was taken).
  int GetCurLayer() const { return m_nCurLayer; }
  int GetCurColor() const { return m_nCurColor; }
  void SetCurLayer(int layer) { m_nCurLayer = layer; }
  void SetCurColor(int color) { m_nCurColor = color; }
  bool SetCurLayerFromIni(const char* key);
  bool SetCurLayerFromIni(const char* key, int fallback);
  bool SetCurColorFromIni(const char* key);

  // ---- The getter stack.
  // Ties a getter to this command and its manager (then AttachRubbers);
  // without a manager the getter still knows its command, so that a
  // command run without windows hears its getters' updates.
  void BindGetter(ArgGetter* getter);
  // Pushes the getter (an empty one takes the mode drop-down's mode when it
  // begins): result code 1.
  int PushGetter(ArgGetter* getter);
  // Result code 2: back to the getter at `index` (the top one when negative).
  int BackToArg(int index);
  // Result code 4: the input ends from the getter at `index` on (the top
  // one when negative). The step that called the command pops them.
  int FinishAtArg(int index);
  ArgGetter* GetTopGetter() const { return m_stack.GetTop(); }
  // Takes the top getter off the stack: Clear, Leave when active, its
  // updates (bits 7); it is not deleted.
  void PopGetter();
  // The same for every getter from the top down (updates with bit 4).
  void PopAllGetters();
  // Takes the getters from `index` on off the stack as they are (no Clear,
  // no updates): the run without windows, whose caller fills the getters
  // and reads them afterwards.
  void ForgetGettersFrom(int index);
  const GetArgStack& GetStack() const { return m_stack; }
  int GetStackCount() const { return m_stack.GetCount(); }

  // The 3D view's clicks: with m_bPick3D a Shift+click on an entity picks
  // it for the command (OnPick3D, OnPick3DEx) with the pick option handed
  // to the 3D window's layer test; with m_bClick3D any other click hands
  // the command its ray (OnClick3D). Both need the command to be the
  // drawing's pick target (SetPickTarget).
  bool m_bPick3D = false;
  uint8_t m_nPickOption = 0;
  bool m_bClick3D = false;
  // The ray direction of the pick being handed to OnPick3D and OnPick3DEx
  // (model coordinates, as the 3D window hands it); zero before the first.
  const double* LastPickRay() const { return m_lastPickRay; }
  double m_lastPickRay[3] = {0, 0, 0};

  // ---- Run by a command manager (commands/cmd_manager.h).
  // Binds the command to its manager (whose drawing it then works on) and
  // to its table row: the entity getter takes the row's kinds and limits
  // and the default command's target word; it takes over the default
  // command's selection (the command then runs once) unless that is empty
  // (it repeats) or the row takes no entities. True.
  bool Init(FCmdManager* manager, int id, NaroCmd* defaultCommand);
  FCmdManager* GetManager() const { return m_pManager; }
  int GetCommandId() const { return m_nId; }
  // A number of its own for each command made in this process (never 0):
  // the steps posted for it carry it, so a step that arrives after its
  // command ended reaches no other.
  uint32_t GetSerial() const { return m_serial; }
  bool IsSubCommand() const { return m_bSubCommand; }
  // The command control's name of the command id ("" without one).
  std::string GetName() const;
  // Posts the step or command id through the manager; false without one.
  bool PostCmdID(int id);
  // The window of the drawing's active view (view 0 when none is active)
  // and the frame it lies in; null when the drawing has none.
  Window* GetViewWnd() const;
  Window* GetFrameWnd() const;
  // The drawing's active view (view 0 when none is active), or null.
  ViewCanvas* GetActiveView() const;

  // Step state kept for the manager: how often the command executed, the
  // result code (kResult...) and getter index its last NextArg, BarAction
  // or OptionChanged left, and whether it runs again after executing.
  int m_nRepeat = 0;
  int m_nResultCode = 0;
  int m_nResultIndex = 0;
  bool m_bRunsAgain = false;
  // Bits of the drop-downs the user changed while a sub command ran over
  // this one; the input's restart reports them (OptionChanged).
  int m_nTriggerChange = 0;
  // Settings of the reform and search toolbars that Terminate puts back:
  // bit 0x2 the length switch to bit 0x1, 0x20 the angle switch to 0x10,
  // 0x2000 the angle pitch (with 0x1000 "X,Y", else m_dRestoreAnglePitch),
  // 0x200 the free-point-first bit to 0x100.
  int m_nRestore = 0;
  double m_dRestoreAnglePitch = 0;
  // Handed to the drawing's EndCommand after Execute (1: the dimension
  // links follow the changes).
  int m_nRedraw = 1;

  // The command's own entity input (option bit 0x2). Init hands it the
  // selection the default command held.
  GetEnts& GetEntityGetter() { return m_entityGetter; }
  const GetEnts& GetEntityGetter() const { return m_entityGetter; }
  // Binds the entity input to the command and empties it (Clear).
  void ResetEntityGetter();

  // ---- Services (commands/command_services.cpp) ----------------------------
  // The bar frame: a frame from the installed factory (commands/command_bar.h)
  // created over the command's bar (not owned). False without a factory or
  // when the frame cannot be made; no frame is kept then. The frame lives
  // until Terminate destroys its window, or with the command.
  bool CreateBarFrame(NaroCmdBar* bar);
  NaroCmdFrm* GetBarFrame() const { return m_pBarFrame.get(); }

  // Relays to the 3D window of the drawing's frame (render request 0x413 to
  // GetFrameWnd). Without a frame window they do nothing and answer false
  // or null. HasRenderWnd: whether the frame has a 3D window (code 2);
  // GetRenderViewData: the frame's render view data (code 3); GetRenderCamera
  // fills the key frame with the frame's camera key frame, false (the key
  // frame untouched) without a 3D window (code 14); SetRenderCamera moves
  // the camera to the key frame (moving 1: flying there, code 6; 0: at once,
  // code 7); ResetRenderCamera resets the walk camera (code 5 without data:
  // a frame without a 3D window opens one);
  // SetRenderGuide sets the 3D window's guide text (code 10).
  bool HasRenderWnd() const;
  void* GetRenderViewData() const;
  bool GetRenderCamera(RenderKeyframeData* keyframe) const;
  void SetRenderCamera(const RenderKeyframeData& keyframe, int moving);
  void ResetRenderCamera();
  void SetRenderGuide(const char* text);

  // Makes `target` the drawing's pick target, which the 3D window hands its
  // clicks to (document/pick_target.h); returns the drawing (null without
  // one: nothing is stored). Null takes this command's own registration
  // back (a target another command set stays) and touches no drawing that
  // is gone. A command is forgotten by the drawing when it is deleted.
  Database* SetPickTarget(NaroCmd* target);
  // The command the drawing hands its 3D clicks to; null when none or when
  // the target is no command.
  NaroCmd* GetPickTarget() const;
  // Asks the end of the running command to redraw every view (the
  // drawing's redraw request -1).
  void RequestFullRedraw();

  // The 3D view's picks: DeliverPick3D makes both pick calls (OnPick3D,
  // then OnPick3DEx) with the picked entity's number, the hit point and the
  // hit face's normal.
  void DeliverPick3D(uint64_t entity, const double hit[3], const double normal[3]);

  // Temporary 3D paint of entities: subrecord 176 {mode, colour} of the
  // record (mode 1 colour 280, mode 2 the given colour, mode 3 highlighted
  // in 281) and the entity's number in the drawing's paint list (class 98,
  // one subrecord 139 per painted entity, made when first needed). The
  // record is the caller's copy (CopyEntityByNumber): the caller stores it.
  // SetPaint: false when the subrecord cannot be written (the paint list
  // untouched). ClearPaint: false when the drawing has no paint list (the
  // record's paint is removed all the same). RestorePaint puts a saved
  // paint state back: -2 mode 1, below 1 no paint, else mode 2 with that
  // colour.
  bool SetPaint(uint64_t entity, Index* record, int32_t mode, int32_t color);
  bool ClearPaint(uint64_t entity, Index* record);
  bool RestorePaint(uint64_t entity, Index* record, int32_t paintState);
  // The paint of an entity before its first highlight, with the caller's
  // value and point.
  struct HighlightState {
    int32_t paint = -1;  // -2 painted in mode 1, -1 unpainted, else the mode-2 colour
    uint64_t value = 0;
    Point3d point{0, 0, 0};
  };
  // Toggles the highlight of the entity (by number): a highlighted one gets
  // its saved paint back and leaves the map; any other is highlighted and,
  // the first time, remembered with its paint (`saved` carries the caller's
  // value and point in and the paint state out). The entity goes back to
  // the store either way. False when it cannot be copied or repainted.
  bool HighlightFigure(uint64_t entity, HighlightState* saved);
  // Puts every highlighted entity back as it was (in number order) and
  // empties the map; the 3D view drops its transparent shading (and, with
  // `redraw`, its tool shading) and shows the entities anew. False without
  // a drawing (the map is emptied all the same).
  bool RestoreHighlights(bool redraw);
  const std::map<uint64_t, HighlightState>& GetHighlights() const { return m_highlights; }

  // The command's side of the drawing's pick target.
  class PickLink final : public DrawingPickTarget {
   public:
    explicit PickLink(NaroCmd* command) : m_pCommand(command) {}
    ~PickLink() override;
    PickLink(const PickLink&) = delete;
    PickLink& operator=(const PickLink&) = delete;
    bool AcceptsEntityPicks() const override;
    int PickSelectionMode() const override;
    bool AcceptsClicks() const override;
    void OnPick3D(uint64_t entity, const double hit[3], const double direction[3]) override;
    void OnPick3DEx(uint64_t entity, const double hit[3], const double direction[3], const double normal[3]) override;
    void OnClick3D(const double direction[3]) override;
    void OnDrawingGone() override;
    NaroCmd* Command() const { return m_pCommand; }
    // Takes the link out of the drawing that holds it, if any.
    void Leave();
    // The drawing that holds this link as its target (null: none).
    Database* m_pHolder = nullptr;

   private:
    NaroCmd* m_pCommand;
  };

 private:
  Database* m_pDatabase = nullptr;
  bool m_bSubCommand = false;
  bool m_bRecordsUndo = false;
  int m_nModes = 0;
  int m_nCurLayer = 1;
  int m_nCurColor = 0;
  GetArgStack m_stack;
  std::vector<ArgGetter*> m_bound;
  FCmdManager* m_pManager = nullptr;
  int m_nId = 0;
  uint32_t m_serial = 0;
  GetEnts m_entityGetter;
  // ---- Services
  std::unique_ptr<NaroCmdFrm> m_pBarFrame;
  std::map<uint64_t, HighlightState> m_highlights;
  PickLink m_pickLink{this};
};

// Runs one step of a command without windows: NextArg(cycle, 0) (the
// getters a FinishAtArg names are taken off), then Execute(cycle), inside the
// drawing's command bracket when the command records undo
// (Database::BeginCommand with the command's name, EndCommand after).
// Returns Execute's result; 0 without running Execute when the bracket
// cannot be opened (said in an error box). The getters keep their units
// (ForgetGettersFrom) for the caller to fill and read.
int RunCommandStep(NaroCmd* command, int cycle);
