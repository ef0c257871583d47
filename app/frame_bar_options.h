#pragma once
// The window-design switches of the drawing windows' 2D face: whether the
// scroll bars and the screen tab sheet are shown. Process-wide, as the
// main frame's options hold them: at start the tab sheet is shown and the
// scroll bars are hidden (the 3D face is what a drawing window shows
// first). The view menu's 31033 and 31034 flip them, and every drawing
// window then arranges its bars again (CNAROFrame::ApplyBarVisibility).
// UI thread only.

bool IsHideScrollBar();
void SetHideScrollBar(bool hide);
bool IsHideTabSheet();
void SetHideTabSheet(bool hide);
// Both back to their state at start (ResetProcessState).
void ResetFrameBarOptions();

// The view menu's commands.
constexpr unsigned kCmdToggleScrollBars = 31033;
constexpr unsigned kCmdToggleTabSheet = 31034;
