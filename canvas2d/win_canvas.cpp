#include "canvas2d/win_canvas.h"

WinCanvas::WinCanvas() = default;

WinCanvas::~WinCanvas() = default;

void WinCanvas::Repaint() {}

void WinCanvas::FlushRect([[maybe_unused]] const DeviceRect& rect) {}

bool WinCanvas::BeginDraw([[maybe_unused]] DeviceContext* dc) { return false; }

void WinCanvas::EndDraw() {}

int WinCanvas::BeginDrawOnWindow() { return 0; }

void WinCanvas::PaintWindow([[maybe_unused]] DeviceContext* dc) {}

void WinCanvas::PostRedraw() {}

void WinCanvas::PostQueuedRedraw([[maybe_unused]] uint32_t key) {}

void WinCanvas::PostRefresh() {}

int WinCanvas::AddMarker([[maybe_unused]] int kind, [[maybe_unused]] int colour, [[maybe_unused]] int screen,
                         [[maybe_unused]] double x, [[maybe_unused]] double y) {
  return -1;
}

int WinCanvas::RemoveMarkers([[maybe_unused]] int n) { return 0; }
