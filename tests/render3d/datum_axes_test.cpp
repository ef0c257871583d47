// The graduated datum axes: marks, labels and the coordinate label of the
// three figure kinds, and the lists they go to.
#include "render3d/datum_axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/recording_messages.h"
#include "render3d/layer_reset.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

constexpr uint32_t kColours[kDatumColourCount] = {11, 12, 21, 22, 31, 32, 41, 42};
constexpr Point3d kX{1, 0, 0};
constexpr Point3d kY{0, 1, 0};

class DatumAxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    messages_ = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    messages_.reset();
    ResetRender3dLayer();
  }

  static std::vector<const DatumPiece*> OfKind(const std::vector<DatumPiece>& pieces, DatumPiece::Kind kind) {
    std::vector<const DatumPiece*> out;
    for (const DatumPiece& p : pieces) {
      if (p.kind == kind) out.push_back(&p);
    }
    return out;
  }

  // How often each label text occurs.
  static std::map<std::string, int> LabelTexts(const std::vector<DatumPiece>& pieces) {
    std::map<std::string, int> texts;
    for (const DatumPiece* p : OfKind(pieces, DatumPiece::Kind::kLabel)) ++texts[p->text];
    return texts;
  }

  static bool IsAt(const Point3d& p, const Point3d& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(DatumAxesTest, HalfAxesHaveMarksAtTheOriginAndNoLabels) {
  const Point3d origin{100, 200, 300};
  const std::vector<DatumPiece> pieces = LayOutDatumAxes(origin, kX, kY, kColours, kDatumHalfAxes);
  EXPECT_TRUE(OfKind(pieces, DatumPiece::Kind::kLabel).empty());
  EXPECT_TRUE(OfKind(pieces, DatumPiece::Kind::kCoordinateLabel).empty());
  // Per axis: the half-axis and two mark lines at each of the 101 positions.
  EXPECT_EQ(pieces.size(), 3u * (1 + 101 * 2));
  int marksAtOrigin = 0;
  for (const DatumPiece& p : pieces) {
    if (IsAt(p.from, origin) && !IsAt(p.to, {origin.x + 10000, origin.y, origin.z})) ++marksAtOrigin;
    // Nothing on the negative side of any axis.
    EXPECT_GE(p.from.x, origin.x);
    EXPECT_GE(p.from.y, origin.y);
  }
  EXPECT_GE(marksAtOrigin, 6);
  // The first axis runs from the origin along d1.
  EXPECT_TRUE(IsAt(pieces[0].from, origin));
  EXPECT_TRUE(IsAt(pieces[0].to, {10100, 200, 300}));
}

TEST_F(DatumAxesTest, ThreeAxesLabelEveryThousandOnBothSides) {
  const std::vector<DatumPiece> pieces = LayOutDatumAxes({0, 0, 0}, kX, kY, kColours, kDatumThreeAxes);
  const std::map<std::string, int> texts = LabelTexts(pieces);
  EXPECT_EQ(texts.size(), 20u);
  for (int distance = 1000; distance <= 10000; distance += 1000) {
    // Two labels (one beside each mark line) on each of the three axes.
    EXPECT_EQ(texts.count(std::to_string(distance)) ? texts.at(std::to_string(distance)) : 0, 6) << distance;
    EXPECT_EQ(texts.count("-" + std::to_string(distance)) ? texts.at("-" + std::to_string(distance)) : 0, 6)
        << distance;
  }
  EXPECT_EQ(texts.count("0"), 0u) << "no mark at the origin";
  // The labels at 5 000 and 10 000 take the fifth-label colour.
  for (const DatumPiece* p : OfKind(pieces, DatumPiece::Kind::kLabel)) {
    const bool fifth = p->text == "5000" || p->text == "10000" || p->text == "-5000" || p->text == "-10000";
    EXPECT_EQ(p->colour, fifth ? 41u : 42u) << p->text;
  }
  // Per axis: the axis, 2 x 100 marks on each side, 2 labels at 10 marks a
  // side; the first axis adds the coordinate label and its leader.
  EXPECT_EQ(pieces.size(), 3u * (1 + 400 + 40) + 2);
}

TEST_F(DatumAxesTest, MarkLengthsAndColours) {
  const std::vector<DatumPiece> pieces = LayOutDatumAxes({0, 0, 0}, kX, kY, kColours, kDatumHalfAxes);
  // The first axis (along x, marks along z and y): its marks at 100, 500
  // and 1000 on the positive side.
  struct Case {
    double at;
    double length;
    uint32_t colour;
  };
  for (const Case& c : {Case{100, 200, 12}, Case{500, 250, 11}, Case{1000, 350, 11}}) {
    const auto found = std::find_if(pieces.begin(), pieces.end(), [&c](const DatumPiece& p) {
      return p.kind == DatumPiece::Kind::kLine && p.from.x == c.at && p.from.y == 0 && p.from.z == 0 && p.to.x == c.at;
    });
    ASSERT_NE(found, pieces.end()) << c.at;
    const double length = std::abs(found->to.y - found->from.y) + std::abs(found->to.z - found->from.z);
    EXPECT_EQ(length, c.length) << c.at;
    EXPECT_EQ(found->colour, c.colour) << c.at;
  }
}

TEST_F(DatumAxesTest, OneAxisLabelsOnlyItsPositiveSide) {
  const std::vector<DatumPiece> pieces = LayOutDatumAxes({0, 0, 0}, kX, kY, kColours, kDatumOneAxis);
  const std::map<std::string, int> texts = LabelTexts(pieces);
  for (const auto& [text, count] : texts) {
    EXPECT_NE(text[0], '-') << text;
    EXPECT_EQ(count, 2) << text;
  }
  EXPECT_EQ(texts.count("0"), 1u);
  EXPECT_EQ(texts.count("10000"), 1u);
  // Its marks face up (+z) and towards the viewer (-y).
  for (const DatumPiece* p : OfKind(pieces, DatumPiece::Kind::kLine)) {
    if (p->to.z - p->from.z == 144) continue;  // the coordinate label's leader
    EXPECT_LE(p->to.y - p->from.y, 0);
    EXPECT_GE(p->to.z - p->from.z, 0);
  }
}

TEST_F(DatumAxesTest, CoordinateLabelShowsTheRoundedOrigin) {
  const std::vector<DatumPiece> pieces = LayOutDatumAxes({1234.4, -20, 0}, kX, kY, kColours, kDatumThreeAxes);
  const std::vector<const DatumPiece*> labels = OfKind(pieces, DatumPiece::Kind::kCoordinateLabel);
  ASSERT_EQ(labels.size(), 1u);
  const DatumPiece& label = *labels[0];
  EXPECT_TRUE(IsAt(label.position, {1234.4 + 144, -20 + 144, 144}));
  ASSERT_EQ(label.strings.size(), 4u);
  // Overlaid, the strings read "(1234,-20,0)"; each character in its colour.
  const std::string expected = "(1234,-20,0)";
  std::string shown(expected.size(), ' ');
  std::vector<uint32_t> colours(expected.size(), 0);
  for (const auto& [text, colour] : label.strings) {
    ASSERT_LE(text.size(), expected.size()) << text;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      EXPECT_EQ(shown[i], ' ') << "overlap at " << i;
      shown[i] = text[i];
      colours[i] = colour;
    }
  }
  EXPECT_EQ(shown, expected);
  const std::vector<uint32_t> expectedColours = {42, 12, 12, 12, 12, 42, 22, 22, 22, 42, 32, 42};
  EXPECT_EQ(colours, expectedColours);
  // The leader follows the holder, from the origin to the label.
  const auto holder = std::find_if(pieces.begin(), pieces.end(),
                                   [](const DatumPiece& p) { return p.kind == DatumPiece::Kind::kCoordinateLabel; });
  ASSERT_NE(holder + 1, pieces.end());
  EXPECT_TRUE(IsAt((holder + 1)->from, {1234.4, -20, 0}));
  EXPECT_TRUE(IsAt((holder + 1)->to, label.position));
}

TEST_F(DatumAxesTest, FiguresReplaceTheirOwnList) {
  Database db;
  BuildDatumAxes(db, {0, 0, 0}, kX, kY, kColours, kDatumThreeAxes);
  const size_t tools = ShadingListEntities(db, ShadingList::kTool).size();
  EXPECT_GT(tools, 1300u);
  EXPECT_LE(tools, 1325u);
  EXPECT_TRUE(ShadingListEntities(db, ShadingList::kSection).empty());

  BuildDatumAxes(db, {0, 0, 0}, kX, kY, kColours, kDatumHalfAxes);
  EXPECT_EQ(ShadingListEntities(db, ShadingList::kSection).size(), 3u * (1 + 101 * 2));
  EXPECT_EQ(ShadingListEntities(db, ShadingList::kTool).size(), tools) << "the tool figure stays";

  BuildDatumAxes(db, {0, 0, 0}, kX, kY, kColours, kDatumOneAxis);
  EXPECT_LT(ShadingListEntities(db, ShadingList::kTool).size(), tools) << "replaced, not added to";
}

}  // namespace
