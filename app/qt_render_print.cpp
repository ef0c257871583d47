#include "app/qt_render_print.h"

#include <unistd.h>

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <system_error>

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
    if (QFontInfo(font).family().compare(QString::fromStdString(candidate), Qt::CaseInsensitive) == 0)
      return QString::fromStdString(candidate);
  }
  return name;
}

}  // namespace

bool PrintRenderViewToPdf(CRenderWndD3D& window, int screenDpiX, int screenDpiY, const std::string& path,
                          const RenderPrintSettings& settings, int* pages) {
  if (pages) *pages = 0;
  RenderImage picture;
  if (!window.CaptureClient(&picture)) return false;
  const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
  // The pages go to a file of their own beside the target, which takes its
  // name only once written whole.
  const std::string partial = path + "." + std::to_string(::getpid()) + ".part";
  struct PartialPrint {
    const std::string& name;
    bool kept = false;
    ~PartialPrint() {
      std::error_code ignored;
      if (!kept) std::filesystem::remove(name, ignored);
    }
  } pending{partial};
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(partial));
  if (!printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0))))
    return false;
  printer.setFullPage(true);
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const RenderPrintLayout layout =
      PlanRenderPrint(picture.width, picture.height, screenDpiX, screenDpiY, printer.logicalDpiX(),
                      printer.logicalDpiY(), paper.width(), paper.height(), settings);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QFont font(RenderPrintFamily(RenderPrintFontFace(settings)));
  font.setPixelSize(std::max(1, RenderPrintFontHeight(settings, layout)));
  font.setWeight(QFont::Normal);
  const QString date = QDateTime::currentDateTime().toString("yyyy/MM/dd HH:mm:ss");
  for (int page = 1; page <= layout.pageCount; ++page) {
    if (page > 1 && !printer.newPage()) return false;
    // One logical unit is one screen pixel; (0, 0) is the printable
    // area's corner.
    painter.setViewport(0, 0, layout.printerWidth, layout.printerHeight);
    painter.setWindow(-layout.marginLeft, -layout.marginTop, layout.pageWidth, layout.pageHeight);
    RenderPrintTile tile;
    if (RenderPrintPageTile(layout, page, &tile)) {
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
    const int baseline = layout.pageHeight - textHeight - 2 + textHeight * 4 / 5;
    const std::string number = RenderPrintPageText(layout, page);
    if (!number.empty()) {
      const QString text = QString::fromStdString(number);
      const int width = static_cast<int>(metrics.horizontalAdvance(text) + 0.5);
      painter.drawText(layout.pageWidth - width - 2, baseline, text);
    }
    if (settings.printDate) painter.drawText(2, baseline, date);
  }
  if (!painter.end()) return false;
  if (pages) *pages = layout.pageCount;
  std::error_code failed;
  std::filesystem::rename(partial, path, failed);
  pending.kept = !failed;
  return !failed;
}
