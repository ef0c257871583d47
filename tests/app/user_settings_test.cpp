// Moving a user's environment: the export table, the user-settings file's
// layout and records, the settings dump, and an export read back into a
// fresh home.
#include "app/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/render_commands.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Each int is cut down to one byte, so a caller can spell out zero bytes and values above 127,
// which a plain string literal would end at or misread. Numbers are listed lowest byte first: 300
// is 0x2C, 0x01.
std::string UserSettingsTestBytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(UserSettingsChunksTest, FullChunksThenTheRest) {
  // An empty input still gives one chunk of size 0, not an empty list, while an exact multiple
  // gets no empty chunk at its end: 2048 is 1024 and 1024, and 2049 adds a chunk of 1.
  const struct Case {
    uint64_t size;
    std::vector<size_t> chunks;
  } kCases[] = {
      {0, {0}},
      {1, {1}},
      {1023, {1023}},
      {1024, {1024}},
      {1025, {1024, 1}},
      {2048, {1024, 1024}},
      {2049, {1024, 1024, 1}},
  };
  for (const Case& c : kCases) EXPECT_EQ(UserSettingsChunks(c.size), c.chunks) << c.size;
}

class UserSettingsTest : public ::testing::Test {
 protected:
  // The process state is reset before anything is set up, and again in TearDown, so settings
  // loaded by one test do not reach the next. The base folder comes from an environment variable,
  // which outlives the fixture unless TearDown unsets it.
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    UseHome(homeA_);
    ASSERT_EQ(::setenv("VAMO3D_BASE", baseA_.path().c_str(), 1), 0);
  }
  void TearDown() override {
    ::unsetenv("VAMO3D_BASE");
    ResetProcessState();
  }
  // Points the settings at a home and loads its stores.
  void UseHome(const TempFolder& home) {
    // The order matters: the old state is dropped first, then the home is named, and only then are
    // the stores loaded. Tests call this a second time with homeB_ to play another PC within one
    // process.
    ResetSettingsState();
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
    IniCtrl::Load();
    SmpCtrl::Load();
    Smp2Ctrl::Load();
    DefCtrl::Load();
  }
  // Literals in this source are UTF-8, while the tables, descriptions and settings compared here
  // hold Shift-JIS bytes, so expected text has to be converted before a byte comparison.
  std::string Jpn(const char* utf8) { return Utf8ToSjis(utf8); }

  // The A folders are the exporting PC and the B folders the receiving one; out_ holds the files
  // that travel between them. They are built before SetUp and removed after TearDown.
  TempFolder homeA_, homeB_, baseA_, baseB_, out_;
  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(UserSettingsTest, ExportTableSectionsNamesDescriptionsAndItems) {
  // The lines cover the special cases in turn: a description before any header is dropped, all
  // leading colons are stripped, the marker line switches the following descriptions to English,
  // <Registry> sets a flag instead of adding an item, and a blank line is skipped.
  const std::vector<std::string> lines = {
      ":before any section",
      Jpn("[設定][Settings]"),
      Jpn(":::説明一"),
      Jpn(":説明二"),
      ":<#Engrish#>",
      ":First line",
      "<Registry>",
      "",
      "<Simple2:i>ReadFileExtIndex",
      "[[OnlyOne]]",
      "table/a*.tb",
      "<delete>table/old*.tb",
  };
  // The table is parsed again for each language because the description is picked while parsing.
  // Both names are kept whatever the mode.
  for (int english : {0, 1}) {
    SetEngMode(english);
    const std::vector<ExportSection> sections = ParseExportTable(lines);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].japanese, Jpn("設定"));
    EXPECT_EQ(sections[0].english, "Settings");
    EXPECT_EQ(sections[0].DisplayName(), english ? "Settings" : Jpn("設定"));
    EXPECT_EQ(sections[0].description, english ? "First line\r\n" : Jpn("説明一\r\n説明二\r\n"));
    EXPECT_TRUE(sections[0].registry);
    EXPECT_EQ(sections[0].items, std::vector<std::string>{"<Simple2:i>ReadFileExtIndex"});
    // Without "][" both names are the whole text; the English switch ends
    // at the next header.
    EXPECT_EQ(sections[1].japanese, "OnlyOne");
    EXPECT_EQ(sections[1].english, "OnlyOne");
    EXPECT_FALSE(sections[1].registry);
    EXPECT_EQ(sections[1].items, (std::vector<std::string>{"table/a*.tb", "<delete>table/old*.tb"}));
  }
  SetEngMode(0);
  // The registry flag is set if a checked section has it, and the items are joined: one from the
  // first section and two from the second make three. The description lists the Japanese and then
  // the English name of each checked section, whatever the interface language.
  const ExportSelection both = CollectCheckedSections(ParseExportTable(lines), {true, true});
  EXPECT_TRUE(both.registry);
  EXPECT_EQ(both.items.size(), 3u);
  EXPECT_EQ(both.description, Jpn("設定\r\nSettings\r\nOnlyOne\r\nOnlyOne\r\n"));
  const ExportSelection second = CollectCheckedSections(ParseExportTable(lines), {false, true});
  EXPECT_FALSE(second.registry);
  EXPECT_EQ(second.description, "OnlyOne\r\nOnlyOne\r\n");
}

// The table the program ships is its UTF-8 source in CP932, and every
// section has a name in both languages.
TEST_F(UserSettingsTest, ShippedExportTableIsItsSource) {
  const std::string root = std::string(VAMO_SOURCE_DIR);
  const std::string shipped = ReadWholeFile(root + "/data/base/table/ExportTable.txt");
  // An edit to the UTF-8 source has to be carried over to the shipped CP932 file as well, or this
  // byte comparison fails.
  EXPECT_EQ(shipped, Utf8ToSjis(ReadWholeFile(root + "/data/src/tables/ExportTable.txt")));
  ::setenv("VAMO3D_BASE", (root + "/data/base").c_str(), 1);
  std::vector<ExportSection> sections;
  ASSERT_TRUE(LoadExportTable(&sections));
  ASSERT_GE(sections.size(), 2u);
  EXPECT_TRUE(sections[0].registry);
  // A header without "][" gives the same text for both names, so equal names reveal a section that
  // lacks its translation.
  for (const ExportSection& s : sections) EXPECT_NE(s.japanese, s.english);
}

TEST_F(UserSettingsTest, FileLayoutHeaderChunkedContentAndValueRecords) {
  WriteWholeFile(baseA_.File("a.tb"), "xyz");
  SetSmp2Int("Count", -2);
  SetSmp2String("Name", "ab");
  SetSmp2Double("Scale", 1.5);
  const std::string path = out_.File("u.ust");
  // The pattern "nothing*.tb" matches no file and leaves no record at all, which is why the
  // expected bytes go straight from a.tb to the deletion record.
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "J\r\nE\r\n",
                                    {"a.tb", "nothing*.tb", "<delete>old.tb", "<Simple2:i>Count", "<Simple2:t>Name",
                                     "<Simple2:d>Scale", "<Simple2:x>Q"}));
  // The header is the version 0x08000000 with its lowest byte first, four more bytes that are zero
  // here, and the description behind a length byte: J, E and two line ends of two bytes each make
  // 6.
  std::string expected = UserSettingsTestBytes({0, 0, 0, 8, 0, 0, 0, 0, 6}) + "J\r\nE\r\n";
  // A file record is the length of the tag, the tag, the content size in eight bytes and then the
  // content.
  expected += UserSettingsTestBytes({4}) + "a.tb" + UserSettingsTestBytes({3, 0, 0, 0, 0, 0, 0, 0}) + "xyz";
  // A deletion record is its tag alone, with no size or value after it.
  expected += UserSettingsTestBytes({14}) + "<delete>old.tb";
  // The tag length counts the prefix too: 11 characters of <Simple2:i> and 5 of Count make 16. The
  // value is four bytes, and -2 is 0xFFFFFFFE, lowest byte first.
  expected += UserSettingsTestBytes({16}) + "<Simple2:i>Count" + UserSettingsTestBytes({0xFE, 0xFF, 0xFF, 0xFF});
  expected += UserSettingsTestBytes({15}) + "<Simple2:t>Name" + UserSettingsTestBytes({2}) + "ab";
  // A double is stored as its eight raw bytes: 1.5 is 0x3FF8000000000000, so F8 and 3F come last.
  expected += UserSettingsTestBytes({16}) + "<Simple2:d>Scale" + UserSettingsTestBytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
  // An unknown type letter still writes its tag, but no value follows it.
  expected += UserSettingsTestBytes({12}) + "<Simple2:x>Q";
  EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(UserSettingsTest, LongTagsTakeTheLongerLengthPrefix) {
  // A stored name of 300 bytes: a folder and a name, each below the file
  // system's limit.
  const std::string name = std::string(150, 'd') + "/" + std::string(149, 'n');
  MakeDirectories(baseA_.File(std::string(150, 'd')).c_str());
  WriteWholeFile(baseA_.File(name), "");
  const std::string path = out_.File("u.ust");
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "", {name}));
  const std::string bytes = ReadWholeFile(path);
  // The folder, the slash and the name make 150 + 1 + 149 = 300, too long for a single length
  // byte. The byte 0xFF announces a two-byte length, and 300 is 0x012C. Offset 9 is just past the
  // header and the empty description's length byte.
  EXPECT_EQ(bytes.substr(9, 3), UserSettingsTestBytes({0xFF, 0x2C, 0x01}));
  // After the name come only the eight size bytes, because the file is empty.
  EXPECT_EQ(bytes.size(), 9u + 3 + 300 + 8);
}

// Files of every size, in a sub-folder of the user-part folder too, arrive
// whole in the other PC's folders.
TEST_F(UserSettingsTest, FilesRoundTripIntoAnotherBase) {
  MakeDirectories(baseA_.File("MyBuzai").c_str());
  // The sizes lie around the 1024-byte chunk: exactly one chunk, one byte more, and several chunks
  // with a rest (3000 is 1024 + 1024 + 952).
  const std::string k1024(1024, 'a'), k1025 = std::string(1024, 'b') + "c", k3000(3000, 'd');
  WriteWholeFile(baseA_.File("MyBuzai/Ubda001.idx"), k1024);
  WriteWholeFile(baseA_.File("MyBuzai/Ubda002.idx"), k1025);
  WriteWholeFile(baseA_.File("MyBuzai/Ubda003.idx"), "");
  WriteWholeFile(baseA_.File("big.tb"), k3000);
  MakeDirectories(baseA_.File("Ubda9.idx").c_str());  // a folder: no record
  const std::string path = out_.File("u.ust");
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "", {"<UserBuzaiFolder>/MyBuzai/Ubda*.idx", "big.tb", "Ubda9.idx"}));

  ::setenv("VAMO3D_BASE", baseB_.path().c_str(), 1);
  // Starting from true shows that the read itself writes the flag, as this export carries no
  // registry part.
  bool registry = true;
  ASSERT_TRUE(ReadUserSettingsFile(path, &registry));
  EXPECT_FALSE(registry);
  EXPECT_EQ(ReadWholeFile(baseB_.File("MyBuzai/Ubda001.idx")), k1024);
  EXPECT_EQ(ReadWholeFile(baseB_.File("MyBuzai/Ubda002.idx")), k1025);
  // Existence is checked on its own, since comparing with an empty string does not show that an
  // empty file was created.
  EXPECT_TRUE(FileExists(baseB_.File("MyBuzai/Ubda003.idx").c_str()));
  EXPECT_EQ(ReadWholeFile(baseB_.File("MyBuzai/Ubda003.idx")), "");
  EXPECT_EQ(ReadWholeFile(baseB_.File("big.tb")), k3000);
  EXPECT_FALSE(FileExists(baseB_.File("Ubda9.idx").c_str()));
}

TEST_F(UserSettingsTest, VersionsAboveTheLimitAreRefusedUntouched) {
  const struct Case {
    uint32_t version;
    bool read;
  } kCases[] = {{0x07000000, true}, {0x08000000, true}, {0x08000001, false}, {0xFFFFFFFF, false}};
  for (const Case& c : kCases) {
    messages_->Clear();
    SetSmp2Int("K", 1);
    std::string bytes;
    // The shift brings each byte down in turn and the cast keeps only the lowest eight bits, so
    // 0x08000001 is stored as 01 00 00 08.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(c.version >> (8 * i));
    // Four header bytes and a zero length for an empty description.
    bytes += UserSettingsTestBytes({0, 0, 0, 0, 0});
    bytes += UserSettingsTestBytes({12}) + "<Simple2:i>K" + UserSettingsTestBytes({7, 0, 0, 0});
    const std::string path = out_.File("v.ust");
    WriteWholeFile(path, bytes);
    EXPECT_EQ(ReadUserSettingsFile(path, nullptr), c.read) << std::hex << c.version;
    int value = 0;
    GetSmp2Int("K", value);
    // K was set to 1 before the read, so a 1 here means the refusal came before any record was
    // applied.
    EXPECT_EQ(value, c.read ? 7 : 1) << std::hex << c.version;
    EXPECT_EQ(messages_->Boxes().size(), c.read ? 0u : 1u);
    if (!c.read) {
      EXPECT_EQ(messages_->BoxTextsUtf8()[0], "新しいバージョンのファイルのためインポートできません。");
      EXPECT_EQ(UserSettingsFileContents(path), "");
    }
  }
}

TEST_F(UserSettingsTest, AFileCutShortKeepsWhatWasApplied) {
  const std::string path = out_.File("u.ust");
  SetSmp2Int("A", 5);
  SetSmp2Int("B", 6);
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "", {"<Simple2:i>A", "<Simple2:i>B"}));
  std::string bytes = ReadWholeFile(path);
  // The value of B takes four bytes, so two of them remain and the record cannot be completed.
  bytes.resize(bytes.size() - 2);  // inside B's value
  WriteWholeFile(path, bytes);
  SetSmp2Int("A", 0);
  SetSmp2Int("B", 0);
  EXPECT_FALSE(ReadUserSettingsFile(path, nullptr));
  int a = -1, b = -1;
  GetSmp2Int("A", a);
  GetSmp2Int("B", b);
  // Records take effect as they are read and are not rolled back: A has its value although the
  // read as a whole reports failure.
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(messages_->Boxes().size(), 1u);

  // A file record whose content is cut writes what is there.
  WriteWholeFile(baseA_.File("c.tb"), "0123456789");
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "", {"c.tb"}));
  bytes = ReadWholeFile(path);
  bytes.resize(bytes.size() - 4);
  WriteWholeFile(path, bytes);
  // The original is removed first, so that the six bytes found afterwards (10 - 4) can only have
  // come from the import.
  RemoveFile(baseA_.File("c.tb").c_str());
  EXPECT_FALSE(ReadUserSettingsFile(path, nullptr));
  EXPECT_EQ(ReadWholeFile(baseA_.File("c.tb")), "012345");
}

// A name read from the file never leads out of the folder it names.
TEST_F(UserSettingsTest, StoredNamesStayBelowTheirFolder) {
  const std::string path = out_.File("u.ust");
  std::string bytes = UserSettingsTestBytes({0, 0, 0, 8, 0, 0, 0, 0, 0});
  for (const std::string& tag :
       std::vector<std::string>{std::string("../escape.tb"), "/" + out_.File("abs.tb"),
                                std::string("<UserBuzaiFolder>/../up.tb"), std::string("a//b.tb")}) {
    // The length is written as a single byte, so each tag must stay below 255 characters; 0xFF
    // would be taken as the start of the longer prefix.
    bytes += static_cast<char>(tag.size()) + tag + UserSettingsTestBytes({1, 0, 0, 0, 0, 0, 0, 0}) + "x";
  }
  WriteWholeFile(path, bytes);
  EXPECT_FALSE(ReadUserSettingsFile(path, nullptr));
  EXPECT_FALSE(FileExists((baseA_.path() + "/../escape.tb").c_str()));
  EXPECT_FALSE(FileExists(out_.File("abs.tb").c_str()));
  EXPECT_FALSE(FileExists((baseA_.path() + "/../up.tb").c_str()));
  bool cannotCreate = false;
  // A refused name does not end the read. The records after it are still handled, and one message
  // gives the total, here all four.
  for (const std::string& line : messages_->MessageBarUtf8())
    if (line.find("4個のファイルが作成できませんでした") != std::string::npos) cannotCreate = true;
  EXPECT_TRUE(cannotCreate);
}

TEST_F(UserSettingsTest, DeletionRecordsRemoveMatchingFilesOnly) {
  WriteWholeFile(baseA_.File("old1.tb"), "1");
  WriteWholeFile(baseA_.File("old2.tb"), "2");
  WriteWholeFile(baseA_.File("keep.tb"), "3");
  WriteWholeFile(out_.File("old3.tb"), "4");
  const std::string path = out_.File("u.ust");
  // Deletion records store the pattern itself, and it is matched when the file is read. Unlike a
  // file record with such a name, the pattern starting with ../ does not make the read fail.
  ASSERT_TRUE(WriteUserSettingsFile(path, "", "", {"<delete>old*.tb", "<delete>../old*.tb"}));
  ASSERT_TRUE(ReadUserSettingsFile(path, nullptr));
  EXPECT_FALSE(FileExists(baseA_.File("old1.tb").c_str()));
  EXPECT_FALSE(FileExists(baseA_.File("old2.tb").c_str()));
  EXPECT_TRUE(FileExists(baseA_.File("keep.tb").c_str()));
  EXPECT_TRUE(FileExists(out_.File("old3.tb").c_str()));
}

TEST_F(UserSettingsTest, ContentsShowTheNamesOfTheInterfaceLanguage) {
  const std::string path = out_.File("u.ust");
  // The description alternates Japanese and English lines, so each language shows every second
  // line, beginning with the first or the second.
  ASSERT_TRUE(WriteUserSettingsFile(path, "", Jpn("設定\r\nSettings\r\n部材\r\nParts\r\n"), {}));
  SetEngMode(0);
  EXPECT_EQ(UserSettingsFileContents(path), Jpn("設定\r\n部材\r\n"));
  SetEngMode(1);
  EXPECT_EQ(UserSettingsFileContents(path), "Settings\r\nParts\r\n");
  // An older file shows its description as it stands.
  EXPECT_EQ(UserSettingsFileContents(path, 0x08000001), Jpn("設定\r\nSettings\r\n部材\r\nParts\r\n"));
  EXPECT_EQ(UserSettingsFileContents(out_.File("missing.ust")), "");
  SetEngMode(0);
}

TEST_F(UserSettingsTest, DumpLinesAndTheirRestore) {
  SetIniString("Plain", Jpn("日本語").c_str());
  // A line break would split the dump's one-line records, so this value is written as hex bytes
  // under b: instead of as text under s:.
  SetIniString("Lines", "a\nb");
  // The dump separates name and value with an equals sign, so a name containing one is left out.
  // The overlong value below is left out too, and the message bar gets two lines in all.
  SetIniString("Bad=Key", "x");
  SetIniString("Huge", std::string(1366, 'h').c_str());
  SetIniInt("BuzaiFolderUse", 1);
  SetIniString("BuzaiFolder", "/there");
  const std::string dump = out_.File("NaroReg.txt");
  ASSERT_TRUE(DumpSettingsStores(dump));
  const std::string text = ReadWholeFile(dump);
  EXPECT_NE(text.find("[Ini]\n"), std::string::npos);
  EXPECT_NE(text.find("Lines=b: 61 0a 62\n"), std::string::npos);
  EXPECT_NE(text.find("Plain=s:" + Jpn("日本語") + "\n"), std::string::npos);
  EXPECT_EQ(text.find("Bad"), std::string::npos);
  EXPECT_EQ(text.find("Huge"), std::string::npos);
  EXPECT_EQ(messages_->MessageBarUtf8().size(), 2u);

  // Another PC: its own user-part folder, a value the dump does not carry,
  // words and binary values, a store the program does not know.
  UseHome(homeB_);
  // Restoring merges into the store: a value missing from the dump stays, and the user-part folder
  // of the receiving PC is kept although the exporting one had its own.
  SetIniString("BuzaiFolder", "/here");
  SetIniString("Mine", "stays");
  // The appended lines go through the same parser: the unknown store is skipped, w:0xffffffff
  // becomes -1 as a signed 32-bit number, 41 42 becomes AB, and the lines without an equals sign
  // or a name are ignored without failing the restore.
  WriteWholeFile(dump, text + "[Other]\nX=s:1\n[Smp]\nWord=w:0xffffffff\nBin=b: 41 42\nNo equals\n=s:nameless\n");
  ASSERT_TRUE(RestoreSettingsStores(dump));
  std::string value;
  int word = 0;
  EXPECT_TRUE(GetIniString("Lines", value));
  EXPECT_EQ(value, "a\nb");
  EXPECT_TRUE(GetIniString("Plain", value));
  EXPECT_EQ(value, Jpn("日本語"));
  EXPECT_TRUE(GetIniString("Mine", value));
  EXPECT_TRUE(GetIniString("BuzaiFolder", value));
  EXPECT_EQ(value, "/here");
  EXPECT_FALSE(GetIniInt("BuzaiFolderUse", word));
  EXPECT_TRUE(GetSmpInt("Word", word));
  EXPECT_EQ(word, -1);
  EXPECT_TRUE(SmpCtrl::Store().GetString("Bin", value));
  EXPECT_EQ(value, "AB");
  EXPECT_FALSE(FileExists((GetSettingsFolder() + "Other.txt").c_str()));
  // The stores went to their files at once.
  EXPECT_NE(ReadWholeFile(IniCtrl::Store().FilePath()).find("Mine=stays"), std::string::npos);

  // A missing dump changes nothing.
  SetIniString("Mine", "again");
  EXPECT_FALSE(RestoreSettingsStores(out_.File("none.txt")));
  EXPECT_TRUE(GetIniString("Mine", value));
  EXPECT_EQ(value, "again");
}

// Stands in for the two dialogs and answers at once as if the user had confirmed. Both hand out
// the same filePath, so an import reads what the export just wrote.
class UserSettingsScriptedHost : public UserSettingsHost {
 public:
  bool RunExportDialog(ExportSelection* selection, std::string* path) override {
    *selection = exportSelection;
    *path = filePath;
    return true;
  }
  bool RunImportDialog(std::string* path) override {
    *path = filePath;
    return true;
  }
  ExportSelection exportSelection;
  std::string filePath;
};

// The whole road: every settings file of one home arrives byte for byte in
// a fresh one.
TEST_F(UserSettingsTest, ExportThenImportIntoAFreshHomeGivesTheSameFiles) {
  RegCtrl::SetRegInt(21, 3);
  RegCtrl::SetRegDouble(3001, 1.5);
  SetIniString("Colour", Jpn("赤").c_str());
  // The line break sends this value through the dump's binary form, so the round trip covers that
  // form as well.
  SetIniString("Two", "line\none");
  SetSmpInt("Width", 40);
  SetSmp2Double("Scale", 0.125);
  SetSmp2String("RecentFile1", "/x/y.db");
  DefCtrl::Store().SetString("D", "1");
  // The files hold what the export takes from the running program.
  SaveRenderSettings();
  ASSERT_TRUE(IniCtrl::Save() && SmpCtrl::Save() && Smp2Ctrl::Save() && DefCtrl::Save());
  const std::vector<std::string> kFiles = {"registry.txt", "Ini.txt", "Smp.txt", "Smp2.txt", "Def.txt"};
  std::vector<std::string> before;
  // The files are captured before the export and while home A is in use, because GetSettingsFolder
  // follows the current home.
  for (const std::string& name : kFiles) before.push_back(ReadWholeFile(GetSettingsFolder() + name));

  UserSettingsScriptedHost host;
  host.filePath = out_.File("User.ust");
  // No items are selected, so everything that arrives in the new home has travelled through the
  // registry part alone.
  host.exportSelection.registry = true;
  host.exportSelection.description = "S\r\nS\r\n";
  ASSERT_TRUE(OnExportUserSettings(host));

  UseHome(homeB_);
  ASSERT_TRUE(OnImportUserSettings(host));
  // The same names now resolve inside homeB_, so each file is compared with its counterpart from
  // homeA_.
  for (size_t i = 0; i < kFiles.size(); ++i)
    EXPECT_EQ(ReadWholeFile(GetSettingsFolder() + kFiles[i]), before[i]) << kFiles[i];
  // The dump is gone from the temporary folder once its values are in.
  EXPECT_FALSE(FileExists(SettingsDumpPath().c_str()));
}

}  // namespace
