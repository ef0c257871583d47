// The rungs of cable tray runs and fittings.
#include "convert_arch_elec/tray_rungs.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "convert_arch_elec/cable_duct_bodies.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "geometry/outline_pieces.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/segments.h"
#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace pointops;

namespace {

constexpr int kTrayRungsBendRounded = 1;
constexpr int kTrayRungsBendChamfered = 2;
constexpr int kTrayRungsBendSquare = 3;
// Half length of the perpendiculars whose crossing is a bend centre, beyond
// the legs' own lengths.
constexpr double kBendReach = 1000.0;

// What a rung builder stops at when the next rung would pass kMaxTrayRungs
// (a store status no store call gives).
constexpr DbStatus kRungLimitReached = -1;

// A rung count worked out from the sizes, as an int: past the rung limit
// it stays just past it (the builder stops there), below -1 it is -1 (no
// rungs either way), so that no size of the text leaves the int range.
int RungCountOf(double n) {
  if (n > kMaxTrayRungs) return kMaxTrayRungs + 1;
  if (n < -1.0) return -1;
  return static_cast<int>(n);
}

// What every rung builder reads.
struct RungJob {
  const std::vector<Point3d>& q;
  const CableWayAttribute& way;
  Point3d up;  // R: the tray's up (across the bend plane of vertical elbows)
  int layer;
  Index* chain = nullptr;
  int made = 0;          // rungs made so far
  bool tooMany = false;  // a rung beyond kMaxTrayRungs was asked for

  double w() const { return way.width; }
  double s() const { return way.sideWidth; }
  double r() const { return way.bendRadius; }
  double L() const { return way.endLength; }
  double p() const { return way.rungPitch; }
  double rw() const { return way.rungWidth; }
  double rh() const { return way.rungHeight; }
  Point3d u(int i) const { return UnitOrZero(q[i]); }
};

SRectangle2 RungBox(const Point3d& a, const Point3d& b, const Point3d& widthDir, const Point3d& axis) {
  SRectangle2 box{};
  SetBoxSection(a, widthDir, axis, 0.0, 0.0, &box.s[0]);
  SetBoxSection(b, widthDir, axis, 0.0, 0.0, &box.s[1]);
  return box;
}

// The rung entity of the box as it stands, in front of job.chain.
DbStatus CreateRungEntity(const SRectangle2& box, RungJob& job) {
  if (job.made >= kMaxTrayRungs) {
    job.tooMany = true;
    return kRungLimitReached;
  }
  Index* e = nullptr;
  DbStatus status = CreateEntity(kClassSurface, job.layer, 1, 1, &e);
  if (status != kDbOk) return status;
  const double width = box.s[0].r[0];
  const double height = box.s[0].r[1];
  if (width > 0.0 && height > 0.0) {
    SRectangle2 solid = box;
    for (int k = 0; k < 4; ++k) solid.l[k] = kJointStraight;
    status = AddSubrecords(e, kKindSrectangle2, {&solid});
  } else if (width > 0.0 || height > 0.0) {
    SLine2 band{};
    for (int k = 0; k < 2; ++k) {
      const SRectangle& s = box.s[k];
      Point3d first = PointFromArray(s.x);
      // Always 0 (a unit vector of the cross product).
      if (!(width > 0.0)) (void)PerpendicularToBoth(PointFromArray(s.x), PointFromArray(s.z), &first);
      PointToArray(PointFromArray(s.o), band.s[k].o);
      PointToArray(first, band.s[k].x);
      PointToArray(PointFromArray(s.z), band.s[k].z);
      band.s[k].w = width > 0.0 ? width : height;
    }
    band.l[0] = band.l[1] = kJointStraight;
    status = AddSubrecords(e, kKindSline2, {&band});
  } else {
    PLine line{};
    for (int i = 0; i < 3; ++i) {
      line.s[i] = box.s[0].o[i];
      line.e[i] = box.s[1].o[i];
    }
    status = AddSubrecords(e, kKindPline, {&line});
  }
  if (status != kDbOk) {
    FreeEntity(e);
    return status;
  }
  LinkEntityChain(&job.chain, e);
  ++job.made;
  return kDbOk;
}

DbStatus MakeRung(SRectangle2 box, double width, double height, RungJob& job) {
  for (SRectangle& s : box.s) {
    s.r[0] = width;
    s.r[1] = height;
  }
  return CreateRungEntity(box, job);
}

DbStatus MakeJobRung(const SRectangle2& box, RungJob& job) { return MakeRung(box, job.rw(), job.rh(), job); }

// A rung across the leg of port P, `c` inside it (negative: the end
// length), reaching `d` either side (negative: from rail to rail).
SRectangle2 PortRungBox(const Point3d& port, const RungJob& job, double c = -1.0, double d = -1.0) {
  if (c < 0.0) c = job.L();
  if (d < 0.0) d = job.w() / 2.0 - job.s();
  const Point3d along = UnitOrZero(port);
  Point3d axis{};
  UnitCrossProduct(along, job.up, &axis);
  const Point3d g = Sub(port, Scale(along, c));
  return RungBox(Sub(g, Scale(axis, d)), Add(g, Scale(axis, d)), along, axis);
}

// A rung across the leg of P from the far rail to the edge of the opening
// towards P2, `c` inside P.
SRectangle2 BranchRungBox(const Point3d& port, const Point3d& towards, double c, const RungJob& job) {
  if (c < 0.0) c = job.L();
  const Point3d along = UnitOrZero(port);
  const Point3d axis = UnitOrZero(towards);
  const Point3d g = Sub(port, Scale(along, c));
  return RungBox(Sub(g, Scale(axis, job.w() / 2.0 - job.s())), Add(g, Scale(axis, job.w() / 2.0)), along, axis);
}

// The rung of a bend at the angle (degrees) from `inner` to `outer` from C.
DbStatus RadialRung(const Point3d& centre, double angleDeg, double inner, double outer, RungJob& job) {
  const double a = DegToRad(angleDeg);
  const Point3d dir{std::cos(a), std::sin(a), 0.0};
  Point3d widthDir{};
  UnitCrossProduct(dir, job.up, &widthDir);
  return MakeJobRung(RungBox(Add(centre, Scale(dir, inner)), Add(centre, Scale(dir, outer)), widthDir, dir), job);
}

// The two ends of the chamfer line of the corner between legs p1 and p2.
void GetChamferLine(const Point3d& p1, const Point3d& p2, const RungJob& job, Point3d* x1, Point3d* x2) {
  const Point3d u1 = UnitOrZero(p1), u2 = UnitOrZero(p2);
  *x1 = Add(Sub(p1, Scale(u1, job.L())), Scale(u2, job.w() / 2.0));
  *x2 = Add(Sub(p2, Scale(u2, job.L())), Scale(u1, job.w() / 2.0));
  if (job.s() > 0.0) {
    const Point3d shift = Scale(UnitOrZero(Scale(Add(*x1, *x2), 0.5)), job.s());
    *x1 = Sub(*x1, shift);
    *x2 = Sub(*x2, shift);
  }
}

// Moves the end of the edge nearer to where it meets the corner between
// legs p1 and p2: the inner arc (rounded) or the chamfer line (chamfered).
void ClipAtCorner(const Point3d& p1, const Point3d& p2, const Point3d& side, const RungJob& job, Point3d edge[2]) {
  Point3d hit{};
  if (job.way.bendForm == kTrayRungsBendRounded) {
    double start = 0.0, end = 0.0;
    Point3d centre{};
    if (GetBendCentre(p1, p2, side, job.up, job.L(), &start, &end, &centre) != 0) return;
    Point3d second{};
    if (ArcLineIntersection(centre, job.r() + job.s(), DegToRad(start), DegToRad(end), edge[0], edge[1], &hit,
                            &second) != 1) {
      return;
    }
  } else if (job.way.bendForm == kTrayRungsBendChamfered) {
    Point3d x1{}, x2{};
    GetChamferLine(p1, p2, job, &x1, &x2);
    if (LineLineIntersect2D(edge[0], edge[1], x1, x2, DegToRad(0.1), &hit) != 0) return;
  } else {
    return;
  }
  Point3d& end = Distance2D(hit, edge[0]) <= Distance2D(hit, edge[1]) ? edge[0] : edge[1];
  end = Point3d{hit.x, hit.y, end.z};
}

// A rung along a run, at the mouth of a branch, from `from` to `to` (width
// rw along `widthDir`), its long edges clipped at the corners listed.
struct Corner {
  Point3d p1, p2, side;
};
DbStatus ClippedRung(const Point3d& from, const Point3d& to, const Point3d& widthDir, const Corner* corners,
                     int cornerCount, const Point3d& reference, RungJob& job) {
  const Point3d half = Scale(widthDir, job.rw() / 2.0);
  Point3d edges[2][2] = {{Add(from, half), Add(to, half)}, {Sub(from, half), Sub(to, half)}};
  for (int c = 0; c < cornerCount; ++c) {
    for (auto& edge : edges) ClipAtCorner(corners[c].p1, corners[c].p2, corners[c].side, job, edge);
  }
  const Point3d axis = UnitOrZero(Sub(to, from));
  if (job.rw() < 1.0) return MakeRung(RungBox(edges[0][0], edges[0][1], widthDir, axis), 0.0, job.rh(), job);
  SRectangle2 box{};
  for (int k = 0; k < 2; ++k) {
    const Point3d centre = Scale(Add(edges[0][k], edges[1][k]), 0.5);
    const Point3d across = UnitOrZero(Sub(edges[0][k], edges[1][k]));
    Point3d sectionAxis{};
    UnitCrossProduct(across, reference, &sectionAxis);
    SetBoxSection(centre, across, sectionAxis, GetDistance3D(edges[0][k], edges[1][k]), job.rh(), &box.s[k]);
  }
  return CreateRungEntity(box, job);
}

// The corner rung at the mouth of branch leg a of a tee or cross, between
// the corners of legs 3 and a and of legs 1 and a; b the up reference.
DbStatus CornerRung(int a, int b, RungJob& job) {
  const auto& q = job.q;
  const Point3d ua = job.u(a);
  const Point3d off = Scale(ua, (job.w() + job.rw()) / 2.0);
  const Point3d from = Sub(Add(q[3], off), Scale(job.u(3), job.L()));
  const Point3d to = Sub(Add(q[1], off), Scale(job.u(1), job.L()));
  const Corner corners[2] = {{q[3], q[a], q[b]}, {q[1], q[a], q[b]}};
  return ClippedRung(from, to, Neg(ua), corners, 2, UnitOrZero(q[b]), job);
}

bool MakePortRungs(std::initializer_list<int> ports, RungJob& job) {
  for (int i : ports) {
    if (MakeJobRung(PortRungBox(job.q[i], job), job) != kDbOk) return false;
  }
  return true;
}

// Branch positions along leg 1, measured inward from Q1, centred on Q0.
std::vector<double> BranchPositions(const RungJob& job) {
  const int n = CountBranchRungs(job.way);
  const double d = Length(job.q[1]);
  std::vector<double> positions;
  for (int j = 0; j < n; ++j) positions.push_back(d - (n - 1) * job.p() / 2.0 + j * job.p());
  return positions;
}

// Rungs on leg 2 of an elbow: whole part of (w + r) / p - 0.5.
int ElbowLegRungs(const RungJob& job) {
  if (job.p() < 1.0) return 0;
  return RungCountOf(std::floor((job.w() + job.r()) / job.p() - 0.5));
}

int StraightRungs(RungJob& job) {
  const Point3d along = job.u(1);
  const Point3d across = job.u(2);
  Point3d widthDir{};
  // Always 0 (a unit vector of the cross product).
  (void)PerpendicularToBoth(job.u(3), across, &widthDir);
  const double length = Length(job.q[1]);
  const double d = job.w() / 2.0 - job.s();
  for (double t = job.L(); t + job.rw() / 2.0 < length; t += job.p()) {
    const Point3d at = Scale(along, t);
    if (MakeJobRung(RungBox(Sub(at, Scale(across, d)), Add(at, Scale(across, d)), widthDir, across), job) != kDbOk) {
      return 0;
    }
  }
  return 1;
}

int ElbowRungsForm3(RungJob& job) {
  const auto& q = job.q;
  if (!MakePortRungs({1, 2}, job)) return 0;
  if (MakeJobRung(PortRungBox(q[1], job, job.L() + job.r() - job.rw() / 2.0), job) != kDbOk) return 0;
  const int n = ElbowLegRungs(job);
  for (int k = 1; k <= n; ++k) {
    const double g = job.L() + k * job.p();
    const SRectangle2 box =
        g <= Length(q[2]) - job.w() / 2.0 ? PortRungBox(q[2], job, g) : BranchRungBox(q[2], q[1], g, job);
    if (MakeJobRung(box, job) != kDbOk) return 0;
  }
  return 1;
}

int ElbowRungs(RungJob& job) {
  const auto& q = job.q;
  if (!MakePortRungs({1, 2}, job)) return 0;
  const Point3d u1 = job.u(1), u2 = job.u(2);
  const Point3d off = Scale(u1, (job.w() + job.rw()) / 2.0);
  const Point3d from = Add(Sub(q[0], Scale(u2, job.w() / 2.0 - job.s())), off);
  const Point3d to = Add(Sub(q[2], Scale(u2, job.L())), off);
  const Corner corner{q[1], q[2], q[3]};
  if (ClippedRung(from, to, Neg(u1), &corner, 1, job.up, job) != kDbOk) return 0;
  const int n = ElbowLegRungs(job);
  for (int k = 1; k <= n; ++k) {
    if (MakeJobRung(BranchRungBox(q[2], q[1], job.L() + k * job.p(), job), job) != kDbOk) return 0;
  }
  return 1;
}

// Evenly spread angles from start to end (one at start for a count of 1).
double SpreadAngle(double start, double end, int i, int n) {
  return n == 1 ? start : start + i * (end - start) / (n - 1);
}

int BendRungs(RungJob& job) {
  const int n = job.way.rungCount;
  if (n < 1) return 0;
  double start = 0.0, end = 0.0;
  Point3d centre{};
  if (GetBendCentre(job.q[1], job.q[2], job.q[0], job.up, job.L(), &start, &end, &centre) != 0) return 0;
  for (int i = 0; i < n; ++i) {
    if (RadialRung(centre, SpreadAngle(start, end, i, n), job.r() + job.s(), job.w() - job.s() + job.r(), job) !=
        kDbOk) {
      return 0;
    }
  }
  return 1;
}

int TeeRungsForm3(RungJob& job) {
  const auto& q = job.q;
  if (!MakePortRungs({1, 2, 3}, job)) return 0;
  if (MakeJobRung(PortRungBox(q[2], job, job.L() + job.r() - job.rw() / 2.0), job) != kDbOk) return 0;
  const double d = Length(q[1]);
  for (double l : BranchPositions(job)) {
    const bool mouth = std::fabs(l - d) < job.w() / 2.0 - job.s() - job.rw() / 2.0;
    if (MakeJobRung(mouth ? BranchRungBox(q[1], q[2], l, job) : PortRungBox(q[1], job, l), job) != kDbOk) return 0;
  }
  return 1;
}

int TeeRungs(RungJob& job) {
  if (!MakePortRungs({1, 2, 3}, job)) return 0;
  if (CornerRung(2, 4, job) != kDbOk) return 0;
  for (double l : BranchPositions(job)) {
    if (MakeJobRung(BranchRungBox(job.q[1], job.q[2], l, job), job) != kDbOk) return 0;
  }
  return 1;
}

// The four port rungs of a cross: all are made, the last one decides.
bool CrossPortRungs(RungJob& job) {
  DbStatus status = kDbOk;
  for (int i = 1; i <= 4; ++i) status = MakeJobRung(PortRungBox(job.q[i], job), job);
  return status == kDbOk;
}

int CrossRungsForm3(RungJob& job) {
  const auto& q = job.q;
  if (!CrossPortRungs(job)) return 0;
  for (int leg : {2, 4}) {
    if (MakeJobRung(PortRungBox(q[leg], job, job.L() + job.r() - job.rw() / 2.0), job) != kDbOk) return 0;
  }
  const double d = Length(q[1]);
  for (double l : BranchPositions(job)) {
    const bool mouth = std::fabs(l - d) < job.w() / 2.0 - job.s() - job.rw() / 2.0;
    const double span = mouth ? job.w() / 2.0 : job.w() / 2.0 - job.s();
    if (MakeJobRung(PortRungBox(q[1], job, l, span), job) != kDbOk) return 0;
  }
  return 1;
}

int CrossRungs(RungJob& job) {
  if (!CrossPortRungs(job)) return 0;
  for (int leg : {2, 4}) {
    if (CornerRung(leg, 5, job) != kDbOk) return 0;
  }
  for (double l : BranchPositions(job)) {
    if (MakeJobRung(PortRungBox(job.q[1], job, l, job.w() / 2.0), job) != kDbOk) return 0;
  }
  return 1;
}

int CurvedTeeRungs(RungJob& job) {
  const auto& q = job.q;
  if (MakeJobRung(PortRungBox(q[2], job), job) != kDbOk) return 0;
  double start = 0.0, end = 0.0;
  Point3d centre{};
  if (GetBendCentre(q[1], q[2], q[0], job.up, job.L(), &start, &end, &centre) != 0) return 0;
  const double radius = job.s() + job.r();
  const Point3d u1 = job.u(1), u2 = job.u(2);
  Point3d x1{}, x2{}, spare{};
  if (ArcLineIntersection(centre, radius, DegToRad(start), DegToRad(end), q[1], q[0], &x1, &spare) != 1) {
    x1 = Sub(q[1], Scale(u1, job.L()));
  }
  if (job.rw() < 1.0) {
    return MakeRung(RungBox(x1, Neg(x1), u2, Neg(u1)), 0.0, job.rh(), job) == kDbOk ? 1 : 0;
  }
  const Point3d shift = Scale(u2, job.rw());
  if (ArcLineIntersection(centre, radius, DegToRad(start), DegToRad(end), Add(q[1], shift), Add(q[0], shift), &x2,
                          &spare) != 1) {
    return 1;
  }
  const double width = GetDistance3D(x1, x2);
  SRectangle2 box{};
  const auto section = [&](const Point3d& a, const Point3d& b, SRectangle* s) {
    const Point3d across = UnitOrZero(Sub(b, a));
    Point3d axis{};
    // Always 0 (a unit vector of the cross product).
    (void)PerpendicularToBoth(across, job.up, &axis);
    SetBoxSection(Scale(Add(a, b), 0.5), across, axis, width, job.rh(), s);
  };
  section(x1, x2, &box.s[0]);
  const auto mirrored = [&](const Point3d& x) {
    Point3d foot{};
    double d = 0.0;
    DistanceToLine2D(q[0], q[2], x, &foot, &d);
    return Sub(x, Scale(u1, 2.0 * d));
  };
  section(mirrored(x1), mirrored(x2), &box.s[1]);
  return CreateRungEntity(box, job) == kDbOk ? 1 : 0;
}

int VerticalElbowRungs(RungJob& job) {
  const int n = job.way.rungCount;
  if (n < 1) return 0;
  double start = 0.0, end = 0.0;
  Point3d centre{};
  if (GetBendCentre(job.q[1], job.q[2], job.q[0], job.up, job.L(), &start, &end, &centre) != 0) return 1;
  const double e = job.way.fitting == 7 ? job.r() + job.way.height - job.rh() / 2.0 : job.r() + job.rh() / 2.0;
  const double d = job.w() / 2.0 - job.s();
  for (int i = 0; i < n; ++i) {
    const double a = DegToRad(SpreadAngle(start, end, i, n));
    const Point3d dir{std::cos(a), std::sin(a), 0.0};
    const Point3d at = Add(centre, Scale(dir, e));
    Point3d widthDir{};
    UnitCrossProduct(job.up, dir, &widthDir);
    if (MakeJobRung(RungBox(Sub(at, Scale(job.up, d)), Add(at, Scale(job.up, d)), widthDir, job.up), job) != kDbOk) {
      break;  // the rungs made so far stay
    }
  }
  return 1;
}

int JointRung(RungJob& job) {
  if (job.way.rungCount < 1) return 0;
  double start = 0.0, end = 0.0;
  Point3d centre{};
  if (GetBendCentre(job.q[1], job.q[2], job.q[0], job.up, job.L(), &start, &end, &centre) != 0) return 0;
  double angle = 0.0, supplement = 0.0;
  VertexAngle2D(job.q[1], job.q[2], job.q[0], &angle, &supplement);
  const double phi = std::fmin(angle, supplement);
  // Legs in one line leave no joint to put a rung in.
  if (!(phi > kParallelTolerance)) return 0;
  const double f = job.r() / (2.0 * std::tan(phi / 2.0));
  const double outer = job.w() / std::cos(phi / 2.0) + f - job.s();
  return RadialRung(centre, (start + end) / 2.0, job.s() + f, outer, job) == kDbOk ? 1 : 0;
}

void ReportNoPitch(const CableWayAttribute& way) {
  const std::string line = std::string(JpEn("ケーブルラックの子桁ピッチ", "A cable tray rung pitch of ")) +
                           std::to_string(way.rungPitch) +
                           JpEn("では子桁を配置できません。子桁なしで変換します。",
                                " places no rungs. The tray is converted without rungs.");
  MBarAddText("%s", line.c_str());
}

void ReportTooManyRungs() {
  const std::string line = std::string(JpEn("ケーブルラックの子桁が", "A cable tray would get more than ")) +
                           std::to_string(kMaxTrayRungs) +
                           JpEn("本を超えます。子桁なしで変換します。", " rungs. The tray is converted without rungs.");
  MBarAddText("%s", line.c_str());
}

}  // namespace

int CountBranchRungs(const CableWayAttribute& way) {
  if (way.rungPitch < 1) return 0;
  return RungCountOf(std::ceil((way.width + 2.0 * way.bendRadius) / way.rungPitch - 1.0));
}

int GetBendCentre(const Point3d& p1, const Point3d& p2, const Point3d& side, const Point3d& up, double distance,
                  double* start, double* end, Point3d* centre) {
  const Point3d u1 = UnitOrZero(p1), u2 = UnitOrZero(p2);
  const Point3d a1 = Sub(p1, Scale(u1, distance));
  const Point3d a2 = Sub(p2, Scale(u2, distance));
  Point3d n1{}, n2{};
  // Always 0 (a unit vector of the cross product).
  (void)PerpendicularToBoth(u1, up, &n1);
  (void)PerpendicularToBoth(u2, up, &n2);
  // The perpendiculars reach both ways: which side of each leg the centre
  // lies on depends on the turn of the bend.
  const double reach = kBendReach + Length(p1) + Length(p2);
  const int result = SegmentSegmentClosest(Sub(a1, Scale(n1, reach)), Add(a1, Scale(n1, reach)),
                                           Sub(a2, Scale(n2, reach)), Add(a2, Scale(n2, reach)), centre);
  if (result != 0) return result;
  double first = NormalizeAngleDeg(PointAngleDeg(a1, *centre));
  double last = NormalizeAngleDeg(PointAngleDeg(a2, *centre));
  double toward = NormalizeAngleDeg(PointAngleDeg(side, *centre));
  if (last < first) last += 360.0;
  if (toward < first) toward += 360.0;
  if (toward > last) {
    const double a = NormalizeAngleDeg(PointAngleDeg(a2, *centre));
    double b = NormalizeAngleDeg(PointAngleDeg(a1, *centre));
    if (b < a) b += 360.0;
    first = a;
    last = b;
  }
  *start = first;
  *end = last;
  return 0;
}

int BuildCableTrayRungs(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                        Index** chain) {
  // In doubles: the widths are any 32-bit values of the text.
  if (static_cast<double>(way.width) - 2.0 * way.sideWidth < 1.0) return 0;
  int (*builder)(RungJob&) = nullptr;
  int upIndex = 3;
  const bool square = way.bendForm == kTrayRungsBendSquare;
  switch (way.fitting) {
    case 1:
      if (way.rungPitch < 1) {
        ReportNoPitch(way);
        return kTrayRungsNoPitch;
      }
      builder = StraightRungs;
      break;
    case 2:
      builder = square ? ElbowRungsForm3 : ElbowRungs;
      break;
    case 3:
      builder = BendRungs;
      break;
    case 4:
      builder = square ? TeeRungsForm3 : TeeRungs;
      upIndex = 4;
      break;
    case 5:
      builder = square ? CrossRungsForm3 : CrossRungs;
      upIndex = 5;
      break;
    case 6:
      builder = CurvedTeeRungs;
      break;
    case 7:
    case 8:
      builder = VerticalElbowRungs;
      break;
    case 12:
      builder = JointRung;
      break;
    default:
      return 0;
  }
  if (q.size() < static_cast<size_t>(upIndex) + 1) return 0;
  RungJob job{q, way, UnitOrZero(q[upIndex]), layer};
  const int built = builder(job);
  if (job.tooMany) {
    FreeEntityChain(job.chain);
    ReportTooManyRungs();
    return kTrayRungsTooMany;
  }
  if (built != 1) {
    FreeEntityChain(job.chain);
    return 0;
  }
  const int f = way.fitting;
  if ((f >= 1 && f <= 6) || f == 12) {
    // Down to the bottom of the tray.
    const Point3d down = Scale(UnitOrZero(q.back()), -(static_cast<double>(way.height) - way.rungHeight) / 2.0);
    for (Index* e = job.chain; e != nullptr; e = e->next) AddOffsetToEntity(e, 1, &down);
  }
  if (colour > 0) {
    const int32_t word = colour;
    for (Index* e = job.chain; e != nullptr; e = e->next) {
      if (AddSubrecords(e, kKindColor, {&word}) != kDbOk) {
        FreeEntityChain(job.chain);
        return 0;
      }
    }
  }
  if (job.chain != nullptr) LinkEntityChain(chain, job.chain);
  return 1;
}
