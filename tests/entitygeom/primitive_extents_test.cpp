#include "entitygeom/primitive_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/crossing.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/entitygeom/no_part_shape.h"

namespace {

constexpr double kEps = 1e-9;

// Corners preset to a value no rule produces, to see whether a call wrote them.
constexpr Point3d kSentinel{-777.0, -777.0, -777.0};

void ExpectBox(const Point3d& min, const Point3d& max, const Point3d& want_min, const Point3d& want_max,
               const std::string& what) {
  EXPECT_NEAR(min.x, want_min.x, kEps) << what;
  EXPECT_NEAR(min.y, want_min.y, kEps) << what;
  EXPECT_NEAR(min.z, want_min.z, kEps) << what;
  EXPECT_NEAR(max.x, want_max.x, kEps) << what;
  EXPECT_NEAR(max.y, want_max.y, kEps) << what;
  EXPECT_NEAR(max.z, want_max.z, kEps) << what;
}

void ExpectUntouched(const Point3d& min, const Point3d& max, const std::string& what) {
  EXPECT_EQ(min.x, kSentinel.x) << what;
  EXPECT_EQ(min.y, kSentinel.y) << what;
  EXPECT_EQ(min.z, kSentinel.z) << what;
  EXPECT_EQ(max.x, kSentinel.x) << what;
  EXPECT_EQ(max.y, kSentinel.y) << what;
  EXPECT_EQ(max.z, kSentinel.z) << what;
}

void Set(double dst[3], const Point3d& p) { PointToArray(p, dst); }

// A section record of the scircle family (scircle, srectangle, sfan).
template <typename Section>
Section MakeSection(const Point3d& o, const Point3d& z, double r0, double r1 = 0.0) {
  Section s{};
  Set(s.o, o);
  Set(s.x, {0.0, 0.0, 1.0});
  Set(s.z, z);
  s.r[0] = r0;
  s.r[1] = r1;
  return s;
}

// ---------------------------------------------------------------------------
// Single primitives.

TEST(PrimitiveExtentsTest, EveryBoxRuleThroughTheDispatcher) {
  PPoint point{};
  Set(point.p, {1, -2, 3});

  // Start above end on x and z: the box is that of the reversed segment.
  PLine line{};
  Set(line.s, {10, -5, 3});
  Set(line.e, {-2, 7, -4});

  PCircle circle{};
  Set(circle.o, {1, 2, 3});
  circle.r[0] = 4;
  circle.r[1] = 99;  // the second radius is not read

  // A 10-degree arc takes the box of its whole circle.
  PArc arc{};
  Set(arc.o, {0, 0, 5});
  arc.r[0] = 10;
  arc.s = 0;
  arc.e = 10;

  const SCircle scircle = MakeSection<SCircle>({5, 5, 5}, {0, 0, 1}, 2, 99);
  SArc sarc{};
  Set(sarc.o, {-1, 0, 0});
  sarc.r[0] = 3;
  sarc.s = 80;
  sarc.e = 100;
  SFan fan{};
  Set(fan.o, {0, 1, 0});
  fan.r[0] = 6;
  fan.s = 0;
  fan.e = 30;
  SPolygon polygon{};
  Set(polygon.o, {0, 0, -1});
  polygon.r = 7;
  polygon.n = 6;

  // 0.71 times the larger side, whichever it is, on every axis.
  const SRectangle wide = MakeSection<SRectangle>({0, 0, 0}, {0, 0, 1}, 100, 40);
  const SRectangle tall = MakeSection<SRectangle>({10, 20, 30}, {1, 0, 0}, 10, 50);

  SBall ball{};
  Set(ball.o, {1, 1, 1});
  ball.r = 0.5;

  SRectCircle rect_circle{};
  rect_circle.r = wide;
  rect_circle.c = MakeSection<SCircle>({200, 0, 0}, {1, 0, 0}, 10);

  SPolylinePoint vertices[3] = {};
  vertices[0] = {0, 0, 0, 1, 2, 3};
  vertices[1] = {0, 0, 0, -4, 8, 0};
  vertices[2] = {0, 0, 0, 5, -6, 1};
  SPolyline polyline{};
  polyline.cnt = 3;
  polyline.p = vertices;

  struct Case {
    const char* name;
    uint32_t kind;
    const void* data;
    Point3d min, max;
  };
  const Case cases[] = {
      {"ppoint", kKindPpoint, &point, {1, -2, 3}, {1, -2, 3}},
      {"pline", kKindPline, &line, {-2, -5, -4}, {10, 7, 3}},
      {"pcircle", kKindPcircle, &circle, {-3, -2, -1}, {5, 6, 7}},
      {"parc", kKindParc, &arc, {-10, -10, -5}, {10, 10, 15}},
      {"scircle", kKindScircle, &scircle, {3, 3, 3}, {7, 7, 7}},
      {"sarc", kKindSarc, &sarc, {-4, -3, -3}, {2, 3, 3}},
      {"sfan", kKindSfan, &fan, {-6, -5, -6}, {6, 7, 6}},
      {"spolygon", kKindSpolygon, &polygon, {-7, -7, -8}, {7, 7, 6}},
      {"srectangle wide", kKindSrectangle, &wide, {-71, -71, -71}, {71, 71, 71}},
      {"srectangle tall", kKindSrectangle, &tall, {-25.5, -15.5, -5.5}, {45.5, 55.5, 65.5}},
      {"sball", kKindSball, &ball, {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}},
      {"srectcircle", kKindSrectcircle, &rect_circle, {-71, -71, -71}, {210, 71, 71}},
      {"spolyline", kKindSpolyline, &polyline, {-4, -6, 0}, {5, 8, 3}},
  };
  for (const Case& c : cases) {
    Point3d min = kSentinel, max = kSentinel;
    ASSERT_EQ(GetPrimitiveExtents(c.kind, c.data, &min, &max), 0) << c.name;
    ExpectBox(min, max, c.min, c.max, c.name);
  }

  // The members others call directly agree with the dispatcher.
  Point3d min, max;
  ASSERT_EQ(ExtentsPline(&line, &min, &max), 0);
  ExpectBox(min, max, {-2, -5, -4}, {10, 7, 3}, "ExtentsPline");
  ASSERT_EQ(ExtentsSpolyline(&polyline, &min, &max), 0);
  ExpectBox(min, max, {-4, -6, 0}, {5, 8, 3}, "ExtentsSpolyline");
}

TEST(PrimitiveExtentsTest, KindsWithoutABoxAndMissingDataLeaveTheCornersAlone) {
  alignas(8) unsigned char block[2048] = {};
  struct Case {
    uint32_t kind;
    const void* data;
    int result;
  };
  const Case cases[] = {
      {kKindPtext, block, -1},
      // Kinds without a rule, primitive or not.
      {kKindPpipe, block, -2},
      {kKindPtube, block, -2},
      {kKindPspline, block, -2},
      {kKindSpiral, block, -2},
      {kKindPclip, block, -2},
      {kKindSmesh, block, -2},
      {kKindPellipse, block, -2},
      {kKindPelliparc, block, -2},
      {kKindSellipse, block, -2},
      {kKindSelliparc, block, -2},
      {kKindSellipse2, block, -2},
      {0, block, -2},
      {kKindLoc, block, -2},
      {121, block, -2},
      {185, block, -2},
      {0xFFFFFFFFu, block, -2},
      // Null data is tested before the kind.
      {kKindPline, nullptr, -1},
      {kKindPspline, nullptr, -1},
      {0, nullptr, -1},
      {kKindBrep, nullptr, -1},
  };
  for (const Case& c : cases) {
    Point3d min = kSentinel, max = kSentinel;
    EXPECT_EQ(GetPrimitiveExtents(c.kind, c.data, &min, &max), c.result) << c.kind;
    ExpectUntouched(min, max, std::to_string(c.kind));
  }

  // Every member refuses null data, and a missing corner, before it writes.
  using Member = int (*)(const void*, Point3d*, Point3d*);
  const struct {
    const char* name;
    Member call;
  } members[] = {
#define MEMBER(fn, T)                                                                             \
  {                                                                                               \
#fn, [](const void* d, Point3d* a, Point3d* b) { return fn(static_cast<const T*>(d), a, b); } \
  }
      MEMBER(ExtentsPpoint, PPoint),
      MEMBER(ExtentsPline, PLine),
      MEMBER(ExtentsPcircle, PCircle),
      MEMBER(ExtentsPtext, PText),
      MEMBER(ExtentsScircle, SCircle),
      MEMBER(ExtentsSarc, SArc),
      MEMBER(ExtentsSrectangle, SCircle),
      MEMBER(ExtentsSline2, SLine2),
      MEMBER(GetScircle2Extents, SCircle2),
      MEMBER(ExtentsSarc2, SArc2),
      MEMBER(ExtentsSrectangle2, SRectangle2),
      MEMBER(ExtentsSfan2, SFan2),
      MEMBER(ExtentsSpolygon2, SPolygon2),
      MEMBER(ExtentsSball, SBall),
      MEMBER(ExtentsSrectcircle, SRectCircle),
      MEMBER(ExtentsSpolyline, SPolyline),
      MEMBER(GetSrectangle8Extents, SRectangle8),
      MEMBER(ExtentsBrep, Brep),
#undef MEMBER
  };
  for (const auto& m : members) {
    Point3d min = kSentinel, max = kSentinel;
    EXPECT_EQ(m.call(nullptr, &min, &max), -1) << m.name;
    ExpectUntouched(min, max, m.name);
    EXPECT_EQ(m.call(block, nullptr, &max), -1) << m.name;
    EXPECT_EQ(m.call(block, &min, nullptr), -1) << m.name;
    ExpectUntouched(min, max, m.name);
  }
}

TEST(PrimitiveExtentsTest, PolylineReadsOnlyItsVertices) {
  // One vertex on the heap, exactly: a read past it is caught by the
  // address checker.
  std::vector<SPolylinePoint> one(1);
  one[0] = {4, 0, 0, 1, 2, 3};  // a direction vertex counts like any other
  SPolyline polyline{};
  polyline.cnt = 1;
  polyline.p = one.data();
  Point3d min = kSentinel, max = kSentinel;
  ASSERT_EQ(GetPrimitiveExtents(kKindSpolyline, &polyline, &min, &max), 0);
  ExpectBox(min, max, {1, 2, 3}, {1, 2, 3}, "one vertex");

  // No vertices, or no array: no box, and nothing is read.
  struct Case {
    int32_t count;
    SPolylinePoint* points;
  };
  for (const Case& c : {Case{0, one.data()}, Case{-5, one.data()}, Case{0, nullptr}, Case{3, nullptr}}) {
    polyline.cnt = c.count;
    polyline.p = c.points;
    min = max = kSentinel;
    EXPECT_EQ(GetPrimitiveExtents(kKindSpolyline, &polyline, &min, &max), -1) << c.count;
    ExpectUntouched(min, max, "empty polyline");
  }
}

// ---------------------------------------------------------------------------
// Two-section solids.

// One two-section record, described kind-neutrally: the end centres and
// axis directions, the end sizes (radius or width first, height second) and
// the joint types (sline2 reads the first two, the single-joint kinds the
// first, the rectangle kinds all four).
struct TwoEnds {
  Point3d centre[2];
  Point3d axis[2];
  double size[2][2];
  int32_t types[4];
};

// A block that holds the record of any two-section kind.
struct Record {
  alignas(8) unsigned char bytes[sizeof(SRectangle8)] = {};
};

Record Build(uint32_t kind, const TwoEnds& e) {
  Record rec;
  void* p = rec.bytes;
  switch (kind) {
    case kKindSline2: {
      auto* r = new (p) SLine2{};
      for (int i = 0; i < 2; ++i) {
        Set(r->s[i].o, e.centre[i]);
        Set(r->s[i].x, {0, 0, 1});
        Set(r->s[i].z, e.axis[i]);
        r->s[i].w = e.size[i][0];
      }
      r->l[0] = e.types[0];
      r->l[1] = e.types[1];
      break;
    }
    case kKindScircle2: {
      auto* r = new (p) SCircle2{};
      for (int i = 0; i < 2; ++i) r->s[i] = MakeSection<SCircle>(e.centre[i], e.axis[i], e.size[i][0]);
      r->l = e.types[0];
      break;
    }
    case kKindSarc2: {
      auto* r = new (p) SArc2{};
      for (int i = 0; i < 2; ++i) {
        Set(r->s[i].o, e.centre[i]);
        Set(r->s[i].z, e.axis[i]);
        r->s[i].r[0] = e.size[i][0];
        r->s[i].e = 90;
      }
      r->l = e.types[0];
      break;
    }
    case kKindSfan2: {
      auto* r = new (p) SFan2{};
      for (int i = 0; i < 2; ++i) {
        r->s[i] = MakeSection<SFan>(e.centre[i], e.axis[i], e.size[i][0]);
        r->s[i].e = 90;
      }
      r->l = e.types[0];
      break;
    }
    case kKindSpolygon2: {
      auto* r = new (p) SPolygon2{};
      for (int i = 0; i < 2; ++i) {
        Set(r->s[i].o, e.centre[i]);
        Set(r->s[i].z, e.axis[i]);
        r->s[i].r = e.size[i][0];
        r->s[i].n = 5;
      }
      r->l = e.types[0];
      break;
    }
    case kKindSrectangle2:
    case kKindSrectangle8: {
      auto* r = kind == kKindSrectangle8 ? &(new (p) SRectangle8{})->base : new (p) SRectangle2{};
      for (int i = 0; i < 2; ++i) {
        r->s[i] = MakeSection<SRectangle>(e.centre[i], e.axis[i], e.size[i][0], e.size[i][1]);
      }
      for (int k = 0; k < 4; ++k) r->l[k] = e.types[k];
      break;
    }
    default:
      ADD_FAILURE() << "not a two-section kind: " << kind;
  }
  return rec;
}

const char* KindName(uint32_t kind) {
  switch (kind) {
    case kKindSline2:
      return "sline2";
    case kKindScircle2:
      return "scircle2";
    case kKindSarc2:
      return "sarc2";
    case kKindSrectangle2:
      return "srectangle2";
    case kKindSfan2:
      return "sfan2";
    case kKindSpolygon2:
      return "spolygon2";
    case kKindSrectangle8:
      return "srectangle8";
    default:
      return "?";
  }
}

const double kRootHalf = std::sqrt(0.5);

// A quarter bend: from the origin along +x to (100, 100, 0) along +y; the
// axes meet at (100, 0, 0), 100 from either centre.
TwoEnds QuarterBend(double r0, double r1, int32_t type) {
  return {{{0, 0, 0}, {100, 100, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{r0, r0}, {r1, r1}}, {type, type, type, type}};
}

// An obtuse bend whose corner lies outside the end boxes: from the origin
// along +x to (50, 100, 0) along (1, 1, 0); the axes meet at (-50, 0, 0).
TwoEnds ObtuseBend(double r0, double r1, int32_t type) {
  return {{{0, 0, 0}, {50, 100, 0}},
          {{1, 0, 0}, {kRootHalf, kRootHalf, 0}},
          {{r0, r0}, {r1, r1}},
          {type, type, type, type}};
}

// Coaxial ends 100 apart; the second axis may point either way.
TwoEnds Straight(double r, double second_axis_x, int32_t t0, int32_t t1, int32_t t2, int32_t t3) {
  return {{{0, 0, 0}, {100, 0, 0}}, {{1, 0, 0}, {second_axis_x, 0, 0}}, {{r, r}, {r, r}}, {t0, t1, t2, t3}};
}

TEST(PrimitiveExtentsTwoSectionTest, BendsAddACubeRoundTheCorner) {
  const TwoEnds rect_bend = {
      {{0, 0, 0}, {50, 100, 0}}, {{1, 0, 0}, {kRootHalf, kRootHalf, 0}}, {{10, 4}, {6, 20}}, {0, 0, 0, 0}};
  struct Case {
    const char* what;
    uint32_t kind;
    TwoEnds ends;
    Point3d min, max;
  };
  const Case cases[] = {
      // The corner cube (100, 0, 0) ± 5 lies within the end boxes here.
      {"quarter", kKindSline2, QuarterBend(5, 5, 0), {-5, -5, -5}, {105, 105, 5}},
      // Section widths, not half widths: (-50, 0, 0) ± 5.
      {"obtuse", kKindSline2, ObtuseBend(5, 5, 0), {-55, -5, -5}, {55, 105, 5}},
      // One side not straight is enough.
      {"one side bent",
       kKindSline2,
       {{{0, 0, 0}, {50, 100, 0}}, {{1, 0, 0}, {kRootHalf, kRootHalf, 0}}, {{5, 5}, {5, 5}}, {1, 3, 1, 1}},
       {-55, -5, -5},
       {55, 105, 5}},
      // The corner's distance to the centres, 100, without the radii.
      {"quarter", kKindScircle2, QuarterBend(5, 5, 0), {-5, -100, -100}, {200, 105, 100}},
      {"quarter, joint 4", kKindScircle2, QuarterBend(5, 5, 4), {-5, -100, -100}, {200, 105, 100}},
      // The larger end radius, 8, about (-50, 0, 0).
      {"obtuse", kKindSarc2, ObtuseBend(5, 8, 0), {-58, -8, -8}, {58, 108, 8}},
      {"obtuse", kKindSfan2, ObtuseBend(5, 8, 0), {-58, -8, -8}, {58, 108, 8}},
      {"obtuse", kKindSpolygon2, ObtuseBend(8, 5, 3), {-58, -8, -8}, {55, 105, 8}},
      // Ends ± 7.1 and ± 14.2; corner cube of half the largest size, 10.
      {"obtuse", kKindSrectangle2, rect_bend, {-60, -10, -14.2}, {64.2, 114.2, 14.2}},
      // The same with the largest size itself, 20.
      {"obtuse", kKindSrectangle8, rect_bend, {-70, -20, -20}, {64.2, 114.2, 20}},
  };
  for (const Case& c : cases) {
    const Record rec = Build(c.kind, c.ends);
    const std::string what = std::string(KindName(c.kind)) + " " + c.what;
    Point3d min = kSentinel, max = kSentinel;
    ASSERT_EQ(GetPrimitiveExtents(c.kind, rec.bytes, &min, &max), 0) << what;
    ExpectBox(min, max, c.min, c.max, what);
  }
}

TEST(PrimitiveExtentsTwoSectionTest, StraightJointsGiveTheEndBoxesAlone) {
  const uint32_t kinds[] = {kKindSline2,    kKindScircle2,    kKindSarc2,      kKindSfan2,
                            kKindSpolygon2, kKindSrectangle2, kKindSrectangle8};
  for (uint32_t kind : kinds) {
    // Bent or parallel, joints of type 1 add nothing.
    for (const TwoEnds& ends : {ObtuseBend(5, 5, 1), Straight(5, 1, 1, 1, 1, 1)}) {
      const Record rec = Build(kind, ends);
      const bool rect = kind == kKindSrectangle2 || kind == kKindSrectangle8;
      const double d = rect ? 0.71 * 5 : 5;
      Point3d min = kSentinel, max = kSentinel;
      ASSERT_EQ(GetPrimitiveExtents(kind, rec.bytes, &min, &max), 0) << KindName(kind);
      ExpectBox(min, max, {-d, -d, -d}, {ends.centre[1].x + d, ends.centre[1].y + d, d}, KindName(kind));
    }
  }
}

TEST(PrimitiveExtentsTwoSectionTest, ParallelAxesAddTheMidpointCubeOrReportACorner) {
  // Box0 of the coaxial ends (radius 5): (-5, -5, -5)..(105, 5, 5); the
  // midpoint cube (50, 0, 0) ± 50 widens y and z to ± 50. Rectangle ends
  // of side 5 give ± 3.55.
  const Point3d box0_min{-5, -5, -5}, box0_max{105, 5, 5};
  const Point3d mid_min{-5, -50, -50}, mid_max{105, 50, 50};
  const Point3d rect_box0_min{-3.55, -3.55, -3.55}, rect_box0_max{103.55, 3.55, 3.55};
  const Point3d rect_mid_min{-3.55, -50, -50}, rect_mid_max{103.55, 50, 50};
  enum Outcome { kBox0, kMidpoint, kVectorError };
  struct Case {
    uint32_t kind;
    TwoEnds ends;
    Outcome outcome;
  };
  const Case cases[] = {
      {kKindSline2, Straight(5, 1, 0, 0, 0, 0), kMidpoint},
      {kKindSline2, Straight(5, -1, 3, 1, 0, 0), kMidpoint},  // opposite axes count as parallel
      {kKindSline2, Straight(5, 1, 1, 2, 0, 0), kVectorError},
      {kKindSline2, Straight(5, 1, 2, 1, 0, 0), kVectorError},
      // scircle2 adds nothing on parallel axes.
      {kKindScircle2, Straight(5, 1, 0, 0, 0, 0), kBox0},
      {kKindScircle2, Straight(5, -1, 5, 0, 0, 0), kBox0},
      {kKindScircle2, Straight(5, 1, 2, 0, 0, 0), kVectorError},
      {kKindSarc2, Straight(5, 1, 0, 0, 0, 0), kMidpoint},
      {kKindSarc2, Straight(5, 1, 2, 0, 0, 0), kVectorError},
      {kKindSfan2, Straight(5, -1, 4, 0, 0, 0), kMidpoint},
      {kKindSfan2, Straight(5, 1, 2, 0, 0, 0), kVectorError},
      {kKindSpolygon2, Straight(5, 1, 0, 0, 0, 0), kMidpoint},
      {kKindSpolygon2, Straight(5, 1, 2, 0, 0, 0), kVectorError},
      // srectangle2 checks all four sides, srectangle8 only sides 0 and 1.
      {kKindSrectangle2, Straight(5, 1, 0, 0, 0, 0), kMidpoint},
      {kKindSrectangle2, Straight(5, 1, 1, 1, 2, 1), kVectorError},
      {kKindSrectangle2, Straight(5, 1, 1, 1, 1, 2), kVectorError},
      {kKindSrectangle8, Straight(5, 1, 1, 1, 2, 1), kMidpoint},
      {kKindSrectangle8, Straight(5, 1, 1, 1, 1, 2), kMidpoint},
      {kKindSrectangle8, Straight(5, 1, 1, 2, 1, 1), kVectorError},
      {kKindSrectangle8, Straight(5, 1, 2, 1, 1, 1), kVectorError},
  };
  for (const Case& c : cases) {
    const Record rec = Build(c.kind, c.ends);
    const bool rect = c.kind == kKindSrectangle2 || c.kind == kKindSrectangle8;
    const std::string what = std::string(KindName(c.kind)) + " types " + std::to_string(c.ends.types[0]) +
                             std::to_string(c.ends.types[1]) + std::to_string(c.ends.types[2]) +
                             std::to_string(c.ends.types[3]);
    Point3d min = kSentinel, max = kSentinel;
    testing::internal::CaptureStderr();
    const int result = GetPrimitiveExtents(c.kind, rec.bytes, &min, &max);
    const std::string err = testing::internal::GetCapturedStderr();
    switch (c.outcome) {
      case kBox0:
        ASSERT_EQ(result, 0) << what;
        ExpectBox(min, max, box0_min, box0_max, what);
        EXPECT_EQ(err, "") << what;
        break;
      case kMidpoint:
        ASSERT_EQ(result, 0) << what;
        ExpectBox(min, max, rect ? rect_mid_min : mid_min, rect ? rect_mid_max : mid_max, what);
        EXPECT_EQ(err, "") << what;
        break;
      case kVectorError:
        EXPECT_EQ(result, -3) << what;
        EXPECT_EQ(err, "vector error") << what;
        // Only srectangle8 has written its end boxes by then.
        if (c.kind == kKindSrectangle8) {
          ExpectBox(min, max, rect_box0_min, rect_box0_max, what);
        } else {
          ExpectUntouched(min, max, what);
        }
        break;
    }
  }
}

TEST(PrimitiveExtentsTwoSectionTest, AxesThatDoNotMeetGiveTheCrossingsCode) {
  // A null axis is "not parallel", and then the crossing fails (two null
  // axes are equal directions to the crossing); two axes 0.08 degrees
  // apart differ by more than the parallel test's 0.001 per component but
  // lie within the crossing's 0.1-degree tolerance.
  const double a = 0.08 * kPi / 180.0;
  const TwoEnds null_axis = {{{0, 0, 0}, {100, 100, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{5, 5}, {5, 5}}, {0, 0, 0, 0}};
  const TwoEnds null_axes = {{{0, 0, 0}, {100, 100, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{5, 5}, {5, 5}}, {0, 0, 0, 0}};
  const TwoEnds nearly_parallel = {
      {{0, 0, 0}, {100, 10, 0}}, {{1, 0, 0}, {std::cos(a), std::sin(a), 0}}, {{5, 5}, {5, 5}}, {0, 0, 0, 0}};
  const uint32_t kinds[] = {kKindSline2,    kKindScircle2,    kKindSarc2,      kKindSfan2,
                            kKindSpolygon2, kKindSrectangle2, kKindSrectangle8};
  for (const TwoEnds& ends : {null_axis, null_axes, nearly_parallel}) {
    ASSERT_NE(DirectionsParallel(ends.axis[0], ends.axis[1]), 0);
    Point3d corner;
    const int crossing = LineLineIntersect3D(ends.centre[0], ends.axis[0], ends.centre[1], ends.axis[1], &corner);
    ASSERT_LT(crossing, 0);
    for (uint32_t kind : kinds) {
      const Record rec = Build(kind, ends);
      Point3d min = kSentinel, max = kSentinel;
      EXPECT_EQ(GetPrimitiveExtents(kind, rec.bytes, &min, &max), crossing) << KindName(kind);
      if (kind != kKindSrectangle8) ExpectUntouched(min, max, KindName(kind));
    }
  }
}

// ---------------------------------------------------------------------------
// Placed parts.

class PrimitiveExtentsBrepTest : public testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

TEST_F(PrimitiveExtentsBrepTest, APartWhoseShapeCannotBeHadHasNoBox) {
  Brep brep{};
  brep.fileNo = 3;
  std::strcpy(brep.code, "%VALVE");
  for (int i = 0; i < 4; ++i) brep.matSet[i][i] = 1.0;

  // No current drawing.
  Point3d min = kSentinel, max = kSentinel;
  EXPECT_EQ(GetPrimitiveExtents(kKindBrep, &brep, &min, &max), -1);
  ExpectUntouched(min, max, "no drawing");

  // A part store that cannot supply the part's shape.
  SetPartShapeSource(NoPartShape);
  EXPECT_EQ(GetPrimitiveExtents(kKindBrep, &brep, &min, &max), -1);
  EXPECT_EQ(ExtentsBrep(&brep, &min, &max), -1);
  ExpectUntouched(min, max, "part not found");
  SetPartShapeSource(nullptr);
}

}  // namespace
