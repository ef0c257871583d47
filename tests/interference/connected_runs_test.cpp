// Connected runs of surface pieces and the temporary interference colour:
// the run walk (both sides, part heads, the change chain, rings), colouring
// and its removal over one pass with the colour change's mode-2 colour kept
// underneath, the decision of HasColouredPair, and the cable-rack look-ups
// by language and along the runs.
#include "interference/connected_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interference/result_record.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;
using TempColors = std::vector<std::pair<int32_t, int32_t>>;

const TempColors kInterference{{1, 280}};

class ConnectedRunTest : public DrawingFixture {
 protected:
  Index* Piece() { return Make(kClassSurface); }
  Index* Head() { return Make(kClassPartHead); }

  // The ids of a run list, in order.
  static std::vector<EntityId> RunIds(const RunList& run) {
    std::vector<EntityId> ids;
    for (const Index* e : run) ids.push_back(Id(e));
    return ids;
  }

  // Stores an interference record with the pairs, each named and placed.
  void StoreRecord(const std::vector<std::pair<EntityId, EntityId>>& pairs) {
    Index* record = Make(kClassIntervention);
    int32_t number = 0;
    for (const auto& [a, b] : pairs) {
      ++number;
      const double at[3] = {0, 0, 0};
      ASSERT_EQ(AddSubrecords(record, kKindNumber, {&number}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindIno, {&a, &b}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindString, {"A", "B"}), 0);
      ASSERT_EQ(AddSubrecords(record, kKindLoc, {at}), 0);
    }
  }

  // A fresh empty drawing (for tables of cases that each need their own).
  void Fresh() {
    TearDown();
    SetUp();
  }
};

// ---- The run walk ---------------------------------------------------------------------

TEST_F(ConnectedRunTest, WalksBothSidesAlternatelyAndStopsAtAPartHead) {
  Index* head = Head();
  Index* p1 = Piece();
  Index* start = Piece();
  Index* p3 = Make(51);  // pieces reached may be of any class but 77
  Index* p4 = Piece();
  Chain({head, p1, start, p3, p4});
  const std::vector<EntityId> expected{Id(start), Id(p3), Id(p1), Id(p4)};
  const EntityId startId = Id(start);
  StoreAll();

  Index* stored = nullptr;
  ASSERT_EQ(FindEntityByNumber(startId, &stored), 0);
  RunList run;
  CollectConnectedRun(stored, &run, nullptr);
  EXPECT_EQ(RunIds(run), expected);
  EXPECT_EQ(run.front(), stored);  // the caller's record, the rest copies
  EXPECT_NE(run[1], p3);
  FreeRunCopies(&run, stored);
  EXPECT_TRUE(run.empty());
}

TEST_F(ConnectedRunTest, OnlyASurfaceWithGroupLinksHasARun) {
  Index* pipe = Make(75);
  Index* piece = Piece();
  Chain({pipe, piece});
  Index* lone = Piece();
  StoreAll();
  for (Index* start : {pipe, lone}) {
    RunList run;
    CollectConnectedRun(start, &run, nullptr);
    EXPECT_EQ(run.size(), 1u);
    FreeRunCopies(&run, start);
  }
}

TEST_F(ConnectedRunTest, ChangeChainMissingEntitiesAndRingsEndASide) {
  Index* a = Piece();
  Index* b = Piece();
  Index* c = Piece();
  Index* d = Piece();
  Chain({a, b, c, d});
  SetGroup(a, Id(b), Id(d));  // a ring: a -> b -> c -> d -> a
  SetGroup(d, Id(a), Id(c));
  Index* e = Piece();
  SetGroup(e, Id(d) + 1000, 0);  // a link to nothing
  StoreAll();

  RunList run;
  CollectConnectedRun(a, &run, nullptr);
  EXPECT_EQ(RunIds(run), (std::vector<EntityId>{Id(a), Id(b), Id(d), Id(c)}));
  FreeRunCopies(&run, a);

  Index* handled = nullptr;
  ASSERT_EQ(CopyEntityByNumber(Id(c), &handled), 0);
  CollectConnectedRun(a, &run, handled);
  EXPECT_EQ(RunIds(run), (std::vector<EntityId>{Id(a), Id(b), Id(d)}));
  FreeRunCopies(&run, a);
  FreeEntity(handled);

  CollectConnectedRun(e, &run, nullptr);
  EXPECT_EQ(run.size(), 1u);
  FreeRunCopies(&run, e);
}

// ---- Colouring ------------------------------------------------------------------------

TEST_F(ConnectedRunTest, ColouringKeepsTheColourChangeUnderneath) {
  Index* head = Head();
  Index* p1 = Piece();
  Index* p2 = Piece();
  Index* p3 = Piece();
  Chain({head, p1, p2, p3});
  Index* duct = Make(76);
  AddTempColor(duct, 2, 5);  // the colour change's paint
  const EntityId ids[] = {Id(head), Id(p1), Id(p2), Id(p3), Id(duct)};
  StoreRecord({{ids[2], ids[4]}, {ids[3], ids[4]}});
  StoreAll();

  EXPECT_FALSE(HasColouredPair());  // p2 carries no colour
  EXPECT_TRUE(ColourInterferingRuns(1));
  EXPECT_TRUE(StoredTempColors(ids[0]).empty());  // the part head ends the run
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(StoredTempColors(ids[i]), kInterference);
  EXPECT_EQ(StoredTempColors(ids[4]), (TempColors{{1, 280}, {2, 5}}));
  EXPECT_TRUE(HasColouredPair());

  EXPECT_TRUE(ColourInterferingRuns(0));
  for (int i = 0; i <= 3; ++i) EXPECT_TRUE(StoredTempColors(ids[i]).empty());
  EXPECT_EQ(StoredTempColors(ids[4]), (TempColors{{2, 5}}));
  EXPECT_FALSE(HasColouredPair());

  // Removing never touches other modes.
  EXPECT_TRUE(ColourInterferingRuns(0));
  EXPECT_EQ(StoredTempColors(ids[4]), (TempColors{{2, 5}}));
}

TEST_F(ConnectedRunTest, OnePassHandlesEachElementOnce) {
  Index* p1 = Piece();
  Index* p2 = Piece();
  Chain({p1, p2});
  const EntityId a = Id(p1);
  const EntityId b = Id(p2);
  StoreAll();

  Index* changes = nullptr;
  EXPECT_EQ(SetRunTempColor(&changes, a, 1), 1);
  EXPECT_EQ(SetRunTempColor(&changes, b, 1), 0);  // in a's run
  EXPECT_EQ(SetRunTempColor(&changes, a, 1), 0);
  EXPECT_EQ(SetRunTempColor(&changes, b + 1000, 1), 0);  // not stored
  int count = 0;
  for (const Index* e = changes; e != nullptr; e = e->next) ++count;
  EXPECT_EQ(count, 2);
  ASSERT_EQ(AddEntityChain(changes), 0);
  EXPECT_EQ(StoredTempColors(b), kInterference);

  // A later pass leaves a coloured entity as it is but stores a new version.
  Index* before = nullptr;
  ASSERT_EQ(FindEntityByNumber(a, &before), 0);
  changes = nullptr;
  EXPECT_EQ(SetRunTempColor(&changes, a, 1), 1);
  ASSERT_EQ(AddEntityChain(changes), 0);
  Index* after = nullptr;
  ASSERT_EQ(FindEntityByNumber(a, &after), 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(StoredTempColors(a), kInterference);
}

TEST_F(ConnectedRunTest, ClearRemovesTheFirstColourWhateverItsMode) {
  Index* p1 = Piece();
  Index* p2 = Piece();
  Chain({p1, p2});
  AddTempColor(p1, 2, 5);
  AddTempColor(p2, 1, 280);
  AddTempColor(p2, 2, 7);
  const EntityId a = Id(p1);
  const EntityId b = Id(p2);
  StoreAll();
  EXPECT_EQ(ClearRunTempColor(a), 1);
  EXPECT_TRUE(StoredTempColors(a).empty());
  EXPECT_EQ(StoredTempColors(b), (TempColors{{2, 7}}));
  EXPECT_EQ(ClearRunTempColor(b + 1000), 0);
}

TEST_F(ConnectedRunTest, NoRecordNothingToColour) {
  StoreAll();
  EXPECT_FALSE(ColourInterferingRuns(1));
  EXPECT_FALSE(HasColouredPair());
}

TEST_F(ConnectedRunTest, HasColouredPairDecidesByTheFirstColouredElement) {
  // Colours of the elements of two pairs (x1, x2), (y1, y2); mode 0: no
  // tempcolor; -1: the element is not stored.
  struct Case {
    const char* what;
    std::vector<int> modes;
    bool pairs;
    bool expected;
  };
  const Case cases[] = {
      {"record without pairs", {}, false, true},
      {"first uncoloured, later coloured", {0, 1, 1, 1}, true, false},
      {"first coloured", {1, 0, 0, 0}, true, true},
      {"missing elements are passed over", {-1, -1, 1, 0}, true, true},
      {"other modes are passed over", {2, 2, 0, 1}, true, false},
      {"other modes only", {2, 2, 2, 2}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::vector<EntityId> ids;
    for (int mode : c.modes) {
      Index* e = Make(76);
      ids.push_back(Id(e));
      if (mode > 0) AddTempColor(e, mode, mode == 1 ? 280 : 5);
      if (mode < 0) {
        pending_.pop_back();
        FreeEntity(e);
      }
    }
    if (c.pairs) {
      StoreRecord({{ids[0], ids[1]}, {ids[2], ids[3]}});
    } else {
      StoreRecord({});
    }
    StoreAll();
    EXPECT_EQ(HasColouredPair(), c.expected);
  }
}

// ---- Cable racks ------------------------------------------------------------------------

TEST_F(ConnectedRunTest, FindRackByLanguage) {
  struct Case {
    int english;
    const char* nameUtf8;
    int variant;
    bool rack;
  };
  const Case cases[] = {
      {1, "Cable Rack 200", 85, true}, {1, "ケーブルラック", 85, false}, {0, "ケーブルラック", 85, true},
      {0, "Cable Rack", 85, false},    {1, "cable rack", 85, false},     {1, "Cable Rack", 59, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameUtf8);
    Fresh();
    SetEngMode(c.english);
    Index* rack = Make(kClassSurface, c.variant);
    Index* head = Head();
    ASSERT_EQ(AddSubrecords(head, kKindName, {Utf8ToEuc(c.nameUtf8).c_str()}), 0);
    Chain({rack, head});
    const EntityId id = Id(rack);
    StoreAll();
    Index* found = FindRack(id);
    if (c.rack) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(Id(found), id);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }

  // Without a part head there is no name, so no rack.
  Fresh();
  SetEngMode(1);
  Index* alone = Make(kClassSurface, 85);
  const EntityId id = Id(alone);
  StoreAll();
  EXPECT_EQ(FindRack(id), nullptr);
  EXPECT_EQ(FindRack(id + 1000), nullptr);
}

TEST_F(ConnectedRunTest, RackRunHeadAndMembers) {
  // The part head lies behind the second links: the first side finds none.
  Index* p0 = Piece();
  Index* head = Head();
  Index* p1 = Piece();
  Index* rack = Piece();
  Index* p2 = Piece();
  Index* p3 = Piece();
  Chain({p0, head, p1, rack, p2, p3});
  const EntityId ids[] = {Id(p0), Id(head), Id(p1), Id(rack), Id(p2), Id(p3)};
  StoreAll();

  EntityId found = 0;
  FindRackGroupHead(rack, &found);
  EXPECT_EQ(found, ids[1]);
  std::set<EntityId> members;
  CollectRackGroup(rack, &members);
  EXPECT_EQ(members, (std::set<EntityId>{ids[0], ids[2], ids[4], ids[5]}));
}

TEST_F(ConnectedRunTest, RackWithoutPartHeadOrInARing) {
  Index* a = Piece();
  Index* rack = Piece();
  Index* b = Piece();
  Chain({a, rack, b});
  Index* c = Piece();
  Index* ringRack = Piece();
  Index* d = Piece();
  Chain({c, ringRack, d});
  SetGroup(d, Id(c), Id(ringRack));  // c -> ringRack -> d -> c
  SetGroup(c, Id(ringRack), Id(d));
  StoreAll();

  EntityId found = 7;
  FindRackGroupHead(rack, &found);
  EXPECT_EQ(found, 7u);
  std::set<EntityId> members;
  CollectRackGroup(rack, &members);
  EXPECT_EQ(members, (std::set<EntityId>{Id(a), Id(b)}));

  FindRackGroupHead(ringRack, &found);
  EXPECT_EQ(found, 7u);
  members.clear();
  CollectRackGroup(ringRack, &members);
  EXPECT_EQ(members, (std::set<EntityId>{Id(c), Id(d)}));
}

}  // namespace
