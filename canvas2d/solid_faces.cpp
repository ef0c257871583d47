// Faces of the solid primitives for fill and hatch.
#include "canvas2d/canvas.h"
#include "store/primitives.h"

void PLCanvas::FillScircle(const SCircle&) {}
void PLCanvas::HatchScircle(const SCircle&) {}
void PLCanvas::FillSrectangle(const SCircle&) {}
void PLCanvas::HatchSrectangle(const SCircle&) {}
void PLCanvas::FillSfan(const SFan&) {}
void PLCanvas::HatchSfan(const SFan&) {}
void PLCanvas::FillSpolygon(const SPolygon&) {}
void PLCanvas::HatchSpolygon(const SPolygon&) {}
void PLCanvas::FillSline2(const SLine2&) {}
void PLCanvas::HatchSline2(const SLine2&) {}
void PLCanvas::FillScircle2(const SCircle2&) {}
void PLCanvas::HatchScircle2(const SCircle2&) {}
void PLCanvas::FillSarc2(const SArc2&) {}
void PLCanvas::HatchSarc2(const SArc2&) {}
void PLCanvas::FillSrectangle2(const SRectangle2&) {}
void PLCanvas::HatchSrectangle2(const SRectangle2&) {}
void PLCanvas::FillSfan2(const SFan2&) {}
void PLCanvas::HatchSfan2(const SFan2&) {}
void PLCanvas::FillSpolygon2(const SPolygon2&) {}
void PLCanvas::HatchSpolygon2(const SPolygon2&) {}
void PLCanvas::FillSball(const SBall&) {}
void PLCanvas::HatchSball(const SBall&) {}
void PLCanvas::FillSrectcircle(const SRectCircle&) {}
void PLCanvas::HatchSrectcircle(const SRectCircle&) {}
void PLCanvas::FillSpolyline(const SPolyline&) {}
void PLCanvas::HatchSpolyline(const SPolyline&) {}
void PLCanvas::FillSrectangle8(const SRectangle8&) {}
void PLCanvas::HatchSrectangle8(const SRectangle8&) {}
void PLCanvas::FillBand(const PLCanvas::BandPath&, const PLCanvas::BandPath&) {}
void PLCanvas::HatchBand(const PLCanvas::BandPath&, const PLCanvas::BandPath&) {}
