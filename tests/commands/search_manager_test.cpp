// The search manager: the process-wide search flag word, its tool bar,
// the queries of the point getter and the automatic search tool bar.
#include "commands/search_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/arg_getter.h"
#include "commands/naro_cmd.h"
#include "platform/settings.h"
#include "tests/commands/manager_fixture.h"

namespace {

using managertest::FakeBars;
using managertest::FakeItem;
using managertest::ManagerFixture;

// Adds a shortcut to the search manager that the shared fixture's command manager owns. The flag
// word and its backup live outside that object, behind free functions, so a test that needs a
// known word sets or resets it itself.
class SearchManagerTest : public ManagerFixture {
 protected:
  SearchManager& Search() { return manager_->GetSearchManager(); }
};

// 319 is 0x13f: the bits 0x01 to 0x20 and 0x100 are on, while intersection (0x40) and two-pick
// (0x80) are off.
TEST_F(SearchManagerTest, TheWordStartsAt319AndSurvivesTheSettingsStore) {
  EXPECT_EQ(GetSearchFlagWord(), 319);
  EXPECT_EQ(GetSearchBackupWord(), 319);
  // Missing keys leave the words.
  LoadCommandManagerSettings();
  EXPECT_EQ(GetSearchFlagWord(), 319);

  SetSearchFlagWord(0x80);
  // The two values differ, so a load that mixed up the words would show.
  SetSearchBackupWord(0x45);
  SaveCommandManagerSettings();
  // Puts both words back to 319, so the values checked after the load can only come from the
  // settings store.
  ResetSearchFlagWords();
  LoadCommandManagerSettings();
  EXPECT_EQ(GetSearchFlagWord(), 0x80);
  EXPECT_EQ(GetSearchBackupWord(), 0x45);
  int stored = 0;
  // The key is compared as literal text: values already saved are found only under this exact
  // spelling.
  EXPECT_TRUE(GetSmp2Int("SearchManagerSrchFlagBuckup", stored));
  EXPECT_EQ(stored, 0x45);
}

// An ordinary button flips its own bit; from 0, the seven buttons of the third row add up to
// 0x17b. Two-pick (31306) works differently: it copies the word to the backup and leaves 0x80
// alone. A second press brings the copy back, whereas any other search bit pressed meanwhile
// starts from an empty word, so 0x17f becomes 0x80 and then 0x10, with the backup still 0x17f.
TEST_F(SearchManagerTest, ButtonsEditTheWord) {
  const struct {
    const char* name;
    int word;
    std::vector<int> pressed;
    int expectWord;
    int expectBackup;
  } cases[] = {
      {"a bit toggles off", 319, {31301}, 319 & ~0x04, 319},
      {"and on again", 319, {31301, 31301}, 319, 319},
      {"each button has its bit", 0, {31300, 31307, 31302, 31303, 31304, 31305, 31310}, 0x17b, 319},
      {"two-pick keeps the word aside", 0x17f, {31306}, 0x80, 0x17f},
      {"its second press brings the word back exactly", 0x17f, {31306, 31306}, 0x17f, 0x17f},
      {"another bit ends two-pick with only that bit", 0x17f, {31306, 31303}, 0x10, 0x17f},
      {"31308 and unlisted ids change nothing", 0x21, {31308, 31311, 31319}, 0x21, 319},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSearchFlagWords();
    SetSearchFlagWord(c.word);
    // The route answers 1 even for ids that change nothing, such as 31308 and 31311, so this
    // result does not tell whether the word was edited.
    for (int id : c.pressed) EXPECT_EQ(manager_->RouteCommand(id), 1);
    EXPECT_EQ(GetSearchFlagWord(), c.expectWord);
    EXPECT_EQ(GetSearchBackupWord(), c.expectBackup);
  }
}

// Alt alone inverts the free-first bit: 319 has it set and gives 0, 318 has it clear and gives 1.
// Ctrl held with Alt cancels the inversion, and so does the two-pick bit, which is why 0x80 stays
// 0 and 0x81 stays 1 under Alt.
TEST_F(SearchManagerTest, FreeFirstFollowsAltWithoutCtrl) {
  const struct {
    int word;
    int keys;
    int expect;
  } cases[] = {
      {319, 0, 1},       {319, kKeyAlt, 0}, {319, kKeyAlt | kKeyCtrl, 1}, {319, kKeyCtrl, 1},
      {318, kKeyAlt, 1}, {0x80, 0, 0},      {0x80, kKeyAlt, 0},           {0x81, kKeyAlt, 1},
  };
  Search().SetEnabled(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " keys " << c.keys);
    SetSearchFlagWord(c.word);
    keys_.keys = c.keys;
    EXPECT_EQ(Search().IsFreeFirst(), c.expect);
    // The button shows the effective answer with the keys applied, not the stored bit.
    EXPECT_EQ(Update(31300).checked, c.expect);
  }
}

TEST_F(SearchManagerTest, QueriesAndButtonsFollowTheEnabledFlag) {
  const struct {
    int id;
    int bit;
    int (SearchManager::*query)() const;
  } bits[] = {
      {31307, 0x02, &SearchManager::IsGrid},      {31301, 0x04, &SearchManager::IsEndPoint},
      {31302, 0x08, &SearchManager::IsNearest},   {31303, 0x10, &SearchManager::IsMidPoint},
      {31304, 0x20, &SearchManager::IsCentre},    {31305, 0x40, &SearchManager::IsIntersection},
      {31306, 0x80, &SearchManager::IsTwoPick},   {31310, 0x100, &SearchManager::IsPointEntity},
      {31300, 0x01, &SearchManager::IsFreeFirst},
  };
  for (int enabled : {0, 1}) {
    Search().SetEnabled(enabled);
    for (const auto& b : bits) {
      SCOPED_TRACE(testing::Message() << "enabled " << enabled << " id " << b.id);
      // With a single bit set, only the query under test can account for the 1; the complement
      // below then sets the other eight bits and expects 0, so a query reading a wrong bit fails
      // one of the two.
      SetSearchFlagWord(b.bit);
      EXPECT_EQ((Search().*b.query)(), enabled);
      const FakeItem item = Update(b.id);
      EXPECT_EQ(item.enabled, enabled);
      EXPECT_EQ(item.checked, enabled);
      SetSearchFlagWord(0x1ff & ~b.bit);
      EXPECT_EQ((Search().*b.query)(), 0) << "clear bit";
    }
  }
  // Off, the buttons still edit the word.
  Search().SetEnabled(0);
  SetSearchFlagWord(0);
  manager_->RouteCommand(31302);
  EXPECT_EQ(GetSearchFlagWord(), 0x08);
}

// The button only posts the step that takes the point; the flag word stays at 319.
TEST_F(SearchManagerTest, TheLastPointButtonPostsTheTakeStepAndNeedsAPointOfTheSpace) {
  EXPECT_EQ(manager_->RouteCommand(31309), 1);
  EXPECT_EQ(Posts(), std::vector<int>{kStepTakeSearchPoint});
  EXPECT_EQ(GetSearchFlagWord(), 319);

  // In the draw mode (8) only a drawing point can be taken again.
  manager_->SetDrawingModes(8, 0, 0);
  ASSERT_EQ(manager_->GetDrawingMode(), 8);
  const struct {
    int enabled;
    int model;
    int expect;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}};
  for (const auto& c : cases) {
    Search().SetEnabled(c.enabled);
    ArgUnitPnt point;
    point.m_model = c.model;
    point.m_kind = 3;
    // The rows need a fresh last point each time, because the button's state depends on the
    // manager being enabled and on the point's m_model: 0 passes in mode 8, 1 does not.
    Search().SetLastPoint(point);
    EXPECT_EQ(Update(31309).enabled, c.expect) << c.enabled << c.model;
    EXPECT_EQ(Update(31309).checked, -1);
  }
  ArgUnitPnt kept;
  Search().GetLastPoint(&kept);
  // The point went in with kind 3 and comes back as 15, so callers cannot learn from it how the
  // point was first found.
  EXPECT_EQ(kept.m_kind, 15);
}

// The answer is the word as it stood before the free-first bit was changed, but after two-pick was
// ended. In the last row 0x80 is first replaced by the backup 0x13e, which is returned, and the
// bit then makes it 0x13f.
TEST_F(SearchManagerTest, FreeFirstForCommandsEndsTwoPickFirst) {
  const struct {
    int word;
    int backup;
    int flag;
    int answer;
    int after;
  } cases[] = {
      {0x13e, 319, 1, 0x13e, 0x13f},
      {0x13f, 319, 0, 0x13f, 0x13e},
      {0x80, 0x13e, 1, 0x13e, 0x13f},
  };
  for (const auto& c : cases) {
    SetSearchFlagWord(c.word);
    SetSearchBackupWord(c.backup);
    EXPECT_EQ(SearchManager::SetFreeFirst(c.flag), c.answer);
    EXPECT_EQ(GetSearchFlagWord(), c.after);
  }
}

TEST_F(SearchManagerTest, TheSearchBarFollowsTheManager) {
  const struct {
    const char* name;
    int enabled;
    bool shown;
    bool floating;
    bool autoDocked;
    bool notAuto;
    std::vector<int> toggled;
  } cases[] = {
      {"off hides a shown bar", 0, true, false, true, false, {kSearchToolBar}},
      {"on shows a hidden bar", 1, false, false, true, false, {kSearchToolBar}},
      {"on leaves a shown bar", 1, true, false, true, false, {}},
      {"a docked bar stays without the docking switch", 0, true, false, false, false, {}},
      {"a floating one still goes", 0, true, true, false, false, {kSearchToolBar}},
      {"not shown automatically", 1, false, false, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBars bars;
    bars.shown[kSearchToolBar] = c.shown;
    bars.floating[kSearchToolBar] = c.floating;
    bars.autoDocked = c.autoDocked;
    if (c.notAuto) bars.notAuto[kSearchToolBar] = true;
    SetToolBarsControl(&bars);
    Search().SetEnabled(c.enabled);
    // Both calls run for every row, so each must hold back when the other's condition applies; a
    // wrong move by either would add an entry to the toggled list.
    Search().AutoHide();
    Search().AutoShow();
    EXPECT_EQ(bars.toggled, c.toggled);
    // The fake bars live only for this pass of the loop, so the controller is cleared before they
    // go out of scope.
    SetToolBarsControl(nullptr);
  }
  // Without a controller nothing happens.
  Search().AutoShow();
}

}  // namespace
