#pragma once
// A device context that records every call as one line of a log, for tests
// that must not depend on pixels ("MoveTo 0 0", "LineTo 10 0", "Ellipse 0 0
// 5 5", ...). Numbers are decimal, colours hexadecimal (0x00BBGGRR, six
// digits), texts UTF-8. It keeps the pixels that SetPixel set, so that
// SetPixel and GetPixel work, and answers GetPixel of any other pixel with
// the background colour (kInvalidColor outside the bitmap selected, when
// one is). Regions are pixel sets as an image context makes them. Points
// are logged and kept as given: the viewport origin is only recorded.
//
// Fonts: any face is installed unless it was named missing; a font's
// descent is a fifth of its height. Picture files: a file that exists
// draws (true), any other does not.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/device_context.h"

class RecordingDeviceContext : public DeviceContext {
 public:
  explicit RecordingDeviceContext(int32_t pixelsPerInchX = 96, int32_t pixelsPerInchY = 96);
  ~RecordingDeviceContext() override;

  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // How many lines of the log start with `call` followed by a space or the
  // end of the line.
  int Count(const std::string& call) const;
  // A face CreateFont refuses (Shift-JIS).
  void SetMissingFace(const std::string& face) { missing_.insert(face); }

  int32_t PixelsPerInchX() const override { return ppiX_; }
  int32_t PixelsPerInchY() const override { return ppiY_; }
  int32_t BitsPerPixel() const override { return 32; }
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
  DeviceColor GetBkColor() const override { return bkColor_; }
  bool SetBkTransparent(bool transparent) override;
  RasterOp SetRasterOp(RasterOp op) override;
  RasterOp GetRasterOp() const override { return op_; }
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

  // What is selected now.
  const DevicePen& Pen() const { return pen_; }
  const DeviceBrush& Brush() const { return brush_; }
  DeviceColor TextColor() const { return textColor_; }
  bool BkTransparent() const { return transparent_; }
  TextAlign Align() const { return align_; }
  DeviceFont* Font() const { return font_; }

 private:
  void Add(const std::string& line) { log_.push_back(line); }

  int32_t ppiX_;
  int32_t ppiY_;
  std::vector<std::string> log_;
  std::set<std::string> missing_;
  std::map<std::pair<int32_t, int32_t>, DeviceColor> pixels_;
  DeviceBitmap* bitmap_ = nullptr;
  DevicePen pen_;
  DeviceBrush brush_;
  DeviceFont* font_ = nullptr;
  DeviceColor textColor_ = 0;
  DeviceColor bkColor_ = 0xFFFFFF;
  bool transparent_ = false;
  RasterOp op_ = RasterOp::kCopyPen;
  TextAlign align_ = TextAlign::kTop;
  DevicePoint origin_;
};
