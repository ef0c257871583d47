// The converter's figure loop: chains raised to the sheet level, end marks,
// content tests, floor data and the loop over a middle file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/middle_file.h"
#include "convert/middle_file_writer.h"
#include "convert/open_vamo2d.h"
#include "convert/primitive_converter.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "handover/figure_props.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Drives converter steps one at a time on hand-built entities and figures, then runs the whole
// loop over small drawings written to a temporary folder. The step tests put bare point entities
// or figures through one converter call and read back the subrecords, chains or database maps it
// changed. The file tests write a drawing, open it, read its drawing info and only then convert
// its figures. The converter and database come from the base fixture, so sheets and defaults set
// in the database reach the converter. Chains that a test builds or receives are freed by the test
// itself.
class FigureLoopTest : public converttest::ConverterFixture {
 protected:
  static Index* PointEntity(double z) {
    Index* e = nullptr;
    // EXPECT is used here because gtest's ASSERT macros need a function returning void, and this
    // one returns the entity. The caller owns the result and releases it with FreeEntityChain.
    EXPECT_EQ(NewEntity(&e), 0);
    SetEntityClass(e, 50);
    PPoint point = {};
    point.p[2] = z;
    EXPECT_EQ(AddSubrecords(e, kKindPpoint, {&point}), kDbOk);
    return e;
  }

  static std::vector<Index*> StoredOfClass(int classNo) {
    std::vector<Index*> found;
    EntityId id = 0;
    Index* cursor = nullptr;
    // The same id and cursor go into the first and the following searches, so the loop walks all
    // matches. It ends on a nonzero status or a null cursor. The pointers refer to stored
    // entities, so callers do not free them.
    for (DbStatus s = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); s == 0 && cursor;
         s = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
      found.push_back(cursor);
    }
    return found;
  }
};

TEST_F(FigureLoopTest, RaiseChainMovesEveryEntityAndHeightZeroKeepsThem) {
  Index* chain = PointEntity(1.0);
  // Linking puts the new entity at the head: the chain now reads 2.0, 1.0. The checks below depend
  // on this order.
  LinkEntityChain(&chain, PointEntity(2.0));
  // A height of 0 must leave the points as they are, so the head still reads 2.0 afterwards.
  RaiseChain(chain, 0.0);
  PPoint p = {};
  ASSERT_EQ(GetSubrecord(chain, kKindPpoint, 1, &p), 0);
  EXPECT_DOUBLE_EQ(p.p[2], 2.0);

  RaiseChain(chain, 5.0);
  std::vector<double> heights;
  for (Index* e = chain; e; e = e->next) {
    ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &p), 0);
    heights.push_back(p.p[2]);
  }
  // 2.0 + 5.0 and 1.0 + 5.0, in chain order. A raise that stopped at the head would leave the
  // second value at 1.0.
  EXPECT_EQ(heights, (std::vector<double>{7.0, 6.0}));
  FreeEntityChain(chain);
}

TEST_F(FigureLoopTest, ChainSheetNumberComesFromTheCurrentSheetOnly) {
  Index* chain = PointEntity(0.0);
  // A value that no sheet here would give, so an unwanted write shows up.
  chain->spare = 9;
  converter_.SetChainSheetNumber(chain);
  EXPECT_EQ(chain->spare, 9) << "no current sheet leaves the chain alone";

  db_.SetNameMapText("A", SheetMapEntry{"A", "1F", 0.0, 0});
  db_.SetNameMapText("B", SheetMapEntry{"B", "2F", 3000.0, 0});
  converter_.Context().m_currentSheet = db_.FindNameMapText("B");
  const int layer = chain->layer;
  converter_.SetChainSheetNumber(chain);
  // Sheet numbers count from 0, so B, the second sheet entered, gives 1. The number goes into
  // spare, and the layer must stay unchanged.
  EXPECT_EQ(chain->spare, 1);
  EXPECT_EQ(chain->layer, layer);
  FreeEntityChain(chain);
}

// One expected field of one mark code. Codes that set two fields have two rows, such as code 3
// with fields 5 and 6.
struct EndMarkCase {
  int code;
  int type;         // expected mark type (-1: unchanged)
  int field;        // the field checked
  double expected;  // its value
};

TEST_F(FigureLoopTest, EndMarkCodesSetTypeAndFields) {
  // L = 2, A = 30, L2 = 3, R = 4, P = F * S = 0.5 * 4 = 2; F = 0.5 also
  // scales the attribute first, so L = 1, L2 = 1.5, R = 2 after scaling.
  const double c = std::cos(30.0 * 3.141592654 / 180.0), s = std::sin(30.0 * 3.141592654 / 180.0);
  // Worked values: code 1 gives a width of cos 30 * 1 * 2 = 1.732, code 4 gives 1.5 * 2 = 3 and 1
  // * 2 = 2, and code 8 gives a dot of half the length, 0.5 * 2 = 1. Code 40 stands for a code
  // without a mark: the type stays -1 and the dot keeps the 7.0 it was given.
  const EndMarkCase cases[] = {
      {1, 2, 1, c * 1 * 2}, {5, 2, 2, s * 1 * 2},
      {2, 3, 1, c * 1 * 2}, {3, 9, 5, c * 1 * 2},
      {3, 9, 6, s * 1 * 2}, {4, 9, 5, 1.5 * 2},
      {4, 9, 6, 1 * 2},     {8, 1, 0, 0.5 * 2},
      {9, 6, 0, 0.5 * 2},   {11, 1, 0, 2 * 2},
      {12, 6, 0, 2 * 2},    {14, 7, 3, 1 * 2},
      {14, 7, 4, 45.0},     {15, 7, 3, 1 * std::sqrt(2.0) * 2},
      {40, -1, 0, 7.0},
  };
  for (const EndMarkCase& k : cases) {
    SCOPED_TRACE(k.code);
    converter_.Context().m_zumen.scaleFactor = 0.5;
    converter_.Context().m_zumen.sheetFactor = 2.0;
    OTEndMarkAttribute mark;
    mark.code = k.code;
    mark.size = 2.0;
    mark.angle = 30.0;
    mark.secondSize = 3.0;
    mark.circleSize = 4.0;
    mark.location = FPoint(0, 0);
    mark.direction = FPoint(0, 10);  // 90 degrees: side 9
    Index* e = PointEntity(0.0);
    MeasureSizeRecord given = {};
    // A starting dot that differs from the computed ones, so the code 40 row can tell an untouched
    // record from a rewritten one.
    given.dot = 7.0;
    ASSERT_EQ(AddSubrecords(e, kKindMeasuresize, {&given}), 0);
    int type = -1;
    converter_.Primitives().ApplyEndMark(&mark, e, &type, nullptr);
    MeasureSizeRecord got = {};
    ASSERT_EQ(GetSubrecord(e, kKindMeasuresize, 1, &got), 0);
    // The field numbers in the table index this array: 0 is dot, 1 and 2 are the arrow sizes, 3 to
    // 6 are extra1 to extra4.
    const double fields[7] = {got.dot, got.arrow_w, got.arrow_h, got.extra1, got.extra2, got.extra3, got.extra4};
    EXPECT_EQ(type, k.type);
    EXPECT_NEAR(fields[k.field], k.expected, 1e-9);
    // The entity already had a size record, so the mark must update it rather than add a second
    // one.
    EXPECT_EQ(CountSubrecords(e, kKindMeasuresize), 1);
    FreeEntityChain(e);
  }
}

TEST_F(FigureLoopTest, EndMarkSideFollowsDirectionOrReferencePoint) {
  struct SideCase {
    FPoint end;
    const FPoint* reference;
    int side;
  };
  const FPoint nearStart(1, 0);
  // The third direction lies at about 185.7 degrees, past the 180.1 limit, and so returns to side
  // 10. In the last row the reference is 1 away from the start and about 10.05 from the end, so
  // the start is nearer and the side is 9.
  const SideCase cases[] = {
      {FPoint(10, 0), nullptr, 10},    // 0 degrees
      {FPoint(0, 10), nullptr, 9},     // 90
      {FPoint(-10, -1), nullptr, 10},  // above 180.1
      {FPoint(0, 10), &nearStart, 9},  // start nearer the reference
  };
  const FPoint farStart(0, 20);
  for (const SideCase& k : cases) {
    OTEndMarkAttribute mark;
    mark.code = 3;
    mark.location = FPoint(0, 0);
    mark.direction = k.end;
    Index* e = PointEntity(0.0);
    int type = 0;
    converter_.Primitives().ApplyEndMark(&mark, e, &type, k.reference);
    EXPECT_EQ(type, k.side);
    FreeEntityChain(e);
  }
  OTEndMarkAttribute mark;
  mark.code = 4;
  mark.direction = FPoint(0, 10);
  Index* e = PointEntity(0.0);
  int type = 0;
  // The reference (0, 20) is 20 from the start and 10 from the end. The direction alone, 90
  // degrees, would give side 9, so the 10 shows that the reference point takes precedence.
  converter_.Primitives().ApplyEndMark(&mark, e, &type, &farStart);
  EXPECT_EQ(type, 10) << "the start is farther from the reference";
  FreeEntityChain(e);
}

TEST_F(FigureLoopTest, EndMarkWithoutMeasureSizeStartsFromTheDrawingDefault) {
  MeasureSizeRecord defaults = {};
  // Code 8 sets only the dot, so finding 12.5 in the new record proves that it was copied from the
  // drawing default and not started from zeros.
  defaults.extra5 = 12.5;
  db_.Tables().SetMeasureSize(&defaults);
  OTEndMarkAttribute mark;
  mark.code = 8;
  mark.size = 4.0;
  Index* e = PointEntity(0.0);
  int type = 0;
  converter_.Primitives().ApplyEndMark(&mark, e, &type, nullptr);
  MeasureSizeRecord got = {};
  ASSERT_EQ(GetSubrecord(e, kKindMeasuresize, 1, &got), 0);
  EXPECT_EQ(type, 1);
  // Half of the mark size 4.0.
  EXPECT_DOUBLE_EQ(got.dot, 2.0);
  EXPECT_DOUBLE_EQ(got.extra5, 12.5);
  FreeEntityChain(e);

  // Without room for the sizes the mark is left off: no type is handed
  // back, so the line is not drawn with a mark of the wrong size.
  e = PointEntity(0.0);
  type = 0;
  // Switched on only after the entity exists, since creating it needs the store too, and switched
  // off again before the checks so that later work is not affected.
  FailStoreAllocationsAfterForTest(0);
  converter_.Primitives().ApplyEndMark(&mark, e, &type, nullptr);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(CountSubrecords(e, kKindMeasuresize), 0);
  FreeEntityChain(e);
}

TEST_F(FigureLoopTest, ContentNeedsAnItemOutsideTheMarkerKinds) {
  OTEntityProperty empty;
  empty.kind = 1;
  EXPECT_FALSE(converter_.HasContent(&empty));

  OTEntityProperty withLine;
  withLine.kind = 1;
  withLine.primitives.push_back(std::make_unique<OTPrimLineProperty>());
  EXPECT_TRUE(converter_.HasContent(&withLine));
  // The line is still in the figure; only the kind changes. Items held directly by a figure of a
  // marker kind do not count.
  withLine.kind = 9228;
  EXPECT_FALSE(converter_.HasContent(&withLine));
  withLine.kind = 9229;
  EXPECT_FALSE(converter_.HasContent(&withLine));

  OTEntityProperty parent;
  parent.kind = 9228;
  auto child = std::make_unique<OTEntityProperty>();
  child->kind = 1;
  child->attributes.push_back(std::make_unique<OTColorAttribute>());
  parent.AddChildEntity(std::move(child));
  // A marker kind does not hide its children: the search goes down to the child, where a colour
  // attribute alone is enough to count as content.
  EXPECT_TRUE(converter_.HasContent(&parent));
}

TEST_F(FigureLoopTest, FigureWithoutContentMakesNothingAndSucceeds) {
  OTEntityProperty figure;
  figure.kind = 1;
  figure.elementNumber = 77;
  Index* chain = nullptr;
  // Nonzero means success here, even though no chain is made.
  EXPECT_NE(converter_.ConvertByCategory(&figure, &chain), 0);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  EXPECT_TRUE(db_.GetEntityValueMap().empty());
}

TEST_F(FigureLoopTest, ColourAttributeIsRecordedForTheElement) {
  OTEntityProperty figure;
  figure.kind = 1;
  figure.elementNumber = 0x1234;
  auto colour = std::make_unique<OTColorAttribute>();
  colour->color = ColorPalette::GetRenderColor(5);
  figure.attributes.push_back(std::move(colour));
  Index* chain = nullptr;
  // The figure has no primitives. Its colour attribute counts as content, so the conversion is not
  // skipped before the colour is recorded.
  EXPECT_NE(converter_.ConvertByCategory(&figure, &chain), 0);
  FreeEntityChain(chain);
  ASSERT_EQ(db_.GetEntityValueMap().count(0x1234), 1u);
  // The map is keyed by element number and holds the palette number 5, not the render colour
  // stored in the attribute.
  EXPECT_EQ(db_.GetEntityValueMap().at(0x1234), 5);
}

TEST_F(FigureLoopTest, FloorDataListsTheSheetsByFloorLevel) {
  // The higher floor is entered first, so the order checked below can only come from sorting by
  // level.
  db_.SetNameMapText("upper", SheetMapEntry{"upper", "2F", 3500.0, 0});
  db_.SetNameMapText("lower", SheetMapEntry{"lower", "1F", 0.0, 0});
  converter_.WriteFloorData();
  converter_.WriteFloorData();  // a second read replaces the lists
  const std::vector<Index*> floors = StoredOfClass(96);
  ASSERT_EQ(floors.size(), 1u);
  ASSERT_EQ(CountSubrecords(floors[0], kKindHeight), 2);
  ASSERT_EQ(CountSubrecords(floors[0], kKindString), 2);
  double level = -1;
  ASSERT_EQ(GetSubrecord(floors[0], kKindHeight, 1, &level), 0);
  EXPECT_DOUBLE_EQ(level, 0.0);
  char* name = nullptr;
  // Subrecords are numbered from 1, so this is the upper sheet's name, in step with the second
  // height. The string is allocated for the caller and must be released with DbFree.
  ASSERT_EQ(GetSubrecord(floors[0], kKindString, 2, &name), 0);
  EXPECT_STREQ(name, "2F");
  DbFree(name);
}

// ---- The whole loop over a middle file.

class FigureLoopFileTest : public FigureLoopTest {
 protected:
  // A drawing with one sheet group holding the given sheets, each with
  // one line figure of the given element number.
  void WriteDrawing(double scale, const std::vector<std::pair<std::string, uint64_t>>& sheets) {
    OTZumenProperty zumen;
    // Both factors get the same value, so a single argument sets the scale of the whole drawing.
    zumen.scaleFactor = scale;
    zumen.sheetFactor = scale;
    MiddleFileWriter writer;
    writer.SetDrawingText(FormatZumenText(zumen));
    OTSheetGroupProperty group;
    group.name = "G";
    MiddleFileNode& groupNode = writer.AddSheetGroup(FormatSheetGroupText(group));
    for (const auto& [name, element] : sheets) {
      OTSheetProperty sheet;
      sheet.name = name;
      sheet.floorName = name + "F";
      sheet.scale = 1.0;
      sheet.floorLevel = 100.0;
      sheet.readFlag = 1;
      MiddleFileNode& sheetNode = groupNode.AddSheet(FormatSheetText(sheet));
      OTEntityProperty figure;
      figure.kind = 1;
      figure.elementNumber = element;
      MiddleFileNode& figureNode = sheetNode.AddFigure(FormatEntityText(figure));
      OTPrimLineProperty line;
      line.start = FPoint(0, 0);
      line.end = FPoint(100, 0);
      line.color = 0xFF;
      line.layer = 1;
      figureNode.AddPrimitive(FormatPrimitiveText(line));
      figureNode.AddEnd();
    }
    // The counter gives each call a new file name, so a test that writes several drawings does not
    // overwrite an earlier one.
    path_ = folder_.File("drawing" + std::to_string(++files_) + ".mid");
    ASSERT_TRUE(writer.WriteFile(path_));
  }

  void Open() {
    // Opening must come before reading the drawing info. An ASSERT that fails in this helper
    // leaves only the helper, not the test that called it.
    ASSERT_TRUE(converter_.OpenMiddleFile(path_, true));
    ASSERT_TRUE(converter_.ReadDrawingInfo());
  }

  TempFolder folder_;
  int files_ = 0;
  std::string path_;
};

TEST_F(FigureLoopFileTest, ConvertsTheReadSheetsAndNumbersThem) {
  WriteDrawing(1.0, {{"S1", 11}, {"S2", 12}});
  Open();
  Index* chain = converter_.ConvertFigures();
  ASSERT_NE(chain, nullptr);
  // The caller now owns the chain and frees it below; a pointer left in the context would refer to
  // freed entities.
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr) << "the chain passed to the caller";
  std::vector<int> sheets;
  for (Index* e = chain; e; e = e->next) {
    EXPECT_NE(GetEntityNumber(*e), 0u);
    sheets.push_back(e->spare);
  }
  EXPECT_FALSE(sheets.empty());
  // Only the presence of both sheet numbers is checked, not how many entities a line figure
  // produces.
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), 0), sheets.end());
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), 1), sheets.end());
  ASSERT_NE(db_.FindNameMapText("S2"), nullptr);
  EXPECT_EQ(db_.FindNameMapText("S2")->sheetNumber, 1);
  EXPECT_FALSE(converter_.Context().m_cancelled);
  FreeEntityChain(chain);
  MiddleFileClose(converter_.Context().m_middleFile);
}

TEST_F(FigureLoopFileTest, EscapeCancelsWithTheMessageAndNoChain) {
  WriteDrawing(1.0, {{"S1", 11}, {"S2", 12}});
  Open();
  // Has to be set before the loop starts, as the recorded messages then report Esc while
  // ConvertFigures shows its progress.
  messages_->EscAtProgressStep(1);
  EXPECT_EQ(converter_.ConvertFigures(), nullptr);
  EXPECT_TRUE(converter_.Context().m_cancelled);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  EXPECT_EQ(messages_->FailTextsUtf8(), (std::vector<std::string>{"処理が中止されました"}));
  MiddleFileClose(converter_.Context().m_middleFile);
}

TEST_F(FigureLoopFileTest, ScaleFlagNeedsMoreThanTheTolerance) {
  for (double scale : {1.0005, 1.002}) {
    SCOPED_TRACE(scale);
    // A new converter for each scale keeps the flag of one pass out of the next. It must be given
    // the fixture's database by hand, and Open() cannot be used because it works on the fixture's
    // own converter.
    OpenVamo2D converter;
    converter.Context().m_db = &db_;
    WriteDrawing(scale, {{"S1", 11}});
    ASSERT_TRUE(converter.OpenMiddleFile(path_, true));
    ASSERT_TRUE(converter.ReadDrawingInfo());
    Index* chain = converter.ConvertFigures();
    // 1.0005 lies within the tolerance and leaves the flag off; 1.002 exceeds 1.001 and sets it.
    EXPECT_EQ(converter.Context().m_scaleFigures, scale > 1.001);
    FreeEntityChain(chain);
    MiddleFileClose(converter.Context().m_middleFile);
  }
}

}  // namespace
