#pragma once
// Printing the 3D view: how the captured picture is laid on the printer's
// pages (tiled 1:1 in screen pixels over as many pages as it needs, or
// scaled onto one page) and the footer's font and place. Plain arithmetic:
// the window system's printer draws what it says.
//
// UI thread only.
#include <string>

// The print settings the 3D window reads (the print-settings dialog keeps
// them).
struct RenderPrintSettings {
  std::string fontFace;                  // footer font (CP932); "MS Gothic" / "ＭＳ ゴシック" when empty
  int fontSize = 12;                     // footer font size; 12 when the face was empty
  int margins[4] = {10, 10, 10, 10};     // left, right, top, bottom (mm)
  int printerOffsets[4] = {0, 0, 0, 0};  // unprintable widths of the printer (mm)
  bool printDate = true;                 // date and time in the footer
  bool onePage = false;                  // the picture scaled onto one page
};

// The pages of a picture (all sizes in screen pixels unless said).
struct RenderPrintLayout {
  int printerWidth = 0, printerHeight = 0;  // the printer's page (printer pixels)
  int pageWidth = 0, pageHeight = 0;        // the printer's page in screen pixels
  int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  int printableWidth = 0, printableHeight = 0;
  int imageWidth = 0, imageHeight = 0;
  int pagesAcross = 1, pagesDown = 1;
  int pageCount = 1;  // 1 with onePage, else across x down
  bool onePage = false;
};
RenderPrintLayout PlanRenderPrint(int imageWidth, int imageHeight, int screenDpiX, int screenDpiY, int printerDpiX,
                                  int printerDpiY, int printerWidth, int printerHeight,
                                  const RenderPrintSettings& settings);

// What page `page` (from 1) draws: the part of the picture (source) and
// where it goes, relative to the printable area's corner (destination,
// screen pixels). False for a page beyond the layout.
struct RenderPrintTile {
  int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
  double destWidth = 0, destHeight = 0;
};
bool RenderPrintPageTile(const RenderPrintLayout& layout, int page, RenderPrintTile* tile);

// The footer's font: its face (the settings' or the default one) and its
// height in screen pixels on the page.
std::string RenderPrintFontFace(const RenderPrintSettings& settings);
int RenderPrintFontSize(const RenderPrintSettings& settings);
int RenderPrintFontHeight(const RenderPrintSettings& settings, const RenderPrintLayout& layout);
// The page-number text of a page ("Page:%d / %d"); empty with onePage.
std::string RenderPrintPageText(const RenderPrintLayout& layout, int page);

// The settings as the user left them (Ini "Render3DPrintOnePage",
// "Render3DPrintDate", "Render3DPrintMarginLeft" / "Right" / "Top" /
// "Bottom" in mm, "Render3DPrintFont", "Render3DPrintFontSize"); a value
// missing or out of range keeps the default.
RenderPrintSettings LoadRenderPrintSettings();
void SaveRenderPrintSettings(const RenderPrintSettings& settings);
