// Files written whole or not at all (AtomicFile and the writers over it),
// and command-line names that keep their bytes.
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kBig(64 * 1024, 'x');

TEST(AtomicFileTest, CommitGivesTheWholeFileItsNameAndLeavesNothingElse) {
  TempFolder dir;
  const std::string path = dir.File("out.txt");
  AtomicFile file;
  ASSERT_TRUE(file.Open(path.c_str(), false));
  std::fputs("whole text\n", file.Stream());
  // Nothing under the name until the commit.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(FolderNames(dir.path()).size(), 1u);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(file.Error(), 0);
  EXPECT_EQ(ReadWholeFile(path), "whole text\n");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.txt"});
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Commit());  // nothing open any more
}

TEST(AtomicFileTest, TheFileGetsTheModeOfAPlainCreation) {
  TempFolder dir;
  const mode_t saved = ::umask(027);
  AtomicFile file;
  const bool opened = file.Open(dir.File("m.txt").c_str(), true);
  const bool committed = opened && file.Commit();
  ::umask(saved);
  ASSERT_TRUE(committed);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("m.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileTest, AnExistingTargetIsReplacedOnlyWhenAllowed) {
  struct Case {
    bool replace;
    bool existing;
    bool committed;
    const char* after;
  } cases[] = {
      {true, false, true, "new"},
      {true, true, true, "new"},
      {false, false, true, "new"},
      {false, true, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "replace " << c.replace << ", existing " << c.existing);
    TempFolder dir;
    const std::string path = dir.File("t.vm3");
    if (c.existing) WriteWholeFile(path, "old");
    AtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str(), c.replace));
    std::fputs("new", file.Stream());
    EXPECT_EQ(file.Commit(), c.committed);
    if (!c.committed) {
      EXPECT_EQ(file.Error(), EEXIST);
    }
    EXPECT_EQ(ReadWholeFile(path), c.after);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"t.vm3"});
  }
}

TEST(AtomicFileTest, ATargetThatAppearsMeanwhileIsKept) {
  TempFolder dir;
  const std::string path = dir.File("race.vm3");
  AtomicFile file;
  ASSERT_TRUE(file.Open(path.c_str(), false));
  std::fputs("mine", file.Stream());
  WriteWholeFile(path, "someone else's");
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), EEXIST);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadWholeFile(path), "someone else's");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"race.vm3"});
}

TEST(AtomicFileTest, AbandonAndTheDestructorLeaveNothing) {
  TempFolder dir;
  WriteWholeFile(dir.File("kept.txt"), "old");
  {
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir.File("kept.txt").c_str(), true));
    std::fputs("new", file.Stream());
    file.Abandon();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.TemporaryPath().empty());
    ASSERT_TRUE(file.Open(dir.File("gone.txt").c_str(), true));
    std::fputs("new", file.Stream());
  }
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(ReadWholeFile(dir.File("kept.txt")), "old");
}

TEST(AtomicFileTest, OpenFailsInAMissingFolderWithItsReason) {
  TempFolder dir;
  AtomicFile file;
  EXPECT_FALSE(file.Open(dir.File("no/such/folder.txt").c_str(), true));
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.Open(nullptr, true));
  EXPECT_FALSE(file.Open("", true));
  EXPECT_EQ(file.Stream(), nullptr);
}

TEST(AtomicFileTest, AFailedWriteLeavesTheOldTargetAndNoTemporaryFile) {
  TempFolder dir;
  const std::string path = dir.File("full.txt");
  WriteWholeFile(path, "old");
  // Too big for the limit: the writes fail somewhere inside, the commit
  // must see it.
  const int code = RunWithFileSizeLimit(4096, [&] {
    AtomicFile file;
    if (!file.Open(path.c_str(), true)) return 2;
    std::fwrite(kBig.data(), 1, kBig.size(), file.Stream());
    if (file.Commit()) return 3;
    return file.Error() == EFBIG || file.Error() == EIO ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"full.txt"});
}

// The writeback started while writing (synced by the handle's thread)
// ends with the handle however it ends: committed whole, abandoned or
// destroyed without a trace, and a write failure still fails the commit.
TEST(AtomicFileTest, WritebackWhileWritingEndsWithTheHandle) {
  enum class End { Commit, Abandon, Destroy, CommitTwice };
  for (const End end : {End::Commit, End::Abandon, End::Destroy, End::CommitTwice}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempFolder dir;
    const std::string path = dir.File("big.db");
    WriteWholeFile(path, "old");
    std::string expected;
    {
      AtomicFile file;
      ASSERT_TRUE(file.Open(path.c_str(), true));
      for (int i = 0; i < 8; ++i) {
        const std::string piece(kBig.size(), static_cast<char>('a' + i));
        ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), file.Stream()), piece.size());
        expected += piece;
        file.StartWriteback();
        if (i % 3 == 0) file.StartWriteback();  // a request while one may be under way
      }
      if (end == End::Commit || end == End::CommitTwice) {
        ASSERT_TRUE(file.Commit());
        if (end == End::CommitTwice) {
          // The handle is used again after its thread ended.
          ASSERT_TRUE(file.Open(path.c_str(), true));
          std::fputs("second", file.Stream());
          file.StartWriteback();
          ASSERT_TRUE(file.Commit());
          expected = "second";
        }
      } else if (end == End::Abandon) {
        file.Abandon();
        expected = "old";
      } else {
        expected = "old";
      }
    }
    EXPECT_TRUE(ReadWholeFile(path) == expected);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"big.db"});
  }
  // Past the size limit the writes fail while the thread syncs.
  TempFolder dir;
  const std::string path = dir.File("full.db");
  WriteWholeFile(path, "old");
  const int code = RunWithFileSizeLimit(3 * kBig.size(), [&] {
    AtomicFile file;
    if (!file.Open(path.c_str(), true)) return 2;
    for (int i = 0; i < 8; ++i) {
      std::fwrite(kBig.data(), 1, kBig.size(), file.Stream());
      file.StartWriteback();
    }
    if (file.Commit()) return 3;
    return file.Error() == EFBIG || file.Error() == EIO ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"full.db"});
}

TEST(AtomicFileTest, WriteFileAtomicallyReplacesWholeOrNotAtAll) {
  TempFolder dir;
  const std::string path = dir.File("settings.txt");
  WriteWholeFile(path, "old");
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return WriteFileAtomically(path, kBig) ? 1 : 0; }), 0);
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"settings.txt"});
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"settings.txt"});
}

TEST(ArchiveWriteTest, TheFileAppearsAtCloseAndAFailedWriteFailsTheClose) {
  TempFolder dir;
  const std::string path = dir.File("vamo3D.log");
  {
    FArchive archive;
    ASSERT_TRUE(archive.WriteOpen(path.c_str()));
    ASSERT_TRUE(archive.WriteLine("a,b\n"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(archive.Close(), 1);
  }
  EXPECT_EQ(ReadWholeFile(path), "a,b\n");
  // The destructor finishes a file left open.
  {
    FArchive archive;
    ASSERT_TRUE(archive.WriteOpen(path.c_str()));
    archive.WriteLine("c\n");
  }
  EXPECT_EQ(ReadWholeFile(path), "c\n");
  const int code = RunWithFileSizeLimit(4096, [&] {
    FArchive archive;
    if (!archive.WriteOpen(path.c_str())) return 2;
    for (int i = 0; i < 16; ++i) archive.WriteLine(kBig.c_str());
    return archive.Close() == 0 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(path), "c\n");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"vamo3D.log"});
}

// ---------------------------------------------------------------------------
// Command-line names.

// The program's escape of one byte: U+E000 + byte in CP932.
std::string Escape(unsigned char byte) {
  const char32_t cp = 0xE000 + byte;
  const std::string utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                            static_cast<char>(0x80 | (cp & 0x3F))};
  return IconvConvert(utf8, "UTF-8", "CP932");
}

// Every byte from 0x80 escaped, the others as they are.
std::string EscapeHighBytes(const std::string& native) {
  std::string out;
  for (unsigned char c : native) out += c >= 0x80 ? Escape(c) : std::string(1, static_cast<char>(c));
  return out;
}

TEST(CommandLinePathTest, EveryNameRoundTripsByteForByte) {
  const std::string sjis = IconvConvert("出力.vm3", "UTF-8", "CP932");
  struct Case {
    const char* what;
    std::string native;
    std::string program;  // expected program path; empty: only the round trip is checked
  } cases[] = {
      {"ASCII", "plan-1.wrl", "plan-1.wrl"},
      {"UTF-8 Japanese", "出力.vm3", sjis},
      {"Shift_JIS bytes", sjis, EscapeHighBytes(sjis)},
      // 表 is 95 5C: its trail byte must not turn into a separator.
      {"Shift_JIS with a 0x5C trail", IconvConvert("表示.vm3", "UTF-8", "CP932"), ""},
      {"invalid UTF-8", "a\xff\xfe\xc3.wrl", EscapeHighBytes("a\xff\xfe\xc3.wrl")},
      {"an emoji", "a\xF0\x9F\x98\x80.vm3", EscapeHighBytes("a\xF0\x9F\x98\x80.vm3")},
      // U+301C converts to CP932 but comes back as U+FF5E.
      {"a character that does not come back", "a\xE3\x80\x9C" "b", EscapeHighBytes("a\xE3\x80\x9C" "b")},
      {"the escape block itself", "\xEE\x80\x80\xEE\x82\x85.vm3", EscapeHighBytes("\xEE\x80\x80\xEE\x82\x85.vm3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = ProgramPathFromArgument(c.native);
    if (!c.program.empty()) {
      EXPECT_EQ(program, c.program);
    }
    EXPECT_EQ(NativePath(program), c.native);
    EXPECT_EQ(DisplayPath(program), c.native);
    // The file made under the program path has the native name.
    TempFolder dir;
    const std::string full = ProgramPathFromArgument(dir.path() + "/" + c.native);
    ASSERT_TRUE(WriteFileAtomically(full, "x"));
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{c.native});
    EXPECT_TRUE(FileExists(full.c_str()));
  }
}

TEST(CommandLinePathTest, SeparatorsAndFoldersStayAsToday) {
  EXPECT_EQ(ProgramPathFromArgument("/tmp/a b/c.vm3"), "/tmp/a b/c.vm3");
  EXPECT_EQ(NativePath(ProgramPathFromArgument("dir\\x.vm3")), "dir/x.vm3");
  EXPECT_EQ(ProgramPathFromArgument("/データ/図面.vm3"), Utf8ToSjis("/データ/図面.vm3"));
  EXPECT_EQ(ProgramPathFromArgument(""), "");
}

TEST(IsSameFileTest, SameFileUnderAnotherSpellingOrThroughALink) {
  TempFolder dir;
  WriteWholeFile(dir.File("a.vm3"), "a");
  WriteWholeFile(dir.File("b.vm3"), "b");
  std::filesystem::create_symlink(dir.File("a.vm3"), dir.File("link.wrl"));
  EXPECT_TRUE(IsSameFile(dir.File("a.vm3").c_str(), (dir.path() + "/./a.vm3").c_str()));
  EXPECT_TRUE(IsSameFile(dir.File("a.vm3").c_str(), dir.File("link.wrl").c_str()));
  EXPECT_FALSE(IsSameFile(dir.File("a.vm3").c_str(), dir.File("b.vm3").c_str()));
  EXPECT_FALSE(IsSameFile(dir.File("a.vm3").c_str(), dir.File("missing").c_str()));
  EXPECT_FALSE(IsSameFile(nullptr, dir.File("a.vm3").c_str()));
}

}  // namespace
