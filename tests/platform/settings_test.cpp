/*
 * Runs the settings stores and the numbered RegCtrl values against real files in a temporary home
 * folder. A store such as IniCtrl is read by Load, changed in memory and written only by Save,
 * while RegCtrl values reach the disk as soon as they are set. The home and the root key together
 * decide the folder, so they must be set before a store is loaded, and set again after each reset
 * of the layer. Message boxes are recorded, which lets the tests tell silent outcomes from
 * reported ones.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    SetMessageBackend(&messages);
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
  }
  // Runs before the members are destroyed, so the layer is reset while messages, handed over by
  // address, still exists.
  void TearDown() override { ResetPlatformLayer(); }

  std::string StoreFile(const char* name) { return home.path() + "/DIVAVAR/TEST/" + name; }

  TempFolder home;
  RecordingMessages messages;
};

TEST_F(SettingsTest, ValuesSurviveSaveAndLoad) {
  // A CP932 text whose second byte is 0x5C, control bytes and the escape
  // character itself must come back byte for byte.
  const std::string text = Utf8ToSjis("表示 100% a=b\tc\nd");
  ASSERT_EQ(IniCtrl::Load(), 1);
  SetIniInt("Count", -42);
  SetIniDouble("Scale", 0.1);
  SetIniString("Folder", text.c_str());
  // Lines in the file have the form key=value, so an equals sign inside a key must not be taken
  // for the separator.
  SetIniString("key=with=equals", "v");
  ASSERT_EQ(IniCtrl::Save(), 1);
  // Drops the values in memory; what the second Load finds can only come from the file.
  IniCtrl::Delete();

  ASSERT_EQ(IniCtrl::Load(), 1);
  int i = 0;
  double d = 0;
  std::string s;
  EXPECT_EQ(GetIniInt("Count", i), 1);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(GetIniDouble("Scale", d), 1);
  EXPECT_EQ(d, 0.1);  // written with full precision
  EXPECT_EQ(GetIniString("Folder", s), 1);
  EXPECT_EQ(s, text);
  EXPECT_EQ(GetIniString("key=with=equals", s), 1);
  EXPECT_EQ(s, "v");
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, MissingOrMistypedKeyLeavesThePreset) {
  ASSERT_EQ(IniCtrl::Load(), 1);
  SetIniString("Word", "abc");
  // Larger than 2147483647, the highest 32-bit int. It does fit a double, which is why the double
  // check below leaves this key out, along with "Half".
  SetIniString("Big", "99999999999");
  SetIniString("Half", "12x");
  struct Case {
    const char* key;
  } cases[] = {{"Absent"}, {"Word"}, {"Big"}, {"Half"}, {""}};
  for (const auto& c : cases) {
    int i = 7;
    double d = 2.5;
    EXPECT_EQ(GetIniInt(c.key, i), 0) << c.key;
    EXPECT_EQ(i, 7) << c.key;
    if (std::string(c.key) != "Half" && std::string(c.key) != "Big") {
      EXPECT_EQ(GetIniDouble(c.key, d), 0) << c.key;
      EXPECT_EQ(d, 2.5) << c.key;
    }
  }
  std::string s = "preset";
  EXPECT_EQ(GetIniString("Absent", s), 0);
  EXPECT_EQ(s, "preset");
  // A store that was never loaded, or was deleted, finds nothing.
  IniCtrl::Delete();
  int i = 3;
  EXPECT_EQ(GetIniInt("Word", i), 0);
  EXPECT_EQ(i, 3);
}

TEST_F(SettingsTest, AbsentFileIsAnEmptyStore) {
  EXPECT_EQ(SmpCtrl::Load(), 1);
  int v = 5;
  EXPECT_EQ(GetSmpInt("TanpinFrameType", v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, DamagedFileGivesDefaultsAndIsKeptUntilSave) {
  // In turn: a wrong first line, a line without an equals sign, a percent sign followed by no
  // hexadecimal digit, and a zero byte. The last needs its length of 23 given, since a plain
  // literal would end at the zero.
  const std::string damaged[] = {
      "not a settings file\nA=1\n",
      "; Vamo3D settings\nA=1\nno equals sign here\n",
      "; Vamo3D settings\nA=%G1\n",
      std::string("; Vamo3D settings\nA=1\0\n", 23),
  };
  for (const auto& content : damaged) {
    ResetPlatformLayer();
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    // Receives the boxes without a call to SetMessageBackend, and is made after the reset. A new
    // one for each content keeps the count at one.
    RecordingMessages rec;
    std::string path = StoreFile("Def.txt");
    // Removes the copy kept by the pass before, so the comparison after Save sees this pass's own.
    std::remove((path + ".damaged").c_str());
    // create_directories returns false when the folder is already there, as it is from the second
    // pass on.
    ASSERT_TRUE(std::filesystem::create_directories(home.path() + "/DIVAVAR/TEST") ||
                std::filesystem::exists(home.path() + "/DIVAVAR/TEST"));
    WriteWholeFile(path, content);

    EXPECT_EQ(DefCtrl::Load(), 1);
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].kind, BoxKind::Warning);
    int a = -1;
    EXPECT_EQ(GetDefInt("A", a), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(ReadWholeFile(path), content) << "loading must not rewrite the file";

    DefCtrl::Store().SetInt("A", 2);
    EXPECT_EQ(DefCtrl::Save(), 1);
    EXPECT_EQ(ReadWholeFile(path + ".damaged"), content);
    DefCtrl::Delete();
    EXPECT_EQ(DefCtrl::Load(), 1);
    // The value comes from the newly written file, which loads without another warning: the box
    // count stays at one.
    EXPECT_EQ(GetDefInt("A", a), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(rec.Boxes().size(), 1u);
  }
}

TEST_F(SettingsTest, SaveFailureIsReported) {
  // The settings folder cannot be made when a file stands in its place.
  std::filesystem::create_directories(home.path() + "/DIVAVAR");
  WriteWholeFile(home.path() + "/DIVAVAR/TEST", "a file");
  IniCtrl::Load();
  SetIniInt("A", 1);
  EXPECT_EQ(IniCtrl::Save(), 0);
  // ASSERT and not EXPECT, because back() on an empty list is undefined.
  ASSERT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(messages.Boxes().back().kind, BoxKind::Error);
}

TEST_F(SettingsTest, ReLoadDropsUnsavedValues) {
  IniCtrl::Load();
  SetIniInt("A", 1);
  IniCtrl::Save();
  SetIniInt("A", 2);
  IniCtrl::ReLoad();
  int a = 0;
  GetIniInt("A", a);
  EXPECT_EQ(a, 1);
}

TEST_F(SettingsTest, NumberedValuesHaveDefaultsAndAreWrittenThrough) {
  // A number never set gives its built-in default; an unknown one gives 0 or an empty text.
  EXPECT_EQ(RegCtrl::GetRegDouble(2003), 10.0);
  EXPECT_EQ(RegCtrl::GetRegInt(2004), 180);
  EXPECT_EQ(RegCtrl::GetRegInt(2005), 8);
  EXPECT_EQ(RegCtrl::GetRegInt(99999), 0);
  EXPECT_EQ(RegCtrl::GetRegString(99999), "");

  RegCtrl::SetRegInt(15, 0x1234);
  RegCtrl::SetRegDouble(3001, 1.0);
  RegCtrl::SetRegString(4, "/data/drawings/");
  // A fresh process sees them.
  ResetPlatformLayer();
  SetSettingsHomeForTest(home.path().c_str());
  RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
  EXPECT_EQ(RegCtrl::GetRegInt(15), 0x1234);
  EXPECT_EQ(RegCtrl::GetRegDouble(3001), 1.0);
  EXPECT_EQ(RegCtrl::GetRegString(4), "/data/drawings/");
  // Another root does not.
  RegCtrl::SetRootKey("Software\\DIVAVAR\\OTHER_ENG");
  EXPECT_EQ(RegCtrl::GetRegInt(15), 0);
}

TEST_F(SettingsTest, FoldersEndWithASeparatorAndTheTemporaryOneIsPrivate) {
  for (int n : {1, 2, 3, 4, 6, 9, 10, 11}) {
    std::string f = RegCtrl::GetRegString(n);
    ASSERT_FALSE(f.empty()) << n;
    EXPECT_EQ(f.back(), '/') << n;
  }
  std::string temp = RegCtrl::GetTempDirectory();
  // Position 0 means that the path begins with the settings home.
  EXPECT_EQ(temp.find(home.path()), 0u) << temp;
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask covers the rights of group and others: mode 0700 leaves 0, while 0750 would leave
  // 0050 and fail.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

// The leading "Software" is left out, and both kinds of slash separate parts. A ".." is dropped
// and not resolved, so A/../B becomes A/B/ and not B/, and no root can climb out of the home.
TEST_F(SettingsTest, RootNamesAFolderInsideTheSettingsHome) {
  struct Case {
    const char* root;
    const char* folder;
  } cases[] = {
      {"Software\\DIVAVAR\\NARO", "DIVAVAR/NARO/"},
      {"Software\\DIVAVAR\\NARO_ENG", "DIVAVAR/NARO_ENG/"},
      {"Software\\..\\..\\etc", "etc/"},
      {"Software\\A/../B", "A/B/"},
  };
  for (const auto& c : cases) {
    RegCtrl::SetRootKey(c.root);
    EXPECT_EQ(GetSettingsFolder(), home.path() + "/" + c.folder) << c.root;
  }
}

TEST_F(SettingsTest, RecentTemplatesNewestFirstWithoutDuplicates) {
  Smp2Ctrl::Load();
  Smp2Ctrl::AddMruFrm("a.frm");
  Smp2Ctrl::AddMruFrm("b.frm");
  // Adding a known name moves it to the front: the list is a.frm, b.frm, and index 2 finds
  // nothing.
  Smp2Ctrl::AddMruFrm("a.frm");
  std::string p;
  ASSERT_TRUE(Smp2Ctrl::GetMruFrm(0, p));
  EXPECT_EQ(p, "a.frm");
  ASSERT_TRUE(Smp2Ctrl::GetMruFrm(1, p));
  EXPECT_EQ(p, "b.frm");
  EXPECT_FALSE(Smp2Ctrl::GetMruFrm(2, p));
  EXPECT_FALSE(Smp2Ctrl::GetMruFrm(-1, p));
  for (int i = 0; i < 20; ++i) Smp2Ctrl::AddMruFrm(("t" + std::to_string(i)).c_str());
  ASSERT_TRUE(Smp2Ctrl::GetMruFrm(0, p));
  EXPECT_EQ(p, "t19");
  // After twenty more names index 10 is still empty, so the list keeps ten entries at most.
  EXPECT_FALSE(Smp2Ctrl::GetMruFrm(10, p));
}

}  // namespace
