#include "geometry/circle_fit3d.h"

int CircleThroughThreePoints3D(const Point3d&, const Point3d&, const Point3d&, Point3d*, double*, Matrix4d*) {
  return -1;
}

int PointOnCircleInFrame(const Point3d&, const Point3d&, double, const Matrix4d&, double*) { return 0; }
