#pragma once
// The open dialog's preview: the thumbnail a drawing file carries, shown
// beside the file list for the file the user points at.
#include <QImage>
#include <QLabel>
#include <QString>
#include <string>

class QFileDialog;
class QWidget;

// The thumbnail of a drawing file (a program path) as an image; a null
// image when the file has none or it does not decode.
QImage DrawingThumbnailImage(const std::string& path);

// A label that shows the thumbnail of the file it is told of, and nothing
// for a file without one.
class ThumbnailPreview : public QLabel {
 public:
  explicit ThumbnailPreview(QWidget* parent = nullptr);
  // `path` as the file dialog names it.
  void ShowFile(const QString& path);
};

// Puts a ThumbnailPreview beside the list of a dialog that does not use
// the window system's own dialog (the preview needs the widgets), fed as
// the current file changes; answers it (owned by the dialog), or null when
// the dialog has no layout to take it.
ThumbnailPreview* AttachThumbnailPreview(QFileDialog* dialog);

// Asks for a file to open, with the preview; an empty string when the user
// cancelled.
QString ChooseFileWithPreview(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
