// The layer and layer-group drop-downs: the layers of a group with their
// shown numbers and texts, the groups each context offers by the settings,
// the current layer when a group has none, the new layer (refused, and
// made through the dialog) and the view flags the user edits.
#include "commands/layer_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cmd_manager.h"
#include "commands/toolbar_dialogs.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "handover/core_tables.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/commands/trigger_fixture.h"
#include "tests/store/store_test_support.h"

namespace {

using triggertest::RecordingCombo;
using triggertest::RecordingItem;

// Gives the tests a drawing whose settings 22 and 23 start at 0. Those values live outside the
// fixture, so they are cleared both before and after each test.
class LayerTriggerTest : public triggertest::TriggerTest {
 protected:
  void SetUp() override {
    // Cleared ahead of the base set-up, so that whatever it builds already sees both settings at
    // 0.
    RegCtrl::SetRegInt(22, 0);
    RegCtrl::SetRegInt(23, 0);
    TriggerTest::SetUp();
    // Group 0 exists in every drawing; the tests' groups come after it.
    db_.Tables().AddLayerGroup("G0");
  }
  void TearDown() override {
    TriggerTest::TearDown();
    RegCtrl::SetRegInt(22, 0);
    RegCtrl::SetRegInt(23, 0);
  }
  Trgr_Layer& Layer() { return Triggers().Layer(); }
  // The group list as the group drop-down opens; the index of a row named
  // `text`, -1 when none.
  int GroupRow(RecordingCombo& combo, const std::string& text) {
    // TriggerSelect takes a row index, so the list has to be filled before a row can be chosen.
    // The rows stay in the combo for the caller to inspect.
    manager_->TriggerFillList(kTriggerLayerGroup, &combo);
    for (size_t i = 0; i < combo.groups.size(); ++i)
      if (combo.groups[i].text == text) return static_cast<int>(i);
    return -1;
  }
  // Names the layers from first to last, both included. A range of 0 to -1 names nothing, which
  // the table of refusals uses.
  void Name(int first, int last) {
    for (int layer = first; layer <= last; ++layer) db_.SetLayerName(layer, ("L" + std::to_string(layer)).c_str());
  }
};

// A dialog that answers as the user would have.
class ScriptedLayerDialog : public LayerSetupDialog {
 public:
  // Keeps the request for later checks and counts the run even when the answer is a cancel.
  bool Run(const LayerSetupRequest& request, LayerSetupResult* out) override {
    ++runs;
    seen = request;
    // On a cancel the result is left untouched, so the caller has to go by the return value.
    if (ok) *out = result;
    return ok;
  }
  int runs = 0;
  bool ok = true;
  LayerSetupRequest seen;
  LayerSetupResult result;
};

// Shown numbers count from the start of the area: 1281 is shown as 1 and 1300 as 1300 - 1280 = 20,
// while in the architecture area 1030 is shown as 1030 - 1024 = 6.
TEST_F(LayerTriggerTest, AServicesAreaListShowsNumbersFromTheAreaAndTheServiceName) {
  db_.SetLayerName(1281, "Bare");
  db_.SetLayerName(1300, "Pipe");
  // Code 11 links the layer to the service name set on the next line, which the list then adds in
  // brackets. The layer named "Bare" has no code and shows its name alone.
  db_.SetGroupLayer(1300, 11, "");
  db_.Tables().SetCodeName(11, Jp("冷水往"));
  db_.SetLayerColor(1300, 6);
  db_.SetLayerName(1030, "Arch");
  manager_->SetCurLayer(1300);
  // Choosing a current layer also moves the group to it: kind 0 is an area, and value 2 is the
  // area that holds layer 1300.
  EXPECT_EQ(Layer().GetKind(), 0);
  EXPECT_EQ(Layer().GetValue(), 2);

  RecordingCombo combo(ToolbarComboKind::kLayer);
  manager_->TriggerFillList(kTriggerLayer, &combo);
  // Three layers have names, but 1030 belongs to another area and is not listed.
  ASSERT_EQ(combo.layers.size(), 2u);
  EXPECT_EQ(combo.layers[0].shown, 1);
  EXPECT_EQ(combo.layers[0].text, "Bare");
  EXPECT_EQ(combo.layers[1].shown, 20);
  EXPECT_EQ(combo.layers[1].layer, 1300);
  EXPECT_EQ(combo.layers[1].color, db_.Tables().GetLayerColorRef(1300));
  EXPECT_EQ(combo.layers[1].text, "Pipe [冷水往]");
  // The selection is the row of the current layer in the list, not its number.
  EXPECT_EQ(combo.selection, 1);
  EXPECT_EQ(combo.architecture, 1);
  ASSERT_FALSE(combo.views.empty());
  EXPECT_EQ(combo.views[0].id, 0);
  // The view names are held in Shift_JIS and are converted before the comparison.
  EXPECT_EQ(SjisToUtf8(combo.views[0].name), "全体");
  EXPECT_FALSE(combo.viewEdit) << "idle without a selection";

  RecordingItem item(kTriggerLayer, &combo);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(combo.shownLayer.shown, 20);
  EXPECT_EQ(combo.shownLayer.state, 0);
  EXPECT_EQ(combo.shownLayer.viewState, 255) << "no view under the cursor";
  EXPECT_EQ(combo.shownLayer.text, "Pipe [冷水往]");
  EXPECT_TRUE(item.enabled);

  // The architecture area: its own numbers, and the list says so.
  manager_->SetCurLayer(1030);
  manager_->TriggerFillList(kTriggerLayer, &combo);
  ASSERT_EQ(combo.layers.size(), 1u);
  EXPECT_EQ(combo.layers[0].shown, 6);
  EXPECT_EQ(combo.architecture, 0);

  // The group shows the common state of its layers.
  RecordingCombo groups(ToolbarComboKind::kLayerGroup);
  RecordingItem groupItem(kTriggerLayerGroup, &groups);
  db_.SetLayerName(1031, "Arch2");
  struct State {
    int flags1030, flags1031, expected;
  };
  // Layers that agree give their common state, and a difference gives 4. Flags 3 count as state 2,
  // so the pair 2 and 3 still agrees, while 2 and 0 do not.
  for (const State& s : {State{0, 0, 0}, State{1, 1, 1}, State{2, 3, 2}, State{2, 0, 4}}) {
    // Written straight into the mask table, indexed by layer number, so the state is tested apart
    // from the drop-down's own editing.
    db_.Store().LayerMaskTable[1030] = static_cast<uint8_t>(s.flags1030);
    db_.Store().LayerMaskTable[1031] = static_cast<uint8_t>(s.flags1031);
    manager_->TriggerUpdate(groupItem);
    EXPECT_EQ(groups.shownGroup.state, s.expected);
    EXPECT_EQ(groups.shownGroup.text, "建築");
    // A group shows -1 where there is no view under the cursor; a layer shows 255 in the same
    // place.
    EXPECT_EQ(groups.shownGroup.viewState, -1);
  }
  EXPECT_TRUE(groupItem.enabled);
  // The second argument is the permission for the group list; turning it off disables that item
  // alone.
  manager_->SetLayerTrigger(true, false, 0);
  manager_->TriggerUpdate(groupItem);
  EXPECT_FALSE(groupItem.enabled) << "the group list is not allowed";
}

TEST_F(LayerTriggerTest, TheSettingOfContextZeroChoosesTheGroupKind) {
  const int group = db_.Tables().AddLayerGroup("GA");
  db_.SetLayerName(5, "Five");
  db_.Tables().SetLayerGroupIndex(5, group);
  manager_->SetCurLayer(5);
  struct Case {
    int setting;
    int kind, value;
  };
  // Named groups only move to the current layer's group; areas only move
  // back to its area; both keep what is there.
  for (const Case& c : {Case{1, 2, group}, Case{2, 2, group}, Case{0, 0, 0}, Case{2, 0, 0}}) {
    SCOPED_TRACE(c.setting);
    // Must be written before SetLayerTrigger, which is the call that applies the setting.
    RegCtrl::SetRegInt(22, c.setting);
    manager_->SetLayerTrigger(true, true, 0);
    EXPECT_EQ(Layer().GetKind(), c.kind);
    // For kind 2 the value is the index of the named group; for kind 0 it is the area, and layer 5
    // lies in area 0.
    EXPECT_EQ(Layer().GetValue(), c.value);
    EXPECT_EQ(manager_->GetCurLayer(), 5);
  }
  // Context 3 uses areas whatever the setting says.
  RegCtrl::SetRegInt(22, 1);
  manager_->SetLayerTrigger(true, true, 3);
  EXPECT_EQ(Layer().GetKind(), 0);
}

TEST_F(LayerTriggerTest, AGroupWithoutDefinedLayersLeavesNoCurrentLayer) {
  // Setting 2 offers areas and named groups in one list, with the general area as its first row.
  RegCtrl::SetRegInt(22, 2);
  const int withLayers = db_.Tables().AddLayerGroup("GA");
  db_.Tables().AddLayerGroup("GB");
  db_.SetLayerName(5, "Five");
  db_.Tables().SetLayerGroupIndex(5, withLayers);

  RecordingCombo groups(ToolbarComboKind::kLayerGroup);
  const int empty = GroupRow(groups, "GB");
  ASSERT_GE(empty, 0);
  EXPECT_EQ(groups.groups[0].text, "汎用");
  // Layer 1 is listed although this test names only layer 5: the fixture's drawing already has it.
  EXPECT_EQ(groups.groups[0].layers, (std::vector<int>{1, 5}));
  EXPECT_TRUE(groups.groups[static_cast<size_t>(empty)].layers.empty());
  manager_->TriggerSelect(kTriggerLayerGroup, empty);
  EXPECT_TRUE(Pump().empty()) << "the group alone starts nothing";
  EXPECT_EQ(manager_->GetLastTrigger(), kTriggerLayerGroup);
  EXPECT_EQ(Layer().GetKind(), 2);
  // Layer number 0 stands for no current layer. A group the user picks is kept even when it is
  // empty.
  EXPECT_EQ(manager_->GetCurLayer(), 0);

  RecordingCombo layers(ToolbarComboKind::kLayer);
  manager_->TriggerFillList(kTriggerLayer, &layers);
  EXPECT_TRUE(layers.layers.empty());
  // With no current layer, both the selection and the shown number are -1.
  EXPECT_EQ(layers.selection, -1);
  RecordingItem item(kTriggerLayer, &layers);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(layers.shownLayer.shown, -1);
  EXPECT_EQ(layers.shownLayer.text, "");

  // A command's context switch looks for a group that has layers.
  manager_->SetLayerTrigger(true, true, 0);
  // The switch leaves the empty group GB for GA and makes its layer 5 current, unlike the user's
  // own choice above, which stayed on the empty group.
  EXPECT_EQ(Layer().GetValue(), withLayers);
  EXPECT_EQ(manager_->GetCurLayer(), 5);
}

TEST_F(LayerTriggerTest, ContextsOneAndTwoOfferTheServiceTypesOfTheirFamily) {
  // Two services, one of each family: code 11 is a pipe service of type 1, code 1 a duct service
  // of type 21. The flag of SetDuctYoutoNumber tells them apart.
  SetYoutoName(11, "CS");
  SetDuctYoutoNumber(11, false);
  SetYoutoType(11, 1);
  SetYoutoName(1, "SA");
  SetDuctYoutoNumber(1, true);
  SetYoutoType(1, 21);
  // The first argument, -1 for pipes and -2 for ducts, is the same number the trigger later
  // reports as its value for the whole family.
  SetYoutoTypeName(-1, 1, Jp("空調配管"));
  SetYoutoTypeName(-2, 21, Jp("空調ダクト"));
  db_.SetLayerName(1300, "Pipe");
  db_.SetGroupLayer(1300, 11, "");
  db_.SetLayerName(1301, "Duct");
  db_.SetGroupLayer(1301, 1, "");
  // Has a name but no service, so it must appear in neither family's lists.
  db_.SetLayerName(1302, "None");
  RegCtrl::SetRegInt(23, 0);

  struct Case {
    int context;
    int layer;
    const char* typeName;
    int type;
  };
  for (const Case& c : {Case{1, 1300, "空調配管", 1}, Case{2, 1301, "空調ダクト", 21}}) {
    SCOPED_TRACE(c.context);
    manager_->SetLayerTrigger(true, true, c.context);
    EXPECT_EQ(Layer().GetKind(), 1);
    // A negative value means the whole family, and a positive one a single type. Context 1
    // therefore starts at -1 and context 2 at -2.
    EXPECT_EQ(Layer().GetValue(), c.context == 1 ? -1 : -2);
    EXPECT_EQ(manager_->GetCurLayer(), c.layer);
    RecordingCombo groups(ToolbarComboKind::kLayerGroup);
    manager_->TriggerFillList(kTriggerLayerGroup, &groups);
    // One row for the single type in use, then the row for the whole family. The other family's
    // type must not appear.
    ASSERT_EQ(groups.groups.size(), 2u);
    EXPECT_EQ(groups.groups[0].text, c.typeName);
    EXPECT_EQ(groups.groups[0].layers, std::vector<int>{c.layer});
    EXPECT_EQ(groups.groups[1].text, "全て");
    EXPECT_EQ(groups.selection, 1);
    RecordingItem item(kTriggerLayerGroup, &groups);
    manager_->TriggerUpdate(item);
    EXPECT_EQ(groups.shownGroup.text, "全て");
    manager_->TriggerSelect(kTriggerLayerGroup, 0);
    // Picking the type's row narrows the value from the family's negative number to the type, for
    // instance from -1 to 1.
    EXPECT_EQ(Layer().GetValue(), c.type);
    manager_->TriggerUpdate(item);
    EXPECT_EQ(groups.shownGroup.text, c.typeName);
    EXPECT_EQ(groups.shownGroup.kind, 1);
  }
}

TEST_F(LayerTriggerTest, ANewLayerIsRefusedWhereNoneCanBeMade) {
  ScriptedLayerDialog dialog;
  SetLayerSetupDialog(&dialog);
  db_.SetLayerName(1030, "Arch");
  struct Case {
    const char* name;
    int first, last;  // layers named before
    int current;
    int setting22;
    const char* text;
  };
  // The names add up from case to case.
  const Case cases[] = {
      {"architecture", 0, -1, 1030, 0, "建築に、レイヤーは作成できません。"},
      {"general full", 1, 1024, 1, 0, "汎用に、これ以上のレイヤーは作成できません。"},
      {"services full", 1281, 1536, 1281, 0, "空衛に、これ以上のレイヤーは作成できません。"},
      {"named groups: both full", 0, -1, 1, 1, "汎用・空衛に、これ以上のレイヤーは作成できません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Name(c.first, c.last);
    // The setting has to be in place before the next call applies it, and the current layer is set
    // last so that it decides the group the new layer would go to.
    RegCtrl::SetRegInt(22, c.setting22);
    manager_->SetLayerTrigger(true, true, 0);
    manager_->SetCurLayer(c.current);
    // Row -1 stands for the request for a new layer.
    manager_->TriggerSelect(kTriggerLayer, -1);
    const std::vector<RecordingMessages::Event> boxes = messages_->Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(SjisToUtf8(boxes.back().caption), "レイヤーの新規作成");
    // Messages pile up over the cases, so the last box is the one this case raised.
    EXPECT_EQ(SjisToUtf8(boxes.back().text), c.text);
    // The refusal has to come before the dialog is opened, so the count stays 0 through all cases.
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_TRUE(Pump().empty());
  }
}

TEST_F(LayerTriggerTest, ANewLayerComesFromTheDialogInOneUndoStep) {
  const int group = db_.Tables().AddLayerGroup("GA");
  db_.SetLayerName(1281, "Taken");
  db_.SetLayerName(1300, "Pipe");
  db_.SetGroupLayer(1300, 11, "");
  db_.SetLayerColor(1300, 7);
  // The current layer gets a colour, a group and a service here so that the request can be checked
  // to offer them as defaults.
  db_.Tables().SetLayerGroupIndex(1300, group);
  db_.Tables().SetCodeName(11, Jp("冷水往"));
  db_.SetLayerMaskBit1(1290, 0);
  db_.SetLayerMaskBit2(1290, 0);
  // An unnamed layer that holds an entity is not free either.
  Index* held = AllocEntity();
  // The subrecord goes in before the commit, which adds the finished entity to the drawing.
  ASSERT_EQ(SetEntityMode(held, 1, 1), 0);
  // 1282 is the number right after the named 1281, so a search that looked at names alone would
  // offer it first.
  held->layer = 1282;
  held->classNo = 10;
  Loc loc{1, 0, 0};
  ASSERT_EQ(AddSubrecords(held, kKindLoc, {&loc}), 0);
  ASSERT_EQ(CommitEntity(held, kCommitAdd), 0);
  manager_->SetCurLayer(1300);
  ScriptedLayerDialog dialog;
  SetLayerSetupDialog(&dialog);

  // Cancelled: nothing changes.
  dialog.ok = false;
  // The cancelled run still shows the dialog, which is how the request can be examined without
  // changing the drawing.
  manager_->TriggerSelect(kTriggerLayer, -1);
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_TRUE(db_.GetLayerName(1290).empty());
  EXPECT_TRUE(Pump().empty());

  // A reference to the dialog's stored request, which the next run overwrites, so these checks
  // have to stand before the second selection.
  const LayerSetupRequest& asked = dialog.seen;
  // The current layer 1300 lies in the services area, so new numbers are offered from that area
  // alone.
  EXPECT_TRUE(asked.allowServices);
  EXPECT_FALSE(asked.allowGeneral);
  EXPECT_EQ(asked.firstArea, 2);
  ASSERT_FALSE(asked.freeServices.empty());
  // 1281 is named and 1282 holds an entity, which leaves 1283 as the first free number.
  EXPECT_EQ(asked.freeServices.front(), 1283) << "named layers and layers with entities are not free";
  EXPECT_TRUE(asked.freeGeneral.empty());
  EXPECT_EQ(asked.number, 1300);
  EXPECT_EQ(asked.color, 7);
  EXPECT_EQ(asked.group, group);
  EXPECT_EQ(asked.serviceCode, 11);
  ASSERT_GE(asked.groupNames.size(), 1u);
  // The name of group g stands at index g - 1 in this list.
  EXPECT_EQ(asked.groupNames[static_cast<size_t>(group - 1)], "GA");

  dialog.ok = true;
  dialog.result.layer = 1290;
  dialog.result.name = "New";
  dialog.result.color = 300;  // outside 1..256
  dialog.result.linePattern = 5;
  dialog.result.penWidth = 3;
  dialog.result.group = group;
  dialog.result.hasService = true;
  dialog.result.serviceCode = 12;
  dialog.result.serviceName = Jp("冷水還");
  const int steps = db_.History().UndoCount();
  manager_->TriggerSelect(kTriggerLayer, -1);
  // Name, colour, pattern, pen, group and service are all set, yet they must be undone together as
  // one step.
  EXPECT_EQ(db_.History().UndoCount(), steps + 1);
  EXPECT_EQ(db_.GetLayerName(1290), "New");
  // The colour 300 is out of range and becomes 1, rather than being stored or refusing the layer.
  EXPECT_EQ(db_.GetLayerColor(1290), 1);
  EXPECT_EQ(db_.Tables().GetLayerPattern(1290), 5);
  EXPECT_EQ(db_.Tables().GetLayerPenWidth(1290), 3);
  EXPECT_EQ(db_.Tables().IsLayerMaskBit1Clear(1290), 1);
  EXPECT_EQ(db_.Tables().IsLayerMaskBit2Clear(1290), 1);
  EXPECT_EQ(static_cast<int>(db_.GetLayerGroupIndex(1290)), group);
  uint32_t code = 0;
  std::string service;
  ASSERT_EQ(db_.Tables().GetGroupLayer(1290, &code, &service), 1);
  EXPECT_EQ(code, 12u);
  // The service name typed in the dialog is stored with the layer, and LayerText below shows it in
  // brackets.
  EXPECT_EQ(SjisToUtf8(service), "冷水還");
  EXPECT_EQ(manager_->GetCurLayer(), 1290);
  EXPECT_EQ(SjisToUtf8(Layer().LayerText(1290)), "New [冷水還]");
  // Creating the layer also chooses it, which starts the set-layer command; the cancelled run
  // started nothing.
  EXPECT_EQ(Pump(), (std::vector<int>{kSetLayerCommand}));
}

TEST_F(LayerTriggerTest, EditedWholeDrawingFlagsAreOneUndoStepOfThatDrawingOnly) {
  Database other;
  // Makes db_ the current drawing now that a second one exists, so the checks on `other` show that
  // an edit stays in one drawing.
  SetCurrentDatabase(&db_);
  db_.SetLayerName(5, "Five");
  db_.Tables().LayersChanged() = 0;
  RecordingCombo combo(ToolbarComboKind::kLayer);
  manager_->TriggerFillList(kTriggerLayer, &combo);
  ASSERT_FALSE(combo.views.empty());
  LayerComboViewRow whole = combo.views[0];
  // The flags are indexed by layer number, so flags[5] below belongs to layer 5.
  ASSERT_EQ(whole.flags.size(), 1550u);

  // Flags left as they were make no step.
  const int steps = db_.History().UndoCount();
  combo.edited = {whole};
  // Row -2 hands over the edited view flags instead of choosing a layer.
  manager_->TriggerSelect(kTriggerLayer, -2);
  EXPECT_EQ(db_.History().UndoCount(), steps);

  // The list is filled again because the hand-over above used up the open one.
  manager_->TriggerFillList(kTriggerLayer, &combo);
  const int redraws = db_.Views().RedrawLog().allViews;
  whole.flags[5] = 2;
  // The second row has id -1 and no flags, like a screen's title row. It must be passed over
  // without an effect of its own.
  combo.edited = {whole, LayerComboViewRow{-1, "title", {}}};
  manager_->TriggerSelect(kTriggerLayer, -2);
  EXPECT_EQ(db_.Store().LayerMaskTable[5], 2);
  EXPECT_EQ(db_.History().UndoCount(), steps + 1);
  // The redraw counter is compared with its earlier value, so earlier redraws do not matter.
  EXPECT_EQ(db_.Views().RedrawLog().allViews, redraws + 1);
  EXPECT_EQ(other.Store().LayerMaskTable[5], 0);
  EXPECT_EQ(other.Views().RedrawLog().allViews, 0);
  EXPECT_TRUE(Pump().empty()) << "no layer was chosen";
  RecordingItem item(kTriggerLayer, &combo);
  manager_->SetCurLayer(5);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(combo.shownLayer.state, 2);

  // Edits reach the drawing only through a list that was open.
  whole.flags[5] = 1;
  combo.edited = {whole};
  manager_->TriggerSelect(kTriggerLayer, -2);
  // The list was not filled again after the last hand-over, so the flag 1 is dropped and the
  // earlier 2 remains.
  EXPECT_EQ(db_.Store().LayerMaskTable[5], 2);
}

}  // namespace

namespace {

// A view record of the test's own (the drawing must not free it).
struct OwnView {
  // The record's name points into the string beside it, so that string must not change or move
  // while the record is in use.
  ViewRecord record{};
  std::string name;
};

class LayerViewListTest : public LayerTriggerTest {
 protected:
  void TearDown() override {
    // Unlinked before the base class takes the drawing down, because the records are members of
    // this fixture. The cursor source is cleared too, as it points at a local object of a test.
    db_.Context().ViewListHead = nullptr;
    SetLayerCursorSource(nullptr);
    LayerTriggerTest::TearDown();
  }
  // Screen 3 with two views: a 1/50 plan and a 2:1 detail, the second
  // occupying the drawing rectangle (100, 0)-(200, 100).
  void MakeViews() {
    db_.Context().ScreenNumber = 3;
    db_.Tables().Screens().SetScreenName(3, "Sheet3");
    // Given in EUC, while the list is checked in Shift_JIS, so filling the list has to convert the
    // name.
    plan_.name = Utf8ToEuc("平面");
    detail_.name = "Detail";
    OwnView* views[] = {&plan_, &detail_};
    for (int i = 0; i < 2; ++i) {
      ViewRecord& r = views[i]->record;
      // The top byte holds screen 3, matching ScreenNumber, and the low part gives 20 and then 19.
      r.key = (uint64_t{3} << 56) | static_cast<uint64_t>(20 - i);  // descending keys
      r.name = views[i]->name.data();
      r.placement[0].frameMin = Point3d{100.0 * i, 0, 0};
      r.placement[0].frameMax = Point3d{100.0 * i + 100, 100, 0};
      r.placement[1].scale = i == 0 ? 1.0 / 50 : 2.0;
    }
    plan_.record.next = &detail_.record;
    // Layer 5 gets state 1 in the detail view alone, so its state in the view differs from the one
    // in the drawing.
    detail_.record.layerMask[5] = 1;
    db_.Context().ViewListHead = &plan_.record;
  }
  OwnView plan_;
  OwnView detail_;
};

class FixedCursor : public LayerCursorSource {
 public:
  // Answers with (150, 50) on screen 3, inside the detail's frame from (100, 0) to (200, 100) and
  // outside the plan's, which ends at x = 100.
  bool CursorPoint(const Database&, int64_t* screen, Point3d* point) const override {
    *screen = 3;
    *point = Point3d{150, 50, 0};
    return true;
  }
};

TEST_F(LayerViewListTest, TheListsCarryTheScreensViewsAndTheViewUnderTheCursorShowsItsState) {
  MakeViews();
  db_.SetLayerName(5, "Five");
  manager_->SetCurLayer(5);
  RecordingCombo combo(ToolbarComboKind::kLayer);
  manager_->TriggerFillList(kTriggerLayer, &combo);
  // The whole drawing, the title row of the screen, and then its two views in list order.
  ASSERT_EQ(combo.views.size(), 4u);
  EXPECT_EQ(combo.views[1].id, -1);
  EXPECT_EQ(combo.views[1].name, "Sheet3");
  EXPECT_TRUE(combo.views[1].flags.empty());
  EXPECT_EQ(combo.views[2].id, static_cast<int64_t>(plan_.record.key));
  // A scale below 1 is written as 1 over its inverse, so 0.02 gives 1/50.0, and the scale 2 is
  // written as 2.0/1.
  EXPECT_EQ(SjisToUtf8(combo.views[2].name), "平面(1/50.0)");
  EXPECT_EQ(combo.views[3].name, "Detail(2.0/1)");
  ASSERT_EQ(combo.views[3].flags.size(), 1550u);
  EXPECT_EQ(combo.views[3].flags[5], 1);

  RecordingItem item(kTriggerLayer, &combo);
  FixedCursor cursor;
  SetLayerCursorSource(&cursor);
  // Mode 4 shows the view's state and mode 8 below hides it, with the cursor at the same point
  // both times.
  manager_->SetDrawingModes(4, 0, 0);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(combo.shownLayer.state, 0);
  EXPECT_EQ(combo.shownLayer.viewState, 1) << "grey in the detail view";
  manager_->SetDrawingModes(8, 0, 0);
  manager_->TriggerUpdate(item);
  EXPECT_EQ(combo.shownLayer.viewState, 255) << "the drawing mode shows no view state";

  RecordingCombo groups(ToolbarComboKind::kLayerGroup);
  RecordingItem groupItem(kTriggerLayerGroup, &groups);
  // Mode 8 is still set, yet the group reports a view state. In the detail view layer 1 has 0 and
  // layer 5 has 1, and that difference gives 4.
  manager_->TriggerUpdate(groupItem);
  EXPECT_EQ(groups.shownGroup.text, "汎用");
  EXPECT_EQ(groups.shownGroup.viewState, 4) << "layers 1 and 5 differ in the view";
}

}  // namespace
