// The older read-only store forms: generation 1 ("START ENTITY" / "ES"
// blocks, its value forms, nested chains) and generation 0 (the dump form:
// entity lines and record lines), with damaged and hostile files.
#include "store/old_forms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "store/class_table.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/layer_reset.h"
#include "store/primitives.h"
#include "store/read_failure.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

// Every test writes its text to a file in a folder of its own, reads it through the normal open
// and read calls, and inspects the chain left in chain_. The store layer is reset on both sides of
// a test because UnrecognisedEntityCount and the current store are global, and the tests compare
// them with exact values.
class OldFormsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStoreLayer();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer. folder_ is
    // set only after it has succeeded; when it fails, TearDown still runs, with an empty folder_
    // for which remove_all removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-oldforms-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Reads that end with an error also leave entities in chain_, so the chain is freed here for
    // all outcomes and no test has to do it.
    FreeEntityChain(chain_);
    ResetStoreLayer();
    // With an error_code, remove_all reports a failure in ec instead of throwing. The code is
    // ignored, so a folder that cannot be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Writes the text over any earlier old.db and opens it for reading. The caller must close the
  // returned file with CloseDbFile.
  DbFile* Open(const std::string& text) {
    const std::string path = folder_ + "/old.db";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before OpenDbFile looks at it. A named stream could still hold the text in its buffer.
    // Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return OpenDbFile(path.c_str(), 'r');
  }
  // Reads a whole text into chain_ through the generation dispatch.
  DbStatus Read(const std::string& text, int32_t generation) {
    // ASSERT macros need a function returning void, so a file that does not open is reported by
    // EXPECT and then left with -1.
    DbFile* file = Open(text);
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    // Checked before the read: a text whose first line selects another generation would otherwise
    // run through the wrong reader, and the test would prove nothing about the old form.
    EXPECT_EQ(GetDbFileVersion(file), generation);
    const DbStatus s = ReadDbEntities(file, &chain_);
    CloseDbFile(file);
    return s;
  }
  // The n-th entity in the order read (1 = oldest).
  Index* Nth(int n) const {
    // New entities go to the head, so the oldest is the tail and later ones are reached through
    // prev. With two entities read, Nth(1) is the tail and Nth(2) is one step on, which is chain_
    // itself. The test of e ends the walk at null.
    Index* e = GetChainTail(chain_);
    for (int i = 1; e && i < n; ++i) e = e->prev;
    return e;
  }
  // Returns the first subrecord of the kind. A null entity gives null, so a missing entity shows
  // up in the caller's ASSERT_NE instead of being dereferenced here.
  static const SubrecordNode* Node(const Index* e, int32_t kind) {
    return e ? FindNthSubrecord(e->firstSubrecord, kind, 1) : nullptr;
  }

  // Head of the entities read, which is the one read last. The fixture owns the chain and frees it
  // in TearDown.
  Index* chain_ = nullptr;
  std::string folder_;
};

// Counts from the given entity along next, so it must be given the head to count a whole chain.
// Null gives 0, which the cases that keep no entity rely on. Members of nested chains are not
// counted.
int ChainCount(const Index* e) {
  int n = 0;
  for (; e; e = e->next) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Generation 1.

using storeOldFormsV1 = OldFormsFixture;

// The long block words and the short value letters may be mixed in one block: the first coordinate
// is written "REAL 1.5", the other two "R2" and "R3".
TEST_F(storeOldFormsV1, LongFormEntityWithRealLine) {
  const std::string text =
      "START ENTITY\nTYPE system.0\nN00000005\nL3\nS1\nEND HEADER\n"
      "START SUBRECORD\nTYPE loc\nDS\nREAL 1.5\nR2\nR3\nDE\nEND SUBRECORD\n";
  ASSERT_EQ(Read(text, 1), 0);
  ASSERT_EQ(ChainCount(chain_), 1);
  // N00000005 has no bits set above the number, so the full id is simply 5.
  EXPECT_EQ(EntityIdOf(*chain_), 5u);
  EXPECT_EQ(chain_->classNo, 1);
  EXPECT_EQ(chain_->layer, 3);
  EXPECT_EQ(chain_->stat, 1);
  Vec3Record loc{};
  ASSERT_EQ(GetSubrecord(chain_, kKindLoc, 1, &loc), 0);
  EXPECT_EQ(loc.v[0], 1.5);
  EXPECT_EQ(loc.v[1], 2.0);
  EXPECT_EQ(loc.v[2], 3.0);
}

// A file beginning directly with "ES" is read from its first line; a block
// with fewer values keeps 0 in the rest, one with more skips the extra ones;
// the entity read last is the head.
TEST_F(storeOldFormsV1, ShortFormEntitiesInOrder) {
  const std::string text =
      "ES\nCsystem.0\nN00000001\nL2\nEH\nSS\nCloc\nDS\nR7\nDE\nSE\n"
      "ES\nCsystem.0\nN00000002\nEH\nSS\nCloc\nDS\nR8\nR9\nR10\nR11\nDE\nSE\nSS\nCint\nDS\nI4\nDE\nSE\n";
  ASSERT_EQ(Read(text, 1), 0);
  ASSERT_EQ(ChainCount(chain_), 2);
  EXPECT_EQ(EntityIdOf(*chain_), 2u);
  Vec3Record first{}, second{};
  ASSERT_EQ(GetSubrecord(Nth(1), kKindLoc, 1, &first), 0);
  ASSERT_EQ(GetSubrecord(Nth(2), kKindLoc, 1, &second), 0);
  EXPECT_EQ(first.v[0], 7.0);
  EXPECT_EQ(first.v[1], 0.0);
  EXPECT_EQ(first.v[2], 0.0);
  EXPECT_EQ(second.v[0], 8.0);
  EXPECT_EQ(second.v[2], 10.0);
  // The int subrecord follows the loc block with one value too many. Finding 4 here shows that
  // skipping R11 left the reader at the right line for the next subrecord.
  int32_t n = 0;
  ASSERT_EQ(GetSubrecord(Nth(2), kKindInt, 1, &n), 0);
  EXPECT_EQ(n, 4);
}

// A type name of a variant row gives the row's class and variant, so the
// entity is written back under the same name.
TEST_F(storeOldFormsV1, VariantTypeTakesClassAndVariant) {
  // The expected class and variant are taken from the class table, not written as fixed numbers.
  // The lower bound stops the test early if the name is unknown or its type number is under 100,
  // before the comparisons below could lose their meaning.
  const int type = FindTypeByName("kan.1");
  ASSERT_GE(type, 100);
  ASSERT_EQ(Read("ES\nCkan.1\nN00000003\nEH\n", 1), 0);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->classNo, GetClassBaseType(type));
  EXPECT_EQ(chain_->variant, GetTypeVariant(type));
  // The name is looked up from the entity alone, so this fails if either the class or the variant
  // was stored wrongly.
  EXPECT_STREQ(GetEntityClassName(chain_), "kan.1");
}

// An entity of an unknown type is counted and dropped with its subrecords;
// they do not land on the entity before it.
TEST_F(storeOldFormsV1, UnknownTypeIsSkippedWithItsSubrecords) {
  // The dropped entity stands between two good ones. Its I9 would show on the first entity if only
  // the header were skipped, and I3 on the last shows that reading resumes at the next "ES".
  const std::string text =
      "ES\nCsystem.0\nN00000001\nEH\n"
      "ES\nCnosuch.0\nN00000002\nEH\nSS\nCint\nDS\nI9\nDE\nSE\n"
      "ES\nCsystem.0\nN00000003\nEH\nSS\nCint\nDS\nI3\nDE\nSE\n";
  ASSERT_EQ(Read(text, 1), 0);
  EXPECT_EQ(UnrecognisedEntityCount, 1);
  ASSERT_EQ(ChainCount(chain_), 2);
  EXPECT_EQ(Nth(1)->firstSubrecord, nullptr);
  int32_t n = 0;
  ASSERT_EQ(GetSubrecord(Nth(2), kKindInt, 1, &n), 0);
  EXPECT_EQ(n, 3);
}

// An unknown subrecord name is an error, unlike an unknown entity type, which is only counted. The
// second "ES" is therefore not read.
TEST_F(storeOldFormsV1, UnknownSubrecordNameEndsTheRead) {
  const std::string text =
      "ES\nCsystem.0\nN00000001\nEH\nSS\nCint\nDS\nI1\nDE\nSE\nSS\nCnosuch\nDS\nI2\nDE\nSE\n"
      "ES\nCsystem.0\nN00000002\nEH\n";
  // The failure is reported on stderr. The capture has to be ended by GetCapturedStderr before the
  // next one may start, so it encloses just the read.
  testing::internal::CaptureStderr();
  const DbStatus s = Read(text, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s, kStReadV1SubrecordUnknownName);
  // The report must name the status in hex and quote the offending line as it stood in the file,
  // with its leading "C".
  EXPECT_NE(err.find("Db0078:stat=d0078100"), std::string::npos) << err;
  EXPECT_NE(err.find("buf=[Cnosuch]"), std::string::npos) << err;
  // The entity read before the failure stays, with its good subrecord.
  ASSERT_EQ(ChainCount(chain_), 1);
  // The int subrecord was complete before the unknown name came, so it is not taken back with the
  // failure.
  EXPECT_EQ(CountSubrecords(chain_, kKindInt), 1);
}

// A later name that the dictionary does not know keeps the kind chosen
// before it in the same block.
TEST_F(storeOldFormsV1, LaterUnknownNameKeepsTheKind) {
  // The unknown name is an error only while the block has no kind yet. Here loc was chosen first,
  // so R4 becomes its first coordinate.
  ASSERT_EQ(Read("ES\nCsystem.0\nEH\nSS\nTYPE loc\nTYPE nosuch\nDS\nR4\nDE\nSE\n", 1), 0);
  ASSERT_NE(chain_, nullptr);
  Vec3Record loc{};
  ASSERT_EQ(GetSubrecord(chain_, kKindLoc, 1, &loc), 0);
  EXPECT_EQ(loc.v[0], 4.0);
}

// An int subrecord is given a real value. The status of the value reader must come out of
// ReadDbEntities unchanged, not replaced by one of the entity level, and the entity begun before
// the failure stays in the chain.
TEST_F(storeOldFormsV1, HandlerFailureIsPassedOn) {
  testing::internal::CaptureStderr();
  const DbStatus s = Read("ES\nCsystem.0\nEH\nSS\nCint\nDS\nR5\nDE\nSE\n", 1);
  // The text is not needed, but the call is: it ends the capture.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s, kStReadDbValueWrongTag);
  EXPECT_EQ(ChainCount(chain_), 1);
}

// A nested chain between a primitive's last value and its "DE": its
// members belong to the primitive, and its "NE" does not end the file.
TEST_F(storeOldFormsV1, NestedChainBelongsToThePrimitive) {
  // Holds all twelve values of a pline but deliberately no "DE", so that the nested chain can be
  // put between the last value and the end of the data. X3, the second value, is its col.
  const std::string pline = "SS\nCpline\nDS\nX0\nX3\nX0\nR0\nR0\nR0\nR1\nR1\nR1\nX0\nX0\nX0\n";
  // The child carries the same number as its parent, which must not make the two collide. After
  // "NE" come the "DE" and "SE" that close the parent's pline.
  const std::string text = "ES\nCsystem.0\nN00000001\nEH\n" + pline +
                           "NS\nES\nCsystem.0\nN00000001\nEH\nSS\nCstring\nDS\nTchild\nDE\nSE\nNE\nDE\nSE\n"
                           "ES\nCsystem.0\nN00000002\nEH\nSS\nCstring\nDS\nSTRING after it\nDE\nSE\n";
  ASSERT_EQ(Read(text, 1), 0);
  // Two is the telling count: a child linked into the outer chain would make three, and an "NE"
  // taken for the end of the file would leave one.
  ASSERT_EQ(ChainCount(chain_), 2);
  const SubrecordNode* node = Node(Nth(1), kKindPline);
  ASSERT_NE(node, nullptr);
  const auto* line = static_cast<const PLine*>(node->data);
  EXPECT_EQ(line->col, 3);
  ASSERT_NE(line->children, nullptr);
  EXPECT_EQ(ChainCount(line->children), 1);
  EXPECT_STREQ(static_cast<const char*>(Node(line->children, kKindString)->data), "child");
  EXPECT_STREQ(static_cast<const char*>(Node(Nth(2), kKindString)->data), "after it");
}

// Value forms of generation 1, each read as the only value of a subrecord.
struct V1ValueCase {
  // Also the last part of the test's name, so it has to be unique in the suite and made of
  // letters, digits and underscores.
  const char* name;
  // Used twice: as the type name written into the file and to look up the kind of the node
  // expected.
  const char* kind;
  const char* line;
  // Gets the node only after the test has found that it exists, so it may use n->data at once.
  std::function<void(const SubrecordNode*)> check;
  // gtest finds this by argument-dependent look-up. Without it a failing case would be shown as
  // the raw bytes of the struct.
  friend void PrintTo(const V1ValueCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class storeOldFormsV1Values : public OldFormsFixture, public ::testing::WithParamInterface<V1ValueCase> {};

TEST_P(storeOldFormsV1Values, Reads) {
  const V1ValueCase& c = GetParam();
  // Wraps the one line in the smallest complete entity. For "INT 12" the file reads ES, Csystem.0,
  // EH, SS, Cint, DS, INT 12, DE, SE.
  const std::string text = std::string("ES\nCsystem.0\nEH\nSS\nC") + c.kind + "\nDS\n" + c.line + "\nDE\nSE\n";
  ASSERT_EQ(Read(text, 1), 0);
  ASSERT_NE(chain_, nullptr);
  const SubrecordNode* node = Node(chain_, FindSubrecordKind(c.kind));
  ASSERT_NE(node, nullptr);
  c.check(node);
}

// Builds a check that compares the first sizeof(T) bytes of the data with the expected value. T
// must therefore be the type the record stores, which is why the cases spell it out, as in
// Is<uint32_t>(0x1f). The expected value is captured by copy, since the check runs long after this
// call has returned.
template <typename T>
std::function<void(const SubrecordNode*)> Is(T expected) {
  return [expected](const SubrecordNode* n) {
    T value;
    std::memcpy(&value, n->data, sizeof value);
    EXPECT_EQ(value, expected);
  };
}
// Comparing with a std::string compares characters, not pointers. The data must be a text ending
// in a zero byte.
std::function<void(const SubrecordNode*)> IsText(std::string expected) {
  return [expected](const SubrecordNode* n) { EXPECT_EQ(static_cast<const char*>(n->data), expected); };
}

// Each value type appears as a word with blanks and as a single letter. The edges are a word
// without a number, which reads as 0, the lowest int32 value, and hex with and without the "0x"
// prefix. Index values are 32-bit short ids: 0x12 has no flag bits and stays 0x12, while
// 0x41000001 has to be widened by EntityIdFromShort. "-0" equals 0.0, so the sign of zero is not
// tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsV1Values,
    ::testing::Values(V1ValueCase{"IntWithWord", "int", "INT 12", Is<int32_t>(12)},
                      V1ValueCase{"IntNegative", "int", "I-7", Is<int32_t>(-7)},
                      V1ValueCase{"RealWithWord", "real", "REAL -1.5e2", Is<double>(-150.0)},
                      V1ValueCase{"RealPlain", "real", "R.5", Is<double>(0.5)},
                      V1ValueCase{"RealNotClampedAtTheSmallEnd", "real", "R1e-310",
                                  [](const SubrecordNode* n) {
                                    // 1e-310 lies below DBL_MIN and can only be held as a
                                    // subnormal. The two limits tell it from a value flushed to 0
                                    // and from one raised to DBL_MIN.
                                    const double v = *static_cast<const double*>(n->data);
                                    EXPECT_GT(v, 0.0);
                                    EXPECT_LT(v, DBL_MIN);
                                  }},
                      V1ValueCase{"RealWordWithBlanks", "real", "REAL   -0", Is<double>(0.0)},
                      V1ValueCase{"IntWordLimit", "int", "INT -2147483648", Is<int32_t>(INT32_MIN)},
                      V1ValueCase{"RealWordWithoutNumber", "real", "RE", Is<double>(0.0)},
                      V1ValueCase{"TextWithWord", "string", "STRING two words", IsText("two words")},
                      V1ValueCase{"TextPlain", "string", "Tplain", IsText("plain")},
                      V1ValueCase{"HexWithWord", "modelno", "HEX 0x1f", Is<uint32_t>(0x1f)},
                      V1ValueCase{"HexPlain", "modelno", "X2a", Is<uint32_t>(0x2a)},
                      V1ValueCase{"IndexWithWord", "index", "INDEX 0x00000012", Is<uint64_t>(0x12)},
                      V1ValueCase{"IndexShortFormFlags", "index", "INDEX 0x41000001",
                                  Is<uint64_t>(EntityIdFromShort(0x41000001u))},
                      V1ValueCase{"IndexPlain", "index", "N41000001", Is<uint64_t>(EntityIdFromShort(0x41000001u))}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged and hostile generation-1 files: status and entities kept.
struct V1BrokenCase {
  const char* name;
  std::string text;
  DbStatus status;
  // Number of top-level entities left in chain_, counted whether or not the read failed. A failure
  // must keep what was read before it.
  int entities;
  friend void PrintTo(const V1BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class storeOldFormsV1Broken : public OldFormsFixture, public ::testing::WithParamInterface<V1BrokenCase> {};

TEST_P(storeOldFormsV1Broken, ReadsSafely) {
  const V1BrokenCase& c = GetParam();
  // Several cases fail on purpose and report it on stderr. The capture keeps these reports out of
  // the test output.
  testing::internal::CaptureStderr();
  const DbStatus s = Read(c.text, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s, c.status);
  EXPECT_EQ(ChainCount(chain_), c.entities);
}

// One complete entity. In front of the damage it shows that earlier entities are kept; behind it,
// its presence or absence in the count shows whether reading went on.
const std::string kV1Entity = "ES\nCsystem.0\nEH\nSS\nCint\nDS\nI5\nDE\nSE\n";

// Each round opens an entity whose pline gives its twelve values and then starts a nested chain,
// in which the next round's entity stands. Nothing is closed, so the nesting is as deep as depth.
std::string DeeplyNested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "ES\nCsystem.0\nEH\nSS\nCpline\nDS\nX0\nX0\nX0\nR0\nR0\nR0\nR0\nR0\nR0\nX0\nX0\nX0\nNS\n";
  return text;
}

// A file that just ends, in a header, in values or in a nested chain, is no error and its last
// entity counts. In NestedWithoutEnd the complete entity becomes a child, so the count is 1.
// NestedTooDeep also keeps 1, because only the outermost entity is in chain_. OverlongLine stops
// before its second good entity. "INT 2147483648" is one more than an int32 can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsV1Broken,
    ::testing::Values(
        V1BrokenCase{"EndsInHeader", kV1Entity + "ES\nCsystem.0\nN00000002\n", 0, 2},
        V1BrokenCase{"EndsInValues", kV1Entity + "ES\nCsystem.0\nEH\nSS\nCloc\nDS\nR1\n", 0, 2},
        V1BrokenCase{"SubrecordBeforeAnyEntity", "START\nSS\nCint\nDS\nI1\nDE\nSE\n" + kV1Entity, 0, 1},
        V1BrokenCase{
            "NestedWithoutEnd",
            "ES\nCsystem.0\nEH\nSS\nCpline\nDS\nX0\nX0\nX0\nR0\nR0\nR0\nR0\nR0\nR0\nX0\nX0\nX0\nNS\n" + kV1Entity, 0,
            1},
        V1BrokenCase{"NestedTooDeep", DeeplyNested(kMaxChildChainDepth + 5), kStReadDbSectionTooDeep, 1},
        V1BrokenCase{"OverlongLine", kV1Entity + "ES\nC" + std::string(3000, 'x') + "\nEH\n" + kV1Entity,
                     kStReadDbLineTooLong, 1},
        V1BrokenCase{"HexWordWithoutDigits", "ES\nCsystem.0\nEH\nSS\nCmodelno\nDS\nHEX 0x\nDE\nSE\n",
                     kStReadDbValueWrongTag, 1},
        // Values beyond their fields or not numbers at all are refused, in
        // this form as in the current one.
        V1BrokenCase{"RealBeyondRange", "ES\nCsystem.0\nEH\nSS\nCreal\nDS\nR1e400\nDE\nSE\n", kStReadDbValueNotFinite,
                     1},
        V1BrokenCase{"RealWordNotANumber", "ES\nCsystem.0\nEH\nSS\nCreal\nDS\nREAL 1.5x\nDE\nSE\n",
                     kStReadDbValueNotANumber, 1},
        V1BrokenCase{"IntBeyondRange", "ES\nCsystem.0\nEH\nSS\nCint\nDS\nINT 2147483648\nDE\nSE\n",
                     kStReadDbValueOutOfRange, 1},
        V1BrokenCase{"IdNotHex", "ES\nCsystem.0\nEH\nSS\nCindex\nDS\nN4100000z\nDE\nSE\n", kStReadDbValueNotANumber, 1},
        // A body of the current form under a first line that makes it
        // generation 1: an entity header without its closing line, or a
        // section end that closes nothing.
        V1BrokenCase{"CurrentFormEntity", "ES\nN41000001\nCsystem.0\nL1\nSS\nCint\nI5\nSE\nEE\nNE\n",
                     kStReadV1EntitiesOtherForm, 0},
        V1BrokenCase{"CurrentFormSectionEnd", kV1Entity + "NE\n", kStReadV1EntitiesOtherForm, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Generation 0.

using storeOldFormsDump = OldFormsFixture;

// A whole line with its line end, beginning with the word that makes the file generation 0. It is
// a char array, so it must be turned into a std::string before another literal can be added to it.
const char kDumpEntity[] = "entity mode=1 modeno=2 del=0 no=7 layer=3 type=system.0 stat=1\n";

// The words are hex: 105 is 0x105, of which col keeps the low bits and becomes 5. The bit that
// does not fit must not spill into its neighbours, so sty is still 3 and typ 0.
TEST_F(storeOldFormsDump, PointRecordKeepsTheBitsOfItsWords) {
  ASSERT_EQ(Read(std::string(kDumpEntity) + "record size=32 type=ppoint data=1 105 3 1.0 2.0 3.0\n", 0), 0);
  ASSERT_EQ(ChainCount(chain_), 1);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(chain_, kKindPpoint, 1, &p), 0);
  EXPECT_EQ(p.atr, 1);
  EXPECT_EQ(p.col, 5);
  EXPECT_EQ(p.sty, 3);
  EXPECT_EQ(p.typ, 0);
  EXPECT_EQ(p.p[0], 1.0);
  EXPECT_EQ(p.p[1], 2.0);
  EXPECT_EQ(p.p[2], 3.0);
}

struct DumpEntityCase {
  const char* name;
  const char* line;
  EntityId id;
  int32_t layer;
  int32_t stat;
  friend void PrintTo(const DumpEntityCase& c, std::ostream* os) { *os << c.name; }
};

class storeOldFormsDumpEntity : public OldFormsFixture, public ::testing::WithParamInterface<DumpEntityCase> {};

// The lines reach the reader with a line end added, since the cases are written without one.
TEST_P(storeOldFormsDumpEntity, Fields) {
  const DumpEntityCase& c = GetParam();
  ASSERT_EQ(Read(std::string(c.line) + "\n", 0), 0);
  ASSERT_EQ(ChainCount(chain_), 1);
  EXPECT_EQ(EntityIdOf(*chain_), c.id);
  EXPECT_EQ(chain_->layer, c.layer);
  EXPECT_EQ(chain_->stat, c.stat);
  // The cases name either "system.0" or plain "system"; both must give class 1.
  EXPECT_EQ(chain_->classNo, 1);
}

// A missing stat reads as 0. The number 4294967295 has all 32 bits set and is cut to
// kIdNumberMask. In WideFieldsCut each field keeps only its low bits: mode 7 becomes 3, modeno 65
// (64 + 1) becomes 1 and del 2 becomes 0, so the id does not carry the deleted bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsDumpEntity,
    ::testing::Values(DumpEntityCase{"AllFields", "entity mode=1 modeno=2 del=1 no=7 layer=12 type=system.0 stat=2",
                                     MakeEntityId(7, 1, 2) | kIdDelBit, 12, 2},
                      DumpEntityCase{"WithoutStat", "entity mode=0 modeno=0 del=0 no=9 layer=1 type=system.0", 9, 1, 0},
                      DumpEntityCase{"NegativeNumber",
                                     "entity mode=2 modeno=1 del=0 no=4294967295 layer=1 type=system.0",
                                     MakeEntityId(kIdNumberMask, 2, 1), 1, 0},
                      DumpEntityCase{"WideFieldsCut", "entity mode=7 modeno=65 del=2 no=1 layer=1 type=system stat=0",
                                     MakeEntityId(1, 3, 1), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Record forms by kind: each record line read into the entity of
// kDumpEntity, the subrecord checked field by field.
struct DumpRecordCase {
  const char* name;
  // A std::string, not a literal like most of the values, because one mask case builds its line
  // from kModelMaskSize.
  std::string line;
  int32_t kind;
  // Gets the data of the node, not the node itself, once the test has found a subrecord of the
  // expected kind.
  std::function<void(const void*)> check;
  friend void PrintTo(const DumpRecordCase& c, std::ostream* os) { *os << c.name; }
};

class storeOldFormsDumpRecord : public OldFormsFixture, public ::testing::WithParamInterface<DumpRecordCase> {};

TEST_P(storeOldFormsDumpRecord, Reads) {
  const DumpRecordCase& c = GetParam();
  ASSERT_EQ(Read(std::string(kDumpEntity) + c.line + "\n", 0), 0);
  ASSERT_EQ(ChainCount(chain_), 1);
  const SubrecordNode* node = Node(chain_, c.kind);
  ASSERT_NE(node, nullptr);
  c.check(node->data);
}

// The counterpart of Is for checks that get the data directly. T again decides how many bytes are
// compared.
template <typename T>
std::function<void(const void*)> Value(T expected) {
  return [expected](const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    EXPECT_EQ(value, expected);
  };
}

// Number bases differ by kind: color and ploc are decimal and may be negative, while style, index,
// group and the leading words of pline are hex. The values within a line are mostly distinct, so
// that a reader off by one position gives a wrong field.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsDumpRecord,
    ::testing::Values(
        DumpRecordCase{"Loc", "record size=24 type=loc data=1.5 -2 3e1", kKindLoc,
                       [](const void* d) {
                         const auto* r = static_cast<const Vec3Record*>(d);
                         EXPECT_EQ(r->v[0], 1.5);
                         EXPECT_EQ(r->v[1], -2.0);
                         EXPECT_EQ(r->v[2], 30.0);
                       }},
        DumpRecordCase{"Dvec", "record size=16 type=dvec data=4 5", kKindDvec,
                       [](const void* d) { EXPECT_EQ(static_cast<const Vec2Record*>(d)->v[1], 5.0); }},
        DumpRecordCase{"Ploc", "record size=8 type=ploc data=-3 4", kKindPloc,
                       [](const void* d) {
                         EXPECT_EQ(static_cast<const IntPairRecord*>(d)->v[0], -3);
                         EXPECT_EQ(static_cast<const IntPairRecord*>(d)->v[1], 4);
                       }},
        DumpRecordCase{"Color", "record size=4 type=color data=-12", kKindColor, Value<int32_t>(-12)},
        DumpRecordCase{"StyleIsHex", "record size=4 type=style data=1a2", kKindStyle, Value<uint32_t>(0x1a2)},
        DumpRecordCase{"IndexTakesTheLowWord", "record size=8 type=index data=ffffffff", kKindIndex,
                       Value<uint64_t>(0xffffffffu)},
        DumpRecordCase{"Size", "record size=8 type=size data=2.25", kKindSize, Value<double>(2.25)},
        DumpRecordCase{"StringIsTheRestOfTheLine", "record size=1 type=string data=two words ", kKindString,
                       [](const void* d) { EXPECT_STREQ(static_cast<const char*>(d), "two words "); }},
        DumpRecordCase{"Group", "record size=16 type=group data=a b", kKindGroup,
                       [](const void* d) {
                         EXPECT_EQ(static_cast<const GroupLinks*>(d)->next, 0xau);
                         EXPECT_EQ(static_cast<const GroupLinks*>(d)->prev, 0xbu);
                       }},
        DumpRecordCase{"Grid", "record size=72 type=grid data=1 2 3 4 5 6 7 8 9", kKindGrid,
                       [](const void* d) {
                         // The nine values fill the matrix row by row: the fourth is m[1][0] and
                         // the ninth m[2][2].
                         EXPECT_EQ(static_cast<const Mat3Record*>(d)->m[1][0], 4.0);
                         EXPECT_EQ(static_cast<const Mat3Record*>(d)->m[2][2], 9.0);
                       }},
        DumpRecordCase{"MeasureSize", "record size=184 type=measuresize data=1 2 3 4 5 6 7 8 9 10 11", kKindMeasuresize,
                       [](const void* d) {
                         // The line gives eleven values, fewer than the record has fields. A field
                         // without a value, such as extra1, has to be 0.
                         const auto* r = static_cast<const MeasureSizeRecord*>(d);
                         EXPECT_EQ(r->arrow_w, 1.0);
                         EXPECT_EQ(r->dot, 3.0);
                         EXPECT_EQ(r->round, 4.0);
                         EXPECT_EQ(r->text_lr, 9.0);
                         EXPECT_EQ(r->offset_d, 11.0);
                         EXPECT_EQ(r->extra1, 0.0);
                       }},
        DumpRecordCase{"Pline", "record size=72 type=pline data=1ff 2 3 80000 1 2 3 4 5 6", kKindPline,
                       [](const void* d) {
                         // The first word 1ff is cut to ff, as atr holds no more. After the fourth
                         // word, mea, come the start and the end point. The line has no word for
                         // children, so the pointer has to be null, not left unset.
                         const auto* r = static_cast<const PLine*>(d);
                         EXPECT_EQ(r->atr, 0xff);
                         EXPECT_EQ(r->mea, 0x80000u);
                         EXPECT_EQ(r->s[2], 3.0);
                         EXPECT_EQ(r->e[0], 4.0);
                         EXPECT_EQ(r->children, nullptr);
                       }},
        DumpRecordCase{"Pcircle", "record size=120 type=pcircle data=1 2 3 1 2 3 5 6 7 1 0 0 0 1 0", kKindPcircle,
                       [](const void* d) {
                         // Unlike pline there is no mea word here: the fourth value already begins
                         // the centre. Then follow two radii, the angle a and the two axes, so 5
                         // and 6 are r and 7 is a.
                         const auto* r = static_cast<const PCircle*>(d);
                         EXPECT_EQ(r->o[2], 3.0);
                         EXPECT_EQ(r->r[0], 5.0);
                         EXPECT_EQ(r->r[1], 6.0);
                         EXPECT_EQ(r->a, 7.0);
                         EXPECT_EQ(r->x[0], 1.0);
                         EXPECT_EQ(r->y[1], 1.0);
                       }},
        DumpRecordCase{"Parc", "record size=136 type=parc data=1 2 3 4 0 0 0 5 5 10 80 0 1 0 0 0 1 0", kKindParc,
                       [](const void* d) {
                         // Here the fourth word is mea again. The values 10 and 80 after the radii
                         // are s and e, and the 0 behind them is a.
                         const auto* r = static_cast<const PArc*>(d);
                         EXPECT_EQ(r->mea, 4u);
                         EXPECT_EQ(r->r[0], 5.0);
                         EXPECT_EQ(r->s, 10.0);
                         EXPECT_EQ(r->e, 80.0);
                         EXPECT_EQ(r->a, 0.0);
                         EXPECT_EQ(r->x[0], 1.0);
                       }},
        DumpRecordCase{"Ppipe",
                       "record size=256 type=ppipe data=1 2 3 0 0 0 1 2 3 4 4 0 1 0 0 0 1 0 9 9 9 "
                       "7 8 9 6 6 0 0 0 1 1 0 0",
                       kKindPpipe,
                       [](const void* d) {
                         // The line begins with 1 2 3, yet atr is 0: these numbers are not the
                         // attribute words they would be in a pline. The two ends use different
                         // radii and axes, 4 with x = 1 0 0 and 6 with x = 0 0 1, so an end filled
                         // from the other's values is noticed.
                         const auto* r = static_cast<const PPipe*>(d);
                         EXPECT_EQ(r->atr, 0);
                         EXPECT_EQ(r->sta.o[0], 1.0);
                         EXPECT_EQ(r->sta.r[0], 4.0);
                         EXPECT_EQ(r->sta.x[0], 1.0);
                         EXPECT_EQ(r->end.o[2], 9.0);
                         EXPECT_EQ(r->end.r[0], 6.0);
                         EXPECT_EQ(r->end.x[2], 1.0);
                         EXPECT_EQ(r->end.y[0], 1.0);
                       }},
        DumpRecordCase{"Ptext",
                       "record size=216 type=ptext data=1 2 3 40 1 2 3 9 9 9 45 10 20 1 2 3 -5 6 text=two words",
                       kKindPtext,
                       [](const void* d) {
                         // The fourth word is hex, so 40 gives the flags 0x40. Of the three
                         // numbers after w and h the last is lr; none of them is ud, which stays
                         // 0. slope and thick are decimal, and the text is everything behind
                         // "text=", blanks included.
                         const auto* r = static_cast<const PText*>(d);
                         EXPECT_EQ(r->dec.flags, 0x40u);
                         EXPECT_EQ(r->p[2], 3.0);
                         EXPECT_EQ(r->a, 45.0);
                         EXPECT_EQ(r->w, 10.0);
                         EXPECT_EQ(r->h, 20.0);
                         EXPECT_EQ(r->lr, 3.0);
                         EXPECT_EQ(r->ud, 0.0);
                         EXPECT_EQ(r->slope, -5);
                         EXPECT_EQ(r->thick, 6);
                         EXPECT_STREQ(r->text, "two words");
                       }},
        DumpRecordCase{"EntityMaskTakesSizeBytes", "record size=3 type=entitymask data=0aff017f", kKindEntitymask,
                       [](const void* d) {
                         // Two hex digits make a byte, and size says how many bytes to take: 0a,
                         // ff and 01 for size 3. The fourth pair, 7f, is left unread and mask[3]
                         // stays 0.
                         const auto* r = static_cast<const EntityMaskRecord*>(d);
                         EXPECT_EQ(r->mask[0], 0x0a);
                         EXPECT_EQ(r->mask[1], 0xff);
                         EXPECT_EQ(r->mask[2], 0x01);
                         EXPECT_EQ(r->mask[3], 0);
                       }},
        DumpRecordCase{"MaskSizeBeyondTheMask",
                       "record size=2147483647 type=modelmask data=" + std::string(2 * kModelMaskSize, '1') + "2222",
                       kKindModelmask,
                       [](const void* d) {
                         // A size larger than the mask is limited to kModelMaskSize bytes. The
                         // digits are enough to fill the mask exactly with 0x11, and the trailing
                         // 2222 must not appear in it. The case after this one has a negative
                         // size, which takes no byte at all.
                         const auto* r = static_cast<const ModelMaskRecord*>(d);
                         EXPECT_EQ(r->mask[0], 0x11);
                         EXPECT_EQ(r->mask[kModelMaskSize - 1], 0x11);
                       }},
        DumpRecordCase{"MaskSizeNegative", "record size=-4 type=drawmask data=ff", kKindDrawmask,
                       [](const void* d) { EXPECT_EQ(static_cast<const DrawMaskRecord*>(d)->mask[0], 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The 16 lines of 16 words after a layer attribute record: line i word j
// is layer 16 i + j + 1. A file that ends early leaves the rest 0.
TEST_F(storeOldFormsDump, LayerAttributesReadTheirOwnLines) {
  // What stands behind "data=" on the record line has no effect; the values come from the lines
  // that follow.
  std::string text = std::string(kDumpEntity) + "record size=6200 type=layeratr data=ignored\n";
  for (int row = 0; row < 3; ++row) {
    for (int j = 0; j < 16; ++j) {
      char word[16];
      // Eight digits for each word, with no blank between them, so the reader has to split a line
      // by width.
      std::snprintf(word, sizeof word, "%08x", row * 16 + j + 1);
      text += word;
    }
    text += "\n";
  }
  ASSERT_EQ(Read(text, 0), 0);
  const SubrecordNode* node = Node(chain_, kKindLayeratr);
  ASSERT_NE(node, nullptr);
  const auto* r = static_cast<const LayerAttrRecord*>(node->data);
  EXPECT_EQ(r->attr[0], 0u);
  EXPECT_EQ(r->attr[1], 1u);
  EXPECT_EQ(r->attr[17], 17u);
  EXPECT_EQ(r->attr[48], 48u);
  EXPECT_EQ(r->attr[49], 0u);
}

// A text longer than one value line can carry is cut at a character
// boundary, so the drawing can be saved again.
TEST_F(storeOldFormsDump, LongTextIsCutToAValueLine) {
  // Every byte is the same, so a split character could not be seen in the text itself. The "a" in
  // front makes it visible in the length: one byte plus whole pairs is odd, and a cut through a
  // pair would make it even.
  const std::string eucPairs(2000, '\xB0');  // 1000 two-byte characters
  // The size on the line says 1, but it does not limit the text; only kDbMaxTextValue does.
  ASSERT_EQ(Read(std::string(kDumpEntity) + "record size=1 type=name data=a" + eucPairs + "\n", 0), 0);
  const SubrecordNode* node = Node(chain_, kKindName);
  ASSERT_NE(node, nullptr);
  const size_t length = std::strlen(static_cast<const char*>(node->data));
  EXPECT_LE(length, kDbMaxTextValue);
  EXPECT_EQ(length % 2, 1u);  // "a" and whole characters
}

// Lines that are skipped: they add nothing and do not stop the read.
struct DumpSkipCase {
  const char* name;
  std::string line;
  friend void PrintTo(const DumpSkipCase& c, std::ostream* os) { *os << c.name; }
};

class storeOldFormsDumpSkip : public OldFormsFixture, public ::testing::WithParamInterface<DumpSkipCase> {};

TEST_P(storeOldFormsDumpSkip, AddsNothing) {
  // A good color record follows the skipped line. It must be the first and only subrecord, which
  // shows both that the bad line left nothing behind and that reading went on.
  ASSERT_EQ(Read(std::string(kDumpEntity) + GetParam().line + "\n" + "record size=4 type=color data=9\n", 0), 0);
  ASSERT_EQ(ChainCount(chain_), 1);
  const SubrecordNode* first = chain_->firstSubrecord;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, static_cast<uint32_t>(kKindColor));
  EXPECT_EQ(first->next, nullptr);
}

// A record is taken whole or not at all: the ppoint line lacks just its last coordinate, and the
// ptext line has all its numbers but no "text=". The overlong kind name begins with "loc" and must
// not pass for loc. A mask with fewer digits than its size asks for is skipped, whereas a size
// beyond the mask is only limited.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsDumpSkip,
    ::testing::Values(
        DumpSkipCase{"TooFewValues", "record size=32 type=ppoint data=1 105 3 1.0 2.0"},
        DumpSkipCase{"NoData", "record size=24 type=loc 1 2 3"}, DumpSkipCase{"NoTypeName", "record size=24 type="},
        DumpSkipCase{"CutBeforeType", "record size=24"},
        DumpSkipCase{"UnknownKind", "record size=24 type=nosuch data=1 2 3"},
        DumpSkipCase{"KindWithoutDumpForm", "record size=120 type=scircle data=1 2 3"},
        DumpSkipCase{"OverlongKindName", "record size=24 type=loc" + std::string(3000, 'x') + " data=1 2 3"},
        DumpSkipCase{"MaskShorterThanItsSize", "record size=64 type=drawmask data=0102"},
        DumpSkipCase{"PtextWithoutText", "record size=216 type=ptext data=1 2 3 4 1 2 3 9 9 9 45 10 20 1 2 3 -5 6"},
        DumpSkipCase{"OtherLine", "comment"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged and hostile dump files: status and entities kept.
struct DumpBrokenCase {
  const char* name;
  std::string text;
  DbStatus status;
  int entities;
  friend void PrintTo(const DumpBrokenCase& c, std::ostream* os) { *os << c.name; }
};

class storeOldFormsDumpBroken : public OldFormsFixture, public ::testing::WithParamInterface<DumpBrokenCase> {};

TEST_P(storeOldFormsDumpBroken, ReadsSafely) {
  const DumpBrokenCase& c = GetParam();
  // Read also checks that the damaged text still counts as generation 0, so each case has to begin
  // with a line that says so.
  EXPECT_EQ(Read(c.text, 0), c.status);
  EXPECT_EQ(ChainCount(chain_), c.entities);
}

// A complete record, with its line end. Placed behind a damaged or dropped entity, it tests what
// happens to records whose owner is gone.
const std::string kPointRecord = "record size=32 type=ppoint data=1 105 3 1.0 2.0 3.0\n";

// A record before the first entity fails the whole read here, while generation 1 skips such a
// subrecord. An entity line that is cut short or names an unknown type is dropped without an
// error. A line longer than the buffer stops the read, so the entity behind it is missing from the
// count. A real that is not finite fails the read, even as the last value of a pipe, but the
// entity it belongs to stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsDumpBroken,
    ::testing::Values(
        DumpBrokenCase{"RecordBeforeAnyEntity", "entity list\n" + kPointRecord + kDumpEntity, kStReadDumpEntitiesFailed,
                       0},
        DumpBrokenCase{"EntityLineCutShort", std::string(kDumpEntity) + "entity mode=1 modeno=2 del=0\n", 0, 1},
        DumpBrokenCase{"OverlongTypeName",
                       std::string(kDumpEntity) + "entity mode=1 modeno=2 del=0 no=8 layer=3 type=" +
                           std::string(3500, 'y') + " stat=1\n" + kPointRecord + kDumpEntity,
                       0, 2},
        DumpBrokenCase{
            "UnknownType",
            std::string(kDumpEntity) + "entity mode=1 modeno=2 del=0 no=8 layer=3 type=nosuch.0\n" + kPointRecord, 0,
            1},
        DumpBrokenCase{"LineBeyondTheBuffer",
                       std::string(kDumpEntity) + "record size=1 type=string data=" + std::string(kDumpLineSize, 'z') +
                           "\n" + kDumpEntity,
                       kStReadDbLineTooLong, 1},
        DumpBrokenCase{"LayerAttributesCutShort",
                       std::string(kDumpEntity) + "record size=6200 type=layeratr data=\n0000000g\n", 0, 1},
        // Reals the current form refuses: a copy written from them could not
        // be read again.
        DumpBrokenCase{"NotANumber", std::string(kDumpEntity) + "record size=24 type=loc data=1 nan 3\n",
                       kStReadDumpEntitiesFailed, 1},
        DumpBrokenCase{"BeyondTheRange", std::string(kDumpEntity) + "record size=8 type=real data=1e999\n",
                       kStReadDumpEntitiesFailed, 1},
        DumpBrokenCase{"InfinityInAPrimitive",
                       std::string(kDumpEntity) + "record size=72 type=pline data=1 2 3 0 1 2 3 4 5 -inf\n",
                       kStReadDumpEntitiesFailed, 1},
        DumpBrokenCase{"InfinityInAPipeEnd",
                       std::string(kDumpEntity) +
                           "record size=256 type=ppipe data=1 2 3 0 0 0 1 2 3 4 4 0 1 0 0 0 1 0 9 9 9 1 2 3 4 4 0 1 "
                           "0 0 0 1 inf\n",
                       kStReadDumpEntitiesFailed, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// An entity of an unknown type drops its records with it: they never land
// on the entity before it.
TEST_F(storeOldFormsDump, RecordsOfAnUnknownTypeAreDropped) {
  const std::string text = std::string(kDumpEntity) +
                           "entity mode=1 modeno=2 del=0 no=8 layer=3 type=" + std::string(300, 'y') + "\n" +
                           kPointRecord;
  ASSERT_EQ(Read(text, 0), 0);
  EXPECT_EQ(UnrecognisedEntityCount, 1);
  ASSERT_EQ(ChainCount(chain_), 1);
  // The point record followed the dropped entity. It must not have been added to the entity still
  // at the head of the chain.
  EXPECT_EQ(chain_->firstSubrecord, nullptr);
}

// The line is looked at before the entity: text that is no record returns 0 even with a null
// entity, and only a real record line gives the error.
TEST_F(storeOldFormsDump, RecordWithoutEntityGivesTheNullEntityStatus) {
  EXPECT_EQ(ReadDumpRecord(nullptr, kPointRecord.c_str(), nullptr), kStAddSubrecordsNullEntity);
  EXPECT_EQ(ReadDumpRecord(nullptr, "no record", nullptr), 0);
}

// Loading puts the entities into the store.
TEST_F(storeOldFormsDump, LoadsIntoTheStore) {
  DbFile* file = Open(std::string(kDumpEntity) + kPointRecord);
  ASSERT_NE(file, nullptr);
  // LoadDbEntities fills the current store, not chain_, which stays null in this test. The entity
  // keeps the id from its line instead of getting a new number.
  ASSERT_EQ(LoadDbEntities(file), 0);
  CloseDbFile(file);
  ASSERT_NE(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(EntityIdOf(*CurrentStore().StoreHead), MakeEntityId(7, 1, 2));
  EXPECT_EQ(CountSubrecords(CurrentStore().StoreHead, kKindPpoint), 1);
}

// ---------------------------------------------------------------------------
// The key search of the record lines.

struct KeyCase {
  const char* name;
  const char* line;
  const char* key;
  // Offset of the expected match from the start of the line.
  int position;  // -1: none
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// The search works on plain text, with no file and no store, so the fixture is not needed.
class storeOldFormsFindKeyText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(storeOldFormsFindKeyText, Finds) {
  const KeyCase& c = GetParam();
  const char* found = FindKeyText(c.line, c.key);
  // The cases without a match are handled first because one of them has a null line, to which no
  // offset may be added. For the others the pointers are compared, so the result has to point into
  // the line itself.
  if (c.position < 0)
    EXPECT_EQ(found, nullptr);
  else
    EXPECT_EQ(found, c.line + c.position);
}

// In "size=1 data=5" seven characters stand before the key, hence 7. Of two matches the first
// counts. An empty key finds nothing, unlike strstr, which would return the start of the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, storeOldFormsFindKeyText,
    ::testing::Values(KeyCase{"Inside", "size=1 data=5", "data=", 7}, KeyCase{"First", "data=data=", "data=", 0},
                      KeyCase{"AtTheEnd", "xdata=", "data=", 1}, KeyCase{"Absent", "size=1 dat=5", "data=", -1},
                      KeyCase{"KeyLongerThanLine", "dat", "data=", -1}, KeyCase{"EmptyKey", "data=", "", -1},
                      KeyCase{"EmptyLine", "", "data=", -1}, KeyCase{"NullLine", nullptr, "data=", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
