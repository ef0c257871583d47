// Paths of the user part data files: system libraries in folder 10, the
// user's under the user part root, and the user-area rule that tells them
// apart.
#include "store/user_part_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "parts/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

class UserPartPathFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPartsLayer();
    SetSettingsHomeForTest(dir_.File("config").c_str());
    std::filesystem::create_directories(dir_.File("table"));
    RegCtrl::SetRegString(6, (dir_.File("table") + "/").c_str());
    RegCtrl::SetRegString(10, "/lib/");
    RegCtrl::SetRegString(7, "/home/u/base/");
  }
  void TearDown() override { ResetPartsLayer(); }

  void WriteGenuineTable(const char* text) {
    std::ofstream(dir_.File("table/GenuineInUserArea.tb"), std::ios::binary) << text;
  }

  TempFolder dir_;
};

// Settings are UTF-8 here and CP932 in the program.
struct PathCase {
  const char* name;
  int number;
  const char* folder7;       // null: the fixture's
  int buzaiFolderUse;        // -1: not set
  const char* buzaiFolder;   // null: not set
  const char* genuineTable;  // null: no table
  const char* expected;
};

// Parameters show by name in test output.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kPathCases[] = {
    {"SystemLibraryInFolder10", 102, nullptr, -1, nullptr, nullptr, "/lib/Ubda102.prt"},
    {"UserLibraryUnderFolder7", 105, nullptr, -1, nullptr, nullptr, "/home/u/base\\MyBuzai\\Ubda105.prt"},
    {"TrailingBackslashesCut", 109, "C:\\parts\\\\", -1, nullptr, nullptr, "C:\\parts\\MyBuzai\\Ubda109.prt"},
    // 表 is 0x95 0x5C in CP932: its trail byte is no separator.
    {"Cp932TrailByteKept", 101, "/base/表\\", -1, nullptr, nullptr, "/base/表\\MyBuzai\\Ubda101.prt"},
    {"BuzaiFolderAsStored", 101, nullptr, 1, "D:\\mine\\", nullptr, "D:\\mine\\\\MyBuzai\\Ubda101.prt"},
    {"BuzaiFolderUnused", 101, nullptr, 0, "D:\\mine", nullptr, "/home/u/base\\MyBuzai\\Ubda101.prt"},
    {"BuzaiFolderAbsent", 101, nullptr, 1, nullptr, nullptr, "/home/u/base\\MyBuzai\\Ubda101.prt"},
    {"BuzaiFolderEmpty", 101, nullptr, 1, "", nullptr, "/home/u/base\\MyBuzai\\Ubda101.prt"},
    {"ListedGenuineIsSystem", 250, nullptr, -1, nullptr, "200\n# note\n  250 extra\n", "/lib/Ubda250.prt"},
    {"UnlistedIsUser", 251, nullptr, -1, nullptr, "250\n", "/home/u/base\\MyBuzai\\Ubda251.prt"},
    {"NoTableAllUser", 250, nullptr, -1, nullptr, nullptr, "/home/u/base\\MyBuzai\\Ubda250.prt"},
    {"ThousandIsSystem", 1000, nullptr, -1, nullptr, nullptr, "/lib/Ubda1000.prt"},
};

class UserPartPath : public UserPartPathFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(UserPartPath, DataPath) {
  const PathCase& c = GetParam();
  if (c.folder7) RegCtrl::SetRegString(7, Utf8ToSjis(c.folder7).c_str());
  if (c.buzaiFolderUse >= 0) SetIniInt("BuzaiFolderUse", c.buzaiFolderUse);
  if (c.buzaiFolder) SetIniString("BuzaiFolder", c.buzaiFolder);
  if (c.genuineTable) WriteGenuineTable(c.genuineTable);
  char path[kMaxPath];
  EXPECT_EQ(GetUserPartDataPath(c.number, path, sizeof path), 0);
  EXPECT_EQ(SjisToUtf8(path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserPartPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserPartPathFixture, UserAreaRule) {
  WriteGenuineTable("300\n");
  const struct {
    int number;
    int user;
  } cases[] = {{101, 1}, {109, 1}, {102, 0}, {111, 0},  {150, 0}, {199, 0},
               {200, 1}, {300, 0}, {999, 1}, {1000, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(IsUserAreaPart(c.number), c.user) << c.number;
}

TEST_F(UserPartPathFixture, RootIsEmptyForSystemLibraries) {
  char root[1024] = "x";
  EXPECT_EQ(GetUserPartRoot(102, root, sizeof root), 0);
  EXPECT_STREQ(root, "");
  EXPECT_EQ(GetUserPartRoot(103, root, sizeof root), 0);
  EXPECT_STREQ(root, "/home/u/base");
}

// A path that does not fit is never handed out cut (it would name another
// file).
TEST_F(UserPartPathFixture, PathThatDoesNotFitIsEmpty) {
  RegCtrl::SetRegString(7, (std::string(300, 'a') + "/").c_str());
  char path[kMaxPath] = "x";
  EXPECT_EQ(GetUserPartDataPath(105, path, sizeof path), -1);
  EXPECT_STREQ(path, "");
}

}  // namespace
