#pragma once
// The view mapping and face-word tests shared by the outlines and the
// faces of the solid primitives (canvas2d/solid_outlines.cpp,
// canvas2d/solid_faces.cpp); not for other files.
//
// With a current view, a point becomes point times the view matrix, a
// direction its 3x3 part normalised, a length times the view's length
// scale; without one the record's values are used unchanged.
#include <cstdint>

#include "document/view_list.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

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

struct ViewMap {
  const ViewRecord* view;
  Point3d Point(const Point3d& p) const { return view ? TransformedPoint(p, view->modelToSheet) : p; }
  Point3d Point(const double a[3]) const { return Point(P3(a)); }
  Point3d Direction(const Point3d& d) const {
    if (!view) return d;
    Point3d q = TransformedDirection(d, view->modelToSheet);
    // A zero direction stays zero: the section then fails in the kernel.
    (void)NormalizeVector(q, &q);
    return q;
  }
  Point3d Direction(const double a[3]) const { return Direction(P3(a)); }
  double Length(double v) const { return view ? v * view->placement[1].scale : v; }
  // The view matrix and its inverse for the kernel's view routines:
  // everything is already in drawing coordinates, so the identity.
};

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

}  // namespace solidmap
