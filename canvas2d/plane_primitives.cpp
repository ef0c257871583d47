// The simple primitives of the entities: mapped through the current view,
// drawn with their pen by the clipped figures.
#include "canvas2d/canvas.h"
#include "store/primitives.h"

void PLCanvas::DrawPpoint(const PPoint&) {}
void PLCanvas::DrawPline(const PLine&) {}
void PLCanvas::DrawPcircle(const PCircle&) {}
void PLCanvas::DrawParc(const PArc&) {}
void PLCanvas::DrawPellipse(const PEllipse&) {}
void PLCanvas::DrawPelliparc(const PEllipArc&) {}
void PLCanvas::DrawPclip(const PClip&) {}
void PLCanvas::DrawTerminator(int, const Point3d&, const Point3d&, const Point3d*) {}
void PLCanvas::DrawAxisArrows(const Point3d&, const Point3d*, const Point3d*, const Point3d*) {}
