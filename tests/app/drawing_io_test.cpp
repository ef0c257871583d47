// Writing a drawing to a new file: its tables go into the store first, and
// a drawing whose tables cannot be put there is not written at all.
#include "app/drawing_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "document/database.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/interference/crossing_pipes_support.h"
#include "tests/support/temp_folder.h"

namespace {

class DrawingIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override {
    FailStoreAllocationsAfterForTest(-1);
    ResetProcessState();
  }

  // A fresh drawing of two crossing pipes written to `name`, the store
  // running out after `after` allocations of the write (-1: never).
  // `numbersLeft`: false when the drawing's entity numbers are used up, so
  // that no table entity can be made.
  int Write(const std::string& name, int after, bool numbersLeft = true) {
    Database drawing;
    SetCurrentDatabase(&drawing);
    for (Index* e : crossingpipes::Make({1000, 2000, 300}, true)) {
      LinkEntityChain(&CurrentStore().StoreHead, e);
      IndexMapAdd(e);
    }
    if (!numbersLeft) CurrentStore().MaxNumberTable[0] = kMaxGivenEntityNumber;
    FailStoreAllocationsAfterForTest(after);
    const int result = WriteDrawingToNewFile(drawing, folder_.File(name.c_str()).c_str(), false, "write");
    FailStoreAllocationsAfterForTest(-1);
    FreeStore();
    SetCurrentDatabase(nullptr);
    return result;
  }

  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(DrawingIoTest, ADrawingWithoutRoomForItsTablesIsNotWritten) {
  // The pipes need no new numbers, the table entities do.
  EXPECT_EQ(Write("full.mdn", -1, /*numbersLeft=*/false), 1);
  const std::vector<std::string> boxes = messages_.BoxTextsUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(folder_.File("full.mdn")), std::string::npos) << boxes[0];
  EXPECT_FALSE(FileExists(folder_.File("full.mdn").c_str()));
}

TEST_F(DrawingIoTest, AWriteThatRunsOutOfMemoryWritesNothingOrTheWholeDrawing) {
  ASSERT_EQ(Write("whole.mdn", -1), 0);
  ASSERT_TRUE(messages_.Boxes().empty());
  const std::string whole = ReadWholeFile(folder_.File("whole.mdn"));

  // Until the store has room for every table the write fails with a box
  // and leaves no file; the first write that succeeds is the whole drawing,
  // tables included. Coarse steps first, then one allocation at a time.
  int attempts = 0;
  const auto run = [&](int after) -> bool {
    SCOPED_TRACE(after);
    messages_.Clear();
    const std::string name = "try-" + std::to_string(++attempts) + ".mdn";
    const int result = Write(name, after);
    if (result == 0) {
      EXPECT_TRUE(messages_.Boxes().empty());
      EXPECT_EQ(ReadWholeFile(folder_.File(name.c_str())), whole);
      return true;
    }
    EXPECT_EQ(result, 1);
    const std::vector<std::string> boxes = messages_.BoxTextsUtf8();
    if (boxes.empty()) {
      ADD_FAILURE() << "no box";
      return false;
    }
    // The box of a failed write (earlier ones may tell of the store).
    EXPECT_TRUE(boxes.back().find("ファイルを書き出せませんでした") != std::string::npos ||
                boxes.back().find("could not be written") != std::string::npos)
        << boxes.back();
    EXPECT_FALSE(FileExists(folder_.File(name.c_str()).c_str()));
    return false;
  };
  constexpr int kStep = 97;
  int enough = 0;
  while (!run(enough)) {
    enough += kStep;
    ASSERT_LT(enough, 100000);
  }
  for (int after = std::max(0, enough - kStep); after < enough; ++after)
    if (run(after)) break;
}

}  // namespace
