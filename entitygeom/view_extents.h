#pragma once
// How much of the model a view frame shows, and the tight per-primitive
// boxes that answer it.
//
// A 2D view shows the model entities (mode 1) through a clip frame: a box
// in the frame's own axes. To fit the view to its content the view asks
// GetVisibleExtentsInView for the box, in frame axes, of everything it
// draws that reaches into the frame, cut down to the frame. The boxes of
// the primitives come from GetRecordExtents, which is tighter than the
// conservative envelope of GetPrimitiveExtents (entitygeom/primitive_extents.h):
// curves are bounded by their tessellated points, two-section solids by
// their end outlines and the meeting points of their side lines, and a
// primitive marked not drawn (bit 0 of its flag byte) has no box.
//
// The frame: AxisFrameMatrices(axis, reference) gives W (model into frame
// axes: the axis becomes X, the reference Y) and F (back). A frame box is
// flat when its two z values differ by at most 0.001: a flat frame only
// cuts on x and y.
//
// Box corners are numbered (x0, y0, z0), (x0, y1, z0), (x1, y1, z0),
// (x1, y0, z0), then the same four at z1, (x0, y0, z0) being the minimum
// and (x1, y1, z1) the maximum.
//
// Nothing is reported and nothing allocates; UI thread only (the view
// extents walk the current store and its process-wide mask tables).
#include <cstdint>

#include "geometry/vector.h"

// Sizes of the three masks of a view (one byte per entry; bit value 2 of a
// byte set: not drawn in this view).
constexpr int kExtentsEntityMaskSize = 192;  // by entity type index
constexpr int kExtentsLayerMaskSize = 1550;  // by layer
constexpr int kExtentsModelMaskSize = 64;    // by mode number

// A primitive whose box corners lie farther apart than this takes no part in
// the view extents: it is damaged data or a construction line, and would
// only blow the view up.
constexpr double kViewExtentsMaxSpan = 10000000.0;

// The clip frame of a view as the quadrilateral test reads it: the rotation
// part (upper 3x3) of its sheet-to-frame matrix and its clip box in frame
// axes. The drawing document fills it from its view records.
struct ViewClipBox {
  Matrix4d sheetToFrame;
  Point3d clipMin;
  Point3d clipMax;
};

// The clip-frame pre-tests of the window and aperture tests, on sheet
// coordinates; a null box passes everything.
// A sheet point or direction in the frame's axes (the upper-left 3x3 only).
Point3d ToClipFrame(const ViewClipBox& clip, const Point3d& sheet);
// The point lies in the box (a flat box is tested at its own height).
bool ClipBoxHoldsPoint(const ViewClipBox* clip, const Point3d& sheet);
// The segment does not lie wholly outside the box.
bool ClipBoxMeetsSegment(const ViewClipBox* clip, const Point3d& a, const Point3d& b);
// A piece of the arc lies in the box: sheet centre and radius, angles in
// radians, its in-plane axes already in the frame's axes.
bool ClipBoxMeetsArc(const ViewClipBox* clip, const Point3d& centre, double radius, double start, double end,
                     const Point3d& frameU, const Point3d& frameV);

// The extents of what a view draws inside its clip frame. `axis` and
// `reference` are the frame's directions, `cornerA` and `cornerB` two
// opposite corners of its box (in model coordinates); the masks (null: all
// zeros) are the view's. Walks the live entities of the current store that
// the display masks do not hide with bit value 2, keeping those of mode 1,
// class 1..99 but not 6 (clip frames), layer 1..1549, mode number not 0,
// and not left out by the view's masks. Every primitive with a box that
// overlaps the frame widens the union; the union, cut to the frame (on z
// only when the frame is not flat), goes out as its eight corners in model
// coordinates. 1 when a primitive contributed; 0 (corners untouched) when
// none did.
int GetVisibleExtentsInView(const Point3d& axis, const Point3d& reference, const Point3d& cornerA,
                            const Point3d& cornerB, const uint8_t* modelMask, const uint8_t* layerMask,
                            const uint8_t* entityMask, Point3d corners[8]);

// The tight box of the primitive `data` of subrecord kind `kind`: 1 with
// the box written; 0 (corners untouched) for null data, a kind without a
// rule (ppipe, ptube, pspline, spiral, pclip, smesh, sellipse, selliparc,
// sellipse2, brep and the non-geometric kinds) or a primitive without a
// box. Rules, after "no box when bit 0 of the flag byte is set":
//   ppoint, pline, sball, spolyline  as GetPrimitiveExtents (a polyline
//                    without vertices has none)
//   pcircle, parc    the tessellated circle / arc in the plane of its two
//                    axes (the angles reduced to one turn; an end below the
//                    start runs one turn later; an infinite or NaN angle
//                    gives no arc points)
//   ptext            its insertion point
//   scircle, sarc    the same in the section plane; sfan adds its centre
//   srectangle       its four corners; spolygon its vertices (at most 360
//                    sides; fewer than 3: no box)
//   sline2           both ends of each section line, and for each side
//                    whose joint is not straight the meeting point of the
//                    side lines along the two end axes
//   scircle2, sarc2, sfan2, spolygon2  the squares of side twice the
//                    radius round each end, and unless the joint is
//                    straight the meeting points of the lines through
//                    their corners along the end axes
//   srectangle2      both end rectangles and, per side whose joint is not
//                    straight, the meeting point as above; srectangle8 the
//                    same along its stored corner directions
//   srectcircle      the rectangle end and the square round the circle end
//   pellipse, pelliparc  the tessellated ellipse / elliptical arc (the
//                    arc's polar angles turned into parametric ones)
// A two-section solid with round, polygon or rectangle ends that is itself
// marked not drawn gives the union of its end sections' own boxes (each end
// judged by its own flag byte; none when neither end gives one).
int GetRecordExtents(uint32_t kind, const void* data, Point3d* min, Point3d* max);

// Maps the box into frame axes by W (its eight corners; their bounds
// replace the box) and answers 1 when it overlaps the frame box on all
// three axes (x and y only for a flat frame), else 0. Touching counts.
int BoxOverlapsFrame(const Point3d& frameMin, const Point3d& frameMax, const Matrix4d& w, Point3d* boxMin,
                     Point3d* boxMax);

// The eight corners of the box in the order above.
void BoxCornerPoints(const Point3d& min, const Point3d& max, Point3d out[8]);
void BoundsOfEightPoints(const Point3d points[8], Point3d* min, Point3d* max);
// Swaps coordinates so that first <= second on each axis.
void SortBoxCorners(Point3d* first, Point3d* second);
// 0 for a count below 1 (outputs untouched); else the bounds and 1.
int BoundsOfPointArray(const Point3d* points, int count, Point3d* min, Point3d* max);

// Whether a quadrilateral (four sheet points, in order round it) may show
// in the rectangle rectMin..rectMax: 0 when it surely does not, that is
// when its four sides and two diagonals all lie outside the clip box
// (rotated into frame axes; only with a clip frame) or all outside the
// rectangle (x and y); else 1.
int QuadVisibleInRect(const Point3d points[4], const ViewClipBox* clip, const Point3d& rectMin, const Point3d& rectMax);
