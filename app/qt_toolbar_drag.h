#pragma once
// The tool bars' button drag over Qt: a button taken with the left button
// while Alt is held (or any button while the tool-bar customise dialog is
// open; Ctrl as well makes a copy) follows the mouse and is dropped before
// the button under the release, on any tool bar of the main window; dropped
// off the bars (or on the customise dialog) it leaves its bar. The bars are
// numbered from 1 in the order the main window holds them, the buttons
// from 0 in their bar.
//
// UI thread only.
#include <QPointer>
#include <functional>

#include "app/toolbar_drag.h"

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

class QtToolBarDragHost : public ToolBarDragHost {
 public:
  // `customiseDialog` answers the open customise dialog (null when closed);
  // `commandName` the name of a command (CP932).
  QtToolBarDragHost(QMainWindow& frame, std::function<QWidget*()> customiseDialog,
                    std::function<std::string(int command)> commandName);

  // The bar's number and the button's index of a tool button of the
  // frame's bars (false for any other widget).
  bool FindButton(QWidget* widget, int* bar, int* button) const;

  void CaptureMouse() override;
  void ReleaseMouse() override;
  void SetCursor(ToolBarDragCursor cursor) override;
  void CursorClientPosition(int* x, int* y) override;
  int StartDrag(int bar, int button) override;
  int MoveDrag(int screenX, int screenY, bool overCustomiseDialog) override;
  void EndDrag() override;
  void CancelDrag() override;
  bool Dragging() override { return m_dragging; }
  int ButtonCommand(int bar, int button) override;
  bool CustomiseDialogOpen() override { return m_customiseDialog() != nullptr; }
  bool OnCustomiseDialog(int screenX, int screenY) override;
  void ShowCustomiseCommand(int command) override;

 private:
  QToolBar* Bar(int bar) const;
  QAction* Button(int bar, int button) const;
  // The frame's bar under a screen point (null: none).
  QToolBar* BarAt(int screenX, int screenY) const;

  QMainWindow& m_frame;
  std::function<QWidget*()> m_customiseDialog;
  std::function<std::string(int)> m_commandName;
  bool m_dragging = false;
  bool m_copy = false;
  bool m_cursorSet = false;
  QPointer<QToolBar> m_source;
  QPointer<QAction> m_action;
  // Where the button goes: a bar and the button it goes before (null: the
  // bar's end); no bar: off the bars.
  QPointer<QToolBar> m_target;
  QPointer<QAction> m_before;
  bool m_remove = false;
};
