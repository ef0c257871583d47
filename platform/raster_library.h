#pragma once
// The raster underlay library: one scanned bi-level image held for the whole
// process, read from and written to TIFF files (libtiff), placed in drawing
// coordinates and rendered piecewise into bitmaps the 2D views blit.
//
// Files read: TIFF, first image only, one sample per pixel in strips,
// photometric min-is-white or min-is-black, compressed with CCITT Group 4,
// LZW or PackBits or uncompressed; bi-level (1 bit per sample) or grey
// (2, 4 or 8 bits per sample, made bi-level at half of the grey range:
// the darker half is ink). Everything else is refused with a reason. Files
// written: bi-level CCITT Group 4 TIFF (min-is-white, one strip, the
// image's resolution in dots per inch), whole or not at all (AtomicFile).
//
// Units. The raster's own size ("drawing units of the raster") is the size
// on paper in millimetres: pixel counts over the resolution (dots per inch,
// a centimetre unit converted; without a usable resolution
// kRasterDefaultDpi). Placed with a scale factor s (the drawing's scale
// denominator), the raster covers, in raster coordinates, a rectangle of
// width x s by height x s centred on the origin given at load: the extent
// corners RZT_max_info reports. Source rectangles of RZT_to_bitmap are in
// these coordinates, x to the right and y upwards.
//
// Every function answers 0 for success or one of the kRzt... statuses;
// RZT_error_text tells why the last one failed. Paths are program paths
// (CP932, '\' or '/'). Everything runs on the UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Statuses.
constexpr int kRztOk = 0;
constexpr int kRztNoRaster = 1;     // the library holds no raster
constexpr int kRztOpenFailed = 2;   // the file cannot be opened or is not a TIFF file
constexpr int kRztUnsupported = 3;  // a TIFF form this library does not read
constexpr int kRztTooLarge = 4;     // the image is larger than the limits below
constexpr int kRztDamaged = 5;      // the image data cannot be decoded
constexpr int kRztNoMemory = 6;
constexpr int kRztWriteFailed = 7;
constexpr int kRztBadArgument = 8;

// Limits of an image, checked on the TIFF's own counts before anything is
// allocated: each side at most kRasterMaxSide pixels and at most
// kRasterMaxPixels pixels in all (one bit each in memory: 128 MiB).
constexpr uint32_t kRasterMaxSide = 1u << 18;
constexpr uint64_t kRasterMaxPixels = uint64_t{1} << 30;
// A rendered bitmap: at most this many pixels.
constexpr uint64_t kRasterMaxBitmapPixels = uint64_t{1} << 26;
// The resolution of an image whose file gives none (or an unusable one).
constexpr double kRasterDefaultDpi = 400.0;
// Paths the library takes (and the drawing's raster state records) have
// fewer bytes than this.
constexpr size_t kRasterPathSize = 264;

// A bi-level image: rows from the top, each of RowBytes() bytes, the
// leftmost pixel in the most significant bit; a set bit is ink.
class RasterImage {
 public:
  // An empty image (0 x 0).
  RasterImage() = default;
  // Allocates a blank (all paper) image; false (and empty) when a side is 0
  // or the size passes the limits above, or memory is short.
  bool Allocate(uint32_t width, uint32_t height);
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  size_t RowBytes() const { return rowBytes_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  uint8_t* Row(uint32_t y) { return bits_.data() + y * rowBytes_; }
  const uint8_t* Row(uint32_t y) const { return bits_.data() + y * rowBytes_; }
  bool Ink(uint32_t x, uint32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void SetInk(uint32_t x, uint32_t y, bool ink);
  // Whether any pixel of columns x0..x1 in row y is ink (inclusive, x0 <= x1
  // < Width()).
  bool AnyInk(uint32_t y, uint32_t x0, uint32_t x1) const;

  // Resolution in dots per inch.
  double dpiX = kRasterDefaultDpi;
  double dpiY = kRasterDefaultDpi;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> bits_;
};

// What a TIFF file's header says, checked against the forms and limits
// above.
struct RasterFileInfo {
  uint32_t width = 0;  // pixels
  uint32_t height = 0;
  double dpiX = kRasterDefaultDpi;
  double dpiY = kRasterDefaultDpi;
  double widthMm = 0.0;  // size on paper
  double heightMm = 0.0;
};

// Reads the header of a TIFF file (kRztOk, or a status and `reason` in CP932).
int ReadRasterFileInfo(const char* path, RasterFileInfo* info, std::string* reason);
// Reads the image (the forms above) into `image`, which is left as it was on
// failure.
int ReadRasterImage(const char* path, RasterImage* image, std::string* reason);
// Writes the image as a CCITT Group 4 TIFF, replacing a file of that name
// only once the new one is whole.
int WriteRasterImageG4(const char* path, const RasterImage& image, std::string* reason);

// ---------------------------------------------------------------------------
// The library's calls.

// Drawing context of RZT_to_bitmap. The caller fills in the format and the
// colours (0xRRGGBB); the call fills in the bitmap, which the library owns
// until the next RZT_to_bitmap, RZT_bitmap_free or RZT_clear.
enum class RztFormat { Rgb, Mono };
struct RztGDO {
  RztFormat format = RztFormat::Rgb;
  uint32_t rasterColor = 0x000000;  // ink
  uint32_t paperColor = 0xffffff;   // no ink
  uint32_t selectColor = 0xff0000;  // selected pixels of the "SELECT" layer
  // Rgb: 3 bytes (red, green, blue) per pixel; Mono: 1 bit per pixel, the
  // leftmost in the most significant bit, set for ink (or selection). Rows
  // from the top, `stride` bytes each.
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

struct RztPoint {
  double x = 0.0;
  double y = 0.0;
};

// Starts a piece of work of the library's callers; the code is kept and
// changes nothing here. Always 0.
int RZT_initial(int code);
// The raster-to-vector ratio of the next rasters; `reserved` must be null.
// kRztBadArgument for a ratio that is not a positive finite number. The
// ratio is kept (RZT_ratio); sizes stay in millimetres on paper.
int RZT_rast_env(double ratio, void* reserved);
double RZT_ratio();
// Reads the file and holds it in place of the raster held so far, centred
// on (originX, originY) with scale factor `scale` (positive). On failure
// the raster held so far stays.
int RZT_load_f(const char* path, double originX, double originY, double scale);
// Writes the held raster (kRztNoRaster, and no file touched, when none).
int RZT_save_f(const char* path);
// The held raster's size in millimetres, pixel counts, resolution (dots
// per inch) and bits per pixel (1); kRztNoRaster when none is held. Any
// output may be null.
int RZT_info(double* width, double* height, int* pixelsX, int* pixelsY, double* dpiX, double* dpiY, int* bitsPerPixel);
// Size in millimetres of a raster file without loading it; `resolution`
// receives two values (x and y, dots per inch). Any output may be null.
int RZT_file_info(const char* path, double* width, double* height, int* pixelsX, int* pixelsY, double* resolution);
// A new scale factor for the held raster; its centre stays.
int RZT_display_scale(double scale);
// The corners of the held raster's extent (lower left, upper right).
int RZT_max_info(RztPoint* min, RztPoint* max);
// Renders the source rectangle centred on (centreX, centreY) of width x
// height raster units, turned by `angle` degrees anticlockwise about its
// centre, into a bitmap of pixelsX x pixelsY. Layer "MAIN" is the image:
// a bitmap pixel is ink when any image pixel it covers is (so thin lines
// stay when the image is reduced; a turned rectangle samples the pixel
// centres); what lies outside the image is paper. Layer "SELECT" is the
// selection, empty here: every pixel 0 (black in Rgb, to be ORed over the
// image). `position`, when given, receives the source rectangle's corners
// (left, bottom, right, top) before turning.
int RZT_to_bitmap(RztGDO* context, const char* layer, double centreX, double centreY, double width, double height,
                  double angle, int pixelsX, int pixelsY, double* position);
int RZT_bitmap_free();
// Drops the held raster and its bitmap.
int RZT_clear();
// Why the last call failed (CP932, empty after a success).
const char* RZT_error_text();

// Back to no raster, ratio 1 and no error (process reset).
void ResetRasterLibrary();
