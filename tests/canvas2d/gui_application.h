#pragma once
// The one GUI application of the canvas tests, made on first use with Qt's
// "offscreen" platform unless a display is there: fonts and texts need it,
// everything else of the image contexts draws without one.
void EnsureGuiApplication();
