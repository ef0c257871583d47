// Commands in a drawing's window: the view's first update starts the
// default command and the read of the 2D application's request through the
// document's command manager; the steps go round through the view window;
// the read converts, names the drawing and asks the frame for its 3D
// window, and the files handed over go once the drawing is kept. Also the
// document's forwarders and the menu state the manager gives.
#include "app/document_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "app/update_index_dialog.h"
#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "commands/toolbar_ui.h"
#include "convert/middle_file.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/raster_underlay.h"
#include "document/shading.h"
#include "document/view_registry.h"
#include "parts/update_index_command.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/shading.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/listed_combo.h"
#include "tests/app/point_probe_command.h"
#include "tests/store/history_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/inspector_command.h"

namespace {

constexpr int kClassLineEntity = 51;

class TitleHost : public DocumentHost {
 public:
  void EnableMainWindow(bool enable) override { enables.push_back(enable); }
  void FocusMainWindow() override { ++focuses; }
  std::string CommandName(int) override { return "New"; }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc& document) override { titles.push_back(SjisToUtf8(document.GetTitle())); }
  int RunHistoryList(const std::vector<std::string>& names, bool undo, int x, int y) override {
    lists.push_back({names, undo, x, y});
    return historyChoice;
  }
  void ShowRasterEditNotice(const std::string& title, const std::string& text, bool* dontShowAgain) override {
    notices.push_back(SjisToUtf8(title) + "|" + SjisToUtf8(text));
    *dontShowAgain = noticeDontShowAgain;
  }
  struct HistoryList {
    std::vector<std::string> names;
    bool undo;
    int x, y;
  };
  std::vector<HistoryList> lists;
  int historyChoice = 0;
  std::vector<std::string> notices;
  bool noticeDontShowAgain = false;
  std::vector<std::string> titles;
  std::vector<bool> enables;
  int focuses = 0;
};

// The child frame as the commands reach it: what it is sent or posted.
class StandInFrame : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t) override {
    received.push_back({message, wParam});
    return 0;
  }
  bool Got(uint32_t message, uint64_t wParam) const {
    for (const auto& [m, w] : received)
      if (m == message && w == wParam) return true;
    return false;
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

struct Message {
  Window* window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

// The window system's queue and the main frame's idle queue: Pump hands
// the posted messages to their windows, and one idle-queued message
// whenever the posted ones ran out.
class MessagePump : public WindowMessageDelivery {
 public:
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    posted.push_back({window, message, wParam, lParam});
  }
  void Pump() {
    for (int guard = 0; guard < 10000; ++guard) {
      std::deque<Message>* from = !posted.empty() ? &posted : !idle.empty() ? &idle : nullptr;
      if (!from) return;
      const Message m = from->front();
      from->pop_front();
      if (m.message == kWmCommand && m.window == view) steps.push_back(static_cast<int>(m.wParam));
      DeliverWindowMessage(m.window, m.message, m.wParam, m.lParam);
    }
    ADD_FAILURE() << "the messages never ran out";
  }
  std::deque<Message> posted;
  std::deque<Message> idle;
  Window* view = nullptr;
  std::vector<int> steps;  // the command ids the view was posted, in order
};

class PumpViewHost : public NaroViewHost {
 public:
  explicit PumpViewHost(MessagePump& pump) : m_pump(pump) {}
  Window* ParentFrame() override { return &frame; }
  Window* MainFrame() override { return &mainFrame; }
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    m_pump.idle.push_back({window, message, wParam, lParam});
  }
  void LockMainWindow(bool lock) override { locks.push_back(lock); }

  StandInFrame frame, mainFrame;
  std::vector<bool> locks;

 private:
  MessagePump& m_pump;
};

constexpr int kProbeCommandId = kPointProbeCommandId;

class DocumentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ResetPendingReadRequest();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    // The shipped template lies in the program folder of an installation.
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    SetSoftwareType(5);
    SetWindowMessageDelivery(&pump_);
    RegisterCommandClasses();
    PointProbeLog() = PointProbeRecord{};
    pump_.posted.clear();
    pump_.idle.clear();
    pump_.steps.clear();
    viewHost_.frame.received.clear();
    viewHost_.locks.clear();
  }
  void TearDown() override {
    unsetenv("VAMO3D_BASE");
    view_.reset();
    documents_.reset();
    SetWindowMessageDelivery(nullptr);
    ResetPendingReadRequest();
    ResetProcessState();
  }

  // A new drawing from the template with its child-frame view, first
  // update done and nothing pumped yet.
  void OpenDrawing() {
    documents_ = std::make_unique<DrawingDocuments>(documentHost_);
    document_ = documents_->New();
    ASSERT_NE(document_, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
    PointProbeLog().drawing = &document_->GetDatabase();
    target_ = std::make_unique<DocumentCommandTarget>(*document_);
    view_ = std::make_unique<CNAROView>(*document_, viewHost_, *target_);
    pump_.view = view_.get();
    view_->OnInitialUpdate();
  }

  // The handover of a one-sheet drawing (drawing 7, "plan.dwg") with one
  // line; the start-up file's path.
  std::string WriteHandover() {
    MiddleFileWriter writer;
    MiddleFileNode& sheet = StartOneSheetMiddleFile(writer);
    OTEntityProperty figure;
    figure.kind = 1;
    figure.elementNumber = 1001;
    MiddleFileNode& node = sheet.AddFigure(FormatEntityText(figure));
    OTPrimLineProperty line;
    line.layer = 3;
    line.color = 0xFF;
    line.start = FPoint(0, 0);
    line.end = FPoint(1000, 0);
    node.AddPrimitive(FormatPrimitiveText(line));
    node.AddEnd();
    OTLayerProperty wall;
    wall.number = 3;
    wall.name = Utf8ToSjis("壁");
    writer.AddIndexEntry(3, FormatLayerText(wall));
    middle_ = temp_.File("d.mid");
    EXPECT_TRUE(writer.WriteFile(middle_));
    const std::string startup = temp_.File("startup.txt");
    WriteWholeFile(startup, "MiddleFilePath=" + temp_.path() +
                                "/\nMiddleFileName=d.mid\nZumenID=7\nZumenFilePath=C:\\plans\\\n"
                                "ZumenFileName=plan.dwg\nSheet1=1F\n");
    return startup;
  }

  FCmdManager& Manager() { return document_->GetCmdManager(); }

  int LiveLines() {
    Database& db = document_->GetDatabase();
    db.PushCurrent(nullptr);
    int count = 0;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (!(e->flags & kFlagsDelBit) && e->classNo == kClassLineEntity) ++count;
    db.PopCurrent();
    return count;
  }

  TempFolder temp_;
  RecordingMessages messages_;
  MessagePump pump_;
  TitleHost documentHost_;
  PumpViewHost viewHost_{pump_};
  std::unique_ptr<DrawingDocuments> documents_;
  CNARODoc* document_ = nullptr;
  std::unique_ptr<DocumentCommandTarget> target_;
  std::unique_ptr<CNAROView> view_;
  std::string middle_;
};

TEST_F(DocumentCommandsTest, TheFirstViewReadsTheRequestIntoItsDrawingAndShowsItIn3D) {
  SetPendingReadRequest(WriteHandover(), kReadModeNew, false);
  OpenDrawing();
  ASSERT_TRUE(JournalHoldsDrawing(document_->GetDatabase())) << "a new drawing keeps a recovery journal";
  pump_.Pump();

  EXPECT_TRUE(messages_.FailTextsUtf8().empty()) << ::testing::PrintToString(messages_.FailTextsUtf8());
  EXPECT_EQ(LiveLines(), 1);
  // The steps of the read came round through the view window, in order:
  // the default command first, then the read queued for the idle pass.
  const std::vector<int> readSteps = {31534, 31103, 31104, 31105, 31106, 31101};
  auto at = std::search(pump_.steps.begin(), pump_.steps.end(), readSteps.begin(), readSteps.end());
  EXPECT_NE(at, pump_.steps.end()) << ::testing::PrintToString(pump_.steps);
  EXPECT_EQ(pump_.steps.front(), static_cast<int>(kCmdDefaultCommand));
  // Only the execute step disabled the main window.
  EXPECT_EQ(viewHost_.locks, (std::vector<bool>{true, false}));

  // Drawing information and title from the start-up file.
  int32_t id = 0;
  std::string path, name;
  document_->GetDatabase().GetDrawingInfo(&id, &path, &name, nullptr);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(name, "plan.dwg");
  EXPECT_EQ(SjisToUtf8(document_->GetTitle()), "plan.dwg (3D) ");
  ASSERT_FALSE(documentHost_.titles.empty());
  EXPECT_EQ(documentHost_.titles.back(), "plan.dwg (3D) ");

  // The frame was asked for its 3D window; nothing closed it.
  EXPECT_TRUE(viewHost_.frame.Got(kWmRenderRequest, 5));
  EXPECT_FALSE(viewHost_.frame.Got(kWmClose, 0));
  // The default command runs again.
  ASSERT_NE(Manager().GetDefaultCommand(), nullptr);
  EXPECT_EQ(Manager().GetMainCommand(), nullptr);
  EXPECT_TRUE(Manager().IsIdle());
  // The journal holds the drawing: the handed-over files are gone.
  EXPECT_FALSE(FileExists(middle_.c_str()));
  EXPECT_FALSE(HasReadHandover());
}

// The entities the first 3D view of the drawing shows: the keys of its
// shading data once the view's build ran.
std::set<uint64_t> FirstViewEntities(CNARODoc& document) {
  EXPECT_TRUE(document.BuildShading(false));
  std::set<uint64_t> keys;
  if (const ShadingModel* model = FindModel(document.GetDatabase()))
    for (const auto& entry : model->entities) keys.insert(entry.first);
  return keys;
}

// The bundled example read in the window, saved, and opened again: the
// first 3D view of either shows the same entities under the same layer and
// mode-number flags.
TEST_F(DocumentCommandsTest, TheFirstViewOfAReadAndOfItsReopenedFileShowTheSameEntities) {
  const std::string handover = temp_.File("handover");
  std::filesystem::create_directories(handover);
  for (const char* name : {"vamo.ini", "office-2f.mid"})
    std::filesystem::copy_file(std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover/" + name,
                               handover + "/" + name);
  // As the program starts: the drawings keep their display flags through
  // the renderer; the conversion's tables are those shipped in the source
  // tree.
  InstallShadingRenderer();
  setenv("VAMO3D_BASE", (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str(), 1);
  SetPendingReadRequest(handover + "/vamo.ini", kReadModeNew, false);
  OpenDrawing();
  pump_.Pump();
  ASSERT_TRUE(messages_.BoxTextsUtf8().empty()) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  const std::set<uint64_t> read = FirstViewEntities(*document_);
  ASSERT_GT(read.size(), 100u);
  const std::string saved = temp_.File("office-2f.db");
  ASSERT_TRUE(document_->OnSaveDocument(saved.c_str()));

  CNARODoc* reopened = documents_->Open(saved.c_str());
  ASSERT_NE(reopened, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  const std::set<uint64_t> opened = FirstViewEntities(*reopened);
  EXPECT_EQ(opened.size(), read.size());
  EXPECT_TRUE(opened == read);
  uint8_t readLayers[kShadingLayerFlagCount], openedLayers[kShadingLayerFlagCount];
  GetLayerShadingFlags(&document_->GetDatabase(), readLayers);
  GetLayerShadingFlags(&reopened->GetDatabase(), openedLayers);
  EXPECT_TRUE(std::equal(std::begin(readLayers), std::end(readLayers), std::begin(openedLayers)));
  uint8_t readModes[kShadingModeFlagCount], openedModes[kShadingModeFlagCount];
  GetShadingModelMask(&document_->GetDatabase(), readModes);
  GetShadingModelMask(&reopened->GetDatabase(), openedModes);
  EXPECT_TRUE(std::equal(std::begin(readModes), std::end(readModes), std::begin(openedModes)));
}

TEST_F(DocumentCommandsTest, WithoutAJournalTheHandoverGoesAtTheNextSave) {
  SetDbNotBackup(1);
  SetPendingReadRequest(WriteHandover(), kReadModeNew, false);
  OpenDrawing();
  ASSERT_FALSE(JournalHoldsDrawing(document_->GetDatabase()));
  pump_.Pump();
  ASSERT_EQ(LiveLines(), 1);
  EXPECT_TRUE(FileExists(middle_.c_str())) << "nothing keeps the drawing yet";
  EXPECT_TRUE(document_->HoldsReadHandover());

  // A save that fails keeps the files; the first one that succeeds takes
  // them.
  EXPECT_FALSE(document_->OnSaveDocument(temp_.File("missing/plan.db").c_str()));
  EXPECT_TRUE(FileExists(middle_.c_str()));
  ASSERT_TRUE(document_->OnSaveDocument(temp_.File("plan.db").c_str()));
  EXPECT_FALSE(FileExists(middle_.c_str()));
  EXPECT_FALSE(document_->HoldsReadHandover());
  SetDbNotBackup(0);
}

TEST_F(DocumentCommandsTest, ADrawingClosedUnsavedLeavesTheHandedOverFiles) {
  SetDbNotBackup(1);
  SetPendingReadRequest(WriteHandover(), kReadModeNew, false);
  OpenDrawing();
  pump_.Pump();
  ASSERT_TRUE(document_->HoldsReadHandover());
  view_->OnDestroy();
  view_.reset();
  ASSERT_TRUE(documents_->Close(document_));
  EXPECT_TRUE(FileExists(middle_.c_str()));
  EXPECT_FALSE(HasReadHandover());
  SetDbNotBackup(0);
}

TEST_F(DocumentCommandsTest, AReadThatFailsConsumesNothing) {
  struct Case {
    const char* name;
    bool startupReadable;  // else the start-up file is missing
    const char* message;
    bool closesFrame;
    bool asks3D;
  } cases[] = {
      {"start-up file missing", false, "Vamo3DViewer起動用情報ファイルの読み込みに失敗しました", true, false},
      {"middle file missing", true, "変換中にエラーが発生しました", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string startup = WriteHandover();
    if (c.startupReadable) {
      // The start-up file names a middle file that is not there; the one
      // written stays untouched.
      WriteWholeFile(startup, "MiddleFilePath=" + temp_.path() +
                                  "/\nMiddleFileName=gone.mid\nZumenID=7\nZumenFileName=plan.dwg\nSheet1=1F\n");
      SetPendingReadRequest(startup, kReadModeNew, false);
    } else {
      SetPendingReadRequest(temp_.File("no-startup.txt"), kReadModeNew, false);
    }
    OpenDrawing();
    pump_.Pump();

    const std::vector<std::string> fails = messages_.FailTextsUtf8();
    EXPECT_NE(std::find(fails.begin(), fails.end(), c.message), fails.end()) << ::testing::PrintToString(fails);
    EXPECT_EQ(viewHost_.frame.Got(kWmClose, 0), c.closesFrame);
    EXPECT_EQ(viewHost_.frame.Got(kWmRenderRequest, 5), c.asks3D);
    EXPECT_EQ(LiveLines(), 0);
    EXPECT_TRUE(FileExists(middle_.c_str()));
    EXPECT_FALSE(HasReadHandover());
    EXPECT_FALSE(document_->HoldsReadHandover());
    EXPECT_TRUE(Manager().IsIdle());
    EXPECT_EQ(Manager().GetMainCommand(), nullptr);
  }
}

TEST_F(DocumentCommandsTest, AViewWithoutRequestStillAsksForThe3DWindow) {
  OpenDrawing();
  pump_.Pump();
  EXPECT_TRUE(viewHost_.frame.Got(kWmRenderRequest, 5));
  EXPECT_TRUE(Manager().IsIdle());
  EXPECT_TRUE(messages_.FailTextsUtf8().empty()) << ::testing::PrintToString(messages_.FailTextsUtf8());
}

TEST_F(DocumentCommandsTest, TheViewsIdsReachTheManagerWithTheDrawingCurrent) {
  RegisterCommandClass(kProbeCommandId, &PointProbeCommand::Create);
  OpenDrawing();
  pump_.Pump();
  ASSERT_TRUE(Manager().IsIdle());
  PointProbeLog().calls.clear();

  // Each id goes to the view as the frame routes it; then the queue runs.
  struct Step {
    uint32_t id;
    std::vector<std::string> calls;  // what the command saw
    bool running;                    // the probe is the main command after
  } script[] = {
      {static_cast<uint32_t>(kProbeCommandId), {"begin"}, true},  // command range: starts it
      {kCmdHideCommandBar, {"hidden"}, true},                     // 30827: the bar
      {kCmdShowCommandBar, {"shown"}, true},                      // 30826
      {31351, {}, true},                                          // mask toolbar: nothing to do yet
      {31205, {"execute"}, true},                                 // bar button: the execute step
      {31202, {"end cancelled"}, false},                          // bar button: cancel
      {static_cast<uint32_t>(kProbeCommandId), {"begin"}, true},
      {31112, {"end cancelled"}, false},  // step range: ends the running command
      {static_cast<uint32_t>(kProbeCommandId), {"begin"}, true},
      {static_cast<uint32_t>(kProbeCommandId), {"end cancelled"}, false},  // its own id ends it
  };
  for (const Step& s : script) {
    SCOPED_TRACE(s.id);
    PointProbeLog().calls.clear();
    EXPECT_EQ(view_->HandleWindowMessage(kWmCommand, s.id, 0), 1);
    pump_.Pump();
    EXPECT_EQ(PointProbeLog().calls, s.calls);
    const NaroCmd* main = Manager().GetMainCommand();
    EXPECT_EQ(main != nullptr && main->GetCommandId() == kProbeCommandId, s.running);
    EXPECT_EQ(Manager().IsIdle(), !s.running);
  }
  EXPECT_TRUE(PointProbeLog().alwaysCurrent);
}

TEST_F(DocumentCommandsTest, MenuStateComesFromTheManager) {
  RegisterCommandClass(kProbeCommandId, &PointProbeCommand::Create);
  // The inspector's row stands for a row without its class here.
  RegisterCommandClass(32386, nullptr);
  OpenDrawing();
  pump_.Pump();

  auto state = [this](uint32_t id) {
    CommandState s;
    s.enabled = true;
    EXPECT_TRUE(view_->OnUpdateCommand(id, s));
    return s;
  };
  // Idle: a registered command may start, a row without its class may not
  // (32386 is left without one), nor an id the table lacks; the cancel
  // step has nothing to cancel.
  EXPECT_EQ(state(kProbeCommandId), (CommandState{true, false}));
  EXPECT_EQ(state(31534), (CommandState{true, false}));
  EXPECT_EQ(state(32386), (CommandState{false, false}));
  EXPECT_EQ(state(31512), (CommandState{false, false}));
  EXPECT_EQ(state(31102), (CommandState{false, false}));

  view_->HandleWindowMessage(kWmCommand, kProbeCommandId, 0);
  pump_.Pump();
  EXPECT_EQ(state(kProbeCommandId), (CommandState{true, true})) << "the running command is ticked";
  EXPECT_EQ(state(31102), (CommandState{true, false}));
  // A row without its class answers that it cannot be used.
  view_->HandleWindowMessage(kWmCommand, 32386, 0);
  pump_.Pump();
  const std::vector<std::string> fails = messages_.FailTextsUtf8();
  EXPECT_NE(std::find(fails.begin(), fails.end(), "このコマンド(32386)は、現在使用できません。"), fails.end())
      << ::testing::PrintToString(fails);
  RegisterCommandClass(32386, &UCmd_T_DumpEntity3::CreateObject);
}

// Undo and redo of the Edit menu, through the view: the read's step is
// taken back and brought again, the running command ends first; the purge
// leaves nothing to undo. Each is enabled only while it has a step.
TEST_F(DocumentCommandsTest, UndoAndRedoTakeTheReadBackAndBringItAgain) {
  RegisterCommandClass(kProbeCommandId, &PointProbeCommand::Create);
  SetPendingReadRequest(WriteHandover(), kReadModeNew, false);
  OpenDrawing();
  pump_.Pump();
  ASSERT_EQ(LiveLines(), 1);
  documentHost_.enables.clear();
  documentHost_.focuses = 0;
  auto enabled = [this](uint32_t id) {
    CommandState s;
    s.enabled = true;
    EXPECT_TRUE(view_->OnUpdateCommand(id, s));
    EXPECT_FALSE(s.checked);
    return s.enabled;
  };
  struct Step {
    uint32_t id;  // 0: only the states
    int lines;
    bool undo, redo, purge;
  } script[] = {
      {0, 1, true, false, true},       {30901, 0, false, true, true}, {30902, 1, true, false, true},
      {30901, 0, false, true, true},   {30902, 1, true, false, true}, {30903, 1, false, false, false},
      {30901, 1, false, false, false},
  };
  for (const Step& s : script) {
    SCOPED_TRACE(s.id);
    if (s.id != 0) {
      // A command waits for its input meanwhile: it ends cancelled first.
      view_->HandleWindowMessage(kWmCommand, kProbeCommandId, 0);
      pump_.Pump();
      ASSERT_FALSE(Manager().IsIdle());
      PointProbeLog().calls.clear();
      EXPECT_EQ(view_->HandleWindowMessage(kWmCommand, s.id, 0), 1);
      pump_.Pump();
      EXPECT_EQ(PointProbeLog().calls, (std::vector<std::string>{"end cancelled"}));
      EXPECT_TRUE(Manager().IsIdle());
    }
    EXPECT_EQ(LiveLines(), s.lines);
    EXPECT_EQ(enabled(30901), s.undo);
    EXPECT_EQ(enabled(30902), s.redo);
    EXPECT_EQ(enabled(30903), s.purge);
  }
  EXPECT_EQ(documentHost_.focuses, 6);
  // Only the purge disabled the main window, around its work.
  EXPECT_EQ(documentHost_.enables, (std::vector<bool>{false, true}));
  // The ids of the range without a command are disabled and go on.
  EXPECT_FALSE(enabled(30950));
  EXPECT_EQ(view_->HandleWindowMessage(kWmCommand, 30950, 0), 0);
}

// The undo button's list: the steps newest first; its third entry ends the
// running command and undoes three steps at once. The redo list then
// brings two of them back.
TEST_F(DocumentCommandsTest, HistoryListsUndoAndRedoTheChosenNumberOfSteps) {
  RegisterCommandClass(kProbeCommandId, &PointProbeCommand::Create);
  OpenDrawing();
  pump_.Pump();
  Database& db = document_->GetDatabase();
  db.PushCurrent(nullptr);
  for (const char* name : {"a", "b", "c", "d"}) {
    ASSERT_EQ(db.BeginCommand(name), 1);
    history_test::CommitNew(1.0, kClassLineEntity);
    db.EndCommand(0);
  }
  db.PopCurrent();
  ASSERT_EQ(LiveLines(), 4);
  view_->HandleWindowMessage(kWmCommand, kProbeCommandId, 0);
  pump_.Pump();
  ASSERT_FALSE(Manager().IsIdle());
  PointProbeLog().calls.clear();

  // Dismissed: nothing happens.
  EXPECT_TRUE(view_->OnToolbarEvent(ToolbarEvent::kDropDown, 30901, (int64_t{40} << 32) | 30));
  ASSERT_EQ(documentHost_.lists.size(), 1u);
  EXPECT_EQ(documentHost_.lists[0].names, (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_TRUE(documentHost_.lists[0].undo);
  EXPECT_EQ(documentHost_.lists[0].x, 30);
  EXPECT_EQ(documentHost_.lists[0].y, 40);
  EXPECT_EQ(LiveLines(), 4);
  EXPECT_FALSE(Manager().IsIdle());

  documentHost_.historyChoice = 3;
  EXPECT_TRUE(view_->OnToolbarEvent(ToolbarEvent::kDropDown, 30901, 0));
  pump_.Pump();
  EXPECT_EQ(LiveLines(), 1);
  EXPECT_EQ(PointProbeLog().calls, (std::vector<std::string>{"end cancelled"}));
  EXPECT_TRUE(Manager().IsIdle());

  documentHost_.historyChoice = 2;
  EXPECT_TRUE(view_->OnToolbarEvent(ToolbarEvent::kDropDown, 30902, 0));
  pump_.Pump();
  ASSERT_EQ(documentHost_.lists.size(), 3u);
  EXPECT_EQ(documentHost_.lists[2].names, (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_FALSE(documentHost_.lists[2].undo);
  EXPECT_EQ(LiveLines(), 3);
  // Another id of the range has no list.
  EXPECT_TRUE(view_->OnToolbarEvent(ToolbarEvent::kDropDown, 30903, 0));
  EXPECT_EQ(documentHost_.lists.size(), 3u);
}

// Without a raster underlay its two commands fail with their message; the
// rubber bands' previews go off and on; the screen-tab check and the blink
// reach every view.
TEST_F(DocumentCommandsTest, RasterRubberAndViewRelayCommands) {
  OpenDrawing();
  pump_.Pump();
  auto state = [this](uint32_t id) {
    CommandState s;
    s.enabled = true;
    EXPECT_TRUE(view_->OnUpdateCommand(id, s));
    return s;
  };
  for (uint32_t id : {30914u, 30916u}) {
    messages_.Clear();
    EXPECT_FALSE(state(id).enabled) << id;
    EXPECT_EQ(document_->OnDocumentCommand(static_cast<int>(id)), 0);
    EXPECT_EQ(messages_.FailTextsUtf8(), std::vector<std::string>{"ラスタデータが読み込まれていません"});
  }
  EXPECT_EQ(state(30917), (CommandState{true, true}));
  EXPECT_EQ(document_->OnDocumentCommand(30917), 1);
  EXPECT_EQ(document_->GetDatabase().Views().LimitRubber(), 0);
  EXPECT_EQ(state(30917), (CommandState{true, false}));
  EXPECT_EQ(document_->OnDocumentCommand(30917), 1);
  EXPECT_EQ(document_->GetDatabase().Views().LimitRubber(), 1);

  pump_.steps.clear();
  EXPECT_EQ(document_->OnDocumentCommand(30915), 1);
  pump_.Pump();
  EXPECT_EQ(pump_.steps, std::vector<int>{30824});
  for (uint32_t id : {30915u, 30921u, 30922u}) EXPECT_TRUE(state(id).enabled) << id;
  // Each is an item of the menu of a drawing.
  for (uint32_t id : {30903u, 30914u, 30915u, 30916u, 30917u, 30921u, 30922u}) {
    bool found = false;
    for (const MenuPopup& popup : MainFrameMenu(true))
      for (const MenuItem& item : popup.items) found = found || item.id == id;
    EXPECT_TRUE(found) << id;
  }
}

TEST_F(DocumentCommandsTest, RasterEditModeNoticeOnlyWhenSwitchedOnAndUntilIgnored) {
  OpenDrawing();
  pump_.Pump();
  Database& db = document_->GetDatabase();
  ASSERT_EQ(db.File().NewRasterState(0), 0);
  ASSERT_NE(db.File().Raster(), nullptr);
  CommandState s;
  s.enabled = false;
  EXPECT_TRUE(view_->OnUpdateCommand(30916, s));
  EXPECT_EQ(s, (CommandState{true, false}));
  EXPECT_EQ(document_->OnDocumentCommand(30916), 1);
  EXPECT_EQ(db.File().Raster()->GetEditMode(), 1);
  ASSERT_EQ(documentHost_.notices.size(), 1u);
  EXPECT_EQ(documentHost_.notices[0].rfind("ラスタ編集モードへの変更|ラスタ編集モードに入ります。", 0), 0u);
  EXPECT_TRUE(view_->OnUpdateCommand(30916, s));
  EXPECT_TRUE(s.checked);
  // Twice: back as before, and no notice on the way off.
  EXPECT_EQ(document_->OnDocumentCommand(30916), 1);
  EXPECT_EQ(db.File().Raster()->GetEditMode(), 0);
  EXPECT_EQ(documentHost_.notices.size(), 1u);
  documentHost_.noticeDontShowAgain = true;
  EXPECT_EQ(document_->OnDocumentCommand(30916), 1);
  EXPECT_EQ(document_->OnDocumentCommand(30916), 1);
  EXPECT_EQ(document_->OnDocumentCommand(30916), 1);
  EXPECT_EQ(documentHost_.notices.size(), 2u) << "not again once it is to be ignored";
  int ignore = 0;
  EXPECT_TRUE(GetIniInt("IgnoreRasterEditMode", ignore));
  EXPECT_EQ(ignore, 1);
}

TEST(RasterEditNoticeTest, AdviceWhenThePaperHasABitTheRasterLacks) {
  const std::string advice = "ラスタ編集時は用紙色を黒に変更することをお勧めします";
  const struct Case {
    uint32_t paper, raster;
    bool advised;
  } kCases[] = {
      {0x000000, 0xFFFFFF, false}, {0xFFFFFF, 0x000000, true}, {0x00FF00, 0x00FFFF, false}, {0x0000FF, 0x00FF00, true}};
  for (const Case& c : kCases) {
    const std::string text = SjisToUtf8(RasterEditNoticeText(c.paper, c.raster));
    EXPECT_EQ(text.find(advice) != std::string::npos, c.advised) << std::hex << c.paper << " " << c.raster;
    EXPECT_EQ(text.rfind("ラスタ編集モードに入ります。\r\n", 0), 0u);
  }
}

TEST_F(DocumentCommandsTest, ADrawingWithoutStepsHasNothingToUndoOrRedo) {
  OpenDrawing();
  pump_.Pump();
  for (uint32_t id : {30901u, 30902u, 30903u}) {
    CommandState s;
    s.enabled = true;
    EXPECT_TRUE(view_->OnUpdateCommand(id, s));
    EXPECT_FALSE(s.enabled) << id;
  }
}

TEST_F(DocumentCommandsTest, ClosingEndsTheRunningCommandThroughTheView) {
  RegisterCommandClass(kProbeCommandId, &PointProbeCommand::Create);
  OpenDrawing();
  pump_.Pump();
  view_->HandleWindowMessage(kWmCommand, kProbeCommandId, 0);
  pump_.Pump();
  PointProbeLog().calls.clear();
  EXPECT_TRUE(document_->SaveModified());
  EXPECT_EQ(PointProbeLog().calls, (std::vector<std::string>{"end cancelled"}));
  EXPECT_TRUE(Manager().IsIdle());
  EXPECT_TRUE(PointProbeLog().alwaysCurrent);
}

TEST_F(DocumentCommandsTest, ThePartLibraryRebuildRunsFromTheMenuOfADrawing) {
  const auto inMenu = [](bool document) {
    for (const MenuPopup& popup : MainFrameMenu(document))
      for (const MenuItem& item : popup.items)
        if (item.id == kCmdUpdatePartLibraries) return true;
    return false;
  };
  EXPECT_TRUE(inMenu(true));
  EXPECT_FALSE(inMenu(false));

  CommandRouter commands;
  CNARODoc* active = nullptr;
  AddUpdateIndexCommand(commands, [&active] { return active; });
  EXPECT_FALSE(commands.Update(kCmdUpdatePartLibraries).enabled) << "no drawing";
  OpenDrawing();
  pump_.Pump();
  active = document_;
  EXPECT_TRUE(commands.Update(kCmdUpdatePartLibraries).enabled);

  // Chosen, the command starts in the drawing's view and shows its dialog;
  // cancelled, it ends without a rebuild.
  pump_.steps.clear();
  EXPECT_TRUE(commands.OnCommand(kCmdUpdatePartLibraries));
  pump_.Pump();
  ASSERT_FALSE(pump_.steps.empty());
  EXPECT_EQ(pump_.steps.front(), static_cast<int>(kCmdUpdatePartLibraries));
  EXPECT_EQ(RecordedUpdateIndex().calls, 1);
  EXPECT_TRUE(Manager().IsIdle());
  EXPECT_TRUE(messages_.FailTextsUtf8().empty()) << ::testing::PrintToString(messages_.FailTextsUtf8());
}

// One item being updated: what the managers said of it.
class NotedItem : public ToolbarItemUI {
 public:
  NotedItem(int id, ToolbarCombo* combo) : id_(id), combo_(combo) {}
  int Id() const override { return id_; }
  void Enable(bool on) override { enabled = on; }
  void SetCheck(bool on) override { checked = on; }
  void SetText(const std::string& value) override { text = SjisToUtf8(value); }
  ToolbarCombo* Combo() override { return combo_; }
  bool enabled = true;
  bool checked = false;
  std::string text;

 private:
  int id_;
  ToolbarCombo* combo_;
};

TEST_F(DocumentCommandsTest, TheToolBarsEventsAndUpdatesReachTheManagersThroughTheView) {
  OpenDrawing();
  pump_.Pump();
  ASSERT_TRUE(Manager().IsIdle());
  const auto send = [&](ToolbarEvent event, uint32_t id, int64_t data) {
    EXPECT_TRUE(view_->OnToolbarEvent(event, id, data)) << id;
    pump_.Pump();
  };
  const auto update = [&](uint32_t id, ToolbarCombo* combo) {
    NotedItem item(static_cast<int>(id), combo);
    EXPECT_TRUE(view_->OnUpdateToolbarItem(item)) << id;
    return item;
  };

  // The reform bar's length pitch: its list, a typed pitch and its text.
  ListedCombo lengths;
  send(ToolbarEvent::kFillCombo, 31321, reinterpret_cast<intptr_t>(static_cast<ToolbarCombo*>(&lengths)));
  ASSERT_EQ(lengths.rows.size(), 6u);
  for (const std::string& row : lengths.rows) EXPECT_EQ(row.substr(row.size() - 2), "mm") << row;
  const std::string typed = "37";
  send(ToolbarEvent::kComboEdit, 31321, reinterpret_cast<intptr_t>(&typed));
  EXPECT_EQ(update(31321, &lengths).text, "37mm");

  // The setting bar's line pattern: its list, a row chosen and its text.
  ListedCombo patterns;
  send(ToolbarEvent::kFillCombo, 31402, reinterpret_cast<intptr_t>(static_cast<ToolbarCombo*>(&patterns)));
  ASSERT_EQ(patterns.rows.size(), 33u);
  EXPECT_EQ(patterns.rows[0], "0: レイヤーラインパターン");
  send(ToolbarEvent::kComboSelect, 31402, 2);
  EXPECT_EQ(Manager().GetCurLinePattern(), 2);
  EXPECT_EQ(update(31402, &patterns).text.substr(0, 3), "2: ");

  // A search button without a running getter: disabled, not checked, as
  // the frame's update pass sees it.
  CommandState state;
  state.enabled = true;
  ASSERT_TRUE(view_->OnUpdateCommand(31301, state));
  EXPECT_FALSE(state.enabled);
  EXPECT_FALSE(state.checked);
  // Ids outside the managers' ranges are not the drop-downs' update.
  NotedItem other(31500, nullptr);
  EXPECT_FALSE(view_->OnUpdateToolbarItem(other));
  EXPECT_FALSE(Manager().GetDatabase().IsCurrentOrStacked());
}

}  // namespace
