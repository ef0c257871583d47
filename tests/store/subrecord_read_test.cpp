/*
 * Tests the ways of reading subrecords from an entity: copies into the caller's buffers, pointers
 * to the stored data, access by position, and cursor walks. The fixture builds one entity with
 * four subrecords, and the tests check which node a kind and a count from 1 select. They also fix
 * who owns the result, since copied texts are released with DbFree while data pointers lead into
 * the entity. Failures are compared by exact status, as each function reports its own.
 */
#include <cstring>
#include <string>
#include <vector>

#include "store_test_support.h"

namespace {

// An entity whose list is: loc (1, 0, 0), string "first", loc (2, 0, 0),
// color 5.
class storeSubrecordRead : public StoreFixture {
 protected:
  // The order of these calls is the order of the list, and the tests depend on it: the second loc
  // is node 3 and the color node 4. The values are locals, yet they are read after SetUp has
  // returned, so the entity holds copies.
  void SetUp() override {
    StoreFixture::SetUp();
    e_ = NewTestEntity();
    Loc a{1, 0, 0}, b{2, 0, 0};
    int32_t color = 5;
    ASSERT_EQ(AddSubrecords(e_.get(), kKindLoc, {&a}), 0);
    ASSERT_EQ(AddSubrecords(e_.get(), kKindString, {"first"}), 0);
    ASSERT_EQ(AddSubrecords(e_.get(), kKindLoc, {&b}), 0);
    ASSERT_EQ(AddSubrecords(e_.get(), kKindColor, {&color}), 0);
  }
  // Kinds of the list in order.
  std::vector<int32_t> Kinds() const {
    // Walks the links directly, without the cursor functions, which makes it an independent
    // reference for CursorWalks.
    std::vector<int32_t> kinds;
    for (SubrecordNode* n = e_->firstSubrecord; n; n = n->next) kinds.push_back(static_cast<int32_t>(n->kind));
    return kinds;
  }
  EntityPtr e_;
};

// The count starts at 1 and covers nodes of the given kind only, so loc 2 is the third node of the
// list, behind the string.
TEST_F(storeSubrecordRead, GetSubrecordCopiesTheNthOfTheKind) {
  Loc loc{};
  EXPECT_EQ(GetSubrecord(e_.get(), kKindLoc, 2, &loc), 0);
  EXPECT_EQ(loc.x, 2.0);
  EXPECT_EQ(GetSubrecord(e_.get(), kKindLoc, 1, &loc), 0);
  EXPECT_EQ(loc.x, 1.0);
}

// A count of 0 or one past the last is reported as missing, while kinds 0 and 187 are rejected as
// bad kinds. Kind 0 means any kind in GetSubrecordData but is not accepted here.
TEST_F(storeSubrecordRead, GetSubrecordFailuresLeaveTheBufferUntouched) {
  EntityPtr one = NewTestEntity();
  Loc a{1, 2, 3};
  ASSERT_EQ(AddSubrecords(one.get(), kKindLoc, {&a}), 0);
  struct Case {
    const Index* entity;
    int32_t kind;
    int32_t n;
    uint32_t status;
  } cases[] = {
      {one.get(), kKindLoc, 2, 0xd1031300u},  {one.get(), kKindLoc, 0, 0xd1031300u},
      {one.get(), kKindDloc, 1, 0xd1031300u}, {nullptr, kKindLoc, 1, 0xd1031100u},
      {one.get(), 0, 1, 0xd1031200u},         {one.get(), 187, 1, 0xd1031200u},
  };
  for (const Case& c : cases) {
    Loc buffer{9, 9, 9};
    EXPECT_EQ(static_cast<uint32_t>(GetSubrecord(c.entity, c.kind, c.n, &buffer)), c.status);
    EXPECT_EQ(buffer.x, 9.0);
    EXPECT_EQ(buffer.z, 9.0);
  }
}

TEST_F(storeSubrecordRead, TextsAreCopiedOutAsFreshAllocations) {
  char* text = nullptr;
  ASSERT_EQ(GetSubrecord(e_.get(), kKindString, 1, &text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "first");
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(e_.get(), kKindString, 1, &data), 0);
  // GetSubrecordData hands out the entity's own data, which the caller must not free. The text
  // from GetSubrecord is a separate allocation and has to be released.
  EXPECT_NE(static_cast<void*>(text), data);
  DbFree(text);
}

TEST_F(storeSubrecordRead, PtextAndSpolylineCopiesOwnTheirTails) {
  PText t{};
  t.text = const_cast<char*>("label");
  SPolylinePoint pts[2] = {};
  pts[1].y = 4;
  SPolyline s{};
  s.cnt = 2;
  s.p = pts;
  ASSERT_EQ(AddSubrecords(e_.get(), kKindPtext, {&t}), 0);
  ASSERT_EQ(AddSubrecords(e_.get(), kKindSpolyline, {&s}), 0);

  PText tout{};
  ASSERT_EQ(GetSubrecord(e_.get(), kKindPtext, 1, &tout), 0);
  EXPECT_STREQ(tout.text, "label");
  void* stored = nullptr;
  ASSERT_EQ(GetSubrecordData(e_.get(), kKindPtext, 1, &stored), 0);
  // A copy of the struct alone would share this pointer, and the DbFree below would then free the
  // text still held by the entity.
  EXPECT_NE(tout.text, static_cast<PText*>(stored)->text);
  DbFree(tout.text);

  SPolyline sout{};
  ASSERT_EQ(GetSubrecord(e_.get(), kKindSpolyline, 1, &sout), 0);
  EXPECT_EQ(sout.cnt, 2);
  EXPECT_EQ(sout.p[1].y, 4.0);
  ASSERT_EQ(GetSubrecordData(e_.get(), kKindSpolyline, 1, &stored), 0);
  EXPECT_NE(sout.p, static_cast<SPolyline*>(stored)->p);
  DbFree(sout.p);
}

TEST_F(storeSubrecordRead, CopyOutOfMemoryFails) {
  ASSERT_EQ(AddSubrecords(e_.get(), kKindName, {"n"}), 0);
  // Has to come after the name is added, because adding needs memory itself. From here on the next
  // store allocation fails.
  FailStoreAllocationsAfterForTest(0);
  // A recognisable value that is not a real address and must never be followed; it shows that the
  // failed copy did not write to the result.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecord(e_.get(), kKindName, 1, &text)), 0xd1031400u);
  EXPECT_EQ(text, reinterpret_cast<char*>(1));
  // Position 5 is the name added above, behind the four nodes of the fixture. The callers replace
  // the status of CopySubrecordOut, d0088200, with their own.
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecordCopy(e_.get(), 5, &text)), 0xd1069300u);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecords(e_.get(), kKindName, {&text})), 0xd1006300u);
  EXPECT_EQ(static_cast<uint32_t>(CopySubrecordOut(e_->lastSubrecord, 1, &text)), 0xd0088200u);
  EXPECT_EQ(static_cast<uint32_t>(CopySubrecordOut(nullptr, 1, &text)), 0xd0088100u);
}

TEST_F(storeSubrecordRead, GetSubrecordsFillsBuffersInOrder) {
  Loc a{}, b{}, c{7, 7, 7};
  // The result is the number of buffers filled. With three buffers and two locs the third keeps
  // its 7, and with fewer buffers than locs the rest is left out without an error.
  EXPECT_EQ(GetSubrecords(e_.get(), kKindLoc, {&a, &b, &c}), 2);
  EXPECT_EQ(a.x, 1.0);
  EXPECT_EQ(b.x, 2.0);
  EXPECT_EQ(c.x, 7.0);
  EXPECT_EQ(GetSubrecords(e_.get(), kKindLoc, {&a}), 1);
  EXPECT_EQ(GetSubrecords(e_.get(), kKindDloc, {&a}), 0);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecords(nullptr, kKindLoc, {&a})), 0xd1006100u);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecords(e_.get(), 0, {&a})), 0xd1006200u);
}

TEST_F(storeSubrecordRead, DataPointersAndNthAccess) {
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(e_.get(), 0, 4, &data), 0);  // kind 0: every node counts
  EXPECT_EQ(*static_cast<int32_t*>(data), 5);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecordData(e_.get(), 0, 5, &data)), 0xd1302200u);
  EXPECT_EQ(static_cast<uint32_t>(GetSubrecordData(nullptr, kKindLoc, 1, &data)), 0xd1302100u);

  void* p1 = nullptr;
  void* p2 = nullptr;
  void* p3 = nullptr;
  EXPECT_EQ(GetSubrecordPointers(e_.get(), kKindLoc, {&p1, &p2, &p3}), 2);
  EXPECT_EQ(static_cast<Loc*>(p2)->x, 2.0);
  EXPECT_EQ(p3, nullptr);
  // A null entity counts as having no subrecords here, whereas GetSubrecords reports a status for
  // it.
  EXPECT_EQ(GetSubrecordPointers(nullptr, kKindLoc, {&p1}), 0);

  int32_t kind = 0;
  ASSERT_EQ(GetNthSubrecord(e_.get(), 2, &kind, &data), 0);
  EXPECT_EQ(kind, kKindString);
  EXPECT_STREQ(static_cast<char*>(data), "first");
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecord(e_.get(), 9, &kind, &data)), 0xd1303200u);
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecord(nullptr, 1, &kind, &data)), 0xd1303100u);

  EXPECT_EQ(GetNthSubrecordKind(e_.get(), 4), kKindColor);
  // Past the end the answer is 0, which is not a kind; only a null entity gives a status.
  EXPECT_EQ(GetNthSubrecordKind(e_.get(), 5), 0);
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecordKind(nullptr, 1)), 0xd1068100u);

  int32_t color = 0;
  EXPECT_EQ(GetNthSubrecordCopy(e_.get(), 4, &color), 0);
  EXPECT_EQ(color, 5);
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecordCopy(e_.get(), 0, &color)), 0xd1069200u);
  EXPECT_EQ(static_cast<uint32_t>(GetNthSubrecordCopy(nullptr, 1, &color)), 0xd1069100u);

  EXPECT_EQ(CountSubrecords(e_.get(), kKindLoc), 2);
  EXPECT_EQ(CountSubrecords(e_.get(), 0), 4);
  EXPECT_EQ(CountSubrecords(nullptr, 0), 0);
  EXPECT_EQ(FindNthSubrecord(e_->firstSubrecord, kKindLoc, 2), e_->firstSubrecord->next->next);
  EXPECT_EQ(FindNthSubrecord(e_->firstSubrecord, kKindLoc, 3), nullptr);
}

TEST_F(storeSubrecordRead, CursorWalks) {
  std::vector<int32_t> seen;
  SubrecordNode* cursor = nullptr;
  int32_t kind;
  void* data;
  // A first argument of 0 starts at the front of the list and 1 goes on from the cursor, so the
  // loop switches to 1 after its first round.
  for (int cont = 0; NextSubrecord(cont, e_.get(), &kind, &data, &cursor) == 0; cont = 1) {
    seen.push_back(kind);
    EXPECT_EQ(data, cursor->data);
  }
  EXPECT_EQ(seen, Kinds());
  EXPECT_EQ(cursor, nullptr);
  // Going on from the cleared cursor fails again instead of starting over at the first node.
  EXPECT_EQ(static_cast<uint32_t>(NextSubrecord(1, e_.get(), &kind, &data, &cursor)), 0xd1067100u);

  std::vector<double> xs;
  cursor = nullptr;
  for (int cont = 0; NextSubrecordOfKind(cont, e_.get(), kKindLoc, &cursor) == 0; cont = 1)
    xs.push_back(static_cast<Loc*>(cursor->data)->x);
  EXPECT_EQ(xs, (std::vector<double>{1, 2}));
  EXPECT_EQ(static_cast<uint32_t>(NextSubrecordOfKind(0, nullptr, kKindLoc, &cursor)), 0xd0020100u);

  // Starts as a value that is neither null nor a node, so the null below must have been written by
  // the call: the first node has nothing in front of it.
  SubrecordNode* prev = reinterpret_cast<SubrecordNode*>(1);
  ASSERT_EQ(NextSubrecordOfKindWithPrev(0, e_.get(), kKindLoc, &cursor, &prev), 0);
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(cursor, e_->firstSubrecord);
  ASSERT_EQ(NextSubrecordOfKindWithPrev(1, e_.get(), kKindLoc, &cursor, &prev), 0);
  EXPECT_EQ(prev, e_->firstSubrecord->next);  // the string in front of the 2nd loc
  EXPECT_EQ(static_cast<uint32_t>(NextSubrecordOfKindWithPrev(1, e_.get(), kKindLoc, &cursor, &prev)), 0xd0023100u);
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
