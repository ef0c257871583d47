#include "convert_arch_elec/haunched_beams.h"

#include <array>
#include <cmath>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/outline_tests.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "platform/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int32_t kBeamClass = 58;
constexpr int32_t kArchFigureVariant = 86;
constexpr int32_t kBeamModeNo = 7;

using Section = std::array<FPoint, 4>;

double Length(const FPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

FPoint Across(const FPoint& p, double y) { return FPoint(p.x, p.y + y, p.z); }

// One triangle whose edge from the second vertex to the third is hidden:
// two of them make a quad with its diagonal not drawn.
DbStatus AddQuadHalf(Index* entity, const FPoint& a, const FPoint& b, const FPoint& c) {
  return AddTriangleFaceRecord(entity, Point3d{a.x, a.y, a.z}, Point3d{b.x, b.y, b.z}, Point3d{c.x, c.y, c.z},
                               kFaceEdge, kFaceNoEdge, kFaceEdge);
}

DbStatus AddSectionFaces(Index* entity, const Section& c) {
  const DbStatus st = AddQuadHalf(entity, c[0], c[1], c[3]);
  if (st != 0) return st;
  return AddQuadHalf(entity, c[2], c[3], c[1]);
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
  const double depth = Length(m);
  const double axisLength = Length(p2 - p0);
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
  double shift = Length(p1 - bottom[0]);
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
  if (CreateEntityWithVariant(kBeamClass, kArchFigureVariant, kBeamModeNo, layer, &beam) != 0) return 0;
  DbStatus st = AddSectionFaces(beam, sections.front());
  if (st == 0) st = AddSectionFaces(beam, sections.back());
  for (size_t s = 0; st == 0 && s + 1 < sections.size(); ++s) {
    const Section& c = sections[s];
    const Section& n = sections[s + 1];
    for (int k = 0; st == 0 && k < 4; ++k) {
      const int k1n = (k + 1) % 4;
      st = AddQuadHalf(beam, c[k], n[k], c[k1n]);
      if (st == 0) st = AddQuadHalf(beam, n[k1n], c[k1n], n[k]);
    }
  }
  if (st != 0) {
    FreeEntity(beam);
    return 0;
  }
  *entity = beam;
  return 1;
}
