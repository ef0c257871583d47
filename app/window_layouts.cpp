/*
 * Converts between live child frames and the layouts stored in a drawing, in both directions.
 * Storing walks the drawing's frames from the top of the z-order and writes one record for each
 * that can give one, so a record's index is also its stacking rank. Restoring reads the records by
 * the same index, after opening windows until there are enough frames to take them. Positions
 * travel as fractions of the client size and become pixels again only when applied.
 */
#include "app/window_layouts.h"

#include <cmath>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"

namespace {

bool g_layoutRestoreRunning = false;

// The frames of the main window that show the drawing, top first.
std::vector<CNAROFrame*> WindowLayoutsFramesOf(const Database& db, LayoutWindows& windows) {
  std::vector<CNAROFrame*> frames;
  for (CNAROFrame* frame : windows.FramesTopFirst())
    if (frame && frame->HoldsDocumentOf(db)) frames.push_back(frame);
  return frames;
}

// A fraction of the client as a pixel; a damaged drawing's value that is no
// number, or lies far outside the client, is cut to the client's range.
int WindowLayoutsPixel(double fraction, int size) {
  if (!std::isfinite(fraction)) return 0;
  // The limits leave one client size of room on either side, so a frame lying partly outside keeps
  // its place: with size 1000, -0.1 gives -100, while 7.0 is cut to 2000.
  const double limited = fraction < -1.0 ? -1.0 : fraction > 2.0 ? 2.0 : fraction;
  return static_cast<int>(std::lround(limited * size));
}

}  // namespace

bool LayoutRestoreRunning() { return g_layoutRestoreRunning; }
void SetLayoutRestoreRunning(bool running) { g_layoutRestoreRunning = running; }

bool CNAROFrame::HoldsDocumentOf(const Database& db) const { return &m_document.GetDatabase() == &db; }

bool CNAROFrame::GetLayout(LayoutData* record) const {
  if (!record || !m_view) return false;
  int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  // Width and height are divisors below, so an empty client gives no layout.
  if (!m_host.FrameRectInClient(&left, &top, &right, &bottom, &width, &height) || width <= 0 || height <= 0)
    return false;
  int screen = 0;
  ZoomData zoom;
  if (!m_view->GetScreenZoom(&screen, &zoom)) return false;
  record->maximized = m_host.IsMaximised() ? 1 : 0;
  // A left edge at 480 in a client 1920 wide is stored as 0.25; ApplyLayout puts it at 320 when
  // the client is 1280 wide.
  record->left = static_cast<double>(left) / width;
  record->top = static_cast<double>(top) / height;
  record->right = static_cast<double>(right) / width;
  record->bottom = static_cast<double>(bottom) / height;
  record->screen = screen;
  record->zoom = zoom;
  return true;
}

void CNAROFrame::ApplyLayout(const LayoutData& record, bool redraw) {
  int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  if (m_host.FrameRectInClient(&left, &top, &right, &bottom, &width, &height)) {
    if (!record.maximized && (m_host.IsMaximised() || m_host.IsMinimised())) m_host.SystemCommand(kScRestore);
    const int l = WindowLayoutsPixel(record.left, width), t = WindowLayoutsPixel(record.top, height);
    const int r = WindowLayoutsPixel(record.right, width), b = WindowLayoutsPixel(record.bottom, height);
    // A maximised window fills the client wherever it lies; a rectangle
    // turned inside out would leave an invisible window.
    if (!record.maximized && r > l && b > t) m_host.MoveFrame(l, t, r, b);
    if (record.maximized && !m_host.IsMaximised()) m_host.SystemCommand(kScMaximise);
  }
  if (m_view) m_view->ApplyScreenZoom(record.screen, record.zoom, redraw);
}

void StoreLayoutsInDrawing(Database* db, LayoutWindows& windows) {
  if (!db) return;
  // Cleared before any frame is looked at: if all are minimised, the drawing ends up with no
  // layouts.
  db->Tables().ClearLayouts();
  for (CNAROFrame* frame : WindowLayoutsFramesOf(*db, windows)) {
    if (frame->IsMinimised()) continue;
    LayoutData layout;
    if (frame->GetLayout(&layout)) db->AddLayout(layout);
  }
}

int RestoreLayoutsFromDrawing(Database& db, LayoutWindows& windows) {
  const int n = static_cast<int>(db.Tables().Layouts().size());
  if (n <= 0) return 0;
  // Both breaks below leave only the loop, so the flag is reset on those paths too.
  windows.SetRestoring(true);
  // Each opening adds one window; one that opens none ends the openings.
  for (size_t count = WindowLayoutsFramesOf(db, windows).size(); count < static_cast<size_t>(n);) {
    if (!windows.OpenWindowOf(db)) break;
    const size_t now = WindowLayoutsFramesOf(db, windows).size();
    if (now <= count) break;
    count = now;
  }
  windows.SetRestoring(false);
  std::vector<CNAROFrame*> frames = WindowLayoutsFramesOf(db, windows);
  if (frames.size() > static_cast<size_t>(n)) frames.resize(static_cast<size_t>(n));
  int applied = 0;
  for (CNAROFrame* frame : frames) {
    LayoutData layout;
    // The count of layouts applied so far doubles as the index of the next record.
    if (db.GetLayout(applied, &layout) == 0) break;
    frame->ApplyLayout(layout, true);
    ++applied;
  }
  // Raised from last to first: frames A, B, C go up as C, B, A, which leaves A on top.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) windows.Raise(**it);
  if (!frames.empty()) windows.Activate(*frames.front());
  return applied;
}
