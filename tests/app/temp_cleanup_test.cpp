// The clean-up of old temporary files when the main frame goes: which files
// go by their name and age, and that nothing but a regular file directly in
// the program's own temporary folder is ever deleted.
#include "app/temp_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "app/process_state.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

TEST(TempFileNameTest, OnlyTmpAndBmptmpFilesWithoutTheJournalMark) {
  const struct Case {
    const char* name;
    bool considered;
  } kCases[] = {
      {"a.tmp", true},       {"a.bmptmp", true}, {"A.TMP", true},    {".tmp", true},      {"$~a.tmp", false},
      {"$~a.bmptmp", false}, {"$a.tmp", true},   {"~$a.tmp", true},  {"a.tmp.db", false}, {"a.tmpx", false},
      {"atmp", false},       {"a.txt", false},   {"001.bmp", false}, {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(IsOldTempFileName(c.name), c.considered) << c.name;
}

TEST(TempFileNameTest, AgeIsWholeDaysRoundedTowardZero) {
  const int64_t now = 1'800'000'000;
  const struct Case {
    int64_t age;
    int64_t days;
  } kCases[] = {{0, 0},      {3 * kDay, 3}, {3 * kDay - 1, 2}, {2 * kDay + 23 * kHour, 2},
                {-kHour, 0}, {-kDay, -1},   {kDay - 1, 0}};
  for (const Case& c : kCases) EXPECT_EQ(TempFileAgeDays(now, now - c.age), c.days) << c.age;
}

class TempCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
    temp_ = NativePath(RegCtrl::GetTempDirectory());
    SetClock(&clock_);
    now_ = LocalTimeToSeconds(clock_.Now());
  }
  void TearDown() override {
    SetClock(nullptr);
    messages_.reset();
    SetSettingsHomeForTest(nullptr);
    ResetProcessState();
  }

  // A file (native path) last written `age` seconds before the clock's now.
  void MakeFile(const std::string& path, int64_t age) {
    WriteWholeFile(path, "x");
    SetAge(path, age);
  }
  void SetAge(const std::string& path, int64_t age) {
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(now_ - age);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
  ManualClock clock_{LocalTime{2026, 6, 15, 12, 0, 0, 0, 1}};
  int64_t now_ = 0;
  std::string temp_;  // native, with its separator
};

TEST_F(TempCleanupTest, SettingDecidesTheLeastAgeOfTheFilesDeleted) {
  const struct File {
    const char* name;
    int64_t age;
  } kFiles[] = {
      {"three-days.tmp", 3 * kDay},
      {"almost-three.tmp", 2 * kDay + 23 * kHour},
      {"old.bmptmp", 10 * kDay},
      {"OLD.TMP", 10 * kDay},
      {"fresh.tmp", 0},
      {"future.tmp", -kHour},
      {"$~open-journal.tmp", 100 * kDay},
      {"$~open-journal001.bmptmp", 100 * kDay},
      {"notes.txt", 100 * kDay},
      {"plan.db", 100 * kDay},
  };
  const struct Case {
    const char* what;
    int days;
    std::set<std::string> deleted;
  } kCases[] = {
      {"0: every matching file",
       0,
       {"three-days.tmp", "almost-three.tmp", "old.bmptmp", "OLD.TMP", "fresh.tmp", "future.tmp"}},
      {"-1: none", -1, {}},
      {"-30: none", -30, {}},
      {"3: three days exactly, not 2 d 23 h", 3, {"three-days.tmp", "old.bmptmp", "OLD.TMP"}},
      {"older than any", 1000, {}},
  };
  for (const Case& c : kCases) {
    for (const File& f : kFiles) MakeFile(temp_ + f.name, f.age);
    RegCtrl::SetRegInt(kRegTempFileDeleteDays, c.days);
    EXPECT_EQ(DeleteOldTempFiles(), static_cast<int>(c.deleted.size())) << c.what;
    for (const File& f : kFiles) {
      EXPECT_EQ(Exists(temp_ + f.name), c.deleted.count(f.name) == 0) << c.what << ": " << f.name;
      ::unlink((temp_ + f.name).c_str());
    }
  }
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(TempCleanupTest, WithoutTheSettingFilesAWeekOldGo) {
  MakeFile(temp_ + "week.tmp", 7 * kDay);
  MakeFile(temp_ + "six-days.tmp", 7 * kDay - 1);
  EXPECT_EQ(DeleteOldTempFiles(), 1);
  EXPECT_FALSE(Exists(temp_ + "week.tmp"));
  EXPECT_TRUE(Exists(temp_ + "six-days.tmp"));
}

TEST_F(TempCleanupTest, NothingButRegularFilesDirectlyInTheTemporaryFolderGoes) {
  RegCtrl::SetRegInt(kRegTempFileDeleteDays, 0);
  // Outside the temporary folder: a file a link points at, and a folder a
  // link leads into.
  const std::string outside = home_.File("outside");
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  MakeFile(outside + "/target.tmp", 100 * kDay);
  MakeFile(outside + "/inner.tmp", 100 * kDay);
  ASSERT_EQ(::symlink((outside + "/target.tmp").c_str(), (temp_ + "link.tmp").c_str()), 0);
  SetAge(temp_ + "link.tmp", 100 * kDay);
  ASSERT_EQ(::symlink(outside.c_str(), (temp_ + "dir-link.tmp").c_str()), 0);
  ASSERT_EQ(::symlink((temp_ + "gone").c_str(), (temp_ + "dangling.tmp").c_str()), 0);
  // Inside: a folder named like a temporary file, a file in a sub-folder, a
  // FIFO, and one plain old file, which alone goes.
  ASSERT_EQ(::mkdir((temp_ + "folder.tmp").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((temp_ + "sub").c_str(), 0700), 0);
  MakeFile(temp_ + "sub/deep.tmp", 100 * kDay);
  ASSERT_EQ(::mkfifo((temp_ + "pipe.tmp").c_str(), 0600), 0);
  MakeFile(temp_ + "plain.tmp", 100 * kDay);

  EXPECT_EQ(DeleteOldTempFiles(), 1);
  EXPECT_FALSE(Exists(temp_ + "plain.tmp"));
  for (const char* kept : {"link.tmp", "dir-link.tmp", "dangling.tmp", "folder.tmp", "sub/deep.tmp", "pipe.tmp"}) {
    EXPECT_TRUE(Exists(temp_ + kept)) << kept;
  }
  EXPECT_TRUE(Exists(outside + "/target.tmp"));
  EXPECT_TRUE(Exists(outside + "/inner.tmp"));
}

TEST_F(TempCleanupTest, TemporaryFolderReachedThroughALinkIsCleanedInPlace) {
  // The temporary folder setting may itself name a link to the real folder;
  // the files in it go, the link and the folder stay.
  const std::string real = home_.File("real-temp");
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  const std::string link = home_.File("temp-link");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  RegCtrl::SetRegString(3, (link + "/").c_str());
  RegCtrl::SetRegInt(kRegTempFileDeleteDays, 1);
  MakeFile(real + "/old.tmp", 2 * kDay);
  MakeFile(real + "/new.tmp", kHour);
  EXPECT_EQ(DeleteOldTempFiles(), 1);
  EXPECT_FALSE(Exists(real + "/old.tmp"));
  EXPECT_TRUE(Exists(real + "/new.tmp"));
  EXPECT_TRUE(Exists(link));
}

}  // namespace

namespace {

// A program with or without a main frame; nothing else of the window system.
class FrameStartupHost : public StartupHost {
 public:
  explicit FrameStartupHost(bool frame) : frame_(frame) {}
  bool CleansTemporaryFilesAtExit() override { return frame_; }

 private:
  bool frame_;
};

TEST_F(TempCleanupTest, ExitOfAProgramWithAMainFrameCleansUp) {
  const struct Case {
    const char* what;
    bool frame;
    bool started;
    bool deleted;
  } kCases[] = {
      {"windows, complete start", true, true, true},
      {"without windows", false, true, false},
      {"windows, start never run", true, false, false},
  };
  for (const Case& c : kCases) {
    MakeFile(temp_ + "old.tmp", 30 * kDay);
    FrameStartupHost host(c.frame);
    NaroApp app(host, "NARO", false);
    if (c.started) {
      ASSERT_TRUE(app.InitInstance()) << c.what;
    }
    // Start-up may have moved the clock's owner back; the file's age counts
    // from the test's clock.
    SetClock(&clock_);
    app.ExitInstance();
    EXPECT_EQ(Exists(temp_ + "old.tmp"), !c.deleted) << c.what;
    ::unlink((temp_ + "old.tmp").c_str());
  }
}

}  // namespace
