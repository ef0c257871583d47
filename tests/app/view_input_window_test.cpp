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
#include <cmath>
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
#include "app/qt_getter_input.h"
#include "app/qt_main_frame.h"
#include "canvas2d/entity_overrides.h"
#include "canvas2d/rubber_canvas.h"
#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "commands/mask_manager.h"
#include "commands/naro_cmd.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/rubber.h"
#include "document/view_list.h"
#include "geometry/vector.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/point_probe_command.h"
#include "tests/app/qt_application.h"
#include "tests/document/view_frame_support.h"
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

// A plan view of the example on the drawing window's 2D face: a click on a
// route's centre line (a point of its stored geometry, mapped onto the
// sheet by the view and onto the face by the view's canvas) selects it
// through the default command's entity input as the user does it: the
// click shows it tentative, Space cycles the candidates, Enter commits, Esc
// clears.
TEST_F(ViewInputWindowTest, AClickOnTheTwoDFaceSelectsTheRouteUnderTheCursor) {
  QtChildFrame* window = NewDrawingWindow();
  ASSERT_NE(window, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  SetPendingReadRequest(ExampleHandover(), kReadModeNew, false);
  ASSERT_TRUE(frame_->RunCommand(kCmdReadRequestStart));
  Settle();
  FCmdManager& manager = drawing_->GetCmdManager();
  ASSERT_TRUE(manager.IsIdle());
  QtCanvasView* face = window->CanvasWidget();
  ASSERT_NE(face, nullptr);
  WinCanvasR& canvas = window->View()->Canvas();
  Database& db = drawing_->GetDatabase();

  // The plan view frame over the whole model on the face's screen.
  db.PushCurrent(&canvas);
  Index* frameEntity = NewViewFrame("PLAN", 420, 297);
  SetEntityMode(frameEntity, 0, canvas.m_nScreen);
  ASSERT_EQ(db.FitViewToDrawing(frameEntity), 0);
  ASSERT_EQ(CommitEntity(frameEntity, kCommitAdd), 0);
  FreeViewList();
  ASSERT_EQ(BuildViewList(), kViewListOk);
  const ViewRecord* plan = nullptr;
  for (const ViewRecord* r = CurrentDrawingContext().ViewListHead; r; r = r->next)
    if (r->key == EntityIdOf(*frameEntity)) plan = r;
  ASSERT_NE(plan, nullptr);

  // A route whose centre line's middle lies well inside the frame.
  Index* route = nullptr;
  QPoint at;
  for (Index* e = CurrentStore().StoreHead; e && !route; e = e->next) {
    if ((e->flags & kFlagsDelBit) || e->classNo != kClassRoute || (e->flags >> 30) != 1) continue;
    if (IsEntityMasked(e, 1) != 0) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindPline, 1, &data) != 0 || !data) continue;
    const auto* line = static_cast<const PLine*>(data);
    const Point3d middle{(line->s[0] + line->e[0]) / 2, (line->s[1] + line->e[1]) / 2, (line->s[2] + line->e[2]) / 2};
    const Point3d sheet = TransformedPoint(middle, plan->modelToSheet);
    if (sheet.x < 20 || sheet.x > 400 || sheet.y < 20 || sheet.y > 277) continue;
    route = e;
    // The user zooms in on it: 4 pixels a sheet unit, the point at (200,
    // 150) of the face.
    const double sx = 4, sy = canvas.m_dScaleY < 0 ? -4 : 4;
    canvas.m_dScaleX = sx;
    canvas.m_dScaleY = sy;
    canvas.m_nScrollX = canvas.m_nScrollY = 0;
    canvas.m_dOriginX = sheet.x - 200 / sx;
    canvas.m_dOriginY = sheet.y - 150 / sy;
    double backX = 0, backY = 0;
    canvas.ScreenToModel(200, 150, &backX, &backY);
    EXPECT_NEAR(backX, sheet.x, 1e-9);
    EXPECT_NEAR(backY, sheet.y, 1e-9);
    at = QPoint(200, 150);
  }
  db.PopCurrent();
  ASSERT_NE(route, nullptr) << "a route on the face";

  auto click = [&](QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, face->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(face, &move);
    QMouseEvent down(QEvent::MouseButtonPress, point, face->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(face, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, face->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(face, &up);
    Settle();
  };
  auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(face, &press);
    Settle();
  };
  const GetEnts& selection = manager.GetDefaultCommand()->GetEntityGetter();
  click(at);
  ASSERT_TRUE(selection.GetCandidates().Holds(route)) << "the route is among the entities under the cursor";
  // Space until the route is the tentative one (colour 289).
  for (int i = 0; i < selection.GetCandidateGroups() && selection.GetTentative().Get(0)->GetEntity().record != route;
       ++i)
    key(Qt::Key_Space);
  ASSERT_EQ(selection.GetTentative().GetCount(), 1);
  ASSERT_EQ(selection.GetTentative().Get(0)->GetEntity().record, route);
  EXPECT_EQ(GetEntityOverrides(*route).colour, kTentativeColour);
  // The tip names it, during the default command with a "*".
  ASSERT_NE(InstalledGetterTipSink(), nullptr);
  const std::string tip = InstalledGetterTipSink()->ShownText();
  EXPECT_EQ(tip.substr(0, 1), "*");
  EXPECT_NE(tip.find(std::string("\"") + GetEntityCaption(route) + "\""), std::string::npos) << tip;
  EXPECT_NE(tip.find("FL"), std::string::npos) << tip;

  // Enter commits it: colour 290, this selection's mark.
  key(Qt::Key_Return);
  ASSERT_EQ(selection.GetConfirmedCount(), 1);
  EXPECT_EQ(selection.GetSelected(0)->GetEntity().record, route);
  EXPECT_EQ(GetEntityOverrides(*route).colour, kSelectedColour);
  EXPECT_EQ(route->selectMark, selection.GetId());
  EXPECT_EQ(manager.GetSelectionStats().GetTotal(), 1);

  // Esc with nothing pending clears the selection.
  key(Qt::Key_Escape);
  EXPECT_EQ(selection.GetConfirmedCount(), 0);
  EXPECT_EQ(route->selectMark, 0);
  EXPECT_EQ(GetEntityOverrides(*route).colour, 0);
  EXPECT_EQ(manager.GetSelectionStats().GetTotal(), 0);

  // A drag of more than 10 pixels across it selects by window (inside or
  // crossing), committed at the release.
  MaskManager::SetRectMode(1);
  const QPoint from = at - QPoint(15, 15), to = at + QPoint(15, 15);
  QMouseEvent move(QEvent::MouseMove, from, face->mapToGlobal(from), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &move);
  QMouseEvent down(QEvent::MouseButtonPress, from, face->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(face, &down);
  EXPECT_TRUE(selection.IsPressPending());
  QMouseEvent drag(QEvent::MouseMove, to, face->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &drag);
  EXPECT_TRUE(selection.GetWindowRubber().IsVisible());
  QMouseEvent up(QEvent::MouseButtonRelease, to, face->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(face, &up);
  Settle();
  MaskManager::SetRectMode(0);
  EXPECT_FALSE(selection.GetWindowRubber().IsVisible());
  bool taken = false;
  for (int i = 0; i < selection.GetConfirmedCount(); ++i)
    taken = taken || selection.GetSelected(i)->GetEntity().record == route;
  EXPECT_TRUE(taken) << selection.GetConfirmedCount() << " selected";
  EXPECT_EQ(GetEntityOverrides(*route).colour, kSelectedColour);
  EXPECT_EQ(manager.GetSelectionStats().GetTotal(), selection.GetConfirmedCount());
}

}  // namespace
