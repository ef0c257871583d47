#pragma once
// The window layouts a drawing keeps: where each of its child windows lay
// in the main window (as fractions of the MDI client, so that they fit a
// main window of another size), whether it was maximised, and the screen
// and zoom of its 2D view. The drawing stores them in its screen table
// (document/screen_tables.h, LayoutData) and writes them with the drawing;
// the document commands 30912 (store) and 30913 (restore), the save and the
// first view of an opened drawing use them. Plain logic over the child
// frames; the window system's part is LayoutWindows. UI thread only.
#include <vector>

class CNAROFrame;
class Database;

// The main window's side: its drawing windows and what it can do with
// them.
class LayoutWindows {
 public:
  virtual ~LayoutWindows() = default;
  // Every child frame of the main window, the top of the z-order first.
  virtual std::vector<CNAROFrame*> FramesTopFirst() = 0;
  // Opens another window of the drawing (the new-window command); false
  // when none could be opened. While windows are opened for a restore
  // `restoring` is set, and their views skip their first placement.
  virtual bool OpenWindowOf([[maybe_unused]] Database& db) { return false; }
  virtual void SetRestoring([[maybe_unused]] bool restoring) {}
  // Raises the frame to the top of the z-order without activating it, and
  // activates it.
  virtual void Raise([[maybe_unused]] CNAROFrame& frame) {}
  virtual void Activate([[maybe_unused]] CNAROFrame& frame) {}
};

// The main frame's flag while a restore opens windows of a drawing: the
// child-frame views made meanwhile skip their first placement (the layout
// places them). One main window per process, so one flag.
bool LayoutRestoreRunning();
void SetLayoutRestoreRunning(bool running);

// Replaces the drawing's stored layouts by those of its child frames that
// are not minimised, the top of the z-order first. A frame that cannot
// give its layout is left out. Null does nothing.
void StoreLayoutsInDrawing(Database* db, LayoutWindows& windows);

// Applies the drawing's n stored layouts (nothing when it has none): opens
// windows of the drawing until it has n (as many as can be opened), applies
// layout j to the j-th of them from the top of the z-order, each view drawn
// again, then stacks them in that order and activates the first. The number
// of layouts applied.
int RestoreLayoutsFromDrawing(Database& db, LayoutWindows& windows);
