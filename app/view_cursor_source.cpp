/*
 * Answers the argument getters' questions about the cursor from the drawing and view that are
 * current at the moment of the call. Nothing is cached between calls, so the one shared object
 * carries no state.
 */
#include "app/view_cursor_source.h"

#include "commands/getter_searches.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_canvas.h"

bool ViewCursorSource::HasViewWindow() const {
  const Database* db = GetCurrentDatabase();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  return view && view->m_pWindow;
}

void ViewCursorSource::BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const {
  const Database* db = GetCurrentDatabase();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  ArgUnitPnt at;
  // The test of view comes first, so CursorToDrawing is not reached without a drawing or a view.
  if (!view || !CursorToDrawing(db, x, y, &at.m_pick)) {
    // No view to place the point: in no window, which no getter takes.
    unit->m_pick = Point3d{static_cast<double>(x), static_cast<double>(y), 0};
    unit->m_point = unit->m_pick;
    unit->m_model = 0;
    unit->m_kind = kArgUnitRawPick;
    return;
  }
  at.m_window = view->m_nScreen;
  ::BuildCursorUnit(db, at, unit);
}

int ViewCursorSource::ReadModifierKeys() const {
  const int held = HeldModifierKeys();
  int keys = 0;
  if (held & kKeyShift) keys |= kModShift;
  if (held & kKeyCtrl) keys |= kModCtrl;
  if (held & kKeyAlt) keys |= kModAlt;
  return keys;
}

void InstallViewCursorSource() {
  // Static, so the pointer handed over stays valid after the return.
  static const ViewCursorSource source;
  SetArgCursorSource(&source);
}
