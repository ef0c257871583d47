/*
 * A device context that draws nothing: drawing, creation and selection calls become lines of text
 * in a log that Count searches. Selections and settings are also kept as state, and each such call
 * answers the previous value so that a caller can restore it. Bitmaps and regions are real ones
 * from ImageDeviceContext, so code that inspects them still works. Pixels are remembered just as
 * far as SetPixel and GetPixel need them, and the calls that can fail follow simple rules of their
 * own.
 */
#include "canvas2d/recording_device.h"

#include <cstdio>
#include <string_view>

#include "canvas2d/image_device.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// The mask drops the top byte, so the result has six digits. Colours are 0x00BBGGRR, so blue comes
// first: pure red, 0x0000FF, reads "0000FF".
std::string Hex(DeviceColor c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return text;
}

// Each value brings its own leading space, so the result is appended straight to a call name: {3,
// -4} gives " 3 -4". The 64-bit type takes signed and unsigned 32-bit values without narrowing.
std::string Numbers(std::initializer_list<int64_t> values) {
  std::string out;
  for (int64_t v : values) out += " " + std::to_string(v);
  return out;
}

std::string Rect(const DeviceRect& r) { return Numbers({r.left, r.top, r.right, r.bottom}); }

// There is no default label, so a compiler can warn when an enumerator is added without a name
// here. A value not listed reads "copy".
const char* OpName(RasterOp op) {
  switch (op) {
    case RasterOp::kXorPen:
      return "xor";
    case RasterOp::kMaskPen:
      return "mask";
    case RasterOp::kMergePen:
      return "merge";
    case RasterOp::kCopyPen:
      break;
  }
  return "copy";
}

const char* BlitName(BlitOp op) {
  switch (op) {
    case BlitOp::kSrcAnd:
      return "and";
    case BlitOp::kSrcPaint:
      return "paint";
    case BlitOp::kSrcInvert:
      return "invert";
    case BlitOp::kBlackness:
      return "black";
    case BlitOp::kWhiteness:
      return "white";
    case BlitOp::kSrcCopy:
      break;
  }
  return "copy";
}

class RecordingFont : public DeviceFont {
 public:
  // Integer division drops the fraction: height 12 gives descent 2, and a height of 4 or less in
  // size gives 0.
  explicit RecordingFont(int32_t height) : descent_(height / 5) {}
  int32_t Descent() const override { return descent_; }

 private:
  int32_t descent_;
};

}  // namespace

RecordingDeviceContext::RecordingDeviceContext(int32_t pixelsPerInchX, int32_t pixelsPerInchY)
    : ppiX_(pixelsPerInchX), ppiY_(pixelsPerInchY) {}

RecordingDeviceContext::~RecordingDeviceContext() = default;

int RecordingDeviceContext::Count(const std::string& call) const {
  int n = 0;
  for (const std::string& line : log_) {
    // The match must end at a space or at the end of the line, so "Select" does not count
    // "SelectPen" lines. Arguments may be part of the search: "MoveTo 1" counts "MoveTo 1 5" but
    // not "MoveTo 10 5".
    if (line.compare(0, call.size(), call) == 0 && (line.size() == call.size() || line[call.size()] == ' ')) ++n;
  }
  return n;
}

std::unique_ptr<DeviceContext> RecordingDeviceContext::CreateCompatibleContext() {
  Add("CreateCompatibleContext");
  // The new context is given the resolution and nothing else; what is drawn on it is logged there,
  // not here.
  return std::make_unique<RecordingDeviceContext>(ppiX_, ppiY_);
}

std::unique_ptr<DeviceBitmap> RecordingDeviceContext::CreateBitmap(int32_t width, int32_t height) {
  Add("CreateBitmap" + Numbers({width, height}));
  // The bitmap is an image one, so pixels written directly through MutableImageOf bypass the log.
  return ImageDeviceContext::MakeBitmap(width, height);
}

std::unique_ptr<DeviceBitmap> RecordingDeviceContext::CreateMonochromeBitmap(int32_t width, int32_t height) {
  Add("CreateMonochromeBitmap" + Numbers({width, height}));
  return ImageDeviceContext::MakeMonochromeBitmap(width, height);
}

std::unique_ptr<DeviceRegion> RecordingDeviceContext::CreatePolygonRegion(const DevicePoint* points, int count) {
  std::string line = "CreatePolygonRegion";
  // Null points log the bare call name, but the arguments still go on to MakePolygonRegion
  // unchanged.
  for (int i = 0; points != nullptr && i < count; ++i) line += Numbers({points[i].x, points[i].y});
  Add(line);
  return ImageDeviceContext::MakePolygonRegion(points, count);
}

std::unique_ptr<DeviceRegion> RecordingDeviceContext::CreateRectRegion(const DeviceRect& rect) {
  Add("CreateRectRegion" + Rect(rect));
  return ImageDeviceContext::MakeRectRegion(rect);
}

std::unique_ptr<DeviceFont> RecordingDeviceContext::CreateFont(const DeviceFontSpec& spec) {
  Add("CreateFont" + Numbers({spec.height, spec.width, spec.escapement, spec.orientation, spec.weight, spec.italic}) +
      " " + SjisToUtf8(spec.face));
  // The request is already logged, so a refused font shows too. Names in missing_ are compared
  // with the face as passed, before its conversion to UTF-8, and must use that same encoding.
  if (spec.face.empty() || missing_.count(spec.face) != 0) return nullptr;
  return std::make_unique<RecordingFont>(spec.height);
}

DeviceBitmap* RecordingDeviceContext::SelectBitmap(DeviceBitmap* bitmap) {
  Add(bitmap != nullptr ? "SelectBitmap" + Numbers({bitmap->Width(), bitmap->Height()}) : "SelectBitmap none");
  DeviceBitmap* previous = bitmap_;
  // The pointer is kept without ownership, and SetPixel and GetPixel read its size. The bitmap
  // must therefore outlive its selection, or be deselected first.
  bitmap_ = bitmap;
  return previous;
}

DevicePen RecordingDeviceContext::SelectPen(const DevicePen& pen) {
  Add(pen.null ? "SelectPen null" : "SelectPen " + Hex(pen.color) + Numbers({pen.width}));
  const DevicePen previous = pen_;
  pen_ = pen;
  return previous;
}

DeviceBrush RecordingDeviceContext::SelectBrush(const DeviceBrush& brush) {
  Add(brush.null ? "SelectBrush null" : "SelectBrush " + Hex(brush.color));
  const DeviceBrush previous = brush_;
  brush_ = brush;
  return previous;
}

DeviceFont* RecordingDeviceContext::SelectFont(DeviceFont* font) {
  Add(font != nullptr ? "SelectFont" : "SelectFont default");
  DeviceFont* previous = font_;
  font_ = font;
  return previous;
}

DeviceColor RecordingDeviceContext::SetTextColor(DeviceColor color) {
  Add("SetTextColor " + Hex(color));
  const DeviceColor previous = textColor_;
  textColor_ = color;
  return previous;
}

DeviceColor RecordingDeviceContext::SetBkColor(DeviceColor color) {
  Add("SetBkColor " + Hex(color));
  const DeviceColor previous = bkColor_;
  // GetPixel answers this colour for pixels never set, so a change here alters what they read.
  bkColor_ = color;
  return previous;
}

bool RecordingDeviceContext::SetBkTransparent(bool transparent) {
  Add(transparent ? "SetBkTransparent 1" : "SetBkTransparent 0");
  const bool previous = transparent_;
  transparent_ = transparent;
  return previous;
}

RasterOp RecordingDeviceContext::SetRasterOp(RasterOp op) {
  Add(std::string("SetRasterOp ") + OpName(op));
  const RasterOp previous = op_;
  // FillRegion writes this operation at the end of its line; SetPixel stores its colour whatever
  // the operation.
  op_ = op;
  return previous;
}

TextAlign RecordingDeviceContext::SetTextAlign(TextAlign align) {
  Add("SetTextAlign" + Numbers({static_cast<int>(align)}));
  const TextAlign previous = align_;
  align_ = align;
  return previous;
}

void RecordingDeviceContext::ExcludeClipRect(const DeviceRect& rect) { Add("ExcludeClipRect" + Rect(rect)); }

void RecordingDeviceContext::ResetClip() { Add("ResetClip"); }

DevicePoint RecordingDeviceContext::SetViewportOrigin(DevicePoint origin) {
  Add("SetViewportOrigin" + Numbers({origin.x, origin.y}));
  const DevicePoint previous = origin_;
  // The origin is stored and answered but not added to coordinates: the log shows them as the
  // caller passed them.
  origin_ = origin;
  return previous;
}

DevicePoint RecordingDeviceContext::GetViewportOrigin() const { return origin_; }

void RecordingDeviceContext::MoveTo(int32_t x, int32_t y) { Add("MoveTo" + Numbers({x, y})); }

void RecordingDeviceContext::LineTo(int32_t x, int32_t y) { Add("LineTo" + Numbers({x, y})); }

DeviceColor RecordingDeviceContext::SetPixel(int32_t x, int32_t y, DeviceColor color) {
  Add("SetPixel" + Numbers({x, y}) + " " + Hex(color));
  // The attempt is logged even when it falls outside. With a bitmap 8 wide, x runs from 0 to 7;
  // with no bitmap selected there are no bounds, and negative coordinates are stored too.
  if (bitmap_ != nullptr && (x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height())) {
    return kInvalidColor;
  }
  pixels_[{x, y}] = color & 0xFFFFFF;
  return color & 0xFFFFFF;
}

DeviceColor RecordingDeviceContext::GetPixel(int32_t x, int32_t y) const {
  if (bitmap_ != nullptr && (x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height())) {
    return kInvalidColor;
  }
  // Lines, fills and blits leave pixels_ untouched, so they do not show here. The read itself is
  // not logged.
  const auto it = pixels_.find({x, y});
  return it != pixels_.end() ? it->second : bkColor_;
}

void RecordingDeviceContext::Ellipse(const DeviceRect& box) { Add("Ellipse" + Rect(box)); }

void RecordingDeviceContext::Arc(const DeviceRect& box, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Add("Arc" + Rect(box) + Numbers({x1, y1, x2, y2}));
}

void RecordingDeviceContext::FillRegion(const DeviceRegion& region, const DeviceBrush& brush) {
  // Only the bounding box of the region is written, so two shapes with equal bounds give the same
  // line.
  Add("FillRegion" + Rect(region.Bounds()) + " " + (brush.null ? std::string("null") : Hex(brush.color)) + " " +
      OpName(op_));
}

void RecordingDeviceContext::FillRect(const DeviceRect& rect, DeviceColor color) {
  Add("FillRect" + Rect(rect) + " " + Hex(color));
}

void RecordingDeviceContext::TextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect,
                                     const char* text, int length) {
  std::string line = "TextOut" + Numbers({x, y, opaque, clipped});
  line += rect != nullptr ? Rect(*rect) : std::string(" none");
  // The text comes last because it may contain spaces. Its length is in bytes, and no terminator
  // is needed.
  if (text != nullptr && length > 0) line += " " + SjisToUtf8(std::string_view(text, static_cast<size_t>(length)));
  Add(line);
}

std::string RecordingDeviceContext::GlyphOutline(uint32_t code) {
  Add("GlyphOutline" + Numbers({code}));
  return std::string();
}

bool RecordingDeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source,
                                    int32_t sx, int32_t sy, BlitOp op) {
  Add("BitBlt" + Numbers({x, y, width, height, sx, sy}) + " " + BlitName(op));
  // Nothing is copied. The call succeeds with a source, or without one when the operation is a
  // plain black or white fill; StretchBlt keeps the same rule.
  return source != nullptr || op == BlitOp::kBlackness || op == BlitOp::kWhiteness;
}

bool RecordingDeviceContext::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                                        const DeviceContext* source, int32_t sx, int32_t sy, int32_t sourceWidth,
                                        int32_t sourceHeight, BlitOp op) {
  Add("StretchBlt" + Numbers({x, y, width, height, sx, sy, sourceWidth, sourceHeight}) + " " + BlitName(op));
  return source != nullptr || op == BlitOp::kBlackness || op == BlitOp::kWhiteness;
}

bool RecordingDeviceContext::DrawImageFile(const std::string& path, const DeviceRect& rect) {
  Add("DrawImageFile " + SjisToUtf8(path) + Rect(rect));
  // The file is not opened, so any existing path that is not a directory succeeds, whatever it
  // holds.
  return FileExists(path.c_str()) && !IsDirectory(path.c_str());
}
