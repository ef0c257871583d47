/*
 * Puts the 3D render window on the screen through a QOpenGLWidget. Qt's paint, size, mouse, key
 * and timer events become calls on the render window, and its requests for cursor, status text,
 * mouse capture or a repaint go back to Qt. QtRenderWnd registers with the widget when built and
 * unregisters when destroyed, so the event handlers test m_window before using it. GPU work needs
 * a current context: QtRenderWnd makes the widget's own current first, and QtRenderGpu keeps an
 * off-screen one for other times. PrepareQtRenderContexts must run before the application object
 * exists.
 */
#include "app/qt_render_window.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/qt_main_frame.h"
#include "app/qt_render_control_bar.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "render3d/gpu_gl.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

// The frame log: with VAMO3D_FRAME_LOG naming a file, every paint of a 3D
// view appends one line, "<wall-clock milliseconds since 1970> <1 when the
// view drew its model, else 0> <entities of the model>", so that a
// benchmark can tell from outside when the first shaded picture came and
// how often the view was drawn meanwhile. Null without it.
FILE* RenderFrameLog() {
  // Initialised once, on the first call, so a later change of the environment has no effect and
  // the file stays open until the program ends.
  static FILE* const log = [] {
    const char* path = std::getenv("VAMO3D_FRAME_LOG");
    // An empty variable counts as unset. Append mode keeps the lines of earlier runs.
    FILE* file = path && *path ? std::fopen(path, "a") : nullptr;
    // Line buffering lets a reader outside see each line as soon as it is written. The call must
    // come before the first output.
    if (file) std::setvbuf(file, nullptr, _IOLBF, 0);
    return file;
  }();
  return log;
}

// Called at the end of a paint. A null window or one without a document is allowed and logs 0
// entities.
void LogRenderFrame(const CRenderWnd* window) {
  FILE* log = RenderFrameLog();
  if (!log) return;
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const ShadingModel* model = window && window->Document() ? FindModel(*window->Document()) : nullptr;
  const size_t entities = model ? model->entities.size() : 0;
  std::fprintf(log, "%lld %d %zu\n", static_cast<long long>(now), window && window->IsReady() ? 1 : 0, entities);
}

// Key flags of a mouse message, as the window base reads them.
constexpr uint32_t kMkLButton = 0x01;
constexpr uint32_t kMkRButton = 0x02;
constexpr uint32_t kMkShift = 0x04;
constexpr uint32_t kMkControl = 0x08;
constexpr uint32_t kMkMButton = 0x10;

// The system's virtual-key code of a Qt key (0: none the 3D window uses).
int VirtualKey(int key) {
  // Qt gives the same key code with and without Shift, so letters map to their capitals: the C key
  // gives 'C' (0x43).
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // The function keys are consecutive on both sides: F5 gives 0x70 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    // The main Enter key and the one on the number pad share one code.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

// The renderer of a window on the screen: every GPU operation runs with the
// widget's context current.
class QtRenderWnd : public CRenderWndD3D {
 public:
  // Links the two objects both ways with bare references, so the widget must outlive this window.
  QtRenderWnd(Database* db, RenderProperty* property, QtRenderWindow& widget)
      : CRenderWndD3D(db, property), m_widget(widget) {
    SetHost(&widget);
    widget.SetRenderWindow(this);
  }
  ~QtRenderWnd() override {
    // The device objects go in their own context.
    Current();
    Teardown();
    // From here on the widget's handlers find no window: a late timer does nothing, and a paint
    // only fills the background.
    m_widget.SetRenderWindow(nullptr);
  }
  // The context must exist before the base creation starts. Without one the user gets a message
  // and nothing is created.
  bool Create(int childId, int left, int top, int right, int bottom, Window* parent) override {
    if (!m_widget.EnsureContext()) {
      MBErrorO(JpEn("シェーディング", "Shading"),
               JpEn("シェーディングウィンドウの作成に失敗しました。", "Failed to create the shading window."));
      return false;
    }
    return CRenderWndD3D::Create(childId, left, top, right, bottom, parent);
  }
  // This override and those below add only the switch to the widget's context. A call from outside
  // a paint may find another view's context current, and GPU calls would then go to the wrong one.
  bool SaveScreenshot(const char* path, int width, int height, bool report) override {
    Current();
    return CRenderWndD3D::SaveScreenshot(path, width, height, report);
  }
  bool Render() override {
    Current();
    return CRenderWndD3D::Render();
  }
  bool Repaint() override {
    Current();
    return CRenderWndD3D::Repaint();
  }
  bool CreateEntityBuffers(RenderEntity& entity) override {
    Current();
    return CRenderWndD3D::CreateEntityBuffers(entity);
  }
  void RebuildManagers() override {
    Current();
    CRenderWndD3D::RebuildManagers();
  }
  void SetClipPlanes(const RenderClipPlaneRecord* records, int count) override {
    Current();
    CRenderWndD3D::SetClipPlanes(records, count);
  }
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    Current();
    return CRenderWndD3D::HandleWindowMessage(message, wParam, lParam);
  }

 private:
  // Skipped while the widget has no context yet; whatever was current before stays so.
  void Current() {
    if (m_widget.isValid()) m_widget.makeCurrent();
  }
  QtRenderWindow& m_widget;
};

}  // namespace

// A context of the share group for the times no widget's context is
// current (objects destroyed between paints).
class QtRenderGpu::ShareHost : public GlContextHost {
 public:
  // Uses the default format and the application's global share context, so both must be set up
  // before. The global context exists only when AA_ShareOpenGLContexts was set before the
  // application object was made; without it this context shares with no widget.
  ShareHost() {
    m_surface.setFormat(QSurfaceFormat::defaultFormat());
    m_surface.create();
    m_context.setFormat(QSurfaceFormat::defaultFormat());
    m_context.setShareContext(QOpenGLContext::globalShareContext());
    m_context.create();
  }
  bool IsValid() const { return m_context.isValid(); }
  bool MakeShareGroupCurrent() override { return m_context.isValid() && m_context.makeCurrent(&m_surface); }

 private:
  QOffscreenSurface m_surface;
  QOpenGLContext m_context;
};

// Qt creates the global share context together with the application object, so the format and the
// attribute must be set before that. The default format also applies to widgets created later and
// to ShareHost, which keeps their contexts alike.
void PrepareQtRenderContexts() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(4, 5);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {
// Declared ahead because the constructor below registers it; the body stands near the end of the
// file.
bool CopyToClipboard(const RenderImage& image);
}

// Makes this object's factory the current one for the whole program and registers the clipboard
// writer. Both registrations are undone in the destructor.
QtRenderGpu::QtRenderGpu() : m_share(std::make_unique<ShareHost>()) {
  m_factory = GlGpuFactory::ForHostContexts(m_share.get());
  SetGpuFactory(m_factory.get());
  SetRenderClipboardWriter(CopyToClipboard);
}

// Tells whether the off-screen context could be created; the constructor itself reports no
// failure.
bool QtRenderGpu::Available() const { return m_share->IsValid(); }

// The order matters: the global pointers go first so that nothing new reaches this object, then
// the share context is made current so that the factory is destroyed with a context, while m_share
// still exists. The global factory is cleared only if it is still this one.
QtRenderGpu::~QtRenderGpu() {
  SetRenderClipboardWriter(nullptr);
  if (CurrentGpuFactory() == m_factory.get()) SetGpuFactory(nullptr);
  m_share->MakeShareGroupCurrent();
  m_factory.reset();
}

// The caller owns the result. The widget keeps a bare pointer to it, which the window's destructor
// clears.
std::unique_ptr<CRenderWnd> MakeQtRenderWnd(Database& db, RenderProperty& property, QtRenderWindow& widget) {
  return std::make_unique<QtRenderWnd>(&db, &property, widget);
}

QtRenderWindow::QtRenderWindow(QWidget* parent, Window* frame, MainFrame* mainFrame)
    : QOpenGLWidget(parent), m_frame(frame), m_mainFrame(mainFrame) {
  // Lets the widget take the keyboard focus by click, Tab or wheel; key events arrive only with
  // the focus.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is held.
  setMouseTracking(true);
  setMinimumSize(16, 16);
}

QtRenderWindow::~QtRenderWindow() {
  for (auto& [id, timer] : m_timers) timer->stop();
}

// A QOpenGLWidget has no context until it is first shown, so this forces one into being, with a
// size of 100 by 100 if the widget has none. On success the context is left current; false means
// none could be made.
bool QtRenderWindow::EnsureContext() {
  if (!isValid()) {
    if (size().isEmpty()) resize(100, 100);
    show();
    // A widget that is not on the screen yet makes its context on a grab.
    if (!isValid()) (void)grabFramebuffer();
  }
  if (!isValid()) return false;
  makeCurrent();
  return true;
}

void QtRenderWindow::ClientRect(int* left, int* top, int* right, int* bottom) const {
  int width = 0, height = 0;
  ClientSize(&width, &height);
  *left = 0;
  *top = 0;
  *right = width;
  *bottom = height;
}

// Qt measures widgets in logical units and the renderer in device pixels: a width of 800 at a
// ratio of 1.5 gives 1200. Fractions are cut off.
void QtRenderWindow::ClientSize(int* width, int* height) const {
  const qreal ratio = devicePixelRatioF();
  *width = static_cast<int>(this->width() * ratio);
  *height = static_cast<int>(this->height() * ratio);
}

void QtRenderWindow::SetFocus() { setFocus(Qt::OtherFocusReason); }

void QtRenderWindow::CaptureMouse() {
  m_capture = true;
  grabMouse();
}

void QtRenderWindow::ReleaseMouse() {
  // A release without an earlier CaptureMouse does nothing, so the window is not told of a capture
  // it never had.
  if (!m_capture) return;
  // Cleared before OnCaptureChanged, so a ReleaseMouse called from inside it returns at once.
  m_capture = false;
  releaseMouse();
  if (m_window) m_window->OnCaptureChanged();
}

// The reference points into the map, so an unknown id adds an empty slot that is filled here. A
// known id keeps its timer and its single connection and merely starts again with the new period.
void QtRenderWindow::StartTimer(int id, int periodMs) {
  QTimer*& timer = m_timers[id];
  if (!timer) {
    timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this, id] {
      if (m_window) m_window->OnTimer(id);
    });
  }
  timer->start(periodMs);
}

// The timer stays in the map for the next start. An unknown id is ignored.
void QtRenderWindow::StopTimer(int id) {
  auto found = m_timers.find(id);
  if (found != m_timers.end()) found->second->stop();
}

// The modifiers are asked of the system, so they are right even when pressed while another window
// had the focus. Other keys come from m_keysDown, which knows only presses this widget received.
bool QtRenderWindow::IsKeyDown(int virtualKey) const {
  const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
  switch (virtualKey) {
    case 0x10:
      return modifiers & Qt::ShiftModifier;
    case 0x11:
      return modifiers & Qt::ControlModifier;
    case 0x12:
      return modifiers & Qt::AltModifier;
    default:
      return m_keysDown.count(virtualKey) != 0;
  }
}

void QtRenderWindow::SetCursor(int number) {
  // The navigation cursors of the core library, by their kind.
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Numbers above 195 are a second set, nine higher than the first: 196 acts as 187 and 200 as
  // 191. Numbers that match no case, 195 among them, get the cross.
  const int base = number > 195 ? number - 9 : number;
  switch (base) {
    case 186:
      shape = Qt::ArrowCursor;
      break;
    case 187:
      shape = Qt::SizeAllCursor;
      break;
    case 188:
      shape = Qt::SizeVerCursor;
      break;
    case 189:
      shape = Qt::SizeHorCursor;
      break;
    case 190:
      shape = Qt::OpenHandCursor;
      break;
    case 191:
      shape = Qt::ClosedHandCursor;
      break;
    default:
      shape = Qt::CrossCursor;
      break;
  }
  setCursor(QCursor(shape));
}

void QtRenderWindow::SetStatusCommand(const std::string& text) { SBarSetCmd(text.c_str()); }

void QtRenderWindow::SetStatusText(const std::string& text) {
  if (m_mainFrame)
    m_mainFrame->SetStatusText(text);
  else
    SBarSetText(text.c_str());
}

void QtRenderWindow::SetStatusXYZ(double x, double y, double z, const std::string& argument) {
  SBarSetXYZ(x, y, z);
  SBarSetArg(argument.c_str());
}

void QtRenderWindow::RetryPresentLater() {
  // Fires once after 200 ms. Having the widget as context cancels the call if the widget is
  // destroyed first, and m_window is tested when it fires, as the window may be gone by then.
  QTimer::singleShot(200, this, [this] {
    if (m_window) m_window->Repaint();
  });
}

// Only stores the lines, replacing the earlier set; paintGL draws them over the model. An empty
// list removes them.
void QtRenderWindow::DrawOverlayLines(const std::vector<RenderOverlayLine>& lines) { m_overlay = lines; }

// The reverse of ClientPoint: at a ratio of 1.5 the device pixel 300 is 200 in Qt's units, which
// mapToGlobal expects.
void QtRenderWindow::MovePointer(RenderPoint client) {
  const qreal ratio = devicePixelRatioF();
  QCursor::setPos(mapToGlobal(QPoint(static_cast<int>(client.x / ratio), static_cast<int>(client.y / ratio))));
}

bool QtRenderWindow::IsOccluded() const {
  return !isVisible() || (window() && window()->isMinimized()) || width() <= 0 || height() <= 0;
}

// A QOpenGLWidget draws into a framebuffer object of its own and not into framebuffer 0, so the
// renderer has to be told which one to use.
uint32_t QtRenderWindow::NativeFramebuffer() const { return defaultFramebufferObject(); }

void QtRenderWindow::Presented() {
  // A present inside the paint is the paint itself.
  if (!m_painting) update();
}

// Nothing is set up here; the window's creation begins in QtRenderWnd::Create, once EnsureContext
// has a context.
void QtRenderWindow::initializeGL() {}

void QtRenderWindow::resizeGL(int width, int height) {
  if (!m_window) return;
  const qreal ratio = devicePixelRatioF();
  const int cx = static_cast<int>(width * ratio), cy = static_cast<int>(height * ratio);
  // Packed like the system's size message, height in the upper 16 bits and width in the lower:
  // 1200 by 800 becomes 800 * 65536 + 1200 = 52430000.
  m_window->HandleWindowMessage(kWmSize, kSizeRestored, static_cast<int64_t>((cy << 16) | (cx & 0xFFFF)));
}

void QtRenderWindow::paintGL() {
  // Until the window is ready the widget shows the plain background, and the frame log still gets
  // its line, with 0 for the model.
  if (!m_window || !m_window->IsReady()) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    LogRenderFrame(m_window);
    return;
  }
  // Marks the time in which Presented must not ask for another paint.
  m_painting = true;
  m_window->Repaint();
  m_painting = false;
  LogRenderFrame(m_window);
  if (m_overlay.empty()) return;
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  for (const RenderOverlayLine& line : m_overlay) {
    // Red is in the lowest byte, so 0x0000FF is pure red.
    painter.setPen(QColor(line.rgb & 0xFF, (line.rgb >> 8) & 0xFF, (line.rgb >> 16) & 0xFF));
    // The length is signed and runs from the start point. Length 10 from x = 5 ends at 14, and
    // length -10 ends at -4.
    const int dx = line.horizontal ? line.length : 0;
    const int dy = line.horizontal ? 0 : line.length;
    // Without the end pixel, as the system draws a line.
    const int ex = dx == 0 ? 0 : (dx > 0 ? dx - 1 : dx + 1);
    const int ey = dy == 0 ? 0 : (dy > 0 ? dy - 1 : dy + 1);
    // The lines are in device pixels and the painter works in logical units, hence the division.
    painter.drawLine(QPointF(line.x / ratio, line.y / ratio), QPointF((line.x + ex) / ratio, (line.y + ey) / ratio));
  }
}

// Event positions are logical and become device pixels here: 100.5 at a ratio of 2 gives 201.
RenderPoint QtRenderWindow::ClientPoint(const QPointF& position) const {
  const qreal ratio = devicePixelRatioF();
  return {static_cast<int>(position.x() * ratio), static_cast<int>(position.y() * ratio)};
}

uint32_t QtRenderWindow::ButtonFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const {
  uint32_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= kMkLButton;
  if (buttons & Qt::RightButton) flags |= kMkRButton;
  if (buttons & Qt::MiddleButton) flags |= kMkMButton;
  if (modifiers & Qt::ShiftModifier) flags |= kMkShift;
  if (modifiers & Qt::ControlModifier) flags |= kMkControl;
  return flags;
}

void QtRenderWindow::mousePressEvent(QMouseEvent* event) {
  if (!m_window) return;
  // In a press event buttons() already includes the button that went down.
  const uint32_t flags = ButtonFlags(event->buttons(), event->modifiers());
  const RenderPoint point = ClientPoint(event->position());
  switch (event->button()) {
    case Qt::LeftButton:
      m_window->OnLButtonDown(flags, point);
      break;
    case Qt::RightButton:
      m_window->OnRButtonDown(flags, point);
      break;
    case Qt::MiddleButton:
      m_window->OnMButtonDown(flags, point);
      break;
    default:
      break;
  }
}

void QtRenderWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click is the double-click alone (as the
  // system's double-click message, which replaces the button-down).
  if (!m_window) return;
  const uint32_t flags = ButtonFlags(event->buttons(), event->modifiers());
  const RenderPoint point = ClientPoint(event->position());
  switch (event->button()) {
    case Qt::LeftButton:
      m_window->OnLButtonDblClk(flags, point);
      break;
    case Qt::RightButton:
      m_window->OnRButtonDblClk(flags, point);
      break;
    default:
      // A second quick middle press counts as an ordinary press, so it reaches OnMButtonDown like
      // the first.
      mousePressEvent(event);
      break;
  }
}

void QtRenderWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_window) return;
  switch (event->button()) {
    case Qt::LeftButton:
      // A release passes on only which drag has ended, without position or key flags.
      m_window->OnButtonUp(kNavLeftDrag);
      break;
    case Qt::RightButton:
      m_window->OnButtonUp(kNavRightDrag);
      break;
    case Qt::MiddleButton:
      m_window->OnButtonUp(kNavMiddleDrag);
      break;
    default:
      break;
  }
}

void QtRenderWindow::mouseMoveEvent(QMouseEvent* event) {
  if (m_window)
    m_window->OnMouseMove(ButtonFlags(event->buttons(), event->modifiers()), ClientPoint(event->position()));
}

void QtRenderWindow::wheelEvent(QWheelEvent* event) {
  if (!m_window) return;
  const RenderPoint point = ClientPoint(event->position());
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Qt gives 120 for one notch of a common wheel, which is also the step of the system's wheel
  // message, so the value needs no scaling.
  if (m_window->HandleMouseWheel(event->angleDelta().y(), point.x, point.y, modifiers & Qt::ShiftModifier,
                                 modifiers & Qt::ControlModifier)) {
    event->accept();
  }
}

void QtRenderWindow::keyPressEvent(QKeyEvent* event) {
  const int key = VirtualKey(event->key());
  // Keys without a code go to Qt and are not recorded as held.
  if (!m_window || key == 0) {
    QOpenGLWidget::keyPressEvent(event);
    return;
  }
  // Recorded before the key is handled, so IsKeyDown already reports it while HandleKey runs.
  m_keysDown.insert(key);
  // Shift and Ctrl are announced on their own first, and then go through HandleKey like other
  // keys.
  if (key == 0x10 || key == 0x11) m_window->PreTranslateModifier(key, true);
  // As the system's key message: a repeat count of 1, bit 30 for a key
  // that was already down (an lParam of 0 is the frame's own first-view
  // call, not a key press).
  const int64_t lParam = (event->isAutoRepeat() ? (int64_t{1} << 30) : 0) | 1;
  // lParam is 1 for a first press and 0x40000001 for a repeat. A key the window does not use goes
  // to the base class, from where Qt can offer it to the parent.
  if (!m_window->HandleKey(key, lParam)) QOpenGLWidget::keyPressEvent(event);
}

void QtRenderWindow::keyReleaseEvent(QKeyEvent* event) {
  const int key = VirtualKey(event->key());
  // A held key can produce release events between its repeats. They are skipped, so the key stays
  // marked as down until it is really let go.
  if (event->isAutoRepeat()) return;
  m_keysDown.erase(key);
  if (m_window && (key == 0x10 || key == 0x11)) m_window->PreTranslateModifier(key, false);
  QOpenGLWidget::keyReleaseEvent(event);
}

void QtRenderWindow::focusOutEvent(QFocusEvent* event) {
  // A key released while another window has the focus sends no release here, so without this it
  // would stay marked as down.
  m_keysDown.clear();
  QOpenGLWidget::focusOutEvent(event);
}

namespace {
bool CopyToClipboard(const RenderImage& image) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // An empty picture is refused with false, and the clipboard keeps what it had.
  if (!clipboard || image.width <= 0 || image.height <= 0) return false;
  const QImage picture(image.rgb.data(), image.width, image.height, image.width * 3, QImage::Format_RGB888);
  // picture only borrows the bytes of image, which may be freed after the return, while the
  // clipboard holds its content for longer. It therefore gets a deep copy.
  clipboard->setImage(picture.copy());
  return true;
}
}  // namespace

// The buttons sit on this widget, and their messages go to the given parent or, when that is null,
// to the frame passed at construction.
std::unique_ptr<RenderViewButtons> QtRenderWindow::MakeViewButtons(Window* parent) {
  return std::make_unique<QtViewButtons>(this, parent ? parent : m_frame);
}

// Folder and result are in the program's encoding. The path is written only when a file was
// chosen, so a cancelled dialog leaves it as it was.
bool QtRenderWindow::RunVideoFileDialog(const std::string& folder, std::string* path) {
  QFileDialog dialog(window(), FromProgramText(JpEn("動画ファイルの設定", "Video File Setting")),
                     FromProgramText(folder),
                     FromProgramText(JpEn("動画ファイル(*.avi) (*.avi)", "Video Files(*.avi) (*.avi)")));
  dialog.setObjectName("VideoFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Allows a name that does not exist yet, as a new recording needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added when the typed name has no ending: "clip" becomes "clip.avi".
  dialog.setDefaultSuffix("avi");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = Utf8ToSjis(dialog.selectedFiles().first().toUtf8().toStdString());
  return true;
}
