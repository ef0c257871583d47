/*
 * Computes how a captured picture is divided over printer pages and what the footer says and how
 * large it is, and keeps the user's print settings in the Ini store. PlanRenderPrint comes first:
 * it turns the resolutions, page size and margins into one layout in screen pixels. The tile, font
 * height and page text are then worked out from that layout, one page at a time. The functions
 * share no state except the stored settings.
 */
#include "render3d/render_print_layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/settings.h"
#include "platform/text.h"

RenderPrintLayout PlanRenderPrint(int imageWidth, int imageHeight, int screenDpiX, int screenDpiY, int printerDpiX,
                                  int printerDpiY, int printerWidth, int printerHeight,
                                  const RenderPrintSettings& settings) {
  RenderPrintLayout layout;
  layout.imageWidth = imageWidth;
  layout.imageHeight = imageHeight;
  layout.printerWidth = printerWidth;
  layout.printerHeight = printerHeight;
  layout.onePage = settings.onePage;
  // Guards the divisions below. The layout then has one page and a printable area of 0, so a tiled
  // page draws nothing.
  if (screenDpiX <= 0 || screenDpiY <= 0 || printerDpiX <= 0 || printerDpiY <= 0) return layout;
  // What the printer cannot reach is margin already.
  auto margin = [&](int i, int dpi) {
    // Millimetres to screen pixels, cut to a whole number: a 10 mm margin with 4 mm unprintable at
    // 96 dpi gives 6 * 96 / 25.4 = 22. An unprintable strip wider than the margin gives 0, not a
    // negative margin.
    return static_cast<int>(std::max(0, settings.margins[i] - settings.printerOffsets[i]) * dpi / 25.4);
  };
  layout.marginLeft = margin(0, screenDpiX);
  layout.marginRight = margin(1, screenDpiX);
  layout.marginTop = margin(2, screenDpiY);
  layout.marginBottom = margin(3, screenDpiY);
  // Multiplied before dividing, to keep the integer precision: 4800 printer pixels at 600 dpi on a
  // 96 dpi screen are 96 * 4800 / 600 = 768.
  layout.pageWidth = screenDpiX * printerWidth / printerDpiX;
  layout.pageHeight = screenDpiY * printerHeight / printerDpiY;
  layout.printableWidth = layout.pageWidth - layout.marginLeft - layout.marginRight;
  layout.printableHeight = layout.pageHeight - layout.marginTop - layout.marginBottom;
  if (layout.printableWidth <= 0 || layout.printableHeight <= 0) {
    // Margins wider than the page: nothing fits, one empty page.
    layout.printableWidth = std::max(layout.printableWidth, 0);
    layout.printableHeight = std::max(layout.printableHeight, 0);
    return layout;
  }
  // A picture 1500 wide on a printable width of 724 needs 1500 / 724 + 1 = 3 pages across.
  layout.pagesAcross = imageWidth > layout.printableWidth ? imageWidth / layout.printableWidth + 1 : 1;
  layout.pagesDown = imageHeight > layout.printableHeight ? imageHeight / layout.printableHeight + 1 : 1;
  layout.pageCount = settings.onePage ? 1 : layout.pagesAcross * layout.pagesDown;
  return layout;
}

bool RenderPrintPageTile(const RenderPrintLayout& layout, int page, RenderPrintTile* tile) {
  // Also refuses an empty picture, whose size the one-page scale would divide by.
  if (page < 1 || page > layout.pageCount || layout.imageWidth <= 0 || layout.imageHeight <= 0) return false;
  *tile = RenderPrintTile();
  if (layout.onePage) {
    tile->sourceWidth = layout.imageWidth;
    tile->sourceHeight = layout.imageHeight;
    // As large as fits both ways: a scale taken from one side alone would
    // push a picture of another shape than the page off its edge.
    const double scale = std::min(static_cast<double>(layout.printableWidth) / layout.imageWidth,
                                  static_cast<double>(layout.printableHeight) / layout.imageHeight);
    // A 1600 x 800 picture on a 724 x 1000 area takes the smaller scale, 0.4525, and is drawn 724
    // x 362.
    tile->destWidth = layout.imageWidth * scale;
    tile->destHeight = layout.imageHeight * scale;
    return true;
  }
  if (layout.printableWidth <= 0 || layout.printableHeight <= 0) return false;
  // Pages run left to right, then down: with 3 across, page 5 is row 1, column 1, both counted
  // from 0.
  const int row = (page - 1) / layout.pagesAcross;
  const int column = (page - 1) % layout.pagesAcross;
  tile->sourceX = column * layout.printableWidth;
  tile->sourceY = row * layout.printableHeight;
  tile->sourceWidth = std::min(layout.printableWidth, layout.imageWidth);
  tile->sourceHeight = std::min(layout.printableHeight, layout.imageHeight);
  // The last column and row hold what is left: 1500 wide in steps of 724 leaves 1500 - 2 * 724 =
  // 52.
  if (layout.pagesAcross > 1 && column == layout.pagesAcross - 1)
    tile->sourceWidth = layout.imageWidth - column * layout.printableWidth;
  if (layout.pagesDown > 1 && row == layout.pagesDown - 1)
    tile->sourceHeight = layout.imageHeight - row * layout.printableHeight;
  tile->destWidth = tile->sourceWidth;
  tile->destHeight = tile->sourceHeight;
  return true;
}

std::string RenderPrintFontFace(const RenderPrintSettings& settings) {
  return settings.fontFace.empty() ? JpEn("ＭＳ ゴシック", "MS Gothic") : settings.fontFace;
}

// The stored size belongs to the chosen face; with the default face it is ignored.
int RenderPrintFontSize(const RenderPrintSettings& settings) {
  return settings.fontFace.empty() ? 12 : settings.fontSize;
}

int RenderPrintFontHeight(const RenderPrintSettings& settings, const RenderPrintLayout& layout) {
  // The size is meant for a page 800 pixels wide and grows with the page: size 12 on a width of
  // 1600 gives 24.
  return static_cast<int>(RenderPrintFontSize(settings) * layout.pageWidth / 800.0 + 0.5);
}

std::string RenderPrintPageText(const RenderPrintLayout& layout, int page) {
  if (layout.onePage) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "Page:%d / %d", page, layout.pagesAcross * layout.pagesDown);
  return text;
}

namespace {
// In the order of RenderPrintSettings::margins, which loading and saving index together.
constexpr const char* kRenderPrintMarginKeys[4] = {"Render3DPrintMarginLeft", "Render3DPrintMarginRight",
                                                   "Render3DPrintMarginTop", "Render3DPrintMarginBottom"};
}

RenderPrintSettings LoadRenderPrintSettings() {
  RenderPrintSettings settings;
  KeyedStore& ini = IniCtrl::Store();
  int value = 0;
  if (ini.GetInt("Render3DPrintOnePage", value)) settings.onePage = value != 0;
  if (ini.GetInt("Render3DPrintDate", value)) settings.printDate = value != 0;
  for (int i = 0; i < 4; ++i) {
    value = settings.margins[i];
    // A stored margin of 150 is dropped and the default of 10 stays.
    if (ini.GetInt(kRenderPrintMarginKeys[i], value) && value >= 0 && value <= 100) settings.margins[i] = value;
  }
  std::string face;
  if (ini.GetString("Render3DPrintFont", face)) settings.fontFace = face;
  value = settings.fontSize;
  if (ini.GetInt("Render3DPrintFontSize", value) && value >= 4 && value <= 200) settings.fontSize = value;
  return settings;
}

// Writes the values unchecked; the ranges are applied when loading. The printer offsets are not
// stored.
void SaveRenderPrintSettings(const RenderPrintSettings& settings) {
  KeyedStore& ini = IniCtrl::Store();
  ini.SetInt("Render3DPrintOnePage", settings.onePage ? 1 : 0);
  ini.SetInt("Render3DPrintDate", settings.printDate ? 1 : 0);
  for (int i = 0; i < 4; ++i) ini.SetInt(kRenderPrintMarginKeys[i], settings.margins[i]);
  ini.SetString("Render3DPrintFont", settings.fontFace.c_str());
  ini.SetInt("Render3DPrintFontSize", settings.fontSize);
}
