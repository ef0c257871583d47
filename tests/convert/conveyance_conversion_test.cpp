// Conveyance part conversion: the dispatch of category-2 figures, the
// work entity of a part split into routes and branch nodes, the failure
// paths that log, count and keep the figure as 2D, joints sized by their
// length, refrigerant pipes, conduits on their own layer, attached
// figures waiting for their owner, the mode numbers of ducts and pipes, the
// log line of a part built at the nearest size and the display names of
// PLPP parts.
#include "convert/conveyance_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "convert/read_summary.h"
#include "convert/route_builder.h"
#include "convert/route_queries.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kFigurePart = 8193;
constexpr int kFigureAttached = 8194;
constexpr int kPlumbingPipe = 8962;  // service family 1
constexpr int kClassLine = 51;
constexpr int kClassRoute = 91;
constexpr int kClassNode = 92;
constexpr int kMaterial = 40;
constexpr int kRefrigerantMaterial = 50;
constexpr int kUnlistedMaterial = 299;  // not in the material table
constexpr int kJointPart = 11;          // also the part of combination 1

// Combination 1: service 65, part 11, second value 2, material 40.
const char* const kCombinations = "1 65 11 2 40 5 7 60 70 80 90\n";

// A figure of class `figureClass` with a line on the 2D layer as its child
// drawing and, when given, a part attribute.
std::unique_ptr<OTEntityProperty> Figure(int figureClass, uint64_t element, int figureKind,
                                         const ConveyancePartAttribute* part, int layer2d = 3) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = figureClass;
  figure->category = 2;
  figure->classCode = static_cast<uint32_t>(figureKind);
  figure->elementNumber = element;
  if (part != nullptr) {
    auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
    AddConveyancePartFields(*part, &attribute->fields);
    figure->attributes.push_back(std::move(attribute));
  }
  auto child = std::make_unique<OTEntityProperty>();
  child->kind = 1;
  auto line = std::make_unique<OTPrimLineProperty>();
  line->start = FPoint(0, 0);
  line->end = FPoint(1000, 0);
  line->layer = layer2d;
  line->color = 0xFF;
  child->primitives.push_back(std::move(line));
  figure->AddChildEntity(std::move(child));
  return figure;
}

// A straight pipe of diameter 25 from (0,0,0) to (1000,0,0) on spec entry
// 0; its extra size gives the route its size without a size table.
ConveyancePartAttribute Pipe(const std::string& code, double length = 1000.0) {
  ConveyancePartAttribute part;
  part.partCode = code;
  part.partName = "Pipe";
  part.specIndex = 0;
  part.length = length;
  part.extraSize = 25.0;
  part.points = {FPoint(0, 0, 0), FPoint(1000, 0, 0)};
  for (int own : {0, 1}) {
    ConveyanceRoundConnection c;
    c.own = own;
    c.partner = 1 - own;
    c.diameter = 25.0;
    part.roundConnections.push_back(c);
  }
  return part;
}

BuzaiChangeUnit Unit(const char* code, int shape, int material = 0, int partNumber = 0, const char* text = "") {
  BuzaiChangeUnit unit;
  unit.code = code;
  unit.shapeCode = shape;
  unit.material = material;
  unit.secondCode = partNumber;
  unit.partText = text;
  unit.secondText = "T2";
  return unit;
}

class ConveyanceConversionTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    ResetConveyanceTables();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    WriteWholeFile(temp_.File("ujk01.tb"), kCombinations);
    for (int material : {kMaterial, kRefrigerantMaterial, 108}) {
      KanzaiUnit unit;
      unit.number = material;
      SetKanzaiUnit(unit);
    }
    SetKanzaiFlags(kRefrigerantMaterial, kKanzaiHaikanReibaikan);
    SetPartHeadRow(kJointPart, "joint", 1, 2, 3);
    // Spec entry 0 of the pipes: number 3 (service 1 of the table below),
    // entry 1: number 4, which no combination serves.
    auto spec = std::make_unique<OTGlobalProperty>();
    spec->kind = 1;
    spec->fields.AddInt("specKind", 8194);
    spec->fields.AddText("pipeSpec", "1,3,Water,CW");
    spec->fields.AddText("pipeSpec", "1,4,Other,OT");
    converter_.Context().m_globals.push_back(std::move(spec));
    VamoYoutoTable::AddUnit({0, 2, 3, 1});
    VamoYoutoTable::AddUnit({0, 2, 4, 999});
    for (const BuzaiChangeUnit& unit : {Unit("PIPE000001", 0), Unit("ZFJTSBMF1L", 2, 0, kJointPart, "9999"),
                                        Unit("SLEEVE0006", 1006), Unit("EQPART0002", 1102), Unit("NOBUILD001", 5),
                                        Unit("REFPIPE001", 0, kRefrigerantMaterial), Unit("ELP0000001", 0)}) {
      VamoHansouBuzaiTable::AddUnit(unit);
    }
  }
  void TearDown() override {
    converter_.Conveyance().FreeConveyanceLists();
    ConverterFixture::TearDown();
    ResetConveyanceTables();
  }

  int Convert(OTEntityProperty* figure) {
    Index* unused = nullptr;
    return converter_.Conveyance().ConvertConveyanceFigure(figure, &unused);
  }
  static std::vector<Index*> OfClass(Index* chain, int classNo) {
    std::vector<Index*> out;
    for (Index* e = chain; e != nullptr; e = e->next) {
      if (e->classNo == classNo) out.push_back(e);
    }
    return out;
  }
  static int Length(const Index* chain) {
    int n = 0;
    for (const Index* e = chain; e != nullptr; e = e->next) ++n;
    return n;
  }
  int Counters() const {
    return converter_.Context().m_unlistedParts + converter_.Context().m_failedParts +
           converter_.Context().m_noServiceParts + converter_.Context().m_notConvertedParts;
  }

  TempFolder temp_;
};

TEST_F(ConveyanceConversionTest, StraightPipeBecomesRouteBetweenTwoNodes) {
  ConveyancePartAttribute part = Pipe("PIPE000001");
  ConveyanceLinkEntry link;
  link.element = 777;
  link.connection = 1;
  part.links.push_back(link);
  auto figure = Figure(kFigurePart, 500, kPlumbingPipe, &part);
  EXPECT_EQ(Convert(figure.get()), 1);

  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);  // nothing kept as 2D
  EXPECT_EQ(Counters(), 0);
  EXPECT_TRUE(converter_.Context().m_logList.empty());
  const std::vector<Index*> routes = OfClass(converter_.Context().m_convertedParts, kClassRoute);
  const std::vector<Index*> nodes = OfClass(converter_.Context().m_convertedParts, kClassNode);
  ASSERT_EQ(routes.size(), 1u);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(Length(converter_.Context().m_convertedParts), 3);

  // The route runs between the two ports of the figure.
  PLine line{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindPline, 1, &line), 0);
  const double xs[2] = {line.s[0], line.e[0]};
  EXPECT_DOUBLE_EQ(std::min(xs[0], xs[1]), 0.0);
  EXPECT_DOUBLE_EQ(std::max(xs[0], xs[1]), 1000.0);
  EXPECT_DOUBLE_EQ(line.s[1], 0.0);
  EXPECT_DOUBLE_EQ(line.e[1], 0.0);

  std::vector<uint64_t> linked;
  db_.GetEntityLinks(500, &linked);
  EXPECT_EQ(linked.size(), 3u);
  for (Index* e = converter_.Context().m_convertedParts; e != nullptr; e = e->next) {
    T2dGroupNoRecord group{};
    ASSERT_EQ(GetSubrecord(e, kKindT2dgroupno, 1, &group), 0);
    EXPECT_EQ(group.t2dgroupno, 500u);
    EXPECT_EQ(e->layer, 1);  // plumbing pipe family, until the service groups
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 500u);
    EXPECT_FALSE(db_.HasMarkedNumber(EntityIdOf(*e)));
  }
  // A straight part drops its attached drawings; its links are kept.
  EXPECT_EQ(converter_.Context().m_droppedAttachedOwners.count(500), 1u);
  ASSERT_EQ(db_.Links().PartLinks().count(500), 1u);
  EXPECT_EQ(db_.Links().PartLinks()[500].count(777), 1u);
  EXPECT_EQ(converter_.Context().m_partCopies, nullptr);  // no fitting
}

// A pipe route whose material the material table does not list: no run
// builder can build its solid. The read says so
// as for every other failure: a log line naming the element and the
// builder's status, the closing message of parts not converted, and in
// the read summary the figure counts as made without a body, not as
// converted.
TEST_F(ConveyanceConversionTest, RouteWhoseSolidFailsIsCountedLoggedAndSummarised) {
  ResetReadSummary();
  ConveyancePartAttribute part = Pipe("PIPE000001");
  auto figure = Figure(kFigurePart, 500, kPlumbingPipe, &part);
  ASSERT_EQ(converter_.ConvertFigure(figure.get()), 1);
  ASSERT_EQ(LastReadSummary().categories.at(2).converted, 1);
  const std::vector<Index*> routes = OfClass(converter_.Context().m_convertedParts, kClassRoute);
  ASSERT_EQ(routes.size(), 1u);
  JktypeRecord jk{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindJktype, 1, &jk), 0);
  jk.dat[jktype_field::kMaterial] = kUnlistedMaterial;
  ASSERT_EQ(ReplaceSubrecord(routes[0], kKindJktype, 1, &jk), 0);

  converter_.Routes().BuildRoutes();
  converter_.Routes().CountRoutesWithoutSolidInSummary();
  EXPECT_EQ(converter_.Context().m_failedRouteSolids, 1);
  ASSERT_EQ(converter_.Context().m_logList.size(), 1u);
  EXPECT_EQ(converter_.Context().m_logList[0].rfind("500,,", 0), 0u) << converter_.Context().m_logList[0];
  const auto texts = messages_->FailTextsUtf8();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "変換できない部材が、1個ありました"), texts.end());
  const ReadCategoryCounts& pipes = LastReadSummary().categories.at(2);
  EXPECT_EQ(pipes.figures, 1);
  EXPECT_EQ(pipes.converted, 0);
  ASSERT_EQ(pipes.withoutBody.count(KeptReason::kRouteSolidNotBuilt), 1u);
  EXPECT_EQ(pipes.withoutBody.at(KeptReason::kRouteSolidNotBuilt), 1);
  EXPECT_TRUE(pipes.kept.empty());
}

// Figures that are not converted: one log line (except where the path
// keeps the figure itself), one counter, the figure kept as 2D.
TEST_F(ConveyanceConversionTest, FiguresThatCannotBeConvertedAreLoggedCountedAndKept) {
  struct Case {
    const char* what;
    const char* code;  // null: no attribute
    int figureKind;
    int specIndex;
    int logLines;
    int unlisted, failed, noService, notConverted;
  };
  const Case cases[] = {
      {"no attribute", nullptr, kPlumbingPipe, 0, 1, 0, 1, 0, 0},
      {"code not listed", "UNKNOWN001", kPlumbingPipe, 0, 1, 1, 0, 0, 0},
      {"sleeve the builder refuses", "SLEEVE0006", kPlumbingPipe, 0, 1, 0, 1, 0, 0},
      {"equipment part of no buildable shape", "EQPART0002", kPlumbingPipe, 0, 1, 1, 0, 0, 0},
      {"no spec entry", "PIPE000001", kPlumbingPipe, kNoSpecIndex, 1, 0, 0, 1, 0},
      {"combination not listed", "PIPE000001", kPlumbingPipe, 1, 1, 0, 1, 0, 0},
      {"shape without structure", "NOBUILD001", kPlumbingPipe, 0, 1, 0, 1, 0, 0},
  };
  uint64_t element = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    converter_.Conveyance().ResetConveyanceState();
    converter_.Context().m_logList.clear();
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;

    ConveyancePartAttribute part = Pipe(c.code != nullptr ? c.code : "");
    part.specIndex = c.specIndex;
    auto figure = Figure(kFigurePart, ++element, c.figureKind, c.code != nullptr ? &part : nullptr);
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_EQ(static_cast<int>(converter_.Context().m_logList.size()), c.logLines);
    EXPECT_EQ(converter_.Context().m_unlistedParts, c.unlisted);
    EXPECT_EQ(converter_.Context().m_failedParts, c.failed);
    EXPECT_EQ(converter_.Context().m_noServiceParts, c.noService);
    EXPECT_EQ(converter_.Context().m_notConvertedParts, c.notConverted);
    EXPECT_EQ(converter_.Context().m_convertedParts, nullptr);
    ASSERT_NE(converter_.Context().m_resultChain, nullptr);
    EXPECT_EQ(Length(converter_.Context().m_resultChain), 1);
    EXPECT_EQ(converter_.Context().m_resultChain->classNo, kClassLine);
    if (!converter_.Context().m_logList.empty()) {
      EXPECT_EQ(converter_.Context().m_logList.front().rfind(std::to_string(element), 0), 0u)
          << converter_.Context().m_logList.front();
    }
  }
}

TEST_F(ConveyanceConversionTest, MissingAttributeLogsUnknownPartAndRecordsTheSheet) {
  SetEngMode(1);
  SheetMapEntry sheet;
  sheet.name = "1F";
  sheet.floorName = "F1";
  sheet.sheetNumber = 4;
  converter_.Context().m_currentSheet = &sheet;
  auto figure = Figure(kFigurePart, 4242, kPlumbingPipe, nullptr);
  EXPECT_EQ(Convert(figure.get()), 1);
  ASSERT_EQ(converter_.Context().m_logList.size(), 1u);
  EXPECT_EQ(converter_.Context().m_logList[0], "4242,Unknown(Parts)");
  ASSERT_NE(converter_.Context().m_resultChain, nullptr);
  EXPECT_EQ(converter_.Context().m_resultChain->spare, 4);
  NameTextRecord record;
  ASSERT_TRUE(db_.GetSortRecord(4242, &record));
  EXPECT_EQ(record.text1, "1F");
  EXPECT_EQ(record.text2, "F1");
  converter_.Context().m_currentSheet = nullptr;
}

TEST_F(ConveyanceConversionTest, UserPartsAndOtherClassesGoToTheirOwnPaths) {
  // A code that is not listed but names a user part is not an unlisted
  // part: the user part path takes it (without a mapping row it keeps the
  // drawing with a part head).
  ConveyancePartAttribute user = Pipe("UTMPBEN001");
  auto userFigure = Figure(kFigurePart, 10, kPlumbingPipe, &user);
  EXPECT_EQ(Convert(userFigure.get()), 1);
  ConveyancePartAttribute special = Pipe("UNKNOWN001");
  auto specialFigure = Figure(kFigurePart, 11, 8709, &special);
  EXPECT_EQ(Convert(specialFigure.get()), 1);
  EXPECT_EQ(Counters(), 0);
  EXPECT_TRUE(converter_.Context().m_logList.empty());

  // Any other class of the category is drawing only.
  ConveyancePartAttribute part = Pipe("PIPE000001");
  auto drawing = Figure(8195, 12, kPlumbingPipe, &part);
  EXPECT_EQ(Convert(drawing.get()), 1);
  EXPECT_EQ(converter_.Context().m_convertedParts, nullptr);
  // Drawing and part head of each of the two parts, and the drawing.
  EXPECT_EQ(Length(converter_.Context().m_resultChain), 5);
  EXPECT_EQ(Counters(), 0);
}

TEST_F(ConveyanceConversionTest, SupportBaseWhoseSolidFailsIsKeptOnce) {
  ConveyancePartAttribute base = Pipe("DSNTBASEO0");
  base.points = {FPoint(0, 0, 0),   FPoint(0, 0, 0),     FPoint(0, 0, 0),
                 FPoint(100, 0, 0), FPoint(100, 100, 0), FPoint(0, 100, 0)};
  auto figure = Figure(kFigurePart, 20, kPlumbingPipe, &base);
  EXPECT_EQ(Convert(figure.get()), 1);
  EXPECT_EQ(converter_.Context().m_failedParts, 1);
  EXPECT_EQ(converter_.Context().m_logList.size(), 1u);
  // The base keeps its outline itself; it is not converted as 2D again.
  EXPECT_EQ(Length(converter_.Context().m_resultChain), 1);

  // An outline that is not flat is no base: nothing made, nothing counted.
  ConveyancePartAttribute bent = base;
  bent.points[4].z = 50.0;
  auto bentFigure = Figure(kFigurePart, 21, kPlumbingPipe, &bent);
  EXPECT_EQ(Convert(bentFigure.get()), 1);
  EXPECT_EQ(converter_.Context().m_failedParts, 1);
  EXPECT_EQ(Length(converter_.Context().m_resultChain), 1);
}

TEST_F(ConveyanceConversionTest, PartCodeSuffixFollowsTheFigureKind) {
  struct Case {
    int figureKind;
    const char* expected;
  };
  const Case cases[] = {{8710, "CODE7"}, {8966, "CODE7"}, {8968, "CODEF7"}, {8962, "CODE"}, {8704, "CODE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figureKind);
    ConveyancePartAttribute part = Pipe("CODE");
    part.sizeNumber = 7;
    auto figure = Figure(kFigurePart, 30, c.figureKind, &part);
    converter_.Conveyance().AppendPartCodeSuffix(figure.get());
    ConveyancePartAttribute read;
    ASSERT_TRUE(ReadConveyancePartAttribute(*figure, &read));
    EXPECT_EQ(read.partCode, c.expected);
    EXPECT_EQ(read.partName, "Pipe");
  }
  OTEntityProperty bare;
  converter_.Conveyance().AppendPartCodeSuffix(&bare);  // no attribute: nothing to do
}

// Joints sold by length take the size-code text and table number of their
// length; both nodes of the joint are fittings that keep a 2D copy of the
// figure and carry the joint length.
TEST_F(ConveyanceConversionTest, JointSoldByLengthTakesItsSizeFromTheLength) {
  struct Case {
    double length;
    int table;
    const char* text;
  };
  const Case cases[] = {{300.0, 510, "1010"}, {300.5, 511, "1011"}, {800.0, 514, "1014"}, {900.0, 515, "1015"}};
  uint64_t element = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    converter_.Conveyance().ResetConveyanceState();
    ConveyancePartAttribute part = Pipe("ZFJTSBMF1L", c.length);
    auto figure = Figure(kFigurePart, ++element, kPlumbingPipe, &part);
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_EQ(Counters(), 0);
    const std::vector<Index*> nodes = OfClass(converter_.Context().m_convertedParts, kClassNode);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(Length(converter_.Context().m_partCopies), 2);  // one copy per fitting
    for (Index* node : nodes) {
      JointRecord joint{};
      ASSERT_EQ(GetSubrecord(node, kKindJoint, 1, &joint), 0);
      EXPECT_EQ(joint.type, c.table);
      EXPECT_STREQ(joint.jtype, c.text);
      double length = 0.0;
      ASSERT_EQ(GetSubrecord(node, kKindLsun, 1, &length), 0);
      EXPECT_DOUBLE_EQ(length, c.length);
      EntityId copy = 0;
      ASSERT_EQ(GetSubrecord(node, kKindIno, 1, &copy), 0);
      bool found = false;
      for (const Index* e = converter_.Context().m_partCopies; e != nullptr; e = e->next)
        found |= EntityIdOf(*e) == copy;
      EXPECT_TRUE(found);
      EXPECT_EQ(db_.FindEntityLink(copy), element);
      char* text = nullptr;
      ASSERT_EQ(GetSubrecord(node, kKindString, 1, &text), 0);
      EXPECT_EQ(std::string(text).rfind(std::to_string(element) + ",Water,T2,Pipe", 0), 0u) << text;
      DbFree(text);
    }
  }
}

TEST_F(ConveyanceConversionTest, RefrigerantPipeIsBuiltAtItsFixedPortSize) {
  converter_.Context().m_zumen.unitFactor = 1.0;
  converter_.Context().m_zumen.scaleFactor = 0.01;  // sheet scale 100
  ConveyancePartAttribute part = Pipe("REFPIPE001");
  auto figure = Figure(kFigurePart, 70, kPlumbingPipe, &part);
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> routes = OfClass(converter_.Context().m_convertedParts, kClassRoute);
  ASSERT_EQ(routes.size(), 1u);
  JktypeRecord jktype{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindJktype, 1, &jktype), 0);
  EXPECT_EQ(jktype.dat[2], 0);
  EXPECT_EQ(jktype.dat[3], 108);
  KazuRecord kazu{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindKazu, 1, &kazu), 0);
  EXPECT_DOUBLE_EQ(kazu.dat[0], 0.3 / 100.0);
}

TEST_F(ConveyanceConversionTest, ConduitStaysOnTheLayerItIsDrawnOn) {
  converter_.Context().m_freeLayers = {300, 301};
  ConveyancePartAttribute part = Pipe("ELP0000001");
  auto figure = Figure(kFigurePart, 80, kPlumbingPipe, &part, 7);
  EXPECT_EQ(Convert(figure.get()), 1);
  ASSERT_NE(converter_.Context().m_convertedParts, nullptr);
  for (Index* e = converter_.Context().m_convertedParts; e != nullptr; e = e->next) {
    EXPECT_EQ(e->layer, 300);
    EXPECT_TRUE(db_.HasMarkedNumber(EntityIdOf(*e)));
  }
}

TEST_F(ConveyanceConversionTest, FirstDrawnLayerSkipsPaintedAreas) {
  converter_.Context().m_freeLayers = {400, 401, 402};
  auto figure = std::make_unique<OTEntityProperty>();
  auto child = std::make_unique<OTEntityProperty>();
  auto painted = std::make_unique<OTPrimPolylineProperty>();
  painted->layer = 5;
  painted->fillIndicator = 0;
  child->primitives.push_back(std::move(painted));
  figure->AddChildEntity(std::move(child));
  bool found = false;
  int layer = -1;
  converter_.Conveyance().FindChildLayerKind(figure.get(), &found, &layer);
  EXPECT_FALSE(found);
  EXPECT_EQ(layer, -1);

  // The figure's own line counts after its children.
  auto own = std::make_unique<OTPrimLineProperty>();
  own->layer = 8;
  figure->primitives.push_back(std::move(own));
  converter_.Conveyance().FindChildLayerKind(figure.get(), &found, &layer);
  EXPECT_TRUE(found);
  EXPECT_EQ(layer, 400);

  // An outline polyline of a child comes first.
  auto outline = std::make_unique<OTPrimPolylineProperty>();
  outline->layer = 9;
  figure->children.front()->primitives.push_back(std::move(outline));
  converter_.Conveyance().FindChildLayerKind(figure.get(), &found, &layer);
  EXPECT_EQ(layer, 401);
}

TEST_F(ConveyanceConversionTest, AttachedFiguresWaitForTheirOwner) {
  converter_.Context().m_sheetLevel = 3000.0;
  auto attached = [](uint64_t element, const char* owner) {
    auto figure = Figure(kFigureAttached, element, kPlumbingPipe, nullptr);
    if (owner != nullptr) {
      auto attribute = std::make_unique<OTAttributeProperty>(kAttachedFigureAttributeKind);
      attribute->fields.Add("owner", owner);
      figure->attributes.push_back(std::move(attribute));
    }
    return figure;
  };
  auto first = attached(1, "18446744073709551615");
  EXPECT_EQ(Convert(first.get()), 1);
  converter_.Context().m_sheetLevel = 0.0;
  auto second = attached(2, "18446744073709551615");
  EXPECT_EQ(Convert(second.get()), 1);
  ASSERT_EQ(converter_.Context().m_attachedFigures.size(), 1u);
  const auto& entry = converter_.Context().m_attachedFigures.begin()->second;
  EXPECT_EQ(converter_.Context().m_attachedFigures.begin()->first, 18446744073709551615u);
  EXPECT_EQ(entry.chains.size(), 2u);
  EXPECT_DOUBLE_EQ(entry.sheetLevel, 3000.0);  // the first one's
  for (Index* chain : entry.chains) EXPECT_NE(EntityIdOf(*chain), 0u);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);

  // Without an owner (or one that does not read) the drawing is kept as it
  // is, not raised to the sheet level.
  converter_.Context().m_sheetLevel = 500.0;
  for (const char* owner : {static_cast<const char*>(nullptr), "12x"}) {
    auto loose = attached(3, owner);
    EXPECT_EQ(Convert(loose.get()), 1);
  }
  ASSERT_EQ(Length(converter_.Context().m_resultChain), 2);
  PLine line{};
  ASSERT_EQ(GetSubrecord(converter_.Context().m_resultChain, kKindPline, 1, &line), 0);
  EXPECT_DOUBLE_EQ(line.s[2], 0.0);
  EXPECT_EQ(converter_.Context().m_attachedFigures.size(), 1u);
}

TEST_F(ConveyanceConversionTest, SetKsanValueKeepsTheOtherValues) {
  Index* entity = AllocEntity();
  ASSERT_EQ(SetKsanValue(entity, 55.0), 0);
  KsanRecord ksan{};
  ASSERT_EQ(GetSubrecord(entity, kKindKsan, 1, &ksan), 0);
  EXPECT_DOUBLE_EQ(ksan.dat[0], 55.0);
  for (int i = 1; i < 10; ++i) EXPECT_DOUBLE_EQ(ksan.dat[i], 0.0);
  ksan.dat[3] = 9.0;
  ASSERT_EQ(SetSubrecords(entity, kKindKsan, {&ksan}), 0);
  ASSERT_EQ(SetKsanValue(entity, 70.0), 0);
  EXPECT_EQ(CountSubrecords(entity, kKindKsan), 1);
  EXPECT_DOUBLE_EQ(GetKsanValue(entity), 70.0);
  ASSERT_EQ(GetSubrecord(entity, kKindKsan, 1, &ksan), 0);
  EXPECT_DOUBLE_EQ(ksan.dat[3], 9.0);
  FreeEntity(entity);
}

// The converted entities made from the figure with the element number.
std::vector<Index*> MadeFrom(Index* chain, uint64_t element) {
  std::vector<Index*> out;
  for (Index* e = chain; e != nullptr; e = e->next) {
    T2dGroupNoRecord group{};
    if (GetSubrecord(e, kKindT2dgroupno, 1, &group) == 0 && group.t2dgroupno == element) out.push_back(e);
  }
  return out;
}

TEST_F(ConveyanceConversionTest, DuctsAndPipesGetTheirOwnModeNumbers) {
  const struct {
    int sizeClass;
    int modeNo;
  } cases[] = {{0, 4}, {1, 4}, {2, 3}, {3, 3}};
  // Ducts take their service from the duct entries of the spec.
  converter_.Context().m_globals.front()->fields.AddText("ductSpec", "1,3,Air,SA");
  VamoYoutoTable::AddUnit({1, 2, 3, 1});
  uint64_t element = 900;
  for (const auto& c : cases) {
    ConveyancePartAttribute part = Pipe("PIPE000001");
    part.sizeClass = c.sizeClass;
    auto figure = Figure(kFigurePart, ++element, kPlumbingPipe, &part);
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> built = MadeFrom(converter_.Context().m_convertedParts, element);
    ASSERT_FALSE(built.empty()) << "size class " << c.sizeClass;
    for (const Index* e : built) {
      int32_t mode = 0, modeNo = 0;
      ASSERT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
      EXPECT_EQ(mode, 1);
      EXPECT_EQ(modeNo, c.modeNo) << "size class " << c.sizeClass << ", class " << e->classNo;
    }
  }
}

TEST_F(ConveyanceConversionTest, RouteAtTheNearestSizeLogsItsPartOnce) {
  // A run of three connections (shape code 1) makes two routes; the part
  // is logged once however many of its routes took the nearest size.
  VamoHansouBuzaiTable::AddUnit(Unit("RUNPIPE001", 1));
  const struct {
    const char* code;
    const char* sizes;  // the material's size steps: number, size, extra
    int nearest;
    int routes;
  } cases[] = {
      {"PIPE000001", "1 20 27\n2 25 34\n3 32 42\n", 0, 1},
      {"PIPE000001", "1 20 27\n3 32 42\n", 1, 1},
      {"RUNPIPE001", "1 20 27\n3 32 42\n", 1, 2},
  };
  uint64_t element = 950;
  for (const auto& c : cases) {
    converter_.Context().m_logList.clear();
    converter_.Context().m_nearestSizePipes = 0;
    ConveyancePartAttribute part = Pipe(c.code);
    part.extraSize = 0.0;
    if (c.routes == 2) {
      part.points.push_back(FPoint(1000, 1000, 0));
      part.roundConnections.clear();
      for (int own : {0, 1, 2}) {
        ConveyanceRoundConnection connection;
        connection.own = own;
        connection.partner = own == 0 ? 1 : own - 1;
        connection.diameter = 25.0;
        part.roundConnections.push_back(connection);
      }
    }
    WriteWholeFile(temp_.File("uksiz040.sz"), c.sizes);
    auto figure = Figure(kFigurePart, ++element, kPlumbingPipe, &part);
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> built = MadeFrom(converter_.Context().m_convertedParts, element);
    EXPECT_EQ(std::count_if(built.begin(), built.end(), [](const Index* e) { return e->classNo == kClassRoute; }),
              c.routes)
        << c.code;
    EXPECT_EQ(converter_.Context().m_nearestSizePipes, c.nearest) << c.code << " " << c.sizes;
    ASSERT_EQ(static_cast<int>(converter_.Context().m_logList.size()), c.nearest) << c.code << " " << c.sizes;
    if (c.nearest > 0) {
      const std::string& line = converter_.Context().m_logList.front();
      EXPECT_EQ(line.rfind(std::to_string(element) + ",", 0), 0u) << line;
    }
  }
}

TEST_F(ConveyanceConversionTest, PlppPartsNameEveryEntityByTheirRoundSize) {
  // A straight part is named after its duct shape by its attributes; a
  // PLPP part keeps its own name with the size of its first round
  // connection on every entity built from it.
  SetEngMode(1);
  VamoHansouBuzaiTable::AddUnit(Unit("PLPP000001", 0));
  const struct {
    const char* code;
    const char* name;
  } cases[] = {{"PLPP000001", "Straight 25A"}, {"PIPE000001", "Round Duct 25A"}};
  uint64_t element = 980;
  for (const auto& c : cases) {
    ConveyancePartAttribute part = Pipe(c.code);
    part.partName = "Straight";
    for (ConveyanceRoundConnection& connection : part.roundConnections) connection.diameter = 25.7;
    auto figure = Figure(kFigurePart, ++element, kPlumbingPipe, &part);
    EXPECT_EQ(Convert(figure.get()), 1);
    const std::vector<Index*> built = MadeFrom(converter_.Context().m_convertedParts, element);
    ASSERT_EQ(built.size(), 3u) << c.code;
    for (const Index* e : built) {
      std::string name, code;
      uint32_t packed = 0;
      ASSERT_TRUE(GetEntityKind(e, kEntityKindConveyance, &name, &code, &packed)) << c.code << ", class " << e->classNo;
      EXPECT_EQ(name, c.name) << c.code << ", class " << e->classNo;
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(EntitySuffixLength(packed), 3);  // "25A"
    }
  }
  SetEngMode(0);
}

}  // namespace
