// The getter base and the getter stack: ids, kinds filter, acceptable
// units, the press / release / move paths and the stack's order.
#include "commands/arg_getter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/naro_cmd.h"
#include "store/class_table.h"

namespace {

// Puts the cursor in a chosen window as a drawing point.
class FakeCursor : public ArgCursorSource {
 public:
  // Tests change these two fields between calls to move the cursor to another window, or out of
  // the view windows altogether.
  bool hasWindow = true;
  int window = 3;
  bool HasViewWindow() const override { return hasWindow; }
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override {
    // The screen position is taken over unscaled with z 0, so a press at (3, 3) gives a unit whose
    // drawing x is 3 and can be compared exactly.
    unit->m_pick = Point3d{1.0 * x, 1.0 * y, 0};
    unit->m_point = unit->m_pick;
    unit->m_window = window;
  }
};

// A getter that takes the cursor unit on each press and logs its calls.
class LoggingGetter : public ArgGetter {
 public:
  std::vector<std::string> log;
  bool OnPress() override {
    log.push_back("press");
    // The unit is built from the cursor at the moment of the press, so this call is what makes
    // GetCount rise in the tests below.
    AddUnit(GetCursorUnit());
    return true;
  }
  bool Back() override {
    // Logged before the base steps back, so the log shows the order of calls even though the base
    // does the real work.
    log.push_back("back");
    return ArgGetter::Back();
  }
  bool OnRelease() override {
    log.push_back("release");
    return true;
  }
  bool OnCancelPress() override {
    log.push_back("cancel");
    return true;
  }
};

class ArgGetterTest : public ::testing::Test {
 protected:
  // The cursor source has to be in place before any press or move, since the getter builds its
  // units from it. The mode and the input target are both set to drawing, which FakeCursor's
  // default window 3 satisfies.
  void SetUp() override {
    SetArgCursorSource(&cursor_);
    getter_.m_nMode = kInputDrawing;
    getter_.SetInputTarget(kInputDrawing);
    getter_.Begin();
  }
  // The source is registered by address outside the fixture, so it is taken away before cursor_ is
  // destroyed.
  void TearDown() override { SetArgCursorSource(nullptr); }
  // A press and its release at the same place.
  bool Click(int x, int y) {
    // Only the answer to the press is returned. The release is sent even when the press was
    // refused, and its answer is dropped.
    const bool pressed = getter_.OnButtonDown(0, x, y);
    getter_.OnButtonUp(0, x, y);
    return pressed;
  }
  FakeCursor cursor_;
  LoggingGetter getter_;
};

// Starting at -2 the counter gives -2, then passes over -1 and 0 and gives 1. After 2147483647 it
// continues at the lowest int, written as -2147483647 - 1 because 2147483648 does not fit an int.
TEST(GetterIdTest, CounterSkipsMinusOneAndZeroWhenItWraps) {
  const struct {
    int start;
    int first, second;
  } cases[] = {{5, 5, 6}, {-3, -3, -2}, {-2, -2, 1}, {2147483647, 2147483647, -2147483647 - 1}};
  for (const auto& c : cases) {
    SetNextGetterId(c.start);
    EXPECT_EQ(NextGetterId(), c.first);
    EXPECT_EQ(NextGetterId(), c.second) << c.start;
  }
  SetNextGetterId(-2);
  // Each getter takes its id when it is constructed, so declaration order matters: a gets -2,
  // which reads as 4294967294 when unsigned, and b gets 1.
  const GetPnts a;
  const GetPnts b;
  EXPECT_EQ(static_cast<uint32_t>(a.GetId()), 4294967294u);
  EXPECT_EQ(b.GetId(), 1);
}

TEST_F(ArgGetterTest, KindsListAvailableAndMaskedTypes) {
  const int line = FindTypeByName("line");
  const int arc = FindTypeByName("arc");
  // The filter is indexed by type number and the loop below starts at 1, so a lookup giving 0 or
  // less would leave the listed type unchecked.
  ASSERT_GT(line, 0);
  ASSERT_GT(arc, 0);
  ASSERT_TRUE(getter_.SetKinds("line", "arc"));
  const uint8_t* filter = getter_.GetKindsFilter();
  ASSERT_NE(filter, nullptr);
  for (int type = 1; type < kKindsFilterSize; ++type) {
    // Bit 0x10 marks a type named in either list and bit 0x01 one that is not available. The
    // available line is therefore 0x10, the masked arc 0x11 and a type in neither list 0x01.
    const int want = type == line ? 0x10 : type == arc ? 0x11 : 0x01;
    EXPECT_EQ(filter[type], want) << type;
  }
  // Listing a type in both keeps it available.
  ASSERT_TRUE(getter_.SetKinds("line,arc", "arc"));
  EXPECT_EQ(getter_.GetKindsFilter()[arc], 0x10);
  // Each call rebuilds the filter from nothing: line was 0x10 after the previous call and falls
  // back to 0x01 here.
  ASSERT_TRUE(getter_.SetKinds(nullptr, nullptr));
  EXPECT_EQ(getter_.GetKindsFilter()[line], 0x01) << "no text lists nothing";
  // A name of no type lists nothing.
  ASSERT_TRUE(getter_.SetKinds("bogus", nullptr));
  EXPECT_EQ(getter_.GetKindsFilter()[line], 0x01);
}

// The table crosses each target with units that have a window, a view or neither. A plain ArgUnit
// is neither drawing nor model, so only kInputAny takes it. A drawing target also needs a usable
// window: 3 passes, while none and 64 do not.
TEST_F(ArgGetterTest, UnitsAreAcceptableByTarget) {
  ArgUnitPnt drawing3;
  drawing3.m_window = 3;
  ArgUnitPnt drawingNone;
  ArgUnitPnt drawing64;
  drawing64.m_window = 64;
  ArgUnitPnt model(Point3d{0, 0, 0});
  model.m_viewId = 8;
  ArgUnitPnt otherModel(Point3d{0, 0, 0});
  otherModel.m_viewId = 9;
  const ArgUnit plain;
  const struct {
    const char* what;
    int target;
    uint32_t requiredView;
    int requiredWindow;
    const ArgUnit* unit;
    bool want;
  } cases[] = {
      {"any: drawing", kInputAny, 0, 0, &drawing3, true},
      {"any: no window", kInputAny, 0, 0, &drawingNone, true},
      {"any: plain unit", kInputAny, 0, 0, &plain, true},
      {"drawing in window 3", kInputDrawing, 0, 0, &drawing3, true},
      {"drawing without window", kInputDrawing, 0, 0, &drawingNone, false},
      {"drawing window 64", kInputDrawing, 0, 0, &drawing64, false},
      {"drawing in required window", kInputDrawing, 0, 3, &drawing3, true},
      {"drawing outside required window", kInputDrawing, 0, 4, &drawing3, false},
      {"model in drawing target", kInputDrawing, 0, 0, &model, false},
      {"model in model target", kInputModel1, 0, 0, &model, true},
      {"drawing in model target", kInputModel2, 0, 0, &drawing3, false},
      {"model in required view", kInputModel4, 8, 0, &model, true},
      {"model outside required view", kInputModel4, 8, 0, &otherModel, false},
      {"plain unit", kInputDrawing, 0, 0, &plain, false},
  };
  for (const auto& c : cases) {
    // A new getter for each row keeps the required view and window of one case out of the next. A
    // zero in either field sets no requirement.
    LoggingGetter getter;
    getter.SetInputTarget(c.target);
    getter.m_requiredView = c.requiredView;
    getter.m_requiredWindow = c.requiredWindow;
    EXPECT_EQ(getter.IsUnitAcceptable(*c.unit), c.want) << c.what;
  }
}

TEST_F(ArgGetterTest, InputTargetAnyAcceptsEvenWithoutAView) {
  // Window 0 would be refused by the fixture's drawing target, so the accepted click shows that
  // kInputAny skips the window test. Having no view window at all is still refused, and the count
  // stays at 1.
  cursor_.window = 0;
  getter_.SetInputTarget(kInputAny);
  EXPECT_TRUE(Click(1, 1));
  cursor_.hasWindow = false;
  EXPECT_FALSE(getter_.OnButtonDown(0, 1, 1)) << "no view window: a press is ignored";
  EXPECT_EQ(getter_.GetCount(), 1);
}

TEST_F(ArgGetterTest, FullGetterGoesBackBeforeTakingThePress) {
  // With a maximum of 2 the third press finds the getter full. It drops (2, 2) through Back and
  // then adds (3, 3), so the count stays 2 and the first unit survives.
  getter_.SetArgCount(0, 2);
  ASSERT_TRUE(Click(1, 1));
  ASSERT_TRUE(Click(2, 2));
  ASSERT_EQ(getter_.GetCount(), 2);
  // Emptied so that the comparison below sees only what the third press calls.
  getter_.log.clear();
  ASSERT_TRUE(getter_.OnButtonDown(0, 3, 3));
  EXPECT_EQ(getter_.log, (std::vector<std::string>{"back", "press"}));
  ASSERT_EQ(getter_.GetCount(), 2);
  Point3d p;
  getter_.GetUnit(1)->GetDrawingPoint(&p);
  EXPECT_EQ(p.x, 3) << "the newest unit replaced the last";
}

TEST_F(ArgGetterTest, SameWindowRuleHoldsUntilAMoveWithNoUnit) {
  getter_.m_nMode = kInputDrawing | kTargetSameWindow;
  // A maximum of -1 means no limit, so a refused press here can only come from the window rule and
  // not from a full getter.
  getter_.SetArgCount(0, -1);
  cursor_.window = 3;
  ASSERT_TRUE(Click(1, 1));
  EXPECT_EQ(getter_.GetReferenceWindow(), 3);
  cursor_.window = 5;
  // This move comes while a unit is still held, so the reference window stays 3 and the press in
  // window 5 is refused.
  getter_.OnMouseMove(0, 2, 2);
  EXPECT_FALSE(getter_.OnButtonDown(0, 2, 2)) << "window 5 after a press in window 3";
  getter_.ClearUnits();
  // The move after ClearUnits finds no unit and resets the reference window to 0, which lets
  // window 5 in.
  getter_.OnMouseMove(0, 2, 2);
  EXPECT_EQ(getter_.GetReferenceWindow(), 0);
  EXPECT_TRUE(getter_.OnButtonDown(0, 2, 2));
}

TEST_F(ArgGetterTest, ReleaseOverAnUnacceptablePlaceCancelsThePress) {
  ASSERT_TRUE(getter_.OnButtonDown(0, 1, 1));
  EXPECT_TRUE(getter_.IsPressPending());
  // The press was made in window 3. Changing the window before the release makes the place under
  // the cursor unacceptable to the drawing target.
  cursor_.window = 0;
  EXPECT_FALSE(getter_.OnButtonUp(0, 9, 9));
  EXPECT_FALSE(getter_.IsPressPending());
  EXPECT_FALSE(getter_.HasReleaseUnit());
  EXPECT_EQ(getter_.log.back(), "cancel");
  // The cancelled press is already forgotten, so neither a second release nor CancelPending finds
  // anything to act on.
  EXPECT_FALSE(getter_.OnButtonUp(0, 9, 9)) << "no press pending";
  EXPECT_FALSE(getter_.CancelPending());
}

TEST_F(ArgGetterTest, InactiveGetterRefusesPresses) {
  getter_.End();
  EXPECT_FALSE(getter_.OnButtonDown(0, 1, 1));
  getter_.Restart();
  EXPECT_TRUE(getter_.OnButtonDown(0, 1, 1));
  // CancelPending answers true only because the press just above is still waiting for its release,
  // and it goes through OnCancelPress.
  EXPECT_TRUE(getter_.CancelPending());
  EXPECT_EQ(getter_.log.back(), "cancel");
}

// SetArgCount answers whether the present count lies within the new limits, but stores the limits
// either way. With 3 units and a maximum of 2 it answers false, and IsFull then still answers by
// that maximum.
TEST_F(ArgGetterTest, LimitsAndCountQueries) {
  const struct {
    int units, minimum, maximum;
    bool within, full, enough;
  } cases[] = {{0, 0, -1, true, false, true},
               {2, 1, 2, true, true, true},
               {3, 1, 2, false, true, true},
               {0, 1, 1, false, false, false}};
  for (const auto& c : cases) {
    LoggingGetter getter;
    for (int i = 0; i < c.units; ++i) getter.AddUnit(ArgUnitPnt(Point3d{1.0 * i, 0, 0}));
    EXPECT_EQ(getter.SetArgCount(c.minimum, c.maximum), c.within) << c.units << " of " << c.maximum;
    EXPECT_EQ(getter.IsFull(), c.full);
    EXPECT_EQ(getter.HasEnough(), c.enough);
    EXPECT_EQ(getter.IsEmpty(), c.units == 0);
  }
}

class BarCommand : public NaroCmd {
 public:
  BarCommand() : NaroCmd(false, false) {}
  // Keeps just the third argument, which is the value the getter was given in UpdateBar.
  int BarUpdate(int, int, int refresh) override {
    updates.push_back(refresh);
    return 1;
  }
  std::vector<int> updates;
};

TEST_F(ArgGetterTest, BarUpdatesReachTheCommandOnlyWhenAsked) {
  BarCommand command;
  GetPnts points;
  command.BindGetter(&points);
  // Binding alone is not enough: without kGetterNotifiesBar the value stops at the getter. The
  // list checked below holds a single 4, which shows that this first call never arrived.
  EXPECT_FALSE(points.UpdateBar(4));
  points.m_nFlags |= kGetterNotifiesBar;
  EXPECT_TRUE(points.UpdateBar(4));
  EXPECT_EQ(command.updates, std::vector<int>{4});
  EXPECT_FALSE(points.Bind(nullptr, &command)) << "Bind needs a manager";
}

// Logs the updates DispatchUpdate makes.
class UpdateLog : public GetPnts {
 public:
  std::vector<std::string> log;
  // Both updates are overridden to log and succeed, so the test sees which ones DispatchUpdate
  // chooses, whatever flags or binding the getter has.
  bool UpdateArg(int value) override {
    log.push_back("arg" + std::to_string(value));
    return true;
  }
  bool UpdateBar(int value) override {
    log.push_back("bar" + std::to_string(value));
    return true;
  }
};

// Bit 0x8 asks for the argument update and bit 0x4 for the bar update. With 0xC both run, argument
// first, and both get the same value 7. The bits in 0x3 ask for neither.
TEST(DispatchUpdateTest, ArgumentBeforeBar) {
  const struct {
    int bits;
    std::vector<std::string> want;
  } cases[] = {{0xC, {"arg7", "bar7"}}, {0x4, {"bar7"}}, {0x8, {"arg7"}}, {0x3, {}}, {0, {}}};
  for (const auto& c : cases) {
    UpdateLog getter;
    getter.DispatchUpdate(c.bits, 7);
    EXPECT_EQ(getter.log, c.want) << c.bits;
  }
}

TEST_F(ArgGetterTest, SameLayerAndModeChange) {
  getter_.m_referenceLayer = 0;
  getter_.AddUnit(ArgUnitPnt(Point3d{0, 0, 0}));
  uint8_t mask[1550];
  // Filled with 7, a value BuildLayerMask does not write in this test, so an untouched mask can be
  // told from one that was built.
  std::memset(mask, 7, sizeof mask);
  getter_.BuildLayerMask(mask);
  EXPECT_EQ(mask[1], 7) << "no reference layer: the mask is left";
  getter_.m_referenceLayer = 12;
  // With the rule on and reference layer 12, entry 12 becomes 0 and the other entries checked
  // become 1, up to the last index 1549. Turning the rule off also forgets the layer.
  getter_.SetSameLayer(true);
  getter_.BuildLayerMask(mask);
  EXPECT_EQ(mask[12], 0);
  EXPECT_EQ(mask[11], 1);
  EXPECT_EQ(mask[1549], 1);
  getter_.SetSameLayer(false);
  EXPECT_EQ(getter_.m_referenceLayer, 0);

  // The mode allows two targets while the current one is drawing. The change drops the unit added
  // at the start and selects the model target.
  getter_.m_nMode = kInputModel2 | kInputDrawing;
  getter_.OnModeChange();
  EXPECT_EQ(getter_.GetCount(), 0) << "a mode change clears";
  EXPECT_EQ(getter_.GetInputTarget(), kInputModel2);
}

// The getters are local objects, so a stack that deleted what it pops would break this test. A
// null push is ignored, which keeps the count at 2, and popping an empty stack gives null.
TEST(GetArgStackTest, PushPopKeepOrderAndNeverDelete) {
  GetArgStack stack;
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.GetTop(), nullptr);
  GetPnts first;
  GetEnts second;
  // The unit is there to show that Pop leaves a getter's contents alone, unlike PopGetter of the
  // command in the next test.
  first.AddUnit(ArgUnitPnt(Point3d{1, 2, 3}));
  stack.Push(&first);
  stack.Push(&second);
  stack.Push(nullptr);
  EXPECT_EQ(stack.GetCount(), 2);
  EXPECT_EQ(stack.GetTop(), &second);
  EXPECT_EQ(stack.Pop(), &second);
  EXPECT_EQ(stack.Pop(), &first);
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(first.GetCount(), 1) << "a popped getter keeps its units";
  stack.Push(&first);
  EXPECT_EQ(stack.GetTop(), &first) << "pushed again";
}

TEST(GetArgStackTest, CommandStackPopsToAnInputWithoutDeleting) {
  BarCommand command;
  GetPnts a, b, c;
  for (GetPnts* g : {&a, &b, &c}) command.PushGetter(g);
  c.AddUnit(ArgUnitPnt(Point3d{0, 0, 0}));
  // Pops c, the last one pushed, and leaves b on top. The unit added just before makes the
  // clearing visible.
  command.PopGetter();
  EXPECT_EQ(command.GetTopGetter(), &b);
  EXPECT_EQ(c.GetCount(), 0) << "popping clears the getter";
  c.AddUnit(ArgUnitPnt(Point3d{0, 0, 0}));
  EXPECT_EQ(c.GetCount(), 1) << "and does not delete it";
  // The getters are destroyed before the command, as they were declared after it, so the command
  // must not be left holding their addresses.
  command.PopAllGetters();
  EXPECT_EQ(command.GetStackCount(), 0);
}

}  // namespace
