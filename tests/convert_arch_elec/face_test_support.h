#pragma once
// Reading back the faces, panels and boxes that the architecture builders
// append, the store the member tests build into, and the geometric checks
// the tests use as oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace facetest {

struct Face {
  std::vector<Point3d> points;
  std::vector<uint16_t> marks;
  std::vector<int16_t> pens;
  uint32_t closed = 0;
  bool plainHeader = true;  // every header word 0
};

inline std::vector<Face> ReadFaces(Index* entity) {
  std::vector<Face> out;
  const int32_t count = CountSubrecords(entity, kKindSpolyline);
  for (int32_t n = 1; n <= count; ++n) {
    void* data = nullptr;
    if (GetSubrecordData(entity, kKindSpolyline, n, &data) != 0) break;
    const auto* poly = static_cast<const SPolyline*>(data);
    Face face;
    face.closed = poly->flg;
    const SolidHeader& h = poly->head;
    face.plainHeader = h.atr == 0 && h.col == 0 && h.sty == 0 && h.histy == 0 && h.hasty == 0 && h.sur == 0 &&
                       h.hat == 0 && h.children == nullptr;
    for (int32_t i = 0; i < poly->cnt; ++i) {
      face.points.push_back(Point3d{poly->p[i].x, poly->p[i].y, poly->p[i].z});
      face.marks.push_back(poly->p[i].sty);
      face.pens.push_back(poly->p[i].typ);
    }
    out.push_back(face);
  }
  return out;
}

// Every record of one kind, in order; stops at the first one the store
// does not give.
template <typename Record>
std::vector<Record> ReadRecordsOf(const Index* entity, int32_t kind) {
  std::vector<Record> out;
  const int32_t count = CountSubrecords(entity, kind);
  for (int32_t n = 1; n <= count; ++n) {
    Record r{};
    if (GetSubrecord(entity, kind, n, &r) != 0) break;
    out.push_back(r);
  }
  return out;
}

inline std::vector<SRectangle> ReadPanels(const Index* entity) {
  return ReadRecordsOf<SRectangle>(entity, kKindSrectangle);
}

inline std::vector<SRectangle2> ReadBoxes(const Index* entity) {
  return ReadRecordsOf<SRectangle2>(entity, kKindSrectangle2);
}

// Checks the entity is an architecture member (class 58, mode 1 number 7)
// of the variant; gives its layer word for the caller's own check.
inline int32_t ExpectMemberEntity(Index* entity, int variant) {
  int32_t classNo = 0, mode = 0, modeNo = 0, layer = 0;
  EXPECT_EQ(GetEntityClass(entity, &classNo), 0);
  EXPECT_EQ(GetEntityMode(entity, &mode, &modeNo), 0);
  EXPECT_EQ(GetEntityLayer(entity, &layer), 0);
  EXPECT_EQ(classNo, 58);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 7);
  EXPECT_EQ(entity->variant, variant);
  return layer;
}

// A fixture whose store holds one entity, so that new entities get
// numbers; the entities a builder puts into `chain_` are freed afterwards.
class MemberStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    Index* seed = AllocEntity();
    ASSERT_EQ(SetEntityClass(seed, 51), 0);
    ASSERT_EQ(SetEntityMode(seed, 1, 1), 0);
    ASSERT_EQ(SetEntityLayer(seed, 1), 0);
    ASSERT_EQ(AssignEntityNumbers(seed), 0);
    ASSERT_EQ(AddEntityChain(seed), 0);
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    ResetConvertArchElecLayer();
  }

  Index* chain_ = nullptr;
};

inline Point3d At(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
inline Point3d ToP(const FPoint& p) { return Point3d{p.x, p.y, p.z}; }

inline void ExpectPoint(const Point3d& actual, const Point3d& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// An outline of `count` points, all at the origin but those given.
inline FPointArray Outline(size_t count, std::initializer_list<std::pair<size_t, FPoint>> points) {
  FPointArray out(count, FPoint(0, 0, 0));
  for (const auto& [index, point] : points) out[index] = point;
  return out;
}

// The eight points of an arc member (see arc_members.h): centre c, base z,
// height h, radii ra and rb, arcs from `from` to `to` degrees (both arcs
// alike).
inline FPointArray ArcPoints(const Point3d& c, double base, double h, double ra, double rb, double from, double to) {
  constexpr double kPi = 3.14159265358979323846;
  auto at = [&](double r, double deg) {
    const double a = deg * kPi / 180.0;
    return FPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), base);
  };
  FPointArray p(8);
  p[0] = FPoint(c.x + ra, c.y, base + h);
  p[1] = FPoint(c.x + ra, c.y, base);
  p[4] = at(ra, from);
  p[3] = at(ra, to);
  p[5] = at(rb, from);
  p[6] = at(rb, to);
  p[7] = FPoint(c.x, c.y, base);
  return p;
}

inline double TriangleArea(const Point3d& a, const Point3d& b, const Point3d& c) {
  const Point3d u{b.x - a.x, b.y - a.y, b.z - a.z};
  const Point3d v{c.x - a.x, c.y - a.y, c.z - a.z};
  const Point3d w{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  return 0.5 * std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
}

// Area of a face of 3 or 4 vertices (a fan from its first vertex).
inline double FaceArea(const Face& f) {
  double area = 0.0;
  for (size_t i = 1; i + 1 < f.points.size(); ++i) area += TriangleArea(f.points[0], f.points[i], f.points[i + 1]);
  return area;
}

// The signed volume the faces enclose (divergence theorem: the tetrahedra
// each face spans with the first face's first corner): the solid's volume
// when the faces close it and all face out of it, less when some face in.
inline double SignedVolume(const std::vector<Face>& faces) {
  if (faces.empty() || faces.front().points.empty()) return 0.0;
  const Point3d o = faces.front().points.front();
  double six = 0.0;
  for (const Face& f : faces) {
    for (size_t i = 1; i + 1 < f.points.size(); ++i) {
      const Point3d a{f.points[0].x - o.x, f.points[0].y - o.y, f.points[0].z - o.z};
      const Point3d b{f.points[i].x - o.x, f.points[i].y - o.y, f.points[i].z - o.z};
      const Point3d c{f.points[i + 1].x - o.x, f.points[i + 1].y - o.y, f.points[i + 1].z - o.z};
      six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
  }
  return six / 6.0;
}

// Plan area of an outline by the shoelace formula.
inline double ShoelaceArea(const FPointArray& outline) {
  double twice = 0.0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % outline.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

// A point rounded to a 1e-6 grid, so that equal vertices of different
// faces compare equal.
using Key = std::tuple<long long, long long, long long>;
inline Key KeyOf(const Point3d& p) {
  return {std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
}

// The edges (undirected) of all faces with how many faces hold each.
inline std::map<std::pair<Key, Key>, int> EdgeUse(const std::vector<Face>& faces) {
  std::map<std::pair<Key, Key>, int> use;
  for (const Face& f : faces) {
    for (size_t i = 0; i < f.points.size(); ++i) {
      Key a = KeyOf(f.points[i]);
      Key b = KeyOf(f.points[(i + 1) % f.points.size()]);
      if (b < a) std::swap(a, b);
      ++use[{a, b}];
    }
  }
  return use;
}

// Closed surface: every edge is shared by exactly two faces.
inline void ExpectClosed(const std::vector<Face>& faces) {
  for (const auto& [edge, count] : EdgeUse(faces)) {
    EXPECT_EQ(count, 2) << "edge from (" << std::get<0>(edge.first) * 1e-6 << ", " << std::get<1>(edge.first) * 1e-6
                        << ", " << std::get<2>(edge.first) * 1e-6 << ")";
  }
}

// The edges drawn (mark not 33), directed from the marked vertex to the next.
inline std::set<std::pair<Key, Key>> DrawnEdges(const std::vector<Face>& faces) {
  std::set<std::pair<Key, Key>> drawn;
  for (const Face& f : faces) {
    for (size_t i = 0; i < f.points.size(); ++i) {
      if (f.marks[i] != 33) drawn.insert({KeyOf(f.points[i]), KeyOf(f.points[(i + 1) % f.points.size()])});
    }
  }
  return drawn;
}

inline std::set<std::pair<Key, Key>> OutlineEdges(const FPointArray& outline) {
  std::set<std::pair<Key, Key>> edges;
  for (size_t i = 0; i < outline.size(); ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % outline.size()];
    edges.insert({KeyOf(Point3d{a.x, a.y, a.z}), KeyOf(Point3d{b.x, b.y, b.z})});
  }
  return edges;
}

inline Matrix4d Translation(double x, double y, double z) {
  Matrix4d m;
  MatrixTranslate(Point3d{x, y, z}, 1, &m);
  return m;
}

// Owns one entity for a test.
struct EntityHolder {
  Index* e = AllocEntity();
  EntityHolder() = default;
  EntityHolder(const EntityHolder&) = delete;
  EntityHolder& operator=(const EntityHolder&) = delete;
  ~EntityHolder() { FreeEntity(e); }
};

}  // namespace facetest
