// The rubber-band canvas over an image window device: the rubber lists on
// both sides, the refresh it posts, the element limit and the messages a
// slow pass hands on, the preview switch, the rubber frame's failure, and
// above all that the window never keeps a trace of a rubber: after any
// sequence of draws, erases and passes it shows what a pass composed from
// scratch shows, and without rubbers the image alone.
#include "canvas2d/rubber_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "document/database.h"
#include "document/rubber.h"
#include "document/view_registry.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/canvas2d/gui_application.h"
#include "tests/canvas2d/image_surface.h"
#include "tests/support/temp_folder.h"

namespace rubber_canvas_tests {

constexpr int kClientWidth = 80;
constexpr int kClientHeight = 60;
constexpr int kBitmapWidth = 160;
constexpr int kBitmapHeight = 120;

class NullView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

// A rubber of `lines` parallel line primitives in one pseudo-entity, made
// with the store's records at every draw (as the program's rubbers do).
class LineRubber : public BaseRubber {
 public:
  LineRubber(int xorMode, int lines) : BaseRubber(xorMode), m_lines(lines) {}
  ~LineRubber() override { DetachAll(); }

  int Draw(ViewCanvas* canvas) override {
    ++draws;
    Index* e = AllocEntity();
    if (!e || SetEntityMode(e, 0, 1) != kDbOk) return 0;
    e->layer = 1;
    e->classNo = kClassLine;
    for (int i = 0; i < m_lines; ++i) {
      PLine line{};
      line.col = 1;
      line.s[0] = m_x;
      line.s[1] = m_y + i;
      line.e[0] = m_x + m_dx;
      line.e[1] = m_y + i + m_dy;
      if (AddSubrecords(e, kKindPline, {&line}) != kDbOk) break;
    }
    const int answer = DrawPseudoEntity(canvas, e, m_nColor, m_nLinePattern, m_nPenWidth,
                                        m_nDrawFlags | PLCanvas::kPassNoClassMask | PLCanvas::kPassNoLayerMask);
    (void)FreeEntity(e);
    if (answer) ++aborts;
    return answer;
  }
  int ElementCount() const override { return m_lines; }

  // Erase, store, Redraw.
  void SetGeometry(double x, double y, double dx, double dy) {
    Erase();
    m_x = x;
    m_y = y;
    m_dx = dx;
    m_dy = dy;
    Redraw();
  }

  int draws = 0;
  int aborts = 0;

 private:
  int m_lines;
  double m_x = 20, m_y = 20, m_dx = 60, m_dy = 30;
};

// A pump that counts its calls and does what the test asks at each.
class FakePump : public MessageQueuePump {
 public:
  PumpOutcome PumpPending(bool (*stop)(void*), void* context) override {
    ++calls;
    PumpOutcome outcome;
    if (onCall) onCall(calls);
    outcome.quit = calls >= quitAtCall && quitAtCall > 0;
    if (stop) stopAnswer = stop(context);
    return outcome;
  }
  void RunIdle() override {}
  bool IsMainWindowEnabled() const override { return true; }
  void EnableMainWindow(bool) override {}

  int calls = 0;
  int quitAtCall = 0;
  bool stopAnswer = false;
  std::function<void(int)> onCall;
};

class RubberCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    ResetCanvas2dLayer();
    ResetWindowMessages();
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_EQ(IniCtrl::Load(), 1);
    db = std::make_unique<Database>();
    db->PushCurrent(nullptr);
    canvas = std::make_unique<WinCanvasR>();
    ASSERT_TRUE(canvas->Attach(&view, &device, 30801, 30802, 30800, kBitmapWidth, kBitmapHeight, kClientWidth,
                               kClientHeight, 1));
    canvas->m_pDatabase = db.get();
    canvas->m_nScreenWidth = 200;
    canvas->m_nScreenHeight = 100;
    // Drawing (x, y) is pixel (x, 120 - y); the window shows the middle.
    canvas->m_dScaleX = 1;
    canvas->m_dScaleY = -1;
    canvas->m_dOriginX = 0;
    canvas->m_dOriginY = kBitmapHeight;
    canvas->m_nScrollX = 37;
    canvas->m_nScrollY = 23;
    DrawImage();
    canvas->Repaint();
  }
  void TearDown() override {
    SetMessageQueuePump(nullptr);
    rubbers.clear();  // they leave the canvas
    canvas.reset();
    db->PopCurrent();
    db.reset();
    IniCtrl::Delete();
    SetSettingsHomeForTest(nullptr);
    ResetWindowMessages();
    ResetCanvas2dLayer();
  }

  // Every pixel of the image a colour of its own, so that any trace of a
  // rubber shows.
  void DrawImage() {
    ASSERT_TRUE(canvas->BeginDrawOnWindow());
    for (int y = 0; y < kBitmapHeight; ++y)
      for (int x = 0; x < kBitmapWidth; ++x)
        (void)canvas->m_pDC->SetPixel(x, y, static_cast<DeviceColor>((y * 7919 + x * 104729) & 0xFFFFFF));
    canvas->EndDraw();
  }

  LineRubber* Add(int xorMode, int lines) {
    rubbers.push_back(std::make_unique<LineRubber>(xorMode, lines));
    canvas->AddRubber(rubbers.back().get());
    return rubbers.back().get();
  }

  static std::vector<DeviceColor> Pixels(const DeviceBitmap& bitmap) {
    std::vector<DeviceColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  }
  std::vector<DeviceColor> Window() const { return Pixels(device.Surface()); }
  // The image painted to a window, with nothing on it.
  std::vector<DeviceColor> ImageAlone() {
    ImageSurface reference(kClientWidth, kClientHeight);
    canvas->PaintWindow(&reference.dc);
    return Pixels(*reference.bitmap);
  }
  // What a pass composes from scratch on a window of its own.
  std::vector<DeviceColor> FreshPass() {
    ImageSurface reference(kClientWidth, kClientHeight);
    canvas->RefreshRubbers(&reference.dc);
    return Pixels(*reference.bitmap);
  }
  int RefreshesPosted() const {
    int n = 0;
    for (const WindowMessageRecord& m : RecordedWindowMessages())
      if (m.message == kWmCommand && m.wParam == 30800) ++n;
    return n;
  }

  TempFolder home;
  std::unique_ptr<Database> db;
  NullView view;
  ImageWindowDevice device{kClientWidth, kClientHeight};
  std::unique_ptr<WinCanvasR> canvas;
  std::vector<std::unique_ptr<LineRubber>> rubbers;
};

TEST_F(RubberCanvasTest, RubberListsStayInStepOnBothSides) {
  LineRubber* a = Add(1, 1);
  canvas->AddRubber(a);
  canvas->AddRubber(nullptr);
  EXPECT_EQ(canvas->Rubbers().size(), 1u);
  ASSERT_EQ(a->Canvases().size(), 1u);
  EXPECT_EQ(a->Canvases()[0], canvas.get());

  // A second view shows the rubbers of the first.
  auto other = std::make_unique<WinCanvasR>();
  other->CopyRubbersFrom(*canvas);
  EXPECT_EQ(other->Rubbers().size(), 1u);
  EXPECT_EQ(a->Canvases().size(), 2u);
  // A canvas that goes leaves its rubbers' lists; the rubbers stay.
  other.reset();
  EXPECT_EQ(a->Canvases().size(), 1u);

  canvas->RemoveRubber(a);
  canvas->RemoveRubber(a);  // absent: nothing
  EXPECT_TRUE(a->Canvases().empty());
  EXPECT_FALSE(canvas->HasRubbers());

  // A rubber that goes leaves the canvas's list.
  LineRubber* b = Add(0, 1);
  ASSERT_TRUE(canvas->HasRubbers());
  rubbers.clear();
  (void)b;
  EXPECT_FALSE(canvas->HasRubbers());
}

TEST_F(RubberCanvasTest, ARefreshIsPostedOnceUntilAPassStarts) {
  canvas->PostRefresh();
  canvas->PostRefresh();
  EXPECT_EQ(RefreshesPosted(), 1);
  canvas->RefreshRubbers(nullptr);
  canvas->PostRefresh();
  EXPECT_EQ(RefreshesPosted(), 2);

  // Without a view nothing is posted, and nothing is pending then.
  WinCanvasR unattached;
  unattached.PostRefresh();
  EXPECT_EQ(unattached.m_bRefreshPosted, 0);
  EXPECT_EQ(RefreshesPosted(), 2);
}

TEST_F(RubberCanvasTest, ElementLimitComesFromTheIniKeys) {
  struct Case {
    const char* name;
    int cpuPower;  // -1: missing
    int countM;    // -1: missing
    int countH;
    int limit;
  };
  const Case cases[] = {
      {"nothing set", -1, -1, -1, 500},          {"power 2 without its key", 2, -1, 800, 10},
      {"power 2 with its key", 2, 3, 800, 3},    {"other power takes the H key", 1, 3, 7, 7},
      {"no power takes the H key", -1, 3, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniCtrl::Store().Remove(kCpuPowerKey);
    IniCtrl::Store().Remove(kRubberMaxCountMKey);
    IniCtrl::Store().Remove(kRubberMaxCountHKey);
    if (c.cpuPower >= 0) SetIniInt(kCpuPowerKey, c.cpuPower);
    if (c.countM >= 0) SetIniInt(kRubberMaxCountMKey, c.countM);
    if (c.countH >= 0) SetIniInt(kRubberMaxCountHKey, c.countH);
    EXPECT_EQ(GetRubberMaxCount(), c.limit);
  }
}

TEST_F(RubberCanvasTest, APassOverTheLimitHandsMessagesOn) {
  struct Case {
    int first, second;  // elements of two bitmap rubbers
    bool slow;
  };
  for (const Case& c : {Case{250, 250, false}, Case{250, 251, true}}) {
    SCOPED_TRACE(c.first + c.second);
    rubbers.clear();
    FakePump pump;
    SetMessageQueuePump(&pump);
    Add(0, c.first)->SetVisible(1);
    Add(0, c.second)->SetVisible(1);
    Add(1, 400)->SetVisible(1);  // XOR rubbers do not weigh
    canvas->RefreshRubbers(nullptr);
    EXPECT_EQ(canvas->m_bSlow != 0, c.slow);
    if (c.slow) {
      // Before the pass draws, and before each bitmap rubber's entity.
      EXPECT_EQ(pump.calls, 3);
      EXPECT_FALSE(pump.stopAnswer);
    } else {
      EXPECT_EQ(pump.calls, 0);
    }
    EXPECT_EQ(canvas->m_bIdle, 1);
    EXPECT_EQ(canvas->m_bPassRunning, 0);
    EXPECT_EQ(Window(), FreshPass());
    SetMessageQueuePump(nullptr);
  }
}

TEST_F(RubberCanvasTest, AQuitDuringASlowPassEndsIt) {
  FakePump pump;
  pump.quitAtCall = 2;  // at the first bitmap rubber's drawing
  SetMessageQueuePump(&pump);
  LineRubber* first = Add(0, 300);
  LineRubber* second = Add(0, 300);
  LineRubber* xorRubber = Add(1, 1);
  first->SetVisible(1);
  second->SetVisible(1);
  xorRubber->SetVisible(1);
  const int xorDraws = xorRubber->draws;
  canvas->RefreshRubbers(nullptr);
  EXPECT_EQ(pump.calls, 2);
  EXPECT_EQ(first->aborts, 1);
  EXPECT_EQ(second->draws, 0);
  EXPECT_EQ(xorRubber->draws, xorDraws);  // an abandoned pass draws no XOR rubbers

  // A quit before the pass draws abandons it at once.
  pump.calls = 0;
  pump.quitAtCall = 1;
  const int firstDraws = first->draws;
  canvas->RefreshRubbers(nullptr);
  EXPECT_EQ(pump.calls, 1);
  EXPECT_EQ(first->draws, firstDraws);
}

TEST_F(RubberCanvasTest, ANestedPassSupersedesTheOuterOne) {
  FakePump pump;
  SetMessageQueuePump(&pump);
  LineRubber* first = Add(0, 300);
  LineRubber* second = Add(0, 300);
  LineRubber* xorRubber = Add(1, 2);
  first->SetVisible(1);
  second->SetVisible(1);
  xorRubber->SetVisible(1);
  first->SetGeometry(10, 10, 70, 5);
  // The mouse moved: a message handed on by the outer pass runs a pass of
  // its own at once (the refresh it posted).
  pump.onCall = [&](int call) {
    if (call != 2) return;
    second->SetGeometry(50, 40, -30, 20);
    canvas->RefreshRubbers(nullptr);
  };
  canvas->RefreshRubbers(nullptr);
  EXPECT_EQ(first->aborts, 1);  // the outer pass gave up
  EXPECT_EQ(canvas->m_pRubberDC, nullptr);
  EXPECT_EQ(canvas->m_bIdle, 1);
  EXPECT_EQ(canvas->m_bPassRunning, 0);
  pump.onCall = nullptr;
  EXPECT_EQ(Window(), FreshPass());
}

// Where a rubber lands: a line at drawing y 60 from x 50 to 90 is bitmap
// row 60, columns 50..90 (the end pixel included), and on the window that
// less the scroll origin, in either mode.
TEST_F(RubberCanvasTest, RubbersLandOnTheWindowWhereTheImageShowsTheirPixels) {
  for (int xorMode : {1, 0}) {
    SCOPED_TRACE(xorMode);
    rubbers.clear();
    canvas->RefreshRubbers(nullptr);
    LineRubber* r = Add(xorMode, 1);
    r->SetPenWidth(1);
    r->SetLinePattern(1);
    r->SetGeometry(50, 60, 40, 0);
    r->SetVisible(1);
    canvas->RefreshRubbers(nullptr);
    const std::vector<DeviceColor> image = ImageAlone();
    const std::vector<DeviceColor> window = Window();
    PixelSet changed;
    for (size_t i = 0; i < window.size(); ++i)
      if (window[i] != image[i])
        changed.insert({static_cast<int>(i % kClientWidth), static_cast<int>(i / kClientWidth)});
    PixelSet expected;
    for (int x = 50; x <= 90; ++x) expected.insert({x - canvas->m_nScrollX, 60 - canvas->m_nScrollY});
    EXPECT_EQ(changed, expected);
  }
}

TEST_F(RubberCanvasTest, APassSupersededByAPendingRefreshDoesNotCopyItsFrame) {
  FakePump pump;
  SetMessageQueuePump(&pump);
  LineRubber* first = Add(0, 300);
  LineRubber* second = Add(0, 300);
  first->SetVisible(1);
  second->SetVisible(1);
  canvas->RefreshRubbers(nullptr);
  const std::vector<DeviceColor> before = Window();
  // A message handed on moves a rubber: the refresh it posts is pending.
  pump.onCall = [&](int call) {
    if (call == 2) second->SetGeometry(50, 40, -30, 20);
  };
  pump.calls = 0;
  canvas->RefreshRubbers(nullptr);
  EXPECT_EQ(first->aborts, 1);
  EXPECT_EQ(canvas->m_bRefreshPosted, 1);
  EXPECT_EQ(Window(), before);
  pump.onCall = nullptr;
}

TEST_F(RubberCanvasTest, WithThePreviewSwitchOffAPassShowsTheXorRubbersOnly) {
  LineRubber* bitmapRubber = Add(0, 3);
  LineRubber* xorRubber = Add(1, 3);
  xorRubber->SetGeometry(40, 60, 60, 10);
  bitmapRubber->SetGeometry(40, 40, 60, 20);
  bitmapRubber->SetVisible(1);
  canvas->RefreshRubbers(nullptr);
  const std::vector<DeviceColor> withBitmapRubber = Window();
  EXPECT_NE(withBitmapRubber, ImageAlone());  // it shows while the switch is on
  xorRubber->SetVisible(1);
  db->Views().LimitRubber() = 0;
  const int bitmapDraws = bitmapRubber->draws;
  canvas->RefreshRubbers(nullptr);
  EXPECT_EQ(bitmapRubber->draws, bitmapDraws);
  ImageSurface reference(kClientWidth, kClientHeight);
  canvas->RepaintWithRubbers(&reference.dc);
  EXPECT_EQ(Window(), Pixels(*reference.bitmap));
  EXPECT_NE(Window(), ImageAlone());  // the XOR rubber shows
  xorRubber->SetVisible(0);
  EXPECT_EQ(Window(), ImageAlone());
}

TEST_F(RubberCanvasTest, AFrameThatCannotBeMadeIsReportedAndThePassPaintsTheImage) {
  RecordingMessages messages;
  // Rows wider than an image may be (refused before any memory is asked).
  canvas->m_nScreenWidth = 1 << 27;
  canvas->m_nScreenHeight = 1;
  LineRubber* bitmapRubber = Add(0, 3);
  LineRubber* xorRubber = Add(1, 1);
  bitmapRubber->SetVisible(1);
  xorRubber->SetVisible(1);
  canvas->RefreshRubbers(nullptr);
  ASSERT_EQ(messages.FailTextsUtf8().size(), 1u);
  EXPECT_EQ(messages.FailTextsUtf8()[0],
            "ラバー用ビットマップの作成に失敗しました。\r\n"
            "メモリーもしくはリソースが不足しています。\r\n"
            "アプリケーションを終了して再起動を行って下さい。");
  EXPECT_EQ(messages.Events().back().value, 30);
  ImageSurface reference(kClientWidth, kClientHeight);
  canvas->RepaintWithRubbers(&reference.dc);
  EXPECT_EQ(Window(), Pixels(*reference.bitmap));
}

TEST_F(RubberCanvasTest, PaintingWhileBusyShowsTheXorRubbersAndAsksForARefresh) {
  LineRubber* bitmapRubber = Add(0, 3);
  LineRubber* xorRubber = Add(1, 2);
  bitmapRubber->SetVisible(1);
  xorRubber->SetVisible(1);
  canvas->RefreshRubbers(nullptr);
  ResetWindowMessages();
  ASSERT_TRUE(canvas->BeginDrawOnWindow());
  canvas->PaintView(nullptr);
  canvas->EndDraw();
  EXPECT_EQ(RefreshesPosted(), 1);
  ImageSurface reference(kClientWidth, kClientHeight);
  canvas->RepaintWithRubbers(&reference.dc);
  EXPECT_EQ(Window(), Pixels(*reference.bitmap));
  // Not busy: a pass.
  canvas->PaintView(nullptr);
  EXPECT_EQ(Window(), FreshPass());
}

// The window after any sequence of rubber changes, drawings and passes: a
// fresh pass shows the same whenever no refresh is pending, and with every
// rubber gone the image alone.
TEST_F(RubberCanvasTest, TheWindowKeepsNoTraceOfARubber) {
  struct Mix {
    uint32_t seed;
    int steps;
    int penWidth;  // 0: the rubbers' own
  };
  const Mix mixes[] = {{1, 150, 0}, {2, 150, 1}, {3, 150, 5}, {4, 300, 0}};
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.seed);
    rubbers.clear();
    canvas->RefreshRubbers(nullptr);
    std::mt19937 random(mix.seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    Add(1, 1);
    Add(1, 4);
    Add(0, 2);
    Add(0, 5);
    if (mix.penWidth) {
      for (auto& r : rubbers) r->SetPenWidth(mix.penWidth);
    }
    for (int step = 0; step < mix.steps; ++step) {
      LineRubber& r = *rubbers[pick(static_cast<int>(rubbers.size()))];
      const int op = pick(9);
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
      switch (op) {
        case 0:
          r.SetVisible(!r.IsVisible());
          break;
        case 1:
          r.SetGeometry(pick(160), pick(120), pick(120) - 60, pick(80) - 40);
          break;
        case 2:
          r.SetColor(std::vector<int>{1, 2, 5, 9, 291}[pick(5)]);
          break;
        case 3:
          r.SetXorMode(!r.IsXorMode());
          break;
        case 4:
          r.SetLinePattern(std::vector<int>{1, 2, 41}[pick(3)]);
          break;
        case 5: {
          // A drawing changes part of the image and flushes it, then asks
          // for a refresh as a redraw does.
          ASSERT_TRUE(canvas->BeginDrawOnWindow());
          const int x = pick(150), y = pick(110);
          const DeviceRect rect{x, y, x + 1 + pick(40), y + 1 + pick(30)};
          canvas->m_pDC->FillRect(rect, static_cast<DeviceColor>(random() & 0xFFFFFF));
          canvas->FlushRect(rect);
          canvas->EndDraw();
          // The flush leaves bitmap rubbers out, as the drawing's end
          // knows: it asks for a refresh then.
          bool bitmapShown = false;
          for (auto& each : rubbers) bitmapShown |= each->IsVisible() && !each->IsXorMode();
          if (bitmapShown) canvas->PostRefresh();
          break;
        }
        case 6:
          canvas->PaintView(nullptr);
          break;
        default:
          // The view answers the refresh.
          if (canvas->m_bRefreshPosted) canvas->RefreshRubbers(nullptr);
          break;
      }
      if (!canvas->m_bRefreshPosted) {
        ASSERT_EQ(Window(), FreshPass());
      }
    }
    for (auto& r : rubbers) r->SetVisible(0);
    if (canvas->m_bRefreshPosted) canvas->RefreshRubbers(nullptr);
    EXPECT_EQ(Window(), ImageAlone());
  }
}

}  // namespace rubber_canvas_tests
