#include "app/qt_getter_input.h"

#include <QCursor>
#include <QToolTip>

#include "app/qt_main_frame.h"
#include "commands/getter_searches.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_canvas.h"

namespace {

ViewCursorSource g_cursorSource;
QtGetterTipSink g_tipSink;
const QtGetterTipSink* g_installedSink = nullptr;

}  // namespace

bool ViewCursorSource::HasViewWindow() const {
  const Database* db = GetCurrentDatabase();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  return view && view->m_pWindow;
}

void ViewCursorSource::BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const {
  const Database* db = GetCurrentDatabase();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  ArgUnitPnt at;
  if (!view || !CursorToDrawing(db, x, y, &at.m_pick)) {
    // No view to place the point: in no window, which no getter takes.
    unit->m_pick = Point3d{static_cast<double>(x), static_cast<double>(y), 0};
    unit->m_point = unit->m_pick;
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

void QtGetterTipSink::ShowTip(int slot, const std::string& text, int /*x*/, int /*y*/) {
  if (slot != 1) return;
  if (text == m_shown) return;
  m_shown = text;
  if (text.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), FromProgramText(text));
}

void InstallGetterInput(bool on) {
  SetArgCursorSource(on ? &g_cursorSource : nullptr);
  SetGetterTipSink(on ? &g_tipSink : nullptr);
  g_installedSink = on ? &g_tipSink : nullptr;
}

const QtGetterTipSink* InstalledGetterTipSink() { return g_installedSink; }
