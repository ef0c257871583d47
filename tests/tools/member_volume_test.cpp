// Every member solid, as the 3D view shows it, must be closed and hold the
// volume its dimensions give. The builders' entities go through the shading
// converters (mesh_oracle.h) and are measured against analytic volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "convert_arch_elec/arc_members.h"
#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/haunched_beams.h"
#include "convert_arch_elec/member_builders.h"
#include "convert_arch_elec/outline_tests.h"
#include "convert_arch_elec/slab_members.h"
#include "document/database.h"
#include "geometry/kernel.h"
#include "handover/figure_props.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/face_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using facetest::ArcPoints;
using facetest::Outline;
using facetest::ShoelaceArea;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kLayer = 3;
// Volumes agree within half a percent: the curved members are shown as
// chord polygons.
constexpr double kVolumeTolerance = 0.005;
// Bit 30 of a `sur` word: no edge lines (with bit 31 the primitive shows
// nothing).
constexpr uint32_t kSurNoEdgeLines = 1u << 30;

class MemberVolumeTest : public facetest::MemberStoreTest {
 protected:
  Database db_;
};

// A member entity holding the given records of one kind; null when the
// store refuses.
Index* MemberWith(int32_t kind, std::initializer_list<const void*> records) {
  Index* e = nullptr;
  if (CreateEntityWithVariant(58, 86, 7, kLayer, &e) != 0) return nullptr;
  if (AddSubrecords(e, kind, records) != 0) {
    FreeEntity(e);
    return nullptr;
  }
  return e;
}

// A box of width x depth across, `length` along `axis` from `base`.
SRectangle2 BoxRecord(const Point3d& base, const Point3d& axis, const Point3d& across, double width, double depth,
                      double length) {
  SRectangle rect{};
  EXPECT_EQ(MakeRectRecord(base, width, depth, axis, across, &rect), 0);
  SRectangle2 box{};
  MakeBoxRecord(rect, Point3d{axis.x * length, axis.y * length, axis.z * length}, &box);
  return box;
}

// A straight round body of radius r, `length` along the unit axis.
SCircle2 CylinderRecord(const Point3d& base, const Point3d& axis, const Point3d& across, double r, double length) {
  SCircle2 c{};
  for (int k = 0; k < 2; ++k) {
    SCircle& s = c.s[k];
    s.o[0] = base.x + k * length * axis.x;
    s.o[1] = base.y + k * length * axis.y;
    s.o[2] = base.z + k * length * axis.z;
    PointToArray(across, s.x);
    PointToArray(axis, s.z);
    s.r[0] = s.r[1] = r;
  }
  c.l = 1;
  return c;
}

Index* ArcWall(const FPointArray& points) {
  Index* chain = nullptr;
  return BuildArcWallSolid(points, kLayer, &chain) == 1 ? chain : nullptr;
}

// A beam of length D and section depth L sloped by `slope` degrees, in the
// beam frame (P1 square to the axis below P0).
FPointArray BeamPoints(double length, double depth, double slope) {
  const double t = DegToRad(slope);
  return {FPoint(0, 0, 0), FPoint(depth * std::sin(t), 0, -depth * std::cos(t)),
          FPoint(length * std::cos(t), 0, length * std::sin(t))};
}

Index* SlopeHaunchBeam(const FPointArray& points, int segments, double width, const double (&haunch)[4],
                       const double (&lengths)[3]) {
  Index* beam = nullptr;
  return BuildSlopedHaunchFaces(points, segments, width, haunch, lengths, kLayer, &beam) == 1 ? beam : nullptr;
}

// The chain a builder of the kind "1 built, entity put in front of *chain"
// made, or null.
Index* Built(const std::function<int(Index**)>& build) {
  Index* chain = nullptr;
  if (build(&chain) == 1) return chain;
  FreeEntityChain(chain);
  return nullptr;
}

// A plate outline: P0 the first corner, P1 = P0 + thickness, then the other
// corners.
FPointArray PlateOutline(const FPointArray& corners, const FPoint& thickness) {
  FPointArray out{corners[0], corners[0] + thickness};
  out.insert(out.end(), corners.begin() + 1, corners.end());
  return out;
}

struct VolumeCase {
  std::string name;
  std::function<Index*()> build;  // a chain owned by the test, its head the member
  double volume;
};

void ExpectSolid(Database& db, const VolumeCase& c) {
  SCOPED_TRACE(c.name);
  Index* chain = c.build();
  ASSERT_NE(chain, nullptr) << "not built";
  const meshoracle::SolidCheck check = meshoracle::CheckSolid(db, chain);
  EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
  EXPECT_NEAR(check.volume, c.volume, c.volume * kVolumeTolerance) << meshoracle::Describe(check);
  // The oracle winds the triangles alike itself; a member made of faces
  // alone must also face out as written: its faces enclose its volume with
  // a positive sign.
  bool facesOnly = true;
  for (const SubrecordNode* node = chain->firstSubrecord; node != nullptr; node = node->next) {
    if (node->kind >= kKindScircle && node->kind != kKindSpolyline && node->kind < kKindDispName) facesOnly = false;
  }
  if (facesOnly) {
    EXPECT_NEAR(facetest::SignedVolume(facetest::ReadFaces(chain)), c.volume, c.volume * kVolumeTolerance);
  }
  FreeEntityChain(chain);
}

// ---- The oracle itself ------------------------------------------------------

// A cube of side s at the origin as triangle faces; its top face is a fan
// from the middle M of its front top edge, which the front face does not
// have as a vertex (a T-junction). `withTop` false leaves the top open.
Index* FacetedCube(double s, bool withTop) {
  Index* e = nullptr;
  if (CreateEntityWithVariant(58, 86, 7, kLayer, &e) != 0) return nullptr;
  const Point3d b[4] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}};
  const Point3d t[4] = {{0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
  const Point3d m{s / 2, 0, s};
  auto face = [&](const Point3d& p, const Point3d& q, const Point3d& r) {
    return AddTriangleFaceRecord(e, p, q, r, kFaceEdge, kFaceEdge, kFaceEdge) == 0;
  };
  bool ok = face(b[0], b[2], b[1]) && face(b[0], b[3], b[2]);
  for (int i = 0; i < 4 && ok; ++i) {
    const int j = (i + 1) % 4;
    ok = face(b[i], b[j], t[j]) && face(b[i], t[j], t[i]);
  }
  if (ok && withTop) ok = face(m, t[1], t[2]) && face(m, t[2], t[3]) && face(m, t[3], t[0]);
  if (!ok) {
    FreeEntity(e);
    return nullptr;
  }
  return e;
}

TEST_F(MemberVolumeTest, OracleMeasuresClosedSolidsAndFindsOpenOnes) {
  // Closed: a box, a faceted cube with a T-junction, two boxes apart in one
  // entity (their volumes add), two boxes sharing an end face, and the same
  // two with the ends at their joint not shown (open alone, closed
  // together).
  const SRectangle2 box = BoxRecord({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 200, 300, 1000);
  const SRectangle2 far = BoxRecord({0, 5000, 0}, {0, 0, 1}, {1, 0, 0}, 100, 100, 500);
  const SRectangle2 next = BoxRecord({1000, 0, 0}, {1, 0, 0}, {0, 1, 0}, 200, 300, 500);
  SRectangle2 boxOpenEnd = box;
  boxOpenEnd.s[1].head.atr = 1;
  SRectangle2 nextOpenStart = next;
  nextOpenStart.s[0].head.atr = 1;
  struct Case {
    const char* name;
    std::function<Index*()> build;
    double volume;
    int pieces;
    int tJunctions;
  } closed[] = {
      {"box", [&] { return MemberWith(kKindSrectangle2, {&box}); }, 200.0 * 300 * 1000, 1, 0},
      {"faceted cube", [] { return FacetedCube(100, true); }, 1e6, 1, 1},
      {"two boxes apart",
       [&] {
         return MemberWith(kKindSrectangle2, {&box, &far});
       },
       6e7 + 5e6, 2, 0},
      {"two boxes end to end",
       [&] {
         return MemberWith(kKindSrectangle2, {&box, &next});
       },
       9e7, 2, 0},
      {"two boxes, joint not shown",
       [&] {
         return MemberWith(kKindSrectangle2, {&boxOpenEnd, &nextOpenStart});
       },
       9e7, 1, 0},
  };
  for (const Case& c : closed) {
    SCOPED_TRACE(c.name);
    Index* e = c.build();
    ASSERT_NE(e, nullptr);
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, e);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, c.volume, c.volume * 1e-6) << meshoracle::Describe(check);
    EXPECT_EQ(check.pieces, c.pieces) << meshoracle::Describe(check);
    EXPECT_EQ(check.tJunctions, c.tJunctions) << meshoracle::Describe(check);
    FreeEntity(e);
  }

  // Open: a box whose second end is not shown, a cube without its top.
  SRectangle2 endless = box;
  endless.s[1].head.sur = kSurHidden | kSurNoEdgeLines;
  struct OpenCase {
    const char* name;
    std::function<Index*()> build;
    int openEdges;
  } open[] = {
      {"box without an end", [&] { return MemberWith(kKindSrectangle2, {&endless}); }, 4},
      // The rim of the missing top (M went with the top).
      {"cube without a top", [] { return FacetedCube(100, false); }, 4},
  };
  for (const OpenCase& c : open) {
    SCOPED_TRACE(c.name);
    Index* e = c.build();
    ASSERT_NE(e, nullptr);
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, e);
    EXPECT_FALSE(check.closed);
    EXPECT_EQ(check.openEdges, c.openEdges) << meshoracle::Describe(check);
    FreeEntity(e);
  }

  // An entity without solids has nothing to measure.
  Index* bare = nullptr;
  ASSERT_EQ(CreateEntityWithVariant(58, 86, 7, kLayer, &bare), 0);
  const meshoracle::SolidCheck none = meshoracle::CheckSolid(db_, bare);
  EXPECT_FALSE(none.closed);
  EXPECT_EQ(none.primitives, 0);
  FreeEntity(bare);
}

// ---- The members ------------------------------------------------------------

TEST_F(MemberVolumeTest, MemberSolidsAreClosedWithTheirAnalyticVolume) {
  const SRectangle2 box = BoxRecord({500, 200, 0}, {0.6, 0.8, 0}, {0, 0, 1}, 400, 600, 3000);
  // The shading build tessellates a turn of radius 250 with a chord of 20
  // (the renderer's division length): 76 segments, whose polygon holds
  // 76 / 2pi x sin(2pi / 76) = 99.89 % of the circle. (Even the 8 degree
  // steps of the interference rows would lose only 0.33 %.)
  const double r = 250.0, height = 3000.0;
  const SCircle2 cylinder = CylinderRecord({-300, 400, 100}, {0, 0, 1}, {1, 0, 0}, r, height);

  auto ring = [](double ra, double rb, double sweepDeg, double h) {
    return (rb * rb - ra * ra) / 2.0 * sweepDeg * kPi / 180.0 * h;
  };
  const double noHaunch[4] = {0, 0, 0, 0};
  const double startHaunch[4] = {100, 100, 0, 0};
  const double bothHaunches[4] = {100, 50, 80, 120};
  const double twoLengths[3] = {1000, 5000, 0};
  const double threeLengths[3] = {1000, 4000, 1000};
  // Haunch volumes: the section's width runs linearly along each haunch.
  const double beamDepth = 600.0, beamWidth = 300.0, beamLength = 6000.0;
  const double startOnly = beamDepth * (1000 * (beamWidth + 200 + beamWidth) / 2.0 + 5000 * beamWidth);
  const double both = beamDepth * (1000 * (beamWidth + 150 + beamWidth) / 2.0 + 4000 * beamWidth +
                                   1000 * (beamWidth + 200 + beamWidth) / 2.0);
  // A sloped beam without widening is its side profile, a parallelogram of
  // vertical ends depth / cos(slope) over the plan length, times the width.
  const FPointArray sloped = BeamPoints(5000, 500, 20.0);
  const double slopedVolume = 500.0 / std::cos(DegToRad(20.0)) * sloped[2].x * 250.0;

  const VolumeCase cases[] = {
      {"srectangle2 box", [&] { return MemberWith(kKindSrectangle2, {&box}); }, 400.0 * 600 * 3000},
      {"scircle2 cylinder", [&] { return MemberWith(kKindScircle2, {&cylinder}); }, kPi * r * r * height},
      {"arc wall sector",
       [] {
         return ArcWall(ArcPoints({1000, 2000, 0}, 0, 2800, 4000, 4200, 30, 120));
       },
       ring(4000, 4200, 90, 2800)},
      {"arc wall small radius",
       [] {
         return ArcWall(ArcPoints({0, 0, 0}, 500, 1000, 300, 500, 200, 290));
       },
       ring(300, 500, 90, 1000)},
      {"arc wall whole ring",
       [] {
         return ArcWall(ArcPoints({0, 0, 0}, 0, 1000, 600, 800, 45, 45));
       },
       ring(600, 800, 360, 1000)},
      {"slope haunch beam, start only",
       [&] { return SlopeHaunchBeam(BeamPoints(beamLength, beamDepth, 0), 2, beamWidth, startHaunch, twoLengths); },
       startOnly},
      {"slope haunch beam, both ends",
       [&] { return SlopeHaunchBeam(BeamPoints(beamLength, beamDepth, 0), 3, beamWidth, bothHaunches, threeLengths); },
       both},
      {"slope haunch beam, sloped plain", [&] { return SlopeHaunchBeam(sloped, 3, 250, noHaunch, threeLengths); },
       slopedVolume},
  };
  for (const VolumeCase& c : cases) ExpectSolid(db_, c);
}

// Columns, walls, beams, door bodies, plates and panels, each from an
// outline laid out as its builder reads it.
TEST_F(MemberVolumeTest, StraightMembersAndPlatesAreClosedWithTheirAnalyticVolume) {
  // Columns in the member frame: P0 the top, P1 the bottom.
  const FPointArray boxColumn = Outline(7, {{0, FPoint(1000, 2000, 3000)},
                                            {1, FPoint(1000, 2000, 0)},
                                            {2, FPoint(600, 2000, 3000)},
                                            {3, FPoint(800, 1700, 0)},
                                            {4, FPoint(1200, 1700, 0)},
                                            {6, FPoint(800, 2300, 0)}});
  const FPointArray roundColumn =
      Outline(3, {{0, FPoint(500, 500, 2800)}, {1, FPoint(500, 500, 0)}, {2, FPoint(650, 700, 2800)}});
  // A wall 5000 long from a 3000 high, 150 thick end to a 2400 high, 200
  // thick one, standing on z 0: every side is a planar trapezoid, so the
  // prismoidal formula L / 6 (A1 + 4 Am + A2) is exact.
  const FPointArray wall = Outline(7, {{0, FPoint(0, 0, 3000)},
                                       {1, FPoint(0, 0, 0)},
                                       {2, FPoint(5000, 0, 2400)},
                                       {3, FPoint(5000, -100, 0)},
                                       {4, FPoint(0, -75, 0)},
                                       {5, FPoint(0, 75, 0)},
                                       {6, FPoint(5000, 100, 0)}});
  const double wallVolume = 5000.0 / 6.0 * (150.0 * 3000 + 4 * 175.0 * 2700 + 200.0 * 2400);
  // An H-section 300 deep, flanges 150 x 9, web 6.5, 4000 long: three boxes.
  const double hSizes[4] = {300, 150, 6.5, 9};
  const FPointArray hColumn =
      Outline(7, {{0, FPoint(0, 0, 4000)}, {1, FPoint(0, 0, 0)}, {4, FPoint(75, 0, 0)}, {5, FPoint(-75, 0, 0)}});
  const double hColumnVolume = 4000.0 * (6.5 * (300 - 18) + 2 * 150 * 9);

  // Beams in the beam frame: P0 at the origin, P2 the end of the beam line,
  // P1 square to it below P0; P4-P5 the start's width, P3-P6 the end's.
  const auto beam = [](double length, double depth, double slope, double widthA, double widthB) {
    const double t = DegToRad(slope);
    const FPoint end(length * std::cos(t), 0, length * std::sin(t));
    return Outline(7, {{1, FPoint(depth * std::sin(t), 0, -depth * std::cos(t))},
                       {2, end},
                       {3, end + FPoint(0, -widthB / 2, 0)},
                       {4, FPoint(0, -widthA / 2, 0)},
                       {5, FPoint(0, widthA / 2, 0)},
                       {6, end + FPoint(0, widthB / 2, 0)}});
  };
  // Whatever the slope, the side profile is a parallelogram of vertical
  // ends over the plan length, depth x length in area; the widths run
  // linearly between the ends.
  const double hBeamSizes[4] = {600, 200, 12, 20};
  const double hBeamVolume = 6000.0 * (2 * 200.0 * 20 + 12.0 * (600 - 40));

  // Vertically haunched beams: 300 wide, 600 deep beside the haunches,
  // 6000 long; haunch depths 900 at the start, 800 at the end, haunches
  // 1000 (start) and 1200 (end) long.
  const FPointArray oneSided = Outline(9, {{1, FPoint(0, 0, -900)},
                                           {2, FPoint(6000, 0, 0)},
                                           {4, FPoint(1000, -150, 0)},
                                           {5, FPoint(0, -150, 0)},
                                           {6, FPoint(0, 150, 0)}});
  const FPointArray twoSided = Outline(11, {{1, FPoint(0, 0, -900)},
                                            {2, FPoint(6000, 0, 0)},
                                            {3, FPoint(6000, -150, 0)},
                                            {4, FPoint(4800, -150, 0)},
                                            {5, FPoint(1000, -150, 0)},
                                            {6, FPoint(0, -150, 0)},
                                            {7, FPoint(0, 150, 0)}});
  const double haunchWeights[2] = {1, 1};
  const double haunchDepths[2] = {900, 800};
  // Slope haunches taper from the haunch depth to 600; drops keep it.
  const double slopeOne = 300.0 * (1000 * (900 + 600) / 2.0 + 5000 * 600.0);
  const double dropOne = 300.0 * (1000 * 900.0 + 5000 * 600.0);
  const double slopeTwo = 300.0 * (1000 * (900 + 600) / 2.0 + 3800 * 600.0 + 1200 * (600 + 800) / 2.0);
  const double dropTwo = 300.0 * (1000 * 900.0 + 3800 * 600.0 + 1200 * 800.0);

  // Horizontally haunched level beams, 600 deep, 300 wide, 6000 long. One
  // side: u = |P3 P4| = 5000 plain, the first 1000 widened by k0 + k1 = 150.
  // Both sides: the length beside the 3800 middle split 1 : 1 (1100 each),
  // widened by 150 at the start and 200 at the end.
  const FPointArray horizontalOne = Outline(9, {{1, FPoint(0, 0, -600)},
                                                {2, FPoint(6000, 0, 0)},
                                                {3, FPoint(6000, -150, 0)},
                                                {4, FPoint(1000, -150, 0)},
                                                {5, FPoint(0, -150, 0)},
                                                {6, FPoint(0, 150, 0)},
                                                {7, FPoint(1000, 150, 0)}});
  const FPointArray horizontalTwo = Outline(11, {{1, FPoint(0, 0, -600)},
                                                 {2, FPoint(6000, 0, 0)},
                                                 {4, FPoint(1100, -150, 0)},
                                                 {5, FPoint(4900, -150, 0)},
                                                 {6, FPoint(0, -150, 0)},
                                                 {7, FPoint(0, 150, 0)},
                                                 {8, FPoint(4900, 150, 0)}});
  const double horizontalSizes[4] = {100, 50, 80, 120};
  const double horizontalSlopeOne = 600.0 * (1000 * (300 + 450) / 2.0 + 5000 * 300.0);
  const double horizontalDropOne = 600.0 * (1000 * 450.0 + 5000 * 300.0);
  const double horizontalDropTwo = 600.0 * (1100 * 450.0 + 3800 * 300.0 + 1100 * 500.0);
  const double horizontalSlopeTwo = 600.0 * (1100 * (300 + 450) / 2.0 + 3800 * 300.0 + 1100 * (300 + 500) / 2.0);

  // A door 900 wide and 2000 high in a 200 thick wall, its body reaching 1
  // beyond both faces; with the fitting margin 40 it is 980 wide and 2040
  // high (the bottom at 0 stays).
  const FPointArray door = Outline(7, {{0, FPoint(0, 0, 2000)},
                                       {1, FPoint(0, 0, 0)},
                                       {3, FPoint(-450, 0, 0)},
                                       {4, FPoint(450, 0, 0)},
                                       {5, FPoint(450, 200, 0)},
                                       {6, FPoint(-450, 200, 0)}});

  // Plates: P1 200 below P0.
  const FPoint down(0, 0, -200);
  const FPointArray rectangle{FPoint(0, 0, 3000), FPoint(4000, 0, 3000), FPoint(4000, 3000, 3000),
                              FPoint(0, 3000, 3000)};
  const FPointArray ell{FPoint(0, 0, 3000),       FPoint(4000, 0, 3000),    FPoint(4000, 1000, 3000),
                        FPoint(1500, 1000, 3000), FPoint(1500, 3000, 3000), FPoint(0, 3000, 3000)};
  // A roof rising 1000 over its 3000 depth, 200 thick square to its slope:
  // its vertical thickness is 200 / cos(slope) = 200 sqrt(10) / 3. Built
  // as the plan outline moved straight down by that, or with the underside
  // laid level that far below the lowest corner.
  const FPointArray roof{FPoint(0, 0, 3000), FPoint(4000, 0, 3000), FPoint(4000, 3000, 4000), FPoint(0, 3000, 4000)};
  const FPoint roofThickness(0, 200 / std::sqrt(10.0), -600 / std::sqrt(10.0));
  const double roofDrop = 200 * std::sqrt(10.0) / 3;
  // A 4000 x 2000 rectangle whose far side bulges out as a half circle of
  // radius 2000 through corner (2000, 4000) (arc mask bit 3); drawing scale
  // 1:100 divides it with a chord parameter of 100.
  const FPointArray bulge{FPoint(0, 0, 3000), FPoint(4000, 0, 3000), FPoint(4000, 2000, 3000), FPoint(2000, 4000, 3000),
                          FPoint(0, 2000, 3000)};
  const double bulgeArea = 4000.0 * 2000 + kPi * 2000.0 * 2000 / 2;
  // Five-point panel: 1200 wide, 2100 high, 100 thick.
  const FPointArray panel{FPoint(0, 0, 0), FPoint(0, 100, 0), FPoint(1200, 0, 0), FPoint(1200, 0, 2100),
                          FPoint(0, 0, 2100)};
  // Extruded outlines: a level U shape raised by 500, and an upright
  // 1000 x 800 rectangle in the xz plane pushed 300 along y.
  const FPointArray u{FPoint(0, 0, 0),      FPoint(3000, 0, 0),   FPoint(3000, 2000, 0), FPoint(2000, 2000, 0),
                      FPoint(2000, 800, 0), FPoint(1000, 800, 0), FPoint(1000, 2000, 0), FPoint(0, 2000, 0)};
  const FPointArray upright{FPoint(0, 0, 0), FPoint(1000, 0, 0), FPoint(1000, 0, 800), FPoint(0, 0, 800)};

  const VolumeCase cases[] = {
      {"box column", [&] { return Built([&](Index** c) { return BuildBoxColumn(boxColumn, kLayer, c); }); },
       400.0 * 600 * 3000},
      // Radius 250: 76 chord segments in the shading, 99.89 % of the circle.
      {"round column", [&] { return Built([&](Index** c) { return BuildRoundColumn(roundColumn, kLayer, c); }); },
       kPi * 250 * 250 * 2800},
      {"trapezoidal wall", [&] { return Built([&](Index** c) { return BuildTrapezoidalWall(wall, kLayer, c); }); },
       wallVolume},
      {"H-steel column",
       [&] { return Built([&](Index** c) { return BuildHSteelColumn(hSizes, 0, hColumn, kLayer, c); }); },
       hColumnVolume},
      {"trapezoidal beam, level",
       [&] { return Built([&](Index** c) { return BuildTrapezoidalBeam(beam(6000, 600, 0, 300, 400), kLayer, c); }); },
       6000.0 * 600 * 350},
      {"trapezoidal beam, 20 degrees",
       [&] { return Built([&](Index** c) { return BuildTrapezoidalBeam(beam(6000, 600, 20, 300, 300), kLayer, c); }); },
       6000.0 * 600 * 300},
      {"trapezoidal beam, 75 degrees",
       [&] { return Built([&](Index** c) { return BuildTrapezoidalBeam(beam(4000, 500, 75, 300, 300), kLayer, c); }); },
       4000.0 * 500 * 300},
      {"H-steel beam, level",
       [&] {
         return Built(
             [&](Index** c) { return BuildHSteelBeam(hBeamSizes, 0, beam(6000, 600, 0, 200, 200), kLayer, c); });
       },
       hBeamVolume},
      {"vertical haunch, slope, one side",
       [&] {
         return Built([&](Index** c) {
           return BuildVerticalHaunchBeam(3, 600, haunchWeights, haunchDepths, oneSided, kLayer, c);
         });
       },
       slopeOne},
      {"vertical haunch, drop, one side",
       [&] {
         return Built([&](Index** c) {
           return BuildVerticalHaunchBeam(4, 600, haunchWeights, haunchDepths, oneSided, kLayer, c);
         });
       },
       dropOne},
      {"vertical haunch, slope, both sides",
       [&] {
         return Built([&](Index** c) {
           return BuildVerticalHaunchBeam(7, 600, haunchWeights, haunchDepths, twoSided, kLayer, c);
         });
       },
       slopeTwo},
      {"vertical haunch, drop, both sides",
       [&] {
         return Built([&](Index** c) {
           return BuildVerticalHaunchBeam(8, 600, haunchWeights, haunchDepths, twoSided, kLayer, c);
         });
       },
       dropTwo},
      {"horizontal haunch, slope, one side",
       [&] {
         return Built([&](Index** c) {
           return BuildHorizontalHaunchBeam(1, horizontalOne, kLayer, haunchWeights, horizontalSizes, c);
         });
       },
       horizontalSlopeOne},
      {"horizontal haunch, drop, one side",
       [&] {
         return Built([&](Index** c) {
           return BuildHorizontalHaunchBeam(2, horizontalOne, kLayer, haunchWeights, horizontalSizes, c);
         });
       },
       horizontalDropOne},
      {"horizontal haunch, slope, both sides",
       [&] {
         return Built([&](Index** c) {
           return BuildHorizontalHaunchBeam(5, horizontalTwo, kLayer, haunchWeights, horizontalSizes, c);
         });
       },
       horizontalSlopeTwo},
      {"horizontal haunch, drop, both sides",
       [&] {
         return Built([&](Index** c) {
           return BuildHorizontalHaunchBeam(6, horizontalTwo, kLayer, haunchWeights, horizontalSizes, c);
         });
       },
       horizontalDropTwo},
      {"door body", [&] { return Built([&](Index** c) { return BuildDoorWindow(0, 40, 1, door, kLayer, c, 0); }); },
       900.0 * 2000 * 202},
      {"door body with fitting margin",
       [&] { return Built([&](Index** c) { return BuildDoorWindow(1, 40, 1, door, kLayer, c, 0); }); },
       980.0 * 2040 * 202},
      // Radius 450: 140 chord segments, 99.97 % of the circle.
      {"round window body",
       [&] { return Built([&](Index** c) { return BuildDoorWindow(0, 40, 1, door, kLayer, c, 1); }); },
       kPi * 450 * 450 * 202},
      {"slab, rectangle",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(rectangle, down), 0, 0.01, kLayer, c, false, TessellationSettings{});
         });
       },
       ShoelaceArea(rectangle) * 200},
      {"slab, L shape",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(ell, down), 0, 0.01, kLayer, c, false, TessellationSettings{});
         });
       },
       ShoelaceArea(ell) * 200},
      {"slab, thickness given upwards",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(rectangle, FPoint(0, 0, 200)), 0, 0.01, kLayer, c, false,
                            TessellationSettings{});
         });
       },
       ShoelaceArea(rectangle) * 200},
      {"sloped roof",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(roof, roofThickness), 0, 0.01, kLayer, c, false, TessellationSettings{});
         });
       },
       ShoelaceArea(roof) * roofDrop},
      // The top averages 500 above the lowest corner.
      {"sloped roof, level underside",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(roof, roofThickness), 0, 0.01, kLayer, c, true, TessellationSettings{});
         });
       },
       ShoelaceArea(roof) * (500 + roofDrop)},
      {"slab with an arc edge",
       [&] {
         return Built([&](Index** c) {
           return BuildSlab(PlateOutline(bulge, down), 8, 0.01, kLayer, c, false, TessellationSettings{});
         });
       },
       bulgeArea * 200},
      {"fixture panel", [&] { return Built([&](Index** c) { return BuildFixturePanel(panel, kLayer, c, false); }); },
       1200.0 * 2100 * 100},
      {"extruded outline, level",
       [&] {
         return Built([&](Index** c) {
           return BuildExtrudedOutline(PlateOutline(u, FPoint(0, 0, 500)), 0, 0.01, kLayer, c, TessellationSettings{});
         });
       },
       ShoelaceArea(u) * 500},
      {"extruded outline, upright",
       [&] {
         return Built([&](Index** c) {
           return BuildExtrudedOutline(PlateOutline(upright, FPoint(0, 300, 0)), 0, 0.01, kLayer, c,
                                       TessellationSettings{});
         });
       },
       1000.0 * 800 * 300},
  };
  for (const VolumeCase& c : cases) ExpectSolid(db_, c);
}

}  // namespace
