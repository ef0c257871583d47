// S-ducts and beam wraps: the offset bends measured against the geometry
// of two opposite bends between parallel ducts, the radius rules, the box
// that stands in when the offset cannot be bent, where the fitting sits
// along the main route, the port lines and the entity chain handed back,
// the level-change mark, and the refusals; every body piece, drawn from
// its records, closes up and faces out. One S-duct is also built
// through the work record preparation and the builder dispatch.
#include "solids/fittings/s_duct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/connection_path.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kSDuctType = 1008;
constexpr int kBeamWrapType = 1009;
constexpr int kRectMaterial = 101;
constexpr double kFlange = 25.0;  // "DChaba1": flange width of sides up to 450
constexpr uint32_t kJointFaceBit = 1u << 30;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }
Point3d Add(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Sub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const Point3d& a) { return std::sqrt(Dot(a, a)); }

void ExpectAt(const double got[3], const Point3d& want, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}

bool IsJointFace(const SRectangle& face) { return face.head.atr == 125 && (face.head.sur & kJointFaceBit) != 0; }

std::vector<SRectangle2> Pieces(const Index* duct) {
  std::vector<SRectangle2> out(CountSubrecords(duct, kKindSrectangle2));
  for (size_t n = 0; n < out.size(); ++n) {
    EXPECT_EQ(GetSubrecord(duct, kKindSrectangle2, static_cast<int32_t>(n + 1), &out[n]), 0);
  }
  return out;
}

SRectangle Plate(const Index* duct, int n) {
  SRectangle plate{};
  EXPECT_EQ(GetSubrecord(duct, kKindSrectangle, n, &plate), 0);
  return plate;
}

// What the surface of a body says: how many of its edges are not used
// exactly once each way (a hole, a face turned over, a fold), and the
// volume it encloses, positive when its faces face out.
struct Closure {
  int badEdges = 0;
  double volume = 0.0;
};

// Faces as corner lists, counter-clockwise seen from the side they face;
// corners closer than 0.01 are one point.
Closure CheckClosure(const std::vector<std::vector<Point3d>>& faces) {
  std::vector<Point3d> points;
  const auto weld = [&points](const Point3d& p) {
    for (size_t n = 0; n < points.size(); ++n) {
      if (Len(Sub(points[n], p)) <= 0.01) return static_cast<int>(n);
    }
    points.push_back(p);
    return static_cast<int>(points.size() - 1);
  };
  Closure out;
  std::map<std::pair<int, int>, int> uses;
  const Point3d origin = faces.front().front();
  for (const std::vector<Point3d>& face : faces) {
    std::vector<int> loop;
    for (const Point3d& p : face) {
      const int id = weld(p);
      if (loop.empty() || loop.back() != id) loop.push_back(id);
    }
    while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    for (size_t k = 0; k < loop.size(); ++k) ++uses[{loop[k], loop[(k + 1) % loop.size()]}];
    for (size_t k = 1; k + 1 < face.size(); ++k) {
      const Point3d p = Sub(face[0], origin), q = Sub(face[k], origin), r = Sub(face[k + 1], origin);
      out.volume += Dot(p, P(q.y * r.z - q.z * r.y, q.z * r.x - q.x * r.z, q.x * r.y - q.y * r.x)) / 6.0;
    }
  }
  for (const auto& [edge, n] : uses) {
    const auto back = uses.find({edge.second, edge.first});
    if (n != 1 || back == uses.end() || back->second != 1) ++out.badEdges;
  }
  return out;
}

// The surface of one body piece as it is drawn: its two end rectangles,
// and each side between the paths of its two corners (the connection path
// of the side's edge mode and value, at a chord of 10), cut into triangles
// by the share of each path's length walked. Faces turn counter-clockwise
// seen from outside when the piece does not fold.
Closure Surface(const SRectangle2& piece) {
  Point3d corners[2][4];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& end = piece.s[k];
    RectCornersInFrame(PointFromArray(end.o), PointFromArray(end.x), PointFromArray(end.z), end.r[0], end.r[1],
                       corners[k]);
  }
  std::vector<Point3d> paths[4];
  for (int i = 0; i < 4; ++i) {
    Point3d points[kConnectionPathMaxPoints];
    const int n =
        ConnectionPathPoints(corners[0][i], PointFromArray(piece.s[0].z), PointFromArray(piece.s[0].o), corners[1][i],
                             PointFromArray(piece.s[1].z), PointFromArray(piece.s[1].o), piece.r[i], piece.l[i], 10.0,
                             TessellationSettings{}, UnitMatrix, UnitMatrix, points, nullptr);
    paths[i].assign(points, points + std::max(n, 0));
  }
  // Whether the corners turn counter-clockwise about the direction of travel.
  const Point3d d = PointFromArray(piece.s[0].z);
  const Point3d a = Sub(corners[0][1], corners[0][0]), b = Sub(corners[0][2], corners[0][1]);
  const bool ccw = Dot(P(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x), d) > 0.0;

  std::vector<std::vector<Point3d>> faces;
  for (int k = 0; k < 2; ++k) {
    std::vector<Point3d> end(corners[k], corners[k] + 4);
    // The first end faces back along the body, the second on along it.
    if ((k == 0) == ccw) std::reverse(end.begin(), end.end());
    faces.push_back(end);
  }
  const auto shares = [](const std::vector<Point3d>& path) {
    std::vector<double> walked(path.size(), 0.0);
    for (size_t n = 1; n < path.size(); ++n) walked[n] = walked[n - 1] + Len(Sub(path[n], path[n - 1]));
    for (double& w : walked) w = walked.back() > 0.0 ? w / walked.back() : 0.0;
    return walked;
  };
  for (int i = 0; i < 4; ++i) {
    const std::vector<Point3d>& pa = paths[i];
    const std::vector<Point3d>& pb = paths[(i + 1) % 4];
    const std::vector<double> sa = shares(pa), sb = shares(pb);
    size_t j = 0, m = 0;
    while (j + 1 < pa.size() || m + 1 < pb.size()) {
      const bool alongA = m + 1 >= pb.size() || (j + 1 < pa.size() && sa[j + 1] <= sb[m + 1]);
      std::vector<Point3d> t = {pa[j], pb[m], alongA ? pa[j + 1] : pb[m + 1]};
      if (!ccw) std::swap(t[1], t[2]);
      faces.push_back(t);
      (alongA ? j : m) += 1;
    }
  }
  return CheckClosure(faces);
}

int32_t ClassOf(const Index* e) {
  int32_t classNo = 0;
  GetEntityClass(e, &classNo);
  return classNo;
}

class SDuctTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetIniDouble("DChaba1", kFlange);
    SetDuctTypeKind(kSDuctType, 8);
    SetDuctTypeKind(kBeamWrapType, 9);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Loose(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);
    JktypeRecord jktype{};
    jktype.dat[3] = kRectMaterial;
    ASSERT_EQ(AddSubrecords(fitting_, kKindJktype, {&jktype}), 0);
    SetService(1);  // a supply service
    work_.ductType = kSDuctType;
  }
  void TearDown() override {
    FreeEntityChain(out_);
    FreeEntityChain(chain_);
    for (Index* e : loose_) FreeEntity(e);
    DrawingFixture::TearDown();
  }

  // A numbered entity outside the store, freed with the fixture.
  Index* Loose(int classNo) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    loose_.push_back(e);
    return e;
  }

  void SetService(int service) {
    ZflagRecord zflag{};
    zflag.dat[0] = service;
    ASSERT_EQ(SetSubrecords(fitting_, kKindZflag, {&zflag}), 0);
  }

  // The main route starts at the fitting at the origin and runs back to
  // -x; the other route is parallel to it, moved by `shift`, and ends at
  // x = 1000. Widths lie along y, heights along z.
  void SetRoutes(const Point3d& shift, double w2 = 400, double h2 = 200) {
    RouteRecord& r0 = work_.routes[kMainRouteSlot];
    r0.routeId = 1;
    r0.centreLine[0] = r0.line2[0] = P(0, 0, 0);
    r0.centreLine[1] = r0.line2[1] = P(-1000, 0, 0);
    r0.direction = P(1, 0, 0);
    r0.portWidth = 400;
    r0.portHeight = 200;
    r0.widthLine.direction = P(0, 1, 0);
    r0.heightLine.direction = P(0, 0, 1);
    RouteRecord& r2 = work_.routes[kBranchRouteSlot];
    r2.routeId = 2;
    r2.centreLine[0] = r2.line2[0] = Add(P(3000, 0, 0), shift);
    r2.centreLine[1] = r2.line2[1] = Add(P(1000, 0, 0), shift);
    r2.direction = P(1, 0, 0);
    r2.portWidth = w2;
    r2.portHeight = h2;
    r2.widthLine.direction = P(0, 1, 0);
    r2.heightLine.direction = P(0, 0, 1);
    r2.refAxis = P(0, 1, 0);
  }

  // The duct entity of the chain handed back (behind the two port lines).
  Index* Duct() const {
    for (Index* e = out_; e != nullptr; e = e->next) {
      if (ClassOf(e) == kClassDuct) return e;
    }
    return nullptr;
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  Index* chain_ = nullptr;
  std::vector<Index*> loose_;
  TempFolder temp_;
};

// ---- S-duct --------------------------------------------------------------------------------------

TEST_F(SDuctTest, VerticalOffsetTakesTwoBendsOfTheLargestRadiusThatFits) {
  // 1000 along the main route and 300 up: the heights lie along the
  // offset. Body from (25, 0, 0) to (975, 0, 300); with the half chord h
  // and half the rise (150), the offset depth is t = h^2 / 150.
  SetRoutes(P(0, 0, 300));
  work_.param[0] = 1000;
  ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), 0);

  const Point3d p0 = P(kFlange, 0, 0), p1 = P(1000 - kFlange, 0, 300), m = P(500, 0, 150);
  const double h2 = 475.0 * 475.0 + 150.0 * 150.0;
  const double t = h2 / 150.0;
  EXPECT_DOUBLE_EQ(work_.param[6], 0.0);  // both radii equal
  EXPECT_NEAR(work_.param[7], t - 100.0, 1e-6);

  // Chain: port line of the other route, of the main route, the duct.
  ASSERT_NE(out_, nullptr);
  ASSERT_NE(out_->next, nullptr);
  ASSERT_NE(out_->next->next, nullptr);
  EXPECT_EQ(out_->next->next->next, nullptr);  // no mark asked
  Index* duct = out_->next->next;
  EXPECT_EQ(ClassOf(duct), kClassDuct);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*duct));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], EntityIdOf(*out_));
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*out_->next));
  int32_t layer = 0, mode = 0, modeNo = 0;
  ASSERT_EQ(GetEntityLayer(duct, &layer), 0);
  ASSERT_EQ(GetEntityMode(duct, &mode, &modeNo), 0);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(modeNo, 8);
  EXPECT_EQ(CountSubrecords(duct, kKindGroup), 1);

  // Port lines: 500 into the body, the sizes as measured along the offset.
  const struct {
    const Index* line;
    Point3d from, to;
  } ports[] = {{out_->next, P(500, 0, 0), P(0, 0, 0)}, {out_, P(500, 0, 300), P(1000, 0, 300)}};
  for (const auto& port : ports) {
    PLine line{};
    JsizeRecord sizes{};
    ASSERT_EQ(GetSubrecord(port.line, kKindPline, 1, &line), 0);
    ASSERT_EQ(GetSubrecord(port.line, kKindJsize, 1, &sizes), 0);
    ExpectAt(line.s, port.from, "port line start");
    ExpectAt(line.e, port.to, "port line end");
    EXPECT_EQ(sizes.size1, 200);
    EXPECT_EQ(sizes.size2, 400);
  }

  // Flange plates at the two ends, 400 wide along the flange axis.
  ExpectAt(Plate(duct, 1).o, P(0, 0, 0), "plate 1");
  ExpectAt(Plate(duct, 2).o, P(1000, 0, 300), "plate 2");
  EXPECT_DOUBLE_EQ(Plate(duct, 1).r[0], 450);

  // Two collars, then the bends P0 -> M -> P1.
  const std::vector<SRectangle2> pieces = Pieces(duct);
  ASSERT_EQ(pieces.size(), 4u);
  const SRectangle2& b1 = pieces[2];
  const SRectangle2& b2 = pieces[3];
  ExpectAt(b1.s[0].o, p0, "bend 1 start");
  ExpectAt(b1.s[1].o, m, "bend 1 end");
  ExpectAt(b2.s[0].o, m, "bend 2 start");
  ExpectAt(b2.s[1].o, p1, "bend 2 end");
  for (const SRectangle2* b : {&b1, &b2}) {
    // Arc edges on the outer side of each bend, of the radius plus the
    // smaller width; the inner edges, whose lines meet beyond the bend's
    // ends, run straight.
    for (int side : {0, 1}) {
      EXPECT_EQ(b->l[side], 1);
      EXPECT_EQ(b->r[side], 0.0);
    }
    for (int side : {2, 3}) {
      EXPECT_EQ(b->l[side], 4);
      EXPECT_NEAR(b->r[side], t - 100.0 + 200.0, 1e-6);
    }
    EXPECT_EQ(b->s[0].r[0], 200);
    EXPECT_EQ(b->s[1].r[1], 400);
  }
  // The middle section: its cross axis square to the chord, its direction
  // along the chord (the S is point-symmetric about M).
  const Point3d chord = Sub(p1, p0);
  const Point3d v = PointFromArray(b1.s[1].x);
  const Point3d n2 = PointFromArray(b1.s[1].z);
  EXPECT_NEAR(Dot(v, chord), 0.0, 1e-6);
  EXPECT_NEAR(Dot(n2, chord) / Len(chord), 1.0, 1e-9);
  ExpectAt(b2.s[0].x, P(-v.x, -v.y, -v.z), "bend 2 axis at M");
  ExpectAt(b2.s[1].x, P(0, 0, -1), "bend 2 axis at P1");
  // Only the faces that meet at M continue into each other.
  EXPECT_FALSE(IsJointFace(b1.s[0]));
  EXPECT_TRUE(IsJointFace(b1.s[1]));
  EXPECT_TRUE(IsJointFace(b2.s[0]));
  EXPECT_FALSE(IsJointFace(b2.s[1]));
}

TEST_F(SDuctTest, RadiusRules) {
  // A level offset of 600 sideways: the widths lie along the offset and
  // the offset depth is t = (475^2 + 300^2) / 300 = 1052.08.
  struct Case {
    double rule;
    int32_t status;
    double radius;  // of both bends
    int32_t edge;   // edge mode of the outer sides (2, 3) of the bends
  };
  const Case cases[] = {
      {1.5, 0, 400, 4},                  // (1.5 - 0.5) times the width
      {60, 0, 60, 4},                    // the radius itself
      {-1, 0, 0, 2},                     // sharp: square corners
      {20, kOffsetBadRadiusRule, 0, 0},  // between the two ranges
      {0.4, kOffsetBadRadiusRule, 0, 0},
      {1000, kOffsetBendTooLarge, 0, 0},  // 1000 + 200 > t
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    work_ = FittingWorkRecord{};
    work_.ductType = kSDuctType;
    SetRoutes(P(0, 600, 0));
    work_.param[0] = 1000;
    work_.param[1] = c.rule;
    ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), c.status);
    if (c.status != 0) {
      EXPECT_EQ(out_, nullptr);
      continue;
    }
    EXPECT_DOUBLE_EQ(work_.param[6], 0.0);
    EXPECT_DOUBLE_EQ(work_.param[7], c.radius);
    const std::vector<SRectangle2> pieces = Pieces(Duct());
    ASSERT_EQ(pieces.size(), 4u);
    for (int n : {2, 3}) {
      EXPECT_EQ(pieces[n].l[0], 1);  // inner sides straight
      EXPECT_EQ(pieces[n].l[2], c.edge);
      if (c.edge == 4) {
        EXPECT_DOUBLE_EQ(pieces[n].r[2], 400 + c.radius);
      }
      EXPECT_EQ(pieces[n].s[0].r[0], 400);  // widths along the offset
    }
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(SDuctTest, EveryBodyPieceIsClosedAndFacesOut) {
  // Small drops like those of a supply main running under a beam, and the
  // other bend forms. Every piece drawn from its records must close up
  // (every edge used twice, once each way) with a positive volume; the two
  // bends together hold about the duct's section times the chord between
  // the flanges.
  struct Case {
    const char* what;
    Point3d shift;
    double length;
    double rule;
  };
  const Case cases[] = {
      {"80 down over 800, no radius handed over", P(0, 0, -80), 800, 0.5},
      {"250 down over 800, no radius handed over", P(0, 0, -250), 800, 0.5},
      {"300 up, the largest radius", P(0, 0, 300), 1000, 0},
      {"600 aside, radius 400", P(0, 600, 0), 1000, 1.5},
      {"250 down, sharp bends", P(0, 0, -250), 800, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    work_.ductType = kSDuctType;
    SetRoutes(c.shift);
    work_.param[0] = c.length;
    work_.param[1] = c.rule;
    ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), 0);
    const std::vector<SRectangle2> pieces = Pieces(Duct());
    ASSERT_EQ(pieces.size(), 4u);  // two collars, two bends
    double bends = 0.0;
    for (size_t n = 0; n < pieces.size(); ++n) {
      SCOPED_TRACE(n);
      const Closure check = Surface(pieces[n]);
      EXPECT_EQ(check.badEdges, 0);
      EXPECT_GT(check.volume, 0.0);
      if (n >= 2) bends += check.volume;
    }
    const double chord = Len(Sub(P(c.length - kFlange, c.shift.y, c.shift.z), P(kFlange, 0, 0)));
    EXPECT_NEAR(bends / (400.0 * 200.0 * chord), 1.0, 0.05);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(SDuctTest, OneBoxWhenTheOffsetCannotBeBent) {
  struct Case {
    const char* what;
    Point3d shift;
    double w2;
    double length;
    Point3d p1;     // end of the box (flange inner point of the other end)
    double width1;  // box size along y at its second face
  };
  const Case cases[] = {
      {"other size", P(0, 0, 300), 300, 1000, P(975, 0, 300), 300},
      {"in line", P(0, 0, 0), 400, 1000, P(975, 0, 0), 400},
      {"oblique", P(0, 300, 300), 400, 1000, P(975, 300, 300), 400},
      // Too short for any bend: the offset's own box, sizes averaged.
      {"shallow", P(0, 200, 0), 400, 100, P(75, 200, 0), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    work_.ductType = kSDuctType;
    SetRoutes(c.shift, c.w2);
    work_.param[0] = c.length;
    work_.param[7] = 99;
    ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), 0);
    EXPECT_DOUBLE_EQ(work_.param[7], 0.0);
    const std::vector<SRectangle2> pieces = Pieces(Duct());
    ASSERT_EQ(pieces.size(), 3u);
    const SRectangle2& box = pieces[2];
    EXPECT_EQ(box.l[0], 5);
    ExpectAt(box.s[0].o, P(kFlange, 0, 0), "box start");
    ExpectAt(box.s[1].o, c.p1, "box end");
    EXPECT_EQ(box.s[1].r[0], c.width1);
    EXPECT_FALSE(IsJointFace(box.s[0]) || IsJointFace(box.s[1]));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(SDuctTest, SharpBendsAlsoTakeAnObliqueOffset) {
  SetRoutes(P(0, 300, 300));
  work_.param[0] = 1000;
  work_.param[1] = -1;
  ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), 0);
  const std::vector<SRectangle2> pieces = Pieces(Duct());
  ASSERT_EQ(pieces.size(), 4u);
  const Point3d m = P(500, 150, 150);
  ExpectAt(pieces[2].s[1].o, m, "meeting point");
  ExpectAt(pieces[3].s[1].o, P(975, 300, 300), "bend 2 end");
  ExpectAt(pieces[2].s[0].x, P(0, 1, 0), "offset axis: the flange axis");
  // The middle section stays square: its axes are unit vectors, at right
  // angles to each other.
  const Point3d v = PointFromArray(pieces[2].s[1].x);
  const Point3d n2 = PointFromArray(pieces[2].s[1].z);
  EXPECT_NEAR(Len(v), 1.0, 1e-9);
  EXPECT_NEAR(Len(n2), 1.0, 1e-9);
  EXPECT_NEAR(Dot(v, n2), 0.0, 1e-9);
  EXPECT_GT(n2.x, 0.0);  // still running on along the duct
  // Turned about the offset axis into the plane of that axis and the
  // chord (normal E x chord = (300, 0, -950)).
  EXPECT_NEAR(Dot(n2, P(300, 0, -950)), 0.0, 1e-6);
}

TEST_F(SDuctTest, WhereTheOffsetSitsAlongTheMainRoute) {
  struct Case {
    double length;
    double centred;
    Point3d plate1, plate2;
  };
  const Case cases[] = {
      {1000, 0, P(0, 0, 0), P(1000, 0, 300)},    // from the fitting point on
      {1000, 1, P(-500, 0, 0), P(500, 0, 300)},  // centred on it
      {-1000, 0, P(-1000, 0, 0), P(0, 0, 300)},  // backwards: main end at L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length + c.centred);
    work_ = FittingWorkRecord{};
    work_.ductType = kSDuctType;
    SetRoutes(P(0, 0, 300));
    work_.param[0] = c.length;
    work_.param[8] = c.centred;
    ASSERT_EQ(BuildSDuct(fitting_, &work_, &out_), 0);
    ExpectAt(Plate(Duct(), 1).o, c.plate1, "main end");
    ExpectAt(Plate(Duct(), 2).o, c.plate2, "other end");
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// Two parallel duct routes 150 apart in height, as the conversion leaves
// them, built through the work record preparation and the dispatch; the
// duct runs along +y so that the mark is turned a quarter round.
TEST_F(SDuctTest, ThroughTheDispatchWithItsLevelChangeMark) {
  SetMaterialClass(kRectMaterial, 3, 0xF00);
  SetKanzaiFlags(kRectMaterial, kKanzaiDuctKaku);
  auto route = [&](const Point3d& from, const Point3d& to, const Index* startsAt) {
    Index* r = Loose(kClassRoute);
    loose_.pop_back();  // owned by the conversion chain
    ZflagRecord zflag{};
    JktypeRecord jktype{};
    jktype.dat[3] = kRectMaterial;
    KsizehiRecord sizes{};
    sizes.ksize[0] = 400;
    sizes.ksize[1] = 200;
    EXPECT_EQ(AddSubrecords(r, kKindZflag, {&zflag}), 0);
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jktype}), 0);
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&sizes}), 0);
    const Point3d lines[4][2] = {{from, to},
                                 {from, to},
                                 {Add(from, P(200, 0, 0)), Add(from, P(-200, 0, 0))},
                                 {Add(from, P(0, 0, 100)), Add(from, P(0, 0, -100))}};
    for (const auto& l : lines) {
      PLine line{};
      PointToArray(l[0], line.s);
      PointToArray(l[1], line.e);
      EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    }
    BidxRecord bidx{};
    bidx.ino[2] = startsAt != nullptr ? EntityIdOf(*startsAt) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    LinkEntityChain(&chain_, r);
    return r;
  };
  Index* mainRoute = route(P(0, 0, 0), P(0, -1000, 0), fitting_);
  Index* otherRoute = route(P(0, 3000, -150), P(0, 1000, -150), nullptr);
  MkanRecord mkan{};
  mkan.kanidx = EntityIdOf(*mainRoute);
  ASSERT_EQ(AddSubrecords(fitting_, kKindMkan, {&mkan}), 0);
  MkanRecord ekan{};
  ekan.kanidx = EntityIdOf(*otherRoute);
  ASSERT_EQ(AddSubrecords(fitting_, kKindEkan, {&ekan}), 0);
  DuctRecord duct{};
  duct.type = kSDuctType;
  duct.para[0] = 1000;
  duct.para[10] = 1;
  ASSERT_EQ(AddSubrecords(fitting_, kKindDuct, {&duct}), 0);

  // Supply: the far end lies lower, "DN"; return air: "UP", mirrored.
  struct Case {
    int service;
    const char* word;
    bool mirrored;
  };
  for (const Case& c : {Case{1, "DN 150", false}, Case{30, "UP 150", true}}) {
    SCOPED_TRACE(c.service);
    SetService(c.service);
    FittingWorkRecord work{};
    ASSERT_EQ(PrepareFittingWorkRecord(fitting_, &chain_, &work), 0);
    ASSERT_EQ(RunFittingBuilder(fitting_, &chain_, &work, &out_), 0);

    // Port lines, the duct, four step lines and the value text.
    std::vector<Index*> chain;
    for (Index* e = out_; e != nullptr; e = e->next) chain.push_back(e);
    ASSERT_EQ(chain.size(), 8u);
    EXPECT_EQ(ClassOf(chain[2]), kClassDuct);
    EXPECT_EQ(work.mainEntityId, EntityIdOf(*chain[2]));
    ExpectAt(Plate(chain[2], 1).o, P(0, 0, 0), "main end");
    ExpectAt(Plate(chain[2], 2).o, P(0, 1000, -150), "other end");
    EXPECT_EQ(Pieces(chain[2]).size(), 4u);  // two collars, two bends
    const double h2 = 475.0 * 475.0 + 75.0 * 75.0;
    EXPECT_NEAR(work.param[7], h2 / 75.0 - 100.0, 1e-6);

    // The step symbol (mark length: the bends' 400, plan distance 1000),
    // turned to the duct's 90 degrees about the middle (0, 500, -75).
    const double a = 400, b = 1000;
    const double s = c.mirrored ? -1 : 1;  // the return service reads the other way
    std::vector<Point3d> local = {
        {-b / 3, s * a / 6, 0}, {-b / 6, s * a / 6, 0}, {b / 6, -s * a / 6, 0}, {b / 3, -s * a / 6, 0}};
    local.push_back(
        {local[3].x + b / 12 * std::cos(2.6179938783333334), local[3].y + b / 12 * std::sin(2.6179938783333334), 0});
    for (int n = 0; n < 4; ++n) {
      const Index* line = chain[6 - n];  // made first, put in front
      EXPECT_EQ(ClassOf(line), kClassLine);
      int32_t mode = 0, modeNo = 0;
      ASSERT_EQ(GetEntityMode(line, &mode, &modeNo), 0);
      EXPECT_EQ(modeNo, 21);
      PLine l{};
      ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &l), 0);
      for (int end = 0; end < 2; ++end) {
        Point3d q = local[n + end];
        if (c.mirrored) q.x = -q.x;
        ExpectAt(end == 0 ? l.s : l.e, P(-q.y, 500 + q.x, -75), "line " + std::to_string(n), 1e-4);
      }
    }
    PText text{};
    ASSERT_EQ(GetSubrecord(chain[7], kKindPtext, 1, &text), 0);
    EXPECT_EQ(std::string(text.text != nullptr ? text.text : ""), c.word);
    DbFree(text.text);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(SDuctTest, BuildersAreRegisteredForTheirKinds) {
  work_.ductType = kSDuctType;
  const FittingBuilderEntry* row = FindFittingBuilder(&work_, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildSDuct);
  work_.ductType = kBeamWrapType;
  row = FindFittingBuilder(&work_, kFittingSolidForm);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->build, &BuildBeamWrapDuct);
}

// ---- Beam wrap -----------------------------------------------------------------------------------

TEST_F(SDuctTest, BeamWrapGoesUnderTheBeamAndBack) {
  // 2000 long about the fitting point, a middle part of 600 at 300 below.
  SetRoutes(P(0, 0, 0));
  work_.ductType = kBeamWrapType;
  work_.param[0] = 2000;
  work_.param[1] = 600;
  work_.param[3] = -300;
  work_.param[10] = 1;
  ASSERT_EQ(BuildBeamWrapDuct(fitting_, &work_, &out_), 0);

  // Each offset: from (-975, 0, 0) to (-300, 0, -300), rise 300: radius
  // h^2 / 150 - 100 with the half chord h.
  const double h2 = 337.5 * 337.5 + 150.0 * 150.0;
  EXPECT_NEAR(work_.param[6], h2 / 150.0 - 100.0, 1e-6);
  EXPECT_NEAR(work_.param[7], h2 / 150.0 - 100.0, 1e-6);

  Index* duct = Duct();
  ASSERT_NE(duct, nullptr);
  ExpectAt(Plate(duct, 1).o, P(-1000, 0, 0), "first end");
  ExpectAt(Plate(duct, 2).o, P(1000, 0, 0), "second end");
  const std::vector<SRectangle2> pieces = Pieces(duct);
  ASSERT_EQ(pieces.size(), 7u);  // two collars, four bends, the middle part
  const struct {
    Point3d from, to;
    bool joint0, joint1;
  } expected[] = {{P(-975, 0, 0), P(-637.5, 0, -150), false, true},
                  {P(-637.5, 0, -150), P(-300, 0, -300), true, true},
                  {P(300, 0, -300), P(637.5, 0, -150), true, true},
                  {P(637.5, 0, -150), P(975, 0, 0), true, false},
                  {P(-300, 0, -300), P(300, 0, -300), true, true}};
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const SRectangle2& piece = pieces[n + 2];
    ExpectAt(piece.s[0].o, expected[n].from, "start");
    ExpectAt(piece.s[1].o, expected[n].to, "end");
    EXPECT_EQ(IsJointFace(piece.s[0]), expected[n].joint0);
    EXPECT_EQ(IsJointFace(piece.s[1]), expected[n].joint1);
    EXPECT_EQ(piece.l[0], 1);  // the middle part, and the inner sides of the bends
    EXPECT_EQ(piece.l[2], n < 4 ? 4 : 1);
    const Closure check = Surface(piece);
    EXPECT_EQ(check.badEdges, 0);
    EXPECT_GT(check.volume, 0.0);
  }

  // The mark behind the duct: the dip symbol and "DN 300", not numbered
  // apart from the duct chain's own numbering.
  std::vector<Index*> chain;
  for (Index* e = out_; e != nullptr; e = e->next) chain.push_back(e);
  ASSERT_EQ(chain.size(), 10u);  // 2 port lines, duct, 6 lines, text
  EXPECT_EQ(chain[2], duct);
  PText text{};
  ASSERT_EQ(GetSubrecord(chain[9], kKindPtext, 1, &text), 0);
  EXPECT_EQ(std::string(text.text != nullptr ? text.text : ""), "DN 300");
  DbFree(text.text);
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[0], EntityIdOf(*chain[1]));
}

TEST_F(SDuctTest, BeamWrapRefusals) {
  const double slope = 0.2 * 3.141592653589793 / 180.0;
  struct Case {
    const char* what;
    Point3d direction;
    double rise;
    bool anyFailure;  // the exact status is the vector routine's
  };
  const Case cases[] = {
      {"sloping", P(std::cos(slope), 0, std::sin(slope)), -300, false},
      {"vertical", P(0, 0, 1), -300, false},
      {"no rise", P(1, 0, 0), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    SetRoutes(P(0, 0, 0));
    work_.ductType = kBeamWrapType;
    work_.routes[kMainRouteSlot].direction = c.direction;
    work_.param[0] = 2000;
    work_.param[1] = 600;
    work_.param[3] = c.rise;
    const int32_t status = BuildBeamWrapDuct(fitting_, &work_, &out_);
    if (c.anyFailure) {
      EXPECT_NE(status, 0);
    } else {
      EXPECT_EQ(status, kBeamWrapRouteNotLevel);
    }
    EXPECT_EQ(out_, nullptr);
  }
}

}  // namespace
