// The GL back end on an EGL context without a window (Mesa's llvmpipe here
// and on CI). The expected pixels are worked out by hand from the layer's
// conventions (Direct3D's clip space, top-left origin, y down) and from the
// blend and depth formulas, not read from the back end.
#include "render3d/gpu_gl.h"

#include "tests/render3d/test_present_target.h"

// Has to be defined before the GL header, which otherwise declares only the function pointer
// types. The host test at the end calls GL functions directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "render3d/egl_context.h"
#include "render3d/layer_reset.h"

namespace {

using Pixel = std::array<int, 4>;

// Draws with a colour from constant buffer slot 2 and, when `clip` says so,
// cuts at the plane of constant buffer slot 1.
const char kSource[] = R"(
#ifdef VS
layout(location = 0) in vec3 position;
layout(std140, binding = 1) uniform ClipPlane { vec4 plane; };
void main() {
  gl_Position = vec4(position, 1.0);
#ifdef CLIP
  gl_ClipDistance[0] = dot(vec4(position, 1.0), plane);
#endif
}
#endif
#ifdef PS
layout(std140, binding = 2) uniform Colour { vec4 colour; };
layout(location = 0) out vec4 target;
void main() { target = colour; }
#endif
)";

// On 8 pixels one pixel is 0.25 wide in clip space, and the centre of column x lies at -0.875 +
// 0.25 * x. The middle of clip space falls on the border between columns 3 and 4, so no pixel
// centre sits on it.
constexpr uint32_t kSize = 8;

class RecordingTarget : public TestPresentTarget {
 public:
  RecordingTarget() : TestPresentTarget(kSize, kSize) {}
};

class GpuGlTest : public ::testing::Test {
 protected:
  // A skip or a fatal failure here keeps the test body from running, so the tests can use device,
  // chain and context without checking them. Only a missing EGL display skips; a factory that
  // cannot be made on an available display is a failure.
  void SetUp() override {
    ResetRender3dLayer();
    std::string error;
    if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display here: " << error;
    factory = GlGpuFactory::Offscreen(&error);
    ASSERT_NE(nullptr, factory) << error;
    ASSERT_EQ(kGpuOk, MakeWindow(1));
  }

  // Tears down the old window and builds a new one with its own device, so tests call it again for
  // another sample count. Views go before their textures, and both before the chain and the
  // device. The factory stays. Shaders, layout and constant buffers are not remade here, and the
  // new context has none of them bound, so UseProgram has to follow.
  int32_t MakeWindow(uint32_t samples) {
    views.reset();
    depthView.reset();
    depthTexture.reset();
    chain.reset();
    device.reset();
    GpuSwapChainDesc desc;
    desc.width = kSize;
    desc.height = kSize;
    desc.sampleCount = samples;
    desc.outputWindow = &target;
    const int32_t result = factory->CreateDeviceAndSwapChain(GpuDriverType::kSoftware, desc, &device, &chain);
    // Returns before `context` is set, so callers have to assert on the result before they draw.
    if (!GpuSucceeded(result)) return result;
    // Owned by the device; the pointer is stale as soon as the device is reset.
    context = device->ImmediateContext();
    EXPECT_EQ(kGpuOk, device->CreateRenderTargetView(chain->BackBuffer(), &views));
    GpuTextureDesc depthDesc;
    depthDesc.width = kSize;
    depthDesc.height = kSize;
    depthDesc.format = GpuFormat::kD24UnormS8Uint;
    // Colour and depth attachments drawn together need the same sample count.
    depthDesc.sampleCount = samples;
    depthDesc.bindFlags = kGpuBindDepthStencil;
    EXPECT_EQ(kGpuOk, device->CreateTexture2D(depthDesc, nullptr, &depthTexture));
    EXPECT_EQ(kGpuOk,
              device->CreateDepthStencilView(
                  depthTexture.get(), GpuFormat::kD24UnormS8Uint,
                  samples > 1 ? GpuDepthViewDimension::kTexture2DMS : GpuDepthViewDimension::kTexture2D, &depthView));
    context->OMSetRenderTargets(views.get(), depthView.get());
    GpuViewport viewport;
    viewport.width = kSize;
    viewport.height = kSize;
    context->RSSetViewport(viewport);
    return kGpuOk;
  }

  // Compiles and binds the program (with the clip distance when `clip`).
  void UseProgram(bool clip) {
    // The define has to stand in front of the source, because the preprocessor reads `#ifdef CLIP`
    // further down. Without it the vertex shader writes no clip distance and the plane is ignored.
    std::string source = std::string(clip ? "#define CLIP 1\n" : "") + kSource;
    std::string errors;
    // One source text serves both stages. It defines neither VS nor PS itself, so the stage named
    // in the call has to select the matching `#ifdef` part.
    ASSERT_EQ(kGpuOk, device->CompileShader(source.data(), source.size(), "test", "VS", "vs_4_0", &vsCode, &errors))
        << errors;
    ASSERT_EQ(kGpuOk, device->CompileShader(source.data(), source.size(), "test", "PS", "ps_4_0", &psCode, &errors))
        << errors;
    ASSERT_EQ(kGpuOk, device->CreateVertexShader(*vsCode, &vs));
    ASSERT_EQ(kGpuOk, device->CreatePixelShader(*psCode, &ps));
    const GpuInputElement element{"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0};
    // The layout is made against the vertex shader's code, so that has to be compiled first.
    ASSERT_EQ(kGpuOk, device->CreateInputLayout(&element, 1, *vsCode, &layout));
    context->VSSetShader(vs.get());
    context->PSSetShader(ps.get());
    context->IASetInputLayout(layout.get());
    context->IASetPrimitiveTopology(GpuTopology::kTriangleList);
    // 16 bytes hold the single vec4 of each std140 block. The slots 2 and 1 used below match the
    // `binding` numbers in kSource.
    GpuBufferDesc constants{16, GpuUsage::kDefault, kGpuBindConstantBuffer, 0};
    ASSERT_EQ(kGpuOk, device->CreateBuffer(constants, nullptr, &colourBuffer));
    ASSERT_EQ(kGpuOk, device->CreateBuffer(constants, nullptr, &planeBuffer));
    context->PSSetConstantBuffer(2, colourBuffer.get());
    context->VSSetConstantBuffer(1, planeBuffer.get());
  }

  void SetColour(float r, float g, float b, float a) {
    const float colour[4] = {r, g, b, a};
    // Replaces the whole buffer, so the array has to hold four floats. UseProgram has to run
    // first, as it creates colourBuffer.
    context->UpdateSubresource(colourBuffer.get(), colour);
  }

  // Draws triangles of (x, y, z) corners from a buffer made for the draw.
  void DrawTriangles(const std::vector<float>& corners) {
    // An immutable buffer takes its contents at creation and cannot be refilled, which is why each
    // draw gets a new one. Three corners are 9 floats, so 36 bytes.
    GpuBufferDesc desc{static_cast<uint32_t>(corners.size() * sizeof(float)), GpuUsage::kImmutable,
                       kGpuBindVertexBuffer, 0};
    std::unique_ptr<GpuBuffer> buffer;
    ASSERT_EQ(kGpuOk, device->CreateBuffer(desc, corners.data(), &buffer));
    // The stride of 12 bytes is three floats, the position that UseProgram's layout describes.
    context->IASetVertexBuffer(0, buffer.get(), 12, 0);
    context->Draw(static_cast<uint32_t>(corners.size() / 3), 0);
    // The context is handed a plain pointer, so the buffer has to outlive this function to stay
    // bound. ObjectsDestroyedWhileBoundLeaveTheBindings empties this vector on purpose.
    vertexBuffers.push_back(std::move(buffer));
  }

  // Two triangles over the whole target at depth z.
  void DrawFullScreen(float z) { DrawTriangles({-1, -1, z, -1, 1, z, 1, 1, z, -1, -1, z, 1, 1, z, 1, -1, z}); }

  void ClearTo(float r, float g, float b, float a) {
    const float colour[4] = {r, g, b, a};
    context->ClearRenderTargetView(views.get(), colour);
    // Depth 1 is the far plane, so after a clear the first draw at a z below 1 passes the less
    // test.
    context->ClearDepthStencilView(depthView.get(), kGpuClearDepth | kGpuClearStencil, 1.0f, 0);
  }

  void SetRasterizer(GpuCullMode cull, bool frontCounterClockwise) {
    GpuRasterizerDesc desc;
    desc.cull = cull;
    desc.frontCounterClockwise = frontCounterClockwise;
    // The fixture keeps the state alive while it is bound; each call replaces the one before.
    ASSERT_EQ(kGpuOk, device->CreateRasterizerState(desc, &rasterizer));
    context->RSSetState(rasterizer.get());
  }

  // Pixel (x, y) of the picture, y counted from the top.
  Pixel At(uint32_t x, uint32_t y) {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    // Reads the whole picture back for one pixel, top row first with four bytes per pixel. That is
    // slow but leaves nothing to keep in step between draws.
    EXPECT_EQ(kGpuOk, chain->ReadBack(&rgba, &width, &height));
    EXPECT_EQ(kSize, width);
    EXPECT_EQ(kSize, height);
    // No expected pixel has a negative channel, so a picture of the wrong size fails the
    // comparison and the index below stays within the vector.
    if (rgba.size() != kSize * kSize * 4) return {-1, -1, -1, -1};
    // Pixel (6, 1) starts at byte (1 * 8 + 6) * 4 = 56.
    const uint8_t* p = &rgba[(y * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // Members are destroyed in reverse order, so this order matters: buffers, shaders and views go
  // first, then the chain, the device and the factory. The target goes last, because the chain was
  // given a pointer to it.
  RecordingTarget target;
  std::unique_ptr<GlGpuFactory> factory;
  std::unique_ptr<GpuDevice> device;
  std::unique_ptr<GpuSwapChain> chain;
  GpuContext* context = nullptr;
  std::unique_ptr<GpuRenderTargetView> views;
  std::unique_ptr<GpuTexture2D> depthTexture;
  std::unique_ptr<GpuDepthStencilView> depthView;
  std::unique_ptr<GpuShaderCode> vsCode;
  std::unique_ptr<GpuShaderCode> psCode;
  std::unique_ptr<GpuVertexShader> vs;
  std::unique_ptr<GpuPixelShader> ps;
  std::unique_ptr<GpuInputLayout> layout;
  std::unique_ptr<GpuBuffer> colourBuffer;
  std::unique_ptr<GpuBuffer> planeBuffer;
  std::unique_ptr<GpuRasterizerState> rasterizer;
  std::vector<std::unique_ptr<GpuBuffer>> vertexBuffers;
};

TEST_F(GpuGlTest, ClearColourReadsBackExactly) {
  ClearTo(0.2f, 0.4f, 0.6f, 1.0f);
  // 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
  EXPECT_EQ((Pixel{51, 102, 153, 255}), At(0, 0));
  // The opposite corner shows that the clear covers the whole target.
  EXPECT_EQ((Pixel{51, 102, 153, 255}), At(7, 7));
}

TEST_F(GpuGlTest, TriangleLandsWhereDirect3DPutsItAndCullsByScreenWinding) {
  UseProgram(false);
  // The corners (-1, 1), (0, 1), (-1, 0) are the top-left corner of the
  // picture, its top middle and its left middle: clockwise on the screen.
  const std::vector<float> clockwise = {-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f};
  struct Case {
    GpuCullMode cull;
    bool frontCounterClockwise;
    bool drawn;
  };
  const Case cases[] = {
      {GpuCullMode::kBack, false, true},  // clockwise is the front: kept
      {GpuCullMode::kBack, true, false},  // clockwise is the back: culled
      {GpuCullMode::kFront, false, false}, {GpuCullMode::kFront, true, true}, {GpuCullMode::kNone, true, true},
  };
  // Each case clears first, so a culled triangle shows as black and not as the red of the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << static_cast<int>(c.cull) << " ccw " << c.frontCounterClockwise);
    ClearTo(0, 0, 0, 1);
    SetRasterizer(c.cull, c.frontCounterClockwise);
    SetColour(1, 0, 0, 1);
    DrawTriangles(clockwise);
    const Pixel red{255, 0, 0, 255};
    const Pixel black{0, 0, 0, 255};
    EXPECT_EQ(c.drawn ? red : black, At(0, 0));  // top left
    // In pixels the triangle covers the points with x + y < 4. The centre of (1, 1) gives 1.5 +
    // 1.5 = 3 and is inside, while (6, 1) gives 6.5 + 1.5 = 8 and is outside.
    EXPECT_EQ(c.drawn ? red : black, At(1, 1));
    EXPECT_EQ(black, At(6, 1));  // top right
    EXPECT_EQ(black, At(1, 6));  // bottom left
    EXPECT_EQ(black, At(6, 6));
  }
  // The null state is "solid, cull back, clockwise front".
  ClearTo(0, 0, 0, 1);
  context->RSSetState(nullptr);
  // The colour buffer still holds the red from the loop.
  DrawTriangles(clockwise);
  EXPECT_EQ((Pixel{255, 0, 0, 255}), At(0, 0));
}

TEST_F(GpuGlTest, ViewportIsCountedFromTheTopLeft) {
  UseProgram(false);
  SetRasterizer(GpuCullMode::kNone, false);
  // Clears before the small viewport is set, so the black outside it is the cleared picture.
  ClearTo(0, 0, 0, 1);
  GpuViewport viewport;
  // y keeps its default, so the viewport covers columns 4 to 7 and the rows 0 to 3 from the top.
  viewport.x = 4;  // the top right quarter
  viewport.width = 4;
  viewport.height = 4;
  context->RSSetViewport(viewport);
  SetColour(1, 1, 1, 1);
  DrawFullScreen(0.5f);
  EXPECT_EQ((Pixel{255, 255, 255, 255}), At(5, 1));
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(1, 1));
  // GL counts viewports from the bottom. If y were passed on unchanged, the quad would land here,
  // in rows 4 to 7, and (5, 1) would stay black.
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(5, 5));
}

TEST_F(GpuGlTest, DepthLessAndTestOnly) {
  UseProgram(false);
  SetRasterizer(GpuCullMode::kNone, false);
  struct Case {
    bool write;
    float firstZ;
    float secondZ;
    Pixel expected;
  };
  const Pixel red{255, 0, 0, 255};
  const Pixel green{0, 255, 0, 255};
  const Pixel blue{0, 0, 255, 255};  // the clear colour
  const Case cases[] = {
      {true, 0.3f, 0.4f, red},     // the nearer first draw hides the second
      {false, 0.3f, 0.4f, green},  // the first is tested but not written
      {true, 0.3f, 0.3f, red},     // less: equal depth fails
      {true, 1.5f, 2.0f, blue},    // behind the far plane: clipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.write << " z " << c.firstZ << " " << c.secondZ);
    GpuDepthStencilDesc desc;
    desc.depthWriteAll = c.write;
    std::unique_ptr<GpuDepthStencilState> state;
    ASSERT_EQ(kGpuOk, device->CreateDepthStencilState(desc, &state));
    // Runs with the null depth state bound, since the end of each round takes the case's state off
    // again.
    ClearTo(0, 0, 1, 1);
    context->OMSetDepthStencilState(state.get(), 0);
    SetColour(1, 0, 0, 1);
    DrawFullScreen(c.firstZ);
    SetColour(0, 1, 0, 1);
    // With writing on, 0.3 is stored and 0.4 < 0.3 fails, so red stays. With writing off the
    // buffer still holds the cleared 1.0, so 0.4 passes and green covers the red.
    DrawFullScreen(c.secondZ);
    EXPECT_EQ(c.expected, At(3, 3));
    // Unbinds the state before its unique_ptr destroys it at the end of the round.
    context->OMSetDepthStencilState(nullptr, 0);
  }
}

TEST_F(GpuGlTest, AlphaBlendingFollowsTheBlendDesc) {
  UseProgram(false);
  SetRasterizer(GpuCullMode::kNone, false);
  GpuBlendDesc desc;
  desc.blendEnable = true;
  desc.srcColour = GpuBlendFactor::kSrcAlpha;
  desc.dstColour = GpuBlendFactor::kInvSrcAlpha;
  desc.srcAlpha = GpuBlendFactor::kOne;
  desc.dstAlpha = GpuBlendFactor::kZero;
  std::unique_ptr<GpuBlendState> blend;
  ASSERT_EQ(kGpuOk, device->CreateBlendState(desc, &blend));
  // Counts only for blend factors that use the constant colour, and this desc names none.
  const float factor[4] = {0, 0, 0, 0};
  // The last argument is the sample mask; with its bits all set no sample is dropped.
  context->OMSetBlendState(blend.get(), factor, 0xFFFFFFFFu);
  ClearTo(0, 0, 1, 1);
  SetColour(1, 0, 0, 0.2f);
  DrawFullScreen(0.5f);
  // red 1 * 0.2 + 0 * 0.8 = 0.2 -> 51; blue 0 * 0.2 + 1 * 0.8 = 0.8 -> 204;
  // alpha 0.2 * 1 + 1 * 0 -> 51.
  const Pixel blended = At(4, 4);
  // One step of tolerance covers rounding in the 8-bit target. Green is 0 on both sides of the
  // formula and so has to be exact.
  EXPECT_NEAR(51, blended[0], 1);
  EXPECT_EQ(0, blended[1]);
  EXPECT_NEAR(204, blended[2], 1);
  EXPECT_NEAR(51, blended[3], 1);

  // A write mask without red and alpha keeps them.
  desc.blendEnable = false;
  // The bits are red 1, green 2, blue 4 and alpha 8, as in Direct3D, so this writes green and
  // blue.
  desc.writeMask = 0x2 | 0x4;
  ASSERT_EQ(kGpuOk, device->CreateBlendState(desc, &blend));
  // The new state took the place of the old one in `blend`, so it has to be bound again.
  context->OMSetBlendState(blend.get(), factor, 0xFFFFFFFFu);
  ClearTo(0.2f, 0, 0, 0.2f);
  SetColour(1, 1, 1, 1);
  DrawFullScreen(0.5f);
  // Red and alpha keep the cleared 0.2 * 255 = 51, while white writes 255 into green and blue.
  EXPECT_EQ((Pixel{51, 255, 255, 51}), At(4, 4));
}

TEST_F(GpuGlTest, ClipDistanceCutsTheTriangle) {
  UseProgram(true);
  SetRasterizer(GpuCullMode::kNone, false);
  const float plane[4] = {1, 0, 0, 0};  // keeps x > 0: the right half
  // The plane goes to slot 1, which only the program built with `clip` reads.
  context->UpdateSubresource(planeBuffer.get(), plane);
  ClearTo(0, 0, 0, 1);
  SetColour(0, 1, 0, 1);
  DrawFullScreen(0.5f);
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(1, 4));
  // The centres of columns 3 and 4 lie at x -0.125 and 0.125. With the plane (1, 0, 0, 0) these
  // are the clip distances too, so the cut falls exactly between the two pixels.
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(3, 4));
  EXPECT_EQ((Pixel{0, 255, 0, 255}), At(4, 4));
  EXPECT_EQ((Pixel{0, 255, 0, 255}), At(6, 4));
}

TEST_F(GpuGlTest, TextureRowsAndTexelsKeepTheirPlace) {
  // Texture coordinates as Direct3D has them: v = 0 at the top.
  const char source[] = R"(
#ifdef VS
layout(location = 0) in vec3 position;
layout(location = 0) out vec2 uv;
void main() {
  gl_Position = vec4(position, 1.0);
  uv = position.xy * vec2(0.5, -0.5) + 0.5;
}
#endif
#ifdef PS
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D atlas;
layout(location = 0) out vec4 target;
void main() { target = vec4(texture(atlas, uv).r, 0.0, 0.0, 1.0); }
#endif
)";
  std::string errors;
  // The size leaves out the terminating zero of the array.
  ASSERT_EQ(kGpuOk, device->CompileShader(source, sizeof source - 1, "tex", "VS", "vs_4_0", &vsCode, &errors))
      << errors;
  ASSERT_EQ(kGpuOk, device->CompileShader(source, sizeof source - 1, "tex", "PS", "ps_4_0", &psCode, &errors))
      << errors;
  ASSERT_EQ(kGpuOk, device->CreateVertexShader(*vsCode, &vs));
  ASSERT_EQ(kGpuOk, device->CreatePixelShader(*psCode, &ps));
  const GpuInputElement element{"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0};
  ASSERT_EQ(kGpuOk, device->CreateInputLayout(&element, 1, *vsCode, &layout));

  GpuTextureDesc desc;
  desc.width = 2;
  desc.height = 2;
  desc.format = GpuFormat::kR8Unorm;
  desc.bindFlags = kGpuBindShaderResource;
  std::unique_ptr<GpuTexture2D> texture;
  // Created without data, so the texels read below come from the region upload alone.
  ASSERT_EQ(kGpuOk, device->CreateTexture2D(desc, nullptr, &texture));
  // Rows 4 bytes apart: the top row 10, 20; the bottom row 30, 40.
  const uint8_t texels[] = {10, 20, 0, 0, 30, 40, 0, 0};
  // The last argument is the source pitch in bytes. Were the rows taken as 2 bytes apart, the
  // bottom row would read the padding and come out as 0, 0.
  context->UpdateTextureRegion(texture.get(), 0, 0, 2, 2, texels, 4);
  std::unique_ptr<GpuShaderResourceView> view;
  ASSERT_EQ(kGpuOk, device->CreateShaderResourceView(texture.get(), &view));
  GpuSamplerDesc samplerDesc;
  // Point sampling returns whole texels, so the four values come back unmixed.
  samplerDesc.filter = GpuFilter::kPoint;
  std::unique_ptr<GpuSamplerState> sampler;
  ASSERT_EQ(kGpuOk, device->CreateSamplerState(samplerDesc, &sampler));

  context->VSSetShader(vs.get());
  context->PSSetShader(ps.get());
  context->IASetInputLayout(layout.get());
  context->PSSetShaderResource(0, view.get());
  context->PSSetSampler(0, sampler.get());
  SetRasterizer(GpuCullMode::kNone, false);
  ClearTo(0, 0, 0, 1);
  DrawFullScreen(0.5f);
  // The shader's uv maps the top-left corner (-1, 1) to (0, 0). This pixel's centre gives u = v =
  // 1.5 / 8 = 0.1875, in the first texel; column 6 gives u = 6.5 / 8 = 0.8125, in the second.
  EXPECT_EQ((Pixel{10, 0, 0, 255}), At(1, 1));
  EXPECT_EQ((Pixel{20, 0, 0, 255}), At(6, 1));
  EXPECT_EQ((Pixel{30, 0, 0, 255}), At(1, 6));
  EXPECT_EQ((Pixel{40, 0, 0, 255}), At(6, 6));
}

TEST_F(GpuGlTest, ObjectsDestroyedWhileBoundLeaveTheBindings) {
  UseProgram(false);
  SetRasterizer(GpuCullMode::kNone, false);
  ClearTo(0, 0, 0, 1);
  SetColour(1, 1, 1, 1);
  DrawFullScreen(0.5f);
  // Fatal, because the black expected further down proves something only if the same setup has
  // drawn before.
  ASSERT_EQ((Pixel{255, 255, 255, 255}), At(3, 3));
  // The last vertex buffer, the rasterizer state and the colour go while
  // bound; the next draw has no vertices and draws nothing.
  ClearTo(0, 0, 0, 1);
  vertexBuffers.clear();
  rasterizer.reset();
  colourBuffer.reset();
  context->Draw(6, 0);
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(3, 3));
  // At reads through the chain and not through the context's bindings, so the picture can still be
  // checked after this.
  context->ClearState();
  context->Draw(3, 0);  // nothing bound at all
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(3, 3));
}

TEST_F(GpuGlTest, CompileErrorReturnsTheLog) {
  const char broken[] = "void main() { undeclared = 1; }";
  std::unique_ptr<GpuShaderCode> code;
  std::string errors;
  // A source that does not compile gives kGpuFail, leaves `code` empty and puts the GLSL
  // compiler's message in `errors`.
  EXPECT_EQ(kGpuFail, device->CompileShader(broken, std::strlen(broken), "broken", "PS", "ps_4_0", &code, &errors));
  EXPECT_EQ(nullptr, code);
  EXPECT_NE(std::string::npos, errors.find("undeclared")) << errors;
  // A stage the layer does not take is told apart from a compile error by its own result, although
  // the source is broken here too.
  EXPECT_EQ(kGpuInvalidArg,
            device->CompileShader(broken, std::strlen(broken), "broken", "GS", "gs_4_0", &code, &errors));
}

TEST_F(GpuGlTest, MultisampleLevelsAndAResolvedReadBack) {
  uint32_t levels = 0;
  ASSERT_EQ(kGpuOk, device->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, 1, &levels));
  EXPECT_EQ(1u, levels);
  ASSERT_EQ(kGpuOk, device->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, 4, &levels));
  EXPECT_EQ(1u, levels);  // GL 4.5 guarantees 4 samples for RGBA8
  ASSERT_EQ(kGpuOk, device->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, 3, &levels));
  // An unsupported sample count is not an error: the call succeeds and reports 0 levels.
  EXPECT_EQ(0u, levels);

  ASSERT_EQ(kGpuOk, MakeWindow(4));
  // MakeWindow made a new device, so the program and its constant buffers are built again for it.
  UseProgram(false);
  ClearTo(0, 0, 0, 1);
  SetColour(1, 1, 0, 1);
  // No rasterizer state is set on the new context, so the default applies; the corners run
  // clockwise and are kept.
  DrawTriangles({-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f});
  // The slanted edge runs along x + y = 4, and the far corner of pixel (0, 0) has the sum 2. Its
  // four samples are therefore all covered, and the resolved colour is exact.
  EXPECT_EQ((Pixel{255, 255, 0, 255}), At(0, 0));
  EXPECT_EQ((Pixel{0, 0, 0, 255}), At(6, 6));
}

TEST_F(GpuGlTest, MappedStagingBytesReachAnImmutableBufferDrawnByAnotherDevice) {
  // The full-screen corners written through a mapping.
  const float corners[] = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
  // A staging buffer has no bind flags: it carries bytes between the CPU and other buffers and is
  // not drawn from.
  GpuBufferDesc stagingDesc{sizeof corners, GpuUsage::kStaging, 0, kGpuCpuRead | kGpuCpuWrite};
  std::unique_ptr<GpuBuffer> staging;
  ASSERT_EQ(kGpuOk, device->CreateBuffer(stagingDesc, nullptr, &staging));
  void* data = nullptr;
  ASSERT_EQ(kGpuOk, context->Map(staging.get(), GpuMapMode::kWrite, &data));
  std::memcpy(data, corners, sizeof corners);
  context->Unmap(staging.get());
  // Mapped again for reading, so the bytes have to survive the Unmap between the two.
  ASSERT_EQ(kGpuOk, context->Map(staging.get(), GpuMapMode::kRead, &data));
  GpuBufferDesc immutableDesc{sizeof corners, GpuUsage::kImmutable, kGpuBindVertexBuffer, 0};
  std::unique_ptr<GpuBuffer> immutable;
  // `data` points into the mapping, so the buffer has to be created before the Unmap below.
  ASSERT_EQ(kGpuOk, device->CreateBuffer(immutableDesc, data, &immutable));
  context->Unmap(staging.get());
  // An immutable buffer gives the CPU no access, and Map has to refuse it.
  EXPECT_EQ(kGpuInvalidArg, context->Map(immutable.get(), GpuMapMode::kRead, &data));

  // A second window of the factory draws the first one's buffer.
  ASSERT_EQ(kGpuOk, MakeWindow(1));
  UseProgram(false);
  SetRasterizer(GpuCullMode::kNone, false);
  ClearTo(0, 0, 0, 1);
  SetColour(0, 0, 1, 1);
  // Bound directly, since DrawTriangles would make a new buffer on the new device.
  context->IASetVertexBuffer(0, immutable.get(), 12, 0);
  context->Draw(6, 0);
  EXPECT_EQ((Pixel{0, 0, 255, 255}), At(0, 0));
  EXPECT_EQ((Pixel{0, 0, 255, 255}), At(7, 7));
}

TEST_F(GpuGlTest, DriverTypesPresentAndOcclusion) {
  std::unique_ptr<GpuDevice> probe;
  const int32_t hardware = factory->CreateDevice(GpuDriverType::kHardware, &probe);
  // The result depends on the machine: hardware is refused where the adapter is a software
  // renderer such as llvmpipe, and granted elsewhere.
  EXPECT_EQ(IsSoftwareRenderer(device->AdapterName()) ? kGpuUnsupported : kGpuOk, hardware) << device->AdapterName();
  EXPECT_EQ(kGpuOk, factory->CreateDevice(GpuDriverType::kReference, &probe));
  EXPECT_EQ(kGpuOk, device->DeviceRemovedReason());

  EXPECT_EQ(kGpuOk, chain->Present(0, kGpuPresentTest));
  EXPECT_EQ(kGpuOk, chain->Present(0, 0));
  // The test flag only asks for the status, so of the two calls one reaches the window.
  EXPECT_EQ(1, target.presented);
  target.occluded = true;
  EXPECT_EQ(kGpuStatusOccluded, chain->Present(0, 0));
  // While the window is occluded, Present reports it and shows nothing, so the count stays.
  EXPECT_EQ(1, target.presented);

  // A view of the back buffer blocks a resize; without it the size changes.
  EXPECT_EQ(kGpuInvalidArg, chain->ResizeBuffers(1, 4, 4, GpuFormat::kUnknown, 0));
  // Takes the view off the context before it is destroyed; both have to let go of the back buffer.
  context->OMSetRenderTargets(nullptr, nullptr);
  views.reset();
  // Unequal sides would show a swapped width and height.
  ASSERT_EQ(kGpuOk, chain->ResizeBuffers(1, 4, 2, GpuFormat::kUnknown, 0));
  EXPECT_EQ(4u, chain->BackBuffer()->Desc().width);
  EXPECT_EQ(2u, chain->BackBuffer()->Desc().height);
}

// The host's way: the test plays the window system with an EGL context it
// makes current itself and a framebuffer of its own as the window.
class HostContext : public GlContextHost {
 public:
  // Asked for a context when the layer has to touch shared GL objects and none is current. `calls`
  // counts the requests, so the test can tell when the layer asked and when it managed alone.
  bool MakeShareGroupCurrent() override {
    ++calls;
    return context->MakeCurrent();
  }
  // Not owned. The test sets it before the factory can call in, as the call dereferences it.
  EglContext* context = nullptr;
  int calls = 0;
};

class WindowFramebuffer : public RecordingTarget {
 public:
  // Gives the layer the framebuffer that stands for the window, so Present's result can be read
  // from the texture attached to it.
  uint32_t NativeFramebuffer() const override { return fbo; }
  GLuint fbo = 0;
};

// Uses no fixture, since here the test owns the context and the layer borrows it. It therefore
// does the display check and the reset itself.
TEST(GpuGlHostTest, PresentShowsThePictureUprightAndSharedObjectsFindAContext) {
  std::string error;
  if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display here: " << error;
  ResetRender3dLayer();
  std::unique_ptr<EglContext> hostContext = EglContext::Create(nullptr, &error);
  ASSERT_NE(nullptr, hostContext) << error;
  // The GL calls below and the factory's work both need this context to be current.
  ASSERT_TRUE(hostContext->MakeCurrent());
  HostContext host;
  host.context = hostContext.get();

  // The window: an 8 x 8 colour texture in a framebuffer, shown bottom row
  // first as GL shows its framebuffers.
  WindowFramebuffer window;
  GLuint windowTexture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &windowTexture);
  glTextureStorage2D(windowTexture, 1, GL_RGBA8, kSize, kSize);
  glCreateFramebuffers(1, &window.fbo);
  glNamedFramebufferTexture(window.fbo, GL_COLOR_ATTACHMENT0, windowTexture, 0);

  {
    // The block destroys the factory and what came from it before the framebuffer, the texture and
    // the host context they used.
    auto factory = GlGpuFactory::ForHostContexts(&host);
    std::unique_ptr<GpuDevice> device;
    std::unique_ptr<GpuSwapChain> chain;
    GpuSwapChainDesc desc;
    desc.outputWindow = &window;  // 8 x 8 from its client size
    ASSERT_EQ(kGpuOk, factory->CreateDeviceAndSwapChain(GpuDriverType::kSoftware, desc, &device, &chain));
    GpuContext* context = device->ImmediateContext();
    std::unique_ptr<GpuRenderTargetView> view;
    ASSERT_EQ(kGpuOk, device->CreateRenderTargetView(chain->BackBuffer(), &view));
    const float black[4] = {0, 0, 0, 1};
    context->ClearRenderTargetView(view.get(), black);
    context->OMSetRenderTargets(view.get(), nullptr);
    GpuViewport viewport;
    viewport.width = kSize;
    viewport.height = kSize;
    context->RSSetViewport(viewport);

    const std::string source = kSource;
    std::unique_ptr<GpuShaderCode> vsCode;
    std::unique_ptr<GpuShaderCode> psCode;
    std::unique_ptr<GpuVertexShader> vs;
    std::unique_ptr<GpuPixelShader> ps;
    std::unique_ptr<GpuInputLayout> layout;
    // A null pointer in place of the error string is accepted, so the log is optional.
    ASSERT_EQ(kGpuOk, device->CompileShader(source.data(), source.size(), "t", "VS", "vs_4_0", &vsCode, nullptr));
    ASSERT_EQ(kGpuOk, device->CompileShader(source.data(), source.size(), "t", "PS", "ps_4_0", &psCode, nullptr));
    ASSERT_EQ(kGpuOk, device->CreateVertexShader(*vsCode, &vs));
    ASSERT_EQ(kGpuOk, device->CreatePixelShader(*psCode, &ps));
    const GpuInputElement element{"POSITION", 0, GpuFormat::kR32G32B32Float, 0, 0};
    ASSERT_EQ(kGpuOk, device->CreateInputLayout(&element, 1, *vsCode, &layout));
    const float red[4] = {1, 0, 0, 1};
    std::unique_ptr<GpuBuffer> colour;
    // The colour goes in at creation, so no UpdateSubresource is needed.
    ASSERT_EQ(kGpuOk, device->CreateBuffer({16, GpuUsage::kDefault, kGpuBindConstantBuffer, 0}, red, &colour));
    const float corners[] = {-1, 1, 0.5f, 0, 1, 0.5f, -1, 0, 0.5f};  // the top-left corner
    std::unique_ptr<GpuBuffer> vertices;
    ASSERT_EQ(kGpuOk, device->CreateBuffer({sizeof corners, GpuUsage::kImmutable, kGpuBindVertexBuffer, 0}, corners,
                                           &vertices));
    context->VSSetShader(vs.get());
    context->PSSetShader(ps.get());
    context->IASetInputLayout(layout.get());
    context->PSSetConstantBuffer(2, colour.get());
    context->IASetVertexBuffer(0, vertices.get(), 12, 0);
    context->Draw(3, 0);
    ASSERT_EQ(kGpuOk, chain->Present(0, 0));
    EXPECT_EQ(1, window.presented);

    // The host gets its context back as it draws.
    GLint origin = 0;
    // The query goes to the context that is current after Present, which has to be the host's. A
    // clip origin left at the upper left would turn the host's own drawing upside down.
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    EXPECT_EQ(GL_LOWER_LEFT, origin);

    std::vector<uint8_t> shown(kSize * kSize * 4);
    // Reads the window's texture straight from GL, so the check does not pass through the layer's
    // ReadBack.
    glGetTextureImage(windowTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(shown.size()), shown.data());
    auto at = [&shown](uint32_t x, uint32_t glRow) {
      const uint8_t* p = &shown[(glRow * kSize + x) * 4];
      return Pixel{p[0], p[1], p[2], p[3]};
    };
    // Row 7 starts at byte (7 * 8 + 0) * 4 = 224. Had Present not turned the picture over, the red
    // corner would be in row 0 and the next check would fail.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), at(0, kSize - 1));  // the top row is GL's last
    EXPECT_EQ((Pixel{0, 0, 0, 255}), at(0, 0));

    // A shared object that dies while no context is current asks the host.
    EXPECT_EQ(0, host.calls);
    EglContext::ReleaseCurrent();
    // Deleting the GL buffer needs a current context of the share group, so this has to go through
    // the host exactly once.
    vertices.reset();
    EXPECT_EQ(1, host.calls);
    // The remaining objects die at the end of this block and the window's after it, and both need
    // a context.
    ASSERT_TRUE(hostContext->MakeCurrent());
  }
  glDeleteFramebuffers(1, &window.fbo);
  glDeleteTextures(1, &windowTexture);
}

}  // namespace
