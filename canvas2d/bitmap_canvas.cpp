#include "canvas2d/bitmap_canvas.h"

BitmapCanvas::~BitmapCanvas() = default;

void BitmapCanvas::ClearBackground() {}

int BitmapCanvas::SaveImage() { return 0; }

void BitmapCanvas::FreeSavedImage() {}

bool BitmapCanvas::BeginDraw([[maybe_unused]] DeviceContext* dc) { return false; }

void BitmapCanvas::EndDraw() {}
