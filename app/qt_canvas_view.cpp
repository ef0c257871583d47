#include "app/qt_canvas_view.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "app/naro_view.h"
#include "canvas2d/qimage_access.h"
#include "canvas2d/rubber_canvas.h"

QtCanvasView::QtCanvasView(QWidget* parent)
    : QWidget(parent), m_device(std::max(parent ? parent->width() : 1, 1), std::max(parent ? parent->height() : 1, 1)) {
  // The surface covers every pixel: nothing of the background shows.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  // Moves without a button belong to the running command.
  setMouseTracking(true);
  // The right button navigates: no context menu of the widget or its
  // parents opens on it.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // What the canvas copied to its window shows at the next paint.
  m_device.SetReleaseHook([this] {
    if (m_bPainting) return;
    m_bSurfaceCurrent = true;
    update();
  });
}

QtCanvasView::~QtCanvasView() { m_device.SetReleaseHook(nullptr); }

void QtCanvasView::paintEvent([[maybe_unused]] QPaintEvent* event) {
  if (m_canvas && !m_bSurfaceCurrent) {
    m_bPainting = true;
    m_canvas->PaintView(nullptr);
    m_bPainting = false;
  }
  m_bSurfaceCurrent = false;
  QPainter painter(this);
  painter.drawImage(0, 0, SurfaceImage(m_device));
}

void QtCanvasView::keyPressEvent(QKeyEvent* event) {
  // Esc is the key the view filters (it stops drawing, then the running
  // command's step); the other keys go on to the frame.
  if (event->key() == Qt::Key_Escape && m_keyFilter && m_keyFilter(kWmKeyDown, kVkEscape)) {
    event->accept();
    return;
  }
  // The getters' keys: the view turns them into the command's steps.
  uint64_t key = 0;
  switch (event->key()) {
    case Qt::Key_Space:
      key = kVkSpace;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = kVkReturn;
      break;
    case Qt::Key_Backspace:
      key = kVkBack;
      break;
    default:
      break;
  }
  if (key != 0 && m_keyFilter && m_keyFilter(kWmKeyDown, key)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QtCanvasView::SetCapture(bool capture) {
  if (capture) {
    m_bCaptured = true;
    return;
  }
  if (!m_bCaptured) return;
  m_bCaptured = false;
  if (m_mouseHook) m_mouseHook(kWmCaptureChanged, 0, 0);
}

namespace {

// The key flags of a mouse message.
uint64_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint64_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= kMouseLButton;
  if (buttons & Qt::RightButton) flags |= kMouseRButton;
  if (buttons & Qt::MiddleButton) flags |= kMouseMButton;
  if (modifiers & Qt::ShiftModifier) flags |= kMouseShift;
  if (modifiers & Qt::ControlModifier) flags |= kMouseControl;
  return flags;
}

}  // namespace

bool QtCanvasView::SendMouse(uint32_t message, const QMouseEvent* event) {
  if (!m_mouseHook) return false;
  const QPoint point = event->position().toPoint();
  m_mouseHook(message, MouseFlags(event->buttons(), event->modifiers()), MousePointParam(point.x(), point.y()));
  return true;
}

namespace {

// The button message of a press (down) or release (up); 0 for a button the
// view does not know.
uint32_t ButtonMessage(Qt::MouseButton button, bool down) {
  switch (button) {
    case Qt::LeftButton:
      return down ? kWmLButtonDown : kWmLButtonUp;
    case Qt::RightButton:
      return down ? kWmRButtonDown : kWmRButtonUp;
    case Qt::MiddleButton:
      return down ? kWmMButtonDown : kWmMButtonUp;
    default:
      return 0;
  }
}

}  // namespace

void QtCanvasView::mousePressEvent(QMouseEvent* event) {
  const uint32_t message = ButtonMessage(event->button(), true);
  if (message != 0 && SendMouse(message, event)) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void QtCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  const uint32_t message = ButtonMessage(event->button(), false);
  if (message != 0 && SendMouse(message, event)) {
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void QtCanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (SendMouse(kWmMouseMove, event)) {
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void QtCanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click comes as the double click alone,
  // as the view expects it.
  uint32_t message = 0;
  if (event->button() == Qt::LeftButton) message = kWmLButtonDblClk;
  if (event->button() == Qt::MiddleButton) message = kWmMButtonDblClk;
  if (message != 0 && SendMouse(message, event)) {
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void QtCanvasView::wheelEvent(QWheelEvent* event) {
  const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
  if (!m_mouseHook || delta == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  const uint64_t flags = MouseFlags(event->buttons(), event->modifiers());
  m_mouseHook(kWmMouseWheel, MouseWheelParam(flags, delta), MousePointParam(point.x(), point.y()));
  event->accept();
}

void QtCanvasView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Another window has the keyboard now: the navigation ends.
  SetCapture(false);
}

void QtCanvasView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  SetCapture(false);
}

void QtCanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = std::max(event->size().width(), 1);
  const int height = std::max(event->size().height(), 1);
  // Refused only while a context is out, which a drawing pass never keeps
  // past its call: the old surface then stays until the next resize.
  if (!m_device.Resize(width, height) || !m_canvas) return;
  // The view's top left stays where it is on the drawing.
  (void)m_canvas->Resize(width, height, kAlignLeftTop);  // clamped or not, it is painted now
  // The new surface shows the image with the rubber bands at once.
  m_bPainting = true;
  m_canvas->PaintView(nullptr);
  m_bPainting = false;
  m_bSurfaceCurrent = true;
  update();
}
