/*
 * Checks the aperture tests of entitygeom: whether a square box on the sheet touches the drawn
 * outline of a primitive record, optionally limited by a clip frame. A typical test zeroes a
 * record, fills in the fields that matter and hands it with a table of cases to RunCases, which
 * calls the function under test and compares its status with a hit or with the miss code of that
 * primitive kind. The skip test and the text frame test call their functions directly. The fixture
 * resets the entitygeom layer around each test, and the geometry is chosen so that expected
 * positions can be worked out by hand.
 */
#include "entitygeom/aperture_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/vector.h"
#include "store/primitives.h"

namespace {

// A hit is status 0; misses and skips are nonzero codes that also tell which primitive kind
// answered, so a test can notice an answer carrying another kind's code.
constexpr DbStatus kHit = 0;

// Resets the layer both before and after a test, so a test neither depends on state left by an
// earlier one nor leaves its own behind.
class ApertureHitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

// The aperture: the square of half side h around (x, y).
struct Box {
  // Opposite corners in sheet coordinates, passed to the aperture tests as two separate points.
  Point3d min, max;
};
// The half side is h, so At(20, 0, 1) covers x 19 to 21 and y -1 to 1. With h = 0 both corners
// coincide, which the line test uses as a box without area.
Box At(double x, double y, double h) { return Box{{x - h, y - h, 0.0}, {x + h, y + h, 0.0}}; }

void Set3(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

template <class T>
T Zeroed() {
  // Clearing the whole record matters: origins that a test doesn't set are then (0, 0, 0), and the
  // flag byte is 0, which shares no bit with the skip mask 8 of RunCases. The cast to void* marks
  // the raw overwrite of a class type as intended.
  T t;
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  return t;
}

// A flat clip box of the sheet's own axes.
ApertureClip FlatClip(double x0, double y0, double x1, double y1) {
  // A local without initializer, so all three fields are filled below. The unit matrix makes frame
  // axes equal sheet axes; a test that wants a turned frame replaces sheetToFrame afterwards.
  ApertureClip clip;
  clip.clipMin = Point3d{x0, y0, 0.0};
  clip.clipMax = Point3d{x1, y1, 0.0};
  MatrixIdentity(&clip.sheetToFrame);
  return clip;
}

// An oblique view: z shows as a shift of half its value along x and y.
Matrix4d Oblique() {
  // Points are row vectors here: row 2 holds what z adds to x and y. The point (0, 0, 4) therefore
  // appears at (2, 2) on the sheet.
  Matrix4d m;
  MatrixIdentity(&m);
  m.m[2][0] = 0.5;
  m.m[2][1] = 0.5;
  return m;
}

// One case: an aperture, an optional clip frame, and the expected answer.
struct Case {
  // A null clip means no clip frame at all. The text in `what` is printed on failure, which is how
  // a failing row of a table is found.
  std::string what;
  Box box;
  const ApertureClip* clip;
  DbStatus want;
};

// Runs the whole table against one record. The record travels as an untyped pointer, so the
// compiler can't notice a function paired with the wrong record type; the caller must match them.
// The default view is the unit matrix, which makes model and sheet coordinates the same.
void RunCases(ApertureTest test, const void* data, const std::vector<Case>& cases,
              const Matrix4d& modelToSheet = UnitMatrix) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure. The mask is fixed at
    // 8, so a record whose flag byte has that bit would answer its skip code instead of being
    // measured.
    EXPECT_EQ(test(c.box.min, c.box.max, UnitMatrix, modelToSheet, data, 8, TessellationSettings{}, c.clip), c.want)
        << c.what;
  }
}

// The answer must carry the source code of the kind that was asked, so the table pairs each
// function with its own constant. A new kind needs a row here to be covered.
TEST_F(ApertureHitTest, EveryKindAnswersItsSkipCodeWhenTheFlagByteSharesABitWithTheMask) {
  struct Row {
    ApertureTest test;
    int source;
  };
  const Row rows[] = {
      {ApertureTestPpoint, kApertureSourcePpoint},
      {ApertureTestPline, kApertureSourcePline},
      {ApertureTestPcircle, kApertureSourcePcircle},
      {ApertureTestParc, kApertureSourceParc},
      {ApertureTestSpiral, kApertureSourceSpiral},
      {ApertureTestPpipe, kApertureSourcePpipe},
      {ApertureTestPclip, kApertureSourcePclip},
      {ApertureTestSpolyline, kApertureSourceSpolyline},
      {ApertureTestSmesh, kApertureSourceSmesh},
      {ApertureTestPellipse, kApertureSourcePellipse},
      {ApertureTestPelliparc, kApertureSourcePelliparc},
      {ApertureTestSellipse, kApertureSourceSellipse},
      {ApertureTestSelliparc, kApertureSourceSelliparc},
      {ApertureTestScircle, kApertureSourceScircle},
      {ApertureTestSarc, kApertureSourceSarc},
      {ApertureTestSrectangle, kApertureSourceSrectangle},
      {ApertureTestSfan, kApertureSourceSfan},
      {ApertureTestSpolygon, kApertureSourceSpolygon},
      {ApertureTestSball, kApertureSourceSball},
      {ApertureTestSline2, kApertureSourceSline2},
      {ApertureTestScircle2, kApertureSourceScircle2},
      {ApertureTestSarc2, kApertureSourceSarc2},
      {ApertureTestSfan2, kApertureSourceSfan2},
      {ApertureTestSpolygon2, kApertureSourceSpolygon2},
      {ApertureTestSrectangle2, kApertureSourceSrectangle2},
      {ApertureTestSrectangle8, kApertureSourceSrectangle8},
      {ApertureTestSrectcircle, kApertureSourceSrectcircle},
  };
  // Every primitive record begins with its flag byte.
  alignas(16) static unsigned char record[4096];
  // One zeroed buffer is passed as each of the record types in turn, so it has to be at least as
  // large and as strictly aligned as the largest of them.
  std::memset(record, 0, sizeof record);
  // With mask 8 the flag byte gives 8 & 8, which is nonzero, and the record is skipped. With mask
  // 0x100 the low byte is 0, so no bit is shared.
  record[0] = 8;
  const Box box = At(0, 0, 1);
  for (const Row& row : rows) {
    EXPECT_EQ(row.test(box.min, box.max, UnitMatrix, UnitMatrix, record, 8, TessellationSettings{}, nullptr),
              ApertureSkipped(row.source))
        << std::hex << row.source;
    // Only the low byte of the mask counts.
    EXPECT_NE(row.test(box.min, box.max, UnitMatrix, UnitMatrix, record, 0x100, TessellationSettings{}, nullptr),
              ApertureSkipped(row.source))
        << std::hex << row.source;
  }
  // Pins two complete status words, since the comparisons above use the same helper functions for
  // the expected value and would not notice a change in the numbers themselves. The casts compare
  // them as unsigned 32-bit patterns.
  EXPECT_EQ(static_cast<uint32_t>(ApertureSkipped(kApertureSourcePpoint)), 0xd4003100u);
  EXPECT_EQ(static_cast<uint32_t>(ApertureMissed(kApertureSourceSelliparc)), 0xd4030200u);
}

TEST_F(ApertureHitTest, PointIsHitOnTheBoxEdgeAndInsideTheClipFrameOnly) {
  auto pt = Zeroed<PPoint>();
  // The box At(0, 0, 1) ends at x = 1, exactly on this point, and still hits. Moved by -0.0001 it
  // ends at 0.9999 and misses. The clip below ends at x = 0.5, so it excludes the point although
  // the box holds it.
  Set3(pt.p, 1.0, 0.5, 0.0);
  const ApertureClip clip = FlatClip(-10, -10, 0.5, 10);
  const DbStatus missed = ApertureMissed(kApertureSourcePpoint);
  RunCases(ApertureTestPpoint, &pt,
           {
               {"exactly on the right edge", At(0, 0, 1), nullptr, kHit},
               {"0.0001 outside", At(-0.0001, 0, 1), nullptr, missed},
               {"inside the box but outside the clip frame", At(0, 0, 1), &clip, missed},
           });
}

TEST_F(ApertureHitTest, LineMeetsTheBoxAndMustTouchTheClipFrame) {
  auto ln = Zeroed<PLine>();
  // A vertical segment at x = 20 from y = -5 to 5. The box At(20, 0, 1) reaches y = -1 to 1, so it
  // is crossed with both ends outside, while half side 10 encloses the segment completely. Both
  // situations must hit.
  Set3(ln.s, 20, -5, 0);
  Set3(ln.e, 20, 5, 0);
  // Ends at x = 10 and so leaves out the line at x = 20; the wider frame below reaches x = 30 and
  // lets the same crossing through.
  const ApertureClip clip = FlatClip(0, 0, 10, 10);
  const ApertureClip wide = FlatClip(0, -10, 30, 10);
  const DbStatus missed = ApertureMissed(kApertureSourcePline);
  RunCases(ApertureTestPline, &ln,
           {
               {"crosses the box, no end inside", At(20, 0, 1), nullptr, kHit},
               {"wholly inside the box", At(20, 0, 10), nullptr, kHit},
               {"beside the box", At(22, 0, 1), nullptr, missed},
               {"crosses the box but lies outside the clip", At(20, 0, 1), &clip, missed},
               {"crosses the box inside the clip", At(20, 0, 1), &wide, kHit},
               {"a box without area meets no segment", At(20, 0, 0), nullptr, missed},
           });
}

TEST_F(ApertureHitTest, CircleIsHitOnItsOutlineOnly) {
  auto ci = Zeroed<PCircle>();
  // Equal radii along two perpendicular unit axes give a true circle of radius 5 around the
  // origin. The box At(0, 0, 1) has its farthest corner about 1.41 from the centre, well inside
  // the outline, so it must miss.
  ci.r[0] = ci.r[1] = 5;
  Set3(ci.x, 1, 0, 0);
  Set3(ci.y, 0, 1, 0);
  const ApertureClip away = FlatClip(20, 20, 30, 30);
  const DbStatus missed = ApertureMissed(kApertureSourcePcircle);
  RunCases(ApertureTestPcircle, &ci,
           {
               {"on the outline", At(5, 0, 0.1), nullptr, kHit},
               {"bounding square beside the box", At(20, 0, 1), nullptr, missed},
               {"inside, touching nothing", At(0, 0, 1), nullptr, missed},
               {"clip frame away from the circle", At(5, 0, 0.1), &away, missed},
           });
}

TEST_F(ApertureHitTest, QuarterArcIsMissedOnTheOppositeSide) {
  auto ar = Zeroed<PArc>();
  ar.r[0] = ar.r[1] = 5;
  Set3(ar.x, 1, 0, 0);
  Set3(ar.y, 0, 1, 0);
  // The angles are in degrees, counted from the x axis of the record towards its y axis.
  ar.s = 0;
  ar.e = 90;
  // The arc's point at 45 degrees is (3.5355, 3.5355). The negated point has the same distance
  // from the centre, so the radius can't tell the two apart and the angle range has to reject it.
  const double d = 5 * 0.70710678118654752;
  const DbStatus missed = ApertureMissed(kApertureSourceParc);
  RunCases(ApertureTestParc, &ar,
           {
               {"on the arc at 45 degrees", At(d, d, 0.1), nullptr, kHit},
               {"opposite side, same distance", At(-d, -d, 0.1), nullptr, missed},
           });
  // A spiral of no rise is the same arc, with its own codes.
  RunCases(ApertureTestSpiral, &ar,
           {
               {"spiral on the arc", At(d, d, 0.1), nullptr, kHit},
               {"spiral opposite", At(-d, -d, 0.1), nullptr, ApertureMissed(kApertureSourceSpiral)},
           });
}

TEST_F(ApertureHitTest, PolylineEdgesFollowTheClosedFlagAndPassOverDirections) {
  std::vector<SPolylinePoint> pts(4);
  // The vector's points are cleared as well, which gives the ordinary vertices typ 0; the one with
  // typ 4 is passed over.
  for (auto& p : pts) std::memset(static_cast<void*>(&p), 0, sizeof p);
  pts[0].x = 0, pts[0].y = 0;
  pts[1].x = 10, pts[1].y = 0;
  // Passing over this entry joins (10, 0) directly to (0, 10), an edge through (5, 5). Were it
  // taken as a point, the edges would run out to (100, 100) and back, and neither would come near
  // (5, 5).
  pts[2].typ = 4, pts[2].x = 100, pts[2].y = 100;  // a direction, not a point
  pts[3].x = 0, pts[3].y = 10;
  auto pl = Zeroed<SPolyline>();
  // The record points into the vector, so pts must stay alive and keep its size while the cases
  // run. The count includes the direction entry.
  pl.p = pts.data();
  pl.cnt = 4;
  const DbStatus missed = ApertureMissed(kApertureSourceSpolyline);
  const ApertureClip away = FlatClip(50, 50, 60, 60);
  // The flag adds the edge from the last vertex (0, 10) back to the first at (0, 0), which passes
  // (0, 5). With the flag cleared further down, the same box finds nothing there.
  pl.flg = 1;
  RunCases(ApertureTestSpolyline, &pl,
           {
               {"closed: first edge", At(5, 0, 0.1), nullptr, kHit},
               {"closed: edge past the direction vertex", At(5, 5, 0.1), nullptr, kHit},
               {"closed: closing edge", At(0, 5, 0.1), nullptr, kHit},
               {"closed: towards the direction's value", At(50, 50, 0.1), nullptr, missed},
               {"closed: clip frame away from every edge", At(5, 0, 0.1), &away, missed},
           });
  pl.flg = 0;
  RunCases(ApertureTestSpolyline, &pl, {{"open: no closing edge", At(0, 5, 0.1), nullptr, missed}});
  // A single vertex makes no edge, so even a box centred on it misses.
  pl.cnt = 1;
  RunCases(ApertureTestSpolyline, &pl, {{"one vertex", At(0, 0, 1), nullptr, missed}});
}

TEST_F(ApertureHitTest, EllipseChordsDecideAndEveryChordMustTouchTheClip) {
  auto el = Zeroed<PEllipse>();
  el.r[0] = 2;
  el.r[1] = 1;
  Set3(el.x, 1, 0, 0);
  Set3(el.y, 0, 1, 0);
  // The ellipse reaches x = 2, but this frame stops at x = 1.2, so chords near the right end lie
  // wholly outside. That turns a box over the top at (0, 1) into a miss, though the outline there
  // is inside the frame. The second frame holds the whole ellipse and keeps the hit.
  const ApertureClip cut = FlatClip(-10, -10, 1.2, 10);
  const ApertureClip all = FlatClip(-10, -10, 10, 10);
  const DbStatus missed = ApertureMissed(kApertureSourcePellipse);
  RunCases(ApertureTestPellipse, &el,
           {
               {"all points inside the box", At(0, 0, 5), nullptr, kHit},
               {"box across the outline", At(2, 0, 0.1), nullptr, kHit},
               {"box inside, touching nothing", At(0, 0, 0.5), nullptr, missed},
               {"bounding square beside", At(10, 0, 0.5), nullptr, missed},
               {"across the top, clip holds everything", At(0, 1, 0.1), &all, kHit},
               {"across the top, a chord lies outside the clip", At(0, 1, 0.1), &cut, missed},
           });
  // The solid ellipse asks only for its centre inside the clip frame.
  auto se = Zeroed<SEllipse>();
  // The solid kind is described by its first axis and normal; the second axis follows from them as
  // Y. Radii 2 and 1 give the same outline as above, so the two clip rules can be compared on one
  // shape.
  se.r[0] = 2;
  se.r[1] = 1;
  Set3(se.x, 1, 0, 0);
  Set3(se.z, 0, 0, 1);
  // Starts at (1, 1) and so leaves out the centre (0, 0). The earlier frame `cut` contains the
  // centre, which is enough for the solid ellipse to be hit.
  const ApertureClip centreOut = FlatClip(1, 1, 5, 5);
  RunCases(ApertureTestSellipse, &se,
           {
               {"solid ellipse across its outline", At(0, 1, 0.1), &cut, kHit},
               {"solid ellipse across its outline, centre clipped", At(0, 1, 0.1), &centreOut,
                ApertureMissed(kApertureSourceSellipse)},
           });
}

// A face in the sheet plane: centre at the origin, first axis X, normal Z.
template <class T>
void FlatFace(T* f) {
  // The centre is not written here. The record must come from Zeroed for it to be at the origin.
  Set3(f->x, 1, 0, 0);
  Set3(f->z, 0, 0, 1);
}

TEST_F(ApertureHitTest, FacesAreHitOnTheirOutlinesNeverInside) {
  auto rc = Zeroed<SRectangle>();
  FlatFace(&rc);
  // The sizes are full lengths, not halves: 10 by 6 puts the edges at x = -5 and 5 and at y = -3
  // and 3.
  rc.r[0] = 10;
  rc.r[1] = 6;
  const ApertureClip away = FlatClip(20, 20, 30, 30);
  const ApertureClip edgeOnly = FlatClip(4, -1, 8, 1);  // the centre lies outside, edge 0-1 crosses it
  const DbStatus rmiss = ApertureMissed(kApertureSourceSrectangle);
  RunCases(ApertureTestSrectangle, &rc,
           {
               {"box inside the rectangle", At(0, 0, 1), nullptr, rmiss},
               {"box across the edge at x = 5", At(5, 0, 0.5), nullptr, kHit},
               {"box across the edge at y = -3", At(0, -3, 0.5), nullptr, kHit},
               {"clip frame away from the rectangle", At(5, 0, 0.5), &away, rmiss},
               {"clip frame holding an edge only", At(5, 0, 0.5), &edgeOnly, kHit},
           });

  auto fan = Zeroed<SFan>();
  FlatFace(&fan);
  // The outline of the fan includes both radii as well as the arc: from the centre to (10, 0),
  // along the arc, and back from (0, 10). The arc's middle is at 10 * 0.7071 = 7.0711 in x and y.
  fan.r[0] = fan.r[1] = 10;
  fan.s = 0;
  fan.e = 90;
  const DbStatus fmiss = ApertureMissed(kApertureSourceSfan);
  RunCases(ApertureTestSfan, &fan,
           {
               {"inside near the centre", At(3, 3, 0.5), nullptr, fmiss},
               {"on the start radius line", At(5, 0, 0.5), nullptr, kHit},
               {"on the end radius line", At(0, 5, 0.5), nullptr, kHit},
               {"on the arc", At(7.0710678, 7.0710678, 0.2), nullptr, kHit},
               {"where the arc would be past its end", At(-7.0710678, -7.0710678, 0.2), nullptr, fmiss},
           });

  auto pg = Zeroed<SPolygon>();
  FlatFace(&pg);
  // The radius runs to the vertices, and the first vertex lies on the first axis. Four sides
  // therefore give a diamond with corners such as (1, 0) and (0, 1), whose edge has its middle at
  // (0.5, 0.5), and nothing at (1, 1).
  pg.r = 1;
  pg.n = 4;
  const DbStatus pmiss = ApertureMissed(kApertureSourceSpolygon);
  RunCases(ApertureTestSpolygon, &pg,
           {
               {"vertex (1, 0)", At(1, 0, 0.05), nullptr, kHit},
               {"vertex (0, 1)", At(0, 1, 0.05), nullptr, kHit},
               {"vertex (-1, 0)", At(-1, 0, 0.05), nullptr, kHit},
               {"vertex (0, -1)", At(0, -1, 0.05), nullptr, kHit},
               {"middle of the edge (1, 0)-(0, 1)", At(0.5, 0.5, 0.05), nullptr, kHit},
               {"inside", At(0, 0, 0.2), nullptr, pmiss},
               {"where a square of the radius would have its corner", At(1, 1, 0.05), nullptr, pmiss},
           });
  // With no sides there is no outline, so the former vertex position must now answer a miss.
  pg.n = 0;
  RunCases(ApertureTestSpolygon, &pg, {{"no sides", At(1, 0, 0.05), nullptr, pmiss}});

  auto ci = Zeroed<SCircle>();
  FlatFace(&ci);
  ci.r[0] = ci.r[1] = 4;
  RunCases(ApertureTestScircle, &ci,
           {
               {"circle outline", At(0, 4, 0.1), nullptr, kHit},
               {"circle inside", At(0, 0, 1), nullptr, ApertureMissed(kApertureSourceScircle)},
           });

  auto ball = Zeroed<SBall>();
  // A ball needs no axes; its outline on the sheet is a circle of radius 3 around the projected
  // centre.
  ball.r = 3;
  RunCases(ApertureTestSball, &ball,
           {
               {"ball silhouette", At(3, 0, 0.1), nullptr, kHit},
               {"ball inside", At(0, 0, 0.5), nullptr, ApertureMissed(kApertureSourceSball)},
           });
  // Through a view that halves lengths the silhouette shrinks with it.
  Matrix4d half;
  MatrixScale(0.5, &half);
  // The radius has to follow the scale of the view: 3 * 0.5 = 1.5. The second case would hit if
  // just the centre were transformed and the radius taken as stored.
  RunCases(ApertureTestSball, &ball,
           {
               {"half-size ball silhouette", At(1.5, 0, 0.1), nullptr, kHit},
               {"where the unscaled silhouette would be", At(3, 0, 0.1), nullptr, ApertureMissed(kApertureSourceSball)},
           },
           half);
}

TEST_F(ApertureHitTest, SlabIsHitOnlyOnSideLinesWhoseJointTypeCanMeet) {
  // Path along X from (0, 0) to (10, 0); the section line runs along Y, 2 long.
  auto so = Zeroed<SLine2>();
  for (int e = 0; e < 2; ++e) {
    // Each section is a stroke centred on its origin, along its x axis, with z pointing along the
    // path. A full width of 2 makes it run from y = -1 to y = 1.
    Set3(so.s[e].o, e * 10.0, 0, 0);
    Set3(so.s[e].x, 0, 1, 0);
    Set3(so.s[e].z, 1, 0, 0);
    so.s[e].w = 2;
  }
  // One joint type per side line: entry 0 governs the line at y = 1 and entry 1 the one at y = -1.
  // Type 1 yields a line and type 9 none, so just the upper one can be hit.
  so.l[0] = 1;
  so.l[1] = 9;
  so.s[0].atr = 8;  // the end tests ignore the skip mask
  const DbStatus missed = ApertureMissed(kApertureSourceSline2);
  RunCases(ApertureTestSline2, &so,
           {
               {"+ side line", At(5, 1, 0.1), nullptr, kHit},
               {"- side line of type 9", At(5, -1, 0.1), nullptr, missed},
               {"between the side lines", At(5, 0, 0.1), nullptr, missed},
               {"first end section, whose own flag has the skip bit", At(0, 0.5, 0.1), nullptr, kHit},
               {"second end section", At(10, -0.5, 0.1), nullptr, kHit},
           });
}

TEST_F(ApertureHitTest, CylinderClipTestDependsOnWhetherItIsStraight) {
  auto so = Zeroed<SCircle2>();
  for (int e = 0; e < 2; ++e) {
    // The section circles stand across the path, so on the sheet each end shrinks to a vertical
    // stroke and the silhouette lines run at y = 1 and y = -1.
    Set3(so.s[e].o, e * 10.0, 0, 0);
    Set3(so.s[e].x, 0, 1, 0);
    Set3(so.s[e].z, 1, 0, 0);
    so.s[e].r[0] = so.s[e].r[1] = 1;
  }
  // Lies between the ends, covering x 4 to 6. Neither end centre, (0, 0) or (10, 0), is inside,
  // yet the segment joining them passes through.
  const ApertureClip middle = FlatClip(4, -5, 6, 5);
  const DbStatus missed = ApertureMissed(kApertureSourceScircle2);
  so.l = 1;
  RunCases(ApertureTestScircle2, &so,
           {
               {"straight: silhouette line", At(5, 1, 0.1), nullptr, kHit},
               {"straight: other silhouette line", At(5, -1, 0.1), nullptr, kHit},
               {"straight: along the axis", At(5, 0, 0.1), nullptr, missed},
               {"straight: centre segment crosses the clip", At(5, 1, 0.1), &middle, kHit},
           });
  // A bent cylinder is clipped by its end centres, as the straight segment between them need not
  // follow its path. The same record and frame that hit with joint type 1 now miss.
  so.l = 3;
  RunCases(ApertureTestScircle2, &so, {{"bent: end centres outside the clip", At(5, 1, 0.1), &middle, missed}});
}

TEST_F(ApertureHitTest, RectangleToCircleJoinsCornersToQuarterPoints) {
  // Rectangle section at the origin and circle section at x = 10, both
  // across the path along X; on the sheet both ends are vertical strokes.
  auto so = Zeroed<SRectCircle>();
  // The rectangle's origin stays at (0, 0, 0) from the zeroing. Its sides of length 2 along Y and
  // Z put the corners at y = 1 and y = -1 on the sheet.
  Set3(so.r.x, 0, 1, 0);
  Set3(so.r.z, 1, 0, 0);
  so.r.r[0] = 2;
  so.r.r[1] = 2;
  Set3(so.c.o, 10, 0, 0);
  Set3(so.c.x, 0, 1, 0);
  Set3(so.c.z, 1, 0, 0);
  // Quarter points 0 and 1 of this circle appear at y = 1 and y = 0. Joined to corner 1 at y = 1,
  // the lines pass x = 5 at y = 1 and at (1 + 0) / 2 = 0.5, which leaves y = 0.8 free between
  // them.
  so.c.r[0] = so.c.r[1] = 1;
  RunCases(ApertureTestSrectcircle, &so,
           {
               {"line from corner 1 to circle point 0", At(5, 1, 0.05), nullptr, kHit},
               {"line from corner 1 to circle point 1", At(5, 0.5, 0.05), nullptr, kHit},
               {"between the joining lines", At(5, 0.8, 0.05), nullptr, ApertureMissed(kApertureSourceSrectcircle)},
               {"rectangle end", At(0, 0, 0.05), nullptr, kHit},
           });
}

TEST_F(ApertureHitTest, PipeEndOnIsHitOnlyOnItsEndCircles) {
  auto pp = Zeroed<PPipe>();
  // Both end circles get the same radius and axes; just the origin of the far end differs, which
  // gives the pipe its direction.
  for (PCircle* end : {&pp.sta, &pp.end}) {
    end->r[0] = end->r[1] = 5;
    Set3(end->x, 1, 0, 0);
    Set3(end->y, 0, 1, 0);
  }
  Set3(pp.end.o, 0, 0, 10);
  Point3d a[2], b[2];
  // Seen along its own axis the pipe has no direction on the sheet, so no side lines can be formed
  // and a nonzero status comes back. The aperture test must still try the end circles.
  EXPECT_EQ(static_cast<uint32_t>(PipeSideLines(&pp, UnitMatrix, a, b)), 0xd3001100u);
  const DbStatus missed = ApertureMissed(kApertureSourcePpipe);
  RunCases(ApertureTestPpipe, &pp,
           {
               {"end-on: end circle", At(5, 0, 0.1), nullptr, kHit},
               {"end-on: inside", At(0, 0, 1), nullptr, missed},
           });

  // Seen from the side: a pipe along X of radius 1.
  for (PCircle* end : {&pp.sta, &pp.end}) {
    end->r[0] = end->r[1] = 1;
    Set3(end->x, 0, 1, 0);
    Set3(end->y, 0, 0, 1);
  }
  // Replaces the earlier origin (0, 0, 10) and completes the change to a pipe along X. The first
  // end is still at the origin.
  Set3(pp.end.o, 10, 0, 0);
  // ASSERT stops the test here on failure, since the lines below read a and b, which are
  // meaningful just after success. Each array holds one side line, with index 0 at the start
  // circle and 1 at the end circle.
  ASSERT_EQ(PipeSideLines(&pp, UnitMatrix, a, b), 0);
  EXPECT_DOUBLE_EQ(a[0].y, -1.0);  // the pipe's direction turned by -90 degrees
  EXPECT_DOUBLE_EQ(b[1].x, 10.0);
  EXPECT_DOUBLE_EQ(b[1].y, 1.0);
  RunCases(ApertureTestPpipe, &pp,
           {
               {"side: upper side line", At(5, 1, 0.1), nullptr, kHit},
               {"side: lower side line", At(5, -1, 0.1), nullptr, kHit},
               {"side: axis", At(5, 0, 0.1), nullptr, missed},
               {"side: end circle", At(10, 0.5, 0.1), nullptr, kHit},
               {"side: far away", At(50, 0, 0.1), nullptr, missed},
           });
}

TEST_F(ApertureHitTest, FlatClipFrameIsHitAlongItsExtrusionLines) {
  auto pc = Zeroed<PClip>();
  Set3(pc.min, 0, 0, 0);
  // Equal z in min and max makes the frame flat. Such a frame is tested along lines through its
  // corners in the z direction, not along its rectangle's edges alone.
  Set3(pc.max, 10, 10, 0);
  Set3(pc.x, 1, 0, 0);
  Set3(pc.y, 0, 1, 0);
  const DbStatus missed = ApertureMissed(kApertureSourcePclip);
  const Matrix4d oblique = Oblique();
  // In this view the extrusion lines rise at 45 degrees: y = x through corners (0, 0) and (10,
  // 10), and y = x - 10 and y = x + 10 through the other two. The point (200, 200) is corner 0 at
  // z = 400. At (3, 7) the difference is 4, between 0 and 10, so the box touches none of them.
  RunCases(ApertureTestPclip, &pc,
           {
               {"flat: rectangle edge", At(5, 0, 0.1), nullptr, kHit},
               {"flat: far along corner 0's extrusion line", At(200, 200, 0.5), nullptr, kHit},
               {"flat: far, beside every extrusion line", At(200, 150, 0.5), nullptr, missed},
               {"flat: inside the rectangle, off every extrusion line", At(3, 7, 0.5), nullptr, missed},
           },
           oblique);
  // A height of 4 bounds the frame, so the far point on corner 0's line is no longer hit. The top
  // is shifted by 2 in x and y: its lower edge runs at y = 2 from x = 2 to 12, and side edge 0-4
  // goes from (0, 0) to (2, 2).
  Set3(pc.max, 10, 10, 4);
  RunCases(ApertureTestPclip, &pc,
           {
               {"thick: far along corner 0's line", At(200, 200, 0.5), nullptr, missed},
               {"thick: top edge, shifted by z", At(7, 2, 0.1), nullptr, kHit},
               {"thick: side edge 0-4", At(1, 1, 0.1), nullptr, kHit},
           },
           oblique);
}

TEST_F(ApertureHitTest, MeshIsHitOnItsRowAndColumnEdges) {
  auto me = Zeroed<SMesh>();
  // The first count is the number of rows and the second the number of columns, matching the index
  // order p[row][column]. The grid spans x 0 to 20 and y 0 to 10.
  me.c[0] = 2;
  me.c[1] = 3;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) Set3(me.p[r][c], c * 10.0, r * 10.0, 0);
  }
  const DbStatus missed = ApertureMissed(kApertureSourceSmesh);
  RunCases(ApertureTestSmesh, &me,
           {
               {"row edge", At(15, 10, 0.1), nullptr, kHit},
               {"column edge", At(20, 5, 0.1), nullptr, kHit},
               {"inside a cell", At(5, 5, 1), nullptr, missed},
               {"beyond the used columns", At(30, 5, 0.1), nullptr, missed},
           });
}

TEST_F(ApertureHitTest, TextFrameIsHitInsideOnItsOutlineAndOnItsEnclosure) {
  // The corners follow the outline in order around a frame of 10 by 2 centred at (5, 1). They are
  // given directly as points, without a record or a view matrix.
  const Point3d c[4] = {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}};
  const DbStatus missed = ApertureMissed(kApertureSourcePtext);
  struct Row {
    std::string what;
    Box box;
    int style;
    uint8_t atr;
    DbStatus want;
  };
  // Unlike the faces, a text frame is hit by a box wholly inside it. Style 4 adds the circle
  // through the corners, of radius sqrt(25 + 1) = 5.099, which reaches x = 10.099 on the right.
  // Style 3 adds rounded ends of radius 1, reaching x = -1 and x = 11.
  const std::vector<Row> rows = {
      {"box wholly inside the frame", At(5, 1, 0.2), 0, 0, kHit},
      {"box across the outline", At(10, 1, 0.2), 0, 0, kHit},
      {"outside, plain frame", At(10.099, 1, 0.03), 0, 0, missed},
      {"outside, on the circumscribed circle", At(10.099, 1, 0.03), 4, 0, kHit},
      {"left of the frame, plain frame", At(-1, 1, 0.05), 0, 0, missed},
      {"left of the frame, on the rounded end", At(-1, 1, 0.05), 3, 0, kHit},
      {"right of the frame, on the rounded end", At(11, 1, 0.05), 3, 0, kHit},
      {"skipped text answers the miss code", At(5, 1, 0.2), 0, 8, missed},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ApertureTestTextFrame(r.box.min, r.box.max, c, r.atr, r.style, 8, nullptr), r.want) << r.what;
  }
  // All four corners coincide inside the box, and the answer is still a miss: a frame without
  // extent can't be hit.
  const Point3d empty[4] = {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, 0}};
  EXPECT_EQ(ApertureTestTextFrame(At(3, 3, 1).min, At(3, 3, 1).max, empty, 0, 0, 8, nullptr), missed);
  const ApertureClip away = FlatClip(50, 50, 60, 60);
  EXPECT_EQ(ApertureTestTextFrame(At(5, 1, 0.2).min, At(5, 1, 0.2).max, c, 0, 0, 8, &away), missed);
}

TEST_F(ApertureHitTest, RectangleSolidsChooseTheirClipTestByKind) {
  // A box solid along X from x = 0 to x = 10, sections 2 x 2 across the path.
  auto r8 = Zeroed<SRectangle8>();
  // A reference to the part shared by both solids, so one setup serves both kinds and differing
  // answers come from their clip rules.
  SRectangle2& so = r8.base;
  for (int e = 0; e < 2; ++e) {
    Set3(so.s[e].o, e * 10.0, 0, 0);
    Set3(so.s[e].x, 0, 1, 0);
    Set3(so.s[e].z, 1, 0, 0);
    so.s[e].r[0] = so.s[e].r[1] = 2;
    // The direction of the path at each corner of each section, here +X throughout because the
    // solid is straight.
    for (int j = 0; j < 4; ++j) Set3(r8.v[e][j], 1, 0, 0);
  }
  for (int j = 0; j < 4; ++j) so.l[j] = 1;
  // The clip holds part of the first end's stroke but no part of the centre segment.
  const ApertureClip endEdge = FlatClip(-1, 0.5, 1, 3);
  RunCases(ApertureTestSrectangle2, &so,
           {
               {"corner line", At(5, 1, 0.1), nullptr, kHit},
               {"along the axis", At(5, 0, 0.1), nullptr, ApertureMissed(kApertureSourceSrectangle2)},
               {"end edge crosses the clip", At(0, 1, 0.1), &endEdge, kHit},
           });
  RunCases(ApertureTestSrectangle8, &r8,
           {
               {"corner line", At(5, 1, 0.1), nullptr, kHit},
               {"centre segment misses the clip", At(0, 1, 0.1), &endEdge, ApertureMissed(kApertureSourceSrectangle8)},
           });
}

// Sections across a path along X, at x = 0 and x = 10: their plane holds Y
// (angle 0) and Z (angle 90), so on the sheet each end is a vertical stroke.
template <class T>
void AcrossPath(T s[2]) {
  for (int e = 0; e < 2; ++e) {
    Set3(s[e].o, e * 10.0, 0, 0);
    Set3(s[e].x, 0, 1, 0);
    Set3(s[e].z, 1, 0, 0);
  }
}

TEST_F(ApertureHitTest, SweptArcFanAndPolygonJoinCorrespondingPoints) {
  auto arc = Zeroed<SArc2>();
  AcrossPath(arc.s);
  // Radius 1 from 0 to 90 degrees puts the start points at y = 1 and the end points at y = 0. The
  // sweep lines between the two sections therefore appear at those heights, and y = -1 stays
  // empty.
  for (SArc& e : arc.s) {
    e.r[0] = e.r[1] = 1;
    e.s = 0;
    e.e = 90;
  }
  arc.l = 1;
  RunCases(ApertureTestSarc2, &arc,
           {
               {"line through the start points", At(5, 1, 0.1), nullptr, kHit},
               {"line through the end points", At(5, 0, 0.1), nullptr, kHit},
               {"where no arc point lies", At(5, -1, 0.1), nullptr, ApertureMissed(kApertureSourceSarc2)},
           });

  auto fan = Zeroed<SFan2>();
  AcrossPath(fan.s);
  // Half a turn keeps the three sweep lines apart on the sheet: start at y = 1, centre at y = 0
  // and end at y = -1. At 90 degrees the end line would fall on the centre line.
  for (SFan& e : fan.s) {
    e.r[0] = e.r[1] = 1;
    e.s = 0;
    e.e = 180;
  }
  fan.l = 1;
  RunCases(ApertureTestSfan2, &fan,
           {
               {"start points", At(5, 1, 0.1), nullptr, kHit},
               {"end points", At(5, -1, 0.1), nullptr, kHit},
               {"centres", At(5, 0, 0.1), nullptr, kHit},
               {"between", At(5, 0.5, 0.1), nullptr, ApertureMissed(kApertureSourceSfan2)},
           });

  auto pg = Zeroed<SPolygon2>();
  AcrossPath(pg.s);
  // The four vertices of a section appear at y = 1, 0, -1 and 0, so vertices 1 and 3 share a
  // height and y = 0.5 lies between two lines.
  for (SPolygon& e : pg.s) {
    e.r = 1;
    e.n = 4;
  }
  pg.l = 1;
  const DbStatus pmiss = ApertureMissed(kApertureSourceSpolygon2);
  RunCases(ApertureTestSpolygon2, &pg,
           {
               {"vertex 0 line", At(5, 1, 0.1), nullptr, kHit},
               {"vertex 2 line", At(5, -1, 0.1), nullptr, kHit},
               {"between", At(5, 0.5, 0.1), nullptr, pmiss},
           });
  pg.s[0].n = 0;
  pg.s[1].n = 0;
  RunCases(ApertureTestSpolygon2, &pg, {{"no sides: no lines", At(5, 1, 0.1), nullptr, pmiss}});
}

TEST_F(ApertureHitTest, ArcClipUsesTheArcsOwnPlaneInFrameAxes) {
  auto ar = Zeroed<PArc>();
  ar.r[0] = ar.r[1] = 5;
  Set3(ar.x, 1, 0, 0);
  Set3(ar.y, 0, 1, 0);
  ar.s = 0;
  ar.e = 90;
  // A clip frame turned a quarter turn: sheet point (5, 0) lies at frame
  // point (0, -5), where the unturned box would hold no part of the arc.
  ApertureClip turned = FlatClip(-1, -6, 1, -4);
  // Changes the frame's axes while the box keeps its numbers: the same limits now select another
  // region of the sheet.
  MatrixRotateZ(kHalfPi, &turned.sheetToFrame);
  ApertureClip plain = FlatClip(-1, 4, 1, 6);  // holds sheet point (0, 5)
  RunCases(ApertureTestParc, &ar,
           {
               {"arc start inside the turned clip", At(5, 0, 0.1), &turned, kHit},
               {"arc end inside the plain clip", At(0, 5, 0.1), &plain, kHit},
           });
  // The same numbers as the turned box, but in the sheet's own axes. It covers y -6 to -4, while
  // the arc runs from (5, 0) to (0, 5), so the box hit is rejected.
  ApertureClip away = FlatClip(-1, -6, 1, -4);
  RunCases(ApertureTestParc, &ar,
           {{"no piece inside the clip", At(5, 0, 0.1), &away, ApertureMissed(kApertureSourceParc)}});
}

TEST_F(ApertureHitTest, CorneredRectangleSolidPassesTheClipAlongItsCornerPaths) {
  // From the origin along +X, turning at a corner towards (10, 10) along +Y.
  auto r8 = Zeroed<SRectangle8>();
  SRectangle2& so = r8.base;
  Set3(so.s[0].x, 0, 1, 0);
  Set3(so.s[0].z, 1, 0, 0);
  // The path goes from (0, 0) to the bend at (10, 0) and up to (10, 10). The section's x axis
  // turns with it, from +Y to -X, so a corner offset by 1 keeps to the inner side of the bend.
  Set3(so.s[1].o, 10, 10, 0);
  Set3(so.s[1].x, -1, 0, 0);
  Set3(so.s[1].z, 0, 1, 0);
  for (int e = 0; e < 2; ++e) {
    so.s[e].r[0] = so.s[e].r[1] = 2;
    for (int j = 0; j < 4; ++j) Set3(r8.v[e][j], e == 0 ? 1 : 0, e == 0 ? 0 : 1, 0);
  }
  // Joint type 2 leads the corner lines around the bend. The inner one goes from (0, 1) to (9, 1)
  // and on to (9, 10), which gives the hits at (5, 1) and (9, 5). The box at (5, 5) lies on the
  // straight connection of the end centres and must miss.
  for (int j = 0; j < 4; ++j) so.l[j] = 2;
  // Neither end centre, nor an end edge, nor the centre segment lies in this
  // clip box; only the first leg of the corner paths at y = 1 crosses it.
  const ApertureClip firstLeg = FlatClip(4, 0.5, 6, 1.5);
  RunCases(ApertureTestSrectangle2, &so,
           {
               {"corner line, first leg", At(5, 1, 0.1), nullptr, kHit},
               {"corner line, second leg", At(9, 5, 0.1), nullptr, kHit},
               {"inside the bend", At(5, 5, 0.1), nullptr, ApertureMissed(kApertureSourceSrectangle2)},
               {"corner path crosses the clip", At(5, 1, 0.1), &firstLeg, kHit},
           });
  // Here the frame is judged by the end centres (0, 0) and (10, 10), so a corner path through it
  // doesn't help and the same box misses.
  RunCases(ApertureTestSrectangle8, &r8,
           {
               {"srectangle8: corner line", At(5, 1, 0.1), nullptr, kHit},
               {"srectangle8: end centres outside the clip", At(5, 1, 0.1), &firstLeg,
                ApertureMissed(kApertureSourceSrectangle8)},
           });
}

TEST_F(ApertureHitTest, SpiralIsScreenedWithItsRiseWhenThatIsLarger) {
  // One full turn of radius 1 rising 10 along Z, seen tilted: half-way up it
  // passes a sheet point well beyond the square of its radius.
  auto sp = Zeroed<PArc>();
  sp.r[0] = sp.r[1] = 1;
  // The rise over the turn. At half a turn the spiral is at (-1, 0, 5), the point transformed
  // below.
  sp.a = 10;
  Set3(sp.x, 1, 0, 0);
  Set3(sp.y, 0, 1, 0);
  sp.s = 0;
  sp.e = 360;
  Matrix4d tilt;
  MatrixRotateX(0.5, &tilt);
  Point3d half_way;
  TransformPoint(Point3d{-1, 0, 5}, tilt, &half_way);
  // Guards the premise of the test: the tilt carries height 5 to about 5 * sin(0.5) = 2.4 in y,
  // clearly beyond the radius 1. Otherwise a screen by radius alone would pass and prove nothing.
  ASSERT_GT(std::fabs(half_way.y), 2.0);
  RunCases(ApertureTestSpiral, &sp,
           {
               {"half-way up the turn", At(half_way.x, half_way.y, 0.1), nullptr, kHit},
               {"beside the turn", At(half_way.x - 3, half_way.y, 0.1), nullptr, ApertureMissed(kApertureSourceSpiral)},
           },
           tilt);
  // As an arc the same record is screened with its radius alone.
  RunCases(
      ApertureTestParc, &sp,
      {{"arc screened by its radius", At(half_way.x, half_way.y, 0.1), nullptr, ApertureMissed(kApertureSourceParc)}},
      tilt);
}

}  // namespace
