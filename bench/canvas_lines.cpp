// Device lines of the 2D canvas: a million lines of 1 to 100 pixels drawn
// by PLCanvas::DrawDeviceLine with the program's dashed patterns into a
// 1920 x 1080 image bitmap, against the same lines drawn by QPainter with
// its own solid cosmetic pen on a QImage of the same size. The figure is
// lines per second (items_per_second) of each.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLine>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLines = 1000000;

struct Line {
  int x1, y1, x2, y2;
};

// The same lines every run: starts at least 100 pixels inside the bitmap,
// lengths 1 to 100 pixels in any direction.
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = [] {
    std::vector<Line> out;
    out.reserve(kLines);
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> x(100, kWidth - 101);
    std::uniform_int_distribution<int> y(100, kHeight - 101);
    std::uniform_real_distribution<double> length(1.0, 100.0);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    while (static_cast<int>(out.size()) < kLines) {
      const int x1 = x(random);
      const int y1 = y(random);
      const double l = length(random);
      const double a = angle(random);
      const int x2 = x1 + static_cast<int>(std::lround(l * std::cos(a)));
      const int y2 = y1 + static_cast<int>(std::lround(l * std::sin(a)));
      if (x2 == x1 && y2 == y1) continue;
      out.push_back(Line{x1, y1, x2, y2});
    }
    return out;
  }();
  return lines;
}

// range(0): a line pattern number of the program's table (2 dash, 3 dot,
// 4 dash dot); range(1): a pen number (1: 0 pixels, the program's own thin
// lines; 12: 3 pixels, round pens through QPainter).
void BM_CanvasDashedLines(benchmark::State& state) {
  const std::vector<Line>& lines = Lines();
  auto bitmap = ImageDeviceContext::MakeBitmap(kWidth, kHeight);
  ImageDeviceContext dc;
  dc.SelectBitmap(bitmap.get());
  ColorPalette palette;
  PLCanvas canvas;
  canvas.m_pColorPalette = &palette;
  canvas.m_pLinePattern = &ApplicationLinePattern();
  canvas.m_pPenWidth = &ApplicationPenWidth();
  if (!canvas.AttachDC(&dc) ||
      !canvas.SetStyle(1, static_cast<int>(state.range(1)), static_cast<int>(state.range(0)))) {
    state.SkipWithError("the canvas takes no context");
    return;
  }
  for (auto _ : state) {
    for (const Line& l : lines) canvas.DrawDeviceLine(l.x1, l.y1, l.x2, l.y2);
    benchmark::DoNotOptimize(canvas.m_nDirtyCount);
    canvas.ResetDirtyRect();
  }
  // The canvas's context goes back before the bitmap.
  (void)canvas.DetachDC();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_CanvasDashedLines)->Args({2, 1})->Args({3, 1})->Args({4, 1})->Args({2, 12})->Unit(benchmark::kMillisecond);

void BM_QPainterSolidLines(benchmark::State& state) {
  const std::vector<Line>& lines = Lines();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::red);
    pen.setWidth(0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const Line& l : lines) painter.drawLine(QLine(l.x1, l.y1, l.x2, l.y2));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_QPainterSolidLines)->Unit(benchmark::kMillisecond);

}  // namespace
