// The recovery journal and the protect file: names, locks, the restore
// question, the life cycle of the journal, and which bitmap names a drawing
// accepts.
#include "document/journal_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/bitmap_names.h"
#include "document/database.h"
#include "document/file_state.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using history_test::CommitNew;

// Read in order as year, month, day, hour, minute, second and millisecond, with the weekday last.
// Journal names take the year less 1900 and pad the later parts, so this time becomes T, 126, 12,
// 15, 05, 04, 03, 002. The weekday does not show in the name.
const LocalTime kJournalFileNow{2026, 12, 15, 5, 4, 3, 2, 2};

// getline drops the line ends, and a final line end adds no empty entry, so back() is the last
// line that was written.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Adds the result of each comparison as 0 or 1. Only whole lines count, so "ES" inside a longer
// line is not taken for a record.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line == text;
  return n;
}

// Puts a fixed clock, a fixed computer name and a settings home of its own around the base
// fixture, so that journal names and protect file texts can be compared exactly. Tests that need
// another drawing give it the same folder through Name.
class JournalFileTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    // A failed ASSERT only leaves the function it stands in. The wrapper ends this SetUp too when
    // the base one failed.
    ASSERT_NO_FATAL_FAILURE(ReadDrawingFixture::SetUp());
    SetSettingsHomeForTest(home_.path().c_str());
    SetClock(&clock_);
    SetHostNameForTest("HOST");
    temp_ = RegCtrl::GetTempDirectory();
    drawings_ = folder_.path() + "/";
    Name(&db_, "plan.db");
  }
  void TearDown() override {
    // The journal is closed first, while the clock, the host name and the settings home of the
    // test are still in force. The clock has to be taken back because clock_ is a member and dies
    // with the fixture.
    db_.CloseJournal(0);
    SetHostNameForTest(nullptr);
    SetClock(nullptr);
    SetSettingsHomeForTest(nullptr);
    ReadDrawingFixture::TearDown();
  }

  // A drawing of the test folder, opened as a drawing file with journaling.
  void Name(Database* db, const char* fileName) {
    db->File().Folder() = drawings_;
    db->File().FileName() = fileName;
    db->File().Origin() = 0;
    db->File().Journaling() = 1;
  }
  // Right for plan.db alone: the dollar goes before the last two characters. Tests that use
  // another drawing name spell out the path themselves.
  std::string Protect() const { return drawings_ + "plan.$db"; }
  std::string ProtectText() const { return ReadWholeFile(Protect()); }
  std::vector<std::string> Boxes() const { return messages_->BoxTextsUtf8(); }

  // The open of a drawing up to the journal base: journal, protect file,
  // base. What the journal holds is the store's chain.
  void OpenWithJournal(Database* db) {
    // The order matters: line two of the protect file is the journal path, which CreateJournal has
    // to choose first, and the base is written into the journal opened here.
    ASSERT_EQ(db->File().CreateJournal(), 1);
    ASSERT_EQ(db->File().ProtectOnOpen(), 1);
    ASSERT_EQ(db->File().WriteJournalBase(), 1);
  }

  // Stands still until a test calls Set or Advance, so two journals made without a step between
  // them start from the same name.
  ManualClock clock_{kJournalFileNow};
  TempFolder home_;
  TempFolder folder_;
  std::string temp_;
  std::string drawings_;
};

// ---------------------------------------------------------------------------
// Names.

TEST_F(JournalFileTest, TheJournalNameFollowsTheOriginAndTheClock) {
  struct Case {
    int origin;
    const char* fileName;
    int newNumber;
    LocalTime time;
    const char* expected;  // UTF-8
  };
  // Origin 1 ignores the empty file name and builds the stem from the new number: -1 and -5 have
  // names of their own, while 3 is appended as a digit. Origin 3 has no stem at all. The year part
  // has no fixed width: 1999 gives 99 where 2026 gives 126.
  const Case cases[] = {
      {0, "plan.db", 0, kJournalFileNow, "$~plan.T1261215050403002.tmp"},
      {2, "plan.db", 0, kJournalFileNow, "$~plan.T1261215050403002.tmp"},
      {4, "図面.db", 0, kJournalFileNow, "$~図面.T1261215050403002.tmp"},
      {1, "", -1, kJournalFileNow, "$~外字作成フレーム.T1261215050403002.tmp"},
      {1, "", -5, kJournalFileNow, "$~日報フレーム.T1261215050403002.tmp"},
      {1, "", 3, kJournalFileNow, "$~新規図面3.T1261215050403002.tmp"},
      {3, "plan.db", 0, kJournalFileNow, "$~T1261215050403002.tmp"},
      {0, "old.db", 0, {1999, 1, 2, 23, 59, 58, 999, 6}, "$~old.T990102235958999.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    db_.File().Origin() = c.origin;
    db_.File().FileName() = Jp(c.fileName);
    db_.File().NewNumber() = c.newNumber;
    clock_.Set(c.time);
    const std::string name = db_.File().MakeJournalName();
    // The name is made in Shift-JIS, like the file name set above, and is converted only for the
    // comparison.
    EXPECT_EQ(SjisToUtf8(name), c.expected);
    // The recognizer has to accept whatever the maker produces, including the name without a stem
    // and the one with the two-digit year.
    EXPECT_TRUE(IsJournalFileName(name));
  }
}

TEST_F(JournalFileTest, ATakenNameCountsTheMillisecondsUp) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"$~a.T1261215050403002.tmp", "$~a.T1261215050403003.tmp"},
      {"$~a.T1261215050403009.tmp", "$~a.T1261215050403010.tmp"},
      {"$~a.T1261215050403099.tmp", "$~a.T1261215050403100.tmp"},
      {"$~a.T1261215050403999.tmp", "$~a.T1261215050403000.tmp"},  // three places only
  };
  // Only the last three digits count. 999 wraps to 000 and leaves the seconds at 03, so the name
  // can go back in time but keeps its length.
  for (const auto& c : cases) {
    std::string name = c.before;
    EXPECT_TRUE(BumpJournalName(&name));
    EXPECT_EQ(name, c.after);
  }
  // One name has neither mark nor timestamp, one has a letter among the digits and one has the
  // wrong extension.
  for (const char* bad : {"a.tmp", "$~a.T12612150504030x2.tmp", "$~a.T1261215050403002.bak"}) {
    std::string name = bad;
    EXPECT_FALSE(BumpJournalName(&name)) << bad;
  }
}

TEST_F(JournalFileTest, TwoDrawingsOfOneMillisecondGetTwoJournals) {
  Database other;
  Name(&other, "plan.db");
  ASSERT_EQ(db_.File().CreateJournal(), 1);
  // The clock has not moved, so this call also begins with 002. That file exists by now, and the
  // name is counted up to 003.
  ASSERT_EQ(other.File().CreateJournal(), 1);
  EXPECT_EQ(db_.File().JournalPath(), temp_ + "$~plan.T1261215050403002.tmp");
  EXPECT_EQ(other.File().JournalPath(), temp_ + "$~plan.T1261215050403003.tmp");
  EXPECT_TRUE(FileExists(other.File().JournalPath().c_str()));
  EXPECT_TRUE(Boxes().empty());
  other.CloseJournal(1);
}

TEST_F(JournalFileTest, AfterEveryNameIsTakenTheDrawingOpensWithoutJournal) {
  // 002 and its 999 successors are every three-digit ending; the last one
  // tried (001) decides.
  for (int free : {1, -1}) {
    SCOPED_TRACE(free);
    // In the first round every ending but 001 is taken. The search starts at 002, runs up to 999,
    // wraps to 000 and reaches 001 as its thousandth name. The second round fills that one too.
    for (int ms = 0; ms < 1000; ++ms)
      if (ms != free) WriteWholeFile(temp_ + FormatString("$~plan.T1261215050403%03d.tmp", ms), "");
    db_.File().Journaling() = 1;
    messages_->Clear();
    // The result is 1 in both rounds, because a drawing may open without a journal. Callers see
    // the difference in Journaling and JournalPath, not in the return value.
    ASSERT_EQ(db_.File().CreateJournal(), 1);
    if (free >= 0) {
      EXPECT_EQ(db_.File().JournalPath(), temp_ + "$~plan.T1261215050403001.tmp");
      EXPECT_EQ(db_.File().Journaling(), 1);
      EXPECT_TRUE(Boxes().empty());
      db_.CloseJournal(1);
    } else {
      EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
      EXPECT_EQ(db_.File().Journaling(), 0);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], "仮登録ファイルが作成できませんでした。\n仮登録なしで図面を開きます。");
      EXPECT_EQ(messages_->Boxes()[0].kind, BoxKind::Warning);
      EXPECT_EQ(SjisToUtf8(messages_->Boxes()[0].caption), "仮登録");
    }
  }
}

TEST_F(JournalFileTest, WithoutJournalingOrWhenRestoringNoJournalIsMade) {
  db_.File().Journaling() = 0;
  EXPECT_EQ(db_.File().CreateJournal(), 1);
  EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
  // Switched-off journaling replaces the path by kNoJournal, but these origins leave it as it is.
  // Origin 4 is what a Yes to the restore question sets, and by then the path already names the
  // old journal.
  for (int origin : {3, 4}) {
    db_.File().Journaling() = 1;
    db_.File().Origin() = origin;
    db_.File().JournalPath() = "kept";
    EXPECT_EQ(db_.File().CreateJournal(), 1);
    EXPECT_EQ(db_.File().JournalPath(), "kept");
    EXPECT_EQ(db_.File().JournalFile().stream, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Locks: an exclusive open excludes other opens of this process and of
// other processes, and goes with the close.

TEST_F(JournalFileTest, AnExclusiveOpenExcludesAnotherProcess) {
  const std::string path = temp_ + "locked.tmp";
  FILE* held = OpenLockedFile(path, LockedOpen::kReadWrite);
  ASSERT_NE(held, nullptr);
  // Another open of this process is refused as well.
  errno = 0;
  // errno was cleared so that EAGAIN can only come from this call. Classic fcntl record locks
  // belong to the process and would let this second open through, so the lock has to belong to the
  // open file.
  EXPECT_EQ(OpenLockedFile(path, LockedOpen::kReadWriteOld), nullptr);
  EXPECT_EQ(errno, EAGAIN);

  // The child answers 0 when the open failed as a held lock, 1 when it
  // opened, 2 for anything else.
  auto childOpens = [&path]() {
    // The child inherits the held descriptor but makes an open of its own, and it is that new open
    // which meets the lock.
    const pid_t pid = fork();
    if (pid == 0) {
      FILE* f = OpenLockedFile(path, LockedOpen::kTruncate);
      // _exit skips the exit handlers and does not flush the stdio buffers copied from the parent,
      // so the child cannot write test output twice.
      _exit(f ? 1 : errno == EAGAIN ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which matches none of the three answers.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::fputs("kept", held);
  // The text has to reach the file before the fork, or the check below would read an empty file
  // whatever the child did.
  std::fflush(held);
  // The child asks for a truncating open, so the file may be emptied only after the lock is won.
  // If the open itself truncated, "kept" would be lost although the open was refused.
  EXPECT_EQ(childOpens(), 0);
  EXPECT_EQ(ReadWholeFile(path), "kept");  // a refused open empties nothing
  std::fclose(held);
  // waitpid has returned, so the first child's inherited copy of the descriptor is closed as well,
  // and the fclose above really gave up the lock.
  EXPECT_EQ(childOpens(), 1);
}

TEST_F(JournalFileTest, TheOpenJournalIsHeldAgainstAnotherProcess) {
  ASSERT_EQ(db_.File().CreateJournal(), 1);
  const std::string path = db_.File().JournalPath();
  const pid_t pid = fork();
  // The exit code is 0 when the open is refused and 1 when it gets through, so the expected status
  // below is 0.
  if (pid == 0) _exit(OpenLockedFile(path, LockedOpen::kReadWriteOld) ? 1 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---------------------------------------------------------------------------
// Writing the journal.

TEST_F(JournalFileTest, TheBaseHoldsTheChainAndTheChangesFollow) {
  // The line is committed before there is a journal, so it can reach the file only through the
  // base.
  CommitNew(1.0, kClassLine);
  OpenWithJournal(&db_);
  // JournalHead remembers the head of the store's chain at the time of the base. As long as the
  // two agree, the drawing counts as unchanged since then.
  EXPECT_EQ(db_.File().JournalHead(), db_.Store().StoreHead);
  EXPECT_EQ(db_.File().IsChangedSinceJournal(), 0);
  std::string text = ReadWholeFile(db_.File().JournalPath());
  // The header is one line of 128 bytes: 18 characters of text, filling, and the line end at index
  // 127. The records therefore start at offset 128.
  ASSERT_GE(text.size(), 128u);
  EXPECT_EQ(text.compare(0, 18, "CAD database Ver.2"), 0);
  EXPECT_EQ(text[127], '\n');
  EXPECT_EQ(Count(Lines(text.substr(128)), "ES"), 2);  // the system entity and the line

  // The number is written in hexadecimal without a prefix, so 0x2a becomes "2a". The path follows
  // on a line of its own. It is handed over in Shift-JIS but stands in the file in EUC, hence the
  // different conversion below.
  EXPECT_EQ(db_.File().WriteJournalBitmap(0x2a, Jp("/w/図面000.bmp")), 1);
  const std::vector<std::string> lines = Lines(ReadWholeFile(db_.File().JournalPath()));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "BITMAP 2a");
  EXPECT_EQ(EucToUtf8(lines.back()), "/w/図面000.bmp");
  EXPECT_TRUE(Boxes().empty());
}

// A stream that counts what reaches its file: each write is one flush.
struct CountingSink {
  std::string data;
  int writes = 0;
  // fopencookie hands back the pointer it was given as the first argument. Returning the full size
  // tells stdio that nothing is left to write.
  static ssize_t Write(void* cookie, const char* buf, size_t size) {
    auto* sink = static_cast<CountingSink*>(cookie);
    sink->data.append(buf, size);
    ++sink->writes;
    return static_cast<ssize_t>(size);
  }
};

TEST_F(JournalFileTest, UndoOfThreeCommandsWritesThreeLinesAndFlushesOnce) {
  CountingSink sink;
  FILE* stream = fopencookie(&sink, "w", {nullptr, &CountingSink::Write, nullptr, nullptr});
  ASSERT_NE(stream, nullptr);
  // With full buffering the few bytes of a command stay in memory until somebody flushes, so each
  // call of the sink stands for one flush. Three UNDO lines are 15 bytes, far below 4096.
  setvbuf(stream, nullptr, _IOFBF, 4096);
  InitDbFileOnStream(&db_.File().JournalFile(), stream);
  db_.File().Journaling() = 1;
  for (const char* name : {"A", "B", "C"}) {
    ASSERT_EQ(db_.BeginCommand(name), 1);
    CommitNew(1.0, kClassLine);
    db_.EndCommand(0);
  }
  // Drops what the three commands wrote themselves. The exact comparison after the undo also
  // requires that they left nothing behind in the stream's buffer.
  sink.data.clear();
  sink.writes = 0;
  db_.Undo(3);
  EXPECT_EQ(sink.data, "UNDO\nUNDO\nUNDO\n");
  EXPECT_EQ(sink.writes, 1);
  // Two steps write two lines but add only one flush, which takes the count from 1 to 2.
  db_.Redo(2);
  EXPECT_EQ(sink.data, "UNDO\nUNDO\nUNDO\nREDO\nREDO\n");
  EXPECT_EQ(sink.writes, 2);
  EXPECT_TRUE(Boxes().empty());
  // The sink is a local of this test, so the stream has to be closed here. TearDown runs after the
  // sink is gone, and closing the stream there would flush into dead memory.
  db_.CloseJournal(0);  // a stream without a file: nothing to rename
  EXPECT_EQ(db_.File().JournalFile().stream, nullptr);
}

TEST_F(JournalFileTest, EscDuringTheBaseDropsTheJournal) {
  for (int i = 0; i < 3; ++i) CommitNew(i, kClassLine);
  ASSERT_EQ(db_.File().CreateJournal(), 1);
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  // Copied now, because dropping the journal replaces the path in the drawing by kNoJournal.
  const std::string journal = db_.File().JournalPath();
  messages_->EscAtProgressStep(1);
  // Here the result is 0, unlike a failed CreateJournal, which lets the open go on with 1. The
  // notice arrives as a fail text and not as a message box.
  EXPECT_EQ(db_.File().WriteJournalBase(), 0);
  EXPECT_EQ(messages_->FailTextsUtf8(),
            std::vector<std::string>{"仮登録が中止されました（この図面は仮登録されません）"});
  EXPECT_EQ(db_.File().Journaling(), 0);
  EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
  EXPECT_FALSE(FileExists(journal.c_str()));
  // The protect file no longer names a journal that is gone.
  EXPECT_EQ(ProtectText(), "HOST\nNONBACKUP");
  EXPECT_EQ(db_.File().OwnsProtectFile(), 1);
}

TEST_F(JournalFileTest, TruncatingEmptiesTheJournalAndKeepsItsLock) {
  OpenWithJournal(&db_);
  // The journal is emptied through the stream that is already open. Closing and reopening it would
  // give up the lock for a moment.
  ASSERT_EQ(db_.File().TruncateJournal(), 1);
  EXPECT_EQ(ReadWholeFile(db_.File().JournalPath()), "");
  EXPECT_EQ(OpenLockedFile(db_.File().JournalPath(), LockedOpen::kReadWriteOld), nullptr);
  ASSERT_EQ(db_.File().WriteJournalBase(), 1);
  // The header must be at offset 0 again. If the stream had kept its old position, the base would
  // follow a gap of NUL bytes.
  EXPECT_EQ(ReadWholeFile(db_.File().JournalPath()).compare(0, 18, "CAD database Ver.2"), 0);
}

// ---------------------------------------------------------------------------
// Closing, deleting and renaming.

TEST_F(JournalFileTest, AKeptJournalLosesItsMarkAndAnUnchangedOneIsDeleted) {
  struct Case {
    bool changed;
    int origin;
    bool kept;
  };
  // A journal is deleted only when nothing changed since the base and the origin is 0. A change
  // keeps it, and origins 3 and 4 keep it even without a change.
  const Case cases[] = {{false, 0, false}, {true, 0, true}, {false, 4, true}, {false, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changed << " " << c.origin);
    // One millisecond more gives each round a journal name of its own.
    clock_.Advance(1);
    Name(&db_, "plan.db");
    OpenWithJournal(&db_);
    // Removed at once, because the next round runs ProtectOnOpen for the same drawing and must not
    // find a protect file from this one.
    db_.File().DeleteProtectFile();
    // Committing after the base moves the store's head away from JournalHead, and that difference
    // makes the drawing count as changed.
    if (c.changed) CommitNew(5.0, kClassLine);
    db_.File().Origin() = c.origin;
    const std::string marked = db_.File().JournalPath();
    ASSERT_EQ(db_.CloseJournal(0), 1);
    // Closing renames the file and drops the two characters "$~", so "$~plan.T….tmp" becomes
    // "plan.T….tmp". The stored path has to follow, because DeleteJournalFile works on it.
    const std::string kept = PathFolder(marked) + PathFileName(marked).substr(2);
    EXPECT_EQ(db_.File().JournalPath(), kept);
    EXPECT_FALSE(FileExists(marked.c_str()));
    ASSERT_EQ(db_.File().DeleteJournalFile(), 1);
    EXPECT_EQ(FileExists(kept.c_str()), c.kept);
    // The path is emptied only when the file was really deleted. A kept journal can still be found
    // through it.
    EXPECT_EQ(db_.File().JournalPath().empty(), !c.kept);
    RemoveTempFile(kept.c_str());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(JournalFileTest, AJournalThatCannotBeDeletedIsReported) {
  db_.File().JournalPath() = temp_ + "plan.T1261215050403002.tmp";  // not there
  // Makes the drawing count as unchanged. Otherwise the journal would be kept and no deletion
  // would be tried, so the missing file would go unnoticed.
  db_.File().JournalHead() = db_.Store().StoreHead;
  EXPECT_EQ(db_.File().DeleteJournalFile(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"仮登録ファイルが削除できませんでした。\n" + db_.File().JournalPath()});
  // Neither an empty path nor kNoJournal names a file, so there is nothing to do and the call
  // succeeds.
  for (const char* none : {"", kNoJournal}) {
    db_.File().JournalPath() = none;
    EXPECT_EQ(db_.File().DeleteJournalFile(), 1);
  }
}

TEST_F(JournalFileTest, ASaveUnderANewNameMovesTheJournal) {
  CommitNew(1.0, kClassLine);
  OpenWithJournal(&db_);
  const std::string before = ReadWholeFile(db_.File().JournalPath());
  const std::string old = db_.File().JournalPath();
  // A thousand milliseconds raise the seconds from 03 to 04 and leave the ending 002, so the new
  // name differs in both stem and time.
  clock_.Advance(1000);
  db_.File().FileName() = "new.db";
  ASSERT_EQ(db_.File().RenameJournal(), 1);
  EXPECT_EQ(db_.File().JournalPath(), temp_ + "$~new.T1261215050404002.tmp");
  EXPECT_FALSE(FileExists(old.c_str()));
  // Shows that the journal is still open after the move and goes on at its end: the old content is
  // unchanged and one line has been added.
  EXPECT_EQ(db_.File().WriteJournalUndo(1), 1);
  EXPECT_EQ(ReadWholeFile(db_.File().JournalPath()), before + "UNDO\n");
  EXPECT_EQ(db_.File().Journaling(), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(JournalFileTest, AJournalThatCannotBeMovedIsReplacedByAFreshBase) {
  CommitNew(1.0, kClassLine);
  OpenWithJournal(&db_);
  // The journal disappears under the drawing: the move finds nothing, and
  // appending to an empty file would leave a journal without its base.
  ASSERT_TRUE(RemoveFile(db_.File().JournalPath().c_str()));
  clock_.Advance(1000);
  db_.File().FileName() = "new.db";
  // Since the old file cannot be moved, a new one is opened and given a full base. The result is 1
  // and journaling stays on, so the caller notices nothing.
  ASSERT_EQ(db_.File().RenameJournal(), 1);
  EXPECT_EQ(db_.File().JournalPath(), temp_ + "$~new.T1261215050404002.tmp");
  EXPECT_EQ(db_.File().Journaling(), 1);
  const std::string text = ReadWholeFile(db_.File().JournalPath());
  EXPECT_EQ(text.compare(0, 18, "CAD database Ver.2"), 0);
  // Both entities were committed before the journal was lost. They are here because the base is
  // written from the store and not copied from the old file.
  EXPECT_EQ(Count(Lines(text), "ES"), 2);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(JournalFileTest, WithoutAnyJournalAfterTheSaveJournalingStops) {
  OpenWithJournal(&db_);
  // The temporary folder is gone, and a file stands where it was.
  const std::string folder = temp_.substr(0, temp_.size() - 1);
  ASSERT_EQ(std::rename(folder.c_str(), (folder + ".away").c_str()), 0);
  // With a plain file in place of the folder, no path below it can be opened or created, so both
  // the move and the fresh journal fail.
  WriteWholeFile(folder, "");
  db_.File().FileName() = "new.db";
  // Still 1: losing the journal does not make the save that led here fail. The user gets a
  // warning, and the drawing goes on without journaling.
  EXPECT_EQ(db_.File().RenameJournal(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"仮登録ファイル名の変更ができません。\n以後、仮登録は行われません。"});
  EXPECT_EQ(db_.File().Journaling(), 0);
  EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
  EXPECT_EQ(db_.File().JournalFile().stream, nullptr);
  ASSERT_TRUE(RemoveFile(folder.c_str()));
  // The real folder goes back to its place before TearDown and the destructors of the fixture run.
  ASSERT_EQ(std::rename((folder + ".away").c_str(), folder.c_str()), 0);
}

// ---------------------------------------------------------------------------
// The protect file.

TEST_F(JournalFileTest, OpeningWritesTheProtectFileAndClosingDeletesIt) {
  ASSERT_EQ(db_.File().CreateJournal(), 1);
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  EXPECT_EQ(ProtectText(), "HOST\n" + db_.File().JournalPath());  // no final line end
  EXPECT_EQ(db_.File().OwnsProtectFile(), 1);
  std::string path;
  db_.File().GetProtectFilePath(&path);
  EXPECT_EQ(path, Protect());
  db_.File().DeleteProtectFile();
  EXPECT_FALSE(FileExists(Protect().c_str()));
  EXPECT_EQ(db_.File().OwnsProtectFile(), 0);
  EXPECT_TRUE(Boxes().empty());

  // Only a drawing file (origin 0) has one.
  db_.File().Origin() = 1;
  // The answer is 1 without any file being written, so an origin that needs no protection passes
  // like a protected one.
  EXPECT_EQ(db_.File().ProtectOnOpen(), 1);
  EXPECT_FALSE(FileExists(Protect().c_str()));
  // The computer name is needed.
  db_.File().Origin() = 0;
  SetHostNameForTest("");
  // Line one would have nothing to hold, so the open is refused with status 10 and does not go on
  // unprotected.
  EXPECT_EQ(db_.File().ProtectOnOpen(), 0);
  EXPECT_EQ(db_.File().Status(), 10);
}

TEST_F(JournalFileTest, TheProtectFilePathTakesADollarBeforeTheLastTwoCharacters) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {{"/w/plan.db", "/w/plan.$db"}, {"ab", "$ab"}, {"a", ""}, {"", ""}};
  for (const auto& c : cases) {
    // Starts out filled, so an empty result proves that the function cleared the string and did
    // not merely leave it alone. A path of fewer than two characters has no place for the dollar.
    std::string out = "x";
    GetProtectFilePathFor(c.path, &out);
    EXPECT_EQ(out, c.expected) << c.path;
  }
}

TEST_F(JournalFileTest, ADrawingHeldByAnotherComputerOpensReadOnly) {
  // The journal on line two does not exist here, yet the message is the one about the other
  // computer. The host on line one is decisive before the journal is looked at.
  const std::string held = "OTHER\n" + temp_ + "$~plan.T1261215050403002.tmp";
  for (int answer : {kIdOk, kIdCancel}) {
    SCOPED_TRACE(answer);
    WriteWholeFile(Protect(), held);
    // OK turns the origin into 2, so it has to be set back before the next round.
    db_.File().Origin() = 0;
    db_.File().Status() = 0;
    messages_->Clear();
    messages_->ScriptAnswers({answer});
    EXPECT_EQ(db_.File().ProtectOnOpen(), answer == kIdOk ? 1 : 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(
        Boxes()[0],
        "この図面は既にID:OTHERのマシンで開かれているか、\n前回異常終了しています。\n"
        "読み取り専用モードで開きます。\n\n異常終了している場合は、\nOTHERのマシンでこの図面を開いてみて下さい。\n");
    EXPECT_EQ(messages_->Boxes()[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(db_.File().Origin(), answer == kIdOk ? 2 : 0);
    // Cancel refuses the open with status 8 and leaves the origin alone. OK is no error, so the
    // status stays 0.
    EXPECT_EQ(db_.File().Status(), answer == kIdOk ? 0 : 8);
    // Nothing written, and the close deletes nothing.
    EXPECT_EQ(db_.File().OwnsProtectFile(), 0);
    db_.File().DeleteProtectFile();
    EXPECT_EQ(ProtectText(), held);
  }
}

TEST_F(JournalFileTest, ALineTwoThatNamesNoJournalOfThisUserIsNoJournal) {
  // A protect file may lie in a shared folder: line 2 is restored and
  // appended to only when it is a journal of this user's temporary folder.
  WriteWholeFile(temp_ + "notes.tmp", "x");
  WriteWholeFile(drawings_ + "$~plan.T1261215050403001.tmp", "x");
  const std::string linked = temp_ + "$~plan.T1261215050403005.tmp";
  // The link itself has a proper journal name and lies in the right folder. Only its target tells
  // it apart, so the check has to resolve links.
  ASSERT_EQ(symlink((drawings_ + "$~plan.T1261215050403001.tmp").c_str(), linked.c_str()), 0);
  const std::string lines[] = {
      kNoJournal,
      "",
      "/etc/passwd",
      temp_ + "notes.tmp",                         // not a journal name
      drawings_ + "$~plan.T1261215050403001.tmp",  // outside the temporary folder
      temp_ + "../$~plan.T1261215050403001.tmp",   // climbs out
      linked,                                      // a link out
      temp_ + "$~plan.T1261215050403009.tmp",      // not there
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(IsAcceptableJournalPath(line));
    // Line one names this computer, so the decision falls to line two.
    WriteWholeFile(Protect(), "HOST\n" + line);
    db_.File().Origin() = 0;
    messages_->Clear();
    EXPECT_EQ(db_.File().ProtectOnOpen(), 1);
    EXPECT_EQ(db_.File().Origin(), 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              "この図面は既に開かれているか、前回\n仮登録なしで異常終了しています。\n"
              "読み取り専用モードで開きます。\n\n異常終了している場合は、\n"
              "この図面が開かれていないことを確認して\n保護ファイル（" +
                  Protect() + "）\nを削除して下さい。");
    // The protect file belongs to someone else as far as this drawing knows, and it stays byte for
    // byte as it was.
    EXPECT_EQ(ProtectText(), "HOST\n" + line);
  }
  // A journal in use and one closed and kept.
  for (const char* name : {"$~plan.T1261215050403009.tmp", "plan.T1261215050403008.tmp"}) {
    WriteWholeFile(temp_ + name, "x");
    EXPECT_TRUE(IsAcceptableJournalPath(temp_ + name)) << name;
  }
}

TEST_F(JournalFileTest, AJournalInUseByAnotherProcessOpensReadOnly) {
  const std::string journal = temp_ + "$~plan.T1261215050403001.tmp";
  WriteWholeFile(journal, "x");
  WriteWholeFile(Protect(), "HOST\n" + journal);
  // Two pipes keep the processes in step: the child reports once it has the lock, then holds it
  // until the parent sends a byte.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* held = OpenLockedFile(journal, LockedOpen::kAppend);
    const char ready = held ? 'y' : 'n';
    // A pipe that fails shows in the parent, which reads nothing.
    (void)!write(toParent[1], &ready, 1);
    char done;
    (void)!read(toChild[0], &done, 1);  // any end of the wait will do
    _exit(0);
  }
  char ready = 0;
  // Blocks until the child has tried its open. Without this wait ProtectOnOpen could run before
  // the lock is there and offer a restore instead.
  ASSERT_EQ(read(toParent[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  messages_->ScriptAnswers({kIdOk});
  // The host matches and the journal path is acceptable, but the journal is locked. That means the
  // drawing is open right now and did not crash, so the message differs from the restore question.
  EXPECT_EQ(db_.File().ProtectOnOpen(), 1);
  const char done = 'd';
  (void)!write(toChild[1], &done, 1);  // a child that is gone needs no word
  int status = 0;
  waitpid(pid, &status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  EXPECT_EQ(db_.File().Origin(), 2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"この図面は既に開かれています。\n読み取り専用モードで開きます。\n\n"
                                              "開かれていないのに、このメッセージが出る場合は、\n保護ファイル（" +
                                              Protect() + "）\nを削除して下さい。"});
  EXPECT_EQ(db_.File().OwnsProtectFile(), 0);
}

TEST_F(JournalFileTest, TheProtectFileIsReadableByOthersAndTheJournalIsNot) {
  // The protect file tells other users who has the drawing open; the
  // journal in the private temporary folder stays the user's own.
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const mode_t old = umask(mask);
    Database db;
    Name(&db, "plan.db");
    // Collected in one flag so that the old umask is back before any ASSERT can leave the test.
    // The mask belongs to the whole process and would affect the tests that follow.
    const bool made = db.File().CreateJournal() == 1 && db.File().ProtectOnOpen() == 1;
    umask(old);
    ASSERT_TRUE(made);
    struct stat protect = {}, journal = {};
    ASSERT_EQ(stat(Protect().c_str(), &protect), 0);
    ASSERT_EQ(stat(db.File().JournalPath().c_str(), &journal), 0);
    // The protect file starts from 0644 and loses the bits of the mask: 022 and 002 leave 0644,
    // while 077 leaves 0600. The journal is 0600 under each of the three masks.
    EXPECT_EQ(protect.st_mode & 0777, 0644 & ~mask);
    EXPECT_EQ(journal.st_mode & 0777, 0600u);
    db.File().DeleteProtectFile();
    db.CloseJournal(1);
  }
}

TEST_F(JournalFileTest, AUserWhoMayNotWriteTheProtectFileIsToldWhoHasTheDrawing) {
  ASSERT_EQ(db_.File().CreateJournal(), 1);
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  const std::string text = ProtectText();
  // Another user of the shared folder (root plays one by taking another
  // id; anyone else finds the file without write permission).
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(Protect().c_str(), 0444), 0);
  }
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(toParent[0]);
    // The group has to change first, because after setuid the process no longer has the right to
    // do it. Exit code 2 makes the parent's status check fail when either call is refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    SetHostNameForTest("OTHERPC");
    messages_->Clear();
    messages_->ScriptAnswers({kIdOk});
    // The fork copied the owner's flag. Cleared, it lets this process act as one that never wrote
    // the file.
    db_.File().OwnsProtectFile() = 0;
    const int opened = db_.File().ProtectOnOpen();
    // The first line holds the result, the origin and the ownership. The expected "1 2 0" means
    // opened, read-only and not the owner.
    std::string report = std::to_string(opened) + " " + std::to_string(db_.File().Origin()) + " " +
                         std::to_string(db_.File().OwnsProtectFile()) + "\n";
    for (const std::string& box : Boxes()) report += box + "|";
    // A pipe that fails shows in the parent, which reads no report.
    (void)!write(toParent[1], report.data(), report.size());
    _exit(0);
  }
  // The read loop below ends only when no write end is open any more. If the parent kept its own
  // copy, the loop would wait forever after the child had gone.
  close(toParent[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = read(toParent[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(toParent[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(
      report,
      "1 2 0\n"
      "この図面は既にID:HOSTのマシンで開かれているか、\n前回異常終了しています。\n"
      "読み取り専用モードで開きます。\n\n異常終了している場合は、\nHOSTのマシンでこの図面を開いてみて下さい。\n|");
  // The owner's protect file is untouched, and its close removes it.
  EXPECT_EQ(ProtectText(), text);
  // The child changed only its own copy of db_, so here the drawing still counts as the owner and
  // may delete the file.
  db_.File().DeleteProtectFile();
  EXPECT_FALSE(FileExists(Protect().c_str()));
}

TEST_F(JournalFileTest, AProtectFileThatCannotBeOpenedGivesReadOnlyOrNoSave) {
  // Another open holds the protect file at this moment.
  FILE* held = OpenLockedFile(Protect(), LockedOpen::kReadWrite);
  ASSERT_NE(held, nullptr);
  for (int answer : {kIdOk, kIdCancel}) {
    db_.File().Origin() = 0;
    messages_->Clear();
    messages_->ScriptAnswers({answer});
    EXPECT_EQ(db_.File().ProtectOnOpen(), answer == kIdOk ? 1 : 0);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"保護ファイルの作成ができませんでした。\n（ファイルは他で使用中です。）\n"
                                       "読み取り専用モードで開きます。\n"});
    EXPECT_EQ(db_.File().Origin(), answer == kIdOk ? 2 : 0);
    EXPECT_EQ(db_.File().OwnsProtectFile(), 0);
  }
  messages_->Clear();
  // A leftover value that the refused save has to clear. The failure is reported through the
  // result 0 and the message box, not through the status.
  db_.File().Status() = 5;
  EXPECT_EQ(db_.File().ProtectSaveTarget((drawings_ + "plan.db").c_str()), 0);
  EXPECT_EQ(db_.File().Status(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保護ファイルの作成ができませんでした。\n（ファイルは他で使用中です。）\n"
                                              "このファイルへの保存はできません。"});
  std::fclose(held);
  EXPECT_EQ(ProtectText(), "");
}

// After a crash the protect file and the journal stay; the next open on
// this computer offers to restore.
class RestoreTest : public JournalFileTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(JournalFileTest::SetUp());
    // The drawing that crashed: base, then one command.
    auto crashed = std::make_unique<Database>();
    Name(crashed.get(), "plan.db");
    // StoreSystemEntity and CommitNew take no database and work on the current one, so the crashed
    // drawing has to be current until its entities are freed.
    crashed->PushCurrent(nullptr);
    documenttest::StoreSystemEntity();
    OpenWithJournal(crashed.get());
    ASSERT_EQ(crashed->BeginCommand("A"), 1);
    CommitNew(7.0, kClassLine);
    crashed->EndCommand(0);
    // Copied before the drawing is destroyed, because the tests need the path afterwards.
    oldJournal_ = crashed->File().JournalPath();
    crashed->FreeEntities();
    crashed->PopCurrent();
    crashed.reset();  // the lock goes with the process; the files stay
    ASSERT_TRUE(FileExists(oldJournal_.c_str()));
    ASSERT_EQ(ProtectText(), "HOST\n" + oldJournal_);

    // The next open: a fresh store, a new journal.
    clock_.Advance(5000);
    db_.FreeEntities();
    // The new journal exists before ProtectOnOpen asks its question, so either answer leaves one
    // journal to give up or to keep unused.
    ASSERT_EQ(db_.File().CreateJournal(), 1);
    newJournal_ = db_.File().JournalPath();
  }
  std::string oldJournal_;
  std::string newJournal_;
};

TEST_F(RestoreTest, YesRestoresTheOldJournalAndAppendsToIt) {
  messages_->ScriptAnswers({kIdYes});
  // Yes switches the drawing to the old journal: origin 4, the old path, and a protect file that
  // names it again. The new, still empty journal is deleted.
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "この図面は、前回異常終了しています。\n仮登録を復元しますか？\n（" + oldJournal_ +
                            "）\n\n「いいえ」を選択した場合は、\n仮登録ファイルは残ったままになります。\n"
                            "必要なければ仮登録操作で削除して下さい。");
  EXPECT_EQ(messages_->Boxes()[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(db_.File().Origin(), 4);
  EXPECT_EQ(db_.File().JournalPath(), oldJournal_);
  EXPECT_FALSE(FileExists(newJournal_.c_str()));
  EXPECT_EQ(ProtectText(), "HOST\n" + oldJournal_);
  EXPECT_EQ(db_.File().OwnsProtectFile(), 1);

  // The rest of a restoring open: first the old journal is replayed into the store, then the same
  // file is opened again for appending.
  ASSERT_EQ(db_.File().RestoreFromJournal(), 1);
  EXPECT_EQ(db_.File().RestoredJournal(), oldJournal_);
  int lines = 0;
  // Counts only entities of the line class, because the chain also holds the system entity. The
  // one line comes from the command that followed the base, so the replay went beyond the base.
  for (const Index* e = db_.Store().StoreHead; e; e = e->next) lines += e->classNo == kClassLine;
  EXPECT_EQ(lines, 1);
  ASSERT_EQ(db_.File().ReopenRestoredJournal(), 1);
  const std::string before = ReadWholeFile(oldJournal_);
  EXPECT_EQ(db_.File().WriteJournalRedo(1), 1);
  EXPECT_EQ(ReadWholeFile(oldJournal_), before + "REDO\n");
  // A restored journal is kept at clear.
  ASSERT_EQ(db_.CloseJournal(0), 1);
  ASSERT_EQ(db_.File().DeleteJournalFile(), 1);
  // The path is asked for again because the close dropped the "$~" from the name, and oldJournal_
  // is out of date.
  EXPECT_TRUE(FileExists(db_.File().JournalPath().c_str()));
}

TEST_F(RestoreTest, EscDuringTheReplayCancelsTheRestore) {
  // Set directly, which skips the question and leads straight to the replay.
  db_.File().JournalPath() = oldJournal_;
  messages_->EscAtProgressStep(1);
  EXPECT_EQ(db_.File().RestoreFromJournal(), 0);
  EXPECT_EQ(db_.File().Status(), 22);
  // RestoredJournal is filled only by a complete replay, so a cancelled one leaves it empty.
  EXPECT_TRUE(db_.File().RestoredJournal().empty());
}

TEST_F(RestoreTest, ARestoredJournalHeldElsewhereEndsJournaling) {
  messages_->ScriptAnswers({kIdYes});
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  ASSERT_EQ(db_.File().RestoreFromJournal(), 1);
  // This open succeeds, so the replay holds no lock once it is done. Another process can take the
  // file in the gap before ReopenRestoredJournal.
  FILE* held = OpenLockedFile(oldJournal_, LockedOpen::kReadWriteOld);
  ASSERT_NE(held, nullptr);
  messages_->Clear();
  // The entities are already restored, so the open continues with 1 and only the journaling ends.
  EXPECT_EQ(db_.File().ReopenRestoredJournal(), 1);
  std::fclose(held);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"復元した仮登録ファイルに、仮登録することができません。\n"
                                              "仮登録なしで図面を開きます。"});
  EXPECT_EQ(db_.File().Journaling(), 0);
  EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
  // Without journaling there is nothing to reopen.
  messages_->Clear();
  db_.File().JournalPath() = oldJournal_;
  EXPECT_EQ(db_.File().ReopenRestoredJournal(), 1);
  EXPECT_EQ(db_.File().JournalPath(), kNoJournal);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RestoreTest, NoKeepsTheOldJournalAndNamesTheNewOne) {
  messages_->ScriptAnswers({kIdNo});
  // No leaves the origin at 0, so this is an ordinary open. The protect file is rewritten to name
  // the new journal, and from then on nothing in it leads to the old one, which remains on disk.
  ASSERT_EQ(db_.File().ProtectOnOpen(), 1);
  EXPECT_EQ(db_.File().Origin(), 0);
  EXPECT_EQ(db_.File().JournalPath(), newJournal_);
  EXPECT_TRUE(FileExists(oldJournal_.c_str()));
  EXPECT_TRUE(FileExists(newJournal_.c_str()));
  EXPECT_EQ(ProtectText(), "HOST\n" + newJournal_);
  EXPECT_EQ(db_.File().OwnsProtectFile(), 1);
}

TEST_F(RestoreTest, ARestoreThatFailsSaysWhy) {
  struct Case {
    std::string content;
    bool exists;
    int status;
  };
  // A missing file gives 25, and one that does not begin with the journal header gives 24. The
  // last content is a bare header: 18 characters, 109 blanks and the line end make its 128 bytes,
  // and with no record behind it the status is 20.
  const Case cases[] = {
      {"", false, 25},
      {"entity\n", true, 24},                                                        // the dump form: no journal
      {std::string("CAD database Ver.2") + std::string(109, ' ') + "\n", true, 20},  // nothing in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string path = temp_ + "$~x.T1261215050403077.tmp";
    RemoveFile(path.c_str());
    if (c.exists) WriteWholeFile(path, c.content);
    db_.File().JournalPath() = path;
    // Cleared in each round, so the empty result below belongs to this call.
    db_.File().RestoredJournal().clear();
    db_.File().Status() = 0;
    EXPECT_EQ(db_.File().RestoreFromJournal(), 0);
    EXPECT_EQ(db_.File().Status(), c.status);
    EXPECT_TRUE(db_.File().RestoredJournal().empty());
  }
}

TEST_F(JournalFileTest, ASaveTargetIsProtectedOnlyWhenFree) {
  const std::string target = drawings_ + "copy.db";
  db_.File().JournalPath() = kNoJournal;
  EXPECT_EQ(db_.File().ProtectSaveTarget(target.c_str()), 1);
  EXPECT_EQ(ReadWholeFile(drawings_ + "copy.$db"), "HOST\nNONBACKUP");
  db_.File().Status() = 5;
  // The same host wrote the file a moment ago, yet the target is refused. For a save, an existing
  // protect file is enough, and no restore is offered.
  EXPECT_EQ(db_.File().ProtectSaveTarget(target.c_str()), 0);
  EXPECT_EQ(db_.File().Status(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"指定のファイルは既に開かれているか、前回異常終了しています。\n"
                                              "このファイルへの保存はできません。"});
  db_.File().DeleteTargetProtectFile(target.c_str());
  EXPECT_FALSE(FileExists((drawings_ + "copy.$db").c_str()));
  // A protect file that cannot be deleted is reported.
  messages_->Clear();
  // The file went with the call before, so this one has nothing to delete and reports it.
  db_.File().DeleteTargetProtectFile(target.c_str());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保護ファイル（" + drawings_ +
                                              "copy.$db）\nが削除できませんでした。\n"
                                              "このファイルをｴｸｽﾌﾟﾛｰﾗで必ず削除して下さい。"});
}

// ---------------------------------------------------------------------------
// Bitmap names.

TEST_F(JournalFileTest, OnlyTheStoredBitmapNamesOfTheFormatAreAccepted) {
  // A stored name is three or more digits and a lowercase ".bmp", with nothing before or after. A
  // folder part is refused, which keeps a name read from a drawing from leading out of its folder.
  const struct {
    const char* name;
    bool stored;
  } cases[] = {{"000.bmp", true},     {"123.bmp", true},  {"1234.bmp", true},    {"12.bmp", false},
               {"0a0.bmp", false},    {"000.BMP", false}, {"../000.bmp", false}, {"/000.bmp", false},
               {"000.bmptmp", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsStoredBitmapName(c.name), c.stored) << c.name;
  // The drawing's extension is cut off and the stored name appended, so plan.db and 007.bmp give
  // plan007.bmp. A name that is not accepted gives an empty path.
  EXPECT_EQ(DrawingBitmapPath("/w/plan.db", "007.bmp"), "/w/plan007.bmp");
  EXPECT_EQ(DrawingBitmapPath("/w/plan.db", "../007.bmp"), "");
}

TEST_F(JournalFileTest, BitmapFilesAreTouchedOnlyWhereTheyBelong) {
  const std::string drawing = drawings_ + "plan.db";
  TempFolder elsewhere;
  // Bears the same file name as the drawing's own bitmap, so only the folder can tell the two
  // apart.
  const std::string outside = elsewhere.path() + "/plan000.bmp";
  WriteWholeFile(outside, "secret");
  ASSERT_EQ(symlink(outside.c_str(), (drawings_ + "plan001.bmp").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (drawings_ + "sub").c_str()), 0);
  WriteWholeFile(drawings_ + "plan000.bmp", "image");
  // The name of a temporary copy is the journal name without its extension, then the bitmap number
  // 000, then ".bmptmp".
  const std::string tempCopy = temp_ + "$~plan.T1261215050403002000.bmptmp";
  WriteWholeFile(tempCopy, "image");
  const struct {
    std::string path;
    bool source;
  } cases[] = {
      {drawings_ + "plan000.bmp", true},
      {drawings_ + "plan002.bmp", true},    // not there yet: a copy target
      {drawings_ + "plan001.bmp", false},   // a link
      {drawings_ + "other000.bmp", false},  // another drawing's stem
      {drawings_ + "plan000.png", false},
      {drawings_ + "sub/plan000.bmp", false},  // resolves elsewhere
      {drawings_ + "sub/../plan000.bmp", false},
      {outside, false},
      {"plan000.bmp", false},  // relative
      {tempCopy, true},
      {temp_ + "$~plan.T1261215050403002000.bmp", true},
      {temp_ + "$~plan.T126121505040300.bmptmp", false},  // too few digits
      {temp_ + "notes.bmptmp", false},
      {drawings_ + "$~plan.T1261215050403002000.bmptmp", false},  // not the temporary folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsBitmapSourcePath(c.path.c_str(), drawing.c_str()), c.source);
    if (!c.source) {
      // What may not be read as a source may not be deleted either, so both functions have to draw
      // the same line.
      EXPECT_FALSE(RemoveBitmapFile(c.path.c_str(), drawing.c_str()));
    }
  }
  // The file was reachable directly, through the linked file and through the linked folder, and
  // none of the refused deletions touched it.
  EXPECT_EQ(ReadWholeFile(outside), "secret");
  EXPECT_TRUE(RemoveBitmapFile((drawings_ + "plan000.bmp").c_str(), drawing.c_str()));
  EXPECT_TRUE(RemoveBitmapFile(tempCopy.c_str(), drawing.c_str()));
  EXPECT_FALSE(FileExists(tempCopy.c_str()));
}

}  // namespace
