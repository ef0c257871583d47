// The figure information: the colour a figure shows and its texts, the
// hand-over of a pick to the 2D application and the answering command that
// shows the answer, and the ways it fails.
#include "tools/fig_info_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/color_palette.h"
#include "platform/messages.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/parts/drawing_network_support.h"
#include "tools/tool_link.h"

namespace {

using drawingtest::DrawingFixture;

// The link to the 2D application is replaced by functions that read and write the fixture's
// members, so a test can switch the link or the receiver off and see exactly what would have been
// sent.
class FigInfoTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    // The pending pick lives outside any command object, because one command sets it and a later
    // one reads it. It is therefore reset before and after each test, or one test's pick would
    // reach the next.
    GetPendingFigInfo() = PendingFigInfo{};
    ToolLink link;
    link.send = [this](const std::string& target, const std::string& text) {
      sent_.push_back(target + " " + text);
      return answers_;
    };
    link.canReceive = [this] { return canReceive_; };
    link.linked = [this] { return linked_; };
    SetToolLink(link);
    // The drawing number 12 is the first number of each request, as in "12,42".
    db_.SetDrawingInfo(12, "/plans/a.dwg", "a.dwg", {});
  }
  void TearDown() override {
    // The installed functions point into this fixture, so they must be gone before it is
    // destroyed.
    SetToolLink({});
    GetPendingFigInfo() = PendingFigInfo{};
    DrawingFixture::TearDown();
  }

  // A cylinder solid whose packed face colour, own 16-bit colour and
  // `color` subrecord are the given numbers (0: none).
  Index* Figure(int packed, int own, int colour, int classNo = 59) {
    Index* e = Make(classNo);
    SCircle2 c{};
    c.head.col = static_cast<uint16_t>(own);
    // The packed colour sits above the low five bits of the word: colour 5 is stored as 5 * 32 =
    // 160.
    c.s[0].head.sur = static_cast<uint32_t>(packed) << 5;
    EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&c}), 0);
    // For 0 the subrecord is left out, not stored with the value 0, so the search has to go on to
    // the layer.
    if (colour) {
      const int32_t value = colour;
      EXPECT_EQ(AddSubrecords(e, kKindColor, {&value}), 0);
    }
    return e;
  }
  // A duct on its route, the route linked to the element.
  EntityId Duct(uint64_t element) {
    Index* route = Make(kClassRoute);
    Index* duct = Make(kClassDuct);
    const EntityId routeId = Id(route);
    EXPECT_EQ(AddSubrecords(duct, kKindIno, {&routeId}), 0);
    // The element is linked to the route and not to the duct, so a pick of the duct finds its
    // element only by following the duct's reference to the route.
    db_.AddEntityLink(element, routeId);
    return Id(duct);
  }
  // Returns what the command step returns: 1 while the command goes on, 0 when it ends.
  int Pick(UCmd_T_FigInfo& command, EntityId entity) {
    command.SetPickedEntity(entity);
    return command.Execute(0);
  }

  std::vector<std::string> sent_;
  bool answers_ = true;
  bool canReceive_ = true;
  bool linked_ = true;
};

TEST_F(FigInfoTest, TheColourFallsBackFromThePackedFaceToTheLayer) {
  // The last fallback, reached only when the face, the figure and its subrecord all give 0.
  db_.SetLayerColor(1, 9);
  Index* painted = Figure(5, 6, 7);
  // A temporary colour of type 2 is paint and wins over everything. Type 3 below is the highlight
  // and is passed over, so that figure still answers 5.
  AddTempColor(painted, 2, 11);
  Index* highlighted = Figure(5, 6, 7);
  AddTempColor(highlighted, 3, 281);
  Index* noSolid = Make(59);
  const struct {
    const char* name;
    const Index* figure;
    int number;
    bool painted;
    bool found;
  } cases[] = {
      {"packed face colour", Figure(5, 6, 7), 5, false, true},
      {"its own 16-bit colour", Figure(0, 6, 7), 6, false, true},
      {"the color subrecord", Figure(0, 0, 7), 7, false, true},
      {"the layer colour", Figure(0, 0, 0), 9, false, true},
      {"the colour change's paint", painted, 11, true, true},
      {"a highlight shows the shading colour", highlighted, 5, false, true},
      {"no geometric record: none", noSolid, -1, false, false},
  };
  for (const auto& c : cases) {
    // Both outputs start with values the failing case must not leave behind, so the test shows
    // that they are written even when no colour is found.
    uint32_t colour = 1;
    bool isPaint = true;
    EXPECT_EQ(GetFigureColour(db_, c.figure, &colour, &isPaint), c.found) << c.name;
    EXPECT_EQ(colour, c.number < 0 ? 0u : ColorPalette::GetRenderColor(c.number)) << c.name;
    EXPECT_EQ(isPaint, c.painted) << c.name;
  }
  // Red is the lowest byte: 0x030201 reads as (1,2,3).
  EXPECT_EQ(SjisToUtf8(FigInfoColourText(0x0000FF, true)), "3Dペイント色(255,0,0)");
  EXPECT_EQ(SjisToUtf8(FigInfoColourText(0x030201, false)), "3D表示設定色(1,2,3)");
  // The element number needs more than 32 bits, so a narrower type on the way would cut it.
  EXPECT_EQ(FormatFigInfoRequest(12, 1234567890123ull), "12,1234567890123");
}

TEST_F(FigInfoTest, APickIsHandedOverAndTheAnsweringCommandShowsTheAnswer) {
  db_.SetLayerName(1, "pipes");
  const EntityId duct = Duct(42);
  StoreAll();
  RecordingMessages messages;
  {
    UCmd_T_FigInfo command;
    ASSERT_EQ(command.Begin(false), 1);
    ASSERT_NE(command.GetBar(), nullptr);
    EXPECT_EQ(command.GetBar()->m_nEmpty, 1);  // nothing pending: an empty bar
    ASSERT_EQ(Pick(command, duct), 1);
    // The request names the element 42 from the link, not the number of the picked duct.
    EXPECT_EQ(sent_, std::vector<std::string>{"APP_VAMO_2D:FIGINFO 12,42"});
    EXPECT_EQ(messages.MessageBarUtf8().size(), 1u);
    command.End(true);
  }
  // The highlight waits for the answer.
  EXPECT_EQ(GetPendingFigInfo().element, 42u);
  EXPECT_EQ(StoredTempColors(duct), (std::vector<std::pair<int32_t, int32_t>>{{3, 281}}));

  db_.SetFigInfoText("size 100A ERROR: none");  // "ERROR:" not first: information
  {
    UCmd_T_FigInfo answering;
    ASSERT_EQ(answering.Begin(false), 1);
    ASSERT_NE(answering.GetBar(), nullptr);
    EXPECT_EQ(answering.GetBar()->m_nEmpty, 0);
    EXPECT_EQ(answering.GetBar()->m_strAnswer, "size 100A ERROR: none");
    EXPECT_EQ(answering.GetBar()->m_strLayer, "pipes");
    // rfind from position 0 tests only the start of the text, which leaves the colour's numbers
    // open.
    EXPECT_EQ(SjisToUtf8(answering.GetBar()->m_strColour).rfind("3D表示設定色(", 0), 0u);
    answering.End(true);
  }
  EXPECT_TRUE(StoredTempColors(duct).empty());
  EXPECT_EQ(GetPendingFigInfo().element, 0u);
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(FigInfoTest, AnErrorAnswerIsAWarningAndPutsTheHighlightBack) {
  const EntityId duct = Duct(43);
  StoreAll();
  RecordingMessages messages;
  // The second answer is the bare prefix. It still counts as an error and opens a box, with an
  // empty text.
  for (const char* answer : {"ERROR:no such figure", "ERROR:"}) {
    SCOPED_TRACE(answer);
    {
      UCmd_T_FigInfo command;
      ASSERT_EQ(command.Begin(false), 1);
      ASSERT_EQ(Pick(command, duct), 1);
      command.End(true);
    }
    db_.SetFigInfoText(answer);
    // The pick may have left messages of its own, and the count below is meant for the answering
    // command alone.
    messages.Clear();
    UCmd_T_FigInfo answering;
    ASSERT_EQ(answering.Begin(false), 1);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    // "ERROR:" has six characters, so the box shows "no such figure" without the prefix.
    EXPECT_EQ(messages.Boxes()[0].text, std::string(answer).substr(6));
    EXPECT_EQ(answering.GetBar()->m_nEmpty, 1);
    // The highlight is gone before End is called, and the next round picks the same duct again.
    EXPECT_TRUE(StoredTempColors(duct).empty());
    EXPECT_EQ(GetPendingFigInfo().element, 0u);
  }
}

TEST_F(FigInfoTest, WithoutTheLinkOrAReceiverOrAnElementNothingIsHandedOver) {
  const EntityId duct = Duct(44);
  Index* lone = Make(59);  // no element
  const EntityId loneId = Id(lone);
  StoreAll();
  RecordingMessages messages;
  {
    // Without the link the pick returns 1 and the command stays active. The highlight stays too,
    // until End removes it because no answer is awaited.
    linked_ = false;
    UCmd_T_FigInfo command;
    ASSERT_EQ(command.Begin(false), 1);
    EXPECT_EQ(Pick(command, duct), 1);  // says it cannot and waits on
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(StoredTempColors(duct), (std::vector<std::pair<int32_t, int32_t>>{{3, 281}}));
    command.End(true);
    EXPECT_TRUE(StoredTempColors(duct).empty());
  }
  linked_ = true;
  // The link is up but the other side can't receive, so the command ends with 0 and nothing stays
  // pending.
  canReceive_ = false;
  messages.Clear();
  {
    UCmd_T_FigInfo command;
    ASSERT_EQ(command.Begin(false), 1);
    EXPECT_EQ(Pick(command, duct), 0);
    EXPECT_TRUE(sent_.empty());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    command.End(true);
    EXPECT_TRUE(StoredTempColors(duct).empty());
    EXPECT_EQ(GetPendingFigInfo().element, 0u);
  }
  canReceive_ = true;
  messages.Clear();
  UCmd_T_FigInfo command;
  ASSERT_EQ(command.Begin(false), 1);
  // This figure has no linked element, so there is no number to send, and the command ends after
  // one box.
  EXPECT_EQ(Pick(command, loneId), 0);
  EXPECT_EQ(messages.Boxes().size(), 1u);
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
