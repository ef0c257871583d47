/*
 * Carries a tool button from one place to another on the main window's bars. StartDrag records the
 * button and whether it is copied, each MoveDrag works out afresh where it would land, and EndDrag
 * alone changes the bars, using the last answer of MoveDrag. Mouse capture and the drag cursor are
 * handled apart from this: the cursor can be set only during a drag, and ReleaseMouse takes it
 * away again.
 */
#include "app/qt_toolbar_drag.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

#include "app/qt_frame_dialogs.h"

namespace {

Qt::CursorShape ToolBarDragShape(ToolBarDragCursor cursor) {
  switch (cursor) {
    case ToolBarDragCursor::kMove:
      return Qt::DragMoveCursor;
    case ToolBarDragCursor::kRemove:
      return Qt::ForbiddenCursor;
    case ToolBarDragCursor::kCopy:
      return Qt::DragCopyCursor;
    case ToolBarDragCursor::kStandard:
      break;
  }
  return Qt::ArrowCursor;
}

// The bars are looked up anew at each call, so a bar number holds only until a bar is added or
// removed.
QList<QToolBar*> ToolBarDragBars(const QMainWindow& frame) {
  return frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

// The frame is held by reference and must outlive the host. `customiseDialog` is called without a
// test and must be callable; `commandName` may be empty.
QtToolBarDragHost::QtToolBarDragHost(QMainWindow& frame, std::function<QWidget*()> customiseDialog,
                                     std::function<std::string(int command)> commandName)
    : m_frame(frame), m_customiseDialog(std::move(customiseDialog)), m_commandName(std::move(commandName)) {}

// Bar 1 is the first in the list; 0 or a number past the end gives null.
QToolBar* QtToolBarDragHost::Bar(int bar) const {
  const QList<QToolBar*> bars = ToolBarDragBars(m_frame);
  return bar >= 1 && bar <= bars.size() ? bars[bar - 1] : nullptr;
}

// The index counts every action of the bar, separators included.
QAction* QtToolBarDragHost::Button(int bar, int button) const {
  QToolBar* toolBar = Bar(bar);
  if (!toolBar) return nullptr;
  const QList<QAction*> actions = toolBar->actions();
  return button >= 0 && button < actions.size() ? actions[button] : nullptr;
}

// The reverse of Bar and Button. The widget must be a tool button directly on a bar and belong to
// one of its actions; on false the outputs are left alone.
bool QtToolBarDragHost::FindButton(QWidget* widget, int* bar, int* button) const {
  auto* toolButton = qobject_cast<QToolButton*>(widget);
  auto* toolBar = toolButton ? qobject_cast<QToolBar*>(toolButton->parentWidget()) : nullptr;
  if (!toolBar) return false;
  const QList<QToolBar*> bars = ToolBarDragBars(m_frame);
  const qsizetype barIndex = bars.indexOf(toolBar);
  if (barIndex < 0) return false;
  const QList<QAction*> actions = toolBar->actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    if (toolBar->widgetForAction(actions[i]) != toolButton) continue;
    *bar = static_cast<int>(barIndex) + 1;
    *button = static_cast<int>(i);
    return true;
  }
  return false;
}

void QtToolBarDragHost::CaptureMouse() { m_frame.grabMouse(); }

void QtToolBarDragHost::ReleaseMouse() {
  m_frame.releaseMouse();
  // Qt stacks override cursors, so exactly one restore must match the one set during the drag;
  // `m_cursorSet` keeps that pairing.
  if (m_cursorSet) QApplication::restoreOverrideCursor();
  m_cursorSet = false;
}

void QtToolBarDragHost::SetCursor(ToolBarDragCursor cursor) {
  // Past the drag the window's own cursors are back.
  if (!m_dragging) return;
  // Later shapes replace the top cursor instead of stacking another, which a single restore could
  // not undo.
  if (m_cursorSet)
    QApplication::changeOverrideCursor(QCursor(ToolBarDragShape(cursor)));
  else
    QApplication::setOverrideCursor(QCursor(ToolBarDragShape(cursor)));
  m_cursorSet = true;
}

void QtToolBarDragHost::CursorClientPosition(int* x, int* y) {
  const QPoint point = m_frame.mapFromGlobal(QCursor::pos());
  *x = point.x();
  *y = point.y();
}

// Answers 0 when the button cannot be dragged, 1 for a move and 2 for a copy. Ctrl is read only
// here, so pressing or releasing it later changes nothing.
int QtToolBarDragHost::StartDrag(int bar, int button) {
  QAction* action = Button(bar, button);
  // Only a button moves: a separator or a drop-down stays where it is.
  if (!action || action->isSeparator() || !qobject_cast<QToolButton*>(Bar(bar)->widgetForAction(action))) return 0;
  m_source = Bar(bar);
  m_action = action;
  m_target = nullptr;
  m_before = nullptr;
  m_remove = false;
  m_copy = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
  m_dragging = true;
  return m_copy ? 2 : 1;
}

QToolBar* QtToolBarDragHost::BarAt(int screenX, int screenY) const {
  const QList<QToolBar*> bars = ToolBarDragBars(m_frame);
  for (QToolBar* bar : bars) {
    // Hidden bars keep a geometry, so they are passed over; where bars overlap, the first in order
    // wins.
    if (!bar->isVisible()) continue;
    const QRect rect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    if (rect.contains(screenX, screenY)) return bar;
  }
  return nullptr;
}

// Answers 1 over a bar, 2 where a drop would remove the button and 0 where a drop would do
// nothing. Being over the customise dialog hides any bar beneath it.
int QtToolBarDragHost::MoveDrag(int screenX, int screenY, bool overCustomiseDialog) {
  if (!m_dragging) return 0;
  m_target = overCustomiseDialog ? nullptr : BarAt(screenX, screenY);
  m_before = nullptr;
  if (m_target) {
    const QPoint local = m_target->mapFromGlobal(QPoint(screenX, screenY));
    QAction* under = m_target->actionAt(local);
    // The right half of a button puts the dragged one behind it.
    if (under) {
      const QList<QAction*> actions = m_target->actions();
      const qsizetype index = actions.indexOf(under);
      const QWidget* widget = m_target->widgetForAction(under);
      const bool rightHalf =
          widget && (m_target->orientation() == Qt::Horizontal ? local.x() > widget->geometry().center().x()
                                                               : local.y() > widget->geometry().center().y());
      // On a bar with A, B, C, the left half of B gives B, its right half gives C, and the right
      // half of C gives null, the bar's end. A point on the bar with no button under it also means
      // the end.
      m_before = rightHalf ? (index + 1 < actions.size() ? actions[index + 1] : nullptr) : under;
    }
    m_remove = false;
    return 1;
  }
  // Off the bars a moved button leaves its bar; a copy goes nowhere.
  m_remove = !m_copy;
  return m_copy ? 0 : 2;
}

void QtToolBarDragHost::EndDrag() {
  if (!m_dragging) return;
  m_dragging = false;
  QAction* action = m_action;
  QToolBar* source = m_source;
  // The pointers are guarded and turn null if the bar or the action was destroyed during the drag.
  if (!action || !source) return;
  if (m_target) {
    if (m_before == action) return;  // dropped on itself
    // A bar holds an action only once, so a copy within its own bar becomes a move. A copy to
    // another bar shares the same action. Moving A before C in A, B, C first leaves B, C and then
    // gives B, A, C.
    if (!m_copy || m_target == source) source->removeAction(action);
    m_target->insertAction(m_before, action);
    return;
  }
  // StartDrag clears this flag, so a release without any MoveDrag leaves the button where it was.
  if (m_remove) source->removeAction(action);
}

// No bar has been changed before EndDrag, so there is nothing to undo. The mouse and the cursor
// are given back by ReleaseMouse, not here.
void QtToolBarDragHost::CancelDrag() {
  m_dragging = false;
  m_target = nullptr;
  m_before = nullptr;
  m_remove = false;
}

int QtToolBarDragHost::ButtonCommand(int bar, int button) {
  QAction* action = Button(bar, button);
  // The command number is the action's data; a missing button or an action without data gives 0.
  return action ? static_cast<int>(action->data().toUInt()) : 0;
}

bool QtToolBarDragHost::OnCustomiseDialog(int screenX, int screenY) {
  QWidget* dialog = m_customiseDialog();
  // frameGeometry takes in the title bar and borders, so a release on those counts as on the
  // dialog too.
  return dialog && dialog->isVisible() && dialog->frameGeometry().contains(screenX, screenY);
}

void QtToolBarDragHost::ShowCustomiseCommand(int command) {
  // The cast gives null for a closed dialog or one of another type, and then nothing is shown.
  if (auto* dialog = dynamic_cast<QtToolbarCustomiseDialog*>(m_customiseDialog()))
    dialog->ShowCommand(m_commandName ? m_commandName(command) : std::string());
}
