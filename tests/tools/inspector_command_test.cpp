// The inspector command without windows: it lists the getter's entities
// and Shift+click picks as roots, shows the selected node, finds a record
// by number, applies the pending edits as one undo step and deletes.
#include "tools/inspector_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Drives the command as its bar would: a test sets the bar's members, runs the action, and then
// runs the command step the action asked for. bar_ is taken from the command and must not be used
// after the command is reset.
class InspectorCommandTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    command_ = std::make_unique<UCmd_T_DumpEntity3>();
    command_->SetDatabase(&db_);
    ASSERT_EQ(command_->Begin(true), 1);
    bar_ = command_->GetBar();
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override {
    // The command holds a pointer to db_, so it goes before the base fixture is torn down.
    command_.reset();
    DrawingFixture::TearDown();
  }
  // A stored pipe with one colour subrecord.
  EntityId Pipe(int32_t color) {
    // The order of the subrecords matters to the tests: under a pipe's root, child 0 is the colour
    // and child 1 the line.
    Index* e = Make(kClassPipe);
    EXPECT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
    PLine line{};
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    // Stored before the number is handed out, because selecting and searching go by number.
    StoreAll();
    return Id(e);
  }
  // Reads the record from the store and not from the command's tree, so it shows what was really
  // written. A missing record gives -1 and fails the test.
  int32_t StoredColor(EntityId id) {
    Index* e = nullptr;
    int32_t color = -1;
    EXPECT_EQ(FindEntityByNumber(id, &e), 0);
    if (e) {
      EXPECT_EQ(GetSubrecord(e, kKindColor, 1, &color), 0);
    }
    return color;
  }
  // The getter holds the entities, as the default command hands them over.
  void Select(std::initializer_list<EntityId> ids) {
    for (const EntityId id : ids) ASSERT_TRUE(command_->GetEntityGetter().SelectEntityNumber(id, -1)) << id;
  }
  void Action(int code) {
    // The bar has one entry point for all its buttons, so the action code must be set before the
    // call.
    bar_->m_nAction = code;
    ASSERT_EQ(command_->BarAction(0, 0), 1);
  }
  // The path holds child positions counted from 0, root first: {0, 1} is the second subrecord of
  // the first record.
  void SelectNode(std::vector<int> path) {
    bar_->m_selected = std::move(path);
    Action(UCmdBar_T_DumpEntity3::kShowNode);
  }

  std::unique_ptr<UCmd_T_DumpEntity3> command_;
  UCmdBar_T_DumpEntity3* bar_ = nullptr;
};

TEST_F(InspectorCommandTest, SelectedAndPickedEntitiesBecomeRoots) {
  const EntityId a = Pipe(1), b = Pipe(2);
  // The younger pipe is chosen first, so the list shows the order of selection and not the order
  // of creation.
  Select({b, a});
  ASSERT_EQ(command_->Execute(0), 1);
  EXPECT_EQ(command_->Listed(), (std::vector<uint64_t>{b, a}));
  ASSERT_EQ(bar_->m_tree.size(), 2u);
  EXPECT_EQ(bar_->m_tree[0].data, b);

  // A Shift+click adds the picked one, again when it is listed already.
  ASSERT_EQ(command_->OnPick3D(b, nullptr), 1);
  // The pick only changes the mode. The record is added in the next step, which then returns to
  // the list mode.
  EXPECT_EQ(command_->Mode(), UCmd_T_DumpEntity3::kAddPicked);
  ASSERT_EQ(command_->Execute(1), 1);
  EXPECT_EQ(command_->Mode(), UCmd_T_DumpEntity3::kList);
  EXPECT_EQ(command_->Listed(), (std::vector<uint64_t>{b, a, b}));
  // A pick of a number the drawing lacks ends the command.
  command_->OnPick3D(0x7777, nullptr);
  // The pick itself is accepted; the missing record is noticed only in this step, which returns 0.
  EXPECT_EQ(command_->Execute(2), 0);
}

TEST_F(InspectorCommandTest, NodesShowTheirRowsAndTheSearchFindsByNumber) {
  RecordingMessages messages;
  const EntityId a = Pipe(1);
  SelectNode({0});
  EXPECT_TRUE(bar_->m_rows.empty()) << "nothing listed yet";
  bar_->m_nSearchNumber = 0x12345678AULL;
  Action(UCmdBar_T_DumpEntity3::kFind);
  ASSERT_EQ(messages.BoxTextsUtf8().size(), 1u);
  // The number in the message is the low 32 bits of the one searched for, so 0x12345678A is shown
  // as 0x2345678A.
  EXPECT_EQ(messages.BoxTextsUtf8()[0], "この図面に0x2345678Aの要素はありません。");
  EXPECT_TRUE(command_->Listed().empty());

  bar_->m_nSearchNumber = a;
  Action(UCmdBar_T_DumpEntity3::kFind);
  // A record that is found joins the list even if it was never selected, and its root becomes the
  // selected node.
  ASSERT_EQ(command_->Listed(), std::vector<uint64_t>{a});
  EXPECT_EQ(bar_->m_selected, std::vector<int>{0});
  // A record node: label rows only.
  ASSERT_FALSE(bar_->m_rows.empty());
  for (const InspectorRow& row : bar_->m_rows) EXPECT_EQ(row.kind, '0');
  EXPECT_EQ(SjisToUtf8(bar_->m_rows[0].label), "インデックス番号");
  // A subrecord node: its three label rows, then the fields.
  SelectNode({0, 0});
  // Three label rows and the single number of the colour make four, which is why the edit tests
  // use row 3 for the value.
  ASSERT_EQ(bar_->m_rows.size(), 4u);
  EXPECT_EQ(SjisToUtf8(bar_->m_rows[0].label), "タイプ");
  EXPECT_EQ(SjisToUtf8(bar_->m_rows[0].value), "color（94）");
  EXPECT_EQ(SjisToUtf8(bar_->m_rows[1].label), "サイズ");
  EXPECT_EQ(SjisToUtf8(bar_->m_rows[2].label), "データ");
  EXPECT_EQ(bar_->m_rows[3].value, "1");
  EXPECT_EQ(bar_->m_rows[3].kind, '1');
}

TEST_F(InspectorCommandTest, AppliedEditsAreOneUndoStep) {
  const EntityId a = Pipe(1);
  Select({a});
  ASSERT_EQ(command_->Execute(0), 1);
  SelectNode({0, 0});
  EXPECT_FALSE(bar_->AddPendingEdit(0, "9")) << "a label row takes no edit";
  // The second edit of the same row replaces the first, so only "12" is left to apply.
  ASSERT_TRUE(bar_->AddPendingEdit(3, "0x1F"));
  ASSERT_TRUE(bar_->AddPendingEdit(3, "12"));
  // The pending edit shows in place of the value, also after another node.
  ASSERT_NE(bar_->MatchPendingEdit(3), nullptr);
  EXPECT_EQ(bar_->MatchPendingEdit(3)->text, "12");
  SelectNode({0, 1});
  // Edits belong to a node as well as to a row: row 3 of the line has none, although row 3 of the
  // colour does.
  EXPECT_EQ(bar_->MatchPendingEdit(3), nullptr);
  SelectNode({0, 0});
  EXPECT_EQ(bar_->MatchPendingEdit(3)->text, "12");
  EXPECT_EQ(StoredColor(a), 1) << "not before they are applied";

  // The button only switches the mode, and the store is changed in the step that follows.
  Action(UCmdBar_T_DumpEntity3::kApply);
  EXPECT_EQ(command_->Mode(), UCmd_T_DumpEntity3::kApplyEdits);
  ASSERT_EQ(RunCommandStep(command_.get(), 1), 1);
  EXPECT_EQ(StoredColor(a), 12);
  EXPECT_TRUE(bar_->m_edits.empty());
  EXPECT_EQ(bar_->m_rows[3].value, "12") << "the node shows the stored value";
  // A single undo brings back 1 and a single redo brings back 12, so the whole application is one
  // step in the history.
  db_.Undo(1);
  EXPECT_EQ(StoredColor(a), 1);
  db_.Redo(1);
  EXPECT_EQ(StoredColor(a), 12);
}

TEST_F(InspectorCommandTest, DeletingASubrecordARecordOrAll) {
  const EntityId a = Pipe(1), b = Pipe(2);
  Select({a, b});
  ASSERT_EQ(command_->Execute(0), 1);
  // Searching for a record that is already listed adds it again, which gives the doubled root this
  // test needs.
  bar_->m_nSearchNumber = a;
  Action(UCmdBar_T_DumpEntity3::kFind);
  ASSERT_EQ(command_->Listed(), (std::vector<uint64_t>{a, b, a}));

  SelectNode({1, 0});
  Action(UCmdBar_T_DumpEntity3::kDelete);
  // The bar's action is already back at showing a node while the deletion still waits for its
  // step, so a later call doesn't delete again.
  EXPECT_EQ(bar_->m_nAction, UCmdBar_T_DumpEntity3::kShowNode);
  ASSERT_EQ(RunCommandStep(command_.get(), 1), 1);
  Index* e = nullptr;
  ASSERT_EQ(FindEntityByNumber(b, &e), 0);
  EXPECT_EQ(CountSubrecords(e, kKindColor), 0);
  ASSERT_EQ(bar_->m_tree.size(), 3u);
  // The pipe had a colour and a line, so one child is left, and its root stays in the tree.
  EXPECT_EQ(bar_->m_tree[1].children.size(), 1u);

  // A record listed twice leaves both its roots.
  SelectNode({2});
  Action(UCmdBar_T_DumpEntity3::kDelete);
  ASSERT_EQ(RunCommandStep(command_.get(), 2), 1);
  EXPECT_NE(FindEntityByNumber(a, &e), 0);
  EXPECT_EQ(command_->Listed(), std::vector<uint64_t>{b});
  ASSERT_EQ(bar_->m_tree.size(), 1u);

  // With this flag the whole list is deleted, whatever node is selected.
  bar_->m_bDeleteAll = true;
  Action(UCmdBar_T_DumpEntity3::kDelete);
  ASSERT_EQ(RunCommandStep(command_.get(), 3), 1);
  EXPECT_NE(FindEntityByNumber(b, &e), 0);
  EXPECT_TRUE(command_->Listed().empty());
  EXPECT_TRUE(bar_->m_tree.empty());
  // With nothing listed the buttons do nothing.
  Action(UCmdBar_T_DumpEntity3::kApply);
  EXPECT_EQ(command_->Mode(), UCmd_T_DumpEntity3::kList);
}

TEST_F(InspectorCommandTest, TheTextGoesToTheChosenFileOrTheUserHearsWhyNot) {
  RecordingMessages messages;
  const EntityId a = Pipe(4);
  Select({a});
  ASSERT_EQ(command_->Execute(0), 1);
  // The process number keeps test runs that share the temporary directory apart.
  const std::string folder =
      std::filesystem::temp_directory_path() / ("vamo-inspector-save-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string chosen = folder + "/dump.txt";
  // The path is captured by reference, so assigning to chosen later sends the next save elsewhere
  // without installing a new dialog.
  SetInspectorSaveDialog([&chosen](std::string* path) {
    *path = chosen;
    return true;
  });
  Action(UCmdBar_T_DumpEntity3::kSaveText);
  // Binary mode keeps the line ends as written, which the comparison with the dump text needs.
  std::ifstream in(chosen, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), DumpTreeText(&db_, bar_->m_tree, true));
  EXPECT_TRUE(messages.BoxTextsUtf8().empty());

  // Saving doesn't create folders, so this path can't be opened, and the user gets one message.
  chosen = folder + "/missing/dump.txt";
  Action(UCmdBar_T_DumpEntity3::kSaveText);
  ASSERT_EQ(messages.BoxTextsUtf8().size(), 1u);
  EXPECT_EQ(messages.BoxTextsUtf8()[0], "ファイルに書き込めませんでした。");
  // Cancelled: nothing written, nothing said.
  SetInspectorSaveDialog([](std::string*) { return false; });
  Action(UCmdBar_T_DumpEntity3::kSaveText);
  // The count is still 1 from the failed save before; cancelling adds no message.
  EXPECT_EQ(messages.BoxTextsUtf8().size(), 1u);
  // The dialog function outlives the test unless it is replaced, and the first one referred to a
  // local variable.
  SetInspectorSaveDialog({});
  std::filesystem::remove_all(folder);
}

}  // namespace
