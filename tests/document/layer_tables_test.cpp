// The in-memory layer, mask, code, screen and paper tables of a drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/screen_tables.h"
#include "document/table_entities.h"
#include "platform/color_palette.h"
#include "store/display_masks.h"
#include "store/store.h"

namespace {

class LayerTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDocumentLayer(); }
  void TearDown() override { ResetDocumentLayer(); }
};

// ---------------------------------------------------------------------------
// Style word.

struct StyleCase {
  const char* what;
  void (Database::*set)(int, int);
  int value;
  uint32_t expected;  // the whole word, starting from 0x00050A0C
};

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
    db.m_store.LayerDefaultStyle[5] = 0x00050A0Cu;
    (db.*c.set)(5, c.value);
    EXPECT_EQ(db.m_store.LayerDefaultStyle[5], c.expected) << c.what;
    EXPECT_EQ(db.m_bLayersChanged, 1) << c.what;
  }
}

TEST_F(LayerTablesTest, StyleGettersReadTheFields) {
  Database db;
  db.m_store.LayerDefaultStyle[7] = 0x00230A0Cu;
  EXPECT_EQ(db.GetLayerColor(7), 0x23);
  EXPECT_EQ(db.GetLayerPenWidth(7), 0x0A);
  EXPECT_EQ(db.GetLayerPattern(7), 0x0C);
  EXPECT_EQ(db.GetLayerColorRef(7), ColorPalette::GetRenderColor(0x23));
  // A colour number beyond the palette reads entry 0.
  db.m_store.LayerDefaultStyle[7] = 0x01F40101u;  // colour 500
  EXPECT_EQ(db.GetLayerColorRef(7), ColorPalette::GetRenderColor(0));
}

TEST_F(LayerTablesTest, OutOfRangeLayersReadLayerOneAndChangeNothing) {
  Database db;
  db.SetLayerName(1, "first");
  db.m_anLayerGroupIndex[1] = 3;
  db.m_anLayerValue[1] = 9;
  db.m_bLayersChanged = 0;
  for (const int layer : {0, -1, 1550, 100000}) {
    EXPECT_EQ(db.GetLayerName(layer), "first") << layer;
    EXPECT_EQ(db.GetLayerGroupIndex(layer), 3u) << layer;
    EXPECT_EQ(db.GetLayerValue(layer), 9u) << layer;
    db.SetLayerName(layer, "x");
    db.SetLayerColor(layer, 5);
    db.SetLayerValue(layer, 1);
    db.SetLayerMaskBit1(layer, 0);
  }
  EXPECT_EQ(db.m_bLayersChanged, 0);
  EXPECT_EQ(db.m_bMasksChanged, 0);
  EXPECT_EQ(db.m_store.LayerDefaultStyle[0], kDefaultLayerStyle);
  EXPECT_EQ(db.m_store.LayerMaskTable[0], 0);
}

TEST_F(LayerTablesTest, NamesCopyAndNullName) {
  Database db;
  db.SetLayerName(1549, "last");
  db.SetLayerName(2, "two");
  db.SetLayerName(2, nullptr);
  std::vector<std::string> names(kLayerTableSize);
  db.CopyLayerNames(names.data());
  EXPECT_EQ(names[1549], "last");
  EXPECT_EQ(names[2], "");
}

TEST_F(LayerTablesTest, GroupLayersHaveSecondNames) {
  Database db;
  db.SetGroupLayer(1281, 7, "g1");
  db.SetGroupLayer(1536, 8, "g256");
  db.SetGroupLayer(1280, 9, "no");
  db.SetGroupLayer(1537, 9, "no");
  uint32_t value = 0;
  std::string name;
  EXPECT_EQ(db.GetGroupLayer(1281, &value, &name), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(name, "g1");
  EXPECT_EQ(db.m_astrGroupLayerName[0], "g1");
  EXPECT_EQ(db.GetGroupLayer(1536, &value, &name), 1);
  EXPECT_EQ(name, "g256");
  EXPECT_EQ(db.GetGroupLayer(1280, &value, &name), 0);
  EXPECT_EQ(db.GetGroupLayer(1537, &value, &name), 0);
  EXPECT_EQ(db.m_anLayerValue[1280], 0u);
  EXPECT_EQ(db.m_anLayerValue[1537], 0u);
}

// ---------------------------------------------------------------------------
// Layer groups.

TEST_F(LayerTablesTest, LayerGroupsAreFoundAddedAndNamed) {
  Database db;
  EXPECT_EQ(db.AddLayerGroup("A"), 0);
  EXPECT_EQ(db.AddLayerGroup(nullptr), 1);
  EXPECT_EQ(db.AddLayerGroup("A"), 2);
  EXPECT_EQ(db.GetLayerGroupCount(), 3);
  EXPECT_EQ(db.m_anGroupFlags.size(), 3u);
  EXPECT_EQ(db.FindLayerGroup("A", 0), 0);
  EXPECT_EQ(db.FindLayerGroup("A", 1), 2);
  EXPECT_EQ(db.FindLayerGroup("", 0), 1);
  EXPECT_EQ(db.FindLayerGroup("B", 0), -1);
  EXPECT_EQ(db.FindLayerGroup(nullptr, 0), -1);

  std::string name = "untouched";
  EXPECT_EQ(db.GetLayerGroupName(3, &name), 0);
  EXPECT_EQ(db.GetLayerGroupName(-1, &name), 0);
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(db.GetLayerGroupName(2, &name), 1);
  EXPECT_EQ(name, "A");

  db.SetLayerGroupByName(10, "B", 0);  // added
  EXPECT_EQ(db.GetLayerGroupIndex(10), 3u);
  db.SetLayerGroupByName(11, "A", 1);  // the second "A"
  EXPECT_EQ(db.GetLayerGroupIndex(11), 2u);

  db.SetLayerGroupIndex(12, 4);  // beyond the list: ignored
  db.SetLayerGroupIndex(12, -1);
  EXPECT_EQ(db.GetLayerGroupIndex(12), 0u);
  db.SetLayerGroupIndex(12, 3);
  EXPECT_EQ(db.GetLayerGroupIndex(12), 3u);

  std::vector<std::string> names = {"old"};
  db.GetLayerGroupNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "", "A", "B"}));
  std::vector<uint32_t> table(kLayerTableSize);
  db.GetLayerGroupTable(table.data());
  EXPECT_EQ(table[10], 3u);
  EXPECT_EQ(table[11], 2u);
}

// ---------------------------------------------------------------------------
// Masks.

TEST_F(LayerTablesTest, LayerMaskBits) {
  Database db;
  EXPECT_EQ(db.IsLayerMaskBit1Clear(4), 1);
  db.SetLayerMaskBit1(4, 0);
  db.SetLayerMaskBit2(4, 0);
  EXPECT_EQ(db.m_store.LayerMaskTable[4], 3);
  EXPECT_EQ(db.IsLayerMaskBit1Clear(4), 0);
  EXPECT_EQ(db.IsLayerMaskBit2Clear(4), 0);
  db.SetLayerMaskBit1(4, 1);
  EXPECT_EQ(db.m_store.LayerMaskTable[4], 2);
  db.SetLayerMaskBit2(4, 7);
  EXPECT_EQ(db.m_store.LayerMaskTable[4], 0);
  EXPECT_EQ(db.m_bMasksChanged, 1);
}

TEST_F(LayerTablesTest, SetLayerMaskChangesOnlyWhenDifferent) {
  Database db;
  std::vector<uint8_t> mask(db.m_store.LayerMaskTable, db.m_store.LayerMaskTable + kLayerTableSize);
  EXPECT_EQ(db.SetLayerMask(mask.data()), 0);
  EXPECT_EQ(db.m_bMasksChanged, 0);
  mask[1549] = 2;
  EXPECT_EQ(db.SetLayerMask(mask.data()), 1);
  EXPECT_EQ(db.m_store.LayerMaskTable[1549], 2);
  EXPECT_EQ(db.m_bMasksChanged, 1);
}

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
  EXPECT_EQ(db.m_store.LayerDefaultStyle[700] & 0xFFFF, 0x0101u);

  db.m_store.LayerDefaultStyle[1] = 7u << 16 | 0x0203;
  db.m_store.LayerDefaultStyle[1549] = 256u << 16;
  db.m_store.LayerDefaultStyle[0] = 99u << 16;  // slot 0 is never read
  EXPECT_EQ(db.GetLayerColor(1549), 256);
  for (int layer : {0, -5, 1550, 70000}) EXPECT_EQ(db.GetLayerColor(layer), 7) << layer;
}

// ---------------------------------------------------------------------------
// Codes, dimension settings, tags, layouts.

TEST_F(LayerTablesTest, CodeNames) {
  Database db;
  EXPECT_EQ(db.LookupNameByCode(1001), nullptr);
  db.SetCodeName(1001, nullptr);
  EXPECT_EQ(db.m_bLayersChanged, 0);
  db.SetCodeName(1001, "one");
  db.SetCodeName(1002, "two");
  db.SetCodeName(1001, "uno");
  ASSERT_NE(db.LookupNameByCode(1001), nullptr);
  EXPECT_STREQ(db.LookupNameByCode(1001), "uno");
  EXPECT_STREQ(db.LookupNameByCode(1002), "two");
  EXPECT_EQ(db.m_anCode.size(), 2u);
  EXPECT_EQ(db.m_bLayersChanged, 1);
}

TEST_F(LayerTablesTest, DefaultMeasureSizeKeepsTheFaceNameTail) {
  Database db;
  MeasureSizeRecord block;
  std::memset(&block, 0x5A, sizeof block);
  db.SetMeasureSize(&block);
  db.SetMeasureSize(nullptr);
  MeasureSizeRecord out;
  db.GetMeasureSize(&out);
  const double expected[] = {0.4, 3.0, 0.8, 3.0, 45.0, 3.0, 0.8, 4.5, 1.2, 2.0, 2.0, 1.0, 3.0, 3.0};
  const double* doubles = &out.dot;
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(doubles[i], expected[i]) << i;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&out);
  for (size_t i = 112; i <= 148; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (size_t i = 149; i < sizeof out; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
}

TEST_F(LayerTablesTest, LayerTags) {
  Database db;
  EXPECT_EQ(db.GetLayerTag(1300), -1);
  db.SetLayerTag(1300, 5);
  db.SetLayerTag(1300, 6);
  EXPECT_EQ(db.GetLayerTag(1300), 6);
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
  layout.left = 0.5;
  db.AddLayout(layout);
  LayoutData out;
  EXPECT_EQ(db.GetLayout(2, &out), 0);
  EXPECT_EQ(db.GetLayout(-1, &out), 0);
  ASSERT_EQ(db.GetLayout(0, &out), 1);
  EXPECT_EQ(out.left, 0.25);
  EXPECT_EQ(out.screen, 3);
  EXPECT_EQ(out.zoom.scaleX, 2.0);
  db.ClearLayouts();
  EXPECT_EQ(db.GetLayout(0, &out), 0);
  db.AddLayout(layout);
}

// ---------------------------------------------------------------------------
// Screens and papers.

TEST_F(LayerTablesTest, ScreensAndPapers) {
  Database db;
  db.m_screens.SetData(0, 0x81, "front");
  db.m_screens.SetScreenName(63, "last");
  db.m_screens.SetData(63, 1, "beyond");  // ignored
  uint8_t flag = 0;
  std::string name;
  ASSERT_EQ(db.m_screens.GetData(0, &flag, &name), 1);
  EXPECT_EQ(flag, 0x81);
  EXPECT_EQ(name, "front");
  EXPECT_EQ(db.m_screens.GetScreenName(63), "last");
  EXPECT_EQ(db.m_screens.GetScreenName(64), "");
  EXPECT_EQ(db.m_screens.GetData(63, &flag, &name), 0);

  ASSERT_NE(db.m_papers.GetUnit(1), nullptr);
  EXPECT_EQ(db.m_papers.GetUnit(0), nullptr);
  EXPECT_EQ(db.m_papers.GetUnit(64), nullptr);
  EXPECT_EQ(db.m_papers.GetPaperSizeX(1), kDefaultPaperWidth);
  PaperSizeUnit unit;
  unit.name = "A1";
  unit.number = 1;
  unit.width = 841;
  unit.height = 594;
  db.m_papers.SetPaperSize(63, unit);
  EXPECT_EQ(db.m_papers.GetUnit(63)->name, "A1");
  EXPECT_EQ(db.m_papers.GetPaperSizeY(63), 594);
  db.m_papers.SetDef();
  db.m_screens.SetDef();
  EXPECT_EQ(db.m_papers.GetUnit(63)->name, kDefaultPaperName);
  EXPECT_EQ(db.m_screens.GetScreenName(1), "");
}

// ---------------------------------------------------------------------------
// Counting.

Index* AddCounted(int mode, int modeno, int classNo, int layer, uint64_t number) {
  Index* e = AllocEntity();
  const EntityId id = MakeEntityId(number, mode, modeno);
  e->no = static_cast<uint32_t>(id);
  e->flags = static_cast<uint32_t>(id >> 32);
  e->classNo = static_cast<uint16_t>(classNo);
  e->layer = layer;
  LinkEntityChain(&CurrentStore().StoreHead, e);
  return e;
}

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

  std::vector<int32_t> model(64, 99), draw(64, 99);
  db.CountEntitiesByKind(model.data(), draw.data(), 1);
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

}  // namespace
