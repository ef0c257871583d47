#pragma once
// Point arithmetic on the point subrecords of one entity (defined in
// convert/duct_shapes.cpp), shared by the special duct shapes and the
// structure builders.
#include <cstdint>

struct Index;
struct Point3d;

// A point subrecord of an entity: its kind (`loc` 88, `vec` 91 ...) and
// its 1-based index among the subrecords of that kind.
struct SubrecordPointRef {
  int32_t kind;
  int32_t n;
};

// a + t (b - a) into *out; the store status when a point is missing.
int InterpolateSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b, double t, Point3d* out);
// The subrecord point s + t (p - s) into *out; the store status when s
// is missing.
int InterpolateSubrecordPoint(const Index* entity, SubrecordPointRef s, const Point3d& p, double t, Point3d* out);
// The angle in degrees (0..180) between two vectors taken from the
// origin; 5100 (kGeomZeroLengthSegment) and 0 when either is zero.
int AngleBetweenVectors(const Point3d& u, const Point3d& v, double* out);
// Distances; 0 when a point is missing.
double DistanceBetweenSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b);
double DistanceToSubrecordPoint(const Index* entity, SubrecordPointRef s, const Point3d& p);
// The foot of the perpendicular from p to the line through a and b. The
// store status when a point is missing, 1 when a and b coincide.
int ProjectSubrecordPoint(const Index* entity, SubrecordPointRef p, SubrecordPointRef a, SubrecordPointRef b,
                          Point3d* foot);
// The foot as above and the unit vector from b to it (1 and a zero
// direction when the foot lies on b).
int ProjectSubrecordPointWithDirection(const Index* entity, SubrecordPointRef p, SubrecordPointRef a,
                                       SubrecordPointRef b, Point3d* foot, Point3d* direction);
// The unit vector from a to b; 1 when a point is missing or they coincide.
int DirectionBetweenSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b, Point3d* out);
// Adds the offset to the point and stores it back; nothing (0) when the
// point is missing. Else the store status.
int TranslateSubrecordPoint(Index* entity, SubrecordPointRef s, const Point3d& offset);
