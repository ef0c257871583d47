#pragma once
// The drawing state that the searches, the picks and the export's dimension
// defaults read without a drawing at hand: one context object per open
// drawing (its Database owns it, Database::Context()), and the one current
// now, reached through CurrentDrawingContext().
//
// Making a drawing current (Database::PushCurrent, PopCurrent) points the
// current context at the drawing's own and refreshes two of its values on
// the way in:
//   - MeasureSizeBlock becomes a copy of the drawing's dimension settings
//     (Tables().Measure()); while the drawing is current its table load and
//     commit copy them again (document/table_entities.cpp);
//   - ScreenNumber becomes the screen of the drawing's current view; a
//     drawing made current without a view takes the screen number over from
//     the context current before it.
// The view-record list is the drawing's own and is not touched by the
// switch. SetCurrentDatabase moves no context: the one current before stays
// current, with its three values.
//
// The last pop leaves the popped drawing's context current. Without a
// current drawing context (at start, after the process reset, and once the
// drawing whose context was current is destroyed) the process's own
// context is current: empty at start, and taking over the destroyed
// drawing's measure copy and screen number (not its list, which goes with
// the drawing).
//
// UI thread only; nothing here is guarded.
#include <cstdint>

#include "store/value_records.h"

struct ViewRecord;

struct DrawingContext {
  // The drawing's view-record list (document/view_list.h), owned; null when
  // it has none.
  ViewRecord* ViewListHead = nullptr;
  // The drawing's dimension settings as copied at the switch (see above).
  MeasureSizeRecord MeasureSizeBlock = {};
  // The screen the searches and picks work on (1..63 ordinary screens).
  int32_t ScreenNumber = 0;
};

// The process's own context (current while no drawing's is).
DrawingContext& ProcessDrawingContext();

namespace drawing_context_detail {
// Null while the process's own context is current.
extern DrawingContext* g_currentDrawingContext;
}  // namespace drawing_context_detail

// The context the searches and picks work on now.
inline DrawingContext& CurrentDrawingContext() {
  DrawingContext* context = drawing_context_detail::g_currentDrawingContext;
  return context ? *context : ProcessDrawingContext();
}
// Makes `context` current; null: the process's own. Only the switch of the
// current drawing calls it (document/database.cpp).
void SetCurrentDrawingContext(DrawingContext* context);
