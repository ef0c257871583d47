/*
 * Drives a CommandRouter with lambdas that record their calls, checking which ids it runs, what
 * state it reports and how later registrations displace earlier ones.
 */
#include "app/command_router.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommandRouterTest, RoutesByIdAndRangeAndHonoursTheUpdateHandler) {
  CommandRouter router;
  std::vector<uint32_t> ran;
  bool enabled = true;
  router.Add(
      31065, [&] { ran.push_back(31065); }, [&](CommandState& s) { s.enabled = enabled; });
  // Both ends belong to the range, so 57615 and 57632 stay unhandled. This update handler sets
  // only checked, so the enabled state expected for 57616 comes from the router itself.
  router.AddRange(
      57616, 57631, [&](uint32_t id) { ran.push_back(id); },
      [](uint32_t id, CommandState& s) { s.checked = id == 57617; });

  struct Case {
    uint32_t id;
    bool handled;
    bool enabled;
    bool checked;
  } const kCases[] = {
      {31065, true, true, false},   {57616, true, true, false},   {57617, true, true, true}, {57631, true, true, false},
      {57632, false, false, false}, {57615, false, false, false}, {0, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const CommandState state = router.Update(c.id);
    EXPECT_EQ(state.enabled, c.enabled);
    EXPECT_EQ(state.checked, c.checked);
    EXPECT_EQ(router.OnCommand(c.id), c.handled);
  }
  EXPECT_EQ(ran, (std::vector<uint32_t>{31065, 57616, 57617, 57631}));

  // A disabled command does not run, whoever sends it.
  enabled = false;
  // The update lambda captured the flag by reference, so OnCommand must ask it afresh rather than
  // reuse the earlier state.
  EXPECT_FALSE(router.OnCommand(31065));
  EXPECT_EQ(ran.size(), 4u);
}

TEST(CommandRouterTest, ANewRangeReplacesWhatItOverlaps) {
  CommandRouter router;
  int first = 0, second = 0;
  router.AddRange(100, 110, [&](uint32_t) { ++first; });
  router.Add(105, [&] { ++second; });
  // Adding 105 drops the whole range 100 to 110, not just the shared id.
  EXPECT_FALSE(router.HasHandler(100));
  EXPECT_TRUE(router.OnCommand(105));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(CommandRouterTest, AHandlerMayReplaceItselfWhileItRuns) {
  CommandRouter router;
  int later = 0;
  // The first call only installs the inner handler and the second runs it, so later ends at 1. The
  // outer lambda must survive being replaced mid-call.
  router.Add(1, [&] { router.Add(1, [&] { ++later; }); });
  EXPECT_TRUE(router.OnCommand(1));
  EXPECT_TRUE(router.OnCommand(1));
  EXPECT_EQ(later, 1);
}

}  // namespace
