// A drawing's child window in the main window: a new drawing under the 2D
// application waits for its read before it gets its 3D view, the window's
// title follows the drawing's, and the file commands act on the drawing of
// the active window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QTest>
#include <QTimer>
#include <string>

#include "app/document_commands.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_history_bar.h"
#include "app/qt_main_frame.h"
#include "document/view_canvas.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/app/qt_application.h"
#include "tests/store/history_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

class QtDocumentWindowsTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    RegisterCommandClasses();
    SetSoftwareType(5);
  }

  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(QtDocumentWindowsTest, ANewDrawingWaitsForItsReadAndItsWindowFollowsTheTitle) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  documents.ShowDrawingWindows(true);
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  CNARODoc* drawing = documents.Documents().Active();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  QtChildFrame* window = documents.FrameOf(drawing);
  ASSERT_NE(window, nullptr);
  // The read queued by the view asks for the 3D view; nothing made it yet.
  EXPECT_EQ(window->RenderWidget(), nullptr);
  EXPECT_FALSE(window->Frame().HasRenderWindow());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("３Ｄ図面(1)"));

  // What a read stores names the drawing; the window follows.
  drawing->GetDatabase().SetDrawingInfo(7, "C:\\plans\\", "plan.dwg", {});
  drawing->RefreshTitle(false);
  EXPECT_EQ(window->windowTitle(), QString("plan.dwg (3D) "));
  EXPECT_EQ(frame_->windowTitle(), QString("Vamo3D - plan.dwg (3D) "));
  documents.CloseAll();
}

// New Window opens one more window of the active drawing, both numbered;
// closing one of them leaves the drawing open in the other, closing the
// last closes the drawing.
TEST_F(QtDocumentWindowsTest, NewWindowOpensTheDrawingAgainAndClosingOneKeepsIt) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  documents.ShowDrawingWindows(true);
  EXPECT_FALSE(frame_->CommandUpdate(kCmdWindowNew).enabled) << "no drawing yet";
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  CNARODoc* drawing = documents.Documents().Active();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  QtChildFrame* first = documents.FrameOf(drawing);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(frame_->CommandUpdate(kCmdWindowNew).enabled);
  // The first window shows the drawing's second tab: the new one starts
  // there too.
  ASSERT_NE(first->View(), nullptr);
  (void)first->View()->SendCommand(kCmdShowScreen, 1);  // the screen shows in the canvas
  const int screen = first->View()->Canvas().m_nScreen;
  ASSERT_TRUE(frame_->RunCommand(kCmdWindowNew));
  QCoreApplication::processEvents();
  ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 2);
  ASSERT_EQ(drawing->Frames().size(), 2u);
  auto* second = dynamic_cast<QtChildFrame*>(frame_->MdiArea()->currentSubWindow());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(&second->Document(), drawing);
  ASSERT_NE(second->View(), nullptr);
  EXPECT_EQ(second->View()->Canvas().m_nScreen, screen);
  EXPECT_EQ(first->windowTitle(), QString::fromUtf8("３Ｄ図面(1):1"));
  EXPECT_EQ(second->windowTitle(), QString::fromUtf8("３Ｄ図面(1):2"));
  EXPECT_EQ(documents.ActiveDocument(), drawing);

  // The first window goes; the drawing stays in the second.
  first->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(documents.Documents().Active(), drawing);
  EXPECT_EQ(documents.FrameOf(drawing), second);
  EXPECT_EQ(drawing->Frames().size(), 1u);
  EXPECT_EQ(second->windowTitle(), QString::fromUtf8("３Ｄ図面(1)"));
  // The last window closes the drawing.
  second->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(documents.Documents().Active(), nullptr);
  documents.CloseAll();
}

// The Edit tool bar's arrow beside Undo lists the drawing's steps; its
// third entry undoes three of them.
TEST_F(QtDocumentWindowsTest, TheUndoArrowListsTheStepsAndTheThirdEntryUndoesThree) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  documents.ShowDrawingWindows(true);
  AddHistoryToolBar(*frame_);
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  CNARODoc* drawing = documents.Documents().Active();
  ASSERT_NE(drawing, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  Database& db = drawing->GetDatabase();
  const auto live = [&db] {
    db.PushCurrent(nullptr);
    int count = 0;
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (!(e->flags & kFlagsDelBit) && e->classNo == 51) ++count;
    db.PopCurrent();
    return count;
  };
  db.PushCurrent(nullptr);
  for (const char* name : {"a", "b", "c", "d"}) {
    ASSERT_EQ(db.BeginCommand(name), 1);
    history_test::CommitNew(1.0, 51);
    db.EndCommand(0);
  }
  db.PopCurrent();
  ASSERT_EQ(live(), 4);
  frame_->UpdateCommandStates();
  QAction* arrow = nullptr;
  for (QAction* action : frame_->findChildren<QAction*>())
    if (action->objectName() == "HistoryArrow30901") arrow = action;
  ASSERT_NE(arrow, nullptr);
  ASSERT_TRUE(arrow->isEnabled());
  // A test before this one may have ended the application's loop from
  // outside it: the list's modal loop would return at once until the
  // application's own loop has run again.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  QStringList entries;
  QTimer::singleShot(50, [&entries] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(widget);
      if (!menu || menu->objectName() != "UndoHistoryList" || !menu->isVisible()) continue;
      for (QAction* entry : menu->actions()) entries << entry->text();
      menu->setActiveAction(menu->actions().at(2));
      QTest::keyClick(menu, Qt::Key_Return);
    }
  });
  arrow->trigger();
  EXPECT_EQ(entries, (QStringList{"d", "c", "b", "a"}));
  EXPECT_EQ(live(), 1);
  documents.CloseAll();
}

// The file's inode: a save writes a new file and renames it over the old.
ino_t Inode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(QtDocumentWindowsTest, CtrlSSavesTheDrawingOfTheActiveWindowInPlace) {
  // Windows become active only when shown, and shown drawing windows draw
  // through OpenGL, which Qt's offscreen platform (the tests' platform
  // without a display) cannot: the test needs a display (xvfb-run).
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display";
  QtDocuments documents(*frame_, nullptr, nullptr);
  documents.ShowDrawingWindows(true);
  frame_->show();
  const std::string first = folder_.File("first.db");
  const std::string second = folder_.File("second.db");
  CNARODoc* drawings[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
    drawings[i] = documents.Documents().Active();
    ASSERT_NE(drawings[i], nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
    ASSERT_TRUE(drawings[i]->OnSaveDocument((i == 0 ? first : second).c_str()));
  }
  // The drawing opened last is not the one the user works in.
  frame_->MdiArea()->setActiveSubWindow(documents.FrameOf(drawings[0]));
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  EXPECT_EQ(documents.ActiveDocument(), drawings[0]);
  EXPECT_TRUE(frame_->windowTitle().startsWith("Vamo3D - first.db")) << frame_->windowTitle().toStdString();

  // Save is an item of the File menu; Ctrl+S and Ctrl+O are its keys and
  // Open's.
  bool inMenu = false;
  for (QAction* menu : frame_->menuBar()->actions())
    if (menu->menu() && menu->menu()->actions().contains(frame_->ActionFor(kCmdFileSave))) inMenu = true;
  EXPECT_TRUE(inMenu);
  ASSERT_NE(frame_->ActionFor(kCmdFileOpen), nullptr);
  EXPECT_EQ(frame_->ActionFor(kCmdFileOpen)->shortcut(), QKeySequence(QKeySequence::Open));

  const ino_t firstBefore = Inode(first);
  const ino_t secondBefore = Inode(second);
  ASSERT_NE(firstBefore, 0u);
  frame_->UpdateCommandStates();
  QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(Inode(first), firstBefore);    // written again, in place
  EXPECT_EQ(Inode(second), secondBefore);  // untouched
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  documents.CloseAll();
}

}  // namespace
