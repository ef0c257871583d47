#include "app/qt_app_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/document_list.h"
#include "app/main_menus.h"
#include "app/qt_history_bar.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_dialogs.h"
#include "app/qt_shell_dialogs.h"
#include "app/qt_startup_host.h"
#include "app/render_commands.h"
#include "app/user_settings.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "render3d/shading.h"

class ApplicationCommands::Hosts : public RenderPropertyDialogHost, public LightDialogHost {
 public:
  explicit Hosts(MainFrame& frame) : m_frame(frame) {}

  // The shading settings dialog.
  bool RunDialog() override {
    RenderPropertyDialog dialog(&m_frame);
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_remakeLabels = ok && dialog.RemakeLabels();
    return ok;
  }
  bool RemakeLabelsChecked() override { return m_remakeLabels; }
  bool MainFrameExists() override { return true; }
  // No drawing window carries a document yet.
  OpenDocument* ActiveDocument() override { return nullptr; }

  // The light dialog.
  bool IsShown() override { return m_light && m_light->isVisible(); }
  void Hide() override {
    if (m_light) m_light->hide();
  }
  bool ActiveFrameTopLeft(ScreenPoint* corner) override {
    QWidget* active = m_frame.MdiArea()->activeSubWindow();
    if (!active) active = &m_frame;
    const QPoint point = active->mapToGlobal(QPoint(0, 0));
    corner->x = point.x();
    corner->y = point.y();
    return true;
  }
  void Show(ScreenPoint at) override {
    if (!m_light)
      m_light =
          new RenderLightDialog(&m_frame, [this] { PostWindowMessage(&m_frame, kWmCommand, kCmdRedrawShading, 0); });
    m_light->move(at.x, at.y);
    m_light->show();
  }

 private:
  MainFrame& m_frame;
  bool m_remakeLabels = false;
  QPointer<RenderLightDialog> m_light;
};

ApplicationCommands::ApplicationCommands(MainFrame& frame, NaroApp* app, QtStartupHost* host)
    : m_hosts(std::make_unique<Hosts>(frame)) {
  CommandRouter& commands = frame.Commands();
  Hosts* hosts = m_hosts.get();
  commands.Add(kCmdRenderProperty, [hosts] { OnRenderPropertyCommand(*hosts); });
  commands.Add(
      kCmdRenderLight, [hosts] { OnRenderLightCommand(*hosts); },
      [hosts](CommandState& state) { state = RenderLightCommandUpdate(*hosts); });
  commands.Add(kCmdRedrawShading, [] { InvalidateAllShading(); });
  // Every canvas draws again with the arrows or without them; the item is
  // checked while they show.
  commands.Add(
      kCmdAxisArrows,
      [] {
        SetDrawAxisArrows(IsDrawAxisArrows() ? 0 : 1);
        RedrawAllCanvases(-1);
      },
      [](CommandState& state) { state.checked = IsDrawAxisArrows() != 0; });
  // Exit waits while a drawing is being drawn.
  commands.Add(
      kCmdAppExit, [&frame] { frame.close(); }, [](CommandState& state) { state.enabled = !AnyDocumentDrawing(); });
  // Undo and redo with their history lists.
  AddHistoryToolBar(frame);
  commands.Add(kCmdAppAbout, [&frame, app] {
    VersionDialog dialog(&frame, &frame, app ? app->BuildDateText() : std::string());
    dialog.exec();
  });
  // The user's environment to and from another PC.
  commands.Add(kCmdExportUserSettings, [&frame] {
    QtUserSettingsHost host(&frame);
    (void)OnExportUserSettings(host);  // the message bar tells how it went
  });
  commands.Add(kCmdImportUserSettings, [&frame] {
    QtUserSettingsHost host(&frame);
    (void)OnImportUserSettings(host);  // the message bar tells how it went
  });
  if (!app || !host) return;
  // The recent files: an id past the list's end is disabled (and does
  // nothing when posted).
  commands.AddRange(
      kRecentFileFirstCommand, kRecentFileLastCommand,
      [app, host](uint32_t id) {
        app->OnRecentFileCommand(static_cast<int>(id));
        host->ShowRecentFiles(app->Recent());
      },
      [app](uint32_t id, CommandState& state) {
        const RecentFileList* list = app->Recent().List();
        state.enabled = list && static_cast<int>(id) - kRecentFileFirstCommand < list->Size();
      });
  host->ShowRecentFiles(app->Recent());
}

ApplicationCommands::~ApplicationCommands() = default;
