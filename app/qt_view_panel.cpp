/*
 * Shows the drawing's saved views as a list with buttons, and the strip that is dragged to move
 * the border beside it. Neither widget moves the camera or the border itself: the panel edits the
 * drawing's database or sends the frame a request, and the slider only reports the pointer. After
 * an edit the order is database, Changed, frame, then Refresh, which rebuilds the list from the
 * database, so a list row doubles as the view's index there. Both widgets hold a plain pointer to
 * the frame that Detach clears, and they test it before use.
 */
#include "app/qt_view_panel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "app/qt_video_settings.h"
#include "app/view_panel.h"
#include "document/render_keyframes.h"
#include "platform/text.h"
#include "render3d/render_property.h"

namespace {

QString ViewPanelText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

bool ViewPanelShiftHeld() { return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0; }

}  // namespace

QtSavedViewsPanel::QtSavedViewsPanel(QWidget* parent, CNAROFrame& frame) : QWidget(parent), m_frame(&frame) {
  setObjectName("SavedViewsPanel");
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  m_list = new QListWidget(this);
  m_list->setObjectName("SavedViews");
  layout->addWidget(m_list, 1);
  // Creates one button and files it in m_buttons under its enum value, which Refresh and the
  // selection handler use to enable it. NoFocus leaves the keyboard focus where it was when the
  // button is clicked.
  auto add = [this](Button button, const char* japanese, const char* english, auto handler) {
    auto* push = new QPushButton(ViewPanelText(japanese, english), this);
    push->setFocusPolicy(Qt::NoFocus);
    m_buttons[button] = push;
    connect(push, &QPushButton::clicked, this, handler);
    return push;
  };
  auto* row1 = new QHBoxLayout;
  row1->addWidget(add(kAdd, "追加", "Add", [this] { AddView(); }));
  row1->addWidget(add(kGoTo, "移動", "Go To", [this] { GoToView(m_list->currentRow(), ViewPanelShiftHeld()); }));
  auto* row2 = new QHBoxLayout;
  row2->addWidget(add(kRename, "名前変更", "Rename", [this] { AskRename(); }));
  row2->addWidget(add(kDelete, "削除", "Delete", [this] { DeleteView(m_list->currentRow()); }));
  auto* row3 = new QHBoxLayout;
  row3->addWidget(add(kPlay, "再生", "Play", [this] { PlayTour(false); }));
  row3->addWidget(add(kRecord, "録画", "Record", [this] { PlayTour(true); }));
  layout->addLayout(row1);
  layout->addLayout(row2);
  layout->addLayout(row3);
  // The recording's settings (the record button of the control bar uses
  // them).
  layout->addWidget(
      add(kVideoSettings, "動画の設定...", "Video Settings...", [this] { RunVideoSettingsDialog(this); }));
  connect(m_list, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { GoToView(m_list->row(item), ViewPanelShiftHeld()); });
  // Connected after the buttons exist, since the handler dereferences them. The row is -1 when
  // nothing is selected.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    for (Button button : {kRename, kDelete, kGoTo}) m_buttons[button]->setEnabled(row >= 0);
  });
  // Needs the list and all the buttons in place, as it fills the one and sets the state of the
  // others.
  Refresh();
}

void QtSavedViewsPanel::Refresh() {
  // Taken before clear(), which leaves no current row.
  const int selected = m_list->currentRow();
  m_list->clear();
  if (m_frame) {
    const Database& db = m_frame->Document().GetDatabase();
    for (int i = 0; i < SavedViewCount(db); ++i) m_list->addItem(FromProgramText(SavedViewName(db, i)));
  }
  // If the last of four views (row 3) was deleted, min(3, 2) selects the new last row. An empty
  // list gives -1, no selection.
  m_list->setCurrentRow(std::min(selected, m_list->count() - 1));
  // Set here as well as in the signal handler, because currentRowChanged is not emitted when the
  // row stays the same, as with -1 on an empty list.
  for (Button button : {kRename, kDelete, kGoTo}) m_buttons[button]->setEnabled(m_list->currentRow() >= 0);
  // A tour needs two views.
  for (Button button : {kPlay, kRecord}) m_buttons[button]->setEnabled(m_list->count() >= 2);
}

void QtSavedViewsPanel::Changed() {
  // The frame marks the drawing modified and every window of it lists the
  // views again (this one too).
  if (m_frame) (void)m_frame->HandleWindowMessage(kMsgRenderRequest, 0, 0);
}

void QtSavedViewsPanel::AddView() {
  if (!m_frame) return;
  // The request gets the address of this pointer to fill in. If it is still null afterwards there
  // is no camera view to save, and nothing is added.
  RenderProperty* property = nullptr;
  (void)m_frame->HandleWindowMessage(kMsgRenderRequest, 3, reinterpret_cast<int64_t>(&property));
  if (!property) return;
  Database& db = m_frame->Document().GetDatabase();
  const int index = AddSavedView(db, property->View(), NextSavedViewName(db));
  Changed();
  // Only after Changed has had the list rebuilt does the new view have a row that can be selected.
  m_list->setCurrentRow(index);
}

void QtSavedViewsPanel::AskRename() {
  const int index = m_list->currentRow();
  if (!m_frame || index < 0) return;
  bool ok = false;
  const QString caption = ViewPanelText("ビュー名の変更", "Rename View");
  const QString name =
      QInputDialog::getText(this, caption, caption, QLineEdit::Normal, m_list->item(index)->text(), &ok);
  // A cancelled or blank entry keeps the old name. The index was read before the modal prompt, so
  // the rename goes to the view whose name was offered.
  if (ok && !name.trimmed().isEmpty()) RenameView(index, Utf8ToSjis(name.trimmed().toUtf8().toStdString()));
}

void QtSavedViewsPanel::RenameView(int index, const std::string& name) {
  // A rename that fails is not reported, so the drawing is not marked modified for nothing;
  // DeleteView follows the same rule.
  if (!m_frame || !RenameSavedView(m_frame->Document().GetDatabase(), index, name)) return;
  Changed();
}

void QtSavedViewsPanel::DeleteView(int index) {
  if (!m_frame || !DeleteSavedView(m_frame->Document().GetDatabase(), index)) return;
  Changed();
}

void QtSavedViewsPanel::GoToView(int index, bool fly) {
  RenderKeyframeData keyframe;
  // The keyframe lives on this stack frame, so the address sent below is valid only until the
  // function returns.
  if (!m_frame || !GetSavedView(m_frame->Document().GetDatabase(), index, &keyframe)) return;
  (void)m_frame->HandleWindowMessage(kMsgRenderRequest, fly ? 6 : 7, reinterpret_cast<int64_t>(&keyframe));
}

void QtSavedViewsPanel::PlayTour(bool record) {
  if (!m_frame) return;
  RenderProperty& property = m_frame->GetRenderProperty();
  if (!PrepareSavedViewsTour(m_frame->Document().GetDatabase(), property)) return;
  // Set only once the tour is prepared, so a tour that cannot start leaves no video request
  // behind, and before the play request that is to find it.
  if (record) property.videoRequest = 1;
  (void)m_frame->HandleWindowMessage(kMsgRenderRequest, 1, 0);
}

QtViewPanelSlider::QtViewPanelSlider(QWidget* parent, CNAROFrame& frame) : QWidget(parent), m_frame(&frame) {
  setObjectName("ViewPanelSlider");
  setCursor(Qt::SplitHCursor);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::ClickFocus);
}

void QtViewPanelSlider::Report(uint64_t code, int x) {
  if (m_frame) (void)m_frame->HandleWindowMessage(kMsgPanelSlider, code, x);
}

void QtViewPanelSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_dragging = true;
  // Esc reaches only the widget with the focus, and losing the focus is what cancels a drag.
  setFocus();
  // Converted to the parent's coordinates: with the slider at x 200 and the pointer 3 pixels
  // inside it, 203 is reported. An x relative to the slider would shift whenever the slider itself
  // moved.
  Report(0, mapToParent(event->position().toPoint()).x());
  event->accept();
}

void QtViewPanelSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  Report(0, mapToParent(event->position().toPoint()).x());
  event->accept();
}

void QtViewPanelSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_dragging || event->button() != Qt::LeftButton) return;
  m_dragging = false;
  // The final position is tracked first, because the drop that follows carries no position of its
  // own.
  Report(0, mapToParent(event->position().toPoint()).x());
  Report(2, 0);
  event->accept();
}

void QtViewPanelSlider::keyPressEvent(QKeyEvent* event) {
  if (m_dragging && event->key() == Qt::Key_Escape) {
    m_dragging = false;
    Report(3, 0);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QtViewPanelSlider::focusOutEvent(QFocusEvent* event) {
  if (m_dragging) {
    // Cleared before reporting, so that a focus change or mouse move caused by the frame's answer
    // cannot report this drag again.
    m_dragging = false;
    Report(3, 0);
  }
  QWidget::focusOutEvent(event);
}
