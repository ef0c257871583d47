#pragma once
// The 3D window on the screen: a QOpenGLWidget that hosts the renderer of a
// drawing (CRenderWndD3D over the GL back end). It is the renderer's window
// (RenderWindowHost: client size, timers, cursor, status bar, the overlay
// lines) and its present target (the widget's framebuffer object), and it
// hands the mouse, wheel and keys to the window base.
//
// Every renderer call runs with the widget's context current: the renderer
// object the host makes (QtRenderWnd) makes it current before each of its
// GPU operations, so a redraw posted from anywhere draws in the right
// context. The contexts of all widgets share one group
// (Qt::AA_ShareOpenGLContexts, set before the QApplication), so buffers made
// by one window draw in every other.
#include <QOpenGLWidget>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "render3d/gpu.h"
#include "render3d/render_wnd.h"

class MainFrame;
class QTimer;
class RenderProperty;
class QtRenderWindow;

// The GL back end of the program's windows, installed as the GPU factory
// while it lives. Make it after the QApplication, before any 3D window.
class QtRenderGpu {
 public:
  QtRenderGpu();
  ~QtRenderGpu();
  QtRenderGpu(const QtRenderGpu&) = delete;
  QtRenderGpu& operator=(const QtRenderGpu&) = delete;
  // False when the window system offers no OpenGL 4.5 core context (the
  // drawings then get no 3D window).
  bool Available() const;

 private:
  class ShareHost;
  std::unique_ptr<ShareHost> m_share;
  std::unique_ptr<GpuFactory> m_factory;
};

// What must be set before the QApplication is made: the shared contexts and
// an OpenGL 4.5 core default format.
void PrepareQtRenderContexts();

// Makes the renderer of a drawing shown in `widget` (its host set).
std::unique_ptr<CRenderWnd> MakeQtRenderWnd(Database& db, RenderProperty& property, QtRenderWindow& widget);

class QtRenderWindow : public QOpenGLWidget, public RenderWindowHost, public GpuPresentTarget {
 public:
  // `frame`: the child frame the renderer reports to; `mainFrame` carries
  // the status bar (either may be null).
  QtRenderWindow(QWidget* parent, Window* frame, MainFrame* mainFrame);
  ~QtRenderWindow() override;

  void SetRenderWindow(CRenderWnd* window) { m_window = window; }
  CRenderWnd* RenderWindow() const { return m_window; }
  // Makes the widget's context exist (the widget shown) and current; false
  // when it has none.
  bool EnsureContext();
  // The overlay lines of the last frame.
  const std::vector<RenderOverlayLine>& OverlayLines() const { return m_overlay; }

  // RenderWindowHost
  void ClientRect(int* left, int* top, int* right, int* bottom) const override;
  void SetFocus() override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  bool HasMouseCapture() const override { return m_capture; }
  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;
  bool IsKeyDown(int virtualKey) const override;
  void SetCursor(int number) override;
  void SetStatusCommand(const std::string& text) override;
  void SetStatusText(const std::string& text) override;
  void SetStatusXYZ(double x, double y, double z, const std::string& argument) override;
  Window* ParentFrame() override { return m_frame; }
  GpuPresentTarget* PresentTarget() override { return this; }
  void RetryPresentLater() override;
  void DrawOverlayLines(const std::vector<RenderOverlayLine>& lines) override;
  void MovePointer(RenderPoint client) override;
  // The view buttons in the window's top right corner (app/qt_render_control_bar.h).
  std::unique_ptr<RenderViewButtons> MakeViewButtons(Window* parent) override;
  bool RunVideoFileDialog(const std::string& folder, std::string* path) override;

  // GpuPresentTarget
  void ClientSize(int* width, int* height) const override;
  bool IsOccluded() const override;
  uint32_t NativeFramebuffer() const override;
  void Presented() override;
  // Outside its paint the widget's framebuffer is not what the window shows.
  bool DefersCopy() const override { return !m_painting; }

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  RenderPoint ClientPoint(const QPointF& position) const;
  uint32_t ButtonFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const;

  Window* m_frame;
  MainFrame* m_mainFrame;
  CRenderWnd* m_window = nullptr;
  bool m_capture = false;
  bool m_painting = false;
  std::map<int, QTimer*> m_timers;
  std::set<int> m_keysDown;
  std::vector<RenderOverlayLine> m_overlay;
};
