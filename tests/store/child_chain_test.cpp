#include <cstring>

#include "store_test_support.h"

namespace {

// An entity owning a `pline` whose child chain has two entities. Leaks and
// double frees of chains are caught by the sanitizer build.
class storeChildChains : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    owner_ = NewTestEntity();
    PLine p = MakePline(MakeChain(2));
    // The node takes over the chain.
    ASSERT_EQ(AddSubrecords(owner_.get(), kKindPline, {&p}, ChildCopy::kShare), 0);
    stored_ = static_cast<PLine*>(owner_->firstSubrecord->data);
    ASSERT_EQ(stored_->children, p.children);
  }
  EntityPtr owner_;
  PLine* stored_ = nullptr;
};

// A copy's mode is its own: it does not carry over to the next copy, and a
// copy that names none takes the default, whatever the one before named.
TEST_F(storeChildChains, ACopysModeDoesNotReachTheNextCopy) {
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);
  PLine deep{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &deep, ChildCopy::kDeep), 0);
  ASSERT_EQ(ChainLength(deep.children), 2);
  FreeEntityChain(deep.children);
  PLine plain{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &plain), 0);
  EXPECT_EQ(plain.children, nullptr);
  EntityPtr clone(CloneEntity(owner_.get()));
  ASSERT_TRUE(clone);
  EXPECT_EQ(static_cast<PLine*>(clone->firstSubrecord->data)->children, nullptr);
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);

  // With deep copies the default (as while an older drawing is converted),
  // a copy that names kNone still gets no chain and changes no default.
  SetDefaultChildCopy(ChildCopy::kDeep, CurrentStore());
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &plain, ChildCopy::kNone), 0);
  EXPECT_EQ(plain.children, nullptr);
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &deep), 0);
  ASSERT_EQ(ChainLength(deep.children), 2);
  EXPECT_NE(deep.children, stored_->children);
  FreeEntityChain(deep.children);
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kDeep);
}

// The default is the current drawing's own: a drawing made current while
// another converts with deep copies copies as usual, and the converting
// one keeps its mode for when it is current again.
TEST_F(storeChildChains, TheDefaultBelongsToTheCurrentContext) {
  StoreContext& converting = CurrentStore();
  SetDefaultChildCopy(ChildCopy::kDeep, converting);
  {
    StoreContext other;
    SetCurrentStore(&other);
    EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);
    PLine plain{};
    ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &plain), 0);
    EXPECT_EQ(plain.children, nullptr);
    SetCurrentStore(&converting);
  }
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kDeep);
  SetDefaultChildCopy(ChildCopy::kNone, converting);
}

TEST_F(storeChildChains, CopyOutInModeZeroHasNoChildren) {
  PLine out{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &out), 0);
  EXPECT_EQ(out.children, nullptr);
  EXPECT_EQ(out.col, 3);
  EXPECT_EQ(ChainLength(stored_->children), 2);
}

TEST_F(storeChildChains, CopyOutInModeOneDeepCopies) {
  PLine out{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &out, ChildCopy::kDeep), 0);
  ASSERT_EQ(ChainLength(out.children), 2);
  EXPECT_NE(out.children, stored_->children);
  EXPECT_EQ(FirstLocX(out.children->next), 2.0);
  FreeEntityChain(out.children);

  // A failed deep copy fails the read and leaves the buffer untouched.
  FailStoreAllocationsAfterForTest(1);
  PLine untouched{};
  untouched.col = 77;
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecord(owner_.get(), kKindPline, 1, &untouched, ChildCopy::kDeep)),
            0xd1031400u);
  EXPECT_EQ(untouched.col, 77);
}

TEST_F(storeChildChains, CloneFollowsTheMode) {
  EntityPtr shallow(CloneEntity(owner_.get()));
  ASSERT_TRUE(shallow);
  EXPECT_EQ(static_cast<PLine*>(shallow->firstSubrecord->data)->children, nullptr);

  EntityPtr deep(CloneEntity(owner_.get(), ChildCopy::kDeep));
  ASSERT_TRUE(deep);
  Index* copied = static_cast<PLine*>(deep->firstSubrecord->data)->children;
  ASSERT_EQ(ChainLength(copied), 2);
  EXPECT_NE(copied, stored_->children);
  EXPECT_NE(copied->next, stored_->children->next);
  EXPECT_EQ(FirstLocX(copied), 1.0);
  EXPECT_EQ(FirstLocX(copied->next), 2.0);
}

TEST_F(storeChildChains, DeepCopiesReachEveryDepth) {
  // A grandchild under the first child's own pline.
  PLine inner = MakePline(MakeChain(1));
  ASSERT_EQ(AddSubrecords(stored_->children, kKindPline, {&inner}, ChildCopy::kShare), 0);
  EntityPtr deep(CloneEntity(owner_.get(), ChildCopy::kDeep));
  ASSERT_TRUE(deep);
  Index* child = static_cast<PLine*>(deep->firstSubrecord->data)->children;
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(child, kKindPline, 1, &data), 0);
  Index* grandchild = static_cast<PLine*>(data)->children;
  ASSERT_EQ(ChainLength(grandchild), 1);
  EXPECT_NE(grandchild, inner.children);
}

TEST_F(storeChildChains, OverwriteInPlaceFreesTheDroppedChain) {
  // Mode 0: the node gets no children and drops its old chain.
  PLine fresh = MakePline(nullptr);
  fresh.col = 9;
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, &fresh), 0);
  EXPECT_EQ(stored_->col, 9);
  EXPECT_EQ(stored_->children, nullptr);

  // Mode 2 with a new chain: the node takes it and frees the old one.
  PLine next = MakePline(MakeChain(3));
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, &next, ChildCopy::kShare), 0);
  EXPECT_EQ(ChainLength(stored_->children), 3);
  PLine again = MakePline(MakeChain(1));
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, &again, ChildCopy::kShare), 0);
  EXPECT_EQ(ChainLength(stored_->children), 1);

  // Mode 1: the node gets a copy of the caller's chain, which stays the
  // caller's; the node's previous chain is freed.
  PLine mine = MakePline(MakeChain(2));
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, &mine, ChildCopy::kDeep), 0);
  EXPECT_EQ(ChainLength(stored_->children), 2);
  EXPECT_NE(stored_->children, mine.children);
  FreeEntityChain(mine.children);
}

TEST_F(storeChildChains, TheChainBeingKeptIsNotFreed) {
  // A block written back with its node's own chain (mode 2) keeps it.
  PLine shared{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPline, 1, &shared, ChildCopy::kShare), 0);
  ASSERT_EQ(shared.children, stored_->children);
  shared.col = 12;
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, &shared, ChildCopy::kShare), 0);
  EXPECT_EQ(stored_->col, 12);
  EXPECT_EQ(ChainLength(stored_->children), 2);
  EXPECT_EQ(FirstLocX(stored_->children->next), 2.0);

  // The node's own data written onto itself in mode 1 gets a fresh copy of
  // the chain and frees the old one.
  Index* before = stored_->children;
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPline, 1, stored_, ChildCopy::kDeep), 0);
  EXPECT_NE(stored_->children, before);
  EXPECT_EQ(ChainLength(stored_->children), 2);
}

TEST_F(storeChildChains, FailedDeepCopyLeavesTheNodeAsItWas) {
  PLine mine = MakePline(MakeChain(2));
  mine.col = 40;
  Index* before = stored_->children;
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(static_cast<uint32_t>(ReplaceSubrecord(owner_.get(), kKindPline, 1, &mine, ChildCopy::kDeep)), 0xd1032400u);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(stored_->col, 3);
  EXPECT_EQ(stored_->children, before);
  FreeEntityChain(mine.children);
}

TEST_F(storeChildChains, ReplacementKeepsOrFreesTheOldChain) {
  // A ptext with a chain, replaced by a longer text: the chain passes to the
  // new node in mode 2 and is freed with the old node in mode 0.
  PText t{};
  t.text = const_cast<char*>("ab");
  t.children = MakeChain(2);
  ASSERT_EQ(AddSubrecords(owner_.get(), kKindPtext, {&t}, ChildCopy::kShare), 0);
  PText shared{};
  ASSERT_EQ(GetSubrecord(owner_.get(), kKindPtext, 1, &shared, ChildCopy::kShare), 0);
  DbFree(shared.text);
  shared.text = const_cast<char*>("a longer text");
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPtext, 1, &shared, ChildCopy::kShare), 0);
  auto* stored = static_cast<PText*>(owner_->lastSubrecord->data);
  EXPECT_STREQ(stored->text, "a longer text");
  EXPECT_EQ(ChainLength(stored->children), 2);

  shared.text = const_cast<char*>("an even longer text");
  shared.children = nullptr;
  ASSERT_EQ(ReplaceSubrecord(owner_.get(), kKindPtext, 1, &shared, ChildCopy::kNone), 0);
  stored = static_cast<PText*>(owner_->lastSubrecord->data);
  EXPECT_EQ(stored->children, nullptr);
}

TEST_F(storeChildChains, FreeingTheOwnerFreesItsChildren) {
  // Also the chains of a spolyline and of a kind with the chain at byte 48.
  SPolyline s{};
  s.head.children = MakeChain(1);
  alignas(8) unsigned char rect8[536] = {};
  Index* chain = MakeChain(2);
  std::memcpy(rect8 + 48, &chain, sizeof chain);
  ASSERT_EQ(AddSubrecords(owner_.get(), kKindSpolyline, {&s}, ChildCopy::kShare), 0);
  ASSERT_EQ(AddSubrecords(owner_.get(), kKindSrectangle8, {rect8}, ChildCopy::kShare), 0);
  ASSERT_EQ(DeleteNthSubrecord(owner_.get(), 1), 0);  // the pline with its chain
  owner_.reset();
}

TEST_F(storeChildChains, ChildChainSlots) {
  alignas(8) unsigned char block[1600] = {};
  struct Case {
    int32_t kind;
    int offset;
  } cases[] = {
      {kKindPline, 16},       {kKindPcircle, 16},   {kKindParc, 16},      {kKindSpiral, 16}, {kKindSarc, 16},
      {kKindPellipse, 16},    {kKindPelliparc, 16}, {kKindSelliparc, 16}, {kKindPtext, 24},  {kKindScircle, 24},
      {kKindSrectangle, 24},  {kKindSfan, 24},      {kKindSpolygon, 24},  {kKindSline2, 24}, {kKindScircle2, 24},
      {kKindSarc2, 24},       {kKindSpolygon2, 24}, {kKindSball, 24},     {kKindSmesh, 24},  {kKindSrectcircle, 24},
      {kKindSpolyline, 24},   {kKindSellipse, 24},  {kKindSellipse2, 24}, {kKindSfan2, 40},  {kKindSrectangle2, 48},
      {kKindSrectangle8, 48},
  };
  int withChain = 0;
  for (const Case& c : cases) {
    Index** slot = nullptr;
    EXPECT_EQ(GetChildChainSlot(c.kind, block, &slot), 0) << c.kind;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(slot), block + c.offset) << c.kind;
  }
  for (int32_t kind = -1; kind <= 188; ++kind) {
    Index** slot = nullptr;
    withChain += GetChildChainSlot(kind, block, &slot) == 0;
  }
  EXPECT_EQ(withChain, 26);
  Index** slot = reinterpret_cast<Index**>(1);
  EXPECT_EQ(static_cast<uint32_t>(GetChildChainSlot(kKindBrep, block, &slot)), 0xd1601100u);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(GetChildChainSlot(kKindPpoint, block, &slot)), 0xd1601100u);
}

TEST_F(storeChildChains, ShareChildChainOnCopy) {
  PLine copy = *stored_;
  EXPECT_EQ(ShareChildChainOnCopy(kKindPline, &copy), 0);
  EXPECT_EQ(copy.children, nullptr);
  copy = *stored_;
  EXPECT_EQ(ShareChildChainOnCopy(kKindPline, &copy, ChildCopy::kDeep), 0);
  EXPECT_EQ(ChainLength(copy.children), 2);
  EXPECT_NE(copy.children, stored_->children);
  FreeEntityChain(copy.children);
  Loc loc{};
  EXPECT_EQ(ShareChildChainOnCopy(kKindLoc, &loc), 0);
}

}  // namespace
