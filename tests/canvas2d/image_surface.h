#pragma once
// How the canvas tests look at what was drawn: a memory context on a white
// colour bitmap, and the set of its pixels that are not of a colour.
#include <memory>
#include <set>
#include <utility>

#include "canvas2d/image_device.h"

using PixelSet = std::set<std::pair<int, int>>;

struct ImageSurface {
  explicit ImageSurface(int w = 64, int h = 64) : bitmap(ImageDeviceContext::MakeBitmap(w, h)) {
    dc.SelectBitmap(bitmap.get());
    dc.FillRect(DeviceRect{0, 0, w, h}, 0xFFFFFF);
  }
  PixelSet Not(DeviceColor c) const {
    PixelSet out;
    for (int y = 0; y < bitmap->Height(); ++y) {
      for (int x = 0; x < bitmap->Width(); ++x) {
        if (bitmap->Pixel(x, y) != c) out.insert({x, y});
      }
    }
    return out;
  }
  std::unique_ptr<DeviceBitmap> bitmap;
  ImageDeviceContext dc;
};
