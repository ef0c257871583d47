#pragma once
// Arcs, circles, ellipses and the centre rings of bent bodies as point lists.
//
// Curved edges are drawn, shaded, picked and tested for interference as
// polylines. Every routine places its curve in a plane frame: X is the
// angle-0 direction, Y the unit vector of normal x X, and the curve point
// with local coordinates (u, v) is centre + u*X + v*Y; angles run
// counter-clockwise about the normal, in radians, starting at X.
//
// The routines write into the caller's array and return the number of points
// written; they allocate nothing. Bounds of the output:
//   - TessellateArc, TessellateCircle, TessellateEllipseArc, TessellateEllipse:
//     at most kMaxCurvePoints;
//   - TessellateArc3D: at most kMaxArc3DPoints;
//   - TessellateBentBody and TessellateEllipseArc3D: at most kMaxBodyPoints
//     (segment settings above kMaxBodySegments count as that many, so that
//     the kernel's fixed 182-point rows and paths are never overrun);
//   - TessellateBentBodyWithin: at most the capacity the caller gives.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

inline constexpr int kMaxCurvePoints = 181;
inline constexpr int kMaxBodySegments = 180;
inline constexpr int kMaxBodyPoints = 182;
inline constexpr int kMaxArc3DPoints = 47;

// The failures of TessellateBentBody, TessellateBentBodyWithin and
// TessellateEllipseArc3D, which then write nothing: a zero direction or
// axis, or a radius, semi-axis or chord length out of range (see each);
// for TessellateBentBodyWithin also a capacity below 3.
inline constexpr int kTessellateBadInput = -1;
inline constexpr int kTessellateNoRoom = -1;

// Arc from start to end (counter-clockwise). Both angles are normalised to
// [0, 2pi) first, so start and end that normalise to the same angle give ONE
// point, not a full circle: an arc from 0 to 2pi is a single point. Use
// TessellateCircle for a full circle.
int TessellateArc(const Point3d& centre, double r, double start, double end, const Point3d& x_dir,
                  const Point3d& normal, const TessellationSettings& tessellation, Point3d* out);

// Closed circle: n + 1 points, the last equal to the first. The angle-0
// direction is chosen from the normal (horizontal).
int TessellateCircle(const Point3d& centre, double r, const Point3d& normal, const TessellationSettings& tessellation,
                     Point3d* out);

// Elliptical arc with semi-axis a along X and b along Y. start and end are
// polar angles (the direction from the centre to the point); normalised as in
// TessellateArc, so equal angles give one point.
int TessellateEllipseArc(const Point3d& centre, double a, double b, double start, double end, const Point3d& x_dir,
                         const Point3d& normal, const TessellationSettings& tessellation, Point3d* out);

// Closed ellipse, as TessellateCircle.
int TessellateEllipse(const Point3d& centre, double a, double b, const Point3d& x_dir, const Point3d& normal,
                      const TessellationSettings& tessellation, Point3d* out);

// Ellipse (a along X, b along Y) turned by rho within its plane, from
// parameter angle start to end at a fixed step of at most 8 degrees; the
// settings are not used. Sweeps beyond a full turn are drawn with the point
// count of a full turn.
int TessellateArc3D(const Point3d& centre, const Point3d& x_dir, const Point3d& normal, double start, double end,
                    double a, double b, double rho, Point3d* out);

// Centre ring of a bent body: radius r about the axis from start to end
// (not normalised), rising by `advance` times the axis (as passed) over the
// whole sweep. The segment count comes from chord_length and the scale of
// `local`, within the bounds of `tessellation`. A full ring (0 to 2pi, or -2pi / 2pi to 0) starts where it is
// horizontal in the local frame given by local / inv_local. Sweeps beyond a
// full turn are drawn with the point count of a full turn.
// kTessellateBadInput (nothing written) for a zero direction or axis,
// r <= 0 or chord_length <= 2^-52.
int TessellateBentBody(const Point3d& centre, double start, double end, double r, const Point3d& x_dir,
                       const Point3d& axis, double advance, double chord_length, const Matrix4d& local,
                       const Matrix4d& inv_local, const TessellationSettings& tessellation, Point3d* out);
// TessellateBentBody (same points while they fit) writing at most `capacity`
// points: when the sweep would need more, the full-turn segment count steps
// down by 4 until it fits. kTessellateBadInput as TessellateBentBody;
// kTessellateNoRoom for a capacity below 3.
int TessellateBentBodyWithin(const Point3d& centre, double start, double end, double r, const Point3d& x_dir,
                             const Point3d& axis, double advance, double chord_length, const Matrix4d& local,
                             const Matrix4d& inv_local, const TessellationSettings& tessellation, int capacity,
                             Point3d* out);

// Elliptical arc (polar angles start to end; 2pi stays a full turn) turned
// by rho, rising by `advance` times the axis (as passed) over the sweep. The
// segment count comes from a, chord_length and the scale of `matrix`.
// kTessellateBadInput (nothing written) for a zero direction or axis, or
// a, b or chord_length not above 0.
int TessellateEllipseArc3D(const Point3d& centre, const Point3d& x_dir, const Point3d& axis, double start, double end,
                           double a, double b, double rho, double advance, double chord_length, const Matrix4d& matrix,
                           const TessellationSettings& tessellation, Point3d* out);
