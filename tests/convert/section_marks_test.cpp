// Section marks of risers. A riser runs from (1000, 2000, 3000) down to
// (1000, 2000, 0); its side lines give an outline 400 along X and 200 along
// Y, so every mark lies over the rectangle C + (+-200, +-100), whose corners
// below are worked out by hand from the outline; the strokes are checked by
// their distance from the diagonal.
#include "convert/section_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// The material numbers mean nothing by themselves: 201 and 301 become rectangular and round ducts
// through SetMaterialClass, while 40 is given no class and is treated as a pipe.
constexpr int32_t kSectionMarksLayer = 7;
constexpr int32_t kSectionMarksPipe = 40;
constexpr int32_t kSectionMarksRectDuct = 201;
constexpr int32_t kSectionMarksRoundDuct = 301;
constexpr int32_t kModeNo = 11;
// The pen sits above the low eight bits and the line type within them, so pen 3 gives 769 for
// solid and 770 for short-dashed.
constexpr int32_t kSolidStyle = (3 << 8) | 1;   // pen 3, solid
constexpr int32_t kDashedStyle = (3 << 8) | 2;  // pen 3, short-dashed

// Both ends share X and Y, so only the Z of a mark tells which end of the riser it was placed at.
const Point3d kTop{1000, 2000, 3000};
const Point3d kBottom{1000, 2000, 0};

// Moves a point in plan only; Z is kept, so corners built from a centre stay at its height.
Point3d Add(const Point3d& a, double x, double y) { return {a.x + x, a.y + y, a.z}; }

struct SectionMarksLine {
  Point3d a, b;
};

// Skips whatever is not a line, such as the head of a mark, and keeps the chain's order, on which
// the tests rely when they compare strokes by index. The points are copied out, so the chain may
// be freed afterwards.
std::vector<SectionMarksLine> LinesOf(const Index* chain) {
  std::vector<SectionMarksLine> out;
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo != kClassLine) continue;
    PLine l{};
    GetSubrecord(e, kKindPline, 1, &l);
    out.push_back({PointFromArray(l.s), PointFromArray(l.e)});
  }
  return out;
}

void SectionMarksExpectPoint(const Point3d& got, const Point3d& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

// Signed distance of p from the line through a and b, in plan.
double PlanDistance(const Point3d& p, const Point3d& a, const Point3d& b) {
  // Cross product over length: positive to the right of a towards b, negative to the left. For P0
  // (-200, 100) against P3 (-200, -100) to P1 (200, 100) it gives -80000 / 447.2, about -178.9.
  // The two points must differ in plan, or the division is by zero.
  const double dx = b.x - a.x, dy = b.y - a.y;
  return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

// A test makes two nodes, links them into nodes_, joins them with Route, adds solids if it needs
// them and calls Make. The fixture owns the four chains, so whatever is linked into them must not
// be freed elsewhere unless the pointer is reset as well.
class SectionMarkTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetMaterialClass(kSectionMarksRectDuct, 3, kMaterialClassRectDuct);
    SetMaterialClass(kSectionMarksRoundDuct, 3, kMaterialClassRoundDuct);
    // With identity matrices both ways, model and sheet coordinates agree, and the expected
    // corners need no turning.
    MatrixIdentity(&input_.sheet);
    MatrixIdentity(&input_.inverse);
    // Wide enough to hold the whole riser, so no mark is refused for its position unless a test
    // narrows the box.
    input_.boxMin = {-1e8, -1e8, -1e8};
    input_.boxMax = {1e8, 1e8, 1e8};
    // The address of the chain head is passed, so nodes linked later are seen, and nodes that
    // MakeSectionMark fetches itself can join the chain and are freed in TearDown.
    input_.nodes = &nodes_;
    // Points into text_, which therefore must not be changed or reassigned while input_ is in use.
    input_.textEuc = text_.c_str();
    input_.modeNo = kModeNo;
    input_.scale = 1.0;
  }
  void TearDown() override {
    // The chains go before the base fixture is torn down; those a test never filled are still
    // null.
    FreeEntityChain(nodes_);
    FreeEntityChain(routes_);
    FreeEntityChain(solids_);
    FreeEntityChain(mark_);
    ConverterFixture::TearDown();
  }

  // A node at p; with `ekan` / `mkan` a connection record; with a fitting
  // kind a duct record of that kind.
  Index* Node(const Point3d& p, bool ekan, bool mkan, int fittingKind = -1) {
    Index* n = nullptr;
    EXPECT_EQ(CreateEntity(kClassBranch, kSectionMarksLayer, 1, 1, &n), kDbOk);
    PPoint point{};
    point.atr = 4;
    PointToArray(p, point.p);
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&point}), kDbOk);
    // One record serves both kinds: the tests vary whether `ekan` or `mkan` is present, never the
    // index in it.
    MkanRecord link{};
    link.kanidx = 99;
    if (mkan) {
      EXPECT_EQ(AddSubrecords(n, kKindMkan, {&link}), kDbOk);
    }
    if (ekan) {
      EXPECT_EQ(AddSubrecords(n, kKindEkan, {&link}), kDbOk);
    }
    // The default of -1 leaves the duct record out altogether; kind 0 would still add one. The
    // cases below use 1 for an elbow and 3 for a hopper.
    if (fittingKind >= 0) {
      DuctRecord duct{};
      duct.type = MakeDuctType(1, fittingKind, 0);
      EXPECT_EQ(AddSubrecords(n, kKindDuct, {&duct}), kDbOk);
    }
    // The node needs its number before Route runs, because the route names its ends by id. It is
    // not linked here; the caller puts it into nodes_ or the store.
    EXPECT_EQ(AssignEntityNumbers(n), kDbOk);
    return n;
  }
  // The riser between the nodes: side line 3 along X (400), side line 4
  // along Y (`side4` long), working line from node 1 to node 2.
  Index* Route(const Index* n1, const Index* n2, int32_t material, int32_t zflag, double side4 = 200) {
    Index* r = nullptr;
    EXPECT_EQ(CreateEntity(kClassRoute, kSectionMarksLayer, 1, 1, &r), kDbOk);
    BidxRecord bidx{};
    // Slots 2 and 3 name node 1 and node 2. Which of them is the upper one follows from their
    // points alone.
    bidx.ino[2] = EntityIdOf(*n1);
    bidx.ino[3] = EntityIdOf(*n2);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    ZflagRecord z{};
    z.dat[0] = zflag;
    PPoint p1{}, p2{};
    // The ends are read back from the nodes, so the lines run downwards or upwards just as the
    // test placed them.
    GetSubrecord(n1, kKindPpoint, 1, &p1);
    GetSubrecord(n2, kKindPpoint, 1, &p2);
    PLine centre{}, working{}, side3{}, side4line{};
    std::copy(p1.p, p1.p + 3, centre.s);
    std::copy(p2.p, p2.p + 3, centre.e);
    working = centre;
    // Both side lines lie at kTop even when the mark is expected at kBottom: they supply the
    // outline's directions and size, 400 by 200 by default, and not its place.
    PointToArray(Add(kTop, 200, 0), side3.s);
    PointToArray(Add(kTop, -200, 0), side3.e);
    PointToArray(Add(kTop, 0, side4 / 2), side4line.s);
    PointToArray(Add(kTop, 0, -side4 / 2), side4line.e);
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), kDbOk);
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jktype}), kDbOk);
    EXPECT_EQ(AddSubrecords(r, kKindZflag, {&z}), kDbOk);
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&centre, &working, &side3, &side4line}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(r), kDbOk);
    LinkEntityChain(&routes_, r);
    return r;
  }
  // A solid of three two-section rectangles whose third one has its faces
  // at the two points; named by the route's next `bziidx`.
  void AddSolid(Index* route, const Point3d& face0, const Point3d& face1) {
    Index* s = nullptr;
    ASSERT_EQ(CreateEntity(kClassPart, kSectionMarksLayer, 1, 1, &s), kDbOk);
    // The first two rectangles stay zero, so a mark centred by the wrong one would land at the
    // origin and fail the test.
    SRectangle2 boxes[3]{};
    PointToArray(face0, boxes[2].s[0].o);
    PointToArray(face1, boxes[2].s[1].o);
    ASSERT_EQ(AddSubrecords(s, kKindSrectangle2, {&boxes[0], &boxes[1], &boxes[2]}), kDbOk);
    ASSERT_EQ(AssignEntityNumbers(s), kDbOk);
    const EntityId id = EntityIdOf(*s);
    // Each call appends, so solids must be added in the order they follow along the riser; first
    // and last are taken from this list, whereas solids_ grows at its front.
    ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&id}), kDbOk);
    LinkEntityChain(&solids_, s);
  }
  int Make(Index* route) {
    // Drops the mark of an earlier call and clears the pointer, so a test can call Make repeatedly
    // and a null mark_ after a failure really comes from that call.
    FreeEntityChain(mark_);
    mark_ = nullptr;
    return MakeSectionMark(route, input_, &mark_);
  }
  // Answers the style shared by the lines, -1 when the mark has no line and -2 when the styles
  // differ, so one comparison also proves that all strokes agree.
  int32_t StyleOfLines() const {
    int32_t style = -1;
    for (const Index* e = mark_; e != nullptr; e = e->next) {
      if (e->classNo != kClassLine) continue;
      int32_t s = 0;
      GetSubrecord(e, kKindStyle, 1, &s);
      if (style != -1 && s != style) return -2;
      style = s;
    }
    return style;
  }
  // The head comes first in the chain and its point is the centre of the mark. Call it only after
  // a successful Make, when mark_ is not null.
  Point3d HeadPoint() const {
    PPoint p{};
    GetSubrecord(mark_, kKindPpoint, 1, &p);
    return PointFromArray(p.p);
  }

  std::string text_ = Utf8ToEuc("平");
  SectionMarkInput input_;
  Index* nodes_ = nullptr;
  Index* routes_ = nullptr;
  Index* solids_ = nullptr;
  Index* mark_ = nullptr;
};

TEST(SectionMarkTypeTest, TypeFollowsTheZflagValueAndRoundDucts) {
  // This test runs without the fixture, so it registers the class itself and must reset the
  // classes at the end, or the entry would stay for later tests.
  SetMaterialClass(kSectionMarksRoundDuct, 3, kMaterialClassRoundDuct);
  // The material matters only at 78, where a round duct gets its own kind of strokes; at 52 pipe
  // and round duct agree. The values 76 and 99 give the diagonal, 75 and 0 the cross.
  struct Case {
    int32_t z;
    int32_t material;
    int type;
  } cases[] = {
      {52, kSectionMarksPipe, kSectionMarkHalfStroke}, {52, kSectionMarksRoundDuct, kSectionMarkHalfStroke},
      {78, kSectionMarksPipe, kSectionMarkTwoStrokes}, {78, kSectionMarksRoundDuct, kSectionMarkRoundStrokes},
      {76, kSectionMarksPipe, kSectionMarkDiagonal},   {99, kSectionMarksRoundDuct, kSectionMarkDiagonal},
      {75, kSectionMarksPipe, kSectionMarkCross},      {0, kSectionMarksPipe, kSectionMarkCross},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionMarkType(c.z, c.material), c.type) << c.z << " " << c.material;
  ResetMaterialClasses();
}

TEST(SectionMarkAngleTest, AnglesFoldIntoTheUpperHalfOfTheSheet) {
  Matrix4d identity{};
  MatrixIdentity(&identity);
  // Turns +X of the model into +Y of the sheet.
  Matrix4d quarter{};
  MatrixIdentity(&quarter);
  // Row 0 is where +X goes, (0, 1), and row 1 where +Y goes, (-1, 0).
  quarter.m[0][0] = 0;
  quarter.m[0][1] = 1;
  quarter.m[1][0] = -1;
  quarter.m[1][1] = 0;
  const double r = 3.141592654 / 180.0;
  // The angle is rounded to two decimals before it is folded, which decides the borders: 359.999
  // becomes 360 and then 0 without reversal, while 179.996 becomes 180 and is folded to 0 with the
  // direction reversed.
  struct Case {
    const char* name;
    double degrees;
    const Matrix4d* sheet;
    double angle;
    bool reversed;
  } cases[] = {
      {"just below 360 rounds to 0", 359.999, &identity, 0.0, false},
      {"180 becomes 0", 180.0, &identity, 0.0, true},
      {"just below 180 rounds up to it", 179.996, &identity, 0.0, true},
      {"270 becomes 90", 270.0, &identity, 90.0, true},
      {"90 stays", 90.0, &identity, 90.0, false},
      {"two decimals", 45.004, &identity, 45.0, false},
      {"taken into the sheet", 0.0, &quarter, 90.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point3d d{std::cos(c.degrees * r), std::sin(c.degrees * r), 0.0};
    Point3d folded = d;
    EXPECT_NEAR(SectionMarkSheetAngle(*c.sheet, &folded), c.angle, 1e-9);
    // The direction is changed in place, and only by its sign: it stays in model coordinates. In
    // the quarter-turn case the angle is 90, yet the vector still points along +X.
    const double sign = c.reversed ? -1.0 : 1.0;
    EXPECT_NEAR(folded.x, sign * d.x, 1e-12);
    EXPECT_NEAR(folded.y, sign * d.y, 1e-12);
  }
}

TEST_F(SectionMarkTest, LinesOfEachTypeOverTheRectangle) {
  const Point3d c{0, 0, 0};
  // P0 (-200, 100), P1 (200, 100), P2 (200, -100), P3 (-200, -100).
  const Point3d p[4] = {Add(c, -200, 100), Add(c, 200, 100), Add(c, 200, -100), Add(c, -200, -100)};
  // The order and direction of the strokes are checked as well. The half stroke is the whole
  // diagonal P3-P1 plus a line from the centre to P2.
  struct Case {
    int type;
    std::vector<SectionMarksLine> lines;
  } cases[] = {
      {kSectionMarkCross, {{p[3], p[1]}, {p[0], p[2]}}},
      {kSectionMarkDiagonal, {{p[3], p[1]}}},
      {kSectionMarkHalfStroke, {{p[3], p[1]}, {Add(c, 0, 0), p[2]}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Index* out = nullptr;
    // On success the caller owns the chain, head and lines together, and has to free it.
    ASSERT_EQ(CreateSectionMarkLines(p, k.type, kSectionMarksLayer, kModeNo, kSolidStyle, 1.0, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->classNo, 80) << "head first";
    PPoint head{};
    ASSERT_EQ(GetSubrecord(out, kKindPpoint, 1, &head), kDbOk);
    EXPECT_EQ(head.atr, 4);
    SectionMarksExpectPoint(PointFromArray(head.p), c, "head at the centre");
    const std::vector<SectionMarksLine> got = LinesOf(out);
    ASSERT_EQ(got.size(), k.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SectionMarksExpectPoint(got[i].a, k.lines[i].a, "start");
      SectionMarksExpectPoint(got[i].b, k.lines[i].b, "end");
    }
    FreeEntityChain(out);
  }

  // An unknown type is refused with nothing handed out, so there is no chain to free.
  for (int bad : {-1, 5}) {
    Index* out = nullptr;
    EXPECT_EQ(CreateSectionMarkLines(p, bad, kSectionMarksLayer, kModeNo, kSolidStyle, 1.0, &out), kSectionMarkBadType);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(SectionMarkTest, TwoStrokesLieOnBothSidesOfTheDiagonalThePitchApart) {
  const Point3d p[4] = {{-200, 100, 0}, {200, 100, 0}, {200, -100, 0}, {-200, -100, 0}};
  Index* out = nullptr;
  // Without the define symbol the pitch is 1.
  ASSERT_EQ(CreateSectionMarkLines(p, kSectionMarkTwoStrokes, kSectionMarksLayer, kModeNo, kSolidStyle, 1.0, &out), 0);
  const std::vector<SectionMarksLine> unit = LinesOf(out);
  FreeEntityChain(out);
  out = nullptr;
  ASSERT_EQ(unit.size(), 2u);
  // Pitch 1 at scale 1 puts each stroke half a unit off the diagonal; the side does not matter
  // yet, hence the absolute value.
  EXPECT_NEAR(std::fabs(PlanDistance(unit[0].a, p[3], p[1])), 0.5, 1e-9);

  // The second call has to pick up the new pitch, so the setting is read on each call and not kept
  // from the first.
  SetIniDouble("DCkpich", 30.0);
  ASSERT_EQ(CreateSectionMarkLines(p, kSectionMarkTwoStrokes, kSectionMarksLayer, kModeNo, kSolidStyle, 2.0, &out), 0);
  const std::vector<SectionMarksLine> lines = LinesOf(out);
  FreeEntityChain(out);
  out = nullptr;
  ASSERT_EQ(lines.size(), 2u);
  // Pitch 30 / scale 2 = 15: each stroke 7.5 off the diagonal P3-P1, the
  // first on P0's side, with its ends on the rectangle's sides.
  const double sideOfP0 = PlanDistance(p[0], p[3], p[1]) > 0 ? 1.0 : -1.0;
  for (int i = 0; i < 2; ++i) {
    const double want = (i == 0 ? 7.5 : -7.5) * sideOfP0;
    EXPECT_NEAR(PlanDistance(lines[i].a, p[3], p[1]), want, 1e-9) << i;
    EXPECT_NEAR(PlanDistance(lines[i].b, p[3], p[1]), want, 1e-9) << i;
  }
  // The strokes are cut at the outline. The first is the diagonal y = x / 2 raised by about 8.39,
  // so it runs from (-200, -91.6) to (183.2, 100).
  EXPECT_NEAR(lines[0].a.x, -200, 1e-9) << "on side P3-P0";
  EXPECT_NEAR(lines[0].b.y, 100, 1e-9) << "on side P1-P0";
  EXPECT_NEAR(lines[1].a.y, -100, 1e-9) << "on side P3-P2";
  EXPECT_NEAR(lines[1].b.x, 200, 1e-9) << "on side P1-P2";

  // The pitch is divided by the scale, so a scale of 0 has no answer and is refused before
  // anything is handed out.
  EXPECT_EQ(CreateSectionMarkLines(p, kSectionMarkTwoStrokes, kSectionMarksLayer, kModeNo, kSolidStyle, 0.0, &out),
            kSectionMarkNoScale);
  EXPECT_EQ(out, nullptr);
}

// Which end of the riser the mark sits on and whether it is dashed.
TEST_F(SectionMarkTest, StyleAndCentreFollowTheHiddenSide) {
  // Ten units away from either end of the riser, so the centre shows whether it came from a
  // solid's face or from the working line.
  const Point3d lastSolidEnd{1000, 2000, 10};
  const Point3d firstSolidStart{1000, 2000, 2990};
  // The upper node decides. A pipe is dashed when it goes on there, by `ekan` at node 1 or `mkan`
  // at node 2; a rectangular duct needs an elbow there. Without solids a dashed mark sits at the
  // top and a solid one at the bottom. With solids a dashed mark takes the last solid's far face,
  // z = 10, and a solid one the first solid's near face, z = 2990.
  struct Case {
    const char* name;
    bool nodeOneOnTop;
    int32_t material;
    bool ekanAtOne, mkanAtTwo;
    int fittingAtOne, fittingAtTwo;
    bool solids;
    int32_t style;
    Point3d centre;
  } cases[] = {
      {"pipe going on below the upper node", true, kSectionMarksPipe, true, false, -1, -1, false, kDashedStyle, kTop},
      {"pipe ending at the upper node", true, kSectionMarksPipe, false, false, -1, -1, false, kSolidStyle, kBottom},
      {"pipe going on at the upper second node", false, kSectionMarksPipe, false, true, -1, -1, false, kDashedStyle,
       kTop},
      {"pipe ending at the upper second node", false, kSectionMarksPipe, false, false, -1, -1, false, kSolidStyle,
       kBottom},
      // An elbow at the upper node hides the run: dashed, centred by the
      // last solid's far end.
      {"duct under an elbow", true, kSectionMarksRectDuct, false, false, 1, -1, true, kDashedStyle, lastSolidEnd},
      {"duct under a hopper", true, kSectionMarksRectDuct, false, false, 3, -1, true, kSolidStyle, firstSolidStart},
      {"duct going on is not enough at the upper node", true, kSectionMarksRectDuct, true, false, -1, -1, false,
       kSolidStyle, kBottom},
      {"duct under an elbow at the upper second node", false, kSectionMarksRectDuct, false, false, -1, 1, false,
       kDashedStyle, kTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nodes and solids are made anew for each case. input_.solids has to be cleared too, since it
    // would otherwise point into the chain just freed; the routes pile up in routes_ until
    // TearDown.
    FreeEntityChain(nodes_);
    nodes_ = nullptr;
    FreeEntityChain(solids_);
    solids_ = nullptr;
    input_.solids = nullptr;
    Index* n1 = Node(c.nodeOneOnTop ? kTop : kBottom, c.ekanAtOne, false, c.fittingAtOne);
    Index* n2 = Node(c.nodeOneOnTop ? kBottom : kTop, false, c.mkanAtTwo, c.fittingAtTwo);
    LinkEntityChain(&nodes_, n2);
    LinkEntityChain(&nodes_, n1);
    Index* route = Route(n1, n2, c.material, 0);
    if (c.solids) {
      AddSolid(route, firstSolidStart, Point3d{1000, 2000, 1500});
      AddSolid(route, Point3d{1000, 2000, 1500}, lastSolidEnd);
      // Set only after the last AddSolid: input_ holds a plain copy of the chain's head, and the
      // head changes with each solid linked.
      input_.solids = solids_;
    }
    // Without solids the mark sits on the working line's start (node 1) or
    // end (node 2).
    const Point3d centre = c.centre;
    ASSERT_EQ(Make(route), 0);
    EXPECT_EQ(StyleOfLines(), c.style);
    SectionMarksExpectPoint(HeadPoint(), centre, "centre");
    // The zflag value is 0, so each case gives a cross: P3-P1 first, then P0-P2, both at the
    // height of the centre.
    const std::vector<SectionMarksLine> lines = LinesOf(mark_);
    ASSERT_EQ(lines.size(), 2u);
    SectionMarksExpectPoint(lines[0].a, Add(centre, -200, -100), "P3");
    SectionMarksExpectPoint(lines[0].b, Add(centre, 200, 100), "P1");
    SectionMarksExpectPoint(lines[1].a, Add(centre, -200, 100), "P0");
    SectionMarksExpectPoint(lines[1].b, Add(centre, 200, -100), "P2");
  }
}

TEST_F(SectionMarkTest, MarkIsOneNumberedGroupNamedByTheRoute) {
  Index* n1 = Node(kTop, false, false);
  Index* n2 = Node(kBottom, false, false);
  LinkEntityChain(&nodes_, n2);
  LinkEntityChain(&nodes_, n1);
  // Any scale but 0 would do for a cross; 50 is easy to recognise when it is read back from the
  // head.
  input_.scale = 50.0;
  Index* route = Route(n1, n2, kSectionMarksPipe, 0);
  ASSERT_EQ(Make(route), 0);

  ASSERT_NE(mark_, nullptr);
  EXPECT_EQ(mark_->classNo, 80);
  // The layer number is compared in the low 16 bits only.
  EXPECT_EQ(mark_->layer & 0xFFFF, kSectionMarksLayer);
  std::vector<EntityId> ids;
  for (const Index* e = mark_; e != nullptr; e = e->next) {
    EXPECT_NE(e->no, 0u);
    EXPECT_EQ(GetIdModeNo(EntityIdOf(*e)), kModeNo);
    EXPECT_EQ(GetIdMode(EntityIdOf(*e)), 1);
    ids.push_back(EntityIdOf(*e));
  }
  // The head and the two strokes of the cross.
  ASSERT_EQ(ids.size(), 3u);
  // Each member names the next one by id and the last holds 0, so the group can be followed
  // without the chain.
  for (size_t i = 0; i < ids.size(); ++i) {
    GroupLinks links{};
    ASSERT_EQ(GetSubrecord(FindEntityInChain(mark_, ids[i]), kKindGroup, 1, &links), kDbOk);
    EXPECT_EQ(links.next, i + 1 < ids.size() ? ids[i + 1] : 0u) << i;
  }
  // A string subrecord is handed over as memory the caller must release with DbFree.
  char* text = nullptr;
  ASSERT_EQ(GetSubrecord(mark_, kKindString, 1, &text), kDbOk);
  EXPECT_EQ(std::string(text), text_);
  DbFree(text);
  double scale = 0;
  ASSERT_EQ(GetSubrecord(mark_, kKindReal, 1, &scale), kDbOk);
  EXPECT_DOUBLE_EQ(scale, 50.0);
  int32_t modeNo = 0;
  ASSERT_EQ(GetSubrecord(mark_, kKindInt, 1, &modeNo), kDbOk);
  EXPECT_EQ(modeNo, kModeNo);
  EntityId named = 0;
  // The mark is named by the route's last `bziidx`, and by its head alone; the strokes are reached
  // through the group.
  ASSERT_EQ(GetSubrecord(route, kKindBziidx, CountSubrecords(route, kKindBziidx), &named), kDbOk);
  EXPECT_EQ(named, ids[0]);
}

TEST_F(SectionMarkTest, RoundDuctIsMarkedByTwoStrokesInsideItsCircle) {
  SetIniDouble("DCkpich", 30.0);
  input_.scale = 2.0;
  Index* n1 = Node(kTop, false, false);
  Index* n2 = Node(kBottom, false, false);
  LinkEntityChain(&nodes_, n2);
  LinkEntityChain(&nodes_, n1);
  // Diameter 400: the square inside the circle has corners 200 from the
  // centre, on the diagonals of the sheet.
  Index* route = Route(n1, n2, kSectionMarksRoundDuct, 78, 400);
  ASSERT_EQ(Make(route), 0);
  const std::vector<SectionMarksLine> lines = LinesOf(mark_);
  ASSERT_EQ(lines.size(), 2u);
  // The square's corners lie 200 from the centre at 45 degrees, so each coordinate is 200 /
  // sqrt(2), about 141.4. The mark is expected at kBottom because the pipe-like run does not go on
  // at the upper node.
  const double h = 200 / std::sqrt(2.0);
  const Point3d p1 = Add(kBottom, h, h), p3 = Add(kBottom, -h, -h);
  for (const SectionMarksLine& l : lines) {
    // Unlike the strokes over a rectangle, these are not cut at the sides: both keep the full 400
    // of the diagonal.
    EXPECT_NEAR(std::hypot(l.a.x - l.b.x, l.a.y - l.b.y), 400.0, 1e-6) << "as long as the diagonal";
  }
  // Difference 15 and sum 0 together fix the distances at +7.5 and -7.5, with the first stroke to
  // the right of p3 towards p1.
  EXPECT_NEAR(PlanDistance(lines[0].a, p3, p1) - PlanDistance(lines[1].a, p3, p1), 15.0, 1e-6) << "30 / 2 apart";
  EXPECT_NEAR(PlanDistance(lines[0].a, p3, p1) + PlanDistance(lines[1].a, p3, p1), 0.0, 1e-6) << "centred";
}

TEST_F(SectionMarkTest, FailuresLeaveNoMarkAndTheRouteAsItWas) {
  Index* n1 = Node(kTop, false, false);
  Index* n2 = Node(kBottom, false, false);
  LinkEntityChain(&nodes_, n2);
  LinkEntityChain(&nodes_, n1);
  // A riser is refused when both ends lie beyond the same face of the box. In the last case X and
  // Y are inside, but Z 3000 and 0 are both below 5000.
  struct Case {
    const char* name;
    int32_t material;
    int32_t zflag;
    double scale;
    Point3d boxMin, boxMax;
    int status;
  } cases[] = {
      {"two strokes at scale 0", kSectionMarksPipe, 78, 0.0, {-1e8, -1e8, -1e8}, {1e8, 1e8, 1e8}, kSectionMarkNoScale},
      {"both nodes beside the box",
       kSectionMarksPipe,
       0,
       1.0,
       {5000, 5000, 5000},
       {6000, 6000, 6000},
       kSectionMarkOutsideBox},
      {"both nodes below one face",
       kSectionMarksPipe,
       0,
       1.0,
       {0, 0, 5000},
       {5000, 5000, 6000},
       kSectionMarkOutsideBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new route for each case, so the count of 0 below shows that this very call added no name:
    // the route is touched only once the mark has succeeded.
    Index* route = Route(n1, n2, c.material, c.zflag);
    input_.scale = c.scale;
    input_.boxMin = c.boxMin;
    input_.boxMax = c.boxMax;
    EXPECT_EQ(Make(route), c.status);
    EXPECT_EQ(mark_, nullptr);
    EXPECT_EQ(CountSubrecords(route, kKindBziidx), 0);
  }

  // A box the riser crosses from face to face still gets its mark.
  Index* route = Route(n1, n2, kSectionMarksPipe, 0);
  input_.scale = 1.0;
  // The ends at Z 3000 and 0 lie on opposite sides of the slab from 1000 to 2000. Neither is
  // inside, but no single face has both beyond it, so the mark is made.
  input_.boxMin = {0, 0, 1000};
  input_.boxMax = {5000, 5000, 2000};
  EXPECT_EQ(Make(route), 0);
  EXPECT_NE(mark_, nullptr);
}

TEST_F(SectionMarkTest, NodesMissingFromTheChainComeFromTheStore) {
  Index* n1 = Node(kTop, true, false);
  Index* n2 = Node(kBottom, false, false);
  const EntityId id2 = EntityIdOf(*n2);
  Index* route = Route(n1, n2, kSectionMarksPipe, 0);
  // nodes_ is still empty here, so the ids in the route's `bidx` can be resolved only through the
  // store.
  InsertEntityChain(n1);
  InsertEntityChain(n2);
  ASSERT_EQ(Make(route), 0);
  EXPECT_EQ(StyleOfLines(), kDashedStyle) << "node 1's ekan read from the store";
  // The fetched copy of node 2 now belongs to nodes_ and is freed with it. Code that walks the
  // chain after a mark is made may therefore meet a node it did not link itself.
  Index* copy = FindEntityInChain(nodes_, id2);
  ASSERT_NE(copy, nullptr) << "node 2 joins the chain";
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(FindEntityInChain(nodes_, EntityIdOf(*n1)), nullptr) << "node 1 is only read";
}

TEST_F(SectionMarkTest, ConverterEntryGivesTheMarkOrNothing) {
  Index* n1 = Node(kTop, false, false);
  Index* n2 = Node(kBottom, false, false);
  LinkEntityChain(&nodes_, n2);
  LinkEntityChain(&nodes_, n1);
  Index* route = Route(n1, n2, kSectionMarksPipe, 0);
  Matrix4d identity{};
  MatrixIdentity(&identity);
  // The corners as the route building passes them: larger first.
  Index* mark = converter_.Routes().BuildSectionMark(route, &nodes_, text_.c_str(), 1.0, identity, identity,
                                                     Point3d{1e8, 1e8, 1e8}, Point3d{-1e8, -1e8, -1e8});
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(GetIdModeNo(EntityIdOf(*mark)), 11);
  FreeEntityChain(mark);

  // 78 asks for two strokes, which scale 0 makes impossible. The status does not reach the caller
  // here; a null mark is the only sign of failure.
  Index* strokes = Route(n1, n2, kSectionMarksPipe, 78);
  EXPECT_EQ(converter_.Routes().BuildSectionMark(strokes, &nodes_, text_.c_str(), 0.0, identity, identity,
                                                 Point3d{1e8, 1e8, 1e8}, Point3d{-1e8, -1e8, -1e8}),
            nullptr);
}

}  // namespace
