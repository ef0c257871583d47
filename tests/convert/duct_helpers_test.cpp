// Helpers that adjust converted routes and branch nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/open_vamo2d.h"
#include "convert/pline_points.h"
#include "convert/route_builder.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

class AlignLineToDirectionTest : public converttest::ConverterFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(part_);
    ConverterFixture::TearDown();
  }
  // A part whose first line is `axis` and whose second line is the symbol
  // line (10,0,5)-(30,0,5), middle (20,0).
  void MakePart(const Point3d& axisStart, const Point3d& axisEnd) {
    ASSERT_EQ(CreateEntity(92, 1, 1, 1, &part_), 0);
    PLine axis{};
    PointToArray(axisStart, axis.s);
    PointToArray(axisEnd, axis.e);
    PLine symbol{};
    PointToArray(Point3d{10, 0, 5}, symbol.s);
    PointToArray(Point3d{30, 0, 5}, symbol.e);
    ASSERT_EQ(AddSubrecords(part_, kKindPline, {&axis, &symbol}), 0);
  }
  static void ExpectPoint(const Point3d& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
  }
  Index* part_ = nullptr;
};

// A vertical part turns its symbol line about the line's middle onto the
// direction, whichever way the unsigned angle first turned it; the whole
// entity turns with it and heights stay.
TEST_F(AlignLineToDirectionTest, VerticalPartTurnsItsLineOntoTheDirection) {
  struct Case {
    const char* name;
    Point3d direction;
    Point3d lineStart, lineEnd, axisStart;
  } cases[] = {
      {"quarter turn left", {0, 1, 0}, {20, -10, 5}, {20, 10, 5}, {20, -20, 0}},
      {"quarter turn right", {0, -1, 0}, {20, 10, 5}, {20, -10, 5}, {20, 20, 0}},
      {"half turn", {-1, 0, 0}, {30, 0, 5}, {10, 0, 5}, {40, 0, 0}},
      {"already along", {5, 0, 0}, {10, 0, 5}, {30, 0, 5}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(part_);
    part_ = nullptr;
    MakePart(Point3d{0, 0, 0}, Point3d{0, 0, 1000});
    EXPECT_EQ(converter_.Routes().AlignLineToDirection(part_, 2, c.direction), 0);
    Point3d s{}, e{};
    ASSERT_TRUE(ReadPlinePoints(part_, 2, &s, &e));
    ExpectPoint(s, c.lineStart.x, c.lineStart.y, c.lineStart.z);
    ExpectPoint(e, c.lineEnd.x, c.lineEnd.y, c.lineEnd.z);
    ASSERT_TRUE(ReadPlinePoints(part_, 1, &s, &e));
    ExpectPoint(s, c.axisStart.x, c.axisStart.y, 0);
    ExpectPoint(e, c.axisStart.x, c.axisStart.y, 1000);
  }
}

// Only a vertical part with a real direction and the named line moves.
TEST_F(AlignLineToDirectionTest, OtherPartsStayAsTheyAre) {
  struct Case {
    const char* name;
    Point3d axisEnd, direction;
    int line;
  } cases[] = {
      {"level part", {100, 0, 0}, {0, 1, 0}, 2},
      {"direction too short", {0, 0, 1000}, {0, 0.05, 0}, 2},
      {"no such line", {0, 0, 1000}, {0, 1, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(part_);
    part_ = nullptr;
    MakePart(Point3d{0, 0, 0}, c.axisEnd);
    EXPECT_EQ(converter_.Routes().AlignLineToDirection(part_, c.line, c.direction), 0);
    Point3d s{}, e{};
    ASSERT_TRUE(ReadPlinePoints(part_, 2, &s, &e));
    ExpectPoint(s, 10, 0, 5);
    ExpectPoint(e, 30, 0, 5);
  }
}

// ---- Duct records --------------------------------------------------------------------------------

constexpr int kRectPart = 611;
constexpr int kRoundPart = 612;
constexpr int kRectMaterial = 711;
constexpr int kRoundMaterial = 712;
constexpr int kRefrigerant = 713;
constexpr int kPlainPipe = 714;

uint64_t Id(const Index* e) { return EntityIdOf(*e) & ~kIdDelBit; }

class DuctHelpersTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetMaterialClass(kRectPart, 0, kMaterialClassRectDuct);
    SetMaterialClass(kRoundPart, 0, 0x8000);
    SetMaterialClass(kRectMaterial, 3, kMaterialClassRectDuct);
    SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
    SetMaterialClass(kRoundMaterial, 3, kMaterialClassRoundDuct);
    SetKanzaiFlags(kRoundMaterial, kKanzaiDuctMaru);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
  }
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    FreeEntityChain(converter_.Context().m_partCopies);
    converter_.Context().m_partCopies = nullptr;
    ConverterFixture::TearDown();
  }

  // A numbered node at p in the node chain.
  Index* Node(const Point3d& p) {
    Index* n = nullptr;
    EXPECT_EQ(CreateEntity(92, 5, 1, 8, &n), 0);
    PPoint at{};
    PointToArray(p, at.p);
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&at}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(n), kDbOk);
    LinkEntityChain(&nodes_, n);
    return n;
  }
  // A numbered route a-b of the material in the route chain, from node
  // `start` (its `mkan`) to node `end` (its `ekan`); either may be null.
  Index* Route(const Point3d& a, const Point3d& b, Index* start, Index* end, int material, double size1 = 400,
               double size2 = 200) {
    Index* r = nullptr;
    EXPECT_EQ(CreateEntity(91, 5, 1, 8, &r), 0);
    PLine l{};
    PointToArray(a, l.s);
    PointToArray(b, l.e);
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&l}), kDbOk);
    BidxRecord idx{};
    idx.ino[2] = start ? Id(start) : 0;
    idx.ino[3] = end ? Id(end) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&idx}), kDbOk);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jk}), kDbOk);
    KsizehiRecord sizes{};
    sizes.ksize[0] = size1;
    sizes.ksize[1] = size2;
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&sizes}), kDbOk);
    const ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(r, kKindZflag, {&zflag}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(r), kDbOk);
    LinkEntityChain(&routes_, r);
    MkanRecord m{};
    m.kanidx = Id(r);
    if (start != nullptr) {
      EXPECT_EQ(AddSubrecords(start, kKindMkan, {&m}), kDbOk);
    }
    if (end != nullptr) {
      EXPECT_EQ(AddSubrecords(end, kKindEkan, {&m}), kDbOk);
    }
    return r;
  }
  static void AddLine(Index* e, const Point3d& a, const Point3d& b) {
    PLine l{};
    PointToArray(a, l.s);
    PointToArray(b, l.e);
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&l}), kDbOk);
  }
  static void SetDuct(Index* e, int type, const std::vector<double>& values, int part) {
    DuctRecord d{};
    d.type = type;
    for (size_t i = 0; i < values.size() && i < 20; ++i) d.para[i] = values[i];
    ASSERT_EQ(AddSubrecords(e, kKindDuct, {&d}), kDbOk);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = part;
    jk.dat[jktype_field::kMaterial] = kRectMaterial;
    ASSERT_EQ(AddSubrecords(e, kKindJktype, {&jk}), kDbOk);
  }
  static DuctRecord DuctOf(const Index* e) {
    DuctRecord d{};
    EXPECT_EQ(GetSubrecord(e, kKindDuct, 1, &d), 0);
    return d;
  }
  bool InChain(const Index* chain, const Index* e) const {
    for (const Index* c = chain; c != nullptr; c = c->next) {
      if (c == e) return true;
    }
    return false;
  }

  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
};

// The values the builders read, from those the 2D application hands over
// (o: value n at index n - 1), by duct kind: rectangular parts hand their
// first two sizes over half a unit short.
TEST_F(DuctHelpersTest, DuctRecordsTakeTheBuildersLayout) {
  std::vector<double> o(20);
  for (int i = 0; i < 20; ++i) o[i] = 10.0 * (i + 1);  // o1 = 10 .. o20 = 200
  struct Case {
    const char* name;
    int type;
    int part;
    std::vector<double> old;                     // empty: o above
    int newType;                                 // 0: unchanged
    std::vector<std::pair<int, double>> values;  // value number -> value; all others 0
    const char* text;
  } cases[] = {
      {"elbow/branch, rectangular",
       MakeDuctType(1, 1, 0),
       kRectPart,
       {},
       0,
       {{1, 20.5}, {2, 30.5}, {3, 40}, {4, 50}},
       ""},
      {"elbow/branch without value 5",
       MakeDuctType(1, 1, 0),
       kRoundPart,
       {0, 1, 2, 3, 0},
       0,
       {{1, 1}, {2, 2}, {3, 3}},
       ""},
      {"branch", MakeDuctType(1, 2, 513), kRoundPart, {}, 0, {{1, 10}, {2, 190}}, ""},
      {"hopper", MakeDuctType(2, 3, 0), kRoundPart, {}, 0, {{1, 10}, {9, 1}}, ""},
      {"fire damper", MakeDuctType(2, 4, 1026), kRoundPart, {}, 0, {{1, 10}, {9, 1}}, "FD"},
      {"smoke exhaust damper",
       MakeDuctType(1, 4, 1036),
       kRoundPart,
       {},
       MakeDuctType(2, 4, 1028),
       {{1, 10}, {9, 1}},
       "SED"},
      {"smoke exhaust motor damper",
       MakeDuctType(1, 4, 1037),
       kRoundPart,
       {},
       MakeDuctType(2, 4, 1028),
       {{1, 10}, {9, 1}},
       "SEMD"},
      {"other damper", MakeDuctType(2, 4, 1025), kRoundPart, {}, 0, {{1, 10}, {9, 1}}, "VD"},
      {"S-duct", MakeDuctType(2, 8, 0), kRoundPart, {}, 0, {{1, 10}, {2, 20}, {9, 1}, {11, 1}}, ""},
      {"beam wrap",
       MakeDuctType(1, 9, 0),
       kRoundPart,
       {},
       MakeDuctType(2, 8, 0),
       {{1, 10}, {2, 20}, {9, 1}, {11, 1}},
       ""},
      {"elbow", MakeDuctType(3, 10, 2561), kRectPart, {}, 0, {{1, 20.5}, {2, 30.5}, {3, 40}, {8, 60}}, ""},
      {"silencer elbow", MakeDuctType(3, 11, 2817), kRectPart, {}, 0, {{1, 20.5}}, ""},
      {"hagoita", MakeDuctType(2, 13, 0), kRoundPart, {}, 0, {{1, 120}, {2, 110}, {3, 140}, {4, 190}}, ""},
      {"box", MakeDuctType(1, 14, 0), kRoundPart, {}, 0, {{1, 120}, {2, 110}, {3, 130}, {5, 140}, {7, 170}}, ""},
      {"box without value 14",
       MakeDuctType(1, 14, 0),
       kRoundPart,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 800, 1000, 500, 0},
       0,
       {{1, 1000}, {2, 800}, {3, 500}},
       ""},
      {"chamber with value 14",
       MakeDuctType(1, 18, 0),
       kRoundPart,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 800, 1000, 500, 250},
       0,
       {{1, 1000}, {2, 800}, {3, 500}, {5, 250}},
       ""},
      {"VAV", MakeDuctType(2, 16, 4097), kRoundPart, {}, 0, {{2, 10}, {6, 1}}, "VAV"},
      {"CAV", MakeDuctType(2, 16, 4098), kRoundPart, {}, 0, {{2, 10}, {6, 1}}, "CAV"},
      {"coil", MakeDuctType(2, 7, 0), kRoundPart, {}, 0, {}, ""},
      {"drum", MakeDuctType(2, 17, 0), kRoundPart, {}, 0, {{1, 10}}, ""},
      {"flange stop", MakeDuctType(2, 12, 0), kRoundPart, {}, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* e = Node(Point3d{0, 0, 0});
    DuctRecord old{};
    old.type = c.type;
    const std::vector<double>& values = c.old.empty() ? o : c.old;
    for (size_t i = 0; i < values.size(); ++i) old.para[i] = values[i];
    std::strcpy(old.paraname, "old text");
    old.bziidx = 4242;
    for (size_t i = 0; i < sizeof old.spare; ++i) old.spare[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(AddSubrecords(e, kKindDuct, {&old}), kDbOk);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = c.part;
    ASSERT_EQ(AddSubrecords(e, kKindJktype, {&jk}), kDbOk);

    ASSERT_EQ(converter_.Routes().NormaliseDuctRecords(e), 0);
    const DuctRecord d = DuctOf(e);
    EXPECT_EQ(d.type, c.newType != 0 ? c.newType : c.type);
    double expected[20] = {};
    for (const auto& [n, v] : c.values) expected[n - 1] = v;
    for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(d.para[i], expected[i]) << "value " << i + 1;
    EXPECT_STREQ(d.paraname, c.text);
    EXPECT_EQ(d.bziidx, 0u);
    EXPECT_EQ(std::memcmp(d.spare, old.spare, sizeof d.spare), 0);
  }
}

// A node's first route corrects the damper's side, the hagoita's sign and
// the VAV/CAV unit's sizes. The route's side lines: line 3 along +y, line
// 4 along +z.
TEST_F(DuctHelpersTest, FittingRecordsFollowTheirRoute) {
  struct Case {
    const char* name;
    int kind;
    bool withDirection;
    Point3d direction;
    int material;
    std::vector<double> before;
    std::vector<double> after;  // values 1..4
  } cases[] = {
      {"damper along line 3", 4, true, {0, 1, 0}, kRectMaterial, {400, 0, 0, 0}, {400, 1, 0, 0}},
      {"damper against line 3", 4, true, {0, -2, 0}, kRectMaterial, {400, 0, 0, 0}, {400, 3, 0, 0}},
      {"damper along line 4", 4, true, {0, 0, 1}, kRectMaterial, {400, 0, 0, 0}, {400, 4, 0, 0}},
      {"damper against line 4", 4, true, {0, 0, -1}, kRectMaterial, {400, 0, 0, 0}, {400, 2, 0, 0}},
      {"damper across both", 4, true, {1, 0, 0}, kRectMaterial, {400, 0, 0, 0}, {400, 1, 0, 0}},
      {"damper without direction", 4, false, {}, kRectMaterial, {400, 0, 0, 0}, {400, 1, 0, 0}},
      {"damper with its side", 4, true, {0, 1, 0}, kRectMaterial, {400, 3, 0, 0}, {400, 3, 0, 0}},
      {"hagoita against line 3", 13, true, {0, 1, 0}, kRectMaterial, {600, 100, 0, 50}, {600, 100, 0, -50}},
      {"hagoita along line 3", 13, true, {0, -1, 0}, kRectMaterial, {600, 100, 0, 50}, {600, 100, 0, 50}},
      {"hagoita without value 4", 13, true, {0, 1, 0}, kRectMaterial, {600, 100, 0, 0.05}, {600, 100, 0, 0.05}},
      {"VAV on a rectangular duct", 16, false, {}, kRectMaterial, {0, 700, 0, 0}, {400, 700, 200, 0}},
      {"VAV on a round duct", 16, false, {}, kRoundMaterial, {0, 700, 0, 0}, {200, 700, 200, 0}},
      {"other kinds", 10, true, {0, 1, 0}, kRectMaterial, {1, 0, 0, 50}, {1, 0, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* node = Node(Point3d{0, 0, 0});
    Index* route = Route(Point3d{0, 0, 0}, Point3d{1000, 0, 0}, node, nullptr, c.material);
    AddLine(route, Point3d{0, 0, 100}, Point3d{1000, 0, 100});
    AddLine(route, Point3d{0, -200, 100}, Point3d{0, 200, 100});
    AddLine(route, Point3d{0, 0, 0}, Point3d{0, 0, 200});
    SetDuct(node, MakeDuctType(2, c.kind, 0), c.before, kRectPart);
    if (c.withDirection) {
      Vec3Record v{};
      PointToArray(c.direction, v.v);
      ASSERT_EQ(AddSubrecords(node, kKindVec, {&v}), kDbOk);
    }
    ASSERT_EQ(converter_.Routes().AdjustDuctRecordByNeighbour(node, routes_), 0);
    const DuctRecord d = DuctOf(node);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(d.para[i], c.after[i]) << "value " << i + 1;
  }
  // Without its route nothing changes.
  Index* lone = Node(Point3d{0, 0, 0});
  SetDuct(lone, MakeDuctType(2, 4, 0), {400, 0}, kRectPart);
  EXPECT_EQ(converter_.Routes().AdjustDuctRecordByNeighbour(lone, routes_), 0);
  EXPECT_DOUBLE_EQ(DuctOf(lone).para[1], 0);
}

// A rectangular elbow of 400 x 200 ducts: its radius ratio becomes a
// length of (ratio - 0.5) times the larger of the two port widths; fittings
// it does not concern keep their record.
TEST_F(DuctHelpersTest, RectangularElbowTakesItsLegLength) {
  struct Case {
    const char* name;
    int type;
    int part;
    int singleLine;
    double value1;
  } cases[] = {
      {"elbow", MakeDuctType(3, 10, 2561), kRectPart, 0, 200},
      {"single-line elbow", MakeDuctType(3, 10, 2561), kRectPart, 1, 1.0},
      {"round elbow", MakeDuctType(3, 10, 2561), kRoundPart, 0, 1.0},
      {"damper", MakeDuctType(2, 4, 1026), kRectPart, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    routes_ = nodes_ = nullptr;
    Index* elbow = Node(Point3d{0, 0, 0});
    Index* far1 = Node(Point3d{-1000, 0, 0});
    Index* far2 = Node(Point3d{0, 1000, 0});
    Index* main = Route(Point3d{0, 0, 0}, Point3d{-1000, 0, 0}, elbow, far1, kRectMaterial);
    Index* branch = Route(Point3d{0, 1000, 0}, Point3d{0, 0, 0}, far2, elbow, kRectMaterial);
    ASSERT_EQ(converter_.Routes().OrientRouteSection(main, nullptr), 0);
    ASSERT_EQ(converter_.Routes().OrientRouteSection(branch, nullptr), 0);
    DuctRecord d{};
    d.type = c.type;
    d.para[0] = 1.0;
    ASSERT_EQ(AddSubrecords(elbow, kKindDuct, {&d}), kDbOk);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = c.part;
    jk.dat[jktype_field::kSingleLineCode] = c.singleLine;
    jk.dat[jktype_field::kMaterial] = kRectMaterial;
    ASSERT_EQ(AddSubrecords(elbow, kKindJktype, {&jk}), kDbOk);
    // The chain as a structure builder hands it over: the routes, then the
    // nodes.
    Index* chain = routes_;
    GetChainTail(chain)->next = nodes_;
    nodes_->prev = GetChainTail(chain);
    nodes_ = nullptr;
    EXPECT_EQ(converter_.Routes().FitRectangularElbow(chain), 0);
    EXPECT_DOUBLE_EQ(DuctOf(elbow).para[0], c.value1);
  }
}

// ---- Refrigerant branch joints ---------------------------------------------------------------------

// A branch joint J (element 10) of a refrigerant main route: its first
// record meets node A (element 20) at the route's start, its second node B
// (element 30) where the main route C runs from B to the right. With four
// records, the third and fourth (elements 40 and 50) meet the nodes of two
// side branches, each a route from its joint node to a bend node whose
// other route runs towards C and meets it at x = 500 (the fourth at 500 +
// `apart`).
class RefrigerantJointTest : public DuctHelpersTest {
 protected:
  struct Side {
    Index* joint = nullptr;  // Sk
    Index* route = nullptr;  // Lk
    Index* bend = nullptr;   // Ok
  };
  void Build(int material, bool sides, double apart) {
    joint_ = Node(Point3d{0, 0, 0});
    a_ = Node(Point3d{0, 0, 0});
    b_ = Node(Point3d{0.05, 0, 0});
    Index* far = Node(Point3d{2000, 0, 0});
    Index* left = Node(Point3d{-1000, 0, 0});
    Route(Point3d{-1000, 0, 0}, Point3d{0, 0, 0}, left, a_, material, 9.52, 15.88);
    main_ = Route(Point3d{0.05, 0, 0}, Point3d{2000, 0, 0}, b_, far, material, 9.52, 15.88);
    const char* name = "KAN";
    ASSERT_EQ(AddSubrecords(main_, kKindName, {name}), kDbOk);
    Link(joint_, a_, 10, 20, 1);
    Link(joint_, b_, 10, 30, 2);
    if (sides) {
      side_[0] = MakeSide(40, 500, 1);
      side_[1] = MakeSide(50, 500 + apart, -1);
    }
    Index* copy = nullptr;
    ASSERT_EQ(CreateEntity(51, 5, 1, 8, &copy), 0);
    ASSERT_EQ(AssignEntityNumbers(copy), kDbOk);
    copy_ = copy;
    LinkEntityChain(&converter_.Context().m_partCopies, copy);
    const uint64_t id = Id(copy);
    ASSERT_EQ(AddSubrecords(joint_, kKindIno, {&id}), kDbOk);
  }
  // Records of the joint and of its partner mirror each other.
  static void Link(Index* joint, Index* partner, uint64_t own, uint64_t other, int index) {
    JktableRecord t{};
    t.GrpNo_A = own;
    t.GrpNo_B = other;
    t.CtrNo_A1 = index;
    t.CtrNo_B1 = 100 + index;
    EXPECT_EQ(AddSubrecords(joint, kKindJktable, {&t}), kDbOk);
    t.GrpNo_A = other;
    t.GrpNo_B = own;
    t.CtrNo_A1 = 100 + index;
    t.CtrNo_B1 = index;
    EXPECT_EQ(AddSubrecords(partner, kKindJktable, {&t}), kDbOk);
  }
  Side MakeSide(uint64_t element, double x, double side) {
    Side s;
    s.joint = Node(Point3d{0, 0, 0});
    s.bend = Node(Point3d{x, 300 * side, 0});
    Index* end = Node(Point3d{x, 100 * side, 0});
    s.route = Route(Point3d{0, 0, 0}, Point3d{x, 300 * side, 0}, s.joint, s.bend, kRefrigerant, 9.52, 15.88);
    Route(Point3d{x, 300 * side, 0}, Point3d{x, 100 * side, 0}, s.bend, end, kRefrigerant, 9.52, 15.88);
    Link(joint_, s.joint, 10, element, static_cast<int>(element / 10));
    return s;
  }
  bool InResult(const Index* e) const { return InChain(converter_.Context().m_resultChain, e); }

  Index* joint_ = nullptr;
  Index* a_ = nullptr;
  Index* b_ = nullptr;
  Index* main_ = nullptr;
  Index* copy_ = nullptr;
  Side side_[2];
};

// The joint dissolves: its two ends join each other directly and meet at
// one point, the main route loses its name, and the joint leaves the model
// with its drawn copy.
TEST_F(RefrigerantJointTest, AJointOfTwoRecordsJoinsItsEnds) {
  Build(kRefrigerant, false, 0);
  converter_.Routes().MergeRefrigerantBranches(&routes_, &nodes_);
  EXPECT_FALSE(InChain(nodes_, joint_));
  JktableRecord ra{}, rb{};
  ASSERT_EQ(GetSubrecord(a_, kKindJktable, 1, &ra), 0);
  ASSERT_EQ(GetSubrecord(b_, kKindJktable, 1, &rb), 0);
  EXPECT_EQ(ra.GrpNo_A, 20u);
  EXPECT_EQ(ra.GrpNo_B, 30u);
  EXPECT_EQ(ra.CtrNo_B1, 102);  // B's own index, as the joint's second record named it
  EXPECT_EQ(rb.GrpNo_A, 30u);
  EXPECT_EQ(rb.GrpNo_B, 20u);
  EXPECT_EQ(rb.CtrNo_B1, 101);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(b_, kKindPpoint, 1, &p), 0);
  EXPECT_NEAR(p.p[0], 0, 1e-9);
  Point3d s{}, e{};
  ASSERT_TRUE(ReadPlinePoints(main_, 1, &s, &e));
  EXPECT_NEAR(s.x, 0, 1e-9) << "the main route's end moves with B";
  EXPECT_EQ(CountSubrecords(main_, kKindName), 0);
  EXPECT_FALSE(InResult(copy_));
  EXPECT_TRUE(InChain(converter_.Context().m_partCopies, copy_));
}

// Two side branches whose routes meet the main route at one point become
// further connections of the main route; 0.2 apart they do not, and the
// joint stays as drawn.
TEST_F(RefrigerantJointTest, SideBranchesMergeOnlyWhereTheyMeetAtOnePoint) {
  for (const double apart : {0.0, 0.2}) {
    SCOPED_TRACE(apart);
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    FreeEntityChain(converter_.Context().m_resultChain);
    routes_ = nodes_ = converter_.Context().m_resultChain = nullptr;
    FreeEntityChain(converter_.Context().m_partCopies);
    converter_.Context().m_partCopies = nullptr;
    Build(kRefrigerant, true, apart);
    const bool merge = apart == 0.0;
    converter_.Routes().MergeRefrigerantBranches(&routes_, &nodes_);
    EXPECT_FALSE(InChain(nodes_, joint_));
    EXPECT_EQ(CountSubrecords(main_, kKindJktable), merge ? 2 : 0);
    for (const Side& s : side_) {
      EXPECT_EQ(InChain(nodes_, s.joint), !merge);
      EXPECT_EQ(InChain(routes_, s.route), !merge);
      EXPECT_EQ(CountSubrecords(s.bend, kKindMkan) + CountSubrecords(s.bend, kKindEkan), merge ? 1 : 2);
      EXPECT_EQ(CountSubrecords(s.bend, kKindJktable), merge ? 1 : 0);
    }
    EXPECT_EQ(InResult(copy_), !merge);
  }
}

// A joint whose main route is not a refrigerant pipe leaves the model; its
// drawn copy stays, in the result.
TEST_F(RefrigerantJointTest, AJointOfAnotherPipeLeavesOnlyItsCopy) {
  Build(kPlainPipe, false, 0);
  converter_.Routes().MergeRefrigerantBranches(&routes_, &nodes_);
  EXPECT_FALSE(InChain(nodes_, joint_));
  EXPECT_TRUE(InResult(copy_));
  EXPECT_FALSE(InChain(converter_.Context().m_partCopies, copy_));
  JktableRecord ra{};
  ASSERT_EQ(GetSubrecord(a_, kKindJktable, 1, &ra), 0);
  EXPECT_EQ(ra.GrpNo_B, 10u) << "A still meets the joint";
  EXPECT_EQ(CountSubrecords(main_, kKindName), 1);
}

}  // namespace
