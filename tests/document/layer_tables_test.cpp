// The in-memory layer, mask, code, screen and paper tables of a drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/layer_reset.h"
#include "document/ole_items.h"
#include "document/screen_tables.h"
#include "document/table_entities.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/vector.h"
#include "platform/color_palette.h"
#include "store/display_masks.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

// The reset on both sides of a test keeps process-wide state, such as the current drawing, from
// leaking between tests even when one stops at a failed ASSERT. A derived fixture must call this
// SetUp first and this TearDown last, after its own drawing is gone.
class LayerTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDocumentLayer(); }
  void TearDown() override { ResetDocumentLayer(); }
};

// ---------------------------------------------------------------------------
// Style word.

struct StyleCase {
  const char* what;
  // A member pointer lets one loop drive all three setters; they share the signature (layer,
  // value).
  void (Database::*set)(int, int);
  int value;
  uint32_t expected;  // the whole word, starting from 0x00050A0C
};

// The word holds the colour in its upper 16 bits, the pen width in bits 8 to 15 and the line
// pattern in the low byte. Accepted ranges are 1 to 256, 1 to 16 and 1 to 32; a value outside its
// range is stored as 1, not as the nearest limit. So colour 256 gives 0x0100 above an unchanged
// 0x0A0C, while colour 300 gives 0x0001 there.
TEST_F(LayerTablesTest, StyleSettersKeepTheOtherFieldsAndClampToOne) {
  const StyleCase cases[] = {
      {"colour 256", &Database::SetLayerColor, 256, 0x01000A0Cu},
      {"colour 300", &Database::SetLayerColor, 300, 0x00010A0Cu},
      {"colour 0", &Database::SetLayerColor, 0, 0x00010A0Cu},
      {"pattern 32", &Database::SetLayerPattern, 32, 0x00050A20u},
      {"pattern 0", &Database::SetLayerPattern, 0, 0x00050A01u},
      {"pattern 33", &Database::SetLayerPattern, 33, 0x00050A01u},
      {"width 16", &Database::SetLayerPenWidth, 16, 0x0005100Cu},
      {"width 17", &Database::SetLayerPenWidth, 17, 0x0005010Cu},
      {"width -1", &Database::SetLayerPenWidth, -1, 0x0005010Cu},
  };
  for (const StyleCase& c : cases) {
    Database db;
    // Written straight into the store, so that the change flag checked below can only come from
    // the setter under test.
    db.Store().LayerDefaultStyle[5] = 0x00050A0Cu;
    (db.*c.set)(5, c.value);
    EXPECT_EQ(db.Store().LayerDefaultStyle[5], c.expected) << c.what;
    EXPECT_EQ(db.Tables().LayersChanged(), 1) << c.what;
  }
}

TEST_F(LayerTablesTest, StyleGettersReadTheFields) {
  Database db;
  db.Store().LayerDefaultStyle[7] = 0x00230A0Cu;
  EXPECT_EQ(db.GetLayerColor(7), 0x23);
  EXPECT_EQ(db.Tables().GetLayerPenWidth(7), 0x0A);
  EXPECT_EQ(db.Tables().GetLayerPattern(7), 0x0C);
  EXPECT_EQ(db.Tables().GetLayerColorRef(7), ColorPalette::GetRenderColor(0x23));
  // A colour number beyond the palette reads entry 0.
  db.Store().LayerDefaultStyle[7] = 0x01F40101u;  // colour 500
  // 0x01F4 in the upper half is 500. The setters would have stored 1 instead, which is why the
  // word is planted directly.
  EXPECT_EQ(db.Tables().GetLayerColorRef(7), ColorPalette::GetRenderColor(0));
}

// Reads and writes treat a bad layer number differently: a getter answers with layer 1's value,
// while a setter drops the call. Layers 1 to 1549 are valid, so 0 and 1550 are the nearest numbers
// on either side.
TEST_F(LayerTablesTest, OutOfRangeLayersReadLayerOneAndChangeNothing) {
  Database db;
  db.SetLayerName(1, "first");
  db.Tables().LayerGroupIndex()[1] = 3;
  db.Tables().LayerValues()[1] = 9;
  // Cleared after the preparation above, so that the zero expected after the loop speaks only for
  // the rejected setters.
  db.Tables().LayersChanged() = 0;
  for (const int layer : {0, -1, 1550, 100000}) {
    EXPECT_EQ(db.GetLayerName(layer), "first") << layer;
    EXPECT_EQ(db.GetLayerGroupIndex(layer), 3u) << layer;
    EXPECT_EQ(db.Tables().GetLayerValue(layer), 9u) << layer;
    db.SetLayerName(layer, "x");
    db.SetLayerColor(layer, 5);
    db.SetLayerValue(layer, 1);
    db.SetLayerMaskBit1(layer, 0);
  }
  EXPECT_EQ(db.Tables().LayersChanged(), 0);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
  // Layer 0 has a slot in the arrays although it is not a valid layer, so a missing range check
  // would show up here as a changed slot, not as a crash.
  EXPECT_EQ(db.Store().LayerDefaultStyle[0], kDefaultLayerStyle);
  EXPECT_EQ(db.Store().LayerMaskTable[0], 0);
}

TEST_F(LayerTablesTest, NamesCopyAndNullName) {
  Database db;
  db.SetLayerName(1549, "last");
  db.SetLayerName(2, "two");
  db.SetLayerName(2, nullptr);
  // CopyLayerNames gets a bare pointer and no length, so the caller has to supply room for the
  // whole table.
  std::vector<std::string> names(kLayerTableSize);
  db.Tables().CopyLayerNames(names.data());
  EXPECT_EQ(names[1549], "last");
  EXPECT_EQ(names[2], "");
}

// Group layers run from 1281 to 1536, and their second names sit in a table of their own indexed
// by layer minus 1281: layer 1281 is entry 0 and layer 1536 would be entry 255. The numbers just
// outside are refused by both the setter and the getter.
TEST_F(LayerTablesTest, GroupLayersHaveSecondNames) {
  Database db;
  db.SetGroupLayer(1281, 7, "g1");
  db.SetGroupLayer(1536, 8, "g256");
  db.SetGroupLayer(1280, 9, "no");
  db.SetGroupLayer(1537, 9, "no");
  uint32_t value = 0;
  std::string name;
  EXPECT_EQ(db.Tables().GetGroupLayer(1281, &value, &name), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(name, "g1");
  EXPECT_EQ(db.Tables().GroupLayerNames()[0], "g1");
  EXPECT_EQ(db.Tables().GetGroupLayer(1536, &value, &name), 1);
  EXPECT_EQ(name, "g256");
  EXPECT_EQ(db.Tables().GetGroupLayer(1280, &value, &name), 0);
  EXPECT_EQ(db.Tables().GetGroupLayer(1537, &value, &name), 0);
  // The refused calls carried the value 9; zero here shows that they did not reach the ordinary
  // value table either.
  EXPECT_EQ(db.Tables().LayerValues()[1280], 0u);
  EXPECT_EQ(db.Tables().LayerValues()[1537], 0u);
}

// ---------------------------------------------------------------------------
// Layer groups.

TEST_F(LayerTablesTest, LayerGroupsAreFoundAddedAndNamed) {
  Database db;
  // AddLayerGroup returns the index of the new group and does not look for an existing one, so "A"
  // can be listed twice. A null name is stored as an empty one, which the search for "" finds at
  // index 1.
  EXPECT_EQ(db.Tables().AddLayerGroup("A"), 0);
  EXPECT_EQ(db.Tables().AddLayerGroup(nullptr), 1);
  EXPECT_EQ(db.Tables().AddLayerGroup("A"), 2);
  EXPECT_EQ(db.Tables().GetLayerGroupCount(), 3);
  EXPECT_EQ(db.Tables().GroupFlags().size(), 3u);
  EXPECT_EQ(db.Tables().FindLayerGroup("A", 0), 0);
  // With 0 the first "A" is found at index 0, with 1 the second at index 2. Callers need this
  // argument because names are not unique.
  EXPECT_EQ(db.Tables().FindLayerGroup("A", 1), 2);
  EXPECT_EQ(db.Tables().FindLayerGroup("", 0), 1);
  EXPECT_EQ(db.Tables().FindLayerGroup("B", 0), -1);
  EXPECT_EQ(db.Tables().FindLayerGroup(nullptr, 0), -1);

  // A recognisable text, to prove that a failed lookup leaves the caller's string alone.
  std::string name = "untouched";
  EXPECT_EQ(db.GetLayerGroupName(3, &name), 0);
  EXPECT_EQ(db.GetLayerGroupName(-1, &name), 0);
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(db.GetLayerGroupName(2, &name), 1);
  EXPECT_EQ(name, "A");

  // "B" is not in the list, so it is appended as index 3 and layer 10 is given that index. Four
  // groups, 0 to 3, exist from here on, which makes 4 the first refused index below.
  db.SetLayerGroupByName(10, "B", 0);  // added
  EXPECT_EQ(db.GetLayerGroupIndex(10), 3u);
  db.SetLayerGroupByName(11, "A", 1);  // the second "A"
  EXPECT_EQ(db.GetLayerGroupIndex(11), 2u);

  db.Tables().SetLayerGroupIndex(12, 4);  // beyond the list: ignored
  db.Tables().SetLayerGroupIndex(12, -1);
  EXPECT_EQ(db.GetLayerGroupIndex(12), 0u);
  db.Tables().SetLayerGroupIndex(12, 3);
  EXPECT_EQ(db.GetLayerGroupIndex(12), 3u);

  // Starts with an entry so that the comparison also proves that the old contents are replaced and
  // not appended to.
  std::vector<std::string> names = {"old"};
  db.Tables().GetLayerGroupNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "", "A", "B"}));
  std::vector<uint32_t> table(kLayerTableSize);
  db.Tables().GetLayerGroupTable(table.data());
  EXPECT_EQ(table[10], 3u);
  EXPECT_EQ(table[11], 2u);
}

// ---------------------------------------------------------------------------
// Masks.

TEST_F(LayerTablesTest, LayerMaskBits) {
  // The setters work the opposite way from their names: an argument of 0 sets the bit and a
  // non-zero one clears it. Bit 1 has the value 1 and bit 2 the value 2, so the byte goes from 0
  // to 3 after both zeros, to 2 once bit 1 is cleared and back to 0 once bit 2 is cleared with 7.
  Database db;
  EXPECT_EQ(db.Tables().IsLayerMaskBit1Clear(4), 1);
  db.SetLayerMaskBit1(4, 0);
  db.SetLayerMaskBit2(4, 0);
  EXPECT_EQ(db.Store().LayerMaskTable[4], 3);
  EXPECT_EQ(db.Tables().IsLayerMaskBit1Clear(4), 0);
  EXPECT_EQ(db.Tables().IsLayerMaskBit2Clear(4), 0);
  db.SetLayerMaskBit1(4, 1);
  EXPECT_EQ(db.Store().LayerMaskTable[4], 2);
  db.SetLayerMaskBit2(4, 7);
  EXPECT_EQ(db.Store().LayerMaskTable[4], 0);
  EXPECT_EQ(db.Tables().MasksChanged(), 1);
}

// The return value tells whether anything differed, and the change flag follows it. An identical
// mask must leave the flag at 0.
TEST_F(LayerTablesTest, SetLayerMaskChangesOnlyWhenDifferent) {
  Database db;
  std::vector<uint8_t> mask(db.Store().LayerMaskTable, db.Store().LayerMaskTable + kLayerTableSize);
  EXPECT_EQ(db.Tables().SetLayerMask(mask.data()), 0);
  EXPECT_EQ(db.Tables().MasksChanged(), 0);
  // The last layer is altered, so a comparison or copy that stopped short of the table's end would
  // fail here.
  mask[1549] = 2;
  EXPECT_EQ(db.Tables().SetLayerMask(mask.data()), 1);
  EXPECT_EQ(db.Store().LayerMaskTable[1549], 2);
  EXPECT_EQ(db.Tables().MasksChanged(), 1);
}

// Once a drawing is pushed, its setters must be visible through CurrentStore() and TestMaskBit,
// which take no drawing. The second drawing is never pushed, so its colour 7 must not replace the
// 42 seen there.
TEST_F(LayerTablesTest, ALayerChangeTakesEffectInTheCurrentDrawingAtOnce) {
  Database db;
  Database other;
  db.PushCurrent(nullptr);
  db.SetLayerColor(3, 42);
  db.SetLayerMaskBit2(3, 0);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[3] >> 16, 42u);
  EXPECT_EQ(TestMaskBit(kMaskKindLayer, 3, 2), 1);
  // A drawing that is not current changes only its own tables.
  other.SetLayerColor(3, 7);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[3] >> 16, 42u);
  db.PopCurrent();
}

TEST_F(LayerTablesTest, LayerColourNumbersStartAtOneAndFallBackToLayerOne) {
  Database db;
  EXPECT_EQ(db.GetLayerColor(1), 1);
  EXPECT_EQ(db.GetLayerColor(1549), 1);
  // Pen width and line pattern start at 1 too.
  EXPECT_EQ(db.Store().LayerDefaultStyle[700] & 0xFFFF, 0x0101u);

  // Layer 1, the last layer and slot 0 get different colours, so each result below shows which
  // slot was read: 7 means layer 1, 256 the last layer, and 99 would mean slot 0.
  db.Store().LayerDefaultStyle[1] = 7u << 16 | 0x0203;
  db.Store().LayerDefaultStyle[1549] = 256u << 16;
  db.Store().LayerDefaultStyle[0] = 99u << 16;  // slot 0 is never read
  EXPECT_EQ(db.GetLayerColor(1549), 256);
  for (int layer : {0, -5, 1550, 70000}) EXPECT_EQ(db.GetLayerColor(layer), 7) << layer;
}

// ---------------------------------------------------------------------------
// Codes, dimension settings, tags, layouts.

TEST_F(LayerTablesTest, CodeNames) {
  Database db;
  EXPECT_EQ(db.Tables().LookupNameByCode(1001), nullptr);
  // A null name for a code that has no entry adds nothing, so the change flag stays 0.
  db.Tables().SetCodeName(1001, nullptr);
  EXPECT_EQ(db.Tables().LayersChanged(), 0);
  db.Tables().SetCodeName(1001, "one");
  db.Tables().SetCodeName(1002, "two");
  // Naming a known code again replaces its name in place; the table therefore ends with two
  // entries, not three.
  db.Tables().SetCodeName(1001, "uno");
  ASSERT_NE(db.Tables().LookupNameByCode(1001), nullptr);
  EXPECT_STREQ(db.Tables().LookupNameByCode(1001), "uno");
  EXPECT_STREQ(db.Tables().LookupNameByCode(1002), "two");
  EXPECT_EQ(db.Tables().Codes().size(), 2u);
  EXPECT_EQ(db.Tables().LayersChanged(), 1);
}

// Passing null to SetMeasureSize writes the defaults over the stored record without clearing all
// of it. Filling every byte with 0x5A first makes the untouched part visible.
TEST_F(LayerTablesTest, DefaultMeasureSizeKeepsTheFaceNameTail) {
  Database db;
  MeasureSizeRecord block;
  std::memset(&block, 0x5A, sizeof block);
  db.Tables().SetMeasureSize(&block);
  db.Tables().SetMeasureSize(nullptr);
  MeasureSizeRecord out;
  db.GetMeasureSize(&out);
  const double expected[] = {0.4, 3.0, 0.8, 3.0, 45.0, 3.0, 0.8, 4.5, 1.2, 2.0, 2.0, 1.0, 3.0, 3.0};
  // Reads the record as a run of doubles from its first one, so the expected list depends on the
  // field order. Fourteen values of 8 bytes end at byte 112, where the next loop begins.
  const double* doubles = &out.dot;
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(doubles[i], expected[i]) << i;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&out);
  // Bytes 112 to 148 are cleared by the defaults; from byte 149 on the earlier 0x5A must survive.
  for (size_t i = 112; i <= 148; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (size_t i = 149; i < sizeof out; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
}

TEST_F(LayerTablesTest, LayerTags) {
  Database db;
  EXPECT_EQ(db.Tables().GetLayerTag(1300), -1);
  db.Tables().SetLayerTag(1300, 5);
  db.Tables().SetLayerTag(1300, 6);
  EXPECT_EQ(db.Tables().GetLayerTag(1300), 6);
}

TEST_F(LayerTablesTest, LayoutsAreCopiesAndGoWithTheDrawing) {
  // Leaving layouts behind when the drawing is destroyed would be reported
  // by the leak checker.
  Database db;
  LayoutData layout;
  layout.left = 0.25;
  layout.screen = 3;
  layout.zoom.scaleX = 2.0;
  db.AddLayout(layout);
  // Changing the same object before the second call shows that the first layout was stored by
  // value: entry 0 must still read 0.25.
  layout.left = 0.5;
  db.AddLayout(layout);
  LayoutData out;
  EXPECT_EQ(db.GetLayout(2, &out), 0);
  EXPECT_EQ(db.GetLayout(-1, &out), 0);
  ASSERT_EQ(db.GetLayout(0, &out), 1);
  EXPECT_EQ(out.left, 0.25);
  EXPECT_EQ(out.screen, 3);
  EXPECT_EQ(out.zoom.scaleX, 2.0);
  db.Tables().ClearLayouts();
  EXPECT_EQ(db.GetLayout(0, &out), 0);
  // One layout is added again after the clear, so that the drawing still holds one when it is
  // destroyed.
  db.AddLayout(layout);
}

// ---------------------------------------------------------------------------
// Screens and papers.

TEST_F(LayerTablesTest, ScreensAndPapers) {
  Database db;
  db.Tables().Screens().SetData(0, 0x81, "front");
  db.Tables().Screens().SetScreenName(63, "last");
  // SetData and GetData stop at screen 62, whereas the name functions reach 63. The name "last"
  // set above must therefore survive this call.
  db.Tables().Screens().SetData(63, 1, "beyond");  // ignored
  uint8_t flag = 0;
  std::string name;
  ASSERT_EQ(db.Tables().Screens().GetData(0, &flag, &name), 1);
  EXPECT_EQ(flag, 0x81);
  EXPECT_EQ(name, "front");
  EXPECT_EQ(db.Tables().Screens().GetScreenName(63), "last");
  EXPECT_EQ(db.Tables().Screens().GetScreenName(64), "");
  EXPECT_EQ(db.Tables().Screens().GetData(63, &flag, &name), 0);

  ASSERT_NE(db.Tables().Papers().GetUnit(1), nullptr);
  // Papers are numbered from 1 to 63, unlike screens, which start at 0; a number outside that
  // range gives null.
  EXPECT_EQ(db.Tables().Papers().GetUnit(0), nullptr);
  EXPECT_EQ(db.Tables().Papers().GetUnit(64), nullptr);
  EXPECT_EQ(db.Tables().Papers().GetPaperSizeX(1), kDefaultPaperWidth);
  PaperSizeUnit unit;
  unit.name = "A1";
  unit.number = 1;
  unit.width = 841;
  unit.height = 594;
  db.Tables().Papers().SetPaperSize(63, unit);
  EXPECT_EQ(db.Tables().Papers().GetUnit(63)->name, "A1");
  EXPECT_EQ(db.Tables().Papers().GetPaperSizeY(63), 594);
  db.Tables().Papers().SetDef();
  db.Tables().Screens().SetDef();
  EXPECT_EQ(db.Tables().Papers().GetUnit(63)->name, kDefaultPaperName);
  EXPECT_EQ(db.Tables().Screens().GetScreenName(1), "");
}

// ---------------------------------------------------------------------------
// Counting.

Index* AddCounted(int mode, int modeno, int classNo, int layer, uint64_t number) {
  Index* e = AllocEntity();
  // The 64-bit id is split across two fields: the number in its low half goes to `no`, and the
  // mode and mode number in its high half go to `flags`.
  const EntityId id = MakeEntityId(number, mode, modeno);
  e->no = static_cast<uint32_t>(id);
  e->flags = static_cast<uint32_t>(id >> 32);
  e->classNo = static_cast<uint16_t>(classNo);
  e->layer = layer;
  // Linked straight into the chain without a commit, which lets a test choose any number, even 0.
  // It goes to the current store, so a drawing must be pushed first.
  LinkEntityChain(&CurrentStore().StoreHead, e);
  return e;
}

// Mode 0 is counted in the first array and mode 1 in the second. A last argument of 1 indexes them
// by mode number, 0 by layer, and the two counts leave out different entities.
TEST_F(LayerTablesTest, CountEntitiesByKindSkipsHiddenAndOtherModes) {
  Database db;
  db.PushCurrent(nullptr);
  AddCounted(0, 3, 51, 10, 1);
  AddCounted(1, 3, 51, 10, 2);
  AddCounted(1, 3, 51, 10, 3);
  AddCounted(1, 3, 51, 10, 4)->flags |= kFlagsDelBit;  // deleted
  AddCounted(2, 3, 51, 10, 5);                         // mode 2
  AddCounted(3, 3, 51, 10, 6);                         // mode 3
  AddCounted(0, 3, kClassSystem, 10, 7);               // system: not by mode number
  AddCounted(0, 4, 51, 10, 0);                         // unnumbered: not by mode number
  AddCounted(0, 0, 51, 10, 8);                         // mode number 0: not by layer

  // The 99s prove that counting by mode number clears the arrays first: model[4] and draw[0] must
  // come back as 0.
  std::vector<int32_t> model(64, 99), draw(64, 99);
  db.CountEntitiesByKind(model.data(), draw.data(), 1);
  // Of the mode 0 entities with mode number 3, only number 1 counts, because number 7 is of the
  // system class. On the drawing side numbers 2 and 3 remain; number 4 is deleted, and 5 and 6
  // have other modes.
  EXPECT_EQ(model[3], 1);
  EXPECT_EQ(draw[3], 2);
  EXPECT_EQ(model[4], 0);
  EXPECT_EQ(model[0], 1);
  EXPECT_EQ(draw[0], 0);

  std::vector<int32_t> byLayerModel(kLayerTableSize, 0), byLayerDraw(kLayerTableSize, 0);
  db.CountEntitiesByKind(byLayerModel.data(), byLayerDraw.data(), 0);
  EXPECT_EQ(byLayerModel[10], 3);  // modeno 3 entity, system, unnumbered
  EXPECT_EQ(byLayerDraw[10], 2);

  db.FreeEntities();
  db.PopCurrent();
}

// ---------------------------------------------------------------------------
// View records on the screens.

constexpr int kScreenShift = 56;

// A view record of the list (zero-filled, as the list makes them), owned by
// the drawing whose list it joins: the drawing frees its list when it goes.
ViewRecord* NewRecord(uint64_t key, double x0, double y0, double x1, double y1, char* name = nullptr) {
  auto* r = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  r->key = key;
  // The pointer is kept as it is, not copied, so the caller's buffer must outlive the record.
  r->name = name;
  r->placement[0].frameMin = {x0, y0, 0};
  r->placement[0].frameMax = {x1, y1, 0};
  return r;
}

// Bit 62 stands for mode 1 and the screen number starts at bit 56, so FrameKey(3, 7) is
// 0x4300000000000007. A screen number of 64 or more would run into the mode bits.
uint64_t FrameKey(int screen, uint64_t number) { return uint64_t{1} << 62 | uint64_t(screen) << kScreenShift | number; }

// A drawing whose list holds, in list order: two records of screen 5, three
// of screen 3 (the second one named "A" twice over) and one of screen 1;
// and extra screens 64 and 65.
class ScreenRecordsTest : public LayerTablesTest {
 protected:
  void SetUp() override {
    LayerTablesTest::SetUp();
    ViewRecord* const spec[] = {
        NewRecord(FrameKey(5, 9), 0, 0, 10, 10),         NewRecord(FrameKey(5, 8), 0, 0, 10, 10),
        NewRecord(FrameKey(3, 7), 0, 0, 10, 5, nameA_),  NewRecord(FrameKey(3, 6), 20, 20, 10, 10, nameB_),
        NewRecord(FrameKey(3, 5), 0, 0, 50, 50, nameA_), NewRecord(FrameKey(1, 4), 0, 0, 10, 10),
    };
    db_ = std::make_unique<Database>();
    // `link` points at the place that holds the next pointer, first the list head and then each
    // record's `next`, so the records keep the order of `spec` without a special case for the
    // first.
    ViewRecord** link = &db_->Context().ViewListHead;
    for (ViewRecord* r : spec) {
      *link = r;
      link = &r->next;
    }
    // The source supplies only the frame; the drawing hands out the numbers, starting at 64, and
    // the tests below rely on getting 64 and 65.
    ViewRecord source{};
    source.placement[0].frameMax = {100, 100, 0};
    ASSERT_EQ(db_->Views().DuplicateExtraScreen(&source), 64);
    ASSERT_EQ(db_->Views().DuplicateExtraScreen(&source), 65);
  }
  void TearDown() override {
    // The drawing goes before the base reset, while the name buffers its records point at still
    // exist.
    db_.reset();
    LayerTablesTest::TearDown();
  }

  // Zero-based position in list order. The walk does not check for the end, so `i` must stay
  // within the six records of the list.
  ViewRecord* Record(int i) {
    ViewRecord* r = db_->Context().ViewListHead;
    while (i-- > 0) r = r->next;
    return r;
  }

  char nameA_[2] = "A";
  char nameB_[2] = "B";
  std::unique_ptr<Database> db_;
};

// Occurrences count from 1 in list order, so screen 3 with occurrence 2 is list entry 3, and
// occurrence 0 matches nothing. Numbers from 64 up are looked up among the extra screens, where
// each number exists once and only occurrence 1 can succeed.
TEST_F(ScreenRecordsTest, FindScreenCountsTheRecordsOfOneScreen) {
  const struct {
    int64_t number;
    int occurrence;
    int record;  // index in the list, -1 none, 64.. an extra screen
  } cases[] = {
      {3, 1, 2},  {3, 2, 3},   {3, 3, 4},   {3, 4, -1},  {3, 0, -1},  {5, 2, 1},
      {2, 1, -1}, {64, 1, 64}, {65, 1, 65}, {64, 2, -1}, {66, 1, -1}, {0, 1, -1},
  };
  for (const auto& c : cases) {
    const ViewRecord* expected = c.record < 0     ? nullptr
                                 : c.record >= 64 ? db_->Views().FindExtraScreen(uint64_t(c.record))
                                                  : Record(c.record);
    EXPECT_EQ(db_->Views().FindScreen(c.number, c.occurrence), expected) << c.number << " #" << c.occurrence;
  }
  // While the drawing is current the same list is the process-wide one.
  db_->PushCurrent(nullptr);
  EXPECT_EQ(db_->Views().FindScreen(3, 2), Record(3));
  db_->PopCurrent();
}

// The first record in list order whose frame contains the point wins. Point (15, 15) lies in both
// the second and the third record of screen 3, and the second is expected. Its corners are stored
// as (20, 20) and (10, 10), so the test must order them before comparing.
TEST_F(ScreenRecordsTest, FindScreenAtTestsTheFirstPlacementEdgesIncluded) {
  const struct {
    int64_t number;
    double x;
    double y;
    int record;
  } cases[] = {
      {3, 10, 5, 2},       // the far corner of the first record
      {3, 0, 0, 2},        // its near corner
      {3, 10, 5.001, 4},   // just outside the first: the third
      {3, 15, 15, 3},      // the second, whose corners run the other way
      {3, 40, 40, 4},      // the third
      {3, 60, 60, -1},     // in none
      {3, -0.001, 0, -1},  // just outside
      {64, 100, 100, 64},  // an extra screen, on its edge
      {64, 100.5, 0, -1},  // outside it
      {66, 0, 0, -1},      // no such extra screen
  };
  for (const auto& c : cases) {
    const ViewRecord* expected = c.record < 0     ? nullptr
                                 : c.record >= 64 ? db_->Views().FindExtraScreen(uint64_t(c.record))
                                                  : Record(c.record);
    EXPECT_EQ(db_->Views().FindScreenAt(c.number, c.x, c.y), expected) << c.number << " " << c.x << "," << c.y;
    // The z of 99 lies off every frame's plane; the result must not depend on it.
    EXPECT_EQ(db_->Views().FindScreenAtPoint(c.number, Point3d{c.x, c.y, 99}), expected);
  }
}

TEST_F(ScreenRecordsTest, FindByIdAndByName) {
  EXPECT_EQ(db_->Views().FindScreenById(FrameKey(3, 6)), Record(3));
  EXPECT_EQ(db_->Views().FindScreenById(FrameKey(3, 1)), nullptr);
  // A plain number such as 65 selects an extra screen, whereas a full key with its mode and screen
  // bits selects a record of the list.
  EXPECT_EQ(db_->Views().FindScreenById(65), db_->Views().FindExtraScreen(65));
  EXPECT_NE(db_->Views().FindScreenById(65), nullptr);
  EXPECT_EQ(db_->Views().FindScreenById(66), nullptr);

  // The first argument is the record to continue after, with null meaning the head of the list.
  // Feeding each result back in visits all records of that name: entry 2, then 4, then null. Case
  // matters.
  EXPECT_EQ(db_->Views().FindViewByName(nullptr, "A"), Record(2));
  EXPECT_EQ(db_->Views().FindViewByName(Record(2), "A"), Record(4));
  EXPECT_EQ(db_->Views().FindViewByName(Record(4), "A"), nullptr);
  EXPECT_EQ(db_->Views().FindViewByName(nullptr, "a"), nullptr);
  EXPECT_EQ(db_->Views().FindViewByName(nullptr, nullptr), nullptr);
}

TEST_F(ScreenRecordsTest, ExtraScreensAreDetachedAndCloned) {
  ViewRecord* clone = db_->Views().CloneExtraScreen(64);
  ASSERT_NE(clone, nullptr);
  // The clone takes the next free number, 66, since 64 and 65 are in use, and its name is built
  // from that number; the frame comes from the source.
  EXPECT_EQ(clone->key, 66u);
  EXPECT_STREQ(clone->name, "FsrDummyView66");
  EXPECT_EQ(clone->placement[0].frameMax.x, 100);
  EXPECT_EQ(db_->Views().CloneExtraScreen(70), nullptr);

  ViewRecord* detached = db_->Views().DetachExtraScreen(65);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->next, nullptr);
  EXPECT_EQ(db_->Views().FindExtraScreen(65), nullptr);
  EXPECT_EQ(db_->Views().DetachExtraScreen(65), nullptr);
  EXPECT_NE(db_->Views().FindExtraScreen(64), nullptr);
  EXPECT_NE(db_->Views().FindExtraScreen(66), nullptr);
  // A detached record belongs to the caller. Its name is a separate allocation and has to be freed
  // first, while the record that points to it still exists.
  DbFree(detached->name);
  FreeViewRecordChain(detached);
}

// A rebuild drops each extra screen that no view shows and sets the next number to one past the
// highest kept, or to 64 when none is left. With views on 3, 66, 66 and 1, only 66 is kept, once,
// and the next number is 67; screens 3 and 1 are not extra screens.
TEST_F(ScreenRecordsTest, RebuildKeepsTheExtraScreensThatViewsShow) {
  const struct {
    std::vector<int> shown;  // screens of the drawing's views
    std::vector<uint64_t> kept;
    int64_t next;
  } cases[] = {
      {{64, 70}, {64, 70}, 71},
      {{}, {}, 64},
      {{3, 66, 66, 1}, {66}, 67},
      {{69, 65}, {65, 69}, 70},
  };
  for (const auto& c : cases) {
    Database db;
    ViewRecord source{};
    for (int i = 0; i < 7; ++i) ASSERT_EQ(db.Views().DuplicateExtraScreen(&source), 64 + i);  // 64..70
    // Sized in one go because the drawing stores the addresses of the elements; growing the vector
    // later would move them.
    std::vector<ViewCanvas> views(c.shown.size());
    for (size_t i = 0; i < views.size(); ++i) {
      views[i].m_nScreen = c.shown[i];
      db.Views().Canvases().push_back(&views[i]);
    }
    db.RebuildExtraScreens();
    std::vector<uint64_t> kept;
    for (const ViewRecord* r = db.Views().ExtraScreens(); r; r = r->next) kept.push_back(r->key);
    // Sorted because only the set of kept screens matters here, not their order in the list.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept) << c.next;
    EXPECT_EQ(db.Views().NextExtraScreen(), c.next);
    // The drawing only holds pointers to these views, and `views` is destroyed before `db`, so the
    // pointers are removed first.
    db.Views().Canvases().clear();
  }
}

// ---------------------------------------------------------------------------
// The layer mask of one view.

class ScreenLayerMaskTest : public LayerTablesTest {
 protected:
  void SetUp() override {
    LayerTablesTest::SetUp();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);
    // A stored view frame on screen 3 whose mask hides layer 7.
    Index* frame = AllocEntity();
    ASSERT_EQ(SetEntityMode(frame, 1, 3), 0);
    ASSERT_EQ(SetEntityClass(frame, kClassViewFrame), 0);
    frame->layer = 1;
    stored_[7] = 2;
    ASSERT_EQ(AddSubrecords(frame, kKindLayermask, {stored_}), 0);
    ASSERT_EQ(CommitEntity(frame, kCommitAdd), 0);
    // The id of the committed frame also becomes the key of the view record, which ties the record
    // to its stored entity.
    frameId_ = EntityIdOf(*frame);
    ViewRecord* view = NewRecord(frameId_, 0, 0, 10, 10);
    std::memcpy(view->layerMask, stored_, sizeof stored_);
    // A record whose frame is not stored: its copy fails.
    view->next = NewRecord(FrameKey(4, 999), 0, 0, 10, 10);
    // The drawing is already current here, so its list is reached through the process-wide context
    // and not through db_->Context().
    CurrentDrawingContext().ViewListHead = view;
    ViewRecord source{};
    ASSERT_EQ(db_->Views().DuplicateExtraScreen(&source), 64);
  }
  void TearDown() override {
    // Entities are freed while their drawing is still current; only then is it popped and
    // destroyed.
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    LayerTablesTest::TearDown();
  }

  // The layer mask of the live version of the frame.
  uint8_t StoredMaskByte(int layer) {
    Index* live = nullptr;
    // 0xFF means that the frame was not found and 0xFE that it has no readable mask. Neither
    // equals a mask value used in these tests, so a failed lookup cannot pass as a match.
    if (FindEntityByNumber(frameId_, &live) != 0) return 0xFF;
    uint8_t mask[kLayerTableSize] = {};
    if (GetSubrecord(live, kKindLayermask, 1, mask) != 0) return 0xFE;
    return mask[layer];
  }

  std::unique_ptr<Database> db_;
  uint8_t stored_[kLayerTableSize] = {};
  uint64_t frameId_ = 0;
};

TEST_F(ScreenLayerMaskTest, TheMaskGoesIntoTheRecordAndANewVersionOfTheFrame) {
  Index* before = nullptr;
  ASSERT_EQ(FindEntityByNumber(frameId_, &before), 0);
  uint8_t mask[kLayerTableSize] = {};
  mask[9] = 1;
  EXPECT_EQ(db_->Views().SetScreenLayerMask(frameId_, stored_), 0);  // equal: nothing to do
  EXPECT_EQ(db_->Views().SetScreenLayerMask(frameId_, mask), 1);
  EXPECT_EQ(db_->Views().FindScreenById(frameId_)->layerMask[9], 1);
  // The given mask replaces the old one as a whole: layer 7, hidden before, is cleared because the
  // new mask has 0 there.
  EXPECT_EQ(db_->Views().FindScreenById(frameId_)->layerMask[7], 0);
  EXPECT_EQ(StoredMaskByte(9), 1);
  EXPECT_EQ(StoredMaskByte(7), 0);
  Index* after = nullptr;
  ASSERT_EQ(FindEntityByNumber(frameId_, &after), 0);
  EXPECT_NE(after, before);  // through the history
  // The new version must carry one mask subrecord; two would mean that the new mask was added
  // beside the old one.
  EXPECT_EQ(CountSubrecords(after, kKindLayermask), 1);
  EXPECT_EQ(db_->Views().SetScreenLayerMask(FrameKey(3, 12345), mask), 0);  // no record
}

TEST_F(ScreenLayerMaskTest, AFrameThatCannotBeCopiedLeavesTheRecordAsItWas) {
  uint8_t mask[kLayerTableSize] = {};
  mask[9] = 1;
  EXPECT_EQ(db_->Views().SetScreenLayerMask(FrameKey(4, 999), mask), 0);
  // The frame has to be copied before the record is touched. Otherwise a failed copy would leave
  // the record showing a mask that the stored frame lacks.
  EXPECT_EQ(db_->Views().FindScreenById(FrameKey(4, 999))->layerMask[9], 0);
  // An extra screen keeps its mask in its record; no entity is touched.
  EXPECT_EQ(db_->Views().SetScreenLayerMask(64, mask), 1);
  EXPECT_EQ(db_->Views().FindExtraScreen(64)->layerMask[9], 1);
  EXPECT_EQ(StoredMaskByte(7), 2);
}

// ---------------------------------------------------------------------------
// OLE items.

// An `ole` entity of mode 1, mode number `modeno`, holding a compact id.
Index* AddOleEntity(int modeno, uint32_t compact) {
  Index* e = AllocEntity();
  // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
  // that returns a pointer.
  EXPECT_EQ(SetEntityMode(e, 1, modeno), 0);
  EXPECT_EQ(SetEntityClass(e, kClassOle), 0);
  e->layer = 1;
  EXPECT_EQ(AddSubrecords(e, kKindUint, {&compact}), 0);
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  return e;
}

TEST_F(LayerTablesTest, OleItemsAreListedAndFound) {
  Database db;
  auto* a = new FOleClientItem;
  auto* b = new FOleClientItem;
  a->m_nEntityId = 5;
  b->m_nEntityId = 6;
  db.Views().AddOleItem(a);
  db.Views().AddOleItem(b);
  db.Views().AddOleItem(nullptr);
  EXPECT_EQ(a->m_bListed, 1);
  // The result is a position in the list, not an id: the item with id 6 was added second, so it is
  // at 1.
  EXPECT_EQ(db.Views().FindOleItem(6), 1);
  EXPECT_EQ(db.Views().FindOleItem(7), -1);
  EXPECT_EQ(db.Views().GetOleItem(0), a);
  // Position 2 is empty because adding null was ignored.
  EXPECT_EQ(db.Views().GetOleItem(2), nullptr);
  EXPECT_EQ(db.Views().GetOleItem(-1), nullptr);
  for (FOleClientItem* item : db.Views().OleItems()) delete item;
  db.Views().OleItems().clear();
}

TEST_F(LayerTablesTest, ReconcileGivesItemsTheirEntitysIdOrDropsThem) {
  // The number's low 23 bits and the flag word's top nine bits.
  EXPECT_EQ(CompactOleId(0x0123456789ABCDEFull), 0x012BCDEFu);
  // Widening puts the two parts back in their places, but the bits dropped by compacting stay
  // zero, so the full id cannot be recovered from the compact one.
  EXPECT_EQ(WidenOleId(0x012BCDEFu), 0x01000000002BCDEFull);
  Database db;
  db.PushCurrent(nullptr);
  // The entities hold compact ids from before a renumbering (numbers 41..43;
  // mode 1 and mode number 2 are the flag bits 0x42000000).
  constexpr uint32_t kFlags = 0x42000000u;
  Index* first = AddOleEntity(2, kFlags | 41);
  Index* second = AddOleEntity(2, kFlags | 42);
  Index* gone = AddOleEntity(2, kFlags | 43);
  DeleteEntityByNumber(EntityIdOf(*gone));
  auto* keep = new FOleClientItem;
  auto* lost = new FOleClientItem;
  auto* also = new FOleClientItem;
  // Items refer to their entities by the old compact id in widened form. The first item belongs to
  // the second entity and the last item to the first, so pairing them by position would give wrong
  // ids.
  keep->m_nEntityId = WidenOleId(kFlags | 42);
  lost->m_nEntityId = WidenOleId(kFlags | 43);  // its entity was deleted
  also->m_nEntityId = WidenOleId(kFlags | 41);
  db.Views().AddOleItem(keep);
  db.Views().AddOleItem(lost);
  db.Views().AddOleItem(also);
  db.ReconcileOleItems(0, nullptr);
  // The item whose entity was deleted leaves the list, and the remaining two keep their order.
  ASSERT_EQ(db.Views().OleItems().size(), 2u);
  EXPECT_EQ(db.Views().OleItems()[0], keep);
  EXPECT_EQ(db.Views().OleItems()[1], also);
  EXPECT_EQ(keep->m_nEntityId, EntityIdOf(*second));
  EXPECT_EQ(also->m_nEntityId, EntityIdOf(*first));
  // Every live entity's compact id now follows its own number and flags.
  for (const Index* e : {first, second}) {
    uint32_t compact = 0;
    ASSERT_EQ(GetSubrecord(e, kKindUint, 1, &compact), 0);
    EXPECT_EQ(compact, CompactOleId(EntityIdOf(*e)));
  }
  for (FOleClientItem* item : db.Views().OleItems()) delete item;
  db.Views().OleItems().clear();
  db.FreeEntities();
  db.PopCurrent();
}

}  // namespace
