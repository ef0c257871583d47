/*
 * Keeps a view's canvas and the drawing's screen and paper tables in step as screens are shown and
 * tabs are inserted or moved. Screens are numbered from 1; the tables convert between screen
 * number, sort position and tab position, and a negative position means there is none. PlaceOnPage
 * is plain arithmetic apart from them.
 */
#include "app/screen_tabs.h"

#include <algorithm>

#include "canvas2d/win_canvas.h"
#include "document/screen_tables.h"

namespace {

bool IsScreen(int screen) { return screen >= 1 && screen <= ScreenData63::kCount; }

}  // namespace

void ShowCurrentScreen(WinCanvas& canvas, const PaperData63& papers) {
  const int screen = canvas.m_nScreen;
  if (!IsScreen(screen)) return;
  // The paper size goes in first, because a slot without a saved zoom is fitted to it.
  canvas.m_dPaperWidth = papers.GetPaperSizeX(screen);
  canvas.m_dPaperHeight = papers.GetPaperSizeY(screen);
  // A slot never saved fits the paper instead.
  canvas.RestoreZoomSlot(screen - 1);
}

bool SwitchToTab(WinCanvas& canvas, const ScreenData63& screens, const PaperData63& papers, int tab) {
  const int screen = screens.TabToScreen(tab);
  if (!IsScreen(screen) || screen == canvas.m_nScreen) return false;
  if (!IsScreen(canvas.m_nScreen)) {
    // A view record or a clip window keeps its own view.
    canvas.m_nScreen = screen;
    return true;
  }
  // Saved while m_nScreen still names the screen being left; screen 3 uses slot 2.
  canvas.SaveZoomSlot(canvas.m_nScreen - 1);
  canvas.m_nScreen = screen;
  ShowCurrentScreen(canvas, papers);
  return true;
}

int NearestShownTab(const ScreenData63& screens, int screen) {
  const int sort = screens.ScreenToSort(screen);
  if (sort < 0 || screens.IsUseTab(sort)) return -1;
  // A later position wins over a nearer earlier one: from 3, with tabs at 1 and 6, the screen at 6
  // is taken.
  for (int s = sort + 1; s < ScreenData63::kCount; ++s)
    if (screens.IsUseTab(s)) return screens.SortToTab(s);
  for (int s = sort - 1; s >= 0; --s)
    if (screens.IsUseTab(s)) return screens.SortToTab(s);
  return -1;
}

int FindFreeScreen(const ScreenData63& screens, const int32_t* modelCounts) {
  for (int n = 1; n <= ScreenData63::kCount; ++n) {
    if (screens.ScreenToTab(n) >= 0) continue;
    if (modelCounts && modelCounts[n] > 0) continue;
    if (!screens.HasDefaultName(n)) continue;
    return n;
  }
  return 0;
}

int InsertScreenTab(ScreenData63& screens, PaperData63& papers, int screen, int tab, bool before, double paperWidth,
                    double paperHeight) {
  const int p = screens.TabToSort(tab);
  // With the neighbour at sort position 5, a screen from 2 ends at 4 (before) or 5 (after), and
  // one from 8 at 5 or 6.
  const int s = screens.ScreenToSort(screen);
  if (p < 0 || s < 0 || screens.IsUseTab(s)) return -1;
  (void)papers.SetPaperSize(screen, paperWidth, paperHeight, 1.0);  // the same paper is no change
  (void)screens.SetUseTab(s, 1);
  // Taking the screen out of its place shifts the ones after it up by one.
  const int q = (before ? p : p + 1) - (s < p ? 1 : 0);
  (void)screens.Sort(s, q);  // already in place when s == q
  return screens.SortToTab(q);
}

bool MoveScreenTab(ScreenData63& screens, int fromTab, int toTab) {
  const int from = screens.TabToSort(fromTab);
  const int to = screens.TabToSort(toTab);
  if (from < 0 || to < 0 || from == to) return false;
  return screens.Sort(from, to) != 0;
}

PagePlacement PlaceOnPage(double imageWidth, double imageHeight, double pageWidth, double pageHeight) {
  PagePlacement placed;
  // Written as a negation so that a NaN size also gives the empty placement.
  if (!(imageWidth > 0 && imageHeight > 0 && pageWidth > 0 && pageHeight > 0)) return placed;
  // The tighter side decides: 200 x 100 on a page of 100 x 100 gives scale 0.5, so 100 x 50 at y
  // 25.
  const double scale = std::min(pageWidth / imageWidth, pageHeight / imageHeight);
  placed.width = imageWidth * scale;
  placed.height = imageHeight * scale;
  placed.x = (pageWidth - placed.width) / 2;
  placed.y = (pageHeight - placed.height) / 2;
  return placed;
}
