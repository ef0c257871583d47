// The pipe joint builder and its dispatcher: the port lines a joint leaves
// at its routes, where a joint figure is placed, the single-line symbol
// map and the strip to labels and port lines, the choice of the figure
// builder and of the figure's representative entity, the default bend
// radius and separator length, and what a joint that cannot be built
// loses.
#include "solids/joints/pipe_joint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "platform/settings.h"
#include "solids/joints/joint_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/solids/route_run_fixture.h"

namespace {

using routetest::Entities;
using routetest::ExpectPoint;
using routetest::P;

// The first two materials share class 3 and value 0x1, so the flag given to 802 in SetUp is what
// sets refrigerant pipes apart. Material 803 has its own class value and flag.
constexpr int kPipe = 801;
constexpr int kRefrigerant = 802;
constexpr int kFlexible = 803;
// An ordinary part code. Part 25 is the one that takes its reference point from the ports, so 7
// stands for the plain case.
constexpr int32_t kPipePart = 7;
constexpr int32_t kClassPointMark = 50;
constexpr int32_t kClassArc = 53;

// Fills in the route id and the two ends and leaves the other port fields as they were. A port
// this is not called for keeps route id 0 and counts as unused, which the port mask cases rely on.
void SetPort(JointPort* port, EntityId route, const Point3d& end1, const Point3d& end2) {
  port->routeId = route;
  PointToArray(end1, port->end1);
  PointToArray(end2, port->end2);
}

// A failed read is recorded as a test failure and gives class 0, so the caller carries on and
// compares against 0.
int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}

EntityId IdOf(const Index* e) { return EntityIdOf(*e); }

// Follows `next` alone, so it must be given the head of the chain. A null chain holds nothing and
// gives false.
bool ChainHoldsId(const Index* chain, EntityId id) {
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (EntityIdOf(*e) == id) return true;
  }
  return false;
}

// The `ino` of an entity, 0 without one.
EntityId InoOf(const Index* e) {
  // Subrecords are counted from 1, so this reads the first `ino`. A missing one is a normal answer
  // here, not a test failure, because many cases check that an entity was left unlinked.
  EntityId id = 0;
  return GetSubrecord(e, kKindIno, 1, &id) == 0 ? id : 0;
}

// Holds two chains that the tests fill through the helpers below: the joints, and the entities of
// one figure under test. Both belong to the fixture and are freed in TearDown. A test that frees
// the figure chain itself must set the pointer to null afterwards.
class PipeJointTest : public routetest::RouteRunFixture {
 protected:
  void SetUp() override {
    RouteRunFixture::SetUp();
    SetMaterialClass(kPipe, 3, 0x1);
    SetMaterialClass(kRefrigerant, 3, 0x1);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
    SetMaterialClass(kFlexible, 3, 0x200);
    SetKanzaiFlags(kFlexible, kKanzaiDuctFlexGroup);
  }
  // Either chain may be null here. A chain already freed by the test but still pointed to would be
  // freed a second time, hence the resets to null inside the case loops.
  void TearDown() override {
    FreeEntityChain(built_);
    FreeEntityChain(joints_);
    RouteRunFixture::TearDown();
  }

  // A joint entity (class 92) with its point, jktype, both zflags and the
  // subrecords a joint keeps; in the joint chain.
  Index* Joint(int32_t part, int32_t singleLine, const Point3d& at = P(0, 0, 0)) {
    Index* joint = NewEntity(kClassBranch);
    PPoint point{};
    PointToArray(at, point.p);
    EXPECT_EQ(AddSubrecords(joint, kKindPpoint, {&point}), 0);
    // The part code and the single-line code stored here steer the reference point rule. Tests
    // that need a joint without a type delete this subrecord afterwards.
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kPartCode] = part;
    jktype.dat[jktype_field::kSingleLineCode] = singleLine;
    jktype.dat[jktype_field::kMaterial] = kPipe;
    EXPECT_EQ(AddSubrecords(joint, kKindJktype, {&jktype}), 0);
    ZflagRecord zflag{};
    ZflagRecord display{};
    // 250 is a marker value: DisplaySize reads it back, and -1 in its place shows that the joint
    // was marked as unbuilt.
    display.dat[zflag_display_field::kSizeTenths] = 250;
    // The order matters, since the display record is found as the second `zflag` of the joint.
    EXPECT_EQ(AddSubrecords(joint, kKindZflag, {&zflag, &display}), 0);
    EXPECT_EQ(SetSystemNoField(joint, 7, nullptr), 0);  // as every converted joint has
    LinkEntityChain(&joints_, joint);
    return joint;
  }

  // Gives 250 while the joint is as the helper made it and -1 once its display size has been
  // cleared.
  static int32_t DisplaySize(const Index* joint) {
    ZflagRecord display{};
    EXPECT_EQ(GetSubrecord(joint, kKindZflag, 2, &display), 0);
    return display.dat[zflag_display_field::kSizeTenths];
  }

  // A figure entity of the class in the built chain; port lines (`jsize`
  // true) carry a line from a to b and their sizes.
  Index* Figure(int32_t classNo, bool jsize = false, const Point3d& a = P(0, 0, 0), const Point3d& b = P(10, 0, 0)) {
    // Just the line class gets geometry. Entities of other classes carry no shape, as the code
    // under test is checked by their class, links and subrecords.
    Index* e = NewEntity(classNo);
    if (classNo == kClassLine) {
      PLine line{};
      PointToArray(a, line.s);
      PointToArray(b, line.e);
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    }
    // The `jsize` is what makes a line a port line; a line without it is an ordinary symbol line.
    // Size 34 is read back after stripping to show that the sizes survive.
    if (jsize) {
      JsizeRecord sizes{};
      sizes.size1 = 25;
      sizes.size2 = 34;
      EXPECT_EQ(AddSubrecords(e, kKindJsize, {&sizes}), 0);
    }
    // The chain is kept in the order of the calls.
    if (built_ == nullptr) {
      built_ = e;
    } else {
      // Appended by hand because LinkEntityChain puts a new entity in front. Representative cases
      // name entities by their index in the chain, so the order of the calls must hold, and both
      // `next` and `prev` have to be set.
      Index* tail = GetChainTail(built_);
      tail->next = e;
      e->prev = tail;
    }
    return e;
  }

  // A route of the material between a and b, named by the joint as its
  // mkan or an ekan.
  Index* Connect(Index* joint, int32_t material, bool mkan) {
    // Each of these routes has the same geometry, so what the tests can vary is the material and
    // whether the joint names the route as `mkan` or `ekan`.
    Index* route = Route(nullptr, nullptr, P(0, 0, 0), P(100, 0, 0), material);
    Link(joint, route, nullptr, mkan);
    return route;
  }

  // Writes into the fixture's temporary folder, where the code under test then finds the table by
  // its name.
  void WriteTable(const std::string& name, const std::string& text) { WriteWholeFile(temp_.File(name), text); }

  // Linked newest first; owned by the fixture.
  Index* joints_ = nullptr;
  // Kept in call order. Its address is handed to the strip and finishing functions, which may
  // change the head or set it to null after freeing the figure.
  Index* built_ = nullptr;
};

// ---- AddJointPortLines ------------------------------------------------------------------------------

// A tee at the origin: the main route leaves along +x, its continuation
// arrives from -x, a branch arrives from +y.
JointWorkRecord TeeRecord() {
  JointWorkRecord record{};
  record.jointType[jktype_field::kPartCode] = kPipePart;
  // The joint end of port 0 is `end1`, because the main route leaves the joint. For the arriving
  // ports it is `end2`. All three joint ends are the origin here.
  SetPort(&record.ports[0], 1001, P(0, 0, 0), P(1000, 0, 0));
  SetPort(&record.ports[1], 1002, P(-400, 0, 0), P(0, 0, 0));
  SetPort(&record.ports[2], 1003, P(0, 300, 0), P(0, 0, 0));
  // Each port gets its own length, sizes and code, so a value taken from the wrong port shows up.
  // Port 1, for example, has length 80, sizes 40 and 50, and code 4.
  const double lengths[3] = {100, 80, 50};
  for (int i = 0; i < 3; ++i) {
    JointPort& port = record.ports[i];
    port.lineSize1 = 50 - 10 * i;
    port.lineSize2 = 60 - 10 * i;
    port.lineLength = lengths[i];
    // The difference of values 3 and 4, 70 - 10 = 60, is the distance of a processing point from
    // the joint end. It is the same for the three ports until a test changes one.
    port.lineValue3 = 70;
    port.lineValue4 = 10;
    port.lineCode = 3 + i;
  }
  return record;
}

TEST_F(PipeJointTest, PortLinesRunFromTheJointEndIntoEachRoute) {
  JointWorkRecord record = TeeRecord();
  Index* lines = nullptr;
  // Arguments are the work record, the view and the layer. The record is also written to: each
  // port receives the id of its new line.
  ASSERT_EQ(AddJointPortLines(&record, 0, 6, &lines), 0);
  const std::vector<Index*> made = Entities(lines);
  ASSERT_EQ(made.size(), 3u);  // no processing points without "Kakoupoint"
  // Newest first: port 2, port 1, port 0.
  const Point3d inner[3] = {P(100, 0, 0), P(-80, 0, 0), P(0, 50, 0)};
  for (int i = 0; i < 3; ++i) {
    // New lines go in front of the chain, so port i sits at index 2 - i: port 0 is made[2] and
    // port 2 is made[0].
    const Index* line = made[2 - i];
    const std::string what = "port " + std::to_string(i);
    EXPECT_EQ(ClassOf(line), kClassLine) << what;
    EXPECT_EQ(routetest::ModeNoOf(line), 9) << what;  // view 0, not single-line, no duct
    int32_t layer = 0;
    EXPECT_EQ(GetEntityLayer(line, &layer), 0);
    // Only the low 16 bits are compared with the layer that was passed in.
    EXPECT_EQ(layer & 0xffff, 6) << what;
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0);
    EXPECT_EQ(pline.atr, 255) << what;
    ExpectPoint(pline.s, P(0, 0, 0), what);
    // The line starts at the joint end and runs the port's line length towards the far end of the
    // route, whichever way the route is stored. Port 1 is stored from (-400, 0, 0) to the origin,
    // so its line of 80 ends at (-80, 0, 0).
    ExpectPoint(pline.e, inner[i], what);
    JsizeRecord jsize{};
    ASSERT_EQ(GetSubrecord(line, kKindJsize, 1, &jsize), 0);
    EXPECT_EQ(jsize.size1, 50 - 10 * i) << what;
    EXPECT_EQ(jsize.size2, 60 - 10 * i) << what;
    EXPECT_EQ(jsize.jlong, 70) << what;
    EXPECT_EQ(jsize.nlong, 10) << what;
    EXPECT_EQ(jsize.jtype, 3 + i) << what;
    // The ids are kept per view. Building view 0 fills slot 0 and leaves slot 1 at zero.
    EXPECT_EQ(record.ports[i].lineIds[0], IdOf(line)) << what;
    EXPECT_EQ(record.ports[i].lineIds[1], 0u) << what;
  }
  // Port 3 has no route, so it gets no line and no id.
  EXPECT_EQ(record.ports[3].lineIds[0], 0u);
  FreeEntityChain(lines);
}

TEST_F(PipeJointTest, PortLinesOfAViewTakeItsModeNumber) {
  struct Case {
    int view;
    int32_t singleLine;
    int32_t modeNo;
  };
  // The mode number depends on the view and on the single-line code together: in view 0 a
  // single-line joint gives 26, while the double-line joint of the test above gives 9.
  const Case cases[] = {{0, 1, 26}, {1, 0, 21}, {3, 0, 24}, {4, 1, 23}};
  for (const Case& c : cases) {
    JointWorkRecord record = TeeRecord();
    record.jointType[jktype_field::kSingleLineCode] = c.singleLine;
    Index* lines = nullptr;
    ASSERT_EQ(AddJointPortLines(&record, c.view, 1, &lines), 0) << c.view;
    for (Index* e : Entities(lines)) EXPECT_EQ(routetest::ModeNoOf(e), c.modeNo) << c.view;
    // Port 0 is built first and later lines are put in front of it, so its line is the tail of the
    // chain. Its id must land in the slot of the view that was built.
    EXPECT_EQ(record.ports[0].lineIds[c.view], IdOf(GetChainTail(lines))) << c.view;
    FreeEntityChain(lines);
  }
}

TEST_F(PipeJointTest, ProcessingPointsOnlyInTheModelOfADoubleLineJoint) {
  struct Case {
    double kakoupoint;  // < 0: not set
    int view;
    int32_t singleLine;
    bool points;
  };
  // Points need three things at once: "Kakoupoint" equal to 1, view 0 and a double-line joint. The
  // remaining rows each break one of them; a value of 2 is no better than 0 or a missing setting.
  const Case cases[] = {
      {1, 0, 0, true}, {-1, 0, 0, false}, {0, 0, 0, false}, {2, 0, 0, false}, {1, 2, 0, false}, {1, 0, 1, false},
  };
  for (const Case& c : cases) {
    if (c.kakoupoint >= 0) SetIniDouble("Kakoupoint", c.kakoupoint);
    JointWorkRecord record = TeeRecord();
    record.jointType[jktype_field::kSingleLineCode] = c.singleLine;
    // Port 1 is cut at its joint end: no point there.
    record.ports[1].lineValue3 = 10.05;
    Index* lines = nullptr;
    ASSERT_EQ(AddJointPortLines(&record, c.view, 1, &lines), 0);
    std::vector<Point3d> points;
    for (Index* e : Entities(lines)) {
      // Port lines and point marks share one chain, so the lines are skipped here.
      if (ClassOf(e) != kClassPointMark) continue;
      PPoint point{};
      ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &point), 0);
      EXPECT_EQ(point.atr, 4);
      points.push_back(PointFromArray(point.p));
    }
    const std::string what = "Kakoupoint " + std::to_string(c.kakoupoint) + " view " + std::to_string(c.view);
    if (c.points) {
      // value3 - value4 = 60 from the joint end, ports 2 and 0 (newest first).
      ASSERT_EQ(points.size(), 2u) << what;
      // The point lies 60 along the route, measured from the joint end: up the branch for port 2
      // at (0, 60, 0), then along the main route for port 0 at (60, 0, 0).
      ExpectPoint(points[0], P(0, 60, 0), what);
      ExpectPoint(points[1], P(60, 0, 0), what);
    } else {
      EXPECT_TRUE(points.empty()) << what;
    }
    FreeEntityChain(lines);
    // Settings outlast a loop pass. Without the removal, the "not set" row would still see the
    // value of the row before it.
    IniCtrl::Store().Remove("Kakoupoint");
  }
}

TEST_F(PipeJointTest, APortTooShortForALineLeavesNothing) {
  JointWorkRecord record = TeeRecord();
  // A marker id, to show that a failed build leaves the ids of an earlier one alone.
  record.ports[0].lineIds[0] = 77;  // from an earlier build
  // The branch route is just 0.05 long, too short to carry a line. It is the last port, so the
  // lines of the two ports before it have already been made when the failure comes.
  SetPort(&record.ports[2], 1003, P(0, 0.05, 0), P(0, 0, 0));
  // The pointer is not meant to be followed; it shows that the output is set to null on failure
  // and not left as it came in.
  Index* lines = reinterpret_cast<Index*>(&record);  // any non-null value
  EXPECT_EQ(AddJointPortLines(&record, 0, 1, &lines), kJointPortLineTooShort);
  EXPECT_EQ(lines, nullptr);  // the lines of ports 0 and 1 are freed (the leak check sees it)
  EXPECT_EQ(record.ports[0].lineIds[0], 77u);
  // Ids reach the record once every port has succeeded. Port 1 had a valid line of its own, yet
  // its slot is still 0.
  EXPECT_EQ(record.ports[1].lineIds[0], 0u);
}

TEST_F(PipeJointTest, PortLinesOfAnUnknownViewFail) {
  JointWorkRecord record = TeeRecord();
  Index* lines = nullptr;
  // View 6 is out of range and is refused with -1; view 4 is still accepted in the mode number
  // test.
  EXPECT_EQ(AddJointPortLines(&record, 6, 1, &lines), -1);
  EXPECT_EQ(lines, nullptr);
}

// ---- ComputeJointReferencePoint ------------------------------------------------------------------

TEST_F(PipeJointTest, ReferencePointIsTheJointPointUnlessADoubleLinePart25) {
  const Point3d at = P(5, 6, 7);
  // The joint point (5, 6, 7) differs from the ports' meeting point, so the result tells which
  // source was used. This record says part 7 in every case, so part 25 can only have come from the
  // joint entity's own `jktype`.
  JointWorkRecord record = TeeRecord();  // ports meeting at the origin
  struct Case {
    int32_t part;
    int32_t singleLine;
    Point3d want;
  };
  // Part 25 alone is not enough: with the single-line code set the joint point is still used, and
  // only the double-line row falls back on the ports.
  const Case cases[] = {{kPipePart, 0, at}, {25, 1, at}, {25, 0, P(0, 0, 0)}};
  for (const Case& c : cases) {
    Index* joint = Joint(c.part, c.singleLine, at);
    Point3d point{};
    ASSERT_EQ(ComputeJointReferencePoint(joint, record, &point), 0) << c.part;
    ExpectPoint(point, c.want, "part " + std::to_string(c.part));
  }
}

TEST_F(PipeJointTest, ReferencePointOfPart25FromItsPorts) {
  // No case expects (99, 99, 99), so using the joint point by mistake cannot pass unnoticed.
  Index* joint = Joint(25, 0, P(99, 99, 99));
  // Main route along +x from the origin, its continuation from -x, branch
  // 2 from +y, branch 3 from -y; each case moves some of them.
  struct Case {
    const char* name;
    // Bit i puts port i in use: 5 is 1 + 4, the main route and branch 2; 13 adds branch 3; 15 is
    // all four ports.
    int mask;
    Point3d end1[4];
    Point3d end2[4];
    int status;
    // Compared only when the status is 0; the failing rows leave it empty.
    Point3d want;
  };
  // The joint ends are `main1`, `c2`, `b2` and `d2`, all at the origin unless a row moves one. The
  // rule compares these ends with each other.
  const Point3d main1 = P(0, 0, 0), main2 = P(1000, 0, 0);
  const Point3d c1 = P(-400, 0, 0), c2 = P(0, 0, 0);
  const Point3d b1 = P(0, 300, 0), b2 = P(0, 0, 0);
  const Point3d d1 = P(0, -300, 0), d2 = P(0, 0, 0);
  // A gap of 0.05 between joint ends still counts as meeting and gives the main route's end, while
  // 0.2 is too far apart. A bend whose ends do not meet uses the crossing of its two lines
  // instead: the branch at x = 50 cuts the main route at (50, 0, 0). With three or more ports
  // there is no such fallback, and ends that lie apart give an error.
  const Case cases[] = {
      {"main only", 1, {P(3, 4, 5), c1, b1, d1}, {main2, c2, b2, d2}, 0, P(3, 4, 5)},
      {"branch only", 4, {main1, c1, b1, d1}, {main2, c2, P(1, 2, 3), d2}, 0, P(1, 2, 3)},
      {"bend meeting", 5, {main1, c1, b1, d1}, {main2, c2, P(0, 0.05, 0), d2}, 0, main1},
      // The branch stops short of the main route and crosses it at x = 50.
      {"bend crossing", 5, {main1, c1, P(50, 300, 0), d1}, {main2, c2, P(50, -20, 0), d2}, 0, P(50, 0, 0)},
      {"tee", 7, {main1, c1, b1, d1}, {main2, c2, b2, d2}, 0, main1},
      {"tee, continuation 0.2 off", 7, {main1, c1, b1, d1}, {main2, P(0, 0.2, 0), b2, d2}, kJointPortsApart, {}},
      {"cross without continuation", 13, {main1, c1, b1, d1}, {main2, c2, b2, d2}, 0, main1},
      {"branches apart", 13, {main1, c1, b1, P(30, -300, 0)}, {main2, c2, b2, P(30, 0, 0)}, kJointPortsApart, {}},
      {"cross", 15, {main1, c1, b1, d1}, {main2, c2, b2, d2}, 0, main1},
      {"cross, continuation off", 15, {main1, c1, b1, d1}, {main2, P(0, 0.2, 0), b2, d2}, kJointPortsApart, {}},
      {"cross, branches apart",
       15,
       {main1, c1, b1, P(30, -300, 0)},
       {main2, c2, b2, P(30, 0, 0)},
       kJointPortsApart,
       {}},
      {"branch without length", 5, {main1, c1, P(0, 5, 0), d1}, {main2, c2, P(0, 5, 0), d2}, -1, {}},
      {"continuation only", 2, {main1, c1, b1, d1}, {main2, c2, b2, d2}, kJointNoReferenceRule, {}},
      {"straight", 3, {main1, c1, b1, d1}, {main2, c2, b2, d2}, kJointNoReferenceRule, {}},
      {"no ports", 0, {main1, c1, b1, d1}, {main2, c2, b2, d2}, kJointNoReferenceRule, {}},
  };
  for (const Case& c : cases) {
    // A fresh zeroed record for each row, so ports outside the mask have route id 0.
    JointWorkRecord record{};
    for (int i = 0; i < 4; ++i) {
      if ((c.mask & (1 << i)) != 0) SetPort(&record.ports[i], 2000 + i, c.end1[i], c.end2[i]);
    }
    // Starts away from every expected point, so a call that returns 0 without writing the point
    // would fail.
    Point3d point = P(-1, -1, -1);
    EXPECT_EQ(ComputeJointReferencePoint(joint, record, &point), c.status) << c.name;
    if (c.status == 0) ExpectPoint(point, c.want, c.name);
  }
}

TEST_F(PipeJointTest, ReferencePointNeedsTheJointPointAndType) {
  JointWorkRecord record = TeeRecord();
  Point3d point{};
  Index* noPoint = Joint(kPipePart, 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(noPoint, kKindPpoint), 0);
  EXPECT_NE(ComputeJointReferencePoint(noPoint, record, &point), 0);
  // Part 7 takes its place from the joint point, but the `jktype` is needed to know that, so a
  // joint with a point and no type fails as well.
  Index* noType = Joint(kPipePart, 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(noType, kKindJktype), 0);
  EXPECT_NE(ComputeJointReferencePoint(noType, record, &point), 0);
}

// ---- MapSingleLineSymbol and the strip flag ------------------------------------------------------------

constexpr const char* kTandel = "symbols without a single-line form\n12 34\nx 3\n7\n7 8\n12 99\n";

TEST_F(PipeJointTest, SingleLineSymbolsMapThroughTheTable) {
  WriteTable("tandel.tb", kTandel);
  struct Case {
    int32_t symbol;
    int status;
    int32_t want;
  };
  // The first row of a number counts; lines without two numbers are skipped.
  const Case cases[] = {{12, 0, 34}, {7, 0, 8}, {3, 1, 3}, {5, 1, 5}};
  for (const Case& c : cases) {
    // The symbol is passed in and out: status 0 replaces it with the mapped number, status 1
    // leaves it as it was.
    int32_t symbol = c.symbol;
    EXPECT_EQ(MapSingleLineSymbol(&symbol), c.status) << c.symbol;
    EXPECT_EQ(symbol, c.want) << c.symbol;
  }
}

// A missing table file is treated like a table without a matching row: status 1 and the symbol
// unchanged.
TEST_F(PipeJointTest, WithoutTheTableNoSymbolMaps) {
  int32_t symbol = 12;
  EXPECT_EQ(MapSingleLineSymbol(&symbol), 1);
  EXPECT_EQ(symbol, 12);
}

TEST_F(PipeJointTest, StripFlagOfASingleLineSymbolWithoutItsForm) {
  struct Case {
    const char* name;
    bool single;
    double tansendel;  // < 0: not set
    bool table;
    int32_t symbol;
    int strip;
    int32_t want;
  };
  // The table matters only for a single-line joint with "Tansendel" equal to 1. A listed symbol is
  // then replaced (12 becomes 34) and kept whole; an unlisted one keeps its number and asks for
  // stripping. With "Tansendel" 2, even the listed 12 stays 12.
  const Case cases[] = {
      {"listed", true, 1, true, 12, 0, 34},           {"not listed", true, 1, true, 5, 1, 5},
      {"no table", true, 1, false, 12, 1, 12},        {"double-line", false, 1, true, 5, 0, 5},
      {"Tansendel missing", true, -1, true, 5, 0, 5}, {"Tansendel 0", true, 0, true, 5, 0, 5},
      {"Tansendel 2", true, 2, true, 12, 0, 12},
  };
  for (const Case& c : cases) {
    if (c.table) {
      WriteTable("tandel.tb", kTandel);
    } else {
      // The table written for an earlier row is still in the folder. It has to go for the "no
      // table" row, which also shows that the table is not remembered between calls.
      std::remove(temp_.File("tandel.tb").c_str());
    }
    if (c.tansendel >= 0) SetIniDouble("Tansendel", c.tansendel);
    int32_t symbol = c.symbol;
    EXPECT_EQ(JointFigureStripFlag(c.single, &symbol), c.strip) << c.name;
    EXPECT_EQ(symbol, c.want) << c.name;
    IniCtrl::Store().Remove("Tansendel");
  }
}

// ---- StripSingleLineFigure ---------------------------------------------------------------------------

TEST_F(PipeJointTest, StripKeepsLabelsAndPortLinesWithoutLength) {
  Index* port = Figure(kClassLine, true, P(1, 2, 3), P(40, 2, 3));
  Figure(kClassPipe);
  Index* head = Figure(kClassPartHead);
  Figure(kClassLine);  // a symbol line
  Figure(kClassArc);
  Index* port2 = Figure(kClassLine, true, P(0, 0, 0), P(0, 0, 30));
  // The numbers are given once the chain is complete. The group links checked at the end refer to
  // entities by these ids.
  ASSERT_EQ(AssignEntityNumbers(built_), 0);

  EXPECT_EQ(StripSingleLineFigure(&built_), 0);
  const std::vector<Index*> kept = Entities(built_);
  ASSERT_EQ(kept.size(), 3u);
  // The label leads the stripped figure although it was third in the chain. The order of the two
  // port lines behind it is left open, so they are searched for.
  EXPECT_EQ(kept[0], head);
  for (Index* line : {port, port2}) {
    EXPECT_NE(std::find(kept.begin(), kept.end(), line), kept.end());
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0);
    // Stripping pulls the end of a port line back to its start. The line (1, 2, 3) to (40, 2, 3)
    // becomes a point at (1, 2, 3) and so stays in the figure without being drawn at length.
    ExpectPoint(pline.e, PointFromArray(pline.s), "zero length");
    JsizeRecord jsize{};
    ASSERT_EQ(GetSubrecord(line, kKindJsize, 1, &jsize), 0);
    EXPECT_EQ(jsize.size2, 34);
  }
  PLine first{};
  ASSERT_EQ(GetSubrecord(port, kKindPline, 1, &first), 0);
  ExpectPoint(first.s, P(1, 2, 3), "start kept");
  // One group in chain order.
  GroupLinks links{};
  ASSERT_EQ(GetSubrecord(kept[0], kKindGroup, 1, &links), 0);
  // Three entities are left, so the first one's `next` and the last one's `prev` must both name
  // the middle one.
  EXPECT_EQ(links.next, IdOf(kept[1]));
  ASSERT_EQ(GetSubrecord(kept[2], kKindGroup, 1, &links), 0);
  EXPECT_EQ(links.prev, IdOf(kept[1]));
}

TEST_F(PipeJointTest, StripOfAFigureWithoutLabelsOrPortLinesEmptiesIt) {
  Figure(kClassPipe);
  Figure(kClassLine);
  ASSERT_EQ(AssignEntityNumbers(built_), 0);
  EXPECT_EQ(StripSingleLineFigure(&built_), 0);
  EXPECT_EQ(built_, nullptr);
  // An empty chain is accepted: the second call is given null and still returns 0.
  EXPECT_EQ(StripSingleLineFigure(&built_), 0);
}

// ---- The figure builder's choice --------------------------------------------------------------------

TEST(PipeJointDispatch, FileWordChoosesTheFigureBuilder) {
  struct Case {
    const char* word;
    JointFigureKind single;
    JointFigureKind other;
  };
  using K = JointFigureKind;
  // An empty word and "non" give no figure, and "tanbu" gives an end cap, whatever the flag.
  // "bendo" and "reibai" share the single-line builder and part ways for double-line joints. Every
  // other word here is taken as the name of a symbol.
  const Case cases[] = {
      {"", K::kNone, K::kNone},
      {"non", K::kNone, K::kNone},
      {"bendo", K::kSingleLine, K::kDoubleLineBend},
      {"reibai", K::kSingleLine, K::kRefrigerantSeparator},
      {"tanbu", K::kEndCap, K::kEndCap},
      {"ches", K::kSymbolSingleLine, K::kSymbol},
      // Whole words only.
      {"bend", K::kSymbolSingleLine, K::kSymbol},
      {"bendos", K::kSymbolSingleLine, K::kSymbol},
      {"nonx", K::kSymbolSingleLine, K::kSymbol},
      {"Tanbu", K::kSymbolSingleLine, K::kSymbol},
  };
  for (const Case& c : cases) {
    // Zeroed first and filled with at most ten characters, so these words keep a terminator.
    char word[11] = {};
    std::strncpy(word, c.word, sizeof(word) - 1);
    EXPECT_EQ(SelectJointFigureKind(word, true), c.single) << c.word;
    EXPECT_EQ(SelectJointFigureKind(word, false), c.other) << c.word;
  }
  // A word filling all eleven bytes is read without a terminator.
  char full[11];
  // Copied without a terminator, so the function must stop after eleven bytes instead of searching
  // for the end of the text.
  std::memcpy(full, "abcdefghijk", 11);
  EXPECT_EQ(SelectJointFigureKind(full, false), JointFigureKind::kSymbol);
}

// ---- The representative and the links to the joint ---------------------------------------------------

TEST_F(PipeJointTest, TheFigureIsTiedToTheJointThroughItsRepresentative) {
  // Classes of the chain in order; -51 is a port line (with `jsize`).
  struct Case {
    const char* name;
    std::vector<int> classes;
    int representative;  // index into the chain; -1: none
  };
  // The order of preference is the first pipe or duct body, then the last label, then the last
  // port line. In "bodies" the pipe at index 2 wins over the duct at 3 and the pipe at 4; in
  // "labels" the second label at index 2 wins over the one at 0. Plain lines and arcs cannot stand
  // for the joint.
  const Case cases[] = {
      {"bodies", {-kClassLine, kClassPartHead, kClassPipe, kClassDuct, kClassPipe}, 2},
      {"duct body", {kClassPartHead, kClassDuct}, 1},
      {"labels", {kClassPartHead, -kClassLine, kClassPartHead, kClassLine}, 2},
      {"port lines", {-kClassLine, kClassLine, -kClassLine, kClassArc}, 2},
      {"marks", {kClassLine, kClassArc}, -1},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) {
    Index* joint = Joint(kPipePart, 0);
    std::vector<Index*> chain;
    for (int classNo : c.classes) chain.push_back(Figure(classNo < 0 ? -classNo : classNo, classNo < 0));
    JointWorkRecord record{};
    // A leftover id that must be replaced on success and left untouched when no representative is
    // found.
    record.figureEntityId = 4242;
    const int status = TieJointFigure(joint, built_, false, &record);
    if (c.representative < 0) {
      EXPECT_EQ(status, kJointNoRepresentative) << c.name;
      EXPECT_EQ(record.figureEntityId, 4242u) << c.name;
    } else {
      EXPECT_EQ(status, 0) << c.name;
      EXPECT_EQ(record.figureEntityId, IdOf(chain[c.representative])) << c.name;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      const int classNo = c.classes[i];
      // Labels and bodies always name the joint; a port line only when it
      // stands for the joint; nothing else.
      const bool linked = classNo == kClassPartHead || classNo == kClassPipe || classNo == kClassDuct ||
                          (classNo == -kClassLine && static_cast<int>(i) == c.representative);
      // The link is the joint's id in the entity's `ino`. In "port lines" the line at index 2 has
      // it, while the port line at index 0 stays without.
      EXPECT_EQ(InoOf(chain[i]), linked ? IdOf(joint) : 0u) << c.name << " entity " << i;
    }
    FreeEntityChain(built_);
    // Figure appends to this chain, so a stale pointer would make the next case write into freed
    // entities.
    built_ = nullptr;
  }
}

TEST_F(PipeJointTest, APipeEndIsRepresentedByTheMarkItsEndCapChose) {
  Index* joint = Joint(kPipePart, 0);
  // Two plain lines, which by the usual preference can never represent a joint. Only the choice
  // made by the end cap can qualify one of them.
  Index* mark1 = Figure(kClassLine);
  Index* mark2 = Figure(kClassLine);
  struct Case {
    const char* name;
    bool endCap;
    EntityId chosen;
    int status;
  };
  // For an end cap the id already in the record is an input. It must name an entity of the figure;
  // an unknown id or 0 gives no representative, and without the end cap flag the choice is
  // ignored.
  const Case cases[] = {
      {"end cap", true, IdOf(mark2), 0},
      {"chosen mark not in the figure", true, 999999, kJointNoRepresentative},
      {"nothing chosen", true, 0, kJointNoRepresentative},
      {"another figure", false, IdOf(mark2), kJointNoRepresentative},
  };
  for (const Case& c : cases) {
    // The first case links this mark to the joint, so the link is removed before each case.
    // Deleting a kind the entity does not have also returns 0, as the first pass shows.
    ASSERT_EQ(DeleteSubrecordsOfKind(mark2, kKindIno), 0);
    JointWorkRecord record{};
    record.figureEntityId = c.chosen;
    EXPECT_EQ(TieJointFigure(joint, built_, c.endCap, &record), c.status) << c.name;
    // The record keeps the chosen id on failure too.
    EXPECT_EQ(record.figureEntityId, c.chosen) << c.name;
    EXPECT_EQ(InoOf(mark2), c.status == 0 ? IdOf(joint) : 0u) << c.name;
    EXPECT_EQ(InoOf(mark1), 0u) << c.name;
  }
}

TEST_F(PipeJointTest, FinishingStripsOnJointFlag4OrTheStripFlag) {
  struct Case {
    const char* name;
    int32_t flags;
    int strip;
    bool stripped;
  };
  // The joint flags are tested bit by bit: 7 contains 4 and strips, 3 does not. A strip argument
  // of 1 is enough without any flag.
  const Case cases[] = {
      {"flag 4", 4, 0, true},     {"flags 1|2|4", 7, 0, true}, {"strip", 0, 1, true},
      {"flags 1|2", 3, 0, false}, {"neither", 0, 0, false},
  };
  for (const Case& c : cases) {
    Index* joint = Joint(kPipePart, 0);
    Index* body = Figure(kClassPipe);
    Index* head = Figure(kClassPartHead);
    Figure(kClassLine, true);
    ASSERT_EQ(AssignEntityNumbers(built_), 0);
    JointWorkRecord record{};
    record.jointFlags = c.flags;
    // Stripping comes before the choice of the representative. In the other order the record would
    // name the pipe body that stripping then removes.
    ASSERT_EQ(FinishJointFigure(joint, &record, false, c.strip, &built_), 0) << c.name;
    // Without its body the label stands for the joint.
    EXPECT_EQ(record.figureEntityId, IdOf(c.stripped ? head : body)) << c.name;
    // Of pipe, label and port line, stripping takes out the pipe and leaves two.
    EXPECT_EQ(Entities(built_).size(), c.stripped ? 2u : 3u) << c.name;
    FreeEntityChain(built_);
    built_ = nullptr;
  }
}

// Finishing takes over the figure on failure: it frees the chain and sets the caller's pointer to
// null, so TearDown has nothing left to free.
TEST_F(PipeJointTest, FinishingWithoutRepresentativeFreesTheFigure) {
  Index* joint = Joint(kPipePart, 0);
  Figure(kClassLine);
  ASSERT_EQ(AssignEntityNumbers(built_), 0);
  JointWorkRecord record{};
  EXPECT_EQ(FinishJointFigure(joint, &record, false, 0, &built_), kJointNoRepresentative);
  EXPECT_EQ(built_, nullptr);
}

// ---- BuildJointFigure ------------------------------------------------------------------------------

TEST_F(PipeJointTest, NoFigureForAnEmptyOrNonWord) {
  Index* joint = Joint(kPipePart, 0);
  for (const char* word : {"", "non"}) {
    JointWorkRecord record{};
    std::strncpy(record.fileWord, word, sizeof(record.fileWord) - 1);
    // A marker id: with no figure to build, the record's representative is not touched, whereas
    // the output pointer is still set to null.
    record.figureEntityId = 31;
    Index* out = joint;  // any non-null value
    EXPECT_EQ(BuildJointFigure(joint, &record, &out), kJointNoFigure) << word;
    EXPECT_EQ(out, nullptr) << word;
    EXPECT_EQ(record.figureEntityId, 31u) << word;
  }
}

// A valid file word in the record is not sufficient; the `jktype` must be on the joint entity
// itself.
TEST_F(PipeJointTest, AFigureNeedsTheJointType) {
  Index* joint = Joint(kPipePart, 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(joint, kKindJktype), 0);
  JointWorkRecord record{};
  std::strcpy(record.fileWord, "bendo");
  Index* out = nullptr;
  EXPECT_NE(BuildJointFigure(joint, &record, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(PipeJointTest, ASeparatorThatCannotBeBuiltLeavesNoRepresentative) {
  // No ports at all: no separator can be laid out.
  Index* joint = Joint(kPipePart, 0);
  JointWorkRecord record{};
  std::strcpy(record.fileWord, "reibai");
  Index* out = nullptr;
  // A separator that comes out empty is reported with the same status as a figure that has no
  // representative, so this code does not tell the two apart.
  EXPECT_EQ(BuildJointFigure(joint, &record, &out), kJointNoRepresentative);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(record.figureEntityId, 0u);
}

// ---- The bend radius and the separator length ------------------------------------------------------

TEST_F(PipeJointTest, DefaultBendRadiusAndSeparatorLength) {
  // Port 0 supplies the material and both sizes. The size name starts as "orig" in each row, so
  // "orig" in the last column means the separator length was not written.
  struct Case {
    const char* name;
    const char* word;
    int32_t material;
    double size1, size2;
    double storedRadius;
    int selectFlag;      // < 0: not set
    const char* nagasa;  // null: not set
    double radius;
    const char* sizeName;
  };
  // The length goes into the size name when a refrigerant separator has no stored radius and the
  // select flag is 1: missing gives 300, zero or negative gives 600, and above 10000 is cut to
  // 10000. A radius of 120 is kept and stops the length as well, while -1.5 counts as not stored.
  // Ordinary pipes go by the first size: 15 gives 80 and 25 gives 150, and the second size of 30
  // plays no part.
  const Case cases[] = {
      {"separator, length missing", "reibai", kRefrigerant, 20, 10, 0, 1, nullptr, 150, "300"},
      {"separator, length negative", "reibai", kRefrigerant, 20, 10, 0, 1, "-5", 150, "600"},
      {"separator, length 0", "reibai", kRefrigerant, 20, 10, 0, 1, "0", 150, "600"},
      {"separator, length too long", "reibai", kRefrigerant, 20, 10, 0, 1, "25000", 150, "10000"},
      {"separator, length 10000", "reibai", kRefrigerant, 20, 10, 0, 1, "10000", 150, "10000"},
      {"separator, length read", "reibai", kRefrigerant, 20, 10, -1.5, 1, "450.5", 150, "450.5"},
      // Gas plus liquid size 50 is above the refrigerant threshold of 38.1.
      {"large separator", "reibai", kRefrigerant, 30, 20, 0, 1, "450.5", 200, "450.5"},
      {"separator, flag 0", "reibai", kRefrigerant, 20, 10, 0, 0, "450.5", 150, "orig"},
      {"separator, flag missing", "reibai", kRefrigerant, 20, 10, 0, -1, "450.5", 150, "orig"},
      {"refrigerant bend", "bendo", kRefrigerant, 20, 10, 0, 1, "450.5", 150, "orig"},
      {"stored radius", "reibai", kRefrigerant, 20, 10, 120, 1, "450.5", 120, "orig"},
      {"small pipe bend", "bendo", kPipe, 15, 30, 0, 1, nullptr, 80, "orig"},
      {"pipe bend", "bendo", kPipe, 25, 0, 0, 1, nullptr, 150, "orig"},
      // A separator of ordinary pipes bends by the first size alone.
      {"pipe separator", "reibai", kPipe, 15, 30, 0, 1, nullptr, 80, "orig"},
      {"symbol", "ches", kPipe, 25, 0, 0, 1, nullptr, 0, "orig"},
      {"pipe end", "tanbu", kRefrigerant, 25, 0, 0, 1, nullptr, 0, "orig"},
  };
  for (const Case& c : cases) {
    if (c.selectFlag >= 0) SetIniInt("ReibaiSelectFlag", c.selectFlag);
    if (c.nagasa != nullptr) SetIniString("ReibaiNagasa", c.nagasa);
    JointWorkRecord record{};
    std::strcpy(record.fileWord, c.word);
    std::strcpy(record.sizeName, "orig");
    record.bendRadius = c.storedRadius;
    // The material is read from the type of the route at port 0, not from the joint type.
    record.ports[0].routeType[jktype_field::kMaterial] = c.material;
    record.ports[0].size1 = c.size1;
    record.ports[0].size2 = c.size2;
    SetDefaultJointBendRadius(&record);
    EXPECT_DOUBLE_EQ(record.bendRadius, c.radius) << c.name;
    EXPECT_STREQ(record.sizeName, c.sizeName) << c.name;
    // Both settings are removed after each row so that rows marked "not set" really start without
    // them.
    IniCtrl::Store().Remove("ReibaiSelectFlag");
    IniCtrl::Store().Remove("ReibaiNagasa");
  }
}

// ---- A joint that cannot be built --------------------------------------------------------------------

TEST_F(PipeJointTest, AnUnbuiltJointLosesItsJointData) {
  Index* joint = Joint(kPipePart, 0, P(1, 2, 3));
  PPoint more{};
  // The two extra points lie at the origin, so finding (1, 2, 3) afterwards proves that the first
  // of the three was the one kept.
  ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&more, &more}), 0);
  JointRecord data{};
  ASSERT_EQ(AddSubrecords(joint, kKindJoint, {&data, &data}), 0);
  KsizehiRecord sizes{};
  ASSERT_EQ(AddSubrecords(joint, kKindKsizehi, {&sizes}), 0);

  // Takes away the joint data, the sizes and all points but the first. What remains is the
  // location, the type and both `zflag` records, so the entity can still be placed and displayed.
  DropJointSubrecords(joint);
  EXPECT_EQ(CountSubrecords(joint, kKindJoint), 0);
  EXPECT_EQ(CountSubrecords(joint, kKindKsizehi), 0);
  ASSERT_EQ(CountSubrecords(joint, kKindPpoint), 1);
  PPoint point{};
  ASSERT_EQ(GetSubrecord(joint, kKindPpoint, 1, &point), 0);
  ExpectPoint(point.p, P(1, 2, 3), "first point kept");
  EXPECT_EQ(CountSubrecords(joint, kKindJktype), 1);
  EXPECT_EQ(CountSubrecords(joint, kKindZflag), 2);
}

TEST_F(PipeJointTest, AnUnbuiltJointTakesItsSubKindFromItsRoutes) {
  struct Case {
    const char* name;
    std::vector<int32_t> materials;  // the first is the mkan
    uint16_t variant;
    bool cleared;
  };
  // Without routes the variant stays at its starting 3. Flexible ducts give 69 and refrigerant
  // pipes 72. The display size is cleared in every case but one: exactly two flexible ducts keep
  // their 250.
  const Case cases[] = {
      {"no routes", {}, 3, true},
      {"two flexible ducts", {kFlexible, kFlexible}, 69, false},
      {"three flexible ducts", {kFlexible, kFlexible, kFlexible}, 69, true},
      {"two refrigerant pipes", {kRefrigerant, kRefrigerant}, 72, true},
  };
  for (const Case& c : cases) {
    Index* joint = Joint(kPipePart, 0);
    joint->variant = 3;
    // The first material becomes the `mkan` route and the rest become `ekan` routes.
    for (size_t i = 0; i < c.materials.size(); ++i) Connect(joint, c.materials[i], i == 0);
    MarkUnbuiltJoint(joint, routes_);
    EXPECT_EQ(joint->variant, c.variant) << c.name;
    EXPECT_EQ(DisplaySize(joint), c.cleared ? -1 : 250) << c.name;
  }
}

// ---- BuildPipeJoint --------------------------------------------------------------------------------

TEST_F(PipeJointTest, AJointWithoutTypeKeepsItsSubrecords) {
  Index* joint = Joint(kPipePart, 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(joint, kKindJktype), 0);
  PPoint more{};
  ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&more}), 0);
  JointRecord data{};
  ASSERT_EQ(AddSubrecords(joint, kKindJoint, {&data}), 0);
  Connect(joint, kRefrigerant, true);
  Connect(joint, kRefrigerant, false);
  Index* out = joint;  // any non-null value
  // The missing type is noticed before anything is dropped, so the joint data and both points
  // stay. The joint is still marked as unbuilt: its two refrigerant routes give variant 72 and the
  // display size becomes -1.
  EXPECT_EQ(BuildPipeJoint(joint, &routes_, &out), kJointNoJktype);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CountSubrecords(joint, kKindJoint), 1);
  EXPECT_EQ(CountSubrecords(joint, kKindPpoint), 2);
  EXPECT_EQ(joint->variant, 72);
  EXPECT_EQ(DisplaySize(joint), -1);
}

// A joint at the origin as the conversion leaves it: its joint subrecord
// (joint number `number`, nothing chosen yet), its own sizes and three
// points, and the routes that meet it: the main route leaving along +x
// (`mkan`), and arriving (`ekan`) its continuation from -x when
// `continuation`, a branch from +y when `branch`.
class PipeJointBuildTest : public PipeJointTest {
 protected:
  // Builds the joint and its routes in one go. A radius of 0 asks for the default; a positive one
  // counts as stored. The two materials let the main route differ from the routes that arrive.
  Index* BuildableJoint(int32_t number, double radius, int32_t mainMaterial, int32_t otherMaterial, bool continuation,
                        bool branch) {
    Index* joint = Joint(kPipePart, 0);
    PPoint more{};
    // The two extra points sit 100 above the joint, so the test that drops them can tell them from
    // the joint's own location.
    more.atr = 255;
    PointToArray(P(0, 0, 100), more.p);
    EXPECT_EQ(AddSubrecords(joint, kKindPpoint, {&more, &more}), 0);
    JointRecord data{};
    data.type = number;
    data.sno = kPipePart;
    data.r = radius;
    std::strcpy(data.name, "orig");
    EXPECT_EQ(AddSubrecords(joint, kKindJoint, {&data}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = 20;
    sizes.ksize[1] = 10;
    EXPECT_EQ(AddSubrecords(joint, kKindKsizehi, {&sizes}), 0);
    // The main route starts at the joint and is linked as `mkan`. The others end there and are
    // linked as `ekan`, which gives the ports the same directions as in TeeRecord.
    Link(joint, PairRoute(mainMaterial, P(0, 0, 0), P(1000, 0, 0)), nullptr, true);
    if (continuation) Link(joint, PairRoute(otherMaterial, P(-1000, 0, 0), P(0, 0, 0)), nullptr, false);
    if (branch) Link(joint, PairRoute(otherMaterial, P(0, 500, 0), P(0, 0, 0)), nullptr, false);
    return joint;
  }

  // A route of a refrigerant pair's sizes (gas 20, liquid 10) with its
  // ktype.
  Index* PairRoute(int32_t material, const Point3d& a, const Point3d& b) {
    // The sizes 20 and 10 add up to 30, below the refrigerant threshold of 38.1, so a joint of
    // these routes gets the small default radius of 150.
    Index* route = Route(nullptr, nullptr, a, b, material, 20, 10);
    KsizehiRecord sizes{};
    sizes.ksize[0] = 20;
    sizes.ksize[1] = 10;
    sizes.khi[0] = 22.22;
    sizes.khi[1] = 12.7;
    EXPECT_EQ(SetSubrecords(route, kKindKsizehi, {&sizes}), 0);
    KtypeRecord ktype{};
    EXPECT_EQ(AddSubrecords(route, kKindKtype, {&ktype}), 0);
    return route;
  }

  // A missing record is reported as a test failure and gives a zeroed copy, so later comparisons
  // still run.
  static JointRecord StoredJoint(const Index* joint) {
    JointRecord data{};
    EXPECT_EQ(GetSubrecord(joint, kKindJoint, 1, &data), 0);
    return data;
  }
};

// Joint numbers -5 and -6 are a wish for no joint, not an error. The status is 0 with a null
// figure, so a caller must check the pointer and not just the status. Joint data, sizes, points,
// variant and display size all stay.
TEST_F(PipeJointBuildTest, NoJointIsBuiltWhereTheJointNumberSaysSo) {
  for (int32_t number : {-5, -6}) {
    Index* joint = BuildableJoint(number, 0, kRefrigerant, kRefrigerant, true, true);
    joint->variant = 3;
    Index* out = joint;  // any non-null value
    EXPECT_EQ(BuildPipeJoint(joint, &routes_, &out), 0) << number;
    EXPECT_EQ(out, nullptr) << number;
    EXPECT_EQ(CountSubrecords(joint, kKindJoint), 1) << number;
    EXPECT_EQ(CountSubrecords(joint, kKindKsizehi), 1) << number;
    EXPECT_EQ(CountSubrecords(joint, kKindPpoint), 3) << number;
    EXPECT_EQ(StoredJoint(joint).type, number) << number;
    EXPECT_EQ(joint->variant, 3) << number;
    EXPECT_EQ(DisplaySize(joint), 250) << number;
  }
}

TEST_F(PipeJointBuildTest, AJointWithoutAFigureIsNoLongerAJoint) {
  // A straight joint between a refrigerant pipe and another pipe: "non".
  Index* joint = BuildableJoint(0, 0, kRefrigerant, kPipe, true, false);
  Index* out = joint;
  // Unlike the joint without a type, this one gets as far as choosing a figure and finds none, and
  // so loses its joint data, its sizes and two of its three points.
  EXPECT_EQ(BuildPipeJoint(joint, &routes_, &out), kJointNoFigure);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CountSubrecords(joint, kKindJoint), 0);
  EXPECT_EQ(CountSubrecords(joint, kKindKsizehi), 0);
  ASSERT_EQ(CountSubrecords(joint, kKindPpoint), 1);
  PPoint point{};
  ASSERT_EQ(GetSubrecord(joint, kKindPpoint, 1, &point), 0);
  ExpectPoint(point.p, P(0, 0, 0), "the joint's location stays");
  EXPECT_EQ(DisplaySize(joint), -1);
}

TEST_F(PipeJointBuildTest, ASeparatorKeepsItsFixedLength) {
  struct Case {
    const char* name;
    // Zero takes the default radius. With 120 the stored radius is kept and the size name stays
    // "orig", even though a length is set.
    double storedRadius;
    const char* nagasa;  // null: not set
    double radius;
    const char* sizeName;
  };
  // Gas plus liquid size 30 bends with the small refrigerant radius.
  const Case cases[] = {
      {"length missing", 0, nullptr, 150, "300"},    {"length negative", 0, "-5", 150, "600"},
      {"length too long", 0, "25000", 150, "10000"}, {"length read", 0, "450.5", 150, "450.5"},
      {"stored radius", 120, "450.5", 120, "orig"},
  };
  for (const Case& c : cases) {
    SetIniInt("ReibaiSelectFlag", 1);
    if (c.nagasa != nullptr) SetIniString("ReibaiNagasa", c.nagasa);
    // The stored joint type starts empty. Two refrigerant routes in line plus a refrigerant branch
    // make the builder itself choose the separator.
    Index* joint = BuildableJoint(0, c.storedRadius, kRefrigerant, kRefrigerant, true, true);
    Index* out = nullptr;
    ASSERT_EQ(BuildPipeJoint(joint, &routes_, &out), 0) << c.name;
    EXPECT_NE(out, nullptr) << c.name;
    // Read back from the joint entity, because the choices made while building must be written to
    // its joint subrecord: figure word, size name and radius.
    const JointRecord stored = StoredJoint(joint);
    EXPECT_STREQ(stored.jtype, "reibai") << c.name;
    EXPECT_STREQ(stored.name, c.sizeName) << c.name;
    EXPECT_DOUBLE_EQ(stored.r, c.radius) << c.name;
    // The stored id must name an entity of the returned figure; this is the link from the joint to
    // its representative.
    EXPECT_TRUE(ChainHoldsId(out, stored.bziidx)) << c.name;
    // The figure returned by BuildPipeJoint belongs to the caller and is in neither fixture chain,
    // so it is freed here.
    FreeEntityChain(out);
    IniCtrl::Store().Remove("ReibaiNagasa");
  }
}

}  // namespace
