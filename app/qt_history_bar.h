#pragma once
// The undo and redo of the main window's Edit tool bar, each with the arrow
// of its history list, and the Qt faces of the document commands' list and
// notice.
#include <string>
#include <vector>

class MainFrame;
class QWidget;

// Adds the Edit tool bar: the undo (30901) and redo (30902) buttons and
// their arrows, which hand the frame's drop-down to the active drawing's
// view (the drawing shows the list of its steps).
void AddHistoryToolBar(MainFrame& frame);
// The history list as a menu whose top-left corner is at the screen point:
// the number of the entry chosen (1 for the first), 0 when dismissed.
int RunHistoryMenu(QWidget* parent, const std::vector<std::string>& names, bool undo, int x, int y);
// The raster edit mode's notice with its "do not show it again" box.
void RunRasterEditNotice(QWidget* parent, const std::string& title, const std::string& text, bool* dontShowAgain);
