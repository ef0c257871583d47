/*
 * Lets the user edit the current video settings and puts them into use on OK. The constructor
 * fills the widgets from CurrentVideoSettings, Shown gathers them into a new VideoSettings, and
 * accept has that value checked before applying it, so opening or cancelling the dialog changes no
 * setting. Text passes between Qt and the program's own encoding through the two helpers at the
 * top. RunVideoSettingsDialog wraps this in one modal call.
 */
#include "app/qt_video_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/qt_main_frame.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "render3d/video_writer.h"

namespace {

QString VideoSettingsText(const char* japanese, const char* english) {
  return FromProgramText(JpEn(japanese, english));
}

std::string VideoSettingsProgramText(const QString& text) { return Utf8ToSjis(text.toUtf8().toStdString()); }

}  // namespace

QtVideoSettingsDialog::QtVideoSettingsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("VideoSettingsDialog");
  setWindowTitle(VideoSettingsText("動画の設定", "Video Settings"));
  const VideoSettings current = CurrentVideoSettings();
  auto* form = new QFormLayout;
  m_compressor = new QComboBox(this);
  m_compressor->setObjectName("compressor");
  // The items are added in table order with none skipped, so a combo index is also a table index;
  // Shown returns it as the compressor.
  for (const VideoCompressorInfo& info : RenderVideoFileProperty::s_pCompressor_info)
    m_compressor->addItem(QString::fromStdString(info.name));
  m_compressor->setCurrentIndex(current.compressor);
  form->addRow(VideoSettingsText("圧縮方式", "Compressor"), m_compressor);
  m_interval = new QSpinBox(this);
  m_interval->setObjectName("interval");
  // The range must come before the value: a new QSpinBox stops at 99 and setValue clamps, so an
  // interval of 200 would turn into 99.
  m_interval->setRange(kVideoFrameMsMin, kVideoFrameMsMax);
  m_interval->setSuffix(" ms");
  m_interval->setValue(current.frameMs);
  form->addRow(VideoSettingsText("フレーム間隔", "Frame interval"), m_interval);
  m_ask =
      new QCheckBox(VideoSettingsText("録画のたびにファイルを指定する", "Ask for the file of each recording"), this);
  m_ask->setObjectName("askFile");
  m_ask->setChecked(current.askFile);
  form->addRow(m_ask);
  m_folder = new QLineEdit(FromProgramText(current.folder), this);
  m_folder->setObjectName("folder");
  auto* browse = new QPushButton(VideoSettingsText("参照...", "Browse..."), this);
  auto* row = new QHBoxLayout;
  row->addWidget(m_folder);
  row->addWidget(browse);
  form->addRow(VideoSettingsText("保存先フォルダ", "Folder"), row);
  m_name = new QLineEdit(FromProgramText(current.fileName), this);
  m_name->setObjectName("fileName");
  form->addRow(VideoSettingsText("ファイル名", "File name"), m_name);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, VideoSettingsText("保存先フォルダ", "Folder"),
                                                             m_folder->text(), QFileDialog::DontUseNativeDialog);
    // A cancelled chooser returns an empty string, and the folder typed so far stays.
    if (!chosen.isEmpty()) m_folder->setText(chosen);
  });
  connect(m_ask, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // QDialog::accept is virtual, so OK runs the override below with its check, not the base version
  // directly.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The check box got its state before toggled was connected, so the first enabling has to be done
  // by hand.
  UpdateEnabled();
}

void QtVideoSettingsDialog::UpdateEnabled() {
  // The default file is used only when recordings do not ask.
  m_folder->setEnabled(!m_ask->isChecked());
  m_name->setEnabled(!m_ask->isChecked());
}

VideoSettings QtVideoSettingsDialog::Shown() const {
  VideoSettings settings;
  settings.compressor = m_compressor->currentIndex();
  settings.frameMs = m_interval->value();
  settings.askFile = m_ask->isChecked();
  // The folder and name are read even while their fields are disabled, so ticking the check box
  // does not lose them.
  settings.folder = VideoSettingsProgramText(m_folder->text().trimmed());
  settings.fileName = VideoSettingsProgramText(m_name->text().trimmed());
  return settings;
}

void QtVideoSettingsDialog::accept() {
  const VideoSettings settings = Shown();
  const std::string problem = CheckVideoSettings(settings);
  if (!problem.empty()) {
    MBWarningO(JpEn("動画の設定", "Video Settings"), problem.c_str());
    // Returning without QDialog::accept keeps exec running, with the user's entries still in the
    // widgets.
    return;
  }
  ApplyVideoSettings(settings);
  QDialog::accept();
}

bool RunVideoSettingsDialog(QWidget* parent) {
  QtVideoSettingsDialog dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}
