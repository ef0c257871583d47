#include "platform/language_pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/layer_reset.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string PackFolder(const char* name) { return std::string(VAMO_LANGUAGE_PACKS) + "/" + name; }

TEST(LanguagePackTest, EnglishOnlyWhenTheExportAnswersOne) {
  static const struct {
    const char* folder;  // under the built packs
    bool english;
  } kCases[] = {
      {"english", true},     // LP_IsEnglish answers 1
      {"japanese", false},   // answers 0
      {"other", false},      // answers 2: only 1 means English
      {"no_export", false},  // the pack lacks the export
      {"missing", false},    // no pack at all
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(LanguagePackIsEnglish(PackFolder(c.folder)), c.english);
    // A folder given with its separator names the same pack.
    EXPECT_EQ(LanguagePackIsEnglish(PackFolder(c.folder) + "/"), c.english);
  }
}

TEST(LanguagePackTest, TheEnglishPackIsUnloadedAndAnsweredAgain) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(LanguagePackIsEnglish(PackFolder("english")));
    EXPECT_FALSE(LanguagePackIsEnglish(PackFolder("japanese")));
  }
}

// A pack that lies in the working folder only is never loaded: neither a
// relative folder nor an empty one reaches it, and the program's own folder
// does not hold one.
class WorkingFolderPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    saved_ = cwd;
    free(cwd);
    fs::create_directories(work_.File("sub"));
    fs::copy_file(PackFolder("english") + "/" + kLanguagePackName, work_.File(kLanguagePackName));
    ASSERT_EQ(::chdir(work_.File("sub").c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(saved_.c_str()), 0);
    ResetPlatformLayer();
  }
  TempFolder work_;
  std::string saved_;
};

TEST_F(WorkingFolderPackTest, IsNotLoaded) {
  for (const char* folder : {"", ".", "..", "./..", "../"}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(LanguagePackIsEnglish(folder));
  }
  // The same pack by its absolute folder is English: the refusals above
  // are not a broken copy.
  EXPECT_TRUE(LanguagePackIsEnglish(work_.path()));
  EXPECT_EQ(::chdir(work_.path().c_str()), 0);
  EXPECT_FALSE(DecideProgramLanguage());
}

TEST(LanguagePackTest, ProgramFileFolderIsTheFolderOfThisTestProgram) {
  const std::string folder = ProgramFileFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::is_regular_file(folder + "test_platform"));
}

}  // namespace
