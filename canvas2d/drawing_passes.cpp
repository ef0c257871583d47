// The drawing passes of a canvas and the drawing of one entity.
#include "canvas2d/canvas.h"

int PLCanvas::DrawAll(int /*mode*/) { return 1; }

int PLCanvas::DrawPass(int /*mode*/, const ViewRecord* /*view*/, int /*colour*/, int /*pattern*/, int /*pen*/,
                       int /*flags*/, int* found) {
  if (found) *found = 0;
  return 0;
}

void PLCanvas::DrawEntity(Index* /*entity*/, const ViewRecord* /*view*/, int /*colour*/, int /*pattern*/, int /*pen*/,
                          int /*flags*/) {}

void PLCanvas::DrawEntitySet(const Index* const* /*entities*/, int /*count*/, const ViewRecord* /*view*/,
                             int /*colour*/, int /*pattern*/, int /*pen*/, int /*flags*/) {}

void PLCanvas::DrawLayers(const uint8_t* /*layers*/, int /*colour*/, int /*pattern*/, int /*pen*/, int /*flags*/) {}

void PLCanvas::DrawEntityByNumber(uint64_t /*number*/, const ViewRecord* /*view*/, int /*colour*/, int /*pattern*/,
                                  int /*pen*/, int /*flags*/) {}

void PLCanvas::DrawEntityPrimitives(Index* /*entity*/, int /*flags*/) {}

int PLCanvas::DrawViewSubstitute(const Index* /*chain*/) { return 0; }

void PLCanvas::DrawBitmapEntity(const Index* /*entity*/) {}

void PLCanvas::DrawOleEntity(const Index* /*entity*/) {}

int PLCanvas::StopDrawing() {
  if (m_bStop) return 0;
  m_bStop = 1;
  return 1;
}

void PLCanvas::SetViewWindow(const ViewRecord* /*view*/) {}

Index* PLCanvas::GetFirstEntity() const { return nullptr; }

int PLCanvas::PumpMessages() { return m_bStop; }

void PLCanvas::DrawGrids() {}

void PLCanvas::DrawViewFrame(const ViewRecord* /*view*/) {}
