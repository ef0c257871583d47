// Store files are written whole or not at all: the text reaches the path
// only when CloseDbFile finishes it, AbandonDbFile drops it, and a file
// opened with OpenNewDbFile never replaces another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/db_file.h"
#include "store/layer_reset.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

class StoreAtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStoreLayer(); }
  void TearDown() override { ResetStoreLayer(); }

  std::string Path(const char* name) const { return folder_.File(name); }
  std::vector<std::string> Names() const { return FolderNames(folder_.path()); }
  // Writes a few lines through a handle and closes it.
  static int WriteAndClose(DbFile* file) {
    WriteDbLine("ES\n", file);
    WriteDbLine("EE\n", file);
    WriteDbLine("NE\n", file);
    return CloseDbFile(file);
  }

  TempFolder folder_;
};

TEST_F(StoreAtomicWriteTest, TheTextReachesThePathOnlyAtTheClose) {
  for (char mode : {'W', 'w'}) {
    SCOPED_TRACE(mode);
    const std::string path = Path(mode == 'w' ? "packed.vm3" : "plain.vm3");
    WriteWholeFile(path, "old");
    DbFile* file = OpenDbFile(path.c_str(), mode);
    ASSERT_NE(file, nullptr);
    WriteDbLine("NE\n", file);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(CloseDbFile(file), 0);
    const std::string text = ReadWholeFile(path);
    EXPECT_EQ(text.compare(0, 18, "CAD database Ver.2"), 0);
    if (mode == 'W') {
      EXPECT_EQ(text.substr(128), "NE\n");
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"packed.vm3", "plain.vm3"}));
}

TEST_F(StoreAtomicWriteTest, AbandonLeavesNothingAndFreesThePacker) {
  for (char mode : {'W', 'w'}) {
    SCOPED_TRACE(mode);
    WriteWholeFile(Path("kept.vm3"), "old");
    DbFile* replacing = OpenDbFile(Path("kept.vm3").c_str(), mode);
    ASSERT_NE(replacing, nullptr);
    WriteDbLine("NE\n", replacing);
    AbandonDbFile(replacing);
    DbFile* fresh = OpenNewDbFile(Path("new.vm3").c_str(), mode);
    ASSERT_NE(fresh, nullptr);
    WriteDbLine("NE\n", fresh);
    AbandonDbFile(fresh);
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.vm3"});
    EXPECT_EQ(ReadWholeFile(Path("kept.vm3")), "old");
  }
  // The packer is free again.
  DbFile* packed = OpenDbFile(Path("after.vm3").c_str(), 'w');
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(WriteAndClose(packed), 0);
  AbandonDbFile(nullptr);
  // A read handle is closed as CloseDbFile closes it.
  DbFile* reading = OpenDbFile(Path("after.vm3").c_str(), 'r');
  ASSERT_NE(reading, nullptr);
  AbandonDbFile(reading);
  EXPECT_NE((reading = OpenDbFile(Path("after.vm3").c_str(), 'r')), nullptr);
  CloseDbFile(reading);
}

TEST_F(StoreAtomicWriteTest, ANewFileNeverReplacesAnother) {
  for (char mode : {'W', 'w'}) {
    SCOPED_TRACE(mode);
    // There before the open, or appearing while the file is written: it
    // stays, the close fails with EEXIST and nothing else is left.
    for (bool before : {true, false}) {
      const std::string path = Path("out.vm3");
      std::filesystem::remove(path);
      if (before) WriteWholeFile(path, "other");
      DbFile* file = OpenNewDbFile(path.c_str(), mode);
      ASSERT_NE(file, nullptr);
      if (!before) WriteWholeFile(path, "other");
      EXPECT_EQ(WriteAndClose(file), -1);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_EQ(ReadWholeFile(path), "other");
      EXPECT_EQ(Names(), std::vector<std::string>{"out.vm3"});
    }
  }
  EXPECT_EQ(OpenNewDbFile(Path("x.vm3").c_str(), 'r'), nullptr);
  EXPECT_EQ(OpenNewDbFile(nullptr, 'W'), nullptr);
}

TEST_F(StoreAtomicWriteTest, APackedFileWithoutTextLeavesNoFile) {
  DbFile* file = OpenNewDbFile(Path("empty.vm3").c_str(), 'w');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(CloseDbFile(file), -1);
  EXPECT_TRUE(Names().empty());
}

TEST_F(StoreAtomicWriteTest, AFailedWriteFailsTheCloseAndKeepsTheOldFile) {
  const std::string line(1000, 'x');
  for (char mode : {'W', 'w'}) {
    SCOPED_TRACE(mode);
    const std::string path = Path("full.vm3");
    WriteWholeFile(path, "old");
    const int code = RunWithFileSizeLimit(8192, [&] {
      DbFile* file = OpenDbFile(path.c_str(), mode);
      if (!file) return 2;
      // Numbered lines, so that the packer cannot squeeze them below the
      // limit either.
      for (int i = 0; i < 2000; ++i) WriteDbLine((std::to_string(i * 7919) + line + "\n").c_str(), file);
      return CloseDbFile(file) == -1 ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"full.vm3"});
  }
}

}  // namespace
