// The services of the command base: the bar frame, the relays to the 3D
// window of the drawing's frame, the drawing's pick target, the temporary
// 3D paint and highlight of entities and the drop-down values from the
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"

namespace services_test {

// A command that records the 3D picks it is handed.
class PickCommand : public NaroCmd {
 public:
  PickCommand() : NaroCmd(false, true) {}
  // The direction is left unnamed and unrecorded, so a test sees just the entity number: pick 77
  // is logged as "pick 77".
  int OnPick3D(uint64_t pick, const double*) override {
    calls.push_back("pick " + std::to_string(pick));
    return 1;
  }
  // Logs the z parts alone, cut to whole numbers so the strings compare exactly: hit {1, 2, 30}
  // and normal {0, 0, 1} on entity 77 give "pickex 77 30 1".
  int OnPick3DEx(uint64_t entity, const double* hit, const double* normal) override {
    calls.push_back("pickex " + std::to_string(entity) + " " + std::to_string(static_cast<int>(hit[2])) + " " +
                    std::to_string(static_cast<int>(normal[2])));
    return 1;
  }
  // Logs the y part, so the direction {0, 1, 0} gives "click 1".
  int OnClick3D(const double direction[3]) override {
    calls.push_back("click " + std::to_string(static_cast<int>(direction[1])));
    return 1;
  }
  std::vector<std::string> calls;
};

// ---- Bar frame --------------------------------------------------------------------

struct FrameLog {
  // Read by FakeFrame::Create; set it to false before CreateBarFrame to play a window that cannot
  // be made.
  bool createSucceeds = true;
  // Deleted counts the destructor and destroyed counts DestroyWindow, so a test can tell the end
  // of the window from the end of the object. The counts live outside the frame because they are
  // read after it is gone.
  int created = 0, deleted = 0, destroyed = 0;
  // One entry for each Show call, so a call too many is visible as well as a wrong value.
  std::vector<bool> shows;
  NaroCmdBar* bar = nullptr;
  NaroCmd* command = nullptr;
};

// Writes what happens to it into a log it does not own. The log must outlive the frame, since even
// the destructor writes to it.
class FakeFrame : public NaroCmdFrm {
 public:
  explicit FakeFrame(FrameLog& log) : log_(log) {}
  ~FakeFrame() override { ++log_.deleted; }
  bool Create(NaroCmdBar* bar, NaroCmd* command) override {
    ++log_.created;
    log_.bar = bar;
    log_.command = command;
    return log_.createSucceeds;
  }
  // Keeps visible_ in step with the last call, so that IsVisible gives a true answer about the
  // state. The test of repeated Activate calls needs a frame whose answer changes.
  void Show(bool show) override {
    log_.shows.push_back(show);
    visible_ = show;
  }
  bool IsVisible() const override { return visible_; }
  void DestroyWindow() override { ++log_.destroyed; }

 private:
  FrameLog& log_;
  bool visible_ = false;
};

// Commands are locals of the test bodies, so they and their frames are gone before log_ and bar_,
// which belong to the fixture.
class BarFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is held outside the fixture and captures this, so it must not stay installed
    // after the test.
    SetCommandFrameFactory([this] { return std::make_unique<FakeFrame>(log_); });
  }
  // Takes the factory away before the fixture it points to is destroyed; a later test that made a
  // bar frame would otherwise write into a dead log.
  void TearDown() override { SetCommandFrameFactory(nullptr); }
  FrameLog log_;
  NaroCmdBar bar_;
};

// Undoes the factory of SetUp first. Activate and Terminate must then cope with a command that has
// no frame.
TEST_F(BarFrameTest, WithoutAFactoryThereIsNoFrame) {
  SetCommandFrameFactory(nullptr);
  PickCommand command;
  EXPECT_FALSE(command.CreateBarFrame(&bar_));
  EXPECT_EQ(command.GetBarFrame(), nullptr);
  command.Activate(true);  // nothing to show
  command.Terminate();
}

TEST_F(BarFrameTest, AFrameThatCannotBeMadeIsDeletedAndForgotten) {
  log_.createSucceeds = false;
  PickCommand command;
  EXPECT_FALSE(command.CreateBarFrame(&bar_));
  EXPECT_EQ(log_.created, 1);
  // Read while the command is still alive, so the deletion must have happened inside
  // CreateBarFrame and not in the command's destructor.
  EXPECT_EQ(log_.deleted, 1);
  EXPECT_EQ(command.GetBarFrame(), nullptr);
}

TEST_F(BarFrameTest, ActivateShowsOrHidesOnlyWhenTheStateDiffersAndTerminateDestroys) {
  PickCommand command;
  ASSERT_TRUE(command.CreateBarFrame(&bar_));
  ASSERT_NE(command.GetBarFrame(), nullptr);
  EXPECT_EQ(log_.bar, &bar_);
  EXPECT_EQ(log_.command, &command);
  command.Activate(true);
  command.Activate(true);
  command.Activate(false);
  command.Activate(false);
  // Four Activate calls leave two entries: the first true shows the hidden frame, the first false
  // hides it, and the repeats find the state already as asked.
  EXPECT_EQ(log_.shows, (std::vector<bool>{true, false}));
  command.Terminate();
  // Terminate does both steps, closing the window and deleting the frame object. GetBarFrame is
  // null afterwards, which is why the second Terminate adds nothing to the count.
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(log_.deleted, 1);
  EXPECT_EQ(command.GetBarFrame(), nullptr);
  command.Terminate();  // once only
  EXPECT_EQ(log_.destroyed, 1);
}

// No Terminate here: the command owns its frame, and its destructor alone must delete it.
TEST_F(BarFrameTest, TheFrameGoesWithTheCommand) {
  {
    PickCommand command;
    ASSERT_TRUE(command.CreateBarFrame(&bar_));
  }
  EXPECT_EQ(log_.deleted, 1);
}

// ---- Relays to the 3D window ------------------------------------------------------

// The drawing's frame: what it is sent, answered as a frame with (or
// without) a 3D window answers.
class RelayFrame : public Window {
 public:
  // The relay number comes in code, and data carries a pointer whose type depends on that number.
  // A message is recorded before it is examined, so unexpected ones show up in received too.
  int64_t HandleWindowMessage(uint32_t message, uint64_t code, int64_t data) override {
    received.push_back({message, code});
    void* pointer = reinterpret_cast<void*>(data);
    if (message != kWmRenderRequest) return 0;
    switch (code) {
      case 2:
        return hasWindow ? 1 : 0;
      // The data is the address of the caller's pointer variable, which is filled in; the return
      // value says that it was.
      case 3:
        *static_cast<void**>(pointer) = &viewData;
        return 1;
      // SetRenderCamera sends 6 for a second argument of 1 and 7 for 0. The keyframe is copied, so
      // the test can look at it after the call without relying on the sender's storage.
      case 6:
      case 7:
        keyframe = *static_cast<const RenderKeyframeData*>(pointer);
        return 0;
      // The text is copied into a std::string, which needs a non-null pointer. A null guide
      // therefore has to arrive here as an empty text.
      case 10:
        guide = static_cast<const char*>(pointer);
        return 0;
      case 14:
        // Answers 0 without touching the caller's keyframe, which lets the test check that the
        // name "kept" survives a refused request.
        if (!hasWindow) return 0;
        static_cast<RenderKeyframeData*>(pointer)->name = "home";
        return 1;
      default:
        return 0;
    }
  }
  bool hasWindow = false;
  int viewData = 0;
  RenderKeyframeData keyframe;
  std::string guide;
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

// Gives the canvas a view window that ignores what it is sent, so that the frame window is the one
// variable in the relay tests.
class StandInView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

// Puts a canvas into the drawing but leaves its m_pFrameWindow unset. A test that wants the relays
// to arrive must attach frame_ itself.
class RelayTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ReadDrawingFixture::SetUp();
    canvas_.m_pWindow = &view_;
    db_.AddView(&canvas_);
    command_ = std::make_unique<PickCommand>();
    command_->SetDatabase(&db_);
  }
  void TearDown() override {
    // The command goes first, while the drawing still exists, because its destruction may have to
    // take the drawing's pick target away. The canvas is then taken out of the drawing before the
    // base fixture closes down.
    command_.reset();
    db_.RemoveView(&canvas_);
    ReadDrawingFixture::TearDown();
  }
  // Strips the message numbers after checking them. The check does not stop the test, so the list
  // of codes is still complete when one message is wrong.
  std::vector<uint64_t> Codes() const {
    std::vector<uint64_t> codes;
    for (const auto& [message, code] : frame_.received) {
      EXPECT_EQ(message, kWmRenderRequest);
      codes.push_back(code);
    }
    return codes;
  }
  StandInView view_;
  RelayFrame frame_;
  ViewCanvas canvas_;
  std::unique_ptr<PickCommand> command_;
};

// The canvas has a view window but no frame window, so the relays have no receiver. The setters
// must do nothing quietly, and the getters must leave their output alone.
TEST_F(RelayTest, WithoutAFrameWindowNothingIsSentAndTheGettersAnswerNone) {
  RenderKeyframeData keyframe;
  keyframe.name = "kept";
  EXPECT_FALSE(command_->HasRenderWnd());
  EXPECT_EQ(command_->GetRenderViewData(), nullptr);
  EXPECT_FALSE(command_->GetRenderCamera(&keyframe));
  EXPECT_EQ(keyframe.name, "kept");
  command_->SetRenderCamera(keyframe, 1);
  command_->ResetRenderCamera();
  command_->SetRenderGuide("guide");
  EXPECT_TRUE(frame_.received.empty());
  // A drawing without views has no frame either.
  PickCommand lone;
  lone.SetDatabase(nullptr);
  EXPECT_FALSE(lone.HasRenderWnd());
}

TEST_F(RelayTest, EachRelaySendsItsCodeToTheViewsFrame) {
  // From here the route is complete: command, drawing, canvas, frame window.
  canvas_.m_pFrameWindow = &frame_;
  EXPECT_FALSE(command_->HasRenderWnd());
  RenderKeyframeData keyframe;
  keyframe.name = "kept";
  EXPECT_FALSE(command_->GetRenderCamera(&keyframe));  // no 3D window: untouched
  EXPECT_EQ(keyframe.name, "kept");
  frame_.hasWindow = true;
  EXPECT_TRUE(command_->HasRenderWnd());
  EXPECT_EQ(command_->GetRenderViewData(), &frame_.viewData);
  EXPECT_TRUE(command_->GetRenderCamera(&keyframe));
  EXPECT_EQ(keyframe.name, "home");

  RenderKeyframeData target;
  target.number = 3;
  command_->SetRenderCamera(target, 1);
  EXPECT_EQ(frame_.keyframe.number, 3);
  target.number = 4;
  command_->SetRenderCamera(target, 0);
  EXPECT_EQ(frame_.keyframe.number, 4);
  command_->ResetRenderCamera();
  command_->SetRenderGuide("walk here");
  EXPECT_EQ(frame_.guide, "walk here");
  // A null guide is still sent as code 10 and clears the text, rather than being dropped.
  command_->SetRenderGuide(nullptr);
  EXPECT_EQ(frame_.guide, "");
  // In call order: HasRenderWnd 2, the refused camera 14, HasRenderWnd 2, view data 3, camera 14,
  // SetRenderCamera 6 and 7, reset 5, and two guides 10. The refused camera request is one message
  // with no separate question 2 before it.
  EXPECT_EQ(Codes(), (std::vector<uint64_t>{2, 14, 2, 3, 14, 6, 7, 5, 10, 10}));
}

// ---- Pick target -----------------------------------------------------------------

TEST_F(RelayTest, ThePickTargetIsTheDrawingsAndLeavesWithItsCommand) {
  // The return value is the drawing that took the target; a command without a drawing gets null,
  // as the end of this test shows.
  EXPECT_EQ(command_->SetPickTarget(command_.get()), &db_);
  ASSERT_NE(db_.GetPickTarget(), nullptr);
  EXPECT_EQ(command_->GetPickTarget(), command_.get());

  // The same target pointer is asked before and after the command's members change. It must read
  // them at the time of the question, not keep copies from when it was set.
  DrawingPickTarget* target = db_.GetPickTarget();
  EXPECT_FALSE(target->AcceptsEntityPicks());
  EXPECT_FALSE(target->AcceptsClicks());
  command_->m_bPick3D = true;
  command_->m_bClick3D = true;
  command_->m_nPickOption = 2;
  EXPECT_TRUE(target->AcceptsEntityPicks());
  EXPECT_TRUE(target->AcceptsClicks());
  EXPECT_EQ(target->PickSelectionMode(), 2);
  const double hit[3] = {1, 2, 30}, direction[3] = {0, 1, 0}, normal[3] = {0, 0, 1};
  // The drawing's target hands the calls on to the command. OnPick3DEx takes both a direction and
  // a normal here, but the command receives the hit and the normal.
  target->OnPick3D(77, hit, direction);
  target->OnPick3DEx(77, hit, direction, normal);
  target->OnClick3D(direction);
  EXPECT_EQ(command_->calls, (std::vector<std::string>{"pick 77", "pickex 77 30 1", "click 1"}));

  // Another command takes over; clearing leaves none.
  PickCommand other;
  other.SetDatabase(&db_);
  other.SetPickTarget(&other);
  // The first command sees the second one, because the target is kept by the drawing and not by
  // the command that set it.
  EXPECT_EQ(command_->GetPickTarget(), &other);
  other.SetPickTarget(nullptr);
  EXPECT_EQ(db_.GetPickTarget(), nullptr);

  // A command deleted while it is the target is forgotten.
  command_->SetPickTarget(command_.get());
  // The destructor withdraws the target; otherwise the drawing would keep a pointer to a deleted
  // command.
  command_.reset();
  EXPECT_EQ(db_.GetPickTarget(), nullptr);

  PickCommand lone;
  lone.SetDatabase(nullptr);
  EXPECT_EQ(lone.SetPickTarget(&lone), nullptr);
}

// The command still holds its drawing's address when the drawing goes first. There is no value to
// compare: the test passes if neither clearing the target nor the destructor goes through that
// address.
TEST(PickTargetLifetimeTest, ACommandThatOutlivesItsDrawingLeavesItAlone) {
  auto db = std::make_unique<Database>();
  auto command = std::make_unique<PickCommand>();
  command->SetDatabase(db.get());
  ASSERT_EQ(command->SetPickTarget(command.get()), db.get());
  db.reset();
  // What a command's destructor does on its way out: the drawing that is
  // gone is not touched.
  command->SetPickTarget(nullptr);
  command.reset();
}

TEST_F(RelayTest, AFullRedrawIsAskedOfTheCommandsEnd) {
  // Set to 0 first, so the -1 below can come from nothing but the request.
  db_.History().RedrawRequest() = 0;
  command_->RequestFullRedraw();
  EXPECT_EQ(db_.History().RedrawRequest(), -1);
}

// ---- Paint and highlight -------------------------------------------------------------

// The drawing's shading calls, recorded.
class RecordingShading final : public ShadingRenderer {
 public:
  void ClearShadingData(Database&, int) override {}
  void ClearTransparentShading(Database&, int) override { calls.push_back("transparent"); }
  // Keeps the redraw argument in the text, so "tool1" also checks what was passed.
  void ClearToolShading(Database&, int redraw) override { calls.push_back("tool" + std::to_string(redraw)); }
  void ClearSectionShading(Database&, int) override {}
  void InvalidateShadingWindows(Database&) override { calls.push_back("invalidate"); }
  void PostShadingCommand(Database&) override {}
  void LoadKeyframes(Database&) override {}
  void SaveKeyframes(Database&) override {}
  int RebuildShadingChain(Database&, Index*, int) override { return 0; }
  int RebuildEntitiesShading(Database&, const std::vector<Index*>&, const std::vector<Index*>&) override { return 0; }
  // Logs the paint the entity has at the moment of the call, which shows whether it was restored
  // before its shading was replaced. The record starts at 0/0, so an entity without paint is
  // logged as "replace 0/0".
  int ReplaceEntityShading(Database&, Index* entity) override {
    TempColorRecord paint{0, 0};
    GetSubrecord(entity, kKindTempcolor, 1, &paint);
    calls.push_back("replace " + std::to_string(paint.typ) + "/" + std::to_string(paint.col));
    return 1;
  }
  void RefreshShadingWindows(Database&) override { calls.push_back("refresh"); }
  std::vector<std::string> calls;
};

constexpr int32_t kNoPaint = -1;  // the paint of an entity without subrecord 176

// Runs the command against a real store with a recording renderer, so both the stored paint and
// the shading calls can be checked.
class PaintTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ReadDrawingFixture::SetUp();
    SetShadingRenderer(&shading_);
    command_ = std::make_unique<PickCommand>();
    command_->SetDatabase(&db_);
  }
  void TearDown() override {
    command_.reset();
    // The renderer is a member of this fixture but is installed outside it, so it is withdrawn
    // before the fixture ends, and after the command that may use it.
    SetShadingRenderer(nullptr);
    ReadDrawingFixture::TearDown();
  }
  // A stored entity painted in `mode` and `colour` (mode kNoPaint: none).
  EntityId Stored(int32_t mode, int32_t colour, double x = 1.0) {
    // Paints by writing the subrecord directly instead of through SetPaint, so a painted entity
    // starts outside the paint list. The tests of the list depend on this.
    const EntityId id = EntityIdOf(*history_test::CommitNew(x));
    if (mode == kNoPaint) return id;
    Index* copy = nullptr;
    EXPECT_EQ(CopyEntityByNumber(id, &copy), 0);
    const TempColorRecord paint{mode, colour};
    EXPECT_EQ(SetSubrecords(copy, kKindTempcolor, {&paint}), 0);
    EXPECT_EQ(CommitEntity(copy, kCommitAdd), 0);
    return id;
  }
  // The stored entity's paint as "mode/colour", "none" without one.
  static std::string PaintOf(EntityId id) {
    Index* entity = nullptr;
    if (FindEntityByNumber(id, &entity) != 0) return "missing";
    TempColorRecord paint{};
    if (CountSubrecords(entity, kKindTempcolor) == 0) return "none";
    // Exactly one: repainting must replace the record and not add a second one.
    EXPECT_EQ(CountSubrecords(entity, kKindTempcolor), 1);
    EXPECT_EQ(GetSubrecord(entity, kKindTempcolor, 1, &paint), 0);
    return std::to_string(paint.typ) + "/" + std::to_string(paint.col);
  }
  // The entity numbers of the drawing's paint list, in order.
  static std::vector<EntityId> PaintList() {
    EntityId id = 0;
    Index* list = nullptr;
    // A missing list and a list without entries both come back empty, so a test that cares about
    // the difference must call FindEntity itself.
    if (FindEntity(kSearchFirst, 0, 98, 0, &id, &list) != 0) return {};
    std::vector<EntityId> listed;
    // Subrecords are numbered from 1, hence the inclusive end.
    for (int32_t n = 1; n <= CountSubrecords(list, kKindIno); ++n) {
      EntityId number = 0;
      EXPECT_EQ(GetSubrecord(list, kKindIno, n, &number), 0);
      listed.push_back(number);
    }
    return listed;
  }
  // Flips the highlight with a throwaway state; use it where the caller does not look at what was
  // saved.
  bool Toggle(EntityId id) {
    NaroCmd::HighlightState saved;
    return command_->HighlightFigure(id, &saved);
  }

  RecordingShading shading_;
  std::unique_ptr<PickCommand> command_;
};

TEST_F(PaintTest, AHighlightIsShownAndTheSecondToggleRestoresThePaint) {
  struct Case {
    const char* name;
    int32_t mode, colour;  // the paint before (kNoPaint: none)
    int32_t savedState;    // what the map remembers
    const char* restored;  // the paint after the second toggle
    bool listedAfter;      // the entity is still in the paint list
  };
  // Mode 2 saves its colour, here 5, and gets it back. No paint is saved as -1 and also leaves the
  // list. Mode 1 is saved as -2 without its colour, so 1/17 comes back as 1/280.
  const Case cases[] = {
      {"mode 2 colour 5", 2, 5, 5, "2/5", true},
      {"unpainted", kNoPaint, 0, -1, "none", false},
      {"mode 1", 1, 17, -2, "1/280", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntityId id = Stored(c.mode, c.colour);
    NaroCmd::HighlightState saved;
    // The caller supplies value and point, and HighlightFigure fills in paint. The map entry must
    // carry the three together.
    saved.value = 9;
    saved.point = {1, 2, 3};
    ASSERT_TRUE(command_->HighlightFigure(id, &saved));
    EXPECT_EQ(saved.paint, c.savedState);
    EXPECT_EQ(PaintOf(id), "3/281");
    ASSERT_EQ(command_->GetHighlights().count(id), 1u);
    // A reference into the map: the second toggle removes the entry, so kept must not be used
    // after it.
    const NaroCmd::HighlightState& kept = command_->GetHighlights().at(id);
    EXPECT_EQ(kept.paint, c.savedState);
    EXPECT_EQ(kept.value, 9u);
    EXPECT_EQ(kept.point.z, 3);
    const std::vector<EntityId> listedWhileHighlighted = PaintList();
    // Counts this entity instead of comparing the whole list, because painted entities of earlier
    // cases stay listed in the same store.
    EXPECT_EQ(std::count(listedWhileHighlighted.begin(), listedWhileHighlighted.end(), id), 1);

    ASSERT_TRUE(Toggle(id));
    EXPECT_EQ(PaintOf(id), c.restored);
    EXPECT_EQ(command_->GetHighlights().count(id), 0u);
    const std::vector<EntityId> listed = PaintList();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), id), c.listedAfter ? 1 : 0);
  }
}

TEST_F(PaintTest, ThePaintListIsMadeOnceAndHoldsEachEntityOnce) {
  const EntityId a = Stored(kNoPaint, 0, 1.0);
  const EntityId b = Stored(kNoPaint, 0, 2.0);
  EXPECT_TRUE(PaintList().empty());
  // The second round repaints with colour 7 + 1 = 8. The paint must change to 2/8 while the list
  // keeps its two entries in their first order.
  for (int round = 0; round < 2; ++round) {
    for (EntityId id : {a, b}) {
      Index* copy = nullptr;
      ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
      // SetPaint works on the copy handed to it; the stored entity takes the paint when
      // AddEntityChain puts the copy back.
      EXPECT_TRUE(command_->SetPaint(id, copy, 2, 7 + round));
      ASSERT_EQ(AddEntityChain(copy), 0);
    }
  }
  EXPECT_EQ(PaintList(), (std::vector<EntityId>{a, b}));
  EXPECT_EQ(PaintOf(a), "2/8");
  // One list, made with layer 0.
  EntityId listId = 0;
  Index* list = nullptr;
  ASSERT_EQ(FindEntity(kSearchFirst, 0, 98, 0, &listId, &list), 0);
  EXPECT_EQ(list->layer, 0u);
  // Continues the search from the list just found; a non-zero answer means there is no second one.
  EXPECT_NE(FindEntity(kSearchNext, 0, 98, 0, &listId, &list), 0);

  // Clearing takes the entity out of the list and its paint off.
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(a, &copy), 0);
  EXPECT_TRUE(command_->ClearPaint(a, copy));
  EXPECT_EQ(CountSubrecords(copy, kKindTempcolor), 0);
  ASSERT_EQ(AddEntityChain(copy), 0);
  EXPECT_EQ(PaintList(), (std::vector<EntityId>{b}));
}

TEST_F(PaintTest, ClearingWithoutAPaintListAnswersFalseButTakesThePaintOff) {
  const EntityId id = Stored(2, 5);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
  EXPECT_FALSE(command_->ClearPaint(id, copy));
  EXPECT_EQ(CountSubrecords(copy, kKindTempcolor), 0);
  // This copy is not put back into the store, so the test has to free it itself.
  FreeEntity(copy);
  EXPECT_FALSE(command_->ClearPaint(id, nullptr));
  EXPECT_FALSE(command_->SetPaint(id, nullptr, 2, 5));
}

// A toggle that fails must not leave an entry behind, or a later restore would look for an entity
// that does not exist.
TEST_F(PaintTest, AMissingEntityIsNoHighlight) {
  EXPECT_FALSE(Toggle(MakeEntityId(999, 1, 1)));
  EXPECT_TRUE(command_->GetHighlights().empty());
}

TEST_F(PaintTest, RestoringPutsEveryHighlightBackAndShowsTheEntitiesAnew) {
  const EntityId painted = Stored(2, 5, 1.0);
  const EntityId plain = Stored(kNoPaint, 0, 2.0);
  ASSERT_TRUE(Toggle(plain));
  ASSERT_TRUE(Toggle(painted));
  // Drops the calls made by the two toggles, so the comparison below covers the restore alone.
  shading_.calls.clear();
  EXPECT_TRUE(command_->RestoreHighlights(true));
  EXPECT_EQ(PaintOf(painted), "2/5");
  EXPECT_EQ(PaintOf(plain), "none");
  EXPECT_EQ(PaintList(), std::vector<EntityId>{painted});
  EXPECT_TRUE(command_->GetHighlights().empty());
  // In entity number order: the painted one was stored first.
  EXPECT_EQ(shading_.calls,
            (std::vector<std::string>{"replace 2/5", "replace 0/0", "transparent", "tool1", "refresh", "invalidate"}));
}

TEST_F(PaintTest, RestoringAnEmptyMapRefreshesNothingButClearsTheTransparentShading) {
  EXPECT_TRUE(command_->RestoreHighlights(false));
  EXPECT_EQ(shading_.calls, std::vector<std::string>{"transparent"});
  // Without a drawing the restore answers false and does not even clear the transparent shading.
  command_->SetDatabase(nullptr);
  shading_.calls.clear();
  EXPECT_FALSE(command_->RestoreHighlights(true));
  EXPECT_TRUE(shading_.calls.empty());
}

TEST_F(PaintTest, TheMapKeepsThePaintBeforeTheFirstHighlight) {
  const EntityId id = Stored(2, 5);
  ASSERT_TRUE(Toggle(id));
  // Repainted by someone else while highlighted, then highlighted again.
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
  ASSERT_TRUE(command_->SetPaint(id, copy, 2, 7));
  ASSERT_EQ(AddEntityChain(copy), 0);
  // The entity is still in the map but no longer wears the highlight paint, so this toggle
  // highlights it again instead of restoring. The saved 5 is kept and not overwritten by 7, and
  // the next toggle gives 2/5.
  ASSERT_TRUE(Toggle(id));
  EXPECT_EQ(command_->GetHighlights().at(id).paint, 5);
  ASSERT_TRUE(Toggle(id));
  EXPECT_EQ(PaintOf(id), "2/5");
}

// ---- Drop-downs from the settings --------------------------------------------------

TEST_F(RelayTest, LayerAndColourComeFromTheSettingsWhenTheKeyExists) {
  // The settings are shared by the tests of the program, so they are reset before and after.
  ResetSettingsState();
  command_->SetCurLayer(3);
  command_->SetCurColor(4);
  EXPECT_FALSE(command_->SetCurLayerFromIni("ServicesTestLayer"));
  EXPECT_FALSE(command_->SetCurColorFromIni("ServicesTestColour"));
  EXPECT_EQ(command_->GetCurLayer(), 3);
  EXPECT_EQ(command_->GetCurColor(), 4);
  // The return value tells whether the settings supplied the layer: here the fallback 280 is set,
  // yet the answer is false. Without a fallback the old layer 3 stayed.
  EXPECT_FALSE(command_->SetCurLayerFromIni("ServicesTestLayer", 280));
  EXPECT_EQ(command_->GetCurLayer(), 280);

  SetIniInt("ServicesTestLayer", 12);
  SetIniInt("ServicesTestColour", 6);
  EXPECT_TRUE(command_->SetCurLayerFromIni("ServicesTestLayer"));
  EXPECT_TRUE(command_->SetCurColorFromIni("ServicesTestColour"));
  EXPECT_EQ(command_->GetCurLayer(), 12);
  EXPECT_EQ(command_->GetCurColor(), 6);
  // The fallback form takes only a layer 1..1549.
  SetIniInt("ServicesTestLayer", 1550);
  EXPECT_FALSE(command_->SetCurLayerFromIni("ServicesTestLayer", 280));
  EXPECT_EQ(command_->GetCurLayer(), 280);
  ResetSettingsState();
}

}  // namespace services_test
