// Port records of a converted part: one `loc`, `jktable` and `kazu` per
// port, in the order and shape the structure builders of each shape code
// expect.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Checks the records a part's ports leave on an entity before any structure is built from them. A
// test describes the part as points, connections and links, SetPart wraps it into a figure, and
// Build runs BuildPartPorts on entity_ under a shape code. The tests then read the n-th `loc`,
// `jktable` and `kazu`, which belong to the same port, and the `vec` records, which hold direction
// points. Point indices, links and CtrNo_A1 count from 0, while subrecords are read from 1, so
// port 1 is usually point 0. Records pile up on the entity, so a second build in one test needs a
// new one.
constexpr uint64_t kElement = 4711;
constexpr uint64_t kNone = ~uint64_t{0};

Point3d PortRecordsP(double x, double y, double z = 0.0) { return Point3d{x, y, z}; }

// Turned points carry the error of the system's pi (3.141592654).
void PortRecordsExpectPoint(const Point3d& actual, const Point3d& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

// Serves `loc` and `vec` alike, since both are read as a Vec3Record. EXPECT is used because the
// function has to return a value even after a failed read.
Point3d PortRecordsReadPoint(const Index* e, int32_t kind, int n) {
  Vec3Record r{};
  EXPECT_EQ(GetSubrecord(e, kind, n, &r), kDbOk) << "kind " << kind << " n " << n;
  return PortRecordsP(r.v[0], r.v[1], r.v[2]);
}

JktableRecord ReadLink(const Index* e, int n) {
  JktableRecord r{};
  EXPECT_EQ(GetSubrecord(e, kKindJktable, n, &r), kDbOk) << "jktable " << n;
  return r;
}

KazuRecord ReadSizes(const Index* e, int n) {
  KazuRecord r{};
  EXPECT_EQ(GetSubrecord(e, kKindKazu, n, &r), kDbOk) << "kazu " << n;
  return r;
}

// A pipe part (round connections) through the given points; `ports` are
// the point indices that are ports, each with diameter 20 + 10 x index.
ConveyancePartAttribute PortRecordsPipe(const std::vector<Point3d>& points, const std::vector<int>& ports) {
  ConveyancePartAttribute part;
  part.partCode = "TESTPART01";
  for (const Point3d& p : points) part.points.push_back(FPoint(p.x, p.y, p.z));
  for (const int n : ports) {
    ConveyanceRoundConnection c;
    c.own = n;
    c.partner = -1;
    // A different diameter per point shows which port a size came from: 20 for point 0, 30 for
    // point 1, 50 for point 3.
    c.diameter = 20.0 + 10.0 * n;
    c.value3 = 0.5;
    part.roundConnections.push_back(c);
  }
  return part;
}

// The fixed values 7, 8 and 9 all differ, so fields exchanged on their way to CtrNo_B1, CtrNo_B2
// and Setuzoku would be noticed. A negative value3 has a meaning of its own, see
// RunLengthDropsLinkedVertices.
ConveyanceLinkEntry Link(uint64_t element, int connection, int value3 = 7) {
  ConveyanceLinkEntry entry;
  entry.element = element;
  entry.value3 = value3;
  entry.value4 = 8;
  entry.connection = connection;
  entry.value6 = 9;
  return entry;
}

class PortRecordsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    converttest::ConverterFixture::SetUp();
    entity_ = AllocEntity();
  }
  void TearDown() override {
    FreeEntity(entity_);
    converttest::ConverterFixture::TearDown();
  }
  // Writes the part into the field list of a figure attribute, the form BuildPartPorts takes it
  // in. The tests add their links and connections before this call, because the fields are
  // produced from the part here.
  void SetPart(const ConveyancePartAttribute& part) {
    figure_ = std::make_unique<OTEntityProperty>();
    figure_->classCode = kConveyancePartAttributeKind;
    figure_->category = 2;
    figure_->elementNumber = kElement;
    auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
    AddConveyancePartFields(part, &attribute->fields);
    figure_->attributes.push_back(std::move(attribute));
  }
  // Returns 0 when the ports were built and 1 when the shape code refuses the part.
  int Build(int k) { return converter_.Conveyance().BuildPartPorts(entity_, figure_.get(), k); }
  int Count(int32_t kind) const { return CountSubrecords(entity_, kind); }

  Index* entity_ = nullptr;
  std::unique_ptr<OTEntityProperty> figure_;
};

TEST_F(PortRecordsTest, AddPartPortWritesAPortOrADirectionPoint) {
  ConveyancePartAttribute part =
      PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(50, 50, 5), PortRecordsP(100, 0)}, {0, 2});
  part.links.push_back(Link(99, 2));
  SetPart(part);

  ASSERT_EQ(converter_.Conveyance().AddPartPort(entity_, figure_.get(), 2), 0);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 1), PortRecordsP(100, 0), "port position");
  // The link named point 2, so its element 99 becomes GrpNo_B of this port, while GrpNo_A is the
  // figure's own element number. CtrNo_A2 is the connection's partner, -1 here.
  const JktableRecord link = ReadLink(entity_, 1);
  EXPECT_EQ(link.GrpNo_A, kElement);
  EXPECT_EQ(link.GrpNo_B, 99u);
  EXPECT_EQ(link.CtrNo_A1, 2);
  EXPECT_EQ(link.CtrNo_A2, -1);
  EXPECT_EQ(link.CtrNo_B1, 7);
  EXPECT_EQ(link.CtrNo_B2, 8);
  EXPECT_EQ(link.Setuzoku, 9);
  const KazuRecord sizes = ReadSizes(entity_, 1);
  EXPECT_DOUBLE_EQ(sizes.dat[0], 40.0);
  EXPECT_DOUBLE_EQ(sizes.dat[9], -1.0);

  // Point 1 has no connection of its own: a direction point only.
  ASSERT_EQ(converter_.Conveyance().AddPartPort(entity_, figure_.get(), 1), 0);
  EXPECT_EQ(Count(kKindLoc), 1);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindVec, 1), PortRecordsP(50, 50, 5), "direction point");

  // Three points allow the indices 0 to 2, so both neighbours of that range are refused. A figure
  // without a part attribute is refused as well.
  EXPECT_EQ(converter_.Conveyance().AddPartPort(entity_, figure_.get(), 3), 1);
  EXPECT_EQ(converter_.Conveyance().AddPartPort(entity_, figure_.get(), -1), 1);
  OTEntityProperty bare;
  EXPECT_EQ(converter_.Conveyance().AddPartPort(entity_, &bare, 0), 1);
  EXPECT_EQ(converter_.Conveyance().BuildPartPorts(entity_, &bare, 0), 1);
}

TEST_F(PortRecordsTest, StraightRunGivesInteriorPortsTheFirstSizes) {
  SetPart(
      PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0), PortRecordsP(200, 0), PortRecordsP(300, 0)}, {0, 3}));
  // Points 1 and 2 have no connection, yet under this code they become ports with records of their
  // own and not direction points, as the zero `vec` count at the end confirms.
  ASSERT_EQ(Build(1), 0);
  ASSERT_EQ(Count(kKindLoc), 4);
  ASSERT_EQ(Count(kKindKazu), 4);
  ASSERT_EQ(Count(kKindJktable), 4);
  for (int i = 1; i <= 4; ++i)
    PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, i), PortRecordsP(100.0 * (i - 1), 0), "loc");
  for (const int i : {2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(ReadSizes(entity_, i).dat[0], 20.0);  // the first port's
    const JktableRecord link = ReadLink(entity_, i);
    EXPECT_EQ(link.GrpNo_A, kNone);
    EXPECT_EQ(link.GrpNo_B, kNone);
    // An interior port carries its own point index and names the port before it: for i = 2 that is
    // 1 and 0, for i = 3 it is 2 and 1.
    EXPECT_EQ(link.CtrNo_A1, i - 1);
    EXPECT_EQ(link.CtrNo_A2, i - 2);
    EXPECT_EQ(link.CtrNo_B1, -1);
  }
  EXPECT_DOUBLE_EQ(ReadSizes(entity_, 4).dat[0], 50.0);
  EXPECT_EQ(Count(kKindVec), 0);
}

TEST_F(PortRecordsTest, RunLengthDropsLinkedVertices) {
  // One link entry with a negative code: the run ends one point early.
  ConveyancePartAttribute part =
      PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0), PortRecordsP(200, 0), PortRecordsP(300, 0)}, {0, 2});
  // The negative value3 shortens the run by one: four points less one leave three ports, and the
  // last of them is point 2 at x = 200.
  part.links.push_back(Link(55, 3, -1));
  SetPart(part);
  ASSERT_EQ(Build(51), 0);
  EXPECT_EQ(Count(kKindLoc), 3);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 3), PortRecordsP(200, 0), "last port");

  // Two points with one of them dropped leave no run.
  FreeEntity(entity_);
  entity_ = AllocEntity();
  ConveyancePartAttribute shortRun = PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0, 1});
  shortRun.links.push_back(Link(55, 1, -3));
  SetPart(shortRun);
  EXPECT_EQ(Build(1), 1);
}

TEST_F(PortRecordsTest, PairedRunOfShapeFourIsSizedBySecondSize) {
  // No round connections are given, so the sizes can come only from the pairs added below. The
  // middle point has no pair and still has to get 15.88.
  ConveyancePartAttribute part = PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0), PortRecordsP(200, 0)}, {});
  for (const int n : {0, 2}) {
    ConveyancePairConnection c;
    c.own = n;
    c.partner = -1;
    c.size1 = 9.52;
    c.size2 = 15.88;
    part.pairConnections.push_back(c);
  }
  SetPart(part);
  ASSERT_EQ(Build(4), 0);
  ASSERT_EQ(Count(kKindKazu), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(ReadSizes(entity_, i).dat[0], 15.88) << i;
}

TEST_F(PortRecordsTest, MiddlePortInFrontOfTwoPorts) {
  SetPart(PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0, 1}));
  // The new port lies halfway, (0 + 100) / 2 = 50, and takes the first place, so the old ports
  // move from 1 and 2 to 2 and 3.
  ASSERT_EQ(Build(24), 0);
  ASSERT_EQ(Count(kKindLoc), 3);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 1), PortRecordsP(50, 0), "middle");
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 2), PortRecordsP(0, 0), "old first");
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 3), PortRecordsP(100, 0), "old second");
  const JktableRecord middle = ReadLink(entity_, 1);
  EXPECT_EQ(middle.GrpNo_B, kNone);
  EXPECT_EQ(middle.CtrNo_A1, 0);
  EXPECT_EQ(middle.CtrNo_A2, -1);
  EXPECT_EQ(ReadLink(entity_, 2).CtrNo_A1, 1);
  // Each old port now names number 0, the middle port, as its partner, and its own number has gone
  // up by one. The middle port takes the first port's diameter of 20.
  EXPECT_EQ(ReadLink(entity_, 2).CtrNo_A2, 0);
  EXPECT_EQ(ReadLink(entity_, 3).CtrNo_A1, 2);
  EXPECT_EQ(ReadLink(entity_, 3).CtrNo_A2, 0);
  EXPECT_DOUBLE_EQ(ReadSizes(entity_, 1).dat[0], 20.0);
  EXPECT_DOUBLE_EQ(ReadSizes(entity_, 2).dat[0], 20.0);
  EXPECT_DOUBLE_EQ(ReadSizes(entity_, 3).dat[0], 30.0);
}

TEST_F(PortRecordsTest, MiddlePortNeedsTwoPorts) {
  // Point 1 has no connection here, which leaves one port and nothing to put a middle between.
  SetPart(PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0}));
  EXPECT_EQ(Build(64), 1);
}

TEST_F(PortRecordsTest, ShapeEightyTwoNeedsAConnectedPort) {
  struct Case {
    const char* name;
    bool linked;
    int result;
  };
  for (const Case& c : {Case{"both open", false, 1}, Case{"one connected", true, 0}}) {
    SCOPED_TRACE(c.name);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    // Point 0 is a direction point; ports from point 1 on.
    ConveyancePartAttribute part =
        PortRecordsPipe({PortRecordsP(0, 5), PortRecordsP(0, 0), PortRecordsP(100, 0)}, {1, 2});
    // The link to element 77 at point 2 is the one difference between the two cases, so it alone
    // decides between refusal and success.
    if (c.linked) part.links.push_back(Link(77, 2));
    SetPart(part);
    ASSERT_EQ(Build(82), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(Count(kKindLoc), 2);
    // Both connections were given partner -1; the build makes the two ports name each other by
    // point index.
    EXPECT_EQ(ReadLink(entity_, 1).CtrNo_A2, 2);
    EXPECT_EQ(ReadLink(entity_, 2).CtrNo_A2, 1);
    EXPECT_EQ(Count(kKindVec), 0);  // point 0 is not read for this shape
  }
}

TEST_F(PortRecordsTest, PortOrderByShapeCode) {
  struct Case {
    const char* name;
    int k;
    std::vector<Point3d> locs;  // expected, in order
  };
  // The points lie 10 apart and the diameters grow by 10, so the size expected for a port is 20
  // plus its x: the point at 30 has 50.
  const std::vector<Point3d> points = {PortRecordsP(0, 0), PortRecordsP(10, 0), PortRecordsP(20, 0),
                                       PortRecordsP(30, 0)};
  // In the case names points count from 0 and ports from 1. Under 20 the exchanged ports 2 and 3
  // are points 1 and 2; under 23 the removed port 3 is point 2.
  const Case cases[] = {
      {"plain", 10, {PortRecordsP(0, 0), PortRecordsP(10, 0), PortRecordsP(20, 0), PortRecordsP(30, 0)}},
      {"run first, point 0 last",
       12,
       {PortRecordsP(10, 0), PortRecordsP(20, 0), PortRecordsP(30, 0), PortRecordsP(0, 0)}},
      {"from point 2, then point 1", 14, {PortRecordsP(20, 0), PortRecordsP(30, 0), PortRecordsP(10, 0)}},
      {"ports 2 and 3 exchanged",
       20,
       {PortRecordsP(0, 0), PortRecordsP(20, 0), PortRecordsP(10, 0), PortRecordsP(30, 0)}},
      {"point 0 and point 3", 22, {PortRecordsP(0, 0), PortRecordsP(30, 0)}},
      {"port 3 removed", 23, {PortRecordsP(0, 0), PortRecordsP(10, 0), PortRecordsP(30, 0)}},
      {"one more from the last point",
       93,
       {PortRecordsP(0, 0), PortRecordsP(10, 0), PortRecordsP(20, 0), PortRecordsP(30, 0), PortRecordsP(30, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    SetPart(PortRecordsPipe(points, {0, 1, 2, 3}));
    ASSERT_EQ(Build(c.k), 0);
    // ASSERT, because the loop below reads as many records as the case expects.
    ASSERT_EQ(Count(kKindLoc), static_cast<int>(c.locs.size()));
    EXPECT_EQ(Count(kKindKazu), static_cast<int>(c.locs.size()));
    for (size_t i = 0; i < c.locs.size(); ++i) {
      PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, static_cast<int>(i) + 1), c.locs[i], "loc");
      // Sizes and connection records travel with their point.
      EXPECT_DOUBLE_EQ(ReadSizes(entity_, static_cast<int>(i) + 1).dat[0], 20.0 + c.locs[i].x);
    }
  }
}

TEST_F(PortRecordsTest, ValveCodesAddAPortAtPointZero) {
  ConveyancePartAttribute part =
      PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(10, 0), PortRecordsP(20, 0)}, {0, 1, 2});
  // The part code brings the extra port, not the shape: under the same code 10 the part in the
  // test above gets just one port per point.
  part.partCode = "ZBNTSFV200";
  SetPart(part);
  ASSERT_EQ(Build(10), 0);
  ASSERT_EQ(Count(kKindLoc), 4);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 4), PortRecordsP(0, 0), "extra port");
}

TEST_F(PortRecordsTest, EndPartFoldsItsSecondPortIntoADirection) {
  ConveyancePartAttribute part =
      PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(0, 0, 50), PortRecordsP(100, 0)}, {0, 2});
  part.links.push_back(Link(31, 0));
  SetPart(part);
  // The part starts with two ports and one direction point. Port 2 gives up its three records and
  // becomes the first `vec`, ahead of the direction that was there before, so the order of the two
  // matters.
  ASSERT_EQ(Build(16), 0);
  EXPECT_EQ(Count(kKindLoc), 1);
  EXPECT_EQ(Count(kKindJktable), 1);
  EXPECT_EQ(Count(kKindKazu), 1);
  ASSERT_EQ(Count(kKindVec), 2);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindVec, 1), PortRecordsP(100, 0), "old port 2");
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindVec, 2), PortRecordsP(0, 0, 50), "old first direction");

  FreeEntity(entity_);
  entity_ = AllocEntity();
  // The same points without the link: port 1 is open, and the part is refused.
  SetPart(PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(0, 0, 50), PortRecordsP(100, 0)}, {0, 2}));  // port 1 open
  EXPECT_EQ(Build(19), 1);
}

TEST_F(PortRecordsTest, ShapeTwentyFiveMovesPortOneOntoAConnectedPortTwo) {
  ConveyancePartAttribute part = PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0, 1});
  // The link sits on point 1, which is port 2. Port 1 then takes the position (100, 0); without a
  // link there the build returns 1.
  part.links.push_back(Link(31, 1));
  SetPart(part);
  ASSERT_EQ(Build(25), 0);
  PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 1), PortRecordsP(100, 0), "moved");

  FreeEntity(entity_);
  entity_ = AllocEntity();
  SetPart(PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0, 1}));
  EXPECT_EQ(Build(25), 1);
}

TEST_F(PortRecordsTest, EndCapTurnsItsDirection) {
  // `first` and `second` are the direction points expected afterwards. Under 33 the first is the
  // old port 1, and the second is the last given direction turned about the port axis: +90 degrees
  // about +X take (0, 10, 0) to (0, 0, 10), -90 degrees to (0, 0, -10). Under 32 the direction is
  // not turned, and the first point lies 50 past port 2, at x = 150.
  struct Case {
    const char* name;
    int k;
    std::vector<Point3d> directions;
    int result;
    Point3d first, second;
  };
  // Axis from port 1 (0,0,0) to port 2 (100,0,0) along +X.
  const Case cases[] = {
      {"33, one direction: +90 degrees", 33, {PortRecordsP(0, 10, 0)}, 0, PortRecordsP(0, 0), PortRecordsP(0, 0, 10)},
      {"33, two directions: -90 degrees",
       33,
       {PortRecordsP(5, 5, 5), PortRecordsP(0, 10, 0)},
       0,
       PortRecordsP(0, 0),
       PortRecordsP(0, 0, -10)},
      {"33, three directions",
       33,
       {PortRecordsP(1, 1), PortRecordsP(2, 2), PortRecordsP(0, 10, 0)},
       1,
       PortRecordsP(0, 0),
       PortRecordsP(0, 0)},
      {"32: beyond port 2", 32, {PortRecordsP(0, 10, 0)}, 0, PortRecordsP(150, 0), PortRecordsP(0, 10, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    std::vector<Point3d> points = {PortRecordsP(0, 0), PortRecordsP(100, 0)};
    // The directions follow the two ports as points without a connection, so they are read as
    // direction points.
    points.insert(points.end(), c.directions.begin(), c.directions.end());
    ConveyancePartAttribute part = PortRecordsPipe(points, {0, 1});
    part.links.push_back(Link(31, 1));
    SetPart(part);
    ASSERT_EQ(Build(c.k), c.result);
    if (c.result != 0) continue;
    ASSERT_EQ(Count(kKindLoc), 1);
    PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 1), PortRecordsP(100, 0), "port 2 is port 1 now");
    PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindVec, 1), c.first, "first direction");
    PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindVec, 2), c.second, "second direction");
  }

  FreeEntity(entity_);
  entity_ = AllocEntity();
  // Without a link port 2 is open, and the cap is refused even though it has the one direction it
  // needs.
  SetPart(PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0), PortRecordsP(0, 10)}, {0, 1}));  // port 2 open
  EXPECT_EQ(Build(33), 1);
}

TEST_F(PortRecordsTest, RouteStubsTurnTheirDirectionsIntoPorts) {
  struct Case {
    int k;
    double first, second;
  };
  for (const Case& c : {Case{92, 300.0, 120.0}, Case{91, 40.0, 0.0}}) {
    SCOPED_TRACE(c.k);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    // No connections at all, so both points start out as directions and have to end up as ports
    // with no `vec` left over.
    ConveyancePartAttribute part = PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(500, 0)}, {});
    part.shapeValues[1] = 300.0;
    part.shapeValues[2] = 120.0;
    SetPart(part);
    ASSERT_EQ(Build(c.k), 0);
    EXPECT_EQ(Count(kKindVec), 0);
    ASSERT_EQ(Count(kKindLoc), 2);
    for (int i = 1; i <= 2; ++i) {
      const JktableRecord link = ReadLink(entity_, i);
      EXPECT_EQ(link.GrpNo_A, kElement);
      EXPECT_EQ(link.GrpNo_B, kNone);
      EXPECT_EQ(link.CtrNo_A1, i - 1);
      // Each end names the other: 1 for the first record and 0 for the second.
      EXPECT_EQ(link.CtrNo_A2, 2 - i);
      const KazuRecord sizes = ReadSizes(entity_, i);
      // Under 92 the sizes are the shape values 300 and 120 set above; under 91 those are not used
      // and the sizes are 40 and 0.
      EXPECT_DOUBLE_EQ(sizes.dat[0], c.first);
      EXPECT_DOUBLE_EQ(sizes.dat[1], c.second);
      EXPECT_DOUBLE_EQ(sizes.dat[2], -1.0);
    }
    PortRecordsExpectPoint(PortRecordsReadPoint(entity_, kKindLoc, 2), PortRecordsP(500, 0), "second stub end");
  }
}

TEST_F(PortRecordsTest, LinksOfNoPointBecomeExtraConnectionRecords) {
  ConveyancePartAttribute part = PortRecordsPipe({PortRecordsP(0, 0), PortRecordsP(100, 0)}, {0, 1});
  part.links.push_back(Link(501, 1));
  // The part has points 0 and 1 only, so connection 2 matches no point, and neither does the -1
  // below. Link 501 does match point 1 and goes into that port's own record.
  part.links.push_back(Link(502, 2, 17));
  part.links.push_back(Link(503, -1, 18));
  SetPart(part);
  ASSERT_EQ(Build(0), 0);
  EXPECT_EQ(Count(kKindLoc), 2);
  // Two ports and two unmatched links make four `jktable` records against two `loc`. The extra
  // ones follow the ports in link order, so code that pairs the records by number has to stop at
  // the `loc` count.
  ASSERT_EQ(Count(kKindJktable), 4);
  EXPECT_EQ(ReadLink(entity_, 2).GrpNo_B, 501u);
  const uint64_t elements[2] = {502, 503};
  const int codes[2] = {17, 18};
  for (int i = 0; i < 2; ++i) {
    const JktableRecord extra = ReadLink(entity_, 3 + i);
    EXPECT_EQ(extra.GrpNo_A, kElement);
    EXPECT_EQ(extra.GrpNo_B, elements[i]);
    EXPECT_EQ(extra.CtrNo_A1, -1);
    EXPECT_EQ(extra.CtrNo_A2, -1);
    EXPECT_EQ(extra.CtrNo_B1, codes[i]);
    EXPECT_EQ(extra.CtrNo_B2, 8);
    EXPECT_EQ(extra.Setuzoku, 9);
  }
}

}  // namespace
