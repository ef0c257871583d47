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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/arg_unit.h"
#include "commands/command_bar.h"
#include "document/pick_target.h"
#include "document/render_keyframes.h"
#include "geometry/vector.h"
#include "platform/window_messages.h"

class Database;
class FCmdManager;
class NaroCmd;
struct Index;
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

  // The getter stack: BindGetter ties an input to this command, PushGetter
  // starts it (1), FinishAtArg ends the pending inputs so that Execute
  // follows (4).
  void BindGetter(ArgGetter* getter);
  int PushGetter(ArgGetter* getter);
  int FinishAtArg(int index);
  ArgGetter* GetTopGetter() const { return m_stack.GetTop(); }
  void PopAllGetters() { m_stack.RemoveAll(); }
  const GetArgStack& GetStack() const { return m_stack; }

  // The 3D view's clicks: with m_bPick3D a Shift+click on an entity picks
  // it for the command (OnPick3D, OnPick3DEx) with the pick option handed
  // to the 3D window's layer test; with m_bClick3D any other click hands
  // the command its ray (OnClick3D). Both need the command to be the
  // drawing's pick target (SetPickTarget).
  bool m_bPick3D = false;
  uint8_t m_nPickOption = 0;
  bool m_bClick3D = false;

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
  // a frame without a 3D window opens one, as RequestRenderWindow);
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

  // The 3D view's picks and clicks: OnPick3D gets the picked entity's id,
  // OnPick3DEx right after it the same id and the hit, OnClick3D the ray's
  // direction of a click that picks nothing. DeliverPick3D makes both pick
  // calls.
  struct Pick3DHit {
    double point[3] = {};      // the hit point
    double direction[3] = {};  // the ray's direction
    double normal[3] = {};     // the hit face's unit normal
  };
  virtual int OnPick3DEx(uint64_t /*entity*/, const Pick3DHit& /*hit*/) { return 1; }
  virtual int OnClick3D(const double /*direction*/[3]) { return 1; }
  void DeliverPick3D(uint64_t entity, const Pick3DHit& hit);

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
  GetEnts m_entityGetter;
  // ---- Services
  std::unique_ptr<NaroCmdFrm> m_pBarFrame;
  std::map<uint64_t, HighlightState> m_highlights;
  PickLink m_pickLink{this};
};

// Runs one step of a command without windows: NextArg(cycle, 0), then
// Execute, inside the drawing's command bracket when the command records
// undo (Database::BeginCommand with the command's name, EndCommand after).
// Returns Execute's result; 0 without running Execute when the bracket
// cannot be opened (said in an error box).
int RunCommandStep(NaroCmd* command, int cycle);
