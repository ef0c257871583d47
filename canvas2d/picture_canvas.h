#pragma once
// A canvas that draws one whole screen of a drawing into a picture bitmap:
// the drawing file's thumbnail. It has no window, no scroll origin and no
// rubber bands; it fits the screen's paper into the picture, paints the
// background and draws everything in one pass that cannot be stopped.
//
// The user sets m_pDatabase (the drawing, which must be current) and then
// calls CreateBitmap, BeginPicture, DrawScreen, reads the picture
// (PictureBitmap), EndPicture and DeleteBitmap, in this order. The canvas
// draws with its own copies of the program's palette, line patterns and
// pen widths, made at BeginPicture.
//
// UI thread only. No Qt type in this header.
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas2d/canvas.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"

class PictureCanvas : public PLCanvas {
 public:
  PictureCanvas() = default;
  // Ends a picture still being drawn (EndPicture); the picture bitmap goes.
  ~PictureCanvas() override;

  // The raster underlay under the drawing, when it shows and is not being
  // edited, and a context is attached.
  void ClearBackground() override;
  int SaveImage() override { return 1; }
  void FreeSavedImage() override;

  // The picture bitmap, width x height, for the device of `dc`; the pixel
  // window becomes (0, 0)-(width - 1, height - 1). False when a picture
  // bitmap exists or none can be made.
  bool CreateBitmap(DeviceContext* dc, int width, int height);
  // Attaches a memory context of dc's device with the picture bitmap
  // selected, takes the paper size and the copies of the style tables.
  // False without a picture bitmap or while a context is attached.
  bool BeginPicture(DeviceContext* dc, double paperWidth, double paperHeight);
  // Draws the screen: the paper fitted into the picture (whole, aspect
  // kept, centred), the background, the raster underlay, every entity.
  // A sheet that shows no view of the model (a drawing just read from the
  // 2D application) is drawn through its plan view, as the drawing window
  // shows it.
  void DrawScreen(int screen);
  // Detaches the memory context; the picture bitmap stays.
  void EndPicture();
  // Deletes the picture bitmap; refused (false) while a context is attached.
  bool DeleteBitmap();

  const DeviceBitmap* PictureBitmap() const { return m_pPictureBitmap.get(); }

  std::unique_ptr<DeviceBitmap> m_pPictureBitmap;
  // The memory context of a picture (owned between BeginPicture and
  // EndPicture) and the bitmap it held before the picture was selected.
  std::unique_ptr<DeviceContext> m_pMemoryDC;
  DeviceBitmap* m_pPrevBitmap = nullptr;
  // Never made by this canvas; FreeSavedImage deletes it if set.
  std::unique_ptr<DeviceBitmap> m_pSavedImage;
  ColorPalette m_palette;
  LinePattern m_linePattern;
  PenWidth m_penWidth;
};

// The drawing's thumbnail painter (document/drawing_file.h): the screen of
// the current drawing drawn by a PictureCanvas into width x height pixels
// over an image context, as red, green and blue bytes, rows from the top.
bool PaintScreenPicture(Database& drawing, int screen, double paperWidth, double paperHeight, int width, int height,
                        std::vector<uint8_t>* rgb);
// Makes PaintScreenPicture the drawings' thumbnail painter.
void InstallThumbnailPainter();
