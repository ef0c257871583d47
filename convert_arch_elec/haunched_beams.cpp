#include "convert_arch_elec/haunched_beams.h"

#include <array>
#include <cmath>
#include <cstring>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/member_records.h"
#include "convert_arch_elec/outline_tests.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace archmember;

namespace {

// A beam whose end lies within this of its start's height is level.
constexpr double kHaunchLevelTolerance = 0.001;

using Section = std::array<FPoint, 4>;

FPoint Across(const FPoint& p, double y) { return FPoint(p.x, p.y + y, p.z); }

// One triangle whose edge from the second vertex to the third is hidden:
// two of them make a quad with its diagonal not drawn.
DbStatus AddQuadHalf(Index* entity, const FPoint& a, const FPoint& b, const FPoint& c) {
  return AddTriangleFaceRecord(entity, Point3d{a.x, a.y, a.z}, Point3d{b.x, b.y, b.z}, Point3d{c.x, c.y, c.z},
                               kFaceEdge, kFaceNoEdge, kFaceEdge);
}

// The quad half facing `outward`: its corners b and c exchanged when they
// would turn the other way (its first and last edges are both drawn, so
// the marks stay with their edges).
DbStatus AddQuadHalfFacing(Index* entity, const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& outward) {
  const FPoint u = b - a;
  const FPoint v = c - a;
  const double along =
      (u.y * v.z - u.z * v.y) * outward.x + (u.z * v.x - u.x * v.z) * outward.y + (u.x * v.y - u.y * v.x) * outward.z;
  return along >= 0.0 ? AddQuadHalf(entity, a, b, c) : AddQuadHalf(entity, a, c, b);
}

DbStatus AddSectionFaces(Index* entity, const Section& c, const FPoint& outward) {
  const DbStatus st = AddQuadHalfFacing(entity, c[0], c[1], c[3], outward);
  if (st != 0) return st;
  return AddQuadHalfFacing(entity, c[2], c[3], c[1], outward);
}

FPoint Middle(const Section& c) { return (c[0] + c[1] + c[2] + c[3]) * 0.25; }

double AngleXZ(const Point3d& v) { return FPoint(v.x, v.y, v.z).GetAngleXZ(); }

Point3d Below(const Point3d& p, double dz) { return Point3d{p.x, p.y, p.z - dz}; }

// The three beam points and a direction across the beam as the box
// builders use them: laid level first when the beam does not fit as it
// lies, so that point 1 hangs straight below point 0.
struct BeamPose {
  Point3d p0, p1, p2, across;
  double turn = 0.0;  // degrees about Y that take the built entity back
};

BeamPose PoseOf(const FPointArray& points, const FPoint& across, int fits) {
  BeamPose pose{ToPoint(points[0]), ToPoint(points[1]), ToPoint(points[2]), ToPoint(across)};
  if (fits != 0) return pose;
  pose.turn = AngleXZ(pointops::Sub(pose.p1, pose.p0)) + 90.0;
  Matrix4d level;
  MatrixRotateY(DegToRad(-pose.turn), &level);
  pose.p0 = TransformedPoint(pose.p0, level);
  pose.p1 = TransformedPoint(pose.p1, level);
  pose.p2 = TransformedPoint(pose.p2, level);
  // The across direction turns with the points, or a haunch moved along it
  // would end up tilted once the entity is turned back.
  pose.across = TransformedDirection(pose.across, level);
  return pose;
}

struct Box {
  SRectangle ends[2];
};

// One box end: `width` along `across`, `height` in the plane square to
// `normal`. False for a size that is not a number above 0.
bool MakeEnd(const Point3d& centre, const Point3d& across, const Point3d& normal, double width, double height,
             SRectangle* end) {
  if (!std::isfinite(width) || !std::isfinite(height)) return false;
  return MakeRectRecord(centre, width, height, normal, across, end) == 0;
}

// Creates the beam entity with one srectangle2 per box and turns it back by
// `turn` degrees about Y. 1 and *entity, or 0 with the entity freed.
int StoreBoxes(const std::vector<Box>& boxes, int32_t layer, double turn, Index** entity) {
  Index* beam = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &beam) != 0) return 0;
  DbStatus st = 0;
  for (const Box& box : boxes) {
    SRectangle2 record;
    std::memset(&record, 0, sizeof record);
    record.s[0] = box.ends[0];
    record.s[1] = box.ends[1];
    for (int32_t& joint : record.l) joint = 1;
    st = AddSubrecords(beam, kKindSrectangle2, {&record});
    if (st != 0) break;
  }
  if (st == 0 && turn != 0.0) {
    Matrix4d back;
    MatrixRotateY(DegToRad(turn), &back);
    st = TransformEntityChain(beam, back);
  }
  if (st != 0) {
    FreeEntity(beam);
    return 0;
  }
  *entity = beam;
  return 1;
}

}  // namespace

bool SplitTwoSidedHaunch(double beamLength, double middle, double w0, double w1, double lengths[3]) {
  if (w0 + w1 == 0.0) return false;
  const double first = w0 * (beamLength - middle) / (w0 + w1);
  const double last = beamLength - middle - first;
  if (!(first > 0.0) || !(middle > 0.0) || !(last > 0.0)) return false;
  lengths[0] = first;
  lengths[1] = middle;
  lengths[2] = last;
  return true;
}

int BuildSlopedHaunchFaces(const FPointArray& points, int segments, double width, const double haunch[4],
                           const double lengths[3], int32_t layer, Index** entity) {
  *entity = nullptr;
  if ((segments != 2 && segments != 3) || points.size() < 3) return 0;
  const FPoint& p0 = points[0];
  const FPoint& p1 = points[1];
  const FPoint& p2 = points[2];
  const FPoint m = p1 - p0;
  const double depth = m.Length();
  const double axisLength = (p2 - p0).Length();
  if (depth == 0.0 || axisLength == 0.0) return 0;
  const FPoint axis = (p2 - p0) * (1.0 / axisLength);
  // The end cuts are vertical: on a sloped beam they are taller than the
  // section by 1 / cos of the slope.
  const double drop = depth / std::fabs(std::cos(DegToRad(m.GetAngleXZ() + 90.0)));
  const FPoint f(0.0, 0.0, -drop);

  // Bottom (A) and top (B) points of the stations.
  std::vector<FPoint> bottom;
  bottom.push_back(p0 + f);
  bottom.push_back(bottom[0] + axis * lengths[0]);
  if (segments == 2) {
    bottom.push_back(p2 + f);
  } else {
    const FPoint end = p2 + f;
    bottom.push_back(end - axis * lengths[2]);
    bottom.push_back(end);
  }
  if (!(bottom[1].x > bottom[0].x)) return 0;
  std::vector<FPoint> top(bottom.size());
  top.front() = p0;
  for (size_t i = 1; i + 1 < bottom.size(); ++i) top[i] = bottom[i] - m;
  top.back() = p2;

  // The top of a wide end section is pulled in where the slanted cut
  // shortens the haunch's taper.
  double shift = (p1 - bottom[0]).Length();
  if (p2.z < 0.0) shift = -shift;
  const double w = width / 2.0;
  const double k0 = haunch[0], k1 = haunch[1], k2 = haunch[2], k3 = haunch[3];
  std::vector<Section> sections(bottom.size());
  for (size_t i = 0; i < bottom.size(); ++i) {
    sections[i] = {Across(top[i], w), Across(top[i], -w), Across(bottom[i], -w), Across(bottom[i], w)};
  }
  Section& first = sections.front();
  first = {Across(top[0], (k1 + w) - shift * k1 / lengths[0]), Across(top[0], -((k0 + w) - shift * k0 / lengths[0])),
           Across(bottom[0], -(k0 + w)), Across(bottom[0], k1 + w)};
  if (segments == 3) {
    const double l2 = 2.0 * lengths[2];
    sections.back() = {Across(top.back(), (k3 + w) + shift * k3 / l2),
                       Across(top.back(), -((k2 + w) + shift * k2 / l2)), Across(bottom.back(), -(k2 + w)),
                       Across(bottom.back(), k3 + w)};
  }

  Index* beam = nullptr;
  if (CreateEntityWithVariant(kSurfaceClass, kArchFigureVariant, kArchModeNumber, layer, &beam) != 0) return 0;
  // The beam is a closed solid: every face faces out of it, the end
  // sections along the beam away from each other, each side away from the
  // middle of its segment.
  const FPoint run = Middle(sections.back()) - Middle(sections.front());
  DbStatus st = AddSectionFaces(beam, sections.front(), run * -1.0);
  if (st == 0) st = AddSectionFaces(beam, sections.back(), run);
  for (size_t s = 0; st == 0 && s + 1 < sections.size(); ++s) {
    const Section& c = sections[s];
    const Section& n = sections[s + 1];
    const FPoint middle = (Middle(c) + Middle(n)) * 0.5;
    for (int k = 0; st == 0 && k < 4; ++k) {
      const int k1n = (k + 1) % 4;
      const FPoint out = (c[k] + c[k1n] + n[k] + n[k1n]) * 0.25 - middle;
      st = AddQuadHalfFacing(beam, c[k], n[k], c[k1n], out);
      if (st == 0) st = AddQuadHalfFacing(beam, n[k1n], c[k1n], n[k], out);
    }
  }
  if (st != 0) {
    FreeEntity(beam);
    return 0;
  }
  *entity = beam;
  return 1;
}

int BuildHorizontalHaunchBoxes(const FPointArray& points, const FPoint& acrossDirection, bool slope, int segments,
                               double width, const double haunchSizes[4], const double lengths[3], int32_t layer,
                               Index** entity, int fits) {
  using namespace pointops;
  *entity = nullptr;
  if ((segments != 2 && segments != 3) || points.size() < 3) return 0;
  const BeamPose pose = PoseOf(points, acrossDirection, fits);
  const Point3d m = Sub(pose.p1, pose.p0);
  const double depth = Length(m);
  Point3d axis{}, level{}, across{};
  if (depth == 0.0 || NormalizeVector(Sub(pose.p2, pose.p0), &axis) != 0 ||
      NormalizeVector(Point3d{axis.x, axis.y, 0.0}, &level) != 0 || NormalizeVector(pose.across, &across) != 0) {
    return 0;
  }
  const double drop = depth / std::fabs(std::cos(DegToRad(AngleXZ(m) + 90.0)));

  // Stations on the bottom line, as the faceted form takes them.
  std::vector<Point3d> bottom{Below(pose.p0, drop)};
  bottom.push_back(Add(bottom[0], Scale(axis, lengths[0])));
  const Point3d end = Below(pose.p2, drop);
  if (segments == 3) bottom.push_back(Sub(end, Scale(axis, lengths[2])));
  bottom.push_back(end);

  const double* k = haunchSizes;
  struct EndWidth {
    double width;
    Point3d shift;
  };
  const EndWidth plain{width, Point3d{0.0, 0.0, 0.0}};
  const EndWidth wideStart{width + k[0] + k[1], Scale(across, (k[0] - k[1]) / 2.0)};
  const EndWidth wideEnd{width + k[2] + k[3], Scale(across, (k[2] - k[3]) / 2.0)};
  // A slope haunch narrows to the plain width where it meets the middle
  // segment; a drop haunch keeps its width to a step there.
  const EndWidth widths[3][2] = {
      {wideStart, slope ? plain : wideStart}, {plain, plain}, {slope ? plain : wideEnd, wideEnd}};

  const size_t last = bottom.size() - 1;
  std::vector<Box> boxes(segments);
  for (int s = 0; s < segments; ++s) {
    for (int e = 0; e < 2; ++e) {
      const size_t station = s + e;
      const bool cut = station == 0 || station == last;
      const Point3d centre = cut ? Below(bottom[station], -drop / 2.0) : Sub(bottom[station], Scale(m, 0.5));
      if (!MakeEnd(Add(centre, widths[s][e].shift), across, cut ? level : axis, widths[s][e].width, cut ? drop : depth,
                   &boxes[s].ends[e])) {
        return 0;
      }
    }
  }
  return StoreBoxes(boxes, layer, pose.turn, entity);
}

int BuildHaunchedBeamSolid(const FPointArray& points, const FPoint& widthDirection, bool slope, int segments,
                           double width, double depthValue, const double lengths[3], const double haunchDepths[2],
                           int32_t layer, Index** entity, int fits) {
  using namespace pointops;
  *entity = nullptr;
  if ((segments != 2 && segments != 3) || points.size() < 3 || !(width > 0.0) || !(depthValue > 0.0)) return 0;
  // A segment of no length would turn its box inside out.
  for (int i = 0; i < segments; ++i) {
    if (!(lengths[i] > 0.0)) return 0;
  }
  const BeamPose pose = PoseOf(points, widthDirection, fits);
  const Point3d& p0 = pose.p0;
  const Point3d& p2 = pose.p2;
  const double c = fits == 0 ? 1.0 : std::fabs(std::cos(DegToRad(AngleXZ(Sub(pose.p1, p0)) + 90.0)));
  Point3d axis{}, level{}, down{}, across{};
  if (!(c > 0.0) || NormalizeVector(Sub(p2, p0), &axis) != 0 ||
      NormalizeVector(Point3d{axis.x, axis.y, 0.0}, &level) != 0 || NormalizeVector(Sub(pose.p1, p0), &down) != 0 ||
      NormalizeVector(pose.across, &across) != 0) {
    return 0;
  }
  const double b = depthValue;
  const double d0 = haunchDepths[0];
  const double d1 = haunchDepths[1];

  // Stations: T the top, U the bottom of the plain section, V the bottom of
  // the haunch section (the same as U for a slope haunch).
  Point3d t1{}, u1{}, v1{};
  if (slope) {
    u1 = Add(Below(p0, b / c), Scale(axis, lengths[0]));
    t1 = Sub(u1, Scale(down, b));
    v1 = u1;
  } else {
    v1 = Add(Below(p0, d0), Scale(axis, lengths[0]));
    t1 = Sub(v1, Scale(down, d0 * c));
    u1 = Sub(v1, Scale(down, d0 * c - b));
  }
  Point3d t2{}, u2{}, v2{};
  if (segments == 3) {
    if (slope) {
      u2 = Add(u1, Scale(axis, lengths[1]));
      t2 = Add(t1, Scale(axis, lengths[1]));
      v2 = u2;
    } else {
      v2 = Sub(Below(p2, d1), Scale(axis, lengths[2]));
      t2 = Sub(v2, Scale(down, d1 * c));
      u2 = Sub(v2, Scale(down, d1 * c - b));
    }
  }
  // The last inner station must not pass the end of the beam.
  if (CompareWithTolerance((segments == 3 ? t2 : t1).x, p2.x) > 0) return 0;

  auto cut = [&](const Point3d& top, double height, SRectangle* end) {
    return MakeEnd(Below(top, height / 2.0), across, level, width, height, end);
  };
  auto section = [&](const Point3d& top, const Point3d& bottom, SRectangle* end) {
    return MakeEnd(Scale(Add(top, bottom), 0.5), across, axis, width, GetDistance3D(top, bottom), end);
  };
  std::vector<Box> boxes(segments);
  bool ok = cut(p0, d0, &boxes[0].ends[0]) && section(t1, v1, &boxes[0].ends[1]);
  // A drop haunch steps down to the plain section; a slope runs on.
  if (slope) {
    boxes[1].ends[0] = boxes[0].ends[1];
  } else {
    ok = ok && section(t1, u1, &boxes[1].ends[0]);
  }
  if (segments == 2) {
    ok = ok && cut(p2, b / c, &boxes[1].ends[1]);
  } else {
    ok = ok && section(t2, u2, &boxes[1].ends[1]);
    if (slope) {
      boxes[2].ends[0] = boxes[1].ends[1];
    } else {
      ok = ok && section(t2, v2, &boxes[2].ends[0]);
    }
    ok = ok && cut(p2, d1, &boxes[2].ends[1]);
  }
  if (!ok) return 0;
  return StoreBoxes(boxes, layer, pose.turn, entity);
}

int BuildHorizontalHaunchBeam(int haunchKind, const FPointArray& points, int32_t layer, const double haunchLengths[2],
                              const double haunchSizes[4], Index** chain) {
  if (points.size() <= 2 || haunchKind <= 0) return 0;
  const FPoint& p0 = points[0];
  const FPoint& p1 = points[1];
  const FPoint& p2 = points[2];
  const double beamLength = (p2 - p0).Length();
  if (!(beamLength > 0.0) || !(p0.z - p1.z > 0.0)) return 0;

  int segments = 0;
  double width = 0.0;
  FPoint across;
  double lengths[3] = {0.0, 0.0, 0.0};
  if (haunchKind == 1 || haunchKind == 2) {
    if (points.size() < 9) return 0;
    segments = 2;
    const double u = (points[3] - points[4]).Length();
    width = Distance2D(ToPoint(points[4]), ToPoint(points[7]));
    across = (points[6] - points[5]).ToUnitVector();
    lengths[0] = beamLength - u;
    lengths[1] = u;
    if (!(width > 0.0) || !(lengths[0] > 0.0) || !(u > 0.0)) return 0;
  } else if (haunchKind == 5 || haunchKind == 6) {
    if (points.size() < 11) return 0;
    segments = 3;
    const double middle = (points[4] - points[5]).Length();
    width = Distance2D(ToPoint(points[5]), ToPoint(points[8]));
    across = (points[7] - points[6]).ToUnitVector();
    if (!(width > 0.0) || !SplitTwoSidedHaunch(beamLength, middle, haunchLengths[0], haunchLengths[1], lengths)) {
      return 0;
    }
  } else {
    return 0;
  }
  if (across.Length() == 0.0) return 0;

  const double depth = (p1 - p0).Length();
  const double depths[2] = {depth, depth};
  const int fits = SlopedMemberFits(points, segments, lengths, depths, 1);
  const bool slope = haunchKind == 1 || haunchKind == 5;
  const bool levelEnd = std::fabs(p2.z - p0.z) <= kHaunchLevelTolerance;
  Index* beam = nullptr;
  const int built = slope && fits != 0 && !levelEnd
                        ? BuildSlopedHaunchFaces(points, segments, width, haunchSizes, lengths, layer, &beam)
                        : BuildHorizontalHaunchBoxes(points, across, slope, segments, width, haunchSizes, lengths,
                                                     layer, &beam, fits);
  if (built != 1 || beam == nullptr) return 0;
  LinkEntityChain(chain, beam);
  return 1;
}
