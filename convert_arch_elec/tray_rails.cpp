// The side rails of cable tray runs and fittings.
#include "convert_arch_elec/tray_rails.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "convert_arch_elec/cable_duct_bodies.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/segments.h"
#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace pointops;

namespace {

constexpr int32_t kSideNone = 0;
// A bend form that keeps the side joint type handed to the writer.
constexpr int kKeepType = -1;
// No second radius: the writer takes the first plus the rail's thickness.
constexpr double kNoRadius = -1.0;
// The straight ends of cross and particular-tee corners.
constexpr double kFixedCornerEnd = 150.0;
// Shortest end length that splits a band into straight pieces.
constexpr double kShortestBandLeg = 0.1;

int32_t TypeOfBendForm(int bendForm) {
  switch (bendForm) {
    case 1:
      return kJointGivenBend;
    case 2:
      return kJointStraight;
    case 3:
      return kJointCorner;
    default:
      return kSideNone;
  }
}

// The writing context of one fitting: its rails collect in `chain`.
struct RailSink {
  int layer;
  Index* chain;
};

// A rail between two points with the given end axes; its width runs across
// the axis (`acrossA`, `acrossB`).
SRectangle2 MakeRail(const Point3d& a, const Point3d& axisA, const Point3d& acrossA, const Point3d& b,
                     const Point3d& axisB, const Point3d& acrossB, double side, double height) {
  SRectangle2 rail{};
  SetBoxSection(a, acrossA, axisA, side, height, &rail.s[0]);
  SetBoxSection(b, acrossB, axisB, side, height, &rail.s[1]);
  return rail;
}

// Width direction of a rail end: across the end's axis, level with `up`.
Point3d TrayRailsAcross(const Point3d& up, const Point3d& axis) {
  Point3d w{};
  // Always 0 (a unit vector of the cross product).
  (void)PerpendicularToBoth(up, axis, &w);
  return w;
}

SRectangle2 MakeLevelRail(const Point3d& a, const Point3d& axisA, const Point3d& b, const Point3d& axisB,
                          const Point3d& up, const CableWayAttribute& way) {
  return MakeRail(a, axisA, TrayRailsAcross(up, axisA), b, axisB, TrayRailsAcross(up, axisB), way.sideWidth,
                  way.height);
}

void SetRailSides(int32_t type, SRectangle2* rail) {
  for (int k = 0; k < 4; ++k) {
    rail->l[k] = type;
    rail->r[k] = 0.0;
  }
}

DbStatus StoreEntity(int32_t kind, const void* record, RailSink& sink) {
  Index* e = nullptr;
  DbStatus status = CreateEntity(kClassSurface, sink.layer, 1, 1, &e);
  if (status != kDbOk) return status;
  status = AddSubrecords(e, kind, {record});
  if (status != kDbOk) {
    FreeEntity(e);
    return status;
  }
  LinkEntityChain(&sink.chain, e);
  return kDbOk;
}

// The band of a side width of 0: each end's section line stands across the
// end's width, as high as the rail.
SLine2 RailBoxToPlate(const SRectangle2& rail) {
  SLine2 band{};
  for (int k = 0; k < 2; ++k) {
    const SRectangle& s = rail.s[k];
    Point3d first{};
    // Always 0 (a unit vector of the cross product).
    (void)PerpendicularToBoth(PointFromArray(s.x), PointFromArray(s.z), &first);
    SLine2Section& b = band.s[k];
    PointToArray(PointFromArray(s.o), b.o);
    PointToArray(first, b.x);
    PointToArray(PointFromArray(s.z), b.z);
    b.w = s.r[1];
  }
  band.l[0] = band.l[1] = kJointStraight;
  return band;
}

// Straight pieces: a leg of `endLength` from each end along its axis and a
// middle joining their inner ends with upright sections.
DbStatus WriteChamferedRailBox(SRectangle2 rail, int32_t type, double endLength, RailSink& sink) {
  if (!(endLength > 0.0)) {
    SetRailSides(type, &rail);
    return StoreEntity(kKindSrectangle2, &rail, sink);
  }
  const SRectangle& s1 = rail.s[0];
  const SRectangle& s2 = rail.s[1];
  const Point3d inner1 = Add(PointFromArray(s1.o), Scale(PointFromArray(s1.z), endLength));
  const Point3d inner2 = Sub(PointFromArray(s2.o), Scale(PointFromArray(s2.z), endLength));
  SRectangle2 pieces[3]{};
  // The first leg, then the middle, then the second leg.
  pieces[0].s[0] = pieces[0].s[1] = s1;
  PointToArray(inner1, pieces[0].s[1].o);
  pieces[2].s[0] = pieces[2].s[1] = s2;
  PointToArray(inner2, pieces[2].s[0].o);
  Point3d up{};
  // Always 0 (a unit vector of the cross product).
  (void)PerpendicularToBoth(PointFromArray(s1.x), PointFromArray(s1.z), &up);
  const Point3d axis = UnitOrZero(Sub(inner2, inner1));
  Point3d across{};
  RotateVector90AboutAxis(up, axis, &across);
  SetBoxSection(inner1, across, axis, s1.r[0], s1.r[1], &pieces[1].s[0]);
  SetBoxSection(inner2, across, axis, s1.r[0], s1.r[1], &pieces[1].s[1]);
  for (SRectangle2& piece : pieces) SetRailSides(kJointStraight, &piece);
  Index* e = nullptr;
  DbStatus status = CreateEntity(kClassSurface, sink.layer, 1, 1, &e);
  if (status != kDbOk) return status;
  status = AddSubrecords(e, kKindSrectangle2, {&pieces[0], &pieces[1], &pieces[2]});
  if (status != kDbOk) {
    FreeEntity(e);
    return status;
  }
  LinkEntityChain(&sink.chain, e);
  return kDbOk;
}

DbStatus WriteRailBox(SRectangle2 rail, int bendForm, int32_t type, double a, double b, double c, RailSink& sink) {
  if (bendForm != kKeepType) type = TypeOfBendForm(bendForm);
  SetRailSides(type, &rail);
  switch (type) {
    case kJointStraight:
      return WriteChamferedRailBox(rail, kJointStraight, c, sink);
    case kJointGivenBend:
    case kJointLargestBend:
      MarkBendSideRadii(a, b == kNoRadius ? a + rail.s[0].r[0] : b, &rail);
      [[fallthrough]];
    case kJointCorner:
      return StoreEntity(kKindSrectangle2, &rail, sink);
    default:
      return kDbOk;  // this rail is not written
  }
}

DbStatus WriteRailPlates(const SRectangle2& rail, int bendForm, int32_t type, double a, double b, double c,
                         RailSink& sink) {
  if (bendForm != kKeepType) type = TypeOfBendForm(bendForm);
  SLine2 band = RailBoxToPlate(rail);
  band.l[0] = band.l[1] = type;
  switch (type) {
    case kJointStraight: {
      if (!(c >= kShortestBandLeg)) return StoreEntity(kKindSline2, &band, sink);
      SLine2 legs[2] = {band, band};
      const Point3d inner1 = Add(PointFromArray(band.s[0].o), Scale(PointFromArray(band.s[0].z), c));
      const Point3d inner2 = Sub(PointFromArray(band.s[1].o), Scale(PointFromArray(band.s[1].z), c));
      legs[0].s[1] = band.s[0];
      PointToArray(inner1, legs[0].s[1].o);
      legs[1].s[0] = band.s[1];
      PointToArray(inner2, legs[1].s[0].o);
      SLine2 middle = band;
      PointToArray(inner1, middle.s[0].o);
      PointToArray(inner2, middle.s[1].o);
      for (const SLine2* piece : {&legs[0], &middle, &legs[1]}) {
        const DbStatus status = StoreEntity(kKindSline2, piece, sink);
        if (status != kDbOk) return status;
      }
      return kDbOk;
    }
    case kJointCorner:
      return StoreEntity(kKindSline2, &band, sink);
    case kJointGivenBend:
    case kJointLargestBend: {
      if (b == kNoRadius) {
        band.r[0] = band.r[1] = a;
      } else {
        // The shorter edge of the band is the inside of the bend.
        const auto edge = [&](double sign) {
          Point3d p[2];
          for (int k = 0; k < 2; ++k) {
            p[k] = Add(PointFromArray(band.s[k].o), Scale(PointFromArray(band.s[k].x), sign * band.s[k].w / 2.0));
          }
          return GetDistance3D(p[0], p[1]);
        };
        const bool upperShorter = edge(1.0) < edge(-1.0);
        band.r[0] = upperShorter ? a : b;
        band.r[1] = upperShorter ? b : a;
      }
      return StoreEntity(kKindSline2, &band, sink);
    }
    default:
      return kDbOk;
  }
}

// A rail written by the side width: a box, or a band when the side width is 0.
DbStatus WriteRail(const SRectangle2& rail, const CableWayAttribute& way, int bendForm, int32_t type, double a,
                   double b, double c, RailSink& sink) {
  if (way.sideWidth >= 1) return WriteRailBox(rail, bendForm, type, a, b, c, sink);
  return WriteRailPlates(rail, bendForm, type, a, b, c, sink);
}

// A straight rail written as it is (all sides straight).
DbStatus WriteDirect(SRectangle2 rail, const CableWayAttribute& way, RailSink& sink) {
  SetRailSides(kJointStraight, &rail);
  if (way.sideWidth >= 1) return StoreEntity(kKindSrectangle2, &rail, sink);
  const SLine2 band = RailBoxToPlate(rail);
  return StoreEntity(kKindSline2, &band, sink);
}

double HalfGap(const CableWayAttribute& way) { return (way.width - way.sideWidth) / 2.0; }

int StraightRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const Point3d up = UnitOrZero(q[3]);
  const Point3d across = Scale(UnitOrZero(q[2]), HalfGap(way));
  const Point3d axis = UnitOrZero(q[1]);
  for (double sign : {-1.0, 1.0}) {
    const Point3d off = Scale(across, sign);
    const SRectangle2 rail = MakeLevelRail(Add(q[0], off), axis, Add(q[1], off), axis, up, way);
    if (WriteDirect(rail, way, sink) != kDbOk) return 0;
  }
  return 1;
}

// Elbows and horizontal free-angle joints: an inner and an outer rail
// between the two ports.
int ElbowRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const double g = HalfGap(way);
  const Point3d up = UnitOrZero(q[3]);
  const Point3d axis1 = Neg(UnitOrZero(q[1]));
  const Point3d axis2 = UnitOrZero(q[2]);
  const Point3d n1 = TrayRailsAcross(up, axis1);
  const Point3d n2 = TrayRailsAcross(up, axis2);
  Point3d a[2] = {Add(q[1], Scale(n1, g)), Add(q[2], Scale(n2, g))};
  Point3d b[2] = {Sub(q[1], Scale(n1, g)), Sub(q[2], Scale(n2, g))};
  Point3d meet{};
  if (SegmentSegmentClosest(a[0], a[1], b[0], b[1], &meet) == 0) std::swap(a[1], b[1]);
  if (GetDistance3D(a[0], a[1]) > GetDistance3D(b[0], b[1])) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
  }
  const SRectangle2 inner = MakeLevelRail(a[0], axis1, a[1], axis2, up, way);
  const SRectangle2 outer = MakeLevelRail(b[0], axis1, b[1], axis2, up, way);
  const double r = way.bendRadius;
  const double endLength = way.endLength;
  struct RailCall {
    int32_t type;
    double a;
    double c;
  } calls[2];
  if (way.fitting == 2) {
    // The inner rail by the bend form; the outer one keeps a square corner.
    const int32_t innerType = TypeOfBendForm(way.bendForm);
    calls[0] = {innerType, innerType == kJointGivenBend ? r : 0.0, endLength};
    calls[1] = {kJointCorner, 0.0, endLength};
  } else if (way.fitting == 3) {
    calls[0] = {kJointGivenBend, r, endLength};
    calls[1] = {kJointGivenBend, way.width + r - way.sideWidth, endLength};
  } else {
    // Horizontal free-angle joints (11, 12).
    const int32_t type = way.fitting == 12 && way.bendRadius != 0 ? kJointStraight : kJointCorner;
    double angle = 0.0, supplement = 0.0;
    VertexAngle2D(q[1], q[2], q[0], &angle, &supplement);
    const double theta = std::fmin(angle, supplement);
    const double outerEnd = std::tan(theta / 2.0) * way.width + endLength - std::tan(theta / 4.0) * way.sideWidth;
    calls[0] = {type, 0.0, endLength};
    calls[1] = {type, 0.0, outerEnd};
  }
  const SRectangle2* rails[2] = {&inner, &outer};
  for (int n = 0; n < 2; ++n) {
    if (WriteRail(*rails[n], way, kKeepType, calls[n].type, calls[n].a, kNoRadius, calls[n].c, sink) != kDbOk) return 0;
  }
  return 1;
}

// Vertical elbows and joints: the rails lie in the bend plane, one on each
// side across the tray (q[3]).
int VerticalRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const Point3d across = UnitOrZero(q[3]);
  const Point3d off = Scale(across, HalfGap(way));
  const Point3d axis1 = Neg(UnitOrZero(q[1]));
  const Point3d axis2 = UnitOrZero(q[2]);
  const bool elbow = way.fitting == 7 || way.fitting == 8;
  const int32_t type = elbow ? kJointGivenBend : kJointCorner;
  const double r = way.bendRadius;
  for (double sign : {-1.0, 1.0}) {
    const Point3d o = Scale(off, sign);
    const SRectangle2 rail =
        MakeRail(Add(q[1], o), axis1, across, Add(q[2], o), axis2, across, way.sideWidth, way.height);
    if (WriteRail(rail, way, kKeepType, type, r, r + way.height, way.endLength, sink) != kDbOk) return 0;
  }
  return 1;
}

// The rail round the corner between legs i and j.
DbStatus CornerRail(const std::vector<Point3d>& q, int i, int j, const Point3d& up, double endLength,
                    const CableWayAttribute& way, RailSink& sink) {
  const double g = HalfGap(way);
  const Point3d ui = UnitOrZero(q[i]);
  const Point3d uj = UnitOrZero(q[j]);
  const SRectangle2 rail = MakeLevelRail(Add(q[i], Scale(uj, g)), Neg(ui), Add(q[j], Scale(ui, g)), uj, up, way);
  return WriteRail(rail, way, way.bendForm, kSideNone, way.bendRadius, kNoRadius, endLength, sink);
}

int TeeRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const Point3d up = UnitOrZero(q[4]);
  const Point3d off = Scale(UnitOrZero(q[2]), -HalfGap(way));
  const Point3d axis = UnitOrZero(Sub(q[3], q[1]));
  if (WriteDirect(MakeLevelRail(Add(q[1], off), axis, Add(q[3], off), axis, up, way), way, sink) != kDbOk) return 0;
  for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 3}}) {
    if (CornerRail(q, i, j, up, way.endLength, way, sink) != kDbOk) return 0;
  }
  return 1;
}

int CrossRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const Point3d up = UnitOrZero(q[5]);
  for (int i = 1; i <= 4; ++i) {
    if (CornerRail(q, i, i == 4 ? 1 : i + 1, up, kFixedCornerEnd, way, sink) != kDbOk) return 0;
  }
  return 1;
}

int ParticularTeeRails(const std::vector<Point3d>& q, const CableWayAttribute& way, RailSink& sink) {
  const Point3d up = UnitOrZero(q[3]);
  const double g = HalfGap(way);
  const Point3d u1 = UnitOrZero(q[1]);
  const Point3d u2 = UnitOrZero(q[2]);
  const Point3d shift = Scale(u2, way.sideWidth / 2.0);
  for (double sign : {1.0, -1.0}) {
    const Point3d start = Add(q[2], Scale(u1, sign * g));
    const Point3d end = Sub(Scale(q[1], sign), shift);
    const SRectangle2 rail = MakeLevelRail(start, Neg(u2), end, Scale(u1, sign), up, way);
    if (WriteRail(rail, way, kKeepType, kJointGivenBend, way.bendRadius, kNoRadius, kFixedCornerEnd, sink) != kDbOk)
      return 0;
  }
  return 1;
}

}  // namespace

int BuildTrayFittingRails(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                          Index** chain) {
  int (*builder)(const std::vector<Point3d>&, const CableWayAttribute&, RailSink&) = nullptr;
  size_t needed = 4;
  switch (way.fitting) {
    case 1:
      builder = StraightRails;
      break;
    case 2:
    case 3:
    case 11:
    case 12:
      builder = ElbowRails;
      break;
    case 4:
      builder = TeeRails;
      needed = 5;
      break;
    case 5:
      builder = CrossRails;
      needed = 6;
      break;
    case 6:
      builder = ParticularTeeRails;
      break;
    case 7:
    case 8:
    case 17:
    case 18:
      builder = VerticalRails;
      break;
    default:
      return 0;
  }
  if (q.size() < needed) return 0;
  RailSink sink{layer, nullptr};
  if (builder(q, way, sink) != 1) {
    FreeEntityChain(sink.chain);
    return 0;
  }
  if (colour > 0) {
    const int32_t word = colour;
    for (Index* e = sink.chain; e != nullptr; e = e->next) {
      if (AddSubrecords(e, kKindColor, {&word}) != kDbOk) {
        FreeEntityChain(sink.chain);
        return 0;
      }
    }
  }
  if (sink.chain != nullptr) LinkEntityChain(chain, sink.chain);
  return 1;
}
