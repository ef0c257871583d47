// Joints drawn from prepared parts and pipe ends: the symbol a single-line
// joint takes in a view (series, direction, extra figure, valve rows and
// renumbering), the reference lines that orient a figure (and the made-up
// port 1 that hands its place to port 2), the port-line factors and
// lengths of a symbol, the "Kscale" readings, the circle sections of a
// figure, the port lines found in a body figure, and the end marks of a
// pipe end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "parts/material_classes.h"
#include "parts/part_directions.h"
#include "parts/part_head.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/joint_record.h"
#include "solids/joints/symbol_figure.h"
#include "store/db_file.h"
#include "store/part_files.h"
#include "tests/solids/route_run_fixture.h"

namespace {

using routetest::ClassOf;
using routetest::Entities;
using routetest::ModeNoOf;
using routetest::P;

// Common ground of the tests here: it writes table files into the fixture's temporary directory
// and builds ports and work records in memory, so a test states only the fields its rule depends
// on.
class JointSymbolFigureTest : public routetest::RouteRunFixture {
 protected:
  // Writes a table under the directory of temp_. A table that has already been read may be cached,
  // so a test that rewrites one calls ResetSymbolTableCaches first.
  void Table(const std::string& name, const std::string& content) {
    WriteWholeFile(temp_.path() + "/" + name, content);
  }
  // Filler for tables whose rows follow ten heading lines. The text is put in front of the first
  // data row, which must stay on line eleven.
  static std::string TenHeaderLines() { return "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nh10\n"; }

  // A port with the joint end at `joint` and the outer end at `outer`
  // (end1 at the joint for port 0, end2 for the others).
  static void SetPort(JointPort* ports, int k, EntityId route, const Point3d& joint, const Point3d& outer) {
    JointPort& port = ports[k];
    port.routeId = route;
    // The ends swap by port number: with the joint at (0,0,0) and the outer end at (100,0,0), port
    // 0 runs (0,0,0) to (100,0,0) and port 1 runs (100,0,0) to (0,0,0). Tests that read end1 or
    // end2 directly rely on this.
    const Point3d& e1 = k == 0 ? joint : outer;
    const Point3d& e2 = k == 0 ? outer : joint;
    PointToArray(e1, port.end1);
    PointToArray(e2, port.end2);
  }

  // Returns a record with every byte zero. A port with routeId 0 counts as empty, so a test fills
  // just the ports it wants to exist.
  static JointWorkRecord Record() {
    JointWorkRecord w;
    std::memset(&w, 0, sizeof w);
    return w;
  }
};

// Compares by coordinate with a tolerance of 1e-9, since the points may have passed through matrix
// arithmetic; `what` names the case in a failure.
void ExpectSame(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// ---- The symbol of a view ---------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, SymbolNumberBySeriesDirectionAndExtraFigure) {
  // Inputs first (s0, series, direction and the extra figure's bit), then the expected results.
  // The symbol and directionOut are compared only for status 0, and clear only when bit is 1.
  struct Case {
    int32_t s0;
    int32_t series;
    int direction;
    int bit;
    int status;
    int32_t symbol;
    int directionOut;
    int clear;
  };
  // For a base below 100 the number is 100 x (series + 1) + s0 + direction: 20 in series 1 with
  // direction 3 gives 200 + 20 + 3 = 223. Base 60 with the extra figure and direction 2 takes 10
  // instead, 200 + 60 + 10 = 270, and reports direction 10.
  const Case cases[] = {
      // Bases below 100: series hundreds plus the direction (9 adds nothing).
      {20, 1, 3, 1, 0, 223, 3, 1},
      {20, 1, 9, 1, 0, 220, 9, 1},
      {20, 1, 2, 1, 0, 222, 2, 0},
      {20, 1, 5, 1, 0, 225, 5, 0},
      {20, 1, 3, 0, 0, 223, 3, 0},
      {0, 0, 1, 1, 0, 101, 1, 0},
      {10, 0, 3, 1, 0, 113, 3, 1},
      {30, 2, 4, 1, 0, 334, 4, 0},
      {40, 2, 5, 1, 0, 345, 5, 1},
      {50, 0, 2, 1, 0, 152, 2, 0},
      {90, 0, 1, 1, 0, 191, 1, 1},
      {80, 0, 4, 1, 0, 184, 4, 0},
      {80, 0, 5, 1, 0, 185, 5, 1},
      {70, 0, 5, 1, 0, 175, 5, 0},  // other numbers keep their extra figure
      // 60 and 61: across the view only with the extra figure.
      {60, 1, 2, 1, 0, 270, 10, 1},
      {61, 0, 4, 1, 0, 171, 10, 1},
      {60, 1, 2, 0, kSymbolViewDropped, 0, 2, 1},
      {60, 0, 3, 1, 0, 160, 0, 1},
      {61, 0, 7, 0, 0, 161, 0, 1},
      {60, 0, 8, 0, 0, 166, 6, 1},
      {61, 0, 10, 0, 0, 168, 7, 1},
      {61, 0, 9, 1, 0, 161, 9, 1},
      // No symbol.
      {-1, 0, 2, 1, 0, -1, 2, 0},
      {-1, 0, 3, 1, 0, -1, 3, 1},
      // Complete numbers without a valve table stay.
      {150, 0, 4, 1, 0, 150, 4, 0},
      {150, 0, 3, 1, 0, 150, 3, 1},
  };
  for (const Case& c : cases) {
    // The direction is both input and output, so each case works on a copy and the table keeps its
    // input for the failure text.
    int direction = c.direction;
    int32_t symbol = 0;
    int clear = -1;
    // The third argument is the renumbering switch. It is 0 here, so the results come from the
    // number rules alone.
    const int status = DecideJointSymbolNumber(c.s0, c.series, 0, c.bit, &direction, &symbol, &clear);
    const std::string what =
        "s0 " + std::to_string(c.s0) + " d " + std::to_string(c.direction) + " bit " + std::to_string(c.bit);
    EXPECT_EQ(status, c.status) << what;
    // A dropped view has no meaningful symbol or direction, so for that status nothing more than
    // the status is compared.
    if (c.status == 0) {
      EXPECT_EQ(symbol, c.symbol) << what;
      EXPECT_EQ(direction, c.directionOut) << what;
    }
    // The clear flag concerns the extra figure; without the bit there is nothing to clear and the
    // value is left open.
    if (c.bit) {
      EXPECT_EQ(clear, c.clear) << what;
    }
  }
}

TEST_F(JointSymbolFigureTest, CompleteNumbersTakeTheirValveRowAndMayBeRenumbered) {
  // A row is found by its first number, and the direction then indexes into the same row. For 150
  // with direction 4 that is the fifth number, 154.
  Table("ubenkigo.tb", "150 151 152 153 154 155 156 157 158 159\n160 1 2 3 4 5 6 7 8 9\n");
  // The renumbering maps an old number to a new one and runs after the valve row: 150 with
  // direction 4 first becomes 154 and then 540, not the 500 listed for 150 itself.
  Table("kigouchg.kh", TenHeaderLines() + "154 540\n150 500\n");
  struct Case {
    int32_t s0;
    int direction;
    int renumber;
    int32_t symbol;
  };
  // 170 is in neither table, which shows that a lookup without a match passes the number through
  // and is no error.
  const Case cases[] = {
      {150, 4, 0, 154},                    // index 4 of the row (index 0 is the number)
      {150, 9, 0, 159}, {150, 0, 0, 150},  // direction 0 reads no row
      {150, 4, 1, 540},                    // then renumbered
      {150, 0, 1, 500}, {170, 4, 0, 170},  // no row: the number stays
      {170, 4, 1, 170},                    // and a renumbering without its row leaves it
  };
  for (const Case& c : cases) {
    int direction = c.direction;
    int32_t symbol = 0;
    int clear = 0;
    EXPECT_EQ(DecideJointSymbolNumber(c.s0, 0, c.renumber, 1, &direction, &symbol, &clear), 0);
    EXPECT_EQ(symbol, c.symbol) << c.s0 << " d " << c.direction << " renumber " << c.renumber;
    // Complete numbers leave the direction alone, even where a valve row was chosen by it.
    EXPECT_EQ(direction, c.direction);
  }
}

// ---- Reference lines ----------------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, ReferenceLinesByVariantAndPorts) {
  const Point3d joint = P(10, 20, 30);
  // Outer ends 100 away from the joint: port 0 to the west, 1 to the east, 2 to the north and 3 to
  // the south. No two coincide, so a wrong choice of port shows in the coordinates.
  const Point3d outer[4] = {P(-90, 20, 30), P(110, 20, 30), P(10, 120, 30), P(10, -80, 30)};
  // Two cases have no route on port 1 and differ in its length. kMadeUpPort1 keeps a line of
  // length 100, while kNoPort1Short has both ends at the joint and is treated as no port at all.
  enum Occupancy { kAll, kNoPort0, kNoPort2, kMadeUpPort1, kNoPort1Short };
  // The line L1 is taken from port k1 and L2 from port k2. An out flag of true means the line runs
  // from the joint to the outer end, false that it runs inwards.
  struct Case {
    int variant;
    Occupancy ports;
    int k1;
    bool out1;
    int k2;
    bool out2;
  };
  // Variant 1 with all ports gives L1 from (10,20,30) to (-90,20,30) along port 0, and L2 from
  // (10,120,30) to (10,20,30) along port 2. The negative variants -1 and -2 use the same ports in
  // exchanged roles.
  const Case cases[] = {
      {1, kNoPort0, 1, true, 2, false},       {1, kAll, 0, true, 2, false},
      {1, kNoPort1Short, 0, true, 2, false},  {1, kMadeUpPort1, 0, true, 1, false},
      {2, kNoPort0, 1, true, 2, false},       {2, kAll, 0, true, 2, false},
      {2, kNoPort2, 0, true, 1, false},       {3, kAll, 0, true, 1, false},
      {4, kNoPort2, 0, true, 1, false},       {-3, kAll, 0, false, 1, false},
      {-4, kAll, 0, false, 1, false},         {-2, kNoPort0, 2, true, 1, false},
      {-2, kAll, 2, true, 0, false},          {-2, kNoPort2, 1, true, 0, false},
      {-1, kNoPort0, 2, true, 1, false},      {-1, kAll, 2, true, 0, false},
      {-1, kNoPort1Short, 2, true, 0, false}, {-1, kMadeUpPort1, 1, true, 0, false},
  };
  for (const Case& c : cases) {
    JointPort ports[4];
    std::memset(ports, 0, sizeof ports);
    for (int k = 0; k < 4; ++k) SetPort(ports, k, 100 + k, joint, outer[k]);
    if (c.ports == kNoPort0) ports[0].routeId = 0;
    if (c.ports == kNoPort2) ports[2].routeId = 0;
    if (c.ports == kMadeUpPort1) ports[1].routeId = 0;
    if (c.ports == kNoPort1Short) {
      ports[1].routeId = 0;
      // For port 1 the outer end is end1, so moving it onto the joint gives the line zero length.
      PointToArray(joint, ports[1].end1);
    }
    // The call may rearrange the ports, so their state before it is kept for both branches below.
    JointPort before[4];
    std::memcpy(before, ports, sizeof before);
    PartAxisSegments lines{};
    ASSERT_EQ(SelectSymbolReferenceLines(c.variant, ports, &lines), 0) << c.variant;
    const std::string what = "variant " + std::to_string(c.variant) + " case " + std::to_string(c.ports);
    // With a made-up port 1 the expected line still comes from the made-up ends, (110,20,30) to
    // (10,20,30), although port 1 holds the route of port 2 after the call.
    ExpectSame(lines.p1, c.out1 ? joint : outer[c.k1], what + " L1 start");
    ExpectSame(lines.p2, c.out1 ? outer[c.k1] : joint, what + " L1 end");
    ExpectSame(lines.q1, c.out2 ? joint : outer[c.k2], what + " L2 start");
    ExpectSame(lines.q2, c.out2 ? outer[c.k2] : joint, what + " L2 end");
    // The two ports trade places: port 1 becomes real with route 102, and port 2 becomes empty.
    // Callers that go on using port 2 after this call would find no route there.
    if (c.ports == kMadeUpPort1) {
      // Port 2 moved into the made-up port 1; port 2 keeps the probe's ends.
      EXPECT_EQ(ports[1].routeId, 102u) << what;
      EXPECT_EQ(ports[2].routeId, 0u) << what;
      EXPECT_EQ(std::memcmp(ports[1].end1, before[2].end1, sizeof ports[1].end1), 0) << what;
      EXPECT_EQ(std::memcmp(ports[2].end1, before[1].end1, sizeof ports[2].end1), 0) << what;
      EXPECT_EQ(std::memcmp(ports[2].end2, before[1].end2, sizeof ports[2].end2), 0) << what;
    } else {
      // A bytewise comparison works because the array was cleared with memset before it was filled
      // and then copied whole, so even padding bytes agree.
      EXPECT_EQ(std::memcmp(ports, before, sizeof before), 0) << what << ": ports unchanged";
    }
  }
}

// The exchange needs a real port 2. With ports 0 and 1 alone the made-up line serves as L2 and the
// array must come back byte for byte the same.
TEST_F(JointSymbolFigureTest, MadeUpPort1WithoutPort2StaysAsItIs) {
  JointPort ports[4];
  std::memset(ports, 0, sizeof ports);
  SetPort(ports, 0, 100, P(0, 0, 0), P(-100, 0, 0));
  SetPort(ports, 1, 0, P(0, 0, 0), P(100, 0, 0));
  JointPort before[4];
  std::memcpy(before, ports, sizeof before);
  PartAxisSegments lines{};
  ASSERT_EQ(SelectSymbolReferenceLines(1, ports, &lines), 0);
  // Variant 1 normally takes L2 from port 2. Here it falls back to port 1, running inwards from
  // its outer end at (100,0,0).
  ExpectSame(lines.q1, P(100, 0, 0), "port 1 inwards");
  EXPECT_EQ(std::memcmp(ports, before, sizeof before), 0);
}

// Accepted variants are 1 to 4 and -1 to -4. Others are refused with a status, and in view 0 the
// direction code is 9 for each accepted variant.
TEST_F(JointSymbolFigureTest, OrientationRefusesOtherVariantsAndPlacesViewZeroByRotation) {
  JointPort ports[4];
  std::memset(ports, 0, sizeof ports);
  SetPort(ports, 0, 100, P(0, 0, 0), P(-100, 0, 0));
  SetPort(ports, 1, 101, P(0, 0, 0), P(100, 0, 0));
  SetPort(ports, 2, 102, P(0, 0, 0), P(0, 100, 0));
  for (int variant : {0, 5, -5, 9}) {
    // The value -7 is no direction or mirror code these tests expect, so a result that was never
    // written would show.
    int direction = -7, mirror = -7;
    Matrix4d m;
    EXPECT_EQ(ComputeSymbolOrientation(0, variant, 1, ports, &direction, &m, &mirror), kSymbolVariantRange) << variant;
  }
  for (int variant : {1, 2, 3, 4, -1, -2, -3, -4}) {
    int direction = -7, mirror = -7;
    Matrix4d m;
    // View 0 is the model view. The figure is turned by the matrix there, so no direction has to
    // be picked and no mirroring is asked for.
    ASSERT_EQ(ComputeSymbolOrientation(0, variant, 0, ports, &direction, &m, &mirror), 0) << variant;
    EXPECT_EQ(direction, 9) << variant;
    EXPECT_EQ(mirror, 0) << variant;
    // A pure rotation: orthonormal rows, no translation.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double dot = 0;
        // The product of row i with row j must be 1 for the same row and 0 otherwise; together
        // with the zero fourth row this leaves no scaling, shearing or shift in the matrix. The
        // translation is applied elsewhere, when the symbol is placed.
        for (int k = 0; k < 3; ++k) dot += m.m[i][k] * m.m[j][k];
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-9) << variant;
      }
      EXPECT_NEAR(m.m[3][i], 0.0, 1e-12) << variant;
    }
  }
}

// ---- Port lines and scales ------------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, PortScalesComeFromTheFirstFullLineOfTheSymbol) {
  double factors[4];
  // This call must come before the table is written. It fixes the default: without a file the
  // status is 0 and every factor is 1.
  EXPECT_EQ(ReadSymbolPortScales(101, factors), 0);  // no file
  for (double f : factors) EXPECT_EQ(f, 1.0);

  // The first row for 101 has just two factors and is passed over, the next one is complete and
  // wins, and the later row of nines is not reached. The line starting with a quote mark is a
  // remark.
  Table("kigosin.tb", "' symbol and four factors\n101 3 3\n101 2 1 1 0.5\n101 9 9 9 9\n102 4 4 4 4\n");
  struct Case {
    int32_t symbol;
    double want[4];
  };
  // Symbol 103 has no row, so its factors must return to 1 and not keep the 4s that the case
  // before left in the array.
  const Case cases[] = {{101, {2, 1, 1, 0.5}}, {102, {4, 4, 4, 4}}, {103, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSymbolPortScales(c.symbol, factors), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(factors[k], c.want[k]) << c.symbol << " port " << k;
  }
}

// The length of an occupied port is 2 x scale x factor: with scale 10, port 0 gets 2 x 10 x 2 = 40
// and port 3 gets 2 x 10 x 0.5 = 10.
TEST_F(JointSymbolFigureTest, PortLinesAreTwiceTheScaleTimesTheirFactor) {
  Table("kigosin.tb", "101 2 1 1 0.5\n");
  JointPort ports[4];
  std::memset(ports, 0, sizeof ports);
  for (int k : {0, 1, 3}) ports[k].routeId = 10 + k;
  ports[2].lineLength = 7;  // an empty port keeps its line
  // Starts at -1 so that an entry never written can be told from one set to 0.
  double remembered[4] = {-1, -1, -1, -1};
  // The third argument decides whether lengths are remembered. With 0 the ports get their lengths
  // but the array stays untouched.
  ASSERT_EQ(SetSymbolPortLineLengths(101, 10.0, 0, ports, remembered), 0);
  const double want[4] = {40, 20, 7, 10};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ports[k].lineLength, want[k]) << k;
    EXPECT_EQ(remembered[k], -1) << "not remembered with the extra figure";
  }
  ASSERT_EQ(SetSymbolPortLineLengths(101, 10.0, 1, ports, remembered), 0);
  // Port 2 is empty, so its remembered entry stays at -1 even when remembering is switched on.
  const double kept[4] = {40, 20, -1, 10};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(remembered[k], kept[k]) << k;
  // A zero length is not remembered over an earlier one.
  ASSERT_EQ(SetSymbolPortLineLengths(101, 0.0, 1, ports, remembered), 0);
  // The port itself does take the zero length; only the remembered 40 survives.
  EXPECT_EQ(ports[0].lineLength, 0);
  EXPECT_EQ(remembered[0], 40);
}

TEST_F(JointSymbolFigureTest, KscaleOfASymbolFigureAndOfAPipeEnd) {
  // Mark size of symbol 200 (series 1): "Ksiz102", scale class 0.
  Table("ukouji.tb", "1 Site 1\n");
  SetIniDouble("Ksiz102", 3);
  // jointType[1] carries the series and jointType[2] marks the joint as single-line, so the mark
  // size comes from the \"Ksiz\" setting and not from a pipe diameter.
  JointWorkRecord w = Record();
  w.jointType[1] = 1;
  w.jointType[2] = 1;
  struct Case {
    bool set;
    double kscale;
    double figure;
    double endMark;
  };
  // An unset scale and a scale of 0 differ. The figure uses 50 for both, but the end mark is 50 x
  // 3 = 150 when the key is unset and 0 when it is set to 0. With 20 they are 20 and 20 x 3 = 60.
  const Case cases[] = {{false, 0, 50, 150}, {true, 0, 50, 0}, {true, 20, 20, 60}};
  for (const Case& c : cases) {
    // The first case relies on the key not having been written yet, so it has to stay first in the
    // table.
    if (c.set) SetIniDouble("Kscale", c.kscale);
    EXPECT_EQ(SymbolFigureScale(), c.figure) << c.kscale;
    double size = -1;
    EXPECT_EQ(ComputeEndCapMarkSize(w, &size), 0);
    EXPECT_EQ(size, c.endMark) << "set " << c.set << " " << c.kscale;
  }
}

// A joint that is not single-line ignores the scale settings: the mark is as large as size2 of a
// port. With both ports occupied the result is the 60.5 of port 2, and port 0 alone gives 34.
TEST_F(JointSymbolFigureTest, PipeEndWithBodiesTakesItsMarkFromAnOutsideDiameter) {
  struct Case {
    bool port0;
    bool port2;
    int status;
    double size;
  };
  // Without either port the status is kEndCapNoPort and the size is set to 0, so the -1 put in
  // beforehand must not remain.
  const Case cases[] = {
      {true, true, 0, 60.5}, {true, false, 0, 34}, {false, true, 0, 60.5}, {false, false, kEndCapNoPort, 0}};
  for (const Case& c : cases) {
    JointWorkRecord w = Record();
    w.ports[0].routeId = c.port0 ? 1 : 0;
    // size1 and size2 are kept different so that taking the wrong one of them is noticed.
    w.ports[0].size1 = 25;
    w.ports[0].size2 = 34;
    w.ports[2].routeId = c.port2 ? 2 : 0;
    w.ports[2].size1 = 50;
    w.ports[2].size2 = 60.5;
    double size = -1;
    EXPECT_EQ(ComputeEndCapMarkSize(w, &size), c.status) << c.port0 << c.port2;
    EXPECT_EQ(size, c.size) << c.port0 << c.port2;
  }
}

// ---- Circle sections ------------------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, CircleSectionsOfBothEndsAreScaled) {
  Index* e = NewEntity(kClassPipe);
  // Each paired record holds two sections, s[0] and s[1], one per end. The ends get different
  // radii so that scaling one end twice, or just one end, cannot pass.
  SCircle2 circle{};
  circle.s[0].r[0] = circle.s[0].r[1] = 10;
  circle.s[1].r[0] = circle.s[1].r[1] = 20;
  circle.s[1].o[2] = 100;
  SPolygon2 polygon{};
  polygon.s[0].r = 5;
  polygon.s[1].r = 6;
  polygon.s[0].n = 6;
  SArc2 arc{};
  arc.s[0].r[0] = 3;
  arc.s[1].r[0] = 4;
  arc.s[0].s = 10;
  arc.s[0].e = 80;
  SCircle single{};
  single.r[0] = single.r[1] = 8;
  ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&circle}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindSpolygon2, {&polygon}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindSarc2, {&arc}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindScircle, {&single}), 0);

  // Changes the subrecords inside the entity, so the results are read back from it; the local
  // records above keep their old values.
  EXPECT_EQ(ScaleCircleSections(e, 1.5), 0);
  SCircle2 c2{};
  SPolygon2 p2{};
  SArc2 a2{};
  SCircle c1{};
  ASSERT_EQ(GetSubrecord(e, kKindScircle2, 1, &c2), 0);
  ASSERT_EQ(GetSubrecord(e, kKindSpolygon2, 1, &p2), 0);
  ASSERT_EQ(GetSubrecord(e, kKindSarc2, 1, &a2), 0);
  ASSERT_EQ(GetSubrecord(e, kKindScircle, 1, &c1), 0);
  // Exact comparison is fine here, because 1.5 and all products, such as 10 x 1.5 = 15 and 5 x 1.5
  // = 7.5, are represented exactly in binary.
  EXPECT_EQ(c2.s[0].r[0], 15);
  EXPECT_EQ(c2.s[0].r[1], 15);
  EXPECT_EQ(c2.s[1].r[0], 30);
  EXPECT_EQ(c2.s[1].o[2], 100) << "only the sizes";
  EXPECT_EQ(p2.s[0].r, 7.5);
  EXPECT_EQ(p2.s[1].r, 9);
  // The number of corners of a polygon is not a size and must not be scaled with the radius.
  EXPECT_EQ(p2.s[0].n, 6);
  EXPECT_EQ(a2.s[0].r[0], 4.5);
  EXPECT_EQ(a2.s[1].r[0], 6);
  EXPECT_EQ(a2.s[0].e, 80) << "angles stay";
  EXPECT_EQ(c1.r[0], 8) << "a single section is not a circle section pair";
  FreeEntity(e);
}

// ---- Port lines of a body figure ------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, FigureLinesAlongAPortBecomeItsPortLine) {
  // A tee in the plan (view 1): port 0 from the west, port 1 to the east,
  // port 2 to the north; port 3 stands upright (no length in the plan).
  JointPort ports[4];
  std::memset(ports, 0, sizeof ports);
  SetPort(ports, 0, 100, P(0, 0, 0), P(-100, 0, 0));
  SetPort(ports, 1, 101, P(0, 0, 0), P(100, 0, 0));
  SetPort(ports, 2, 102, P(0, 0, 0), P(0, 100, 0));
  SetPort(ports, 3, 103, P(0, 0, 0), P(0, 0.05, 100));
  Index* figure = nullptr;
  std::vector<Index*> lines;
  // Adds one line entity to the figure. The chain owns the entities and is freed at the end of the
  // test; the vector just remembers them in order of creation, so that the checks can name them by
  // index.
  auto line = [&](const Point3d& a, const Point3d& b, bool withSize, int32_t classNo) {
    Index* e = NewEntity(classNo);
    PLine pline{};
    PointToArray(a, pline.s);
    PointToArray(b, pline.e);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&pline}), 0);
    if (withSize) {
      const double size = 50;
      EXPECT_EQ(AddSubrecords(e, kKindSize, {&size}), 0);
    }
    LinkEntityChain(&figure, e);
    lines.push_back(e);
  };
  line(P(0, 10, 0), P(2.1, 50, 0), true, kClassLine);     // 0: 3 degrees off port 2
  // Near the west the angle jumps from 180 to -180 degrees. The difference of -179.3 and 180 has
  // to be taken around the circle, as 0.7 degrees, or this line would be lost.
  line(P(-10, 0, 0), P(-50, -0.5, 0), true, kClassLine);  // 1: -179.3 against port 0's 180
  line(P(10, 0, 0), P(50, 0, 0), true, kClassLine);       // 2: port 1
  line(P(0, 60, 0), P(1, 100, 0), true, kClassLine);      // 3: 1.4 degrees off port 2
  line(P(0, 10, 0), P(0, 50, 0), true, kClassLine);       // 4: port 2 exactly
  line(P(10, 0, 0), P(50, 0.5, 0), false, kClassLine);    // 5: no size
  line(P(-10, 0, 0), P(-50, 0, 0), true, kClassPipe);     // 6: not a line
  line(P(-60, 0, 0), P(-100, 0, 0), true, kClassLine);    // 7: port 0
  // Port 3 measures 0.05 in the plan, too short to give a direction, so no line can be matched to
  // it.
  ASSERT_EQ(AssignFigurePortLines(1, ports, figure), 0);
  // Port lines run outwards; the chain runs newest first and the last
  // match counts.
  EXPECT_EQ(ports[0].lineIds[1], Id(lines[1]));
  EXPECT_EQ(ports[1].lineIds[1], Id(lines[2]));
  EXPECT_EQ(ports[2].lineIds[1], Id(lines[3]));
  EXPECT_EQ(ports[3].lineIds[1], 0u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ports[k].lineIds[2], 0u) << "other views untouched";
  FreeEntityChain(figure);
}

// ---- Labels of buried parts ----------------------------------------------------------------------------

TEST_F(JointSymbolFigureTest, BuriedConnectionsGetALabelAtTheirPortLineAndAJointRecord) {
  Index* joint = NewEntity(kClassBranch);
  JointWorkRecord w = Record();
  w.jointPartNumber = 11;
  Index* figure = nullptr;
  // Ports 0 (material 41, size 25), 2 (size 30: no row) and 3 (a port line
  // of another code).
  const struct {
    int k;
    double size;
    int32_t code;
  } ports[] = {{0, 25, 43}, {2, 30, 44}, {3, 25, 7}};
  for (const auto& p : ports) {
    w.ports[p.k].routeId = 500 + p.k;
    // routeType[3] is the material that is matched against the second column of the label rows,
    // and size1 is matched against the fourth.
    w.ports[p.k].routeType[3] = 41;
    w.ports[p.k].size1 = p.size;
    Index* line = NewEntity(kClassLine);
    PLine pline{};
    PointToArray(P(0, 0, 0), pline.s);
    // The outer end depends on the port, x = 10 for port 0, 30 for port 2 and 40 for port 3, so
    // the position of the label tells which port it belongs to.
    PointToArray(P(10.0 * (p.k + 1), 0, 0), pline.e);
    EXPECT_EQ(AddSubrecords(line, kKindPline, {&pline}), 0);
    JsizeRecord jsize{};
    jsize.jtype = p.code;
    EXPECT_EQ(AddSubrecords(line, kKindJsize, {&jsize}), 0);
    // The label code finds a port's line through the id stored here, so the id must belong to an
    // entity in the figure chain.
    w.ports[p.k].lineIds[2] = Id(line);
    LinkEntityChain(&figure, line);
  }
  Index* labels = nullptr;

  // Without a row for the joint's part nothing happens.
  Table("buribzi.tb", "2,41,0,25,0,\"VP-25\"\n");
  // Having no row for part 11 is a normal outcome: the status is 0, no label is made and the joint
  // gets no record, not even an empty one.
  EXPECT_EQ(AddPortLineLabels(joint, figure, &w, 9, 1, &labels), 0);
  EXPECT_EQ(labels, nullptr);
  EXPECT_EQ(CountSubrecords(joint, kKindJoint), 0);

  // The table was read by the call above. Without this reset the new content would not be seen.
  ResetSymbolTableCaches();
  // The row starting with 3 admits joint part 11; the row starting with 2 gives the text for
  // material 41 and size 25.
  Table("buribzi.tb", "3,11,0,0,0,TEE\n2,41,0,25,0,\"VP-25\"\n");
  EXPECT_EQ(AddPortLineLabels(joint, figure, &w, 9, 1, &labels), 0);
  const std::vector<Index*> made = Entities(labels);
  // Port 0 alone gets a label: size 30 of port 2 has no row, and the line of port 3 carries code
  // 7.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(ClassOf(made[0]), kClassPartHead);
  EXPECT_EQ(ModeNoOf(made[0]), 9);
  PPoint point{};
  ASSERT_EQ(GetSubrecord(made[0], kKindPpoint, 1, &point), 0);
  EXPECT_EQ(point.atr, 116);
  ExpectSame(PointFromArray(point.p), P(10, 0, 0), "at the port line's outer end");
  ASSERT_EQ(CountSubrecords(joint, kKindJoint), 2) << "an empty record, then the label's";
  JointRecord record{};
  // Subrecords are counted from 1, so 2 is the record that belongs to the label.
  ASSERT_EQ(GetSubrecord(joint, kKindJoint, 2, &record), 0);
  EXPECT_EQ(record.type, -4);
  EXPECT_EQ(record.sno, 11);
  // The record ties three things together: kanidx is the route of port 0, sno the joint's part
  // number, and bziidx the label entity made for it.
  EXPECT_EQ(record.kanidx, 500u);
  EXPECT_STREQ(record.name, "VP-25");
  EXPECT_EQ(record.bziidx, Id(made[0]));
  FreeEntityChain(labels);
  FreeEntityChain(figure);
  FreeEntity(joint);
}

// ---- Pipe ends ------------------------------------------------------------------------------------------

class JointEndCapTest : public JointSymbolFigureTest {
 protected:
  // The base class goes first because it prepares the environment in which the entities are made.
  // The joint then gets a point, and port 0 starts at that same point and runs 500 to the west.
  void SetUp() override {
    JointSymbolFigureTest::SetUp();
    joint_ = NewEntity(kClassBranch);
    EXPECT_EQ(SetEntityLayer(joint_, 6), 0);
    PPoint point{};
    PointToArray(P(500, 600, 700), point.p);
    EXPECT_EQ(AddSubrecords(joint_, kKindPpoint, {&point}), 0);
    w_ = Record();
    w_.jointType[0] = 11;
    SetPort(w_.ports, 0, 77, P(500, 600, 700), P(0, 600, 700));
    w_.ports[0].size2 = 40;
  }
  // Releases what the test built before the base class closes down. out_ may still be null here,
  // as several tests expect no figure.
  void TearDown() override {
    FreeEntityChain(out_);
    FreeEntity(joint_);
    JointSymbolFigureTest::TearDown();
  }
  // Writes the switch of every view, first all off and then the given ones on, so that neither
  // defaults nor an earlier call decide which views are drawn.
  static void Views(std::initializer_list<int> on) {
    for (int v = 0; v < kFigureViewCount; ++v) SetIniDouble(("Jointcal" + std::to_string(v)).c_str(), 0);
    for (int v : on) SetIniDouble(("Jointcal" + std::to_string(v)).c_str(), 1);
  }

  Index* joint_ = nullptr;
  JointWorkRecord w_;
  // Head of the chain that the builders add to. The fixture owns it, so tests must not free it
  // themselves.
  Index* out_ = nullptr;
};

TEST_F(JointEndCapTest, NoPortNoMark) {
  Views({1});
  // View 1 stays switched on, so the refusal can come only from the empty port.
  w_.ports[0].routeId = 0;
  EXPECT_EQ(BuildJointEndCap(joint_, &w_, &out_), kEndCapNoPort);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(JointEndCapTest, NoMarkInTheModelViewNorInViewsSwitchedOff) {
  // The second list switches on nothing but view 0, the model view. Both cases end with status 0,
  // since having nothing to draw is not a failure here.
  for (auto views : {std::initializer_list<int>{}, std::initializer_list<int>{0}}) {
    Views(views);
    EXPECT_EQ(BuildJointEndCap(joint_, &w_, &out_), 0);
    EXPECT_EQ(out_, nullptr);
    EXPECT_EQ(w_.figureEntityId, 0u);
  }
}

// Needs the joint's axis rotation into a view (joint_record.cpp).
TEST_F(JointEndCapTest, MarksAroundTheJointPointInEachSwitchedOnView) {
  Views({0, 1, 2});
  ASSERT_EQ(BuildJointEndCap(joint_, &w_, &out_), 0);
  const std::vector<Index*> made = Entities(out_);
  ASSERT_EQ(made.size(), 6u) << "three arcs in views 1 and 2";
  int perView[kFigureViewCount] = {};
  for (Index* e : made) {
    EXPECT_EQ(ClassOf(e), kClassLine);
    // The mode number tells the view of an entity: 21 is view 1 and 22 is view 2.
    const int32_t modeNo = ModeNoOf(e);
    if (modeNo == 21) ++perView[1];
    if (modeNo == 22) ++perView[2];
    // Every arc of the mark runs through the joint point, in the plane of
    // its view (the plan: z; the front view: y stays).
    PArc arc{};
    ASSERT_EQ(GetSubrecord(e, kKindParc, 1, &arc), 0);
    const Point3d centre = PointFromArray(arc.o);
    // If the centre is exactly one radius away from the joint point, the arc's circle passes
    // through that point.
    EXPECT_NEAR(GetDistance3D(centre, P(500, 600, 700)), arc.r[0], 1e-6);
    // Guards the check above, which a radius of 0 at the joint point would also satisfy.
    EXPECT_GT(arc.r[0], 1.0);
    if (modeNo == 21) {
      EXPECT_NEAR(centre.z, 700, 1e-6);
    } else {
      EXPECT_NEAR(centre.y, 600, 1e-6);
    }
  }
  EXPECT_EQ(perView[1], 3);
  EXPECT_EQ(perView[2], 3);
  // The record refers to the whole mark by the id of the first entity in the chain.
  EXPECT_EQ(w_.figureEntityId, Id(out_));
}

// ---- The symbol figure ----------------------------------------------------------------------------------

TEST_F(JointEndCapTest, SymbolFigureWithoutAnyViewIsNoFigure) {
  // Both groups of switches are off, \"Jointcal\" for bodies and \"Tansencal\" for single-line
  // symbols. Unlike the end mark, the symbol figure reports -1 when nothing is drawn.
  Views({});
  SetIniDouble("Tansencal1", 0);
  w_.jointPartNumber = 11;
  SetPartHeadRow(11, "tee", 1, 0, 0);
  EXPECT_EQ(BuildJointSymbolFigure(joint_, &w_, &out_), -1);
  EXPECT_EQ(out_, nullptr);
}

// A joint at P = (1000, 2000, 0) in the plan: port 0 comes from the west,
// port 2 leaves to the north. The symbol parts and the body part live in
// library 102.
class JointFigureTest : public JointEndCapTest {
 protected:
  void SetUp() override {
    JointEndCapTest::SetUp();
    MakeDirectories((temp_.path() + "/lib").c_str());
    // The folder is stored with its closing slash, ready for a file name to be appended.
    RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/lib/").c_str());
    Table("ukouji.tb", "1 Site 1\n");
    PPoint point{};
    PointToArray(kAt, point.p);
    // Replaces the point and does not add one: the base class has already given the joint a point
    // at (500,600,700), and a second one would leave the old one first.
    EXPECT_EQ(ReplaceSubrecord(joint_, kKindPpoint, 1, &point), 0);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kPartCode] = 11;
    EXPECT_EQ(AddSubrecords(joint_, kKindJktype, {&jktype}), 0);
    // Sends part 11 to library 102, the file that Library writes.
    SetPartHeadRow(11, "tee", 102, 1, 0);
    // Drops the port and sizes set by the base class, so that ports 0 and 2 below are the only
    // occupied ones.
    w_ = Record();
    w_.jointType[0] = 11;
    w_.jointPartNumber = 11;
    w_.branchKind = 3;
    w_.figureVariant = 2;
    std::snprintf(w_.sizeName, sizeof w_.sizeName, "25A");
    SetPort(w_.ports, 0, 71, kAt, P(500, 2000, 0));
    SetPort(w_.ports, 2, 72, kAt, P(1000, 2500, 0));
    // All symbol views start switched off; each test turns on the one it examines.
    for (int v = 0; v < kFigureViewCount; ++v) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), 0);
  }

  // The direction code the figure takes in view 1.
  int Direction(int single) {
    JointPort ports[4];
    std::memcpy(ports, w_.ports, sizeof ports);
    int direction = -1, mirror = 0;
    Matrix4d m;
    EXPECT_EQ(ComputeSymbolOrientation(single, w_.figureVariant, 1, ports, &direction, &m, &mirror), 0);
    return direction;
  }

  // A part entity: a name and the subrecords `fill` adds.
  template <typename Fill>
  static Index* Part(uint32_t number, const std::string& name, Fill fill) {
    Index* e = AllocEntity();
    e->no = number;
    e->flags = 2u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = 7;
    EXPECT_EQ(AddSubrecords(e, kKindName, {name.c_str()}), 0);
    fill(e);
    return e;
  }
  // Writes library 102 with the parts; returns the offset of each.
  std::vector<int32_t> Library(const std::vector<Index*>& parts) {
    const std::string path = temp_.path() + "/lib/Ubda102.prt";
    DbFile* file = OpenDbFile(path.c_str(), 'W');
    EXPECT_NE(file, nullptr);
    std::vector<int32_t> offsets;
    if (file == nullptr) return offsets;
    Index* system = AllocEntity();
    system->flags = 2u << 30 | 1u << 24;
    system->layer = 1;
    system->classNo = 1;
    // A system entity comes first in the file, so the first part has an offset greater than 0.
    WriteDbEntityTo(file, system);
    FreeEntity(system);
    for (Index* part : parts) {
      std::fflush(file->stream);
      // The position is taken before the part is written and therefore points to its beginning.
      // The index file and partIndex refer to a part by this number.
      offsets.push_back(static_cast<int32_t>(std::ftell(file->stream)));
      WriteDbEntityTo(file, part);
      FreeEntity(part);
    }
    WriteDbLine("NE\n", file);
    CloseDbFile(file);
    return offsets;
  }
  static void Line(Index* e, const Point3d& a, const Point3d& b) {
    PLine line{};
    PointToArray(a, line.s);
    PointToArray(b, line.e);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }
  static double Length(const Index* e) {
    Point3d a, b;
    EXPECT_TRUE(routetest::LineOf(e, &a, &b));
    return GetDistance3D(a, b);
  }

  static constexpr Point3d kAt{1000, 2000, 0};
};

// Needs the port lines and the reference point of the joint builder
// (pipe_joint.cpp).
TEST_F(JointFigureTest, SingleLineSymbolIsScaledPlacedAndGetsItsPortLinesAndLabel) {
  w_.jointType[1] = 1;  // series 1: symbols 2xx
  w_.jointType[2] = 1;  // single-line
  // Base 20 in series 1 gives 200 + 20 + direction, so for direction 3 the library part would be
  // called D223.
  w_.symbolNumber = 20;
  SetIniDouble("Tansencal1", 1);
  SetIniDouble("Kscale", 40);
  SetIniDouble("Ksiz102", 2);  // mark size of symbols 200..299: q = 40 x 2 / 4 = 20
  // Has to follow the setting of the ports and the variant, as the direction is worked out from
  // them.
  const int d = Direction(1);
  const int32_t symbol = 220 + d;
  // Symbols 2xx sit under part head 100 + 2 x work 1.
  SetPartHeadRow(102, "marks", 102, 1, 0);
  const std::vector<int32_t> offsets =
      Library({Part(1, "D" + std::to_string(symbol), [](Index* e) { Line(e, P(0, 0, 0), P(1, 0, 0)); })});
  ASSERT_EQ(offsets.size(), 1u);
  // An index row holds the part name, its offset in the library, and further columns that are -1
  // here.
  WriteWholeFile(temp_.path() + "/lib/Ubda102.idx",
                 "D" + std::to_string(symbol) + " " + std::to_string(offsets[0]) + " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n");

  ASSERT_EQ(BuildJointSymbolFigure(joint_, &w_, &out_), 0);
  std::vector<Index*> symbolLines, portLines[kFigureViewCount], labels;
  for (Index* e : Entities(out_)) {
    const int32_t classNo = ClassOf(e);
    const int32_t modeNo = ModeNoOf(e);
    if (classNo == kClassPartHead) {
      labels.push_back(e);
    } else if (CountSubrecords(e, kKindJsize) > 0) {
      ASSERT_TRUE(modeNo == 21 || modeNo == 26) << modeNo;
      portLines[modeNo == 21 ? 1 : 0].push_back(e);
    } else {
      EXPECT_EQ(classNo, kClassLine);
      EXPECT_EQ(modeNo, 21);
      symbolLines.push_back(e);
    }
  }
  ASSERT_EQ(symbolLines.size(), 1u) << "symbol " << symbol;
  Point3d a, b;
  ASSERT_TRUE(routetest::LineOf(symbolLines[0], &a, &b));
  ExpectSame(a, kAt, "the part's origin at the joint");
  EXPECT_NEAR(GetDistance3D(a, b), 20, 1e-6);
  // Port lines of 2q in view 1 and, remembered, in the model view.
  for (int v : {0, 1}) {
    ASSERT_EQ(portLines[v].size(), 2u) << v;
    // The length is 2 x 20 x 1 = 40; without a \"kigosin.tb\" the factor of every port is 1.
    for (Index* e : portLines[v]) EXPECT_NEAR(Length(e), 40, 1e-6) << v;
    for (int k : {0, 2}) {
      bool found = false;
      // The stored id must lead to a line of the same view, so the search runs through the lines
      // of view v alone.
      for (Index* e : portLines[v]) found = found || Id(e) == w_.ports[k].lineIds[v];
      EXPECT_TRUE(found) << "port " << k << " view " << v;
    }
  }
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(ModeNoOf(labels[0]), 9);
  PPoint label{};
  ASSERT_EQ(GetSubrecord(labels[0], kKindPpoint, 1, &label), 0);
  ExpectSame(PointFromArray(label.p), kAt, "label");
  EXPECT_EQ(w_.figureEntityId, Id(out_));
}

// Needs the port lines and the reference point of the joint builder
// (pipe_joint.cpp).
TEST_F(JointFigureTest, ExtraFigureOfAViewIsAPipeBodyAndKeepsItsLengthsFromTheModel) {
  w_.jointType[1] = 1;
  w_.jointType[2] = 1;
  w_.symbolNumber = 75;  // keeps the extra figure in every direction
  // One bit for each view; 1 << 1 asks for the extra figure in view 1.
  w_.extraFigureMask = 1 << 1;
  SetIniDouble("Tansencal1", 1);
  SetIniDouble("Kscale", 40);
  SetIniDouble("Ksiz102", 2);
  const int d = Direction(1);
  const int32_t symbol = 275 + d;
  SetPartHeadRow(102, "marks", 102, 1, 0);
  const std::vector<int32_t> offsets =
      Library({Part(1, "D" + std::to_string(symbol), [](Index* e) { Line(e, P(0, 0, 0), P(1, 0, 0)); }),
               Part(2, "D270", [](Index* e) { Line(e, P(0, 0, 0), P(0, 1, 0)); })});
  ASSERT_EQ(offsets.size(), 2u);
  WriteWholeFile(temp_.path() + "/lib/Ubda102.idx", "D" + std::to_string(symbol) + " " + std::to_string(offsets[0]) +
                                                        " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\nD270 " +
                                                        std::to_string(offsets[1]) +
                                                        " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n");

  ASSERT_EQ(BuildJointSymbolFigure(joint_, &w_, &out_), 0);
  EXPECT_EQ(w_.extraFigureMask, 1 << 1) << "the bit stays";
  int symbolLines = 0, extra = 0;
  std::vector<double> modelPortLines;
  for (Index* e : Entities(out_)) {
    const int32_t classNo = ClassOf(e);
    if (classNo == kClassPartHead) continue;
    if (CountSubrecords(e, kKindJsize) > 0) {
      if (ModeNoOf(e) == 26) modelPortLines.push_back(Length(e));
      continue;
    }
    // The symbol and its extra figure share one scale, 40 x 2 / 4 = 20. They differ in class: the
    // extra figure is drawn as a pipe body.
    EXPECT_NEAR(Length(e), 20, 1e-6);
    if (classNo == kClassPipe) ++extra;
    if (classNo == kClassLine) ++symbolLines;
  }
  EXPECT_EQ(symbolLines, 1);
  EXPECT_EQ(extra, 1);
  // A view with its extra figure leaves no port length for the model view.
  ASSERT_EQ(modelPortLines.size(), 2u);
  // The two lines are still made, but with length 0: lengths are not remembered for a view with
  // its extra figure, and the record started out zeroed.
  for (double length : modelPortLines) EXPECT_NEAR(length, 0, 1e-9);
}

// Needs the port lines and the reference point of the joint builder
// (pipe_joint.cpp).
TEST_F(JointFigureTest, PipeEndSymbolInTheModelIsOrientedByAProbeAndKeepsItsPort1) {
  w_.jointType[1] = 1;
  w_.jointType[2] = 1;
  w_.branchKind = 1;  // an end: port 0 only, port 1 made up by the joint
  w_.figureVariant = 1;
  w_.symbolNumber = 20;
  // Without a port 2 there is nothing that could move into port 1.
  w_.ports[2] = JointPort{};
  SetPort(w_.ports, 1, 0, kAt, P(1300, 2000, 0));
  // Kept for a bytewise check after the build, because the orientation works with port 1 and could
  // leave it changed.
  const JointPort port1 = w_.ports[1];
  // Switches on view 0, whose direction code is 9. No \"Kscale\" is set, so the default of 50
  // applies.
  SetIniDouble("Tansencal0", 1);
  SetIniDouble("Ksiz102", 2);
  SetPartHeadRow(102, "marks", 102, 1, 0);
  const std::vector<int32_t> offsets =
      Library({Part(1, "D220", [](Index* e) { Line(e, P(0, 0, 0), P(1, 0, 0)); })});  // direction 9 adds nothing
  ASSERT_EQ(offsets.size(), 1u);
  WriteWholeFile(temp_.path() + "/lib/Ubda102.idx",
                 "D220 " + std::to_string(offsets[0]) + " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n");

  ASSERT_EQ(BuildJointSymbolFigure(joint_, &w_, &out_), 0);
  EXPECT_EQ(std::memcmp(&w_.ports[1], &port1, sizeof port1), 0) << "port 1 as it was";
  int symbolLines = 0;
  for (Index* e : Entities(out_)) {
    if (ClassOf(e) != kClassLine || CountSubrecords(e, kKindJsize) > 0) continue;
    ++symbolLines;
    EXPECT_EQ(ModeNoOf(e), 26);
    Point3d a, b;
    ASSERT_TRUE(routetest::LineOf(e, &a, &b));
    ExpectSame(a, kAt, "symbol at the joint");
    EXPECT_NEAR(GetDistance3D(a, b), 25, 1e-6) << "q = 50 x 2 / 4";
  }
  EXPECT_EQ(symbolLines, 1);
}

// Needs the reference point of the joint builder (pipe_joint.cpp).
TEST_F(JointFigureTest, BodyPartOfTheViewsDirectionWithItsPortLine) {
  // jointType[2] stays 0, so the joint is drawn as a body and is governed by the \"Jointcal\"
  // switch.
  SetIniDouble("Jointcal1", 1);
  w_.ports[0].lineLength = 30;
  w_.ports[2].lineLength = 30;
  const int d = Direction(0);
  // These limits must be checked before d is used as an index into partIndex further down; a code
  // of 9 would mean that no body part belongs to the direction.
  ASSERT_GE(d, 0);
  ASSERT_LE(d, 8);
  // The part is reached by its offset in partIndex, so no index file is written for this test.
  const std::vector<int32_t> offsets = Library({Part(1, "25A", [](Index* e) {
    // A port line along port 0 (outwards: west), then a styled body circle.
    const double size = 25;
    EXPECT_EQ(AddSubrecords(e, kKindSize, {&size}), 0);
    // The line has a size and runs the same way as port 0, the two conditions for it to be taken
    // as that port's line.
    Line(e, P(-5, 0, 0), P(-40, 0, 0));
    const int32_t style = 0x0101;
    // Subrecords added after the style belong to the styled body, while the line before it stays a
    // plain line. The order of these calls therefore decides how the part is split into entities.
    EXPECT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
    PCircle circle{};
    circle.r[0] = circle.r[1] = 10;
    circle.x[0] = 1;
    circle.y[1] = 1;
    EXPECT_EQ(AddSubrecords(e, kKindPcircle, {&circle}), 0);
  })});
  ASSERT_EQ(offsets.size(), 1u);
  w_.partIndex[d] = offsets[0];

  ASSERT_EQ(BuildJointSymbolFigure(joint_, &w_, &out_), 0);
  int bodies = 0, labels = 0, model = 0;
  for (Index* e : Entities(out_)) {
    const int32_t classNo = ClassOf(e);
    if (classNo == kClassPipe) {
      ++bodies;
      EXPECT_EQ(ModeNoOf(e), 21);
      PCircle circle{};
      ASSERT_EQ(GetSubrecord(e, kKindPcircle, 1, &circle), 0);
      ExpectSame(PointFromArray(circle.o), kAt, "body centre at the joint");
    }
    if (classNo == kClassPartHead) ++labels;
    // Mode 9 is shared with labels in other tests, so the class is checked as well.
    if (classNo == kClassLine && ModeNoOf(e) == 9) ++model;
  }
  EXPECT_EQ(bodies, 1) << "the styled entity is a pipe body";
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(model, 2) << "port lines of the model view";
  // The figure's own line along port 0 stands for it in view 1; nothing
  // in the figure runs along port 2.
  Index* found = nullptr;
  for (Index* e : Entities(out_)) {
    // Looks the entity up by its id, since the ports store ids and no pointers.
    if (Id(e) == w_.ports[0].lineIds[1]) found = e;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(CountSubrecords(found, kKindSize), 1);
  EXPECT_EQ(ModeNoOf(found), 21);
  // Zero means that the figure brought no line for this port; no line of another port may be used
  // in its place.
  EXPECT_EQ(w_.ports[2].lineIds[1], 0u);
  // The ports now meet at the reference point.
  ExpectSame(PointFromArray(w_.ports[0].end1), kAt, "port 0");
  // Port 2 meets the joint with end2 and port 0 with end1, so different ends are compared.
  ExpectSame(PointFromArray(w_.ports[2].end2), kAt, "port 2");
}

}  // namespace
