#pragma once
// The view mapping and face-word tests shared by the outlines and the
// faces of the solid primitives (canvas2d/solid_outlines.cpp,
// canvas2d/solid_faces.cpp); not for other files.
//
// With a current view, a point becomes point times the view matrix, a
// direction its 3x3 part normalised, a length times the view's length
// scale; without one the record's values are used unchanged.
#include <algorithm>
#include <cstdint>

#include "canvas2d/view_mapping.h"
#include "document/view_list.h"
#include "geometry/section_frame.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "store/primitives.h"

namespace solidmap {

// Face word bit 30: the face's outline is not drawn.
constexpr uint32_t kOutlineOff = 0x40000000u;
// Face word bit 31 of a spolyline: not hatched.
constexpr uint32_t kNoHatch = 0x80000000u;
// Lengths of this size or less draw nothing.
constexpr double kMinLength = 0.001;
// The tessellation of the canvas's curves and swept bodies: the drawing
// division of the program (chord 10, 8 to 180 segments a turn).
inline const TessellationSettings kCanvasTessellation{10.0, 8, 180};

inline Point3d P3(const double a[3]) { return Point3d{a[0], a[1], a[2]}; }
inline bool Hidden(uint8_t atr) { return (atr & 1) != 0; }

// The view mapping of the primitives (canvas2d/view_mapping.h).
using ViewMap = ViewMapping;

// A plane section mapped into the view: centre, reference direction,
// negated axis (the plane normal the faces and outlines place it with)
// and the axis as stored (the direction of travel of a swept body).
struct Section {
  Point3d o;
  Point3d x;
  Point3d n;  // the negated axis
  Point3d z;  // the axis
};
inline Section MapSection(const ViewMap& map, const double o[3], const double x[3], const double z[3]) {
  Section s;
  s.o = map.Point(o);
  s.x = map.Direction(x);
  s.z = map.Direction(z);
  s.n = Point3d{-s.z.x, -s.z.y, -s.z.z};
  return s;
}

// The band rule between two point rows: quadrilaterals between rows of
// equal length, else triangles where only one row advances.
template <typename Sink>
void BandPolygons(const Point3d* a, int u, const Point3d* b, int o, Sink sink) {
  Point3d polygon[4];
  if (u == o) {
    for (int k = 0; k + 1 < u; ++k) {
      polygon[0] = a[k];
      polygon[1] = b[k];
      polygon[2] = b[k + 1];
      polygon[3] = a[k + 1];
      sink(polygon, 4);
    }
    return;
  }
  const int m = std::max(u, o);
  if (m < 2) return;
  int aPrev = 0;
  int bPrev = 0;
  for (int k = 1; k < m; ++k) {
    const int ai = k * u / m;
    const int bi = k * o / m;
    int count = 0;
    polygon[count++] = a[aPrev];
    polygon[count++] = b[bPrev];
    if (bi != bPrev) polygon[count++] = b[bi];
    if (ai != aPrev) polygon[count++] = a[ai];
    sink(polygon, count);
    aPrev = ai;
    bPrev = bi;
  }
}

// The sides of an srectcircle in the view: the rectangle's corners (the
// first again at [4]), the circle's points at 0, 90, 180 and 270 degrees
// in its frame, its mapped section and radius. False when a size is too
// small to draw.
struct RectCircleSides {
  Point3d corners[5];
  Point3d quarter[4];
  Section circle;
  double radius;
};
inline bool MapRectCircleSides(const ViewMap& map, const SRectCircle& body, RectCircleSides* sides) {
  const Section rect = MapSection(map, body.r.o, body.r.x, body.r.z);
  sides->circle = MapSection(map, body.c.o, body.c.x, body.c.z);
  const double w = map.Length(body.r.r[0]);
  const double h = map.Length(body.r.r[1]);
  sides->radius = map.Length(body.c.r[0]);
  if (w <= kMinLength || h <= kMinLength || sides->radius <= kMinLength) return false;
  (void)RectCornersInFrame(rect.o, rect.x, rect.n, w, h, sides->corners);  // always 0
  sides->corners[4] = sides->corners[0];
  Matrix4d toFrame, fromFrame;
  AxisFrameMatricesZ(sides->circle.x, sides->circle.n, &toFrame, &fromFrame);
  const Point3d fx = TransformedDirection(Point3d{1, 0, 0}, fromFrame);
  const Point3d fy = TransformedDirection(Point3d{0, 1, 0}, fromFrame);
  const Point3d& o = sides->circle.o;
  const double r = sides->radius;
  sides->quarter[0] = Point3d{o.x + r * fx.x, o.y + r * fx.y, o.z + r * fx.z};
  sides->quarter[1] = Point3d{o.x + r * fy.x, o.y + r * fy.y, o.z + r * fy.z};
  sides->quarter[2] = Point3d{o.x - r * fx.x, o.y - r * fx.y, o.z - r * fx.z};
  sides->quarter[3] = Point3d{o.x - r * fy.x, o.y - r * fy.y, o.z - r * fy.z};
  return true;
}

}  // namespace solidmap
