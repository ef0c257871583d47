/*
 * Runs the path, file, bounded-text and line-reading helpers against real files in a TempFolder.
 * Paths go in with backslashes or CP932 names, and std::filesystem then checks which entry was
 * really touched. The line reader is tested for line ends, seeking and its length bound, and the
 * openers for refusing whatever is not a regular file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(PathsTest, BackslashAndSlashPathsOpenTheSameFile) {
  TempFolder dir;
  std::filesystem::create_directories(dir.path() + "/sub");
  WriteWholeFile(dir.path() + "/sub/a.txt", "hello");
  std::string back = dir.path() + "\\sub\\a.txt";
  FILE* f = OpenFile(back.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // fread adds no terminator; the zeros left behind the five bytes end the string for the
  // comparison below.
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buf, "hello");
  EXPECT_TRUE(FileExists(back.c_str()));
  EXPECT_TRUE(IsDirectory((dir.path() + "\\sub\\").c_str()));
  EXPECT_FALSE(IsDirectory(back.c_str()));
}

TEST(PathsTest, JapaneseNamesKeepTheirTrailBytes) {
  // "表" is 95 5C in CP932: its second byte is no separator.
  TempFolder dir;
  // After conversion two 5C bytes stand side by side: the first is the trail byte of the
  // character, the second the separator. Splitting at both would tear the name apart.
  std::string name = Utf8ToSjis("表\\図面.mdn");
  std::string path = dir.path() + "\\" + name;
  ASSERT_TRUE(MakeDirectories((dir.path() + "\\" + Utf8ToSjis("表")).c_str()));
  FILE* f = OpenFile(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/表/図面.mdn"));
  EXPECT_EQ(NativePath(path), dir.path() + "/表/図面.mdn");
  EXPECT_TRUE(RemoveFile(path.c_str()));
  EXPECT_FALSE(FileExists(path.c_str()));
}

TEST(PathsTest, FileFunctionsRefuseEmptyPaths) {
  EXPECT_EQ(OpenFile("", "rb"), nullptr);
  EXPECT_EQ(OpenFile(nullptr, "rb"), nullptr);
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(RemoveFile(nullptr));
  EXPECT_FALSE(MakeDirectories(""));
}

TEST(PathsTest, JoinPathPutsOneSeparatorBetween) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"a", "b", "a/b"},
      {"a/", "b", "a/b"},
      {"a\\", "\\b", "a\\b"},
      {"", "b", "b"},
  };
  // A separator already present keeps its spelling, and two that meet become one. An empty folder
  // adds none, since "/b" would name an entry of the root.
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined);
  EXPECT_EQ(WithTrailingSeparator("x"), "x/");
  EXPECT_EQ(WithTrailingSeparator("x\\"), "x\\");
}

TEST(BoundedTest, NothingIsWrittenPastTheBuffer) {
  // Four guard bytes lie behind the 8 that the calls are told about.
  char buf[8 + 4];
  std::memset(buf, 'Z', sizeof buf);
  // The full text has 11 characters; seven and the terminator fit, and the false answer reports
  // the cut.
  EXPECT_FALSE(FormatBounded(buf, 8, "%s%d", "abcdef", 12345));
  EXPECT_STREQ(buf, "abcdef1");
  EXPECT_EQ(buf[8], 'Z');
  EXPECT_TRUE(FormatBounded(buf, 8, "%d", 42));
  EXPECT_STREQ(buf, "42");
  EXPECT_FALSE(FormatBounded(buf, 0, "x"));

  std::memset(buf, 'Z', sizeof buf);
  EXPECT_FALSE(CopyBounded(buf, 4, "abcdef"));
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'Z');
  EXPECT_TRUE(CopyBounded(buf, 4, "abc"));
  EXPECT_EQ(FormatString("%s-%03d", "x", 7), "x-007");
}

TEST(LineFileTest, ReadsLinesWithoutTheirEnds) {
  TempFolder dir;
  std::string path = dir.File("lines.txt");
  // Covers a CRLF end, an LF end, an empty line and a last line without an end.
  WriteWholeFile(path, "one\r\ntwo\n\nlast");
  L4X_File file;
  ASSERT_NE(file.ReadOpen(path.c_str()), 0);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
  file.SeekToBegin();
  ASSERT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(line, "one");
  // Origin 2 counts from the end, so -4 lands on the "l" of "last".
  file.Seek(-4, 2);
  ASSERT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(file.ReadLine(line), 0);
  file.Close();
  EXPECT_EQ(file.ReadLine(line), 0);
  EXPECT_EQ(file.ReadOpen(dir.File("absent").c_str()), 0);
}

// Readers of files named from outside refuse a FIFO without a writer, a
// device and a folder at once (in a child that an alarm ends, so a read
// that waits fails the test instead of hanging it); a line file's line has
// a bound.
TEST(LineFileTest, OnlyRegularFilesOpenAndALineHasABound) {
  TempFolder dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each refusal sets one bit, so 1 + 2 + 4 = 7 means all three readers refused. The child
    // leaves by _exit: returning would run the rest of the test twice and destroy the parent's
    // TempFolder.
    if (child == 0) {
      alarm(5);
      int refused = 0;
      L4X_File file;
      if (file.ReadOpen(path.c_str()) == 0) refused |= 1;
      std::string bytes;
      if (!ReadFileBytes(path, &bytes)) refused |= 2;
      // Cleared first, so a non-zero errno must come from this open.
      errno = 0;
      if (OpenRegularFileForReading(path.c_str()) == nullptr && errno != 0) refused |= 4;
      _exit(refused);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child still waiting after five seconds is killed by SIGALRM, which is no normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "a read waited";
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }

  const std::string path = dir.File("long.txt");
  WriteWholeFile(path, "short\n" + std::string(10, 'x') + "\nafter\n");
  L4X_File file;
  ASSERT_NE(file.ReadOpen(path.c_str()), 0);
  // The bound is inclusive and leaves out the line end: ten x's are too long for 9 and fit 10.
  file.SetLineLimit(9);
  std::string line;
  ASSERT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(line, "short");
  EXPECT_FALSE(file.LineTooLong());
  EXPECT_EQ(file.ReadLine(line), 0);
  EXPECT_TRUE(file.LineTooLong());
  EXPECT_EQ(file.ReadLine(line), 0);  // the reading stopped there
  file.SetLineLimit(10);
  // Going back to the start also lifts the stop that the long line caused.
  file.SeekToBegin();
  std::vector<std::string> lines;
  while (file.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(file.LineTooLong());
  EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
