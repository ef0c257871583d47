// One frame of the 3D window on the recording back end: the order of the
// passes and their states over a small hand-made shading model, the
// settings that switch passes off (translucency, edge lines, simplified
// drawing), the draw calls of each record kind, the background cones, the
// navigation guide, and the overlay lines handed to the window system.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "render3d/gpu_recording.h"
#include "render3d/gpu_records.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"

namespace {

// The numbers only tie the helpers to SetUp, which gives layer 1 the flags 0 and layer 2 the flags
// 4. Records put on the second layer go through the translucent passes.
constexpr int kOpaqueLayer = 1;
constexpr int kTranslucentLayer = 2;

// ---- A factory whose devices remember the bytes of every vertex upload ----------
//
// The background and guide replace their one vertex buffer for every upload,
// so its content is gone by the time a test looks: the devices keep a copy.

struct Upload {
  // The size asked for in the buffer description. The float copy holds byteWidth / 4 values, so
  // 3072 bytes give 768 floats.
  uint32_t byteWidth = 0;
  std::vector<float> floats;
};

// A pass-through device: it forwards each call to the device it owns and looks at the data of
// CreateBuffer only. The upload list belongs to the factory, so the factory must outlive the
// devices it hands out.
class SnoopDevice final : public GpuDevice {
 public:
  SnoopDevice(std::unique_ptr<GpuDevice> inner, std::vector<Upload>* uploads)
      : inner_(std::move(inner)), uploads_(uploads) {}
  GpuContext* ImmediateContext() override { return inner_->ImmediateContext(); }
  int32_t DeviceRemovedReason() override { return inner_->DeviceRemovedReason(); }
  std::string AdapterName() override { return inner_->AdapterName(); }
  int32_t CreateBuffer(const GpuBufferDesc& desc, const void* data, std::unique_ptr<GpuBuffer>* buffer) override {
    // The fixture's own record buffers are made without data and so never land in the list. What
    // remains are vertex buffers filled at creation, which lets a test count uploads and take the
    // last one as the guide's.
    if ((desc.bindFlags & kGpuBindVertexBuffer) && data) {
      Upload upload;
      upload.byteWidth = desc.byteWidth;
      upload.floats.resize(desc.byteWidth / sizeof(float));
      // The copy has to be made here, while the caller's memory is valid; the size is taken from
      // the float vector, so a width that is no multiple of four can't write past its end.
      std::memcpy(upload.floats.data(), data, upload.floats.size() * sizeof(float));
      uploads_->push_back(std::move(upload));
    }
    return inner_->CreateBuffer(desc, data, buffer);
  }
  int32_t CreateTexture2D(const GpuTextureDesc& d, const void* i, std::unique_ptr<GpuTexture2D>* t) override {
    return inner_->CreateTexture2D(d, i, t);
  }
  int32_t CreateRenderTargetView(GpuTexture2D* t, std::unique_ptr<GpuRenderTargetView>* v) override {
    return inner_->CreateRenderTargetView(t, v);
  }
  int32_t CreateDepthStencilView(GpuTexture2D* t, GpuFormat f, GpuDepthViewDimension d,
                                 std::unique_ptr<GpuDepthStencilView>* v) override {
    return inner_->CreateDepthStencilView(t, f, d, v);
  }
  int32_t CreateShaderResourceView(GpuTexture2D* t, std::unique_ptr<GpuShaderResourceView>* v) override {
    return inner_->CreateShaderResourceView(t, v);
  }
  int32_t CreateSamplerState(const GpuSamplerDesc& d, std::unique_ptr<GpuSamplerState>* s) override {
    return inner_->CreateSamplerState(d, s);
  }
  int32_t CompileShader(const char* source, size_t length, const char* name, const char* entry, const char* profile,
                        std::unique_ptr<GpuShaderCode>* code, std::string* errors) override {
    return inner_->CompileShader(source, length, name, entry, profile, code, errors);
  }
  int32_t CreateVertexShader(const GpuShaderCode& c, std::unique_ptr<GpuVertexShader>* s) override {
    return inner_->CreateVertexShader(c, s);
  }
  int32_t CreatePixelShader(const GpuShaderCode& c, std::unique_ptr<GpuPixelShader>* s) override {
    return inner_->CreatePixelShader(c, s);
  }
  int32_t CreateInputLayout(const GpuInputElement* e, size_t n, const GpuShaderCode& c,
                            std::unique_ptr<GpuInputLayout>* l) override {
    return inner_->CreateInputLayout(e, n, c, l);
  }
  int32_t CreateBlendState(const GpuBlendDesc& d, std::unique_ptr<GpuBlendState>* s) override {
    return inner_->CreateBlendState(d, s);
  }
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& d, std::unique_ptr<GpuDepthStencilState>* s) override {
    return inner_->CreateDepthStencilState(d, s);
  }
  int32_t CreateRasterizerState(const GpuRasterizerDesc& d, std::unique_ptr<GpuRasterizerState>* s) override {
    return inner_->CreateRasterizerState(d, s);
  }
  int32_t CheckMultisampleQualityLevels(GpuFormat f, uint32_t n, uint32_t* levels) override {
    return inner_->CheckMultisampleQualityLevels(f, n, levels);
  }

 private:
  std::unique_ptr<GpuDevice> inner_;
  std::vector<Upload>* uploads_;
};

class SnoopFactory final : public GpuFactory {
 public:
  int32_t CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc, std::unique_ptr<GpuDevice>* device,
                                   std::unique_ptr<GpuSwapChain>* swapChain) override {
    std::unique_ptr<GpuDevice> made;
    const int32_t result = recording.CreateDeviceAndSwapChain(type, desc, &made, swapChain);
    // On failure there is no device to wrap: the caller's pointer stays as it was and the result
    // code goes back unchanged. The swap chain is passed straight through, since only buffer
    // creation needs watching.
    if (made) *device = std::make_unique<SnoopDevice>(std::move(made), &uploads);
    return result;
  }
  // A device made without a swap chain is not wrapped, so its uploads are not recorded.
  int32_t CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) override {
    return recording.CreateDevice(type, device);
  }

  // Public because the tests script its results and read its log and draws directly.
  RecordingGpuFactory recording;
  // The wrapped devices keep a pointer to this vector. Frame empties it before each frame, so
  // indices into it count the uploads of the last frame only.
  std::vector<Upload> uploads;
};

// ---- The window system -------------------------------------------------------------

class TestTarget final : public GpuPresentTarget {
 public:
  // The same 200 x 100 as ClientRect and the size passed to Create. The centre mark test derives
  // its pixel positions from it, so all three have to change together.
  void ClientSize(int* width, int* height) const override {
    *width = 200;
    *height = 100;
  }
  bool IsOccluded() const override { return false; }
};

class TestHost final : public RenderWindowHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0;
    *top = 0;
    *right = 200;
    *bottom = 100;
  }
  GpuPresentTarget* PresentTarget() override { return &target; }
  // Each call replaces the lines of the one before. The counter is needed beside them because an
  // empty list is handed over too, and only the count tells that from no call at all.
  void DrawOverlayLines(const std::vector<RenderOverlayLine>& lines) override {
    overlays = lines;
    ++overlayCalls;
  }

  TestTarget target;
  std::vector<RenderOverlayLine> overlays;
  int overlayCalls = 0;
};

// The renderer with its protected helpers reachable.
class TestWindow final : public CRenderWndD3D {
 public:
  using CRenderWndD3D::CRenderWndD3D;
  using CRenderWndD3D::m_simplifiedNow;
};

// The index counts floats, not bytes: index 12 reads bytes 48 to 51. A block too short for the
// index gives 0 instead of reading past its end, so a constant buffer that was never filled shows
// up as a wrong value and not as a crash.
float Float(const std::vector<uint8_t>& bytes, size_t index) {
  float value = 0;
  if (bytes.size() >= (index + 1) * sizeof(float)) std::memcpy(&value, bytes.data() + index * sizeof(float), 4);
  return value;
}

// The material colour (g_Color, the last vector of b5) a draw saw.
std::array<float, 4> MaterialColour(const RecordedDraw& draw) {
  const std::vector<uint8_t>& b5 = draw.psConstants[5];
  // Floats 12 to 15 are bytes 48 to 63, the fourth vector of four floats. The last one is the
  // alpha that the translucency tests compare.
  return {Float(b5, 12), Float(b5, 13), Float(b5, 14), Float(b5, 15)};
}

// The palette is read at the time of the call, so a test that changes an entry has to do so before
// it asks for the expected colour. Alpha is not part of the entry and comes from the caller.
std::array<float, 4> PaletteColour(int number, float alpha) {
  const uint32_t c = ColorPalette::GetRenderColor(number);
  return {RenderColorRed(c) / 255.0f, RenderColorGreen(c) / 255.0f, RenderColorBlue(c) / 255.0f, alpha};
}

void ExpectColourNear(const std::array<float, 4>& actual, const std::array<float, 4>& expected) {
  // The tolerance absorbs float rounding only. One step of a colour byte is 1/255, about 0.004, so
  // neighbouring colours still count as different.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "component " << i;
}

// A draw without a blend state has the default one, in which blending is off.
bool Blended(const RecordedDraw& draw) { return draw.blend && draw.blend->blendEnable; }
bool WritesDepth(const RecordedDraw& draw) {
  // No state bound means the Direct3D default, with the depth test and depth writes on. A state
  // with depth disabled writes nothing whatever its write mask says, so both fields have to be
  // set.
  return !draw.depthStencil || (draw.depthStencil->depthEnable && draw.depthStencil->depthWriteAll);
}
// The default rasterizer state culls back faces, hence the fallback when none is bound.
GpuCullMode Cull(const RecordedDraw& draw) { return draw.rasterizer ? draw.rasterizer->cull : GpuCullMode::kBack; }

// ---- Fixture ---------------------------------------------------------------------------

class RenderFrameTest : public ::testing::Test {
 protected:
  // The order matters: the factory has to be set before Create asks it for a device, and the host
  // before the window needs its client area and present target. The translucency settings come
  // last, and each test changes them from this common start.
  void SetUp() override {
    ResetRender3dLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetGpuFactory(&factory_);
    db_ = std::make_unique<Database>();
    window_ = std::make_unique<TestWindow>(db_.get(), &property_);
    window_->SetHost(&host_);
    ASSERT_TRUE(window_->Create(1, 0, 0, 200, 100, nullptr));
    // Render refuses to draw until this is set, as NothingIsDrawnBeforeTheWindowIsReady checks.
    window_->SetReady(true);
    // After the window took the drawing's flags: layer 2 is translucent.
    property_.layerFlags[kOpaqueLayer] = 0;
    property_.layerFlags[kTranslucentLayer] = 4;
    // The setting counts transparency, not opacity: the colour alpha of a translucent draw is (255
    // - 128) / 255 = 127 / 255, and 255 switches the translucent passes off.
    db_->Shading().settings.alpha = 128;
    // Edge lines on opaque and translucent layers alike. 1 keeps those of translucent layers only,
    // and 0 draws none.
    RenderProperty::s_nDrawEdgeLine = 2;
    property_.transparencyMode = 1;
    property_.View().navigationType = 0;
  }
  void TearDown() override {
    // The window was given raw pointers to the database and the property, so it goes first. The
    // factory is unset only after the window is gone, and before the fixture destroys it.
    window_.reset();
    db_.reset();
    SetGpuFactory(nullptr);
    messages_.reset();
    ResetRender3dLayer();
  }

  GpuDevice* Device() { return window_->Device(); }
  ShadingModel& Model() { return ModelOf(*db_); }

  // Makes a real buffer on the window's device, without content, and remembers its address under a
  // label. Label later turns the buffer pointer in a recorded draw back into this name, which is
  // how the tests tell the records apart.
  std::unique_ptr<GpuBuffer> Buffer(const std::string& label, uint32_t bytes = 256) {
    GpuBufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = GpuUsage::kDefault;
    // One helper serves vertex and index buffers, so the buffer may be bound as either.
    desc.bindFlags = kGpuBindVertexBuffer | kGpuBindIndexBuffer;
    std::unique_ptr<GpuBuffer> buffer;
    EXPECT_EQ(Device()->CreateBuffer(desc, nullptr, &buffer), kGpuOk);
    // Assignment, not insertion: if a new buffer gets the address of a freed one, the new label
    // replaces the old.
    labels_[buffer.get()] = label;
    return buffer;
  }

  // Adds a mesh group with labelled buffers. Each range reads first triangle, triangle count,
  // first edge, edge count, so {2, 3, 4, 2} draws triangles 2 to 4 and edges 4 and 5. The group
  // has no pieces unless the caller adds them, and its ranges are then drawn as they stand.
  RenderMeshMang* AddMeshManager(const std::string& label, int layer, int triangles, int edges,
                                 std::vector<DrawMeshMang> ranges) {
    auto manager = std::make_unique<RenderMeshMang>();
    manager->mesh = std::make_unique<RenderMesh3>();
    RenderMesh3& m = *manager->mesh;
    m.layer = layer;
    // EdgeColourSwitchDrawsEveryEdgeInPaletteColour276 changes this palette entry and expects to
    // find it again in the faces, so the number is part of that test.
    m.colour = 3;
    m.vertexCount = 8;
    m.triangleCount = triangles;
    m.edgeCount = edges;
    m.vertexBuffer = Buffer(label);
    m.indexBuffer = Buffer(label + ".index");
    // The address is taken before the pointer moves into the map. It is the key of both the ranges
    // and the managers, and stays valid because the map owns the object.
    RenderMeshMang* raw = manager.get();
    ManagersOf(Model()).meshRanges[raw] = std::move(ranges);
    ManagersOf(Model()).meshManagers.emplace(raw, std::move(manager));
    return raw;
  }

  // The line counterpart of AddMeshManager. A range is first segment and segment count, and each
  // segment has two indices: {3, 4} becomes 8 indices from index 6.
  RenderLineMang* AddLineManager(const std::string& label, int layer, int segments, std::vector<DrawLineMang> ranges) {
    auto manager = std::make_unique<RenderLineMang>();
    manager->line = std::make_unique<RenderLine3>();
    RenderLine3& l = *manager->line;
    l.layer = layer;
    l.colour = 4;
    l.pointCount = segments * 2;
    l.segmentCount = segments;
    l.vertexBuffer = Buffer(label);
    l.indexBuffer = Buffer(label + ".index");
    RenderLineMang* raw = manager.get();
    ManagersOf(Model()).lineRanges[raw] = std::move(ranges);
    ManagersOf(Model()).lineManagers.emplace(raw, std::move(manager));
    return raw;
  }

  // Makes one link of an entity's mesh list; further records are chained through next. Three
  // vertices per triangle, none shared. A count of 0 gives a record that has buffers but must
  // cause no draw call.
  RenderMesh2* MeshBuffer(const std::string& label, int triangles) {
    auto* b = new RenderMesh2;
    b->colour = 5;
    b->vertexCount = 3 * triangles;
    b->triangleCount = triangles;
    b->vertexBuffer = Buffer(label);
    b->indexBuffer = Buffer(label + ".index");
    return b;
  }
  // Like MeshBuffer, but for faces, whose vertices are 12 bytes and carry a position only, where
  // mesh vertices have 24 bytes with a normal.
  RenderFace2* FaceBuffer(const std::string& label, int triangles) {
    auto* b = new RenderFace2;
    b->colour = 6;
    b->vertexCount = 3 * triangles;
    b->triangleCount = triangles;
    b->vertexBuffer = Buffer(label);
    b->indexBuffer = Buffer(label + ".index");
    return b;
  }
  // The strip list starts with the number of strips, followed by first vertex and vertex count of
  // each: {2, 0, 5, 5, 3} is a strip of 5 vertices from 0 and one of 3 from 5, and {0} has none.
  // Lines are drawn without indices, so there is no index buffer.
  RenderLine2* LineBuffer(const std::string& label, std::vector<int32_t> strips) {
    auto* b = new RenderLine2;
    b->colour = 7;
    b->strips = std::move(strips);
    b->vertexBuffer = Buffer(label);
    return b;
  }

  static std::unique_ptr<RenderEntity> Entity(int layer) {
    auto e = std::make_unique<RenderEntity>();
    e->layer = static_cast<uint32_t>(layer);
    return e;
  }

  // The model every pass has something of: an opaque and a translucent mesh
  // group with edges, a temporary transparent face, an opaque entity with
  // lines and a text, a translucent entity with faces, a line group and a
  // tool entity.
  void BuildModel() {
    // The range covers the whole group, all 4 triangles and 3 edges, so each mesh group adds one
    // face draw and, where edges are on, one edge draw.
    AddMeshManager("opaqueMesh", kOpaqueLayer, 4, 3, {{0, 4, 0, 3}});
    AddMeshManager("translucentMesh", kTranslucentLayer, 4, 3, {{0, 4, 0, 3}});
    AddLineManager("lineGroup", kOpaqueLayer, 5, {{0, 5}});

    auto transparent = Entity(kOpaqueLayer);
    transparent->gpuMeshes = MeshBuffer("transparentFace", 2);
    Model().transparentEntities.push_back(std::move(transparent));

    auto opaque = Entity(kOpaqueLayer);
    opaque->gpuLines = LineBuffer("opaqueEntity", {1, 0, 2});
    // The text has no labelled buffer, so its draws come out as "other". Only the components that
    // are 1 are set: the text runs along x with its up direction along y.
    auto* text = new RenderText;
    text->colour = 1;
    text->weight = 400;
    text->face = "MS Gothic";
    text->text = "A";
    text->xDirection[0] = 1;
    text->yDirection[1] = 1;
    text->width = text->height = 100;
    opaque->texts = text;
    Model().entities[1] = std::move(opaque);

    auto translucent = Entity(kTranslucentLayer);
    translucent->gpuFaces = FaceBuffer("translucentEntity", 1);
    Model().entities[2] = std::move(translucent);

    auto tool = Entity(kOpaqueLayer);
    tool->gpuLines = LineBuffer("toolEntity", {1, 0, 2});
    Model().toolEntities.push_back(std::move(tool));
  }

  // What a draw drew: the record of its vertex buffer ("-edge" for the edge
  // lines of a mesh group), "background" or "guide" for the vertex-colour
  // draws, "other" for anything else (texts).
  std::string Label(const RecordedDraw& draw) const {
    // The stride is tested first because these buffers are made by the renderer and have no label.
    // Both kinds use 32-byte coloured vertices; the cones are triangles and the guide is lines.
    if (draw.vertexStride == 32) return draw.topology == GpuTopology::kTriangleList ? "background" : "guide";
    auto it = labels_.find(draw.vertexBuffer);
    if (it == labels_.end()) return "other";
    // Edges share the vertex buffer of their group's triangles, so only the topology separates the
    // two. The stride keeps line groups out: they are line lists as well, but with 12-byte
    // vertices, and keep their plain label.
    if (draw.vertexStride == 24 && draw.topology == GpuTopology::kLineList) return it->second + "-edge";
    return it->second;
  }

  // Renders one frame; the draws of that frame.
  std::vector<RecordedDraw> Frame() {
    // Both logs are emptied first, so that setup work and earlier frames don't show up in the
    // result. Render has to succeed here; tests of a refused or failed frame call it directly.
    factory_.recording.ClearLog();
    factory_.uploads.clear();
    EXPECT_TRUE(window_->Render());
    return factory_.recording.Draws();
  }

  std::vector<std::string> Labels(const std::vector<RecordedDraw>& draws, bool withOther = false) const {
    std::vector<std::string> labels;
    for (const RecordedDraw& d : draws) {
      // Texts are left out by default, so the expected lists don't depend on how many draws the
      // text renderer needs.
      const std::string label = Label(d);
      if (withOther || label != "other") labels.push_back(label);
    }
    return labels;
  }

  // Gives the first draw with the label, so of the two background cones only the sky is seen, and
  // null if there is none. The pointer leads into the caller's vector, which has to be kept in a
  // variable for as long as the result is used.
  const RecordedDraw* Find(const std::vector<RecordedDraw>& draws, const std::string& label) const {
    for (const RecordedDraw& d : draws) {
      if (Label(d) == label) return &d;
    }
    return nullptr;
  }

  // The factory is declared first and so destroyed last, after the window whose device points into
  // it. The property and the host likewise stand before the window that holds pointers to them.
  SnoopFactory factory_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  RenderProperty property_;
  TestHost host_;
  std::unique_ptr<TestWindow> window_;
  std::map<const GpuBuffer*, std::string> labels_;
};

// ---- Pass order ------------------------------------------------------------------------

struct PassCase {
  const char* name;
  int alpha;             // the drawing's shading settings' alpha
  int transparencyMode;  // of the render property
  // 0 draws no edges, 1 those of translucent layers, 2 all of them.
  int edgeLines;         // RenderProperty::s_nDrawEdgeLine
  bool simplified;
  // The labels in drawing order, without the texts, which the loop checks separately.
  std::vector<std::string> expected;
};

TEST_F(RenderFrameTest, PassesRunInOrderAndSettingsLeaveThemOut) {
  BuildModel();
  property_.guide = 1;
  property_.View().navigationType = 1;  // the walk guide
  // The lists also fix the order within a group: opaque edges follow their faces, while
  // translucent edges come before theirs. The temporary face counts with the opaque passes and
  // stays even when the translucent ones are left out.
  const std::vector<PassCase> cases = {
      {"everything",
       128,
       1,
       2,
       false,
       {"background", "background", "opaqueMesh", "opaqueMesh-edge", "transparentFace", "opaqueEntity", "lineGroup",
        "toolEntity", "translucentMesh-edge", "translucentMesh", "translucentEntity", "guide"}},
      {"alpha 255 leaves the translucent passes out",
       255,
       1,
       2,
       false,
       {"background", "background", "opaqueMesh", "opaqueMesh-edge", "transparentFace", "opaqueEntity", "lineGroup",
        "toolEntity", "guide"}},
      {"transparency mode off: opaque passes only",
       128,
       0,
       2,
       false,
       {"background", "background", "opaqueMesh", "opaqueMesh-edge", "transparentFace", "opaqueEntity", "lineGroup",
        "toolEntity", "guide"}},
      {"edge lines 0: none",
       128,
       1,
       0,
       false,
       {"background", "background", "opaqueMesh", "transparentFace", "opaqueEntity", "lineGroup", "toolEntity",
        "translucentMesh", "translucentEntity", "guide"}},
      {"edge lines 1: on translucent layers only",
       128,
       1,
       1,
       false,
       {"background", "background", "opaqueMesh", "transparentFace", "opaqueEntity", "lineGroup", "toolEntity",
        "translucentMesh-edge", "translucentMesh", "translucentEntity", "guide"}},
      {"simplified: no entity loops, edges or translucent passes",
       128,
       1,
       2,
       true,
       {"background", "background", "opaqueMesh", "transparentFace", "lineGroup", "toolEntity", "guide"}},
  };
  // One window renders all cases in turn, so every setting is written anew each time; a case that
  // left one out would inherit it from the case before.
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    db_->Shading().settings.alpha = c.alpha;
    property_.transparencyMode = c.transparencyMode;
    RenderProperty::s_nDrawEdgeLine = c.edgeLines;
    window_->m_simplifiedNow = c.simplified;
    const std::vector<RecordedDraw> draws = Frame();
    EXPECT_EQ(Labels(draws), c.expected);
    // Texts (whatever the text renderer draws) come after the geometry and
    // before the guide.
    const std::vector<std::string> all = Labels(draws, true);
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] != "other") continue;
      for (size_t j = i; j < all.size(); ++j) EXPECT_TRUE(all[j] == "other" || all[j] == "guide") << all[j];
    }
    // The frame is presented in every case.
    EXPECT_EQ(factory_.recording.LogLines("Present").size(), 1u);
  }
}

TEST_F(RenderFrameTest, PassStates) {
  BuildModel();
  const std::vector<RecordedDraw> draws = Frame();
  struct StateCase {
    const char* label;
    bool blended;
    bool writesDepth;
    GpuCullMode cull;
  };
  // The background writes no depth, so the model drawn after it is never hidden by the cones.
  // Translucent draws blend without writing depth, so one of them doesn't hide another that is
  // drawn later behind it. Mesh groups cull one side, while entities and lines are drawn from
  // both.
  const StateCase cases[] = {
      {"background", false, false, GpuCullMode::kNone},       {"opaqueMesh", false, true, GpuCullMode::kFront},
      {"opaqueEntity", false, true, GpuCullMode::kNone},      {"lineGroup", false, true, GpuCullMode::kNone},
      {"toolEntity", false, true, GpuCullMode::kNone},        {"translucentMesh", true, false, GpuCullMode::kFront},
      {"translucentEntity", true, false, GpuCullMode::kNone},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RecordedDraw* d = Find(draws, c.label);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Blended(*d), c.blended);
    EXPECT_EQ(WritesDepth(*d), c.writesDepth);
    EXPECT_EQ(Cull(*d), c.cull);
  }
  // 255 less the 128 from SetUp. The opaque mesh of the same frame keeps alpha 1, so the setting
  // reaches the translucent layer only.
  const float alpha = 127 / 255.0f;
  EXPECT_FLOAT_EQ(MaterialColour(*Find(draws, "translucentMesh"))[3], alpha);
  EXPECT_FLOAT_EQ(MaterialColour(*Find(draws, "opaqueMesh"))[3], 1.0f);
}

// Translucent temporary faces must not leave blending on for the opaque
// lines drawn after them.
TEST_F(RenderFrameTest, TranslucentTemporaryFacesDoNotBlendTheOpaqueLines) {
  BuildModel();
  struct ModeCase {
    int transparentMode;
    int alpha;
    bool facesBlended;
  };
  // Blending needs both the drawing's transparent mode and an alpha below 255; each of the last
  // two cases takes one away. This mode belongs to the shading data and is separate from the
  // render property's transparencyMode, which stays 1 here.
  const ModeCase cases[] = {{1, 128, true}, {0, 128, false}, {1, 255, false}};
  for (const ModeCase& c : cases) {
    // Folds both values into one number for the failure message: 1128, 128 and 1255.
    SCOPED_TRACE(c.transparentMode * 1000 + c.alpha);
    db_->Shading().transparentMode = static_cast<uint8_t>(c.transparentMode);
    db_->Shading().settings.alpha = c.alpha;
    const std::vector<RecordedDraw> draws = Frame();
    const RecordedDraw* faces = Find(draws, "transparentFace");
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(Blended(*faces), c.facesBlended);
    EXPECT_EQ(WritesDepth(*faces), !c.facesBlended);
    // Blended faces get (255 - 128) / 255, about 0.498. Unblended faces have to carry 1 and not
    // the computed value, which for an alpha of 255 would be 0.
    EXPECT_FLOAT_EQ(MaterialColour(*faces)[3], c.facesBlended ? (255 - c.alpha) / 255.0f : 1.0f);
    for (const char* label : {"opaqueEntity", "lineGroup", "toolEntity"}) {
      SCOPED_TRACE(label);
      const RecordedDraw* d = Find(draws, label);
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(Blended(*d));
      EXPECT_TRUE(WritesDepth(*d));
      EXPECT_FLOAT_EQ(MaterialColour(*d)[3], 1.0f);
    }
  }
}

TEST_F(RenderFrameTest, EdgeColourSwitchDrawsEveryEdgeInPaletteColour276) {
  BuildModel();
  // The two entries have to differ, or the test couldn't tell which of them coloured the edges.
  ColorPalette::SetRenderColor(kColorEdgeLine, MakeRenderColor(10, 20, 30));
  ColorPalette::SetRenderColor(3, MakeRenderColor(200, 100, 50));
  for (int colourSwitch : {0, 1}) {
    SCOPED_TRACE(colourSwitch);
    RenderProperty::s_nEdgeLineColor = colourSwitch;
    const std::vector<RecordedDraw> draws = Frame();
    const int expected = colourSwitch ? kColorEdgeLine : 3;
    ExpectColourNear(MaterialColour(*Find(draws, "opaqueMesh-edge")), PaletteColour(expected, 1.0f));
    // The switch replaces the colour only: edges on a translucent layer keep the alpha of that
    // layer, 127 / 255, with either palette entry.
    ExpectColourNear(MaterialColour(*Find(draws, "translucentMesh-edge")), PaletteColour(expected, 127 / 255.0f));
    // The faces stay in the group's own colour in both rounds.
    ExpectColourNear(MaterialColour(*Find(draws, "opaqueMesh")), PaletteColour(3, 1.0f));
  }
}

// Temporary, tool and section figures are never clipped; the model is.
TEST_F(RenderFrameTest, ClipPlanesSpareTheTemporaryFigures) {
  BuildModel();
  RenderClipPlaneRecord plane;
  plane.normal[2] = 1;
  window_->SetClipPlanes(&plane, 1);
  ASSERT_TRUE(window_->IsClipping());
  const std::vector<RecordedDraw> draws = Frame();
  // Each pair has the same vertex size, 24 bytes for the meshes and 12 for the lines, but only the
  // first of the two belongs to the clipped model. A different vertex shader within a pair is
  // therefore the sign of clipping.
  EXPECT_NE(Find(draws, "opaqueMesh")->vertexShader, Find(draws, "transparentFace")->vertexShader);
  EXPECT_NE(Find(draws, "opaqueEntity")->vertexShader, Find(draws, "toolEntity")->vertexShader);
}

TEST_F(RenderFrameTest, HiddenSheetsAndLayersAreNotDrawn) {
  BuildModel();
  // Replaces the translucent flag by the hidden one, which removes the mesh group and the entity
  // of layer 2. Hiding sheet 0 takes out the opaque mesh, entity and line group, while the
  // temporary face and the tool entity on the same layer are still drawn.
  property_.layerFlags[kTranslucentLayer] = 2;  // hidden
  RenderProperty::SetShowRenderSheet(0, false);
  const std::vector<std::string> labels = Labels(Frame());
  EXPECT_EQ(labels, (std::vector<std::string>{"background", "background", "transparentFace", "toolEntity"}));
}

// ---- Draw calls of each record kind -------------------------------------------------------

// A mesh group whose pieces lie ahead of the camera and behind it: the
// frame draws the runs of the pieces ahead (a short hidden run drawn
// through, a long one left out), and every triangle with culling off.
TEST_F(RenderFrameTest, MeshGroupsDrawOnlyThePiecesThatCanShow) {
  // Pieces in order: 1 triangle ahead, 64 behind, 1 ahead, 1 behind, 1
  // ahead (the camera at (0, 0, -1600) looks along +y).
  const std::vector<std::pair<int, bool>> pieces = {{1, true}, {64, false}, {1, true}, {1, false}, {1, true}};
  // 68 is the sum of the pieces, 1 + 64 + 1 + 1 + 1, and the single range covers them all.
  // Whatever is missing from the draws was left out by culling, not by the range.
  RenderMeshMang* manager = AddMeshManager("culledMesh", kOpaqueLayer, 68, 0, {{0, 68, 0, 0}});
  RenderMesh3& mesh = *manager->mesh;
  int order = 0;
  for (const auto& [triangles, ahead] : pieces) {
    auto piece = std::make_unique<RenderMangPiece>();
    piece->vertexCount = 3 * triangles;
    piece->triangleCount = triangles;
    piece->order = order;
    piece->entityKey = static_cast<uint64_t>(100 + order);
    const float y = ahead ? 1000.0f : -1000.0f;
    for (int t = 0; t < 3 * triangles; ++t) {
      // The triangle is centred on the height of the camera, z = -1600, and lies 1000 units along
      // y. The sign of y alone decides whether it is in front of the camera or behind it.
      const float corner[3][3] = {{-50, y, -1650}, {50, y, -1650}, {0, y, -1550}};
      // Six floats make a vertex, so this is the number of vertices so far, read before the new
      // one is added. The indices simply count up from 0 to 203, which fits 16 bits.
      const auto index = static_cast<uint16_t>(mesh.cpuVertices.size() / 6);
      mesh.cpuVertices.insert(mesh.cpuVertices.end(), {corner[t % 3][0], corner[t % 3][1], corner[t % 3][2], 0, -1, 0});
      mesh.cpuIndices.push_back(index);
    }
    manager->order[order] = piece.get();
    // The raw pointer was stored in the order map one line above, while the piece still held it.
    // The key on the left is still readable here, since std::move is only a cast and the piece
    // changes hands in the assignment itself.
    manager->pieces[piece->entityKey] = std::move(piece);
    ++order;
  }
  // 3 x 68 = 204, in place of the fixed 8 that AddMeshManager filled in.
  mesh.vertexCount = static_cast<int32_t>(mesh.cpuVertices.size() / 6);

  const auto draws = [&](bool culling) {
    window_->SetViewCulling(culling);
    std::vector<std::pair<uint32_t, uint32_t>> found;  // (index count, first index)
    for (const RecordedDraw& d : Frame()) {
      if (Label(d) == "culledMesh") found.emplace_back(d.count, d.start);
    }
    return found;
  };
  using Draws = std::vector<std::pair<uint32_t, uint32_t>>;
  // Triangle 0 gives {3, 0}. The 64 hidden triangles fill indices 3 to 194 and are skipped.
  // Triangles 65 to 67 start at 3 x 65 = 195; the hidden one in their middle is drawn along,
  // because one call of 9 indices replaces two.
  EXPECT_EQ(draws(true), (Draws{{3, 0}, {9, 195}}));
  // Without culling the range is drawn in one call: 3 x 68 = 204 indices from 0.
  EXPECT_EQ(draws(false), (Draws{{204, 0}}));
}

TEST_F(RenderFrameTest, DrawCallsOfEachRecordKind) {
  // One group of 10 triangles and 6 edges, drawn over a range in its middle.
  AddMeshManager("mesh", kOpaqueLayer, 10, 6, {{2, 3, 4, 2}, {0, 0, 0, 0}});
  AddLineManager("lines", kOpaqueLayer, 9, {{3, 4}, {5, 0}});
  auto transparent = Entity(kOpaqueLayer);
  transparent->gpuMeshes = MeshBuffer("meshBuffer", 7);
  // Records of zero size are chained behind full ones, so the test also sees that they are passed
  // over without a draw.
  transparent->gpuMeshes->next = MeshBuffer("emptyMesh", 0);
  Model().transparentEntities.push_back(std::move(transparent));
  auto entity = Entity(kOpaqueLayer);
  entity->gpuFaces = FaceBuffer("faceBuffer", 2);
  entity->gpuFaces->next = FaceBuffer("emptyFace", 0);
  entity->gpuLines = LineBuffer("lineBuffer", {2, 0, 5, 5, 3});
  entity->gpuLines->next = LineBuffer("emptyLines", {0});
  Model().entities[1] = std::move(entity);

  struct CallCase {
    const char* label;
    uint32_t stride;
    GpuTopology topology;
    bool indexed;
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // count, start
  };
  // The counts follow from the records: 7 triangles are 21 indices, 2 faces are 6, and segments 3
  // to 6 of the line group are 8 indices from 6. Records with an empty call list are never drawn,
  // so their other columns are not looked at.
  const CallCase cases[] = {
      {"mesh", 24, GpuTopology::kTriangleList, true, {{9, 6}}},
      // Edges follow all 10 triangles: 3 x 10 + 2 x 4.
      {"mesh-edge", 24, GpuTopology::kLineList, true, {{4, 38}}},
      {"meshBuffer", 24, GpuTopology::kTriangleList, true, {{21, 0}}},
      {"faceBuffer", 12, GpuTopology::kTriangleList, true, {{6, 0}}},
      {"lineBuffer", 12, GpuTopology::kLineStrip, false, {{5, 0}, {3, 5}}},
      {"lines", 12, GpuTopology::kLineList, true, {{8, 6}}},
      {"emptyMesh", 0, GpuTopology::kTriangleList, true, {}},
      {"emptyFace", 0, GpuTopology::kTriangleList, true, {}},
      {"emptyLines", 0, GpuTopology::kLineStrip, false, {}},
  };
  const std::vector<RecordedDraw> draws = Frame();
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const RecordedDraw& d : draws) {
      if (Label(d) != c.label) continue;
      calls.emplace_back(d.count, d.start);
      EXPECT_EQ(d.vertexStride, c.stride);
      EXPECT_EQ(d.vertexOffset, 0u);
      EXPECT_EQ(d.topology, c.topology);
      EXPECT_EQ(d.indexed, c.indexed);
      if (c.indexed) {
        EXPECT_EQ(d.indexFormat, GpuFormat::kR16Uint);
        EXPECT_EQ(d.indexOffset, 0u);
        // Drops "-edge" from the label: "mesh-edge" has to use "mesh.index", because edges and
        // triangles share one index buffer. For a label without a dash find gives npos and substr
        // keeps all of it.
        EXPECT_EQ(labels_.at(d.indexBuffer), std::string(c.label).substr(0, std::string(c.label).find('-')) + ".index");
      }
    }
    // Compared after the loop, so a record that must not be drawn fails here if any draw carried
    // its label.
    EXPECT_EQ(calls, c.calls);
  }
}

// A billboard's geometry is drawn in its plane at its anchor; the next
// entity's own buffers are back in model space.
TEST_F(RenderFrameTest, BillboardsDrawAtTheirAnchor) {
  auto withBillboard = Entity(kOpaqueLayer);
  auto* billboard = new RenderBillboard;
  billboard->anchor[0] = 5;
  billboard->anchor[1] = 6;
  billboard->anchor[2] = 7;
  billboard->gpuFaces = FaceBuffer("billboardFace", 1);
  withBillboard->billboards = billboard;
  // The entity has lines of its own besides the billboard. They are drawn first and must not pick
  // up the billboard's anchor.
  withBillboard->gpuLines = LineBuffer("ownLines", {1, 0, 2});
  Model().entities[1] = std::move(withBillboard);
  auto plain = Entity(kOpaqueLayer);
  plain->gpuFaces = FaceBuffer("nextEntity", 1);
  Model().entities[2] = std::move(plain);

  const std::vector<RecordedDraw> draws = Frame();
  EXPECT_EQ(Labels(draws),
            (std::vector<std::string>{"background", "background", "ownLines", "billboardFace", "nextEntity"}));
  // World (b1) goes up transposed: its translation row is the last column.
  struct WorldCase {
    const char* label;
    std::array<float, 3> translation;
  };
  const WorldCase cases[] = {{"ownLines", {0, 0, 0}}, {"billboardFace", {5, 6, 7}}, {"nextEntity", {0, 0, 0}}};
  for (const WorldCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<uint8_t>& world = Find(draws, c.label)->vsConstants[1];
    // Sixteen floats, one 4 x 4 matrix. The size is checked first because Float would read a
    // missing constant as 0, which is the very translation expected of two of the cases.
    ASSERT_EQ(world.size(), 64u);
    EXPECT_FLOAT_EQ(Float(world, 3), c.translation[0]);
    EXPECT_FLOAT_EQ(Float(world, 7), c.translation[1]);
    EXPECT_FLOAT_EQ(Float(world, 11), c.translation[2]);
  }
  // Model space is the identity.
  const std::vector<uint8_t>& identity = Find(draws, "nextEntity")->vsConstants[1];
  // In a 4 x 4 matrix the indices 0, 5, 10 and 15 are the diagonal, which are the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(Float(identity, i), i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// The frames keep their list of the entities that draw in the line passes;
// an entity that enters or leaves the drawing's shading, or new buffers of
// an entity, make the next frame gather it again.
TEST_F(RenderFrameTest, TheLinePassesFollowEntitiesThatComeAndGo) {
  auto first = Entity(kOpaqueLayer);
  first->gpuFaces = FaceBuffer("firstEntity", 1);
  Model().entities[1] = std::move(first);
  EXPECT_EQ(Labels(Frame()), (std::vector<std::string>{"background", "background", "firstEntity"}));

  // Replaced by another under a new key: the count stays, the revision
  // changes.
  Model().entities.erase(1);
  auto second = Entity(kOpaqueLayer);
  second->gpuFaces = FaceBuffer("secondEntity", 1);
  Model().entities[2] = std::move(second);
  // The test writes to the map directly, so it has to announce the change itself. A list gathered
  // for the frame before still refers to the first entity, which was destroyed when it was erased
  // from the map.
  Model().EntitiesChanged();
  EXPECT_EQ(Labels(Frame()), (std::vector<std::string>{"background", "background", "secondEntity"}));

  // An entity whose faces get their buffers after the frame that gathered
  // the list (it drew nothing then).
  auto later = Entity(kOpaqueLayer);
  // The raw pointer stays valid after the move, since the map owns the entity from then on.
  RenderEntity* laterEntity = later.get();
  Model().entities[3] = std::move(later);
  Model().EntitiesChanged();
  EXPECT_EQ(Labels(Frame()), (std::vector<std::string>{"background", "background", "secondEntity"}));
  laterEntity->gpuFaces = FaceBuffer("laterEntity", 1);
  const uint64_t revision = Model().entitiesRevision;
  // The test doesn't call EntitiesChanged this time: CreateEntityBuffers itself has to change the
  // revision.
  window_->CreateEntityBuffers(*laterEntity);
  // Only one window of a drawing makes an entity's buffers: the others
  // gather their lists again too.
  EXPECT_NE(Model().entitiesRevision, revision);
  EXPECT_EQ(Labels(Frame()), (std::vector<std::string>{"background", "background", "secondEntity", "laterEntity"}));
}

// ---- Background and guide -----------------------------------------------------------------

TEST_F(RenderFrameTest, BackgroundConesAroundTheViewPoint) {
  ColorPalette::SetRenderColor(kColorBackground, MakeRenderColor(1, 2, 3));
  ColorPalette::SetRenderColor(kColorGround, MakeRenderColor(40, 50, 60));
  ColorPalette::SetRenderColor(kColorSkyHorizon, MakeRenderColor(70, 80, 90));
  ColorPalette::SetRenderColor(kColorSkyZenith, MakeRenderColor(100, 110, 120));
  RenderViewProperty& view = property_.View();
  view.eye[0] = 100;
  view.eye[1] = 200;
  view.eye[2] = -300;
  // The radius of the cones is (10 + 1990) / 2 = 1000, a round number that keeps the expected
  // positions easy to check.
  RenderViewProperty::s_fZN = 10;
  RenderViewProperty::s_fZF = 1990;  // r = 1000
  Frame();
  // No model and no guide in this test, so the two cones are the only vertex uploads, sky first.
  ASSERT_EQ(factory_.uploads.size(), 2u);

  struct ConeCase {
    const char* name;
    float apexZ;
    int apexColour;
    int rimColour;
  };
  // Both cones share the rim at the height of the eye and have their apex one radius away: -300 -
  // 1000 = -1300 for the sky and -300 + 1000 = 700 for the ground. Negative z is thus up.
  const ConeCase cones[] = {{"sky", -1300, kColorSkyZenith, kColorSkyHorizon},
                            {"ground", 700, kColorGround, kColorBackground}};
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(cones[c].name);
    const Upload& upload = factory_.uploads[c];
    // 32 triangles x 3 vertices x 32 bytes.
    ASSERT_EQ(upload.byteWidth, 3072u);
    const std::array<float, 4> apex = PaletteColour(cones[c].apexColour, 1);
    const std::array<float, 4> rim = PaletteColour(cones[c].rimColour, 1);
    for (int k = 0; k < 32; ++k) {
      // A vertex is 8 floats, the position in 0 to 2 and the colour in 4 to 7, so a triangle takes
      // 24. Its first vertex is the apex.
      const float* v = upload.floats.data() + k * 24;
      EXPECT_FLOAT_EQ(v[0], 100);
      EXPECT_FLOAT_EQ(v[1], 200);
      EXPECT_FLOAT_EQ(v[2], cones[c].apexZ);
      ExpectColourNear({v[4], v[5], v[6], v[7]}, apex);
      // The rim runs counter-clockwise in steps of pi/16, at radius 1000 in
      // the horizontal plane of the view point.
      for (int corner = 1; corner <= 2; ++corner) {
        const float* w = v + 8 * corner;
        // Corner 1 lies one step further round than corner 2, which fixes the winding. For the
        // last triangle, k = 31, corner 1 is at 32 x pi / 16 = 2 pi, and the circle closes.
        const double t = (corner == 1 ? k + 1 : k) * 3.14159265358979 / 16;
        EXPECT_NEAR(w[0], 100 + 1000 * std::cos(t), 1e-3);
        EXPECT_NEAR(w[1], 200 + 1000 * std::sin(t), 1e-3);
        EXPECT_FLOAT_EQ(w[2], -300);
        ExpectColourNear({w[4], w[5], w[6], w[7]}, rim);
      }
    }
  }
  // Each cone draws its 96 vertices as a triangle list of 32-byte vertices.
  const std::vector<RecordedDraw>& draws = factory_.recording.Draws();
  ASSERT_GE(draws.size(), 2u);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(draws[c].count, 96u);
    EXPECT_FALSE(draws[c].indexed);
  }
}

TEST_F(RenderFrameTest, GuideModes) {
  struct GuideCase {
    const char* name;
    int guide;
    int navigationType;
    int secondMode;
    uint32_t vertices;  // 0: no guide drawn
  };
  // The 56 vertices of the plan guide are 4 for the cross, 2 for the direction line and 2 for each
  // of 25 ticks.
  const GuideCase cases[] = {
      {"switched off", 0, 2, 0, 0},         {"plan navigation", 1, 2, 0, 56}, {"walk view type 1", 1, 1, 0, 16},
      {"second mode value 1", 1, 0, 1, 16}, {"examine", 1, -1, 0, 0},
  };
  // Set beforehand so that plan navigation doesn't place the view at its start position during
  // these frames.
  property_.View().naviViewInitialised = 1;
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(c.name);
    property_.guide = c.guide;
    property_.View().navigationType = c.navigationType;
    property_.View().secondMode = c.secondMode;
    const std::vector<RecordedDraw> draws = Frame();
    const RecordedDraw* guide = Find(draws, "guide");
    if (c.vertices == 0) {
      EXPECT_EQ(guide, nullptr);
      continue;
    }
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->count, c.vertices);
    EXPECT_EQ(guide->topology, GpuTopology::kLineList);
    // With the depth test off the guide shows on top of the model instead of being hidden by it.
    EXPECT_FALSE(guide->depthStencil && guide->depthStencil->depthEnable);
    // The guide is the last upload of the frame, after the cones: 56 x 32 = 1792 bytes, or 16 x 32
    // = 512.
    EXPECT_EQ(factory_.uploads.back().byteWidth, c.vertices * 32);
  }
}

TEST_F(RenderFrameTest, PlanGuideCrossDirectionAndTicks) {
  RenderViewProperty& view = property_.View();
  view.naviViewInitialised = 1;
  view.navigationType = 2;
  view.eye[0] = 10;
  view.eye[1] = 20;
  view.eye[2] = -30;
  view.direction = static_cast<float>(3.14159265358979 / 2);  // toward +x
  view.elevation = static_cast<float>(3.14159265358979 / 3);  // cos 0.5: ticks 500 apart
  property_.guide = 1;
  // The arms of the cross and the direction line have this length: from x = 10 they reach -4990
  // and 5010.
  RenderViewProperty::s_fZF = 5000;
  Frame();
  const std::vector<float>& v = factory_.uploads.back().floats;
  ASSERT_EQ(v.size(), 56u * 8);
  auto point = [&](int i) { return std::array<float, 3>{v[i * 8], v[i * 8 + 1], v[i * 8 + 2]}; };
  auto near = [](std::array<float, 3> a, std::array<float, 3> b) {
    return std::fabs(a[0] - b[0]) < 1e-2 && std::fabs(a[1] - b[1]) < 1e-2 && std::fabs(a[2] - b[2]) < 1e-2;
  };
  struct VertexCase {
    int index;
    std::array<float, 3> at;
  };
  // Tick n takes the vertices 4 + 2n and 5 + 2n and lies at x = 10 + 500n, so tick 25 has vertices
  // 54 and 55 at x = 12510. Each runs 300 to either side of y = 20, from -280 to 320. The ticks go
  // on beyond the end of the direction line.
  const VertexCase cases[] = {
      {0, {-4990, 20, -30}},    {1, {5010, 20, -30}},  // the cross
      {2, {10, -4980, -30}},    {3, {10, 5020, -30}},
      {4, {10, 20, -30}},       {5, {5010, 20, -30}},     // the direction line
      {6, {510, -280, -30}},    {7, {510, 320, -30}},     // tick 1 across the direction, 600 long
      {54, {12510, -280, -30}}, {55, {12510, 320, -30}},  // tick 25
  };
  for (const VertexCase& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(near(point(c.index), c.at)) << point(c.index)[0] << ", " << point(c.index)[1];
  }
  for (int i = 0; i < 56; ++i) {
    const std::array<float, 4> colour = {v[i * 8 + 4], v[i * 8 + 5], v[i * 8 + 6], v[i * 8 + 7]};
    // The four vertices of the cross are white, everything after them red. Exact comparison works
    // because 0 and 1 are stored without rounding.
    EXPECT_EQ(colour, (i < 4 ? std::array<float, 4>{1, 1, 1, 1} : std::array<float, 4>{1, 0, 0, 1})) << i;
  }
}

// Render sets the flag itself in the first frame with plan navigation. Tests that place the eye by
// hand in this mode set the flag first, and their view is then left alone.
TEST_F(RenderFrameTest, PlanNavigationStartsAboveTheAreaOnce) {
  property_.View().navigationType = 2;
  EXPECT_EQ(property_.View().naviViewInitialised, 0);
  Frame();
  EXPECT_EQ(property_.View().naviViewInitialised, 1);
}

// ---- Frame preconditions and present ---------------------------------------------------------

TEST_F(RenderFrameTest, NothingIsDrawnBeforeTheWindowIsReady) {
  window_->SetReady(false);
  // SetUp has already created the window, so the log is emptied to see only what this Render call
  // does.
  factory_.recording.ClearLog();
  EXPECT_FALSE(window_->Render());
  EXPECT_TRUE(factory_.recording.Draws().empty());
  EXPECT_TRUE(factory_.recording.LogLines("Present").empty());
}

TEST_F(RenderFrameTest, FailedPresentEndsTheFrameWithoutOverlays) {
  // With the mark on, a successful frame would hand lines to the host, so a count of 0 shows that
  // the failure stopped it.
  RenderProperty::s_bDrawCenterMark = 1;
  // A list of failures and not just one, so that presenting again would not succeed either.
  factory_.recording.Script().presentResults = {kGpuFail, kGpuFail, kGpuFail, kGpuFail};
  EXPECT_FALSE(window_->Render());
  EXPECT_EQ(host_.overlayCalls, 0);
}

// ---- Overlays ---------------------------------------------------------------------------------

TEST_F(RenderFrameTest, CentreMarkIsHandedAfterEveryPresent) {
  constexpr uint32_t kWhite = MakeRenderColor(255, 255, 255);
  constexpr uint32_t kBlack = 0;
  RenderProperty::s_bDrawCenterMark = 1;
  Frame();
  ASSERT_EQ(host_.overlayCalls, 1);
  // Client 200 x 100: the cross is centred on (100, 50), 41 pixels each
  // way, shadowed in black to the right and below.
  const std::vector<RenderOverlayLine> mark = {
      {100, 30, false, 41, kWhite}, {80, 50, true, 41, kWhite},  {101, 31, false, 19, kBlack},
      {101, 51, false, 21, kBlack}, {100, 71, false, 1, kBlack}, {81, 51, true, 19, kBlack},
      {101, 51, true, 21, kBlack},  {121, 50, true, 1, kBlack},
  };
  EXPECT_EQ(host_.overlays, mark);
  // Emptied so that the lines compared next can only come from Repaint.
  host_.overlays.clear();
  EXPECT_TRUE(window_->Repaint());
  EXPECT_EQ(host_.overlayCalls, 2);
  EXPECT_EQ(host_.overlays, mark);

  RenderProperty::s_bDrawCenterMark = 0;
  Frame();
  // The host is called with an empty list when nothing is to be shown, so the count still rises
  // and the old mark is gone.
  EXPECT_EQ(host_.overlayCalls, 3);
  EXPECT_TRUE(host_.overlays.empty());
}

TEST_F(RenderFrameTest, DragMeterBarsAndTicks) {
  constexpr uint32_t kRed = MakeRenderColor(255, 0, 0);
  constexpr uint32_t kBlue = MakeRenderColor(0, 0, 255);
  RenderProperty::s_bDrawDragMater = 1;
  property_.dragOriginX = 50;
  property_.dragOriginY = 60;
  struct MeterCase {
    const char* name;
    int dx, dy;
    float timePerDot;  // s = 0.5 / timePerDot pixels per tick
    std::vector<RenderOverlayLine> lines;
  };
  // A negative length runs toward smaller coordinates. In the first full case s = 5 puts ticks at
  // 5 and 10 pixels from the origin: y = 55 and 50 on the red bar, x = 55 and 60 on the blue one.
  // They are 3 and 5 pixels long and centred on their bar. An extent of 0 leaves its bar out, and
  // s = 0.5 / 0.26, about 1.92, is too narrow for ticks.
  const std::vector<MeterCase> cases = {
      {"no extent", 0, 0, 0.1f, {}},
      {"down-right, s = 5",
       12,
       11,
       0.1f,
       {{50, 59, false, -11, kRed},
        {51, 55, true, -3, kRed},
        {52, 50, true, -5, kRed},
        {51, 49, true, 12, kBlue},
        {55, 48, false, 3, kBlue},
        {60, 47, false, 5, kBlue}}},
      {"up-left, s = 5",
       -6,
       -7,
       0.1f,
       {{50, 61, false, 7, kRed},
        {51, 64, true, -3, kRed},  // y0 - int(-5 + 0.5): truncated towards 0
        {49, 67, true, -6, kBlue},
        {46, 66, false, 3, kBlue}}},
      {"s = 2 still has ticks", 3, 0, 0.25f, {{51, 60, true, 3, kBlue}, {52, 59, false, 3, kBlue}}},
      {"s below 2: bars only", 30, -30, 0.26f, {{50, 61, false, 30, kRed}, {51, 90, true, 30, kBlue}}},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.name);
    property_.dragExtentX = c.dx;
    property_.dragExtentY = c.dy;
    // Together with the extents this is written for each case, so no case depends on the one
    // before it.
    RenderViewProperty::s_fTimePerDot = c.timePerDot;
    Frame();
    EXPECT_EQ(host_.overlays, c.lines);
  }
  // A repaint shows the centre mark only.
  EXPECT_TRUE(window_->Repaint());
  // The host still held the lines of the last case, so the repaint must have handed over an empty
  // list: the meter is not repeated and the centre mark is not switched on here.
  EXPECT_TRUE(host_.overlays.empty());
}

}  // namespace
