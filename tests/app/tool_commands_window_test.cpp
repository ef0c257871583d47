// The interference check and the VRML export in the real main window, on
// the bundled example drawing: the check started from its menu item, its
// bar's check button pressed, lists what `--interfere` prints for the same
// drawing; the export started from its menu item and confirmed writes what
// `--vrml` writes, and a cancelled export writes nothing. Drawing windows draw through OpenGL, which Qt's offscreen
// platform cannot: without a display the test runs itself again on a
// virtual one (xvfb-run).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipping_command.h"
#include "app/document_commands.h"
#include "app/example_job.h"
#include "app/interference_check.h"
#include "app/main_menus.h"
#include "app/measure_command.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_clipping_bar.h"
#include "app/qt_command_frame.h"
#include "app/qt_documents.h"
#include "app/qt_fig_info_bar.h"
#include "app/qt_inspector_bar.h"
#include "app/qt_kanshou_bar.h"
#include "app/qt_main_frame.h"
#include "app/qt_measure_bar.h"
#include "app/qt_part_move_bar.h"
#include "app/qt_render_window.h"
#include "app/qt_request_link.h"
#include "app/qt_vrml_dialog.h"
#include "app/qt_window_system.h"
#include "app/vrml_export.h"
#include "canvas2d/entity_overrides.h"
#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "commands/mask_manager.h"
#include "document/database.h"
#include "document/shading.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/primitive_extents.h"
#include "geometry/vector.h"
#include "interference/kanshou_command.h"
#include "interference/result_record.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/shared_process_data.h"
#include "platform/text.h"
#include "render3d/gpu_records.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/qt_application.h"
#include "tests/app/virtual_display.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"
#include "tools/change_color_command.h"
#include "tools/fig_info_command.h"
#include "tools/inspector_command.h"
#include "tools/part_move_command.h"

namespace {

std::string PrintedByJob(const std::function<int(FILE*)>& run) {
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  EXPECT_EQ(run(out), 0);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

// The number, the two names and the position of each line `--interfere`
// printed (its element numbers left out).
std::vector<std::string> HitsOfPrintout(const std::string& printed) {
  std::vector<std::string> hits;
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    std::vector<std::string> fields;
    const std::string line = printed.substr(start, end - start);
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    fields.push_back(line.substr(from));
    if (fields.size() == 6) hits.push_back(fields[0] + "|" + fields[2] + "|" + fields[4] + "|" + fields[5]);
    start = end + 1;
  }
  return hits;
}

// The same of the pairs the drawing's interference record holds.
std::vector<std::string> HitsOfRecord(Database& drawing) {
  drawing.PushCurrent(nullptr);
  FKanshouEntity record;
  record.Load();
  std::vector<std::string> hits;
  for (const KanshouPair* pair : record.pairs) {
    if (!pair) continue;
    char position[128];
    std::snprintf(position, sizeof position, "%.1f,%.1f,%.1f", pair->position.x, pair->position.y, pair->position.z);
    hits.push_back(std::to_string(pair->number) + "|" + SjisToUtf8(pair->name1) + "|" + SjisToUtf8(pair->name2) + "|" +
                   position);
  }
  drawing.PopCurrent();
  return hits;
}

// A point of the 3D view where its pick (with the command's pick option)
// finds an entity of the class, with the entity's number; the building's
// surfaces in front are hidden layer by layer, as the user hides them from
// the view's layer list. Number 0 when none is found.
uint64_t FindPickedClass(QtRenderWindow* widget, Database& db, int classNo, int pickOption, QPoint* at) {
  CRenderWnd* view = widget->RenderWindow();
  const double ratio = widget->devicePixelRatioF();
  for (int round = 0; round < 8; ++round) {
    std::set<int> hidden;
    for (int y = 8; y < widget->height(); y += 6) {
      for (int x = 8; x < widget->width(); x += 6) {
        float origin[3], direction[3], hit[3], far[3], normal[3];
        view->GetClickedVector({static_cast<int>(x * ratio), static_cast<int>(y * ratio)}, origin, direction);
        uint64_t entity = 0;
        if (!view->Pick(origin, direction, &entity, hit, far, normal, pickOption)) continue;
        db.PushCurrent(nullptr);
        Index* record = nullptr;
        const bool found = FindEntityByNumber(entity, &record) == 0 && record;
        const int picked = found ? record->classNo : 0;
        if (picked == kClassSurface) hidden.insert(record->layer & 0xFFFF);
        db.PopCurrent();
        if (picked == classNo) {
          *at = QPoint(x, y);
          return entity;
        }
      }
    }
    for (int layer : hidden)
      if (layer >= 1 && layer < 1550) view->Property()->layerFlags[layer] = 2;
    if (hidden.empty()) break;
  }
  return 0;
}

class ToolCommandsWindowTest : public ::testing::Test {
 protected:
  static std::string Base() { return ExampleWindowTest::Base(); }

  void SetUp() override { EnterExampleWindowTest(temp_, &previous_); }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    unsetenv("VAMO3D_BASE");
    ResetProcessState();
  }

  // The frame's menu item `id`, enabled, chosen as a user chooses it.
  static void ChooseMenuItem(MainFrame& frame, uint32_t id) {
    frame.UpdateCommandStates();
    QAction* item = frame.ActionFor(id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_TRUE(item->isEnabled()) << id;
    item->trigger();
  }

  // The runtime folder (of the link's sockets and the program's private
  // copies) is the test's own, not one an earlier test left set.
  void UseOwnRuntimeFolder() {
    const std::string runtime = temp_.File("run");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  // The stand-in 2D application started with "serve <arguments>", both
  // sides of the link in a runtime folder of the test's own; *log names
  // the file its printout goes to.
  void StartStandIn(const std::string& arguments, std::string* log) {
    const std::string standin = std::filesystem::path(VAMO3D_PATH).parent_path().string() + "/vamo2d-standin";
    ASSERT_EQ(::access(standin.c_str(), X_OK), 0) << standin << " not built";
    UseOwnRuntimeFolder();
    *log = temp_.File("standin.txt");
    ASSERT_EQ(std::system(("timeout 120 '" + standin + "' serve " + arguments + " >'" + *log + "' 2>&1 &").c_str()), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return std::filesystem::exists(LinkSocketPath(LinkSide::k2D)); }, 10000));
  }

  // The example drawing as the job without a display writes it.
  std::string WriteExampleDrawing() {
    RecordingMessages messages;
    SetMessageBackend(&messages);
    SetSoftwareType(5);
    PrintedByJob([](FILE* out) { return RunExampleJob(out); });
    ResetProcessState();
    return temp_.path() + "/vamo3d-example/office-2f.db";
  }

  // The program's main window in the 3D edition, its messages recorded,
  // with the drawing open in a drawing window whose 3D view is made.
  struct ExampleMainWindow {
    std::unique_ptr<QtWindowSystem> windows;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<QtDocuments> documents;
    CNARODoc* document = nullptr;
    QtChildFrame* window = nullptr;
    // The frame's idle queue run dry (the drawing's start command waits
    // there).
    void RunIdlePasses() {
      for (int pass = 0; pass < 50 && frame->IdleQueue().PendingMessages() > 0; ++pass) {
        (void)windows->RunIdlePass();
        QApplication::processEvents();
      }
    }
    ~ExampleMainWindow() {
      if (documents) documents->CloseAll();
      documents.reset();
      if (windows) windows->SetMainFrame(nullptr);
      frame.reset();
      windows.reset();
    }
  };
  void OpenInMainWindow(const std::string& drawing, RecordingMessages& messages, ExampleMainWindow* main) {
    SetMessageBackend(&messages);
    RegCtrl::SetRegString(2, Base().c_str());
    RegisterCommandClasses();
    SetSoftwareType(5);
    main->windows = std::make_unique<QtWindowSystem>(false);
    main->frame = std::make_unique<MainFrame>();
    main->windows->SetMainFrame(main->frame.get());
    main->documents = std::make_unique<QtDocuments>(*main->frame, nullptr, nullptr);
    main->documents->ShowDrawingWindows(true);
    main->frame->show();
    ASSERT_TRUE(main->documents->Open(drawing)) << ::testing::PrintToString(messages.BoxTextsUtf8());
    main->document = main->documents->Documents().Active();
    ASSERT_NE(main->document, nullptr);
    main->frame->MdiArea()->setActiveSubWindow(main->documents->FrameOf(main->document));
    QTest::qWait(200);
    main->RunIdlePasses();
    main->window = main->documents->FrameOf(main->document);
    ASSERT_NE(main->window, nullptr);
    QtChildFrame* window = main->window;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->RenderWidget() && window->RenderWidget()->RenderWindow(); }, 10000));
  }

  TempFolder temp_;
  std::string previous_;
};

TEST_F(ToolCommandsWindowTest, TheMenuStartsTheCheckAndTheExportAsTheirJobsRunThem) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;

  // The example drawing as the job without a display writes it, and what
  // the two jobs make of it.
  {
    RecordingMessages messages;
    SetMessageBackend(&messages);
    // The edition the program runs as (and the export needs).
    SetSoftwareType(5);
    PrintedByJob([](FILE* out) { return RunExampleJob(out); });
    EXPECT_TRUE(messages.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages.BoxTextsUtf8());
    EXPECT_TRUE(messages.FailTextsUtf8().empty()) << ::testing::PrintToString(messages.FailTextsUtf8());
    ResetProcessState();
  }
  const std::string drawing = temp_.path() + "/vamo3d-example/office-2f.db";
  ASSERT_TRUE(std::filesystem::exists(drawing));
  RecordingMessages messages;
  SetMessageBackend(&messages);
  SetSoftwareType(5);
  const std::vector<std::string> expected =
      HitsOfPrintout(PrintedByJob([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), nullptr, out); }));
  ASSERT_FALSE(expected.empty()) << "the example has hits";
  std::filesystem::create_directories(temp_.File("job"));
  std::filesystem::create_directories(temp_.File("window"));
  const std::string jobVrml = temp_.File("job/office-2f.wrl");
  ASSERT_EQ(ExportVrmlFile(drawing.c_str(), jobVrml.c_str()), 0)
      << ::testing::PrintToString(messages.BoxTextsUtf8()) << ::testing::PrintToString(messages.FailTextsUtf8());
  ResetProcessState();

  // The main window with the drawing (and its 3D window).
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  SetMessageBackend(&messages);
  RegCtrl::SetRegString(2, Base().c_str());
  RegisterCommandClasses();
  SetSoftwareType(5);
  auto windows = std::make_unique<QtWindowSystem>(false);
  auto frame = std::make_unique<MainFrame>();
  windows->SetMainFrame(frame.get());
  {
    QtDocuments documents(*frame, nullptr, nullptr);
    documents.ShowDrawingWindows(true);
    frame->show();
    ASSERT_TRUE(documents.Open(drawing)) << ::testing::PrintToString(messages.BoxTextsUtf8());
    CNARODoc* document = documents.Documents().Active();
    ASSERT_NE(document, nullptr);
    frame->MdiArea()->setActiveSubWindow(documents.FrameOf(document));
    QTest::qWait(200);
    ASSERT_EQ(documents.ActiveDocument(), document);
    // (A display without OpenGL says so here; what follows says nothing.)
    const size_t boxesAtOpen = messages.BoxTextsUtf8().size();
    // The drawing's start command waits in the frame's idle queue; on a
    // busy machine the loop may not have gone idle yet. Run the idle passes
    // here, so that it has run before the check starts (a command started
    // first would be ended by it).
    for (int pass = 0; pass < 50 && frame->IdleQueue().PendingMessages() > 0; ++pass) {
      (void)windows->RunIdlePass();  // whether more is pending is asked above
      QApplication::processEvents();
    }
    EXPECT_EQ(frame->IdleQueue().PendingMessages(), 0u);
    QTest::qWait(100);

    // The check from its menu item: its bar floats over the main window.
    frame->UpdateCommandStates();
    QAction* check = frame->ActionFor(kCmdInterferenceCheck);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return !OpenCommandFrames().empty(); }, 10000));
    QtCommandFrame* barFrame = OpenCommandFrames().front();
    EXPECT_EQ(barFrame->Window()->parentWidget(), frame.get());
    auto* view = dynamic_cast<QtKanshouBarView*>(barFrame->View());
    ASSERT_NE(view, nullptr);
    auto* command = dynamic_cast<UCmd_T_Kanshou*>(document->GetCmdManager().GetMainCommand());
    ASSERT_NE(command, nullptr);

    // The check button: the whole drawing is checked, the hits listed.
    view->Button(kKanshouCheckAll)->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return document->GetCmdManager().GetMainCommand() != command || command->m_pBar->m_nListCount > 0; },
        60000));
    ASSERT_EQ(document->GetCmdManager().GetMainCommand(), command)
        << "the check ended before it listed its hits; the message bar:\n"
        << ::testing::PrintToString(messages.MessageBarUtf8()) << ::testing::PrintToString(messages.BoxTextsUtf8());
    QTest::qWait(100);
    EXPECT_EQ(command->m_nCheckStatus, 0);
    EXPECT_EQ(HitsOfRecord(document->GetDatabase()), expected);
    EXPECT_EQ(command->m_pBar->m_nListCount, static_cast<int>(expected.size()));
    // The list shows the bar's rows (those whose elements link to the 2D
    // drawing).
    EXPECT_EQ(view->ResultList()->topLevelItemCount(), static_cast<int>(command->m_pBar->m_rows.size()));
    EXPECT_EQ(view->Pages()->currentIndex(), 1);
    // Each row shown is one of the hits, as `--interfere` prints it.
    EXPECT_GT(view->ResultList()->topLevelItemCount(), 0);
    for (int i = 0; i < view->ResultList()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = view->ResultList()->topLevelItem(i);
      const std::string shown = row->text(0).toStdString() + "|" + row->text(1).toStdString() + "|" +
                                row->text(2).toStdString() + "|" + row->text(3).remove(' ').toStdString();
      EXPECT_NE(std::find(expected.begin(), expected.end(), shown), expected.end()) << shown;
    }

    // The check's id again ends it, and its bar goes.
    frame->UpdateCommandStates();
    check->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->GetCmdManager().GetMainCommand() == nullptr; }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(OpenCommandFrames().empty());
    EXPECT_FALSE(document->GetDatabase().IsCurrentOrStacked()) << "after the check";

    // The export from its menu item, its dialog answered as a user would:
    // once with a file name, once cancelled.
    QAction* vrml = frame->ActionFor(kCmdVrmlExport);
    ASSERT_NE(vrml, nullptr);
    const std::string windowVrml = temp_.File("window/office-2f.wrl");
    for (const bool confirm : {true, false}) {
      SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
      int asked = 0;
      QTimer timer;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* dialog = dynamic_cast<VrmlExportDialog*>(widget);
          if (!dialog || !dialog->isVisible() || asked > 0) continue;
          ++asked;
          if (confirm) {
            dialog->FileName()->setText(QString::fromStdString(windowVrml));
            dialog->accept();
          } else {
            dialog->FileName()->setText(QString::fromStdString(temp_.File("window/cancelled.wrl")));
            dialog->reject();
          }
        }
      });
      timer.start(50);
      // (A display without a window manager gives the activation back to
      // no window when a dialog closes: the test hands it to the drawing's.)
      frame->activateWindow();
      frame->MdiArea()->setActiveSubWindow(documents.FrameOf(document));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            frame->UpdateCommandStates();
            return vrml->isEnabled();
          },
          5000));
      vrml->trigger();
      ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1 && document->GetCmdManager().IsIdle(); }, 30000));
      QTest::qWait(50);
      EXPECT_TRUE(std::filesystem::exists(windowVrml));
      EXPECT_FALSE(std::filesystem::exists(temp_.File("window/cancelled.wrl")));
      EXPECT_FALSE(document->GetDatabase().IsCurrentOrStacked()) << "after the export";
    }
    // The same file as the job writes (both are named office-2f.wrl).
    EXPECT_EQ(ReadWholeFile(windowVrml), ReadWholeFile(jobVrml));
    EXPECT_EQ(messages.BoxTextsUtf8().size(), boxesAtOpen) << ::testing::PrintToString(messages.BoxTextsUtf8());
    documents.CloseAll();
  }
  windows->SetMainFrame(nullptr);
  frame.reset();
  windows.reset();
}

// With no tool running, a Shift+click on a pipe in the drawing window's 3D
// view selects it through the default command's entity input, as a click
// in the 2D view does (the selection colour, the selection mark), and the
// status bar names it; a second Shift+click on it in deselect mode takes it
// out again. The click point is found by the 3D view's own picking.
TEST_F(ToolCommandsWindowTest, AShiftClickInTheThreeDViewSelectsThePipeUnderTheCursor) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  RecordingMessages messages;
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  CNARODoc* document = main.document;
  QtChildFrame* window = main.window;
  {
    QtRenderWindow* widget = window->RenderWidget();
    QTest::qWait(300);  // the first frame and its model
    FCmdManager& manager = document->GetCmdManager();
    ASSERT_TRUE(manager.IsIdle());
    NaroCmd* idle = manager.GetDefaultCommand();
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(idle->GetPickTarget(), idle) << "the default command takes the 3D view's picks";
    const GetEnts& selection = idle->GetEntityGetter();

    // A point of the view where the 3D view's pick finds a pipe.
    // The building's surfaces stand in front of the pipes: their layers are
    // hidden in this 3D view, as the user does from its layer list, until
    // a pipe is met.
    Database& db = document->GetDatabase();
    QPoint at;
    const uint64_t pipe = FindPickedClass(widget, db, kClassPipe, idle->m_nPickOption, &at);
    ASSERT_NE(pipe, 0u) << "a pipe in the 3D view";

    auto shiftClick = [&](QPoint point) {
      QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, point);
      QTest::qWait(50);
    };
    shiftClick(at);
    ASSERT_EQ(selection.GetConfirmedCount(), 1);
    const Index* record = selection.GetSelected(0)->GetEntity().record;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(EntityIdOf(*record), pipe);
    EXPECT_EQ(record->selectMark, selection.GetId());
    EXPECT_EQ(GetEntityOverrides(*record).colour, kSelectedColour);
    EXPECT_EQ(manager.GetSelectionStats().GetTotal(), 1);
    std::string status;
    for (const RecordingMessages::Event& e : messages.Events())
      if (e.type == RecordingMessages::Event::StatusText) status = e.text;
    EXPECT_EQ(status.rfind(GetEntityCaption(record), 0), 0u) << SjisToUtf8(status);

    // Deselect mode: the same pick takes it out again.
    manager.GetMaskManager().SetDeselectMode(1);
    shiftClick(at);
    manager.GetMaskManager().SetDeselectMode(0);
    EXPECT_EQ(selection.GetConfirmedCount(), 0);
    EXPECT_EQ(record->selectMark, 0);
    EXPECT_EQ(manager.GetSelectionStats().GetTotal(), 0);

    // The same pipe in the 2D face (behind the 3D view, through the plan
    // view the face draws the drawing with): a click on the middle of its
    // first body makes it one of the candidates; Space brings its group
    // forward (with group selection on, its run comes with it) and Enter
    // selects it.
    QtCanvasView* face = window->CanvasWidget();
    ASSERT_NE(face, nullptr);
    WinCanvasR& canvas = window->View()->Canvas();
    db.PushCurrent(&canvas);
    const ViewRecord* plan = db.Views().GetPlanView();
    ASSERT_NE(plan, nullptr) << "the face drew the drawing through its plan view";
    Point3d low, high;
    const SubrecordNode* body = record->firstSubrecord;
    while (body && GetPrimitiveExtents(body->kind, body->data, &low, &high) != 0) body = body->next;
    ASSERT_NE(body, nullptr) << "a body with a box";
    const Point3d middle{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const Point3d sheet = TransformedPoint(middle, plan->modelToSheet);
    // The user zooms in on it: 4 pixels a sheet unit, the point at (200,
    // 150) of the face.
    const double sy = canvas.m_dScaleY < 0 ? -4 : 4;
    canvas.m_dScaleX = 4;
    canvas.m_dScaleY = sy;
    canvas.m_nScrollX = canvas.m_nScrollY = 0;
    canvas.m_dOriginX = sheet.x - 200 / 4.0;
    canvas.m_dOriginY = sheet.y - 150 / sy;
    db.PopCurrent();
    const QPoint point(200, 150);
    QTest::mouseMove(face, point);
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(50);
    ASSERT_TRUE(selection.GetCandidates().Holds(record)) << "the pipe is among the entities under the cursor";
    for (int i = 0; i < selection.GetCandidateGroups() && !selection.GetTentative().Holds(record); ++i) {
      QTest::keyClick(face, Qt::Key_Space);
      QTest::qWait(20);
    }
    QTest::keyClick(face, Qt::Key_Return);
    QTest::qWait(50);
    bool taken = false;
    for (int i = 0; i < selection.GetConfirmedCount(); ++i)
      taken = taken || selection.GetSelected(i)->GetEntity().record == record;
    EXPECT_TRUE(taken) << "the pipe picked in 3D, among " << selection.GetConfirmedCount();
    EXPECT_EQ(record->selectMark, selection.GetId());
  }
}

// The colour change from the Tools menu's command in a drawing window, with
// the stand-in as the 2D application: a Shift+click on a duct (or a pipe
// when the drawing has no duct in sight) in the 3D view paints its part,
// and the stand-in receives the hand-back's text and reads its element
// file, which the program removes once answered.
TEST_F(ToolCommandsWindowTest, AShiftClickWithTheColourChangeHandsThePaintToTheTwoDApplication) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";

  std::string log;
  ASSERT_NO_FATAL_FAILURE(StartStandIn("--count 1", &log));

  RecordingMessages messages;
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  CNARODoc* document = main.document;
  QtChildFrame* window = main.window;
  {
    auto idle = [&] { main.RunIdlePasses(); };
    QtRenderWindow* widget = window->RenderWidget();
    QTest::qWait(300);

    FCmdManager& manager = document->GetCmdManager();
    ASSERT_TRUE(manager.PostCmdID(kCmdChangeColor));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return dynamic_cast<UCmd_T_ChangeColor*>(manager.GetMainCommand()) != nullptr;
        },
        5000));
    auto* command = dynamic_cast<UCmd_T_ChangeColor*>(manager.GetMainCommand());
    ASSERT_EQ(command->GetPickTarget(), command);
    command->GetBar()->m_nColorNo = 4;

    // A point where the 3D view's pick finds a duct, else a pipe (the
    // building's surfaces hidden layer by layer as in the test above).
    Database& db = document->GetDatabase();
    QPoint at;
    uint64_t part = FindPickedClass(widget, db, kClassDuct, command->m_nPickOption, &at);
    if (part == 0) part = FindPickedClass(widget, db, kClassPipe, command->m_nPickOption, &at);
    ASSERT_NE(part, 0u) << "a duct or a pipe in the 3D view";

    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return !command->LastText().empty();
        },
        15000));
    const std::string text = command->LastText();
    EXPECT_EQ(text.rfind("[THRDCON(101,\"", 0), 0u) << text;
    char color[16];
    std::snprintf(color, sizeof color, "%lx", static_cast<unsigned long>(ColorPalette::GetRenderColor(4)));
    EXPECT_NE(text.find(",\"" + std::string(color) + "\",\""), std::string::npos) << text;
    db.PushCurrent(nullptr);
    Index* record = nullptr;
    ASSERT_EQ(FindEntityByNumber(part, &record), 0);
    TempColorRecord paint{};
    ASSERT_EQ(GetSubrecord(record, kKindTempcolor, 1, &paint), 0);
    db.PopCurrent();
    EXPECT_EQ(paint.typ, 2);
    EXPECT_EQ(paint.col, 4);

    // What the stand-in printed: the hand-back, then its file's numbers.
    std::string printed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          std::ifstream in(log);
          std::stringstream bytes;
          bytes << in.rdbuf();
          printed = bytes.str();
          return printed.find("\nfile\t") != std::string::npos;
        },
        10000));
    EXPECT_NE(printed.find("APP_VAMO_2D:3DPAIN\t" + text + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nfile\t" + command->LastElements() + "\n"), std::string::npos) << printed;
    const size_t end = text.rfind('"');
    const size_t begin = text.rfind('"', end - 1);
    EXPECT_FALSE(std::filesystem::exists(text.substr(begin + 1, end - begin - 1))) << "removed once answered";
  }
  unsetenv("XDG_RUNTIME_DIR");
}

// The clipping command from its menu item clips the example at its floor:
// its bar lists the drawing's floor (the sheet "2F" at 4000, as the
// conversion records it), its floor-clip button sends the 3D window one
// plane at z -4000 keeping what lies above the floor, and the end button
// ends the command, which leaves its record in the drawing and the plane in
// force.
TEST_F(ToolCommandsWindowTest, TheClippingCommandClipsTheExampleAtItsFloor) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  RecordingMessages messages;
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  CNARODoc* document = main.document;
  QtChildFrame* window = main.window;
  {
    auto* view = dynamic_cast<CRenderWndD3D*>(window->RenderWidget()->RenderWindow());
    ASSERT_NE(view, nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(view->IsClipping());
    const size_t boxesAtOpen = messages.BoxTextsUtf8().size();
    Database& db = document->GetDatabase();
    // The drawing file keeps no sheet map; the conversion's record of the
    // example's sheet.
    std::vector<SheetMapEntry> sheets;
    db.CopyPartsList(&sheets);
    if (sheets.empty()) db.SetNameMapText("2F", {"2F", "2F", 4000.0, 0});

    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*main.frame, kCmdClipping));
    ASSERT_TRUE(QTest::qWaitFor([] { return !OpenCommandFrames().empty(); }, 10000));
    auto* bar = dynamic_cast<QtClippingBarView*>(OpenCommandFrames().front()->View());
    ASSERT_NE(bar, nullptr);
    auto* command = dynamic_cast<UCmd_T_Clipping*>(document->GetCmdManager().GetMainCommand());
    ASSERT_NE(command, nullptr);
    QTest::qWait(100);
    ASSERT_EQ(bar->Floors()->count(), 1);
    EXPECT_EQ(bar->Floors()->currentIndex(), 0);
    EXPECT_GE(command->SceneBoxSize(), 600.0);

    bar->Button(kClipActionFloor)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->IsClipping(); }, 10000));
    QTest::qWait(100);
    ASSERT_EQ(view->ClipRecords().size(), 1u);
    const RenderClipPlaneRecord& plane = view->ClipRecords()[0];
    EXPECT_FLOAT_EQ(plane.point[2], -4000.0f);
    EXPECT_FLOAT_EQ(plane.normal[0], 0.0f);
    EXPECT_FLOAT_EQ(plane.normal[1], 0.0f);
    EXPECT_FLOAT_EQ(plane.normal[2], -1.0f);
    EXPECT_EQ(plane.invert, 0);
    EXPECT_TRUE(command->Bar()->m_bClipState);
    EXPECT_EQ(bar->Planes()->count(), 1);

    bar->Button(kClipActionEnd)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->GetCmdManager().GetMainCommand() == nullptr; }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(OpenCommandFrames().empty());
    EXPECT_TRUE(view->IsClipping()) << "the plane stays in force";
    ASSERT_EQ(db.Shading().clipRecords.size(), 7u) << "six box faces and the floor's plane";
    EXPECT_EQ(db.Shading().clipRecords[6].origin.z, -4000.0);
    EXPECT_EQ(messages.BoxTextsUtf8().size(), boxesAtOpen) << ::testing::PrintToString(messages.BoxTextsUtf8());
  }
}

// The measure command from its menu item: a Shift+click on the example in
// the 3D view places the rulers (tool shading) through the hit point, the
// bar's clear button takes them away, and the command goes on measuring.
TEST_F(ToolCommandsWindowTest, TheMeasureCommandPlacesRulersAtAShiftClickAndClearsThem) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  RecordingMessages messages;
  // The drawing's shading calls reach the renderer, as the program's start
  // installs it.
  InstallShadingRenderer();
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  CNARODoc* document = main.document;
  QtChildFrame* window = main.window;
  {
    QtRenderWindow* widget = window->RenderWidget();
    CRenderWnd* view = widget->RenderWindow();
    QTest::qWait(300);
    Database& db = document->GetDatabase();

    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*main.frame, kCmdMeasure));
    ASSERT_TRUE(QTest::qWaitFor([] { return !OpenCommandFrames().empty(); }, 10000));
    auto* bar = dynamic_cast<QtMeasureBarView*>(OpenCommandFrames().front()->View());
    ASSERT_NE(bar, nullptr);
    auto* command = dynamic_cast<UCmd_T_Measure*>(document->GetCmdManager().GetMainCommand());
    ASSERT_NE(command, nullptr);
    QTest::qWait(100);
    ASSERT_EQ(command->GetPickTarget(), command);

    // A point of the view where the 3D view's pick finds a figure.
    QPoint at;
    float hit[3] = {};
    bool found = false;
    const double ratio = widget->devicePixelRatioF();
    for (int y = widget->height() / 2; y < widget->height() && !found; y += 6) {
      for (int x = widget->width() / 2; x < widget->width() && !found; x += 6) {
        float origin[3], direction[3], far[3], normal[3];
        view->GetClickedVector({static_cast<int>(x * ratio), static_cast<int>(y * ratio)}, origin, direction);
        uint64_t entity = 0;
        if (!view->Pick(origin, direction, &entity, hit, far, normal, command->m_nPickOption)) continue;
        found = true;
        at = QPoint(x, y);
      }
    }
    ASSERT_TRUE(found) << "a figure in the 3D view";
    EXPECT_TRUE(ShadingListEntities(db, ShadingList::kTool).empty());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShadingListEntities(db, ShadingList::kTool).empty(); }, 10000));
    EXPECT_NEAR(command->MeasurePoint().x, hit[0], 1.0);
    EXPECT_NEAR(command->MeasurePoint().y, hit[1], 1.0);
    EXPECT_NEAR(command->MeasurePoint().z, -hit[2], 1.0);

    bar->ClearButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShadingListEntities(db, ShadingList::kTool).empty(); }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(document->GetCmdManager().GetMainCommand(), command) << "the command goes on measuring";
    EXPECT_EQ(command->Bar()->m_nMode, kMeasureModeMeasure);
  }
  SetShadingRenderer(nullptr);
}

// What the stand-in printed so far.
std::string ToolWindowStandinLog(const std::string& log) {
  std::ifstream in(log);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The part move from its menu item on the example, with the stand-in
// playing the 2D application and the program's own end of the link open: a
// Shift+click on a duct or pipe highlights it and asks for the distance,
// the bar's move button hands the move over, and the stand-in receives the
// text and reads the move file (its length, the distance, the part's 2D
// element), which the program removes once answered. The drawing is then
// the part move's target, which a "3DVIEW,REP," answer is matched against.
TEST_F(ToolCommandsWindowTest, APartPickedInThreeDIsMovedThroughTheTwoDApplication) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(StartStandIn("--count 1", &log));

  RecordingMessages messages;
  InstallShadingRenderer();
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  {
    QtRequestLink link(*main.frame, *main.documents);
    ASSERT_TRUE(link.Start());
    CNARODoc* document = main.document;
    QtRenderWindow* widget = main.window->RenderWidget();
    QTest::qWait(300);
    auto idle = [&] { main.RunIdlePasses(); };
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*main.frame, kCmdPartMove));
    FCmdManager& manager = document->GetCmdManager();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand()) != nullptr && !OpenCommandFrames().empty();
        },
        10000));
    auto* command = dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand());
    auto* bar = dynamic_cast<QtPartMoveBarView*>(OpenCommandFrames().front()->View());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(command->GetPickTarget(), command);

    Database& db = document->GetDatabase();
    QPoint at;
    uint64_t part = FindPickedClass(widget, db, kClassDuct, command->m_nPickOption, &at);
    if (part == 0) part = FindPickedClass(widget, db, kClassPipe, command->m_nPickOption, &at);
    ASSERT_NE(part, 0u) << "a duct or a pipe in the 3D view";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return command->GetBar()->m_nState == UCmdBar_T_BuzaiMove::kStateDistance || !messages.Boxes().empty();
        },
        15000));
    ASSERT_TRUE(messages.Boxes().empty()) << ::testing::PrintToString(messages.BoxTextsUtf8());
    EXPECT_EQ(command->Moved().count(part), 1u);
    const uint64_t element = command->Element();
    EXPECT_NE(element, 0u);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return bar->SendButton()->isEnabled();
        },
        5000));
    bar->DistanceBox()->setValue(250);
    bar->SendButton()->click();

    std::string printed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          printed = ToolWindowStandinLog(log);
          return printed.find("\nmove\t") != std::string::npos;
        },
        15000));
    const size_t start = printed.find("APP_VAMO_2D:BZIMOVE\t[THRDCON(102,\"");
    ASSERT_NE(start, std::string::npos) << printed;
    const std::string line = printed.substr(start, printed.find('\n', start) - start);
    EXPECT_NE(line.find("@OUT\")]"), std::string::npos) << line;
    EXPECT_NE(printed.find(" distance=250 "), std::string::npos) << printed;
    EXPECT_NE(printed.find(":" + std::to_string(element)), std::string::npos) << printed;
    const size_t end = line.rfind("@OUT");
    const size_t begin = line.rfind('"', end);
    EXPECT_FALSE(std::filesystem::exists(line.substr(begin + 1, end - begin - 1))) << "removed once answered";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand()) == nullptr;
        },
        5000))
        << "the command ends once the move is handed over";
    EXPECT_EQ(PendingMoveTarget(), document->GetTitle());
    EXPECT_EQ(GetPendingMove().element, element);
  }
  ResetPartMoveState();
  SetShadingRenderer(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
}

// The figure information from its menu item on the example: a Shift+click
// on a duct or pipe sends its drawing and element numbers to the stand-in,
// which answers as the 2D application does with a "3DVIEW,FIGINFO,"
// request; the program starts the command again and its bar shows the
// answer with the figure's layer and colour.
TEST_F(ToolCommandsWindowTest, AFigureAskedAboutInThreeDShowsTheTwoDApplicationsAnswer) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(StartStandIn("--count 1", &log));

  RecordingMessages messages;
  InstallShadingRenderer();
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  {
    QtRequestLink link(*main.frame, *main.documents);
    ASSERT_TRUE(link.Start());
    CNARODoc* document = main.document;
    QtRenderWindow* widget = main.window->RenderWidget();
    QTest::qWait(300);
    auto idle = [&] { main.RunIdlePasses(); };
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*main.frame, kCmdFigureInformation));
    FCmdManager& manager = document->GetCmdManager();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return dynamic_cast<UCmd_T_FigInfo*>(manager.GetMainCommand()) != nullptr;
        },
        10000));
    auto* command = dynamic_cast<UCmd_T_FigInfo*>(manager.GetMainCommand());
    ASSERT_EQ(command->GetPickTarget(), command);

    Database& db = document->GetDatabase();
    QPoint at;
    uint64_t part = FindPickedClass(widget, db, kClassDuct, command->m_nPickOption, &at);
    if (part == 0) part = FindPickedClass(widget, db, kClassPipe, command->m_nPickOption, &at);
    ASSERT_NE(part, 0u) << "a duct or a pipe in the 3D view";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);

    // The answering command's bar shows the stand-in's answer.
    QtFigInfoBarView* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          for (QtCommandFrame* frame : OpenCommandFrames()) {
            auto* view = dynamic_cast<QtFigInfoBarView*>(frame->View());
            if (view && view->ShownText().contains("FIGURE ")) shown = view;
          }
          return shown != nullptr || !messages.Boxes().empty();
        },
        20000))
        << ToolWindowStandinLog(log);
    ASSERT_NE(shown, nullptr) << ::testing::PrintToString(messages.BoxTextsUtf8()) << ToolWindowStandinLog(log);
    const uint64_t element = GetPendingFigInfo().element;
    EXPECT_NE(element, 0u);
    int32_t number = 0;
    db.GetDrawingInfo(&number, nullptr, nullptr, nullptr);
    const std::string request = std::to_string(number) + "," + std::to_string(element);
    const std::string printed = ToolWindowStandinLog(log);
    EXPECT_NE(printed.find("APP_VAMO_2D:FIGINFO\t" + request + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("sent\t3DVIEW,FIGINFO,FIGURE " + request + "\tOK"), std::string::npos) << printed;
    EXPECT_TRUE(shown->ShownText().contains(QString::fromStdString("FIGURE " + request)))
        << shown->ShownText().toStdString();
    EXPECT_TRUE(shown->ShownText().contains(FromProgramText(JpEn("3D表示設定色", "3D Shading Setting Colour"))) ||
                shown->ShownText().contains(FromProgramText(JpEn("3Dペイント色", "3D Paint Colour"))));
    manager.PostCmdID(kStepEndRunning);
    idle();
    QTest::qWait(100);
  }
  GetPendingFigInfo() = PendingFigInfo{};
  SetShadingRenderer(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
}

// The whole round of a part move on the example as a request of the 2D
// application opened it: the stand-in, told the drawing's start-up file,
// answers the move as the 2D application does by sending the drawing again
// ("3DVIEW,REP,"); the program reads it into the same window (the drawing
// is the move's target) and starts the part move again, which checks the
// move and so consumes it.
TEST_F(ToolCommandsWindowTest, TheTwoDApplicationsAnswerToAMoveReadsTheDrawingAgainAndChecksTheMove) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  UseOwnRuntimeFolder();
  RegCtrl::SetRegString(2, Base().c_str());
  // A handover for the first read and one for the 2D side's second.
  std::string error;
  const std::string first = CopyExampleHandover(&error);
  ASSERT_FALSE(first.empty()) << error;
  const std::string second = CopyExampleHandover(&error);
  ASSERT_FALSE(second.empty()) << error;
  std::string log;
  ASSERT_NO_FATAL_FAILURE(StartStandIn("--count 1 --rep '" + second + "'", &log));

  RecordingMessages messages;
  SetMessageBackend(&messages);
  InstallShadingRenderer();
  RegisterCommandClasses();
  SetSoftwareType(5);
  ExampleMainWindow main;
  main.windows = std::make_unique<QtWindowSystem>(false);
  main.frame = std::make_unique<MainFrame>();
  main.windows->SetMainFrame(main.frame.get());
  main.documents = std::make_unique<QtDocuments>(*main.frame, nullptr, nullptr);
  main.documents->ShowDrawingWindows(true);
  main.frame->show();
  {
    QtRequestLink link(*main.frame, *main.documents);
    ASSERT_TRUE(link.Start());
    // The link handles NEW and REP requests when the event loop is about
    // to wait, which a loop of its own does.
    auto idle = [&] {
      main.RunIdlePasses();
      QEventLoop wait;
      QTimer::singleShot(10, &wait, &QEventLoop::quit);
      wait.exec();
    };
    ASSERT_TRUE(link.HandOver("APP_VAMO_3D:3DVIEW", "3DVIEW,NEW," + first));
    CNARODoc* document = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          document = main.documents->Documents().Active();
          if (!document || !main.documents->FrameOf(document)) return false;
          QtRenderWindow* widget = main.documents->FrameOf(document)->RenderWidget();
          int32_t number = 0;
          std::string name;
          document->GetDatabase().GetDrawingInfo(&number, nullptr, &name, nullptr);
          return widget && widget->RenderWindow() && !name.empty() && document->GetCmdManager().IsIdle() &&
                 main.frame->IdleQueue().PendingMessages() == 0;
        },
        60000))
        << "handled " << link.HandledRequests() << ", drawings " << main.documents->Documents().Documents().size()
        << ::testing::PrintToString(messages.BoxTextsUtf8()) << ::testing::PrintToString(messages.MessageBarUtf8());
    main.frame->MdiArea()->setActiveSubWindow(main.documents->FrameOf(document));
    QtRenderWindow* widget = main.documents->FrameOf(document)->RenderWidget();
    QTest::qWait(300);
    idle();
    const size_t boxesBefore = messages.Boxes().size();

    FCmdManager& manager = document->GetCmdManager();
    ASSERT_TRUE(manager.PostCmdID(kCmdPartMove));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand()) != nullptr;
        },
        10000));
    auto* command = dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand());
    Database& db = document->GetDatabase();
    QPoint at;
    uint64_t part = FindPickedClass(widget, db, kClassDuct, command->m_nPickOption, &at);
    if (part == 0) part = FindPickedClass(widget, db, kClassPipe, command->m_nPickOption, &at);
    ASSERT_NE(part, 0u) << "a duct or a pipe in the 3D view";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return command->GetBar()->m_nState == UCmdBar_T_BuzaiMove::kStateDistance ||
                 messages.Boxes().size() > boxesBefore;
        },
        15000));
    ASSERT_EQ(messages.Boxes().size(), boxesBefore) << ::testing::PrintToString(messages.BoxTextsUtf8());
    const uint64_t element = command->Element();
    command->GetBar()->m_dDistance = 100;
    command->GetBar()->m_nState = UCmdBar_T_BuzaiMove::kStateSend;
    ASSERT_TRUE(manager.PostCmdID(kStepDoExecute));
    // The 2D side took the move (the pending move it answers may already be
    // used up by the time an idle pass returns: the answer can arrive and
    // be read within the same pass).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return ToolWindowStandinLog(log).find("\nmove\t") != std::string::npos;
        },
        30000))
        << ToolWindowStandinLog(log) << ::testing::PrintToString(messages.BoxTextsUtf8())
        << ::testing::PrintToString(messages.MessageBarUtf8()) << " main command "
        << (manager.GetMainCommand() ? typeid(*manager.GetMainCommand()).name() : "none");
    EXPECT_NE(ToolWindowStandinLog(log).find(":" + std::to_string(element)), std::string::npos)
        << "the move names the picked part's element: " << ToolWindowStandinLog(log);
    const std::string title = document->GetTitle();

    // The answer: the same window reads the drawing again and the part
    // move starts once more, consuming the move.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return GetPendingMove().element == 0 && dynamic_cast<UCmd_T_BuzaiMove*>(manager.GetMainCommand()) != nullptr;
        },
        60000))
        << ToolWindowStandinLog(log);
    EXPECT_TRUE(PendingMoveTarget().empty());
    EXPECT_EQ(main.documents->Documents().Documents().size(), 1u) << "read into the same window";
    EXPECT_EQ(document->GetTitle(), title);
    EXPECT_NE(ToolWindowStandinLog(log).find("sent\t3DVIEW,REP," + second + "\tOK"), std::string::npos)
        << ToolWindowStandinLog(log);
    manager.PostCmdID(kStepEndRunning);
    idle();
    QTest::qWait(100);
  }
  RemoveExampleHandover(first);
  RemoveExampleHandover(second);
  ResetPartMoveState();
  SetShadingRenderer(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

// The entity inspector from the Tools menu on a pipe the user selected with
// a Shift+click: its bar lists the pipe (and again at a Shift+click while
// it runs), the colour field edited in the value list and applied gives
// the pipe's shading the new colour, and Edit - Undo gives it back.
TEST_F(ToolCommandsWindowTest, TheInspectorRecoloursASelectedPipeAndUndoPutsItBack) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  const std::string drawing = WriteExampleDrawing();
  ASSERT_TRUE(std::filesystem::exists(drawing));
  QtRenderGpu gpu;
  if (!gpu.Available()) GTEST_SKIP() << "the display offers no OpenGL 4.5";
  // As the program's start-up does: changed entities are shaded anew.
  InstallShadingRenderer();
  RecordingMessages messages;
  ExampleMainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(drawing, messages, &main));
  CNARODoc* document = main.document;
  QtChildFrame* window = main.window;
  {
    auto idle = [&] { main.RunIdlePasses(); };
    QtRenderWindow* widget = window->RenderWidget();
    QTest::qWait(300);
    FCmdManager& manager = document->GetCmdManager();
    NaroCmd* selecting = manager.GetDefaultCommand();
    ASSERT_NE(selecting, nullptr);
    Database& db = document->GetDatabase();
    QPoint at;
    const uint64_t pipe = FindPickedClass(widget, db, kClassPipe, selecting->m_nPickOption, &at);
    ASSERT_NE(pipe, 0u) << "a pipe in the 3D view";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::qWait(50);
    ASSERT_EQ(selecting->GetEntityGetter().GetConfirmedCount(), 1);

    QAction* item = main.frame->ActionFor(kCmdInspector);
    ASSERT_NE(item, nullptr) << "the Tools menu's item";
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    UCmd_T_DumpEntity3* command = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          command = dynamic_cast<UCmd_T_DumpEntity3*>(manager.GetMainCommand());
          return command && !command->Listed().empty();
        },
        5000));
    EXPECT_EQ(command->Listed(), std::vector<uint64_t>{pipe});
    QtInspectorBarView* view = nullptr;
    for (QtCommandFrame* frame : OpenCommandFrames())
      if (auto* v = dynamic_cast<QtInspectorBarView*>(frame->View())) view = v;
    ASSERT_NE(view, nullptr) << "the inspector's bar is shown";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Tree()->topLevelItemCount() == 1; }, 2000));
    // A Shift+click while the inspector runs lists the part once more.
    ASSERT_EQ(command->GetPickTarget(), command);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return view->Tree()->topLevelItemCount() == 2;
        },
        3000));
    EXPECT_EQ(command->Listed(), (std::vector<uint64_t>{pipe, pipe}));

    // The pipe's colour: the `col` word of its first solid, as the shading
    // reads it (the pipe has no colour of its own).
    db.PushCurrent(nullptr);
    Index* record = nullptr;
    ASSERT_EQ(FindEntityByNumber(pipe, &record), 0);
    int ordinal = 0, row = -1;
    int32_t before = -1;
    int n = 1;
    for (const SubrecordNode* sub = record->firstSubrecord; sub && ordinal == 0; sub = sub->next, ++n) {
      if (sub->kind < kKindScircle || sub->kind > kKindBrep) continue;
      std::vector<InspectorRow> rows;
      ASSERT_TRUE(SubrecordRows(record, n, &rows));
      for (size_t i = 0; i < rows.size(); ++i) {
        std::string label = rows[i].label;
        label.erase(label.find_last_not_of(' ') + 1);
        if (label == "col" && rows[i].kind == '1') {
          ordinal = n;
          row = static_cast<int>(i);
          before = std::stoi(rows[i].value);
          break;
        }
      }
    }
    db.PopCurrent();
    ASSERT_GT(ordinal, 0) << "a pipe has a solid with a colour";
    const int32_t after = before == 5 ? 6 : 5;
    auto meshColours = [&] {
      std::set<int32_t> colours;
      db.PushCurrent(nullptr);
      Index* live = nullptr;
      const uint64_t key = FindEntityByNumber(pipe, &live) == 0 ? ShadingEntityKey(live) : 0;
      db.PopCurrent();
      ShadingModel& model = ModelOf(db);
      // Bundled meshes, or the entity's own (before or without bundling).
      for (const auto& [bundle, meshes] : model.meshBundles)
        for (const auto& mesh : meshes)
          if (mesh->entityKey == key) colours.insert(bundle.colour);
      const auto entity = model.entities.find(key);
      if (entity != model.entities.end()) {
        for (const RenderMesh* mesh = entity->second->meshes; mesh; mesh = mesh->next)
          colours.insert(static_cast<int32_t>(mesh->colour));
        for (const RenderGpuHolder* held = entity->second->gpuMeshes; held; held = held->next)
          if (const auto* mesh = dynamic_cast<const RenderMesh2*>(held)) colours.insert(mesh->colour);
        // Bundled into the managers the 3D window draws from.
        for (const RenderMeshMang* manager : entity->second->meshManagers)
          if (manager && manager->mesh) colours.insert(manager->mesh->colour);
      }
      return colours;
    };
    const std::set<int32_t> shown = meshColours();
    ASSERT_FALSE(shown.empty()) << "the pipe has shaded meshes";
    EXPECT_EQ(shown.count(after), 0u);

    // The user opens the pipe's node, its colour subrecord, types the new
    // colour into the value cell and applies it.
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    root->setExpanded(true);
    root->child(ordinal - 1)->setSelected(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return view->Values()->rowCount() > row;
        },
        3000));
    EXPECT_EQ(view->Values()->item(row, 0)->text().toStdString(), std::to_string(before));
    view->Values()->item(row, 0)->setText(QString::number(after));
    ASSERT_EQ(command->GetBar()->m_edits.size(), 1u);
    view->RunAction(UCmdBar_T_DumpEntity3::kApply);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return meshColours().count(after) == 1;
        },
        5000))
        << "the 3D view shows the new colour";
    EXPECT_TRUE(command->GetBar()->m_edits.empty());

    // Edit - Undo: the inspector ends and the pipe has its colour again.
    QAction* undo = main.frame->ActionFor(30901);
    ASSERT_NE(undo, nullptr);
    // The menu's states as it shows them.
    main.frame->UpdateCommandStates();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          idle();
          return meshColours() == shown;
        },
        5000))
        << "undo shows the old colour";
    db.PushCurrent(nullptr);
    ASSERT_EQ(FindEntityByNumber(pipe, &record), 0);
    std::vector<InspectorRow> rows;
    ASSERT_TRUE(SubrecordRows(record, ordinal, &rows));
    db.PopCurrent();
    EXPECT_EQ(rows[static_cast<size_t>(row)].value, std::to_string(before));
  }
}
