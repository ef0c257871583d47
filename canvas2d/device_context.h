#pragma once
// The drawing surface of the 2D canvas: device contexts, bitmaps, regions
// and fonts, shaped like the graphics device interface the canvas classes
// were written for, so that the canvas keeps its own pixel rules (which
// pixel a line leaves out, how a dash is laid out, which colour a raster
// operation gives) whatever draws underneath.
//
// Two kinds of context stand behind the interface:
// - image contexts (canvas2d/image_device.h): a bitmap selected into a
//   memory context, drawn pixel by pixel or through QPainter on a QImage
//   with the raster operation, pen and brush selected here; a window's
//   context is an image context on the window's client-area surface, which
//   the window shows (WindowDevice);
// - the recording context (canvas2d/recording_device.h): every call as a
//   line of a log, for tests that should not depend on pixels.
//
// Conventions every context keeps:
// - Colours are 0x00BBGGRR (red in the low byte), the palette's render
//   colours. kInvalidColor answers a pixel read outside the surface.
// - Rectangles are window rectangles: left and top inside, right and bottom
//   just outside. Points and rectangles are device pixels of the selected
//   bitmap (or window), x to the right, y down.
// - A line from A to B sets the pixels from A up to, but not including, B.
//   A pen of width 0 or 1 is one pixel wide; a wider pen is round at its
//   ends and joins.
// - Monochrome bitmaps hold 0 (black) and 1 (white). A copy from a colour
//   source into a monochrome one makes 1 of every pixel equal to the
//   source's background colour and 0 of every other; a copy from a
//   monochrome source into a colour one makes 0 the destination's text
//   colour and 1 its background colour.
// - Texts are Shift-JIS bytes (the program's texts); a context converts
//   them where it hands them to a font.
// - Nothing here throws; a call that cannot be done answers false, null or
//   kInvalidColor and changes nothing.
//
// UI thread only. This header names no Qt type.
#include <cstdint>
#include <memory>
#include <string>

using DeviceColor = uint32_t;
constexpr DeviceColor kInvalidColor = 0xFFFFFFFFu;

struct DevicePoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct DeviceRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// How a pen or a fill combines with the pixels under it (P the pen or
// brush colour, D the pixel).
enum class RasterOp : int32_t {
  kCopyPen,   // P
  kXorPen,    // P ^ D
  kMaskPen,   // P & D
  kMergePen,  // P | D
};

// How a block transfer combines the source S with the destination D.
enum class BlitOp : int32_t {
  kSrcCopy,    // S
  kSrcAnd,     // S & D
  kSrcPaint,   // S | D
  kSrcInvert,  // S ^ D
  kBlackness,  // 0, the source is not read
  kWhiteness,  // 0xFFFFFF, the source is not read
};

// How a region joins another (the numbers the canvas stores as its combine
// mode; 0 there means "no region, fill at once").
enum class RegionCombine : int32_t { kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5 };

// Text alignment: the reference point of a text is at its left edge and,
// vertically, at its top, its baseline or its bottom (descent included).
enum class TextAlign : int32_t { kTop = 0, kBottom = 8, kBaseline = 24 };

// A pen: a solid line of the colour, `width` pixels wide (0 and 1: one
// pixel). A null pen draws nothing.
struct DevicePen {
  DeviceColor color = 0;
  int32_t width = 0;
  bool null = false;
};

// A brush: a solid fill of the colour; a null brush fills nothing.
struct DeviceBrush {
  DeviceColor color = 0;
  bool null = true;
};

// What a font is made from. Sizes in pixels: the cell height and the
// average character width (0: the face's own proportion); angles in tenths
// of a degree, counter-clockwise: the baseline's and each character's.
struct DeviceFontSpec {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;  // 700 bold
  bool italic = false;
  std::string face;  // Shift-JIS
};

// A font made for a context's device.
class DeviceFont {
 public:
  virtual ~DeviceFont() = default;
  // Pixels below the baseline.
  virtual int32_t Descent() const = 0;
};

// A glyph's outline as the canvas's text drawing reads it: a sequence of
// contours, each a header followed by its curves, all numbers little-endian
// and every coordinate a 16.16 fixed-point number of pixels, y up from the
// baseline:
//   contour header: uint32 byte count of the contour (header included),
//                   uint32 kind (24), start point (int32 x, int32 y);
//   curve:          uint16 kind (1 line, 2 quadratic spline, 3 cubic
//                   spline), uint16 point count n, n points (int32 x, y).
constexpr uint32_t kGlyphContourKind = 24;
constexpr uint16_t kGlyphCurveLine = 1;
constexpr uint16_t kGlyphCurveQuadratic = 2;
constexpr uint16_t kGlyphCurveCubic = 3;

// An image a context draws into: colour (32 bits a pixel) or monochrome.
class DeviceBitmap {
 public:
  virtual ~DeviceBitmap() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // 32 or 1.
  virtual int32_t BitsPerPixel() const = 0;
  // The colour of a pixel (monochrome: 0 or 0xFFFFFF); kInvalidColor
  // outside.
  virtual DeviceColor Pixel(int32_t x, int32_t y) const = 0;
};

// A set of device pixels.
class DeviceRegion {
 public:
  virtual ~DeviceRegion() = default;
  // This region becomes this `mode` other (kCopy: a copy of other).
  virtual void Combine(const DeviceRegion& other, RegionCombine mode) = 0;
  virtual bool IsEmpty() const = 0;
  virtual bool Contains(int32_t x, int32_t y) const = 0;
  // The smallest rectangle holding the region (empty for an empty one).
  virtual DeviceRect Bounds() const = 0;
};

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // --- the device ---
  // Pixels per inch across and down (the canvas's font limits and
  // millimetre lengths use them), and bits per pixel of its bitmaps.
  virtual int32_t PixelsPerInchX() const = 0;
  virtual int32_t PixelsPerInchY() const = 0;
  virtual int32_t BitsPerPixel() const = 0;

  // A memory context for this device, with no bitmap selected; null when
  // it cannot be made.
  virtual std::unique_ptr<DeviceContext> CreateCompatibleContext() = 0;
  // Bitmaps for this device: colour of the device's bit count, or
  // monochrome; null when the size is not positive or memory runs out.
  virtual std::unique_ptr<DeviceBitmap> CreateBitmap(int32_t width, int32_t height) = 0;
  virtual std::unique_ptr<DeviceBitmap> CreateMonochromeBitmap(int32_t width, int32_t height) = 0;
  // A region of the polygon's inside (alternate rule: a pixel is inside
  // when a ray from it crosses the outline an odd number of times); null
  // for fewer than 3 points.
  virtual std::unique_ptr<DeviceRegion> CreatePolygonRegion(const DevicePoint* points, int count) = 0;
  virtual std::unique_ptr<DeviceRegion> CreateRectRegion(const DeviceRect& rect) = 0;
  // A font of the spec; null when the face is not installed or the font
  // cannot be made.
  virtual std::unique_ptr<DeviceFont> CreateFont(const DeviceFontSpec& spec) = 0;

  // --- what is selected (each Select answers what was selected before) ---
  // A memory context draws into the selected bitmap (not owned; the caller
  // keeps it alive while it is selected). A window's context has its
  // surface and answers null.
  virtual DeviceBitmap* SelectBitmap(DeviceBitmap* bitmap) = 0;
  virtual DevicePen SelectPen(const DevicePen& pen) = 0;
  virtual DeviceBrush SelectBrush(const DeviceBrush& brush) = 0;
  // The font is not owned; null selects the context's default font.
  virtual DeviceFont* SelectFont(DeviceFont* font) = 0;
  virtual DeviceColor SetTextColor(DeviceColor color) = 0;
  virtual DeviceColor SetBkColor(DeviceColor color) = 0;
  virtual DeviceColor GetBkColor() const = 0;
  // Transparent (true) or opaque background behind texts.
  virtual bool SetBkTransparent(bool transparent) = 0;
  virtual RasterOp SetRasterOp(RasterOp op) = 0;
  virtual RasterOp GetRasterOp() const = 0;
  virtual TextAlign SetTextAlign(TextAlign align) = 0;
  // Leaves the rectangle out of every later drawing until ResetClip.
  virtual void ExcludeClipRect(const DeviceRect& rect) = 0;
  virtual void ResetClip() = 0;
  // The viewport origin: the device pixel that point (0, 0) of the calls
  // lands on. Every point and rectangle given to this context (the
  // excluded rectangles and the source block of a transfer read from it
  // included) is offset by it; pixels of its bitmap are device pixels.
  // (0, 0) when the context is made.
  virtual DevicePoint SetViewportOrigin(DevicePoint origin) = 0;
  virtual DevicePoint GetViewportOrigin() const = 0;

  // --- drawing ---
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  // A line with the pen from the current position, which becomes (x, y);
  // the end pixel is left out.
  virtual void LineTo(int32_t x, int32_t y) = 0;
  // Sets a pixel (no raster operation); answers the colour set, or
  // kInvalidColor outside the surface.
  virtual DeviceColor SetPixel(int32_t x, int32_t y, DeviceColor color) = 0;
  virtual DeviceColor GetPixel(int32_t x, int32_t y) const = 0;
  // The ellipse inside the rectangle, outlined with the pen and filled
  // with the brush.
  virtual void Ellipse(const DeviceRect& box) = 0;
  // The part of the box's ellipse counter-clockwise (on the screen) from
  // the ray towards (x1, y1) to the ray towards (x2, y2), with the pen.
  virtual void Arc(const DeviceRect& box, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // Fills with the brush's colour, under the raster operation.
  virtual void FillRegion(const DeviceRegion& region, const DeviceBrush& brush) = 0;
  // Fills with the colour (no raster operation).
  virtual void FillRect(const DeviceRect& rect, DeviceColor color) = 0;
  // Writes the text at (x, y) with the selected font, the text colour and
  // the alignment. With `opaque` the rectangle is first filled with the
  // background colour; with `clipped` nothing is drawn outside it. A null
  // rectangle is none.
  virtual void TextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect, const char* text,
                       int length) = 0;
  // The outline of one character (a one-byte code, or a two-byte Shift-JIS
  // code as first byte << 8 | second) in the selected font, in the layout
  // above; an empty string when the font has no such glyph or none is
  // selected.
  virtual std::string GlyphOutline(uint32_t code) = 0;
  // Copies a width x height block from (sx, sy) of the source to (x, y).
  virtual bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source, int32_t sx,
                      int32_t sy, BlitOp op) = 0;
  // Copies the source block stretched (or shrunk) to the destination block,
  // each source pixel taken whole (no blending).
  virtual bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source, int32_t sx,
                          int32_t sy, int32_t sourceWidth, int32_t sourceHeight, BlitOp op) = 0;
  // Draws an image file (BMP, PNG, ...; a program path) stretched into the
  // rectangle; false when the file cannot be read.
  virtual bool DrawImageFile(const std::string& path, const DeviceRect& rect) = 0;
};

// The device side of a view window: its client area as a surface that the
// window shows. The program's windows implement it over their widgets;
// ImageWindowDevice (canvas2d/image_device.h) is the stock one.
class WindowDevice {
 public:
  virtual ~WindowDevice() = default;
  // A context on the client area, or null (no window yet). Every
  // GetWindowContext is followed by ReleaseWindowContext.
  virtual DeviceContext* GetWindowContext() = 0;
  // What was drawn through the context shows on the window.
  virtual void ReleaseWindowContext(DeviceContext* context) = 0;
  // The client area's size in pixels.
  virtual void ClientSize(int32_t* width, int32_t* height) const = 0;
};
