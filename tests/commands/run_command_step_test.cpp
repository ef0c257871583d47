// One step of a command run without windows: Execute inside the drawing's
// command bracket, or not at all when the bracket cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/layer_reset.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"

namespace {

// A command that adds nothing and counts its runs.
class ProbeCommand : public NaroCmd {
 public:
  ProbeCommand() : NaroCmd(false, true) {}
  int Execute(int) override {
    ++runs;
    return 7;
  }
  const char* GetCommandName() const override { return "probe"; }
  int runs = 0;
};

class RunCommandStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    SetMessageBackend(&messages_);
    SetCurrentDatabase(&drawing_);
  }
  void TearDown() override {
    FailStoreAllocationsAfterForTest(-1);
    drawing_.FreeEntities();
    SetCurrentDatabase(nullptr);
    ResetCommandsLayer();
  }

  RecordingMessages messages_;
  Database drawing_;
};

TEST_F(RunCommandStepTest, ACommandRunsOnlyInsideItsBracket) {
  struct Case {
    const char* name;
    int storeRoom;  // allocations before the store runs out; -1: no limit
    int result;
    int runs;
    size_t boxes;
  };
  const Case cases[] = {
      {"room for the command entity", -1, 7, 1, 0},
      // Run without its undo step, the command's changes could not be
      // taken back as one.
      {"no room for the command entity", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_.FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    messages_.Clear();
    ProbeCommand command;
    command.SetDatabase(&drawing_);
    FailStoreAllocationsAfterForTest(c.storeRoom);
    const int result = RunCommandStep(&command, 0);
    FailStoreAllocationsAfterForTest(-1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(command.runs, c.runs);
    const std::vector<RecordingMessages::Event> boxes = messages_.Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(boxes[0].caption, "probe");
    }
  }
}

}  // namespace
