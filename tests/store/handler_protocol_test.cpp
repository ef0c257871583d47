// The subrecord handler protocol: handler slots, the calls the writers and
// readers make, the text kinds, the reference steps of Remap, skipped and
// failing subrecords, and a round trip through the installed handlers of
// the value kinds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index_map.h"
#include "store/layer_reset.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

// What a recording handler was asked.
struct Call {
  int32_t kind;
  int32_t op;
  // A remap call may come without a file, so the recorder keeps only whether one was given.
  bool withFile;
  // Kept as a bare address for identity checks; what it points at depends on op, the subrecord's
  // data when writing and the entity when reading.
  void* data;
};
// Handlers are plain functions without a context argument, so the recorder has to leave its calls
// in a global. SetUp empties it, and a test that checks two phases clears it in between.
std::vector<Call> g_calls;

// Writes one I line with its kind; reads one I value (a missing one gives
// -1) and appends it to an `int` subrecord.
DbStatus RecordingHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  // Recorded before any branch, so a call whose read fails later is still counted.
  g_calls.push_back({kind, op, file != nullptr, data});
  // The kind is written in place of the data, so the file itself shows which kind the handler was
  // called for.
  if (op == kSubrecordWrite) return WriteDbValue(file, kDbCodeI, kind);
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  int32_t value = -1;
  if (DbStatus s = ReadDbValue(file, line, kDbCodeI, &value)) return s;
  // The value is added as `int` whatever kind was asked for. A test therefore looks for kKindInt
  // afterwards, not for the kind it put in the file.
  return AddSubrecords(static_cast<Index*>(data), kKindInt, {&value});
}

// A status used only by FailingHandler, so finding it in a result shows that the reader passed the
// handler's status on unchanged.
constexpr DbStatus kHandlerFailure = MakeDbStatus(9999, 9);
DbStatus FailingHandler(int32_t, int32_t, DbFile*, void*) { return kHandlerFailure; }

class ProtocolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStoreLayer();
    g_calls.clear();
    SetCurrentStore(&db_);
    // mkdtemp replaces the six X in place, so the path must be a writable string. The unique
    // folder keeps tests that run side by side out of each other's files.
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-handlers-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The entities read back belong to the fixture, not to the store, so they are freed here.
    FreeEntityChain(chain_);
    ResetStoreLayer();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ec);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  static std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The title's 18 characters are padded to 127 and closed by a newline, which makes 128 bytes.
  // ReadText needs it in front of each body, and a file with nothing written to it holds exactly
  // this.
  static std::string Header() {
    std::string h = "CAD database Ver.2";
    h.resize(127, ' ');
    return h + "\n";
  }
  // Reads a hand-written body as if it came from a file. The body must bring its own closing "NE"
  // line, since EntityLines adds only the "EE" of one entity.
  DbStatus ReadText(const std::string& body) {
    const std::string path = Path("text.mdn");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before OpenDbFile reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Header() << body;
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    // The status is held until the file is closed, so a failing read does not leave it open.
    const DbStatus s = ReadDbEntities(file, &chain_);
    CloseDbFile(file);
    return s;
  }
  // Writes the store and reads it back into chain_.
  void RoundTrip(char mode) {
    // An ASSERT in here leaves only this helper, not the calling test, so callers still have to
    // check what chain_ holds.
    const std::string path = Path("round.mdn");
    DbFile* out = OpenDbFile(path.c_str(), mode);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(WriteDbSection(out), 0);
    ASSERT_EQ(CloseDbFile(out), 0);
    DbFile* in = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
    CloseDbFile(in);
  }
  static Index* Make(uint32_t number) {
    Index* e = AllocEntity();
    e->no = number;
    // Bits 30 and 24 give 0x41000000, the same leading digits as in the N line of EntityLines.
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = 10;
    return e;
  }
  // Hands the entity over to the current store, in both the chain and the index. A test must not
  // free it afterwards, while an entity from Make that is never stored has to be freed by the
  // test.
  static void Store(Index* e) {
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }
  // One entity with number 7 and the class name of type 10. The argument must consist of whole
  // "SS" to "SE" blocks.
  static std::string EntityLines(const std::string& subrecords) {
    return "ES\nN41000007\nC" + std::string(GetTypeClassName(10)) + "\n" + subrecords + "EE\n";
  }

  StoreContext db_;  // the drawing's store context
  // Filled by the read helpers and freed in TearDown, so tests only look at it.
  Index* chain_ = nullptr;
  std::string folder_;
};

// ---------------------------------------------------------------------------
// Handler slots.

using storeHandlerSlots = ProtocolFixture;

TEST_F(storeHandlerSlots, InstalledAtFirstUseAndReplaceable) {
  for (int32_t kind : {kKindString, kKindName, kKindFilename, kKindEntname, kKindDispName, kKindVamoCode})
    EXPECT_EQ(LookupSubrecordHandler(kind), TextKindHandler) << kind;
  // 0 and 187 are also the kinds that WriteDbSubrecord refuses as unnamed further down.
  EXPECT_EQ(LookupSubrecordHandler(0), nullptr);
  EXPECT_EQ(LookupSubrecordHandler(187), nullptr);
  EXPECT_EQ(SetSubrecordHandler(187, RecordingHandler), nullptr);

  // Setting a handler answers the one it replaces, which lets a caller put it back later.
  EXPECT_EQ(SetSubrecordHandler(kKindString, RecordingHandler), TextKindHandler);
  EXPECT_EQ(LookupSubrecordHandler(kKindString), RecordingHandler);
  // The dictionary answers from the same slots.
  EXPECT_EQ(GetSubrecordHandler(kKindString), RecordingHandler);
  // Null empties the slot, and the next lookup must not fill it again; only the reset brings the
  // default back.
  EXPECT_EQ(SetSubrecordHandler(kKindString, nullptr), RecordingHandler);
  EXPECT_EQ(LookupSubrecordHandler(kKindString), nullptr);
  ResetSubrecordHandlers();
  EXPECT_EQ(LookupSubrecordHandler(kKindString), TextKindHandler);
}

TEST_F(storeHandlerSlots, HandlerSetBeforeFirstUseIsKept) {
  ResetSubrecordHandlers();
  SetSubrecordHandler(kKindName, RecordingHandler);
  // Installing must leave a filled slot alone. Overwriting it would bring TextKindHandler back and
  // lose the handler set above.
  InstallSubrecordHandlers();
  EXPECT_EQ(LookupSubrecordHandler(kKindName), RecordingHandler);
}

// ---------------------------------------------------------------------------
// How the writers and readers call a handler.

using storeHandlerCalls = ProtocolFixture;

TEST_F(storeHandlerCalls, WriteGetsTheDataReadGetsTheEntity) {
  SetSubrecordHandler(kKindModeno, RecordingHandler);
  Index* e = Make(7);
  const int32_t value = 3;
  ASSERT_EQ(AddSubrecords(e, kKindModeno, {&value}), 0);
  Store(e);
  const std::string path = Path("calls.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);
  // The value line holds 113, the number of the kind, and not the stored 3, because
  // RecordingHandler writes the kind. The "SS", name and "SE" lines around it come from the
  // writer.
  EXPECT_NE(ReadAll(path).find("SS\nCmodeno\nI113\nSE\nEE\nNE\n"), std::string::npos);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, kKindModeno);
  EXPECT_EQ(g_calls[0].op, kSubrecordWrite);
  // The very address held by the node, not a copy of the data.
  EXPECT_EQ(g_calls[0].data, e->firstSubrecord->data);

  g_calls.clear();
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_EQ(ReadDbEntities(in, &chain_), 0);
  CloseDbFile(in);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].op, kSubrecordRead);
  EXPECT_TRUE(g_calls[0].withFile);
  // The entity given to the handler while reading is the one that ends up in the chain, so
  // subrecords added to it are kept.
  EXPECT_EQ(g_calls[0].data, chain_);
  int32_t read = 0;
  ASSERT_EQ(GetSubrecord(chain_, kKindInt, 1, &read), 0);
  EXPECT_EQ(read, kKindModeno);
}

// "int" stands twice in the dictionary's history: the first row wins.
TEST_F(storeHandlerCalls, NamesResolveToTheFirstRow) {
  // Both rows get the recorder, so a name resolved to the wrong row shows up as a wrong kind and
  // not as a missing call.
  SetSubrecordHandler(kKindInt, RecordingHandler);
  SetSubrecordHandler(kKindInt186, RecordingHandler);
  ASSERT_EQ(ReadText(EntityLines("SS\nCint\nI1\nSE\nSS\nCint186\nI2\nSE\n") + "NE\n"), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].kind, kKindInt);
  EXPECT_EQ(g_calls[1].kind, kKindInt186);
}

TEST_F(storeHandlerCalls, WriterRefusesNodesItCannotName) {
  const std::string path = Path("bad.mdn");
  DbFile* out = OpenDbFile(path.c_str(), 'W');
  EXPECT_EQ(WriteDbSubrecord(out, nullptr), kStWriteDbSubrecordNullNode);
  SubrecordNode node{};
  node.kind = 0;
  EXPECT_EQ(WriteDbSubrecord(out, &node), kStWriteDbSubrecordUnnamedKind);
  node.kind = 187;
  EXPECT_EQ(WriteDbSubrecord(out, &node), kStWriteDbSubrecordUnnamedKind);
  EXPECT_EQ(WriteDbEntity(out, nullptr), kStWriteDbEntityNullEntity);
  Index* unnamed = Make(1);
  unnamed->classNo = 0;
  EXPECT_EQ(WriteDbEntity(out, unnamed), kStWriteDbEntityUnnamedType);
  // This entity was never stored, so nothing else frees it.
  FreeEntity(unnamed);
  ASSERT_EQ(CloseDbFile(out), 0);
  // Only the header is in the file: each refusal came before a line was written, so no
  // half-written block is left behind.
  EXPECT_EQ(ReadAll(path), Header());
}

// A kind whose handler is missing is not written empty (its values would be
// lost without a word) and is skipped and counted when read.
TEST_F(storeHandlerCalls, KindWithoutHandler) {
  SetSubrecordHandler(kKindString, nullptr);
  // If the dictionary supplies a handler even for an emptied slot, the case cannot be set up and
  // the test has nothing to check.
  if (LookupSubrecordHandler(kKindString)) GTEST_SKIP() << "the dictionary names a handler";
  Index* e = Make(1);
  ASSERT_EQ(AddSubrecords(e, kKindString, {"lost?"}), 0);
  Store(e);
  DbFile* out = OpenDbFile(Path("none.mdn").c_str(), 'W');
  EXPECT_EQ(WriteDbSection(out), kStWriteDbSubrecordNoHandler);
  CloseDbFile(out);
  ASSERT_EQ(ReadText(EntityLines("SS\nCstring\nTx\nSE\n") + "NE\n"), 0);
  EXPECT_EQ(UnrecognisedSubrecordCount, 1);
  EXPECT_EQ(CountSubrecords(chain_, 0), 0);
}

TEST_F(storeHandlerCalls, UnknownNameIsSkippedCountedAndReportedInDebugMode) {
  RecordingMessages messages;
  // The message depends on debug mode; the count does not, as KindWithoutHandler shows without
  // setting it.
  SetDebugMode(1);
  ASSERT_EQ(ReadText(EntityLines("SS\nCnosuch\nI1\nSE\nSS\nCstring\nTkept\nSE\n") + "NE\n"), 0);
  EXPECT_EQ(UnrecognisedSubrecordCount, 1);
  ASSERT_NE(chain_, nullptr);
  // Kind 0 counts subrecords of whatever kind, so this shows that the known subrecord behind the
  // skipped one was still read.
  EXPECT_EQ(CountSubrecords(chain_, 0), 1);
  const auto lines = messages.MessageBarUtf8();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "不明なサブレコード（nosuch）を読み飛ばします。[0x00000007]\r\n");
}

TEST_F(storeHandlerCalls, NameLineMustFollow) {
  // The name stands without its code letter C, so the line is not accepted as a name line.
  EXPECT_EQ(ReadText(EntityLines("SS\nstring\nTx\nSE\n") + "NE\n"), kStReadDbSubrecordNoNameLine);
  EXPECT_EQ(chain_, nullptr);
}

// A failing read ends the whole read with the handler's status; the
// entities read before it stay in the chain, the failing one is freed.
TEST_F(storeHandlerCalls, ReadFailureEndsTheRead) {
  SetSubrecordHandler(kKindModeno, FailingHandler);
  const std::string good = EntityLines("SS\nCstring\nTa\nSE\n");
  // Three entities, the middle one failing at its second subrecord. Its text "b" had already been
  // read, yet the whole entity is dropped, and the third is not reached.
  EXPECT_EQ(ReadText(good + EntityLines("SS\nCstring\nTb\nSE\nSS\nCmodeno\nI1\nSE\n") + good + "NE\n"),
            kHandlerFailure);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
}

// A handler whose values end at the "NS" of a nested section it does not
// read: the section is skipped, not taken for the owner's lines.
TEST_F(storeHandlerCalls, NestedSectionAHandlerDoesNotReadIsSkipped) {
  SetSubrecordHandler(kKindModeno, RecordingHandler);
  const std::string member = EntityLines("SS\nCstring\nTmember\nSE\n");
  // The nested member carries a string of its own. If its lines were taken for the owner's,
  // "member" would be found first and the text check below would fail.
  ASSERT_EQ(ReadText(EntityLines("SS\nCmodeno\nNS\n" + member + "NE\nSE\nSS\nCstring\nTowner\nSE\n") + "NE\n"), 0);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(chain_->next, nullptr);
  int32_t value = 0;
  ASSERT_EQ(GetSubrecord(chain_, kKindInt, 1, &value), 0);
  EXPECT_EQ(value, -1);  // the value was missing
  // The text is handed out as an allocation of its own, which the caller releases with DbFree.
  char* text = nullptr;
  ASSERT_EQ(GetSubrecord(chain_, kKindString, 1, &text), 0);
  EXPECT_STREQ(text, "owner");
  DbFree(text);
}

// ---------------------------------------------------------------------------
// Text kinds.

using storeHandlerText = ProtocolFixture;

TEST_F(storeHandlerText, EveryTextKindRoundTrips) {
  const int32_t kinds[] = {kKindString, kKindName, kKindFilename, kKindEntname, kKindDispName, kKindVamoCode};
  Index* e = Make(1);
  // Paired with kinds by index: plain text, an empty one, backslashes that must not act as
  // escapes, bytes above 0x7F, a long line and a short code.
  const std::string texts[] = {"abc", "", "C:\\data\\a.bmp", "\xC6\xFC\xCB\xDC", std::string(1021, 'z'), "X-1"};
  for (int i = 0; i < 6; ++i) ASSERT_EQ(AddSubrecords(e, kinds[i], {texts[i].c_str()}), 0);
  Store(e);
  RoundTrip('W');
  ASSERT_NE(chain_, nullptr);
  const SubrecordNode* n = chain_->firstSubrecord;
  for (int i = 0; i < 6; ++i, n = n->next) {
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(static_cast<int32_t>(n->kind), kinds[i]);
    // The length includes the closing zero, so "abc" has 4 and the empty text 1.
    EXPECT_EQ(n->length, static_cast<int32_t>(texts[i].size() + 1));
    EXPECT_EQ(static_cast<const char*>(n->data), texts[i]);
  }
}

TEST_F(storeHandlerText, MissingLineGivesEmptyTextRemapDoesNothing) {
  ASSERT_EQ(ReadText(EntityLines("SS\nCname\nSE\n") + "NE\n"), 0);
  ASSERT_NE(chain_, nullptr);
  ASSERT_NE(chain_->firstSubrecord, nullptr);
  // Just the closing zero: the subrecord exists with empty text and is not dropped.
  EXPECT_EQ(chain_->firstSubrecord->length, 1);
  char text[] = "same";
  EXPECT_EQ(TextKindHandler(kKindName, kSubrecordRemap, nullptr, text), 0);
  EXPECT_STREQ(text, "same");
}

// ---------------------------------------------------------------------------
// Remap: references and child chains.

struct ReferenceCase {
  const char* name;
  // False leaves the pass without a map, in which case references are neither changed nor counted.
  bool withMap;
  EntityId in, out;
  // How many references the pass should count as having no entry in the map.
  int dangling;
};

using storeHandlerRemap = ProtocolFixture;

TEST_F(storeHandlerRemap, ReferenceCases) {
  FUIntMap map;
  map.Add(MakeEntityId(5, 1, 1), MakeEntityId(50, 1, 1));
  map.Add(6, 60);
  const ReferenceCase cases[] = {
      {"NoMap", false, MakeEntityId(5, 1, 1), MakeEntityId(5, 1, 1), 0},
      {"ZeroStays", true, 0, 0, 0},
      {"Mapped", true, MakeEntityId(5, 1, 1), MakeEntityId(50, 1, 1), 0},
      {"Missing", true, MakeEntityId(9, 1, 1), 0, 1},
  };
  for (const ReferenceCase& c : cases) {
    // A new pass for each case, so the dangling count starts from zero.
    RemapPass pass;
    pass.map = c.withMap ? &map : nullptr;
    EntityId ref = c.in;
    EXPECT_EQ(RemapReference(pass, &ref), 0);
    EXPECT_EQ(ref, c.out) << c.name;
    EXPECT_EQ(pass.dangling, c.dangling) << c.name;
  }
  // The 4-byte form: an id with a zero high word.
  RemapPass pass;
  pass.map = &map;
  uint32_t small = 6;
  RemapReference(pass, &small);
  EXPECT_EQ(small, 60u);
  // 7 is not in the map, so it becomes 0 and is counted. The count below is 1 because the mapped 6
  // before it, in the same pass, added nothing.
  small = 7;
  RemapReference(pass, &small);
  EXPECT_EQ(small, 0u);
  EXPECT_EQ(pass.dangling, 1);
}

TEST_F(storeHandlerRemap, AdoptParentIdentityCopiesTheOwnersHeader) {
  Index* a = Make(100);
  Index* b = Make(101);
  Index* children = nullptr;
  LinkEntityChain(&children, a);
  LinkEntityChain(&children, b);
  RemapPass pass;
  EXPECT_EQ(AdoptParentIdentity(pass, children), 0);  // no owner: nothing
  EXPECT_EQ(a->no, 100u);

  Index* owner = Make(7);
  // This gives 0x83000000, unlike the 0x41000000 from Make, so a member that kept its own flags
  // would be noticed.
  owner->flags = 2u << 30 | 3u << 24;
  owner->layer = 12;
  owner->layerHigh = 0x55;
  owner->classNo = 20;
  owner->variant = 4;
  pass.owner = owner;
  EXPECT_EQ(AdoptParentIdentity(pass, children), 0);
  for (Index* m = children; m; m = m->next) {
    // All members end up with the owner's id, so they can no longer be told apart by id and are
    // reached through their chain.
    EXPECT_EQ(EntityIdOf(*m), EntityIdOf(*owner));
    EXPECT_EQ(m->layer, 12);
    EXPECT_EQ(m->layerHigh, 0x55u);
    EXPECT_EQ(m->classNo, 20);
    EXPECT_EQ(m->variant, 4);
  }
  FreeEntityChain(children);
  FreeEntity(owner);
}

// ---------------------------------------------------------------------------
// A drawing with text, integer, real, reference, group, mask, layer
// attribute and dimension-size subrecords, through the installed handlers.

class storeHandlerRoundTrip : public ProtocolFixture, public ::testing::WithParamInterface<char> {};

TEST_P(storeHandlerRoundTrip, ValueKindsSurviveInOrder) {
  // A round trip needs a handler for each of these kinds; with one missing, writing would fail for
  // a reason this test is not about.
  for (int32_t kind : {kKindInt, kKindReal, kKindKanidx, kKindGroup, kKindLayermask, kKindLayeratr, kKindMeasuresize}) {
    if (!LookupSubrecordHandler(kind)) GTEST_SKIP() << "no handler for kind " << kind;
  }
  auto mask = std::make_unique<LayerMaskRecord>();
  auto attr = std::make_unique<LayerAttrRecord>();
  // Cut to a byte, so the pattern wraps: index 37 gives 259, which is stored as 3.
  for (size_t i = 0; i < sizeof mask->mask; ++i) mask->mask[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < kLayerAttrCount; ++i) attr->attr[i] = static_cast<uint32_t>(i * 0x01010101u);
  // Zeroed first, so the fields not set below also have known values when the records are compared
  // byte for byte.
  MeasureSizeRecord size{};
  size.arrow_w = 2.5;
  size.extra2 = 30;
  size.extra_no = 0x1f;
  std::strcpy(size.extra_name, "name");
  for (uint32_t i = 1; i <= 3; ++i) {
    Index* e = Make(i);
    const int32_t n = -static_cast<int32_t>(i);
    // 0.25, 0.5 and 0.75 are exact in binary, so the byte comparison does not hang on rounding.
    const double r = 0.25 * i;
    // The number lies above 0x7FFFFF, so its bit 23 is set. This checks that a large number comes
    // back whole.
    const EntityId ref = MakeEntityId(0x800000 + i, 1, 1);
    // For i = 3 the first link names entity 4, which does not exist: a round trip carries links as
    // they are and does not resolve them.
    const GroupLinks group{MakeEntityId(i + 1, 1, 1), MakeEntityId(i, 0, 0)};
    ASSERT_EQ(AddSubrecords(e, kKindString, {"s"}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindInt, {&n}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindReal, {&r}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindKanidx, {&ref}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindGroup, {&group}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindLayermask, {mask.get()}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindLayeratr, {attr.get()}), 0);
    ASSERT_EQ(AddSubrecords(e, kKindMeasuresize, {&size}), 0);
    Store(e);
  }
  RoundTrip(GetParam());
  uint32_t number = 1;
  // The chain that was read has its newest entity at the head, so going from the tail along prev
  // meets the numbers 1, 2, 3 as they were stored.
  for (Index* e = GetChainTail(chain_); e; e = e->prev, ++number) {
    ASSERT_LE(number, 3u);
    EXPECT_EQ(e->no, number);
    // Every subrecord reads back byte for byte, in list order.
    const SubrecordNode* stored = IndexMapFind(EntityIdOf(*e))->firstSubrecord;
    const SubrecordNode* read = e->firstSubrecord;
    for (; stored && read; stored = stored->next, read = read->next) {
      ASSERT_EQ(read->kind, stored->kind);
      // Must stop the test on a mismatch, since memcmp below uses the stored length for both
      // buffers.
      ASSERT_EQ(read->length, stored->length);
      EXPECT_EQ(std::memcmp(read->data, stored->data, static_cast<size_t>(stored->length)), 0)
          << GetSubrecordKindName(static_cast<int32_t>(stored->kind));
    }
    // The loop ends as soon as either list does; both must be at their end, or subrecords were
    // lost or added.
    EXPECT_EQ(stored, nullptr);
    EXPECT_EQ(read, nullptr);
  }
  // One past the last number seen, so 4 means three entities; a chain cut short would leave it
  // lower.
  EXPECT_EQ(number, 4u);
}

// Runs the same drawing through both file forms, which differ only in the mode letter given to
// OpenDbFile. The reader is opened with 'r' in both cases and has to recognise the form itself.
INSTANTIATE_TEST_SUITE_P(Forms, storeHandlerRoundTrip, ::testing::Values('W', 'w'),
                         [](const auto& info) { return std::string(info.param == 'W' ? "Plain" : "Packed"); });

}  // namespace
