#include "canvas2d/image_device.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "canvas2d/face_aliases.h"
#include "canvas2d/qimage_access.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr QRgb kOpaqueAlpha = 0xFF000000u;
constexpr DeviceColor kWhiteColor = 0xFFFFFFu;

QRgb ToRgb(DeviceColor c) { return kOpaqueAlpha | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }
DeviceColor FromRgb(QRgb p) { return (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16; }
QColor ToQColor(DeviceColor c) { return QColor::fromRgb(ToRgb(c)); }

// A colour drawn into a monochrome bitmap: white when nearer to white.
DeviceColor MonoOf(DeviceColor c) {
  const int sum = static_cast<int>(c & 0xFF) + static_cast<int>(c >> 8 & 0xFF) + static_cast<int>(c >> 16 & 0xFF);
  return sum >= 384 ? kWhiteColor : 0;
}

// Qt's raster operations on the pixels, for what QPainter draws.
QPainter::CompositionMode CompositionOf(RasterOp op) {
  switch (op) {
    case RasterOp::kXorPen:
      return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::kMaskPen:
      return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::kMergePen:
      return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::kCopyPen:
      break;
  }
  return QPainter::CompositionMode_Source;
}

// One pixel under a raster operation. The image is RGB32: alpha stays 0xFF.
inline void Apply(QRgb* pixel, QRgb color, RasterOp op) {
  switch (op) {
    case RasterOp::kCopyPen:
      *pixel = color;
      break;
    case RasterOp::kXorPen:
      *pixel = (*pixel ^ color) | kOpaqueAlpha;
      break;
    case RasterOp::kMaskPen:
      *pixel = *pixel & color;
      break;
    case RasterOp::kMergePen:
      *pixel = *pixel | color;
      break;
  }
}

class ImageBitmap : public DeviceBitmap {
 public:
  ImageBitmap(QImage image, bool mono) : image_(std::move(image)), mono_(mono) {}
  int32_t Width() const override { return image_.width(); }
  int32_t Height() const override { return image_.height(); }
  int32_t BitsPerPixel() const override { return mono_ ? 1 : 32; }
  DeviceColor Pixel(int32_t x, int32_t y) const override {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return kInvalidColor;
    return FromRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
  }
  bool Mono() const { return mono_; }
  QImage image_;

 private:
  bool mono_;
};

std::unique_ptr<ImageBitmap> NewBitmap(int32_t width, int32_t height, bool mono, DeviceColor fill) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  image.fill(ToRgb(fill));
  return std::make_unique<ImageBitmap>(std::move(image), mono);
}

class ImageRegion : public DeviceRegion {
 public:
  explicit ImageRegion(QRegion region) : region_(std::move(region)) {}
  void Combine(const DeviceRegion& other, RegionCombine mode) override {
    const auto* o = dynamic_cast<const ImageRegion*>(&other);
    if (o == nullptr) return;
    switch (mode) {
      case RegionCombine::kAnd:
        region_ &= o->region_;
        break;
      case RegionCombine::kOr:
        region_ |= o->region_;
        break;
      case RegionCombine::kXor:
        region_ ^= o->region_;
        break;
      case RegionCombine::kDiff:
        region_ -= o->region_;
        break;
      case RegionCombine::kCopy:
        region_ = o->region_;
        break;
    }
  }
  bool IsEmpty() const override { return region_.isEmpty(); }
  bool Contains(int32_t x, int32_t y) const override { return region_.contains(QPoint(x, y)); }
  DeviceRect Bounds() const override {
    if (region_.isEmpty()) return DeviceRect{};
    const QRect r = region_.boundingRect();
    return DeviceRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  }
  QRegion region_;
};

class ImageFont : public DeviceFont {
 public:
  ImageFont(QFont font, const DeviceFontSpec& spec) : font_(std::move(font)), spec_(spec) {
    const QFontMetrics metrics(font_);
    descent_ = metrics.descent();
    ascent_ = metrics.ascent();
  }
  int32_t Descent() const override { return descent_; }
  QFont font_;
  DeviceFontSpec spec_;
  int32_t descent_ = 0;
  int32_t ascent_ = 0;
  // A vertical face ("@" before the face's name): its full-width
  // characters are turned a quarter counter-clockwise in their cells.
  bool vertical_ = false;
};

// The pixels inside a polygon by the odd-even rule: a pixel is inside when
// its centre is, as in Qt's aliased polygon fill; a centre exactly on an
// edge counts on a left or top edge, not on a right or bottom one, so that
// polygons that share an edge share none of its pixels. Rows are cut to
// kRegionLimit pixels either side of the origin.
constexpr int64_t kRegionLimit = 1 << 16;

QRegion PolygonPixels(const DevicePoint* points, int count) {
  int64_t top = points[0].y;
  int64_t bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min<int64_t>(top, points[i].y);
    bottom = std::max<int64_t>(bottom, points[i].y);
  }
  top = std::max(top, -kRegionLimit);
  bottom = std::min(bottom, kRegionLimit);
  std::vector<QRect> rects;
  std::vector<double> crossings;
  for (int64_t y = top; y < bottom; ++y) {
    const double centre = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const DevicePoint& a = points[i];
      const DevicePoint& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      const double lo = std::min(a.y, b.y);
      const double hi = std::max(a.y, b.y);
      if (centre < lo || centre >= hi) continue;
      crossings.push_back(a.x + (centre - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // Pixels x with xa <= x + 0.5 < xb.
      const double first = std::max<double>(std::ceil(crossings[k] - 0.5), -kRegionLimit);
      const double last = std::min<double>(std::ceil(crossings[k + 1] - 0.5) - 1, kRegionLimit);
      if (last < first) continue;
      rects.emplace_back(static_cast<int>(first), static_cast<int>(y), static_cast<int>(last - first + 1), 1);
    }
  }
  QRegion region;
  region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The installed family a face names, or an empty string. A face the font
// list knows under another name (a localised family name, an alias of the
// font configuration) is the family it resolves to; a face that resolves
// to the fallback is not installed.
QString ResolvedFamily(const QString& face) {
  if (QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return face;
  const QString resolved = QFontInfo(QFont(face)).family();
  const QString fallback = QFontInfo(QFont(QStringLiteral("vamo-no-such-face"))).family();
  return resolved.isEmpty() || resolved.compare(fallback, Qt::CaseInsensitive) == 0 ? QString() : resolved;
}

// The first installed family of the faces that stand in for a face
// (canvas2d/face_aliases.h), or an empty string.
QString AliasFamily(const std::string& utf8Face) {
  for (const std::string& candidate : FontAliasCandidates(utf8Face)) {
    const QString family = ResolvedFamily(QString::fromStdString(candidate));
    if (!family.isEmpty()) return family;
  }
  return QString();
}

// The family a face draws with: its own when installed, else one that
// stands in for it, else that of the fallback face, as the 3D view's texts
// choose: drawings name the faces of the machines they were drawn on
// ("ＭＳ ゴシック" and the like), and a font request is answered there with
// a face too, never with nothing. Empty when none is installed. Kept per
// face for the process: a drawing asks for its text faces over and over,
// and the font list is long.
QString InstalledFamily(const std::string& sjisFace) {
  static std::map<std::string, QString> known;
  const auto it = known.find(sjisFace);
  if (it != known.end()) return it->second;
  const std::string utf8 = SjisToUtf8(sjisFace);
  QString face = ResolvedFamily(QString::fromStdString(utf8));
  if (face.isEmpty()) face = AliasFamily(utf8);
  if (face.isEmpty()) face = AliasFamily(SjisToUtf8(FallbackFaceName()));
  known.emplace(sjisFace, face);
  return face;
}

QRect ToQRect(const DeviceRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

void Append32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
void Append16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void Put16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
uint32_t Fixed(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

// A glyph path (y down, the origin on the baseline) in the outline layout
// of device_context.h (y up).
std::string SerialiseOutline(const QPainterPath& path) {
  std::string out;
  size_t contour = std::string::npos;  // where the open contour's header is
  size_t curve = std::string::npos;    // where the open curve's header is
  uint16_t curveKind = 0;
  uint16_t curvePoints = 0;
  auto closeCurve = [&] {
    if (curve != std::string::npos) Put16(&out, curve + 2, curvePoints);
    curve = std::string::npos;
  };
  auto closeContour = [&] {
    closeCurve();
    if (contour != std::string::npos) Put32(&out, contour, static_cast<uint32_t>(out.size() - contour));
    contour = std::string::npos;
  };
  auto point = [&](double x, double y) {
    Append32(&out, Fixed(x));
    Append32(&out, Fixed(-y));
  };
  auto startCurve = [&](uint16_t kind) {
    if (curve != std::string::npos && curveKind == kind) return;
    closeCurve();
    curve = out.size();
    curveKind = kind;
    curvePoints = 0;
    Append16(&out, kind);
    Append16(&out, 0);
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        closeContour();
        contour = out.size();
        Append32(&out, 0);
        Append32(&out, kGlyphContourKind);
        point(e.x, e.y);
        break;
      case QPainterPath::LineToElement:
        if (contour == std::string::npos) break;
        startCurve(kGlyphCurveLine);
        point(e.x, e.y);
        ++curvePoints;
        break;
      case QPainterPath::CurveToElement:
        if (contour == std::string::npos || i + 2 >= path.elementCount()) break;
        startCurve(kGlyphCurveCubic);
        point(e.x, e.y);
        point(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
        point(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
        curvePoints += 3;
        i += 2;
        break;
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  closeContour();
  return out;
}

}  // namespace

struct ImageDeviceContext::State {
  int32_t ppiX = 96;
  int32_t ppiY = 96;
  ImageBitmap* bitmap = nullptr;
  bool window = false;  // a window's context: its surface stays selected
  DevicePen pen;
  DeviceBrush brush;
  ImageFont* font = nullptr;
  DeviceColor textColor = 0;
  DeviceColor bkColor = kWhiteColor;
  bool transparent = false;
  RasterOp op = RasterOp::kCopyPen;
  TextAlign align = TextAlign::kTop;
  std::vector<DeviceRect> excluded;  // device pixels
  DevicePoint position;              // device pixels
  DevicePoint origin;                // the viewport origin

  int32_t X(int32_t x) const { return static_cast<int32_t>(static_cast<int64_t>(x) + origin.x); }
  int32_t Y(int32_t y) const { return static_cast<int32_t>(static_cast<int64_t>(y) + origin.y); }
  DeviceRect Device(const DeviceRect& r) const { return DeviceRect{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }

  bool Mono() const { return bitmap != nullptr && bitmap->Mono(); }
  DeviceColor Device(DeviceColor c) const { return Mono() ? MonoOf(c & 0xFFFFFF) : c & 0xFFFFFF; }
  bool Excluded(int32_t x, int32_t y) const {
    for (const DeviceRect& r : excluded) {
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
  }
  // The pixels drawing may reach: the image less the excluded rectangles.
  QRegion Clip() const {
    QRegion clip(0, 0, bitmap->Width(), bitmap->Height());
    for (const DeviceRect& r : excluded) {
      if (!r.IsEmpty()) clip -= QRegion(ToQRect(r));
    }
    return clip;
  }
  // A painter on the bitmap with the program's rules: no antialiasing,
  // the raster operation, the excluded rectangles left out.
  void Prepare(QPainter* painter) const {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setCompositionMode(CompositionOf(op));
    if (!excluded.empty()) painter->setClipRegion(Clip());
  }
  QPen PenOf() const {
    if (pen.null) return QPen(Qt::NoPen);
    QPen p(ToQColor(Device(pen.color)));
    p.setWidth(pen.width <= 1 ? 0 : pen.width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
  }
  void ThinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void WideLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void FillQRegion(const QRegion& region, DeviceColor color, RasterOp rop);
};

// The program's 1-pixel line: pixel i (0 <= i < n, n the longer side) lies
// i steps along the major axis and round(i * minor / n) along the other,
// halves rounded away from the start. Only the pixels on the image are
// visited: the range of i is cut to the image on both axes first (the
// minor offset never falls as i grows).
void ImageDeviceContext::State::ThinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (bitmap == nullptr || pen.null) return;
  const int64_t dx = static_cast<int64_t>(x1) - x0;
  const int64_t dy = static_cast<int64_t>(y1) - y0;
  const int64_t adx = std::llabs(dx);
  const int64_t ady = std::llabs(dy);
  const int64_t n = std::max(adx, ady);
  if (n == 0) return;
  const bool xMajor = adx >= ady;
  const int64_t m0 = xMajor ? x0 : y0;  // major start
  const int64_t n0 = xMajor ? y0 : x0;  // minor start
  const int64_t ms = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t minorDelta = xMajor ? dy : dx;
  const int64_t ns = minorDelta < 0 ? -1 : (minorDelta > 0 ? 1 : 0);
  const int64_t a = xMajor ? ady : adx;
  const int64_t majorSize = xMajor ? bitmap->Width() : bitmap->Height();
  const int64_t minorSize = xMajor ? bitmap->Height() : bitmap->Width();
  // In 128 bits: for a line across the whole 32-bit range 2 i a passes 2^63.
  auto offset = [&](int64_t i) {
    return static_cast<int64_t>((static_cast<__int128>(2) * i * a + n) / (static_cast<__int128>(2) * n));
  };

  // The major axis: m0 + ms * i in [0, majorSize - 1].
  int64_t lo = 0;
  int64_t hi = n - 1;
  if (ms > 0) {
    lo = std::max(lo, -m0);
    hi = std::min(hi, majorSize - 1 - m0);
  } else {
    lo = std::max(lo, m0 - (majorSize - 1));
    hi = std::min(hi, m0);
  }
  if (lo > hi) return;
  // The minor axis: offset(i) in [oLo, oHi].
  int64_t oLo = 0;
  int64_t oHi = 0;
  if (ns > 0) {
    oLo = -n0;
    oHi = minorSize - 1 - n0;
  } else if (ns < 0) {
    oLo = n0 - (minorSize - 1);
    oHi = n0;
  } else {
    if (n0 < 0 || n0 >= minorSize) return;
    oLo = 0;
    oHi = 0;
  }
  if (offset(lo) < oLo) {  // the first i whose offset reaches oLo
    int64_t l = lo, h = hi + 1;
    while (l < h) {
      const int64_t mid = l + (h - l) / 2;
      if (offset(mid) >= oLo) {
        h = mid;
      } else {
        l = mid + 1;
      }
    }
    lo = l;
  }
  if (lo > hi) return;
  if (offset(hi) > oHi) {  // the last i whose offset stays within oHi
    int64_t l = lo - 1, h = hi;
    while (l < h) {
      const int64_t mid = h - (h - l) / 2;
      if (offset(mid) <= oHi) {
        l = mid;
      } else {
        h = mid - 1;
      }
    }
    hi = l;
  }
  if (lo > hi) return;

  QImage& image = bitmap->image_;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine() / 4;
  QRgb* base = reinterpret_cast<QRgb*>(bits);
  const QRgb color = ToRgb(Device(pen.color));
  const bool clipped = !excluded.empty();
  // Bresenham's error term, started at lo: offset(i) = floor((2ia + n) / 2n).
  int64_t off = offset(lo);
  int64_t err =
      static_cast<int64_t>(static_cast<__int128>(2) * lo * a + n - static_cast<__int128>(off) * 2 * n);  // in [0, 2n)
  for (int64_t i = lo; i <= hi; ++i) {
    const int64_t major = m0 + ms * i;
    const int64_t minor = n0 + ns * off;
    const int64_t x = xMajor ? major : minor;
    const int64_t y = xMajor ? minor : major;
    if (!clipped || !Excluded(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
      Apply(base + y * stride + x, color, op);
    }
    err += 2 * a;
    if (err >= 2 * n) {
      err -= 2 * n;
      ++off;
    }
  }
}

// A pen of 2 pixels or more: the pixels whose centres lie within half the
// width of the segment between the two pixel centres (round ends; the
// joins of a polyline are the round ends of its lines), each set once
// under the raster operation. An even width lies half a pixel up and left
// of the centres, so that it covers exactly that many pixels across an
// axis-parallel line. Each row of the pen's shape is one span: the shape
// is convex, so the span runs from the least to the greatest x of the
// row's shapes (the two end discs and the band between them).
void ImageDeviceContext::State::WideLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (bitmap == nullptr || pen.null) return;
  const double r = pen.width / 2.0;
  const double shift = pen.width % 2 == 0 ? 0.5 : 0.0;
  const double ax = x0 - shift;
  const double ay = y0 - shift;
  const double bx = x1 - shift;
  const double by = y1 - shift;
  const double length = std::hypot(bx - ax, by - ay);
  const double ux = length > 0 ? (bx - ax) / length : 1.0;
  const double uy = length > 0 ? (by - ay) / length : 0.0;
  const double width = bitmap->Width();
  const double height = bitmap->Height();
  const int top = static_cast<int>(std::clamp(std::ceil(std::min(ay, by) - r), 0.0, height));
  const int bottom = static_cast<int>(std::clamp(std::floor(std::max(ay, by) + r), -1.0, height - 1));
  const QRgb color = ToRgb(Device(pen.color));
  const bool clipped = !excluded.empty();
  constexpr double kNone = 1e300;
  for (int y = top; y <= bottom; ++y) {
    double lo = kNone;
    double hi = -kNone;
    auto disc = [&](double cx, double cy) {
      const double t = y - cy;
      const double q = r * r - t * t;
      if (q < 0) return;
      const double h = std::sqrt(q);
      lo = std::min(lo, cx - h);
      hi = std::max(hi, cx + h);
    };
    disc(ax, ay);
    disc(bx, by);
    if (length > 0) {
      // The band: along = u . (p - a) in [0, length], across = n . (p - a)
      // in [-r, r], on the row's line p = (x, y).
      double bandLo = -kNone;
      double bandHi = kNone;
      auto limit = [&](double coefficient, double constant, double from, double to) {
        if (coefficient == 0) {
          if (constant < from || constant > to) bandLo = kNone;
          return;
        }
        double e1 = (from - constant) / coefficient + ax;
        double e2 = (to - constant) / coefficient + ax;
        if (e1 > e2) std::swap(e1, e2);
        bandLo = std::max(bandLo, e1);
        bandHi = std::min(bandHi, e2);
      };
      limit(ux, uy * (y - ay), 0, length);
      limit(-uy, ux * (y - ay), -r, r);
      if (bandLo <= bandHi) {
        lo = std::min(lo, bandLo);
        hi = std::max(hi, bandHi);
      }
    }
    if (lo > hi) continue;
    const int left = static_cast<int>(std::clamp(std::ceil(lo), 0.0, width));
    const int right = static_cast<int>(std::clamp(std::floor(hi), -1.0, width - 1));
    QRgb* line = reinterpret_cast<QRgb*>(bitmap->image_.scanLine(y));
    for (int x = left; x <= right; ++x) {
      if (!clipped || !Excluded(x, y)) Apply(line + x, color, op);
    }
  }
}

void ImageDeviceContext::State::FillQRegion(const QRegion& region, DeviceColor color, RasterOp rop) {
  if (bitmap == nullptr) return;
  const QRegion area = region & Clip();
  QImage& image = bitmap->image_;
  const QRgb c = ToRgb(Device(color));
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) Apply(line + x, c, rop);
    }
  }
}

// ---- Access for the window layer.

const QImage& ImageOf(const DeviceBitmap& bitmap) {
  static const QImage none;
  const auto* image = dynamic_cast<const ImageBitmap*>(&bitmap);
  return image != nullptr ? image->image_ : none;
}

QImage* MutableImageOf(DeviceBitmap& bitmap) {
  auto* image = dynamic_cast<ImageBitmap*>(&bitmap);
  return image != nullptr ? &image->image_ : nullptr;
}

const QImage& SurfaceImage(const ImageWindowDevice& device) { return ImageOf(device.Surface()); }

// ---- The context.

ImageDeviceContext::ImageDeviceContext(int32_t pixelsPerInchX, int32_t pixelsPerInchY)
    : state_(std::make_unique<State>()) {
  state_->ppiX = pixelsPerInchX > 0 ? pixelsPerInchX : 96;
  state_->ppiY = pixelsPerInchY > 0 ? pixelsPerInchY : 96;
}

ImageDeviceContext::~ImageDeviceContext() = default;

std::unique_ptr<DeviceBitmap> ImageDeviceContext::MakeBitmap(int32_t width, int32_t height) {
  return NewBitmap(width, height, false, 0);
}

std::unique_ptr<DeviceBitmap> ImageDeviceContext::MakeMonochromeBitmap(int32_t width, int32_t height) {
  return NewBitmap(width, height, true, 0);
}

std::unique_ptr<DeviceRegion> ImageDeviceContext::MakePolygonRegion(const DevicePoint* points, int count) {
  if (points == nullptr || count < 3) return nullptr;
  return std::make_unique<ImageRegion>(PolygonPixels(points, count));
}

std::unique_ptr<DeviceRegion> ImageDeviceContext::MakeRectRegion(const DeviceRect& rect) {
  if (rect.IsEmpty()) return std::make_unique<ImageRegion>(QRegion());
  return std::make_unique<ImageRegion>(QRegion(ToQRect(rect)));
}

DeviceBitmap* ImageDeviceContext::Target() const { return state_->bitmap; }

int32_t ImageDeviceContext::PixelsPerInchX() const { return state_->ppiX; }
int32_t ImageDeviceContext::PixelsPerInchY() const { return state_->ppiY; }
int32_t ImageDeviceContext::BitsPerPixel() const { return 32; }

std::unique_ptr<DeviceContext> ImageDeviceContext::CreateCompatibleContext() {
  return std::make_unique<ImageDeviceContext>(state_->ppiX, state_->ppiY);
}

std::unique_ptr<DeviceBitmap> ImageDeviceContext::CreateBitmap(int32_t width, int32_t height) {
  return MakeBitmap(width, height);
}

std::unique_ptr<DeviceBitmap> ImageDeviceContext::CreateMonochromeBitmap(int32_t width, int32_t height) {
  return MakeMonochromeBitmap(width, height);
}

std::unique_ptr<DeviceRegion> ImageDeviceContext::CreatePolygonRegion(const DevicePoint* points, int count) {
  return MakePolygonRegion(points, count);
}

std::unique_ptr<DeviceRegion> ImageDeviceContext::CreateRectRegion(const DeviceRect& rect) {
  return MakeRectRegion(rect);
}

std::unique_ptr<DeviceFont> ImageDeviceContext::CreateFont(const DeviceFontSpec& spec) {
  if (!HaveGuiApplication() || spec.face.empty() || spec.height <= 0) return nullptr;
  // "@" names the vertical form of a face, which the font list does not
  // hold: the face itself, with its full-width characters turned.
  const bool vertical = spec.face[0] == '@';
  if (vertical && spec.face.size() == 1) return nullptr;  // "@" names no face
  const QString face = InstalledFamily(vertical ? spec.face.substr(1) : spec.face);
  if (face.isEmpty()) return nullptr;
  QFont font(face);
  font.setPixelSize(spec.height);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 1, 1000)));
  font.setItalic(spec.italic);
  font.setKerning(false);
  font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging));
  font.setHintingPreference(QFont::PreferNoHinting);
  if (spec.width > 0) {
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp((spec.width * 100 + natural / 2) / natural, 1, 4000));
  }
  auto made = std::make_unique<ImageFont>(font, spec);
  made->vertical_ = vertical;
  return made;
}

DeviceBitmap* ImageDeviceContext::SelectBitmap(DeviceBitmap* bitmap) {
  if (state_->window) return nullptr;
  DeviceBitmap* previous = state_->bitmap;
  state_->bitmap = dynamic_cast<ImageBitmap*>(bitmap);
  return previous;
}

DevicePen ImageDeviceContext::SelectPen(const DevicePen& pen) {
  const DevicePen previous = state_->pen;
  state_->pen = pen;
  return previous;
}

DeviceBrush ImageDeviceContext::SelectBrush(const DeviceBrush& brush) {
  const DeviceBrush previous = state_->brush;
  state_->brush = brush;
  return previous;
}

DeviceFont* ImageDeviceContext::SelectFont(DeviceFont* font) {
  DeviceFont* previous = state_->font;
  state_->font = dynamic_cast<ImageFont*>(font);
  return previous;
}

DeviceColor ImageDeviceContext::SetTextColor(DeviceColor color) {
  const DeviceColor previous = state_->textColor;
  state_->textColor = color & 0xFFFFFF;
  return previous;
}

DeviceColor ImageDeviceContext::SetBkColor(DeviceColor color) {
  const DeviceColor previous = state_->bkColor;
  state_->bkColor = color & 0xFFFFFF;
  return previous;
}

DeviceColor ImageDeviceContext::GetBkColor() const { return state_->bkColor; }

bool ImageDeviceContext::SetBkTransparent(bool transparent) {
  const bool previous = state_->transparent;
  state_->transparent = transparent;
  return previous;
}

RasterOp ImageDeviceContext::SetRasterOp(RasterOp op) {
  const RasterOp previous = state_->op;
  state_->op = op;
  return previous;
}

RasterOp ImageDeviceContext::GetRasterOp() const { return state_->op; }

TextAlign ImageDeviceContext::SetTextAlign(TextAlign align) {
  const TextAlign previous = state_->align;
  state_->align = align;
  return previous;
}

void ImageDeviceContext::ExcludeClipRect(const DeviceRect& rect) {
  if (!rect.IsEmpty()) state_->excluded.push_back(state_->Device(rect));
}

void ImageDeviceContext::ResetClip() { state_->excluded.clear(); }

DevicePoint ImageDeviceContext::SetViewportOrigin(DevicePoint origin) {
  const DevicePoint previous = state_->origin;
  state_->origin = origin;
  return previous;
}

DevicePoint ImageDeviceContext::GetViewportOrigin() const { return state_->origin; }

void ImageDeviceContext::MoveTo(int32_t x, int32_t y) { state_->position = DevicePoint{state_->X(x), state_->Y(y)}; }

void ImageDeviceContext::LineTo(int32_t lx, int32_t ly) {
  State& s = *state_;
  const int32_t x = s.X(lx), y = s.Y(ly);
  const DevicePoint from = s.position;
  s.position = DevicePoint{x, y};
  if (s.bitmap == nullptr || s.pen.null) return;
  if (s.pen.width <= 1) {
    s.ThinLine(from.x, from.y, x, y);
  } else {
    s.WideLine(from.x, from.y, x, y);
  }
}

DeviceColor ImageDeviceContext::SetPixel(int32_t lx, int32_t ly, DeviceColor color) {
  State& s = *state_;
  const int32_t x = s.X(lx), y = s.Y(ly);
  if (s.bitmap == nullptr || x < 0 || y < 0 || x >= s.bitmap->Width() || y >= s.bitmap->Height()) {
    return kInvalidColor;
  }
  if (s.Excluded(x, y)) return kInvalidColor;
  const DeviceColor c = s.Device(color);
  reinterpret_cast<QRgb*>(s.bitmap->image_.scanLine(y))[x] = ToRgb(c);
  return c;
}

DeviceColor ImageDeviceContext::GetPixel(int32_t x, int32_t y) const {
  return state_->bitmap != nullptr ? state_->bitmap->Pixel(state_->X(x), state_->Y(y)) : kInvalidColor;
}

void ImageDeviceContext::Ellipse(const DeviceRect& logical) {
  State& s = *state_;
  const DeviceRect box = s.Device(logical);
  if (s.bitmap == nullptr || box.right - box.left < 1 || box.bottom - box.top < 1) return;
  QPainter painter(&s.bitmap->image_);
  s.Prepare(&painter);
  painter.setPen(s.PenOf());
  painter.setBrush(s.brush.null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(s.Device(s.brush.color))));
  painter.drawEllipse(QRectF(box.left + 0.5, box.top + 0.5, box.right - box.left - 1, box.bottom - box.top - 1));
}

void ImageDeviceContext::Arc(const DeviceRect& logical, int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2) {
  State& s = *state_;
  const DeviceRect box = s.Device(logical);
  const int32_t x1 = s.X(lx1), y1 = s.Y(ly1), x2 = s.X(lx2), y2 = s.Y(ly2);
  if (s.bitmap == nullptr || s.pen.null || box.right - box.left < 1 || box.bottom - box.top < 1) return;
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  const double a = (box.right - box.left) / 2.0;
  const double b = (box.bottom - box.top) / 2.0;
  // The rays meet the ellipse at these parameter angles (counter-clockwise
  // on the screen, y up), which is how Qt measures an arc's angles.
  const double pi = std::acos(-1.0);
  auto parameter = [&](int32_t x, int32_t y) { return std::atan2(-(y - cy) / b, (x - cx) / a) * 180.0 / pi; };
  const double start = parameter(x1, y1);
  double span = parameter(x2, y2) - start;
  while (span <= 0) span += 360.0;
  while (span > 360.0) span -= 360.0;
  QPainter painter(&s.bitmap->image_);
  s.Prepare(&painter);
  painter.setPen(s.PenOf());
  painter.drawArc(QRectF(box.left + 0.5, box.top + 0.5, box.right - box.left - 1, box.bottom - box.top - 1),
                  static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
}

void ImageDeviceContext::FillRegion(const DeviceRegion& region, const DeviceBrush& brush) {
  const auto* r = dynamic_cast<const ImageRegion*>(&region);
  if (r == nullptr || brush.null) return;
  const DevicePoint o = state_->origin;
  state_->FillQRegion(o.x == 0 && o.y == 0 ? r->region_ : r->region_.translated(o.x, o.y), brush.color, state_->op);
}

void ImageDeviceContext::FillRect(const DeviceRect& rect, DeviceColor color) {
  if (rect.IsEmpty()) return;
  state_->FillQRegion(QRegion(ToQRect(state_->Device(rect))), color, RasterOp::kCopyPen);
}

void ImageDeviceContext::TextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect,
                                 const char* text, int length) {
  State& s = *state_;
  if (s.bitmap == nullptr) return;
  if (opaque && rect != nullptr) FillRect(*rect, s.bkColor);
  if (text == nullptr || length <= 0 || !HaveGuiApplication()) return;
  QFont font;
  int32_t ascent = 0;
  int32_t descent = 0;
  double angle = 0;
  if (s.font != nullptr) {
    font = s.font->font_;
    ascent = s.font->ascent_;
    descent = s.font->descent_;
    angle = s.font->spec_.escapement / 10.0;
  } else {
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    ascent = metrics.ascent();
    descent = metrics.descent();
  }
  const QString string = QString::fromStdString(SjisToUtf8(std::string_view(text, static_cast<size_t>(length))));
  int baseline = 0;  // from the reference point, along the text's down
  if (s.align == TextAlign::kTop) {
    baseline = ascent;
  } else if (s.align == TextAlign::kBottom) {
    baseline = -descent;
  }
  QPainter painter(&s.bitmap->image_);
  s.Prepare(&painter);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  QRegion clip = s.Clip();
  if (clipped && rect != nullptr) clip &= QRegion(rect->IsEmpty() ? QRect() : ToQRect(s.Device(*rect)));
  painter.setClipRegion(clip);
  painter.setFont(font);
  painter.translate(s.X(x), s.Y(y));
  painter.rotate(-angle);
  if (!opaque && !s.transparent) {
    const QFontMetrics metrics(font);
    painter.fillRect(QRect(0, baseline - ascent, metrics.horizontalAdvance(string), ascent + descent),
                     ToQColor(s.Device(s.bkColor)));
  }
  painter.setPen(ToQColor(s.Device(s.textColor)));
  if (s.font == nullptr || !s.font->vertical_) {
    painter.drawText(QPoint(0, baseline), string);
    return;
  }
  // A vertical face: character by character, the two-byte (full-width)
  // ones turned a quarter counter-clockwise about the middle of their
  // cells.
  const QFontMetrics metrics(font);
  int pen = 0;
  for (int i = 0; i < length;) {
    const int bytes = IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
    const QString character =
        QString::fromStdString(SjisToUtf8(std::string_view(text + i, static_cast<size_t>(bytes))));
    const int advance = metrics.horizontalAdvance(character);
    if (bytes == 2) {
      const double middle = (ascent - descent) / 2.0;
      painter.save();
      painter.translate(pen + advance / 2.0, baseline - middle);
      painter.rotate(-90);
      painter.drawText(QPointF(-advance / 2.0, middle), character);
      painter.restore();
    } else {
      painter.drawText(QPoint(pen, baseline), character);
    }
    pen += advance;
    i += bytes;
  }
}

std::string ImageDeviceContext::GlyphOutline(uint32_t code) {
  if (state_->font == nullptr || code == 0 || code > 0xFFFF) return std::string();
  std::string bytes;
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  bool exact = false;
  const QString string = QString::fromStdString(SjisToUtf8(bytes, &exact));
  if (!exact || string.isEmpty()) return std::string();
  const QRawFont raw = QRawFont::fromFont(state_->font->font_);
  if (!raw.isValid()) return std::string();
  const QList<quint32> glyphs = raw.glyphIndexesForString(string);
  if (glyphs.size() != 1 || glyphs[0] == 0) return std::string();
  return SerialiseOutline(raw.pathForGlyph(glyphs[0]));
}

namespace {

// A source pixel as the destination takes it (the colour/monochrome rules
// of device_context.h).
struct BlitSource {
  const ImageBitmap* bitmap = nullptr;
  bool convertToMono = false;    // colour into monochrome
  bool convertFromMono = false;  // monochrome into colour
  DeviceColor sourceBk = 0;
  QRgb text = 0;
  QRgb bk = 0;
  bool Converts() const { return convertToMono || convertFromMono; }
  const QRgb* Line(int y) const { return reinterpret_cast<const QRgb*>(bitmap->image_.constScanLine(y)); }
  QRgb Read(const QRgb* line, int x) const {
    const QRgb p = line[x];
    if (convertToMono) return FromRgb(p) == sourceBk ? ToRgb(kWhiteColor) : kOpaqueAlpha;
    if (convertFromMono) return (p & 0xFFFFFF) != 0 ? bk : text;
    return p;
  }
};

void Combine(QRgb* d, QRgb s, BlitOp op) {
  switch (op) {
    case BlitOp::kSrcCopy:
      *d = s;
      break;
    case BlitOp::kSrcAnd:
      *d = *d & s;
      break;
    case BlitOp::kSrcPaint:
      *d = *d | s;
      break;
    case BlitOp::kSrcInvert:
      *d = (*d ^ s) | kOpaqueAlpha;
      break;
    case BlitOp::kBlackness:
      *d = kOpaqueAlpha;
      break;
    case BlitOp::kWhiteness:
      *d = kOpaqueAlpha | kWhiteColor;
      break;
  }
}

}  // namespace

bool ImageDeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source,
                                int32_t sx, int32_t sy, BlitOp op) {
  return StretchBlt(x, y, width, height, source, sx, sy, width, height, op);
}

bool ImageDeviceContext::StretchBlt(int32_t lx, int32_t ly, int32_t width, int32_t height, const DeviceContext* source,
                                    int32_t lsx, int32_t lsy, int32_t sourceWidth, int32_t sourceHeight, BlitOp op) {
  State& s = *state_;
  const int32_t x = s.X(lx), y = s.Y(ly);
  int32_t sx = lsx, sy = lsy;
  if (s.bitmap == nullptr || width <= 0 || height <= 0) return false;
  const bool needsSource = op != BlitOp::kBlackness && op != BlitOp::kWhiteness;
  BlitSource from;
  if (needsSource) {
    const auto* context = dynamic_cast<const ImageDeviceContext*>(source);
    if (context == nullptr || context->state_->bitmap == nullptr || sourceWidth <= 0 || sourceHeight <= 0) {
      return false;
    }
    from.bitmap = context->state_->bitmap;
    sx = context->state_->X(lsx);
    sy = context->state_->Y(lsy);
    from.convertToMono = !from.bitmap->Mono() && s.Mono();
    from.convertFromMono = from.bitmap->Mono() && !s.Mono();
    from.sourceBk = context->state_->bkColor;
    from.text = ToRgb(s.textColor);
    from.bk = ToRgb(s.bkColor);
  }
  // A copy within one bitmap (a scroll) reads the pixels as they were
  // before the copy, whichever way the blocks overlap.
  std::unique_ptr<ImageBitmap> before;
  if (needsSource && from.bitmap == s.bitmap) {
    before = std::make_unique<ImageBitmap>(s.bitmap->image_.copy(), s.bitmap->Mono());
    from.bitmap = before.get();
  }
  QImage& image = s.bitmap->image_;
  const QRect area = (QRegion(x, y, width, height) & s.Clip()).boundingRect();
  const bool clipped = !s.excluded.empty();
  const int64_t sourceColumns = needsSource ? from.bitmap->Width() : 0;
  const int64_t sourceRows = needsSource ? from.bitmap->Height() : 0;
  // An unstretched copy of the colours as they are: whole runs of a row.
  const bool plainCopy = needsSource && !clipped && !from.Converts() && width == sourceWidth && height == sourceHeight;
  for (int64_t dy = std::max<int64_t>(area.top(), y); dy <= area.bottom(); ++dy) {
    const int64_t row = sy + (dy - y) * sourceHeight / height;
    if (needsSource && (row < 0 || row >= sourceRows)) continue;
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(dy)));
    const QRgb* sourceLine = needsSource ? from.Line(static_cast<int>(row)) : nullptr;
    if (plainCopy) {
      // Destination columns whose source column lies in the source.
      const int64_t first = std::max<int64_t>(area.left(), x - sx);
      const int64_t last = std::min<int64_t>(area.right(), x - sx + sourceColumns - 1);
      if (first > last) continue;
      const QRgb* from0 = sourceLine + (sx + first - x);
      if (op == BlitOp::kSrcCopy) {
        std::memmove(line + first, from0, static_cast<size_t>(last - first + 1) * sizeof(QRgb));
      } else {
        for (int64_t dx = first; dx <= last; ++dx) Combine(line + dx, from0[dx - first], op);
      }
      continue;
    }
    for (int64_t dx = area.left(); dx <= area.right(); ++dx) {
      if (clipped && s.Excluded(static_cast<int32_t>(dx), static_cast<int32_t>(dy))) continue;
      QRgb pixel = 0;
      if (needsSource) {
        const int64_t column = sx + (dx - x) * sourceWidth / width;
        if (column < 0 || column >= sourceColumns) continue;
        pixel = from.Read(sourceLine, static_cast<int>(column));
      }
      Combine(line + dx, pixel, op);
    }
  }
  return true;
}

bool ImageDeviceContext::DrawImageFile(const std::string& path, const DeviceRect& rect) {
  State& s = *state_;
  QImageReader reader(QString::fromStdString(NativePath(path)));
  QImage file = reader.read();
  if (file.isNull()) return false;
  if (s.bitmap == nullptr || rect.IsEmpty()) return true;
  const QImage picture =
      file.convertToFormat(QImage::Format_RGB32)
          .scaled(rect.right - rect.left, rect.bottom - rect.top, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ImageBitmap holder(picture, false);
  ImageDeviceContext pictureContext(s.ppiX, s.ppiY);
  pictureContext.state_->bitmap = &holder;
  return BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &pictureContext, 0, 0,
                BlitOp::kSrcCopy);
}

// ---- The window device.

ImageWindowDevice::ImageWindowDevice(int32_t width, int32_t height, int32_t pixelsPerInchX, int32_t pixelsPerInchY)
    : context_(std::make_unique<ImageDeviceContext>(pixelsPerInchX, pixelsPerInchY)) {
  surface_ = NewBitmap(std::max(width, 1), std::max(height, 1), false, kWhiteColor);
  context_->state_->bitmap = static_cast<ImageBitmap*>(surface_.get());
  context_->state_->window = true;
}

ImageWindowDevice::~ImageWindowDevice() = default;

bool ImageWindowDevice::Resize(int32_t width, int32_t height) {
  if (out_ > 0 || width < 1 || height < 1) return false;
  std::unique_ptr<ImageBitmap> surface = NewBitmap(width, height, false, kWhiteColor);
  if (surface == nullptr) return false;
  context_->state_->bitmap = surface.get();
  surface_ = std::move(surface);
  return true;
}

void ImageWindowDevice::SetReleaseHook(std::function<void()> hook) { hook_ = std::move(hook); }

const DeviceBitmap& ImageWindowDevice::Surface() const { return *surface_; }

DeviceContext* ImageWindowDevice::GetWindowContext() {
  ++out_;
  return context_.get();
}

void ImageWindowDevice::ReleaseWindowContext(DeviceContext* context) {
  if (context != context_.get() || out_ == 0) return;
  --out_;
  ++releases_;
  if (hook_) hook_();
}

void ImageWindowDevice::ClientSize(int32_t* width, int32_t* height) const {
  if (width != nullptr) *width = surface_->Width();
  if (height != nullptr) *height = surface_->Height();
}
