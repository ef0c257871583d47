#pragma once
// A canvas that draws into memory bitmaps instead of straight onto a
// device: the main bitmap (the drawn image), an optional back bitmap of the
// same size (a frozen copy shown while the main one is redrawn, or drawn
// into instead of it) and the saved image (the raster underlay composed so
// that it can be merged into the image whenever the image is copied out).
//
// A canvas is "drawing" between a BeginDraw that answered true and
// EndDraw: a memory context is attached with the canvas pen, the null brush
// and the bitmap of the mode selected. Bitmaps are not deleted while they
// are selected for drawing. Every operation answers false and leaves the
// canvas as it was when it cannot be done.
#include <memory>

#include "canvas2d/canvas.h"

// Bitmap modes.
constexpr int kBitmapDrawMain = 0;          // draw into and show the main bitmap
constexpr int kBitmapDrawBack = 1;          // draw into the back bitmap
constexpr int kBitmapDrawMainShowBack = 2;  // draw into the main one, show the back one

class BitmapCanvas : public PLCanvas {
 public:
  BitmapCanvas() = default;
  ~BitmapCanvas() override;

  void ClearBackground() override;
  int SaveImage() override;
  void FreeSavedImage() override;
  virtual bool BeginDraw(DeviceContext* dc);
  void EndDraw() override;

  // The main bitmap width x height for the device of `dc`; the pixel
  // window becomes (0, 0)-(width - 1, height - 1). Refused when one exists.
  bool CreateMainBitmap(DeviceContext* dc, int width, int height);
  bool CreateBackBitmap(DeviceContext* dc);
  bool CopyToBackBitmap(DeviceContext* dc);
  bool DeleteBitmap();
  bool DeleteBackBitmap();
  // Copies (stretches) a rectangle of the image to `dc`, merging the saved
  // raster image in when the raster underlay shows as an image.
  bool CopyRectTo(DeviceContext* dc, int x, int y, int width, int height, int srcX, int srcY, BlitOp op);
  bool StretchRectTo(DeviceContext* dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                     int srcHeight, BlitOp op);

  const DeviceBitmap* MainBitmap() const { return m_pMainBitmap.get(); }
  const DeviceBitmap* BackBitmap() const { return m_pBackBitmap.get(); }
  const DeviceBitmap* SavedImage() const { return m_pSavedImage.get(); }

  std::unique_ptr<DeviceBitmap> m_pMainBitmap;
  // The memory context of a drawing (owned while drawing) and what it held
  // before the canvas's bitmap was selected.
  std::unique_ptr<DeviceContext> m_pMemoryDC;
  DeviceBitmap* m_pPrevBitmap = nullptr;
  std::unique_ptr<DeviceBitmap> m_pSavedImage;
  int32_t m_nBitmapMode = kBitmapDrawMain;
  std::unique_ptr<DeviceBitmap> m_pBackBitmap;
  // Horizontal pixels per inch of the device the main bitmap was made for.
  int32_t m_nDeviceResolution = 0;

 private:
  // True when copies merge the saved raster image in.
  bool MergesSavedImage() const;
  // A memory context of dc's device holding a width x height copy of the
  // source block with the saved image merged in (white first when asked);
  // the bitmap goes to `merged`. Null when it cannot be made.
  std::unique_ptr<DeviceContext> MergeWithSavedImage(DeviceContext* dc, const DeviceContext* source, int srcX, int srcY,
                                                     int width, int height, bool whiteFirst,
                                                     std::unique_ptr<DeviceBitmap>* merged);
};
