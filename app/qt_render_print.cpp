/*
 * Prints the picture of a 3D window into a PDF and runs the dialog for the print settings. The
 * picture is captured once; PlanRenderPrint works out the pages, and for each page the loop draws
 * the tile RenderPrintPageTile gives and then the footer. The printer writes to the path of a
 * PartialPrintFile, and the painter must end before Commit renames that file. A return before the
 * commit leaves the removal of the unfinished file to the destructor.
 */
#include "app/qt_render_print.h"

#include <unistd.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/qt_main_frame.h"
#include "canvas2d/face_aliases.h"
#include "platform/text.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd_d3d.h"

namespace {

// The footer's family: the face itself when installed, else the family the
// alias table gives for it.
QString RenderPrintFamily(const std::string& face) {
  const QString name = FromProgramText(face);
  for (const std::string& candidate : FontAliasCandidates(name.toUtf8().toStdString())) {
    const QFont font(QString::fromStdString(candidate));
    // Qt silently substitutes another family for one that is not installed. QFontInfo tells the
    // family really used, so a candidate counts as installed only when its own name comes back,
    // ignoring case.
    if (QFontInfo(font).family().compare(QString::fromStdString(candidate), Qt::CaseInsensitive) == 0)
      return QString::fromStdString(candidate);
  }
  // With no candidate installed the name goes back as asked, and Qt chooses the substitute.
  return name;
}

QString RenderPrintText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

}  // namespace

// The settings are both input and output: they fill the widgets and are written only after OK, so
// a cancelled dialog leaves them unchanged.
bool RunRenderPrintSettingsDialog(QWidget* parent, RenderPrintSettings* settings) {
  QDialog dialog(parent);
  dialog.setObjectName("RenderPrintSettings");
  dialog.setWindowTitle(RenderPrintText("印刷の設定", "Print Settings"));
  auto* form = new QFormLayout;
  auto* onePage = new QCheckBox(RenderPrintText("１ページに収める", "Fit on one page"), &dialog);
  onePage->setObjectName("onePage");
  onePage->setChecked(settings->onePage);
  auto* date = new QCheckBox(RenderPrintText("日時を印刷する", "Print the date"), &dialog);
  date->setObjectName("printDate");
  date->setChecked(settings->printDate);
  form->addRow(onePage);
  form->addRow(date);
  // The rows follow the index order of settings->margins: left, right, top, bottom. Both loops
  // rely on it.
  const char* names[4][2] = {{"左余白 (mm)", "Left margin (mm)"},
                             {"右余白 (mm)", "Right margin (mm)"},
                             {"上余白 (mm)", "Top margin (mm)"},
                             {"下余白 (mm)", "Bottom margin (mm)"}};
  QSpinBox* margins[4];
  for (int i = 0; i < 4; ++i) {
    margins[i] = new QSpinBox(&dialog);
    margins[i]->setRange(0, 100);
    margins[i]->setValue(settings->margins[i]);
    form->addRow(RenderPrintText(names[i][0], names[i][1]), margins[i]);
  }
  auto* face = new QLineEdit(FromProgramText(settings->fontFace), &dialog);
  // The placeholder is a hint showing the face used for default settings. It is not part of
  // text(), so a field left blank stores an empty face.
  face->setPlaceholderText(FromProgramText(RenderPrintFontFace(RenderPrintSettings())));
  auto* size = new QSpinBox(&dialog);
  size->setRange(4, 200);
  size->setValue(settings->fontSize);
  form->addRow(RenderPrintText("フォント", "Font"), face);
  form->addRow(RenderPrintText("フォントサイズ", "Font size"), size);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings->onePage = onePage->isChecked();
  settings->printDate = date->isChecked();
  for (int i = 0; i < 4; ++i) settings->margins[i] = margins[i]->value();
  // Back to the program's encoding, the reverse of FromProgramText above.
  settings->fontFace = Utf8ToSjis(face->text().toUtf8().toStdString());
  settings->fontSize = size->value();
  return true;
}

// For "view.pdf" and process 1234 the partial file is "view.pdf.1234.part". It lies in the
// target's directory, so the rename stays within one directory, and the process number keeps two
// running programs apart. partial_ is built from target_, which must therefore stay declared
// before it.
PartialPrintFile::PartialPrintFile(std::string target)
    : target_(std::move(target)), partial_(target_ + "." + std::to_string(::getpid()) + ".part") {}

// The error code form of remove does not throw for a file system error, and a file that was never
// written is no error.
PartialPrintFile::~PartialPrintFile() {
  std::error_code ignored;
  if (!committed_) std::filesystem::remove(partial_, ignored);
}

// The rename replaces an existing target. If it fails, committed_ stays false and the destructor
// removes the partial file.
bool PartialPrintFile::Commit() {
  std::error_code failed;
  std::filesystem::rename(partial_, target_, failed);
  committed_ = !failed;
  return committed_;
}

bool PrintRenderViewToPdf(CRenderWndD3D& window, int screenDpiX, int screenDpiY, const std::string& path,
                          const RenderPrintSettings& settings, int* pages) {
  // Cleared first, so the caller reads 0 pages after a failure.
  if (pages) *pages = 0;
  RenderImage picture;
  if (!window.CaptureClient(&picture)) return false;
  // The image borrows the bytes of picture, which must outlive it. The row length is given because
  // QImage otherwise expects rows padded to four bytes: a width of 101 has rows of 303 bytes, not
  // 304.
  const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
  // Declared before the printer and the painter, so on an early return it is destroyed after them
  // and removes the file once they are finished with it.
  PartialPrintFile file(path);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.Path()));
  if (!printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0))))
    return false;
  // Puts the origin at the corner of the paper; the margins come from the layout alone.
  printer.setFullPage(true);
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const RenderPrintLayout layout =
      PlanRenderPrint(picture.width, picture.height, screenDpiX, screenDpiY, printer.logicalDpiX(),
                      printer.logicalDpiY(), paper.width(), paper.height(), settings);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QFont font(RenderPrintFamily(RenderPrintFontFace(settings)));
  // Qt accepts only pixel sizes above 0.
  font.setPixelSize(std::max(1, RenderPrintFontHeight(settings, layout)));
  font.setWeight(QFont::Normal);
  // Taken once, so the pages of one print carry the same time.
  const QString date = QDateTime::currentDateTime().toString("yyyy/MM/dd HH:mm:ss");
  for (int page = 1; page <= layout.pageCount; ++page) {
    // begin has already opened page 1, so three pages need two calls of newPage.
    if (page > 1 && !printer.newPage()) return false;
    // One logical unit is one screen pixel; (0, 0) is the printable
    // area's corner.
    painter.setViewport(0, 0, layout.printerWidth, layout.printerHeight);
    // The negative origin moves the drawing in by the margins: with a left margin of 40 units, x =
    // 0 lands 40 units from the page's left edge.
    painter.setWindow(-layout.marginLeft, -layout.marginTop, layout.pageWidth, layout.pageHeight);
    RenderPrintTile tile;
    // A page without a tile still gets its footer.
    if (RenderPrintPageTile(layout, page, &tile)) {
      // Smoothing is for the picture scaled onto one page; tiles keep their hard pixel edges.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, layout.onePage);
      painter.drawImage(QRectF(0, 0, tile.destWidth, tile.destHeight), image,
                        QRectF(tile.sourceX, tile.sourceY, tile.sourceWidth, tile.sourceHeight));
    }
    // The footer on the page's own corner.
    painter.setWindow(0, 0, layout.pageWidth, layout.pageHeight);
    painter.setFont(font);
    // A pixel size is a size in the painter's units (screen pixels).
    const QFontMetricsF metrics(font);
    const int textHeight = RenderPrintFontHeight(settings, layout);
    // drawText wants the baseline, taken here as four fifths of the text height below the text's
    // top. With a page height of 1000 and a text height of 20 the top is 978 and the baseline 994.
    const int baseline = layout.pageHeight - textHeight - 2 + textHeight * 4 / 5;
    const std::string number = RenderPrintPageText(layout, page);
    if (!number.empty()) {
      const QString text = QString::fromStdString(number);
      const int width = static_cast<int>(metrics.horizontalAdvance(text) + 0.5);
      painter.drawText(layout.pageWidth - width - 2, baseline, text);
    }
    if (settings.printDate) painter.drawText(2, baseline, date);
  }
  // Ending the painter finishes the PDF, so it must come before the rename.
  if (!painter.end()) return false;
  if (!file.Commit()) return false;
  if (pages) *pages = layout.pageCount;
  return true;
}
