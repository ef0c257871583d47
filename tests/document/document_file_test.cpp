// Opening, creating and saving a drawing: classifying paths, the open
// sequence with its journal and protect file, new drawings and their
// titles, saving in place and under a new name (also through another form
// of the drawing's own path), renumbering, purging, and a crash with its
// restore.
#include "document/document_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "document/command_history.h"
#include "document/convert_dialogs.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_version.h"
#include "document/file_state.h"
#include "document/handover_data.h"
#include "document/layer_reset.h"
#include "document/login_user.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/clock.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

using history_test::CommitChange;
using history_test::CommitDelete;
using history_test::CommitNew;

const LocalTime kNow{2026, 12, 15, 5, 4, 3, 2, 2};

// What the user sees of a drawing: every visible entity but the command
// entities (the history) by id with its class, layer, subrecords (nested
// ones included) and `loc` x, and the name of layer 1.
struct Snapshot {
  std::map<EntityId, std::tuple<int, int, unsigned, double>> entities;
  std::string layer1;
  bool operator==(const Snapshot&) const = default;
  std::string Text() const {
    std::ostringstream out;
    out << layer1 << "\n";
    for (const auto& [id, v] : entities)
      out << std::hex << id << std::dec << " " << std::get<0>(v) << " " << std::get<1>(v) << " " << std::get<2>(v)
          << " " << std::get<3>(v) << "\n";
    return out.str();
  }
};

void PrintTo(const Snapshot& s, std::ostream* out) { *out << s.Text(); }

Snapshot TakeSnapshot(const Database& db) {
  Snapshot s;
  for (const Index* e = db.Store().StoreHead; e; e = e->next) {
    if ((e->flags & kFlagsDelBit) || e->classNo == kClassCommand) continue;
    Loc loc{};
    GetSubrecord(e, kKindLoc, 1, &loc);
    s.entities[EntityIdOf(*e)] = {e->classNo, static_cast<int>(e->layer), Database::CountSubrecordsDeep(e), loc.x};
  }
  s.layer1 = db.GetLayerName(1);
  return s;
}

class TestWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class DocumentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    SetClock(&clock_);
    SetHostNameForTest("HOST");
    SetSoftwareType(1);
    dir_ = folder_.path() + "/";
    // Folder 2 (the program's folder) holds the standard template.
    RegCtrl::SetRegString(2, dir_.c_str());
    temp_ = RegCtrl::GetTempDirectory();
  }
  void TearDown() override {
    for (auto& db : drawings_) db->ClearDocument();
    drawings_.clear();
    SetHostNameForTest(nullptr);
    SetClock(nullptr);
    SetSettingsHomeForTest(nullptr);
    messages_.reset();
    ResetDocumentLayer();
  }

  // A drawing file of the test folder: the system entity, two lines on
  // layer 1 named "L1" and its tables; stamped with the running version
  // (nothing to convert) unless a stamp {version, flag} is given, and
  // without a stamp for {0, 0}.
  void WriteDrawing(const std::string& name, int lines = 2, const std::pair<uint32_t, int32_t>* stamp = nullptr) {
    std::unique_ptr<Database> db;
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db));
    db->SetLayerName(1, "L1");
    Index* system = db->Store().StoreHead;
    while (system && system->classNo != kClassSystem) system = system->next;
    ASSERT_NE(system, nullptr);
    if (!stamp) {
      ASSERT_TRUE(StampDrawingVersion());
    } else if (stamp->first != 0 || stamp->second != 0) {
      const int32_t version = static_cast<int32_t>(stamp->first);
      ASSERT_EQ(SetSubrecords(system, kKindVersion, {&version, &stamp->second}), 0);
    }
    for (int i = 0; i < lines; ++i) CommitNew(10.0 * (i + 1), kClassLine);
    ASSERT_TRUE(db->SaveDrawingTables());
    ASSERT_EQ(WriteDrawingFile(*db, (dir_ + name).c_str()), 1);
    documenttest::PopDrawing(db.get());
  }

  Database* NewDatabase() {
    drawings_.push_back(std::make_unique<Database>());
    return drawings_.back().get();
  }
  // Closes and destroys a drawing of drawings_ (its files cleared).
  void Close(Database* db) {
    db->ClearDocument();
    for (auto it = drawings_.begin(); it != drawings_.end(); ++it)
      if (it->get() == db) {
        drawings_.erase(it);
        return;
      }
  }
  Database* Open(const std::string& path, int expected = 1) {
    Database* db = NewDatabase();
    EXPECT_EQ(db->OpenDocumentFile(path.c_str()), expected) << path << " status " << db->File().Status();
    return db;
  }
  // One command on the drawing: a new line at x.
  void Change(Database* db, double x) {
    db->PushCurrent(nullptr);
    ASSERT_EQ(db->BeginCommand("cmd"), 1);
    CommitNew(x, kClassLine);
    db->EndCommand(0);
    db->PopCurrent();
  }
  static std::string Title(Database* db) {
    std::string title;
    db->UpdateDocumentTitle(&title);
    return SjisToUtf8(title);
  }
  std::vector<std::string> Boxes() const { return messages_->BoxTextsUtf8(); }
  std::vector<std::string> BoxCaptions() const {
    std::vector<std::string> out;
    for (const auto& box : messages_->Boxes()) out.push_back(SjisToUtf8(box.caption));
    return out;
  }

  ManualClock clock_{kNow};
  TempFolder home_;
  TempFolder folder_;
  std::string dir_;
  std::string temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::vector<std::unique_ptr<Database>> drawings_;
};

// ---------------------------------------------------------------------------
// The path of an open.

TEST_F(DocumentFileTest, SetDocumentPathClassifiesTheName) {
  ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0700), 0);
  struct Case {
    std::string path;
    int result;
    int status;  // when it fails
    int origin;
    const char* name;    // File().FileName()
    const char* folder;  // File().Folder() after dir_ ("-": empty)
    int newNumber;
  };
  const std::string longName = std::string(kMaxPath, 'a') + ".db";
  const Case cases[] = {
      {dir_ + "PLAN.DB", 1, 0, 0, "PLAN.DB", "", 0},
      {dir_ + "sub/../sub/./a.db", 1, 0, 0, "a.db", "sub/", 0},
      {dir_ + "plan.bak", 0, kDocNotDrawing, 2, "", "-", 0},
      {dir_ + "abc", 0, kDocNotDrawing, 2, "", "-", 0},
      {dir_ + ".db", 0, kDocNotDrawing, 2, "", "-", 0},
      {dir_ + "sub/", 0, kDocNotDrawing, 2, "", "-", 0},
      {dir_ + "Punit3.FRM", 1, 0, 1, "Punit3.FRM", "", -3},
      {dir_ + "knippou2.frm", 1, 0, 1, "knippou2.frm", "", -5},
      {dir_ + "mine.frm", 1, 0, 1, "mine.frm", "", 1},
      {dir_ + "other.frm", 1, 0, 1, "other.frm", "", 2},
      {dir_ + "missing/plan.db", 0, kDocNotFound, 0, "", "-", 0},
      {dir_ + longName, 0, kDocPathTooLong, 0, "", "-", 0},
      {"", 0, kDocNoPath, 0, "", "-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Database db;
    EXPECT_EQ(db.File().SetDocumentPath(c.path.c_str()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(db.File().Status(), c.status);
    }
    EXPECT_EQ(db.File().Origin(), c.origin);
    EXPECT_EQ(db.File().FileName(), c.name);
    EXPECT_EQ(db.File().Folder(), std::string(c.folder) == "-" ? "" : dir_ + c.folder);
    EXPECT_EQ(db.File().NewNumber(), c.newNumber);
    if (c.status == kDocNotDrawing) {
      EXPECT_EQ(db.File().Journaling(), 0);
    }
  }
  Database db;
  EXPECT_EQ(db.File().SetDocumentPath(nullptr), 0);
  EXPECT_EQ(db.File().Status(), kDocNoPath);
  // A journal opened by name is read from where it lies.
  const std::string journal = dir_ + "$~plan.T1261215050403002.tmp";
  EXPECT_EQ(db.File().SetDocumentPath(journal.c_str()), 1);
  EXPECT_EQ(db.File().Origin(), 3);
  EXPECT_EQ(db.File().JournalPath(), journal);
  EXPECT_EQ(db.File().FileName(), "");
  EXPECT_EQ(db.File().Folder(), "");
}

TEST_F(DocumentFileTest, ARelativePathResolvesAgainstTheWorkingFolder) {
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  Database db;
  const int result = db.File().SetDocumentPath("./plan.db");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(result, 1);
  char real[PATH_MAX];
  ASSERT_NE(realpath(folder_.path().c_str(), real), nullptr);
  EXPECT_EQ(db.File().Folder(), std::string(real) + "/");
  EXPECT_EQ(db.File().FileName(), "plan.db");
}

TEST_F(DocumentFileTest, CheckOpenFileAccessRefusesWhatCannotBeOpened) {
  Database db;
  db.File().Folder() = dir_;
  db.File().FileName() = "missing.db";
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 0);
  EXPECT_EQ(db.File().Status(), kDocNotFound);
  ASSERT_EQ(mkdir((dir_ + "folder.db").c_str(), 0700), 0);
  db.File().FileName() = "folder.db";
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 0);
  EXPECT_EQ(db.File().Status(), kDocIsFolder);

  WriteWholeFile(dir_ + "ro.db", "x");
  ASSERT_EQ(chmod((dir_ + "ro.db").c_str(), 0444), 0);
  db.File().FileName() = "ro.db";
  // A drawing file asks; Cancel stops, OK opens read-only.
  messages_->ScriptAnswers({kIdCancel, kIdOk});
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 0);
  EXPECT_EQ(db.File().Status(), kDocCancelled);
  EXPECT_EQ(db.File().Origin(), 0);
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 1);
  EXPECT_EQ(db.File().Origin(), 2);
  EXPECT_EQ(BoxCaptions(), (std::vector<std::string>{"開く", "開く"}));
  EXPECT_EQ(Boxes()[0], "このファイルは、読み取り専用です。\n読み取り専用モードで開きます。");
  // A template opens without a question; a journal by name is refused.
  messages_->Clear();
  db.File().Origin() = 1;
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 1);
  db.File().Origin() = 3;
  db.File().JournalPath() = dir_ + "ro.db";
  EXPECT_EQ(db.File().CheckOpenFileAccess(), 0);
  EXPECT_EQ(db.File().Status(), kDocReadOnlyJournal);
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------
// Opening.

TEST_F(DocumentFileTest, AnUpperCaseDrawingNameOpensAsADrawing) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("PLAN.DB"));
  Database* db = Open(dir_ + "PLAN.DB");
  EXPECT_EQ(db->File().Origin(), 0);
  EXPECT_EQ(Title(db), "PLAN.DB");
  EXPECT_EQ(db->IsDocumentModified(), 0);
  EXPECT_EQ(db->GetLayerName(1), "L1");
  // The protect file names this computer and the journal.
  EXPECT_EQ(ReadWholeFile(dir_ + "PLAN.$DB"), "HOST\n" + db->File().JournalPath());
  EXPECT_EQ(PathFileName(db->File().JournalPath()), "$~PLAN.T1261215050403002.tmp");
  std::string path;
  db->GetDocumentPathName(&path);
  EXPECT_EQ(path, dir_ + "PLAN.DB");
  EXPECT_TRUE(Boxes().empty());

  for (const char* name : {"plan.bak", "abc"}) {
    WriteWholeFile(dir_ + name, ReadWholeFile(dir_ + "PLAN.DB"));
    Database* other = Open(dir_ + name, 0);
    EXPECT_EQ(other->File().Status(), kDocNotDrawing) << name;
  }
}

TEST_F(DocumentFileTest, TemplatesGiveFramesOrNumberedNewDrawings) {
  for (const char* name : {"punit3.frm", "naro.frm"}) ASSERT_NO_FATAL_FAILURE(WriteDrawing(name));
  Database* frame = Open(dir_ + "punit3.frm");
  EXPECT_EQ(frame->File().Origin(), 1);
  EXPECT_EQ(frame->File().NewNumber(), -3);
  EXPECT_EQ(frame->IsPipeUnitFrame(), 1);
  EXPECT_EQ(frame->File().IsGaijiFrame(), 0);
  EXPECT_EQ(Title(frame), "配管ユニット図フレーム");
  EXPECT_EQ(NewDrawingCounter, 0);
  EXPECT_EQ(UntouchedNewDrawing, nullptr);
  // A new drawing is never saved in place and starts unmodified.
  EXPECT_EQ(frame->IsDocumentModified(), 0);
  EXPECT_EQ(frame->SaveDocumentFile(nullptr), 0);
  EXPECT_EQ(frame->File().Status(), kDocNoSaveInPlace);

  Database* first = NewDatabase();
  ASSERT_EQ(first->NewFromTemplate(), 1);
  Database* second = NewDatabase();
  ASSERT_EQ(second->NewFromTemplate(), 1);
  EXPECT_EQ(first->File().NewNumber(), 1);
  EXPECT_EQ(second->File().NewNumber(), 2);
  EXPECT_EQ(Title(first), "新規図面1");
  EXPECT_EQ(Title(second), "新規図面2");
  EXPECT_EQ(PathFileName(second->File().JournalPath()).rfind(Jp("$~新規図面2.T"), 0), 0u);
  EXPECT_EQ(UntouchedNewDrawing, nullptr);  // the second one took it back
}

TEST_F(DocumentFileTest, NewDrawingsOfOne2DDrawingAreNumberedAboveTheOpenOnes) {
  SetSoftwareType(5);
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  std::vector<Database*> dbs;
  for (int i = 0; i < 3; ++i) {
    Database* db = NewDatabase();
    ASSERT_EQ(db->NewFromTemplate(), 1);
    dbs.push_back(db);
  }
  // Without a 2D drawing name.
  EXPECT_EQ(Title(dbs[0]), "３Ｄ図面(1)");
  std::vector<std::string> titles;
  for (Database* db : dbs) {
    db->Handover().ZumenFileName() = "A";
    titles.push_back(Title(db));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"A (3D) ", "A(2) (3D) ", "A(3) (3D) "}));
  Close(dbs[1]);
  Database* fourth = NewDatabase();
  ASSERT_EQ(fourth->NewFromTemplate(), 1);
  fourth->Handover().ZumenFileName() = "A";
  EXPECT_EQ(Title(fourth), "A(4) (3D) ");
  // Titles of other names or other forms claim nothing.
  dbs[0]->File().Title() = "AB(7) (3D) ";
  dbs[2]->File().Title() = "A(x) (3D) ";
  EXPECT_EQ(Title(fourth), "A (3D) ");
}

TEST_F(DocumentFileTest, TheTitleFollowsHowTheDrawingIsOpen) {
  Database db;
  db.File().FileName() = "plan.db";
  db.File().RestoredJournal() = temp_ + "plan.T1261215050403002.tmp";
  const struct {
    int origin;
    const char* title;
  } cases[] = {
      {0, "plan.db"},
      {2, "plan.db（読み取り専用）"},
      {3, "復元図面[plan.T1261215050403002.tmp]"},
      {4, "plan.db（復元図面[plan.T1261215050403002.tmp]）"},
  };
  for (const auto& c : cases) {
    db.File().Origin() = c.origin;
    EXPECT_EQ(Title(&db), c.title);
  }
}

TEST_F(DocumentFileTest, AnUntouchedFirstNewDrawingClosesWhenADrawingOpens) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db"));
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("other.db"));
  TestWindow window;
  ViewCanvas canvas;
  canvas.m_pWindow = &window;

  Database* fresh = NewDatabase();
  ASSERT_EQ(fresh->NewFromTemplate(), 1);
  fresh->AddView(&canvas);
  EXPECT_EQ(UntouchedNewDrawing, fresh);
  ResetWindowMessages();
  Open(dir_ + "plan.db");
  ASSERT_EQ(RecordedWindowMessages().size(), 1u);
  const WindowMessageRecord& close = RecordedWindowMessages()[0];
  EXPECT_EQ(close.window, &window);
  EXPECT_EQ(close.message, kWmCommand);
  EXPECT_EQ(close.wParam, 0xE102u);
  EXPECT_FALSE(close.sent);
  EXPECT_EQ(UntouchedNewDrawing, nullptr);
  fresh->RemoveView(&canvas);
  Close(fresh);

  // After one change it stays.
  NewDrawingCounter = 0;
  Database* changed = NewDatabase();
  ASSERT_EQ(changed->NewFromTemplate(), 1);
  changed->AddView(&canvas);
  EXPECT_EQ(UntouchedNewDrawing, changed);
  ASSERT_NO_FATAL_FAILURE(Change(changed, 5.0));
  EXPECT_EQ(changed->IsDocumentModified(), 1);
  ResetWindowMessages();
  Open(dir_ + "other.db");
  EXPECT_TRUE(RecordedWindowMessages().empty());
  changed->RemoveView(&canvas);
}

TEST_F(DocumentFileTest, AUserTemplateThatDoesNotOpenFallsBackToTheStandardOne) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  SetCustomFrm(1);
  RegCtrl::SetRegString(2001, (dir_ + "gone.frm").c_str());
  Database* db = NewDatabase();
  EXPECT_EQ(db->NewFromTemplate(), 1);
  EXPECT_EQ(db->File().FileName(), "naro.frm");
  EXPECT_EQ(db->File().Origin(), 1);
  EXPECT_EQ(IsCustomFrm(), 0);
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"新規図面"});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ツール－オプションで指定されたテンプレートファイルが存在しません。\n"
                                              "標準のテンプレートファイルを開きます。"});
  // A user template that opens is used.
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("mine.frm"));
  SetCustomFrm(1);
  RegCtrl::SetRegString(2001, (dir_ + "mine.frm").c_str());
  Database* mine = NewDatabase();
  EXPECT_EQ(mine->NewFromTemplate(), 1);
  EXPECT_EQ(mine->File().FileName(), "mine.frm");
  // Without the standard template there is nothing to open.
  SetCustomFrm(0);
  ASSERT_TRUE(RemoveFile((dir_ + "naro.frm").c_str()));
  Database* none = NewDatabase();
  EXPECT_EQ(none->NewFromTemplate(), 0);
  EXPECT_EQ(none->File().Status(), kDocNotFound);
}

TEST_F(DocumentFileTest, TheSchoolEditionRecordsTheUserOfEveryOpen) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db"));
  SetAppTypes(1, 0, 0);
  // Cancel: no drawing.
  Database* refused = Open(dir_ + "plan.db", 0);
  EXPECT_EQ(refused->File().Status(), kDocNoUserName);
  Close(refused);

  RecordedLoginUser().ScriptOk(Jp("田中"));
  Database* db = Open(dir_ + "plan.db");
  EXPECT_EQ(RecordedLoginUser().Prefills(), (std::vector<std::string>{"", ""}));
  const Index* user = db->Store().StoreHead;
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->classNo, 11);
  EXPECT_EQ(user->layer & 0xFFFF, 1);
  void* name = nullptr;
  ASSERT_EQ(GetSubrecordData(const_cast<Index*>(user), kKindString, 1, &name), 0);
  std::string sjis(static_cast<const char*>(name));
  EucToSjisString(sjis.c_str(), sjis.data());
  EXPECT_EQ(SjisToUtf8(sjis.c_str()), "田中");
  EXPECT_EQ(CountSubrecords(user, kKindTime), 2);
  // The save makes the user an author, whose name the next open offers.
  ASSERT_EQ(db->SaveDocumentFile(nullptr), 1);
  Close(db);
  RecordedLoginUser().ScriptOk(Jp("鈴木"));
  Open(dir_ + "plan.db");
  EXPECT_EQ(SjisToUtf8(RecordedLoginUser().Prefills().back()), "田中");
  // The debug type asks nobody.
  SetAppTypes(1, 1, 0);
  Database* debug = Open(dir_ + "plan.db");
  EXPECT_EQ(debug->File().Origin(), 2);  // the drawing is open above
  EXPECT_EQ(RecordedLoginUser().Prefills().size(), 3u);
}

// ---------------------------------------------------------------------------
// Saving.

// The drawing is written whole before the files beside it; a user part
// that cannot be written leaves the drawing saved, but the save says so.
TEST_F(DocumentFileTest, AUserPartThatCannotBeWrittenIsReportedBySave) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  Database* db = NewDatabase();
  ASSERT_EQ(db->NewFromTemplate(), 1);
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "quiet.db").c_str()), 1);
  EXPECT_TRUE(Boxes().empty());

  // A name that leads out of the part folder is never written.
  db->PartTexts()["../../outside"].records.resize(1);
  ASSERT_EQ(db->SaveDocumentFile(nullptr), 1);
  EXPECT_EQ(db->IsDocumentModified(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ユーザー部品のファイルを保存できませんでした。"});
  messages_->Clear();
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "other.db").c_str()), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ユーザー部品のファイルを保存できませんでした。"});
}

TEST_F(DocumentFileTest, ANewDrawingIsSavedUnderANewName) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  Database* db = NewDatabase();
  ASSERT_EQ(db->NewFromTemplate(), 1);
  EXPECT_EQ(db->SaveDocumentFile(nullptr), 0);
  EXPECT_EQ(db->File().Status(), kDocNoSaveInPlace);
  db->ShowDocumentError(Jp("保存"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "この図面は、上書き保存できません。「名前を付けて保存」で別の名前を付けて下さい。"});
  messages_->Clear();

  const struct {
    std::string path;
    int status;
  } refused[] = {
      {dir_ + "x.txt", kDocBadExtension},
      {dir_ + ".db", kDocBadExtension},
      {dir_ + "missing/x.db", kDocBadSavePath},
      {dir_ + std::string(kMaxPath, 'x') + ".db", kDocPathTooLong},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(db->SaveDocumentFile(c.path.c_str()), 0) << c.path;
    EXPECT_EQ(db->File().Status(), c.status) << c.path;
  }
  ASSERT_NO_FATAL_FAILURE(Change(db, 3.0));
  EXPECT_EQ(db->IsDocumentModified(), 1);
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "X.DB").c_str()), 1);
  EXPECT_EQ(db->File().Origin(), 0);
  EXPECT_EQ(db->File().FileName(), "X.DB");
  EXPECT_EQ(db->IsDocumentModified(), 0);
  EXPECT_EQ(Title(db), "X.DB");
  EXPECT_TRUE(FileExists((dir_ + "X.DB").c_str()));
  // The journal follows the new name and the protect file names it.
  EXPECT_EQ(PathFileName(db->File().JournalPath()), "$~X.T1261215050403002.tmp");
  EXPECT_EQ(ReadWholeFile(dir_ + "X.$DB"), "HOST\n" + db->File().JournalPath());
  EXPECT_EQ(db->File().OwnsProtectFile(), 1);
  EXPECT_TRUE(Boxes().empty());
  // Now it saves in place.
  ASSERT_NO_FATAL_FAILURE(Change(db, 4.0));
  EXPECT_EQ(db->SaveDocumentFile(nullptr), 1);
  EXPECT_EQ(db->IsDocumentModified(), 0);
}

TEST_F(DocumentFileTest, TheOwnFileNamedAnotherWayIsSavedInPlace) {
  ASSERT_EQ(mkdir((dir_ + "real").c_str(), 0700), 0);
  ASSERT_EQ(symlink((dir_ + "real").c_str(), (dir_ + "link").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("real/X.db"));
  Database* db = Open(dir_ + "real/X.db");
  const std::string protect = ReadWholeFile(dir_ + "real/X.$db");
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  for (const std::string& path : {dir_ + "link/X.db", dir_ + "real/../link/./X.db", std::string("./X.db")}) {
    SCOPED_TRACE(path);
    ASSERT_NO_FATAL_FAILURE(Change(db, 1.0));
    const bool relative = path[0] == '.';
    if (relative) {
      ASSERT_EQ(chdir((dir_ + "link").c_str()), 0);
    }
    const int saved = db->SaveDocumentFile(path.c_str());
    if (relative) {
      ASSERT_EQ(chdir(old), 0);
    }
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(db->File().Folder(), dir_ + "real/");
    EXPECT_EQ(db->IsDocumentModified(), 0);
    EXPECT_EQ(ReadWholeFile(dir_ + "real/X.$db"), protect);
    EXPECT_EQ(db->File().OwnsProtectFile(), 1);
  }
  // Another name in the same folder is a new file.
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "link/Y.db").c_str()), 1);
  EXPECT_EQ(db->File().Folder(), dir_ + "link/");
  EXPECT_EQ(db->File().FileName(), "Y.db");
  EXPECT_FALSE(FileExists((dir_ + "real/X.$db").c_str()));
  EXPECT_TRUE(FileExists((dir_ + "real/Y.$db").c_str()));
}

// A drawing opened or saved through a symbolic link is the file the link
// leads to: the save changes that file, keeps its permissions and leaves
// the link a link; the protect file lies beside the real file.
TEST_F(DocumentFileTest, SavesThroughALinkGoToTheFileItLeadsTo) {
  ASSERT_EQ(mkdir((dir_ + "shared").c_str(), 0700), 0);
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("shared/X.db"));
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("shared/Z.db"));
  ASSERT_EQ(chmod((dir_ + "shared/X.db").c_str(), 0640), 0);
  ASSERT_EQ(chmod((dir_ + "shared/Z.db").c_str(), 0604), 0);
  // A relative link, and a link to that link.
  ASSERT_EQ(symlink("shared/X.db", (dir_ + "X.db").c_str()), 0);
  ASSERT_EQ(symlink("X.db", (dir_ + "again.db").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "shared/Z.db").c_str(), (dir_ + "Y.db").c_str()), 0);
  // The kind of file is the one the path names: a link "W.db" to a file of
  // another name opens as a drawing.
  ASSERT_EQ(symlink("shared/X.db", (dir_ + "W.db").c_str()), 0);
  ASSERT_EQ(rename((dir_ + "shared/X.db").c_str(), (dir_ + "shared/X.old").c_str()), 0);
  ASSERT_EQ(symlink("X.old", (dir_ + "shared/X.db").c_str()), 0);
  {
    Database* w = Open(dir_ + "W.db");
    EXPECT_EQ(w->File().FileName(), "X.old");
    EXPECT_EQ(w->File().Origin(), 0);
    Close(w);
  }
  ASSERT_EQ(unlink((dir_ + "shared/X.db").c_str()), 0);
  ASSERT_EQ(rename((dir_ + "shared/X.old").c_str(), (dir_ + "shared/X.db").c_str()), 0);
  const auto isLinkTo = [](const std::string& link, const std::string& to) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 && std::string(buffer, static_cast<size_t>(n)) == to;
  };
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };

  Database* db = Open(dir_ + "again.db");
  EXPECT_EQ(db->File().Folder(), dir_ + "shared/");
  EXPECT_EQ(db->File().FileName(), "X.db");
  EXPECT_TRUE(FileExists((dir_ + "shared/X.$db").c_str()));
  EXPECT_FALSE(FileExists((dir_ + "X.$db").c_str()));
  EXPECT_FALSE(FileExists((dir_ + "again.$db").c_str()));

  const std::string before = ReadWholeFile(dir_ + "shared/X.db");
  ASSERT_NO_FATAL_FAILURE(Change(db, 1.0));
  ASSERT_EQ(db->SaveDocumentFile(nullptr), 1) << db->File().Status();
  EXPECT_NE(ReadWholeFile(dir_ + "shared/X.db"), before);
  EXPECT_TRUE(isLinkTo(dir_ + "X.db", "shared/X.db"));
  EXPECT_TRUE(isLinkTo(dir_ + "again.db", "X.db"));
  EXPECT_EQ(modeOf(dir_ + "shared/X.db"), 0640);

  // Save As through a link to another drawing writes that drawing.
  const std::string other = ReadWholeFile(dir_ + "shared/Z.db");
  ASSERT_NO_FATAL_FAILURE(Change(db, 2.0));
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "Y.db").c_str()), 1) << db->File().Status();
  EXPECT_EQ(db->File().Folder(), dir_ + "shared/");
  EXPECT_EQ(db->File().FileName(), "Z.db");
  EXPECT_NE(ReadWholeFile(dir_ + "shared/Z.db"), other);
  EXPECT_TRUE(isLinkTo(dir_ + "Y.db", dir_ + "shared/Z.db"));
  EXPECT_EQ(modeOf(dir_ + "shared/Z.db"), 0604);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  Close(db);
  // Nothing but the drawings (and no temporary file) beside them.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "shared"))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"X.db", "Z.db"}));
}

// What a killed save left beside the drawing goes when the drawing opens;
// a user's file of a like name stays.
TEST_F(DocumentFileTest, OpeningADrawingRemovesWhatAKilledSaveLeft) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("X.db"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string dead = ".vamo-" + std::to_string(child) + "-";
  for (const std::string& name : {"X.db" + dead + "Ab12Cd", "X.db" + dead + "1.text",
                                  "X.db" + dead + "1.text" + dead + "Qr5sT6", std::string("X.db.backup")})
    WriteWholeFile(dir_ + name, "left");
  Database* db = Open(dir_ + "X.db");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"X.db", "X.$db", "X.db.backup"}));
  Close(db);
}

TEST_F(DocumentFileTest, SavingUnderTheNameOfAnotherOpenDrawingIsRefused) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("a.db"));
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("b.db"));
  Database* a = Open(dir_ + "a.db");
  Open(dir_ + "b.db");
  const std::string before = ReadWholeFile(dir_ + "b.db");
  EXPECT_EQ(a->SaveDocumentFile((dir_ + "b.db").c_str()), 0);
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"保存"});
  EXPECT_EQ(a->File().FileName(), "a.db");
  EXPECT_EQ(ReadWholeFile(dir_ + "b.db"), before);
  EXPECT_TRUE(FileExists((dir_ + "a.$db").c_str()));
}

TEST_F(DocumentFileTest, AHighestNumberPastHalfItsRangeAdvisesRenumbering) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db"));
  for (int32_t highest : {0x3FFFFFFF, 0x40000000}) {
    SCOPED_TRACE(highest);
    Database* db = Open(dir_ + "plan.db");
    db->Store().MaxNumberTable[1 * 64 + 1] = highest;
    messages_->Clear();
    ASSERT_EQ(db->SaveDocumentFile(nullptr), 1);
    ASSERT_EQ(db->SaveDocumentFile((dir_ + "copy.db").c_str()), 1);
    const std::vector<std::string> expected =
        highest > 0x3FFFFFFF
            ? std::vector<std::string>(2,
                                       "この図面は要素番号が過半数を超えています。\n"
                                       "次回【ツール－要素－要素番号の付け直し】を行うことをお勧めします。")
            : std::vector<std::string>{};
    EXPECT_EQ(Boxes(), expected);
    if (!expected.empty()) {
      EXPECT_EQ(BoxCaptions()[0], "図面の保存");
    }
    Close(db);
    ASSERT_TRUE(RemoveFile((dir_ + "copy.db").c_str()));
  }
}

TEST_F(DocumentFileTest, StatusMessagesGoToTheirBoxes) {
  Database db;
  db.File().Status() = kDocWriteError;
  db.File().StoreStatus() = static_cast<int32_t>(0xD1230500u);
  db.ShowDocumentError(Jp("保存"));
  db.File().Status() = kDocCancelled;
  db.ShowDocumentError(Jp("開く"));
  db.File().Status() = 0;
  db.ShowDocumentError(Jp("開く"));
  db.File().Status() = 26;
  db.ShowDocumentError(Jp("開く"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"図面の保存でエラーが発生しました。(stat=-786234112, 0xd1230500)"});
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"保存"});
  EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{"図面の読込みが中止されました"});
}

TEST_F(DocumentFileTest, ClearingKeepsTheJournalOfAChangedDrawingOnly) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db"));
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    Database* db = Open(dir_ + "plan.db");
    const std::string journal = db->File().JournalPath();
    if (change) {
      ASSERT_NO_FATAL_FAILURE(Change(db, 1.0));
    }
    db->ClearDocument();
    EXPECT_EQ(db->Store().ChainFront(), nullptr);
    EXPECT_EQ(db->IsDocumentModified(), 0);
    EXPECT_FALSE(FileExists((dir_ + "plan.$db").c_str()));
    EXPECT_FALSE(FileExists(journal.c_str()));
    // A changed drawing's journal stays, without its "$~", to be opened
    // by name later.
    const std::string kept = temp_ + PathFileName(journal).substr(2);
    EXPECT_EQ(FileExists(kept.c_str()), change);
    if (change) {
      Database* restored = Open(kept);
      EXPECT_EQ(restored->File().Origin(), 3);
      EXPECT_EQ(Title(restored), "復元図面[" + PathFileName(kept) + "]");
      EXPECT_EQ(restored->SaveDocumentFile(nullptr), 0);
      EXPECT_EQ(restored->File().Status(), kDocNoSaveInPlace);
    }
  }
}

TEST_F(DocumentFileTest, AnUnchangedDrawingSavedAndClosedLeavesNoJournal) {
  // Drawings of older versions lack the entity that keeps the highest
  // numbers of a mode; the first save adds it. The save's own table
  // entities are no change of the user's: the journal goes at the close.
  const std::pair<uint32_t, int32_t> none{0, 0};
  const std::pair<uint32_t, int32_t> older{0x6020000u, 1};
  const std::pair<uint32_t, int32_t>* stamps[] = {&none, &older, nullptr};
  for (const auto* stamp : stamps) {
    SCOPED_TRACE(stamp ? stamp->first : GetAppVersionEX());
    {
      std::unique_ptr<Database> db;
      ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db));
      Index* system = db->Store().StoreHead;
      while (system && system->classNo != kClassSystem) system = system->next;
      ASSERT_NE(system, nullptr);
      if (!stamp) {
        ASSERT_TRUE(StampDrawingVersion());
      } else if (stamp->first != 0) {
        const int32_t version = static_cast<int32_t>(stamp->first);
        ASSERT_EQ(SetSubrecords(system, kKindVersion, {&version, &stamp->second}), 0);
      }
      CommitNew(10.0, kClassLine);  // mode 1, mode number 1
      ASSERT_TRUE(db->SaveDrawingTables());
      for (Index* e = db->Store().StoreHead; e; e = e->next) {
        if (e->classNo != kClassSystem || (e->flags >> 24) != 65) continue;
        ASSERT_EQ(RemoveEntity(&db->Store().StoreHead, e), 0);
        break;
      }
      ASSERT_EQ(WriteDrawingFile(*db, (dir_ + "older.db").c_str()), 1);
      documenttest::PopDrawing(db.get());
    }
    for (bool newName : {false, true}) {
      SCOPED_TRACE(newName);
      Database* db = Open(dir_ + "older.db");
      const std::string path = dir_ + (newName ? "copy.db" : "older.db");
      ASSERT_EQ(db->SaveDocumentFile(newName ? path.c_str() : nullptr), 1) << db->File().Status();
      EXPECT_EQ(db->IsDocumentModified(), 0);
      const std::string journal = db->File().JournalPath();
      Close(db);
      EXPECT_FALSE(FileExists(journal.c_str()));
      for (const std::string& name : FolderNames(temp_)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      if (newName) {
        ASSERT_EQ(std::remove(path.c_str()), 0);
      }
    }
    // A change still keeps the journal after a save, as the user's record.
    Database* changed = Open(dir_ + "older.db");
    ASSERT_NO_FATAL_FAILURE(Change(changed, 1.0));
    ASSERT_EQ(changed->SaveDocumentFile(nullptr), 1);
    const std::string kept = temp_ + PathFileName(changed->File().JournalPath()).substr(2);
    Close(changed);
    EXPECT_TRUE(FileExists(kept.c_str()));
    ASSERT_EQ(std::remove(kept.c_str()), 0);
  }
}

TEST_F(DocumentFileTest, TheOleItemsOfAnOpenGoWithTheDrawing) {
  // A drawing whose file carries two OLE items, each with its entity.
  {
    std::unique_ptr<Database> db;
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db));
    ASSERT_TRUE(StampDrawingVersion());
    for (int i = 0; i < 2; ++i) {
      auto* item = new StoredOleItem;
      item->m_nEntityId = EntityIdOf(*CommitNew(i, kClassOle));
      item->m_data = "item " + std::to_string(i);
      db->Views().AddOleItem(item);
    }
    ASSERT_TRUE(db->SaveDrawingTables());
    ASSERT_EQ(WriteDrawingFile(*db, (dir_ + "ole.db").c_str()), 1);
    documenttest::PopDrawing(db.get());
  }
  // Closed as the document closes it, and destroyed without a close: the
  // leak check of the sanitized tests sees either item left behind.
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    Database* db = Open(dir_ + "ole.db");
    ASSERT_EQ(db->Views().OleItems().size(), 2u);
    if (clear) {
      db->ClearDocument();
      EXPECT_TRUE(db->Views().OleItems().empty());
    } else {
      db->CloseJournal(1);
      db->File().DeleteProtectFile();
    }
    drawings_.clear();
  }
}

// ---------------------------------------------------------------------------
// History: purge and renumber.

TEST_F(DocumentFileTest, PurgeKeepsAModifiedDrawingModified) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db"));
  Database* db = Open(dir_ + "plan.db");
  EXPECT_EQ(db->History().PurgeHistory(), 1);
  EXPECT_EQ(db->IsDocumentModified(), 0);  // the head did not move
  ASSERT_NO_FATAL_FAILURE(Change(db, 1.0));
  ASSERT_NO_FATAL_FAILURE(Change(db, 2.0));
  db->PushCurrent(nullptr);
  db->Undo(1);
  db->PopCurrent();
  const Snapshot before = TakeSnapshot(*db);
  EXPECT_EQ(db->History().PurgeHistory(), 1);
  EXPECT_EQ(db->IsDocumentModified(), 1);
  EXPECT_EQ(db->History().UndoCount(), 0);
  EXPECT_EQ(db->History().RedoCount(), 0);
  EXPECT_EQ(TakeSnapshot(*db), before);
  for (const Index* e = db->Store().ChainFront(); e; e = e->next) {
    EXPECT_NE(e->classNo, kClassCommand);
    EXPECT_EQ(e->flags & kFlagsDelBit, 0u);
    EXPECT_EQ(e->stat, 0);
  }
  EXPECT_EQ(db->Store().ChainFront(), db->Store().StoreHead);
  // The journal holds a new base only.
  EXPECT_EQ(ReadWholeFile(db->File().JournalPath()).find("UNDO"), std::string::npos);
}

TEST_F(DocumentFileTest, RenumberingReusesNoNumberAHiddenVersionKeeps) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("plan.db", 6));
  Database* db = Open(dir_ + "plan.db");
  db->PushCurrent(nullptr);
  // Changes and deletions leave hidden versions under the old numbers; an
  // undo leaves a redo tail in front of the head.
  std::vector<EntityId> lines;
  for (const Index* e = db->Store().StoreHead; e; e = e->next)
    if (e->classNo == kClassLine && !(e->flags & kFlagsDelBit)) lines.push_back(EntityIdOf(*e));
  ASSERT_EQ(lines.size(), 6u);
  ASSERT_EQ(db->BeginCommand("change"), 1);
  CommitChange(lines[0], 100.0);
  CommitDelete(lines[1]);
  CommitDelete(lines[2]);
  db->EndCommand(0);
  ASSERT_EQ(db->BeginCommand("add"), 1);
  CommitNew(7.0, kClassLine);
  db->EndCommand(0);
  db->Undo(1);
  db->PopCurrent();
  const size_t visible = TakeSnapshot(*db).entities.size();

  ASSERT_EQ(db->History().RenumberDrawing(), 1);
  // Nothing hidden or undone is left, and every number is held once.
  EXPECT_EQ(db->Store().ChainFront(), db->Store().StoreHead);
  std::set<EntityId> ids;
  std::map<int, uint32_t> highest;
  for (const Index* e = db->Store().StoreHead; e; e = e->next) {
    EXPECT_EQ(e->flags & kFlagsDelBit, 0u);
    EXPECT_TRUE(ids.insert(EntityIdOf(*e)).second) << std::hex << EntityIdOf(*e);
    EXPECT_EQ(db->Store().EntityIndex.Find(EntityIdOf(*e)), e);
    const int slot = GetIdMode(EntityIdOf(*e)) * 64 + GetIdModeNo(EntityIdOf(*e));
    highest[slot] = std::max(highest[slot], e->no);
  }
  EXPECT_EQ(ids.size(), visible);
  EXPECT_EQ(db->Store().EntityIndex.Count(), visible);
  // The lines are numbered densely, and a new entity takes a free number.
  for (const auto& [slot, number] : highest) EXPECT_GE(db->Store().MaxNumberTable[slot], static_cast<int32_t>(number));
  EXPECT_EQ(highest[1 * 64 + 1], 4u);
  db->PushCurrent(nullptr);
  Index* fresh = CommitNew(9.0, kClassLine);
  db->PopCurrent();
  EXPECT_EQ(ids.count(EntityIdOf(*fresh)), 0u);
  EXPECT_EQ(db->History().UndoCount(), 0);
  EXPECT_EQ(db->History().RedoCount(), 0);
  EXPECT_EQ(db->IsDocumentModified(), 1);
}

// ---------------------------------------------------------------------------
// End to end.

TEST_F(DocumentFileTest, ATemplateBecomesADrawingThatSurvivesSavingAndACrash) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing("naro.frm"));
  Database* db = NewDatabase();
  ASSERT_EQ(db->NewFromTemplate(), 1);
  ASSERT_NO_FATAL_FAILURE(Change(db, 42.0));
  ASSERT_EQ(db->SaveDocumentFile((dir_ + "X.db").c_str()), 1);
  const Snapshot saved = TakeSnapshot(*db);
  Close(db);
  // The protect file goes with the drawing.
  EXPECT_FALSE(FileExists((dir_ + "X.$db").c_str()));

  Database* reopened = Open(dir_ + "X.db");
  EXPECT_EQ(TakeSnapshot(*reopened), saved);
  Close(reopened);

  // A program that opened and changed the drawing is killed.
  const std::string expectedFile = dir_ + "crashed.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Database* crashing = NewDatabase();
    if (crashing->OpenDocumentFile((dir_ + "X.db").c_str()) != 1) _exit(1);
    Change(crashing, 77.0);
    crashing->PushCurrent(nullptr);
    const EntityId any = EntityIdOf(*crashing->Store().StoreHead);
    if (crashing->BeginCommand("move") != 1) _exit(2);
    CommitChange(any, 78.0);
    crashing->EndCommand(0);
    crashing->PopCurrent();
    WriteWholeFile(expectedFile, TakeSnapshot(*crashing).Text());
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  const std::string protect = ReadWholeFile(dir_ + "X.$db");
  ASSERT_EQ(protect.rfind("HOST\n", 0), 0u);
  const std::string journal = protect.substr(5);
  ASSERT_TRUE(FileExists(journal.c_str()));

  messages_->Clear();
  messages_->ScriptAnswers({kIdYes});
  Database* restored = Open(dir_ + "X.db");
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"復元"});
  EXPECT_EQ(restored->File().Origin(), 4);
  EXPECT_EQ(restored->File().JournalPath(), journal);
  EXPECT_EQ(TakeSnapshot(*restored).Text(), ReadWholeFile(expectedFile));
  EXPECT_NE(TakeSnapshot(*restored), saved);
  EXPECT_EQ(restored->IsDocumentModified(), 1);
  EXPECT_EQ(Title(restored), "X.db（復元図面[" + PathFileName(journal) + "]）");
  EXPECT_GE(restored->History().UndoCount(), 2);
  // Saved in place, it is a drawing file like any other again.
  ASSERT_EQ(restored->SaveDocumentFile(nullptr), 1);
  EXPECT_EQ(restored->File().Origin(), 0);
  const Snapshot kept = TakeSnapshot(*restored);
  Close(restored);
  EXPECT_EQ(TakeSnapshot(*Open(dir_ + "X.db")), kept);
}

}  // namespace

namespace {

// Drawings of other versions go through the version check when they open.
TEST_F(DocumentFileTest, OlderAndUnreadableDrawingsAreCheckedWhenTheyOpen) {
  const std::pair<uint32_t, int32_t> unreadable{0x06020304u, 2};
  WriteDrawing("future.db", 2, &unreadable);
  Database* refused = Open(dir_ + "future.db", 0);
  EXPECT_EQ(refused->File().Status(), 17);
  EXPECT_EQ(SjisToUtf8(messages_->Boxes().back().text),
            "Version6.2.3.4で保存された図面は現在のバージョンでは開けません。");
  // The refused open leaves no journal behind.
  Close(refused);
  for (const std::string& name : FolderNames(temp_)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  // An unstamped drawing is converted once: the open asks, converts and
  // stamps it, and the saved drawing opens without a second conversion.
  const std::pair<uint32_t, int32_t> none{0, 0};
  WriteDrawing("old.db", 2, &none);
  Database* old = Open(dir_ + "old.db");
  EXPECT_EQ(DefaultConvertDialogs().dialogCalls, 1);
  EXPECT_EQ(DefaultConvertDialogs().checks, (std::array<bool, 3>{true, true, true}));
  ASSERT_EQ(old->SaveDocumentFile(nullptr), 1) << old->File().Status();
  const std::string journal = old->File().JournalPath();
  ASSERT_FALSE(journal.empty());
  Close(old);
  // Saved and closed, it leaves no journal, as any saved drawing.
  EXPECT_FALSE(FileExists(journal.c_str()));
  for (const std::string& name : FolderNames(temp_)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  Open(dir_ + "old.db");
  EXPECT_EQ(DefaultConvertDialogs().dialogCalls, 1);
}

}  // namespace
