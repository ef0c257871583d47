// Texts of the 3D view: each RenderText is one character drawn with a
// TrueType face. Faces come from the window's font cache (fontconfig and
// FreeType, render3d/font_lookup.h), glyphs from its atlas
// (render3d/glyph_atlas.h). A text chain (an entity's own texts or one
// billboard's) becomes one vertex list of glyph quads in render
// coordinates, drawn by the text program after the atlas has been flushed:
// one upload per atlas page and one draw per page and chain.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "document/database.h"
#include "geometry/vector.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "render3d/font_lookup.h"
#include "render3d/glyph_atlas.h"
#include "render3d/render_matrix.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"

namespace {

// The included file has to be a string literal. As the array takes its size from it, sizeof less
// one gives the compiler the source length without the closing null.
const char kTextSource[] =
#include "render3d/shaders/text.glsl"
    ;

const char kTextCaption[] = "Shading";

// The constant buffer slot of the text program (b1..b6 are the model's).
constexpr uint32_t kTextConstantSlot = 7;

// One corner of a glyph quad.
struct TextVertex {
  float position[3];  // render coordinates
  float texCoord[2];  // in the atlas page
  uint32_t colour;    // 0xAABBGGRR
};
// 12 + 8 + 4 bytes. The offsets 0, 12 and 20 in kElements and the stride of the vertex buffer rest
// on this layout, so a new field has to change them too.
static_assert(sizeof(TextVertex) == 24);

// The text program's constants: transform, clip rectangle, eight planes,
// world (std140, matrices transposed).
struct TextConstants {
  float transform[16];
  float clipRect[4];
  float planes[8][4];
  float world[16];
};
// 64 + 16 + 128 + 64 bytes without padding; the order and sizes have to match the block in the
// shader source.
static_assert(sizeof(TextConstants) == 272);

// Whether a text draws nothing: empty, or nothing but white space.
bool IsBlank(const std::u32string& text) {
  // all_of is true for an empty range, which covers the empty text. U+3000 is the full-width space
  // of Japanese text.
  return std::all_of(text.begin(), text.end(), [](char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u3000';
  });
}

}  // namespace

// ---- The window's text objects ------------------------------------------------------

struct RenderTextObjects {
  // Declared first and so destroyed last, after the atlas whose glyphs are made from its faces.
  FontCache fonts;
  std::unique_ptr<GlyphAtlas> atlas;
  std::unique_ptr<GpuVertexShader> vertexShader;
  std::unique_ptr<GpuInputLayout> layout;
  std::unique_ptr<GpuPixelShader> pixelShader;
  std::unique_ptr<GpuBuffer> constants;
  std::unique_ptr<GpuSamplerState> sampler;
  std::unique_ptr<GpuRasterizerState> rasterizer;  // solid, both sides
  std::unique_ptr<GpuBuffer> vertices;             // grows to the longest chain
  uint32_t vertexCapacity = 0;                     // vertices the buffer holds
};

// The struct is complete only in this file, so its deletion has to be compiled here; elsewhere a
// smart pointer can hold it as an incomplete type.
void RenderTextObjectsDeleter::operator()(RenderTextObjects* objects) const { delete objects; }

namespace {

// The text program, its constants and its sampler; shows the box of the
// first failing step.
int32_t MakeTextProgram(GpuDevice& device, RenderTextObjects& text) {
  std::unique_ptr<GpuShaderCode> vertexCode, pixelCode;
  std::string errors;
  // Every step runs only if the one before succeeded, so hr keeps the first failure. The vertex
  // code has to live on until the input layout below is made from it.
  int32_t hr = device.CompileShader(kTextSource, sizeof(kTextSource) - 1, "text", "VS", "vs_4_0", &vertexCode, &errors);
  if (GpuSucceeded(hr)) hr = device.CreateVertexShader(*vertexCode, &text.vertexShader);
  if (GpuSucceeded(hr)) {
    static const GpuInputElement kElements[] = {
        {"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0},
        {"TEXCOORD", 0, GpuFormat::kR32G32Float, 0, 12},
        {"COLOR", 0, GpuFormat::kR8G8B8A8UnormAttr, 0, 20},
    };
    hr = device.CreateInputLayout(kElements, 3, *vertexCode, &text.layout);
  }
  if (GpuSucceeded(hr)) {
    hr = device.CompileShader(kTextSource, sizeof(kTextSource) - 1, "text", "PS", "ps_4_0", &pixelCode, &errors);
  }
  if (GpuSucceeded(hr)) hr = device.CreatePixelShader(*pixelCode, &text.pixelShader);
  // Returning here keeps a failed program from also raising the resource box at the end.
  if (!GpuSucceeded(hr)) {
    MBErrorO(kTextCaption, "CreateTextProgram Error.");
    return hr;
  }
  GpuBufferDesc constants;
  constants.byteWidth = sizeof(TextConstants);
  // Default usage, because DrawTexts replaces the whole block with UpdateSubresource instead of
  // mapping it.
  constants.usage = GpuUsage::kDefault;
  constants.bindFlags = kGpuBindConstantBuffer;
  hr = device.CreateBuffer(constants, nullptr, &text.constants);
  if (GpuSucceeded(hr)) {
    GpuSamplerDesc sampler;
    sampler.filter = GpuFilter::kLinear;
    sampler.clampToEdge = true;
    hr = device.CreateSamplerState(sampler, &text.sampler);
  }
  if (GpuSucceeded(hr)) {
    // Glyphs are solid whatever the display mode, and readable from behind.
    GpuRasterizerDesc rasterizer;
    rasterizer.fill = GpuFillMode::kSolid;
    rasterizer.cull = GpuCullMode::kNone;
    rasterizer.multisample = true;
    hr = device.CreateRasterizerState(rasterizer, &text.rasterizer);
  }
  if (!GpuSucceeded(hr)) MBErrorO(kTextCaption, "CreateTextResources Error.");
  return hr;
}

}  // namespace

// Builds everything in a local object and hands it to m_text only at the end. A failure on the way
// frees the parts and leaves m_text null, so the other text methods stay inactive and a later call
// can try again.
int32_t CRenderWndD3D::CreateTextFont() {
  if (m_text) return kGpuOk;
  if (!m_device) return kGpuFail;
  std::unique_ptr<RenderTextObjects, RenderTextObjectsDeleter> text(new RenderTextObjects());
  if (!text->fonts.IsReady()) {
    MBErrorO(kTextCaption, "CreateFontLibrary Error.");
    return kGpuFail;
  }
  int32_t hr = MakeTextProgram(*m_device, *text);
  if (!GpuSucceeded(hr)) return hr;
  if (!FontConfigReady()) {
    MBErrorO(kTextCaption, "GetFontConfiguration Error.");
    return kGpuFail;
  }
  text->atlas = std::make_unique<GlyphAtlas>(m_device.get());
  m_text = std::move(text);
  return kGpuOk;
}

// Pointers from TextFonts and TextAtlas die here. Afterwards DrawTexts draws nothing, FindFont
// returns null, and CreateTextFont can build the objects anew.
void CRenderWndD3D::ReleaseTextObjects() { m_text.reset(); }

FontCache* CRenderWndD3D::TextFonts() const { return m_text ? &m_text->fonts : nullptr; }

GlyphAtlas* CRenderWndD3D::TextAtlas() const { return m_text ? m_text->atlas.get() : nullptr; }

std::shared_ptr<FontFace> CRenderWndD3D::FindFont(const std::string& faceName) {
  if (!m_text) return nullptr;
  return m_text->fonts.Find(faceName);
}

// Works in two stages: first all texts of the chain are laid out into quads on the CPU, grouped by
// atlas page, then each page is uploaded and drawn. A text without a usable face or size is
// skipped and the rest go on.
void CRenderWndD3D::DrawTexts(GpuContext* context, RenderDrawState& state, RenderEntity& entity,
                              RenderBillboard* billboard, int noClip) {
  RenderText* chain = billboard ? billboard->texts : entity.texts;
  if (!chain || !context || !m_text || !m_text->atlas) return;
  RenderTextObjects& text = *m_text;

  TextConstants constants{};
  if (!noClip) {
    // With noClip the planes stay zero from the initialization above. The block has room for
    // eight; further planes are left out.
    const auto& planes = ClipPlaneList();
    for (size_t i = 0; i < planes.size() && i < 8; ++i) {
      for (int k = 0; k < 4; ++k) constants.planes[i][k] = planes[i][k];
    }
  }

  const std::string fallbackName = FallbackFaceName();
  // The clamp keeps the alpha within one byte before the shift. An alpha of 0.5 gives 127.5, cut
  // to 127, so the top byte becomes 0x7F.
  const double alphaByte = std::clamp(static_cast<double>(state.alpha), 0.0, 1.0) * 255;
  const uint32_t alphaBits = static_cast<uint32_t>(static_cast<int>(alphaByte)) << 24;
  const double pageSize = text.atlas->PageSize();
  const RenderMatrix flip = RenderScaling(1, -1, 1);
  // Glyph quads per atlas page.
  std::map<uint32_t, std::vector<TextVertex>> quads;

  for (RenderText* t = chain; t; t = t->next) {
    std::u32string codePoints = Cp932ToCodePoints(t->text);
    if (IsBlank(codePoints)) continue;

    int colourIndex = static_cast<int>(t->colour);
    // An index below 1 means that the text has no colour of its own and takes that of the entity's
    // layer, also when the text belongs to a billboard.
    if (colourIndex < 1 && Document()) colourIndex = Document()->GetLayerColor(static_cast<int>(entity.layer));
    const uint32_t colour = (ColorPalette::GetRenderColor(colourIndex) & 0x00FFFFFFu) | alphaBits;

    std::shared_ptr<FontFace> face = FindFont(t->face);
    if (!face) face = FindFont(fallbackName);
    if (!face) continue;
    // A character the face lacks comes from the fallback face.
    bool lacking =
        std::any_of(codePoints.begin(), codePoints.end(), [&](char32_t c) { return !face->HasCharacter(c); });
    // The whole text changes face, not just the lacking character, so one text never mixes two
    // faces.
    if (lacking) {
      face = FindFont(fallbackName);
      if (!face) continue;
    }

    const double size = GlyphSizeFor(t->width, t->height);
    // Written as a negation so that NaN is refused too; size is a divisor in the scaling below.
    if (!(size > 0)) continue;
    const double cellHeight = std::min(t->height, kMaxGlyphSize);
    GlyphRunLayout layout;
    layout.startX = t->position[0];
    // Glyph space has y down, hence the minus. With a cell height of 5, a descent ratio of 0.2 and
    // y = 20 the start is -21, which the flip turns into 21: the baseline lies 1 above the text's
    // position, leaving room for descenders.
    layout.startY = -(cellHeight * face->DescentRatio() + t->position[1]);
    layout.advance = t->width;
    layout.wrapWidth = t->width;
    layout.lineStep = t->height;

    std::vector<uint32_t> ids;
    ids.reserve(codePoints.size());
    for (char32_t c : codePoints) {
      // A line break gets a placeholder so that ids stays parallel to codePoints, as the layout
      // takes both. GlyphId may put new glyphs into the atlas, which is why a flush has to come
      // before drawing.
      ids.push_back(c == U'\n' ? GlyphAtlas::kNoGlyph : text.atlas->GlyphId(*face, size, face->GlyphIndex(c), false));
    }
    std::vector<PlacedGlyph> placed = LayoutGlyphRun(codePoints, ids, layout);

    // Glyph space (y down) to render coordinates.
    RenderMatrix world;
    if (billboard) {
      // A billboard's texts are placed by its anchor matrix alone; their own directions and the
      // width and height scaling are used only in the other branch.
      world = RenderMultiply(flip, RenderFromFloats(BillboardMatrix(billboard->anchor)));
    } else {
      const double px = t->position[0], py = t->position[1], pz = t->position[2];
      Point3d xDir{t->xDirection[0], t->xDirection[1], t->xDirection[2]};
      Point3d yDir{t->yDirection[0], t->yDirection[1], t->yDirection[2]};
      Point3d normal{};
      UnitCrossProduct(xDir, yDir, &normal);
      RenderMatrix basis = RenderIdentity();
      basis[0] = xDir.x, basis[1] = xDir.y, basis[2] = xDir.z;
      basis[4] = yDir.x, basis[5] = yDir.y, basis[6] = yDir.z;
      basis[8] = normal.x, basis[9] = normal.y, basis[10] = normal.z;
      // The factors apply from left to right: flip y, move the text's position to the origin,
      // scale from glyph size to the cell, turn into the text's directions, move back. The zero z
      // scale removes the -pz that the first move brings in; otherwise the glyphs would sit off
      // their plane along the normal.
      world = RenderMultiply(RenderMultiply(RenderMultiply(RenderMultiply(flip, RenderTranslation(-px, -py, -pz)),
                                                           RenderScaling(t->width / size, t->height / size, 0)),
                                            basis),
                             RenderTranslation(px, py, pz));
    }
    auto toWorld = [&](double gx, double gy, float out[3]) {
      // Points are row vectors with z = 0, so the third row of the matrix drops out and elements
      // 12 to 14 hold the translation.
      for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(gx * world[k] + gy * world[4 + k] + world[12 + k]);
    };

    for (const PlacedGlyph& p : placed) {
      const AtlasGlyph* glyph = text.atlas->Glyph(p.atlasId);
      // A glyph without pixels, such as a space, needs no quad.
      if (!glyph || glyph->width == 0 || glyph->height == 0) continue;
      const double x0 = p.x + glyph->left;
      // The glyph's top is measured upward from the baseline while y runs down, so it is
      // subtracted: a baseline at -21 and a top of 8 give -29, which the flip turns into 29, above
      // the baseline at 21.
      const double y0 = p.y - glyph->top;
      const double x1 = x0 + glyph->width * glyph->scale;
      const double y1 = y0 + glyph->height * glyph->scale;
      // pageSize is a double, so these divisions keep their fractions: x = 256 on a page of 1024
      // gives 0.25.
      const float u0 = static_cast<float>(glyph->x / pageSize), v0 = static_cast<float>(glyph->y / pageSize);
      const float u1 = static_cast<float>((glyph->x + glyph->width) / pageSize);
      const float v1 = static_cast<float>((glyph->y + glyph->height) / pageSize);
      TextVertex corners[4];
      toWorld(x0, y0, corners[0].position);
      toWorld(x1, y0, corners[1].position);
      toWorld(x0, y1, corners[2].position);
      toWorld(x1, y1, corners[3].position);
      corners[0].texCoord[0] = u0, corners[0].texCoord[1] = v0;
      corners[1].texCoord[0] = u1, corners[1].texCoord[1] = v0;
      corners[2].texCoord[0] = u0, corners[2].texCoord[1] = v1;
      corners[3].texCoord[0] = u1, corners[3].texCoord[1] = v1;
      for (TextVertex& corner : corners) corner.colour = colour;
      std::vector<TextVertex>& list = quads[glyph->page];
      // Two triangles that share the diagonal from corner 1 to corner 2, six vertices a glyph,
      // since the draw uses no index buffer.
      for (int index : {0, 1, 2, 1, 3, 2}) list.push_back(corners[index]);
    }
  }

  // The glyphs cached by this chain reach the atlas textures before it is
  // drawn.
  text.atlas->Flush(context);
  // Tested only after the flush, so that glyphs cached by a chain without visible quads reach the
  // textures as well.
  if (quads.empty()) return;

  const RenderMatrix transform = RenderMultiply(RenderFromFloats(ViewMatrix()), RenderFromFloats(ProjectionMatrix()));
  const RenderMatrixF transformT = RenderTransposedFloats(transform);
  // The quads are already in render coordinates, so the world matrix is the identity. This is what
  // lets texts with different directions share one draw.
  const RenderMatrixF worldT = RenderTransposedFloats(RenderIdentity());
  std::copy(transformT.begin(), transformT.end(), constants.transform);
  std::copy(worldT.begin(), worldT.end(), constants.world);
  context->UpdateSubresource(text.constants.get(), &constants);

  // Layout, topology, shaders, constants and sampler stay bound after this method, so the next
  // pass has to set its own. The depth state is not touched and remains the one the pass chose.
  context->IASetInputLayout(text.layout.get());
  context->IASetPrimitiveTopology(GpuTopology::kTriangleList);
  context->VSSetShader(text.vertexShader.get());
  context->PSSetShader(text.pixelShader.get());
  context->VSSetConstantBuffer(kTextConstantSlot, text.constants.get());
  context->PSSetSampler(0, text.sampler.get());
  context->RSSetState(text.rasterizer.get());
  // Glyph edges are blended whatever the pass; the pass's blending and
  // rasterizer state (no culling) come back afterwards.
  SetBlend(context, m_blendState.get());

  for (const auto& [page, list] : quads) {
    GpuShaderResourceView* view = text.atlas->PageView(page);
    if (!view || list.empty()) continue;
    const uint32_t count = static_cast<uint32_t>(list.size());
    // The buffer only grows, by doubling from at least 1536 vertices, or 256 glyphs: a list of
    // 2000 gets room for 3072. The old buffer is replaced only once the new one exists.
    if (!text.vertices || text.vertexCapacity < count) {
      uint32_t capacity = std::max<uint32_t>(text.vertexCapacity, 1536);
      while (capacity < count) capacity *= 2;
      GpuBufferDesc desc;
      desc.byteWidth = capacity * static_cast<uint32_t>(sizeof(TextVertex));
      desc.usage = GpuUsage::kDynamic;
      desc.bindFlags = kGpuBindVertexBuffer;
      desc.cpuAccessFlags = kGpuCpuWrite;
      std::unique_ptr<GpuBuffer> buffer;
      if (!GpuSucceeded(m_device->CreateBuffer(desc, nullptr, &buffer))) break;
      text.vertices = std::move(buffer);
      text.vertexCapacity = capacity;
    }
    void* data = nullptr;
    // Discarding gives the buffer fresh storage, so the one buffer can serve page after page
    // without disturbing draws already issued. A failure leaves the loop rather than the method,
    // because the states below still have to be restored.
    if (!GpuSucceeded(context->Map(text.vertices.get(), GpuMapMode::kWriteDiscard, &data)) || !data) break;
    std::memcpy(data, list.data(), list.size() * sizeof(TextVertex));
    context->Unmap(text.vertices.get());
    context->IASetVertexBuffer(0, text.vertices.get(), sizeof(TextVertex), 0);
    context->PSSetShaderResource(0, view);
    context->Draw(count, 0);
  }
  // m_alpha holds what SetAlpha last chose, so translucent passes get their blending back and
  // opaque ones get none. The fill mode follows the property again after the always solid glyphs.
  SetBlend(context, m_alpha < 1.0f ? m_blendState.get() : nullptr);
  SetRasterizer(context, 1);
}
