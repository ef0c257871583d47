#include "interference/volume_overlap.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <tuple>

#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"

namespace {

using namespace pointops;

// Lengths within this count as equal (the check's length tolerance).
constexpr double kTolerance = 0.001;

// Directions whose components differ by less than this are one direction.
constexpr double kSameDirection = 1e-6;

// The line flag of a `spolyline`: a line string, not a facet.
constexpr uint32_t kPolylineLineFlag = 0x10;

bool Unit(const Point3d& a, Point3d* out) {
  const double n = Length(a);
  if (!(n > 1e-12)) return false;
  *out = Scale(a, 1.0 / n);
  return true;
}

bool SameDirection(const double a[3], const double b[3]) {
  return std::fabs(a[0] - b[0]) < kSameDirection && std::fabs(a[1] - b[1]) < kSameDirection &&
         std::fabs(a[2] - b[2]) < kSameDirection;
}

// The common frame of a straight section pair: the chord from centre 0 to
// centre 1 must run along both (equal) axis directions, and the width or
// reference direction must be the same at both ends.
bool StraightFrame(const double o0[3], const double o1[3], const double z0[3], const double z1[3], const double x0[3],
                   const double x1[3], ConvexSolid* s) {
  if (!SameDirection(z0, z1) || !SameDirection(x0, x1)) return false;
  s->o[0] = PointFromArray(o0);
  s->o[1] = PointFromArray(o1);
  const Point3d chord = Sub(s->o[1], s->o[0]);
  s->length = Length(chord);
  if (!(s->length > 2 * kTolerance)) return false;
  if (!Unit(chord, &s->axis)) return false;
  Point3d z;
  if (!Unit(PointFromArray(z0), &z)) return false;
  // The centres must lie on the axis line (no skewed ends).
  if (Length(Cross(s->axis, z)) > kSameDirection * 10) return false;
  // The width direction, made square to the axis.
  const Point3d x = PointFromArray(x0);
  if (!Unit(Sub(x, Scale(s->axis, Dot(x, s->axis))), &s->across)) return false;
  s->up = Cross(s->axis, s->across);
  return true;
}

// The solid shrunk by `d` on every side (ends moved inwards, sections made
// smaller), so that two solids that only touch come apart.
ConvexSolid Shrunk(const ConvexSolid& s, double d) {
  ConvexSolid t = s;
  t.o[0] = Add(s.o[0], Scale(s.axis, d));
  t.o[1] = Sub(s.o[1], Scale(s.axis, d));
  t.length = s.length - 2 * d;
  // A prism's sides move in by d: its corners by d over the cosine of half
  // the angle a side spans.
  const double corner = s.shape == ConvexSolid::Shape::kPrism ? d / std::cos(kPi / s.sides) : d;
  for (int e = 0; e < 2; ++e) {
    t.half_w[e] = std::max(0.0, s.half_w[e] - corner);
    t.half_h[e] = std::max(0.0, s.half_h[e] - corner);
  }
  return t;
}

// The corner k of a prism's section at end e.
Point3d VolumePrismCorner(const ConvexSolid& s, int e, int k) {
  const double angle = 2 * kPi * k / s.sides;
  return Add(s.o[e], Add(Scale(s.across, s.half_w[e] * std::cos(angle)), Scale(s.up, s.half_w[e] * std::sin(angle))));
}

// The point of the solid farthest along direction d.
Point3d Support(const ConvexSolid& s, const Point3d& d) {
  Point3d best{};
  double best_dot = -HUGE_VAL;
  for (int e = 0; e < 2; ++e) {
    Point3d p;
    if (s.shape == ConvexSolid::Shape::kPrism) {
      p = VolumePrismCorner(s, e, 0);
      double top = Dot(p, d);
      for (int k = 1; k < s.sides; ++k) {
        const Point3d q = VolumePrismCorner(s, e, k);
        const double v = Dot(q, d);
        if (v > top) {
          top = v;
          p = q;
        }
      }
    } else if (s.shape == ConvexSolid::Shape::kCylinder) {
      // A direction along the axis has no radial part; what the rounding
      // of the axis leaves of it must not turn the rim along the axis.
      const Point3d radial = Sub(d, Scale(s.axis, Dot(d, s.axis)));
      Point3d u;
      const bool across = Length(radial) > 1e-9 * Length(d) && Unit(radial, &u);
      p = across ? Add(s.o[e], Scale(u, s.half_w[e])) : s.o[e];
    } else {
      const double sx = Dot(d, s.across) >= 0 ? 1.0 : -1.0;
      const double sy = Dot(d, s.up) >= 0 ? 1.0 : -1.0;
      p = Add(s.o[e], Add(Scale(s.across, sx * s.half_w[e]), Scale(s.up, sy * s.half_h[e])));
    }
    const double v = Dot(p, d);
    if (v > best_dot) {
      best_dot = v;
      best = p;
    }
  }
  return best;
}

// A point of the difference a - b farthest along d.
Point3d DifferenceSupport(const ConvexSolid& a, const ConvexSolid& b, const Point3d& d) {
  return Sub(Support(a, d), Support(b, Neg(d)));
}

// ---- The separation search (GJK) on the difference of two convex solids --------

// Reduces the simplex to the feature nearest the origin and sets the next
// search direction; true when the origin lies inside the tetrahedron.
bool DoSimplex(Point3d* pts, int* count, Point3d* dir) {
  const Point3d a = pts[*count - 1];
  const Point3d ao = Neg(a);
  if (*count == 2) {
    const Point3d b = pts[0];
    const Point3d ab = Sub(b, a);
    if (Dot(ab, ao) > 0) {
      *dir = Cross(Cross(ab, ao), ab);
      if (Dot(*dir, *dir) < 1e-30) {
        // The origin lies on the segment's line: any square direction.
        Point3d t = std::fabs(ab.x) < 0.9 * Length(ab) ? Point3d{1, 0, 0} : Point3d{0, 1, 0};
        *dir = Cross(ab, t);
      }
    } else {
      pts[0] = a;
      *count = 1;
      *dir = ao;
    }
    return false;
  }
  if (*count == 3) {
    const Point3d b = pts[1], c = pts[0];
    const Point3d ab = Sub(b, a), ac = Sub(c, a);
    const Point3d abc = Cross(ab, ac);
    if (Dot(Cross(abc, ac), ao) > 0) {
      if (Dot(ac, ao) > 0) {
        pts[0] = c;
        pts[1] = a;
        *count = 2;
        *dir = Cross(Cross(ac, ao), ac);
      } else {
        pts[0] = b;
        pts[1] = a;
        *count = 2;
        return DoSimplex(pts, count, dir);
      }
    } else if (Dot(Cross(ab, abc), ao) > 0) {
      pts[0] = b;
      pts[1] = a;
      *count = 2;
      return DoSimplex(pts, count, dir);
    } else if (Dot(abc, ao) > 0) {
      *dir = abc;
    } else {
      pts[0] = b;
      pts[1] = c;
      pts[2] = a;
      *dir = Neg(abc);
    }
    return false;
  }
  // Tetrahedron a (newest), b, c, d.
  const Point3d b = pts[2], c = pts[1], d = pts[0];
  const Point3d ab = Sub(b, a), ac = Sub(c, a), ad = Sub(d, a);
  const Point3d abc = Cross(ab, ac), acd = Cross(ac, ad), adb = Cross(ad, ab);
  if (Dot(abc, ao) > 0) {
    pts[0] = c;
    pts[1] = b;
    pts[2] = a;
    *count = 3;
    return DoSimplex(pts, count, dir);
  }
  if (Dot(acd, ao) > 0) {
    pts[0] = d;
    pts[1] = c;
    pts[2] = a;
    *count = 3;
    return DoSimplex(pts, count, dir);
  }
  if (Dot(adb, ao) > 0) {
    pts[0] = b;
    pts[1] = d;
    pts[2] = a;
    *count = 3;
    return DoSimplex(pts, count, dir);
  }
  return true;
}

// True when the two convex solids meet (their difference holds the
// origin). A search that does not settle is taken as apart.
bool ConvexSolidsMeet(const ConvexSolid& a, const ConvexSolid& b) {
  Point3d dir = Sub(Scale(Add(a.o[0], a.o[1]), 0.5), Scale(Add(b.o[0], b.o[1]), 0.5));
  if (Dot(dir, dir) < 1e-24) dir = a.across;
  Point3d pts[4];
  int count = 0;
  pts[count++] = DifferenceSupport(a, b, dir);
  dir = Neg(pts[0]);
  if (Dot(dir, dir) < 1e-24) return true;
  for (int iteration = 0; iteration < 128; ++iteration) {
    const Point3d p = DifferenceSupport(a, b, dir);
    // The new point does not pass the origin: a separating plane.
    if (Dot(p, dir) <= 0) return false;
    pts[count++] = p;
    if (DoSimplex(pts, &count, &dir)) return true;
    if (Dot(dir, dir) < 1e-30) return true;  // the origin on the simplex
  }
  return false;
}

// ---- Facet shells ---------------------------------------------------------------

// Möller-Trumbore: the ray from p along d crosses the triangle at t > 0.
// *near is set when the point lies on the triangle's plane within it.
bool RayCrossesTriangle(const Point3d& p, const Point3d& d, const Point3d* t, bool* near) {
  const Point3d e1 = Sub(t[1], t[0]), e2 = Sub(t[2], t[0]);
  Point3d n;
  if (!Unit(Cross(e1, e2), &n)) return false;
  const double dist = Dot(Sub(p, t[0]), n);
  const Point3d h = Cross(d, e2);
  const double det = Dot(e1, h);
  if (std::fabs(dist) <= kTolerance) {
    // On the facet's plane: a point on the facet itself is no inside point.
    const Point3d q = Sub(p, Scale(n, dist));
    const Point3d c0 = Cross(Sub(t[1], t[0]), Sub(q, t[0]));
    const Point3d c1 = Cross(Sub(t[2], t[1]), Sub(q, t[1]));
    const Point3d c2 = Cross(Sub(t[0], t[2]), Sub(q, t[2]));
    if (Dot(c0, n) >= -kTolerance && Dot(c1, n) >= -kTolerance && Dot(c2, n) >= -kTolerance) *near = true;
  }
  if (std::fabs(det) < 1e-12) return false;
  const double f = 1.0 / det;
  const Point3d s = Sub(p, t[0]);
  const double u = f * Dot(s, h);
  if (u < 0.0 || u > 1.0) return false;
  const Point3d q = Cross(s, e1);
  const double v = f * Dot(d, q);
  if (v < 0.0 || u + v > 1.0) return false;
  return f * Dot(e2, q) > 0.0;
}

// An edge key of two points, rounded to the tolerance, the lesser first.
using PointKey = std::tuple<long long, long long, long long>;
PointKey KeyOf(const Point3d& p) {
  return {std::llround(p.x / kTolerance), std::llround(p.y / kTolerance), std::llround(p.z / kTolerance)};
}

}  // namespace

namespace {

bool FiniteSizes(const ConvexSolid& s) {
  for (int e = 0; e < 2; ++e) {
    if (!std::isfinite(s.half_w[e]) || !std::isfinite(s.half_h[e])) return false;
    if (!(s.half_w[e] > 2 * kTolerance) || !(s.half_h[e] > 2 * kTolerance)) return false;
  }
  return true;
}

void ToArray(const Point3d& p, double v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

}  // namespace

bool ConvexBoxOf(const Point3d o[2], const Point3d z[2], const Point3d x[2], const double w[2], const double h[2],
                 ConvexSolid* out) {
  *out = ConvexSolid{};
  double a[6][3];
  ToArray(o[0], a[0]);
  ToArray(o[1], a[1]);
  ToArray(z[0], a[2]);
  ToArray(z[1], a[3]);
  ToArray(x[0], a[4]);
  ToArray(x[1], a[5]);
  ConvexSolid s;
  if (!StraightFrame(a[0], a[1], a[2], a[3], a[4], a[5], &s)) return false;
  s.shape = ConvexSolid::Shape::kBox;
  for (int e = 0; e < 2; ++e) {
    s.half_w[e] = w[e] / 2.0;
    s.half_h[e] = h[e] / 2.0;
  }
  if (!FiniteSizes(s)) return false;
  *out = s;
  return true;
}

bool ConvexCylinderOf(const Point3d o[2], const Point3d z[2], const Point3d x[2], const double r[2], ConvexSolid* out) {
  const double d[2] = {2 * r[0], 2 * r[1]};
  if (!ConvexBoxOf(o, z, x, d, d, out)) return false;
  out->shape = ConvexSolid::Shape::kCylinder;
  return true;
}

bool ConvexSolidOf(int32_t kind, const void* primitive, ConvexSolid* out) {
  *out = ConvexSolid{};
  if (primitive == nullptr) return false;
  Point3d o[2], z[2], x[2];
  double w[2], h[2];
  if (kind == kKindScircle2) {
    const auto& c = *static_cast<const SCircle2*>(primitive);
    for (int e = 0; e < 2; ++e) {
      o[e] = PointFromArray(c.s[e].o);
      z[e] = PointFromArray(c.s[e].z);
      x[e] = PointFromArray(c.s[e].x);
      w[e] = c.s[e].r[0];
    }
    return ConvexCylinderOf(o, z, x, w, out);
  }
  if (kind == kKindSrectangle2) {
    const auto& b = *static_cast<const SRectangle2*>(primitive);
    for (int e = 0; e < 2; ++e) {
      o[e] = PointFromArray(b.s[e].o);
      z[e] = PointFromArray(b.s[e].z);
      x[e] = PointFromArray(b.s[e].x);
      w[e] = b.s[e].r[0];
      h[e] = b.s[e].r[1];
    }
    return ConvexBoxOf(o, z, x, w, h, out);
  }
  return false;
}

namespace {

// Corners a prism may have: a finer polygon is a cylinder in all but name.
constexpr int kVolumePrismMostSides = 360;

// A straight regular prism from its record: one section (corner count,
// corner radius and first-corner direction) at both ends.
bool VolumePrismOf(const SPolygon2& rec, ConvexSolid* out) {
  const int sides = rec.s[0].n;
  if (sides < 3 || sides > kVolumePrismMostSides || rec.s[1].n != sides) return false;
  ConvexSolid s;
  if (!StraightFrame(rec.s[0].o, rec.s[1].o, rec.s[0].z, rec.s[1].z, rec.s[0].x, rec.s[1].x, &s)) return false;
  s.shape = ConvexSolid::Shape::kPrism;
  s.sides = sides;
  for (int e = 0; e < 2; ++e) s.half_w[e] = s.half_h[e] = rec.s[e].r;
  if (!FiniteSizes(s)) return false;
  *out = s;
  return true;
}

// Any unit direction square to the unit vector u.
Point3d VolumeSquareTo(const Point3d& u) {
  const Point3d t = std::fabs(u.x) < 0.9 ? Point3d{1, 0, 0} : Point3d{0, 1, 0};
  Point3d v;
  Unit(Cross(u, t), &v);
  return v;
}

// The radius of the circle through three points; infinite when they lie on
// one line.
double VolumeCircleRadius(const Point3d& a, const Point3d& b, const Point3d& c) {
  const double ab = Length(Sub(b, a)), bc = Length(Sub(c, b)), ca = Length(Sub(a, c));
  const double twice_area = Length(Cross(Sub(b, a), Sub(c, a)));
  if (!(twice_area > 1e-12 * ab * ca)) return HUGE_VAL;
  return ab * bc * ca / (2 * twice_area);
}

// The chain of cylinders inside a bend of `scircle2`: along each chord of
// its centre path (the stations the body is built on), narrowed by twice
// the chord's distance from the path (the sagitta of the circle through
// the chord and a neighbouring station, the smaller of the two neighbours)
// and by the tolerance, at the smaller of the two end radii; the chords at
// the two ends stop short of the end planes.
bool VolumeBendPieces(const SCircle2& rec, std::vector<ConvexSolid>* out) {
  if (rec.l != kJointLargestBend && rec.l != kJointGivenBend) return false;
  const Point3d p1 = PointFromArray(rec.s[0].o), p2 = PointFromArray(rec.s[1].o);
  const Point3d chord = Sub(p2, p1);
  Point3d d1, d2;
  if (!Unit(PointFromArray(rec.s[0].z), &d1) || !Unit(PointFromArray(rec.s[1].z), &d2)) return false;
  // Both directions of travel point from the first end towards the second.
  if (Dot(d1, chord) < 0) d1 = Neg(d1);
  if (Dot(d2, chord) < 0) d2 = Neg(d2);
  const double radius = std::min(rec.s[0].r[0], rec.s[1].r[0]);
  if (!std::isfinite(radius) || !(radius > 2 * kTolerance)) return false;
  TessellationSettings tessellation;
  tessellation.chordLength = std::max(1.0, radius / 2);
  Point3d path[kConnectionPathMaxPoints];
  const int count = ConnectionPathPoints(p1, d1, p1, p2, d2, p2, rec.r, rec.l, tessellation.chordLength, tessellation,
                                         UnitMatrix, UnitMatrix, path, nullptr);
  if (count < 2 || count > kConnectionPathMaxPoints) return false;
  std::vector<ConvexSolid> pieces;
  for (int i = 0; i + 1 < count; ++i) {
    Point3d a = path[i], b = path[i + 1];
    const double length = Length(Sub(b, a));
    if (!(length > 2 * kTolerance)) continue;
    double bend = HUGE_VAL;
    if (i > 0) bend = std::min(bend, VolumeCircleRadius(path[i - 1], a, b));
    if (i + 2 < count) bend = std::min(bend, VolumeCircleRadius(a, b, path[i + 2]));
    const double half = length / 2;
    const double sagitta = bend > half ? bend - std::sqrt(bend * bend - half * half) : half;
    const double r = radius - 2 * sagitta - kTolerance;
    if (!(r > 2 * kTolerance)) continue;
    Point3d axis;
    if (!Unit(Sub(b, a), &axis)) continue;
    // The bend ends in the planes square to its end directions; the end
    // disc of a chord that leaves an end aslant would reach past that
    // plane, so the chord is shortened there until its disc stays behind it.
    bool fits = true;
    for (int end = 0; end < 2; ++end) {
      if (end == 0 ? i != 0 : i + 2 != count) continue;
      const double c = Dot(axis, end == 0 ? d1 : d2);
      if (!(c > 0.5)) {
        fits = false;
        break;
      }
      const double back = r * std::sqrt(std::max(0.0, 1 - c * c)) / c + kTolerance;
      if (end == 0)
        a = Add(a, Scale(axis, back));
      else
        b = Sub(b, Scale(axis, back));
    }
    if (!fits || !(Dot(Sub(b, a), axis) > 2 * kTolerance)) continue;
    const Point3d o[2] = {a, b}, z[2] = {axis, axis}, x[2] = {VolumeSquareTo(axis), VolumeSquareTo(axis)};
    const double rr[2] = {r, r};
    ConvexSolid piece;
    if (ConvexCylinderOf(o, z, x, rr, &piece)) pieces.push_back(piece);
  }
  if (pieces.empty()) return false;
  out->insert(out->end(), pieces.begin(), pieces.end());
  return true;
}

// The radius of a ball about the middle of the solid that holds it.
double VolumeReach(const ConvexSolid& s) {
  const double w = std::max(s.half_w[0], s.half_w[1]), h = std::max(s.half_h[0], s.half_h[1]);
  return std::sqrt(s.length * s.length / 4 + w * w + h * h);
}

}  // namespace

bool ConvexPiecesOf(int32_t kind, const void* primitive, std::vector<ConvexSolid>* out) {
  if (primitive == nullptr || out == nullptr) return false;
  ConvexSolid s;
  if (ConvexSolidOf(kind, primitive, &s)) {
    out->push_back(s);
    return true;
  }
  if (kind == kKindSpolygon2) {
    if (!VolumePrismOf(*static_cast<const SPolygon2*>(primitive), &s)) return false;
    out->push_back(s);
    return true;
  }
  if (kind == kKindScircle2) {
    try {
      return VolumeBendPieces(*static_cast<const SCircle2*>(primitive), out);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return false;
}

bool PointInConvexSolid(const ConvexSolid& s, const Point3d& p, double margin) {
  if (s.shape == ConvexSolid::Shape::kNone) return false;
  const Point3d v = Sub(p, s.o[0]);
  const double t = Dot(v, s.axis);
  if (t < margin || t > s.length - margin) return false;
  const double k = t / s.length;
  const double hw = s.half_w[0] + (s.half_w[1] - s.half_w[0]) * k;
  const double hh = s.half_h[0] + (s.half_h[1] - s.half_h[0]) * k;
  const double x = Dot(v, s.across);
  const double y = Dot(v, s.up);
  if (s.shape == ConvexSolid::Shape::kCylinder) return std::sqrt(x * x + y * y) < hw - margin;
  if (s.shape == ConvexSolid::Shape::kPrism) {
    // Inside every side: the sides face the middles between the corners.
    const double inner = hw * std::cos(kPi / s.sides) - margin;
    for (int k = 0; k < s.sides; ++k) {
      const double angle = (2 * k + 1) * kPi / s.sides;
      if (x * std::cos(angle) + y * std::sin(angle) >= inner) return false;
    }
    return true;
  }
  return std::fabs(x) < hw - margin && std::fabs(y) < hh - margin;
}

bool ConvexSolidsOverlap(const ConvexSolid& a, const ConvexSolid& b, Point3d* contact) {
  if (a.shape == ConvexSolid::Shape::kNone || b.shape == ConvexSolid::Shape::kNone) return false;
  if (!ConvexSolidsMeet(Shrunk(a, kTolerance), Shrunk(b, kTolerance))) return false;
  if (contact != nullptr) {
    const Point3d ca = Scale(Add(a.o[0], a.o[1]), 0.5);
    const Point3d cb = Scale(Add(b.o[0], b.o[1]), 0.5);
    const Point3d mid = Scale(Add(ca, cb), 0.5);
    *contact = mid;
    for (const Point3d& p : {mid, ca, cb}) {
      if (PointInConvexSolid(a, p, 0.0) && PointInConvexSolid(b, p, 0.0)) {
        *contact = p;
        break;
      }
    }
  }
  return true;
}

bool PrimitiveVolumesOverlap(int32_t kind_a, const void* a, int32_t kind_b, const void* b, Point3d* contact) {
  ConvexSolid sa, sb;
  // The common case of two straight convex primitives without the lists.
  if (ConvexSolidOf(kind_a, a, &sa) && ConvexSolidOf(kind_b, b, &sb)) return ConvexSolidsOverlap(sa, sb, contact);
  try {
    std::vector<ConvexSolid> pa, pb;
    if (!ConvexPiecesOf(kind_a, a, &pa) || !ConvexPiecesOf(kind_b, b, &pb)) return false;
    for (const ConvexSolid& x : pa) {
      const Point3d mx = Scale(Add(x.o[0], x.o[1]), 0.5);
      const double rx = VolumeReach(x);
      for (const ConvexSolid& y : pb) {
        // Pieces whose balls are apart are apart.
        const double reach = rx + VolumeReach(y);
        const Point3d gap = Sub(Scale(Add(y.o[0], y.o[1]), 0.5), mx);
        if (Dot(gap, gap) > reach * reach) continue;
        if (ConvexSolidsOverlap(x, y, contact)) return true;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return false;
}

std::vector<Point3d> ClosedFacetShell(const Index* element, bool with_parts) {
  std::vector<Point3d> tris;
  if (element == nullptr) return tris;
  try {
    for (const SubrecordNode* n = element->firstSubrecord; n != nullptr; n = n->next) {
      if (n->kind == kKindSpolyline) {
        const auto& pl = *static_cast<const SPolyline*>(n->data);
        if ((pl.head.sur & kPolylineLineFlag) != 0 || pl.flg != 1 || pl.p == nullptr) continue;
        if (pl.cnt != 3 && pl.cnt != 4) continue;
        Point3d q[4];
        for (int i = 0; i < pl.cnt; ++i) q[i] = Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z};
        tris.insert(tris.end(), {q[0], q[1], q[2]});
        if (pl.cnt == 4) tris.insert(tris.end(), {q[2], q[3], q[0]});
      } else if (with_parts && n->kind == kKindBrep) {
        std::vector<Point3d> part;
        if (PartTriangles(*static_cast<const Brep*>(n->data), &part)) tris.insert(tris.end(), part.begin(), part.end());
      }
    }
    // Closed: every edge of the triangles is shared by exactly two of them
    // (the diagonal of a quad counts for its two halves).
    std::map<std::pair<PointKey, PointKey>, int> edges;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      for (int i = 0; i < 3; ++i) {
        PointKey p = KeyOf(tris[t + i]), q = KeyOf(tris[t + (i + 1) % 3]);
        if (p == q) continue;
        if (q < p) std::swap(p, q);
        ++edges[{p, q}];
      }
    }
    if (edges.size() < 6) return {};
    for (const auto& [edge, uses] : edges) {
      if (uses != 2) return {};
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  return tris;
}

bool PointInFacetShell(const std::vector<Point3d>& triangles, const Point3d& p) {
  if (triangles.size() < 12) return false;
  // Three skew directions that no drawn edge or face is likely to run
  // along; the majority of their parities decides, so a ray that grazes an
  // edge (and counts it twice or not at all) is outvoted.
  static const Point3d kRays[3] = {{0.5772156649, 0.6180339887, 0.5321849123},
                                   {-0.7071067812, 0.3141592654, -0.6324555320},
                                   {0.2718281828, -0.8660254038, 0.4142135624}};
  int votes = 0;
  for (const Point3d& ray : kRays) {
    Point3d d{};
    Unit(ray, &d);
    int crossings = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      bool near = false;
      if (RayCrossesTriangle(p, d, &triangles[t], &near)) ++crossings;
      if (near) return false;
    }
    votes += crossings & 1;
  }
  return votes >= 2;
}

namespace {

Point3d Middle(const ConvexSolid& s) { return Scale(Add(s.o[0], s.o[1]), 0.5); }

// A point inside the shell: the mean of its corners when that lies inside.
bool ShellInnerPoint(const std::vector<Point3d>& shell, Point3d* out) {
  if (shell.empty()) return false;
  Point3d sum{0, 0, 0};
  for (const Point3d& p : shell) sum = Add(sum, p);
  const Point3d mean = Scale(sum, 1.0 / static_cast<double>(shell.size()));
  if (!PointInFacetShell(shell, mean)) return false;
  *out = mean;
  return true;
}

// One way round: parts of `inner` inside `outer`.
bool PartsInside(const ElementVolumes& inner, const ElementVolumes& outer, Point3d* contact) {
  if (!outer.shell.empty()) {
    for (const ConvexSolid& s : inner.solids) {
      const Point3d m = Middle(s);
      if (PointInFacetShell(outer.shell, m)) {
        *contact = m;
        return true;
      }
    }
  }
  Point3d p;
  if (!ShellInnerPoint(inner.shell, &p)) return false;
  for (const ConvexSolid& s : outer.solids) {
    if (PointInConvexSolid(s, p, kTolerance)) {
      *contact = p;
      return true;
    }
  }
  if (!outer.shell.empty() && PointInFacetShell(outer.shell, p)) {
    *contact = p;
    return true;
  }
  return false;
}

}  // namespace

std::vector<ConvexSolid> ConvexSolidsOfElement(const Index* element) {
  std::vector<ConvexSolid> solids;
  if (element == nullptr) return solids;
  for (const SubrecordNode* n = element->firstSubrecord; n != nullptr; n = n->next)
    ConvexPiecesOf(static_cast<int32_t>(n->kind), n->data, &solids);
  return solids;
}

ElementVolumes VolumesOf(const Index* element, bool with_parts) {
  ElementVolumes v;
  v.solids = ConvexSolidsOfElement(element);
  v.shell = ClosedFacetShell(element, with_parts);
  return v;
}

bool ShellContainment(const ElementVolumes& a, const ElementVolumes& b, Point3d* contact) {
  if (a.shell.empty() && b.shell.empty()) return false;
  Point3d own{};
  if (contact == nullptr) contact = &own;
  return PartsInside(a, b, contact) || PartsInside(b, a, contact);
}
