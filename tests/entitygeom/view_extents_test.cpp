#include "entitygeom/view_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/kernel.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kClassLine = 51;
constexpr double kViewExtentsEps = 1e-6;

void ViewExtentsSet3(double v[3], double x, double y, double z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

PLine ViewExtentsLine(Point3d s, Point3d e) {
  PLine l{};
  PointToArray(s, l.s);
  PointToArray(e, l.e);
  return l;
}

// A model entity (mode 1) of one primitive, committed to the current store.
Index* StoreModelEntity(int32_t kind, const void* primitive, int layer = 3, int classNo = kClassLine, int modeno = 1) {
  Index* e = AllocEntity();
  EXPECT_EQ(SetEntityMode(e, 1, modeno), 0);
  EXPECT_EQ(SetEntityClass(e, classNo), 0);
  e->layer = layer;
  EXPECT_EQ(AddSubrecords(e, kind, {primitive}), 0);
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  return e;
}

void ViewExtentsExpectPoint(const Point3d& got, const Point3d& want, double tol = kViewExtentsEps) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class ViewExtentsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }

  // The view extents of the frame with the given axes whose box, in frame
  // axes, is lo..hi (the corners passed in model coordinates).
  int Extents(const Point3d& axis, const Point3d& ref, const Point3d& lo, const Point3d& hi, Point3d out[8]) {
    Matrix4d w, f;
    AxisFrameMatrices(axis, ref, &w, &f);
    Point3d a, b;
    TransformPoint(lo, f, &a);
    TransformPoint(hi, f, &b);
    return GetVisibleExtentsInView(axis, ref, a, b, models_, layers_, types_, out);
  }

 public:
  // The view's masks (the cases of a table set them).
  uint8_t models_[kExtentsModelMaskSize] = {};
  uint8_t layers_[kExtentsLayerMaskSize] = {};
  uint8_t types_[kExtentsEntityMaskSize] = {};
};

// A frame turned by 30 degrees about Z: the line (0,0,0)-(100,0,0) lies at
// x 0..86.6, y -50..0 in frame axes and is cut at the frame's x = 50.
TEST_F(ViewExtentsTest, RotatedFrameCutsTheUnionAndMapsItBack) {
  const PLine l = ViewExtentsLine({0, 0, 0}, {100, 0, 0});
  StoreModelEntity(kKindPline, &l);
  const double c = std::cos(DegToRad(30)), s = std::sin(DegToRad(30));
  Point3d out[8];
  ASSERT_EQ(Extents({c, s, 0}, {-s, c, 0}, {0, -100, -10}, {50, 100, 10}, out), 1);
  // Corner 0 is frame (0, -50, 0): -50 along the reference; corner 2 is
  // frame (50, 0, 0): 50 along the axis.
  ViewExtentsExpectPoint(out[0], {25.0, -43.30127019, 0}, 1e-6);
  ViewExtentsExpectPoint(out[1], {0, 0, 0});
  ViewExtentsExpectPoint(out[2], {43.30127019, 25.0, 0}, 1e-6);
  ViewExtentsExpectPoint(out[3], {68.30127019, -18.30127019, 0}, 1e-6);
  for (int i = 0; i < 4; ++i) ViewExtentsExpectPoint(out[i + 4], out[i]);
}

// The frame box cuts the union on z unless the frame is flat; a flat frame
// takes primitives at any height and keeps their z range.
TEST_F(ViewExtentsTest, FlatFrameIgnoresHeightDeepFrameCutsIt) {
  const PLine high = ViewExtentsLine({10, 10, 500}, {20, 20, 900});
  StoreModelEntity(kKindPline, &high);
  const Point3d x{1, 0, 0}, y{0, 1, 0};
  Point3d out[8];
  ASSERT_EQ(Extents(x, y, {0, 0, 0}, {100, 100, 0}, out), 1);
  ViewExtentsExpectPoint(out[0], {10, 10, 500});
  ViewExtentsExpectPoint(out[6], {20, 20, 900});

  ASSERT_EQ(Extents(x, y, {0, 0, 600}, {100, 100, 700}, out), 1);
  ViewExtentsExpectPoint(out[0], {10, 10, 600});
  ViewExtentsExpectPoint(out[6], {20, 20, 700});

  // A deep frame below the line sees nothing, and leaves the output alone.
  Point3d untouched[8];
  for (Point3d& p : untouched) p = {7, 7, 7};
  EXPECT_EQ(Extents(x, y, {0, 0, 0}, {100, 100, 100}, untouched), 0);
  ViewExtentsExpectPoint(untouched[0], {7, 7, 7});
}

// Only what the view draws widens the extents: each case adds one far
// entity that must be left out next to a drawn line at 0..10.
TEST_F(ViewExtentsTest, HiddenAndForeignEntitiesTakeNoPart) {
  struct Case {
    const char* name;
    int layer, classNo, modeno, mode;
    uint8_t flagByte;
    double length;
    void (*mask)(ViewExtentsTest*);
  } cases[] = {
      {"layer mask bit 2", 7, kClassLine, 1, 1, 0, 10, [](ViewExtentsTest* t) { t->layers_[7] = 2; }},
      {"entity mask bit 2", 3, 52, 1, 1, 0, 10, [](ViewExtentsTest* t) { t->types_[52] = 2; }},
      {"model mask bit 2", 3, kClassLine, 5, 1, 0, 10, [](ViewExtentsTest* t) { t->models_[5] = 2; }},
      {"process layer mask", 9, kClassLine, 1, 1, 0, 10,
       [](ViewExtentsTest*) { CurrentStore().LayerMaskTable[9] = 2; }},
      {"clip frame", 3, kClassClipFrame, 1, 1, 0, 10, nullptr},
      {"sheet entity", 3, kClassLine, 1, 0, 0, 10, nullptr},
      {"not drawn", 3, kClassLine, 1, 1, 1, 10, nullptr},
      {"too long", 3, kClassLine, 1, 1, 0, 2e7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEntitygeomLayer();
    std::memset(models_, 0, sizeof models_);
    std::memset(layers_, 0, sizeof layers_);
    std::memset(types_, 0, sizeof types_);
    // A layer mask bit 1 alone (left out of searches) still draws.
    layers_[3] = 1;
    const PLine drawn = ViewExtentsLine({0, 0, 0}, {10, 0, 0});
    StoreModelEntity(kKindPline, &drawn);
    PLine far = ViewExtentsLine({-5000, 3000, 0}, {-5000 + c.length, 3000, 0});
    far.atr = c.flagByte;
    Index* e = AllocEntity();
    ASSERT_EQ(SetEntityMode(e, c.mode, c.modeno), 0);
    ASSERT_EQ(SetEntityClass(e, c.classNo), 0);
    e->layer = c.layer;
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&far}), 0);
    ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
    if (c.mask) c.mask(this);

    Point3d out[8];
    ASSERT_EQ(Extents({1, 0, 0}, {0, 1, 0}, {-1e6, -1e6, 0}, {1e6, 1e6, 0}, out), 1);
    ViewExtentsExpectPoint(out[0], {0, 0, 0});
    ViewExtentsExpectPoint(out[6], {10, 0, 0});
  }
}

TEST_F(ViewExtentsTest, EmptyStoreGivesNothing) {
  Point3d out[8] = {};
  EXPECT_EQ(GetVisibleExtentsInView({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, nullptr, out), 0);
}

// ---------------------------------------------------------------------------
// Record extents.

struct ViewExtentsBox {
  Point3d min, max;
};

ViewExtentsBox RecordBox(uint32_t kind, const void* data) {
  ViewExtentsBox b{};
  EXPECT_EQ(GetRecordExtents(kind, data, &b.min, &b.max), 1);
  return b;
}

TEST(RecordExtents, CurvesAreBoundedByTheirPoints) {
  // An arc from 350 to 10 degrees of radius 10 about (100, 0, 5): the points
  // of its 20-degree sweep across 0 (three equal steps), not the whole
  // circle.
  PArc arc{};
  ViewExtentsSet3(arc.o, 100, 0, 5);
  arc.r[0] = 10;
  ViewExtentsSet3(arc.x, 1, 0, 0);
  ViewExtentsSet3(arc.y, 0, 1, 0);
  arc.s = 350;
  arc.e = 10;
  const ViewExtentsBox a = RecordBox(kKindParc, &arc);
  ViewExtentsExpectPoint(a.min, {100 + 10 * std::cos(DegToRad(10)), -10 * std::sin(DegToRad(10)), 5}, 1e-6);
  ViewExtentsExpectPoint(a.max, {100 + 10 * std::cos(DegToRad(10) / 3), 10 * std::sin(DegToRad(10)), 5}, 1e-6);

  // A whole circle, its points every 8 degrees: within the radius box, and
  // no farther inside than a half step.
  PCircle circle{};
  ViewExtentsSet3(circle.o, 0, 0, 0);
  circle.r[0] = 2;
  ViewExtentsSet3(circle.x, 1, 0, 0);
  ViewExtentsSet3(circle.y, 0, 0, 1);  // in the XZ plane
  const ViewExtentsBox c = RecordBox(kKindPcircle, &circle);
  EXPECT_NEAR(c.min.y, 0, kViewExtentsEps);
  EXPECT_NEAR(c.max.y, 0, kViewExtentsEps);
  for (double v : {-c.min.x, c.max.x, -c.min.z, c.max.z}) {
    EXPECT_LE(v, 2 + kViewExtentsEps);
    EXPECT_GE(v, 2 * std::cos(DegToRad(4)) - kViewExtentsEps);
  }

  // A fan of 90 degrees in the XY plane about the origin adds its centre.
  SFan fan{};
  ViewExtentsSet3(fan.x, 1, 0, 0);
  ViewExtentsSet3(fan.z, 0, 0, 1);
  fan.r[0] = 4;
  fan.s = 0;
  fan.e = 90;
  const ViewExtentsBox f = RecordBox(kKindSfan, &fan);
  ViewExtentsExpectPoint(f.min, {0, 0, 0});
  ViewExtentsExpectPoint(f.max, {4, 4, 0});

  // An elliptical arc over the first quadrant, radii 4 and 2.
  PEllipArc ell{};
  ell.r[0] = 4;
  ell.r[1] = 2;
  ViewExtentsSet3(ell.x, 1, 0, 0);
  ViewExtentsSet3(ell.y, 0, 1, 0);
  ell.s = 0;
  ell.e = 90;
  const ViewExtentsBox e = RecordBox(kKindPelliparc, &ell);
  ViewExtentsExpectPoint(e.min, {0, 0, 0});
  ViewExtentsExpectPoint(e.max, {4, 2, 0});
}

TEST(RecordExtents, FlatShapesAndPointKinds) {
  SRectangle rect{};
  ViewExtentsSet3(rect.o, 10, 20, 30);
  ViewExtentsSet3(rect.x, 1, 0, 0);
  ViewExtentsSet3(rect.z, 0, 0, 1);
  rect.r[0] = 6;
  rect.r[1] = 4;
  const ViewExtentsBox r = RecordBox(kKindSrectangle, &rect);
  ViewExtentsExpectPoint(r.min, {7, 18, 30});
  ViewExtentsExpectPoint(r.max, {13, 22, 30});

  SPolygon square{};
  ViewExtentsSet3(square.x, 1, 0, 0);
  ViewExtentsSet3(square.z, 0, 0, 1);
  square.r = 5;
  square.n = 4;
  const ViewExtentsBox q = RecordBox(kKindSpolygon, &square);
  ViewExtentsExpectPoint(q.min, {-5, -5, 0});
  ViewExtentsExpectPoint(q.max, {5, 5, 0});

  PText text{};
  ViewExtentsSet3(text.p, 1, 2, 3);
  text.w = 100;
  const ViewExtentsBox t = RecordBox(kKindPtext, &text);
  ViewExtentsExpectPoint(t.min, {1, 2, 3});
  ViewExtentsExpectPoint(t.max, {1, 2, 3});

  // No box: too few sides, no vertices, not drawn, no rule, no data.
  Point3d min{9, 9, 9}, max{9, 9, 9};
  square.n = 2;
  EXPECT_EQ(GetRecordExtents(kKindSpolygon, &square, &min, &max), 0);
  SPolyline empty{};
  EXPECT_EQ(GetRecordExtents(kKindSpolyline, &empty, &min, &max), 0);
  rect.head.atr = 1;
  EXPECT_EQ(GetRecordExtents(kKindSrectangle, &rect, &min, &max), 0);
  SMesh mesh{};
  EXPECT_EQ(GetRecordExtents(kKindSmesh, &mesh, &min, &max), 0);
  SCircle ellipse{};
  ellipse.r[0] = 3;
  EXPECT_EQ(GetRecordExtents(kKindSellipse, &ellipse, &min, &max), 0);
  EXPECT_EQ(GetRecordExtents(kKindPline, nullptr, &min, &max), 0);
  ViewExtentsExpectPoint(min, {9, 9, 9});
  ViewExtentsExpectPoint(max, {9, 9, 9});
}

// An arc whose stored angle is infinite or NaN has no step count: it gives
// no box (a fan keeps its centre) instead of a box of NaN corners that would
// spoil the view's fit.
TEST(RecordExtents, ArcsWithAnAngleThatIsNoNumberGiveNoArcPoints) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct { double start, end; } angles[] = {{nan, 90}, {0, nan}, {inf, 90}, {0, -inf}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a.start << " to " << a.end);
    Point3d min{9, 9, 9}, max{9, 9, 9};
    // The plane arc and the section arc share these fields.
    const auto withAngles = [&a](auto arc) {
      arc.r[0] = 10;
      ViewExtentsSet3(arc.x, 1, 0, 0);
      arc.s = a.start;
      arc.e = a.end;
      return arc;
    };
    PArc arc = withAngles(PArc{});
    ViewExtentsSet3(arc.y, 0, 1, 0);
    EXPECT_EQ(GetRecordExtents(kKindParc, &arc, &min, &max), 0);
    SArc sarc = withAngles(SArc{});
    ViewExtentsSet3(sarc.z, 0, 0, 1);
    EXPECT_EQ(GetRecordExtents(kKindSarc, &sarc, &min, &max), 0);
    ViewExtentsExpectPoint(min, {9, 9, 9});
    ViewExtentsExpectPoint(max, {9, 9, 9});

    SFan fan{};
    ViewExtentsSet3(fan.o, 1, 2, 3);
    ViewExtentsSet3(fan.x, 1, 0, 0);
    ViewExtentsSet3(fan.z, 0, 0, 1);
    fan.r[0] = 4;
    fan.s = a.start;
    fan.e = a.end;
    const ViewExtentsBox f = RecordBox(kKindSfan, &fan);
    ViewExtentsExpectPoint(f.min, {1, 2, 3});
    ViewExtentsExpectPoint(f.max, {1, 2, 3});
  }
}

// A bend of 135 degrees: end A at the origin running +X, end B at (0, 100, 0)
// running along (-1, 1, 0), both sections turned so that their first axis
// points into the bend. The centre lines meet at (100, 0, 0); the side
// lines 10 off them meet at x 75.86 (inside) and 110 + 10 * sqrt(2)
// (outside), far beyond both ends.
constexpr double kHalfRoot2 = 0.70710678118654752;
constexpr double kOuterCorner = 110 + 14.142135623730950;

template <typename Section>
void PlaceEnds(Section (&s)[2]) {
  ViewExtentsSet3(s[0].o, 0, 0, 0);
  ViewExtentsSet3(s[0].x, 0, 1, 0);
  ViewExtentsSet3(s[0].z, 1, 0, 0);
  ViewExtentsSet3(s[1].o, 0, 100, 0);
  ViewExtentsSet3(s[1].x, -kHalfRoot2, -kHalfRoot2, 0);
  ViewExtentsSet3(s[1].z, -kHalfRoot2, kHalfRoot2, 0);
}

TEST(RecordExtents, TwoSectionSolidsReachTheCornerOfTheirBend) {
  SCircle2 duct{};
  PlaceEnds(duct.s);
  duct.s[0].r[0] = duct.s[1].r[0] = 10;
  // Straight: only the squares round the two end circles.
  duct.l = kJointStraight;
  const ViewExtentsBox s = RecordBox(kKindScircle2, &duct);
  ViewExtentsExpectPoint(s.min, {-10 * kHalfRoot2, -10, -10});
  ViewExtentsExpectPoint(s.max, {10 * kHalfRoot2, 100 + 10 * kHalfRoot2, 10});
  // A corner: the lines through the squares' corners meet out at the bend.
  duct.l = 2;
  const ViewExtentsBox c = RecordBox(kKindScircle2, &duct);
  ViewExtentsExpectPoint(c.min, {-10 * kHalfRoot2, -10, -10});
  ViewExtentsExpectPoint(c.max, {kOuterCorner, 100 + 10 * kHalfRoot2, 10});

  // Not drawn: each end that is drawn gives its own circle, no corner.
  duct.head.atr = 1;
  duct.s[1].head.atr = 1;
  const ViewExtentsBox v = RecordBox(kKindScircle2, &duct);
  EXPECT_NEAR(v.min.x, 0, kViewExtentsEps);
  EXPECT_NEAR(v.max.x, 0, kViewExtentsEps);
  EXPECT_NEAR(v.max.y, 10, 0.01);
  duct.s[0].head.atr = 1;
  Point3d min, max;
  EXPECT_EQ(GetRecordExtents(kKindScircle2, &duct, &min, &max), 0);

  // A pair of line sections: the ends of both lines, and the meeting point
  // of each side whose joint is not straight.
  SLine2 line{};
  PlaceEnds(line.s);
  line.s[0].w = line.s[1].w = 20;
  line.l[0] = kJointStraight;
  line.l[1] = 2;
  const ViewExtentsBox l = RecordBox(kKindSline2, &line);
  ViewExtentsExpectPoint(l.min, {-10 * kHalfRoot2, -10, 0});
  ViewExtentsExpectPoint(l.max, {kOuterCorner, 100 + 10 * kHalfRoot2, 0});
  line.l[1] = kJointStraight;
  EXPECT_NEAR(RecordBox(kKindSline2, &line).max.x, 10 * kHalfRoot2, kViewExtentsEps);
  line.head.atr = 1;  // a line pair has no fallback to its ends
  EXPECT_EQ(GetRecordExtents(kKindSline2, &line, &min, &max), 0);
}

// ---------------------------------------------------------------------------
// Helpers and the quadrilateral test.

TEST(ViewBoxHelpers, CornersBoundsAndOverlap) {
  Point3d corners[8];
  BoxCornerPoints({0, 1, 2}, {3, 4, 5}, corners);
  const Point3d want[8] = {{0, 1, 2}, {0, 4, 2}, {3, 4, 2}, {3, 1, 2}, {0, 1, 5}, {0, 4, 5}, {3, 4, 5}, {3, 1, 5}};
  for (int i = 0; i < 8; ++i) ViewExtentsExpectPoint(corners[i], want[i]);

  Point3d a{5, -1, 2}, b{1, 3, -2};
  SortBoxCorners(&a, &b);
  ViewExtentsExpectPoint(a, {1, -1, -2});
  ViewExtentsExpectPoint(b, {5, 3, 2});

  Point3d min{}, max{};
  EXPECT_EQ(BoundsOfPointArray(corners, 0, &min, &max), 0);
  ASSERT_EQ(BoundsOfPointArray(corners, 8, &min, &max), 1);
  ViewExtentsExpectPoint(min, {0, 1, 2});
  ViewExtentsExpectPoint(max, {3, 4, 5});

  // Turned by 90 degrees about Z the box x 0..3 becomes y -3..0 in the
  // frame; a flat frame overlaps it whatever the height, a deep one not.
  Matrix4d w, f;
  AxisFrameMatrices({0, 1, 0}, {-1, 0, 0}, &w, &f);
  struct Case {
    Point3d frameMin, frameMax;
    int expected;
  } cases[] = {
      {{0, -1, 100}, {10, 10, 100}, 1}, {{0, -1, 100}, {10, 10, 200}, 0},
      {{0, 0.5, 0}, {10, 10, 10}, 0},   {{4, -10, 0}, {10, 10, 10}, 1},  // touching counts
      {{4.5, -10, 0}, {10, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    Point3d lo{0, 1, 2}, hi{3, 4, 5};
    EXPECT_EQ(BoxOverlapsFrame(c.frameMin, c.frameMax, w, &lo, &hi), c.expected);
    ViewExtentsExpectPoint(lo, {1, -3, 2});
    ViewExtentsExpectPoint(hi, {4, 0, 5});
  }
}

TEST(QuadVisible, ClipBoxAndRectangleMustBothBeMet) {
  ViewClipBox clip{};
  MatrixIdentity(&clip.sheetToFrame);
  clip.clipMin = {0, 0, 0};
  clip.clipMax = {100, 100, 0};
  const Point3d rectMin{50, 50, 0}, rectMax{300, 300, 0};
  struct Case {
    const char* name;
    Point3d origin;
    bool withClip;
    int expected;
  } cases[] = {
      {"inside both", {60, 60, 0}, true, 1},
      {"outside the clip box, meeting the rectangle", {200, 200, 0}, true, 0},
      {"inside the clip box, away from the rectangle", {10, 10, 0}, true, 0},
      {"no clip frame, meeting the rectangle", {200, 200, 0}, false, 1},
      {"straddling the clip box edge", {95, 95, 0}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point3d q[4] = {c.origin,
                          {c.origin.x + 10, c.origin.y, 0},
                          {c.origin.x + 10, c.origin.y + 10, 0},
                          {c.origin.x, c.origin.y + 10, 0}};
    EXPECT_EQ(QuadVisibleInRect(q, c.withClip ? &clip : nullptr, rectMin, rectMax), c.expected);
  }
  // The clip box lies in the frame's axes: turned by 90 degrees the same
  // square lands outside it.
  MatrixRotateZ(kPi / 2, &clip.sheetToFrame);
  const Point3d q[4] = {{60, 60, 0}, {70, 60, 0}, {70, 70, 0}, {60, 70, 0}};
  EXPECT_EQ(QuadVisibleInRect(q, &clip, rectMin, rectMax), 0);
}

}  // namespace
