// Damaged store files: valid files of every form (generation 2 plain and
// packed, the recovery journal, generation 1, the dump form) are damaged by
// seeded random mutations and read back. Reading must end with any status,
// free what it built and stay inside its memory (the sanitizers of the test
// build tell); the mutations that once found a fault are kept as named
// cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/history.h"
#include "store/journal.h"
#include "store/layer_reset.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"
#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlainClass = 10;  // "author.0": any plain class will do

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---------------------------------------------------------------------------
// Mutations.

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

const char* const kHostileNumbers[] = {
    "-1",           "0",     "-2147483648", "2147483647", "4294967295", "4294967296", "99999999999999999999999",
    "-99999999999", "1e308", "-1e308",      "nan",        "inf",        "ffffffff",   "7fffffff",
    "80000000",     "65535", "1048577",     "-65536"};
const char* const kKeywordLines[] = {"NS\n",
                                     "NE\n",
                                     "ES\n",
                                     "EE\n",
                                     "SS\n",
                                     "SE\n",
                                     "DS\n",
                                     "DE\n",
                                     "UNDO\n",
                                     "REDO\n",
                                     "PURGE\n",
                                     "ORIGIN 1 2 3\n",
                                     "BITMAP 41000001\n",
                                     "START ENTITY\n",
                                     "START SUBRECORD\n",
                                     "Cpline\n",
                                     "Cptext\n",
                                     "Cspolyline\n",
                                     "Centitymask\n",
                                     "I-1\n",
                                     "X7fffffff\n"};

// Applies one random mutation to a text (or the bytes of a packed file).
// `keepPrefix` bytes at the start (the header line) are left alone unless
// the mutation cuts the file.
void MutateOnce(std::string& text, std::mt19937& rng, size_t keepPrefix) {
  auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  if (text.size() <= keepPrefix) {
    text += kKeywordLines[pick(std::size(kKeywordLines))];
    return;
  }
  const size_t span = text.size() - keepPrefix;
  const std::string head = text.substr(0, keepPrefix);
  std::string body = text.substr(keepPrefix);
  std::vector<std::string> lines = SplitLines(body);
  switch (rng() % 14) {
    case 0: {  // flip bits of a byte
      body[pick(span)] ^= static_cast<char>(1 + pick(255));
      break;
    }
    case 1: {  // a byte becomes a line break, a NUL or a random byte
      const char choices[] = {'\n', '\r', '\0', static_cast<char>(pick(256))};
      body[pick(span)] = choices[pick(4)];
      break;
    }
    case 2:  // delete a line
      lines.erase(lines.begin() + static_cast<long>(pick(lines.size())));
      body = JoinLines(lines);
      break;
    case 3: {  // duplicate a run of lines
      const size_t at = pick(lines.size());
      const size_t n = std::min(lines.size() - at, 1 + pick(6));
      std::vector<std::string> run(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(at + n));
      lines.insert(lines.begin() + static_cast<long>(at), run.begin(), run.end());
      body = JoinLines(lines);
      break;
    }
    case 4: {  // cut a line short
      std::string& l = lines[pick(lines.size())];
      if (l.size() > 1) l = l.substr(0, pick(l.size() - 1)) + "\n";
      body = JoinLines(lines);
      break;
    }
    case 5:
    case 6: {  // a number becomes a hostile one
      std::vector<size_t> starts;
      for (size_t i = 0; i < body.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(body[i])) &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(body[i - 1])) || body[i - 1] == 'R' ||
             body[i - 1] == 'I' || body[i - 1] == 'X' || body[i - 1] == 'N' || body[i - 1] == 'L'))
          starts.push_back(i);
      if (starts.empty()) break;
      const size_t at = starts[pick(starts.size())];
      size_t end = at;
      while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '.' ||
                                   body[end] == '-' || body[end] == '+'))
        ++end;
      body.replace(at, end - at, kHostileNumbers[pick(std::size(kHostileNumbers))]);
      break;
    }
    case 7:  // cut the file
      text.resize(pick(text.size()));
      return;
    case 8: {  // swap two lines
      std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
      body = JoinLines(lines);
      break;
    }
    case 9:  // insert a block keyword or a control line
      lines.insert(lines.begin() + static_cast<long>(pick(lines.size() + 1)),
                   kKeywordLines[pick(std::size(kKeywordLines))]);
      body = JoinLines(lines);
      break;
    case 11: {  // repeat a run of lines many times (deep nesting, long chains)
      const size_t at = pick(lines.size());
      const size_t n = std::min(lines.size() - at, 1 + pick(24));
      std::string run;
      for (size_t k = at; k < at + n; ++k) run += lines[k];
      std::string repeated;
      for (size_t k = 20 + pick(120); k > 0; --k) repeated += run;
      lines.insert(lines.begin() + static_cast<long>(at), repeated);
      body = JoinLines(lines);
      break;
    }
    case 12: {  // four bytes become a hostile binary word
      const uint32_t words[] = {0, 1, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0x00100000u};
      const uint32_t w = words[pick(std::size(words))];
      const size_t at = pick(span);
      for (size_t k = 0; k < 4 && at + k < body.size(); ++k) body[at + k] = static_cast<char>(w >> (24 - 8 * k));
      break;
    }
    case 13: {  // a subrecord's values are read by another kind's handler
      std::vector<size_t> names;
      for (size_t k = 1; k < lines.size(); ++k)
        if (lines[k - 1] == "SS\n" && lines[k][0] == 'C') names.push_back(k);
      const char* name = GetSubrecordKindName(static_cast<int32_t>(1 + pick(186)));
      if (names.empty() || !name) break;
      lines[names[pick(names.size())]] = std::string("C") + name + "\n";
      body = JoinLines(lines);
      break;
    }
    default:  // insert an overlong line
      lines.insert(lines.begin() + static_cast<long>(pick(lines.size() + 1)),
                   std::string(1000 + pick(5000), 'A') + "\n");
      body = JoinLines(lines);
      break;
  }
  text = head + body;
}

// ---------------------------------------------------------------------------
// The fixture: a private folder, a recording message back end, and the
// valid files of every form.

class DamagedFilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStoreLayer();
    SetJournalOriginMove(MoveLocsBack);  // journal ORIGIN lines move entities
    messages_ = std::make_unique<RecordingMessages>();
    std::string pattern = (fs::temp_directory_path() / "vamo3d-damaged-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ + "/home");
    SetSettingsHomeForTest((folder_ + "/home").c_str());
  }
  void TearDown() override {
    messages_.reset();
    ResetStoreLayer();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }

  static std::string Header() {
    std::string h = "CAD database Ver.2";
    h.resize(127, ' ');
    return h + "\n";
  }

  // A plain entity of the test class with one loc.
  static Index* PlainEntity(uint32_t no, double x) {
    Index* e = AllocEntity();
    e->no = no;
    e->layer = 1;
    e->classNo = kPlainClass;
    e->flags = 1u << 30 | 1u << 24;
    Loc loc{x, x + 1, x + 2};
    EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
    return e;
  }

  // The entities of the generation-2 files: a variety of subrecord kinds, a
  // primitive with a nested child chain (one child holding a chain itself),
  // a ptext, a spolyline, masks and texts.
  static std::vector<Index*> SampleEntities() {
    std::vector<Index*> out;
    Index* a = PlainEntity(1, 1.5);
    int32_t i = -7;
    double r = 2.25;
    EXPECT_EQ(AddSubrecords(a, kKindInt, {&i}), 0);
    EXPECT_EQ(AddSubrecords(a, kKindReal, {&r}), 0);
    EXPECT_EQ(AddSubrecords(a, kKindString, {"a string"}), 0);
    EXPECT_EQ(AddSubrecords(a, kKindName, {"name"}), 0);
    out.push_back(a);

    // pline -> child chain of two, the second with its own chain; the
    // chains pass to the nodes.
    // Only members with a name are written.
    Index* grandChild = PlainEntity(12, 9);
    Index* child1 = PlainEntity(10, 3);
    Index* child2 = PlainEntity(11, 4);
    for (Index* member : {grandChild, child1, child2}) EXPECT_EQ(AddSubrecords(member, kKindEntname, {"member"}), 0);
    PLine inner = MakePline(grandChild);
    EXPECT_EQ(AddSubrecords(child2, kKindPline, {&inner}, ChildCopy::kShare), 0);
    child1->next = child2;
    child2->prev = child1;
    Index* b = PlainEntity(2, 2);
    PLine outer = MakePline(child1);
    outer.s[1] = 5;
    outer.e[2] = 6;
    EXPECT_EQ(AddSubrecords(b, kKindPline, {&outer}, ChildCopy::kShare), 0);
    out.push_back(b);

    Index* c = PlainEntity(3, 3);
    PText t{};
    t.col = 4;
    t.p[0] = 1;
    t.xv[0] = 1;
    t.yv[1] = 1;
    t.size_mode = 3;
    t.angle_mode = 1;
    t.w = 2;
    t.h = 3;
    char text[] = "text of a ptext";
    t.text = text;
    EXPECT_EQ(AddSubrecords(c, kKindPtext, {&t}), 0);
    out.push_back(c);

    Index* d = PlainEntity(4, 4);
    SPolylinePoint points[3] = {{1, 10, 0, 1, 2, 3}, {4, 11, 0, 0, 0, 1}, {0, 12, 0, 7, 8, 9}};
    SPolyline sp{};
    sp.head.col = 2;
    sp.flg = 1;
    sp.cnt = 3;
    sp.p = points;
    EXPECT_EQ(AddSubrecords(d, kKindSpolyline, {&sp}), 0);
    out.push_back(d);

    Index* m = PlainEntity(5, 5);
    EntityMaskRecord em{};
    ModelMaskRecord mm{};
    DrawMaskRecord dm{};
    for (size_t k = 0; k < sizeof em.mask; ++k) em.mask[k] = static_cast<uint8_t>(k * 7);
    for (size_t k = 0; k < sizeof mm.mask; ++k) mm.mask[k] = static_cast<uint8_t>(k + 1);
    for (size_t k = 0; k < sizeof dm.mask; ++k) dm.mask[k] = static_cast<uint8_t>(255 - k);
    EXPECT_EQ(AddSubrecords(m, kKindEntitymask, {&em}), 0);
    EXPECT_EQ(AddSubrecords(m, kKindModelmask, {&mm}), 0);
    EXPECT_EQ(AddSubrecords(m, kKindDrawmask, {&dm}), 0);
    out.push_back(m);
    return out;
  }

  // A generation-2 store file, plain ('W') or packed ('w'), of the sample
  // entities; the whole bytes of the file.
  std::string Gen2File(char mode) {
    const std::string path = Path(mode == 'w' ? "valid-packed.mdn" : "valid-plain.mdn");
    DbFile* file = OpenDbFile(path.c_str(), mode);
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    for (Index* e : SampleEntities()) {
      EXPECT_EQ(WriteDbEntity(file, e), 0);
      FreeEntity(e);
    }
    WriteDbLine("NE\n", file);
    EXPECT_EQ(CloseDbFile(file), 0);
    return ReadAll(path);
  }

  // Packs the text behind the header line of a generation-2 text into a
  // packed file at `path` (so that the packed container is whole whatever
  // the text holds). False when the file cannot be written.
  static bool PackText(const std::string& path, const std::string& text) {
    DbFile* file = OpenDbFile(path.c_str(), 'w');
    if (!file) return false;
    const std::string body = text.size() > 128 ? text.substr(128) : std::string();
    for (const std::string& line : SplitLines(body)) WriteDbLine(line.c_str(), file);
    return CloseDbFile(file) == 0;
  }

  // A journal: blocks by state, command boundaries, every control line.
  std::string JournalFile() {
    const std::string path = Path("valid-journal.tmp");
    DbFile* file = OpenDbFile(path.c_str(), 'W');
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    auto block = [file](Index* e, int32_t stat) {
      e->stat = stat;
      EXPECT_EQ(WriteJournalEntity(file, e), 0);
      FreeEntity(e);
    };
    auto boundary = [&block](uint32_t no) {
      Index* e = AllocEntity();
      e->no = no;
      e->classNo = kCommandBoundaryClass;
      block(e, 0);
    };
    std::vector<Index*> sample = SampleEntities();
    boundary(100);
    for (Index* e : sample) block(e, 0);
    boundary(101);
    block(PlainEntity(1, 8), 1);
    block(PlainEntity(6, 6), 0);
    boundary(102);
    WriteDbLine("UNDO\n", file);
    WriteDbLine("REDO\n", file);
    WriteDbLine("ORIGIN 1 2 3\n", file);
    EXPECT_EQ(WriteJournalBitmap(file, MakeEntityId(6, 1, 1), "picture.bmp"), 0);
    block(PlainEntity(7, 7), 0);
    boundary(103);
    WriteDbLine("UNDO\n", file);
    WriteDbLine("UNDO\n", file);
    WriteDbLine("REDO\n", file);
    EXPECT_EQ(CloseDbFile(file), 0);
    return ReadAll(path);
  }

  static std::string Gen1Text() {
    return "START ENTITY\nTYPE system.0\nN00000005\nL3\nS1\nEND HEADER\n"
           "START SUBRECORD\nTYPE loc\nSTART DATA\nREAL 1.5\nR2\nR3\nEND DATA\nEND SUBRECORD\n"
           "ES\nCsystem.0\nN00000006\nL2\nEH\nSS\nCint\nDS\nI4\nDE\nSE\nSS\nCstring\nDS\nSTRING two words\nDE\nSE\n"
           "SS\nCmodelno\nDS\nHEX 0x1f\nDE\nSE\n"
           "ES\nCsystem.0\nN00000007\nEH\n"
           "SS\nCpline\nDS\nX0\nX3\nX0\nR0\nR0\nR0\nR1\nR1\nR1\nX0\nX0\nX0\n"
           "NS\nES\nCsystem.0\nN00000001\nEH\nSS\nCstring\nDS\nTchild\nDE\nSE\n"
           "ES\nCsystem.0\nN00000002\nEH\nSS\nCpline\nDS\nX0\nX3\nX0\nR0\nR0\nR0\nR1\nR1\nR1\nX0\nX0\nX0\n"
           "NS\nES\nCsystem.0\nN00000003\nEH\nNE\nDE\nSE\nNE\nDE\nSE\n"
           "ES\nCkan.1\nN00000008\nEH\nSS\nCloc\nDS\nR8\nR9\nR10\nDE\nSE\n";
  }

  // The 16 rows of 16 hexadecimal words that follow a layeratr record line.
  static std::string LayerAttributeRows() {
    std::string rows;
    for (int row = 0; row < 16; ++row) {
      for (int j = 0; j < 16; ++j) rows += "0000" + std::to_string(1000 + row * 16 + j);
      rows += "\n";
    }
    return rows;
  }

  static std::string Gen0Text() {
    return "entity mode=1 modeno=2 del=0 no=7 layer=3 type=system.0 stat=1\n"
           "record size=32 type=ppoint data=1 105 3 1.0 2.0 3.0\n"
           "record size=24 type=loc data=1.5 -2 3e1\n"
           "record size=4 type=color data=-12\n"
           "record size=1 type=string data=two words \n"
           "record size=16 type=group data=a b\n"
           "entity mode=1 modeno=1 del=0 no=8 layer=1 type=system.0\n"
           "record size=72 type=pline data=1ff 2 3 80000 1 2 3 4 5 6\n"
           "record size=120 type=pcircle data=1 2 3 1 2 3 5 6 7 1 0 0 0 1 0\n"
           "record size=216 type=ptext data=1 2 3 40 1 2 3 9 9 9 45 10 20 1 2 3 -5 6 text=two words\n"
           "record size=3 type=entitymask data=0aff017f\n"
           "record size=64 type=drawmask data=" +
           std::string(128, 'f') +
           "\n"
           "record size=72 type=grid data=1 2 3 4 5 6 7 8 9\n"
           "record size=184 type=measuresize data=1 2 3 4 5 6 7 8 9 10 11\n"
           "record size=256 type=ppipe data=1 2 3 0 0 0 1 2 3 4 4 0 1 0 0 0 1 0 9 9 9 7 8 9 6 6 0 0 0 1 1 0 0\n"
           "record size=6200 type=layeratr data=\n" +
           LayerAttributeRows() +
           "record size=5 type=name data=name\n"
           "entity mode=2 modeno=1 del=1 no=4294967295 layer=1 type=kan.1 stat=2\n"
           "record size=8 type=index data=ffffffff\n";
  }

  // Readers. Each ends with everything it built freed.
  DbStatus ReadIntoChain(const std::string& path) {
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    if (!file) return -1;
    Index* chain = nullptr;
    const DbStatus s = ReadDbEntities(file, &chain);
    CloseDbFile(file);
    FreeEntityChain(chain);
    return s;
  }
  DbStatus LoadIntoDrawing(const std::string& path) {
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    if (!file) return -1;
    StoreContext db;
    SetCurrentStore(&db);
    const DbStatus s = LoadDbEntities(file);
    CloseDbFile(file);
    SetCurrentStore(nullptr);
    return s;
  }
  int32_t ReplayJournal(const std::string& path) {
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    if (!file) return -1;
    StoreContext db;
    SetCurrentStore(&db);
    const int32_t s = ReadDbJournal(file);
    CloseDbFile(file);
    SetCurrentStore(nullptr);
    return s;
  }

  enum class Reader { Chain, Load, Journal };
  DbStatus Read(Reader reader, const std::string& path) {
    switch (reader) {
      case Reader::Chain:
        return ReadIntoChain(path);
      case Reader::Load:
        return LoadIntoDrawing(path);
      case Reader::Journal:
        return ReplayJournal(path);
    }
    return -1;
  }

  // Mutates `valid` `rounds` times (1..3 mutations each, seeded) and reads
  // every result with `reader`; with `pack`, the mutated text is packed
  // before it is read. Each case is reported with its seed and round so that
  // a failure can be replayed.
  void Fuzz(const std::string& valid, Reader reader, uint32_t seed, int rounds, size_t keepPrefix, bool pack = false) {
    ASSERT_FALSE(valid.empty());
    std::mt19937 rng(seed);
    const std::string path = Path("damaged.db");
    for (int round = 0; round < rounds; ++round) {
      std::string text = valid;
      const int mutations = 1 + static_cast<int>(rng() % 3);
      for (int m = 0; m < mutations; ++m) MutateOnce(text, rng, keepPrefix);
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
      if (pack) {
        if (!PackText(path, text)) continue;
      } else {
        WriteAll(path, text);
      }
      Read(reader, path);
      // Whatever happened, the next file starts from a clean process.
      ResetDbFileState();
    }
  }

  std::unique_ptr<RecordingMessages> messages_;
  std::string folder_;
};

// ---------------------------------------------------------------------------
// The valid files read whole, so that the mutations start from files that
// reach every reader.

using storeDamagedFiles = DamagedFilesFixture;

TEST_F(storeDamagedFiles, TheValidFilesReadWhole) {
  const std::string plain = Gen2File('W');
  WriteAll(Path("a.mdn"), plain);
  DbFile* file = OpenDbFile(Path("a.mdn").c_str(), 'r');
  ASSERT_NE(file, nullptr);
  Index* chain = nullptr;
  EXPECT_EQ(ReadDbEntities(file, &chain), 0);
  CloseDbFile(file);
  EXPECT_EQ(ChainLength(chain), 5);
  int kinds = 0;
  for (const Index* e = chain; e; e = e->next) {
    if (const SubrecordNode* n = FindNthSubrecord(e->firstSubrecord, kKindPline, 1)) {
      const Index* children = static_cast<const PLine*>(n->data)->children;
      EXPECT_EQ(ChainLength(children), 2);
      kinds += 1;
    }
    if (const SubrecordNode* n = FindNthSubrecord(e->firstSubrecord, kKindSpolyline, 1)) {
      EXPECT_EQ(static_cast<const SPolyline*>(n->data)->cnt, 3);
      kinds += 2;
    }
    if (const SubrecordNode* n = FindNthSubrecord(e->firstSubrecord, kKindPtext, 1)) {
      EXPECT_STREQ(static_cast<const PText*>(n->data)->text, "text of a ptext");
      kinds += 4;
    }
    if (FindNthSubrecord(e->firstSubrecord, kKindEntitymask, 1)) kinds += 8;
  }
  EXPECT_EQ(kinds, 15);
  FreeEntityChain(chain);
  EXPECT_EQ(LoadIntoDrawing(Path("a.mdn")), 0);
  const std::string packed = Gen2File('w');
  WriteAll(Path("b.mdn"), packed);
  EXPECT_EQ(ReadIntoChain(Path("b.mdn")), 0);
  EXPECT_TRUE(PackText(Path("c.mdn"), plain));
  EXPECT_EQ(ReadIntoChain(Path("c.mdn")), 0);
  WriteAll(Path("j.tmp"), JournalFile());
  EXPECT_EQ(ReplayJournal(Path("j.tmp")), 0);
  WriteAll(Path("v1.db"), Gen1Text());
  EXPECT_EQ(ReadIntoChain(Path("v1.db")), 0);
  WriteAll(Path("v0.db"), Gen0Text());
  EXPECT_EQ(ReadIntoChain(Path("v0.db")), 0);
}

// ---------------------------------------------------------------------------
// Seeded mutations of every form.

TEST_F(storeDamagedFiles, Gen2PlainIntoAChain) { Fuzz(Gen2File('W'), Reader::Chain, 2001, 300, 128); }
TEST_F(storeDamagedFiles, Gen2PlainIntoTheDrawing) { Fuzz(Gen2File('W'), Reader::Load, 2002, 200, 128); }
TEST_F(storeDamagedFiles, Gen2PlainWithTheHeaderDamaged) { Fuzz(Gen2File('W'), Reader::Chain, 2003, 100, 0); }
TEST_F(storeDamagedFiles, Gen2PackedTextDamaged) { Fuzz(Gen2File('W'), Reader::Chain, 2004, 200, 128, true); }
// Damaged code bytes and container: the header line stays so that the
// unpacker is reached.
TEST_F(storeDamagedFiles, Gen2PackedCodeDamaged) { Fuzz(Gen2File('w'), Reader::Chain, 2005, 300, 128); }
TEST_F(storeDamagedFiles, JournalReplay) { Fuzz(JournalFile(), Reader::Journal, 2006, 300, 128); }
TEST_F(storeDamagedFiles, Gen1IntoAChain) { Fuzz(Gen1Text(), Reader::Chain, 2007, 300, 0); }
TEST_F(storeDamagedFiles, Gen1IntoTheDrawing) { Fuzz(Gen1Text(), Reader::Load, 2008, 100, 0); }
TEST_F(storeDamagedFiles, Gen0IntoAChain) { Fuzz(Gen0Text(), Reader::Chain, 2009, 300, 0); }

// The plain length of a packed file is the file's own word: too short, it
// ends the text early; far too long, the unpacker makes up text from
// missing code bytes until the grammar gives up. Both with and without the
// closing "NE", so that the made-up text is read as well: a text without
// its "NE" is an error whatever the length says, never a smaller store.
TEST_F(storeDamagedFiles, PackedLengthFieldIsUntrusted) {
  std::string withoutEnd = Gen2File('W');
  withoutEnd.resize(withoutEnd.size() - 3);  // "NE\n"
  ASSERT_TRUE(PackText(Path("open.mdn"), withoutEnd));
  const struct {
    std::string bytes;
    bool closed;
  } packed[] = {{Gen2File('w'), true}, {ReadAll(Path("open.mdn")), false}};
  constexpr size_t kLengthField = kDbHeaderLineLength + kPackedMarkLength + 2;
  for (const auto& [valid, closed] : packed) {
    for (uint32_t length : {0u, 1u, 0x100u, 0x7fffffffu, 0xffffffffu}) {
      SCOPED_TRACE(std::to_string(length) + (closed ? " closed" : " open"));
      std::string text = valid;
      for (size_t k = 0; k < 4; ++k) text[kLengthField + k] = static_cast<char>(length >> (24 - 8 * k));
      WriteAll(Path("length.mdn"), text);
      const DbStatus status = ReadIntoChain(Path("length.mdn"));
      if (!closed) {
        EXPECT_NE(status, 0);
      }
      ResetDbFileState();
    }
  }
}

}  // namespace
