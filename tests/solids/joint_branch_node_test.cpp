// A route's branch nodes: the geometry check against the port lines at its
// ends, the choice of a connection joint (by the node's own link or by
// "uacheck.tb"), the record of a connection joint, the probe point a port
// line gives up, and the order of the whole step down to the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/branch_node.h"
#include "solids/layer_reset.h"
#include "solids/routes/route_cuts.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kPipe = 811;
constexpr int kFlexible = 812;
constexpr int32_t kPortCode = 7;   // the connection code of the port lines
constexpr int32_t kNodePart = 12;  // the nodes' part number
constexpr int32_t kClassPoint = 50;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-9) << what;
  EXPECT_NEAR(got[1], want.y, 1e-9) << what;
  EXPECT_NEAR(got[2], want.z, 1e-9) << what;
}

// The joint size look-up of the cutting tests: each port's line size is
// its size, with fixed straight lengths.
int FakeJointSizes(JointWorkRecord* record) {
  for (int p : {0, 2}) {
    JointPort& port = record->ports[p];
    port.lineSize1 = port.size1;
    port.lineValue3 = p == 0 ? 100.0 : 25.0;
    port.lineValue4 = p == 0 ? 40.0 : 5.0;
    port.lineCode = kPortCode;
  }
  return 0;
}
int NoFileWord(JointWorkRecord*) { return -1; }

class BranchNodeTest : public DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();  // the drawing's set-up comes after it
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    SetMaterialClass(kPipe, 3, 0x1);
    SetMaterialClass(kFlexible, 3, 0x4);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
  }
  void TearDown() override {
    FreeEntityChain(nodes_);
    FreeEntityChain(parts_);
    DrawingFixture::TearDown();
    ResetSolidsLayer();
  }

  void WriteUacheck(const std::string& text) { WriteWholeFile(temp_.File("uacheck.tb"), text); }

  // A branch node at a point, with its jktype.
  Index* Node(const Point3d& at) {
    Index* n = Make(kClassBranch);
    PPoint point{};
    point.p[0] = at.x;
    point.p[1] = at.y;
    point.p[2] = at.z;
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&point}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = kNodePart;
    jk.dat[jktype_field::kMaterial] = kPipe;
    EXPECT_EQ(AddSubrecords(n, kKindJktype, {&jk}), 0);
    return n;
  }

  // A route along x from 0 to `length` (size 50 x 60) between a start node
  // and an end node; its ktype holds -relatedCode. The start node names it
  // in its mkan, the end node in an ekan, each with the port line id given.
  Index* Route(double length, int material = kPipe, int32_t relatedCode = kPortCode, EntityId startLine = 0,
               EntityId endLine = 0) {
    start_ = Node(P(0, 0, 0));
    end_ = Node(P(length, 0, 0));
    Index* r = Make(kClassRoute);
    AddRouteRecords(r, start_, end_, length, material, -relatedCode, startLine, endLine);
    return r;
  }

  // A port line from `inner` to its face point, with its jsize (size,
  // straight value, fourth value, the port code).
  Index* PortLine(const Point3d& inner, const Point3d& face, double size, double straight = 0, double fourth = 0) {
    Index* p = Make(kClassLine);
    PLine line{};
    line.s[0] = inner.x;
    line.s[1] = inner.y;
    line.s[2] = inner.z;
    line.e[0] = face.x;
    line.e[1] = face.y;
    line.e[2] = face.z;
    EXPECT_EQ(AddSubrecords(p, kKindPline, {&line}), 0);
    JsizeRecord j{};
    j.size1 = size;
    j.size2 = size + 5;
    j.jlong = straight;
    j.nlong = fourth;
    j.jtype = kPortCode;
    EXPECT_EQ(AddSubrecords(p, kKindJsize, {&j}), 0);
    return p;
  }

  TempFolder temp_;
  Index* start_ = nullptr;
  Index* end_ = nullptr;
  Index* nodes_ = nullptr;
  Index* parts_ = nullptr;
};

TEST(UacheckConditionTest, ThresholdAgainstPortSize) {
  struct Case {
    double threshold;
    int type;
    double size;
    int want;
  };
  const Case cases[] = {
      {0, 3, 50, 1},  {0, 9, 1, 1},    // threshold 0 holds for every size and type
      {50, 3, 65, 1}, {50, 3, 50, 0},  // type 3: above the threshold
      {50, 1, 50, 1}, {50, 1, 51, 0},  // type 1: up to the threshold
      {50, 2, 50, 1}, {50, 2, 49, 0},  // type 2: from the threshold
      {50, 4, 49, 1}, {50, 4, 50, 0},  // type 4: below the threshold
      {50, 5, 50, 0}, {50, 0, 50, 0},  // other types never hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestUacheckCondition(c.threshold, c.type, c.size), c.want)
        << c.threshold << " type " << c.type << " size " << c.size;
  }
}

TEST(PortRelationTest, AConnectedPortWithoutTheJointCodeIsUnrelated) {
  struct Case {
    const char* what;
    EntityId ids[4];
    int32_t firstKtype[4];  // each port's first ktype integer
    int want;
  };
  const Case cases[] = {
      {"no connected port", {0, 0, 0, 0}, {-3, -3, -3, -3}, 0},
      {"the connected port holds the code", {0, 0, 5, 0}, {0, 0, -7, 0}, 0},
      {"a port that is not connected does not count", {0, 0, 5, 0}, {-3, 0, -7, 0}, 0},
      {"one connected port without the code", {4, 0, 5, 0}, {-3, 0, -7, 0}, 1},
      {"the first unrelated port decides", {4, 6, 0, 0}, {-3, -7, 0, 0}, 1},
      {"the positive code is no relation", {0, 0, 5, 0}, {0, 0, 7, 0}, 1},
  };
  for (const Case& c : cases) {
    JointWorkRecord record;
    std::memset(&record, 0, sizeof record);
    record.jointType[5] = 7;
    for (int p = 0; p < 4; ++p) {
      record.ports[p].routeId = c.ids[p];
      int32_t ktype[20] = {};
      ktype[19] = c.firstKtype[p];
      std::memcpy(record.ports[p].routeKtype, ktype, sizeof ktype);
    }
    int flag = -1;
    EXPECT_EQ(HasPortWithoutRelation(record, &flag), 0) << c.what;
    EXPECT_EQ(flag, c.want) << c.what;
  }
}

TEST_F(BranchNodeTest, UacheckRowsApplyByCodesAndCondition) {
  WriteUacheck(
      "code-a code-b part word type threshold\n"
      "-7 3 55 UA 3 50\n"
      "-7 3 57 UC 0 0\n"
      "4 -7 56 UB 1 40\n"
      "-8 3 58 UD 9 10\n"
      "-8 3 59 UE 2 20\n"
      "-9 3 60\n");
  struct Case {
    const char* what;
    int32_t code;
    int32_t related;  // the route's ktype holds -related
    double size;
    int status;
    int32_t part;
    const char* word;
    int direction;
  };
  const Case cases[] = {
      {"type 3 threshold 50 applies to 65", 7, 3, 65, 0, 55, "UA", 1},
      {"not to 50: the next row (threshold 0) applies", 7, 3, 50, 0, 57, "UC", 1},
      {"code B matches: the joint is turned round", 7, 4, 40, 0, 56, "UB", -1},
      {"type 1 threshold 40 does not apply to 41", 7, 4, 41, kUacheckNoRow, -1, "none", 0},
      {"an unknown type never applies", 8, 3, 25, 0, 59, "UE", 1},
      {"type 2 threshold 20 does not apply to 15", 8, 3, 15, kUacheckNoRow, -1, "none", 0},
      {"a row with fewer than six values is skipped", 9, 3, 1, kUacheckNoRow, -1, "none", 0},
      {"the route's ktype does not hold -B", 7, 5, 65, kUacheckNoRow, -1, "none", 0},
  };
  for (const Case& c : cases) {
    TableFile table;
    ASSERT_TRUE(table.Open(kFolderSystemTables, "uacheck.tb"));
    int32_t ktype[20] = {};
    ktype[7] = -c.related;
    int32_t part = -1;
    std::string word = "none";
    int direction = 0;
    EXPECT_EQ(FindUacheckRow(&table, c.code, ktype, c.size, &part, &word, &direction), c.status) << c.what;
    EXPECT_EQ(part, c.part) << c.what;
    EXPECT_EQ(word, c.word) << c.what;
    EXPECT_EQ(direction, c.direction) << c.what;
  }

  // The search goes on from where the last one stopped.
  TableFile table;
  ASSERT_TRUE(table.Open(kFolderSystemTables, "uacheck.tb"));
  int32_t ktype[20] = {-3};
  int32_t part = 0;
  std::string word;
  int direction = 0;
  ASSERT_EQ(FindUacheckRow(&table, 7, ktype, 65, &part, &word, &direction), 0);
  EXPECT_EQ(word, "UA");
  ASSERT_EQ(FindUacheckRow(&table, 7, ktype, 65, &part, &word, &direction), 0);
  EXPECT_EQ(word, "UC");
  EXPECT_EQ(FindUacheckRow(&table, 7, ktype, 65, &part, &word, &direction), kUacheckNoRow);
}

TEST_F(BranchNodeTest, ConnectionJointChoice) {
  enum Link { kNoLink, kLinkPart0, kLinkPart, kLinkPartTurned, kLinkOtherRoute };
  enum Joint { kNoJoint, kJointForRoute, kJointForOther };
  struct Case {
    const char* what;
    Link link;
    Joint joint;
    int32_t related;    // the route's ktype holds -related
    const char* table;  // "uacheck.tb", null: no file
    int want;
    int32_t part;
    const char* word;
    int direction;
  };
  const char* rows = "-7 3 55 UA 0 0\n";
  const Case cases[] = {
      {"the node's link decides", kLinkPart, kNoJoint, 3, rows, 1, 42, "LW", 1},
      {"a link with direction 2 turns the joint", kLinkPartTurned, kNoJoint, 3, rows, 1, 42, "LW", -1},
      {"a link with part number 0: never a joint", kLinkPart0, kNoJoint, 3, rows, 0, 0, "", 1},
      {"a link for another route does not decide", kLinkOtherRoute, kNoJoint, 3, rows, 1, 55, "UA", 1},
      {"a route related to the port code needs none", kNoLink, kNoJoint, kPortCode, rows, 0, 0, "", 1},
      {"an unrelated route takes the table's row", kNoLink, kNoJoint, 3, rows, 1, 55, "UA", 1},
      {"no row applies", kNoLink, kNoJoint, 4, rows, 0, 0, "", 1},
      {"no table", kNoLink, kNoJoint, 3, nullptr, 0, 0, "", 1},
      {"the node already holds the route's joint", kLinkPart, kJointForRoute, 3, rows, 0, 0, "", 1},
      {"a joint for another route does not count", kLinkPart, kJointForOther, 3, rows, 1, 42, "LW", 1},
  };
  for (const Case& c : cases) {
    if (c.table != nullptr) {
      WriteUacheck(c.table);
    } else {
      std::remove(temp_.File("uacheck.tb").c_str());
    }
    Index* route = Route(1000, kPipe, c.related);
    Index* line = PortLine(P(1020, 0, 0), P(1000, 0, 0), 40);
    const EntityId routeId = Id(route);
    if (c.link != kNoLink) {
      BuzaiindexRecord link{};
      link.indexno = c.link == kLinkOtherRoute ? routeId + 1000 : routeId;
      link.sheetno = c.link == kLinkPart0 ? 0 : 42;
      std::snprintf(link.name, sizeof link.name, "%sLW", c.link == kLinkPartTurned ? "2" : "1");
      ASSERT_EQ(AddSubrecords(end_, kKindBuzaiindex, {&link}), 0);
    }
    if (c.joint != kNoJoint) {
      JointRecord joint{};
      joint.kanidx = c.joint == kJointForRoute ? routeId : routeId + 1000;
      ASSERT_EQ(AddSubrecords(end_, kKindJoint, {&joint}), 0);
    }
    KtypeRecord ktype{};
    ASSERT_EQ(GetSubrecord(route, kKindKtype, 1, &ktype), 0);
    ConnectionJointChoice choice;
    choice.partNumber = -1;
    EXPECT_EQ(SelectConnectionJoint(end_, routeId, ktype.dat, line, &choice), c.want) << c.what;
    EXPECT_EQ(choice.partNumber, c.part) << c.what;
    EXPECT_EQ(choice.fileWord, c.word) << c.what;
    EXPECT_EQ(choice.direction, c.direction) << c.what;
  }
}

TEST_F(BranchNodeTest, GeometryAgainstThePortLines) {
  struct Case {
    const char* what;
    double length;
    bool startLine, endLine;
    Point3d startFace, endFace;
    double startStraight, endStraight, fourth;
    int want;
  };
  const Case cases[] = {
      {"no port lines", 1000, false, false, {}, {}, 0, 0, 0, 0},
      {"port lines facing each other", 1000, true, true, P(20, 0, 0), P(980, 0, 0), 0, 0, 0, 0},
      {"the route has no length", 0.1, true, true, P(-100, 0, 0), P(100, 0, 0), 0, 0, 0, kBranchLineNoLength},
      {"the port faces meet", 1000, true, true, P(500, 0, 0), P(500.05, 0.05, 0), 0, 0, 0, kBranchLineNoLength},
      {"the port faces crossed", 1000, true, true, P(700, 0, 0), P(300, 0, 0), 0, 0, 0, kBranchAgainstPortLines},
      {"beyond a right angle", 1000, true, true, P(0, 0, 0), P(-1, 100, 0), 0, 0, 0, kBranchAgainstPortLines},
      {"under a right angle", 1000, true, true, P(0, 0, 0), P(1, 100, 0), 0, 0, 0, 0},
      {"the straight values use up the route", 1000, true, true, P(20, 0, 0), P(980, 0, 0), 400, 600, 0,
       kBranchNoStraightLeft},
      {"the fourth values give some back", 1000, true, true, P(20, 0, 0), P(980, 0, 0), 400, 600, 0.001, 0},
      {"one port line alone", 1000, false, true, {}, P(980, 0, 0), 0, 1000, 0, kBranchNoStraightLeft},
  };
  for (const Case& c : cases) {
    Index* route = Route(c.length);
    Index* start = c.startLine ? PortLine(P(0, 0, 0), c.startFace, 50, c.startStraight, c.fourth) : nullptr;
    Index* end = c.endLine ? PortLine(P(c.length, 0, 0), c.endFace, 50, c.endStraight, c.fourth) : nullptr;
    EXPECT_EQ(CheckBranchNodeGeometry(route, end, start), c.want) << c.what;
  }
  // A missing line is the store's status.
  Index* route = Route(1000);
  Index* noLine = Make(kClassLine);
  const int status = CheckBranchNodeGeometry(route, noLine, nullptr);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, kBranchLineNoLength);
  EXPECT_NE(CheckBranchNodeGeometry(Make(kClassRoute), nullptr, nullptr), 0);
}

TEST_F(BranchNodeTest, ConnectionJointRecord) {
  struct Case {
    const char* what;
    bool atEnd;  // the node at the route's end, else at its start
    int reversed;
    Point3d routeFar, atNode, madeUpEnd;
  };
  const Case cases[] = {
      {"node at the route's end", true, 0, P(0, 0, 0), P(1000, 0, 0), P(1500, 0, 0)},
      {"node at the route's start", false, 1, P(1000, 0, 0), P(0, 0, 0), P(-500, 0, 0)},
  };
  for (const Case& c : cases) {
    Index* route = Route(1000);
    Index* node = c.atEnd ? end_ : start_;
    Index* line = PortLine(P(0, 0, 0), P(0, 0, 0), 40);
    JointWorkRecord record;
    std::memset(&record, 0xff, sizeof record);
    ASSERT_EQ(BuildConnectionJointRecord(route, node, line, &record), 0) << c.what;
    EXPECT_EQ(record.jointType[jktype_field::kPartCode], kNodePart) << c.what;
    EXPECT_EQ(record.jointType[jktype_field::kMaterial], kPipe) << c.what;
    EXPECT_EQ(record.jointNumber, -4) << c.what;
    EXPECT_EQ(record.jointPartNumber, kNodePart) << c.what;
    EXPECT_EQ(record.branchKind, 4) << c.what;
    EXPECT_EQ(record.jointRouteId, Id(route)) << c.what;
    EXPECT_EQ(record.jointFlags, 0) << c.what;
    EXPECT_EQ(record.fileWord[0], '\0') << c.what;

    const JointPort& r = record.ports[2];
    EXPECT_EQ(r.routeId, Id(route)) << c.what;
    EXPECT_EQ(r.routeType[jktype_field::kPartCode], 31) << c.what;
    EXPECT_EQ(r.size1, 50.0) << c.what;
    EXPECT_EQ(r.size2, 60.0) << c.what;
    EXPECT_EQ(r.reversed, c.reversed) << c.what;
    ExpectPoint(r.end1, c.routeFar, c.what);
    ExpectPoint(r.end2, c.atNode, c.what);
    int32_t ktype[20];
    std::memcpy(ktype, r.routeKtype, sizeof ktype);
    EXPECT_EQ(ktype[5], -kPortCode) << c.what;

    const JointPort& n = record.ports[0];
    EXPECT_EQ(n.routeId, Id(node)) << c.what;
    EXPECT_EQ(n.routeType[jktype_field::kPartCode], 31) << c.what;
    EXPECT_EQ(n.size1, 40.0) << c.what;
    EXPECT_EQ(n.size2, 45.0) << c.what;
    EXPECT_EQ(n.reversed, 0) << c.what;
    ExpectPoint(n.end1, c.atNode, c.what);
    ExpectPoint(n.end2, c.madeUpEnd, c.what);
    EXPECT_EQ(record.ports[1].routeId, 0u) << c.what;
    EXPECT_EQ(record.ports[3].routeId, 0u) << c.what;
  }

  // A node without a location, a port line without sizes.
  Index* route = Route(1000);
  Index* line = PortLine(P(0, 0, 0), P(0, 0, 0), 40);
  JointWorkRecord record;
  EXPECT_NE(BuildConnectionJointRecord(route, Make(kClassBranch), line, &record), 0);
  EXPECT_EQ(record.jointNumber, 0) << "cleared first";
  EXPECT_NE(BuildConnectionJointRecord(route, end_, Make(kClassLine), &record), 0);
}

TEST_F(BranchNodeTest, PortLineGivesUpTheProbePointOnIt) {
  // Work entities in a part chain, grouped: the port line's previous
  // members are searched first, then its next ones.
  struct Member {
    int32_t classNo;
    double x;  // its point on the x axis; the port line runs from 0 to 100
  };
  struct Case {
    const char* what;
    std::vector<Member> before, after;  // nearest first
    int emptied;                        // index into before then after; -1 none
  };
  const Case cases[] = {
      {"the nearest point on the line", {{kClassPoint, 50}}, {{kClassPoint, 60}}, 0},
      {"points off the line are passed", {{kClassPoint, 200}, {kClassPoint, 50}}, {{kClassPoint, 60}}, 1},
      {"then the next members", {{kClassPoint, -10}}, {{kClassLine, 60}, {kClassPoint, 60}}, 2},
      {"nothing on the line", {{kClassPoint, 100.5}}, {{kClassPoint, -0.5}}, -1},
  };
  for (const Case& c : cases) {
    std::vector<Index*> group;
    auto work = [this](int32_t classNo, double x) {
      Index* e = AllocEntity();
      e->flags = 1u << 30 | 1u << 24;
      e->layer = 1;
      e->classNo = static_cast<uint16_t>(classNo);
      EXPECT_EQ(AssignEntityNumbers(e), 0);
      if (classNo == kClassLine) {
        PLine line{};
        line.e[0] = 100;
        EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
      }
      PPoint point{};
      point.p[0] = x;
      EXPECT_EQ(AddSubrecords(e, kKindPpoint, {&point}), 0);
      LinkEntityChain(&parts_, e);
      return e;
    };
    for (auto it = c.before.rbegin(); it != c.before.rend(); ++it) group.push_back(work(it->classNo, it->x));
    Index* portLine = work(kClassLine, 0);
    group.push_back(portLine);
    for (const Member& m : c.after) group.push_back(work(m.classNo, m.x));
    Chain(group);

    EXPECT_EQ(RemovePortLinePoint(portLine, parts_), 0) << c.what;
    std::vector<Index*> members;
    for (size_t i = c.before.size(); i-- > 0;) members.push_back(group[i]);
    for (size_t i = 0; i < c.after.size(); ++i) members.push_back(group[c.before.size() + 1 + i]);
    for (size_t i = 0; i < members.size(); ++i) {
      const int want = static_cast<int>(i) == c.emptied ? 0 : 1;
      EXPECT_EQ(CountSubrecords(members[i], kKindPpoint), want) << c.what << ": member " << i;
    }
    EXPECT_EQ(CountSubrecords(portLine, kKindPpoint), 1) << c.what;
    FreeEntityChain(parts_);
    parts_ = nullptr;
  }
}

TEST_F(BranchNodeTest, NoSecondJointAtANode) {
  // The node already holds the route's connection joint, and its link
  // names the joint: nothing is inserted, nothing changes.
  WriteUacheck("-7 3 55 UA 0 0\n");
  Index* route = Route(1000, kPipe, 3);
  Index* line = PortLine(P(1020, 0, 0), P(1000, 0, 0), 40);
  BuzaiindexRecord link{};
  link.indexno = Id(route);
  link.sheetno = 42;
  std::snprintf(link.name, sizeof link.name, "1LW");
  ASSERT_EQ(AddSubrecords(end_, kKindBuzaiindex, {&link}), 0);
  JointRecord joint{};
  joint.kanidx = Id(route);
  ASSERT_EQ(AddSubrecords(end_, kKindJoint, {&joint}), 0);
  Index* node = nullptr;
  Index* piece = nullptr;
  EXPECT_EQ(InsertConnectionJoints(route, end_, start_, line, nullptr, &parts_, &node, &piece), 0);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(parts_, nullptr);
  EXPECT_EQ(CountSubrecords(end_, kKindJoint), 1);
  EXPECT_EQ(CountSubrecords(end_, kKindBuzaiindex), 1);

  // What the whole step needs to read.
  EXPECT_NE(InsertConnectionJoints(route, Make(kClassBranch), start_, line, nullptr, &parts_, &node, &piece), 0)
      << "a node without a location";
  Index* noKtype = Make(kClassRoute);
  EXPECT_NE(InsertConnectionJoints(noKtype, end_, start_, line, nullptr, &parts_, &node, &piece), 0)
      << "a route without a ktype";
}

TEST_F(BranchNodeTest, ConvertOrderDownToTheCut) {
  KanzaiUnit unit;
  unit.value1 = 500;   // straight length at a size change
  unit.value2 = 4000;  // standard length
  for (int material : {kPipe, kFlexible}) {
    unit.number = material;
    SetKanzaiUnit(unit);
  }
  JointSizeLookups lookups;
  lookups.readJointSizes = FakeJointSizes;
  lookups.selectJointFileWord = NoFileWord;

  struct Case {
    const char* what;
    double length;
    int material;
    double endPortSize;
    bool crossed;      // the port faces crossed
    double steionoff;  // -1: not set
    int status;
    double cutAt;  // -1: no cut
  };
  // The route holds the port code, so no connection joint is wanted. At a
  // size change the cut lies 500 + 100 (reducer) + 30 (port line) from the
  // end; at the standard length 4000 + 60 (the joint, 100 - 40) + 20 (port
  // line, 30 - 10) from the end, and must leave more than 50.
  const Case cases[] = {
      {"a size change is cut", 4130.1, kPipe, 40, false, -1, 0, 4130.1 - 630},
      {"\"Steionoff\" 1: still cut at a size change", 4130.1, kPipe, 40, false, 1, 0, 4130.1 - 630},
      {"the same size: cut at the standard length", 4130.1, kPipe, 50, false, -1, 0, 50.1},
      {"\"Steionoff\" 1: not cut at the standard length", 4130.1, kPipe, 50, false, 1, 0, -1},
      {"too short for a standard-length cut", 4130, kPipe, 50, false, -1, 0, -1},
      {"the geometry fails before any cut", 4130.1, kPipe, 40, true, -1, kBranchAgainstPortLines, -1},
      {"a flexible route is never cut", 4130.1, kFlexible, 40, false, -1, 0, -1},
      {"a flexible route still has its geometry checked", 4130.1, kFlexible, 40, true, -1, kBranchAgainstPortLines, -1},
  };
  for (const Case& c : cases) {
    IniCtrl::Delete();
    SetJointSizeLookups(lookups);
    if (c.steionoff >= 0) SetIniDouble("Steionoff", c.steionoff);
    const double length = c.length;
    Index* endLine = PortLine(P(length + 20, 0, 0), c.crossed ? P(-100, 0, 0) : P(length, 0, 0), c.endPortSize, 30, 10);
    Index* startLine = PortLine(P(-20, 0, 0), P(0, 0, 0), 50);
    Index* route = Route(length, c.material, kPortCode, Id(startLine), Id(endLine));
    StoreAll();
    Index* node = nullptr;
    Index* piece = nullptr;
    EXPECT_EQ(ConvertBranchNode(route, &nodes_, &parts_, &node, &piece), c.status) << c.what;
    Keep(node, piece);
    EXPECT_NE(FindEntityInChain(nodes_, Id(start_)), nullptr) << c.what << ": the start node is fetched";
    EXPECT_NE(FindEntityInChain(nodes_, Id(end_)), nullptr) << c.what << ": the end node is fetched";
    EXPECT_EQ(parts_, nullptr) << c.what << ": no connection joint";
    if (c.cutAt < 0) {
      EXPECT_EQ(piece, nullptr) << c.what;
      EXPECT_EQ(node, nullptr) << c.what;
      EXPECT_EQ(StartOf(route), 0.0) << c.what;
    } else {
      ASSERT_NE(piece, nullptr) << c.what;
      ASSERT_NE(node, nullptr) << c.what;
      EXPECT_NEAR(StartOf(route), c.cutAt, 1e-9) << c.what;
    }
  }
}

TEST_F(BranchNodeTest, ConvertNeedsTheRouteAndItsNodes) {
  Index* node = nullptr;
  Index* piece = nullptr;
  // A node the chain already holds is not fetched again.
  Index* route = Route(1000);
  StoreAll();
  Index* held = CopyCurrentVersion(start_);
  ASSERT_NE(held, nullptr);
  LinkEntityChain(&nodes_, held);
  KanzaiUnit unit;
  unit.number = kPipe;
  SetKanzaiUnit(unit);
  ASSERT_EQ(ConvertBranchNode(route, &nodes_, &parts_, &node, &piece), 0);
  int count = 0;
  for (Index* e = nodes_; e != nullptr; e = e->next) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(FindEntityInChain(nodes_, Id(start_)), held);

  struct Case {
    const char* what;
    bool jktype, bidx, nodeStored, linked;
  };
  const Case cases[] = {
      {"no jktype", false, true, true, true},
      {"no bidx", true, false, true, true},
      {"a node nowhere", true, true, false, true},
      {"a node without a link to the route", true, true, true, false},
  };
  for (const Case& c : cases) {
    Index* r = Make(kClassRoute);
    Index* a = Node(P(0, 0, 0));
    Index* b = c.nodeStored ? Node(P(1000, 0, 0)) : nullptr;
    PLine line{};
    line.e[0] = 1000;
    ASSERT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    if (c.jktype) {
      JktypeRecord jk{};
      jk.dat[jktype_field::kMaterial] = kPipe;
      ASSERT_EQ(AddSubrecords(r, kKindJktype, {&jk}), 0);
    }
    if (c.bidx) {
      BidxRecord bidx{};
      bidx.ino[2] = Id(a);
      bidx.ino[3] = b != nullptr ? Id(b) : Id(a) + 5000;
      ASSERT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    }
    MkanRecord m{};
    m.kanidx = c.linked ? Id(r) : Id(r) + 5000;
    ASSERT_EQ(AddSubrecords(a, kKindMkan, {&m}), 0);
    if (b != nullptr) {
      ASSERT_EQ(AddSubrecords(b, kKindEkan, {&m}), 0);
    }
    StoreAll();
    const int status = ConvertBranchNode(r, &nodes_, &parts_, &node, &piece);
    EXPECT_NE(status, 0) << c.what;
    if (!c.linked) {
      EXPECT_EQ(status, -1) << c.what;
    }
    EXPECT_EQ(node, nullptr) << c.what;
    EXPECT_EQ(piece, nullptr) << c.what;
  }
}

TEST_F(BranchNodeTest, ConnectionJointIsInsertedOnce) {
  // The shipped tables and plate bodies: the node's link names the socket
  // of the white steel pipe (its part head and size word), whose size-50
  // row gives port lines of 60 on both sides and a body that reaches
  // exactly that far.
  const std::string base = std::string(VAMO_SOURCE_DIR) + "/data/base/";
  for (int folder : {kFolderSystemTables, kFolderInstallTables}) {
    RegCtrl::SetRegString(folder, (base + "table/").c_str());
  }
  RegCtrl::SetRegString(kFolderPlateParts, (base + "parametric/").c_str());
  RegCtrl::SetRegString(kFolderPartLibraries, (base + "buzai/").c_str());
  RegCtrl::SetRegString(kFolderUserRoot, "");
  SetIniDouble("Jointcal0", 1);  // the model view's figure
  KanzaiUnit unit;
  unit.number = kPipe;
  SetKanzaiUnit(unit);
  constexpr int32_t kSocket = 10105;
  constexpr double kSocketLine = 60.0;
  constexpr double kLength = 1000.0;
  // The node's existing joint has a port line 20 long on the route (its
  // third jsize value is its length).
  constexpr double kExisting = 20.0;

  struct Case {
    const char* what;
    bool atEnd;         // the joint at the route's end node, else its start node
    const char* digit;  // the link's direction digit
    int32_t flags;      // the stored joint's flag bits
  };
  const Case cases[] = {
      {"at the end node", true, "1", 2},
      {"at the end node, turned round", true, "2", 3},
      {"at the start node", false, "1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double nodeAt = c.atEnd ? kLength : 0.0;
    const double along = c.atEnd ? -1.0 : 1.0;  // from the node into the route
    Index* portLine = PortLine(P(nodeAt, 0, 0), P(nodeAt + along * kExisting, 0, 0), 50, kExisting, 0);
    Index* route = c.atEnd ? Route(kLength, kPipe, 3, 0, Id(portLine)) : Route(kLength, kPipe, 3, Id(portLine), 0);
    Index* at = c.atEnd ? end_ : start_;
    BuzaiindexRecord link{};
    link.indexno = Id(route);
    link.sheetno = kSocket;
    std::snprintf(link.name, sizeof link.name, "%ssock", c.digit);
    ASSERT_EQ(AddSubrecords(at, kKindBuzaiindex, {&link}), 0);
    JointRecord own{};
    own.kanidx = Id(route) + 1000;
    ASSERT_EQ(AddSubrecords(at, kKindJoint, {&own}), 0);
    // What every converted node holds and the figure's finish reads: its
    // usage and display flags, its system number.
    const ZflagRecord usage{};
    const ZflagRecord display{};
    ASSERT_EQ(AddSubrecords(at, kKindZflag, {&usage, &display}), 0);
    ASSERT_EQ(SetSystemNoField(at, 7, nullptr), 0);
    StoreAll();

    Index* node = nullptr;
    Index* piece = nullptr;
    ASSERT_EQ(ConvertBranchNode(route, &nodes_, &parts_, &node, &piece), 0);
    EXPECT_EQ(node, nullptr) << "no cut";
    EXPECT_EQ(piece, nullptr) << "no cut";
    ASSERT_NE(parts_, nullptr) << "the figure goes into the part chain";
    Index* fetched = FindEntityInChain(nodes_, Id(at));
    ASSERT_NE(fetched, nullptr);
    ASSERT_EQ(CountSubrecords(fetched, kKindJoint), 2);
    JointRecord first{};
    ASSERT_EQ(GetSubrecord(fetched, kKindJoint, 1, &first), 0);
    EXPECT_EQ(first.kanidx, Id(route) + 1000) << "the node's own joint stays";
    JointRecord added{};
    ASSERT_EQ(GetSubrecord(fetched, kKindJoint, 2, &added), 0);
    EXPECT_EQ(added.type, -4);
    EXPECT_EQ(added.sno, kSocket);
    EXPECT_EQ(added.kanidx, Id(route));
    EXPECT_STREQ(added.jtype, "sock");
    EXPECT_EQ(added.bnktype, (c.flags << 8) + 4) << "exact sizes, a straight joint";

    // The node's link for the route now names the figure's port line on
    // the route's side; the other port line faces the existing one.
    uint64_t ids[kFigureViewCount];
    ASSERT_EQ(FindPortEntityIds(fetched, route, ids), 0);
    Index* routeSide = FindEntityInChain(parts_, ids[0]);
    ASSERT_NE(routeSide, nullptr);
    Index* nodeSide = nullptr;
    int portLines = 0;
    for (Index* e = parts_; e != nullptr; e = e->next) {
      if (CountSubrecords(e, kKindJsize) == 0) continue;
      ++portLines;
      if (e != routeSide) nodeSide = e;
    }
    EXPECT_EQ(portLines, 2);
    ASSERT_NE(nodeSide, nullptr);

    // Built at the node, the figure moved into the route by the existing
    // port line's length and its own node-side line's.
    const double face = nodeAt + along * kExisting;
    const double joint = face + along * kSocketLine;
    const double far = joint + along * kSocketLine;
    struct Line {
      const char* what;
      Index* entity;
      double from, to;
      double third;  // its third jsize value
    };
    const Line lines[] = {
        {"node side: meets the existing port line", nodeSide, joint, face, kSocketLine},
        {"route side: takes both straight values", routeSide, joint, far, kSocketLine + kExisting + kSocketLine},
    };
    for (const Line& l : lines) {
      PLine line{};
      ASSERT_EQ(GetSubrecord(l.entity, kKindPline, 1, &line), 0) << l.what;
      ExpectPoint(line.s, P(l.from, 0, 0), l.what);
      ExpectPoint(line.e, P(l.to, 0, 0), l.what);
      JsizeRecord size{};
      ASSERT_EQ(GetSubrecord(l.entity, kKindJsize, 1, &size), 0) << l.what;
      EXPECT_DOUBLE_EQ(size.jlong, l.third) << l.what;
      EXPECT_EQ(size.size1, 50.0) << l.what;
    }
    // The body moved with its port lines: it spans exactly from one face
    // to the other.
    double low = 1e9, high = -1e9;
    for (Index* e = parts_; e != nullptr; e = e->next) {
      for (int n = 1; n <= CountSubrecords(e, kKindScircle2); ++n) {
        SCircle2 solid{};
        ASSERT_EQ(GetSubrecord(e, kKindScircle2, n, &solid), 0);
        for (const SCircle& circle : solid.s) {
          EXPECT_NEAR(circle.o[1], 0.0, 1e-6);
          EXPECT_NEAR(circle.o[2], 0.0, 1e-6);
          low = std::min(low, circle.o[0]);
          high = std::max(high, circle.o[0]);
        }
      }
    }
    EXPECT_NEAR(low, std::min(face, far), 1e-6);
    EXPECT_NEAR(high, std::max(face, far), 1e-6);

    int figures = 0;
    for (Index* e = parts_; e != nullptr; e = e->next) ++figures;
    // The joint now names the route: a second call inserts nothing.
    ASSERT_EQ(ConvertBranchNode(route, &nodes_, &parts_, &node, &piece), 0);
    int after = 0;
    for (Index* e = parts_; e != nullptr; e = e->next) ++after;
    EXPECT_EQ(after, figures);
    EXPECT_EQ(CountSubrecords(fetched, kKindJoint), 2);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(piece, nullptr);

    FreeEntityChain(parts_);
    parts_ = nullptr;
    FreeEntityChain(nodes_);
    nodes_ = nullptr;
  }
}

}  // namespace
