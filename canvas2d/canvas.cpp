#include "canvas2d/canvas.h"

Canvas::~Canvas() = default;

PLCanvas::PLCanvas() = default;

PLCanvas::~PLCanvas() = default;

int PLCanvas::CollectViews() { return 0; }

bool PLCanvas::IsRasterShown() const { return false; }

bool PLCanvas::IsRasterEditMode() const { return false; }
