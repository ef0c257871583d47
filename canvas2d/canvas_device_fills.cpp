// The device fills, texts and pictures of PLCanvas: polygons through
// regions in the three fill modes, the brushes with their tint toward the
// paper, texts in a font made for the current scale, glyph outlines and
// picture files.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "canvas2d/canvas.h"
#include "canvas2d/device_pixels.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

using device_pixels::Device;

// Points converted without a heap allocation up to this many.
constexpr int kStackPoints = 256;

// Room for n points: the stack buffer when it is large enough.
class PointBuffer {
 public:
  explicit PointBuffer(int n) {
    if (n > kStackPoints) heap_ = std::make_unique<DevicePoint[]>(static_cast<size_t>(n));
  }
  DevicePoint* Data() { return heap_ != nullptr ? heap_.get() : stack_; }
  bool OnHeap() const { return heap_ != nullptr; }

 private:
  DevicePoint stack_[kStackPoints];
  std::unique_ptr<DevicePoint[]> heap_;
};

DeviceColor Channel(DeviceColor c, int shift) { return c >> shift & 0xFF; }

// The colour moved toward the paper: tint percent of the way from the
// paper to the colour.
DeviceColor Tinted(DeviceColor c, DeviceColor paper, int tint) {
  if (tint <= 0 || tint >= 100) return c;
  DeviceColor out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double cc = Channel(c, shift);
    const double p = Channel(paper, shift);
    const double v = (cc - p) * (tint / 100.0) + p;
    out |= static_cast<DeviceColor>(static_cast<int>(v)) << shift;
  }
  return out;
}

// The pixel rectangle of two drawing corners, normalised, left and top
// moved in by one pixel (the frame stays).
DeviceRect PictureRect(const PLCanvas& c, double x1, double y1, double x2, double y2) {
  const int32_t X1 = device_pixels::X(c, x1);
  const int32_t Y1 = device_pixels::Y(c, y1);
  const int32_t X2 = device_pixels::X(c, x2);
  const int32_t Y2 = device_pixels::Y(c, y2);
  return DeviceRect{std::min(X1, X2) + 1, std::min(Y1, Y2) + 1, std::max(X1, X2), std::max(Y1, Y2)};
}

// Degrees to tenths, halves away from zero.
int32_t Tenths(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(degrees * 10.0, -1.0e6, 1.0e6)));
}

}  // namespace

int PLCanvas::SetFillMode(int mode) {
  const int previous = m_nFillMode;
  m_nFillMode = mode;
  return previous;
}

int PLCanvas::SetRegionCombineMode(int mode) {
  const int previous = m_nRegionCombine;
  m_nRegionCombine = mode;
  return previous;
}

void PLCanvas::SetFillColor(int colour, int tint) {
  if (tint == 0) {
    m_fillBrush = DeviceBrush{};
    m_secondBrush = DeviceBrush{};
    return;
  }
  const DeviceColor paper = PaletteColor(kColorPaper);
  const DeviceColor c = Tinted(PaletteColor(colour), paper, tint);
  if (m_nFillMode == kFillCopy || m_nFillMode == kFillMask) {
    if (m_fillBrush.null || m_nLastFillColor != c) {
      m_fillBrush = DeviceBrush{c, false};
      m_nLastFillColor = c;
    }
  } else if (m_nFillMode == kFillXorComposite) {
    // Exclusive-or with the paper, merge with c ^ paper, exclusive-or with
    // the paper again: paper becomes c, and c stays c.
    if (m_fillBrush.null || m_nLastFillColor != paper) {
      m_fillBrush = DeviceBrush{paper, false};
      m_nLastFillColor = paper;
    }
    const DeviceColor second = c ^ paper;
    if (m_secondBrush.null || m_nLastSecondColor != second) {
      m_secondBrush = DeviceBrush{second, false};
      m_nLastSecondColor = second;
    }
  }
}

void PLCanvas::FillDevicePolygon(const Point3d* points, int n) {
  if (m_pDC == nullptr || points == nullptr || n < 3) return;
  PointBuffer buffer(n);
  DevicePoint* pixels = buffer.Data();
  DeviceRect bounds{};
  for (int i = 0; i < n; ++i) {
    pixels[i] = DevicePoint{device_pixels::X(*this, points[i].x), device_pixels::Y(*this, points[i].y)};
    if (i == 0) {
      bounds = device_pixels::Bounds(pixels[0].x, pixels[0].y, pixels[0].x, pixels[0].y);
    } else {
      bounds.left = std::min(bounds.left, pixels[i].x);
      bounds.top = std::min(bounds.top, pixels[i].y);
      bounds.right = std::max(bounds.right, pixels[i].x + 1);
      bounds.bottom = std::max(bounds.bottom, pixels[i].y + 1);
    }
  }
  AddPolygonToRegion(pixels, n);
  const DeviceRect r = Device(*this, bounds);
  AddDirtyRect(&r, 1);
}

void PLCanvas::AddPolygonToRegion(const DevicePoint* pixels, int n) {
  if (m_nFillMode == kFillNone || m_pDC == nullptr || pixels == nullptr || n < 3) return;
  std::unique_ptr<DeviceRegion> region;
  if (m_bAxes != 0) {
    region = m_pDC->CreatePolygonRegion(pixels, n);
  } else {
    PointBuffer buffer(n);
    DevicePoint* exchanged = buffer.Data();
    for (int i = 0; i < n; ++i) exchanged[i] = DevicePoint{pixels[i].y, pixels[i].x};
    region = m_pDC->CreatePolygonRegion(exchanged, n);
  }
  if (region == nullptr) return;
  if (m_nRegionCombine == 0) {
    FillRegionWithMode(*region);
  } else if (m_pFillRegion == nullptr) {
    m_pFillRegion = std::move(region);
  } else {
    m_pFillRegion->Combine(*region, static_cast<RegionCombine>(m_nRegionCombine));
  }
}

void PLCanvas::FlushFillRegion() {
  if (m_pFillRegion == nullptr) return;
  FillRegionWithMode(*m_pFillRegion);
  m_pFillRegion.reset();
}

void PLCanvas::FillRegionWithMode(const DeviceRegion& region) {
  if (m_pDC == nullptr) return;
  const RasterOp previous = m_pDC->GetRasterOp();
  if (m_nFillMode == kFillCopy && !m_fillBrush.null) {
    (void)m_pDC->SetRasterOp(RasterOp::kCopyPen);  // the previous one is kept above
    m_pDC->FillRegion(region, m_fillBrush);
  } else if (m_nFillMode == kFillMask && !m_fillBrush.null) {
    (void)m_pDC->SetRasterOp(RasterOp::kMaskPen);  // as above
    m_pDC->FillRegion(region, m_fillBrush);
  } else if (m_nFillMode == kFillXorComposite && !m_fillBrush.null && !m_secondBrush.null) {
    (void)m_pDC->SetRasterOp(RasterOp::kXorPen);  // as above
    m_pDC->FillRegion(region, m_fillBrush);
    (void)m_pDC->SetRasterOp(RasterOp::kMergePen);  // as above
    m_pDC->FillRegion(region, m_secondBrush);
    (void)m_pDC->SetRasterOp(RasterOp::kXorPen);  // as above
    m_pDC->FillRegion(region, m_fillBrush);
  } else {
    return;
  }
  // Answers the fill's own operation.
  (void)m_pDC->SetRasterOp(previous);
}

int PLCanvas::SelectTextFont(double width, double height, double baselineAngle, double characterAngle, int bold,
                             int italic, const char* face, int unturned, double x1, double y1, double x2, double y2) {
  ReleaseTextFont();
  if (m_bAxes == 0 && unturned == 0) {
    baselineAngle += 270;
    if (baselineAngle >= 360) baselineAngle -= 360;
    characterAngle += 270;
    if (characterAngle >= 360) characterAngle -= 360;
  }
  const double h = std::floor(std::fabs(height * m_dScaleY) + 0.9);
  const double w = std::floor(std::fabs(width * m_dScaleX) + 1.9);
  if (!(h > 2) || !(w > 2)) return kTextFontTooSmall;
  const int32_t ppiX = m_pDC != nullptr ? m_pDC->PixelsPerInchX() : 96;
  const int32_t ppiY = m_pDC != nullptr ? m_pDC->PixelsPerInchY() : 96;
  // Twenty inches of the device (never past a million pixels, so that a
  // size that passes stays a 32-bit number).
  const double limit = std::min(20.0 * std::min(ppiX, ppiY), 1.0e6);
  if (h > limit || w > limit) return kTextFontTooLarge;
  if (face == nullptr || *face == '\0') return kTextFontNoFace;
  if (m_pDC == nullptr) return kTextFontNotMade;
  DeviceFontSpec spec;
  spec.height = static_cast<int32_t>(h);
  spec.width = static_cast<int32_t>(w);
  spec.escapement = Tenths(baselineAngle);
  spec.orientation = Tenths(characterAngle);
  spec.weight = bold != 0 ? 700 : 400;
  spec.italic = italic != 0;
  spec.face = face;
  m_pFont = m_pDC->CreateFont(spec);
  if (m_pFont == nullptr) return kTextFontNotMade;
  m_pPrevFont = m_pDC->SelectFont(m_pFont.get());
  m_nPrevTextAlign = m_pDC->SetTextAlign(TextAlign::kBottom);
  const int32_t X1 = device_pixels::X(*this, x1);
  const int32_t Y1 = device_pixels::Y(*this, y1);
  const int32_t X2 = device_pixels::X(*this, x2);
  const int32_t Y2 = device_pixels::Y(*this, y2);
  m_textRect = DeviceRect{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  return kTextFontSelected;
}

void PLCanvas::ReleaseTextFont() {
  if (m_pFont == nullptr) return;
  if (m_pDC != nullptr) {
    // Answers the canvas's own font, which goes below.
    (void)m_pDC->SelectFont(m_pPrevFont);
    // Answers the alignment of the canvas's texts.
    (void)m_pDC->SetTextAlign(m_nPrevTextAlign);
  }
  m_pFont.reset();
  m_pPrevFont = nullptr;
}

void PLCanvas::DrawDeviceText(double x, double y, const char* text) {
  if (m_pDC == nullptr || text == nullptr) return;
  DeviceTextOut(device_pixels::X(*this, x), device_pixels::Y(*this, y), false, true, &m_textRect, text,
                static_cast<int>(std::strlen(text)));
  const DeviceRect r = Device(*this, m_textRect);
  AddDirtyRect(&r, 1);
}

void PLCanvas::DeviceTextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect, const char* text,
                             int length) {
  if (m_pDC == nullptr) return;
  const bool transparent = m_pDC->SetBkTransparent(true);
  const DevicePoint p = Device(*this, x, y);
  DeviceRect exchanged{};
  if (rect != nullptr) exchanged = Device(*this, *rect);
  m_pDC->TextOut(p.x, p.y, opaque, clipped, rect != nullptr ? &exchanged : nullptr, text, length);
  // Answers the transparent mode of the call.
  (void)m_pDC->SetBkTransparent(transparent);
}

std::string PLCanvas::GetGlyphOutline(const char* text, int* descent) {
  if (descent != nullptr) *descent = 0;
  if (m_pDC == nullptr || text == nullptr || text[0] == '\0') return std::string();
  const auto first = static_cast<unsigned char>(text[0]);
  const auto second = static_cast<unsigned char>(text[1]);
  const uint32_t code = IsSjisLeadByte(first) && second != 0 ? (first << 8 | second) : first;
  if (descent != nullptr && m_pFont != nullptr) *descent = m_pFont->Descent();
  return m_pDC->GlyphOutline(code);
}

void PLCanvas::DrawDeviceBitmapFile(const char* fileName, double x1, double y1, double x2, double y2) {
  if (m_pDC == nullptr || fileName == nullptr) return;
  const DeviceRect r = Device(*this, PictureRect(*this, x1, y1, x2, y2));
  if (!m_pDC->DrawImageFile(fileName, r)) {
    const std::string message = std::string(Jp("ビットマップ(")) + fileName + Jp(")の表示ができません。");
    FailMsg(message.c_str(), 20, 0);
  }
  AddDirtyRect(&r, 1);
}

void PLCanvas::DrawDeviceOleItem([[maybe_unused]] const FOleClientItem* item, double x1, double y1, double x2,
                                 double y2, int fill, DeviceColor fillColour) {
  if (m_pDC == nullptr) return;
  const DeviceRect r = Device(*this, PictureRect(*this, x1, y1, x2, y2));
  if (fill != 0) {
    // The opaque-text fill; with the axes exchanged its rectangle is empty.
    const DeviceRect area = m_bAxes != 0 ? r : DeviceRect{};
    const DeviceColor previous = m_pDC->SetBkColor(fillColour);
    m_pDC->TextOut(area.left, area.top, true, false, &area, "", 0);
    // Answers the fill colour.
    (void)m_pDC->SetBkColor(previous);
  }
  // The item's turn, in the context's own state; an item kept opaque has
  // nothing to draw.
  SwapDrawingObjects();
  SwapDrawingObjects();
  AddDirtyRect(&r, 1);
}
