// Conveyance parts built by the equipment path (shape codes 1100 and 1101):
// the code completed by the far port's size, the frame derived from the
// ports, the part head's type and the surface that a 1101 part keeps; the
// straight stub of an equipment with a box extension; a coupler built from
// the cone of its open port; the text of an equipment connection with and
// without its run; the branch node, ports, box record and stub of a duct
// box.
#include "convert/equipment_made_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/equipment_converter.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kTol = 1e-9;

// Ports (0,0,0) and (0,1000,0) of diameter `diameter`, and a direction
// point at (0,0,500) (a point without connection).
ConveyancePartAttribute EquipmentPart(const std::string& code, double diameter) {
  ConveyancePartAttribute part;
  part.partCode = code;
  part.partName = "Unit";
  part.points = {FPoint(0, 0, 0), FPoint(0, 1000, 0), FPoint(0, 0, 500)};
  for (int own : {0, 1}) {
    ConveyanceRoundConnection c;
    c.own = own;
    c.partner = 1 - own;
    c.diameter = diameter;
    part.roundConnections.push_back(c);
  }
  return part;
}

std::unique_ptr<OTEntityProperty> EquipmentMadePartsFigure(uint64_t element, const ConveyancePartAttribute& part,
                                                           bool drawing = true) {
  const FPoint end(0, 1000);
  return converttest::ConveyanceFigure(element, part, drawing ? &end : nullptr);
}

void EquipmentMadePartsExpectPoint(const FPoint& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.z, z, kTol);
}

class EquipmentMadePartsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/").c_str());
  }
  void Mapping(const std::string& rows) { WriteWholeFile(temp_.path() + "/KiroBuzaiMappingP.tb", rows); }
  ConveyancePartAttribute Stored(const OTEntityProperty& figure) {
    ConveyancePartAttribute part;
    EXPECT_TRUE(ReadConveyancePartAttribute(figure, &part));
    return part;
  }
  TempFolder temp_;
};

TEST_F(EquipmentMadePartsTest, SizedPartIsLookedUpWithItsSizeAndTypedByItsTableRow) {
  // Listed only under the code followed by the far port's size: a part
  // number above 0 keeps the drawing and adds a part head.
  Mapping("EQUNIT50,5,Unit,0,0,0,0,0,0,0,0,0,0,0,1,2,3\n");
  auto figure = EquipmentMadePartsFigure(100, EquipmentPart("EQUNIT", 50));
  ASSERT_TRUE(converter_.Conveyance().ConvertEquipmentPart(figure.get(), 1100, 40, 7, -1));

  const ConveyancePartAttribute stored = Stored(*figure);
  EXPECT_EQ(stored.partCode, "EQUNIT50");
  // Frame: origin, along the ports, towards the direction point, across.
  ASSERT_EQ(stored.extraPoints.size(), 4u);
  EquipmentMadePartsExpectPoint(stored.extraPoints[0], 0, 0, 0);
  EquipmentMadePartsExpectPoint(stored.extraPoints[1], 0, 1, 0);
  EquipmentMadePartsExpectPoint(stored.extraPoints[2], 0, 0, 1);
  EquipmentMadePartsExpectPoint(stored.extraPoints[3], 1, 0, 0);

  // The kept line and the part head, whose type takes the material and
  // the part number; a joint table below 0 keeps the row's value.
  Index* head = nullptr;
  int count = 0;
  for (Index* e = converter_.Context().m_resultChain; e != nullptr; e = e->next, ++count) {
    if (e->classNo == kClassPartHead) head = e;
  }
  EXPECT_EQ(count, 2);
  ASSERT_NE(head, nullptr);
  TypeRecord type{};
  ASSERT_EQ(GetSubrecord(head, kKindType, 1, &type), 0);
  EXPECT_EQ(type.dat[0], 40);
  EXPECT_EQ(type.dat[1], 7);
  EXPECT_EQ(type.dat[2], 3);
}

TEST_F(EquipmentMadePartsTest, SurfacePartKeepsOnlyItsBodyAsASurface) {
  // Part number 0: a region box over the kept drawing; only the box stays,
  // as a surface without group links.
  Mapping("EQSURF0001,0,Surface,0,0,0,0,0,0,0,0,500,300,200\n");
  auto figure = EquipmentMadePartsFigure(200, EquipmentPart("EQSURF0001", 80));
  ASSERT_TRUE(converter_.Conveyance().ConvertEquipmentPart(figure.get(), 1101, -1, -1, -1));
  Index* surface = converter_.Context().m_resultChain;
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->next, nullptr);
  EXPECT_EQ(surface->classNo, kClassSurface);
  EXPECT_EQ(CountSubrecords(surface, kKindGroup), 0);
  // The freed pieces are no longer linked to the element.
  std::vector<uint64_t> linked;
  db_.GetEntityLinks(200, &linked);
  EXPECT_EQ(linked, std::vector<uint64_t>{EntityIdOf(*surface)});

  const ConveyancePartAttribute stored = Stored(*figure);
  EXPECT_EQ(stored.partCode, "EQSURF0001");
  ASSERT_EQ(stored.extraPoints.size(), 4u);
  EquipmentMadePartsExpectPoint(stored.extraPoints[1], 0, -1, 0);  // from port 2 to port 1
  const FPoint& d = stored.extraPoints[1];
  const FPoint& n = stored.extraPoints[2];
  EXPECT_NEAR(d.x * n.x + d.y * n.y + d.z * n.z, 0.0, kTol);
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, kTol);
  EXPECT_NEAR(stored.shapeValues[0], 2.0 * stored.shapeValues[1] + 80.0, kTol);
}

TEST_F(EquipmentMadePartsTest, PartsThatCannotBeBuiltAreRefused) {
  ConveyancePartAttribute onePort = EquipmentPart("EQUNIT", 50);
  onePort.points.resize(1);
  onePort.roundConnections.resize(1);
  struct Case {
    const char* what;
    ConveyancePartAttribute part;
    int shape;
    bool drawing;
  };
  const Case cases[] = {
      {"one port only", onePort, 1100, true},
      {"nothing to keep and no table row", EquipmentPart("EQUNIT", 50), 1100, false},
      {"not an equipment shape", EquipmentPart("EQUNIT", 50), 1102, true},
  };
  uint64_t element = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto figure = EquipmentMadePartsFigure(++element, c.part, c.drawing);
    EXPECT_FALSE(converter_.Conveyance().ConvertEquipmentPart(figure.get(), c.shape, 1, 2, 3));
    EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  }
}

// An equipment whose frame stands at (0, 0, 1000) with its third axis up.
std::unique_ptr<OTEntityProperty> Equipment(uint64_t element, double boxExtension, int portKind, double width,
                                            double height) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kEquipmentAttributeKind;
  figure->category = 3;
  figure->elementNumber = element;
  auto attribute = std::make_unique<EquipmentAttribute>();
  attribute->boxExtension = boxExtension;
  attribute->frame = {FPoint(0, 0, 1000), FPoint(128, 0, 1000), FPoint(0, 128, 1000), FPoint(0, 0, 1128)};
  attribute->fields.AddInt("stubPortKind", portKind);
  attribute->fields.AddDouble("stubWidth", width);
  attribute->fields.AddDouble("stubHeight", height);
  figure->attributes.push_back(std::move(attribute));
  return figure;
}

TEST_F(EquipmentMadePartsTest, StubRunsFromTheFrameByItsPortKind) {
  struct Case {
    const char* what;
    double w;
    int portKind;
    double height;  // 0 round
    double startZ, endZ;
  };
  const Case cases[] = {
      {"port kind 4, no extension, rectangular", 0, 4, 100, 924, 1000},
      {"port kind 4, no extension, round", 0, 4, 0, 1000, 1076},
      {"port kind 5, rectangular", 100, 5, 100, 920, 1100},
      {"plain round", 100, 0, 0, 1000, 1100},
  };
  uint64_t element = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    auto figure = Equipment(++element, c.w, c.portKind, 150, c.height);
    ASSERT_TRUE(ConvertEquipmentStub(&converter_.Equipment(), figure.get()));
    Index* stub = converter_.Context().m_resultChain;
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->next, nullptr);
    EXPECT_EQ(stub->classNo, kClassSurface);
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*stub)), element);
    if (c.height != 0.0) {
      SRectangle2 solid{};
      ASSERT_EQ(GetSubrecord(stub, kKindSrectangle2, 1, &solid), 0);
      EXPECT_NEAR(solid.s[0].o[2], c.startZ, kTol);
      EXPECT_NEAR(solid.s[1].o[2], c.endZ, kTol);
      EXPECT_NEAR(solid.s[0].r[0], 150, kTol);
      EXPECT_NEAR(solid.s[0].r[1], c.height, kTol);
    } else {
      SCircle2 solid{};
      ASSERT_EQ(GetSubrecord(stub, kKindScircle2, 1, &solid), 0);
      EXPECT_NEAR(solid.s[0].o[2], c.startZ, kTol);
      EXPECT_NEAR(solid.s[1].o[2], c.endZ, kTol);
      EXPECT_NEAR(solid.s[0].r[0], 75, kTol);
    }
  }
}

TEST_F(EquipmentMadePartsTest, EquipmentWithoutAStubGetsNone) {
  auto noRun = Equipment(601, 0, 0, 150, 0);
  auto noWidth = Equipment(602, 100, 4, 0, 100);
  auto group = Equipment(603, 100, 0, 150, 0);
  static_cast<EquipmentAttribute*>(group->attributes.front().get())->groupFlag = 1;
  auto shortFrame = Equipment(604, 100, 0, 150, 0);
  static_cast<EquipmentAttribute*>(shortFrame->attributes.front().get())->frame.resize(3);
  for (OTEntityProperty* figure : {noRun.get(), noWidth.get(), group.get(), shortFrame.get()}) {
    EXPECT_FALSE(ConvertEquipmentStub(&converter_.Equipment(), figure)) << figure->elementNumber;
  }
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
}

// A refrigerant coupler: a 100 cube on a frame of scale 1 with one
// connection and one drawn outline; its first child draws the open port
// (two points across the opening, then the tip), without a connection
// number unless `connected`.
std::unique_ptr<OTEntityProperty> Coupler(uint64_t element, bool child, bool connected) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kEquipmentAttributeKind;
  figure->category = 3;
  figure->elementNumber = element;
  auto attribute = std::make_unique<EquipmentAttribute>();
  attribute->code = "A0S93%FRON_COUPLER2";
  attribute->name = "Coupler";
  attribute->length = attribute->width = attribute->height = 100;
  attribute->frame = {FPoint(0, 0, 0), FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 128)};
  EquipmentConnection connection;
  connection.position = FPoint(0, 0, 50);
  connection.connectedElement = 4242;
  attribute->connections.push_back(connection);
  EquipmentOutline outline;
  outline.flag = 1;
  outline.points = {FPoint(0, 0, 0), FPoint(100, 0, 0), FPoint(100, 100, 0)};
  attribute->outlines.push_back(outline);
  figure->attributes.push_back(std::move(attribute));
  if (child) {
    auto drawing = std::make_unique<OTEntityProperty>();
    drawing->kind = 1;
    auto port = std::make_unique<OTPrimPolylineProperty>();
    port->points = {FPoint(0, -10, 50), FPoint(0, 10, 50), FPoint(-20, 0, 50)};
    port->layer = 1;
    if (connected) port->fields.AddInt("connection", 1);
    drawing->primitives.push_back(std::move(port));
    figure->AddChildEntity(std::move(drawing));
  }
  return figure;
}

TEST_F(EquipmentMadePartsTest, CouplerIsBuiltFromTheConeOfItsOpenPort) {
  auto figure = Coupler(700, true, false);
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentFigure(figure.get(), 0), 1);
  EXPECT_EQ(converter_.Context().m_equipmentConverted, 1);
  EXPECT_EQ(converter_.Context().m_equipmentPartial + converter_.Context().m_equipmentFailed, 0);
  // Ports, part head, region box, outlines, then the cone; each numbered
  // and linked to the element, the surfaces named by the equipment.
  std::vector<int> classes;
  Index* last = nullptr;
  for (Index* e = converter_.Context().m_resultChain; e != nullptr; e = e->next) {
    classes.push_back(e->classNo);
    last = e;
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 700u) << e->classNo;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->classNo, kClassSurface);
  std::string name;
  std::string code;
  ASSERT_TRUE(GetEntityKind(last, 2, &name, &code, nullptr));
  EXPECT_EQ(name, "Coupler");
  EXPECT_EQ(code, "A0S93%FRON_COUPLER2");
  EXPECT_GE(classes.size(), 5u);
  EXPECT_EQ(db_.Links().PartLinks()[700].count(4242), 1u);
}

TEST_F(EquipmentMadePartsTest, CouplerWithoutAnOpenPortIsLoggedOrLeftToTheEquipmentPath) {
  // A port drawn with its connection number gives no cone: the coupler is
  // logged as failed. Without a child drawing the coupler path does not
  // take it.
  auto connected = Coupler(710, true, true);
  EXPECT_TRUE(ConvertEquipmentWithPorts(&converter_.Equipment(), connected.get()));
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 1);
  EXPECT_EQ(converter_.Context().m_logList.size(), 1u);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  auto bare = Coupler(711, false, false);
  EXPECT_FALSE(ConvertEquipmentWithPorts(&converter_.Equipment(), bare.get()));
  EXPECT_EQ(converter_.Context().m_equipmentFailed, 1);
}

// ---- The text of an equipment connection.

std::string ConnectionLine(const std::string& text) {
  const size_t at = text.find("connection=");
  if (at == std::string::npos) return std::string();
  return text.substr(at, text.find('\n', at) - at);
}

TEST(EquipmentConnectionTextTest, RunIsReadWhenGivenAndWrittenOnlyThen) {
  struct Case {
    const char* what;
    const char* connection;  // value of the field
    bool reads;
    bool hasRun;
  };
  const Case cases[] = {
      {"older text", "1,2,3;2;0;50;0;40;77", true, false},
      {"with the run", "1,2,3;2;1;50;2;40;77;4,5,6.5;12;300,200,0,0,25;1,-2,3", true, true},
      {"run without its values", "1,2,3;2;0;50;0;40;77;4,5,6;12;300,200,0,0,25", false, false},
      {"four sizes", "1,2,3;2;0;50;0;40;77;4,5,6;12;300,200,0,25;1,2,3", false, false},
      {"value not an integer", "1,2,3;2;0;50;0;40;77;4,5,6;12;300,200,0,0,25;1,2.5,3", false, false},
      {"spec not an integer", "1,2,3;2;0;50;0;40;77;4,5,6;x;300,200,0,0,25;1,2,3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("kind=12289\nid=0\nconnection=") + c.connection + "\nedgeSizes=600,300\n";
    std::unique_ptr<OTAttributeProperty> read = otCreateAttributeProperty(text);
    if (!c.reads) {
      EXPECT_EQ(read, nullptr);
      continue;
    }
    ASSERT_NE(read, nullptr);
    const auto* equipment = dynamic_cast<const EquipmentAttribute*>(read.get());
    ASSERT_NE(equipment, nullptr);
    ASSERT_EQ(equipment->connections.size(), 1u);
    const EquipmentConnection& k = equipment->connections[0];
    EXPECT_EQ(k.hasRun, c.hasRun);
    EXPECT_EQ(k.connectionClass, 2);
    EXPECT_EQ(k.connectedElement, 77u);
    if (c.hasRun) {
      EquipmentMadePartsExpectPoint(k.endPosition, 4, 5, 6.5);
      EXPECT_EQ(k.specNumber, 12);
      EXPECT_EQ(std::vector<double>(k.sizes, k.sizes + 5), (std::vector<double>{300, 200, 0, 0, 25}));
      EXPECT_EQ(std::vector<int32_t>(k.values, k.values + 3), (std::vector<int32_t>{1, -2, 3}));
    }
    // Written back as it was read; the edge sizes pass through.
    const std::string written = FormatAttributeText(*read);
    EXPECT_EQ(ConnectionLine(written), std::string("connection=") + c.connection);
    EXPECT_NE(written.find("\nedgeSizes=600,300\n"), std::string::npos);
  }
}

TEST(EquipmentConnectionTextTest, RunEndMovesWithTheFigure) {
  EquipmentAttribute a;
  EquipmentConnection c;
  c.position = FPoint(1, 2, 3);
  c.hasRun = true;
  c.endPosition = FPoint(10, 20, 30);
  a.connections.push_back(c);
  a.ScalePoints(2.0);
  a.Offset(FPoint(100, 200, 0), 5.0);
  EquipmentMadePartsExpectPoint(a.connections[0].position, 102, 204, 11);
  EquipmentMadePartsExpectPoint(a.connections[0].endPosition, 120, 240, 65);
}

// ---- Duct boxes.

// Combination 65 (pipes) and 106 (ducts): part 11, material 40.
const char* const kBoxCombinations =
    "65 65 11 2 40 5 7 60 70 80 90\n"
    "106 106 11 2 40 5 7 60 70 80 90\n";

class DuctBoxTest : public EquipmentMadePartsTest {
 protected:
  void SetUp() override {
    EquipmentMadePartsTest::SetUp();
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    WriteWholeFile(temp_.File("ujk01.tb"), kBoxCombinations);
    for (int material : {30, 40, 101}) {
      KanzaiUnit unit;
      unit.number = material;
      std::memcpy(unit.last, "MATERIAL", 8);
      SetKanzaiUnit(unit);
    }
    for (int part : {11, 25}) SetPartHeadRow(part, "head", 1, 2, 3);
    SetMaterialClass(101, 0, 0x100);  // the rectangular duct: no part head
  }

  // A group on a frame of scale 2 at (1000, 2000, 0): W 100, L 300, H 50
  // at box offset (10, 20, 0), so h1 100, h2 300, h3 50 and the centre
  // (1120, 2340, 50). Its connection runs from (1100, 2000, 50) to
  // (1100, 1800, 50) with the size block 300, 200, 0, 0, 25; a round stub
  // 150 wide for a box extension of 100.
  static std::unique_ptr<OTEntityProperty> Box(uint64_t element, int connectionClass, uint64_t connected) {
    auto figure = std::make_unique<OTEntityProperty>();
    figure->kind = kEquipmentAttributeKind;
    figure->category = 3;
    figure->classCode = 8713;
    figure->elementNumber = element;
    auto a = std::make_unique<EquipmentAttribute>();
    a->groupFlag = 1;
    a->name = "Box";
    a->code = "A0BOX";
    a->width = 100;
    a->length = 300;
    a->height = 50;
    a->boxOffset = FPoint(10, 20, 0);
    a->boxExtension = 100;
    a->frame = {FPoint(1000, 2000, 0), FPoint(1256, 2000, 0), FPoint(1000, 2256, 0), FPoint(1000, 2000, 256)};
    EquipmentConnection c;
    c.position = FPoint(1100, 2000, 50);
    c.connectionClass = connectionClass;
    c.connectedElement = connected;
    c.hasRun = true;
    c.endPosition = FPoint(1100, 1800, 50);
    c.specNumber = 3;
    const double sizes[5] = {300, 200, 0, 0, 25};
    std::copy(sizes, sizes + 5, c.sizes);
    c.values[0] = 1, c.values[1] = 2, c.values[2] = 3;
    a->connections.push_back(c);
    a->fields.AddDouble("stubWidth", 150);
    a->fields.AddText("edgeSizes", "600,300");
    figure->attributes.push_back(std::move(a));
    return figure;
  }
  static EquipmentAttribute& Attribute(OTEntityProperty& figure) {
    return *static_cast<EquipmentAttribute*>(figure.attributes.front().get());
  }
  static std::vector<Index*> Nodes(Index* chain) {
    std::vector<Index*> nodes;
    for (Index* e = chain; e != nullptr; e = e->next) {
      if (e->classNo == kClassBranch) nodes.push_back(e);
    }
    return nodes;
  }
  static Index* NodeAt(Index* chain, double x, double y, double z) {
    for (Index* n : Nodes(chain)) {
      PPoint p{};
      if (GetSubrecord(n, kKindPpoint, 1, &p) == 0 && std::fabs(p.p[0] - x) < 1e-6 && std::fabs(p.p[1] - y) < 1e-6 &&
          std::fabs(p.p[2] - z) < 1e-6) {
        return n;
      }
    }
    return nullptr;
  }
};

TEST_F(DuctBoxTest, GroupBecomesABranchNodeWithItsBoxAndStub) {
  auto figure = Box(900, 2, 4242);
  ASSERT_TRUE(ConvertEquipmentBox(&converter_.Equipment(), figure.get()));

  // The box's node in the middle of the run, the end node at its far end.
  Index* parts = converter_.Context().m_convertedParts;
  Index* box = NodeAt(parts, 1100, 1900, 50);
  ASSERT_NE(box, nullptr);
  Index* end = NodeAt(parts, 1100, 1800, 50);
  ASSERT_NE(end, nullptr);
  // The box record: length 2 h2, width 2 h1 and height 2 h3 as its values
  // 11, 12 and 13, which the fitting's record takes as width, length and
  // height.
  DuctRecord duct{};
  ASSERT_EQ(GetSubrecord(box, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.type, MakeDuctType(5, 14, 0));
  EXPECT_NEAR(duct.para[0], 200, kTol);
  EXPECT_NEAR(duct.para[1], 600, kTol);
  EXPECT_NEAR(duct.para[2], 100, kTol);
  // Axis lines through the centre: length, width, height.
  ASSERT_EQ(CountSubrecords(box, kKindLoc2), 3);
  const double expected[3][6] = {
      {1120, 2040, 50, 1120, 2640, 50}, {1020, 2340, 50, 1220, 2340, 50}, {1120, 2340, 0, 1120, 2340, 100}};
  for (int i = 0; i < 3; ++i) {
    Loc2Record line{};
    ASSERT_EQ(GetSubrecord(box, kKindLoc2, i + 1, &line), 0);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(line.v[j / 3][j % 3], expected[i][j], kTol) << i << "," << j;
  }
  // The end node connects to the connected figure with the link values.
  JktableRecord link{};
  ASSERT_EQ(GetSubrecord(end, kKindJktable, 1, &link), 0);
  EXPECT_EQ(link.GrpNo_A, 900u);
  EXPECT_EQ(link.GrpNo_B, 4242u);
  EXPECT_EQ(link.CtrNo_B1, 1);
  EXPECT_EQ(link.CtrNo_B2, 2);
  EXPECT_EQ(link.Setuzoku, 3);

  // Every entity linked to the element; the nodes named by the equipment;
  // the HVAC box on the HVAC duct layer.
  for (Index* e = parts; e != nullptr; e = e->next) {
    EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 900u) << e->classNo;
    int32_t layer = 0;
    ASSERT_EQ(GetEntityLayer(e, &layer), 0);
    EXPECT_EQ(layer & 0xFFFF, 4);
  }
  for (Index* n : Nodes(parts)) {
    std::string name;
    std::string code;
    ASSERT_TRUE(GetEntityKind(n, 1, &name, &code, nullptr));
    EXPECT_EQ(name, "Box");
    EXPECT_EQ(code, "A0BOX");
  }

  // The stub leaves the bottom face of the box: from (1120, 2340, 0) down
  // by the box extension.
  Index* stub = converter_.Context().m_resultChain;
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->next, nullptr);
  EXPECT_EQ(stub->classNo, kClassSurface);
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*stub)), 900u);
  SCircle2 solid{};
  ASSERT_EQ(GetSubrecord(stub, kKindScircle2, 1, &solid), 0);
  EXPECT_NEAR(solid.s[0].o[0], 1120, kTol);
  EXPECT_NEAR(solid.s[0].o[1], 2340, kTol);
  EXPECT_NEAR(solid.s[0].o[2], 0, kTol);
  EXPECT_NEAR(solid.s[1].o[2], -100, kTol);
  EXPECT_NEAR(solid.s[0].r[0], 75, kTol);
}

TEST_F(DuctBoxTest, GroupWithoutAWholeBoxKeepsItsNodeAndPortsOnly) {
  struct Case {
    const char* what;
    void (*change)(EquipmentAttribute*);
  };
  const Case cases[] = {
      {"frame of three points", [](EquipmentAttribute* a) { a->frame.resize(3); }},
      {"no height", [](EquipmentAttribute* a) { a->height = 0; }},
  };
  uint64_t element = 910;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(converter_.Context().m_convertedParts);
    converter_.Context().m_convertedParts = nullptr;
    auto figure = Box(++element, 2, 4242);
    c.change(&Attribute(*figure));
    ASSERT_TRUE(ConvertEquipmentBox(&converter_.Equipment(), figure.get()));
    Index* box = NodeAt(converter_.Context().m_convertedParts, 1100, 1900, 50);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(NodeAt(converter_.Context().m_convertedParts, 1100, 1800, 50), nullptr);
    EXPECT_EQ(CountSubrecords(box, kKindDuct), 0);
    EXPECT_EQ(CountSubrecords(box, kKindLoc2), 0);
    EXPECT_EQ(converter_.Context().m_resultChain, nullptr);  // no stub
  }
}

TEST_F(DuctBoxTest, ConnectionClassGivesModeMaterialAndPart) {
  struct Case {
    int connectionClass;
    int modeNumber;
    int material;
    int part;
  };
  // Ducts take their fixed material and part; a pipe takes the service
  // combination's (material 40, part 11).
  const Case cases[] = {{2, 3, 101, 101}, {3, 3, 30, 25}, {5, 4, 40, 11}};
  uint64_t element = 920;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionClass);
    FreeEntityChain(converter_.Context().m_convertedParts);
    converter_.Context().m_convertedParts = nullptr;
    auto figure = Box(++element, c.connectionClass, 4242);
    figure->classCode = 8960;
    ASSERT_TRUE(ConvertEquipmentBox(&converter_.Equipment(), figure.get()));
    ASSERT_NE(converter_.Context().m_convertedParts, nullptr);
    for (Index* e = converter_.Context().m_convertedParts; e != nullptr; e = e->next) {
      int32_t mode = 0;
      int32_t modeNumber = 0;
      ASSERT_EQ(GetEntityMode(e, &mode, &modeNumber), 0);
      EXPECT_EQ(mode, 1);
      EXPECT_EQ(modeNumber, c.modeNumber);
      int32_t layer = 0;
      ASSERT_EQ(GetEntityLayer(e, &layer), 0);
      EXPECT_EQ(layer & 0xFFFF, 3);  // not the HVAC box: the plumbing duct layer
      JktypeRecord jk{};
      ASSERT_EQ(GetSubrecord(e, kKindJktype, 1, &jk), 0);
      EXPECT_EQ(jk.dat[jktype_field::kMaterial], c.material);
      EXPECT_EQ(jk.dat[jktype_field::kPartCode], c.part);
    }
  }
}

TEST_F(DuctBoxTest, PortSizesComeFromTheRunOrAThirdOfTheEdgeSizes) {
  // The route of the run carries the ports' size record.
  struct Case {
    const char* what;
    uint64_t connected;
    double size1, size2, size4;
  };
  const Case cases[] = {
      {"connected: the run's size block", 4242, 300, 200, 25},
      {"unconnected: a third of the edge sizes", 0, 200, 100, -1},
  };
  uint64_t element = 930;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(converter_.Context().m_convertedParts);
    converter_.Context().m_convertedParts = nullptr;
    auto figure = Box(++element, 2, c.connected);
    ASSERT_TRUE(ConvertEquipmentBox(&converter_.Equipment(), figure.get()));
    Index* route = nullptr;
    for (Index* e = converter_.Context().m_convertedParts; e != nullptr; e = e->next) {
      if (e->classNo == kClassRoute) route = e;
    }
    ASSERT_NE(route, nullptr);
    KazuRecord sizes{};
    ASSERT_EQ(GetSubrecord(route, kKindKazu, 1, &sizes), 0);
    const double expected[] = {c.size1, c.size2, -1, c.size4, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(sizes.dat[i], expected[i], kTol) << i;
  }
}

TEST_F(DuctBoxTest, BoxJoinsTheFirstConnectedRunWithAClass) {
  struct Case {
    const char* what;
    int secondClass;
    uint64_t firstConnected, secondConnected;
    double endY;  // far end of the chosen run
  };
  // The first run ends at y 1800, the second at y 1700.
  const Case cases[] = {
      {"the second is the first connected", 3, 0, 55, 1700},
      {"the first connected has no class", 0, 0, 55, 1800},
      {"none connected", 3, 0, 0, 1800},
  };
  uint64_t element = 940;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(converter_.Context().m_convertedParts);
    converter_.Context().m_convertedParts = nullptr;
    auto figure = Box(++element, 2, c.firstConnected);
    EquipmentAttribute& a = Attribute(*figure);
    EquipmentConnection second = a.connections[0];
    second.connectionClass = c.secondClass;
    second.connectedElement = c.secondConnected;
    second.endPosition = FPoint(1100, 1700, 50);
    a.connections.push_back(second);
    ASSERT_TRUE(ConvertEquipmentBox(&converter_.Equipment(), figure.get()));
    EXPECT_NE(NodeAt(converter_.Context().m_convertedParts, 1100, c.endY, 50), nullptr);
  }
}

TEST_F(DuctBoxTest, BoxThatCannotBeBuiltLeavesNothing) {
  auto noRun = Box(950, 2, 4242);
  Attribute(*noRun).connections[0].hasRun = false;
  auto noConnection = Box(951, 2, 4242);
  Attribute(*noConnection).connections.clear();
  auto noCombination = Box(952, 2, 4242);
  WriteWholeFile(temp_.File("ujk01.tb"), "65 65 11 2 40 5 7 60 70 80 90\n");
  for (OTEntityProperty* figure : {noRun.get(), noConnection.get(), noCombination.get()}) {
    EXPECT_FALSE(ConvertEquipmentBox(&converter_.Equipment(), figure)) << figure->elementNumber;
  }
  EXPECT_EQ(converter_.Context().m_convertedParts, nullptr);
  EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
}

TEST_F(DuctBoxTest, EquipmentEntryBuildsTheBoxOfAGroup) {
  // The group's box replaces the ordinary conversion of the group figure.
  auto figure = Box(960, 2, 4242);
  EXPECT_EQ(converter_.Equipment().ConvertEquipmentFigure(figure.get(), 0), 1);
  EXPECT_NE(NodeAt(converter_.Context().m_convertedParts, 1100, 1900, 50), nullptr);
  EXPECT_EQ(converter_.Context().m_equipmentConverted + converter_.Context().m_equipmentPartial +
                converter_.Context().m_equipmentFailed,
            0);
}

}  // namespace
