#pragma once
// The dialogs of the shading settings (modal) and of the light (modeless).
// Both edit the statics of RenderProperty, RenderViewProperty and
// RenderLightProperty; the commands that open them decide what the open
// drawings must do about a change (app/render_commands.h).
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QSlider;

class RenderPropertyDialog : public QDialog {
 public:
  explicit RenderPropertyDialog(QWidget* parent);
  // The user asked for the 3D labels to be made again.
  bool RemakeLabels() const;

  void accept() override;

 private:
  QDoubleSpinBox* m_divlen;
  QSpinBox* m_divMin;
  QSpinBox* m_divMax;
  QDoubleSpinBox* m_scale;
  QSpinBox* m_alpha;
  QComboBox* m_edgeLine;
  QCheckBox* m_edgeLineColor;
  QCheckBox* m_antiAliasing;
  QCheckBox* m_centerMark;
  QCheckBox* m_simple;
  QCheckBox* m_fixedCheck;
  QDoubleSpinBox* m_fovY;
  QDoubleSpinBox* m_zNear;
  QDoubleSpinBox* m_zFar;
  QCheckBox* m_remakeLabels;
};

// The light dialog: each change takes effect at once and is announced by
// `onChange` (the frame's redraw of every 3D view).
class RenderLightDialog : public QDialog {
 public:
  RenderLightDialog(QWidget* parent, std::function<void()> onChange);

 private:
  void Apply();

  std::function<void()> m_onChange;
  QComboBox* m_type;
  QSlider* m_ambient;
  QSlider* m_diffuse;
  QSlider* m_specular;
  QSlider* m_specularPower;
};
