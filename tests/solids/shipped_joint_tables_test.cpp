// The shipped pipe joint tables and the plate parts of the joint bodies
// (data/base/ of the source tree), read through the real readers: every
// size row's body reaches exactly its port-line lengths with the pipe's
// outer diameter, in the part frame the figure orientation places; the
// branch-kind rows name size files that exist; the sockets that start the
// pieces of a cut pipe run fill their end length; a plain corner bends; the
// symbol parts of single-line joints are found for every symbol a row
// names, reach as far as their port lines and draw a single-line tee; the
// connection joints of "uacheck.tb" are the flanges of the wafer check
// valves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/material_classes.h"
#include "parts/part_head.h"
#include "parts/size_tables.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/settings.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/branch_node.h"
#include "solids/joints/joint_tables.h"
#include "solids/joints/pipe_joint.h"
#include "solids/joints/symbol_figure.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kBase = std::string(VAMO_SOURCE_DIR) + "/data/base/";
// The part library of the joint bodies and of the sockets of cut runs.
constexpr int32_t kJointLibrary = 2;

// The part frame of a joint body: port 0 runs out along -Y, the line
// straight on along +Y, a tee's branch along -X.
const Point3d kPort0Out{0, -1, 0};
const Point3d kRunOut{0, 1, 0};
const Point3d kBranchOut{-1, 0, 0};
// A lateral's branch: at 45 degrees to the flow, on the side of a tee's.
const Point3d kLateralOut{-std::sqrt(0.5), std::sqrt(0.5), 0};
// A cross's second branch (port 3), opposite the first.
const Point3d kSecondBranchOut{1, 0, 0};

// The connection code of the ports of the wafer check valves of the steel
// pipes (materials 1, 2, 3): no route relates to it, so "uacheck.tb" sets
// their companion flanges; every other body port carries 6.
int PortCode(int series, const char* word) {
  return std::strcmp(word, "chkv") == 0 && series >= 1 && series <= 3 ? 200 + series : 6;
}

Point3d Scale(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Sub(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Distance(const Point3d& a, const Point3d& b) { return std::sqrt(Dot(Sub(a, b), Sub(a, b))); }

// The circles of a body's cylinders: centre and radius.
struct Circle {
  Point3d centre;
  double radius;
};
std::vector<Circle> CirclesOf(const Index* body) {
  std::vector<Circle> circles;
  for (int n = 1; n <= CountSubrecords(body, kKindScircle2); ++n) {
    SCircle2 solid{};
    EXPECT_EQ(GetSubrecord(body, kKindScircle2, n, &solid), 0);
    for (const SCircle& s : solid.s) {
      EXPECT_DOUBLE_EQ(s.r[0], s.r[1]) << "a round section";
      circles.push_back(Circle{Point3d{s.o[0], s.o[1], s.o[2]}, s.r[0]});
    }
  }
  return circles;
}

// The body of a plate line of the joint library: one pipe body with the
// solid style, its circles.
std::vector<Circle> PlateBody(int32_t offset, int32_t plate) {
  PartIndexEntry entry;
  entry.values[9] = offset;
  entry.values[10] = plate;
  Index* chain = nullptr;
  EXPECT_EQ(ReadUserPartLine(kJointLibrary, 9, entry, &chain), 0) << offset;
  if (chain == nullptr) return {};
  EXPECT_EQ(chain->next, nullptr) << "one body";
  EXPECT_EQ(chain->classNo, kClassPipe);
  EXPECT_EQ(CountSubrecords(chain, kKindStyle), 1) << "a style makes it a pipe body of the figure";
  std::vector<Circle> circles = CirclesOf(chain);
  FreeEntityChain(chain);
  return circles;
}

// The outer diameter of a pipe size of a material.
double OuterDiameter(int material, double size) {
  double standard = 0.0, outer = 0.0;
  GetSizeStepValue(material, size, &standard, &outer);
  EXPECT_DOUBLE_EQ(standard, size) << "a size of material " << material;
  return outer;
}

// The symbols the size rows of the shipped size files name.
std::set<int> RowSymbols() {
  std::set<int> symbols;
  for (const auto& file : std::filesystem::directory_iterator(kBase + "table/")) {
    int series = 0;
    char word[16] = {};
    if (std::sscanf(file.path().filename().string().c_str(), "j%3d%15[a-z0-9].sz", &series, word) != 2) continue;
    std::ifstream in(file.path());
    std::string line;
    std::getline(in, line);  // the row mode
    while (std::getline(in, line)) {
      double v[15];
      int code[4], symbol = 0;
      if (std::sscanf(line.c_str(), "%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%d", &v[0], &v[1], &v[2], &code[0],
                      &v[3], &v[4], &v[5], &code[1], &v[6], &v[7], &v[8], &code[2], &v[9], &v[10], &v[11], &code[3],
                      &symbol) == 17)
        symbols.insert(symbol);
    }
  }
  return symbols;
}

class ShippedJointTablesTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    for (int folder : {kFolderSystemTables, kFolderInstallTables}) {
      RegCtrl::SetRegString(folder, (kBase + "table/").c_str());
    }
    RegCtrl::SetRegString(kFolderPlateParts, (kBase + "parametric/").c_str());
    RegCtrl::SetRegString(kFolderPartLibraries, (kBase + "buzai/").c_str());
    RegCtrl::SetRegString(kFolderUserRoot, "");
  }
  void TearDown() override {
    DrawingFixture::TearDown();
    ResetSolidsLayer();
  }

  TempFolder temp_;
};

TEST_F(ShippedJointTablesTest, EveryBodyReachesItsPortLinesWithThePipesDiameter) {
  int files = 0;
  int rows = 0;
  for (const auto& file : std::filesystem::directory_iterator(kBase + "table/")) {
    const std::string name = file.path().filename().string();
    int series = 0;
    char word[16] = {};
    if (std::sscanf(name.c_str(), "j%3d%15[a-z0-9].sz", &series, word) != 2) continue;
    SCOPED_TRACE(name);
    ++files;
    std::ifstream in(file.path());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    int mode = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d", &mode), 1) << "the row mode first";
    const bool lateral = std::strcmp(word, "tee45") == 0;
    const bool cross = std::strcmp(word, "cross") == 0;
    const bool tee = lateral || cross || std::strcmp(word, "tee") == 0;
    // Tees and crosses place their variant-1 figure and match sizes loosely
    // (a tee entered from its branch exchanges its ports); in-line joints
    // place variant 2 and caps variant 3, both on exact sizes.
    EXPECT_EQ(mode, tee ? 1 : std::strcmp(word, "cap") == 0 ? -3 : -2);
    const Point3d out[4] = {kPort0Out, tee ? kRunOut : Point3d{},
                            lateral ? kLateralOut
                            : tee   ? kBranchOut
                                    : kRunOut,
                            cross ? kSecondBranchOut : Point3d{}};
    while (std::getline(in, line)) {
      double s[4], a[4], b[4];
      int code[4], symbol = 0, mask = 0, index[11];
      char size[64];
      const int fields =
          std::sscanf(line.c_str(), "%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%d%d%63s%d%d%d%d%d%d%d%d%d%d%d", &s[0],
                      &a[0], &b[0], &code[0], &s[1], &a[1], &b[1], &code[1], &s[2], &a[2], &b[2], &code[2], &s[3],
                      &a[3], &b[3], &code[3], &symbol, &mask, size, &index[0], &index[1], &index[2], &index[3],
                      &index[4], &index[5], &index[6], &index[7], &index[8], &index[9], &index[10]);
      if (line[0] == '\'') continue;
      ASSERT_EQ(fields, 30) << line;
      ++rows;
      SCOPED_TRACE(line);
      EXPECT_GT(symbol, 1000) << "the symbol of a single-line joint";
      const std::vector<Circle> body = PlateBody(index[9], index[10]);
      ASSERT_FALSE(body.empty());
      // Each port the row gives a length reaches that length from the
      // joint point along its direction, with the outer diameter of its
      // size, and the body goes no further that way.
      for (int g = 0; g < 4; ++g) {
        if (a[g] <= 0.0) continue;
        EXPECT_EQ(code[g], PortCode(series, word)) << "a body joint's port line";
        EXPECT_EQ(b[g], 0.0);
        const Point3d face = Scale(out[g], a[g]);
        const double radius = OuterDiameter(series, s[g]) / 2.0;
        bool met = false;
        for (const Circle& c : body) {
          met = met || (Distance(c.centre, face) < 1e-6 && std::fabs(c.radius - radius) < 1e-6);
          EXPECT_LE(Dot(c.centre, out[g]), a[g] + 1e-6) << "group " << g;
        }
        EXPECT_TRUE(met) << "group " << g << " face at " << a[g];
      }
    }
  }
  // Eleven shapes of eight materials, less the flanges, unions and valves
  // of the plastic pipes.
  EXPECT_EQ(files, 76);
  EXPECT_GT(rows, 1000);
}

TEST_F(ShippedJointTablesTest, BranchKindRowsNameTheirBodies) {
  struct Case {
    int kind;
    int joint;  // the joint table of VamoHansouBuzai.tb
    const char* word;
    int32_t part;  // its part head
  } cases[] = {
      {3, 101, "bendo", 11},    {2, 101, "bendo", 11},     {2, 102, "bendo", 12},    {3, 10801, "bendo", 11},
      {6, 103, "tee", 10103},   {9, 103, "tee", 10103},    {5, 103, "tee45", 10103}, {6, 4103, "tee", 14103},
      {4, 104, "red", 10104},   {4, 1105, "sock", 11105},  {4, 111, "gatev", 10111}, {4, 5112, "ballv", 15112},
      {1, 206, "cap", 10206},   {11, 206, "cap", 10206},   {6, 10803, "reibai", 13}, {9, 10803, "reibai", 13},
      {8, 109, "cross", 10109}, {8, 4209, "cross", 14209},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " joint " << c.joint);
    char word[11] = {};
    int32_t part = 0;
    ASSERT_EQ(LookupUbenRow(c.kind, c.joint, word, &part), 0);
    EXPECT_STREQ(word, c.word);
    EXPECT_EQ(part, c.part);
    if (std::strcmp(word, "bendo") == 0 || std::strcmp(word, "reibai") == 0) continue;
    // The body's part head names the joint library and the size series of
    // its size file; its sizes are the pipes' own.
    int32_t library = 0, series = 0;
    ASSERT_EQ(GetPartHead(part, nullptr, &library, nullptr, &series), 0);
    EXPECT_EQ(library, kJointLibrary);
    EXPECT_EQ(series, c.joint / 100) << "the material";
    char file[32];
    std::snprintf(file, sizeof file, "j%03d%s.sz", static_cast<int>(series), word);
    EXPECT_TRUE(std::filesystem::is_regular_file(kBase + "table/" + file)) << file;
    int system = -1;
    EXPECT_EQ(ReadBsiztypeTable(part, &system), 0);
    EXPECT_EQ(system, 0);
  }
  // A reducer of the refrigerant pair has no row: the pair has no in-line
  // body.
  char word[11] = {};
  int32_t part = 0;
  EXPECT_EQ(LookupUbenRow(4, 10804, word, &part), kUbenNoRow);
}

TEST_F(ShippedJointTablesTest, ACutRunsSocketFillsItsEndLength) {
  struct Case {
    const char* name;
    double endLength;  // of the run's pipe size table
    double outer;
  } cases[] = {{"JSGPWSOC50", 20, 60.5}, {"JSGPBSOC15", 11, 21.7}, {"JSTPGSOC100", 2, 114.3}, {"JVPSOC40", 18, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key = c.name;
    Index* part = nullptr;
    ASSERT_EQ(CreatePartByHead(15, &key, 9, &part), 0);
    ASSERT_NE(part, nullptr);
    const std::vector<Circle> circles = CirclesOf(part);
    FreeEntityChain(part);
    // The run puts the part's origin at the piece's start and its +Y out of
    // the piece: the socket runs from the start into the piece.
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_LT(Distance(circles[0].centre, Scale(kPort0Out, c.endLength)), 1e-6);
    EXPECT_LT(Distance(circles[1].centre, Point3d{0, 0, 0}), 1e-6);
    for (const Circle& circle : circles) EXPECT_DOUBLE_EQ(circle.radius, c.outer / 2.0);
  }
}

TEST_F(ShippedJointTablesTest, APlainNodeBendsAtACornerOnly) {
  struct Case {
    int32_t part;
    int kind;
    const char* word;
  } cases[] = {{1, 3, "bendo"}, {1, 2, "bendo"}, {1, 16, "bendo"}, {1, 4, "non"},
               {1, 6, "non"},   {1, 1, "non"},   {11, 3, "bendo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "part " << c.part << " kind " << c.kind);
    JointWorkRecord record{};
    record.jointType[0] = c.part;
    record.branchKind = c.kind;
    ASSERT_EQ(SelectJointFileWord(&record), 0);
    EXPECT_STREQ(record.fileWord, c.word);
  }
}

// The frame the bodies are drawn in is the one the figure orientation of
// view 0 turns into place: for joints lying every way, the placement takes
// -Y onto port 0's line out of the joint, +Y onto the line straight on and
// -X onto a tee's branch.
TEST_F(ShippedJointTablesTest, TheBodyFrameFollowsThePorts) {
  struct Case {
    Point3d in;      // port 0's direction into the joint
    Point3d branch;  // port 2's direction out of it (a tee)
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}},     {{1, 0, 0}, {0, 0, 1}},
      {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0.6, 0.8, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}},
  };
  const Point3d at{1000, 2000, 3000};
  auto point = [&](const Point3d& d, double length) {
    return Point3d{at.x + d.x * length, at.y + d.y * length, at.z + d.z * length};
  };
  auto set = [](JointPort* port, EntityId route, const Point3d& end1, const Point3d& end2) {
    port->routeId = route;
    PointToArray(end1, port->end1);
    PointToArray(end2, port->end2);
  };
  // Variant 1 a tee (ports 0, 1 and the branch 2; 4 stands for a lateral,
  // the same tee with its branch at 45 degrees to the flow), 2 an in-line
  // joint (ports 0 and 2), 3 a cap (port 0 and a probe port 1 across it).
  for (int shape : {1, 4, 2, 3}) {
    const int variant = shape == 4 ? 1 : shape;
    for (const Case& c : cases) {
      const Point3d lateral =
          Scale(Point3d{c.in.x + c.branch.x, c.in.y + c.branch.y, c.in.z + c.branch.z}, std::sqrt(0.5));
      const Point3d branchOut = shape == 4 ? lateral : c.branch;
      SCOPED_TRACE(::testing::Message() << "shape " << shape << " in " << c.in.x << "," << c.in.y << "," << c.in.z
                                        << " branch " << c.branch.x << "," << c.branch.y << "," << c.branch.z);
      JointPort ports[4] = {};
      set(&ports[0], 1, at, point(c.in, -500));
      if (variant == 1) {
        set(&ports[1], 2, point(c.in, 500), at);
        set(&ports[2], 3, point(branchOut, 500), at);
      } else if (variant == 2) {
        set(&ports[2], 3, point(c.in, 500), at);
      } else {
        set(&ports[1], 0, point(c.branch, 100), at);
      }
      int direction = 0, mirror = 0;
      Matrix4d m{};
      ASSERT_EQ(ComputeSymbolOrientation(0, variant, 0, ports, &direction, &m, &mirror), 0);
      EXPECT_EQ(mirror, 0);
      Point3d port0{}, run{}, branch{};
      MultiplyPointMatrix(kPort0Out, m, &port0);
      MultiplyPointMatrix(kRunOut, m, &run);
      MultiplyPointMatrix(shape == 4 ? kLateralOut : kBranchOut, m, &branch);
      EXPECT_LT(Distance(port0, Scale(c.in, -1)), 1e-6);
      if (variant != 3) {
        EXPECT_LT(Distance(run, c.in), 1e-6);
      }
      if (variant == 1) {
        EXPECT_LT(Distance(branch, branchOut), 1e-6);
      }
    }
  }
}

}  // namespace

// A joint drawn single-line is drawn from the symbol part "D<symbol>" of the
// part head the mark table gives its symbol: every symbol a size row names
// has its part in library 3, made of lines and circles in the part's plane,
// and the part reaches along its ports exactly as far as its port lines
// (twice its scale times the factor of "kigosin.tb").
TEST_F(ShippedJointTablesTest, EveryRowSymbolHasItsSymbolPart) {
  // The project's work number, which picks the symbols' part head, lives
  // in the drawing's settings entity: a drawing must be there.
  Make(kClassLine);
  StoreAll();
  const std::set<int> symbols = RowSymbols();
  // Tees, crosses, reducers, sockets, caps and unions of three kinds of
  // jointing, flanges and three valves.
  EXPECT_EQ(symbols.size(), 19u);
  for (int symbol : symbols) {
    SCOPED_TRACE(symbol);
    int32_t head = 0;
    double size = 0.0;
    ASSERT_EQ(GetSymbolModeNumber(symbol, &head, &size), 0);
    EXPECT_GT(size, 0.0);
    int32_t library = 0;
    ASSERT_EQ(GetPartHead(head, nullptr, &library, nullptr, nullptr), 0);
    EXPECT_EQ(library, 3);
    std::string key = "D" + std::to_string(symbol);
    Index* part = nullptr;
    ASSERT_EQ(CreatePartByHead(head, &key, 0, &part), 0);
    ASSERT_NE(part, nullptr);
    Index* copy = nullptr;
    const int copied = CopyAs3DPart(0, part, 1, 26, &copy);
    FreeEntityChain(part);
    ASSERT_EQ(copied, 0);
    ASSERT_NE(copy, nullptr);
    double reach = 0.0;
    for (Index* e = copy; e != nullptr; e = e->next) {
      EXPECT_EQ(CountSubrecords(e, kKindStyle), 1) << "drawn solid";
      PLine line{};
      PCircle circle{};
      if (GetSubrecord(e, kKindPline, 1, &line) == 0) {
        EXPECT_EQ(e->classNo, kClassLine);
        EXPECT_EQ(line.s[2], 0.0);
        EXPECT_EQ(line.e[2], 0.0);
        for (double c : {line.s[0], line.s[1], line.e[0], line.e[1]}) reach = std::max(reach, std::fabs(c));
      } else {
        ASSERT_EQ(GetSubrecord(e, kKindPcircle, 1, &circle), 0);
        EXPECT_EQ(circle.o[2], 0.0);
        EXPECT_GT(circle.r[0], 0.0);
        reach = std::max({reach, std::fabs(circle.o[0]) + circle.r[0], std::fabs(circle.o[1]) + circle.r[0]});
      }
    }
    FreeEntityChain(copy);
    double factors[4] = {};
    ASSERT_EQ(ReadSymbolPortScales(symbol, factors), 0);
    for (double f : factors) EXPECT_EQ(f, factors[0]) << "the same on every port";
    EXPECT_NEAR(reach, 2.0 * factors[0], 1e-9);
  }
}

// Thinned out single-line joints ("Tansendel" 1) keep the symbols of the
// valves and flanges only, each drawn as itself.
TEST_F(ShippedJointTablesTest, ThinnedOutJointsKeepValvesAndFlanges) {
  for (int32_t kept : {1201, 1301, 1303, 1304}) {
    int32_t symbol = kept;
    EXPECT_EQ(MapSingleLineSymbol(&symbol), 0) << kept;
    EXPECT_EQ(symbol, kept);
  }
  for (int32_t dropped : {1003, 1008, 1104, 1406}) {
    int32_t symbol = dropped;
    EXPECT_EQ(MapSingleLineSymbol(&symbol), 1) << dropped;
    EXPECT_EQ(symbol, dropped);
  }
}

// The connection joints: a port of a wafer check valve of a steel pipe
// relates to no route (the shipped materials give their routes a ktype of
// zeros), and "uacheck.tb" sets the material's flange there, at every size;
// a body joint's ordinary port has no row.
TEST_F(ShippedJointTablesTest, WaferCheckValvesGetTheirMaterialsFlanges) {
  struct Case {
    int32_t code;
    double size;
    int32_t part;  // 0: no row
  } cases[] = {{201, 40, 10107}, {201, 300, 10107}, {202, 15, 10207}, {203, 80, 10307}, {6, 40, 0}, {211, 40, 0}};
  const int32_t ktype[20] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TableFile table;
    ASSERT_TRUE(table.Open(kFolderSystemTables, "uacheck.tb"));
    int32_t part = 0;
    std::string word;
    int direction = 0;
    const int found = FindUacheckRow(&table, c.code, ktype, c.size, &part, &word, &direction);
    if (c.part == 0) {
      EXPECT_EQ(found, kUacheckNoRow);
      continue;
    }
    ASSERT_EQ(found, 0);
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(word, "flng");
    EXPECT_EQ(direction, 1);
    int32_t series = 0;
    ASSERT_EQ(GetPartHead(part, nullptr, nullptr, nullptr, &series), 0);
    EXPECT_EQ(series, c.code - 200) << "the valve's material";
    char file[32];
    std::snprintf(file, sizeof file, "j%03dflng.sz", static_cast<int>(series));
    EXPECT_TRUE(std::filesystem::is_regular_file(kBase + "table/" + file)) << file;
  }
}

// A tee of white steel pipe drawn single-line, built with the shipped
// tables: its symbol (the screwed tee, 1003) is the shipped part placed at
// the joint in the model view, its legs running out along the three ports
// as far as the port lines, which are twice the symbol's scale.
TEST_F(ShippedJointTablesTest, ASingleLineTeeIsDrawnFromItsShippedSymbol) {
  Make(kClassLine);
  StoreAll();
  SetIniDouble("Tansencal0", 1);
  const Point3d at{1000, 2000, 3000};
  Index* joint = Make(kClassBranch);
  PPoint point{};
  PointToArray(at, point.p);
  ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&point}), 0);
  JktypeRecord jktype{};
  jktype.dat[jktype_field::kPartCode] = 13;
  jktype.dat[jktype_field::kSymbolMode] = 1;
  jktype.dat[jktype_field::kSingleLineCode] = 1;
  jktype.dat[jktype_field::kMaterial] = 1;
  ASSERT_EQ(AddSubrecords(joint, kKindJktype, {&jktype}), 0);

  // The record as the joint tables leave it for a 50A tee (kind 6).
  JointWorkRecord w{};
  for (int i = 0; i < 4; ++i) w.jointType[i] = jktype.dat[i];
  w.jointPartNumber = 10103;
  w.branchKind = 6;
  ASSERT_EQ(LookupUbenRow(6, 103, w.fileWord, &w.jointPartNumber), 0);
  const Point3d outer[3] = {{500, 2000, 3000}, {1500, 2000, 3000}, {1000, 2500, 3000}};
  for (int k = 0; k < 3; ++k) {
    JointPort& port = w.ports[k];
    port.routeId = 100 + k;
    port.size1 = 50;
    port.size2 = 60.5;
    port.routeType[3] = 1;
    PointToArray(k == 0 ? at : outer[k], port.end1);
    PointToArray(k == 0 ? outer[k] : at, port.end2);
  }
  ASSERT_EQ(ReadJointSizes(&w), 0);
  EXPECT_EQ(w.symbolNumber, 1003);

  Index* out = nullptr;
  ASSERT_EQ(BuildJointSymbolFigure(joint, &w, &out), 0);
  int32_t head = 0;
  double mark = 0.0;
  ASSERT_EQ(GetSymbolModeNumber(1003, &head, &mark), 0);
  const double q = SymbolFigureScale() * mark * 0.25;
  ASSERT_GT(q, 0.0);
  int symbolLines = 0, legs = 0, portLines = 0;
  for (Index* e = out; e != nullptr; e = e->next) {
    if (e->classNo != kClassLine) continue;
    PLine line{};
    ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    const Point3d a{line.s[0], line.s[1], line.s[2]}, b{line.e[0], line.e[1], line.e[2]};
    if (CountSubrecords(e, kKindJsize) > 0) {
      ++portLines;
      EXPECT_NEAR(Distance(a, b), 2 * q, 1e-6) << "a port line";
      continue;
    }
    ++symbolLines;
    EXPECT_NEAR(a.z, at.z, 1e-6);
    EXPECT_NEAR(b.z, at.z, 1e-6);
    if (Distance(a, at) > 1e-6) continue;
    // A leg: from the joint point to one port's port line end.
    ++legs;
    bool alongAPort = false;
    for (const Point3d& o : outer) {
      Point3d d = Sub(o, at);
      d = Scale(d, 2 * q / std::sqrt(Dot(d, d)));
      alongAPort = alongAPort || Distance(b, Point3d{at.x + d.x, at.y + d.y, at.z + d.z}) < 1e-6;
    }
    EXPECT_TRUE(alongAPort) << b.x << "," << b.y << "," << b.z;
  }
  EXPECT_EQ(symbolLines, 6) << "three legs and the screwed mark of each port";
  EXPECT_EQ(legs, 3);
  EXPECT_EQ(portLines, 3);
  FreeEntityChain(out);
}
