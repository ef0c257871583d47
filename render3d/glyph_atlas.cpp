/*
 * Rasterises glyphs into shared pages and places them in lines. GlyphId renders a glyph on first
 * use, lets Pack find room, copies the coverage into the page's CPU pixels and widens its changed
 * rectangle; Flush later carries those pixels to the GPU. Ids are positions in one list of glyphs
 * and hold until Clear. LayoutGlyphRun is independent of the pages and pairs ids with positions,
 * so new glyphs need a Flush before they are drawn.
 */
#include "render3d/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render3d/font_lookup.h"

double GlyphSizeFor(double width, double height) { return std::min(std::max(width, height), kMaxGlyphSize); }

uint32_t GlyphAtlas::RasterPixels(double size) {
  // Tiny cells still get glyphs that read well when the view zooms in; the
  // quads keep the glyph size, only the pixels per unit change.
  constexpr double kMinPixels = 16;
  // A glyph of size 5 is rendered at 16 pixels; its scale of 5/16 = 0.3125 units per pixel brings
  // it back to size.
  double pixels = std::round(std::clamp(size, kMinPixels, kMaxGlyphSize));
  return static_cast<uint32_t>(pixels);
}

// One page: its CPU copy, the shelf the packer fills, the changed
// rectangle and the GPU texture.
struct GlyphAtlas::Page {
  // Rows from the top, pageSize_ pixels each without gaps, 1 or 4 bytes per pixel.
  std::vector<uint8_t> pixels;
  uint32_t shelfX = 0;       // next free x on the current shelf
  uint32_t shelfY = 0;       // top of the current shelf
  uint32_t shelfHeight = 0;  // tallest glyph on it
  bool dirty = false;
  // The end values are exclusive. The rectangle has a meaning just while `dirty` is set.
  uint32_t dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
  std::unique_ptr<GpuTexture2D> texture;
  std::unique_ptr<GpuShaderResourceView> view;
};

namespace {

uint32_t BytesPerPixel(GpuFormat format) { return format == GpuFormat::kR8G8B8A8Unorm ? 4 : 1; }

// Space kept between glyphs, so linear filtering never reads a neighbour.
constexpr uint32_t kPadding = 1;

}  // namespace

GlyphAtlas::GlyphAtlas(GpuDevice* device, uint32_t pageSize, GpuFormat format)
    : device_(device), pageSize_(pageSize), format_(format) {}

GlyphAtlas::~GlyphAtlas() = default;

// Fills shelves from left to right and top to bottom, with the padding on the left and top of a
// glyph. A first glyph of 10 x 12 lands at (1, 1) and leaves shelfX 11 and shelfHeight 13; the
// next starts at x = 12, and the next shelf has its top at 13.
bool GlyphAtlas::Pack(uint32_t width, uint32_t height, uint32_t* page, uint32_t* x, uint32_t* y) {
  // A glyph too large for an empty page is refused here. That is why the fresh page below needs no
  // test of its own.
  if (width + kPadding > pageSize_ || height + kPadding > pageSize_) return false;
  // Not a pure test: it moves the page on to a new shelf when the width does not fit. That is
  // harmless when the height then fails, because just the last page is ever packed and a fresh one
  // takes its place.
  auto fits = [&](Page& p) {
    if (p.shelfX + width + kPadding > pageSize_) {
      // A new shelf below the current one.
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    return p.shelfY + height + kPadding <= pageSize_;
  };
  if (pages_.empty() || !fits(*pages_.back())) {
    auto fresh = std::make_unique<Page>();
    fresh->pixels.assign(static_cast<size_t>(pageSize_) * pageSize_ * BytesPerPixel(format_), 0);
    pages_.push_back(std::move(fresh));
  }
  Page& p = *pages_.back();
  *page = static_cast<uint32_t>(pages_.size() - 1);
  *x = p.shelfX + kPadding;
  *y = p.shelfY + kPadding;
  p.shelfX += width + kPadding;
  p.shelfHeight = std::max(p.shelfHeight, height + kPadding);
  return true;
}

uint32_t GlyphAtlas::GlyphId(const FontFace& face, double size, uint32_t glyphIndex, bool noNewGlyphs) {
  // The key holds the exact size, not the pixel size: two small sizes may both be rendered at 16
  // pixels but need different scales.
  auto key = std::make_tuple(face.Key(), size, glyphIndex);
  auto found = ids_.find(key);
  if (found != ids_.end()) return found->second;
  // With noNewGlyphs this is a pure lookup. The negated comparison also turns away NaN. Failures
  // are not stored, so a later call tries again.
  if (noNewGlyphs || !face.Face() || !(size > 0)) return kNoGlyph;

  FT_Face ft = face.Face();
  uint32_t pixels = RasterPixels(size);
  if (FT_Set_Pixel_Sizes(ft, 0, pixels) != 0) return kNoGlyph;
  // Embedded bitmaps are left out so that the outline is rendered, which gives the 8-bit grey
  // coverage the copy below expects.
  if (FT_Load_Glyph(ft, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return kNoGlyph;
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return kNoGlyph;
  const FT_Bitmap& bitmap = ft->glyph->bitmap;

  AtlasGlyph glyph;
  glyph.scale = static_cast<float>(size / pixels);
  // The bearings come in raster pixels and are converted to the units of `size`.
  glyph.left = static_cast<float>(ft->glyph->bitmap_left * size / pixels);
  glyph.top = static_cast<float>(ft->glyph->bitmap_top * size / pixels);
  // A glyph without pixels, such as a blank, takes no room in a page but still gets an id, so it
  // is not rendered again.
  if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    if (!Pack(bitmap.width, bitmap.rows, &glyph.page, &glyph.x, &glyph.y)) return kNoGlyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.rows;
    Page& page = *pages_[glyph.page];
    uint32_t bpp = BytesPerPixel(format_);
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
      // The pitch is the distance between rows in bytes. It can exceed the width and is signed,
      // hence the signed offset.
      const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      uint8_t* dst = page.pixels.data() + (static_cast<size_t>(glyph.y + row) * pageSize_ + glyph.x) * bpp;
      if (bpp == 1) {
        std::memcpy(dst, src, bitmap.width);
      } else {
        // With four bytes per pixel the coverage goes into all four channels.
        for (uint32_t col = 0; col < bitmap.width; ++col) std::memset(dst + col * 4, src[col], 4);
      }
    }
    uint32_t x1 = glyph.x + glyph.width, y1 = glyph.y + glyph.height;
    if (!page.dirty) {
      page.dirty = true;
      page.dirtyX0 = glyph.x;
      page.dirtyY0 = glyph.y;
      page.dirtyX1 = x1;
      page.dirtyY1 = y1;
    } else {
      // The rectangle grows to enclose old and new glyphs: x from 1 to 11 joined with x from 12 to
      // 20 gives 1 to 20.
      page.dirtyX0 = std::min(page.dirtyX0, glyph.x);
      page.dirtyY0 = std::min(page.dirtyY0, glyph.y);
      page.dirtyX1 = std::max(page.dirtyX1, x1);
      page.dirtyY1 = std::max(page.dirtyY1, y1);
    }
  }
  uint32_t id = static_cast<uint32_t>(glyphs_.size());
  glyphs_.push_back(glyph);
  ids_.emplace(std::move(key), id);
  return id;
}

// The pointer must not be kept across Clear, which empties the list.
const AtlasGlyph* GlyphAtlas::Glyph(uint32_t id) const { return id < glyphs_.size() ? &glyphs_[id] : nullptr; }

void GlyphAtlas::Flush(GpuContext* context) {
  uint32_t bpp = BytesPerPixel(format_);
  for (auto& page : pages_) {
    if (!page->texture) {
      // Without a device the atlas works on its CPU pixels alone, and the pages stay marked as
      // changed.
      if (!device_) continue;
      // A new page goes up whole with its texture.
      GpuTextureDesc desc;
      desc.width = pageSize_;
      desc.height = pageSize_;
      desc.format = format_;
      desc.usage = GpuUsage::kDefault;
      desc.bindFlags = kGpuBindShaderResource;
      std::unique_ptr<GpuTexture2D> texture;
      std::unique_ptr<GpuShaderResourceView> view;
      if (!GpuSucceeded(device_->CreateTexture2D(desc, page->pixels.data(), &texture)) ||
          !GpuSucceeded(device_->CreateShaderResourceView(texture.get(), &view))) {
        // The page keeps no texture, so the next Flush tries again with the whole page.
        continue;
      }
      page->texture = std::move(texture);
      page->view = std::move(view);
      page->dirty = false;
      continue;
    }
    if (!page->dirty || !context) continue;
    // Points at the first changed pixel. The row pitch passed below is that of the whole page, so
    // the copy steps over the unchanged parts.
    const uint8_t* data = page->pixels.data() + (static_cast<size_t>(page->dirtyY0) * pageSize_ + page->dirtyX0) * bpp;
    context->UpdateTextureRegion(page->texture.get(), page->dirtyX0, page->dirtyY0, page->dirtyX1 - page->dirtyX0,
                                 page->dirtyY1 - page->dirtyY0, data, pageSize_ * bpp);
    page->dirty = false;
  }
}

// Ids handed out before are void afterwards and may be given to other glyphs, so callers have to
// ask for theirs again.
void GlyphAtlas::Clear() {
  pages_.clear();
  glyphs_.clear();
  ids_.clear();
}

GpuTexture2D* GlyphAtlas::PageTexture(uint32_t page) const {
  // Null as well for a page that no Flush has uploaded yet.
  return page < pages_.size() ? pages_[page]->texture.get() : nullptr;
}

GpuShaderResourceView* GlyphAtlas::PageView(uint32_t page) const {
  return page < pages_.size() ? pages_[page]->view.get() : nullptr;
}

const std::vector<uint8_t>& GlyphAtlas::PagePixels(uint32_t page) const {
  // Static, so the reference returned for an unknown page stays valid.
  static const std::vector<uint8_t> kNone;
  return page < pages_.size() ? pages_[page]->pixels : kNone;
}

bool GlyphAtlas::PageDirty(uint32_t page, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const {
  if (page >= pages_.size() || !pages_[page]->dirty) return false;
  const Page& p = *pages_[page];
  *x = p.dirtyX0;
  *y = p.dirtyY0;
  *width = p.dirtyX1 - p.dirtyX0;
  *height = p.dirtyY1 - p.dirtyY0;
  return true;
}

std::vector<PlacedGlyph> LayoutGlyphRun(const std::u32string& codePoints, const std::vector<uint32_t>& atlasIds,
                                        const GlyphRunLayout& layout) {
  std::vector<PlacedGlyph> out;
  double x = layout.startX;
  double y = layout.startY;
  for (size_t i = 0; i < codePoints.size(); ++i) {
    bool lineFeed = codePoints[i] == U'\n';
    if (!lineFeed) {
      PlacedGlyph placed;
      placed.x = x;
      placed.y = y;
      // The ids run parallel to the code points, line feeds included. A missing id still yields a
      // placed entry, so the output keeps its count and positions.
      placed.atlasId = i < atlasIds.size() ? atlasIds[i] : GlyphAtlas::kNoGlyph;
      out.push_back(placed);
    }
    x += layout.advance;
    // Breaks when the next cell would pass the wrap width. With advance 10 and width 25 the glyphs
    // stand at 0 and 10; then 20 + 10 exceeds 25 and the third starts a new line. The test follows
    // the placing, so a line takes at least one glyph even when the width is smaller than a cell.
    if ((x - layout.startX) + layout.advance > layout.wrapWidth || lineFeed) {
      x = layout.startX;
      y += layout.lineStep;
    }
  }
  return out;
}
