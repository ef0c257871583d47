// Slabs, panels and extruded outlines: the records are read back from the
// built entity and measured against the member's own dimensions (levels,
// plan areas, circle radii, box volumes), and the solids as the 3D view
// shows them are checked for closure and volume.
#include "convert_arch_elec/slab_members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/database.h"
#include "geometry/kernel.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/face_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using facetest::At;
using facetest::Face;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kLayer = 5;
constexpr double kScale = 0.01;  // a 1:100 drawing: arcs divided with chord parameter 100

class SlabMembersTest : public facetest::MemberStoreTest {
 protected:
  // The one member entity the builder put into the empty chain.
  Index* Member() {
    EXPECT_NE(chain_, nullptr);
    if (chain_ == nullptr) return nullptr;
    EXPECT_EQ(chain_->next, nullptr);
    EXPECT_EQ(facetest::ExpectMemberEntity(chain_, 86), kLayer);
    return chain_;
  }

  // The solid closes and holds the volume (half a percent: the view
  // keeps floats and divides arcs).
  void ExpectSolid(double volume) {
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, chain_);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, volume, volume * 0.005) << meshoracle::Describe(check);
  }

  Database db_;
};

// The corners of a side panel: centre +- width/2 along x +- height/2 along
// normal x x.
std::vector<Point3d> PanelCorners(const SRectangle& r) {
  const Point3d x = At(r.x);
  const Point3d n = At(r.z);
  const Point3d y{n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
  std::vector<Point3d> out;
  for (int sx : {-1, 1}) {
    for (int sy : {-1, 1}) {
      out.push_back(Point3d{r.o[0] + sx * r.r[0] / 2 * x.x + sy * r.r[1] / 2 * y.x,
                            r.o[1] + sx * r.r[0] / 2 * x.y + sy * r.r[1] / 2 * y.y,
                            r.o[2] + sx * r.r[0] / 2 * x.z + sy * r.r[1] / 2 * y.z});
    }
  }
  return out;
}

// Total area of the faces lying wholly in the plane coordinate(axis) = at.
double AreaInPlane(const std::vector<Face>& faces, int axis, double at) {
  double area = 0.0;
  for (const Face& f : faces) {
    bool inPlane = true;
    for (const Point3d& p : f.points) inPlane = inPlane && std::fabs((&p.x)[axis] - at) < 1e-6;
    if (inPlane) area += facetest::FaceArea(f);
  }
  return area;
}

FPointArray Shifted(FPointArray outline, const FPoint& by) {
  for (FPoint& p : outline) p = p + by;
  return outline;
}

// A level rectangle 1000 x 700 with its corners at z 0 and P1 at `thickness`
// above (negative: below) P0, placed at `at`.
FPointArray LevelRectangle(double thickness, const FPoint& at) {
  return Shifted(
      {FPoint(0, 0, 0), FPoint(0, 0, thickness), FPoint(1000, 0, 0), FPoint(1000, 700, 0), FPoint(0, 700, 0)}, at);
}

TEST_F(SlabMembersTest, LevelRectangularSlabHasAPanelPerEdgeAndTwoCaps) {
  struct Case {
    const char* name;
    double thickness;  // P1 relative to P0
    bool levelFlag;
  };
  // Either way the plate lies between the corners' level and P1's.
  const Case cases[] = {
      {"P1 below", -200, false},
      {"P1 below, far face laid level", -200, true},
      {"P1 above", 200, false},
      {"P1 above, far face laid level", 200, true},
  };
  const FPoint at(300, -400, 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(
        BuildSlab(LevelRectangle(c.thickness, at), 0, kScale, kLayer, &chain_, c.levelFlag, TessellationSettings{}), 1);
    Index* slab = Member();
    ASSERT_NE(slab, nullptr);
    const double low = at.z + std::min(0.0, c.thickness);
    const double high = at.z + std::max(0.0, c.thickness);

    const std::vector<SRectangle> panels = facetest::ReadPanels(slab);
    ASSERT_EQ(panels.size(), 4u);
    std::vector<double> widths;
    for (const SRectangle& panel : panels) {
      EXPECT_NEAR(panel.o[2], (low + high) / 2, 1e-6);
      EXPECT_NEAR(panel.r[1], 200, 1e-6);
      EXPECT_NEAR(panel.x[2], 0, 1e-9);  // upright
      widths.push_back(panel.r[0]);
      for (const Point3d& corner : PanelCorners(panel)) {
        EXPECT_GT(corner.x, at.x - 1e-6);
        EXPECT_LT(corner.x, at.x + 1000 + 1e-6);
        EXPECT_GT(corner.y, at.y - 1e-6);
        EXPECT_LT(corner.y, at.y + 700 + 1e-6);
      }
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_NEAR(widths[0], 700, 1e-6);
    EXPECT_NEAR(widths[1], 700, 1e-6);
    EXPECT_NEAR(widths[2], 1000, 1e-6);
    EXPECT_NEAR(widths[3], 1000, 1e-6);

    const std::vector<Face> faces = facetest::ReadFaces(slab);
    EXPECT_NEAR(AreaInPlane(faces, 2, low), 700000, 1e-3);
    EXPECT_NEAR(AreaInPlane(faces, 2, high), 700000, 1e-3);
    EXPECT_NEAR(
        AreaInPlane(faces, 2, low) + AreaInPlane(faces, 2, high),
        [&] {
          double all = 0;
          for (const Face& f : faces) all += facetest::FaceArea(f);
          return all;
        }(),
        1e-3);
    ExpectSolid(1000.0 * 700.0 * 200.0);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, ThicknessDirectionDecidesTheExtrusion) {
  // The thickness vector at `elevation` degrees (atan2(z, plan length)),
  // 200 long, in the plane of x and z. toFrame is any turn: the plain
  // extrusion is taken in the frame, the vertical one in drawing axes.
  struct Case {
    const char* name;
    double elevation;
    bool plain;
  };
  // Downward vectors fold over: an elevation of -e is the angle 180 - e.
  const Case cases[] = {
      {"20 degrees up", 20, true},
      {"20 degrees down (160)", -20, true},
      {"just under 30", 29.99, true},
      {"30 within the tolerance", 29.9995, false},
      {"150 within the tolerance", -29.9995, false},
      {"just over 150", -29.99, true},
      {"60 degrees up", 60, false},
      {"60 degrees down (120)", -60, false},
      {"straight down", -90, false},
  };
  Matrix4d toFrame, toWorld;
  MatrixRotateX(0.3, &toFrame);
  MatrixRotateX(-0.3, &toWorld);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double e = c.elevation * kPi / 180;
    const FPointArray frame = {FPoint(0, 0, 0), FPoint(200 * std::cos(e), 0, 200 * std::sin(e)), FPoint(0, 1000, 0),
                               FPoint(800, 1000, 0)};
    Matrix4d extrusion;
    BuildSlabExtrusion(frame, toFrame, toWorld, &extrusion, false);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(extrusion.m[r][k], r == k ? 1.0 : 0.0);
    }
    Point3d expected{0, 0, -200};
    if (!c.plain) {
      // The vertical thickness of a plate whose thickness vector stands at e.
      const double d = 200 / std::fabs(std::sin(e));
      expected = TransformedDirection(Point3d{0, 0, -d}, toFrame);
    }
    EXPECT_NEAR(extrusion.m[3][0], expected.x, 1e-6);
    EXPECT_NEAR(extrusion.m[3][1], expected.y, 1e-6);
    EXPECT_NEAR(extrusion.m[3][2], expected.z, 1e-6);
  }
}

TEST_F(SlabMembersTest, LevelFlagLaysTheFarFaceBelowTheLowestCorner) {
  Matrix4d toFrame, toWorld;
  MatrixRotateZ(0.4, &toFrame);
  MatrixRotateZ(-0.4, &toWorld);
  // Corners relative to P0 between z -50 and 300; thickness 200 straight
  // down: the far face lies at -250 in drawing axes, under every corner.
  const FPointArray frame = {FPoint(0, 0, 0), FPoint(0, 0, -200), FPoint(1000, 0, -50), FPoint(1000, 600, 300),
                             FPoint(0, 600, 300)};
  Matrix4d extrusion;
  BuildSlabExtrusion(frame, toFrame, toWorld, &extrusion, true);
  for (const FPoint& corner : frame) {
    const Point3d inFrame = TransformedPoint(Point3d{corner.x, corner.y, corner.z}, toFrame);
    const Point3d far = TransformedPoint(TransformedPoint(inFrame, extrusion), toWorld);
    EXPECT_NEAR(far.x, corner.x, 1e-6);
    EXPECT_NEAR(far.y, corner.y, 1e-6);
    EXPECT_NEAR(far.z, -250, 1e-6);
  }
}

TEST_F(SlabMembersTest, SlopedPlateIsClosedWithSlopedSides) {
  // A roof rising 500 over 1000 in y. 200 thick square to its plane, its
  // vertical thickness is 200 sqrt(5) / 2; 200 thick straight down, 200.
  const double squareVertical = 100 * std::sqrt(5.0);
  const FPoint square(0, 200 / std::sqrt(5.0), -400 / std::sqrt(5.0));
  const FPoint down(0, 0, -200);
  const FPoint at(100, 200, 1000);
  struct Case {
    const char* name;
    FPoint thickness;
    bool levelFlag;
    double vertical;
  };
  const Case cases[] = {
      {"square thickness, far face parallel", square, false, squareVertical},
      {"square thickness, far face level", square, true, squareVertical},
      {"thickness straight down, far face parallel", down, false, 200},
      {"thickness straight down, far face level", down, true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FPointArray roof =
        Shifted({FPoint(0, 0, 0), c.thickness, FPoint(1000, 0, 0), FPoint(1000, 1000, 500), FPoint(0, 1000, 500)}, at);
    ASSERT_EQ(BuildSlab(roof, 0, kScale, kLayer, &chain_, c.levelFlag, TessellationSettings{}), 1);
    Index* slab = Member();
    ASSERT_NE(slab, nullptr);
    // Level panels cannot follow a sloped edge: the sides are faces.
    EXPECT_TRUE(facetest::ReadPanels(slab).empty());
    for (const Face& f : facetest::ReadFaces(slab)) {
      for (const Point3d& p : f.points) {
        const double top = at.z + (p.y - at.y) / 2;
        // A level far face lies the vertical thickness below the lowest corner.
        const double bottom = c.levelFlag ? at.z - c.vertical : top - c.vertical;
        EXPECT_TRUE(std::fabs(p.z - top) < 1e-6 || std::fabs(p.z - bottom) < 1e-6) << p.x << " " << p.y << " " << p.z;
      }
    }
    // Plan area 1000 x 1000; mean height of the top above the lowest corner 250.
    ExpectSolid(1000.0 * 1000.0 * (c.levelFlag ? 250 + c.vertical : c.vertical));
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, ArcCornerBecomesPointsOnItsCircle) {
  // A triangle P0, P3, P4 with an arc from P0 through P2 to P3 bulging
  // below y 0. The circle has centre (500, 500) and radius 500 sqrt 2; the
  // arc spans 90 degrees.
  const double r = 500 * std::sqrt(2.0);
  const FPoint bulge(500, 500 - r, 0);
  const double area = 500000 + r * r / 2 * (kPi / 2 - 1);
  struct Case {
    const char* name;
    FPointArray outline;
    int arcMask;
  };
  const Case cases[] = {
      // Bit 1: the second corner (P2). Counter-clockwise outline.
      {"second corner", {FPoint(0, 0, 0), FPoint(0, 0, -200), bulge, FPoint(1000, 0, 0), FPoint(500, 1000, 0)}, 2},
      // The same outline clockwise: the arc is divided the other way round.
      {"second corner, clockwise",
       {FPoint(1000, 0, 0), FPoint(1000, 0, -200), bulge, FPoint(0, 0, 0), FPoint(500, 1000, 0)},
       2},
      // Bit 0: P0 itself, from the last corner to P2.
      {"first corner",
       {bulge, FPoint(bulge.x, bulge.y, -200), FPoint(1000, 0, 0), FPoint(500, 1000, 0), FPoint(0, 0, 0)},
       1},
  };
  const Point3d centre{500, 500, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildSlab(c.outline, c.arcMask, kScale, kLayer, &chain_, false, TessellationSettings{}), 1);
    Index* slab = Member();
    ASSERT_NE(slab, nullptr);
    const std::vector<Face> faces = facetest::ReadFaces(slab);
    EXPECT_NEAR(AreaInPlane(faces, 2, 0), area, area * 0.005);
    EXPECT_LT(AreaInPlane(faces, 2, 0), area);
    // One side panel per edge of the divided outline, the arc's chords
    // included; their ends are the outline's points: a straight corner or a
    // point of the arc.
    const std::vector<SRectangle> panels = facetest::ReadPanels(slab);
    EXPECT_GT(panels.size(), 5u);
    int onArc = 0;
    for (const SRectangle& panel : panels) {
      for (const Point3d& p : PanelCorners(panel)) {
        const bool corner = (std::fabs(p.x - 1000) < 1e-6 || std::fabs(p.x) < 1e-6 || std::fabs(p.x - 500) < 1e-6) &&
                            (std::fabs(p.y) < 1e-6 || std::fabs(p.y - 1000) < 1e-6);
        if (corner) continue;
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), r, 1e-6);
        EXPECT_LT(p.y, 0.0);
        ++onArc;
      }
    }
    EXPECT_GT(onArc, 0);
    double perimeter = 0;
    for (const SRectangle& panel : panels) perimeter += panel.r[0];
    const double exact = 2 * std::hypot(500.0, 1000.0) + r * kPi / 2;
    EXPECT_NEAR(perimeter, exact, exact * 0.002);
    ExpectSolid(area * 200);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, CornersWithinATenthMerge) {
  struct Case {
    const char* name;
    FPointArray outline;
    size_t corners;
  };
  const FPointArray base = LevelRectangle(-200, FPoint(0, 0, 0));
  auto with = [&](size_t after, const FPoint& extra) {
    FPointArray o = base;
    o.insert(o.begin() + after + 1, extra);
    return o;
  };
  const Case cases[] = {
      {"after the third corner", with(3, FPoint(1000.05, 700.08, 0)), 4},
      {"last onto the first", with(4, FPoint(0.05, -0.08, 0)), 4},
      {"last a tenth off the first", with(4, FPoint(0.1, -0.1, 0)), 4},
      {"just over a tenth", with(2, FPoint(1000.15, 350, 0)), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildSlab(c.outline, 0, kScale, kLayer, &chain_, false, TessellationSettings{}), 1);
    EXPECT_EQ(facetest::ReadPanels(chain_).size(), c.corners);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, MembersThatCannotBeBuiltMakeNothing) {
  const FPointArray bowTie = {FPoint(0, 0, 0), FPoint(0, 0, -200), FPoint(1000, 1000, 0), FPoint(1000, 0, 0),
                              FPoint(0, 1000, 0)};
  const FPointArray box = LevelRectangle(-200, FPoint(0, 0, 0));
  struct Case {
    const char* name;
    int (*build)(const FPointArray&, Index**);
    FPointArray outline;
  };
  auto slab = [](const FPointArray& o, Index** chain) {
    return BuildSlab(o, 0, kScale, kLayer, chain, false, TessellationSettings{});
  };
  auto extruded = [](const FPointArray& o, Index** chain) {
    return BuildExtrudedOutline(o, 0, kScale, kLayer, chain, TessellationSettings{});
  };
  auto panel = [](const FPointArray& o, Index** chain) { return BuildFixturePanel(o, kLayer, chain, false); };
  const Case cases[] = {
      {"slab crossing itself", slab, bowTie},
      {"slab of two points", slab, {box[0], box[1]}},
      {"extruded outline crossing itself", extruded, bowTie},
      {"extruded outline of three points", extruded, {box[0], box[1], box[2]}},
      {"panel of three points", panel, {box[0], box[1], box[2]}},
      {"panel of six points", panel, {box[0], box[1], box[2], box[3], box[4], FPoint(0, 300, 0)}},
      {"panel without thickness", panel, {box[0], box[0], box[2], box[3]}},
      {"panel with an edge of no length", panel, {box[0], box[1], box[0], box[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.build(c.outline, &chain_), 0);
    EXPECT_EQ(chain_, nullptr);
  }
}

TEST_F(SlabMembersTest, StoreFailureFreesTheNewEntity) {
  const FPointArray box = LevelRectangle(-200, FPoint(0, 0, 0));
  const FPointArray roof = {FPoint(0, 0, 0), FPoint(0, 100, -200), FPoint(1000, 0, 0), FPoint(1000, 1000, 500),
                            FPoint(0, 1000, 500)};
  const FPointArray panel = {FPoint(0, 0, 0), FPoint(0, -100, 0), FPoint(600, 0, 0), FPoint(600, 0, 300)};
  struct Case {
    const char* name;
    int (*build)(const FPointArray&, Index**);
    const FPointArray* outline;
  };
  const Case cases[] = {
      {"slab with panels",
       [](const FPointArray& o, Index** c) {
         return BuildSlab(o, 0, kScale, kLayer, c, false, TessellationSettings{});
       },
       &box},
      {"sloped slab",
       [](const FPointArray& o, Index** c) { return BuildSlab(o, 0, kScale, kLayer, c, true, TessellationSettings{}); },
       &roof},
      {"extruded outline",
       [](const FPointArray& o, Index** c) {
         return BuildExtrudedOutline(o, 0, kScale, kLayer, c, TessellationSettings{});
       },
       &box},
      {"panel", [](const FPointArray& o, Index** c) { return BuildFixturePanel(o, kLayer, c, false); }, &panel},
  };
  // Every store allocation in turn fails, until the member is built. Leaks
  // of the half-built entity show under the leak checker.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int allowed = 0;
    for (;; ++allowed) {
      ASSERT_LT(allowed, 1000);
      FailStoreAllocationsAfterForTest(allowed);
      const int result = c.build(*c.outline, &chain_);
      FailStoreAllocationsAfterForTest(-1);
      if (result == 1) break;
      EXPECT_EQ(result, 0);
      EXPECT_EQ(chain_, nullptr);
    }
    EXPECT_GT(allowed, 1);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, PanelIsOneBoxBetweenItsTwoEnds) {
  // Thickness 100 along -y from P0; ends raised by half of it.
  const FPoint e(0, -100, 0);
  struct End {
    Point3d centre, direction, normal;
    double width;
  };
  struct Case {
    const char* name;
    FPointArray outline;
    End a, b;
    double volume;  // 0: the ends are not parallel, no box to measure
  };
  const Case cases[] = {
      // End A 600 wide gives up one unit at its P0 side; end B stays.
      {"four points, end A narrowed",
       {FPoint(0, 0, 0), e, FPoint(600, 0, 0), FPoint(600, 0, 1.5)},
       {{299.5, -50, 0}, {1, 0, 0}, {0, 0, -1}, 599},
       {{600, -50, 0.75}, {0, 0, -1}, {-1, 0, 0}, 1.5},
       0},
      // End A too narrow: end B gives up the unit instead.
      {"four points, end B narrowed",
       {FPoint(0, 0, 0), e, FPoint(1.5, 0, 0), FPoint(1.5, 0, -600)},
       {{0.75, -50, 0}, {1, 0, 0}, {0, 0, -1}, 1.5},
       {{1.5, -50, -300.5}, {0, 0, 1}, {1, 0, 0}, 599},
       0},
      {"five points, ends as given",
       {FPoint(0, 0, 0), e, FPoint(600, 0, 0), FPoint(600, 0, 300), FPoint(0, 0, 300)},
       {{300, -50, 0}, {1, 0, 0}, {0, 0, -1}, 600},
       {{300, -50, 300}, {1, 0, 0}, {0, 0, -1}, 600},
       600.0 * 100.0 * 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildFixturePanel(c.outline, kLayer, &chain_, false), 1);
    Index* panel = Member();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(CountSubrecords(panel, kKindSrectangle2), 1);
    EXPECT_EQ(CountSubrecords(panel, kKindSpolyline), 0);
    SRectangle2 box{};
    ASSERT_EQ(GetSubrecord(panel, kKindSrectangle2, 1, &box), 0);
    EXPECT_EQ(box.atr, 0);
    EXPECT_EQ(box.sty, 0);
    for (int32_t l : box.l) EXPECT_EQ(l, 1);
    const End* ends[2] = {&c.a, &c.b};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "end A" : "end B");
      const SRectangle& s = box.s[k];
      const End& want = *ends[k];
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s.o[i], (&want.centre.x)[i], 1e-9);
        EXPECT_NEAR(s.x[i], (&want.direction.x)[i], 1e-9);
        EXPECT_NEAR(s.z[i], (&want.normal.x)[i], 1e-9);
      }
      EXPECT_NEAR(s.r[0], want.width, 1e-9);
      EXPECT_NEAR(s.r[1], 100, 1e-9);
    }
    if (c.volume > 0) ExpectSolid(c.volume);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, LevelExtrudedOutlineStandsBetweenTheTwoHeights) {
  struct Case {
    const char* name;
    double p1z;
  };
  // Corners at z 100; P1 gives the other height, above or below.
  const Case cases[] = {{"P1 above", 400}, {"P1 below", -200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The corners may stray a tenth from P0's level and still count as level.
    const FPointArray outline = {FPoint(20, 30, 100), FPoint(20, 30, c.p1z), FPoint(1020, 30, 100.1),
                                 FPoint(1020, 530, 100), FPoint(20, 530, 99.9)};
    ASSERT_EQ(BuildExtrudedOutline(outline, 0, kScale, kLayer, &chain_, TessellationSettings{}), 1);
    Index* member = Member();
    ASSERT_NE(member, nullptr);
    const double low = std::min(100.0, c.p1z);
    const double high = std::max(100.0, c.p1z);
    const std::vector<SRectangle> panels = facetest::ReadPanels(member);
    ASSERT_EQ(panels.size(), 4u);
    for (const SRectangle& panel : panels) {
      EXPECT_NEAR(panel.o[2], (low + high) / 2, 1e-9);
      EXPECT_NEAR(panel.r[1], high - low, 1e-9);
    }
    const std::vector<Face> faces = facetest::ReadFaces(member);
    EXPECT_NEAR(AreaInPlane(faces, 2, low), 500000, 1e-3);
    EXPECT_NEAR(AreaInPlane(faces, 2, high), 500000, 1e-3);
    ExpectSolid(500000 * (high - low));
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabMembersTest, UprightExtrudedOutlineIsBuiltInItsFrameAndPlacedAtP0) {
  // A 1000 x 500 outline standing in the plane y = 300, extruded 150
  // towards -y by P1.
  const FPoint at(500, 300, 1000);
  const FPointArray outline =
      Shifted({FPoint(0, 0, 0), FPoint(0, -150, 0), FPoint(1000, 0, 0), FPoint(1000, 0, 500), FPoint(0, 0, 500)}, at);
  ASSERT_EQ(BuildExtrudedOutline(outline, 0, kScale, kLayer, &chain_, TessellationSettings{}), 1);
  Index* member = Member();
  ASSERT_NE(member, nullptr);
  const std::vector<Face> faces = facetest::ReadFaces(member);
  EXPECT_NEAR(AreaInPlane(faces, 1, 300), 500000, 1e-3);
  EXPECT_NEAR(AreaInPlane(faces, 1, 150), 500000, 1e-3);
  const std::vector<SRectangle> panels = facetest::ReadPanels(member);
  ASSERT_EQ(panels.size(), 4u);
  for (const SRectangle& panel : panels) {
    EXPECT_NEAR(panel.r[1], 150, 1e-9);
    for (const Point3d& p : PanelCorners(panel)) {
      EXPECT_GT(p.x, 500 - 1e-6);
      EXPECT_LT(p.x, 1500 + 1e-6);
      EXPECT_GT(p.y, 150 - 1e-6);
      EXPECT_LT(p.y, 300 + 1e-6);
      EXPECT_GT(p.z, 1000 - 1e-6);
      EXPECT_LT(p.z, 1500 + 1e-6);
    }
  }
  ExpectSolid(1000.0 * 500.0 * 150.0);
}

}  // namespace
