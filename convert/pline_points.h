#pragma once
// The two end points of a part's `pline` records, read and written as
// points. The converters that reshape routes and fittings share these.
// UI thread only.
#include "geometry/vector.h"

struct Index;

// The ends of the n-th `pline` of E; false (points untouched) when E is
// null or has no such line.
bool ReadPlinePoints(const Index* e, int n, Point3d* a, Point3d* b);
// Moves the ends of the n-th `pline` of E to a and b, dropping the line's
// children; 0, or the store's status when E has no such line.
[[nodiscard]] int WritePlinePoints(Index* e, int n, const Point3d& a, const Point3d& b);
