#pragma once
// The 2D face of a drawing's child window: the widget of the child frame's
// 2D view. It is the view's window device (a surface image the size of the
// widget, canvas2d/image_device.h): the view's window canvas draws into its
// own bitmap and copies the visible part onto the surface, and the widget
// shows the surface. A resize makes the surface again, moves the canvas's
// visible window (its top left stays) and paints it from the bitmap: no
// redraw of the drawing.
//
// The mouse reaches the view as its window messages (button presses and
// releases, double clicks, moves with or without a button held, wheel
// turns), through the mouse hook.
// The view captures the mouse while it navigates; Qt keeps sending the
// widget the mouse while a button is held, so the capture is a mark here,
// and losing it (the view lets it go, or the focus goes elsewhere) tells
// the view so (WM_CAPTURECHANGED).
#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>

#include "canvas2d/image_device.h"

class WinCanvasR;

class QtCanvasView : public QWidget, public WindowDevice {
 public:
  explicit QtCanvasView(QWidget* parent);
  ~QtCanvasView() override;

  // The canvas shown (null: none); set once the canvas is attached, cleared
  // before it goes.
  void SetCanvas(WinCanvasR* canvas) { m_canvas = canvas; }
  // The view's key filter (WM_KEYDOWN and a virtual-key code): true when
  // the key is used up. The widget takes the focus when clicked.
  void SetKeyFilter(std::function<bool(uint32_t message, uint64_t key)> filter) { m_keyFilter = std::move(filter); }
  // The view's mouse messages (message, key flags, point lParam).
  void SetMouseHook(std::function<void(uint32_t message, uint64_t flags, int64_t point)> hook) {
    m_mouseHook = std::move(hook);
  }
  // The view takes the mouse capture or lets it go; letting it go (when
  // taken) sends the hook WM_CAPTURECHANGED.
  void SetCapture(bool capture);
  bool HasCapture() const { return m_bCaptured; }
  // What the widget shows.
  const ImageWindowDevice& Device() const { return m_device; }

  // WindowDevice: the surface.
  DeviceContext* GetWindowContext() override { return m_device.GetWindowContext(); }
  void ReleaseWindowContext(DeviceContext* context) override { m_device.ReleaseWindowContext(context); }
  void ClientSize(int32_t* width, int32_t* height) const override { m_device.ClientSize(width, height); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Hands the mouse event to the hook as `message`; false without a hook.
  bool SendMouse(uint32_t message, const QMouseEvent* event);

  ImageWindowDevice m_device;
  WinCanvasR* m_canvas = nullptr;
  std::function<bool(uint32_t, uint64_t)> m_keyFilter;
  std::function<void(uint32_t, uint64_t, int64_t)> m_mouseHook;
  bool m_bCaptured = false;
  // The surface holds what the canvas last copied to it (the canvas asked
  // for the paint); the canvas's own painting does not ask again.
  bool m_bSurfaceCurrent = false;
  bool m_bPainting = false;
};
