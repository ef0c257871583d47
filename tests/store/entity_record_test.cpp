/*
 * Checks how entity records and their subrecord nodes are allocated, identified, copied and freed.
 * Ids are packed from the record's first two words and turned into text or a 32-bit short form.
 * Nodes carry their value, and for some kinds a variable tail, in memory they own, so clones and
 * chain copies stand apart from their source. The later tests share the current store and an
 * allocation budget that makes the n-th allocation fail, which shows that partial copies are
 * cleaned up.
 */
#include <cstring>
#include <string>

#include "store_test_support.h"

namespace {

using storeRecords = StoreFixture;

TEST_F(storeRecords, NewRecordIsZero) {
  EntityPtr e = NewTestEntity();
  ASSERT_TRUE(e);
  // Starts nonzero so that the zero expected below must have been written by the call.
  EntityId id = 1;
  EXPECT_EQ(GetEntityId(e.get(), &id), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(e->stat, 0);
  EXPECT_EQ(e->firstSubrecord, nullptr);
  EXPECT_EQ(e->lastSubrecord, nullptr);
  EXPECT_EQ(e->prev, nullptr);
  EXPECT_EQ(e->older, nullptr);
  EXPECT_EQ(GetIdModeNo(id), 0);
  EXPECT_EQ(GetIdMode(id), 0);
}

TEST_F(storeRecords, EntityIdIsTheFirstTwoWords) {
  EntityPtr e = NewTestEntity();
  e->no = 0x89abcdef;
  // Mode 2 sits in the top two bits, mode number 7 in the six below them, and the low bits extend
  // the number: 0x12345 above the 32 bits of `no` gives 0x1234589abcdef. The delete bit stays out
  // of the number.
  e->flags = (2u << 30) | (7u << 24) | kFlagsDelBit | 0x12345;
  EntityId id = 0;
  ASSERT_EQ(GetEntityId(e.get(), &id), 0);
  EXPECT_EQ(GetIdNumber(id), 0x1234589abcdefull);
  EXPECT_EQ(GetIdModeNo(id), 7);
  EXPECT_EQ(GetIdMode(id), 2);
  EXPECT_TRUE(id & kIdDelBit);
  EXPECT_EQ(MakeEntityId(0x1234589abcdefull, 2, 7) | kIdDelBit, id);

  // A null entity gives an error and also clears the output, so the old 5 can't be mistaken for an
  // id.
  id = 5;
  EXPECT_EQ(GetEntityId(nullptr, &id), static_cast<DbStatus>(0xd1017100u));
  EXPECT_EQ(id, 0u);
}

TEST_F(storeRecords, FormatEntityNumber) {
  struct Case {
    EntityId id;
    const char* line;
  } cases[] = {
      {MakeEntityId(0x7fffff, 1, 5), "N457fffff\n"},
      {MakeEntityId(0x800000, 1, 5), "N4500000000800000\n"},
      {MakeEntityId(1, 0, 0), "N00000001\n"},
      {MakeEntityId(0x7fffff, 3, 63) | kIdDelBit, "Nffffffff\n"},
      {MakeEntityId(kIdNumberMask, 3, 63), "Nff7fffffffffffff\n"},
      {MakeEntityId(0x800000, 1, 2), "N4200000000800000\n"},
  };
  // The leading byte is mode * 64 + mode number, so mode 1 with number 5 gives 0x45. Numbers up to
  // 0x7fffff take the eight-digit form; 0x800000 would run into the delete bit there, so it gets
  // sixteen digits.
  for (const Case& c : cases) {
    char text[kEntityNumberTextSize];
    EXPECT_EQ(FormatEntityNumber(c.id, text, sizeof text), 0);
    EXPECT_STREQ(text, c.line);
  }
}

TEST_F(storeRecords, FormatEntityNumberRefusesASmallBuffer) {
  char text[kEntityNumberTextSize + 4];
  std::memset(text, 'x', sizeof text);
  // The size passed is one byte short although the array is larger, so an overrun would show in
  // the 'x' filling. On refusal only a terminator is written.
  EXPECT_EQ(FormatEntityNumber(MakeEntityId(0x800000, 1, 5), text, kEntityNumberTextSize - 1), -1);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], 'x');
}

TEST_F(storeRecords, ShortIdFormRoundTrips) {
  const EntityId ids[] = {MakeEntityId(0x7fffff, 1, 5), MakeEntityId(1, 3, 63) | kIdDelBit, MakeEntityId(0x123, 0, 0)};
  for (EntityId id : ids) {
    ASSERT_TRUE(HasShortEntityId(id));
    EXPECT_EQ(EntityIdFromShort(ShortEntityId(id)), id);
  }
  EXPECT_EQ(ShortEntityId(MakeEntityId(0x7fffff, 1, 5)), 0x457fffffu);
  EXPECT_FALSE(HasShortEntityId(MakeEntityId(0x800000, 0, 0)));
}

TEST_F(storeRecords, TextNodeHoldsTheTextAndItsZero) {
  // For a text the length argument is ignored: 999 is passed, yet the node's length is 4, three
  // characters and the zero.
  SubrecordNode* node = AllocSubrecord(kKindString, 999, "abc");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, static_cast<uint32_t>(kKindString));
  EXPECT_EQ(node->length, 4);
  EXPECT_EQ(node->data, static_cast<void*>(node + 1));
  EXPECT_EQ(static_cast<char*>(node->data)[3], '\0');
  EXPECT_STREQ(static_cast<char*>(node->data), "abc");
  EXPECT_EQ(node->next, nullptr);
  FreeSubrecord(node);
}

TEST_F(storeRecords, PtextNodeKeepsItsTextBehindTheBlock) {
  for (const char* text : {"", "x", "a longer text of the ptext"}) {
    PText block{};
    block.h = 2.5;
    block.text = const_cast<char*>(text);
    SubrecordNode* node = AllocSubrecord(kKindPtext, 216, &block);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->length, 216);
    auto* stored = static_cast<PText*>(node->data);
    // The text is copied behind the 216-byte block and the pointer is redirected to that copy. The
    // node's length stays 216, so it doesn't tell how long the tail is. An empty text still gets a
    // valid pointer to its zero.
    EXPECT_EQ(stored->text, reinterpret_cast<char*>(stored) + 216);
    EXPECT_STREQ(stored->text, text);
    EXPECT_EQ(stored->h, 2.5);
    FreeSubrecord(node);
  }
}

TEST_F(storeRecords, SpolylineNodeKeepsItsPointsBehindTheBlock) {
  SPolylinePoint points[3] = {};
  for (int i = 0; i < 3; ++i) points[i].x = i + 1;
  SPolyline block{};
  block.cnt = 3;
  block.p = points;
  SubrecordNode* node = AllocSubrecord(kKindSpolyline, 48, &block);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->length, 48);
  auto* stored = static_cast<SPolyline*>(node->data);
  EXPECT_EQ(reinterpret_cast<char*>(stored->p), reinterpret_cast<char*>(stored) + 48);
  EXPECT_EQ(stored->p[2].x, 3.0);
  FreeSubrecord(node);

  // With a count of zero the stored pointer becomes null, even though the source block still
  // points at the array.
  block.cnt = 0;
  node = AllocSubrecord(kKindSpolyline, 48, &block);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<SPolyline*>(node->data)->p, nullptr);
  FreeSubrecord(node);
}

TEST_F(storeRecords, FixedNodeCopiesTheKindsSize) {
  Loc loc{1, 2, 3};
  SubrecordNode* node = AllocSubrecord(kKindLoc, 24, &loc);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->length, 24);
  EXPECT_EQ(std::memcmp(node->data, &loc, sizeof loc), 0);
  FreeSubrecord(node);
  // A short source is read no further than its length; the rest is zero.
  double x = 7;
  node = AllocSubrecord(kKindLoc, 8, &x);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->length, 24);
  EXPECT_EQ(static_cast<Loc*>(node->data)->x, 7.0);
  EXPECT_EQ(static_cast<Loc*>(node->data)->z, 0.0);
  FreeSubrecord(node);
}

TEST_F(storeRecords, UnknownKindsGetNoNode) {
  Loc loc{};
  // A valid source and length don't help: the kind alone decides, and the caller must be ready for
  // null.
  for (int32_t kind : {0, -1, 187, 1000}) EXPECT_EQ(AllocSubrecord(kind, 24, &loc), nullptr) << kind;
}

TEST_F(storeRecords, CloneCopiesIdentityAndSubrecordsButNotStateOrLinks) {
  Index* chain = MakeChain(2);
  Index* e = chain->next;  // has a predecessor
  e->flags = (1u << 30) | (3u << 24);
  e->layer = 12;
  e->layerHigh = 4;
  e->classNo = 7;
  e->variant = 9;
  e->spare = 0x55;
  // Set nonzero, like the links, so that the clone's zero shows a reset and not a copied default.
  e->stat = 1;
  e->older = chain;
  ASSERT_EQ(AddSubrecords(e, kKindString, {"name"}), 0);

  EntityPtr clone(CloneEntity(e));
  ASSERT_TRUE(clone);
  EXPECT_EQ(EntityIdOf(*clone), EntityIdOf(*e));
  EXPECT_EQ(clone->layer, 12);
  EXPECT_EQ(clone->layerHigh, 4u);
  EXPECT_EQ(clone->classNo, 7);
  EXPECT_EQ(clone->variant, 9);
  EXPECT_EQ(clone->spare, 0x55);
  EXPECT_EQ(clone->stat, 0);
  EXPECT_EQ(clone->prev, nullptr);
  EXPECT_EQ(clone->older, nullptr);
  // Kind 0 counts subrecords of all kinds: the point from MakeChain and the added name. Positions
  // count from 1, so the name is number 2.
  EXPECT_EQ(CountSubrecords(clone.get(), 0), 2);
  EXPECT_EQ(GetNthSubrecordKind(clone.get(), 2), kKindString);
  EXPECT_EQ(FirstLocX(clone.get()), 2.0);
  EXPECT_NE(clone->firstSubrecord, e->firstSubrecord);
  FreeEntityChain(chain);
}

TEST_F(storeRecords, OutOfMemoryLeavesNothingBehind) {
  // Each record brings one point node. With two texts added, the first needs 1 + 3 = 4 allocations
  // and the others 2 each, so the whole chain takes 4 + 2 + 2 = 8.
  Index* chain = MakeChain(3);
  ASSERT_EQ(AddSubrecords(chain, kKindString, {"a", "b"}), 0);
  // Every failing allocation of a clone (record and three nodes) and of a
  // chain copy (eight allocations) frees what was built so far.
  for (int budget = 0; budget < 4; ++budget) {
    // The budget is the number of allocations that succeed before one fails, and it must be set
    // anew before each attempt.
    FailStoreAllocationsAfterForTest(budget);
    EXPECT_EQ(CloneEntity(chain), nullptr) << budget;
  }
  FailStoreAllocationsAfterForTest(4);
  EntityPtr clone(CloneEntity(chain));
  EXPECT_TRUE(clone);
  for (int budget = 0; budget < 8; ++budget) {
    FailStoreAllocationsAfterForTest(budget);
    // A non-null start value shows that a failed copy clears the output pointer.
    Index* copy = reinterpret_cast<Index*>(1);
    EXPECT_EQ(CopyEntityChain(chain, &copy), static_cast<DbStatus>(0xd1413100u)) << budget;
    EXPECT_EQ(copy, nullptr);
  }
  FailStoreAllocationsAfterForTest(8);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityChain(chain, &copy), 0);
  EXPECT_EQ(ChainLength(copy), 3);
  EXPECT_EQ(copy->next->prev, copy);
  EXPECT_EQ(FirstLocX(copy->next->next), 3.0);
  FreeEntityChain(copy);
  FreeEntityChain(chain);

  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(AllocEntity(), nullptr);
}

TEST_F(storeRecords, ResetFreesTheStoreWithItsUndoneVersions) {
  // Two undone versions in front of the head, two behind it: the sanitizer
  // build reports any of them that is not freed.
  Index* chain = MakeChain(4);
  // The head is the third of four records, so the two before it are reached only by walking back
  // through `prev`; freeing forward from the head would leak them.
  CurrentStore().StoreHead = chain->next->next;
  CurrentStore().MaxNumberTable[65] = 4;
  SetDefaultChildCopy(ChildCopy::kDeep, CurrentStore());
  ResetStoreState();
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 0);
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);
}

TEST_F(storeRecords, FreeStoreFreesFromTheHead) {
  CurrentStore().StoreHead = MakeChain(3);
  EXPECT_EQ(FreeStore(), 0);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  // Null is accepted by all four calls below, so cleanup code may pass an empty pointer without
  // checking.
  EXPECT_EQ(FreeEntity(nullptr), 0);
  EXPECT_EQ(FreeEntityChain(nullptr), 0);
  FreeSubrecord(nullptr);
  EXPECT_EQ(DbFree(nullptr), 0);
}

}  // namespace
