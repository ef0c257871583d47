// The document commands on the whole drawing from the main window's menu,
// on the bundled example: the origin axes item switches the axes and its
// check mark, the drawing properties item edits the drawing's name,
// comment and saved screen in its dialog, the model-number list shows the
// numbers 31 to 63, the template export keeps the chosen file for its
// command, and the dimension defaults' dialog edits the sizes as one undo
// step. Run on a display of their own (xvfb-run).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/value_records.h"
#include "tests/app/example_window_fixture.h"
#include "tests/app/virtual_display.h"

namespace {

// Answers the next modal dialog of the object name once it shows.
void DocumentWindowAnswer(const char* name, std::function<void(QDialog*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start();
}

class DocumentFileCommandsWindowTest : public ExampleWindowTest {
 protected:
  void OpenExample() {
    const std::string drawing = WriteExampleDrawing();
    ASSERT_TRUE(std::filesystem::exists(drawing));
    // An edition whose drawing windows stay without a 3D view (the display
    // of the tests may offer no GPU).
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(drawing, 1, 1000, 760));
    ASSERT_NE(document_, nullptr);
    ASSERT_NE(frame_->MdiArea()->activeSubWindow(), nullptr);
  }
  // The menu item of the id, updated as the menu shows it.
  QAction* Item(int id) {
    frame_->UpdateCommandStates();
    return frame_->ActionFor(static_cast<uint32_t>(id));
  }
};

TEST_F(DocumentFileCommandsWindowTest, TheOriginAxesItemSwitchesTheAxesAndItsCheckMark) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  Database& db = document_->GetDatabase();
  const int shown = db.Tables().AxesShown();
  QAction* item = Item(kCmdOriginalSizes);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(item->isChecked(), shown != 0);
  item->trigger();
  Settle();
  EXPECT_EQ(db.Tables().AxesShown(), shown ? 0 : 1);
  EXPECT_EQ(Item(kCmdOriginalSizes)->isChecked(), shown == 0);
  Item(kCmdOriginalSizes)->trigger();
  Settle();
  EXPECT_EQ(db.Tables().AxesShown(), shown);
}

TEST_F(DocumentFileCommandsWindowTest, ThePropertiesItemEditsTheDrawingsPropertiesInItsDialog) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  Database& db = document_->GetDatabase();
  db.Tables().TrailerWord() = -1;
  bool answered = false;
  DocumentWindowAnswer("DrawingPropertiesDialog", [&answered](QDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>("propertyName");
    auto* comment = dialog->findChild<QPlainTextEdit*>("comment");
    auto* option = dialog->findChild<QCheckBox*>("screenOption");
    auto* screen = dialog->findChild<QComboBox*>("screen");
    if (name && comment && option && screen) {
      EXPECT_FALSE(option->isChecked());
      EXPECT_EQ(screen->count(), 64);
      EXPECT_EQ(screen->itemText(0), QString::fromUtf8("保存時の画面"));
      name->setText(QString::fromUtf8("二階事務所"));
      comment->setPlainText("ducts checked");
      option->setChecked(true);
      screen->setCurrentIndex(1);
      answered = true;
    }
    dialog->accept();
  });
  QAction* item = Item(kCmdDrawingProperties);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  Settle();
  ASSERT_TRUE(answered);
  EXPECT_EQ(SjisToUtf8(db.Tables().PropertyName()), "二階事務所");
  EXPECT_EQ(db.Tables().Comment(), "ducts checked");
  EXPECT_EQ(db.Tables().TrailerWord(), db.Tables().Screens().SortToScreen(0));
}

TEST_F(DocumentFileCommandsWindowTest, TheModelNumberListAndTheTemplateExportFromTheirItems) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  int rows = -1;
  DocumentWindowAnswer("ModelNumberList", [&rows](QDialog* dialog) {
    if (auto* table = dialog->findChild<QTableWidget*>("modelNumbers")) {
      rows = table->rowCount();
      EXPECT_EQ(table->item(0, 0)->text(), "31");
    }
    dialog->accept();
  });
  Item(kCmdModelNumberList)->trigger();
  Settle();
  EXPECT_EQ(rows, 33);

  const std::string chosen = temp_.path() + "/frame.frm";
  DocumentWindowAnswer("DocumentFileDialog", [chosen](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    const QString path = QString::fromStdString(chosen);
    files->setDirectory(QFileInfo(path).absolutePath());
    if (auto* field = files->findChild<QLineEdit*>("fileNameEdit"))
      field->setText(QFileInfo(path).fileName());
    else
      files->selectFile(path);
    QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
  });
  messages_.Clear();
  Item(kCmdExportTemplate)->trigger();
  Settle();
  EXPECT_EQ(document_->GetDatabase().File().ExternalFile(), chosen);
  // The template writer is not part of this program: its start is reported.
  bool reported = false;
  for (const std::string& text : messages_.FailTextsUtf8())
    reported = reported || text.find("(31512)") != std::string::npos;
  EXPECT_TRUE(reported) << ::testing::PrintToString(messages_.FailTextsUtf8());
}

TEST_F(DocumentFileCommandsWindowTest, TheDimensionDefaultsItemEditsTheSizesAsOneUndoStep) {
  if (virtualdisplay::RanItselfOnAVirtualDisplay()) return;
  ASSERT_NO_FATAL_FAILURE(OpenExample());
  Database& db = document_->GetDatabase();
  MeasureSizeRecord before{};
  db.GetMeasureSize(&before);
  const int undo = db.History().UndoCount();
  DocumentWindowAnswer("DimensionDefaultsDialog", [&before](QDialog* dialog) {
    auto* width = dialog->findChild<QDoubleSpinBox*>("arrowWidth");
    ASSERT_NE(width, nullptr);
    EXPECT_DOUBLE_EQ(width->value(), before.arrow_w);
    width->setValue(before.arrow_w + 2.5);
    dialog->accept();
  });
  Item(kCmdDimensionDefaults)->trigger();
  Settle();
  MeasureSizeRecord after{};
  db.GetMeasureSize(&after);
  EXPECT_DOUBLE_EQ(after.arrow_w, before.arrow_w + 2.5);
  EXPECT_DOUBLE_EQ(after.text_h, before.text_h);
  EXPECT_EQ(db.History().UndoCount(), undo + 1);
  // The edit menu's undo takes the step back.
  QAction* undoItem = Item(30901);
  ASSERT_TRUE(undoItem->isEnabled());
  undoItem->trigger();
  Settle();
  db.GetMeasureSize(&after);
  EXPECT_DOUBLE_EQ(after.arrow_w, before.arrow_w);
}

}  // namespace
