// A TIFF file of the raster underlay read as loading it reads it: its
// header, then the image. Whatever the bytes, each answers a status; an
// image it takes is as large as the header said.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/raster_library.h"
#include "platform/recording_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sandbox = ResetFuzzSandbox();
  RecordingMessages messages;
  const std::string path = sandbox + "base/input.tif";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  RasterFileInfo info;
  std::string reason;
  const int header = ReadRasterFileInfo(path.c_str(), &info, &reason);
  RasterImage image;
  if (ReadRasterImage(path.c_str(), &image, &reason) == kRztOk) {
    if (header != kRztOk || image.Width() != info.width || image.Height() != info.height) __builtin_trap();
  }
  return 0;
}
