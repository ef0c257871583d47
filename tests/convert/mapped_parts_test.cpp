// Mapped conveyance parts and user parts: the code predicates, the size
// text and service family of user parts, the correction of cylinder ends,
// and the conversion by the mapping table (region box, part head over the
// kept drawing, parametric part, steel members) with the user-part data.
#include "convert/mapped_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "convert/part_codes.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "parts/conveyance_helpers.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kMappedPartsTol = 1e-6;

ConveyancePartAttribute Part(const std::string& code, const std::vector<double>& diameters = {}) {
  ConveyancePartAttribute part;
  part.partCode = code;
  part.partName = "Part";
  part.specIndex = 0;
  part.points = {FPoint(1000, 2000, 300)};
  int own = 0;
  for (double d : diameters) {
    ConveyanceRoundConnection c;
    c.own = own++;
    c.partner = -1;
    c.diameter = d;
    part.roundConnections.push_back(c);
  }
  return part;
}

// A conveyance figure with the part attribute and a line on 2D layer 3.
std::unique_ptr<OTEntityProperty> MappedPartsFigure(uint64_t element, const ConveyancePartAttribute& part) {
  const FPoint end(1000, 0);
  return converttest::ConveyanceFigure(element, part, &end);
}

std::vector<int> Classes(const Index* chain) {
  std::vector<int> out;
  for (const Index* e = chain; e != nullptr; e = e->next) out.push_back(e->classNo);
  return out;
}

class MappedPartsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    MakeDirectories((temp_.path() + "/para").c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (temp_.path() + "/para/").c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/sys/").c_str());
    // Spec entry 0 of the pipes: "Water" / "CW".
    auto spec = std::make_unique<OTGlobalProperty>();
    spec->kind = 1;
    spec->fields.AddInt("specKind", 8194);
    spec->fields.AddText("pipeSpec", "1,3,Water,CW");
    converter_.Context().m_globals.push_back(std::move(spec));
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    ConverterFixture::TearDown();
  }
  void Mapping(const std::string& rows) { WriteWholeFile(temp_.path() + "/sys/KiroBuzaiMappingP.tb", rows); }

  // Parametric part 1: one cylinder of diameter A from (C, 0, 0) to (C, 0, B).
  void WriteCylinderTemplate() {
    WriteWholeFile(temp_.path() + "/para/t0000000.par", "cyl,C,0,0,A/2,A/2,C,0,B,A/2,A/2,0\n");
    Index* e = nullptr;
    ASSERT_EQ(CreateEntity(58, 1, 1, 1, &e), 0);
    SCircle2 c{};
    for (SCircle& s : c.s) {
      s.x[0] = 1.0;
      s.z[2] = 1.0;
    }
    ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&c}), 0);
    DbFile* file = OpenDbFile((temp_.path() + "/para/T0000001.tnp").c_str(), 'W');
    ASSERT_NE(file, nullptr);
    file->parameterMode = 1;
    EXPECT_EQ(WriteDbEntity(file, e), 0);
    WriteDbLine("NE\n", file);
    CloseDbFile(file);
    FreeEntity(e);
  }

  TempFolder temp_;
  Index* chain_ = nullptr;
};

TEST(MappedPartCodes, HangerBoltAndSteelCodesAreExact) {
  struct Case {
    const char* code;
    bool hanger;
    bool steel;
  };
  const Case cases[] = {
      {"DSNTHANG01", true, false},  {"DSNTBOLT01", true, false},   {"DSNTHANG02", false, false},
      {"DSNTKOZIL0", false, true},  {"DSNTKOZIC0", false, true},   {"DSNTKOZIH0", false, true},
      {"DSNTKOZIO0", false, true},  {"DSNTKOZIB0", false, true},   {"DSNTKOZIB", false, false},
      {"dsntkozih0", false, false}, {"DSNTKOZIH00", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    ConveyancePartAttribute part;
    part.partCode = c.code;
    EXPECT_EQ(IsHangerOrBoltName(part), c.hanger) << c.code;
    EXPECT_EQ(IsSteelSectionName(part), c.steel) << c.code;
  }
}

TEST(MappedPartCodes, UserPartSizeTextAndFamily) {
  struct SizeCase {
    std::vector<double> sizes;
    const char* text;
  };
  const SizeCase sizeCases[] = {
      {{40, 25, 40}, "40X25A"},
      {{}, "A"},
      {{15, 100, 50}, "100X50X15A"},
      {{25.7, 25.2}, "25A"},  // whole numbers decide what is distinct
  };
  for (const SizeCase& c : sizeCases) EXPECT_EQ(MakeUserPartSizeText(c.sizes), c.text);

  const int families[][2] = {{8704, 4}, {8705, 4}, {8706, 2}, {8960, 3}, {8961, 3}, {8962, 1}, {0, 1}};
  for (const auto& f : families) EXPECT_EQ(GetUserPartFamily(f[0]), f[1]) << f[0];
}

TEST_F(MappedPartsTest, CylinderEndsNearAnExtraPointMoveToTheirPoint) {
  // Point i is where the end belongs; extra point i where the 2D
  // application left it. An end within 1 of the extra point (inclusive) is
  // moved, one farther away is not; equal points correct nothing.
  struct Case {
    double endOffset;   // of the cylinder's bottom end from extra point 0
    double pointShift;  // of point 0 from extra point 0
    int moved;
  };
  const Case cases[] = {{0.9, 5.0, 1}, {1.0, 5.0, 1}, {1.1, 5.0, 0}, {-0.9, 5.0, 1}, {0.0, 0.0005, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endOffset);
    Index* e = nullptr;
    ASSERT_EQ(CreateEntity(59, 1, 1, 1, &e), 0);
    SCircle2 cylinder{};
    const Point3d extra{100, 200, 300};
    for (int i = 0; i < 3; ++i) cylinder.s[0].o[i] = (&extra.x)[i] + c.endOffset;
    cylinder.s[1].o[2] = 5000;
    ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&cylinder}), 0);
    const Point3d point{extra.x + c.pointShift, extra.y, extra.z};
    EXPECT_EQ(CorrectCylinderEnds(e, {point}, {extra}, 1), c.moved);
    SCircle2 after{};
    ASSERT_EQ(GetSubrecord(e, kKindScircle2, 1, &after), 0);
    if (c.moved == 1) {
      EXPECT_NEAR(after.s[0].o[0], point.x, kMappedPartsTol);
      EXPECT_NEAR(after.s[0].o[1], point.y, kMappedPartsTol);
    } else {
      EXPECT_NEAR(after.s[0].o[0], extra.x + c.endOffset, kMappedPartsTol);
    }
    EXPECT_EQ(after.s[1].o[2], 5000.0);  // the far end stays
    FreeEntity(e);
  }
}

TEST_F(MappedPartsTest, PartNumberZeroGivesABoxOverTheKeptDrawing) {
  Mapping("UTMBOX0001,0,Box,0,0,0,0,0,0,0,0,500,300,200,0,0,0\n");
  auto figure = MappedPartsFigure(501, Part("UTMBOX0001"));
  ASSERT_EQ(converter_.Conveyance().ConvertMappedPart(figure.get(), &chain_), 1);
  // Region box, part head, then the kept line lifted onto the box.
  ASSERT_EQ(Classes(chain_), (std::vector<int>{kClassPart, kClassPartHead, 51}));
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(chain_, kKindSrectangle2, 1, &box), 0);
  EXPECT_NEAR(box.s[0].r[0], 500, kMappedPartsTol);
  EXPECT_NEAR(box.s[0].r[1], 300, kMappedPartsTol);
  EXPECT_NEAR(box.s[1].o[2] - box.s[0].o[2], 200, kMappedPartsTol);
  EXPECT_NEAR(box.s[0].o[2], 300, kMappedPartsTol);  // on the part's origin
  // Every entity is numbered and linked to the element; the box carries
  // the element's data.
  for (const Index* e = chain_; e != nullptr; e = e->next) EXPECT_NE(EntityIdOf(*e), 0u);
  for (const Index* e = chain_; e != nullptr; e = e->next) EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 501u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(db_.FindEntityData(501)), EntityIdOf(*chain_));
}

TEST_F(MappedPartsTest, UnlistedCodeKeepsTheDrawingWithAnUnknownPartHead) {
  struct Case {
    const char* what;
    bool table;
    size_t messages;
  };
  const Case cases[] = {{"no table", false, 1}, {"code not in the table", true, 0}};
  uint64_t element = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.table) Mapping("OTHER00001,0,Box,0,0,0,0,0,0,0,0,1,1,1\n");
    OpenVamo2D converter;
    converter.Context().m_db = &db_;
    auto figure = MappedPartsFigure(++element, Part("UTMNONE001"));
    Index* chain = nullptr;
    ASSERT_EQ(converter.Conveyance().ConvertMappedPart(figure.get(), &chain), 1);
    EXPECT_EQ(Classes(chain), (std::vector<int>{kClassPartHead, 51}));
    TypeRecord type{};
    ASSERT_EQ(GetSubrecord(chain, kKindType, 1, &type), 0);
    EXPECT_EQ(type.dat[0], 0);
    EXPECT_EQ(type.dat[1], 99);
    EXPECT_EQ(type.dat[2], 0);
    EXPECT_EQ(converter.Context().m_conversionMessages.size(), c.messages);
    FreeEntityChain(chain);
  }
}

TEST_F(MappedPartsTest, SteelMemberGoesToTheSteelSolidsWithoutOutChain) {
  Mapping("DSNTKOZIH0,0,Box,0,0,0,0,0,0,0,0,500,300,200\n");
  ConveyancePartAttribute steel = Part("DSNTKOZIH0");
  auto figure = MappedPartsFigure(701, steel);
  chain_ = reinterpret_cast<Index*>(1);  // must be cleared
  converter_.Conveyance().ConvertMappedPart(figure.get(), &chain_);
  EXPECT_EQ(chain_, nullptr);
  // Whatever the steel converter made went to the result chain itself; no
  // region box or part head of the mapping row was made.
  for (const Index* e = converter_.Context().m_resultChain; e != nullptr; e = e->next)
    EXPECT_NE(e->classNo, kClassPartHead);
  EXPECT_TRUE(converter_.Context().m_partServices.empty());
}

TEST_F(MappedPartsTest, UserPartCarriesClassKindLinksAndServiceRecord) {
  ConveyancePartAttribute part = Part("UTMVALV001", {40, 25, 40});
  part.partName = "Valve";
  ConveyanceLinkEntry link;
  link.element = 9001;
  part.links.push_back(link);
  auto figure = MappedPartsFigure(801, part);
  ASSERT_EQ(converter_.Conveyance().ConvertUserPart(figure.get(), 1), 1);
  // Not in the (missing) table: part head, then the kept line, which as the
  // second entity carries the user part's data.
  ASSERT_EQ(Classes(converter_.Context().m_resultChain), (std::vector<int>{kClassPartHead, 51}));
  const Index* second = converter_.Context().m_resultChain->next;
  int32_t userClass = 0;
  ASSERT_EQ(GetSubrecord(second, kKindInt186, 1, &userClass), 0);
  EXPECT_EQ(userClass, 1);
  std::string name;
  std::string code;
  uint32_t packed = 0;
  ASSERT_TRUE(GetEntityKind(second, 1, &name, &code, &packed));
  EXPECT_EQ(name, "Water Valve 40X25A");
  EXPECT_EQ(code, "UTMVALV001");
  EXPECT_EQ(EntityPrefixLength(packed), 5);
  EXPECT_EQ(EntitySuffixLength(packed), 6);

  ASSERT_EQ(db_.Links().PartLinks().count(801), 1u);
  EXPECT_EQ(db_.Links().PartLinks()[801].count(9001), 1u);
  ASSERT_EQ(converter_.Context().m_partServices.size(), 1u);
  EXPECT_EQ(converter_.Context().m_partServices[0].name, "Water");
  EXPECT_EQ(converter_.Context().m_partServices[0].family, 1);
}

TEST_F(MappedPartsTest, ParametricUserPartHasItsEndsCorrected) {
  // The cylinder runs from the origin (point 0) up 100. Extra point 1 lies
  // 0.9 (or 1.1) from its top in each coordinate; point 1 is 0.5 above the
  // top. Extra point 2 lies at the bottom with point 2 elsewhere: a
  // "UTMPBEN" part leaves its last extra point alone.
  ASSERT_NO_FATAL_FAILURE(WriteCylinderTemplate());
  Mapping("UTMPBEN001,-1,Bend,0,0,0,0,0,0,0,0,50,100,0\nUTMPIPE001,-1,Pipe,0,0,0,0,0,0,0,0,50,100,0\n");
  struct Case {
    const char* code;
    double reach;
    bool topMoved;
    bool bottomMoved;
  };
  const Case cases[] = {
      {"UTMPBEN001", 0.9, true, false},
      {"UTMPBEN001", 1.1, false, false},
      {"UTMPIPE001", 0.9, true, true},
  };
  uint64_t element = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.reach));
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    ConveyancePartAttribute part = Part(c.code);
    part.points = {FPoint(0, 0, 0), FPoint(0, 0, 100.5), FPoint(5, 5, 5)};
    part.extraPoints = {FPoint(0, 0, 0), FPoint(c.reach, c.reach, 100 + c.reach), FPoint(0.5, 0.5, 0.5)};
    auto figure = MappedPartsFigure(++element, part);
    ASSERT_EQ(converter_.Conveyance().ConvertUserPart(figure.get(), GetUtmPartClass(c.code)), 1);
    Index* second = converter_.Context().m_resultChain->next;
    ASSERT_NE(second, nullptr);
    SCircle2 cylinder{};
    ASSERT_EQ(GetSubrecord(second, kKindScircle2, 1, &cylinder), 0);
    EXPECT_NEAR(cylinder.s[1].o[2], c.topMoved ? 100.5 : 100.0, kMappedPartsTol);
    EXPECT_NEAR(cylinder.s[0].o[0], c.bottomMoved ? 5.0 : 0.0, kMappedPartsTol);
    ASSERT_FALSE(converter_.Context().m_partServices.empty());
    EXPECT_EQ(
        converter_.Context().m_partServices.back().entities.count(EntityIdOf(*converter_.Context().m_resultChain)), 1u);
  }
}

}  // namespace
