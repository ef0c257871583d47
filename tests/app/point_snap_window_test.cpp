// Point input in the program's window: a command that asks for two points
// runs in a drawing window whose sheet holds three lines; clicks on the 2D
// face, sent as the window system sends them, snap to the end of one line
// and to the crossing of the other two, as the search tool bar's buttons
// chose (end points and intersections only); a move between them shows the
// rubber line from the first point; the command gets both points. The
// main frame is the real one (not shown: the drawing window's 3D view
// cannot draw on Qt's offscreen platform); events go straight to the
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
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
#include "canvas2d/rubber_canvas.h"
#include "canvas2d/win_canvas.h"
#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "commands/search_manager.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/vector.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kTwoPointCommandId = 32400;

// The points a command got, as it read them when it ran.
std::vector<Point3d>& TakenPoints() {
  static std::vector<Point3d> points;
  return points;
}

// Asks for two points on a sheet.
class TwoPointCommand : public NaroCmd {
 public:
  TwoPointCommand() : NaroCmd(false, true) {
    m_point.m_nMode = kInputDrawing;
    m_point.SetArgCount(2, 2);
  }
  static NaroCmd* Create() { return new TwoPointCommand(); }
  int NextArg(int, int) override {
    BindGetter(&m_point);
    if (GetStackCount() == 0) PushGetter(&m_point);
    return 1;
  }
  int Execute(int) override {
    for (int i = 0; i < m_point.GetConfirmedCount(); ++i) {
      Point3d p{0, 0, 0};
      m_point.GetUnit(i)->GetDrawingPoint(&p);
      TakenPoints().push_back(p);
    }
    return 1;
  }

 private:
  GetPnts m_point;
};

class TwoDFaceOnlyDelivery : public WindowMessageDelivery {
 public:
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    if (message == kWmCommand && (wParam & 0xFFFF) == kCmdToggleRenderWindow) return;
    QTimer::singleShot(0, [=] { DeliverWindowMessage(window, message, wParam, lParam); });
  }
};

class PointSnapWindowTest : public QtFrameTest {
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
    RegisterCommandClass(kTwoPointCommandId, &TwoPointCommand::Create);
    TakenPoints().clear();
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
    ResetSearchFlagWords();
    QtFrameTest::TearDown();
  }

  static void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  // The drawing point under a client point of the 2D face.
  Point3d At(int x, int y) const {
    double dx = 0, dy = 0;
    window_->View()->Canvas().ScreenToModel(x, y, &dx, &dy);
    return Point3d{dx, dy, 0};
  }

  // A line on sheet 1 of the drawing.
  void AddSheetLine(const Point3d& s, const Point3d& e) {
    Database& db = drawing_->GetDatabase();
    db.PushCurrent(nullptr);
    Index* line = AllocEntity();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(SetEntityMode(line, 0, 1), kDbOk);
    line->layer = 1;
    line->classNo = kClassLine;
    PLine block{};
    block.s[0] = s.x;
    block.s[1] = s.y;
    block.e[0] = e.x;
    block.e[1] = e.y;
    ASSERT_EQ(AddSubrecords(line, kKindPline, {&block}), kDbOk);
    ASSERT_EQ(CommitEntity(line, kCommitAdd), kDbOk);
    db.PopCurrent();
  }

  void Mouse(QEvent::Type type, int x, int y) {
    QtCanvasView* face = window_->CanvasWidget();
    const QPointF at(x, y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, face->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(face, &event);
    Settle();
  }
  void Click(int x, int y) {
    Mouse(QEvent::MouseButtonPress, x, y);
    Mouse(QEvent::MouseButtonRelease, x, y);
  }

  // The search tool bar's button as the user clicks it.
  void ToggleSearchButton(uint32_t id) {
    frame_->UpdateCommandStates();
    QAction* action = frame_->ActionFor(id);
    if (action) {
      action->trigger();
    } else {
      drawing_->GetCmdManager().GetSearchManager().OnCommand(static_cast<int>(id));
    }
    Settle();
  }

  GetPnts* Getter() {
    NaroCmd* command = drawing_->GetCmdManager().GetActiveCommand();
    return command ? dynamic_cast<GetPnts*>(command->GetTopGetter()) : nullptr;
  }

  TempFolder temp_;
  RecordingMessages messages_;
  TwoDFaceOnlyDelivery delivery_;
  std::unique_ptr<QtDocuments> documents_;
  CNARODoc* drawing_ = nullptr;
  QtChildFrame* window_ = nullptr;
};

void ExpectNear(const Point3d& got, const Point3d& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST_F(PointSnapWindowTest, ClicksSnapToALineEndAndToTheCrossingOfTwoLines) {
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  drawing_ = documents_->Documents().Active();
  ASSERT_NE(drawing_, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  Settle();
  window_ = documents_->FrameOf(drawing_);
  ASSERT_NE(window_, nullptr);

  // One line ending at client (120, 90); two crossing at (260, 160), their
  // ends far from the crossing.
  const Point3d end = At(120, 90);
  AddSheetLine(end, At(200, 90));
  AddSheetLine(At(200, 160), At(330, 160));
  AddSheetLine(At(260, 100), At(260, 230));
  const Point3d crossing{At(260, 0).x, At(0, 160).y, 0};

  ASSERT_TRUE(frame_->RunCommand(kTwoPointCommandId));
  Settle();
  GetPnts* getter = Getter();
  ASSERT_NE(getter, nullptr) << "the command waits for its points";

  // End points and intersections only: the free point, grid, nearest,
  // midpoint, centre and point buttons off, the intersection button on.
  for (uint32_t id : {31300u, 31307u, 31302u, 31303u, 31304u, 31310u, 31305u}) ToggleSearchButton(id);
  EXPECT_EQ(GetSearchFlagWord(), kSearchEndPoint | kSearchIntersection);

  Click(123, 92);
  ASSERT_NE(getter->GetTentative(), nullptr) << ::testing::PrintToString(messages_.FailTextsUtf8());
  EXPECT_EQ(getter->GetTentative()->m_kind, kArgUnitEndPoint);
  ExpectNear(getter->GetTentative()->m_point, end);
  EXPECT_GT(getter->GetHighlightCount(), 0) << "the snapped line shows";
  const std::vector<WCArgPointData*>& marks = window_->View()->Canvas().m_markers;
  ASSERT_EQ(marks.size(), 1u) << "the tentative point's mark";
  EXPECT_EQ(marks[0]->colour, kPointTentativeColor);
  EXPECT_NEAR(marks[0]->x, end.x, 1e-9);

  // The next press commits the first point; the move after it draws the
  // rubber line from there.
  Mouse(QEvent::MouseButtonPress, 257, 163);
  Mouse(QEvent::MouseMove, 258, 163);
  EXPECT_EQ(getter->GetConfirmedCount(), 1);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->colour, kPointCommittedColor) << "the committed point's mark";
  Mouse(QEvent::MouseButtonRelease, 257, 163);
  EXPECT_EQ(marks.size(), 2u);
  ASSERT_NE(getter->GetTentative(), nullptr);
  EXPECT_EQ(getter->GetTentative()->m_kind, kArgUnitIntersection);
  ExpectNear(getter->GetTentative()->m_point, crossing);
  Mouse(QEvent::MouseMove, 300, 200);
  EXPECT_TRUE(getter->HasRubberLine());
  EXPECT_TRUE(getter->GetRubberLineRubber().IsVisible());
  ExpectNear(getter->GetRubberStart(), crossing);

  // Enter takes both points.
  DeliverWindowMessage(window_->View(), kWmCommand, kStepEnter, 0);
  Settle();
  ASSERT_EQ(TakenPoints().size(), 2u) << ::testing::PrintToString(messages_.FailTextsUtf8());
  ExpectNear(TakenPoints()[0], end);
  ExpectNear(TakenPoints()[1], crossing);
}

// The same on the example as the 2D application hands it over: its face
// shows the model through the plan view, and a click near a pipe's end
// snaps to that end, seen on the sheet where the face draws it.
TEST_F(PointSnapWindowTest, AClickSnapsToTheEndOfAPipeOfTheExample) {
  ASSERT_TRUE(frame_->Commands().OnCommand(kCmdFileNew));
  drawing_ = documents_->Documents().Active();
  ASSERT_NE(drawing_, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  Settle();
  window_ = documents_->FrameOf(drawing_);
  ASSERT_NE(window_, nullptr);
  const std::string handover = temp_.File("handover");
  std::filesystem::create_directories(handover);
  for (const char* name : {"vamo.ini", "office-2f.mid"})
    std::filesystem::copy_file(Base() + "examples/office-floor/handover/" + name, handover + "/" + name);
  SetPendingReadRequest(handover + "/vamo.ini", kReadModeNew, false);
  ASSERT_TRUE(frame_->RunCommand(kCmdReadRequestStart));
  Settle();
  ASSERT_TRUE(drawing_->GetCmdManager().IsIdle());
  // The face draws the read drawing (its plan view fitted to the model).
  DeliverWindowMessage(window_->View(), kWmCommand, kCanvasRedrawId, 0);
  Settle();

  // The start of a pipe's run, where the face shows it.
  WinCanvasR& canvas = window_->View()->Canvas();
  Database& db = drawing_->GetDatabase();
  db.PushCurrent(&canvas);
  const ViewRecord* plan = db.Views().GetPlanView();
  ASSERT_NE(plan, nullptr) << "the face drew the example through its plan view";
  Point3d end{0, 0, 0};
  bool found = false;
  for (const Index* e = CurrentStore().StoreHead; e && !found; e = e->next) {
    if ((e->flags & kFlagsDelBit) || e->classNo != kClassRoute || (e->flags >> 30) != 1) continue;
    void* data = nullptr;
    if (GetSubrecordData(const_cast<Index*>(e), kKindPline, 1, &data) != 0 || !data) continue;
    const auto* line = static_cast<const PLine*>(data);
    end = TransformedPoint(Point3d{line->s[0], line->s[1], line->s[2]}, plan->modelToSheet);
    found = end.x > 20 && end.x < 400 && end.y > 20 && end.y < 277;
  }
  ASSERT_TRUE(found) << "a pipe on the sheet";
  // The user zooms in on it: 4 pixels a sheet unit, the end at (200, 150).
  const double sy = canvas.m_dScaleY < 0 ? -4 : 4;
  canvas.m_dScaleX = 4;
  canvas.m_dScaleY = sy;
  canvas.m_nScrollX = canvas.m_nScrollY = 0;
  canvas.m_dOriginX = end.x - 200 / 4.0;
  canvas.m_dOriginY = end.y - 150 / sy;
  db.PopCurrent();

  ASSERT_TRUE(frame_->RunCommand(kTwoPointCommandId));
  Settle();
  GetPnts* getter = Getter();
  ASSERT_NE(getter, nullptr) << "the command waits for its points";
  // End points only.
  for (uint32_t id : {31300u, 31307u, 31302u, 31303u, 31304u, 31310u, 31305u}) ToggleSearchButton(id);
  ASSERT_EQ(GetSearchFlagWord() & kSearchEndPoint, kSearchEndPoint);
  Click(203, 152);
  ASSERT_NE(getter->GetTentative(), nullptr) << ::testing::PrintToString(messages_.FailTextsUtf8());
  EXPECT_EQ(getter->GetTentative()->m_kind, kArgUnitEndPoint);
  Point3d at{0, 0, 0};
  ASSERT_TRUE(getter->GetTentative()->GetDrawingPoint(&at));
  EXPECT_NEAR(at.x, end.x, 1e-6);
  EXPECT_NEAR(at.y, end.y, 1e-6);
}

}  // namespace
