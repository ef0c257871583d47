// The drawing passes: which entities each pass takes and in which order,
// and how one entity is placed in views and clip items and styled.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/entity_overrides.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_list.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"
#include "tests/support/temp_folder.h"

namespace {

// What each drawing of an entity saw.
struct Drawn {
  // The first two fields are the arguments of the call, the others copies of the canvas's members
  // at that moment. They must be copied, because the canvas changes them for the next view, clip
  // item or entity.
  const Index* entity;
  int flags;
  const ViewRecord* view;
  const ClipFrameRecord* clip;
  // An override of 0 means none.
  int colourOverride;
  int penOverride;
  int patternOverride;
  // These are the values found for the entity itself or its layer. In the cases below they are 0
  // wherever the matching override is set.
  int colour;
  int pen;
  int pattern;
};

class RecordingCanvas : public PLCanvas {
 public:
  // The canvas's own code still chooses, places and styles the entity; this replaces the last
  // step, the drawing itself. An entity shown in two views or through several clip items leaves
  // one record for each.
  void DrawEntityPrimitives(Index* entity, int flags) override {
    drawn.push_back(Drawn{entity, flags, m_pCurrentView, m_pCurrentClip, m_nColorOverride, m_nPenWidthOverride,
                          m_nLinePatternOverride, m_nEntityColor, m_nEntityPenWidth, m_nEntityLinePattern});
  }
  int PumpMessages() override {
    ++pumps;
    // The count goes up before the comparison, so stopAfter 2 stops during the second call and the
    // default -1 never matches. Returning the canvas's own stop flag lets the drawing loop see the
    // stop at once.
    if (pumps == stopAfter) (void)StopDrawing();  // the answer is the caller's
    return m_bStop;
  }
  bool IsRasterShown() const override { return raster; }
  int SaveImage() override {
    ++saves;
    return 1;
  }
  void ClearBackground() override { ++clears; }

  std::vector<Drawn> drawn;
  int pumps = 0;
  int stopAfter = -1;
  bool raster = false;
  int saves = 0;
  int clears = 0;
};

class DrawingPassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    // The settings are redirected to the temporary folder before they are loaded, so a test
    // neither reads nor changes those of the user.
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_EQ(IniCtrl::Load(), 1);
    db = std::make_unique<Database>();
    // Entities, layer masks and the view list are reached through the current database, so this
    // must come before a test adds any of them.
    db->PushCurrent(nullptr);
    canvas.m_pDatabase = db.get();
    canvas.m_nScreen = 1;
    canvas.m_visibleMin = Point3d{0, 0, 0};
    canvas.m_visibleMax = Point3d{1000, 1000, 0};
    // The fill categories are a process-wide mode and not a member of the canvas, which is why
    // TearDown sets them back to 0.
    SetDrawFillMode(0x1F);
  }
  void TearDown() override {
    SetDrawFillMode(0);
    // The view list hangs on the current drawing context, so it is freed while the database is
    // still current. The database is popped before it is destroyed, so that no dead database stays
    // current.
    FreeViewList();
    db->PopCurrent();
    db.reset();
    IniCtrl::Delete();
    ResetCanvas2dLayer();
  }

  // A new entity at the head of the chain (the newest).
  Index* Add(int classNo, int mode, int modeno, int layer, uint32_t number) {
    Index* e = AllocEntity();
    EXPECT_NE(e, nullptr);
    e->no = number;
    // The mode sits in the top two bits and the mode number from bit 24 up: mode 1 with number 4
    // gives 0x44000000. A number above 63 would spill into the mode. Tests add the deleted bit
    // afterwards with an OR.
    e->flags = (static_cast<uint32_t>(mode) << 30) | (static_cast<uint32_t>(modeno) << 24);
    e->layer = layer;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(InsertEntityChain(e), 0);
    return e;
  }
  // Mode 0 with mode number 1 puts the entity on screen 1, the one SetUp gives the canvas, so it
  // is drawn without any further flags.
  Index* AddSheetEntity(uint32_t number) { return Add(20, 0, 1, 1, number); }

  ViewRecord* AddView(uint64_t number, const char* name) {
    auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    EXPECT_NE(view, nullptr);
    view->key = MakeEntityId(number, 0, 1);
    view->name = const_cast<char*>(name);  // the records only point at names
    view->placement[0].frameMin = Point3d{100, 100, 0};
    view->placement[0].frameMax = Point3d{300, 200, 0};
    view->next = CurrentDrawingContext().ViewListHead;
    CurrentDrawingContext().ViewListHead = view;
    // The view is also entered in the canvas's array by hand, since tests that call DrawEntity
    // directly don't collect views first. The array keeps the order of the calls, while the list
    // has the newest first. There is no bound check, so a test must stay below the array's size.
    canvas.m_views[canvas.m_nViews++] = view;
    return view;
  }

  std::vector<int> PassFlags() const {
    std::vector<int> out;
    for (const Drawn& d : canvas.drawn) out.push_back(d.flags);
    return out;
  }

  TempFolder home;
  std::unique_ptr<Database> db;
  RecordingCanvas canvas;
};

// Two choices are combined: 0x10000 is a fill pass and 0x20000 a line pass, while 0x200000 takes
// the plain entities and 0x100000 the highlighted ones.
constexpr int kFillPlain = 0x210000;
constexpr int kLinePlain = 0x220000;
constexpr int kFillHighlighted = 0x110000;
constexpr int kLineHighlighted = 0x120000;

TEST_F(DrawingPassesTest, PassesFollowTheFillCategoriesAndTheHighlightedEntities) {
  struct Case {
    int fillMode;
    bool highlighted;
    std::vector<int> passes;
  };
  const Case cases[] = {
      {0x1F, false, {kFillPlain, kLinePlain}},
      {0x01, false, {kFillPlain, kLinePlain}},
      {0x00, false, {kLinePlain}},
      {0x60, false, {kLinePlain}},  // categories 6 and 7 have no fill pass
      {0x1F, true, {kFillPlain, kLinePlain, kFillHighlighted, kLineHighlighted}},
      {0x00, true, {kLinePlain, kLineHighlighted}},
  };
  Index* plain = AddSheetEntity(1);
  Index* lit = AddSheetEntity(2);
  for (const Case& c : cases) {
    // The trace number holds both inputs: 0x1F with a highlighted entity shows as 311.
    SCOPED_TRACE(c.fillMode * 10 + c.highlighted);
    SetDrawFillMode(c.fillMode);
    // The two entities serve all cases, so the override is written each time; a 0 takes back the
    // highlight of an earlier case.
    SetEntityOverrides(*lit, EntityDrawOverrides{c.highlighted ? kColorHighlighted : 0, 0, 0});
    canvas.drawn.clear();
    EXPECT_EQ(canvas.DrawAll(0), 1);
    // Each pass draws its entities oldest first; the highlighted entity
    // only in the passes of the highlighted ones.
    std::vector<std::pair<int, const Index*>> expected, seen;
    for (int pass : c.passes) {
      if (pass & 0x100000) {
        expected.emplace_back(pass, lit);
        continue;
      }
      // The plain entity was added first and is the older one, so it comes before the other in a
      // pass that takes both.
      expected.emplace_back(pass, plain);
      if (!c.highlighted) expected.emplace_back(pass, lit);
    }
    for (const Drawn& d : canvas.drawn) seen.emplace_back(d.flags, d.entity);
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(DrawingPassesTest, BitmapsAndEmbeddedItemsComeAfterTheOthersInChainOrder) {
  Index* bitmap = Add(60, 0, 1, 1, 1);
  Index* line = AddSheetEntity(2);
  Index* item = Add(93, 0, 1, 1, 3);
  Index* gone = AddSheetEntity(4);
  gone->flags |= kFlagsDelBit;
  Index* last = AddSheetEntity(5);
  // Starts at -1 so that the 0 expected below must have been written by DrawPass.
  int found = -1;
  EXPECT_EQ(canvas.DrawPass(0, nullptr, -1, -1, -1, kLinePlain, &found), 0);
  EXPECT_EQ(found, 0);
  std::vector<const Index*> order;
  for (const Drawn& d : canvas.drawn) order.push_back(d.entity);
  // Classes 60 and 93 are held back and drawn after the rest, although the bitmap is the oldest
  // entity. Within each group the older comes first, and the deleted entity is left out.
  EXPECT_EQ(order, (std::vector<const Index*>{line, last, bitmap, item}));
}

TEST_F(DrawingPassesTest, AnInterruptibleDrawingStopsAfterTheEntityDuringWhichAStopCame) {
  for (uint32_t n = 1; n <= 5; ++n) AddSheetEntity(n);
  // Without fill categories there is a single pass, so each entity is drawn once and the counts
  // below are counts of entities.
  SetDrawFillMode(0);
  canvas.stopAfter = 2;
  // Messages are pumped after an entity is drawn, so a stop during the second pump leaves two
  // entities on the canvas. An interrupted drawing answers 0.
  EXPECT_EQ(canvas.DrawAll(1), 0);
  EXPECT_EQ(canvas.drawn.size(), 2u);
  EXPECT_EQ(canvas.m_bStop, 1);
  EXPECT_EQ(canvas.StopDrawing(), 0);  // no drawing runs any more

  // A plain drawing pumps nothing and always completes.
  canvas.drawn.clear();
  canvas.pumps = 0;
  // stopAfter is still 2 here, so a pump during this drawing would show both in the count and in
  // the result.
  EXPECT_EQ(canvas.DrawAll(0), 1);
  EXPECT_EQ(canvas.drawn.size(), 5u);
  EXPECT_EQ(canvas.pumps, 0);

  // An interruptible one clears the stop flag first and sets it at its end.
  canvas.stopAfter = -1;
  EXPECT_EQ(canvas.DrawAll(1), 1);
  EXPECT_EQ(canvas.pumps, 5);
  EXPECT_EQ(canvas.m_bStop, 1);
  // A cleared flag stands for a running drawing: StopDrawing then answers 1, while with the flag
  // already set it answered 0 above.
  canvas.m_bStop = 0;
  EXPECT_EQ(canvas.StopDrawing(), 1);
}

TEST_F(DrawingPassesTest, RasterColoursComeFromTheSettingsAndTheImageIsKept) {
  ColorPalette palette;
  canvas.m_pColorPalette = &palette;
  canvas.raster = true;
  SetDrawFillMode(0);
  SetIniInt("RasColor", 5);
  // The missing frame colour takes the raster colour, 5. The background is cleared once and the
  // image saved once for the whole drawing.
  EXPECT_EQ(canvas.DrawAll(0), 1);
  EXPECT_EQ(canvas.m_nRasterColor, canvas.PaletteColor(5));
  EXPECT_EQ(canvas.m_nRasterFrameColor, canvas.PaletteColor(5));  // "RasFrmColor" missing
  EXPECT_EQ(canvas.clears, 1);
  EXPECT_EQ(canvas.saves, 1);

  // A key that is present but out of range does not fall back to the raster colour as a missing
  // one does; it gives entry 0.
  SetIniInt("RasFrmColor", 400);  // outside the palette: entry 0
  EXPECT_EQ(canvas.DrawAll(0), 1);
  EXPECT_EQ(canvas.m_nRasterFrameColor, canvas.PaletteColor(0));
}

TEST_F(DrawingPassesTest, WhichEntitiesAreDrawn) {
  struct Case {
    const char* what;
    int classNo, mode, modeno, layer;
    // The number matters for the extra screens: such an entity has mode number 0 and layer 1538,
    // and belongs to the screen whose number equals its own.
    uint32_t number;
    int screen;
    int colour;
    int flags;
    bool deleted;
    bool drawn;
  };
  // Each flag lifts one test: 0x1 that of class 0, 0x2 that of layer 0 and 0x4 that of the screen.
  // Flag 0x4 does not let in mode 3, or an entity with a mode number on an extra screen. A deleted
  // entity is drawn when 299, the paper colour, is given, so that it can be erased.
  const Case cases[] = {
      {"a sheet entity of its screen", 20, 0, 3, 1, 1, 3, -1, 0, false, true},
      {"a sheet entity of another screen", 20, 0, 2, 1, 1, 3, -1, 0, false, false},
      {"... with flag 0x4", 20, 0, 2, 1, 1, 3, -1, 0x4, false, true},
      {"mode 2", 20, 2, 3, 1, 1, 3, -1, 0, false, false},
      {"mode 3", 20, 3, 3, 1, 1, 3, -1, 0x4, false, false},
      {"class 0", 0, 0, 3, 1, 1, 3, -1, 0, false, false},
      {"class 0 with flag 0x1", 0, 0, 3, 1, 1, 3, -1, 0x1, false, true},
      {"layer 0", 20, 0, 3, 0, 1, 3, -1, 0, false, false},
      {"layer 0 with flag 0x2", 20, 0, 3, 0, 1, 3, -1, 0x2, false, true},
      {"deleted, stored colour", 20, 0, 3, 1, 1, 3, -1, 0, true, false},
      {"deleted, no colour", 20, 0, 3, 1, 1, 3, -2, 0, true, false},
      {"deleted, colour 299", 20, 0, 3, 1, 1, 3, 299, 0, true, true},
      {"extra screen entity", 20, 0, 0, 1538, 70, 70, -1, 0, false, true},
      {"extra screen, other number", 20, 0, 0, 1538, 71, 70, -1, 0, false, false},
      {"extra screen, other layer", 20, 0, 0, 1, 70, 70, -1, 0, false, false},
      {"extra screen, mode number 1", 20, 0, 1, 1538, 70, 70, -1, 0x4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Index* e = Add(c.classNo, c.mode, c.modeno, c.layer, c.number);
    if (c.deleted) e->flags |= kFlagsDelBit;
    canvas.m_nScreen = c.screen;
    canvas.drawn.clear();
    // Colour -1 asks for the stored override and -2 for none. Flag 0x1000000 keeps given overrides
    // from being stored with the entity.
    canvas.DrawEntity(e, nullptr, c.colour, -2, -2, c.flags | 0x1000000);
    EXPECT_EQ(canvas.drawn.size(), c.drawn ? 1u : 0u);
  }
  // A stored colour does not bring a deleted entity back.
  Index* gone = Add(20, 0, 1, 1, 1);
  gone->flags |= kFlagsDelBit;
  SetEntityOverrides(*gone, EntityDrawOverrides{5, 0, 0});
  // The last case left the canvas on screen 70, where this entity would be refused for its screen
  // and not for being deleted.
  canvas.m_nScreen = 1;
  canvas.drawn.clear();
  canvas.DrawEntity(gone, nullptr, -1, -1, -1, 0);
  EXPECT_TRUE(canvas.drawn.empty());
}

TEST_F(DrawingPassesTest, MasksOfTheDrawingHideClassesAndLayers) {
  Index* e = Add(20, 0, 1, 7, 1);
  // A mask of 2 hides the layer and 1 leaves it visible, to be greyed. Of the first three calls
  // the first draws nothing, which gives the count of 2.
  CurrentStore().LayerMaskTable[7] = 2;
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0);
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0x2);
  CurrentStore().LayerMaskTable[7] = 1;  // grey only
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0);
  EXPECT_EQ(canvas.drawn.size(), 2u);
  // The layer mask is still 1 and lets the entity through, so the class mask alone hides it now.
  // Flag 0x1 ignores that mask, as 0x2 ignored the layer's.
  CurrentStore().EntityMaskTable[GetEntityTypeIndex(e)] = 2;
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0);
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0x1);
  EXPECT_EQ(canvas.drawn.size(), 3u);
}

TEST_F(DrawingPassesTest, ModelEntitiesShowThroughTheViewsThatLetThemIn) {
  ViewRecord* a = AddView(1, "A");
  ViewRecord* b = AddView(2, "B");
  Index* model = Add(20, 1, 4, 9, 1);
  // Without a given view the entity is tried in the canvas's views in array order, so A, added
  // first, comes first.
  canvas.DrawEntity(model, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 2u);
  EXPECT_EQ(canvas.drawn[0].view, a);
  EXPECT_EQ(canvas.drawn[1].view, b);

  // A view's masks keep it out, unless the flags ignore them.
  struct Case {
    // Points straight into the masks of view B. The loop sets the byte to 2 and puts it back to 0,
    // so that one mask at a time keeps the entity out.
    uint8_t* mask;
    int flag;
  };
  // The layer mask is indexed by layer 9, the class mask by the entity's type index and the model
  // mask by its mode number 4. The flags for layer and class are the same as for the drawing's own
  // masks.
  const Case cases[] = {
      {&b->layerMask[9], 0x2}, {&b->entityMask[GetEntityTypeIndex(model)], 0x1}, {&b->modelMask[4], 0x8}};
  for (const Case& c : cases) {
    *c.mask = 2;
    canvas.drawn.clear();
    canvas.DrawEntity(model, nullptr, -1, -1, -1, 0);
    ASSERT_EQ(canvas.drawn.size(), 1u);
    EXPECT_EQ(canvas.drawn[0].view, a);
    canvas.drawn.clear();
    canvas.DrawEntity(model, nullptr, -1, -1, -1, c.flag);
    EXPECT_EQ(canvas.drawn.size(), 2u);
    *c.mask = 0;
  }

  // A given view is the only one; one that keeps the entity out draws it
  // nowhere.
  canvas.drawn.clear();
  // Naming a view replaces the search through the array, but the masks of that view still apply,
  // as the next call shows.
  canvas.DrawEntity(model, b, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].view, b);
  b->layerMask[9] = 2;
  canvas.drawn.clear();
  canvas.DrawEntity(model, b, -1, -1, -1, 0);
  EXPECT_TRUE(canvas.drawn.empty());
  b->layerMask[9] = 0;

  // A model entity of no mode number is in no view unless flag 0x8.
  Index* unnumbered = Add(20, 1, 0, 9, 2);
  canvas.drawn.clear();
  canvas.DrawEntity(unnumbered, nullptr, -1, -1, -1, 0);
  EXPECT_TRUE(canvas.drawn.empty());

  // A view's clip frame only in the view of its name.
  Index* clip = Add(6, 1, 4, 9, 3);
  // The name subrecord ties this class 6 entity to view B; view A would otherwise let it in too,
  // as its masks are clear.
  ASSERT_EQ(AddSubrecords(clip, kKindEntname, {const_cast<char*>("B")}), 0u);
  canvas.drawn.clear();
  canvas.DrawEntity(clip, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].view, b);
}

TEST_F(DrawingPassesTest, ClipItemsOfTheEntitysModelAtMost64) {
  ViewRecord* view = AddView(1, "A");
  for (int i = 0; i < 70; ++i)
    ASSERT_NE(AddClipFrameRecord(view, Point3d{0, 0, 0}, Point3d{1, 1, 1}, Point3d{1, 0, 0}, Point3d{0, 1, 0}, 4),
              nullptr);
  ASSERT_NE(AddClipFrameRecord(view, Point3d{0, 0, 0}, Point3d{1, 1, 1}, Point3d{1, 0, 0}, Point3d{0, 1, 0}, 5),
            nullptr);
  Index* model = Add(20, 1, 4, 9, 1);
  canvas.DrawEntity(model, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 64u);
  std::vector<const ClipFrameRecord*> expected;
  // The expected records are read from the view's own list, so the test doesn't depend on whether
  // new records go to its head or its tail. The key is the model number, which leaves out the
  // record of model 5.
  for (const ClipFrameRecord* c = view->clipFrames; c; c = c->next)
    if (c->key == 4 && expected.size() < 64) expected.push_back(c);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(canvas.drawn[i].clip, expected[i]);

  canvas.drawn.clear();
  // Flag 0x10 ignores the clip items: the entity is drawn once in its view instead of 64 times.
  canvas.DrawEntity(model, nullptr, -1, -1, -1, 0x10);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].clip, nullptr);
  EXPECT_EQ(canvas.drawn[0].view, view);
}

TEST_F(DrawingPassesTest, ColourOfAnEntity) {
  struct Case {
    const char* what;
    int given;
    int stored;
    int tempColour;  // 0: none
    bool grey;
    int colourSub;  // 0: none
    int layerColour;
    int override;
    int colour;
  };
  // A given colour wins over the stored one, and -2 skips the stored one. Grey comes in when there
  // is no given, stored or temporary colour. The entity's own colour is looked up only without an
  // override, and 300 is out of range, so the layer's 20 is used.
  const Case cases[] = {
      {"its colour", -1, 0, 0, false, 12, 20, 0, 12},
      {"the layer's", -1, 0, 0, false, 0, 20, 0, 20},
      {"out of range: the layer's", -1, 0, 0, false, 300, 20, 0, 20},
      {"neither: 1", -1, 0, 0, false, 0, 0, 0, 1},
      {"stored override", -1, 7, 0, false, 12, 20, 7, 0},
      {"no override", -2, 7, 0, false, 12, 20, 0, 12},
      {"given override", 5, 7, 0, false, 12, 20, 5, 0},
      {"temporary colour", -1, 0, 9, false, 12, 20, 9, 0},
      {"grey", -1, 0, 0, true, 12, 20, kColorGreyMasked, 0},
      {"grey never over a given one", 5, 0, 0, true, 12, 20, 5, 0},
      {"grey never over a stored one", -1, 7, 0, true, 12, 20, 7, 0},
      {"grey never over a temporary one", -1, 0, 9, true, 12, 20, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Index* e = Add(20, 0, 1, 3, 1);
    // Written for each case, including a 0, so the stored override is what the table says.
    SetEntityOverrides(*e, EntityDrawOverrides{c.stored, 0, 0});
    // The colour is the second number of the temporary colour record; the first is left at 0.
    const int32_t temp[2] = {0, c.tempColour};
    if (c.tempColour) {
      ASSERT_EQ(AddSubrecords(e, kKindTempcolor, {temp}), 0u);
    }
    int32_t colour = c.colourSub;
    if (c.colourSub) {
      ASSERT_EQ(AddSubrecords(e, kKindColor, {&colour}), 0u);
    }
    // The layer's colour starts at bit 16 of its default style: 20 becomes 0x140000. The lower
    // half stays 0 here; it holds the pen width and line pattern.
    CurrentStore().LayerDefaultStyle[3] = static_cast<uint32_t>(c.layerColour) << 16;
    CurrentStore().LayerMaskTable[3] = c.grey ? 1 : 0;
    canvas.m_bGreyMask = 1;
    canvas.drawn.clear();
    canvas.DrawEntity(e, nullptr, c.given, -1, -1, 0x1000000);
    ASSERT_EQ(canvas.drawn.size(), 1u);
    EXPECT_EQ(canvas.drawn[0].colourOverride, c.override);
    EXPECT_EQ(canvas.drawn[0].colour, c.colour);
  }
}

TEST_F(DrawingPassesTest, GreyOfAViewsLayerMask) {
  ViewRecord* view = AddView(1, "A");
  view->layerMask[9] = 1;
  Index* model = Add(20, 1, 4, 9, 1);
  canvas.m_bGreyMask = 1;
  canvas.DrawEntity(model, nullptr, -1, -1, -1, 0);
  // Flag 0x1000000 matters here: without it the colour 6 would be stored with the entity, and the
  // third drawing would show 6 instead of 0.
  canvas.DrawEntity(model, nullptr, 6, -1, -1, 0x1000000);
  // With the switch off, a layer masked 1 is drawn in its normal colour and not hidden.
  canvas.m_bGreyMask = 0;
  canvas.DrawEntity(model, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 3u);
  EXPECT_EQ(canvas.drawn[0].colourOverride, kColorGreyMasked);
  EXPECT_EQ(canvas.drawn[1].colourOverride, 6);
  EXPECT_EQ(canvas.drawn[2].colourOverride, 0);
}

TEST_F(DrawingPassesTest, PenWidthAndLinePatternOfAnEntity) {
  struct Case {
    const char* what;
    int givenPen, givenPattern;
    int tempStyle;  // -1: none
    int style;      // -1: none
    uint32_t layerStyle;
    int penOverride, patternOverride, pen, pattern;
  };
  // A style holds the pen width in the second byte and the pattern in the lowest: 0x0305 is pen 3,
  // pattern 5, and 0x1E2D is pen 30, pattern 45, both out of range. Pen and pattern are settled
  // separately, so a given pen 4 can stand beside the entity's own pattern 5 or a temporary
  // pattern 11.
  const Case cases[] = {
      {"its style", -1, -1, -1, 0x0305, 0x0708, 0, 0, 3, 5},
      {"the layer's", -1, -1, -1, -1, 0x0708, 0, 0, 7, 8},
      {"out of range: the layer's", -1, -1, -1, 0x1E2D, 0x0708, 0, 0, 7, 8},
      {"neither: 1", -1, -1, -1, -1, 0, 0, 0, 1, 1},
      {"both given", 4, 6, -1, 0x0305, 0x0708, 4, 6, 0, 0},
      {"pen given", 4, -2, -1, 0x0305, 0x0708, 4, 0, 0, 5},
      {"temporary style fills both", -1, -1, 0x0A0B, 0x0305, 0x0708, 10, 11, 0, 0},
      {"temporary style fills the missing one", 4, -2, 0x0A0B, 0x0305, 0x0708, 4, 11, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Index* e = Add(20, 0, 1, 3, 1);
    const int32_t temp[2] = {0, c.tempStyle};
    // The record is added only for cases that have one, since a record holding -1 would not be the
    // same as no record.
    if (c.tempStyle >= 0) {
      ASSERT_EQ(AddSubrecords(e, kKindTempstyle, {temp}), 0u);
    }
    uint32_t style = static_cast<uint32_t>(c.style);
    if (c.style >= 0) {
      ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0u);
    }
    CurrentStore().LayerDefaultStyle[3] = c.layerStyle;
    canvas.drawn.clear();
    // DrawEntity takes the pattern before the pen, the other way round than the fields of the
    // case. Both are plain integers, so the compiler would not notice a swap.
    canvas.DrawEntity(e, nullptr, -1, c.givenPattern, c.givenPen, 0x1000000);
    ASSERT_EQ(canvas.drawn.size(), 1u);
    EXPECT_EQ(canvas.drawn[0].penOverride, c.penOverride);
    EXPECT_EQ(canvas.drawn[0].patternOverride, c.patternOverride);
    EXPECT_EQ(canvas.drawn[0].pen, c.pen);
    EXPECT_EQ(canvas.drawn[0].pattern, c.pattern);
  }
}

TEST_F(DrawingPassesTest, GivenOverridesAreKeptUnlessTheFlagSaysNot) {
  Index* e = AddSheetEntity(1);
  // Colour 291 selects the xor fill; the plain colour 8 below selects copying, and -2 the mask
  // fill. The flag keeps 291 from being stored.
  canvas.DrawEntity(e, nullptr, 291, 4, 6, 0x1000000);
  EXPECT_EQ(GetEntityOverrides(*e).colour, 0);
  EXPECT_EQ(canvas.m_nFillMode, kFillXorComposite);
  canvas.DrawEntity(e, nullptr, 8, 4, 6, 0);
  EXPECT_EQ(canvas.m_nFillMode, kFillCopy);
  const EntityDrawOverrides kept = GetEntityOverrides(*e);
  EXPECT_EQ(kept.colour, 8);
  EXPECT_EQ(kept.pattern, 4);
  EXPECT_EQ(kept.pen, 6);
  canvas.DrawEntity(e, nullptr, -2, -2, -2, 0);
  EXPECT_EQ(canvas.m_nFillMode, kFillMask);
  EXPECT_EQ(GetEntityOverrides(*e).colour, 8);  // "none" draws without, keeps what is stored
  // With -1 for all three, the fourth drawing uses what the second one stored, untouched by the -2
  // call between them.
  canvas.DrawEntity(e, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 4u);
  EXPECT_EQ(canvas.drawn[3].colourOverride, 8);
  EXPECT_EQ(canvas.drawn[3].penOverride, 6);
  EXPECT_EQ(canvas.drawn[3].patternOverride, 4);

  // An erase in the paper colour is not kept.
  Index* erased = AddSheetEntity(2);
  canvas.DrawEntity(erased, nullptr, 299, -2, -2, 0);
  EXPECT_EQ(GetEntityOverrides(*erased).colour, 0);
}

TEST_F(DrawingPassesTest, LayersNumbersAndSetsDrawTheirEntities) {
  Index* a = Add(20, 0, 1, 3, 1);
  Index* b = Add(20, 0, 1, 4, 2);
  Index* c = Add(20, 0, 1, 3, 3);
  c->flags |= kFlagsDelBit;
  // One byte per layer number; a nonzero byte selects the layer. The deleted entity is on layer 3
  // too and must still be left out.
  uint8_t layers[kLayerMaskTableSize] = {};
  layers[3] = 1;
  canvas.DrawLayers(layers, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].entity, a);

  canvas.drawn.clear();
  canvas.DrawEntityByNumber(MakeEntityId(2, 0, 1), nullptr, -1, -1, -1, 0);
  // No entity has the number 9; the call draws nothing.
  canvas.DrawEntityByNumber(MakeEntityId(9, 0, 1), nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  EXPECT_EQ(canvas.drawn[0].entity, b);

  canvas.drawn.clear();
  // The set is given newest first, and is drawn in that order and not oldest first as in a pass.
  Index* set[] = {b, a};
  canvas.DrawEntitySet(set, 2, nullptr, -1, -1, -1, 0);
  ASSERT_EQ(canvas.drawn.size(), 2u);
  EXPECT_EQ(canvas.drawn[0].entity, b);
  EXPECT_EQ(canvas.drawn[1].entity, a);
}

TEST_F(DrawingPassesTest, ViewWindowNarrowsTheClipWindow) {
  ViewRecord* view = AddView(1, "A");
  // The view's frame, 100..300 by 100..200, lies wholly inside the visible 0..1000, so the clip
  // window is the frame itself.
  canvas.SetViewWindow(view);
  EXPECT_EQ(canvas.m_clipMin.x, 100);
  EXPECT_EQ(canvas.m_clipMin.y, 100);
  EXPECT_EQ(canvas.m_clipMax.x, 300);
  EXPECT_EQ(canvas.m_clipMax.y, 200);
  canvas.m_visibleMax = Point3d{250, 150, 0};
  // The visible window now ends inside the frame, so the smaller maximum wins on both axes: 250
  // instead of 300 and 150 instead of 200. Without a view, the visible window is used as it is.
  canvas.SetViewWindow(view);
  EXPECT_EQ(canvas.m_clipMax.x, 250);
  EXPECT_EQ(canvas.m_clipMax.y, 150);
  canvas.SetViewWindow(nullptr);
  EXPECT_EQ(canvas.m_clipMin.x, 0);
  EXPECT_EQ(canvas.m_clipMax.x, 250);
}

TEST_F(DrawingPassesTest, ViewSubstituteIsTheEntityNamedAsTheCurrentView) {
  Index* named = AllocEntity();
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(AddSubrecords(named, kKindEntname, {const_cast<char*>("B")}), 0u);
  EXPECT_EQ(canvas.DrawViewSubstitute(named), 0);  // no current view
  ViewRecord* a = AddView(1, "A");
  ViewRecord* b = AddView(2, "B");
  // View A has another name, so the entity does not stand for it and the answer is 0; with B
  // current the names match.
  canvas.m_pCurrentView = a;
  EXPECT_EQ(canvas.DrawViewSubstitute(named), 0);
  canvas.m_pCurrentView = b;
  EXPECT_EQ(canvas.DrawViewSubstitute(named), 1);
  EXPECT_EQ(canvas.DrawViewSubstitute(nullptr), 0);
  (void)FreeEntity(named);  // never in the chain
}

// A bitmap entity's picture goes into its rectangle when the rectangle
// meets the clip window; the paper colour erases the rectangle instead.
TEST_F(DrawingPassesTest, BitmapEntityDrawsItsPictureInItsRectangle) {
  RecordingDeviceContext rec;
  ColorPalette palette;
  canvas.m_pColorPalette = &palette;
  canvas.m_nPixelRight = 999;
  canvas.m_nPixelBottom = 999;
  ASSERT_TRUE(canvas.AttachDC(&rec));
  Index* bitmap = Add(60, 0, 1, 1, 1);
  const DLoc2Record box{{{10, 10}, {20, 30}}};
  ASSERT_EQ(AddSubrecords(bitmap, kKindDloc2, {&box}), 0u);
  struct Case {
    const char* what;
    bool named;
    double clipLeft;
    int colour;
    int pictures;
    int fills;
  };
  // The order matters: the file name is added to the one bitmap entity at the first case that
  // needs it and stays there, so the case without a name has to come first. A clip window starting
  // at x 20 shares just an edge with the box, whose right side is at 20, and gets no picture.
  const Case cases[] = {
      {"without a file name", false, 0, 0, 0, 0},
      {"inside the clip window", true, 0, 0, 1, 0},
      {"touching it only", true, 20, 0, 0, 0},
      {"erased", true, 0, 299, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.named && CountSubrecords(bitmap, kKindFilename) == 0) {
      const std::string file = home.File("plan.png");
      // An empty file is enough: the path exists, and the recording device notes the call.
      FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(AddSubrecords(bitmap, kKindFilename, {file.c_str()}), 0u);
    }
    // DrawBitmapEntity is called directly, so the clip window and the colour override that
    // DrawEntity would prepare are set by hand.
    canvas.m_clipMin = Point3d{c.clipLeft, 0, 0};
    canvas.m_clipMax = Point3d{100, 100, 0};
    canvas.m_nColorOverride = c.colour;
    rec.ClearLog();
    canvas.DrawBitmapEntity(bitmap);
    EXPECT_EQ(rec.Count("DrawImageFile"), c.pictures);
    EXPECT_EQ(rec.Count("TextOut"), c.fills);  // the opaque fills of the erase
  }
  (void)canvas.DetachDC();  // the recording stays with the test
}

}  // namespace
