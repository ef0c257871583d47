// The shader programs of the 3D window, its constant buffers and what fills
// them: the view and projection matrices once a frame, the world matrix of
// billboards, the lights once a frame and the material before every draw.
//
// Matrices are kept as row-vector matrices (a point is a row vector times
// the matrix, translation in the fourth row) and uploaded transposed, so the
// programs compute vec4(p, 1) * World * View * Projection.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/database.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "render3d/render_matrix.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"

namespace {

// The program texts (render3d/shaders/*.glsl, each one raw string literal).
const char kColorSource[] =
#include "render3d/shaders/color.glsl"
    ;
// ProgramText puts this in front of the lit and flat bodies; the colour program is compiled
// without it.
const char kConstantsSource[] =
#include "render3d/shaders/constants.glsl"
    ;
const char kLitSource[] =
#include "render3d/shaders/lit.glsl"
    ;
const char kFlatSource[] =
#include "render3d/shaders/flat.glsl"
    ;

// A program's whole text: the constant buffers, then its own part; the
// variant with clip planes defines CLIP_PLANES in front.
const char* ProgramText(const char* body, int variant) {
  // Built on the first call and kept for the life of the process, so the returned pointers stay
  // valid. Index 0 is the variant with clip planes, index 1 the one without.
  static const std::string lit[2] = {std::string("#define CLIP_PLANES 1\n") + kConstantsSource + kLitSource,
                                     std::string(kConstantsSource) + kLitSource};
  static const std::string flat[2] = {std::string("#define CLIP_PLANES 1\n") + kConstantsSource + kFlatSource,
                                      std::string(kConstantsSource) + kFlatSource};
  // Compares addresses, not text: the argument must be the kLitSource array itself, and anything
  // else selects the flat program.
  const std::string* texts = body == kLitSource ? lit : flat;
  return texts[variant == 0 ? 0 : 1].c_str();
}

constexpr double kShaderHalfPi = 1.57079632679489661923;

// The compile errors are developer texts: one caption and text in either
// language.
constexpr const char* kCompileCaption = "Shading";

// No initial data is given, so a buffer must be filled with UpdateSubresource before a draw reads
// it.
int32_t MakeConstantBuffer(GpuDevice* device, uint32_t bytes, std::unique_ptr<GpuBuffer>* buffer) {
  GpuBufferDesc desc;
  desc.byteWidth = bytes;
  desc.usage = GpuUsage::kDefault;
  desc.bindFlags = kGpuBindConstantBuffer;
  return device->CreateBuffer(desc, nullptr, buffer);
}

}  // namespace

const char* RenderLitShaderSource(int variant) { return ProgramText(kLitSource, variant); }
const char* RenderFlatShaderSource(int variant) { return ProgramText(kFlatSource, variant); }
const char* RenderColorShaderSource() { return kColorSource; }

// Writes the compiler's log to stderr and passes the error code on; showing a message box is left
// to MakeProgram.
int32_t CRenderWndD3D::CompileShader(const char* source, size_t length, const char* entry, const char* profile,
                                     std::unique_ptr<GpuShaderCode>* code) {
  if (!m_device) return kGpuInvalidArg;
  std::string errors;
  const int32_t hr = m_device->CompileShader(source, length, "none", entry, profile, code, &errors);
  if (!GpuSucceeded(hr)) {
    // The compiler's log is for the developer, not the user.
    if (!errors.empty()) std::fprintf(stderr, "shader %s: %s\n", entry, errors.c_str());
    return hr;
  }
  return kGpuOk;
}

// Makes only the objects that are still missing, so it can be called again cheaply and picks up
// where an earlier failure stopped. The made flag tells whether this call created something; it
// can be true even when the result is an error, for example when the vertex stage succeeded and
// the pixel stage did not, so callers check both.
int32_t CRenderWndD3D::MakeProgram(const char* source, const GpuInputElement* elements, size_t count,
                                   std::unique_ptr<GpuVertexShader>* vs, std::unique_ptr<GpuInputLayout>* layout,
                                   std::unique_ptr<GpuPixelShader>* ps, bool report, bool* made) {
  *made = false;
  if (!m_device) return kGpuInvalidArg;
  const size_t length = std::strlen(source);
  // The input layout is created from the compiled vertex shader code, which is not kept, so a
  // missing layout alone also forces a new compile.
  if (!*vs || !*layout) {
    std::unique_ptr<GpuShaderCode> code;
    int32_t hr = CompileShader(source, length, "VS", "vs_4_0", &code);
    if (!GpuSucceeded(hr)) {
      if (report) MBErrorO(kCompileCaption, "The VS file cannot be compiled.");
      return hr;
    }
    // Remembers whether the shader comes from this call, so that a failing layout drops only a
    // shader made here and not one that existed before.
    const bool newShader = !*vs;
    if (!*vs) {
      hr = m_device->CreateVertexShader(*code, vs);
      if (!GpuSucceeded(hr)) return hr;
    }
    if (!*layout) {
      hr = m_device->CreateInputLayout(elements, count, *code, layout);
      if (!GpuSucceeded(hr)) {
        if (newShader) vs->reset();
        return hr;
      }
    }
    *made = true;
  }
  if (!*ps) {
    std::unique_ptr<GpuShaderCode> code;
    int32_t hr = CompileShader(source, length, "PS", "ps_4_0", &code);
    if (!GpuSucceeded(hr)) {
      if (report) MBErrorO(kCompileCaption, "The PS file cannot be compiled.");
      return hr;
    }
    hr = m_device->CreatePixelShader(*code, ps);
    if (!GpuSucceeded(hr)) return hr;
    *made = true;
  }
  return kGpuOk;
}

// Variant 0 has clip planes, any other value selects the one without. May be called repeatedly, as
// MakeProgram skips what exists.
int32_t CRenderWndD3D::CreateLitShader(int variant) {
  const int v = variant == 0 ? 0 : 1;
  // The offsets are bytes within one vertex: the normal starts at 12, after three 4-byte floats.
  // They must match the vertices the draw code supplies.
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0},
      {"NORMAL", 0, GpuFormat::kR32G32B32Float, 0, 12},
  };
  bool made = false;
  const int32_t hr =
      MakeProgram(RenderLitShaderSource(v), kElements, 2, &m_litVS[v], &m_litLayout[v], &m_litPS[v], true, &made);
  // The first program with clip planes starts with clipping off, so the
  // clip-plane buffer holds eight zero planes.
  if (GpuSucceeded(hr) && made && v == 0 && m_clipMask == 0) SetClipPlanes(nullptr, 0);
  return hr;
}

int32_t CRenderWndD3D::CreateFlatShader(int variant) {
  const int v = variant == 0 ? 0 : 1;
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0},
  };
  bool made = false;
  return MakeProgram(RenderFlatShaderSource(v), kElements, 1, &m_flatVS[v], &m_flatLayout[v], &m_flatPS[v], true,
                     &made);
}

int32_t CRenderWndD3D::CreateColorShader() {
  // The colour starts at byte 16 although the position ends at 12, so the vertices carry 4 unused
  // bytes between them.
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0},
      {"COLOR", 0, GpuFormat::kR32G32B32A32Float, 0, 16},
  };
  bool made = false;
  // The background and the guide try again every frame: one box is enough.
  const int32_t hr =
      MakeProgram(kColorSource, kElements, 2, &m_colorVS, &m_colorLayout, &m_colorPS, !m_colorShaderReported, &made);
  if (!GpuSucceeded(hr)) m_colorShaderReported = true;
  return hr;
}

// Creates the program on demand. On false nothing has been bound, so the caller must not draw with
// it.
bool CRenderWndD3D::UseColorShader(GpuContext* context) {
  if (!context || !GpuSucceeded(CreateColorShader())) return false;
  context->IASetInputLayout(m_colorLayout.get());
  context->VSSetShader(m_colorVS.get());
  context->PSSetShader(m_colorPS.get());
  return true;
}

// The sizes match what is uploaded: 48 bytes for the 12 floats of info1 in SetLights, 64 for the
// 16 floats of info2 and of MaterialConstants. Change them together with those arrays and the
// shader's declarations.
int32_t CRenderWndD3D::CreateLightBuffers() {
  if (!m_device) return kGpuInvalidArg;
  if (!m_lightBuffer1) {
    const int32_t hr = MakeConstantBuffer(m_device.get(), 48, &m_lightBuffer1);
    if (!GpuSucceeded(hr)) return hr;
  }
  if (!m_lightBuffer2) {
    const int32_t hr = MakeConstantBuffer(m_device.get(), 64, &m_lightBuffer2);
    if (!GpuSucceeded(hr)) return hr;
  }
  return kGpuOk;
}

void CRenderWndD3D::UseLitShader(GpuContext* context, int noClip, [[maybe_unused]] const RenderDrawState& state) {
  if (!context) return;
  // The clipping variant is bound only when the caller allows it and at least one plane is active.
  // Nothing is created here, so CreateLitShader must have succeeded for the chosen variant.
  const int v = (noClip || m_clipMask == 0) ? 1 : 0;
  context->IASetInputLayout(m_litLayout[v].get());
  context->VSSetShader(m_litVS[v].get());
  context->PSSetShader(m_litPS[v].get());
}

void CRenderWndD3D::UseFlatShader(GpuContext* context, int noClip, [[maybe_unused]] const RenderDrawState& state) {
  if (!context) return;
  // Same choice as in UseLitShader; here CreateFlatShader must have made the variant.
  const int v = (noClip || m_clipMask == 0) ? 1 : 0;
  context->IASetInputLayout(m_flatLayout[v].get());
  context->VSSetShader(m_flatVS[v].get());
  context->PSSetShader(m_flatPS[v].get());
}

void CRenderWndD3D::SetViewMatrices() {
  if (!m_device || !m_context) return;
  // The three buffers are made together or not at all: if one fails, all are released and the next
  // call tries again.
  if (!m_worldBuffer && !m_viewBuffer && !m_projectionBuffer) {
    if (!GpuSucceeded(MakeConstantBuffer(m_device.get(), 64, &m_worldBuffer)) ||
        !GpuSucceeded(MakeConstantBuffer(m_device.get(), 64, &m_viewBuffer)) ||
        !GpuSucceeded(MakeConstantBuffer(m_device.get(), 64, &m_projectionBuffer))) {
      m_worldBuffer.reset();
      m_viewBuffer.reset();
      m_projectionBuffer.reset();
      return;
    }
  }
  if (!m_worldBuffer || !m_viewBuffer || !m_projectionBuffer || !m_property) return;
  const RenderViewProperty& view = m_property->View();
  // With row vectors the leftmost factor acts first: the eye moves to the origin, the scene turns
  // by the direction and then tilts by the elevation. The added quarter turn is needed because
  // elevation 0 looks level along +y, while the projection below looks along the z axis.
  m_viewMatrix = RenderToFloats(
      RenderMultiply(RenderMultiply(RenderTranslation(-view.GetPointX(), -view.GetPointY(), -view.GetPointZ()),
                                    RenderRotationZ(view.GetDirection())),
                     RenderRotationX(view.GetElevation() + kShaderHalfPi)));

  // Converts degrees to radians. The default of 45 gives a yScale of 1 / tan(22.5 degrees), about
  // 2.414; at an aspect of 2 the x scale is half that, about 1.207.
  const float fov = RenderViewProperty::s_fFovY * 0.017453292f;
  const float yScale = 1.0f / std::tan(fov * 0.5f);
  // Replaces an aspect that is not positive, which would otherwise divide by zero or mirror the
  // picture.
  const float aspect = m_property->aspect > 0 ? m_property->aspect : 1.0f;
  const float zn = view.GetZN(), zf = view.GetZF();
  RenderMatrixF projection{};
  projection[0] = yScale / aspect;
  projection[5] = yScale;
  // Maps the near distance to depth 0 and the far distance to 1 once divided by w, which
  // projection[11] sets to the view-space z. Near and far must differ. With the defaults 10 and
  // 1000000, a point at distance 20 already has a depth of about 0.5, so raising the near distance
  // gains the most precision.
  projection[10] = zf / (zf - zn);
  projection[11] = 1.0f;
  projection[14] = -zn * zf / (zf - zn);
  m_projectionMatrix = projection;

  // The world matrix starts each frame as identity, which also clears a billboard matrix left by
  // the last draw.
  const RenderMatrixF worldT = RenderTransposedFloats(RenderIdentity());
  const RenderMatrixF viewT = RenderTransposedFloats(RenderFromFloats(m_viewMatrix));
  const RenderMatrixF projectionT = RenderTransposedFloats(RenderFromFloats(m_projectionMatrix));
  m_context->UpdateSubresource(m_worldBuffer.get(), worldT.data());
  m_context->UpdateSubresource(m_viewBuffer.get(), viewT.data());
  m_context->UpdateSubresource(m_projectionBuffer.get(), projectionT.data());
  m_context->VSSetConstantBuffer(1, m_worldBuffer.get());
  m_context->VSSetConstantBuffer(2, m_viewBuffer.get());
  m_context->VSSetConstantBuffer(3, m_projectionBuffer.get());
}

// The inverse of the view's rotation, with the angles negated and the factors in reverse order,
// followed by the move to the anchor. The view matrix then cancels the rotation, so a figure drawn
// in its own x-y plane faces the viewer. Any change to the rotations in SetViewMatrices must be
// mirrored here.
std::array<float, 16> CRenderWndD3D::BillboardMatrix(const float anchor[3]) const {
  float direction = 0, elevation = 0;
  if (m_property) {
    direction = m_property->View().GetDirection();
    elevation = m_property->View().GetElevation();
  }
  return RenderToFloats(
      RenderMultiply(RenderMultiply(RenderRotationX(-(elevation + kShaderHalfPi)), RenderRotationZ(-direction)),
                     RenderTranslation(anchor[0], anchor[1], anchor[2])));
}

// Overwrites the one world buffer that every draw shares. After a billboard, call it with a null
// anchor to return to identity, or later geometry is drawn turned and moved.
void CRenderWndD3D::SetWorldMatrix(GpuContext* context, const float* anchor) {
  if (!context || !m_worldBuffer) return;
  const RenderMatrixF worldT =
      RenderTransposedFloats(anchor ? RenderFromFloats(BillboardMatrix(anchor)) : RenderIdentity());
  context->UpdateSubresource(m_worldBuffer.get(), worldT.data());
  context->VSSetConstantBuffer(1, m_worldBuffer.get());
}

// Fills both light buffers from the shared light settings and the current camera, so it has to run
// after the camera has moved. It does nothing until CreateLightBuffers has succeeded.
void CRenderWndD3D::SetLights() {
  if (!m_context || !m_lightBuffer1 || !m_lightBuffer2) return;
  m_specularLevel = static_cast<float>(RenderLightProperty::s_nSpecular) / 255.0f;
  m_specularStrength = static_cast<float>(RenderLightProperty::s_nSpecularPower) / 255.0f;
  float eye[3] = {0, 0, 0}, viewVector[3] = {0, 0, 0};
  if (m_property) m_property->View().GetPosition(eye, viewVector);

  // Elements 0 to 2 hold the light's position or direction, 4 the highlight strength, 7 the kind
  // of light (1 point, -1 directional) and 8 to 10 the eye. The rest stay 0.
  float info1[12] = {};
  if (RenderLightProperty::s_nType == 0) {
    info1[0] = eye[0];
    info1[1] = eye[1];
    info1[2] = eye[2];
    info1[7] = 1.0f;
  } else {
    const float length =
        std::sqrt(viewVector[0] * viewVector[0] + viewVector[1] * viewVector[1] + viewVector[2] * viewVector[2]);
    // A zero vector, as when no view is attached, leaves the direction at zero instead of dividing
    // by zero.
    if (length > 0) {
      info1[0] = viewVector[0] / length;
      info1[1] = viewVector[1] / length;
      info1[2] = viewVector[2] / length;
    }
    info1[7] = -1.0f;
  }
  info1[4] = m_specularStrength;
  info1[8] = eye[0];
  info1[9] = eye[1];
  info1[10] = eye[2];

  const float a = static_cast<float>(RenderLightProperty::s_nAmbient) / 255.0f;
  const float f = static_cast<float>(RenderLightProperty::s_nDiffuse) / 255.0f;
  const float s = m_specularLevel;
  // Four rows of four: ambient, diffuse, specular and colour with alpha, the layout
  // MaterialConstants uses. The colour is black here because SetMaterial replaces the whole buffer
  // before a draw. The default ambient of 80 becomes about 0.314.
  const float info2[16] = {a, a, a, 1, f, f, f, 1, s, s, s, 1, 0, 0, 0, 1};

  m_context->VSSetConstantBuffer(4, m_lightBuffer1.get());
  m_context->PSSetConstantBuffer(4, m_lightBuffer1.get());
  m_context->VSSetConstantBuffer(5, m_lightBuffer2.get());
  m_context->PSSetConstantBuffer(5, m_lightBuffer2.get());
  m_context->UpdateSubresource(m_lightBuffer1.get(), info1);
  m_context->UpdateSubresource(m_lightBuffer2.get(), info2);
}

std::array<float, 16> CRenderWndD3D::MaterialConstants(const RenderDrawState& state, int layer, int colour) const {
  // A colour below 1 means the layer's own colour. Without a document it is passed to the palette
  // unchanged.
  if (colour < 1 && m_document) colour = m_document->GetLayerColor(layer);
  const uint32_t rgb = ColorPalette::GetRenderColor(colour);
  std::array<float, 16> m{};
  m[12] = static_cast<float>(RenderColorRed(rgb)) / 255.0f;
  m[13] = static_cast<float>(RenderColorGreen(rgb)) / 255.0f;
  m[14] = static_cast<float>(RenderColorBlue(rgb)) / 255.0f;
  m[15] = state.alpha;
  if (state.unlit) {
    // Ambient 1, no diffuse or specular term: the lit program returns the
    // plain palette colour.
    m[0] = m[1] = m[2] = m[3] = 1.0f;
    return m;
  }
  const float a = static_cast<float>(RenderLightProperty::s_nAmbient) / 255.0f;
  const float f = static_cast<float>(RenderLightProperty::s_nDiffuse) / 255.0f;
  m[0] = m[1] = m[2] = a;
  m[3] = 1.0f;
  m[4] = m[5] = m[6] = f;
  m[7] = 1.0f;
  // With either value at 0 the whole specular row stays zero, its fourth element included, so
  // there is no highlight.
  if (RenderLightProperty::s_nSpecular != 0 && RenderLightProperty::s_nSpecularPower != 0) {
    const float s = static_cast<float>(RenderLightProperty::s_nSpecular) / 255.0f;
    m[8] = m[9] = m[10] = s;
    m[11] = 1.0f;
  }
  return m;
}

// Writes to the same buffer as SetLights, so the values hold until the next call of either. All 16
// floats are replaced, and nothing of the previous draw's material remains.
void CRenderWndD3D::SetMaterial(GpuContext* context, const RenderDrawState& state, int layer, int colour) {
  if (!context || !m_lightBuffer2) return;
  const std::array<float, 16> material = MaterialConstants(state, layer, colour);
  context->VSSetConstantBuffer(5, m_lightBuffer2.get());
  context->PSSetConstantBuffer(5, m_lightBuffer2.get());
  context->UpdateSubresource(m_lightBuffer2.get(), material.data());
}
