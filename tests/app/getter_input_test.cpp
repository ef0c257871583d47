// What the getters take from the windows: the entity number the user types
// and the marks chosen in the mark dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "app/qt_getter_input.h"
#include "tests/app/qt_application.h"

namespace {

// Blanks around the number are accepted, and a leading N makes the digits hexadecimal, as in
// N4000000000000001. Zero, a negative number, trailing letters, a bare 0x and a value too large
// for 64 bits are refused.
TEST(GetterInputTest, EntityNumbersAreDecimalOrHexadecimal) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t number;
  };
  const Case cases[] = {
      {"42", true, 42},   {" 0x1F ", true, 31}, {"N4000000000000001", true, 0x4000000000000001ull},
      {"", false, 0},     {"0", false, 0},      {"-3", false, 0},
      {"12ab", false, 0}, {"0x", false, 0},     {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // Compared only when the text is accepted, so the test says nothing about what a refused text
    // leaves here.
    uint64_t number = 7;
    EXPECT_EQ(ParseEntityNumberText(c.text, &number), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(number, c.number) << c.text;
    }
  }
}

TEST(GetterInputTest, TheMarkDialogAnswersTheRowsChosen) {
  EnsureQtApplication();
  QtGetEntsDialogs dialogs;
  // The user picks the second and third rows and presses OK.
  QTimer::singleShot(0, [] {
    // Runs from the event loop while ChooseMarks waits for its dialog, so the timer has to be set
    // before that call. The dialog is found among the visible top-level windows.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || !dialog->isVisible()) continue;
      auto* list = dialog->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 3);
      list->item(1)->setSelected(true);
      list->item(2)->setSelected(true);
      dialog->accept();
    }
  });
  std::vector<int> chosen;
  ASSERT_TRUE(dialogs.ChooseMarks({"A", "B", "C"}, &chosen));
  // Rows count from 0, so the second and third give 1 and 2.
  EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
  });
  EXPECT_FALSE(dialogs.ChooseMarks({"A"}, &chosen));
}

}  // namespace
