/*
 * Builds the tool strip of a 3D view, the row of preset buttons laid over its picture, and two
 * modal dialogs that edit shading flags. Clicks on the strip become numeric codes for the frame's
 * HandleWindowMessage, mostly by way of Send, which then has UpdateChecks read the state of the
 * checkable buttons back. That state is held by the frame and the RenderProperty, and the buttons
 * only mirror it. The preset buttons and the strip's direction menu both use code 14 with a preset
 * number. The dialogs change the caller's flags only after OK and return false on cancel.
 */
#include "app/qt_render_control_bar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "app/qt_video_settings.h"
#include "app/render_control.h"
#include "document/database.h"
#include "document/render_keyframes.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"

namespace {

QString ControlBarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

}  // namespace

// Presets run from 1 to 7; 7 has no case of its own and gets the home name from the default, as
// does a number out of range. The result is program text, so the callers here convert it with
// FromProgramText before giving it to Qt.
const char* ViewPresetName(int preset) {
  switch (preset) {
    case 1:
      return JpEn("上から", "Top");
    case 2:
      return JpEn("下から", "Bottom");
    case 3:
      return JpEn("東向き", "East");
    case 4:
      return JpEn("西向き", "West");
    case 5:
      return JpEn("北向き", "North");
    case 6:
      return JpEn("南向き", "South");
    default:
      return JpEn("ホーム", "Home");
  }
}

QtRenderControlBar::QtRenderControlBar(QWidget* parent, CNAROFrame& frame) : QToolBar(parent), m_frame(&frame) {
  setObjectName("RenderControlBar");
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The strip is a scroll bar high: small type, no margins.
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  setFont(small);
  setContentsMargins(0, 0, 0, 0);
  if (layout()) {
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
  }
  // Adds a button and files its action under its Control, which is how UpdateChecks and the menu
  // setup find it later. The handler may take the checked flag or nothing, as Qt drops signal
  // arguments a functor doesn't accept. With the bar as context, the connection ends when the bar
  // is destroyed.
  auto add = [this](Control control, const char* japanese, const char* english, auto handler) {
    QAction* action = addAction(ControlBarText(japanese, english));
    m_actions[control] = action;
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add(kClose, "閉じる", "Close", [this] { Send(0, 0); });
  add(kShadingMenu, "設定", "Settings", [this] {
    // The menu's place is the mouse position in screen coordinates, packed into the single data
    // value the message carries.
    const QPoint at = QCursor::pos();
    Send(1, PackScreenPoint(at.x(), at.y()));
  });
  QAction* panel = add(kViewPanel, "ビュー", "Views", [this](bool checked) {
    if (!m_frame) return;
    // Written before the message goes out, because code 2 carries no data and UpdateChecks sets
    // the button from this same field right after.
    m_frame->GetRenderProperty().viewPanelShown = checked ? 1 : 0;
    Send(2, 0);
  });
  panel->setCheckable(true);
  add(kLayerList, "画層", "Layers", [this] { Send(3, 0); });
  add(kRedraw, "再描画", "Redraw", [this] { Send(4, 0); });
  addSeparator();
  add(kPlay, "再生", "Play", [this] { PlayOrRecord(false); });
  add(kRecord, "録画", "Record", [this] { PlayOrRecord(true); });
  // Pause and stop go to the frame as render requests 8 and 9, not as control codes, so they
  // bypass Send and no refresh of the checks follows.
  add(kPause, "一時停止", "Pause", [this] {
    if (m_frame) (void)m_frame->HandleWindowMessage(kMsgRenderRequest, 8, 0);
  });
  add(kStop, "停止", "Stop", [this] {
    if (m_frame) (void)m_frame->HandleWindowMessage(kMsgRenderRequest, 9, 0);
  });
  // The recording's compressor, frame interval and file.
  add(kVideoSettings, "動画設定", "Video Settings", [this] { RunVideoSettingsDialog(this); });
  add(kKeepView, "視点登録", "Keep View", [this] { Send(13, 0); });
  // The handler is empty because a click only opens the menu. The menu is filled anew each time it
  // is about to show, so it follows views kept or removed in the meantime.
  QAction* stored = add(kStoredViews, "登録視点", "Kept Views", [] {});
  m_storedViewsMenu = new QMenu(this);
  stored->setMenu(m_storedViewsMenu);
  connect(m_storedViewsMenu, &QMenu::aboutToShow, this, [this] { FillStoredViews(); });
  QAction* directions = add(kDirections, "方向", "Direction", [] {});
  m_directionsMenu = new QMenu(this);
  // The preset is captured by value, so each item keeps its own number after the loop has moved
  // on.
  for (int preset = 1; preset <= 7; ++preset) {
    QAction* item = m_directionsMenu->addAction(FromProgramText(ViewPresetName(preset)));
    connect(item, &QAction::triggered, this, [this, preset] { Send(14, preset); });
  }
  directions->setMenu(m_directionsMenu);
  addSeparator();
  add(kCopy, "コピー", "Copy", [this] { Send(6, 0); });
  add(kSaveFile, "画像保存", "Save Image", [this] { Send(7, 0); });
  add(kSaveSized, "サイズ指定保存", "Save Sized", [this] { SaveSized(); });
  addSeparator();
  // Two codes instead of a flag: 9 turns the text on and 8 turns it off. The simplified display
  // below does the same with 15 and 16.
  QAction* text = add(kText, "字", "Text", [this](bool checked) { Send(checked ? 9 : 8, 0); });
  text->setCheckable(true);
  QAction* base = add(kBasePoint, "基準原点", "Base Point", [] {});
  m_basePointMenu = new QMenu(this);
  connect(m_basePointMenu->addAction(ControlBarText("表示", "Show")), &QAction::triggered, this,
          [this] { Send(11, 1); });
  // The low part of the value asks for the point to be shown and bit 16 adds the flight to it, so
  // this item sends 65537 where plain showing sends 1.
  connect(m_basePointMenu->addAction(ControlBarText("表示して移動", "Show and Fly There")), &QAction::triggered, this,
          [this] { Send(11, 1 | (1 << 16)); });
  connect(m_basePointMenu->addAction(ControlBarText("消去", "Remove")), &QAction::triggered, this,
          [this] { Send(11, 0); });
  base->setMenu(m_basePointMenu);
  QAction* simple = add(kSimple, "簡易表示", "Simplified", [this](bool checked) { Send(checked ? 15 : 16, 0); });
  simple->setCheckable(true);
  // Clicking flips the button's own check at once, but the message only asks the frame for a
  // change. UpdateChecks, called here because Send is not used, then sets the check to what the
  // frame reports.
  QAction* buttons = add(kViewButtons, "方向ボタン", "View Buttons", [this] {
    if (m_frame) (void)m_frame->HandleWindowMessage(kMsgChangeViewButtons, 0, 0);
    UpdateChecks();
  });
  buttons->setCheckable(true);
  if (GetSoftwareType() == 5) {
    // The 2D drawing the model was read from, at the bar's right end.
    int32_t number = 0;
    std::string drawingPath, name;
    std::vector<std::string> sheets;
    frame.Document().GetDatabase().GetDrawingInfo(&number, &drawingPath, &name, &sheets);
    // Name and first sheet are added only when not empty: number 12, name A and sheet S1 give
    // "Drawing No. 12  A  [S1]". The expanding spacer before the label takes up the free width and
    // so pushes it to the right.
    std::string text = std::string(JpEn("図面番号", "Drawing No.")) + " " + std::to_string(number);
    if (!name.empty()) text += "  " + name;
    if (!sheets.empty() && !sheets.front().empty()) text += "  [" + sheets.front() + "]";
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    m_info = new QLabel(FromProgramText(text), this);
    addWidget(m_info);
  }
  // The buttons with menus open them on a plain click.
  for (Control control : {kStoredViews, kDirections, kBasePoint})
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(m_actions[control])))
      button->setPopupMode(QToolButton::InstantPopup);
  // Asks the frame whether its view buttons are shown, so the frame has to be able to answer
  // messages while this bar is being constructed.
  UpdateChecks();
}

// Passes a control code to the frame and returns its answer, whose meaning depends on the code;
// for 12 it is the number of kept views. Some codes carry a pointer in `data`, and the callers
// keep the object alive until this returns. The frame is tested again inside UpdateChecks, since
// handling the message may have removed it.
int64_t QtRenderControlBar::Send(uint64_t code, int64_t data) {
  // A click that closed the 3D face took the bar's frame with it.
  if (!m_frame) return 0;
  const int64_t result = m_frame->HandleWindowMessage(kMsgRenderControl, code, data);
  UpdateChecks();
  return result;
}

void QtRenderControlBar::UpdateChecks() {
  if (!m_frame) return;
  const RenderProperty& property = m_frame->GetRenderProperty();
  const QSignalBlocker a(m_actions[kText]), b(m_actions[kSimple]), c(m_actions[kViewButtons]), d(m_actions[kViewPanel]);
  // Any of the low four bits of the mask counts as text shown: 0x04 checks the button, 0x10 alone
  // does not.
  m_actions[kText]->setChecked((property.dataMask & 0xF) != 0);
  m_actions[kSimple]->setChecked(RenderProperty::s_bSimpleEnable != 0);
  m_actions[kViewButtons]->setChecked(m_frame->HandleWindowMessage(kMsgIsViewButtonShown, 0, 0) != 0);
  m_actions[kViewPanel]->setChecked(property.viewPanelShown != 0);
}

void QtRenderControlBar::PlayOrRecord(bool record) {
  if (!m_frame) return;
  RenderProperty& property = m_frame->GetRenderProperty();
  // A drawing with fewer than two kept views has nothing to play.
  if (!PrepareKeyframePlayback(&m_frame->Document().GetDatabase(), property)) return;
  // Recording is playback with this request set beforehand; both then start with the same code 5.
  // It comes after the check above, so a refused start leaves no request behind.
  if (record) property.videoRequest = 1;
  Send(5, 0);
}

// Rebuilds the menu from the drawing's kept views. The frame fills the vector passed by address
// and returns the count, but the icons come from each keyframe's own image path. Without a frame
// the menu stays empty.
void QtRenderControlBar::FillStoredViews() {
  m_storedViewsMenu->clear();
  std::vector<std::string> thumbnails;
  if (!m_frame) return;
  const int count = static_cast<int>(Send(12, reinterpret_cast<int64_t>(&thumbnails)));
  const Database* db = &m_frame->Document().GetDatabase();
  for (int i = 0; i < count; ++i) {
    RenderKeyframeData keyframe;
    GetStoredKeyframe(db, i, &keyframe);
    // Entry 0 carries the home preset's name and the later ones their index.
    const QString name = i == 0 ? FromProgramText(ViewPresetName(7)) : QString::number(i);
    QAction* item = m_storedViewsMenu->addAction(name);
    if (!keyframe.imagePath.empty() && FileExists(keyframe.imagePath.c_str()))
      item->setIcon(QIcon(QString::fromStdString(NativePath(keyframe.imagePath))));
    // Kept views follow the seven presets in code 14's numbering: entry 0 sends 8 and entry 2
    // sends 10.
    connect(item, &QAction::triggered, this, [this, i] { Send(14, 8 + i); });
  }
}

// Asks for a file and a size, then hands both to the frame as one text request. An empty path is
// treated like a cancel.
void QtRenderControlBar::SaveSized() {
  QDialog dialog(this);
  dialog.setObjectName("ScreenshotSizeDialog");
  dialog.setWindowTitle(ControlBarText("サイズを指定して保存", "Save at a Size"));
  auto* form = new QFormLayout;
  auto* path = new QLineEdit(&dialog);
  path->setObjectName("path");
  auto* browse = new QPushButton(ControlBarText("参照...", "Browse..."), &dialog);
  auto* row = new QHBoxLayout;
  row->addWidget(path);
  row->addWidget(browse);
  form->addRow(ControlBarText("ファイル", "File"), row);
  auto* width = new QSpinBox(&dialog);
  width->setObjectName("width");
  auto* height = new QSpinBox(&dialog);
  height->setObjectName("height");
  // Set before the values below, because a spin box starts with an upper limit of 99 and would cut
  // a width of 640 to it. A client area outside 16 to 8192 is brought to the nearer limit.
  for (QSpinBox* box : {width, height}) box->setRange(16, 8192);
  int clientWidth = 640, clientHeight = 480;
  // Offers the current picture size; 640 by 480 stands when there is no frame, render window or
  // host to ask.
  if (CRenderWnd* window = m_frame ? m_frame->GetRenderWindow() : nullptr)
    if (RenderWindowHost* host = window->Host()) {
      int l = 0, t = 0;
      host->ClientRect(&l, &t, &clientWidth, &clientHeight);
    }
  width->setValue(clientWidth);
  height->setValue(clientHeight);
  form->addRow(ControlBarText("幅", "Width"), width);
  form->addRow(ControlBarText("高さ", "Height"), height);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(browse, &QPushButton::clicked, &dialog, [&] {
    const QString chosen = QFileDialog::getSaveFileName(
        &dialog, ControlBarText("ファイルへ出力", "Output to File"), path->text(),
        ControlBarText("JPEGファイル (*.jpg);;ビットマップファイル (*.bmp);;PNGファイル (*.png)",
                       "JPEG Files (*.jpg);;Bitmap Files (*.bmp);;PNG Files (*.png)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty()) path->setText(chosen);
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted || path->text().isEmpty()) return;
  // The path goes from Qt's text through UTF-8 to Shift-JIS. The request is a named local because
  // code 10 gets only a pointer to its characters, which must stay valid during Send.
  const std::string request =
      ScreenshotRequestText(Utf8ToSjis(path->text().toUtf8().toStdString()), width->value(), height->value());
  Send(10, reinterpret_cast<int64_t>(request.c_str()));
}

// ---- View buttons ----------------------------------------------------------------

QtViewButtons::QtViewButtons(QWidget* renderWidget, Window* frame) : QWidget(renderWidget), m_frame(frame) {
  setObjectName("ViewButtons");
  setAttribute(Qt::WA_NoSystemBackground, false);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  for (int preset = 1; preset <= 7; ++preset) {
    auto* button = new QToolButton(this);
    button->setText(FromProgramText(ViewPresetName(preset)));
    button->setAutoRaise(true);
    m_buttons[preset - 1] = button;
    layout->addWidget(button);
    // Goes straight to the frame, so the strip's checks are not refreshed from here.
    connect(button, &QToolButton::clicked, this, [this, preset] {
      if (m_frame) (void)m_frame->HandleWindowMessage(kMsgRenderControl, 14, preset);
    });
  }
  adjustSize();
  CheckPosition();
  show();
}

// Null for a preset outside 1 to 7; the array itself starts at 0.
QToolButton* QtViewButtons::PresetButton(int preset) const {
  return preset >= 1 && preset <= 7 ? m_buttons[preset - 1] : nullptr;
}

// Keeps the row 4 pixels from the top and right edges of the parent: a row 300 wide in a view 800
// wide goes to x = 496. In a view narrower than the row, x stays at 0 so the first buttons remain
// visible. Raising it keeps it above its sibling widgets.
void QtViewButtons::CheckPosition() {
  const QWidget* owner = parentWidget();
  if (!owner) return;
  adjustSize();
  move(std::max(0, owner->width() - width() - 4), 4);
  raise();
}

// Toggles the user's choice, which is kept apart from m_active: the row is visible only when it is
// both not hidden and active. Switched on while inactive, it appears with the next Activate(true).
// It is placed again because the view may have changed size while the row was hidden.
void QtViewButtons::ChangeDisplay() {
  m_hidden = !m_hidden;
  setVisible(!m_hidden && m_active);
  if (!m_hidden) CheckPosition();
}

// Leaves m_hidden alone, so a row the user has hidden stays hidden when its view becomes active
// again.
void QtViewButtons::Activate(bool active) {
  m_active = active;
  setVisible(!m_hidden && m_active);
}

// ---- Layer list ----------------------------------------------------------------

bool RunShadingLayerList(QWidget* parent, Database& db, RenderProperty& property) {
  // The bit of a layer's flags that hides it in the view.
  constexpr uint8_t kLayerListHidden = 2;
  std::vector<int32_t> counts(kShadingLayerFlagCount, 0);
  CountShadingByLayer(db, counts.data());
  QDialog dialog(parent);
  dialog.setObjectName("ShadingLayerList");
  dialog.setWindowTitle(ControlBarText("画層の表示", "Layers"));
  auto* list = new QListWidget(&dialog);
  list->setObjectName("layers");
  // Starts at 1, so layer 0 is never listed, and layers without shading are skipped. Flags of
  // unlisted layers stay as they are.
  for (int layer = 1; layer < kShadingLayerFlagCount; ++layer) {
    if (counts[static_cast<size_t>(layer)] <= 0) continue;
    const QString text = QString("%1  %2  (%3)")
                             .arg(layer)
                             .arg(FromProgramText(db.GetLayerName(layer)))
                             .arg(counts[static_cast<size_t>(layer)]);
    auto* item = new QListWidgetItem(text, list);
    // Rows and layer numbers differ once a layer is skipped, so the number travels with the item
    // and is read back after OK.
    item->setData(Qt::UserRole, layer);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState((property.layerFlags[layer] & kLayerListHidden) ? Qt::Unchecked : Qt::Checked);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(ControlBarText("表示する画層", "Layers shown"), &dialog));
  layout->addWidget(list);
  layout->addWidget(buttons);
  dialog.resize(360, 420);
  if (dialog.exec() != QDialog::Accepted) return false;
  bool changed = false;
  for (int row = 0; row < list->count(); ++row) {
    const QListWidgetItem* item = list->item(row);
    const int layer = item->data(Qt::UserRole).toInt();
    const uint8_t before = property.layerFlags[layer];
    // Only the hiding bit changes: flags 5 become 7 when the layer is unchecked, and 7 becomes 5
    // when it is checked again. An unchanged layer doesn't count, so OK without an edit returns
    // false.
    const uint8_t after = item->checkState() == Qt::Checked ? static_cast<uint8_t>(before & ~kLayerListHidden)
                                                            : static_cast<uint8_t>(before | kLayerListHidden);
    if (after == before) continue;
    property.layerFlags[layer] = after;
    changed = true;
  }
  return changed;
}

// Lets the user choose which of the 64 mode numbers are shaded. Bit 0 of a flag means not shaded,
// so a checked box stands for a clear bit, and the other bits are kept. OK returns true even if
// nothing was changed, unlike the layer list.
bool RunShadingModeNumbers(QWidget* parent, uint8_t flags[64]) {
  QDialog dialog(parent);
  dialog.setObjectName("ShadingModeNumbers");
  dialog.setWindowTitle(FromProgramText(Jp("シェーディングを行う書き込みモード番号の設定")));
  auto* grid = new QGridLayout;
  QCheckBox* boxes[64];
  for (int number = 0; number < 64; ++number) {
    boxes[number] = new QCheckBox(QString::number(number), &dialog);
    boxes[number]->setObjectName(QString("mode%1").arg(number));
    boxes[number]->setChecked((flags[number] & 1) == 0);
    // Eight to a row: number 10 lands in row 1, column 2, both counted from 0.
    grid->addWidget(boxes[number], number / 8, number % 8);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  for (int number = 0; number < 64; ++number)
    flags[number] =
        boxes[number]->isChecked() ? static_cast<uint8_t>(flags[number] & ~1) : static_cast<uint8_t>(flags[number] | 1);
  return true;
}
