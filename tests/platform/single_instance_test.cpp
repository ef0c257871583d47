#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/layer_reset.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kExe[] = "vamo3d";

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    fs::create_directories(folder_.File("markers"));
    markers_ = folder_.File("markers");
  }
  void TearDown() override { ResetPlatformLayer(); }

  // The check as another process makes it: its exit code is the result
  // (kSingle 0, kDouble 1, kNoMarker 2), 3 when its double-start flag
  // disagrees.
  int CheckInChild(const std::string& folder, const char* name) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A new process holds no marker of its own: drop the inherited copy
      // (the lock stays with this process's descriptor).
      ReleaseSingleInstance();
      const InstanceCheck result = CheckSingleInstanceIn(folder, name);
      const int code = static_cast<int>(result);
      ::_exit(IsDblRunExe() != (result == InstanceCheck::kDouble) ? 3 : code);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
  }

  TempFolder folder_;
  std::string markers_;
};

constexpr int kChildSingle = static_cast<int>(InstanceCheck::kSingle);
constexpr int kChildDouble = static_cast<int>(InstanceCheck::kDouble);
constexpr int kChildNoMarker = static_cast<int>(InstanceCheck::kNoMarker);

TEST_F(SingleInstanceTest, ASecondProcessIsADoubleStartUntilTheFirstReleases) {
  // Nobody holds it: another process starts single (and lets go at exit).
  EXPECT_EQ(CheckInChild(markers_, kExe), kChildSingle);

  ASSERT_EQ(CheckSingleInstanceIn(markers_, kExe), InstanceCheck::kSingle);
  EXPECT_FALSE(IsDblRunExe());
  EXPECT_TRUE(HoldsSingleInstance());
  struct stat st;
  ASSERT_EQ(::lstat((markers_ + "/_vamo3d_Check_").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(CheckInChild(markers_, kExe), kChildDouble);
  // Another program's marker is its own.
  EXPECT_EQ(CheckInChild(markers_, "vamo2d"), kChildSingle);
  // Asking again in the holding process keeps its marker.
  EXPECT_EQ(CheckSingleInstanceIn(markers_, kExe), InstanceCheck::kSingle);

  ReleaseSingleInstance();
  EXPECT_FALSE(HoldsSingleInstance());
  EXPECT_EQ(CheckInChild(markers_, kExe), kChildSingle);
  ReleaseSingleInstance();  // nothing held: no effect
}

TEST_F(SingleInstanceTest, ADoubleStartKeepsNothingAndSetsTheFlag) {
  // The other process holds the marker while this one checks.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool held = CheckSingleInstanceIn(markers_, kExe) == InstanceCheck::kSingle;
    char c = held ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(CheckSingleInstanceIn(markers_, kExe), InstanceCheck::kDouble);
  EXPECT_TRUE(IsDblRunExe());
  EXPECT_FALSE(HoldsSingleInstance());
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  // Its holder has gone: the next start is single again.
  EXPECT_EQ(CheckSingleInstanceIn(markers_, kExe), InstanceCheck::kSingle);
  EXPECT_FALSE(IsDblRunExe());
}

TEST_F(SingleInstanceTest, UnsafeNamesAndFoldersMakeNoMarker) {
  // Names that would leave the folder or name something else in it.
  static const char* const kNames[] = {"", "../vamo3d", "a/b", "..", "sub\\x", "x..y", nullptr};
  for (const char* name : kNames) {
    SCOPED_TRACE(name ? name : "(null)");
    SetDblRunExe(true);
    EXPECT_EQ(CheckSingleInstanceIn(markers_, name), InstanceCheck::kNoMarker);
    EXPECT_FALSE(IsDblRunExe());
    EXPECT_FALSE(HoldsSingleInstance());
  }
  EXPECT_EQ(CheckSingleInstanceIn(markers_, std::string(300, 'a').c_str()), InstanceCheck::kNoMarker);
  // Nothing was made in the folder nor beside it.
  EXPECT_TRUE(fs::is_empty(markers_));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);

  // A missing folder, and a link or folder left under the marker's name.
  EXPECT_EQ(CheckSingleInstanceIn(folder_.File("absent"), kExe), InstanceCheck::kNoMarker);
  EXPECT_EQ(CheckSingleInstanceIn("", kExe), InstanceCheck::kNoMarker);
  const std::string outside = folder_.File("outside");
  fs::create_symlink(outside, markers_ + "/_linked_Check_");
  EXPECT_EQ(CheckSingleInstanceIn(markers_, "linked"), InstanceCheck::kNoMarker);
  EXPECT_FALSE(fs::exists(outside));
  fs::create_directory(markers_ + "/_dir_Check_");
  EXPECT_EQ(CheckSingleInstanceIn(markers_, "dir"), InstanceCheck::kNoMarker);
  EXPECT_FALSE(HoldsSingleInstance());
}

TEST_F(SingleInstanceTest, TheRuntimeFolderComesFirstThenTheTemporaryFolder) {
  // The caller's runtime folder comes back however the test ends.
  struct RuntimeDirGuard {
    bool had = std::getenv("XDG_RUNTIME_DIR") != nullptr;
    std::string value = had ? std::getenv("XDG_RUNTIME_DIR") : "";
    ~RuntimeDirGuard() {
      if (had)
        ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
    }
  } guard;
  SetSettingsHomeForTest(folder_.path().c_str());
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  RegCtrl::SetRegString(3, (folder_.path() + "/cache/tmp/").c_str());

  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", markers_.c_str(), 1), 0);
  EXPECT_EQ(SingleInstanceFolder(), markers_ + "/");
  // A relative or empty value is not the runtime folder.
  for (const char* value : {"", "run/user"}) {
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", value, 1), 0);
    EXPECT_EQ(SingleInstanceFolder(), folder_.path() + "/cache/tmp/");
  }
  ASSERT_EQ(::unsetenv("XDG_RUNTIME_DIR"), 0);
  EXPECT_EQ(SingleInstanceFolder(), folder_.path() + "/cache/tmp/");
  EXPECT_TRUE(fs::is_directory(folder_.path() + "/cache/tmp"));
}

}  // namespace
