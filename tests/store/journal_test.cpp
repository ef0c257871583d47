// Journal lines: the journal blocks and their writers, the replay of
// entity blocks by state, the UNDO / REDO / PURGE / ORIGIN / BITMAP lines,
// a whole session replayed, and the raster files that undone bitmap
// entities may delete.
#include "store/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "history_test_support.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"

namespace {

using namespace history_test;
namespace fs = std::filesystem;

constexpr int32_t kAuthorClass = 10;  // "author.0": any plain class will do
constexpr int32_t kBitmapClass = 60;
constexpr int32_t kOleClass = 93;

class JournalFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    SetJournalOriginMove(MoveLocsBack);  // ORIGIN lines move entities
    // Table tests set the fixture up again per case: one folder at a time.
    if (!folder_.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "vamo3d-journal-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    if (out_) CloseDbFile(out_);
    out_ = nullptr;
    HistoryFixture::TearDown();
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  static std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The journal text behind the 128-byte header line.
  std::string Body() const {
    const std::string all = ReadAll(path_);
    return all.size() >= 128 ? all.substr(128) : std::string();
  }

  // Starts a journal (header line, plain text) at `name`.
  void Begin(const char* name = "journal.tmp") {
    path_ = Path(name);
    out_ = OpenDbFile(path_.c_str(), 'W');
    ASSERT_NE(out_, nullptr);
  }
  // One block of a version that is not in the store.
  void Block(uint32_t no, int32_t stat, double x, int32_t classNo = kAuthorClass, int32_t mode = 1,
             int32_t modeno = 1) {
    Index* e = AllocEntity();
    e->no = no;
    e->flags = static_cast<uint32_t>(mode) << 30 | static_cast<uint32_t>(modeno) << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    e->stat = stat;
    if (classNo != kCommandBoundaryClass && stat != 2) {
      Loc loc{x, x + 1, x + 2};
      EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
    }
    EXPECT_EQ(WriteJournalEntity(out_, e), 0);
    FreeEntity(e);
  }
  void Boundary(uint32_t no) { Block(no, 0, 0, kCommandBoundaryClass, 0, 0); }
  void Line(const char* text) { WriteDbLine(text, out_); }
  // Closes the journal and replays it into the (empty) current store.
  int32_t Replay() {
    if (out_) CloseDbFile(out_);
    out_ = nullptr;
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    EXPECT_NE(in, nullptr);
    if (!in) return -2;
    const int32_t status = ReadDbJournal(in);
    CloseDbFile(in);
    return status;
  }

  static Index* Live(uint32_t no, int32_t mode = 1, int32_t modeno = 1) {
    return IndexMapFind(MakeEntityId(no, mode, modeno));
  }
  static Loc LocOf(const Index* e) {
    Loc loc{};
    EXPECT_EQ(GetSubrecord(e, kKindLoc, 1, &loc), 0);
    return loc;
  }
  static std::string FileNameOf(const Index* e) {
    char* text = nullptr;
    if (GetSubrecord(e, kKindFilename, 1, &text) != 0 || !text) return "<none>";
    std::string out(text);
    DbFree(text);
    return out;
  }
  static bool Hidden(const Index* e) { return (e->flags & kFlagsDelBit) != 0; }

  std::string folder_;
  std::string path_;
  DbFile* out_ = nullptr;
};

// ---------------------------------------------------------------------------
// Writing.

using storeJournalWrite = JournalFixture;

TEST_F(storeJournalWrite, ABlockCarriesItsStateAfterTheLayerLine) {
  Begin();
  Index* e = AllocEntity();
  e->no = 5;
  e->flags = 1u << 30 | 1u << 24;
  e->layer = 3;
  e->classNo = kAuthorClass;
  e->stat = 1;
  Loc loc{1, 2, 3};
  ASSERT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
  EXPECT_EQ(WriteJournalEntity(out_, e), 0);
  EXPECT_EQ(WriteJournalEntity(out_, nullptr), kStWriteJournalEntityNullEntity);
  e->classNo = 0;  // a type without a name: nothing is written
  EXPECT_EQ(WriteJournalEntity(out_, e), kStWriteJournalEntityUnnamedType);
  FreeEntity(e);
  CloseDbFile(out_);
  out_ = nullptr;

  const std::string body = Body();
  EXPECT_EQ(body.rfind("ES\nN41000005\nCauthor.0\nL3\nS1\nSS\nCloc\n", 0), 0u) << body;
  EXPECT_EQ(body.substr(body.size() - 6), "SE\nEE\n");
  EXPECT_EQ(body.find("ES\n", 1), std::string::npos);  // one block only
}

TEST_F(storeJournalWrite, AChainIsWrittenOldestFirstUpToItsHead) {
  Index* x = CommitNew(1);
  CommitBoundary();
  CommitChange(EntityIdOf(*x), 2);
  CommitNew(3, kOleClass);  // the drawing document journals OLE items itself
  CommitBoundary();
  CommitNew(4);
  ASSERT_EQ(UndoSteps(1), 0);  // the redo tail is not part of the store

  Begin();
  EXPECT_EQ(WriteJournalChain(out_, CurrentStore().StoreHead), 0);
  EXPECT_EQ(WriteJournalChain(out_, nullptr), 0);
  CloseDbFile(out_);
  out_ = nullptr;

  // Class and state lines, in order: X, its boundary, X's change.
  std::istringstream lines(Body());
  std::string line;
  std::vector<std::string> seen;
  while (std::getline(lines, line))
    if (line.rfind("Ca", 0) == 0 || line.rfind("Cc", 0) == 0 || line.rfind("Co", 0) == 0 ||
        (line.size() == 2 && line[0] == 'S' && std::isdigit(static_cast<unsigned char>(line[1]))))
      seen.push_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"Cauthor.0", "S0", "Ccommand.0", "S0", "Cauthor.0", "S1"}));
}

TEST_F(storeJournalWrite, TheUsersCancelEndsTheBlockAndTheChain) {
  for (int i = 0; i < 3; ++i) {
    Index* e = CommitNew(i);
    Loc second{9, 9, 9};
    // A second subrecord behind the first: the cancel cuts it off.
    ASSERT_EQ(AddSubrecords(e, kKindLoc, {&second}), 0);
  }
  RecordingMessages messages;
  SetDbMater(1);
  SBarStartProgress(0, 10, 0);
  messages.EscAtProgressStep(3);
  Begin();
  EXPECT_EQ(WriteJournalChain(out_, CurrentStore().StoreHead), 1);
  SBarEndProgress();
  SetDbMater(0);
  CloseDbFile(out_);
  out_ = nullptr;
  const std::string body = Body();
  // Two blocks, the second cut after its first subrecord, both closed.
  auto count = [&](const char* what) {
    int n = 0;
    for (size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("ES\n"), 2);
  EXPECT_EQ(count("EE\n"), 2);
  EXPECT_EQ(count("SS\n"), 3);
  EXPECT_EQ(body.substr(body.size() - 6), "SE\nEE\n");
}

TEST_F(storeJournalWrite, BitmapLinesNameTheIdAndTheFile) {
  Begin();
  EXPECT_EQ(WriteJournalBitmap(out_, MakeEntityId(5, 1, 1), "C:\\tmp\\a.bmptmp"), 0);
  EXPECT_EQ(WriteJournalBitmap(out_, MakeEntityId(0x800000, 1, 1), "b.bmp"), 0);
  EXPECT_EQ(WriteJournalBitmap(out_, MakeEntityId(6, 1, 1), "two\nlines"), -1);
  EXPECT_EQ(WriteJournalBitmap(out_, MakeEntityId(6, 1, 1), std::string(1023, 'a').c_str()), -1);
  EXPECT_EQ(WriteJournalBitmap(out_, MakeEntityId(6, 1, 1), nullptr), -1);
  EXPECT_EQ(WriteJournalBitmap(nullptr, MakeEntityId(6, 1, 1), "c"), -1);
  CloseDbFile(out_);
  out_ = nullptr;
  EXPECT_EQ(Body(), "BITMAP 41000005\nC:\\tmp\\a.bmptmp\nBITMAP 4100000000800000\nb.bmp\n");
}

// ---------------------------------------------------------------------------
// Replaying entity blocks by state.

using storeJournalReplay = JournalFixture;

TEST_F(storeJournalReplay, VersionsOfOneNumberChainUpByState) {
  struct Case {
    const char* name;
    std::vector<int32_t> states;  // blocks of number 7, x = 1, 2, ...
    int chain;                    // entities in the store afterwards
    int liveX;                    // x of the live version, 0 when none
    int headStat;
  };
  const Case cases[] = {
      {"new then changed", {0, 1}, 2, 2, 1},
      {"new, changed, changed", {0, 1, 1}, 3, 3, 1},
      {"new then deleted", {0, 2}, 2, 0, 2},
      {"a deletion of a number that is not live is dropped", {2}, 0, 0, -1},
      {"deleted twice: the second is dropped", {0, 2, 2}, 2, 0, 2},
      {"a change without its older version starts anew", {1}, 1, 1, 0},
      {"an unknown state is new", {5}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Begin();
    for (size_t i = 0; i < c.states.size(); ++i) Block(7, c.states[i], static_cast<double>(i + 1));
    ASSERT_EQ(Replay(), 0);
    EXPECT_EQ(ChainLength(CurrentStore().StoreHead), c.chain);
    Index* live = Live(7);
    if (c.liveX) {
      ASSERT_NE(live, nullptr);
      EXPECT_DOUBLE_EQ(LocOf(live).x, c.liveX);
      EXPECT_FALSE(Hidden(live));
    } else {
      EXPECT_EQ(live, nullptr);
    }
    if (CurrentStore().StoreHead) {
      EXPECT_EQ(CurrentStore().StoreHead->stat, c.headStat);
      // Every version below the newest is hidden and points at the next.
      for (Index* e = CurrentStore().StoreHead->next; e; e = e->next) {
        EXPECT_TRUE(Hidden(e));
        EXPECT_EQ(e->newer, e->prev);
        EXPECT_EQ(e->prev->older, e);
      }
      EXPECT_EQ(CurrentStore().StoreHead->newer, nullptr);
    }
    EXPECT_EQ(CurrentStore().MaxNumberTable[64 + 1], c.chain ? 7 : 0);
    Visible(db_);
    TearDown();
  }
}

TEST_F(storeJournalReplay, ControlLinesActOnTheHistoryBuiltSoFar) {
  // X loaded, then a command B with the new entity E (number 2); the cases
  // add their lines behind that.
  struct Case {
    const char* name;
    std::vector<const char*> lines;  // "F": a block of a new entity number 3
    std::vector<uint32_t> visible;   // numbers of mode 1 visible afterwards
    bool boundaryVisible;
    int chain;  // entities in the store, undone ones included
  };
  const Case cases[] = {
      {"nothing", {}, {1, 2}, true, 3},
      {"UNDO", {"UNDO\n"}, {1}, false, 3},
      {"UNDO with a trailing space is no undo", {"UNDO \n"}, {1, 2}, true, 3},
      {"lower case is no undo", {"undo\n"}, {1, 2}, true, 3},
      {"UNDO twice: nothing older to stop at", {"UNDO\n", "UNDO\n"}, {1}, false, 3},
      {"UNDO, REDO", {"UNDO\n", "REDO\n"}, {1, 2}, true, 3},
      {"REDO with nothing undone", {"REDO\n"}, {1, 2}, true, 3},
      {"a block after UNDO drops the undone entities", {"UNDO\n", "F", "REDO\n"}, {1, 3}, false, 2},
      {"PURGE", {"PURGE\n"}, {1, 2}, false, 2},
      {"UNDO, PURGE", {"UNDO\n", "PURGE\n"}, {1}, false, 1},
      {"an unknown line", {"HELLO\n"}, {1, 2}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Begin();
    Block(1, 0, 1);
    Boundary(1);
    Block(2, 0, 2);
    for (const char* line : c.lines) {
      if (std::strcmp(line, "F") == 0)
        Block(3, 0, 3);
      else
        Line(line);
    }
    ASSERT_EQ(Replay(), 0);
    std::vector<uint32_t> visible;
    for (uint32_t no = 1; no <= 3; ++no)
      if (Live(no)) visible.push_back(no);
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(Live(1, 0, 0) != nullptr, c.boundaryVisible);
    Index* front = CurrentStore().StoreHead;  // undone entities lie in front of the head
    while (front && front->prev) front = front->prev;
    const int chain = ChainLength(front);
    EXPECT_EQ(chain, c.chain);
    Visible(db_);
    TearDown();
  }
}

TEST_F(storeJournalReplay, UndoAfterOneNewEntityWithoutABoundaryChangesNothing) {
  // Undo works by commands: without a boundary there is no command to undo
  // and the entity stays visible.
  Begin();
  Block(1, 0, 1);
  Line("UNDO\n");
  ASSERT_EQ(Replay(), 0);
  ASSERT_NE(Live(1), nullptr);
  EXPECT_FALSE(Hidden(CurrentStore().StoreHead));
}

TEST_F(storeJournalReplay, OriginMovesEveryModeOneVersionBack) {
  struct Case {
    const char* line;
    bool moves;
    bool mover = true;  // false: the entity geometry never filled the slot in
  } cases[] = {
      {"ORIGIN 1 2 3\n", true},         {"ORIGIN 1.0 2.0 3.0 \n", true}, {"ORIGIN 1 2\n", false},
      {"ORIGIN nan 2 3\n", false},      {"ORIGIN 1 inf 3\n", false},     {"ORIGINS\n", false},
      {"ORIGIN 1 2 3\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " mover " << c.mover);
    SetUp();
    if (!c.mover) SetJournalOriginMove(nullptr);
    Begin();
    Block(1, 0, 10);                      // mode 1, loc (10, 11, 12)
    Block(1, 1, 20);                      // its change, loc (20, 21, 22)
    Block(1, 0, 30, kAuthorClass, 2, 1);  // mode 2 stays
    Line(c.line);
    ASSERT_EQ(Replay(), 0);
    const double d = c.moves ? 1 : 0;
    Index* live = Live(1);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->older, nullptr);
    EXPECT_DOUBLE_EQ(LocOf(live).x, 20 - d);
    EXPECT_DOUBLE_EQ(LocOf(live).y, 21 - 2 * d);
    EXPECT_DOUBLE_EQ(LocOf(live).z, 22 - 3 * d);
    EXPECT_DOUBLE_EQ(LocOf(live->older).x, 10 - d);  // hidden versions too
    EXPECT_DOUBLE_EQ(LocOf(Live(1, 2, 1)).x, 30);
    TearDown();
  }
}

TEST_F(storeJournalReplay, BitmapNamesTheFileOfAnEntityAndItsOlderVersions) {
  struct Case {
    const char* name;
    std::string idText;  // behind "BITMAP "
    bool named;
  };
  const std::string shortId = FormatString("%x", ShortEntityId(MakeEntityId(4, 1, 1)));
  const Case cases[] = {
      {"short id", shortId, true},
      {"short id in capitals", FormatString("%X", ShortEntityId(MakeEntityId(4, 1, 1))), true},
      {"short id behind 0x", "0x" + shortId, true},
      {"whole id", FormatString("%016llx", static_cast<unsigned long long>(MakeEntityId(4, 1, 1))), true},
      {"another id", FormatString("%x", ShortEntityId(MakeEntityId(5, 1, 1))), false},
      {"no number", "zz", false},
      {"too many digits", std::string(17, '1'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Begin();
    Block(4, 0, 1, kBitmapClass);
    Block(4, 1, 2, kBitmapClass);
    Line(("BITMAP " + c.idText + "\n").c_str());
    Line("UNDO\n");  // the name line: never read as a control line
    Boundary(1);
    Block(9, 0, 9);
    Line("UNDO\n");
    ASSERT_EQ(Replay(), 0);
    Index* live = Live(4);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(FileNameOf(live), c.named ? "UNDO" : "<none>");
    EXPECT_EQ(FileNameOf(live->older), c.named ? "UNDO" : "<none>");
    EXPECT_EQ(Live(9), nullptr);  // the real UNDO line worked
    TearDown();
  }
}

TEST_F(storeJournalReplay, ReplayShortOfMemoryAnswersAStatusOrRecoversEverything) {
  // Out of memory at each allocation of the replay in turn: a replay that
  // answers 0 has recovered both versions with the picture name and the
  // entity after them; anything less must answer a status (the copy then
  // writes nothing).
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 100);
    SetUp();
    Begin();
    Block(4, 0, 1, kBitmapClass);
    Block(4, 1, 2, kBitmapClass);
    Line(FormatString("BITMAP %x\n", ShortEntityId(MakeEntityId(4, 1, 1))).c_str());
    Line("picture.bmp\n");
    Block(9, 0, 9);
    CloseDbFile(out_);
    out_ = nullptr;
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    FailStoreAllocationsAfterForTest(after);
    const int32_t status = ReadDbJournal(in);
    FailStoreAllocationsAfterForTest(-1);
    CloseDbFile(in);
    if (status == 0) {
      Index* live = Live(4);
      ASSERT_NE(live, nullptr);
      ASSERT_NE(live->older, nullptr);
      EXPECT_EQ(FileNameOf(live), "picture.bmp");
      EXPECT_EQ(FileNameOf(live->older), "picture.bmp");
      EXPECT_NE(Live(9), nullptr);
    }
    TearDown();
    if (status == 0) break;
  }
}

TEST_F(storeJournalReplay, ABitmapLineAtTheEndEndsTheReplay) {
  Begin();
  Block(1, 0, 1);
  Line("BITMAP 41000001\n");
  ASSERT_EQ(Replay(), 0);
  EXPECT_EQ(FileNameOf(Live(1)), "<none>");
}

TEST_F(storeJournalReplay, ADamagedBlockEndsTheReplayAndKeepsWhatCameBefore) {
  Begin();
  Block(3, 0, 1);
  Line("ES\nN41000008\nCauthor.0\nL1\nS0\n");  // the file ends inside the block
  EXPECT_EQ(Replay(), kStReadDbEntityEndInBlock);
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 1);
  EXPECT_EQ(CurrentStore().MaxNumberTable[64 + 1], 3);
  Visible(db_);
}

TEST_F(storeJournalReplay, OnlyCurrentJournalsAreReplayed) {
  // The older forms (generation 1 and the dump form) are no journals: an
  // empty replay answering success would pass for the recovered drawing.
  for (const char* text :
       {"ES\nN00000001\nCauthor.0\nL1\nEE\n", "entity mode=1 modeno=1 del=0 no=1 layer=1 type=author.0 stat=0\n"}) {
    SCOPED_TRACE(text);
    const std::string older = Path("older.tmp");
    std::ofstream(older, std::ios::binary | std::ios::trunc) << text;
    DbFile* in = OpenDbFile(older.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadDbJournal(in), -1);
    CloseDbFile(in);
    EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  }
  DbFile* in = nullptr;

  std::string header = "CAD database Ver.3";
  header.resize(127, ' ');
  const std::string later = Path("later.tmp");
  std::ofstream(later, std::ios::binary) << header << "\nES\nN41000001\nCauthor.0\nL1\nS0\nEE\n";
  in = OpenDbFile(later.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadDbJournal(in), kStReadDbEntitiesLaterVersion);
  CloseDbFile(in);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);

  EXPECT_EQ(ReadDbJournal(nullptr), kStReadDbEntitiesNoFile);
}

// A replay hands the nested chain of a version to the version, whatever
// mode the copies that name none use meanwhile (the conversion of an older
// drawing makes them deep), and leaves that mode as it was.
TEST_F(storeJournalReplay, ReplayedVersionsKeepTheirChainsWhateverTheCopiesDefault) {
  for (ChildCopy copies : {ChildCopy::kNone, ChildCopy::kDeep}) {
    SCOPED_TRACE(static_cast<int>(copies));
    FreshStore();
    SetDefaultChildCopy(copies, CurrentStore());
    Begin();
    Index* child = AllocEntity();
    child->no = 9;
    child->flags = 1u << 30 | 1u << 24;
    child->layer = 1;
    child->classNo = kAuthorClass;
    EXPECT_EQ(AddSubrecords(child, kKindEntname, {"child"}), 0);
    Index* owner = AllocEntity();
    owner->no = 1;
    owner->flags = 1u << 30 | 1u << 24;
    owner->layer = 1;
    owner->classNo = kAuthorClass;
    PLine line{};
    line.children = child;
    EXPECT_EQ(AddSubrecords(owner, kKindPline, {&line}, ChildCopy::kShare), 0);
    EXPECT_EQ(WriteJournalEntity(out_, owner), 0);
    FreeEntity(owner);
    ASSERT_EQ(Replay(), 0);
    EXPECT_EQ(DefaultChildCopy(), copies);
    const Index* live = Live(1);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->firstSubrecord, nullptr);
    const Index* read = static_cast<const PLine*>(live->firstSubrecord->data)->children;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->no, 9u);
  }
}

// A session journalled as the drawing document does it, replayed into an
// empty store: the same drawing, and the same history behind it.
TEST_F(storeJournalReplay, ASessionReplaysToTheSameDrawingAndHistory) {
  for (int i = 0; i < 3; ++i) CommitNew(i + 1);
  Begin();
  ASSERT_EQ(WriteJournalChain(out_, CurrentStore().StoreHead), 0);
  auto journal = [&] { EXPECT_EQ(WriteJournalEntity(out_, CurrentStore().StoreHead), 0); };
  const EntityId a = MakeEntityId(1, 1, 1);
  const EntityId b = MakeEntityId(2, 1, 1);
  CommitBoundary("move");
  journal();
  CommitChange(a, 10);
  journal();
  CommitBoundary("erase");
  journal();
  CommitDelete(b);
  journal();
  CommitBoundary("draw");
  journal();
  CommitNew(20);
  journal();
  ASSERT_EQ(UndoSteps(1), 0);
  Line("UNDO\n");
  // A new command after the undo: the document cuts the redo tail first.
  CutRedoTail();
  RebuildMaxNumberTable();
  CommitBoundary("draw again");
  journal();
  CommitNew(30);
  journal();
  ASSERT_EQ(UndoSteps(1), 0);
  Line("UNDO\n");
  ASSERT_EQ(RedoSteps(1), 0);
  Line("REDO\n");
  CloseDbFile(out_);
  out_ = nullptr;

  // The original's states, undoing command by command.
  std::vector<VisibleStore> states{Visible(db_)};
  while (UndoSteps(1) == 0) states.push_back(Visible(db_));
  const std::vector<int32_t> table(CurrentStore().MaxNumberTable, CurrentStore().MaxNumberTable + kMaxNumberTableSize);
  ASSERT_EQ(states.size(), 4u);

  FreshStore();
  ASSERT_EQ(Replay(), 0);
  EXPECT_EQ(std::vector<int32_t>(CurrentStore().MaxNumberTable, CurrentStore().MaxNumberTable + kMaxNumberTableSize),
            table);
  EXPECT_EQ(Visible(db_), states[0]);
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_EQ(UndoSteps(1), 0) << i;
    EXPECT_EQ(Visible(db_), states[i]) << i;
  }
  EXPECT_EQ(UndoSteps(1), kStUndoStepsTooFew);
}

// ---------------------------------------------------------------------------
// Raster files of undone bitmap entities: the names come from journals and
// files, so only files inside the program's temporary folder may go.

using storeJournalBitmapFiles = JournalFixture;

TEST_F(storeJournalBitmapFiles, OnlyTemporaryFilesInsideTheTemporaryFolderAreDeleted) {
  const std::string home = Path("home");
  fs::create_directories(home);
  SetSettingsHomeForTest(home.c_str());
  RegCtrl::SetRegString(3, (home + "/tmp/").c_str());
  const std::string temp = RegCtrl::GetTempDirectory();
  ASSERT_EQ(temp, home + "/tmp/");
  auto touch = [](const std::string& p) { std::ofstream(p, std::ios::binary) << "x"; };

  struct File {
    const char* what;
    std::string name;    // as the BITMAP line gives it
    std::string onDisk;  // what must (not) be deleted
    bool deleted;
  };
  touch(temp + "own.bmptmp");
  touch(temp + "shared.bmptmp");
  touch(temp + "keep.png");
  touch(home + "/outside.bmptmp");
  touch(home + "/target.bmptmp");
  fs::create_symlink(home + "/target.bmptmp", temp + "link.bmptmp");
  const std::vector<File> files = {
      {"own temporary file", temp + "own.bmptmp", temp + "own.bmptmp", true},
      {"another kind of file", temp + "keep.png", temp + "keep.png", false},
      {"outside the folder", home + "/outside.bmptmp", home + "/outside.bmptmp", false},
      {"out through ..", temp + "../outside.bmptmp", home + "/outside.bmptmp", false},
      {"a link out", temp + "link.bmptmp", home + "/target.bmptmp", false},
      {"relative", "outside.bmptmp", home + "/outside.bmptmp", false},
  };

  Begin();
  Block(1, 0, 1);                // loaded
  Block(2, 0, 2, kBitmapClass);  // a loaded bitmap whose file the change keeps
  Line("BITMAP 41000002\n");
  Line((temp + "shared.bmptmp\n").c_str());
  Boundary(1);
  Block(2, 1, 3, kBitmapClass);  // its change names the same file
  Line("BITMAP 41000002\n");
  Line((temp + "shared.bmptmp\n").c_str());
  for (size_t i = 0; i < files.size(); ++i) {
    Block(static_cast<uint32_t>(10 + i), 0, 0, kBitmapClass);
    Line(FormatString("BITMAP %x\n", ShortEntityId(MakeEntityId(10 + i, 1, 1))).c_str());
    Line((files[i].name + "\n").c_str());
  }
  Line("UNDO\n");
  ASSERT_EQ(Replay(), 0);
  ASSERT_NE(CurrentStore().StoreHead->prev, nullptr);  // the undone command is the redo tail

  EXPECT_EQ(DeleteUndoneBitmapFiles(), 1);
  for (const File& f : files) EXPECT_EQ(!fs::exists(f.onDisk), f.deleted) << f.what;
  EXPECT_TRUE(fs::exists(temp + "shared.bmptmp"));  // the visible version needs it
  EXPECT_TRUE(fs::is_symlink(temp + "link.bmptmp"));
  EXPECT_EQ(CutRedoTail(), 0);
  EXPECT_EQ(DeleteUndoneBitmapFiles(), 0);  // nothing undone any more
}

}  // namespace
