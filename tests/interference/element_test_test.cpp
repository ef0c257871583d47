// The element tests of the interference check on small elements built in
// the store: which subrecords take part, the nominal size of duct-class
// elements (round, rectangular, with the size offset, conduits sized in
// tenths), the damper and hanger rules, the sleeves that forgive a contact,
// the sleeve pairing, and the bare test with its cylinder prisms. The oriented box filter and the cut of a bent box are
// checked against boxes whose overlap is plain to see.
#include "interference/element_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "interference/layer_reset.h"
#include "interference/sleeve_tests.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/straight_solids_support.h"

namespace {

using namespace geomtest;

// Material codes registered for the tests.
constexpr int kRoundMaterial = 501;
constexpr int kRectMaterial = 601;

constexpr int kPipeClass = 75;
constexpr int kDuctVariant = 13;

using straightsolid::Box;
using straightsolid::Cylinder;
using straightsolid::Put;

// A vertical square post of side 4 at (x, y) from z0 up to z1.
SRectangle2 Post(double x, double y, double z0, double z1) { return Box({x, y, z0}, {x, y, z1}, {1, 0, 0}, 4, 4); }

const Point3d kUnset{1e9, 1e9, 1e9};

// What a size source holds.
struct SourceSpec {
  int material = kRoundMaterial;
  double a = 0;
  double b = 0;
  bool with_size = true;
  bool offset = false;         // `zflag` with the offset switch on
  int offset_value = 0;        // its third integer
  const char* code = nullptr;  // kind attributes of kind 1 with this code
  bool name = true;            // ... and a display name
};

class ElementTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterferenceLayer();
    SetCurrentDatabase(&db_);
    SetMaterialClass(kRoundMaterial, 3, 0xF000);
    SetMaterialClass(kRectMaterial, 3, 0x0F00);
  }
  void TearDown() override {
    for (Index* e : loose_) FreeEntity(e);
    loose_.clear();
    ResetInterferenceLayer();
  }

  // An element owned by the test (not stored).
  Index* Element(int classNo, int variant) {
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    e->variant = static_cast<uint16_t>(variant);
    e->layer = 1;
    loose_.push_back(e);
    return e;
  }

  // Stores a new entity of the class and returns its number.
  static EntityId Commit(Index* e) {
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    if (e->classNo == 0) e->classNo = kPipeClass;
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    const EntityId id = EntityIdOf(*e);
    EXPECT_EQ(AddEntityChain(e), 0);
    return id;
  }

  // A stored size source (a route) with material, sizes and attributes.
  static EntityId SizeSource(const SourceSpec& spec) {
    Index* e = AllocEntity();
    JktypeRecord jk{};
    jk.dat[3] = spec.material;
    EXPECT_EQ(AddSubrecords(e, kKindJktype, {&jk}), 0);
    if (spec.with_size) {
      KsizehiRecord size{};
      size.ksize[0] = spec.a;
      size.ksize[1] = spec.b;
      EXPECT_EQ(AddSubrecords(e, kKindKsizehi, {&size}), 0);
    }
    if (spec.offset) {
      ZflagRecord z{};
      z.dat[2] = spec.offset_value;
      z.dat[3] = 1;
      EXPECT_EQ(AddSubrecords(e, kKindZflag, {&z}), 0);
    }
    if (spec.code != nullptr) {
      const uint32_t kind = 1 | 3u << 8;
      EXPECT_EQ(AddSubrecords(e, kKindVamoKind, {&kind}), 0);
      if (spec.name) {
        EXPECT_EQ(AddSubrecords(e, kKindDispName, {"conduit 28"}), 0);
      }
      EXPECT_EQ(AddSubrecords(e, kKindVamoCode, {spec.code}), 0);
    }
    return Commit(e);
  }

  static void Link(Index* element, EntityId source) { ASSERT_EQ(AddSubrecords(element, kKindIno, {&source}), 0); }

  template <typename T>
  static void AddPrimitive(Index* e, int32_t kind, const T& block) {
    ASSERT_EQ(AddSubrecords(e, kind, {&block}), 0);
  }

  Database db_;
  std::vector<Index*> loose_;
};

using ElementTest = ElementTestFixture;

// ---- What takes part ------------------------------------------------------------------

TEST_F(ElementTest, OnlySolidPrimitivesTakePart) {
  // Both elements fill the same space, but only with kinds that are passed
  // over: a line, a fan solid, a line-string polyline, a ball.
  Index* a = Element(kPipeClass, 9);
  Index* b = Element(kPipeClass, 9);
  for (Index* e : {a, b}) {
    PLine line{};
    Put({0, 0, 0}, line.s);
    Put({100, 0, 0}, line.e);
    AddPrimitive(e, kKindPline, line);
    SFan2 fan{};
    Put({0, 0, 0}, fan.s[0].o);
    Put({100, 0, 0}, fan.s[1].o);
    for (SFan& end : fan.s) {
      Put({1, 0, 0}, end.z);
      Put({0, 1, 0}, end.x);
      end.r[0] = 10;
      end.e = 180;
    }
    fan.l = kJointStraight;
    AddPrimitive(e, kKindSfan2, fan);
    SPolylinePoint points[3] = {};
    points[0].x = -10;
    points[1].x = 110;
    points[2].x = 50;
    points[2].z = 50;
    SPolyline polyline{};
    polyline.head.sur = 0x10;  // a line string
    polyline.flg = 1;
    polyline.cnt = 3;
    polyline.p = points;
    AddPrimitive(e, kKindSpolyline, polyline);
    const SBall ball{{}, {50, 0, 0}, 20};
    AddPrimitive(e, kKindSball, ball);
  }
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact), 0);
  EXPECT_EQ(ElementsInterfere(a, b, TessellationSettings{}), 0);
  ExpectPointNear(kUnset, contact);

  // The same polyline without the line flag is a facet, and meets a box.
  Index* c = Element(kPipeClass, 9);
  AddPrimitive(c, kKindSrectangle2, Post(50, 0, -20, 20));
  EXPECT_EQ(CheckElementPair(nullptr, c, a, nullptr, &contact), 0);
  SPolylinePoint facet_points[3] = {};
  facet_points[0].x = -10;
  facet_points[1].x = 110;
  facet_points[2].x = 50;
  facet_points[2].z = 50;
  SPolyline facet{};
  facet.flg = 1;
  facet.cnt = 3;
  facet.p = facet_points;
  Index* d = Element(kPipeClass, 9);
  AddPrimitive(d, kKindSpolyline, facet);
  EXPECT_EQ(CheckElementPair(nullptr, c, d, nullptr, &contact), -1);
  EXPECT_EQ(ElementsInterfere(c, d, TessellationSettings{}), -1);
}

TEST_F(ElementTest, CrossingBoxesMeetWithTheirContact) {
  Index* a = Element(kPipeClass, 9);
  Index* b = Element(kPipeClass, 9);
  AddPrimitive(a, kKindSrectangle2, Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 10));
  AddPrimitive(b, kKindSrectangle2, Post(50, 0, -50, 50));
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact), -1);
  // Somewhere on both boxes.
  EXPECT_LE(std::fabs(contact.x - 50), 2.001) << contact;
  EXPECT_LE(std::fabs(contact.y), 2.001) << contact;
  EXPECT_LE(std::fabs(contact.z), 5.001) << contact;

  Index* far = Element(kPipeClass, 9);
  AddPrimitive(far, kKindSrectangle2, Post(50, 30, -50, 50));
  EXPECT_EQ(CheckElementPair(nullptr, a, far, nullptr, &contact), 0);
  EXPECT_EQ(CheckElementPair(nullptr, nullptr, b, nullptr, &contact), 0);
  EXPECT_EQ(CheckElementPair(nullptr, a, nullptr, nullptr, &contact), 0);
}

// ---- Nominal size ----------------------------------------------------------------------

// Element A: a duct of radius 5 along x; element B: a post above it from 12
// to 300 above the axis (it crosses the mantle of any radius in between).
struct RoundCase {
  const char* what;
  int classNo;
  bool link;  // A names a size source
  SourceSpec source;
  int expected;
};

TEST_F(ElementTest, RoundDuctIsTestedAtItsNominalDiameter) {
  auto spec = [](int material, double a, bool offset, int offset_value, const char* code, bool name) {
    SourceSpec s;
    s.material = material;
    s.a = a;
    s.b = 999;
    s.offset = offset;
    s.offset_value = offset_value;
    s.code = code;
    s.name = name;
    return s;
  };
  const RoundCase cases[] = {
      {"no size source", kDuctElementClass, false, {}, 0},
      {"diameter 40", kDuctElementClass, true, spec(kRoundMaterial, 40, false, 0, nullptr, true), -1},
      {"diameter 40 less offset 10", kDuctElementClass, true, spec(kRoundMaterial, 40, true, 10, nullptr, true), 0},
      {"diameter 20 plus offset -3", kDuctElementClass, true, spec(kRoundMaterial, 20, true, -3, nullptr, true), -1},
      {"conduit 280 in tenths", kDuctElementClass, true, spec(kRoundMaterial, 280, false, 0, "ELP22", true), -1},
      {"conduit 200 in tenths", kDuctElementClass, true, spec(kRoundMaterial, 200, false, 0, "ELP16", true), 0},
      {"other code, 200", kDuctElementClass, true, spec(kRoundMaterial, 200, false, 0, "PLP16", true), -1},
      {"lower-case code, 200", kDuctElementClass, true, spec(kRoundMaterial, 200, false, 0, "elp16", true), -1},
      {"conduit code without a display name", kDuctElementClass, true,
       spec(kRoundMaterial, 200, false, 0, "ELP16", false), -1},
      {"rectangular material", kDuctElementClass, true, spec(kRectMaterial, 40, false, 0, nullptr, true), 0},
      {"unregistered material", kDuctElementClass, true, spec(777, 40, false, 0, nullptr, true), 0},
      {"not a duct-class element", kPipeClass, true, spec(kRoundMaterial, 40, false, 0, nullptr, true), 0},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    Index* a = Element(c.classNo, kDuctVariant);
    const SCircle2 duct = Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0});
    AddPrimitive(a, kKindScircle2, duct);
    if (c.link) Link(a, SizeSource(c.source));
    Index* b = Element(kPipeClass, 9);
    AddPrimitive(b, kKindSrectangle2, Post(100, 0, 12, 300));
    Point3d contact = kUnset;
    EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact), c.expected);
    // The stored cylinder keeps its radius.
    SCircle2 stored{};
    ASSERT_EQ(GetSubrecord(a, kKindScircle2, 1, &stored), 0);
    EXPECT_EQ(stored.s[0].r[0], 5.0);
    EXPECT_EQ(stored.s[1].r[1], 5.0);
  }
}

TEST_F(ElementTest, SizeLinksThatDoNotResolveLeaveTheElementUnsized) {
  // A names a number no entity has; a size source without `ksizehi`.
  Index* missing = Element(kDuctElementClass, kDuctVariant);
  AddPrimitive(missing, kKindScircle2, Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0}));
  Link(missing, MakeEntityId(4242, 1, 1));
  Index* no_size = Element(kDuctElementClass, kDuctVariant);
  AddPrimitive(no_size, kKindScircle2, Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0}));
  SourceSpec spec;
  spec.with_size = false;
  Link(no_size, SizeSource(spec));
  Index* b = Element(kPipeClass, 9);
  AddPrimitive(b, kKindSrectangle2, Post(100, 0, 6, 60));
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, missing, b, nullptr, &contact), 0);
  EXPECT_EQ(CheckElementPair(nullptr, no_size, b, nullptr, &contact), 0);
}

// Element A: a rectangular duct along x, 10 wide (y) and 20 high (z): taller
// than wide. Its size source says 300 by 200, so it is tested 200 wide and
// 300 high (the longer side stays upright).
TEST_F(ElementTest, RectangularDuctKeepsItsLongerSideWhereItWas) {
  const struct {
    const char* what;
    SRectangle2 other;
    bool offset;  // offset 5: sides 290 by 190
    int expected;
  } cases[] = {
      {"post reaching 150 high", Post(500, 0, 146, 300), false, -1},
      {"post reaching 145 high", Post(500, 0, 146, 300), true, 0},
      {"post reaching 140 high", Post(500, 0, 141, 300), true, -1},
      {"rod reaching 101 to the side", Box({500, 101, 0}, {500, 300, 0}, {1, 0, 0}, 4, 4), false, 0},
      {"rod reaching 99 to the side", Box({500, 99, 0}, {500, 300, 0}, {1, 0, 0}, 4, 4), false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Index* a = Element(kDuctElementClass, kDuctVariant);
    AddPrimitive(a, kKindSrectangle2, Box({0, 0, 0}, {1000, 0, 0}, {0, 1, 0}, 10, 20));
    SourceSpec spec;
    spec.material = kRectMaterial;
    spec.a = 300;
    spec.b = 200;
    spec.offset = c.offset;
    spec.offset_value = 5;
    Link(a, SizeSource(spec));
    Index* b = Element(kPipeClass, 9);
    AddPrimitive(b, kKindSrectangle2, c.other);
    Point3d contact = kUnset;
    EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact), c.expected);
  }
}

TEST_F(ElementTest, WiderThanTallDuctTakesTheLongerSideAcross) {
  // 20 wide and 10 high, sized 300 by 200: 300 wide, 200 high.
  Index* a = Element(kDuctElementClass, kDuctVariant);
  AddPrimitive(a, kKindSrectangle2, Box({0, 0, 0}, {1000, 0, 0}, {0, 1, 0}, 20, 10));
  SourceSpec spec;
  spec.material = kRectMaterial;
  spec.a = 300;
  spec.b = 200;
  Link(a, SizeSource(spec));
  Index* side = Element(kPipeClass, 9);
  AddPrimitive(side, kKindSrectangle2, Box({500, 140, 0}, {500, 300, 0}, {1, 0, 0}, 4, 4));
  Index* top = Element(kPipeClass, 9);
  AddPrimitive(top, kKindSrectangle2, Post(500, 0, 110, 300));
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, a, side, nullptr, &contact), -1);
  EXPECT_EQ(CheckElementPair(nullptr, a, top, nullptr, &contact), 0);
}

// ---- Dampers and hangers ------------------------------------------------------------------

// A damper (class 76, variant 14): a cylinder of radius 5 along x and a box
// further on; its `ino` names its fitting, whose `mkan` or `ekan` names the
// route with the nominal size. The hanger: one post above the cylinder (12
// above the axis) and one through the damper's box.
class ElementTestDamper : public ElementTestFixture {
 protected:
  Index* Damper(bool group, EntityId first_link, EntityId fitting) {
    Index* d = Element(kDuctElementClass, kDamperVariant);
    AddPrimitive(d, kKindScircle2, Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0}));
    AddPrimitive(d, kKindSrectangle2, Box({300, 0, 0}, {400, 0, 0}, {0, 1, 0}, 10, 10));
    if (group) {
      const GroupLinks links{first_link, MakeEntityId(77, 1, 1)};
      AddPrimitive(d, kKindGroup, links);
    }
    if (fitting != 0) Link(d, fitting);
    return d;
  }
  Index* Hanger(int variant) {
    Index* h = Element(kHangerClass, variant);
    AddPrimitive(h, kKindSrectangle2, Post(100, 0, 12, 60));
    AddPrimitive(h, kKindSrectangle2, Post(350, 0, -60, 60));
    return h;
  }
  // A stored fitting naming the route through `mkan` and/or `ekan`.
  static EntityId Fitting(EntityId mkan, EntityId ekan) {
    Index* f = AllocEntity();
    f->classNo = kDuctElementClass;
    if (mkan != 0) {
      MkanRecord m{};
      m.kanidx = mkan;
      EXPECT_EQ(AddSubrecords(f, kKindMkan, {&m}), 0);
    }
    if (ekan != 0) {
      EkanRecord e{};
      e.kanidx = ekan;
      EXPECT_EQ(AddSubrecords(f, kKindEkan, {&e}), 0);
    }
    return Commit(f);
  }
  static EntityId Route(double diameter) {
    SourceSpec spec;
    spec.a = diameter;
    return SizeSource(spec);
  }
};

TEST_F(ElementTestDamper, WithoutAFreeGroupLinkTheDamperIsApartFromAHanger) {
  const EntityId fitting = Fitting(Route(40), 0);
  Point3d contact = kUnset;
  // No group subrecord, or a first link that names another member: apart
  // whatever the geometry (the hanger's second post crosses the damper's
  // box).
  EXPECT_EQ(CheckElementPair(nullptr, Damper(false, 0, fitting), Hanger(kHangerVariant), nullptr, &contact), 0);
  EXPECT_EQ(CheckElementPair(nullptr, Damper(true, MakeEntityId(76, 1, 1), fitting), Hanger(kHangerVariant), nullptr,
                             &contact),
            0);
  // Against an element that is no hanger the damper is an ordinary element:
  // its `ino` names the fitting, which has no size, and its box meets.
  EXPECT_EQ(CheckElementPair(nullptr, Damper(false, 0, fitting), Hanger(1), nullptr, &contact), -1);
}

TEST_F(ElementTestDamper, OnlyTheCylindersOfARoundDamperMeetAHanger) {
  const struct {
    const char* what;
    double diameter;
    bool by_mkan;        // the fitting names the route by `mkan` (else `ekan`)
    bool dangling_mkan;  // ... with a `mkan` that names nothing first
    int expected;
  } cases[] = {
      {"diameter 40 by mkan", 40, true, false, -1},
      {"diameter 40 by ekan", 40, false, false, -1},
      {"diameter 40 by ekan after a dangling mkan", 40, false, true, -1},
      // The cylinder stays apart; the damper's box, which the hanger's
      // second post crosses, takes no part.
      {"diameter 10", 10, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EntityId route = Route(c.diameter);
    const EntityId mkan = c.by_mkan ? route : (c.dangling_mkan ? MakeEntityId(4242, 1, 1) : 0);
    const EntityId fitting = Fitting(mkan, c.by_mkan ? 0 : route);
    Point3d contact = kUnset;
    EXPECT_EQ(CheckElementPair(nullptr, Damper(true, 0, fitting), Hanger(kHangerVariant), nullptr, &contact),
              c.expected);
  }
}

TEST_F(ElementTestDamper, DamperWithoutARouteIsTestedWhole) {
  // The fitting names no route: no size, every primitive takes part.
  const EntityId fitting = Fitting(0, 0);
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, Damper(true, 0, fitting), Hanger(kHangerVariant), nullptr, &contact), -1);
}

TEST_F(ElementTest, HangerBoxPairs) {
  // An L-shaped duct bent at a corner: along x from the origin to (100, 0,
  // 0), then along y to (100, 100, 0); 10 by 10.
  SRectangle2 bent = Box({0, 0, 0}, {100, 100, 0}, {0, 1, 0}, 10, 10);
  Put({1, 0, 0}, bent.s[0].z);
  Put({0, 1, 0}, bent.s[1].z);
  Put({-1, 0, 0}, bent.s[1].x);
  for (int k = 0; k < 4; ++k) bent.l[k] = kJointCorner;

  const struct {
    const char* what;
    SRectangle2 duct;
    SRectangle2 hanger;
    int expected;
  } cases[] = {
      {"straight duct through the hanger", Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 10), Post(50, 0, -20, 20), -1},
      {"straight duct beside the hanger", Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 10), Post(50, 9, -20, 20), 0},
      {"bent duct, hanger on its first leg", bent, Post(50, 0, -20, 20), -1},
      {"bent duct, hanger on its second leg", bent, Post(100, 60, -20, 20), -1},
      {"bent duct, hanger in the bend's inner corner", bent, Post(60, 40, -20, 20), 0},
  };
  // Each leg reaches sin(45 degrees) x 5 = 3.54 past the corner point
  // (100, 0), short of the outer corner (105, -5) of the bend itself: a
  // hanger standing there is passed over, any other element meets.
  const SRectangle2 outer = Box({104.5, -4.5, -20}, {104.5, -4.5, 20}, {1, 0, 0}, 0.6, 0.6);
  for (const int variant : {kHangerVariant, 1}) {
    Index* duct = Element(kPipeClass, 9);
    AddPrimitive(duct, kKindSrectangle2, bent);
    Index* other = Element(kHangerClass, variant);
    AddPrimitive(other, kKindSrectangle2, outer);
    Point3d contact = kUnset;
    EXPECT_EQ(CheckElementPair(nullptr, duct, other, nullptr, &contact), variant == kHangerVariant ? 0 : -1) << variant;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Index* duct = Element(kPipeClass, 9);
    AddPrimitive(duct, kKindSrectangle2, c.duct);
    Index* hanger = Element(kHangerClass, kHangerVariant);
    AddPrimitive(hanger, kKindSrectangle2, c.hanger);
    Point3d contact = kUnset;
    // Either element may be the hanger.
    EXPECT_EQ(CheckElementPair(nullptr, duct, hanger, nullptr, &contact), c.expected);
    EXPECT_EQ(CheckElementPair(nullptr, hanger, duct, nullptr, &contact), c.expected);
  }
}

// ---- Oriented boxes ------------------------------------------------------------------------

TEST_F(ElementTest, BoxOverlapsInFrameNeedsMoreThanTheTolerance) {
  const SRectangle2 x = Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 10);
  const struct {
    const char* what;
    double start;  // where a second box of the same section starts along x
    bool overlap;
  } cases[] = {
      {"half way", 50, true},           {"overlap 0.002", 99.998, true},
      {"overlap 0.001", 99.999, false}, {"overlap 0.0005", 99.9995, false},
      {"touching", 100, false},         {"apart", 120, false},
  };
  for (const auto& c : cases) {
    const SRectangle2 y = Box({c.start, 0, 0}, {c.start + 100, 0, 0}, {0, 1, 0}, 10, 10);
    EXPECT_EQ(BoxOverlapsInFrame(x, y), c.overlap) << c.what;
    EXPECT_EQ(BoxOverlapsInFrame(y, x), c.overlap) << c.what;
  }
}

TEST_F(ElementTest, BoxOverlapsInFrameMeasuresInTheFirstBoxFrame) {
  // X along x, 10 by 10. Y a rod of section 2 by 2 along (1, -1, 0) passing
  // X's corner edge at (100, 5) 3 away, outside X: the extents of Y in X's
  // frame (X's axes are the world's) overlap X, those of X in Y's frame do
  // not overlap Y.
  const SRectangle2 x = Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 10);
  const Point3d diagonal = Unit({1, 1, 0});
  const Point3d along = Unit({1, -1, 0});
  const Point3d middle = Add({100, 5, 0}, Mul(diagonal, 3));
  const SRectangle2 y = Box(Sub(middle, Mul(along, 10)), Add(middle, Mul(along, 10)), diagonal, 2, 2);
  EXPECT_TRUE(BoxOverlapsInFrame(x, y));
  EXPECT_FALSE(BoxOverlapsInFrame(y, x));
  // Moved onto the corner, they overlap both ways.
  const SRectangle2 on = Box(Sub(middle, Mul(along, 10)), Add(middle, Mul(along, 10)), diagonal, 8, 2);
  EXPECT_TRUE(BoxOverlapsInFrame(on, x));
  EXPECT_TRUE(BoxOverlapsInFrame(x, on));
}

TEST_F(ElementTest, SplitBentBoxCutsAtTheCorner) {
  // Along x from the origin, then along y to (100, 100, 0); 10 wide, 20 high.
  SRectangle2 bent = Box({0, 0, 0}, {100, 100, 0}, {0, 1, 0}, 10, 20);
  Put({1, 0, 0}, bent.s[0].z);
  Put({0, 1, 0}, bent.s[1].z);
  Put({-1, 0, 0}, bent.s[1].x);
  bent.s[1].r[1] = 30;  // the lengthening reads the first end's height
  bent.l[0] = kJointCorner;
  bent.l[1] = kJointLargestBend;
  bent.r[0] = 7;

  SRectangle2 first;
  SRectangle2 second;
  ASSERT_TRUE(SplitBentBox(bent, &first, &second));
  const double lengthen = std::sin(kPi / 4) * 10;  // sin(90 / 2 degrees) x 20 / 2
  ExpectPointNear({0, 0, 0}, PointFromArray(first.s[0].o));
  ExpectPointNear({100 + lengthen, 0, 0}, PointFromArray(first.s[1].o), 1e-6);
  ExpectPointNear({100, -lengthen, 0}, PointFromArray(second.s[0].o), 1e-6);
  ExpectPointNear({100, 100, 0}, PointFromArray(second.s[1].o));
  for (int e = 0; e < 2; ++e) {
    ExpectPointNear({1, 0, 0}, PointFromArray(first.s[e].z));
    ExpectPointNear({0, 1, 0}, PointFromArray(first.s[e].x));
    EXPECT_EQ(first.s[e].r[0], 10);
    EXPECT_EQ(first.s[e].r[1], 20);
    ExpectPointNear({0, 1, 0}, PointFromArray(second.s[e].z));
    ExpectPointNear({-1, 0, 0}, PointFromArray(second.s[e].x));
    EXPECT_EQ(second.s[e].r[0], 10);
    EXPECT_EQ(second.s[e].r[1], 30);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(first.l[k], kJointStraight);
    EXPECT_EQ(second.l[k], kJointStraight);
  }
}

TEST_F(ElementTest, SplitBentBoxRefusesWhatHasNoCorner) {
  SRectangle2 bent = Box({0, 0, 0}, {100, 100, 0}, {0, 1, 0}, 10, 20);
  Put({1, 0, 0}, bent.s[0].z);
  Put({0, 1, 0}, bent.s[1].z);
  bent.l[0] = kJointCorner;

  SRectangle2 straight_joint = bent;
  straight_joint.l[0] = kJointStraight;
  SRectangle2 parallel = Box({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 10, 20);
  parallel.l[0] = kJointCorner;
  SRectangle2 skew = bent;
  skew.s[1].o[2] = 50;  // the end axes pass each other 50 apart
  for (const SRectangle2* box : {&straight_joint, &parallel, &skew}) {
    SRectangle2 first;
    SRectangle2 second;
    std::memset(&first, 0x11, sizeof first);
    std::memset(&second, 0x11, sizeof second);
    EXPECT_FALSE(SplitBentBox(*box, &first, &second));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&first)[0], 0x11);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&second)[100], 0x11);
  }
}

// ---- Sleeves -------------------------------------------------------------------------------

// A pipe of radius 5 along x through a wall 10 thick at x = 95..105; the
// sleeve: a cylinder of radius 8 from x = 90 to 110.
class ElementTestSleeve : public ElementTestFixture {
 protected:
  static SCircle2 Pipe() { return Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0}); }
  static SRectangle2 Wall() { return Box({95, 0, 0}, {105, 0, 0}, {0, 1, 0}, 200, 200); }
  static SCircle2 SleeveCylinder() { return Cylinder({90, 0, 0}, {110, 0, 0}, 8, {0, 1, 0}); }
};

TEST_F(ElementTestSleeve, ContactInsideASleeveIsForgiven) {
  Index* pipe = Element(kPipeClass, 9);
  AddPrimitive(pipe, kKindScircle2, Pipe());
  Index* wall = Element(58, 86);
  AddPrimitive(wall, kKindSrectangle2, Wall());
  Index* sleeve = Element(kPipeClass, 90);
  AddPrimitive(sleeve, kKindScircle2, SleeveCylinder());

  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, pipe, wall, nullptr, &contact), -1);
  FReferEntityList none;
  EXPECT_EQ(CheckElementPair(nullptr, pipe, wall, &none, &contact), -1);
  FReferEntityList sleeves;
  sleeves.Add(sleeve);
  EXPECT_EQ(CheckElementPair(nullptr, pipe, wall, &sleeves, &contact), 0);

  // A second pipe of the same element crossing the wall elsewhere still
  // meets: the search goes on after a forgiven contact.
  AddPrimitive(pipe, kKindScircle2, Cylinder({0, 50, 0}, {200, 50, 0}, 5, {0, 1, 0}));
  EXPECT_EQ(CheckElementPair(nullptr, pipe, wall, &sleeves, &contact), -1);
}

TEST_F(ElementTestSleeve, SleeveAgainstElement) {
  Index* sleeve = Element(kPipeClass, 90);
  AddPrimitive(sleeve, kKindScircle2, SleeveCylinder());
  AddPrimitive(sleeve, kKindPline, PLine{});  // passed over

  // A pipe through the sleeve's middle; a post crossing the sleeve's wall;
  // a post far away.
  const SRectangle2 crossing = Post(100, 0, -20, 20);
  const SRectangle2 far = Post(100, 50, -20, 20);
  const struct {
    const char* what;
    std::vector<int> parts;  // 0 pipe, 1 crossing post, 2 far post
    int expected;
  } cases[] = {
      {"pipe through", {0}, 0},
      {"post through the wall", {1}, -1},
      {"far post", {2}, 0},
      {"pipe through, then the post", {0, 1}, 0},
      {"post, then the pipe", {1, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Index* e = Element(kPipeClass, 9);
    for (const int part : c.parts) {
      if (part == 0) AddPrimitive(e, kKindScircle2, Pipe());
      if (part == 1) AddPrimitive(e, kKindSrectangle2, crossing);
      if (part == 2) AddPrimitive(e, kKindSrectangle2, far);
    }
    Point3d contact = kUnset;
    EXPECT_EQ(CheckSleeveAgainstElement(nullptr, sleeve, e, &contact), c.expected);
  }
}

TEST_F(ElementTestSleeve, SleeveAgainstElementSizesWithoutTheOffset) {
  // A duct of radius 1 along the sleeve's axis. Sized to diameter 12 it
  // passes through the sleeve (radius 8); sized to diameter 20 it swallows
  // the sleeve, a crossing of its wall, and the offset of 4 that would make
  // it 12 again is not applied in this pairing.
  Index* sleeve = Element(kPipeClass, 90);
  AddPrimitive(sleeve, kKindScircle2, SleeveCylinder());
  const struct {
    double a;
    bool offset;
    int expected;
  } cases[] = {{12, false, 0}, {20, true, -1}};
  for (const auto& c : cases) {
    Index* duct = Element(kDuctElementClass, kDuctVariant);
    AddPrimitive(duct, kKindScircle2, Cylinder({0, 0, 0}, {200, 0, 0}, 1, {0, 1, 0}));
    SourceSpec spec;
    spec.a = c.a;
    spec.offset = c.offset;
    spec.offset_value = 4;
    Link(duct, SizeSource(spec));
    Point3d contact = kUnset;
    EXPECT_EQ(CheckSleeveAgainstElement(nullptr, sleeve, duct, &contact), c.expected) << c.a;
  }
  Point3d contact = kUnset;
  EXPECT_EQ(CheckSleeveAgainstElement(nullptr, nullptr, sleeve, &contact), 0);
  EXPECT_EQ(CheckSleeveAgainstElement(nullptr, sleeve, nullptr, &contact), 0);
}

// ---- The bare test -------------------------------------------------------------------------

TEST_F(ElementTest, BareTestMeetsWhereCylinderPrismsOverlap) {
  // Parallel cylinders of radius 1 along z, axes 1.8 apart in x and y: the
  // cylinders are 2.55 apart, their square prisms overlap at a corner.
  Index* a = Element(kPipeClass, 9);
  AddPrimitive(a, kKindScircle2, Cylinder({0, 0, 0}, {0, 0, 50}, 1, {1, 0, 0}));
  Index* b = Element(kPipeClass, 9);
  AddPrimitive(b, kKindScircle2, Cylinder({1.8, 1.8, 0}, {1.8, 1.8, 50}, 1, {1, 0, 0}));
  EXPECT_EQ(ElementsInterfere(a, b, TessellationSettings{}), -1);
  EXPECT_EQ(ElementsInterfere(b, a, TessellationSettings{}), -1);
  Point3d contact = kUnset;
  EXPECT_EQ(CheckElementPair(nullptr, a, b, nullptr, &contact), 0);

  // 2.2 apart in x and y the prisms are apart as well.
  Index* c = Element(kPipeClass, 9);
  AddPrimitive(c, kKindScircle2, Cylinder({2.2, 2.2, 0}, {2.2, 2.2, 50}, 1, {1, 0, 0}));
  EXPECT_EQ(ElementsInterfere(a, c, TessellationSettings{}), 0);
  EXPECT_EQ(ElementsInterfere(nullptr, c, TessellationSettings{}), 0);
}

TEST_F(ElementTest, BareTestIgnoresSizesAndUsesExactTestsForOtherPairs) {
  // A round duct sized to radius 20: the bare test keeps radius 5.
  Index* a = Element(kDuctElementClass, kDuctVariant);
  AddPrimitive(a, kKindScircle2, Cylinder({0, 0, 0}, {200, 0, 0}, 5, {0, 1, 0}));
  SourceSpec spec;
  spec.a = 40;
  Link(a, SizeSource(spec));
  Index* b = Element(kPipeClass, 9);
  AddPrimitive(b, kKindSrectangle2, Post(100, 0, 12, 60));
  EXPECT_EQ(ElementsInterfere(a, b, TessellationSettings{}), 0);
  Index* c = Element(kPipeClass, 9);
  AddPrimitive(c, kKindSrectangle2, Post(100, 0, -60, 60));
  EXPECT_EQ(ElementsInterfere(a, c, TessellationSettings{}), -1);
}

// ---- Look-ups ------------------------------------------------------------------------------

TEST_F(ElementTest, EntityKindAttributes) {
  Index* e = Element(kPipeClass, 9);
  std::string name = "kept";
  std::string code = "kept";
  uint32_t packed = 77;
  EXPECT_FALSE(GetEntityKind(e, 1, &name, &code, &packed));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(packed, 77u);

  const uint32_t word = 2 | 3u << 8;
  ASSERT_EQ(AddSubrecords(e, kKindVamoKind, {&word}), 0);
  EXPECT_FALSE(GetEntityKind(e, 1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(GetEntityKind(e, 2, nullptr, nullptr, nullptr));
  // Asked for a name the entity does not have.
  EXPECT_FALSE(GetEntityKind(e, 2, &name, nullptr, &packed));
  EXPECT_EQ(packed, 77u);

  ASSERT_EQ(AddSubrecords(e, kKindDispName, {"ABC 25A"}), 0);
  EXPECT_FALSE(GetEntityKind(e, 2, &name, &code, &packed));
  EXPECT_EQ(name, "ABC 25A");  // filled before the code was found missing
  EXPECT_EQ(packed, 77u);
  ASSERT_EQ(AddSubrecords(e, kKindVamoCode, {"ELP25"}), 0);
  EXPECT_TRUE(GetEntityKind(e, 2, &name, &code, &packed));
  EXPECT_EQ(code, "ELP25");
  EXPECT_EQ(packed, word);
  EXPECT_FALSE(GetEntityKind(nullptr, 2, nullptr, nullptr, nullptr));
}

}  // namespace
