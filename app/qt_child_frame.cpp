#include "app/qt_child_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <system_error>
#include <vector>

#include "app/command_router.h"
#include "app/frame_customise.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/qt_canvas_view.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_control_bar.h"
#include "app/qt_render_print.h"
#include "app/qt_render_window.h"
#include "app/qt_view_panel.h"
#include "app/screen_tabs.h"
#include "app/view_panel.h"
#include "app/view_scroll.h"
#include "document/screen_tables.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_wnd_d3d.h"

namespace {

// The message clock of the frame's input: milliseconds since the first
// look, never 0 (0 means no time for the frame).
uint32_t MessageTime() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<uint32_t>(clock.elapsed()) + 1;
}

// Fills `menu` with the popup's entries; its sub-menus are made from
// their popups in turn (a popup that names itself, directly or further
// down, is left empty there). The actions carry their command ids.
void FillContextMenu(QMenu* menu, const ViewContextMenu& content, int popup, std::vector<QMenu*>* menus,
                     std::vector<int>* path) {
  (*menus)[static_cast<size_t>(popup - 1)] = menu;
  path->push_back(popup);
  for (const ContextMenuEntry& entry : content.popups.Entries(popup)) {
    switch (entry.kind) {
      case ContextMenuEntry::kSeparator:
        menu->addSeparator();
        break;
      case ContextMenuEntry::kSubMenu: {
        QMenu* sub = menu->addMenu(FromProgramText(entry.caption));
        const bool loops = std::find(path->begin(), path->end(), entry.id) != path->end();
        if (!loops && entry.id >= 1 && entry.id <= kContextMenuPopupCount)
          FillContextMenu(sub, content, entry.id, menus, path);
        break;
      }
      case ContextMenuEntry::kCommand: {
        QAction* action = menu->addAction(FromProgramText(entry.caption));
        action->setData(entry.id);
        break;
      }
    }
  }
  path->pop_back();
}

// Shows the context menu at the global point and waits for the choice.
ContextMenuChoice RunContextMenu(const ViewContextMenu& content, const QPoint& at) {
  // A menu of its own: the drawing window may go while the menu waits, and
  // must not take the menu with it.
  QMenu menu;
  std::vector<QMenu*> menus(kContextMenuPopupCount, nullptr);
  std::vector<int> path;
  FillContextMenu(&menu, content, 1, &menus, &path);
  // The default item shows in bold: the first one of the double-click
  // command, popup by popup, or the first item of the menu.
  if (content.defaultCommand != 0) {
    bool found = false;
    for (QMenu* popup : menus) {
      if (!popup || found) continue;
      for (QAction* action : popup->actions()) {
        if (action->menu() || action->isSeparator() || action->data().toUInt() != content.defaultCommand) continue;
        popup->setDefaultAction(action);
        found = true;
        break;
      }
    }
  } else if (content.defaultFirstItem && !menu.actions().isEmpty()) {
    menu.setDefaultAction(menu.actions().first());
  }
  if (menu.actions().isEmpty()) return {};
  QAction* chosen = menu.exec(at);
  ContextMenuChoice choice;
  if (!chosen || chosen->menu() || chosen->isSeparator()) return choice;
  choice.id = chosen->data().toUInt();
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  choice.shiftAndControl = (keys & Qt::ShiftModifier) && (keys & Qt::ControlModifier);
  return choice;
}

// The split handle between the screen tabs and the horizontal scroll bar:
// a drag reports the pointer's x in the frame's client area (0x402 code 0)
// as it goes.
class QtChildFrameTabSlider : public QWidget {
 public:
  QtChildFrameTabSlider(QWidget* parent, CNAROFrame& frame) : QWidget(parent), m_frame(&frame) {
    setCursor(Qt::SplitHCursor);
    setAutoFillBackground(true);
  }
  void Detach() { m_frame = nullptr; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    m_dragging = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (m_dragging) Report(event, 0);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!m_dragging) return;
    m_dragging = false;
    Report(event, 0);
  }

 private:
  void Report(QMouseEvent* event, uint64_t code) {
    if (!m_frame || !parentWidget()) return;
    const QPoint at = parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
    (void)m_frame->HandleWindowMessage(kMsgTabSlider, code, at.x());  // the split moved or stayed
    event->accept();
  }
  CNAROFrame* m_frame;
  bool m_dragging = false;
};

// A scroll bar's action as the view takes it.
int QtChildFrameScrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return kScrollLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
      return kScrollLineDown;
    case QAbstractSlider::SliderPageStepSub:
      return kScrollPageUp;
    case QAbstractSlider::SliderPageStepAdd:
      return kScrollPageDown;
    case QAbstractSlider::SliderMove:
      return kScrollThumbTrack;
    case QAbstractSlider::SliderToMinimum:
      return kScrollTop;
    case QAbstractSlider::SliderToMaximum:
      return kScrollBottom;
    default:
      return -1;
  }
}

// The mouse buttons as the key flags of a mouse message.
uint64_t QtChildFrameButtons(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? kMouseLButton : 0) | (buttons & Qt::RightButton ? kMouseRButton : 0) |
         (buttons & Qt::MiddleButton ? kMouseMButton : 0);
}

}  // namespace

int RunNumberedPopupMenu(const std::vector<NaroViewHost::PopupItem>& items, QPoint at, int corner) {
  QMenu menu;
  for (const NaroViewHost::PopupItem& item : items) {
    if (item.number == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(FromProgramText(item.caption));
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setData(item.number);
  }
  // The point is the menu's given corner.
  const QSize size = menu.sizeHint();
  if (corner == 1 || corner == 3) at.rx() -= size.width();
  if (corner == 2 || corner == 3) at.ry() -= size.height();
  QAction* chosen = menu.exec(at);
  return chosen ? chosen->data().toInt() : 0;
}

QtChildFrame::QtChildFrame(MainFrame& mainFrame, CNARODoc& document, std::function<bool(QtChildFrame*)> closing)
    : QMdiSubWindow(nullptr),
      m_mainFrame(mainFrame),
      m_document(document),
      m_closing(std::move(closing)),
      m_viewTarget(document) {
  m_client = new QWidget(this);
  m_client->installEventFilter(this);
  setWidget(m_client);
  setAcceptDrops(true);
  m_frame = std::make_unique<CNAROFrame>(document, *this);
  m_viewHost = std::make_unique<ChildFrameViewHost>(*m_frame, &mainFrame.IdleQueue(), &mainFrame);
  m_canvasView = new QtCanvasView(m_client);
  m_canvasView->setGeometry(m_client->rect());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
  m_viewHost->SetCanvasWindow(m_canvasView, screenSize.width(), screenSize.height());
  m_view = std::make_unique<CNAROView>(document, *m_viewHost, m_viewTarget);
  m_frame->SetView(m_view.get());
  m_viewHost->SetScreenHandlers(
      [this](const std::vector<std::string>& names, int current) { RebuildTabs(names, current); },
      [this](bool paper, const std::vector<std::string>& names, int current) {
        QStringList items;
        for (const std::string& name : names) items << FromProgramText(name);
        bool ok = false;
        const QString caption =
            FromProgramText(paper ? JpEn("用紙サイズの変更", "Paper Size") : JpEn("画面の選択", "Choose Screen"));
        const QString chosen = QInputDialog::getItem(this, caption, caption, items, std::max(0, current), false, &ok);
        return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
      });
  m_viewHost->SetPrintHandler([this] {
    // The 3D face's print asks for its page settings first.
    if (m_frame->HasRenderWindow()) {
      RenderPrintSettings settings = LoadRenderPrintSettings();
      if (!RunRenderPrintSettingsDialog(this, &settings)) return false;
      SaveRenderPrintSettings(settings);
    }
    const QString path =
        QFileDialog::getSaveFileName(this, FromProgramText(JpEn("印刷", "Print")), QString(),
                                     FromProgramText(JpEn("PDFファイル (*.pdf)", "PDF Files (*.pdf)")));
    if (path.isEmpty()) return false;
    // With the 3D face shown, its picture is printed.
    if (m_frame->HasRenderWindow()) {
      if (PrintRenderFaceToPdf(path.toUtf8().toStdString(), nullptr)) return true;
    } else if (PrintScreenToPdf(path.toUtf8().toStdString())) {
      return true;
    }
    (void)MBErrorO(JpEn("印刷", "Print"), JpEn("印刷できませんでした。", "The print could not be made."));
    return false;
  });
  m_viewHost->SetPrintPreviewHandler([this] { return OpenPrintPreview() != nullptr; });
  // The tab sheet before the first update, whose tab sync fills it.
  (void)m_frame->OnCreateClient(m_view.get());  // every part this window builds is made
  CNAROView* view = m_view.get();
  m_canvasView->SetKeyFilter(
      [view](uint32_t message, uint64_t key) { return view->PreTranslateMessage(message, key); });
  m_canvasView->SetMouseHook([view](uint32_t message, uint64_t flags, int64_t point) {
    (void)view->HandleWindowMessage(message, flags, point);  // mouse messages answer nothing
  });
  QtCanvasView* face = m_canvasView;
  m_viewHost->SetCaptureHandler([face](bool capture) { face->SetCapture(capture); });
  m_viewHost->SetContextMenuHandler([face](const ViewContextMenu& menu, int x, int y) {
    return RunContextMenu(menu, face->mapToGlobal(QPoint(x, y)));
  });
  m_viewHost->SetNavigationHandlers([this](int id, int periodMs) { SetViewTimer(id, periodMs); },
                                    [face](int* x, int* y) {
                                      const QPoint at = face->mapFromGlobal(QCursor::pos());
                                      *x = at.x();
                                      *y = at.y();
                                      return face->rect().contains(at);
                                    },
                                    [](const std::vector<NaroViewHost::PopupItem>& items, int x, int y, int corner) {
                                      return RunNumberedPopupMenu(items, QPoint(x, y), corner);
                                    });
  m_view->OnInitialUpdate();
  if (m_view->Canvas().MainBitmap()) m_canvasView->SetCanvas(&m_view->Canvas());
  setWindowTitle(FromProgramText(m_frame->Title()));
  PrepareSystemMenu();
}

QtChildFrame::~QtChildFrame() { Detach(); }

void QtChildFrame::PrepareSystemMenu() {
  QMenu* menu = systemMenu();
  if (!menu) return;
  // Closing is the menu's default item; the next window follows it.
  QAction* close = nullptr;
  for (QAction* action : menu->actions())
    if (action->shortcut() == QKeySequence(QKeySequence::Close)) close = action;
  if (close) {
    close->setText(FromProgramText(Jp("閉じる(&C)")));
    menu->setDefaultAction(close);
  }
  QAction* next = new QAction(FromProgramText(Jp("次のウィンドウ(&T)")), menu);
  connect(next, &QAction::triggered, this, [this] {
    // The frame's answer to its own command says nothing more.
    if (m_frame) (void)m_frame->HandleWindowMessage(kWmCommand, kCmdNextWindow, 0);
  });
  menu->addAction(next);
}

void QtChildFrame::Detach() {
  if (m_client) m_client->removeEventFilter(this);
  if (m_controlBar) m_controlBar->Detach();
  if (m_viewPanel) m_viewPanel->Detach();
  if (m_panelSlider) m_panelSlider->Detach();
  if (auto* slider = static_cast<QtChildFrameTabSlider*>(m_tabSlider)) slider->Detach();
  // The bars' actions find no view from now on.
  if (m_horizontal) m_horizontal->disconnect(this);
  if (m_vertical) {
    m_vertical->disconnect(this);
    m_vertical->removeEventFilter(this);
  }
  if (m_render) m_render->removeEventFilter(this);
  if (m_idleTimer) m_idleTimer->stop();
  if (m_canvasView) {
    m_canvasView->SetCanvas(nullptr);
    m_canvasView->SetKeyFilter(nullptr);
    m_canvasView->SetMouseHook(nullptr);
  }
  for (auto& timer : m_viewTimers) timer.second->stop();
  if (m_viewHost) {
    m_viewHost->SetScreenHandlers(nullptr, nullptr);
    m_viewHost->SetNavigationHandlers(nullptr, nullptr, nullptr);
    m_viewHost->SetCaptureHandler(nullptr);
    m_viewHost->SetContextMenuHandler(nullptr);
  }
  if (m_view) {
    if (m_frame) m_frame->SetView(nullptr);
    m_view->HandleWindowMessage(kWmDestroy, 0, 0);
    m_view.reset();
  }
  m_frame.reset();
}

void QtChildFrame::ClientRect(int* left, int* top, int* right, int* bottom) const {
  *left = 0;
  *top = 0;
  *right = m_client ? m_client->width() : 0;
  *bottom = m_client ? m_client->height() : 0;
}

int QtChildFrame::BarThickness() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int QtChildFrame::HorizontalDpi() const { return logicalDpiX(); }

std::unique_ptr<CRenderWnd> QtChildFrame::MakeRenderWindow(Database& db, RenderProperty& property) {
  if (m_render) return nullptr;
  m_render = new QtRenderWindow(m_client, m_frame.get(), &m_mainFrame);
  m_render->setGeometry(m_client->rect());
  m_render->installEventFilter(this);
  return MakeQtRenderWnd(db, property, *m_render);
}

void QtChildFrame::ReleaseRenderWindow([[maybe_unused]] CRenderWnd& window) {
  if (!m_render) return;
  // The renderer goes right after this and releases its objects in the
  // widget's context: the widget stays until the event loop deletes it.
  m_render->removeEventFilter(this);
  m_render->hide();
  m_render->deleteLater();
  m_render = nullptr;
}

bool QtChildFrame::SetScreenPage(QPrinter& printer) const {
  if (!m_view) return false;
  const WinCanvasR& canvas = m_view->Canvas();
  // A screen without paper prints on A3 landscape.
  double width = canvas.m_dPaperWidth > 0 ? canvas.m_dPaperWidth : kDefaultPaperWidth;
  double height = canvas.m_dPaperHeight > 0 ? canvas.m_dPaperHeight : kDefaultPaperHeight;
  const bool landscape = width > height;
  const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter);
  if (!printer.setPageLayout(
          QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
    return false;
  // The whole sheet is ours: the painter's origin is the paper's corner.
  printer.setFullPage(true);
  return true;
}

bool QtChildFrame::PaintScreenPage(QPrinter& printer, const QImage& image) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRectF page = printer.paperRect(QPrinter::DevicePixel);
  const PagePlacement placed = PlaceOnPage(image.width(), image.height(), page.width(), page.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(placed.x, placed.y, placed.width, placed.height), image);
  return painter.end();
}

bool QtChildFrame::PrintScreenToPdf(const std::string& path) {
  if (!m_view || !m_canvasView) return false;
  const QImage image = m_canvasView->grab().toImage();
  if (image.isNull()) return false;
  PartialPrintFile file(path);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.Path()));
  if (!SetScreenPage(printer) || !PaintScreenPage(printer, image)) return false;
  return file.Commit();
}

bool QtChildFrame::PrintRenderFaceToPdf(const std::string& path, int* pages) {
  auto* window = m_frame ? dynamic_cast<CRenderWndD3D*>(m_frame->GetRenderWindow()) : nullptr;
  if (!window || !m_render) return false;
  // The footer's font and the page settings of the 3D print.
  const RenderPrintSettings settings = LoadRenderPrintSettings();
  return PrintRenderViewToPdf(*window, m_render->logicalDpiX(), m_render->logicalDpiY(), path, settings, pages);
}

QPrintPreviewDialog* QtChildFrame::OpenPrintPreview() {
  if (!m_view || !m_canvasView) return nullptr;
  // The face as it is now: the preview shows it whatever happens behind.
  const QImage image = m_canvasView->grab().toImage();
  if (image.isNull()) return nullptr;
  auto* dialog = new QPrintPreviewDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(FromProgramText(JpEn("印刷プレビュー", "Print Preview")));
  if (!SetScreenPage(*dialog->printer())) {
    delete dialog;
    return nullptr;
  }
  connect(dialog, &QPrintPreviewDialog::paintRequested, this, [image](QPrinter* printer) {
    (void)PaintScreenPage(*printer, image);  // a printer that refuses the painter shows an empty page
  });
  dialog->open();
  return dialog;
}

QScrollBar* QtChildFrame::MakeScrollBar(bool vertical) {
  auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, m_client);
  bar->setSingleStep(kScrollLinePixels);
  bar->setFocusPolicy(Qt::NoFocus);
  const uint32_t message = vertical ? kWmVScroll : kWmHScroll;
  // The user works the vertical bar: under the cursor, or holding it.
  const auto source = [this, bar] {
    VScrollSource from;
    from.cursorOverBar = bar->underMouse();
    from.barHasCapture = bar->isSliderDown();
    const QWidget* grabber = QWidget::mouseGrabber();
    from.otherHasCapture = grabber && grabber != bar && grabber != m_canvasView;
    from.buttons = QtChildFrameButtons(QGuiApplication::mouseButtons());
    return from;
  };
  const auto send = [this, vertical, message, source](int code, int position) {
    if (vertical)
      m_view->OnVScroll(code, position, source());
    else
      (void)m_view->HandleWindowMessage(message, static_cast<uint64_t>(code), position);  // answers nothing
  };
  // Each action moves the view's window; the view then sets the bar.
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, send](int action) {
    const int code = QtChildFrameScrollAction(action);
    if (m_settingScroll || code < 0 || !m_view) return;
    send(code, bar->sliderPosition());
    // A click on an arrow or the trough is over at once.
    if (code != kScrollThumbTrack && !bar->isSliderDown()) send(kScrollEnd, 0);
  });
  connect(bar, &QAbstractSlider::sliderReleased, this, [this, send] {
    if (m_view) send(kScrollEnd, 0);
  });
  // The wheel turned over the vertical bar is no work on the bar: while
  // the bar acts as the wheel it reaches the view as steps without a bar.
  if (vertical) bar->installEventFilter(this);
  return bar;
}

bool QtChildFrame::CreatePart(Part part) {
  switch (part) {
    case kHorizontalScroll:
      if (!m_horizontal) m_horizontal = MakeScrollBar(false);
      return true;
    case kVerticalScroll:
      if (!m_vertical) m_vertical = MakeScrollBar(true);
      return true;
    case kSizeGrip:
      // The corner between the two scroll bars.
      if (!m_sizeGrip) {
        m_sizeGrip = new QWidget(m_client);
        m_sizeGrip->setAutoFillBackground(true);
      }
      return true;
    case kTabSlider:
      if (!m_tabSlider) m_tabSlider = new QtChildFrameTabSlider(m_client, *m_frame);
      return true;
    case kControlBar:
      // The render control bar of the 3D face (its codes go to the frame).
      if (!m_controlBar && m_frame) m_controlBar = new QtRenderControlBar(m_client, *m_frame);
      return m_controlBar != nullptr;
    case kViewPanel:
      // The saved-views panel (its changes go to the frame).
      if (!m_viewPanel && m_frame) m_viewPanel = new QtSavedViewsPanel(m_client, *m_frame);
      return m_viewPanel != nullptr;
    case kPanelSlider:
      if (!m_panelSlider && m_frame) m_panelSlider = new QtViewPanelSlider(m_client, *m_frame);
      return m_panelSlider != nullptr;
    case kTabSheet:
      break;
    default:
      return true;
  }
  if (m_tabs) return true;
  // The tab sheet: its command buttons, then the tabs.
  m_tabSheet = new QWidget(m_client);
  auto* row = new QHBoxLayout(m_tabSheet);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  static const struct {
    uint32_t id;
    const char* text[2];
    const char* tip[2];
  } kTabSheetButtons[] = {
      {kCmdToggleRenderWindow,
       {"3D", "3D"},
       {"3Dビュー (右クリック: シェーディング)", "3D view (right click: shading)"}},
      {kCmdPreviousTab, {"◀", "◀"}, {"前の画面", "Previous screen"}},
      {kCmdNextTab, {"▶", "▶"}, {"次の画面", "Next screen"}},
      {kCmdScreenDialog, {"画面", "Screen"}, {"画面の選択", "Choose screen"}},
  };
  for (const auto& b : kTabSheetButtons) {
    auto* button = new QToolButton(m_tabSheet);
    button->setText(FromProgramText(JpEn(b.text[0], b.text[1])));
    button->setToolTip(FromProgramText(JpEn(b.tip[0], b.tip[1])));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const uint32_t id = b.id;
    button->setCheckable(id == kCmdToggleRenderWindow);
    connect(button, &QToolButton::clicked, this, [this, id] {
      // The frame's own command, else the view's; each answers for itself.
      if (id == kCmdToggleRenderWindow) {
        if (m_frame) (void)m_frame->HandleWindowMessage(kWmCommand, id, 0);
      } else if (m_view) {
        (void)m_view->SendCommand(id, 0);
      }
      UpdateCommandButtons();
    });
    if (id == kCmdToggleRenderWindow) {
      // The shading menu at the pointer.
      button->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint& at) {
        const QPoint global = button->mapToGlobal(at);
        TabRequest(7, global.x(), global.y());
      });
    }
    row->addWidget(button);
    m_tabButtons[id] = button;
  }
  m_tabs = new QTabBar(m_tabSheet);
  m_tabs->setDocumentMode(true);
  m_tabs->setExpanding(false);
  m_tabs->setMovable(true);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
    if (!m_rebuildingTabs && tab >= 0) TabRequest(0, tab, 0);
  });
  connect(m_tabs, &QTabBar::tabMoved, this, [this](int from, int to) {
    if (!m_rebuildingTabs) TabRequest(2, from, to);
  });
  connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int tab) {
    if (tab < 0) return;
    bool ok = false;
    const QString caption = FromProgramText(JpEn("画面名の変更", "Rename Screen"));
    const QString name = QInputDialog::getText(this, caption, caption, QLineEdit::Normal, m_tabs->tabText(tab), &ok);
    if (!ok || name.isEmpty()) return;
    m_tabs->setTabText(tab, name);
    TabRequest(1, tab, 0);
  });
  connect(m_tabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { TabMenu(at); });
  row->addWidget(m_tabs, 1);
  return true;
}

std::string QtChildFrame::TabName(int tab) {
  if (!m_tabs || tab < 0 || tab >= m_tabs->count()) return std::string();
  return Utf8ToSjis(m_tabs->tabText(tab).toUtf8().toStdString());
}

void QtChildFrame::TabRequest(int code, int a, int b) {
  if (!m_frame) return;
  const int64_t data = (static_cast<int64_t>(b & 0xFFFF) << 16) | (a & 0xFFFF);
  (void)m_frame->HandleWindowMessage(kMsgTabSheet, static_cast<uint64_t>(code), data);  // 0 without a tab sheet
}

void QtChildFrame::TabMenu(const QPoint& at) {
  const int tab = m_tabs->tabAt(at);
  if (tab < 0) return;
  // The menu is the view's, for its current tab: the tab clicked becomes
  // it first.
  if (tab != m_tabs->currentIndex()) m_tabs->setCurrentIndex(tab);
  const QPoint global = m_tabs->mapToGlobal(at);
  TabRequest(5, global.x(), global.y());
}

void QtChildFrame::RebuildTabs(const std::vector<std::string>& names, int current) {
  if (!m_tabs) return;
  m_rebuildingTabs = true;
  while (m_tabs->count() > static_cast<int>(names.size())) m_tabs->removeTab(m_tabs->count() - 1);
  for (size_t i = 0; i < names.size(); ++i) {
    const QString text = FromProgramText(names[i]);
    if (static_cast<int>(i) < m_tabs->count())
      m_tabs->setTabText(static_cast<int>(i), text);
    else
      m_tabs->addTab(text);
  }
  m_tabs->setCurrentIndex(current);
  m_rebuildingTabs = false;
}

void QtChildFrame::DestroyPart(Part part) {
  // A click of the panel may close the 3D face too: the panel and the
  // slider go once the event is over.
  if (part == kViewPanel && m_viewPanel) {
    m_viewPanel->Detach();
    m_viewPanel->hide();
    m_viewPanel->deleteLater();
    m_viewPanel = nullptr;
  }
  if (part == kPanelSlider && m_panelSlider) {
    m_panelSlider->Detach();
    m_panelSlider->hide();
    m_panelSlider->deleteLater();
    m_panelSlider = nullptr;
    if (m_panelGuide) m_panelGuide->hide();
  }
  if (part != kControlBar || !m_controlBar) return;
  // A click of the bar may close the 3D face: the bar goes once its click
  // is over.
  m_controlBar->Detach();
  m_controlBar->hide();
  m_controlBar->deleteLater();
  m_controlBar = nullptr;
}

void QtChildFrame::MovePart(Part part, int x, int y, int width, int height) {
  QWidget* widget = nullptr;
  switch (part) {
    case kTabSheet:
      widget = m_tabSheet;
      break;
    case kRenderArea:
      widget = m_render;
      break;
    case kView:
      widget = m_canvasView;
      break;
    case kHorizontalScroll:
      widget = m_horizontal;
      break;
    case kVerticalScroll:
      widget = m_vertical;
      break;
    case kTabSlider:
      widget = m_tabSlider;
      break;
    case kControlBar:
      widget = m_controlBar;
      break;
    case kViewPanel:
      widget = m_viewPanel;
      break;
    case kPanelSlider:
      widget = m_panelSlider;
      break;
    default:
      break;
  }
  if (widget) widget->setGeometry(x, y, width, height);
  // The 3D face's call for the size grip lies in the control bar's row,
  // which keeps room for it: the 2D face's corner box is placed by its own
  // bars' layout only.
  if (part == kSizeGrip && m_sizeGrip && !m_render) m_sizeGrip->setGeometry(x, y, width, height);
  // The view's window changed size: the scroll bars follow it.
  if (part == kView && m_view) m_view->UpdateScrollBars();
}

void QtChildFrame::ShowFaceBars() {
  // The bars belong to the 2D face: shown while it is and the options say.
  if (m_tabSheet) m_tabSheet->setVisible(m_faceShown && m_tabsShown);
  for (QWidget* bar : {static_cast<QWidget*>(m_horizontal), static_cast<QWidget*>(m_vertical), m_sizeGrip})
    if (bar) bar->setVisible(m_faceShown && m_scrollShown);
  if (m_tabSlider) m_tabSlider->setVisible(m_faceShown && m_sliderShown);
}

void QtChildFrame::ShowPart(Part part, bool show) {
  if (part == kControlBar && m_controlBar) {
    m_controlBar->setVisible(show);
    if (show) m_controlBar->UpdateChecks();
  }
  if (part == kRenderArea && m_render) m_render->setVisible(show);
  if (part == kViewPanel && m_viewPanel) {
    m_viewPanel->setVisible(show);
    if (show) m_viewPanel->Refresh();
  }
  if (part == kPanelSlider && m_panelSlider) m_panelSlider->setVisible(show);
  if (part == k2DFace && m_canvasView) m_canvasView->setVisible(show);
  if (part == k2DFace) m_faceShown = show;
  if (part == kTabSheet) m_tabsShown = show;
  if (part == kHorizontalScroll) m_scrollShown = show;
  if (part == kTabSlider) m_sliderShown = show;
  ShowFaceBars();
}

bool QtChildFrame::HideScrollBars() const { return IsHideScrollBar(); }
bool QtChildFrame::HideTabSheet() const { return IsHideTabSheet(); }

void QtChildFrame::SetScrollInfo(Part part, int minimum, int maximum, int position, int page) {
  QScrollBar* bar = part == kVerticalScroll ? m_vertical : part == kHorizontalScroll ? m_horizontal : nullptr;
  if (!bar) return;
  // The bar spans minimum..maximum (inclusive) with a page of `page`: its
  // last position shows the page's end at the maximum.
  const int page1 = std::max(1, page);
  const int last = std::max(minimum, maximum - page1 + 1);
  const bool setting = m_settingScroll;
  m_settingScroll = true;
  {
    // Set from here, the bar triggers no action of its own.
    const QSignalBlocker quiet(bar);
    bar->setRange(minimum, last);
    bar->setPageStep(page1);
    bar->setSliderPosition(std::clamp(position, minimum, last));
    bar->setValue(std::clamp(position, minimum, last));
  }
  m_settingScroll = setting;
}

bool QtChildFrame::FrameRectInClient(int* left, int* top, int* right, int* bottom, int* clientWidth,
                                     int* clientHeight) const {
  const QMdiArea* area = mdiArea();
  if (!area || !area->viewport()) return false;
  const QRect rect = geometry();
  *left = rect.left();
  *top = rect.top();
  *right = rect.left() + rect.width();
  *bottom = rect.top() + rect.height();
  *clientWidth = area->viewport()->width();
  *clientHeight = area->viewport()->height();
  return true;
}

void QtChildFrame::MoveFrame(int left, int top, int right, int bottom) {
  setGeometry(left, top, right - left, bottom - top);
}

void QtChildFrame::GuideLine(int x, bool draw) {
  if (!draw) {
    if (m_panelGuide) m_panelGuide->hide();
    return;
  }
  if (!m_panelSlider) return;
  if (!m_panelGuide) {
    // A line in the slider's middle, over the 3D face, drawn in the
    // inverse of the window's colour.
    m_panelGuide = new QWidget(m_client);
    m_panelGuide->setObjectName("ViewPanelGuideLine");
    m_panelGuide->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panelGuide->setAutoFillBackground(true);
    QPalette palette = m_panelGuide->palette();
    const QColor window = palette.color(QPalette::Window);
    palette.setColor(QPalette::Window, QColor(255 - window.red(), 255 - window.green(), 255 - window.blue()));
    m_panelGuide->setPalette(palette);
  }
  const QRect slider = m_panelSlider->geometry();
  m_panelGuide->setGeometry(x + kViewPanelSliderWidth / 2 - 1, slider.top(), 2, slider.height());
  m_panelGuide->show();
  m_panelGuide->raise();
}

void QtChildFrame::UpdateViewList() {
  if (m_viewPanel) m_viewPanel->Refresh();
}

void QtChildFrame::UpdateCommandButtons() {
  if (m_controlBar) m_controlBar->UpdateChecks();
  for (const auto& [id, button] : m_tabButtons) {
    CommandState state;
    state.enabled = true;  // as the handlers expect it
    const bool answered = id == kCmdToggleRenderWindow ? m_frame && m_frame->UpdateCommand(id, state, nullptr)
                                                       : m_view && m_view->OnUpdateCommand(id, state);
    button->setEnabled(answered && state.enabled);
    if (button->isCheckable()) button->setChecked(answered && state.checked);
  }
}

QToolButton* QtChildFrame::TabSheetButton(uint32_t id) const {
  const auto found = m_tabButtons.find(id);
  return found != m_tabButtons.end() ? found->second : nullptr;
}

void QtChildFrame::CloseFrame() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

std::string QtChildFrame::CommandName(int id) {
  std::string name;
  m_mainFrame.CommandControl().GetCmdName(id, &name);
  return name;
}

bool QtChildFrame::RunLayerList() {
  if (!m_frame || !RunShadingLayerList(this, m_document.GetDatabase(), m_frame->GetRenderProperty())) return false;
  // The list's apply: the 3D window draws the layers anew.
  PostWindowMessage(m_frame.get(), kWmCommand, kCmdRedrawRenderWindow, 0);
  return true;
}

bool QtChildFrame::RunModeNumberMask(uint8_t flags[64]) { return RunShadingModeNumbers(this, flags); }

int QtChildFrame::RunShadingMenu(int x, int y, bool full, bool hasShadingData) {
  QMenu menu(this);
  menu.setObjectName("ShadingMenu");
  QAction* settings = menu.addAction(FromProgramText(Jp("シェーディングの設定...")));
  QAction* light = menu.addAction(FromProgramText(Jp("ライトの設定...")));
  QAction* modes = nullptr;
  QAction* remove = nullptr;
  if (full) {
    modes = menu.addAction(FromProgramText(Jp("シェーディングを行う書き込みモード番号の設定...")));
    menu.addSeparator();
    remove = menu.addAction(FromProgramText(Jp("シェーディングデータの削除")));
    remove->setEnabled(hasShadingData);
  }
  QAction* chosen = menu.exec(QPoint(x, y));
  if (!chosen) return 0;
  // The light dialog is the main frame's (its Settings menu item).
  if (chosen == light) {
    if (QAction* lightItem = m_mainFrame.ActionFor(kCmdRenderLight)) lightItem->trigger();
    return 2;
  }
  return chosen == settings ? 1 : chosen == light ? 2 : chosen == modes ? 3 : chosen == remove ? 5 : 0;
}

bool QtChildFrame::RunScreenshotDialog(const std::string& folder, std::string* path) {
  QFileDialog dialog(this, FromProgramText(JpEn("ファイルへ出力", "Output to File")), FromProgramText(folder),
                     FromProgramText(JpEn("JPEGファイル (*.jpg);;ビットマップファイル (*.bmp);;PNGファイル (*.png)",
                                          "JPEG Files (*.jpg);;Bitmap Files (*.bmp);;PNG Files (*.png)")));
  dialog.setObjectName("ScreenshotFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name without an extension takes the chosen type's.
  dialog.setDefaultSuffix("jpg");
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    const int star = filter.indexOf("*.");
    if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2, 3));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = Utf8ToSjis(dialog.selectedFiles().first().toUtf8().toStdString());
  return true;
}

void QtChildFrame::closeEvent(QCloseEvent* event) {
  if (m_closing && !m_closing(this)) {
    event->ignore();
    return;
  }
  event->accept();
}

bool QtChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client && event->type() == QEvent::Resize && m_frame) m_frame->OnSize();
  if (watched == m_vertical && m_vertical && event->type() == QEvent::Wheel && m_view && IsVScrollWheel()) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0) return false;
    VScrollSource source;
    source.fromBar = false;
    source.buttons = QtChildFrameButtons(wheel->buttons());
    m_view->OnVScroll(delta < 0 ? kScrollLineDown : kScrollLineUp, 0, source);
    m_view->OnVScroll(kScrollEnd, 0, source);
    wheel->accept();
    return true;
  }
  if (watched == m_render && m_render && m_frame) {
    if (event->type() == QEvent::Wheel) {
      // The turn passes through the frame, which starts the simplified
      // drawing of the wheel before the 3D window moves.
      auto* wheel = static_cast<QWheelEvent*>(event);
      const qreal ratio = m_render->devicePixelRatioF();
      const Qt::KeyboardModifiers modifiers = wheel->modifiers();
      m_frame->PreTranslateWheel(MessageTime(), wheel->angleDelta().y(),
                                 static_cast<int>(wheel->position().x() * ratio),
                                 static_cast<int>(wheel->position().y() * ratio), modifiers & Qt::ShiftModifier,
                                 modifiers & Qt::ControlModifier);
      wheel->accept();
      return true;
    }
    if (dynamic_cast<QInputEvent*>(event)) m_frame->PreTranslateOther(MessageTime());
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void QtChildFrame::StartTimer(int id, int periodMs) {
  if (id != kFrameIdleTimer) return;
  if (!m_idleTimer) {
    m_idleTimer = new QTimer(this);
    // The frame's idle beat: it ends the wheel's period once it is over.
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
      if (!m_frame) return;
      m_frame->PreTranslateOther(MessageTime());
      m_frame->UpdateCommandButtons();
    });
  }
  m_idleTimer->start(periodMs);
}

void QtChildFrame::SetViewTimer(int id, int periodMs) {
  QTimer*& timer = m_viewTimers[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] {
      if (m_view) (void)m_view->HandleWindowMessage(kWmTimer, static_cast<uint64_t>(id), 0);  // answers nothing
    });
  }
  if (periodMs > 0)
    timer->start(periodMs);
  else
    timer->stop();
}

void QtChildFrame::StopTimer(int id) {
  if (id == kFrameIdleTimer && m_idleTimer) m_idleTimer->stop();
}

void QtChildFrame::ActivateFrame() {
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void QtChildFrame::SystemCommand(int command) {
  QMdiArea* area = mdiArea();
  switch (command) {
    case kScClose:
      CloseFrame();
      break;
    case kScMaximise:
      showMaximized();
      break;
    case kScMinimise:
      showMinimized();
      break;
    case kScRestore:
      showNormal();
      break;
    case kScNextWindow:
      if (area) area->activateNextSubWindow();
      break;
    case kScPreviousWindow:
      if (area) area->activatePreviousSubWindow();
      break;
    default:
      break;
  }
}

int QtChildFrame::RunDropMenu() {
  QMenu menu(this);
  QAction* open = menu.addAction(FromProgramText(Jp("開く")));
  QAction* read = menu.addAction(FromProgramText(Jp("読み込み...")));
  menu.addSeparator();
  menu.addAction(FromProgramText(Jp("キャンセル")));
  QAction* chosen = menu.exec(QCursor::pos());
  return chosen == open ? 1 : chosen == read ? 2 : 0;
}

void QtChildFrame::OpenDocument(const std::string& path) {
  if (!m_opener) return;
  // Opened after the drop has ended: opening makes windows of its own.
  QMetaObject::invokeMethod(
      qApp, [opener = m_opener, path] { opener(path); }, Qt::QueuedConnection);
}

void QtChildFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void QtChildFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void QtChildFrame::dropEvent(QDropEvent* event) {
  if (!m_frame || !event->mimeData()->hasUrls()) return;
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(Utf8ToSjis(url.toLocalFile().toUtf8().toStdString()));
  event->acceptProposedAction();
  m_frame->OnDropFiles(paths);
}
