// The text grammar of store files: sections, entity and subrecord blocks,
// value lines, ids in both number forms, skipped classes and subrecords,
// missing end markers, cancel through the progress bar, the parameter
// list, mark and rollback, progress signs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/layer_reset.h"
#include "store/primitives.h"
#include "store/read_failure.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_lines.h"

namespace {

// Minimal handlers of a few value kinds, so that the grammar can be tested
// whatever handlers the rest of the store has installed.
DbStatus IntHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  // On a write `data` is the stored record, on a read it is the entity that receives the new
  // subrecord; the cast therefore depends on `op`. Operations other than these two succeed without
  // doing anything.
  if (op == kSubrecordWrite) return WriteDbValue(file, kDbCodeI, *static_cast<int32_t*>(data));
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  int32_t value = 0;
  // ReadDbValue leaves `value` alone when it meets the end marker and still returns 0, so the
  // initial 0 is what an empty block stores.
  if (DbStatus s = ReadDbValue(file, line, kDbCodeI, &value)) return s;
  return AddSubrecords(static_cast<Index*>(data), kind, {&value});
}

// Same pattern as IntHandler with one R line. The variable has to be a double, because ReadDbValue
// picks the conversion by the code and writes through the pointer it is given.
DbStatus RealHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) return WriteDbValue(file, kDbCodeR, *static_cast<double*>(data));
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  double value = 0;
  if (DbStatus s = ReadDbValue(file, line, kDbCodeR, &value)) return s;
  return AddSubrecords(static_cast<Index*>(data), kind, {&value});
}

// Record of kKindLoc in these tests: LocHandler puts the three numbers on three value lines in
// array order.
struct Point {
  double v[3];
};

DbStatus LocHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    // DimensionCode asks the file which code to use. With parameterMode set the line becomes the
    // placeholder "R$$$" and a read takes its number from the comma list; otherwise the number
    // stands in the line itself.
    for (double d : static_cast<Point*>(data)->v) WriteDbValue(file, DimensionCode(file), d);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  Point p{};
  // `line` is shared by the three calls, so an end marker met early stays in it and stops the
  // later ones from reading on. "R1" followed by "SE" gives {1, 0, 0}, the zeros coming from
  // `Point p{}`.
  for (double& d : p.v)
    if (DbStatus s = ReadDbValue(file, line, DimensionCode(file), &d)) return s;
  return AddSubrecords(static_cast<Index*>(data), kind, {&p});
}

// A line with a child chain: colour, the start x, then the chain.
DbStatus PlineHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  // The chain has to come last: it is a nested section of its own, and the read below expects
  // colour, number and section in this order. Without children no section is written.
  if (op == kSubrecordWrite) {
    const PLine* p = static_cast<PLine*>(data);
    WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(p->col));
    WriteDbValue(file, kDbCodeR, p->s[0]);
    return p->children ? WriteChildChain(file, p->children) : 0;
  }
  // The record's members are entities themselves, so when ids are remapped the pass has to go down
  // into the chain. `call->data` is the record here, not the entity.
  if (op == kSubrecordRemap) {
    const auto* call = static_cast<RemapCall*>(data);
    return AdoptParentIdentity(*call->pass, static_cast<PLine*>(call->data)->children);
  }
  char line[kDbLineSize] = "";
  PLine p{};
  // Code X reads into 32 bits, while the record's colour has 16. Reading into a wider local keeps
  // ReadDbValue from writing past the field; the narrowing happens afterwards.
  uint32_t col = 0;
  if (DbStatus s = ReadDbValue(file, line, kDbCodeX, &col)) return s;
  if (DbStatus s = ReadDbValue(file, line, kDbCodeR, &p.s[0])) return s;
  p.col = static_cast<uint16_t>(col);
  // A failed read can leave part of the chain in `p.children`. No record owns those members yet,
  // so they are freed here before the status goes up. The nesting limit test takes this path.
  if (DbStatus s = ReadChildChain(file, line, &p.children)) {
    FreeEntityChain(p.children);
    return s;
  }
  // kShare hands the chain itself to the new record instead of a copy. After success the record
  // owns the members and this function must not free them; after a failure they still belong to
  // this function.
  const DbStatus s = AddSubrecords(static_cast<Index*>(data), kind, {&p}, ChildCopy::kShare);
  if (s != 0) FreeEntityChain(p.children);
  return s;
}

// Gives each test a store context of its own, the four handlers above and a temporary folder.
// Tests build entities with Make and Store, write them with WriteDbSection and read them back into
// `chain_`, so what was read stays apart from what the store holds.
class GrammarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so that the context and the handlers installed below are what the
    // test runs with.
    ResetStoreLayer();
    SetCurrentStore(&db_);
    SetSubrecordHandler(kKindInt, IntHandler);
    SetSubrecordHandler(kKindReal, RealHandler);
    SetSubrecordHandler(kKindLoc, LocHandler);
    SetSubrecordHandler(kKindPline, PlineHandler);
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-grammar-XXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself, which is why `pattern` is a mutable string
    // and `folder_` is set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The test owns `chain_`, so it is released here. A test that frees the chain itself has to
    // set the pointer to null, or it would be freed twice.
    FreeEntityChain(chain_);
    ResetStoreLayer();
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn into an exception out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }

  // The first line is padded to 127 characters and ends with a line feed, 128 bytes together.
  // Tests that compare the body of a written file therefore start at `substr(128)`.
  static std::string Header() {
    std::string h = "CAD database Ver.2";
    h.resize(127, ' ');
    return h + "\n";
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Opens a generation-2 file holding `body` after the header line.
  DbFile* OpenText(const std::string& body, const char* name = "text.mdn") {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is opened for reading below. A second call with the same name overwrites the first
    // text.
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Header() << body;
    return OpenDbFile(path.c_str(), 'r');
  }
  // Reads a whole text into chain_.
  DbStatus ReadText(const std::string& body) {
    // Entities read before a failure stay in `chain_`. EXPECT is used because the ASSERT macros
    // return without a value and do not compile in a function that returns a status; -1 stands for
    // a file that did not open.
    DbFile* file = OpenText(body);
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    const DbStatus s = ReadDbEntities(file, &chain_);
    CloseDbFile(file);
    return s;
  }

  // An entity of class 10 ("kan"-like rows come from the class table).
  static Index* Make(uint64_t number, int32_t mode, int32_t modeno, int32_t layer = 1, uint16_t classNo = 10) {
    // Nothing is linked or indexed yet. The entity belongs to the caller until Store, a commit or
    // a record's child chain takes it.
    Index* e = AllocEntity();
    const EntityId id = MakeEntityId(number, mode, modeno);
    // The 64-bit id is split over two fields, low half in `no` and high half in `flags`. Since
    // `flags` then carries the mode and modeno bits, a test that sets another flag has to OR it
    // in.
    e->no = static_cast<uint32_t>(id);
    e->flags = static_cast<uint32_t>(id >> 32);
    e->layer = layer;
    e->classNo = classNo;
    return e;
  }
  // Puts an entity at the head of the store (newest).
  static void Store(Index* e) {
    // Linking at the head makes the store run from newest to oldest, while lookups by id go
    // through the index, so both steps are needed. MaxNumberTable is not updated here; tests that
    // need it call RebuildMaxNumberTable.
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }
  static std::string Text(const Index* e, int32_t kind) {
    const SubrecordNode* n = FindNthSubrecord(e->firstSubrecord, kind, 1);
    return n ? static_cast<const char*>(n->data) : "<none>";
  }

  StoreContext db_;  // the drawing's store context
  // Head of the entities a test has read, newest first. They are not linked into the current
  // store.
  Index* chain_ = nullptr;
  std::string folder_;
};

// ---------------------------------------------------------------------------
// Round trips.

class storeGrammarRoundTrip : public GrammarFixture, public ::testing::WithParamInterface<char> {};

TEST_P(storeGrammarRoundTrip, StoreSurvivesInOrder) {
  const char* texts[] = {"first", "\xC6\xFC\xCB\xDC", "", "third one"};  // "日本" in EUC-JP
  // Number, layer, class and values all depend on `i`, so entities or fields that change places on
  // the way show up in the comparison below.
  for (int i = 0; i < 4; ++i) {
    Index* e = Make(static_cast<uint64_t>(i + 1), 1, 2, 100 + i, static_cast<uint16_t>(10 + i));
    // One entity gets a high layer word, so that the combined 32-bit form of the L line is covered
    // as well as the plain one.
    e->layerHigh = i == 3 ? 0xffffu : 0;
    const int32_t n = -7 * i;
    // A third has no finite decimal form, so the file's 15 digits lose its last bits. The
    // comparison below allows for that with a tolerance.
    const double r = 1.0 / 3.0 + i;
    EXPECT_EQ(AddSubrecords(e, kKindString, {texts[i]}), 0);
    EXPECT_EQ(AddSubrecords(e, kKindInt, {&n}), 0);
    EXPECT_EQ(AddSubrecords(e, kKindReal, {&r}), 0);
    Store(e);
  }
  const std::string path = Path("round.mdn");
  DbFile* out = OpenDbFile(path.c_str(), GetParam());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);

  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  // Both forms are opened with the same 'r'; the reader has to recognise the packed form from the
  // file's content.
  EXPECT_EQ(in->packed, GetParam() == 'w' ? 1 : 0);
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  EXPECT_EQ(CloseDbFile(in), 0);

  // The entity read last is the head: walking from the tail gives the
  // order written, oldest first.
  int i = 0;
  for (Index* e = GetChainTail(chain_); e; e = e->prev, ++i) {
    ASSERT_LT(i, 4);
    EXPECT_EQ(EntityIdOf(*e), MakeEntityId(static_cast<uint64_t>(i + 1), 1, 2));
    EXPECT_EQ(e->layer, 100 + i);
    EXPECT_EQ(e->layerHigh, i == 3 ? 0xffffu : 0u);
    EXPECT_EQ(e->classNo, 10 + i);
    EXPECT_EQ(Text(e, kKindString), texts[i]);
    // The starting values differ from those expected (n should become 0, -7, -14 or -21), so a
    // getter that reports success without storing anything is caught.
    int32_t n = 1;
    double r = 0;
    EXPECT_EQ(GetSubrecord(e, kKindInt, 1, &n), 0);
    EXPECT_EQ(GetSubrecord(e, kKindReal, 1, &r), 0);
    EXPECT_EQ(n, -7 * i);
    EXPECT_NEAR(r, 1.0 / 3.0 + i, 1e-14);  // 15 significant digits
    // Positions count from 1. The string was added first and the real third, so this checks the
    // order of the subrecords within the entity.
    EXPECT_EQ(GetNthSubrecordKind(e, 1), kKindString);
    EXPECT_EQ(GetNthSubrecordKind(e, 3), kKindReal);
  }
  // The assertion inside the loop stops a chain that is too long; this one catches a chain that is
  // too short.
  EXPECT_EQ(i, 4);
}

INSTANTIATE_TEST_SUITE_P(Forms, storeGrammarRoundTrip, ::testing::Values('W', 'w'),
                         [](const auto& info) { return std::string(info.param == 'W' ? "Plain" : "Packed"); });

using storeGrammarSection = GrammarFixture;

// Of the six entities two may appear, numbers 1 and 6. The others are left out for their class,
// their mode or their deletion flag.
TEST_F(storeGrammarSection, WritesOnlyVisibleDrawingEntitiesOldestFirst) {
  Store(Make(1, 1, 1));
  Store(Make(2, 1, 1, 1, 2));  // command boundary
  Store(Make(3, 2, 1));        // mode 2
  Store(Make(4, 3, 1));        // mode 3
  Index* hidden = Make(5, 1, 1);
  hidden->flags |= kFlagsDelBit;
  Store(hidden);
  Store(Make(6, 0, 0));
  const std::string path = Path("section.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  // The first two digits after N are mode * 64 + modeno in hex: mode 1 with modeno 1 is 65, hence
  // "41", and mode 0 with modeno 0 is "00". Six digits of the number follow. Entity 1 comes first
  // although entity 6 heads the store.
  EXPECT_EQ(ReadAll(path).substr(128), "ES\nN41000001\nC" + std::string(GetTypeClassName(10)) + "\nL1\nEE\n" +
                                           "ES\nN00000006\nC" + GetTypeClassName(10) + "\nL1\nEE\nNE\n");
}

// Unlike ReadDbEntities, which only fills the chain it is given, LoadDbEntities puts the entities
// into the current store, adds them to the index and brings the number table up to date.
TEST_F(storeGrammarSection, LoadIndexesTheStoreAndRebuildsNumbers) {
  DbFile* file = OpenText("ES\nN41000007\nC" + std::string(GetTypeClassName(10)) + "\nL1\nEE\nNE\n");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(LoadDbEntities(file), 0);
  CloseDbFile(file);
  ASSERT_NE(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(IndexMapFind(MakeEntityId(7, 1, 1)), CurrentStore().StoreHead);
  // The table has one entry for each pair of mode and modeno, at mode * 64 + modeno. Mode 1 with
  // modeno 1 is entry 65.
  EXPECT_EQ(CurrentStore().MaxNumberTable[1 * 64 + 1], 7);
}

// A variant beyond the class table is written after the class's own name.
TEST_F(storeGrammarSection, VariantBeyondTheTableKeepsItsNumber) {
  Index* e = Make(1, 1, 1, 1, 10);
  // No row of the class table covers this variant, so the writer cannot take the name from a row.
  // It has to join the class's own name and the number.
  e->variant = 150;
  Store(e);
  const std::string path = Path("variant.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  std::string name = GetTypeClassName(10);
  // Keeps the part of the table name before the point, to which the expected ".150" is added.
  name = name.substr(0, name.find('.'));
  EXPECT_NE(ReadAll(path).find("\nC" + name + ".150\n"), std::string::npos);
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  CloseDbFile(in);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->classNo, 10);
  EXPECT_EQ(chain_->variant, 150);
}

// ---------------------------------------------------------------------------
// Files that end early, later generations, overlong lines: errors, never a
// smaller store reported as success.

struct BrokenCase {
  const char* name;
  std::string text;  // whole file
  DbStatus status;
  int entities;  // read before the failure
  // GoogleTest finds this through argument-dependent lookup and prints the case name in failure
  // messages instead of the whole file text.
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class storeGrammarBroken : public GrammarFixture, public ::testing::WithParamInterface<BrokenCase> {};

// Two things are checked: the exact status, and that the entities completed before the failure are
// in `chain_` while the damaged one is not.
TEST_P(storeGrammarBroken, ReportedToTheCaller) {
  const BrokenCase& c = GetParam();
  const std::string path = Path("broken.mdn");
  // Writes the text itself instead of using OpenText, because some cases need another header line
  // or none.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  // Opening succeeds for these files even with a later or missing header; the problem is reported
  // by the read.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadDbEntities(file, &chain_), c.status);
  CloseDbFile(file);
  int n = 0;
  for (Index* e = chain_; e; e = e->next) ++n;
  EXPECT_EQ(n, c.entities);
}

// One complete entity block with an int subrecord. The cases repeat it with the same number, and
// both copies count: a read into a chain does not refuse a duplicate id.
const std::string kEntity = "ES\nN41000001\nC" + std::string("system.0") + "\nL1\nSS\nCint\nI5\nSE\nEE\n";
// 18 characters of text and 109 blanks make 127, and the line feed completes the 128 bytes, the
// same line as Header() gives.
const std::string kHeader2 = std::string("CAD database Ver.2") + std::string(109, ' ') + "\n";

// The count tells how far each read got. "OverlongLine" has a good entity on either side of the
// long one and expects 1, because reading stops there and does not resume. "NoEndMarker" holds two
// complete entities and is still an error, since a file cut between two blocks looks just like
// that.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeGrammarBroken,
    ::testing::Values(
        BrokenCase{"Complete", kHeader2 + kEntity + kEntity + "NE\n", 0, 2},
        BrokenCase{"NoEndMarker", kHeader2 + kEntity + kEntity, kStReadDbSectionNoEnd, 2},
        BrokenCase{"EndsInsideEntity", kHeader2 + kEntity + "ES\nN41000002\n", kStReadDbEntityEndInBlock, 1},
        BrokenCase{"EndsInsideSubrecord", kHeader2 + kEntity + "ES\nSS\n", kStReadDbSubrecordNoNameLine, 1},
        BrokenCase{"EmptyText", kHeader2, kStReadDbSectionNoEnd, 0},
        BrokenCase{"LaterGeneration", "CAD database Ver.3\n" + kEntity + "NE\n", kStReadDbEntitiesLaterVersion, 0},
        // Without the header line the text is taken for the older form, whose
        // entity blocks differ: the body is refused, not read as no entity.
        BrokenCase{"OlderGeneration", kEntity, kStReadV1EntitiesOtherForm, 0},
        BrokenCase{"OverlongLine",
                   kHeader2 + kEntity + "ES\nSS\nCstring\nT" + std::string(1100, 'x') + "\nSE\nEE\n" + kEntity + "NE\n",
                   kStReadDbLineTooLong, 1},
        BrokenCase{"WrongTag", kHeader2 + "ES\nC" + "system.0" + "\nSS\nCint\nR5\nSE\nEE\nNE\n", kStReadDbValueWrongTag,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Skipping what this program does not know.

using storeGrammarSkip = GrammarFixture;

// An unknown class is skipped with everything it holds, its nested child
// section included: the members of that section must not be read as
// top-level entities, and its "NE" must not end the drawing.
TEST_F(storeGrammarSkip, UnknownClassIsSkippedWithItsNestedSection) {
  const std::string known = GetTypeClassName(10);
  const std::string text =
      "ES\nN41000001\nCnosuch.0\nL1\nSS\nCpline\nX3\nR1\nNS\n"
      "ES\nN41000001\nC" +
      known +
      "\nSS\nCstring\nTchild\nSE\nEE\n"
      "NE\nSE\nEE\n"
      "ES\nN41000002\nC" +
      known + "\nL1\nSS\nCstring\nTafter\nSE\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  // The owner counts once, and the member inside its nested section is not counted. The member
  // bears the same id as the owner, so the id cannot be what keeps it out.
  EXPECT_EQ(UnrecognisedEntityCount, 1);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
  EXPECT_EQ(Text(chain_, kKindString), "after");
}

// With or without a point, and an entity without any class line (it could
// never be written back).
TEST_F(storeGrammarSkip, UnknownClassesWithAndWithoutPoint) {
  // Skipping is not a failure: the read returns 0 and the counter is the sign that something was
  // left out. The third block has a number and a layer but no C line.
  const std::string text = "ES\nN41000001\nCnosuch.5\nEE\nES\nN41000002\nCnosuch\nEE\nES\nN41000003\nL1\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(UnrecognisedEntityCount, 3);
  EXPECT_EQ(chain_, nullptr);
}

// Variant numbers within the table each belong to the row of one class: the
// number behind another class's name names no type. Kept, it would make the
// entity that other class's variant once written back.
TEST_F(storeGrammarSkip, VariantNumberOfAnotherClassIsUnknown) {
  // Takes the row for variant 1, which gives a variant number that lies within the table.
  const int row = MakeTypeIndex(GetClassBaseType(10), 1);
  const std::string variantRow = GetTypeClassName(row);
  const std::string other = GetTypeClassName(10);
  // The test means something only if that row belongs to a class other than 10. Otherwise the name
  // built below would be a valid type.
  ASSERT_NE(GetClassBaseType(row), 10);
  // The first entity joins class 10's name with the foreign number 1 and has to be skipped. The
  // second uses the row's own name with the same variant and has to be kept.
  const std::string text = "ES\nN41000001\nC" + other.substr(0, other.find('.')) + ".1\nL1\nEE\nES\nN41000002\nC" +
                           variantRow + "\nL1\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(UnrecognisedEntityCount, 1);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
  EXPECT_EQ(chain_->no, 2u);
  EXPECT_EQ(GetEntityTypeIndex(chain_), row);
}

TEST_F(storeGrammarSkip, UnknownClassIsReportedInDebugMode) {
  RecordingMessages messages;
  SetDebugMode(1);
  // The debug mode adds a message for the skipped block and changes nothing else: the read still
  // returns 0.
  ASSERT_EQ(ReadText("ES\nCnosuch.3\nEE\nNE\n"), 0);
  const auto lines = messages.MessageBarUtf8();
  ASSERT_EQ(lines.size(), 1u);
  // The variant is left out of the message, so "Cnosuch.3" is reported as "nosuch".
  EXPECT_EQ(lines[0], "不明な要素（nosuch）を読み飛ばします。\r\n");
}

// The entity itself survives. The three value lines have different tags, so the skip has to run to
// "SE" whatever the lines hold, and the next subrecord must be read normally.
TEST_F(storeGrammarSkip, UnknownSubrecordIsSkippedAndCounted) {
  const std::string text = "ES\nN41000001\nC" + std::string(GetTypeClassName(10)) +
                           "\nSS\nCnosuchkind\nI1\nR2\nTthree\nSE\nSS\nCstring\nTkept\nSE\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  EXPECT_EQ(UnrecognisedSubrecordCount, 1);
  ASSERT_NE(chain_, nullptr);
  // Kind 0 counts the subrecords of all kinds.
  EXPECT_EQ(CountSubrecords(chain_, 0), 1);
  EXPECT_EQ(Text(chain_, kKindString), "kept");
}

// Fewer value lines leave the rest of the record at zero, and "SE" is
// consumed by the handler; extra lines are skipped.
TEST_F(storeGrammarSkip, FewerValuesGiveZeroExtraValuesAreSkipped) {
  const std::string text = "ES\nN41000001\nC" + std::string(GetTypeClassName(10)) +
                           "\nSS\nCloc\nR1\nSE\nSS\nCloc\nR1\nR2\nR3\nR4\nI5\nSE\nSS\nCloc\nSE\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  ASSERT_NE(chain_, nullptr);
  ASSERT_EQ(CountSubrecords(chain_, kKindLoc), 3);
  // Row by row: one line given, so two zeros remain; five lines given, of which the first three
  // are used and "R4" and "I5" passed over; no line given, so the record is all zeros.
  const double expected[3][3] = {{1, 0, 0}, {1, 2, 3}, {0, 0, 0}};
  for (int n = 0; n < 3; ++n) {
    Point p{};
    // Subrecords are numbered from 1, hence `n + 1`.
    ASSERT_EQ(GetSubrecord(chain_, kKindLoc, n + 1, &p), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.v[k], expected[n][k]) << n << k;
  }
}

TEST_F(storeGrammarSkip, HeaderLinesInAnyOrderAndUnknownLinesIgnored) {
  // The N line breaks down into 0x45 = 1 * 64 + 5, so mode 1 and modeno 5, and the number
  // 0x7fffff, the largest the short form takes. The "Q" line has an unknown tag and must not end
  // the block.
  const std::string text = "ES\nL-65535\nQ junk\nC" + std::string(GetTypeClassName(10)) + "\nS2\nN457fffff\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(EntityIdOf(*chain_), MakeEntityId(0x7fffff, 1, 5));
  EXPECT_EQ(chain_->stat, 2);
  // -65535 is 0xffff0001: layer 1, high word 0xffff.
  EXPECT_EQ(chain_->layer, 1);
  EXPECT_EQ(chain_->layerHigh, 0xffffu);
}

// ---------------------------------------------------------------------------
// Child chains.

using storeGrammarChildren = GrammarFixture;

TEST_F(storeGrammarChildren, NamedMembersRoundTrip) {
  Index* owner = Make(1, 1, 1);
  Index* members = nullptr;
  // Each member is linked in front, so the chain runs "a", "b", unnamed, "FsrDummyView1". The four
  // share one id, which a child chain accepts.
  for (const char* name : std::initializer_list<const char*>{"FsrDummyView1", nullptr, "b", "a"}) {
    Index* m = Make(1, 1, 1);
    if (name) {
      EXPECT_EQ(AddSubrecords(m, kKindEntname, {name}), 0);
    }
    LinkEntityChain(&members, m);
  }
  PLine p{};
  p.col = 7;
  p.s[0] = 2.5;
  p.children = members;
  // The record takes over the member chain itself. From here on the members are released with
  // `owner`, and the test must not free them.
  ASSERT_EQ(AddSubrecords(owner, kKindPline, {&p}, ChildCopy::kShare), 0);
  Store(owner);
  const std::string path = Path("children.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);

  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  CloseDbFile(in);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
  void* data = nullptr;
  // This gives the address of the record inside the entity, not a copy, so the children seen
  // through it still belong to `chain_`.
  ASSERT_EQ(GetSubrecordData(chain_, kKindPline, 1, &data), 0);
  const PLine* stored = static_cast<const PLine*>(data);
  EXPECT_EQ(stored->col, 7);
  EXPECT_EQ(stored->s[0], 2.5);
  // "a" and "b" are written in chain order; each member read is put in
  // front, so the one read last heads the chain. The unnamed member and the
  // dummy view are not written.
  std::vector<std::string> names;
  for (Index* m = stored->children; m; m = m->next) names.push_back(Text(m, kKindEntname));
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
  // Writing and reading nested chains must leave the store's default copy mode at kNone.
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);
}

// A nested section after more value lines than the handler reads is still
// found; one that a handler does not read is skipped, not read as the
// owner's lines.
TEST_F(storeGrammarChildren, ChainBehindExtraValuesAndUnreadChains) {
  const std::string known = GetTypeClassName(10);
  const std::string member = "ES\nN41000001\nC" + known + "\nSS\nCentname\nTm\nSE\nEE\n";
  // The pline block has two surplus lines, "R99" and "I5", before its "NS"; ReadChildChain has to
  // pass over them to find the section. The int block has a section its handler never asks for,
  // which must be skipped together with its own "SE" and "EE".
  const std::string text = "ES\nN41000001\nC" + known + "\nSS\nCpline\nX1\nR2\nR99\nI5\nNS\n" + member +
                           "NE\nSE\nSS\nCint\nI4\nNS\n" + member + "NE\nSE\nSS\nCstring\nTlast\nSE\nEE\nNE\n";
  ASSERT_EQ(ReadText(text), 0);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
  // Pline, int and string make three. A skipped member read as the owner's lines would add its
  // name as a fourth.
  EXPECT_EQ(CountSubrecords(chain_, 0), 3);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(chain_, kKindPline, 1, &data), 0);
  const Index* children = static_cast<PLine*>(data)->children;
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(Text(children, kKindEntname), "m");
  EXPECT_EQ(Text(chain_, kKindString), "last");
}

// Nesting is limited, so that a damaged file cannot run the stack out.
TEST_F(storeGrammarChildren, NestingDepthIsLimited) {
  const std::string known = GetTypeClassName(10);
  // Builds `depth` owners inside one another with a leaf in the innermost section. The closing
  // lines mirror the opening ones, and the last "NE" ends the drawing. With depth 1 the text holds
  // one owner, one nested section and the leaf.
  auto nested = [&](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "ES\nN41000001\nC" + known + "\nSS\nCpline\nX1\nR1\nNS\n";
      close += "NE\nSE\nEE\n";
    }
    return open + "ES\nN41000001\nC" + known + "\nSS\nCentname\nTleaf\nSE\nEE\n" + close + "NE\n";
  };
  // The limit itself still has to work; the failure starts one level further.
  ASSERT_EQ(ReadText(nested(kMaxChildChainDepth)), 0);
  int depth = 0;
  // Goes down through the first child of each level. The leaf has no pline subrecord, which ends
  // the loop, so `depth` counts the owners only.
  for (Index* e = chain_; e;) {
    void* data = nullptr;
    if (GetSubrecordData(e, kKindPline, 1, &data) != 0) break;
    e = static_cast<PLine*>(data)->children;
    ++depth;
  }
  EXPECT_EQ(depth, kMaxChildChainDepth);
  // The next ReadText reads into `chain_` again and TearDown frees it, so the chain is released
  // and the pointer cleared in between.
  FreeEntityChain(chain_);
  chain_ = nullptr;
  // The limit is hit in the innermost section, but no enclosing entity is complete by then.
  // Nothing may be left in `chain_`.
  EXPECT_EQ(ReadText(nested(kMaxChildChainDepth + 1)), kStReadDbSectionTooDeep);
  EXPECT_EQ(chain_, nullptr);
}

// ---------------------------------------------------------------------------
// Ids: short and long number forms, told apart by their digit count.

struct IdCase {
  uint64_t number;
  int32_t mode, modeno;
  // Expected text without the line feed, which the test adds.
  const char* line;
};

using storeGrammarIds = GrammarFixture;

TEST_F(storeGrammarIds, NumberFormsRoundTrip) {
  // Numbers up to 0x7fffff are written with 8 digits and larger ones with 16, so the first two
  // rows sit on either side of the change. The two leading digits hold mode and modeno in both
  // forms: 3 * 64 + 63 = 255 gives "ff", and 2 * 64 + 1 = 129 gives "81".
  const IdCase cases[] = {
      {0x7fffff, 1, 2, "N427fffff"},
      {0x800000, 1, 2, "N4200000000800000"},
      {0x800000, 0, 0, "N0000000000800000"},
      {0x80000000, 0, 0, "N0000000080000000"},
      {0xffffffff, 0, 0, "N00000000ffffffff"},
      {1, 3, 63, "Nff000001"},
      {(uint64_t{1} << 55) - 1, 2, 1, "N817fffffffffffff"},
  };
  for (const IdCase& c : cases) {
    const EntityId id = MakeEntityId(c.number, c.mode, c.modeno);
    char line[kEntityNumberTextSize];
    ASSERT_EQ(FormatEntityNumber(id, line, sizeof line), 0);
    EXPECT_EQ(std::string(line), std::string(c.line) + "\n");
    // The parser gets the digits without the tag, hence `line + 1`. The line feed at the end does
    // not disturb it.
    EXPECT_EQ(ParseDbIdText(line + 1), id) << c.line;
    // Through a whole file (modes 2 and 3 are not written in a drawing).
    if (c.mode > 1) continue;
    Index* e = Make(c.number, c.mode, c.modeno);
    EXPECT_EQ(AddSubrecords(e, kKindString, {"x"}), 0);
    Store(e);
  }
  const std::string path = Path("ids.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  CloseDbFile(in);
  std::vector<EntityId> expected, read;
  // Uses the same mode condition as the loop above, so five of the seven ids are expected. Both
  // lists are in the order written, oldest first.
  for (const IdCase& c : cases)
    if (c.mode <= 1) expected.push_back(MakeEntityId(c.number, c.mode, c.modeno));
  for (Index* e = GetChainTail(chain_); e; e = e->prev) read.push_back(EntityIdOf(*e));
  EXPECT_EQ(read, expected);
}

// One id before and after RemapEntityId, together with the values forced on the file. An id of 0
// stays 0 whatever is forced, and the deletion bit survives a change of modeno.
struct RemapCase {
  const char* name;
  int forceMode;    // -1: not forced
  int forceModeno;  // -1: not forced
  EntityId in, out;
};

TEST_F(storeGrammarIds, RemapEntityIdForcing) {
  const RemapCase cases[] = {
      {"Nothing", -1, -1, MakeEntityId(12, 1, 2), MakeEntityId(12, 1, 2)},
      {"Modeno", -1, 5, MakeEntityId(12, 1, 2), MakeEntityId(12, 1, 5)},
      {"Mode", 2, -1, MakeEntityId(12, 1, 2), MakeEntityId(12, 2, 2)},
      {"Both", 2, 1, MakeEntityId(12, 1, 2), MakeEntityId(12, 2, 1)},
      {"HiddenKept", -1, 5, MakeEntityId(12, 1, 2) | kIdDelBit, MakeEntityId(12, 1, 5) | kIdDelBit},
      {"ZeroStays", 2, 5, 0, 0},
  };
  // The forcing is kept in the DbFile, so an empty one that was never opened is enough to test it.
  DbFile forced{};
  for (const RemapCase& c : cases) {
    // The second argument selects the operation: -1 switches forcing off, 2 forces the mode, 3
    // forces the modeno, and 0 applies what is set to the id behind the pointer. Switching off
    // first keeps one case from leaking into the next.
    RemapEntityId(&forced, -1, 0);
    if (c.forceMode >= 0) RemapEntityId(&forced, 2, c.forceMode);
    if (c.forceModeno >= 0) RemapEntityId(&forced, 3, c.forceModeno);
    EntityId id = c.in;
    EXPECT_EQ(RemapEntityId(&forced, 0, &id), 0);
    EXPECT_EQ(id, c.out) << c.name;
  }
  // Values read through the value reader pass the file's forcing too, and
  // another file keeps its own (none).
  DbFile* file = OpenText("N4200000c\nN0000000000000000\n");
  ASSERT_NE(file, nullptr);
  RemapEntityId(file, 3, 5);
  // Needs a name of its own: under the default name it would overwrite the text of `file`, which
  // is still open.
  DbFile* other = OpenText("N4200000c\n", "other.mdn");
  ASSERT_NE(other, nullptr);
  char line[kDbLineSize] = "";
  char otherLine[kDbLineSize] = "";
  EntityId unforced = 1;
  ASSERT_EQ(ReadDbValue(other, otherLine, kDbCodeN, &unforced), 0);
  EXPECT_EQ(unforced, MakeEntityId(12, 1, 2));
  CloseDbFile(other);
  // Starts at 1, so that the zero read from the second line can be told from a variable that was
  // never written.
  EntityId id = 1;
  ASSERT_EQ(ReadDbValue(file, line, kDbCodeN, &id), 0);
  EXPECT_EQ(id, MakeEntityId(12, 1, 5));
  ASSERT_EQ(ReadDbValue(file, line, kDbCodeN, &id), 0);
  EXPECT_EQ(id, 0u);
  CloseDbFile(file);
}

// Reading a whole file switches any forcing of the file off first.
TEST_F(storeGrammarIds, WholeFileReadsAreNotForced) {
  DbFile* file = OpenText("ES\nN4200000c\nC" + std::string(GetTypeClassName(10)) + "\nEE\nNE\n");
  ASSERT_NE(file, nullptr);
  // If this forcing survived, the entity would come out with modeno 9 instead of the 2 from "N42".
  RemapEntityId(file, 3, 9);
  ASSERT_EQ(ReadDbEntities(file, &chain_), 0);
  CloseDbFile(file);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(EntityIdOf(*chain_), MakeEntityId(12, 1, 2));
}

// ---------------------------------------------------------------------------
// The value reader.

struct ValueCase {
  const char* line;
  int32_t code;
  double expected;  // as a number; texts compared separately
  DbStatus status;
};

using storeGrammarValues = GrammarFixture;

TEST_F(storeGrammarValues, NumbersAndTags) {
  // The limits are tried from both sides. "I4294967297" would become 1 if simply cut to 32 bits,
  // so it has to be refused. DBL_MAX rounded to 15 digits lies just above DBL_MAX; that text is
  // brought back to it, while the next 15-digit value is an error. Numbers below DBL_MIN are
  // raised to it, as 1e-310, unless they underflow to zero, as 1e-400.
  const ValueCase cases[] = {
      // A number must be the whole text after its tag and fit its field.
      {"I--5", kDbCodeI, 0, kStReadDbValueNotANumber},
      {"I1-2", kDbCodeI, 0, kStReadDbValueNotANumber},
      {"I 4 2x", kDbCodeI, 0, kStReadDbValueNotANumber},
      {"I", kDbCodeI, 0, kStReadDbValueNotANumber},
      {"I4294967297", kDbCodeI, 0, kStReadDbValueOutOfRange},
      {"I2147483648", kDbCodeI, 0, kStReadDbValueOutOfRange},
      {"I-2147483649", kDbCodeI, 0, kStReadDbValueOutOfRange},
      {"I12345678901234567890", kDbCodeI, 0, kStReadDbValueOutOfRange},
      {"I-2147483648", kDbCodeI, -2147483648.0, 0},
      {"I2147483647", kDbCodeI, 2147483647.0, 0},
      {"I-0", kDbCodeI, 0, 0},
      {"I+7", kDbCodeI, 7, 0},
      {"R.5", kDbCodeR, 0.5, 0},
      {"R-1.5e2", kDbCodeR, -150, 0},
      {"R2.5E-1", kDbCodeR, 0.25, 0},
      {"R1e+300", kDbCodeR, 1e300, 0},
      {"R1e-300", kDbCodeR, 1e-300, 0},
      {"R-0", kDbCodeR, 0, 0},
      {"R1.7976931348623157e+308", kDbCodeR, DBL_MAX, 0},
      {"R-1.79769313486232e+308", kDbCodeR, -DBL_MAX, 0},  // as "%.15g" writes it
      {"R1.79769313486233e+308", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R1e400", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R-1e400", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R1e999", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"Rnan", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R-nan", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"Rinf", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R-INF", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R1.#INF", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"R-1.#IND", kDbCodeR, 0, kStReadDbValueNotFinite},
      {"Rxyz", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R1.5x", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R.", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R1e", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R 1.5", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R1.5 ", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R0x10", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R1,5", kDbCodeR, 0, kStReadDbValueNotANumber},
      {"R1e-310", kDbCodeR, DBL_MIN, 0},
      {"R-1e-310", kDbCodeR, -DBL_MIN, 0},
      {"R1e-400", kDbCodeR, 0, 0},  // underflows to zero
      {"R0e400", kDbCodeR, 0, 0},
      {"R$$$", kDbCodeR, 0, 0},
      {"R0.333333333333333", kDbCodeR, 0.333333333333333, 0},
      {"X1A", kDbCodeX, 26, 0},
      {"N0000001a", kDbCodeX, 26, 0},
      {"Xffffffff", kDbCodeX, 4294967295.0, 0},
      {"X0000000001", kDbCodeX, 1, 0},  // leading zeros do not count
      {"X100000000", kDbCodeX, 0, kStReadDbValueOutOfRange},
      {"N8000000000000001", kDbCodeX, 1, 0},  // an id line keeps its low word
      {"X-1", kDbCodeX, 0, kStReadDbValueNotANumber},
      {"X0x1", kDbCodeX, 0, kStReadDbValueNotANumber},
      {"X", kDbCodeX, 0, kStReadDbValueNotANumber},
      {"X1g", kDbCodeX, 0, kStReadDbValueNotANumber},
      {"I5", kDbCodeR, 0, kStReadDbValueWrongTag},
      {"R5", kDbCodeI, 0, kStReadDbValueWrongTag},
      {"T5", kDbCodeX, 0, kStReadDbValueWrongTag},
      {"X5", kDbCodeN, 0, kStReadDbValueWrongTag},
  };
  for (const ValueCase& c : cases) {
    DbFile* file = OpenText(std::string(c.line) + "\n");
    ASSERT_NE(file, nullptr);
    char line[kDbLineSize] = "";
    double value = 0;
    DbStatus s;
    // The destination must have the type that goes with the code: double for R, int32_t for I,
    // uint32_t for X. A double holds each 32-bit value exactly, so the results can be compared in
    // one variable.
    if (c.code == kDbCodeR) {
      s = ReadDbValue(file, line, c.code, &value);
    } else {
      uint32_t u = 0;
      int32_t i = 0;
      s = c.code == kDbCodeI ? ReadDbValue(file, line, c.code, &i) : ReadDbValue(file, line, c.code, &u);
      value = c.code == kDbCodeI ? static_cast<double>(i) : static_cast<double>(u);
    }
    EXPECT_EQ(s, c.status) << c.line;
    // After an error the destination is not checked; the status alone counts. The comparison
    // treats -0 and 0 as equal, which the "R-0" case relies on.
    if (s == 0) {
      EXPECT_DOUBLE_EQ(value, c.expected) << c.line;
    }
    CloseDbFile(file);
  }
}

TEST_F(storeGrammarValues, WrongTagIsWrittenToStderr) {
  DbFile* file = OpenText("ES\nI5\n");
  char line[kDbLineSize] = "";
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  // Empties the buffer that still holds "ES", so ReadDbValue starts as it does in a handler.
  line[0] = '\0';
  double value = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeR, &value), kStReadDbValueWrongTag);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Db0698:stat=d0698100 line=3 buf=[I5]\n");
  CloseDbFile(file);
}

// Once the end marker is met it stays: every later value keeps its default.
TEST_F(storeGrammarValues, EndMarkerStaysPending) {
  DbFile* file = OpenText("I7\nSE\nI8\n");
  char line[kDbLineSize] = "";
  // -1 appears nowhere in the file, so a value that stays -1 was not written.
  int32_t a = -1, b = -1, c = -1;
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeI, &a), 0);
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeI, &b), 0);
  // "I8" is the next line of the file but is not taken: `line` still holds "SE", and ReadDbValue
  // does not read past a pending marker.
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeI, &c), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
  EXPECT_STREQ(line, "SE");
  // At the end of the file too.
  char fresh[kDbLineSize] = "";
  // A direct line read does not look at the marker, so it takes "I8". The value read after it runs
  // into the end of the file, which also returns 0 and leaves `c` as it was.
  EXPECT_EQ(ReadDbLine(fresh, sizeof fresh, file), 0);
  EXPECT_EQ(ReadDbValue(file, fresh, kDbCodeI, &c), 0);
  EXPECT_EQ(c, -1);
  CloseDbFile(file);
}

TEST_F(storeGrammarValues, EndMarkersByGeneration) {
  DbFile* file = OpenText("");
  EXPECT_EQ(IsDbEndMarker("SE", file), 1);
  // Two characters are enough to recognise the marker. The result 1 means the end of the block, 2
  // the start of a nested section and 0 an ordinary line.
  EXPECT_EQ(IsDbEndMarker("SEx", file), 1);
  EXPECT_EQ(IsDbEndMarker("NS", file), 2);
  EXPECT_EQ(IsDbEndMarker("DE", file), 0);
  EXPECT_EQ(IsDbEndMarker("R1", file), 0);
  // Setting the field by hand reaches the rules of the other generations without a file of each.
  // "SE" ends a block in generation 2 but not in generation 1.
  file->version = 1;
  EXPECT_EQ(IsDbEndMarker("DE", file), 1);
  EXPECT_EQ(IsDbEndMarker("END DATA", file), 1);
  EXPECT_EQ(IsDbEndMarker("SE", file), 0);
  file->version = 3;
  EXPECT_EQ(IsDbEndMarker("R1", file), kStIsDbEndMarkerBadVersion);
  // Put back, so that the file is closed as the generation it was opened as.
  file->version = 2;
  CloseDbFile(file);
}

TEST_F(storeGrammarValues, TextsAreCutToTheirField) {
  // "日本語" in EUC-JP: six bytes, never cut inside a character.
  DbFile* file = OpenText("T\xC6\xFC\xCB\xDC\xB8\xEC\nTabcdef\n");
  // Leaves room for five bytes and the terminator. The first text has three characters of two
  // bytes; five bytes would split the third, so four are kept. The plain text uses the full five.
  char small[6];
  char line[kDbLineSize] = "";
  ASSERT_EQ(ReadDbValue(file, line, kDbCodeT, small, sizeof small), 0);
  EXPECT_STREQ(small, "\xC6\xFC\xCB\xDC");
  ASSERT_EQ(ReadDbValue(file, line, kDbCodeT, small, sizeof small), 0);
  EXPECT_STREQ(small, "abcde");
  // Both lines are used up by now, so these two results come from the destination: one has no
  // room, the other is a number where a text is wanted.
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeT, small, 0), kStReadDbValueBadDestination);
  double d = 0;
  EXPECT_EQ(ReadDbValue(file, line, kDbCodeT, &d), kStReadDbValueBadDestination);
  CloseDbFile(file);
}

TEST_F(storeGrammarValues, WrittenForms) {
  const std::string path = Path("values.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_NE(out, nullptr);
  WriteDbValue(out, kDbCodeI, -5);
  WriteDbValue(out, kDbCodeR, 0.1);
  WriteDbValue(out, kDbCodeR, 1e300);
  WriteDbValue(out, kDbCodeX, 0xabcdu);
  // A negative int goes out as its 32-bit pattern, eight times "f".
  WriteDbValue(out, kDbCodeX, -1);
  // The size of the number decides the form, not the type passed in: 0x7fffff still takes 8
  // digits, and 0x800000, given as 32 bits, takes 16.
  WriteDbValue(out, kDbCodeN, uint64_t{0x7fffff});
  WriteDbValue(out, kDbCodeN, 0x800000u);
  // The parameter code writes the placeholder and drops the value, so 3.5 does not appear in the
  // file.
  WriteDbValue(out, kDbCodeParameter, 3.5);
  WriteDbValue(out, kDbCodeT, "text");
  WriteDbValue(out, kDbCodeT, static_cast<const char*>(nullptr));
  const char field[4] = {'a', 'b', 'c', 'd'};  // no terminator in the field
  // The size bounds the text, so a field filled to its last byte is written without reading beyond
  // it.
  WriteDbValue(out, kDbCodeT, field, sizeof field);
  // A value that does not go with its code, or an unknown code, gives -1 and leaves no partial
  // line: the body compared below ends with "Tabcd".
  EXPECT_EQ(WriteDbValue(out, kDbCodeI, "text"), -1);
  EXPECT_EQ(WriteDbValue(out, kDbCodeI, 1.5), -1);
  EXPECT_EQ(WriteDbValue(out, 9, 1), -1);
  ASSERT_EQ(CloseDbFile(out), 0);
  EXPECT_EQ(ReadAll(path).substr(128),
            "I-5\nR0.1\nR1e+300\nXabcd\nXffffffff\nN007fffff\nN0000000000800000\nR$$$\nTtext\nT\nTabcd\n");
}

TEST_F(storeGrammarValues, TextsWithLineFeedsOrTooLongAreCutAfterABox) {
  RecordingMessages messages;
  const std::string path = Path("texts.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  WriteDbValue(out, kDbCodeT, "one\ntwo");
  // 1019 bytes and two characters of two bytes make 1023. Only the first of the two fits, so the
  // line is cut to 1021 bytes and not in the middle of a character.
  std::string longText(1019, 'a');
  longText += "\xC6\xFC\xCB\xDC";  // a two-byte character across the limit
  WriteDbValue(out, kDbCodeT, longText.c_str());
  ASSERT_EQ(CloseDbFile(out), 0);
  const std::string body = ReadAll(path).substr(128);
  EXPECT_EQ(body, "Tone\nT" + std::string(1019, 'a') + "\xC6\xFC\n");
  // One box for each text that was cut, in the order written.
  const auto boxes = messages.BoxTextsUtf8();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "改行コード(\\n)を含んだ文字列を登録しようとしています。");
  EXPECT_EQ(messages.Boxes()[0].caption, Jp("システムエラー"));
  // The cut line still reads back whole.
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  char line[kDbLineSize] = "";
  char text[kDbLineSize];
  ASSERT_EQ(ReadDbValue(in, line, kDbCodeT, text, sizeof text), 0);
  line[0] = '\0';
  ASSERT_EQ(ReadDbValue(in, line, kDbCodeT, text, sizeof text), 0);
  EXPECT_EQ(std::strlen(text), 1021u);
  // The tag, 1021 bytes of text and the line feed still fit in one line buffer. Without the cut on
  // writing, the reader could refuse the line.
  EXPECT_FALSE(in->lineTooLong);
  CloseDbFile(in);
}

// ---------------------------------------------------------------------------
// The parameter list of template part files.

using storeGrammarParameters = GrammarFixture;

TEST_F(storeGrammarParameters, CommaValuesInOrder) {
  double v = -1;
  EXPECT_EQ(ReadCommaValue(1, &v), kStReadCommaValueNoList);
  // Operation 0 sets the list and operation 1 takes the next value. Values start behind the first
  // comma, so the first entry is never delivered.
  const char* list = "skipped,1.50,-2.25,3e2";
  ReadCommaValue(0, list);
  for (double expected : {1.5, -2.25, 300.0}) {
    ASSERT_EQ(ReadCommaValue(1, &v), 0);
    EXPECT_EQ(v, expected);
  }
  // The end of the list is reported once and the list is dropped with it, so the next call finds
  // none.
  EXPECT_EQ(ReadCommaValue(1, &v), kStReadCommaValueExhausted);
  EXPECT_EQ(ReadCommaValue(1, &v), kStReadCommaValueNoList);
}

TEST_F(storeGrammarParameters, ParameterModeWritesPlaceholdersAndReadsTheList) {
  Index* e = Make(1, 1, 1);
  const Point p{{1, 2, 3}};
  ASSERT_EQ(AddSubrecords(e, kKindLoc, {&p}), 0);
  Store(e);
  const std::string path = Path("template.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_NE(out, nullptr);
  // Set between opening and writing, since the handler asks the file for its code at each value.
  out->parameterMode = 1;
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  EXPECT_NE(ReadAll(path).find("Cloc\nR$$$\nR$$$\nR$$$\nSE\n"), std::string::npos);

  // The empty entry before the first comma is the one that gets passed over, so the three numbers
  // go to x, y and z in turn. The placeholders in the file supply no values.
  ReadCommaValue(0, ",10.00,20.00,30.00");
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  in->parameterMode = 1;
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  CloseDbFile(in);
  Point read{};
  ASSERT_EQ(GetSubrecord(chain_, kKindLoc, 1, &read), 0);
  EXPECT_EQ(read.v[0], 10);
  EXPECT_EQ(read.v[2], 30);

  // An exhausted list fails the read.
  FreeEntityChain(chain_);
  chain_ = nullptr;
  // One value for the three numbers of the location: the first read succeeds and the second finds
  // the list at its end.
  ReadCommaValue(0, ",1");
  in = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  in->parameterMode = 1;
  ::testing::internal::CaptureStderr();
  // The entity was not finished, so it must not reach `chain_`, as checked below. Stderr is
  // captured to keep the report of this expected failure out of the test output.
  EXPECT_EQ(ReadDbEntities(in, &chain_), kStReadCommaValueExhausted);
  ::testing::internal::GetCapturedStderr();
  CloseDbFile(in);
  EXPECT_EQ(chain_, nullptr);
}

// ---------------------------------------------------------------------------
// Cancel through the progress bar, in both directions.

using storeGrammarCancel = GrammarFixture;

TEST_F(storeGrammarCancel, EscStopsAWriteAndTheFileDoesNotLoad) {
  for (int i = 1; i <= 50; ++i) {
    Index* e = Make(static_cast<uint64_t>(i), 1, 1);
    EXPECT_EQ(AddSubrecords(e, kKindString, {"s"}), 0);
    Store(e);
  }
  RecordingMessages messages;
  SetDbMater(1);
  SBarStartProgress(0, 50, 0);
  messages.EscAtProgressStep(10);
  const std::string path = Path("cancel.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  // 1 means cancelled, as distinct from 0 for success and from the error statuses.
  EXPECT_EQ(WriteDbSection(out), 1);
  SBarEndProgress();
  ASSERT_EQ(CloseDbFile(out), 0);
  EXPECT_EQ(messages.ProgressSteps(), 10);
  const std::string body = ReadAll(path);
  // A cancelled write leaves out the closing "NE". That is what lets the load further down
  // recognise the file as incomplete; with the marker it would pass for a small drawing.
  EXPECT_EQ(body.find("NE\n"), std::string::npos);
  SetDbMater(0);

  // The cut file is an error when loaded, not ten entities.
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  EXPECT_EQ(LoadDbEntities(in), kStReadDbSectionNoEnd);
  CloseDbFile(in);
}

TEST_F(storeGrammarCancel, EscStopsARead) {
  for (int i = 1; i <= 50; ++i) {
    Index* e = Make(static_cast<uint64_t>(i), 1, 1);
    EXPECT_EQ(AddSubrecords(e, kKindString, {"s"}), 0);
    Store(e);
  }
  const std::string path = Path("full.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'w');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  // Empties the store, clears the index of the context and selects the context again, so the
  // entities just written are gone before the file is read.
  ResetStoreState();
  db_.EntityIndex.RemoveAll();
  SetCurrentStore(&db_);

  RecordingMessages messages;
  SetDbMater(1);
  SBarStartProgress(0, 1000, 0);
  messages.EscAtProgressStep(5);
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  EXPECT_EQ(ReadDbEntities(in, &chain_), 1);
  SBarEndProgress();
  CloseDbFile(in);
  int n = 0;
  for (Index* e = chain_; e; e = e->next) ++n;
  // The cancel comes at the fifth step, and the entity of that step is not added. The four before
  // it stay in the chain although the read was stopped.
  EXPECT_EQ(n, 4);
}

// ---------------------------------------------------------------------------
// Mark and rollback of the current store.

using storeGrammarMark = GrammarFixture;

TEST_F(storeGrammarMark, RollbackRestoresTheMarkedStore) {
  Store(Make(1, 1, 1));
  Store(Make(2, 1, 1));
  // Store does not maintain the number table. Without this the commit below would not continue at
  // 3.
  RebuildMaxNumberTable();
  Index* marked = CurrentStore().StoreHead;
  // Operation 0 sets the mark, operation 1 goes back to it.
  MarkOrRollbackStore(0);

  // Number 0 asks the commit to assign one. Numbers 1 and 2 are taken for this mode and modeno, so
  // it becomes 3.
  Index* added = Make(0, 1, 1);
  ASSERT_EQ(CommitEntity(added, kCommitAdd), 0);
  // The copy is committed under the number of entity 1, so the original is flagged as deleted and
  // points to its newer version. The rollback has to undo both, which the checks on `first` look
  // at.
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(MakeEntityId(1, 1, 1), &copy), 0);
  ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 3);

  EXPECT_EQ(MarkOrRollbackStore(1), 0);
  EXPECT_EQ(CurrentStore().StoreHead, marked);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 2);
  EXPECT_EQ(IndexMapFind(MakeEntityId(3, 1, 1)), nullptr);
  Index* first = IndexMapFind(MakeEntityId(1, 1, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->flags & kFlagsDelBit, 0u);
  EXPECT_EQ(first->newer, nullptr);
  EXPECT_EQ(db_.EntityIndex.Count(), 2u);
}

TEST_F(storeGrammarMark, RollbackRightAfterMarkRebuildsNumbersOnly) {
  Store(Make(5, 1, 1));
  MarkOrRollbackStore(0);
  // Still 0, because neither Store nor the mark touches the table. The rollback then fills it from
  // the entities in the store, even though there is nothing to remove.
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 0);
  MarkOrRollbackStore(1);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 5);
  EXPECT_EQ(CurrentStore().StoreHead->next, nullptr);
}

TEST_F(storeGrammarMark, MarkOfAnEmptyStoreRollsBackToEmpty) {
  EXPECT_EQ(MarkOrRollbackStore(1), 0);  // no mark: nothing
  EXPECT_EQ(MarkOrRollbackStore(0), 0);
  Index* e = Make(1, 1, 1);
  InsertEntityChain(e);
  ASSERT_EQ(CurrentStore().StoreHead, e);
  EXPECT_EQ(MarkOrRollbackStore(1), 0);
  // A mark on an empty store is still a mark: rolling back to it removes the entity from both the
  // store and the index.
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(db_.EntityIndex.Count(), 0u);
}

// ---------------------------------------------------------------------------

TEST(storeGrammarProgress, DotsEveryHundredAndCircleEveryThousand) {
  // This test has no fixture, so it resets the layer before and after itself. The progress counter
  // would otherwise carry over between tests.
  ResetStoreLayer();
  ::testing::internal::CaptureStderr();
  ShowProgressDots(1);  // off: nothing
  // 0 switches the signs on, 1 counts one step and -1 switches them off.
  ShowProgressDots(0);
  for (int i = 0; i < 2100; ++i) ShowProgressDots(1);
  ShowProgressDots(-1);
  for (int i = 0; i < 100; ++i) ShowProgressDots(1);
  // 2100 steps give 21 signs: nine dots and a circle at 1000, the same again up to 2000, and one
  // dot at 2100. The 100 steps after switching off add nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), ".........o.........o.");
  ResetStoreLayer();
}

}  // namespace
