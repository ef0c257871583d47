/*
 * Checks which way a window message takes. A sent one calls a live window at once and returns its
 * answer, while a posted one goes to the installed delivery and reaches the window when that queue
 * runs. Messages for a pointer that is no live window, or posted with no delivery installed, are
 * recorded instead. The delivery and the record are shared by the process, so the fixture clears
 * both around each test.
 */
#include "platform/window_messages.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/layer_reset.h"

namespace {

struct Received {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

class TestWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    received.push_back({message, wParam, lParam});
    return answer;
  }
  std::vector<Received> received;
  // Differs from the 0 and 1 that the message calls return themselves, so a 7 must come from the
  // window.
  int64_t answer = 7;
};

// A queue that holds posted messages until the test lets them through, as
// the window system's event queue does.
class HeldDelivery : public WindowMessageDelivery {
 public:
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    held.emplace_back(window, message, wParam, lParam);
  }
  void DeliverAll() {
    // A held window may have been deleted by now. The pointer is passed on without being followed,
    // and DeliverWindowMessage has to find out whether it is still live.
    for (const auto& [window, message, wParam, lParam] : held) DeliverWindowMessage(window, message, wParam, lParam);
    held.clear();
  }
  std::vector<std::tuple<Window*, uint32_t, uint64_t, int64_t>> held;
};

class WindowMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformLayer(); }
  void TearDown() override {
    // The queue was a local of the test body and is already destroyed here, so the pointer to it
    // must be dropped.
    SetWindowMessageDelivery(nullptr);
    ResetPlatformLayer();
  }
};

TEST_F(WindowMessagesTest, SentMessageReachesALiveWindowAtOnceAndAnswers) {
  TestWindow window;
  // No delivery is installed: sending does not need one.
  EXPECT_EQ(SendWindowMessage(&window, 0x0111, 31065, 0), 7);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].wParam, 31065u);
  EXPECT_TRUE(RecordedWindowMessages().empty());
}

TEST_F(WindowMessagesTest, PostedMessagesArriveThroughTheQueueInOrder) {
  HeldDelivery queue;
  SetWindowMessageDelivery(&queue);
  TestWindow window;
  EXPECT_EQ(PostWindowMessage(&window, kWmUser + 15, 1, 2), 1);
  EXPECT_EQ(PostWindowMessage(&window, kWmUser + 16, 3, 4), 1);
  EXPECT_TRUE(window.received.empty());  // nothing before the queue runs
  queue.DeliverAll();
  ASSERT_EQ(window.received.size(), 2u);
  EXPECT_EQ(window.received[0].message, kWmUser + 15);
  EXPECT_EQ(window.received[1].lParam, 4);
}

TEST_F(WindowMessagesTest, AMessageForAWindowDestroyedMeanwhileIsDropped) {
  HeldDelivery queue;
  SetWindowMessageDelivery(&queue);
  auto* gone = new TestWindow;  // on the heap: a call into it after delete is caught
  PostWindowMessage(gone, kWmUser, 0, 0);
  delete gone;
  EXPECT_FALSE(IsLiveWindow(gone));
  queue.DeliverAll();
  EXPECT_TRUE(RecordedWindowMessages().empty());
}

TEST_F(WindowMessagesTest, WithoutAWindowSystemOrForAStandInMessagesAreRecorded) {
  int standIn = 0;  // a test's stand-in pointer: never followed
  Window* fake = reinterpret_cast<Window*>(&standIn);
  HeldDelivery queue;
  SetWindowMessageDelivery(&queue);
  // Posting reports 1 although the message is only recorded; sending gives 0, as no window
  // answers.
  EXPECT_EQ(PostWindowMessage(fake, 0x0111, 31062, 0), 1);
  EXPECT_EQ(SendWindowMessage(fake, 0x0413, 5, 0), 0);
  EXPECT_TRUE(queue.held.empty());
  ASSERT_EQ(RecordedWindowMessages().size(), 2u);
  EXPECT_FALSE(RecordedWindowMessages()[0].sent);
  EXPECT_TRUE(RecordedWindowMessages()[1].sent);

  SetWindowMessageDelivery(nullptr);
  TestWindow window;
  // A live window, but nothing to carry the post: it becomes the third record.
  PostWindowMessage(&window, 0x0111, 1, 0);
  EXPECT_EQ(RecordedWindowMessages().size(), 3u);
  // A null window gives 0 both ways and leaves no record, so the count stays at 3.
  EXPECT_EQ(PostWindowMessage(nullptr, 0x0111, 1, 0), 0);
  EXPECT_EQ(SendWindowMessage(nullptr, 0x0111, 1, 0), 0);
  EXPECT_EQ(RecordedWindowMessages().size(), 3u);
}

}  // namespace
