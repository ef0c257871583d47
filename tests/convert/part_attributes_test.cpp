// Part records of a converted conveyance part: the records taken from the
// service combination, material and part-head tables, the shape-code rules
// of the joint and duct records, the size labels of the display name, the
// bend radii fitted to the segments and the size record of a route.
#include "convert/part_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert_arch_elec/entity_kind.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/bend_radii.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Service combination 1: service 65, part 11, second value 2, material 40,
// symbol 5, colour 7, then 60, 70, 80, 90.
const char* const kPartAttributesCombinations =
    "1 65 11 2 40 5 7 60 70 80 90\n"
    "3 66 11 2 99 5 7 60 70 80 90\n";
// This is the material that combination 1 names, so finding 40 in a record shows that the
// combination's own material was kept.
constexpr int kPartAttributesMaterial = 40;
// Material 77 stands in neither combination but is registered in SetUp. A 77 in a record can
// therefore only come from the material argument.
constexpr int kOtherMaterial = 77;
// SetUp adds the part number to this base, giving 14 for part 11 and 28 for part 25, so the stored
// third value tells which part head row was read.
constexpr int kPartThird = 3;

// Each test writes records onto entity_ and reads them back. Tests that loop over cases replace
// the entity first, so that counts and record numbers belong to a single write.
class PartAttributesTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    // The failure tests depend on the gaps in this table: number 2 is not listed, and number 3
    // names material 99, which is not registered below.
    WriteWholeFile(temp_.File("ujk01.tb"), kPartAttributesCombinations);
    for (int material : {30, kPartAttributesMaterial, kOtherMaterial, 101}) {
      KanzaiUnit unit;
      unit.number = material;
      std::memcpy(unit.last, "MATERIAL", 8);
      // The eighth letter is overwritten with the material number, so the eight bytes differ from
      // material to material and a copied record can be traced to its row.
      unit.last[7] = static_cast<unsigned char>(material);
      SetKanzaiUnit(unit);
    }
    // Only parts 11 and 25 get a row. Part 26 has to stay without one, because a later test uses
    // it for the part head failure.
    for (int part : {11, 25}) SetPartHeadRow(part, "head", 1, 2, kPartThird + part);
    // Part 101, the rectangular duct, has no part head.
    SetMaterialClass(101, 0, 0x100);
    entity_ = AllocEntity();
  }
  // Frees whichever entity the test left in entity_, the one from SetUp or a later replacement, so
  // a test that swaps the entity must free the old one itself.
  void TearDown() override {
    FreeEntity(entity_);
    ConverterFixture::TearDown();
  }

  // Passes 0 for both the symbol and the second value, which leaves the combination's own values
  // in place. Zero for material or part likewise keeps the combination's. The attribute may be
  // null, and the result is the converter's status, 0 on success.
  int Write(int shape, int material, int part, int joint, const std::string& sizeCode,
            const ConveyancePartAttribute* attribute = nullptr, int figureKind = 0,
            const OTEntityProperty* figure = nullptr, int combination = 1) {
    return converter_.Conveyance().WritePartAttributes(entity_, combination, shape, material, part, joint, sizeCode, 0,
                                                       0, attribute, figureKind, figure);
  }
  // If the record is absent the expectation fails but the test goes on with a zeroed record.
  JktypeRecord Jktype() {
    JktypeRecord jk{};
    EXPECT_EQ(GetSubrecord(entity_, kKindJktype, 1, &jk), 0);
    return jk;
  }
  // Record numbers start at 1, and the radii come back in stored order, which the bend tests
  // compare with the order of the bends.
  std::vector<double> Radii() {
    std::vector<double> radii;
    for (int n = 1; n <= CountSubrecords(entity_, kKindRadius); ++n) {
      double r = 0.0;
      GetSubrecord(entity_, kKindRadius, n, &r);
      radii.push_back(r);
    }
    return radii;
  }

  TempFolder temp_;
  Index* entity_ = nullptr;
};

TEST_F(PartAttributesTest, MainRecordsComeFromTheTables) {
  ConveyancePartAttribute attribute;
  attribute.partName = "Cap";
  attribute.elevationOffset = 120;
  attribute.elevationFlag = 1;
  ASSERT_EQ(Write(0, 0, 0, 0, "", &attribute), 0);

  const JktypeRecord jk = Jktype();
  // Part 11, second value 2, material 40 and symbol 5 come from the combination line; the last
  // value, 3 + 11 = 14, comes from the row of part head 11.
  const int32_t expectedJk[6] = {11, 2, 0, kPartAttributesMaterial, 5, kPartThird + 11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(jk.dat[i], expectedJk[i]) << i;
  ZflagRecord z{};
  ASSERT_EQ(GetSubrecord(entity_, kKindZflag, 1, &z), 0);
  // The combination's last four values are not stored in table order: 80 goes first, 70 and 60 to
  // places 4 and 5, 90 to place 8, with service 65 at place 6. The elevation offset of 120 is
  // stored negated, followed by its flag.
  const int32_t expectedZ[10] = {80, 0, -120, 1, 70, 60, 65, 0, 90, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(z.dat[i], expectedZ[i]) << i;
  KtypeRecord ktype{};
  ASSERT_EQ(GetSubrecord(entity_, kKindKtype, 1, &ktype), 0);
  EXPECT_EQ(std::memcmp(&ktype, "MATERIA", 7), 0);
  // The eighth byte is the material number that SetUp put there, which shows that the row of
  // material 40 was copied.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&ktype)[7], kPartAttributesMaterial);
  // Order: jktype, ktype, zflag after the display name.
  EXPECT_EQ(GetNthSubrecordKind(entity_, 4), kKindJktype);
  EXPECT_EQ(GetNthSubrecordKind(entity_, 5), kKindKtype);
  EXPECT_EQ(GetNthSubrecordKind(entity_, 6), kKindZflag);
  // The call gave no part and an empty size code, and no joint record comes of that.
  EXPECT_EQ(CountSubrecords(entity_, kKindJoint), 0);
}

TEST_F(PartAttributesTest, SymbolAndSecondValueOverrideTheCombination) {
  // Calls the converter directly because Write fixes these two arguments at 0. The 9 replaces
  // symbol 5, and the 4 replaces second value 2.
  ASSERT_EQ(converter_.Conveyance().WritePartAttributes(entity_, 1, 0, 0, 0, 0, "", 9, 4, nullptr, 0, nullptr), 0);
  const JktypeRecord jk = Jktype();
  EXPECT_EQ(jk.dat[1], 4);
  EXPECT_EQ(jk.dat[4], 9);
}

TEST_F(PartAttributesTest, FailingCombinationWritesNothing) {
  ConveyancePartAttribute attribute;
  attribute.partName = "Cap";
  // A number out of range and a number that is merely not listed give different statuses: 0 is
  // refused by range, while 2 is in range but has no line.
  EXPECT_EQ(Write(0, 0, 0, 0, "", &attribute, 0, nullptr, 0), kCombinationNumberRange);
  EXPECT_EQ(Write(0, 0, 0, 0, "", &attribute, 0, nullptr, 2), -1);  // not listed
  // Even the display name is absent although the attribute has a part name, so a failed
  // combination lookup must end the work before the first record is added.
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

TEST_F(PartAttributesTest, FailingMaterialOrPartHeadKeepsTheOtherRecords) {
  ConveyancePartAttribute attribute;
  attribute.partName = "Elbow";
  attribute.extraSize = 12.5;
  // Combination 3 names material 99, which the material table lacks.
  EXPECT_EQ(Write(0, 0, 25, 510, "1010", &attribute, 0, nullptr, 3), kMaterialNotFound);
  // A failing status does not mean an untouched entity. Name, joint and extra size are already
  // there, while the three records that depend on the lookups are left out together.
  EXPECT_EQ(CountSubrecords(entity_, kKindDispName), 1);
  EXPECT_EQ(CountSubrecords(entity_, kKindJoint), 1);
  EXPECT_EQ(CountSubrecords(entity_, kKindSize), 1);
  EXPECT_EQ(CountSubrecords(entity_, kKindJktype), 0);
  EXPECT_EQ(CountSubrecords(entity_, kKindKtype), 0);
  EXPECT_EQ(CountSubrecords(entity_, kKindZflag), 0);

  // A part without part head.
  DeleteSubrecordsOfKind(entity_, kKindJoint);
  // Material 40 passes its lookup, so this status can only come from part 26, which has no part
  // head row.
  EXPECT_EQ(Write(0, kPartAttributesMaterial, 26, 0, "", nullptr), kPartHeadNotFound);
  EXPECT_EQ(CountSubrecords(entity_, kKindJktype), 0);
}

TEST_F(PartAttributesTest, RectangularDuctPartsSkipThePartHead) {
  ASSERT_EQ(Write(0, kPartAttributesMaterial, 101, 0, "", nullptr), 0);
  EXPECT_EQ(Jktype().dat[0], 101);
  // With no row consulted the third value stays 0, and the missing row is not an error as it is
  // for part 26.
  EXPECT_EQ(Jktype().dat[5], 0);
}

TEST_F(PartAttributesTest, ShapeCodeRules) {
  // Part 25 is entered in the joint table and 26 is not. For shape 30 that decides whether the
  // given part replaces the combination's part 11.
  TugiteTable::AddUnit({25, "joint"});
  struct Case {
    int shape, material, part, joint;
    const char* sizeCode;
    // Expected part and material in the jktype record. Values 11 and 40 mean that the
    // combination's own were kept.
    int j0, j3;
    bool hasJoint, hasDuct, hasInt;
  };
  // Shape 30 shows three outcomes: part 25 replaces part and material, part 26 replaces only the
  // material, and part 0 replaces nothing. Shapes 91 and 92 ignore the material and part given and
  // store fixed pairs, 25 with 30 and 101 with 101. Shape 52 with joint 510 gets a joint record
  // despite its empty size code, and a joint of -1 suppresses the duct record of shape 70.
  const Case cases[] = {
      {0, kOtherMaterial, 25, 0, "1010", 25, kOtherMaterial, true, false, false},
      {0, 0, 25, 0, "1010", 11, kPartAttributesMaterial, true, false, false},  // no material: nothing taken
      {5, kOtherMaterial, 0, 0, "0", 11, kOtherMaterial, false, false, false},
      {52, kOtherMaterial, 25, 510, "", 25, kOtherMaterial, true, false, false},
      {55, kOtherMaterial, 25, 0, "", 25, kOtherMaterial, false, false, false},
      {30, kOtherMaterial, 25, 0, "x", 25, kOtherMaterial, true, false, false},
      {30, kOtherMaterial, 26, 0, "x", 11, kOtherMaterial, true, false, false},  // joint table lacks 26
      {30, kOtherMaterial, 0, 0, "x", 11, kPartAttributesMaterial, false, false, false},
      {21, 0, 0, 0, "", 11, kPartAttributesMaterial, false, false, true},
      {24, 0, 0, 0, "", 11, kPartAttributesMaterial, false, false, true},
      {91, kOtherMaterial, 11, 3, "", 25, 30, false, true, false},
      {92, kOtherMaterial, 11, 3, "", 101, 101, false, true, false},
      {70, kOtherMaterial, 25, 0, "", 25, kOtherMaterial, false, true, false},
      {70, kOtherMaterial, 25, -1, "", 25, kOtherMaterial, false, false, false},
  };
  ConveyancePartAttribute attribute;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " part " << c.part << " joint " << c.joint);
    // A fresh entity for each row, since records left by the previous row would spoil the counts.
    FreeEntity(entity_);
    entity_ = AllocEntity();
    EXPECT_EQ(Write(c.shape, c.material, c.part, c.joint, c.sizeCode, &attribute), 0);
    const JktypeRecord jk = Jktype();
    EXPECT_EQ(jk.dat[0], c.j0);
    EXPECT_EQ(jk.dat[3], c.j3);
    EXPECT_EQ(CountSubrecords(entity_, kKindJoint), c.hasJoint ? 1 : 0);
    EXPECT_EQ(CountSubrecords(entity_, kKindDuct), c.hasDuct ? 1 : 0);
    EXPECT_EQ(CountSubrecords(entity_, kKindInt), c.hasInt ? 1 : 0);
  }
}

TEST_F(PartAttributesTest, JointRecordContents) {
  ConveyancePartAttribute attribute;
  attribute.rectConnections.push_back({1, -1, 400, 300, 0, 0, 0});
  ASSERT_EQ(Write(0, kPartAttributesMaterial, 25, 510, "bendo", &attribute), 0);
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(entity_, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.type, 510);
  EXPECT_EQ(joint.sno, 25);
  EXPECT_STREQ(joint.jtype, "bendo");
  // Of the 400 by 300 connection, the first side gives the radius.
  EXPECT_EQ(joint.r, 400.0);

  // Radius of a refrigerant pair and of a round connection.
  struct Case {
    ConveyancePartAttribute attribute;
    double radius;
  };
  ConveyancePartAttribute pair;
  // The radius is looked up for 19.04, twice the first pipe's 9.52. The second pipe's 15.88 plays
  // no part.
  pair.pairConnections.push_back({1, -1, 9.52, 15.88, 0, 0});
  ConveyancePartAttribute round;
  round.roundConnections.push_back({1, -1, 50, 0, 0});
  // The expected radii are taken from the same lookup functions the parts code offers, so this
  // checks which size is looked up, not the figures in the tables.
  for (const auto& [a, expected] :
       {std::pair{&pair, GetRefrigerantPipeBendRadius(19.04)}, std::pair{&round, GetDuctBendRadius(50)}}) {
    FreeEntity(entity_);
    entity_ = AllocEntity();
    ASSERT_EQ(Write(0, kPartAttributesMaterial, 25, 510, "bendo", a), 0);
    ASSERT_EQ(GetSubrecord(entity_, kKindJoint, 1, &joint), 0);
    EXPECT_EQ(joint.r, expected);
  }

  // A text that does not fit the record leaves part number and text out.
  FreeEntity(entity_);
  entity_ = AllocEntity();
  // Eleven characters are too many for the text field. The call still succeeds and the joint type
  // is still stored, so the status does not tell that the text was dropped.
  ASSERT_EQ(Write(0, kPartAttributesMaterial, 25, 510, "12345678901", &attribute), 0);
  ASSERT_EQ(GetSubrecord(entity_, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.type, 510);
  EXPECT_EQ(joint.sno, 0);
  EXPECT_STREQ(joint.jtype, "");
  // Not a bend joint: no radius.
  FreeEntity(entity_);
  entity_ = AllocEntity();
  // Type, part and connection are as in the first write; only the text differs, so it is the text
  // "bendo" that brings the radius.
  ASSERT_EQ(Write(0, kPartAttributesMaterial, 25, 510, "1010", &attribute), 0);
  ASSERT_EQ(GetSubrecord(entity_, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.r, 0.0);
}

TEST_F(PartAttributesTest, DuctRecordValues) {
  ConveyancePartAttribute attribute;
  attribute.length = 1000;
  // Sizes run from 1 to 4 and shape values from 11 to 18, so a stored number shows by itself which
  // field it came from.
  for (int i = 0; i < 4; ++i) attribute.sizeValues[i] = i + 1;
  for (int i = 0; i < 8; ++i) attribute.shapeValues[i] = 11 + i;
  struct Case {
    int shape;
    double length;
    int index;  // value n is para[n - 1]
    double value;
  };
  // For shape 70, value 1 is the length, values 2 to 5 the sizes and 11 to 18 the shape values.
  // Shape 71 puts 1 in value 6, and shape 92 puts 1 in value 17, where 17 would otherwise stand.
  // Shapes 65, 66 and 67 store a negative number in value 2 instead of the plain size 1. Shape 60
  // without a length takes 50 from the ports.
  const Case cases[] = {
      {70, 1000, 1, 1000}, {70, 1000, 2, 1},    {70, 1000, 5, 4},  {70, 1000, 6, 0},    {70, 1000, 11, 11},
      {70, 1000, 18, 18},  {71, 1000, 6, 1},    {92, 1000, 17, 1}, {92, 1000, 16, 16},  {65, 1000, 2, -0.5},
      {66, 1000, 2, -0.5}, {67, 1000, 2, -1.5}, {60, 0, 1, 50},    {60, 1000, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " value " << c.index);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    // Ports 2 and 3 lie 50 apart.
    const double ports[3][3] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}};
    // The ports must be on the entity before the write, which reads them when the length is 0.
    // Ports 1 and 2 are 100 apart, so a result of 50 proves that the second pair is measured.
    ASSERT_EQ(AddSubrecords(entity_, kKindLoc, {ports[0], ports[1], ports[2]}), 0);
    attribute.length = c.length;
    ASSERT_EQ(Write(c.shape, kOtherMaterial, 25, 7, "", &attribute), 0);
    DuctRecord duct{};
    ASSERT_EQ(GetSubrecord(entity_, kKindDuct, 1, &duct), 0);
    EXPECT_EQ(duct.type, 7);
    EXPECT_DOUBLE_EQ(duct.para[c.index - 1], c.value);
  }
}

TEST_F(PartAttributesTest, DisplayNameWithSizeLabel) {
  struct Case {
    bool english;
    const char* name;  // UTF-8
    const char* code;
    int shape;
    int figureKind;
    bool withFigure;
    int connection;        // 0 none, 1 rectangular 400x300 (width 28 for conduits), 2 round 50.7, 3 pair 9.52
    const char* expected;  // UTF-8
    // Length of the size label at the end of the name, in bytes and without the space: "400X300"
    // is 7, while "400φ" is 5 because the sign takes two bytes.
    int sizeLength;
  };
  // The same rectangular connection gives "400X300" or "400dia." depending on the figure kind, and
  // also "400dia." when no figure is passed. Sizes before the A are cut, not rounded: 50.7 becomes
  // 50A and 9.52 becomes 9A. The elp01 row prints width 28 as 2.8. Without a connection the name
  // gets no label and the length is 0.
  const Case cases[] = {
      {true, "Straight", "DUCT", 55, 8704, true, 1, "Rectangular Duct 400X300", 7},
      {true, "Straight", "DUCT", 50, 8960, true, 1, "Round Duct 400X300", 7},
      {true, "Straight", "DUCT", 50, 8705, true, 1, "Round Duct 400dia.", 7},
      {false, "直管", "DUCT", 50, 8705, true, 1, "丸ダクト直管 400φ", 5},
      {false, "直管", "DUCT", 55, 8704, true, 1, "角ダクト直管 400X300", 7},
      {true, "Straight", "DUCT", 55, 8704, false, 1, "Rectangular Duct 400dia.", 7},
      {true, "直管", "DUCT", 55, 8704, true, 1, "直管 400X300", 7},  // the other language's word stays
      {true, "Conduit", "elp01", 0, 8704, true, 4, "Conduit 2.8", 3},
      {true, "Valve", "V", 0, 8962, true, 2, "Valve 50A", 3},
      {true, "Reducer", "R", 0, 8712, true, 3, "Reducer 9A", 2},
      {true, "Cap", "C", 0, 8962, true, 0, "Cap", 0},
  };
  // A default figure is enough, because the rows differ only in whether a figure is passed at all.
  OTEntityProperty figure;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    SetEngMode(c.english ? 1 : 0);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    ConveyancePartAttribute attribute;
    attribute.partName = Jp(c.name);
    attribute.partCode = c.code;
    if (c.connection == 1) attribute.rectConnections.push_back({1, -1, 400, 300, 0, 0, 0});
    if (c.connection == 4) attribute.rectConnections.push_back({1, -1, 28, 28, 0, 0, 0});
    if (c.connection == 2) attribute.roundConnections.push_back({1, -1, 50.7, 0, 0});
    if (c.connection == 3) attribute.pairConnections.push_back({1, -1, 9.52, 15.88, 0, 0});
    ASSERT_EQ(Write(c.shape, 0, 0, 0, "", &attribute, c.figureKind, c.withFigure ? &figure : nullptr), 0);
    std::string name;
    std::string code;
    uint32_t packed = 0;
    ASSERT_TRUE(GetEntityKind(entity_, kEntityKindConveyance, &name, &code, &packed));
    // Entity texts are EUC-JP, whatever the figure's code.
    EXPECT_EQ(name, SjisToEucText(Jp(c.expected)));
    EXPECT_EQ(code, c.code);
    // The packed value carries the label's length, so the size can be split off the end of the
    // stored name.
    EXPECT_EQ(EntitySuffixLength(packed), c.sizeLength);
    // The duct word put before the part name does not count as a prefix; it is simply part of the
    // name.
    EXPECT_EQ(EntityPrefixLength(packed), 0);
  }
}

TEST_F(PartAttributesTest, BendRadiiFitTheSegments) {
  // A bend of radius r that turns by 60 degrees uses r * tan(30) of each leg. Half a leg of 100
  // leaves 50, so the largest radius is 50 / tan(30) = 50 * tan(60), about 86.6.
  const double c60 = std::cos(60 * M_PI / 180);
  const double s60 = std::sin(60 * M_PI / 180);
  struct Case {
    const char* what;
    std::vector<FPoint> points;
    std::vector<double> listed;
    double fallback;
    int shape;
    std::vector<double> radii;
  };
  // Two right-angle bends on legs of 100. At a right angle the radius equals the length used on
  // each leg, so room and radius are the same number here.
  const std::vector<FPoint> zigzag = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {200, 100, 0}};
  // Normally a bend may use half of each leg, which cuts 200 to 50. A bend beyond the end of the
  // list takes the default, as the second 20 shows. With shape 51 a bend may use what its
  // neighbour leaves: after a first radius of 30 the second gets 100 - 30 = 70, and before a
  // second of 20 the first gets 100 - 20 = 80. A repeated corner point yields no radius at all, so
  // there can be fewer radii than inner points.
  const Case cases[] = {
      {"wanted radius too large for the room", zigzag, {200, 200}, 0, 0, {50, 50}},
      {"wanted radius fits", zigzag, {20}, 20, 0, {20, 20}},
      {"no radius wanted takes the room", zigzag, {}, 0, 3, {50, 50}},
      {"a listed zero takes the default", zigzag, {0, 30}, 25, 0, {25, 30}},
      {"chained bends: the second is limited by what the first left", zigzag, {30, 200}, 0, 51, {30, 70}},
      {"chained bends: a following bend's share of the segment", zigzag, {200, 20}, 0, 51, {80, 20}},
      {"60 degree bend",
       {{0, 0, 0}, {100, 0, 0}, {100 + 100 * c60, 100 * s60, 0}},
       {},
       0,
       0,
       {50 * std::tan(60 * M_PI / 180)}},
      {"a repeated point is no bend", {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {}, 0, 0, {}},
      {"two points", {{0, 0, 0}, {100, 0, 0}}, {50}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    ConveyancePartAttribute attribute;
    attribute.points.assign(c.points.begin(), c.points.end());
    attribute.bendRadii = c.listed;
    attribute.defaultRadius = c.fallback;
    EXPECT_EQ(converter_.Conveyance().SetPartBendRadii(&attribute, c.shape, entity_), 0);
    const std::vector<double> radii = Radii();
    // Stops here on a wrong count, because the loop below indexes the expected list by the stored
    // radii.
    ASSERT_EQ(radii.size(), c.radii.size());
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 1e-6) << i;
  }
}

TEST_F(PartAttributesTest, BendRadiiOfZcu1PartsFollowTheSheetScale) {
  converter_.Context().m_zumen.unitFactor = 1.0;
  converter_.Context().m_zumen.scaleFactor = 0.5;  // S = 2
  ConveyancePartAttribute attribute;
  // The code starting with zcu1 brings in the scale: the listed 40 is divided by S = 2 to give 20.
  // The legs leave room for 50, so the smaller radius is not a matter of space.
  attribute.partCode = "zcu1abc";
  attribute.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
  attribute.bendRadii = {40};
  EXPECT_EQ(converter_.Conveyance().SetPartBendRadii(&attribute, 0, entity_), 0);
  EXPECT_EQ(Radii(), std::vector<double>({20}));
}

TEST_F(PartAttributesTest, BendRadiusThatCannotBeStoredFailsThePart) {
  // Two bends; the store runs out after the first radius. The part must
  // learn it rather than be built with one bend fewer.
  ConveyancePartAttribute attribute;
  attribute.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {200, 100, 0}};
  attribute.bendRadii = {10, 10};
  // One allocation succeeds and the next fails. Both radii of 10 would fit, so only the store can
  // cause the error.
  FailStoreAllocationsAfterForTest(1);
  const int status = converter_.Conveyance().SetPartBendRadii(&attribute, 0, entity_);
  // Turned off before the checks, so that the simulated shortage cannot reach later store calls or
  // other tests.
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_NE(status, 0);
  // The first radius stays on the entity after the failure; nothing is rolled back, and the caller
  // has to discard the part.
  EXPECT_EQ(Radii().size(), 1u);
}

TEST_F(PartAttributesTest, WritesBendRadiiAndExtraSizeOfTheAttribute) {
  ConveyancePartAttribute attribute;
  attribute.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
  attribute.defaultRadius = 10;
  attribute.extraSize = 25;
  // Goes through the whole attribute write, not SetPartBendRadii directly, to show that the write
  // stores the radii itself. The default of 10 fits the legs and is stored unchanged.
  ASSERT_EQ(Write(51, kPartAttributesMaterial, 0, 0, "", &attribute), 0);
  EXPECT_EQ(Radii(), std::vector<double>({10}));
  double extra = 0.0;
  ASSERT_EQ(GetSubrecord(entity_, kKindSize, 1, &extra), 0);
  EXPECT_EQ(extra, 25.0);
}

TEST_F(PartAttributesTest, RouteSizeRecordByMaterial) {
  constexpr int kRect = 101;
  constexpr int kRound = 102;
  constexpr int kRefrigerant = 50;
  constexpr int kPipe = 51;
  // The flags decide how a size is read. Material 51 gets none here and is handled as an ordinary
  // pipe.
  SetKanzaiFlags(kRect, kKanzaiDuctKaku);
  SetKanzaiFlags(kRound, kKanzaiDuctMaruEnkei);
  SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
  // The file name holds the material number in three digits. The refrigerant rows end in a number
  // that goes into the record beside the matched size.
  WriteWholeFile(temp_.File("uksiz050.sz"), "0 6.35 1\n0 9.52 2\n0 12.7 3\n0 15.88 4\n");
  WriteWholeFile(temp_.File("uksiz051.sz"), "0 20 21.7\n0 25 27.2\n0 32 34\n");
  struct Case {
    int material;
    double x, y;
    double expected[5];
  };
  // The round duct repeats its first size and ignores the 100. For refrigerant, 9 and 16 move to
  // the listed 9.52 and 15.88, and their row numbers 2 and 4 are stored too. For the plain pipe,
  // 24 moves to 25 and brings 27.2 from the same row.
  const Case cases[] = {
      {kRect, 400, 300, {400, 300, 0, 0, 0}},
      {kRound, 250, 100, {250, 250, 0, 0, 0}},
      {kRefrigerant, 9, 16, {9.52, 15.88, 2, 4, 0}},
      {kPipe, 24, 0, {25, 27.2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    FreeEntity(entity_);
    entity_ = AllocEntity();
    // An older record is put in first, so the count of 1 and the new values prove that it is
    // replaced and not joined by a second one.
    const KsizehiRecord old{{1, 1}, {1, 1, 1}};
    ASSERT_EQ(AddSubrecords(entity_, kKindKsizehi, {&old}), 0);
    ASSERT_EQ(SetRouteSizeRecord(entity_, c.material, c.x, c.y), 0);
    ASSERT_EQ(CountSubrecords(entity_, kKindKsizehi), 1);
    KsizehiRecord size{};
    ASSERT_EQ(GetSubrecord(entity_, kKindKsizehi, 1, &size), 0);
    const double got[5] = {size.ksize[0], size.ksize[1], size.khi[0], size.khi[1], size.khi[2]};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << i;
  }

  // A pipe without size table, and a rectangular duct of size 0: nothing.
  FreeEntity(entity_);
  entity_ = AllocEntity();
  EXPECT_EQ(SetRouteSizeRecord(entity_, 52, 20, 0), kRouteSizeNotPositive);
  // One side of 0 is enough for the refusal, even though the other side is 300.
  EXPECT_EQ(SetRouteSizeRecord(entity_, kRect, 0, 300), kRouteSizeNotPositive);
  EXPECT_EQ(CountSubrecords(entity_, kKindKsizehi), 0);
}

}  // namespace
