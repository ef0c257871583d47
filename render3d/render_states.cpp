// The fixed pipeline states of the 3D window and the setters the frame
// passes switch with: opaque (depth written, no blending) or translucent
// (depth tested only, alpha blending), depth off for the guide, and solid or
// wireframe rasterizing with the culling a pass asks for.
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"

// A state that already exists counts as success before the device is even checked, so repeated
// calls cost nothing.
int32_t CRenderWndD3D::CreateBlendState() {
  if (m_blendState) return kGpuOk;
  if (!m_device) return kGpuInvalidArg;
  GpuBlendDesc desc;
  desc.alphaToCoverage = false;
  desc.independentBlend = false;
  desc.blendEnable = true;
  // Colour mixes by source alpha: at 0.25 a pixel ends as 0.25 of the new colour plus 0.75 of the
  // old. The alpha channel is not mixed; the factors one and zero store the source alpha as it is.
  desc.srcColour = GpuBlendFactor::kSrcAlpha;
  desc.dstColour = GpuBlendFactor::kInvSrcAlpha;
  desc.srcAlpha = GpuBlendFactor::kOne;
  desc.dstAlpha = GpuBlendFactor::kZero;
  desc.writeMask = 0xF;
  return m_device->CreateBlendState(desc, &m_blendState);
}

int32_t CRenderWndD3D::CreateDepthStates() {
  if (!m_device) return kGpuInvalidArg;
  struct Kind {
    std::unique_ptr<GpuDepthStencilState>* state;
    bool test;
    bool write;
  };
  const Kind kinds[] = {
      {&m_depthWriteState, true, true},
      {&m_depthTestOnlyState, true, false},
      {&m_depthOffState, false, true},
  };
  for (const Kind& kind : kinds) {
    // Only missing states are made. If one fails, those made before it stay, and a later call goes
    // on from the gap.
    if (*kind.state) continue;
    GpuDepthStencilDesc desc;
    desc.depthEnable = kind.test;
    desc.depthWriteAll = kind.write;
    // Strictly less, so of two surfaces at equal depth the one drawn first stays visible.
    desc.depthFunc = GpuComparison::kLess;
    desc.stencilEnable = false;
    desc.stencilReadMask = 0;
    desc.stencilWriteMask = 0;
    const int32_t hr = m_device->CreateDepthStencilState(desc, kind.state);
    if (!GpuSucceeded(hr)) return hr;
  }
  return kGpuOk;
}

int32_t CRenderWndD3D::CreateRasterizerStates() {
  if (!m_device) return kGpuInvalidArg;
  struct Kind {
    RasterizerKind index;
    GpuFillMode fill;
    GpuCullMode cull;
  };
  const Kind kinds[] = {
      {kRasterWireFront, GpuFillMode::kWireframe, GpuCullMode::kFront},
      {kRasterWireBack, GpuFillMode::kWireframe, GpuCullMode::kBack},
      {kRasterSolidFront, GpuFillMode::kSolid, GpuCullMode::kFront},
      {kRasterSolidBack, GpuFillMode::kSolid, GpuCullMode::kBack},
      {kRasterWireNone, GpuFillMode::kWireframe, GpuCullMode::kNone},
      {kRasterSolidNone, GpuFillMode::kSolid, GpuCullMode::kNone},
  };
  // Each row names its own slot in m_rasterizer, so the order of the table need not follow the
  // enum.
  for (const Kind& kind : kinds) {
    if (m_rasterizer[kind.index]) continue;
    GpuRasterizerDesc desc;
    desc.fill = kind.fill;
    desc.cull = kind.cull;
    // Culled states take counter-clockwise triangles as front faces.
    desc.frontCounterClockwise = kind.cull != GpuCullMode::kNone;
    desc.depthBias = 0;
    desc.depthBiasClamp = 0;
    desc.slopeScaledDepthBias = 0;
    desc.depthClip = true;
    desc.scissor = false;
    desc.multisample = true;
    desc.antialiasedLines = false;
    const int32_t hr = m_device->CreateRasterizerState(desc, &m_rasterizer[kind.index]);
    if (!GpuSucceeded(hr)) return hr;
  }
  return kGpuOk;
}

// Without a context or a state nothing is set and the depth state bound before stays in force; the
// two setters below behave alike.
void CRenderWndD3D::SetDepthWrite(GpuContext* context) {
  if (context && m_depthWriteState) context->OMSetDepthStencilState(m_depthWriteState.get(), 0);
}

void CRenderWndD3D::SetDepthTestOnly(GpuContext* context) {
  if (context && m_depthTestOnlyState) context->OMSetDepthStencilState(m_depthTestOnlyState.get(), 0);
}

void CRenderWndD3D::SetDepthOff(GpuContext* context) {
  if (context && m_depthOffState) context->OMSetDepthStencilState(m_depthOffState.get(), 0);
}

// A null state selects the default, blending off. The factor matters only to constant-factor
// blending, which m_blendState does not use, and the mask lets every sample through.
void CRenderWndD3D::SetBlend(GpuContext* context, GpuBlendState* state) {
  if (!context) return;
  const float factor[4] = {0, 0, 0, 0};
  context->OMSetBlendState(state, factor, 0xFFFFFFFFu);
}

// Switches depth and blending as a pair and keeps the value in m_alpha, from which DrawTexts
// restores the blending. Values of 1 and above are stored as exactly 1.
void CRenderWndD3D::SetAlpha(GpuContext* context, float alpha) {
  if (alpha < 1.0f) {
    SetDepthTestOnly(context);
    SetBlend(context, m_blendState.get());
    m_alpha = alpha;
  } else {
    SetDepthWrite(context);
    SetBlend(context, nullptr);
    m_alpha = 1.0f;
  }
}

void CRenderWndD3D::SetRasterizer(GpuContext* context, int cullKind) {
  if (!context) return;
  // Without a property object the view is solid; only fill mode 0 gives wireframe.
  const bool solid = m_property == nullptr || m_property->fillMode != 0;
  RasterizerKind kind;
  if (cullKind == 3) {
    kind = solid ? kRasterSolidBack : kRasterWireBack;
  } else if (cullKind == 2) {
    kind = solid ? kRasterSolidFront : kRasterWireFront;
  } else {
    // Kinds other than 2 and 3 cull nothing; DrawTexts passes 1 for this.
    kind = solid ? kRasterSolidNone : kRasterWireNone;
  }
  if (m_rasterizer[kind]) context->RSSetState(m_rasterizer[kind].get());
}
