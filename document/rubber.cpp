#include "document/rubber.h"

#include <algorithm>

#include "document/view_canvas.h"

// ---- BaseRubber

BaseRubber::BaseRubber(int xorMode) : m_bXorMode(xorMode) {}

BaseRubber::~BaseRubber() { DetachAll(); }

void BaseRubber::AddCanvas(ViewCanvas* canvas) {
  if (canvas && std::find(m_canvases.begin(), m_canvases.end(), canvas) == m_canvases.end()) {
    m_canvases.push_back(canvas);
  }
}

void BaseRubber::RemoveCanvas(ViewCanvas* canvas) {
  const auto it = std::find(m_canvases.begin(), m_canvases.end(), canvas);
  if (it != m_canvases.end()) m_canvases.erase(it);
}

void BaseRubber::DetachAll() {
  // Each canvas takes itself out of the list through RemoveCanvas; a canvas
  // that does not (the base view canvas keeps no rubbers) is dropped here.
  while (!m_canvases.empty()) {
    ViewCanvas* canvas = m_canvases.back();
    canvas->RemoveRubber(this);
    if (!m_canvases.empty() && m_canvases.back() == canvas) m_canvases.pop_back();
  }
}

void BaseRubber::Redraw() {
  if (!m_bVisible) return;
  for (ViewCanvas* canvas : m_canvases) {
    if (m_bXorMode) {
      (void)Draw(canvas);  // an XOR draw is never abandoned
    } else {
      canvas->PostRefresh();
    }
  }
}

void BaseRubber::Erase() {
  if (!m_bVisible || !m_bXorMode) return;
  for (ViewCanvas* canvas : m_canvases) (void)Draw(canvas);
}

void BaseRubber::SetVisible(int visible) {
  if ((visible != 0) == (m_bVisible != 0)) return;
  m_bVisible = visible;
  for (ViewCanvas* canvas : m_canvases) {
    if (m_bXorMode) {
      (void)Draw(canvas);
    } else {
      canvas->PostRefresh();
    }
  }
}

void BaseRubber::SetColor(int colour) {
  if (colour == m_nColor) return;
  Erase();
  m_nColor = colour;
  Redraw();
}

void BaseRubber::SetLinePattern(int pattern) {
  if (pattern == m_nLinePattern) return;
  Erase();
  m_nLinePattern = pattern;
  Redraw();
}

void BaseRubber::SetPenWidth(int width) {
  if (width == m_nPenWidth) return;
  Erase();
  m_nPenWidth = width;
  Redraw();
}

void BaseRubber::SetXorMode(int xorMode) {
  if (xorMode == m_bXorMode) return;
  Erase();
  // Out of bitmap mode the canvases' frames still show it: their next pass
  // composes them without it.
  if (m_bVisible && !m_bXorMode) {
    for (ViewCanvas* canvas : m_canvases) canvas->PostRefresh();
  }
  m_bXorMode = xorMode;
  Redraw();
}

int BaseRubber::DrawPseudoEntity(ViewCanvas* canvas, Index* entity, int colour, int pattern, int width, int flags) {
  if (!canvas) return 0;
  if (m_bXorMode) {
    (void)canvas->DrawEntityXor(entity, colour, pattern, width, flags);
    return 0;
  }
  return canvas->DrawEntityToRubberBitmap(entity, colour, pattern, width, flags);
}

// ---- RectRubber

RectRubber::RectRubber() : BaseRubber(1) {}

RectRubber::~RectRubber() { DetachAll(); }

int RectRubber::Draw(ViewCanvas*) { return 0; }

void RectRubber::SetGeometry(int screen, double x1, double y1, double x2, double y2) {
  Erase();
  m_nScreen = screen;
  m_dX1 = x1;
  m_dY1 = y1;
  m_dX2 = x2;
  m_dY2 = y2;
  Redraw();
}

void RectRubber::SetCorner(double x2, double y2) {
  Erase();
  m_dX2 = x2;
  m_dY2 = y2;
  Redraw();
}

void RectRubber::SetDecoration(int type) {
  static constexpr int kDecorations[] = {1, 5, 2, 6};
  if (type >= 0 && type < 4) m_nDecoration = kDecorations[type];
}

// ---- EntRubber

EntRubber::EntRubber() : BaseRubber(0) {}

EntRubber::~EntRubber() { DetachAll(); }

int EntRubber::Draw(ViewCanvas*) { return 0; }

void EntRubber::SetEntities(Index* entity, int followChain) {
  Erase();
  m_pEntity = entity;
  m_bFollowChain = followChain;
  m_nElementCount = 0;
  Redraw();
}

int CountShownPrimitives(const Index*) { return 0; }

// ---- PrimRubber

PrimRubber::PrimRubber() : BaseRubber(1) {}

PrimRubber::~PrimRubber() { DetachAll(); }

int PrimRubber::Draw(ViewCanvas*) { return 0; }

void PrimRubber::SetBall(int mode, int modeNumber, const Point3d& centre, double radius, int deviceMm,
                         int fillCategory) {
  Erase();
  m_nKind = 11;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = centre;
  m_v0 = radius;
  m_f = deviceMm;
  m_n = fillCategory;
  Redraw();
}

void PrimRubber::SetRectangle(int mode, int modeNumber, const Point3d& centre, const Point3d& widthDirection,
                              const Point3d& reference, double width, double height) {
  Erase();
  m_nKind = 3;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = centre;
  m_p3 = widthDirection;
  m_p4 = reference;
  m_v0 = width;
  m_v1 = height;
  Redraw();
}

void PrimRubber::SetAngleLegs(int mode, int modeNumber, const Point3d& p0, const Point3d& p1, const Point3d& p2,
                              double viewScale) {
  Erase();
  m_nKind = 13;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = p0;
  m_p1 = p1;
  m_p2 = p2;
  m_dViewScale = mode == 0 ? 1.0 : viewScale;
  Redraw();
}

void PrimRubber::SetLayer(int layer) {
  if (layer == m_nLayer) return;
  Erase();
  m_nLayer = layer;
  Redraw();
}
