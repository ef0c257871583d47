#pragma once
// The video settings dialog of the 3D view's recording: the compressor
// (Motion JPEG or MPEG-4 through FFmpeg), the frame interval in
// milliseconds, and whether each recording asks for its file or goes to
// a default folder and name. OK takes them into use and stores them
// (render3d/video_settings.h); settings that cannot be used are refused
// with a message and the dialog stays.
#include <QDialog>

#include "render3d/video_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class QtVideoSettingsDialog : public QDialog {
 public:
  explicit QtVideoSettingsDialog(QWidget* parent);
  // The settings as the dialog shows them.
  VideoSettings Shown() const;
  void accept() override;

 private:
  void UpdateEnabled();
  QComboBox* m_compressor = nullptr;
  QSpinBox* m_interval = nullptr;
  QCheckBox* m_ask = nullptr;
  QLineEdit* m_folder = nullptr;
  QLineEdit* m_name = nullptr;
};

// Runs the dialog; true when the settings were taken.
bool RunVideoSettingsDialog(QWidget* parent);
