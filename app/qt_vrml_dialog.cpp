/*
 * Asks for the options of a VRML export and hands them back to the export command.
 * InstallQtVrmlDialog registers a callback that builds the dialog from the caller's options, runs
 * it, and overwrites those options only after OK. The widgets hold the edited values in between,
 * and Options turns them back into a VrmlExportOptions. WithExtension is shared by Browse, accept
 * and Options, so the name that is checked is the name that is returned.
 */
#include "app/qt_vrml_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/qt_main_frame.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

QString VrmlText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

// Range and decimals are set before the value because setValue clamps and rounds to them: with the
// default two decimals a scale of 0.0125 could not be held, while the four used for the text scale
// keep it.
QDoubleSpinBox* VrmlDoubleBox(QWidget* parent, double low, double high, int decimals, double value) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setDecimals(decimals);
  box->setValue(value);
  return box;
}

QSpinBox* VrmlIntBox(QWidget* parent, int low, int high, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

// The export options keep their flags as ints: any nonzero value ticks the box, and Options writes
// back exactly 1 or 0.
QCheckBox* VrmlCheck(QWidget* parent, const QString& text, int value) {
  auto* box = new QCheckBox(text, parent);
  box->setChecked(value != 0);
  return box;
}

// The file name as typed, with ".wrl" when it has no extension.
QString WithExtension(const QString& name) {
  const QString trimmed = name.trimmed();
  // "plan" becomes "plan.wrl", while "plan.txt" stays as typed and is left for accept to refuse.
  // An empty name stays empty, so that it does not turn into a file called just ".wrl".
  if (trimmed.isEmpty() || !QFileInfo(trimmed).suffix().isEmpty()) return trimmed;
  return trimmed + ".wrl";
}

}  // namespace

VrmlExportDialog::VrmlExportDialog(QWidget* parent, const VrmlExportOptions& options)
    : QDialog(parent), m_options(options) {
  setObjectName("VrmlExportDialog");
  setWindowTitle(VrmlText("VRML書き出し", "VRML export"));
  auto* layout = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout();
  m_file = new QLineEdit(FromProgramText(options.path), this);
  m_browse = new QPushButton(VrmlText("参照...", "Browse..."), this);
  fileRow->addWidget(m_file, 1);
  fileRow->addWidget(m_browse);
  auto* fileForm = new QFormLayout();
  fileForm->addRow(VrmlText("ファイル名", "File name"), fileRow);
  layout->addLayout(fileForm);
  connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });

  auto* shape = new QGroupBox(VrmlText("形状", "Shapes"), this);
  auto* shapeForm = new QFormLayout(shape);
  m_pitch = VrmlDoubleBox(shape, 0.0, 100000.0, 2, options.dividePitch);
  // Both division boxes start at 3, so no smaller count can be entered. Nothing links the two
  // while they are edited; Options puts them in order.
  m_divMin = VrmlIntBox(shape, 3, 1000, options.divideMin);
  m_divMax = VrmlIntBox(shape, 3, 1000, options.divideMax);
  m_textScale = VrmlDoubleBox(shape, 0.0, 1000.0, 4, options.textScale);
  m_transparency = VrmlDoubleBox(shape, 0.0, 1.0, 2, options.transparentRate);
  shapeForm->addRow(VrmlText("分割ピッチ", "Division pitch"), m_pitch);
  shapeForm->addRow(VrmlText("最小分割数", "Least divisions"), m_divMin);
  shapeForm->addRow(VrmlText("最大分割数", "Most divisions"), m_divMax);
  shapeForm->addRow(VrmlText("文字の倍率", "Text scale"), m_textScale);
  shapeForm->addRow(VrmlText("半透明の透過率", "Transparency"), m_transparency);
  layout->addWidget(shape);

  auto* output = new QGroupBox(VrmlText("出力", "Output"), this);
  auto* outputLayout = new QVBoxLayout(output);
  m_lines = VrmlCheck(output, VrmlText("線を出力する", "Lines"), options.outputLine);
  m_texts2D = VrmlCheck(output, VrmlText("2D文字を出力する", "2D texts"), options.outputText2D);
  m_texts3D = VrmlCheck(output, VrmlText("3D文字を出力する", "3D texts"), options.outputText3D);
  m_measures = VrmlCheck(output, VrmlText("寸法を出力する", "Measures"), options.outputMeasure);
  m_open = VrmlCheck(output, VrmlText("書き出し後にファイルを開く", "Open the file after writing"),
                     options.openAfterWriting);
  for (QCheckBox* box : {m_lines, m_texts2D, m_texts3D, m_measures, m_open}) outputLayout->addWidget(box);
  layout->addWidget(output);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void VrmlExportDialog::Browse() {
  const QString chosen = QFileDialog::getSaveFileName(this, VrmlText("VRML書き出し", "VRML export"), m_file->text(),
                                                      VrmlText("VRMLファイル (*.wrl)", "VRML files (*.wrl)"));
  // A cancelled chooser returns an empty string and leaves the typed name alone.
  if (!chosen.isEmpty()) m_file->setText(WithExtension(chosen));
}

VrmlExportOptions VrmlExportDialog::Options() const {
  // Starting from the options given to the constructor keeps the value of any field that has no
  // widget here.
  VrmlExportOptions options = m_options;
  options.path = Utf8ToSjis(WithExtension(m_file->text()).toStdString());
  options.dividePitch = m_pitch->value();
  options.divideMin = m_divMin->value();
  // The most divisions can't end up below the least: with 24 as least and 12 as most, both are
  // returned as 24.
  options.divideMax = std::max(m_divMin->value(), m_divMax->value());
  options.textScale = m_textScale->value();
  options.transparentRate = m_transparency->value();
  options.outputLine = m_lines->isChecked() ? 1 : 0;
  options.outputText2D = m_texts2D->isChecked() ? 1 : 0;
  options.outputText3D = m_texts3D->isChecked() ? 1 : 0;
  options.outputMeasure = m_measures->isChecked() ? 1 : 0;
  options.openAfterWriting = m_open->isChecked() ? 1 : 0;
  return options;
}

void VrmlExportDialog::accept() {
  // A file that is no ".wrl" cannot be written by the export: the dialog
  // stays so that the name can be put right.
  const QString name = WithExtension(m_file->text());
  // Upper or lower case does not matter, so "plan.WRL" passes. The name is tested with its
  // extension already added, so a bare "plan" passes too, and only an empty name or another
  // extension is refused.
  if (name.isEmpty() || QFileInfo(name).suffix().compare("wrl", Qt::CaseInsensitive) != 0) {
    MBErrorO(JpEn("VRML書き出し", "VRML export"), JpEn("書き出し先のファイル名の拡張子は \".wrl\" にしてください。",
                                                       "The file to write must have the extension \".wrl\"."));
    return;
  }
  QDialog::accept();
}

void InstallQtVrmlDialog(QWidget* parent) {
  // The callback can outlive the parent widget. QPointer turns null when the widget is destroyed,
  // and the dialog then opens without a parent instead of using a dangling pointer.
  QPointer<QWidget> owner(parent);
  SetVrmlOptionsDialog([owner](VrmlExportOptions& options) {
    VrmlExportDialog dialog(owner.data(), options);
    // On cancel the caller's options stay untouched, and false tells it that they were not
    // confirmed.
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Options();
    return true;
  });
}
