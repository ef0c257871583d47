// Entity helpers: the part head and line entities, class picks in chains,
// chain moves and turns against analytic points, and the style and draw
// words.
#include "parts/entity_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "parts/layer_reset.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Entities linked into chain_ are freed by TearDown; a test frees by hand only those it keeps out
// of the chain or takes out of it.
class EntityHelpersTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    DrawingFixture::TearDown();
  }

  // A chain of two lines, (1, 0, 0)-(0, 2, 3) and (4, 5, 6)-(-1, -2, 0).
  void MakeLines() {
    Index* a = nullptr;
    Index* b = nullptr;
    ASSERT_EQ(CreateLineEntity({1, 0, 0}, {0, 2, 3}, 0, 0, 1, 1, &a), 0);
    ASSERT_EQ(CreateLineEntity({4, 5, 6}, {-1, -2, 0}, 0, 0, 1, 1, &b), 0);
    // Linking puts an entity at the head, so b goes in first to make a the first line of the
    // chain. The expected coordinate lists depend on this order.
    LinkEntityChain(&chain_, b);
    LinkEntityChain(&chain_, a);
  }

  // Flattens the chain to six numbers per entity, start point then end point, taken from the first
  // line subrecord of each.
  static std::vector<double> Points(const Index* chain) {
    std::vector<double> out;
    for (; chain != nullptr; chain = chain->next) {
      PLine line{};
      EXPECT_EQ(GetSubrecord(chain, kKindPline, 1, &line), 0);
      out.insert(out.end(), {line.s[0], line.s[1], line.s[2], line.e[0], line.e[1], line.e[2]});
    }
    return out;
  }

  static void ExpectPoints(const Index* chain, const std::vector<double>& want) {
    const std::vector<double> got = Points(chain);
    // The lengths must agree before the loop, which indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "coordinate " << i;
  }

  Index* chain_ = nullptr;
};

TEST_F(EntityHelpersTest, PartHeadMarkerCarriesOnlyWhatIsGiven) {
  Index* e = nullptr;
  // Sheet number 0 and an empty name leave out their subrecords, so the point is the only one. The
  // fourth argument is the layer and the fifth the mode number.
  ASSERT_EQ(CreatePartHeadText({1, 2, 3}, 0, "", 0, 5, &e), 0);
  int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
  GetEntityClass(e, &classNo);
  GetEntityLayer(e, &layer);
  GetEntityMode(e, &mode, &modeNo);
  EXPECT_EQ(classNo, kClassPartHead);
  EXPECT_EQ(layer, 1);  // layer 0 becomes 1
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 5);
  EXPECT_EQ(GetNthSubrecordKind(e, 1), kKindPpoint);
  // Kind 0 means there is no subrecord at that position.
  EXPECT_EQ(GetNthSubrecordKind(e, 2), 0);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &p), 0);
  EXPECT_EQ(p.atr, 4);
  EXPECT_EQ(p.p[0], 1.0);
  EXPECT_EQ(p.p[2], 3.0);
  FreeEntity(e);

  ASSERT_EQ(CreatePartHeadText({0, 0, 0}, 50, "abc", 7, 8, &e), 0);
  int32_t n = 0;
  ASSERT_EQ(GetSubrecord(e, kKindSheetno, 1, &n), 0);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(CountSubrecords(e, kKindName), 1);
  FreeEntity(e);
}

TEST_F(EntityHelpersTest, PartHeadMarkerIsWholeOrNotMade) {
  // Out of memory at each allocation in turn: a head that is handed back
  // carries its point, sheet number and name; otherwise a status and none.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    // Ends the loop with a failure if the call never succeeds, however many allocations are let
    // through.
    ASSERT_LT(after, 20);
    // A non-null start value shows that a failed call clears the pointer itself.
    Index* e = reinterpret_cast<Index*>(1);
    FailStoreAllocationsAfterForTest(after);
    const DbStatus status = CreatePartHeadText({0, 0, 0}, 50, "abc", 7, 8, &e);
    // Switched off right after the call, so that the checks and the other tests allocate normally.
    FailStoreAllocationsAfterForTest(-1);
    if (status != kDbOk) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CountSubrecords(e, kKindPpoint), 1);
    EXPECT_EQ(CountSubrecords(e, kKindSheetno), 1);
    EXPECT_EQ(CountSubrecords(e, kKindName), 1);
    FreeEntity(e);
    // The first success ends the search: by then each smaller allocation count has been tried and
    // has failed with a status and no entity.
    break;
  }
}

TEST_F(EntityHelpersTest, LineEntityCarriesLineAndSizes) {
  Index* e = nullptr;
  ASSERT_EQ(CreateLineEntity({1, 2, 3}, {4, 5, 6}, 25, 40, 3, 8, &e), 0);
  int32_t classNo = 0;
  GetEntityClass(e, &classNo);
  EXPECT_EQ(classNo, kClassLine);
  PLine line{};
  ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.atr, 253);
  EXPECT_EQ(line.s[1], 2.0);
  EXPECT_EQ(line.e[2], 6.0);
  // Only size1 and size2 come from the arguments 25 and 40. CreateLineEntity fills the rest of the
  // record itself: both lengths 0 and jtype 100.
  JsizeRecord size{};
  ASSERT_EQ(GetSubrecord(e, kKindJsize, 1, &size), 0);
  EXPECT_EQ(size.size1, 25.0);
  EXPECT_EQ(size.size2, 40.0);
  EXPECT_EQ(size.jlong, 0.0);
  EXPECT_EQ(size.nlong, 0.0);
  EXPECT_EQ(size.jtype, 100);
  FreeEntity(e);
}

TEST_F(EntityHelpersTest, NoStoreGivesNoEntity) {
  // Empties the store that SetUp filled. Creation must then fail and also clear the caller's
  // pointer.
  ResetPartsLayer();
  Index* e = reinterpret_cast<Index*>(1);
  EXPECT_NE(CreateLineEntity({0, 0, 0}, {1, 0, 0}, 0, 0, 1, 1, &e), 0);
  EXPECT_EQ(e, nullptr);
}

TEST_F(EntityHelpersTest, ExtractAndFindByClass) {
  std::vector<Index*> made;
  // The two entities of class 51 are not neighbours and one of them leads the chain, so extraction
  // has to relink both the head and the middle.
  for (const int32_t c : {51, 77, 51, 92}) {
    Index* e = nullptr;
    ASSERT_EQ(CreateEntity(c, 1, 1, 1, &e), 0);
    made.push_back(e);
  }
  // Walked backwards because linking puts each entity at the head; the chain then runs in the
  // order of made: 51, 77, 51, 92.
  for (auto it = made.rbegin(); it != made.rend(); ++it) LinkEntityChain(&chain_, *it);

  Index* found = nullptr;
  EXPECT_EQ(FindChainEntityByKind(92, chain_, &found), 0);
  EXPECT_EQ(found, made[3]);
  EXPECT_EQ(FindChainEntityByKind(16, chain_, &found), -1);
  EXPECT_EQ(found, nullptr);

  Index* out = nullptr;
  // The result is the number of entities moved. The chain is passed by address because its first
  // entity leaves it, and the head becomes the one of class 77.
  EXPECT_EQ(ExtractEntitiesByKind(51, &chain_, &out), 2);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out, made[2]);  // reverse order
  EXPECT_EQ(out->next, made[0]);
  EXPECT_EQ(out->next->next, nullptr);
  EXPECT_EQ(chain_, made[1]);
  EXPECT_EQ(chain_->next, made[3]);
  // These two are no longer reachable from chain_, so TearDown would not free them.
  FreeEntityChain(out);
}

TEST_F(EntityHelpersTest, RotateChainByRowVectorRotations) {
  MakeLines();
  // About Z by 90 degrees: a row vector turns clockwise, (x, y) -> (y, -x).
  ASSERT_EQ(RotateEntityChain(chain_, 0, 0, 0, 90), 0);
  // The second line follows the same rule: (4, 5, 6) becomes (5, -4, 6) and (-1, -2, 0) becomes
  // (-2, 1, 0), with z kept.
  ExpectPoints(chain_, {0, -1, 0, 2, 0, 3, 5, -4, 6, -2, 1, 0});
  // Back, then about X by 90: (y, z) -> (z, -y).
  ASSERT_EQ(RotateEntityChain(chain_, 0, 0, 0, -90), 0);
  ASSERT_EQ(RotateEntityChain(chain_, 0, 90, 0, 0), 0);
  ExpectPoints(chain_, {1, 0, 0, 0, 3, -2, 4, 6, -5, -1, 0, 2});
}

TEST_F(EntityHelpersTest, RotateChainWithFlagMirrorsInXFirst) {
  MakeLines();
  ASSERT_EQ(RotateEntityChain(chain_, 1, 0, 0, 0), 0);
  ExpectPoints(chain_, {-1, 0, 0, 0, 2, 3, -4, 5, 6, 1, -2, 0});
  // Mirror, then 180 degrees about Z: (x, y) -> (-x, -y) after x -> -x.
  ASSERT_EQ(RotateEntityChain(chain_, 1, 0, 0, 180), 0);
  ExpectPoints(chain_, {-1, 0, 0, 0, -2, 3, -4, -5, 6, 1, 2, 0});
}

TEST_F(EntityHelpersTest, MoveAndTransformChain) {
  MakeLines();
  // Mode 0 adds the vector and mode 1 subtracts it, so the pair of calls restores the points.
  ASSERT_EQ(MoveEntityChain(chain_, {1, 2, 3}, 0), 0);
  ExpectPoints(chain_, {2, 2, 3, 1, 4, 6, 5, 7, 9, 0, 0, 3});
  ASSERT_EQ(MoveEntityChain(chain_, {1, 2, 3}, 1), 0);
  ExpectPoints(chain_, {1, 0, 0, 0, 2, 3, 4, 5, 6, -1, -2, 0});
  EXPECT_EQ(MoveEntityChain(chain_, {1, 2, 3}, 2), kStMoveChainBadMode);
  // An empty chain gives 0 even with the mode that was refused just above.
  EXPECT_EQ(MoveEntityChain(nullptr, {1, 2, 3}, 2), 0);

  Matrix4d m;
  MatrixScale(2.0, &m);
  // Points are row vectors, so the shift sits in the last row and is added after scaling: x = 4
  // gives 2 * 4 + 10 = 18.
  m.m[3][0] = 10.0;
  ASSERT_EQ(TransformEntityChain(chain_, m), 0);
  ExpectPoints(chain_, {12, 0, 0, 10, 4, 6, 18, 10, 12, 8, -4, 0});
}

TEST(EntityHelpersStyleTest, StyleCodeFromPenAndLineTypeName) {
  struct Case {
    int32_t pen;
    const char* name;
    int32_t expected;
  };
  // The pen goes in the high byte and the number of the line type in the low byte, so pen 3 with
  // "dotdashed" (3) is 0x0303. An unknown or null name gives line type 0 and keeps the pen.
  const Case cases[] = {{3, "dotdashed", 0x0303},
                        {1, "solid", 0x0101},
                        {2, "wavy", 0x0200},
                        {4, nullptr, 0x0400},
                        {0, "dddashed", 0x0006}};
  for (const Case& c : cases) EXPECT_EQ(MakeStyleCode(c.pen, c.name), c.expected) << (c.name ? c.name : "null");
}

TEST(EntityHelpersStyleTest, StyleBitsAndBytes) {
  // Starting from all ones makes any bit that is wrongly cleared show up. The value fills bits 5
  // to 20 and the kind bits 21 to 23; the low five bits and the top byte must survive.
  uint32_t word = 0xFFFFFFFFu;
  SetStyleBits(&word, -1, 0x12345);  // kind kept, value cut to 16 bits
  EXPECT_EQ(word, (0xFFFFFFFFu & ~(0xFFFFu << 5)) | (0x2345u << 5));
  SetStyleBits(&word, 2, 7);
  EXPECT_EQ((word >> 21) & 7u, 2u);
  EXPECT_EQ((word >> 5) & 0xFFFFu, 7u);
  EXPECT_EQ(word & 0x1Fu, 0x1Fu);
  EXPECT_EQ(word >> 24, 0xFFu);
  // A null word is accepted; the check is that the call returns.
  SetStyleBits(nullptr, 1, 1);

  uint16_t style = 0x1234;
  SetStyleLineTypeByte(&style, 0x56);
  EXPECT_EQ(style, 0x1256);
  SetStylePenByte(&style, 0x0A);
  EXPECT_EQ(style, 0x0A56);
}

TEST_F(EntityHelpersTest, PrimitiveStyleFieldsWriteEveryAttributeWordOfSolids) {
  Index* e = nullptr;
  ASSERT_EQ(CreateEntity(58, 1, 1, 1, &e), 0);
  SRectangle2 box{};
  // These two presets lie outside bits 5 to 23, one below and one above, so they must still be
  // there after the style is written.
  box.sur[1] = 0x1Fu;
  box.s[1].head.sur = 0x80000000u;
  ASSERT_EQ(AddSubrecords(e, kKindSrectangle2, {&box}), 0);
  PLine line{};
  line.sur = 0;
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);

  SetPrimitiveStyleFields(e, 3, 99);
  ASSERT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), 0);
  // Kind 3 and value 99 give 0x600000 | 0xC60 = 0x600C60, expected in the box's own words and in
  // the head of each section.
  const uint32_t set = (3u << 21) | (99u << 5);
  for (const uint32_t w : box.sur) EXPECT_EQ(w & ~0x1Fu, set);
  EXPECT_EQ(box.sur[1] & 0x1Fu, 0x1Fu);
  EXPECT_EQ(box.s[0].head.sur, set);
  EXPECT_EQ(box.s[1].head.sur, set | 0x80000000u);
  EXPECT_EQ(box.hat[0], 0u);
  ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.sur, 0u);  // not a solid
  FreeEntity(e);
}

TEST_F(EntityHelpersTest, PenGroupMapping) {
  // Kind 170 belongs to group 2, which this switch turns on. The pen table is read by the old pen:
  // Skigoupen3 sends pen 3 to 12, Skigoupen5 is not set, and the 17 given for pen 4 is out of
  // range.
  SetIniDouble("Skigoupensel2", 1);
  SetIniDouble("Skigoupen3", 12);
  SetIniDouble("Skigoupen4", 17);
  struct Case {
    int32_t kind;
    int32_t style;
    int32_t expected;
  };
  const Case cases[] = {
      {170, 0x0305, 0x0C05},  // group 2, pen 3 -> 12
      {170, 0x0505, 0x0505},  // pen 5 is not mapped
      {170, 0x0405, 0x0405},  // mapped pen out of range
      {99, 0x0305, 0x0305},   // group 1 is off
      {1000, 0x0305, 0x0305}, {-1, 0x0305, 0x0305},
  };
  for (const Case& c : cases) {
    int32_t style = c.style;
    EXPECT_EQ(MapPenGroup(c.kind, &style), 0);
    EXPECT_EQ(style, c.expected) << c.kind << " " << c.style;
  }
  // Only the value 1 turns a group on; with 2 the style stays as it was.
  SetIniDouble("Skigoupensel2", 2);
  int32_t style = 0x0305;
  MapPenGroup(170, &style);
  EXPECT_EQ(style, 0x0305);

  SetIniDouble("Skigoupensel0", 1);
  Index* a = nullptr;
  Index* b = nullptr;
  ASSERT_EQ(CreateEntity(51, 1, 1, 1, &a), 0);
  ASSERT_EQ(CreateEntity(51, 1, 1, 1, &b), 0);
  const int32_t s = 0x0301;
  ASSERT_EQ(AddSubrecords(a, kKindStyle, {&s}), 0);
  LinkEntityChain(&chain_, b);
  LinkEntityChain(&chain_, a);
  EXPECT_EQ(SetChainPenGroup(0, chain_), 0);
  int32_t got = 0;
  ASSERT_EQ(GetSubrecord(a, kKindStyle, 1, &got), 0);
  // 0x0301 has pen 3, which the table still maps to 12 (0x0C), and line type 1 stays in the low
  // byte.
  EXPECT_EQ(got, 0x0C01);
  // An entity without a style is passed over and not given one.
  EXPECT_EQ(CountSubrecords(b, kKindStyle), 0);
}

}  // namespace
