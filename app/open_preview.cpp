/*
 * Reads the PNG thumbnail stored in a drawing file and shows it inside Qt's file dialog. The
 * dialog's currentChanged signal drives ShowFile, which converts the path to CP932, loads the
 * image and sets or clears the label. A failed read or decode becomes a null QImage, so the label
 * goes blank instead of keeping the previous file's picture.
 */
#include "app/open_preview.h"

#include <QFileDialog>
#include <QGridLayout>

#include "document/drawing_file.h"
#include "platform/text.h"

namespace {

// The program's paths are CP932; the dialog's are Unicode.
std::string ProgramPath(const QString& path) { return Utf8ToSjis(path.toUtf8().toStdString()); }

}  // namespace

QImage DrawingThumbnailImage(const std::string& path) {
  DrawingTrailer trailer;
  // A thumbnailPos of 0 means the drawing carries no thumbnail.
  if (!ReadDrawingTrailer(path.c_str(), &trailer) || trailer.thumbnailPos == 0) return QImage();
  const std::string png = ReadDrawingThumbnail(path.c_str(), trailer);
  if (png.empty()) return QImage();
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
    return QImage();
  return image;
}

ThumbnailPreview::ThumbnailPreview(QWidget* parent) : QLabel(parent) {
  // One extra pixel on each side holds the box frame, so a thumbnail kThumbnailPixels square is
  // not cut.
  setFixedSize(kThumbnailPixels + 2, kThumbnailPixels + 2);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Box);
}

void ThumbnailPreview::ShowFile(const QString& path) {
  const QImage image = path.isEmpty() ? QImage() : DrawingThumbnailImage(ProgramPath(path));
  if (image.isNull())
    clear();
  else
    setPixmap(QPixmap::fromImage(image));
}

ThumbnailPreview* AttachThumbnailPreview(QFileDialog* dialog) {
  if (!dialog) return nullptr;
  // Must precede layout(): Qt builds the grid of its own widgets only for a non-native dialog.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  if (!grid) return nullptr;
  auto* preview = new ThumbnailPreview(dialog);
  // Beside the file list, over the rows it takes.
  grid->addWidget(preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
  QObject::connect(dialog, &QFileDialog::currentChanged, preview, &ThumbnailPreview::ShowFile);
  return preview;
}

QString ChooseFileWithPreview(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
  // On the stack, so the preview, its child, goes with it on return.
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  (void)AttachThumbnailPreview(&dialog);  // without it the dialog still opens files
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}
