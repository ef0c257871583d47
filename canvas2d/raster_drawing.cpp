// The raster underlay in the canvas: whether the drawing's raster shows,
// and the drawing of the part of it that every upright plan view shows,
// rendered by the raster library at the view's scale, copied to the device
// and framed.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "canvas2d/canvas.h"
#include "canvas2d/device_pixels.h"
#include "canvas2d/qimage_access.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/raster_underlay.h"
#include "document/view_list.h"
#include "platform/raster_library.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/store.h"
#include "store/store_context.h"

namespace {

// Without a placement entity the raster lies on the origin at this scale.
constexpr double kDefaultRasterFactor = 20.0;
// A visible part narrower or lower than this many pixels is not drawn.
constexpr int kMinRasterPixels = 8;

const RasterState* RasterOf(const PLCanvas& canvas) {
  return canvas.m_pDatabase ? canvas.m_pDatabase->File().Raster() : nullptr;
}

// The placement entity: the raster entity of the sheet (mode 0, mode
// number 0) of the current chain.
const Index* RasterPlacement() {
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->classNo != kClassRaster || (e->flags & kFlagsDelBit)) continue;
    if ((e->flags >> 30) == 0 && ((e->flags >> 24) & 0x3F) == 0) return e;
  }
  return nullptr;
}

// The first subrecord data of a kind holding at least `bytes` bytes.
const void* RasterData(const Index& e, uint32_t kind, size_t bytes) {
  for (const SubrecordNode* n = e.firstSubrecord; n; n = n->next)
    if (n->kind == kind) return n->data && n->length >= static_cast<int32_t>(bytes) ? n->data : nullptr;
  return nullptr;
}

// The canvas's colours are 0x00BBGGRR, the library's 0xRRGGBB.
uint32_t LibraryColour(DeviceColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Copies the library's rendered bitmap to the device at (x, y) with `op`;
// false when it cannot be made.
bool CopyRendered(DeviceContext* dc, const RztGDO& gdo, int32_t x, int32_t y, BlitOp op) {
  if (!gdo.bits || gdo.width < 1 || gdo.height < 1) return false;
  std::unique_ptr<DeviceBitmap> bitmap = dc->CreateBitmap(gdo.width, gdo.height);
  std::unique_ptr<DeviceContext> memory = dc->CreateCompatibleContext();
  if (!bitmap || !memory) return false;
  (void)memory->SelectBitmap(bitmap.get());  // a fresh context holds no bitmap of its own
  QImage* image = MutableImageOf(*bitmap);
  for (int j = 0; j < gdo.height; ++j) {
    const uint8_t* row = gdo.bits + static_cast<size_t>(j) * gdo.stride;
    if (image && !image->isNull()) {
      auto* line = reinterpret_cast<QRgb*>(image->scanLine(j));
      for (int i = 0; i < gdo.width; ++i) line[i] = qRgb(row[3 * i], row[3 * i + 1], row[3 * i + 2]);
    } else {
      // A context of another kind: pixel by pixel.
      for (int i = 0; i < gdo.width; ++i)
        (void)memory->SetPixel(i, j, row[3 * i] | row[3 * i + 1] << 8 | row[3 * i + 2] << 16);
    }
  }
  const bool copied = dc->BitBlt(x, y, gdo.width, gdo.height, memory.get(), 0, 0, op);
  (void)memory->SelectBitmap(nullptr);  // the bitmap goes with `bitmap`
  return copied;
}

// A device line from (x1, y1) to (x2, y2) with the pen selected, both end
// pixels set.
void FrameLine(DeviceContext* dc, DeviceColor colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  (void)dc->SetPixel(x2, y2, colour);  // outside the surface sets nothing
}

}  // namespace

bool PLCanvas::IsRasterShown() const {
  const RasterState* raster = RasterOf(*this);
  // The library holds one raster for the process: only the drawing whose
  // file it holds shows it.
  return raster && raster->HoldsLoadedRaster() && raster->m_bDisplay != 0;
}

bool PLCanvas::IsRasterEditMode() const {
  const RasterState* raster = RasterOf(*this);
  return raster && raster->m_bEditMode != 0;
}

int PLCanvas::DrawRaster(DeviceContext* dc, DeviceColor rasterColor, DeviceColor paperColor, DeviceColor selectionColor,
                         [[maybe_unused]] int upright, int selection) {
  if (!IsRasterShown() || !dc) return -1;

  // Where the raster lies: the placement point times the scale factor.
  Point3d place{0, 0, 0};
  double factor = kDefaultRasterFactor;
  if (const Index* entity = RasterPlacement()) {
    if (const void* loc = RasterData(*entity, kKindLoc, sizeof(double) * 3)) {
      double p[3];
      std::memcpy(p, loc, sizeof p);
      place = Point3d{p[0], p[1], p[2]};
    }
    if (const void* size = RasterData(*entity, kKindSize, sizeof(double))) std::memcpy(&factor, size, sizeof factor);
  }
  place.x *= factor;
  place.y *= factor;

  int result = -1;
  for (int k = 0; k < m_nViews && k < kCanvasMaxViews; ++k) {
    const ViewRecord* view = m_views[k];
    if (!view) continue;
    // The raster is drawn unturned: only views that look straight down
    // onto the plan, and do not leave it out, show it.
    const Point3d& angles = view->placement[1].angles;
    if (angles.x != 0.0 || angles.y != 0.0 || angles.z != 0.0 || view->raster != 0) continue;
    SetViewWindow(view);

    RztPoint extentMin;
    RztPoint extentMax;
    double w = 0.0;
    double h = 0.0;
    int status = RZT_max_info(&extentMin, &extentMax);
    if (status == kRztOk) status = RZT_info(&w, &h, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != kRztOk) {
      result = status;
      continue;
    }

    // The raster's rectangle and the part of it that shows.
    const double length = view->placement[1].scale;
    const Point3d centre = TransformedPoint(place, view->modelToSheet);
    const double halfW = w * factor * length / 2;
    const double halfH = h * factor * length / 2;
    const double rx0 = centre.x - halfW, rx1 = centre.x + halfW;
    const double ry0 = centre.y - halfH, ry1 = centre.y + halfH;
    const double vx0 = std::max({rx0, m_clipMin.x, m_visibleMin.x});
    const double vx1 = std::min({rx1, m_clipMax.x, m_visibleMax.x});
    const double vy0 = std::max({ry0, m_clipMin.y, m_visibleMin.y});
    const double vy1 = std::min({ry1, m_clipMax.y, m_visibleMax.y});
    const double pixelsX = std::trunc((vx1 - vx0) * m_dScaleX + 1);
    const double pixelsY = std::trunc(1 - (vy1 - vy0) * m_dScaleY);
    result = 0;
    // Too small to be seen (or not on the window at all, or no usable
    // length scale): nothing to draw.
    if (!(pixelsX >= kMinRasterPixels) || !(pixelsY >= kMinRasterPixels) || !(length > 0.0)) continue;
    if (pixelsX * pixelsY > static_cast<double>(kRasterMaxBitmapPixels)) {
      result = kRztBadArgument;
      continue;
    }

    const double sourceW = (vx1 - vx0) / length;
    const double sourceH = (vy1 - vy0) / length;
    const double sourceX = ((vx0 + vx1) / 2 - centre.x) / length + (extentMin.x + extentMax.x) / 2;
    const double sourceY = ((vy0 + vy1) / 2 - centre.y) / length + (extentMin.y + extentMax.y) / 2;
    RztGDO gdo;
    gdo.format = RztFormat::Rgb;
    gdo.rasterColor = LibraryColour(rasterColor);
    gdo.paperColor = LibraryColour(paperColor);
    gdo.selectColor = LibraryColour(selectionColor);
    const int px = static_cast<int>(pixelsX);
    const int py = static_cast<int>(pixelsY);
    status = RZT_to_bitmap(&gdo, "MAIN", sourceX, sourceY, sourceW, sourceH, 0.0, px, py, nullptr);
    if (status != kRztOk) {
      result = status;
      continue;
    }
    const int32_t left = device_pixels::X(*this, vx0);
    const int32_t bottom = device_pixels::Y(*this, vy0);
    (void)CopyRendered(dc, gdo, left, bottom - gdo.height + 1, BlitOp::kSrcCopy);
    RZT_bitmap_free();
    if (selection) {
      gdo.rasterColor = gdo.selectColor;
      if (RZT_to_bitmap(&gdo, "SELECT", sourceX, sourceY, sourceW, sourceH, 0.0, px, py, nullptr) == kRztOk) {
        (void)CopyRendered(dc, gdo, left, bottom - gdo.height + 1, BlitOp::kSrcPaint);
        RZT_bitmap_free();
      }
      gdo.rasterColor = LibraryColour(rasterColor);
    }

    // The frame: the raster's edges that lie inside the part shown.
    const DevicePen previous = dc->SelectPen(DevicePen{m_nRasterFrameColor, 1, false});
    const RasterOp op = dc->SetRasterOp(RasterOp::kCopyPen);
    const int32_t right = device_pixels::X(*this, vx1);
    const int32_t top = device_pixels::Y(*this, vy1);
    if (rx0 == vx0) FrameLine(dc, m_nRasterFrameColor, left, bottom, left, top);
    if (rx1 == vx1) FrameLine(dc, m_nRasterFrameColor, right, bottom, right, top);
    if (ry0 == vy0) FrameLine(dc, m_nRasterFrameColor, left, bottom, right, bottom);
    if (ry1 == vy1) FrameLine(dc, m_nRasterFrameColor, left, top, right, top);
    (void)dc->SetRasterOp(op);      // answers the copy pen, set just above
    (void)dc->SelectPen(previous);  // answers the frame pen
  }
  return result;
}
