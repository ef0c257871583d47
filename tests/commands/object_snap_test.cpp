// The object snaps of one primitive: nearest, end, centre and midpoint of
// every kind, the placement by the view record under a model pick, the
// text frame's dimension style, the failure codes, and the primitive units
// that reach them by default with their 10000 reach.
#include "commands/object_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "commands/arg_unit.h"
#include "commands/layer_reset.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_list.h"
#include "entitygeom/pick_dispatch.h"
#include "store/value_records.h"
#include "tests/commands/snap_figures.h"

namespace snapfig::object_snap_test {

// Tables of small figures are run through the four object snaps, each row giving a pick and the
// point wanted, compared within a tolerance. Figures are built by functions, so every call works
// on its own entity, and the result starts from a marker that shows whether anything was written.
// Texts are measured by a replaceable global function, which the fixture installs and removes. A
// second fixture adds a current drawing with a view record to check how model entities are placed,
// and the last test reaches the same snaps through primitive units.
constexpr uint32_t kMode1 = 0x40000000u;
constexpr DbStatus St(uint32_t v) { return static_cast<DbStatus>(v); }

// The text layout of these tests: the rectangle of w by h from the
// insertion point, through the matrix; no frame for a text without width.
const MeasureSizeRecord* g_styleSeen = nullptr;
// The corners run round the frame, so neighbours in the array share an edge: a 10 by 4 text at the
// origin gives (0, 0), (10, 0), (10, 4), (0, 4). A null matrix leaves them where they are. The
// style is noted before the width is tested, so it is recorded even for a text that gets no frame.
int BoxFrame(const PText& text, const MeasureSizeRecord* style, const Matrix4d* m, Point3d corners[4]) {
  g_styleSeen = style;
  if (text.w <= 0) return 0;
  const Point3d p{text.p[0], text.p[1], text.p[2]};
  const Point3d c[4] = {p, {p.x + text.w, p.y, p.z}, {p.x + text.w, p.y + text.h, p.z}, {p.x, p.y + text.h, p.z}};
  for (int i = 0; i < 4; ++i) corners[i] = m ? TransformedPoint(c[i], *m) : c[i];
  return 1;
}

void ExpectNear(const Point3d& got, const Point3d& want, const std::string& what, double tolerance = 1e-6) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

using Maker = std::function<EntityPtr()>;
// The figure is a function rather than an entity, so the table owns no entities and each use
// builds a fresh one.
struct SnapCase {
  const char* what;
  Maker figure;
  Point3d pick;
  Point3d want;
};

class ObjectSnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    SetSearchTextFrame(BoxFrame);
  }
  // The frame function is a global hook; it is removed here so that it does not reach tests
  // outside this fixture.
  void TearDown() override {
    SetSearchTextFrame(nullptr);
    ResetCommandsLayer();
  }
};

// A place that no row asks for: a result that still holds it was never written.
const Point3d kNone{-77, -77, -77};

TEST_F(ObjectSnapTest, NearestPointOfEachKind) {
  const SnapCase cases[] = {
      {"point",
       [] {
         return Point({1, 2, 3});
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"line beyond its end",
       [] {
         // The line is treated as endless. The pick lies at 15 / 10 = 1.5 of its length in plan,
         // so the height becomes 1.5 * 5 = 7.5.
         return Line({0, 0, 0}, {10, 0, 5});
       },
       {15, 3, 0},
       {15, 0, 7.5}},
      {"line before its start",
       [] {
         return Line({0, 0, 0}, {10, 0, 5});
       },
       {-5, 3, 0},
       {-5, 0, -2.5}},
      {"line inside",
       [] {
         return Line({0, 0, 0}, {10, 0, 5});
       },
       {4, -2, 0},
       {4, 0, 2}},
      {"upright line: its start",
       [] {
         // In plan this line is a single point, so there is no direction to project on and its
         // start is the answer.
         return Line({3, 4, 0}, {3, 4, 9});
       },
       {8, 8, 0},
       {3, 4, 0}},
      {"circle",
       [] {
         return Circle({0, 0, 2}, 10);
       },
       {20, 0, 0},
       {10, 0, 2}},
      {"circle picked inside",
       [] {
         // The pick is moved along the ray from the centre, outwards here: (0, -3) becomes (0,
         // -10). The height is that of the circle, not of the pick.
         return Circle({0, 0, 2}, 10);
       },
       {0, -3, 0},
       {0, -10, 2}},
      {"arc: on its whole circle",
       [] {
         // The answer lies at 180 degrees, outside the arc's 0 to 90, because the sweep does not
         // limit the nearest point.
         return Arc({0, 0, 0}, 10, 0, 90);
       },
       {-20, 0, 0},
       {-10, 0, 0}},
      {"text: lower edge",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {5, -1, 0},
       {5, 0, 0}},
      {"text: right edge",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {12, 2, 0},
       {10, 2, 0}},
      {"text: a corner",
       [] {
         // Beyond two edges at once the answer stays on the frame, at the corner they share.
         return Text({0, 0, 0}, 10, 4);
       },
       {-1, 5, 0},
       {0, 4, 0}},
      {"polyline: second segment",
       [] {
         return Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
       },
       {11, 5, 0},
       {10, 5, 0}},
      {"polyline: beyond the last vertex",
       [] {
         // Unlike a single line, a polyline is not extended: the pick beyond its last vertex is
         // held at that vertex.
         return Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
       },
       {10, 15, 0},
       {10, 10, 0}},
      {"polyline: rising segment",
       [] {
         return Polyline({{0, 0, 0}, {10, 0, 10}});
       },
       {4, 1, 0},
       {4, 0, 4}},
      {"ellipse: top",
       [] {
         return Ellipse({0, 0, 0}, 10, 5);
       },
       {0, 8, 0},
       {0, 5, 0}},
      {"ellipse: side",
       [] {
         return Ellipse({0, 0, 0}, 10, 5);
       },
       {14, 0, 0},
       {10, 0, 0}},
      {"elliptic arc",
       [] {
         return EllipticArc({0, 0, 0}, 10, 5, 0, 180);
       },
       {0, 8, 0},
       {0, 5, 0}},
  };
  for (const SnapCase& c : cases) {
    EntityPtr e = c.figure();
    Point3d out = kNone;
    // The pick also serves as the reference here, so the candidate on the pick's side is taken.
    ASSERT_EQ(SnapNearestPoint(e.get(), 1, c.pick, c.pick, &out), 0) << c.what;
    ExpectNear(out, c.want, c.what);
  }
}

TEST_F(ObjectSnapTest, NearestPointChoosesByTheReference) {
  // The two candidates of a circle: the one nearer the reference.
  EntityPtr circle = Circle({0, 0, 0}, 10);
  Point3d out;
  // The candidates are (10, 0) and (-10, 0). From the reference (-30, 0) they are 40 and 20 away,
  // so the second wins even though the pick lies beside the first.
  ASSERT_EQ(SnapNearestPoint(circle.get(), 1, {20, 0, 0}, {-30, 0, 0}, &out), 0);
  ExpectNear(out, {-10, 0, 0}, "the far candidate, nearer the reference");
  // From (0, 50) both candidates are equally far, and then the one on the pick's side is kept.
  ASSERT_EQ(SnapNearestPoint(circle.get(), 1, {20, 0, 0}, {0, 50, 0}, &out), 0);
  ExpectNear(out, {10, 0, 0}, "A on a tie");
}

TEST_F(ObjectSnapTest, EndPointOfEachKind) {
  // The two axes of a circle that stands upright in the plane x = 0; seen in plan it is a segment
  // along y.
  const Point3d up{0, 1, 0}, out{0, 0, 1};
  const SnapCase cases[] = {
      {"point",
       [] {
         return Point({1, 2, 3});
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"line picked halfway: the start",
       [] {
         // Both ends are 5 away from the pick, and a tie goes to the start.
         return Line({0, 0, 0}, {10, 0, 0});
       },
       {5, 0, 0},
       {0, 0, 0}},
      {"line: the end",
       [] {
         return Line({0, 0, 0}, {10, 0, 0});
       },
       {8, 1, 0},
       {10, 0, 0}},
      {"flat circle: left",
       [] {
         return Circle({10, 10, 3}, 5);
       },
       {6, 11, 0},
       {5, 10, 3}},
      {"flat circle: right",
       [] {
         return Circle({10, 10, 3}, 5);
       },
       {14, 9, 0},
       {15, 10, 3}},
      {"flat circle: a tie goes to the first",
       [] {
         // The left and right points are equally far from (10, 20). The right one comes first, so
         // it is kept.
         return Circle({10, 10, 3}, 5);
       },
       {10, 20, 0},
       {15, 10, 3}},
      {"upright circle in x = 0",
       [=] {
         return Circle({0, 0, 0}, 5, up, out);
       },
       {1, 4, 0},
       {0, 5, 0}},
      {"arc: its start",
       [] {
         return Arc({0, 0, 0}, 10, 0, 90, 8);
       },
       {9, 1, 0},
       {10, 0, 0}},
      {"arc: its end risen by 8",
       [] {
         // The last argument is the rise over the whole sweep, so the end lies at height 8 while
         // the start stays at 0.
         return Arc({0, 0, 0}, 10, 0, 90, 8);
       },
       {1, 9, 0},
       {0, 10, 8}},
      {"text: a corner",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {9, 5, 0},
       {10, 4, 0}},
      {"polyline: the last vertex",
       [] {
         return Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
       },
       {9, 9, 0},
       {10, 10, 0}},
      {"ellipse: an end of the second axis",
       [] {
         // All four axis ends are candidates: (1, -6) is about 1.4 from (0, -5) and much farther
         // from the others.
         return Ellipse({0, 0, 0}, 10, 5);
       },
       {1, -6, 0},
       {0, -5, 0}},
      {"ellipse: an end of the first axis",
       [] {
         return Ellipse({0, 0, 0}, 10, 5);
       },
       {-9, 1, 0},
       {-10, 0, 0}},
      {"elliptic arc: its end",
       [] {
         return EllipticArc({0, 0, 0}, 10, 5, 0, 90);
       },
       {1, 4, 0},
       {0, 5, 0}},
      {"elliptic arc: its start",
       [] {
         return EllipticArc({0, 0, 0}, 10, 5, 0, 90);
       },
       {9, 1, 0},
       {10, 0, 0}},
  };
  for (const SnapCase& c : cases) {
    EntityPtr e = c.figure();
    Point3d got = kNone;
    ASSERT_EQ(SnapEndPoint(e.get(), 1, c.pick, &got), 0) << c.what;
    ExpectNear(got, c.want, c.what, 1e-6);
  }
}

TEST_F(ObjectSnapTest, CentreOfEachKind) {
  const SnapCase cases[] = {
      {"point",
       [] {
         return Point({1, 2, 3});
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"line",
       [] {
         // The point is halfway in all three coordinates, so a line rising by 4 gives the height
         // 2. The pick plays no part.
         return Line({0, 0, 0}, {10, 0, 4});
       },
       {0, 0, 0},
       {5, 0, 2}},
      {"circle",
       [] {
         return Circle({1, 2, 3}, 5);
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"arc",
       [] {
         return Arc({1, 2, 3}, 5, 10, 20);
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"text: the frame's middle",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {0, 0, 0},
       {5, 2, 0}},
      {"polyline: half its length",
       [] {
         // The length is 10 + 30 = 40. Half of it, 20, uses up the first segment and goes 10 along
         // the second, to (10, 10).
         return Polyline({{0, 0, 0}, {10, 0, 0}, {10, 30, 0}});
       },
       {0, 0, 0},
       {10, 10, 0}},
      {"polyline of one place",
       [] {
         // The total length is 0, so there is nothing to halve; the common place of the vertices
         // must come back.
         return Polyline({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
       },
       {0, 0, 0},
       {2, 2, 2}},
      {"polyline of one vertex",
       [] {
         return Polyline({{2, 3, 4}});
       },
       {0, 0, 0},
       {2, 3, 4}},
      {"ellipse",
       [] {
         return Ellipse({4, 5, 6}, 10, 5);
       },
       {0, 0, 0},
       {4, 5, 6}},
      {"elliptic arc",
       [] {
         return EllipticArc({4, 5, 6}, 10, 5, 0, 90);
       },
       {0, 0, 0},
       {4, 5, 6}},
  };
  for (const SnapCase& c : cases) {
    EntityPtr e = c.figure();
    Point3d got = kNone;
    ASSERT_EQ(SnapCenterPoint(e.get(), 1, c.pick, &got), 0) << c.what;
    ExpectNear(got, c.want, c.what);
  }
}

TEST_F(ObjectSnapTest, MidPointOfEachKind) {
  // 10 * 10 + 4 * 4 = 116, so this is about 5.385. It is the radius of a circle about (5, 2)
  // through the frame's corners, which puts its top near y = 7.385 and its left near x = -0.385.
  const double r4 = std::sqrt(116.0) / 2;  // half the diagonal of a 10 x 4 frame
  const SnapCase cases[] = {
      {"point",
       [] {
         return Point({1, 2, 3});
       },
       {9, 9, 0},
       {1, 2, 3}},
      {"line",
       [] {
         return Line({0, 0, 0}, {10, 0, 4});
       },
       {0, 0, 0},
       {5, 0, 2}},
      {"polyline",
       [] {
         return Polyline({{0, 0, 0}, {10, 0, 0}, {10, 30, 0}});
       },
       {0, 0, 0},
       {10, 10, 0}},
      {"arc across 0 degrees",
       [] {
         // The sweep runs from 350 through 0 to 10, which is 20 degrees, so its middle is at 0. A
         // plain average of the two angles would give 180, the side on which the pick lies.
         return Arc({0, 0, 0}, 10, 350, 10);
       },
       {-20, 0, 0},
       {10, 0, 0}},
      {"arc: the rise is not used",
       [] {
         // The middle of a rising arc stays at the height of its centre: z is 0 here and not 3,
         // half the rise.
         return Arc({0, 0, 0}, 10, 0, 180, 6);
       },
       {0, 0, 0},
       {0, 10, 0}},
      {"circle: top",
       [] {
         // Where the end snap uses the left and right of a flat circle, this one uses top and
         // bottom, whichever is nearer the pick.
         return Circle({0, 0, 0}, 5);
       },
       {1, 4, 0},
       {0, 5, 0}},
      {"circle: bottom",
       [] {
         return Circle({0, 0, 0}, 5);
       },
       {1, -4, 0},
       {0, -5, 0}},
      {"ellipse",
       [] {
         return Ellipse({0, 0, 0}, 10, 5);
       },
       {9, 1, 0},
       {10, 0, 0}},
      {"elliptic arc: the mid angle",
       [] {
         return EllipticArc({0, 0, 0}, 10, 5, 0, 180);
       },
       {9, 0, 0},
       {0, 5, 0}},
      {"text: an edge middle",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {5, -3, 0},
       {5, 0, 0}},
      {"plain text: no outer points",
       [] {
         return Text({0, 0, 0}, 10, 4);
       },
       {13, 2, 0},
       {10, 2, 0}},
      {"text with round ends: right",
       [] {
         // With shape 3 the ends bulge out by half the height, 2, giving outer points at x = 12
         // and x = -2. The pick at x = 13 is 1 from the outer point and 3 from the edge's middle
         // at x = 10.
         return Text({0, 0, 0}, 10, 4, 3);
       },
       {13, 2, 0},
       {12, 2, 0}},
      {"text with round ends: left",
       [] {
         return Text({0, 0, 0}, 10, 4, 3);
       },
       {-3, 2, 0},
       {-2, 2, 0}},
      {"text in a circle: top",
       [] {
         return Text({0, 0, 0}, 10, 4, 4);
       },
       {5, 9, 0},
       {5, 2 + r4, 0}},
      {"text in a circle: left",
       [] {
         return Text({0, 0, 0}, 10, 4, 4);
       },
       {-9, 2, 0},
       {5 - r4, 2, 0}},
      {"other shapes take the plain frame",
       [] {
         // Only shapes 3 and 4 add outer points in these rows; with 5 the same pick falls back to
         // the middle of the right edge.
         return Text({0, 0, 0}, 10, 4, 5);
       },
       {13, 2, 0},
       {10, 2, 0}},
  };
  for (const SnapCase& c : cases) {
    EntityPtr e = c.figure();
    Point3d got = kNone;
    ASSERT_EQ(SnapMidPoint(e.get(), 1, c.pick, &got), 0) << c.what;
    ExpectNear(got, c.want, c.what, 1e-6);
  }
}

TEST_F(ObjectSnapTest, UprightCircleMidpointsLieOnItsVerticalDiameter) {
  EntityPtr e = Circle({0, 0, 0}, 5, {0, 1, 0}, {0, 0, 1});
  Point3d got;
  ASSERT_EQ(SnapMidPoint(e.get(), 1, {0, 0, 0}, &got), 0);
  EXPECT_NEAR(got.x, 0, 1e-6);
  EXPECT_NEAR(got.y, 0, 1e-6);
  // The top and bottom of this circle share one plan position, so the pick cannot tell them apart.
  // Either sign of the height is accepted.
  EXPECT_NEAR(std::fabs(got.z), 5, 1e-9);
}

// A drawing whose screen 3 shows the model through one view record on
// (0, 0)-(100, 100): model points shown at half size, shifted by (100, 50).
class SnapPlacementTest : public ObjectSnapTest {
 protected:
  void SetUp() override {
    ObjectSnapTest::SetUp();
    db_ = std::make_unique<Database>();
    auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    // The 3 placed at bit 56 is the screen the view belongs to. It has to match the ScreenNumber
    // set below, or the view is not found.
    view->key = uint64_t{1} << 62 | uint64_t{3} << 56 | 7;
    view->placement[0].frameMax = {100, 100, 0};
    // The two matrices must stay inverse to each other. The point (10, 20) goes to (10 * 0.5 +
    // 100, 20 * 0.5 + 50) = (105, 60), and back through 2 * 105 - 200 and 2 * 60 - 100.
    view->modelToSheet = ScaleShift(0.5, {100, 50, 0});
    view->sheetToModel = ScaleShift(2, {-200, -100, 0});
    db_->Context().ViewListHead = view;
    db_->PushCurrent(nullptr);
    // The screen number is a setting of the current drawing, so the drawing has to be pushed
    // first.
    CurrentDrawingContext().ScreenNumber = 3;
  }
  void TearDown() override {
    // The drawing must stop being the current one before it is destroyed.
    db_->PopCurrent();
    db_.reset();
    ObjectSnapTest::TearDown();
  }
  std::unique_ptr<Database> db_;
};

TEST_F(SnapPlacementTest, OnlyAModelEntityPickedInAViewIsPlacedByIt) {
  const Point3d mapped{105, 60, 0}, plain{10, 20, 0};
  const struct {
    const char* what;
    // The mode is held in the top two bits of the flags: 0x40000000 is 1, 0x80000000 is 2 and
    // 0xC0000000 is 3. Only mode 1 is placed through a view.
    uint32_t flags;
    int screen;
    // The pick decides whether a view applies: it is tested against the view's frame on the sheet,
    // edges included, so (100, 100) still counts as inside.
    Point3d pick;
    Point3d want;
  } cases[] = {
      {"mode 1 in the view", kMode1, 3, {10, 10, 0}, mapped},
      {"mode 1 on the view's edge", kMode1, 3, {100, 100, 0}, mapped},
      {"mode 1 outside every view", kMode1, 3, {200, 200, 0}, plain},
      {"mode 1 on a screen without views", kMode1, 4, {10, 10, 0}, plain},
      {"mode 0", 0, 3, {10, 10, 0}, plain},
      {"mode 2", 0x80000000u, 3, {10, 10, 0}, plain},
      {"mode 3", 0xC0000000u, 3, {10, 10, 0}, plain},
  };
  for (const auto& c : cases) {
    CurrentDrawingContext().ScreenNumber = c.screen;
    EntityPtr e = Point({10, 20, 0}, c.flags);
    Point3d got = kNone;
    ASSERT_EQ(SnapCenterPoint(e.get(), 1, c.pick, &got), 0) << c.what;
    ExpectNear(got, c.want, c.what);
    ASSERT_EQ(SnapEndPoint(e.get(), 1, c.pick, &got), 0) << c.what;
    ExpectNear(got, c.want, c.what);
  }
  // A mapped circle: its radius scales with the view.
  CurrentDrawingContext().ScreenNumber = 3;
  // The centre moves to (100, 50) and the radius halves to 5, so the pick at (90, 50) is answered
  // with 100 - 5 = 95. Scaling the centre alone would give 90.
  EntityPtr circle = Circle({0, 0, 0}, 10, {1, 0, 0}, {0, 1, 0}, kMode1);
  Point3d got;
  ASSERT_EQ(SnapNearestPoint(circle.get(), 1, {90, 50, 0}, {90, 50, 0}, &got), 0);
  ExpectNear(got, {95, 50, 0}, "the circle of radius 5 about (100, 50)");
}

TEST_F(SnapPlacementTest, WithoutADrawingEverythingIsPlacedAsItIs) {
  db_->PopCurrent();
  EntityPtr e = Point({10, 20, 0}, kMode1);
  Point3d got;
  ASSERT_EQ(SnapCenterPoint(e.get(), 1, {10, 10, 0}, &got), 0);
  ExpectNear(got, {10, 20, 0}, "no current drawing");
  // TearDown pops the drawing once, so the one removed above has to be put back.
  db_->PushCurrent(nullptr);
}

TEST_F(ObjectSnapTest, TheEntitysDimensionStyleSizesItsText) {
  EntityPtr e = Text({0, 0, 0}, 10, 4);
  MeasureSizeRecord style{};
  ASSERT_EQ(AddSubrecords(e.get(), kKindMeasuresize, {&style}), 0);
  const MeasureSizeRecord* own = nullptr;
  // Styles are compared by address, so the record is looked up in the entity's own list instead of
  // using the local one it was made from.
  for (SubrecordNode* n = e->firstSubrecord; n; n = n->next) {
    if (n->kind == static_cast<uint32_t>(kKindMeasuresize)) own = static_cast<const MeasureSizeRecord*>(n->data);
  }
  Point3d got;
  ASSERT_EQ(SnapMidPoint(e.get(), 1, {0, 0, 0}, &got), 0);
  EXPECT_EQ(g_styleSeen, own);
  // The previous call left a style noted, so finding null afterwards proves that the second text
  // was really measured without one.
  EntityPtr plain = Text({0, 0, 0}, 10, 4);
  ASSERT_EQ(SnapCenterPoint(plain.get(), 1, {0, 0, 0}, &got), 0);
  EXPECT_EQ(g_styleSeen, nullptr) << "an entity without one has none";
}

TEST_F(ObjectSnapTest, FailuresWriteNoPoint) {
  using Snap = std::function<DbStatus(Index*, const Point3d&, Point3d*)>;
  // These wrappers give the four snaps one signature, and their order is that of the codes in each
  // row. The nearest snap takes the pick as its reference too.
  const Snap snaps[4] = {
      [](Index* e, const Point3d& p, Point3d* out) { return SnapNearestPoint(e, 1, p, p, out); },
      [](Index* e, const Point3d& p, Point3d* out) { return SnapEndPoint(e, 1, p, out); },
      [](Index* e, const Point3d& p, Point3d* out) { return SnapCenterPoint(e, 1, p, out); },
      [](Index* e, const Point3d& p, Point3d* out) { return SnapMidPoint(e, 1, p, out); },
  };
  const int32_t color = 5;
  const struct {
    const char* what;
    Maker figure;
    DbStatus want[4];  // nearest, end, centre, middle; 0: a point
  } cases[] = {
      {"no entity", [] { return EntityPtr(); }, {St(0xd1303100u), St(0xd1303100u), St(0xd1303100u), St(0xd1303100u)}},
      {"no subrecord",
       [] { return NewTestEntity(); },
       {St(0xd1303200u), St(0xd1303200u), St(0xd1303200u), St(0xd1303200u)}},
      {"not a primitive",
       [&] {
         // The entity has a subrecord, but a colour is not a figure, so the codes differ from
         // those for an entity with no subrecord at all.
         EntityPtr e = NewTestEntity();
         EXPECT_EQ(AddSubrecords(e.get(), kKindColor, {&color}), 0);
         return e;
       },
       {St(0xd1221100u), St(0xd1222100u), St(0xd1223100u), St(0xd4802100u)}},
      {"a text without extent",
       [] {
         // A width of 0 makes BoxFrame answer 0, and without a frame none of the four snaps has a
         // point.
         return Text({0, 0, 0}, 0, 4);
       },
       {St(0xd0750100u), St(0xd0741100u), St(0xd0742100u), St(0xd4807100u)}},
      {"a polyline of one vertex",
       [] {
         // Without a segment there is nothing to project on, so only the nearest snap fails; the
         // other three answer with the single vertex.
         return Polyline({{1, 1, 1}});
       },
       {kStSnapNearestNoFigure, 0, 0, 0}},
      {"a polyline without vertices",
       [] { return Polyline({}); },
       {kStSnapNearestNoFigure, kStSnapEndNoFigure, kStSnapCentreNoFigure, kStSnapMiddleNoFigure}},
      {"a circle of no radius",
       [] {
         // A radius of 0.001 already counts as none for the nearest snap, while the other three
         // still give a point.
         return Circle({0, 0, 0}, 0.001);
       },
       {kStSnapNearestNoFigure, 0, 0, 0}},
      {"a flat circle picked on its centre",
       [] {
         // The pick used for every row, (3, 3), is exactly this circle's centre. It gives no
         // direction towards the rim, so there is no nearest point.
         return Circle({3, 3, 0}, 5);
       },
       {kStSnapNearestNoFigure, 0, 0, 0}},
  };
  const Point3d pick{3, 3, 0};
  for (const auto& c : cases) {
    for (int s = 0; s < 4; ++s) {
      EntityPtr e = c.figure();
      Point3d got = kNone;
      EXPECT_EQ(snaps[s](e.get(), pick, &got), c.want[s]) << c.what << ", snap " << s;
      // Rows that succeed are checked for their status only; for a failure the marker must still
      // be in place.
      if (c.want[s] != 0) ExpectNear(got, kNone, std::string(c.what) + ": nothing written");
    }
  }
  // An elliptic arc the kernel cannot tessellate: no end point; its middle
  // becomes the pick's plan position.
  EntityPtr flat = EllipticArc({0, 0, 0}, 0, 5, 0, 90);
  Point3d got = kNone;
  EXPECT_EQ(SnapEndPoint(flat.get(), 1, pick, &got), St(0xd4128100u));
  ExpectNear(got, kNone, "no end");
  // This is the exception to the rule of the test: the call reports a failure and still writes the
  // pick, with its height set to 0.
  EXPECT_EQ(SnapMidPoint(flat.get(), 1, {3, 4, 9}, &got), St(0xd4828100u));
  ExpectNear(got, {3, 4, 0}, "the pick in plan");
  // A second subrecord that is not there.
  EntityPtr line = Line({0, 0, 0}, {1, 0, 0});
  // The second argument counts subrecords from 1. The line has only one, so asking for the second
  // gives the same code as an entity without any.
  EXPECT_EQ(SnapEndPoint(line.get(), 2, pick, &got), St(0xd1303200u));
}

// The primitive units snap through the object snaps unless a test installs
// a stand-in; end and middle points farther than 10000 are refused.
TEST_F(ObjectSnapTest, PrimitiveUnitsSnapForRealWithinTheirReach) {
  auto unit = [](int kind, const PrimitiveHit& hit) {
    auto prim = std::make_unique<ArgUnitPrim>();
    // Picking at the origin makes the distances of the reach test equal to the coordinates used
    // below.
    prim->m_pick = Point3d{0, 0, 0};
    EXPECT_TRUE(prim->BuildPrimitive(kind, 3, 0x0102, hit));
    return prim;
  };
  auto line = [&](double x0, double x1) {
    PrimitiveHit hit;
    hit.p0 = Point3d{x0, 0, 0};
    hit.p1 = Point3d{x1, 0, 0};
    return unit(kPrimSubLine, hit);
  };
  // The limit itself is allowed. In the first row the near end is at -10000 and the middle at
  // (-10000 + 30000) / 2 = 10000, and both are accepted. In the second the end is 0.5 too far
  // while the middle, 9999.75, passes; in the third it is the other way round.
  const struct {
    double x0, x1;
    bool end, middle;
  } lines[] = {
      {-10000, 30000, true, true},     // the end and the middle exactly 10000 away
      {-10000.5, 30000, false, true},  // the end 10000.5 away
      {9990.5, 10010.5, true, false},  // the middle 10000.5 away
  };
  for (const auto& c : lines) {
    const auto prim = line(c.x0, c.x1);
    // A point out of reach is reported as a null unit.
    EXPECT_EQ(prim->SnapEnd() != nullptr, c.end) << c.x0;
    EXPECT_EQ(prim->SnapMiddle() != nullptr, c.middle) << c.x0;
  }

  PrimitiveHit far;
  far.p0 = Point3d{50000, 0, 0};
  // For a circle hit this value is the radius, so the nearest point to the origin is at 50000 - 1
  // = 49999.
  far.value = 1;
  const auto circle = unit(kPrimSubCircle, far);
  const auto centre = circle->SnapCentre();
  ASSERT_NE(centre, nullptr) << "a centre has no reach";
  ExpectNear(centre->m_point, {50000, 0, 0}, "centre");
  EXPECT_EQ(centre->GetKind(), kArgUnitCentre);
  const auto nearest = circle->SnapNearest();
  ASSERT_NE(nearest, nullptr) << "nor has a nearest point";
  ExpectNear(nearest->m_point, {49999, 0, 0}, "nearest");
  // The primitive unit is a temporary that is gone after this statement, so the point unit must
  // not depend on it.
  const auto point = unit(kPrimSubPoint, far)->SnapPoint();
  ASSERT_NE(point, nullptr);
  ExpectNear(point->m_point, {50000, 0, 0}, "point");

  // An arc hit and a polyline hit reach the store's blocks whole.
  PrimitiveHit arc;
  arc.value = 10;
  arc.rise = 8;
  arc.startAngle = 0;
  arc.endAngle = 90;
  const auto arcEnd = unit(kPrimHitSpiral, arc);
  // The pick is moved close to the end of the sweep; from the origin both ends are the same
  // distance away in plan. The expected height of 8 shows that the rise was carried over with the
  // hit.
  arcEnd->m_pick = Point3d{1, 9, 0};
  ASSERT_NE(arcEnd->SnapEnd(), nullptr);
  ExpectNear(arcEnd->SnapEnd()->m_point, {0, 10, 8}, "the spiral's end");
  PrimitiveHit poly;
  // The same figure as in the middle snap's table: half of its length of 40 ends at (10, 10),
  // which requires all three vertices to arrive.
  poly.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 30, 0}};
  const auto polyMiddle = unit(kPrimSubPolyline, poly)->SnapMiddle();
  ASSERT_NE(polyMiddle, nullptr);
  ExpectNear(polyMiddle->m_point, {10, 10, 0}, "the polyline's middle");
}

}  // namespace snapfig::object_snap_test
