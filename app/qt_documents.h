#pragma once
// The drawings of the main window: the file commands (new 57600, open
// 57601, close 57602, save 57603, save as 57604 and 30923) over the open
// documents, and the Qt dialogs the drawing's file operations ask for (the
// file dialogs, the user name of a drawing, the question and the progress
// window of the conversion of an older drawing). An opened drawing gets a
// child window when the windows are shown: a new drawing under the 2D
// application (software type 5) gets its 3D view when the view's read
// command asks for it, any other at once. The active drawing is that of
// the MDI area's current window (the drawing opened last while none has a
// window); the file commands act on it and the main window's title shows
// it; a child window's title follows its drawing's.
#include <memory>
#include <string>

class CNARODoc;
class MainFrame;
class QtChildFrame;
class NaroApp;
class QtStartupHost;
class DrawingDocuments;

class QtDocuments {
 public:
  // Installs the commands into the frame's router and the dialogs into the
  // drawing's file operations; both go when this goes.
  QtDocuments(MainFrame& frame, NaroApp* app, QtStartupHost* host);
  ~QtDocuments();
  QtDocuments(const QtDocuments&) = delete;
  QtDocuments& operator=(const QtDocuments&) = delete;

  // Opens a drawing file, template or journal as a new document; false
  // after the message saying why.
  bool Open(const std::string& path);
  // Closes every document (before the main window goes).
  void CloseAll();
  DrawingDocuments& Documents();
  // With `show` (the program's windows run) an opened drawing gets its
  // child window with the 3D view; without, it has none (tests of the
  // documents alone).
  void ShowDrawingWindows(bool show);
  // The drawing the file commands act on, null when none is open.
  CNARODoc* ActiveDocument() const;
  // The drawing's child window, null when it has none.
  QtChildFrame* FrameOf(CNARODoc* document) const;

 private:
  class Host;
  std::unique_ptr<Host> m_host;
  bool m_windowsShown = false;
};
