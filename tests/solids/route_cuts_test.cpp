// Cutting routes for reducers and standard-length joints: where the cut
// falls (measured from the route's end by the lengths that add up), the
// limits that leave a route whole, the sizes and reducer a cut leaves
// behind, and the choice the material and "Steionoff" make.
#include "solids/routes/route_cuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kPipe = 801;
constexpr int kFlexible = 802;
constexpr int kRectDuct = 803;
constexpr int kRefrigerant = 804;
constexpr int32_t kConnectionCode = 7;

// The joint size look-up of the tests: each port's line size is its size
// (or `sameLineSize` for both), with fixed straight lengths. The file word
// look-up fails unless a word is given.
double g_sameLineSize = 0.0;
const char* g_fileWord = nullptr;
int g_lookupStatus = 0;
int g_lookups = 0;
JointWorkRecord g_lastRecord;
int FakeJointSizes(JointWorkRecord* record) {
  ++g_lookups;
  g_lastRecord = *record;
  for (int p : {0, 2}) {
    JointPort& port = record->ports[p];
    port.lineSize1 = g_sameLineSize != 0.0 ? g_sameLineSize : port.size1;
    port.lineValue3 = p == 0 ? 100.0 : 25.0;
    port.lineValue4 = p == 0 ? 40.0 : 5.0;
    port.lineCode = kConnectionCode;
  }
  return g_lookupStatus;
}
int FakeFileWord(JointWorkRecord* record) {
  if (g_fileWord == nullptr) return -1;
  std::strcpy(record->fileWord, g_fileWord);
  return 0;
}

class RouteCutsTest : public DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();  // the drawing's set-up comes after it
    DrawingFixture::SetUp();
    SetMaterialClass(kPipe, 3, 0x1);
    SetMaterialClass(kFlexible, 3, 0x4);
    SetMaterialClass(kRectDuct, 3, 0x100);
    SetMaterialClass(kRefrigerant, 3, 0x1);
    SetKanzaiFlags(kRectDuct, kKanzaiDuctKaku);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
    g_sameLineSize = 0.0;
    g_lookupStatus = 0;
    g_lookups = 0;
    g_fileWord = nullptr;
    Make(kClassLine);
    StoreAll();
  }
  void TearDown() override {
    DrawingFixture::TearDown();
    ResetSolidsLayer();
  }

  static void InstallLookups() {
    JointSizeLookups lookups;
    lookups.readJointSizes = FakeJointSizes;
    lookups.selectJointFileWord = FakeFileWord;
    SetJointSizeLookups(lookups);
  }

  // A case of a table: no define symbols, the fake look-ups, which find
  // the joint's sizes or fail.
  static void StartCase(bool sizesFound) {
    IniCtrl::Delete();
    InstallLookups();
    g_sameLineSize = 0.0;
    g_lookupStatus = sizesFound ? 0 : 255003;
    g_fileWord = nullptr;
  }

  // A route along x from 0 to `length`, size 50, its start node linked.
  Index* Route(double length, int material = kPipe, int32_t relatedCode = kConnectionCode) {
    start_ = Make(kClassBranch);
    end_ = Make(kClassBranch);
    Index* r = Make(kClassRoute);
    // The ktype holds -relatedCode: the joint fits the route directly.
    AddRouteRecords(r, start_, end_, length, material, -relatedCode);
    return r;
  }

  // A port line with its jsize (size, straight value, fourth value).
  Index* PortLine(double size, double straight, double fourth) {
    Index* p = Make(kClassLine);
    JsizeRecord j{};
    j.size1 = size;
    j.size2 = size;
    j.jlong = straight;
    j.nlong = fourth;
    EXPECT_EQ(AddSubrecords(p, kKindJsize, {&j}), 0);
    return p;
  }

  Index* start_ = nullptr;
  Index* end_ = nullptr;
};

TEST_F(RouteCutsTest, StandardLengthCutsFallFromTheEnd) {
  struct Case {
    const char* what;
    double length;
    bool sizesFound;
    double bunkatu;  // 0: not set
    double cutAt;    // -1: no cut
  };
  // Standard length 4000; the end port line adds 30 - 10; a joint that fits
  // the route adds its port 0 straight length less its fourth value (100 - 40).
  const Case cases[] = {
      {"exactly the standard length", 4000, false, 0, -1},
      {"standard + port line + shortest piece", 4070, false, 0, -1},
      {"0.1 longer than that", 4070.1, false, 0, 50.1},
      {"with the joint's length", 4130.1, true, 0, 50.1},
      {"joint length left no piece", 4130, true, 0, -1},
      {"a tiny shortest piece counts as 50", 4070, false, 0.05, -1},
      {"a larger shortest piece", 4300, false, 280, -1},
      {"a larger shortest piece, longer route", 4300.1, false, 280, 280.1},
  };
  for (const Case& c : cases) {
    StartCase(c.sizesFound);
    if (c.bunkatu != 0) SetIniDouble("Bunkatu", c.bunkatu);
    Index* route = Route(c.length);
    Index* node = nullptr;
    Index* piece = nullptr;
    ASSERT_EQ(SplitRouteForJoint(route, 4000, start_, PortLine(50, 30, 10), nullptr, &node, &piece), 0) << c.what;
    Keep(node, piece);
    if (c.cutAt < 0) {
      EXPECT_EQ(piece, nullptr) << c.what;
      EXPECT_EQ(node, nullptr) << c.what;
      EXPECT_EQ(StartOf(route), 0.0) << c.what;
      continue;
    }
    ASSERT_NE(piece, nullptr) << c.what;
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_NEAR(StartOf(route), c.cutAt, 1e-9) << c.what;
    PLine line{};
    ASSERT_EQ(GetSubrecord(piece, kKindPline, 1, &line), 0);
    EXPECT_EQ(line.s[0], 0.0) << c.what << ": the new route takes the start side";
    EXPECT_NEAR(line.e[0], c.cutAt, 1e-9) << c.what;
  }
}

TEST_F(RouteCutsTest, AJointThatDoesNotFitTheRouteIsMeasuredThroughUacheck) {
  // The route's ktype does not hold the joint's code: without "uacheck.tb"
  // the joint adds no length.
  InstallLookups();
  Index* route = Route(4070.1, kPipe, 99);
  Index* node = nullptr;
  Index* piece = nullptr;
  ASSERT_EQ(SplitRouteForJoint(route, 4000, start_, PortLine(50, 30, 10), nullptr, &node, &piece), 0);
  Keep(node, piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(StartOf(route), 50.1, 1e-9);
  EXPECT_EQ(g_lastRecord.jointFlags, 1);
  EXPECT_EQ(g_lastRecord.branchKind, 4);
  EXPECT_STREQ(g_lastRecord.fileWord, "S");
  EXPECT_EQ(g_lastRecord.jointPartNumber, 31);
  EXPECT_EQ(g_lastRecord.ports[0].size1, 50.0);
  EXPECT_EQ(g_lastRecord.ports[2].routeType[jktype_field::kMaterial], kPipe);

  // A file word the joint tables find replaces "S".
  g_fileWord = "T";
  route = Route(4070.1, kPipe, 99);
  ASSERT_EQ(SplitRouteForJoint(route, 4000, start_, PortLine(50, 30, 10), nullptr, &node, &piece), 0);
  Keep(node, piece);
  EXPECT_STREQ(g_lastRecord.fileWord, "T");
}

TEST_F(RouteCutsTest, SizeChangeSetsAReducerAwayFromTheFitting) {
  InstallLookups();
  // The end port is 40, the route 50: the cut lies 500 (straight length) +
  // 100 (the reducer's port 0 straight length) + 30 (the port line's)
  // from the end; the end side takes the port's size.
  Index* route = Route(2000);
  Index* node = nullptr;
  Index* piece = nullptr;
  ASSERT_EQ(SplitRouteAtSizeChange(route, 500, end_, start_, PortLine(40, 30, 10), PortLine(50, 0, 0), &node, &piece),
            0);
  Keep(node, piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(StartOf(route), 1370.0, 1e-9);
  EXPECT_EQ(g_lastRecord.ports[0].size1, 40.0);
  EXPECT_EQ(g_lastRecord.ports[2].size1, 50.0);
  KsizehiRecord size{};
  ASSERT_EQ(GetSubrecord(route, kKindKsizehi, 1, &size), 0);
  EXPECT_EQ(size.ksize[0], 40.0) << "no size table: the size itself";
  ASSERT_EQ(GetSubrecord(piece, kKindKsizehi, 1, &size), 0);
  EXPECT_EQ(size.ksize[0], 50.0);
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(node, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.sno, 31);
  EXPECT_EQ(joint.bnktype, 4);
  EXPECT_STREQ(joint.jtype, "S");

  // At the start side the new route takes the port's size; the reducer's
  // port 2 straight length (25) counts.
  Index* other = Route(2000);
  ASSERT_EQ(SplitRouteAtSizeChange(other, 500, end_, start_, nullptr, PortLine(65, 30, 10), &node, &piece), 0);
  Keep(node, piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(StartOf(other), 555.0, 1e-9);
  ASSERT_EQ(GetSubrecord(piece, kKindKsizehi, 1, &size), 0);
  EXPECT_EQ(size.ksize[0], 65.0);
}

TEST_F(RouteCutsTest, SizeChangeLeavesTheRouteWhole) {
  struct Case {
    const char* what;
    bool sizesFound;
    double portSize;
    bool ductAtEnd;
    double sameLineSize;
    double bunkatu;
  };
  const Case cases[] = {
      {"the port has the route's size", true, 50, false, 0, 0},
      {"the port has no size", true, 0, false, 0, 0},
      {"the end node holds a duct", true, 40, true, 0, 0},
      {"the reducer's ends come out alike", true, 40, false, 50, 0},
      {"the rest is too short", true, 40, false, 0, 1370},
  };
  for (const Case& c : cases) {
    StartCase(c.sizesFound);
    g_sameLineSize = c.sameLineSize;
    if (c.bunkatu != 0) SetIniDouble("Bunkatu", c.bunkatu);
    Index* route = Route(2000);
    if (c.ductAtEnd) {
      DuctRecord duct{};
      ASSERT_EQ(AddSubrecords(end_, kKindDuct, {&duct}), 0);
    }
    Index* node = nullptr;
    Index* piece = nullptr;
    ASSERT_EQ(SplitRouteAtSizeChange(route, 500, end_, start_, PortLine(c.portSize, 30, 10), nullptr, &node, &piece), 0)
        << c.what;
    Keep(node, piece);
    EXPECT_EQ(piece, nullptr) << c.what;
    EXPECT_EQ(StartOf(route), 0.0) << c.what;
  }
  // A "Bunkatu" below 0.1 is used as it is at a size change.
  StartCase(true);
  SetIniDouble("Bunkatu", 0.05);
  Index* route = Route(630.1);
  Index* node = nullptr;
  Index* piece = nullptr;
  ASSERT_EQ(SplitRouteAtSizeChange(route, 500, end_, start_, PortLine(40, 30, 10), nullptr, &node, &piece), 0);
  Keep(node, piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(StartOf(route), 0.1, 1e-9);

  // A failing look-up is the result.
  StartCase(true);
  g_lookupStatus = 77;
  route = Route(2000);
  EXPECT_EQ(SplitRouteAtSizeChange(route, 500, end_, start_, PortLine(40, 30, 10), nullptr, &node, &piece), 77);
  EXPECT_EQ(piece, nullptr);
}

TEST_F(RouteCutsTest, TheJointTablesAreTheDefaultLookUp) {
  // Without a stand-in (the state ResetSolidsLayer leaves) the joint size
  // tables are asked; a member left null keeps them too. Here they find an
  // empty table folder, and their failure is the result.
  TempFolder empty;
  SetSettingsHomeForTest(empty.path().c_str());
  RegCtrl::SetRegString(6, (empty.path() + "/").c_str());
  RegCtrl::SetRegString(11, (empty.path() + "/").c_str());
  JointSizeLookups noReader;
  noReader.readJointSizes = nullptr;
  for (const JointSizeLookups& lookups : {JointSizeLookups{}, noReader}) {
    InstallLookups();
    SetJointSizeLookups(lookups);
    g_lookups = 0;
    Index* route = Route(2000);
    Index* node = nullptr;
    Index* piece = nullptr;
    EXPECT_NE(SplitRouteAtSizeChange(route, 500, end_, start_, PortLine(40, 30, 10), nullptr, &node, &piece), 0);
    EXPECT_EQ(g_lookups, 0);
    EXPECT_EQ(piece, nullptr);
  }
}

TEST_F(RouteCutsTest, MaterialLengthsChooseTheCut) {
  KanzaiUnit unit;
  unit.number = kPipe;
  unit.value1 = 500;   // straight length at a size change
  unit.value2 = 4000;  // standard length
  SetKanzaiUnit(unit);
  unit.number = kFlexible;
  SetKanzaiUnit(unit);
  InstallLookups();

  struct Case {
    const char* what;
    int material;
    double endPortSize;
    double steionoff;  // -1: not set
    double cutAt;      // -1: no cut
  };
  const Case cases[] = {
      {"a long route is cut at its standard length", kPipe, 50, -1, 50.1},
      {"a size change comes first", kPipe, 40, -1, 4070.1 - 630},
      {"\"Steionoff\" 1: no standard-length cut", kPipe, 50, 1, -1},
      {"\"Steionoff\" 1: still cut at a size change", kPipe, 40, 1, 4070.1 - 630},
      {"\"Steionoff\" 2 is not 1", kPipe, 50, 2, 50.1},
      {"a flexible route is never cut", kFlexible, 40, -1, -1},
  };
  for (const Case& c : cases) {
    StartCase(true);
    if (c.steionoff >= 0) SetIniDouble("Steionoff", c.steionoff);
    // No fitting joint length fits: the port line counts 30 - 10.
    Index* route = Route(4070.1, c.material, 99);
    Index* node = nullptr;
    Index* piece = nullptr;
    ASSERT_EQ(SplitRouteAtMaterialLengths(route, end_, start_, PortLine(c.endPortSize, 30, 10), nullptr, &node, &piece),
              0)
        << c.what;
    Keep(node, piece);
    if (c.cutAt < 0) {
      EXPECT_EQ(piece, nullptr) << c.what;
      EXPECT_EQ(StartOf(route), 0.0) << c.what;
    } else {
      ASSERT_NE(piece, nullptr) << c.what;
      EXPECT_NEAR(StartOf(route), c.cutAt, 1e-9) << c.what;
    }
  }
  Index* unknown = Route(5000, 899);
  Index* node = nullptr;
  Index* piece = nullptr;
  EXPECT_EQ(SplitRouteAtMaterialLengths(unknown, end_, start_, nullptr, nullptr, &node, &piece), kMaterialNotFound);
}

TEST_F(RouteCutsTest, SectionSizesFollowTheMaterial) {
  struct Case {
    int material;
    double a, b;
    KsizehiRecord want;
  };
  // Without a size table a standard size is the size itself.
  const Case cases[] = {
      {kRectDuct, 400, 200, {{400, 200}, {0, 0, 0}}},
      {kRefrigerant, 9.52, 15.88, {{9.52, 15.88}, {9.52, 15.88, 0}}},
      {kPipe, 65, 0, {{65, 65}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    Index* route = Route(1000, c.material);
    ASSERT_EQ(SetRouteSectionSizes(route, c.a, c.b), 0) << c.material;
    KsizehiRecord got{};
    ASSERT_EQ(GetSubrecord(route, kKindKsizehi, 1, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << c.material;
  }
  EXPECT_NE(SetRouteSectionSizes(Route(1000, kPipe), 0, 0), 0) << "a pipe size of 0";
  EXPECT_NE(SetRouteSectionSizes(Make(kClassRoute), 50, 0), 0) << "no jktype";
}

}  // namespace
