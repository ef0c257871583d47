// The bytes of written store files: a drawing holding every subrecord kind
// the writer knows, with values of every form, is written plain ('W'),
// packed ('w') and as a recovery journal, and each file must equal, byte for
// byte, the file kept in tests/store/fixtures/. Reading the kept files back
// and writing them again must give the kept re-written file, so the readers
// too must keep every value as before. The fixtures hold what the writers
// gave when they were made; a change that moves a single byte of a drawing
// file fails here.
//
// To make the fixtures again (only for a change of the file format that is
// meant), run
//   VAMO_WRITE_FIXTURES=1 ./tests/test_store --gtest_filter='storeFileBytes*'
// which writes them into the source tree instead of comparing.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "store/class_table.h"
#include "store/entity_classes.h"
#include "store/journal.h"
#include "store/value_lines.h"
#include "store/value_records.h"
#include "store_test_support.h"

namespace {

const std::string kFixtureDir = std::string(VAMO_SOURCE_DIR) + "/tests/store/fixtures/";

bool WritingFixtures() {
  const char* v = std::getenv("VAMO_WRITE_FIXTURES");
  return v && *v && std::strcmp(v, "0") != 0;
}

// Where two texts part: the offset and the lines around it, instead of two
// walls of text.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const size_t from = got.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t start = from == std::string::npos ? 0 : from + 1;
  auto around = [&](const std::string& s) { return s.substr(start, std::min<size_t>(160, s.size() - start)); };
  return "sizes " + std::to_string(got.size()) + " / " + std::to_string(want.size()) + ", first difference at byte " +
         std::to_string(i) + "\n--- written:\n" + around(got) + "\n--- kept:\n" + around(want);
}

// Compares a written file with its fixture, or keeps it as the fixture.
void ExpectFixture(const std::string& written, const char* name) {
  const std::string path = kFixtureDir + name;
  if (WritingFixtures()) {
    WriteWholeFile(path, written);
    return;
  }
  const std::string kept = ReadWholeFile(path);
  ASSERT_FALSE(kept.empty()) << "missing fixture " << path;
  EXPECT_TRUE(written == kept) << name << ": " << Difference(written, kept);
}

// ---------------------------------------------------------------------------
// Values of every form.

const double kAwkwardReals[] = {0.0,
                                -0.0,
                                0.1,
                                -0.1,
                                1.0 / 3,
                                -2.0 / 3,
                                0.5,
                                2.5,
                                1e-300,
                                -1e-300,
                                1e21,
                                -1e21,
                                1e15,
                                1e16,
                                1e17,
                                123456789012345.6,
                                999999999999999.4,
                                999999999999999.5,
                                9999999999999998.0,
                                1e-5,
                                1e-4,
                                1e-3,
                                9.99999999999999950e-5,
                                9.9999999999999995e-5,
                                0.000123456789012345678,
                                1e100,
                                1e-100,
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                -DBL_MIN,
                                std::numeric_limits<double>::denorm_min(),
                                -1e-310,
                                3.0e-320,
                                1e22,
                                1e23,
                                5e-324,
                                1234.5,
                                0.30000000000000004,
                                2500.0,
                                -12.75,
                                100000.0,
                                1e14,
                                123456.789,
                                4294967296.0,
                                9007199254740993.0,
                                6.02214076e23,
                                1.602176634e-19,
                                299792458.0,
                                0.1 + 0.2,
                                1.0 - 1e-16,
                                0.9999999999999999,
                                1e300 * 10,
                                1.7976931348623157e308 / 3};

const int32_t kIntegers[] = {0, 1, -1, 7, -7, 42, 1000000, INT32_MAX, INT32_MIN, 12345, -987654};
const uint32_t kHexes[] = {0, 1, 0xa, 0x7fffff, 0x800000, 0x80000000u, 0xdeadbeefu, 0xffffffffu};
const EntityId kIds[] = {0,
                         1,
                         0x7fffff,
                         0x800000,
                         MakeEntityId(0x2a, 1, 1),
                         MakeEntityId(0x2a, 3, 63) | kIdDelBit,
                         MakeEntityId(0x123456789ab, 1, 2),
                         MakeEntityId(kIdNumberMask, 3, 63)};

// EUC-JP: "配管" and a half-width katakana (SS2) and a JIS X 0212 (SS3)
// character.
const char kEucText[] = "\xC7\xDB\xB4\xC9 25A \x8E\xB1 \x8F\xB0\xA1";
const std::string kLongText = [] {
  std::string t;
  while (t.size() + 2 <= kDbMaxTextValue) t += "\xC7\xDB";
  return t + "x";  // exactly the longest text
}();
const char* const kTexts[] = {"", "a", "two words", kEucText, " lead and trail ", "tab\there", "semi;colon,comma"};

// The value line texts a hand-made subrecord of the probed kinds is given,
// one after the other across all kinds.
struct ValueTexts {
  size_t r = 0, i = 0, x = 0, n = 0, t = 0;
  std::string Next(char tag) {
    char buffer[64];
    switch (tag) {
      case 'R': {
        const double v = kAwkwardReals[r++ % std::size(kAwkwardReals)];
        if (!std::isfinite(v)) return Next(tag);
        std::snprintf(buffer, sizeof buffer, "R%.17g", v);
        return buffer;
      }
      case 'I':
        std::snprintf(buffer, sizeof buffer, "I%d", static_cast<int>(kIntegers[i++ % std::size(kIntegers)]));
        return buffer;
      case 'X':
        std::snprintf(buffer, sizeof buffer, "X%x", static_cast<unsigned>(kHexes[x++ % std::size(kHexes)]));
        return buffer;
      case 'N': {
        char id[kEntityNumberTextSize];
        FormatEntityNumber(kIds[n++ % std::size(kIds)], id, sizeof id);
        return std::string(id, std::strcspn(id, "\n"));
      }
      default:
        return std::string("T") + kTexts[t++ % std::size(kTexts)];
    }
  }
};

// ---------------------------------------------------------------------------
// The drawing.

class storeFileBytes : public StoreFixture {
 protected:
  Index* NewEntity(int32_t classNo) {
    Index* e = AllocEntity();
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->no = static_cast<uint32_t>(++number_);
    e->layer = 1 + number_ % 40;
    return e;
  }
  void Keep(Index* e) { LinkEntityChain(&CurrentStore().StoreHead, e); }
  static std::string ClassLine(int32_t classNo) {
    Index e{};
    e.classNo = static_cast<uint16_t>(classNo);
    char line[160] = "";
    EXPECT_TRUE(FormatDbClassLine(e, line, sizeof line));
    return line;
  }

  // The lines a subrecord of the kind writes with a zero block: the form of
  // its value lines.
  std::vector<std::string> ZeroBlockLines(int32_t kind) {
    SubrecordNode* node = AllocSubrecord(kind, 0, nullptr);
    EXPECT_NE(node, nullptr);
    if (!node) return {};
    const std::string path = dir_.File("probe.txt");
    FILE* stream = std::fopen(path.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    DbFile handle;
    InitDbFileOnStream(&handle, stream);
    EXPECT_EQ(WriteDbSubrecord(&handle, node), 0) << GetSubrecordKindName(kind);
    std::fclose(stream);
    FreeSubrecord(node);
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(path);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  // An entity with one subrecord of the kind, read from value lines of the
  // kind's form that carry values of every form in turn.
  Index* ProbedEntity(int32_t kind, ValueTexts& values) {
    std::string text(kDbHeaderLineLength - 1, ' ');
    text.replace(0, std::strlen("CAD database Ver.2"), "CAD database Ver.2");
    text += "\nES\nN00000001\n" + ClassLine(kClassLine) + "L3\n";
    const std::vector<std::string> lines = ZeroBlockLines(kind);
    int valueLine = 0;
    for (const std::string& line : lines) {
      const bool value = !line.empty() && std::strchr("RIXNT", line[0]) && line != "NS" && line != "NE" &&
                         line.compare(0, 2, "SS") != 0 && line.compare(0, 2, "SE") != 0;
      text += value ? values.Next(line[0]) : line;
      text += "\n";
      valueLine += value;
    }
    text += "EE\nNE\n";
    const std::string path = dir_.File("probed.db");
    WriteWholeFile(path, text);
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    Index* chain = nullptr;
    EXPECT_EQ(ReadDbEntities(file, &chain), 0) << GetSubrecordKindName(kind) << "\n" << text.substr(128);
    CloseDbFile(file);
    EXPECT_NE(chain, nullptr) << GetSubrecordKindName(kind);
    if (!chain) return nullptr;
    EXPECT_EQ(CountNodes(chain), 1) << GetSubrecordKindName(kind);
    EXPECT_GT(valueLine, 0) << GetSubrecordKindName(kind);
    Index* e = NewEntity(number_ % 2 ? kClassPipe : kClassDuct);
    e->firstSubrecord = chain->firstSubrecord;
    e->lastSubrecord = chain->lastSubrecord;
    chain->firstSubrecord = chain->lastSubrecord = nullptr;
    FreeEntity(chain);
    return e;
  }

  // A named member of a child chain with a point, and a nested chain below
  // it when `children` is given.
  Index* ChildMember(const char* name, double x, Index* children) {
    Index* m = NewEntity(kClassLine);
    if (name) {
      EXPECT_EQ(AddSubrecords(m, kKindEntname, {name}), 0);
    }
    const Loc loc{x, -x, x / 3};
    EXPECT_EQ(AddSubrecords(m, kKindLoc, {&loc}), 0);
    PLine line = MakePline(children);
    line.e[1] = x * 1e-7;
    EXPECT_EQ(AddSubrecords(m, kKindPline, {&line}, ChildCopy::kShare), 0);  // the pline takes the chain
    return m;
  }
  Index* Chain(std::initializer_list<Index*> members) {
    Index* head = nullptr;
    for (Index* m : members) LinkEntityChain(&head, m);
    return head;
  }

  void BuildDrawing() {
    // Reals, integers, hexadecimal and unsigned values, references, texts.
    {
      Index* e = NewEntity(kClassLine);
      for (double v : kAwkwardReals)
        if (std::isfinite(v)) {
          EXPECT_EQ(AddSubrecords(e, kKindReal, {&v}), 0);
        }
      for (size_t i = 0; i + 2 < std::size(kAwkwardReals); i += 3) {
        const Loc p{kAwkwardReals[i], kAwkwardReals[i + 1], kAwkwardReals[i + 2]};
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
          EXPECT_EQ(AddSubrecords(e, kKindLoc, {&p}), 0);
        }
      }
      Keep(e);
    }
    {
      Index* e = NewEntity(kClassPipe);
      for (int32_t v : kIntegers) EXPECT_EQ(AddSubrecords(e, kKindColor, {&v}), 0);
      for (uint32_t v : kHexes) {
        EXPECT_EQ(AddSubrecords(e, kKindModelno, {&v}), 0);
        EXPECT_EQ(AddSubrecords(e, kKindUint, {&v}), 0);
        EXPECT_EQ(AddSubrecords(e, kKindCrosno, {&v}), 0);
      }
      for (EntityId id : kIds) EXPECT_EQ(AddSubrecords(e, kKindIndex, {&id}), 0);
      for (const char* t : kTexts) EXPECT_EQ(AddSubrecords(e, kKindString, {t}), 0);
      EXPECT_EQ(AddSubrecords(e, kKindName, {kLongText.c_str()}), 0);
      EXPECT_EQ(AddSubrecords(e, kKindEntname, {"pipe-1"}), 0);
      Keep(e);
    }
    // Entity heads: long ids, the high word of the layer line, a variant
    // beyond the class table.
    {
      Index* e = NewEntity(kClassDuct);
      e->no = 0x89abcdefu;
      e->flags = 0x41000123u;
      e->layer = 1549;
      e->layerHigh = 0xbeef;
      Keep(e);
      Index* f = NewEntity(kClassLine);
      f->variant = kEntityVariantCount + 7;
      const double v = 1.5;
      EXPECT_EQ(AddSubrecords(f, kKindReal, {&v}), 0);
      Keep(f);
    }
    // A text primitive and a polyline solid with their variable tails.
    {
      Index* e = NewEntity(kClassLine);
      PText text{};
      text.col = 5;
      text.p[0] = 1234.5;
      text.p[1] = -0.1;
      text.xv[0] = 1;
      text.yv[1] = 1;
      text.h = 350;
      text.w = 1.0 / 3;
      char textBytes[] = "\xC7\xDB\xB4\xC9 25A";
      text.text = textBytes;
      EXPECT_EQ(AddSubrecords(e, kKindPtext, {&text}), 0);
      SPolylinePoint points[3] = {{0, 1, 0, 0.1, 0.2, 0.3}, {4, 0xffff, 0, 0, 0, 1}, {1, 2, 0, 1e-300, -1e21, 2500}};
      SPolyline poly{};
      poly.head.col = 3;
      poly.flg = 1;
      poly.cnt = 3;
      poly.p = points;
      EXPECT_EQ(AddSubrecords(e, kKindSpolyline, {&poly}), 0);
      Keep(e);
    }
    // Child chains two levels deep; a dummy view member and a member
    // without a name are left out of the file.
    {
      Index* inner = Chain({ChildMember("inner-a", 7.25, nullptr), ChildMember("inner-b", 8.5, nullptr)});
      Index* outer = Chain({ChildMember("outer-a", 1.1, inner), ChildMember("FsrDummyView1", 2.2, nullptr),
                            ChildMember(nullptr, 3.3, nullptr), ChildMember("outer-b", 4.4, nullptr)});
      Index* e = NewEntity(kClassRoute);
      PLine line = MakePline(outer);
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}, ChildCopy::kShare), 0);
      Keep(e);
    }
    // Every kind with a handler, with values of every form.
    ValueTexts values;
    int probed = 0;
    for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) {
      // A list's elements follow its count: the polyline is made by hand
      // above.
      if (!LookupSubrecordHandler(kind) || kind == kKindSpolyline) continue;
      SCOPED_TRACE(GetSubrecordKindName(kind));
      if (Index* e = ProbedEntity(kind, values)) Keep(e);
      ++probed;
    }
    EXPECT_GT(probed, 100);
  }

  std::string Written(char mode) {
    const std::string path = dir_.File(mode == 'w' ? "packed.db" : "plain.db");
    DbFile* file = OpenDbFile(path.c_str(), mode);
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    EXPECT_EQ(WriteDbSection(file), 0);
    EXPECT_EQ(CloseDbFile(file), 0);
    return ReadWholeFile(path);
  }
  std::string WrittenJournal() {
    const std::string path = dir_.File("journal.tmp");
    FILE* stream = std::fopen(path.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    if (!stream) return "";
    EXPECT_EQ(WriteDbHeaderLine(stream), 0);
    DbFile handle;
    InitDbFileOnStream(&handle, stream);
    EXPECT_EQ(WriteJournalChain(&handle, CurrentStore().StoreHead), 0);
    EXPECT_EQ(std::fclose(stream), 0);
    return ReadWholeFile(path);
  }

  TempFolder dir_;
  int number_ = 0;
};

TEST_F(storeFileBytes, EveryKindWritesTheKeptBytesPlainPackedAndAsAJournal) {
  BuildDrawing();
  ExpectFixture(Written('W'), "every_kind_plain.db");
  ExpectFixture(Written('w'), "every_kind_packed.db");
  ExpectFixture(WrittenJournal(), "every_kind_journal.tmp");
}

// The kept plain and packed files read back and written plain give the kept
// re-written file: the readers keep every value (reals that the readers
// bring into range, the tiny ones, differ from the first writing).
TEST_F(storeFileBytes, KeptFilesReadBackAndWrittenAgainGiveTheKeptBytes) {
  if (WritingFixtures()) {
    BuildDrawing();
    const std::string plain = Written('W');
    CurrentStore().FreeEntities();
    WriteWholeFile(dir_.File("kept.db"), plain);
  }
  for (const char* kept : {"every_kind_plain.db", "every_kind_packed.db"}) {
    SCOPED_TRACE(kept);
    const std::string path = WritingFixtures() ? dir_.File("kept.db") : kFixtureDir + kept;
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    Index* chain = nullptr;
    EXPECT_EQ(ReadDbEntities(file, &chain), 0);
    EXPECT_EQ(CloseDbFile(file), 0);
    CurrentStore().FreeEntities();
    CurrentStore().StoreHead = chain;
    ExpectFixture(Written('W'), "every_kind_reread.db");
    if (WritingFixtures()) break;
  }
}

// Values the readers refuse (not finite) are still written as the C
// library writes them.
TEST_F(storeFileBytes, NonFiniteRealsAreWrittenAsTheCLibraryWritesThem) {
  Index* e = NewEntity(kClassLine);
  const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  char id[kEntityNumberTextSize];
  FormatEntityNumber(EntityIdOf(*e), id, sizeof id);
  std::string expected = "ES\n" + std::string(id) + ClassLine(kClassLine) + "L" + std::to_string(e->layer) + "\n";
  for (double v : values) {
    EXPECT_EQ(AddSubrecords(e, kKindReal, {&v}), 0);
    char line[64];
    std::snprintf(line, sizeof line, "SS\nCreal\nR%.15g\nSE\n", v);
    expected += line;
  }
  expected += "EE\nNE\n";
  Keep(e);
  const std::string plain = Written('W');
  ASSERT_GT(plain.size(), static_cast<size_t>(kDbHeaderLineLength));
  EXPECT_EQ(plain.substr(kDbHeaderLineLength), expected);
}

// ---------------------------------------------------------------------------
// The numbers of the value lines against the C library's formatting.

// Reals near the points where "%.15g" changes its form or its last digit:
// powers of ten and their neighbours, values that round up to a power of
// ten, halves of the 15th digit.
std::vector<double> AwkwardRealTable() {
  std::vector<double> values(std::begin(kAwkwardReals), std::end(kAwkwardReals));
  for (int e = -324; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    values.push_back(p);
    double below = p, above = p;
    for (int k = 0; k < 4; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
      values.push_back(below);
      values.push_back(above);
    }
    for (double f : {1 - 5e-16, 1 - 5e-15, 1 - 4.9e-15, 1 - 5.1e-15, 1 + 5e-15, 9.5, 0.95, 1.5, 5.0})
      values.push_back(p * f);
  }
  for (const char* text : {"0.0001",
                           "0.000100000000000001",
                           "0.0000999999999999999",
                           "999999999.999999",
                           "999999999.9999995",
                           "999999999.999999999",
                           "99999999.9999999",
                           "0.1234565",
                           "9.99999999999999950e-5",
                           "9.9999999999999995e-5",
                           "0.000099999999999999995",
                           "999999999999999.5",
                           "99999999999999.95",
                           "0.00001",
                           "1e-5",
                           "123456789012345.5",
                           "1.000000000000005",
                           "1.0000000000000050",
                           "2.675",
                           "0.1",
                           "1e15",
                           "1e16"})
    values.push_back(std::strtod(text, nullptr));
  // Exact ties at the 16th digit, which go to the even digit.
  for (double v : {999999999999999.0, 999999999999998.0, 1e15 + 1, 1e15 + 2, 9007199254740993.0, 1.0, 2.0, 10.0})
    values.push_back(v);
  for (double v : {12345678901234.25, 12345678901234.75, 1234567890123.125, 1234567890123.375, 99999999999999.95,
                   999999999999.9995, 0.0001220703125, 3.0517578125e-05, 0.0006103515625})
    values.push_back(v);
  for (double v : {123456789012345.5, 123456789012344.5, 1000000000000005.0, 1000000000000015.0, 9999999999999995.0,
                   4503599627370497.5 / 4, 0.5, 2.5e-10})
    values.push_back(v);
  for (double v : {0.0, std::numeric_limits<double>::denorm_min(), DBL_MIN, DBL_MAX, DBL_EPSILON,
                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    values.push_back(v);
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) values.push_back(-values[i]);
  return values;
}

void ExpectRealLikeTheCLibrary(double v) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.15g", v);
  char text[kDbRealTextSize];
  const size_t length = FormatDbReal(v, text);
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  ASSERT_STREQ(text, expected) << "bits 0x" << std::hex << bits;
  ASSERT_EQ(length, std::strlen(expected));
}

TEST(storeRealText, AwkwardRealsAsTheCLibraryWritesThem) {
  for (double v : AwkwardRealTable()) ExpectRealLikeTheCLibrary(v);
}

TEST(storeRealText, RandomRealsAsTheCLibraryWritesThem) {
  std::mt19937_64 random(20240601u);
  for (int i = 0; i < 200000; ++i) {
    // Any bit pattern: subnormals, infinities and NaNs among them.
    const uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    ExpectRealLikeTheCLibrary(v);
    // Values of drawings: millimetres with a few decimals, and results of
    // arithmetic on them.
    const double mm = static_cast<double>(static_cast<int64_t>(random() % 20000000001) - 10000000000) / 1000;
    ExpectRealLikeTheCLibrary(mm);
    ExpectRealLikeTheCLibrary(mm / 3);
    ExpectRealLikeTheCLibrary(std::sqrt(std::fabs(mm)) * 1e-7);
    // Up to eight decimals of every size about 1e-4 and 1e9, and their
    // neighbours one unit in the last place away.
    constexpr double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const double decimals = static_cast<double>(random() % 2000000000000000) / kScales[random() % 9] /
                            kScales[random() % 9] * (random() % 2 ? 1 : -1);
    ExpectRealLikeTheCLibrary(decimals);
    ExpectRealLikeTheCLibrary(std::nextafter(decimals, 0.0));
    ExpectRealLikeTheCLibrary(std::nextafter(decimals, 2 * decimals));
    // Whole numbers of every length, about the 15 digits' limit too.
    ExpectRealLikeTheCLibrary(std::trunc(mm));
    ExpectRealLikeTheCLibrary(-static_cast<double>(random() >> (random() % 64)));
  }
}

// The real of an R line reads as strtod reads its text in the C locale
// (the tiny ones brought up to the smallest normal value).
TEST(storeRealText, RealsReadAsStrtodReadsThem) {
  std::mt19937_64 random(4711u);
  auto check = [](const std::string& text) {
    const double oracle = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(oracle)) return;
    double expected = oracle;
    if (oracle != 0 && std::fabs(oracle) < DBL_MIN) expected = std::copysign(DBL_MIN, oracle);
    double value = 12345;
    ASSERT_EQ(ParseDbRealExact(text.c_str(), &value), 0) << text;
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " " << value << " " << expected;
  };
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    // The texts the writers give, of any bit pattern.
    const uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    std::snprintf(text, sizeof text, "%.15g", v);
    check(text);
    std::snprintf(text, sizeof text, "%.17g", v);
    check(text);
    // Any decimal form: signs, many digits, a point anywhere, exponents to
    // and beyond the ends of the range.
    std::string t = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
    const int digits = 1 + static_cast<int>(random() % 30);
    const int point = static_cast<int>(random() % (digits + 2));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) t += (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 660) - 340);
    check(t);
  }
}

// An integer, a hex value and a real of every width from one random word.
struct RandomValueSet {
  uint64_t bits;
  int32_t integer;
  uint32_t hex;
  double real;
};
RandomValueSet RandomValues(uint64_t bits) {
  RandomValueSet v{bits, static_cast<int32_t>(bits >> (bits % 32)), static_cast<uint32_t>(bits >> (bits % 29)), 0};
  std::memcpy(&v.real, &bits, sizeof v.real);
  return v;
}

// Whole value lines of every number form, against the C library's
// formats of each.
TEST(storeRealText, ValueLinesAsTheCLibraryFormatsThem) {
  ResetStoreLayer();
  TempFolder dir;
  const std::string path = dir.File("values.txt");
  FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  DbFile handle;
  InitDbFileOnStream(&handle, stream);
  std::string expected;
  char line[64];
  std::mt19937_64 random(77u);
  for (int i = 0; i < 20000; ++i) {
    const auto [bits, integer, hex, real] = RandomValues(random());
    EntityId id = bits >> (bits % 64);
    WriteDbValue(&handle, kDbCodeI, integer);
    WriteDbValue(&handle, kDbCodeX, hex);
    WriteDbValue(&handle, kDbCodeR, real);
    WriteDbValue(&handle, kDbCodeR, integer);
    WriteDbValue(&handle, kDbCodeN, id);
    std::snprintf(line, sizeof line, "I%d\nX%x\nR%.15g\nR%.15g\n", integer, hex, real, static_cast<double>(integer));
    expected += line;
    if (HasShortEntityId(id))
      std::snprintf(line, sizeof line, "N%08x\n", ShortEntityId(id));
    else
      std::snprintf(line, sizeof line, "N%016llx\n", static_cast<unsigned long long>(id));
    expected += line;
  }
  ASSERT_EQ(std::fclose(stream), 0);
  const std::string written = ReadWholeFile(path);
  EXPECT_TRUE(written == expected) << Difference(written, expected);

  // The same numbers written by a store save, which gathers its lines in
  // the handle's block.
  std::string values;
  random.seed(77u);
  Index* e = AllocEntity();
  ASSERT_EQ(SetEntityMode(e, 1, 1), 0);
  ASSERT_EQ(SetEntityClass(e, kClassLine), 0);
  for (int i = 0; i < 20000; ++i) {
    const auto [bits, integer, hex, real] = RandomValues(random());
    ASSERT_EQ(AddSubrecords(e, kKindColor, {&integer}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindModelno, {&hex}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindReal, {&real}), 0);
    std::snprintf(line, sizeof line, "I%d\nX%x\nR%.15g\n", integer, hex, real);
    values += line;
  }
  LinkEntityChain(&CurrentStore().StoreHead, e);
  const std::string saved = dir.File("saved.db");
  DbFile* file = OpenDbFile(saved.c_str(), 'W');
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteDbSection(file), 0);
  EXPECT_EQ(CloseDbFile(file), 0);
  std::string savedValues;
  const std::string text = ReadWholeFile(saved);
  for (size_t at = kDbHeaderLineLength; at < text.size();) {
    const size_t end = text.find('\n', at) + 1;
    if (std::strchr("IXR", text[at])) savedValues.append(text, at, end - at);
    at = end;
  }
  EXPECT_TRUE(savedValues == values) << Difference(savedValues, values);
  ResetStoreLayer();
}

}  // namespace
