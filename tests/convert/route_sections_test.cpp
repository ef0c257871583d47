// What the duct builders need from the part structures: every duct route
// gets its axis, width and height lines when its structure is built; a
// route carries only the links of fittings drawn on its part, not the
// record of its part's last port; and the route and node chains of the
// route building are found by id while the conversion's work-chain maps
// are on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/conveyance_converter.h"
#include "convert/route_builder.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

constexpr int kRouteSectionsRectDuct = 101;
constexpr int kRouteSectionsPipe = 1;

class RouteSectionsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetMaterialClass(kRouteSectionsRectDuct, 3, kMaterialClassRectDuct);
    SetMaterialClass(kRouteSectionsPipe, 3, 0x0001);
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    ConverterFixture::TearDown();
  }

  // A route of the material and sizes along the line a-b, put in front of
  // the test's chain.
  Index* Route(int material, double width, double height, const Point3d& a, const Point3d& b) {
    Index* route = nullptr;
    EXPECT_EQ(CreateEntity(91, 1, 1, 1, &route), 0);
    EXPECT_EQ(AssignEntityNumbers(route), 0);
    PLine line{};
    PointToArray(a, line.s);
    PointToArray(b, line.e);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    KsizehiRecord sizes{};
    sizes.ksize[0] = width;
    sizes.ksize[1] = height;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    LinkEntityChain(&chain_, route);
    return route;
  }
  static void Line(const Index* route, int n, Point3d* a, Point3d* b) {
    PLine line{};
    ASSERT_EQ(GetSubrecord(route, kKindPline, n, &line), 0);
    *a = PointFromArray(line.s);
    *b = PointFromArray(line.e);
  }
  static void ExpectNear(const Point3d& p, const Point3d& q) {
    EXPECT_NEAR(p.x, q.x, 1e-6);
    EXPECT_NEAR(p.y, q.y, 1e-6);
    EXPECT_NEAR(p.z, q.z, 1e-6);
  }

  Index* chain_ = nullptr;
};

// A level rectangular duct 400 x 200: the axis is the drawn line itself
// (the drawn line is the duct's centre line), the width line lies level
// and square to it, the height line upright, both through its middle.
TEST_F(RouteSectionsTest, DuctRouteGetsItsAxisWidthAndHeightLines) {
  Index* duct = Route(kRouteSectionsRectDuct, 400.0, 200.0, {0, 0, 3000}, {1000, 0, 3000});
  ASSERT_EQ(converter_.Routes().OrientRouteSection(duct, nullptr), 0);
  ASSERT_EQ(CountSubrecords(duct, kKindPline), 4);
  Point3d a, b;
  Line(duct, 2, &a, &b);
  ExpectNear(a, {0, 0, 3000});
  ExpectNear(b, {1000, 0, 3000});
  Line(duct, 3, &a, &b);
  EXPECT_NEAR(GetDistance3D(a, b), 400.0, 1e-6);
  EXPECT_NEAR(a.x, 500.0, 1e-6);
  EXPECT_NEAR(b.x, 500.0, 1e-6);
  EXPECT_NEAR(a.z, 3000.0, 1e-6);
  EXPECT_NEAR(b.z, 3000.0, 1e-6);
  Line(duct, 4, &a, &b);
  EXPECT_NEAR(std::fabs(a.z - b.z), 200.0, 1e-6);
  EXPECT_NEAR(a.x, 500.0, 1e-6);
  EXPECT_NEAR(a.y, 0.0, 1e-6);

  // Built again after the line moved: still four lines, at the new place.
  PLine moved{};
  moved.e[0] = 2000.0;
  ASSERT_EQ(ReplaceSubrecord(duct, kKindPline, 1, &moved), 0);
  ASSERT_EQ(converter_.Routes().OrientRouteSection(duct, nullptr), 0);
  ASSERT_EQ(CountSubrecords(duct, kKindPline), 4);
  Line(duct, 3, &a, &b);
  EXPECT_NEAR(a.x, 1000.0, 1e-6);
}

// A pipe keeps its drawn line only; the refusal is the section builder's.
TEST_F(RouteSectionsTest, PipeRouteKeepsItsLineOnly) {
  Index* pipe = Route(kRouteSectionsPipe, 50.0, 0.0, {0, 0, 0}, {1000, 0, 0});
  EXPECT_EQ(converter_.Routes().OrientRouteSection(pipe, nullptr), kRouteNotRectOrRoundDuct);
  EXPECT_EQ(CountSubrecords(pipe, kKindPline), 1);
}

// A riser takes the width direction of the level route of its structure,
// in whichever order the chain holds them.
TEST_F(RouteSectionsTest, RiserFollowsTheLevelRouteOfItsChain) {
  for (const bool riserFirst : {true, false}) {
    SCOPED_TRACE(riserFirst);
    FreeEntityChain(chain_);
    chain_ = nullptr;
    Index* riser = nullptr;
    if (!riserFirst) riser = Route(kRouteSectionsRectDuct, 400.0, 200.0, {0, 0, 0}, {0, 0, 1000});
    Index* level = Route(kRouteSectionsRectDuct, 400.0, 200.0, {0, 0, 0}, {0, 1000, 0});
    if (riserFirst) riser = Route(kRouteSectionsRectDuct, 400.0, 200.0, {0, 0, 0}, {0, 0, 1000});
    EXPECT_EQ(converter_.Routes().OrientRouteSections(chain_), 0);
    ASSERT_EQ(CountSubrecords(level, kKindPline), 4);
    ASSERT_EQ(CountSubrecords(riser, kKindPline), 4);
    Point3d a{}, b{};
    Line(level, 3, &a, &b);
    EXPECT_NEAR(std::fabs(a.x - b.x), 400.0, 1e-9) << "the level route's width runs across it, along x";
    Line(riser, 3, &a, &b);
    EXPECT_NEAR(std::fabs(a.x - b.x), 400.0, 1e-6) << "the riser's width follows";
    EXPECT_NEAR(a.y, b.y, 1e-6);
  }
}

// A part written the way its ports are written (per port: sizes, link,
// position) with one further link that belongs to no port: the route gets
// that link only, and its sections.
TEST_F(RouteSectionsTest, RouteCarriesOnlyTheLinksOfFittingsDrawnOnIt) {
  Index* part = nullptr;
  ASSERT_EQ(CreateEntity(92, 1, 1, 1, &part), 0);
  const Point3d points[2] = {{0, 0, 0}, {2000, 0, 0}};
  for (int i = 0; i < 2; ++i) {
    KazuRecord k{};
    k.dat[0] = 400.0;
    k.dat[1] = 200.0;
    JktableRecord j{};
    j.GrpNo_A = 5000;
    j.GrpNo_B = 6000 + static_cast<uint64_t>(i);  // the neighbour at this port
    j.CtrNo_A1 = i;
    j.CtrNo_A2 = 1 - i;
    Vec3Record loc{};
    PointToArray(points[i], loc.v);
    ASSERT_EQ(AddSubrecords(part, kKindKazu, {&k}), 0);
    ASSERT_EQ(AddSubrecords(part, kKindJktable, {&j}), 0);
    ASSERT_EQ(AddSubrecords(part, kKindLoc, {&loc}), 0);
  }
  JktableRecord drawnOn{};
  drawnOn.GrpNo_A = 5000;
  drawnOn.GrpNo_B = 7000;  // a fitting drawn on the duct
  drawnOn.CtrNo_A1 = -1;
  drawnOn.CtrNo_A2 = -1;
  ASSERT_EQ(AddSubrecords(part, kKindJktable, {&drawnOn}), 0);
  KtypeRecord kt{};
  JktypeRecord jk{};
  jk.dat[jktype_field::kMaterial] = kRouteSectionsRectDuct;
  const double size = 200.0;
  ASSERT_EQ(AddSubrecords(part, kKindKtype, {&kt}), 0);
  ASSERT_EQ(AddSubrecords(part, kKindJktype, {&jk}), 0);
  ASSERT_EQ(AddSubrecords(part, kKindSize, {&size}), 0);

  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(0, part, &chain_), 0);
  FreeEntity(part);
  std::vector<Index*> routes;
  for (Index* e = chain_; e != nullptr; e = e->next) {
    if (e->classNo == 91) routes.push_back(e);
  }
  ASSERT_EQ(routes.size(), 1u);
  ASSERT_EQ(CountSubrecords(routes[0], kKindJktable), 1);
  JktableRecord carried{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindJktable, 1, &carried), 0);
  EXPECT_EQ(carried.GrpNo_B, 7000u);
  EXPECT_EQ(CountSubrecords(routes[0], kKindPline), 4) << "the inline structure orients its route";
}

// Two routes in line, each from its own part, meet at a point where each
// has an end node; their links mirror each other. With the work-chain maps
// on (as during a read), the join finds the routes behind the head of the
// chain: the pass-through node goes and one route runs on through.
TEST_F(RouteSectionsTest, AdjacentPartsJoinWhileTheWorkChainMapsAreOn) {
  const bool wasOn = SetEntityDataMapsEnabled(true);
  struct Part {
    Index* route;
    Index* far;   // the end node away from the joint
    Index* near;  // the end node at the joint
  };
  std::vector<Part> parts;
  const double xs[2][2] = {{0.0, 1000.0}, {2000.0, 1000.0}};
  for (int i = 0; i < 2; ++i) {
    Part p{};
    p.route = Route(kRouteSectionsPipe, 50.0, 50.0, {xs[i][0], 0, 0}, {xs[i][1], 0, 0});
    UnlinkEntity(&chain_, p.route);
    for (Index** node : {&p.far, &p.near}) {
      ASSERT_EQ(CreateEntity(92, 1, 1, 1, node), 0);
      ASSERT_EQ(AssignEntityNumbers(*node), 0);
      PPoint at{};
      at.p[0] = node == &p.far ? xs[i][0] : xs[i][1];
      ASSERT_EQ(AddSubrecords(*node, kKindPpoint, {&at}), 0);
    }
    MkanRecord link{};
    link.kanidx = EntityIdOf(*p.route);
    ASSERT_EQ(AddSubrecords(p.far, kKindMkan, {&link}), 0);
    ASSERT_EQ(AddSubrecords(p.near, kKindEkan, {&link}), 0);
    BidxRecord bidx{};
    bidx.ino[2] = EntityIdOf(*p.far);
    bidx.ino[3] = EntityIdOf(*p.near);
    ASSERT_EQ(AddSubrecords(p.route, kKindBidx, {&bidx}), 0);
    parts.push_back(p);
  }
  for (int i = 0; i < 2; ++i) {
    JktableRecord j{};
    j.GrpNo_A = 100 + static_cast<uint64_t>(i);
    j.GrpNo_B = 101 - static_cast<uint64_t>(i);
    Vec3Record loc{};
    loc.v[0] = 1000.0;
    ASSERT_EQ(AddSubrecords(parts[i].near, kKindJktable, {&j}), 0);
    ASSERT_EQ(AddSubrecords(parts[i].near, kKindLoc, {&loc}), 0);
  }
  // Converted parts in the order a read leaves them: nodes and routes of
  // each part, the first part last.
  for (const Part& p : parts) {
    for (Index* e : {p.route, p.far, p.near}) LinkEntityChain(&converter_.Context().m_convertedParts, e);
  }
  converter_.Routes().BuildRoutes();
  SetEntityDataMapsEnabled(wasOn);

  int routes = 0;
  int nodes = 0;
  double length = 0.0;
  for (Index* e = converter_.Context().m_resultChain; e != nullptr; e = e->next) {
    if (e->classNo == 92) ++nodes;
    if (e->classNo != 91) continue;
    ++routes;
    Point3d a, b;
    Line(e, 1, &a, &b);
    length = GetDistance3D(a, b);
  }
  EXPECT_EQ(routes, 1);
  EXPECT_EQ(nodes, 2);
  EXPECT_NEAR(length, 2000.0, 1e-6);
}

}  // namespace
