// The intersection snap: the 21 pairs of kinds in either order, each
// handler's failure status, the operand order of the handlers, the nearest
// of several crossings, the polyline pairs' bounds, and the placement of
// each figure by its own view.
#include "commands/intersection_snap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/arg_unit.h"
#include "commands/curve_solvers.h"
#include "commands/layer_reset.h"
#include "document/database.h"
#include "document/view_list.h"
#include "geometry/tessellate.h"
#include "tests/commands/snap_figures.h"

namespace snapfig::intersection_snap_test {

// An explicit cast, because the tables below brace-initialize a DbStatus from these hex words as
// well as from -1, and an implicit conversion there could be rejected as narrowing.
constexpr DbStatus St(uint32_t v) { return static_cast<DbStatus>(v); }

// Heights are left out on purpose: the snap answers with z = 0 even for figures that lie at other
// heights.
double PlanGap(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Projects p onto the line through a and b, with t = 0 at a and t = 1 at b. With a = (0, 0), b =
// (10, 0) and p = (15, 0), t is 1.5: the unbounded distance is 0, while the bounded one clamps t
// to 1 and gives 5. The two points must differ in plan, since their squared distance is the
// divisor.
double ToSegment(const Point3d& a, const Point3d& b, const Point3d& p, bool bounded) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
  if (bounded) t = std::max(0.0, std::min(1.0, t));
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The nearest segment decides. The last point is not joined back to the first, and fewer than two
// points leave 1e300, which fails any tolerance.
double ToPolyline(const std::vector<Point3d>& points, const Point3d& p) {
  double best = 1e300;
  // Written as i + 1 < size() because size() is unsigned: size() - 1 would wrap around on an empty
  // list.
  for (size_t i = 0; i + 1 < points.size(); ++i) best = std::min(best, ToSegment(points[i], points[i + 1], p, true));
  return best;
}

// How far a plan point lies from the figure as the snap sees it: lines
// unbounded, circles and arcs exactly unless they meet an ellipse (then as
// the kernel tessellates them), ellipses as tessellated, polylines by their
// segments.
double FromFigure(const Index* e, bool tessellated, const Point3d& x) {
  // The geometry is read from the first subrecord alone. Its kind tells which structure the
  // untyped data is, so each case below must cast to the type that belongs to its kind.
  const void* d = e->firstSubrecord->data;
  const auto p = [](const double v[3]) { return Point3d{v[0], v[1], v[2]}; };
  // Divides the curve with the snap's own settings, so that a crossing found on a chord measures
  // about 0 here. Measured against the true ellipse, the same point would be off by the sag of the
  // chord, which can exceed the tests' 1e-6. The angles s and t come in degrees and are turned
  // into radians for the kernel.
  const auto chords = [&](const double o[3], const double r[2], const double ax[3], const double ay[3], double s,
                          double t) {
    Point3d normal;
    // The normal is x axis cross y axis, so the sweep turns from the x axis towards the y axis.
    UnitCrossProduct(p(ax), p(ay), &normal);
    Point3d ring[kMaxBodyPoints];
    const TessellationSettings division = SnapTessellation();
    const int n = TessellateEllipseArc3D(p(o), p(ax), normal, s * 3.141592654 / 180, t * 3.141592654 / 180, r[0], r[1],
                                         0, 0, division.chordLength, Identity(), division, ring);
    // The call returns how many points it wrote; the rest of the fixed buffer is uninitialized and
    // must stay out of the range.
    return ToPolyline(std::vector<Point3d>(ring, ring + n), x);
  };
  switch (e->firstSubrecord->kind) {
    case kKindPline: {
      const auto& l = *static_cast<const PLine*>(d);
      return ToSegment(p(l.s), p(l.e), x, false);
    }
    case kKindPcircle: {
      const auto& c = *static_cast<const PCircle*>(d);
      // A whole circle becomes a sweep from 0 to 360 when tessellated. Otherwise the distance is
      // radial: for radius 10 about the origin, the point (6, 8) gives |10 - 10| = 0.
      return tessellated ? chords(c.o, c.r, c.x, c.y, 0, 360) : std::fabs(PlanGap(p(c.o), x) - c.r[0]);
    }
    case kKindParc: {
      const auto& c = *static_cast<const PArc*>(d);
      // The angles c.s and c.e count in the tessellated branch alone; the exact branch measures to
      // the full circle.
      return tessellated ? chords(c.o, c.r, c.x, c.y, c.s, c.e) : std::fabs(PlanGap(p(c.o), x) - c.r[0]);
    }
    case kKindSpolyline: {
      const auto& poly = *static_cast<const SPolyline*>(d);
      std::vector<Point3d> points;
      for (int i = 0; i < poly.cnt; ++i) points.push_back({poly.p[i].x, poly.p[i].y, poly.p[i].z});
      return ToPolyline(points, x);
    }
    case kKindPellipse: {
      const auto& c = *static_cast<const PEllipse*>(d);
      return chords(c.o, c.r, c.x, c.y, 0, 360);
    }
    case kKindPelliparc: {
      const auto& c = *static_cast<const PEllipArc*>(d);
      return chords(c.o, c.r, c.x, c.y, c.s, c.e);
    }
    default:
      // A kind without a case is reported as infinitely far, so a check against it fails instead
      // of passing unnoticed.
      return 1e300;
  }
}

// Puts the commands layer back to its initial state before and after each test, so that nothing
// set by one test reaches the next.
class IntersectionSnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    testing::internal::CaptureStderr();  // the arc solver's diagnostic lines
  }
  void TearDown() override {
    // The text is thrown away, but the call has to be made: it ends the capture begun in SetUp,
    // and googletest allows one stderr capture at a time.
    testing::internal::GetCapturedStderr();
    ResetCommandsLayer();
  }
  // Enters the snap below the view lookup, with each figure's matrix given directly, so most tests
  // need no drawing. The entities stay owned by the caller.
  static DbStatus Snap(const EntityPtr& a, const Matrix4d& ma, const EntityPtr& b, const Matrix4d& mb,
                       const Point3d& pick, Point3d* out) {
    return SnapIntersectionMapped(a.get(), ma, b.get(), mb, pick, out);
  }
};

// Two figures of each kind, every pair of which crosses about the origin.
struct Kind {
  const char* name;
  int kind;
  // Builders instead of finished entities, so each pair gets fresh figures. The second one is used
  // when a kind meets itself, where two copies of the first would coincide rather than cross.
  std::function<EntityPtr()> first, second;
};
std::vector<Kind> Kinds() {
  return {
      {"pline", kKindPline,
       [] {
         return Line({-30, 2, 0}, {30, 3, 0});
       },
       [] {
         return Line({1, -30, 0}, {2, 30, 0});
       }},
      {"pcircle", kKindPcircle,
       [] {
         return Circle({0, 0, 0}, 10);
       },
       [] {
         // The centres are 12 apart, less than 10 + 8, so the two circles cross twice, at x = (144
         // + 100 - 64) / 24 = 7.5 and y = ±6.61. A pick at (4, 4) is nearer to the upper crossing.
         return Circle({12, 0, 0}, 8);
       }},
      {"parc", kKindParc,
       [] {
         return Arc({3, 1, 0}, 9, 0, 180);
       },
       [] {
         return Arc({-2, -3, 0}, 7, 0, 180);
       }},
      {"spolyline", kKindSpolyline,
       [] {
         return Polyline({{-25, -8, 0}, {0, 12, 0}, {25, -8, 0}});
       },
       [] {
         return Polyline({{-15, -15, 0}, {15, 15, 0}, {15, -15, 0}});
       }},
      {"pellipse", kKindPellipse,
       [] {
         return Ellipse({0, 0, 0}, 14, 6);
       },
       [] {
         return Ellipse({2, 1, 0}, 6, 12);
       }},
      {"pelliparc", kKindPelliparc,
       [] {
         return EllipticArc({1, 0, 0}, 11, 8, 0, 180);
       },
       [] {
         // The start angle is greater than the end angle, so this kind is also tried with a sweep
         // that passes through 0 degrees.
         return EllipticArc({0, -1, 0}, 9, 13, 270, 90);
       }},
  };
}

// One ellipse in a pair is enough to have a circle or arc on the other side measured by its
// chords.
bool IsEllipse(int kind) { return kind == kKindPellipse || kind == kKindPelliparc; }

// Starting j at i visits each unordered pair once: 6 * 7 / 2 = 21 pairs. Both orders must give the
// same point, and that point must lie on both figures.
TEST_F(IntersectionSnapTest, EveryPairCrossesTheSameWayInEitherOrder) {
  const std::vector<Kind> kinds = Kinds();
  // Both orders share one pick, since pairs such as the two circles cross more than once and the
  // pick decides which crossing is returned.
  const Point3d pick{4, 4, 0};
  const Matrix4d id = Identity();
  for (size_t i = 0; i < kinds.size(); ++i) {
    for (size_t j = i; j < kinds.size(); ++j) {
      const std::string what = std::string(kinds[i].name) + " with " + kinds[j].name;
      EntityPtr a = kinds[i].first();
      EntityPtr b = i == j ? kinds[j].second() : kinds[j].first();
      Point3d ab{9, 9, 9}, ba{9, 9, 9};
      // A failed snap stops the test here, because the distances below would mean nothing without
      // a crossing.
      ASSERT_EQ(Snap(a, id, b, id, pick, &ab), 0) << what;
      ASSERT_EQ(Snap(b, id, a, id, pick, &ba), 0) << what << ", picked the other way round";
      EXPECT_NEAR(ab.x, ba.x, 1e-9) << what;
      EXPECT_NEAR(ab.y, ba.y, 1e-9) << what;
      const bool chords = IsEllipse(kinds[i].kind) || IsEllipse(kinds[j].kind);
      EXPECT_LE(FromFigure(a.get(), chords, ab), 1e-6) << what << ": on the first figure";
      EXPECT_LE(FromFigure(b.get(), chords, ab), 1e-6) << what << ": on the second figure";
      EXPECT_EQ(ab.z, 0) << what;
    }
  }
}

TEST_F(IntersectionSnapTest, EachPairFailsWithItsHandlersStatus) {
  // The second figure placed far away by its own matrix.
  const std::vector<Kind> kinds = Kinds();
  const DbStatus none = St(0xd4900100u);
  // Twenty of the 21 pairs. Line with line is left out: lines count as unbounded, so moving one of
  // them away does not stop them from crossing.
  const struct {
    int a, b;
    DbStatus want;
  } cases[] = {
      {kKindPline, kKindPcircle, St(0xd0755100u)},
      {kKindPline, kKindParc, -1},
      {kKindPcircle, kKindPcircle, -1},
      {kKindPcircle, kKindParc, St(0xd0758100u)},
      {kKindParc, kKindParc, St(0xd0759100u)},
      {kKindPline, kKindSpolyline, none},
      {kKindPcircle, kKindSpolyline, none},
      {kKindParc, kKindSpolyline, none},
      {kKindSpolyline, kKindSpolyline, none},
      {kKindPellipse, kKindPline, none},
      {kKindPellipse, kKindPcircle, St(0xd0767100u)},
      {kKindPellipse, kKindParc, St(0xd0766100u)},
      {kKindPellipse, kKindSpolyline, none},
      {kKindPellipse, kKindPellipse, St(0xd0768100u)},
      {kKindPelliparc, kKindPline, none},
      {kKindPelliparc, kKindPcircle, St(0xd0772100u)},
      {kKindPelliparc, kKindParc, St(0xd0771100u)},
      {kKindPelliparc, kKindSpolyline, none},
      {kKindPelliparc, kKindPellipse, St(0xd0774100u)},
      {kKindPelliparc, kKindPelliparc, St(0xd0775100u)},
  };
  auto figure = [&](int kind, bool second) {
    for (const Kind& k : kinds) {
      if (k.kind == kind) return second ? k.second() : k.first();
    }
    return EntityPtr();
  };
  // Far enough even for unbounded lines. The first line climbs 1 in 60, so at x = 1000 it has only
  // reached y = 19, while the moved figures lie around y = 1000.
  const Matrix4d far = ScaleShift(1, {1000, 1000, 0});
  for (const auto& c : cases) {
    EntityPtr a = figure(c.a, false);
    EntityPtr b = figure(c.b, c.a == c.b);
    const std::string what = std::to_string(c.a) + " with " + std::to_string(c.b);
    // Starting from 9 shows that the snap itself writes zeros when it fails, rather than leaving
    // the caller's point alone.
    Point3d out{9, 9, 9};
    EXPECT_EQ(Snap(a, Identity(), b, far, {0, 0, 0}, &out), c.want) << what;
    EXPECT_EQ(out.x, 0) << what << ": the result stays (0, 0, 0)";
    EXPECT_EQ(out.y, 0) << what;
    // The far matrix moves along with its figure, so this is the same scene with the operands
    // exchanged, and the status must not depend on the order.
    EXPECT_EQ(Snap(b, far, a, Identity(), {0, 0, 0}, &out), c.want) << what << ", the other way round";
  }
}

// Of the 36 ordered pairs, 17 have a handler. An elliptic arc comes before an ellipse and both
// come before the simpler kinds: ellipse then line is found, line then ellipse is not, so the
// caller has to exchange the operands.
TEST_F(IntersectionSnapTest, HandlersTakeTheirOperandsInOneOrder) {
  const int kinds[] = {kKindPline, kKindPcircle, kKindParc, kKindSpolyline, kKindPellipse, kKindPelliparc};
  // The ordered pairs with a handler; the polyline pairs but the ellipses'
  // are the dispatcher's own.
  const struct {
    int a, b;
  } handled[] = {
      {kKindPline, kKindPline},        {kKindPline, kKindPcircle},       {kKindPline, kKindParc},
      {kKindPcircle, kKindPcircle},    {kKindPcircle, kKindParc},        {kKindParc, kKindParc},
      {kKindPellipse, kKindPline},     {kKindPellipse, kKindParc},       {kKindPellipse, kKindPcircle},
      {kKindPellipse, kKindSpolyline}, {kKindPellipse, kKindPellipse},   {kKindPelliparc, kKindPline},
      {kKindPelliparc, kKindParc},     {kKindPelliparc, kKindPcircle},   {kKindPelliparc, kKindSpolyline},
      {kKindPelliparc, kKindPellipse}, {kKindPelliparc, kKindPelliparc},
  };
  for (int a : kinds) {
    for (int b : kinds) {
      bool listed = false;
      for (const auto& h : handled) listed = listed || (h.a == a && h.b == b);
      // Compared both ways, so a handler registered for an unlisted order fails the test just as a
      // missing one does.
      EXPECT_EQ(FindCrossPointHandler(a, b) != nullptr, listed) << a << " then " << b;
    }
  }
}

TEST_F(IntersectionSnapTest, LinesCrossUnboundedAndParallelOnesFail) {
  Point3d out;
  // The lines meet at (5, 0), outside both drawn stretches (x from 0 to 1, y from 5 to 6). Their
  // heights, 7 and 3, do not keep them apart.
  EntityPtr a = Line({0, 0, 7}, {1, 0, 7});
  EntityPtr b = Line({5, 5, 3}, {5, 6, 3});
  ASSERT_EQ(Snap(a, Identity(), b, Identity(), {0, 0, 0}, &out), 0);
  EXPECT_NEAR(out.x, 5, 1e-9);
  EXPECT_NEAR(out.y, 0, 1e-9);
  EXPECT_EQ(out.z, 0);
  // Within 0.1 degree of each other: parallel.
  EntityPtr c = Line({0, 1, 0}, {100, 1.1, 0});
  // A rise of 0.1 over 100 is about 0.057 degree, which still counts as parallel.
  EXPECT_EQ(Snap(a, Identity(), c, Identity(), {0, 0, 0}, &out), St(0xd0754100u));
  // A rise of 0.2 over 100 is about 0.115 degree, just past the limit, so the lines cross, far
  // away at x = -500.
  EntityPtr d = Line({0, 1, 0}, {100, 1.2, 0});
  EXPECT_EQ(Snap(a, Identity(), d, Identity(), {0, 0, 0}, &out), 0);
}

TEST_F(IntersectionSnapTest, OfSeveralCrossingsTheNearestWinsAndTheFirstOnATie) {
  EntityPtr line = Line({-20, 0, 0}, {20, 0, 0});
  EntityPtr circle = Circle({0, 0, 0}, 10);
  // The first segment crosses y = 0 at x = -5 and the second at x = 5, which gives the line one
  // crossing on each side of the middle.
  EntityPtr poly = Polyline({{-10, -10, 0}, {0, 10, 0}, {10, -10, 0}});
  // The rows point at the three figures above instead of owning them, so one figure can serve
  // several rows, on either side of the pair.
  const struct {
    const char* what;
    const EntityPtr* a;
    const EntityPtr* b;
    Point3d pick;
    Point3d want;
  } cases[] = {
      {"line and circle, right", &line, &circle, {8, 1, 0}, {10, 0, 0}},
      {"line and circle, left", &line, &circle, {-8, 1, 0}, {-10, 0, 0}},
      {"line and circle, a tie: the solver's first", &circle, &line, {0, 5, 0}, {-10, 0, 0}},
      {"line and polyline, right", &line, &poly, {4, 3, 0}, {5, 0, 0}},
      {"line and polyline, a tie: the earlier segment", &poly, &line, {0, 3, 0}, {-5, 0, 0}},
      {"circle and polyline", &circle, &poly, {-7, -5, 0}, {-8, -6, 0}},
  };
  // The pick (8, 1) is 2.24 from (10, 0) and 18.03 from (-10, 0), so the right one wins. The pick
  // (0, 5) is 11.18 from both, and the crossing met first is kept.
  for (const auto& c : cases) {
    Point3d out;
    ASSERT_EQ(Snap(*c.a, Identity(), *c.b, Identity(), c.pick, &out), 0) << c.what;
    EXPECT_NEAR(out.x, c.want.x, 1e-6) << c.what;
    EXPECT_NEAR(out.y, c.want.y, 1e-6) << c.what;
  }
}

TEST_F(IntersectionSnapTest, PolylinePairsKeepToTheSegments) {
  EntityPtr circle = Circle({0, 0, 0}, 10);
  const struct {
    const char* what;
    std::function<EntityPtr()> a, b;
    DbStatus want;
    Point3d at;
  } cases[] = {
      {"a short line's extension crosses a segment",
       [] {
         return Line({0, 0, 0}, {1, 0, 0});
       },
       [] {
         // The crossing (5, 0) lies beyond the drawn line but within this segment, which runs from
         // y = -1 to 1. The bounds apply to the polyline, not to the line.
         return Polyline({{5, -1, 0}, {5, 1, 0}});
       },
       0,
       {5, 0, 0}},
      {"a circle just beyond a segment's end",
       [] {
         return Circle({0, 0, 0}, 10);
       },
       [] {
         // The circle passes (8, 6), which is 0.0005 past the segment's end. It is accepted, and
         // the true crossing is returned, not the end of the segment.
         return Polyline({{8, 5.9995, 0}, {8, 0, 0}});
       },
       0,
       {8, 6, 0}},
      {"a circle 0.002 beyond it",
       [] {
         return Circle({0, 0, 0}, 10);
       },
       [] {
         // Here the gap is 0.002 and the crossing is refused, so the allowed overshoot lies
         // between 0.0005 and 0.002.
         return Polyline({{8, 5.998, 0}, {8, 0, 0}});
       },
       St(0xd4900100u),
       {0, 0, 0}},
      {"an ellipse and a segment that falls short",
       [] {
         return Ellipse({0, 0, 0}, 10, 5);
       },
       [] {
         // Extended, this segment would enter the ellipse near x = 9.78, but it ends at x = 15.
         return Polyline({{20, -1, 0}, {15, 0, 0}});
       },
       St(0xd4900100u),
       {0, 0, 0}},
      {"two polylines of one vertex",
       [] {
         // One vertex makes no segment, so even coinciding polylines have nothing to cross.
         return Polyline({{0, 0, 0}});
       },
       [] {
         return Polyline({{0, 0, 0}});
       },
       St(0xd4900100u),
       {0, 0, 0}},
      {"two crossing polylines",
       [] {
         return Polyline({{0, 0, 0}, {10, 10, 0}});
       },
       [] {
         return Polyline({{0, 10, 0}, {10, 0, 0}});
       },
       0,
       {5, 5, 0}},
      {"a point takes no part",
       [] {
         // The point lies exactly on the line and on the pick, so it is refused for its kind and
         // not for its distance.
         return Point({0, 0, 0});
       },
       [] {
         return Line({-1, 0, 0}, {1, 0, 0});
       },
       St(0xd4900100u),
       {0, 0, 0}},
      {"nor does a text",
       [] {
         return Line({-1, 0, 0}, {1, 0, 0});
       },
       [] {
         return Text({0, 0, 0}, 5, 2);
       },
       St(0xd4900100u),
       {0, 0, 0}},
      {"nor an entity without subrecord",
       [] { return NewTestEntity(); },
       [] {
         // The entity paired with this line has no first subrecord to read a kind from, and the
         // snap must report that as no crossing.
         return Line({-1, 0, 0}, {1, 0, 0});
       },
       St(0xd4900100u),
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    EntityPtr a = c.a(), b = c.b();
    Point3d out{9, 9, 9};
    EXPECT_EQ(Snap(a, Identity(), b, Identity(), {0, 0, 0}, &out), c.want) << c.what;
    EXPECT_NEAR(out.x, c.at.x, 1e-6) << c.what;
    EXPECT_NEAR(out.y, c.at.y, 1e-6) << c.what;
  }
}

TEST_F(IntersectionSnapTest, ASpiralPairedWithAnEllipseIsFlat) {
  EntityPtr ellipse = Ellipse({0, 0, 0}, 14, 6);
  EntityPtr flat = Arc({3, 1, 0}, 9, 0, 180);
  // Differs from the flat arc in the last argument alone. The results are compared for exact
  // equality, so that value must have no effect at all when the partner is an ellipse.
  EntityPtr spiral = Arc({3, 1, 0}, 9, 0, 180, 25);
  Point3d a, b;
  ASSERT_EQ(Snap(ellipse, Identity(), flat, Identity(), {4, 4, 0}, &a), 0);
  ASSERT_EQ(Snap(ellipse, Identity(), spiral, Identity(), {4, 4, 0}, &b), 0);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

// Each figure is placed by the view record of its own key.
TEST_F(IntersectionSnapTest, EachFigureIsPlacedByItsOwnView) {
  Database db;
  const uint64_t keyA = uint64_t{1} << 62 | uint64_t{2} << 56 | 5;
  const uint64_t keyB = uint64_t{1} << 62 | uint64_t{2} << 56 | 4;
  // Points at the slot to fill next: first the list's head, then the next member of the record
  // just added. This keeps the order of the loop, with the larger key first.
  ViewRecord** link = &db.Context().ViewListHead;
  for (const auto& [key, shift] : {std::pair{keyA, Point3d{100, 0, 0}}, std::pair{keyB, Point3d{40, 0, 0}}}) {
    // Taken from DbAlloc, since the records of the view list are released by the drawing and not
    // by the test.
    auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    view->key = key;
    view->modelToSheet = ScaleShift(1, shift);
    *link = view;
    link = &view->next;
  }
  db.PushCurrent(nullptr);
  // Asserted so that a failed lookup ends the test before the next lines read through the pointer.
  ASSERT_NE(FindScreenInCurrentDrawing(keyA), nullptr);
  EXPECT_EQ(FindScreenInCurrentDrawing(keyA)->key, keyA);
  EXPECT_EQ(FindScreenInCurrentDrawing(keyB)->key, keyB);
  EXPECT_EQ(FindScreenInCurrentDrawing(0), nullptr);

  EntityPtr ellipse = Ellipse({0, 0, 0}, 10, 5);  // about (100, 0) on the sheet
  EntityPtr arc = Arc({50, 0, 0}, 10, 0, 180);    // about (90, 0)
  Point3d viaKeys, viaMatrices;
  // The pick is given on the sheet, where both figures already stand in their views.
  ASSERT_EQ(SnapIntersection(ellipse.get(), keyA, arc.get(), keyB, {95, 5, 0}, &viaKeys), 0);
  ASSERT_EQ(Snap(ellipse, ScaleShift(1, {100, 0, 0}), arc, ScaleShift(1, {40, 0, 0}), {95, 5, 0}, &viaMatrices), 0);
  // Exact equality, because the keys must lead to the very matrices that the mapped call receives
  // directly.
  EXPECT_EQ(viaKeys.x, viaMatrices.x);
  EXPECT_EQ(viaKeys.y, viaMatrices.y);
  // On the sheet the ellipse spans x from 90 to 110 and the arc from 80 to 100, so a crossing has
  // to lie between 90 and 100.
  EXPECT_GT(viaKeys.x, 90);
  EXPECT_LT(viaKeys.x, 100);
  // Without records both stay where they are, and no longer meet.
  Point3d out;
  // Key 0 has no record, as checked above, so nothing is shifted: the ellipse ends at x = 10 and
  // the arc begins at x = 40.
  EXPECT_EQ(SnapIntersection(ellipse.get(), 0, arc.get(), 0, {95, 5, 0}, &out), St(0xd0766100u));
  db.PopCurrent();
  // The records still exist, but they are looked up through the current drawing. With none
  // current, the keys place nothing and the result is the same as for key 0.
  EXPECT_EQ(SnapIntersection(ellipse.get(), keyA, arc.get(), keyB, {95, 5, 0}, &out), St(0xd0766100u))
      << "no current drawing";
}

// The primitive units' intersection through the program's snapper.
TEST_F(IntersectionSnapTest, PrimitiveUnitsCrossForReal) {
  ArgUnitPrim a, b;
  PrimitiveHit line;
  line.p0 = Point3d{-20, 0, 0};
  line.p1 = Point3d{20, 0, 0};
  PrimitiveHit circle;
  // The value is the radius. The centre keeps its default, the origin, which is why the crossings
  // are expected at x = ±10.
  circle.value = 10;
  ASSERT_TRUE(a.BuildPrimitive(kPrimSubLine, 0, 0, line));
  ASSERT_TRUE(b.BuildPrimitive(kPrimSubCircle, 0, 0, circle));
  a.m_pick = Point3d{8, 1, 0};
  const std::unique_ptr<ArgUnitPnt> hit = a.SnapIntersection(b);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetKind(), kArgUnitIntersection);
  EXPECT_NEAR(hit->m_point.x, 10, 1e-9);
  EXPECT_NEAR(hit->m_point.y, 0, 1e-9);
  b.m_pick = Point3d{-8, 1, 0};
  // The pick comes from the unit on which the call is made: a's (8, 1) led to the right crossing,
  // and b's (-8, 1) leads to the left one although a still holds its own.
  const std::unique_ptr<ArgUnitPnt> other = b.SnapIntersection(a);
  ASSERT_NE(other, nullptr);
  EXPECT_NEAR(other->m_point.x, -10, 1e-9);
}

}  // namespace snapfig::intersection_snap_test
