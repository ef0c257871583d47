#pragma once
// What the render control bar of a 3D face does besides sending its codes
// (message 0x414) to the child frame: the animation it plays, the text of
// a screenshot of a given size, and the shading menu's point. Plain C++:
// the bar itself is app/qt_render_control_bar.h.
//
// UI thread only.
#include <cstdint>
#include <string>

class Database;
class RenderProperty;

// The play button's animation: the drawing's stored key frames from the
// home view through the older to the newest one (each reached in its
// duration, 2 seconds when it has none). False (and nothing set) when the
// drawing keeps fewer than two.
bool PrepareKeyframePlayback(const Database* db, RenderProperty& property);

// The text of render control code 10: the path, and with a size of at
// least 16 x 16 "path>width,height" (no message-bar report).
std::string ScreenshotRequestText(const std::string& path, int width, int height);

// lParam of render control code 1: a screen point, x in the low word and
// y in the high word (each a signed 16-bit value).
int64_t PackScreenPoint(int x, int y);
