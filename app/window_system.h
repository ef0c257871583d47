#pragma once
// The program with its windows (Qt 6 Widgets), and whether it can have them.

// True when a window system can run here: a display is named (DISPLAY or
// WAYLAND_DISPLAY), or QT_QPA_PLATFORM names a platform that needs none
// (e.g. "offscreen").
bool WindowSystemAvailable();

// Starts the program with its main window and runs it until the window
// closes; the exit code. `english` is the language already decided.
int RunWithWindows(int argc, char** argv, bool english);
