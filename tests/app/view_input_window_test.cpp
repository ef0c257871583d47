// The 2D view's input in the program's window: the Edit menu's undo and
// redo act on the drawing of the active drawing window, Esc on the 2D face
// cancels the running command, and a right click on it opens the context
// menu. The main frame is the real one (not shown: a shown drawing window
// would draw its 3D view through OpenGL, which Qt's offscreen platform
// cannot); events go straight to the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/app/point_probe_command.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kProbeCommandId = kPointProbeCommandId;

// The window system's queue of posted messages, less the drawing window's
// request to make its 3D view (which Qt's offscreen platform cannot draw):
// the drawing window keeps showing its 2D face.
class TwoDFaceDelivery : public WindowMessageDelivery {
 public:
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    if (message == kWmCommand && (wParam & 0xFFFF) == kCmdToggleRenderWindow) return;
    QTimer::singleShot(0, [=] { DeliverWindowMessage(window, message, wParam, lParam); });
  }
};

// Notes the first menu that shows (its item count and whether its first
// item is the default one) and closes it.
class MenuWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::Show && actions < 0) {
      actions = static_cast<int>(menu->actions().size());
      bold = menu->defaultAction() != nullptr && menu->defaultAction() == menu->actions().value(0);
      QTimer::singleShot(0, menu, &QMenu::close);
    }
    return false;
  }
  int actions = -1;
  bool bold = false;
};

class ViewInputWindowTest : public QtFrameTest {
 protected:
  static std::string Base() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    ResetPendingReadRequest();
    setenv("VAMO3D_BASE", Base().c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    RegCtrl::SetRegString(2, Base().c_str());
    RegisterCommandClasses();
    RegisterCommandClass(static_cast<int>(kProbeCommandId), &PointProbeCommand::Create);
    PointProbeLog() = PointProbeRecord{};
    // A drawing of the 2D application: its window shows the 2D face until
    // its read asks for the 3D view.
    SetSoftwareType(5);
    SetWindowMessageDelivery(&delivery_);
    documents_ = std::make_unique<QtDocuments>(*frame_, nullptr, nullptr);
    documents_->ShowDrawingWindows(true);
  }
  void TearDown() override {
    documents_->CloseAll();
    documents_.reset();
    unsetenv("VAMO3D_BASE");
    ResetPendingReadRequest();
    SetWindowMessageDelivery(nullptr);
    QtFrameTest::TearDown();
  }

  // A new drawing's window, its default command running.
  QtChildFrame* NewDrawingWindow() {
    EXPECT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
    drawing_ = documents_->Documents().Active();
    if (!drawing_) return nullptr;
    Settle();
    return documents_->FrameOf(drawing_);
  }

  // The example's handover in a folder of its own; the start-up file.
  std::string ExampleHandover() {
    const std::string handover = temp_.File("handover");
    std::filesystem::create_directories(handover);
    for (const char* name : {"vamo.ini", "office-2f.mid"})
      std::filesystem::copy_file(Base() + "examples/office-floor/handover/" + name, handover + "/" + name);
    return handover + "/vamo.ini";
  }

  // The posted messages run (the steps of the commands come round through
  // the view window); the frame's idle queue is left alone.
  static void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  // The entities the drawing shows now.
  std::set<const Index*> LiveEntities() {
    Database& db = drawing_->GetDatabase();
    db.PushCurrent(nullptr);
    std::set<const Index*> live;
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (!(e->flags & kFlagsDelBit)) live.insert(e);
    db.PopCurrent();
    return live;
  }

  // Runs the menu item as the user picks it (its update handler first, as
  // the menu does when it opens).
  void Pick(uint32_t id) {
    frame_->UpdateCommandStates();
    QAction* action = frame_->ActionFor(id);
    ASSERT_NE(action, nullptr) << id;
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
    Settle();
  }

  TempFolder temp_;
  RecordingMessages messages_;
  TwoDFaceDelivery delivery_;
  std::unique_ptr<QtDocuments> documents_;
  CNARODoc* drawing_ = nullptr;
};

TEST_F(ViewInputWindowTest, EditUndoTakesTheReadBackAndRedoBringsItAgain) {
  frame_->SetMenuForDocument(true);
  QtChildFrame* window = NewDrawingWindow();
  ASSERT_NE(window, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  const std::set<const Index*> before = LiveEntities();
  frame_->UpdateCommandStates();
  ASSERT_NE(frame_->ActionFor(30901), nullptr) << "the Edit menu's undo";
  EXPECT_FALSE(frame_->ActionFor(30901)->isEnabled()) << "nothing to undo yet";
  EXPECT_FALSE(frame_->ActionFor(30902)->isEnabled());

  // The read of the example, started as the frame routes a command.
  SetPendingReadRequest(ExampleHandover(), kReadModeNew, false);
  ASSERT_TRUE(frame_->RunCommand(kCmdReadRequestStart));
  Settle();
  ASSERT_TRUE(drawing_->GetCmdManager().IsIdle());
  const std::set<const Index*> read = LiveEntities();
  ASSERT_GT(read.size(), before.size() + 100) << ::testing::PrintToString(messages_.FailTextsUtf8());

  frame_->UpdateCommandStates();
  EXPECT_FALSE(frame_->ActionFor(30902)->isEnabled()) << "nothing to redo yet";
  Pick(30901);
  EXPECT_EQ(LiveEntities(), before) << "the drawing as before the read";
  frame_->UpdateCommandStates();
  EXPECT_FALSE(frame_->ActionFor(30901)->isEnabled());
  Pick(30902);
  EXPECT_EQ(LiveEntities(), read) << "the read's entities again";
  frame_->UpdateCommandStates();
  EXPECT_TRUE(frame_->ActionFor(30901)->isEnabled());
  EXPECT_FALSE(frame_->ActionFor(30902)->isEnabled());
}

TEST_F(ViewInputWindowTest, EscOnTheTwoDFaceCancelsTheRunningCommand) {
  QtChildFrame* window = NewDrawingWindow();
  ASSERT_NE(window, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  FCmdManager& manager = drawing_->GetCmdManager();
  ASSERT_NE(manager.GetDefaultCommand(), nullptr);
  ASSERT_TRUE(frame_->RunCommand(kProbeCommandId));
  Settle();
  ASSERT_NE(manager.GetMainCommand(), nullptr);
  ASSERT_EQ(manager.GetMainCommand()->GetCommandId(), static_cast<int>(kProbeCommandId));
  ASSERT_NE(manager.GetActiveCommand()->GetTopGetter(), nullptr) << "it waits for its point";
  PointProbeLog().calls.clear();

  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window->CanvasWidget(), &press);
  EXPECT_TRUE(press.isAccepted());
  Settle();
  EXPECT_EQ(PointProbeLog().calls, std::vector<std::string>{"end cancelled"});
  EXPECT_EQ(manager.GetMainCommand(), nullptr);
  EXPECT_EQ(manager.GetActiveCommand(), manager.GetDefaultCommand());
}

TEST_F(ViewInputWindowTest, ARightClickOnTheTwoDFaceOpensTheContextMenu) {
  RegCtrl::SetRegInt(17, 1);
  QtChildFrame* window = NewDrawingWindow();
  ASSERT_NE(window, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  QtCanvasView* face = window->CanvasWidget();
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(drawing_->GetCmdManager().IsIdle());

  // The menu waits for the user: once it shows, it is looked at and
  // dismissed (as Esc would).
  MenuWatch watch;
  qApp->installEventFilter(&watch);
  // Should the menu never close, the test does not hang.
  QTimer::singleShot(5000, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  const QPointF at(60, 40);
  QMouseEvent down(QEvent::MouseButtonPress, at, face->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(face, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, face->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &up);
  Settle();
  qApp->removeEventFilter(&watch);
  EXPECT_GT(watch.actions, 5) << "menu 1 and its items";
  EXPECT_TRUE(watch.bold) << "without a selection and a double-click command the first item is the default";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(window->View()->NavigationMode(), kNavigationNone);
  EXPECT_TRUE(drawing_->GetCmdManager().IsIdle()) << "a dismissed menu runs nothing";
}

}  // namespace
