#include "app/qt_command_frame.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/qt_change_color_bar.h"
#include "app/qt_clipping_bar.h"
#include "app/qt_fig_info_bar.h"
#include "app/qt_inspector_bar.h"
#include "app/qt_kanshou_bar.h"
#include "app/qt_main_frame.h"
#include "app/qt_measure_bar.h"
#include "app/qt_part_move_bar.h"
#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "platform/cmd_ctrl.h"

namespace {

std::map<std::type_index, CommandBarViewMaker>& Makers() {
  static std::map<std::type_index, CommandBarViewMaker> makers;
  return makers;
}

BarCommandPoster& Poster() {
  static BarCommandPoster poster;
  return poster;
}

std::vector<QtCommandFrame*>& OpenFrames() {
  static std::vector<QtCommandFrame*> frames;
  return frames;
}

// The caption: the bar's own, else the command's name in the command
// control, else the command's undo name.
QString FrameCaption(const NaroCmdBar& bar, const NaroCmd* command) {
  const char* own = bar.GetCaption();
  if (own && *own) return FromProgramText(own);
  std::string name;
  if (command && GetCommandControl() && GetCommandControl()->GetCmdName(command->GetCommandId(), &name) &&
      !name.empty())
    return FromProgramText(name);
  if (command && command->GetCommandName() && *command->GetCommandName())
    return FromProgramText(command->GetCommandName());
  return QString();
}

}  // namespace

bool QtCommandBarView::PostBarCommand(int id) {
  if (!m_command) return false;
  if (const BarCommandPoster& poster = Poster()) return poster(m_command, id);
  return m_command->PostCmdID(id);
}

void SetBarCommandPoster(BarCommandPoster poster) { Poster() = std::move(poster); }

void QtCommandBarView::ScheduleRefresh() {
  if (m_refreshPosted) return;
  m_refreshPosted = true;
  // Bound to the view: a view deleted meanwhile gets no call.
  QTimer::singleShot(0, this, [this] {
    m_refreshPosted = false;
    Refresh();
  });
}

void RegisterCommandBarView(std::type_index barClass, CommandBarViewMaker maker) {
  if (maker)
    Makers()[barClass] = std::move(maker);
  else
    Makers().erase(barClass);
}

bool HasCommandBarView(const NaroCmdBar& bar) { return Makers().count(std::type_index(typeid(bar))) > 0; }

QtCommandFrame::QtCommandFrame(QWidget* owner) : m_owner(owner) {}

QtCommandFrame::~QtCommandFrame() { DestroyWindow(); }

bool QtCommandFrame::Create(NaroCmdBar* bar, NaroCmd* command) {
  if (!bar || m_window) return false;
  const auto found = Makers().find(std::type_index(typeid(*bar)));
  if (found == Makers().end()) return false;
  // A tool window stays above its owner and takes no place in the task
  // bar; shown without activation, the drawing keeps the keyboard.
  auto* window = new QWidget(m_owner.data(), Qt::Tool);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setObjectName("CommandBarFrame");
  QtCommandBarView* view = found->second(bar, command, window);
  if (!view) {
    delete window;
    return false;
  }
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view);
  window->setWindowTitle(FrameCaption(*bar, command));
  m_window = window;
  m_view = view;
  m_bar = bar;
  bar->SetFrame(this);
  OpenFrames().push_back(this);
  view->Refresh();
  // At the owner's right edge below its menus and tool bars, where it
  // hides neither the menus nor the drawing's left side; a window manager
  // may place it otherwise.
  if (QWidget* owner = m_owner.data()) {
    window->adjustSize();
    const QRect area = owner->geometry();
    window->move(std::max(area.left(), area.right() - window->width() - 24), area.top() + 96);
  }
  window->show();
  return true;
}

void QtCommandFrame::Show(bool show) {
  if (m_window) m_window->setVisible(show);
}

bool QtCommandFrame::IsVisible() const { return m_window && m_window->isVisible(); }

void QtCommandFrame::DestroyWindow() {
  if (m_bar && m_bar->GetFrame() == this) m_bar->SetFrame(nullptr);
  m_bar = nullptr;
  std::vector<QtCommandFrame*>& frames = OpenFrames();
  frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
  if (m_view) m_view->Detach();
  if (m_window) {
    QWidget* window = m_window.data();
    m_window = nullptr;
    m_view = nullptr;
    // The window may be in the middle of its own click (a bar button that
    // ended the command): it goes when that is over.
    window->hide();
    window->deleteLater();
  }
}

void QtCommandFrame::Refresh() {
  if (m_view) m_view->ScheduleRefresh();
}

void InstallQtCommandFrames(QWidget* mainWindow) {
  RegisterQtKanshouBarView();
  RegisterQtChangeColorBarView();
  RegisterQtClippingBarView();
  RegisterQtMeasureBarView();
  RegisterQtPartMoveBarView();
  RegisterQtFigInfoBarView();
  RegisterQtInspectorBarView();
  QPointer<QWidget> owner(mainWindow);
  SetCommandFrameFactory(
      [owner]() -> std::unique_ptr<NaroCmdFrm> { return std::make_unique<QtCommandFrame>(owner.data()); });
}

void UninstallQtCommandFrames() { SetCommandFrameFactory({}); }

std::vector<QtCommandFrame*> OpenCommandFrames() { return OpenFrames(); }
