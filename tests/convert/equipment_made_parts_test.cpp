// Conveyance parts built by the equipment path (shape codes 1100 and 1101):
// the code completed by the far port's size, the frame derived from the
// ports, the part head's type and the surface that a 1101 part keeps; the
// straight stub of an equipment with a box extension; a coupler built from
// the cone of its open port.
#include "convert/equipment_made_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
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

constexpr int kFigurePart = 8193;
constexpr int kPlumbingPipe = 8962;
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

std::unique_ptr<OTEntityProperty> Figure(uint64_t element, const ConveyancePartAttribute& part, bool drawing = true) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kFigurePart;
  figure->category = 2;
  figure->classCode = kPlumbingPipe;
  figure->elementNumber = element;
  auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
  AddConveyancePartFields(part, &attribute->fields);
  figure->attributes.push_back(std::move(attribute));
  if (drawing) {
    auto child = std::make_unique<OTEntityProperty>();
    child->kind = 1;
    auto line = std::make_unique<OTPrimLineProperty>();
    line->start = FPoint(0, 0);
    line->end = FPoint(0, 1000);
    line->layer = 3;
    line->color = 0xFF;
    child->primitives.push_back(std::move(line));
    figure->AddChildEntity(std::move(child));
  }
  return figure;
}

void ExpectPoint(const FPoint& p, double x, double y, double z) {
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
  auto figure = Figure(100, EquipmentPart("EQUNIT", 50));
  ASSERT_TRUE(converter_.ConvertEquipmentPart(figure.get(), 1100, 40, 7, -1));

  const ConveyancePartAttribute stored = Stored(*figure);
  EXPECT_EQ(stored.partCode, "EQUNIT50");
  // Frame: origin, along the ports, towards the direction point, across.
  ASSERT_EQ(stored.extraPoints.size(), 4u);
  ExpectPoint(stored.extraPoints[0], 0, 0, 0);
  ExpectPoint(stored.extraPoints[1], 0, 1, 0);
  ExpectPoint(stored.extraPoints[2], 0, 0, 1);
  ExpectPoint(stored.extraPoints[3], 1, 0, 0);

  // The kept line and the part head, whose type takes the material and
  // the part number; a joint table below 0 keeps the row's value.
  Index* head = nullptr;
  int count = 0;
  for (Index* e = converter_.m_resultChain; e != nullptr; e = e->next, ++count) {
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
  auto figure = Figure(200, EquipmentPart("EQSURF0001", 80));
  ASSERT_TRUE(converter_.ConvertEquipmentPart(figure.get(), 1101, -1, -1, -1));
  Index* surface = converter_.m_resultChain;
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
  ExpectPoint(stored.extraPoints[1], 0, -1, 0);  // from port 2 to port 1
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
    auto figure = Figure(++element, c.part, c.drawing);
    EXPECT_FALSE(converter_.ConvertEquipmentPart(figure.get(), c.shape, 1, 2, 3));
    EXPECT_EQ(converter_.m_resultChain, nullptr);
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
    FreeEntityChain(converter_.m_resultChain);
    converter_.m_resultChain = nullptr;
    auto figure = Equipment(++element, c.w, c.portKind, 150, c.height);
    ASSERT_TRUE(ConvertEquipmentStub(&converter_, figure.get()));
    Index* stub = converter_.m_resultChain;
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
    EXPECT_FALSE(ConvertEquipmentStub(&converter_, figure)) << figure->elementNumber;
  }
  EXPECT_EQ(converter_.m_resultChain, nullptr);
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
  EXPECT_EQ(converter_.ConvertEquipmentFigure(figure.get(), 0), 1);
  EXPECT_EQ(converter_.m_equipmentConverted, 1);
  EXPECT_EQ(converter_.m_equipmentPartial + converter_.m_equipmentFailed, 0);
  // Ports, part head, region box, outlines, then the cone; each numbered
  // and linked to the element, the surfaces named by the equipment.
  std::vector<int> classes;
  Index* last = nullptr;
  for (Index* e = converter_.m_resultChain; e != nullptr; e = e->next) {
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
  EXPECT_EQ(db_.m_mapPartLinks[700].count(4242), 1u);
}

TEST_F(EquipmentMadePartsTest, CouplerWithoutAnOpenPortIsLoggedOrLeftToTheEquipmentPath) {
  // A port drawn with its connection number gives no cone: the coupler is
  // logged as failed. Without a child drawing the coupler path does not
  // take it.
  auto connected = Coupler(710, true, true);
  EXPECT_TRUE(ConvertEquipmentWithPorts(&converter_, connected.get()));
  EXPECT_EQ(converter_.m_equipmentFailed, 1);
  EXPECT_EQ(converter_.m_logList.size(), 1u);
  EXPECT_EQ(converter_.m_resultChain, nullptr);
  auto bare = Coupler(711, false, false);
  EXPECT_FALSE(ConvertEquipmentWithPorts(&converter_, bare.get()));
  EXPECT_EQ(converter_.m_equipmentFailed, 1);
}

}  // namespace
