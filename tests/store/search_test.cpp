/*
 * Checks the store searches and the mask test against small stores and chains built by hand. The
 * searchStore tests make e_[9] the store's head and mostly drive the searches through Pass, which
 * hands the cursor and id of one call to the next until a status ends the pass. The mask tests
 * fill the current store's tables and ask IsEntityMasked directly. The chain tests pass a head to
 * the lookups themselves and free that chain in their own TearDown. The current store and
 * PickLayerSwitch are shared state, so the fixture resets the store layer before and after each
 * test.
 */
#include "store/search.h"

#include <cstring>
#include <vector>

#include "store/display_masks.h"
#include "store/pick_layer_switch.h"
#include "store_test_support.h"

namespace {

// Packs mode into the top two bits and modeno into the six bits below them: mode 1 with modeno 2
// gives 0x42000000. A modeno of 64 or more would run into the mode bits.
uint32_t Flags(int32_t mode, int32_t modeno) {
  // The cast comes before the shift because mode 2 reaches bit 31, which a signed 32-bit value has
  // no room for: 2 << 30 is 0x80000000.
  return static_cast<uint32_t>(mode) << 30 | static_cast<uint32_t>(modeno) << 24;
}

// The entity comes back unlinked and belongs to the caller, who must put it in a chain that gets
// freed or wrap it in an EntityPtr.
Index* SearchMakeEntity(uint32_t number, int32_t mode, int32_t modeno, int32_t classNo, int32_t layer) {
  Index* e = AllocEntity();
  e->no = number;
  // Assigns the whole word, so Hide has to be called after this and not before.
  e->flags = Flags(mode, modeno);
  e->classNo = static_cast<uint16_t>(classNo);
  e->layer = layer;
  return e;
}

// Sets the one bit and keeps the others, so a hidden version still has its mode and modeno and
// would match a filter if the search didn't test for visibility.
void Hide(Index* e) { e->flags |= kFlagsDelBit; }

// Links the entities into one chain in the order given (head first).
Index* Link(std::initializer_list<Index*> entities) {
  Index* head = nullptr;
  Index* tail = nullptr;
  for (Index* e : entities) {
    // The first entity gets a null prev, since tail is still null then. The next of the last one
    // is not written here and stays as AllocEntity left it.
    e->prev = tail;
    if (tail)
      tail->next = e;
    else
      head = e;
    tail = e;
  }
  return head;
}

// A store built by hand, newest first: numbers 9 (the head) down to 1, the
// hidden versions 7 and 4 among them, and one undone version (number 10,
// hidden) in front of the head. Every entity has layer 1 unless told.
class searchStore : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Class, layer, mode and modeno are the same as those of number 9, so only its place in front
    // of the head and its hidden bit keep number 10 out of the results.
    undone_ = SearchMakeEntity(10, 1, 1, 75, 1);
    Hide(undone_);
    e_[9] = SearchMakeEntity(9, 1, 1, 75, 1);
    e_[8] = SearchMakeEntity(8, 1, 2, 76, 2);
    e_[7] = SearchMakeEntity(7, 1, 1, 75, 1);
    Hide(e_[7]);
    // Numbers 6 and 5 have mode 0. Modeno 3 and modeno 0 tell them apart, which the mode 0 /
    // modeno 0 case below depends on.
    e_[6] = SearchMakeEntity(6, 0, 3, 75, 2);
    e_[5] = SearchMakeEntity(5, 0, 0, 2, 1);
    e_[4] = SearchMakeEntity(4, 1, 1, 76, 1);
    Hide(e_[4]);
    e_[3] = SearchMakeEntity(3, 2, 2, 76, 1);
    e_[2] = SearchMakeEntity(2, 1, 2, 75, 2);
    e_[1] = SearchMakeEntity(1, 1, 1, 75, 1);
    const Loc loc{1, 2, 3};
    ASSERT_EQ(AddSubrecords(e_[8], kKindLoc, {&loc}), 0);
    ASSERT_EQ(AddSubrecords(e_[2], kKindLoc, {&loc}), 0);
    // Number 7 is hidden but carries a loc as well, so an attribute search that ignored the hidden
    // bit would return 8, 7, 2 instead of 8, 2.
    ASSERT_EQ(AddSubrecords(e_[7], kKindLoc, {&loc}), 0);
    // The returned front of the chain is not needed: the head of the store is the second entity,
    // and undone_ is reached from it through prev.
    Link({undone_, e_[9], e_[8], e_[7], e_[6], e_[5], e_[4], e_[3], e_[2], e_[1]});
    CurrentStore().StoreHead = e_[9];  // ResetStoreLayer frees from the undone front
  }

  using Search = DbStatus (*)(int32_t direction, EntityId* id, Index** cursor);

  // The numbers a full pass finds: direction `first`, then `step` until the
  // search reports the end (which it must do with a cleared cursor).
  static std::vector<uint32_t> Pass(Search search, int32_t first, int32_t step) {
    // Works for a forward pass (first, then next) and a backward one (last, then previous). The
    // same cursor and id variables go through all the calls, as the step directions continue from
    // the cursor.
    std::vector<uint32_t> found;
    Index* cursor = nullptr;
    EntityId id = 0;
    DbStatus s = search(first, &id, &cursor);
    // The limit of 20 is above the number of entities in the store. A search that went round in
    // circles would leave the loop with s still 0, and the IsDbStatus check after it would fail.
    for (; s == 0 && found.size() < 20; s = search(step, &id, &cursor)) {
      // Id and cursor are two answers to the same question, so they must name the same entity
      // after each find.
      EXPECT_EQ(id, EntityIdOf(*cursor));
      found.push_back(cursor->no);
    }
    EXPECT_TRUE(IsDbStatus(s));
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(id, 0u);
    return found;
  }

  Index* undone_ = nullptr;
  // Indexed by entity number, so e_[7] is number 7 and slot 0 stays null. The store owns the
  // entities once SetUp has set the head; these are plain pointers for comparing.
  Index* e_[10] = {};
};

using Numbers = std::vector<uint32_t>;

// Forward starts at the head, the newest entity, and runs to number 1; backward starts at the tail
// and stops at 9. The hidden numbers 10, 7 and 4 are missing both ways.
TEST_F(searchStore, FindEntityVisitsEveryVisibleEntityOnceInBothDirections) {
  // The lambdas fix the filter arguments and capture nothing, which lets them convert to the plain
  // function pointer Search. The three zeros are mask flags, class and layer, and here they mean
  // no masking and no filter.
  auto all = [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 0, 0, 0, id, c); };
  EXPECT_EQ(Pass(all, kSearchFirst, kSearchNext), (Numbers{9, 8, 6, 5, 3, 2, 1}));
  EXPECT_EQ(Pass(all, kSearchLast, kSearchPrevious), (Numbers{1, 2, 3, 5, 6, 8, 9}));

  Index* cursor = nullptr;
  EntityId id = 0;
  ASSERT_EQ(FindEntity(kSearchFirst, 0, 0, 0, &id, &cursor), 0);
  EXPECT_EQ(cursor, e_[9]);
  EXPECT_EQ(id, EntityIdOf(*e_[9]));
}

// Each row is run in both directions. Class and layer 0 mean any, but mode and modeno are compared
// even when they are 0, so mode 0 / modeno 0 finds number 5 alone and not number 6, whose modeno
// is 3.
TEST_F(searchStore, FiltersSelectTheEntitiesTheyName) {
  struct Case {
    const char* what;
    Search search;
    Numbers expected;
  } cases[] = {
      {"class 75", [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 0, 75, 0, id, c); }, {9, 6, 2, 1}},
      {"layer 2", [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 0, 0, 2, id, c); }, {8, 6, 2}},
      {"class 75 on layer 2",
       [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 0, 75, 2, id, c); },
       {6, 2}},
      {"mode 1 / modeno 2",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityMasked(d, 0, 1, 2, 0, 0, id, c); },
       {8, 2}},
      {"mode 0 / modeno 0 has no wildcard",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityMasked(d, 0, 0, 0, 0, 0, id, c); },
       {5}},
      {"mode 1 / modeno 1, class 75, layer 1",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityMasked(d, 0, 1, 1, 75, 1, id, c); },
       {9, 1}},
      {"with a loc",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityByAttributes(d, 0, 0, 0, kKindLoc, id, c); },
       {8, 2}},
      {"class 75 with a loc",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityByAttributes(d, 0, 75, 0, kKindLoc, id, c); },
       {2}},
      {"kind 0 means any",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityByAttributes(d, 0, 76, 0, 0, id, c); },
       {8, 3}},
      {"by kind: mode 2 / modeno 2",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityByKind(d, 2, 2, 0, id, c); },
       {3}},
      {"by kind: mode 1 / modeno 1, class 75",
       [](int32_t d, EntityId* id, Index** c) { return FindEntityByKind(d, 1, 1, 75, id, c); },
       {9, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pass(c.search, kSearchFirst, kSearchNext), c.expected);
    // Only the forward order is written in the table. The backward pass has to give the same
    // numbers turned round, for example 9, 6, 2, 1 becomes 1, 2, 6, 9.
    Numbers reversed(c.expected.rbegin(), c.expected.rend());
    EXPECT_EQ(Pass(c.search, kSearchLast, kSearchPrevious), reversed);
  }
}

// A step needs a cursor to start from, and a direction outside the four known ones fails with or
// without one. The failure is the same status that an ordinary end of the search gives, so callers
// can't tell the two apart by the status.
TEST_F(searchStore, BadDirectionsAndCursorsFailAtOnce) {
  struct Case {
    int32_t direction;
    bool cursorSet;
  } cases[] = {{kSearchNext, false}, {kSearchPrevious, false}, {4, true}, {-1, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Index* cursor = c.cursorSet ? e_[8] : nullptr;
    // Starts at 77 so that the check for 0 shows the failing call cleared it.
    EntityId id = 77;
    EXPECT_EQ(static_cast<uint32_t>(FindEntity(c.direction, 0, 0, 0, &id, &cursor)), 0xd1201100u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(id, 0u);
    // The failing call before this one cleared the cursor, so the start value of the case has to
    // be put back before each further search.
    cursor = c.cursorSet ? e_[8] : nullptr;
    // The masked search shares its status with FindEntity, while the searches by attributes and by
    // kind each have their own.
    EXPECT_EQ(static_cast<uint32_t>(FindEntityMasked(c.direction, 0, 1, 1, 0, 0, &id, &cursor)), 0xd1201100u);
    cursor = c.cursorSet ? e_[8] : nullptr;
    EXPECT_EQ(static_cast<uint32_t>(FindEntityByAttributes(c.direction, 0, 0, 0, 0, &id, &cursor)), 0xd1203100u);
    EXPECT_EQ(cursor, nullptr);
    cursor = c.cursorSet ? e_[8] : nullptr;
    EXPECT_EQ(static_cast<uint32_t>(FindEntityByKind(c.direction, 1, 1, 0, &id, &cursor)), 0xd1033100u);
    EXPECT_EQ(cursor, nullptr);
  }
  // No cursor variable at all.
  EXPECT_EQ(static_cast<uint32_t>(FindEntity(kSearchFirst, 0, 0, 0, nullptr, nullptr)), 0xd1201100u);
  // The id is optional.
  Index* cursor = nullptr;
  EXPECT_EQ(FindEntity(kSearchFirst, 0, 0, 0, nullptr, &cursor), 0);
  EXPECT_EQ(cursor, e_[9]);
}

// Only the entity moved to has to be visible, not the one the cursor stands on. From 7, next goes
// down to 6 and previous goes up to 8, so a caller may hide the entity it has just been given and
// carry on.
TEST_F(searchStore, ACursorOnAHiddenVersionStillMovesOn) {
  Index* cursor = e_[7];
  EntityId id = 0;
  ASSERT_EQ(FindEntity(kSearchNext, 0, 0, 0, &id, &cursor), 0);
  EXPECT_EQ(cursor, e_[6]);
  cursor = e_[7];
  ASSERT_EQ(FindEntity(kSearchPrevious, 0, 0, 0, &id, &cursor), 0);
  EXPECT_EQ(cursor, e_[8]);
}

TEST_F(searchStore, AnEmptyStoreFindsNothing) {
  // The entities made in SetUp are freed here, so e_ and undone_ must not be followed for the rest
  // of the test.
  ResetStoreLayer();
  Index* cursor = nullptr;
  EntityId id = 0;
  EXPECT_EQ(static_cast<uint32_t>(FindEntity(kSearchFirst, 0, 0, 0, &id, &cursor)), 0xd1201100u);
  EXPECT_EQ(static_cast<uint32_t>(FindEntity(kSearchLast, 0, 0, 0, &id, &cursor)), 0xd1201100u);
}

// The second search argument is a set of bits compared with the table entries. Flag 1 drops layer
// 2 (8, 6 and 2), flag 2 drops class 75 (9, 6, 2 and 1), and 0 leaves the masks out although the
// tables are still filled.
TEST_F(searchStore, MaskFlagsPassOverHiddenEntities) {
  CurrentStore().LayerMaskTable[2] = 1;    // hides layer 2 for flag 1
  CurrentStore().EntityMaskTable[75] = 2;  // hides class 75 for flag 2
  auto masked1 = [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 1, 0, 0, id, c); };
  auto masked2 = [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 2, 0, 0, id, c); };
  auto unmasked = [](int32_t d, EntityId* id, Index** c) { return FindEntity(d, 0, 0, 0, id, c); };
  EXPECT_EQ(Pass(masked1, kSearchFirst, kSearchNext), (Numbers{9, 5, 3, 1}));
  EXPECT_EQ(Pass(masked2, kSearchFirst, kSearchNext), (Numbers{8, 5, 3}));
  EXPECT_EQ(Pass(unmasked, kSearchFirst, kSearchNext), (Numbers{9, 8, 6, 5, 3, 2, 1}));
  auto attributes = [](int32_t d, EntityId* id, Index** c) {
    return FindEntityByAttributes(d, 1, 0, 0, kKindLoc, id, c);
  };
  // The only visible entities with a loc are 8 and 2. Both are on layer 2, so flag 1 leaves
  // nothing and the first call already reports the end.
  EXPECT_TRUE(Pass(attributes, kSearchFirst, kSearchNext).empty());
}

// ---------------------------------------------------------------------------
// The mask test.

class searchMasks : public StoreFixture {};

TEST_F(searchMasks, IsEntityMaskedCombinesEveryMask) {
  // The index is the type index, worked out from class and variant together, and not the class
  // number: class 91 with variant 1 is entry 100, while variant 0 of the same class does not hit
  // it.
  CurrentStore().EntityMaskTable[100] = 1;        // kan.1 (class 91, variant 1)
  CurrentStore().LayerMaskTable[5] = 1;           // layer 5, flag 1
  CurrentStore().LayerMaskTable[6] = 2;           // layer 6, flag 2
  CurrentStore().ModelDrawMaskTable[1] = 1;       // model mask entry 1
  CurrentStore().ModelDrawMaskTable[2] = 1;       // model mask entry 2: never tested
  // One table serves both tests, with the draw entries starting at 64. Modeno 7 of mode 0
  // therefore reads entry 71, and the same modeno in mode 1 does not.
  CurrentStore().ModelDrawMaskTable[64 + 7] = 1;  // draw mask entry 7
  struct Case {
    const char* what;
    // Here flags is the argument of the mask test, not the flags word of the entity.
    // PickLayerSwitch changes only how the layer entry is read: with flags 1 it looks at bit 2, so
    // layer 5 (entry 1) shows and layer 6 (entry 2) hides.
    int32_t mode, modeno, classNo, variant, layer, flags, pickSwitch;
    // Inputs that can't be tested, such as layer 0, layer 1550, class 0 or flags 4, count as
    // masked and give 1.
    int32_t expected;
  } cases[] = {
      {"nothing masked", 1, 2, 75, 0, 1, 1, 0, 0},
      {"layer 0 cannot be tested", 1, 2, 75, 0, 0, 1, 0, 1},
      {"layer 1550 cannot be tested", 2, 2, 75, 0, 1550, 1, 0, 1},
      {"class 0 has no type", 1, 2, 0, 0, 1, 1, 0, 1},
      {"flags 4 cannot be tested", 1, 2, 75, 0, 1, 4, 0, 1},
      {"entity mask by type index", 1, 2, 91, 1, 1, 1, 0, 1},
      {"entity mask, other bit", 1, 2, 91, 1, 1, 2, 0, 0},
      {"base type of the class is not the variant", 1, 2, 91, 0, 1, 1, 0, 0},
      {"layer mask", 1, 2, 75, 0, 5, 1, 0, 1},
      {"layer mask, other bit", 1, 2, 75, 0, 5, 2, 0, 0},
      {"pick switch: flag 1 reads bit 2 of the layer", 1, 2, 75, 0, 5, 1, 1, 0},
      {"pick switch: bit 2 of the layer hides", 1, 2, 75, 0, 6, 1, 1, 1},
      {"pick switch leaves flags 3 alone", 1, 2, 75, 0, 5, 3, 1, 1},
      {"pick switch does not touch the entity mask", 1, 2, 91, 1, 1, 1, 1, 1},
      {"model mask for modeno 1", 1, 1, 75, 0, 1, 1, 0, 1},
      {"model mask for modeno 1 of mode 0", 0, 1, 75, 0, 1, 1, 0, 1},
      {"modeno 2 of mode 1 skips the mode test", 1, 2, 75, 0, 1, 1, 0, 0},
      {"draw mask for mode 0", 0, 7, 75, 0, 1, 1, 0, 1},
      {"draw mask is for mode 0 only", 1, 7, 75, 0, 1, 1, 0, 0},
      {"mode 0 / modeno 0 skips the mode test", 0, 0, 75, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A global, set again for each case because the value of the case before would otherwise carry
    // over. The fixture's reset puts it back to 0 at the end.
    PickLayerSwitch = c.pickSwitch;
    // The entity is in no chain, so the EntityPtr frees it at the end of each round.
    EntityPtr e(SearchMakeEntity(1, c.mode, c.modeno, c.classNo, c.layer));
    e->variant = static_cast<uint16_t>(c.variant);
    EXPECT_EQ(IsEntityMasked(e.get(), c.flags), c.expected);
  }
  // A null entity gives a negative status instead of 0 or 1. It is nonzero, so a caller that only
  // tests for nonzero treats null as masked.
  EXPECT_EQ(static_cast<uint32_t>(IsEntityMasked(nullptr, 1)), 0xd0097100u);
}

// Colour, line type and line width each have their own mask, and entry 0 of each has to be set
// before its other entries take effect. The three are tried one after another on the same entity.
TEST_F(searchMasks, HideMasksHideThroughTheMaskTest) {
  EntityPtr e(SearchMakeEntity(1, 1, 2, 75, 1));
  PLine line = MakePline(nullptr);  // colour 3, style 0
  ASSERT_EQ(AddSubrecords(e.get(), kKindPline, {&line}), 0);
  // The line has style 0, so type and width come from the default of its layer, packed as width in
  // the higher byte and type in the lower: 4 << 8 | 6 is 0x406.
  CurrentStore().LayerDefaultStyle[1] = 4 << 8 | 6;  // width 4, type 6
  EXPECT_EQ(IsEntityMasked(e.get(), 1), 0);
  // Entry 3 is the line's own colour, yet it hides nothing while entry 0 is clear.
  SetColorMask(3, 1);
  EXPECT_EQ(IsEntityMasked(e.get(), 1), 0);
  SetColorMask(0, 1);
  EXPECT_EQ(IsEntityMasked(e.get(), 1), 1);
  // Entry 3 stays set, but without entry 0 it has no effect, so the next result rests on the line
  // type.
  SetColorMask(0, 0);
  SetLineTypeMask(0, 1);
  SetLineTypeMask(6, 1);
  EXPECT_EQ(IsEntityMasked(e.get(), 1), 1);
  // Switches the type mask off for the same reason: the last check must depend on width 4 alone.
  SetLineTypeMask(0, 0);
  SetLineWidthMask(0, 1);
  SetLineWidthMask(4, 1);
  EXPECT_EQ(IsEntityMasked(e.get(), 1), 1);
}

// The other tests rely on this, since the reset in TearDown is what keeps a switch set by one of
// them from reaching the next.
TEST_F(searchMasks, ResetTurnsThePickSwitchOff) {
  PickLayerSwitch = 1;
  ResetStoreLayer();
  EXPECT_EQ(PickLayerSwitch, 0);
}

// ---------------------------------------------------------------------------
// Searches in a chain.

class searchChain : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Two versions of number 2: the hidden one comes first.
    a_ = SearchMakeEntity(1, 1, 1, 75, 1);
    oldB_ = SearchMakeEntity(2, 1, 1, 76, 1);
    Hide(oldB_);
    // Same number, mode, modeno, class and name as oldB_. Only the hidden bit and the place in the
    // chain differ, so the result shows whether a lookup passes over hidden versions.
    b_ = SearchMakeEntity(2, 1, 1, 76, 1);
    c_ = SearchMakeEntity(3, 1, 2, 76, 1);
    ASSERT_EQ(AddSubrecords(oldB_, kKindEntname, {"pump"}), 0);
    ASSERT_EQ(AddSubrecords(b_, kKindEntname, {"pump"}), 0);
    ASSERT_EQ(AddSubrecords(c_, kKindEntname, {"valve"}), 0);
    // A second name on the same entity, there to show that lookups by name read the first one
    // only.
    ASSERT_EQ(AddSubrecords(c_, kKindEntname, {"second"}), 0);
    head_ = Link({a_, oldB_, b_, c_});
  }
  void TearDown() override {
    // The chain was not attached to a store, so the reset in the base TearDown would not free it.
    FreeEntityChain(head_);
    StoreFixture::TearDown();
  }
  Index *a_, *oldB_, *b_, *c_, *head_;
};

// The walk goes forward from the entity given and compares number, mode and modeno. An id with the
// deleted bit set finds nothing, even though a hidden version of number 2 is in the chain.
TEST_F(searchChain, FindEntityInChainPassesOverHiddenVersions) {
  const EntityId idB = EntityIdOf(*b_);
  EXPECT_EQ(FindEntityInChain(head_, idB), b_);
  EXPECT_EQ(FindEntityInChain(head_, EntityIdOf(*a_)), a_);
  EXPECT_EQ(FindEntityInChain(head_, idB | kIdDelBit), nullptr);
  EXPECT_EQ(FindEntityInChain(head_, MakeEntityId(2, 1, 2)), nullptr) << "same number, other modeno";
  EXPECT_EQ(FindEntityInChain(head_, 0), nullptr);
  EXPECT_EQ(FindEntityInChain(nullptr, idB), nullptr);
  EXPECT_EQ(FindEntityInChain(b_, EntityIdOf(*a_)), nullptr) << "searches from the given entity on";
}

TEST_F(searchChain, FindEntityInChainGoesThroughEnabledNumberMaps) {
  // A chain linked while the maps are enabled is tracked by them.
  SetEntityDataMapsEnabled(true);
  Index* x = SearchMakeEntity(5, 1, 1, 75, 1);
  Index* y = SearchMakeEntity(6, 1, 1, 75, 1);
  Index* z = SearchMakeEntity(6, 1, 1, 75, 1);
  // y has the same number, mode and modeno as z and is linked after it, so a map that kept the
  // latest version without regard to the hidden bit would give y for the id of z.
  Hide(y);
  Index* work = nullptr;
  LinkEntityChain(&work, x);
  LinkEntityChain(&work, z);
  LinkEntityChain(&work, y);  // y (hidden), z, x
  EXPECT_EQ(FindEntityInChain(work, EntityIdOf(*x)), x);
  EXPECT_EQ(FindEntityInChain(work, EntityIdOf(*z)), z);
  // The hand-linked chain is not tracked: only its head is found directly.
  EXPECT_EQ(FindEntityInChain(head_, EntityIdOf(*a_)), a_);
  // With the maps off the same lookup has to find x by walking the chain, past y and z.
  SetEntityDataMapsEnabled(false);
  EXPECT_EQ(FindEntityInChain(work, EntityIdOf(*x)), x);
  SetEntityDataMapsEnabled(true);  // freed entities leave the maps
  FreeEntityChain(work);
}

// The arguments are mode, modeno and class, and all three must match. For 1, 1, 76 the hidden
// oldB_ comes first and fits, but the result is b_.
TEST_F(searchChain, FindEntityByClassWantsModeModenoAndClass) {
  EXPECT_EQ(FindEntityByClass(head_, 1, 1, 76), b_);
  EXPECT_EQ(FindEntityByClass(head_, 1, 2, 76), c_);
  EXPECT_EQ(FindEntityByClass(head_, 1, 1, 75), a_);
  EXPECT_EQ(FindEntityByClass(head_, 1, 3, 76), nullptr);
  EXPECT_EQ(FindEntityByClass(head_, 0, 1, 76), nullptr);
  EXPECT_EQ(FindEntityByClass(nullptr, 1, 1, 76), nullptr);
}

// Unlike the lookups by id and by class, this one does not skip hidden versions, so a caller who
// wants the live entity has to check the result.
TEST_F(searchChain, FindEntityByNameFindsTheFirstVersionEvenWhenHidden) {
  Index* found = a_;
  EXPECT_EQ(FindEntityByName(head_, "pump", &found), 0);
  EXPECT_EQ(found, oldB_);
  EXPECT_EQ(FindEntityByName(head_, "valve", &found), 0);
  EXPECT_EQ(found, c_);

  struct Case {
    Index* head;
    const char* name;
  } misses[] = {{head_, "second"}, {head_, "pum"}, {head_, "pumps"}, {head_, ""}, {nullptr, "pump"}, {head_, nullptr}};
  for (const Case& c : misses) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // Set to a real entity before each miss, so that the null afterwards must have been written by
    // the call.
    found = a_;
    EXPECT_EQ(static_cast<uint32_t>(FindEntityByName(c.head, c.name, &found)), 0xd1602100u);
    EXPECT_EQ(found, nullptr);
  }
  // The name exists, but without a place for the result the call reports the same status as a
  // miss.
  EXPECT_EQ(static_cast<uint32_t>(FindEntityByName(head_, "pump", nullptr)), 0xd1602100u);
}

// The result is 0 for equal and -1 for all else, so it gives no order to sort by. Case and
// trailing spaces count, and an entity without a name does not equal the empty text.
TEST_F(searchChain, CompareEntityNameReadsTheFirstNameOnly) {
  struct Case {
    const Index* entity;
    const char* name;
    int expected;
  } cases[] = {
      {b_, "pump", 0},    {b_, "PUMP", -1}, {b_, "pum", -1},  {b_, "pump ", -1},     {c_, "valve", 0},
      {c_, "second", -1}, {a_, "", -1},     {a_, "pump", -1}, {nullptr, "pump", -1}, {b_, nullptr, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareEntityName(c.entity, c.name), c.expected) << (c.name ? c.name : "(null)");
  }
  // A shorter name written over a longer one in place keeps the node's
  // length: the comparison ends at the text's end.
  ASSERT_EQ(ReplaceSubrecord(c_, kKindEntname, 1, "va"), 0);
  EXPECT_EQ(CompareEntityName(c_, "va"), 0);
  // The old name must not show through: what the longer text left behind the new end takes no part
  // in the comparison.
  EXPECT_EQ(CompareEntityName(c_, "valve"), -1);
}

}  // namespace
