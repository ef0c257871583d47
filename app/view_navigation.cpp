/*
 * Turns mouse, wheel and menu input of the 2D view into numbers, without any state: callers keep
 * the mask, the press point and the wheel's point themselves. For the wheel, a setting becomes a
 * pixel step, the step moves a virtual point, and that point's distance from the press point is
 * meant for the same factor formula as a real drag.
 */
#include "app/view_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text.h"

double ZoomDragFactor(int dx, int dy) {
  // With dx 0 and dy 200 the exponent is 1 and the factor 2; with dx 100 it is 2 and the factor 4.
  // The sign of dy is lost here and comes back as the reciprocal below.
  const double exponent = std::abs(dy) * (std::abs(dx) + 100.0) / 100.0 / 200.0;
  double factor = std::pow(2.0, exponent);
  if (dy < 0) factor = 1.0 / factor;
  return std::clamp(factor, kMinZoomDragFactor, kMaxZoomDragFactor);
}

int WheelZoomStep(double factorPerNotch) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too.
  if (!(factorPerNotch > 0) || !std::isfinite(factorPerNotch)) return 0;
  // The inverse of ZoomDragFactor at dx 0: a factor of 1.25 gives 64.4, cut to 64 pixels. A factor
  // below 1 gives a negative step, which reverses the wheel.
  const double step = std::log(factorPerNotch) / std::log(2.0) * 200.0;
  // A factor so large that one notch leaves the reach is one notch to the
  // limit.
  return static_cast<int>(std::clamp(step, -2.0 * kWheelZoomReach, 2.0 * kWheelZoomReach));
}

int NextWheelPointY(int pointY, int pressY, int delta, int step) {
  // The reach is tested before the move, so the last step may pass it: with step 64, a distance of
  // 1856 still grows to 1920, and then the point stays.
  if (delta < 0) return pressY - pointY <= -kWheelZoomReach ? pointY : pointY + step;
  return pressY - pointY >= kWheelZoomReach ? pointY : pointY - step;
}

DrawingRect ZoomRectAbout(const DrawingRect& rect, double px, double py, double factor) {
  return {px + (rect.x1 - px) / factor, py + (rect.y1 - py) / factor, px + (rect.x2 - px) / factor,
          py + (rect.y2 - py) / factor};
}

bool PanCommandStep(uint32_t id, double step, double* fx, double* fy) {
  // The visible area moves up, down, left, right, then the four diagonals.
  static constexpr int kSigns[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  if (id < kCmdPanFirst || id > kCmdPanLast) return false;
  // The ids must stay consecutive and in the table's order: 30813 is entry 4, {-1, -1}.
  const int* s = kSigns[id - kCmdPanFirst];
  *fx = s[0] * step;
  *fy = s[1] * step;
  return true;
}

int ApplyFillModeMenuItem(int mask, int item, bool debugMode) {
  const int lastToggle = debugMode ? 7 : 5;
  if (item >= 1 && item <= lastToggle) return mask ^ (1 << (item - 1));
  // Without debug mode the spare and rubber-band categories stay as they
  // are.
  if (item == kFillMenuAllOn) return mask | (debugMode ? 0x7F : 0x1F);
  // 0x60 holds the bits of items 6 and 7, so outside debug mode 0x7F becomes 0x60, not 0.
  if (item == kFillMenuAllOff) return debugMode ? 0 : mask & 0x60;
  return mask;
}

std::vector<FillModeMenuItem> FillModeMenuItems(int mask, bool debugMode) {
  static const char* const kCaptions[7] = {"汎用", "建築", "設備", "配管", "ダクト", "予備", "ラバー"};
  std::vector<FillModeMenuItem> items;
  const int toggles = debugMode ? 7 : 5;
  // Item i + 1 shows bit i, the same bit ApplyFillModeMenuItem flips for that number.
  for (int i = 0; i < toggles; ++i) items.push_back({i + 1, Jp(kCaptions[i]), (mask & (1 << i)) != 0});
  items.push_back({0, nullptr, false});
  items.push_back({kFillMenuAllOn, Jp("全てON"), false});
  items.push_back({kFillMenuAllOff, Jp("全てOFF"), false});
  return items;
}

NavigationHint NavigationStatusHint(int navigation, int mouseMode) {
  // Navigations 0, 5 and 6 take the mouse mode's.
  const bool byMouseMode = navigation == 0 || navigation == 5 || navigation == 6;
  NavigationHint hint;
  int kind = 0;  // the mouse mode the hint belongs to
  if (navigation == 3 || navigation == 4 || (byMouseMode && mouseMode == 2)) {
    hint.commandId = 31008;
    kind = 2;
  } else if (navigation == 2 || (byMouseMode && mouseMode == 3)) {
    hint.commandId = 31009;
    kind = 3;
  } else if (navigation == 1 || (byMouseMode && mouseMode == 1)) {
    hint.commandId = 31007;
    kind = 1;
  }
  // Kind 0 must leave here, as its table entry is null. Navigation 4 in mouse mode 1 keeps command
  // 31008 but an empty text.
  if (kind == 0 || kind != mouseMode) return hint;
  static const char* const kHints[4] = {nullptr, "左ボタンを押しながらマウスを動かすと、図面が移動します",
                                        "左ボタンを押しながらマウスを上下に動かすと、図面を拡大/縮小します",
                                        "左ボタンを押しながらマウスを動かすと、矩形枠が表示されて図面を拡大します"};
  hint.text = Jp(kHints[kind]);
  return hint;
}
