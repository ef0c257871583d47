// Outlines of the solid primitives.
#include "canvas2d/canvas.h"
#include "store/primitives.h"

void PLCanvas::OutlineScircle(const SCircle&) {}
void PLCanvas::OutlineSarc(const SArc&) {}
void PLCanvas::OutlineSrectangle(const SCircle&) {}
void PLCanvas::OutlineSfan(const SFan&) {}
void PLCanvas::OutlineSpolygon(const SPolygon&) {}
void PLCanvas::OutlineSline2(const SLine2&) {}
void PLCanvas::OutlineScircle2(const SCircle2&) {}
void PLCanvas::OutlineSarc2(const SArc2&) {}
void PLCanvas::OutlineSrectangle2(const SRectangle2&) {}
void PLCanvas::OutlineSfan2(const SFan2&) {}
void PLCanvas::OutlineSpolygon2(const SPolygon2&) {}
void PLCanvas::OutlineSball(const SBall&) {}
void PLCanvas::OutlineSrectcircle(const SRectCircle&) {}
void PLCanvas::OutlineSpolyline(const SPolyline&) {}
void PLCanvas::OutlineSrectangle8(const SRectangle8&) {}
void PLCanvas::DrawConnectionOutline(const Point3d&, const Point3d&, const Point3d&, const Point3d&, const Point3d&,
                                     const Point3d&, double, int) {}
void PLCanvas::DrawSpolylineArcs(const SPolyline&, int, int, int) {}
