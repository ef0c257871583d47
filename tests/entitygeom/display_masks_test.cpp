/*
 * Checks how entities are hidden by attribute and by mask tables: bit tests on the entity, layer,
 * model and draw tables, resolution of colour, line type and width, the three hide masks, and the
 * marking of values in use. The tables behind CurrentStore() and the hide mask arrays are shared
 * by the whole test program, so the fixture resets them around each test. A test first fills these
 * tables, then builds an entity in memory with NewEntityOnLayer and AddPrimitive where it needs
 * one, and then queries it. An attribute of 0 on a primitive defers to the entity, and from there
 * to the layer's default word.
 */
#include "store/display_masks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Entities come from AllocEntity, so the smart pointer has to give them back through FreeEntity
// instead of using delete.
struct DisplayMasksEntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using DisplayMasksEntityPtr = std::unique_ptr<Index, DisplayMasksEntityDeleter>;

// Style word: line type in the low byte, line width in the high one.
constexpr uint16_t Style(int type, int width) { return static_cast<uint16_t>(type | width << 8); }
// Layer default word: colour in the high half, then width, then type.
constexpr uint32_t LayerStyle(int color, int type, int width) {
  // The casts come before the shifts so that the packing is done on unsigned values.
  // LayerStyle(21, 22, 23) gives 0x00151716: colour 0x15, width 0x17, type 0x16. The argument
  // order, type before width, differs from the order of the bytes read from the top.
  return static_cast<uint32_t>(color) << 16 | static_cast<uint32_t>(width) << 8 | static_cast<uint32_t>(type);
}

// An attribute block (colour and style) at a byte offset of a primitive.
struct Block {
  // Start of the block, not of the colour: the colour word sits 2 bytes in and the style word 4
  // bytes in.
  int offset;
  uint16_t col;
  uint16_t sty;
};

// Appends a primitive of `kind` whose attribute blocks carry the given
// values; the rest of the block is zero.
void AddPrimitive(Index* e, int32_t kind, std::initializer_list<Block> blocks) {
  std::vector<uint8_t> data(static_cast<size_t>(GetSubrecordKindSize(kind)), 0);
  for (const Block& b : blocks) {
    // The style word ends 6 bytes after the block start, so this keeps both copies inside the
    // record. A failing ASSERT leaves this helper but not the calling test, which then goes on
    // with the primitive missing.
    ASSERT_LE(static_cast<size_t>(b.offset + 6), data.size());
    std::memcpy(&data[static_cast<size_t>(b.offset) + 2], &b.col, 2);
    std::memcpy(&data[static_cast<size_t>(b.offset) + 4], &b.sty, 2);
  }
  ASSERT_EQ(AddSubrecords(e, kind, {data.data()}), 0);
}

DisplayMasksEntityPtr NewEntityOnLayer(int32_t layer) {
  DisplayMasksEntityPtr e(AllocEntity());
  e->layer = layer;
  return e;
}

class displayMasks : public ::testing::Test {
 protected:
  // Resetting before and after means that neither leftovers from other tests nor a test that
  // stopped early can affect the next one.
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

// ---------------------------------------------------------------------------

TEST_F(displayMasks, TestMaskBitChecksKindIndexAndBitsInOrder) {
  // The highest usable index of each table is filled, so the cases can probe both sides of the
  // limit. Model and draw masks share one table: draw entries start 64 further on, so draw 63 is
  // element 127.
  CurrentStore().EntityMaskTable[191] = 1;
  CurrentStore().LayerMaskTable[1549] = 8;
  CurrentStore().ModelDrawMaskTable[63] = 2;       // model mask, modeno 63
  CurrentStore().ModelDrawMaskTable[64 + 1] = 1;   // draw mask, modeno 1
  CurrentStore().ModelDrawMaskTable[64 + 63] = 8;  // draw mask, modeno 63
  struct Case {
    int32_t kind, index, bits;
    uint32_t expected;
  } cases[] = {
      {114, 191, 1, 1},
      {114, 191, 2, 0},
      {114, 191, 3, 1},
      {114, 192, 1, 0xd0037200},
      {114, 0, 1, 0xd0037200},
      {115, 1549, 8, 1},
      {115, 1549, 11, 1},
      {115, 1549, 3, 0},
      {115, 1550, 1, 0xd0037200},
      {115, -1, 1, 0xd0037200},
      {116, 63, 2, 1},
      {116, 64, 2, 0xd0037200},
      {117, 1, 1, 1},
      {117, 63, 8, 1},
      {117, 2, 1, 0},
      {117, 64, 1, 0xd0037200},
      {114, 1, 4, 0xd0037300},
      {114, 1, 0, 0xd0037300},
      {114, 1, 0x10b, 0xd0037300},
      {114, 1, -1, 0xd0037300},
      {113, 1, 1, 0xd0037100},
      {118, 1, 1, 0xd0037100},
      {113, 9999, 4, 0xd0037100},
      {115, 1550, 4, 0xd0037200},
  };
  // Results are 1, 0 or an error code above the signed 32-bit range, hence the unsigned
  // comparison. A match on one requested bit is enough: stored 1 against bits 3 gives 1. The last
  // two rows break two rules at once and pin the order: a bad kind is reported before a bad index,
  // and a bad index before bad bits.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(TestMaskBit(c.kind, c.index, c.bits)), c.expected)
        << c.kind << " " << c.index << " " << c.bits;
  }
}

// The same number addresses element 5 for the model mask and element 69 for the draw mask, so
// setting one must leave the other at 0.
TEST_F(displayMasks, ModelAndDrawHalvesAreSeparate) {
  CurrentStore().ModelDrawMaskTable[5] = 1;
  EXPECT_EQ(TestMaskBit(kMaskKindModel, 5, 1), 1);
  EXPECT_EQ(TestMaskBit(kMaskKindDraw, 5, 1), 0);
}

// ---------------------------------------------------------------------------
// Attribute look-up.

TEST_F(displayMasks, EntityAttributesFallBackToTheLayer) {
  // Layers 1 and 7 get different values throughout, so a result shows which layer was read.
  CurrentStore().LayerDefaultStyle[1] = LayerStyle(11, 12, 13);
  CurrentStore().LayerDefaultStyle[7] = LayerStyle(21, 22, 23);
  // Type and width fall back separately, byte by byte. Style(0, 4) is 0x0400: the zero type byte
  // takes the layer's 22, while the width stays 4.
  struct Case {
    const char* what;
    int32_t layer;
    bool hasColor;
    int32_t color;
    bool hasStyle;
    int32_t style;
    int32_t color_, type_, width_;
  } cases[] = {
      {"layer only", 7, false, 0, false, 0, 21, 22, 23},
      {"own colour", 7, true, 5, false, 0, 5, 22, 23},
      {"colour 0 means the layer's", 7, true, 0, false, 0, 21, 22, 23},
      {"own style", 7, false, 0, true, Style(3, 4), 21, 3, 4},
      {"type byte 0, own width", 7, false, 0, true, Style(0, 4), 21, 22, 4},
      {"width byte 0, own type", 7, false, 0, true, Style(3, 0), 21, 3, 23},
      {"layer outside the table reads layer 1", 0, false, 0, false, 0, 11, 12, 13},
      {"layer 1550 reads layer 1", 1550, false, 0, false, 0, 11, 12, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayMasksEntityPtr e = NewEntityOnLayer(c.layer);
    if (c.hasColor) {
      ASSERT_EQ(AddSubrecords(e.get(), kKindColor, {&c.color}), 0);
    }
    if (c.hasStyle) {
      ASSERT_EQ(AddSubrecords(e.get(), kKindStyle, {&c.style}), 0);
    }
    EXPECT_EQ(GetEntityColor(e.get()), c.color_);
    EXPECT_EQ(GetEntityLineType(e.get()), c.type_);
    EXPECT_EQ(GetEntityLineWidth(e.get()), c.width_);
  }
}

// ---------------------------------------------------------------------------
// Hide masks.

TEST_F(displayMasks, ColorMaskHidesOnlyWhenEveryPrimitiveIsHidden) {
  // The layer's colour 2 is what the circle below resolves to, so both primitives have a masked
  // colour: 1 directly and 2 through the layer.
  CurrentStore().LayerDefaultStyle[3] = LayerStyle(2, 1, 1);
  SetColorMask(1, 1);
  SetColorMask(2, 1);
  DisplayMasksEntityPtr e = NewEntityOnLayer(3);
  AddPrimitive(e.get(), kKindPline, {{0, 1, 0}});
  AddPrimitive(e.get(), kKindPcircle, {{0, 0, 0}});  // 0: the layer's colour 2
  EXPECT_EQ(IsColorMasked(e.get()), 0) << "the mask is not switched on";

  // Byte 0 of the mask is the on/off switch; the bytes set earlier have no effect until it is set.
  SetColorMask(0, 1);
  EXPECT_EQ(IsColorMasked(e.get()), 1);
  // PassColorMask also returns 1 for this hidden entity, so its 1 must not be read as "shown".
  EXPECT_EQ(PassColorMask(e.get()), 1);
  // Colour 3 is not masked, and one shown primitive is enough to keep the whole entity visible.
  AddPrimitive(e.get(), kKindParc, {{0, 3, 0}});
  EXPECT_EQ(IsColorMasked(e.get()), 0);

  // The entity's own colour decides for the primitives of colour 0.
  DisplayMasksEntityPtr own = NewEntityOnLayer(3);
  const int32_t color = 3;
  // The entity's colour 3 takes precedence over the layer's masked colour 2, so the line stays
  // visible until 3 is masked as well.
  ASSERT_EQ(AddSubrecords(own.get(), kKindColor, {&color}), 0);
  AddPrimitive(own.get(), kKindPline, {{0, 0, 0}});
  EXPECT_EQ(IsColorMasked(own.get()), 0);
  SetColorMask(3, 1);
  EXPECT_EQ(IsColorMasked(own.get()), 1);
}

TEST_F(displayMasks, LineTypeAndWidthMasksReadTheirOwnByte) {
  CurrentStore().LayerDefaultStyle[1] = LayerStyle(1, 7, 9);
  DisplayMasksEntityPtr e = NewEntityOnLayer(1);
  const int32_t style = Style(0, 4);  // the layer's type 7, own width 4
  ASSERT_EQ(AddSubrecords(e.get(), kKindStyle, {&style}), 0);
  AddPrimitive(e.get(), kKindPline, {{0, 0, Style(5, 0)}});  // type 5, the entity's width 4
  AddPrimitive(e.get(), kKindPline, {{0, 0, Style(0, 6)}});  // the entity's type 7, width 6

  SetLineTypeMask(0, 1);
  SetLineTypeMask(5, 1);
  // Type 5 is masked, but the second line resolves to type 7 through the entity's zero type byte
  // and the layer, so the entity still shows.
  EXPECT_EQ(IsLineTypeMasked(e.get()), 0);
  SetLineTypeMask(7, 1);
  EXPECT_EQ(IsLineTypeMasked(e.get()), 1);
  EXPECT_EQ(PassLineTypeMask(e.get()), 1);

  SetLineWidthMask(0, 1);
  SetLineWidthMask(4, 1);
  EXPECT_EQ(IsLineWidthMasked(e.get()), 0);
  SetLineWidthMask(6, 1);
  EXPECT_EQ(IsLineWidthMasked(e.get()), 1);
  EXPECT_EQ(PassLineWidthMask(e.get()), 1);
  // The lines resolve to widths 4 and 6. With 6 unmasked again the entity shows, and masking 9
  // changes nothing because the entity's own width 4 comes before the layer's.
  SetLineWidthMask(9, 1);  // the layer's width is not used here
  SetLineWidthMask(6, 0);
  EXPECT_EQ(IsLineWidthMasked(e.get()), 0);
}

// The two-section solids carry an attribute block for each end section;
// each must be hidden too. Offsets from the record layouts.
TEST_F(displayMasks, TwoSectionSolidsAreHiddenOnlyWithBothSections) {
  struct Case {
    int32_t kind;
    int32_t size;
    int sectionA, sectionB;
  } cases[] = {
      {kKindSline2, 248, 32, 128},      {kKindScircle2, 288, 32, 152},    {kKindSarc2, 304, 32, 160},
      {kKindSrectangle2, 344, 56, 176}, {kKindSfan2, 336, 48, 184},       {kKindSpolygon2, 288, 32, 152},
      {kKindSrectcircle, 272, 32, 152}, {kKindSrectangle8, 536, 56, 176},
  };
  SetLineWidthMask(0, 1);
  SetLineWidthMask(2, 1);
  SetColorMask(0, 1);
  SetColorMask(2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The section offsets hold for this record size; a changed layout should fail here first and
    // not as a puzzling mask result below.
    ASSERT_EQ(GetSubrecordKindSize(c.kind), c.size);
    // Pass -1 matches no block, so all three carry the masked 2 and the solid is hidden. Passes 0
    // to 2 give one block the unmasked 3, which must show the solid whichever block it is.
    for (int visible = -1; visible < 3; ++visible) {
      // Block `visible` carries width and colour 3 (shown), the others 2.
      auto value = [&](int block) { return block == visible ? 3 : 2; };
      DisplayMasksEntityPtr e = NewEntityOnLayer(1);
      AddPrimitive(e.get(), c.kind,
                   {{0, static_cast<uint16_t>(value(0)), Style(1, value(0))},
                    {c.sectionA, static_cast<uint16_t>(value(1)), Style(1, value(1))},
                    {c.sectionB, static_cast<uint16_t>(value(2)), Style(1, value(2))}});
      EXPECT_EQ(IsLineWidthMasked(e.get()), visible < 0 ? 1 : 0) << "shown block " << visible;
      EXPECT_EQ(IsColorMasked(e.get()), visible < 0 ? 1 : 0) << "shown block " << visible;
    }
  }
}

// The value 9 is not masked, yet the entity counts as hidden once the switch is on: these kinds
// are not examined, so nothing is found that would show it. A null entity reports 0 even with the
// switch on.
TEST_F(displayMasks, EntitiesWithoutListedPrimitivesAreHiddenWhileAMaskIsOn) {
  DisplayMasksEntityPtr e = NewEntityOnLayer(1);
  AddPrimitive(e.get(), kKindPpipe, {{0, 9, Style(9, 9)}});
  AddPrimitive(e.get(), kKindSpiral, {{0, 9, Style(9, 9)}});
  AddPrimitive(e.get(), kKindBrep, {{0, 9, Style(9, 9)}});
  AddPrimitive(e.get(), kKindSellipse2, {{0, 9, Style(9, 9)}});
  const double size = 1;
  ASSERT_EQ(AddSubrecords(e.get(), kKindSize, {&size}), 0);
  EXPECT_EQ(IsColorMasked(e.get()), 0);
  SetColorMask(0, 1);
  SetLineTypeMask(0, 1);
  SetLineWidthMask(0, 1);
  EXPECT_EQ(IsColorMasked(e.get()), 1);
  EXPECT_EQ(IsLineTypeMasked(e.get()), 1);
  EXPECT_EQ(IsLineWidthMasked(e.get()), 1);
  EXPECT_EQ(IsColorMasked(nullptr), 0);
  EXPECT_EQ(IsLineTypeMasked(nullptr), 0);
  EXPECT_EQ(IsLineWidthMasked(nullptr), 0);
}

TEST_F(displayMasks, ValuesOutsideTheMaskAreNeverHidden) {
  SetColorMask(0, 1);
  // Starts at 1 because byte 0 is the switch, set separately above. With all colours masked, a
  // result of 0 can come only from a value the mask does not cover.
  for (int v = 1; v < kColorHideMaskSize; ++v) SetColorMask(v, 1);
  struct Case {
    const char* what;
    bool hasColor;
    int32_t color;
    uint16_t primitive;
    int expected;
  } cases[] = {
      {"colour 299", false, 0, 299, 1},     {"colour 300", false, 0, 300, 0},
      {"colour 65535", false, 0, 65535, 0}, {"entity colour 500", true, 500, 0, 0},
      {"entity colour -3", true, -3, 0, 0}, {"no colour anywhere: 0 is the switch, not a colour", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayMasksEntityPtr e = NewEntityOnLayer(1);
    if (c.hasColor) {
      ASSERT_EQ(AddSubrecords(e.get(), kKindColor, {&c.color}), 0);
    }
    AddPrimitive(e.get(), kKindPline, {{0, c.primitive, 0}});
    EXPECT_EQ(IsColorMasked(e.get()), c.expected);
  }
}

TEST_F(displayMasks, SettersIgnoreIndexesOutsideTheirMask) {
  SetColorMask(300, 1);
  SetColorMask(-1, 1);
  SetLineTypeMask(45, 1);
  SetLineWidthMask(30, 1);
  // Scanning the whole arrays also catches a bad index that was folded onto a valid one, not just
  // a changed last element.
  for (uint8_t b : ColorHideMask) EXPECT_EQ(b, 0);
  for (uint8_t b : LineTypeHideMask) EXPECT_EQ(b, 0);
  for (uint8_t b : LineWidthHideMask) EXPECT_EQ(b, 0);
  SetColorMask(299, 1);
  SetLineTypeMask(44, 1);
  SetLineWidthMask(29, 1);
  EXPECT_EQ(ColorHideMask[299], 1);
  EXPECT_EQ(LineTypeHideMask[44], 1);
  EXPECT_EQ(LineWidthHideMask[29], 1);
}

// ---------------------------------------------------------------------------
// Marking the values in use.

TEST_F(displayMasks, MarkingClearsTheBytesOfTheValuesInUse) {
  CurrentStore().LayerDefaultStyle[2] = LayerStyle(7, 3, 4);
  DisplayMasksEntityPtr a = NewEntityOnLayer(2);
  // Colour 5 and type 2 are its own; the zero width byte resolves to the layer's 4.
  AddPrimitive(a.get(), kKindPline, {{0, 5, Style(2, 0)}});
  DisplayMasksEntityPtr b = NewEntityOnLayer(2);
  // The first block resolves wholly to the layer's 7, 3 and 4, and the third takes type 3 and
  // width 4 from it. The values 299, 44 and 29 are the last index of each mask.
  AddPrimitive(b.get(), kKindScircle2, {{0, 0, 0}, {32, 5, Style(44, 29)}, {152, 299, Style(0, 0)}});
  // Out-of-range values of a damaged record are left out.
  AddPrimitive(b.get(), kKindPline, {{0, 300, Style(45, 30)}});

  // Tables start at 1 throughout, and marking writes 0 for a value in use. Both entities mark the
  // same tables, so the result is the union of their values.
  std::vector<uint8_t> colors(kColorHideMaskSize, 1), types(kLineTypeHideMaskSize, 1),
      widths(kLineWidthHideMaskSize, 1);
  for (const Index* e : {a.get(), b.get()}) {
    EXPECT_EQ(MarkUsedColor(e, colors.data()), 1);
    EXPECT_EQ(MarkUsedLineType(e, types.data()), 1);
    EXPECT_EQ(MarkUsedLineWidth(e, widths.data()), 1);
  }
  auto cleared = [](const std::vector<uint8_t>& table) {
    std::vector<int> values;
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i] == 0) values.push_back(static_cast<int>(i));
    return values;
  };
  EXPECT_EQ(cleared(colors), (std::vector<int>{5, 7, 299}));
  EXPECT_EQ(cleared(types), (std::vector<int>{2, 3, 44}));
  EXPECT_EQ(cleared(widths), (std::vector<int>{4, 29}));
  EXPECT_EQ(MarkUsedColor(nullptr, colors.data()), 0);
}

TEST_F(displayMasks, ResetSwitchesEverythingOff) {
  CurrentStore().EntityMaskTable[1] = CurrentStore().LayerMaskTable[1] = CurrentStore().ModelDrawMaskTable[1] = 1;
  SetColorMask(0, 1);
  CurrentStore().LayerDefaultStyle[1] = 5;
  ResetEntitygeomLayer();
  // Index 1 is valid for these kinds, so 0 here means a cleared bit and not a rejected argument.
  EXPECT_EQ(TestMaskBit(kMaskKindEntity, 1, 1), 0);
  EXPECT_EQ(TestMaskBit(kMaskKindLayer, 1, 1), 0);
  EXPECT_EQ(TestMaskBit(kMaskKindModel, 1, 1), 0);
  EXPECT_EQ(ColorHideMask[0], 0);
  EXPECT_EQ(CurrentStore().LayerDefaultStyle[1], 0u);
}

}  // namespace
