// Texts of the 3D window on the recording back end: the fallback face for
// missing faces and characters (a missing face looked up once), the capped
// glyph size, blank texts, the placement of plain texts in their cell and
// of billboard texts at their anchors, colours, and clip planes (none for
// texts that are never clipped). Glyph geometry is checked against
// FreeType's own metrics.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "render3d/font_lookup.h"
#include "render3d/glyph_atlas.h"
#include "render3d/gpu_gl.h"
#include "render3d/gpu_recording.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"

namespace {

// One object plays both roles: it is the window's host and hands itself out as the present target.
// Both size queries must agree, here on 320 by 240.
class TextHost : public RenderWindowHost, public GpuPresentTarget {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = 320, *bottom = 240;
  }
  GpuPresentTarget* PresentTarget() override { return this; }
  void ClientSize(int* width, int* height) const override { *width = 320, *height = 240; }
  bool IsOccluded() const override { return false; }
};

// Mirrors the text vertex byte for byte, because Vertices() copies raw buffer bytes into it: 12
// bytes of position, 8 of texture coordinates and 4 of colour make 24. The bindings test compares
// this size with the stride of the draw.
struct Vertex {
  float position[3];
  float texCoord[2];
  uint32_t colour;
};

using Vec3 = std::array<double, 3>;

// A glyph's box as FreeType puts it at a pixel size (the oracle).
struct GlyphBox {
  // Top is measured upwards from the baseline to the first row, so the bottom edge is top minus
  // rows, which is negative for letters that hang below the line.
  double left = 0, top = 0, width = 0, rows = 0;
};

// Opens its own library and face on the file and index the window's face reports, so the result
// owes nothing to the atlas. Any failure yields the all-zero box, so a caller should check that
// rows is above zero before relying on it.
GlyphBox FreeTypeBox(const FontFace& face, char32_t c, uint32_t pixels) {
  GlyphBox box;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return box;
  FT_Face ft = nullptr;
  if (FT_New_Face(library, face.File().c_str(), face.Index(), &ft) == 0) {
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(ft, 0, pixels);
    if (FT_Load_Char(ft, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) == 0) {
      box = {static_cast<double>(ft->glyph->bitmap_left), static_cast<double>(ft->glyph->bitmap_top),
             static_cast<double>(ft->glyph->bitmap.width), static_cast<double>(ft->glyph->bitmap.rows)};
    }
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(library);
  return box;
}

// The text is allocated with new, and the tests hang it on an entity or a billboard without
// deleting it themselves. xDir is the writing direction and yDir the up direction of the cell; the
// coordinates are narrowed from double to float here.
RenderText* MakeText(const std::string& cp932, const std::string& face, double width, double height,
                     Vec3 position = {0, 0, 0}, Vec3 xDir = {1, 0, 0}, Vec3 yDir = {0, 1, 0}, uint32_t colour = 5) {
  auto* t = new RenderText();
  t->text = cp932;
  t->face = face;
  t->width = width;
  t->height = height;
  t->colour = colour;
  for (int k = 0; k < 3; ++k) {
    t->position[k] = static_cast<float>(position[k]);
    t->xDirection[k] = static_cast<float>(xDir[k]);
    t->yDirection[k] = static_cast<float>(yDir[k]);
  }
  return t;
}

// Links texts into a chain in the given order.
RenderText* RenderTextChain(std::vector<RenderText*> texts) {
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
  // vector.
  for (size_t i = 0; i + 1 < texts.size(); ++i) texts[i]->next = texts[i + 1];
  return texts.empty() ? nullptr : texts.front();
}

// Every vertex lies on one of the corners and every corner has a vertex.
void ExpectCorners(const std::vector<Vertex>& vertices, const std::vector<Vec3>& corners, const char* what) {
  // One glyph is a quad of two triangles, so six vertices share four corners. Matching in both
  // directions leaves the vertex order free but still catches a collapsed quad. The assertion
  // leaves only this helper; the calling test runs on.
  ASSERT_EQ(vertices.size(), 6u) << what;
  auto near = [](const float* p, const Vec3& c) {
    for (int k = 0; k < 3; ++k) {
      // The tolerance is one thousandth of the coordinate but at least 0.001, to allow for float
      // rounding: 0.3 at a coordinate of 300, 0.001 at 0.
      if (std::fabs(p[k] - c[k]) > 1e-3 * std::max(1.0, std::fabs(c[k]))) return false;
    }
    return true;
  };
  for (const Vertex& v : vertices) {
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const Vec3& c) { return near(v.position, c); }))
        << what << ": (" << v.position[0] << ", " << v.position[1] << ", " << v.position[2] << ")";
  }
  for (const Vec3& c : corners) {
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [&](const Vertex& v) { return near(v.position, c); }))
        << what << ": corner (" << c[0] << ", " << c[1] << ", " << c[2] << ") missing";
  }
}

// The point reached from p by going a along x and b along y; the expected corners are built with
// it.
Vec3 Along(const Vec3& p, double a, const Vec3& x, double b, const Vec3& y) {
  return {p[0] + a * x[0] + b * y[0], p[1] + a * x[1] + b * y[1], p[2] + a * x[2] + b * y[2]};
}

class RenderTextTest : public testing::Test {
 protected:
  // The recorders are installed and the host is set before CreateDevice, so that the device and
  // its objects are made through the recording factory. The log is cleared last, so a test sees
  // only its own calls.
  void SetUp() override {
    ResetRender3dLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetGpuFactory(&factory_);
    window_ = std::make_unique<CRenderWndD3D>(&db_, &property_);
    window_->SetHost(&host_);
    ASSERT_TRUE(window_->CreateDevice());
    ASSERT_NE(window_->TextAtlas(), nullptr);
    // With both view angles at zero the view looks level along +y, which is what the billboard
    // test's right and up vectors rely on.
    property_.View().direction = 0;
    property_.View().elevation = 0;
    window_->SetViewMatrices();
    factory_.ClearLog();
  }
  // The window goes first, while the factory its objects came from is still installed. The global
  // factory pointer is then cleared, because factory_ dies with the fixture and the pointer would
  // otherwise dangle.
  void TearDown() override {
    window_.reset();
    SetGpuFactory(nullptr);
    messages_.reset();
    ResetRender3dLayer();
  }

  // Without a billboard the entity's own text chain is drawn; with one, that billboard's chain is.
  void Draw(RenderEntity& entity, RenderBillboard* billboard = nullptr, int noClip = 0, float alpha = 1.0f) {
    RenderDrawState state;
    state.alpha = alpha;
    state.unlit = 1;
    window_->DrawTexts(window_->Context(), state, entity, billboard, noClip);
  }

  // The draws of the text program (its constants sit in slot 7).
  std::vector<RecordedDraw> TextDraws() const {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : factory_.Draws()) {
      if (d.vsConstantBuffers[7]) out.push_back(d);
    }
    return out;
  }

  // The vertices of a text draw (its buffer holds the last upload).
  static std::vector<Vertex> Vertices(const RecordedDraw& draw) {
    // If the buffer is not a recording one or holds too few bytes, the vertices stay zero and the
    // caller's comparisons fail, instead of memory being read past the end. As the buffer keeps
    // only its latest contents, clear the log and draw once before reading vertices.
    const auto* buffer = dynamic_cast<const RecordingBuffer*>(draw.vertexBuffer);
    std::vector<Vertex> out(draw.count);
    if (buffer && buffer->bytes.size() >= draw.count * sizeof(Vertex)) {
      std::memcpy(out.data(), buffer->bytes.data(), draw.count * sizeof(Vertex));
    }
    return out;
  }

  // The glyph of a character in the window's atlas (cached glyphs only).
  bool Cached(const FontFace& face, double size, char32_t c) {
    // The last argument restricts the query to glyphs already present, so asking does not add the
    // glyph and turn a miss into a hit.
    return window_->TextAtlas()->GlyphId(face, size, face.GlyphIndex(c), true) != GlyphAtlas::kNoGlyph;
  }

  std::unique_ptr<RecordingMessages> messages_;
  RecordingGpuFactory factory_;
  TextHost host_;
  Database db_;
  RenderProperty property_;
  // Declared last so that it is destroyed first, should TearDown not have released it: it holds
  // pointers to the members above.
  std::unique_ptr<CRenderWndD3D> window_;
};

TEST_F(RenderTextTest, FailedTextObjectsStopWithABox) {
  struct Case {
    const char* kind;
    const char* box;
  } cases[] = {
      {"compile", "CreateTextProgram Error."},      {"vs", "CreateTextProgram Error."},
      {"layout", "CreateTextProgram Error."},       {"ps", "CreateTextProgram Error."},
      {"buffer", "CreateTextResources Error."},     {"sampler", "CreateTextResources Error."},
      {"rasterizer", "CreateTextResources Error."},
  };
  for (const Case& c : cases) {
    // SetUp has already created the text objects, so they are released first; each case then has
    // to create them again and meets the injected failure.
    window_->ReleaseTextObjects();
    messages_->Clear();
    factory_.FailCreation(c.kind, 1);
    EXPECT_FALSE(GpuSucceeded(window_->CreateTextFont())) << c.kind;
    // Cleared at once so that the failure cannot carry over into the next case or into the final
    // creation, which must succeed.
    factory_.ClearFailures();
    ASSERT_EQ(messages_->Boxes().size(), 1u) << c.kind;
    EXPECT_EQ(messages_->Boxes()[0].caption, "Shading");
    EXPECT_EQ(messages_->Boxes()[0].text, c.box) << c.kind;
    // Without text objects, texts are not drawn.
    EXPECT_EQ(window_->TextAtlas(), nullptr);
    RenderEntity entity;
    entity.texts = MakeText("A", "DejaVu Sans", 100, 100);
    factory_.ClearLog();
    Draw(entity);
    EXPECT_TRUE(factory_.Draws().empty());
  }
  // After the last failure the same call works without another release, so a failed attempt must
  // not block a later one.
  EXPECT_TRUE(GpuSucceeded(window_->CreateTextFont()));
  EXPECT_NE(window_->TextAtlas(), nullptr);
}

TEST_F(RenderTextTest, UninstalledFaceIsLookedUpOnceAndDrawnInTheFallbackFace) {
  std::shared_ptr<FontFace> fallback = window_->FindFont(FallbackFaceName());
  if (!fallback) GTEST_SKIP() << "no face for the fallback name";
  // Counted after the fallback face has been found, so that its own lookup is not part of the
  // difference.
  const size_t lookups = window_->TextFonts()->SystemLookups();
  RenderEntity entity;
  entity.texts =
      RenderTextChain({MakeText("A", "Vamo No Such Face", 100, 100), MakeText("B", "Vamo No Such Face", 100, 100)});
  Draw(entity);
  Draw(entity);
  // Two texts drawn twice ask for the missing face four times, yet the count may rise by one only:
  // the failed lookup has to be remembered.
  EXPECT_EQ(window_->TextFonts()->SystemLookups(), lookups + 1);
  std::vector<RecordedDraw> draws = TextDraws();
  // One draw for each of the two Draw calls: both texts share it, and two glyphs of six vertices
  // make 12.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].count, 12u);
  EXPECT_TRUE(Cached(*fallback, 100, U'A'));
  EXPECT_TRUE(Cached(*fallback, 100, U'B'));
}

TEST_F(RenderTextTest, CharacterTheFaceLacksComesFromTheFallbackFace) {
  std::shared_ptr<FontFace> fallback = window_->FindFont(FallbackFaceName());
  if (!fallback || !fallback->HasCharacter(U'\u3042')) GTEST_SKIP() << "no Japanese fallback face";
  std::shared_ptr<FontFace> latin = window_->FindFont("DejaVu Sans");
  ASSERT_NE(latin, nullptr);
  // The test means something only if the Latin face lacks the character and the fallback has it;
  // the fallback's side was checked above with a skip.
  ASSERT_FALSE(latin->HasCharacter(U'\u3042'));
  RenderEntity entity;
  entity.texts = RenderTextChain({MakeText(Jp("あ"), "DejaVu Sans", 100, 100), MakeText("A", "DejaVu Sans", 100, 100)});
  Draw(entity);
  EXPECT_TRUE(Cached(*fallback, 100, U'\u3042'));
  // The Latin character stays in its own face.
  EXPECT_TRUE(Cached(*latin, 100, U'A'));
  // The fallback works per character, not per text chain: one missing character must not pull the
  // "A" out of its own face.
  EXPECT_FALSE(Cached(*fallback, 100, U'A'));
  ASSERT_EQ(TextDraws().size(), 1u);
  EXPECT_EQ(TextDraws()[0].count, 12u);
}

TEST_F(RenderTextTest, PlainTextsFillTheirCell) {
  std::shared_ptr<FontFace> face = window_->FindFont("DejaVu Sans");
  ASSERT_NE(face, nullptr);
  struct Case {
    const char* what;
    double width, height;
    Vec3 position, xDir, yDir;
    double glyphSize;
  } cases[] = {
      {"upright", 60, 100, {10, 20, 30}, {1, 0, 0}, {0, 1, 0}, 100},
      {"turned and standing", 50, 80, {-5, 7, 300}, {0, 1, 0}, {0, 0, -1}, 80},
      // Height 500: glyphs of size 384, scaled to the cell.
      {"height 500", 250, 500, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 384},
  };
  for (const Case& c : cases) {
    factory_.ClearLog();
    RenderEntity entity;
    entity.texts = MakeText("g", "DejaVu Sans", c.width, c.height, c.position, c.xDir, c.yDir);
    Draw(entity);
    std::vector<RecordedDraw> draws = TextDraws();
    ASSERT_EQ(draws.size(), 1u) << c.what;
    EXPECT_TRUE(Cached(*face, c.glyphSize, U'g')) << c.what;
    // Above the cap, the glyph must be cached at 384 only. An entry at the full height would mean
    // the cap was bypassed.
    if (c.height > kMaxGlyphSize) {
      EXPECT_FALSE(Cached(*face, c.height, U'g'));
    }

    // Glyph units to the cell: x by width / size along the writing
    // direction, y by height / size along the up direction; the baseline
    // sits the face's descent (of the capped height) above the position.
    const double u = c.glyphSize;
    // The atlas may rasterise at a pixel size other than the glyph size, so the FreeType box is
    // taken at that pixel size and s converts its pixels back into glyph units.
    const uint32_t pixels = GlyphAtlas::RasterPixels(u);
    const double s = u / pixels;
    const GlyphBox box = FreeTypeBox(*face, U'g', pixels);
    // Rejects the all-zero box of a failed FreeType call, which would otherwise give meaningless
    // corners.
    ASSERT_GT(box.rows, 0) << c.what;
    const double descent = std::min(c.height, kMaxGlyphSize) * face->DescentRatio();
    // For the cell of 250 by 500, u is 384, so sx is about 0.651 and sy about 1.302. The descent
    // is 384 times the ratio before scaling and 500 times the ratio after it, so the baseline
    // still fits the full cell height.
    const double sx = c.width / u, sy = c.height / u;
    const double x0 = box.left * s * sx, x1 = (box.left + box.width) * s * sx;
    const double yTop = (descent + box.top * s) * sy, yBottom = (descent + (box.top - box.rows) * s) * sy;
    ExpectCorners(Vertices(draws[0]),
                  {Along(c.position, x0, c.xDir, yTop, c.yDir), Along(c.position, x1, c.xDir, yTop, c.yDir),
                   Along(c.position, x0, c.xDir, yBottom, c.yDir), Along(c.position, x1, c.xDir, yBottom, c.yDir)},
                  c.what);
  }
}

TEST_F(RenderTextTest, BillboardTextsSitAtTheirOwnAnchors) {
  std::shared_ptr<FontFace> face = window_->FindFont("DejaVu Sans");
  ASSERT_NE(face, nullptr);
  RenderEntity entity;
  auto* first = new RenderBillboard();
  auto* second = new RenderBillboard();
  first->next = second;
  // Both billboards hang on the entity as a chain, but each is passed to Draw by itself, so a draw
  // must contain the glyph of that one alone.
  entity.billboards = first;
  const Vec3 anchors[2] = {{100, 200, -300}, {-50, 0, 10}};
  RenderBillboard* boards[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) boards[i]->anchor[k] = static_cast<float>(anchors[i][k]);
    boards[i]->texts = MakeText("A", "DejaVu Sans", 100, 100, {5, 0, 0});
  }
  // Taken at 100 pixels for a text of size 100, so one bitmap pixel is one unit and no further
  // scaling is applied.
  const GlyphBox box = FreeTypeBox(*face, U'A', 100);
  const double descent = 100 * face->DescentRatio();
  for (int i = 0; i < 2; ++i) {
    factory_.ClearLog();
    Draw(entity, boards[i]);
    std::vector<RecordedDraw> draws = TextDraws();
    ASSERT_EQ(draws.size(), 1u);
    // Looking along +y from level: the billboard's x runs along render x,
    // its y up (render -z); glyphs at their own size, from the text's
    // position in the billboard's plane.
    const Vec3 right{1, 0, 0}, up{0, 0, -1};
    // The 5 is the text's own x position, added in the billboard's plane before the anchor. For
    // the first billboard the glyph's left edge lands at render x 105 plus the bitmap's left
    // bearing, and its top at z -300 minus yTop.
    const double x0 = 5 + box.left, x1 = x0 + box.width;
    const double yTop = descent + box.top, yBottom = yTop - box.rows;
    ExpectCorners(Vertices(draws[0]),
                  {Along(anchors[i], x0, right, yTop, up), Along(anchors[i], x1, right, yTop, up),
                   Along(anchors[i], x0, right, yBottom, up), Along(anchors[i], x1, right, yBottom, up)},
                  i == 0 ? "first billboard" : "second billboard");
  }
  // The entity's own (empty) chain draws nothing.
  factory_.ClearLog();
  // With no billboard passed, the texts of the linked billboards must not be drawn in place of the
  // empty chain.
  Draw(entity);
  EXPECT_TRUE(TextDraws().empty());
}

TEST_F(RenderTextTest, BlankTextsDrawNothing) {
  for (const std::string& blank : {std::string(""), std::string(" "), std::string(Jp("　")), std::string("\n")}) {
    factory_.ClearLog();
    RenderEntity entity;
    entity.texts = MakeText(blank, "DejaVu Sans", 100, 100);
    Draw(entity);
    EXPECT_TRUE(TextDraws().empty()) << "'" << SjisToUtf8(blank) << "'";
  }
  // The atlas is shared by the four passes above, so a count of zero shows that none of the blanks
  // left a glyph behind.
  EXPECT_EQ(window_->TextAtlas()->GlyphCount(), 0u);
  // Beside a character, a space adds nothing.
  RenderEntity entity;
  entity.texts = RenderTextChain({MakeText(" ", "DejaVu Sans", 100, 100), MakeText("A", "DejaVu Sans", 100, 100)});
  Draw(entity);
  ASSERT_EQ(TextDraws().size(), 1u);
  EXPECT_EQ(TextDraws()[0].count, 6u);
}

TEST_F(RenderTextTest, ColourAlphaAndBindings) {
  // Gives layer 3 a palette index that differs from the explicit text colour, so the two sources
  // of colour can be told apart.
  db_.SetLayerColor(3, 9);
  ASSERT_EQ(db_.GetLayerColor(3), 9);
  // Colour 5 is used directly as palette index, while colour 0 falls back to the layer's colour,
  // index 9 here. The alpha byte is truncated, not rounded: 0.5 * 255 = 127.5 gives 127.
  struct Case {
    uint32_t colour;
    float alpha;
    int paletteIndex;
    uint32_t alphaByte;
  } cases[] = {{5, 1.0f, 5, 255}, {5, 0.5f, 5, 127}, {0, 1.0f, 9, 255}};
  for (const Case& c : cases) {
    factory_.ClearLog();
    RenderEntity entity;
    entity.layer = 3;
    entity.texts = MakeText("A", "DejaVu Sans", 100, 100, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, c.colour);
    Draw(entity, nullptr, 0, c.alpha);
    std::vector<RecordedDraw> draws = TextDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The palette colour supplies the low 24 bits; its own top byte is dropped and replaced by the
    // alpha.
    const uint32_t expected = (ColorPalette::GetRenderColor(c.paletteIndex) & 0xFFFFFF) | c.alphaByte << 24;
    for (const Vertex& v : Vertices(draws[0])) EXPECT_EQ(v.colour, expected) << c.colour << " " << c.alpha;
    // Glyph edges are blended; the atlas page is the texture sampled.
    ASSERT_TRUE(draws[0].blend.has_value());
    EXPECT_TRUE(draws[0].blend->blendEnable);
    EXPECT_EQ(draws[0].shaderResources[0], window_->TextAtlas()->PageView(0));
    EXPECT_NE(draws[0].samplers[0], nullptr);
    EXPECT_EQ(draws[0].vertexStride, sizeof(Vertex));
    // The opaque pass gets its unblended state back.
    EXPECT_EQ(factory_.LogLines("OMSetBlendState").back(), "OMSetBlendState null");
  }
  // Glyphs are solid and seen from both sides, also in wireframe display.
  property_.fillMode = 0;
  factory_.ClearLog();
  RenderEntity entity;
  entity.texts = MakeText("A", "DejaVu Sans", 100, 100);
  Draw(entity);
  ASSERT_EQ(TextDraws().size(), 1u);
  ASSERT_TRUE(TextDraws()[0].rasterizer.has_value());
  EXPECT_EQ(TextDraws()[0].rasterizer->fill, GpuFillMode::kSolid);
  EXPECT_EQ(TextDraws()[0].rasterizer->cull, GpuCullMode::kNone);
}

TEST_F(RenderTextTest, ClipPlanesUnlessTheTextIsNeverClipped) {
  RenderClipPlaneRecord record;
  // A plane through x = 1 with its normal along x; the remaining components keep the record's
  // defaults.
  record.point[0] = 1;
  record.normal[0] = 1;
  window_->SetClipPlanes(&record, 1);
  ASSERT_EQ(window_->ClipPlaneList().size(), 1u);
  // The expected values come from the window's stored plane, not from the record, so the test
  // checks the upload and not how a point and normal become four numbers.
  const auto plane = window_->ClipPlaneList()[0];
  for (int noClip : {0, 1}) {
    factory_.ClearLog();
    RenderEntity entity;
    entity.texts = MakeText("A", "DejaVu Sans", 100, 100);
    Draw(entity, nullptr, noClip);
    std::vector<RecordedDraw> draws = TextDraws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<uint8_t>& constants = draws[0].vsConstants[7];
    // The size is asserted first because the copy below reads bytes 80 to 207 of this block.
    ASSERT_EQ(constants.size(), 272u);
    // Transform (64 bytes), clip rectangle (16), then the eight planes.
    float planes[8][4];
    std::memcpy(planes, constants.data() + 80, sizeof(planes));
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 4; ++k) {
        // A clipped text carries the one plane in slot 0 and zeros in the other seven. For a text
        // that is never clipped all eight must be zero, even though the window still has its
        // plane.
        const float expected = (noClip == 0 && i == 0) ? plane[k] : 0.0f;
        EXPECT_EQ(planes[i][k], expected) << "noClip " << noClip << " plane " << i;
      }
    }
  }
}

// The window with its render target open to the picture test.
class PictureWnd : public CRenderWndD3D {
 public:
  using CRenderWndD3D::CRenderWndD3D;
  GpuRenderTargetView* Target() const { return m_renderTargetView.get(); }
  GpuDepthStencilView* Depth() const { return m_depthView.get(); }
};

// The square picture matters: with an aspect ratio of 1 the same scale serves for x and y in the
// projection worked out below.
class PictureHost : public TextHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = kSize, *bottom = kSize;
  }
  void ClientSize(int* width, int* height) const override { *width = kSize, *height = kSize; }
  static constexpr int kSize = 256;
};

// On OpenGL: a billboard "L" seen straight on shows upright (stem on the
// left, foot at the bottom) where the projection puts it, in its colour;
// FreeType's own bitmap says which pixels are ink.
TEST(RenderTextPictureTest, GlyphShowsUprightInItsColour) {
  ResetRender3dLayer();
  std::string error;
  std::unique_ptr<GlGpuFactory> factory = GlGpuFactory::Offscreen(&error);
  // Skipping here is harmless to later tests, since the global factory has not been set yet.
  if (!factory) GTEST_SKIP() << "no OpenGL 4.5 here: " << error;
  SetGpuFactory(factory.get());
  {
    // The window lives in this inner block so that it is destroyed before the factory is
    // uninstalled and freed.
    PictureHost host;
    Database db;
    RenderProperty property;
    RenderViewProperty& view = property.View();
    view.eye[0] = view.eye[1] = view.eye[2] = 0;
    view.direction = 0;
    view.elevation = 0;
    PictureWnd window(&db, &property);
    window.SetHost(&host);
    ASSERT_TRUE(window.CreateDevice());
    window.SetViewMatrices();
    GpuContext* context = window.Context();
    window.SetAlpha(context, 1.0f);
    window.SetRasterizer(context, 1);

    // Yellow has full red and green but no blue, so the pixel checks can tell the text's colour
    // from white as well as from the black background.
    ColorPalette::SetRenderColor(20, MakeRenderColor(255, 255, 0));
    RenderDrawState state;
    const double distance = 1000;
    // A first chain makes the atlas page, so the "L" reaches it as a
    // changed rectangle.
    RenderEntity first;
    first.texts = MakeText("AW", "DejaVu Sans", 100, 100, {0, distance, 0}, {1, 0, 0}, {0, 0, -1}, 20);
    window.DrawTexts(context, state, first, nullptr, 0);
    ASSERT_EQ(window.TextAtlas()->PageCount(), 1u);

    const float black[4] = {0, 0, 0, 1};
    // Wipes the first chain from both colour and depth, so only the "L" can put ink into the
    // picture.
    context->ClearRenderTargetView(window.Target(), black);
    context->ClearDepthStencilView(window.Depth(), kGpuClearDepth, 1.0f, 0);
    RenderEntity entity;
    auto* board = new RenderBillboard();
    entity.billboards = board;
    board->anchor[1] = static_cast<float>(distance);
    const double penX = -100, penY = -120;
    // At size 384 the glyph is right at the cap and is drawn unscaled, so a pixel of the oracle
    // bitmap equals one unit in the billboard's plane. The pen offset brings the large letter
    // roughly to the middle of the view.
    board->texts = MakeText("L", "DejaVu Sans", 384, 384, {penX, penY, 0}, {1, 0, 0}, {0, 1, 0}, 20);
    window.DrawTexts(context, state, entity, board, 0);
    context->Flush();

    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(GpuSucceeded(window.SwapChain()->ReadBack(&rgba, &width, &height)));
    ASSERT_EQ(width, static_cast<uint32_t>(PictureHost::kSize));
    ASSERT_EQ(height, static_cast<uint32_t>(PictureHost::kSize));

    std::shared_ptr<FontFace> face = window.FindFont("DejaVu Sans");
    ASSERT_NE(face, nullptr);
    // The oracle bitmap at 384 pixels (one pixel per glyph unit).
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_New_Face(library, face->File().c_str(), face->Index(), &ft), 0);
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    FT_Set_Pixel_Sizes(ft, 0, 384);
    ASSERT_EQ(FT_Load_Char(ft, U'L', FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
    // This refers to memory inside the face's glyph slot, so the face and library must stay open
    // until the last ink() call.
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    const double left = ft->glyph->bitmap_left, top = ft->glyph->bitmap_top;
    // Coordinates beyond the bitmap are clamped, so a neighbourhood that reaches over an edge
    // reads the edge pixel again. Rows are stepped by pitch, which may be larger than the width.
    auto ink = [&](int col, int row) {
      col = std::clamp(col, 0, static_cast<int>(bitmap.width) - 1);
      row = std::clamp(row, 0, static_cast<int>(bitmap.rows) - 1);
      return bitmap.buffer[row * bitmap.pitch + col];
    };
    // Billboard point to picture pixel: the view looks along +y from the
    // origin, the billboard's x to the right and its y up.
    const double yScale = 1.0 / std::tan(RenderViewProperty::s_fFovY * 0.017453292 / 2);
    const double baseline = penY + 384 * face->DescentRatio();
    int checkedInk = 0, checkedEmpty = 0;
    for (int gy = 1; gy < 10; ++gy) {
      for (int gx = 1; gx < 10; ++gx) {
        // Samples the bitmap at tenths of its width and height, leaving out the border: 81 points
        // in all.
        const int col = static_cast<int>(bitmap.width * gx / 10), row = static_cast<int>(bitmap.rows * gy / 10);
        // Only points well inside or well outside the ink.
        bool allInk = true, noInk = true;
        // Looks at 49 pixels within 12 of the point. Points near an outline are mixed and get
        // skipped, because smoothing and scaling make their colour in the picture uncertain.
        for (int d = -12; d <= 12; d += 4) {
          for (int e = -12; e <= 12; e += 4) {
            allInk = allInk && ink(col + d, row + e) == 255;
            noInk = noInk && ink(col + d, row + e) == 0;
          }
        }
        if (!allInk && !noInk) continue;
        // The half moves to the pixel's centre. Rows count downwards while the billboard's y runs
        // up, so the row is subtracted from the top edge.
        const double bx = penX + left + col + 0.5, by = baseline + top - row - 0.5;
        // Maps -1..1 to 0..256, so a point at bx = 0 falls on column 128. The next line turns y
        // over, because row 0 of the read-back is the top of the picture.
        const double px = (bx * yScale / distance + 1) / 2 * PictureHost::kSize;
        const double py = (1 - by * yScale / distance) / 2 * PictureHost::kSize;
        const uint8_t* pixel = &rgba[(static_cast<size_t>(py) * width + static_cast<size_t>(px)) * 4];
        if (allInk) {
          ++checkedInk;
          // The limits leave some room for filtering and rounding instead of demanding exactly 255
          // or 0.
          EXPECT_GT(pixel[0], 200) << gx << "," << gy;
          EXPECT_GT(pixel[1], 200) << gx << "," << gy;
          EXPECT_LT(pixel[2], 50) << gx << "," << gy;
        } else {
          ++checkedEmpty;
          EXPECT_LT(pixel[0], 30) << gx << "," << gy;
          EXPECT_LT(pixel[1], 30) << gx << "," << gy;
        }
      }
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
    // Guards against an empty pass: if nearly all points were skipped as mixed, the loop would
    // have proved nothing.
    EXPECT_GT(checkedInk, 3);
    EXPECT_GT(checkedEmpty, 10);
  }
  // The global pointer is cleared before the local factory is destroyed at the end of the test.
  SetGpuFactory(nullptr);
  ResetRender3dLayer();
}

}  // namespace
