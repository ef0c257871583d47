/*
 * Holds one black-and-white raster for the process, read from a TIFF file, and renders parts of it
 * into bitmaps. A file passes through TiffReader, which opens and checks it, and then row by row
 * through StoreRow into a RasterImage of one bit per pixel. The RZT_ calls share the Library
 * object that Held returns; saving, measuring, scaling and rendering need a raster loaded by
 * RZT_load_f first. Results go out through Fail or Succeed, which also set the text RZT_error_text
 * returns. Saving encodes the TIFF in a MemoryFile and writes the finished bytes through
 * AtomicFile.
 */
#include "platform/raster_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr double kMmPerInch = 25.4;
// libtiff allocates its own buffers (strips, decoder state) as it reads; a
// file cannot make it take more than this at once.
constexpr tmsize_t kTiffMaxSingleAllocation = tmsize_t{256} << 20;

// ---------------------------------------------------------------------------
// libtiff's messages: the first error of an open file becomes the reason
// shown to the user; warnings (unknown tags and the like) are dropped.

int KeepFirstError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* text = static_cast<std::string*>(user);
  // Later errors are usually consequences of the first, so a text already present stays. The
  // string must outlive the TIFF handle that reports into it.
  if (text->empty()) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    *text = buffer;
  }
  // A nonzero result tells libtiff that the message is dealt with, so its global handler does not
  // print it as well.
  return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the options for one TIFFClientOpenExt call. libtiff copies the settings into the handle it
// opens, so the options may be freed right after the open, but the string behind `errors` is still
// written to until TIFFClose.
class TiffOptions {
 public:
  explicit TiffOptions(std::string* errors) : options_(TIFFOpenOptionsAlloc()) {
    // Without options the open still works: get() gives null, which libtiff takes as its defaults,
    // and then neither the error text nor the allocation limit applies.
    if (!options_) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options_, KeepFirstError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, DropWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_, kTiffMaxSingleAllocation);
  }
  ~TiffOptions() {
    if (options_) TIFFOpenOptionsFree(options_);
  }
  TiffOptions(const TiffOptions&) = delete;
  TiffOptions& operator=(const TiffOptions&) = delete;
  TIFFOpenOptions* get() const { return options_; }

 private:
  TIFFOpenOptions* options_;
};

// ---------------------------------------------------------------------------
// Reading goes through our own descriptor (opened without blocking, so a
// FIFO of the raster's name cannot hang the program, and checked to be a
// regular file); libtiff never maps the file, which another program may
// change while it is read.

tmsize_t ReadFd(thandle_t handle, void* buffer, tmsize_t size) {
  // The handle is the address of the descriptor, not its value, so the int it points to must stay
  // in place while the TIFF is open.
  const int fd = *static_cast<int*>(handle);
  tmsize_t done = 0;
  // read may give fewer bytes than asked, so the loop goes on until the request is filled or the
  // file ends. An interrupted read is repeated; at the end of the file the short count is
  // returned, which libtiff takes as missing data.
  while (done < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// libtiff wants a write callback even for a file opened for reading; this one fails without
// touching the descriptor.
tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) {
  errno = EBADF;
  return -1;
}

toff_t SeekFd(thandle_t handle, toff_t offset, int whence) {
  const off_t at = ::lseek(*static_cast<int*>(handle), static_cast<off_t>(offset), whence);
  // toff_t is unsigned, so a failed seek is passed on as its largest value, the form in which
  // libtiff expects an error.
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// TIFFClose calls this in place of a close. The descriptor belongs to TiffReader and the
// MemoryFile to its writer, so both outlive the TIFF handle and are released by their owners.
int KeepOpen(thandle_t) { return 0; }

toff_t SizeFd(thandle_t handle) {
  struct stat st;
  return ::fstat(*static_cast<int*>(handle), &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// Writing goes into memory first; the finished bytes then go to the file
// whole (AtomicFile).
struct MemoryFile {
  std::string bytes;
  // May lie beyond the end of `bytes` after a seek: a read there gives nothing, and a write fills
  // the gap with zeros.
  uint64_t position = 0;
};

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // Testing the position first keeps the subtraction in the next line from wrapping round when the
  // position is past the end.
  if (size < 0 || file->position >= file->bytes.size()) return 0;
  const size_t n = std::min<uint64_t>(static_cast<uint64_t>(size), file->bytes.size() - file->position);
  std::memcpy(buffer, file->bytes.data() + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size < 0) return -1;
  const uint64_t end = file->position + static_cast<uint64_t>(size);
  // The buffer grows only when the write passes its end, so rewriting an earlier part, such as a
  // header offset, keeps what follows. An allocation failure becomes -1 here because an exception
  // must not travel through libtiff's C code.
  try {
    if (end > file->bytes.size()) file->bytes.resize(end);
  } catch (const std::exception&) {
    return -1;
  }
  std::memcpy(file->bytes.data() + file->position, buffer, static_cast<size_t>(size));
  file->position = end;
  return size;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(file->position)
                                            : static_cast<int64_t>(file->bytes.size());
  // The offset arrives unsigned; as a signed number it can also move backwards from the current
  // position or the end. A target before the start is refused and leaves the position as it was.
  const int64_t at = base + static_cast<int64_t>(offset);
  if (at < 0) return static_cast<toff_t>(-1);
  file->position = static_cast<uint64_t>(at);
  return static_cast<toff_t>(at);
}

toff_t SizeMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

// ---------------------------------------------------------------------------
// An open TIFF file for reading and the checks of its form.

struct TiffForm {
  uint16_t bitsPerSample = 1;
  bool minIsWhite = true;
};

// Use is Open, then Check, then reading through tif(), each step only after kRztOk from the one
// before. libtiff keeps the addresses of fd_ and errors_, so the object must not be moved or
// copied while the file is open.
class TiffReader {
 public:
  ~TiffReader() {
    // TIFFClose comes first because the handle still refers to the descriptor; errors_ is
    // destroyed only after this body, so a late message still has a place to go.
    if (tif_) TIFFClose(tif_);
    if (fd_ >= 0) ::close(fd_);
  }
  // kRztOk, or a status and the reason.
  int Open(const char* path, std::string* reason) {
    const std::string native = NativePath(path ? path : "");
    fd_ = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      *reason =
          FormatString("%s (%s)", JpEn("ファイルを開けません", "The file cannot be opened"), std::strerror(errno));
      return kRztOpenFailed;
    }
    struct stat st;
    // The check is made on the open descriptor and not on the path, so the file examined is the
    // very one that is read, even if the name is given to another file meanwhile.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      *reason = JpEn("通常のファイルではありません", "It is not a regular file");
      return kRztOpenFailed;
    }
    TiffOptions options(&errors_);
    // The path serves libtiff only as a name for messages, since all access goes through the
    // callbacks. The "m" in the mode turns memory mapping off, in agreement with NoMap.
    tif_ = TIFFClientOpenExt(path, "rm", &fd_, ReadFd, RefuseWrite, SeekFd, KeepOpen, SizeFd, NoMap, NoUnmap,
                             options.get());
    if (!tif_) {
      *reason = FormatString("%s: %s", JpEn("TIFF ファイルとして読めません", "It cannot be read as a TIFF file"),
                             errors_.c_str());
      return kRztOpenFailed;
    }
    return kRztOk;
  }

  // Checks the first image's form and size against what the library reads.
  int Check(RasterFileInfo* info, TiffForm* form, std::string* reason) const {
    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height) != 1 ||
        width == 0 || height == 0) {
      *reason = JpEn("画像の大きさがありません", "The image has no size");
      return kRztDamaged;
    }
    // The product is formed in 64 bits: 70000 x 70000 is 4,900,000,000, which would wrap round in
    // 32 bits and could pass the limit. The test stands before any buffer is sized from these
    // numbers.
    if (width > kRasterMaxSide || height > kRasterMaxSide || uint64_t{width} * height > kRasterMaxPixels) {
      *reason = FormatString("%s: %u x %u (%s %u, %llu)", JpEn("画像が大きすぎます", "The image is too large"), width,
                             height, JpEn("上限は一辺と全体のピクセル数で", "at most, a side and in all"),
                             kRasterMaxSide, static_cast<unsigned long long>(kRasterMaxPixels));
      return kRztTooLarge;
    }
    // ReadRasterImage reads by scanline, which libtiff does not offer for tiled images.
    if (TIFFIsTiled(tif_)) {
      *reason = JpEn("タイル形式の TIFF は読めません", "Tiled TIFF images are not read");
      return kRztUnsupported;
    }
    uint16_t compression = COMPRESSION_NONE;
    uint16_t samples = 1;
    uint16_t bits = 1;
    // The Defaulted calls fill in the values the TIFF format gives to absent tags, so a plain file
    // without them counts as uncompressed with one sample of one bit.
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_CCITTFAX4 && compression != COMPRESSION_LZW &&
        compression != COMPRESSION_PACKBITS) {
      *reason = FormatString("%s (%u)", JpEn("この圧縮形式の TIFF は読めません", "This TIFF compression is not read"),
                             compression);
      return kRztUnsupported;
    }
    // The permitted depths all divide 8, so a sample never crosses a byte boundary; StoreRow
    // relies on this when it takes a sample out of a single byte.
    if (samples != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) {
      *reason = FormatString("%s (%u x %u bit)",
                             JpEn("白黒またはグレーの画像ではありません", "Not a black-and-white or grey image"),
                             samples, bits);
      return kRztUnsupported;
    }
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    // A file that does not say how its samples are to be read is taken by depth: one bit as
    // min-is-white, the custom of fax images, and grey as min-is-black.
    if (TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
      photometric = bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK) {
      *reason = FormatString(
          "%s (%u)", JpEn("この色の表し方の TIFF は読めません", "This TIFF photometric interpretation is not read"),
          photometric);
      return kRztUnsupported;
    }
    // CCITT coding knows only black and white runs, so another depth contradicts the file itself;
    // that is why the status is damaged and not unsupported.
    if (compression == COMPRESSION_CCITTFAX4 && bits != 1) {
      *reason = JpEn("CCITT 圧縮の画像が白黒ではありません", "A CCITT compressed image is not black and white");
      return kRztDamaged;
    }
    // The results are filled in only after every check has passed, so on a refusal `form` and
    // `info` are left as they came.
    form->bitsPerSample = bits;
    form->minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;

    info->width = width;
    info->height = height;
    // Must come before the sizes, which divide by the resolution it sets; it always leaves
    // positive values. An image 2480 pixels wide at 300 dpi gives 2480 / 300 * 25.4, about 210 mm.
    ReadResolution(info);
    info->widthMm = width / info->dpiX * kMmPerInch;
    info->heightMm = height / info->dpiY * kMmPerInch;
    return kRztOk;
  }

  TIFF* tif() const { return tif_; }
  const std::string& errors() const { return errors_; }

 private:
  // Dots per inch from the resolution tags; a missing, zero, absurd or
  // unit-less resolution gives the default (one usable value serves both
  // directions).
  void ReadResolution(RasterFileInfo* info) const {
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
    float x = 0.0f;
    float y = 0.0f;
    TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &y);
    // A value per centimetre times 2.54 is the value per inch: 118.11 becomes about 300 dpi.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    // Gives 0.0 for whatever cannot be used, which the steps below treat as missing. A tag that is
    // absent leaves its variable at 0 and so falls out here through the lower bound of 1.
    auto usable = [&](float value) {
      const double dpi = value * perInch;
      return unit != RESUNIT_NONE && std::isfinite(dpi) && dpi >= 1.0 && dpi <= 100000.0 ? dpi : 0.0;
    };
    double dpiX = usable(x);
    double dpiY = usable(y);
    // With only one usable value the other direction copies it: 200 and nothing give 200 x 200.
    // With neither, both stay 0 and the default is taken for each.
    if (dpiX == 0.0) dpiX = dpiY;
    if (dpiY == 0.0) dpiY = dpiX;
    info->dpiX = dpiX > 0.0 ? dpiX : kRasterDefaultDpi;
    info->dpiY = dpiY > 0.0 ? dpiY : kRasterDefaultDpi;
  }

  int fd_ = -1;
  TIFF* tif_ = nullptr;
  std::string errors_;
};

// One decoded row into the image's row: ink where the sample is dark.
void StoreRow(const uint8_t* samples, const TiffForm& form, uint32_t width, uint8_t* row) {
  if (form.bitsPerSample == 1) {
    // In the image a set bit is ink. Min-is-white samples already mean that and are copied;
    // min-is-black ones are inverted, eight pixels at a time.
    const size_t bytes = (width + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) row[i] = form.minIsWhite ? samples[i] : static_cast<uint8_t>(~samples[i]);
    // Clears the unused bits after the last pixel, which the inversion may have set. For a width
    // of 10 the mask is the low byte of 0xff00 >> 2, 0xc0, which keeps the two pixels of the last
    // byte.
    if (width % 8) row[bytes - 1] &= static_cast<uint8_t>(0xff00 >> (width % 8));
    return;
  }
  const unsigned bits = form.bitsPerSample;
  const unsigned top = (1u << bits) - 1;
  std::memset(row, 0, (width + 7) / 8);
  for (uint32_t x = 0; x < width; ++x) {
    const size_t bit = size_t{x} * bits;
    // The first sample sits in the highest bits. With 4 bits and x = 3, bit is 12, so the low half
    // of byte 1 is taken with a shift of 0.
    const unsigned value = (samples[bit / 8] >> (8 - bits - bit % 8)) & top;
    // The darker half of the range is ink: the upper half for min-is-white.
    const bool upper = 2 * value > top;
    // With 4 bits the upper half is 8 to 15. Such a value is ink when the minimum is white; when
    // the minimum is black, 0 to 7 are ink. Only ink is written, which is why the row is zeroed
    // first.
    if (upper == form.minIsWhite) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}

// ---------------------------------------------------------------------------
// The one raster of the process.

struct Library {
  std::unique_ptr<RasterImage> image;
  double originX = 0.0;
  double originY = 0.0;
  double scale = 1.0;
  double ratio = 1.0;
  int lastCode = 0;
  std::string error;
  // The last rendering. RZT_to_bitmap hands out a pointer into it, which holds only until the next
  // rendering, load, free, clear or reset.
  std::vector<uint8_t> bitmap;
};

Library& Held() {
  static Library library;
  return library;
}

// Returns the status it is given, so that a call can record its reason and leave in one statement.
int Fail(int status, const std::string& reason) {
  Held().error = reason;
  return status;
}

int Succeed() {
  Held().error.clear();
  return kRztOk;
}

// The length must stay below kRasterPathSize, which leaves room for the terminating zero in a
// buffer of that size.
bool PathFits(const char* path) { return path && *path && std::strlen(path) < kRasterPathSize; }

// To be called only after PathFits has said no: a path that is present and not empty can then only
// be too long.
int RefusePath(const char* path) {
  return Fail(kRztBadArgument, path && *path ? JpEn("パスが長すぎます", "The path is too long")
                                             : JpEn("パスがありません", "No path was given"));
}

bool Positive(double v) { return std::isfinite(v) && v > 0.0; }

// Size of one image pixel in raster units.
double PixelWidth(const Library& lib) { return kMmPerInch / lib.image->dpiX * lib.scale; }
// The scale multiplies the size on paper: at 254 dpi a pixel is 0.1 mm high, and at scale 2 it
// counts as 0.2. A raster must be held, as for Extent.
double PixelHeight(const Library& lib) { return kMmPerInch / lib.image->dpiY * lib.scale; }

// The origin is the middle of the raster, so a change of scale makes it grow or shrink evenly
// around that point. Either result may be null.
void Extent(const Library& lib, RztPoint* min, RztPoint* max) {
  const double halfW = lib.image->Width() * PixelWidth(lib) * 0.5;
  const double halfH = lib.image->Height() * PixelHeight(lib) * 0.5;
  if (min) *min = {lib.originX - halfW, lib.originY - halfH};
  if (max) *max = {lib.originX + halfW, lib.originY + halfH};
}

// The image pixels covered by [a, b) in pixel units (a < b), as an
// inclusive range clamped to 0..count-1; false when none is covered. An
// edge within a millionth of a pixel of a pixel's edge counts as on it, so
// that rounding does not widen a footprint by a whole pixel.
bool CoveredPixels(double a, double b, uint32_t count, uint32_t* first, uint32_t* last) {
  constexpr double kSlack = 1e-6;
  // For a = 2.9999999 and b = 5.0000001 the slack gives 3 and 4, the two pixels really covered;
  // without it the range would be 2 to 5.
  const double lo = std::floor(a + kSlack);
  const double hi = std::ceil(b - kSlack) - 1.0;
  // Written with negations so that a NaN, for which each comparison is false, also counts as
  // covering nothing. In the lines below, max(hi, lo) keeps the range from ending before it starts
  // when a box is narrower than the slack.
  if (!(hi >= 0.0) || !(lo <= count - 1.0)) return false;
  *first = static_cast<uint32_t>(std::max(lo, 0.0));
  *last = static_cast<uint32_t>(std::min(std::max(hi, lo), count - 1.0));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// RasterImage.

bool RasterImage::Allocate(uint32_t width, uint32_t height) {
  // The image is emptied first and takes its new size only once the memory is there, so a failed
  // call leaves it with a size of 0 x 0, never with a size that its bits do not back.
  width_ = height_ = 0;
  rowBytes_ = 0;
  bits_.clear();
  if (width == 0 || height == 0 || width > kRasterMaxSide || height > kRasterMaxSide ||
      uint64_t{width} * height > kRasterMaxPixels)
    return false;
  const size_t rowBytes = (width + 7) / 8;
  try {
    // Rows start on whole bytes, and all pixels start as paper. A width of 10 takes 2 bytes a row.
    bits_.assign(rowBytes * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = width;
  height_ = height;
  rowBytes_ = rowBytes;
  return true;
}

// The highest bit of a byte is its leftmost pixel: x = 10 is mask 0x20 in byte 1. The coordinates
// are not checked here and must lie within the image.
void RasterImage::SetInk(uint32_t x, uint32_t y, bool ink) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  uint8_t& byte = Row(y)[x >> 3];
  byte = ink ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Both ends are included, and x0 <= x1 < width must hold, as CoveredPixels ensures for its ranges.
// Whole bytes between the ends are tested at once, which keeps rendering of large reductions
// quick.
bool RasterImage::AnyInk(uint32_t y, uint32_t x0, uint32_t x1) const {
  const uint8_t* row = Row(y);
  const uint32_t b0 = x0 >> 3;
  const uint32_t b1 = x1 >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xff >> (x0 & 7));
  // Keeps the bits up to and including x1. For x0 = 5 and x1 = 18 the first mask is 0x07, byte 1
  // is tested whole, and the last mask is 0xe0, the pixels 16 to 18.
  const uint8_t lastMask = static_cast<uint8_t>(0xff00 >> ((x1 & 7) + 1));
  if (b0 == b1) return (row[b0] & firstMask & lastMask) != 0;
  if (row[b0] & firstMask) return true;
  for (uint32_t b = b0 + 1; b < b1; ++b)
    if (row[b]) return true;
  return (row[b1] & lastMask) != 0;
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// Opens the file and checks its form; the status, with the file's size and
// form when it is readable.
int OpenCheckedTiff(TiffReader& reader, const char* path, RasterFileInfo* info, TiffForm* form, std::string* reason) {
  const int status = reader.Open(path, reason);
  return status != kRztOk ? status : reader.Check(info, form, reason);
}

}  // namespace

int ReadRasterFileInfo(const char* path, RasterFileInfo* info, std::string* reason) {
  std::string ignored;
  TiffReader reader;
  RasterFileInfo read;
  TiffForm form;
  const int status = OpenCheckedTiff(reader, path, &read, &form, reason ? reason : &ignored);
  // The caller's structure is written only on success.
  if (status == kRztOk && info) *info = read;
  return status;
}

int ReadRasterImage(const char* path, RasterImage* image, std::string* reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  TiffReader reader;
  RasterFileInfo info;
  TiffForm form;
  const int status = OpenCheckedTiff(reader, path, &info, &form, reason);
  if (status != kRztOk) return status;

  const uint64_t lineBytes = (uint64_t{info.width} * form.bitsPerSample + 7) / 8;
  // TIFFReadScanline writes as many bytes as libtiff reckons for a row, whatever the buffer holds,
  // so its figure must equal the one the buffer is sized by. A width of 10 at 4 bits gives (40 +
  // 7) / 8 = 5.
  if (static_cast<uint64_t>(TIFFScanlineSize64(reader.tif())) != lineBytes) {
    *reason = JpEn("画像の行の長さが合いません", "The image's row length does not match its size");
    return kRztDamaged;
  }
  RasterImage read;
  std::vector<uint8_t> line;
  try {
    line.resize(lineBytes);
  } catch (const std::bad_alloc&) {
    // An empty line marks the failure for the test below; it cannot be empty otherwise, since
    // Check has refused a width of 0.
    line.clear();
  }
  if (line.empty() || !read.Allocate(info.width, info.height)) {
    *reason = JpEn("メモリが足りません", "Out of memory");
    return kRztNoMemory;
  }
  // Rows are read from the top in order, since in the compressed forms libtiff decodes a strip
  // from its start and cannot simply jump to a row.
  for (uint32_t y = 0; y < info.height; ++y) {
    if (TIFFReadScanline(reader.tif(), line.data(), y, 0) < 0) {
      *reason = FormatString("%s (%u): %s", JpEn("画像のデータが壊れています", "The image data is damaged"), y,
                             reader.errors().c_str());
      return kRztDamaged;
    }
    StoreRow(line.data(), form, info.width, read.Row(y));
  }
  read.dpiX = info.dpiX;
  read.dpiY = info.dpiY;
  // The finished image is handed over only here, so a file that breaks off halfway leaves the
  // caller's image untouched.
  if (image) *image = std::move(read);
  return kRztOk;
}

int WriteRasterImageG4(const char* path, const RasterImage& image, std::string* reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  if (image.Empty()) {
    *reason = JpEn("画像がありません", "There is no image");
    return kRztNoRaster;
  }
  if (!path || !*path) {
    *reason = JpEn("パスがありません", "No path was given");
    return kRztBadArgument;
  }
  MemoryFile memory;
  std::string errors;
  bool written = false;
  {
    // The inner block ends the TIFF handle before the options and before the bytes are used;
    // memory and errors are declared outside because both are needed afterwards.
    TiffOptions options(&errors);
    TIFF* tif = TIFFClientOpenExt(path, "w", &memory, ReadMemory, WriteMemory, SeekMemory, KeepOpen, SizeMemory, NoMap,
                                  NoUnmap, options.get());
    if (tif) {
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.Width());
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.Height());
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      // The whole image forms a single strip, so the G4 coding, which describes each row by its
      // difference from the one above, runs through without a restart.
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, image.Height());
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, image.dpiX);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, image.dpiY);
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      std::vector<uint8_t> row(image.RowBytes());
      written = true;
      for (uint32_t y = 0; y < image.Height() && written; ++y) {
        // TIFFWriteScanline takes a buffer that is not const, so it is given a copy and the image
        // itself stays unchanged.
        std::memcpy(row.data(), image.Row(y), row.size());
        written = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
      }
      written = written && TIFFFlush(tif) == 1;
      TIFFClose(tif);
    }
  }
  // TIFFClose returns no status, so an error while it finishes the file shows only in `errors`;
  // that is why the text is tested along with `written`. Nothing has reached the disk by this
  // point.
  if (!written || !errors.empty()) {
    *reason = FormatString("%s: %s", JpEn("TIFF を作れません", "The TIFF image cannot be made"), errors.c_str());
    return kRztWriteFailed;
  }
  AtomicFile file;
  if (!file.Open(path, true) ||
      std::fwrite(memory.bytes.data(), 1, memory.bytes.size(), file.Stream()) != memory.bytes.size() ||
      !file.Commit()) {
    // The error is saved before Abandon, whose cleaning up could change errno.
    const int error = file.Error() ? file.Error() : errno;
    file.Abandon();
    *reason =
        FormatString("%s (%s)", JpEn("ファイルに書き込めません", "The file cannot be written"), std::strerror(error));
    return kRztWriteFailed;
  }
  return kRztOk;
}

// ---------------------------------------------------------------------------
// The library's calls.

int RZT_initial(int code) {
  // Only the code is stored and the error text cleared; a raster already held stays.
  Held().lastCode = code;
  return Succeed();
}

int RZT_rast_env(double ratio, void* reserved) {
  // A reserved argument that is not null is refused. The ratio is kept for RZT_ratio alone and
  // does not enter the extent or the rendering.
  if (reserved || !Positive(ratio))
    return Fail(kRztBadArgument, JpEn("ラスタとベクタの比率が正しくありません", "The raster-to-vector ratio is wrong"));
  Held().ratio = ratio;
  return Succeed();
}

double RZT_ratio() { return Held().ratio; }

int RZT_load_f(const char* path, double originX, double originY, double scale) {
  if (!PathFits(path)) return RefusePath(path);
  if (!std::isfinite(originX) || !std::isfinite(originY) || !Positive(scale))
    return Fail(kRztBadArgument,
                JpEn("ラスタの位置または縮尺が正しくありません", "The raster's place or scale is wrong"));
  auto image = std::unique_ptr<RasterImage>(new (std::nothrow) RasterImage);
  if (!image) return Fail(kRztNoMemory, JpEn("メモリが足りません", "Out of memory"));
  std::string reason;
  // The file is read into a fresh image while the old one is still held, so a failed load leaves
  // the raster, its place and its bitmap as they were. Both images take memory during a successful
  // load.
  const int status = ReadRasterImage(path, image.get(), &reason);
  if (status != kRztOk) return Fail(status, reason);
  Library& lib = Held();
  lib.bitmap.clear();
  lib.image = std::move(image);
  lib.originX = originX;
  lib.originY = originY;
  lib.scale = scale;
  return Succeed();
}

int RZT_save_f(const char* path) {
  Library& lib = Held();
  if (!lib.image) return Fail(kRztNoRaster, JpEn("ラスタがありません", "No raster is held"));
  if (!PathFits(path)) return RefusePath(path);
  std::string reason;
  // Writes the pixels and their resolution; the origin and the scale are not part of the file and
  // have to be given again on loading.
  const int status = WriteRasterImageG4(path, *lib.image, &reason);
  return status == kRztOk ? Succeed() : Fail(status, reason);
}

int RZT_info(double* width, double* height, int* pixelsX, int* pixelsY, double* dpiX, double* dpiY, int* bitsPerPixel) {
  const Library& lib = Held();
  if (!lib.image) return Fail(kRztNoRaster, JpEn("ラスタがありません", "No raster is held"));
  const RasterImage& image = *lib.image;
  // The size on paper from pixels and resolution, without the scale; RZT_max_info gives the scaled
  // extent.
  if (width) *width = image.Width() / image.dpiX * kMmPerInch;
  if (height) *height = image.Height() / image.dpiY * kMmPerInch;
  if (pixelsX) *pixelsX = static_cast<int>(image.Width());
  if (pixelsY) *pixelsY = static_cast<int>(image.Height());
  if (dpiX) *dpiX = image.dpiX;
  if (dpiY) *dpiY = image.dpiY;
  // Grey files were reduced to ink and paper on reading, so the depth is 1 whatever the file had.
  if (bitsPerPixel) *bitsPerPixel = 1;
  return Succeed();
}

// Reads only the file's header data, so the raster held is not disturbed, though the error text is
// replaced. `resolution`, when given, must have room for two values.
int RZT_file_info(const char* path, double* width, double* height, int* pixelsX, int* pixelsY, double* resolution) {
  if (!PathFits(path)) return RefusePath(path);
  RasterFileInfo info;
  std::string reason;
  const int status = ReadRasterFileInfo(path, &info, &reason);
  if (status != kRztOk) return Fail(status, reason);
  if (width) *width = info.widthMm;
  if (height) *height = info.heightMm;
  if (pixelsX) *pixelsX = static_cast<int>(info.width);
  if (pixelsY) *pixelsY = static_cast<int>(info.height);
  if (resolution) {
    resolution[0] = info.dpiX;
    resolution[1] = info.dpiY;
  }
  return Succeed();
}

int RZT_display_scale(double scale) {
  Library& lib = Held();
  if (!lib.image) return Fail(kRztNoRaster, JpEn("ラスタがありません", "No raster is held"));
  if (!Positive(scale)) return Fail(kRztBadArgument, JpEn("縮尺が正しくありません", "The scale is wrong"));
  // The next extent and rendering use the new scale; a bitmap already made is not drawn again.
  lib.scale = scale;
  return Succeed();
}

int RZT_max_info(RztPoint* min, RztPoint* max) {
  const Library& lib = Held();
  if (!lib.image) return Fail(kRztNoRaster, JpEn("ラスタがありません", "No raster is held"));
  Extent(lib, min, max);
  return Succeed();
}

int RZT_to_bitmap(RztGDO* context, const char* layer, double centreX, double centreY, double width, double height,
                  double angle, int pixelsX, int pixelsY, double* position) {
  Library& lib = Held();
  if (!lib.image) return Fail(kRztNoRaster, JpEn("ラスタがありません", "No raster is held"));
  const bool main = layer && std::strcmp(layer, "MAIN") == 0;
  const bool select = layer && std::strcmp(layer, "SELECT") == 0;
  // The pixel counts are known to be positive when the product is formed, and 64 bits hold it
  // without overflow.
  if (!context || (!main && !select) || !std::isfinite(centreX) || !std::isfinite(centreY) || !Positive(width) ||
      !Positive(height) || !std::isfinite(angle) || pixelsX < 1 || pixelsY < 1 ||
      uint64_t(pixelsX) * uint64_t(pixelsY) > kRasterMaxBitmapPixels)
    return Fail(kRztBadArgument, JpEn("描画の指定が正しくありません", "The rendering request is wrong"));

  const bool rgb = context->format == RztFormat::Rgb;
  // Rows have no padding beyond the last byte: 10 pixels take 30 bytes in Rgb and 2 bytes
  // otherwise.
  const size_t stride = rgb ? size_t(pixelsX) * 3 : (size_t(pixelsX) + 7) / 8;
  // From here on a pointer from an earlier rendering is no longer valid, even if the allocation
  // below fails.
  lib.bitmap.clear();
  try {
    lib.bitmap.assign(stride * size_t(pixelsY), 0);
  } catch (const std::bad_alloc&) {
    lib.bitmap.clear();
    return Fail(kRztNoMemory, JpEn("メモリが足りません", "Out of memory"));
  }

  const double left = centreX - width * 0.5;
  const double top = centreY + height * 0.5;
  // Left, bottom, right and top of the requested rectangle as it lies before turning; the angle is
  // not taken into account.
  if (position) {
    position[0] = left;
    position[1] = centreY - height * 0.5;
    position[2] = centreX + width * 0.5;
    position[3] = top;
  }
  // For SELECT nothing is drawn and the bitmap stays zeroed.
  if (main) {
    const RasterImage& image = *lib.image;
    RztPoint min;
    RztPoint max;
    Extent(lib, &min, &max);
    const double unitX = PixelWidth(lib);
    const double unitY = PixelHeight(lib);
    // In Rgb paper is written as well as ink, so pixels outside the raster get the paper colour;
    // the bytes go out with bits 16 to 23 of the colour first. In the one-bit form only ink is
    // set, on the zeroed rows.
    auto put = [&](int i, int j, bool ink) {
      uint8_t* row = lib.bitmap.data() + size_t(j) * stride;
      if (rgb) {
        const uint32_t colour = ink ? context->rasterColor : context->paperColor;
        uint8_t* p = row + size_t(i) * 3;
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
      } else if (ink) {
        row[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
      }
    };
    if (angle == 0.0) {
      // Each bitmap pixel covers a box of image pixels: it is ink when any
      // of them is.
      struct Span {
        bool any;
        uint32_t first, last;
      };
      // Without a turn the columns covered are the same for each bitmap row, so they are worked
      // out once.
      std::vector<Span> columns(static_cast<size_t>(pixelsX));
      for (int i = 0; i < pixelsX; ++i) {
        // Each edge is computed from its index and not by adding up steps, so the right edge of
        // one box equals the left edge of the next exactly and no image column is lost between
        // them.
        const double a = (left + width * i / pixelsX - min.x) / unitX;
        const double b = (left + width * (i + 1) / pixelsX - min.x) / unitX;
        Span& s = columns[size_t(i)];
        s.any = CoveredPixels(a, b, image.Width(), &s.first, &s.last);
      }
      for (int j = 0; j < pixelsY; ++j) {
        // Image row 0 lies at the top, at max.y, while raster y grows upwards; the distance is
        // therefore measured down from max.y, which also keeps a below b.
        const double a = (max.y - (top - height * j / pixelsY)) / unitY;
        const double b = (max.y - (top - height * (j + 1) / pixelsY)) / unitY;
        uint32_t firstRow = 0;
        uint32_t lastRow = 0;
        const bool rows = CoveredPixels(a, b, image.Height(), &firstRow, &lastRow);
        for (int i = 0; i < pixelsX; ++i) {
          const Span& s = columns[size_t(i)];
          bool ink = false;
          if (rows && s.any) {
            // Stops at the first row with ink. Taking any ink in the box keeps thin lines visible
            // when the image is reduced.
            for (uint32_t y = firstRow; y <= lastRow && !ink; ++y) ink = image.AnyInk(y, s.first, s.last);
          }
          put(i, j, ink);
        }
      }
    } else {
      // A turned rectangle samples the image at each pixel's centre.
      const double radians = angle * std::numbers::pi / 180.0;
      const double c = std::cos(radians);
      const double s = std::sin(radians);
      for (int j = 0; j < pixelsY; ++j) {
        // The offset of the pixel's centre from the rectangle's middle, positive upwards: with
        // height 10 and two rows it is 2.5 and then -2.5.
        const double v = (0.5 - (j + 0.5) / pixelsY) * height;
        for (int i = 0; i < pixelsX; ++i) {
          const double u = ((i + 0.5) / pixelsX - 0.5) * width;
          // The offset (u, v) is turned anticlockwise by the angle and added to the centre. At 90
          // degrees u = 1, v = 0 leads to the point one unit above the centre, so the bitmap's
          // right side looks up the raster.
          const double col = std::floor((centreX + u * c - v * s - min.x) / unitX);
          const double row = std::floor((max.y - (centreY + u * s + v * c)) / unitY);
          // The range is tested while the values are still doubles, because converting a negative
          // or too large one to uint32_t is undefined.
          const bool inside = col >= 0.0 && col < image.Width() && row >= 0.0 && row < image.Height();
          put(i, j, inside && image.Ink(static_cast<uint32_t>(col), static_cast<uint32_t>(row)));
        }
      }
    }
  }
  // The context is filled in only on success. It borrows the bits and must not free them; the
  // Library keeps the memory.
  context->bits = lib.bitmap.data();
  context->width = pixelsX;
  context->height = pixelsY;
  context->stride = static_cast<int>(stride);
  return Succeed();
}

int RZT_bitmap_free() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  // Calling it with no bitmap does no harm.
  std::vector<uint8_t>().swap(Held().bitmap);
  return Succeed();
}

int RZT_clear() {
  Library& lib = Held();
  std::vector<uint8_t>().swap(lib.bitmap);
  // Origin, scale and ratio keep their values; the next RZT_load_f sets the first two again.
  lib.image.reset();
  return Succeed();
}

// The pointer leads into the held string, so it should be used or copied before the next call that
// reports a result. After a success the text is empty.
const char* RZT_error_text() { return Held().error.c_str(); }

// Goes further than RZT_clear: the place, scale, ratio, code and error text return to their
// initial values too, so a field added to Library needs its line here.
void ResetRasterLibrary() {
  Library& lib = Held();
  std::vector<uint8_t>().swap(lib.bitmap);
  lib.image.reset();
  lib.originX = lib.originY = 0.0;
  lib.scale = 1.0;
  lib.ratio = 1.0;
  lib.lastCode = 0;
  lib.error.clear();
}
