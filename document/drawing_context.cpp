#include "document/drawing_context.h"

DrawingContext& ProcessDrawingContext() {
  // Never destroyed, like the store's own context: it stays usable while
  // other objects are destroyed at exit.
  static DrawingContext* const context = new DrawingContext;
  return *context;
}

constinit DrawingContext* drawing_context_detail::g_currentDrawingContext = nullptr;

void SetCurrentDrawingContext(DrawingContext* context) {
  drawing_context_detail::g_currentDrawingContext = context == &ProcessDrawingContext() ? nullptr : context;
}
