#pragma once
// Axis-aligned bounding boxes of the primitive subrecords.
//
// The box is the cheap first test of the interference check (primitives
// whose boxes are apart cannot meet) and of the conversions, so it is a
// conservative envelope, not a tight fit: circles and arcs take the box of
// their whole circle, a rectangular section a cube of half side 0.71 times
// its larger side whatever its orientation, and a bent two-section solid
// adds a box round its bend. Boxes are in the coordinates the primitive is
// stored in; no entity transform is applied, nothing is cached and the
// record is only read.
//
// Every function takes the record, the minimum corner and the maximum
// corner (the caller's storage) and returns 0 with the box written, or a
// small negative code: kExtentsNoBox, kExtentsNoRule, kExtentsCornerJoint
// (below) or LineLineIntersect3D's code when the axes of a bent
// two-section solid do not meet.
// After a non-zero result the corners hold no defined value; callers treat
// any non-zero result as "no box". Nothing here allocates except ExtentsBrep
// (the part's face list).
//
// Two-section solids (sline2, scircle2, sarc2, srectangle2, sfan2,
// spolygon2, srectangle8) get the union of their two end-section boxes;
// unless every joint type is 1 (straight) they also get a cube round the
// corner where the two end axes meet, or, when the axes are parallel, a
// cube round the midpoint of the two end centres of half their distance
// (not for scircle2). The cube's half side by kind:
//   sline2            the larger of the two section widths
//   sarc2, sfan2,
//   spolygon2         the larger of the two end radii
//   scircle2          the larger distance from the corner to an end centre
//   srectangle2       half the largest of the four section sizes
//   srectangle8       the largest of the four section sizes
// The corner-joint check on parallel axes reads the one joint type, both of
// sline2, all four of srectangle2 and the first two of srectangle8.
#include <cstdint>

#include "geometry/vector.h"

struct PPoint;
struct PLine;
struct PCircle;
struct PText;
struct SCircle;
struct SArc;
struct SLine2;
struct SCircle2;
struct SArc2;
struct SRectangle2;
struct SFan2;
struct SPolygon2;
struct SBall;
struct SRectCircle;
struct SPolyline;
struct SRectangle8;
struct Brep;

// No data (or no corner to write into), or the primitive has no box (a
// text; a polyline without vertices; a placed part whose shape cannot be
// had).
constexpr int kExtentsNoBox = -1;
// (GetPrimitiveExtents only) a kind without a box rule.
constexpr int kExtentsNoRule = -2;
// A two-section solid whose end axes are parallel while one of its checked
// joints is a corner ("vector error" goes to stderr).
constexpr int kExtentsCornerJoint = -3;

// The box of the primitive `data` of subrecord kind `kind` (a node's kind
// and data pointer as they stand). 0 on success; kExtentsNoBox for null
// data (tested before the kind); kExtentsNoRule for a kind without a box rule (131 ppipe, 132 ptube,
// 133 pspline, 135 spiral, 138 pclip, 152 smesh, the ellipse kinds 160-164
// and every non-primitive kind), corners untouched; otherwise the result
// of the kind's member below.
int GetPrimitiveExtents(uint32_t kind, const void* data, Point3d* min, Point3d* max);

// 122 ppoint: both corners are the point.
int ExtentsPpoint(const PPoint* data, Point3d* min, Point3d* max);
// 123 pline: per axis the smaller and the larger end coordinate.
int ExtentsPline(const PLine* data, Point3d* min, Point3d* max);
// 124 pcircle: centre ± radius. GetPrimitiveExtents gives a 125 parc the
// same box, that of its whole circle.
int ExtentsPcircle(const PCircle* data, Point3d* min, Point3d* max);
// 126 ptext: a text has no box here (its frame is the text helpers' work):
// always -1, corners untouched.
int ExtentsPtext(const PText* data, Point3d* min, Point3d* max);
// 140 scircle: centre ± radius. GetPrimitiveExtents gives a 143 sfan the
// box of its whole circle and a 144 spolygon centre ± its circumradius.
int ExtentsScircle(const SCircle* data, Point3d* min, Point3d* max);
// 141 sarc: centre ± radius (the whole circle).
int ExtentsSarc(const SArc* data, Point3d* min, Point3d* max);
// 142 srectangle: centre ± 0.71 × the larger of width and height.
int ExtentsSrectangle(const SCircle* data, Point3d* min, Point3d* max);
// 145 sline2: ends centre ± section width (the full width).
int ExtentsSline2(const SLine2* data, Point3d* min, Point3d* max);
// 146 scircle2: ends centre ± radius.
int GetScircle2Extents(const SCircle2* data, Point3d* min, Point3d* max);
// 147 sarc2: ends centre ± radius.
int ExtentsSarc2(const SArc2* data, Point3d* min, Point3d* max);
// 148 srectangle2: ends by the srectangle rule.
int ExtentsSrectangle2(const SRectangle2* data, Point3d* min, Point3d* max);
// 149 sfan2: ends centre ± radius.
int ExtentsSfan2(const SFan2* data, Point3d* min, Point3d* max);
// 150 spolygon2: ends centre ± circumradius.
int ExtentsSpolygon2(const SPolygon2* data, Point3d* min, Point3d* max);
// 151 sball: centre ± radius.
int ExtentsSball(const SBall* data, Point3d* min, Point3d* max);
// 153 srectcircle: the union of its rectangle section's box (srectangle
// rule) and its circle section's box (scircle rule).
int ExtentsSrectcircle(const SRectCircle* data, Point3d* min, Point3d* max);
// 154 spolyline: per axis the smallest and largest coordinate over all
// vertices (direction vertices included, as stored), no widening. -1 when
// the vertex count is below 1 or the vertex array is missing.
int ExtentsSpolyline(const SPolyline* data, Point3d* min, Point3d* max);
// 157 srectangle8: ends by the srectangle rule. Unlike the other members it
// writes the union of the end boxes into the corners before it looks at the
// joints, so the corners hold that union after a kExtentsCornerJoint or a failed corner too.
int GetSrectangle8Extents(const SRectangle8* data, Point3d* min, Point3d* max);
// 184 brep: the box of every face vertex of GetPartInstanceFaces
// (entitygeom/primitive_style.h). -1 when the faces cannot be had (no
// current drawing, part shape not found); a shape without triangles gives
// 0 with the corners untouched.
int ExtentsBrep(const Brep* data, Point3d* min, Point3d* max);
