/*
 * Shows the colour change bar as three radio buttons and a spin box. User choices are written
 * straight to the bar's members, and Refresh() copies those members back to the widgets. Detach()
 * drops the bar pointer, after which the handlers and Refresh() do nothing.
 */
#include "app/qt_change_color_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <typeindex>

#include "platform/color_palette.h"
#include "platform/text.h"
#include "tools/change_color_command.h"

namespace {
QString ChangeColorBarText(const char* jp, const char* en) { return QString::fromStdString(SjisToUtf8(JpEn(jp, en))); }
}  // namespace

QtChangeColorBarView::QtChangeColorBarView(UCmdBar_T_ChangeColor* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  m_modes = new QButtonGroup(this);
  // Each button's id is the mode value itself, so idClicked hands over just what m_nMode stores.
  const struct {
    int mode;
    const char* jp;
    const char* en;
  } modes[] = {
      {UCmdBar_T_ChangeColor::kPaint, "色を変更", "Change colour"},
      {UCmdBar_T_ChangeColor::kRestorePicked, "元の色に戻す", "Restore colour"},
      {UCmdBar_T_ChangeColor::kRestoreAll, "全て元の色に戻す", "Restore all colours"},
  };
  for (const auto& m : modes) {
    auto* button = new QRadioButton(ChangeColorBarText(m.jp, m.en), this);
    m_modes->addButton(button, m.mode);
    layout->addWidget(button);
  }
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(ChangeColorBarText("色番号", "Colour number"), this));
  m_color = new QSpinBox(this);
  m_color->setRange(0, kPaletteSize - 1);
  row->addWidget(m_color);
  layout->addLayout(row);
  connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) {
    if (m_bar) m_bar->m_nMode = mode;
  });
  // Unlike idClicked, valueChanged also fires when setValue in Refresh() changes the number. With
  // the box at 5 and m_nColorNo at -1, the box clamps to 0 and the bar gets 0.
  connect(m_color, &QSpinBox::valueChanged, this, [this](int value) {
    if (m_bar) m_bar->m_nColorNo = value;
  });
  Refresh();
}

void QtChangeColorBarView::Refresh() {
  if (!m_bar) return;
  // A mode without a button leaves the checked choice as it was.
  if (QAbstractButton* button = m_modes->button(m_bar->m_nMode)) button->setChecked(true);
  m_color->setValue(m_bar->m_nColorNo);
}

void QtChangeColorBarView::Detach() {
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void RegisterQtChangeColorBarView() {
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_ChangeColor)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           // A bar of another class gets no view.
                           auto* colour = dynamic_cast<UCmdBar_T_ChangeColor*>(bar);
                           return colour ? new QtChangeColorBarView(colour, command, parent) : nullptr;
                         });
}
