/*
 * Checks how the text of a start-up file becomes a StartupInfo, and how the delete list it names
 * reaches the converter's context. The tests go from splitting one line and parsing one point up
 * to whole files written below a temporary home folder, then to the binary list. LoadDeleteList
 * depends on the pending read request, so the request is set before each call. Settings, temporary
 * folder and request live outside the tested objects, which is why the fixture redirects the
 * settings and resets the convert layer before and after each test.
 */
#include "convert/startup_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/key_value_text.h"
#include "convert/layer_reset.h"
#include "convert/middle_file.h"
#include "convert/open_vamo2d.h"
#include "convert/read_request.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

class StartupInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    // The settings home is moved into the test folder before a setting is written, so the write
    // does not land in the user's own settings. The temporary folder is then read back and
    // created, because the delete-list tests put files straight into it.
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(3, (home_.path() + "/cache/tmp/").c_str());
    temp_ = RegCtrl::GetTempDirectory();
    MakeDirectories(temp_.c_str());
  }
  void TearDown() override { ResetConvertLayer(); }

  TempFolder home_;
  std::string temp_;  // the program's temporary folder, ends with '/'
};

TEST_F(StartupInfoTest, SplitKeyValueTrimsTheKeyOnly) {
  struct Case {
    const char* line;
    int result;
    const char* key;
    const char* value;
  };
  // The first '=' splits the line, so "Key=a=b" has the value "a=b". Blanks and tabs go from both
  // ends of the key, but the value keeps its own. An empty value is accepted; a key that is empty
  // after trimming is not.
  const Case cases[] = {
      {"Key=Value", 1, "Key", "Value"},
      {"  Key \t=  spaced value ", 1, "Key", "  spaced value "},
      {"Key=a=b", 1, "Key", "a=b"},
      {"Key=", 1, "Key", ""},
      {"=Value", 0, nullptr, nullptr},
      {"   =Value", 0, nullptr, nullptr},
      {"no equals sign", 0, nullptr, nullptr},
      {"", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string key;
    std::string value;
    EXPECT_EQ(SplitKeyValue(c.line, &key, &value), c.result);
    // A refused line has null expectations, and comparing a std::string with a null pointer is
    // undefined, so the outputs are looked at only on success.
    if (c.result == 1) {
      EXPECT_EQ(key, c.key);
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST_F(StartupInfoTest, ParsePointXYSplitsAtTheFirstComma) {
  struct Case {
    const char* text;
    int result;
    float x;
    float y;
  };
  // At least one character must stand before the comma. The second number ends at what cannot be
  // read as part of it, so "-3,4,5" gives 4 and "12x" gives 12. Text without a number counts as 0:
  // "7," is (7, 0).
  const Case cases[] = {
      {"1.5,2.5", 1, 1.5f, 2.5f},
      {"-3,4,5", 1, -3.0f, 4.0f},
      {"7,", 1, 7.0f, 0.0f},
      {"abc,12x", 1, 0.0f, 12.0f},
      {"1e300,-1e300", 1, 3.4028235e38f, -3.4028235e38f},  // held to the float range
      {"1.5", 0, 9.0f, 9.0f},
      {",2", 0, 9.0f, 9.0f},
      {"", 0, 9.0f, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 9 is a value no accepted case yields, so it shows that a refused text leaves both outputs
    // untouched.
    float x = 9.0f;
    float y = 9.0f;
    EXPECT_EQ(ParsePointXY(c.text, &x, &y), c.result);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST_F(StartupInfoTest, ReadsEveryKeyAndSkipsTheRest) {
  const std::string path = home_.File("start.txt");
  // Both kinds of line end are mixed on purpose. A repeated MiddleFileName takes the last value,
  // while numbered Sheet lines add up. "Sheet" without a number and "sheet3" in lower case match
  // no key and are skipped, as are the lines without a key or an equals sign.
  WriteWholeFile(path,
                 "MiddleFilePath=C:\\work\\\r\n"
                 "MiddleFileName=first.mid\r\n"
                 "MiddleFileName=second.mid\r\n"
                 "ZumenFilePath=D:\\zumen\\\n"
                 "ZumenFileName=plan.vmo\n"
                 "  ZumenID  =123abc\n"
                 "Action=REP\n"
                 "VamoVersion=3.2\n"
                 "Point1=1.5,2.5\n"
                 "Point3=10\n"
                 "Sheet1=1F\n"
                 "Sheet2= 2F\n"
                 "Sheet1=1F\n"
                 "Sheet=ignored\n"
                 "sheet3=ignored too\n"
                 "SkyHigh=16777215\n"
                 "SkyLow=255\n"
                 "Ground=oops\n"
                 "DelList=/tmp/del.bin\n"
                 "ErrorMsg=*line1<br>line2\n"
                 "=no key\n"
                 "garbage line\n"
                 "Unknown=1\n");
  StartupInfo info;
  info.skyHigh = 5;
  // Left from an earlier use: the reader has to empty the list before filling it, or this entry
  // would come first in the sheets below.
  info.sheets.push_back("left over");
  ASSERT_TRUE(ReadStartupInfoFile(&info, path));
  EXPECT_EQ(info.middleFilePath, "C:\\work\\");
  EXPECT_EQ(info.middleFileName, "second.mid");
  EXPECT_EQ(info.zumenFilePath, "D:\\zumen\\");
  EXPECT_EQ(info.zumenFileName, "plan.vmo");
  // The digits at the front count and the rest is dropped: "123abc" gives 123. The blanks around
  // the key do not matter.
  EXPECT_EQ(info.zumenId, 123);
  EXPECT_EQ(info.action, "REP");
  EXPECT_FLOAT_EQ(info.point1[0], 1.5f);
  EXPECT_FLOAT_EQ(info.point1[1], 2.5f);
  // "Point3=10" has no comma, so it is refused as a point and the default (0, 0) stays; it does
  // not become (10, 0).
  EXPECT_FLOAT_EQ(info.point3[0], 0.0f);
  EXPECT_FLOAT_EQ(info.point3[1], 0.0f);
  // Kept in file order, with the duplicate "1F" and with the leading blank of " 2F", since values
  // are not trimmed.
  EXPECT_EQ(info.sheets, (std::vector<std::string>{"1F", " 2F", "1F"}));
  EXPECT_EQ(info.skyHigh, 16777215);
  EXPECT_EQ(info.skyLow, 255);
  // A line with an unreadable number gives 0, whereas a colour without any line, such as earth
  // below, stays at -1. Callers can tell the two apart.
  EXPECT_EQ(info.ground, 0);
  EXPECT_EQ(info.earth, -1);
  EXPECT_EQ(info.delList, "/tmp/del.bin");
  EXPECT_EQ(info.errorMsg, "*line1<br>line2");
  // The version does not go into the StartupInfo but into the shared settings store, so it
  // outlives the struct.
  std::string version = "unset";
  EXPECT_EQ(SmpCtrl::Store().GetString("VamoVersion", version), 1);
  EXPECT_EQ(version, "3.2");

  DestroyStartupInfo(&info);
  EXPECT_TRUE(info.sheets.empty());
  EXPECT_EQ(info.skyHigh, -1);
}

// A handover folder may be moved whole: an empty or relative MiddleFilePath
// is taken in the start-up file's folder; an absolute one stays as written.
TEST_F(StartupInfoTest, MiddleFilePathIsTakenInTheStartupFilesFolderUnlessAbsolute) {
  struct Case {
    const char* startup;   // the start-up file, below the test folder
    const char* value;     // its MiddleFilePath (nullptr: no such line)
    bool absolute;         // the expectation is the whole path
    const char* expected;  // else the path below the test folder
  };
  // A relative folder gets a closing '/' unless it already ends in a separator, so "mid\\" keeps
  // its backslash; ".." is not resolved, and absolute paths get nothing added. 0x5C is also the
  // code of the backslash: a search byte by byte would cut "hand/\x95\x5C" after the wrong byte
  // and leave the folder value without its '/'.
  const Case cases[] = {
      {"hand/vamo.ini", "", false, "hand/"},
      {"hand/vamo.ini", nullptr, false, "hand/"},
      {"hand/vamo.ini", "mid", false, "hand/mid/"},
      {"hand/vamo.ini", "mid\\", false, "hand/mid\\"},
      {"hand/vamo.ini", "../other/", false, "hand/../other/"},
      {"hand\\sub\\vamo.ini", "", false, "hand\\sub\\"},
      {"vamo.ini", "", false, ""},
      // "表" is 0x95 0x5C: its trail byte is no separator.
      {"hand/\x95\x5C", "", false, "hand/"},
      {"hand/vamo.ini", "\x95\x5C", false, "hand/\x95\x5C/"},
      {"hand/vamo.ini", "/abs/olute", true, "/abs/olute"},
      {"hand/vamo.ini", "\\\\server\\share\\", true, "\\\\server\\share\\"},
      {"hand/vamo.ini", "C:\\work", true, "C:\\work"},
  };
  const std::string dir = home_.path() + "/";
  MakeDirectories((dir + "hand/sub").c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.startup) + " " + (c.value ? c.value : "(none)"));
    const std::string path = dir + c.startup;
    std::string text = "MiddleFileName=a.mid\r\n";
    // A null value leaves the line out and an empty one writes a line with nothing after '='. Both
    // must give the start-up file's own folder.
    if (c.value) text += std::string("MiddleFilePath=") + c.value + "\r\n";
    // The file is written under its native name, but the reader gets the path as it stands. The
    // folder taken from it therefore keeps its backslashes, as in "hand\\sub\\".
    WriteWholeFile(NativePath(path), text);
    StartupInfo info;
    ASSERT_TRUE(ReadStartupInfoFile(&info, path));
    EXPECT_EQ(info.middleFilePath, c.absolute ? std::string(c.expected) : dir + c.expected);
    EXPECT_EQ(info.middleFileName, "a.mid");
  }
}

TEST_F(StartupInfoTest, MissingFileIsReportedAndEmptiesTheVersionOnlyWhenOpened) {
  // An old version is planted first. Reading an empty file succeeds and must overwrite it with an
  // empty text, so a version from an earlier drawing does not live on.
  SetSmpString("VamoVersion", "old");
  StartupInfo info;
  EXPECT_FALSE(ReadStartupInfoFile(&info, home_.File("absent.txt")));
  const std::string path = home_.File("empty.txt");
  WriteWholeFile(path, "");
  EXPECT_TRUE(ReadStartupInfoFile(&info, path));
  std::string version = "unset";
  SmpCtrl::Store().GetString("VamoVersion", version);
  EXPECT_EQ(version, "");
  EXPECT_EQ(info.zumenId, 0);
  EXPECT_EQ(info.ground, -1);
}

// Files named from outside are read only when they are regular files: a
// FIFO without a writer, a device or a folder is refused at once (the
// reads run in a child that an alarm ends, so a refusal that waits fails
// instead of hanging the test).
TEST_F(StartupInfoTest, OnlyARegularFileIsReadAndRefusalsDoNotWait) {
  const std::string fifo = home_.File("request.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), home_.path()}) {
    SCOPED_TRACE(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGALRM ends the child after five seconds by default, which turns an open that blocks on
      // the FIFO into a failed WIFEXITED check.
      alarm(5);
      StartupInfo info;
      // One bit for each reader, so the exit status tells which of them accepted the path: 3 means
      // both refused, 1 only the start-up reader, 2 only the middle file reader.
      int refused = 0;
      if (!ReadStartupInfoFile(&info, path)) refused |= 1;
      if (MiddleFileOpen(path) == 0) refused |= 2;
      // _exit leaves without running destructors or exit handlers, so the child neither cleans up
      // the fixture it shares with the parent nor reports test results of its own.
      _exit(refused);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the read waited (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 3);
  }
}

// A line longer than the bound is an error: nothing of the file is used.
TEST_F(StartupInfoTest, ALineLongerThanTheBoundFailsTheRead) {
  const struct {
    const char* name;
    // "ErrorMsg=" takes 9 bytes, so limit - 9 makes a line of exactly the limit and limit - 8 one
    // byte more. The line end is not counted: the CR LF row still passes.
    size_t valueBytes;  // of the ErrorMsg line, whose key takes 9 bytes
    const char* end;
    bool read;
  } cases[] = {
      {"at the bound", kStartupLineLimit - 9, "\n", true},
      {"at the bound with CR LF", kStartupLineLimit - 9, "\r\n", true},
      {"at the bound, last line", kStartupLineLimit - 9, "", true},
      {"one byte over", kStartupLineLimit - 8, "\n", false},
      {"one byte over, last line", kStartupLineLimit - 8, "", false},
      {"far over", 16 * kStartupLineLimit, "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home_.File("vamo.ini");
    // The valid ZumenID comes first on purpose. When the second line is too long the id must be 0,
    // which shows that values already read are dropped as well.
    WriteWholeFile(path, "ZumenID=5\nErrorMsg=" + std::string(c.valueBytes, 'x') + c.end);
    StartupInfo info;
    EXPECT_EQ(ReadStartupInfoFile(&info, path), c.read);
    EXPECT_EQ(info.zumenId, c.read ? 5 : 0);
    EXPECT_EQ(info.errorMsg.size(), c.read ? c.valueBytes : 0u);
  }
}

// Delete-list files.
std::string DeleteListBytes(int32_t payloadSize, uint32_t count, const std::vector<uint64_t>& numbers) {
  std::string bytes;
  // Writes a number low byte first, whatever the byte order of the machine. The file has three
  // 4-byte values (size, a fixed value, count) and then 8 bytes for each number.
  auto put = [&bytes](uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The cast keeps the bit pattern of a negative size: -4 goes out as FC FF FF FF.
  put(static_cast<uint32_t>(payloadSize), 4);
  put(0xDEADBEEF, 4);
  put(count, 4);
  for (uint64_t n : numbers) put(n, 8);
  return bytes;
}

// The list is only read here: the read hands it over with the middle file
// once its drawing is safe (tests/app: ReadHandoverTest).
TEST_F(StartupInfoTest, DeleteListIsReadInReplaceModeOnlyAndKept) {
  // Uses the upper half of the 64 bits, so a number cut to 32 bits on the way would be noticed.
  const uint64_t big = 0x123456789ABCDEF0ull;
  struct Case {
    const char* name;
    int mode;
    std::string bytes;
    std::vector<uint64_t> expected;
  };
  // The smallest of three limits decides how many numbers are read: the count, the payload and the
  // file's length. A payload of 24 less 8 leaves 16 bytes, so a count of 1000 still gives two
  // numbers. Bad sizes and short files give an empty list, not a failure.
  const Case cases[] = {
      {"two numbers", kReadModeRep, DeleteListBytes(8 + 16, 2, {big, 5}), {big, 5}},
      {"count larger than the payload", kReadModeRep, DeleteListBytes(8 + 16, 1000, {7, 8, 9}), {7, 8}},
      {"payload larger than the file", kReadModeRep, DeleteListBytes(0x7FFFFFFF, 3, {7, 8}), {7, 8}},
      {"empty payload", kReadModeRep, DeleteListBytes(0, 2, {7, 8}), {}},
      {"negative payload size", kReadModeRep, DeleteListBytes(-4, 2, {7, 8}), {}},
      {"short file", kReadModeRep, std::string("\x10\x00", 2), {}},
      {"new mode", kReadModeNew, DeleteListBytes(16, 1, {7}), {}},
      {"add mode", kReadModeAdd, DeleteListBytes(16, 1, {7}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_ + "del.bin";
    WriteWholeFile(path, c.bytes);
    SetPendingReadRequest("start.txt", c.mode, false);
    OpenVamo2D converter;
    // A stale list and stale keyframes are planted. They must be gone after each call, also in the
    // new and add modes, where the file's numbers are not taken.
    converter.Context().m_deleteList = {99};
    converter.Context().m_keyframes.resize(2);
    StartupInfo info;
    info.delList = path;
    EXPECT_TRUE(converter.LoadDeleteList(info));
    EXPECT_EQ(converter.Context().m_deleteList, c.expected);
    EXPECT_TRUE(converter.Context().m_keyframes.empty());
    EXPECT_TRUE(FileExists(path.c_str()));
    // The converter leaves the file in place, so the test removes it before the next case writes
    // its own.
    RemoveFile(path.c_str());
  }
}

TEST_F(StartupInfoTest, DeleteListOutsideTheTemporaryFolderIsReadButKept) {
  const std::string path = home_.File("del.bin");
  WriteWholeFile(path, DeleteListBytes(16, 1, {42}));
  SetPendingReadRequest("start.txt", kReadModeRep, false);
  OpenVamo2D converter;
  StartupInfo info;
  info.delList = path;
  EXPECT_TRUE(converter.LoadDeleteList(info));
  EXPECT_EQ(converter.Context().m_deleteList, (std::vector<uint64_t>{42}));
  EXPECT_TRUE(FileExists(path.c_str()));

  // A missing file: nothing happens.
  info.delList = temp_ + "absent.bin";
  // A list that does not exist counts as an empty one: the call succeeds and the old entry goes. A
  // list that exists but cannot be read is the case that stops the read.
  converter.Context().m_deleteList = {1};
  EXPECT_TRUE(converter.LoadDeleteList(info));
  EXPECT_TRUE(converter.Context().m_deleteList.empty());
}

TEST_F(StartupInfoTest, UnreadableDeleteListStopsTheReplacingRead) {
  RecordingMessages messages;
  // A folder in place of the list: nothing of it can be read.
  const std::string path = temp_ + "del.bin";
  MakeDirectories(path.c_str());
  StartupInfo info;
  info.delList = path;
  OpenVamo2D converter;
  // The same unreadable path does no harm here and brings no message, because the mode is looked
  // at before the file matters.
  for (int mode : {kReadModeNew, kReadModeAdd}) {  // no list in these reads
    SetPendingReadRequest("start.txt", mode, false);
    EXPECT_TRUE(converter.LoadDeleteList(info));
  }
  EXPECT_TRUE(messages.FailTextsUtf8().empty());

  SetPendingReadRequest("start.txt", kReadModeRep, false);
  converter.Context().m_deleteList = {99};
  // In replace mode the failure has to reach the caller, since going on with an empty list would
  // replace the drawing without its deletions. The old entry is cleared all the same, and the one
  // message names the path.
  EXPECT_FALSE(converter.LoadDeleteList(info));
  EXPECT_TRUE(converter.Context().m_deleteList.empty());
  const std::vector<std::string> texts = messages.FailTextsUtf8();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
  EXPECT_TRUE(IsDirectory(path.c_str()));  // kept
}

}  // namespace
