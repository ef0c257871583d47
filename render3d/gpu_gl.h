#pragma once
// The GPU layer (gpu.h) over OpenGL 4.5 core with direct state access.
//
// Contexts. A factory works in one of two ways:
// - Host contexts: the window system makes its window's context current
//   before it calls the renderer, and a device lives in the context that was
//   current when it was made: that context must be current for every call
//   of the device, its context and swap chain, and when they and their views
//   are destroyed. The host's contexts must share objects (one share group).
//   When a shared object (a buffer, texture, program or sampler) is
//   destroyed while no context is current, the factory asks the host to make
//   one of the group current.
// - Offscreen: the factory makes its own EGL contexts (render3d/egl_context.h),
//   a root and one per device, all in one share group, and makes a device's
//   context current whenever the device is used.
//
// Driver types: kHardware works only on a renderer that is not a software
// one; kSoftware and kReference work on any 4.5 core context.
//
// What the layer's objects are in GL: a vertex or pixel program is a
// separable program, bound through the device's program pipeline; an input
// layout is a description that the device's one vertex array object takes
// when it is bound (attribute i at location i); constant buffer slot n is
// uniform buffer binding n (the vertex and pixel stages share the bindings:
// the last buffer set for slot n serves both); shader resource and sampler
// slot n are texture unit n with its sampler object. Staging buffers are
// plain memory. A swap chain draws into a colour texture of its own
// (multisampled when it asks for more than one sample); Present resolves it
// and copies it upside down into the target's framebuffer, so the picture
// (drawn with its first row at the top) shows upright.
//
// Container objects (the vertex array, the program pipeline, framebuffers)
// are the device's own, made and deleted in its context only; an input
// layout is no GL object, so no layout can be deleted in the wrong context.
//
// Not carried over: depth bias acts on triangles only (GL has no offset for
// line primitives), without its clamp; the layer has no scissor rectangles,
// so the rasterizer's scissor switch is ignored; no blend factor uses the
// constant colour; texture arrays and initial depth-stencil data are not
// supported; the stencil test keeps every value (the layer only sets
// masks).
#include <memory>
#include <string>

#include "render3d/gpu.h"

// What the host lends the factory in the first way of working.
class GlContextHost {
 public:
  virtual ~GlContextHost() = default;
  // Makes a context of the factory's share group current (none is).
  // False when there is none any more.
  virtual bool MakeShareGroupCurrent() = 0;
};

struct GlFactoryShared;

class GlGpuFactory : public GpuFactory {
 public:
  // Works in the host's current contexts; `host` (not owned) outlives the
  // factory and its objects.
  static std::unique_ptr<GlGpuFactory> ForHostContexts(GlContextHost* host);
  // Makes its own EGL contexts; null with the reason in `error` when no
  // OpenGL 4.5 core context can be made here.
  static std::unique_ptr<GlGpuFactory> Offscreen(std::string* error);
  ~GlGpuFactory() override;

  int32_t CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc, std::unique_ptr<GpuDevice>* device,
                                   std::unique_ptr<GpuSwapChain>* swapChain) override;
  int32_t CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) override;

 private:
  explicit GlGpuFactory(std::shared_ptr<GlFactoryShared> shared);
  std::shared_ptr<GlFactoryShared> shared_;
};
