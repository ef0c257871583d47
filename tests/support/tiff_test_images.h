#pragma once
// TIFF images written and read with libtiff itself: the oracle of the tests
// of the raster underlay.
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tifftest {

// A picture: ink[y * width + x] non-zero where the pixel is ink.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> ink;
  bool Ink(uint32_t x, uint32_t y) const { return ink[size_t(y) * width + x] != 0; }
  void Set(uint32_t x, uint32_t y) { ink[size_t(y) * width + x] = 1; }
};

inline Picture BlankPicture(uint32_t width, uint32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.ink.assign(size_t(width) * height, 0);
  return p;
}

// A picture no row or column of which repeats another: a frame, a
// diagonal, a filled block near the top left and a lone dot near the bottom
// right.
inline Picture SamplePicture(uint32_t width, uint32_t height) {
  Picture p = BlankPicture(width, height);
  for (uint32_t x = 0; x < width; ++x) {
    p.Set(x, 0);
    p.Set(x, height - 1);
  }
  for (uint32_t y = 0; y < height; ++y) {
    p.Set(0, y);
    p.Set(width - 1, y);
    if (y < width) p.Set(y, y);
  }
  for (uint32_t y = 2; y < 5 && y < height; ++y)
    for (uint32_t x = 3; x < 9 && x < width; ++x) p.Set(x, y);
  if (width > 4 && height > 4) p.Set(width - 3, height - 3);
  return p;
}

struct TiffSpec {
  uint16_t compression = COMPRESSION_CCITTFAX4;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t bits = 1;          // 1 bi-level; 2, 4, 8, 16 grey
  uint16_t samples = 1;       // 3: RGB (8 bits each)
  uint32_t rowsPerStrip = 0;  // 0: one strip
  bool tiled = false;
  bool resolution = true;
  float xResolution = 200.0f;
  float yResolution = 200.0f;
  uint16_t resolutionUnit = RESUNIT_INCH;
  bool yResolutionToo = true;
};

// Quiet libtiff: the tests make broken files on purpose.
inline void SilenceLibtiff() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}

// The sample value of a pixel: grey ink sits just on the dark side of the
// middle and paper just on the light side, so the threshold is tested.
inline unsigned SampleValue(const TiffSpec& spec, bool ink) {
  const unsigned top = spec.bits >= 16 ? 0xffff : (1u << spec.bits) - 1;
  const unsigned dark = spec.bits == 1 ? 0 : top / 2;
  const unsigned light = spec.bits == 1 ? 1 : top / 2 + 1;
  const unsigned value = ink ? dark : light;  // as min-is-black
  return spec.photometric == PHOTOMETRIC_MINISWHITE ? top - value : value;
}

inline bool WriteTiff(const std::string& path, const Picture& p, const TiffSpec& spec = {}) {
  SilenceLibtiff();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.samples == 3 ? PHOTOMETRIC_RGB : spec.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (spec.resolution) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(spec.xResolution));
    if (spec.yResolutionToo) TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(spec.yResolution));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, spec.resolutionUnit);
  }
  bool ok = true;
  if (spec.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)), 0);
    for (uint32_t t = 0; t < TIFFNumberOfTiles(tif) && ok; ++t)
      ok = TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size())) >= 0;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip ? spec.rowsPerStrip : p.height);
    const size_t bitsPerPixel = size_t(spec.bits) * spec.samples;
    std::vector<uint8_t> line((p.width * bitsPerPixel + 7) / 8);
    for (uint32_t y = 0; y < p.height && ok; ++y) {
      std::fill(line.begin(), line.end(), 0);
      for (uint32_t x = 0; x < p.width; ++x) {
        const unsigned value = spec.samples == 3 ? (p.Ink(x, y) ? 0 : 255) : SampleValue(spec, p.Ink(x, y));
        for (uint16_t s = 0; s < spec.samples; ++s) {
          const size_t bit = (size_t(x) * spec.samples + s) * spec.bits;
          if (spec.bits == 16) {
            line[bit / 8] = static_cast<uint8_t>(value);  // host order, as libtiff expects
            line[bit / 8 + 1] = static_cast<uint8_t>(value >> 8);
          } else {
            line[bit / 8] |= static_cast<uint8_t>(value << (8 - spec.bits - bit % 8));
          }
        }
      }
      ok = TIFFWriteScanline(tif, line.data(), y, 0) == 1;
    }
  }
  TIFFClose(tif);
  return ok;
}

// A bi-level TIFF whose header claims the size but whose one strip holds
// only a few bytes (no image data to speak of).
inline bool WriteClaimedSize(const std::string& path, uint32_t width, uint32_t height,
                             uint16_t compression = COMPRESSION_CCITTFAX4) {
  SilenceLibtiff();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  uint8_t bytes[16] = {};
  const bool ok = TIFFWriteRawStrip(tif, 0, bytes, sizeof bytes) == static_cast<tmsize_t>(sizeof bytes);
  TIFFClose(tif);
  return ok;
}

// What libtiff reads of a bi-level file.
struct ReadBack {
  bool ok = false;
  uint16_t compression = 0;
  uint16_t photometric = 0;
  uint16_t bits = 0;
  uint16_t samples = 0;
  uint16_t resolutionUnit = 0;
  float xResolution = 0.0f;
  float yResolution = 0.0f;
  Picture picture;
};

inline ReadBack ReadTiff(const std::string& path) {
  SilenceLibtiff();
  ReadBack r;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return r;
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &r.compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &r.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &r.resolutionUnit);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.xResolution);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.yResolution);
  r.picture = BlankPicture(width, height);
  bool ok = r.bits == 1 && r.samples == 1;
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < height && ok; ++y) {
    ok = TIFFReadScanline(tif, line.data(), y, 0) == 1;
    for (uint32_t x = 0; x < width && ok; ++x) {
      const bool bit = (line[x / 8] >> (7 - x % 8)) & 1;
      if (bit == (r.photometric == PHOTOMETRIC_MINISWHITE)) r.picture.Set(x, y);
    }
  }
  TIFFClose(tif);
  r.ok = ok;
  return r;
}

}  // namespace tifftest
