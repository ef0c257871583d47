// Pick tests of the flat shapes, the ellipses and the solid primitive kinds.
#include "entitygeom/pick_tests_solids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "entitygeom/pick_dispatch.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr double kUntouched = -777.0;
constexpr int kUnset = -5;

struct PickTestsSolidsSquare {
  Point3d min, max;
};
PickTestsSolidsSquare PickTestsSolidsAt(double x, double y, double h) {
  return PickTestsSolidsSquare{{x - h, y - h, 0.0}, {x + h, y + h, 0.0}};
}
PickTestsSolidsSquare PickTestsSolidsAt(const Point3d& p, double h) { return PickTestsSolidsAt(p.x, p.y, h); }

void PickTestsSolidsSet3(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

Point3d Mid(const Point3d& a, const Point3d& b) { return Point3d{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

struct PickOut {
  DbStatus status = -1;
  int subIndex = kUnset, hitKind = kUnset, color = kUnset, style = kUnset;
  double geometry[kPickGeometrySize];
  PickOut() {
    for (double& g : geometry) g = kUntouched;
  }
  Point3d P(int i) const { return Point3d{geometry[3 * i], geometry[3 * i + 1], geometry[3 * i + 2]}; }
  // The i-th point of a polyline piece (after its three leading values).
  Point3d Row(int i) const { return Point3d{geometry[3 + 3 * i], geometry[4 + 3 * i], geometry[5 + 3 * i]}; }
};

PickOut CallPick(PickTest test, const void* data, const PickTestsSolidsSquare& sq, int continueFlag = 0,
                 int subIndex = 0, const PickClip* clip = nullptr, const Matrix4d& modelToSheet = UnitMatrix,
                 const Matrix4d& sheetToModel = UnitMatrix, int skipMask = 0x78) {
  PickOut out;
  out.subIndex = subIndex;
  out.status = test(continueFlag, sq.min, sq.max, sheetToModel, modelToSheet, data, skipMask, &out.subIndex,
                    &out.hitKind, out.geometry, &out.color, &out.style, TessellationSettings{}, clip);
  return out;
}

// Every element a primitive reports under the square, by continued calls.
std::vector<int> AllHits(PickTest test, const void* data, const PickTestsSolidsSquare& sq,
                         const Matrix4d& modelToSheet = UnitMatrix, const Matrix4d& sheetToModel = UnitMatrix) {
  std::vector<int> hits;
  PickOut out = CallPick(test, data, sq, 0, 0, nullptr, modelToSheet, sheetToModel);
  while (out.status == 0 && hits.size() < 1000) {
    hits.push_back(out.subIndex);
    out = CallPick(test, data, sq, 1, out.subIndex, nullptr, modelToSheet, sheetToModel);
  }
  return hits;
}

PickClip PickTestsSolidsFlatClip(double x0, double y0, double x1, double y1) {
  PickClip clip;
  clip.clipMin = Point3d{x0, y0, 0.0};
  clip.clipMax = Point3d{x1, y1, 0.0};
  MatrixIdentity(&clip.sheetToFrame);
  return clip;
}

void ExpectPoint(const Point3d& got, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
  EXPECT_NEAR(got.z, z, tol);
}

void SetHead(SolidHeader* h, uint16_t col, uint16_t sty) {
  h->col = col;
  h->sty = sty;
}

// A section record (circle, rectangle, ellipse) at o with reference x and
// axis z.
SCircle Section(double ox, double oy, double oz, const Point3d& x, const Point3d& z, double r0, double r1) {
  SCircle s{};
  SetHead(&s.head, 4, 0x0304);
  PickTestsSolidsSet3(s.o, ox, oy, oz);
  PickTestsSolidsSet3(s.x, x.x, x.y, x.z);
  PickTestsSolidsSet3(s.z, z.x, z.y, z.z);
  s.r[0] = r0;
  s.r[1] = r1;
  return s;
}

constexpr Point3d kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1}, kMinusX{-1, 0, 0};

class PickSolidsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override {
    for (Index* e : entities_) FreeEntity(e);
    ResetEntitygeomLayer();
  }
  std::vector<Index*> entities_;
};

// ---- Flat shapes ---------------------------------------------------------------

// A 20 x 10 rectangle in the plan, reference x, normal z: its corners, in
// the frame of (x, z), are (10,-5), (10,5), (-10,5), (-10,-5).
SRectangle PlanRectangle() { return Section(0, 0, 0, kX, kZ, 20, 10); }

TEST_F(PickSolidsTest, ARectangleReportsTheEdgeUnderTheSquare) {
  const SRectangle rc = PlanRectangle();
  struct Case {
    double x, y;
    int edge;
    Point3d a, b;
  } cases[] = {
      {10, 0, 0, {10, -5, 0}, {10, 5, 0}},
      {0, 5, 1, {10, 5, 0}, {-10, 5, 0}},
      {-10, 0, 2, {-10, 5, 0}, {-10, -5, 0}},
      {0, -5, 3, {-10, -5, 0}, {10, -5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const PickOut got = CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(c.x, c.y, 1));
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.subIndex, c.edge);
    EXPECT_EQ(got.hitKind, 123);
    ExpectPoint(got.P(0), c.a.x, c.a.y, c.a.z);
    ExpectPoint(got.P(1), c.b.x, c.b.y, c.b.z);
    EXPECT_EQ(got.color, 4);
    EXPECT_EQ(got.style, 0x0304);
  }
  // Inside, away from every edge: no hit; the rectangle is never a face.
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(0, 0, 1)).status, kStPickSrectangleMissed);
  SRectangle masked = rc;
  masked.head.atr = 0x08;
  EXPECT_EQ(CallPick(PickTestSrectangle, &masked, PickTestsSolidsAt(10, 0, 1)).status, kStPickSrectangleSkipped);
  SRectangle hidden = rc;
  hidden.head.sur = kPickHiddenFlag;
  EXPECT_EQ(CallPick(PickTestSrectangle, &hidden, PickTestsSolidsAt(10, 0, 1)).status, kStPickSrectangleSkipped);
}

TEST_F(PickSolidsTest, AContinuedRectangleAfterEdgeOneTestsEdgesTwoAndThreeOnly) {
  const SRectangle rc = PlanRectangle();
  // The square covers the corner shared by edges 0 and 1.
  EXPECT_EQ(AllHits(PickTestSrectangle, &rc, PickTestsSolidsAt(10, 5, 1)), (std::vector<int>{0, 1}));
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(10, 5, 1), 1, 1).status, kStPickSrectangleMissed);
  // Edges 2 and 3 meet at the opposite corner: still found after edge 1.
  EXPECT_EQ(AllHits(PickTestSrectangle, &rc, PickTestsSolidsAt(-10, -5, 1)), (std::vector<int>{2, 3}));
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(-10, -5, 1), 1, 1).subIndex, 2);
}

TEST_F(PickSolidsTest, ARectangleOutsideTheClipFrameIsMissedUnlessAnEdgeReachesIt) {
  const SRectangle rc = PlanRectangle();
  const PickClip holdsCentre = PickTestsSolidsFlatClip(-1, -1, 1, 1);
  const PickClip holdsEdge = PickTestsSolidsFlatClip(8, -2, 12, 2);
  const PickClip holdsNothing = PickTestsSolidsFlatClip(50, 50, 60, 60);
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(0, 5, 1), 0, 0, &holdsCentre).status, 0);
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(0, 5, 1), 0, 0, &holdsEdge).status, 0);
  EXPECT_EQ(CallPick(PickTestSrectangle, &rc, PickTestsSolidsAt(0, 5, 1), 0, 0, &holdsNothing).status,
            kStPickSrectangleMissed);
}

SFan PlanFan() {
  SFan fan{};
  SetHead(&fan.head, 6, 0x0106);
  PickTestsSolidsSet3(fan.o, 0, 0, 0);
  PickTestsSolidsSet3(fan.x, 1, 0, 0);
  PickTestsSolidsSet3(fan.z, 0, 0, 1);
  fan.r[0] = fan.r[1] = 10;
  fan.s = 0;
  fan.e = 90;
  return fan;
}

TEST_F(PickSolidsTest, AFanIsHitOnItsFirstRadiusThenItsSecondThenItsArc) {
  const SFan fan = PlanFan();
  struct Case {
    double x, y;
    int part, kind;
  } cases[] = {{5, 0, 0, 123}, {0, 5, 1, 123}, {7.0710678, 7.0710678, 2, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const PickOut got = CallPick(PickTestSfan, &fan, PickTestsSolidsAt(c.x, c.y, 0.5));
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.subIndex, c.part);
    EXPECT_EQ(got.hitKind, c.kind);
    EXPECT_EQ(got.color, 6);
  }
  // Radius geometry: the outer end, then the centre.
  const PickOut radius = CallPick(PickTestSfan, &fan, PickTestsSolidsAt(0, 5, 0.5));
  ExpectPoint(radius.P(0), 0, 10, 0, 1e-6);
  ExpectPoint(radius.P(1), 0, 0, 0);
  // Arc geometry: centre, reference direction, v = axis x reference, radius,
  // the stored angles, 0.
  const PickOut arc = CallPick(PickTestSfan, &fan, PickTestsSolidsAt(0, 10, 0.5), 1, 1);
  ASSERT_EQ(arc.status, 0);
  EXPECT_EQ(arc.subIndex, 2);
  const double want[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 90, 0};
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(arc.geometry[i], want[i], 1e-9) << i;
  // The centre lies on both radii; the arc is far.
  EXPECT_EQ(AllHits(PickTestSfan, &fan, PickTestsSolidsAt(0, 0, 1)), (std::vector<int>{0, 1}));
  EXPECT_EQ(CallPick(PickTestSfan, &fan, PickTestsSolidsAt(-7.07, -7.07, 0.5)).status, kStPickSfanMissed);
  EXPECT_EQ(CallPick(PickTestSfan, &fan, PickTestsSolidsAt(40, 0, 1)).status, kStPickSfanMissed);
}

SPolygon PlanPolygon(int32_t sides, double r) {
  SPolygon pg{};
  SetHead(&pg.head, 7, 0x0107);
  PickTestsSolidsSet3(pg.x, 1, 0, 0);
  PickTestsSolidsSet3(pg.z, 0, 0, 1);
  pg.r = r;
  pg.n = sides;
  return pg;
}

TEST_F(PickSolidsTest, APolygonOfMoreThan181SidesIsTestedAsA181Gon) {
  const double r = 100;
  const SPolygon pg = PlanPolygon(200, r);
  auto vertex = [&](int k, int n) {
    const double a = 2 * M_PI * k / n;
    return Point3d{r * std::cos(a), r * std::sin(a), 0};
  };
  // At vertex 0 the first and the closing edge meet: edge 180 of 181.
  EXPECT_EQ(AllHits(PickTestSpolygon, &pg, PickTestsSolidsAt(r, 0, 0.01)), (std::vector<int>{0, 180}));
  // The edge ends are vertices of the 181-gon.
  const PickOut got = CallPick(PickTestSpolygon, &pg, PickTestsSolidsAt(vertex(90, 181), 0.01));
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.subIndex, 89);
  ExpectPoint(got.P(1), vertex(90, 181).x, vertex(90, 181).y, 0, 1e-6);
  ExpectPoint(got.P(0), vertex(89, 181).x, vertex(89, 181).y, 0, 1e-6);
  // A polygon below the cap keeps its count.
  const SPolygon square = PlanPolygon(4, 10);
  EXPECT_EQ(AllHits(PickTestSpolygon, &square, PickTestsSolidsAt(10, 0, 0.5)), (std::vector<int>{0, 3}));
  for (int32_t none : {0, -3}) {
    const SPolygon empty = PlanPolygon(none, 10);
    EXPECT_EQ(CallPick(PickTestSpolygon, &empty, PickTestsSolidsAt(10, 0, 0.5)).status, kStPickSpolygonMissed) << none;
  }
}

// ---- Ellipses ------------------------------------------------------------------

PEllipse PlanPellipse() {
  PEllipse el{};
  el.col = 8;
  el.sty = 0x0108;
  el.r[0] = 20;
  el.r[1] = 10;
  PickTestsSolidsSet3(el.x, 1, 0, 0);
  PickTestsSolidsSet3(el.y, 0, 1, 0);
  return el;
}

PEllipArc PlanPelliparc() {
  PEllipArc el{};
  el.col = 8;
  el.r[0] = 20;
  el.r[1] = 10;
  PickTestsSolidsSet3(el.x, 1, 0, 0);
  PickTestsSolidsSet3(el.y, 0, 1, 0);
  el.s = 0;
  el.e = 90;
  return el;
}

SEllipse PlanSellipse() { return Section(0, 0, 0, kX, kZ, 20, 10); }

SEllipArc PlanSelliparc() {
  SEllipArc el{};
  el.col = 9;
  PickTestsSolidsSet3(el.x, 1, 0, 0);
  PickTestsSolidsSet3(el.z, 0, 0, 1);
  el.r[0] = 20;
  el.r[1] = 10;
  el.s = 0;
  el.e = 90;
  return el;
}

TEST_F(PickSolidsTest, EllipsesAreHitOnTheirOutlineOnly) {
  const PEllipse pe = PlanPellipse();
  const PEllipArc pa = PlanPelliparc();
  const SEllipse se = PlanSellipse();
  const SEllipArc sa = PlanSelliparc();
  struct Case {
    const char* name;
    PickTest test;
    const void* data;
    int kind;
    DbStatus skipped, missed;
    bool arc;
  } cases[] = {
      {"pellipse", PickTestPellipse, &pe, 160, kStPickPellipseSkipped, kStPickPellipseMissed, false},
      {"pelliparc", PickTestPelliparc, &pa, 161, kStPickPelliparcSkipped, kStPickPelliparcMissed, true},
      {"sellipse", PickTestSellipse, &se, 162, kStPickSellipseSkipped, kStPickSellipseMissed, false},
      {"selliparc", PickTestSelliparc, &sa, 163, kStPickSelliparcSkipped, kStPickSelliparcMissed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On the outline at both axis ends.
    for (const Point3d& p : {Point3d{20, 0, 0}, Point3d{0, 10, 0}}) {
      const PickOut got = CallPick(c.test, c.data, PickTestsSolidsAt(p, 0.5));
      ASSERT_EQ(got.status, 0);
      EXPECT_EQ(got.subIndex, 0);
      EXPECT_EQ(got.hitKind, c.kind);
    }
    // The other half: an arc of 0 to 90 degrees does not reach it.
    const PickOut other = CallPick(c.test, c.data, PickTestsSolidsAt(-20, 0, 0.5));
    EXPECT_EQ(other.status == 0, !c.arc);
    // A square inside the ellipse is missed; an ellipse inside the square
    // is hit; the bounding square rejects what is far off.
    EXPECT_EQ(CallPick(c.test, c.data, PickTestsSolidsAt(0, 0, 2)).status, c.missed);
    EXPECT_EQ(CallPick(c.test, c.data, PickTestsSolidsAt(0, 0, 30)).status, 0);
    EXPECT_EQ(CallPick(c.test, c.data, PickTestsSolidsAt(60, 0, 1)).status, c.missed);
    // One part only: a continued test is skipped.
    EXPECT_EQ(CallPick(c.test, c.data, PickTestsSolidsAt(20, 0, 0.5), 1, 0).status, c.skipped);
  }
}

TEST_F(PickSolidsTest, EllipseHitGeometryIsTheStoredEllipse) {
  const PEllipArc pa = PlanPelliparc();
  const PickOut got = CallPick(PickTestPelliparc, &pa, PickTestsSolidsAt(20, 0, 0.5));
  const double want[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 20, 10, 0, 90};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got.geometry[i], want[i]) << i;
  EXPECT_EQ(got.geometry[13], kUntouched);
  const SEllipse se = PlanSellipse();
  const PickOut flat = CallPick(PickTestSellipse, &se, PickTestsSolidsAt(20, 0, 0.5));
  const double wantFlat[11] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 20, 10};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(flat.geometry[i], wantFlat[i]) << i;
  EXPECT_EQ(flat.geometry[11], kUntouched);
  EXPECT_EQ(flat.color, 4);
  SEllipse hidden = se;
  hidden.head.sur = kPickHiddenFlag;
  EXPECT_EQ(CallPick(PickTestSellipse, &hidden, PickTestsSolidsAt(20, 0, 0.5)).status, kStPickSellipseSkipped);
}

TEST_F(PickSolidsTest, ADrawnEllipseLeavingTheClipBoxCannotBePickedAFlatOneIsJudgedByItsCentre) {
  // The box holds the centre and the right half, not the left end.
  const PickClip clip = PickTestsSolidsFlatClip(-5, -15, 30, 15);
  const PEllipse pe = PlanPellipse();
  const SEllipse se = PlanSellipse();
  EXPECT_EQ(CallPick(PickTestPellipse, &pe, PickTestsSolidsAt(20, 0, 0.5), 0, 0, &clip).status, kStPickPellipseMissed);
  EXPECT_EQ(CallPick(PickTestSellipse, &se, PickTestsSolidsAt(20, 0, 0.5), 0, 0, &clip).status, 0);
  const PickClip wide = PickTestsSolidsFlatClip(-30, -15, 30, 15);
  EXPECT_EQ(CallPick(PickTestPellipse, &pe, PickTestsSolidsAt(20, 0, 0.5), 0, 0, &wide).status, 0);
  const PickClip away = PickTestsSolidsFlatClip(5, -15, 30, 15);
  EXPECT_EQ(CallPick(PickTestSellipse, &se, PickTestsSolidsAt(20, 0, 0.5), 0, 0, &away).status, kStPickSellipseMissed);
}

// ---- Polylines -------------------------------------------------------------------

struct Polyline {
  SPolyline head{};
  SPolylinePoint points[4]{};
  Polyline(bool closed) {
    SetHead(&head.head, 5, 0x0105);
    head.flg = closed ? 1 : 0;
    head.cnt = 4;
    head.p = points;
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
      points[i].x = xy[i][0];
      points[i].y = xy[i][1];
    }
  }
};

TEST_F(PickSolidsTest, APolylineReportsItsSegmentsAndAClosedOneItsClosingSegment) {
  Polyline closed(true);
  Polyline open(false);
  struct Case {
    double x, y;
    int segment;  // -1: none
    bool closed;
  } cases[] = {{5, 0, 0, true},   {10, 5, 1, true},  {5, 10, 2, true}, {0, 5, 3, true},
               {5, 10, 2, false}, {0, 5, -1, false}, {5, 5, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.closed ? " closed" : " open"));
    const PickOut got =
        CallPick(PickTestSpolyline, c.closed ? &closed.head : &open.head, PickTestsSolidsAt(c.x, c.y, 0.5));
    if (c.segment < 0) {
      EXPECT_EQ(got.status, kStPickSpolylineMissed);
      continue;
    }
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.subIndex, c.segment);
    EXPECT_EQ(got.hitKind, 123);
    ExpectPoint(got.P(0), closed.points[c.segment].x, closed.points[c.segment].y, 0);
    ExpectPoint(got.P(1), closed.points[(c.segment + 1) % 4].x, closed.points[(c.segment + 1) % 4].y, 0);
  }
}

TEST_F(PickSolidsTest, APolylineStyleOf33HidesASegmentOrTheWholePrimitive) {
  Polyline pl(true);
  pl.points[1].sty = 33;
  pl.points[2].sty = 0x0207;
  EXPECT_EQ(CallPick(PickTestSpolyline, &pl.head, PickTestsSolidsAt(10, 5, 0.5)).status, kStPickSpolylineMissed);
  const PickOut own = CallPick(PickTestSpolyline, &pl.head, PickTestsSolidsAt(5, 10, 0.5));
  EXPECT_EQ(own.style, 0x0207);
  EXPECT_EQ(own.color, 5);
  const PickOut inherited = CallPick(PickTestSpolyline, &pl.head, PickTestsSolidsAt(5, 0, 0.5));
  EXPECT_EQ(inherited.style, 0x0105);
  pl.head.head.sty = 33;
  EXPECT_EQ(CallPick(PickTestSpolyline, &pl.head, PickTestsSolidsAt(5, 0, 0.5)).status, kStPickSpolylineSkipped);
  Polyline none(false);
  none.head.cnt = 1;
  EXPECT_EQ(CallPick(PickTestSpolyline, &none.head, PickTestsSolidsAt(0, 0, 0.5)).status, kStPickSpolylineMissed);
}

// ---- Swept prisms -------------------------------------------------------------------

// A straight 20 x 10 box from x = 0 to x = 100 (reference y, path x). In
// the plan its end sections are the lines x = 0 and x = 100 (edges 1 and 3
// of each; edges 0 and 2 are seen end-on), its joining edges the lines
// y = 10 (sides 0 and 1) and y = -10 (sides 2 and 3).
SRectangle2 StraightBox(const Point3d& path = kX) {
  SRectangle2 so{};
  so.col = 2;
  so.sty = 0x0102;
  so.s[0] = Section(0, 0, 0, kY, path, 20, 10);
  so.s[1] = Section(100, 0, 0, kY, path, 20, 10);
  so.s[1].head.col = 3;
  for (int j = 0; j < 4; ++j) so.l[j] = 1;
  return so;
}

TEST_F(PickSolidsTest, ABoxNumbersItsSectionEdgesThenItsJoiningEdges) {
  const SRectangle2 so = StraightBox();
  struct Case {
    double x, y;
    std::vector<int> hits;
  } cases[] = {
      {0, 0, {1, 3}}, {100, 0, {5, 7}}, {50, 10, {8, 9}}, {50, -10, {10, 11}}, {50, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(c.x, c.y, 1)), c.hits);
  }
  const PickOut section = CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(100, 0, 1));
  EXPECT_EQ(section.color, 3);  // the section's own
  const PickOut join = CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(50, 10, 1));
  EXPECT_EQ(join.hitKind, 123);
  EXPECT_EQ(join.color, 2);  // the solid's
  ExpectPoint(join.P(0), 0, 10, -5);
  ExpectPoint(join.P(1), 100, 10, -5);
  // A continued test after the last element misses at once; after a
  // joining edge the walk ends on the joining edges' status.
  EXPECT_EQ(CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(50, -10, 1), 1, 11).status, kStPickSrectangle2Missed);
  EXPECT_EQ(CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(50, 10, 1), 1, 9).status, kStPickJoinMissed);
  // A square of 0.0005 hits nothing.
  EXPECT_NE(CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(50, 10, 0.00025)).status, 0);
}

TEST_F(PickSolidsTest, ABoxRunningFromBToANumbersSectionBFirst) {
  const SRectangle2 so = StraightBox(kMinusX);
  EXPECT_EQ(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(0, 0, 1)), (std::vector<int>{5, 7}));
  EXPECT_EQ(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(100, 0, 1)), (std::vector<int>{1, 3}));
}

TEST_F(PickSolidsTest, HiddenSectionsAndFacesPassTheirEdgesOver) {
  SRectangle2 so = StraightBox();
  so.s[0].head.sur = kPickHiddenFlag;
  EXPECT_TRUE(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(0, 0, 1)).empty());
  so = StraightBox();
  so.sur[0] = so.sur[1] = kPickHiddenFlag;  // side 1 lies between faces 0 and 1
  EXPECT_EQ(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(50, 10, 1)), (std::vector<int>{8}));
  for (uint32_t& face : so.sur) face = kPickHiddenFlag;
  EXPECT_TRUE(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(50, 10, 1)).empty());
  EXPECT_EQ(AllHits(PickTestSrectangle2, &so, PickTestsSolidsAt(0, 0, 1)), (std::vector<int>{1, 3}));
  so.atr = 0x10;
  EXPECT_EQ(CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(0, 0, 1)).status, kStPickSrectangle2Skipped);
}

// An L-shaped box: section A at the origin running along x, section B at
// (100, 100) running along y; w = 20, h = 10. In the plan the corners of
// side 0 run from (0, 10) to (90, 100), side 1 the same (seen from above),
// side 2 from (0, -10) to (110, 100), side 3 the same.
SRectangle2 LBox(int32_t l0, int32_t l1, int32_t l2, int32_t l3, double bend) {
  SRectangle2 so{};
  so.col = 2;
  so.s[0] = Section(0, 0, 0, kY, kX, 20, 10);
  so.s[1] = Section(100, 100, 0, kMinusX, kY, 20, 10);
  const int32_t types[4] = {l0, l1, l2, l3};
  for (int j = 0; j < 4; ++j) {
    so.l[j] = types[j];
    so.r[j] = bend;
  }
  return so;
}

TEST_F(PickSolidsTest, ConnectionTypes1214GiveThirteenElementsTheLastABend) {
  const SRectangle2 so = LBox(1, 2, 1, 4, 50);
  struct Case {
    double x, y;
    int element, kind;
  } cases[] = {
      {45, 55, 8, 123},                                     // side 0 straight
      {45, 10, 9, 123},                                     // side 1 corner, first leg (along x)
      {90, 55, 10, 123},                                    // side 1 corner, second leg (along y)
      {50, 40, 11, 123},                                    // side 2 straight
      {60 + 50 * M_SQRT1_2, 40 - 50 * M_SQRT1_2, 12, 154},  // side 3: the bend's arc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const PickOut got = CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(c.x, c.y, 1));
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.subIndex, c.element);
    EXPECT_EQ(got.hitKind, c.kind);
    EXPECT_EQ(got.color, 2);
  }
  // The corner leg runs from its own end to the corner point (90, 10).
  const PickOut leg = CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(90, 55, 1));
  ExpectPoint(leg.P(0), 90, 100, 5, 1e-6);
  ExpectPoint(leg.P(1), 90, 10, 5, 1e-6);
  // The bend: legs to the tangent points, then the arc of radius 50 about
  // (60, 40), from corner 3 of A to corner 3 of B.
  const PickOut bend =
      CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(60 + 50 * M_SQRT1_2, 40 - 50 * M_SQRT1_2, 1));
  const int n = static_cast<int>(bend.geometry[0]);
  ASSERT_GE(n, 4);
  EXPECT_EQ(bend.geometry[1], kUntouched);
  EXPECT_EQ(bend.geometry[2], kUntouched);
  ExpectPoint(bend.Row(0), 0, -10, -5, 1e-6);
  ExpectPoint(bend.Row(n - 1), 110, 100, -5, 1e-6);
  for (int i = 1; i + 1 < n; ++i) EXPECT_NEAR(std::hypot(bend.Row(i).x - 60, bend.Row(i).y - 40), 50, 1e-3) << i;
  EXPECT_EQ(CallPick(PickTestSrectangle2, &so, PickTestsSolidsAt(0, 0, 200), 1, 12).status, kStPickSrectangle2Missed);
}

TEST_F(PickSolidsTest, ABoxOutsideTheClipFrameIsKeptByAnEdgeOrAJoiningPathInside) {
  const SRectangle2 straight = StraightBox();
  const SRectangle2 bent = LBox(1, 2, 1, 4, 50);
  const Point3d onBend{60 + 50 * M_SQRT1_2, 40 - 50 * M_SQRT1_2, 0};
  struct Case {
    const char* name;
    const SRectangle2* so;
    PickClip clip;
    Point3d at;
    DbStatus want;
  } cases[] = {
      // Neither the centre line nor a section edge, but joining edge y = 10.
      {"straight, join inside", &straight, PickTestsSolidsFlatClip(40, 8, 60, 12), {50, 10, 0}, 0},
      {"straight, nothing inside",
       &straight,
       PickTestsSolidsFlatClip(40, 20, 60, 30),
       {50, 10, 0},
       kStPickSrectangle2Missed},
      // Neither centre nor section edge, but a piece of the bend of side 3.
      {"bent, path inside", &bent, PickTestsSolidsFlatClip(onBend.x - 2, onBend.y - 2, onBend.x + 2, onBend.y + 2),
       onBend, 0},
      {"bent, nothing inside", &bent, PickTestsSolidsFlatClip(48, -52, 52, -48), onBend, kStPickSrectangle2Missed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallPick(PickTestSrectangle2, c.so, PickTestsSolidsAt(c.at, 1), 0, 0, &c.clip).status, c.want);
  }
}

TEST_F(PickSolidsTest, AConnectionEdgeFollowsItsType) {
  const Point3d p1{0, 0, 0}, p2{100, 0, 0};
  const Point3d up{0, 1, 0}, down{0, -1, 0};
  struct Case {
    int32_t type;
    Point3d d1, d2;
    int element;
    double x, y;
    bool hit;
  } cases[] = {
      {1, kX, kX, 0, 50, 0, true},
      {2, Point3d{M_SQRT1_2, M_SQRT1_2, 0}, Point3d{M_SQRT1_2, -M_SQRT1_2, 0}, 0, 25, 25, true},
      {2, Point3d{M_SQRT1_2, M_SQRT1_2, 0}, Point3d{M_SQRT1_2, -M_SQRT1_2, 0}, 1, 25, 25, false},
      {2, Point3d{M_SQRT1_2, M_SQRT1_2, 0}, Point3d{M_SQRT1_2, -M_SQRT1_2, 0}, 1, 75, 25, true},
      {2, up, up, 0, 0, 10, false},  // parallel: no corner
      {2, up, down, 0, 0, 10, false},
      {0, kX, kX, 0, 50, 0, false},
      {7, kX, kX, 0, 50, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " element " << c.element);
    int kind = kUnset;
    double geometry[kPickGeometrySize];
    const PickTestsSolidsSquare sq = PickTestsSolidsAt(c.x, c.y, 1);
    const DbStatus status = PickTestConnectionEdge(sq.min, sq.max, p1, c.d1, p1, p2, c.d2, p2, c.type, 0.0, UnitMatrix,
                                                   UnitMatrix, c.element, &kind, geometry, TessellationSettings{});
    EXPECT_EQ(status, c.hit ? 0 : kStPickJoinMissed);
    if (!c.hit) continue;
    EXPECT_EQ(kind, 123);
    if (c.type == 2) {
      // The leg's own end, then the corner (50, 50).
      EXPECT_EQ(geometry[0], c.element == 0 ? 0.0 : 100.0);
      EXPECT_NEAR(geometry[3], 50, 1e-9);
      EXPECT_NEAR(geometry[4], 50, 1e-9);
    }
  }
}

TEST_F(PickSolidsTest, ARectangle8JoinsItsCornersAlongTheStoredDirections) {
  SRectangle8 so{};
  so.base = StraightBox();
  for (int j = 0; j < 4; ++j) {
    so.base.l[j] = 2;
    PickTestsSolidsSet3(so.v[0][j], M_SQRT1_2, M_SQRT1_2, 0);
    PickTestsSolidsSet3(so.v[1][j], M_SQRT1_2, -M_SQRT1_2, 0);
  }
  // Side 0 leaves (0, 10) up and right and meets the line from (100, 10)
  // at (50, 60); with the sections' own (parallel) directions there is no
  // corner at all.
  const PickOut got = CallPick(PickTestSrectangle8, &so, PickTestsSolidsAt(25, 35, 1));
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.subIndex, 8);
  ExpectPoint(got.P(0), 0, 10, -5, 1e-6);
  ExpectPoint(got.P(1), 50, 60, -5, 1e-6);
  EXPECT_NE(CallPick(PickTestSrectangle2, &so.base, PickTestsSolidsAt(25, 35, 1)).status, 0);
  // Not straight: both centres must lie in the clip box, no second chance
  // by the edges.
  const PickClip one = PickTestsSolidsFlatClip(-5, -20, 50, 70);
  EXPECT_EQ(CallPick(PickTestSrectangle8, &so, PickTestsSolidsAt(25, 35, 1), 0, 0, &one).status,
            kStPickSrectangle8Missed);
  EXPECT_EQ(CallPick(PickTestSrectangle2, &so.base, PickTestsSolidsAt(0, 0, 1), 0, 0, &one).status, 0);
  const PickClip both = PickTestsSolidsFlatClip(-5, -20, 105, 70);
  EXPECT_EQ(CallPick(PickTestSrectangle8, &so, PickTestsSolidsAt(25, 35, 1), 0, 0, &both).status, 0);
}

// A prism of `sides` along x from 0 to 100, circumradius 10, reference y:
// vertex k lies at (x, 10 cos(2 pi k / n), 10 sin(2 pi k / n)), so in the
// plan its joining edges are the lines y = 10 cos(2 pi k / n).
SPolygon2 Prism(int32_t sides, int32_t type) {
  SPolygon2 so{};
  so.head.col = 2;
  for (int e = 0; e < 2; ++e) {
    SPolygon& s = so.s[e];
    SetHead(&s.head, 3, 0);
    PickTestsSolidsSet3(s.o, 100.0 * e, 0, 0);
    PickTestsSolidsSet3(s.x, 0, 1, 0);
    PickTestsSolidsSet3(s.z, 1, 0, 0);
    s.r = 10;
    s.n = sides;
  }
  so.l = type;
  return so;
}

TEST_F(PickSolidsTest, APrismOf200SidesHas362SectionEdgesAnd181JoiningEdges) {
  const SPolygon2 so = Prism(200, 1);
  // Only the joining edge of vertex 0 lies at y = 10.
  EXPECT_EQ(AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(50, 10, 0.003)), (std::vector<int>{362}));
  // Vertices 90 and 91 of 181 lie at the same plan height.
  const double y90 = 10 * std::cos(2 * M_PI * 90 / 181);
  EXPECT_EQ(AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(50, y90, 0.003)), (std::vector<int>{452, 453}));
  const std::vector<int> a = AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(0, 3, 0.01));
  const std::vector<int> b = AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(100, 3, 0.01));
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_LT(a[i], 181);
    EXPECT_EQ(b[i], a[i] + 181);
  }
  const PickOut edge = CallPick(PickTestSpolygon2, &so, PickTestsSolidsAt(0, 3, 0.01));
  EXPECT_EQ(edge.color, 3);
  const PickOut join = CallPick(PickTestSpolygon2, &so, PickTestsSolidsAt(50, 10, 0.003));
  EXPECT_EQ(join.color, 2);
  ExpectPoint(join.P(0), 0, 10, 0, 1e-9);
  ExpectPoint(join.P(1), 100, 10, 0, 1e-9);
}

TEST_F(PickSolidsTest, APrismHidesItsJoinsByItsOwnFlagAndItsEdgesByTheSections) {
  SPolygon2 so = Prism(6, 1);
  so.head.sur = kPickHiddenFlag;
  EXPECT_TRUE(AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(50, 10, 0.01)).empty());
  EXPECT_FALSE(AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(0, 0, 0.5)).empty());
  so = Prism(6, 1);
  so.s[0].head.sur = kPickHiddenFlag;
  const std::vector<int> hits = AllHits(PickTestSpolygon2, &so, PickTestsSolidsAt(0, 0, 0.5));
  EXPECT_TRUE(hits.empty());
  const SPolygon2 empty = Prism(0, 1);
  EXPECT_EQ(CallPick(PickTestSpolygon2, &empty, PickTestsSolidsAt(50, 10, 0.5)).status, kStPickSpolygon2Missed);
  // A corner join of two parallel paths never forms; 6 + 6 section edges
  // come first, then two legs per vertex.
  const SPolygon2 corners = Prism(6, 2);
  EXPECT_EQ(CallPick(PickTestSpolygon2, &corners, PickTestsSolidsAt(50, 10, 0.5)).status, kStPickJoinMissed);
}

SLine2 Band(int32_t l0, int32_t l1) {
  SLine2 so{};
  so.head.col = 2;
  for (int e = 0; e < 2; ++e) {
    SLine2Section& s = so.s[e];
    s.col = static_cast<uint16_t>(10 + e);
    PickTestsSolidsSet3(s.o, 100.0 * e, 0, 0);
    PickTestsSolidsSet3(s.x, 0, 1, 0);
    PickTestsSolidsSet3(s.z, 1, 0, 0);
    s.w = 20;
  }
  so.l[0] = l0;
  so.l[1] = l1;
  return so;
}

TEST_F(PickSolidsTest, ABandHasItsTwoSectionLinesThenItsTwoSideLines) {
  const SLine2 so = Band(1, 1);
  struct Case {
    double x, y;
    int element, color;
  } cases[] = {{0, 0, 0, 10}, {100, 0, 1, 11}, {50, -10, 2, 2}, {50, 10, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const PickOut got = CallPick(PickTestSline2, &so, PickTestsSolidsAt(c.x, c.y, 1));
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.subIndex, c.element);
    EXPECT_EQ(got.color, c.color);
  }
  const SLine2 none = Band(0, 0);
  EXPECT_EQ(CallPick(PickTestSline2, &none, PickTestsSolidsAt(50, 10, 1)).status, kStPickSline2Missed);
  EXPECT_EQ(AllHits(PickTestSline2, &none, PickTestsSolidsAt(50, 0, 60)), (std::vector<int>{0, 1}));
  SLine2 hidden = Band(1, 1);
  hidden.head.sur = kPickHiddenFlag;
  hidden.s[1].sur = kPickHiddenFlag;
  EXPECT_EQ(AllHits(PickTestSline2, &hidden, PickTestsSolidsAt(50, 0, 60)), (std::vector<int>{0}));
}

// ---- Curved solids ----------------------------------------------------------------------

TEST_F(PickSolidsTest, ACircleOrArcSectionIsHitOnItsOutline) {
  const SCircle ci = Section(0, 0, 0, kX, kZ, 10, 10);
  const PickOut got = CallPick(PickTestScircle, &ci, PickTestsSolidsAt(10, 0, 0.5));
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.hitKind, 124);
  const double want[10] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 10};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(got.geometry[i], want[i], 1e-12) << i;
  EXPECT_EQ(got.geometry[10], kUntouched);
  EXPECT_EQ(CallPick(PickTestScircle, &ci, PickTestsSolidsAt(0, 0, 2)).status, kStPickScircleMissed);
  EXPECT_EQ(CallPick(PickTestScircle, &ci, PickTestsSolidsAt(10, 0, 0.5), 1, 0).status, kStPickScircleSkipped);
  SCircle hidden = ci;
  hidden.head.sur = kPickHiddenFlag;
  EXPECT_EQ(CallPick(PickTestScircle, &hidden, PickTestsSolidsAt(10, 0, 0.5)).status, kStPickScircleSkipped);
  const PickClip away = PickTestsSolidsFlatClip(5, 5, 20, 20);
  EXPECT_EQ(CallPick(PickTestScircle, &ci, PickTestsSolidsAt(10, 0, 0.5), 0, 0, &away).status, kStPickScircleMissed);

  SArc ar{};
  ar.col = 7;
  PickTestsSolidsSet3(ar.x, 1, 0, 0);
  PickTestsSolidsSet3(ar.z, 0, 0, 1);
  ar.r[0] = ar.r[1] = 10;
  ar.s = 0;
  ar.e = 90;
  const PickOut arc = CallPick(PickTestSarc, &ar, PickTestsSolidsAt(0, 10, 0.5));
  ASSERT_EQ(arc.status, 0);
  EXPECT_EQ(arc.hitKind, 125);
  EXPECT_EQ(arc.color, 7);
  const double wantArc[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 90, 0};
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(arc.geometry[i], wantArc[i], 1e-12) << i;
  EXPECT_EQ(CallPick(PickTestSarc, &ar, PickTestsSolidsAt(-10, 0, 0.5)).status, kStPickSarcMissed);
}

TEST_F(PickSolidsTest, ABallIsPickedByItsOutlineCircleInTheView) {
  SBall ball{};
  SetHead(&ball.head, 12, 0x0c01);
  PickTestsSolidsSet3(ball.o, 5, 0, 0);
  ball.r = 10;
  Matrix4d toSheet, toModel;
  MatrixScale(2, &toSheet);
  MatrixScale(0.5, &toModel);
  // The centre lands on (10, 0); the outline has radius 20 there.
  const PickOut got = CallPick(PickTestSball, &ball, PickTestsSolidsAt(30, 0, 1), 0, 0, nullptr, toSheet, toModel);
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.hitKind, 124);
  const double want[10] = {5, 0, 0, 1, 0, 0, 0, 1, 0, 10};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(got.geometry[i], want[i], 1e-12) << i;
  EXPECT_EQ(got.color, 12);
  EXPECT_EQ(CallPick(PickTestSball, &ball, PickTestsSolidsAt(10, 20, 1), 0, 0, nullptr, toSheet, toModel).status, 0);
  EXPECT_EQ(CallPick(PickTestSball, &ball, PickTestsSolidsAt(20, 0, 1), 0, 0, nullptr, toSheet, toModel).status,
            kStPickSballMissed);
  EXPECT_EQ(CallPick(PickTestSball, &ball, PickTestsSolidsAt(30, 0, 1), 1, 0, nullptr, toSheet, toModel).status,
            kStPickSballSkipped);
}

// A cylinder of radius 10 from A at the origin to B, both sections with
// reference y.
SCircle2 Cylinder(int32_t type, const Point3d& b, const Point3d& zb, double bend = 0) {
  SCircle2 so{};
  so.head.col = 2;
  so.head.sty = 0x0102;
  so.s[0] = Section(0, 0, 0, kY, kX, 10, 10);
  const Point3d xb = zb.x != 0 ? kY : kMinusX;
  so.s[1] = Section(b.x, b.y, b.z, xb, zb, 10, 10);
  so.l = type;
  so.r = bend;
  return so;
}

TEST_F(PickSolidsTest, AStraightCylinderHasItsEndCirclesThenTwoOutlineLines) {
  const SCircle2 so = Cylinder(1, Point3d{100, 0, 0}, kX);
  const PickOut end = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(100, 5, 0.5));
  ASSERT_EQ(end.status, 0);
  EXPECT_EQ(end.subIndex, 1);
  EXPECT_EQ(end.hitKind, 124);
  EXPECT_EQ(end.color, 4);  // the section's
  std::set<int> lines;
  for (double y : {10.0, -10.0}) {
    const PickOut got = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(50, y, 0.5));
    ASSERT_EQ(got.status, 0) << y;
    EXPECT_EQ(got.hitKind, 123);
    EXPECT_EQ(got.color, kUnset);  // left to the entity's
    EXPECT_EQ(got.style, kUnset);
    EXPECT_NEAR(got.geometry[1], y, 1e-6);
    EXPECT_NEAR(got.geometry[4], y, 1e-6);
    lines.insert(got.subIndex);
  }
  EXPECT_EQ(lines, (std::set<int>{2, 3}));
  EXPECT_EQ(CallPick(PickTestScircle2, &so, PickTestsSolidsAt(50, 10, 0.5), 1, 3).status, kStPickScircle2Missed);
  SCircle2 hidden = so;
  hidden.head.sur = kPickHiddenFlag;
  EXPECT_NE(CallPick(PickTestScircle2, &hidden, PickTestsSolidsAt(50, 10, 0.5)).status, 0);
  const SCircle2 none = Cylinder(0, Point3d{100, 0, 0}, kX);
  EXPECT_EQ(AllHits(PickTestScircle2, &none, PickTestsSolidsAt(50, 0, 60)), (std::vector<int>{0, 1}));
}

TEST_F(PickSolidsTest, ACornerCylinderHasTwoLegsPerOutlineLine) {
  // From the origin along x, turning at (100, 0) towards B at (100, 100).
  const SCircle2 so = Cylinder(2, Point3d{100, 100, 0}, kY);
  const PickOut first = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(45, 10, 0.5));
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.hitKind, 123);
  const PickOut second = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(90, 55, 0.5));
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.subIndex, first.subIndex + 1);
  EXPECT_TRUE(first.subIndex == 2 || first.subIndex == 4) << first.subIndex;
  // The second leg runs from the corner point on.
  ExpectPoint(second.P(0), 90, 10, 0, 1e-6);
  ExpectPoint(second.P(1), 90, 100, 0, 1e-6);
  const PickOut outer = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(110, 55, 0.5));
  ASSERT_EQ(outer.status, 0);
  EXPECT_EQ(outer.subIndex, (first.subIndex == 2 ? 4 : 2) + 1);
}

TEST_F(PickSolidsTest, ACornerCylinderWhoseCornerCollapsesReportsItsSecondLeg) {
  // Both ends run along x: the corner rows fall back to straight lines of
  // two points, and a hit on a line's first element is reported as its
  // second, so that a continued test goes on with the next line.
  const SCircle2 so = Cylinder(2, Point3d{100, 0, 0}, kX);
  std::set<int> lines;
  for (double y : {10.0, -10.0}) {
    const std::vector<int> hits = AllHits(PickTestScircle2, &so, PickTestsSolidsAt(50, y, 0.5));
    ASSERT_EQ(hits.size(), 1u) << y;
    lines.insert(hits[0]);
  }
  EXPECT_EQ(lines, (std::set<int>{3, 5}));
}

TEST_F(PickSolidsTest, ABentCylinderReportsAnOutlineLineAsAPolylineWithItsOwnColour) {
  // Legs to (50, 0) and from (100, 50); the arc of radius 50 about (50, 50)
  // between them; the outline lines at radius 40 and 60.
  const SCircle2 so = Cylinder(4, Point3d{100, 100, 0}, kY, 50);
  const Point3d at{50 + 60 * M_SQRT1_2, 50 - 60 * M_SQRT1_2, 0};
  const PickOut got = CallPick(PickTestScircle2, &so, PickTestsSolidsAt(at, 0.5));
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.hitKind, 154);
  EXPECT_TRUE(got.subIndex == 2 || got.subIndex == 3) << got.subIndex;
  EXPECT_EQ(got.color, 2);
  EXPECT_EQ(got.style, 0x0102);
  const int n = static_cast<int>(got.geometry[0]);
  ASSERT_GE(n, 4);
  ExpectPoint(got.Row(0), 0, -10, 0, 1e-6);
  ExpectPoint(got.Row(n - 1), 110, 100, 0, 1e-6);
  EXPECT_NEAR(std::hypot(got.Row(n / 2).x - 50, got.Row(n / 2).y - 50), 60, 0.5);
}

TEST_F(PickSolidsTest, ASweptArcHasItsEndArcsThenItsStartAndEndEdges) {
  SArc2 so{};
  so.head.col = 2;
  for (int e = 0; e < 2; ++e) {
    SArc& s = so.s[e];
    PickTestsSolidsSet3(s.o, 100.0 * e, 0, 0);
    PickTestsSolidsSet3(s.x, 0, 1, 0);
    PickTestsSolidsSet3(s.z, 1, 0, 0);
    s.r[0] = s.r[1] = 10;
    s.s = 0;
    s.e = 180;
  }
  so.l = 1;
  // The arcs run from (., 10, 0) over (., 0, 10) to (., -10, 0).
  EXPECT_EQ(CallPick(PickTestSarc2, &so, PickTestsSolidsAt(0, 0, 0.5)).subIndex, 0);
  EXPECT_EQ(CallPick(PickTestSarc2, &so, PickTestsSolidsAt(100, 0, 0.5)).subIndex, 1);
  EXPECT_EQ(CallPick(PickTestSarc2, &so, PickTestsSolidsAt(50, 10, 0.5)).subIndex, 2);
  EXPECT_EQ(CallPick(PickTestSarc2, &so, PickTestsSolidsAt(50, -10, 0.5)).subIndex, 3);
  so.l = 6;
  EXPECT_EQ(AllHits(PickTestSarc2, &so, PickTestsSolidsAt(50, 0, 60)), (std::vector<int>{0, 1}));
}

// Two quarter fans of radius 10 in the plan, A at the origin and B at
// (100, 0): their start points (10, 0) and (110, 0), end points (0, 10) and
// (100, 10).
SFan2 Fans() {
  SFan2 so{};
  so.col = 2;
  for (int e = 0; e < 2; ++e) {
    SFan& s = so.s[e];
    SetHead(&s.head, static_cast<uint16_t>(20 + e), 0);
    PickTestsSolidsSet3(s.o, 100.0 * e, 0, 0);
    PickTestsSolidsSet3(s.x, 1, 0, 0);
    PickTestsSolidsSet3(s.z, 0, 0, 1);
    s.r[0] = s.r[1] = 10;
    s.s = 0;
    s.e = 90;
  }
  so.l = 1;
  return so;
}

TEST_F(PickSolidsTest, ASweptFanNumbersItsFansThenItsThreeLines) {
  const SFan2 so = Fans();
  const Point3d arcB{100 + 10 * M_SQRT1_2, 10 * M_SQRT1_2, 0};
  const PickOut got = CallPick(PickTestSfan2, &so, PickTestsSolidsAt(arcB, 0.5));
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.subIndex, 5);
  EXPECT_EQ(got.hitKind, 125);
  EXPECT_EQ(got.color, 21);
  // Continued from element 4: fan B from its end radius on.
  EXPECT_EQ(CallPick(PickTestSfan2, &so, PickTestsSolidsAt(arcB, 0.5), 1, 4).subIndex, 5);
  EXPECT_EQ(CallPick(PickTestSfan2, &so, PickTestsSolidsAt(100, 5, 0.5), 1, 4).subIndex, 4);
  EXPECT_EQ(CallPick(PickTestSfan2, &so, PickTestsSolidsAt(100, 5, 0.5), 1, 2).subIndex, 4);
  EXPECT_EQ(CallPick(PickTestSfan2, &so, PickTestsSolidsAt(0, 5, 0.5)).subIndex, 1);
  // The end-point edge y = 10; the start-point edge and the centre path
  // share y = 0 between x = 10 and x = 100.
  EXPECT_EQ(CallPick(PickTestSfan2, &so, PickTestsSolidsAt(50, 10, 0.5)).subIndex, 7);
  EXPECT_EQ(AllHits(PickTestSfan2, &so, PickTestsSolidsAt(50, 0, 0.5)), (std::vector<int>{6, 8}));
  SFan2 hidden = so;
  hidden.sur[0] = hidden.sur[1] = kPickHiddenFlag;  // line 0 lies between faces 0 and 1
  EXPECT_EQ(AllHits(PickTestSfan2, &hidden, PickTestsSolidsAt(50, 0, 0.5)), (std::vector<int>{8}));
  EXPECT_EQ(CallPick(PickTestSfan2, &hidden, PickTestsSolidsAt(50, 10, 0.5)).subIndex, 7);
}

TEST_F(PickSolidsTest, ATransitionNumbersRectangleEdgesSideLinesThenItsCircle) {
  SRectCircle so{};
  so.head.col = 2;
  so.r = Section(0, 0, 0, kY, kX, 20, 20);
  so.r.head.col = 30;
  so.c = Section(100, 0, 0, kY, kX, 10, 10);
  so.c.head.col = 31;
  // Seen from above and tilted about x, so that no two of its lines meet in
  // the view.
  Matrix4d toSheet, toModel;
  MatrixRotateX(M_PI / 6, &toSheet);
  MatrixRotateX(-M_PI / 6, &toModel);
  // c3 = (0, -10, -10) and q2 = (100, -10, 0) in the entity.
  const Point3d c3 = TransformedPoint(Point3d{0, -10, -10}, toSheet);
  const Point3d q2 = TransformedPoint(Point3d{100, -10, 0}, toSheet);
  const PickOut side =
      CallPick(PickTestSrectcircle, &so, PickTestsSolidsAt(Mid(c3, q2), 0.3), 0, 0, nullptr, toSheet, toModel);
  ASSERT_EQ(side.status, 0);
  EXPECT_EQ(side.subIndex, 9);
  EXPECT_EQ(side.color, 2);
  ExpectPoint(side.P(0), 0, -10, -10, 1e-6);
  ExpectPoint(side.P(1), 100, -10, 0, 1e-6);
  // c0 = (0, 10, -10) to c1 = (0, 10, 10): rectangle edge 0.
  const Point3d e0 = TransformedPoint(Point3d{0, 10, 0}, toSheet);
  const PickOut edge = CallPick(PickTestSrectcircle, &so, PickTestsSolidsAt(e0, 0.3), 0, 0, nullptr, toSheet, toModel);
  EXPECT_EQ(edge.subIndex, 0);
  EXPECT_EQ(edge.color, 30);
  // The circle half way between two quadrant points.
  const Point3d onCircle = TransformedPoint(Point3d{100, 10 * M_SQRT1_2, 10 * M_SQRT1_2}, toSheet);
  const PickOut circle =
      CallPick(PickTestSrectcircle, &so, PickTestsSolidsAt(onCircle, 0.3), 0, 0, nullptr, toSheet, toModel);
  ASSERT_EQ(circle.status, 0);
  EXPECT_EQ(circle.subIndex, 12);
  EXPECT_EQ(circle.hitKind, 124);
  EXPECT_EQ(circle.color, 31);
  EXPECT_NE(
      CallPick(PickTestSrectcircle, &so, PickTestsSolidsAt(onCircle, 0.3), 1, 12, nullptr, toSheet, toModel).status, 0);
  const PickClip away = PickTestsSolidsFlatClip(200, 200, 300, 300);
  EXPECT_EQ(CallPick(PickTestSrectcircle, &so, PickTestsSolidsAt(onCircle, 0.3), 0, 0, &away, toSheet, toModel).status,
            kStPickSrectcircleMissed);
}

// ---- Through the dispatch -----------------------------------------------------------------

TEST_F(PickSolidsTest, TheDispatchReachesTheseTests) {
  struct Row {
    uint32_t kind;
    PickTest test;
  } rows[] = {
      {kKindScircle, PickTestScircle},         {kKindSarc, PickTestSarc},
      {kKindSrectangle, PickTestSrectangle},   {kKindSfan, PickTestSfan},
      {kKindSpolygon, PickTestSpolygon},       {kKindSline2, PickTestSline2},
      {kKindScircle2, PickTestScircle2},       {kKindSarc2, PickTestSarc2},
      {kKindSrectangle2, PickTestSrectangle2}, {kKindSfan2, PickTestSfan2},
      {kKindSpolygon2, PickTestSpolygon2},     {kKindSball, PickTestSball},
      {kKindSrectcircle, PickTestSrectcircle}, {kKindSpolyline, PickTestSpolyline},
      {kKindSrectangle8, PickTestSrectangle8}, {kKindPellipse, PickTestPellipse},
      {kKindPelliparc, PickTestPelliparc},     {kKindSellipse, PickTestSellipse},
      {kKindSelliparc, PickTestSelliparc},
  };
  for (const Row& r : rows) EXPECT_EQ(PickTestForKind(r.kind), r.test) << r.kind;

  // A rectangle in an entity: found at its position, in the entity's colour
  // where its own is 0.
  Index* e = AllocEntity();
  entities_.push_back(e);
  ASSERT_EQ(SetEntityMode(e, 0, 1), 0);
  ASSERT_EQ(SetEntityClass(e, 51), 0);
  SRectangle rc = PlanRectangle();
  rc.head.col = 0;
  const int32_t color = 9;
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindSrectangle, {&rc}), 0);
  const PickTestsSolidsSquare sq = PickTestsSolidsAt(10, 0, 1);
  int position = 0, subIndex = 0, kind = 0, col = 0, sty = 0;
  double geometry[kPickGeometrySize];
  ASSERT_EQ(PickPrimitive(0, sq.min, sq.max, UnitMatrix, UnitMatrix, nullptr, e, 0x78, &position, &subIndex, &kind,
                          geometry, &col, &sty, TessellationSettings{}),
            0);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(subIndex, 0);
  EXPECT_EQ(kind, 123);
  EXPECT_EQ(col, 9);
}

}  // namespace
