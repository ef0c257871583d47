/*
 * Builds the form for a clipping command's bar and carries values both ways between its widgets
 * and the bar's members. Refresh copies the bar into the widgets; TakeValues copies the widgets
 * back; Press does the latter, stores an action code and posts a command. The bar holds the state,
 * and m_refreshing stops signals raised while Refresh fills the widgets from writing half-filled
 * values back. After Detach the bar pointer is null and these paths return at once.
 */
#include "app/qt_clipping_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <typeindex>

#include "app/clipping_command.h"
#include "app/qt_main_frame.h"
#include "platform/text.h"

namespace {

QString ClippingBarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

constexpr int kClippingBarCommandAction = 31200;
constexpr int kClippingBarCommandExecute = 31205;

// Both lengths share these limits. The box rounds to one decimal and clamps to its range, so a bar
// value of 12.34 shows as 12.3, and the next TakeValues stores 12.3.
QDoubleSpinBox* LengthBox(QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setDecimals(1);
  box->setRange(0.0, 1e7);
  box->setSingleStep(50.0);
  return box;
}

}  // namespace

QtClippingBarView::QtClippingBarView(UCmdBar_T_Clipping* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  auto* modeRow = new QHBoxLayout();
  m_planeMode = new QRadioButton(ClippingBarText("平面", "Planes"), this);
  m_boxMode = new QRadioButton(ClippingBarText("ボックス", "Box"), this);
  modeRow->addWidget(m_planeMode);
  modeRow->addWidget(m_boxMode);
  m_clipOn = new QCheckBox(ClippingBarText("クリッピングする", "Clip"), this);
  modeRow->addWidget(m_clipOn);
  layout->addLayout(modeRow);
  // The mode buttons only post their action; nothing here writes m_nMode. The bar is expected to
  // hold the new mode by the time Refresh reads it.
  connect(m_planeMode, &QRadioButton::clicked, this, [this] { Press(kClipActionPlaneMode); });
  connect(m_boxMode, &QRadioButton::clicked, this, [this] { Press(kClipActionBoxMode); });
  // clicked comes from the user alone, not from setChecked, so Refresh can set this box without
  // posting a command.
  connect(m_clipOn, &QCheckBox::clicked, this, [this] {
    TakeValues();
    Press(kClipActionSwitch);
  });

  m_planes = new QListWidget(this);
  layout->addWidget(m_planes, 1);
  connect(m_planes, &QListWidget::currentRowChanged, this, [this] {
    // Clearing the list and setting its row in Refresh also raise this signal. TakeValues would
    // return by itself then, but Press would still post a selection nobody made.
    if (m_refreshing) return;
    TakeValues();
    Press(kClipActionSelect);
  });

  auto* grid = new QGridLayout();
  grid->addWidget(new QLabel(ClippingBarText("移動量", "Step"), this), 0, 0);
  m_distance = LengthBox(this);
  grid->addWidget(m_distance, 0, 1);
  auto* plus = new QPushButton(ClippingBarText("＋", "+"), this);
  auto* minus = new QPushButton(ClippingBarText("－", "-"), this);
  grid->addWidget(plus, 0, 2);
  grid->addWidget(minus, 0, 3);
  // Each pair ties an action code to its button so that Button can find it later.
  m_buttons.emplace_back(kClipActionIncrease, plus);
  m_buttons.emplace_back(kClipActionDecrease, minus);
  grid->addWidget(new QLabel(ClippingBarText("ボックスの大きさ", "Box edge"), this), 1, 0);
  m_cube = LengthBox(this);
  grid->addWidget(m_cube, 1, 1);
  auto* axesRow = new QHBoxLayout();
  const char* const kAxisNames[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    m_axes[i] = new QCheckBox(QString::fromLatin1(kAxisNames[i]), this);
    axesRow->addWidget(m_axes[i]);
    connect(m_axes[i], &QCheckBox::clicked, this, [this] {
      TakeValues();
      Press(kClipActionAxes);
    });
  }
  grid->addLayout(axesRow, 1, 2, 1, 2);
  layout->addLayout(grid);
  connect(plus, &QPushButton::clicked, this, [this] { Press(kClipActionIncrease); });
  connect(minus, &QPushButton::clicked, this, [this] { Press(kClipActionDecrease); });
  // Editing a length only stores it in the bar; no command is posted until a button or switch is
  // pressed.
  connect(m_distance, &QDoubleSpinBox::valueChanged, this, [this] { TakeValues(); });
  connect(m_cube, &QDoubleSpinBox::valueChanged, this, [this] { TakeValues(); });

  auto* floorRow = new QHBoxLayout();
  floorRow->addWidget(new QLabel(ClippingBarText("階", "Floor"), this));
  m_floors = new QComboBox(this);
  floorRow->addWidget(m_floors, 1);
  auto* floorClip = new QPushButton(ClippingBarText("階でクリップ", "Clip at the floor"), this);
  floorRow->addWidget(floorClip);
  m_buttons.emplace_back(kClipActionFloor, floorClip);
  layout->addLayout(floorRow);
  connect(m_floors, &QComboBox::currentIndexChanged, this, [this] { TakeValues(); });
  connect(floorClip, &QPushButton::clicked, this, [this] { Press(kClipActionFloor); });

  auto* endRow = new QHBoxLayout();
  m_state = new QLabel(this);
  endRow->addWidget(m_state, 1);
  auto* end = new QPushButton(ClippingBarText("終了", "End"), this);
  endRow->addWidget(end);
  m_buttons.emplace_back(kClipActionEnd, end);
  layout->addLayout(endRow);
  connect(end, &QPushButton::clicked, this, [this] { Press(kClipActionEnd); });
  // Runs last because it needs every widget to exist.
  Refresh();
}

// Drops the bar before the base drops the command, so a click arriving before the window is
// deleted reaches neither.
void QtClippingBarView::Detach() {
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

QPushButton* QtClippingBarView::Button(int action) const {
  for (const auto& [code, button] : m_buttons)
    if (code == action) return button;
  return nullptr;
}

// Switch and step are kept per mode, in slot 0 or 1. The slot follows the bar's mode, not the
// radio buttons, so when the user clicks the other mode the shown values still go to the mode they
// belong to.
void QtClippingBarView::TakeValues() {
  if (m_refreshing || !m_bar) return;
  const int mode = m_bar->m_nMode ? 1 : 0;
  m_bar->m_bClipOn[mode] = m_clipOn->isChecked() ? 1 : 0;
  m_bar->m_dDistance[mode] = m_distance->value();
  m_bar->m_dCubeSpace = m_cube->value();
  int axes = 0;
  // One bit per axis: X is 1, Y is 2, Z is 4, so X and Z together give 5.
  for (int i = 0; i < 3; ++i)
    if (m_axes[i]->isChecked()) axes |= 1 << i;
  m_bar->m_nDirection = axes;
  // Row and floor index are -1 when nothing is current, for example with an empty list.
  m_bar->m_nSelected = m_planes->currentRow();
  m_bar->m_nFloor = m_floors->currentIndex();
}

void QtClippingBarView::Press(int action) {
  if (!m_bar) return;
  // The members must be current before the command is posted, since its handler may read them.
  TakeValues();
  m_bar->m_nAction = action;
  PostBarCommand(action == kClipActionEnd ? kClippingBarCommandExecute : kClippingBarCommandAction);
}

void QtClippingBarView::Refresh() {
  if (!m_bar) return;
  // Held until every widget is filled: the spin boxes, list and combo box signal programmatic
  // changes as well.
  m_refreshing = true;
  const UCmdBar_T_Clipping& bar = *m_bar;
  const int mode = bar.m_nMode ? 1 : 0;
  // The two radio buttons exclude each other, so checking one unchecks the other; unchecking the
  // checked one alone has no effect.
  m_planeMode->setChecked(mode == 0);
  m_boxMode->setChecked(mode == 1);
  m_clipOn->setChecked(bar.m_bClipOn[mode] != 0);
  m_distance->setValue(bar.m_dDistance[mode]);
  m_cube->setValue(bar.m_dCubeSpace);
  for (int i = 0; i < 3; ++i) m_axes[i]->setChecked((bar.m_nDirection & (1 << i)) != 0);

  m_planes->clear();
  for (const ClipVectorData& r : bar.m_userRecords) {
    // The point shown lies on the plane after its shift along the normal: origin (0, 0, 1000),
    // normal (0, 0, -1) and offset 200 give (0.0, 0.0, 800.0). A disabled plane gets a trailing "
    // -".
    const Point3d p{r.origin.x + r.normal.x * r.offset, r.origin.y + r.normal.y * r.offset,
                    r.origin.z + r.normal.z * r.offset};
    char text[160];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f) / (%.2f, %.2f, %.2f)%s", p.x, p.y, p.z, r.normal.x, r.normal.y,
                  r.normal.z, r.enabled ? "" : " -");
    m_planes->addItem(QString::fromLatin1(text));
  }
  // clear dropped the current row, so an index outside the new list leaves no plane selected.
  if (bar.m_nSelected >= 0 && bar.m_nSelected < m_planes->count()) m_planes->setCurrentRow(bar.m_nSelected);

  m_floors->clear();
  for (const FloorInfo& floor : bar.m_floors) {
    char height[64];
    std::snprintf(height, sizeof height, " (%.0f)", floor.height);
    m_floors->addItem(FromProgramText(floor.name.c_str()) + QString::fromLatin1(height));
  }
  // A combo box selects its first entry when filled from empty, so with m_nFloor at -1 the first
  // floor shows, and the next TakeValues stores 0.
  if (bar.m_nFloor >= 0 && bar.m_nFloor < m_floors->count()) m_floors->setCurrentIndex(bar.m_nFloor);
  if (QPushButton* floorClip = Button(kClipActionFloor)) floorClip->setEnabled(!bar.m_floors.empty());

  m_state->setText(bar.m_bClipState ? ClippingBarText("クリッピング中", "Clipping on")
                                    : ClippingBarText("クリッピングなし", "Clipping off"));
  m_refreshing = false;
}

void RegisterQtClippingBarView() {
  // The lookup uses the bar's exact class, so a class derived from this one needs its own
  // registration. A null view makes the frame's Create delete its window and return false.
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_Clipping)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           auto* clipping = dynamic_cast<UCmdBar_T_Clipping*>(bar);
                           return clipping ? new QtClippingBarView(clipping, command, parent) : nullptr;
                         });
}
