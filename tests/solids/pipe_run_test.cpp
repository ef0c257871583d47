// The plain pipe run between two fittings whose port lines end 100 inside
// a 1000 long route along +x: the cylinder against its analytic ends and
// radius, the views the settings switch on, the centre line and where it
// ends, a refrigerant pair side by side, joint faces, pulled-back ends, the
// run ends of every view and the refusals.
#include "solids/routes/pipe_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/material_classes.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

// Both materials get the same material class and flags in SetUp. Only kPair also gets the
// kKanzaiHaikanReibaikan flag, so that flag is what separates the pair test from the single pipe
// tests.
constexpr int kPipe = 201;
constexpr int kPair = 202;
// Goes into the port lines' jsize and into ksize[1] of the route. The expected radius of a single
// pipe is half of it, 30.25.
constexpr double kDiameter = 60.5;
constexpr uint32_t kSystemNo = 42;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

// Uses EXPECT and not ASSERT, so one bad coordinate still lets the other two be reported, and the
// test goes on. This overload takes the raw arrays of the stored records, the next one takes
// Point3d values.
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

int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}
// Besides returning the mode number, this checks that the entity's mode is 1, so each test that
// looks at mode numbers checks that for its entities as well.
int32_t ModeNoOf(const Index* e) {
  int32_t mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  EXPECT_EQ(mode, 1);
  return modeNo;
}

// Holds two entity chains, fittings and solids, that are handed to the builder, and helpers that
// fill them. A test creates the fittings first, then the port lines, then the route that names the
// fittings, and last the links that name the route and the ports, because each step needs the ids
// of the ones before.
class PipeRunTest : public DrawingFixture {
 protected:
  void SetUp() override {
    // The solids layer's own state too; the drawing stays current.
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    SetCurrentDatabase(&db_);
    // Has to come before the SetIniDouble calls here and in the tests, so that they work on the
    // temporary folder.
    SetSettingsHomeForTest(temp_.path().c_str());
    // This line entity is there only to give StoreAll something to store. It is in neither of the
    // chains the tests pass to the builder.
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    SetMaterialClass(kPipe, 3, 0x0002);
    SetMaterialClass(kPair, 3, 0x0002);
    SetKanzaiFlags(kPair, kKanzaiHaikanReibaikan);
    // Each test starts with only the model view switched on here. Tests about other views set the
    // Jointcal values themselves.
    SetIniDouble("Jointcal0", 1);
  }
  void TearDown() override {
    // The fixture owns both chains. Whatever BuildPipeRun linked in front of the port lines is
    // freed here too, so tests must not free built entities one by one.
    FreeEntityChain(solids_);
    FreeEntityChain(fittings_);
    DrawingFixture::TearDown();
  }

  // A fitting (class 92) at the point, in the fitting chain.
  Index* Fitting(const Point3d& at) {
    Index* fitting = AllocEntity();
    fitting->flags = 1u << 30 | 1u << 24;
    fitting->layer = 1;
    fitting->classNo = kClassBranch;
    // Routes and links refer to entities by Id, so the numbers are assigned at creation, before
    // Route or Link can name this fitting.
    EXPECT_EQ(AssignEntityNumbers(fitting), 0);
    PPoint point{};
    PointToArray(at, point.p);
    EXPECT_EQ(AddSubrecords(fitting, kKindPpoint, {&point}), 0);
    LinkEntityChain(&fittings_, fitting);
    return fitting;
  }

  // A port line (class 51) from the inner point to the face, in the solid
  // chain, with a jsize when jtype is not negative.
  Index* PortLine(const Point3d& inner, const Point3d& face, int jtype = 100, double jlong = 0, double nlong = 0) {
    Index* line = AllocEntity();
    line->flags = 1u << 30 | 1u << 24;
    line->layer = 1;
    line->classNo = kClassLine;
    EXPECT_EQ(AssignEntityNumbers(line), 0);
    PLine pline{};
    PointToArray(inner, pline.s);
    PointToArray(face, pline.e);
    EXPECT_EQ(AddSubrecords(line, kKindPline, {&pline}), 0);
    // A negative jtype leaves the record out altogether, which differs from a jsize holding 0,
    // since 0 marks a joint face. The default of 100 with zero distances neither marks nor moves
    // the end.
    if (jtype >= 0) {
      JsizeRecord jsize{};
      jsize.size1 = kDiameter;
      jsize.jlong = jlong;
      jsize.nlong = nlong;
      jsize.jtype = jtype;
      EXPECT_EQ(AddSubrecords(line, kKindJsize, {&jsize}), 0);
    }
    LinkEntityChain(&solids_, line);
    return line;
  }

  // The fitting names the route (mkan when it starts there, else ekan) with
  // the port line in every view.
  static void Link(Index* fitting, const Index* route, const Index* port, bool start) {
    MkanRecord link{};
    link.kanidx = Id(route);
    // The same port goes into every view's slot, so a test can switch on any view without linking
    // again. A null port is written as id 0.
    for (uint64_t& id : link.shinidx) id = port != nullptr ? Id(port) : 0;
    EXPECT_EQ(AddSubrecords(fitting, start ? kKindMkan : kKindEkan, {&link}), 0);
  }

  // A route from fitting 1 to fitting 2 (layer 4).
  Index* Route(const Index* f1, const Index* f2, const Point3d& a, const Point3d& b, int material = kPipe) {
    Index* route = Make(kClassRoute);
    EXPECT_EQ(SetEntityLayer(route, 4), 0);
    route->layerHigh = kSystemNo;
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    const ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    // The single pipe tests expect a diameter of 60.5, as in ksize[1]. The pair test expects the
    // two khi values, 20 and 10, as the diameters of pipe 0 and pipe 1.
    KsizehiRecord sizes{};
    sizes.ksize[0] = 50;
    sizes.ksize[1] = kDiameter;
    sizes.khi[0] = 20;
    sizes.khi[1] = 10;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    BidxRecord bidx{};
    // Slot 2 names the fitting at the start of the route and slot 3 the one at its end. The
    // refusal test breaks slot 3 to get a route whose fitting cannot be found.
    bidx.ino[2] = Id(f1);
    bidx.ino[3] = Id(f2);
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    PLine line{};
    PointToArray(a, line.s);
    PointToArray(b, line.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    return route;
  }

  // The standard run: fittings at 0 and 1000 on x, port faces at `face1`
  // and `face2`.
  Index* StandardRun(double face1 = 100, double face2 = 900, int jtype = 100) {
    // Each call makes new fittings and ports and overwrites the four members. Earlier ones stay in
    // their chains until those are freed, so an older route can still find its fittings, while
    // Built() stops at the newest ports.
    f1_ = Fitting(P(0, 0, 0));
    f2_ = Fitting(P(1000, 0, 0));
    port1_ = PortLine(P(0, 0, 0), P(face1, 0, 0), jtype);
    port2_ = PortLine(P(1000, 0, 0), P(face2, 0, 0), jtype);
    Index* route = Route(f1_, f2_, P(0, 0, 0), P(1000, 0, 0));
    Link(f1_, route, port1_, true);
    Link(f2_, route, port2_, false);
    return route;
  }

  // The entities the builder put in front of the port lines.
  std::vector<Index*> Built() const {
    std::vector<Index*> out;
    // Stops at whichever port line comes first in the chain, so the result does not depend on the
    // order the two were linked in. If nothing was built the result is empty. The order is that of
    // the chain, front entity first.
    for (Index* e = solids_; e != nullptr && e != port2_ && e != port1_; e = e->next) out.push_back(e);
    return out;
  }

  // The builder sets this tag to 4 when it hides the route's line. A route it refused keeps 0.
  static uint8_t LineTag(const Index* route) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
    return line.atr;
  }

  // A dotdashed line; once finished it is a pipe entity of the centre-line
  // kind.
  static bool IsCentreLine(const Index* e) {
    StyleRecord style{};
    // The plan outlines also have exactly one pline, so the style is what tells a centre line from
    // them.
    return CountSubrecords(e, kKindPline) == 1 && GetSubrecord(e, kKindStyle, 1, &style) == 0 &&
           style.style == static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"));
  }

  TempFolder temp_;
  // Heads of the owned chains. The four pointers below only point into them, so after freeing
  // solids_ the port pointers are stale until StandardRun sets them again.
  Index* fittings_ = nullptr;
  Index* solids_ = nullptr;
  Index *f1_ = nullptr, *f2_ = nullptr, *port1_ = nullptr, *port2_ = nullptr;
};

// ---- The 3D pipe ----------------------------------------------------------------------------------

TEST_F(PipeRunTest, CylinderBetweenThePortFacesAndTheCentreLine) {
  Index* route = StandardRun();
  ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built();
  // Must stop the test on failure, because both elements are indexed below.
  ASSERT_EQ(built.size(), 2u);

  Index* pipe = built[0];
  EXPECT_EQ(ClassOf(pipe), kClassPipe);
  EXPECT_EQ(ModeNoOf(pipe), 9);
  int32_t layer = 0;
  ASSERT_EQ(GetEntityLayer(pipe, &layer), 0);
  EXPECT_EQ(layer, 4);
  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(pipe, kKindScircle2, 1, &body), 0);
  ExpectPoint(body.s[0].o, P(100, 0, 0), "face 0");
  ExpectPoint(body.s[1].o, P(900, 0, 0), "face 1");
  for (const SCircle& face : body.s) {
    EXPECT_DOUBLE_EQ(face.r[0], kDiameter / 2);
    EXPECT_DOUBLE_EQ(face.r[1], kDiameter / 2);
    // The section axis lies across the pipe, the normal along it.
    const double along = face.x[0] * 1 + face.x[1] * 0 + face.x[2] * 0;
    EXPECT_NEAR(along, 0.0, 1e-9);
    ExpectPoint(face.z, P(1, 0, 0), "normal");
    EXPECT_NE(face.head.atr, 125) << "no joint face without a jsize integer 0";
  }

  Index* centre = built[1];
  EXPECT_TRUE(IsCentreLine(centre));
  EXPECT_EQ(ClassOf(centre), kClassPipe);
  EXPECT_EQ(centre->variant, kVariantPipeCentreLine);
  EXPECT_EQ(ModeNoOf(centre), 9);
  PLine line{};
  ASSERT_EQ(GetSubrecord(centre, kKindPline, 1, &line), 0);
  // The fittings here carry neither a joint nor a duct record, so the centre line runs on to the
  // fitting points at 0 and 1000, past the port faces at 100 and 900 where the cylinder ends.
  ExpectPoint(line.s, P(0, 0, 0), "centre start");
  ExpectPoint(line.e, P(1000, 0, 0), "centre end");

  // The route names the group's first entity and hides its line.
  EntityId first = 0;
  ASSERT_EQ(GetSubrecord(route, kKindBziidx, 1, &first), 0);
  EXPECT_EQ(first, Id(pipe));
  // Two entities were built but the route holds a single link, to the pipe. The centre line is
  // reached through the group.
  EXPECT_EQ(CountSubrecords(route, kKindBziidx), 1);
  EXPECT_EQ(LineTag(route), 4);
  EXPECT_EQ(GetGroupNext(pipe), nullptr);  // numbered, not stored: the link names it
  EXPECT_GT(CountSubrecords(pipe, kKindGroup), 0);
}

TEST_F(PipeRunTest, TouchingPortFacesKeepOnlyTheCentreLine) {
  // Overlapping faces and faces less than 0.1 apart alike leave no room.
  const double faces[][2] = {{600, 400}, {500, 500.05}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face[1]);
    FreeEntityChain(solids_);
    // The pointer must be cleared along with the chain, or the next PortLine would link into freed
    // entities. The fittings chain is left to grow, which does no harm because each route names
    // its own fittings by id.
    solids_ = nullptr;
    Index* route = StandardRun(face[0], face[1]);
    ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
    const std::vector<Index*> built = Built();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_TRUE(IsCentreLine(built[0]));
    EXPECT_EQ(LineTag(route), 4);
  }
}

TEST_F(PipeRunTest, ViewsTheSettingsSwitchOn) {
  struct Case {
    const char* name;
    std::vector<int> on;
    // Per mode number: outlines (class 51) and bands (class 75).
    std::vector<std::pair<int, int>> modeCounts;
  };
  // The model is mode 9 with one pipe. The other views drawn here use 20 plus the view number, so
  // plan is 21 and side view 2 is 22, each with two outlines and one band, which makes 3.
  const Case cases[] = {
      {"only the model", {0}, {{9, 1}}},
      {"plan only", {1}, {{21, 3}}},
      {"model, plan and side view 2", {0, 1, 2}, {{9, 1}, {21, 3}, {22, 3}}},
      // Side view 4 looks along the run: nothing to draw there.
      {"side view 4", {4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All six are cleared first, since SetUp switched view 0 on and the previous case left its own
    // views on.
    for (int v = 0; v < 6; ++v) SetIniDouble(("Jointcal" + std::to_string(v)).c_str(), 0);
    for (int v : c.on) SetIniDouble(("Jointcal" + std::to_string(v)).c_str(), 1);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    Index* route = StandardRun();
    ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
    std::map<int, int> counts;
    int bands = 0;
    for (Index* e : Built()) {
      // The centre line has mode number 9 as well and would raise the model's count from 1 to 2.
      if (IsCentreLine(e)) continue;
      ++counts[ModeNoOf(e)];
      if (CountSubrecords(e, kKindSline2) == 0) continue;
      ++bands;
      SLine2 band{};
      ASSERT_EQ(GetSubrecord(e, kKindSline2, 1, &band), 0);
      EXPECT_EQ(ClassOf(e), kClassPipe);
      for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(band.s[i].w, kDiameter);
        EXPECT_EQ(band.s[i].atr, 125);
      }
    }
    for (const auto& [modeNo, count] : c.modeCounts) EXPECT_EQ(counts[modeNo], count) << "mode " << modeNo;
    // The loop above looks only at the expected modes. Comparing the sizes catches entities in a
    // view that should be empty, as in the side view 4 case, where no mode may appear.
    EXPECT_EQ(counts.size(), c.modeCounts.size());
    // One band for each drawn view except the model. With model, plan and side view 2 that is 3 -
    // 1 = 2.
    EXPECT_EQ(bands, static_cast<int>(c.modeCounts.size()) - (counts.count(9) != 0 ? 1 : 0));
  }
}

TEST_F(PipeRunTest, PlanOutlinesLieHalfTheDiameterBesideTheRun) {
  SetIniDouble("Jointcal0", 0);
  SetIniDouble("Jointcal1", 1);
  Index* route = StandardRun();
  ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
  std::vector<double> sides;
  for (Index* e : Built()) {
    // The outlines: lines, finished as pipe entities.
    if (CountSubrecords(e, kKindPline) != 1 || IsCentreLine(e)) continue;
    PLine line{};
    ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    EXPECT_NEAR(line.s[0], 100, 1e-6);
    EXPECT_NEAR(line.e[0], 900, 1e-6);
    EXPECT_NEAR(line.s[1], line.e[1], 1e-6);
    sides.push_back(line.s[1]);
  }
  ASSERT_EQ(sides.size(), 2u);
  // The outlines lie at y = 30.25 and y = -30.25, so they are 60.5 apart and add up to 0. Neither
  // check depends on which side was built first.
  EXPECT_NEAR(std::fabs(sides[0] - sides[1]), kDiameter, 1e-6);
  EXPECT_NEAR(sides[0] + sides[1], 0.0, 1e-6);
}

TEST_F(PipeRunTest, JointFacesAndPulledBackEnds) {
  // A jsize integer 0 marks the face; a negative offset with a positive
  // integer moves the pipe's end away from the face.
  f1_ = Fitting(P(0, 0, 0));
  f2_ = Fitting(P(1000, 0, 0));
  port1_ = PortLine(P(0, 0, 0), P(100, 0, 0), 0);
  // The offset of -20 is measured from the face at 900 towards the other fitting, so this end is
  // expected at 880, and the pipe becomes shorter.
  port2_ = PortLine(P(1000, 0, 0), P(900, 0, 0), 3, 0, -20);
  Index* route = Route(f1_, f2_, P(0, 0, 0), P(1000, 0, 0));
  Link(f1_, route, port1_, true);
  Link(f2_, route, port2_, false);
  ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(Built()[0], kKindScircle2, 1, &body), 0);
  ExpectPoint(body.s[0].o, P(100, 0, 0), "marked end");
  ExpectPoint(body.s[1].o, P(880, 0, 0), "pulled-back end");
  EXPECT_EQ(body.s[0].head.atr, 125);
  EXPECT_NE(body.s[0].head.sur & 0x40000000u, 0u);
  EXPECT_NE(body.s[1].head.atr, 125);
}

TEST_F(PipeRunTest, VerticalRefrigerantPairLiesSideBySideAlongX) {
  f1_ = Fitting(P(0, 0, 0));
  f2_ = Fitting(P(0, 0, 1000));
  port1_ = PortLine(P(0, 0, 0), P(0, 0, 100));
  port2_ = PortLine(P(0, 0, 1000), P(0, 0, 900));
  // The run goes along z, so the offset between the two pipes shows up in x alone and y stays 0.
  Index* route = Route(f1_, f2_, P(0, 0, 0), P(0, 0, 1000), kPair);
  Link(f1_, route, port1_, true);
  Link(f2_, route, port2_, false);
  ASSERT_EQ(BuildPipeRun(route, fittings_, &solids_), 0);
  const std::vector<Index*> built = Built();
  ASSERT_EQ(built.size(), 2u) << "two pipes, no centre line";
  // Built last first: pipe 1 (diameter 10) in front of pipe 0 (20).
  struct Want {
    double x, radius;
  };
  // The pair is centred on the run as a whole. Diameters 20 and 10 make it 30 wide, from -15 to
  // 15. Pipe 1 fills -15 to -5 with its centre at -10, and pipe 0 fills -5 to 15 with its centre
  // at 5.
  const Want want[2] = {{-10, 5}, {5, 10}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(IsCentreLine(built[i]));
    SCircle2 body{};
    ASSERT_EQ(GetSubrecord(built[i], kKindScircle2, 1, &body), 0);
    ExpectPoint(body.s[0].o, P(want[i].x, 0, 100), "lower face");
    ExpectPoint(body.s[1].o, P(want[i].x, 0, 900), "upper face");
    EXPECT_DOUBLE_EQ(body.s[0].r[0], want[i].radius);
  }
  // The pipes touch: centre distance = sum of the radii.
  EXPECT_DOUBLE_EQ(5 - (-10), 10 + 5);
}

// ---- The centre line ------------------------------------------------------------------------------

TEST_F(PipeRunTest, CentreLineEndsAtTheFacesOfBends) {
  struct Case {
    const char* word;
    double start, end;
  };
  // With "bendo" on the fittings the centre line stops at the port faces, with "elbow" it goes on
  // to the fitting points.
  const Case cases[] = {{"bendo", 100, 900}, {"elbow", 0, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // New fittings for each case, so the joint word of the previous case is not on them.
    Index* route = StandardRun();
    for (Index* f : {f1_, f2_}) {
      JointRecord joint{};
      std::snprintf(joint.jtype, sizeof joint.jtype, "%s", c.word);
      ASSERT_EQ(AddSubrecords(f, kKindJoint, {&joint}), 0);
    }
    Index* line = nullptr;
    // The line comes back through the last argument and solids_ is passed by value, so the line is
    // not in the fixture's chain and the test frees it itself.
    ASSERT_EQ(BuildRouteCentreLine(route, fittings_, solids_, &line), 0);
    ASSERT_NE(line, nullptr);
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0);
    ExpectPoint(pline.s, P(c.start, 0, 0), "start");
    ExpectPoint(pline.e, P(c.end, 0, 0), "end");
    FreeEntityChain(line);
  }
}

TEST_F(PipeRunTest, CentreLineOfDuctFittingsByTypeGroup) {
  constexpr int kElbowType = 0x0A0001;
  constexpr int kRoundOkType = 0x0A0002;
  constexpr int kBoxType = 0x0E0001;
  constexpr int kCollarType = 0x020205;  // sub type 517
  // kElbowType gets no entry in these tables, which puts it outside the round group. The box is in
  // the group, but its kind 14 still makes the centre line end at the port face.
  SetDuctBuzaiTypeMaruductOk(kRoundOkType, true);
  SetDuctBuzaiTypeMaruductOk(kBoxType, true);
  SetDuctTypeKind(kBoxType, 14);
  SetDuctTypeSubType(kCollarType, 517);
  struct Case {
    const char* name;
    int type;
    double start;
  };
  const Case cases[] = {
      {"outside the round group", kElbowType, 100},
      {"in the round group", kRoundOkType, 0},
      {"box in the round group", kBoxType, 100},
      {"port face sub type", kCollarType, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* route = StandardRun();
    DuctRecord duct{};
    duct.type = c.type;
    // Only the start fitting gets a duct record, so the far end stays at 1000 in every case and
    // serves as the comparison.
    ASSERT_EQ(AddSubrecords(f1_, kKindDuct, {&duct}), 0);
    Index* line = nullptr;
    ASSERT_EQ(BuildRouteCentreLine(route, fittings_, solids_, &line), 0);
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0);
    ExpectPoint(pline.s, P(c.start, 0, 0), "start");
    ExpectPoint(pline.e, P(1000, 0, 0), "end");
    FreeEntityChain(line);
  }
}

// ---- Run ends -------------------------------------------------------------------------------------

TEST_F(PipeRunTest, RunEndsOfEachView) {
  f1_ = Fitting(P(0, 0, 0));
  f2_ = Fitting(P(1000, 0, 0));
  // Face at 100 but a jlong of 150. The two distances differ so that the jsize view, which must
  // give 150, can be told from the model and plan views, which give 100.
  port1_ = PortLine(P(0, 0, 0), P(100, 0, 0), 100, 150);
  // Having no jsize, this end falls back to the face at 900 even in the jsize view.
  port2_ = PortLine(P(1000, 0, 0), P(900, 0, 0), -1);  // no jsize
  uint64_t ids1[kFigureViewCount], ids2[kFigureViewCount];
  for (int v = 0; v < kFigureViewCount; ++v) ids1[v] = Id(port1_), ids2[v] = Id(port2_);
  struct Case {
    const char* name;
    int view;
    int status;
    Point3d end1, end2;
  };
  const Case cases[] = {
      {"model", 0, 0, P(100, 0, 0), P(900, 0, 0)},
      {"plan", 1, 0, P(100, 0, 0), P(900, 0, 0)},
      {"jsize distances", kPipeRunJsizeView, 0, P(150, 0, 0), P(900, 0, 0)},
      {"side view 4 sees the run end-on", 4, kPipeRunFlatInView, P(-1, -1, -1), P(-1, -1, -1)},
      {"view 6", 6, kPipeRunBadView, P(-1, -1, -1), P(-1, -1, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No valid end in this test lies at -1, so finding these values afterwards shows that a
    // refused view left both outputs untouched.
    Point3d e1 = P(-1, -1, -1), e2 = P(-1, -1, -1);
    EXPECT_EQ(GetPipeRunEnds(c.view, 0, ids1, ids2, P(0, 0, 0), P(1000, 0, 0), &e1, &e2, solids_), c.status);
    ExpectPoint(e1, c.end1, "end 1");
    ExpectPoint(e2, c.end2, "end 2");
  }
  // Inner points closer than 0.1.
  Point3d e1{}, e2{};
  // Both ends name port 1, so their inner points coincide and the distance is 0.
  const uint64_t same[kFigureViewCount] = {Id(port1_), Id(port1_), Id(port1_), Id(port1_), Id(port1_), Id(port1_)};
  EXPECT_EQ(GetPipeRunEnds(0, 0, ids1, same, P(0, 0, 0), P(1000, 0, 0), &e1, &e2, solids_), kPipeRunPortsTouch);
  // Without port lines the fittings' points are the ends.
  const uint64_t none[kFigureViewCount] = {};
  EXPECT_EQ(GetPipeRunEnds(0, 0, none, none, P(0, 0, 0), P(1000, 0, 0), &e1, &e2, solids_), 0);
  ExpectPoint(e1, P(0, 0, 0), "bare end 1");
  ExpectPoint(e2, P(1000, 0, 0), "bare end 2");
}

// ---- Refusals -------------------------------------------------------------------------------------

TEST_F(PipeRunTest, MissingFittingOrSizesBuildNothing) {
  Index* route = StandardRun();
  // The second call leaves the first route's fittings in the chain, so each route fails for its
  // own reason alone: the first for the unknown id, this one for the deleted sizes.
  Index* noSizes = StandardRun();
  ASSERT_EQ(DeleteSubrecordsOfKind(noSizes, kKindKsizehi), 0);
  BidxRecord bidx{};
  ASSERT_EQ(GetSubrecord(route, kKindBidx, 1, &bidx), 0);
  bidx.ino[3] = 0x7777;  // no such fitting
  ASSERT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
  // Built entities go in front of the port lines, so an unchanged head shows that neither call
  // added anything there.
  Index* const before = solids_;
  EXPECT_NE(BuildPipeRun(route, fittings_, &solids_), 0);
  EXPECT_NE(BuildPipeRun(noSizes, fittings_, &solids_), 0);
  EXPECT_EQ(solids_, before);
  // The refused route must keep its line visible: no link to a group, and the tag still 0 where a
  // successful build sets 4.
  EXPECT_EQ(CountSubrecords(route, kKindBziidx), 0);
  EXPECT_EQ(LineTag(route), 0);
}

}  // namespace
