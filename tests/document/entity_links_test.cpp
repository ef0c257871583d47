// Links between 2D elements and 3D entities, the converters' values beside
// them, the deletion of an element's entities, and the drawing information.
#include "document/entity_links.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/file_state.h"
#include "document/handover_data.h"
#include "document/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/history.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"

namespace {

using Ids = std::vector<uint64_t>;

// The stray 999 makes the emptying visible: if GetEntityLinks appended, or left the vector alone
// for an element it does not know, the number would turn up in every comparison.
Ids LinksOf(const Database& db, uint64_t element) {
  Ids ids{999};  // emptied first
  db.GetEntityLinks(element, &ids);
  return ids;
}

// ---------------------------------------------------------------------------
// The maps alone.

class EntityLinks : public ::testing::Test {
 protected:
  // Resetting at both ends means a test neither inherits document-layer state from the one before
  // nor leaves any behind.
  void SetUp() override { ResetDocumentLayer(); }
  void TearDown() override { ResetDocumentLayer(); }
};
using DrawingInfo = EntityLinks;

TEST_F(EntityLinks, LinksGoBothWaysAndKeepUnsignedOrder) {
  Database db;
  // The top bit is set, so a signed comparison would take this id as negative and put it before 5.
  // The links go in as 7, high, 5, so insertion order would not give the expected 5, 7, high
  // either.
  const uint64_t high = 0x8000000000000001ull;
  db.AddEntityLink(100, 7);
  db.AddEntityLink(100, high);
  db.AddEntityLink(100, 5);
  EXPECT_EQ(LinksOf(db, 100), (Ids{5, 7, high}));
  EXPECT_EQ(db.FindEntityLink(7), 100u);
  EXPECT_EQ(db.FindEntityLink(8), 0u);
  EXPECT_EQ(LinksOf(db, 101), Ids{});

  // Linked again: the entity names its new element, and stays in the old
  // element's set.
  db.AddEntityLink(200, 7);
  EXPECT_EQ(db.FindEntityLink(7), 200u);
  EXPECT_EQ(LinksOf(db, 100), (Ids{5, 7, high}));
}

TEST_F(EntityLinks, RemovingTheLastEntityRemovesTheElement) {
  Database db;
  db.AddEntityLink(100, 5);
  db.AddEntityLink(100, 7);
  // The checked number is the entity's own id, and removing the entity's link must drop it as
  // well.
  db.AddCheckedNumber(7);
  db.RemoveEntityLink(100, 7);
  EXPECT_EQ(LinksOf(db, 100), Ids{5});
  EXPECT_EQ(db.FindEntityLink(7), 0u);
  EXPECT_FALSE(db.HasCheckedNumber(7));
  db.RemoveEntityLink(100, 5);
  // The map is asked directly because LinksOf returns an empty list both for a missing element and
  // for one left with an empty set.
  EXPECT_EQ(db.Links().ElementToEntities().count(100), 0u);
  db.RemoveEntityLink(100, 5);  // unknown: nothing happens
  EXPECT_TRUE(db.Links().EntityToElement().empty());
}

TEST_F(EntityLinks, GroupAndPartLinksLeadToTheMembersEntities) {
  Database db;
  db.AddEntityLink(100, 5);
  db.AddEntityLink(200, 20);
  db.AddEntityLink(200, 21);
  db.AddEntityLink(300, 30);
  // A query starts from an entity: 5 leads to element 100, 100 to its group members, and those to
  // their entities. The 0 is dropped on storing.
  db.Links().SetGroupMembers(100, {300, 0, 200, 400});  // 400 has no entities
  db.SetPartLinks(100, {300, 0});

  Ids ids{99};  // appended to
  EXPECT_EQ(db.GetLinkedEntities(5, &ids), 1);
  // Members are visited in id order, not as given: 200 yields 20 and 21, then 300 yields 30.
  // Entity 5, the starting point, is not in the result.
  EXPECT_EQ(ids, (Ids{99, 20, 21, 30}));
  EXPECT_EQ(db.Links().GroupLinks()[100].count(0), 0u);

  ids.clear();
  // Part links are kept apart from group links, so the same starting entity now reaches element
  // 300 alone.
  EXPECT_EQ(db.Links().GetPartLinkedEntities(5, &ids), 1);
  EXPECT_EQ(ids, Ids{30});

  // No element, no group, or members without entities: nothing.
  EXPECT_EQ(db.GetLinkedEntities(6, &ids), 0);
  // Entity 20 belongs to element 200, which is a member of a group but has none of its own. The
  // links lead from a group to its members, not back.
  EXPECT_EQ(db.GetLinkedEntities(20, &ids), 0);
  db.Links().SetGroupMembers(100, {400});  // replaces
  EXPECT_EQ(db.GetLinkedEntities(5, &ids), 0);
  EXPECT_EQ(ids, Ids{30});
}

TEST_F(EntityLinks, GroupMembershipsAreAddedAndRemoved) {
  Database db;
  db.Links().SetGroupMembers(1, {10});
  db.Links().SetGroupMembers(2, {10, 20});
  // Element 10 is now both a member of groups 1 and 2 and a group itself, which is what the first
  // removal below depends on.
  db.Links().SetGroupMembers(10, {30});
  db.Links().AddToGroups(40, {1, 2, 3});  // 3 is no group
  EXPECT_EQ(db.Links().GroupLinks()[1], (std::set<uint64_t>{10, 40}));
  // Asked with count, since operator[] would itself create the empty group whose absence is being
  // checked.
  EXPECT_EQ(db.Links().GroupLinks().count(3), 0u);

  // A group goes as a whole; its own memberships stay.
  db.Links().RemoveGroupLinks(10);
  EXPECT_EQ(db.Links().GroupLinks().count(10), 0u);
  EXPECT_EQ(db.Links().GroupLinks()[2], (std::set<uint64_t>{10, 20, 40}));
  // An element that is no group leaves every group.
  db.Links().RemoveGroupLinks(40);
  EXPECT_EQ(db.Links().GroupLinks()[1], std::set<uint64_t>{10});
  EXPECT_EQ(db.Links().GroupLinks()[2], (std::set<uint64_t>{10, 20}));
}

TEST_F(EntityLinks, ValuesNumberSetsAndPointers) {
  Database db;
  db.Links().SetNumberData(1, 5);
  db.Links().SetNumberData(1, 0);  // keeps 5
  int32_t value = -1;
  EXPECT_TRUE(db.GetNumberData(1, &value));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(db.GetNumberData(2, &value));
  // A failed lookup leaves the caller's variable alone, so this is still the 5 from the earlier
  // call.
  EXPECT_EQ(value, 5);

  db.SetEntityValue(3, 1);
  db.SetEntityValue(3, 2);
  // Key 3 is now in two separate maps. Clearing the entity values must leave this one standing.
  db.Links().SetNumberValue(3, 9);
  EXPECT_EQ(db.GetEntityValueMap().at(3), 2);
  db.ClearEntityValues();
  EXPECT_TRUE(db.GetEntityValueMap().empty());
  EXPECT_EQ(db.Links().NumberValues().at(3), 9);

  int object = 0;
  // The map keeps the bare pointer and must not free it: the object lives on the test's stack.
  db.SetEntityData(4, &object);
  EXPECT_EQ(db.FindEntityData(4), &object);
  db.Links().RemoveEntityData(4);
  EXPECT_EQ(db.FindEntityData(4), nullptr);

  db.MarkNumber(6);
  EXPECT_TRUE(db.HasMarkedNumber(6));
  EXPECT_FALSE(db.HasMarkedNumber(7));
}

TEST_F(EntityLinks, NamedTextsKeepTheFirstRecordAndTheirSequence) {
  Database db;
  // The third field is the value and the fourth the number. Numbers are given out from 0 in order
  // of first insertion, so "b" gets 0 and "a" gets 1 although both ask for 7.
  db.SetNameText("b", {"b1", "b2", 11, 7});
  db.SetNameText("a", {"a1", "a2", 12, 7});
  db.SetNameText("b", {"other", "", 0, 0});
  const NameTextRecord* b = db.FindNameText("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text1, "b1");
  EXPECT_EQ(b->number, 0);  // the sequence number replaces the given one
  EXPECT_EQ(db.FindNameText("a")->number, 1);
  EXPECT_EQ(db.FindNameText("c"), nullptr);

  // Three blank records to begin with: a final size of two shows that the list is replaced, not
  // appended to.
  std::vector<NameTextRecord> list(3);
  db.Handover().CopyNameTexts(&list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text1, "a1");  // name order
  EXPECT_EQ(list[1].value, 11u);
}

TEST_F(EntityLinks, TheSortRecordIsCopiedOut) {
  Database db;
  const NameTextRecord group{Jp("配管"), "sub", 0x1234, 3};
  db.SetEntityGroup(100, &group);
  // A null group is accepted but leaves nothing to read, so 101 answers just like 102, which was
  // never set.
  db.SetEntityGroup(101, nullptr);
  NameTextRecord out;
  ASSERT_TRUE(db.GetSortRecord(100, &out));
  EXPECT_EQ(out.text1, group.text1);
  EXPECT_EQ(out.text2, "sub");
  EXPECT_EQ(out.value, 0x1234u);
  EXPECT_EQ(out.number, 3);
  EXPECT_FALSE(db.GetSortRecord(101, &out));
  EXPECT_FALSE(db.GetSortRecord(102, &out));
  EXPECT_EQ(out.text2, "sub");
}

TEST_F(DrawingInfo, OnlyTheGivenOutputsAreFilled) {
  Database db;
  // Set first to show later that InitDrawingInfo clears the drawing information but not the
  // external file name.
  db.File().ExternalFile() = "plan.dwg";
  db.SetDrawingInfo(12, "C:\\w\\", "PLAN.frm", {"1", "2"});
  db.SetDrawingInfo(13, "D:\\x\\", "ZU.frm", {"3"});

  std::string name;
  std::string path = "untouched";
  int32_t number = -1;
  // Each output may be null and is then skipped, so a caller can ask for the name alone.
  db.GetDrawingInfo(nullptr, nullptr, &name, nullptr);
  EXPECT_EQ(name, "ZU.frm");
  EXPECT_EQ(path, "untouched");
  std::vector<std::string> sheets{"old"};
  db.GetDrawingInfo(&number, &path, nullptr, &sheets);
  EXPECT_EQ(number, 13);
  EXPECT_EQ(path, "D:\\x\\");
  EXPECT_EQ(sheets, std::vector<std::string>{"3"});  // only the second list

  db.Handover().InitDrawingInfo();
  db.GetDrawingInfo(&number, &path, &name, &sheets);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(path, "");
  EXPECT_EQ(name, "");
  EXPECT_TRUE(sheets.empty());
  EXPECT_EQ(db.File().ExternalFile(), "plan.dwg");
}

// ---------------------------------------------------------------------------
// Deleting an element's entities.

class DeleteLinkedEntitiesTest : public documenttest::ReadDrawingFixture {
 protected:
  // Makes an entity that is not yet in the store; Store numbers and inserts it. The word goes into
  // layerHigh, which the deletion later records as the element's number data.
  static Index* NewPart(int32_t classNo, uint32_t word = 0) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
    e->layer = 1;
    e->layerHigh = word;
    e->classNo = static_cast<uint16_t>(classNo);
    return e;
  }

  // Stores the entities as one group (when more than one), in the given
  // order; their ids.
  static std::vector<EntityId> Store(std::initializer_list<Index*> entities) {
    Index* chain = nullptr;
    Index* tail = nullptr;
    for (Index* e : entities) {
      if (tail) {
        tail->next = e;
        e->prev = tail;
      } else {
        chain = e;
      }
      tail = e;
    }
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    if (entities.size() > 1) {
      EXPECT_EQ(SetGroupLinks(chain), 0);
    }
    // The ids are gathered before the insertion because the store chains its entities through the
    // same next pointers, and a later walk could run on into older ones.
    std::vector<EntityId> ids;
    for (Index* e = chain; e; e = e->next) ids.push_back(EntityIdOf(*e));
    InsertEntityChain(chain);
    return ids;
  }

  static bool Visible(EntityId id) { return IndexMapFind(id) != nullptr; }

  // The deletion as a command of its own.
  int DeleteInCommand(uint64_t element) {
    // The command boundary makes the whole deletion one step, so that a single Undo(1) brings
    // everything back.
    EXPECT_EQ(db_.BeginCommand("delete"), 1);
    const int result = db_.DeleteLinkedEntities(element);
    db_.EndCommand(0);
    return result;
  }
};

TEST_F(DeleteLinkedEntitiesTest, AnElementWithoutLinksDeletesNothing) {
  Store({NewPart(51)});
  // New records go in front of the head, so an unchanged head shows that nothing was written to
  // the store.
  Index* head = CurrentStore().StoreHead;
  EXPECT_EQ(db_.DeleteLinkedEntities(0), 0);
  EXPECT_EQ(db_.DeleteLinkedEntities(100), 0);
  EXPECT_EQ(CurrentStore().StoreHead, head);
}

TEST_F(DeleteLinkedEntitiesTest, TheEntitiesGoWithTheirGroupsAsOneStep) {
  const std::vector<EntityId> group = Store({NewPart(51, 42), NewPart(52, 0)});
  const std::vector<EntityId> single = Store({NewPart(51, 0)});
  const std::vector<EntityId> other = Store({NewPart(51, 0)});
  db_.AddEntityLink(100, group[0]);
  db_.AddEntityLink(100, single[0]);
  db_.AddEntityLink(200, other[0]);
  // Element 200 is in the group of 100, yet its entity must survive: deletion follows the store's
  // entity groups, not the groups of elements.
  db_.Links().SetGroupMembers(100, {200});
  db_.Links().SetGroupMembers(300, {100});
  int object = 0;
  db_.SetEntityData(single[0], &object);
  SetEntityDataMapsEnabled(true);

  EXPECT_EQ(DeleteInCommand(100), 1);
  EXPECT_FALSE(Visible(group[0]));
  EXPECT_FALSE(Visible(group[1]));  // the group member too
  EXPECT_FALSE(Visible(single[0]));
  EXPECT_TRUE(Visible(other[0]));
  // The setter returns the former state, so this call reads the switch while leaving it on.
  EXPECT_TRUE(SetEntityDataMapsEnabled(true));  // switched on again

  // The links, the element's own group and the entity data are gone; the
  // element's other memberships stay.
  Ids ids;
  db_.GetEntityLinks(100, &ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(db_.FindEntityLink(single[0]), 0u);
  EXPECT_EQ(db_.Links().GroupLinks().count(100), 0u);
  EXPECT_EQ(db_.Links().GroupLinks()[300], std::set<uint64_t>{100});
  EXPECT_EQ(db_.FindEntityData(single[0]), nullptr);
  int32_t word = 0;
  ASSERT_TRUE(db_.GetNumberData(100, &word));
  // The 42 comes from the layerHigh of group[0]. The linked single entity carries 0, which does
  // not displace it, in line with SetNumberData keeping a stored value when given zero.
  EXPECT_EQ(word, 42);

  db_.Undo(1);
  EXPECT_TRUE(Visible(group[0]));
  EXPECT_TRUE(Visible(group[1]));
  EXPECT_TRUE(Visible(single[0]));
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(DeleteLinkedEntitiesTest, RoutesTakeTheirNamedPartsWithThem) {
  // The parts are stored one by one, so no entity group ties them to the routes; they can be
  // reached only through the ids in the routes' subrecords. The last one has the same class but is
  // named nowhere.
  const EntityId valve = Store({NewPart(77)})[0];
  const EntityId flange = Store({NewPart(77)})[0];
  const EntityId elbow = Store({NewPart(77)})[0];
  const EntityId kept = Store({NewPart(77)})[0];

  Index* route = NewPart(91);
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&valve, &valve}), 0);  // named twice
  Index* branch = NewPart(92);
  JointRecord joint{};
  joint.bziidx = flange;
  DuctRecord duct{};
  duct.bziidx = elbow;
  ASSERT_EQ(AddSubrecords(branch, kKindJoint, {&joint}), 0);
  ASSERT_EQ(AddSubrecords(branch, kKindDuct, {&duct}), 0);
  const EntityId routeId = Store({route})[0];
  const EntityId branchId = Store({branch})[0];
  db_.AddEntityLink(100, routeId);
  db_.AddEntityLink(100, branchId);

  EXPECT_EQ(DeleteInCommand(100), 1);
  for (EntityId id : {routeId, branchId, valve, flange, elbow}) EXPECT_FALSE(Visible(id)) << std::hex << id;
  EXPECT_TRUE(Visible(kept));

  // The step comes back whole, without a broken history.
  db_.Undo(1);
  for (EntityId id : {routeId, branchId, valve, flange, elbow}) EXPECT_TRUE(Visible(id)) << std::hex << id;
  db_.Redo(1);
  EXPECT_FALSE(Visible(valve));
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(DeleteLinkedEntitiesTest, APartInTheRoutesOwnGroupIsDeletedOnce) {
  // The part can be reached in two ways, as a member of the route's group and through the id in
  // its subrecord.
  const std::vector<EntityId> group = Store({NewPart(91), NewPart(77)});
  Index* route = nullptr;
  // The part's id exists only after Store, so the route is changed afterwards: copied, extended
  // and committed again under the same id.
  ASSERT_EQ(CopyEntityByNumber(group[0], &route), 0);
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&group[1]}), 0);
  ASSERT_EQ(CommitEntity(route, kCommitAdd), 0);
  db_.AddEntityLink(100, group[0]);

  EXPECT_EQ(DeleteInCommand(100), 1);
  EXPECT_FALSE(Visible(group[0]));
  EXPECT_FALSE(Visible(group[1]));
  db_.Undo(1);
  EXPECT_TRUE(Visible(group[0]));
  EXPECT_TRUE(Visible(group[1]));
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(DeleteLinkedEntitiesTest, LinksOfEntitiesAlreadyGoneAreStillRemoved) {
  const EntityId gone = Store({NewPart(51)})[0];
  DeleteEntityByNumber(gone);
  db_.AddEntityLink(100, gone);
  Index* head = CurrentStore().StoreHead;
  // The result is 1 because the element had links, even though no entity was left to delete and
  // the head stays where it was.
  EXPECT_EQ(db_.DeleteLinkedEntities(100), 1);
  EXPECT_EQ(CurrentStore().StoreHead, head);
  EXPECT_EQ(db_.FindEntityLink(gone), 0u);
  int32_t word = 0;
  // With no live entity to take a word from, no number is recorded for the element.
  EXPECT_FALSE(db_.GetNumberData(100, &word));
}

TEST_F(DeleteLinkedEntitiesTest, PendingLabelGroupsAreDeleted) {
  const std::vector<EntityId> label = Store({NewPart(56), NewPart(51)});
  const EntityId other = Store({NewPart(56)})[0];
  // One pending member is enough to take its whole group, here label[0] too. The other entity of
  // class 56 is not pending and stays.
  db_.AddPendingNumber(label[1]);
  db_.AddPendingNumber(MakeEntityId(999, 1, 1));  // not in the drawing
  db_.DeletePendingGroups();
  EXPECT_FALSE(Visible(label[0]));
  EXPECT_FALSE(Visible(label[1]));
  EXPECT_TRUE(Visible(other));
  // The list is emptied completely, including the id that matched no entity.
  EXPECT_TRUE(db_.Links().PendingNumbers().empty());
}

}  // namespace
