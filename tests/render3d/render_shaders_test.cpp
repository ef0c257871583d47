// The renderer's programs and constant buffers: compilation and layouts,
// compile failures, the view and projection matrices (against glm), the
// billboard matrix, the lights and the material.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/color_palette.h"
#include "render3d/egl_context.h"
#include "render3d/gpu_gl.h"
#include "tests/render3d/render_wnd_d3d_fixture.h"

namespace {

// Tests the shading window's programs and constant buffers in two ways. The first fixture runs the
// window on a recording factory, so a test sets camera, light or clip state, calls the window's
// setter, and reads back the uploaded floats or the logged calls. The second fixture draws a
// triangle in an offscreen GL context and compares pixels, and is skipped where there is no EGL
// display. Camera and light values are largely static members, and they reach a buffer only when
// the matching setter is called after the change.
class RenderShadersTest : public RenderWndD3DTest {
 protected:
  // The context belongs to the window, so it can be fetched only after CreateWindow. If that
  // fails, the fatal failure keeps the test body from running.
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    ASSERT_TRUE(CreateWindow());
    context_ = window_->Context();
  }
  // Gives null for a null layout or for one that is not a recording layout, so callers assert on
  // the result before they read its elements.
  static const RecordingInputLayout* Layout(const GpuInputLayout* layout) {
    return dynamic_cast<const RecordingInputLayout*>(layout);
  }
  // Not owned, and fetched once in SetUp. A test that builds the window again has to fetch it
  // again before using it.
  GpuContext* context_ = nullptr;
};

// Joins name and offset, as in "NORMAL@12", so that one comparison of lists covers the number,
// order and offsets of the elements.
std::vector<std::string> Semantics(const RecordingInputLayout* layout) {
  std::vector<std::string> out;
  for (const RecordedInputElement& e : layout->elements) out.push_back(e.semantic + "@" + std::to_string(e.byteOffset));
  return out;
}

TEST_F(RenderShadersTest, ProgramsHaveTheirLayoutsAndClipVariants) {
  // Index 0 is the variant with clip planes and index 1 the one without.
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    ASSERT_NE(Layout(window_->m_litLayout[v].get()), nullptr);
    // The normal starts at 12 because three 4-byte floats of position come before it.
    EXPECT_EQ(Semantics(Layout(window_->m_litLayout[v].get())), (std::vector<std::string>{"POSITION@0", "NORMAL@12"}));
    EXPECT_EQ(Semantics(Layout(window_->m_flatLayout[v].get())), (std::vector<std::string>{"POSITION@0"}));
    const auto* vs = dynamic_cast<const RecordingVertexShader*>(window_->m_litVS[v].get());
    ASSERT_NE(vs, nullptr);
    // Only the variant with clip planes writes clip distances.
    EXPECT_EQ(vs->text.find("#define CLIP_PLANES") != std::string::npos, v == 0);
  }
  // The vertex-colour program is made on first use, so this call has to come before m_colorLayout
  // is read.
  ASSERT_TRUE(window_->UseColorShader(context_));
  const RecordingInputLayout* colour = Layout(window_->m_colorLayout.get());
  ASSERT_NE(colour, nullptr);
  // The colour starts at 16, so the position takes four floats here, not three as in the lit
  // layout.
  EXPECT_EQ(Semantics(colour), (std::vector<std::string>{"POSITION@0", "COLOR@16"}));
  EXPECT_EQ(colour->elements[1].format, GpuFormat::kR32G32B32A32Float);
  // Made once: the second use compiles nothing.
  factory_.ClearLog();
  ASSERT_TRUE(window_->UseColorShader(context_));
  EXPECT_TRUE(factory_.LogLines("CompileShader").empty());
}

TEST_F(RenderShadersTest, CompileFailureShowsTheBoxOfItsPart) {
  struct Case {
    const char* entry;
    const char* text;
  };
  const Case cases[] = {{"VS", "The VS file cannot be compiled."}, {"PS", "The PS file cannot be compiled."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The fixture's SetUp has already made a working window. It is torn down and only the base
    // SetUp runs again, because the failure must be registered before the window is created and
    // this class's SetUp would assert that creation succeeds.
    TearDown();
    RenderWndD3DTest::SetUp();
    SetEngMode(0);  // the caption and the text are the same in either language
    factory_.FailCompile(c.entry, "", "error: something");
    EXPECT_FALSE(CreateWindow());
    const std::vector<RecordingMessages::Event> boxes = messages_->Boxes();
    // Fatal, since the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Shading");
    EXPECT_EQ(boxes[0].text, c.text);
    // A failed creation must leave no device behind.
    EXPECT_EQ(window_->Device(), nullptr);
  }
}

TEST_F(RenderShadersTest, VertexColourFailureIsReportedOnceAndRetried) {
  // This failure can be registered after the window exists, because the program is not compiled
  // until UseColorShader asks for it.
  factory_.FailCompile("VS", "", "error");
  EXPECT_FALSE(window_->UseColorShader(context_));
  EXPECT_FALSE(window_->UseColorShader(context_));
  // Two failed calls give one box, so drawing again and again does not repeat the message.
  EXPECT_EQ(messages_->Boxes().size(), 1u);
  factory_.ClearFailures();
  // The failure is not remembered for good: once the cause is gone, the next call compiles the
  // program.
  EXPECT_TRUE(window_->UseColorShader(context_));
}

TEST_F(RenderShadersTest, ViewAndProjectionMatchGlm) {
  RenderViewProperty& view = property_->View();
  view.eye[0] = 1200.0f;
  view.eye[1] = -340.0f;
  view.eye[2] = -1600.0f;
  view.direction = 0.7f;
  view.elevation = -0.25f;
  RenderViewProperty::s_fFovY = 50.0f;
  RenderViewProperty::s_fZN = 20.0f;
  RenderViewProperty::s_fZF = 500000.0f;
  property_->aspect = 1.6f;
  // Has to follow all the camera changes above, since it computes and uploads the matrices from
  // them.
  window_->SetViewMatrices();

  // glm works with column vectors; its column-major storage of a
  // column-vector matrix is the row-major storage of our row-vector one.
  glm::mat4 viewGlm = glm::rotate(glm::mat4(1.0f), view.elevation + glm::half_pi<float>(), glm::vec3(1, 0, 0)) *
                      glm::rotate(glm::mat4(1.0f), view.direction, glm::vec3(0, 0, 1)) *
                      glm::translate(glm::mat4(1.0f), glm::vec3(-view.eye[0], -view.eye[1], -view.eye[2]));
  // The factor turns degrees into radians, so 50 becomes about 0.873. LH_ZO means a left-handed
  // view with depth running from 0 to 1.
  const glm::mat4 projectionGlm = glm::perspectiveLH_ZO(50.0f * 0.017453292f, 1.6f, 20.0f, 500000.0f);
  const float* v = glm::value_ptr(viewGlm);
  const float* p = glm::value_ptr(projectionGlm);
  for (int i = 0; i < 16; ++i) {
    // The tolerance grows with the element, because the translation row holds large numbers: an
    // element of 0 may be off by 0.001, one of 1000 by about 1.
    EXPECT_NEAR(window_->ViewMatrix()[i], v[i], 1e-3f * (1.0f + std::fabs(v[i]))) << i;
    EXPECT_NEAR(window_->ProjectionMatrix()[i], p[i], 1e-5f * (1.0f + std::fabs(p[i]))) << i;
  }

  // Uploaded transposed: b2 holds the view's columns one after another; b1
  // is the identity.
  const std::vector<float> uploaded = Floats(window_->m_viewBuffer.get());
  ASSERT_EQ(uploaded.size(), 16u);
  for (int r = 0; r < 4; ++r) {
    // For example, the x translation is element 12 in the row-major matrix (row 3, column 0) and
    // has to land at index 3 of the buffer.
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(uploaded[c * 4 + r], window_->ViewMatrix()[r * 4 + c]);
  }
  const std::vector<float> world = Floats(window_->m_worldBuffer.get());
  ASSERT_EQ(world.size(), 16u);
  // Indices 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], (i % 5 == 0) ? 1.0f : 0.0f);
  // The trailing space keeps slot 1 from matching a slot number that merely starts with 1.
  for (const char* line : {"VSSetConstantBuffer 1 ", "VSSetConstantBuffer 2 ", "VSSetConstantBuffer 3 "}) {
    EXPECT_TRUE(factory_.LogContains(line)) << line;
  }
}

// The row vector p (w 1) times m.
std::array<float, 3> Transform(const std::array<float, 16>& m, float x, float y, float z) {
  // The translation is in elements 12 to 14. The resulting w is neither computed nor divided by,
  // so this suits view and world matrices but not a projection.
  std::array<float, 3> out{};
  for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
  return out;
}

// With row vectors the left matrix acts first, so Multiply(world, view) takes a point from the
// world step to the view step. The result must start at zero because the inner loop adds to it.
std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
  std::array<float, 16> r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    }
  }
  return r;
}

TEST_F(RenderShadersTest, BillboardFacesTheViewerWithXRightAndYUp) {
  RenderViewProperty& view = property_->View();
  view.eye[0] = 100;
  view.eye[1] = 200;
  view.eye[2] = -300;
  view.direction = 1.1f;
  view.elevation = 0.4f;
  window_->SetViewMatrices();
  const float anchor[3] = {500, -80, -40};
  // Takes the billboard's own coordinates straight to view space, where the expected axes are
  // simply (1, 0, 0) and (0, 1, 0) for any camera.
  const std::array<float, 16> toView = Multiply(window_->BillboardMatrix(anchor), window_->ViewMatrix());
  const std::array<float, 3> origin = Transform(toView, 0, 0, 0);
  const std::array<float, 3> x = Transform(toView, 1, 0, 0);
  const std::array<float, 3> y = Transform(toView, 0, 1, 0);
  const std::array<float, 3> anchorInView = Transform(window_->ViewMatrix(), anchor[0], anchor[1], anchor[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(origin[i], anchorInView[i], 1e-2f);
    // Subtracting the origin leaves the direction alone. A unit step has to stay one unit long, so
    // a scaled billboard would fail as well as a turned one.
    EXPECT_NEAR(x[i] - origin[i], i == 0 ? 1.0f : 0.0f, 1e-4f);
    EXPECT_NEAR(y[i] - origin[i], i == 1 ? 1.0f : 0.0f, 1e-4f);
  }
  // Uploaded into b1; a null anchor puts the identity back.
  window_->SetWorldMatrix(context_, anchor);
  // The upload is transposed, so the x translation from element 12 is found at index 3; the
  // identity has 0 there.
  EXPECT_FLOAT_EQ(Floats(window_->m_worldBuffer.get())[3], window_->BillboardMatrix(anchor)[12]);
  window_->SetWorldMatrix(context_, nullptr);
  EXPECT_FLOAT_EQ(Floats(window_->m_worldBuffer.get())[3], 0.0f);
}

TEST_F(RenderShadersTest, LightFollowsTheEyeOrTheViewingDirection) {
  // Chosen to give round fractions of 255: 51 is 0.2, 204 is 0.8, 102 is 0.4 and 153 is 0.6.
  RenderLightProperty::s_nAmbient = 51;
  RenderLightProperty::s_nDiffuse = 204;
  RenderLightProperty::s_nSpecular = 102;
  RenderLightProperty::s_nSpecularPower = 153;
  float eye[3], viewVector[3];
  property_->View().GetPosition(eye, viewVector);

  RenderLightProperty::s_nType = 0;
  window_->SetLights();
  std::vector<float> b4 = Floats(window_->m_lightBuffer1.get());
  // Fatal, because the lines below read up to index 10.
  ASSERT_EQ(b4.size(), 12u);
  EXPECT_EQ((std::vector<float>{b4[0], b4[1], b4[2], b4[3]}), (std::vector<float>{eye[0], eye[1], eye[2], 0}));
  // This element tells the two light types apart: 1 for type 0, where the light sits at the eye,
  // and -1 for type 1, where the first three floats are a direction.
  EXPECT_FLOAT_EQ(b4[7], 1.0f);
  EXPECT_FLOAT_EQ(b4[4], 0.6f);
  EXPECT_EQ((std::vector<float>{b4[8], b4[9], b4[10]}), (std::vector<float>{eye[0], eye[1], eye[2]}));
  const std::vector<float> b5 = Floats(window_->m_lightBuffer2.get());
  // Four floats each for ambient, diffuse and specular, then a last row of 0, 0, 0, 1. The
  // comparison is exact, so even a change in how the fractions are rounded would show.
  EXPECT_EQ(b5, (std::vector<float>{0.2f, 0.2f, 0.2f, 1, 0.8f, 0.8f, 0.8f, 1, 0.4f, 0.4f, 0.4f, 1, 0, 0, 0, 1}));

  RenderLightProperty::s_nType = 1;
  // Changing s_nType alone does not touch the buffer; the new type arrives with this call.
  window_->SetLights();
  b4 = Floats(window_->m_lightBuffer1.get());
  const float length =
      std::sqrt(viewVector[0] * viewVector[0] + viewVector[1] * viewVector[1] + viewVector[2] * viewVector[2]);
  // The direction is uploaded at unit length, whatever length GetPosition returns.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b4[i], viewVector[i] / length, 1e-6f);
  EXPECT_FLOAT_EQ(b4[7], -1.0f);
  for (int slot : {4, 5}) {
    EXPECT_TRUE(factory_.LogContains("VSSetConstantBuffer " + std::to_string(slot)));
    EXPECT_TRUE(factory_.LogContains("PSSetConstantBuffer " + std::to_string(slot)));
  }
}

// The lit program's colour for a material, a diffuse factor and a specular
// factor (what the pixel program computes).
std::array<float, 4> LitColour(const std::array<float, 16>& m, float strength, float nl, float specular) {
  // Elements 0, 4 and 8 start the ambient, diffuse and specular factors, and 12 starts the colour.
  // With colour 0.4, ambient 0.2, diffuse 0.8 and nl 0.5 the sum is 0.08 + 0.16 = 0.24 before the
  // specular part, which is not tinted by the colour. Alpha skips the lighting.
  std::array<float, 4> out{};
  for (int i = 0; i < 3; ++i) out[i] = m[12 + i] * m[i] + m[12 + i] * m[4 + i] * nl + specular * m[8 + i] * strength;
  out[3] = m[15];
  return out;
}

TEST_F(RenderShadersTest, MaterialIsThePaletteColourUnlitAndLitWithTheLights) {
  RenderLightProperty::s_nAmbient = 80;
  RenderLightProperty::s_nDiffuse = 200;
  const uint32_t rgb = ColorPalette::GetRenderColor(5);
  const float red = RenderColorRed(rgb) / 255.0f, green = RenderColorGreen(rgb) / 255.0f,
              blue = RenderColorBlue(rgb) / 255.0f;

  // Unlit: exactly the palette colour with the pass's alpha, whatever the
  // light does.
  RenderDrawState unlit{0.5f, 1};
  const std::array<float, 16> u = window_->MaterialConstants(unlit, 3, 5);
  for (float nl : {0.0f, 0.3f, 1.0f}) {
    for (float specular : {0.0f, 1.0f}) {
      // Exact equality for each light factor works out when the constants carry an ambient factor
      // of 1 and no diffuse or specular share.
      EXPECT_EQ(LitColour(u, 0.9f, nl, specular), (std::array<float, 4>{red, green, blue, 0.5f}));
    }
  }

  struct Case {
    const char* name;
    int specular, power;
    float expected;
  };
  // The specular factor is 51 / 255 = 0.2 only while both the level and the strength are above
  // zero; either one at 0 switches it off.
  const Case cases[] = {{"specular on", 51, 20, 0.2f}, {"no level", 0, 20, 0.0f}, {"no strength", 51, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderLightProperty::s_nSpecular = c.specular;
    RenderLightProperty::s_nSpecularPower = c.power;
    const std::array<float, 16> m = window_->MaterialConstants(RenderDrawState{1.0f, 0}, 3, 5);
    EXPECT_FLOAT_EQ(m[0], 80.0f / 255.0f);
    EXPECT_FLOAT_EQ(m[4], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(m[8], c.expected);
    EXPECT_FLOAT_EQ(m[12], red);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
  }

  // SetMaterial uploads the same into b5 for both stages.
  window_->SetMaterial(context_, unlit, 3, 5);
  // This is the buffer SetLights fills too, so the later of the two calls decides its contents,
  // and SetMaterial has to come after SetLights when drawing.
  const std::vector<float> b5 = Floats(window_->m_lightBuffer2.get());
  EXPECT_EQ(std::vector<float>(u.begin(), u.end()), b5);
}

TEST_F(RenderShadersTest, ClipVariantOnlyWhileClippingAndAllowed) {
  RenderDrawState state;
  struct Case {
    bool clipping;
    int noClip;
    int variant;
  };
  // The clip variant, index 0, is used in one case only: planes are set and the caller has not
  // passed noClip.
  const Case cases[] = {{false, 0, 1}, {false, 1, 1}, {true, 0, 0}, {true, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipping << " " << c.noClip);
    if (c.clipping) {
      RenderClipPlaneRecord record;
      record.normal[2] = 1;
      window_->SetClipPlanes(&record, 1);
    } else {
      // No planes turns clipping off. Each round sets its own state, so the cases do not depend on
      // their order.
      window_->SetClipPlanes(nullptr, 0);
    }
    // Clears the log so that a match can come only from the call that follows.
    factory_.ClearLog();
    window_->UseLitShader(context_, c.noClip, state);
    EXPECT_TRUE(factory_.LogContains("VSSetShader " + Name(window_->m_litVS[c.variant].get())));
    // The layout has to come from the same variant as the vertex shader, so both are looked up
    // with one index.
    EXPECT_TRUE(factory_.LogContains("IASetInputLayout " + Name(window_->m_litLayout[c.variant].get())));
    EXPECT_TRUE(factory_.LogContains("PSSetShader " + Name(window_->m_litPS[c.variant].get())));
    factory_.ClearLog();
    window_->UseFlatShader(context_, c.noClip, state);
    EXPECT_TRUE(factory_.LogContains("VSSetShader " + Name(window_->m_flatVS[c.variant].get())));
  }
}

}  // namespace

// ---- On a real GL context ----------------------------------------------------------

namespace {

// Holds a real offscreen factory together with the window that draws through it. The window uses
// objects made by the factory, so it has to go first.
class RenderShadersGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    std::string error;
    // A skip returns from SetUp at once and the test body does not run, but TearDown still does;
    // it then resets pointers that are still null, which does nothing.
    if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display: " << error;
    factory_ = GlGpuFactory::Offscreen(&error);
    ASSERT_NE(factory_, nullptr) << error;
    messages_ = std::make_unique<RecordingMessages>();
    // Only a raw pointer is registered, so factory_ has to stay alive until SetGpuFactory(nullptr)
    // in TearDown.
    SetGpuFactory(factory_.get());
    host_.width = 64;
    host_.height = 64;
    property_ = std::make_unique<RenderProperty>();
    window_ = std::make_unique<TestRenderWnd>(nullptr, property_.get());
    window_->SetHost(&host_);
  }
  void TearDown() override {
    // The window goes before the factory whose objects it holds, and the registered pointer is
    // cleared before the factory itself is destroyed.
    window_.reset();
    SetGpuFactory(nullptr);
    factory_.reset();
    messages_.reset();
    ResetRender3dLayer();
  }

  // One triangle 100 units in front of the camera, facing it, that fills
  // the view, drawn with the lit program and a material of palette colour 5;
  // the picture's left, centre and right pixels of the middle row.
  void DrawTriangle(const RenderDrawState& state, std::array<uint8_t, 4>* left, std::array<uint8_t, 4>* centre,
                    std::array<uint8_t, 4>* right) {
    GpuContext* context = window_->Context();
    // Each vertex is a position and a normal. With both angles at 0 the camera looks along +y, so
    // y = 100 is the depth and the normal (0, -1, 0) points back at the eye. At a field of view of
    // 45 degrees half the view is about 41 units at that depth, far inside the triangle's edges.
    const float vertices[] = {-1000, 100, -1000, 0, -1, 0, 1000, 100, -1000, 0, -1, 0, 0, 100, 2000, 0, -1, 0};
    GpuBufferDesc desc;
    desc.byteWidth = sizeof(vertices);
    desc.usage = GpuUsage::kImmutable;
    desc.bindFlags = kGpuBindVertexBuffer;
    std::unique_ptr<GpuBuffer> buffer;
    ASSERT_EQ(window_->Device()->CreateBuffer(desc, vertices, &buffer), kGpuOk);
    RenderViewProperty& view = property_->View();
    view.eye[0] = view.eye[1] = view.eye[2] = 0.0f;
    view.direction = 0.0f;
    view.elevation = 0.0f;
    const float black[4] = {0, 0, 0, 1};
    // Cleared on each call, because a picture left from the previous draw would show through
    // wherever clipping removes the triangle.
    context->ClearRenderTargetView(window_->m_renderTargetView.get(), black);
    context->ClearDepthStencilView(window_->m_depthView.get(), kGpuClearDepth, 1.0f, 0);
    window_->SetViewMatrices();
    window_->SetLights();
    window_->SetAlpha(context, 1.0f);
    window_->SetRasterizer(context, 1);
    // Picks the clip or plain variant at this moment, so a caller has to set its clip planes
    // before calling DrawTriangle.
    window_->UseLitShader(context, 0, state);
    // Comes after SetLights, which writes the same buffer and would replace the material.
    window_->SetMaterial(context, state, 1, 5);
    // The stride of 24 bytes is the six floats of one vertex.
    context->IASetVertexBuffer(0, buffer.get(), 24, 0);
    context->IASetPrimitiveTopology(GpuTopology::kTriangleList);
    context->Draw(3, 0);
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(window_->SwapChain()->ReadBack(&rgba, &width, &height), kGpuOk);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 64u);
    // The byte offset of row 32: 32 rows of 64 pixels at 4 bytes each, or 8192. The samples at
    // columns 8 and 56 lie well away from the middle, where the clip edge falls.
    const size_t row = 32 * 64 * 4;
    std::copy_n(rgba.begin() + row + 8 * 4, 4, left->begin());
    std::copy_n(rgba.begin() + row + 32 * 4, 4, centre->begin());
    std::copy_n(rgba.begin() + row + 56 * 4, 4, right->begin());
  }

  std::unique_ptr<GlGpuFactory> factory_;
  std::unique_ptr<RecordingMessages> messages_;
  FakeRenderHost host_;
  std::unique_ptr<RenderProperty> property_;
  std::unique_ptr<TestRenderWnd> window_;
};

TEST_F(RenderShadersGlTest, FiveProgramsCompileLightAndClipOnARealContext) {
  ASSERT_TRUE(window_->Create(7, 0, 0, 64, 64, &host_.frame));
  EXPECT_TRUE(messages_->Boxes().empty());
  // The window's creation compiles two lit and two flat variants; the fifth program is compiled
  // only by this call.
  ASSERT_TRUE(window_->UseColorShader(window_->Context()));

  // A colour that no term saturates.
  ColorPalette::SetRenderColor(5, MakeRenderColor(40, 80, 120));
  const uint32_t rgb = ColorPalette::GetRenderColor(5);
  const std::array<uint8_t, 4> colour = {RenderColorRed(rgb), RenderColorGreen(rgb), RenderColorBlue(rgb), 255};
  const std::array<uint8_t, 4> black = {0, 0, 0, 255};
  const RenderDrawState unlit{1.0f, 1};
  std::array<uint8_t, 4> left{}, centre{}, right{};
  DrawTriangle(unlit, &left, &centre, &right);
  EXPECT_EQ(left, colour);
  EXPECT_EQ(right, colour);

  // Lit, with the point light at the eye straight in front: full diffuse
  // and specular terms in the middle of the picture.
  const float ambient = RenderLightProperty::s_nAmbient / 255.0f, diffuse = RenderLightProperty::s_nDiffuse / 255.0f;
  // Level and strength multiply. With ambient 80, diffuse 200, specular 60 and power 20, red 40
  // becomes 40 * 280 / 255 = 43.9, plus 60 * 20 / 255 = 4.7 for the highlight, about 48.6.
  const float specular = RenderLightProperty::s_nSpecular / 255.0f * RenderLightProperty::s_nSpecularPower / 255.0f;
  DrawTriangle(RenderDrawState{1.0f, 0}, &left, &centre, &right);
  for (int i = 0; i < 3; ++i) {
    const float c = colour[i] / 255.0f;
    const float expected = std::min(1.0f, c * ambient + c * diffuse + specular) * 255.0f;
    // The tolerance leaves room for rounding to 8 bits and small shading differences.
    EXPECT_NEAR(centre[i], expected, 1.5f) << i;
  }

  // Keep x > 0 (the right half of the picture); inverted, the left half.
  for (uint8_t invert : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(invert));
    RenderClipPlaneRecord record;
    record.normal[0] = 1;
    record.invert = invert;
    // Set before the draw, since the shader variant is chosen inside DrawTriangle.
    window_->SetClipPlanes(&record, 1);
    DrawTriangle(unlit, &left, &centre, &right);
    // Where the plane cuts the triangle away, the cleared black remains, so the two sides swap
    // colours when the plane is inverted.
    EXPECT_EQ(left, invert ? colour : black);
    EXPECT_EQ(right, invert ? black : colour);
  }
}

}  // namespace
