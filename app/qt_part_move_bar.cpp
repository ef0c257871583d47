/*
 * Shows the part move's command bar as Qt widgets and carries the user's choices back into it.
 * Edits are written into the bar's fields, and a direction change or a button press also goes
 * through Press, which sets the bar's state and posts the command. Refresh runs the other way and
 * copies the bar into the widgets, with m_refreshing set so that the edit handlers ignore the
 * changes it makes itself. After Detach the bar pointer is null and the handlers no longer touch
 * the bar.
 */
#include "app/qt_part_move_bar.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <typeindex>

#include "app/qt_main_frame.h"
#include "platform/text.h"
#include "tools/part_move_command.h"

namespace {

QString PartMoveBarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

constexpr int kPartMoveBarCommandExecute = 31205;

}  // namespace

QtPartMoveBarView::QtPartMoveBarView(UCmdBar_T_BuzaiMove* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* directionRow = new QHBoxLayout();
  directionRow->addWidget(new QLabel(PartMoveBarText("方向", "Direction"), this));
  m_direction = new QComboBox(this);
  // In the order of the bar's direction index: along the part's axis, to
  // its side, down and up.
  const struct {
    const char* japanese;
    const char* english;
  } directions[] = {{"X+ (部材方向)", "X+ (along the part)"},
                    {"X- (部材方向)", "X- (along the part)"},
                    {"Y+ (横方向)", "Y+ (across)"},
                    {"Y- (横方向)", "Y- (across)"},
                    {"下", "Down"},
                    {"上", "Up"}};
  for (const auto& d : directions) m_direction->addItem(PartMoveBarText(d.japanese, d.english));
  directionRow->addWidget(m_direction, 1);
  layout->addLayout(directionRow);
  // Connected after the items are in: the first addItem moves the index from -1 to 0, which would
  // otherwise store direction 0 and post a command while the view is being built.
  connect(m_direction, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_refreshing || !m_bar || index < 0) return;
    m_bar->m_nDirection = index;
    Press(UCmdBar_T_BuzaiMove::kStateDirection);
  });

  auto* distanceRow = new QHBoxLayout();
  distanceRow->addWidget(new QLabel(PartMoveBarText("移動距離", "Distance"), this));
  m_distance = new QDoubleSpinBox(this);
  m_distance->setDecimals(1);
  // Must come before Refresh sets the value, because a spin box cuts it to its range, by default 0
  // to about 100. Negative distances are allowed.
  m_distance->setRange(-1e7, 1e7);
  m_distance->setSingleStep(10.0);
  distanceRow->addWidget(m_distance, 1);
  layout->addLayout(distanceRow);
  connect(m_distance, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    if (!m_refreshing && m_bar) m_bar->m_dDistance = value;
  });

  m_clearance = new QLabel(this);
  layout->addWidget(m_clearance);

  auto* buttons = new QHBoxLayout();
  m_send = new QPushButton(PartMoveBarText("移動", "Move"), this);
  m_clear = new QPushButton(PartMoveBarText("クリア", "Clear"), this);
  buttons->addWidget(m_send);
  buttons->addWidget(m_clear);
  layout->addLayout(buttons);
  // Takes the distance as displayed, at one decimal: a bar value of 12.34 shows as 12.3, stays
  // 12.34 through Refresh, and becomes 12.3 on this click.
  connect(m_send, &QPushButton::clicked, this, [this] {
    if (m_bar) m_bar->m_dDistance = m_distance->value();
    Press(UCmdBar_T_BuzaiMove::kStateSend);
  });
  connect(m_clear, &QPushButton::clicked, this, [this] { Press(UCmdBar_T_BuzaiMove::kStateClear); });
  Refresh();
}

void QtPartMoveBarView::Press(int state) {
  if (!m_bar) return;
  // Set before posting, since the one command code serves every button and only the state tells
  // them apart.
  m_bar->m_nState = state;
  PostBarCommand(kPartMoveBarCommandExecute);
}

void QtPartMoveBarView::Refresh() {
  if (!m_bar) return;
  m_refreshing = true;
  const int index = NormalizeMoveDirection(m_bar->m_nDirection);
  if (m_direction->currentIndex() != index) m_direction->setCurrentIndex(index);
  m_direction->setEnabled(m_bar->m_bDirectionEnabled);
  m_distance->setValue(m_bar->m_dDistance);
  m_send->setEnabled(m_bar->m_bOkEnabled);
  m_clear->setEnabled(m_bar->m_bClearEnabled);
  // The plus sign is part of the text, so 120 and -35.5 read "+120.0 / -35.5".
  if (m_bar->m_bHasClearance)
    m_clearance->setText(PartMoveBarText("干渉回避距離: +%1 / %2", "Clearance: +%1 / %2")
                             .arg(m_bar->m_dForward, 0, 'f', 1)
                             .arg(m_bar->m_dBackward, 0, 'f', 1));
  else
    m_clearance->setText(PartMoveBarText("干渉なし", "No interference"));
  m_refreshing = false;
}

void QtPartMoveBarView::Detach() {
  // Cleared before the base class detaches, so a handler that still runs finds no bar.
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void RegisterQtPartMoveBarView() {
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_BuzaiMove)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           auto* move = dynamic_cast<UCmdBar_T_BuzaiMove*>(bar);
                           return move ? new QtPartMoveBarView(move, command, parent) : nullptr;
                         });
}
