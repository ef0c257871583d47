#pragma once
// Glyphs of the 3D view's texts: rasterised by FreeType, packed into atlas
// pages (textures of the GPU layer), and laid out as runs.
//
// Glyph space is the one the texts are laid out in: one em is the glyph
// size, x to the right, y downwards, the pen on the baseline.
//
// The atlas keeps a CPU copy of every page and the rectangle changed since
// the last upload; Flush uploads those rectangles, so glyphs cached while a
// text chain is laid out reach the GPU with one upload per page.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "render3d/gpu.h"

class FontFace;

// The largest glyph size: bigger characters are drawn from glyphs of this
// size, scaled to their cell.
constexpr double kMaxGlyphSize = 384;

// The size a character's glyphs are cached and drawn at: the larger of its
// width and height, at most kMaxGlyphSize.
double GlyphSizeFor(double width, double height);

// One glyph in the atlas.
struct AtlasGlyph {
  uint32_t page = 0;
  uint32_t x = 0;  // its pixels in the page (width 0: nothing to draw)
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float left = 0;   // glyph units from the pen to the bitmap's left edge
  float top = 0;    // glyph units from the baseline up to the bitmap's top edge
  float scale = 1;  // glyph units per pixel
};

class GlyphAtlas {
 public:
  static constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;

  // `device` makes the page textures (null: CPU pages only). `format` is
  // kR8Unorm (coverage) or kR8G8B8A8Unorm (coverage in every channel).
  explicit GlyphAtlas(GpuDevice* device, uint32_t pageSize = 1024, GpuFormat format = GpuFormat::kR8Unorm);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  ~GlyphAtlas();

  // The atlas id of a glyph of a face at a size; a glyph not cached yet is
  // rasterised and packed unless `noNewGlyphs`. kNoGlyph when it is not
  // cached (noNewGlyphs) or cannot be rasterised or packed.
  uint32_t GlyphId(const FontFace& face, double size, uint32_t glyphIndex, bool noNewGlyphs);
  // Null for kNoGlyph and unknown ids.
  const AtlasGlyph* Glyph(uint32_t id) const;
  size_t GlyphCount() const { return glyphs_.size(); }

  // Makes missing page textures and uploads the changed rectangles; a
  // failed texture creation leaves the page to the next flush.
  void Flush(GpuContext* context);
  // Forgets every glyph and page.
  void Clear();

  uint32_t PageSize() const { return pageSize_; }
  size_t PageCount() const { return pages_.size(); }
  GpuFormat Format() const { return format_; }
  // Null before the page's first flush (or without a device).
  GpuTexture2D* PageTexture(uint32_t page) const;
  GpuShaderResourceView* PageView(uint32_t page) const;
  // The CPU copy (rows top first, PageSize() pixels each).
  const std::vector<uint8_t>& PagePixels(uint32_t page) const;
  // The changed rectangle not uploaded yet; false when there is none.
  bool PageDirty(uint32_t page, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;

  // The pixel em glyphs of a size are rasterised at (glyph units per pixel
  // = size / this).
  static uint32_t RasterPixels(double size);

 private:
  struct Page;
  bool Pack(uint32_t width, uint32_t height, uint32_t* page, uint32_t* x, uint32_t* y);

  GpuDevice* device_;
  uint32_t pageSize_;
  GpuFormat format_;
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<AtlasGlyph> glyphs_;
  std::map<std::tuple<std::string, double, uint32_t>, uint32_t> ids_;
};

// The layout values of a glyph run.
struct GlyphRunLayout {
  double startX = 0;
  double startY = 0;
  double advance = 0;    // pen step per character
  double wrapWidth = 0;  // a line wraps when the next character would pass it
  double lineStep = 0;   // baseline step per line
};

// One glyph placed by the layout: its pen position and atlas id.
struct PlacedGlyph {
  double x = 0;
  double y = 0;
  uint32_t atlasId = GlyphAtlas::kNoGlyph;
};

// Lays out a run: `atlasIds` holds one id per code point. A line feed (10)
// places nothing and starts a new line; every other code point is placed at
// the pen, which then moves by the advance and wraps to a new line when the
// next character would pass the wrap width.
std::vector<PlacedGlyph> LayoutGlyphRun(const std::u32string& codePoints, const std::vector<uint32_t>& atlasIds,
                                        const GlyphRunLayout& layout);
