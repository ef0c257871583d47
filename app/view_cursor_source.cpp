#include "app/view_cursor_source.h"

#include "canvas2d/win_canvas.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"

bool ViewCursorSource::HasViewWindow() const {
  Database* db = GetCurrentDatabase();
  return db && db->GetActiveViewWnd() != nullptr;
}

void ViewCursorSource::BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const {
  Database* db = GetCurrentDatabase();
  const auto* canvas = db ? dynamic_cast<const WinCanvas*>(db->GetActiveView()) : nullptr;
  unit->m_kind = kArgUnitRawPick;
  unit->m_model = 0;
  if (!canvas) {
    unit->m_pick = Point3d{static_cast<double>(x), static_cast<double>(y), 0};
    unit->m_point = unit->m_pick;
    return;
  }
  double dx = 0, dy = 0;
  canvas->ScreenToModel(x, y, &dx, &dy);
  unit->m_pick = Point3d{dx, dy, 0};
  unit->m_point = unit->m_pick;
  unit->m_window = canvas->m_nScreen;
  const ViewRecord* view = db->Views().FindScreenAt(canvas->m_nScreen, dx, dy);
  unit->m_viewId = view ? view->key : 0;
}

int ViewCursorSource::ReadModifierKeys() const { return HeldModifierKeys(); }

void InstallViewCursorSource() {
  static const ViewCursorSource source;
  SetArgCursorSource(&source);
}
