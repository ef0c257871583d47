// The main frame's cascade and tilings of the drawings' child windows: the
// rectangles, and which children are restored and moved.
#include "app/window_arrange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ArrangeRect R(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

std::string Text(const ArrangeRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

std::string Text(const std::vector<ArrangeRect>& rects) {
  std::string out;
  for (const ArrangeRect& r : rects) out += Text(r);
  return out;
}

TEST(CascadeRectsTest, WindowsStepDownFromTheLowestAndRestartAfterKPlusOne) {
  // 900 x 600 with a step of 30: k = (600 / 3) / 30 = 6, so every window is
  // 180 pixels smaller than the client both ways, and seven fit before the
  // eighth starts again at the top left. The last window of the list (the
  // lowest) is placed first.
  const std::vector<ArrangeRect> rects = CascadeRects(R(0, 0, 900, 600), 30, 8);
  ASSERT_EQ(rects.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const int placed = 7 - i;
    const int offset = (placed % 7) * 30;
    EXPECT_EQ(rects[i], R(offset, offset, 720 + offset, 420 + offset)) << i;
  }
  EXPECT_EQ(rects[0], R(0, 0, 720, 420));  // the eighth placed: top left again
  EXPECT_EQ(rects[1], R(180, 180, 900, 600));
}

TEST(CascadeRectsTest, SmallClientsAndDegenerateSteps) {
  const struct Case {
    const char* what;
    ArrangeRect client;
    int step;
    int count;
    std::string expected;
  } kCases[] = {
      {"no window", R(0, 0, 900, 600), 30, 0, ""},
      {"one window", R(0, 0, 900, 600), 30, 1, "(0,0,720,420)"},
      {"client offset", R(10, 20, 910, 620), 30, 2, "(40,50,760,470)(10,20,730,440)"},
      // k = (80 / 3) / 30 = 0: each window fills the client and each restarts.
      {"client too small for a step", R(0, 0, 80, 300), 30, 2, "(0,0,80,300)(0,0,80,300)"},
      {"no step", R(0, 0, 900, 600), 0, 2, "(0,0,900,600)(0,0,900,600)"},
      // Only the smaller side counts: (90 / 3) / 10 = 3.
      {"narrow client", R(0, 0, 90, 600), 10, 5, "(0,0,60,570)(30,30,90,600)(20,20,80,590)(10,10,70,580)(0,0,60,570)"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Text(CascadeRects(c.client, c.step, c.count)), c.expected) << c.what;
}

TEST(TileRectsTest, RowsAndColumnsSplitTheClient) {
  const struct Case {
    const char* what;
    int count;
    int border;
    bool columns;
    std::string expected;
  } kCases[] = {
      {"one", 1, 0, false, "(0,0,1200,600)"},
      {"two: rows of one and one", 2, 0, false, "(0,0,1200,300)(0,300,1200,600)"},
      {"three: one, then two", 3, 0, false, "(0,0,1200,300)(0,300,600,600)(600,300,1200,600)"},
      {"four: two and two", 4, 0, false, "(0,0,600,300)(600,0,1200,300)(0,300,600,600)(600,300,1200,600)"},
      {"five: two, then three", 5, 0, false,
       "(0,0,600,300)(600,0,1200,300)(0,300,400,600)(400,300,800,600)(800,300,1200,600)"},
      {"three in columns: one, then two", 3, 0, true, "(0,0,600,600)(600,0,1200,300)(600,300,1200,600)"},
      // Neighbours overlap by the border, so a shared edge shows one border;
      // the outer edges stay on the client's.
      {"two rows with borders", 2, 4, false, "(0,0,1200,302)(0,298,1200,600)"},
      {"three rows with borders", 3, 4, false, "(0,0,1200,302)(0,298,602,600)(598,298,1200,600)"},
      {"two columns with borders", 2, 4, true, "(0,0,602,600)(598,0,1200,600)"},
      {"none", 0, 4, false, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Text(TileRects(R(0, 0, 1200, 600), c.border, c.count, c.columns)), c.expected) << c.what;
  }
}

TEST(TileRectsTest, EveryCountFillsAnOddClientEdgeToEdge) {
  // Whole-number division leaves no gap: each row (column) starts on the
  // client's near edge and its last window ends on the far edge, rows
  // overlap by the border, and every window has a size.
  const ArrangeRect client = R(7, 11, 1008, 718);
  const int b = 3;
  for (bool columns : {false, true}) {
    for (int n = 1; n <= 17; ++n) {
      const std::vector<ArrangeRect> rects = TileRects(client, b, n, columns);
      ASSERT_EQ(static_cast<int>(rects.size()), n) << n;
      int lines = 0;
      for (size_t i = 0; i < rects.size(); ++i) {
        const ArrangeRect& r = rects[i];
        EXPECT_GT(r.Width(), 0);
        EXPECT_GT(r.Height(), 0);
        const int nearEdge = columns ? r.top : r.left;
        const bool first = i == 0 || (columns ? rects[i - 1].left != r.left : rects[i - 1].top != r.top);
        if (first) {
          ++lines;
          EXPECT_EQ(nearEdge, columns ? client.top : client.left) << n << " " << i;
          if (i > 0) {
            EXPECT_EQ(columns ? r.left : r.top, (columns ? rects[i - 1].right : rects[i - 1].bottom) - b) << n;
          }
        } else {
          EXPECT_EQ(nearEdge, (columns ? rects[i - 1].bottom : rects[i - 1].right) - b) << n << " " << i;
        }
        const bool last = i + 1 == rects.size() || (columns ? rects[i + 1].left != r.left : rects[i + 1].top != r.top);
        if (last) {
          EXPECT_EQ(columns ? r.bottom : r.right, columns ? client.bottom : client.right) << n << " " << i;
        }
      }
      EXPECT_EQ(columns ? rects.back().right : rects.back().bottom, columns ? client.right : client.bottom) << n;
      int rows = 1;
      while ((rows + 1) * (rows + 1) <= n) ++rows;
      if (rows * (rows + 1) - 1 < n) ++rows;
      EXPECT_EQ(lines, rows) << n;
    }
  }
}

// MDI children as the frame reports them, recording what the arrangement
// does to them.
class RecordingArrangeHost : public ChildArrangeHost {
 public:
  std::vector<ArrangeChild> children;
  ArrangeRect client = R(0, 0, 900, 600);
  int step = 30;
  std::vector<int> borders;
  std::vector<std::string> calls;

  std::vector<ArrangeChild> Children() override { return children; }
  ArrangeRect ClientRect() override { return client; }
  int CascadeStep() override { return step; }
  int ChildBorder(int child) override {
    calls.push_back("border " + std::to_string(child));
    return child < static_cast<int>(borders.size()) ? borders[child] : 0;
  }
  void RestoreChild(int child) override { calls.push_back("restore " + std::to_string(child)); }
  void MoveChild(int child, const ArrangeRect& rect) override {
    calls.push_back("move " + std::to_string(child) + " " + Text(rect));
  }
};

constexpr ArrangeChild kFrame{true, false, false};
constexpr ArrangeChild kMinimized{true, true, false};
constexpr ArrangeChild kMaximized{true, false, true};
constexpr ArrangeChild kOtherWindow{false, false, false};

TEST(ArrangeChildrenTest, OnlyDrawingFramesThatAreNotMinimisedAreArranged) {
  using Calls = std::vector<std::string>;
  {
    // Three children of which one is minimised: two rows of one each. The
    // border is the first arranged child's.
    RecordingArrangeHost host;
    host.children = {kMinimized, kFrame, kFrame};
    host.borders = {9, 0, 0};
    TileChildren(host, false);
    EXPECT_EQ(host.calls, (Calls{"border 1", "move 1 (0,0,900,300)", "move 2 (0,300,900,600)"}));
  }
  {
    // A maximised child is restored before anything moves; a window that is
    // no drawing frame stays where it is.
    RecordingArrangeHost host;
    host.children = {kOtherWindow, kFrame, kMaximized};
    TileChildren(host, true);
    EXPECT_EQ(host.calls, (Calls{"restore 2", "border 1", "move 1 (0,0,450,600)", "move 2 (450,0,900,600)"}));
  }
  {
    // The cascade moves the lowest first, so the active child stays in front.
    RecordingArrangeHost host;
    host.children = {kMaximized, kMinimized, kFrame};
    CascadeChildren(host);
    EXPECT_EQ(host.calls, (Calls{"restore 0", "move 2 (0,0,720,420)", "move 0 (30,30,750,450)"}));
  }
  for (bool cascade : {true, false}) {
    // Nothing to arrange: nothing is asked or moved.
    RecordingArrangeHost host;
    host.children = {kMinimized, kOtherWindow};
    if (cascade) {
      CascadeChildren(host);
    } else {
      TileChildren(host, false);
    }
    EXPECT_TRUE(host.calls.empty());
  }
}

}  // namespace

namespace {

// Minimised drawing frames line up along the bottom, a row above when the
// bottom row is full; the others stay where they are.
TEST(ArrangeIconsTest, MinimisedFramesLineUpFromTheBottomLeft) {
  using Calls = std::vector<std::string>;
  EXPECT_EQ(IconRects(R(0, 0, 250, 600), 100, 30, 3),
            (std::vector<ArrangeRect>{R(0, 570, 100, 600), R(100, 570, 200, 600), R(0, 540, 100, 570)}));
  EXPECT_EQ(IconRects(R(0, 0, 50, 600), 100, 30, 2),
            (std::vector<ArrangeRect>{R(0, 570, 100, 600), R(0, 540, 100, 570)}));
  EXPECT_TRUE(IconRects(R(0, 0, 900, 600), 0, 30, 2).empty());
  RecordingArrangeHost host;
  host.children = {kFrame, kMinimized, kOtherWindow, kMinimized, kMaximized};
  ArrangeIcons(host, 160, 30);
  EXPECT_EQ(host.calls, (Calls{"move 1 (0,570,160,600)", "move 3 (160,570,320,600)"}));
}

}  // namespace
