// Electrical figures through the converter: the dispatch by figure kind,
// equipment built as a component (body, box part head, folded views) or
// kept as drawn with its log line and count, the part-list key of an
// equipment code, texts raised to the level of a level figure, and the
// fill colours, counters and closing messages of one conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert/electric_converter.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/arch_test_support.h"

namespace {

using archtest::Entities;

// The figure kind decides what ConvertElectric does with a figure. These three are handled by
// their electrical attribute, while a figure of some other kind, such as 20490 below, has its
// drawing kept and is counted in m_keptAs2D.
constexpr int kEquipmentFigure = 20481;
constexpr int kElectricConversionCableWayFigure = 20482;
constexpr int kLevelFigure = 20483;

// Makes a bare figure: no primitives, no children and no attribute, so each test adds just what
// its case needs. The element number matters later, because it is the value FindEntityLink returns
// for the entities made from the figure.
std::unique_ptr<OTEntityProperty> ElectricConversionFigure(int kind, uint64_t element) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kind;
  figure->category = 5;
  figure->elementNumber = element;
  return figure;
}

// The line stands for the figure's drawing. Tests look for an entity of class kClassLine to tell
// whether the drawing was kept, folded behind a component or dropped.
void AddLine(OTEntityProperty* figure, const FPoint& a, const FPoint& b) {
  auto line = std::make_unique<OTPrimLineProperty>();
  line->start = a;
  line->end = b;
  line->layer = 223;
  line->color = 0xFF00FF;
  figure->primitives.push_back(std::move(line));
}

// The figure owns the text; the returned pointer is for reading it back after the conversion and
// is valid as long as the figure lives. All four corners get the same z, so a raise shows on each
// of them.
OTPrimTextProperty* AddText(OTEntityProperty* figure, double z) {
  auto text = std::make_unique<OTPrimTextProperty>();
  text->corners[0] = FPoint(0, 0, z);
  text->corners[1] = FPoint(480, 0, z);
  text->corners[2] = FPoint(480, 200, z);
  text->corners[3] = FPoint(0, 200, z);
  text->text = "E19";
  text->height = 200;
  text->width = 160;
  text->layer = 222;
  text->color = 0xFF00FF;
  // Taken before the move, since `text` is null afterwards. Moving the unique_ptr into the vector
  // does not move the text object itself.
  OTPrimTextProperty* kept = text.get();
  figure->primitives.push_back(std::move(text));
  return kept;
}

// An equipment figure drawn as a small square on the plan, insertion point
// `p0`, X along the plan's x, up along z.
std::unique_ptr<OTEntityProperty> EquipmentFigure(uint64_t element, int kind, int shape, int width, int depth,
                                                  int height, const FPoint& p0, const std::string& code,
                                                  size_t pointCount = 4) {
  auto figure = ElectricConversionFigure(kEquipmentFigure, element);
  AddLine(figure.get(), p0 + FPoint(-50, 0), p0 + FPoint(50, 0));
  auto attribute = std::make_unique<ElecEquipmentAttribute>();
  attribute->equipmentKind = kind;
  attribute->shape = shape;
  attribute->width = width;
  attribute->depth = depth;
  attribute->height = height;
  attribute->lineColor = 0xFF00FF;
  attribute->code = code;
  attribute->name = "EQ";
  // The insertion point comes first, then one point a unit away along x, y and z. The converter
  // has to get the directions from the differences to the first point, so their order matters.
  const FPointArray points = {p0, p0 + FPoint(1, 0, 0), p0 + FPoint(0, 1, 0), p0 + FPoint(0, 0, 1)};
  // Cuts the list to the first `pointCount` points to build incomplete equipment; the minimum
  // keeps the end iterator inside the four points. No points at all and three points are different
  // cases: the first yields nothing, the second is logged and kept as drawn.
  attribute->points.assign(points.begin(), points.begin() + static_cast<long>(std::min(pointCount, points.size())));
  figure->attributes.push_back(std::move(attribute));
  return figure;
}

// A failed read is recorded as a test failure and gives class 0, so the caller goes on and
// compares against 0.
int32_t ClassOf(const Index* e) {
  int32_t classNo = 0;
  EXPECT_EQ(GetEntityClass(e, &classNo), 0);
  return classNo;
}

class ElectricConversionTest : public archtest::ArchConverterFixture {
 protected:
  // The colours are loaded here for the whole fixture, which is why the settings test can compare
  // the values 174 and 171 before it calls LoadElectricColors itself.
  void PrepareConverter() override { converter_->Electric().LoadElectricColors(); }
  int ConvertElectric(OTEntityProperty* figure) { return converter_->Electric().ConvertElectric(figure); }
  // The first entity of the class in the result chain, or null.
  Index* FindClass(int32_t classNo) const {
    for (Index* e : Result()) {
      if (ClassOf(e) == classNo) return e;
    }
    return nullptr;
  }
};

// ---------------------------------------------------------------------------
// Dispatch, colours and counters.

TEST_F(ElectricConversionTest, OtherKindsStayAsDrawnAndFiguresWithoutAttributeYieldNothing) {
  auto other = ElectricConversionFigure(20490, 1);
  AddLine(other.get(), FPoint(0, 0), FPoint(100, 0));
  // The count is read first so that the check is on the increase by one and not on a starting
  // value.
  const int keptBefore = converter_->Context().m_keptAs2D;
  EXPECT_EQ(ConvertElectric(other.get()), 1);
  EXPECT_EQ(converter_->Context().m_keptAs2D, keptBefore + 1);
  ASSERT_EQ(Result().size(), 1u);

  // Both figures have a line to draw but no attribute. The call still returns 1, so the return
  // value does not tell whether anything was made; the result chain does.
  for (const int kind : {kEquipmentFigure, kLevelFigure}) {
    auto bare = ElectricConversionFigure(kind, 2);
    AddLine(bare.get(), FPoint(0, 0), FPoint(100, 0));
    EXPECT_EQ(ConvertElectric(bare.get()), 1);
  }
  // With no points at all the equipment is passed over silently: no entity, no log line and no
  // count, unlike equipment with three points.
  auto pointless = EquipmentFigure(3, 4, 1, 70, 40, 80, FPoint(), "C1", 0);
  EXPECT_EQ(ConvertElectric(pointless.get()), 1);
  // The chain is not cleared between calls, so the one entity left is the line of the first
  // figure.
  EXPECT_EQ(Result().size(), 1u) << "nothing more";
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  EXPECT_EQ(converter_->Context().m_elecUnconvertible + converter_->Context().m_elecUndefinedWays, 0);
}

TEST_F(ElectricConversionTest, ColoursComeFromTheSettingsAndTheCountersStartAtZero) {
  EXPECT_EQ(converter_->Context().m_elecPartFillColor, 174);
  EXPECT_EQ(converter_->Context().m_elecEquipFillColor, 171);
  // Set to values other than zero so that the zeros below must come from LoadElectricColors.
  // Loading the colours therefore has to come before the figures of a conversion, or it would wipe
  // their counts.
  converter_->Context().m_elecUndefinedWays = 3;
  converter_->Context().m_elecUnconvertible = 4;
  SetIniInt("CGFillColorElBuhin", 40);
  SetIniInt("CGFillColorKikiEtc", 41);
  converter_->Electric().LoadElectricColors();
  EXPECT_EQ(converter_->Context().m_elecPartFillColor, 40);
  EXPECT_EQ(converter_->Context().m_elecEquipFillColor, 41);
  EXPECT_EQ(converter_->Context().m_elecUndefinedWays, 0);
  EXPECT_EQ(converter_->Context().m_elecUnconvertible, 0);
}

TEST_F(ElectricConversionTest, ReportShowsEachCountAboveZeroOnceInTheLanguageOfTheUserInterface) {
  // Each row gives the two counters, the language and the messages expected in order, undefined
  // figures before unconvertible ones. A counter of 0 adds no message, so the first row expects an
  // empty list.
  const struct {
    int undefined, unconvertible;
    bool english;
    std::vector<std::string> texts;
  } cases[] = {
      {0, 0, true, {}},
      {2,
       0,
       true,
       {"There were 2 undefined figures inside electrical cable duct/trays.The figures will be shown in 2D."}},
      {0,
       1,
       true,
       {"There are 1 figures which could not be converted to 3D inside electrical cable duct/trays."
        "The figures will be shown in 2D."}},
      {3,
       5,
       false,
       {"電気ダクト・ラックに未知の部材が3個ありました。２Ｄ図形として読み込みます。",
        "電気ダクト・ラックに３Ｄ図形に変換できない部材が5個ありました。２Ｄ図形として読み込みます。"}},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each row; otherwise the texts of the earlier rows would still be in the
    // list that is compared.
    messages_ = std::make_unique<RecordingMessages>();
    SetEngMode(c.english ? 1 : 0);
    converter_->Context().m_elecUndefinedWays = c.undefined;
    converter_->Context().m_elecUnconvertible = c.unconvertible;
    converter_->Electric().ReportElectricResult();
    EXPECT_EQ(messages_->FailTextsUtf8(), c.texts);
    EXPECT_EQ(converter_->Context().m_elecUndefinedWays, c.undefined) << "the report does not reset the counters";
  }
}

TEST_F(ElectricConversionTest, TwoUndefinedCableWaysGiveOneMessageAtTheEnd) {
  // Two figures are converted so that the counter reaches 2 while a single message comes out. The
  // list compared at the end holds just that message, which also shows that the conversions
  // themselves reported nothing.
  for (const uint64_t element : {11u, 12u}) {
    auto sleeve = ElectricConversionFigure(kElectricConversionCableWayFigure, element);
    AddLine(sleeve.get(), FPoint(0, 0), FPoint(300, 0));
    auto way = std::make_unique<CableWayAttribute>();
    way->wayKind = 4;  // a sleeve box has no builder
    way->fitting = 1;
    way->width = 300;
    way->height = 100;
    way->points = {FPoint(0, 0, 3000), FPoint(1000, 0, 3000), FPoint(0, 150, 3000), FPoint(0, 0, 3100)};
    sleeve->attributes.push_back(std::move(way));
    EXPECT_EQ(ConvertElectric(sleeve.get()), 1);
  }
  EXPECT_EQ(converter_->Context().m_elecUndefinedWays, 2);
  converter_->Electric().ReportElectricResult();
  EXPECT_EQ(messages_->FailTextsUtf8(),
            std::vector<std::string>{
                "There were 2 undefined figures inside electrical cable duct/trays.The figures will be shown in 2D."});
}

// ---------------------------------------------------------------------------
// Level figures.

TEST_F(ElectricConversionTest, LevelFigureRaisesOnlyItsOwnTextsAndGreysThem) {
  // The same figure is built with the grey flag on and off. The raise to the level happens in both
  // passes; the colour changes in the first one only.
  for (const int grey : {1, 0}) {
    SCOPED_TRACE(grey);
    auto figure = ElectricConversionFigure(kLevelFigure, 21);
    AddLine(figure.get(), FPoint(0, 0), FPoint(1000, 0));
    // This text starts at z 0 and the child's text at z 10, so the two can be told apart
    // afterwards. Both pointers stay valid because the figures are handed over by unique_ptr and
    // the texts stay where they are.
    OTPrimTextProperty* own = AddText(figure.get(), 0);
    auto child = ElectricConversionFigure(kLevelFigure, 0);
    OTPrimTextProperty* childText = AddText(child.get(), 10);
    figure->AddChildEntity(std::move(child));
    auto level = std::make_unique<ElecLevelAttribute>();
    level->level = 2500;
    level->grey = grey;
    figure->attributes.push_back(std::move(level));

    // Each pass starts from an empty chain. The pointer must be reset after the free, or the next
    // conversion and Result() would work on freed entities.
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
    EXPECT_EQ(ConvertElectric(figure.get()), 1);
    // The corners are read from the figure, not from the store: the conversion changes the
    // handed-over text itself, from z 0 to 2500.
    for (const FPoint& p : own->corners) EXPECT_EQ(p.z, 2500.0);
    for (const FPoint& p : childText->corners) EXPECT_EQ(p.z, 10.0);
    EXPECT_EQ(own->color, grey == 1 ? 0x404040u : 0xFF00FFu);
    EXPECT_EQ(childText->color, 0xFF00FFu);
    ASSERT_FALSE(Result().empty());
    EXPECT_NE(db_.FindEntityLink(EntityIdOf(*converter_->Context().m_resultChain)), 0u) << "linked to its element";
  }
}

// ---------------------------------------------------------------------------
// Equipment.

TEST_F(ElectricConversionTest, EquipmentWithTooFewPointsIsLoggedCountedAndKeptAsDrawn) {
  auto figure = EquipmentFigure(5001, 4, 1, 70, 40, 80, FPoint(100, 100, 300), "C1", 3);
  EXPECT_EQ(ConvertElectric(figure.get()), 1);
  // The line holds the element number, an empty field, the category and then the kind's word
  // joined to the name: kind 4 gives "Outlet" and the name is "EQ".
  EXPECT_EQ(converter_->Context().m_logList, std::vector<std::string>{"5001,,Electrical Component,Outlet-EQ"});
  EXPECT_EQ(converter_->Context().m_elecUnconvertible, 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(ClassOf(result[0]), kClassLine);
  // Both start at 0, which differs from the expected 1 and 11, so a read that leaves them alone
  // cannot pass.
  int32_t mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityMode(result[0], &mode, &modeNo), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 11);
}

TEST_F(ElectricConversionTest, LogLinesNameTheKindAndTheFigureWithoutAttribute) {
  const struct {
    int kind;
    bool english;
    const char* line;
  } cases[] = {{1, true, "7,,Electrical Component,Fluorescent Light-EQ"},
               {5, true, "7,,Electrical Component,Panel-EQ"},
               {6, true, "7,,Electrical Component,Others-EQ"},
               {2, false, "7,,電気部品,ダウンライト-EQ"}};
  for (const auto& c : cases) {
    // The language is set before the line is formatted, because the formatter takes it at the time
    // of the call.
    SetEngMode(c.english ? 1 : 0);
    auto figure = EquipmentFigure(7, c.kind, 1, 70, 40, 80, FPoint(), "C1");
    // The log is written in Shift-JIS.
    EXPECT_EQ(SjisToUtf8(converter_->Electric().FormatElecEquipLogLine(figure.get())), c.line);
  }
  // The last row left the language on Japanese. Without an attribute there is neither kind nor
  // name, and the line is shorter, with one comma after the element number.
  SetEngMode(1);
  auto bare = ElectricConversionFigure(kEquipmentFigure, 8);
  EXPECT_EQ(converter_->Electric().FormatElecEquipLogLine(bare.get()), "8,Unknown(Electrical Component)");
}

TEST_F(ElectricConversionTest, CircularDownlightWithAnOpeningGetsACylinderOfTheOpeningAndNoViews) {
  const FPoint p0(1000, 2000, 2700);
  // The size of 400 by 400 by 300 is chosen to differ from the opening of diameter 150 and height
  // 100, so the cylinder's measures show which of the two was used.
  auto figure = EquipmentFigure(31, 2, 2, 400, 400, 300, p0, "DL150");
  auto opening = std::make_unique<RoundBodyAttribute>();
  opening->diameter = 150;
  opening->height = 100;
  figure->attributes.push_back(std::move(opening));
  EXPECT_EQ(ConvertElectric(figure.get()), 1);
  EXPECT_TRUE(converter_->Context().m_logList.empty());

  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 2u) << "head and body, the drawing dropped";
  EXPECT_EQ(ClassOf(result[0]), kClassPartHead);
  EXPECT_EQ(result[0]->variant, 88);
  PPoint at{};
  ASSERT_EQ(GetSubrecord(result[0], kKindPpoint, 1, &at), 0);
  EXPECT_NEAR(at.p[0], p0.x, 1e-9);
  EXPECT_NEAR(at.p[1], p0.y, 1e-9);
  EXPECT_NEAR(at.p[2], p0.z, 1e-9);

  ASSERT_EQ(ClassOf(result[1]), kClassPart);
  SCircle2 cylinder{};
  ASSERT_EQ(GetSubrecord(result[1], kKindScircle2, 1, &cylinder), 0);
  // The radius is half the opening's diameter, 150 / 2 = 75, at both ends. Using the equipment's
  // width would give 200.
  EXPECT_NEAR(cylinder.s[0].r[0], 75.0, 1e-9);
  EXPECT_NEAR(cylinder.s[1].r[0], 75.0, 1e-9);
  EXPECT_NEAR(cylinder.s[0].o[0], p0.x, 1e-9);
  EXPECT_NEAR(cylinder.s[0].o[1], p0.y, 1e-9);
  EXPECT_NEAR(cylinder.s[0].o[2], p0.z, 1e-9);
  EXPECT_NEAR(cylinder.s[1].o[2] - cylinder.s[0].o[2], 100.0, 1e-9) << "length 100 along the up direction";
  EXPECT_NEAR(cylinder.s[1].o[0], p0.x, 1e-9);
  // The element knows its body.
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*result[1])), 31u);
}

TEST_F(ElectricConversionTest, RectangularLightIsABoxCentredOnItsInsertionPointWithItsViewsFolded) {
  const FPoint p0(0, 0, 2700);
  auto figure = EquipmentFigure(32, 1, 1, 1250, 300, 100, p0, "L1250");
  EXPECT_EQ(ConvertElectric(figure.get()), 1);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  const std::vector<Index*> result = Result();
  ASSERT_GE(result.size(), 3u) << "head, body, then the folded drawing";
  EXPECT_EQ(ClassOf(result[0]), kClassPartHead);
  ASSERT_EQ(ClassOf(result[1]), kClassPart);
  EXPECT_EQ(ClassOf(result[2]), kClassLine);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(result[1], kKindSrectangle2, 1, &box), 0);
  // The box is centred on the insertion point in height: 2700 - 100 / 2 = 2650 at the bottom and
  // 2700 + 100 / 2 = 2750 at the top. The cylinder of a downlight starts at the insertion point
  // instead.
  EXPECT_NEAR(box.s[0].o[2], 2650.0, 1e-9);
  EXPECT_NEAR(box.s[1].o[2], 2750.0, 1e-9);
  // The section record holds full lengths, width first and depth second, not halves as in the
  // cylinder's radius.
  EXPECT_EQ(box.s[0].r[0], 1250.0);
  EXPECT_EQ(box.s[0].r[1], 300.0);
}

TEST_F(ElectricConversionTest, ComponentOfAnUnknownShapeKeepsItsHeadAndViewsWithoutABody) {
  // Shape 3 has no body, but the four points are complete, so this still counts as a component: it
  // gets a part head and is neither logged nor counted as unconvertible.
  auto figure = EquipmentFigure(33, 4, 3, 70, 40, 80, FPoint(500, 500, 1200), "C3");
  EXPECT_EQ(ConvertElectric(figure.get()), 1);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  EXPECT_EQ(converter_->Context().m_elecUnconvertible, 0);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(ClassOf(result[0]), kClassPartHead);
  EXPECT_EQ(ClassOf(result[1]), kClassLine);
  EXPECT_EQ(FindClass(kClassPart), nullptr);
}

TEST_F(ElectricConversionTest, PartListOfAnEquipmentIsKeptUnderItsLookupCode) {
  auto figure = EquipmentFigure(41, 4, 1, 70, 40, 80, FPoint(), "A1234");
  auto part = std::make_unique<StandardPartAttribute>();
  // The first vertex keeps its default position; the other two are set so that the part has one
  // triangle to store.
  StandardPartTriangle t;
  t.v[1].position = FPoint(10, 0, 0);
  t.v[2].position = FPoint(0, 10, 0);
  part->triangles.push_back(t);
  figure->attributes.push_back(std::move(part));
  EXPECT_EQ(ConvertElectric(figure.get()), 1);
  // The second character of the code is replaced by 0, so "A1234" is filed as "A0234" and cannot
  // be found under the code as drawn.
  EXPECT_TRUE(db_.FindPartText("A0234", nullptr));
  EXPECT_FALSE(db_.FindPartText("A1234", nullptr));
  const auto* attribute =
      dynamic_cast<const ElecEquipmentAttribute*>(figure->FindAttribute(kElecEquipmentAttributeKind, 0, 1));
  ASSERT_NE(attribute, nullptr);
  // The conversion writes the key back into the figure's attribute, where the test had left it
  // unset.
  EXPECT_EQ(attribute->lookupCode, "A0234");
}

}  // namespace
