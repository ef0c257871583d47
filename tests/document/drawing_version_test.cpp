// The version check on open and the conversion of older drawings: the
// stamp cases, the smaller steps of stamped older drawings, the full
// conversion with its question and progress window, and the line-type
// rewrite of the primitives.
#include "document/drawing_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/convert_dialogs.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "document/older_drawing_services.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/support/temp_folder.h"

namespace {

// The version packs major and minor into the two upper bytes and two smaller parts into the lower
// ones, so 0x06020304 reads as 6.2.3.4. Adding 0x10000 raises the minor part, while or-ing in
// 0x0500 or 0x07 touches just the low half.
constexpr uint32_t kRunning = kAppVersion;
constexpr int32_t kClassMark = 3;           // mark
constexpr int32_t kClassArchPartHead = 71;  // acpltbuzaihed

// Records the calls of the conversion; a few answers can be scripted.
class FakeServices : public OlderDrawingServices {
 public:
  // Entries stand in call order. The answering services GetConveyanceKind, GetNodeVariantByRoutes
  // and IsSelectJoint and the link recorder SetLinkIfNoJsize leave no entry here, which matters
  // where a test compares the whole list.
  std::vector<std::string> calls;
  // With -1 the architecture phase runs through to FinishArchConversion. 0 together with a count
  // lets the systems be converted, and the positive codes used below lead to a message and the
  // release of the attributes.
  int32_t archCode = -1;
  int32_t archKind = 1;
  int32_t archCount = 0;
  int32_t archConverted = 1;  // what ConvertArchSystem answers
  std::vector<int32_t> archFirstLayers;
  // A nonzero answer from ApplyUsageChange makes phase 3 fail, which refuses the drawing.
  int usageStatus = 0;
  int32_t failLayer = -1;  // systems seeded on this layer are not formed
  // Travels through dat[6] of the entry made in SetLayerSystemNumbers and comes out in the name
  // and the usage tag of the system's layer.
  int32_t usageOfSystems = 555;
  // Parallel to linkIds: the same position in both lists belongs to one call.
  std::vector<EntityId> linkedIds;  // SetLinkIfNoJsize: the entity ids
  std::vector<int64_t> linkIds;     // and the route ids

  // Compares whole strings, so a junction call has to be asked for with its flags, as in
  // "ResolveDuctJunction6".
  bool Called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
  int Count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

  DbStatus CollectKind78Groups(Index**, Index**) override {
    calls.push_back("CollectKind78Groups");
    return 0;
  }
  DbStatus ConvertOldRouteNetwork(Index**, Index**, Index**, Index**, Index**) override {
    calls.push_back("ConvertOldRouteNetwork");
    return 0;
  }
  DbStatus ReduceChainToLines(Index*) override {
    calls.push_back("ReduceChainToLines");
    return 0;
  }
  int ApplyUsageChange(Index*) override {
    calls.push_back("ApplyUsageChange");
    return usageStatus;
  }
  DbStatus CollectSystemNetwork(Index** systemRoutes, Index**, Index**, Index**) override {
    calls.push_back("CollectSystemNetwork");
    int32_t layer = 0;
    // The layer of the seed routes picks the systems that fail. The default failLayer of -1
    // matches no layer used by these tests, so a system fails just where a test names its layer.
    GetEntityLayer(*systemRoutes, &layer);
    return layer == failLayer ? 1 : 0;
  }
  DbStatus AssignSystemNo(Index*, Index*) override {
    calls.push_back("AssignSystemNo");
    return 0;
  }
  // One entry per system: system 1, layer 1281, its source layer, a usage.
  DbStatus SetLayerSystemNumbers(Index* work, Index* routes, Index*) override {
    calls.push_back("SetLayerSystemNumbers");
    ZflagRecord entry{};
    int32_t layer = 0;
    GetEntityLayer(routes, &layer);
    entry.dat[1] = 1;
    entry.dat[2] = kFirstGroupLayer;
    entry.dat[4] = layer;
    entry.dat[6] = usageOfSystems;
    // A work entity that already carries an entry keeps it, so a second call for the same entity
    // neither adds another entry nor changes the first.
    return CountSubrecords(work, kKindZflag) > 0 ? 0 : AddSubrecords(work, kKindZflag, {&entry});
  }
  DbStatus SetSystemByLayer1(Index*, YoutoTable*, int32_t, int32_t*) override {
    calls.push_back("SetSystemByLayer1");
    return 0;
  }
  DbStatus SetSystemByLayer2(Index*, YoutoTable*, int32_t) override {
    calls.push_back("SetSystemByLayer2");
    return 0;
  }
  DbStatus SetSystemByLayer3(Index*, YoutoTable*, int32_t, int32_t*) override {
    calls.push_back("SetSystemByLayer3");
    return 0;
  }
  DbStatus MergeLayerSystems(Index*, Index*, Index*, Index**) override {
    calls.push_back("MergeLayerSystems");
    return 0;
  }
  DbStatus AddUniqueInt166(Index* entity, int32_t value) override {
    calls.push_back("AddUniqueInt166");
    // Appends the value on each call and does not look for an equal one already there.
    return AddSubrecords(entity, kKindInt, {&value});
  }
  void ConvertKind80Numbers(ViewRecord*, Index*) override { calls.push_back("ConvertKind80Numbers"); }
  // Kept out of calls on purpose of the exact list comparison: the pair of route id and entity id
  // goes to the two parallel lists instead.
  void SetLinkIfNoJsize(int64_t id, Index* entity) override {
    linkIds.push_back(id);
    linkedIds.push_back(EntityIdOf(*entity));
  }
  // The fixed 3 is what the plumbing test later finds as the variant of a converted route.
  uint16_t GetConveyanceKind(int32_t, int32_t) override { return 3; }
  // Variant 6 is kept and everything else becomes 7, so a test can tell from the result which kind
  // of node was asked about.
  uint16_t GetNodeVariantByRoutes(const Index* node, Index*) override { return node->variant == 6 ? 6 : 7; }
  bool IsSelectJoint(const Index*) override { return false; }
  int CalcDuctAirflow(Index*) override {
    calls.push_back("CalcDuctAirflow");
    return 0;
  }
  int AdjustBoxCoilJunction(Index*, Index**) override {
    calls.push_back("AdjustBoxCoilJunction");
    return 0;
  }
  int ResolveDuctJunction(Index*, Index**, int flags) override {
    // The flags become part of the entry, so a test checks the call and its argument with one
    // string: flags 6 give "ResolveDuctJunction6".
    calls.push_back("ResolveDuctJunction" + std::to_string(flags));
    return 0;
  }
  int32_t CheckAutoArchitecture(int32_t kinds[kArchCheckSlots], int32_t counts[kArchCheckSlots]) override {
    calls.push_back("CheckAutoArchitecture");
    // Fills slot 0 alone; the other slots stay as the caller passed them.
    kinds[0] = archKind;
    counts[0] = archCount;
    return archCode;
  }
  int32_t ConvertArchSystem(int32_t, int32_t, int32_t firstLayer, int32_t, int32_t, const uint16_t*) override {
    calls.push_back("ConvertArchSystem");
    // One value per converted system, in order, so the list gives both the number of systems and
    // where each block of layers starts.
    archFirstLayers.push_back(firstLayer);
    return archConverted;
  }
  void ConvertArchSystemLayers(int32_t, int32_t, int32_t) override { calls.push_back("ConvertArchSystemLayers"); }
  void FinishArchConversion(int32_t) override { calls.push_back("FinishArchConversion"); }
  void ReleaseArchAttributes() override { calls.push_back("ReleaseArchAttributes"); }
};

// Tests that loop over cases call TearDown and then SetUp themselves to give each case a new
// database, message recorder and services. Both must therefore stay callable in the middle of a
// test, and whatever SetUp replaces has to be scripted after it, inside the loop.
class DrawingVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    // Points the settings at the temporary folder, so SetIniInt and SetIniString in a test do not
    // write to the user's own settings. The folder itself belongs to the whole test and is not
    // renewed by a TearDown and SetUp pair.
    SetSettingsHomeForTest(folder_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    // The helpers below use free functions such as AllocEntity and CurrentStore, which take no
    // database argument; they work on the one made current here.
    db_->PushCurrent(nullptr);
    // Drops the recorded calls and puts the scripted answers back to their defaults. The object
    // keeps its address, so the pointer registered next stays the same from case to case.
    services_ = FakeServices();
    SetOlderDrawingServices(&services_);
  }
  void TearDown() override {
    // The database has to leave the current position while it still exists, so the pop comes
    // before the reset.
    db_->PopCurrent();
    db_.reset();
    messages_.reset();
    ResetDocumentLayer();
    SetSettingsHomeForTest(nullptr);
  }

  RecordedConvertDialogs& Dialogs() { return DefaultConvertDialogs(); }

  // Commits an entity of the class on the model (mode 0, mode number 1).
  static Index* Store(int32_t classNo, int32_t layer = 10, int32_t variant = 0) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->layer = layer;
    e->variant = static_cast<uint16_t>(variant);
    // The pointer handed back is the version committed here. A conversion step may replace an
    // entity by a new version under the same id, so tests reach the live one with IndexMapFind and
    // the id.
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }

  // The drawing's system entity, stamped unless `stamped` is false.
  static Index* StoreSystem(bool stamped, uint32_t version = 0, int32_t flag = 0) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityClass(e, kClassSystem), 0);
    e->layer = 1;
    // Without this record Stamp gives {-1, -1} and the check takes the drawing through the full
    // conversion. A record holding version 0 leads to the full conversion as well.
    if (stamped) {
      const int32_t v = static_cast<int32_t>(version);
      // Two records of the same kind: the first holds the version, the second the flag. Stamp
      // reads them back in that order.
      EXPECT_EQ(AddSubrecords(e, kKindVersion, {&v, &flag}), 0);
    }
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }

  // Searches the store afresh on each call, because the check can add a system entity to a drawing
  // that had none. Null means there is none.
  static Index* LiveSystem() { return FindEntityByClass(CurrentStore().StoreHead, 0, 0, kClassSystem); }

  // The stamp of the live system entity: {version, flag}, -1 where absent.
  static std::pair<int64_t, int64_t> Stamp() {
    Index* system = LiveSystem();
    if (!system) return {-1, -1};
    int32_t v[2] = {-1, -1};
    // The result is the number of records found, so a stamp with a version but no flag reads as
    // {version, -1}.
    const int32_t n = GetSubrecords(system, kKindVersion, {&v[0], &v[1]});
    // Passing through uint32_t before widening keeps a stored version with its top bit set from
    // turning negative and being mistaken for the -1 that means absent.
    const int64_t version = n >= 1 ? int64_t{static_cast<uint32_t>(v[0])} : -1;
    return {version, n >= 2 ? v[1] : -1};
  }

  // A sheet view frame with an entity mask, in the store and the view list.
  static Index* StoreViewFrame(const EntityMaskRecord& mask) {
    Index* e = AllocEntity();
    // Mode 1 puts the frame on a sheet, whereas Store uses mode 0 for the model.
    EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
    EXPECT_EQ(SetEntityClass(e, kClassViewFrame), 0);
    e->layer = 1;
    EXPECT_EQ(AddSubrecords(e, kKindEntitymask, {&mask}), 0);
    // Adds the frame to the store. Its view record comes from BuildViewRecords, which a test has
    // to call afterwards when it reads or changes ViewListHead.
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }

  // The recorder keeps the texts in Shift-JIS while the literals in the tests are UTF-8, so the
  // comparison needs the converted form.
  std::vector<std::string> BoxTexts() const { return messages_->BoxTextsUtf8(); }

  // Declared first and so destroyed last, after the other members that may still use the folder.
  TempFolder folder_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  FakeServices services_;
};

// ---- The stamp ----------------------------------------------------------------

struct StampCase {
  const char* name;
  uint32_t version;
  int32_t flag;
  int result;
  int32_t status;        // the open status afterwards (0: untouched)
  const char* box;       // a part of the only box's text, null for no box
  int64_t stampVersion;  // afterwards
  int64_t stampFlag;
};

// Two rules meet in the table. Flag 2 refuses the drawing whatever its version and leaves the
// stamp alone, even for 0x09000000, which would otherwise just warn. With another flag a higher
// major or minor part warns, a difference in the low half passes silently, and the stamp is
// rewritten to the running version with flag 1.
TEST_F(DrawingVersionTest, TheStampDecidesBetweenOpeningWarningAndRefusing) {
  const StampCase cases[] = {
      {"running version", kRunning, 0, 1, 0, nullptr, kRunning, 1},
      {"higher build", kRunning | 0x0500, 1, 1, 0, nullptr, kRunning, 1},
      {"higher revision", kRunning | 0x07, 0, 1, 0, nullptr, kRunning, 1},
      {"higher minor", kRunning + 0x10000, 1, 1, 0, "上位のバージョン", kRunning, 1},
      {"higher major", 0x09020000, 0, 1, 0, "（ Version9.2 ）", kRunning, 1},
      {"format flag 2", 0x06020304, 2, 0, kDrawingStatusUnknownVersion,
       "Version6.2.3.4で保存された図面は現在のバージョンでは開けません。", 0x06020304, 2},
      {"format flag 2 of a newer drawing", 0x09000000, 2, 0, kDrawingStatusUnknownVersion, "Version9.0.0.0", 0x09000000,
       2},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StoreSystem(true, c.version, c.flag);
    Store(kClassLine);

    // The check answers 1 when the drawing may be opened and 0 when it is refused.
    EXPECT_EQ(db_->CheckDrawingVersion(), c.result);
    EXPECT_EQ(db_->File().Status(), c.status);
    const std::vector<std::string> boxes = BoxTexts();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(Stamp(), std::make_pair(c.stampVersion, c.stampFlag));
    // Nothing of the conversion runs for a drawing of this or a newer version.
    EXPECT_TRUE(services_.calls.empty());
    EXPECT_EQ(Dialogs().dialogCalls, 0);
  }
}

TEST_F(DrawingVersionTest, TheWarningOfANewerDrawingNamesItsVersionAndItsCaption) {
  StoreSystem(true, 0x08030000, 1);
  ASSERT_EQ(db_->CheckDrawingVersion(), 1);
  const auto boxes = messages_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(SjisToUtf8(boxes[0].caption), "開く");
  EXPECT_EQ(SjisToUtf8(boxes[0].text),
            "この図面は、上位のバージョンで作図されています。（ Version8.3 ）\n\n"
            "図面は開けますが、一部のコマンドで正常に処理されない\n可能性があります。\n");
}

TEST_F(DrawingVersionTest, SystemEntitiesLoseTheirNumberAndUnnumberedEntitiesGetOne) {
  Index* system = StoreSystem(true, kRunning, 1);
  // The commit gives the system entity a number like any other entity, which is the state that the
  // check has to undo.
  ASSERT_NE(GetEntityNumber(*system), 0u);
  // An entity that an older version wrote without a number.
  Index* bare = AllocEntity();
  ASSERT_EQ(SetEntityMode(bare, 0, 1), 0);
  ASSERT_EQ(SetEntityClass(bare, kClassLine), 0);
  bare->layer = 3;
  // Linking straight into the store chain goes round CommitEntity, which would have numbered the
  // entity. This is how the test gets an entity without a number into the drawing.
  LinkEntityChain(&CurrentStore().StoreHead, bare);

  ASSERT_EQ(db_->CheckDrawingVersion(), 1);
  EXPECT_EQ(GetEntityNumber(*system), 0u);
  EXPECT_NE(GetEntityNumber(*bare), 0u);
  // The new number also has to be in the id map, otherwise the entity could not be found by its
  // id. The pointer is unchanged, so the numbering happens in place.
  EXPECT_EQ(IndexMapFind(EntityIdOf(*bare)), bare);
  EXPECT_EQ(CurrentStore().StoreHead, bare);
}

TEST_F(DrawingVersionTest, ADrawingWithoutSystemEntityGetsOneAndTheFullConversion) {
  Store(kClassLine);
  // A drawing without a system entity counts as unstamped and would bring up the question; this
  // setting lets the conversion run without it.
  SetIniInt("Ignore_Convert", 1);
  ASSERT_EQ(db_->CheckDrawingVersion(), 1);
  ASSERT_NE(LiveSystem(), nullptr);
  EXPECT_EQ(Stamp(), std::make_pair(int64_t{kRunning}, int64_t{1}));
  EXPECT_TRUE(services_.Called("CheckAutoArchitecture"));
}

// ---- Stamped older drawings -------------------------------------------------

TEST_F(DrawingVersionTest, A62DrawingGetsTheSmallerStepsButNotTheFullConversion) {
  StoreSystem(true, 0x06020100, 0);
  EntityMaskRecord mask{};
  mask.mask[kClassRoute] = 3;
  mask.mask[kClassPipe] = 1;
  Index* frame = StoreViewFrame(mask);
  db_->Views().FreeViewRecords();
  db_->BuildViewRecords();
  // A part with a group neighbour, named by a route; and a branch.
  Index* part = Store(kClassPipe);
  Index* neighbour = Store(kClassPipe);
  {
    Index* chain = nullptr;
    Index* a = nullptr;
    Index* b = nullptr;
    ASSERT_EQ(CopyEntityByNumber(EntityIdOf(*part), &a), 0);
    ASSERT_EQ(CopyEntityByNumber(EntityIdOf(*neighbour), &b), 0);
    // LinkEntityChain puts an entity at the head, so linking b before a gives the chain a, b with
    // the part in front.
    LinkEntityChain(&chain, b);
    LinkEntityChain(&chain, a);
    ASSERT_EQ(SetGroupLinks(chain), 0);
    // Writes the two changed copies back as new versions. From here on part and neighbour point to
    // the replaced versions, and their ids have to be taken with care.
    ASSERT_EQ(AddEntityChain(chain), 0);
  }
  Index* route = AllocEntity();
  ASSERT_EQ(SetEntityMode(route, 0, 1), 0);
  ASSERT_EQ(SetEntityClass(route, kClassRoute), 0);
  route->layer = 10;
  // Goes through the id map to the live version, because the id read from a replaced version
  // carries the deleted bit, as the check on the neighbour further down shows.
  const EntityId partId = EntityIdOf(*IndexMapFind(EntityIdOf(*part)));
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&partId}), 0);
  ASSERT_EQ(CommitEntity(route, kCommitAdd), 0);
  Index* branch = Store(kClassBranch);
  Index* archHead = Store(kClassArchPartHead, 10, 5);
  Index* steel = Store(kClassSteel);
  SRectangle2 body{};
  // Set on the body alone, with both sections left at 0. The sections still read 0 at the end if
  // the steel step was rightly skipped.
  body.atr = 9;
  ASSERT_EQ(AddSubrecords(steel, kKindSrectangle2, {&body}), 0);

  ASSERT_EQ(db_->CheckDrawingVersion(), 1);

  // No question, no progress window, no phase of the full conversion.
  EXPECT_EQ(Dialogs().dialogCalls, 0);
  EXPECT_EQ(Dialogs().barsCreated, 0);
  // Equality with the whole list proves the order, junctions before section marks, and also that
  // no other logged service was called.
  EXPECT_EQ(services_.calls,
            (std::vector<std::string>{"AdjustBoxCoilJunction", "ResolveDuctJunction6", "ConvertKind80Numbers"}));
  // The type masks: every variant takes its class's byte, in place.
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(frame, kKindEntitymask, 1, &data), 0);
  const auto* after = static_cast<const EntityMaskRecord*>(data);
  for (int type = 100; type <= kEntityTypeCount; ++type) {
    // Type indexes from 100 on stand for a class with a variant, and GetClassBaseType leads back
    // to the class. A variant of kClassRoute thus takes the 3 set at mask[kClassRoute], one of
    // kClassPipe the 1, and the rest stay 0.
    const int classNo = GetClassBaseType(type);
    EXPECT_EQ(after->mask[type], classNo == kClassRoute ? 3 : classNo == kClassPipe ? 1 : 0) << type;
  }
  ASSERT_NE(CurrentDrawingContext().ViewListHead, nullptr);
  // The record in memory has to change together with the stored frame, or the open view would go
  // on using the old mask.
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->entityMask[MakeTypeIndex(kClassRoute, 1)], 3);
  // The automatic data: one junction repair per branch, the part and its
  // group linked to the route, both put back into the drawing.
  EXPECT_EQ(services_.Count("AdjustBoxCoilJunction"), 1);
  EXPECT_EQ(services_.Count("ResolveDuctJunction6"), 1);
  ASSERT_EQ(services_.linkedIds.size(), 2u);
  // The part named in the route's kKindBziidx record is linked first and its group neighbour after
  // it, both with the id of the route.
  EXPECT_EQ(services_.linkedIds[0], partId);
  EXPECT_EQ(services_.linkedIds[1], EntityIdOf(*neighbour) & ~kIdDelBit);  // its live version
  EXPECT_EQ(services_.linkIds[0], static_cast<int64_t>(EntityIdOf(*route)));
  // The same pointers are still in the chain, so route and branch were taken out and put back
  // rather than replaced by copies.
  EXPECT_EQ(FindEntityInChain(CurrentStore().StoreHead, EntityIdOf(*route)), route);
  EXPECT_EQ(FindEntityInChain(CurrentStore().StoreHead, EntityIdOf(*branch)), branch);
  EXPECT_EQ(route->next, branch);  // routes in front of branches
  // The section marks, then the architecture part heads with variant 0.
  EXPECT_EQ(services_.Count("ConvertKind80Numbers"), 1);
  Index* liveHead = IndexMapFind(EntityIdOf(*archHead));
  ASSERT_NE(liveHead, nullptr);
  // Unlike the route, the part head is replaced: the id now leads to a new entity, and the variant
  // 5 of the old one has become 0.
  EXPECT_NE(liveHead, archHead);
  EXPECT_EQ(liveHead->variant, 0);
  // Steel sections belong to the earliest stamps only.
  ASSERT_EQ(GetSubrecordData(steel, kKindSrectangle2, 1, &data), 0);
  EXPECT_EQ(static_cast<SRectangle2*>(data)->s[0].head.atr, 0);
  EXPECT_EQ(Stamp(), std::make_pair(int64_t{kRunning}, int64_t{1}));
}

struct StepCase {
  uint32_t version;
  bool typeMasks;
  bool junctions;
  bool autoData;
  bool sectionMarks;
};

// The versions sit on both sides of the limits. 0x06030000 is the first without the type masks and
// junctions, and 0x06FFFFFF is the last with the section marks, which 0x07000000 no longer gets.
TEST_F(DrawingVersionTest, EachThresholdSelectsItsSteps) {
  const StepCase cases[] = {
      {0x06020000, true, true, true, true},    {0x06030000, false, false, true, true},
      {0x0603FFFF, false, false, true, true},  {0x06040000, false, false, false, true},
      {0x06FFFFFF, false, false, false, true}, {0x07000000, false, false, false, false},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    StoreSystem(true, c.version, 1);
    Store(kClassBranch);
    Index* archHead = Store(kClassArchPartHead, 10, 5);
    // The log may already hold builds, so the count before the check is kept and just the
    // difference is compared.
    const int builds = db_->Views().RedrawLog().viewListBuilds;
    ASSERT_EQ(db_->CheckDrawingVersion(), 1);
    EXPECT_EQ(db_->Views().RedrawLog().viewListBuilds - builds, c.typeMasks ? 1 : 0);
    // The typeMasks column stands for two effects: the rebuilt view list, and the part head
    // variant going from 5 to 0.
    EXPECT_EQ(IndexMapFind(EntityIdOf(*archHead))->variant, c.typeMasks ? 0 : 5);
    EXPECT_EQ(services_.Called("AdjustBoxCoilJunction"), c.junctions);
    EXPECT_EQ(services_.Called("ConvertKind80Numbers"), c.sectionMarks);
    EXPECT_FALSE(services_.Called("CheckAutoArchitecture"));
    EXPECT_EQ(Stamp(), std::make_pair(int64_t{kRunning}, int64_t{1}));
  }
}

struct EarlyCase {
  uint32_t version;
  int32_t flag;
  bool notice;
};

// The five cases all copy the steel attribute, but the notice depends on both values: 1536 with
// flag 0 shows it, 1536 with flag 1 does not, and neither do 601 and 1537, one above the named
// versions.
TEST_F(DrawingVersionTest, EarlyStampsSyncSteelSectionsAndTheTestVersionIsNamed) {
  const EarlyCase cases[] = {{600, 0, true}, {1536, 0, true}, {1536, 1, false}, {1537, 0, false}, {601, 0, false}};
  for (const EarlyCase& c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    StoreSystem(true, c.version, c.flag);
    Index* steel = Store(kClassSteel);
    SRectangle2 body{};
    // The rectangle keeps its attribute in the body itself and the circle in its head. The
    // different values 9 and 4 show that each record passes on its own attribute to both of its
    // sections.
    body.atr = 9;
    SCircle2 round{};
    round.head.atr = 4;
    // Two rectangles, to show that the step goes on past the first record of a kind. Records are
    // numbered from 1, as in the loop below.
    ASSERT_EQ(AddSubrecords(steel, kKindSrectangle2, {&body, &body}), 0);
    ASSERT_EQ(AddSubrecords(steel, kKindScircle2, {&round}), 0);

    ASSERT_EQ(db_->CheckDrawingVersion(), 1);
    const auto boxes = BoxTexts();
    if (c.notice) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], "この図面は、Ver6.00テスト版の図面です。");
      EXPECT_EQ(SjisToUtf8(messages_->Boxes()[0].caption), "図面のコンバート");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    for (int n = 1; n <= 2; ++n) {
      void* data = nullptr;
      ASSERT_EQ(GetSubrecordData(steel, kKindSrectangle2, n, &data), 0);
      EXPECT_EQ(static_cast<SRectangle2*>(data)->s[0].head.atr, 9);
      EXPECT_EQ(static_cast<SRectangle2*>(data)->s[1].head.atr, 9);
    }
    void* data = nullptr;
    ASSERT_EQ(GetSubrecordData(steel, kKindScircle2, 1, &data), 0);
    EXPECT_EQ(static_cast<SCircle2*>(data)->s[0].head.atr, 4);
    EXPECT_EQ(static_cast<SCircle2*>(data)->s[1].head.atr, 4);
  }
}

// ---- The full conversion ---------------------------------------------------

TEST_F(DrawingVersionTest, AnUnstampedDrawingIsAskedConvertedAndStamped) {
  StoreSystem(false);
  Store(kClassLine);
  // The answers given by the scripted dialog differ from the values it is shown, 0 and 1, so the
  // settings read afterwards must come from the answers and not from the defaults.
  Dialogs().chosenIgnore = 1;
  Dialogs().chosenLayerOption = 2;

  ASSERT_EQ(db_->CheckDrawingVersion(), 1);

  EXPECT_EQ(Dialogs().dialogCalls, 1);
  EXPECT_EQ(Dialogs().shownIgnore, 0);
  EXPECT_EQ(Dialogs().shownLayerOption, 1);
  int value = -1;
  GetIniInt("Ignore_Convert", value);
  EXPECT_EQ(value, 1);
  GetIniInt("ConvertAPLay", value);
  EXPECT_EQ(value, 2);
  // The progress window: three bars of 1000, all full and checked, gone.
  EXPECT_EQ(Dialogs().barsCreated, 1);
  EXPECT_EQ(Dialogs().barsDestroyed, 1);
  EXPECT_EQ(Dialogs().maxima, (std::array<int, 3>{1000, 1000, 1000}));
  EXPECT_EQ(Dialogs().positions, (std::array<int, 3>{1000, 1000, 1000}));
  EXPECT_EQ(Dialogs().checks, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(db_->File().ConvertBar(), nullptr);
  EXPECT_TRUE(Dialogs().mainWindowEnabled);
  // The phases in their order; layer option 2 gives one layer per system.
  const auto at = [&](const char* name) {
    // A name that was not called gives the length of the list, so a missing phase on the left of a
    // comparison makes it fail.
    return std::find(services_.calls.begin(), services_.calls.end(), name) - services_.calls.begin();
  };
  EXPECT_LT(at("CheckAutoArchitecture"), at("FinishArchConversion"));
  EXPECT_LT(at("FinishArchConversion"), at("CollectKind78Groups"));
  EXPECT_LT(at("CollectKind78Groups"), at("ConvertOldRouteNetwork"));
  // The option counts from 0 and the services from 1: option 2 leads to SetSystemByLayer3, and the
  // default option 1 to SetSystemByLayer2.
  EXPECT_TRUE(services_.Called("SetSystemByLayer3"));
  EXPECT_EQ(Stamp(), std::make_pair(int64_t{kRunning}, int64_t{1}));
}

TEST_F(DrawingVersionTest, IgnoreConvertSkipsTheQuestion) {
  SetIniInt("Ignore_Convert", 1);
  // The stamp is present but its version is 0, which is handled like a drawing without a stamp.
  StoreSystem(true, 0, 0);
  Store(kClassLine);
  ASSERT_EQ(db_->CheckDrawingVersion(), 1);
  EXPECT_EQ(Dialogs().dialogCalls, 0);
  EXPECT_EQ(Dialogs().checks, (std::array<bool, 3>{true, true, true}));
  // The layer option of the settings (default 1).
  EXPECT_TRUE(services_.Called("SetSystemByLayer2"));
}

struct FailureCase {
  const char* name;
  bool cancel;
  bool noWindow;
  int usageStatus;
  int32_t status;
  std::array<bool, 3> checks;
};

// The checks show how far the conversion came. Cancelling or a missing window stops it before
// phase 1, and a failure in phase 3 leaves the first two checked. In these cases the drawing keeps
// no stamp, so the next opening starts the conversion again.
TEST_F(DrawingVersionTest, CancelAndFailuresRefuseTheDrawingUnstamped) {
  const FailureCase cases[] = {
      {"cancelled", true, false, 0, kDrawingStatusCancelled, {false, false, false}},
      {"no progress window", false, true, 0, kDrawingStatusConvertError, {false, false, false}},
      {"phase 3 fails", false, false, 5, kDrawingStatusConvertError, {true, true, false}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StoreSystem(false);
    Store(kClassLine);
    Dialogs().answerOk = !c.cancel;
    Dialogs().failCreateBar = c.noWindow;
    // Has to follow SetUp, which replaces services_ and would put the status back to 0.
    services_.usageStatus = c.usageStatus;
    SetIniInt("ConvertAPLay", 0);

    EXPECT_EQ(db_->CheckDrawingVersion(), 0);
    EXPECT_EQ(db_->File().Status(), c.status);
    EXPECT_EQ(Stamp(), std::make_pair(int64_t{-1}, int64_t{-1}));
    EXPECT_EQ(Dialogs().checks, c.checks);
    // Holds for a window that was never made, 0 and 0, as well as for one closed after a failure,
    // 1 and 1.
    EXPECT_EQ(Dialogs().barsCreated, Dialogs().barsDestroyed);
    EXPECT_EQ(db_->File().ConvertBar(), nullptr);
    int option = -1;
    GetIniInt("ConvertAPLay", option);
    EXPECT_EQ(option, 0);  // the option as the settings held it
  }
}

TEST_F(DrawingVersionTest, WithoutServicesTheFullConversionStillRuns) {
  // Null selects the built-in services instead of none, so the phases can still call through the
  // interface. The route and the branch give phase 3 something to work on.
  SetOlderDrawingServices(nullptr);
  StoreSystem(false);
  Store(kClassRoute);
  Store(kClassBranch);
  Store(kClassLine);
  ASSERT_EQ(db_->CheckDrawingVersion(), 1);
  EXPECT_EQ(Dialogs().checks, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(Stamp(), std::make_pair(int64_t{kRunning}, int64_t{1}));
}

// ---- Phase 1 ---------------------------------------------------------------

TEST_F(DrawingVersionTest, BasicsConvertMarksFramesMasksAndLineTypes) {
  EntityMaskRecord mask{};
  mask.mask[5] = 1;
  Index* frame = StoreViewFrame(mask);
  PText title{};
  title.col = 5;
  char titleText[] = "view";
  title.text = titleText;
  PLine edge{};
  edge.col = 5;
  edge.sty = 7;
  PLine other{};
  other.col = 2;
  ASSERT_EQ(AddSubrecords(frame, kKindPtext, {&title}), 0);
  // Four lines are restyled, and the fifth is there to show where that stops. The two kinds of
  // line alternate, so both original colours occur among the first four.
  ASSERT_EQ(AddSubrecords(frame, kKindPline, {&edge, &other, &edge, &other, &edge}), 0);
  db_->BuildViewRecords();

  Index* mark = Store(kClassMark);
  PText label{};
  char labelText[] = "A-1";
  label.text = labelText;
  SPolyline outline{};
  ASSERT_EQ(AddSubrecords(mark, kKindPtext, {&label}), 0);
  ASSERT_EQ(AddSubrecords(mark, kKindSpolyline, {&outline}), 0);
  Index* clip = Store(kClassClipFrame);
  PClip box{};
  ASSERT_EQ(AddSubrecords(clip, kKindPclip, {&box}), 0);
  Index* line = Store(kClassLine);
  PLine dashed{};
  dashed.sty = 7;
  ASSERT_EQ(AddSubrecords(line, kKindPline, {&dashed}), 0);

  // Runs phase 1 by itself, without the version check, the question and the progress window around
  // it.
  ASSERT_EQ(db_->File().ConvertDrawingBasics(), 1);

  // The view's entity mask is cleared in the record and the frame.
  ASSERT_NE(CurrentDrawingContext().ViewListHead, nullptr);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->entityMask[5], 0);
  EntityMaskRecord stored{};
  ASSERT_EQ(GetSubrecord(frame, kKindEntitymask, 1, &stored), 0);
  EXPECT_EQ(stored.mask[5], 0);
  // The mark keeps its text as its name only.
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(mark, kKindName, 1, &name), 0);
  EXPECT_STREQ(name, "A-1");
  // GetSubrecord hands out the name as a separate string that the caller has to free.
  DbFree(name);
  EXPECT_EQ(CountSubrecords(mark, kKindPtext), 0);
  EXPECT_EQ(CountSubrecords(mark, kKindSpolyline), 0);
  // The view frame: its layer, the title and the first four lines.
  int32_t layer = 0;
  GetEntityLayer(frame, &layer);
  // Compares the low 16 bits of the layer value and leaves the upper ones out of the test.
  EXPECT_EQ(layer & 0xFFFF, 1537);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(frame, kKindPtext, 1, &data), 0);
  EXPECT_EQ(static_cast<PText*>(data)->col, 293);
  const uint16_t colours[5] = {293, 294, 293, 294, 5};
  // The last line keeps style 7 and does not become 33, so the general line type change leaves the
  // view frame out.
  const uint16_t styles[5] = {7211, 7211, 7211, 7211, 7};
  for (int n = 1; n <= 5; ++n) {
    ASSERT_EQ(GetSubrecordData(frame, kKindPline, n, &data), 0);
    EXPECT_EQ(static_cast<PLine*>(data)->col, colours[n - 1]) << n;
    EXPECT_EQ(static_cast<PLine*>(data)->sty, styles[n - 1]) << n;
  }
  // The clip frame.
  GetEntityLayer(clip, &layer);
  EXPECT_EQ(layer & 0xFFFF, 1537);
  ASSERT_EQ(GetSubrecordData(clip, kKindPclip, 1, &data), 0);
  EXPECT_EQ(static_cast<PClip*>(data)->col, 292);
  EXPECT_EQ(static_cast<PClip*>(data)->sty, 6954);
  // Everything else: line type 7 becomes 33.
  ASSERT_EQ(GetSubrecordData(line, kKindPline, 1, &data), 0);
  EXPECT_EQ(static_cast<PLine*>(data)->sty, 33);
}

// The offsets are byte positions from the start of the record, so the table describes the memory
// layout and not the field names.
struct LineTypeCase {
  int32_t kind;
  size_t size;
  std::vector<size_t> offsets;  // the 16-bit fields that change
};

TEST(PrimitiveLineTypeTest, Type7Becomes33AtTheFieldsOfEachKind) {
  const size_t circle2 = offsetof(SCircle2, s[1]);
  const size_t arc2 = offsetof(SArc2, s[1]);
  const size_t rect2 = offsetof(SRectangle2, s[1]);
  const size_t fan2 = offsetof(SFan2, s[1]);
  // The sums in the table are the start of the second section plus a field in it: for SRectangle2,
  // 176 + 4, 176 + 6 and 176 + 8 give 180, 182 and 184. An empty list means that nothing in the
  // record may change.
  const LineTypeCase cases[] = {
      {kKindPpoint, sizeof(PPoint), {4}},
      {kKindPline, sizeof(PLine), {4, 6}},
      {kKindPcircle, sizeof(PCircle), {4, 6}},
      {kKindParc, sizeof(PArc), {4, 6}},
      {kKindSarc, sizeof(SArc), {4, 6}},
      {kKindPellipse, sizeof(PEllipse), {4, 6}},
      {kKindPelliparc, sizeof(PEllipArc), {4, 6}},
      {kKindSelliparc, sizeof(SEllipArc), {4, 6}},
      {kKindPtext, sizeof(PText), {4, 6, 12}},
      {kKindScircle, sizeof(SCircle), {4, 6, 8}},
      {kKindSrectangle, sizeof(SRectangle), {4, 6, 8}},
      {kKindSfan, sizeof(SFan), {4, 6, 8}},
      {kKindSpolygon, sizeof(SPolygon), {4, 6, 8}},
      {kKindSball, sizeof(SBall), {4, 6, 8}},
      {kKindSellipse, sizeof(SEllipse), {4, 6, 8}},
      {kKindSline2, sizeof(SLine2), {4, 6, 8, 36, 132}},
      {kKindScircle2, sizeof(SCircle2), {4, 6, 8, 36, 38, 40, 152 + 4, 152 + 6, 152 + 8}},
      {kKindSarc2, sizeof(SArc2), {4, 6, 8, 36, 38, 160 + 4, 160 + 6}},
      {kKindSrectangle2, sizeof(SRectangle2), {4, 6, 8, 60, 62, 64, 176 + 4, 176 + 6, 176 + 8}},
      {kKindSrectangle8, sizeof(SRectangle8), {4, 6, 8, 60, 62, 64, 176 + 4, 176 + 6, 176 + 8}},
      {kKindSfan2, sizeof(SFan2), {4, 6, 8, 52, 54, 56, 184 + 4, 184 + 6, 184 + 8}},
      {kKindSpolygon2, sizeof(SPolygon2), {4, 6, 8, 36, 38, 40, 152 + 4, 152 + 6, 152 + 8}},
      {kKindSrectcircle, sizeof(SRectCircle), {4, 6, 8, 36, 38, 40, 152 + 4, 152 + 6, 152 + 8}},
      {kKindSellipse2, sizeof(SEllipse2), {4, 6, 8, 36, 38, 40, 152 + 4, 152 + 6, 152 + 8}},
      {kKindPclip, sizeof(PClip), {}},
      {kKindSmesh, sizeof(SMesh), {}},
  };
  // The table's second sections lie where the layouts put them.
  ASSERT_EQ(circle2, 152u);
  ASSERT_EQ(arc2, 160u);
  ASSERT_EQ(rect2, 176u);
  ASSERT_EQ(fan2, 184u);
  for (const LineTypeCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Every even offset of the block up to 200 holds 7: only the listed
    // ones may change, each to 33.
    std::vector<unsigned char> block(c.size, 0);
    // Clearing the lowest bit rounds down to an even length, so the last 16-bit value still fits
    // into the block: a limit of 45 would become 44.
    const size_t end = std::min<size_t>(c.size, 200) & ~size_t{1};
    for (size_t at = 0; at + 2 <= end; at += 2) {
      const uint16_t seven = 7;
      // The block is plain bytes, and memcpy writes and reads 16-bit values there without breaking
      // the aliasing rules.
      std::memcpy(&block[at], &seven, 2);
    }
    ConvertPrimitiveLineType(c.kind, block.data());
    for (size_t at = 0; at + 2 <= end; at += 2) {
      uint16_t value = 0;
      std::memcpy(&value, &block[at], 2);
      const bool listed = std::find(c.offsets.begin(), c.offsets.end(), at) != c.offsets.end();
      // Tests both directions at once: a listed field that kept 7 fails, and so does an unlisted
      // one that was changed.
      EXPECT_EQ(value, listed ? 33 : 7) << "offset " << at;
    }
  }
}

TEST(PrimitiveLineTypeTest, StyleWordsAndPolylineVerticesChangeToo) {
  StyleRecord style{7};
  ConvertPrimitiveLineType(kKindStyle, &style);
  EXPECT_EQ(style.style, 33u);
  StyleRecord wide{0x0107};  // pen 1, pattern 7: not the old line type
  ConvertPrimitiveLineType(kKindStyle, &wide);
  EXPECT_EQ(wide.style, 0x0107u);

  // The vertices lie outside the record, reached through p and counted by cnt, so the conversion
  // must follow the pointer. The raw blocks of the table test cannot cover this, which is why
  // polylines are tested here. The 8 in the middle shows that other line types are kept.
  SPolylinePoint points[3] = {};
  points[0].sty = 7;
  points[1].sty = 8;
  points[2].sty = 7;
  SPolyline polyline{};
  polyline.head.sty = 7;
  polyline.cnt = 3;
  polyline.p = points;
  ConvertPrimitiveLineType(kKindSpolyline, &polyline);
  EXPECT_EQ(polyline.head.sty, 33);
  EXPECT_EQ(points[0].sty, 33);
  EXPECT_EQ(points[1].sty, 8);
  EXPECT_EQ(points[2].sty, 33);
  ConvertPrimitiveLineType(kKindPline, nullptr);  // ignored
}

TEST_F(DrawingVersionTest, EntityLineTypesReachNestedChildren) {
  Index* child = AllocEntity();
  PLine inner{};
  inner.sty = 7;
  ASSERT_EQ(AddSubrecords(child, kKindPline, {&inner}), 0);
  Index* owner = AllocEntity();
  PCircle outer{};
  outer.sty = 7;
  ASSERT_EQ(AddSubrecords(owner, kKindPcircle, {&outer}), 0);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(owner, kKindPcircle, 1, &data), 0);
  // GetSubrecordData gives access to the stored record itself, so the child is attached to the
  // owner's circle and not to a copy.
  static_cast<PCircle*>(data)->children = child;

  ConvertEntityLineTypes(owner);
  EXPECT_EQ(static_cast<PCircle*>(data)->sty, 33);
  ASSERT_EQ(GetSubrecordData(child, kKindPline, 1, &data), 0);
  EXPECT_EQ(static_cast<PLine*>(data)->sty, 33);
  ConvertEntityLineTypes(nullptr);
  // Frees the owner alone; the child now hangs on its circle and is not freed separately.
  FreeEntity(owner);
}

// ---- Phase 2 ---------------------------------------------------------------

TEST_F(DrawingVersionTest, ArchitectureStopsAfterTheFifthSystem) {
  Store(kClassLine);
  EntityMaskRecord none{};
  StoreViewFrame(none);
  db_->BuildViewRecords();
  // Has to follow BuildViewRecords, which creates the record. The value 2 is looked for later at
  // both ends of the new layer blocks.
  CurrentDrawingContext().ViewListHead->layerMask[25] = 2;
  services_.archCode = 0;
  // More systems than the five blocks can hold. Each block takes 50 layers from 1025 on, so five
  // of them end at 1274, and the sixth and seventh system are not converted.
  services_.archCount = 7;
  SetIniString("ArchTypeName01", Jp("通り芯"));
  SetIniInt("ArchRootColor2", 6);

  ASSERT_EQ(db_->File().ConvertAutoArchitecture(), 1);

  EXPECT_EQ(services_.archFirstLayers, (std::vector<int32_t>{1025, 1075, 1125, 1175, 1225}));
  EXPECT_EQ(services_.Count("ConvertArchSystemLayers"), 1);
  EXPECT_TRUE(services_.Called("FinishArchConversion"));
  // Each system's block: its code, named layers with their colours, pens
  // and patterns, and the source layer's mask byte.
  EXPECT_STREQ(db_->Tables().LookupNameByCode(1001), Jp("系統1"));
  EXPECT_STREQ(db_->Tables().LookupNameByCode(1005), Jp("系統5"));
  // Layer 1075 opens the second block, so its value is the code of the second system, 1000 + 2.
  EXPECT_EQ(db_->Tables().GetLayerValue(1075), 1002u);
  std::string names[kLayerTableSize];
  db_->Tables().CopyLayerNames(names);
  EXPECT_EQ(names[1075], Jp("通り芯"));
  EXPECT_EQ(db_->GetLayerColor(1075), 6);
  EXPECT_EQ(db_->Tables().GetLayerPenWidth(1025), 3);
  EXPECT_EQ(db_->Tables().GetLayerPattern(1026), 3);
  EXPECT_EQ(db_->Tables().GetLayerPenWidth(1027), 2);
  EXPECT_EQ(db_->Tables().GetLayerPattern(1027), 1);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->layerMask[1025], 2);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->layerMask[1274], 2);
  // The first layer behind the fifth block, which must not have received the mask byte.
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->layerMask[1275], 0);
}

TEST_F(DrawingVersionTest, ArchitectureProblemsReleaseTheAttributes) {
  const std::pair<int32_t, const char*> cases[] = {
      {2, "Ver.03以前の自動建築が存在します。すべての建築系統を属性解除します"},
      {7, "階高が不適切な自動建築が存在します。すべての建築系統を属性解除します"},
      {11, "Ver.04の自動建築が存在します。すべての建築系統を属性解除します"},
      {42, "コンバートできない自動建築が存在します。すべての建築系統を属性解除します"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    messages_->Clear();
    // The loop keeps one database for its cases, so messages and calls have to be emptied by hand.
    services_.calls.clear();
    services_.archCode = code;
    services_.archCount = 1;
    // A problem code does not fail the phase: it answers 1, reports one message and releases the
    // attributes instead of converting. Code 42 shows that a code without a text of its own gets
    // the general one.
    ASSERT_EQ(db_->File().ConvertAutoArchitecture(), 1);
    EXPECT_EQ(messages_->FailTextsUtf8(), (std::vector<std::string>{text}));
    EXPECT_TRUE(services_.Called("ReleaseArchAttributes"));
    EXPECT_FALSE(services_.Called("ConvertArchSystem"));
  }
}

// ---- Phase 3 ---------------------------------------------------------------

TEST_F(DrawingVersionTest, PlumbingSystemsGetLayersAndFailingOnesAreReported) {
  SetIniInt("ConvertAPLay", 1);
  EntityMaskRecord none{};
  StoreViewFrame(none);
  db_->BuildViewRecords();
  // Layer 10 gets a mask byte and a colour because the good route lies on it. Both are expected
  // again on the system's new layer.
  CurrentDrawingContext().ViewListHead->layerMask[10] = 1;
  db_->SetLayerColor(10, 7);
  Index* good = Store(kClassRoute, 10);
  Index* badRoute = Store(kClassRoute, 99);
  Index* node = Store(kClassBranch, 10, 6);
  // The route on layer 99 seeds a system that cannot be formed, while the one on layer 10 goes
  // through.
  services_.failLayer = 99;

  ASSERT_EQ(db_->File().ConvertPlumbingHvac(), 1);

  // Good systems replace their routes with variants; the bad one is
  // stripped and reported with its layer.
  Index* liveGood = IndexMapFind(EntityIdOf(*good));
  ASSERT_NE(liveGood, nullptr);
  EXPECT_NE(liveGood, good);
  // The 3 comes from GetConveyanceKind of the fake services.
  EXPECT_EQ(liveGood->variant, 3);
  EXPECT_NE(IndexMapFind(EntityIdOf(*badRoute)), badRoute);
  EXPECT_EQ(services_.Count("ReduceChainToLines"), 1);
  EXPECT_EQ(
      messages_->FailTextsUtf8(),
      (std::vector<std::string>{"不適切な配管又はダクトの系統があったので属性解除し、下記のレイヤーに移動しました",
                                "汎用 レイヤー番号99"}));
  // Branches not collected into a system are deleted with the pool.
  EXPECT_EQ(IndexMapFind(EntityIdOf(*node)), nullptr);
  // The system's layer: named by its usage, coloured and masked like its
  // source layer, tagged with the usage.
  std::string names[kLayerTableSize];
  db_->Tables().CopyLayerNames(names);
  // The fake entry assigns layer kFirstGroupLayer and usage 555 to the system. No name is known
  // for that usage, so the layer gets the general text with the number behind it.
  EXPECT_EQ(SjisToUtf8(names[kFirstGroupLayer]), "用途なし555");
  EXPECT_EQ(db_->GetLayerColor(kFirstGroupLayer), 7);
  uint32_t usage = 0;
  ASSERT_EQ(db_->Tables().GetGroupLayer(kFirstGroupLayer, &usage, nullptr), 1);
  EXPECT_EQ(usage, 555u);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead->layerMask[kFirstGroupLayer], 1);
  EXPECT_TRUE(services_.Called("SetSystemByLayer2"));
  EXPECT_TRUE(services_.Called("MergeLayerSystems"));
  EXPECT_EQ(services_.Count("CalcDuctAirflow"), 2);
}

TEST_F(DrawingVersionTest, PartHeadUsageCodesAreFolded) {
  class Folding : public FakeServices {
   public:
    // Keeps the last digit and adds 100, so 123 becomes 103. A usage of 0 would become 100, and
    // the 0 expected for the second part head therefore proves that unset usages are not passed
    // on.
    void FoldUsageCode(int32_t* usage) override { *usage = 100 + *usage % 10; }
  } folding;
  SetOlderDrawingServices(&folding);
  Index* head = Store(kClassPartHead);
  Index* plain = Store(kClassPartHead);
  ZflagRecord flags{};
  flags.dat[zflag_field::kUsage] = 123;
  ASSERT_EQ(AddSubrecords(head, kKindZflag, {&flags}), 0);
  flags.dat[zflag_field::kUsage] = 0;
  ASSERT_EQ(AddSubrecords(plain, kKindZflag, {&flags}), 0);
  ASSERT_EQ(db_->File().ConvertPlumbingHvac(), 1);
  ASSERT_EQ(GetSubrecord(head, kKindZflag, 1, &flags), 0);
  EXPECT_EQ(flags.dat[zflag_field::kUsage], 103);
  ASSERT_EQ(GetSubrecord(plain, kKindZflag, 1, &flags), 0);
  EXPECT_EQ(flags.dat[zflag_field::kUsage], 0);
}

TEST_F(DrawingVersionTest, StoredLayerMasksFollowTheViewRecords) {
  EntityMaskRecord none{};
  Index* frame = StoreViewFrame(none);
  db_->BuildViewRecords();
  CurrentDrawingContext().ViewListHead->layerMask[40] = 3;
  // Changes the view record in memory; the frame in the store gets the byte from
  // StoreViewLayerMasks. The frame was made without a layer mask record, so that call also has to
  // add one.
  db_->File().CopyViewLayerMaskByte(40, 1300);
  db_->File().CopyViewLayerMaskByte(40, 1550);  // outside: ignored
  db_->File().StoreViewLayerMasks();
  LayerMaskRecord stored{};
  ASSERT_EQ(GetSubrecord(frame, kKindLayermask, 1, &stored), 0);
  EXPECT_EQ(stored.mask[40], 3);
  EXPECT_EQ(stored.mask[1300], 3);
}

TEST_F(DrawingVersionTest, PartLinksSkipEntitiesWithAJointSize) {
  // With null registered, GetOlderDrawingServices still returns an object, the built-in one, whose
  // link function is tested here.
  SetOlderDrawingServices(nullptr);  // the built-in link
  Index* part = Store(kClassPipe);
  Index* sized = Store(kClassPipe);
  // The record is all zero, so its presence alone keeps the entity from being linked, whatever it
  // contains.
  const JsizeRecord size{};
  ASSERT_EQ(AddSubrecords(sized, kKindJsize, {&size}), 0);
  OlderDrawingServices* services = GetOlderDrawingServices();
  services->SetLinkIfNoJsize(77, part);
  services->SetLinkIfNoJsize(77, sized);
  // An id of 0 is ignored, so the part keeps the link 77 from before.
  services->SetLinkIfNoJsize(0, part);
  EntityId link = 0;
  ASSERT_EQ(GetSubrecord(part, kKindIno, 1, &link), 0);
  EXPECT_EQ(link, 77u);
  EXPECT_EQ(CountSubrecords(sized, kKindIno), 0);
}

TEST_F(DrawingVersionTest, CloneEntitiesOfClassCopiesLiveEntitiesInOrder) {
  Index* a = Store(kClassRoute);
  Store(kClassBranch);
  Index* b = Store(kClassRoute);
  Index* clones = nullptr;
  ASSERT_EQ(CloneEntitiesOfClass(kClassRoute, &clones), 0);
  ASSERT_NE(clones, nullptr);
  // The copies follow the order of the store chain, where the entity stored last stands first, and
  // they keep the ids of their originals.
  EXPECT_EQ(EntityIdOf(*clones), EntityIdOf(*b));
  ASSERT_NE(clones->next, nullptr);
  EXPECT_EQ(EntityIdOf(*clones->next), EntityIdOf(*a));
  EXPECT_EQ(clones->next->next, nullptr);
  // The copies belong to the caller, who has to free the whole chain.
  FreeEntityChain(clones);
  // Finding nothing is a success with a null chain. The variable still holds the freed chain
  // before the call, so the null must have been written by it.
  ASSERT_EQ(CloneEntitiesOfClass(kClassOle, &clones), 0);
  EXPECT_EQ(clones, nullptr);
}

}  // namespace
