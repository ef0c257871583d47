// Files the readers must refuse rather than read as something else: a
// header naming another generation than its body follows, value lines whose
// numbers do not parse or do not fit, packed files whose code cannot yield
// the text they announce. Each failure is remembered with its line.
#include "store/read_failure.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "store/db_file.h"
#include "store/lzhuf.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "tests/store/store_test_support.h"

namespace {

// Builds small drawing files through the store's own writers, alters a header digit, a value line
// or the packed tail, and reads them back with the real readers. The fixture's Write produces a
// file and Read parses it into the chain the fixture owns. The tests then compare the returned
// status, the entities left in that chain and the failure text. That text is state shared by the
// readers, not part of a result, so it must be queried before another file is opened or the state
// is reset.
constexpr size_t kGenerationDigit = sizeof kDbHeaderText - 1;  // after "CAD database Ver."

// One entity of the current form: its value line is line 8 of the file.
std::string EntityText(const std::string& kind, const std::string& value) {
  return "ES\nN41000001\nCsystem.0\nL1\nSS\nC" + kind + "\n" + value + "\nSE\nEE\n";
}

class ReadFailureFixture : public StoreFixture {
 protected:
  void TearDown() override {
    // The chain is freed before the base fixture tears down the store state.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    StoreFixture::TearDown();
  }

  // Writes the lines of `body` plain ('W') or packed ('w') behind the
  // header, then puts `generation` into the header line.
  std::string Write(const std::string& body, char mode, char generation = '2') {
    // The counter gives each call its own file (f1.mdn, f2.mdn, ...), so a test can hold several
    // paths at once.
    const std::string path = folder_.File(std::string("f") + std::to_string(++files_) + ".mdn");
    DbFile* file = OpenDbFile(path.c_str(), mode);
    EXPECT_NE(file, nullptr);
    size_t start = 0;
    while (start < body.size()) {
      const size_t end = body.find('\n', start);
      // The piece keeps its newline, so adding its size moves start to the next line: for "NE\n"
      // end is 2, the piece is 3 bytes and the loop stops. A last line without a newline is taken
      // up to the end of the body.
      const std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
      WriteDbLine(line.c_str(), file);
      start += line.size();
    }
    EXPECT_EQ(CloseDbFile(file), 0);
    std::string bytes = ReadWholeFile(path);
    // The digit is overwritten in place after closing, so no length changes and the body stays
    // exactly as the writer produced it. This works for packed files too, because their header
    // line stands unpacked in front of the container.
    bytes[kGenerationDigit] = generation;
    WriteWholeFile(path, bytes);
    return path;
  }

  // Drops the chain of the previous read first, so chain_ holds just what this file yielded,
  // including entities completed before a failure. A file that does not open gives -1. Stderr
  // output of the reader is captured and discarded.
  DbStatus Read(const std::string& path) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    ::testing::internal::CaptureStderr();
    const DbStatus status = ReadDbEntities(file, &chain_);
    ::testing::internal::GetCapturedStderr();
    // The tests ask for the failure text after this close, so closing must not clear it.
    CloseDbFile(file);
    return status;
  }

  TempFolder folder_;
  int files_ = 0;
  Index* chain_ = nullptr;
};

// ---------------------------------------------------------------------------
// A header naming generation 0 or 1 over a body of the current form.

struct MismatchCase {
  const char* name;
  char generation;
  // Lines behind the header only; Write supplies the header.
  std::string body;
  DbStatus status;
  const char* failure;  // DescribeDbReadFailure, from its start
  int entities = 0;     // read before the failure
  // GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
  // the struct.
  friend void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }
};

class storeReadFailureMismatch : public ReadFailureFixture,
                                 public ::testing::WithParamInterface<std::tuple<MismatchCase, char>> {};

// Runs each case plain and packed, so the refusal must not depend on how the body is stored.
TEST_P(storeReadFailureMismatch, IsRefusedNotReadEmpty) {
  const auto& [c, mode] = GetParam();
  const std::string path = Write(c.body, mode, c.generation);
  EXPECT_EQ(Read(path), c.status);
  EXPECT_EQ(ChainLength(chain_), c.entities);
  // rfind with position 0 matches only at the start, making this a prefix test; the description
  // may go on after the expected part.
  EXPECT_EQ(DescribeDbReadFailure().rfind(c.failure, 0), 0u) << DescribeDbReadFailure();
  // The same body under its own header reads.
  EXPECT_EQ(Read(Write(c.body, mode)), 0);
  EXPECT_EQ(DescribeDbReadFailure(), "");
}

const std::string kOneEntity = EntityText("int", "I5") + "NE\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, storeReadFailureMismatch,
    ::testing::Combine(
        ::testing::Values(MismatchCase{"DumpHeaderOverEntity", '0', kOneEntity, kStReadDumpEntitiesOtherForm,
                                       "line 2: \"ES\" is not a line of the dump form"},
                          MismatchCase{"DumpHeaderOverEmptyDrawing", '0', "NE\n", kStReadDumpEntitiesOtherForm,
                                       "line 2: \"NE\" is not a line of the dump form"},
                          MismatchCase{"V1HeaderOverEntity", '1', kOneEntity, kStReadV1EntitiesOtherForm,
                                       "line 6: \"SS\" inside an entity's header"},
                          MismatchCase{"V1HeaderOverEntityWithoutSubrecords", '1',
                                       "ES\nN41000001\nCsystem.0\nL1\nEE\nNE\n", kStReadV1EntitiesOtherForm,
                                       "line 7: \"NE\" closes no section", 1},  // its blocks are of both forms
                          MismatchCase{"V1HeaderOverEmptyDrawing", '1', "NE\n", kStReadV1EntitiesOtherForm,
                                       "line 2: \"NE\" closes no section"}),
        ::testing::Values('W', 'w')),
    [](const auto& info) {
      // Both modes share a case name, and GoogleTest requires unique names, hence the suffix.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 'w' ? "Packed" : "Plain");
    });

// A dump header over lines without a single entity line.
TEST_F(ReadFailureFixture, DumpHeaderOverLinesWithoutEntity) {
  // Neither line is refused by itself; the failure concerns the body as a whole, so it carries
  // line number 0 and no "line N" prefix.
  EXPECT_EQ(Read(Write("comment\nrecord size=4 type=nosuch data=1\n", 'W', '0')), kStReadDumpEntitiesOtherForm);
  EXPECT_EQ(DescribeDbReadFailure(),
            "the body holds no entity line of the dump form (generation 0) that its header names");
  EXPECT_EQ(GetDbReadFailureLine(), 0);
}

// ---------------------------------------------------------------------------
// Numbers of value lines and of an entity's header lines.

struct ReadFailureValueCase {
  const char* name;
  // Ends after the entity; the test appends the NE line.
  std::string body;
  DbStatus status;
  // Compared in full, not as a prefix.
  const char* failure;  // empty: the file reads
  friend void PrintTo(const ReadFailureValueCase& c, std::ostream* os) { *os << c.name; }
};

class storeReadFailureValues : public ReadFailureFixture, public ::testing::WithParamInterface<ReadFailureValueCase> {};

TEST_P(storeReadFailureValues, RefusedWithItsLine) {
  const ReadFailureValueCase& c = GetParam();
  EXPECT_EQ(Read(Write(c.body + "NE\n", 'W')), c.status);
  EXPECT_EQ(DescribeDbReadFailure(), c.failure);
  // An entity with a refused line must not be left half-read in the chain, so a failure leaves
  // none.
  EXPECT_EQ(ChainLength(chain_), c.status == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, storeReadFailureValues,
    ::testing::Values(ReadFailureValueCase{"NotANumber", EntityText("real", "Rxyz"), kStReadDbValueNotANumber,
                                           "line 8: \"Rxyz\" is not a number"},
                      ReadFailureValueCase{"TrailingGarbage", EntityText("real", "R1.5x"), kStReadDbValueNotANumber,
                                           "line 8: \"R1.5x\" is not a number"},
                      ReadFailureValueCase{"NaN", EntityText("real", "Rnan"), kStReadDbValueNotFinite,
                                           "line 8: \"Rnan\" is not a finite number"},
                      ReadFailureValueCase{"Infinity", EntityText("real", "Rinf"), kStReadDbValueNotFinite,
                                           "line 8: \"Rinf\" is not a finite number"},
                      ReadFailureValueCase{"BeyondTheDoubles", EntityText("real", "R1e999"), kStReadDbValueNotFinite,
                                           "line 8: \"R1e999\" is not a finite number"},
                      ReadFailureValueCase{"PointCoordinate", EntityText("loc", "R1\nRnan\nR3"),
                                           kStReadDbValueNotFinite, "line 9: \"Rnan\" is not a finite number"},
                      ReadFailureValueCase{"TwentyDigits", EntityText("int", "I12345678901234567890"),
                                           kStReadDbValueOutOfRange,
                                           "line 8: \"I12345678901234567890\" does not fit its field"},
                      ReadFailureValueCase{"JustBeyondInt32", EntityText("int", "I2147483648"),
                                           kStReadDbValueOutOfRange, "line 8: \"I2147483648\" does not fit its field"},
                      ReadFailureValueCase{"HexBeyond32Bits", EntityText("modelno", "X100000000"),
                                           kStReadDbValueOutOfRange, "line 8: \"X100000000\" does not fit its field"},
                      ReadFailureValueCase{"IdNotHex", EntityText("index", "N4100000g"), kStReadDbValueNotANumber,
                                           "line 8: \"N4100000g\" is not a number"},
                      ReadFailureValueCase{"LayerLine", "ES\nN41000001\nCsystem.0\nL1x\nEE\n", kStReadDbValueNotANumber,
                                           "line 5: \"L1x\" is not a number"},
                      ReadFailureValueCase{"IdLine", "ES\nN41-00001\nCsystem.0\nL1\nEE\n", kStReadDbValueNotANumber,
                                           "line 3: \"N41-00001\" is not a number"},
                      ReadFailureValueCase{"StateLine", "ES\nN41000001\nCsystem.0\nL1\nS123456789\nEE\n",
                                           kStReadDbValueOutOfRange, "line 6: \"S123456789\" does not fit its field"},
                      ReadFailureValueCase{"ControlBytesShownAsQuestionMarks", EntityText("real", "R1\x01\xB0"),
                                           kStReadDbValueNotANumber, "line 8: \"R1??\" is not a number"},
                      ReadFailureValueCase{"NegativeZero", EntityText("real", "R-0"), 0, ""},
                      ReadFailureValueCase{"Tiny", EntityText("real", "R1e-300"), 0, ""},
                      ReadFailureValueCase{"Int32Minimum", EntityText("int", "I-2147483648"), 0, ""},
                      ReadFailureValueCase{"TemplatePlaceholder", EntityText("real", "R$$$"), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the writers write reads back to the same value.
TEST_F(ReadFailureFixture, WrittenValuesReadBack) {
  // At 15 digits DBL_MAX rounds up to 1.79769313486232e+308, which is above the largest double, so
  // the extremes test that a written value is not refused as infinite on reading.
  const std::vector<double> reals = {0.0,     -0.0,     0.1,     -1.5e-300, 1e300,
                                     DBL_MAX, -DBL_MAX, DBL_MIN, 1.0 / 3,   123456789012345.0};
  const std::vector<int32_t> ints = {0, -1, INT32_MIN, INT32_MAX};
  const std::string path = folder_.File("values.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_NE(out, nullptr);
  // Values are written without entities around them, so the reads below must follow the same order
  // and codes.
  for (double v : reals) WriteDbValue(out, kDbCodeR, v);
  for (int32_t v : ints) WriteDbValue(out, kDbCodeI, v);
  WriteDbValue(out, kDbCodeX, 0xFFFFFFFFu);
  // Sixteen different hex digits with a leading zero, so swapped halves or a lost upper word would
  // show.
  WriteDbValue(out, kDbCodeN, uint64_t{0x0123456789ABCDEFu});
  // The file must be closed successfully before the same path is opened for reading.
  ASSERT_EQ(CloseDbFile(out), 0);

  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  char line[kDbLineSize] = "";
  for (double v : reals) {
    // Starts at 1, a value absent from the list, so a read that reports success without storing
    // anything is noticed.
    double back = 1;
    ASSERT_EQ(ReadDbValue(in, line, kDbCodeR, &back), 0) << line;
    // "%.15g" keeps 15 digits.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << line;
    // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << line;
  }
  for (int32_t v : ints) {
    int32_t back = 1;
    ASSERT_EQ(ReadDbValue(in, line, kDbCodeI, &back), 0) << line;
    EXPECT_EQ(back, v);
  }
  uint32_t x = 0;
  ASSERT_EQ(ReadDbValue(in, line, kDbCodeX, &x), 0);
  EXPECT_EQ(x, 0xFFFFFFFFu);
  uint64_t id = 0;
  ASSERT_EQ(ReadDbValue(in, line, kDbCodeN, &id), 0);
  EXPECT_EQ(id, 0x0123456789ABCDEFu);
  CloseDbFile(in);
  EXPECT_EQ(DescribeDbReadFailure(), "");
}

// The failure belongs to the file read last: the next open and the reset
// forget it, and a second failure in the same file does not replace it.
TEST_F(ReadFailureFixture, FailureIsForgottenByTheNextFileAndTheReset) {
  const std::string bad = Write(EntityText("real", "Rxyz") + "NE\n", 'W');
  EXPECT_NE(Read(bad), 0);
  EXPECT_EQ(GetDbReadFailureLine(), 8);
  NoteDbReadFailure("later", "R2");
  EXPECT_EQ(DescribeDbReadFailure(), "line 8: \"Rxyz\" is not a number");
  EXPECT_EQ(Read(Write(kOneEntity, 'W')), 0);
  EXPECT_EQ(DescribeDbReadFailure(), "");
  // Fails again so that the reset has something to forget.
  EXPECT_NE(Read(bad), 0);
  ResetDbFileState();
  EXPECT_EQ(DescribeDbReadFailure(), "");
  EXPECT_EQ(GetDbReadFailureLine(), 0);
}

// ---------------------------------------------------------------------------
// Packed files whose code cannot yield the announced text.

// The header line, the packed container announcing 0xFFFFFFFF bytes, no
// code at all: 146 bytes.
TEST_F(ReadFailureFixture, PackedFileWithoutCodeFailsAtOnce) {
  std::string bytes = ReadWholeFile(Write("NE\n", 'w'));
  // Cuts the file right behind the container, leaving no byte of code.
  bytes.resize(kDbHeaderLineLength + kPackedContainerSize);
  // The mark and the two bytes after it stay as written; the rest becomes 0xFF, which makes the
  // announced length 4294967295.
  for (size_t k = kDbHeaderLineLength + kPackedMarkLength + 2; k < bytes.size(); ++k) bytes[k] = '\xFF';
  ASSERT_EQ(bytes.size(), 146u);
  const std::string path = folder_.File("nocode.mdn");
  WriteWholeFile(path, bytes);
  EXPECT_EQ(Read(path), kStReadDbPackedDamaged);
  EXPECT_EQ(chain_, nullptr);
  EXPECT_EQ(DescribeDbReadFailure(),
            "the packed file is damaged: its code cannot yield the 4294967295 bytes of text it announces (0 read)");
  // Loading into the store fails the same way.
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(LoadDbEntities(file), kStReadDbPackedDamaged);
  CloseDbFile(file);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
}

// A packed file cut short: every cut, down to the last byte, is damaged.
TEST_F(ReadFailureFixture, TruncatedPackedFileIsDamaged) {
  std::string body;
  // The values run from R0.25 to R299.25, so the entities differ and the packed code is not
  // trivially short.
  for (int i = 0; i < 300; ++i) body += EntityText("real", "R" + std::to_string(i) + ".25");
  body += "NE\n";
  const std::string whole = ReadWholeFile(Write(body, 'w'));
  // Proves the uncut file reads completely, so the failures below come from the cut alone.
  EXPECT_EQ(Read(Write(body, 'w')), 0);
  EXPECT_EQ(ChainLength(chain_), 300);
  // Bytes of packed code, without header line and container; a cut of code - 1 leaves a single
  // byte.
  const size_t code = whole.size() - kDbHeaderLineLength - kPackedContainerSize;
  for (size_t cut : {size_t{1}, size_t{2}, code / 2, code - 1}) {
    SCOPED_TRACE(cut);
    const std::string path = folder_.File("cut.mdn");
    WriteWholeFile(path, whole.substr(0, whole.size() - cut));
    EXPECT_EQ(Read(path), kStReadDbPackedDamaged);
    // Losing one or two bytes may cost only the end of the text, with every entity already
    // complete, so the count is checked for the large cuts only.
    if (cut >= code / 2) {
      EXPECT_LT(ChainLength(chain_), 300);
    }
    EXPECT_EQ(DescribeDbReadFailure().rfind("the packed file is damaged", 0), 0u);
  }
}

}  // namespace
