/*
 * Builds the two settings dialogs of the 3D view from Qt widgets and moves values between those
 * widgets and the program-wide shading, camera and light settings. The constructors copy the
 * current settings into the widgets. The shading dialog writes back in accept, after its range
 * checks pass, so Cancel leaves the settings as they were. The light dialog writes on each change
 * of a control and then calls its callback. The widgets are children of their dialog, so Qt
 * deletes them with it.
 */
#include "app/qt_render_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/qt_main_frame.h"
#include "app/render_commands.h"
#include "document/shading_settings.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "render3d/render_property.h"

namespace {

QString Text(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

// The value goes in last, because setValue clamps and rounds to the range and decimals set by
// then. A stored length of 12.34 with one decimal shows as 12.3, and OK then stores 12.3.
QDoubleSpinBox* DoubleBox(QWidget* parent, double low, double high, int decimals, double value) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setDecimals(decimals);
  box->setValue(value);
  return box;
}

// A value outside the range is clamped as it is shown: with the range 1..180 a stored 0 appears as
// 1, and OK stores that 1.
QSpinBox* IntBox(QWidget* parent, int low, int high, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

// Any nonzero value shows as checked, and accept writes plain 1 or 0 back, so a stored 2 becomes 1
// on OK.
QCheckBox* Check(QWidget* parent, const QString& text, int value) {
  auto* box = new QCheckBox(text, parent);
  box->setChecked(value != 0);
  return box;
}

// Qt clamps the value to 0..255, so a stored 300 puts the slider at 255.
QSlider* Slider(QWidget* parent, int value) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, 255);
  slider->setValue(value);
  return slider;
}

}  // namespace

// Reads the settings once, at construction; a change made elsewhere while the dialog is open does
// not show and is overwritten on OK.
RenderPropertyDialog::RenderPropertyDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("RenderPropertyDialog");
  setWindowTitle(Text("シェーディングの設定", "Shading"));
  auto* layout = new QVBoxLayout(this);

  auto* shape = new QGroupBox(Text("形状", "Shapes"), this);
  auto* shapeForm = new QFormLayout(shape);
  const ShadingSettings& settings = ProgramShadingSettings();
  m_divlen = DoubleBox(this, 0.1, 100000.0, 1, settings.division.chordLength);
  m_divMin = IntBox(this, 1, 180, settings.division.minSegments);
  m_divMax = IntBox(this, 1, 180, settings.division.maxSegments);
  m_scale = DoubleBox(this, 0.0, 100000.0, 2, settings.scale);
  shapeForm->addRow(Text("分割長さ", "Division length"), m_divlen);
  shapeForm->addRow(Text("最小分割数", "Fewest divisions"), m_divMin);
  shapeForm->addRow(Text("最大分割数", "Most divisions"), m_divMax);
  shapeForm->addRow(Text("表示スケール", "Display scale"), m_scale);
  layout->addWidget(shape);

  auto* look = new QGroupBox(Text("表示", "Display"), this);
  auto* lookForm = new QFormLayout(look);
  m_alpha = IntBox(this, 0, 255, settings.alpha);
  m_edgeLine = new QComboBox(this);
  // The position in this list is the stored value: 0 none, 1 translucent layers only, 2 all.
  // accept stores currentIndex as it is, so a new entry belongs at the end, or the meaning of
  // stored values shifts.
  m_edgeLine->addItems(
      {Text("なし", "None"), Text("半透明レイヤーのみ", "Translucent layers only"), Text("すべて", "All")});
  m_edgeLine->setCurrentIndex(RenderProperty::s_nDrawEdgeLine);
  m_edgeLineColor =
      Check(this, Text("エッジラインを色で描く", "Coloured edge lines"), RenderProperty::s_nEdgeLineColor);
  m_antiAliasing = Check(this, Text("アンチエイリアス", "Anti-aliasing"), RenderProperty::s_bEnableAntiAliasing);
  m_centerMark = Check(this, Text("中心マーク", "Centre mark"), RenderProperty::s_bDrawCenterMark);
  m_simple = Check(this, Text("操作中は簡易表示", "Simple display while moving"), RenderProperty::s_bSimpleEnable);
  lookForm->addRow(Text("半透明の透過度 (255:不透明)", "Translucency (255: opaque)"), m_alpha);
  lookForm->addRow(Text("エッジライン", "Edge lines"), m_edgeLine);
  lookForm->addRow(m_edgeLineColor);
  lookForm->addRow(m_antiAliasing);
  lookForm->addRow(m_centerMark);
  lookForm->addRow(m_simple);
  layout->addWidget(look);

  auto* camera = new QGroupBox(Text("カメラ", "Camera"), this);
  auto* cameraForm = new QFormLayout(camera);
  // The limits keep the angle away from 0 and 180 degrees, where a perspective projection breaks
  // down.
  m_fovY = DoubleBox(this, 1.0, 179.0, 1, RenderViewProperty::s_fFovY);
  // The near clip has three decimals and the far clip one, so the near plane can be set as close
  // as 0.001.
  m_zNear = DoubleBox(this, 0.001, 1.0e9, 3, RenderViewProperty::s_fZN);
  m_zFar = DoubleBox(this, 0.001, 1.0e9, 1, RenderViewProperty::s_fZF);
  m_fixedCheck =
      Check(this, Text("固定チェック操作", "Fixed check operation"), RenderViewProperty::s_bFixedCheckOperation);
  cameraForm->addRow(Text("視野角 (度)", "Field of view (degrees)"), m_fovY);
  cameraForm->addRow(Text("前方クリップ", "Near clip"), m_zNear);
  cameraForm->addRow(Text("後方クリップ", "Far clip"), m_zFar);
  cameraForm->addRow(m_fixedCheck);
  layout->addWidget(camera);

  // A request for this one run and not a setting: it starts clear each time and accept does not
  // store it. The opener asks for it through RemakeLabels.
  m_remakeLabels = Check(this, Text("ラベルを作り直す", "Make the labels again"), 0);
  layout->addWidget(m_remakeLabels);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept is virtual, so the OK button reaches the override below with its checks, although the
  // base class is named here.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Reads the check box itself, so it can still be asked after the dialog has closed, as long as the
// dialog object exists.
bool RenderPropertyDialog::RemakeLabels() const { return m_remakeLabels->isChecked(); }

// Runs both checks before the first write, so a refusal leaves the settings untouched and the
// dialog open. The base accept, which closes the dialog with the Accepted result, comes last.
void RenderPropertyDialog::accept() {
  // Settings that cannot work together stay in the dialog with a word why.
  if (m_divMax->value() < m_divMin->value()) {
    // Equal counts pass: 8 and 8 fix the number of divisions, while 8 and 7 end up here.
    MBErrorO(JpEn("シェーディングの設定", "Shading"),
             JpEn("最大分割数は最小分割数以上にしてください。", "The most divisions must not be below the fewest."));
    return;
  }
  // Equal distances are refused too, since near 10 and far 10 would leave no depth range between
  // the planes.
  if (!(m_zNear->value() < m_zFar->value())) {
    MBErrorO(JpEn("シェーディングの設定", "Shading"),
             JpEn("後方クリップは前方クリップより大きくしてください。", "The far clip must lie beyond the near clip."));
    return;
  }
  ShadingSettings& settings = ProgramShadingSettings();
  settings.division.chordLength = m_divlen->value();
  settings.division.minSegments = m_divMin->value();
  settings.division.maxSegments = m_divMax->value();
  settings.scale = m_scale->value();
  settings.alpha = m_alpha->value();
  RenderProperty::s_nDrawEdgeLine = m_edgeLine->currentIndex();
  RenderProperty::s_nEdgeLineColor = m_edgeLineColor->isChecked() ? 1 : 0;
  RenderProperty::s_bEnableAntiAliasing = m_antiAliasing->isChecked() ? 1 : 0;
  RenderProperty::s_bDrawCenterMark = m_centerMark->isChecked() ? 1 : 0;
  RenderProperty::s_bSimpleEnable = m_simple->isChecked() ? 1 : 0;
  // The camera statics are floats, so the values lose precision beyond about seven significant
  // digits.
  RenderViewProperty::s_fFovY = static_cast<float>(m_fovY->value());
  RenderViewProperty::s_fZN = static_cast<float>(m_zNear->value());
  RenderViewProperty::s_fZF = static_cast<float>(m_zFar->value());
  RenderViewProperty::s_bFixedCheckOperation = m_fixedCheck->isChecked() ? 1 : 0;
  QDialog::accept();
}

RenderLightDialog::RenderLightDialog(QWidget* parent, std::function<void()> onChange)
    : QDialog(parent), m_onChange(std::move(onChange)) {
  setObjectName("RenderLightDialog");
  setWindowTitle(Text("ライトの設定", "Light"));
  auto* form = new QFormLayout(this);
  m_type = new QComboBox(this);
  m_type->addItems({Text("視点の点光源", "Point light at the eye"), Text("平行光源", "Directional light")});
  // Anything but 0 shows as directional, and the next change of any control stores it as 1.
  m_type->setCurrentIndex(RenderLightProperty::s_nType == 0 ? 0 : 1);
  m_ambient = Slider(this, RenderLightProperty::s_nAmbient);
  m_diffuse = Slider(this, RenderLightProperty::s_nDiffuse);
  m_specular = Slider(this, RenderLightProperty::s_nSpecular);
  m_specularPower = Slider(this, RenderLightProperty::s_nSpecularPower);
  form->addRow(Text("光源", "Light"), m_type);
  form->addRow(Text("環境光", "Ambient"), m_ambient);
  form->addRow(Text("拡散光", "Diffuse"), m_diffuse);
  form->addRow(Text("鏡面光", "Specular"), m_specular);
  form->addRow(Text("鏡面の鋭さ", "Specular power"), m_specularPower);
  // Connected after the initial values are set, so building the dialog neither writes the statics
  // nor calls onChange.
  connect(m_type, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
  // A slider sends valueChanged for the steps of a drag as well, so the callback may run many
  // times before the handle is let go.
  for (QSlider* slider : {m_ambient, m_diffuse, m_specular, m_specularPower})
    connect(slider, &QSlider::valueChanged, this, [this] { Apply(); });
}

// Writes the five values together, whichever control changed, and only then calls back, so the
// callback sees a complete set. An empty callback is allowed.
void RenderLightDialog::Apply() {
  RenderLightProperty::s_nType = m_type->currentIndex();
  RenderLightProperty::s_nAmbient = m_ambient->value();
  RenderLightProperty::s_nDiffuse = m_diffuse->value();
  RenderLightProperty::s_nSpecular = m_specular->value();
  RenderLightProperty::s_nSpecularPower = m_specularPower->value();
  if (m_onChange) m_onChange();
}
