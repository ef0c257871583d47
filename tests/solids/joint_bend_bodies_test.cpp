// The bodies of pipe bends and refrigerant separators drawn double-line:
// the tangent length of a bend against R tan(90 - phi/2), the bent tube
// tessellated as the model export and the interference check do (its
// centre path on the arc of radius R from tangent point to tangent point,
// its end rings of the pipe's radius), the pair of touching tubes, the
// centre arc and the label; the separator's branch placement, header and
// length setting against hand-worked layouts, and the layouts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/connection_mesh.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/point_ops.h"
#include "geometry/tessellate.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/material_classes.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/joints/bend_bodies.h"
#include "solids/joints/pipe_joint.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pointops;

using drawingtest::DrawingFixture;

constexpr int kPipe = 301;
constexpr int kPair = 302;
constexpr int32_t kJointLayer = 3;
constexpr int32_t kBendPart = 45;
constexpr double kGas = 15.88;
constexpr double kLiquid = 9.52;
constexpr int32_t kClassArc = 53;
constexpr uint32_t kJointFaceBit = 0x40000000u;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }
Point3d Unit(const Point3d& v) { return Scale(v, 1.0 / Length(v)); }

void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what, double tolerance = 1e-5) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}
void ExpectPoint(const double got[3], const Point3d& want, const std::string& what, double tolerance = 1e-5) {
  ExpectPoint(PointFromArray(got), want, what, tolerance);
}

int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}
std::vector<Index*> OfClass(Index* chain, int32_t classNo) {
  std::vector<Index*> out;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (ClassOf(e) == classNo) out.push_back(e);
  }
  return out;
}
size_t Count(const Index* chain) {
  size_t n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}
EntityId IdOf(const Index* e) {
  EntityId id = 0;
  EXPECT_EQ(GetEntityId(e, &id), 0);
  return id;
}
SCircle2 CylinderOf(const Index* e) {
  SCircle2 cylinder{};
  EXPECT_EQ(GetSubrecord(e, kKindScircle2, 1, &cylinder), 0);
  return cylinder;
}
std::string NameOf(const Index* e) {
  if (CountSubrecords(e, kKindName) == 0) return std::string();
  char* name = nullptr;
  EXPECT_EQ(GetSubrecord(e, kKindName, 1, &name), 0);
  std::string text = name != nullptr ? EucToUtf8(name) : std::string();
  DbFree(name);
  return text;
}
int32_t SheetOf(const Index* e) {
  SheetnoRecord sheet{};
  EXPECT_EQ(GetSubrecord(e, kKindSheetno, 1, &sheet), 0);
  return sheet.sheetno;
}

constexpr int kStubFailure = 221101;
int FailingPortLines(JointWorkRecord*, int, int32_t, Index** out) {
  *out = nullptr;
  return kStubFailure;
}

// A port whose joint end is `node` and whose far end lies `length` along
// `away` (for port 0 the route ends at the joint: end1 is the node).
JointPort Port(int index, int32_t material, const Point3d& node, const Point3d& away, double size1, double size2,
               double size3 = 0, double size4 = 0, double length = 1000) {
  JointPort port{};
  port.routeId = 9000 + index;
  port.routeType[jktype_field::kMaterial] = material;
  port.size1 = size1;
  port.size2 = size2;
  port.size3 = size3;
  port.size4 = size4;
  const Point3d far = Add(node, Scale(Unit(away), length));
  PointToArray(index == 0 ? node : far, port.end1);
  PointToArray(index == 0 ? far : node, port.end2);
  return port;
}

class JointBendBodiesTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    SetCurrentDatabase(&db_);
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    SetMaterialClass(kPipe, 3, 0x0002);
    SetMaterialClass(kPair, 3, 0x0002);
    SetKanzaiFlags(kPair, kKanzaiHaikanReibaikan);
  }
  void TearDown() override {
    FreeEntityChain(out_);
    FreeEntityChain(joint_);
    DrawingFixture::TearDown();
  }

  // The joint entity, with a bend radius in its second zflag when the
  // radius is above 0.
  Index* Joint(double zflagRadius = 0) {
    joint_ = AllocEntity();
    joint_->flags = 1u << 30 | 1u << 24;
    joint_->classNo = kClassBranch;
    EXPECT_EQ(SetEntityLayer(joint_, kJointLayer), 0);
    EXPECT_EQ(AssignEntityNumbers(joint_), 0);
    ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(joint_, kKindZflag, {&zflag}), 0);
    if (zflagRadius > 0) {
      ZflagRecord second{};
      second.dat[zflag_display_field::kSizeTenths] = static_cast<int32_t>(zflagRadius * 10);
      EXPECT_EQ(AddSubrecords(joint_, kKindZflag, {&second}), 0);
    }
    return joint_;
  }

  // Gives the joint its point and its jktype (drawn with bodies).
  static void Place(Index* joint, const Point3d& at, int32_t partCode) {
    PPoint point{};
    PointToArray(at, point.p);
    EXPECT_EQ(AddSubrecords(joint, kKindPpoint, {&point}), 0);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kPartCode] = partCode;
    EXPECT_EQ(AddSubrecords(joint, kKindJktype, {&jktype}), 0);
  }

  // The port line the record names for the port in view 0: its pline and
  // jsize.
  void ExpectPortLine(const JointPort& port, const Point3d& node, const Point3d& inner, const JsizeRecord& want,
                      const std::string& what) {
    const Index* line = PortLine(port.lineIds[0]);
    ASSERT_NE(line, nullptr) << what;
    EXPECT_EQ(ClassOf(line), kClassLine) << what;
    PLine pline{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &pline), 0) << what;
    ExpectPoint(pline.s, node, what + " node");
    ExpectPoint(pline.e, inner, what + " inner");
    JsizeRecord jsize{};
    ASSERT_EQ(GetSubrecord(line, kKindJsize, 1, &jsize), 0) << what;
    EXPECT_EQ(jsize.size1, want.size1) << what;
    EXPECT_EQ(jsize.size2, want.size2) << what;
    EXPECT_NEAR(jsize.jlong, want.jlong, 1e-5) << what;
    EXPECT_EQ(jsize.nlong, want.nlong) << what;
    EXPECT_EQ(jsize.jtype, want.jtype) << what;
  }

  static JointWorkRecord Record(double bendRadius) {
    JointWorkRecord record{};
    record.jointPartNumber = kBendPart;
    record.bendRadius = bendRadius;
    return record;
  }

  Index* PortLine(EntityId id) { return id != 0 ? FindEntityInChain(out_, id) : nullptr; }
  Loc2Record Loc2Of(EntityId id) {
    Loc2Record loc2{};
    const Index* line = PortLine(id);
    EXPECT_NE(line, nullptr);
    if (line != nullptr) {
      EXPECT_EQ(GetSubrecord(line, kKindLoc2, 1, &loc2), 0);
    }
    return loc2;
  }

  TempFolder temp_;
  Index* joint_ = nullptr;
  Index* out_ = nullptr;
};

// The cylinder's body mesh as the model export and the interference check
// build it: the centre path stations and the rings of the two ends.
struct BodyMesh3 {
  std::vector<Point3d> path;
  std::vector<Point3d> firstRing;
  std::vector<Point3d> lastRing;
};
BodyMesh3 Tessellate(const SCircle2& cylinder) {
  int columns = 0, pathCount = 0, cornerCount = 0;
  int rows[kMeshRows] = {};
  static Point3d path[kMeshStride];
  static Point3d corner[kMeshStride];
  const SCircle& e0 = cylinder.s[0];
  const SCircle& e1 = cylinder.s[1];
  const TessellationSettings tessellation;
  ConnectionBodyViewMesh(PointFromArray(e0.o), PointFromArray(e0.z), e0.r[0], PointFromArray(e1.o),
                         PointFromArray(e1.z), e1.r[0], cylinder.r, cylinder.l, tessellation.chordLength, tessellation,
                         UnitMatrix, UnitMatrix, KernelWorkMesh, &columns, rows, &pathCount, path, &cornerCount,
                         corner);
  BodyMesh3 mesh;
  mesh.path.assign(path, path + pathCount);
  for (int j = 0; j < columns; ++j) {
    if (rows[j] < 2) continue;
    mesh.firstRing.push_back(*MeshPoint(KernelWorkMesh, 0, j));
    mesh.lastRing.push_back(*MeshPoint(KernelWorkMesh, rows[j] - 1, j));
  }
  return mesh;
}

// Every ring point lies `radius` from the centre, in the plane across
// `axis`.
void ExpectRing(const std::vector<Point3d>& ring, const Point3d& centre, const Point3d& axis, double radius,
                const std::string& what) {
  ASSERT_GE(ring.size(), 8u) << what;
  for (const Point3d& p : ring) {
    EXPECT_NEAR(Length(Sub(p, centre)), radius, 1e-5) << what;
    EXPECT_NEAR(Dot(Sub(p, centre), Unit(axis)), 0.0, 1e-5) << what;
  }
}

// The bent tube's mesh: its path runs from s0 to s2 along the arc of
// `radius` about `centre`.
void ExpectBentTube(const SCircle2& cylinder, const Point3d& s0, const Point3d& s2, const Point3d& u0,
                    const Point3d& u2, const Point3d& centre, double radius, double tubeRadius,
                    const std::string& what) {
  const BodyMesh3 mesh = Tessellate(cylinder);
  ASSERT_GE(mesh.path.size(), 3u) << what;
  ExpectPoint(mesh.path.front(), s0, what + " path start");
  ExpectPoint(mesh.path.back(), s2, what + " path end");
  for (const Point3d& station : mesh.path) EXPECT_NEAR(Length(Sub(station, centre)), radius, 1e-5) << what;
  ExpectPoint(mesh.path[mesh.path.size() / 2], Add(centre, Scale(Unit(Sub(Scale(Add(s0, s2), 0.5), centre)), radius)),
              what + " mid station", mesh.path.size() % 2 == 1 ? 1e-5 : radius);
  ExpectRing(mesh.firstRing, s0, u0, tubeRadius, what + " first ring");
  ExpectRing(mesh.lastRing, s2, u2, tubeRadius, what + " last ring");
}

// ---- The tangent length of the separator's branch bends ------------------------------------------

TEST(SeparatorBranchOffsetTest, TangentAndSidesMeetAtTheBendCentre) {
  struct Case {
    const char* name;
    Point3d a;
    Point3d b;
    double radius;
    double phi;  // the angle between a and b
  };
  const double r2 = std::sqrt(0.5);
  const Case cases[] = {
      {"right angle in plan", P(1, 0, 0), P(0, 1, 0), 300, 90},
      {"right angle upwards", P(-1, 0, 0), P(0, 0, 1), 40, 90},
      {"45 degree take-off forward", P(1, 0, 0), P(-r2, r2, 0), 100, 135},
      {"sharp turn back", P(0, 1, 0), P(r2, r2, 0), 50, 45},
      {"sloped plane", Unit(P(1, 1, 1)), Unit(P(1, -1, 0)), 80, 90},
  };
  for (const Case& c : cases) {
    double tangent = 0;
    Point3d sideA{}, sideB{};
    ASSERT_EQ(SeparatorBranchOffset(c.a, c.b, c.radius, &tangent, &sideA, &sideB), 0) << c.name;
    EXPECT_NEAR(tangent, c.radius * std::tan((90 - c.phi / 2) * kPi / 180), 1e-6) << c.name;
    EXPECT_NEAR(Length(sideA), 1, 1e-9) << c.name;
    EXPECT_NEAR(Length(sideB), 1, 1e-9) << c.name;
    EXPECT_NEAR(Dot(sideA, c.a), 0, 1e-9) << c.name;
    EXPECT_NEAR(Dot(sideB, c.b), 0, 1e-9) << c.name;
    // From both tangent points R along the side vectors is one point, R
    // from both lines: the centre of the bend.
    const Point3d centre = Add(Scale(c.a, tangent), Scale(sideA, c.radius));
    ExpectPoint(Add(Scale(c.b, tangent), Scale(sideB, c.radius)), centre, c.name, 1e-3);
  }
}

TEST(SeparatorBranchOffsetTest, ZeroDirectionFails) {
  double tangent = 1;
  Point3d sideA{}, sideB{};
  EXPECT_EQ(SeparatorBranchOffset(P(0, 0, 0), P(0, 1, 0), 100, &tangent, &sideA, &sideB), 5100);
  EXPECT_EQ(tangent, 0);
}

// ---- Bends -----------------------------------------------------------------------------------------

TEST_F(JointBendBodiesTest, SinglePipeBendFollowsTheArcOfItsRadius) {
  struct Case {
    const char* name;
    Point3d in;   // flow into the joint
    Point3d out;  // flow out of it
    double zflagRadius;
    double bendRadius;
    double radius;  // the one used
  };
  const double r2 = std::sqrt(0.5);
  const Case cases[] = {
      {"right angle, radius on the joint", P(1, 0, 0), P(0, 1, 0), 300, 0, 300},
      {"the joint's radius wins", P(1, 0, 0), P(0, -1, 0), 300, 150, 300},
      {"record radius, rising", P(0, 1, 0), P(0, 0, 1), 0, 200, 200},
      {"60 degree turn", P(1, 0, 0), P(0.5, std::sqrt(0.75), 0), 0, 100, 100},
      {"135 degree turn", P(1, 0, 0), P(-r2, r2, 0), 0, 120, 120},
  };
  const Point3d at = P(500, 400, 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint(c.zflagRadius);
    JointWorkRecord record = Record(c.bendRadius);
    // The routes end 0.05 short of the point: the bend moves them onto it.
    record.ports[0] = Port(0, kPipe, Sub(at, Scale(c.in, 0.05)), Scale(c.in, -1), 50, 60.5);
    record.ports[2] = Port(2, kPipe, Add(at, Scale(c.out, 0.05)), c.out, 50, 60.5);
    ASSERT_EQ(BuildDoubleLineBendAt(joint, &record, at, AddJointPortLines, &out_), 0);

    const double phi = 180 - std::acos(Dot(c.in, c.out)) * 180 / kPi;
    const double tangent = c.radius * std::tan((90 - phi / 2) * kPi / 180);
    ExpectPoint(record.ports[0].end1, at, "port 0 at the point");
    ExpectPoint(record.ports[2].end2, at, "port 2 at the point");
    for (const int i : {0, 2}) {
      const JointPort& port = record.ports[i];
      EXPECT_NEAR(port.lineLength, tangent, 1e-6);
      EXPECT_NEAR(port.lineValue3, tangent, 1e-6);
      EXPECT_EQ(port.lineValue4, 0);
      EXPECT_EQ(port.lineCode, 5);
      EXPECT_EQ(port.lineSize1, 50);
      EXPECT_EQ(port.lineSize2, 60.5);
      EXPECT_EQ(CountSubrecords(PortLine(port.lineIds[0]), kKindLoc2), 0);
    }

    const Point3d s0 = Sub(at, Scale(c.in, tangent));
    const Point3d s2 = Add(at, Scale(c.out, tangent));
    // The centre lies R from both tangent points, across both lines.
    const Point3d bisector = Unit(Sub(c.out, c.in));
    const Point3d centre = Add(at, Scale(bisector, std::hypot(c.radius, tangent)));

    const std::vector<Index*> bodies = OfClass(out_, kClassPipe);
    ASSERT_EQ(bodies.size(), 1u);
    int32_t layer = 0, mode = 0, modeNo = 0;
    EXPECT_EQ(GetEntityLayer(bodies[0], &layer), 0);
    EXPECT_EQ(layer, kJointLayer);
    EXPECT_EQ(GetEntityMode(bodies[0], &mode, &modeNo), 0);
    EXPECT_EQ(modeNo, 9);
    const SCircle2 cylinder = CylinderOf(bodies[0]);
    ExpectPoint(cylinder.s[0].o, s0, "face 0");
    ExpectPoint(cylinder.s[1].o, s2, "face 1");
    EXPECT_EQ(cylinder.l, 3);
    EXPECT_EQ(cylinder.r, 0);
    for (const SCircle& face : cylinder.s) {
      EXPECT_DOUBLE_EQ(face.r[0], 30.25);
      EXPECT_DOUBLE_EQ(face.r[1], 30.25);
    }
    ExpectPoint(cylinder.s[0].z, c.in, "axis V 0");
    ExpectPoint(cylinder.s[1].z, c.out, "axis V 1");
    // Axis U points from each tangent point to the centre.
    ExpectPoint(Add(s0, Scale(PointFromArray(cylinder.s[0].x), c.radius)), centre, "axis U 0", 1e-6);
    ExpectPoint(Add(s2, Scale(PointFromArray(cylinder.s[1].x), c.radius)), centre, "axis U 1", 1e-6);
    ExpectBentTube(cylinder, s0, s2, c.in, c.out, centre, c.radius, 30.25, "tube");

    const std::vector<Index*> arcs = OfClass(out_, kClassArc);
    ASSERT_EQ(arcs.size(), 1u);
    PArc arc{};
    ASSERT_EQ(GetSubrecord(arcs[0], kKindParc, 1, &arc), 0);
    ExpectPoint(arc.o, centre, "arc centre");
    EXPECT_NEAR(arc.r[0], c.radius, 1e-9);
    EXPECT_EQ(arc.s, 0);
    EXPECT_NEAR(arc.e, 180 - phi, 1e-6);
    EXPECT_NE(arc.atr, 255);
    StyleRecord style{};
    ASSERT_EQ(GetSubrecord(arcs[0], kKindStyle, 1, &style), 0);
    EXPECT_EQ(static_cast<int32_t>(style.style), MakeStyleCode(3, "dotdashed"));
    // The arc's start and end lie on the tangent points.
    const Point3d x = PointFromArray(arc.x), y = PointFromArray(arc.y);
    const double sweep = arc.e * kPi / 180;
    const Point3d end =
        Add(PointFromArray(arc.o), Scale(Add(Scale(x, std::cos(sweep)), Scale(y, std::sin(sweep))), c.radius));
    const Point3d start = Add(PointFromArray(arc.o), Scale(x, c.radius));
    const bool forward = Length(Sub(start, s0)) < 1e-6 && Length(Sub(end, s2)) < 1e-6;
    const bool backward = Length(Sub(start, s2)) < 1e-6 && Length(Sub(end, s0)) < 1e-6;
    EXPECT_TRUE(forward || backward) << "arc ends";

    const std::vector<Index*> labels = OfClass(out_, kClassPartHead);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(NameOf(labels[0]), "ベンド50");
    EXPECT_EQ(SheetOf(labels[0]), kBendPart);
    PPoint point{};
    ASSERT_EQ(GetSubrecord(labels[0], kKindPpoint, 1, &point), 0);
    ExpectPoint(point.p, at, "label");
    double real = 0;
    ASSERT_EQ(GetSubrecord(labels[0], kKindReal, 1, &real), 0);
    EXPECT_EQ(real, -1.0);

    // Two port lines, the body, the arc and the label in one group; the
    // record names the chain's first entity.
    EXPECT_EQ(Count(out_), 5u);
    EXPECT_EQ(record.figureEntityId, IdOf(out_));
    for (Index* e = out_; e != nullptr; e = e->next) EXPECT_EQ(CountSubrecords(e, kKindGroup), 1);

    FreeEntityChain(out_);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointBendBodiesTest, SingleLineBendKeepsTheRouteEnds) {
  Index* joint = Joint(300);
  JointWorkRecord record = Record(0);
  record.jointType[jktype_field::kSingleLineCode] = 1;
  record.ports[0] = Port(0, kPipe, P(-5, 0, 0), P(-1, 0, 0), 50, 60.5);
  record.ports[2] = Port(2, kPipe, P(0, 5, 0), P(0, 1, 0), 50, 60.5);
  ASSERT_EQ(BuildDoubleLineBendAt(joint, &record, P(0, 0, 0), AddJointPortLines, &out_), 0);
  ExpectPoint(record.ports[0].end1, P(-5, 0, 0), "port 0 kept");
  ExpectPoint(record.ports[2].end2, P(0, 5, 0), "port 2 kept");
  // The bend itself still sits at the point.
  const SCircle2 cylinder = CylinderOf(OfClass(out_, kClassPipe).at(0));
  ExpectPoint(cylinder.s[0].o, P(-300, 0, 0), "face 0");
  ExpectPoint(cylinder.s[1].o, P(0, 300, 0), "face 1");
}

TEST_F(JointBendBodiesTest, WithoutAnyRadiusTheBendIsAPoint) {
  Index* joint = Joint();
  JointWorkRecord record = Record(0);
  record.ports[0] = Port(0, kPipe, P(0, 0, 0), P(-1, 0, 0), 50, 60.5);
  record.ports[2] = Port(2, kPipe, P(0, 0, 0), P(0, 1, 0), 50, 60.5);
  ASSERT_EQ(BuildDoubleLineBendAt(joint, &record, P(0, 0, 0), AddJointPortLines, &out_), 0);
  EXPECT_EQ(record.ports[0].lineLength, 0);
  EXPECT_EQ(record.ports[2].lineLength, 0);
  const SCircle2 cylinder = CylinderOf(OfClass(out_, kClassPipe).at(0));
  ExpectPoint(cylinder.s[0].o, P(0, 0, 0), "face 0");
  ExpectPoint(cylinder.s[1].o, P(0, 0, 0), "face 1");
}

TEST_F(JointBendBodiesTest, RefrigerantPairBendsAsTwoTouchingTubes) {
  struct Case {
    const char* name;
    Point3d in;
    Point3d out;
  };
  const Case cases[] = {
      {"in plan", P(1, 0, 0), P(0, 1, 0)},
      {"rising from a plan run", P(0, -1, 0), P(0, 0, 1)},
      {"falling into a plan run", P(0, 0, -1), P(1, 0, 0)},
  };
  const Point3d at = P(100, 200, 300);
  const double radius = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint(radius);
    JointWorkRecord record = Record(0);
    record.ports[0] = Port(0, kPair, at, Scale(c.in, -1), 15.88, 9.52, kGas, kLiquid);
    record.ports[2] = Port(2, kPair, at, c.out, 15.88, 9.52, kGas, kLiquid);
    ASSERT_EQ(BuildDoubleLineBendAt(joint, &record, at, AddJointPortLines, &out_), 0);

    const Point3d s0 = Sub(at, Scale(c.in, radius));
    const Point3d s2 = Add(at, Scale(c.out, radius));
    const Point3d centre = Add(at, Scale(Sub(c.out, c.in), radius));
    for (const int i : {0, 2}) {
      EXPECT_EQ(record.ports[i].lineCode, 12);
      EXPECT_NEAR(record.ports[i].lineLength, radius, 1e-6);
    }
    const std::vector<Index*> bodies = OfClass(out_, kClassPipe);
    ASSERT_EQ(bodies.size(), 2u);
    // The chain holds the gas tube behind the liquid tube.
    const SCircle2 gas = CylinderOf(bodies[1]);
    const SCircle2 liquid = CylinderOf(bodies[0]);
    EXPECT_DOUBLE_EQ(gas.s[0].r[0], kGas / 2);
    EXPECT_DOUBLE_EQ(liquid.s[0].r[0], kLiquid / 2);
    Point3d offsets[2][2];  // [tube][face]
    for (int face = 0; face < 2; ++face) {
      const Point3d s = face == 0 ? s0 : s2;
      offsets[0][face] = Sub(PointFromArray(gas.s[face].o), s);
      offsets[1][face] = Sub(PointFromArray(liquid.s[face].o), s);
      EXPECT_NEAR(Length(offsets[0][face]), kLiquid / 2, 1e-5);
      EXPECT_NEAR(Length(offsets[1][face]), kGas / 2, 1e-5);
      // Side by side across the pair, horizontal and across the run.
      EXPECT_NEAR(Dot(offsets[0][face], offsets[1][face]), -kLiquid / 2 * kGas / 2, 1e-4);
      EXPECT_NEAR(offsets[0][face].z, 0, 1e-5);
    }
    // Each tube bends about the pair's centre moved with it out of the
    // bend's plane, at equal distances from its two ends.
    const Point3d normal = Unit(P(c.in.y * c.out.z - c.in.z * c.out.y, c.in.z * c.out.x - c.in.x * c.out.z,
                                  c.in.x * c.out.y - c.in.y * c.out.x));
    for (int tube = 0; tube < 2; ++tube) {
      const SCircle2& cylinder = tube == 0 ? gas : liquid;
      const Point3d t0 = PointFromArray(cylinder.s[0].o);
      const Point3d t2 = PointFromArray(cylinder.s[1].o);
      const Point3d tubeCentre = Add(centre, Scale(normal, Dot(offsets[tube][0], normal)));
      const double tubeRadius = Length(Sub(t0, tubeCentre));
      EXPECT_NEAR(Length(Sub(t2, tubeCentre)), tubeRadius, 1e-5);
      EXPECT_NEAR(std::fabs(tubeRadius - radius), std::fabs(Dot(offsets[tube][0], Unit(Sub(centre, s0)))), 1e-5);
      ExpectBentTube(cylinder, t0, t2, c.in, c.out, tubeCentre, tubeRadius, cylinder.s[0].r[0],
                     tube == 0 ? "gas" : "liquid");
    }
    const Loc2Record start = Loc2Of(record.ports[0].lineIds[0]);
    ExpectPoint(start.v[0], PointFromArray(gas.s[0].o), "loc2 gas start");
    ExpectPoint(start.v[1], PointFromArray(liquid.s[0].o), "loc2 liquid start");
    const Loc2Record end = Loc2Of(record.ports[2].lineIds[0]);
    ExpectPoint(end.v[0], PointFromArray(gas.s[1].o), "loc2 gas end");
    ExpectPoint(end.v[1], PointFromArray(liquid.s[1].o), "loc2 liquid end");

    PArc arc{};
    ASSERT_EQ(GetSubrecord(OfClass(out_, kClassArc).at(0), kKindParc, 1, &arc), 0);
    EXPECT_EQ(arc.atr, 255);
    EXPECT_NEAR(arc.r[0], radius, 1e-9);
    EXPECT_EQ(NameOf(OfClass(out_, kClassPartHead).at(0)), "ベンド");

    FreeEntityChain(out_);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointBendBodiesTest, BendFailuresLeaveNothing) {
  struct Case {
    const char* name;
    int32_t material;
    Point3d outDirection;
    bool port2;
    JointPortLineBuilder lines;
    int status;
  };
  const Case cases[] = {
      {"pair without a horizontal direction", kPair, P(0, 0, 1), true, AddJointPortLines, kBendPairNoDirection},
      {"no outgoing port", kPipe, P(0, 1, 0), false, AddJointPortLines, -1},
      {"port lines fail", kPipe, P(0, 1, 0), true, FailingPortLines, kStubFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint(100);
    JointWorkRecord record = Record(0);
    // A vertical run that goes on up: neither end has a plan direction.
    const Point3d in = c.material == kPair ? P(0, 0, 1) : P(1, 0, 0);
    record.ports[0] = Port(0, c.material, P(0, 0, 0), Scale(in, -1), 15.88, 9.52, kGas, kLiquid);
    if (c.port2) record.ports[2] = Port(2, c.material, P(0, 0, 0), c.outDirection, 15.88, 9.52, kGas, kLiquid);
    EXPECT_EQ(BuildDoubleLineBendAt(joint, &record, P(0, 0, 0), c.lines, &out_), c.status);
    EXPECT_EQ(out_, nullptr);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointBendBodiesTest, BendSitsAtTheJointsPointWithItsPortLines) {
  struct Case {
    const char* name;
    int32_t partCode;
    Point3d ppoint;
    Point3d at;  // where the bend goes
    int32_t material;
  };
  const Point3d meet = P(500, 400, 3000);
  const Case cases[] = {
      {"the joint's point", 45, meet, meet, kPipe},
      {"the meeting point of the routes", 25, P(510, 390, 3000), meet, kPipe},
      {"a refrigerant pair", 45, meet, meet, kPair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint(300);
    Place(joint, c.ppoint, c.partCode);
    JointWorkRecord record = Record(150);
    record.ports[0] = Port(0, c.material, meet, P(-1, 0, 0), 50, 60.5, kGas, kLiquid);
    record.ports[2] = Port(2, c.material, meet, P(0, 1, 0), 50, 60.5, kGas, kLiquid);
    ASSERT_EQ(BuildDoubleLineBend(joint, &record, &out_), 0);

    const Point3d s0 = Add(c.at, P(-300, 0, 0));
    const Point3d s2 = Add(c.at, P(0, 300, 0));
    const int32_t code = c.material == kPair ? 12 : 5;
    ExpectPortLine(record.ports[0], c.at, s0, JsizeRecord{50, 60.5, 300, 0, code, {}}, "port 0");
    ExpectPortLine(record.ports[2], c.at, s2, JsizeRecord{50, 60.5, 300, 0, code, {}}, "port 2");
    const std::vector<Index*> bodies = OfClass(out_, kClassPipe);
    ASSERT_EQ(bodies.size(), c.material == kPair ? 2u : 1u);
    if (c.material == kPair) {
      // The pair's tube ends on the port lines.
      const SCircle2 liquid = CylinderOf(bodies[0]);
      const SCircle2 gas = CylinderOf(bodies[1]);
      const Loc2Record start = Loc2Of(record.ports[0].lineIds[0]);
      ExpectPoint(start.v[0], PointFromArray(gas.s[0].o), "gas start");
      ExpectPoint(start.v[1], PointFromArray(liquid.s[0].o), "liquid start");
      ExpectPoint(start.v[0], Add(s0, P(0, -kLiquid / 2, 0)), "gas beside the centre line");
      const Loc2Record end = Loc2Of(record.ports[2].lineIds[0]);
      ExpectPoint(end.v[0], PointFromArray(gas.s[1].o), "gas end");
      ExpectPoint(end.v[1], PointFromArray(liquid.s[1].o), "liquid end");
      ExpectPoint(end.v[1], Add(s2, P(-kGas / 2, 0, 0)), "liquid beside the centre line");
    } else {
      const SCircle2 cylinder = CylinderOf(bodies[0]);
      ExpectPoint(cylinder.s[0].o, s0, "face 0");
      ExpectPoint(cylinder.s[1].o, s2, "face 1");
    }
    PPoint label{};
    ASSERT_EQ(GetSubrecord(OfClass(out_, kClassPartHead).at(0), kKindPpoint, 1, &label), 0);
    ExpectPoint(label.p, c.at, "label");

    FreeEntityChain(out_);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointBendBodiesTest, BendWithoutAReferencePointBuildsNothing) {
  // The joint carries no ppoint: there is no point to place the bend at.
  Index* joint = Joint(300);
  JointWorkRecord record = Record(0);
  record.ports[0] = Port(0, kPipe, P(0, 0, 0), P(-1, 0, 0), 50, 60.5);
  record.ports[2] = Port(2, kPipe, P(0, 0, 0), P(0, 1, 0), 50, 60.5);
  EXPECT_NE(BuildDoubleLineBend(joint, &record, &out_), 0);
  EXPECT_EQ(out_, nullptr);
}

// ---- Separators ------------------------------------------------------------------------------------

// A refrigerant tee on the x axis at the origin: the pair comes in along -x
// (port 0 lies on +x), goes on along -x (port 1) and branches into port 2
// along `branch`; sizes gas/liquid 15.88/9.52 on the main line, 12.7/6.35
// on the branch.
struct Tee {
  double mainWidth = kGas + kLiquid;
  double branchGas = 12.7;
  double branchLiquid = 6.35;
};

class JointSeparatorTest : public JointBendBodiesTest {
 protected:
  JointWorkRecord TeeRecord(const Point3d& branch, const char* sizeName, double bendRadius = 0) {
    JointWorkRecord record = Record(bendRadius);
    std::snprintf(record.sizeName, sizeof record.sizeName, "%s", sizeName);
    record.ports[0] = Port(0, kPair, P(0, 0, 0), P(1, 0, 0), 15.88, 9.52, kGas, kLiquid);
    record.ports[1] = Port(1, kPair, P(0, 0, 0), P(-1, 0, 0), 15.88, 9.52, kGas, kLiquid);
    record.ports[2] = Port(2, kPair, P(0, 0, 0), branch, 12.7, 6.35, 12.7, 6.35);
    return record;
  }
};

TEST_F(JointSeparatorTest, PlanTeeLaysTheBranchBesideTheMainPairAndBendsItOut) {
  Index* joint = Joint();
  JointWorkRecord record = TeeRecord(P(0, 1, 0), "");
  ASSERT_EQ(BuildRefrigerantSeparatorWith(joint, &record, AddJointPortLines, &out_), 0);

  const Tee tee;
  const double g = 2 * tee.mainWidth;
  const double half = (tee.branchGas + tee.branchLiquid) / 2;  // Y
  const double h = tee.mainWidth / 2;                          // port 1's half width
  const double radius = 4 * half;                              // no bend radius set
  const double m = radius;                                     // right angle: T = R
  const double extra = 3 * g;                                  // no length setting
  // Every port is a pair.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(record.ports[i].lineCode, 12);
  EXPECT_EQ(record.ports[2].lineSize1, 12.7);
  EXPECT_EQ(record.ports[2].lineSize2, 6.35);
  EXPECT_NEAR(record.ports[0].lineLength, m + g + extra, 1e-5);
  EXPECT_NEAR(record.ports[0].lineValue3, m + g + extra, 1e-5);
  EXPECT_NEAR(record.ports[1].lineLength, g, 1e-5);
  EXPECT_NEAR(record.ports[2].lineLength, radius + half + h, 1e-5);
  EXPECT_NEAR(record.ports[2].lineValue3, radius + half + h, 1e-5);

  // Port lines 3, port 1's two straight tubes, port 2's two bends and two
  // straight leads, the header and the label.
  EXPECT_EQ(Count(out_), 11u);
  std::vector<Index*> bodies = OfClass(out_, kClassPipe);
  ASSERT_EQ(bodies.size(), 7u);
  // The header, last built, heads the bodies.
  SRectangle2 header{};
  ASSERT_EQ(GetSubrecord(bodies[0], kKindSrectangle2, 1, &header), 0);
  ExpectPoint(header.s[0].o, P(m + 4 * g, 0, 0), "header upstream face");
  EXPECT_NEAR(header.s[0].r[0], tee.mainWidth, 1e-5);
  EXPECT_NEAR(header.s[0].r[1], kGas, 1e-5);
  // Downstream face: from the outer side of the branch pair (y = Y + h +
  // Y) across to the far side of the main pair (y = -h).
  const double outer = 2 * half + h;
  ExpectPoint(header.s[1].o, P(m + 3 * g, (outer - h) / 2, 0), "header downstream face");
  EXPECT_NEAR(header.s[1].r[0], outer + h, 1e-5);
  EXPECT_NEAR(header.s[1].r[1], kGas, 1e-5);
  ExpectPoint(header.s[0].z, P(-1, 0, 0), "header flow");

  // Port 2's tubes: gas (12.7) off by the liquid's half to +y along the
  // main line and to +x along the branch, liquid the other way.
  struct TubeWant {
    double radius;
    double shift;
  };
  const TubeWant tubes[2] = {{12.7 / 2, 6.35 / 2}, {6.35 / 2, -12.7 / 2}};
  std::vector<SCircle2> bent, lead, straight;
  for (Index* body : bodies) {
    SCircle2 c{};
    if (GetSubrecord(body, kKindScircle2, 1, &c) != 0) continue;
    if (c.l == 3) {
      bent.insert(bent.begin(), c);
    } else if (c.s[1].o[0] < 0) {  // ends past the joint: port 1's run
      straight.insert(straight.begin(), c);
    } else {
      lead.insert(lead.begin(), c);
    }
  }
  ASSERT_EQ(bent.size(), 2u);
  ASSERT_EQ(lead.size(), 2u);
  ASSERT_EQ(straight.size(), 2u);
  const double shift = half + h;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "gas" : "liquid");
    const Point3d s = P(m, shift + tubes[k].shift, 0);
    const Point3d f = P(tubes[k].shift, radius + shift, 0);
    ExpectPoint(bent[k].s[0].o, s, "bend start");
    ExpectPoint(bent[k].s[1].o, f, "bend end");
    EXPECT_DOUBLE_EQ(bent[k].s[0].r[0], tubes[k].radius);
    // The lines of the two ends cross at equal distances: a bend of
    // radius R - shift about the same centre (R, shift + R).
    const double tubeRadius = radius - tubes[k].shift;
    ExpectBentTube(bent[k], s, f, P(-1, 0, 0), P(0, 1, 0), P(radius, shift + radius, 0), tubeRadius, tubes[k].radius,
                   "branch bend");
    EXPECT_EQ(bent[k].s[0].head.atr, 125);
    EXPECT_NE(bent[k].s[0].head.sur & kJointFaceBit, 0u);
    EXPECT_NE(bent[k].s[1].head.atr, 125);
    // The lead from the header's downstream face to the bend start.
    ExpectPoint(lead[k].s[0].o, Add(s, P(extra, 0, 0)), "lead start");
    ExpectPoint(lead[k].s[1].o, s, "lead end");
    EXPECT_EQ(lead[k].l, 1);
    EXPECT_EQ(lead[k].s[1].head.atr, 125);
    EXPECT_NE(lead[k].s[1].head.sur & kJointFaceBit, 0u);
    EXPECT_NE(lead[k].s[0].head.atr, 125);
    // Port 1's straight tube from the header to G past the joint.
    const double mainShift = k == 0 ? kLiquid / 2 : -kGas / 2;
    ExpectPoint(straight[k].s[0].o, P(m + extra, mainShift, 0), "straight start");
    ExpectPoint(straight[k].s[1].o, P(-g, mainShift, 0), "straight end");
  }
  const Loc2Record mainLoc = Loc2Of(record.ports[0].lineIds[0]);
  ExpectPoint(mainLoc.v[0], P(m + 4 * g, kLiquid / 2, 0), "port 0 gas");
  ExpectPoint(mainLoc.v[1], P(m + 4 * g, -kGas / 2, 0), "port 0 liquid");
  const Loc2Record branchLoc = Loc2Of(record.ports[2].lineIds[0]);
  ExpectPoint(branchLoc.v[0], PointFromArray(bent[0].s[1].o), "port 2 gas");
  ExpectPoint(branchLoc.v[1], PointFromArray(bent[1].s[1].o), "port 2 liquid");
  const Loc2Record onLoc = Loc2Of(record.ports[1].lineIds[0]);
  ExpectPoint(onLoc.v[0], PointFromArray(straight[0].s[1].o), "port 1 gas");

  const std::vector<Index*> labels = OfClass(out_, kClassPartHead);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(SheetOf(labels[0]), 8000);
  PPoint point{};
  ASSERT_EQ(GetSubrecord(labels[0], kKindPpoint, 1, &point), 0);
  ExpectPoint(point.p, P(0, 0, 0), "label");
  for (Index* e = out_; e != nullptr; e = e->next) EXPECT_EQ(CountSubrecords(e, kKindGroup), 1);
}

TEST_F(JointSeparatorTest, BranchAngleSetsTheBendAndTheHeaderDistance) {
  const Tee tee;
  const double g = 2 * tee.mainWidth;
  const double half = (tee.branchGas + tee.branchLiquid) / 2;
  const double shift = half + tee.mainWidth / 2;
  const double radius = 4 * half;
  const double r2 = std::sqrt(0.5);
  struct Case {
    const char* name;
    Point3d branch;
  };
  // A branch leaving forward at 45 degrees starts its bend downstream of
  // the joint: M is negative.
  const Case cases[] = {
      {"left", P(0, 1, 0)},
      {"right", P(0, -1, 0)},
      {"forward at 45 degrees", P(-r2, r2, 0)},
      {"backward at 45 degrees", P(r2, -r2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint();
    JointWorkRecord record = TeeRecord(c.branch, "");
    ASSERT_EQ(BuildRefrigerantSeparatorWith(joint, &record, AddJointPortLines, &out_), 0);

    const double side = c.branch.y > 0 ? 1 : -1;
    const double phi = std::acos(c.branch.x) * 180 / kPi;
    const double tangent = radius * std::tan((90 - phi / 2) * kPi / 180);
    // The corner where the branch's centre line crosses the line of its
    // pair beside the main pair.
    const Point3d corner = Scale(c.branch, shift / std::fabs(c.branch.y));
    const double m = corner.x + tangent;
    EXPECT_NEAR(record.ports[2].lineLength, tangent + Length(corner), 1e-5);
    EXPECT_NEAR(record.ports[0].lineLength, m + 4 * g, 1e-5);

    std::vector<SCircle2> bent;
    for (Index* body : OfClass(out_, kClassPipe)) {
      SCircle2 cylinder{};
      if (GetSubrecord(body, kKindScircle2, 1, &cylinder) == 0 && cylinder.l == 3) bent.push_back(cylinder);
    }
    ASSERT_EQ(bent.size(), 2u);
    // Both tubes bend about the centre of the pair's bend, which lies R
    // across from its start beside the main line.
    const Point3d start = P(m, side * shift, 0);
    const Point3d finish = Scale(c.branch, tangent + Length(corner));
    const Point3d centre = Add(start, P(0, side * radius, 0));
    EXPECT_NEAR(Length(Sub(finish, centre)), radius, 1e-5);
    for (const SCircle2& tube : bent) {
      const Point3d t0 = PointFromArray(tube.s[0].o);
      const Point3d t2 = PointFromArray(tube.s[1].o);
      EXPECT_NEAR(t0.x, m, 1e-5);
      const double tubeRadius = Length(Sub(t0, centre));
      EXPECT_NEAR(Length(Sub(t2, centre)), tubeRadius, 1e-5);
      ExpectBentTube(tube, t0, t2, P(-1, 0, 0), c.branch, centre, tubeRadius, tube.s[0].r[0], "branch tube");
    }
    FreeEntityChain(out_);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointSeparatorTest, LengthSettingPlacesTheHeader) {
  const Tee tee;
  const double g = 2 * tee.mainWidth;
  const double radius = 150;  // set on the record
  const double m = radius;
  struct Case {
    const char* sizeName;
    double extra;
  };
  const Case cases[] = {
      {"", 3 * g},           // no setting: between M + 3G and M + 4G
      {"abc", 3 * g},        // no number
      {"300", 300 - g - m},  // reaches 300 upstream
      {"180", 0},            // shorter than M + G: right behind the bends
      {"-40", 3 * g},        // not above 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeName);
    Index* joint = Joint();
    JointWorkRecord record = TeeRecord(P(0, -1, 0), c.sizeName, radius);
    ASSERT_EQ(BuildRefrigerantSeparatorWith(joint, &record, AddJointPortLines, &out_), 0);
    EXPECT_NEAR(record.ports[0].lineLength, m + g + c.extra, 1e-5);
    SRectangle2 header{};
    ASSERT_EQ(GetSubrecord(OfClass(out_, kClassPipe).at(0), kKindSrectangle2, 1, &header), 0);
    EXPECT_NEAR(header.s[0].o[0], m + g + c.extra, 1e-5);
    EXPECT_NEAR(header.s[1].o[0], m + c.extra, 1e-5);
    FreeEntityChain(out_);
    out_ = nullptr;
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointSeparatorTest, RisingBranchLeavesAboveTheMainPair) {
  Index* joint = Joint();
  JointWorkRecord record = TeeRecord(P(0, 0, 1), "0");
  ASSERT_EQ(BuildRefrigerantSeparatorWith(joint, &record, AddJointPortLines, &out_), 0);
  const Tee tee;
  const double g = 2 * tee.mainWidth;
  const double half = tee.branchGas / 2;  // the larger half diameter
  const double h = kGas / 2;
  const double radius = 4 * half;
  const double m = radius;
  const double extra = 3 * g;
  EXPECT_NEAR(record.ports[2].lineLength, radius + half + h, 1e-5);
  EXPECT_NEAR(record.ports[0].lineLength, m + g + extra, 1e-5);

  std::vector<SCircle2> bent;
  SRectangle2 header{};
  for (Index* body : OfClass(out_, kClassPipe)) {
    SCircle2 c{};
    if (GetSubrecord(body, kKindScircle2, 1, &c) == 0 && c.l == 3) bent.insert(bent.begin(), c);
    if (CountSubrecords(body, kKindSrectangle2) == 1) {
      ASSERT_EQ(GetSubrecord(body, kKindSrectangle2, 1, &header), 0);
    }
  }
  ASSERT_EQ(bent.size(), 2u);
  // The branch rises Y + h above the main line, its pair laid across y as
  // the main pair is.
  const double rise = half + h;
  const double shifts[2] = {6.35 / 2, -12.7 / 2};
  for (int k = 0; k < 2; ++k) {
    ExpectPoint(bent[k].s[0].o, P(m, shifts[k], rise), "bend start");
    ExpectPoint(bent[k].s[1].o, P(0, shifts[k], radius + rise), "bend end");
    ExpectBentTube(bent[k], P(m, shifts[k], rise), P(0, shifts[k], radius + rise), P(-1, 0, 0), P(0, 0, 1),
                   P(radius, shifts[k], radius + rise), radius, bent[k].s[0].r[0], "rising bend");
  }
  // The header's downstream face stands from the top of the branch pair
  // down to the bottom of the main pair, as wide as the widest pair.
  const double top = rise + half;
  ExpectPoint(header.s[1].o, P(m + extra, 0, (top - kGas / 2) / 2), "header downstream face");
  EXPECT_NEAR(header.s[1].r[1], top + kGas / 2, 1e-5);
  EXPECT_NEAR(header.s[1].r[0], tee.mainWidth, 1e-5);
}

TEST_F(JointSeparatorTest, RefusedLayoutsBuildNothing) {
  struct Case {
    const char* name;
    Point3d mainAway;  // where port 0's route goes from the joint
    Point3d branch;
    bool port3;
    Point3d third;
  };
  const Case cases[] = {
      {"outlets in line with the inlet", P(1, 0, 0), P(-1, 0, 0), false, {}},
      {"only vertical ports besides the run", P(0, 0, -1), P(0, 0, 1), false, {}},
      {"vertical branch with plan ports at an angle", P(1, 0, 0), P(0, 0, 1), true, P(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* joint = Joint();
    JointWorkRecord record = TeeRecord(c.branch, "");
    record.ports[0] = Port(0, kPair, P(0, 0, 0), c.mainAway, 15.88, 9.52, kGas, kLiquid);
    if (c.port3) record.ports[3] = Port(3, kPair, P(0, 0, 0), c.third, 12.7, 6.35, 12.7, 6.35);
    EXPECT_EQ(BuildRefrigerantSeparatorWith(joint, &record, AddJointPortLines, &out_), kSeparatorShape);
    EXPECT_EQ(out_, nullptr);
    FreeEntityChain(joint_);
    joint_ = nullptr;
  }
}

TEST_F(JointSeparatorTest, PortLinesRunFromTheJointToTheTubeEnds) {
  Index* joint = Joint();
  Place(joint, P(0, 0, 0), 46);
  JointWorkRecord record = TeeRecord(P(0, 1, 0), "");
  ASSERT_EQ(BuildRefrigerantSeparator(joint, &record, &out_), 0);
  const Tee tee;
  const double g = 2 * tee.mainWidth;
  const double half = (tee.branchGas + tee.branchLiquid) / 2;
  const double shift = half + tee.mainWidth / 2;
  const double radius = 4 * half;
  const double upstream = radius + 4 * g;
  ExpectPortLine(record.ports[0], P(0, 0, 0), P(upstream, 0, 0), JsizeRecord{15.88, 9.52, upstream, 0, 12, {}},
                 "port 0");
  ExpectPortLine(record.ports[1], P(0, 0, 0), P(-g, 0, 0), JsizeRecord{15.88, 9.52, g, 0, 12, {}}, "port 1");
  ExpectPortLine(record.ports[2], P(0, 0, 0), P(0, radius + shift, 0),
                 JsizeRecord{12.7, 6.35, radius + shift, 0, 12, {}}, "port 2");
  // Every port line knows where its gas and liquid tubes end.
  const Loc2Record branch = Loc2Of(record.ports[2].lineIds[0]);
  ExpectPoint(branch.v[0], P(6.35 / 2, radius + shift, 0), "port 2 gas");
  ExpectPoint(branch.v[1], P(-12.7 / 2, radius + shift, 0), "port 2 liquid");
  const Loc2Record on = Loc2Of(record.ports[1].lineIds[0]);
  ExpectPoint(on.v[0], P(-g, kLiquid / 2, 0), "port 1 gas");
  ExpectPoint(on.v[1], P(-g, -kGas / 2, 0), "port 1 liquid");
  // The label names the gas and liquid sizes from the inlet to the
  // outlets, cut to 50 bytes of Shift_JIS.
  const std::vector<Index*> labels = OfClass(out_, kClassPartHead);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(NameOf(labels[0]), "セパレータ(ガス)15.88->15.88+12.7(液)9.52->9.52+6.");
}

TEST_F(JointSeparatorTest, PortLineFailureLeavesNothing) {
  Index* joint = Joint();
  JointWorkRecord record = TeeRecord(P(0, 1, 0), "");
  EXPECT_EQ(BuildRefrigerantSeparatorWith(joint, &record, FailingPortLines, &out_), kStubFailure);
  EXPECT_EQ(out_, nullptr);
}

}  // namespace
