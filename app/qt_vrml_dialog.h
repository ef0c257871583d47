#pragma once
// The options dialog of the VRML export: the file to write (with a file
// chooser), the division of curved solids, the text scale, the
// transparency of translucent layers, what is written and whether the file
// is opened afterwards.
#include <QDialog>

#include "app/tool_commands.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class VrmlExportDialog : public QDialog {
 public:
  VrmlExportDialog(QWidget* parent, const VrmlExportOptions& options);

  // The options as the dialog holds them (the file name with ".wrl" added
  // when it has no extension).
  VrmlExportOptions Options() const;

  void accept() override;

  // The widgets, for tests.
  QLineEdit* FileName() const { return m_file; }
  QPushButton* BrowseButton() const { return m_browse; }
  QCheckBox* OutputLine() const { return m_lines; }
  QDoubleSpinBox* DividePitch() const { return m_pitch; }

 private:
  void Browse();

  VrmlExportOptions m_options;
  QLineEdit* m_file;
  QPushButton* m_browse;
  QDoubleSpinBox* m_pitch;
  QSpinBox* m_divMin;
  QSpinBox* m_divMax;
  QDoubleSpinBox* m_textScale;
  QDoubleSpinBox* m_transparency;
  QCheckBox* m_lines;
  QCheckBox* m_texts2D;
  QCheckBox* m_texts3D;
  QCheckBox* m_measures;
  QCheckBox* m_open;
};

// Installs the dialog for the export command, over `parent`.
void InstallQtVrmlDialog(QWidget* parent);
