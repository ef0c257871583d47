// Part primitive builders and attribute setters: the small entity creators,
// the hidden-line and draw-word setters of solid primitives, the sleeve
// hatch, the uniform scale, chain helpers, group look-ups and the joint mark
// of a pipe end (checked against the circle worked out by hand).
#include "parts/part_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// ConvertPartPrimitives sets this bit in the sur words. The tests compare whole words that start
// at 0, so a stray second bit would fail them too.
constexpr uint32_t kBit27 = 1u << 27;

// Entities come from two sources here. Those made with Make go through the base fixture and
// StoreAll, while loose ones from the Create functions are linked into chain_ and freed by this
// class. A loose entity that is not linked must be freed by its test.
class PartPrimitivesTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
  }
  // Frees the loose chain before the base fixture shuts down; chain_ is still null in tests that
  // linked nothing. The -1 switches off allocation failures, so a limit left behind by one test
  // cannot reach the next.
  void TearDown() override {
    FreeEntityChain(chain_);
    FailStoreAllocationsAfterForTest(-1);
    DrawingFixture::TearDown();
  }

  // A fresh entity of the class holding one block of the kind.
  template <typename T>
  Index* Holding(int32_t kind, const T& block, int32_t classNo = kClassDuct) {
    // LinkEntityChain puts the entity at the front, so the one made last is the head of chain_ and
    // calls that take chain_ visit it first. The chain then owns it, and callers must not free the
    // returned pointer.
    Index* e = nullptr;
    EXPECT_EQ(CreateEntity(classNo, 1, 1, 1, &e), 0);
    EXPECT_EQ(AddSubrecords(e, kind, {&block}), 0);
    LinkEntityChain(&chain_, e);
    return e;
  }

  template <typename T>
  static T Read(const Index* e, int32_t kind, int32_t n = 1) {
    // Zeroed first, so a failed read compares zeros instead of leftover memory. The index n counts
    // from 1, in the order the blocks were added. Kinds that hand back a string, such as
    // kKindName, are read directly instead, because their result has to go through DbFree.
    T block{};
    EXPECT_EQ(GetSubrecord(e, kind, n, &block), 0);
    return block;
  }

  // A failing ASSERT leaves only this helper, not the calling test, so the checks after the call
  // still run.
  static void ExpectHeader(const Index* e, int32_t classNo, int32_t mode, int32_t modeNo, int32_t layer) {
    int32_t c = 0, m = 0, mn = 0, l = 0;
    ASSERT_EQ(GetEntityClass(e, &c), 0);
    ASSERT_EQ(GetEntityMode(e, &m, &mn), 0);
    ASSERT_EQ(GetEntityLayer(e, &l), 0);
    EXPECT_EQ(c, classNo);
    EXPECT_EQ(m, mode);
    EXPECT_EQ(mn, modeNo);
    // Compares the low 16 bits alone; whatever the upper half of the layer word holds does not
    // affect the result.
    EXPECT_EQ(l & 0xFFFF, layer);
  }

  static void ExpectPoint(const Point3d& got, const Point3d& want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.z, want.z, 1e-9);
  }
  // Overload for the coordinate arrays inside the blocks; the pointer must lead to at least three
  // doubles.
  static void ExpectPoint(const double* got, const Point3d& want) {
    EXPECT_NEAR(got[0], want.x, 1e-9);
    EXPECT_NEAR(got[1], want.y, 1e-9);
    EXPECT_NEAR(got[2], want.z, 1e-9);
  }

  // Head of the loose entities this fixture owns. A test that frees the chain early must set this
  // back to null, or TearDown would free it a second time.
  Index* chain_ = nullptr;
};

// ---- Creators --------------------------------------------------------------------------------------------

TEST_F(PartPrimitivesTest, LineCreators) {
  const Point3d a{1, 2, 3};
  const Point3d b{4, 5, 6};
  struct Case {
    const char* name;
    Index* entity;
    int32_t classNo, mode, modeNo, layer;
    Point3d s, e;
    int styles;  // number of `style` subrecords
    uint32_t style;
    bool numbered;
  };
  Index* styled = nullptr;
  Index* poly = nullptr;
  Index* line = nullptr;
  Index* plain = nullptr;
  Index* route = nullptr;
  ASSERT_EQ(CreateStyledLineEntity(a, b, 7, 0x0301, 2, 5, &styled), 0);
  ASSERT_EQ(CreatePolylinePrimitive(a, b, 8, 4, 0, &poly), 0);
  ASSERT_EQ(CreateLinePrimitive(a, b, 75, 10, 20, 9, 0x0102, &line), 0);
  ASSERT_EQ(CreateLinePrimitive(a, b, 75, 10, 20, 9, 0, &plain), 0);
  ASSERT_EQ(CreateRouteLineEntity(a, b, 3, 6, &route), 0);
  // The route call above passes no style, so the creator picks its own; the expected word is built
  // here with the same helper instead of being written as a number.
  const uint32_t dotdashed = static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"));
  // The two line primitives take their heights from separate arguments: a has z 3 and b has z 6,
  // but the stored ends have z 10 and 20. Style 0 also differs by creator: the polyline stores a
  // style block holding 0, while the line primitive stores no block.
  const Case cases[] = {
      {"styled", styled, kClassLine, 2, 5, 7, a, b, 1, 0x0301, false},
      {"polyline, style 0 kept", poly, kClassLine, 1, 4, 8, a, b, 1, 0, false},
      {"line primitive", line, 75, 1, 1, 9, {1, 2, 10}, {4, 5, 20}, 1, 0x0102, false},
      {"line primitive, no style", plain, 75, 1, 1, 9, {1, 2, 10}, {4, 5, 20}, 0, 0, false},
      {"route", route, kClassRoute, 1, 6, 3, a, b, 1, dotdashed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkEntityChain(&chain_, c.entity);
    ExpectHeader(c.entity, c.classNo, c.mode, c.modeNo, c.layer);
    const PLine pl = Read<PLine>(c.entity, kKindPline);
    ExpectPoint(pl.s, c.s);
    ExpectPoint(pl.e, c.e);
    EXPECT_EQ(pl.atr, 0);
    // Asserted before the read below, since reading a block that does not exist would report a
    // second, misleading failure.
    ASSERT_EQ(CountSubrecords(c.entity, kKindStyle), c.styles);
    if (c.styles == 1) {
      EXPECT_EQ(Read<StyleRecord>(c.entity, kKindStyle).style, c.style);
    }
    // Of these creators only the route line gives its entity a number; the others must leave it 0.
    EXPECT_EQ(GetEntityNumber(*c.entity) != 0, c.numbered);
  }
}

TEST_F(PartPrimitivesTest, ArcCreators) {
  Index* styled = nullptr;
  // The styled arc takes its axes from the caller. The Y and Z directions passed here differ from
  // the default X and Y, so an implementation that ignored them would fail.
  ASSERT_EQ(CreateStyledArcEntity({1, 2, 3}, 5, {0, 1, 0}, {0, 0, 1}, 10, 80, 4, 0x0201, 1, 8, &styled), 0);
  LinkEntityChain(&chain_, styled);
  ExpectHeader(styled, 53, 1, 8, 4);
  PArc arc = Read<PArc>(styled, kKindParc);
  ExpectPoint(arc.o, {1, 2, 3});
  EXPECT_EQ(arc.r[0], 5);
  EXPECT_EQ(arc.r[1], 5);
  ExpectPoint(arc.x, {0, 1, 0});
  ExpectPoint(arc.y, {0, 0, 1});
  EXPECT_EQ(arc.s, 10);
  EXPECT_EQ(arc.e, 80);
  EXPECT_EQ(Read<StyleRecord>(styled, kKindStyle).style, 0x0201u);

  Index* plain = nullptr;
  // This creator takes the height as its own argument: the centre comes in with z 99 and is stored
  // with z 7.5. The axes are then plain X and Y, and the field a stays 0 although the call also
  // passes 123.
  ASSERT_EQ(CreateArcEntity({1, 2, 99}, 51, 30, 60, 2.5, 6, 0x0101, 7.5, 123, &plain), 0);
  LinkEntityChain(&chain_, plain);
  ExpectHeader(plain, 51, 1, 1, 6);
  arc = Read<PArc>(plain, kKindParc);
  ExpectPoint(arc.o, {1, 2, 7.5});
  ExpectPoint(arc.x, {1, 0, 0});
  ExpectPoint(arc.y, {0, 1, 0});
  EXPECT_EQ(arc.r[1], 2.5);
  EXPECT_EQ(arc.a, 0);
}

// Branch nodes and part heads both store one point block with atr 4, but only the node receives an
// entity number.
TEST_F(PartPrimitivesTest, PointCreators) {
  Index* node = nullptr;
  ASSERT_EQ(CreateBranchNodeEntity({1, 2, 3}, 12, 7, &node), 0);
  LinkEntityChain(&chain_, node);
  ExpectHeader(node, kClassBranch, 1, 7, 12);
  EXPECT_NE(GetEntityNumber(*node), 0u);
  PPoint point = Read<PPoint>(node, kKindPpoint);
  EXPECT_EQ(point.atr, 4);
  ExpectPoint(point.p, {1, 2, 3});

  // The head takes its layer from the holder; the name and number only
  // when given.
  Index* holder = nullptr;
  // Layer 33 differs from the layer 1 that a head gets without a holder, so the two origins of the
  // layer can be told apart below.
  ASSERT_EQ(CreateEntity(kClassDuct, 33, 1, 1, &holder), 0);
  LinkEntityChain(&chain_, holder);
  Index* head = nullptr;
  ASSERT_EQ(CreatePartHeadEntity({4, 5, 6}, 50, "A-1", &head, holder), 0);
  LinkEntityChain(&chain_, head);
  ExpectHeader(head, kClassPartHead, 1, 1, 33);
  EXPECT_EQ(GetEntityNumber(*head), 0u);
  point = Read<PPoint>(head, kKindPpoint);
  EXPECT_EQ(point.atr, 4);
  EXPECT_EQ(Read<SheetnoRecord>(head, kKindSheetno).sheetno, 50);
  // For a name block GetSubrecord hands back a string that the caller must release with DbFree.
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(head, kKindName, 1, &name), 0);
  EXPECT_STREQ(name, "A-1");
  DbFree(name);

  // Without a holder the layer falls back to 1. A sheet number of 0 and a null name count as not
  // given, so neither block is added.
  Index* bare = nullptr;
  ASSERT_EQ(CreatePartHeadEntity({0, 0, 0}, 0, nullptr, &bare, nullptr), 0);
  LinkEntityChain(&chain_, bare);
  ExpectHeader(bare, kClassPartHead, 1, 1, 1);
  EXPECT_EQ(CountSubrecords(bare, kKindSheetno), 0);
  EXPECT_EQ(CountSubrecords(bare, kKindName), 0);
}

TEST_F(PartPrimitivesTest, CreatorsFreeWhatTheyMadeOnFailure) {
  // A class outside 1..99 fails in CreateEntity; a failing allocation
  // fails while the subrecords are added. Either way nothing is handed
  // back (the leak check of the sanitizer build sees the rest).
  Index* e = reinterpret_cast<Index*>(1);
  // The pointer starts as a non-null dummy, so finding null afterwards proves that the creator
  // cleared it and did not merely leave it alone. Class 0 is the value just below the valid range.
  EXPECT_NE(CreateLinePrimitive({0, 0, 0}, {1, 0, 0}, 0, 0, 0, 1, 0, &e), 0);
  EXPECT_EQ(e, nullptr);
  // Raising the limit moves the failure from the first allocation to later ones, so the creator
  // has to undo different amounts of finished work.
  for (int after = 0; after <= 2; ++after) {
    SCOPED_TRACE(after);
    e = reinterpret_cast<Index*>(1);
    FailStoreAllocationsAfterForTest(after);
    const DbStatus status = CreateRouteLineEntity({0, 0, 0}, {1, 0, 0}, 1, 1, &e);
    // Switched off before the checks, so that nothing after the call runs under the limit.
    FailStoreAllocationsAfterForTest(-1);
    EXPECT_NE(status, 0);
    EXPECT_EQ(e, nullptr);
  }
}

TEST_F(PartPrimitivesTest, AddCirclePrimitive) {
  Index* e = nullptr;
  ASSERT_EQ(CreateEntity(52, 1, 1, 1, &e), 0);
  LinkEntityChain(&chain_, e);
  // Adds to an entity that already exists instead of making one: one circle block with both radii
  // equal and flat X and Y axes, plus the style block. A null entity is answered with a non-zero
  // status.
  ASSERT_EQ(AddCirclePrimitive({1, 2, 3}, 4, 0x0105, e), 0);
  const PCircle circle = Read<PCircle>(e, kKindPcircle);
  ExpectPoint(circle.o, {1, 2, 3});
  EXPECT_EQ(circle.r[0], 4);
  EXPECT_EQ(circle.r[1], 4);
  ExpectPoint(circle.x, {1, 0, 0});
  ExpectPoint(circle.y, {0, 1, 0});
  EXPECT_EQ(Read<StyleRecord>(e, kKindStyle).style, 0x0105u);
  EXPECT_NE(AddCirclePrimitive({0, 0, 0}, 1, 0, nullptr), 0);
}

// ---- Hidden-line styles and draw words ----------------------------------------------------------------

TEST_F(PartPrimitivesTest, ConvertSetsHiddenStyleAndFlag) {
  struct Case {
    int onlyUnset;
    int32_t style;
    uint16_t before;
    uint16_t after;
  };
  const Case cases[] = {
      {0, 0, 0, 7},  // 0 stands for 7
      {0, 5, 3, 5},  // overwritten
      {1, 5, 3, 3},  // kept
      {1, 5, 0, 5},  // filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onlyUnset << " " << c.style << " " << c.before);
    // Each case needs fresh blocks, because the previous one has already changed histy and sur.
    // The pointer is cleared because Holding links onto it at once.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    PLine line{};
    line.histy = c.before;
    line.mea = 0x11;
    PCircle circle{};
    circle.histy = c.before;
    SCircle solid{};
    solid.head.histy = c.before;
    // Two entities, the first with two kinds of block, so one call must walk the chain as well as
    // the different blocks within an entity.
    Index* e = Holding(kKindPline, line);
    ASSERT_EQ(AddSubrecords(e, kKindPcircle, {&circle}), 0);
    Index* second = Holding(kKindScircle, solid);
    ASSERT_EQ(ConvertPartPrimitives(c.onlyUnset, chain_, c.style), 0);
    const PLine l = Read<PLine>(e, kKindPline);
    EXPECT_EQ(l.histy, c.after);
    EXPECT_EQ(l.sur, kBit27);
    EXPECT_EQ(l.mea, 0x11u);  // the decorations stay
    const PCircle pc = Read<PCircle>(e, kKindPcircle);
    EXPECT_EQ(pc.histy, c.after);
    EXPECT_EQ(pc.sur, kBit27);
    const SCircle sc = Read<SCircle>(second, kKindScircle);
    EXPECT_EQ(sc.head.histy, c.after);
    EXPECT_EQ(sc.head.sur, kBit27);
    // The hatch word belongs to ApplySleeveHatch; this conversion must leave it at 0.
    EXPECT_EQ(sc.head.hat, 0u);
  }
}

TEST_F(PartPrimitivesTest, ConvertLetsTheMainHeaderDecide) {
  // Main style 0, ends 3: all three set. Main style 2, ends 0: none set.
  SCircle2 open{};
  open.s[0].head.histy = 3;
  open.s[1].head.histy = 3;
  SCircle2 set{};
  set.head.histy = 2;
  SRectangle2 rect{};
  SFan2 fan{};
  fan.histy = 4;
  // Both scircle2 blocks sit on one entity and are read back as numbers 1 and 2. Stopping after
  // the first block of a kind would leave the second without its flag.
  Index* e = Holding(kKindScircle2, open);
  ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&set}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindSrectangle2, {&rect}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindSfan2, {&fan}), 0);
  ASSERT_EQ(ConvertPartPrimitives(1, chain_, 9), 0);

  const SCircle2 a = Read<SCircle2>(e, kKindScircle2, 1);
  EXPECT_EQ(a.head.histy, 9);
  EXPECT_EQ(a.s[0].head.histy, 9);
  EXPECT_EQ(a.s[1].head.histy, 9);
  const SCircle2 b = Read<SCircle2>(e, kKindScircle2, 2);
  EXPECT_EQ(b.head.histy, 2);
  EXPECT_EQ(b.s[0].head.histy, 0);
  EXPECT_EQ(b.s[1].head.histy, 0);
  // Bit 27 does not depend on the style decision: block b keeps its styles and still gets the flag
  // in its body and both ends.
  for (const SCircle2& s : {a, b}) {
    EXPECT_EQ(s.head.sur, kBit27);
    EXPECT_EQ(s.s[0].head.sur, kBit27);
    EXPECT_EQ(s.s[1].head.sur, kBit27);
  }
  // Rectangles and fans keep an array of sur words in the body, besides one word in each end
  // section; the flag has to reach the whole array and both ends.
  const SRectangle2 r = Read<SRectangle2>(e, kKindSrectangle2);
  EXPECT_EQ(r.histy, 9);
  EXPECT_EQ(r.s[0].head.histy, 9);
  EXPECT_EQ(r.s[1].head.histy, 9);
  for (uint32_t w : r.sur) EXPECT_EQ(w, kBit27);
  EXPECT_EQ(r.s[0].head.sur, kBit27);
  EXPECT_EQ(r.s[1].head.sur, kBit27);
  const SFan2 f = Read<SFan2>(e, kKindSfan2);
  EXPECT_EQ(f.histy, 4);
  for (uint32_t w : f.sur) EXPECT_EQ(w, kBit27);
  EXPECT_EQ(f.s[0].head.sur, kBit27);
  EXPECT_EQ(f.s[1].head.sur, kBit27);
}

TEST_F(PartPrimitivesTest, DrawCodeSetters) {
  const uint32_t other = 0x8000001Fu;  // bits outside 5-23 (and bit 30) survive
  SRectangle2 rect{};
  // The field bits 5-23 start as all ones, so the setter must clear them before writing; merely
  // OR-ing the new value in would leave them set. The end sections start with the field empty and
  // must reach the same result.
  for (uint32_t& w : rect.sur) w = other | 0x00FFFFE0u;
  for (SRectangle& s : rect.s) s.head.sur = other;
  PartFlagsSet(&rect, 9, 0x12345);  // kind & 7, value cut to 16 bits
  // Worked through: 9 & 7 is 1, placed at bit 21, and 0x12345 cut to 16 bits is 0x2345, placed at
  // bit 5. Together with the surviving bits this gives 0x802468BF.
  const uint32_t want = other | 1u << 21 | 0x2345u << 5;
  for (uint32_t w : rect.sur) EXPECT_EQ(w, want);
  for (const SRectangle& s : rect.s) EXPECT_EQ(s.head.sur, want);

  SCircle2 circle{};
  SetStyleBitsC(&circle, 3, 7);
  for (uint32_t w : {circle.head.sur, circle.s[0].head.sur, circle.s[1].head.sur}) {
    EXPECT_EQ(w, 3u << 21 | 7u << 5);
  }
  EXPECT_EQ(circle.head.hat, 0u);

  SLine2 line{};
  SetPrimitiveStyleBitsA(&line, 2, 4);
  // Only the lowest bit of the argument counts: 3 sets bit 30 and 2 clears it again, although both
  // are non-zero. The kind and value written just before must survive both calls.
  SetPrimitiveFlag30A(&line, 3);
  for (uint32_t w : {line.head.sur, line.s[0].sur, line.s[1].sur}) EXPECT_EQ(w, 1u << 30 | 2u << 21 | 4u << 5);
  SetPrimitiveFlag30A(&line, 2);
  for (uint32_t w : {line.head.sur, line.s[0].sur, line.s[1].sur}) EXPECT_EQ(w, 2u << 21 | 4u << 5);

  // The rectangle still holds the words from PartFlagsSet above, so this also shows that the flag
  // is added without disturbing them.
  SetPrimitiveFlag30B(&rect, 1);
  for (uint32_t w : rect.sur) EXPECT_EQ(w, want | 1u << 30);
  for (const SRectangle& s : rect.s) EXPECT_EQ(s.head.sur, want | 1u << 30);
}

TEST_F(PartPrimitivesTest, CopyPartTable15) {
  SRectangle section{};
  section.o[0] = 5;
  section.r[0] = 300;
  SRectangle2 rect{};
  // The first argument selects the end section, 0 or 1, that receives the copy. The other end must
  // stay as it was, which the zero radius of end 0 shows before it is filled in turn.
  EXPECT_EQ(CopyPartTable15(1, &section, &rect), 0);
  EXPECT_EQ(rect.s[1].o[0], 5);
  EXPECT_EQ(rect.s[1].r[0], 300);
  EXPECT_EQ(rect.s[0].r[0], 0);
  EXPECT_EQ(CopyPartTable15(0, &section, &rect), 0);
  EXPECT_EQ(rect.s[0].r[0], 300);
  // An end outside 0 and 1 is refused with its own status, on both sides of the range; without
  // that check it would index past the two sections.
  EXPECT_EQ(CopyPartTable15(2, &section, &rect), kPartTableBadEnd);
  EXPECT_EQ(CopyPartTable15(-1, &section, &rect), kPartTableBadEnd);
}

// ---- Sleeve hatch ------------------------------------------------------------------------------------

class SleeveHatchTest : public PartPrimitivesTest {
 protected:
  // Unit 40 differs from unit 41 by the double at the start of last, and that value makes it a
  // sleeve material for these tests. The bytes are copied in because the field is raw storage.
  // Unit 42 is left unregistered for the unknown material case.
  void SetUp() override {
    PartPrimitivesTest::SetUp();
    KanzaiUnit sleeve;
    sleeve.number = 40;
    const double kind = -24.0;
    std::memcpy(sleeve.last, &kind, sizeof kind);
    SetKanzaiUnit(sleeve);
    KanzaiUnit pipe;
    pipe.number = 41;
    SetKanzaiUnit(pipe);
    MakeSolids();
  }

  // One entity with an `scircle2` and an `sline2`, replacing the chain.
  void MakeSolids() {
    // The start values make changes visible: bit 28 has to give way to bit 29, while 0x5 in sur
    // and 0xABC in hat have to survive. Circle end 1 starts without bit 28, so the hatch cannot
    // depend on finding that bit.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    SCircle2 circle{};
    circle.head.sur = 1u << 28 | 0x5;
    circle.head.hat = 0xABC;  // bits 0-11 stay
    circle.s[0].head.sur = 1u << 28;
    SLine2 line{};
    line.head.sur = 1u << 28;
    line.s[0].sur = 1u << 28;
    entity_ = Holding(kKindScircle2, circle);
    ASSERT_EQ(AddSubrecords(entity_, kKindSline2, {&line}), 0);
  }
  Index* entity_ = nullptr;
};

TEST_F(SleeveHatchTest, NothingChangesUnlessEnabledForASleeveMaterial) {
  struct Case {
    const char* name;
    double enabled;  // -1: symbol not set
    int32_t material;
  };
  const Case cases[] = {
      {"symbol missing", -1, 40},       {"symbol 0", 0, 40},         {"symbol 2", 2, 40},
      {"not a sleeve material", 1, 41}, {"unknown material", 1, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A setting stays in place for the following cases, so the case without the symbol must remain
    // first in the table. The case with 2 shows that the switch is exactly 1, not any non-zero
    // value.
    if (c.enabled >= 0) SetIniDouble("SEsayahat", c.enabled);
    EXPECT_EQ(ApplySleeveHatch(c.material, chain_), 0);
    const SCircle2 circle = Read<SCircle2>(entity_, kKindScircle2);
    EXPECT_EQ(circle.head.sur, 1u << 28 | 0x5);
    EXPECT_EQ(circle.head.hat, 0xABCu);
  }
}

TEST_F(SleeveHatchTest, HatchCodeOfAngleAndPitch) {
  // The code is 1 << 16, the angle << 8 and the pitch, with fractions dropped. The defaults 45 and
  // 2 are 0x2d and 0x02, giving 0x12d02; 30.7 becomes 30, or 0x1e; 300 keeps its low byte 44, or
  // 0x2c, and 258 keeps 2.
  struct Case {
    double angle, pitch;  // -1: symbol not set
    uint32_t code;
  };
  // The defaults first: the settings stay set from case to case.
  const Case cases[] = {
      {-1, -1, 0x12d02},  // the defaults 45 and 2
      {30.7, 5.9, 0x11e05},
      {300, 258, 0x12c02},  // each cut to its byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Rebuilt for each case, since the previous call has replaced bit 28 and filled hat.
    MakeSolids();
    SetIniDouble("SEsayahat", 1);
    if (c.angle >= 0) SetIniDouble("SEsayaang", c.angle);
    if (c.pitch >= 0) SetIniDouble("SEsayapit", c.pitch);
    EXPECT_EQ(ApplySleeveHatch(40, chain_), 0);
    const SCircle2 circle = Read<SCircle2>(entity_, kKindScircle2);
    EXPECT_EQ(circle.head.sur, 1u << 29 | 0x5);
    // The code occupies bits 12 and up, above the twelve bits that must survive. With the defaults
    // the word is 0x12D02ABC.
    EXPECT_EQ(circle.head.hat, c.code << 12 | 0xABC);
    for (const SCircle& end : circle.s) {
      EXPECT_EQ(end.head.sur, 1u << 29);
      EXPECT_EQ(end.head.hat, c.code << 12);
    }
    // A swept line gets it in its body only.
    const SLine2 line = Read<SLine2>(entity_, kKindSline2);
    EXPECT_EQ(line.head.sur, 1u << 29);
    EXPECT_EQ(line.head.hat, c.code << 12);
    EXPECT_EQ(line.s[0].sur, 1u << 28);
  }
}

// ---- Scale -------------------------------------------------------------------------------------------

TEST_F(PartPrimitivesTest, ScaleMultipliesPointsAndSizesNotDirections) {
  PPoint point{};
  point.p[0] = 1;
  point.p[2] = -2;
  PLine line{};
  line.s[0] = 1;
  line.e[1] = 2;
  PArc arc{};
  arc.o[0] = 3;
  arc.r[0] = 4;
  arc.r[1] = 4;
  arc.x[0] = 1;
  arc.s = 10;
  arc.e = 20;
  Index* e = Holding(kKindPpoint, point);
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindParc, {&arc}), 0);
  PText text{};
  text.p[1] = 5;
  text.xv[0] = 1;
  text.a = 30;
  text.w = 2;
  text.h = 3;
  text.ud = 1;
  text.text = const_cast<char*>("T");
  ASSERT_EQ(AddSubrecords(e, kKindPtext, {&text}), 0);
  PPipe pipe{};
  pipe.sta.o[0] = 1;
  pipe.sta.r[0] = 2;
  pipe.sta.r[1] = 2;
  pipe.sta.x[0] = 1;
  pipe.end.o[0] = 3;
  pipe.end.r[0] = 4;
  pipe.end.r[1] = 4;
  ASSERT_EQ(AddSubrecords(e, kKindPpipe, {&pipe}), 0);

  // The factor 2.5 and the inputs are exact in binary, so the sizes can be compared with
  // EXPECT_EQ. Axis directions and angles are given non-zero values above to show that they are
  // not multiplied.
  ASSERT_EQ(ScalePartPrimitives(e, 2.5), 0);
  ExpectPoint(Read<PPoint>(e, kKindPpoint).p, {2.5, 0, -5});
  const PLine l = Read<PLine>(e, kKindPline);
  ExpectPoint(l.s, {2.5, 0, 0});
  ExpectPoint(l.e, {0, 5, 0});
  const PArc a = Read<PArc>(e, kKindParc);
  ExpectPoint(a.o, {7.5, 0, 0});
  EXPECT_EQ(a.r[0], 10);
  EXPECT_EQ(a.r[1], 10);
  ExpectPoint(a.x, {1, 0, 0});
  EXPECT_EQ(a.s, 10);
  EXPECT_EQ(a.e, 20);
  // The text block contains a string pointer and is looked at through the pointer that
  // GetSubrecordData returns; this test does not free it.
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(e, kKindPtext, 1, &data), 0);
  const auto* t = static_cast<const PText*>(data);
  ExpectPoint(t->p, {0, 12.5, 0});
  ExpectPoint(t->xv, {1, 0, 0});
  EXPECT_EQ(t->a, 30);  // the angle stays
  EXPECT_EQ(t->w, 5);
  EXPECT_EQ(t->h, 7.5);
  EXPECT_EQ(t->ud, 2.5);
  EXPECT_STREQ(t->text, "T");
  const PPipe p = Read<PPipe>(e, kKindPpipe);
  ExpectPoint(p.sta.o, {2.5, 0, 0});
  EXPECT_EQ(p.sta.r[0], 5);
  EXPECT_EQ(p.sta.r[1], 2);
  ExpectPoint(p.sta.x, {1, 0, 0});
  ExpectPoint(p.end.o, {7.5, 0, 0});
  EXPECT_EQ(p.end.r[0], 10);
  EXPECT_EQ(p.end.r[1], 10);
  // A null entity counts as nothing to scale and returns 0, unlike AddCirclePrimitive, which
  // reports an error for null.
  EXPECT_EQ(ScalePartPrimitives(nullptr, 2), 0);
}

// ---- Swept line between two sections ------------------------------------------------------------------

TEST_F(PartPrimitivesTest, SweepLineEnds) {
  // The style comes from bits 32-47 of the first field. The 0xFFFF in the low half here and the
  // 0xFFFF in the top 16 bits of b are noise that must not reach sty, which ends up as 0x1234 and
  // 0x5678.
  const SweepSectionRecord a{uint64_t{0x1234} << 32 | 0xFFFF, {0, 0, 0}, {10, 0, 0}};
  const SweepSectionRecord b{uint64_t{0xFFFF5678} << 32, {0, 20, 4}, {6, 28, 4}};
  SLine2 sweep{};
  sweep.head.sur = 0xFFFFFFFFu;  // cleared first
  ASSERT_EQ(BuildSectionSweepLine(&sweep, a, b, 2, 300), 0);
  EXPECT_EQ(sweep.l[0], 1);
  EXPECT_EQ(sweep.l[1], 1);
  EXPECT_EQ(sweep.r[0], 0);
  EXPECT_EQ(sweep.head.sur, 2u << 21 | 300u << 5);
  EXPECT_EQ(sweep.s[0].sty, 0x1234);
  EXPECT_EQ(sweep.s[1].sty, 0x5678);
  // Each end lies at the middle of its section, with x as the unit direction and w as the length.
  // For b the difference is (6, 8, 0), so the length is 10, the direction (0.6, 0.8, 0) and the
  // middle (3, 24, 4).
  ExpectPoint(sweep.s[0].o, {5, 0, 0});
  ExpectPoint(sweep.s[1].o, {3, 24, 4});
  ExpectPoint(sweep.s[0].x, {1, 0, 0});
  ExpectPoint(sweep.s[1].x, {0.6, 0.8, 0});
  EXPECT_DOUBLE_EQ(sweep.s[0].w, 10);
  EXPECT_DOUBLE_EQ(sweep.s[1].w, 10);
  // The second axis is horizontal and square to the first.
  for (const SLine2Section& s : sweep.s) {
    EXPECT_NEAR(s.z[2], 0, 1e-12);
    EXPECT_NEAR(std::hypot(s.z[0], s.z[1]), 1, 1e-12);
    EXPECT_NEAR(s.z[0] * s.x[0] + s.z[1] * s.x[1], 0, 1e-12);
  }
}

// The second axis is built square to the horizontal part of the first. A vertical section has no
// such part, so the axis must stay zero; normalising it would divide by zero.
TEST_F(PartPrimitivesTest, SweepLineVerticalSectionKeepsZeroSecondAxis) {
  const SweepSectionRecord a{0, {0, 0, 0}, {0, 0, 10}};
  const SweepSectionRecord b{0, {5, 0, 0}, {5, 0, 10}};
  SLine2 sweep{};
  ASSERT_EQ(BuildSectionSweepLine(&sweep, a, b, 1, 1), 0);
  ExpectPoint(sweep.s[0].x, {0, 0, 1});
  ExpectPoint(sweep.s[0].z, {0, 0, 0});
  ExpectPoint(sweep.s[1].z, {0, 0, 0});
}

TEST_F(PartPrimitivesTest, SweepLineTurnsAFirstEndThatRunsTheOtherWay) {
  // Parallel sections whose joining sides cross: end 0 is turned round.
  const SweepSectionRecord a{0, {0, 0, 0}, {10, 0, 0}};
  // Joining start to start and end to end gives the sides (0,0)-(10,10) and (10,0)-(0,10), which
  // cross at (5,5). In the straight section below the same joins run parallel, so end 0 keeps its
  // direction.
  const SweepSectionRecord crossed{0, {10, 10, 0}, {0, 10, 0}};
  const SweepSectionRecord straight{0, {0, 10, 0}, {10, 10, 0}};
  SLine2 turned{};
  SLine2 kept{};
  ASSERT_EQ(BuildSectionSweepLine(&turned, a, crossed, 1, 1), 0);
  ASSERT_EQ(BuildSectionSweepLine(&kept, a, straight, 1, 1), 0);
  ExpectPoint(kept.s[0].x, {1, 0, 0});
  ExpectPoint(turned.s[0].x, {-1, 0, 0});
  // Turning end 0 must negate both axes; reversing x alone would change the handedness of that
  // section relative to the unturned one.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned.s[0].z[i], -kept.s[0].z[i], 1e-12);
  ExpectPoint(turned.s[1].x, {-1, 0, 0});  // end 1 as it is
}

// ---- Chains -------------------------------------------------------------------------------------------

TEST_F(PartPrimitivesTest, SetChainEntityClass) {
  Index* a = nullptr;
  Index* b = nullptr;
  Index* c = nullptr;
  ASSERT_EQ(CreateEntity(51, 1, 1, 1, &c), 0);
  ASSERT_EQ(CreateEntity(53, 1, 1, 1, &b), 0);
  ASSERT_EQ(CreateEntity(51, 1, 1, 1, &a), 0);
  // Linked in the order c, b, a, because each link goes to the front; the walk therefore meets a
  // first. The entity b, with another class, stands between the two matches to show that the walk
  // continues past it.
  LinkEntityChain(&chain_, c);
  LinkEntityChain(&chain_, b);
  LinkEntityChain(&chain_, a);
  EXPECT_EQ(SetChainEntityClass(chain_, 51, 76), 0);
  EXPECT_EQ(a->classNo, 76);
  EXPECT_EQ(b->classNo, 53);
  EXPECT_EQ(c->classNo, 76);
  // A class the store refuses stops the walk at the first entity.
  EXPECT_NE(SetChainEntityClass(chain_, 76, 100), 0);
  EXPECT_EQ(a->classNo, 76);
  // An empty chain is a success, not an error.
  EXPECT_EQ(SetChainEntityClass(nullptr, 1, 2), 0);
}

TEST_F(PartPrimitivesTest, ReverseAndTransformChain) {
  std::vector<Index*> made;
  for (int i = 0; i < 3; ++i) {
    Index* e = nullptr;
    ASSERT_EQ(CreateStyledLineEntity({double(i), 0, 0}, {double(i), 1, 0}, 1, 0, 1, 1, &e), 0);
    made.push_back(e);
  }
  // Iterated from the back because linking puts each entity in front.
  for (auto it = made.rbegin(); it != made.rend(); ++it) LinkEntityChain(&chain_, *it);  // a, b, c
  ASSERT_EQ(ReverseEntityChain(&chain_), 0);
  std::vector<Index*> order;
  for (Index* e = chain_; e != nullptr; e = e->next) order.push_back(e);
  // Comparing pointers shows that the same entities are relinked rather than copied. The prev
  // links are checked separately below, since a reversal that only mended next would pass this
  // line.
  EXPECT_EQ(order, (std::vector<Index*>{made[2], made[1], made[0]}));
  EXPECT_EQ(chain_->prev, nullptr);
  EXPECT_EQ(made[1]->prev, made[2]);
  EXPECT_EQ(made[0]->prev, made[1]);

  // A quarter turn about Z (row vectors: the matrix of -90 degrees turns
  // by +90) and a shift.
  Matrix4d m{};
  MatrixRotateZ(-kHalfPi, &m);
  // With row vectors the last row holds the shift. The start (i, 0, 0) becomes (0, i, 5) and the
  // end (i, 1, 0) becomes (-1, i, 5).
  m.m[3][2] = 5;
  ASSERT_EQ(ApplyMatrixToChain(chain_, m), 0);
  for (int i = 0; i < 3; ++i) {
    const PLine l = Read<PLine>(made[i], kKindPline);
    EXPECT_NEAR(l.s[0], 0, 1e-6);
    EXPECT_NEAR(l.s[1], i, 1e-6);
    EXPECT_NEAR(l.s[2], 5, 1e-9);
    EXPECT_NEAR(l.e[0], -1, 1e-6);
    EXPECT_NEAR(l.e[1], i, 1e-6);
  }
  Index* empty = nullptr;
  EXPECT_EQ(ReverseEntityChain(&empty), 0);
  EXPECT_EQ(empty, nullptr);
}

TEST_F(PartPrimitivesTest, FindPartByKindIdWalksTheGroupBothWays) {
  Index* a = Make(kClassPipe);
  Index* b = Make(kClassLine);
  Index* c = Make(kClassPartHead);
  Index* d = Make(kClassLine);
  Index* alone = Make(kClassLine);
  Chain({a, b, c, d});
  StoreAll();
  struct Case {
    Index* from;
    int32_t classNo;
    DbStatus status;
    Index* found;
  };
  const Case cases[] = {
      {b, kClassPartHead, 0, c},  // forward
      {d, kClassPipe, 0, a},      // backward
      {c, kClassLine, 0, d},      // forward before backward
      {b, kClassLine, 0, b},      // the entity itself
      {b, kClassDuct, -1, nullptr}, {alone, kClassPipe, -1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << Id(k.from) << " class " << k.classNo);
    // A non-null dummy, so a failed search must clear the result itself and not just return -1.
    Index* found = reinterpret_cast<Index*>(1);
    EXPECT_EQ(FindPartByKindId(Id(k.from), k.classNo, &found), k.status);
    if (k.found == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      // Compared by id, so the test does not require the search to return the same pointer that
      // Make gave.
      EXPECT_EQ(Id(found), Id(k.found));
    }
  }
  Index* found = nullptr;
  // Here the starting entity itself cannot be found: id 0, and an id 1000 above the last one made
  // in this test. That is an error before any walk begins.
  EXPECT_NE(FindPartByKindId(0, kClassLine, &found), 0);
  EXPECT_NE(FindPartByKindId(Id(alone) + 1000, kClassLine, &found), 0);
}

TEST_F(PartPrimitivesTest, FindPartByKindIdEndsInACircularGroup) {
  Index* a = Make(kClassLine);
  Index* b = Make(kClassLine);
  // Each entity names the other on both sides, so the group has no end in either direction. The
  // class sought is absent, and the call returns only if the walk notices that it has come round.
  SetGroup(a, Id(b), Id(b));
  SetGroup(b, Id(a), Id(a));
  StoreAll();
  Index* found = nullptr;
  EXPECT_EQ(FindPartByKindId(Id(a), kClassPipe, &found), -1);
}

TEST_F(PartPrimitivesTest, ArcSpanOfPart) {
  Index* other = nullptr;
  ASSERT_EQ(CreateEntity(kClassLine, 1, 1, 1, &other), 0);
  LinkEntityChain(&chain_, other);
  int32_t kind = -5;
  Point3d points[2]{};
  double heights[2]{};
  EXPECT_EQ(GetArcSpanOfPart(chain_, &kind, points, heights), -1);  // no class 18

  Index* frame = nullptr;
  ASSERT_EQ(CreateEntity(18, 1, 1, 1, &frame), 0);
  LinkEntityChain(&chain_, frame);
  EXPECT_EQ(GetArcSpanOfPart(chain_, &kind, points, heights), -1);  // neither points nor arc

  const Vec3Record locs[4] = {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 4, 3}}, {{10, 6, 4}}};
  // The arc is added alongside the points, so this call also shows that loc points win over an
  // arc.
  for (const Vec3Record& l : locs) ASSERT_EQ(AddSubrecords(frame, kKindLoc, {&l}), 0);
  PArc arc{};
  arc.o[2] = 7;
  ASSERT_EQ(AddSubrecords(frame, kKindParc, {&arc}), 0);
  ASSERT_EQ(GetArcSpanOfPart(chain_, &kind, points, heights), 0);
  EXPECT_EQ(kind, 0);
  // With four loc points, the results are the middles of points 1 and 3 and of points 2 and 4:
  // (0,0,1) and (0,4,3) give (0,2,2), and (10,0,2) and (10,6,4) give (10,3,3). The heights are the
  // z of points 1 and 2.
  ExpectPoint(points[0], {0, 2, 2});
  ExpectPoint(points[1], {10, 3, 3});
  EXPECT_EQ(heights[0], 1);
  EXPECT_EQ(heights[1], 2);

  ASSERT_EQ(DeleteSubrecordsOfKind(frame, kKindLoc), 0);
  const Loc2Record loc2[4] = {
      {{{1, 1, 5}, {9, 9, 9}}}, {{{2, 2, 6}, {9, 9, 9}}}, {{{3, 3, 7}, {9, 9, 9}}}, {{{4, 4, 8}, {9, 9, 9}}}};
  for (const Loc2Record& l : loc2) ASSERT_EQ(AddSubrecords(frame, kKindLoc2, {&l}), 0);
  ASSERT_EQ(GetArcSpanOfPart(chain_, &kind, points, heights), 0);
  EXPECT_EQ(kind, 0);
  // With loc2 records no middle is taken: the points are the first positions of records 2 and 3,
  // and the heights come from records 1 and 2. The 9s in the second positions must not appear.
  ExpectPoint(points[0], {2, 2, 6});
  ExpectPoint(points[1], {3, 3, 7});
  EXPECT_EQ(heights[0], 5);
  EXPECT_EQ(heights[1], 6);

  // With both point kinds gone the arc is used, reported as kind 1. Its centre gives the first
  // point, and its z serves as both heights.
  ASSERT_EQ(DeleteSubrecordsOfKind(frame, kKindLoc2), 0);
  ASSERT_EQ(GetArcSpanOfPart(chain_, &kind, points, heights), 0);
  EXPECT_EQ(kind, 1);
  ExpectPoint(points[0], {0, 0, 7});
  EXPECT_EQ(heights[0], 7);
  EXPECT_EQ(heights[1], 7);
}

// ---- Joint mark ---------------------------------------------------------------------------------------

std::vector<const Index*> ChainOf(const Index* chain) {
  std::vector<const Index*> out;
  for (; chain != nullptr; chain = chain->next) out.push_back(chain);
  return out;
}

TEST_F(PartPrimitivesTest, SymbolMarkCountAndAttributes) {
  struct Case {
    int32_t selector, classNo, colour;
    size_t count;
    int32_t wantClass;
  };
  // Selector 1 gives two arcs, 0 and 2 give three. Class 0 stands for 53, and colour 0 means that
  // no colour block is added.
  const Case cases[] = {{1, 0, 0, 2, 53}, {0, 51, 5, 3, 51}, {2, 0, 0, 3, 53}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Index* marks = nullptr;
    ASSERT_EQ(CreateSymbolMarks(8, 0.3, c.selector, c.classNo, 11, 0x0101, c.colour, &marks), 0);
    const std::vector<const Index*> arcs = ChainOf(marks);
    EXPECT_EQ(arcs.size(), c.count);
    for (const Index* arc : arcs) {
      ExpectHeader(arc, c.wantClass, 1, 1, 11);
      EXPECT_EQ(Read<StyleRecord>(arc, kKindStyle).style, 0x0101u);
      EXPECT_EQ(CountSubrecords(arc, kKindColor), c.colour != 0 ? 1 : 0);
    }
    // The marks are never linked to chain_, so the test must free them itself.
    FreeEntityChain(marks);
  }
}

TEST_F(PartPrimitivesTest, SymbolMarkArcsRunThroughTheOriginAndTheOuterPoint) {
  // Size 8, angle 0, arc 1: Q1 = (0, -4) and Q3 = (-1, -2); the circle
  // through them and the origin has its centre at (1.5, -2), radius 2.5.
  Index* marks = nullptr;
  ASSERT_EQ(CreateSymbolMarks(8, 0, 0, 0, 1, 0, 0, &marks), 0);
  std::vector<const Index*> arcs = ChainOf(marks);
  ASSERT_EQ(arcs.size(), 3u);
  // Arcs go to the front one by one: the first made is the last.
  const Point3d centres[3] = {{1.5, -2, 0}, {-1.5, 2, 0}, {1.5, 2, 0}};
  const Point3d outer[3] = {{0, -4, 0}, {0, 4, 0}, {0, 4, 0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const PArc arc = Read<PArc>(arcs[2 - k], kKindParc);
    ExpectPoint(arc.o, centres[k]);
    EXPECT_NEAR(arc.r[0], 2.5, 1e-6);
    // The arc's ends are the origin and Q1, and it is the shorter way round.
    std::set<std::pair<long, long>> ends;
    for (double deg : {arc.s, arc.e}) {
      const double rad = deg * kPi / 180.0;
      ends.insert({std::lround(arc.o[0] + arc.r[0] * std::cos(rad)), std::lround(arc.o[1] + arc.r[0] * std::sin(rad))});
    }
    EXPECT_EQ(ends, (std::set<std::pair<long, long>>{{0, 0}, {std::lround(outer[k].x), std::lround(outer[k].y)}}));
    // Adding 360 handles arcs that pass through angle 0. Around (-1.5, 2) the origin lies at about
    // 306.87 degrees and the outer point at 53.13; the difference of -253.74 becomes a sweep of
    // 106.26.
    double sweep = std::fmod(arc.e - arc.s + 360.0, 360.0);
    EXPECT_LT(sweep, 180.0);
  }
  FreeEntityChain(marks);
}

TEST_F(PartPrimitivesTest, SymbolMarkOfSizeZero) {
  Index* marks = nullptr;
  // At size 0 the construction points fall together and define no circle. The exact zeros below
  // also rule out NaN, which would fail any equality check.
  ASSERT_EQ(CreateSymbolMarks(0, 1.0, 1, 0, 1, 0, 0, &marks), 0);
  for (const Index* e : ChainOf(marks)) {
    const PArc arc = Read<PArc>(e, kKindParc);
    EXPECT_EQ(arc.r[0], 0);
    EXPECT_EQ(arc.s, 0);
    EXPECT_EQ(arc.e, 0);
  }
  FreeEntityChain(marks);
}

TEST_F(PartPrimitivesTest, SymbolMarkFailureLeavesTheCallersChain) {
  Index* keep = nullptr;
  ASSERT_EQ(CreateEntity(kClassLine, 1, 1, 1, &keep), 0);
  Index* out = keep;
  // The limits place the failure at different depths, some after finished arcs exist. The colour 3
  // adds a further block to each arc and so more places to fail.
  for (int after : {0, 2, 5, 7, 9, 11}) {
    SCOPED_TRACE(after);
    FailStoreAllocationsAfterForTest(after);
    const DbStatus status = CreateSymbolMarks(8, 0, 0, 0, 1, 0, 3, &out);
    FailStoreAllocationsAfterForTest(-1);
    EXPECT_NE(status, 0);
    // The caller's chain must be unchanged on failure: the head is still keep, with no half-made
    // arc before or after it.
    EXPECT_EQ(out, keep);
    EXPECT_EQ(keep->next, nullptr);
  }
  ASSERT_EQ(CreateSymbolMarks(8, 0, 1, 0, 1, 0, 0, &out), 0);
  EXPECT_EQ(ChainOf(out).size(), 3u);
  // On success the two arcs of selector 1 go in front of what the caller already had, leaving keep
  // at the back.
  EXPECT_EQ(ChainOf(out).back(), keep);
  // Frees keep as well, which was never linked to chain_.
  FreeEntityChain(out);
}

}  // namespace
