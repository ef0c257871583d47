// Clip planes of the 3D window, its view-button panel and its help answers.
#include "tests/render3d/render_wnd_d3d_fixture.h"

namespace {

class RenderClipTest : public RenderWndD3DTest {
 protected:
  // The window is created here, so each test starts with a device and a clip buffer. The ASSERT
  // marks a failed creation as fatal, and gtest then skips the test body instead of running it on
  // a missing device.
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    ASSERT_TRUE(CreateWindow());
  }
  // Reads the constant buffer back as floats, so the tests see what was uploaded as well as the
  // window's own plane list.
  std::vector<float> Uploaded() const { return Floats(window_->m_clipPlaneBuffer.get()); }
};

// The normal need not have unit length: the invert test passes (1, 2, -2), which is 3 long.
RenderClipPlaneRecord Record(float px, float py, float pz, float nx, float ny, float nz, uint8_t invert = 0) {
  RenderClipPlaneRecord r;
  r.point[0] = px;
  r.point[1] = py;
  r.point[2] = pz;
  r.normal[0] = nx;
  r.normal[1] = ny;
  r.normal[2] = nz;
  r.invert = invert;
  return r;
}

// Puts a point into the plane equation: positive is the kept side, negative the cut side, zero the
// plane itself. With a normal that is not of unit length the result is a scaled distance, so the
// tests rely on its sign or on zero.
float Side(const std::array<float, 4>& plane, float x, float y, float z) {
  return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
}

TEST_F(RenderClipTest, WindowStartsWithClippingOffAndZeroPlanes) {
  EXPECT_FALSE(window_->IsClipping());
  // 32 floats are eight planes of four. A zero plane gives 0 for every point, so it puts nothing
  // on the cut side.
  EXPECT_EQ(Uploaded(), std::vector<float>(32, 0.0f));
}

TEST_F(RenderClipTest, NineRecordsApplyTheFirstEight) {
  std::vector<RenderClipPlaneRecord> records;
  // The record at height i gives the plane (0, 0, 1, -i), so the fourth number tells which record
  // landed in which slot. The ninth would show as -8.
  for (int i = 0; i < 9; ++i) records.push_back(Record(0, 0, static_cast<float>(i), 0, 0, 1));
  window_->SetClipPlanes(records.data(), 9);
  // The mask has one bit per applied plane, hence 0xFF for eight. The record list still keeps all
  // nine as they were passed in, while the plane list holds only those applied.
  EXPECT_EQ(window_->ClipMask(), 0xFF);
  EXPECT_TRUE(window_->IsClipping());
  EXPECT_EQ(window_->ClipPlaneList().size(), 8u);
  EXPECT_EQ(window_->ClipRecords().size(), 9u);
  const std::vector<float> planes = Uploaded();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ((std::vector<float>(planes.begin() + i * 4, planes.begin() + i * 4 + 4)),
              (std::vector<float>{0, 0, 1, -static_cast<float>(i)}));
  }
  EXPECT_TRUE(factory_.LogContains("VSSetConstantBuffer 6 " + Name(window_->m_clipPlaneBuffer.get())));
}

TEST_F(RenderClipTest, InvertKeepsTheOtherSide) {
  // The normal times the point is 10 + 40 - 60 = -10, so the plane's last number is 10. One normal
  // further, at (11, 22, 28), the sum is 11 + 44 - 56 + 10 = 9; one normal back, at (9, 18, 32),
  // it is -9. Inverting swaps the two signs.
  for (uint8_t invert : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(invert));
    const RenderClipPlaneRecord record = Record(10, 20, 30, 1, 2, -2, invert);
    window_->SetClipPlanes(&record, 1);
    ASSERT_EQ(window_->ClipPlaneList().size(), 1u);
    const std::array<float, 4>& plane = window_->ClipPlaneList()[0];
    // The point itself lies on the plane; a step along the normal is kept
    // unless the record is inverted.
    EXPECT_FLOAT_EQ(Side(plane, 10, 20, 30), 0.0f);
    const float along = Side(plane, 11, 22, 28);
    EXPECT_EQ(along > 0, invert == 0);
    EXPECT_EQ(Side(plane, 9, 18, 32) > 0, invert != 0);
  }
}

TEST_F(RenderClipTest, NewSetReplacesTheOldOneCompletely) {
  std::vector<RenderClipPlaneRecord> five(5, Record(0, 0, 0, 1, 0, 0));
  window_->SetClipPlanes(five.data(), 5);
  EXPECT_EQ(window_->ClipMask(), 0x1F);
  std::vector<RenderClipPlaneRecord> three(3, Record(0, 0, 5, 0, 1, 0));
  window_->SetClipPlanes(three.data(), 3);
  EXPECT_EQ(window_->ClipMask(), 0x7);
  EXPECT_EQ(window_->ClipPlaneList().size(), 3u);
  EXPECT_EQ(window_->ClipRecords().size(), 3u);
  const std::vector<float> planes = Uploaded();
  // Slots 3 to 7 are floats 12 to 31. They must be zero again, or the last two of the five old
  // planes would stay in the buffer.
  EXPECT_EQ(std::vector<float>(planes.begin() + 12, planes.end()), std::vector<float>(20, 0.0f));
  // The normal is +y and the point has y = 0, so the last number is 0 although the point lies at z
  // = 5.
  EXPECT_EQ((std::vector<float>(planes.begin(), planes.begin() + 4)), (std::vector<float>{0, 1, 0, 0}));
}

TEST_F(RenderClipTest, NullSwitchesClippingOffAndClearsTheBuffer) {
  std::vector<RenderClipPlaneRecord> two(2, Record(1, 1, 1, 0, 0, 1));
  window_->SetClipPlanes(two.data(), 2);
  ASSERT_TRUE(window_->IsClipping());
  window_->SetClipPlanes(nullptr, 0);
  EXPECT_FALSE(window_->IsClipping());
  EXPECT_EQ(window_->ClipMask(), 0);
  EXPECT_TRUE(window_->ClipPlaneList().empty());
  EXPECT_TRUE(window_->ClipRecords().empty());
  EXPECT_EQ(Uploaded(), std::vector<float>(32, 0.0f));
}

TEST_F(RenderClipTest, WithoutTheBufferNothingIsApplied) {
  // Teardown releases the buffer that the fixture's SetUp had created. The upload then returns 0,
  // and SetClipPlanes must not report clipping that no shader would receive.
  window_->Teardown();
  const RenderClipPlaneRecord record = Record(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(window_->UploadClipPlanes(&record, 1), 0);
  window_->SetClipPlanes(&record, 1);
  EXPECT_FALSE(window_->IsClipping());
  EXPECT_TRUE(window_->ClipPlaneList().empty());
}

TEST_F(RenderClipTest, ViewButtonSlotsReachThePanelWhenThereIsOne) {
  struct Case {
    const char* name;
    FakeRenderHost::Panel panel;
    bool shown;
    size_t calls;
  };
  const Case cases[] = {
      {"none", FakeRenderHost::Panel::kNone, false, 0},
      {"hidden", FakeRenderHost::Panel::kHidden, false, 4},
      {"shown", FakeRenderHost::Panel::kShown, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // Each case needs a fresh window. The base SetUp is called because this class's own one would
    // create the window before the panel kind is set.
    RenderWndD3DTest::SetUp();
    host_.panel = c.panel;
    ASSERT_TRUE(CreateWindow());
    EXPECT_EQ(window_->IsViewButtonShown(), c.shown);
    window_->CheckViewButtonPos();
    window_->ChangeViewButtons();
    window_->ActivateViewButtons(true);
    window_->ActivateViewButtons(false);
    // A hidden panel gets the same four calls as a shown one; only a missing panel gets none. The
    // exact count also proves that creating the window and asking whether the panel is shown add
    // no calls.
    EXPECT_EQ(host_.panelCalls.size(), c.calls);
    if (c.calls) {
      EXPECT_EQ(host_.panelCalls,
                (std::vector<std::string>{"CheckPosition", "ChangeDisplay", "Activate", "Deactivate"}));
    }
  }
}

TEST_F(RenderClipTest, HelpHasNoTopicToShowAndAnswersTheContextOutsideDialogs) {
  EXPECT_EQ(window_->ShowHelp(), 0);
  EXPECT_EQ(window_->HandleWindowMessage(kWmCommandHelp, 0, 0), 0);
  // The hit test answers with the context number only while the host reports no dialog; the help
  // command returns 0.
  EXPECT_EQ(window_->HandleWindowMessage(kWmHelpHitTest, 0, 0), kRenderHelpContext);
  host_.inDialog = true;
  EXPECT_EQ(window_->HandleWindowMessage(kWmHelpHitTest, 0, 0), 0);
}

}  // namespace
