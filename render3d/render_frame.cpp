// One frame of the 3D window: the background cones, the opaque and
// translucent passes over the drawing's buffer managers and entities, the
// texts, the navigation guide, the present, and the overlay lines (centre
// mark, drag meter) the window system draws over the shown picture.
//
// Order of a frame: background; opaque mesh groups with their edge lines;
// the temporary transparent faces; opaque entity lines, faces and line
// groups, tool and section entities; edge lines of translucent layers;
// translucent mesh groups; translucent entity lines and line groups; opaque
// texts; translucent texts; guide; present; overlays.
//
// The mesh groups draw only the pieces that can show (render3d/
// render_cull.h); the picture is the one drawing every piece gives, but
// for the pieces only a few pixels large, which are drawn from their
// coarse stand-ins (render3d/render_stand_in.h).
#include <cmath>
#include <cstdint>
#include <vector>

#include "document/database.h"
#include "platform/color_palette.h"
#include "render3d/gpu_records.h"
#include "render3d/render_property.h"
#include "render3d/render_stand_in.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"

namespace {

constexpr double kFramePi = 3.14159265358979323846;
// The background and guide vertex: position, 4 bytes of padding, RGBA.
constexpr int kColorVertexFloats = 8;
constexpr uint32_t kColorVertexStride = kColorVertexFloats * sizeof(float);
constexpr int kConeTriangles = 32;
constexpr int kConeVertices = kConeTriangles * 3;  // 96 vertices, 3072 bytes
constexpr uint32_t kFrameMeshStride = 24;
constexpr uint32_t kPositionStride = 12;
// Hidden pieces of fewer triangles than this between two shown ones are
// drawn through rather than starting another draw.
constexpr int32_t kFrameCullGap = 64;
// Pieces whose screen box is at most this many pixels wide and high are
// drawn from their stand-ins: at that size a pipe's roundness shows in no
// pixel, and its triangles cost the frame far more than they give.
constexpr double kFrameStandInPixels = 4.0;
// Slim pieces (straight pipes) stand in while their section shows at most
// this wide: their six-sided stand-in is within a pixel's fraction of
// them.
constexpr double kFrameStandInSlimPixels = 3.0;

constexpr uint32_t kOverlayWhite = MakeRenderColor(255, 255, 255);
constexpr uint32_t kOverlayBlack = MakeRenderColor(0, 0, 0);
constexpr uint32_t kOverlayRed = MakeRenderColor(255, 0, 0);
constexpr uint32_t kOverlayBlue = MakeRenderColor(0, 0, 255);

struct Rgba {
  float r, g, b, a;
};

Rgba PaletteRgba(int number) {
  const uint32_t c = ColorPalette::GetRenderColor(number);
  return {RenderColorRed(c) / 255.0f, RenderColorGreen(c) / 255.0f, RenderColorBlue(c) / 255.0f, 1.0f};
}

void PutColorVertex(float* v, float x, float y, float z, const Rgba& colour) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = 0;
  v[4] = colour.r;
  v[5] = colour.g;
  v[6] = colour.b;
  v[7] = colour.a;
}

// The opacity of translucent layers; 0 when the translucent passes are off.
float TranslucentAlpha(const Database* drawing) {
  const int32_t alpha = drawing ? drawing->Shading().settings.alpha : ShadingSettings{}.alpha;
  return (255 - alpha) / 255.0f;
}

// Whether the line passes draw anything of the entity (DrawEntity does
// nothing for the others).
bool FrameEntityDraws(const RenderEntity& entity) {
  return entity.gpuFaces || entity.texts || entity.gpuLines || entity.lines || entity.billboards;
}

// The view's own layer flags decide, those of its drawing.
bool ShownGroup(const RenderProperty& view, int32_t sheet, int32_t layer, int translucent) {
  return RenderProperty::IsShowRenderSheet(sheet) && view.ShowsLayer(layer, translucent);
}

}  // namespace

// ---- The frame --------------------------------------------------------------------

bool CRenderWndD3D::Render() {
  if (!m_device || !m_context || !m_swapChain || !m_renderTargetView || !m_deviceReady || !m_ready || !m_property) {
    return false;
  }
  GpuContext* context = m_context;
  RenderProperty& property = *m_property;
  RenderViewProperty& view = property.View();

  if (view.navigationType == 2 && !view.naviViewInitialised) {
    float minimum[3];
    float maximum[3];
    GetAreaMinMax(minimum, maximum);
    view.InitNaviView(minimum, maximum, property.aspect);
    view.naviViewInitialised = 1;
  }

  // The host's framebuffer may have been bound by the window system since
  // the last frame: bind ours again.
  context->OMSetRenderTargets(m_renderTargetView.get(), m_depthView.get());
  const Rgba clear = PaletteRgba(kColorBackground);
  const float clearColour[4] = {clear.r, clear.g, clear.b, 1.0f};
  context->ClearRenderTargetView(m_renderTargetView.get(), clearColour);
  if (m_depthView) context->ClearDepthStencilView(m_depthView.get(), kGpuClearDepth, 1.0f, 0);

  SetDepthWrite(context);
  SetViewMatrices();
  if (m_viewCulling) {
    // Pixel centres decide only for filled triangles of one sample each.
    const bool filled = property.fillMode != 0 && m_sampleCount == 1 && m_sampleQuality == 0;
    m_cullView = MakeRenderCullView(m_viewMatrix, m_projectionMatrix, m_viewportWidth, m_viewportHeight, filled,
                                    m_clipMask != 0 ? m_clipPlanes : std::vector<std::array<float, 4>>{});
    m_cullView.standInPixels = m_levelOfDetail ? kFrameStandInPixels : 0.0;
    m_cullView.standInSlimPixels = m_levelOfDetail ? kFrameStandInSlimPixels : 0.0;
  }
  m_meshFrameCounts = {};
  DrawBackground();
  SetLights();

  // The passes of this frame share one gathering of the entities that
  // draw in the line passes (kept for later frames while it holds).
  m_inFrame = true;
  struct FrameEnd {
    CRenderWndD3D* window;
    ~FrameEnd() { window->m_inFrame = false; }
  } frameEnd{this};
  RenderDrawState state;
  const float translucentAlpha = TranslucentAlpha(Document());
  for (int phase = 0; phase < 2; ++phase) {
    SetAlpha(context, 1.0f);
    state.alpha = 1.0f;
    DrawMeshPass(context, state, 0, phase);
    if (phase == 0) {
      // The temporary transparent faces may have left blending on: the
      // opaque lines that follow write depth and must not blend.
      SetAlpha(context, 1.0f);
      state.alpha = 1.0f;
      DrawLinePass(context, state, 0, 0);
    }
    if (!m_simplifiedNow && property.transparencyMode == 1 && translucentAlpha > 0) {
      SetAlpha(context, translucentAlpha);
      state.alpha = translucentAlpha;
      DrawMeshPass(context, state, 1, phase);
      if (phase == 1) DrawLinePass(context, state, 0, 1);
    }
  }

  SetAlpha(context, 1.0f);
  state.alpha = 1.0f;
  DrawLinePass(context, state, 1, 0);
  if (!m_simplifiedNow && property.transparencyMode == 1 && translucentAlpha > 0) {
    SetAlpha(context, translucentAlpha);
    state.alpha = translucentAlpha;
    DrawLinePass(context, state, 1, 1);
  }

  if (property.guide) {
    int mode = 0;
    if (view.navigationType == 2) {
      mode = 2;
    } else if (view.navigationType == 1 || view.secondMode == 1) {
      mode = 1;
    }
    DrawGuide(mode);
  }

  // While recording, every frame goes into the video before it is shown.
  if (m_videoMode && !WriteVideoFrame()) return false;
  if (!Present()) return false;
  m_overlayLines.clear();
  if (RenderProperty::s_bDrawCenterMark) DrawCenterMark();
  if (RenderProperty::s_bDrawDragMater) DrawDragMeter();
  if (m_host) m_host->DrawOverlayLines(m_overlayLines);
  UpdateStatusXYZ();
  return true;
}

bool CRenderWndD3D::Repaint() {
  if (!m_swapChain || !m_deviceReady) return false;
  const bool shown = Present();
  if (shown) {
    m_overlayLines.clear();
    if (RenderProperty::s_bDrawCenterMark) DrawCenterMark();
    if (m_host) m_host->DrawOverlayLines(m_overlayLines);
  }
  return shown;
}

// ---- Passes -----------------------------------------------------------------------

void CRenderWndD3D::DrawMeshPass(GpuContext* context, RenderDrawState& state, int translucent, int phase) {
  // Front faces are culled in the two passes that draw mesh groups (opaque
  // phase 0, translucent phase 1), back faces in the other two.
  const bool cullFront = (translucent == 0) == (phase == 0);
  SetRasterizer(context, cullFront ? 2 : 3);
  SetWorldMatrix(context, nullptr);
  state.unlit = 0;
  if (translucent) {
    SetDepthTestOnly(context);
  } else {
    SetDepthWrite(context);
  }

  ShadingModel* model = m_document ? FindModel(*m_document) : nullptr;
  if (!model) return;
  ShadingManagers& managers = ManagersOf(*model);

  if ((translucent == 0 && phase == 0) || (translucent != 0 && phase == 1)) {
    std::vector<DrawMeshMang> runs;
    std::vector<DrawMeshMang> standInRuns;
    for (const auto& [manager, ranges] : managers.meshRanges) {
      const RenderMesh3* group = manager->mesh.get();
      if (!group || !ShownGroup(*m_property, group->sheet, group->layer, translucent)) continue;
      if (m_viewCulling) {
        CullMeshRanges(m_cullView, *manager, ranges, m_property->fillMode == 0, kFrameCullGap, &runs, &standInRuns);
        if (runs != ranges || !standInRuns.empty()) {
          DrawMeshRuns(context, state, *group, runs, 0);
          if (!standInRuns.empty()) DrawMeshRuns(context, state, *group, standInRuns, 0, true);
          continue;
        }
      }
      for (const DrawMeshMang& range : ranges) DrawMeshRange(context, state, *group, range, 0);
    }
  }

  if (phase == 0 && (RenderProperty::s_nDrawEdgeLine == 2 || (RenderProperty::s_nDrawEdgeLine == 1 && translucent))) {
    state.unlit = 1;
    for (const auto& [manager, ranges] : managers.meshRanges) {
      if (m_simplifiedNow) break;
      const RenderMesh3* group = manager->mesh.get();
      if (!group || !ShownGroup(*m_property, group->sheet, group->layer, translucent)) continue;
      for (const DrawMeshMang& range : ranges) DrawEdgeRange(context, state, *group, range, 0);
    }
  }

  if (translucent == 0 && phase == 0 && !model->transparentEntities.empty()) {
    state.unlit = 0;
    if (m_document->Shading().transparentMode) {
      const float alpha = TranslucentAlpha(Document());
      if (alpha > 0) {
        SetAlpha(context, alpha);
        state.alpha = alpha;
      }
    }
    for (const auto& entity : model->transparentEntities) {
      for (RenderGpuHolder* holder = entity->gpuMeshes; holder; holder = holder->next) {
        DrawMeshBuffer(context, state, *entity, *static_cast<RenderMesh2*>(holder), 1);
      }
    }
  }
}

void CRenderWndD3D::DrawLinePass(GpuContext* context, RenderDrawState& state, int texts, int translucent) {
  SetRasterizer(context, 1);
  state.unlit = 1;
  if (translucent) {
    SetDepthTestOnly(context);
  } else {
    SetDepthWrite(context);
  }

  ShadingModel* model = m_document ? FindModel(*m_document) : nullptr;
  if (!model) return;

  const auto drawShown = [&](RenderEntity& entity) {
    if (ShownGroup(*m_property, entity.sheet, static_cast<int32_t>(entity.layer), translucent)) {
      DrawEntity(context, state, texts, entity, 0);
    }
  };
  if (m_inFrame && !m_simplifiedNow) {
    if (m_frameEntitiesModel != model || m_frameEntitiesRevision != model->entitiesRevision ||
        m_frameEntitiesCount != model->entities.size()) {
      m_frameEntities.clear();
      for (const auto& [key, entity] : model->entities) {
        if (entity && FrameEntityDraws(*entity)) m_frameEntities.push_back(entity.get());
      }
      m_frameEntitiesModel = model;
      m_frameEntitiesRevision = model->entitiesRevision;
      m_frameEntitiesCount = model->entities.size();
    }
    for (RenderEntity* entity : m_frameEntities) {
      if (m_simplifiedNow) break;
      drawShown(*entity);
    }
  } else {
    for (const auto& [key, entity] : model->entities) {
      if (m_simplifiedNow) break;
      if (entity) drawShown(*entity);
    }
  }

  if (!texts) {
    SetWorldMatrix(context, nullptr);
    for (const auto& [manager, ranges] : ManagersOf(*model).lineRanges) {
      const RenderLine3* group = manager->line.get();
      if (!group || !ShownGroup(*m_property, group->sheet, group->layer, translucent)) continue;
      for (const DrawLineMang& range : ranges) DrawLineRange(context, state, *group, range, 0);
    }
  }

  if (!translucent) {
    for (const auto& entity : model->toolEntities) DrawEntity(context, state, texts, *entity, 1);
    for (const auto& entity : model->sectionEntities) DrawEntity(context, state, texts, *entity, 1);
  }
}

void CRenderWndD3D::DrawEntity(GpuContext* context, RenderDrawState& state, int texts, RenderEntity& entity,
                               int noClip) {
  if (entity.gpuFaces || entity.texts || entity.gpuLines || entity.lines) SetWorldMatrix(context, nullptr);
  if (texts) {
    if (entity.texts) DrawTexts(context, state, entity, nullptr, noClip);
  } else {
    for (RenderGpuHolder* h = entity.gpuFaces; h; h = h->next) {
      DrawFaceBuffer(context, state, entity, *static_cast<RenderFace2*>(h), noClip);
    }
    for (RenderGpuHolder* h = entity.gpuLines; h; h = h->next) {
      DrawLineBuffer(context, state, entity, *static_cast<RenderLine2*>(h), noClip);
    }
  }
  for (RenderBillboard* billboard = entity.billboards; billboard; billboard = billboard->next) {
    SetWorldMatrix(context, billboard->anchor);
    if (texts) {
      if (billboard->texts) DrawTexts(context, state, entity, billboard, noClip);
    } else {
      for (RenderGpuHolder* h = billboard->gpuFaces; h; h = h->next) {
        DrawFaceBuffer(context, state, entity, *static_cast<RenderFace2*>(h), noClip);
      }
      for (RenderGpuHolder* h = billboard->gpuLines; h; h = h->next) {
        DrawLineBuffer(context, state, entity, *static_cast<RenderLine2*>(h), noClip);
      }
    }
  }
}

// ---- Draw calls -------------------------------------------------------------------
//
// Each binds the program variant (without clip planes for no-clip draws),
// the material of the draw state, the record's layer and colour, and its
// buffers (vertex slot 0, 16-bit indices), then draws.

namespace {

// Binds a record's buffers (vertex slot 0, 16-bit indices) and draws
// `count` indices from `start`.
void DrawIndexedBuffers(GpuContext* context, GpuBuffer* vertices, uint32_t stride, GpuBuffer* indices,
                        GpuTopology topology, int32_t count, int32_t start) {
  context->IASetVertexBuffer(0, vertices, stride, 0);
  context->IASetIndexBuffer(indices, GpuFormat::kR16Uint, 0);
  context->IASetPrimitiveTopology(topology);
  context->DrawIndexed(static_cast<uint32_t>(count), static_cast<uint32_t>(start), 0);
}

}  // namespace

void CRenderWndD3D::DrawMeshRange(GpuContext* context, RenderDrawState& state, const RenderMesh3& group,
                                  const DrawMeshMang& range, int noClip) {
  if (range.triangleCount < 1 || !group.vertexBuffer || !group.indexBuffer) return;
  m_meshFrameCounts.triangles += range.triangleCount;
  ++m_meshFrameCounts.draws;
  UseLitShader(context, noClip, state);
  SetMaterial(context, state, group.layer, group.colour);
  DrawIndexedBuffers(context, group.vertexBuffer.get(), kFrameMeshStride, group.indexBuffer.get(),
                     GpuTopology::kTriangleList, 3 * range.triangleCount, 3 * range.triangleStart);
}

void CRenderWndD3D::DrawMeshRuns(GpuContext* context, RenderDrawState& state, const RenderMesh3& group,
                                 const std::vector<DrawMeshMang>& runs, int noClip, bool standIns) {
  GpuBuffer* vertices = standIns ? group.standInVertexBuffer.get() : group.vertexBuffer.get();
  GpuBuffer* indices = standIns ? group.standInIndexBuffer.get() : group.indexBuffer.get();
  if (runs.empty() || !vertices || !indices) return;
  UseLitShader(context, noClip, state);
  SetMaterial(context, state, group.layer, group.colour);
  context->IASetVertexBuffer(0, vertices, kFrameMeshStride, 0);
  context->IASetIndexBuffer(indices, GpuFormat::kR16Uint, 0);
  context->IASetPrimitiveTopology(GpuTopology::kTriangleList);
  std::vector<uint32_t>& counts = m_cullCounts;
  std::vector<uint32_t>& starts = m_cullStarts;
  counts.clear();
  starts.clear();
  for (const DrawMeshMang& run : runs) {
    if (run.triangleCount < 1) continue;
    counts.push_back(static_cast<uint32_t>(3 * run.triangleCount));
    starts.push_back(static_cast<uint32_t>(3 * run.triangleStart));
    if (standIns) {
      m_meshFrameCounts.standIns += run.triangleCount / kStandInTriangles;
    } else {
      m_meshFrameCounts.triangles += run.triangleCount;
    }
  }
  m_meshFrameCounts.draws += static_cast<int64_t>(counts.size());
  if (!counts.empty()) context->DrawIndexedMany(counts.data(), starts.data(), static_cast<uint32_t>(counts.size()));
}

void CRenderWndD3D::DrawEdgeRange(GpuContext* context, RenderDrawState& state, const RenderMesh3& group,
                                  const DrawMeshMang& range, int noClip) {
  if (range.edgeCount < 1 || !group.vertexBuffer || !group.indexBuffer) return;
  UseLitShader(context, noClip, state);
  SetMaterial(context, state, group.layer, RenderProperty::s_nEdgeLineColor ? kColorEdgeLine : group.colour);
  // The edge pairs follow all the group's triangles in its index buffer.
  DrawIndexedBuffers(context, group.vertexBuffer.get(), kFrameMeshStride, group.indexBuffer.get(),
                     GpuTopology::kLineList, 2 * range.edgeCount, 3 * group.triangleCount + 2 * range.edgeStart);
}

void CRenderWndD3D::DrawLineRange(GpuContext* context, RenderDrawState& state, const RenderLine3& group,
                                  const DrawLineMang& range, int noClip) {
  if (range.segmentCount < 1 || !group.vertexBuffer || !group.indexBuffer) return;
  UseFlatShader(context, noClip, state);
  SetMaterial(context, state, group.layer, group.colour);
  DrawIndexedBuffers(context, group.vertexBuffer.get(), kPositionStride, group.indexBuffer.get(),
                     GpuTopology::kLineList, 2 * range.segmentCount, 2 * range.segmentStart);
}

void CRenderWndD3D::DrawMeshBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner,
                                   const RenderMesh2& buffer, int noClip) {
  if (buffer.triangleCount < 1 || !buffer.vertexBuffer || !buffer.indexBuffer) return;
  UseLitShader(context, noClip, state);
  SetMaterial(context, state, static_cast<int>(owner.layer), buffer.colour);
  DrawIndexedBuffers(context, buffer.vertexBuffer.get(), kFrameMeshStride, buffer.indexBuffer.get(),
                     GpuTopology::kTriangleList, 3 * buffer.triangleCount, 0);
}

void CRenderWndD3D::DrawFaceBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner,
                                   const RenderFace2& buffer, int noClip) {
  if (buffer.triangleCount < 1 || !buffer.vertexBuffer || !buffer.indexBuffer) return;
  UseFlatShader(context, noClip, state);
  SetMaterial(context, state, static_cast<int>(owner.layer), buffer.colour);
  DrawIndexedBuffers(context, buffer.vertexBuffer.get(), kPositionStride, buffer.indexBuffer.get(),
                     GpuTopology::kTriangleList, 3 * buffer.triangleCount, 0);
}

void CRenderWndD3D::DrawLineBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner,
                                   const RenderLine2& buffer, int noClip) {
  const int32_t strips = buffer.StripCount();
  if (strips <= 0 || !buffer.vertexBuffer || buffer.strips.size() < static_cast<size_t>(2 * strips + 1)) return;
  UseFlatShader(context, noClip, state);
  SetMaterial(context, state, static_cast<int>(owner.layer), buffer.colour);
  context->IASetVertexBuffer(0, buffer.vertexBuffer.get(), kPositionStride, 0);
  context->IASetPrimitiveTopology(GpuTopology::kLineStrip);
  for (int32_t i = 0; i < strips; ++i) {
    context->Draw(static_cast<uint32_t>(buffer.StripPoints(i)), static_cast<uint32_t>(buffer.StripStart(i)));
  }
}

// ---- Background and guide -------------------------------------------------------------

namespace {

// Replaces `slot` with a new vertex buffer holding `data` and binds it;
// false when the buffer cannot be made.
bool UploadColorVertices(GpuDevice* device, GpuContext* context, std::unique_ptr<GpuBuffer>* slot, const float* data,
                         int vertexCount) {
  slot->reset();
  GpuBufferDesc desc;
  desc.byteWidth = static_cast<uint32_t>(vertexCount) * kColorVertexStride;
  desc.usage = GpuUsage::kDefault;
  desc.bindFlags = kGpuBindVertexBuffer;
  if (!GpuSucceeded(device->CreateBuffer(desc, data, slot)) || !*slot) {
    slot->reset();
    return false;
  }
  context->IASetVertexBuffer(0, slot->get(), kColorVertexStride, 0);
  return true;
}

// The rasterizer state of the background and guide, made on first use:
// solid, nothing culled. False when it cannot be made (the element is then
// left out of this frame).
bool MakeOverlayRasterizer(GpuDevice* device, std::unique_ptr<GpuRasterizerState>* state) {
  if (*state) return true;
  GpuRasterizerDesc desc;
  desc.fill = GpuFillMode::kSolid;
  desc.cull = GpuCullMode::kNone;
  desc.frontCounterClockwise = false;
  desc.depthClip = true;
  desc.multisample = true;
  if (GpuSucceeded(device->CreateRasterizerState(desc, state)) && *state) return true;
  state->reset();
  return false;
}

}  // namespace

void CRenderWndD3D::DrawBackground() {
  GpuContext* context = m_context;
  if (!m_device || !context) return;
  if (!MakeOverlayRasterizer(m_device.get(), &m_overlayRasterizer)) return;
  context->RSSetState(m_overlayRasterizer.get());
  SetBlend(context, nullptr);
  SetDepthTestOnly(context);
  if (!UseColorShader(context)) return;

  const RenderViewProperty& view = m_property->View();
  const float r = (RenderViewProperty::s_fZN + RenderViewProperty::s_fZF) * 0.5f;
  const float px = view.GetPointX();
  const float py = view.GetPointY();
  const float pz = view.GetPointZ();
  if (m_backgroundVertices.empty()) m_backgroundVertices.resize(kConeVertices * kColorVertexFloats);

  // Two cones around the view point whose rims lie in its horizontal plane:
  // the sky (apex above: render z is the negated model z) and the ground.
  // They do not write depth, so the model always covers them.
  const float apexOffset[2] = {-r, r};
  const int apexColour[2] = {kColorSkyZenith, kColorGround};
  const int rimColour[2] = {kColorSkyHorizon, kColorBackground};
  for (int cone = 0; cone < 2; ++cone) {
    const Rgba apex = PaletteRgba(apexColour[cone]);
    const Rgba rim = PaletteRgba(rimColour[cone]);
    float* v = m_backgroundVertices.data();
    for (int k = 0; k < kConeTriangles; ++k) {
      const double t0 = k * kFramePi / 16;
      const double t1 = (k + 1) * kFramePi / 16;
      PutColorVertex(v, px, py, pz + apexOffset[cone], apex);
      PutColorVertex(v + 8, static_cast<float>(px + r * std::cos(t1)), static_cast<float>(py + r * std::sin(t1)), pz,
                     rim);
      PutColorVertex(v + 16, static_cast<float>(px + r * std::cos(t0)), static_cast<float>(py + r * std::sin(t0)), pz,
                     rim);
      v += 3 * kColorVertexFloats;
    }
    if (!UploadColorVertices(m_device.get(), context, &m_dynamicVertexBuffer, m_backgroundVertices.data(),
                             kConeVertices)) {
      return;
    }
    context->IASetPrimitiveTopology(GpuTopology::kTriangleList);
    context->Draw(kConeVertices, 0);
  }
}

void CRenderWndD3D::DrawGuide(int mode) {
  GpuContext* context = m_context;
  if ((mode != 1 && mode != 2) || !m_device || !context) return;
  if (!MakeOverlayRasterizer(m_device.get(), &m_overlayRasterizer)) return;
  context->RSSetState(m_overlayRasterizer.get());
  SetBlend(context, nullptr);
  SetDepthOff(context);
  if (!UseColorShader(context)) return;
  context->IASetPrimitiveTopology(GpuTopology::kLineList);

  const RenderViewProperty& view = m_property->View();
  const float vx = view.GetPointX();
  const float vy = view.GetPointY();
  const float vz = view.GetPointZ();
  const Rgba white = {1, 1, 1, 1};
  const Rgba red = {1, 0, 0, 1};
  std::vector<float> vertices;

  if (mode == 2) {
    // The plan navigation: a white cross through the view point, a red line
    // along the view direction and 25 red ticks across it, 1000 apart in
    // plan.
    SetWorldMatrix(context, nullptr);
    const float f = RenderViewProperty::s_fZF;
    const double d = view.GetDirection();
    const double e = view.GetElevation();
    vertices.resize(56 * kColorVertexFloats);
    float* v = vertices.data();
    int n = 0;
    auto put = [&](double x, double y, double z) {
      PutColorVertex(v + n * kColorVertexFloats, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                     n < 4 ? white : red);
      ++n;
    };
    put(vx - f, vy, vz);
    put(vx + f, vy, vz);
    put(vx, vy - f, vz);
    put(vx, vy + f, vz);
    put(vx, vy, vz);
    put(vx + f * std::sin(d), vy + f * std::cos(d), vz);
    const double wx = 300 * std::sin(d + kFramePi / 2);
    const double wy = 300 * std::cos(d + kFramePi / 2);
    for (int k = 1; k <= 25; ++k) {
      const double step = k * 1000.0 * std::cos(e);
      const double cx = vx + step * std::sin(d);
      const double cy = vy + step * std::cos(d);
      put(cx + wx, cy + wy, vz);
      put(cx - wx, cy - wy, vz);
    }
  } else {
    // The walk view: four white corner brackets of a 300 x 300 square in
    // the plane facing the viewer, just beyond the near plane.
    SetWorldMatrix(context, view.eye);
    const float z = RenderViewProperty::s_fZN + 100;
    static const float kBrackets[16][2] = {
        {150, 150},   {150, 50},   {150, 150},   {50, 150},   {-150, 150}, {-150, 50}, {-150, 150}, {-50, 150},
        {-150, -150}, {-150, -50}, {-150, -150}, {-50, -150}, {150, -150}, {150, -50}, {150, -150}, {50, -150}};
    vertices.resize(16 * kColorVertexFloats);
    for (int i = 0; i < 16; ++i) {
      PutColorVertex(vertices.data() + i * kColorVertexFloats, kBrackets[i][0], kBrackets[i][1], z, white);
    }
  }
  const int count = static_cast<int>(vertices.size() / kColorVertexFloats);
  if (!UploadColorVertices(m_device.get(), context, &m_dynamicVertexBuffer, vertices.data(), count)) return;
  context->Draw(static_cast<uint32_t>(count), 0);
}

// ---- Overlays -----------------------------------------------------------------------

void CRenderWndD3D::DrawCenterMark() {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (m_host) m_host->ClientRect(&left, &top, &right, &bottom);
  const int cx = (right - left) / 2;
  const int cy = (bottom - top) / 2;
  // A white cross with a black shadow to its right and below.
  const RenderOverlayLine lines[] = {
      {cx, cy - 20, false, 41, kOverlayWhite},     {cx - 20, cy, true, 41, kOverlayWhite},
      {cx + 1, cy - 19, false, 19, kOverlayBlack}, {cx + 1, cy + 1, false, 21, kOverlayBlack},
      {cx, cy + 21, false, 1, kOverlayBlack},      {cx - 19, cy + 1, true, 19, kOverlayBlack},
      {cx + 1, cy + 1, true, 21, kOverlayBlack},   {cx + 21, cy, true, 1, kOverlayBlack},
  };
  m_overlayLines.insert(m_overlayLines.end(), std::begin(lines), std::end(lines));
}

void CRenderWndD3D::DrawDragMeter() {
  const int x0 = m_property->dragOriginX;
  const int y0 = m_property->dragOriginY;
  const int dx = m_property->dragExtentX;
  const int dy = m_property->dragExtentY;
  if (dx == 0 && dy == 0) return;
  // Ticks every half second of drag; left out when they would crowd.
  const double s = 0.5 / RenderViewProperty::s_fTimePerDot;
  const bool ticks = s >= 2;

  if (dy != 0) {
    const int sign = dy > 0 ? 1 : -1;
    m_overlayLines.push_back({x0, y0 - sign, false, -dy, kOverlayRed});
    for (int k = 1; ticks && k * s <= sign * dy; ++k) {
      const int y = y0 - static_cast<int>(k * (sign * s) + 0.5);
      if (k % 2) {
        m_overlayLines.push_back({x0 + 1, y, true, -3, kOverlayRed});
      } else {
        m_overlayLines.push_back({x0 + 2, y, true, -5, kOverlayRed});
      }
    }
  }
  if (dx != 0) {
    const int sign = dx > 0 ? 1 : -1;
    const int y = y0 - dy;
    m_overlayLines.push_back({x0 + sign, y, true, dx, kOverlayBlue});
    for (int k = 1; ticks && k * s <= sign * dx; ++k) {
      const int x = x0 + static_cast<int>(k * (sign * s) + 0.5);
      if (k % 2) {
        m_overlayLines.push_back({x, y - 1, false, 3, kOverlayBlue});
      } else {
        m_overlayLines.push_back({x, y - 2, false, 5, kOverlayBlue});
      }
    }
  }
}
