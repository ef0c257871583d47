// The clipped figures of the canvas: each goes through the current clip
// item and the clip window before the device operations draw it.
#include "canvas2d/canvas.h"

int PLCanvas::DrawLine(const Point3d&, const Point3d&) { return -1; }
int PLCanvas::DrawMarker(int, const Point3d&) { return -1; }
void PLCanvas::DrawPolyline(const Point3d*, int) {}
void PLCanvas::DrawArc(const Point3d&, const Point3d&, const Point3d&, double, double, double) {}
void PLCanvas::DrawCircle(const Point3d&, const Point3d&, const Point3d&, double) {}
void PLCanvas::FillPolygon(const Point3d*, int) {}
void PLCanvas::HatchPolygon(const Point3d*, int) {}
void PLCanvas::HatchLines(const Point3d*, int, const Point3d&, double, double, int) {}
