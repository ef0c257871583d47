#pragma once
// The screens of a 2D view: switching between them with their zoom memory,
// and the bookkeeping of the screen tabs (hide, insert, move, rename) and
// of a screen's paper. Plain logic over the drawing's screen and paper
// tables and the view's canvas, so that it runs without a window.
#include <cstdint>

class ScreenData63;
class PaperData63;
class WinCanvas;

// The undoable step names of the table changes and the warning, in UTF-8
// (shown and stored through Jp).
inline constexpr char kStepChangePaper[] = "用紙サイズの変更";
inline constexpr char kStepRenameScreen[] = "画面名の変更";
inline constexpr char kStepMoveTab[] = "画面タブの移動";
inline constexpr char kStepHideTab[] = "画面タブの非表示";
inline constexpr char kStepInsertTab[] = "画面タブの挿入";
// The warning when every screen is in use (Japanese only).
inline constexpr char kNoFreeScreenText[] = "未使用の画面がありません。";

// Shows the canvas's current screen: its paper size, and the zoom the
// screen had when it was left; a screen never left yet has its paper
// fitted into the window. No redraw.
void ShowCurrentScreen(WinCanvas& canvas, const PaperData63& papers);

// Switches the canvas to the screen of `tab`. Nothing (false) for a tab
// without a screen or the screen already shown. A canvas on a screen keeps
// its zoom in that screen's slot and shows the new one (ShowCurrentScreen);
// a canvas that shows no screen (a view record or a clip window) only takes
// the new screen number.
bool SwitchToTab(WinCanvas& canvas, const ScreenData63& screens, const PaperData63& papers, int tab);

// The tab a view on `screen` must move to when the screen has no tab: the
// first shown screen after it in sort order, else the nearest before it.
// -1 when the screen has a tab, is out of range, or no screen has one.
int NearestShownTab(const ScreenData63& screens, int screen);

// The first screen that may take a new tab: no tab, no model-space entity
// (`modelCounts` indexed by screen number, 64 entries or more; null: none
// counted) and never named. 0 when every screen is in use.
int FindFreeScreen(const ScreenData63& screens, const int32_t* modelCounts);

// Gives the free screen `screen` a tab beside `tab` (before it or after it)
// with the paper width and height given; the new tab's position, -1 when
// `tab` has no screen or the screen cannot take a tab.
int InsertScreenTab(ScreenData63& screens, PaperData63& papers, int screen, int tab, bool before, double paperWidth,
                    double paperHeight);

// Moves a tab to another tab position; false when either lies past the
// last tab or both are the same.
bool MoveScreenTab(ScreenData63& screens, int fromTab, int toTab);

// Where an image of imageWidth x imageHeight lands on a page of pageWidth x
// pageHeight (any one unit): as large as fits with its proportions kept,
// centred. Empty (all 0) when either has no size.
struct PagePlacement {
  double x = 0, y = 0, width = 0, height = 0;
};
PagePlacement PlaceOnPage(double imageWidth, double imageHeight, double pageWidth, double pageHeight);
