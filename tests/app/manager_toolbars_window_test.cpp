// The managers' tool bars in the program's window, on the real start-up,
// frame and drawing window: a command waiting for a point brings the
// search and reform bars by itself and takes them away when it ends; a
// search button's check follows the search word as the user clicks it; a
// length pitch typed into its drop-down is taken; and a second start with
// the same settings folder finds the search word, the pitch and the bars'
// visibility as the user left them. The frame is shown, so without a
// display the test runs itself again on a virtual one (xvfb-run).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_manager_toolbars.h"
#include "app/qt_render_window.h"
#include "app/qt_startup_host.h"
#include "app/qt_window_system.h"
#include "app/startup.h"
#include "commands/arg_getter.h"
#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "tests/app/qt_application.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// A row of the command table without a class of its own in the program.
constexpr int kBarsProbeId = 32400;

// A command waiting for one point with snapping and the length and angle
// pitches.
class SnapProbeCommand : public NaroCmd {
 public:
  SnapProbeCommand() : NaroCmd(false, true) {
    m_point.m_nFlags |= kGetterSearchEnabled | kGetterReformLength | kGetterReformAnglePitch | kGetterReformAngleOffset;
  }
  static NaroCmd* Create() { return new SnapProbeCommand(); }
  // What the manager asked of the probes (shown when one ends early).
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  int Begin(bool) override {
    Calls().push_back("begin");
    // The layer and colour drop-downs serve the command.
    SetModes(0x101);
    return 1;
  }
  int End(bool cancelled) override {
    Calls().push_back(cancelled ? "end cancelled" : "end");
    return 1;
  }
  int NextArg(int, int) override {
    // Bound once the command has its manager: the getter then switches
    // the managers when it begins.
    BindGetter(&m_point);
    Calls().push_back("next " + std::to_string(GetStackCount()));
    if (GetStackCount() == 0) PushGetter(&m_point);
    return 1;
  }

 private:
  GetPnts m_point;
};

// The window system's queue less the drawing window's request for its 3D
// view: the drawing window keeps its 2D face.
class BarsTwoDFaceDelivery : public WindowMessageDelivery {
 public:
  static std::vector<int>& Posted() {
    static std::vector<int> posted;
    return posted;
  }
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    if (message == kWmCommand) Posted().push_back(static_cast<int>(wParam & 0xFFFF));
    if (message == kWmCommand && (wParam & 0xFFFF) == kCmdToggleRenderWindow) return;
    QTimer::singleShot(0, [=] { DeliverWindowMessage(window, message, wParam, lParam); });
  }
};

bool BarsProgramOnPath(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool RunBarsOnVirtualDisplay(const std::string& test, std::string* output) {
  const std::string log = TempFolder().path() + "-display.txt";
  const std::string command =
      "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE "
      "QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/tmp ASAN_OPTIONS=detect_leaks=0 timeout 300 " +
      XvfbRunPrefix() + "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + test + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  *output = ReadWholeFile(log);
  std::filesystem::remove(log);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the probes were asked and what the message bar says.
std::string Diagnosis(const RecordingMessages& messages) {
  std::string text = ::testing::PrintToString(SnapProbeCommand::Calls()) + "\nposted";
  for (int id : BarsTwoDFaceDelivery::Posted()) text += " " + std::to_string(id);
  for (const std::string& line : messages.MessageBarUtf8()) text += "\n" + line;
  for (const std::string& line : messages.FailTextsUtf8()) text += "\n" + line;
  return text;
}

class ManagerToolBarsWindowTest : public ::testing::Test {
 protected:
  static std::string Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

  void SetUp() override {
    ResetProcessState();
    const char* display = std::getenv("DISPLAY");
    if (!QApplication::instance() && display && *display) PrepareQtRenderContexts();
    EnsureQtApplication();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VAMO3D_BASE");
    ResetProcessState();
  }

  // The idle passes and posted messages run.
  static void Settle(MainFrame* frame) {
    QTest::qWait(50);
    frame->UpdateCommandStates();
  }

  static QToolButton* Button(MainFrame* frame, uint32_t id) {
    QAction* action = frame->ActionFor(id);
    for (const auto& [barId, bar] : frame->ManagerBars().Bars()) {
      if (!action || !bar->actions().contains(action)) continue;
      return qobject_cast<QToolButton*>(bar->widgetForAction(action));
    }
    return nullptr;
  }

  static bool Shown(MainFrame* frame, int barId) { return frame->ManagerBars().Bar(barId)->isVisibleTo(frame); }

  TempFolder temp_;
};

TEST_F(ManagerToolBarsWindowTest, TheBarsFollowTheRunningCommandAndKeepWhatTheUserSetForTheNextStart) {
  if (QGuiApplication::platformName() == "offscreen") {
    if (!BarsProgramOnPath("xvfb-run")) GTEST_SKIP() << "needs a display (xvfb-run missing)";
    std::string output;
    EXPECT_TRUE(RunBarsOnVirtualDisplay("ManagerToolBarsWindowTest.*", &output)) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  const std::string home = temp_.File("home");
  RecordingMessages messages;
  std::map<int, bool> shownAtClose;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "second start");
    // Everything of the first run is forgotten but its settings files.
    ResetProcessState();
    SetMessageBackend(&messages);
    SetSettingsHomeForTest(home.c_str());
    auto windows = std::make_unique<QtWindowSystem>(false);
    BarsTwoDFaceDelivery delivery;
    SetWindowMessageDelivery(&delivery);
    auto host = std::make_unique<QtStartupHost>(*windows);
    NaroApp app(*host, "NARO", false);
    ASSERT_TRUE(app.InitInstance()) << ::testing::PrintToString(messages.BoxTextsUtf8());
    MainFrame* frame = host->Frame();
    ASSERT_NE(frame, nullptr);
    RegCtrl::SetRegString(2, Base().c_str());
    RegisterCommandClasses();
    RegisterCommandClass(kBarsProbeId, &SnapProbeCommand::Create);
    SetSoftwareType(5);
    {
      QtDocuments documents(*frame, &app, host.get());
      documents.ShowDrawingWindows(true);
      // The program's commands know the probe's id (its row has no class
      // of its own in the program).
      ASSERT_NE(frame->CommandControl().Find(kBarsProbeId), nullptr);
      QTest::qWait(100);

      if (run == 0) {
        // As made: the managers' bars wait for a command, the setting bar
        // shows; without a drawing window nothing on them can be used.
        for (int barId : {kEntitySelectToolBar, kMaskToolBar, kReformToolBar, kSearchToolBar})
          EXPECT_FALSE(Shown(frame, barId)) << barId;
        EXPECT_TRUE(Shown(frame, kSettingToolBar));
        frame->UpdateCommandStates();
        EXPECT_FALSE(frame->ActionFor(31301)->isEnabled());
        EXPECT_FALSE(frame->ManagerBars().Combo(31321)->isEnabled());
        EXPECT_FALSE(frame->ManagerBars().Combo(31400)->isEnabled());
        // The View menu's item shows a bar.
        frame->ActionFor(kCmdSearchToolBar)->trigger();
        EXPECT_TRUE(Shown(frame, kSearchToolBar));
        frame->UpdateCommandStates();
        EXPECT_TRUE(frame->ActionFor(kCmdSearchToolBar)->isChecked());
      } else {
        // The bars as the first run left them.
        for (const auto& [barId, shown] : shownAtClose) EXPECT_EQ(Shown(frame, barId), shown) << barId;
        EXPECT_FALSE(Shown(frame, kSettingToolBar));
        EXPECT_EQ(frame->toolBarArea(frame->ManagerBars().Bar(kSearchToolBar)), Qt::LeftToolBarArea);
      }

      // A drawing window and a command waiting for a point.
      ASSERT_TRUE(frame->Commands().OnCommand(kCmdFileNew)) << ::testing::PrintToString(messages.BoxTextsUtf8());
      CNARODoc* document = documents.Documents().Active();
      ASSERT_NE(document, nullptr);
      QtChildFrame* window = documents.FrameOf(document);
      ASSERT_NE(window, nullptr);
      frame->MdiArea()->setActiveSubWindow(window);
      Settle(frame);
      FCmdManager& manager = document->GetCmdManager();
      // The drawing's start command waits in the frame's idle queue: it
      // runs (and ends) before the probe starts, which it would end.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            (void)windows->RunIdlePass();  // more pending is asked below
            return frame->IdleQueue().PendingMessages() == 0 && manager.IsIdle() &&
                   manager.GetDefaultCommand() != nullptr;
          },
          5000));
      // And the default command's last steps have come round: a step still
      // on its way would reach the probe instead (a step goes to whichever
      // command is active when it arrives).
      for (size_t posted = SIZE_MAX, round = 0; posted != BarsTwoDFaceDelivery::Posted().size() && round < 25;
           ++round) {
        posted = BarsTwoDFaceDelivery::Posted().size();
        QTest::qWait(200);
      }
      frame->UpdateCommandStates();
      ASSERT_TRUE(frame->RunCommand(kBarsProbeId));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return manager.GetMainCommand() != nullptr && manager.GetActiveCommand()->GetTopGetter() != nullptr; },
          5000))
          << Diagnosis(messages);
      Settle(frame);
      ASSERT_NE(manager.GetMainCommand(), nullptr)
          << ::testing::PrintToString(messages.MessageBarUtf8()) << ::testing::PrintToString(messages.FailTextsUtf8())
          << ::testing::PrintToString(messages.BoxTextsUtf8());
      ASSERT_NE(manager.GetActiveCommand()->GetTopGetter(), nullptr) << "it waits for its point" << Diagnosis(messages);
      // The getter snaps and uses the pitches: its bars came by themselves.
      EXPECT_TRUE(Shown(frame, kSearchToolBar));
      EXPECT_TRUE(Shown(frame, kReformToolBar)) << Diagnosis(messages);
      EXPECT_TRUE(frame->ManagerBars().Combo(31400)->isEnabled());

      QToolButton* endPoints = Button(frame, 31301);
      QToolButton* crossings = Button(frame, 31305);
      ASSERT_NE(endPoints, nullptr);
      ASSERT_NE(crossings, nullptr);
      EXPECT_TRUE(endPoints->isEnabled());
      QtToolbarCombo* pitch = frame->ManagerBars().Combo(31321);
      if (run == 0) {
        // End points are on in the default word, intersections off; each
        // click turns its bit over.
        EXPECT_TRUE(endPoints->isChecked());
        EXPECT_FALSE(crossings->isChecked());
        for (bool expected : {false, true, false}) {
          QTest::mouseClick(endPoints, Qt::LeftButton);
          Settle(frame);
          EXPECT_EQ(endPoints->isChecked(), expected);
        }
        QTest::mouseClick(crossings, Qt::LeftButton);
        Settle(frame);
        EXPECT_TRUE(crossings->isChecked());
        EXPECT_FALSE(endPoints->isChecked());

        // A length pitch typed into its drop-down.
        ASSERT_TRUE(pitch->isEnabled());
        pitch->lineEdit()->setFocus();
        pitch->lineEdit()->selectAll();
        QTest::keyClicks(pitch->lineEdit(), "25");
        QTest::keyClick(pitch->lineEdit(), Qt::Key_Return);
        Settle(frame);
        EXPECT_EQ(pitch->currentText(), QString("25mm"));
        // Its list holds the pitch in the user's entry.
        pitch->showPopup();
        ASSERT_GT(pitch->count(), 0);
        EXPECT_EQ(pitch->itemText(0), QString("25mm"));
        EXPECT_EQ(pitch->currentIndex(), 0);
        pitch->hidePopup();

        // The colour drop-down serves the command: colour 3 is chosen
        // from its list.
        QtToolbarCombo* color = frame->ManagerBars().Combo(31401);
        ASSERT_TRUE(color->isEnabled());
        color->showPopup();
        ASSERT_TRUE(color->IsListOpen());
        ASSERT_GT(color->count(), 3);
        EXPECT_EQ(color->itemText(0), QString("レイヤー色"));
        const QModelIndex third = color->view()->model()->index(3, 0);
        color->view()->scrollTo(third);
        QTest::mouseClick(color->view()->viewport(), Qt::LeftButton, {}, color->view()->visualRect(third).center());
        Settle(frame);
        EXPECT_FALSE(color->IsListOpen());
        EXPECT_EQ(manager.GetCurColor(), 3);
        EXPECT_TRUE(color->currentText().startsWith("3 ")) << color->currentText().toStdString();
        EXPECT_EQ(manager.GetLastTrigger(), 31401);
        // The layer drop-down lists the drawing's layers, a row for a new
        // one and the whole drawing among the views.
        QtToolbarCombo* layer = frame->ManagerBars().Combo(31400);
        ASSERT_TRUE(layer->isEnabled());
        layer->showPopup();
        ASSERT_TRUE(layer->IsListOpen());
        EXPECT_GE(layer->LayerList()->count(), 1);
        EXPECT_EQ(layer->LayerList()->item(layer->LayerList()->count() - 1)->text(), QString("新規レイヤー..."));
        ASSERT_GE(layer->ViewList()->topLevelItemCount(), 1);
        EXPECT_EQ(layer->ViewList()->topLevelItem(0)->text(0), QString("全体"));
        layer->hidePopup();
        Settle(frame);
        EXPECT_FALSE(layer->IsListOpen());
        ASSERT_NE(manager.GetMainCommand(), nullptr) << "nothing chosen ends nothing";
      } else {
        // The word and the pitch of the first run.
        EXPECT_FALSE(endPoints->isChecked());
        EXPECT_TRUE(crossings->isChecked());
        EXPECT_EQ(pitch->currentText(), QString("25mm"));
      }

      // Esc on the 2D face ends the command: its bars go again.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window->CanvasWidget(), &press);
      Settle(frame);
      EXPECT_EQ(manager.GetMainCommand(), nullptr);
      EXPECT_FALSE(Shown(frame, kSearchToolBar));
      EXPECT_FALSE(Shown(frame, kReformToolBar));
      EXPECT_FALSE(endPoints->isEnabled());

      if (run == 0) {
        // The user turns the mask bar over, hides the setting bar and
        // moves the search bar to the left.
        const bool mask = Shown(frame, kMaskToolBar);
        frame->ActionFor(kCmdMaskToolBar)->trigger();
        EXPECT_NE(Shown(frame, kMaskToolBar), mask);
        frame->ActionFor(kCmdSettingToolBar)->trigger();
        EXPECT_FALSE(Shown(frame, kSettingToolBar));
        frame->addToolBar(Qt::LeftToolBarArea, frame->ManagerBars().Bar(kSearchToolBar));
        for (const auto& [barId, bar] : frame->ManagerBars().Bars()) shownAtClose[barId] = Shown(frame, barId);
      }
      documents.CloseAll();
    }
    // The user closes the main window; the program ends.
    ASSERT_TRUE(frame->close());
    QApplication::processEvents();
    host->KeepMessageBarPlaceAtExit();
    host->DestroyFrame();
    app.ExitInstance();
    host.reset();
    windows.reset();
  }
  SetMessageBackend(nullptr);
}

}  // namespace
