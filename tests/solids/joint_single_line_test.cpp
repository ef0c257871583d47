// Single-line figures of pipe bends and refrigerant separators: the symbol
// geometry against the analytic bend (tangent lengths, radii, offsets), the
// port line data the symbols leave for the port lines, the symbols for a
// port across a view, how a joint lies in a view, the separator's label,
// and the whole figure with its views and label.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "parts/entity_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_frames.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/pipe_joint.h"
#include "solids/joints/single_line_joint.h"
#include "solids/layer_reset.h"
#include "store/status.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pointops;

using drawingtest::DrawingFixture;

// Entity class numbers that Read sorts by, next to the line, part head and branch classes that
// come from the headers.
constexpr int32_t kClassCircle = 52;
constexpr int32_t kClassArc = 53;
constexpr double kEps = 1e-6;
// "Kscale" absent (100) and a size mark of 1: K = 100 x 1 / 2.
constexpr double kK = 50.0;
// SetUp puts joint_ on this layer, and the symbol tests hand the same number to the draw calls. It
// is nonzero so that a layer left unset shows up.
constexpr int32_t kLayer = 7;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }
double Dist(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

::testing::AssertionResult Near(const Point3d& got, const Point3d& want, double tol = 1e-6) {
  // The comparison is written so that a NaN coordinate makes it false and counts as a mismatch.
  if (Dist(got, want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

// One port from `from` to `to` (end2 -> end1, the flow direction).
void SetPort(JointWorkRecord* w, int k, const Point3d& end2, const Point3d& end1, double size1 = 0, double size2 = 0) {
  // Only the route, the two ends and the sizes are written. The line fields keep what they held,
  // which the pipe end test relies on when it plants a stale length first.
  JointPort& port = w->ports[k];
  port.routeId = 1000 + k;
  PointToArray(end1, port.end1);
  PointToArray(end2, port.end2);
  port.size1 = size1;
  port.size2 = size2;
}

// A joint at c: port 0 arrives along d0, the other ports leave along their
// directions; each route 1000 long.
JointWorkRecord Joint(const Point3d& c, const Point3d& d0, const std::vector<std::pair<int, Point3d>>& others,
                      int branchKind = 3, double radius = 0.0) {
  // The directions must be unit vectors for the routes to be 1000 long. Ports that are not listed
  // stay zeroed, and several tests depend on that to leave a port empty.
  JointWorkRecord w{};
  w.branchKind = branchKind;
  w.bendRadius = radius;
  SetPort(&w, 0, Add(c, Scale(d0, -1000.0)), c, 50, 40);
  // Sizes fall with the port number so that each port can be told apart: port 1 gets 30 and 25,
  // port 2 gets 20 and 20, port 3 gets 10 and 15. The separator figure's label is checked against
  // these numbers.
  for (const auto& [k, d] : others) SetPort(&w, k, c, Add(c, Scale(d, 1000.0)), 40 - 10 * k, 30 - 5 * k);
  return w;
}

// An arc entity reduced to its end points, with the sweep in degrees, so that tests need not know
// which axes the entity was stored with.
struct Arc {
  Point3d centre, start, end;
  double radius, sweep;
  int32_t modeNo;
};
struct Line {
  Point3d a, b;
  int32_t modeNo;
};
// The members x and y are the circle's axis directions, not points. The up symbol test checks that
// they are unit vectors at right angles.
struct Circle {
  Point3d centre, x, y;
  double radius;
};
// A chain sorted by kind. The Index pointers point into the chain itself, so heads, portLines and
// all may be used only until the chain is freed; the copied lines, arcs and circles outlive it.
struct Figure {
  std::vector<Line> lines;
  std::vector<Arc> arcs;
  std::vector<Circle> circles;
  std::vector<Index*> heads;
  std::vector<Index*> portLines;
  std::vector<Index*> all;
};

// The angle is measured from the arc's own x axis towards its y axis, so the result is in model
// space whatever plane the arc lies in.
Point3d OnArc(const PArc& a, double deg) {
  const double t = deg * M_PI / 180.0;
  return P(a.o[0] + a.r[0] * (std::cos(t) * a.x[0] + std::sin(t) * a.y[0]),
           a.o[1] + a.r[0] * (std::cos(t) * a.x[1] + std::sin(t) * a.y[1]),
           a.o[2] + a.r[0] * (std::cos(t) * a.x[2] + std::sin(t) * a.y[2]));
}

// Uses EXPECT and not ASSERT because a function that returns a value cannot contain a fatal
// assertion. A null chain gives an empty figure.
Figure Read(Index* chain) {
  Figure f;
  for (Index* e = chain; e != nullptr; e = e->next) {
    f.all.push_back(e);
    int32_t classNo = 0, mode = 0, modeNo = 0;
    EXPECT_EQ(GetEntityClass(e, &classNo), 0);
    EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
    if (classNo == kClassPartHead) {
      f.heads.push_back(e);
    } else if (classNo == kClassLine && CountSubrecords(e, kKindJsize) > 0) {
      // A line entity with a jsize subrecord is a port line, not part of the symbol. This branch
      // has to come before the plain line case, or port lines would be counted among the symbol's
      // lines.
      f.portLines.push_back(e);
    } else if (classNo == kClassLine) {
      PLine l{};
      EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &l), 0);
      f.lines.push_back({PointFromArray(l.s), PointFromArray(l.e), modeNo});
    } else if (classNo == kClassArc) {
      PArc a{};
      EXPECT_EQ(GetSubrecord(e, kKindParc, 1, &a), 0);
      // The end angle may be smaller than the start angle: an arc stored from 210 to 150 has a raw
      // difference of -60. The end point is then taken at start plus sweep, which is the same
      // place on the circle.
      double sweep = NormalizeAngleDeg(a.e - a.s);
      f.arcs.push_back({PointFromArray(a.o), OnArc(a, a.s), OnArc(a, a.s + sweep), a.r[0], sweep, modeNo});
    } else if (classNo == kClassCircle) {
      PCircle c{};
      EXPECT_EQ(GetSubrecord(e, kKindPcircle, 1, &c), 0);
      f.circles.push_back({PointFromArray(c.o), PointFromArray(c.x), PointFromArray(c.y), c.r[0]});
    } else {
      // An unknown class fails the test but does not stop the reading, so the rest of the chain is
      // still sorted.
      ADD_FAILURE() << "unexpected class " << classNo;
    }
  }
  return f;
}

// The segment joins the two points, in either direction.
bool Joins(const Line& l, const Point3d& a, const Point3d& b) {
  return (Near(l.a, a) && Near(l.b, b)) || (Near(l.a, b) && Near(l.b, a));
}
// Finds a match but does not notice extra or doubled lines, so tests check the number of lines as
// well.
bool HasLine(const Figure& f, const Point3d& a, const Point3d& b) {
  for (const Line& l : f.lines)
    if (Joins(l, a, b)) return true;
  return false;
}
// The arc runs between the two points (either way round).
bool ArcJoins(const Arc& arc, const Point3d& a, const Point3d& b, double tol = 1e-6) {
  // Only the ends are compared. The arc that goes the other way round the circle has the same
  // ends, so a test that cares which one was drawn must also check the sweep or the order of the
  // ends.
  return (Near(arc.start, a, tol) && Near(arc.end, b, tol)) || (Near(arc.start, b, tol) && Near(arc.end, a, tol));
}

// Gives each test a settings folder of its own, one joint entity and an output chain. The record
// under test is built by each test, since the calls write their results into it.
class JointSingleLineTest : public DrawingFixture {
 protected:
  void SetUp() override {
    // Done here and again at the end of TearDown, so that nothing the solids layer holds passes
    // from one test to the next.
    ResetSolidsLayer();
    DrawingFixture::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    // Has to come before the settings are written below, so that they land in the temporary
    // folder.
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    // Work number 1 and a size mark (symbol 500) of 1.
    WriteWholeFile(temp_.File("ukouji.tb"), "1 Site 1\n");
    // Gives the size mark behind kK: 100 x 1 / 2 = 50. A change here moves nearly every expected
    // coordinate in the symbol tests.
    SetIniDouble("Ksiz105", 1);
    Make(kClassLine);
    joint_ = Make(kClassBranch);
    joint_->layer = kLayer;
    StoreAll();
  }
  void TearDown() override {
    // A test that builds several figures frees out_ itself and must set it back to null, or this
    // call would free the same chain twice.
    FreeEntityChain(out_);
    DrawingFixture::TearDown();
    messages_.reset();
    ResetSolidsLayer();
  }

  // Every view is first switched off explicitly, so the result depends neither on defaults nor on
  // an earlier call.
  static void ViewsOn(std::initializer_list<int> views) {
    for (int v = 0; v < kFigureViewCount; ++v) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), 0);
    for (int v : views) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), 1);
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  Index* joint_ = nullptr;
  Index* out_ = nullptr;
};

// ---- Bend symbol ----------------------------------------------------------------------------------

TEST_F(JointSingleLineTest, BendSymbolMatchesTheAnalyticBend) {
  // The joint lies away from the origin so that a symbol drawn about the origin would be caught.
  const Point3d c = P(1000, 2000, 300);
  const double s45 = std::sqrt(0.5);
  struct Case {
    const char* what;
    Point3d d2;
    double turn;  // degrees between the flow directions
    double radius;
  };
  // Both turning senses are covered: the last case bends towards -y, where the arc's plane normal
  // is reversed but the sweep must still come out positive.
  const Case cases[] = {
      {"90 degrees, radius 200", P(0, 1, 0), 90, 200},
      {"90 degrees, no radius", P(0, 1, 0), 90, 0},
      {"45 degrees, radius 100", P(s45, s45, 0), 45, 100},
      {"45 degrees, no radius", P(s45, -s45, 0), 45, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // A bend's second port is number 2; port 1 stays empty. The record is built afresh for each
    // case because the draw call fills in its line fields.
    JointWorkRecord w = Joint(c, P(1, 0, 0), {{2, t.d2}}, 3, t.radius);
    Index* chain = nullptr;
    ASSERT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 0, &chain), 0);
    const Figure f = Read(chain);
    // The tangent length of a bend is R tan(turn / 2): 200 for radius 200 at 90 degrees, about
    // 41.42 for radius 100 at 45 degrees.
    const double half = std::tan(t.turn / 2 * M_PI / 180);
    // K = 2 R tan(turn / 2) with a radius, else the symbol size.
    const double k = t.radius > 0 ? 2 * t.radius * half : kK;
    const Point3d d0 = P(1, 0, 0);
    // The tangent points lie K/2 from the joint. Port 0 flows into the joint, so its point is
    // found against its direction, while the point of port 2 lies along its direction.
    const Point3d b0 = Add(c, Scale(d0, -k / 2)), b2 = Add(c, Scale(t.d2, k / 2));

    ASSERT_EQ(f.arcs.size(), 1u);
    const Arc& arc = f.arcs[0];
    // Without a radius the arc is fitted to K/2 = 25: its radius is 25 at 90 degrees and about
    // 60.36 at 45 degrees.
    EXPECT_NEAR(arc.radius, t.radius > 0 ? t.radius : (k / 2) / half, 1e-6);
    EXPECT_NEAR(arc.sweep, t.turn, 1e-6);
    EXPECT_TRUE(ArcJoins(arc, b0, b2));
    // The mode number tells which view a symbol belongs to. These tests expect 26 for view 0, 21
    // for view 1, 22 for view 2, 24 for view 3 and 23 for view 4, so the numbers do not simply
    // follow the view.
    EXPECT_EQ(arc.modeNo, 26);
    if (t.radius > 0) {
      EXPECT_TRUE(f.lines.empty());
    } else {
      // Without a radius a straight leg on each side joins the port line's end at K = 50 to the
      // arc's end at K/2 = 25. With a radius the port lines reach the arc themselves.
      ASSERT_EQ(f.lines.size(), 2u);
      EXPECT_TRUE(HasLine(f, Add(c, Scale(d0, -k)), b0));
      EXPECT_TRUE(HasLine(f, Add(c, Scale(t.d2, k)), b2));
    }
    for (Index* e : f.all) {
      EXPECT_NE(GetEntityNumber(*e), 0u);
      EXPECT_EQ(e->layer, kLayer);
    }
    // Port lines: to the tangent points with a radius, else K.
    for (int p : {0, 2}) {
      const JointPort& port = w.ports[p];
      EXPECT_NEAR(port.lineLength, t.radius > 0 ? k / 2 : k, 1e-6) << p;
      // With a radius this value is half the line length, 100 against 200 in the first case;
      // without one the two are equal.
      EXPECT_NEAR(port.lineValue3, t.radius > 0 ? k / 4 : k, 1e-6) << p;
      EXPECT_EQ(port.lineValue4, 0.0);
      EXPECT_EQ(port.lineCode, 12);
      EXPECT_EQ(port.lineSize1, port.size1);
      EXPECT_EQ(port.lineSize2, port.size2);
    }
    // The unused port keeps the zero it was created with, so no port line is asked for there.
    EXPECT_EQ(w.ports[1].lineCode, 0);
    FreeEntityChain(chain);
  }
}

TEST_F(JointSingleLineTest, BendOfTheEdgeCasesHasTheLengthsOfItsRadius) {
  // Radius 200 at 90 degrees: K = 400, the arc from 200 before to 200
  // after the joint point, port lines 200.
  const Point3d c = P(0, 0, 0);
  JointWorkRecord w = Joint(c, P(1, 0, 0), {{2, P(0, 1, 0)}}, 3, 200);
  Index* chain = nullptr;
  ASSERT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 0, &chain), 0);
  const Figure f = Read(chain);
  ASSERT_EQ(f.arcs.size(), 1u);
  EXPECT_NEAR(f.arcs[0].radius, 200, kEps);
  // The centre lies one radius to the side of the first tangent point: from (-200, 0) it is 200
  // along +y.
  EXPECT_TRUE(Near(f.arcs[0].centre, P(-200, 200, 0)));
  EXPECT_TRUE(ArcJoins(f.arcs[0], P(-200, 0, 0), P(0, 200, 0)));
  EXPECT_NEAR(w.ports[0].lineLength, 200, kEps);
  EXPECT_NEAR(w.ports[2].lineLength, 200, kEps);
  FreeEntityChain(chain);
}

TEST_F(JointSingleLineTest, BendWithoutBothPortsFails) {
  // A bend needs both its ports, so each of them is emptied in turn.
  for (int missing : {0, 2}) {
    JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(0, 1, 0)}});
    w.ports[missing] = JointPort{};
    Index* chain = reinterpret_cast<Index*>(&w);  // must be cleared
    EXPECT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 0, &chain), kBendSymbolPorts) << missing;
    EXPECT_EQ(chain, nullptr);
    // The building call must return the same status as the drawing call. The chain is already null
    // here, so only the call above shows that a stale pointer is cleared.
    EXPECT_EQ(BuildSingleLineBendSymbol(&w, kLayer, 0, &chain), kBendSymbolPorts) << missing;
    EXPECT_EQ(chain, nullptr);
  }
}

TEST_F(JointSingleLineTest, ViewSymbolsLieInThePlanAndLengthenSlopingPortLines) {
  // Port 0 climbs 400 over a plan length of 300 (3D length 500): seen in
  // view 1 its port line must be 5/3 as long to show K.
  const Point3d c = P(10, 20, 30);
  JointWorkRecord w{};
  w.branchKind = 3;
  SetPort(&w, 0, P(10 - 300, 20, 30 - 400), c, 50, 40);
  SetPort(&w, 2, c, P(10, 1020, 30), 40, 30);
  Index* chain = nullptr;
  ASSERT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 1, &chain), 0);
  const Figure f = Read(chain);
  ASSERT_EQ(f.lines.size(), 2u);
  // The legs are measured in the plan and stay at the joint's height of 30, although port 0 itself
  // climbs.
  EXPECT_TRUE(HasLine(f, P(10 - kK, 20, 30), P(10 - kK / 2, 20, 30)));
  EXPECT_TRUE(HasLine(f, P(10, 20 + kK, 30), P(10, 20 + kK / 2, 30)));
  for (const Line& l : f.lines) EXPECT_EQ(l.modeNo, 21);
  // The plan shows 300 of every 500 along the route, so a line of 50 x 500 / 300 = 83.33 appears
  // as 50. Port 2 is level and keeps 50.
  EXPECT_NEAR(w.ports[0].lineLength, kK * 5 / 3, kEps);
  EXPECT_NEAR(w.ports[0].lineValue3, kK * 5 / 3, kEps);
  EXPECT_NEAR(w.ports[2].lineLength, kK, kEps);
  FreeEntityChain(chain);
}

TEST_F(JointSingleLineTest, SymbolSizeFailureIsPassedOn) {
  // With a work number out of range the size mark has no mode number.
  WriteWholeFile(temp_.File("ukouji.tb"), "5 Site 1\n");
  JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(0, 1, 0)}});
  Index* chain = nullptr;
  EXPECT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 0, &chain), kSymbolWorkNumberRange);
  EXPECT_EQ(chain, nullptr);
  // A bend with a radius does not need the mark.
  w.bendRadius = 100;
  // Here K = 2 x 100 x tan 45 = 200 comes from the radius alone, so the bad work number is not
  // met.
  EXPECT_EQ(DrawSingleLineBendSymbol(&w, kLayer, 0, &chain), 0);
  FreeEntityChain(chain);
}

// ---- Separator symbol -----------------------------------------------------------------------------

TEST_F(JointSingleLineTest, SeparatorWithoutRadiusOffsetsItsBranchLine) {
  // Main along +x, straight on along +x, branch along +y: p0 = +y.
  const Point3d c = P(0, 0, 0);
  JointWorkRecord w = Joint(c, P(1, 0, 0), {{1, P(1, 0, 0)}, {2, P(0, 1, 0)}}, 6);
  Index* chain = nullptr;
  ASSERT_EQ(DrawSingleLineSeparatorSymbol(&w, kLayer, 0, &chain), 0);
  const Figure f = Read(chain);
  // Without a radius the lengths come straight from K: 50 for the main and the run, 25 for the
  // branch.
  EXPECT_EQ(w.ports[0].lineLength, kK);
  EXPECT_EQ(w.ports[1].lineLength, kK);
  EXPECT_EQ(w.ports[2].lineLength, kK / 2);
  EXPECT_EQ(w.ports[2].lineValue3, kK / 2);
  // Inlet triangle: apex at -K, base at -K/2 from -K/4 to +K/4 across.
  const Point3d apex = P(-kK, 0, 0), l = P(-kK / 2, 0, 0);
  // With K = 50 the base stands at x = -25 and reaches 12.5 to each side, so the triangle is as
  // wide as it is long.
  const Point3d c1 = P(-kK / 2, kK / 4, 0), c2 = P(-kK / 2, -kK / 4, 0);
  // Three sides of the triangle, the run to port 1 and the offset line of the one branch.
  ASSERT_EQ(f.lines.size(), 5u);
  EXPECT_TRUE(HasLine(f, apex, c1));
  EXPECT_TRUE(HasLine(f, c1, c2));
  EXPECT_TRUE(HasLine(f, c2, apex));
  EXPECT_TRUE(HasLine(f, l, P(kK, 0, 0)));  // straight on to port 1
  // Branch: B = K/12; the offset line at K/12 from the base to where the
  // arc of radius K/2 - B turns into the branch.
  const double b = kK / 12;
  // With B = 50/12 = 4.17 the arc starts at (-20.83, 4.17). Its centre is (-20.83, 25) and its
  // radius 20.83, so it meets the branch at (0, 25) in the branch's own direction.
  const Point3d from = P(b - kK / 2, b, 0);
  EXPECT_TRUE(HasLine(f, from, P(-kK / 2, b, 0)));
  ASSERT_EQ(f.arcs.size(), 1u);
  EXPECT_NEAR(f.arcs[0].radius, kK / 2 - b, kEps);
  EXPECT_TRUE(ArcJoins(f.arcs[0], from, P(0, kK / 2, 0)));
  FreeEntityChain(chain);
}

TEST_F(JointSingleLineTest, SeparatorWithRadiusTurnsEachBranchToItsSide) {
  // A tee: branches +y and -y, radius 200: branch lengths 200 tan 45,
  // main 200 + K/2.
  const double r = 200;
  const Point3d c = P(0, 0, 0);
  JointWorkRecord w = Joint(c, P(1, 0, 0), {{2, P(0, 1, 0)}, {3, P(0, -1, 0)}}, 9, r);
  Index* chain = nullptr;
  ASSERT_EQ(DrawSingleLineSeparatorSymbol(&w, kLayer, 0, &chain), 0);
  const Figure f = Read(chain);
  EXPECT_NEAR(w.ports[2].lineLength, r, kEps);
  EXPECT_NEAR(w.ports[3].lineLength, r, kEps);
  // The triangle needs K/2 ahead of the point where the branches leave, so the main line ends at
  // 200 + 25 = 225.
  EXPECT_NEAR(w.ports[0].lineLength, r + kK / 2, kEps);
  EXPECT_NEAR(w.ports[0].lineValue3, r + kK / 2, kEps);
  // The offset still comes from the symbol size and not from the radius, so unlike a bend, a
  // separator with a radius needs K.
  const double b = kK / 12;
  ASSERT_EQ(f.arcs.size(), 2u);
  // Three sides of the triangle and one offset line for each of the two branches; with port 1
  // empty there is no run line.
  ASSERT_EQ(f.lines.size(), 5u);
  for (double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    const Point3d from = P(b - r, side * b, 0);
    EXPECT_TRUE(HasLine(f, from, P(-r, side * b, 0)));
    bool found = false;
    for (const Arc& a : f.arcs) {
      // The arcs may come in either order, so the one for this side is picked by its ends. The
      // flag below catches the case where neither fits.
      if (!ArcJoins(a, from, P(0, side * r, 0))) continue;
      found = true;
      EXPECT_NEAR(a.radius, r - b, kEps);
      // The arc's centre is on the branch's own side, at (-195.83, 200) or (-195.83, -200), with a
      // radius of 195.83.
      EXPECT_TRUE(Near(a.centre, P(b - r, side * r, 0)));
    }
    EXPECT_TRUE(found);
  }
  FreeEntityChain(chain);
}

// A branch parallel to the main, in the same or the opposite direction, gives no side to turn to
// and must be refused. A separator without a branch returns the same status as a bend that lacks a
// port.
TEST_F(JointSingleLineTest, SeparatorFailures) {
  struct Case {
    const char* what;
    JointWorkRecord w;
    int status;
  };
  JointWorkRecord noBranch = Joint(P(0, 0, 0), P(1, 0, 0), {{1, P(1, 0, 0)}}, 6, 100);
  const Case cases[] = {
      {"branch in line", Joint(P(0, 0, 0), P(1, 0, 0), {{1, P(0, 1, 0)}, {2, P(1, 0, 0)}}, 6, 100),
       kSeparatorBranchInLine},
      {"branch reversed", Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(0, 1, 0)}, {3, P(-1, 0, 0)}}, 9, 100),
       kSeparatorBranchInLine},
      {"no branch", noBranch, kBendSymbolPorts},
  };
  for (const Case& t : cases) {
    // The draw call writes into the record, so it gets a copy of the const case.
    JointWorkRecord w = t.w;
    Index* chain = nullptr;
    EXPECT_EQ(DrawSingleLineSeparatorSymbol(&w, kLayer, 0, &chain), t.status) << t.what;
    EXPECT_EQ(chain, nullptr) << t.what;
  }
}

// ---- Symbols for a port across the view -------------------------------------------------------------

TEST_F(JointSingleLineTest, UpSymbolDrawsLegsAndTheCircleInThePlane) {
  // Port 0 comes down the viewing direction onto c; branches +x and -x.
  const Point3d c = P(5, 6, 7);
  JointWorkRecord w{};
  w.branchKind = 9;
  SetPort(&w, 0, P(5, 6, 1007), c);
  SetPort(&w, 2, c, P(1005, 6, 7));
  SetPort(&w, 3, c, P(-995, 6, 7));
  for (bool circle : {false, true}) {
    SCOPED_TRACE(circle);
    // The circle is drawn only when the bit of the drawn view is set. The other pass sets the bit
    // of view 3 while drawing view 2, to show that a foreign bit has no effect.
    w.extraFigureMask = circle ? 1 << 2 : 1 << 3;
    Index* chain = nullptr;
    ASSERT_EQ(DrawSingleLineUpSymbol(&w, kLayer, 2, 0, &chain), 0);
    const Figure f = Read(chain);
    ASSERT_EQ(f.lines.size(), 2u);
    // Each leg runs from K = 50 in to K/4 = 12.5, the radius of the circle, so nothing is drawn
    // inside it.
    EXPECT_TRUE(HasLine(f, P(5 + kK, 6, 7), P(5 + kK / 4, 6, 7)));
    EXPECT_TRUE(HasLine(f, P(5 - kK, 6, 7), P(5 - kK / 4, 6, 7)));
    for (const Line& l : f.lines) EXPECT_EQ(l.modeNo, 22);
    ASSERT_EQ(f.circles.size(), circle ? 1u : 0u);
    if (circle) {
      const Circle& o = f.circles[0];
      EXPECT_TRUE(Near(o.centre, c));
      EXPECT_NEAR(o.radius, kK / 4, kEps);
      // Both axes unit, at right angles, in the view's plane.
      EXPECT_NEAR(std::hypot(o.x.x, o.x.y, o.x.z), 1, kEps);
      EXPECT_NEAR(std::hypot(o.y.x, o.y.y, o.y.z), 1, kEps);
      EXPECT_NEAR(o.x.x * o.y.x + o.x.y * o.y.y + o.x.z * o.y.z, 0, kEps);
      EXPECT_NEAR(o.x.z, 0, kEps);
      EXPECT_NEAR(o.y.z, 0, kEps);
    }
    // Port 0 also gets the length K, although it runs along the viewing direction and has no leg
    // in the symbol.
    for (int p : {0, 2, 3}) {
      EXPECT_NEAR(w.ports[p].lineLength, kK, kEps) << p;
      EXPECT_NEAR(w.ports[p].lineValue3, kK, kEps) << p;
      EXPECT_EQ(w.ports[p].lineCode, 12);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(JointSingleLineTest, DownSymbolLeavesGapsAtItsLegs) {
  // The joint has to stay at the origin here: the expected arc points below are worked out without
  // adding it.
  const Point3d c = P(0, 0, 0);
  struct Case {
    const char* what;
    JointWorkRecord w;
    int pair;
    std::vector<std::pair<double, double>> arcs;  // start, end in degrees
    Point3d lineA, lineB;
  };
  // The leg pair passed to the call says which ports lie in the view: pair 1 here means the leg of
  // port 0, pair 0 the branches 2 and 3. The remaining filled port runs along the viewing
  // direction.
  JointWorkRecord oneLeg{};
  SetPort(&oneLeg, 0, P(-1000, 0, 0), c);  // the leg points back along -x
  SetPort(&oneLeg, 2, c, P(0, 0, -1000));
  JointWorkRecord twoLegs{};
  SetPort(&twoLegs, 0, P(0, 0, -1000), c);
  SetPort(&twoLegs, 2, c, P(1000, 0, 0));
  SetPort(&twoLegs, 3, c, P(0, 1000, 0));
  // The circle is left open 30 degrees to each side of a leg. A leg at 180 leaves one arc from 210
  // round to 150; legs at 0 and 90 leave 30 to 60 and 120 to 330.
  const Case cases[] = {
      {"one leg", oneLeg, 1, {{210, 150}}, c, P(-kK, 0, 0)},
      {"two legs", twoLegs, 0, {{30, 60}, {120, 330}}, P(kK, 0, 0), P(0, kK, 0)},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    JointWorkRecord w = t.w;
    Index* chain = nullptr;
    ASSERT_EQ(DrawSingleLineDownSymbol(&w, kLayer, 3, t.pair, &chain), 0);
    const Figure f = Read(chain);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_TRUE(Joins(f.lines[0], t.lineA, t.lineB));
    EXPECT_EQ(f.lines[0].modeNo, 24);
    ASSERT_EQ(f.arcs.size(), t.arcs.size());
    for (const auto& [from, to] : t.arcs) {
      const double rad = M_PI / 180;
      const Point3d a = P(kK / 4 * std::cos(from * rad), kK / 4 * std::sin(from * rad), 0);
      const Point3d b = P(kK / 4 * std::cos(to * rad), kK / 4 * std::sin(to * rad), 0);
      bool found = false;
      for (const Arc& arc : f.arcs) {
        // Start and end are compared in order, unlike in ArcJoins, because the arc with its ends
        // swapped would cover the gaps and leave the rest open.
        if (!Near(arc.start, a) || !Near(arc.end, b)) continue;
        found = true;
        EXPECT_NEAR(arc.radius, kK / 4, kEps);
        EXPECT_NEAR(arc.sweep, NormalizeAngleDeg(to - from), kEps);
      }
      EXPECT_TRUE(found) << from << ".." << to;
    }
    FreeEntityChain(chain);
  }
}

// ---- Classification ---------------------------------------------------------------------------------

TEST_F(JointSingleLineTest, ClassifyJointInViewTable) {
  const Point3d c = P(0, 0, 0);
  // Port directions: flat, up and down the viewing direction, and two
  // slopes either side of the steep limit (plan / climb 0.4 and 0.42).
  const Point3d x = P(1, 0, 0), y = P(0, 1, 0), mx = P(-1, 0, 0), my = P(0, -1, 0);
  // The direction of port 0 runs into the joint, so "down" there means a main coming from above;
  // for the other ports "down" means leaving downwards.
  const Point3d up = P(0, 0, 1), down = P(0, 0, -1);
  const Point3d steep = P(0.4, 0, 1), notSteep = P(0.42, 0, 1);
  struct Case {
    const char* what;
    std::vector<std::pair<int, Point3d>> ports;  // port 0's direction runs into the joint
    int status;
    int mode;
  };
  // Mode 0 means nothing to draw, 1 a joint in the plane, 2 and 4 a main across the view from
  // above or below, 3 and 5 branches across it upwards or downwards. When both ends of a run or
  // both branches lie across, one of them points up, so the up modes 2 and 3 win. If only one of
  // such a pair is across, the joint is refused, with a separate status for each case.
  const Case cases[] = {
      {"bend in the plane", {{0, x}, {2, y}}, 0, 1},
      {"ports in line", {{0, x}, {2, x}}, 0, 0},
      {"ports reversed in line", {{0, x}, {2, mx}}, 0, 0},
      {"main from above", {{0, down}, {2, x}}, 0, 2},
      {"main from below", {{0, up}, {2, x}}, 0, 4},
      {"main steep from above", {{0, Scale(steep, -1)}, {2, x}}, 0, 2},
      {"main not quite steep", {{0, Scale(notSteep, -1)}, {2, y}}, 0, 1},
      {"branch up", {{0, x}, {2, up}}, 0, 3},
      {"branch down", {{0, x}, {2, down}}, 0, 5},
      {"no main", {{2, x}}, 221781, 0},
      {"no branch", {{0, x}, {1, x}}, 221782, 0},
      {"tee in the plane", {{0, x}, {2, y}, {3, my}}, 0, 1},
      {"tee main from below", {{0, up}, {2, y}, {3, my}}, 0, 4},
      {"tee both branches across", {{0, x}, {2, up}, {3, down}}, 0, 3},
      {"tee one branch across", {{0, x}, {2, up}, {3, y}}, 221784, 0},
      {"tee third across", {{0, x}, {2, y}, {3, down}}, 221783, 0},
      {"branch off a run, main across", {{0, up}, {1, up}, {2, y}}, 0, 2},
      {"branch off a run, run across", {{0, x}, {1, up}, {2, y}}, 221785, 0},
      {"branch off a run, branch down", {{0, x}, {1, x}, {2, down}}, 0, 5},
      {"branch off a run in the plane", {{0, x}, {1, x}, {2, y}}, 0, 1},
      {"cross, main across alone", {{0, down}, {1, x}, {2, y}, {3, my}}, 221789, 0},
      {"cross, run and branch across", {{0, down}, {1, down}, {2, up}, {3, my}}, 2217811, 0},
      {"cross, run and third across", {{0, down}, {1, down}, {2, y}, {3, up}}, 2217810, 0},
      {"cross, run across", {{0, down}, {1, down}, {2, y}, {3, my}}, 0, 2},
      {"cross, straight on across", {{0, x}, {1, up}, {2, y}, {3, my}}, 221788, 0},
      {"cross, branch across alone", {{0, x}, {1, x}, {2, up}, {3, my}}, 221787, 0},
      {"cross, branches across", {{0, x}, {1, x}, {2, up}, {3, down}}, 0, 3},
      {"cross, third across", {{0, x}, {1, x}, {2, y}, {3, up}}, 221786, 0},
      {"cross in the plane", {{0, x}, {1, x}, {2, y}, {3, my}}, 0, 1},
  };
  for (const Case& t : cases) {
    // Neither the branch kind nor the sizes are set: the filled ports and their directions alone
    // decide the result.
    JointWorkRecord w{};
    for (const auto& [k, d] : t.ports) {
      if (k == 0)
        SetPort(&w, 0, Add(c, Scale(d, -1000)), c);
      else
        SetPort(&w, k, c, Add(c, Scale(d, 1000)));
    }
    // Starts at -1 so that the refused cases show that the mode is set to 0 and not just left
    // alone.
    int mode = -1;
    EXPECT_EQ(ClassifyJointInView(w, &mode), t.status) << t.what;
    EXPECT_EQ(mode, t.mode) << t.what;
  }
}

// ---- Label text and port transforms -------------------------------------------------------------------

TEST_F(JointSingleLineTest, SeparatorLabelTextTable) {
  struct Case {
    const char* what;
    std::vector<int> ports;
    double gas, liquid;  // the same sizes on every port unless 0
    const char* text;    // UTF-8
  };
  // A label needs port 0, port 2 and at least one of ports 1 and 3; otherwise it is empty. In the
  // long case the text up to the second bracket takes 49 bytes, so the two-byte character after it
  // would end at 51 and is dropped, which leaves 49 and not 50.
  const Case cases[] = {
      {"ports 0, 1, 2", {0, 1, 2}, 0, 0, "セパレータ(ガス)25->20+15(液)12.7->9.52+6.35"},
      {"ports 0, 2, 3", {0, 2, 3}, 0, 0, "セパレータ(ガス)25->15+10(液)12.7->6.35+6.4"},
      // 51 bytes cut to 50.
      {"all ports", {0, 1, 2, 3}, 0, 0, "セパレータ(ガス)25->20+15+10(液)12.7->9.52+6.35+6."},
      // The cut would split the character of "液": it goes whole.
      {"long sizes", {0, 1, 2, 3}, 123.456, 1, "セパレータ(ガス)123.456->123.456+123.456+123.456("},
      {"ports 0 and 2", {0, 2}, 0, 0, ""},
      {"no port 2", {0, 1, 3}, 0, 0, ""},
      {"no port 0", {1, 2, 3}, 0, 0, ""},
  };
  // Indexed by port number. The first size of a port appears in the gas part of the label, the
  // second in the liquid part.
  const double gas[4] = {25, 20, 15, 10};
  const double liquid[4] = {12.7, 9.52, 6.35, 6.4};
  for (const Case& t : cases) {
    JointWorkRecord w{};
    for (int k : t.ports) {
      SetPort(&w, k, P(0, 0, 0), P(1000, 0, 0), t.gas != 0 ? t.gas : gas[k], t.liquid != 0 ? t.liquid : liquid[k]);
    }
    const std::string euc = SeparatorLabelText(w);
    EXPECT_LE(euc.size(), 50u) << t.what;
    // Compared in EUC because the limit counts bytes of that encoding, where these Japanese
    // characters take two bytes each and not three as in UTF-8.
    EXPECT_EQ(euc, Utf8ToEuc(t.text)) << t.what;
  }
}

TEST_F(JointSingleLineTest, PortsTurnIntoAViewAndBack) {
  JointWorkRecord w = Joint(P(100, 200, 300), P(1, 0, 0), {{2, P(0, 0, 1)}});
  // The reference for every round. The same record goes through all five views, so a turn that is
  // not fully undone would carry over into the next one.
  const JointWorkRecord before = w;
  for (int view = 1; view <= 5; ++view) {
    Matrix4d into, back;
    ASSERT_EQ(PartRotationMatrix(view, &into), 0);
    ASSERT_EQ(PartRotationMatrixAlt(view, &back), 0);
    EXPECT_EQ(TransformJointPorts(&w, into), 0);
    Point3d want;
    TransformPoint(PointFromArray(before.ports[2].end1), into, &want);
    EXPECT_TRUE(Near(PointFromArray(w.ports[2].end1), want)) << view;
    EXPECT_EQ(TransformJointPorts(&w, back), 0);
    for (int k : {0, 2}) {
      EXPECT_TRUE(Near(PointFromArray(w.ports[k].end1), PointFromArray(before.ports[k].end1), 1e-6)) << view;
      EXPECT_TRUE(Near(PointFromArray(w.ports[k].end2), PointFromArray(before.ports[k].end2), 1e-6)) << view;
    }
  }
  // Empty ports stay as they are.
  Matrix4d move;
  MatrixTranslate(P(1, 2, 3), 1, &move);
  // A nonzero coordinate does not make the port a filled one. If it were moved, the value would
  // become 10.
  w.ports[1].end1[0] = 9;
  EXPECT_EQ(TransformJointPorts(&w, move), 0);
  EXPECT_EQ(w.ports[1].end1[0], 9);
  EXPECT_TRUE(Near(PointFromArray(w.ports[0].end1), P(101, 202, 303), 1e-6));
}

// ---- The whole figure --------------------------------------------------------------------------------

TEST_F(JointSingleLineTest, StraightJointHasNoFigure) {
  // Every view is on, so the missing figure can only come from the ports lying in line. That
  // counts as success, and no port line data is left either.
  ViewsOn({0, 1, 2, 3, 4, 5});
  JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(1, 0, 0)}}, 4);
  EXPECT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), 0);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(w.ports[0].lineCode, 0);
}

TEST_F(JointSingleLineTest, PipeEndLeavesOnlyAZeroLengthPortLine) {
  ViewsOn({0, 1});
  for (int kind : {1, 11}) {
    SCOPED_TRACE(kind);
    // The pipe's only port is number 0 for kind 1 and number 2 for kind 11.
    const int port = kind == 1 ? 0 : 2;
    JointWorkRecord w{};
    w.branchKind = kind;
    // A stale length that the call has to overwrite with 0; SetPort leaves it in place.
    w.ports[port].lineLength = 99;
    SetPort(&w, port, P(-1000, 0, 0), P(0, 0, 0), 65, 76.3);
    // The status is checked only after the port's fields, so that these are reported even when
    // building the figure fails.
    const int status = BuildSingleLineJointFigure(joint_, &w, &out_);
    const JointPort& p = w.ports[port];
    EXPECT_EQ(p.lineLength, 0);
    EXPECT_EQ(p.lineValue3, 0);
    EXPECT_EQ(p.lineValue4, 0);
    EXPECT_EQ(p.lineCode, 12);
    EXPECT_EQ(p.lineSize1, 65);
    EXPECT_EQ(p.lineSize2, 76.3);
    // One port line, no label.
    ASSERT_EQ(status, 0);
    const Figure f = Read(out_);
    // Two views are switched on, yet the figure holds just the one port line.
    EXPECT_EQ(f.all.size(), 1u);
    EXPECT_EQ(f.portLines.size(), 1u);
    EXPECT_TRUE(f.heads.empty());
    // Freed and cleared in each round, since the next call stores a new chain here and TearDown
    // frees whatever is left.
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(JointSingleLineTest, FigureWithoutAnyViewFails) {
  ViewsOn({});
  JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(0, 1, 0)}});
  // Unlike the straight joint above, a bend that ends up without a single entity is an error.
  EXPECT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), kStGetEntityIdNullEntity);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(JointSingleLineTest, FailingViewLeavesNoFigure) {
  ViewsOn({0, 1});
  WriteWholeFile(temp_.File("ukouji.tb"), "5 Site 1\n");
  // The bend has no radius, so it needs the symbol size and runs into the bad work number.
  JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), {{2, P(0, 1, 0)}});
  EXPECT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), kSymbolWorkNumberRange);
  EXPECT_EQ(out_, nullptr);
  // The record must not point to a figure that was never handed out.
  EXPECT_EQ(w.figureEntityId, 0u);
}

TEST_F(JointSingleLineTest, BendFigureCarriesItsLabel) {
  ViewsOn({0});
  JointWorkRecord w = Joint(P(10, 20, 30), P(1, 0, 0), {{2, P(0, 1, 0)}}, 3, 200);
  // Expected again as the sheet number on the label.
  w.jointPartNumber = 4321;
  ASSERT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), 0);
  const Figure f = Read(out_);
  EXPECT_EQ(f.arcs.size(), 1u);
  EXPECT_EQ(f.portLines.size(), 2u);
  ASSERT_EQ(f.heads.size(), 1u);
  Index* head = f.heads[0];
  SheetnoRecord sheet{};
  ASSERT_EQ(GetSubrecord(head, kKindSheetno, 1, &sheet), 0);
  EXPECT_EQ(sheet.sheetno, 4321);
  // The name comes back as an allocated string that the caller must release with DbFree.
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(head, kKindName, 1, &name), 0);
  EXPECT_EQ(EucToUtf8(name), "ベンド");
  DbFree(name);
  double real = 0;
  ASSERT_EQ(GetSubrecord(head, kKindReal, 1, &real), 0);
  EXPECT_EQ(real, -1.0);
  PPoint at{};
  ASSERT_EQ(GetSubrecord(head, kKindPpoint, 1, &at), 0);
  EXPECT_TRUE(Near(PointFromArray(at.p), P(10, 20, 30)));
  EntityId first = 0;
  ASSERT_EQ(GetEntityId(out_, &first), 0);
  // The record refers to the figure by the id of the first entity in the chain, so the order of
  // the chain matters.
  EXPECT_EQ(w.figureEntityId, first);
  // Symbol, port lines and label alike carry exactly one group subrecord.
  for (Index* e : f.all) EXPECT_EQ(CountSubrecords(e, kKindGroup), 1);
}

TEST_F(JointSingleLineTest, SeparatorFigureLabel) {
  ViewsOn({0});
  struct Case {
    const char* what;
    std::vector<std::pair<int, Point3d>> others;
    int kind;
    const char* name;  // UTF-8; null: no name
  };
  // The names follow from the sizes that Joint gives the ports. With ports 0 and 2 alone the label
  // text is empty, and the head then has no name subrecord at all, rather than an empty one.
  const Case cases[] = {
      {"ports 0, 1, 2", {{1, P(1, 0, 0)}, {2, P(0, 1, 0)}}, 6, "セパレータ(ガス)50->30+20(液)40->25+20"},
      {"ports 0 and 2", {{2, P(0, 1, 0)}}, 13, nullptr},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    JointWorkRecord w = Joint(P(0, 0, 0), P(1, 0, 0), t.others, t.kind, 100);
    ASSERT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), 0);
    const Figure f = Read(out_);
    EXPECT_FALSE(f.lines.empty());
    ASSERT_EQ(f.heads.size(), 1u);
    SheetnoRecord sheet{};
    ASSERT_EQ(GetSubrecord(f.heads[0], kKindSheetno, 1, &sheet), 0);
    // The record's part number is left at 0 here, and the separator's label carries 8000. It also
    // has no real subrecord, where the bend's label has -1.
    EXPECT_EQ(sheet.sheetno, 8000);
    EXPECT_EQ(CountSubrecords(f.heads[0], kKindReal), 0);
    if (t.name == nullptr) {
      EXPECT_EQ(CountSubrecords(f.heads[0], kKindName), 0);
    } else {
      char* name = nullptr;
      ASSERT_EQ(GetSubrecord(f.heads[0], kKindName, 1, &name), 0);
      EXPECT_EQ(EucToUtf8(name), t.name);
      DbFree(name);
    }
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(JointSingleLineTest, FigureViewsFollowTheJointsLie) {
  // A bend in the x/z plane, its branch rising at 45 degrees: view 2 sees
  // it whole, the plan (view 1) sees both ports in line, view 4 looks
  // along the main run, which comes towards it from below.
  ViewsOn({0, 1, 2, 4});
  const Point3d c = P(100, 200, 300);
  const double s45 = std::sqrt(0.5);
  JointWorkRecord w = Joint(c, P(1, 0, 0), {{2, P(s45, 0, s45)}}, 3, 0);
  ASSERT_EQ(BuildSingleLineJointFigure(joint_, &w, &out_), 0);
  const Figure f = Read(out_);
  // Indexed by mode number to separate the views again, so every mode number must stay below 64;
  // those expected here are 21 to 26.
  std::vector<Arc> arcs[64];
  std::vector<Line> lines[64];
  for (const Arc& a : f.arcs) arcs[a.modeNo].push_back(a);
  for (const Line& l : f.lines) lines[l.modeNo].push_back(l);
  ASSERT_EQ(arcs[26].size(), 1u);
  ASSERT_EQ(arcs[22].size(), 1u);
  // Turned back, the view's bend is the model's bend.
  const Arc& model = arcs[26][0];
  // The symbol of a view is worked out in the turned position and then turned back, so for a bend
  // that the view sees whole it must coincide with the one of view 0.
  EXPECT_TRUE(Near(arcs[22][0].centre, model.centre, 1e-6));
  EXPECT_NEAR(arcs[22][0].radius, model.radius, 1e-6);
  EXPECT_TRUE(ArcJoins(arcs[22][0], model.start, model.end, 1e-6));
  EXPECT_EQ(lines[22].size(), 2u);
  // Nothing in the plan.
  EXPECT_TRUE(arcs[21].empty());
  EXPECT_TRUE(lines[21].empty());
  // View 4: the down symbol, its one leg the branch, which the view shows
  // rising straight up.
  ASSERT_EQ(lines[23].size(), 1u);
  // Seen along the main, the branch's slope of 45 degrees is not visible. The leg is therefore a
  // full K = 50 straight up in z, without any x part.
  EXPECT_TRUE(Joins(lines[23][0], c, Add(c, P(0, 0, kK))));
  EXPECT_EQ(arcs[23].size(), 1u);
  // Port lines in every view that has a symbol.
  for (int view : {0, 1, 2, 4}) EXPECT_EQ(w.ports[0].lineIds[view] != 0, view != 1) << view;
  // The label appears once for the whole figure, not once for each view.
  EXPECT_EQ(f.heads.size(), 1u);
}

}  // namespace
