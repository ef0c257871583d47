/*
 * Turns flat polygon records and placed parts into plain points for the pair rows to test, and
 * supplies the cylinder row's apart codes.
 */
#include "interference/row_support.h"

#include <new>

#include "entitygeom/primitive_style.h"
#include "interference/results.h"
#include "store/dictionary.h"
#include "store/primitives.h"

Point3d InPlaneY(const Point3d& x, const Point3d& normal) {
  Point3d y{};
  // Swapping the operands would reverse y and so the direction in which SpolygonPoints runs round
  // the polygon.
  UnitCrossProduct(normal, x, &y);
  return y;
}

int SpolygonPoints(const SPolygon& polygon, int count, Point3d* points, int capacity) {
  const Point3d x = PointFromArray(polygon.x);
  return RegularPolygonPoints(PointFromArray(polygon.o), x, InPlaneY(x, PointFromArray(polygon.z)), polygon.r, count,
                              points, capacity);
}

int FlatKindApartCode(int32_t kind) {
  // InterfereScircle2 asks only after the other row did not answer kPairMeet, so this code
  // replaces that row's own.
  switch (kind) {
    case kKindPpoint:
      return -1;
    case kKindPline:
      return -2;
    case kKindPcircle:
      return -3;
    case kKindParc:
      return -4;
    case kKindScircle:
      return -5;
    case kKindSarc:
      return -6;
    case kKindSrectangle:
      return -7;
    case kKindSfan:
      return -8;
    default:
      return kPairKindNotHandled;
  }
}

bool PartTriangles(const Brep& brep, std::vector<Point3d>* triangles) {
  try {
    return GetPartInstanceFaces(&brep, triangles) == 0;
  } catch (const std::bad_alloc&) {
    // The rows answer false with kPairWireOrNoFaces, so exhausted memory reads like a part without
    // faces.
    return false;
  }
}
