#include "app/qt_mini_frame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/document_list.h"
#include "app/naro_doc.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_main_frame.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// How often the full window looks at what the drawing window shows.
constexpr int kQtMiniFrameOverviewMs = 200;

QSize QtMiniFrameScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1920, 1080);
}

// The remembered place of the kind, no larger than the kind may be (a
// place kept on a larger screen keeps its top left corner).
MiniFrameRect QtMiniFramePlace(int kind) {
  const QSize screen = QtMiniFrameScreenSize();
  MiniFrameRect place = LoadMiniFrameRect(kind, screen.width(), screen.height());
  LimitMiniFrameSizing(kind, 8, screen.width(), screen.height(), &place);
  return place;
}

// The rectangle (right and bottom inclusive, as the Smp2 keys hold it) and
// back.
QRect QtMiniFrameToQRect(const MiniFrameRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }
MiniFrameRect QtMiniFrameFromQRect(const QRect& r) { return MiniFrameRect{r.left(), r.top(), r.right(), r.bottom()}; }

QDoubleSpinBox* QtMiniFrameSpin(QWidget* parent, double minimum, double maximum, double value, int decimals) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setRange(minimum, maximum);
  spin->setDecimals(decimals);
  spin->setValue(value);
  return spin;
}

}  // namespace

QtClipViewBar::QtClipViewBar(QWidget* parent, std::function<void(int, int)> notify)
    : QWidget(parent), m_notify(std::move(notify)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setSpacing(2);
  // Page 1: the standard directions, and the turn and tilt by an angle.
  m_direction = new QComboBox(this);
  static const char* const kDirections[][2] = {
      {"平面", "Plan"},        {"正面", "Front"},         {"右側面", "Right"},      {"左側面", "Left"},
      {"背面", "Back"},        {"右前方", "Right front"}, {"左前方", "Left front"}, {"右後方", "Right back"},
      {"左後方", "Left back"}, {"任意", "Arbitrary"},
  };
  for (const auto& d : kDirections) m_direction->addItem(FromProgramText(JpEn(d[0], d[1])));
  grid->addWidget(m_direction, 0, 0);
  grid->addWidget(AddButton(JpEn("方向", "View"), 0, -1), 0, 1);
  m_angle = QtMiniFrameSpin(this, 0, 180, 15, 2);
  grid->addWidget(m_angle, 0, 2);
  grid->addWidget(AddButton("<", 1, 1), 0, 3);
  grid->addWidget(AddButton(">", 1, 4), 0, 4);
  grid->addWidget(AddButton("^", 1, 2), 0, 5);
  grid->addWidget(AddButton("v", 1, 3), 0, 6);
  // What the clip window shows goes into the drawing, along the direction
  // chosen above.
  grid->addWidget(AddButton(JpEn("複写", "Copy"), 10, 0), 0, 7);
  grid->addWidget(AddButton(JpEn("複写(続)", "Copy on"), 11, 0), 0, 8);
  // Page 2: zoom by a factor, move by a distance.
  m_scale = QtMiniFrameSpin(this, 1, 100, 2, 2);
  grid->addWidget(m_scale, 1, 0);
  grid->addWidget(AddButton("+", 2, 0), 1, 1);
  grid->addWidget(AddButton("-", 2, 1), 1, 2);
  m_move = QtMiniFrameSpin(this, 0, 1e6, 500, 1);
  grid->addWidget(m_move, 1, 3);
  grid->addWidget(AddButton("<", 3, 1), 1, 4);
  grid->addWidget(AddButton(">", 3, 4), 1, 5);
  grid->addWidget(AddButton("^", 3, 2), 1, 6);
  grid->addWidget(AddButton("v", 3, 3), 1, 7);
  // Page 3: a face of the clip box moved out or in along an axis.
  m_boxAxis = new QComboBox(this);
  for (const char* axis : {"X", "Y", "Z"}) m_boxAxis->addItem(axis);
  grid->addWidget(m_boxAxis, 2, 0);
  m_box = QtMiniFrameSpin(this, 0, 1e6, 100, 1);
  grid->addWidget(m_box, 2, 1);
  grid->addWidget(AddButton(JpEn("第1面 外", "Face 1 out"), 4, 0x000), 2, 2);
  grid->addWidget(AddButton(JpEn("第1面 内", "Face 1 in"), 4, 0x100), 2, 3);
  grid->addWidget(AddButton(JpEn("第2面 外", "Face 2 out"), 4, 0x010), 2, 4);
  grid->addWidget(AddButton(JpEn("第2面 内", "Face 2 in"), 4, 0x110), 2, 5);
  // The clip box set and cleared by commands of the drawing.
  grid->addWidget(AddButton(JpEn("範囲指定", "Set box"), 5, 0), 2, 6);
  grid->addWidget(AddButton(JpEn("範囲解除", "Clear box"), 6, 0), 2, 7);
  // Page 4: the fill-mode menu, redraw, fit.
  grid->addWidget(AddButton(JpEn("塗り", "Fill"), 7, 0), 3, 0);
  grid->addWidget(AddButton(JpEn("再描画", "Redraw"), 8, 0), 3, 1);
  grid->addWidget(AddButton(JpEn("用紙全体", "Fit"), 9, 0), 3, 2);
}

QPushButton* QtClipViewBar::AddButton(const char* text, int code, int flags) {
  auto* button = new QPushButton(FromProgramText(text), this);
  button->setFocusPolicy(Qt::NoFocus);
  m_buttons[{code, flags}] = button;
  connect(button, &QPushButton::clicked, this, [this, code, flags] {
    int f = flags;
    // The direction comes from the list, the box's axis from its choice.
    if (code == 0) f = Direction();
    if (code == 4) f = flags | m_boxAxis->currentIndex();
    if (m_notify) m_notify(code, f);
  });
  return button;
}

QPushButton* QtClipViewBar::Button(int code, int flags) const {
  const auto found = m_buttons.find({code, flags});
  return found != m_buttons.end() ? found->second : nullptr;
}

void QtClipViewBar::SetDirection(int direction) {
  m_direction->setCurrentIndex(direction >= 1 && direction <= 9 ? direction : 0);
}
int QtClipViewBar::Direction() const { return m_direction->currentIndex(); }
double QtClipViewBar::Angle() const { return m_angle->value(); }
double QtClipViewBar::Scale() const { return m_scale->value(); }
double QtClipViewBar::Move() const { return m_move->value(); }
double QtClipViewBar::BoxSize() const { return m_box->value(); }

QPoint QtClipViewBar::FillButtonPosition() const {
  const QPushButton* button = Button(7, 0);
  return button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
}

QtMiniFrameWidget::QtMiniFrameWidget(QWidget* owner, int kind) : QWidget(owner, Qt::Tool), m_kind(kind) {
  setWindowTitle(FromProgramText(MiniFrameCaption(kind)));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Minimise and maximise make no sense for a floating overview.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

void QtMiniFrameWidget::closeEvent(QCloseEvent* event) {
  // The owner decides, after the event: the window goes with its owner.
  event->ignore();
  if (m_close)
    QTimer::singleShot(0, this, [this] {
      // A copy: the close may take the owner, which clears the handlers.
      const std::function<void()> close = m_close;
      if (close) close();
    });
}

void QtMiniFrameWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shown) m_shown(true);
}

void QtMiniFrameWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (m_shown) m_shown(false);
}

QtMiniFrame::QtMiniFrame(MainFrame& mainFrame, CNARODoc& document, int kind, const MiniWindowParams& params)
    : m_document(document), m_kind(kind), m_params(params), m_target(document) {
  m_widget = new QtMiniFrameWidget(&mainFrame, kind);
  const QSize screen = QtMiniFrameScreenSize();
  int largestWidth = 0, largestHeight = 0;
  MiniFrameLargestSize(kind, screen.width(), screen.height(), &largestWidth, &largestHeight);
  // The window system cuts a drag at the largest size, at the edge dragged.
  m_widget->setMaximumSize(largestWidth, largestHeight);
  m_widget->setGeometry(QtMiniFrameToQRect(QtMiniFramePlace(kind)));
  auto* layout = new QVBoxLayout(m_widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_face = new QtCanvasView(m_widget);
  layout->addWidget(m_face, 1);
  if (kind == kViewClipWindow) {
    m_bar = new QtClipViewBar(m_widget, [this](int code, int flags) { OnBarNotify(code, flags); });
    layout->addWidget(m_bar, 0);
  }
  // The face takes its size before the view's canvas takes the face.
  layout->activate();

  m_host = std::make_unique<MiniFrameViewHost>(&mainFrame.IdleQueue(), &mainFrame);
  m_host->SetCanvasWindow(m_face, screen.width(), screen.height());
  m_host->SetParamsSource([this] { return m_params; },
                          [this](const std::string& caption) {
                            if (m_widget) m_widget->setWindowTitle(FromProgramText(caption));
                          });
  QtCanvasView* face = m_face;
  m_host->SetCaptureHandler([face](bool capture) { face->SetCapture(capture); });
  m_host->SetNavigationHandlers([this](int id, int periodMs) { SetViewTimer(id, periodMs); },
                                [face](int* x, int* y) {
                                  const QPoint at = face->mapFromGlobal(QCursor::pos());
                                  *x = at.x();
                                  *y = at.y();
                                  return face->rect().contains(at);
                                },
                                [](const std::vector<NaroViewHost::PopupItem>& items, int x, int y, int corner) {
                                  return RunNumberedPopupMenu(items, QPoint(x, y), corner);
                                });
  m_view = std::make_unique<CNAROView>(document, *m_host, m_target, kind);
  CNAROView* view = m_view.get();
  m_face->SetKeyFilter([view](uint32_t message, uint64_t key) { return view->PreTranslateMessage(message, key); });
  m_face->SetMouseHook([view](uint32_t message, uint64_t flags, int64_t point) {
    (void)view->HandleWindowMessage(message, flags, point);  // mouse messages answer nothing
  });
  m_view->OnInitialUpdate();
  if (m_view->Canvas().MainBitmap()) m_face->SetCanvas(&m_view->Canvas());
  if (!Made()) return;
  m_widget->SetHandlers([this] { RequestClose(); },
                        [this](bool shown) {
                          if (!shown) {
                            SavePlace();
                            return;
                          }
                          m_widget->setGeometry(QtMiniFrameToQRect(QtMiniFramePlace(m_kind)));
                        });
  if (kind == kViewFullWindow) {
    // The overview follows what the drawing window shows.
    auto* follow = new QTimer(m_widget);
    QObject::connect(follow, &QTimer::timeout, m_widget, [this] {
      if (CNAROView* child = m_view ? m_view->DrawingWindowView() : nullptr) child->UpdateOverview();
    });
    follow->start(kQtMiniFrameOverviewMs);
    m_timers[-1] = follow;  // stopped with the others
  }
  // Another drawing's window activated hides the window, its own shows it
  // again (without taking the focus).
  m_activation =
      QObject::connect(mainFrame.MdiArea(), &QMdiArea::subWindowActivated, m_widget, [this](QMdiSubWindow* activated) {
        if (auto* drawing = dynamic_cast<QtChildFrame*>(activated)) ShowWindow(&drawing->Document() == &m_document);
      });
  m_widget->show();
}

QtMiniFrame::~QtMiniFrame() {
  QObject::disconnect(m_activation);
  if (m_widget) {
    if (m_widget->isVisible()) SavePlace();
    m_widget->SetHandlers(nullptr, nullptr);
  }
  // The face and the timers are the window's: gone when the main window
  // took the window with it.
  if (m_widget)
    for (auto& timer : m_timers) timer.second->stop();
  if (m_widget && m_face) {
    m_face->SetCanvas(nullptr);
    m_face->SetKeyFilter(nullptr);
    m_face->SetMouseHook(nullptr);
  }
  if (m_host) {
    m_host->SetNavigationHandlers(nullptr, nullptr, nullptr);
    m_host->SetCaptureHandler(nullptr);
    m_host->SetParamsSource(nullptr, nullptr);
  }
  if (m_view) {
    (void)m_view->HandleWindowMessage(kWmDestroy, 0, 0);  // answers nothing
    m_view.reset();
  }
  if (m_widget) {
    m_widget->hide();
    m_widget->deleteLater();
  }
}

bool QtMiniFrame::Made() const { return m_view && m_view->IsInitialised(); }

void QtMiniFrame::SetParams(const MiniWindowParams& params) {
  m_params = params;
  if (m_view) m_view->PostCommand(kCmdMiniFrameParams, 0);
}

void QtMiniFrame::SetClipDirection(int direction) {
  if (m_bar) m_bar->SetDirection(direction);
}

bool QtMiniFrame::IsRedrawing() { return m_view && m_view->IsBusyDrawing(); }

void QtMiniFrame::ShowWindow(bool show) {
  if (m_widget) m_widget->setVisible(show);
}

void QtMiniFrame::SavePlace() {
  if (m_widget) SaveMiniFrameRect(m_kind, QtMiniFrameFromQRect(m_widget->geometry()));
}

void QtMiniFrame::RequestClose() {
  if (!IsRedrawing()) {
    // This frame goes now; nothing of it may be touched afterwards.
    m_document.MiniWindows().Destroy(m_kind);
    return;
  }
  if (StopAllDrawing()) {
    // Once the drawing stopped the close is tried again.
    if (m_widget)
      QTimer::singleShot(0, m_widget.data(), [widget = m_widget] {
        if (widget) widget->close();
      });
    return;
  }
  WarnMiniFrameRedrawing();
}

void QtMiniFrame::SetViewTimer(int id, int periodMs) {
  QTimer*& timer = m_timers[id];
  if (!timer) {
    timer = new QTimer(m_widget);
    QObject::connect(timer, &QTimer::timeout, m_widget, [this, id] {
      if (m_view) (void)m_view->HandleWindowMessage(kWmTimer, static_cast<uint64_t>(id), 0);  // answers nothing
    });
  }
  if (periodMs > 0)
    timer->start(periodMs);
  else
    timer->stop();
}

void QtMiniFrame::OnBarNotify(int code, int flags) {
  if (!m_view || !m_bar) return;
  switch (code) {
    case 0:
      (void)m_view->ApplyViewPreset(flags);  // a window without a record shows what it showed
      break;
    case 1:
      (void)m_view->RotateClipView(flags, m_bar->Angle());  // an angle of 0 turns nothing
      break;
    case 2:
      (void)m_view->ScaleClipView(flags != 0, m_bar->Scale());  // a factor of 0 zooms nothing
      break;
    case 3:
      (void)m_view->MoveClipView(flags, m_bar->Move());  // a distance of 0 moves nothing
      break;
    case 4:
      (void)m_view->MoveClipBox(flags, m_bar->BoxSize());  // without a clip box nothing moves
      break;
    case 7: {
      const QPoint at = m_bar->FillButtonPosition();
      (void)m_view->ShowFillModeMenu(at.x(), at.y(), 0, true);  // a dismissed menu changes nothing
      break;
    }
    case 8:
      (void)m_view->SendCommand(kCanvasRedrawId, 0);  // the view's own id
      break;
    case 9:
      (void)m_view->SendCommand(kCmdFitPaper, 0);  // the view's own id
      break;
    case 10:
      // The command takes the direction from the settings.
      SetSmpInt(kClipCopyDirectionKey, m_bar->Direction());
      m_view->PostCommand(kCmdClipCopy, 0);
      break;
    case 5:
    case 6:
    case 11:
      // Commands of the drawing's table: the view starts them (the command
      // manager tells the user when the table holds none).
      m_view->PostCommand(ClipViewBarCommand(code), 0);
      break;
    default:
      break;
  }
}

void InstallQtMiniFrames(MainFrame* frame) {
  if (!frame) {
    SetMiniFrameMaker(nullptr);
    return;
  }
  SetMiniFrameMaker([frame](CNARODoc& document, int kind, const MiniWindowParams& params) {
    auto window = std::make_unique<QtMiniFrame>(*frame, document, kind, params);
    if (!window->Made()) window.reset();
    return std::unique_ptr<MiniFrameWindow>(std::move(window));
  });
}
