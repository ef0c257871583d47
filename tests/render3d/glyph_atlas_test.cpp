// The glyph atlas of the 3D texts: glyph bitmaps as FreeType renders them,
// one id per face, size and glyph, packing without overlap, the capped
// glyph size, uploads of the changed rectangle only, and the layout of a
// glyph run (advance, wrap, line feed).
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "render3d/font_lookup.h"
#include "render3d/glyph_atlas.h"
#include "render3d/gpu_recording.h"
#include "render3d/layer_reset.h"

namespace {

// What FreeType itself renders for a glyph at a pixel size (the oracle).
struct Oracle {
  // Bearings in whole pixels, as FreeType gives them: `left` runs from the pen to the bitmap's
  // left edge, `top` from the baseline up to its first row. The zeros stay when rendering fails.
  int left = 0, top = 0;
  unsigned width = 0, rows = 0;
  std::vector<uint8_t> pixels;  // rows top first, `width` bytes each
};

// Opens its own library and face on the file and face index of the FontFace, so the expected
// pixels do not pass through the atlas. A failure returns an empty Oracle, not an error; for a
// glyph with pixels the caller's width check then fails.
Oracle Render(const FontFace& face, uint32_t glyphIndex, uint32_t pixels) {
  Oracle out;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return out;
  FT_Face ft = nullptr;
  if (FT_New_Face(library, face.File().c_str(), face.Index(), &ft) == 0) {
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(ft, 0, pixels);
    // FT_LOAD_NO_BITMAP passes over bitmaps embedded in the font, so the pixels come from the
    // outline. The byte comparison holds only while the atlas renders with the same hinting and
    // antialiasing.
    if (FT_Load_Glyph(ft, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& b = ft->glyph->bitmap;
      out.left = ft->glyph->bitmap_left;
      out.top = ft->glyph->bitmap_top;
      out.width = b.width;
      out.rows = b.rows;
      for (unsigned r = 0; r < b.rows; ++r) {
        // The pitch is a signed step between rows and can exceed the width by padding. The cast
        // keeps the product signed, and copying `width` bytes leaves the padding out.
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        out.pixels.insert(out.pixels.end(), row, row + b.width);
      }
    }
    // The rendered bitmap belongs to the face, so its pixels have to be copied before this.
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return out;
}

// The glyph's rectangle cut out of its page.
std::vector<uint8_t> Cut(const GlyphAtlas& atlas, const AtlasGlyph& g, uint32_t bytesPerPixel = 1, int channel = 0) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t>& page = atlas.PagePixels(g.page);
  for (uint32_t r = 0; r < g.height; ++r) {
    for (uint32_t c = 0; c < g.width; ++c) {
      // On a 128 pixel page, the second row of a glyph at x 3, y 2 starts at pixel (2 + 1) * 128 +
      // 3 = 387. At four bytes per pixel, its channel 2 is byte 387 * 4 + 2 = 1550.
      out.push_back(page[((g.y + r) * atlas.PageSize() + g.x + c) * bytesPerPixel + channel]);
    }
  }
  return out;
}

class GlyphAtlasTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    face_ = fonts_.Find("DejaVu Sans");
    // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
    // face_ unchecked.
    ASSERT_NE(face_, nullptr);
  }
  void TearDown() override { ResetRender3dLayer(); }

  FontCache fonts_;
  std::shared_ptr<FontFace> face_;
};

TEST_F(GlyphAtlasTest, GlyphSizeIsTheLargerSideCapped) {
  struct Case {
    double width, height, size;
  } cases[] = {
      {100, 200, 200}, {250, 100, 250}, {250, 500, 384}, {500, 10, 384}, {384, 384, 384}, {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GlyphSizeFor(c.width, c.height), c.size) << c.width << " " << c.height;
  EXPECT_EQ(GlyphAtlas::RasterPixels(100), 100u);
  EXPECT_EQ(GlyphAtlas::RasterPixels(384), 384u);
  EXPECT_EQ(GlyphAtlas::RasterPixels(1000), 384u);
  // Tiny cells still get readable pixels.
  EXPECT_EQ(GlyphAtlas::RasterPixels(2), 16u);
}

TEST_F(GlyphAtlasTest, GlyphsAreFreeTypesBitmaps) {
  for (GpuFormat format : {GpuFormat::kR8Unorm, GpuFormat::kR8G8B8A8Unorm}) {
    GlyphAtlas atlas(nullptr, 1024, format);
    const uint32_t bpp = format == GpuFormat::kR8Unorm ? 1 : 4;
    struct Case {
      char32_t c;
      double size;
    } cases[] = {{U'A', 100}, {U'g', 100}, {U'g', 37}, {U'W', 384}, {U'x', 8}};
    for (const Case& c : cases) {
      const uint32_t glyphIndex = face_->GlyphIndex(c.c);
      const uint32_t id = atlas.GlyphId(*face_, c.size, glyphIndex, false);
      ASSERT_NE(id, GlyphAtlas::kNoGlyph);
      const AtlasGlyph* g = atlas.Glyph(id);
      ASSERT_NE(g, nullptr);
      const uint32_t pixels = GlyphAtlas::RasterPixels(c.size);
      const Oracle o = Render(*face_, glyphIndex, pixels);
      ASSERT_EQ(g->width, o.width);
      ASSERT_EQ(g->height, o.rows);
      // Metrics are in units of the requested size. Were size 8 rendered at 16 pixels, the scale
      // would be 0.5 and a bearing of 6 pixels would be reported as 3.
      const double scale = c.size / pixels;
      EXPECT_FLOAT_EQ(g->scale, static_cast<float>(scale));
      EXPECT_FLOAT_EQ(g->left, static_cast<float>(o.left * scale));
      EXPECT_FLOAT_EQ(g->top, static_cast<float>(o.top * scale));
      // In the four-byte format each channel has to repeat the same coverage, alpha included.
      for (uint32_t channel = 0; channel < bpp; ++channel) EXPECT_EQ(Cut(atlas, *g, bpp, channel), o.pixels);
    }
  }
}

TEST_F(GlyphAtlasTest, OneIdPerFaceSizeAndGlyph) {
  GlyphAtlas atlas(nullptr);
  const uint32_t a = face_->GlyphIndex(U'A');
  const uint32_t b = face_->GlyphIndex(U'B');
  // Without new glyphs, an unknown glyph has no id.
  EXPECT_EQ(atlas.GlyphId(*face_, 100, a, true), GlyphAtlas::kNoGlyph);
  // This call makes the glyph, and the next two have to find it whichever way the last argument
  // stands. Another glyph, another size and another face add three more, which gives the count of
  // 4 below.
  const uint32_t idA = atlas.GlyphId(*face_, 100, a, false);
  EXPECT_EQ(atlas.GlyphId(*face_, 100, a, true), idA);
  EXPECT_EQ(atlas.GlyphId(*face_, 100, a, false), idA);
  EXPECT_NE(atlas.GlyphId(*face_, 100, b, false), idA);
  EXPECT_NE(atlas.GlyphId(*face_, 120, a, false), idA);
  std::shared_ptr<FontFace> serif = fonts_.Find("DejaVu Serif");
  ASSERT_NE(serif, nullptr);
  // Glyph indices belong to one face, so the letter is looked up again in the serif.
  EXPECT_NE(atlas.GlyphId(*serif, 100, serif->GlyphIndex(U'A'), false), idA);
  EXPECT_EQ(atlas.GlyphCount(), 4u);
  EXPECT_EQ(atlas.Glyph(GlyphAtlas::kNoGlyph), nullptr);

  // A space has an id but nothing to draw.
  const uint32_t space = atlas.GlyphId(*face_, 100, face_->GlyphIndex(U' '), false);
  ASSERT_NE(space, GlyphAtlas::kNoGlyph);
  // Width 0 with a valid id lets a caller tell an empty glyph from a refused one.
  EXPECT_EQ(atlas.Glyph(space)->width, 0u);

  atlas.Clear();
  EXPECT_EQ(atlas.GlyphCount(), 0u);
  EXPECT_EQ(atlas.PageCount(), 0u);
  EXPECT_EQ(atlas.GlyphId(*face_, 100, a, true), GlyphAtlas::kNoGlyph);
}

TEST_F(GlyphAtlasTest, PackedGlyphsNeitherOverlapNorLeaveTheirPage) {
  // A small page fills up and the glyphs go on to new pages.
  GlyphAtlas atlas(nullptr, 128);
  std::vector<AtlasGlyph> glyphs;
  for (char32_t c = U'A'; c <= U'Z'; ++c) {
    const uint32_t id = atlas.GlyphId(*face_, 40, face_->GlyphIndex(c), false);
    ASSERT_NE(id, GlyphAtlas::kNoGlyph);
    // Copied, so the checks below do not depend on pointers staying valid while more glyphs are
    // added.
    glyphs.push_back(*atlas.Glyph(id));
  }
  EXPECT_GT(atlas.PageCount(), 1u);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasGlyph& g = glyphs[i];
    EXPECT_LE(g.x + g.width, 128u);
    EXPECT_LE(g.y + g.height, 128u);
    for (size_t j = i + 1; j < glyphs.size(); ++j) {
      const AtlasGlyph& h = glyphs[j];
      // Rectangles on different pages may share coordinates.
      if (g.page != h.page) continue;
      // Touching edges count as apart: x 0 with width 10 and x 10 give 10 <= 10.
      const bool apart = g.x + g.width <= h.x || h.x + h.width <= g.x || g.y + g.height <= h.y || h.y + h.height <= g.y;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
  // A glyph bigger than a page is refused.
  GlyphAtlas tiny(nullptr, 32);
  EXPECT_EQ(tiny.GlyphId(*face_, 200, face_->GlyphIndex(U'W'), false), GlyphAtlas::kNoGlyph);
}

TEST_F(GlyphAtlasTest, FlushUploadsNewPagesWholeAndThenOnlyTheChangedRectangle) {
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  ASSERT_TRUE(GpuSucceeded(factory.CreateDevice(GpuDriverType::kHardware, &device)));
  GpuContext* context = device->ImmediateContext();
  GlyphAtlas atlas(device.get(), 256);

  const uint32_t a = atlas.GlyphId(*face_, 60, face_->GlyphIndex(U'A'), false);
  uint32_t x, y, w, h;
  ASSERT_TRUE(atlas.PageDirty(0, &x, &y, &w, &h));
  // Adding a glyph touches just the page's pixels in memory; the texture is made by Flush.
  EXPECT_EQ(atlas.PageTexture(0), nullptr);
  atlas.Flush(context);
  auto* texture = dynamic_cast<RecordingTexture2D*>(atlas.PageTexture(0));
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(atlas.PageView(0), nullptr);
  EXPECT_EQ(texture->desc.format, GpuFormat::kR8Unorm);
  EXPECT_EQ(texture->desc.width, 256u);
  EXPECT_EQ(texture->desc.bindFlags, static_cast<uint32_t>(kGpuBindShaderResource));
  EXPECT_EQ(texture->bytes, atlas.PagePixels(0));
  EXPECT_FALSE(atlas.PageDirty(0, &x, &y, &w, &h));
  // The bytes match without a region upload in the log, so a new page gets its pixels when its
  // texture is created.
  EXPECT_TRUE(factory.LogLines("UpdateTextureRegion").empty());

  // Two more glyphs: one upload of the rectangle around both.
  factory.ClearLog();
  const uint32_t b = atlas.GlyphId(*face_, 60, face_->GlyphIndex(U'B'), false);
  const uint32_t c = atlas.GlyphId(*face_, 60, face_->GlyphIndex(U'C'), false);
  ASSERT_TRUE(atlas.PageDirty(0, &x, &y, &w, &h));
  const AtlasGlyph& gb = *atlas.Glyph(b);
  const AtlasGlyph& gc = *atlas.Glyph(c);
  // The dirty rectangle is the union of both glyphs. With B at x 40, 36 wide, and C at x 76, 38
  // wide, it would start at 40 and end at 114.
  EXPECT_EQ(x, std::min(gb.x, gc.x));
  EXPECT_EQ(y, std::min(gb.y, gc.y));
  EXPECT_EQ(x + w, std::max(gb.x + gb.width, gc.x + gc.width));
  EXPECT_EQ(y + h, std::max(gb.y + gb.height, gc.y + gc.height));
  EXPECT_GT(gb.x, atlas.Glyph(a)->x);
  atlas.Flush(context);
  EXPECT_EQ(factory.LogLines("UpdateTextureRegion").size(), 1u);
  // Reads through the pointer taken after the first flush, so the page has to keep its texture and
  // update it in place.
  EXPECT_EQ(texture->bytes, atlas.PagePixels(0));
  // Nothing new: nothing uploaded.
  factory.ClearLog();
  atlas.Flush(context);
  EXPECT_TRUE(factory.LogLines("UpdateTextureRegion").empty());
}

TEST_F(GlyphAtlasTest, FailedPageTextureIsMadeAtTheNextFlush) {
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  ASSERT_TRUE(GpuSucceeded(factory.CreateDevice(GpuDriverType::kHardware, &device)));
  GlyphAtlas atlas(device.get(), 256);
  atlas.GlyphId(*face_, 60, face_->GlyphIndex(U'A'), false);
  factory.FailCreation("texture", 1);
  atlas.Flush(device->ImmediateContext());
  EXPECT_EQ(atlas.PageView(0), nullptr);
  // No glyph was added in between, so the retry has to come from the missing texture itself.
  atlas.Flush(device->ImmediateContext());
  auto* texture = dynamic_cast<RecordingTexture2D*>(atlas.PageTexture(0));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->bytes, atlas.PagePixels(0));
}

TEST(GlyphRunLayoutTest, AdvanceWrapAndLineFeed) {
  struct Case {
    const char32_t* text;
    double advance, wrap, step;
    // Holds one entry per placed glyph; line feeds have none, so it can be shorter than the text.
    std::vector<std::pair<double, double>> pens;  // from the start point
  } cases[] = {
      // One character per cell: the pen wraps after every character.
      {U"A", 10, 10, 20, {{0, 0}}},
      {U"AB", 10, 10, 20, {{0, 0}, {0, 20}}},
      // A wider line holds three cells.
      {U"ABCD", 10, 30, 20, {{0, 0}, {10, 0}, {20, 0}, {0, 20}}},
      // A line feed places nothing and starts a line (after the wrap).
      {U"A\nB", 10, 10, 20, {{0, 0}, {0, 40}}},
      {U"A\nB", 10, 30, 20, {{0, 0}, {0, 20}}},
      {U"\n", 10, 10, 20, {}},
  };
  // The two "A\nB" cases differ in the wrap. At width 10 the pen wraps after A to y 20 and the
  // line feed moves on to 40; at width 30 there is no wrap, so B lands at y 20.
  for (const Case& c : cases) {
    std::u32string text(c.text);
    std::vector<uint32_t> ids;
    // Each id is the character's position, so the check of atlasId below shows that ids stay
    // matched to the text across a skipped line feed.
    for (size_t i = 0; i < text.size(); ++i) ids.push_back(static_cast<uint32_t>(i));
    GlyphRunLayout layout;
    // A start away from zero shows that a wrap returns to startX and not to 0: the D of "ABCD"
    // lands at (5, 13).
    layout.startX = 5;
    layout.startY = -7;
    layout.advance = c.advance;
    layout.wrapWidth = c.wrap;
    layout.lineStep = c.step;
    std::vector<PlacedGlyph> placed = LayoutGlyphRun(text, ids, layout);
    // Fatal, because the loop below indexes both vectors with k.
    ASSERT_EQ(placed.size(), c.pens.size());
    size_t k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == U'\n') continue;
      EXPECT_DOUBLE_EQ(placed[k].x, 5 + c.pens[k].first);
      EXPECT_DOUBLE_EQ(placed[k].y, -7 + c.pens[k].second);
      EXPECT_EQ(placed[k].atlasId, i);
      ++k;
    }
  }
}

}  // namespace
