// The conveyance part attribute (its text and reading), the look-ups of
// the classification tables and spec lists, port records, log lines, the
// predicates on part codes and entities and the converter's conveyance
// state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/middle_file_writer.h"
#include "convert/open_vamo2d.h"
#include "convert/part_codes.h"
#include "convert/route_queries.h"
#include "handover/conveyance_tables.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives null when the store refuses a new entity, so it needs the open store that ConverterFixture
// sets up. The caller owns the result and frees it, unless it goes into a context list that
// ResetConveyanceState empties.
Index* MakeEntity() {
  Index* e = nullptr;
  return NewEntity(&e) == 0 ? e : nullptr;
}

// The values are chosen to show loss on the way through text: negative numbers, fractions, a zero
// between two radii, and single filled slots such as sizeValues[1] and shapeValues[7], which would
// give away a shifted array.
ConveyancePartAttribute FullPart() {
  ConveyancePartAttribute p;
  p.partCode = "ZFJTSBMF1L";
  p.partName = Jp("直管");
  p.sizeClass = 2;
  p.specIndex = 3;
  p.flag = 1;
  p.sizeNumber = 5;
  p.length = 300.5;
  p.sizeValues[1] = 2.5;
  p.shapeValues[7] = -1.25;
  p.elevationOffset = -40;
  p.elevationFlag = 1;
  p.numberFlag = 2;
  p.gasColor = 0x00FF00;
  p.gasColorFlag = 1;
  p.bendRadii = {100, 0, 250.5};
  p.defaultRadius = 80;
  p.extraSize = 12;
  p.points = {FPoint(0, 0, 0), FPoint(1000, 0, 300)};
  p.directions = {FPoint(0, 1, 0), FPoint(0, 0, 1)};
  p.extraPoints = {FPoint(1, 2, 3)};
  p.rectConnections = {{0, 1, 400, 300, 1.5, 2.5, 1200}};
  p.roundConnections = {{1, 0, 150, 0.5, 7}};
  p.pairConnections = {{2, -1, 9.52, 15.88, 3, 4}};
  // The element number is too large for a signed 64-bit integer and has more digits than a double
  // can hold, so it survives only when read as an unsigned 64-bit value.
  p.links = {{0xFFFFFFFFFFFFFFF0ull, 7, 8, 1, -9}};
  return p;
}

// Doubles are compared exactly, so the text has to carry enough digits to give the same value
// back. A failed ASSERT leaves this helper but not the calling test; it guards the indexing of the
// lists that follows. Directions and extra points are compared by count alone.
void ExpectSame(const ConveyancePartAttribute& a, const ConveyancePartAttribute& b) {
  EXPECT_EQ(a.partCode, b.partCode);
  EXPECT_EQ(a.partName, b.partName);
  EXPECT_EQ(a.sizeClass, b.sizeClass);
  EXPECT_EQ(a.specIndex, b.specIndex);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.sizeNumber, b.sizeNumber);
  EXPECT_EQ(a.length, b.length);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.sizeValues[i], b.sizeValues[i]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.shapeValues[i], b.shapeValues[i]);
  EXPECT_EQ(a.elevationOffset, b.elevationOffset);
  EXPECT_EQ(a.elevationFlag, b.elevationFlag);
  EXPECT_EQ(a.numberFlag, b.numberFlag);
  EXPECT_EQ(a.gasColor, b.gasColor);
  EXPECT_EQ(a.gasColorFlag, b.gasColorFlag);
  EXPECT_EQ(a.bendRadii, b.bendRadii);
  EXPECT_EQ(a.defaultRadius, b.defaultRadius);
  EXPECT_EQ(a.extraSize, b.extraSize);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(a.points[i].z, b.points[i].z);
  EXPECT_EQ(a.directions.size(), b.directions.size());
  EXPECT_EQ(a.extraPoints.size(), b.extraPoints.size());
  ASSERT_EQ(a.rectConnections.size(), b.rectConnections.size());
  EXPECT_EQ(a.rectConnections[0].value5, b.rectConnections[0].value5);
  EXPECT_EQ(a.rectConnections[0].partner, b.rectConnections[0].partner);
  ASSERT_EQ(a.roundConnections.size(), b.roundConnections.size());
  EXPECT_EQ(a.roundConnections[0].value3, b.roundConnections[0].value3);
  ASSERT_EQ(a.pairConnections.size(), b.pairConnections.size());
  EXPECT_EQ(a.pairConnections[0].size2, b.pairConnections[0].size2);
  EXPECT_EQ(a.pairConnections[0].partner, b.pairConnections[0].partner);
  ASSERT_EQ(a.links.size(), b.links.size());
  EXPECT_EQ(a.links[0].element, b.links[0].element);
  EXPECT_EQ(a.links[0].value6, b.links[0].value6);
}

// A conveyance figure of the figure kind with the attribute text.
std::unique_ptr<OTEntityProperty> PartFigure(int figureKind, const ConveyancePartAttribute* part,
                                             uint64_t element = 4711) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kConveyancePartAttributeKind;
  figure->classCode = static_cast<uint32_t>(figureKind);
  figure->category = 2;
  figure->elementNumber = element;
  // Without a part the figure has no attribute at all. The tests use such bare figures to check
  // what the look-ups give when there is nothing to read.
  if (part != nullptr) {
    auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
    AddConveyancePartFields(*part, &attribute->fields);
    figure->attributes.push_back(std::move(attribute));
  }
  return figure;
}

// ---- The attribute text.

TEST(ConveyanceAttributeText, RoundTripThroughTheAttributeText) {
  const ConveyancePartAttribute part = FullPart();
  std::unique_ptr<OTAttributeProperty> parsed = otCreateAttributeProperty(FormatConveyancePartText(part));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->kind, kConveyancePartAttributeKind);
  auto figure = std::make_unique<OTEntityProperty>();
  // ReadConveyancePartAttribute searches a figure, so the parsed attribute has to be put into one
  // before it can be read.
  figure->attributes.push_back(std::move(parsed));
  ConveyancePartAttribute back;
  ASSERT_TRUE(ReadConveyancePartAttribute(*figure, &back));
  ExpectSame(part, back);
}

TEST(ConveyanceAttributeText, RoundTripThroughAMiddleFileFigure) {
  // The writer's attribute record is the text a figure takes as its item.
  MiddleFileNode figureNode;
  MiddleFileNode& item = figureNode.AddConveyancePart(FullPart());
  auto figure = otCreateEntityProperty("kind=8193\ncategory=2\nclass=8704\nelement=5\n");
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->AddItemProperty(item.data, item.type), 0);
  ConveyancePartAttribute back;
  ASSERT_TRUE(ReadConveyancePartAttribute(*figure, &back));
  ExpectSame(FullPart(), back);
  // The figure kind comes from the class key of the figure's text, not from its kind key, which is
  // 8193 here.
  EXPECT_EQ(GetConveyanceFigureKind(*figure), 8704);
}

TEST(ConveyanceAttributeText, AbsentKeysGiveTheDefaults) {
  auto figure = otCreateEntityProperty("kind=8193\n");
  ASSERT_EQ(figure->AddItemProperty("kind=8193\ncode=ABC\nsizeValues=1,2\n", 6), 0);
  ConveyancePartAttribute part;
  ASSERT_TRUE(ReadConveyancePartAttribute(*figure, &part));
  EXPECT_EQ(part.partCode, "ABC");
  // An absent spec index must differ from 0, because position 0 is a valid entry in the spec
  // lists. Two of the four size values are given; the others stay 0.
  EXPECT_EQ(part.specIndex, kNoSpecIndex);
  EXPECT_EQ(part.sizeClass, 0);
  EXPECT_EQ(part.sizeValues[0], 1.0);
  EXPECT_EQ(part.sizeValues[1], 2.0);
  EXPECT_EQ(part.sizeValues[2], 0.0);
  EXPECT_TRUE(part.rectConnections.empty());
  EXPECT_TRUE(part.links.empty());
}

TEST(ConveyanceAttributeText, ValuesThatDoNotReadMakeTheAttributeMissing) {
  // One fault per line: trailing characters, 2^32 for an integer, a value that is not a number,
  // five values for four slots, an empty list item, entries with too many or too few fields, a
  // number too large for a double, and negative values where none may stand.
  const char* bad[] = {
      "sizeClass=2x",
      "sizeClass=4294967296",
      "length=nan",
      "sizeValues=1,2,3,4,5",
      "shapeValues=1,,2",
      "rectConnection=0,1,400,300,1,2,3,4",
      "rectConnection=0",
      "roundConnection=a,1,100",
      "pairConnection=0,1,1.5e999",
      "link=1,2,3,4",
      "link=-1,2,3,4,5",
      "gasColor=-1",
      "points=1,2;x",
      // A part out where no drawing reaches: its run would be laid as
      // pipe pieces without end.
      "points=11470,3600,6800;11422,1e15,6800",
      "points=0,0,-1.5e300",
      // Sizes that no label or solid can take.
      "roundConnection=0,-1,1e300,0,0",
      "rectConnection=0,1,400,-3e9,0,0,0",
      "pairConnection=0,1,2e8,10",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    auto figure = std::make_unique<OTEntityProperty>();
    // The faulty line follows a good code line, and adding the item still succeeds. The fault
    // comes out when the attribute is read, not when its text is taken in.
    ASSERT_EQ(figure->AddItemProperty(std::string("kind=8193\ncode=OK\n") + line + "\n", 6), 0);
    ConveyancePartAttribute part;
    // A failed read must leave the caller's record as it was, even though code=OK came first and
    // is readable by itself.
    part.partCode = "untouched";
    EXPECT_FALSE(ReadConveyancePartAttribute(*figure, &part));
    EXPECT_EQ(part.partCode, "untouched");
  }
}

TEST(ConveyanceAttributeText, PointsAndSizesUpToTheLengthLimitRead) {
  auto figure = std::make_unique<OTEntityProperty>();
  // Coordinates and the diameter stand exactly at the limit of 1e8 and are accepted. The 3e9 in
  // the round connection's fourth field is above it and still reads, so the limit does not cover
  // that field.
  ASSERT_EQ(figure->AddItemProperty("kind=8193\npoints=1e8,-1e8,0;0,0,1e8\nroundConnection=0,-1,1e8,3e9,0\n", 6), 0);
  ConveyancePartAttribute part;
  ASSERT_TRUE(ReadConveyancePartAttribute(*figure, &part));
  ASSERT_EQ(part.points.size(), 2u);
  EXPECT_EQ(part.points[0].y, -kMaxConveyanceLength);
  EXPECT_EQ(part.points[1].z, kMaxConveyanceLength);
  ASSERT_EQ(part.roundConnections.size(), 1u);
  EXPECT_EQ(part.roundConnections[0].diameter, kMaxConveyanceLength);
}

TEST(ConveyanceAttributeText, ListsAreBounded) {
  std::string radii = "bendRadii=1";
  // The text starts with one radius and gets the full limit on top, which makes one entry too
  // many.
  for (size_t i = 0; i < kMaxConveyanceListEntries; ++i) radii += ",1";
  auto figure = std::make_unique<OTEntityProperty>();
  ASSERT_EQ(figure->AddItemProperty("kind=8193\n" + radii + "\n", 6), 0);
  ConveyancePartAttribute part;
  EXPECT_FALSE(ReadConveyancePartAttribute(*figure, &part));
}

// ---- Look-ups and log lines on a converter.

class ConveyanceAttributesTest : public converttest::ConverterFixture {
 protected:
  // The classification tables are static and outlive a converter, so they are emptied before and
  // after a test; units added by one test would otherwise be found by the next.
  void SetUp() override {
    ConverterFixture::SetUp();
    ResetConveyanceTables();
  }
  void TearDown() override {
    ResetConveyanceTables();
    ConverterFixture::TearDown();
  }
  // A global property with a spec list.
  void AddSpecList(int specKind, const std::string& lines) {
    // The list goes into the context as a global property of kind 3. The specKind line decides
    // which figures use it: in the tests below, kind 8704 finds the 8193 list and kinds 8960 and
    // 8962 the 8194 list.
    auto global = std::make_unique<OTGlobalProperty>();
    global->kind = 3;
    ASSERT_TRUE(ParseFieldText("specKind=" + std::to_string(specKind) + "\n" + lines, &global->fields));
    converter_.Context().m_globals.push_back(std::move(global));
  }
};

TEST_F(ConveyanceAttributesTest, FindConveyancePartGivesTheUnitOrMinusOne) {
  BuzaiChangeUnit unit;
  unit.code = "PIPE01";
  unit.material = 12;
  unit.secondCode = 345;
  unit.partText = "1010";
  unit.fourthCode = 510;
  unit.shapeCode = 50;
  unit.attributeFlag = 2;
  unit.secondText = Jp("鋼管");
  ASSERT_TRUE(VamoHansouBuzaiTable::AddUnit(unit));

  int shape = 0, flag = 0, material = 0, second = 0, fourth = 0;
  std::string text = "keep", secondText = "keep";
  EXPECT_EQ(converter_.Conveyance().FindConveyancePart("PIPE01", &shape, &flag, &material, &second, &fourth, &text,
                                                       &secondText),
            0);
  EXPECT_EQ(shape, 50);
  EXPECT_EQ(flag, 2);
  EXPECT_EQ(material, 12);
  EXPECT_EQ(second, 345);
  EXPECT_EQ(fourth, 510);
  EXPECT_EQ(text, "1010");
  EXPECT_EQ(SjisToUtf8(secondText), "鋼管");

  // Both texts are set again so that the miss can be told from the hit before it.
  text = secondText = "keep";
  EXPECT_EQ(converter_.Conveyance().FindConveyancePart("PIPE02", &shape, &flag, &material, &second, &fourth, &text,
                                                       &secondText),
            0);
  // The call returns 0 on a miss as well, so a caller has to look at the numbers: -1 in them means
  // that the code is not listed. The two texts are left as they were.
  EXPECT_EQ(shape, -1);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(material, -1);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(fourth, -1);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(secondText, "keep");
}

TEST_F(ConveyanceAttributesTest, PipeServiceSymbolFallsBackToTheEmptySymbol) {
  VamoKanYoutoKigouTable::AddUnit({"SW", 4});
  VamoKanYoutoKigouTable::AddUnit({"ZERO", 0});
  int value = -5;
  EXPECT_EQ(converter_.Conveyance().FindPipeServiceSymbol("SW", &value), 4);
  EXPECT_EQ(value, 4);
  // Neither the symbol nor the empty one listed: 0.
  EXPECT_EQ(converter_.Conveyance().FindPipeServiceSymbol("XX", &value), 0);
  VamoKanYoutoKigouTable::AddUnit({"", 9});
  EXPECT_EQ(converter_.Conveyance().FindPipeServiceSymbol("XX", &value), 9);
  // ZERO is listed, but a value of 0 counts as no match, so this gives the 9 of the empty symbol
  // as well.
  EXPECT_EQ(converter_.Conveyance().FindPipeServiceSymbol("ZERO", &value), 9);
  EXPECT_EQ(value, 9);
}

TEST_F(ConveyanceAttributesTest, ServiceCodeByDuctFlagAndSelector) {
  VamoYoutoTable::AddUnit({0, 1, 5, 21});  // pipe, selector 1
  VamoYoutoTable::AddUnit({0, 2, 5, 22});  // pipe, selector 2 (kind 8962)
  VamoYoutoTable::AddUnit({1, 1, 5, 23});  // duct
  // Size classes 2 and 3 make a duct, others a pipe, and kind 8962 asks for selector 2. A miss
  // gives a default by that flag: 106 for a duct, 65 for a pipe. So { 8962, 3, 5 } looks for a
  // duct with selector 2, finds none and gives 106.
  struct Case {
    int kind, sizeClass, code, expected;
  } cases[] = {
      {8960, 0, 5, 21},  {8962, 1, 5, 22}, {8704, 2, 5, 23},  {8704, 3, 5, 23},
      {8962, 3, 5, 106}, {8960, 0, 6, 65}, {8704, 2, 6, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.sizeClass << " " << c.code);
    EXPECT_EQ(converter_.Conveyance().GetServiceCode(c.kind, c.sizeClass, c.code), c.expected);
  }
  ConveyancePartAttribute part;
  part.sizeClass = 2;
  auto figure = PartFigure(8704, &part);
  EXPECT_EQ(converter_.Conveyance().GetFigureServiceCode(figure.get(), 5), 23);
  auto bare = PartFigure(8704, nullptr);
  // A figure without attribute gives -1, which keeps it apart from the defaults 65 and 106 for an
  // unlisted code.
  EXPECT_EQ(converter_.Conveyance().GetFigureServiceCode(bare.get(), 5), -1);
}

TEST_F(ConveyanceAttributesTest, SymbolModeByClassKindAndFlag) {
  // The size class is looked at first: 2 or 3 gives 7, even for kind 8710. Then kinds 8710, 8712
  // and 8966 give 4 whatever the flag. For the rest, flag 1 gives 1 and flag 0 gives -1.
  struct Case {
    int kind, sizeClass, flag, expected;
  } cases[] = {
      {8710, 2, 1, 7}, {8704, 3, 0, 7}, {8710, 0, 1, 4},  {8712, 1, 0, 4},
      {8966, 0, 0, 4}, {8968, 0, 1, 1}, {8962, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.sizeClass << " " << c.flag);
    EXPECT_EQ(GetPartSymbolMode(c.kind, c.sizeClass, c.flag), c.expected);
  }
  ConveyancePartAttribute part;
  part.flag = 1;
  auto figure = PartFigure(8962, &part);
  EXPECT_EQ(converter_.Conveyance().GetFigureSymbolMode(figure.get()), 1);
  auto bare = PartFigure(8962, nullptr);
  EXPECT_EQ(converter_.Conveyance().GetFigureSymbolMode(bare.get()), -1);
}

TEST_F(ConveyanceAttributesTest, SpecEntriesByPositionAndNumber) {
  // The fields are a used mark, the number, the name and the second text. Unused entries keep
  // their place, so position 1 is the unused number 12 and finds nothing. The second text takes
  // the rest of the line, commas included, as "A,B" shows.
  AddSpecList(8193, "pipeSpec=1,11,HVAC-P0,S0\npipeSpec=0,12,unused,S1\nductSpec=1,13,HVAC-D0,\n");
  AddSpecList(8194, "pipeSpec=1,21,PL-P0,A,B\npipeSpec=1,22,PL-P1,Z\n");
  int number = 0;
  std::string name, second;

  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 0, 0, &number, &name, &second), 0);
  EXPECT_EQ(number, 11);
  EXPECT_EQ(name, "HVAC-P0");
  EXPECT_EQ(second, "S0");
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 2, 0, &number, &name, &second), 0);  // the duct list
  EXPECT_EQ(number, 13);
  EXPECT_EQ(second, "");
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8960, 0, 0, &number, &name, &second), 0);  // plumbing
  EXPECT_EQ(name, "PL-P0");
  EXPECT_EQ(second, "A,B");
  // An unused entry and a position past the list find nothing.
  number = 99;
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 0, 1, &number, &name, &second), 1);
  EXPECT_EQ(number, 99);
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 0, 5, &number, &name, &second), 1);
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 0, -3, &number, &name, &second), 1);
  // Index 254: nothing, at once.
  EXPECT_EQ(converter_.Conveyance().FindSpecEntry(8704, 0, 254, &number, &name, &second), 0);
  // For index 254 the call reports success and empties the texts, unlike a miss, which returns 1.
  // A result of 0 therefore does not prove that an entry was found.
  EXPECT_EQ(name, "");
  EXPECT_EQ(second, "");

  EXPECT_EQ(converter_.Conveyance().FindSpecEntryByNumber(8962, 0, 22, &number, &name, &second), 0);
  EXPECT_EQ(name, "PL-P1");
  EXPECT_EQ(converter_.Conveyance().FindSpecEntryByNumber(8704, 0, 12, &number, &name, &second), 1);  // unused
  // By number, -1 is accepted as nothing to look for and returns 0, whereas a negative position
  // such as -3 returns 1.
  EXPECT_EQ(converter_.Conveyance().FindSpecEntryByNumber(8704, 0, -1, &number, &name, &second), 0);
  EXPECT_EQ(converter_.Conveyance().FindSpecEntryByNumber(8704, 0, 254, &number, &name, &second), 0);

  ConveyancePartAttribute part;
  part.specIndex = 1;
  auto figure = PartFigure(8962, &part);
  EXPECT_EQ(converter_.Conveyance().FindFigureSpec(figure.get(), &number, &name, &second), 0);
  EXPECT_EQ(number, 22);
  auto bare = PartFigure(8962, nullptr);
  EXPECT_EQ(converter_.Conveyance().FindFigureSpec(bare.get(), &number, &name, &second), 1);
}

// Sizes and link of one port, from preset -1 values.
struct PortResult {
  // Slots that ReadPortRecord does not write keep -1, which lets the tests see how many values a
  // list supplies.
  double sizes[10];
  ConveyancePortLink link;
};

PortResult ReadPort(OpenVamo2D& converter, const OTEntityProperty* figure, int n) {
  PortResult r;
  for (double& s : r.sizes) s = -1;
  converter.Conveyance().ReadPortRecord(n, figure, r.sizes, &r.link);
  return r;
}

TEST_F(ConveyanceAttributesTest, PortRecordOfADuctTakesTheRectangularList) {
  ConveyancePartAttribute part;
  part.sizeClass = 2;
  // The first two sizes come back rounded, 400.00004 as 400 and 299.99996 as 300. The fifth field
  // goes to sizes[2], and the last is the flow, divided by the unit factor: 3600 / 60 = 60 in
  // sizes[3].
  part.rectConnections = {{0, 1, 400.00004, 299.99996, 7, 8, 3600}, {1, 0, 500, 250, 9, 10, 1800}};
  // Also an entry for point 0; if the round list were read first for a duct, the size would be
  // 150.
  part.roundConnections = {{0, 1, 150, 0, 5}};
  // The fourth field, 1, names the point the link belongs to. The first becomes the connected
  // element, and 31, 32 and 36 become the three link values.
  part.links = {{0x123456789ull, 31, 32, 1, 36}};
  auto figure = PartFigure(8704, &part);
  converter_.Context().m_flowUnitFactor = 60.0;

  PortResult p0 = ReadPort(converter_, figure.get(), 0);
  EXPECT_EQ(p0.sizes[0], 400.0);
  EXPECT_EQ(p0.sizes[1], 300.0);
  EXPECT_EQ(p0.sizes[2], 7.0);
  EXPECT_EQ(p0.sizes[3], 60.0);
  EXPECT_EQ(p0.sizes[4], -1.0);
  EXPECT_EQ(p0.link.own, 0);
  EXPECT_EQ(p0.link.partner, 1);
  EXPECT_EQ(p0.link.connected, ~uint64_t{0});  // no link entry for 0

  PortResult p1 = ReadPort(converter_, figure.get(), 1);
  EXPECT_EQ(p1.sizes[0], 500.0);
  EXPECT_EQ(p1.link.own, 1);
  EXPECT_EQ(p1.link.connected, 0x123456789ull);
  EXPECT_EQ(p1.link.values[0], 31);
  EXPECT_EQ(p1.link.values[1], 32);
  EXPECT_EQ(p1.link.values[2], 36);

  // A flow unit factor that is not positive leaves the flow as it is.
  converter_.Context().m_flowUnitFactor = 0.0;
  EXPECT_EQ(ReadPort(converter_, figure.get(), 0).sizes[3], 3600.0);
}

TEST_F(ConveyanceAttributesTest, PortRecordListOrderByKindAndPartnerOnlyMatch) {
  ConveyancePartAttribute part;
  // The three lists all hold an entry for point 0, so the first size tells which one was read: 40
  // for rectangular, 25 for round, 9.52 for paired.
  part.rectConnections = {{0, -1, 40, 30, 1, 0, 0}};
  part.roundConnections = {{0, 2, 25.00001, 0, 3}, {1, 2, 32, 0, 4}, {5, 2, 50, 0, 6}};
  part.pairConnections = {{0, -1, 9.52, 15.88, 11, 12}};
  // A pipe figure of an ordinary kind reads the round list.
  auto pipe = PartFigure(8962, &part);
  PortResult r = ReadPort(converter_, pipe.get(), 0);
  EXPECT_EQ(r.sizes[0], 25.0);
  // A round entry has one size, so the second slot is left unwritten; the third slot holds the
  // entry's last field.
  EXPECT_EQ(r.sizes[1], -1.0);
  EXPECT_EQ(r.sizes[2], 3.0);
  EXPECT_EQ(r.link.partner, 2);
  // Point 2 is no entry's own number: the last entry drawn to it gives
  // only its third value, and no connection.
  PortResult partnerOnly = ReadPort(converter_, pipe.get(), 2);
  EXPECT_EQ(partnerOnly.sizes[0], -1.0);
  EXPECT_EQ(partnerOnly.sizes[2], 6.0);
  EXPECT_EQ(partnerOnly.link.own, -1);

  // Refrigerant kinds read the paired list first.
  auto refrigerant = PartFigure(8968, &part);
  r = ReadPort(converter_, refrigerant.get(), 0);
  EXPECT_EQ(r.sizes[0], 9.52);
  EXPECT_EQ(r.sizes[1], 15.88);
  EXPECT_EQ(r.sizes[2], 11.0);
  EXPECT_EQ(r.sizes[3], 12.0);

  // A pipe with rectangular connections only takes them last.
  ConveyancePartAttribute rectOnly;
  // Uses the same rectangular entry that was passed over above, now with the other lists empty.
  rectOnly.rectConnections = part.rectConnections;
  auto rectPipe = PartFigure(8962, &rectOnly);
  EXPECT_EQ(ReadPort(converter_, rectPipe.get(), 0).sizes[0], 40.0);

  // Without attribute nothing is read.
  auto bare = PartFigure(8962, nullptr);
  r = ReadPort(converter_, bare.get(), 0);
  EXPECT_EQ(r.sizes[0], -1.0);
  EXPECT_EQ(r.link.own, -1);
}

TEST_F(ConveyanceAttributesTest, LogLines) {
  ConveyancePartAttribute part;
  part.partName = Jp("角ダクト");
  part.sizeClass = 2;
  part.rectConnections = {{0, 1, 400, 300, 0, 0, 0}, {1, 0, 350.5, 200, 0, 0, 0}};
  part.roundConnections = {{2, -1, 100, 0, 0}};
  part.pairConnections = {{3, -1, 9.52, 15.88, 0, 0}};
  // The element number needs more than 32 bits. After the names the sizes follow in the order
  // rectangular, round, paired, with the second size of a pair in brackets.
  auto figure = PartFigure(8704, &part, 123456789012ull);
  EXPECT_EQ(SjisToUtf8(converter_.Conveyance().FormatPartLogLine(figure.get(), Jp("給気"), "SA")),
            "123456789012,給気,SA,角ダクト,400x300,350.5x200,100,9.52(15.88)");
  EXPECT_EQ(SjisToUtf8(converter_.Conveyance().FormatPartLogLineBare(figure.get())),
            "123456789012,,,角ダクト,400x300,350.5x200,100,9.52(15.88)");

  // A round duct writes one size per rectangular connection.
  part.sizeClass = 3;
  // The other lists are emptied so that the line ends with the duct's own sizes. Size class 3
  // writes the first size of each entry, 400 and 350.5, and drops the second.
  part.roundConnections.clear();
  part.pairConnections.clear();
  auto round = PartFigure(8704, &part, 7);
  EXPECT_EQ(SjisToUtf8(converter_.Conveyance().FormatPartLogLine(round.get(), "", "")), "7,,,角ダクト,400,350.5");

  auto bare = PartFigure(8704, nullptr, 42);
  SetEngMode(1);
  EXPECT_EQ(converter_.Conveyance().FormatPartLogLineBare(bare.get()), "42,Unknown(Parts)");
  // The service texts "x" and "y" do not appear: without an attribute both forms give the same
  // short line.
  EXPECT_EQ(converter_.Conveyance().FormatPartLogLine(bare.get(), "x", "y"), "42,Unknown(Parts)");
  SetEngMode(0);
  EXPECT_EQ(SjisToUtf8(converter_.Conveyance().FormatPartLogLineBare(bare.get())), "42,不明(部材)");
}

TEST_F(ConveyanceAttributesTest, PartCodePredicates) {
  // A code that starts with UTMPBEN gives 2, any other that starts with UTM gives 1, and one that
  // ends in UTMP gives 3. UTMPBE is one letter short and falls back to 1; PIPEUTMP1 no longer ends
  // in UTMP and gives 0. Case matters here.
  struct Utm {
    const char* code;
    int expected;
  } utm[] = {{"UTMPBEN01", 2}, {"UTMPBEN", 2},   {"UTMPBE", 1},  {"UTMX", 1}, {"UTM", 1},
             {"PIPEUTMP", 3},  {"PIPEUTMP1", 0}, {"utmPBEN", 0}, {"", 0},     {"UT", 0}};
  for (const Utm& c : utm) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetUtmPartClass(c.code), c.expected);
  }
  // Unlike the UTM codes, ELP and ELW match in either case, but they must stand at the start and
  // have all three letters.
  struct Electric {
    const char* code;
    bool expected;
  } electric[] = {{"ELP100", true}, {"elw", true}, {"ElP", true}, {"EL", false}, {"ELX1", false}, {"XELP", false}};
  for (const Electric& c : electric) {
    SCOPED_TRACE(c.code);
    ConveyancePartAttribute part;
    part.partCode = c.code;
    EXPECT_EQ(IsElectricPartCode(part), c.expected);
  }
  for (int kind : {8455, 8709, 8965}) EXPECT_TRUE(IsSpecialFigureKind(kind));
  for (int kind : {8704, 8710, 8966}) EXPECT_FALSE(IsSpecialFigureKind(kind));
}

TEST_F(ConveyanceAttributesTest, AlphabeticNames) {
  EXPECT_TRUE(IsAlphabeticName("SW"));
  EXPECT_FALSE(IsAlphabeticName(""));
  EXPECT_FALSE(IsAlphabeticName("S1"));
  EXPECT_FALSE(IsAlphabeticName("S W"));
  // The second byte of a Shift-JIS character can look like an ASCII letter, but the first byte
  // cannot, so such names are turned down at the lead byte.
  EXPECT_FALSE(IsAlphabeticName(Jp("給水")));
  EXPECT_FALSE(IsAlphabeticName(Jp("ＳＷ")));  // full-width letters
  EXPECT_FALSE(IsAlphabeticName(Jp("ｱ")));     // half-width katakana
  // Only the first 65 bytes count.
  EXPECT_TRUE(IsAlphabeticName(std::string(65, 'A') + "1"));
  // Here the digit is byte 65 and is still looked at; in the name above it is byte 66 and is
  // passed over.
  EXPECT_FALSE(IsAlphabeticName(std::string(64, 'A') + "1"));
}

TEST_F(ConveyanceAttributesTest, KsanMarkerAndVerticalRoutes) {
  Index* e = MakeEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetKsanValue(e), 0.0);
  EXPECT_FALSE(IsKsanMarker22(e));
  const double ksan[10] = {22, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double ksan2[10] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Two records are stored, and the value comes from the first one: 22, not 5.
  ASSERT_EQ(AddSubrecords(e, kKindKsan, {ksan, ksan2}), 0u);
  EXPECT_EQ(GetKsanValue(e), 22.0);
  EXPECT_TRUE(IsKsanMarker22(e));
  EXPECT_EQ(GetKsanValue(nullptr), 0.0);

  EXPECT_FALSE(IsVerticalRoute(e));  // no line
  // The sideways offset is judged as a length, not per axis. 0.06 and 0.07 give about 0.092 and
  // pass; 0.06 and 0.09 give about 0.108 and fail, though both are below 0.1.
  struct Case {
    double dx, dy, dz;
    bool vertical;
  } cases[] = {{0, 0, 1000, true}, {0.06, 0.07, 500, true}, {0.06, 0.09, 500, false}, {100, 0, 0, false}};
  for (const Case& c : cases) {
    Index* route = MakeEntity();
    ASSERT_NE(route, nullptr);
    PLine first{};
    first.s[0] = 10;
    first.s[1] = 20;
    first.e[0] = 10 + c.dx;
    first.e[1] = 20 + c.dy;
    first.e[2] = c.dz;
    // A long horizontal second line, which must not change the answer: the route is judged by its
    // first line.
    PLine second{};
    second.e[0] = 1000;
    ASSERT_EQ(AddSubrecords(route, kKindPline, {&first, &second}), 0u);
    EXPECT_EQ(IsVerticalRoute(route), c.vertical) << c.dx << "," << c.dy;
    FreeEntity(route);
  }
  FreeEntity(e);
}

TEST_F(ConveyanceAttributesTest, PolylineColorOfTheFirstMarkedChild) {
  auto figure = PartFigure(8704, nullptr);
  // Preset to the opposite of the expected answer, so the check shows that found is written even
  // without a match, while the colour is left alone.
  bool found = true;
  int flag = 0;
  int color = -7;
  converter_.Conveyance().FindPolylineColor(figure.get(), &found, &flag, &color);
  EXPECT_FALSE(found);
  EXPECT_EQ(color, -7);

  // A kind-9229 child without polyline is passed over; the one nested
  // deeper with a filled coloured region counts.
  auto empty = std::make_unique<OTEntityProperty>();
  empty->classCode = 9229;
  auto outer = std::make_unique<OTEntityProperty>();
  // A class code other than 9229 does not end the search; it goes on into this child's own
  // children.
  outer->classCode = 1;
  auto marked = std::make_unique<OTEntityProperty>();
  marked->classCode = 9229;
  auto region = std::make_unique<OTPrimPolylineProperty>();
  region->color = 0x0000FF;
  region->fillIndicator = 0;
  region->patternIndicator = -1;
  marked->primitives.push_back(std::move(region));
  outer->AddChildEntity(std::move(marked));
  figure->AddChildEntity(std::move(empty));
  figure->AddChildEntity(std::move(outer));
  converter_.Conveyance().FindPolylineColor(figure.get(), &found, &flag, &color);
  EXPECT_TRUE(found);
  EXPECT_EQ(flag, 1);
  // The expected value comes from the converter's own colour mapping, so the test does not depend
  // on index numbers. The second argument is true here and false for the line colour in the next
  // test.
  EXPECT_EQ(color, converter_.GetColorIndex(0x0000FF, true, false));
}

TEST_F(ConveyanceAttributesTest, LineStyleOfTheInnermostFirstChild) {
  auto figure = PartFigure(8704, nullptr);
  auto child = std::make_unique<OTEntityProperty>();
  auto line = std::make_unique<OTPrimLineProperty>();
  line->layer = 7;
  line->color = 0x00FF00;
  child->primitives.push_back(std::move(line));
  figure->AddChildEntity(std::move(child));
  bool found = false;
  int kindFlag = -1;
  int color = -1;
  converter_.Conveyance().FindLineStyle(figure.get(), &found, &kindFlag, &color);
  EXPECT_TRUE(found);
  EXPECT_EQ(kindFlag, converter_.MapLayerNumber(7));
  EXPECT_EQ(color, converter_.GetColorIndex(0x00FF00, false, false));

  // A figure without primitives at the bottom: found, nothing else.
  auto plain = PartFigure(8704, nullptr);
  // Set back to -1 to show that the second call leaves both alone. found by itself therefore does
  // not mean that a layer or colour was read.
  kindFlag = color = -1;
  found = false;
  converter_.Conveyance().FindLineStyle(plain.get(), &found, &kindFlag, &color);
  EXPECT_TRUE(found);
  EXPECT_EQ(kindFlag, -1);
  EXPECT_EQ(color, -1);
}

TEST_F(ConveyanceAttributesTest, ResetFreesTheListsAndZeroesTheCounters) {
  converter_.Context().m_convertedParts = MakeEntity();
  converter_.Context().m_partCopies = MakeEntity();
  // Two chains under one owner, so the reset has to free the whole list and not just its first
  // chain.
  converter_.Context().m_attachedFigures[5].chains.push_back(MakeEntity());
  converter_.Context().m_attachedFigures[5].chains.push_back(MakeEntity());
  converter_.Context().m_droppedAttachedOwners.insert(5);
  converter_.Context().m_failedParts = 3;
  converter_.Context().m_nearestSizePipes = 2;
  // The reset turns the matrix back into an identity: the 50 becomes 0, and the last diagonal
  // element is 1.
  converter_.Context().m_conveyanceMatrices[1].m[3][0] = 50.0;
  converter_.Conveyance().ResetConveyanceState();  // leaks would fail the sanitizer run
  EXPECT_EQ(converter_.Context().m_convertedParts, nullptr);
  EXPECT_EQ(converter_.Context().m_partCopies, nullptr);
  EXPECT_TRUE(converter_.Context().m_attachedFigures.empty());
  EXPECT_TRUE(converter_.Context().m_droppedAttachedOwners.empty());
  EXPECT_EQ(converter_.Context().m_failedParts, 0);
  EXPECT_EQ(converter_.Context().m_nearestSizePipes, 0);
  EXPECT_EQ(converter_.Context().m_conveyanceMatrices[1].m[3][0], 0.0);
  EXPECT_EQ(converter_.Context().m_conveyanceMatrices[1].m[3][3], 1.0);

  converter_.Context().m_partCopies = MakeEntity();
  // FreeConveyanceWork also clears the pointer after freeing, so the fixture's later clean-up does
  // not meet a stale chain.
  converter_.Conveyance().FreeConveyanceWork();
  EXPECT_EQ(converter_.Context().m_partCopies, nullptr);
}

TEST_F(ConveyanceAttributesTest, TablesAreReadOnceOnTheFirstConversion) {
  TempFolder temp;
  SetSettingsHomeForTest(temp.path().c_str());
  // Setting 6 names the folder in which the table files are looked for, so it must be in place
  // before the reset that loads them.
  RegCtrl::SetRegString(6, (temp.path() + "/sys/").c_str());
  MakeDirectories((temp.path() + "/sys").c_str());
  WriteWholeFile(temp.path() + "/sys/" + kVamoHansouBuzaiFile, "PIPE01,1,2,3,50,0,10A,\n");
  converter_.Conveyance().ResetConveyanceState();
  ASSERT_NE(VamoHansouBuzaiTable::FindUnit("PIPE01"), nullptr);
  // A second conversion does not read the file again.
  WriteWholeFile(temp.path() + "/sys/" + kVamoHansouBuzaiFile, "PIPE02,1,2,3,50,0,10A,\n");
  // A new converter object, which shows that the tables and the note that they were read are
  // shared by all converters and not kept per object.
  OpenVamo2D second;
  second.Conveyance().ResetConveyanceState();
  EXPECT_EQ(VamoHansouBuzaiTable::FindUnit("PIPE02"), nullptr);
}

}  // namespace
