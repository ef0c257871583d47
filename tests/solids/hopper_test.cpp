// Hoppers, short ducts and canvases on a straight duct along +x: end
// sections, slopes and the lengthening to the slope limit against the
// trigonometry of the taper; flanges, collars and body solids of every
// end combination; the label; level marks; refusals; and the dispatch by
// duct kind through the builder table.
#include "solids/fittings/hopper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/level_change_marks.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int32_t kRectMaterial = 101;   // the plain flanged rectangular duct
constexpr int32_t kRoundMaterial = 106;  // the plain flanged round duct
constexpr int32_t kDuctPart = 501;
constexpr int32_t kPipePart = 601;
constexpr int32_t kHopperType = 3003;
constexpr int32_t kSleeveType = 3281;
constexpr int32_t kShortDuctType = 5005;
constexpr int32_t kCanvasType = 6006;

// Turns the radians of std::atan into the degrees that the builder reports. The shortened pi
// shifts the angles expected here by about 1e-8 degrees, far below the 1e-6 tolerance of the
// checks.
constexpr double kDeg = 180.0 / 3.141592654;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

// This overload takes the raw coordinate arrays held in solid and line records, the next one takes
// Point3d values. Both use EXPECT, so a wrong point reports each differing coordinate and the test
// goes on.
void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-6) << what;
  EXPECT_NEAR(got[1], want.y, 1e-6) << what;
  EXPECT_NEAR(got[2], want.z, 1e-6) << what;
}

void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

// Returns 0 if the class can't be read and nothing was stored, which also marks the test as failed
// without stopping it.
int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}

// Holds one fitting, its work record and the chain that a build returns. GoogleTest makes a new
// fixture object for each test, so work_ and out_ start empty there; a test that builds several
// times in a loop has to reset them itself.
class HopperTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    // The trailing slash lets a file name be appended directly. The same temporary folder receives
    // "ukaeri.tb" and "ucommand.nm" from the tests that need them, so a test that doesn't write a
    // table runs without it.
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Make(kClassBranch);
    // Layer 7 serves as a marker: the rectangular hopper test expects to find it again on the
    // finished duct.
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);

    SetMaterialClass(kRectMaterial, 3, 0x100);
    SetMaterialClass(kRoundMaterial, 3, 0x1000);
    SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
    SetKanzaiFlags(kRoundMaterial, kKanzaiDuctMaruEnkei);
    SetMaterialClass(kDuctPart, 0, 0x100);
    // Differs from the duct part in its class flag alone. The refusal test uses it to get
    // kHopperPipePart.
    SetMaterialClass(kPipePart, 0, 0x1);
    SetDuctTypeKind(kHopperType, 3);
    SetDuctTypeKind(kSleeveType, 3);
    // The sleeve shares kind 3 with the hopper, so of the settings registered here this sub type
    // is what tells them apart. The sleeve test relies on it for a body without flanges.
    SetDuctTypeSubType(kSleeveType, 1281);
    SetDuctTypeKind(kShortDuctType, 5);
    SetDuctTypeKind(kCanvasType, 6);
    // Rectangular flanges: 30 up to 450, 40 up to 750, 50 up to 1500; round 25.
    SetIniDouble("DChaba1", 30);
    SetIniDouble("DChaba2", 40);
    SetIniDouble("DChaba3", 50);
    SetIniDouble("DCenhabat1", 25);
    // The default source is a rectangular duct with number 0. Tests that need another part,
    // material or number call SetSource again before they build.
    SetSource(kDuctPart, kRectMaterial, 101, 0);
  }
  // Also releases a chain left behind when a failed ASSERT ends a test early. Tests that free
  // their chain set out_ back to null, so nothing is freed twice and the call here has to accept
  // null.
  void TearDown() override {
    FreeEntityChain(out_);
    DrawingFixture::TearDown();
  }

  // Writes the two subrecords on the fitting that describe its source. The material given here is
  // separate from the materials of the routes: it decides which flange widths apply, as the
  // transition and canvas tests show.
  void SetSource(int32_t part, int32_t material, int32_t service, int32_t number) {
    JktypeRecord jk{};
    jk.dat[0] = part;
    jk.dat[3] = material;
    ZflagRecord z{};
    z.dat[0] = service;
    z.dat[6] = number;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jk}), 0);
    ASSERT_EQ(SetSubrecords(fitting_, kKindZflag, {&z}), 0);
  }

  // Route A (main) ends at x = 0 and comes from -x; route B leaves towards
  // +x from x = length. Width axis -y.
  void SetRoutes(int32_t materialA, double wA, double hA, int32_t materialB, double wB, double hB, double length) {
    RouteRecord& a = work_.routes[kMainRouteSlot];
    a.routeId = 1001;
    a.material = materialA;
    // Nominal size and port size start equal, so a test can't tell from its input which of the two
    // the builder reads.
    a.size1 = a.portWidth = wA;
    a.size2 = a.portHeight = hA;
    // Route A stores its port end at index 0 and its far end at index 1; route B below stores them
    // the other way round. Both directions still point along +x, so for A the direction runs
    // against the stored order of its points.
    a.centreLine[0] = a.line2[0] = P(0, 0, 0);
    a.centreLine[1] = a.line2[1] = P(-1000, 0, 0);
    a.direction = P(1, 0, 0);
    a.widthLine.direction = P(0, -1, 0);
    RouteRecord& b = work_.routes[kBranchRouteSlot];
    b.routeId = 1002;
    b.material = materialB;
    b.size1 = b.portWidth = wB;
    b.size2 = b.portHeight = hB;
    // The tests in this file pass length 0, which puts both ports at the origin. The finish port
    // they expect, such as x = 300, therefore comes from param[0] and not from where route B lies.
    b.centreLine[0] = b.line2[0] = P(length + 1000, 0, 0);
    b.centreLine[1] = b.line2[1] = P(length, 0, 0);
    b.direction = P(1, 0, 0);
    b.widthLine.direction = P(0, -1, 0);
  }

  // The entities of the out chain in order.
  std::vector<Index*> Chain() const {
    std::vector<Index*> all;
    for (Index* e = out_; e != nullptr; e = e->next) all.push_back(e);
    return all;
  }
  // Searches by class because the position varies: port lines stand in front of the duct, and a
  // label may come before those. Returns null when the chain has no duct, so callers assert the
  // result before using it.
  Index* Duct() const {
    for (Index* e = out_; e != nullptr; e = e->next)
      if (ClassOf(e) == kClassDuct) return e;
    return nullptr;
  }
  // Reads the head of the chain, so it is meaningful only when the build produced a label. Missing
  // text gives an empty string, and the returned string is a copy that outlives the chain.
  std::string LabelText() const {
    void* text = nullptr;
    EXPECT_EQ(GetSubrecordData(out_, kKindName, 1, &text), 0);
    return text != nullptr ? std::string(static_cast<const char*>(text)) : std::string();
  }
  void WriteMessages() {
    // A message is found by its line number, so all 330 lines have to exist for number 330 to be
    // reachable. The filler "m" makes a wrongly chosen message visible in the label. The blanks
    // after CANVAS and T16 matter: they separate the word from the size, as in "T16
    // 300D>400x300x200L", which uses messages 31, 34 and 330.
    std::string lines;
    for (int n = 1; n <= 330; ++n) {
      if (n == 30)
        lines += "CANVAS \n";
      else if (n == 31)
        lines += "T16 \n";
      else if (n == 34)
        lines += "D\n";
      else if (n == 330)
        lines += ">\n";
      else
        lines += "m\n";
    }
    WriteWholeFile(temp_.File("ucommand.nm"), lines);
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  TempFolder temp_;
};

// ---- Sections and slopes ---------------------------------------------------------------------

TEST(HopperGeometryTest, EndCornersAndSlopeOfTheSteepestView) {
  const double widths[2] = {600, 400};
  const double heights[2] = {400, 100};
  const double flanges[2] = {40, 30};
  Point3d sc[4], fc[4];
  // The arguments 10 and 0 add to the flange widths at the two ends. The start face lies at 0 + 40
  // + 10 = 50 and the finish face at 300 - 30 - 0 = 270, which leaves 220 for the taper. Corners
  // are half sizes: 600 by 400 gives 300 and 200.
  HopperEndCorners(P(0, 0, 0), P(0, 0, 300), 10, 0, widths, heights, flanges, sc, fc);
  ExpectPoint(sc[0], P(300, -200, 50), "start corner 0");
  ExpectPoint(sc[2], P(-300, 200, 50), "start corner 2");
  ExpectPoint(fc[1], P(200, 50, 270), "finish corner 1");
  ExpectPoint(fc[3], P(-200, -50, 270), "finish corner 3");

  // Width taper 100 and height taper 150 over 220: the height view is
  // steeper; its y axis is the local axis.
  Point3d a{}, b{};
  // The tapers per side are (600 - 400) / 2 = 100 in width and (400 - 100) / 2 = 150 in height.
  // Over 220 they slope at about 24.4 and 34.3 degrees, and the larger angle is returned along
  // with the two ends of that edge.
  const double slope = HopperSlopeView(0, sc, fc, &a, &b);
  EXPECT_NEAR(slope, std::atan(150.0 / 220.0) * kDeg, 1e-6);
  EXPECT_NEAR(b.y - a.y, 220, 1e-6);
  // A width-only taper is seen in the first view.
  const double equalHeights[2] = {400, 400};
  HopperEndCorners(P(0, 0, 0), P(0, 0, 300), 10, 0, widths, equalHeights, flanges, sc, fc);
  EXPECT_NEAR(HopperSlopeView(1, sc, fc, &a, &b), std::atan(100.0 / 220.0) * kDeg, 1e-6);
  // Both sides of the symmetric taper are equally steep, so the chosen edge may lean either way;
  // only the size of its offset is fixed.
  EXPECT_NEAR(std::fabs(b.x - a.x), 100, 1e-6);
}

TEST_F(HopperTest, LengthIsAdjustedInTenMillimetreStepsToTheSlopeLimit) {
  // A number listed in this table swaps the two limits. Normally a narrowing duct may slope up to
  // 30 degrees and a widening one up to 15; for number 7 it is the reverse.
  WriteWholeFile(temp_.File("ukaeri.tb"), "7\n");
  struct Case {
    double wA, wB, length;
    int32_t number;  // 7 is listed in the table
    double wantLength, offset, body;
  };
  // Flanges 50 (1000 wide) and 30 (400): the body is the length less 80.
  // The offset of the steepest corner is 300; the limit is 30 degrees
  // (body >= 519.6) or 15 degrees (body >= 1119.6).
  for (const Case& c : {Case{1000, 400, 300, 0, 600, 300, 520}, Case{1000, 400, 305, 0, 600, 300, 520},
                        Case{1000, 400, 300, 7, 1200, 300, 1120}, Case{400, 1000, 300, 0, 1200, 300, 1120},
                        Case{400, 1000, 300, 7, 600, 300, 520}, Case{1000, 400, -300, 0, -600, 300, 520}}) {
    // A build writes its results back into the work record, among them the adjusted length, so
    // each case has to start from a blank one.
    work_ = FittingWorkRecord{};
    work_.ductType = kHopperType;
    SetRoutes(kRectMaterial, c.wA, 400, kRectMaterial, c.wB, 400, 0);
    SetSource(kDuctPart, kRectMaterial, 101, c.number);
    work_.param[0] = c.length;
    // Switches the slope limit on. With the 0 that other tests leave here, the length is kept as
    // given.
    work_.param[1] = 1.0;
    const std::string what = std::to_string(c.wA) + " -> " + std::to_string(c.wB) + " L " + std::to_string(c.length) +
                             " no " + std::to_string(c.number);
    ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0) << what;
    // For 30 degrees the body needs 300 / tan 30 = 519.6, so with 80 of flanges the length is at
    // least 599.6 and becomes 600. For 15 degrees it is 1119.6 + 80 = 1199.6, hence 1200. Starting
    // from 305 also ends at 600 and not 605, so the result is a multiple of ten. A negative length
    // keeps its sign.
    EXPECT_DOUBLE_EQ(work_.param[0], c.wantLength) << what;
    // The slope is reported for the adjusted length: 300 over 520 gives about 29.98 degrees and
    // 300 over 1120 about 14.995, each just inside its limit.
    EXPECT_NEAR(work_.param[7], std::atan(c.offset / c.body) * kDeg, 1e-6) << what;
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(HopperTest, EqualSectionsNeedNoAdjustmentNorTable) {
  work_.ductType = kHopperType;
  SetRoutes(kRectMaterial, 400, 400, kRectMaterial, 400, 400, 0);
  work_.param[0] = 200;
  // Matters because the same setting with unequal sections is refused with kUkaeriTableMissing
  // when the table is absent. With no taper the slope is 0 and meets either limit.
  work_.param[1] = 1.0;  // no "ukaeri.tb": it is not asked for
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  EXPECT_DOUBLE_EQ(work_.param[0], 200);
  EXPECT_NEAR(work_.param[7], 0, 1e-6);
}

// ---- Solids -------------------------------------------------------------------------------------

TEST_F(HopperTest, RectangularHopperFlangesBodyAndPortLines) {
  work_.ductType = kHopperType;
  SetRoutes(kRectMaterial, 600, 400, kRectMaterial, 400, 400, 0);
  work_.param[0] = 300;
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  // The flanges of 40 and 30 leave 300 - 70 = 230 for the body, and each side moves in by (600 -
  // 400) / 2 = 100, which is about 23.5 degrees.
  EXPECT_NEAR(work_.param[7], std::atan(100.0 / 230.0) * kDeg, 1e-6);

  // finish port line, start port line, duct; no label for a hopper.
  const std::vector<Index*> chain = Chain();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(ClassOf(chain[0]), kClassLine);
  EXPECT_EQ(ClassOf(chain[1]), kClassLine);
  Index* duct = chain[2];
  ASSERT_EQ(ClassOf(duct), kClassDuct);
  // The builder reports the new entities through the work record. Each port line is filed under
  // its own route slot, although the finish line stands before the start line in the chain.
  EXPECT_EQ(work_.mainEntityId, Id(duct));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], Id(chain[1]));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], Id(chain[0]));
  int32_t layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityLayer(duct, &layer), 0);
  ASSERT_EQ(GetEntityMode(duct, &mode, &modeNo), 0);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(modeNo, 8);

  PLine start{}, finish{};
  ASSERT_EQ(GetSubrecord(chain[1], kKindPline, 1, &start), 0);
  ASSERT_EQ(GetSubrecord(chain[0], kKindPline, 1, &finish), 0);
  // Port lines run 500 from the fitting's side to the port.
  ExpectPoint(start.s, P(500, 0, 0), "start line inner end");
  ExpectPoint(start.e, P(0, 0, 0), "start port");
  // 300 - 500 = -200: the line is longer than the fitting, so its inner end lies beyond the
  // opposite port.
  ExpectPoint(finish.s, P(-200, 0, 0), "finish line inner end");
  ExpectPoint(finish.e, P(300, 0, 0), "finish port");

  // Two flange plates at the ports (flange widths 40 and 30), two collars
  // and the body between the collars' inner ends.
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle), 2);
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 3);
  SRectangle plate0{}, plate1{};
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle, 1, &plate0), 0);
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle, 2, &plate1), 0);
  ExpectPoint(plate0.o, P(0, 0, 0), "start plate");
  // The plate overlaps the duct by one flange width on each side: 600 + 2 * 40 = 680 here, and 400
  // + 2 * 30 = 460 at the finish.
  EXPECT_DOUBLE_EQ(plate0.r[0], 680);
  ExpectPoint(plate1.o, P(300, 0, 0), "finish plate");
  EXPECT_DOUBLE_EQ(plate1.r[0], 460);
  SRectangle2 body{};
  // Subrecords are numbered from 1 in the order they were added. The two flange collars come
  // first, so the body is the third.
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle2, 3, &body), 0);
  ExpectPoint(body.s[0].o, P(40, 0, 0), "body start");
  ExpectPoint(body.s[1].o, P(270, 0, 0), "body finish");
  EXPECT_DOUBLE_EQ(body.s[0].r[0], 600);
  EXPECT_DOUBLE_EQ(body.s[1].r[0], 400);
  ExpectPoint(body.s[0].x, P(0, -1, 0), "axis U");
  ExpectPoint(body.s[0].z, P(1, 0, 0), "axis V");
  EXPECT_EQ(body.s[0].head.atr, 0);  // no straight collar: no joint face
}

TEST_F(HopperTest, StraightCollarsJoinTheBodyWithJointFaces) {
  work_.ductType = kHopperType;
  SetRoutes(kRectMaterial, 400, 400, kRectMaterial, 400, 300, 0);
  work_.param[0] = 500;
  // The collar length is measured from the port and includes the flange, so only the part beyond
  // the flange becomes a solid of its own.
  work_.param[11] = 100;  // 70 beyond the flange of 30
  work_.param[12] = 20;   // inside the flange: no collar
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 4);  // two flange collars, a straight collar, the body
  SRectangle2 collar{}, body{};
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle2, 3, &collar), 0);
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle2, 4, &body), 0);
  ExpectPoint(collar.s[0].o, P(30, 0, 0), "collar start");
  ExpectPoint(collar.s[1].o, P(100, 0, 0), "collar end");
  ExpectPoint(body.s[0].o, P(100, 0, 0), "body start");
  ExpectPoint(body.s[1].o, P(470, 0, 0), "body finish");
  // The collar's end and the body's start share the plane at x = 100, and both faces carry the
  // joint mark. The outer faces, at x = 30 and x = 470, have to stay unmarked.
  EXPECT_EQ(collar.s[1].head.atr, 125);
  EXPECT_NE(collar.s[1].head.sur & 0x40000000u, 0u);
  EXPECT_EQ(collar.s[0].head.atr, 0);
  EXPECT_EQ(body.s[0].head.atr, 125);
  EXPECT_NE(body.s[0].head.sur & 0x40000000u, 0u);
  EXPECT_EQ(body.s[1].head.atr, 0);
}

TEST_F(HopperTest, RectangularToRoundTransitionStartsAtTheRectangularEnd) {
  struct Case {
    int32_t materialA, materialB;
    double wA, hA, wB, hB;
    Point3d rectCentre, roundCentre;
    double rectW, rectH, radius;
  };
  // Flanges: 30 at both ends (the rectangular fitting's width by size).
  for (const Case& c :
       {Case{kRectMaterial, kRoundMaterial, 400, 300, 300, 300, P(30, 0, 0), P(170, 0, 0), 400, 300, 150},
        Case{kRoundMaterial, kRectMaterial, 300, 300, 400, 300, P(170, 0, 0), P(30, 0, 0), 400, 300, 150}}) {
    work_ = FittingWorkRecord{};
    work_.ductType = kShortDuctType;
    SetRoutes(c.materialA, c.wA, c.hA, c.materialB, c.wB, c.hB, 0);
    work_.param[0] = 200;
    // The collar of 50 reaches past the flange of 30, so the body starts at x = 50. No finish
    // collar is set, so the body ends at 200 - 30 = 170.
    work_.param[11] = 50;  // a start collar
    ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
    Index* duct = Duct();
    ASSERT_NE(duct, nullptr);
    SRectCircle body{};
    ASSERT_EQ(GetSubrecord(duct, kKindSrectcircle, 1, &body), 0);
    const bool rectFirst = c.materialA == kRectMaterial;
    // The rectangular face is stored in the same member of the solid whichever end it belongs to,
    // so the expected centres depend on the order of the materials. The face at the start lies at
    // the collar end of 50; the one at the finish is taken from the case.
    const Point3d rectCentre = rectFirst ? P(50, 0, 0) : c.rectCentre;
    const Point3d roundCentre = rectFirst ? c.roundCentre : P(50, 0, 0);
    ExpectPoint(body.r.o, rectCentre, "rectangular face");
    ExpectPoint(body.c.o, roundCentre, "round face");
    EXPECT_DOUBLE_EQ(body.r.r[0], c.rectW);
    EXPECT_DOUBLE_EQ(body.r.r[1], c.rectH);
    EXPECT_DOUBLE_EQ(body.c.r[0], c.radius);
    // Short duct hatching: code 1, 45 degrees, pitch 2 (symbols missing).
    for (const SolidHeader* head : {&body.head, &body.r.head, &body.c.head}) {
      EXPECT_EQ(head->hasty, static_cast<uint16_t>(MakeStyleCode(2, "solid")));
      // The hatch code sits in two bits from bit 28 up. In the other word the angle takes bits 20
      // to 27 and the pitch bits 12 to 19.
      EXPECT_EQ((head->sur >> 28) & 3u, 1u);
      EXPECT_EQ((head->hat >> 20) & 0xFFu, 45u);
      EXPECT_EQ((head->hat >> 12) & 0xFFu, 2u);
    }
    // The face against the start collar is the joint face.
    const SolidHeader& joined = rectFirst ? body.r.head : body.c.head;
    const SolidHeader& free = rectFirst ? body.c.head : body.r.head;
    EXPECT_EQ(joined.atr, 125);
    EXPECT_EQ(free.atr, 0);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(HopperTest, SleeveHasNoFlangesAndAWiderBody) {
  work_.ductType = kSleeveType;
  SetRoutes(kRectMaterial, 400, 400, kRectMaterial, 400, 400, 0);
  work_.param[0] = 300;
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  EXPECT_EQ(CountSubrecords(duct, kKindSrectangle), 0);
  ASSERT_EQ(CountSubrecords(duct, kKindSrectangle2), 1);
  SRectangle2 body{};
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle2, 1, &body), 0);
  // Without flanges the body takes the full length from port to port. It is 60 larger than the
  // duct of 400, 30 on each side, in both width and height.
  ExpectPoint(body.s[0].o, P(0, 0, 0), "body start");
  ExpectPoint(body.s[1].o, P(300, 0, 0), "body finish");
  EXPECT_DOUBLE_EQ(body.s[0].r[0], 460);
  EXPECT_DOUBLE_EQ(body.s[1].r[1], 460);
}

// ---- Labels ---------------------------------------------------------------------------------------

TEST_F(HopperTest, LabelsNameTheSizesAndTheLength) {
  WriteMessages();
  SetIniDouble("DChpit16", 2.7);
  struct Case {
    int32_t type, materialA, materialB;
    double wA, hA, wB, hB;
    const char* label;
  };
  // Equal sections are named once, unequal ones as start, separator, finish. A round end is
  // written as its diameter with the D message, and the order follows the routes: swapping the
  // materials swaps the two halves of the label.
  for (const Case& c :
       {Case{kShortDuctType, kRectMaterial, kRectMaterial, 400, 300, 400, 300, "T16 400x300x200L"},
        Case{kShortDuctType, kRectMaterial, kRectMaterial, 400, 300, 300, 300, "T16 400x300>300x300x200L"},
        Case{kShortDuctType, kRectMaterial, kRoundMaterial, 400, 300, 300, 300, "T16 400x300>300Dx200L"},
        Case{kShortDuctType, kRoundMaterial, kRectMaterial, 300, 300, 400, 300, "T16 300D>400x300x200L"}}) {
    work_ = FittingWorkRecord{};
    work_.ductType = c.type;
    SetRoutes(c.materialA, c.wA, c.hA, c.materialB, c.wB, c.hB, 0);
    work_.param[0] = 200;
    ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0) << c.label;
    // The label leads the chain, which is what LabelText relies on.
    ASSERT_EQ(ClassOf(out_), kClassPartHead) << c.label;
    EXPECT_EQ(LabelText(), c.label);
    PPoint at{};
    ASSERT_EQ(GetSubrecord(out_, kKindPpoint, 1, &at), 0);
    ExpectPoint(at.p, P(100, 0, 0), "label at the middle");
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// The canvas between two round ducts of one size, through the dispatch.
TEST_F(HopperTest, RoundCanvasThroughTheBuilderTable) {
  WriteMessages();
  SetIniDouble("DChkacan", 30);
  SetIniDouble("DChpican", 0.05);
  // A round source material selects the round flange width of 25. In the transition test the
  // rectangular source gives 30 even at the round end.
  SetSource(kDuctPart, kRoundMaterial, 101, 0);
  work_.ductType = kCanvasType;
  SetRoutes(kRoundMaterial, 300, 300, kRoundMaterial, 300, 300, 0);
  work_.param[0] = 200;
  // The lookup and the run are tested separately: first that the canvas type leads to this
  // builder, then that calling it through the table gives the same kind of result as a direct
  // call.
  const FittingBuilderEntry* row = FindFittingBuilder(&work_, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildHopperShortDuctCanvas);
  Index* chainHead = nullptr;
  ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  EXPECT_EQ(LabelText(), "CANVAS 300Dx200L");

  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  EXPECT_EQ(work_.mainEntityId, Id(duct));
  // Round flanges of 25 (collar cylinders and discs), then the body.
  EXPECT_EQ(CountSubrecords(duct, kKindScircle), 2);
  ASSERT_EQ(CountSubrecords(duct, kKindScircle2), 3);
  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(duct, kKindScircle2, 3, &body), 0);
  ExpectPoint(body.s[0].o, P(25, 0, 0), "body start");
  ExpectPoint(body.s[1].o, P(175, 0, 0), "body finish");
  for (const SCircle& face : body.s) {
    EXPECT_DOUBLE_EQ(face.r[0], 150);
    EXPECT_DOUBLE_EQ(face.r[1], 150);
    // The canvas has hatch code 2 where the short duct has 1. The angle of 30 comes from the
    // settings, and the pitch of 0.05 arrives as 1, the smallest value above zero that the
    // whole-number field can hold.
    EXPECT_EQ((face.head.sur >> 28) & 3u, 2u);
    EXPECT_EQ((face.head.hat >> 20) & 0xFFu, 30u);
    EXPECT_EQ((face.head.hat >> 12) & 0xFFu, 1u);
  }

  // The hopper and the short duct are in the table too.
  for (int32_t type : {kHopperType, kShortDuctType}) {
    work_.ductType = type;
    row = FindFittingBuilder(&work_, kFittingSolidForm);
    ASSERT_NE(row, nullptr) << type;
    EXPECT_EQ(row->build, &BuildHopperShortDuctCanvas);
  }
}

// ---- Level marks ----------------------------------------------------------------------------------

TEST_F(HopperTest, HeightChangeGetsARiseMarkBehindTheDuct) {
  work_.ductType = kHopperType;
  SetRoutes(kRectMaterial, 400, 400, kRectMaterial, 400, 200, 0);
  work_.param[0] = 300;
  // No other test here sets this parameter; with it the build is expected to append the level
  // marks.
  work_.param[10] = 1;
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);

  // The bottom rises from -200 to -100 between the plates at 0 and 300.
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureLevelChange(duct, &m), 0);
  // The bottom climbs from start to finish, so this counts as a rise. The plan distance of 300
  // runs from plate to plate, flanges included, and the mark sits at its middle, x = 150.
  EXPECT_EQ(m.dropFlag, 0);
  EXPECT_NEAR(m.levelDifference, 100, 1e-9);
  EXPECT_NEAR(m.planDistance, 300, 1e-9);
  EXPECT_NEAR(m.markLength, 400, 1e-9);
  EXPECT_NEAR(m.planAngle, 0, 1e-9);
  EXPECT_NEAR(m.markOrigin.x, 150, 1e-9);
  EXPECT_NEAR(m.textPosition.y, 200, 1e-9);

  // Behind the duct: four symbol lines and the value text, all numbered.
  int lines = 0, texts = 0;
  // Counting starts behind the duct because the two port lines have the same class as the symbol
  // lines and stand in front of it; from the head of the chain the count would be too high.
  for (Index* e = duct->next; e != nullptr; e = e->next) {
    const int32_t c = ClassOf(e);
    lines += c == kClassLine ? 1 : 0;
    texts += c == 56 ? 1 : 0;
    EXPECT_NE(GetEntityNumber(*e), 0u);
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(texts, 1);
}

TEST_F(HopperTest, FlatMarkOfABoxWhoseBottomsDiffer) {
  Index* e = Make(kClassDuct);
  // The centre heights are chosen to match the box heights: 0 + 400 / 2 and 100 + 200 / 2 both put
  // the top at 200, while the bottoms lie at -200 and 0.
  const Point3d centres[2] = {P(0, 0, 0), P(300, 0, 100)};
  const double widths[2] = {400, 400};
  const double heights[2] = {400, 200};
  const Point3d us[2] = {P(0, -1, 0), P(0, -1, 0)};
  const Point3d vs[2] = {P(1, 0, 0), P(1, 0, 0)};
  ASSERT_EQ(AddBoxSolid(centres, widths, heights, us, vs, HatchRecord{0, 0, 0}, 1, e), 0);
  // Starts at a value that can't pass the check for 0, so an angle that was never written would be
  // noticed.
  double angle = -1;
  Point3d centre{};
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(e, kKindSrectangle2, 1, &box), 0);
  BoxCentreAndAngle(box, &angle, &centre);
  EXPECT_NEAR(angle, 0, 1e-9);
  ExpectPoint(centre, P(150, 0, 50), "box centre");
  // Tops level at 200, bottoms not: the top-flat text.
  Index* mark = PlaceLevelFlatMark(kKindSrectangle2, e);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(ClassOf(mark), 56);
  // The mark isn't part of out_, so TearDown doesn't reach it and the test frees it here.
  FreeEntityChain(mark);
  // The entity holds a solid of the two-faced kind only, so asking for the flat kind finds nothing
  // to mark.
  EXPECT_EQ(PlaceLevelFlatMark(kKindSrectangle, e), nullptr);
}

// ---- Refusals -------------------------------------------------------------------------------------

TEST_F(HopperTest, RefusalsLeaveNothing) {
  struct Case {
    const char* what;
    double length;
    bool routes;
    int32_t part;
    double slopeRule;
    int32_t status;
  };
  // Each case breaks one condition. A length of 50 is less than the flanges of 40 + 30 = 70. The
  // last case combines the slope limit with unequal sections, so the table is needed, and this
  // test never writes it.
  for (const Case& c : {Case{"no route", 300, false, kDuctPart, 0, kHopperNoRoute},
                        Case{"shorter than two flanges", 50, true, kDuctPart, 0, kHopperTooShort},
                        Case{"pipe part", 300, true, kPipePart, 0, kHopperPipePart},
                        Case{"no return table", 300, true, kDuctPart, 1.0, kUkaeriTableMissing}}) {
    work_ = FittingWorkRecord{};
    work_.ductType = kHopperType;
    if (c.routes) SetRoutes(kRectMaterial, 600, 400, kRectMaterial, 400, 400, 0);
    SetSource(c.part, kRectMaterial, 101, 0);
    work_.param[0] = c.length;
    work_.param[1] = c.slopeRule;
    EXPECT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), c.status) << c.what;
    EXPECT_EQ(out_, nullptr) << c.what;
    // A refused build must not leave an entity number behind either, since a caller could take it
    // for a finished duct. Nothing is freed in this loop because no case returns a chain.
    EXPECT_EQ(work_.mainEntityId, 0u) << c.what;
  }
}

TEST_F(HopperTest, OnlyOneRouteStandsForBoth) {
  // Route B alone (it ends at the fitting, x = 0): the body runs from its
  // end by the length along its direction.
  work_.ductType = kHopperType;
  SetRoutes(kRectMaterial, 400, 400, kRectMaterial, 400, 400, 0);
  // SetRoutes fills both slots, so the main one is cleared again afterwards.
  work_.routes[kMainRouteSlot] = RouteRecord{};
  work_.param[0] = 300;
  ASSERT_EQ(BuildHopperShortDuctCanvas(fitting_, &work_, &out_), 0);
  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  SRectangle plate0{}, plate1{};
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle, 1, &plate0), 0);
  ASSERT_EQ(GetSubrecord(duct, kKindSrectangle, 2, &plate1), 0);
  ExpectPoint(plate0.o, P(0, 0, 0), "start plate");
  ExpectPoint(plate1.o, P(300, 0, 0), "finish plate");
  // The empty slot still gets its port line.
  EXPECT_NE(work_.routes[kMainRouteSlot].portEntityIds[0], 0u);
  // The missing route borrows the geometry of the other one but not its identity: the slot gains a
  // port line while its route number stays 0.
  EXPECT_EQ(work_.routes[kMainRouteSlot].routeId, 0u);
}

}  // namespace
