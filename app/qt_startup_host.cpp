#include "app/qt_startup_host.h"

#include <unistd.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>
#include <cstdio>

#include "app/qt_main_frame.h"
#include "app/qt_window_system.h"
#include "document/screen_tables.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"

QtStartupHost::QtStartupHost(QtWindowSystem& windows) : m_windows(windows) {}

QtStartupHost::~QtStartupHost() { DestroyFrame(); }

void QtStartupHost::DestroyFrame() {
  m_windows.SetMainFrame(nullptr);
  m_frame.reset();
}

int QtStartupHost::ScreenBitsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 0;
}

void QtStartupHost::SetWorkingFolder(const std::string& folder) {
  // A folder that cannot be entered leaves the working folder as it was;
  // the program names its files by full path.
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) return;
}

bool QtStartupHost::CreateMainFrame(int) {
  m_frame = std::make_unique<MainFrame>();
  m_placeKeptAtClose = false;
  m_frame->SetClosingHandler([this] {
    SaveMessageBarPlace();
    SaveToolBarState();
    m_placeKeptAtClose = true;
  });
  m_windows.SetMainFrame(m_frame.get());
  return true;
}

bool QtStartupHost::CreateBars() {
  if (!m_frame) return false;
  MainFrameBars bars(*this, m_frame->CommandControl(), &m_frame->IdleQueue());
  return bars.CreateBars();
}

void QtStartupHost::ToolkitVersion(int* major, int* minor) {
  // The version of the Qt library in use, not the one built against.
  int patch = 0;
  *major = 0;
  *minor = 0;
  std::sscanf(qVersion(), "%d.%d.%d", major, minor, &patch);
}

void QtStartupHost::InitializeMenus() {
  // The command control names the commands it knows: their buttons and
  // menu items show the name, the keys and the explanation as tip, the key
  // in the menu and the name in the status bar.
  m_frame->RefreshCommandTexts();
}

void QtStartupHost::SetMainWindow(bool acceptDroppedFiles) { m_frame->setAcceptDrops(acceptDroppedFiles); }

void QtStartupHost::ShowMainFrameMaximized() { m_frame->showMaximized(); }

void QtStartupHost::ShowRecentFiles(const RecentFiles& files) {
  if (!m_frame) return;
  std::vector<std::string> texts;
  if (const RecentFileList* list = files.List()) {
    for (int i = 0; i < list->Size(); ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "&%d ", i + 1);
      texts.push_back(number + list->Entry(i));
    }
  }
  m_frame->SetRecentFileItems(texts);
}

// The frame shows the list as it is after each change (ShowRecentFiles):
// removing items and greying the placeholder are part of that.
void QtStartupHost::RemoveRecentFileItems(int, int) {}
void QtStartupHost::SetDisabledItemText(int, const char*) {}

bool QtStartupHost::OpenDocumentFile(const std::string& path) {
  if (m_opener) return m_opener(path);
  std::string text = JpEn("図面を開けません: ", "Cannot open the drawing: ");
  text += path;
  MBErrorO(JpEn("開く", "Open"), text.c_str());
  return false;
}

void QtStartupHost::RemoveCaption() {
  m_frame->setWindowFlags(m_frame->windowFlags() | Qt::CustomizeWindowHint);
  m_frame->setWindowFlag(Qt::WindowTitleHint, false);
}

// The frame binds the keys of its commands when it is made (Ctrl+O open,
// Ctrl+S save); the default key table names them.
void QtStartupHost::LoadAccelerators(int) { m_frame->LoadDefaultKeys(); }

bool QtStartupHost::ShiftHeld() { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; }

bool QtStartupHost::CreateMessageBar(const MessageBarSetup& setup) {
  QDockWidget* bar = m_frame->MessageBar();
  bar->setWindowTitle(FromProgramText(setup.caption));
  const MessageBarPlacement& place = setup.placement;
  // Dock positions as the saved placement numbers them.
  static const Qt::DockWidgetArea kAreas[] = {Qt::TopDockWidgetArea, Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                              Qt::BottomDockWidgetArea};
  const Qt::DockWidgetArea area =
      place.dockPos >= 0 && place.dockPos < 4 ? kAreas[place.dockPos] : Qt::BottomDockWidgetArea;
  m_frame->addDockWidget(area, bar);
  if (place.floating) {
    bar->setFloating(true);
    bar->setGeometry(place.floatLeft, place.floatTop, std::max(place.floatRight - place.floatLeft, 50),
                     std::max(place.floatBottom - place.floatTop, 50));
  } else {
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    m_frame->resizeDocks({bar}, {across ? place.dockY : place.dockX}, across ? Qt::Vertical : Qt::Horizontal);
  }
  bar->setVisible(place.shown != 0);
  return true;
}

void QtStartupHost::SaveMessageBarPlace() {
  if (!m_frame) return;
  QDockWidget* bar = m_frame->MessageBar();
  MessageBarPlacement place;
  place.floating = bar->isFloating() ? 1 : 0;
  switch (m_frame->dockWidgetArea(bar)) {
    case Qt::TopDockWidgetArea:
      place.dockPos = 0;
      break;
    case Qt::LeftDockWidgetArea:
      place.dockPos = 1;
      break;
    case Qt::RightDockWidgetArea:
      place.dockPos = 2;
      break;
    default:
      place.dockPos = 3;
      break;
  }
  const QRect frame = bar->geometry();
  if (bar->isFloating()) {
    place.floatLeft = frame.left();
    place.floatTop = frame.top();
    place.floatRight = frame.left() + frame.width();
    place.floatBottom = frame.top() + frame.height();
  } else {
    place.dockX = frame.width();
    place.dockY = frame.height();
  }
  // The bar's own state: hidden by the user, not only by a hidden frame.
  place.shown = bar->isVisibleTo(m_frame.get()) ? 1 : 0;
  SaveMessageBarPlacement(place);
}

void QtStartupHost::KeepMessageBarPlaceAtExit() {
  if (m_placeKeptAtClose) return;
  SaveMessageBarPlace();
  SaveToolBarState();
}

namespace {
constexpr const char* kToolBarStateKey = "ToolBarState";
}  // namespace

bool QtStartupHost::InitToolBars(const ToolBarSetup&) {
  // The bars are the frame's (made with it); they go where the user left
  // them. A state that does not fit the bars leaves them as made.
  std::string kept;
  Smp2Ctrl::Store().GetString(kToolBarStateKey, kept);
  if (!kept.empty()) (void)m_frame->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(kept)));
  return true;
}

void QtStartupHost::SaveToolBarState() {
  if (!m_frame) return;
  Smp2Ctrl::Store().SetString(kToolBarStateKey, m_frame->saveState().toBase64().toStdString().c_str());
}

void QtStartupHost::LoadViewSettings() {
  // The papers the screens and plots choose from; the video and measure
  // settings have nothing to load yet.
  PaperData63::Load();
}

void QtStartupHost::SetTitle(const char* title) { m_frame->setWindowTitle(FromProgramText(title)); }
