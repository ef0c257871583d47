// Files written whole or not at all (AtomicFile and the writers over it),
// and command-line names that keep their bytes.
#include "platform/atomic_file.h"

#include <fcntl.h>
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

// A replacing write follows links at the target's name (relative, to
// another folder, chained, dangling) and keeps the replaced file's mode;
// a write that must make a new file never goes through a link.
TEST(AtomicFileTest, AReplacingWriteGoesThroughLinksAndKeepsTheMode) {
  struct Case {
    const char* name;
    const char* link;     // written as the link's text; "" for no link
    const char* chained;  // a second link to the first; "" for none
    bool targetExists;
  } cases[] = {
      {"relative", "real/t.db", "", true},
      {"chained", "real/t.db", "again.db", true},
      {"absolute", nullptr, "", true},
      {"dangling", "real/t.db", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/t.db");
    if (c.targetExists) {
      WriteWholeFile(real, "old");
      ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    }
    const std::string linkText = c.link ? c.link : real;
    ASSERT_EQ(::symlink(linkText.c_str(), dir.File("t.db").c_str()), 0);
    std::string named = dir.File("t.db");
    if (*c.chained) {
      ASSERT_EQ(::symlink("t.db", dir.File(c.chained).c_str()), 0);
      named = dir.File(c.chained);
    }
    AtomicFile file;
    ASSERT_TRUE(file.Open(named.c_str(), true));
    std::fputs("new", file.Stream());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadWholeFile(real), "new");
    struct stat st;
    ASSERT_EQ(::lstat(dir.File("t.db").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    if (c.targetExists) {
      EXPECT_EQ(st.st_mode & 07777, 0604u);
    }
    EXPECT_EQ(FolderNames(dir.File("real")), std::vector<std::string>{"t.db"});

    // A new file is never made through a link: the link counts as a file.
    AtomicFile fresh;
    ASSERT_TRUE(fresh.Open(named.c_str(), false));
    std::fputs("other", fresh.Stream());
    EXPECT_FALSE(fresh.Commit());
    EXPECT_EQ(fresh.Error(), EEXIST);
    EXPECT_EQ(ReadWholeFile(real), "new");
  }
}

// The id of a process that has ended (its child, waited for).
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// What a killed run left is removed, and only that: a name of the stem
// followed by the tag of a dead process, a regular file of this user that
// nobody holds. A user's file of a like name, the files of a running
// process, a link, a file with a second name and a locked one stay.
TEST(AtomicFileTest, OnlyTheTemporaryFilesOfDeadRunsAreRemoved) {
  TempFolder dir;
  const std::string dead = ".vamo-" + std::to_string(DeadPid()) + "-";
  const std::string own = TemporaryNameTag();
  const std::vector<std::string> removed = {"plan.db" + dead + "Ab12Cd", "plan.db" + dead + "1.text",
                                            "plan.db" + dead + "1.text" + dead + "Zz9yX8"};
  const std::vector<std::string> kept = {"plan.db",
                                         "plan.db.backup",
                                         "plan.db.1234.text",
                                         "plan.db" + own + "Ab12Cd",
                                         "plan.db" + dead,
                                         "plan.db.vamo--Ab12Cd",
                                         "plan.db.vamo-12x-Ab12Cd",
                                         "other.db" + dead + "Ab12Cd",
                                         "plan.db" + dead + "linked",
                                         "plan.db" + dead + "locked"};
  for (const std::string& name : removed) WriteWholeFile(dir.File(name), "x");
  for (const std::string& name : kept) WriteWholeFile(dir.File(name), "x");
  ASSERT_EQ(link(dir.File("plan.db" + dead + "linked").c_str(), dir.File("second").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("plan.db").c_str(), dir.File("plan.db" + dead + "symlink").c_str()), 0);
  const int held = open(dir.File("plan.db" + dead + "locked").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

  EXPECT_EQ(RemoveDeadTemporaries(dir.path(), "plan.db"), static_cast<int>(removed.size()));
  close(held);
  std::vector<std::string> expected = kept;
  expected.push_back("second");
  expected.push_back("plan.db" + dead + "symlink");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(dir.path()), expected);

  // The program's own temporary folder: the tag may follow any name.
  TempFolder temp;
  WriteWholeFile(temp.File("keyframe" + dead + "Ab12Cd.bmp"), "x");
  WriteWholeFile(temp.File("keyframe" + own + "Ab12Cd.bmp"), "x");
  WriteWholeFile(temp.File("keyframeAb12Cd.bmp"), "x");
  WriteWholeFile(temp.File(dead + "Ab12Cd"), "x");
  EXPECT_EQ(RemoveDeadTemporaries(temp.path(), ""), 1);
  EXPECT_EQ(FolderNames(temp.path()),
            (std::vector<std::string>{dead + "Ab12Cd", "keyframe" + own + "Ab12Cd.bmp", "keyframeAb12Cd.bmp"}));
}

// A writer killed halfway leaves its temporary file; the next write of
// the same target removes it.
TEST(AtomicFileTest, TheNextWriteRemovesWhatAKilledWriterLeft) {
  TempFolder dir;
  const std::string path = dir.File("plan.db");
  WriteWholeFile(path, "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile file;
    if (file.Open(path.c_str(), true)) {
      std::fputs("half", file.Stream());
      std::fflush(file.Stream());
    }
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(FolderNames(dir.path()).size(), 2u);
  AtomicFile file;
  ASSERT_TRUE(file.Open(path.c_str(), true));
  std::fputs("new", file.Stream());
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"plan.db"});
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
      {"a character that does not come back",
       "a\xE3\x80\x9C"
       "b",
       EscapeHighBytes("a\xE3\x80\x9C"
                       "b")},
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
