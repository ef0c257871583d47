/*
 * Checks the recording GPU back end through its device, context and swap chain interfaces. A test
 * scripts the factory with supported drivers, failures or present results, makes calls, then reads
 * result codes, log lines, draw snapshots or raw bytes. The factory is the shared state: what is
 * scripted on it also affects a device and chain that already exist. Order matters for draws,
 * since a snapshot holds what was bound at the moment of the call.
 */
#include "render3d/gpu_recording.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render3d/layer_reset.h"
#include "tests/render3d/test_present_target.h"

namespace {

class GpuRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    GpuSwapChainDesc desc;
    desc.outputWindow = &target;
    ASSERT_EQ(kGpuOk, factory.CreateDeviceAndSwapChain(GpuDriverType::kHardware, desc, &device, &chain));
    context = device->ImmediateContext();
  }
  // Declared before the chain, which is given a pointer to it, so it is destroyed after the chain.
  // Its 4 by 2 size becomes the size of the back buffer.
  TestPresentTarget target{4, 2};
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  std::unique_ptr<GpuSwapChain> chain;
  GpuContext* context = nullptr;
};

// Drivers are scripted separately for a device with a swap chain and for one without, so software
// passes the first call and fails the second.
TEST_F(GpuRecordingTest, DriverTypesAndSampleCountsFollowTheScript) {
  factory.Script().swapChainDrivers = {GpuDriverType::kSoftware};
  factory.Script().deviceDrivers = {GpuDriverType::kReference};
  factory.Script().multisampleLevels = {{1, 1}, {4, 3}};
  std::unique_ptr<GpuDevice> d;
  std::unique_ptr<GpuSwapChain> s;
  GpuSwapChainDesc desc;
  EXPECT_EQ(kGpuUnsupported, factory.CreateDeviceAndSwapChain(GpuDriverType::kHardware, desc, &d, &s));
  EXPECT_EQ(nullptr, d);
  // 8 samples are not in the script and are refused. 4 samples have 3 quality levels, numbered 0
  // to 2, so quality 2 is the highest accepted.
  desc.sampleCount = 8;
  EXPECT_EQ(kGpuInvalidArg, factory.CreateDeviceAndSwapChain(GpuDriverType::kSoftware, desc, &d, &s));
  desc.sampleCount = 4;
  desc.sampleQuality = 2;
  EXPECT_EQ(kGpuOk, factory.CreateDeviceAndSwapChain(GpuDriverType::kSoftware, desc, &d, &s));
  EXPECT_EQ(kGpuUnsupported, factory.CreateDevice(GpuDriverType::kSoftware, &d));
  EXPECT_EQ(kGpuOk, factory.CreateDevice(GpuDriverType::kReference, &d));

  // Starts at a value that no answer uses, to show that the call writes it. A sample count missing
  // from the script reports 0 levels.
  uint32_t levels = 99;
  d->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, 4, &levels);
  EXPECT_EQ(3u, levels);
  d->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, 2, &levels);
  EXPECT_EQ(0u, levels);
  EXPECT_TRUE(factory.LogContains("CreateDeviceAndSwapChain Hardware samples 1 -> 0x887a0004"));
  // Refused creations take no number: SetUp made the first device and the software one was the
  // second. The trailing space in the filter leaves out the lines of CreateDeviceAndSwapChain.
  EXPECT_EQ("CreateDevice Reference -> device#3", factory.LogLines("CreateDevice ").back());
}

TEST_F(GpuRecordingTest, ScriptedCreationFailuresHitTheNthOrEvery) {
  GpuBufferDesc desc{16, GpuUsage::kDefault, kGpuBindVertexBuffer, 0};
  std::unique_ptr<GpuBuffer> buffer;
  // Counting starts at this call. Only the second creation fails, and it also empties the pointer
  // that still held the first buffer.
  factory.FailCreation("buffer", 2, kGpuOutOfMemory);
  EXPECT_EQ(kGpuOk, device->CreateBuffer(desc, nullptr, &buffer));
  EXPECT_EQ(kGpuOutOfMemory, device->CreateBuffer(desc, nullptr, &buffer));
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(kGpuOk, device->CreateBuffer(desc, nullptr, &buffer));

  std::unique_ptr<GpuBlendState> blend;
  // 0 means every creation until ClearFailures; without a code given, the result is kGpuFail.
  factory.FailCreation("blend", 0);
  EXPECT_EQ(kGpuFail, device->CreateBlendState({}, &blend));
  EXPECT_EQ(kGpuFail, device->CreateBlendState({}, &blend));
  factory.ClearFailures();
  EXPECT_EQ(kGpuOk, device->CreateBlendState({}, &blend));
  EXPECT_EQ("blend#1", RecordingName(blend.get()));
}

// The failure is tied to stage and profile, so the vertex shader still compiles.
TEST_F(GpuRecordingTest, CompileFailureCarriesTheScriptedLog) {
  factory.FailCompile("PS", "ps_4_0", "0:3(1): error: syntax error");
  const char source[] = "void main() {}";
  std::unique_ptr<GpuShaderCode> code;
  std::string errors;
  EXPECT_EQ(kGpuOk, device->CompileShader(source, std::strlen(source), "lit", "VS", "vs_4_0", &code, &errors));
  const auto* recorded = dynamic_cast<const RecordingShaderCode*>(code.get());
  ASSERT_NE(nullptr, recorded);
  // A find result of 0 means that the text starts with this header, which the back end puts before
  // the source. It is read now because the next compile empties `code`.
  EXPECT_EQ(0u, recorded->text.find("#version 450 core\n#define VS 1\n"));
  EXPECT_EQ(kGpuFail, device->CompileShader(source, std::strlen(source), "lit", "PS", "ps_4_0", &code, &errors));
  EXPECT_EQ("0:3(1): error: syntax error", errors);
  EXPECT_EQ(nullptr, code);
}

// Snapshots copy the bytes of the bound buffers. The first draw must keep 1 although the buffer is
// later updated to 9.
TEST_F(GpuRecordingTest, DrawSnapshotsWhatWasBound) {
  float constants[4] = {1, 2, 3, 4};
  GpuBufferDesc cbDesc{16, GpuUsage::kDefault, kGpuBindConstantBuffer, 0};
  std::unique_ptr<GpuBuffer> cb;
  ASSERT_EQ(kGpuOk, device->CreateBuffer(cbDesc, constants, &cb));
  GpuRasterizerDesc rsDesc;
  rsDesc.cull = GpuCullMode::kNone;
  std::unique_ptr<GpuRasterizerState> rs;
  ASSERT_EQ(kGpuOk, device->CreateRasterizerState(rsDesc, &rs));

  context->VSSetConstantBuffer(1, cb.get());
  context->RSSetState(rs.get());
  context->IASetPrimitiveTopology(GpuTopology::kLineList);
  context->DrawIndexed(36, 6, -2);
  constants[0] = 9;
  context->UpdateSubresource(cb.get(), constants);
  // Binding null is recorded as no rasterizer state at all, not as a default one.
  context->RSSetState(nullptr);
  context->Draw(3, 0);

  ASSERT_EQ(2u, factory.Draws().size());
  const RecordedDraw& first = factory.Draws()[0];
  EXPECT_TRUE(first.indexed);
  EXPECT_EQ(GpuTopology::kLineList, first.topology);
  EXPECT_EQ(-2, first.baseVertex);
  ASSERT_TRUE(first.rasterizer.has_value());
  EXPECT_EQ(GpuCullMode::kNone, first.rasterizer->cull);
  ASSERT_EQ(16u, first.vsConstants[1].size());
  float seen = 0;
  std::memcpy(&seen, first.vsConstants[1].data(), 4);
  EXPECT_EQ(1.0f, seen);
  const RecordedDraw& second = factory.Draws()[1];
  EXPECT_FALSE(second.rasterizer.has_value());
  std::memcpy(&seen, second.vsConstants[1].data(), 4);
  EXPECT_EQ(9.0f, seen);
  EXPECT_EQ("DrawIndexed 36 6 -2", factory.LogLines("Draw").front());

  // A buffer that goes away leaves its binding.
  cb.reset();
  context->Draw(3, 0);
  EXPECT_TRUE(factory.Draws().back().vsConstants[1].empty());
}

// Follows a staging buffer from mapping to its use as source data. It can be mapped once at a
// time; an immutable buffer needs its data at creation and cannot be mapped.
TEST_F(GpuRecordingTest, MappedStagingBytesReachABuffer) {
  GpuBufferDesc staging{8, GpuUsage::kStaging, 0, kGpuCpuWrite};
  std::unique_ptr<GpuBuffer> buffer;
  ASSERT_EQ(kGpuOk, device->CreateBuffer(staging, nullptr, &buffer));
  void* data = nullptr;
  ASSERT_EQ(kGpuOk, context->Map(buffer.get(), GpuMapMode::kWrite, &data));
  std::memcpy(data, "abcdefgh", 8);
  EXPECT_EQ(kGpuInvalidArg, context->Map(buffer.get(), GpuMapMode::kWrite, &data));  // already mapped
  context->Unmap(buffer.get());
  EXPECT_EQ(0, std::memcmp("abcdefgh", static_cast<RecordingBuffer*>(buffer.get())->bytes.data(), 8));

  std::unique_ptr<GpuBuffer> immutable;
  GpuBufferDesc desc{8, GpuUsage::kImmutable, kGpuBindVertexBuffer, 0};
  EXPECT_EQ(kGpuInvalidArg, device->CreateBuffer(desc, nullptr, &immutable));
  ASSERT_EQ(kGpuOk, device->CreateBuffer(desc, static_cast<RecordingBuffer*>(buffer.get())->bytes.data(), &immutable));
  EXPECT_EQ(kGpuInvalidArg, context->Map(immutable.get(), GpuMapMode::kRead, &data));
  factory.FailCreation("map", 1);
  EXPECT_EQ(kGpuFail, context->Map(buffer.get(), GpuMapMode::kRead, &data));
}

TEST_F(GpuRecordingTest, PresentQueueOcclusionAndReadBack) {
  std::unique_ptr<GpuRenderTargetView> view;
  ASSERT_EQ(kGpuOk, device->CreateRenderTargetView(chain->BackBuffer(), &view));
  const float colour[4] = {1, 0.5f, 0, 1};
  context->ClearRenderTargetView(view.get(), colour);
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  ASSERT_EQ(kGpuOk, chain->ReadBack(&pixels, &width, &height));
  EXPECT_EQ(4u, width);  // the window's client area
  EXPECT_EQ(2u, height);
  ASSERT_EQ(32u, pixels.size());
  // The last of the 8 pixels, four bytes each, is checked, so the clear must have reached the end.
  // 0.5 * 255 = 127.5 is rounded up to 128.
  EXPECT_EQ((std::vector<uint8_t>{255, 128, 0, 255}), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));

  // Views of the back buffer block a resize.
  EXPECT_EQ(kGpuInvalidArg, chain->ResizeBuffers(1, 8, 8, GpuFormat::kUnknown, 0));
  view.reset();
  EXPECT_EQ(kGpuOk, chain->ResizeBuffers(1, 8, 8, GpuFormat::kUnknown, 0));
  factory.FailCreation("resize", 1);
  EXPECT_EQ(kGpuFail, chain->ResizeBuffers(1, 8, 8, GpuFormat::kUnknown, 0));
  // After a failed resize the chain has no back buffer, so callers must check for null.
  EXPECT_EQ(nullptr, chain->BackBuffer());

  // The queued result is used by one Present only; the next one reports the state of the window.
  factory.Script().presentResults = {kGpuDeviceRemoved};
  EXPECT_EQ(kGpuDeviceRemoved, chain->Present(0, 0));
  target.occluded = true;
  EXPECT_EQ(kGpuStatusOccluded, chain->Present(0, 0));
  target.occluded = false;
  EXPECT_EQ(kGpuOk, chain->Present(0, kGpuPresentTest));
  // The failed, the occluded and the test present did not reach the window; just the last call
  // counts.
  EXPECT_EQ(0, target.presented);
  EXPECT_EQ(kGpuOk, chain->Present(1, 0));
  EXPECT_EQ(1, target.presented);

  factory.Script().deviceRemovedReason = kGpuDeviceReset;
  EXPECT_EQ(kGpuDeviceReset, device->DeviceRemovedReason());
}

}  // namespace
