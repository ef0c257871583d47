// Deleting only inside the temporary folder: paths read from files and
// peers are resolved and must lie under the resolved temporary folder,
// without "..", without links below the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Builds a temporary folder at cache/tmp inside a home of its own, with two files to delete, a
// file in out and a neighbour tmp2.txt that must survive, and links leading both outside and
// inside.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(3, (home_.path() + "/cache/tmp/").c_str());
    // Read back after entry 3 is set, so the tests use the same folder as the code under test.
    temp_ = RegCtrl::GetTempDirectory();
    fs::create_directories(temp_ + "sub");
    fs::create_directories(home_.path() + "/out");
    for (const char* f : {"a.bmptmp", "sub/b.bmptmp"}) WriteWholeFile(temp_ + f, "x");
    WriteWholeFile(home_.path() + "/out/secret.txt", "keep");
    WriteWholeFile(home_.path() + "/cache/tmp2.txt", "keep");
    fs::create_symlink(home_.path() + "/out/secret.txt", temp_ + "link.bmptmp");
    fs::create_symlink(temp_ + "a.bmptmp", temp_ + "inner_link.bmptmp");
    // A linked folder: paths through it look as if they lay inside but resolve to out.
    fs::create_symlink(home_.path() + "/out", temp_ + "outdir");
    // The temporary folder reached through a link of its own.
    fs::create_directory_symlink(home_.path() + "/cache", home_.path() + "/cachelink");
  }
  // Runs before home_ is destroyed, so the settings let go of the folder while it still exists.
  void TearDown() override { ResetPlatformLayer(); }

  TempFolder home_;
  std::string temp_;  // ends with '/'
};

TEST_F(TempFilesTest, OnlyEntriesStrictlyInsideTheResolvedFolderAreInside) {
  const std::string h = home_.path();
  struct Case {
    const char* what;
    std::string path;
    std::string folder;
    bool inside;
  };
  // A plain prefix comparison would pass several of the refused cases: ".../cache/tmp2.txt" starts
  // with ".../cache/tmp". Any ".." is refused even where the path comes back in, and so is a link
  // whose target lies inside. A link above the folder does no harm, since both sides are resolved
  // before they are compared.
  const Case cases[] = {
      {"a file in the folder", temp_ + "a.bmptmp", temp_, true},
      {"a file in a subfolder", temp_ + "sub/b.bmptmp", temp_, true},
      {"backslash separators", temp_ + "sub\\b.bmptmp", temp_, true},
      {"doubled separators and '.'", temp_ + "./sub//b.bmptmp", temp_, true},
      {"the folder without its separator", temp_ + "a.bmptmp", temp_.substr(0, temp_.size() - 1), true},
      {"folder given through a link", h + "/cachelink/tmp/a.bmptmp", h + "/cachelink/tmp/", true},
      {"path in resolved spelling, folder through a link", temp_ + "a.bmptmp", h + "/cachelink/tmp/", true},
      {"the folder itself", temp_, temp_, false},
      {"a missing file", temp_ + "missing.bmptmp", temp_, false},
      {"a file outside", h + "/out/secret.txt", temp_, false},
      {"a neighbour sharing the folder's name as prefix", h + "/cache/tmp2.txt", h + "/cache/tmp", false},
      {"out through ..", temp_ + "../tmp2.txt", temp_, false},
      {".. that comes back in", temp_ + "../tmp/a.bmptmp", temp_, false},
      {"a link to a file outside", temp_ + "link.bmptmp", temp_, false},
      {"a link to a file inside", temp_ + "inner_link.bmptmp", temp_, false},
      {"through a linked folder out", temp_ + "outdir/secret.txt", temp_, false},
      {"a relative path", "a.bmptmp", temp_, false},
      {"an empty path", "", temp_, false},
      {"an empty folder", temp_ + "a.bmptmp", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideFolder(c.path.c_str(), c.folder.c_str()), c.inside) << c.what;
  // A null on either side counts as not inside.
  EXPECT_FALSE(IsInsideFolder(nullptr, temp_.c_str()));
  EXPECT_FALSE(IsInsideFolder(temp_.c_str(), nullptr));
}

TEST_F(TempFilesTest, JapaneseNamesAreCheckedInTheirFileSystemForm) {
  const std::string name = Utf8ToSjis("図面.bmptmp");
  // The file is created under its UTF-8 name while the path below carries CP932 bytes, so both the
  // check and the deletion have to convert.
  WriteWholeFile(temp_ + "図面.bmptmp", "x");
  const std::string path = temp_ + name;  // CP932, as the program builds it
  EXPECT_TRUE(IsInsideFolder(path.c_str(), temp_.c_str()));
  EXPECT_TRUE(RemoveTempFile(path.c_str()));
  EXPECT_FALSE(fs::exists(temp_ + "図面.bmptmp"));
}

TEST_F(TempFilesTest, RemoveTempFileDeletesOnlyRegularFilesOfTheTemporaryFolder) {
  const std::string h = home_.path();
  struct Case {
    const char* what;
    std::string path;     // given to RemoveTempFile
    std::string checked;  // the entry that must (not) be gone afterwards
    bool removed;
  };
  // The order matters: a.bmptmp is deleted by the case before the last, so that the last one meets
  // a missing file. For the link out, one case watches the target and the next the link itself.
  const Case cases[] = {
      {"a file outside", h + "/out/secret.txt", h + "/out/secret.txt", false},
      {"out through ..", temp_ + "../tmp2.txt", h + "/cache/tmp2.txt", false},
      {"a link out", temp_ + "link.bmptmp", h + "/out/secret.txt", false},
      {"the link itself stays too", temp_ + "link.bmptmp", temp_ + "link.bmptmp", false},
      {"a folder", temp_ + "sub", temp_ + "sub", false},
      {"a file in a subfolder", temp_ + "sub/b.bmptmp", temp_ + "sub/b.bmptmp", true},
      {"a file in the folder", temp_ + "a.bmptmp", temp_ + "a.bmptmp", true},
      {"a file already gone", temp_ + "a.bmptmp", temp_ + "a.bmptmp", true},
  };
  for (const Case& c : cases) {
    const bool answered = RemoveTempFile(c.path.c_str());
    // symlink_status does not follow links, so the link itself is looked for and not its target.
    EXPECT_EQ(!fs::exists(fs::symlink_status(c.checked)), c.removed) << c.what;
    // A file deleted before is gone, but this call deleted nothing.
    const bool again = std::string(c.what) == "a file already gone";
    // For the missing file removed is true because the entry is gone, yet the answer must be
    // false.
    EXPECT_EQ(answered, c.removed && !again) << c.what;
  }
  EXPECT_FALSE(RemoveTempFile(nullptr));
  // The text is compared too, which would reveal a file emptied or rewritten through the link.
  EXPECT_EQ(ReadWholeFile(h + "/out/secret.txt"), "keep");
}

}  // namespace
