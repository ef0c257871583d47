// Parametric parts: the letters of a template line become numbers, the
// template reads its dimensions from them, and the part is placed on the
// figure's frame. Templates and lines live in a temporary parametric
// folder; the template is a cylinder whose radii and end points come from
// the line, so the built geometry can be checked against its formulas.
#include "convert/parametric_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "parts/conveyance_helpers.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kParametricPartsTol = 1e-6;

// The cylinder's dimension values in the store's order: start centre (3),
// start radii (2), end centre (3), end radii (2), corner radius (1).
constexpr int kCylinderValues = 11;
// A line for the cylinder: centre offset C along X, diameter A, height B.
const char kCylinderLine[] = "cyl,C,0,0,A/2,A/2,C,0,B,A/2,A/2,0";

class ParametricPartsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    MakeDirectories((temp_.path() + "/para").c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (temp_.path() + "/para/").c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/sys/").c_str());
  }

  void WriteLines(const std::string& content) { WriteWholeFile(temp_.path() + "/para/t0000000.par", content); }
  std::string TemplatePath(int k) const {
    char name[32];
    std::snprintf(name, sizeof name, "T000%04d.tnp", k);
    return temp_.path() + "/para/" + name;
  }

  // Writes a template of one cylinder entity (class 58) in parameter mode.
  void WriteCylinderTemplate(int k) {
    Index* e = nullptr;
    ASSERT_EQ(CreateEntity(58, 1, 1, 1, &e), 0);
    SCircle2 c{};
    for (SCircle& s : c.s) {
      s.x[0] = 1.0;
      s.z[2] = 1.0;
    }
    ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&c}), 0);
    DbFile* file = OpenDbFile(TemplatePath(k).c_str(), 'W');
    ASSERT_NE(file, nullptr);
    file->parameterMode = 1;
    EXPECT_EQ(WriteDbEntity(file, e), 0);
    WriteDbLine("NE\n", file);
    CloseDbFile(file);
    FreeEntity(e);
  }

  static const SCircle2* Cylinder(Index* entity) {
    void* data = nullptr;
    if (!entity || GetSubrecordData(entity, kKindScircle2, 1, &data) != 0) return nullptr;
    return static_cast<const SCircle2*>(data);
  }
  static void ExpectPoint(const double p[3], double x, double y, double z) {
    EXPECT_NEAR(p[0], x, kParametricPartsTol);
    EXPECT_NEAR(p[1], y, kParametricPartsTol);
    EXPECT_NEAR(p[2], z, kParametricPartsTol);
  }
  static void Letters(double v[26], double a, double b, double c) {
    for (int i = 0; i < 26; ++i) v[i] = 0.0;
    v[0] = a, v[1] = b, v[2] = c;
  }

  TempFolder temp_;
};

// ---- Letters, value lists and user-part classes -------------------------------------------------

TEST(ParametricPartsText, LettersBecomeNumbersUntilNoCapitalIsLeft) {
  double v[26] = {};
  v[0] = 1.5, v[1] = -2.0, v[25] = 7.0;
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"A*2+B", "(1.500000)*2+(-2.000000)"}, {"100/4", "100/4"},  // nothing to replace
      {"Z-A", "(7.000000)-(1.500000)"},      {"", ""},           {"AA", "(1.500000)(1.500000)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteParametricLetters(c.expression, v), c.expected) << c.expression;
}

TEST(ParametricPartsText, ValueListHoldsTheNameAndEachFieldWithTwoDecimals) {
  double v[26] = {};
  v[0] = 50.0, v[1] = 50.0;
  EXPECT_EQ(MakeParametricValueList("N", "x,A*2,B/4", v), "N,100.00,12.50");
  // The first field is a label; no field after it gives the name alone.
  EXPECT_EQ(MakeParametricValueList("N", "A*2", v), "N");
  // A comma in the name would shift every value the store takes.
  EXPECT_EQ(MakeParametricValueList("a,b", "x,1", v), "a b,1.00");
  // What does not evaluate counts 0; too deep a nesting is not evaluated.
  EXPECT_EQ(MakeParametricValueList("N", "x,A*,1/0," + std::string(1000, '(') + "1" + std::string(1000, ')'), v),
            "N,0.00,0.00,0.00");
}

TEST(ParametricPartsText, UserPartClassOfTheMainCode) {
  struct Case {
    const char* code;
    int expected;
  } cases[] = {{"UTMPBEN01", 2}, {"UTMXPBEN", 1}, {"UTM", 1}, {"PIPEUTMP", 3}, {"PIPEUTMPX", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(GetUserPartClass(c.code), c.expected) << c.code;
}

// ---- Building the part --------------------------------------------------------------------------

TEST_F(ParametricPartsTest, NumberOutsideTheLinesGivesNoPart) {
  WriteLines(std::string(kCylinderLine) + "\n\n" + kCylinderLine + "\n");
  WriteCylinderTemplate(1);
  WriteCylinderTemplate(3);
  double v[26];
  Letters(v, 10, 20, 0);
  for (int k : {0, -1, 4}) EXPECT_EQ(converter_.Equipment().CreateParametricPart(k, "P", v, 1, 0.0), nullptr) << k;
  // The empty second line still counts: number 3 is the third line.
  Index* part = converter_.Equipment().CreateParametricPart(3, "P", v, 1, 0.0);
  ASSERT_NE(part, nullptr);
  FreeEntityChain(part);
  // Line 2 is empty and has no template.
  EXPECT_EQ(converter_.Equipment().CreateParametricPart(2, "P", v, 1, 0.0), nullptr);
}

TEST_F(ParametricPartsTest, MissingLineFileIsTriedAgainAtTheNextUse) {
  WriteCylinderTemplate(1);
  double v[26];
  Letters(v, 10, 20, 0);
  EXPECT_EQ(converter_.Equipment().CreateParametricPart(1, "P", v, 1, 0.0), nullptr);
  WriteLines(std::string(kCylinderLine) + "\n");
  Index* part = converter_.Equipment().CreateParametricPart(1, "P", v, 1, 0.0);
  EXPECT_NE(part, nullptr);
  FreeEntityChain(part);
}

TEST_F(ParametricPartsTest, BuiltCylinderFollowsTheLineAndCarriesItsPartHead) {
  WriteLines(std::string(kCylinderLine) + "\n");
  WriteCylinderTemplate(1);
  // Field 2 the number, 56 the part class, 57 the third value.
  WriteWholeFile(temp_.path() + "/sys/ParametricDef.tb", "P,1" + std::string(53, ',') + ",321,4\n");
  SetBuzaiUnit(321, "Parametric", 9);
  double v[26];
  Letters(v, 100.0, 500.0, 30.0);  // diameter 100, height 500, centre x 30
  Index* chain = converter_.Equipment().CreateParametricPart(1, "PNAME", v, 7, 0.0);
  ASSERT_NE(chain, nullptr);

  // Part head first: class 77, variant 25, the name and the type record.
  EXPECT_EQ(chain->classNo, 77);
  EXPECT_EQ(chain->variant, 25);
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(chain, kKindName, 1, &name), 0);
  EXPECT_STREQ(name, "PNAME");
  DbFree(name);
  int32_t type[3] = {};
  ASSERT_EQ(GetSubrecord(chain, kKindType, 1, type), 0);
  EXPECT_EQ(type[0], 9);
  EXPECT_EQ(type[1], 321);
  EXPECT_EQ(type[2], 4);

  Index* body = chain->next;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->classNo, 59);
  int32_t layer = 0;
  GetEntityLayer(body, &layer);
  EXPECT_EQ(layer & 0xffff, 7);
  const SCircle2* c = Cylinder(body);
  ASSERT_NE(c, nullptr);
  ExpectPoint(c->s[0].o, 30, 0, 0);
  ExpectPoint(c->s[1].o, 30, 0, 500);
  for (const SCircle& s : c->s) {
    EXPECT_NEAR(s.r[0], 50.0, kParametricPartsTol);
    EXPECT_NEAR(s.r[1], 50.0, kParametricPartsTol);
  }
  FreeEntityChain(chain);

  // A cover thickness widens both radii of both ends.
  chain = converter_.Equipment().CreateParametricPart(1, "PNAME", v, 7, 5.0);
  ASSERT_NE(chain, nullptr);
  c = Cylinder(chain->next);
  ASSERT_NE(c, nullptr);
  for (const SCircle& s : c->s) {
    EXPECT_NEAR(s.r[0], 55.0, kParametricPartsTol);
    EXPECT_NEAR(s.r[1], 55.0, kParametricPartsTol);
  }
  FreeEntityChain(chain);
}

TEST_F(ParametricPartsTest, DamagedTemplateGivesNoPartAndLeavesTheReaderClean) {
  struct Case {
    const char* what;
    std::string content;  // empty: the file is absent
    const char* line;
  } cases[] = {
      {"missing", "", kCylinderLine},       {"not a store file", "hello\nworld\n", kCylinderLine},
      {"too few values", "", "cyl,1,2,3"},  {"no closing NE", "", kCylinderLine},
      {"line too long", "", kCylinderLine}, {"binary garbage", std::string("\x01\x02\xff\xfe\0\0ES", 8), kCylinderLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenVamo2D converter;
    WriteLines(std::string(c.line) + "\n");
    std::remove(TemplatePath(1).c_str());
    const std::string what = c.what;
    if (what == "too few values" || what == "no closing NE" || what == "line too long") {
      WriteCylinderTemplate(1);
      std::string text = ReadWholeFile(TemplatePath(1));
      if (what == "no closing NE") text = text.substr(0, text.rfind("NE"));
      if (what == "line too long") text.insert(text.find("SS"), "T" + std::string(3000, 'x') + "\n");
      WriteWholeFile(TemplatePath(1), text);
    } else if (!c.content.empty()) {
      WriteWholeFile(TemplatePath(1), c.content);
    }
    double v[26];
    Letters(v, 10, 20, 0);
    EXPECT_EQ(converter.Equipment().CreateParametricPart(1, "P", v, 1, 0.0), nullptr);
    double value = 0.0;
    EXPECT_EQ(ReadCommaValue(1, &value), static_cast<int32_t>(kStReadCommaValueNoList));
  }
}

// ---- Equipment and conveyance parts --------------------------------------------------------------

TEST_F(ParametricPartsTest, EquipmentPartIsSizedByItsFrameAndPlacedOnIt) {
  WriteLines(std::string(kCylinderLine) + "\n");
  WriteCylinderTemplate(1);
  EquipmentAttribute a;
  a.length = 100.0;
  a.width = 60.0;
  a.height = 40.004;  // rounded to 40.00
  a.code = "A0S93%UNIT";
  a.name = "UNIT";
  // Origin (1000, 2000, 0), X along +Y at scale 2, Y along -X at scale 1.5,
  // Z up at scale 3.
  const FPoint p0(1000, 2000, 0);
  a.frame = {p0, p0 + FPoint(0, 256, 0), p0 + FPoint(-192, 0, 0), p0 + FPoint(0, 0, 384)};
  std::string offsets[3] = {"\\L/2", "0", "1"};
  std::string params[26];
  params[0] = "\\W";   // A: diameter = W * 1.5 = 90
  params[1] = "\\H";   // B: height = H * 3 = 120
  params[2] = "D-10";  // C: centre x = -5 before the turn
  params[3] = "5";
  const double angles[3] = {0.0, 0.0, 180.0};
  Index* chain = nullptr;
  ASSERT_TRUE(
      converter_.Equipment().PrepareParametricEquipment(&a, 3, 12, 1, "UNIT", 0, angles, offsets, params, &chain));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->classNo, 77);
  Index* body = chain->next;
  ASSERT_NE(body, nullptr);
  const SCircle2* c = Cylinder(body);
  ASSERT_NE(c, nullptr);
  // Local: centre (-5, 0, 0) turned by 180 about Z -> (5, 0, 0); plus the
  // offset (L*2/2 = 100, 0, 1) -> (105, 0, 1); onto the frame: local X is
  // model +Y, local Z model +Z; then moved to p0.
  ExpectPoint(c->s[0].o, 1000, 2105, 1);
  ExpectPoint(c->s[1].o, 1000, 2105, 121);
  EXPECT_NEAR(c->s[0].r[0], 45.0, kParametricPartsTol);
  EXPECT_NEAR(c->s[1].r[1], 45.0, kParametricPartsTol);
  int32_t color = 0;
  EXPECT_EQ(GetSubrecord(body, kKindColor, 1, &color), 0);
  EXPECT_EQ(color, 12);
  char* disp = nullptr;
  ASSERT_EQ(GetSubrecord(body, kKindDispName, 1, &disp), 0);
  EXPECT_STREQ(disp, "UNIT");
  DbFree(disp);
  FreeEntityChain(chain);
}

TEST_F(ParametricPartsTest, EquipmentFailures) {
  WriteLines(std::string(kCylinderLine) + "\n");
  WriteCylinderTemplate(1);
  EquipmentAttribute a;
  a.code = "S0123";
  const FPoint p0(0, 0, 0);
  a.frame = {p0, FPoint(128, 0, 0), FPoint(0, 128, 0), FPoint(0, 0, 128)};
  std::string offsets[3] = {"0", "0", "0"};
  const double angles[3] = {0, 0, 0};
  const std::string failure =
      SjisToUtf8(JpEn("機器・器具（パラメトリック部材）への変換に失敗しました。パラメータの値が不正です",
                      "Failed to convert to parametric equipment figure. Parametric values are invalid."));
  auto messages = [&]() {
    std::vector<std::string> out;
    for (const std::string& m : converter_.Context().m_conversionMessages) out.push_back(SjisToUtf8(m));
    return out;
  };
  Index* chain = reinterpret_cast<Index*>(1);

  // Size zero (within 0.001 on every axis): no part, no message.
  a.length = 0, a.width = 0, a.height = 0.0005;
  std::string params[26];
  params[0] = "10";
  params[1] = "10";
  EXPECT_FALSE(converter_.Equipment().PrepareParametricEquipment(&a, 1, 0, 1, "P", 0, angles, offsets, params, &chain));
  EXPECT_EQ(chain, nullptr);
  EXPECT_TRUE(messages().empty());

  // Letters that refer to each other.
  a.length = a.width = a.height = 100;
  params[0] = "B";
  params[1] = "A";
  EXPECT_FALSE(converter_.Equipment().PrepareParametricEquipment(&a, 1, 0, 1, "P", 0, angles, offsets, params, &chain));
  EXPECT_EQ(chain, nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], failure);

  // A number with no template.
  params[0] = "10";
  params[1] = "10";
  EXPECT_FALSE(converter_.Equipment().PrepareParametricEquipment(&a, 1, 0, 2, "P", 0, angles, offsets, params, &chain));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(messages().size(), 1u);  // the same text, counted again
}

TEST_F(ParametricPartsTest, ConveyancePartGetsCoverThicknessAndPlaneByItsUserClass) {
  WriteLines(std::string(kCylinderLine) + "\n");
  WriteCylinderTemplate(1);
  ConveyancePartAttribute attribute;
  attribute.points = {FPoint(10, 20, 30), FPoint(110, 20, 30)};
  attribute.directions = {FPoint(10, 20, 30), FPoint(110, 20, 30)};
  struct Case {
    const char* code;
    double radius;  // 20 + cover 3 when the class takes it
    bool plane;
  } cases[] = {{"UTMA0001", 23.0, true}, {"UTMPBEN1", 20.0, true}, {"PIPE0001", 20.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ConveyancePartValues part;
    part.figure.mainCode = c.code;
    part.attribute = &attribute;
    part.coverFlag = 1;
    part.coverThickness = 3.0;
    double v[26];
    Letters(v, 40.0, 100.0, 0.0);
    const double angles[3] = {0, 0, 0};
    Index* chain = nullptr;
    ASSERT_TRUE(
        converter_.Equipment().ConvertParametricPart(part, 1, 0, 1, "P", 0, angles, FPoint(0, 0, 0), v, &chain));
    ASSERT_NE(chain, nullptr);
    const SCircle2* cyl = Cylinder(chain->next);
    ASSERT_NE(cyl, nullptr);
    EXPECT_NEAR(cyl->s[0].r[0], c.radius, kParametricPartsTol);
    ExpectPoint(cyl->s[0].o, 10, 20, 30);  // moved to p0
    ExpectPoint(cyl->s[1].o, 10, 20, 130);
    Mat3Record m{};
    const bool hasPlane = GetSubrecord(chain, kKindMat3, 1, &m) == 0;
    EXPECT_EQ(hasPlane, c.plane);
    if (hasPlane) {
      ExpectPoint(m.m[0], 10, 20, 30);
      ExpectPoint(m.m[1], 11, 20, 30);
      ExpectPoint(m.m[2], 10, 20, 31);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(ParametricPartsTest, PartIsWholeOrNotMadeWhenMemoryRunsOut) {
  // Out of memory at each allocation in turn, until the part is made: a
  // part handed back has its head with name and type, and a conveyance
  // part of a user class its colour and the plane of the user-part tools;
  // a part that is not made says so in the conversion messages.
  WriteLines(std::string(kCylinderLine) + "\n");
  WriteCylinderTemplate(1);
  ConveyancePartAttribute attribute;
  attribute.points = {FPoint(10, 20, 30), FPoint(110, 20, 30)};
  attribute.directions = {FPoint(10, 20, 30), FPoint(110, 20, 30)};
  ConveyancePartValues part;
  part.figure.mainCode = "UTMA0001";
  part.attribute = &attribute;
  double v[26];
  Letters(v, 40.0, 100.0, 0.0);
  const double angles[3] = {0, 0, 0};
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 200);
    converter_.Context().m_conversionMessages.clear();
    Index* chain = nullptr;
    FailStoreAllocationsAfterForTest(after);
    const bool made =
        converter_.Equipment().ConvertParametricPart(part, 1, 3, 1, "P", 0, angles, FPoint(0, 0, 0), v, &chain);
    FailStoreAllocationsAfterForTest(-1);
    if (!made) {
      EXPECT_EQ(chain, nullptr);
      EXPECT_EQ(converter_.Context().m_conversionMessages.size(), 1u);
      continue;
    }
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->classNo, kClassPartHead);
    EXPECT_EQ(CountSubrecords(chain, kKindName), 1);
    EXPECT_EQ(CountSubrecords(chain, kKindType), 1);
    EXPECT_EQ(CountSubrecords(chain, kKindMat3), 1);
    for (Index* e = chain; e != nullptr; e = e->next) {
      int32_t colour = 0;
      EXPECT_EQ(GetSubrecord(e, kKindColor, 1, &colour), 0);
      EXPECT_EQ(colour, 3);
    }
    FreeEntityChain(chain);
    break;
  }
}

}  // namespace
