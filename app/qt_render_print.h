#pragma once
// Printing a drawing window's 3D face: the picture it shows, captured once,
// laid on the pages of a PDF printer as render3d/render_print_layout.h
// says (tiles 1:1 in screen pixels, or scaled onto one page), with the
// page number and the date in the footer.
#include <string>

#include "render3d/render_print_layout.h"

class CRenderWndD3D;
class QWidget;

// The print settings of the 3D face (one page, date, margins, footer
// font); false when cancelled.
bool RunRenderPrintSettingsDialog(QWidget* parent, RenderPrintSettings* settings);

// A file printed beside its target (a file system path, UTF-8) under a
// name of its own, which takes the target's name only at Commit: a print
// that fails or is given up leaves an older file of that name as it was.
class PartialPrintFile {
 public:
  explicit PartialPrintFile(std::string target);
  ~PartialPrintFile();  // removes the partial file unless committed
  PartialPrintFile(const PartialPrintFile&) = delete;
  PartialPrintFile& operator=(const PartialPrintFile&) = delete;
  // Where the printer writes.
  const std::string& Path() const { return partial_; }
  // Renames the written file over the target.
  bool Commit();

 private:
  std::string target_;
  std::string partial_;
  bool committed_ = false;
};

// Prints into a PDF file of A4 landscape pages (written beside `path`
// under a name of its own and renamed once whole). `screenDpiX/Y`: the
// screen's resolution the picture was shown at. The number of pages
// printed goes to `pages` (may be null). False when the picture could not
// be captured or the file could not be made.
bool PrintRenderViewToPdf(CRenderWndD3D& window, int screenDpiX, int screenDpiY, const std::string& path,
                          const RenderPrintSettings& settings, int* pages);
