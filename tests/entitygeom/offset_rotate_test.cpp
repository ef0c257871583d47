/*
 * Checks adding an offset in three dimensions, adding and subtracting one in the plane, and
 * rotating about z. The table of kinds drives the offset tests: a pattern block is stored, its
 * bytes are copied before and after the call, and the points must have moved by the offset while
 * the other bytes match. A hand-built line with a child entity shows how the calls go down a child
 * chain. The layer is reset around each test.
 */
#include "entitygeom/offset_rotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/kernel.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

struct OffsetRotateEntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using OffsetRotateEntityPtr = std::unique_ptr<Index, OffsetRotateEntityDeleter>;

// The points an offset move carries, as byte positions of x in the blocks
// of the file format; plane points are marked.
struct PointAt {
  // y and z follow x as doubles, 8 and 16 bytes further on; a plane point ends after y.
  int offset;
  bool plane;
};

struct KindCase {
  const char* name;
  int32_t kind;
  int32_t mode;
  std::vector<PointAt> points;
};

// The table is built on the first call and then shared. PatternEntity searches it too, so a kind
// missing from it gets raw pattern bytes in place of exact coordinates.
const std::vector<KindCase>& Cases() {
  static const std::vector<KindCase> cases = {
      {"loc", kKindLoc, 1, {{0, false}}},
      {"dloc", kKindDloc, 0, {{0, true}}},
      {"loc2", kKindLoc2, 1, {{0, false}, {24, false}}},
      {"dloc2", kKindDloc2, 0, {{0, true}, {16, true}}},
      {"ppoint", kKindPpoint, 1, {{8, false}}},
      {"measurepnt", kKindMeasurepnt, 1, {{8, false}}},
      {"pclip", kKindPclip, 1, {{8, false}, {32, false}}},
      {"pline", kKindPline, 1, {{24, false}, {48, false}}},
      {"ppipe", kKindPpipe, 1, {{40, false}, {160, false}}},
      {"pcircle", kKindPcircle, 1, {{24, false}}},
      {"parc", kKindParc, 1, {{24, false}}},
      {"spiral", kKindSpiral, 1, {{24, false}}},
      {"sarc", kKindSarc, 1, {{24, false}}},
      {"pellipse", kKindPellipse, 1, {{24, false}}},
      {"pelliparc", kKindPelliparc, 1, {{24, false}}},
      {"selliparc", kKindSelliparc, 1, {{24, false}}},
      {"ptext", kKindPtext, 1, {{32, false}}},
      {"scircle", kKindScircle, 1, {{32, false}}},
      {"srectangle", kKindSrectangle, 1, {{32, false}}},
      {"sfan", kKindSfan, 1, {{32, false}}},
      {"spolygon", kKindSpolygon, 1, {{32, false}}},
      {"sball", kKindSball, 1, {{32, false}}},
      {"sellipse", kKindSellipse, 1, {{32, false}}},
      {"sline2", kKindSline2, 1, {{48, false}, {144, false}}},
      {"scircle2", kKindScircle2, 1, {{64, false}, {184, false}}},
      {"spolygon2", kKindSpolygon2, 1, {{64, false}, {184, false}}},
      {"srectcircle", kKindSrectcircle, 1, {{64, false}, {184, false}}},
      {"sellipse2", kKindSellipse2, 1, {{64, false}, {184, false}}},
      {"sarc2", kKindSarc2, 1, {{56, false}, {184, false}}},
      {"srectangle2", kKindSrectangle2, 1, {{88, false}, {208, false}}},
      {"srectangle8", kKindSrectangle8, 1, {{88, false}, {208, false}}},
      {"sfan2", kKindSfan2, 1, {{80, false}, {216, false}}},
      // No points to move.
      {"vec", kKindVec, 1, {}},
      {"ptube", kKindPtube, 1, {}},
      {"pspline", kKindPspline, 1, {}},
      {"brep", kKindBrep, 1, {}},
  };
  return cases;
}

// An entity with one subrecord of the kind whose bytes hold a pattern, with
// the child-chain word and the `ptext` text pointer null.
OffsetRotateEntityPtr PatternEntity(int32_t kind) {
  const int32_t size = GetSubrecordKindSize(kind);
  // A vector of doubles gives the block 8-byte alignment, and the extra element covers a size that
  // is no multiple of 8: 20 bytes need 20 / 8 + 1 = 3 doubles.
  std::vector<double> storage(static_cast<size_t>(size) / 8 + 1);
  auto* bytes = reinterpret_cast<uint8_t*>(storage.data());
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 3);
  if (ChildChainOffset(kind) >= 0) std::memset(bytes + ChildChainOffset(kind), 0, sizeof(Index*));
  if (kind == kKindPtext) std::memset(bytes + offsetof(PText, text), 0, sizeof(char*));
  // Plain coordinates where the points lie, so that sums stay exact.
  for (const KindCase& c : Cases())
    if (c.kind == kind)
      for (const PointAt& p : c.points)
        for (int i = 0; i < (p.plane ? 2 : 3); ++i) {
          // Halves are exact in binary, so adding an offset and taking it away again gives back
          // the same bits. A point at byte 24 becomes (12, 12.5, 13).
          const double v = 0.5 * (p.offset + i);
          std::memcpy(bytes + p.offset + 8 * i, &v, 8);
        }
  OffsetRotateEntityPtr e(AllocEntity());
  EXPECT_EQ(AddSubrecords(e.get(), kind, {bytes}), 0);
  return e;
}

std::vector<uint8_t> Snapshot(const Index* e) {
  const auto* data = static_cast<const uint8_t*>(e->firstSubrecord->data);
  return std::vector<uint8_t>(data, data + GetSubrecordKindSize(static_cast<int32_t>(e->firstSubrecord->kind)));
}

// Copying the bytes out avoids reading a double through a byte pointer, which needs alignment and
// breaks the aliasing rules.
double DoubleAt(const std::vector<uint8_t>& bytes, int offset) {
  double v;
  std::memcpy(&v, &bytes[static_cast<size_t>(offset)], 8);
  return v;
}

// Every point moved by `delta` (plane points by its x and y), every other
// byte as before.
void ExpectPointsMoved(const KindCase& c, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                       const Point3d& delta) {
  std::vector<bool> point(before.size(), false);
  for (const PointAt& p : c.points) {
    const int dims = p.plane ? 2 : 3;
    const double d[3] = {delta.x, delta.y, delta.z};
    for (int i = 0; i < dims; ++i) {
      EXPECT_EQ(DoubleAt(after, p.offset + 8 * i), DoubleAt(before, p.offset + 8 * i) + d[i])
          << "point at byte " << p.offset << ", coordinate " << i;
      for (int b = 0; b < 8; ++b) point[static_cast<size_t>(p.offset + 8 * i + b)] = true;
    }
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (!point[i]) {
      // ASSERT returns from this helper and not from the test, so the caller still goes on to the
      // next kind.
      ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
  }
}

class offsetRotate : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

// For the `pline`, whose start is at byte 24, (12, 12.5, 13) must become (13, 14.5, 16).
TEST_F(offsetRotate, ThreeDOffsetMovesEveryPointAndNothingElse) {
  const Point3d offset{1.0, 2.0, 3.0};
  for (const KindCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    OffsetRotateEntityPtr e = PatternEntity(c.kind);
    const std::vector<uint8_t> before = Snapshot(e.get());
    EXPECT_EQ(AddOffsetToEntity(e.get(), c.mode, &offset), 0);
    ExpectPointsMoved(c, before, Snapshot(e.get()), offset);
  }
}

// The large z of 99 would stand out if it were added, as the expected move has z = 0. Both x and y
// parts are exact in binary, so subtracting must restore the block byte for byte.
TEST_F(offsetRotate, PlaneOffsetsMoveXAndYAndComeBack) {
  const Point3d offset{-4.0, 0.25, 99.0};  // the z is not read
  for (const KindCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    OffsetRotateEntityPtr e = PatternEntity(c.kind);
    const std::vector<uint8_t> before = Snapshot(e.get());
    EXPECT_EQ(AddOffset2DToEntity(e.get(), c.mode, &offset), 0);
    ExpectPointsMoved(c, before, Snapshot(e.get()), Point3d{-4.0, 0.25, 0.0});
    EXPECT_EQ(SubtractOffset2DFromEntity(e.get(), c.mode, &offset), 0);
    EXPECT_EQ(Snapshot(e.get()), before);
  }
}

// A `loc` or `loc2` moves in mode 1 and a `dloc` or `dloc2` in mode 0. Modes 2 and 3 move neither,
// so the mode is matched exactly and not treated as a yes or no.
TEST_F(offsetRotate, PlacementsMoveOnlyInTheirMode) {
  const Point3d offset{1.0, 1.0, 1.0};
  struct Case {
    int32_t kind, mode;
    bool moves;
  } cases[] = {
      {kKindLoc, 0, false},  {kKindLoc, 2, false},  {kKindLoc, 3, false},   {kKindLoc2, 0, false},
      {kKindDloc, 1, false}, {kKindDloc, 2, false}, {kKindDloc2, 1, false}, {kKindDloc2, 3, false},
      {kKindLoc, 1, true},   {kKindDloc2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " in mode " + std::to_string(c.mode));
    OffsetRotateEntityPtr e = PatternEntity(c.kind);
    const std::vector<uint8_t> before = Snapshot(e.get());
    AddOffsetToEntity(e.get(), c.mode, &offset);
    // Both calls add, so their moves cannot cancel: an x of 0 goes to 1 and then 2. One comparison
    // therefore covers the two.
    AddOffset2DToEntity(e.get(), c.mode, &offset);
    EXPECT_EQ(Snapshot(e.get()) != before, c.moves);
  }
}

// The vertex of type 4 holds the direction (0, 0, 1) and must keep it, while the first vertex goes
// from (1, 0, 0) to (2, 2, 3).
TEST_F(offsetRotate, PolylineDirectionsAndUnusedMeshPointsStay) {
  SPolylinePoint v[2] = {};
  v[0].x = 1.0;
  v[1].typ = 4;
  v[1].z = 1.0;
  SPolyline pl{};
  pl.cnt = 2;
  pl.p = v;
  OffsetRotateEntityPtr e(AllocEntity());
  ASSERT_EQ(AddSubrecords(e.get(), kKindSpolyline, {&pl}), 0);
  auto mesh = std::make_unique<SMesh>();
  mesh->c[0] = 2;
  mesh->c[1] = 3;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSmesh, {mesh.get()}), 0);

  const Point3d offset{1.0, 2.0, 3.0};
  EXPECT_EQ(AddOffsetToEntity(e.get(), 1, &offset), 0);
  const auto* stored = static_cast<SPolyline*>(e->firstSubrecord->data);
  EXPECT_EQ(stored->p[0].x, 2.0);
  EXPECT_EQ(stored->p[0].y, 2.0);
  EXPECT_EQ(stored->p[0].z, 3.0);
  EXPECT_EQ(stored->p[1].x, 0.0);
  EXPECT_EQ(stored->p[1].y, 0.0);
  EXPECT_EQ(stored->p[1].z, 1.0);
  const auto* grid = static_cast<SMesh*>(e->firstSubrecord->next->data);
  int moved = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) moved += grid->p[r][c][2] == 3.0;
  EXPECT_EQ(moved, 6);
  // Row 1, column 2 is the last point inside the counts 2 and 3. Row 2 would be in use if the
  // counts were read the other way round.
  EXPECT_EQ(grid->p[1][2][0], 1.0);
  EXPECT_EQ(grid->p[2][0][0], 0.0);
}

// An entity with a `pline` from (1, 0, 5) to (2, 0, 5) whose child chain
// holds one entity with a `loc` at (3, 0, 0) and a direction-carrying
// `scircle`.
OffsetRotateEntityPtr LineWithChild() {
  // The child gets its `loc` first and its `scircle` second, and the accessors below rely on that
  // order. The length 2 of the circle's x makes it visible whether a call renormalises directions.
  OffsetRotateEntityPtr child(AllocEntity());
  const double loc[3] = {3.0, 0.0, 0.0};
  EXPECT_EQ(AddSubrecords(child.get(), kKindLoc, {loc}), 0);
  SCircle c{};
  c.x[0] = 2.0;  // not of unit length
  c.z[2] = 1.0;
  EXPECT_EQ(AddSubrecords(child.get(), kKindScircle, {&c}), 0);
  PLine line{};
  line.s[0] = 1.0, line.s[2] = 5.0;
  line.e[0] = 2.0, line.e[2] = 5.0;
  line.children = child.release();
  OffsetRotateEntityPtr owner(AllocEntity());
  EXPECT_EQ(AddSubrecords(owner.get(), kKindPline, {&line}, ChildCopy::kShare), 0);
  return owner;
}

// The accessors cast without a check and return views into the entity's own blocks, so they show
// later edits and end with the entity.
const PLine& LineOf(const Index* e) { return *static_cast<const PLine*>(e->firstSubrecord->data); }
const double* ChildLoc(const Index* e) { return static_cast<const double*>(LineOf(e).children->firstSubrecord->data); }
const SCircle& ChildCircle(const Index* e) {
  return *static_cast<const SCircle*>(LineOf(e).children->firstSubrecord->next->data);
}

// The mode is passed down to the children. The first call moves both the line and the child's
// `loc`; the second, in mode 0, takes the line's x from 2 to 3 and leaves the `loc` at 4.
TEST_F(offsetRotate, ChildChainsMoveWithTheSameMode) {
  OffsetRotateEntityPtr e = LineWithChild();
  const Point3d offset{1.0, 2.0, 3.0};
  AddOffsetToEntity(e.get(), 1, &offset);
  EXPECT_EQ(ChildLoc(e.get())[0], 4.0);
  EXPECT_EQ(ChildLoc(e.get())[2], 3.0);
  EXPECT_EQ(ChildCircle(e.get()).x[0], 2.0);  // a direction, never moved
  AddOffsetToEntity(e.get(), 0, &offset);     // mode 0: the child's loc stays
  EXPECT_EQ(ChildLoc(e.get())[0], 4.0);
  EXPECT_EQ(LineOf(e.get()).s[0], 3.0);
}

// The angle is in radians. A quarter turn takes (1, 0, 5) to (0, 1, 5), and z must stay exactly 5.
// The circle's x, (2, 0, 0), is turned and also brought to unit length, so its y is 1 and not 2.
TEST_F(offsetRotate, RotationTurnsCounterClockwiseAboutZ) {
  OffsetRotateEntityPtr e = LineWithChild();
  EXPECT_EQ(RotateEntity(e.get(), 1, 90.0 * kPi / 180.0), 0);
  const PLine& line = LineOf(e.get());
  EXPECT_NEAR(line.s[0], 0.0, 1e-9);
  EXPECT_NEAR(line.s[1], 1.0, 1e-9);
  EXPECT_EQ(line.s[2], 5.0);
  EXPECT_NEAR(line.e[0], 0.0, 1e-9);
  EXPECT_NEAR(line.e[1], 2.0, 1e-9);
  EXPECT_EQ(line.e[2], 5.0);
  EXPECT_NEAR(ChildLoc(e.get())[0], 0.0, 1e-9);
  EXPECT_NEAR(ChildLoc(e.get())[1], 3.0, 1e-9);
  EXPECT_NEAR(ChildCircle(e.get()).x[1], 1.0, 1e-9);
}

// A zero angle must not be treated as nothing to do: the points stay as they are, but the circle's
// x of length 2 still comes out with length 1.
TEST_F(offsetRotate, RotationByZeroStillRenormalisesDirections) {
  OffsetRotateEntityPtr e = LineWithChild();
  EXPECT_EQ(RotateEntity(e.get(), 1, 0.0), 0);
  EXPECT_EQ(LineOf(e.get()).s[0], 1.0);
  EXPECT_EQ(LineOf(e.get()).e[0], 2.0);
  EXPECT_EQ(ChildLoc(e.get())[0], 3.0);
  EXPECT_EQ(ChildCircle(e.get()).x[0], 1.0);
}

// Null input gives 0 like a finished edit, so the return value does not tell a caller that nothing
// was moved.
TEST_F(offsetRotate, NullEntityOrOffsetChangesNothing) {
  const Point3d offset{1.0, 1.0, 1.0};
  EXPECT_EQ(AddOffsetToEntity(nullptr, 1, &offset), 0);
  EXPECT_EQ(AddOffset2DToEntity(nullptr, 1, &offset), 0);
  EXPECT_EQ(SubtractOffset2DFromEntity(nullptr, 1, &offset), 0);
  EXPECT_EQ(RotateEntity(nullptr, 1, 1.0), 0);
  OffsetRotateEntityPtr e = LineWithChild();
  EXPECT_EQ(AddOffsetToEntity(e.get(), 1, nullptr), 0);
  EXPECT_EQ(LineOf(e.get()).s[0], 1.0);
}

}  // namespace
