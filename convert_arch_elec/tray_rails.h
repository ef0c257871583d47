#pragma once
// The two side rails of a cable tray run or fitting. Every rail is an
// upright strip as high as the tray and as thick as the side width: a swept
// rectangle (`srectangle2`, 148) or, with side width 0, a band without
// thickness (`sline2`, 145). Each rail is its own surface entity (class 58,
// mode 1, mode number 1); a rail split into straight pieces is one entity
// of three boxes, or three band entities.
//
// Points are the local points of the cable way (q[0] = (0, 0, 0) at the
// corner or centre of the fitting). g = (width - side width) / 2 is the
// distance of a rail's centre line from the tray's. Where a rail turns a
// corner the bend form decides its sides: 1 an arc (type 4), 2 straight
// pieces (type 1), 3 a square corner (type 2); any other form writes no
// rail there.
#include <vector>

#include "geometry/vector.h"

class CableWayAttribute;
struct Index;

// The rails of the fitting: 1 built (the rails, each with a colour record
// when `colour` is above 0, are put in front of *chain), 0 not built: a
// fitting without rails (9, 10, 13 to 16, unknown ones), too few points,
// or a store failure (nothing is left behind).
int BuildTrayFittingRails(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                          Index** chain);
