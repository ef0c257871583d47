#include "document/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/drawing_tables.h"
#include "document/layer_reset.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/primitives.h"

namespace {

struct Loc {
  double x, y, z;
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    char pattern[] = "/tmp/vamo-database-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    SetSettingsHomeForTest(home_.c_str());
  }
  void TearDown() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(nullptr);
    const std::string command = "rm -rf '" + home_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // Commits `count` numbered entities of mode 0 / `modeno` into the current
  // drawing; returns their ids, oldest first.
  static std::vector<EntityId> AddEntities(int count, int32_t modeno) {
    Index* chain = nullptr;
    for (int i = 0; i < count; ++i) {
      Index* e = AllocEntity();
      EXPECT_EQ(SetEntityMode(e, 0, modeno), 0);
      EXPECT_EQ(SetEntityClass(e, 51), 0);
      e->layer = 1;
      const Loc loc{static_cast<double>(i), 0, 0};
      EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
      LinkEntityChain(&chain, e);
    }
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    std::vector<EntityId> ids;
    for (Index* e = GetChainTail(chain); e; e = e->prev) ids.push_back(EntityIdOf(*e));
    InsertEntityChain(chain);
    return ids;
  }

  std::string home_;
};

// A stand-in address for a drawing's view-record list head: the records
// themselves are never read here.
ViewRecord* FakeViewList(int& anchor) { return reinterpret_cast<ViewRecord*>(&anchor); }

struct StoreSnapshot {
  Index* head;
  ViewRecord* views;
  std::vector<int32_t> maxNumbers;
};

StoreSnapshot TakeGlobals() {
  return {CurrentStore().StoreHead, CurrentDrawingContext().ViewListHead,
          std::vector<int32_t>(CurrentStore().MaxNumberTable, CurrentStore().MaxNumberTable + kMaxNumberTableSize)};
}

StoreSnapshot TakeSaved(const Database& db) {
  return {db.Store().StoreHead, db.Context().ViewListHead,
          std::vector<int32_t>(db.Store().MaxNumberTable, db.Store().MaxNumberTable + kMaxNumberTableSize)};
}

void ExpectSame(const StoreSnapshot& actual, const StoreSnapshot& expected) {
  EXPECT_EQ(actual.head, expected.head);
  EXPECT_EQ(actual.views, expected.views);
  EXPECT_EQ(actual.maxNumbers, expected.maxNumbers);
}

TEST_F(DatabaseTest, PushABAThenPopThreeTimesRestoresEachDrawing) {
  Database a;
  Database b;
  int anchorA = 0;
  int anchorB = 0;

  a.PushCurrent(nullptr);
  const std::vector<EntityId> idsA = AddEntities(2, 1);
  CurrentDrawingContext().ViewListHead = FakeViewList(anchorA);
  const StoreSnapshot stateA = TakeGlobals();
  ASSERT_EQ(stateA.maxNumbers[1], 2);

  b.PushCurrent(nullptr);
  EXPECT_EQ(CurrentDatabase, &b);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
  EXPECT_EQ(CurrentStore().MaxNumberTable[1], 0);
  EXPECT_EQ(IndexMapFind(idsA[0]), nullptr);
  EXPECT_EQ(a.IsCurrentOrStacked(), 1);
  const std::vector<EntityId> idsB = AddEntities(3, 2);
  CurrentDrawingContext().ViewListHead = FakeViewList(anchorB);
  const StoreSnapshot stateB = TakeGlobals();
  ASSERT_EQ(stateB.maxNumbers[2], 3);
  ASSERT_EQ(stateB.maxNumbers[1], 0);

  a.PushCurrent(nullptr);
  EXPECT_EQ(CurrentDatabase, &a);
  ExpectSame(TakeGlobals(), stateA);
  EXPECT_NE(IndexMapFind(idsA[1]), nullptr);
  EXPECT_EQ(IndexMapFind(idsB[0]), nullptr);
  EXPECT_EQ(DatabaseStack, (std::vector<Database*>{&a, &b}));

  a.PopCurrent();
  EXPECT_EQ(CurrentDatabase, &b);
  ExpectSame(TakeGlobals(), stateB);
  EXPECT_NE(IndexMapFind(idsB[2]), nullptr);

  b.PopCurrent();
  EXPECT_EQ(CurrentDatabase, &a);
  ExpectSame(TakeGlobals(), stateA);
  EXPECT_EQ(b.IsCurrentOrStacked(), 0);

  a.PopCurrent();
  EXPECT_EQ(CurrentDatabase, nullptr);
  EXPECT_TRUE(DatabaseStack.empty());
  EXPECT_EQ(a.IsCurrentOrStacked(), 0);
  ExpectSame(TakeSaved(a), stateA);
  ExpectSame(TakeSaved(b), stateB);
  EXPECT_EQ(a.Store().EntityIndex.Count(), 2u);
  EXPECT_EQ(b.Store().EntityIndex.Count(), 3u);

  // Neither drawing is current: each frees its own saved chain, and the
  // store no longer names the chain of the drawing popped last.
  CurrentDrawingContext().ViewListHead = nullptr;
  a.FreeEntities();
  b.FreeEntities();
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(a.Store().StoreHead, nullptr);
  EXPECT_EQ(b.Store().EntityIndex.Count(), 0u);
  // The stand-in heads are no lists a drawing could free when it goes.
  a.Context().ViewListHead = nullptr;
  b.Context().ViewListHead = nullptr;
}

TEST_F(DatabaseTest, PushAndPopCarryTheCurrentViewAndItsScreen) {
  Database a;
  ViewCanvas five;
  five.m_nScreen = 5;
  ViewCanvas seven;
  seven.m_nScreen = 7;

  a.PushCurrent(&five);
  EXPECT_EQ(a.Views().CurrentView(), &five);
  EXPECT_EQ(a.Views().Screen(), 5);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 5);

  // A push without a canvas keeps the screen.
  a.PushCurrent(nullptr);
  EXPECT_EQ(a.Views().CurrentView(), nullptr);
  EXPECT_EQ(a.Views().Screen(), 5);

  a.PushCurrent(&seven);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 7);
  a.PopCurrent();  // back to the push without a canvas
  EXPECT_EQ(a.Views().CurrentView(), nullptr);
  EXPECT_EQ(CurrentDatabase, &a);
  a.PopCurrent();
  EXPECT_EQ(a.Views().CurrentView(), &five);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 5);
  a.PopCurrent();
  EXPECT_EQ(a.Views().CurrentView(), nullptr);
  EXPECT_EQ(CurrentDatabase, nullptr);

  // A pop without a push behind it leaves no view and no drawing current.
  a.Views().CurrentView() = &five;
  a.PopCurrent();
  EXPECT_EQ(a.Views().CurrentView(), nullptr);
  EXPECT_EQ(CurrentDatabase, nullptr);
}

// The drawing context follows the switch of the current drawing only: on
// the way in the measure copy is refreshed and the screen taken from the
// current view (a drawing without one takes it over); the list is each
// drawing's own. SetCurrentDatabase moves no context, the last pop leaves
// the popped drawing's current, and a drawing that goes while its context
// is current leaves its measure copy and screen to the process's context,
// not its list.
TEST_F(DatabaseTest, TheDrawingContextFollowsOnlyTheSwitch) {
  auto a = std::make_unique<Database>();
  Database b;
  a->Tables().Measure().dot = 2.5;
  b.Tables().Measure().dot = 4.0;
  ViewCanvas five;
  five.m_nScreen = 5;
  auto* record = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  ASSERT_NE(record, nullptr);

  a->PushCurrent(&five);
  EXPECT_EQ(&CurrentDrawingContext(), &a->Context());
  EXPECT_EQ(CurrentDrawingContext().MeasureSizeBlock.dot, 2.5);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 5);
  CurrentDrawingContext().ViewListHead = record;

  b.PushCurrent(nullptr);
  EXPECT_EQ(&CurrentDrawingContext(), &b.Context());
  EXPECT_EQ(CurrentDrawingContext().MeasureSizeBlock.dot, 4.0);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 5);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
  b.PopCurrent();
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, record);

  SetCurrentDatabase(&b);
  EXPECT_EQ(&CurrentStore(), &b.Store());
  EXPECT_EQ(&CurrentDrawingContext(), &a->Context());
  SetCurrentDatabase(nullptr);
  EXPECT_EQ(&CurrentDrawingContext(), &a->Context());

  a->PopCurrent();
  EXPECT_EQ(CurrentDatabase, nullptr);
  EXPECT_EQ(&CurrentDrawingContext(), &a->Context());
  a.reset();  // frees the record with the drawing
  EXPECT_EQ(&CurrentDrawingContext(), &ProcessDrawingContext());
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
  EXPECT_EQ(CurrentDrawingContext().MeasureSizeBlock.dot, 2.5);
  EXPECT_EQ(CurrentDrawingContext().ScreenNumber, 5);
}

// Fills every table of the drawing's store with a pattern of its own per
// drawing, so that a wrong offset, size or source shows.
void FillTables(Database& db, uint8_t seed) {
  auto fill = [seed](void* p, size_t n, uint8_t salt) {
    auto* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + salt);
  };
  fill(db.Store().EntityMaskTable, sizeof db.Store().EntityMaskTable, 1);
  fill(db.Store().LayerMaskTable, sizeof db.Store().LayerMaskTable, 2);
  fill(db.Store().ModelDrawMaskTable, sizeof db.Store().ModelDrawMaskTable, 3);
  fill(db.Store().LayerDefaultStyle, sizeof db.Store().LayerDefaultStyle, 5);
  fill(&db.Tables().Measure(), sizeof db.Tables().Measure(), 6);
}

// The store reads the current drawing's own tables (the mask tests and the
// layer styles see them), and the measure settings are copied out.
void ExpectTablesIn(const Database& db) {
  EXPECT_EQ(&CurrentStore(), &db.Store());
  const auto pattern = [&db](const uint8_t* table, int index) { return (table[index] & 0x0b) != 0 ? 1 : 0; };
  EXPECT_EQ(TestMaskBit(kMaskKindEntity, 191, 0x0b), pattern(db.Store().EntityMaskTable, 191));
  EXPECT_EQ(TestMaskBit(kMaskKindLayer, 1549, 0x0b), pattern(db.Store().LayerMaskTable, 1549));
  EXPECT_EQ(TestMaskBit(kMaskKindModel, 5, 0x0b), pattern(db.Store().ModelDrawMaskTable, 5));
  EXPECT_EQ(TestMaskBit(kMaskKindDraw, 63, 0x0b), pattern(db.Store().ModelDrawMaskTable, 64 + 63));
  EXPECT_EQ(std::memcmp(&CurrentDrawingContext().MeasureSizeBlock, &db.Tables().Measure(), 184), 0);
}

TEST_F(DatabaseTest, SwapInPointsTheStoreAtTheDrawingsTables) {
  Database a;
  Database b;
  FillTables(a, 11);
  FillTables(b, 90);

  a.PushCurrent(nullptr);
  ExpectTablesIn(a);
  b.PushCurrent(nullptr);
  ExpectTablesIn(b);

  // A change made through the store is the current drawing's and stays
  // with it; the other drawing's tables are untouched.
  CurrentStore().EntityMaskTable[3] ^= 0xff;
  b.PopCurrent();
  ExpectTablesIn(a);
  EXPECT_EQ(a.Store().EntityMaskTable[3], static_cast<uint8_t>(3 * 7 + 11 + 1));
  EXPECT_EQ(b.Store().EntityMaskTable[3], static_cast<uint8_t>((3 * 7 + 90 + 1) ^ 0xff));
  a.PopCurrent();
  EXPECT_EQ(&CurrentStore(), &ProcessStore());
}

TEST_F(DatabaseTest, DestroyingTheCurrentDrawingLeavesNoneCurrent) {
  auto a = std::make_unique<Database>();
  a->PushCurrent(nullptr);
  ASSERT_EQ(GetCurrentDatabase(), a.get());
  a.reset();
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
  EXPECT_EQ(GetDatabaseCount(), 0);
}

TEST_F(DatabaseTest, DestroyingAnotherDrawingRemovesOnlyItself) {
  auto a = std::make_unique<Database>();
  auto b = std::make_unique<Database>();
  auto c = std::make_unique<Database>();
  auto d = std::make_unique<Database>();
  EXPECT_EQ(AllDatabases, (std::vector<Database*>{a.get(), b.get(), c.get(), d.get()}));

  c->PushCurrent(nullptr);
  b.reset();
  EXPECT_EQ(GetCurrentDatabase(), c.get());
  ASSERT_EQ(GetDatabaseCount(), 3);
  EXPECT_EQ(GetDatabaseAt(0), a.get());
  EXPECT_EQ(GetDatabaseAt(1), c.get());
  EXPECT_EQ(GetDatabaseAt(2), d.get());
  c->PopCurrent();
}

// A stacked drawing is never closed through its document; should one be
// destroyed anyway, the pop must not swap the freed object back in.
TEST_F(DatabaseTest, ADestroyedStackedDrawingIsNotBroughtBack) {
  Database a;
  auto b = std::make_unique<Database>();
  b->PushCurrent(nullptr);
  a.PushCurrent(nullptr);
  b.reset();
  EXPECT_TRUE(DatabaseStack.empty());
  a.PopCurrent();
  EXPECT_EQ(CurrentDatabase, nullptr);
}

TEST_F(DatabaseTest, GetDatabaseAtOutsideTheListIsNull) {
  Database a;
  Database b;
  for (int index : {-1, -1000, 2, 3}) EXPECT_EQ(GetDatabaseAt(index), nullptr) << index;
  EXPECT_EQ(GetDatabaseAt(0), &a);
  EXPECT_EQ(GetDatabaseAt(1), &b);
}

TEST_F(DatabaseTest, ClosingIsRefusedWhileTheDrawingIsCurrentOrStacked) {
  RecordingMessages messages;
  Database a;
  Database b;

  a.PushCurrent(nullptr);
  EXPECT_EQ(a.ConfirmCanClose(), 0);
  b.PushCurrent(nullptr);
  EXPECT_EQ(a.ConfirmCanClose(), 0);  // stacked under b
  b.PopCurrent();
  EXPECT_EQ(b.ConfirmCanClose(), 1);
  a.PopCurrent();
  EXPECT_EQ(a.ConfirmCanClose(), 1);

  const std::vector<RecordingMessages::Event> boxes = messages.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const RecordingMessages::Event& box : boxes) {
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(SjisToUtf8(box.caption), "閉じる");
    EXPECT_EQ(SjisToUtf8(box.text), "コマンドが実行中です。\nコマンド終了後に閉じてください。");
  }
}

TEST_F(DatabaseTest, FreeEntitiesOfTheCurrentDrawingFreesUndoneVersionsToo) {
  Database a;
  a.PushCurrent(nullptr);
  AddEntities(3, 0);
  // The newest entity lies in front of the head, as after an undo.
  CurrentStore().StoreHead = CurrentStore().StoreHead->next;
  a.FreeEntities();
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(a.Store().EntityIndex.Count(), 0u);
  a.PopCurrent();
  EXPECT_EQ(a.Store().StoreHead, nullptr);
}

TEST_F(DatabaseTest, CountSubrecordsDeepAddsTheChildChains) {
  EXPECT_EQ(Database::CountSubrecordsDeep(nullptr), 0u);

  Index* child = AllocEntity();
  const Loc loc{1, 2, 3};
  ASSERT_EQ(AddSubrecords(child, kKindLoc, {&loc, &loc, &loc}), 0);
  Index* second = AllocEntity();
  ASSERT_EQ(AddSubrecords(second, kKindLoc, {&loc}), 0);
  child->next = second;
  second->prev = child;

  Index* plain = AllocEntity();
  ASSERT_EQ(AddSubrecords(plain, kKindLoc, {&loc, &loc}), 0);
  EXPECT_EQ(Database::CountSubrecordsDeep(plain), 2u);

  PLine line{};
  line.children = child;
  // The subrecord takes the chain over.
  ASSERT_EQ(AddSubrecords(plain, kKindPline, {&line}, ChildCopy::kShare), 0);
  EXPECT_EQ(Database::CountSubrecordsDeep(plain), 2u + 1u + 3u + 1u);
  FreeEntity(plain);
}

// The keyframe images of the 3D view are working files; their names come
// from the drawing file, so only files inside the program's own temporary
// folder may go when the drawing is destroyed.
TEST_F(DatabaseTest, DestructionDeletesOnlyOwnKeyframeImages) {
  const std::string temp = RegCtrl::GetTempDirectory();
  const std::string own = temp + "key1.bmp";
  const std::string ownFirstArray = temp + "key0.bmp";
  const std::string outside = home_ + "/outside.bmp";
  const std::string linkTarget = home_ + "/target.bmp";
  const std::string link = temp + "link.bmp";
  const std::string climbing = temp + "../escape.bmp";  // beside the folder
  for (const std::string& path : {own, ownFirstArray, outside, linkTarget, climbing}) {
    FILE* f = OpenFile(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
  }
  ASSERT_EQ(symlink(linkTarget.c_str(), link.c_str()), 0);

  struct Case {
    std::string name;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {own, true},         {outside, false}, {climbing, false}, {link, false},  // a link inside, its target outside
      {"key1.bmp", false},                                                      // relative
      {"", false},
  };
  {
    Database db;
    db.Shading().keyframes.push_back({ownFirstArray});
    for (const Case& c : cases) db.Shading().keyframes2.push_back({c.name});
  }
  EXPECT_FALSE(FileExists(own.c_str()));
  EXPECT_TRUE(FileExists(ownFirstArray.c_str()));
  EXPECT_TRUE(FileExists(outside.c_str()));
  EXPECT_TRUE(FileExists(linkTarget.c_str()));
  EXPECT_TRUE(FileExists(climbing.c_str()));
  struct stat st;
  EXPECT_EQ(lstat(link.c_str(), &st), 0);
}

}  // namespace
