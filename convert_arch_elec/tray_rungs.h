#pragma once
// The rungs of a cable tray run or fitting: one surface entity (class 58,
// mode 1, mode number 1) per rung, across the tray between its side rails:
// one at each port, then at the rung pitch along straight legs, radially
// along bends, and at the mouths of branches.
//
// A rung is described by a rung box (an `srectangle2` whose two sections
// are the rung's ends: width direction along the tray, axis along the
// rung). Its primitive follows the first section's sizes W (rung width)
// and H (rung height): the box (W > 0, H > 0), a flat band (H <= 0), an
// upright band (W <= 0) or a line (both <= 0).
//
// Points are the local points of the cable way (q[0] = (0, 0, 0) at the
// fitting's corner or centre). Bends are centred where the perpendiculars
// to the two legs at their inner ends (end length inside the ports) meet.
#include <vector>

#include "geometry/vector.h"

class CableWayAttribute;
struct Index;

// Result of BuildCableTrayRungs for a straight run whose rung pitch is
// below 1: the rungs would never end; none are made and the message bar
// says so.
constexpr int kTrayRungsNoPitch = -1;
// Result of BuildCableTrayRungs for a fitting that would get more than
// kMaxTrayRungs rungs (a pitch far below the tray's length, or such a rung
// count): none are made and the message bar says so. A tray of 10000
// rungs is kilometres long at any real pitch.
constexpr int kTrayRungsTooMany = -2;
constexpr int kMaxTrayRungs = 10000;

// The rungs of the tray: 1 built (the rungs, lowered to the bottom of the
// tray for fittings 1 to 6 and 12 and coloured when `colour` is above 0,
// are put in front of *chain), 0 nothing built (no rungs for the fitting, a
// tray no wider than its two rails, a bend without a centre, a store
// failure: nothing is left behind), kTrayRungsNoPitch or kTrayRungsTooMany
// (see above).
int BuildCableTrayRungs(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                        Index** chain);

// The number of rungs across a branch mouth: 0 for a pitch below 1, else
// (width + 2 bend radius) / pitch - 1 rounded up (kMaxTrayRungs + 1 when
// that is more, -1 when it is less than -1).
int CountBranchRungs(const CableWayAttribute& way);

// The centre of the bend between the legs of ports p1 and p2 (their inner
// ends `distance` inside the ports) in the plane across `up`, and the
// angles (degrees, start < end, end below start + 360) of the bend's inner
// arc: the one on the side of `side`. 0, or the kernel's error when the
// perpendiculars do not meet.
int GetBendCentre(const Point3d& p1, const Point3d& p2, const Point3d& side, const Point3d& up, double distance,
                  double* start, double* end, Point3d* centre);
