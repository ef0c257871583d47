// The measure command without windows: a pick places the rulers at the hit
// point turned into model coordinates, the clear mode removes them and
// returns to measuring, and the bar's colours are kept when it ends.
#include "app/measure_command.h"

#include <gtest/gtest.h>

#include "app/process_state.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/shading.h"
#include "render3d/shading_build.h"
#include "tests/support/temp_folder.h"

namespace {

class MeasureCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    // The drawing's shading calls reach the renderer, as in the program.
    InstallShadingRenderer();
  }
  void TearDown() override {
    // The renderer is process-wide: later tests start without it.
    SetShadingRenderer(nullptr);
    ResetProcessState();
  }

  RecordingMessages messages_;
  TempFolder folder_;
  Database db_;
};

TEST_F(MeasureCommandTest, APickPlacesTheRulersAtTheModelPointAndClearTakesThemAway) {
  UCmd_T_Measure command;
  command.SetDatabase(&db_);
  ASSERT_EQ(command.Begin(false), 1);
  // A hit at z 250 of the 3D window, which hands it in model coordinates:
  // height -250.
  const double hit[3] = {1200, -300, -250};
  EXPECT_EQ(command.OnPick3D(7, hit), 1);
  EXPECT_EQ(command.MeasurePoint().x, 1200.0);
  EXPECT_EQ(command.MeasurePoint().y, -300.0);
  EXPECT_EQ(command.MeasurePoint().z, -250.0);
  ASSERT_EQ(command.Execute(0), 1);
  EXPECT_FALSE(ShadingListEntities(db_, ShadingList::kTool).empty());

  command.Bar()->m_nMode = kMeasureModeClear;
  ASSERT_EQ(command.Execute(1), 1);
  EXPECT_TRUE(ShadingListEntities(db_, ShadingList::kTool).empty());
  EXPECT_EQ(command.Bar()->m_nMode, kMeasureModeMeasure);
  // Clearing with nothing shown is no fault.
  command.Bar()->m_nMode = kMeasureModeClear;
  ASSERT_EQ(command.Execute(2), 1);
  EXPECT_EQ(command.Bar()->m_nMode, kMeasureModeMeasure);
}

TEST_F(MeasureCommandTest, TheColoursAreKeptWhenTheCommandEnds) {
  uint32_t colours[kDatumColourCount];
  UCmdBar_T_Measure::GetMeasureColorFromReg(colours);
  EXPECT_EQ(colours[0], 0x0000FFu) << "the defaults before anything was saved";
  EXPECT_EQ(colours[4], 0xFF0000u);
  {
    UCmd_T_Measure command;
    command.SetDatabase(&db_);
    ASSERT_EQ(command.Begin(false), 1);
    command.Bar()->m_colours[0] = 0x123456;
    command.Bar()->m_colours[7] = 0x00FF00;
    EXPECT_EQ(command.End(true), 1);
  }
  UCmdBar_T_Measure bar;
  EXPECT_EQ(bar.GetColorSet()[0], 0x123456u);
  EXPECT_EQ(bar.GetColorSet()[7], 0x00FF00u);
  EXPECT_EQ(bar.GetColorSet()[2], 0x00C000u);
}

}  // namespace
