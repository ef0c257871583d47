// Layers and service layer groups of a conversion: the mapping of 2D
// layers during the figure loop, the service groups of the converted
// parts and the writing of both into the drawing's layer table.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/layer_converter.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "handover/core_tables.h"
#include "parts/system_numbers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/display_masks.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/document/view_frame_support.h"

namespace {

// The defaults give a first state byte of 1 and a second of 0; a test that needs flag2 set in the
// resulting record passes a first byte of 2.
OTLayerProperty Layer(const char* nameUtf8, int kind, uint8_t state1 = 1, uint8_t state2 = 0) {
  OTLayerProperty p;
  p.name = Utf8ToSjis(nameUtf8);
  p.kind = kind;
  p.state1 = state1;
  p.state2 = state2;
  return p;
}

// Goes from the layer to its group index and from there to the group's name. If no name is filled
// in, the result is an empty string, so a comparison fails visibly.
std::string StyleOf(const Database& db, int layer) {
  std::string style;
  db.GetLayerGroupName(static_cast<int>(db.GetLayerGroupIndex(layer)), &style);
  return SjisToUtf8(style);
}

// The converter works on the fixture's own db_, so the base SetUp has to run before the pointer is
// handed over. Tests fill conv_.layers with the 2D layers and set the rest of the conversion state
// directly in Context().
class LayerMapTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ReadDrawingFixture::SetUp();
    conv_.Context().m_db = &db_;
  }
  converttest::LayerPropertyConverter conv_;
};

// ---------------------------------------------------------------------------
// MapLayerNumber.

TEST_F(LayerMapTest, EachNew2DLayerTakesTheNextFreeLayerOnce) {
  // Two free layers for three 2D layers: 5 takes 10, 6 takes 11, and 7 finds the list empty and
  // falls back to layer 1. Asking again for 5 must not use up 11.
  conv_.Context().m_freeLayers = {10, 11};
  conv_.layers[5] = Layer("壁", 1, 2, 0);
  EXPECT_EQ(conv_.MapLayerNumber(5), 10);
  EXPECT_EQ(conv_.MapLayerNumber(5), 10);  // cached: no second record
  EXPECT_EQ(conv_.MapLayerNumber(6), 11);  // no property: named by number
  EXPECT_EQ(conv_.MapLayerNumber(7), 1);   // free layers used up
  EXPECT_EQ(conv_.MapLayerNumber(7), 1);
  EXPECT_TRUE(conv_.Context().m_freeLayers.empty());

  // Only the two layers taken from the free list have a record. The fallback to layer 1 for 2D
  // layer 7 adds none, so WriteLayerTables has nothing to write for it.
  ASSERT_EQ(conv_.Context().m_layers.size(), 2u);
  const ConvLayerRecord& wall = *conv_.Context().m_layers[0];
  EXPECT_EQ(wall.layer, 10);
  EXPECT_EQ(SjisToUtf8(wall.name), "壁");
  EXPECT_EQ(SjisToUtf8(wall.kindName), "建築");
  EXPECT_EQ(wall.flag1, 1);
  EXPECT_EQ(wall.flag2, 1);  // first state byte above 1
  const ConvLayerRecord& unnamed = *conv_.Context().m_layers[1];
  EXPECT_EQ(unnamed.name, "6");
  EXPECT_EQ(SjisToUtf8(unnamed.kindName), "基本");
  EXPECT_EQ(unnamed.flag1, 0);
  EXPECT_EQ(unnamed.flag2, 0);
}

TEST_F(LayerMapTest, KindNamesFollowFigureFlagsThenLayerKind) {
  // Kinds 2 and 9 stand for kinds without a name of their own and end as その他. The last two cases
  // keep kind 0 and set one figure flag each, so the name can come only from the flag.
  struct Case {
    int kind;
    int conduit;
    int gasPipe;
    const char* expected;
  };
  const Case cases[] = {
      {3, 0, 0, "電気"},   {4, 0, 0, "空調付属図形"}, {5, 0, 0, "衛生付属図形"}, {7, 0, 0, "ガス付属図形"},
      {2, 0, 0, "その他"}, {9, 0, 0, "その他"},       {0, 1, 0, "電気パイプ"},   {0, 0, 1, "ガス(内管)"},
  };
  // Every case needs a 2D layer number not used before. A repeated number would be answered from
  // the cache, no record would be added, and back() would still show the previous case.
  int layer2d = 100;
  for (const Case& c : cases) {
    conv_.Context().m_freeLayers = {50};
    conv_.Context().m_conduitFigure = c.conduit;
    conv_.Context().m_gasPipeFigure = c.gasPipe;
    conv_.layers[static_cast<uint32_t>(layer2d)] = Layer("x", c.kind);
    conv_.MapLayerNumber(layer2d++);
    ASSERT_FALSE(conv_.Context().m_layers.empty());
    EXPECT_EQ(SjisToUtf8(conv_.Context().m_layers.back()->kindName), c.expected) << "kind " << c.kind;
  }
  SetEngMode(1);
  conv_.Context().m_freeLayers = {50};
  // The last table case leaves m_gasPipeFigure at 1. Without this reset the flag would decide the
  // name instead of layer kind 4.
  conv_.Context().m_conduitFigure = 0;
  conv_.Context().m_gasPipeFigure = 0;
  conv_.layers[999] = Layer("x", 4);
  conv_.MapLayerNumber(999);
  EXPECT_EQ(conv_.Context().m_layers.back()->kindName, "Accessory figure for HVAC");
}

TEST_F(LayerMapTest, ConduitFiguresHaveLayersOfTheirOwn) {
  // The same 2D layer 5 needs two drawing layers: 10 for ordinary figures and 11 for conduit
  // figures. Switching the flag back must return 10 again, so the flag is part of what the cached
  // mapping depends on.
  conv_.Context().m_freeLayers = {10, 11};
  conv_.layers[5] = Layer("配線", 3);
  EXPECT_EQ(conv_.MapLayerNumber(5), 10);
  conv_.Context().m_conduitFigure = 1;
  EXPECT_EQ(conv_.MapLayerNumber(5), 11);
  EXPECT_EQ(conv_.MapLayerNumber(5), 11);
  conv_.Context().m_conduitFigure = 0;
  EXPECT_EQ(conv_.MapLayerNumber(5), 10);
  // The layer's kind is 3, which alone gives 電気; the conduit flag overrides it for the second
  // record.
  EXPECT_EQ(SjisToUtf8(conv_.Context().m_layers[1]->kindName), "電気パイプ");
}

TEST_F(LayerMapTest, AddingReusesAMatchingLayerAboveTheFirstReadLayer) {
  // Sets the boundary for reuse: layer 12 lies above it and may be matched, layer 8 lies below.
  // Both carry the name and group name that their 2D layers would get, so only the position tells
  // them apart.
  db_.Tables().ReadFileLayer() = 10;
  db_.SetLayerName(12, Utf8ToSjis("壁").c_str());
  db_.SetLayerGroupByName(12, Utf8ToSjis("建築").c_str(), 0);
  db_.SetLayerName(8, Utf8ToSjis("床").c_str());  // below the first read layer
  db_.SetLayerGroupByName(8, Utf8ToSjis("建築").c_str(), 0);
  conv_.layers[5] = Layer("壁", 1);
  conv_.layers[6] = Layer("床", 1);

  // With read mode 1, 2D layer 5 is matched to the existing layer 12. It takes nothing from the
  // free list and adds no record, so the properties of layer 12 are not written again.
  conv_.Context().m_readMode = 1;
  conv_.Context().m_freeLayers = {20, 21};
  EXPECT_EQ(conv_.MapLayerNumber(5), 12);
  EXPECT_EQ(conv_.Context().m_freeLayers.size(), 2u);
  EXPECT_TRUE(conv_.Context().m_layers.empty());
  EXPECT_EQ(conv_.MapLayerNumber(6), 20);  // the one below is not looked at

  // A new drawing never reuses.
  converttest::LayerPropertyConverter fresh;
  // A second converter is needed because conv_ has already cached 5 as 12. This one keeps its
  // default read mode, so it takes free layer 20 although the matching layer 12 is still in the
  // same database.
  fresh.Context().m_db = &db_;
  fresh.layers = conv_.layers;
  fresh.Context().m_freeLayers = {20};
  EXPECT_EQ(fresh.MapLayerNumber(5), 20);
}

TEST_F(LayerMapTest, OrdinaryFiguresClearTheirLayersMark) {
  conv_.Context().m_freeLayers = {10};
  conv_.layers[5] = Layer("a", 4);
  EXPECT_EQ(conv_.MapLayerNumber(5), 10);
  // The count shows that mapping an ordinary figure leaves an entry in m_layerMarks, and the next
  // line that its value is false. HasLayerMark alone could not tell a false entry from an absent
  // one.
  ASSERT_EQ(conv_.Context().m_layerMarks.count(10), 1u);
  EXPECT_FALSE(conv_.Layers().HasLayerMark(10));

  conv_.Context().m_layerMarks[10] = true;  // claimed by a converted part
  // A nonzero m_figureFlag1 leaves the mark alone; zero clears it. Both calls are answered from
  // the cached mapping, so the clearing has to happen on repeated calls too, not just when a layer
  // is first assigned.
  conv_.Context().m_figureFlag1 = 1;
  conv_.MapLayerNumber(5);
  EXPECT_TRUE(conv_.Layers().HasLayerMark(10));
  conv_.Context().m_figureFlag1 = 0;
  conv_.MapLayerNumber(5);
  EXPECT_FALSE(conv_.Layers().HasLayerMark(10));

  // An absent layer reads as unmarked, and clearing it creates an entry. The recorded layers are a
  // separate set: the mark entry for 77 does not make it a recorded layer.
  EXPECT_FALSE(conv_.Layers().HasLayerMark(77));
  conv_.Layers().ClearLayerEntryFlag(77);
  EXPECT_EQ(conv_.Context().m_layerMarks.count(77), 1u);
  EXPECT_FALSE(conv_.Layers().HasRecordedLayer(77));
  conv_.Context().m_recordedLayers.insert(77);
  EXPECT_TRUE(conv_.Layers().HasRecordedLayer(77));
}

// ---------------------------------------------------------------------------
// WriteLayerTables.

void AddRecord(OpenVamo2D& conv, int layer, const char* nameUtf8, const char* kindUtf8, int flag1 = 1, int flag2 = 0) {
  // Stands in for what MapLayerNumber leaves behind, so the table writing can be tested without a
  // figure loop. The context owns the record once it is moved in.
  auto record = std::make_unique<ConvLayerRecord>();
  record->layer = layer;
  record->flag1 = flag1;
  record->flag2 = flag2;
  record->name = Utf8ToSjis(nameUtf8);
  record->kindName = Utf8ToSjis(kindUtf8);
  conv.Context().m_layers.push_back(std::move(record));
}

TEST_F(LayerMapTest, ShadingFlagsOfNewLayers) {
  struct Case {
    int layer;
    const char* name;
    const char* kind;
    bool marked;
    bool recorded;
    uint8_t expected;
  };
  // The result depends on number, name and kind together. Layer 1024 gets 34 although 基本 gives 0
  // at layer 28. A name with 開口部 gives 34 under 建築 (layer 20) but 0 under 基本 (layer 28). Accessory
  // kinds give 68 unless the layer is named シンボル図形 (23) or is marked (24). For 電気 a mark has no
  // effect (26), while membership in the recorded set turns 68 into 0 (27).
  const Case cases[] = {
      {1024, "x", "基本", false, false, 34},
      {20, "1F開口部", "建築", false, false, 34},
      {21, "壁", "建築", false, false, 68},
      {22, "a", "空調付属図形", false, false, 68},
      {23, "シンボル図形", "空調付属図形", false, false, 0},
      {24, "a", "衛生付属図形", true, false, 0},
      {25, "a", "ガス付属図形", false, false, 68},
      {26, "a", "電気", true, false, 68},  // electric asks the layer set
      {27, "a", "電気", false, true, 0},
      {28, "開口部", "基本", false, false, 0},
      {29, "a", "", false, false, 0},
  };
  for (const Case& c : cases) {
    AddRecord(conv_, c.layer, c.name, c.kind);
    if (c.marked) conv_.Context().m_layerMarks[c.layer] = true;
    if (c.recorded) conv_.Context().m_recordedLayers.insert(c.layer);
  }
  conv_.Layers().WriteLayerTables();
  // The buffer is filled through a bare pointer and then indexed by layer number, so it must have
  // the full kShadingLayerFlagCount entries; the highest index used here is 1024.
  std::array<uint8_t, kShadingLayerFlagCount> flags{};
  GetLayerShadingFlags(&db_, flags.data());
  for (const Case& c : cases) EXPECT_EQ(flags[static_cast<size_t>(c.layer)], c.expected) << "layer " << c.layer;
  EXPECT_EQ(StyleOf(db_, 29), "その他");  // an empty kind
}

TEST_F(LayerMapTest, WritesLayersAndServiceGroupsOnceAndTellsTheViews) {
  ViewCanvas view;
  // One canvas is registered, and exactly one window message is expected below.
  db_.Views().Canvases().push_back(&view);
  AddRecord(conv_, 10, "壁", "建築", 1, 0);
  AddRecord(conv_, 11, "b", "基本", 0, 1);
  // The family name is left empty on purpose, to reach the fallback style 空調・衛生 checked below.
  ServiceLayerGroupRecord group;
  group.group = 1281;
  group.flag1 = group.flag2 = group.flag3 = group.flag4 = 1;
  group.color = 5;
  group.serviceCode = 10;
  group.name = Utf8ToSjis("給水");
  conv_.Context().m_serviceGroups.push_back(group);
  conv_.Layers().WriteLayerTables();

  EXPECT_EQ(SjisToUtf8(db_.GetLayerName(10)), "壁");
  EXPECT_EQ(StyleOf(db_, 10), "建築");
  // The layer record carries no colour, pattern or pen width, so a converted 2D layer gets 1 for
  // all three. A service group brings its own colour, 5 for layer 1281 below.
  EXPECT_EQ(db_.GetLayerColor(10), 1);
  EXPECT_EQ(db_.Tables().GetLayerPattern(10), 1);
  EXPECT_EQ(db_.Tables().GetLayerPenWidth(10), 1);
  // flag1 decides mask bit 2 and flag2 mask bit 1. Layer 10 with flags 1 and 0 reads back 1 and 0;
  // layer 11 with 0 and 1 reads back 0 and 1, which would expose swapped bits.
  EXPECT_EQ(db_.Tables().IsLayerMaskBit2Clear(10), 1);  // flag 1: shown
  EXPECT_EQ(db_.Tables().IsLayerMaskBit1Clear(10), 0);
  EXPECT_EQ(db_.Tables().IsLayerMaskBit2Clear(11), 0);
  EXPECT_EQ(db_.Tables().IsLayerMaskBit1Clear(11), 1);

  EXPECT_EQ(SjisToUtf8(db_.GetLayerName(1281)), "給水");
  EXPECT_EQ(StyleOf(db_, 1281), "空調・衛生");  // no family name
  EXPECT_EQ(db_.GetLayerColor(1281), 5);
  uint32_t code = 0;
  ASSERT_EQ(db_.Tables().GetGroupLayer(1281, &code, nullptr), 1);
  EXPECT_EQ(code, 10u);

  const auto& sent = RecordedWindowMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, kWmUser + 19);
  EXPECT_EQ(sent[0].wParam, 11u);
  EXPECT_TRUE(sent[0].sent);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[10], db_.Store().LayerDefaultStyle[10]);  // copied to the globals

  // Nothing new: nothing is written or sent again.
  db_.SetLayerName(10, "changed");
  // The name set by hand survives, so the second call does not write layer 10 again, and the
  // message count stays at 1.
  conv_.Layers().WriteLayerTables();
  EXPECT_EQ(db_.GetLayerName(10), "changed");
  EXPECT_EQ(RecordedWindowMessages().size(), 1u);
}

// ---------------------------------------------------------------------------
// AssignPartServiceGroups.

class PartServiceGroupsTest : public LayerMapTest {
 protected:
  // A stored entity of the class; its id.
  static EntityId StoreEntity(int classNo, uint32_t systemNo = 0) { return StoreChain({classNo}, systemNo)[0]; }
  // Stores the entities as one chain, linked both ways in the order of the classes, and returns
  // their ids in that order. A systemNo of 0 leaves them without a system number, which the
  // merging test relies on.
  static std::vector<EntityId> StoreChain(std::initializer_list<int> classes, uint32_t systemNo = 0) {
    Index* chain = nullptr;
    Index* tail = nullptr;
    for (int classNo : classes) {
      Index* e = AllocEntity();
      EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
      e->layer = 1;
      e->layerHigh = systemNo;
      e->classNo = static_cast<uint16_t>(classNo);
      if (tail) {
        tail->next = e;
        e->prev = tail;
      } else {
        chain = e;
      }
      tail = e;
    }
    // Numbers come first because the ids returned below are read from the entities. Group links
    // are set only when the chain has more than one member.
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    if (chain->next) {
      EXPECT_EQ(SetGroupLinks(chain), 0);
    }
    std::vector<EntityId> ids;
    // The ids are collected before the chain is handed to the store; tests then look the entities
    // up again through Find.
    for (Index* e = chain; e; e = e->next) ids.push_back(EntityIdOf(*e));
    InsertEntityChain(chain);
    return ids;
  }
  static Index* Find(EntityId id) { return IndexMapFind(id); }

  // An empty name makes the conversion look the name up by service code; a given name is used as
  // it stands. The ids are the entities that should move to the service's group.
  PartServiceRecord& AddService(int code, const char* nameUtf8, int family, std::initializer_list<EntityId> ids = {}) {
    PartServiceRecord record;
    record.serviceCode = code;
    record.name = Utf8ToSjis(nameUtf8);
    record.family = family;
    record.entities.insert(ids.begin(), ids.end());
    conv_.Context().m_partServices.push_back(record);
    return conv_.Context().m_partServices.back();
  }
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    for (const auto& g : conv_.Context().m_serviceGroups) names.push_back(SjisToUtf8(g.name));
    return names;
  }
};

TEST_F(PartServiceGroupsTest, ServicesGetNamedGroupsAfterTheRouteGroups) {
  SetYoutoName(10, Utf8ToSjis("給水").c_str());
  // The next group is one above the highest route group, so numbering starts at 1284. Six services
  // end in five groups: the three unnamed records of code 10 each get their own, told apart by the
  // suffixes 1 and 2, while the two records named 排水 with the same code and family share 1288.
  conv_.Context().m_highestServiceGroup = 1283;
  AddService(10, "", 1);
  AddService(10, "", 2);
  AddService(10, "", 2);
  AddService(77, "", 1);
  AddService(20, "排水", 3);
  AddService(20, "排水", 3);  // the same group again
  conv_.Layers().AssignPartServiceGroups();

  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"給水", "給水1", "給水2", "用途なし77", "排水"}));
  ASSERT_EQ(conv_.Context().m_serviceGroups.size(), 5u);
  const ServiceLayerGroupRecord& first = conv_.Context().m_serviceGroups[0];
  EXPECT_EQ(first.group, 1284);
  EXPECT_EQ(SjisToUtf8(first.familyName), "衛生配管");
  EXPECT_EQ(first.flag1 + first.flag2 + first.flag3 + first.flag4, 4);
  EXPECT_EQ(first.color, -1);
  EXPECT_EQ(conv_.Context().m_serviceGroups[4].group, 1288);
  EXPECT_EQ(SjisToUtf8(conv_.Context().m_serviceGroups[4].familyName), "衛生ダクト");
  // Each new group is also entered in the database with its service code: 1284 leads to 10 and
  // 1287 to 77. 1289 was not given out, so it reads -1.
  EXPECT_EQ(db_.GetViewScaleEntry(1284), 10);
  EXPECT_EQ(db_.GetViewScaleEntry(1287), 77);
  EXPECT_EQ(db_.GetViewScaleEntry(1289), -1);
}

TEST_F(PartServiceGroupsTest, AnUnknownServiceIsNamedInJapaneseEvenInEnglishMode) {
  SetEngMode(1);
  // Code 77 has no registered name, so the name is built from the code itself. Family 0 gives an
  // empty family name.
  AddService(77, "", 0);
  conv_.Layers().AssignPartServiceGroups();
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"用途なし77"});
  EXPECT_EQ(conv_.Context().m_serviceGroups[0].familyName, "");
}

TEST_F(PartServiceGroupsTest, ExhaustedGroupsShareTheLastOneWithoutRecords) {
  // One group is left before the last: a gets 1535 with a record. The next number, 1536, is the
  // shared last group, so b and c both land there and no record is made for either.
  conv_.Context().m_highestServiceGroup = 1534;
  const EntityId a = StoreEntity(kClassPart);
  const EntityId b = StoreEntity(kClassPart);
  const EntityId c = StoreEntity(kClassPart);
  AddService(1, "a", 1, {a});
  AddService(2, "b", 1, {b});
  AddService(3, "c", 1, {c});
  conv_.Layers().AssignPartServiceGroups();
  ASSERT_EQ(conv_.Context().m_serviceGroups.size(), 1u);
  EXPECT_EQ(conv_.Context().m_serviceGroups[0].group, 1535);
  EXPECT_EQ(Find(a)->layer, 1535);
  EXPECT_EQ(Find(b)->layer, 1536);
  EXPECT_EQ(Find(c)->layer, 1536);

  // Starting at the last group: no record at all.
  converttest::LayerPropertyConverter full;
  full.Context().m_db = &db_;
  // Already at the last group, the entity is still moved, from 1535 to 1536, but the group gets no
  // record.
  full.Context().m_highestServiceGroup = 1536;
  PartServiceRecord record;
  record.serviceCode = 4;
  record.entities = {a};
  full.Context().m_partServices.push_back(record);
  full.Layers().AssignPartServiceGroups();
  EXPECT_TRUE(full.Context().m_serviceGroups.empty());
  EXPECT_EQ(Find(a)->layer, 1536);
}

TEST_F(PartServiceGroupsTest, LinkedSystemsMergeIntoTheFirstNumberedOne) {
  // The part has no system number, one linked entity has 5 and another 7. Everything must end with
  // 5, including otherMate, which has no link itself and is reached only through the entry for
  // system 7.
  const EntityId part = StoreEntity(kClassPart);
  const EntityId numbered = StoreEntity(kClassPart, 5);
  const EntityId other = StoreEntity(kClassPart, 7);
  const EntityId otherMate = StoreEntity(kClassPart, 7);
  const std::vector<EntityId> headed = StoreChain({kClassPartHead, kClassPart});
  // The part behind the head is not listed in the service below, so it can follow the head only if
  // the chain is still linked after being stored.
  ASSERT_EQ(Find(headed[0])->next, Find(headed[1]));
  // The element links: part with numbered and other.
  db_.AddEntityLink(100, part);
  db_.AddEntityLink(100, numbered);
  db_.AddEntityLink(100, other);
  // The map holds pointers to the stored entities of a system. After the merge the entry for 7
  // must be gone, since its members now belong to 5.
  conv_.Context().m_systemMap[7] = {Find(other), Find(otherMate)};
  AddService(10, "給水", 1, {part, headed[0]});
  conv_.Layers().AssignPartServiceGroups();

  int number = 0;
  GetSystemNo(Find(part), &number);
  EXPECT_EQ(number, 5);
  GetSystemNo(Find(otherMate), &number);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(conv_.Context().m_systemMap.count(7), 0u);
  // 1281 is the first service group when no route group has raised m_highestServiceGroup.
  EXPECT_EQ(Find(part)->layer, 1281);

  // Without links a new number is drawn; the part behind a head follows it.
  int headNumber = 0;
  int partNumber = 0;
  GetSystemNo(Find(headed[0]), &headNumber);
  GetSystemNo(Find(headed[1]), &partNumber);
  EXPECT_GT(headNumber, 0);
  EXPECT_EQ(partNumber, headNumber);
  EXPECT_EQ(Find(headed[1])->layer, 1281);
}

// ---------------------------------------------------------------------------
// The Database operations of the conversion.

TEST_F(LayerMapTest, DatabaseServiceMapAndLinkSet) {
  // -1 means no entry; a second call for the same group replaces the value instead of adding to
  // it.
  EXPECT_EQ(db_.GetViewScaleEntry(1300), -1);
  db_.SetViewScaleEntry(1300, 4);
  db_.SetViewScaleEntry(1300, 6);
  EXPECT_EQ(db_.GetViewScaleEntry(1300), 6);

  // The vector starts with a leftover value to show that the search empties it even when nothing
  // is linked.
  std::vector<uint64_t> ids{99};
  db_.FindLinkSet(3, &ids);
  EXPECT_TRUE(ids.empty());
  // 3 and 1 are joined by the common key 100, while 8 under key 200 stays out. The set includes
  // the id asked for and comes back in ascending order, although 3 was added first.
  db_.AddEntityLink(100, 3);
  db_.AddEntityLink(100, 1);
  db_.AddEntityLink(200, 8);
  db_.FindLinkSet(3, &ids);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3}));

  EXPECT_NE(db_.FitViewToDrawing(nullptr), 0);  // no view frames to refit
}

// ---------------------------------------------------------------------------
// RefitViews.

// After a read every view frame shows the whole model: a frame placed far
// off gets a new version whose rectangle holds the model's lines.
TEST_F(LayerMapTest, RefitViewsFitsEveryViewFrameToTheModel) {
  // Two upright lines at x 1000 and 9000, from y 2000 to 5000, make a model 8000 wide and 3000
  // high. On a 420 by 297 frame the width is the tighter limit: 8000 / 420 is about 19, 3000 / 297
  // about 10.
  for (const double x : {1000.0, 9000.0}) {
    Index* line = AllocEntity();
    ASSERT_EQ(SetEntityMode(line, 1, 1), 0);
    ASSERT_EQ(SetEntityClass(line, kClassLine), 0);
    line->layer = 3;
    PLine l{};
    PointToArray(Point3d{x, 2000.0, 0.0}, l.s);
    PointToArray(Point3d{x, 5000.0, 0.0}, l.e);
    ASSERT_EQ(AddSubrecords(line, kKindPline, {&l}), 0);
    ASSERT_EQ(CommitEntity(line, kCommitAdd), 0);
  }
  Index* view = NewViewFrame("PLAN", 420, 297);
  ASSERT_EQ(CommitEntity(view, kCommitAdd), 0);
  // The id is taken before the refit because the refit stores a new version under the same number;
  // the old pointer serves below only for comparison.
  const EntityId id = EntityIdOf(*view);

  conv_.Layers().RefitViews();

  Index* stored = nullptr;
  ASSERT_EQ(FindEntityByNumber(id, &stored), 0);
  ASSERT_NE(stored, view);  // a new version
  std::vector<Matrix4d> mats(2);
  ASSERT_EQ(GetSubrecords(stored, kKindMat4, {&mats[0], &mats[1]}), 2);
  Point3d lo, hi;
  // The extents are measured with the second of the frame's two matrices and must lie within the
  // 420 by 297 passed to NewViewFrame. The tolerance of 1e-6 allows for rounding when the model
  // touches an edge exactly.
  ASSERT_EQ(GetViewFrameExtents(stored, "PLAN", mats[1], &lo, &hi), 2);
  EXPECT_GE(lo.x, -1e-6);
  EXPECT_GE(lo.y, -1e-6);
  EXPECT_LE(hi.x, 420 + 1e-6);
  EXPECT_LE(hi.y, 297 + 1e-6);
}

}  // namespace
