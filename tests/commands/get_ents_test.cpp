// The entity getter driven as the view drives it (mouse moves, presses and
// releases at client points of a view whose pixels are drawing units):
// what a click, a drag and the keys select, which colour the views draw the
// entities in, and the selection marks left on the entity records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/mask_manager.h"
#include "document/rubber.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/pick_layer_switch.h"
#include "store/store_context.h"
#include "tests/commands/get_ents_fixture.h"

namespace getentstest {
namespace {

TEST_F(GetEntsTest, AClickShowsATentativeEntityAndTheNextCommitsAndMarksIt) {
  Index* line = SheetLine(0, 50, 50, 50);
  Click(20, 50);
  EXPECT_EQ(Tentative(), (std::vector<const Index*>{line}));
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  EXPECT_EQ(getter_->GetCount(), 1);
  EXPECT_EQ(view_canvas_.colours[line], kTentativeColour);
  EXPECT_EQ(line->selectMark, 0);  // only committed units are marked
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 1);

  // The next press commits it; the click there finds nothing more: the
  // entity is this getter's now.
  Click(20, 50);
  EXPECT_EQ(Selected(), (std::vector<const Index*>{line}));
  EXPECT_TRUE(getter_->GetTentative().IsEmpty());
  EXPECT_EQ(line->selectMark, getter_->GetId());
  EXPECT_EQ(view_canvas_.colours[line], kSelectedColour);
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 1);

  // Back drops the committed group: own colours again, no mark.
  EXPECT_TRUE(getter_->Back());
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  EXPECT_EQ(line->selectMark, 0);
  EXPECT_EQ(view_canvas_.colours[line], 0);
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 0);
  EXPECT_FALSE(getter_->Back());
}

TEST_F(GetEntsTest, TheNearHitsComeFirstAndEnoughOfThemEndTheSearch) {
  // Lines at distance 2 (within half the aperture of 10) and at 7 from the
  // click (between half and the whole); the aperture search gives the
  // newest first.
  struct Case {
    int nearCount;
    int farCount;
    int expected;
  };
  for (const Case& c : {Case{3, 2, 5}, Case{25, 2, 25}, Case{19, 1, 20}, Case{20, 1, 20}}) {
    SCOPED_TRACE(c.nearCount);
    getter_->Clear();
    db_->FreeEntities();
    std::vector<Index*> nearLines, farLines;
    for (int i = 0; i < c.farCount; ++i) farLines.push_back(SheetLine(0, 57, 50, 57));
    for (int i = 0; i < c.nearCount; ++i) nearLines.push_back(SheetLine(0, 52, 50, 52));
    Click(20, 50);
    const ArgUnitEntList& found = getter_->GetCandidates();
    ASSERT_EQ(found.GetCount(), c.expected);
    // Every near one before every far one.
    for (int i = 0; i < found.GetCount(); ++i) {
      const Index* e = found.Get(i)->GetEntity().record;
      const bool isNear = std::find(nearLines.begin(), nearLines.end(), e) != nearLines.end();
      EXPECT_EQ(isNear, i < std::min(c.nearCount, c.expected)) << i;
    }
    // No entity is left held by the search.
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next) EXPECT_EQ(e->selectMark, 0);
  }
}

TEST_F(GetEntsTest, CandidatesAreSortedByClassOrderAndSpaceCyclesThem) {
  // Three entities of different pick orders under the cursor.
  const int classes[] = {91, 51, 77};
  std::vector<Index*> lines;
  for (int classNo : classes) lines.push_back(SheetLine(0, 50, 50, 50, classNo));
  Click(20, 50);
  ASSERT_EQ(getter_->GetCandidateGroups(), 3);
  std::vector<int> orders;
  for (int i = 0; i < 3; ++i) orders.push_back(getter_->GetCandidates().Get(i)->GetClassOrder());
  EXPECT_TRUE(std::is_sorted(orders.begin(), orders.end()));

  // Space: 1, 2, 3, 1; Ctrl+Space from 1 to 3. Only the current group is
  // tentative (colour 289); the one it replaced is drawn as it is again.
  const std::vector<int> forward = {2, 3, 1};
  for (int expected : forward) {
    const Index* before = Tentative().front();
    getter_->NextCandidate();
    EXPECT_EQ(getter_->GetCurrentCandidate(), expected);
    EXPECT_EQ(Tentative().size(), 1u);
    EXPECT_EQ(view_canvas_.colours[before], 0);
    EXPECT_EQ(view_canvas_.colours[Tentative().front()], kTentativeColour);
  }
  getter_->PrevCandidate();
  EXPECT_EQ(getter_->GetCurrentCandidate(), 3);
  EXPECT_EQ(Tentative().front(), getter_->GetCandidates().Get(2)->GetEntity().record);
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 1);

  // Enter commits the shown group only.
  getter_->Accept();
  EXPECT_EQ(Selected(), (std::vector<const Index*>{getter_->GetSelected(0)->GetEntity().record}));
  EXPECT_EQ(getter_->GetCandidateGroups(), 0);
  EXPECT_EQ(getter_->GetCurrentCandidate(), 0);
}

TEST_F(GetEntsTest, DeselectModeFindsOnlyTheGettersOwnAndCommittingRemovesThem) {
  Index* a = SheetLine(0, 50, 50, 50);
  Index* b = SheetLine(0, 10, 50, 10);
  Click(20, 50);
  Click(20, 10);
  getter_->Accept();
  ASSERT_EQ(Selected().size(), 2u);
  Index* freeOne = SheetLine(0, 50, 50, 50);  // free, under the same point as a

  manager_->GetMaskManager().SetDeselectMode(1);
  Click(20, 50);
  EXPECT_TRUE(getter_->IsRemoving());
  EXPECT_EQ(Tentative(), (std::vector<const Index*>{a}));
  EXPECT_EQ(getter_->GetCount(), 1);  // two selected less the one to remove
  EXPECT_EQ(view_canvas_.colours[a], kTentativeColour);
  getter_->Accept();
  EXPECT_EQ(Selected(), (std::vector<const Index*>{b}));
  EXPECT_EQ(a->selectMark, 0);
  EXPECT_EQ(freeOne->selectMark, 0);
  EXPECT_EQ(view_canvas_.colours[a], 0);
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 1);
}

TEST_F(GetEntsTest, TheCountTakesTheTentativeGroupInOrOut) {
  for (int i = 0; i < 4; ++i) SheetLine(0, 10 + 10 * i, 50, 10 + 10 * i);
  for (int i = 0; i < 4; ++i) Click(20, 10 + 10 * i);
  getter_->Accept();
  ASSERT_EQ(getter_->GetConfirmedCount(), 4);
  // Two free entities at one point form two candidates; group selection
  // takes the pair as one group through their group links.
  Index* p = SheetLine(0, 90, 50, 90);
  Index* q = SheetLine(0, 90, 50, 90);
  GroupLinks pq{EntityIdOf(*q), 0}, qp{0, EntityIdOf(*p)};
  ASSERT_EQ(AddSubrecords(p, kKindGroup, {&pq}), 0);
  ASSERT_EQ(AddSubrecords(q, kKindGroup, {&qp}), 0);
  Click(20, 90);
  ASSERT_EQ(getter_->GetTentative().GetCount(), 2);
  EXPECT_EQ(getter_->GetCandidateGroups(), 1);  // q met again as p's member adds no group
  EXPECT_EQ(getter_->GetCount(), 6);
  getter_->SetRemoving(true);
  EXPECT_EQ(getter_->GetCount(), 2);
}

TEST_F(GetEntsTest, WithoutGroupSelectionEveryHitIsItsOwnGroup) {
  manager_->GetMaskManager().OnCommand(31342);  // group selection off
  Index* p = SheetLine(0, 90, 50, 90);
  Index* q = SheetLine(0, 90, 50, 90);
  GroupLinks pq{EntityIdOf(*q), 0}, qp{0, EntityIdOf(*p)};
  ASSERT_EQ(AddSubrecords(p, kKindGroup, {&pq}), 0);
  ASSERT_EQ(AddSubrecords(q, kKindGroup, {&qp}), 0);
  Click(20, 90);
  EXPECT_EQ(getter_->GetCandidateGroups(), 2);
  EXPECT_EQ(getter_->GetTentative().GetCount(), 1);
}

TEST_F(GetEntsTest, WithAMaximumOfOneASecondClickReplacesTheFirst) {
  getter_->SetArgCount(1, 1);
  Index* a = SheetLine(0, 50, 50, 50);
  Index* b = SheetLine(0, 10, 50, 10);
  Click(20, 50);
  Click(20, 10);
  EXPECT_EQ(Tentative(), (std::vector<const Index*>{b}));
  EXPECT_EQ(getter_->GetCount(), 1);
  EXPECT_EQ(view_canvas_.colours[a], 0);
  getter_->Accept();
  EXPECT_EQ(Selected(), (std::vector<const Index*>{b}));
  // A click with the selection full takes the committed one back first.
  Click(20, 50);
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  EXPECT_EQ(Tentative(), (std::vector<const Index*>{a}));
  EXPECT_EQ(b->selectMark, 0);
}

TEST_F(GetEntsTest, ADragOfMoreThanTenPixelsSelectsByWindow) {
  // Lines wholly inside (10..30, 10..30), crossing its right edge, and
  // outside it.
  Index* inside = SheetLine(15, 20, 25, 20);
  Index* crossing = SheetLine(25, 25, 45, 25);
  Index* outside = SheetLine(60, 60, 80, 60);
  struct Case {
    int rectMode;
    std::vector<const Index*> expected;
  };
  const std::vector<Case> cases = {
      {0, {inside}},
      {1, {inside, crossing}},
      {2, {outside}},
      {3, {crossing, outside}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rectMode);
    MaskManager::SetRectMode(c.rectMode);
    Drag(10, 10, 30, 30);
    std::vector<const Index*> got = Selected();
    std::sort(got.begin(), got.end());
    std::vector<const Index*> want = c.expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (const Index* e : got) EXPECT_EQ(view_canvas_.colours[e], kSelectedColour);
    EXPECT_EQ(getter_->GetSelected(0)->m_pickedBy, kPickedByWindow);
    EXPECT_FALSE(getter_->GetWindowRubber().IsVisible());
    getter_->Clear();
  }
  MaskManager::SetRectMode(0);

  // A drag of 10 pixels is a click at the press point; 11 pixels a window
  // (here one without height, which holds nothing).
  Drag(20, 20, 30, 20);
  EXPECT_TRUE(getter_->GetCandidates().Holds(inside));
  EXPECT_EQ(getter_->GetTentative().GetCount(), 1);
  getter_->Clear();
  Drag(20, 20, 31, 20);
  EXPECT_TRUE(getter_->GetTentative().IsEmpty());
  EXPECT_TRUE(getter_->GetCandidates().IsEmpty());
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
}

TEST_F(GetEntsTest, SpaceDuringAPressSwitchesTheRectangleMode) {
  MaskManager::SetRectMode(0);
  getter_->OnMouseMove(0, 10, 10);
  getter_->OnButtonDown(1, 10, 10);
  getter_->OnMouseMove(1, 40, 40);
  EXPECT_TRUE(getter_->GetWindowRubber().IsVisible());
  std::string tip;
  getter_->GetTipText(&tip);
  EXPECT_EQ(tip, MaskManager::GetRectModeText(0));
  for (int expected : {1, 2, 3, 0}) {
    getter_->NextCandidate();
    EXPECT_EQ(MaskManager::GetRectMode(), expected);
  }
  getter_->PrevCandidate();
  EXPECT_EQ(MaskManager::GetRectMode(), 3);
  EXPECT_TRUE(getter_->GetWindowRubber().IsVisible());
  // Esc drops the press and the window.
  EXPECT_TRUE(getter_->CancelPending());
  EXPECT_FALSE(getter_->GetWindowRubber().IsVisible());
  MaskManager::SetRectMode(0);
}

TEST_F(GetEntsTest, ClearDropsTheTentativeGroupAndTheWholeSelection) {
  Index* a = SheetLine(0, 50, 50, 50);
  Index* b = SheetLine(0, 10, 50, 10);
  EXPECT_FALSE(getter_->Clear());
  Click(20, 50);
  Click(20, 10);
  EXPECT_TRUE(getter_->Clear());
  EXPECT_EQ(getter_->GetCount(), 0);
  EXPECT_EQ(a->selectMark, 0);
  EXPECT_EQ(b->selectMark, 0);
  EXPECT_EQ(view_canvas_.colours[a], 0);
  EXPECT_EQ(view_canvas_.colours[b], 0);
  EXPECT_EQ(manager_->GetSelectionStats().GetTotal(), 0);
}

TEST_F(GetEntsTest, TheDialogSelectionsCommitOneGroupEach) {
  std::vector<Index*> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(SheetLine(0, 10 + 10 * i, 50, 10 + 10 * i));
  Index* special = SheetLine(0, 80, 50, 80, 51, 1537);

  // Everything on the ordinary layers.
  getter_->SelectAll();
  EXPECT_EQ(getter_->GetConfirmedCount(), 4);
  EXPECT_EQ(special->selectMark, 0);
  EXPECT_EQ(getter_->GetSelected(0)->m_pickedBy, kPickedAll);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(getter_->IsSelectionHead(i));

  // The previous selection by number, limited to the room left below a
  // maximum; the entities held before are not among the numbers.
  Index* heldA = SheetLine(0, 60, 50, 60);
  Index* heldB = SheetLine(0, 70, 50, 70);
  const std::vector<uint64_t> previous = {EntityIdOf(*lines[2]), EntityIdOf(*lines[0]), EntityIdOf(*lines[1])};
  getter_->SetPreviousSelection(previous, 8);
  struct Case {
    int maximum;
    int held;
    int taken;
  };
  for (const Case& c : {Case{-1, 0, 3}, Case{2, 0, 2}, Case{3, 2, 1}, Case{2, 2, 0}}) {
    SCOPED_TRACE(c.maximum);
    getter_->Clear();
    getter_->SetArgCount(0, -1);
    if (c.held > 0) Click(20, 60);
    if (c.held > 1) Click(20, 70);
    getter_->Accept();
    ASSERT_EQ(getter_->GetConfirmedCount(), c.held);
    getter_->SetArgCount(0, c.maximum);
    getter_->ReselectPrevious();
    EXPECT_EQ(getter_->GetConfirmedCount() - c.held, c.taken);
    if (c.taken > 0) {
      EXPECT_EQ(getter_->GetSelected(c.held)->GetEntity().record, lines[2]);
      EXPECT_EQ(getter_->GetSelected(c.held)->m_pickedBy, kPickedByNumber);
      EXPECT_TRUE(getter_->IsSelectionHead(c.held));
    }
  }
  (void)heldA;  // picked by their clicks
  (void)heldB;
}

TEST_F(GetEntsTest, TakeListMovesTheSelectionAndMarksItWithTheNewId) {
  Index* a = SheetLine(0, 50, 50, 50);
  Click(20, 50);
  getter_->Accept();
  GetEnts other;
  other.TakeList(*getter_);
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  ASSERT_EQ(other.GetConfirmedCount(), 1);
  EXPECT_EQ(a->selectMark, other.GetId());
}

TEST_F(GetEntsTest, TheReferenceLayerIsTheLastSelectedEntitysAndIsTellsWhenThereIsNone) {
  EXPECT_EQ(getter_->GetReferenceLayer(), 0);
  EXPECT_EQ(messages_.FailTextsUtf8(),
            (std::vector<std::string>{"参照する要素が選択されていません。要素を選択後に行って下さい。"}));
  SheetLine(0, 50, 50, 50, 51, 7);
  Click(20, 50);
  getter_->Accept();
  EXPECT_EQ(getter_->GetReferenceLayer(), 7);
  // With the restriction on, picks see only that layer.
  SheetLine(0, 10, 50, 10, 51, 8);
  getter_->SetSameLayer(true);
  Click(20, 10);
  EXPECT_TRUE(getter_->GetTentative().IsEmpty());
  EXPECT_EQ(CurrentStore().LayerMaskTable[8], 0);  // the tables are put back
}

// The mark and number dialogs as the user answers them.
class GetEntsScriptedDialogs : public GetEntsDialogs {
 public:
  bool ChooseMarks(const std::vector<std::string>& shown, std::vector<int>* chosen) override {
    names = shown;
    *chosen = marks;
    return ok;
  }
  bool AskEntityNumber(uint64_t* value) override {
    *value = number;
    return ok;
  }
  std::vector<std::string> names;
  std::vector<int> marks;
  uint64_t number = 0;
  bool ok = true;
};

TEST_F(GetEntsTest, TheMarkAndNumberDialogsSelectWhatTheUserChose) {
  GetEntsScriptedDialogs dialogs;
  SetGetEntsDialogs(&dialogs);
  // Oldest first: e0, mark "M", e1 (and a special layer entity).
  Index* e0 = SheetLine(0, 10, 50, 10);
  Index* mark = AllocEntity();
  ASSERT_EQ(SetEntityMode(mark, 0, 1), 0);
  ASSERT_EQ(SetEntityClass(mark, 3), 0);
  mark->layer = 1;
  ASSERT_EQ(AddSubrecords(mark, kKindName, {"M"}), 0);
  ASSERT_EQ(CommitEntity(mark, kCommitAdd), 0);
  Index* e1 = SheetLine(0, 20, 50, 20);
  SheetLine(0, 30, 50, 30, 51, 1540);

  // "作成開始" (after the marks) takes what was made before the oldest mark.
  dialogs.marks = {1};
  getter_->ChooseByMark();
  EXPECT_EQ(dialogs.names, (std::vector<std::string>{"M", Jp("作成開始")}));
  EXPECT_EQ(Selected(), (std::vector<const Index*>{e0}));
  EXPECT_EQ(getter_->GetSelected(0)->m_pickedBy, kPickedByMarkSegment);
  dialogs.marks = {0};
  getter_->ChooseByMark();
  EXPECT_EQ(Selected(), (std::vector<const Index*>{e0, e1}));
  EXPECT_EQ(e1->selectMark, getter_->GetId());

  // A cancelled dialog selects nothing; the number dialog takes one entity,
  // or in deselect mode takes it out again.
  getter_->Clear();
  dialogs.ok = false;
  getter_->SelectByNumber();
  getter_->ChooseByMark();
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  dialogs.ok = true;
  dialogs.number = EntityIdOf(*e1);
  getter_->SelectByNumber();
  EXPECT_EQ(Selected(), (std::vector<const Index*>{e1}));
  getter_->SelectByNumber();
  EXPECT_EQ(getter_->GetConfirmedCount(), 1) << "an entity is selected once";
  manager_->GetMaskManager().SetDeselectMode(1);
  getter_->SelectByNumber();
  EXPECT_EQ(getter_->GetConfirmedCount(), 0);
  EXPECT_EQ(e1->selectMark, 0);
  SetGetEntsDialogs(nullptr);
}

TEST_F(GetEntsTest, ASingleTentativeRouteShowsItsBallWhileTheSettingIsPositive) {
  SheetLine(0, 50, 50, 50, 91);
  struct Case {
    double radius;
    int shown;
  };
  for (const Case& c : {Case{0, 0}, Case{40, 1}}) {
    SCOPED_TRACE(c.radius);
    RegCtrl::SetRegDouble(18, c.radius);
    Click(20, 50);
    ASSERT_EQ(getter_->GetTentative().GetCount(), 1);
    EXPECT_EQ(getter_->GetLabelRubber().IsVisible(), c.shown);
    getter_->Clear();
    EXPECT_EQ(getter_->GetLabelRubber().IsVisible(), 0);
  }
  RegCtrl::SetRegDouble(18, 0);
}

TEST_F(GetEntsTest, WithShiftHeldAPickReadsTheLayersSecondFlag) {
  SheetLine(0, 50, 50, 50, 51, 5);
  CurrentStore().LayerMaskTable[5] = 0x02;  // hidden for a Shift pick only
  Click(20, 50);
  EXPECT_EQ(getter_->GetTentative().GetCount(), 1);
  getter_->Clear();
  keys_.keys = kKeyShift;
  Click(20, 50);
  keys_.keys = 0;
  EXPECT_TRUE(getter_->GetTentative().IsEmpty());
  EXPECT_EQ(PickLayerSwitch, 0) << "raised for the search only";
  EXPECT_EQ(CurrentStore().LayerMaskTable[5], 0x02);
  CurrentStore().LayerMaskTable[5] = 0;
}

}  // namespace
}  // namespace getentstest
