#pragma once
// The first step of the canvas's drawing transform for the parts of a
// primitive's record: with a current view a point becomes the point times
// the view matrix, a direction the direction times its 3x3 part,
// normalised, and a length the length times the view's length scale (its
// second `real` value); without a view the record's values are drawing
// coordinates already. For the canvas's drawing files only.
#include "document/view_list.h"
#include "geometry/vector.h"

struct ViewMapping {
  const ViewRecord* view;

  Point3d Point(const Point3d& p) const { return view != nullptr ? TransformedPoint(p, view->modelToSheet) : p; }
  Point3d Point(const double p[3]) const { return Point(Point3d{p[0], p[1], p[2]}); }
  Point3d Direction(const Point3d& d) const {
    if (view == nullptr) return d;
    Point3d q = TransformedDirection(d, view->modelToSheet);
    // A zero direction stays zero: what is built on it draws nothing.
    (void)NormalizeVector(q, &q);
    return q;
  }
  Point3d Direction(const double d[3]) const { return Direction(Point3d{d[0], d[1], d[2]}); }
  double Length(double r) const { return view != nullptr ? r * view->placement[1].scale : r; }
};
