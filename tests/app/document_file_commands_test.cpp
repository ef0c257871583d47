// The document commands on a whole drawing: the file dialogs of the read,
// the write and the template export (what is stored, which command starts),
// the base point the write asks the 2D application for, the dimension
// defaults as an undo step, renumbering, the origin axes, the model-number
// list, the drawing's properties and the blink relay to every view window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "app/document_commands.h"
#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/qt_document_dialogs.h"
#include "commands/cmd_manager.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/handover_data.h"
#include "document/screen_tables.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/app/app_test_support.h"
#include "tests/app/point_probe_command.h"
#include "tests/support/temp_folder.h"

namespace {

// The commands the document started, in order, with the file each found.
struct FileCommandsStarted {
  int id;
  std::string file;
  // Comparing whole records lets a test check the id and the file of every logged start with a
  // single vector comparison.
  bool operator==(const FileCommandsStarted&) const = default;
};
// One log serves the whole process, because the probe factory is a plain function with no fixture
// to reach. It outlives each test, so SetUp empties it and loops over cases empty it again.
std::vector<FileCommandsStarted>& FileCommandsLog() {
  static std::vector<FileCommandsStarted> log;
  return log;
}
// The id is a template argument because a factory takes no parameters. Each instantiation is a
// separate function whose address can be registered, and it knows which command it stands for.
template <int Id>
NaroCmd* FileCommandsProbe() {
  Database* db = GetCurrentDatabase();
  // The file is noted when the command is created, so the log proves that the path was already
  // stored in the drawing before the export started. A start with no current drawing is logged as
  // a readable text instead of dereferencing null.
  FileCommandsLog().push_back({Id, db ? db->File().ExternalFile() : std::string("(no drawing)")});
  return new PointProbeCommand();
}

// Stands in for the user: a test sets the answers beforehand, and the host records what the
// document showed or asked. An unset path, base answer or property edit, or a false measureOk,
// plays a cancel.
class FileCommandsHost : public DocumentHost {
 public:
  void EnableMainWindow(bool enable) override { enables.push_back(enable); }
  std::string CommandName(int) override { return "New"; }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
  bool RunFileDialog(DocumentFileDialog& dialog) override {
    // The copy is taken before the answer is written in, so the list holds what the document
    // proposed and not what was chosen. Cancelled dialogs are recorded too.
    dialogs.push_back(dialog);
    if (!chosenPath) return false;
    dialog.path = *chosenPath;
    // This folder differs from the default /data/ and from the folders the tests store themselves,
    // so a check can tell where a folder came from.
    dialog.lastFolder = "/plans/out";
    dialog.filterIndex = chosenFilter;
    return true;
  }
  bool RunMeasureSizeDialog(MeasureSizeRecord* block) override {
    shownMeasure = *block;
    if (!measureOk) return false;
    // Only this one field changes on an accept, so finding 7.5 in the drawing shows that the
    // edited block was written back.
    block->arrow_w = 7.5;
    return true;
  }
  bool RunPropertyDialog(DrawingPropertyForm& form) override {
    shownForm = form;
    // An empty function means cancel. Otherwise the function edits the form in place, after the
    // untouched form was copied for the checks.
    if (!propertyEdit) return false;
    propertyEdit(form);
    return true;
  }
  void ShowModelNumbers(const std::vector<ModelNumberRow>& rows) override { listed = rows; }
  bool AskBasePoint(int32_t number, std::string* answer) override {
    // The number is recorded before the answer is looked at, so a question that fails still counts
    // as asked.
    askedNumbers.push_back(number);
    if (!baseAnswer) return false;
    *answer = *baseAnswer;
    return true;
  }

  std::vector<DocumentFileDialog> dialogs;
  std::optional<std::string> chosenPath;
  int chosenFilter = 1;
  bool measureOk = false;
  MeasureSizeRecord shownMeasure{};
  std::function<void(DrawingPropertyForm&)> propertyEdit;
  DrawingPropertyForm shownForm;
  std::vector<ModelNumberRow> listed;
  std::optional<std::string> baseAnswer;
  std::vector<int32_t> askedNumbers;
  std::vector<bool> enables;
};

class DocumentFileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process-wide state is cleared before this test installs its own message backend, settings
    // and command classes, so nothing from an earlier test takes part.
    ResetProcessState();
    SetMessageBackend(&messages_);
    // Settings go to a temporary home. The folders and file types that the commands store then
    // start out absent and do not carry over to the next test.
    SetSettingsHomeForTest(temp_.File("home").c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    // The read and write dialogs are expected to start in this folder as long as no chosen folder
    // has been stored for them.
    RegCtrl::SetRegString(4, "/data/");
    SetSoftwareType(5);
    // The program's classes are registered first, so that the probe registered after them is the
    // one that answers for the VRML export id.
    RegisterCommandClasses();
    // The VRML export as a probe: it notes the file it finds.
    RegisterCommandClass(kCmdExportVrmlFile, &FileCommandsProbe<kCmdExportVrmlFile>);
    FileCommandsLog().clear();
    documents_ = std::make_unique<DrawingDocuments>(host_);
    document_ = documents_->New();
    // A fatal failure here keeps the test body from running with a null document_. The box texts
    // are printed because they may tell why no drawing was made.
    ASSERT_NE(document_, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
    // Messages from creating the drawing are dropped, so the box counts in the tests cover only
    // the commands they run.
    messages_.Clear();
  }
  void TearDown() override {
    // The documents go first, while the message backend and the other process state they may use
    // are still in place. document_ points into them and must not be used afterwards.
    documents_.reset();
    ResetProcessState();
  }

  // As the view runs it: with the drawing current.
  int Run(int id) {
    document_->MakeCurrent();
    const int answer = document_->OnDocumentCommand(id);
    document_->ReleaseCurrent(false, true);
    return answer;
  }
  CommandState State(int id) {
    // Both fields start opposite to what an enabled, unchecked command reports. An update handler
    // that leaves either one unset therefore fails the comparison with {true, false}.
    CommandState state;
    state.enabled = false;
    state.checked = true;
    document_->OnUpdateDocumentCommand(id, state);
    return state;
  }
  Database& Db() { return document_->GetDatabase(); }
  // The commands the document asked to start: those with a class, and
  // those the command table lacks, which the manager reports by id.
  std::vector<int> Started() {
    std::vector<int> ids;
    // Logged starts come first and reported ones after them, so the order between the two groups
    // is lost. The tests expect at most one start per run, where this does not matter.
    for (const FileCommandsStarted& s : FileCommandsLog()) ids.push_back(s.id);
    for (const std::string& text : messages_.FailTextsUtf8()) {
      const std::string lead = "このコマンド(";
      // The text must begin with the lead, which ends in an opening parenthesis, and the digits
      // after it are the id. With "1234)" following, stoi reads 1234 and stops at the parenthesis;
      // without a digit there it would throw.
      if (text.rfind(lead, 0) == 0) ids.push_back(std::stoi(text.substr(lead.size())));
    }
    return ids;
  }

  // Members are destroyed in reverse order, so the host, the messages and the temporary folder all
  // outlive the documents that refer to them.
  TempFolder temp_;
  RecordingMessages messages_;
  FileCommandsHost host_;
  std::unique_ptr<DrawingDocuments> documents_;
  CNARODoc* document_ = nullptr;
};

// The mixed spellings .DXF and .Wrl show that the type is matched without regard to case. A name
// without a type, or with one that has no export such as .db, gives the error box.
TEST_F(DocumentFileCommandsTest, TheWriteStartsTheExportOfTheNamesTypeOrSaysItCannotWriteIt) {
  const std::string cannot = "選択されたファイルへの書き込みはできません。";
  const struct Case {
    const char* path;
    int command;  // 0: none started, the error box instead
  } kCases[] = {
      // The DWG, DXF and DWF exports are not in the command table: their
      // start is reported (the path stays stored).
      {"/out/plan.dwg", kCmdExportDwg},
      {"/out/plan.DXF", kCmdExportDxf},
      {"/out/plan.Wrl", kCmdExportVrmlFile},
      {"/out/plan.dwf", kCmdExportDwf},
      {"/out/plan", 0},
      {"/out/plan.db", 0},
  };
  // A readable base point keeps the base-point warning away, so a box seen below can only come
  // from the export itself.
  host_.baseAnswer = "BASE:0,0,0";
  for (const Case& c : kCases) {
    FileCommandsLog().clear();
    messages_.Clear();
    host_.chosenPath = c.path;
    // The answer is 1 even when the type cannot be written: it tells that a file was chosen, not
    // that an export started. A cancelled dialog answers 0.
    EXPECT_EQ(Run(kCmdWriteToFile), 1) << c.path;
    EXPECT_EQ(Db().File().ExternalFile(), c.path) << "the path stays stored either way";
    if (c.command != 0) {
      EXPECT_EQ(Started(), std::vector<int>{c.command}) << c.path;
      EXPECT_TRUE(messages_.BoxTextsUtf8().empty()) << c.path;
    } else {
      EXPECT_TRUE(Started().empty()) << c.path;
      ASSERT_EQ(messages_.Boxes().size(), 1u) << c.path;
      EXPECT_EQ(messages_.Boxes()[0].kind, BoxKind::Error);
      EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "保存");
      EXPECT_EQ(messages_.BoxTextsUtf8()[0], cannot);
    }
  }
  // Its dialog: a save without file types, starting in the data folder.
  const DocumentFileDialog& shown = host_.dialogs.front();
  EXPECT_TRUE(shown.save);
  EXPECT_EQ(shown.filter, "|");
  EXPECT_TRUE(shown.defaultExtension.empty());
  // The first dialog opened before any write folder was stored, hence the default folder.
  EXPECT_EQ(shown.folder, "/data/");
  EXPECT_EQ(shown.filterIndex, 1);
  EXPECT_EQ(SjisToUtf8(shown.title), "ファイルに保存");
  // The next write starts where the last one chose.
  EXPECT_EQ(host_.dialogs.back().folder, "/plans/out");
}

// The answer has two forms: BASE: followed by comma-separated numbers, or ERROR: followed by a
// text that is shown as the warning without its prefix. No answer at all gives a fixed warning.
TEST_F(DocumentFileCommandsTest, TheBasePointComesFromTheAnswerAndEveryFailureOnlyWarns) {
  const std::string noAnswer = "２Ｄの基準原点が取得できませんでした。";
  const struct Case {
    std::optional<std::string> answer;
    std::vector<std::string> warnings;
    double x, y, third;  // the base point after (starting from 9, 9, 9)
  } kCases[] = {
      {"BASE:1.5,-2.25,3", {}, 1.5, -2.25, 3},
      {"BASE:4", {}, 4, 0, 0},  // numbers that cannot be read are 0
      {Jp("ERROR:図面がありません"), {"図面がありません"}, 9, 9, 9},
      {std::nullopt, {noAnswer}, 9, 9, 9},
  };
  // The 42 is the drawing number that must reach the host when the base point is asked for.
  Db().SetDrawingInfo(42, "C:\\plans\\", "plan.dwg", {});
  for (const Case& c : kCases) {
    messages_.Clear();
    FileCommandsLog().clear();
    host_.askedNumbers.clear();
    // Starting from 9 separates a coordinate that was set to 0 from one left alone: "BASE:4" ends
    // as 4, 0, 0, while a failed answer leaves 9, 9, 9.
    Db().Handover().BasePointX() = Db().Handover().BasePointY() = Db().Handover().BasePointThird() = 9;
    host_.baseAnswer = c.answer;
    host_.chosenPath = "/out/model.wrl";
    EXPECT_EQ(Run(kCmdWriteToFile), 1);
    EXPECT_EQ(host_.askedNumbers, std::vector<int32_t>{42});
    EXPECT_EQ(messages_.BoxTextsUtf8(), c.warnings) << SjisToUtf8(c.answer.value_or("(none)"));
    for (const auto& box : messages_.Boxes()) {
      EXPECT_EQ(box.kind, BoxKind::Warning);
      EXPECT_EQ(SjisToUtf8(box.caption), "基準原点");
    }
    EXPECT_EQ(Db().Handover().BasePointX(), c.x);
    EXPECT_EQ(Db().Handover().BasePointY(), c.y);
    EXPECT_EQ(Db().Handover().BasePointThird(), c.third);
    // The VRML export starts whatever the base point's outcome, on the file.
    EXPECT_EQ(Started(), std::vector<int>{kCmdExportVrmlFile});
    EXPECT_EQ(FileCommandsLog(), (std::vector<FileCommandsStarted>{{kCmdExportVrmlFile, "/out/model.wrl"}}));
    // The probe waits for input; without a view nothing else ends it (its
    // own id does).
    document_->MakeCurrent();
    (void)document_->GetCmdManager().StartCommand(kCmdExportVrmlFile, 1);
    document_->ReleaseCurrent(false, false);
  }
}

TEST_F(DocumentFileCommandsTest, ACancelledDialogChangesNothingAndAnswersZero) {
  // Values are stored beforehand, so that a cancel which overwrote them would show.
  SetSmp2String("ReadFileFolder", "/kept/read");
  SetSmp2Int("ReadFileExtIndex", 15);
  Db().File().ExternalFile() = "/before.dxf";
  host_.chosenPath.reset();
  for (int id : {kCmdReadDrawingFile, kCmdWriteToFile, kCmdExportTemplate}) {
    EXPECT_EQ(Run(id), 0) << id;
    EXPECT_EQ(Db().File().ExternalFile(), "/before.dxf") << id;
  }
  EXPECT_TRUE(Started().empty());
  EXPECT_TRUE(host_.askedNumbers.empty()) << "no base point is asked for a write not made";
  std::string folder;
  EXPECT_TRUE(GetSmp2CString("ReadFileFolder", folder));
  EXPECT_EQ(folder, "/kept/read");
  // Nothing stored a write folder before, so the lookup itself must fail; a cancelled write may
  // not even create the entry.
  EXPECT_FALSE(GetSmp2CString("WriteFileFolder", folder));
}

TEST_F(DocumentFileCommandsTest, TheReadStartsOnlyOnA2DDrawingFileAndKeepsTheChosenFolderAndType) {
  const struct Case {
    const char* path;
    int filter;
    bool started;
    // The stored type follows from the filter chosen, not from the name: filter 1 stores 15 for
    // the .dxf as well, although no read starts for it.
    int storedType;
  } kCases[] = {
      {"/in/a.pvb", 1, true, 15},
      {"/in/b.VMO", 1, true, 15},
      {"/in/c.dxf", 1, false, 15},  // not a 2D drawing file: nothing is read
      {"/in/d.pvn", 2, true, 0},    // a filter outside the list stores type 0
  };
  for (const Case& c : kCases) {
    FileCommandsLog().clear();
    messages_.Clear();
    host_.chosenPath = c.path;
    host_.chosenFilter = c.filter;
    // As with the write, 1 means that a file was chosen. The .dxf case answers 1, keeps its path
    // and starts nothing.
    EXPECT_EQ(Run(kCmdReadDrawingFile), 1) << c.path;
    EXPECT_EQ(Started(), c.started ? std::vector<int>{kCmdRead2DFile} : std::vector<int>{}) << c.path;
    EXPECT_EQ(Db().File().ExternalFile(), c.path);
    // The start value -1 is none of the expected types, so a lookup that left it unchanged would
    // be noticed.
    int type = -1;
    EXPECT_TRUE(GetSmp2Int("ReadFileExtIndex", type));
    EXPECT_EQ(type, c.storedType) << c.path;
    std::string folder;
    EXPECT_TRUE(GetSmp2CString("ReadFileFolder", folder));
    EXPECT_EQ(folder, "/plans/out");
  }
  const DocumentFileDialog& first = host_.dialogs.front();
  EXPECT_FALSE(first.save);
  // The text holds one label and its patterns, closed by two bars. Only index 1 names an entry,
  // which is why the case with filter 2 counts as outside the list.
  EXPECT_EQ(SjisToUtf8(first.filter), "Ｖａｍｏファイル (*.pvb;*.pvn;*.vmo)|*.pvb; *.pvn; *.vmo||");
  EXPECT_EQ(first.folder, "/data/");
  // The type stored last chose the filter; an unknown one gives the first.
  EXPECT_EQ(host_.dialogs[1].filterIndex, 1);
  EXPECT_EQ(host_.dialogs.back().filterIndex, 1);
}

TEST_F(DocumentFileCommandsTest, TheTemplateExportStartsInTheOpenFolderAndStoresNoFolder) {
  SetSmp2String("OpenFileFolder", "/templates");
  host_.chosenPath = "/templates/frame.frm";
  EXPECT_EQ(Run(kCmdExportTemplate), 1);
  EXPECT_EQ(Started(), std::vector<int>{kCmdExportTemplateFile});
  EXPECT_EQ(Db().File().ExternalFile(), "/templates/frame.frm");
  ASSERT_EQ(host_.dialogs.size(), 1u);
  EXPECT_EQ(host_.dialogs[0].folder, "/templates");
  EXPECT_EQ(host_.dialogs[0].defaultExtension, "frm");
  EXPECT_TRUE(host_.dialogs[0].save);
  std::string folder;
  // The host returned /plans/out as the last folder, so finding /templates here proves that the
  // export does not write the chosen folder back.
  EXPECT_TRUE(GetSmp2CString("OpenFileFolder", folder));
  EXPECT_EQ(folder, "/templates");
}

TEST_F(DocumentFileCommandsTest, DimensionDefaultsAreOneUndoStepAndACancelKeepsThem) {
  MeasureSizeRecord before{};
  Db().GetMeasureSize(&before);
  host_.measureOk = false;
  // A cancel answers 1 here, unlike the file dialogs, so the unchanged block and not the answer
  // shows that nothing was stored.
  EXPECT_EQ(Run(kCmdDimensionDefaults), 1);
  MeasureSizeRecord now{};
  Db().GetMeasureSize(&now);
  EXPECT_EQ(now.arrow_w, before.arrow_w);
  EXPECT_EQ(host_.shownMeasure.arrow_h, before.arrow_h) << "the dialog shows the drawing's block";
  // Counted after the cancelled run, so the difference checked below belongs to the accepted one
  // alone.
  const int undo = Db().History().UndoCount();

  host_.measureOk = true;
  EXPECT_EQ(Run(kCmdDimensionDefaults), 1);
  Db().GetMeasureSize(&now);
  EXPECT_EQ(now.arrow_w, 7.5);
  EXPECT_EQ(Db().History().UndoCount(), undo + 1);
  std::vector<std::string> names;
  // The undo names are asked through a static function that takes no drawing, so the drawing has
  // to be current for the call.
  document_->MakeCurrent();
  (void)Database::GetUndoCommandNames(1, &names);
  document_->ReleaseCurrent(false, false);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(SjisToUtf8(names[0]), "寸法線のデフォルト値...");
}

TEST_F(DocumentFileCommandsTest, RenumberingAsksFirstAndRunsWithTheMainWindowDisabled) {
  const struct Case {
    int answer;
    // The calls expected on the main window: none after a cancel, and after OK first disabled,
    // then enabled again. A missing second call would leave the window locked.
    std::vector<bool> enables;
  } kCases[] = {{kIdCancel, {}}, {kIdOk, {false, true}}};
  for (const Case& c : kCases) {
    messages_.Clear();
    host_.enables.clear();
    // The answer must be queued before the command runs, because the question is asked inside Run.
    messages_.ScriptAnswers({c.answer});
    EXPECT_EQ(Run(kCmdRenumberEntities), 1);
    ASSERT_EQ(messages_.Boxes().size(), 1u);
    EXPECT_EQ(messages_.Boxes()[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "要素番号の付け直し");
    EXPECT_EQ(host_.enables, c.enables) << c.answer;
    ASSERT_FALSE(messages_.MessageBarUtf8().empty());
    // The command's name has to be in the last message-bar text in both cases, so a cancelled
    // renumbering is reported there as well.
    EXPECT_NE(messages_.MessageBarUtf8().back().find("[要素番号の付け直し]"), std::string::npos);
  }
}

TEST_F(DocumentFileCommandsTest, TheOriginAxesSwitchAndTheirCheckMark) {
  // The start state is read instead of assumed. The test then switches twice and expects to be
  // back where it began.
  const int shown = Db().Tables().AxesShown();
  EXPECT_EQ(State(kCmdOriginalSizes), (CommandState{true, shown != 0}));
  EXPECT_EQ(Run(kCmdOriginalSizes), 1);
  EXPECT_EQ(Db().Tables().AxesShown(), shown ? 0 : 1);
  EXPECT_EQ(State(kCmdOriginalSizes), (CommandState{true, shown == 0}));
  EXPECT_EQ(Run(kCmdOriginalSizes), 1);
  EXPECT_EQ(Db().Tables().AxesShown(), shown);
  for (int id : {kCmdDimensionDefaults, kCmdReadDrawingFile, kCmdWriteToFile, kCmdRenumberEntities, kCmdExportTemplate,
                 kCmdModelNumberList, kCmdDrawingProperties})
    EXPECT_EQ(State(id), (CommandState{true, false})) << id;
  // Each is an item of the menu of a drawing.
  for (int id : {kCmdDimensionDefaults, kCmdReadDrawingFile, kCmdWriteToFile, kCmdRenumberEntities, kCmdOriginalSizes,
                 kCmdExportTemplate, kCmdModelNumberList, kCmdDrawingProperties}) {
    bool found = false;
    // The search runs over every popup and keeps a hit once found, so it does not matter which
    // menu holds the item.
    for (const MenuPopup& popup : MainFrameMenu(true))
      for (const MenuItem& item : popup.items) found = found || item.id == static_cast<uint32_t>(id);
    EXPECT_TRUE(found) << id;
  }
}

TEST_F(DocumentFileCommandsTest, TheModelNumberListCountsViewsAndEntitiesOfNumbers31To63) {
  // The entities are linked into the current store, so this drawing must be current while they are
  // made.
  document_->MakeCurrent();
  // Two entities have number 31, one has 63 and one has 30. The first three sit on the two ends of
  // the counted range; the last lies just below it and must not appear.
  for (auto [number, modeNumber] : {std::pair{9001, 31}, {9002, 31}, {9003, 63}, {9004, 30}}) {
    Index* e = NewTestEntity(static_cast<uint64_t>(number), 1, modeNumber, kClassLine);
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }
  document_->ReleaseCurrent(false, false);
  // Two view frames of model 40, one of 70 (not counted).
  std::vector<ViewRecord> records(3);
  for (ViewRecord& r : records) r = ViewRecord{};
  records[0].placement[1].modelNumber = 40;
  records[1].placement[1].modelNumber = 40;
  records[2].placement[1].modelNumber = 70;
  // The frames are chained by hand, and the last one keeps the null next pointer from its reset,
  // which ends the list.
  records[0].next = &records[1];
  records[1].next = &records[2];
  ViewRecord* kept = Db().Context().ViewListHead;
  Db().Context().ViewListHead = &records[0];
  EXPECT_EQ(Run(kCmdModelNumberList), 1);
  // The real list head goes back before the first ASSERT, which could leave the test early.
  // Otherwise the drawing would keep a pointer into the local vector after it is gone.
  Db().Context().ViewListHead = kept;
  // There is a row for each number from 31 to 63, used or not: 63 - 31 + 1 = 33. A row holds the
  // number, its view count and its entity count, and number 40 is at index 40 - 31 = 9.
  ASSERT_EQ(host_.listed.size(), 33u);
  EXPECT_EQ(host_.listed.front(), (ModelNumberRow{31, 0, 2}));
  EXPECT_EQ(host_.listed[40 - 31], (ModelNumberRow{40, 2, 0}));
  EXPECT_EQ(host_.listed.back(), (ModelNumberRow{63, 0, 1}));
}

TEST_F(DocumentFileCommandsTest, PropertiesOpenWithTheSavedScreenAndStoreWhatWasChosen) {
  // A saved -1 means no screen was set, so the option is off. Values 0 to 63 are shown as they
  // are, while 70 keeps the option on but falls back to screen 0.
  const struct Case {
    int saved;
    bool optionShown;
    int screenShown;
  } kCases[] = {{-1, false, 0}, {0, true, 0}, {12, true, 12}, {63, true, 63}, {70, true, 0}};
  host_.propertyEdit = nullptr;  // cancelled: only what it shows
  for (const Case& c : kCases) {
    Db().Tables().TrailerWord() = c.saved;
    EXPECT_EQ(Run(kCmdDrawingProperties), 1);
    EXPECT_EQ(host_.shownForm.screenSet, c.optionShown) << c.saved;
    EXPECT_EQ(host_.shownForm.screen, c.screenShown) << c.saved;
    EXPECT_EQ(Db().Tables().TrailerWord(), c.saved) << "a cancel keeps it";
  }
  // The list: the screen shown when saving, then the screens in sort order.
  ASSERT_EQ(host_.shownForm.screens.size(), 64u);
  EXPECT_EQ(SjisToUtf8(host_.shownForm.screens[0].first), "保存時の画面");
  EXPECT_EQ(host_.shownForm.screens[0].second, 0);
  EXPECT_EQ(host_.shownForm.screens[1].second, Db().Tables().Screens().SortToScreen(0));

  // With the option off, the chosen screen 5 is ignored and -1 is stored, the same value that
  // shows the option as off above.
  const struct Edit {
    bool option;
    int screen;
    int stored;
  } kEdits[] = {{true, 5, 5}, {false, 5, -1}};
  for (const Edit& e : kEdits) {
    // The function holds a reference to the loop's case. That works because Run calls it within
    // the same pass, and it is replaced before the next use.
    host_.propertyEdit = [&e](DrawingPropertyForm& form) {
      form.name = Jp("物件B");
      form.comment = "second floor";
      form.screenSet = e.option;
      form.screen = e.screen;
    };
    EXPECT_EQ(Run(kCmdDrawingProperties), 1);
    EXPECT_EQ(Db().Tables().TrailerWord(), e.stored);
  }
  EXPECT_EQ(SjisToUtf8(Db().Tables().PropertyName()), "物件B");
  EXPECT_EQ(Db().Tables().Comment(), "second floor");
  EXPECT_NE(Db().IsDocumentModified(), 0) << "the properties are saved with the drawing";
  // Saved and opened again: the name, the comment and the screen come back.
  host_.propertyEdit = [](DrawingPropertyForm& form) {
    // Only the screen is edited this time. The name and the comment must survive because the form
    // arrives filled with the stored values.
    form.screenSet = true;
    form.screen = 7;
  };
  EXPECT_EQ(Run(kCmdDrawingProperties), 1);
  const std::string path = temp_.File("props.db");
  ASSERT_TRUE(document_->OnSaveDocument(path.c_str())) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  // The file is opened as a second document beside the first, so the values checked below were
  // read from the file and not from the drawing that saved it.
  CNARODoc* back = documents_->Open(path.c_str());
  ASSERT_NE(back, nullptr) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  EXPECT_EQ(SjisToUtf8(back->GetDatabase().Tables().PropertyName()), "物件B");
  EXPECT_EQ(back->GetDatabase().Tables().Comment(), "second floor");
  EXPECT_EQ(back->GetDatabase().Tables().TrailerWord(), 7);
}

// A window that answers nothing to what it is sent.
class FileCommandsSilentWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t) override {
    if (message == kWmCommand) commands.push_back(wParam);
    // The 0 says that the message was not handled. The relay must go on to the other windows all
    // the same.
    return 0;
  }
  std::vector<uint64_t> commands;
};

TEST_F(DocumentFileCommandsTest, TheBlinkReachesTheWindowOfEveryCanvasWhetherItHandlesItOrNot) {
  FileCommandsSilentWindow first, third;
  ViewCanvas a, b, c;
  a.m_pWindow = &first;
  // The canvas without a window sits between the other two, so reaching the third shows that a
  // null window is skipped and does not end the loop.
  c.m_pWindow = &third;  // b has no window
  for (ViewCanvas* canvas : {&a, &b, &c}) Db().AddView(canvas);
  // The ids are translated on the way: 30921 reaches the windows as 30839 and 30922 as 30840.
  EXPECT_EQ(Run(30921), 1);
  EXPECT_EQ(Run(30922), 1);
  // The canvases are local to the test, so they must leave the drawing's view list before they are
  // destroyed.
  for (ViewCanvas* canvas : {&a, &b, &c}) Db().RemoveView(canvas);
  // An exact list also proves that each window got each command once and in the order they were
  // run.
  EXPECT_EQ(first.commands, (std::vector<uint64_t>{30839, 30840}));
  EXPECT_EQ(third.commands, (std::vector<uint64_t>{30839, 30840}));
}

// The input alternates labels and patterns between bars; each pair becomes one entry with its
// patterns separated by blanks. "Drawings" with "*.db;*.dwg" becomes "Drawings (*.db *.dwg)",
// while a label that already shows its patterns in parentheses does not get a second group. A lone
// bar or an empty text gives no filters.
TEST(DocumentDialogFiltersTest, TheProgramsFilterTextBecomesQtsNameFilters) {
  const struct Case {
    const char* filter;
    std::vector<std::string> filters;
  } kCases[] = {
      {"|", {}},
      {"", {}},
      {"Template (*.frm)|*.frm||", {"Template (*.frm)"}},
      {"Vamo (*.pvb;*.vmo)|*.pvb; *.vmo||", {"Vamo (*.pvb *.vmo)"}},
      {"Drawings|*.db;*.dwg|All|*.*||", {"Drawings (*.db *.dwg)", "All (*.*)"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(DocumentDialogNameFilters(c.filter), c.filters) << c.filter;
}

}  // namespace
