/*
 * Runs the calls that edit a stored entity in place (move back by an offset, transform, mirror in
 * y, stamp draw codes) and compares the stored data before and after. The table tests store a
 * block full of a byte pattern, apply one edit and check both the listed positions and the bytes
 * that must stay. The other tests build small entities by hand, some with a child chain, and read
 * results through the subrecord list, which keeps the order in which blocks were added.
 */
#include "store/entity_edits.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "tests/store/store_test_support.h"

namespace {

class entityEdits : public StoreFixture {};

// A block of the kind full of a byte pattern, with the child-chain word and
// the `ptext` text pointer null.
std::vector<uint8_t> Pattern(int32_t kind) {
  // The factor 23 is odd, so 256 bytes in a row all differ before the pattern repeats: byte 0 is
  // 7, byte 1 is 30, byte 11 is 260 and wraps to 4.
  std::vector<uint8_t> bytes(static_cast<size_t>(GetSubrecordKindSize(kind)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 23 + 7);
  // A negative offset means that the kind has no child-chain word. Where there is one it must be
  // null, because the edits walk the chain and would follow pattern bytes as an address.
  if (ChildChainOffset(kind) >= 0) std::memset(&bytes[static_cast<size_t>(ChildChainOffset(kind))], 0, 8);
  if (kind == kKindPtext) std::memset(&bytes[offsetof(PText, text)], 0, 8);
  return bytes;
}

// The ASSERT macros need a function that returns void, so a failed add is just recorded here and
// the caller runs on.
EntityPtr EntityWithBytes(int32_t kind, const std::vector<uint8_t>& bytes) {
  EntityPtr e = NewTestEntity();
  EXPECT_EQ(AddSubrecords(e.get(), kind, {bytes.data()}), 0);
  return e;
}

std::vector<uint8_t> Bytes(const SubrecordNode* node) {
  const auto* data = static_cast<const uint8_t*>(node->data);
  return std::vector<uint8_t>(data, data + GetSubrecordKindSize(static_cast<int32_t>(node->kind)));
}

// ---------------------------------------------------------------------------
// Moving back by an offset.

struct PointCase {
  const char* name;
  int32_t kind;
  int32_t mode;
  std::vector<int> points;  // byte position of x
  bool plane;
};

TEST_F(entityEdits, SubtractOffsetMovesEveryPointOfTheTableAndNothingElse) {
  const std::vector<PointCase> cases = {
      {"loc", kKindLoc, 1, {0}, false},
      {"dloc", kKindDloc, 0, {0}, true},
      {"loc2", kKindLoc2, 1, {0, 24}, false},
      {"dloc2", kKindDloc2, 0, {0, 16}, true},
      {"ppoint", kKindPpoint, 1, {8}, false},
      {"measurepnt", kKindMeasurepnt, 1, {8}, false},
      {"pclip", kKindPclip, 1, {8, 32}, false},
      {"pline", kKindPline, 1, {24, 48}, false},
      {"ppipe", kKindPpipe, 1, {40, 160}, false},
      {"pcircle", kKindPcircle, 1, {24}, false},
      {"parc", kKindParc, 1, {24}, false},
      {"spiral", kKindSpiral, 1, {24}, false},
      {"sarc", kKindSarc, 1, {24}, false},
      {"pellipse", kKindPellipse, 1, {24}, false},
      {"pelliparc", kKindPelliparc, 1, {24}, false},
      {"selliparc", kKindSelliparc, 1, {24}, false},
      {"ptext", kKindPtext, 1, {32}, false},
      {"scircle", kKindScircle, 1, {32}, false},
      {"srectangle", kKindSrectangle, 1, {32}, false},
      {"sfan", kKindSfan, 1, {32}, false},
      {"spolygon", kKindSpolygon, 1, {32}, false},
      {"sball", kKindSball, 1, {32}, false},
      {"sellipse", kKindSellipse, 1, {32}, false},
      {"sline2", kKindSline2, 1, {48, 144}, false},
      {"scircle2", kKindScircle2, 1, {64, 184}, false},
      {"spolygon2", kKindSpolygon2, 1, {64, 184}, false},
      {"srectcircle", kKindSrectcircle, 1, {64, 184}, false},
      {"sellipse2", kKindSellipse2, 1, {64, 184}, false},
      {"sarc2", kKindSarc2, 1, {56, 184}, false},
      {"srectangle2", kKindSrectangle2, 1, {88, 208}, false},
      {"srectangle8", kKindSrectangle8, 1, {88, 208}, false},
      {"sfan2", kKindSfan2, 1, {80, 216}, false},
      {"vec", kKindVec, 1, {}, false},
      {"brep", kKindBrep, 1, {}, false},
      {"mat4", kKindMat4, 1, {}, false},
  };
  const double offset[3] = {1.0, -2.0, 0.5};
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int dims = c.plane ? 2 : 3;
    std::vector<uint8_t> start = Pattern(c.kind);
    for (int at : c.points)
      for (int i = 0; i < dims; ++i) {
        // Quarters are exact in binary, which lets the test compare with EXPECT_EQ. A point at
        // byte 24 starts as (6, 6.25, 6.5) and must end as (5, 8.25, 6). A raw pattern value could
        // be so large that the offset is lost in rounding.
        const double v = 0.25 * (at + i);
        std::memcpy(&start[static_cast<size_t>(at + 8 * i)], &v, 8);
      }
    EntityPtr e = EntityWithBytes(c.kind, start);
    // Reading the baseline back from the entity keeps whatever storing does to a block out of the
    // comparison.
    start = Bytes(e->firstSubrecord);  // as stored
    const Point3d by{offset[0], offset[1], offset[2]};
    EXPECT_EQ(SubtractOffsetFromEntity(e.get(), c.mode, &by), 0);
    const std::vector<uint8_t> after = Bytes(e->firstSubrecord);
    std::vector<bool> moved(start.size(), false);
    for (int at : c.points)
      for (int i = 0; i < dims; ++i) {
        double was, now;
        std::memcpy(&was, &start[static_cast<size_t>(at + 8 * i)], 8);
        std::memcpy(&now, &after[static_cast<size_t>(at + 8 * i)], 8);
        EXPECT_EQ(now, was - offset[i]) << "point at byte " << at << ", coordinate " << i;
        for (int b = 0; b < 8; ++b) moved[static_cast<size_t>(at + 8 * i + b)] = true;
      }
    for (size_t i = 0; i < start.size(); ++i) {
      if (!moved[i]) {
        // ASSERT ends the whole test at the first stray byte, so a failure here keeps the kinds
        // later in the table from running.
        ASSERT_EQ(after[i], start[i]) << "byte " << i;
      }
    }
  }
}

// The mode picks which placements move, while a line ignores it. With the offset (1, 2, 3), mode 1
// takes the `loc` from (10, 10, 10) to (9, 8, 7), and mode 0 takes the `dloc` from (10, 10) to (9,
// 8).
TEST_F(entityEdits, TwoDModeMovesDlocAndThreeDModeMovesLocAndBothMoveLines) {
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    EntityPtr e = NewTestEntity();
    const double loc[3] = {10.0, 10.0, 10.0}, dloc[2] = {10.0, 10.0};
    PLine line{};
    line.s[0] = 10.0, line.e[2] = 10.0;
    ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {loc}), 0);
    ASSERT_EQ(AddSubrecords(e.get(), kKindDloc, {dloc}), 0);
    ASSERT_EQ(AddSubrecords(e.get(), kKindPline, {&line}), 0);
    const Point3d by{1.0, 2.0, 3.0};
    EXPECT_EQ(SubtractOffsetFromEntity(e.get(), mode, &by), 0);
    double locOut[3], dlocOut[2];
    PLine lineOut{};
    GetSubrecord(e.get(), kKindLoc, 1, locOut);
    GetSubrecord(e.get(), kKindDloc, 1, dlocOut);
    GetSubrecord(e.get(), kKindPline, 1, &lineOut);
    EXPECT_EQ(locOut[0], mode == 1 ? 9.0 : 10.0);
    EXPECT_EQ(locOut[2], mode == 1 ? 7.0 : 10.0);
    EXPECT_EQ(dlocOut[0], mode == 0 ? 9.0 : 10.0);
    EXPECT_EQ(dlocOut[1], mode == 0 ? 8.0 : 10.0);
    EXPECT_EQ(lineOut.s[0], 9.0);
    EXPECT_EQ(lineOut.e[2], 7.0);
  }
}

// A vertex of type 4 is a direction with no position to move, so it keeps x = 5 while the vertices
// of type 0 and 3 go to 4. In the mesh just the 3 × 2 points inside the counts move.
TEST_F(entityEdits, PolylineDirectionsAndMeshGridFollowTheirRules) {
  SPolylinePoint v[3] = {};
  v[0].x = 5.0;
  v[1].typ = 4;
  v[1].x = 5.0;
  v[2].typ = 3;
  v[2].x = 5.0;
  SPolyline pl{};
  pl.cnt = 3;
  pl.p = v;
  EntityPtr e = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindSpolyline, {&pl}), 0);
  auto mesh = std::make_unique<SMesh>();
  mesh->c[0] = 3;
  mesh->c[1] = 2;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSmesh, {mesh.get()}), 0);
  const Point3d by{1.0, 0.0, 0.0};
  SubtractOffsetFromEntity(e.get(), 1, &by);
  const auto& out = *static_cast<SPolyline*>(e->firstSubrecord->data);
  EXPECT_EQ(out.p[0].x, 4.0);
  EXPECT_EQ(out.p[1].x, 5.0);
  EXPECT_EQ(out.p[2].x, 4.0);
  const auto& grid = *static_cast<SMesh*>(e->firstSubrecord->next->data);
  int moved = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) moved += grid.p[r][c][0] == -1.0;
  EXPECT_EQ(moved, 6);
  // This point is in use when c[0] counts rows and c[1] columns. With the counts exchanged the
  // total above would still be 6, but row 2 would stay at 0.
  EXPECT_EQ(grid.p[2][1][0], -1.0);
}

// An entity whose `pline` holds a chain of two children, each with a `loc`.
EntityPtr OwnerOfTwoChildren() {
  // The line and the first child start with x = 1 and the second child with x = 2, which the tests
  // below build on. No pointer to the chain is kept here, so it is reached through the stored
  // line.
  EntityPtr owner = NewTestEntity();
  PLine p = MakePline(MakeChain(2));
  EXPECT_EQ(AddSubrecords(owner.get(), kKindPline, {&p}, ChildCopy::kShare), 0);
  return owner;
}

// The cast is unchecked, so the `pline` must be the owner's first subrecord. The result is the
// head of the chain.
Index* Children(Index* owner) { return static_cast<PLine*>(owner->firstSubrecord->data)->children; }

// One call on the owner must reach both links. The children's x values go from 1 and 2 to 0.5 and
// 1.5, and the shift then starts from those to give 10.5 and 11.5.
TEST_F(entityEdits, ChildrenMoveWithTheirOwner) {
  EntityPtr owner = OwnerOfTwoChildren();
  const Point3d by{0.5, 0.0, 0.0};
  SubtractOffsetFromEntity(owner.get(), 1, &by);
  EXPECT_EQ(FirstLocX(Children(owner.get())), 0.5);
  EXPECT_EQ(FirstLocX(Children(owner.get())->next), 1.5);
  EXPECT_EQ(static_cast<PLine*>(owner->firstSubrecord->data)->s[0], 0.5);

  Matrix4d shift;
  MatrixTranslate(Point3d{10.0, 0.0, 0.0}, 1, &shift);
  EXPECT_EQ(TransformEntity(owner.get(), 1, &shift), 0);
  EXPECT_EQ(FirstLocX(Children(owner.get())), 10.5);
  EXPECT_EQ(FirstLocX(Children(owner.get())->next), 11.5);
}

// A null entity or argument counts as nothing to do and gives 0, not an error. For the two
// draw-code calls the test is just that they come back.
TEST_F(entityEdits, NullEntityOrArgumentChangesNothing) {
  const Point3d by{1.0, 1.0, 1.0};
  Matrix4d id;
  MatrixIdentity(&id);
  EXPECT_EQ(SubtractOffsetFromEntity(nullptr, 1, &by), 0);
  EXPECT_EQ(TransformEntity(nullptr, 1, &id), 0);
  EXPECT_EQ(MirrorEntityY(nullptr, 1), 0);
  SetEntityDrawCodes(nullptr, 3, 5);
  SetDrawCodeBits(nullptr, 3, 5);
  EntityPtr owner = OwnerOfTwoChildren();
  EXPECT_EQ(SubtractOffsetFromEntity(owner.get(), 1, nullptr), 0);
  EXPECT_EQ(TransformEntity(owner.get(), 1, nullptr), 0);
  EXPECT_EQ(FirstLocX(Children(owner.get())), 1.0);
}

// ---------------------------------------------------------------------------
// Transform and mirror.

PText FlatText(double angle) {
  PText t{};
  t.a = angle;
  t.w = 2.0;
  t.size_mode = 1;
  return t;
}

// The text options stop at the entity itself, while the matrix goes down the chain. From the same
// start values the owner's text ends with `a` = 90 and `w` = 2, the child's with `a` = 0 and `w` =
// 4.
TEST_F(entityEdits, TextOptionsApplyToTheEntityButNotToItsChildren) {
  // The owner holds a flat text; its line's child holds another.
  EntityPtr child = NewTestEntity();
  PText childText = FlatText(0.0);
  ASSERT_EQ(AddSubrecords(child.get(), kKindPtext, {&childText}), 0);
  EntityPtr owner = NewTestEntity();
  PLine line = MakePline(child.release());
  ASSERT_EQ(AddSubrecords(owner.get(), kKindPline, {&line}, ChildCopy::kShare), 0);
  PText ownText = FlatText(0.0);
  ASSERT_EQ(AddSubrecords(owner.get(), kKindPtext, {&ownText}), 0);
  const double loc[3] = {1.0, 0.0, 0.0};
  ASSERT_EQ(AddSubrecords(owner.get(), kKindLoc, {loc}), 0);

  // A quarter turn with a scale of 2: angle option and keep-size option.
  Matrix4d m, scale;
  // The negative angle gives a counter-clockwise turn here: the `loc` at x = 1, y = 0 ends at x =
  // 0, y = 2 once scaled.
  MatrixRotateZ(-kPi / 2.0, &m);
  MatrixMultiply(m, *MatrixScale(2.0, &scale), &m);
  // The flag word joins the mode, 1, with two option bits. The mode has to be read without those
  // bits, or the `loc` would be skipped as belonging to another mode.
  EXPECT_EQ(TransformEntity(owner.get(), 1 | 0x10 | 0x20, &m), 0);

  const auto& own = *static_cast<PText*>(owner->firstSubrecord->next->data);
  EXPECT_NEAR(own.a, 90.0, 1e-6);
  EXPECT_EQ(own.w, 2.0);  // size mode 1 kept by the option
  const auto& inChain = *static_cast<PText*>(Children(owner.get())->firstSubrecord->data);
  EXPECT_EQ(inChain.a, 0.0);
  EXPECT_EQ(inChain.w, 4.0);  // no options: scaled
  // The options leave the mode itself: the loc (mode 1) turned and scaled.
  double locOut[3];
  GetSubrecord(owner.get(), kKindLoc, 1, locOut);
  EXPECT_NEAR(locOut[0], 0.0, 1e-9);
  EXPECT_NEAR(locOut[1], 2.0, 1e-9);
}

// A mirror in y turns an angle t into -t and so reverses the sense of a sweep. To keep running the
// same way the arc exchanges its ends: 30..90 becomes 360 - 90 = 270 to 360 - 30 = 330.
TEST_F(entityEdits, MirrorInYNegatesYAndReorientsArcs) {
  EntityPtr e = NewTestEntity();
  PPoint point{};
  point.p[0] = 1.0, point.p[1] = 2.0, point.p[2] = 3.0;
  ASSERT_EQ(AddSubrecords(e.get(), kKindPpoint, {&point}), 0);
  SArc arc{};
  arc.x[0] = 1.0, arc.z[2] = 1.0, arc.r[0] = 1.0, arc.s = 30.0, arc.e = 90.0;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSarc, {&arc}), 0);
  EXPECT_EQ(MirrorEntityY(e.get(), 1), 0);
  const auto& p = *static_cast<PPoint*>(e->firstSubrecord->data);
  EXPECT_EQ(p.p[0], 1.0);
  EXPECT_EQ(p.p[1], -2.0);
  EXPECT_EQ(p.p[2], 3.0);
  const auto& a = *static_cast<SArc*>(e->firstSubrecord->next->data);
  EXPECT_NEAR(a.s, 270.0, 1e-9);
  EXPECT_NEAR(a.e, 330.0, 1e-9);
  // The arc's old start point (cos 30, sin 30) mirrored is its new end.
  const double c = std::cos(a.e * kPi / 180.0), s = std::sin(a.e * kPi / 180.0);
  // New frame: x = (1, 0, 0), z = (0, 0, 1), z × x = (0, 1, 0).
  EXPECT_NEAR(c, std::cos(30.0 * kPi / 180.0), 1e-9);
  EXPECT_NEAR(s, -std::sin(30.0 * kPi / 180.0), 1e-9);
}

// ---------------------------------------------------------------------------
// Fill codes.

TEST_F(entityEdits, DrawCodeBitsSetCodeAndColourAndKeepTheRest) {
  // The code sits in bits 21 to 23 and the colour in bits 5 to 20. Code 3 with colour 5 on an
  // empty word gives 0x600000 | 0xA0 = 0x6000A0.
  constexpr uint32_t kOther = 0xFF00001Fu;  // bits outside 5-23
  struct Case {
    uint32_t word;
    int32_t code, colour;
    uint32_t want;
  } cases[] = {
      {0, 3, 5, 3u << 21 | 5u << 5},
      {kOther, 3, 5, kOther | 3u << 21 | 5u << 5},
      {kOther | 0xFFFFFu << 5 | 7u << 21, 1, 299, kOther | 1u << 21 | 299u << 5},
      {kOther | 7u << 21 | 9u << 5, 8, 5, kOther},  // code 8: both cleared
      {kOther | 7u << 21 | 9u << 5, 0, 5, kOther},
      {kOther | 7u << 21 | 9u << 5, -1, 5, kOther},
      {kOther | 9u << 5, 3, 300, kOther | 3u << 21},  // colour 300 cleared
      {kOther | 9u << 5, 7, 0, kOther | 7u << 21},
      {kOther | 9u << 5, 7, -4, kOther | 7u << 21},
  };
  // The rows also fix the limits. Codes 0, 8 and -1 clear both fields even though the colour
  // passed is in range. Colours 0, 300 and -4 clear just the colour and the code is still set,
  // while 299 is kept.
  for (const Case& c : cases) {
    uint32_t w = c.word;
    SetDrawCodeBits(&w, c.code, c.colour);
    EXPECT_EQ(w, c.want) << std::hex << c.word << " code " << std::dec << c.code << " colour " << c.colour;
  }
}

// The lists hold byte positions of 32-bit words. A kind with an empty list must come through
// unchanged.
TEST_F(entityEdits, DrawCodesReachEverySurfaceWordOfTheTable) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<int> words;
  } cases[] = {
      {"scircle", kKindScircle, {12}},
      {"srectangle", kKindSrectangle, {12}},
      {"sfan", kKindSfan, {12}},
      {"spolygon", kKindSpolygon, {12}},
      {"sline2", kKindSline2, {12}},
      {"sball", kKindSball, {12}},
      {"spolyline", kKindSpolyline, {12}},
      {"sellipse", kKindSellipse, {12}},
      {"brep", kKindBrep, {12}},
      {"scircle2", kKindScircle2, {12, 44, 164}},
      {"spolygon2", kKindSpolygon2, {12, 44, 164}},
      {"srectcircle", kKindSrectcircle, {12, 44, 164}},
      {"sellipse2", kKindSellipse2, {12, 44, 164}},
      {"sarc2", kKindSarc2, {12, 40, 168}},
      {"srectangle2", kKindSrectangle2, {12, 16, 20, 24, 68, 188}},
      {"srectangle8", kKindSrectangle8, {12, 16, 20, 24, 68, 188}},
      {"sfan2", kKindSfan2, {12, 16, 20, 60, 196}},
      // No surface words to stamp.
      {"sarc", kKindSarc, {}},
      {"smesh", kKindSmesh, {}},
      {"pline", kKindPline, {}},
      {"pcircle", kKindPcircle, {}},
      {"ptext", kKindPtext, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Pattern(c.kind);
    // The count and the bytes after it must not keep the pattern, or the block would claim
    // vertices that do not exist.
    if (c.kind == kKindSpolyline) std::memset(&bytes[offsetof(SPolyline, cnt)], 0, 12);  // no vertices
    EntityPtr e = EntityWithBytes(c.kind, bytes);
    const std::vector<uint8_t> start = Bytes(e->firstSubrecord);
    SetEntityDrawCodes(e.get(), 6, 123);
    const std::vector<uint8_t> after = Bytes(e->firstSubrecord);
    std::vector<bool> stamped(start.size(), false);
    for (int at : c.words) {
      uint32_t was, now;
      std::memcpy(&was, &start[static_cast<size_t>(at)], 4);
      std::memcpy(&now, &after[static_cast<size_t>(at)], 4);
      // The mask covers bits 5 to 23. On a little-endian machine the pattern word at byte 12 is
      // 0x6049321B: it keeps 0x6000001B, gains 6 << 21 | 123 << 5 = 0xC00F60 and ends as
      // 0x60C00F7B.
      EXPECT_EQ(now, (was & ~0x00FFFFE0u) | 6u << 21 | 123u << 5) << "word at byte " << at;
      for (int b = 0; b < 4; ++b) stamped[static_cast<size_t>(at + b)] = true;
    }
    for (size_t i = 0; i < start.size(); ++i) {
      if (!stamped[i]) {
        ASSERT_EQ(after[i], start[i]) << "byte " << i;
      }
    }
  }
}

// Unlike the offset and the transform, stamping does not go down the chain. Colour 0 leaves the
// colour field clear, so a stamped word is 2 << 21 and the child's word stays 0.
TEST_F(entityEdits, DrawCodesStayWithTheEntityItself) {
  // Child chains keep their words; every subrecord of the entity is stamped.
  EntityPtr child = NewTestEntity();
  SCircle inChain{};
  ASSERT_EQ(AddSubrecords(child.get(), kKindScircle, {&inChain}), 0);
  SCircle owned{};
  owned.head.children = child.release();
  EntityPtr owner = NewTestEntity();
  ASSERT_EQ(AddSubrecords(owner.get(), kKindScircle, {&owned}, ChildCopy::kShare), 0);
  SBall ball{};
  ASSERT_EQ(AddSubrecords(owner.get(), kKindSball, {&ball}), 0);
  SetEntityDrawCodes(owner.get(), 2, 0);
  const auto& first = *static_cast<SCircle*>(owner->firstSubrecord->data);
  EXPECT_EQ(first.head.sur, 2u << 21);
  EXPECT_EQ(static_cast<SBall*>(owner->firstSubrecord->next->data)->head.sur, 2u << 21);
  EXPECT_EQ(static_cast<SCircle*>(first.head.children->firstSubrecord->data)->head.sur, 0u);
}

}  // namespace
