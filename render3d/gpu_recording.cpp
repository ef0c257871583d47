/*
 * Stands in for a real graphics device in memory: objects are plain byte arrays and descriptions,
 * and calls leave text lines in a log. The factory, devices, contexts, swap chains and made
 * objects share one RecordingShared, which holds the script, the scheduled failures, the name
 * counters, the log and the recorded draws. A creation checks its arguments, asks TakeFailure for
 * a scheduled failure, then makes and names the object and logs the outcome. Setting state on a
 * context changes its current bindings, and a draw copies those bindings into a RecordedDraw
 * without producing pixels. A destroyed object that can be bound first leaves the bindings of the
 * registered contexts.
 */
#include "render3d/gpu_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

// Declared ahead because RecordingShared keeps pointers to contexts, while the context class in
// turn needs the complete RecordingShared.
class RecordingContext;

// What a factory shares with everything it made: the script, the log, the
// name counters and the contexts that bound objects must leave when they go.
struct RecordingShared {
  RecordingScript script;
  std::vector<std::string> log;
  std::vector<RecordedDraw> draws;
  // Last number given out per kind. A kind seen for the first time starts at zero, so its first
  // name ends in #1.
  std::map<std::string, int> counters;
  // A scheduled failure. A positive `remaining` counts down once per matching creation and the
  // entry fires when it reaches zero, so it hits exactly one creation and is then erased.
  struct Failure {
    std::string kind;
    int remaining = 0;  // 0: every one
    int32_t code = kGpuFail;
  };
  std::vector<Failure> failures;
  // A compile failure chosen by entry point and profile rather than by count. An empty entry or
  // profile matches whatever is asked for, and the record stays until ClearFailures.
  struct CompileFailure {
    std::string entry;
    std::string profile;
    std::string errors;
  };
  std::vector<CompileFailure> compileFailures;
  // Not owned. A context adds itself in its constructor and removes itself in its destructor, so
  // the pointers here refer to living contexts.
  std::vector<RecordingContext*> contexts;

  // The creation paths call this only after success, so a refused creation leaves no gap in the
  // numbering.
  std::string NewName(const std::string& kind) { return kind + "#" + std::to_string(++counters[kind]); }
  void Add(std::string line) { log.push_back(std::move(line)); }
  // kGpuOk, or the scripted failure of this creation of `kind`.
  int32_t TakeFailure(const std::string& kind) {
    // The walk does not stop at a match, so each entry of this kind gets its countdown step on the
    // same call, and the last one that fires supplies the code. With a single entry of remaining
    // 2, the first call lowers it to 1 and succeeds, the second lowers it to 0, returns its code
    // and erases it, and the third succeeds again.
    int32_t result = kGpuOk;
    for (auto it = failures.begin(); it != failures.end();) {
      if (it->kind != kind) {
        ++it;
        continue;
      }
      // Tested before the decrement: a permanent entry holds 0 and must not be counted down, or it
      // would turn negative and stop firing.
      if (it->remaining == 0) {
        result = it->code;
        ++it;
      } else if (--it->remaining == 0) {
        result = it->code;
        it = failures.erase(it);
      } else {
        ++it;
      }
    }
    return result;
  }
  // Defined below the context class, because it calls into each context.
  void Unbind(const GpuObject* object);
};

namespace {

// Sixteen characters are enough: a 32-bit value needs at most "0x", eight digits and the
// terminator, eleven in all.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The cast makes a negative code print as its 32-bit pattern, so -1 becomes 0xffffffff. Success
// codes other than kGpuOk also print in hex, which keeps them apart from "0" in the log.
std::string Code(int32_t code) { return code == kGpuOk ? "0" : Hex(static_cast<uint32_t>(code)); }

// Default stream formatting: up to six significant digits and no trailing zeros, so 1.0f is logged
// as "1" and 0.5f as "0.5". Code that compares log lines depends on this form.
std::string Num(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The names become part of the log lines, so changing one changes what a log search finds. A value
// outside the enumerators gives "?".
const char* FormatName(GpuFormat format) {
  switch (format) {
    case GpuFormat::kUnknown:
      return "Unknown";
    case GpuFormat::kR8G8B8A8Unorm:
      return "R8G8B8A8Unorm";
    case GpuFormat::kR8Unorm:
      return "R8Unorm";
    case GpuFormat::kD24UnormS8Uint:
      return "D24UnormS8Uint";
    case GpuFormat::kR32G32Float:
      return "R32G32Float";
    case GpuFormat::kR32G32B32Float:
      return "R32G32B32Float";
    case GpuFormat::kR32G32B32A32Float:
      return "R32G32B32A32Float";
    case GpuFormat::kR8G8B8A8UnormAttr:
      return "R8G8B8A8UnormAttr";
    case GpuFormat::kR32Uint:
      return "R32Uint";
    case GpuFormat::kR16Uint:
      return "R16Uint";
  }
  return "?";
}

// Sizes the texture storage and the pixel offsets into it, so it must agree with how clears and
// region updates write. An unknown format counts as 0 bytes.
uint32_t RecordingBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::kR8Unorm:
      return 1;
    case GpuFormat::kR16Uint:
      return 2;
    case GpuFormat::kR8G8B8A8Unorm:
    case GpuFormat::kD24UnormS8Uint:
    case GpuFormat::kR8G8B8A8UnormAttr:
    case GpuFormat::kR32Uint:
      return 4;
    case GpuFormat::kR32G32Float:
      return 8;
    case GpuFormat::kR32G32B32Float:
      return 12;
    case GpuFormat::kR32G32B32A32Float:
      return 16;
    case GpuFormat::kUnknown:
      return 0;
  }
  return 0;
}

const char* UsageName(GpuUsage usage) {
  switch (usage) {
    case GpuUsage::kDefault:
      return "Default";
    case GpuUsage::kImmutable:
      return "Immutable";
    case GpuUsage::kDynamic:
      return "Dynamic";
    case GpuUsage::kStaging:
      return "Staging";
  }
  return "?";
}

const char* DriverName(GpuDriverType type) {
  switch (type) {
    case GpuDriverType::kHardware:
      return "Hardware";
    case GpuDriverType::kSoftware:
      return "Software";
    case GpuDriverType::kReference:
      return "Reference";
  }
  return "?";
}

const char* TopologyName(GpuTopology topology) {
  switch (topology) {
    case GpuTopology::kTriangleList:
      return "TriangleList";
    case GpuTopology::kTriangleStrip:
      return "TriangleStrip";
    case GpuTopology::kLineList:
      return "LineList";
    case GpuTopology::kLineStrip:
      return "LineStrip";
  }
  return "?";
}

const char* MapModeName(GpuMapMode mode) {
  switch (mode) {
    case GpuMapMode::kRead:
      return "Read";
    case GpuMapMode::kWrite:
      return "Write";
    case GpuMapMode::kReadWrite:
      return "ReadWrite";
    case GpuMapMode::kWriteDiscard:
      return "WriteDiscard";
  }
  return "?";
}

// Clamps first, so values outside 0 to 1 cannot wrap in the byte cast, then rounds to nearest with
// halves going up: 0.5 gives 127.5 and is stored as 128.
uint8_t UnormByte(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

bool Contains(const std::vector<GpuDriverType>& types, GpuDriverType type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Gives null both for a null object and for one of another class. Callers use that single test to
// reject or ignore objects that this implementation did not make.
template <typename T>
T* As(GpuObject* object) {
  return dynamic_cast<T*>(object);
}

}  // namespace

// Usable on any object pointer in a log line: null reads "null", and an object without a recorded
// name reads "?".
std::string RecordingName(const GpuObject* object) {
  if (object == nullptr) return "null";
  const auto* named = dynamic_cast<const RecordingNamed*>(object);
  return named != nullptr ? named->name : "?";
}

// ---- Objects --------------------------------------------------------------------------

RecordingBuffer::RecordingBuffer(std::shared_ptr<RecordingShared> shared, const GpuBufferDesc& d)
    : desc(d), bytes(d.byteWidth), shared_(std::move(shared)) {}

// Unbinding comes first, while the address still belongs to this buffer. Otherwise a context would
// keep the pointer and a later draw would read freed memory through it.
RecordingBuffer::~RecordingBuffer() {
  shared_->Unbind(this);
  shared_->Add("Release " + name);
}

// Storage is width * height * slices * bytes per pixel, with an array size of 0 counted as one
// slice: 4 x 2 in a 4-byte format takes 32 bytes. The cast to size_t comes first so the product is
// not formed in 32 bits. Samples add no storage. The handle is a shared cell that points back to
// this texture and that views copy.
RecordingTexture2D::RecordingTexture2D(std::shared_ptr<RecordingShared> shared, const GpuTextureDesc& d)
    : desc(d),
      bytes(static_cast<size_t>(d.width) * d.height * std::max<uint32_t>(1, d.arraySize) *
            RecordingBytesPerPixel(d.format)),
      handle(std::make_shared<RecordingTexture2D*>(this)),
      shared_(std::move(shared)) {}

// Clearing the shared cell tells views that outlive the texture that it is gone. No unbinding is
// needed, because contexts hold views of textures and never the textures themselves.
RecordingTexture2D::~RecordingTexture2D() {
  *handle = nullptr;
  shared_->Add("Release " + name);
}

// Runs after the destructor of the concrete class, so it uses just the object's address and its
// name. Views have therefore already lowered their texture's count when the release is logged.
template <typename Base>
RecordingObject<Base>::~RecordingObject() {
  shared_->Unbind(this);
  shared_->Add("Release " + name);
}

// The destructor template is defined in this source file alone, so it is instantiated here for
// each base that other source files may use. A new kind of object built on RecordingObject needs
// its line too.
template class RecordingObject<GpuRenderTargetView>;
template class RecordingObject<GpuDepthStencilView>;
template class RecordingObject<GpuShaderResourceView>;
template class RecordingObject<GpuSamplerState>;
template class RecordingObject<GpuBlendState>;
template class RecordingObject<GpuDepthStencilState>;
template class RecordingObject<GpuRasterizerState>;
template class RecordingObject<GpuShaderCode>;
template class RecordingObject<GpuVertexShader>;
template class RecordingObject<GpuPixelShader>;
template class RecordingObject<GpuInputLayout>;

// Needs a non-null texture; MakeView checks that before it constructs a view. The count raised
// here is what makes a swap chain refuse to resize.
RecordingRenderTargetView::RecordingRenderTargetView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* t)
    : RecordingObject(std::move(shared)), texture_(t->handle) {
  ++t->liveViews;
}
// Goes through the shared cell instead of a plain pointer, because the texture may have been
// destroyed first; then there is no count left to lower.
RecordingRenderTargetView::~RecordingRenderTargetView() {
  if (*texture_ != nullptr) --(*texture_)->liveViews;
}

// Raises the same count as the other view kinds, so a depth view on a back buffer blocks a resize
// just as a render target view does.
RecordingDepthStencilView::RecordingDepthStencilView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* t)
    : RecordingObject(std::move(shared)), texture_(t->handle) {
  ++t->liveViews;
}
RecordingDepthStencilView::~RecordingDepthStencilView() {
  if (*texture_ != nullptr) --(*texture_)->liveViews;
}

// Counts towards the texture's live views as well, whether or not the view is bound to a context.
RecordingShaderResourceView::RecordingShaderResourceView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* t)
    : RecordingObject(std::move(shared)), texture_(t->handle) {
  ++t->liveViews;
}
RecordingShaderResourceView::~RecordingShaderResourceView() {
  if (*texture_ != nullptr) --(*texture_)->liveViews;
}

// ---- Context ---------------------------------------------------------------------------

class RecordingContext : public GpuContext {
 public:
  RecordingContext(std::shared_ptr<RecordingShared> shared, std::string device)
      : shared_(std::move(shared)), device_(std::move(device)) {
    // Registration is what lets RecordingShared::Unbind reach this context when an object is
    // destroyed.
    shared_->contexts.push_back(this);
  }
  ~RecordingContext() override {
    // Must happen before the context is gone, or the next released object would make Unbind call
    // Forget on a dead context.
    auto& list = shared_->contexts;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  // Drops every binding of `object` (it is going away).
  void Forget(const GpuObject* object) {
    // Takes each binding by reference so that it can null the slot itself. Both sides are compared
    // as GpuObject pointers, because addresses of different base types are not directly
    // comparable.
    auto drop = [object](auto*& bound) {
      if (bound != nullptr && static_cast<const GpuObject*>(bound) == object) bound = nullptr;
    };
    drop(b_.target);
    drop(b_.depth);
    drop(b_.layout);
    drop(b_.vertexBuffer);
    drop(b_.indexBuffer);
    drop(b_.vs);
    drop(b_.ps);
    drop(b_.blend);
    drop(b_.depthStencil);
    drop(b_.rasterizer);
    // The same buffer may sit in several slots and in both shader stages, so the walk covers each
    // slot and does not stop at the first match.
    for (int i = 0; i < kRecordedSlots; ++i) {
      drop(b_.vsConstants[i]);
      drop(b_.psConstants[i]);
      drop(b_.resources[i]);
      drop(b_.samplers[i]);
    }
  }

  void ClearState() override {
    // A fresh Bindings restores the defaults: null objects, zero offsets, an unknown index format
    // and the triangle list topology.
    b_ = Bindings{};
    Add("ClearState");
  }

  void ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) override {
    // Logged before any check, so a clear of a null view still leaves a line, though it changes no
    // bytes.
    Add("ClearRenderTargetView " + RecordingName(view) + " " + Num(rgba[0]) + " " + Num(rgba[1]) + " " + Num(rgba[2]) +
        " " + Num(rgba[3]));
    auto* rtv = As<RecordingRenderTargetView>(view);
    if (rtv == nullptr) return;
    // Null when the texture was destroyed while the view lived on; there is nothing to fill then.
    RecordingTexture2D* texture = rtv->texture();
    if (texture == nullptr) return;
    const uint32_t size = RecordingBytesPerPixel(texture->desc.format);
    if (texture->desc.format == GpuFormat::kR8G8B8A8Unorm) {
      const uint8_t pixel[4] = {UnormByte(rgba[0]), UnormByte(rgba[1]), UnormByte(rgba[2]), UnormByte(rgba[3])};
      // Writes whole pixels while one still fits. Two pixels take 8 bytes, so the loop writes at 0
      // and 4 and stops at 8. The view always clears the full storage, all slices included.
      for (size_t i = 0; i + size <= texture->bytes.size(); i += size) std::memcpy(&texture->bytes[i], pixel, 4);
    } else if (texture->desc.format == GpuFormat::kR8Unorm) {
      // A one-channel texture takes the red component alone. Formats other than these two keep
      // their bytes, and the clear shows in the log only.
      std::fill(texture->bytes.begin(), texture->bytes.end(), UnormByte(rgba[0]));
    }
  }

  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override {
    Add("ClearDepthStencilView " + RecordingName(view) + " " + std::to_string(clearFlags) + " " + Num(depth) + " " +
        std::to_string(stencil));
    // The cleared values are kept on the view and no texture bytes change. Each flag is looked at
    // separately, so clearing depth alone leaves the recorded stencil value as it was.
    if (auto* dsv = As<RecordingDepthStencilView>(view)) {
      if (clearFlags & kGpuClearDepth) dsv->clearedDepth = depth;
      if (clearFlags & kGpuClearStencil) dsv->clearedStencil = stencil;
    }
  }

  void OMSetRenderTargets(GpuRenderTargetView* target, GpuDepthStencilView* depth) override {
    // The bindings do not own their objects. They rely on Forget to null them when an object is
    // destroyed, and the same holds for the other setters below.
    b_.target = target;
    b_.depth = depth;
    Add("OMSetRenderTargets " + RecordingName(target) + " " + RecordingName(depth));
  }

  void RSSetViewport(const GpuViewport& v) override {
    b_.viewport = v;
    Add("RSSetViewport " + Num(v.x) + " " + Num(v.y) + " " + Num(v.width) + " " + Num(v.height) + " " +
        Num(v.minDepth) + " " + Num(v.maxDepth));
  }

  void IASetInputLayout(GpuInputLayout* layout) override {
    b_.layout = layout;
    Add("IASetInputLayout " + RecordingName(layout));
  }

  void IASetVertexBuffer(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset) override {
    // Draw records carry a single vertex buffer, the one in slot 0. Binding another slot is logged
    // but does not alter what a draw records.
    if (slot == 0) {
      b_.vertexBuffer = buffer;
      b_.vertexStride = stride;
      b_.vertexOffset = offset;
    }
    Add("IASetVertexBuffer " + std::to_string(slot) + " " + RecordingName(buffer) + " " + std::to_string(stride) + " " +
        std::to_string(offset));
  }

  void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override {
    b_.indexBuffer = buffer;
    b_.indexFormat = format;
    b_.indexOffset = offset;
    Add("IASetIndexBuffer " + RecordingName(buffer) + " " + FormatName(format) + " " + std::to_string(offset));
  }

  void IASetPrimitiveTopology(GpuTopology topology) override {
    b_.topology = topology;
    Add(std::string("IASetPrimitiveTopology ") + TopologyName(topology));
  }

  void VSSetShader(GpuVertexShader* shader) override {
    b_.vs = shader;
    Add("VSSetShader " + RecordingName(shader));
  }
  void PSSetShader(GpuPixelShader* shader) override {
    b_.ps = shader;
    Add("PSSetShader " + RecordingName(shader));
  }
  void VSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) override {
    // The slot is checked before the write because the arrays hold kRecordedSlots entries. A
    // higher slot still appears in the log but not in a draw record.
    if (slot < kRecordedSlots) b_.vsConstants[slot] = buffer;
    Add("VSSetConstantBuffer " + std::to_string(slot) + " " + RecordingName(buffer));
  }
  void PSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) override {
    if (slot < kRecordedSlots) b_.psConstants[slot] = buffer;
    Add("PSSetConstantBuffer " + std::to_string(slot) + " " + RecordingName(buffer));
  }
  void PSSetShaderResource(uint32_t slot, GpuShaderResourceView* view) override {
    if (slot < kRecordedSlots) b_.resources[slot] = view;
    Add("PSSetShaderResource " + std::to_string(slot) + " " + RecordingName(view));
  }
  void PSSetSampler(uint32_t slot, GpuSamplerState* sampler) override {
    if (slot < kRecordedSlots) b_.samplers[slot] = sampler;
    Add("PSSetSampler " + std::to_string(slot) + " " + RecordingName(sampler));
  }

  // The blend factor and the sample mask are neither stored nor logged, so a draw record cannot
  // tell two calls apart that differ only in them.
  void OMSetBlendState(GpuBlendState* state, [[maybe_unused]] const float factor[4],
                       [[maybe_unused]] uint32_t sampleMask) override {
    b_.blend = state;
    Add("OMSetBlendState " + RecordingName(state));
  }
  void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override {
    b_.depthStencil = state;
    b_.stencilRef = stencilRef;
    Add("OMSetDepthStencilState " + RecordingName(state) + " " + std::to_string(stencilRef));
  }
  void RSSetState(GpuRasterizerState* state) override {
    b_.rasterizer = state;
    Add("RSSetState " + RecordingName(state));
  }

  void UpdateSubresource(GpuBuffer* buffer, const void* data) override {
    Add("UpdateSubresource " + RecordingName(buffer));
    auto* b = As<RecordingBuffer>(buffer);
    // Replaces the whole buffer, so `data` must point to at least the byte width the buffer was
    // created with. The interface passes no length to check against.
    if (b != nullptr && data != nullptr && !b->bytes.empty()) std::memcpy(b->bytes.data(), data, b->bytes.size());
  }

  // `data` points at the first pixel of the region, not of the texture, and `rowPitch` is the
  // distance in bytes between its rows. The target rows are tightly packed, and the region lies in
  // the first slice.
  void UpdateTextureRegion(GpuTexture2D* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                           const void* data, uint32_t rowPitch) override {
    Add("UpdateTextureRegion " + RecordingName(texture) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
        std::to_string(width) + " " + std::to_string(height));
    auto* t = As<RecordingTexture2D>(texture);
    if (t == nullptr || data == nullptr) return;
    const uint32_t size = RecordingBytesPerPixel(t->desc.format);
    // A region that reaches past the right or bottom edge is dropped whole rather than clipped;
    // the log line above has been written by then.
    if (x + width > t->desc.width || y + height > t->desc.height) return;
    const auto* source = static_cast<const uint8_t*>(data);
    // Copies row by row because source and target strides may differ. In a texture 4 pixels wide
    // with 4-byte pixels, a region at x 1, y 2 starts at byte (2 * 4 + 1) * 4 = 36.
    for (uint32_t row = 0; row < height; ++row) {
      std::memcpy(&t->bytes[(static_cast<size_t>(y + row) * t->desc.width + x) * size],
                  source + static_cast<size_t>(row) * rowPitch, static_cast<size_t>(width) * size);
    }
  }

  int32_t Map(GpuBuffer* buffer, GpuMapMode mode, void** data) override {
    auto* b = As<RecordingBuffer>(buffer);
    int32_t result = kGpuOk;
    // Only staging and dynamic buffers can be mapped, and not twice without an Unmap between. A
    // call refused here does not use up a scheduled "map" failure.
    if (b == nullptr || data == nullptr || b->mapped ||
        (b->desc.usage != GpuUsage::kStaging && b->desc.usage != GpuUsage::kDynamic)) {
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("map");
    }
    if (GpuSucceeded(result)) {
      // The caller gets the buffer's own storage, not a copy, so its writes are in the buffer at
      // once and a device can read them as initial data while the buffer is still mapped. The mode
      // is only logged; a discard does not clear the old contents.
      b->mapped = true;
      *data = b->bytes.data();
    } else if (data != nullptr) {
      *data = nullptr;
    }
    Add("Map " + RecordingName(buffer) + " " + MapModeName(mode) + " -> " + Code(result));
    return result;
  }

  void Unmap(GpuBuffer* buffer) override {
    // Ends the mapping that makes a second Map fail. Nothing is copied, since the writes already
    // went to the buffer's storage.
    if (auto* b = As<RecordingBuffer>(buffer)) b->mapped = false;
    Add("Unmap " + RecordingName(buffer));
  }

  void Draw(uint32_t vertexCount, uint32_t startVertex) override {
    Add("Draw " + std::to_string(vertexCount) + " " + std::to_string(startVertex));
    // The last argument is the base vertex, which has no meaning for a draw without indices and is
    // recorded as 0.
    Snapshot(false, vertexCount, startVertex, 0);
  }

  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    Add("DrawIndexed " + std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
        std::to_string(baseVertex));
    Snapshot(true, indexCount, startIndex, baseVertex);
  }

  // Calls take effect at once, so there is no queue to empty and only the log line remains.
  void Flush() override { Add("Flush"); }

 private:
  // The state a draw depends on, held as pointers the context does not own. An object pointer
  // added here also needs its line in Forget, or it will dangle once its object is released, and
  // its copy in Snapshot if draws are to show it.
  struct Bindings {
    GpuRenderTargetView* target = nullptr;
    GpuDepthStencilView* depth = nullptr;
    GpuViewport viewport;
    GpuInputLayout* layout = nullptr;
    GpuBuffer* vertexBuffer = nullptr;
    uint32_t vertexStride = 0;
    uint32_t vertexOffset = 0;
    GpuBuffer* indexBuffer = nullptr;
    GpuFormat indexFormat = GpuFormat::kUnknown;
    uint32_t indexOffset = 0;
    GpuTopology topology = GpuTopology::kTriangleList;
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    GpuBuffer* vsConstants[kRecordedSlots] = {};
    GpuBuffer* psConstants[kRecordedSlots] = {};
    GpuShaderResourceView* resources[kRecordedSlots] = {};
    GpuSamplerState* samplers[kRecordedSlots] = {};
    GpuBlendState* blend = nullptr;
    GpuDepthStencilState* depthStencil = nullptr;
    uint32_t stencilRef = 0;
    GpuRasterizerState* rasterizer = nullptr;
  };

  void Add(std::string line) { shared_->Add(std::move(line)); }

  // Returns a copy, so that a later update of the buffer does not change draws already recorded.
  // No buffer gives an empty list.
  static std::vector<uint8_t> BytesOf(GpuBuffer* buffer) {
    auto* b = As<RecordingBuffer>(buffer);
    return b != nullptr ? b->bytes : std::vector<uint8_t>{};
  }

  // Turns the current bindings into one RecordedDraw. Constant buffers are stored with their
  // contents, because they are often rewritten between draws, while vertex and index buffers are
  // stored as pointers only. Unbind reaches contexts and not these records, so a pointer in a
  // record may belong to an object that has since been released and is then good for comparison
  // only.
  void Snapshot(bool indexed, uint32_t count, uint32_t start, int32_t baseVertex) {
    RecordedDraw d;
    d.indexed = indexed;
    d.topology = b_.topology;
    d.count = count;
    d.start = start;
    d.baseVertex = baseVertex;
    d.device = device_;
    d.vertexShader = b_.vs;
    d.pixelShader = b_.ps;
    d.inputLayout = b_.layout;
    d.vertexBuffer = b_.vertexBuffer;
    d.vertexStride = b_.vertexStride;
    d.vertexOffset = b_.vertexOffset;
    d.indexBuffer = b_.indexBuffer;
    d.indexFormat = b_.indexFormat;
    d.indexOffset = b_.indexOffset;
    // State descriptions are copied, so they stay readable after the state object is released.
    // Without a bound state the record keeps its own default description.
    if (auto* s = As<RecordingBlendState>(b_.blend)) d.blend = s->desc;
    if (auto* s = As<RecordingDepthStencilState>(b_.depthStencil)) d.depthStencil = s->desc;
    if (auto* s = As<RecordingRasterizerState>(b_.rasterizer)) d.rasterizer = s->desc;
    d.stencilRef = b_.stencilRef;
    for (int i = 0; i < kRecordedSlots; ++i) {
      // The contents are taken at the moment of the draw; the pointers stored beside them tell
      // which buffer supplied them.
      d.vsConstants[i] = BytesOf(b_.vsConstants[i]);
      d.psConstants[i] = BytesOf(b_.psConstants[i]);
      d.vsConstantBuffers[i] = b_.vsConstants[i];
      d.psConstantBuffers[i] = b_.psConstants[i];
      d.shaderResources[i] = b_.resources[i];
      d.samplers[i] = b_.samplers[i];
    }
    d.renderTarget = b_.target;
    d.depthView = b_.depth;
    d.viewport = b_.viewport;
    shared_->draws.push_back(std::move(d));
  }

  std::shared_ptr<RecordingShared> shared_;
  std::string device_;
  Bindings b_;
};

// Asks each context, not just one, because objects of several devices share this state and an
// object does not know where it is bound.
void RecordingShared::Unbind(const GpuObject* object) {
  for (RecordingContext* context : contexts) context->Forget(object);
}

// ---- Device ----------------------------------------------------------------------------

namespace {

class RecordingDevice : public GpuDevice {
 public:
  // The context is built from the members and not from the parameters, which have been moved from
  // by then. This works because shared_ and name_ are declared before context_.
  RecordingDevice(std::shared_ptr<RecordingShared> shared, std::string name)
      : shared_(std::move(shared)), name_(std::move(name)), context_(shared_, name_) {}
  // Logs while the members still exist; the context is destroyed after this body and then takes
  // itself off the shared list.
  ~RecordingDevice() override { shared_->Add("Release " + name_); }

  const std::string& Name() const { return name_; }

  // The one context belongs to the device and dies with it, so callers must not keep the pointer
  // longer than the device.
  GpuContext* ImmediateContext() override { return &context_; }
  // Read from the script at each call, so a change of the script takes effect on devices that
  // already exist.
  int32_t DeviceRemovedReason() override { return shared_->script.deviceRemovedReason; }
  std::string AdapterName() override { return shared_->script.adapterName; }

  int32_t CreateBuffer(const GpuBufferDesc& desc, const void* initialData,
                       std::unique_ptr<GpuBuffer>* buffer) override {
    int32_t result = kGpuOk;
    // Refuses a zero size, an immutable buffer without data, a constant buffer whose size is not a
    // multiple of 16 (20 bytes fail, 32 pass) and a staging buffer with bind flags. These checks
    // run before TakeFailure, so an invalid call does not advance a scheduled failure.
    if (buffer == nullptr || desc.byteWidth == 0 || (desc.usage == GpuUsage::kImmutable && initialData == nullptr) ||
        ((desc.bindFlags & kGpuBindConstantBuffer) && desc.byteWidth % 16 != 0) ||
        (desc.usage == GpuUsage::kStaging && desc.bindFlags != 0)) {
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("buffer");
    }
    std::string line = "CreateBuffer ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<RecordingBuffer>(shared_, desc);
      made->name = shared_->NewName("buffer");
      // Reads byteWidth bytes from the caller. Without initial data the contents stay as the
      // constructor made them, all zero.
      if (initialData != nullptr) std::memcpy(made->bytes.data(), initialData, desc.byteWidth);
      line += made->name;
      *buffer = std::move(made);
    } else {
      // A failure also empties the caller's pointer. If it held an older buffer, that buffer's
      // release is logged ahead of this creation's line; on success the assignment above has the
      // same effect.
      if (buffer != nullptr) buffer->reset();
      line += "-> " + Code(result);
    }
    // Success puts the new name after the call and failure puts "-> " and the code there; size,
    // usage and flags follow in both cases. A 64-byte default buffer made first begins
    // "CreateBuffer buffer#1 64 Default".
    shared_->Add(line + " " + std::to_string(desc.byteWidth) + " " + UsageName(desc.usage) + " " + Hex(desc.bindFlags) +
                 " " + Hex(desc.cpuAccessFlags));
    return result;
  }

  int32_t CreateTexture2D(const GpuTextureDesc& desc, const void* initialData,
                          std::unique_ptr<GpuTexture2D>* texture) override {
    int32_t result = kGpuOk;
    // Zero sizes and unknown formats are refused here, so a texture made by this call has storage
    // for at least one pixel.
    if (texture == nullptr || desc.width == 0 || desc.height == 0 || desc.format == GpuFormat::kUnknown ||
        (desc.usage == GpuUsage::kImmutable && initialData == nullptr)) {
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("texture");
    }
    std::string line = "CreateTexture2D ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<RecordingTexture2D>(shared_, desc);
      made->name = shared_->NewName("texture");
      // Copies the full storage in one piece, so the initial data must be tightly packed rows and
      // must cover all slices.
      if (initialData != nullptr) std::memcpy(made->bytes.data(), initialData, made->bytes.size());
      line += made->name;
      *texture = std::move(made);
    } else {
      if (texture != nullptr) texture->reset();
      line += "-> " + Code(result);
    }
    shared_->Add(line + " " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " " +
                 FormatName(desc.format) + " samples " + std::to_string(desc.sampleCount));
    return result;
  }

  int32_t CreateRenderTargetView(GpuTexture2D* texture, std::unique_ptr<GpuRenderTargetView>* view) override {
    // The first string serves both as the kind that FailCreation schedules and as the prefix of
    // the new view's name.
    return MakeView<RecordingRenderTargetView>("rtv", "CreateRenderTargetView", texture, view);
  }

  int32_t CreateDepthStencilView(GpuTexture2D* texture, GpuFormat format, GpuDepthViewDimension dimension,
                                 std::unique_ptr<GpuDepthStencilView>* view) override {
    const int32_t result = MakeView<RecordingDepthStencilView>("dsv", "CreateDepthStencilView", texture, view);
    if (GpuSucceeded(result)) {
      // The cast holds because MakeView has just stored an object of this type. Format and
      // dimension are set after the log line was written, so they can be read from the view but
      // not from the log.
      auto* made = static_cast<RecordingDepthStencilView*>(view->get());
      made->format = format;
      made->dimension = dimension;
    }
    return result;
  }

  int32_t CreateShaderResourceView(GpuTexture2D* texture, std::unique_ptr<GpuShaderResourceView>* view) override {
    return MakeView<RecordingShaderResourceView>("srv", "CreateShaderResourceView", texture, view);
  }

  int32_t CreateSamplerState(const GpuSamplerDesc& desc, std::unique_ptr<GpuSamplerState>* sampler) override {
    return MakeState<RecordingSamplerState>("sampler", "CreateSamplerState", desc, sampler);
  }

  // Nothing is compiled: the result keeps the source text with a short prologue, and errors come
  // only from bad arguments or scheduled failures.
  int32_t CompileShader(const char* source, size_t length, const char* sourceName, const char* entry,
                        const char* profile, std::unique_ptr<GpuShaderCode>* code, std::string* errors) override {
    const std::string entryText = entry != nullptr ? entry : "";
    const std::string profileText = profile != nullptr ? profile : "";
    // rfind with position 0 tests whether the text starts with the prefix; the part after "vs_" or
    // "ps_" is not checked.
    const bool vertex = profileText.rfind("vs_", 0) == 0;
    const bool pixel = profileText.rfind("ps_", 0) == 0;
    int32_t result = kGpuOk;
    std::string log;
    if (code == nullptr || source == nullptr || (!vertex && !pixel)) {
      result = kGpuInvalidArg;
      log = "unknown profile " + profileText;
    } else {
      // The first record that matches wins and is not used up. It is checked before the counted
      // "compile" failures, which therefore do not advance on a call that fails here.
      for (const auto& failure : shared_->compileFailures) {
        if ((failure.entry.empty() || failure.entry == entryText) &&
            (failure.profile.empty() || failure.profile == profileText)) {
          result = kGpuFail;
          log = failure.errors;
          break;
        }
      }
      if (GpuSucceeded(result)) {
        result = shared_->TakeFailure("compile");
        if (!GpuSucceeded(result)) log = "compilation failed";
      }
    }
    std::string line = "CompileShader ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<RecordingShaderCode>(shared_);
      made->name = shared_->NewName("code");
      made->profile = profileText;
      made->entry = entryText;
      made->sourceName = sourceName != nullptr ? sourceName : "";
      // In GLSL the #version line has to come before other statements, so it leads, followed by
      // the define that selects the stage. The source is taken by length and need not end in a
      // zero byte.
      made->text = std::string("#version 450 core\n") + (vertex ? "#define VS 1\n" : "#define PS 1\n") +
                   std::string(source, length);
      line += made->name;
      *code = std::move(made);
    } else {
      if (code != nullptr) code->reset();
      // The error text is written on failure only. On success the caller's string keeps whatever
      // it held.
      if (errors != nullptr) *errors = log;
      line += "-> " + Code(result);
    }
    shared_->Add(line + " " + (sourceName != nullptr ? sourceName : "") + " " + entryText + " " + profileText);
    return result;
  }

  int32_t CreateVertexShader(const GpuShaderCode& code, std::unique_ptr<GpuVertexShader>* shader) override {
    // The "vs_" argument makes the creation fail for code that was compiled with a pixel profile.
    return MakeProgram<RecordingVertexShader>("vs", "CreateVertexShader", "vs_", code, shader);
  }

  int32_t CreatePixelShader(const GpuShaderCode& code, std::unique_ptr<GpuPixelShader>* shader) override {
    return MakeProgram<RecordingPixelShader>("ps", "CreatePixelShader", "ps_", code, shader);
  }

  int32_t CreateInputLayout(const GpuInputElement* elements, size_t count, const GpuShaderCode& vertexCode,
                            std::unique_ptr<GpuInputLayout>* layout) override {
    int32_t result = kGpuOk;
    // A null element array is accepted when the count is 0. The code must come from a vertex
    // profile, since a layout describes vertex shader input.
    if (layout == nullptr || (elements == nullptr && count > 0) || vertexCode.Profile().rfind("vs_", 0) != 0) {
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("layout");
    }
    std::string line = "CreateInputLayout ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<RecordingInputLayout>(shared_);
      made->name = shared_->NewName("layout");
      made->codeName = RecordingName(&vertexCode);
      for (size_t i = 0; i < count; ++i) {
        const GpuInputElement& e = elements[i];
        // A null semantic is recorded as an empty name, because building text from a null pointer
        // is not allowed.
        made->elements.push_back(
            {e.semantic != nullptr ? e.semantic : "", e.semanticIndex, e.format, e.inputSlot, e.byteOffset});
      }
      line += made->name;
      *layout = std::move(made);
    } else {
      if (layout != nullptr) layout->reset();
      line += "-> " + Code(result);
    }
    shared_->Add(line + " " + std::to_string(count) + " " + RecordingName(&vertexCode));
    return result;
  }

  int32_t CreateBlendState(const GpuBlendDesc& desc, std::unique_ptr<GpuBlendState>* state) override {
    return MakeState<RecordingBlendState>("blend", "CreateBlendState", desc, state);
  }
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                  std::unique_ptr<GpuDepthStencilState>* state) override {
    return MakeState<RecordingDepthStencilState>("depthstencil", "CreateDepthStencilState", desc, state);
  }
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, std::unique_ptr<GpuRasterizerState>* state) override {
    return MakeState<RecordingRasterizerState>("rasterizer", "CreateRasterizerState", desc, state);
  }

  int32_t CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) override {
    if (levels == nullptr) return kGpuInvalidArg;
    const auto& table = shared_->script.multisampleLevels;
    // A sample count that the script does not list has 0 quality levels. The call still succeeds,
    // so callers must look at the number and not just at the result.
    const auto found = table.find(sampleCount);
    *levels = found != table.end() ? found->second : 0;
    shared_->Add(std::string("CheckMultisampleQualityLevels ") + FormatName(format) + " " +
                 std::to_string(sampleCount) + " -> " + std::to_string(*levels));
    return kGpuOk;
  }

 private:
  // Shared by the three view kinds. A null texture, or one of another implementation, is an
  // invalid argument and does not advance a scheduled failure. The texture's name ends the log
  // line, which ties the view to it.
  template <typename View, typename Out>
  int32_t MakeView(const char* kind, const char* call, GpuTexture2D* texture, Out* view) {
    auto* t = As<RecordingTexture2D>(texture);
    int32_t result = (t == nullptr || view == nullptr) ? kGpuInvalidArg : shared_->TakeFailure(kind);
    std::string line = std::string(call) + " ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<View>(shared_, t);
      made->name = shared_->NewName(kind);
      line += made->name;
      *view = std::move(made);
    } else {
      if (view != nullptr) view->reset();
      line += "-> " + Code(result);
    }
    shared_->Add(line + " " + RecordingName(texture));
    return result;
  }

  // Shared by the sampler and the blend, depth-stencil and rasterizer states. The description is
  // not checked but stored as given, and for the last three Snapshot later copies it into the
  // draws.
  template <typename State, typename Desc, typename Out>
  int32_t MakeState(const char* kind, const char* call, const Desc& desc, Out* state) {
    int32_t result = state == nullptr ? kGpuInvalidArg : shared_->TakeFailure(kind);
    std::string line = std::string(call) + " ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<State>(shared_);
      made->name = shared_->NewName(kind);
      made->desc = desc;
      line += made->name;
      *state = std::move(made);
    } else {
      if (state != nullptr) state->reset();
      line += "-> " + Code(result);
    }
    shared_->Add(line);
    return result;
  }

  // Shared by both shader stages. It carries the name and text of the code over to the shader, so
  // a draw's shader can be traced back to its source.
  template <typename Program, typename Out>
  int32_t MakeProgram(const char* kind, const char* call, const char* prefix, const GpuShaderCode& code, Out* shader) {
    // The pointer form of the cast gives null for foreign code, which becomes an invalid argument
    // below; the reference form would throw.
    const auto* c = dynamic_cast<const RecordingShaderCode*>(&code);
    int32_t result = (c == nullptr || shader == nullptr || code.Profile().rfind(prefix, 0) != 0)
                         ? kGpuInvalidArg
                         : shared_->TakeFailure(kind);
    std::string line = std::string(call) + " ";
    if (GpuSucceeded(result)) {
      auto made = std::make_unique<Program>(shared_);
      made->name = shared_->NewName(kind);
      made->codeName = c->name;
      made->text = c->text;
      line += made->name;
      *shader = std::move(made);
    } else {
      if (shader != nullptr) shader->reset();
      line += "-> " + Code(result);
    }
    shared_->Add(line + " " + RecordingName(&code));
    return result;
  }

  std::shared_ptr<RecordingShared> shared_;
  std::string name_;
  RecordingContext context_;
};

// ---- Swap chain --------------------------------------------------------------------------

class RecordingSwapChain : public GpuSwapChain {
 public:
  RecordingSwapChain(std::shared_ptr<RecordingShared> shared, std::string name, const GpuSwapChainDesc& desc)
      : shared_(std::move(shared)), name_(std::move(name)), desc_(desc) {
    // The buffer is made right away, so BackBuffer gives a texture as soon as the chain exists.
    MakeBackBuffer();
  }
  ~RecordingSwapChain() override {
    // Released by hand so that its line comes before the chain's own. As a member it would
    // otherwise be destroyed after this body and be logged second.
    backBuffer_.reset();
    shared_->Add("Release " + name_);
  }

  // Gives the current description: a zero size passed at creation or resize has been replaced by
  // the size really used.
  int32_t GetDesc(GpuSwapChainDesc* desc) override {
    if (desc == nullptr) return kGpuInvalidArg;
    *desc = desc_;
    return kGpuOk;
  }

  // The chain keeps ownership. A successful resize replaces the texture and a failed one can leave
  // null, so callers must fetch it again after each resize.
  GpuTexture2D* BackBuffer() override { return backBuffer_.get(); }

  // Has three outcomes: refused with everything unchanged, done with a new buffer, or failed on
  // schedule with the old buffer gone.
  int32_t ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, GpuFormat format,
                        uint32_t flags) override {
    int32_t result = kGpuOk;
    if (backBuffer_ != nullptr && backBuffer_->liveViews > 0) {
      // A real swap chain refuses too: a view would outlive its buffer.
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("resize");
      if (GpuSucceeded(result)) {
        // A count of 0 and an unknown format mean "keep the present one". Width and height are
        // stored even when 0, because MakeBackBuffer turns that into a real size.
        if (bufferCount != 0) desc_.bufferCount = bufferCount;
        if (format != GpuFormat::kUnknown) desc_.format = format;
        desc_.width = width;
        desc_.height = height;
        desc_.flags = flags;
        // The old texture goes before the new one is made, so the log shows its release first. Its
        // contents are not carried over.
        backBuffer_.reset();
        MakeBackBuffer();
      } else {
        // After a scheduled failure the chain has no back buffer, and ReadBack fails until a later
        // resize succeeds. The description keeps its old values.
        backBuffer_.reset();
      }
    }
    shared_->Add("ResizeBuffers " + name_ + " " + std::to_string(width) + " " + std::to_string(height) + " -> " +
                 Code(result));
    return result;
  }

  int32_t Present(uint32_t syncInterval, uint32_t flags) override {
    int32_t result = kGpuOk;
    // Scripted results come first, one for each Present in order, test presents included. The
    // window's occlusion is asked about only once the queue is empty.
    auto& queue = shared_->script.presentResults;
    if (!queue.empty()) {
      result = queue.front();
      queue.erase(queue.begin());
    } else if (desc_.outputWindow != nullptr && desc_.outputWindow->IsOccluded()) {
      result = kGpuStatusOccluded;
    }
    shared_->Add("Present " + name_ + " " + std::to_string(syncInterval) + " " + std::to_string(flags) + " -> " +
                 Code(result));
    // The window is told only about a real present that returned exactly kGpuOk; the occluded
    // status and a test present do not count.
    if (result == kGpuOk && !(flags & kGpuPresentTest) && desc_.outputWindow != nullptr) {
      desc_.outputWindow->Presented();
    }
    return result;
  }

  int32_t ReadBack(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) override {
    shared_->Add("ReadBack " + name_);
    // The buffer can be missing after a failed resize. The bytes are handed out in the back
    // buffer's own format without conversion, and draws leave no trace in them.
    if (backBuffer_ == nullptr || rgba == nullptr || width == nullptr || height == nullptr) return kGpuFail;
    *rgba = backBuffer_->bytes;
    *width = backBuffer_->desc.width;
    *height = backBuffer_->desc.height;
    return kGpuOk;
  }

 private:
  void MakeBackBuffer() {
    // A zero size takes the window's client area, as a windowed swap chain does.
    if ((desc_.width == 0 || desc_.height == 0) && desc_.outputWindow != nullptr) {
      int w = 0;
      int h = 0;
      desc_.outputWindow->ClientSize(&w, &h);
      // Each side is filled on its own: with 0 x 600 asked for and a client area of 800 x 500, the
      // result is 800 x 600. A negative client size becomes 0 before the cast, which would
      // otherwise turn it into a huge unsigned number.
      if (desc_.width == 0) desc_.width = static_cast<uint32_t>(std::max(w, 0));
      if (desc_.height == 0) desc_.height = static_cast<uint32_t>(std::max(h, 0));
    }
    // A minimized or missing window can leave 0 here, and a texture needs at least one pixel each
    // way.
    desc_.width = std::max<uint32_t>(desc_.width, 1);
    desc_.height = std::max<uint32_t>(desc_.height, 1);
    GpuTextureDesc t;
    t.width = desc_.width;
    t.height = desc_.height;
    t.format = desc_.format;
    t.sampleCount = desc_.sampleCount;
    t.sampleQuality = desc_.sampleQuality;
    t.bindFlags = kGpuBindRenderTarget;
    backBuffer_ = std::make_unique<RecordingTexture2D>(shared_, t);
    // The number comes from a counter shared by all chains of the factory, so a resized chain
    // shows a new name in the log.
    backBuffer_->name = shared_->NewName("backbuffer");
  }

  std::shared_ptr<RecordingShared> shared_;
  std::string name_;
  GpuSwapChainDesc desc_;
  std::unique_ptr<RecordingTexture2D> backBuffer_;
};

}  // namespace

// ---- Factory ------------------------------------------------------------------------------

RecordingGpuFactory::RecordingGpuFactory() : shared_(std::make_shared<RecordingShared>()) {}

// Devices, swap chains and objects hold their own reference to the shared state, so they may
// outlive the factory and still log their release.
RecordingGpuFactory::~RecordingGpuFactory() = default;

int32_t RecordingGpuFactory::CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc,
                                                      std::unique_ptr<GpuDevice>* device,
                                                      std::unique_ptr<GpuSwapChain>* swapChain) {
  int32_t result = kGpuOk;
  // The checks run in a fixed order: output pointers, driver type, sample quality, then scheduled
  // failures. A call stopped early does not advance the failures.
  if (device == nullptr || swapChain == nullptr) {
    result = kGpuInvalidArg;
  } else if (!Contains(shared_->script.swapChainDrivers, type)) {
    result = kGpuUnsupported;
  } else {
    const auto& table = shared_->script.multisampleLevels;
    const auto found = table.find(desc.sampleCount);
    const uint32_t levels = found != table.end() ? found->second : 0;
    // Quality counts from 0 and must be below the number of levels: with 4 levels, 0 to 3 pass. A
    // sample count missing from the script's table has 0 levels, so it is refused at any quality.
    if (desc.sampleQuality >= levels) {
      result = kGpuInvalidArg;
    } else {
      result = shared_->TakeFailure("device");
      // A scheduled "swapchain" failure advances only when the device part passed. Either failure
      // leaves the caller with neither object.
      if (GpuSucceeded(result)) result = shared_->TakeFailure("swapchain");
    }
  }
  std::string line = std::string("CreateDeviceAndSwapChain ") + DriverName(type) + " samples " +
                     std::to_string(desc.sampleCount) + " -> ";
  if (GpuSucceeded(result)) {
    auto madeDevice = std::make_unique<RecordingDevice>(shared_, shared_->NewName("device"));
    auto madeChain = std::make_unique<RecordingSwapChain>(shared_, shared_->NewName("swapchain"), desc);
    line += madeDevice->Name() + " " + RecordingName(madeChain->BackBuffer());
    *device = std::move(madeDevice);
    *swapChain = std::move(madeChain);
  } else {
    // Both outputs are emptied on failure, so a caller never keeps an old device beside a failed
    // new chain.
    if (device != nullptr) device->reset();
    if (swapChain != nullptr) swapChain->reset();
    line += Code(result);
  }
  shared_->Add(line);
  return result;
}

int32_t RecordingGpuFactory::CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) {
  int32_t result = kGpuOk;
  if (device == nullptr) {
    // Checked against a driver list separate from the one for the combined call, so a script can
    // allow a driver type for one and refuse it for the other.
    result = kGpuInvalidArg;
  } else if (!Contains(shared_->script.deviceDrivers, type)) {
    result = kGpuUnsupported;
  } else {
    // Uses the same "device" kind as the combined call, so one countdown runs across both ways of
    // making a device.
    result = shared_->TakeFailure("device");
  }
  std::string line = std::string("CreateDevice ") + DriverName(type) + " -> ";
  if (GpuSucceeded(result)) {
    auto made = std::make_unique<RecordingDevice>(shared_, shared_->NewName("device"));
    line += made->Name();
    *device = std::move(made);
  } else {
    if (device != nullptr) device->reset();
    line += Code(result);
  }
  shared_->Add(line);
  return result;
}

// Returns the live script, not a copy; changes apply from the next call that reads it.
RecordingScript& RecordingGpuFactory::Script() { return shared_->script; }

void RecordingGpuFactory::FailCreation(const std::string& kind, int nth, int32_t code) {
  // A negative `nth` becomes 0, which means each creation of that kind fails. The kind must equal
  // a string given to TakeFailure, such as "buffer", "map" or "resize"; another string never
  // matches.
  shared_->failures.push_back({kind, std::max(nth, 0), code});
}

void RecordingGpuFactory::FailCompile(const std::string& entry, const std::string& profile, const std::string& errors) {
  shared_->compileFailures.push_back({entry, profile, errors});
}

void RecordingGpuFactory::ClearFailures() {
  // Removes the scheduled failures only. Driver lists, present results and the other script values
  // stay in force.
  shared_->failures.clear();
  shared_->compileFailures.clear();
}

// Refers to the live log, which grows with further calls and is emptied by ClearLog; copy it to
// compare two moments.
const std::vector<std::string>& RecordingGpuFactory::Log() const { return shared_->log; }

std::vector<std::string> RecordingGpuFactory::LogLines(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const auto& line : shared_->log) {
    // Keeps the lines that start with the prefix, in log order. "Draw" also picks up the
    // DrawIndexed lines, while "Draw " with a space does not.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool RecordingGpuFactory::LogContains(const std::string& text) const {
  for (const auto& line : shared_->log) {
    // Matches anywhere in a line, so "buffer#1" is also found in "buffer#10" and "backbuffer#1".
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

const std::vector<RecordedDraw>& RecordingGpuFactory::Draws() const { return shared_->draws; }

void RecordingGpuFactory::ClearLog() {
  // Clears lines and draws together so that they keep covering the same span of calls. The name
  // counters go on, so the next object does not reuse an earlier name.
  shared_->log.clear();
  shared_->draws.clear();
}
