#pragma once
// The one QApplication of the test program, made on first use. Without a
// display it draws off screen.
void EnsureQtApplication();
