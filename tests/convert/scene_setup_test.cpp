// The scene around the figure loop: sheet map, sheets to read, sky colours,
// key frames, extents and the colours painted onto converted entities.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/startup_info.h"
#include "document/database.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

// The tests fill db_ and converter_ directly, run one converter step and read the outcome back.
// Stored entities are kept by id rather than by pointer, and paint is looked up afresh through
// PaintOf and PaintedList.
class SceneSetupTest : public converttest::ConverterFixture {
 protected:
  // Stores one group of new entities of the classes (in group order) and
  // answers their ids.
  static std::vector<EntityId> StoreGroup(const std::vector<int>& classes) {
    // Built from the last class to the first, because LinkEntityChain puts each new entity at the
    // front; the finished chain, and so the answered ids, follow the order of `classes`.
    Index* chain = nullptr;
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
      Index* e = nullptr;
      EXPECT_EQ(NewEntity(&e), 0);
      SetEntityClass(e, *it);
      LinkEntityChain(&chain, e);
    }
    // Numbers come before group links, since the links name their neighbours by entity id.
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    EXPECT_EQ(SetGroupLinks(chain), 0);
    std::vector<EntityId> ids;
    for (Index* e = chain; e; e = e->next) ids.push_back(EntityIdOf(*e));
    InsertEntityChain(chain);
    return ids;
  }

  // Answers -1 when the id is not in the store and 0 when the entity carries no paint, so the
  // tests use only non-zero colours.
  static int PaintOf(EntityId id) {
    Index* e = nullptr;
    if (FindEntityByNumber(id, &e) != 0) return -1;
    TempColorRecord paint = {};
    if (GetSubrecord(e, kKindTempcolor, 1, &paint) != 0) return 0;
    EXPECT_EQ(paint.typ, 2);
    return paint.col;
  }

  // Reads the ids from the `ino` subrecords of the first entity the search finds; if it finds
  // none, nothing was ever painted and the list is empty.
  static std::vector<EntityId> PaintedList() {
    std::vector<EntityId> listed;
    EntityId id = 0;
    Index* cursor = nullptr;
    if (FindEntity(kSearchFirst, 0, 98, 0, &id, &cursor) != 0) return listed;
    const int32_t count = CountSubrecords(cursor, kKindIno);
    // Subrecords are counted from 1, so the loop runs up to and including count.
    for (int32_t n = 1; n <= count; ++n) {
      EntityId v = 0;
      GetSubrecord(cursor, kKindIno, n, &v);
      listed.push_back(v);
    }
    return listed;
  }
};

// B arrives first and gets number 0, whatever its entry holds; A gets 1. The second B is dropped
// whole, so floor "2F" stays.
TEST_F(SceneSetupTest, SheetMapKeepsTheFirstRegistrationAndNumbersInOrder) {
  db_.SetNameMapText("B", SheetMapEntry{"B", "2F", 3000.0, 40});
  db_.SetNameMapText("A", SheetMapEntry{"A", "1F", 0.0, 0});
  db_.SetNameMapText("B", SheetMapEntry{"B", "other", 9.0, 0});
  ASSERT_NE(db_.FindNameMapText("B"), nullptr);
  EXPECT_EQ(db_.FindNameMapText("B")->sheetNumber, 0);
  EXPECT_EQ(db_.FindNameMapText("B")->floorName, "2F");
  EXPECT_EQ(db_.FindNameMapText("A")->sheetNumber, 1);
  EXPECT_EQ(db_.FindNameMapText("C"), nullptr);
  // Starts with three blank entries to show that the copy replaces the contents: two remain, with
  // A ahead of B although B was registered first.
  std::vector<SheetMapEntry> list(3);
  db_.CopyPartsList(&list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "A");
  EXPECT_DOUBLE_EQ(list[1].floorLevel, 3000.0);
}

TEST_F(SceneSetupTest, OnlyListedSheetsAreMarkedAlsoUnderTwoGroups) {
  for (int g = 1; g <= 2; ++g) {
    auto group = std::make_unique<OTSheetGroupProperty>();
    group->number = g;
    for (const char* name : {"Plan", "Section"}) {
      auto sheet = std::make_unique<OTSheetProperty>();
      sheet->name = name;
      sheet->readFlag = 1;
      group->sheets.push_back(std::move(sheet));
    }
    converter_.Context().m_zumen.groups.push_back(std::move(group));
  }
  StartupInfo info;
  // "PLAN" matches neither spelling in the list, so names are compared with regard to case. The
  // entry "plan", which fits no sheet, does no harm.
  info.sheets = {"Plan", "plan"};
  EXPECT_TRUE(IsSheetListed(info, "Plan"));
  EXPECT_FALSE(IsSheetListed(info, "PLAN"));
  converter_.MarkReadSheets(info);
  for (const auto& group : converter_.Context().m_zumen.groups) {
    EXPECT_EQ(group->sheets[0]->readFlag, 1);
    EXPECT_EQ(group->sheets[1]->readFlag, 0);
  }
  // The first call left this flag at 1, so MarkReadSheets has to clear flags as well as keep them.
  info.sheets.clear();
  converter_.MarkReadSheets(info);
  EXPECT_EQ(converter_.Context().m_zumen.groups[1]->sheets[0]->readFlag, 0) << "no Sheet values: nothing is read";
}

TEST_F(SceneSetupTest, SkyColoursChangeThePaletteAndAskForARedrawOnlyWhenNew) {
  int window = 0;
  converter_.Context().m_mainWindow = reinterpret_cast<Window*>(&window);
  StartupInfo same;
  // Earth is set to the colour already in the palette. The fields left at their defaults must not
  // count as a change either, or a message would be recorded.
  same.earth = static_cast<int>(ColorPalette::GetRenderColor(kColorGround));
  converter_.ApplySkyColors(same);
  EXPECT_TRUE(RecordedWindowMessages().empty());

  StartupInfo changed;
  changed.skyLow = 0x123456;
  converter_.ApplySkyColors(changed);
  EXPECT_EQ(ColorPalette::GetRenderColor(kColorSkyHorizon), 0x123456u);
  ASSERT_EQ(RecordedWindowMessages().size(), 1u);
  EXPECT_EQ(RecordedWindowMessages()[0].message, 273u);
  EXPECT_EQ(RecordedWindowMessages()[0].wParam, 31062u);
  EXPECT_FALSE(RecordedWindowMessages()[0].sent);
}

TEST_F(SceneSetupTest, KeyframesAreAppendedAndExtentsNarrowed) {
  db_.Shading().keyframes.push_back({"old"});
  converter_.Context().m_keyframes = {{"a"}, {"b"}};
  // The result is a status and not a count: two frames are copied and 1 comes back. They go behind
  // "old", which puts "b" at index 2.
  EXPECT_EQ(converter_.CopyKeyframes(), 1);
  ASSERT_EQ(db_.Shading().keyframes.size(), 3u);
  EXPECT_EQ(db_.Shading().keyframes[2].imageFile, "b");

  converter_.StoreExtents();
  EXPECT_EQ(db_.Shading().modelBox[0], FLT_MAX) << "an empty box stays empty";
  EXPECT_EQ(db_.Shading().modelBox[3], -FLT_MAX);

  // modelBox holds the three minima, then the three maxima, as floats. 1e300 does not fit a float
  // and is held at FLT_MAX, while -1.5 and 10.25 convert exactly and can be compared for equality.
  const double low[3] = {-1.5, 2.0, 0.0}, high[3] = {10.25, 20.0, 1e300};
  for (int i = 0; i < 3; ++i) {
    converter_.Context().m_extentMin[i] = low[i];
    converter_.Context().m_extentMax[i] = high[i];
  }
  converter_.StoreExtents();
  EXPECT_EQ(db_.Shading().modelBox[0], -1.5f);
  EXPECT_EQ(db_.Shading().modelBox[3], 10.25f);
  EXPECT_EQ(db_.Shading().modelBox[5], FLT_MAX);
}

// 42 is registered both first and last, yet appears once, behind 43.
TEST_F(SceneSetupTest, PaintedEntityIsListedOnce) {
  RegisterPaintedEntity(42);
  RegisterPaintedEntity(43);
  RegisterPaintedEntity(42);
  EXPECT_EQ(PaintedList(), (std::vector<EntityId>{43, 42}));
}

TEST_F(SceneSetupTest, RoutePaintsItsPipesThroughLinesButNotTheLines) {
  const std::vector<EntityId> run = StoreGroup({kClassLine, kClassPipe});
  const std::vector<EntityId> route = StoreGroup({kClassRoute});
  {
    // A stored entity is changed through a copy that is committed back. The route now names the
    // line, which leads to the pipe in the line's group.
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(route[0], &copy), 0);
    ASSERT_EQ(AddSubrecords(copy, kKindBziidx, {&run[0]}), 0);
    ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  }
  // The link and the value share key 100; that is how colour 7 finds its way to the route.
  db_.AddEntityLink(100, route[0]);
  db_.SetEntityValue(100, 7);
  converter_.ApplyElementColors();
  EXPECT_EQ(PaintOf(run[1]), 7);
  EXPECT_EQ(PaintOf(run[0]), 0);
  EXPECT_EQ(PaintOf(route[0]), 0);
  EXPECT_EQ(PaintedList(), (std::vector<EntityId>{run[1]}));
}

TEST_F(SceneSetupTest, GroupPaintSkipsPartHeadsAndPrimitives) {
  const std::vector<EntityId> group = StoreGroup({kClassPartHead, kClassSurface, kClassLine, kClassPipe});
  const std::vector<EntityId> single = StoreGroup({kClassSurface});
  const std::vector<EntityId> boxed = StoreGroup({kClassSurface});
  // Only the surface is linked, yet the pipe of the same group is painted too, while the part head
  // and the line stay at 0.
  db_.AddEntityLink(200, group[1]);
  db_.SetEntityValue(200, 3);
  db_.AddEntityLink(300, single[0]);
  db_.SetEntityValue(300, 4);
  // Here the entity id itself is carried in the data pointer, a second way besides AddEntityLink
  // to tie an entity to a key.
  db_.SetEntityData(400, reinterpret_cast<void*>(static_cast<uintptr_t>(boxed[0])));
  db_.SetEntityValue(400, 5);
  db_.SetEntityValue(500, 6);  // nothing made for it
  converter_.ApplyElementColors();
  EXPECT_EQ(PaintOf(group[0]), 0);
  EXPECT_EQ(PaintOf(group[1]), 3);
  EXPECT_EQ(PaintOf(group[2]), 0);
  EXPECT_EQ(PaintOf(group[3]), 3);
  EXPECT_EQ(PaintOf(single[0]), 4);
  EXPECT_EQ(PaintOf(boxed[0]), 5);
  // The surface and the pipe of the group, the single surface and the boxed one; key 500 adds
  // nothing.
  EXPECT_EQ(PaintedList().size(), 4u);
}

}  // namespace
