// The clipping command without windows: the scene box and the floor list it
// starts from, the limit of 32 planes, floor clips, the box's grow and
// shrink, the sense of a reversed plane's moves, and the records it takes
// from and leaves in the drawing.
#include "app/clipping_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_state.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ClipSceneBoxSizeTest, IsOnePointTwoTimesTheLargestExtentCountingXAsAtLeast500) {
  struct Case {
    float minimum[3];
    float maximum[3];
    double size;
  };
  const Case cases[] = {
      {{0, 0, 0}, {100, 200, 300}, 600},        // every extent under 500
      {{0, 0, 0}, {0, 0, 0}, 600},              // no scene
      {{-10, -1000, 0}, {10, 1000, 50}, 2400},  // 2000 long in y
      {{0, 0, -3000}, {700, 100, 0}, 3600},     // z the longest
      {{-400, 0, 0}, {400, 100, 100}, 960},     // x above 500
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClipSceneBoxSize(c.minimum, c.maximum), c.size);
}

TEST(ClipFloorListTest, HighestFirstWithoutNamelessSheetsOrSecondEntriesOfOneHeight) {
  const std::vector<SheetMapEntry> sheets = {
      {"a", "1F", 0.0, 0},  {"b", "2F", 4000.0, 1}, {"c", "2F-b", 4000.0, 2},
      {"d", "", 8000.0, 3}, {"e", "3F", 8000.0, 4}, {"f", "B1", -3500.0, 5},
  };
  const std::vector<FloorInfo> floors = ClipFloorList(sheets);
  ASSERT_EQ(floors.size(), 4u);
  // The nameless sheet at 8000 does not hide 3F at the same height.
  EXPECT_EQ(floors[0].name, "3F");
  EXPECT_EQ(floors[0].height, 8000.0);
  EXPECT_EQ(floors[1].name, "2F");
  EXPECT_EQ(floors[2].name, "1F");
  EXPECT_EQ(floors[3].name, "B1");
  EXPECT_EQ(floors[3].height, -3500.0);
}

class ClippingCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    // The warnings are compared in English.
    SetEngMode(1);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override { ResetProcessState(); }

  // A command begun on the drawing, as the manager begins it.
  void Begin(UCmd_T_Clipping& command) {
    command.SetDatabase(&db_);
    ASSERT_EQ(command.Begin(false), 1);
  }
  void Press(UCmd_T_Clipping& command, int action) {
    command.Bar()->m_nAction = action;
    EXPECT_EQ(command.BarAction(0, 0), 1);
    EXPECT_EQ(command.Bar()->m_nAction, kClipActionPick) << "every bar action leaves the pick action";
  }
  size_t Warnings(const std::string& text) const {
    size_t n = 0;
    for (const std::string& box : messages_.BoxTextsUtf8())
      if (box.find(text) != std::string::npos) ++n;
    return n;
  }

  RecordingMessages messages_;
  TempFolder folder_;
  Database db_;
};

TEST_F(ClippingCommandTest, AFloorClipAddsTheUpperPlaneAndRefusesTheLowerWhenOnlyOnePlaceIsLeft) {
  db_.SetNameMapText("2F", {"2F", "2F", 4000.0, 0});
  db_.SetNameMapText("1F", {"1F", "1F", 0.0, 1});
  UCmd_T_Clipping command;
  Begin(command);
  ASSERT_EQ(command.Bar()->m_floors.size(), 2u);
  // The lowest floor is chosen first; the floor above it bounds the clip.
  double a = 0, b = 0;
  ASSERT_TRUE(command.Bar()->GetFloorHeight(&a, &b));
  EXPECT_EQ(a, 4000.0);
  EXPECT_EQ(b, 0.0);
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(command.AddClip(ClipVectorData{}));
  command.Bar()->m_bClipState = true;
  Press(command, kClipActionFloor);
  ASSERT_EQ(command.UserRecords().size(), 32u);
  const ClipVectorData& upper = command.UserRecords().back();
  // Model height 4000 is z -4000 in the 3D window; the plane keeps what lies
  // below it.
  EXPECT_EQ(upper.origin.z, -4000.0);
  EXPECT_EQ(upper.normal.z, 1.0);
  EXPECT_EQ(upper.colour, kClipActiveColour);
  EXPECT_EQ(upper.enabled, 1);
  EXPECT_EQ(upper.width, command.SceneBoxSize());
  EXPECT_EQ(Warnings("The number of clipping surfaces has exceeded the limit."), 1u);
  EXPECT_FALSE(command.Bar()->m_bClipState) << "reported off";
}

TEST_F(ClippingCommandTest, AFloorClipAtTheHighestFloorAddsOnlyTheLowerPlane) {
  db_.SetNameMapText("2F", {"2F", "2F", 4000.0, 0});
  db_.SetNameMapText("1F", {"1F", "1F", 0.0, 1});
  UCmd_T_Clipping command;
  Begin(command);
  command.Bar()->m_nFloor = 0;  // 2F: nothing above it
  Press(command, kClipActionFloor);
  ASSERT_EQ(command.UserRecords().size(), 1u);
  EXPECT_EQ(command.UserRecords()[0].origin.z, -4000.0);
  EXPECT_EQ(command.UserRecords()[0].normal.z, -1.0);
  // Without a 3D window nothing is clipped.
  EXPECT_FALSE(command.Bar()->m_bClipState);
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty());
}

TEST_F(ClippingCommandTest, AFloorClipWithoutFloorsAddsNothing) {
  UCmd_T_Clipping command;
  Begin(command);
  Press(command, kClipActionFloor);
  EXPECT_TRUE(command.UserRecords().empty());
}

// A box of edge 1000 around the origin, as a pick in box mode leaves it.
void PlaceBox(UCmd_T_Clipping& command) {
  for (size_t i = 0; i < 6; ++i) {
    ClipVectorData& face = command.BoxFaces()[i];
    face.origin = {0, 0, 0};
    face.offset = -500;
    face.enabled = 1;
  }
}

TEST_F(ClippingCommandTest, TheBoxShrinksOnlyWhileItsFacesStayApart) {
  UCmd_T_Clipping command;
  Begin(command);
  Press(command, kClipActionBoxMode);
  EXPECT_EQ(command.BoxMode(), 1);
  EXPECT_EQ(command.Bar()->m_nMode, 1);
  PlaceBox(command);
  command.Bar()->m_nDirection = 1;  // X
  command.Bar()->m_dDistance[1] = 500;
  Press(command, kClipActionDecrease);
  EXPECT_EQ(Warnings("Cannot create a clipping area by the specified decreasing value."), 1u);
  EXPECT_EQ(command.BoxFaces()[0].offset, -500.0);

  command.Bar()->m_dDistance[1] = 499;
  Press(command, kClipActionDecrease);
  EXPECT_EQ(Warnings("Cannot create a clipping area by the specified decreasing value."), 1u);
  EXPECT_EQ(command.BoxFaces()[0].offset, -1.0);
  EXPECT_EQ(command.BoxFaces()[1].offset, -1.0);
  EXPECT_EQ(command.BoxFaces()[2].offset, -500.0) << "Y was not chosen";
  // The faces' markers follow: X faces sz by sy, Y faces sz by sx, Z faces
  // sx by sy.
  EXPECT_EQ(command.BoxFaces()[0].width, 1000.0);
  EXPECT_EQ(command.BoxFaces()[0].height, 1000.0);
  EXPECT_EQ(command.BoxFaces()[2].height, 2.0);
  EXPECT_EQ(command.BoxFaces()[4].width, 2.0);

  // Growing moves both faces of each chosen axis out.
  command.Bar()->m_nDirection = 1 | 4;
  command.Bar()->m_dDistance[1] = 100;
  Press(command, kClipActionIncrease);
  EXPECT_EQ(command.BoxFaces()[0].offset, -101.0);
  EXPECT_EQ(command.BoxFaces()[5].offset, -600.0);
  EXPECT_EQ(command.BoxFaces()[3].offset, -500.0);
}

TEST_F(ClippingCommandTest, AReversedPlaneMovesTheOtherWay) {
  UCmd_T_Clipping command;
  Begin(command);
  ClipVectorData plain, reversed;
  reversed.reversed = 1;
  ASSERT_TRUE(command.AddClip(plain));
  ASSERT_TRUE(command.AddClip(reversed));
  command.Bar()->m_dDistance[0] = 25;
  struct Case {
    int selected;
    int action;
    double plainOffset;
    double reversedOffset;
  };
  const Case cases[] = {
      {0, kClipActionIncrease, -25, 0}, {1, kClipActionIncrease, -25, 25}, {1, kClipActionDecrease, -25, 0},
      {0, kClipActionDecrease, 0, 0},   {-1, kClipActionIncrease, 0, 0},  // nothing chosen: nothing moves
  };
  for (const Case& c : cases) {
    command.Bar()->m_nSelected = c.selected;
    Press(command, c.action);
    EXPECT_EQ(command.UserRecords()[0].offset, c.plainOffset) << c.selected << " " << c.action;
    EXPECT_EQ(command.UserRecords()[1].offset, c.reversedOffset) << c.selected << " " << c.action;
  }
}

TEST_F(ClippingCommandTest, TheRecordsComeFromTheDrawingAndGoBackWithTheBoxFacesFirst) {
  std::vector<ClipVectorData>& stored = db_.Shading().clipRecords;
  for (int i = 0; i < 8; ++i) {
    ClipVectorData r;
    r.offset = i;
    r.enabled = 1;
    stored.push_back(r);
  }
  UCmd_T_Clipping command;
  Begin(command);
  ASSERT_EQ(command.UserRecords().size(), 2u) << "the records after the sixth are the user's";
  EXPECT_EQ(command.UserRecords()[0].offset, 6.0);
  EXPECT_EQ(command.BoxFaces()[5].offset, 5.0);
  // The box faces are coloured by the chosen axes (all at first).
  EXPECT_EQ(command.BoxFaces()[0].colour, kClipActiveColour);
  command.SetActiveFaces(2);
  EXPECT_EQ(command.BoxFaces()[0].colour, kClipInactiveColour);
  EXPECT_EQ(command.BoxFaces()[2].colour, kClipActiveColour);
  EXPECT_EQ(command.BoxFaces()[3].colour, kClipActiveColour);
  EXPECT_EQ(command.BoxFaces()[4].colour, kClipInactiveColour);

  ASSERT_TRUE(command.AddClip(ClipVectorData{}));
  command.SelectClip(1);
  EXPECT_EQ(command.UserRecords()[0].selected, 0);
  EXPECT_EQ(command.UserRecords()[1].selected, 1);
  EXPECT_EQ(command.End(false), 1);
  ASSERT_EQ(stored.size(), 9u);
  EXPECT_EQ(stored[0].colour, kClipInactiveColour);
  EXPECT_EQ(stored[6].offset, 6.0);
  EXPECT_EQ(stored[8].offset, 0.0);
}

TEST_F(ClippingCommandTest, APickTakesTheHitInWindowCoordinatesFacingAwayFromTheViewer) {
  UCmd_T_Clipping command;
  Begin(command);
  // The top of a figure at model height 250, seen from above: the 3D window
  // hands the hit and the face's normal (towards the viewer) in model
  // coordinates.
  const double hit[3] = {100, 200, 250};
  const double normal[3] = {0, 0, 1};
  EXPECT_EQ(command.OnPick3DEx(9, hit, normal), 1);
  EXPECT_EQ(command.PickPoint().x, 100.0);
  EXPECT_EQ(command.PickPoint().z, -250.0);
  // Downwards in the model is +z in the window: away from the viewer.
  EXPECT_EQ(command.PickNormal().z, 1.0);
  EXPECT_EQ(command.PickNormal().x, 0.0);
}

TEST_F(ClippingCommandTest, APickWithoutAFigureOrOfAFigureOutsideTheStoreAddsNoPlane) {
  UCmd_T_Clipping command;
  Begin(command);
  EXPECT_EQ(command.Execute(0), 1);
  EXPECT_TRUE(command.UserRecords().empty());
  db_.PushCurrent(nullptr);
  command.SetPick(12345, {1, 2, 3}, {0, 0, 1});
  EXPECT_EQ(command.Execute(0), 1);
  db_.PopCurrent();
  EXPECT_TRUE(command.UserRecords().empty());
  EXPECT_EQ(Warnings("You cannot specify this figure."), 1u);
}

}  // namespace
