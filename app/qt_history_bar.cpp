/*
 * Builds the undo and redo buttons of the Edit tool bar and runs the history menu and the raster
 * edit notice. A narrow arrow beside each button turns a click into a drop-down event, which goes
 * through the frame with the command's id and a screen point packed into one number. The menu and
 * the notice block until the user answers, then hand back the entry's number or the state of the
 * box.
 */
#include "app/qt_history_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/naro_view.h"
#include "app/qt_main_frame.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kHistoryUndo = 30901;
constexpr uint32_t kHistoryRedo = 30902;

// Puts x in the low 32 bits and y in the high ones: (100, 200) becomes 858993459300. The cast of x
// to unsigned keeps a negative x, as on a screen left of the main one, from spreading its sign
// into y.
int64_t HistoryPointData(const QPoint& point) {
  return static_cast<int64_t>(static_cast<uint32_t>(point.x())) | (static_cast<int64_t>(point.y()) << 32);
}

}  // namespace

void AddHistoryToolBar(MainFrame& frame) {
  QToolBar* bar = frame.addToolBar(FromProgramText(JpEn("編集", "Edit")));
  bar->setObjectName("HistoryToolBar");
  QStyle* style = frame.style();
  const struct {
    uint32_t id;
    const char* japanese;
    const char* english;
    QStyle::StandardPixmap icon;
  } kButtons[] = {{kHistoryUndo, "元に戻す(&D)", "Undo(&D)", QStyle::SP_ArrowBack},
                  {kHistoryRedo, "やり直し(&R)", "Redo(&R)", QStyle::SP_ArrowForward}};
  for (const auto& button : kButtons) {
    QAction* action = frame.CommandAction(button.id, FromProgramText(JpEn(button.japanese, button.english)));
    action->setIcon(style->standardIcon(button.icon));
    bar->addAction(action);
    // The arrow opens the list below the button, while the button may be
    // used.
    auto* arrow = new QAction(bar);
    arrow->setObjectName(QString("HistoryArrow%1").arg(button.id));
    arrow->setText(FromProgramText(JpEn("履歴", "History")));
    // The handler outlives the loop, so it captures a copy of the id and not the table entry.
    const uint32_t id = button.id;
    QObject::connect(arrow, &QAction::triggered, &frame, [&frame, bar, action, id] {
      // The frame is asked for the command's state at the click itself, whatever the arrow shows.
      if (!frame.CommandUpdate(id).enabled) return;
      QWidget* widget = bar->widgetForAction(action);
      const QPoint point = widget ? widget->mapToGlobal(widget->rect().bottomLeft()) : QCursor::pos();
      (void)frame.RouteToolbarEvent(ToolbarEvent::kDropDown, id, HistoryPointData(point));  // no drawing: no list
    });
    bar->addAction(arrow);
    // The tool button for the arrow exists only after addAction, so its look is set here and not
    // where the action is made.
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(arrow))) {
      tool->setArrowType(Qt::DownArrow);
      tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
      tool->setMaximumWidth(16);
    }
    // The arrow follows its button's state.
    QObject::connect(action, &QAction::changed, arrow, [action, arrow] { arrow->setEnabled(action->isEnabled()); });
  }
}

int RunHistoryMenu(QWidget* parent, const std::vector<std::string>& names, bool undo, int x, int y) {
  QMenu menu(parent);
  menu.setObjectName(undo ? "UndoHistoryList" : "RedoHistoryList");
  for (size_t i = 0; i < names.size(); ++i) {
    QAction* entry = menu.addAction(FromProgramText(names[i]));
    // Numbers start at 1 so that 0 is left to mean a dismissed menu: the third name carries 3.
    entry->setData(static_cast<int>(i + 1));
  }
  QAction* chosen = menu.exec(QPoint(x, y));
  return chosen ? chosen->data().toInt() : 0;
}

// The box starts from the caller's value, and its state is written back however the dialog is
// closed.
void RunRasterEditNotice(QWidget* parent, const std::string& title, const std::string& text, bool* dontShowAgain) {
  QDialog dialog(parent);
  dialog.setObjectName("RasterEditNotice");
  dialog.setWindowTitle(FromProgramText(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(FromProgramText(text).replace("\r\n", "\n").trimmed(), &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* ignore = new QCheckBox(FromProgramText(Jp("次回から表示しない")), &dialog);
  ignore->setChecked(*dontShowAgain);
  layout->addWidget(ignore);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.exec();
  *dontShowAgain = ignore->isChecked();
}
