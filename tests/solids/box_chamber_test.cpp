// Boxes and chambers with ducts leading in from three sides: the box from
// the frame route and its offsets, flanges that narrow it, hatching, the
// measuring segments, the label, one port line per connected route with
// its id written into the fitting's links, and refusals.
#include "solids/fittings/box_chamber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/jtext.h"
#include "platform/text.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/value_records.h"
#include "tests/solids/inline_fitting_fixture.h"

namespace {

using namespace inlinetest;

constexpr int32_t kBoxType = 14001;
constexpr int32_t kChamberType = 18001;
constexpr int32_t kFlangelessPart = 503;

class BoxChamberTest : public InlineFittingFixture {
 protected:
  // The box: 600 wide along +y, 1200 long along +x, 400 high along +z,
  // its centre 600 along the frame route's axis from the anchor at the
  // origin, so that it spans x = 0..1200. Ducts: r0 leaves along -x from
  // x = 0 (it starts at the fitting), r1 comes from +x, r2 from +y.
  void SetUp() override {
    InlineFittingFixture::SetUp();
    SetDuctTypeKind(kBoxType, 14);
    SetDuctTypeKind(kChamberType, 18);
    SetMaterialClass(kFlangelessPart, 0, 0x200);
    work_.ductType = kChamberType;
    work_.param[box_chamber_param::kWidth] = 600;
    work_.param[box_chamber_param::kLength] = 1200;
    work_.param[box_chamber_param::kHeight] = 400;
    work_.param[box_chamber_param::kOffsetLength] = 600;
    RouteRecord& frame = SetRoute(kMainRouteSlot, kRectMaterial, 300, 200);
    frame.sizeLineA[0] = P(0, 150, 0);
    frame.sizeLineA[1] = P(0, -150, 0);
    frame.sizeLineB[0] = P(0, 0, 100);
    frame.sizeLineB[1] = P(0, 0, -100);

    r0_ = Route(P(0, 0, 0), P(-1000, 0, 0), 300, 200, true);
    r1_ = Route(P(2200, 0, 0), P(1200, 0, 0), 250, 150, false);
    r2_ = Route(P(600, 1500, 0), P(600, 300, 0), 200, 100, false);
    Link(kKindMkan, Id(r0_));
    Link(kKindEkan, Id(r1_));
    Link(kKindEkan, 0);  // an empty link is passed over
    Link(kKindEkan, Id(r2_));
    StoreAll();
    // r0 is already in the fitting chain; r1 and r2 only in the store.
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(Id(r0_), &copy), 0);
    LinkEntityChain(&chainHead_, copy);
  }
  void TearDown() override {
    FreeEntityChain(chainHead_);
    chainHead_ = nullptr;
    InlineFittingFixture::TearDown();
  }

  // A route line from start to end with cross lines of the two sizes; it
  // starts at the fitting or ends there.
  Index* Route(const Point3d& start, const Point3d& end, double u, double v, bool startsHere) {
    Index* route = Make(kClassRoute);
    PLine line{};
    PointToArray(start, line.s);
    PointToArray(end, line.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    PLine cross{};
    cross.e[1] = u;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&cross}), 0);
    cross.e[1] = 0;
    cross.e[2] = v;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&cross}), 0);
    BidxRecord bidx{};
    bidx.ino[startsHere ? 2 : 3] = Id(fitting_);
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    return route;
  }
  void Link(int32_t kind, EntityId route) {
    MkanRecord record{};
    record.kanidx = route;
    ASSERT_EQ(AddSubrecords(fitting_, kind, {&record}), 0);
  }
  MkanRecord LinkRecord(int32_t kind, int32_t n) const {
    MkanRecord record{};
    EXPECT_EQ(GetSubrecord(fitting_, kind, n, &record), 0);
    return record;
  }
  int32_t Build() {
    FreeEntityChain(out_);
    out_ = nullptr;
    return BuildBoxChamber(fitting_, &chainHead_, &work_, &out_);
  }
  SRectangle2 Box(int32_t n) const {
    SRectangle2 box{};
    EXPECT_EQ(GetSubrecord(Chain().back(), kKindSrectangle2, n, &box), 0);
    return box;
  }
  int ChainLength() const {
    int n = 0;
    for (Index* e = chainHead_; e != nullptr; e = e->next) ++n;
    return n;
  }

  Index* r0_ = nullptr;
  Index* r1_ = nullptr;
  Index* r2_ = nullptr;
  Index* chainHead_ = nullptr;
};

TEST_F(BoxChamberTest, ChamberWithThreeDucts) {
  ASSERT_EQ(Build(), 0);
  // Port lines (the last route's first), label, box.
  EXPECT_EQ(Classes(), (std::vector<int32_t>{kClassLine, kClassLine, kClassLine, kClassPartHead, kClassDuct}));
  const std::vector<Index*> chain = Chain();
  EXPECT_EQ(work_.mainEntityId, Id(chain[4]));
  EXPECT_EQ(TextOf(chain[3]), SjisToEucText(Jp("チャンバー")) + "600Wx1200Lx400");

  // The box, unflanged and unhatched.
  const SRectangle2 box = Box(1);
  ExpectPoint(box.s[0].o, P(0, 0, 0), "box start");
  ExpectPoint(box.s[1].o, P(1200, 0, 0), "box finish");
  ExpectPoint(box.s[0].x, P(0, 1, 0), "width axis");
  EXPECT_DOUBLE_EQ(box.s[0].r[0], 600);
  EXPECT_DOUBLE_EQ(box.s[0].r[1], 400);
  EXPECT_EQ(box.sur[0], 0u);

  // Each port line runs from the foot of the box centre on its route line
  // to the face the route meets, with the route's cross line lengths.
  struct Want {
    Index* line;
    int32_t kind, n;
    Point3d from, to;
    double u, v;
  };
  for (const Want& w : {Want{chain[2], kKindMkan, 1, P(600, 0, 0), P(0, 0, 0), 300, 200},
                        Want{chain[1], kKindEkan, 1, P(600, 0, 0), P(1200, 0, 0), 250, 150},
                        Want{chain[0], kKindEkan, 3, P(600, 0, 0), P(600, 300, 0), 200, 100}}) {
    const std::string what = "link " + std::to_string(w.kind) + " #" + std::to_string(w.n);
    const PLine line = LineOf(w.line);
    ExpectPoint(line.s, w.from, what + " foot");
    ExpectPoint(line.e, w.to, what + " port");
    JsizeRecord size{};
    ASSERT_EQ(GetSubrecord(w.line, kKindJsize, 1, &size), 0);
    EXPECT_DOUBLE_EQ(size.size1, w.u) << what;
    EXPECT_DOUBLE_EQ(size.size2, w.v) << what;
    const MkanRecord record = LinkRecord(w.kind, w.n);
    for (uint64_t id : record.shinidx) EXPECT_EQ(id, Id(w.line)) << what;
  }
  EXPECT_EQ(LinkRecord(kKindEkan, 2).shinidx[0], 0u);
  // The two routes from the store were put into the fitting chain.
  EXPECT_EQ(ChainLength(), 3);
  EXPECT_NE(FindEntityInChain(chainHead_, Id(r2_)), nullptr);
}

TEST_F(BoxChamberTest, SlantedRouteMeetsTheSizeItIsClosestTo) {
  // The width counts only when the route is strictly closest to the width
  // axis; otherwise the height when the route is further from the length
  // axis than from the height axis, else the length.
  struct Case {
    double degrees;  // from +x towards +y
    double size;
  };
  int32_t n = CountSubrecords(fitting_, kKindEkan);
  for (const Case& c : {Case{30, 1200}, Case{60, 600}}) {
    const double a = c.degrees * 3.141592653589793 / 180.0;
    const Point3d p = P(std::cos(a), std::sin(a), 0);
    Index* route = Route(P(600 + 2000 * p.x, 2000 * p.y, 0), P(600, 0, 0), 100, 100, false);
    Link(kKindEkan, Id(route));
    StoreAll();
    ++n;
    ASSERT_EQ(Build(), 0) << c.degrees;
    const PLine line = LineOf(out_);
    ExpectPoint(line.e, P(600 + c.size / 2 * p.x, c.size / 2 * p.y, 0), "port at " + std::to_string(c.degrees));
    EXPECT_EQ(LinkRecord(kKindEkan, n).shinidx[5], Id(out_)) << c.degrees;
  }
}

TEST_F(BoxChamberTest, SegmentsReplaceTheOldOnesAndKeepTheFullSizes) {
  Loc2Record old{};
  ASSERT_EQ(AddSubrecords(fitting_, kKindLoc2, {&old}), 0);
  work_.param[box_chamber_param::kFlangedFaces] = 1;
  ASSERT_EQ(Build(), 0);
  ASSERT_EQ(CountSubrecords(fitting_, kKindLoc2), 3);
  const Point3d want[3][2] = {
      {P(0, 0, 0), P(1200, 0, 0)}, {P(600, 300, 0), P(600, -300, 0)}, {P(600, 0, 200), P(600, 0, -200)}};
  for (int n = 0; n < 3; ++n) {
    Loc2Record segment{};
    ASSERT_EQ(GetSubrecord(fitting_, kKindLoc2, n + 1, &segment), 0);
    ExpectPoint(segment.v[0], want[n][0], "segment start " + std::to_string(n));
    ExpectPoint(segment.v[1], want[n][1], "segment end " + std::to_string(n));
  }
}

TEST_F(BoxChamberTest, FlangesNarrowTheBox) {
  struct Case {
    double faces;
    int32_t part;
    double width, height;  // of the box
    int collars;
    Point3d plate;  // of the first flange
  };
  // Flange width 50 (larger of 1200 and the other cross size).
  for (const Case& c :
       {Case{1, kDuctPart, 500, 400, 2, P(600, 300, 0)}, Case{2, kDuctPart, 600, 300, 2, P(600, 0, 200)},
        Case{1, kFlangelessPart, 600, 400, 0, P(600, 300, 0)}}) {
    SetSource(c.part, kRectMaterial, 0, 0);
    work_.param[box_chamber_param::kFlangedFaces] = c.faces;
    ASSERT_EQ(Build(), 0) << c.faces;
    Index* box = Chain().back();
    ASSERT_EQ(CountSubrecords(box, kKindSrectangle), 2) << c.faces;
    ASSERT_EQ(CountSubrecords(box, kKindSrectangle2), c.collars + 1) << c.faces;
    SRectangle plate{};
    ASSERT_EQ(GetSubrecord(box, kKindSrectangle, 1, &plate), 0);
    ExpectPoint(plate.o, c.plate, "flange plate on the unreduced face");
    ExpectPoint(plate.x, P(1, 0, 0), "flange plate axis");
    const SRectangle2 body = Box(c.collars + 1);
    EXPECT_DOUBLE_EQ(body.s[0].r[0], c.width) << c.faces;
    EXPECT_DOUBLE_EQ(body.s[0].r[1], c.height) << c.faces;
  }
}

TEST_F(BoxChamberTest, HatchFromTheDefineSymbols) {
  work_.param[box_chamber_param::kHatchCode] = 3.7;
  SetIniDouble("DChpibox", 0.05);
  ASSERT_EQ(Build(), 0);
  const SRectangle2 box = Box(1);
  EXPECT_EQ((box.s[0].head.sur >> 28) & 3u, 3u);
  EXPECT_EQ((box.s[0].head.hat >> 20) & 0xFFu, 45u);  // "DChkabox" missing
  EXPECT_EQ((box.s[0].head.hat >> 12) & 0xFFu, 2u);   // below 0.1
  EXPECT_EQ((box.sur[0] >> 28) & 3u, 3u);
}

TEST_F(BoxChamberTest, BoxLabelAndPartText) {
  work_.ductType = kBoxType;
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(TextOf(Chain().at(3)), SjisToEucText(Jp("ボックス")) + "600Wx1200Lx400");
  std::snprintf(work_.partText, sizeof(work_.partText), "BX");
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(TextOf(Chain().at(3)), "BX600Wx1200Lx400");
}

TEST_F(BoxChamberTest, Refusals) {
  // A size not above 0: the routes still get their port ids, the build
  // fails and hands nothing back.
  work_.param[box_chamber_param::kHeight] = 0;
  EXPECT_EQ(Build(), kBoxBadSize);
  EXPECT_EQ(out_, nullptr);
  EXPECT_NE(LinkRecord(kKindMkan, 1).shinidx[0], 0u);
  work_.param[box_chamber_param::kHeight] = 400;

  for (int slot : {0, 1, 2}) work_.routes[slot] = RouteRecord{};
  EXPECT_EQ(Build(), kBoxNoRoute);
  EXPECT_EQ(out_, nullptr);

  // A link to a route that is nowhere.
  SetRoute(kStraightRouteSlot, kRectMaterial, 300, 200).sizeLineA[0] = P(0, 1, 0);
  work_.routes[kStraightRouteSlot].sizeLineB[0] = P(0, 0, 1);
  Link(kKindEkan, 999999);
  EXPECT_NE(Build(), 0);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(BoxChamberTest, BuiltThroughTheBuilderTable) {
  ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead_, &work_, &out_), 0);
  EXPECT_EQ(Chain().size(), 5u);
}

}  // namespace
