// Texts of the drawing: the vector font, TrueType faces and crosses for
// texts too small to read.
#include "canvas2d/canvas.h"
#include "store/primitives.h"

void PLCanvas::DrawText(const char*, const Point3d&, const Point3d&, const Point3d&, double, double, double, double,
                        double, double, double, double, int, int, int, const char*, Point3d*) {}
void PLCanvas::DrawPtext(const PText&) {}
void PLCanvas::DrawGlyphOutline(const char*, int, const Point3d&, const Point3d&, const Point3d&) {}
int PLCanvas::DrawStrokes(const char*, const Point3d&, const Point3d&, const Point3d&, double, double, double, double,
                          int, int) {
  return 0;
}
