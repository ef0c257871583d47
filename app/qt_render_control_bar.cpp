#include "app/qt_render_control_bar.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "document/database.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "render3d/render_property.h"

QtRenderControlBar::QtRenderControlBar(QWidget* parent, CNAROFrame& frame) : QWidget(parent), m_frame(&frame) {
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // In the 3D edition a drawing window goes with its 3D view: there the bar
  // offers no way back to a 2D face (as the view menu's item does not).
  if (GetSoftwareType() != 5) AddButton(kControlClose3D, "2D", "2D", false);
  AddButton(kControlRedraw, "再描画", "Redraw", false);
  // One button for both codes: checked while texts and 2D figures show.
  AddButton(kControlShowTexts, "字", "Text", true);
  AddButton(kControlLayerList, "レイヤー", "Layers", false);
  AddButton(kControlSimpleOn, "簡易", "Simple", true);
  AddButton(kControlCopyScreenshot, "コピー", "Copy", false);
  AddButton(kControlSaveScreenshot, "画像保存", "Save Image", false);
  layout->addStretch(1);
  if (GetSoftwareType() == 5) {
    int32_t number = 0;
    std::string path, name;
    std::vector<std::string> sheets;
    frame.Document().GetDatabase().GetDrawingInfo(&number, &path, &name, &sheets);
    std::string text = std::string(JpEn("図面番号", "Drawing No.")) + " " + std::to_string(number);
    if (!name.empty()) text += "  " + name;
    if (!sheets.empty() && !sheets.front().empty()) text += "  [" + sheets.front() + "]";
    m_info = new QLabel(FromProgramText(text), this);
    layout->addWidget(m_info);
  }
  UpdateButtons();
}

QToolButton* QtRenderControlBar::AddButton(int code, const char* japanese, const char* english, bool checkable) {
  auto* button = new QToolButton(this);
  button->setText(FromProgramText(JpEn(japanese, english)));
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  static_cast<QHBoxLayout*>(layout())->addWidget(button);
  connect(button, &QToolButton::clicked, this, [this, code, button] {
    if (!m_frame) return;
    switch (code) {
      case kControlShowTexts:
        // The state the button was clicked into.
        Send(button->isChecked() ? kControlShowTexts : kControlHideTexts, 0);
        break;
      case kControlSimpleOn:
        Send(button->isChecked() ? kControlSimpleOn : kControlSimpleOff, 0);
        break;
      default:
        Send(static_cast<uint64_t>(code), 0);
        break;
    }
    UpdateButtons();
  });
  m_buttons.emplace_back(code, button);
  return button;
}

QToolButton* QtRenderControlBar::Button(int code) const {
  for (const auto& [number, button] : m_buttons)
    if (number == code) return button;
  return nullptr;
}

void QtRenderControlBar::Send(uint64_t code, int64_t data) {
  // The control messages answer whether a screenshot failed, which the
  // frame has reported already.
  (void)m_frame->HandleWindowMessage(kMsgRenderControl, code, data);
}

void QtRenderControlBar::UpdateButtons() {
  // A click that closed the 3D face took the bar's frame state with it.
  if (!m_frame) return;
  if (QToolButton* texts = Button(kControlShowTexts))
    texts->setChecked((m_frame->GetRenderProperty().dataMask & 0xF) != 0);
  if (QToolButton* simple = Button(kControlSimpleOn)) simple->setChecked(RenderProperty::s_bSimpleEnable != 0);
}

void QtRenderControlBar::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_frame) return;
  const QPoint at = event->globalPos();
  // Screen points as the frame takes them: x low, y high, 16 bits each.
  const int64_t data = (static_cast<int64_t>(at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF);
  Send(kControlShadingMenu, data);
  event->accept();
}
