#pragma once
// Device contexts over images: the stock drawing surface of the canvas.
//
// `ImageDeviceContext` draws into the bitmap selected into it (a memory
// context) with the conventions of canvas2d/device_context.h and these
// pixel rules of the program, which do not follow the image library's
// defaults:
// - no antialiasing anywhere: every pixel is the pen, brush or text colour
//   combined with the pixel under it by the raster operation;
// - a pen of width 0 or 1 draws with the program's own line rasteriser:
//   from the start pixel up to, not including, the end pixel, one pixel a
//   step along the major axis, the minor coordinate rounded half away from
//   the start; each pixel is set once under the raster operation (an XOR
//   line drawn twice leaves the image as it was);
// - a pen of 2 pixels or more sets the pixels whose centres lie within
//   half its width of the segment between the end pixels' centres (round
//   ends and joins), each once under the raster operation;
// - a colour drawn into a monochrome bitmap becomes white (1) when its
//   three channels add up to 384 or more, else black (0);
// - bitmaps start black (all 0), as a fresh device bitmap does.
//
// Colour bitmaps hold 32 bits a pixel, monochrome ones 1 (both kept as
// images; canvas2d/qimage_access.h reaches them). Fonts need the window
// system's font list: without a running GUI application CreateFont answers
// null.
//
// `ImageWindowDevice` is a window device whose client area is a surface
// image of a settable size; a hook tells its owner when a context was
// released, so that a widget can show the surface.
//
// UI thread only. This header names no Qt type.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "canvas2d/device_context.h"

class ImageDeviceContext : public DeviceContext {
 public:
  // A memory context with no bitmap selected, for a device of these
  // resolutions (pixels per inch).
  explicit ImageDeviceContext(int32_t pixelsPerInchX = 96, int32_t pixelsPerInchY = 96);
  ~ImageDeviceContext() override;
  ImageDeviceContext(const ImageDeviceContext&) = delete;
  ImageDeviceContext& operator=(const ImageDeviceContext&) = delete;

  // Colour (32 bits) and monochrome image bitmaps, black; null when the
  // size is not positive or the image cannot be made.
  static std::unique_ptr<DeviceBitmap> MakeBitmap(int32_t width, int32_t height);
  static std::unique_ptr<DeviceBitmap> MakeMonochromeBitmap(int32_t width, int32_t height);
  // Regions of pixels (the same kind every image context makes); null for
  // fewer than 3 points.
  static std::unique_ptr<DeviceRegion> MakePolygonRegion(const DevicePoint* points, int count);
  static std::unique_ptr<DeviceRegion> MakeRectRegion(const DeviceRect& rect);

  // The bitmap drawn into (the selected one, or a window's surface); null
  // when none.
  DeviceBitmap* Target() const;

  int32_t PixelsPerInchX() const override;
  int32_t PixelsPerInchY() const override;
  int32_t BitsPerPixel() const override;
  std::unique_ptr<DeviceContext> CreateCompatibleContext() override;
  std::unique_ptr<DeviceBitmap> CreateBitmap(int32_t width, int32_t height) override;
  std::unique_ptr<DeviceBitmap> CreateMonochromeBitmap(int32_t width, int32_t height) override;
  std::unique_ptr<DeviceRegion> CreatePolygonRegion(const DevicePoint* points, int count) override;
  std::unique_ptr<DeviceRegion> CreateRectRegion(const DeviceRect& rect) override;
  std::unique_ptr<DeviceFont> CreateFont(const DeviceFontSpec& spec) override;

  DeviceBitmap* SelectBitmap(DeviceBitmap* bitmap) override;
  DevicePen SelectPen(const DevicePen& pen) override;
  DeviceBrush SelectBrush(const DeviceBrush& brush) override;
  DeviceFont* SelectFont(DeviceFont* font) override;
  DeviceColor SetTextColor(DeviceColor color) override;
  DeviceColor SetBkColor(DeviceColor color) override;
  DeviceColor GetBkColor() const override;
  bool SetBkTransparent(bool transparent) override;
  RasterOp SetRasterOp(RasterOp op) override;
  RasterOp GetRasterOp() const override;
  TextAlign SetTextAlign(TextAlign align) override;
  void ExcludeClipRect(const DeviceRect& rect) override;
  void ResetClip() override;
  DevicePoint SetViewportOrigin(DevicePoint origin) override;
  DevicePoint GetViewportOrigin() const override;

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  DeviceColor SetPixel(int32_t x, int32_t y, DeviceColor color) override;
  DeviceColor GetPixel(int32_t x, int32_t y) const override;
  void Ellipse(const DeviceRect& box) override;
  void Arc(const DeviceRect& box, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void FillRegion(const DeviceRegion& region, const DeviceBrush& brush) override;
  void FillRect(const DeviceRect& rect, DeviceColor color) override;
  void TextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect, const char* text,
               int length) override;
  std::string GlyphOutline(uint32_t code) override;
  bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source, int32_t sx, int32_t sy,
              BlitOp op) override;
  bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source, int32_t sx,
                  int32_t sy, int32_t sourceWidth, int32_t sourceHeight, BlitOp op) override;
  bool DrawImageFile(const std::string& path, const DeviceRect& rect) override;

 private:
  friend class ImageWindowDevice;
  struct State;
  std::unique_ptr<State> state_;
};

class ImageWindowDevice : public WindowDevice {
 public:
  // A client area of this size (a surface of at least 1 x 1), white.
  ImageWindowDevice(int32_t width, int32_t height, int32_t pixelsPerInchX = 96, int32_t pixelsPerInchY = 96);
  ~ImageWindowDevice() override;
  ImageWindowDevice(const ImageWindowDevice&) = delete;
  ImageWindowDevice& operator=(const ImageWindowDevice&) = delete;

  // A new client size: the surface is made again (white), what was drawn
  // goes. Refused (false) while a context is out or for a size below 1.
  bool Resize(int32_t width, int32_t height);
  // Called after each ReleaseWindowContext (the widget repaints).
  void SetReleaseHook(std::function<void()> hook);
  // The client area's image.
  const DeviceBitmap& Surface() const;
  // How many contexts were released so far.
  int64_t ReleaseCount() const { return releases_; }

  DeviceContext* GetWindowContext() override;
  void ReleaseWindowContext(DeviceContext* context) override;
  void ClientSize(int32_t* width, int32_t* height) const override;

 private:
  std::unique_ptr<DeviceBitmap> surface_;
  std::unique_ptr<ImageDeviceContext> context_;
  std::function<void()> hook_;
  int32_t out_ = 0;
  int64_t releases_ = 0;
};
