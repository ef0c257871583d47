// The list of open drawings, the broadcasts over it, and the commands on
// the shading settings that bring every open drawing up to date.
#include "app/render_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/document_list.h"
#include "app/process_state.h"
#include "document/shading_settings.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "tests/support/temp_folder.h"

namespace {

using Calls = std::vector<std::string>;

// A document that answers as told and writes every action into a log shared
// with the other documents of the test, so that the order across documents
// shows.
class FakeDocument : public OpenDocument {
 public:
  // The log is borrowed, not owned. Documents given the same log add to it in call order, and the
  // name in front tells their entries apart.
  FakeDocument(std::string name, Calls* log) : name_(std::move(name)), log_(log) {}

  // These fields are the answers the document gives. A test sets them before a broadcast, and the
  // defaults describe an idle drawing whose shading builds without failing.
  bool drawing = false;
  bool stopAnswer = false;
  bool hasShading = true;
  bool buildWorks = true;
  // Both the answer of GetDataMask and the target of SetDataMask, so a mask set by one command is
  // what the next one reads.
  int32_t mask = 0;
  // Runs at the start of every action (to change the list mid-broadcast).
  std::function<void()> onAction;

  // The question itself is logged, which lets a test see where AnyDocumentDrawing stops asking.
  bool IsDrawing() override {
    Log("drawing?");
    return drawing;
  }
  bool StopDrawing() override {
    Log("stop");
    return stopAnswer;
  }
  void RedrawCanvases(int kind) override { Log("redraw " + std::to_string(kind)); }
  // Not logged, so a document skipped for want of shading data leaves no entry at all in the
  // expected calls.
  bool HasShadingData() override { return hasShading; }
  bool BuildShading(bool rebuild) override {
    Log(std::string("build ") + (rebuild ? "again" : "new"));
    return buildWorks;
  }
  void InvalidateShadingWindows() override { Log("invalidate"); }
  void CloseShadingWindows() override { Log("close"); }
  // True is logged as "off" and false as "setting". The tests expect "setting", so the code under
  // test has to pass false.
  void SetShadingSimpleMode(bool simpleOff) override { Log(std::string("simple ") + (simpleOff ? "off" : "setting")); }
  // The cast drops the fraction, so 3000.0 is logged as "speed 3000".
  void SetShadingSpeed(double value) override { Log("speed " + std::to_string(static_cast<int>(value))); }
  void RemakeLabels() override { Log("labels"); }
  // Reading the mask is not logged. The expected calls therefore show only masks that were set,
  // even where the command compared them first.
  int32_t GetDataMask() override { return mask; }
  void SetDataMask(int32_t m) override {
    Log("mask " + std::to_string(m));
    mask = m;
  }
  // Kept, not logged: every settings command hands them over.
  void SetShadingSettings(const ShadingSettings& s) override { settings = s; }
  ShadingSettings settings;

 private:
  // The hook runs before the entry is written, so anything it logs through another document comes
  // first. A hook must not call a logging action of its own document, because that would enter Log
  // again without end.
  void Log(const std::string& what) {
    if (onAction) onAction();
    log_->push_back(name_ + " " + what);
  }
  std::string name_;
  Calls* log_;
};

// Puts two documents, a before b, into the process-wide list and lets both write to one log, so a
// single comparison checks who was called, with what and in which order.
class DocumentBroadcastTest : public ::testing::Test {
 protected:
  // The reset comes first because the list outlives a single test. Without it, documents of an
  // earlier test could stand in front of a and b.
  void SetUp() override {
    ResetProcessState();
    AddToDocumentList(&a);
    AddToDocumentList(&b);
  }
  // Empties the list while a and b still exist, since the list holds bare pointers to them.
  void TearDown() override { ResetProcessState(); }

  // Hands out the log and leaves it empty, so each check sees only the calls made since the
  // previous one.
  Calls Take() { return std::exchange(log, {}); }

  Calls log;
  FakeDocument a{"a", &log};
  FakeDocument b{"b", &log};
};

TEST_F(DocumentBroadcastTest, ListKeepsTheOrderOfAddingIgnoresNullAndForgetsEveryCopy) {
  FakeDocument c{"c", &log};
  AddToDocumentList(nullptr);
  AddToDocumentList(&c);
  // A second copy of a is accepted, which sets up the removal below: a, b, c, a becomes b, c in
  // one call.
  AddToDocumentList(&a);
  EXPECT_EQ(DocumentList(), (std::vector<OpenDocument*>{&a, &b, &c, &a}));

  RemoveFromDocumentList(&a);
  EXPECT_EQ(DocumentList(), (std::vector<OpenDocument*>{&b, &c}));
  RemoveFromDocumentList(nullptr);
  // Removing null or a document that is no longer listed has to leave the list as it was.
  RemoveFromDocumentList(&a);
  EXPECT_EQ(DocumentList(), (std::vector<OpenDocument*>{&b, &c}));

  ResetProcessState();
  EXPECT_TRUE(DocumentList().empty());
  // With an empty list a broadcast does nothing, and one with an answer says false.
  RedrawAllCanvases(-1);
  EXPECT_FALSE(StopAllDrawing());
  EXPECT_TRUE(Take().empty());
}

// Runs each broadcast over two documents and compares its answer and the shared log. A failed
// build closes that document's windows instead of invalidating them and does not stop the next
// document. StopAllDrawing asks both documents whatever the first one answers, while
// AnyDocumentDrawing ends at the first yes.
TEST_F(DocumentBroadcastTest, EachBroadcastCallsEveryDocumentInOrder) {
  struct Case {
    const char* what;
    std::function<void(FakeDocument&, FakeDocument&)> prepare;
    std::function<bool()> run;  // the broadcast's answer, false for those without one
    Calls expected;
    bool answer;
  };
  const auto none = [](FakeDocument&, FakeDocument&) {};
  // Broadcasts without an answer are written with the comma operator: the call runs first and the
  // lambda then returns false, so they fit the same bool signature as the others.
  const Case cases[] = {
      {"redraw all", none, [] { return RedrawAllCanvases(-1), false; }, {"a redraw -1", "b redraw -1"}, false},
      {"redraw kind", none, [] { return RedrawAllCanvases(1), false; }, {"a redraw 1", "b redraw 1"}, false},
      {"invalidate", none, [] { return InvalidateAllShading(), false; }, {"a invalidate", "b invalidate"}, false},
      {"rebuild",
       none,
       [] { return RebuildAllShading(), false; },
       {"a build again", "a invalidate", "b build again", "b invalidate"},
       false},
      {"rebuild fails for one",
       [](FakeDocument& x, FakeDocument&) { x.buildWorks = false; },
       [] { return RebuildAllShading(), false; },
       {"a build again", "a close", "b build again", "b invalidate"},
       false},
      {"rebuild skips a drawing without shading data",
       [](FakeDocument& x, FakeDocument&) { x.hasShading = false; },
       [] { return RebuildAllShading(), false; },
       {"b build again", "b invalidate"},
       false},
      {"simple mode",
       none,
       [] { return ApplyShadingSimpleMode(), false; },
       {"a simple setting", "b simple setting"},
       false},
      {"speed", none, [] { return SetAllShadingSpeed(3000.0), false; }, {"a speed 3000", "b speed 3000"}, false},
      {"labels", none, [] { return RemakeAllLabels(), false; }, {"a labels", "b labels"}, false},
      {"stop, nothing drawing", none, StopAllDrawing, {"a stop", "b stop"}, false},
      // Every document is asked even after one answered.
      {"stop, first drawing",
       [](FakeDocument& x, FakeDocument&) { x.stopAnswer = true; },
       StopAllDrawing,
       {"a stop", "b stop"},
       true},
      {"stop, second drawing",
       [](FakeDocument&, FakeDocument& y) { y.stopAnswer = true; },
       StopAllDrawing,
       {"a stop", "b stop"},
       true},
      {"any drawing, none", none, AnyDocumentDrawing, {"a drawing?", "b drawing?"}, false},
      {"any drawing, first one",
       [](FakeDocument& x, FakeDocument&) { x.drawing = true; },
       AnyDocumentDrawing,
       {"a drawing?"},
       true},
      {"any drawing, second one",
       [](FakeDocument&, FakeDocument& y) { y.drawing = true; },
       AnyDocumentDrawing,
       {"a drawing?", "b drawing?"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh documents for every case, so an answer prepared for one case cannot reach the next.
    // They are named a and b like the fixture's own, which the reset below takes off the list.
    FakeDocument x{"a", &log};
    FakeDocument y{"b", &log};
    ResetProcessState();
    AddToDocumentList(&x);
    AddToDocumentList(&y);
    c.prepare(x, y);
    EXPECT_EQ(c.run(), c.answer);
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(DocumentBroadcastTest, ADocumentThatLeavesDuringABroadcastIsNotCalledAfterwards) {
  FakeDocument c{"c", &log};
  AddToDocumentList(&c);
  // Closing a's 3D windows closes drawing b (as a drawing window does with
  // its last 3D window); c, added meanwhile, waits for the next broadcast.
  FakeDocument d{"d", &log};
  // Runs inside a's own action, while the broadcast is under way. The list goes from a, b, c to a,
  // c, d before the broadcast moves on from a.
  a.onAction = [this, &d] {
    RemoveFromDocumentList(&b);
    AddToDocumentList(&d);
  };
  InvalidateAllShading();
  EXPECT_EQ(Take(), (Calls{"a invalidate", "c invalidate"}));
  // Without this the second broadcast would add d once more, and the list would hold it twice.
  a.onAction = nullptr;
  InvalidateAllShading();
  EXPECT_EQ(Take(), (Calls{"a invalidate", "c invalidate", "d invalidate"}));
}

// Bit 0x8000 of the setting chooses the target: with it the mask goes to every document, without
// it to the active one only. The bit is not passed on, so 0x8003 arrives as mask 3. A single
// target that already has the mask is left alone, while the broadcast to all sets it everywhere
// and answers true if at least one document differed.
TEST_F(DocumentBroadcastTest, DataMaskGoesToTheActiveDocumentOrToAll) {
  struct Case {
    const char* what;
    int32_t setting;  // the shading settings' data mask
    int32_t maskA, maskB;
    bool activeIsB;
    bool noActive;
    Calls expected;
    bool changed;
  };
  const Case cases[] = {
      {"active only", 0x03, 0, 0, false, false, {"a mask 3"}, true},
      {"active only, the other one", 0x03, 0, 0, true, false, {"b mask 3"}, true},
      {"active already has it", 0x03, 3, 0, false, false, {}, false},
      {"no active document", 0x03, 0, 0, false, true, {}, false},
      {"all, both change", 0x8003, 0, 0, false, false, {"a mask 3", "b mask 3"}, true},
      {"all, one changes", 0x8003, 3, 0, false, false, {"a mask 3", "b mask 3"}, true},
      {"all, without an active document", 0x8003, 0, 3, false, true, {"a mask 3", "b mask 3"}, true},
      {"all, none changes", 0x8003, 3, 3, false, false, {"a mask 3", "b mask 3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written straight to the fields, since SetDataMask would add entries to the log.
    a.mask = c.maskA;
    b.mask = c.maskB;
    // A case without an active document wins over the choice between a and b.
    OpenDocument* active = c.noActive ? nullptr : c.activeIsB ? static_cast<OpenDocument*>(&b) : &a;
    EXPECT_EQ(ApplyShadingDataMask(c.setting, active), c.changed);
    EXPECT_EQ(Take(), c.expected);
  }
}

// A shading settings dialog whose run makes the given changes.
class ScriptedRenderDialog : public RenderPropertyDialogHost {
 public:
  // A plain function pointer, so an edit cannot capture anything and has to change the
  // process-wide settings, as the lambdas in the table do.
  void (*edit)() = nullptr;
  bool ok = true;
  bool labels = false;
  bool mainFrame = true;
  OpenDocument* active = nullptr;
  int runs = 0;

  // The edit is made whatever the answer is. A cancelled case thus leaves changed settings behind,
  // and the command still must not act on them.
  bool RunDialog() override {
    ++runs;
    if (edit) edit();
    return ok;
  }
  bool RemakeLabelsChecked() override { return labels; }
  bool MainFrameExists() override { return mainFrame; }
  OpenDocument* ActiveDocument() override { return active; }
};

// Each case lets the dialog change some settings and checks which broadcasts follow. Division,
// scale and data mask changes rebuild the shading; view and edge line changes only invalidate the
// windows; turning the fixed check off sends the speed. Cancelling, or having no main frame,
// suppresses everything, the label remake included.
TEST_F(DocumentBroadcastTest, RenderPropertyCommandUpdatesTheDrawingsByWhatChanged) {
  struct Case {
    const char* what;
    void (*edit)() = nullptr;  // what the user changes in the dialog
    bool fixedCheckBefore = false;
    bool ok = true;
    bool mainFrame = true;
    bool labels = false;
    Calls expected;
  };
  // A rebuild invalidates each document right after building it, so these calls already contain
  // everything a plain invalidate would do.
  const Calls rebuild = {"a build again", "a invalidate", "b build again", "b invalidate"};
  const Calls invalidate = {"a invalidate", "b invalidate"};
  const Case cases[] = {
      {.what = "division length",
       .edit = [] { ProgramShadingSettings().division.chordLength = 15.0; },
       .expected = rebuild},
      {.what = "fewest segments",
       .edit = [] { ProgramShadingSettings().division.minSegments = 12; },
       .expected = rebuild},
      {.what = "most segments",
       .edit = [] { ProgramShadingSettings().division.maxSegments = 90; },
       .expected = rebuild},
      {.what = "scale", .edit = [] { ProgramShadingSettings().scale = 100.0; }, .expected = rebuild},
      {.what = "division length and field of view",
       .edit =
           [] {
             // Two changes with different effects: the rebuild covers the field of view as well,
             // so no second round of invalidate calls is expected.
             ProgramShadingSettings().division.chordLength = 15.0;
             RenderViewProperty::s_fFovY = 60.0f;
           },
       .expected = rebuild},
      {.what = "field of view", .edit = [] { RenderViewProperty::s_fFovY = 60.0f; }, .expected = invalidate},
      {.what = "near plane", .edit = [] { RenderViewProperty::s_fZN = 1.0f; }, .expected = invalidate},
      {.what = "far plane", .edit = [] { RenderViewProperty::s_fZF = 5.0e5f; }, .expected = invalidate},
      {.what = "edge lines", .edit = [] { RenderProperty::s_nDrawEdgeLine = 2; }, .expected = invalidate},
      {.what = "edge line colour", .edit = [] { RenderProperty::s_nEdgeLineColor = 1; }, .expected = invalidate},
      {.what = "fixed check turned on",
       .edit = [] { RenderViewProperty::s_bFixedCheckOperation = 1; },
       .expected = invalidate},
      {.what = "fixed check turned off",
       .edit = [] { RenderViewProperty::s_bFixedCheckOperation = 0; },
       .fixedCheckBefore = true,
       .expected = {"a speed 3000", "b speed 3000"}},
      {.what = "fixed check turned off with a new division length",
       .edit =
           [] {
             // Here both effects are needed, and their order is fixed: all documents are rebuilt
             // before the first one is told the speed.
             RenderViewProperty::s_bFixedCheckOperation = 0;
             ProgramShadingSettings().division.chordLength = 15.0;
           },
       .fixedCheckBefore = true,
       .expected = {"a build again", "a invalidate", "b build again", "b invalidate", "a speed 3000", "b speed 3000"}},
      {.what = "fixed check kept on", .fixedCheckBefore = true, .expected = {}},
      {.what = "a setting the command does not watch",
       .edit = [] { ProgramShadingSettings().alpha = 100; },
       .expected = {}},
      {.what = "nothing changed", .expected = {}},
      {.what = "cancelled",
       .edit = [] { ProgramShadingSettings().division.chordLength = 15.0; },
       .ok = false,
       .labels = true,
       .expected = {}},
      {.what = "no main frame",
       .edit = [] { ProgramShadingSettings().division.chordLength = 15.0; },
       .mainFrame = false,
       .labels = true,
       .expected = {}},
      {.what = "data mask of the active drawing",
       .edit = [] { ProgramShadingSettings().dataMask = 0x04; },
       .expected = {"a mask 4", "a build again", "a invalidate", "b build again", "b invalidate"}},
      {.what = "data mask of every drawing",
       .edit = [] { ProgramShadingSettings().dataMask = 0x8004; },
       .expected = {"a mask 4", "b mask 4", "a build again", "a invalidate", "b build again", "b invalidate"}},
      {.what = "data mask as the active drawing has it",
       .edit = [] { ProgramShadingSettings().dataMask = 0; },
       .expected = {}},
      {.what = "labels", .labels = true, .expected = {"a labels", "b labels"}},
      {.what = "simple switch",
       .edit = [] { RenderProperty::s_bSimpleEnable = 1; },
       .expected = {"a simple setting", "b simple setting"}},
      {.what = "simple switch and field of view, labels",
       .edit =
           [] {
             // Three separate effects in a fixed order: labels, then the simple mode, then the
             // invalidate for the field of view.
             RenderProperty::s_bSimpleEnable = 1;
             RenderViewProperty::s_fFovY = 30.0f;
           },
       .labels = true,
       .expected = {"a labels", "b labels", "a simple setting", "b simple setting", "a invalidate", "b invalidate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings are process-wide and the edits of the previous case are still in them. Each
    // case has to start from the defaults, or its edit might change nothing.
    ResetRenderProperty();
    ProgramShadingSettings() = ShadingSettings{};
    RenderViewProperty::s_bFixedCheckOperation = c.fixedCheckBefore ? 1 : 0;
    // Zero is also what makes the case with data mask 0 count as unchanged.
    a.mask = 0;
    b.mask = 0;
    a.settings.division.chordLength = -1;  // a copy not handed over
    b.settings.division.chordLength = -1;
    ScriptedRenderDialog dialog;
    dialog.edit = c.edit;
    dialog.ok = c.ok;
    dialog.mainFrame = c.mainFrame;
    dialog.labels = c.labels;
    // Document a is the active one, so a data mask of 0x04 is set on a alone, although both
    // documents are rebuilt afterwards.
    dialog.active = &a;
    OnRenderPropertyCommand(dialog);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(Take(), c.expected);
    // Every drawing takes the program's settings after an OK.
    const double handed = c.ok && c.mainFrame ? ProgramShadingSettings().division.chordLength : -1;
    // After an OK both copies hold the value as edited, for example 15 in the division length
    // cases. Otherwise they still hold the -1 set above.
    EXPECT_EQ(a.settings.division.chordLength, handed);
    EXPECT_EQ(b.settings.division.chordLength, handed);
  }
}

// A light dialog that answers as told and records what it is asked to do.
class RecordingLightDialog : public LightDialogHost {
 public:
  bool shown = false;
  bool mainWindow = true;
  Calls calls;

  bool IsShown() override { return shown; }
  void Hide() override { calls.push_back("hide"); }
  // Without a main window the corner is left untouched, and the command must then not show the
  // dialog at all.
  bool ActiveFrameTopLeft(ScreenPoint* corner) override {
    if (!mainWindow) return false;
    *corner = {40, -8};
    return true;
  }
  // The position is logged as received, so the expected "show 40 -8" proves that a negative corner
  // reaches the dialog unchanged.
  void Show(ScreenPoint at) override { calls.push_back("show " + std::to_string(at.x) + " " + std::to_string(at.y)); }
};

TEST(RenderLightCommandTest, TogglesTheDialogAndChecksTheCommandWhileItIsShown) {
  struct Case {
    const char* what;
    bool shown, mainWindow;
    Calls expected;
  };
  const Case cases[] = {
      {"shown", true, true, {"hide"}},
      {"hidden", false, true, {"show 40 -8"}},
      {"hidden without a main window", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingLightDialog dialog;
    dialog.shown = c.shown;
    dialog.mainWindow = c.mainWindow;
    // The command stays enabled in all three cases, even where it can do nothing for want of a
    // main window. Only the check mark follows the dialog.
    EXPECT_EQ(RenderLightCommandUpdate(dialog), (CommandState{true, c.shown}));
    OnRenderLightCommand(dialog);
    EXPECT_EQ(dialog.calls, c.expected);
  }
}

// A round trip: values are set and saved, memory is put back to defaults, and loading has to bring
// the saved values back.
TEST(SaveRenderSettingsTest, PutsTheRenderSettingsIntoTheIniStore) {
  ResetProcessState();
  TempFolder folder;
  SetSettingsHomeForTest(folder.path().c_str());
  ASSERT_EQ(IniCtrl::Load(), 1);
  RenderViewProperty::s_fFovY = 50.0f;
  RenderLightProperty::s_nDiffuse = 99;
  ProgramShadingSettings().division.chordLength = 12.0;
  SaveRenderSettings();
  // Without this reset and the one below, the checks would pass on values still in memory, even if
  // nothing had been stored.
  ResetRenderProperty();
  ProgramShadingSettings() = ShadingSettings{};
  // The shading settings are filled through the pointer, while the view and light values return to
  // their static fields.
  LoadRenderProperty(&ProgramShadingSettings());
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fFovY, 50.0f);
  EXPECT_EQ(RenderLightProperty::s_nDiffuse, 99);
  EXPECT_DOUBLE_EQ(ProgramShadingSettings().division.chordLength, 12.0);
  ResetProcessState();
  // The folder is local to this test, so its path must not stay behind as the settings home.
  SetSettingsHomeForTest(nullptr);
}

}  // namespace
