// The drawing's tables in entities: load, save in place, commit through the
// history, and the round trip through a drawing file.
#include "document/table_entities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/layer_reset.h"
#include "document/screen_tables.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/display_masks.h"
#include "store/history.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// An entity of the given mode, mode number and class on layer `layer`, not
// yet committed.
Index* MakeEntity(int32_t classNo, int32_t mode = 0, int32_t modeno = 0, int32_t layer = 0) {
  Index* e = AllocEntity();
  // EXPECT is used in these helpers because they return a value, and ASSERT would need a void
  // function. A failed call is recorded, yet the pointer still comes back to the caller.
  EXPECT_EQ(SetEntityMode(e, mode, modeno), 0);
  EXPECT_EQ(SetEntityClass(e, classNo), 0);
  e->layer = layer;
  return e;
}

// Hands back the pointer it was given, so a test can write Commit(MakeEntity(...)) and keep the
// entity for later identity checks.
Index* Commit(Index* e) {
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  return e;
}

// Marks the start of a command in the history. Tests commit one just before the changes they want
// to take back, so that UndoSteps(1) undoes those changes and not the setup before them.
void CommitBoundary() {
  Index* b = MakeEntity(kCommandBoundaryClass);
  EXPECT_EQ(AddSubrecords(b, kKindString, {"cmd"}), 0);
  Commit(b);
}

// Searches the chain of whichever drawing is current, at mode 0 and mode number 0, where the
// tables live. Returns null when the drawing has no table entity of that class.
Index* TableEntity(int32_t classNo) { return FindEntityByClass(CurrentStore().StoreHead, 0, 0, classNo); }

// Counts subrecords from 1, while layers count from 0, so the name of layer 5 is subrecord 6.
// GetSubrecord hands out an allocated string that the caller must free, hence the copy before
// DbFree. A missing subrecord reads "<missing>", which keeps it apart from one that holds an empty
// string.
std::string SubrecordText(const Index* e, int32_t kind, int32_t n) {
  char* text = nullptr;
  if (GetSubrecord(e, kind, n, &text) != 0) return "<missing>";
  std::string out = text;
  DbFree(text);
  return out;
}

// Every test works on a current drawing whose store holds one drawn entity
// (new entities need an open store).
class TableEntitiesTest : public ::testing::Test {
 protected:
  // The drawing must be current before the entity is committed, because commits go to the current
  // store and not to a drawing passed in. The entity lies on layer 1, which the layer naming tests
  // rely on.
  void SetUp() override {
    ResetDocumentLayer();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);
    Commit(MakeEntity(51, 1, 1, 1));
  }
  // Undoes SetUp in reverse: the entities are freed while their drawing is still current, then the
  // drawing is popped, and only then destroyed. The reset comes last, so that the next test starts
  // without this one's leftovers.
  void TearDown() override {
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    ResetDocumentLayer();
  }

  // Held by pointer so that the drawing is built after the first reset in SetUp and destroyed
  // before the last one in TearDown. A plain member would outlive both.
  std::unique_ptr<Database> db_;
};

// ---------------------------------------------------------------------------
// Round trip through a drawing file.

class TableRoundTripTest : public TableEntitiesTest, public ::testing::WithParamInterface<char> {};

// Fills the tables of drawing a, turns them into entities, writes those to a file and reads them
// into a second drawing b. The values sit at the ends of the ranges as well as inside them, since
// the stored lists are positional and an error of one shows there first. The parameter is the mode
// the file is written with.
TEST_P(TableRoundTripTest, WrittenDrawingCarriesItsTables) {
  Database& a = *db_;
  a.SetLayerColor(5, 12);
  a.SetLayerPattern(5, 3);
  a.SetLayerPenWidth(5, 4);
  a.SetLayerValue(6, 77);
  a.SetLayerName(5, Jp("配管"));
  a.SetLayerName(1549, "last");
  // Group layers 1281 to 1536 are 256 entries, with 1281 at index 0 and 1536 at index 255, so
  // these two calls cover the first and the last.
  a.SetGroupLayer(1281, 3, "service");
  a.SetGroupLayer(1536, 4, "service256");
  // Codes start at 1001, so 1003 is the third name. The first two are left unset on purpose and
  // must come back as empty strings.
  a.Tables().SetCodeName(1003, "code three");
  a.Tables().AddLayerGroup("G0");
  a.Tables().AddLayerGroup(Jp("衛生"));
  a.Tables().GroupFlags()[1] = 9;
  a.Tables().SetLayerGroupIndex(5, 1);
  a.Store().EntityMaskTable[3] = 1;
  // Passing 0 sets the bit: the mask of layer 5 is expected to be 2 after loading, not 0.
  a.SetLayerMaskBit2(5, 0);
  a.Store().ModelDrawMaskTable[2] = 2;
  a.Store().ModelDrawMaskTable[kModelDrawMaskHalf + 63] = 1;
  // The null call comes first, and only text_h and extra_name are changed after it. The 0.4 for
  // dot and 45.0 for extra2 checked after loading are never set here, so they come from the block
  // as this call leaves it.
  a.Tables().SetMeasureSize(nullptr);
  MeasureSizeRecord measure;
  a.GetMeasureSize(&measure);
  measure.text_h = 7.5;
  std::strcpy(measure.extra_name, "Gothic");
  a.Tables().SetMeasureSize(&measure);
  a.Tables().Screens().SetData(1, 1, "plan");
  a.Tables().Screens().SetScreenName(63, "last screen");
  PaperSizeUnit paper;
  paper.name = "A2";
  paper.number = 2;
  paper.width = 594;
  paper.height = 420;
  a.Tables().Papers().SetPaperSize(2, paper);
  a.Views().Screen() = 2;
  LayoutData layout;
  layout.left = 0.125;
  layout.bottom = 0.75;
  layout.maximized = 1;
  layout.screen = 2;
  layout.zoom.scaleX = 1.5;
  layout.zoom.scaleY = -1.5;
  layout.zoom.originY = 300;
  layout.zoom.scrollX = -4;
  layout.zoom.scrollY = 8;
  a.AddLayout(layout);
  // The same object is changed and added again. Reading back screen 2 from the first layout and 7
  // from the second therefore also shows that AddLayout keeps a copy.
  layout.screen = 7;
  a.AddLayout(layout);

  // Must run before the file is written: WriteDbSection is given no tables, so what is not yet in
  // an entity would not reach the file. Saving also clears both changed flags.
  ASSERT_TRUE(a.SaveDrawingTables());
  EXPECT_EQ(a.Tables().LayersChanged(), 0);
  EXPECT_EQ(a.Tables().MasksChanged(), 0);

  TempFolder folder;
  const std::string path = folder.File("tables.db");
  DbFile* out = OpenDbFile(path.c_str(), GetParam());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(WriteDbSection(out), 0);
  ASSERT_EQ(CloseDbFile(out), 0);

  Database b;
  // b goes on top of a as the current drawing, because LoadDbEntities takes only the file and
  // fills the current store. The tables are read from the entities, so LoadDrawingTables has to
  // come after it.
  b.PushCurrent(nullptr);
  DbFile* in = OpenDbFile(path.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(LoadDbEntities(in), 0);
  CloseDbFile(in);
  // Raised by hand, so that the 0 expected near the end proves that loading clears the flag.
  b.Tables().LayersChanged() = 1;
  b.LoadDrawingTables();

  EXPECT_EQ(b.GetLayerColor(5), 12);
  EXPECT_EQ(b.Tables().GetLayerPattern(5), 3);
  EXPECT_EQ(b.Tables().GetLayerPenWidth(5), 4);
  // Layer 7 was never given a style, so it shows that untouched layers come back with the default
  // and not with zero.
  EXPECT_EQ(b.Store().LayerDefaultStyle[7], kDefaultLayerStyle);
  EXPECT_EQ(b.Tables().GetLayerValue(6), 77u);
  EXPECT_EQ(b.GetLayerName(5), Jp("配管"));
  EXPECT_EQ(b.GetLayerName(1549), "last");
  uint32_t value = 0;
  std::string name;
  ASSERT_EQ(b.Tables().GetGroupLayer(1281, &value, &name), 1);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(name, "service");
  ASSERT_EQ(b.Tables().GetGroupLayer(1536, &value, &name), 1);
  EXPECT_EQ(name, "service256");
  ASSERT_NE(b.Tables().LookupNameByCode(1003), nullptr);
  EXPECT_STREQ(b.Tables().LookupNameByCode(1003), "code three");
  // An unset code gives an empty string and not null. The code names and the group names share one
  // list of strings, with groups from the sixth on, so a gap has to be stored as empty text to
  // keep the later ones in place.
  ASSERT_NE(b.Tables().LookupNameByCode(1001), nullptr);
  EXPECT_STREQ(b.Tables().LookupNameByCode(1001), "");
  EXPECT_EQ(b.Tables().GroupNames(), (std::vector<std::string>{"G0", Jp("衛生")}));
  // G0 never got a flag and reads 0; the 9 was written at index 1 and must stay with the second
  // group.
  EXPECT_EQ(b.Tables().GroupFlags(), (std::vector<uint32_t>{0, 9}));
  EXPECT_EQ(b.GetLayerGroupIndex(5), 1u);
  ASSERT_EQ(b.GetLayerGroupName(static_cast<int>(b.GetLayerGroupIndex(5)), &name), 1);
  EXPECT_EQ(name, Jp("衛生"));

  // Whole tables are compared, so an entry that was set by mistake is caught as well as one that
  // got lost.
  EXPECT_EQ(std::memcmp(b.Store().EntityMaskTable, a.Store().EntityMaskTable, sizeof a.Store().EntityMaskTable), 0);
  EXPECT_EQ(std::memcmp(b.Store().LayerMaskTable, a.Store().LayerMaskTable, sizeof a.Store().LayerMaskTable), 0);
  EXPECT_EQ(
      std::memcmp(b.Store().ModelDrawMaskTable, a.Store().ModelDrawMaskTable, sizeof a.Store().ModelDrawMaskTable), 0);

  MeasureSizeRecord read;
  b.GetMeasureSize(&read);
  EXPECT_EQ(read.dot, 0.4);
  EXPECT_EQ(read.extra2, 45.0);
  EXPECT_EQ(read.text_h, 7.5);
  EXPECT_STREQ(read.extra_name, "Gothic");

  uint8_t flag = 0;
  ASSERT_EQ(b.Tables().Screens().GetData(1, &flag, &name), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(name, "plan");
  EXPECT_EQ(b.Tables().Screens().GetScreenName(63), "last screen");
  const PaperSizeUnit* unit = b.Tables().Papers().GetUnit(2);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->name, "A2");
  EXPECT_EQ(unit->number, 2);
  EXPECT_EQ(unit->width, 594);
  EXPECT_EQ(unit->height, 420);
  // Paper 1 was skipped when paper 2 was set, and comes back under the default name.
  EXPECT_EQ(b.Tables().Papers().GetUnit(1)->name, kDefaultPaperName);
  EXPECT_EQ(b.Views().Screen(), 2);

  ASSERT_EQ(b.Tables().Layouts().size(), 2u);
  LayoutData got;
  ASSERT_EQ(b.GetLayout(0, &got), 1);
  EXPECT_EQ(got.left, 0.125);
  EXPECT_EQ(got.bottom, 0.75);
  EXPECT_EQ(got.maximized, 1);
  EXPECT_EQ(got.screen, 2);
  EXPECT_EQ(got.zoom.scaleX, 1.5);
  EXPECT_EQ(got.zoom.scaleY, -1.5);
  EXPECT_EQ(got.zoom.originY, 300);
  EXPECT_EQ(got.zoom.scrollX, -4);
  EXPECT_EQ(got.zoom.scrollY, 8);
  ASSERT_EQ(b.GetLayout(1, &got), 1);
  EXPECT_EQ(got.screen, 7);

  EXPECT_EQ(b.Tables().LayersChanged(), 0);
  // The current drawing's process-wide copies follow the loaded tables.
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[5], b.Store().LayerDefaultStyle[5]);
  EXPECT_EQ(CurrentStore().LayerMaskTable[5], 2);
  EXPECT_EQ(CurrentStore().EntityMaskTable[3], 1);
  EXPECT_EQ(CurrentDrawingContext().MeasureSizeBlock.text_h, 7.5);

  // b is released before TearDown handles a, since the current drawings form a stack and the last
  // one pushed has to be popped first.
  b.FreeEntities();
  b.PopCurrent();
}

// Both forms are read back with the same 'r' mode, so the reader has to find out by itself which
// one it was given.
INSTANTIATE_TEST_SUITE_P(PlainAndPacked, TableRoundTripTest, ::testing::Values('W', 'w'));

// ---------------------------------------------------------------------------
// Loading.

TEST_F(TableEntitiesTest, DrawingWithoutTablesGetsDefaultsAndTableEntities) {
  Database& db = *db_;
  // Leftover values that loading has to replace. Without them the checks for defaults would pass
  // even if loading left the tables alone.
  db.SetLayerColor(3, 40);
  db.Store().LayerMaskTable[3] = 3;
  db.LoadDrawingTables();
  for (const int layer : {1, 3, 1549}) EXPECT_EQ(db.Store().LayerDefaultStyle[layer], kDefaultLayerStyle) << layer;
  EXPECT_EQ(db.Store().LayerMaskTable[3], 0);
  EXPECT_EQ(db.Tables().GroupNames(), (std::vector<std::string>{UnsetLayerGroupName()}));
  EXPECT_EQ(db.Tables().GroupFlags(), (std::vector<uint32_t>{0}));
  MeasureSizeRecord measure;
  db.GetMeasureSize(&measure);
  EXPECT_EQ(measure.arrow_w, 3.0);
  EXPECT_EQ(measure.text_h, 3.0);
  for (const int32_t classNo : {kClassMask, kClassLayerDef, kClassMeasureDef, kClassScreenName})
    EXPECT_NE(TableEntity(classNo), nullptr) << classNo;
  // The layer of the drawn entity got a name.
  EXPECT_EQ(db.GetLayerName(1), std::string(Jp("レイヤー")) + "1");
  EXPECT_EQ(db.Tables().LayersChanged(), 0);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
}

// Name subrecords are matched to layers by position, from layer 0 on. Ten named slots and an empty
// one are stored, so reading passes the empty slot 10 and ends at slot 11. The names set
// beforehand for layer 12 and group layer 1281 must not survive.
TEST_F(TableEntitiesTest, LayerNamesUntilTheFirstMissingOne) {
  Database& db = *db_;
  db.SetLayerName(12, "stale");
  db.SetGroupLayer(1281, 0, "stale");
  Index* e = MakeEntity(kClassLayerDef);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "L" + std::to_string(i);
    ASSERT_EQ(AddSubrecords(e, kKindName, {name.c_str()}), 0);
  }
  ASSERT_EQ(AddSubrecords(e, kKindName, {""}), 0);  // slot 10: present but empty
  Commit(e);
  db.Tables().LoadLayerTables();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(db.Tables().LayerNames()[static_cast<size_t>(i)], "L" + std::to_string(i));
  EXPECT_EQ(db.Tables().LayerNames()[10], "");
  EXPECT_EQ(db.Tables().LayerNames()[12], "");
  EXPECT_EQ(db.Tables().GroupLayerNames()[0], "");
  // No string #6: the one unset group.
  EXPECT_EQ(db.Tables().GroupNames(), (std::vector<std::string>{UnsetLayerGroupName()}));
}

// The first five strings are the names of codes 1001 to 1005, and the groups start at the sixth,
// so eight strings make three groups. With only two flags stored, the third group gets 0.
TEST_F(TableEntitiesTest, GroupsReadTheirFlagsAndMissingFlagsReadZero) {
  Database& db = *db_;
  Index* e = MakeEntity(kClassLayerDef);
  for (const char* text : {"c1", "c2", "c3", "c4", "c5", "g1", "g2", "g3"})
    ASSERT_EQ(AddSubrecords(e, kKindString, {text}), 0);
  const uint32_t flags[] = {4, 5};
  ASSERT_EQ(AddSubrecords(e, kKindFlag, {&flags[0], &flags[1]}), 0);
  Commit(e);
  db.Tables().LoadLayerTables();
  EXPECT_EQ(db.Tables().GroupNames(), (std::vector<std::string>{"g1", "g2", "g3"}));
  EXPECT_EQ(db.Tables().GroupFlags(), (std::vector<uint32_t>{4, 5, 0}));
  EXPECT_STREQ(db.Tables().LookupNameByCode(1005), "c5");
}

// A style packs colour in the upper 16 bits, width in bits 8 to 15 and pattern in the low 8. Each
// field is checked by itself, and one outside 1 to 256, 1 to 16 or 1 to 32 becomes 1 while the
// others stay. In 0x01010F20 the colour is 0x0101, or 257, so the result is 0x00010F20, with width
// 15 and pattern 32 kept.
TEST_F(TableEntitiesTest, LoadedStylesKeepOnlyFieldsInRange) {
  struct Case {
    uint32_t stored;
    uint32_t loaded;
  };
  const Case cases[] = {
      {0x00000000u, 0x00010101u},  // nothing stored
      {0x01000F20u, 0x01000F20u},  // colour 256, width 15, pattern 32
      {0x01010F20u, 0x00010F20u},  // colour 257
      {0x00051005u, 0x00051005u},  // width 16
      {0x00051105u, 0x00050105u},  // width 17
      {0x00050521u, 0x00050501u},  // pattern 33
  };
  LayerAttrRecord styles{};
  // Case i goes to layer i + 1, which leaves layer 0 out of the comparison.
  for (size_t i = 0; i < std::size(cases); ++i) styles.attr[i + 1] = cases[i].stored;
  Index* e = MakeEntity(kClassLayerDef);
  ASSERT_EQ(AddSubrecords(e, kKindLayeratr, {&styles}), 0);
  Commit(e);
  db_->Tables().LoadLayerTables();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(db_->Store().LayerDefaultStyle[i + 1], cases[i].loaded) << std::hex << cases[i].stored;
}

// The loop stores 103 names, so the last one belongs to layer 102, the one that is renamed; layer
// 101 shows that its neighbour is not touched. Of the two groups, the second is renamed. In the
// saved entity these are name 103 (102 + 1) and string 7 (five code names, then the second group).
TEST_F(TableEntitiesTest, EnglishModeRenamesTheAnnotationLayerAndGroup) {
  SetEngMode(1);
  Database& db = *db_;
  Index* e = MakeEntity(kClassLayerDef);
  for (int i = 0; i <= 102; ++i) ASSERT_EQ(AddSubrecords(e, kKindName, {"jp"}), 0);
  for (const char* text : {"", "", "", "", "", "g1", "g2"}) ASSERT_EQ(AddSubrecords(e, kKindString, {text}), 0);
  Commit(e);
  db.Tables().LoadLayerTables();
  EXPECT_EQ(db.GetLayerName(102), "Shading Annotation");
  EXPECT_EQ(db.GetLayerName(101), "jp");
  EXPECT_EQ(db.Tables().GroupNames(), (std::vector<std::string>{"g1", "Annotation Layer Group"}));
  // Saving stores the English texts.
  ASSERT_EQ(db.Tables().SaveLayerTables(), 1);
  EXPECT_EQ(SubrecordText(TableEntity(kClassLayerDef), kKindName, 103), "Shading Annotation");
  EXPECT_EQ(SubrecordText(TableEntity(kClassLayerDef), kKindString, 7), "Annotation Layer Group");
}

// Without a mask entity the tables are emptied but the flag stays at 1, so the masks still count
// as not stored. Once an entity has been read, tables and store agree and the flag drops to 0.
TEST_F(TableEntitiesTest, MasksWithoutEntityKeepTheChangedFlag) {
  Database& db = *db_;
  db.Store().ModelDrawMaskTable[1] = 1;
  db.Tables().MasksChanged() = 1;
  db.Tables().LoadMasks();
  EXPECT_EQ(db.Store().ModelDrawMaskTable[1], 0);
  EXPECT_EQ(db.Tables().MasksChanged(), 1);

  Index* e = MakeEntity(kClassMask);
  LayerMaskRecord layers{};
  layers.mask[9] = 2;
  ASSERT_EQ(AddSubrecords(e, kKindLayermask, {&layers}), 0);
  Commit(e);
  db.Tables().LoadMasks();
  EXPECT_EQ(db.Store().LayerMaskTable[9], 2);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
}

// The block is found in the setting data entity when there is no measure entity. Loading is then
// not a pure read: it also creates the measure entity with a copy of the block. 9.25 has an exact
// binary form, so it can be compared for equality.
TEST_F(TableEntitiesTest, MeasureSizeOnlyInSettingDataMovesToItsOwnEntity) {
  Database& db = *db_;
  MeasureSizeRecord block{};
  block.dot = 9.25;
  block.extra_no = 1;
  Index* e = MakeEntity(kClassSetData);
  ASSERT_EQ(AddSubrecords(e, kKindMeasuresize, {&block}), 0);
  Commit(e);
  db.Tables().LoadMeasureSize();
  MeasureSizeRecord read;
  db.GetMeasureSize(&read);
  EXPECT_EQ(read.dot, 9.25);
  const Index* own = TableEntity(kClassMeasureDef);
  ASSERT_NE(own, nullptr);
  MeasureSizeRecord stored{};
  ASSERT_EQ(GetSubrecord(own, kKindMeasuresize, 1, &stored), 0);
  EXPECT_EQ(stored.dot, 9.25);
  EXPECT_EQ(stored.extra_no, 1);
}

TEST_F(TableEntitiesTest, ScreenEntityOfModeOneMovesToModeZero) {
  Database& db = *db_;
  Index* old = MakeEntity(kClassScreenName, 1, 1, 1);
  ASSERT_EQ(AddSubrecords(old, kKindName, {"one", "two"}), 0);
  const int32_t screen = 5;
  ASSERT_EQ(AddSubrecords(old, kKindInt, {&screen}), 0);
  Commit(old);
  // Taken before loading, because the move changes the entity in place and its old id can't be
  // read from it afterwards.
  const EntityId oldId = EntityIdOf(*old);

  db.Tables().LoadScreens();
  EXPECT_EQ(FindEntityByClass(CurrentStore().StoreHead, 1, 1, kClassScreenName), nullptr);
  Index* moved = TableEntity(kClassScreenName);
  // The entity object itself is moved, not copied. Since its id changes with the mode, the index
  // map has to drop the old id and learn the new one; otherwise lookups by id would miss the
  // entity or find it under an id it no longer has.
  ASSERT_EQ(moved, old);
  EXPECT_EQ(CurrentStore().StoreHead, moved);
  EXPECT_NE(GetEntityNumber(*moved), 0u);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*moved)), moved);
  EXPECT_EQ(IndexMapFind(oldId), nullptr);
  EXPECT_EQ(db.Tables().Screens().GetScreenName(1), "one");
  EXPECT_EQ(db.Tables().Screens().GetScreenName(2), "two");
  EXPECT_EQ(db.Views().Screen(), 5);
}

// Only the names fall back to their defaults here. The current screen and the layouts keep what
// the drawing had, so a caller that wants them empty has to clear them separately.
TEST_F(TableEntitiesTest, WithoutScreenEntityScreensAreDefaultAndLayoutsStay) {
  Database& db = *db_;
  db.Tables().Screens().SetScreenName(1, "stale");
  db.Views().Screen() = 4;
  db.AddLayout(LayoutData());
  db.Tables().LoadScreens();
  EXPECT_EQ(db.Tables().Screens().GetScreenName(1), "");
  EXPECT_EQ(db.Views().Screen(), 4);
  EXPECT_EQ(db.Tables().Layouts().size(), 1u);
}

TEST_F(TableEntitiesTest, LayoutIntsAreTruncatedTowardZero) {
  struct Case {
    double stored;
    int32_t read;
  };
  // Values beyond the int range must end at its limits, because converting such a double directly
  // is undefined in C++. Rounding toward zero makes -2.7 into -2, not -3. The lowest int is
  // written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {{2.7, 2}, {-2.7, -2}, {0.9, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
  for (const Case& c : cases) {
    Mat4Record matrix{};
    // Views the 4 by 4 matrix as 16 doubles, row by row. The rest stays zero, so the four integer
    // fields must come from these four elements; as all hold the same value, the test does not
    // tell which feeds which.
    double* d = &matrix.m[0][0];
    d[4] = c.stored;
    d[5] = c.stored;
    d[12] = c.stored;
    d[13] = c.stored;
    LayoutData layout;
    LayoutFromMatrix(matrix, &layout);
    EXPECT_EQ(layout.maximized, c.read) << c.stored;
    EXPECT_EQ(layout.screen, c.read) << c.stored;
    EXPECT_EQ(layout.zoom.scrollX, c.read) << c.stored;
    EXPECT_EQ(layout.zoom.scrollY, c.read) << c.stored;
  }
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(TableEntitiesTest, SaveRewritesTheTableInPlace) {
  Database& db = *db_;
  Index* e = MakeEntity(kClassMask);
  // A subrecord of a kind that mask saving does not write, used to show that saving leaves it
  // alone.
  const int32_t keep = 42;
  ASSERT_EQ(AddSubrecords(e, kKindInt, {&keep}), 0);
  EntityMaskRecord stale{};
  // Two records of the same kind are stored, and one must be left after saving: the old ones are
  // replaced, not added to.
  ASSERT_EQ(AddSubrecords(e, kKindEntitymask, {&stale, &stale}), 0);
  Commit(e);
  db.Store().EntityMaskTable[5] = 1;
  db.Tables().MasksChanged() = 1;
  ASSERT_EQ(db.Tables().SaveMasks(), 1);
  EXPECT_EQ(TableEntity(kClassMask), e);  // the same entity, outside the history
  // No older version means that the save left nothing for an undo to go back to. CommitLayerTables
  // and the other commit calls are the way to make a table change undoable.
  EXPECT_EQ(e->older, nullptr);
  EXPECT_EQ(CountSubrecords(e, kKindEntitymask), 1);
  EXPECT_EQ(CountSubrecords(e, kKindInt), 1);  // other kinds stay
  EntityMaskRecord stored{};
  ASSERT_EQ(GetSubrecord(e, kKindEntitymask, 1, &stored), 0);
  EXPECT_EQ(stored.mask[5], 1);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
}

// With the entities freed there is no store to write to. Each call answers 0, creates no entity
// and leaves the changed flags up, so the change is still known to be unsaved.
TEST_F(TableEntitiesTest, SaveWithoutStoreLeavesTheChangedFlag) {
  Database& db = *db_;
  db.FreeEntities();
  db.Tables().LayersChanged() = 1;
  db.Tables().MasksChanged() = 1;
  EXPECT_EQ(db.Tables().SaveLayerTables(), 0);
  EXPECT_EQ(db.Tables().SaveMasks(), 0);
  EXPECT_EQ(db.Tables().CommitLayerTables(), 0);
  EXPECT_EQ(db.Tables().LayersChanged(), 1);
  EXPECT_EQ(db.Tables().MasksChanged(), 1);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
}

TEST_F(TableEntitiesTest, SaveKeepsTheRedoTail) {
  // A table entity made while commands are undone goes in front of the
  // visible chain without cutting the undone versions off: a redo still
  // finds them, and closing the drawing frees them (the leak checker
  // watches).
  Database& db = *db_;
  CommitBoundary();
  Index* made = Commit(MakeEntity(51, 1, 1, 2));
  const EntityId madeId = EntityIdOf(*made);
  // Undoing takes the new entity out of the index map but keeps it in memory, linked in front of
  // the visible head through prev. That link is what the save below must not cut.
  ASSERT_EQ(UndoSteps(1), 0);
  ASSERT_EQ(IndexMapFind(madeId), nullptr);
  ASSERT_NE(CurrentStore().StoreHead->prev, nullptr);

  // There is no mask entity yet, so this save has to insert one at the head, right where the
  // undone versions are attached.
  ASSERT_EQ(db.Tables().SaveMasks(), 1);
  EXPECT_EQ(TableEntity(kClassMask), CurrentStore().StoreHead);
  ASSERT_EQ(RedoSteps(1), 0);
  EXPECT_EQ(IndexMapFind(madeId), made);
  EXPECT_NE(TableEntity(kClassMask), nullptr);
}

TEST_F(TableEntitiesTest, MaxNumbers) {
  Database& db = *db_;
  // Cleared first so that entries left by the entity from SetUp don't count. A zero entry without
  // a counter entity makes none, which the loop over the chain checks.
  std::memset(CurrentStore().MaxNumberTable, 0, sizeof CurrentStore().MaxNumberTable);
  ASSERT_EQ(db.Tables().SaveMaxNumbers(), 1);
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) EXPECT_NE(e->classNo, kClassSystem);

  // The current drawing's numbers are those of the store's table.
  CurrentStore().MaxNumberTable[1 * 64 + 1] = 7;
  ASSERT_EQ(db.Tables().SaveMaxNumbers(), 1);
  Index* counter = FindEntityByClass(CurrentStore().StoreHead, 1, 1, kClassSystem);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter, CurrentStore().StoreHead);
  // The counter itself has entity number 0, unlike the drawn entities and the committed tables.
  EXPECT_EQ(GetEntityNumber(*counter), 0u);
  int32_t value = 0;
  ASSERT_EQ(GetSubrecord(counter, kKindEntitycount, 1, &value), 0);
  EXPECT_EQ(value, 7);

  // An existing counter is updated, to 0 as well.
  CurrentStore().MaxNumberTable[1 * 64 + 1] = 0;
  ASSERT_EQ(db.Tables().SaveMaxNumbers(), 1);
  EXPECT_EQ(FindEntityByClass(CurrentStore().StoreHead, 1, 1, kClassSystem), counter);
  ASSERT_EQ(GetSubrecord(counter, kKindEntitycount, 1, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(CountSubrecords(counter, kKindEntitycount), 1);
}

// ---------------------------------------------------------------------------
// Committing.

TEST_F(TableEntitiesTest, CommitGoesThroughTheHistory) {
  Database& db = *db_;
  // Creates the missing layer entity, so that there is a stored version for the commit to follow.
  // The boundary comes after it, which keeps this entity out of the undo.
  db.LoadDrawingTables();
  Index* stored = TableEntity(kClassLayerDef);
  ASSERT_NE(stored, nullptr);

  CommitBoundary();
  db.SetLayerName(5, "changed");
  db.SetLayerColor(5, 33);
  ASSERT_EQ(db.Tables().CommitLayerTables(), 1);
  EXPECT_EQ(db.Tables().LayersChanged(), 0);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[5] >> 16, 33u);
  Index* committed = TableEntity(kClassLayerDef);
  ASSERT_NE(committed, stored);
  EXPECT_EQ(committed->older, stored);
  // Replacing a version marks its id with the delete bit. With that bit masked off both versions
  // have the same id, which is how the new one stands for the same entity.
  EXPECT_EQ(EntityIdOf(*committed), EntityIdOf(*stored) & ~kIdDelBit);
  EXPECT_EQ(SubrecordText(committed, kKindName, 6), "changed");

  // Undo brings the stored version back, and the tables with it.
  ASSERT_EQ(UndoSteps(1), 0);
  // Undo and redo switch entity versions but don't refill the tables, so the tables have to be
  // loaded again after either one.
  db.Tables().LoadLayerTables();
  EXPECT_EQ(db.GetLayerName(5), "");
  EXPECT_EQ(db.GetLayerColor(5), 1);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[5] >> 16, 1u);
  ASSERT_EQ(RedoSteps(1), 0);
  db.Tables().LoadLayerTables();
  EXPECT_EQ(db.GetLayerName(5), "changed");
}

// Committing makes a table entity where none exists and also refreshes the process-wide copies,
// which the checks on CurrentStore and CurrentDrawingContext cover.
TEST_F(TableEntitiesTest, CommitMakesTheEntityWhenMissing) {
  Database& db = *db_;
  db.Store().ModelDrawMaskTable[kModelDrawMaskHalf + 4] = 1;
  db.Tables().MasksChanged() = 1;
  ASSERT_EQ(db.Tables().CommitMasks(), 1);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
  EXPECT_EQ(CurrentStore().ModelDrawMaskTable[kModelDrawMaskHalf + 4], 1);
  Index* e = TableEntity(kClassMask);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->stat, 0);
  EXPECT_NE(GetEntityNumber(*e), 0u);

  db.Tables().Measure().dot = 1.25;
  ASSERT_EQ(db.Tables().CommitMeasureSize(), 1);
  EXPECT_EQ(CurrentDrawingContext().MeasureSizeBlock.dot, 1.25);
  db.Views().Screen() = 9;
  ASSERT_EQ(db.Tables().CommitScreens(), 1);
  int32_t screen = 0;
  ASSERT_EQ(GetSubrecord(TableEntity(kClassScreenName), kKindInt, 1, &screen), 0);
  EXPECT_EQ(screen, 9);
  // A name is stored for every screen, empty ones included, since the position in the list tells
  // which screen a name belongs to.
  EXPECT_EQ(CountSubrecords(TableEntity(kClassScreenName), kKindName), ScreenData63::kCount);
}

// ---------------------------------------------------------------------------
// Unnamed layers and origin axes.

TEST_F(TableEntitiesTest, UnnamedLayersGetNames) {
  Database& db = *db_;
  db.SetLayerName(1, "first");
  Commit(MakeEntity(51, 1, 1, 5));
  Commit(MakeEntity(51, 1, 1, 6));
  db.SetLayerName(6, "keep");
  Index* gone = Commit(MakeEntity(51, 1, 1, 7));
  // Layer 7 held nothing but this entity, so its name must stay empty: deleted entities don't
  // cause a layer to be named.
  DeleteEntityByNumber(EntityIdOf(*gone));
  [[maybe_unused]] Index* older = Commit(MakeEntity(51, 1, 1, 8));
  Index* newer = Commit(MakeEntity(51, 1, 1, 9));

  // Given an entity, the call names the layer of that entity, while layer 8 of the one committed
  // before it stays unnamed.
  db.Tables().NameUnnamedLayers(newer);
  EXPECT_EQ(db.GetLayerName(9), std::string(Jp("レイヤー")) + "9");
  EXPECT_EQ(db.GetLayerName(8), "");

  // Null covers the whole chain: layers 5 and 8 get names now, and names already given, as on
  // layers 1 and 6, are kept.
  db.Tables().NameUnnamedLayers(nullptr);
  EXPECT_EQ(db.GetLayerName(5), std::string(Jp("レイヤー")) + "5");
  EXPECT_EQ(db.GetLayerName(6), "keep");
  EXPECT_EQ(db.GetLayerName(7), "");
  EXPECT_EQ(db.GetLayerName(8), std::string(Jp("レイヤー")) + "8");
  EXPECT_EQ(db.GetLayerName(1), "first");
}

TEST_F(TableEntitiesTest, OriginAxesComeAndGo) {
  Database& db = *db_;
  // Has to be set before the axes are shown, as their length is taken from it.
  SetIniDouble("OrgVectSize", 500.0);
  db.Tables().ShowOriginAxes(1);
  EXPECT_EQ(db.Tables().AxesShown(), 1);
  Index* axes = GetChainTail(CurrentStore().StoreHead);
  ASSERT_EQ(axes->layer, kOriginAxesLayer);
  EXPECT_EQ(axes->classNo, kClassLine);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*axes)), axes);
  ASSERT_EQ(CountSubrecords(axes, kKindPline), 3);
  ASSERT_EQ(CountSubrecords(axes, kKindPtext), 3);
  PLine y{};
  ASSERT_EQ(GetSubrecord(axes, kKindPline, 2, &y), 0);
  EXPECT_EQ(y.s[1], 500.0);
  EXPECT_EQ(y.e[1], 0.0);
  EXPECT_EQ(y.atr, 254);
  EXPECT_EQ(y.col | static_cast<uint32_t>(y.sty) << 16, 0x1928011Du);
  EXPECT_EQ(y.mea, 1u << 20);
  PText z{};
  ASSERT_EQ(GetSubrecord(axes, kKindPtext, 3, &z), 0);
  EXPECT_STREQ(z.text, "Z");
  // The label stands at 700, which is 200 past the tip of the axis at 500.
  EXPECT_EQ(z.p[2], 700.0);
  EXPECT_EQ(z.w, 200.0);
  EXPECT_EQ(z.dec.p, 4);
  // The text in the record is an allocated copy that belongs to the caller.
  DbFree(z.text);

  // The flag is set wrong by hand, so that DetectAxes has to find the answer in the entities.
  db.Tables().AxesShown() = 0;
  db.Tables().DetectAxes();
  EXPECT_EQ(db.Tables().AxesShown(), 1);

  db.Tables().ShowOriginAxes(1);  // again: still three of each
  EXPECT_EQ(CountSubrecords(axes, kKindPline), 3);

  // Hiding removes the lines and texts. DetectAxes must then answer 0 even though the flag was put
  // back to 1.
  db.Tables().ShowOriginAxes(0);
  EXPECT_EQ(db.Tables().AxesShown(), 0);
  EXPECT_EQ(CountSubrecords(axes, kKindPline), 0);
  EXPECT_EQ(CountSubrecords(axes, kKindPtext), 0);
  db.Tables().AxesShown() = 1;
  db.Tables().DetectAxes();
  EXPECT_EQ(db.Tables().AxesShown(), 0);
}

}  // namespace
