// The entity inspector's bar in the window: the tree and the value list
// show the bar's nodes and rows, a selected node, a typed value, a search
// number and every button go back into the bar's members and post the
// bar's action.
#include "app/qt_inspector_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "commands/naro_cmd.h"
#include "platform/text.h"
#include "tests/app/qt_application.h"
#include "tools/inspector_command.h"

namespace {

class InspectorBarProbeCommand : public NaroCmd {
 public:
  InspectorBarProbeCommand() : NaroCmd(false, false) {}
};

class QtInspectorBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    EnsureQtApplication();
    SetBarCommandPoster([this](NaroCmd*, int id) {
      posted_.push_back({id, bar_.m_nAction});
      return true;
    });
    // A record with a colour subrecord, shown as the command fills the bar.
    bar_.m_tree = {{Utf8ToSjis("配管(0x4100000000000001)"), 1, {{"color", 1, {}}, {"pline", 2, {}}}}};
    // A path of child indexes from the top: the first child of the first node.
    bar_.m_selected = {0, 0};
    // The '0' rows are labels and the '1' row holds a value; the tests expect only the latter to
    // be editable.
    bar_.m_rows = {{Utf8ToSjis("color（94）"), Utf8ToSjis("タイプ"), '0', {}},
                   {"4", Utf8ToSjis("サイズ"), '0', {}},
                   {"", Utf8ToSjis("データ"), '0', {}},
                   {"3", "", '1', {}}};
    // Built after the bar is filled, since no test calls for a refresh before reading the widgets.
    view_ = std::make_unique<QtInspectorBarView>(&bar_, &command_, nullptr);
  }
  void TearDown() override {
    // The view was given pointers to bar_ and command_, so it goes first.
    view_.reset();
    SetBarCommandPoster({});
    ResetProcessState();
  }
  // Finds a button by its exact label. A missing one is recorded as a failure and gives null, so
  // callers check before clicking.
  QPushButton* Button(const char* utf8) {
    for (QPushButton* b : view_->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(utf8)) return b;
    ADD_FAILURE() << utf8;
    return nullptr;
  }

  // The id handed to the poster with the action the bar held at that moment.
  struct Posted {
    int id;
    int action;
    bool operator==(const Posted&) const = default;
  };
  UCmdBar_T_DumpEntity3 bar_;
  InspectorBarProbeCommand command_;
  std::unique_ptr<QtInspectorBarView> view_;
  std::vector<Posted> posted_;
};

TEST_F(QtInspectorBarTest, TheTreeAndTheListShowTheBarsNodesAndRows) {
  QTreeWidget* tree = view_->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "配管(0x4100000000000001)");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_TRUE(tree->topLevelItem(0)->child(0)->isSelected()) << "the bar's selected node";
  QTableWidget* values = view_->Values();
  ASSERT_EQ(values->rowCount(), 4);
  EXPECT_EQ(values->item(0, 0)->text().toStdString(), "color（94）");
  EXPECT_EQ(values->item(0, 1)->text().toStdString(), "タイプ");
  EXPECT_FALSE(values->item(0, 0)->flags() & Qt::ItemIsEditable) << "a label row";
  EXPECT_TRUE(values->item(3, 0)->flags() & Qt::ItemIsEditable);

  // Another node: the bar learns its path and is asked to show it.
  tree->topLevelItem(0)->child(1)->setSelected(true);
  // The old node is deselected second, so the selection is not empty in between.
  tree->topLevelItem(0)->child(0)->setSelected(false);
  EXPECT_EQ(bar_.m_selected, (std::vector<int>{0, 1}));
  ASSERT_FALSE(posted_.empty());
  // Two selection changes may post more than once; only the last post counts.
  EXPECT_EQ(posted_.back(), (Posted{31200, UCmdBar_T_DumpEntity3::kShowNode}));
}

TEST_F(QtInspectorBarTest, ATypedValueStaysPendingAndShowsInItsCell) {
  QTableWidget* values = view_->Values();
  // Setting the item's text raises the table's change signal, as typing does.
  values->item(3, 0)->setText(QString::fromUtf8("0x1F"));
  ASSERT_EQ(bar_.m_edits.size(), 1u);
  EXPECT_EQ(bar_.m_edits[0].text, "0x1F");
  EXPECT_EQ(bar_.m_edits[0].row, 3);
  // Rows 0 to 2 are labels, so three of them precede row 3.
  EXPECT_EQ(bar_.m_edits[0].labelRowsBefore, 3);
  EXPECT_EQ(bar_.m_edits[0].subrecord, 0);
  // Runs the event loop briefly, so a redraw put off by the view is done before the cell is read.
  QTest::qWait(20);
  EXPECT_EQ(values->item(3, 0)->text().toStdString(), "0x1F") << "shown in place of the value";
  EXPECT_EQ(bar_.m_rows[3].value, "3") << "the value itself is the stored one";
  // Without "変更を表示" the stored value shows.
  for (QCheckBox* box : view_->findChildren<QCheckBox*>())
    if (box->text() == QString::fromUtf8("変更を表示")) box->setChecked(false);
  EXPECT_FALSE(bar_.m_bShowEdits);
  // Read without a wait: the toggle itself has to redraw the cell.
  EXPECT_EQ(values->item(3, 0)->text().toStdString(), "3");
}

TEST_F(QtInspectorBarTest, TheSearchAndTheButtonsPostTheirActions) {
  // Numbers are read as hexadecimal, with or without 0x. A colon parts the high and low 32 bits: 1
  // and 2 give 0x100000002. Text that is no number, or none at all, is refused.
  const struct {
    const char* typed;
    uint64_t number;  // 0: not taken
  } searches[] = {{"2a", 0x2a}, {"0x00000001:00000002", 0x100000002ull}, {"zz", 0}, {"", 0}};
  for (const auto& s : searches) {
    posted_.clear();
    // Cleared for each case, so the 0 expected after a refused text is not hidden by an earlier
    // number.
    bar_.m_nSearchNumber = 0;
    view_->Search()->setText(QString::fromUtf8(s.typed));
    Q_EMIT view_->Search()->returnPressed();
    EXPECT_EQ(bar_.m_nSearchNumber, s.number) << s.typed;
    // A refused text must not post at all, or the command would search for nothing.
    EXPECT_EQ(posted_.size(), s.number ? 1u : 0u) << s.typed;
    if (s.number) {
      EXPECT_EQ(posted_[0], (Posted{31200, UCmdBar_T_DumpEntity3::kFind}));
    }
  }
  const struct {
    const char* button;
    int action;
  } buttons[] = {{"適用", UCmdBar_T_DumpEntity3::kApply},
                 {"削除", UCmdBar_T_DumpEntity3::kDelete},
                 {"ファイルへ出力...", UCmdBar_T_DumpEntity3::kSaveText}};
  for (const auto& b : buttons) {
    posted_.clear();
    QPushButton* button = Button(b.button);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(posted_.size(), 1u) << b.button;
    EXPECT_EQ(posted_[0], (Posted{31200, b.action})) << b.button;
  }
  // Both boxes write their flag into the bar at once, with no button press needed.
  for (QCheckBox* box : view_->findChildren<QCheckBox*>()) {
    if (box->text() == QString::fromUtf8("全て削除")) box->setChecked(true);
    if (box->text() == QString::fromUtf8("子要素も出力")) box->setChecked(false);
  }
  EXPECT_TRUE(bar_.m_bDeleteAll);
  EXPECT_FALSE(bar_.m_bChildDump);
}

}  // namespace
