#pragma once
// Screenshots of the 3D window: the size arithmetic of a capture, the image
// writers (PNG, BMP) and the clipboard the window system may offer. The
// window's SaveScreenshot (CRenderWndD3D) is built on these.
//
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

// An RGB picture, rows top first, 3 bytes a pixel.
struct RenderImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// What a capture of a client area makes for a requested size: the capture
// (the whole client area stretched to captureWidth x captureHeight) and,
// with fit, the centre of it that is kept (imageWidth x imageHeight).
// A requested size below 16 either way takes the client size without fit;
// widths are rounded up to a multiple of 4.
struct CapturePlan {
  bool fit = true;
  int imageWidth = 0;
  int imageHeight = 0;
  int captureWidth = 0;
  int captureHeight = 0;
};
CapturePlan PlanCapture(int clientWidth, int clientHeight, int width, int height);

// The capture of an RGBA read-back (rows top first) for the plan.
RenderImage MakeCaptureImage(const std::vector<uint8_t>& rgba, int width, int height, const CapturePlan& plan);

// Writes the picture as the path's extension says (".png", ".bmp", ".jpg"
// or ".jpeg", any case); false with `error` set for another extension or a
// write failure.
bool WriteRenderImage(const RenderImage& image, const std::string& path, std::string* error);
// Reads a PNG written by WriteRenderImage (tests, the picture job).
bool ReadPngImage(const std::string& path, RenderImage* image);

// The clipboard of the window system: takes a copy of the picture; false
// when it cannot. Without one installed (no windows) copying fails.
using RenderClipboardWriter = bool (*)(const RenderImage& image);
void SetRenderClipboardWriter(RenderClipboardWriter writer);
