// Store files: the header line, generation detection, plain and packed
// line I/O, seeking, refused paths and lines that do not fit the readers'
// buffer.
#include "store/db_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/lzhuf_reference.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "store/layer_reset.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// Base of the file's fixture tests. Each test starts and ends with a reset store layer, because
// the line counter and the allocation switch are reached without a handle and would carry over
// from one test to the next. Files are made in a temporary folder of the test's own, removed at
// the end. The aliases further down only give groups of tests their own suite name.
class DbFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStoreLayer();
    // mkdtemp writes the final name over the six X characters, so the pattern must be a writable
    // string and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-dbfile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ResetStoreLayer();
    std::error_code ec;
    // With an error code remove_all does not throw on a file system error, so a leftover folder
    // cannot end the test run.
    std::filesystem::remove_all(folder_, ec);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }

  static std::string ReadAll(const std::string& path) {
    // Binary mode keeps CR LF pairs and zero bytes as they are on disk, which the size and offset
    // checks depend on.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
  }
  // Every line that ReadDbLine gives until the end.
  static std::vector<std::string> ReadLines(DbFile* file) {
    std::vector<std::string> lines;
    // Reading stops at the first nonzero result, so the end of the file and a line that is too
    // long look the same here. A test that needs to tell them apart checks lineTooLong on the
    // handle afterwards.
    char line[kDbLineSize];
    while (ReadDbLine(line, sizeof line, file) == 0) lines.emplace_back(line);
    return lines;
  }
  static std::string Header() {
    // The text has 18 characters; padded with blanks to 127 and ended by a line feed it makes 128
    // bytes. The seek offsets in the tests start from that number.
    std::string h = "CAD database Ver.2";
    h.resize(127, ' ');
    return h + "\n";
  }

  std::string folder_;
};

using storeDbFileHeader = DbFileFixture;

TEST_F(storeDbFileHeader, EmptyStoreWrittenPlainIs131Bytes) {
  const std::string path = Path("empty.mdn");
  DbFile* file = OpenDbFile(path.c_str(), 'W');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetDbFileVersion(file), 2);
  // With an empty store the section is just its end mark "NE\n", so the file has 128 + 3 = 131
  // bytes. The header was already written by opening the file.
  EXPECT_EQ(WriteDbSection(file), 0);
  EXPECT_EQ(CloseDbFile(file), 0);

  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 131u);
  EXPECT_EQ(bytes.substr(0, 18), "CAD database Ver.2");
  // The padding runs from byte 18 to byte 126: 18 + 109 = 127, the place of the line feed.
  EXPECT_EQ(bytes.substr(18, 109), std::string(109, ' '));
  EXPECT_EQ(bytes[127], '\n');
  EXPECT_EQ(bytes.substr(128), "NE\n");
}

TEST_F(storeDbFileHeader, HeaderLineOnAStreamIs128Bytes) {
  const std::string path = Path("journal");
  FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(WriteDbHeaderLine(stream), 0);
  DbFile handle;
  // A handle can also be laid over a stream that the caller opened. It then counts as a plain
  // writer of generation 2 and writes no header of its own, so the header line has to be put on
  // the stream first.
  InitDbFileOnStream(&handle, stream);
  EXPECT_EQ(handle.mode, 'W');
  EXPECT_EQ(handle.version, 2);
  EXPECT_GE(WriteDbLine("UNDO\n", &handle), 0);
  // The stream belongs to the test, which closes it directly; the read that follows needs the
  // buffered bytes flushed by this close.
  std::fclose(stream);
  EXPECT_EQ(ReadAll(path), Header() + "UNDO\n");
}

// ---------------------------------------------------------------------------
// Generations, through the stream and through the archive line reader.

struct GenerationCase {
  const char* name;
  std::string content;
  int32_t version;        // -1: does not open
  const char* firstLine;  // the first line read after opening
  // GoogleTest finds this function by the argument's type and prints the short name in its
  // messages instead of the raw bytes of the struct.
  friend void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.name; }
};

class storeDbFileGeneration : public DbFileFixture, public ::testing::WithParamInterface<GenerationCase> {};

// Each content is opened through both line readers, and both must agree. The first line read after
// opening shows where the detection left the file: behind a "CAD database" header, which is used
// up, but back at the start for the older and the dump forms, whose first line is already data.
TEST_P(storeDbFileGeneration, DetectedFromTheFirstLine) {
  const GenerationCase& c = GetParam();
  const std::string path = Path("gen.db");
  WriteAll(path, c.content);
  for (uint8_t archive : {0, 1}) {
    DbFile* file = OpenDbFile(path.c_str(), 'r', archive);
    if (c.version < 0) {
      EXPECT_EQ(file, nullptr) << "archive " << int{archive};
      continue;
    }
    ASSERT_NE(file, nullptr) << "archive " << int{archive};
    EXPECT_EQ(GetDbFileVersion(file), c.version);
    char line[kDbLineSize];
    ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
    EXPECT_STREQ(line, c.firstLine);
    EXPECT_EQ(CloseDbFile(file), 0);
  }
}

// The number behind "Ver." is taken as it stands: 3 is accepted, text after the number is ignored,
// while -1 and x keep the file from opening. "ES" and "START ENTITY" both mean generation 1, and a
// dump line means 0. The case names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeDbFileGeneration,
    ::testing::Values(GenerationCase{"Current", "CAD database Ver.2 DbHeader:Ver=1\nNE\n", 2, "NE"},
                      GenerationCase{"Later", "CAD database Ver.3\nNE\n", 3, "NE"},
                      GenerationCase{"OlderRewound", "ES\nCkan.1\n", 1, "ES"},
                      GenerationCase{"OlderStart", "START ENTITY\nTYPE kan\n", 1, "START ENTITY"},
                      GenerationCase{"Dump", "entity mode=1 modeno=1\n", 0, "entity mode=1 modeno=1"},
                      GenerationCase{"Unknown", "hello\nNE\n", -1, ""},
                      GenerationCase{"Negative", "CAD database Ver.-1\nNE\n", -1, ""},
                      GenerationCase{"NoNumber", "CAD database Ver.x\nNE\n", -1, ""},
                      GenerationCase{"Empty", "", -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(storeDbFileHeader, MissingFileDoesNotOpen) {
  EXPECT_EQ(OpenDbFile(Path("none").c_str(), 'r'), nullptr);
  EXPECT_EQ(OpenDbArchive(Path("none").c_str(), 'r'), nullptr);
  EXPECT_EQ(OpenDbFile(Path("x").c_str(), 'q'), nullptr);
  // An unknown mode has to be refused before anything is created on disk.
  EXPECT_FALSE(std::filesystem::exists(Path("x")));
}

TEST_F(storeDbFileHeader, RefusedFirstCharactersInBothDirections) {
  const std::string path = Path("plain.mdn");
  WriteAll(path, Header() + "NE\n");
  // Eight characters by three modes make 24 opens, each of which must give a null handle. The
  // plain path behind the character is a valid one.
  for (char c : std::string(",;*?\"<>|")) {
    const std::string refused = std::string(1, c) + path;
    for (char mode : {'r', 'W', 'w'}) EXPECT_EQ(OpenDbFile(refused.c_str(), mode), nullptr) << c << mode;
  }
  EXPECT_EQ(OpenDbFile("", 'W'), nullptr);
  EXPECT_EQ(OpenDbFile(nullptr, 'r'), nullptr);
}

TEST_F(storeDbFileHeader, BackslashPathsReachTheSameFile) {
  std::filesystem::create_directory(Path("sub"));
  // The path mixes the slashes of the temporary folder with backslashes. On a POSIX system a
  // backslash is an ordinary character of a file name, so without conversion the bytes would not
  // arrive at sub/a.mdn.
  std::string windowsPath = folder_ + "\\sub\\a.mdn";
  DbFile* file = OpenDbFile(windowsPath.c_str(), 'W');
  ASSERT_NE(file, nullptr);
  EXPECT_GE(WriteDbLine("NE\n", file), 0);
  EXPECT_EQ(CloseDbFile(file), 0);
  EXPECT_EQ(ReadAll(Path("sub/a.mdn")), Header() + "NE\n");
}

TEST_F(storeDbFileHeader, AllocationFailureShowsTheBox) {
  RecordingMessages messages;
  // Zero lets no further allocation succeed and -1 switches the failing off again. It is switched
  // off before the checks, so that an assertion that leaves the test early does not leave it
  // active.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(OpenDbFile(Path("a").c_str(), 'W'), nullptr);
  FailStoreAllocationsAfterForTest(-1);
  const auto boxes = messages.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Db2301");
  EXPECT_EQ(boxes[0].text, "Calloc Error!");
}

TEST_F(storeDbFileHeader, NullHandles) {
  EXPECT_EQ(CloseDbFile(nullptr), -1);
  EXPECT_EQ(GetDbFileVersion(nullptr), -1);
  EXPECT_EQ(SeekDbFile(nullptr, 0, 0), kStSeekDbFileNullHandle);
  char line[8];
  EXPECT_EQ(ReadDbLine(line, sizeof line, nullptr), -1);
  EXPECT_EQ(WriteDbLine("x\n", nullptr), -1);
}

// ---------------------------------------------------------------------------
// Plain and packed lines.

using storeDbFileLines = DbFileFixture;

TEST_F(storeDbFileLines, PlainLinesAreReadCutAtTheirEnd) {
  const std::string path = Path("lines.mdn");
  // Four lines with different ends: CR LF, a line feed, an empty line, and a last line without any
  // end. The empty line comes back as an empty string and does not count as the end of the file.
  WriteAll(path, Header() + "ES\r\nN00000001\n\nEE");
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetDbLineCount(), 1);
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"ES", "N00000001", "", "EE"}));
  // The counter was 1 after opening, for the header line; the four lines read bring it to 5, and
  // the read that finds the end adds nothing.
  EXPECT_EQ(GetDbLineCount(), 5);
  EXPECT_FALSE(file->lineTooLong);
  EXPECT_EQ(CloseDbFile(file), 0);
}

TEST_F(storeDbFileLines, WritingToAReadHandleFails) {
  const std::string path = Path("r.mdn");
  WriteAll(path, Header() + "NE\n");
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteDbLine("ES\n", file), -1);
  // The section writer passes the failed line write on under its own status, even though the store
  // is empty and only the end mark would be written.
  EXPECT_EQ(WriteDbSection(file), kStWriteDbSectionWriteError);
  EXPECT_EQ(CloseDbFile(file), 0);
}

// Layout of a packed file: the header in bytes 0 to 127, the container's name line of 12 bytes,
// two mark bytes, then the length of the unpacked text in four bytes with the highest first. The
// code starts at 128 + 12 + 2 + 4 = 146. "ES\n" and "EE\n" have three bytes each, which gives the
// length 6.
TEST_F(storeDbFileLines, PackedEsEeKeepsPlainLengthSix) {
  const std::string path = Path("packed.mdn");
  DbFile* file = OpenDbFile(path.c_str(), 'w');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteDbLine("ES\n", file), 0);
  EXPECT_EQ(WriteDbLine("EE\n", file), 0);
  EXPECT_EQ(CloseDbFile(file), 0);

  const std::string bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 146u);
  EXPECT_EQ(bytes.substr(0, 128), Header());
  EXPECT_EQ(bytes.substr(128, 12), "Packed 1.00\n");
  EXPECT_EQ(bytes.substr(140, 2), std::string("\x1a\x04", 2));
  // The explicit count of 4 is needed: built from the literal alone, the string would end at its
  // first zero byte.
  EXPECT_EQ(bytes.substr(142, 4), std::string("\0\0\0\x06", 4));

  file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->packed, 1);
  EXPECT_EQ(file->codec.plainLength, 6u);
  char line[kDbLineSize];
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  EXPECT_STREQ(line, "ES");
  // A packed stream cannot be positioned: the position stays.
  EXPECT_EQ(SeekDbFile(file, 0, 0), kStSeekDbFilePacked);
  EXPECT_EQ(ReadLines(file), std::vector<std::string>{"EE"});
  EXPECT_EQ(CloseDbFile(file), 0);
}

TEST_F(storeDbFileLines, PackedFileWithoutTextCannotBeClosedCleanly) {
  DbFile* file = OpenDbFile(Path("nothing.mdn").c_str(), 'w');
  ASSERT_NE(file, nullptr);
  // Opening succeeds; it is the close that reports the missing text, so a caller that writes
  // packed files has to check the result of closing as well.
  EXPECT_EQ(CloseDbFile(file), -1);
}

// Packed files each keep their own codec state: two written at the same
// time, line by line in turn, and read back the same way, give the files and
// the texts that each gives alone, with the code of the published LZHUF.
class storeDbFilePackedTogether : public DbFileFixture {
 protected:
  // Store-like lines, different for each seed, long enough that the code of
  // each file passes the packer's and the unpacker's 64 KB buffers.
  static std::vector<std::string> Lines(uint32_t seed, size_t count) {
    // The generator has a fixed seed, so the same seed and count give the same lines on each call
    // and on each run. The first draw picks the shape of a line, further draws fill in its values.
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    char line[160];
    for (size_t i = 0; i < count; ++i) {
      switch (rng() % 5) {
        case 0:
          std::snprintf(line, sizeof line, "ES");
          break;
        case 1:
          std::snprintf(line, sizeof line, "N%08x", static_cast<unsigned>(rng()));
          break;
        case 2:
          std::snprintf(line, sizeof line, "R%.15g", static_cast<double>(rng()) / 997.0);
          break;
        case 3:
          std::snprintf(line, sizeof line, "Clayer%u:%u", static_cast<unsigned>(rng() % 64), seed);
          break;
        default:
          std::snprintf(line, sizeof line, "I%u", static_cast<unsigned>(rng() % 100000));
          break;
      }
      lines.emplace_back(line);
    }
    return lines;
  }
  static std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  // The bytes of a packed store file of the text: the header line, the
  // container with the text's length, the reference code.
  static std::string PackedFile(const std::string& text) {
    // The expected code comes from a separate encoder and not from the store's own packer, so a
    // mistake made alike in packing and unpacking would still show.
    const std::vector<uint8_t> code = std::make_unique<ReferenceLzhuf>()->Encode(text);
    const uint32_t n = static_cast<uint32_t>(text.size());
    // The highest byte goes first: a text of 70000 bytes, 0x00011170, gives 00 01 11 70. The casts
    // cut each shifted value down to its lowest byte.
    const char length[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    return Header() + "Packed 1.00\n\x1a\x04" + std::string(length, 4) + std::string(code.begin(), code.end());
  }
};

TEST_F(storeDbFilePackedTogether, TwoWrittenAndReadLineByLineInTurn) {
  // Texts of different lengths: the longer goes on alone at the end.
  const std::vector<std::string> lines[2] = {Lines(1, 40000), Lines(2, 30000)};
  const std::string paths[2] = {Path("a.mdn"), Path("b.mdn")};
  DbFile* out[2] = {OpenDbFile(paths[0].c_str(), 'w'), OpenDbFile(paths[1].c_str(), 'w')};
  ASSERT_NE(out[0], nullptr);
  ASSERT_NE(out[1], nullptr);
  // The index runs over the longer list. Up to 29999 both files get a line in each round; from
  // 30000 on only the first is written, while the second stays open with its text unfinished.
  for (size_t i = 0; i < lines[0].size(); ++i) {
    for (int f = 0; f < 2; ++f) {
      if (i < lines[f].size()) {
        ASSERT_EQ(WriteDbLine((lines[f][i] + "\n").c_str(), out[f]), 0) << f << " " << i;
      }
    }
  }
  // A plain file may be open beside them.
  DbFile* plain = OpenDbFile(Path("c.mdn").c_str(), 'W');
  ASSERT_NE(plain, nullptr);
  EXPECT_GE(WriteDbLine("NE\n", plain), 0);
  EXPECT_EQ(CloseDbFile(plain), 0);
  // They are closed in the reverse order of opening, with the first still holding unfinished text,
  // so closing one codec must not touch the state of the other.
  EXPECT_EQ(CloseDbFile(out[1]), 0);
  EXPECT_EQ(CloseDbFile(out[0]), 0);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const std::string bytes = ReadAll(paths[f]);
    // Guards the purpose of the test: 128 bytes of header, 18 of container and more than two
    // blocks of 65536 bytes of code. A shorter file would pass the comparison below without
    // refilling a buffer often enough.
    ASSERT_GT(bytes.size(), 128u + 18u + 2u * 65536u);
    // The comparison is made inside EXPECT_TRUE so that a failure does not print two files of more
    // than 128 KB.
    EXPECT_TRUE(bytes == PackedFile(Text(lines[f])));
  }

  // Both read at once, a line of each in turn, each to its end.
  DbFile* in[2] = {OpenDbFile(paths[0].c_str(), 'r'), OpenDbFile(paths[1].c_str(), 'r')};
  ASSERT_NE(in[0], nullptr);
  ASSERT_NE(in[1], nullptr);
  // The same file twice is two texts too.
  DbFile* again = OpenDbFile(paths[1].c_str(), 'r');
  ASSERT_NE(again, nullptr);
  char line[kDbLineSize];
  // The bound is included on purpose: the extra round makes the longer file read past its end
  // once. The shorter one is asked again in each round from 30000 on and must go on giving -1.
  for (size_t i = 0; i <= lines[0].size(); ++i) {
    for (int f = 0; f < 2; ++f) {
      if (i < lines[f].size()) {
        ASSERT_EQ(ReadDbLine(line, sizeof line, in[f]), 0) << f << " " << i;
        ASSERT_EQ(line, lines[f][i]) << f << " " << i;
      } else {
        EXPECT_EQ(ReadDbLine(line, sizeof line, in[f]), -1) << f << " " << i;
      }
    }
    if (i % 7 == 0 && i / 7 < lines[1].size()) {
      ASSERT_EQ(ReadDbLine(line, sizeof line, again), 0);
      ASSERT_EQ(line, lines[1][i / 7]);
    }
  }
  EXPECT_EQ(CloseDbFile(in[0]), 0);
  EXPECT_EQ(CloseDbFile(again), 0);
  EXPECT_EQ(CloseDbFile(in[1]), 0);
}

TEST_F(storeDbFilePackedTogether, OneReadWhileAnotherIsWritten) {
  const std::vector<std::string> read = Lines(3, 30000);
  const std::vector<std::string> written = Lines(4, 30000);
  const std::string source = Path("source.mdn");
  {
    DbFile* out = OpenDbFile(source.c_str(), 'w');
    ASSERT_NE(out, nullptr);
    for (const std::string& l : read) ASSERT_EQ(WriteDbLine((l + "\n").c_str(), out), 0);
    ASSERT_EQ(CloseDbFile(out), 0);
  }
  const std::string target = Path("target.mdn");
  DbFile* in = OpenDbFile(source.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  DbFile* out = OpenDbFile(target.c_str(), 'w');
  ASSERT_NE(out, nullptr);
  char line[kDbLineSize];
  // Reading and writing alternate line by line, so unpacking and packing would overwrite each
  // other's window and tree if they shared them.
  for (size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(ReadDbLine(line, sizeof line, in), 0) << i;
    ASSERT_EQ(line, read[i]) << i;
    ASSERT_EQ(WriteDbLine((written[i] + "\n").c_str(), out), 0) << i;
  }
  EXPECT_EQ(ReadDbLine(line, sizeof line, in), -1);
  // The reader closed while the writer goes on.
  EXPECT_EQ(CloseDbFile(in), 0);
  // One more line after the reader is gone shows that closing it left the writer's codec intact.
  // The expected target text therefore ends with "NE\n".
  ASSERT_EQ(WriteDbLine("NE\n", out), 0);
  EXPECT_EQ(CloseDbFile(out), 0);
  EXPECT_TRUE(ReadAll(source) == PackedFile(Text(read)));
  EXPECT_TRUE(ReadAll(target) == PackedFile(Text(written) + "NE\n"));

  // A writer abandoned beside a reader leaves the reader whole.
  in = OpenDbFile(target.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  out = OpenDbFile(Path("dropped.mdn").c_str(), 'w');
  ASSERT_NE(out, nullptr);
  std::vector<std::string> got;
  // The reader has to deliver the whole file, although the writer beside it lives only for the
  // first half.
  while (ReadDbLine(line, sizeof line, in) == 0) {
    got.emplace_back(line);
    if (out == nullptr) continue;
    // got already holds the line just read, so the index runs from 1 to 15000 and stays inside the
    // 30000 lines of read.
    ASSERT_EQ(WriteDbLine((read[got.size()] + "\n").c_str(), out), 0);
    // The exchange clears out in the same step, so the check above skips the writing from the next
    // line on and the abandoned handle is not used again. Abandoning also removes the unfinished
    // file, which is checked after the loop.
    if (got.size() == written.size() / 2) AbandonDbFile(std::exchange(out, nullptr));
  }
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(std::filesystem::exists(Path("dropped.mdn")));
  std::vector<std::string> expected = written;
  expected.emplace_back("NE");
  EXPECT_EQ(got, expected);
  EXPECT_EQ(CloseDbFile(in), 0);
}

TEST_F(storeDbFileLines, PackedContainerCutShortDoesNotOpen) {
  const std::string path = Path("short.mdn");
  WriteAll(path, Header() + "Packed 1.00\n\x1a\x04\x00");
  // The file ends before the four bytes of the plain length are complete, so the open itself is
  // refused and no reader gets a handle on a text of unknown length.
  EXPECT_EQ(OpenDbFile(path.c_str(), 'r'), nullptr);
}

TEST_F(storeDbFileLines, PlainSeekRepositions) {
  const std::string path = Path("seek.mdn");
  WriteAll(path, Header() + "ES\nEE\n");
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadLines(file).size(), 2u);
  // The header and "ES\n" take 128 + 3 = 131 bytes, so the next line is "EE". The seek has to work
  // even though the reading had already reached the end.
  EXPECT_EQ(SeekDbFile(file, 131, 0), 0);
  EXPECT_EQ(ReadLines(file), std::vector<std::string>{"EE"});
  // Counted from the end: the file has 134 bytes, and 134 - 3 is 131 again.
  EXPECT_EQ(SeekDbFile(file, -3, 2), 0);
  EXPECT_EQ(ReadLines(file), std::vector<std::string>{"EE"});
  EXPECT_EQ(CloseDbFile(file), 0);
}

// A line must fit the 1024-byte buffer with its line feed and terminator:
// 1022 characters do, 1023 do not (the archive reader drops the line feed,
// so 1023 fit there). A line that does not fit ends the reading and is
// flagged, on every path, instead of passing for the end of the file or
// arriving as two lines.
struct LongLineCase {
  const char* name;
  char mode;  // 'W' plain, 'w' packed
  uint8_t archive;
  friend void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }
};

class storeDbFileLongLines : public DbFileFixture, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(storeDbFileLongLines, LineAtTheBufferSizeIsReported) {
  const LongLineCase& c = GetParam();
  // The three lengths separate the paths: 1022 fits everywhere, 1023 only through the archive
  // reader, and 3000 nowhere, being longer than two buffers.
  for (size_t length : {1022u, 1023u, 3000u}) {
    const std::string path = Path("long.mdn");
    DbFile* out = OpenDbFile(path.c_str(), c.mode);
    ASSERT_NE(out, nullptr);
    WriteDbLine("ES\n", out);
    WriteDbLine((std::string(length, 'T') + "\n").c_str(), out);
    WriteDbLine("EE\n", out);
    ASSERT_EQ(CloseDbFile(out), 0);

    DbFile* file = OpenDbFile(path.c_str(), 'r', c.archive);
    ASSERT_NE(file, nullptr);
    const auto lines = ReadLines(file);
    if (length <= (c.archive ? 1023u : 1022u)) {
      EXPECT_EQ(lines.size(), 3u) << length;
      EXPECT_FALSE(file->lineTooLong) << length;
    } else {
      // The line before the long one is still delivered, and "EE" behind it is not, because the
      // reading ends at the line that does not fit.
      EXPECT_EQ(lines, std::vector<std::string>{"ES"}) << length;
      EXPECT_TRUE(file->lineTooLong) << length;
    }
    EXPECT_EQ(CloseDbFile(file), 0);
  }
}

// The archive case is written as a plain file; only the reading goes through the other line
// reader.
INSTANTIATE_TEST_SUITE_P(Paths, storeDbFileLongLines,
                         ::testing::Values(LongLineCase{"Plain", 'W', 0}, LongLineCase{"Packed", 'w', 0},
                                           LongLineCase{"Archive", 'W', 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(storeDbFileLines, LastLineWithoutLineFeedFillingTheBufferIsWhole) {
  const std::string path = Path("last.mdn");
  // 1023 characters and the terminator fill the 1024 bytes exactly. The buffer then looks the same
  // as after the first part of a longer line, and only the end of the file behind it shows that
  // the line is whole.
  WriteAll(path, Header() + std::string(1023, 'x'));
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_FALSE(file->lineTooLong);
  EXPECT_EQ(CloseDbFile(file), 0);
}

TEST_F(storeDbFileLines, RawLinesOfAStreamComeInPieces) {
  const std::string path = Path("raw.mdn");
  WriteAll(path, Header() + "ABCDEFG\n");
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  char piece[4];
  // Raw reading works like fgets: a buffer of 4 takes three characters and the terminator, the
  // next call goes on in the same line, and no part counts as an error.
  ASSERT_NE(ReadDbRawLine(piece, sizeof piece, file), nullptr);
  EXPECT_STREQ(piece, "ABC");
  ASSERT_NE(ReadDbRawLine(piece, sizeof piece, file), nullptr);
  EXPECT_STREQ(piece, "DEF");
  // A buffer of one byte has room for the terminator only, so no text could ever be passed on and
  // the result is null.
  EXPECT_EQ(ReadDbRawLine(piece, 1, file), nullptr);
  EXPECT_EQ(CloseDbFile(file), 0);
}

TEST_F(storeDbFileLines, StripLineEndCutsAtTheFirstBreak) {
  char text[] = "AB\rCD\nEF";
  StripLineEnd(text);
  // The carriage return comes first and wins; what follows it is dropped, including the later line
  // feed.
  EXPECT_STREQ(text, "AB");
  StripLineEnd(nullptr);
}

// ---------------------------------------------------------------------------
// The read-ahead: a file on a stream is read in blocks, and what the readers
// see must be what reading the stream line by line with the C library gave.

class storeDbFileReadAhead : public DbFileFixture {
 protected:
  // A text of about three read blocks: lines of many lengths (empty, short,
  // near and beyond the readers' buffer), CR LF ends, with `zeros` a zero
  // byte inside some lines, the first block's last byte a line feed, and
  // no line feed at the end.
  static std::string Text(bool zeros, bool overlong) {
    std::string text;
    // The longest entry is 1022, the largest that the line reader accepts. The list has 12
    // entries, while the CR and the zero byte follow cycles of 7 and 5, so they fall on different
    // lengths as the text grows.
    const size_t lengths[] = {0, 1, 2, 17, 80, 200, 1000, 1020, 1021, 1022, 5, 333};
    size_t i = 0;
    auto add = [&](size_t length) {
      std::string line(length, static_cast<char>('a' + i % 26));
      // The CR takes the place of the last character, so together with the line feed added below
      // it forms a CR LF end without changing the length.
      if (length > 3 && i % 7 == 0) line[length - 1] = '\r';
      if (zeros && length > 4 && i % 5 == 0) line[length / 2] = '\0';
      text += line + "\n";
      ++i;
    };
    // The first block ends with a line's line feed.
    while (text.size() + 1100 < static_cast<size_t>(kDbBlockSize)) add(lengths[i % std::size(lengths)]);
    // The line feed that add appends brings the text to exactly kDbBlockSize. The margin of 1100
    // in the loop above is larger than the longest line with its line feed, 1023 bytes, so at
    // least 78 bytes are left and the unsigned subtraction cannot wrap.
    add(kDbBlockSize - text.size() - 1);
    while (text.size() < 3u * kDbBlockSize) {
      // The two overlong lines go in once, in the third block, and the flag is cleared so that
      // ordinary lines follow. The readers thus have two full blocks of normal lines behind them
      // first.
      if (overlong && text.size() > 2u * kDbBlockSize) {
        add(1023);
        add(4000);
        overlong = false;
      }
      add(lengths[i % std::size(lengths)]);
    }
    return text + "last";
  }

  // The pieces and the lines of the text as the C library's line reading
  // gives them (fgets, and a peek for a piece that filled the buffer).
  struct Expected {
    // The pieces keep their line feeds and cover the whole text, while the lines are cut at their
    // end and stop at the first one that is too long.
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    bool tooLong = false;
  };
  Expected FromTheStream(const std::string& text, int size) {
    const std::string path = Path("oracle.txt");
    WriteAll(path, text);
    Expected e;
    std::vector<char> buffer(static_cast<size_t>(size));
    FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fgets(buffer.data(), size, f)) e.pieces.emplace_back(buffer.data(), std::strlen(buffer.data()));
    std::rewind(f);
    while (std::fgets(buffer.data(), size, f)) {
      const size_t length = std::strlen(buffer.data());
      // A full buffer without a line feed is either part of a longer line or a last line that just
      // fits, and the character read next decides. With a size of 2 a zero byte can arrive as a
      // piece of its own with length 0; then 0 + 1 >= 2 is false and the access at length - 1 is
      // not made.
      if (length + 1 >= static_cast<size_t>(size) && buffer[length - 1] != '\n') {
        const int c = std::getc(f);
        if (c != EOF) {
          e.tooLong = true;
          break;
        }
      }
      buffer[std::strcspn(buffer.data(), "\r\n")] = '\0';
      e.lines.emplace_back(buffer.data());
    }
    std::fclose(f);
    return e;
  }

  // The text as a store file, plain or packed.
  std::string StoreFile(const std::string& text, char mode) {
    const std::string path = Path(mode == 'w' ? "packed.mdn" : "plain.mdn");
    if (mode == 'W') {
      WriteAll(path, Header() + text);
      return path;
    }
    DbFile* out = OpenDbFile(path.c_str(), 'w');
    EXPECT_NE(out, nullptr);
    // The text is cut every 1000 bytes without regard to its lines, as the packer just joins what
    // it is given. Each part is passed as a C string and would end at a zero byte, so the packed
    // cases must use texts without zeros.
    for (size_t at = 0; at < text.size(); at += 1000) EXPECT_EQ(WriteDbLine(text.substr(at, 1000).c_str(), out), 0);
    EXPECT_EQ(CloseDbFile(out), 0);
    return path;
  }
};

TEST_F(storeDbFileReadAhead, PiecesAndLinesAreThoseOfTheStream) {
  struct Case {
    char mode;
    bool zeros;
    bool overlong;
    int size;
  };
  // The small sizes force the readers to hand out parts of lines. With size 2 the line pass gets
  // the first, empty line and then stops, since "b" and its line feed do not fit, while the raw
  // pass still walks through the whole text.
  const Case cases[] = {{'W', false, false, kDbLineSize},
                        {'W', true, false, kDbLineSize},
                        {'W', true, true, kDbLineSize},
                        {'W', false, false, 64},
                        {'W', true, true, 2},
                        {'w', false, false, kDbLineSize},
                        {'w', false, true, kDbLineSize},
                        {'w', false, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " zeros " + std::to_string(c.zeros) + " overlong " +
                 std::to_string(c.overlong) + " size " + std::to_string(c.size));
    const std::string text = Text(c.zeros, c.overlong);
    const Expected expected = FromTheStream(text, c.size);
    const std::string path = StoreFile(text, c.mode);
    std::vector<char> buffer(static_cast<size_t>(c.size));

    DbFile* file = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    std::vector<std::string> pieces;
    while (ReadDbRawLine(buffer.data(), c.size, file)) pieces.emplace_back(buffer.data(), std::strlen(buffer.data()));
    EXPECT_TRUE(pieces == expected.pieces) << pieces.size() << " pieces, " << expected.pieces.size() << " expected";
    EXPECT_EQ(CloseDbFile(file), 0);

    // The file is opened anew for the second pass, so the line counter starts again at 1 for the
    // header and can be compared with the number of lines below.
    file = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    std::vector<std::string> lines;
    while (ReadDbLine(buffer.data(), c.size, file) == 0) lines.emplace_back(buffer.data());
    EXPECT_TRUE(lines == expected.lines) << lines.size() << " lines, " << expected.lines.size() << " expected";
    // Where the text holds a line that is too long, both sides must have stopped at the same line,
    // and the flag must tell this from a normal end.
    EXPECT_EQ(file->lineTooLong != 0, expected.tooLong);
    EXPECT_EQ(GetDbLineCount(), 1 + static_cast<int>(expected.lines.size()));
    EXPECT_EQ(CloseDbFile(file), 0);
  }
}

// Real lines are parsed where they lie in the block when they can be: the
// values, statuses, lines and line counts are those of reading each line
// and parsing its number, across the block boundaries too.
TEST_F(storeDbFileReadAhead, RealLinesReadAsTheirLinesParse) {
  std::mt19937_64 random(99u);
  // Forms at the edge of the number syntax: signed zero, missing digits around the point,
  // exponents beyond the range of a double, more digits than a double holds such as 2^53 + 1, a
  // carriage return inside the line, and texts that are no numbers.
  const char* const odd[] = {"R-0",
                             "R+5",
                             "R.5",
                             "R5.",
                             "R1e5",
                             "R1E-5",
                             "R1e400",
                             "R-1e-400",
                             "R$$$",
                             "R0.000000000000000000000000001",
                             "R00000000000000000000123.5",
                             "R12345678901234567890",
                             "R9007199254740993",
                             "R1.5\r",
                             "R2\r5",
                             "R1x",
                             "R",
                             "R.",
                             "R1e",
                             "R 5",
                             "R99999999.99999999",
                             "R-12345678.9e-22"};
  std::string text;
  std::vector<std::string> lines;
  while (text.size() < 3u * kDbBlockSize) {
    char line[64];
    // One random number serves twice: its remainders choose the kind of line, and its bits, copied
    // into a double, give values over the whole range of exponents.
    const uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (bits % 11 == 0) {
      // The division by 11 comes first because bits is a multiple of 11 here. Taken directly
      // modulo the 22 entries it would give only 0 or 11, and the other forms would not be used.
      std::snprintf(line, sizeof line, "%s", odd[bits / 11 % std::size(odd)]);
    } else if (bits % 3 == 0) {
      // The remainder lies between 0 and 2000000000; less 1000000000 and divided by 1000 it gives
      // values from -1000000 to 1000000 with at most three decimals.
      const double millimetres = static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) / 1000;
      std::snprintf(line, sizeof line, "R%.15g", millimetres);
    } else {
      // Between 1 and 17 significant digits; 17 are enough to give back any finite double exactly.
      std::snprintf(line, sizeof line, "R%.*g", 1 + static_cast<int>(bits % 17), v);
    }
    lines.push_back(line);
    text += std::string(line) + "\n";
  }
  text += "R1.25";  // the last line without its line feed
  lines.push_back("R1.25");
  for (const char mode : {'W', 'w'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    const std::string path = StoreFile(text, mode);
    // The lines as the line reader gives them (one packed file is open at
    // a time).
    std::vector<std::string> expectedLines;
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    char line[kDbLineSize] = "";
    while (ReadDbLine(line, sizeof line, file) == 0) expectedLines.emplace_back(line);
    EXPECT_EQ(CloseDbFile(file), 0);
    ASSERT_EQ(expectedLines.size(), lines.size());

    file = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->version, 2);
    // Emptied so that the comparison of line below sees only what ReadDbValue put there, even
    // where the value was parsed directly in the block.
    line[0] = '\0';
    for (const std::string& expectedLine : expectedLines) {
      double value = 7;
      const int before = GetDbLineCount();
      const DbStatus status = ReadDbValue(file, line, kDbCodeR, &value);
      // One line is used up by each call, whether its number parses or not, so a bad value does
      // not shift the lines after it.
      ASSERT_EQ(GetDbLineCount(), before + 1) << expectedLine;
      double expected = 7;
      // "R$$$" stands for zero with a good status and is set by hand. For the other lines the
      // expected status and value come from parsing the text behind the R.
      const DbStatus expectedStatus =
          expectedLine == "R$$$" ? (expected = 0, kDbOk) : ParseDbRealExact(expectedLine.c_str() + 1, &expected);
      ASSERT_EQ(line, expectedLine);
      ASSERT_EQ(status, expectedStatus) << line;
      if (status == kDbOk) {
        // Compared byte by byte because == would take -0 and 0 for equal, and the sign of a zero
        // must survive.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << line;
      }
    }
    EXPECT_EQ(ReadDbLine(line, sizeof line, file), -1);
    EXPECT_EQ(CloseDbFile(file), 0);
  }
}

// The stream stands behind the bytes read ahead; moving from the current
// position and detecting the generation again count from the line read.
TEST_F(storeDbFileReadAhead, SeekAndDetectionCountFromTheLineRead) {
  const std::string path = Path("seek.mdn");
  // The lines start at bytes 128, 131, 141 and 144, and the file ends at 147.
  WriteAll(path, Header() + "ES\nN00000001\nEE\nNE\n");
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  char line[kDbLineSize];
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  EXPECT_EQ(SeekDbFile(file, 10, 1), 0);  // over "N00000001\n"
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"EE", "NE"}));
  // The reading stands at the end, 147, so 6 bytes back is 141 and the same two lines come again.
  // A count from the stream's own position would give this result here, but not for the seek
  // before it.
  EXPECT_EQ(SeekDbFile(file, -6, 1), 0);
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"EE", "NE"}));

  EXPECT_EQ(SeekDbFile(file, 128, 0), 0);
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  EXPECT_STREQ(line, "ES");
  // The next line read for the generation is "N00000001": no generation.
  EXPECT_EQ(DetectDbFileVersion(file), kStDetectDbFileVersionUnknown);
  // A failed detection does not go back: the line it looked at stays used up, and reading goes on
  // behind it.
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"EE", "NE"}));
  // "ES" names the older form, and the file goes back to its start.
  EXPECT_EQ(SeekDbFile(file, 128, 0), 0);
  EXPECT_EQ(DetectDbFileVersion(file), 1);
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  // The start means byte 0 and not the first line of data, so the header line itself is read next.
  EXPECT_EQ(std::string(line).substr(0, 18), "CAD database Ver.2");
  EXPECT_EQ(CloseDbFile(file), 0);
}

// The progress of a load is the offset of the line after each subrecord's
// values.
TEST_F(storeDbFileReadAhead, ProgressIsThePositionOfTheReading) {
  std::string text;
  std::vector<int> offsets;
  for (int i = 0; i < 4000; ++i) {
    text += "ES\nN" + std::string(7, '0') + std::to_string(i % 10) + "\nCline\nL1\nSS\nCstring\nT" +
            std::string(static_cast<size_t>(i % 50), 'x') + "\nSE\nEE\n";
    // The last 6 bytes are "SE\nEE\n", so the offset is that of the line behind the T value. The
    // first entity has 41 bytes and gives 128 + 41 - 6 = 163. The text of x characters changes in
    // length from entity to entity, so the steps are not all the same size.
    offsets.push_back(kDbHeaderLineLength + static_cast<int>(text.size()) - 6);
  }
  text += "NE\n";
  const std::string path = Path("progress.mdn");
  WriteAll(path, Header() + text);
  RecordingMessages messages;
  SetDbMater(1);
  SBarStartProgress(0, static_cast<int>(text.size()), 0);
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  Index* chain = nullptr;
  EXPECT_EQ(ReadDbEntities(file, &chain), 0);
  SBarEndProgress();
  SetDbMater(0);
  EXPECT_EQ(CloseDbFile(file), 0);
  // The chain read from the file was given to the test and not linked into the store, so it has to
  // be freed here.
  FreeEntityChain(chain);
  std::vector<int> positions;
  for (const RecordingMessages::Event& e : messages.Events())
    if (e.type == RecordingMessages::Event::ProgressStep) positions.push_back(e.value);
  // One step is expected for each of the 4000 entities, in file order. An offset taken from the
  // stream would run ahead by the bytes already buffered and would not match.
  EXPECT_TRUE(positions == offsets) << positions.size() << " steps";
}

// ---------------------------------------------------------------------------

struct SplitCase {
  const char* path;
  int result;
  const char* directory;
  const char* name;
  const char* extension;
};

TEST(storeDbFileSplitDirectory, Cases) {
  // The directory keeps its last separator or the drive's colon, and the extension keeps its dot.
  // Only the last dot of the name counts, so "a.b.mdn" gives "a.b" and ".mdn", and a dot inside
  // the directory starts no extension. The one-character path "x" is refused with -1 and leaves
  // three empty strings.
  const SplitCase cases[] = {
      {"C:\\data\\zumen\\a.b.mdn", 0, "C:\\data\\zumen\\", "a.b", ".mdn"},
      {"folder/file", 0, "folder/", "file", ""},
      {"C:name.txt", 0, "C:", "name", ".txt"},
      {"dir.d\\file", 0, "dir.d\\", "file", ""},
      // "表" in CP932 is 0x95 0x5C: its trail byte is no separator.
      {"\x95\x5C.txt", 0, "", "\x95\x5C", ".txt"},
      {"x", -1, "", "", ""},
  };
  for (const SplitCase& c : cases) {
    char dir[260], name[260], ext[260];
    EXPECT_EQ(SplitDirectory(c.path, dir, sizeof dir, name, sizeof name, ext, sizeof ext), c.result) << c.path;
    EXPECT_STREQ(dir, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.extension) << c.path;
  }
  // The directory buffer holds three characters and the terminator. "abcdef\\" is cut to "abc",
  // and the result is still 0, so a caller cannot tell from it that the directory was shortened.
  char small[4], name[260], ext[260];
  EXPECT_EQ(SplitDirectory("abcdef\\g.h", small, sizeof small, name, sizeof name, ext, sizeof ext), 0);
  EXPECT_STREQ(small, "abc");
}

}  // namespace
