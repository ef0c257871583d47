// The renderer's pipeline states and the setters the frame passes use.
#include "tests/render3d/render_wnd_d3d_fixture.h"

namespace {

// SetUp runs the base set-up before creating the window, and fetches the context only once the
// window exists. The context pointer is borrowed from the window, so it must not be used after the
// window is gone.
class RenderStatesTest : public RenderWndD3DTest {
 protected:
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    ASSERT_TRUE(CreateWindow());
    context_ = window_->Context();
  }
  GpuContext* context_ = nullptr;
};

// Dereferences the pointer, so the state must exist. The cast is to a reference and throws
// std::bad_cast if the state is not a recording one. The returned reference points into the state
// object and lives no longer than it does.
const GpuRasterizerDesc& RasterDesc(const std::unique_ptr<GpuRasterizerState>& state) {
  return dynamic_cast<const RecordingRasterizerState&>(*state).desc;
}
const GpuDepthStencilDesc& DepthDesc(const std::unique_ptr<GpuDepthStencilState>& state) {
  return dynamic_cast<const RecordingDepthStencilState&>(*state).desc;
}

TEST_F(RenderStatesTest, StateObjectsHaveTheirSettings) {
  const GpuBlendDesc& blend = dynamic_cast<const RecordingBlendState&>(*window_->m_blendState).desc;
  EXPECT_FALSE(blend.alphaToCoverage);
  EXPECT_FALSE(blend.independentBlend);
  EXPECT_TRUE(blend.blendEnable);
  EXPECT_EQ(blend.srcColour, GpuBlendFactor::kSrcAlpha);
  EXPECT_EQ(blend.dstColour, GpuBlendFactor::kInvSrcAlpha);
  EXPECT_EQ(blend.srcAlpha, GpuBlendFactor::kOne);
  EXPECT_EQ(blend.dstAlpha, GpuBlendFactor::kZero);
  EXPECT_EQ(blend.writeMask, 0xF);

  struct Depth {
    const std::unique_ptr<GpuDepthStencilState>* state;
    bool test, write;
  };
  // The off state is expected to keep its write flag and its comparison function; only its depth
  // test is switched off.
  for (const Depth& d :
       {Depth{&window_->m_depthWriteState, true, true}, Depth{&window_->m_depthTestOnlyState, true, false},
        Depth{&window_->m_depthOffState, false, true}}) {
    const GpuDepthStencilDesc& desc = DepthDesc(*d.state);
    EXPECT_EQ(desc.depthEnable, d.test);
    EXPECT_EQ(desc.depthWriteAll, d.write);
    EXPECT_EQ(desc.depthFunc, GpuComparison::kLess);
    EXPECT_FALSE(desc.stencilEnable);
  }
  // Made in the order wire/front, wire/back, solid/front, solid/back,
  // wire/none, solid/none.
  using K = TestRenderWnd::RasterizerKind;
  const K order[] = {K::kRasterWireFront, K::kRasterWireBack, K::kRasterSolidFront,
                     K::kRasterSolidBack, K::kRasterWireNone, K::kRasterSolidNone};
  std::vector<std::string> names;
  for (K kind : order) names.push_back(Name(window_->m_rasterizer[kind].get()));
  // The number after '#' in each name must rise strictly from one state to the next, so making two
  // states in swapped order, or sharing one object between two kinds, fails here.
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(std::stoi(names[i - 1].substr(names[i - 1].find('#') + 1)),
              std::stoi(names[i].substr(names[i].find('#') + 1)));
  }
  for (K kind : order) {
    const GpuRasterizerDesc& desc = RasterDesc(window_->m_rasterizer[kind]);
    // The two culling variants of each fill mode count counter-clockwise faces as front; the
    // variants without culling leave the flag off.
    EXPECT_EQ(desc.frontCounterClockwise, desc.cull != GpuCullMode::kNone);
    EXPECT_TRUE(desc.multisample);
    EXPECT_TRUE(desc.depthClip);
    EXPECT_FALSE(desc.scissor);
    EXPECT_FALSE(desc.antialiasedLines);
    EXPECT_EQ(desc.depthBias, 0);
  }
}

TEST_F(RenderStatesTest, AlphaBelowOneBlendsAndStopsDepthWrites) {
  struct Case {
    float alpha;
    bool blended;
    float current;
  };
  // Anything below 1 blends, even 0.999. An alpha above 1 counts as opaque and is stored capped,
  // so 1.5 reads back as 1.0.
  const Case cases[] = {{1.0f, false, 1.0f}, {0.999f, true, 0.999f}, {0.0f, true, 0.0f}, {1.5f, false, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    factory_.ClearLog();
    window_->SetAlpha(context_, c.alpha);
    const std::string depth = Name(c.blended ? window_->m_depthTestOnlyState.get() : window_->m_depthWriteState.get());
    const std::string blend = c.blended ? Name(window_->m_blendState.get()) : "null";
    // Compares the whole log, so an extra call or a changed order fails too: the depth state comes
    // first, then the blend state.
    EXPECT_EQ(factory_.Log(),
              (std::vector<std::string>{"OMSetDepthStencilState " + depth + " 0", "OMSetBlendState " + blend}));
    EXPECT_FLOAT_EQ(window_->CurrentAlpha(), c.current);
  }
  factory_.ClearLog();
  // Turning depth off must leave the blend state alone, so a single logged call is expected.
  window_->SetDepthOff(context_);
  EXPECT_EQ(factory_.Log(),
            std::vector<std::string>{"OMSetDepthStencilState " + Name(window_->m_depthOffState.get()) + " 0"});
}

TEST_F(RenderStatesTest, CullKindAndFillModeSelectTheRasterizerState) {
  struct Case {
    int fillMode;
    int cullKind;
    GpuFillMode fill;
    GpuCullMode cull;
  };
  // Cull kind 3 selects back-face culling and 2 front-face culling; the other kinds tried,
  // including the out-of-range 7, cull nothing.
  const Case cases[] = {
      {1, 3, GpuFillMode::kSolid, GpuCullMode::kBack},     {1, 2, GpuFillMode::kSolid, GpuCullMode::kFront},
      {1, 1, GpuFillMode::kSolid, GpuCullMode::kNone},     {1, 0, GpuFillMode::kSolid, GpuCullMode::kNone},
      {0, 3, GpuFillMode::kWireframe, GpuCullMode::kBack}, {0, 2, GpuFillMode::kWireframe, GpuCullMode::kFront},
      {0, 1, GpuFillMode::kWireframe, GpuCullMode::kNone}, {0, 7, GpuFillMode::kWireframe, GpuCullMode::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fillMode << " cull " << c.cullKind);
    property_->fillMode = c.fillMode;
    factory_.ClearLog();
    window_->SetRasterizer(context_, c.cullKind);
    ASSERT_EQ(factory_.Log().size(), 1u);
    const std::string& line = factory_.Log()[0];
    bool found = false;
    // Finds the bound state by its name and then checks its settings, so the test does not depend
    // on which array slot SetRasterizer picks.
    for (const auto& state : window_->m_rasterizer) {
      if (line == "RSSetState " + Name(state.get())) {
        found = true;
        EXPECT_EQ(RasterDesc(state).fill, c.fill);
        EXPECT_EQ(RasterDesc(state).cull, c.cull);
      }
    }
    // Without this check, a logged state that matches none of the window's own would skip the two
    // comparisons and pass unnoticed.
    EXPECT_TRUE(found) << line;
  }
}

}  // namespace
