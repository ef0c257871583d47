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

// The view's window on its sheet: its first placement's frame rectangle,
// as the views of a pass are collected by (x0 <= x1, y0 <= y1).
inline void ViewWindowOf(const ViewRecord& view, double* x0, double* y0, double* x1, double* y1) {
  const ViewPlacement& p = view.placement[0];
  *x0 = p.frameMin.x < p.frameMax.x ? p.frameMin.x : p.frameMax.x;
  *x1 = p.frameMin.x < p.frameMax.x ? p.frameMax.x : p.frameMin.x;
  *y0 = p.frameMin.y < p.frameMax.y ? p.frameMin.y : p.frameMax.y;
  *y1 = p.frameMin.y < p.frameMax.y ? p.frameMax.y : p.frameMin.y;
}
