#pragma once
// Closed rectangular bodies of cable ways: cable ducts, raceways and
// busways, straight runs and fittings, each one surface entity (class 58,
// mode 1, mode number 1) holding one to four swept rectangles
// (`srectangle2`, 148) and a colour record (94) with the frame colour.
//
// Points are the local points of the cable way: q[0] = (0, 0, 0) at the
// corner or centre of the fitting, the others ports or directions relative
// to it. A box section is `o` centre, `x` width direction, `z` axis
// direction (the path at that end), r[0] width, r[1] height.
//
// The side edges of a box join corner k of the first section to corner k
// of the second (the corner order of RectCornersInFrame, which the 3D view
// uses); side joint types: 1 straight, 2 square corner, 4 arc of radius
// r[k]. The helpers that shape bends are shared with the tray rails.
#include <vector>

#include "geometry/vector.h"
#include "store/status.h"

class CableWayAttribute;
struct Index;
struct SCircle;
using SRectangle = SCircle;  // store/primitives.h
struct SRectangle2;

// Result of BuildCableDuctBody for a fitting the duct family has no body for.
constexpr int kCableDuctUnknownFitting = -1;

// The body of a cable duct, raceway or busway: 1 built (the entity, with
// the colour record, is put in front of *chain), 0 not buildable (nothing
// is left behind), kCableDuctUnknownFitting for a fitting outside the
// family. `q` must hold the points the fitting reads (the caller's
// attribute check guarantees the minimum counts).
int BuildCableDuctBody(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                       Index** chain);

// unit(v) of the cable way builders: v normalised, a zero vector stays zero.
Point3d UnitOrZero(const Point3d& v);

// One end section of a box.
void SetBoxSection(const Point3d& centre, const Point3d& widthDir, const Point3d& axisDir, double width, double height,
                   SRectangle* section);

// Ranks the four side edges by length (shortest first, equal lengths in
// corner order) and marks the two longest square (type 2).
void MarkLongSidesSquare(SRectangle2* box);

// The two shortest side edges (the inside of the bend) become arcs of
// radius r1 (type 4); the two longest arcs of r2 when r2 is not 0, else
// square corners (type 2).
void MarkBendSideRadii(double r1, double r2, SRectangle2* box);

// A bend as straight legs of `endLength` at both ends (side types 1) and a
// middle of side type `type` between their inner ends; with endLength <= 0
// the box alone with `type`. The long sides of the middle (or only) box are
// marked square; appended middle first. The first store failure is
// returned (earlier boxes stay on the entity), else kDbOk.
DbStatus SplitBendBox(const SRectangle2& box, int type, double endLength, Index* entity);
