// The selection statistics: per-type and pipe-class counts, the drop-downs
// that follow the selection, the commands that may start with it and the
// context menu it chooses.
#include "commands/selection_stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "commands/cmd_manager.h"
#include "commands/context_menus.h"
#include "handover/material_classes.h"
#include "platform/cmd_ctrl.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/value_records.h"
#include "tests/commands/typed_entity.h"
#include "tests/store/store_test_support.h"

namespace {

// A pipe (class 91) of a material number.
EntityPtr MakePipe(int material) {
  // The pipe's class is not stored in the entity: it follows from the material number in the
  // jktype record, looked up in the material classes that the fixture sets. A number without an
  // entry there, such as 9999, gives a pipe of no class.
  EntityPtr pipe = NewTestEntity();
  pipe->classNo = 91;
  pipe->layer = 1;
  JktypeRecord jktype{};
  jktype.dat[jktype_field::kMaterial] = material;
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be used
  // in a function that returns one.
  EXPECT_EQ(AddSubrecords(pipe.get(), kKindJktype, {&jktype}), 0);
  return pipe;
}

// Records every drop-down call as a text ("color on", "size -1 -1 1").
class RecordingDropDowns : public SelectionDropDowns {
 public:
  void EnableColorTrigger(bool on) override { Log(std::string("color ") + (on ? "on" : "off")); }
  void EnableLinePatternTrigger(bool on) override { Log(std::string("pattern ") + (on ? "on" : "off")); }
  void EnablePenWidthTrigger(bool on) override { Log(std::string("width ") + (on ? "on" : "off")); }
  void EnableKanSizeTrigger(bool on) override { Log(std::string("kansize ") + (on ? "on" : "off")); }
  void SetKanSizeValue(double a, double b, int c) override {
    Log("size " + Number(a) + " " + Number(b) + " " + std::to_string(c));
  }
  void SetCurLayer(int v) override { Log("layer " + std::to_string(v)); }
  void SetCurColor(int v) override { Log("cur color " + std::to_string(v)); }
  void SetCurLinePattern(int v) override { Log("cur pattern " + std::to_string(v)); }
  void SetCurPenWidth(int v) override { Log("cur width " + std::to_string(v)); }

  // Hands over the log and empties it in one step, so each check sees just the calls made since
  // the previous Take.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

 private:
  static std::string Number(double v) {
    char text[32];
    // %g drops trailing zeros, so the expected texts can read "50" and "-1".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  void Log(std::string text) { log_.push_back(std::move(text)); }
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

class SelectionStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The material classes are shared by the whole process, so they are cleared before the test's
    // own entries go in and again in TearDown.
    ResetMaterialClasses();
    SetMaterialClass(kRound, 3, 0x01);      // class 1
    SetMaterialClass(kRect, 3, 0x100);      // class 3
    SetMaterialClass(kExactly8, 3, 0x08);   // class 2
    SetMaterialClass(kExactly20, 3, 0x20);  // class 5
  }
  void TearDown() override { ResetMaterialClasses(); }

  static constexpr int kRound = 5001;
  static constexpr int kRect = 5002;
  static constexpr int kExactly8 = 5003;
  static constexpr int kExactly20 = 5004;
  RecordingDropDowns dropDowns_;
};

// The order of the tests decides the class. 0x08 and 0x20 count only as the exact value, so 0x28
// falls through to class 1. A low bit wins over 0x100 (0x101 gives 1), and 0x100 wins over 0x1000
// (0x1100 gives 3). Bits outside these, such as 0x10000, give 0, meaning no class.
TEST(PipeClassTest, ClassOfMaterialBits) {
  struct Case {
    int bits;
    int pipeClass;
  };
  const Case cases[] = {
      {0x08, 2}, {0x20, 5},  {0x01, 1},  {0x28, 1},  // 8 and 0x20 only when alone
      {0x0f, 1}, {0x100, 3}, {0x101, 1}, {0x1000, 4}, {0x1100, 3}, {0x10000, 0}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PipeClassOfMaterialBits(c.bits), c.pipeClass) << std::hex << c.bits;
}

// The first flag of CountSelection says whether the entity joins or leaves the selection; the
// second turns on the drop-down update and the third the taking of the entity's values.
TEST_F(SelectionStatsTest, CountsByTypeAndIgnoresEntitiesOutsideTheClasses) {
  FCmdList stats;
  EntityPtr line = MakeTypedEntity("line");
  EntityPtr line2 = MakeTypedEntity("line");
  EntityPtr text = MakeTypedEntity("text");
  EntityPtr bad = NewTestEntity();
  bad->classNo = 120;
  stats.CountSelection(nullptr, true, true, true);
  // Class number 120 is not among the known classes, so the entity must not reach the per-type
  // counts or the total, just like the null pointer before it.
  stats.CountSelection(bad.get(), true, true, true);
  EXPECT_EQ(stats.GetTotal(), 0);
  stats.CountSelection(line.get(), true, false, false);
  stats.CountSelection(line2.get(), true, false, false);
  stats.CountSelection(text.get(), true, false, false);
  EXPECT_EQ(stats.GetTotal(), 3);
  EXPECT_EQ(stats.GetCount(FindTypeByName("line")), 2);
  EXPECT_EQ(stats.GetCount(FindTypeByName("text")), 1);
  // Leaving lowers the count of the type and the total together: two lines and a text become one
  // line and a text.
  stats.CountSelection(line.get(), false, false, false);
  EXPECT_EQ(stats.GetTotal(), 2);
  EXPECT_EQ(stats.GetCount(FindTypeByName("line")), 1);
  EXPECT_EQ(stats.GetCount(0), 0);
  EXPECT_EQ(stats.GetCount(192), 0);
}

// The pipe size drop-down is on while the classed pipes selected share one class, and the last
// number of the size call is that class, or 0 when classes are mixed. A pipe without a class
// raises the total but has no say in this.
TEST_F(SelectionStatsTest, PipeClassesAndThePipeSizeDropDown) {
  FCmdList stats(&dropDowns_);
  EntityPtr round = MakePipe(kRound);
  EntityPtr rect = MakePipe(kRect);
  EntityPtr unknown = MakePipe(9999);  // no class
  stats.CountSelection(round.get(), true, true, false);
  // The colour, pattern and width triggers are told only when the selection stops being empty and
  // when it becomes empty again; the size drop-down is told on each change. Both sizes are -1
  // because the third flag is off and no values are taken.
  EXPECT_EQ(dropDowns_.Take(), (Log{"color on", "pattern on", "width on", "kansize on", "size -1 -1 1"}));
  stats.CountSelection(rect.get(), true, true, false);
  EXPECT_EQ(dropDowns_.Take(), (Log{"kansize off", "size -1 -1 0"}));
  stats.CountSelection(unknown.get(), true, true, false);
  EXPECT_EQ(dropDowns_.Take(), (Log{"kansize off", "size -1 -1 0"}));
  EXPECT_EQ(stats.GetPipeClassCount(1), 1);
  EXPECT_EQ(stats.GetPipeClassCount(3), 1);
  EXPECT_EQ(stats.GetTotal(), 3);
  stats.CountSelection(rect.get(), false, true, false);
  // With the rectangular pipe gone, round and unclassed remain, and the drop-down returns to class
  // 1 despite the unclassed one.
  EXPECT_EQ(dropDowns_.Take(), (Log{"kansize on", "size -1 -1 1"}));
  stats.CountSelection(unknown.get(), false, true, false);
  dropDowns_.Take();
  stats.CountSelection(round.get(), false, true, false);
  // Emptying the selection switches the triggers off and sends no size call.
  EXPECT_EQ(dropDowns_.Take(), (Log{"color off", "pattern off", "width off", "kansize off"}));
  EXPECT_EQ(stats.GetPipeClassCount(1), 0);
  // Without the drop-down update nothing is told.
  stats.CountSelection(round.get(), true, false, true);
  // The second flag governs every call here: asking for the values with the third flag alone still
  // sends nothing.
  EXPECT_TRUE(dropDowns_.Take().empty());
}

// Without records, colour, pattern and width are sent as 0, while the layer comes from the entity
// itself. A round pipe gives one size and -1 for the second, a rectangular one gives both.
TEST_F(SelectionStatsTest, TakesTheEntityValues) {
  struct Case {
    const char* name;
    int material;  // 0: a line
    bool withRecords;
    Log expected;  // after the drop-down enabling
  };
  const Case cases[] = {
      {"line without records", 0, false, {"layer 1", "cur color 0", "cur pattern 0", "cur width 0"}},
      {"line with colour and style", 0, true, {"layer 1", "cur color 7", "cur pattern 3", "cur width 5"}},
      {"round pipe: one size",
       kRound,
       true,
       {"layer 1", "cur color 7", "cur pattern 3", "cur width 5", "size 50 -1 1"}},
      {"rectangular pipe: both sizes",
       kRect,
       true,
       {"layer 1", "cur color 7", "cur pattern 3", "cur width 5", "size 50 25 3"}},
      {"pipe without a size record",
       kExactly8,
       false,
       {"layer 1", "cur color 0", "cur pattern 0", "cur width 0", "size 0 0 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityPtr entity = c.material ? MakePipe(c.material) : MakeTypedEntity("line");
    if (c.withRecords) {
      const int32_t color = 7;
      // One number holds two values: the low byte 0x03 is expected as the pattern and the next
      // byte 0x05 as the pen width.
      const StyleRecord style{0x0503};
      const KsizehiRecord size{{50, 25}, {0, 0, 0}};
      ASSERT_EQ(AddSubrecords(entity.get(), kKindColor, {&color}), 0);
      ASSERT_EQ(AddSubrecords(entity.get(), kKindStyle, {&style}), 0);
      // The line gets a size record too, yet its row expects no size call, so the size is taken
      // for pipes only.
      ASSERT_EQ(AddSubrecords(entity.get(), kKindKsizehi, {&size}), 0);
    }
    FCmdList stats(&dropDowns_);
    stats.CountSelection(entity.get(), true, true, true);
    Log log = dropDowns_.Take();
    // Stops the test before the erase below would run past the end of a shorter log.
    ASSERT_GE(log.size(), 5u);
    log.erase(log.begin(), log.begin() + 5);  // the enabling and the size drop-down by class
    EXPECT_EQ(log, c.expected);
  }
}

// An empty selection passes whatever limits the row has, even a least count of one. The table row
// is consulted only when the selection is checked, so an unknown id fails with the check and
// passes without it.
TEST_F(SelectionStatsTest, CanStartCommand) {
  // Rows of the command table: 32386 takes one entity or more of any type,
  // 32391 takes no selection.
  struct Case {
    const char* name;
    int id;
    bool checkSelection;
    int selected;
    bool expected;
  };
  const Case cases[] = {
      {"nothing selected: any limits", 32391, true, 0, true},
      {"nothing selected: a least count", 32386, true, 0, true},
      {"two selected: within the limits", 32386, true, 2, true},
      {"two selected: a command that takes none", 32391, true, 2, false},
      {"a tool running: no selection check", 32391, false, 2, true},
      {"an id without a table row", 12345, true, 0, false},
      {"an id without a table row, no check", 12345, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FCmdList stats;
    std::vector<EntityPtr> entities;
    for (int i = 0; i < c.selected; ++i) {
      // The vector owns the entities, as the statistics are given only raw pointers.
      entities.push_back(MakeTypedEntity("line"));
      stats.CountSelection(entities.back().get(), true, false, false);
    }
    EXPECT_EQ(stats.CanStartCommand(c.id, c.checkSelection), c.expected);
  }
}

// Once a command control is set, an id it lacks is refused even without the selection check; the
// test above gets true for 32391 in that case, with no control set.
TEST_F(SelectionStatsTest, CanStartCommandAsksTheCommandControl) {
  const CmdUnit rows[] = {{0, 1, 0, 32386, 0, 0}, {0, 0, 0, 0, 0, 0}};
  CmdCtrl control;
  // Checked before the control is registered, so a failure here returns without leaving a pointer
  // to a local behind.
  ASSERT_TRUE(control.Initialize(rows));
  InitCommandTables(&control);
  FCmdList stats;
  EXPECT_TRUE(stats.CanStartCommand(32386, true));
  EXPECT_FALSE(stats.CanStartCommand(32391, false));  // the control lacks it
  // The control is a local, so it is taken out again before it goes out of scope.
  InitCommandTables(nullptr);
}

// The menu depends on the types and on how many are selected: one line gives 2, a line with an arc
// 3, and adding a measure 4. An empty selection gives 0, and a mixture that no narrower row admits
// ends at the last row with 99.
TEST_F(SelectionStatsTest, ContextMenuOfTheSelection) {
  struct Case {
    std::initializer_list<const char*> types;
    int menu;
  };
  const Case cases[] = {
      {{}, 0},
      {{"line"}, 2},
      {{"line", "arc"}, 3},
      {{"line", "text"}, 8},
      {{"text"}, 80},
      {{"line", "arc", "measure"}, 4},
      {{"measure.60"}, 1},
      {{"measure.60", "measure.61"}, 72},
      {{"kan.1"}, 33},
      {{"kan.1", "kan.68"}, 35},
      {{"kan.1", "kan.3"}, 39},
      {{"ole"}, 70},
      {{"kan.1", "text"}, 99},  // admitted only by the last row
  };
  for (const Case& c : cases) {
    FCmdList stats;
    std::vector<EntityPtr> entities;
    std::string names;
    for (const char* type : c.types) {
      entities.push_back(MakeTypedEntity(type));
      stats.CountSelection(entities.back().get(), true, false, false);
      names += std::string(type) + " ";
    }
    // The type names are printed on failure, since the rows have no name of their own.
    EXPECT_EQ(stats.FindContextMenu(), c.menu) << names;
  }
}

// The message lists the selected type names, each followed by a comma, then the table row, the
// menu number and the row's type text. Row and number differ: menu 2 is found in row 3.
TEST_F(SelectionStatsTest, ContextMenuDebugMessage) {
  RecordingMessages messages;
  SetDebugContextNoMsg(true);
  FCmdList stats;
  EntityPtr line = MakeTypedEntity("line");
  stats.CountSelection(line.get(), true, false, false);
  EXPECT_EQ(stats.FindContextMenu(), 2);
  // The switch lies outside the statistics object, so it is turned off again for the tests that
  // follow.
  SetDebugContextNoMsg(false);
  std::string bar;
  // The pieces are joined first, so the check does not depend on how the text was split into
  // messages.
  for (const std::string& line : messages.MessageBarUtf8()) bar += line;
  EXPECT_EQ(bar, std::string("\r\n選択要素: ") + GetTypeClassName(FindTypeByName("line")) +
                     ",\r\nコンテキストメニュー: 行=3 , 番号=2 , 設定要素=\"line\"\r\n");
}

}  // namespace
