#pragma once
// A figure point (FPoint, the middle file's point) as a kernel point and
// back: the same three doubles.
#include "geometry/vector.h"
#include "handover/figure_props.h"

inline Point3d ToPoint(const FPoint& p) { return Point3d{p.x, p.y, p.z}; }
inline FPoint ToFPoint(const Point3d& p) { return FPoint(p.x, p.y, p.z); }
