// The command bracket of a drawing: the command entity and its name rules,
// undo and redo of n steps with the counters and the command-name lists,
// the journal lines, and what the command end redraws.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "document/view_registry.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/history.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using history_test::CommitChange;
using history_test::CommitDelete;
using history_test::CommitNew;

// Runs commands on the fixture's drawing db_ and looks at three results: the entity chain with its
// undo and redo counters, the redraw log, and the optional journal. The journal stream belongs to
// the test, not to the drawing.
class CommandBracketTest : public documenttest::ReadDrawingFixture {
 protected:
  // The order matters: the stream is closed first, then the drawing's journal record is emptied so
  // that it no longer names the closed stream, and only then does the base fixture tear down. A
  // test that opened no journal has a null journal_ and skips the close.
  void TearDown() override {
    if (journal_) std::fclose(journal_);
    db_.File().JournalFile() = {};  // closed here, not by the drawing
    ReadDrawingFixture::TearDown();
  }

  // One command that adds a drawn entity at x; its id.
  EntityId RunCommand(const char* name, double x) {
    // BeginCommand returns 1 even for a name that writes no command entity; 0 is seen only when
    // that entity could not be allocated. The id is returned rather than the pointer, so that a
    // test can look the entity up again after undo and redo.
    EXPECT_EQ(db_.BeginCommand(name), 1);
    const EntityId id = EntityIdOf(*CommitNew(x, kClassLine));
    db_.EndCommand(0);
    return id;
  }

  // An undone entity is no longer found by its id, so this tells which side of the history an
  // entity is on.
  static bool Visible(EntityId id) { return IndexMapFind(id) != nullptr; }

  // Walks from the store head towards older entities. Undone ones lie in front of the head and are
  // therefore not counted.
  static int CountCommandEntities() {
    int n = 0;
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (e->classNo == kCommandBoundaryClass) ++n;
    return n;
  }

  // The count is an upper limit: asking for 5 names when there is one step gives one name.
  static std::vector<std::string> UndoNames(int count) {
    std::vector<std::string> names;
    Database::GetUndoCommandNames(count, &names);
    return names;
  }
  static std::vector<std::string> RedoNames(int count) {
    std::vector<std::string> names;
    Database::GetRedoCommandNames(count, &names);
    return names;
  }

  // Journaling into a file of the test folder.
  void OpenJournal(const char* path) {
    // A failed ASSERT here ends only this helper, not the test that called it.
    journal_ = std::fopen(path, "w");
    ASSERT_NE(journal_, nullptr);
    InitDbFileOnStream(&db_.File().JournalFile(), journal_);
    db_.File().Journaling() = 1;
  }
  // Flushes first, because lines just written may still sit in the stream's buffer. It reads the
  // fixed name journal.tmp, so OpenJournal must have been given that file.
  std::vector<std::string> JournalLines() {
    std::fflush(journal_);
    std::istringstream in(ReadWholeFile(folder_.File("journal.tmp")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Counts whole-line matches only; a line that merely contains the text does not count.
  static int Count(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines) n += line == text;
    return n;
  }

  // A view frame (or a clip frame) of a sheet, with its name.
  static Index* CommitFrame(int32_t classNo, int32_t screen, int32_t nameKind, const char* name) {
    // The name goes on before the commit, so the entity is complete when it joins the chain. View
    // frames (class 5) carry it as kKindName, clip frames (class 6) as kKindEntname, where it
    // names the view they belong to.
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, screen), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->layer = 1;
    EXPECT_EQ(AddSubrecords(e, nameKind, {name}), 0);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }

  TempFolder folder_;
  FILE* journal_ = nullptr;
};

// The part-move name must match as a whole: with one more character behind it the command writes
// its entity again. A leading dollar counts only as the single-byte character, and an empty or
// null name behaves like a silent one.
TEST_F(CommandBracketTest, TheNameDecidesWhetherACommandEntityIsWritten) {
  struct Case {
    const char* label;
    const char* name;
    bool writesEntity;
  } const cases[] = {
      {"plain", Jp("移動"), true},
      {"part move", Jp("部材移動"), false},
      {"longer than part move", Jp("部材移動２"), true},
      {"single-byte dollar", "$pick", false},
      {"double-byte dollar", Jp("＄移動"), true},
      {"empty", "", false},
      {"none", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases run on the same drawing, so counts are compared as differences from before the
    // command.
    const int entitiesBefore = CountCommandEntities();
    const int stepsBefore = db_.History().UndoCount();
    RunCommand(c.name, 1.0);
    EXPECT_EQ(CountCommandEntities() - entitiesBefore, c.writesEntity ? 1 : 0);
    EXPECT_EQ(db_.History().UndoCount() - stepsBefore, c.writesEntity ? 1 : 0);
    EXPECT_EQ(db_.History().CommandStart(), nullptr);
    if (c.writesEntity) {
      // The line was committed last and is the head, so the command entity is the one right behind
      // it.
      EXPECT_EQ(UndoNames(1), std::vector<std::string>{c.name});
      // Mode 0 / modeno 0, class 2: the store's boundary.
      const Index* boundary = CurrentStore().StoreHead->next;
      EXPECT_EQ(boundary->classNo, kCommandBoundaryClass);
      EXPECT_EQ(GetIdMode(EntityIdOf(*boundary)), 0);
      EXPECT_EQ(GetIdModeNo(EntityIdOf(*boundary)), 0);
    }
  }
}

// BeginCommand puts the command entity at the head straight away. When nothing has been committed
// on top of it, EndCommand takes it out again, and the null prev shows that it is not kept in
// front of the head as something to redo.
TEST_F(CommandBracketTest, ACommandThatCommitsNothingLeavesNoCommandEntity) {
  RunCommand("first", 1.0);
  Index* headBefore = CurrentStore().StoreHead;
  ASSERT_EQ(db_.BeginCommand("idle"), 1);
  ASSERT_NE(CurrentStore().StoreHead, headBefore);
  const EntityId boundary = EntityIdOf(*CurrentStore().StoreHead);
  db_.EndCommand(0);
  EXPECT_EQ(CurrentStore().StoreHead, headBefore);
  EXPECT_EQ(CurrentStore().StoreHead->prev, nullptr);
  EXPECT_FALSE(Visible(boundary));
  EXPECT_EQ(db_.History().UndoCount(), 1);
  EXPECT_EQ(UndoNames(5), std::vector<std::string>{"first"});
  // Nothing to redraw either.
  EXPECT_EQ(db_.Views().RedrawLog().historyFrom.size(), 1u);
}

// Neither later command leaves a boundary in the chain, so one undo runs back to the boundary of A
// and takes all three lines with it.
TEST_F(CommandBracketTest, StepsWithoutCommandEntityJoinThePreviousStep) {
  const EntityId a = RunCommand("A", 1.0);
  const EntityId silent = RunCommand("$silent", 2.0);
  const EntityId moved = RunCommand(Jp("部材移動"), 3.0);
  EXPECT_EQ(db_.History().UndoCount(), 1);
  db_.Undo(1);
  EXPECT_FALSE(Visible(a));
  EXPECT_FALSE(Visible(silent));
  EXPECT_FALSE(Visible(moved));
  EXPECT_EQ(db_.History().UndoCount(), 0);
  EXPECT_EQ(db_.History().RedoCount(), 1);
}

TEST_F(CommandBracketTest, UndoAndRedoOfNStepsMoveTheCountersAndTheNameLists) {
  const EntityId a = RunCommand("A", 1.0);
  const EntityId b = RunCommand("B", 2.0);
  const EntityId c = RunCommand("C", 3.0);
  EXPECT_EQ(UndoNames(5), (std::vector<std::string>{"C", "B", "A"}));
  // Without a list to fill, the call still returns the number of names: 2 of the 3 steps, as
  // limited by the count.
  EXPECT_EQ(Database::GetUndoCommandNames(2, nullptr), 2);

  db_.Undo(2);
  EXPECT_EQ(db_.History().UndoCount(), 1);
  EXPECT_EQ(db_.History().RedoCount(), 2);
  EXPECT_TRUE(Visible(a));
  EXPECT_FALSE(Visible(b));
  EXPECT_FALSE(Visible(c));
  EXPECT_EQ(UndoNames(5), std::vector<std::string>{"A"});
  EXPECT_EQ(RedoNames(5), (std::vector<std::string>{"B", "C"}));  // nearest first

  db_.Redo(5);  // no more than the two there are
  EXPECT_EQ(db_.History().UndoCount(), 3);
  EXPECT_EQ(db_.History().RedoCount(), 0);
  EXPECT_TRUE(Visible(b));
  EXPECT_TRUE(Visible(c));
  EXPECT_EQ(RedoNames(5), std::vector<std::string>{});

  // Asking for 5 undoes the 3 steps there are, without a message.
  db_.Undo(5);
  EXPECT_EQ(db_.History().UndoCount(), 0);
  EXPECT_EQ(db_.History().RedoCount(), 3);
  EXPECT_FALSE(Visible(a));
  EXPECT_EQ(UndoNames(5), std::vector<std::string>{});
  EXPECT_TRUE(messages_->Boxes().empty());
}

// The redraw log is checked too: a call with no steps must not redraw anything.
TEST_F(CommandBracketTest, ZeroOrNegativeStepsChangeNothing) {
  const EntityId a = RunCommand("A", 1.0);
  Index* head = CurrentStore().StoreHead;
  for (int n : {0, -3}) {
    db_.Undo(n);
    db_.Redo(n);
  }
  EXPECT_EQ(CurrentStore().StoreHead, head);
  EXPECT_TRUE(Visible(a));
  EXPECT_EQ(db_.History().UndoCount(), 1);
  EXPECT_EQ(db_.History().RedoCount(), 0);
  EXPECT_EQ(db_.Views().RedrawLog().changedEntities, 0);
}

// Committing D discards the undone B. The null prev shows that nothing is left in front of the
// head, so the later Redo finds no step and the undo count stays at 2.
TEST_F(CommandBracketTest, ANewCommandAfterAnUndoDropsTheRedoSide) {
  RunCommand("A", 1.0);
  const EntityId b = RunCommand("B", 2.0);
  db_.Undo(1);
  ASSERT_EQ(db_.History().RedoCount(), 1);
  const EntityId d = RunCommand("D", 4.0);
  EXPECT_EQ(db_.History().RedoCount(), 0);
  EXPECT_EQ(db_.History().UndoCount(), 2);
  EXPECT_EQ(CurrentStore().StoreHead->prev, nullptr);
  EXPECT_EQ(RedoNames(5), std::vector<std::string>{});
  EXPECT_EQ(UndoNames(5), (std::vector<std::string>{"D", "A"}));
  // The numbers of the dropped entities are given out again.
  EXPECT_EQ(GetIdNumber(d), GetIdNumber(b));
  db_.Redo(1);
  EXPECT_EQ(db_.History().UndoCount(), 2);
}

// The two lists run in parallel, one pair per entity version: hidden[i] disappears and shown[i]
// takes its place, with null where one side has nothing. A change gives two versions, a deletion
// or an addition only one.
TEST_F(CommandBracketTest, TheStorePartListsWhatDisappearedAndWhatCameBack) {
  const EntityId a = RunCommand("A", 1.0);
  const EntityId b = RunCommand("B", 2.0);
  ASSERT_EQ(db_.BeginCommand("edit"), 1);
  // The boundary and the old versions are fetched before the edits, so that the lists can later be
  // compared with them by address.
  Index* boundary = CurrentStore().StoreHead;
  Index* oldA = IndexMapFind(a);
  Index* oldB = IndexMapFind(b);
  Index* changedA = CommitChange(a, 10.0);
  CommitDelete(b);
  db_.EndCommand(0);

  // Starts at -1 so that the 0 expected below must have been written by the call.
  int full = -1;
  std::vector<Index*> hidden;
  std::vector<Index*> shown;
  ASSERT_EQ(db_.UndoSteps(1, &full, &hidden, &shown), 1);
  // Head first: the tombstone (hidden already), the change, the boundary.
  EXPECT_EQ(hidden, (std::vector<Index*>{nullptr, changedA, boundary}));
  EXPECT_EQ(shown, (std::vector<Index*>{oldB, oldA, nullptr}));
  EXPECT_EQ(full, 0);

  ASSERT_EQ(db_.RedoSteps(1, &full, &hidden, &shown), 1);
  // Disappearing versions first in both directions.
  EXPECT_EQ(hidden, (std::vector<Index*>{nullptr, oldA, oldB}));
  EXPECT_EQ(shown, (std::vector<Index*>{boundary, changedA, nullptr}));

  // A call with zero steps also empties the lists, which still hold the entries of the redo above.
  EXPECT_EQ(db_.UndoSteps(0, &full, &hidden, &shown), 0);
  EXPECT_TRUE(hidden.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(db_.RedoSteps(1, &full, &hidden, &shown), 0);  // nothing to redo
}

// The counters are kept apart from the chain and can be set through the references returned here.
// CountHistorySteps derives them afresh: with B undone, the chain holds one step on each side,
// whatever the 7 and 9 said.
TEST_F(CommandBracketTest, CountersThatDisagreeWithTheChainAreRecounted) {
  RunCommand("A", 1.0);
  RunCommand("B", 2.0);
  db_.Undo(1);
  db_.History().UndoCount() = 7;
  db_.History().RedoCount() = 9;
  db_.History().CountHistorySteps();
  EXPECT_EQ(db_.History().UndoCount(), 1);
  EXPECT_EQ(db_.History().RedoCount(), 1);

  // An undo asked for more than the chain holds changes nothing but the
  // counters, which come back to the truth.
  db_.History().UndoCount() = 3;
  // The counter of 3 lets the request through, but the chain holds only the step of A. Nothing is
  // undone, and the counters return to 1 and 1.
  db_.Undo(3);
  EXPECT_EQ(db_.History().UndoCount(), 1);
  EXPECT_EQ(db_.History().RedoCount(), 1);
}

// With no entity of its own, the command starts at the old head, the line of A. B's line therefore
// lies in the same step as A, and one undo removes both.
TEST_F(CommandBracketTest, AFailedCommandEntityLetsTheCommandJoinThePreviousStep) {
  const EntityId a = RunCommand("A", 1.0);
  Index* head = CurrentStore().StoreHead;
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(db_.BeginCommand("B"), 0);
  // Allocation must work again before the next commit, which needs store memory itself.
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(db_.History().CommandStart(), head);
  const EntityId b = EntityIdOf(*CommitNew(2.0, kClassLine));
  db_.EndCommand(0);
  EXPECT_EQ(db_.History().UndoCount(), 1);
  db_.Undo(1);
  EXPECT_FALSE(Visible(a));
  EXPECT_FALSE(Visible(b));
}

// BeginCommand clears the global pointer when it names the drawing the command starts in.
TEST_F(CommandBracketTest, TheBeginTouchesTheNewDrawing) {
  UntouchedNewDrawing = &db_;
  ASSERT_EQ(db_.BeginCommand("A"), 1);
  EXPECT_EQ(UntouchedNewDrawing, nullptr);
  db_.EndCommand(0);
}

// A change confined to one view redraws that view's screen. Ordinary entities are drawn from the
// history, starting at the command entity. A mix of both, or an explicit request, redraws all
// views once instead.
TEST_F(CommandBracketTest, TheCommandEndRedrawsWhatChanged) {
  // A view frame named "V7" on screen 7, made by an earlier command.
  ASSERT_EQ(db_.BeginCommand("frame"), 1);
  // This frame stays in the drawing for all cases below. The clip frame naming V7 is put on screen
  // 3 but redraws screen 7, the screen of the view it names.
  CommitFrame(5, 7, kKindName, "V7");
  db_.EndCommand(0);

  struct Case {
    const char* label;
    void (*change)(Database&);
    std::vector<int32_t> screens;
    int allViews;
    bool historyDrawn;
  } const cases[] = {
      {"a view frame of screen 5", [](Database&) { CommitFrame(5, 5, kKindName, "V5"); }, {5}, 0, false},
      {"a clip frame of the view V7", [](Database&) { CommitFrame(6, 3, kKindEntname, "V7"); }, {7}, 0, false},
      {"a clip frame of no view", [](Database&) { CommitFrame(6, 3, kKindEntname, "none"); }, {}, 0, true},
      {"a drawn entity", [](Database&) { CommitNew(1.0, kClassLine); }, {}, 0, true},
      {"a drawn entity and a view frame",
       [](Database&) {
         CommitNew(1.0, kClassLine);
         CommitFrame(5, 5, kKindName, "V5b");
       },
       {},
       1,
       false},
      {"a system entity", [](Database&) { CommitNew(1.0, 10); }, {}, 0, true},
      {"a command asking for all views",
       [](Database& db) {
         CommitNew(1.0, kClassLine);
         // The request overrides the choice made from the changes: the line alone would only have
         // been drawn from the history.
         db.History().RedrawRequest() = -1;
       },
       {},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The log accumulates, so it is emptied before each case.
    db_.Views().RedrawLog() = {};
    ASSERT_EQ(db_.BeginCommand("cmd"), 1);
    // Right after the begin the head is the command entity, the point from which the history is
    // expected to be drawn.
    Index* start = CurrentStore().StoreHead;
    c.change(db_);
    db_.EndCommand(0);
    EXPECT_EQ(db_.Views().RedrawLog().screens, c.screens);
    EXPECT_EQ(db_.Views().RedrawLog().allViews, c.allViews);
    EXPECT_EQ(db_.Views().RedrawLog().historyFrom, c.historyDrawn ? std::vector<Index*>{start} : std::vector<Index*>{});
    // The view records are rebuilt whenever a view may have changed.
    EXPECT_EQ(db_.Views().RedrawLog().viewListBuilds, c.historyDrawn ? 0 : 1);
  }
}

// Undoing a view frame redraws all views instead of single entities. The final redo covers both
// the line and the frame, and the frame decides.
TEST_F(CommandBracketTest, UndoRedrawsTheChangedEntitiesOrEveryView) {
  RunCommand("line", 1.0);
  ASSERT_EQ(db_.BeginCommand("frame"), 1);
  CommitFrame(5, 5, kKindName, "V5");
  db_.EndCommand(0);

  db_.Views().RedrawLog() = {};
  db_.Undo(1);  // the view frame
  EXPECT_EQ(db_.Views().RedrawLog().allViews, 1);
  EXPECT_EQ(db_.Views().RedrawLog().viewListBuilds, 1);
  EXPECT_EQ(db_.Views().RedrawLog().changedEntities, 0);

  db_.Views().RedrawLog() = {};
  db_.Undo(1);  // the line
  EXPECT_EQ(db_.Views().RedrawLog().allViews, 0);
  EXPECT_EQ(db_.Views().RedrawLog().changedEntities, 1);

  db_.Views().RedrawLog() = {};
  db_.Redo(2);
  EXPECT_EQ(db_.Views().RedrawLog().allViews, 1);
}

// No entity is drawn here; the changed table alone makes the step. Undo and redo load the table
// from its stored versions, so the uncommitted name "scribbled" is lost and the redo brings back
// "five".
TEST_F(CommandBracketTest, AChangedLayerTableIsCommittedAndUndoLoadsItAgain) {
  ASSERT_EQ(db_.BeginCommand("layer"), 1);
  db_.SetLayerName(5, "five");
  db_.EndCommand(0);
  EXPECT_EQ(db_.Tables().LayersChanged(), 0);
  EXPECT_EQ(db_.History().UndoCount(), 1);  // the table's new version is the step

  db_.SetLayerName(5, "scribbled");  // an edit outside any command
  db_.Views().RedrawLog() = {};
  db_.Undo(1);
  EXPECT_EQ(db_.GetLayerName(5), "");
  EXPECT_EQ(db_.Views().RedrawLog().allViews, 1);
  db_.Redo(1);
  EXPECT_EQ(db_.GetLayerName(5), "five");
}

TEST_F(CommandBracketTest, TheCommandEndNamesTheLayersOfNewEntities) {
  ASSERT_EQ(db_.BeginCommand("draw"), 1);
  Index* e = CommitNew(1.0, kClassLine);
  ASSERT_EQ(db_.GetLayerName(1), "L1");
  // The layer is set directly on the committed entity, so the name can only come from the command
  // end, which looks at the layers of the new entities. It builds the name from a fixed word and
  // the number, here 12, and commits the table as well.
  e->layer = 12;  // as if drawn on layer 12, which has no name
  db_.EndCommand(0);
  EXPECT_EQ(db_.GetLayerName(12), std::string(Jp("レイヤー")) + "12");
  EXPECT_EQ(db_.Tables().LayersChanged(), 0);
}

// Undo and redo write one line for each step really taken, not for each step asked for: Undo(5)
// with two steps writes two lines, and Undo(0) writes none.
TEST_F(CommandBracketTest, TheJournalGetsTheChangesAndOneLinePerStep) {
  OpenJournal(folder_.File("journal.tmp").c_str());
  RunCommand("A", 1.0);
  ASSERT_EQ(db_.BeginCommand("ole"), 1);
  Index* ole = AllocEntity();
  ASSERT_EQ(SetEntityMode(ole, 0, 0), 0);
  // This class is left out of the journal, but the command entity of "ole" is still written; with
  // the command entity and line of A that makes 3.
  ASSERT_EQ(SetEntityClass(ole, 93), 0);
  ASSERT_EQ(CommitEntity(ole, kCommitAdd), 0);
  db_.EndCommand(0);
  // Two command entities and the line; the OLE item is not journaled.
  EXPECT_EQ(Count(JournalLines(), "ES"), 3);

  db_.Undo(5);  // two steps there are
  db_.Undo(0);
  EXPECT_EQ(Count(JournalLines(), "UNDO"), 2);
  db_.Redo(1);
  EXPECT_EQ(Count(JournalLines(), "REDO"), 1);
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(CommandBracketTest, AJournalThatCannotBeWrittenStopsJournaling) {
  // On Linux this device opens normally and refuses the data with a disk-full error, so the
  // failure arises while writing, not at the open.
  journal_ = std::fopen("/dev/full", "w");
  if (!journal_) GTEST_SKIP() << "no /dev/full";
  InitDbFileOnStream(&db_.File().JournalFile(), journal_);
  db_.File().Journaling() = 1;
  RunCommand("A", 1.0);
  // The failure is reported once and switches journaling off. The second command and the undo then
  // run without trying to write, so the box count stays at 1.
  ASSERT_EQ(messages_->BoxTextsUtf8().size(), 1u);
  EXPECT_EQ(messages_->BoxTextsUtf8()[0], "仮登録の書込みに失敗しました。\n仮登録を中止します。");
  EXPECT_EQ(db_.File().Journaling(), 0);
  // The drawing stays editable; nothing more is reported.
  RunCommand("B", 2.0);
  db_.Undo(1);
  EXPECT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(db_.History().UndoCount(), 1);
  std::clearerr(journal_);
}

}  // namespace
