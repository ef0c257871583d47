// Label templates of routes: heights, top and bottom with their
// precisions, run lengths in metres and millimetres, slopes (and the
// template line that goes when there is none), the size formats per
// material class with their defaults and the English diameter sign, the
// service texts, the material name, and the standard lengths of the
// flexible-pipe tables.
#include "convert/label_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "convert/layer_reset.h"
#include "convert_arch_elec/entity_kind.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/table_files.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// Material codes of the tests.
constexpr int kPipe = 1;        // class 0x01, code name "SGP"
constexpr int kPipeNon = 2;     // class 0x01, code name "non"
constexpr int kSingleRefr = 3;  // class 0x20
constexpr int kRoundDuct = 4;   // class 0x8000
constexpr int kRectDuct = 5;    // class 0x0f00
constexpr int kUnlisted = 6;    // class 0x01, not in the material table
constexpr int kFlex = 7;        // code name "FLX", table file set per test
constexpr int kService = 12;

struct EntityDeleter {
  void operator()(Index* entity) const { FreeEntity(entity); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

std::string Utf8(const std::string& sjis) { return SjisToUtf8(sjis); }

class LabelTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(1, (temp_.path() + "/").c_str());
    const struct {
      int material;
      int bits;
      const char* name2;
    } materials[] = {{kPipe, 0x01, "SGP"},
                     {kPipeNon, 0x01, "non"},
                     {kSingleRefr, 0x20, "CU"},
                     {kRoundDuct, 0x8000, "SD"},
                     {kRectDuct, 0x0f00, "KD"}};
    for (const auto& m : materials) {
      SetMaterialClass(m.material, 3, m.bits);
      KanzaiUnit unit;
      unit.number = m.material;
      unit.name2 = m.name2;
      unit.text3 = "non";
      SetKanzaiUnit(unit);
    }
    SetMaterialClass(kUnlisted, 3, 0x01);
    SetYoutoName(kService, Jp("給水"));
    SetYoutoShortName(kService, "W");
  }
  void TearDown() override {
    SetEngMode(0);
    messages_.reset();
    ResetConvertLayer();
  }

  // A route along x from (0,0,z1) to (length,0,z2) with the material, the
  // two sizes and the service.
  static EntityPtr Route(int material, double length, double z1 = 0.0, double z2 = 0.0, double size1 = 50.0,
                         double size2 = 60.0) {
    EntityPtr route(AllocEntity());
    EXPECT_EQ(SetEntityClass(route.get(), kClassRoute), 0);
    PLine line{};
    line.e[0] = length;
    line.s[2] = z1;
    line.e[2] = z2;
    EXPECT_EQ(AddSubrecords(route.get(), kKindPline, {&line}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route.get(), kKindJktype, {&jk}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = size1;
    sizes.ksize[1] = size2;
    EXPECT_EQ(AddSubrecords(route.get(), kKindKsizehi, {&sizes}), 0);
    ZflagRecord zflag{};
    zflag.dat[zflag_field::kUsage] = kService;
    EXPECT_EQ(AddSubrecords(route.get(), kKindZflag, {&zflag}), 0);
    return route;
  }

  // The filled template (UTF-8) and the result.
  static std::string Fill(Index* route, double z, const char* templUtf8, int* result = nullptr) {
    std::string out = "stale";
    const int r = FormatLabelTemplate(nullptr, route, z, Jp(templUtf8), &out);
    if (result != nullptr) *result = r;
    return Utf8(out);
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(LabelTemplatesTest, HeightsAreSignedAndRoundedHalfAwayFromZero) {
  const struct {
    double z;
    const char* templ;
    const char* expected;
  } cases[] = {
      {2750.4, "%高さ(1)%", "+2750"},
      {2750.4, "%高さ(0.1)%", "+2750.4"},
      {2750.4, "%高さ(0.01)%", "+2750.40"},
      {-12.25, "%高さ(1)%", "-12"},
      {-12.25, "%高さ(0.1)%", "-12.3"},
      {2750.45, "%高さ(0.1)%", "+2750.5"},
      {-0.4, "%高さ(1)%", "+0"},  // a negative zero is not printed
      {1000.0, "FL%高さ(1)%/FL%高さ(1)%", "FL+1000/FL+1000"},
  };
  EntityPtr route = Route(kPipe, 1000.0, 0.0, 0.0, 50.0, 0.0);
  for (const auto& c : cases) {
    int result = 1;
    EXPECT_EQ(Fill(route.get(), c.z, c.templ, &result), c.expected) << c.z << " " << c.templ;
    EXPECT_EQ(result, 0);
  }
}

TEST_F(LabelTemplatesTest, TopAndBottomFollowHalfTheVerticalSize) {
  // A pipe of real 2 = 60 at 1000: half size 30.
  EntityPtr level = Route(kPipe, 1000.0);
  EXPECT_EQ(Fill(level.get(), 1000.0, "%天端(1)% %下端(1)% %下端・管底(0.1)%"), "+1030 +970 +970.0");

  // Sloping at 1/50: the vertical cut of the pipe is t / p times longer.
  EntityPtr sloping = Route(kPipe, 1000.0, 20.0, 0.0);
  double centre = 0, bottom = 0, top = 0;
  EXPECT_EQ(GetRouteHalfSize(nullptr, sloping.get(), 1000.0, &centre, &bottom, &top), 0);
  const double half = std::hypot(1000.0, 20.0) * 30.0 / 1000.0;
  EXPECT_DOUBLE_EQ(centre, 1000.0);
  EXPECT_DOUBLE_EQ(top, 1000.0 + half);
  EXPECT_DOUBLE_EQ(bottom, 1000.0 - half);

  // A vertical route has no half size; a route without its type record
  // reports it with the three values at z.
  EntityPtr vertical = Route(kPipe, 0.0, 0.0, 3000.0);
  EXPECT_EQ(GetRouteHalfSize(nullptr, vertical.get(), 500.0, &centre, &bottom, &top), 0);
  EXPECT_EQ(bottom, 500.0);
  EXPECT_EQ(top, 500.0);
  EntityPtr bare = Route(kPipe, 1000.0);
  ASSERT_EQ(DeleteSubrecordsOfKind(bare.get(), kKindJktype), 0);
  EXPECT_NE(GetRouteHalfSize(nullptr, bare.get(), 500.0, &centre, &bottom, &top), 0);
  EXPECT_EQ(top, 500.0);

  // A refrigerant pair: the larger of the two pipes.
  SetMaterialClass(kSingleRefr, 3, 0x08);
  EntityPtr pair = Route(kSingleRefr, 1000.0);
  KsizehiRecord sizes{};
  sizes.khi[0] = 20.0;
  sizes.khi[1] = 40.0;
  ASSERT_EQ(ReplaceSubrecord(pair.get(), kKindKsizehi, 1, &sizes), 0);
  EXPECT_EQ(GetRouteHalfSize(nullptr, pair.get(), 0.0, &centre, &bottom, &top), 0);
  EXPECT_EQ(top, 20.0);
}

TEST_F(LabelTemplatesTest, RunLengthsInMetresRoundUpAndInMillimetresHalfAway) {
  const struct {
    double length;
    const char* templ;
    const char* expected;
  } cases[] = {
      {2340.0, "%長さ(1m)%", "3"},         {2340.0, "%長さ(0.1m)%", "2.4"},
      {2340.0, "%長さ(0.01m)%", "2.34"},   {2340.0, "%長さ(1㎜)%", "2340"},
      {2340.0, "%長さ(0.1㎜)%", "2340.0"}, {1100.0, "%長さ(0.01m)%", "1.10"},  // 1.1 is no 1.1000000001
      {2000.0, "%長さ(1m)%", "2"},
  };
  for (const auto& c : cases) {
    EntityPtr route = Route(kPipe, c.length);
    EXPECT_EQ(Fill(route.get(), 0.0, c.templ), c.expected) << c.length << " " << c.templ;
  }
  // Rectangular ducts print no length.
  EntityPtr duct = Route(kRectDuct, 2340.0);
  EXPECT_EQ(Fill(duct.get(), 0.0, "L=%長さ(1㎜)%"), "L=0");
}

TEST_F(LabelTemplatesTest, SlopesPrintOrTakeTheirTemplateLineAway) {
  EntityPtr falling = Route(kPipe, 1000.0, 20.0, 0.0);
  EXPECT_EQ(Fill(falling.get(), 0.0, "A\n%勾配(1)%\nB"), "A\n1/50\nB");
  EntityPtr rising = Route(kPipe, 1000.0, 0.0, 20.0);
  EXPECT_EQ(Fill(rising.get(), 0.0, "%勾配(0.1)%"), "-1/50.0");
  EntityPtr level = Route(kPipe, 1000.0);
  EXPECT_EQ(Fill(level.get(), 0.0, "A\n%勾配(1)%\nB"), "A\nB");
  EXPECT_EQ(Fill(level.get(), 0.0, "A %勾配(自動)%%勾配(0.01)%"), "A ");
  SetIniString("ApKoshoPipeFmtS", Jp("勾配%勾配(1)%"));
  EXPECT_EQ(Fill(falling.get(), 0.0, "%勾配(自動)%"), "勾配1/50");
}

TEST_F(LabelTemplatesTest, SizeFormatsByClass) {
  // Without settings a pipe's automatic size is empty (no text at all);
  // the single refrigerant pipe has defaults for size and height.
  EntityPtr pipe = Route(kPipe, 1000.0);
  int result = 0;
  EXPECT_EQ(Fill(pipe.get(), 0.0, "%サイズ(自動)%", &result), "");
  EXPECT_EQ(result, -1);
  EntityPtr refrigerant = Route(kSingleRefr, 1000.0, 0.0, 0.0, 9.52, 0.0);
  EXPECT_EQ(Fill(refrigerant.get(), 3000.0, "%サイズ(自動)% %高さ(自動)%"), "9.52 FL+3000");

  SetIniString("ApKoshoPipeFmt", Jp("%サイズ(㎜)%A-%管材%"));
  EXPECT_EQ(Fill(pipe.get(), 0.0, "%サイズ(自動)%/%サイズ2%"), "50A-SGP/60");
  EntityPtr non = Route(kPipeNon, 1000.0);
  EXPECT_EQ(Fill(non.get(), 0.0, "%サイズ(自動)%"), "50A-");
  EntityPtr inch = Route(kPipe, 1000.0, 0.0, 0.0, 25.4);
  EXPECT_EQ(Fill(inch.get(), 0.0, "%サイズ(インチ)%"), "1.00");  // no inch table

  // The diameter sign of a round duct reads "dia." in English.
  SetIniString("ApKoshoMaruFmt", Jp("φ%サイズ1%"));
  EntityPtr round = Route(kRoundDuct, 1000.0, 0.0, 0.0, 200.0, 0.0);
  EXPECT_EQ(Fill(round.get(), 0.0, "%サイズ(自動)%"), "φ200");
  SetEngMode(1);
  EXPECT_EQ(Fill(round.get(), 0.0, "%サイズ(自動)%"), "dia.200");
}

TEST_F(LabelTemplatesTest, ServiceTexts) {
  EntityPtr route = Route(kPipe, 1000.0);
  EXPECT_EQ(Fill(route.get(), 0.0, "%用途の略号%:%用途%"), "W:給水");
  // The route's own texts win; "-" means no abbreviation.
  EXPECT_GT(SetNumberName(route.get(), 2, "-"), 0);
  EXPECT_GT(SetNumberName(route.get(), 1, "CW"), 0);
  EXPECT_EQ(Fill(route.get(), 0.0, "[%用途の略号%]%用途%"), "[]CW");
  EntityPtr other = Route(kPipe, 1000.0);
  SetYoutoShortName(kService, "-");
  EXPECT_EQ(Fill(other.get(), 0.0, "[%用途の略号%]"), "[]");
}

TEST_F(LabelTemplatesTest, PartCodesThatChangeTheTexts) {
  // A part whose code names the service shows its display name as the
  // abbreviation, when the template is exactly that.
  EntityPtr plpp = Route(kPipe, 1000.0);
  ASSERT_EQ(SetEntityKind(plpp.get(), Utf8ToEuc("架橋ポリ").c_str(), "PLPP10", 1), 0);
  EXPECT_EQ(Fill(plpp.get(), 0.0, "%用途の略号%"), "架橋ポリ");
  EXPECT_EQ(Fill(plpp.get(), 0.0, "%用途の略号% "), "W ");
  // A code beginning with ELP, in any case, gives size 1 in tenths.
  EntityPtr elp = Route(kPipe, 1000.0, 0.0, 0.0, 130.0);
  ASSERT_EQ(SetEntityKind(elp.get(), "E", "elp13", 1), 0);
  EXPECT_EQ(Fill(elp.get(), 0.0, "%サイズ1%"), "13");
}

TEST_F(LabelTemplatesTest, MissingRecordsGiveNoText) {
  int result = 0;
  EntityPtr noType = Route(kPipe, 1000.0);
  ASSERT_EQ(DeleteSubrecordsOfKind(noType.get(), kKindJktype), 0);
  EXPECT_EQ(Fill(noType.get(), 0.0, "%高さ(1)%", &result), "");
  EXPECT_EQ(result, -1);
  EntityPtr noService = Route(kPipe, 1000.0);
  ASSERT_EQ(DeleteSubrecordsOfKind(noService.get(), kKindZflag), 0);
  EXPECT_EQ(Fill(noService.get(), 0.0, "%高さ(1)%", &result), "");
  EXPECT_EQ(result, -1);
  // A pipe material the table lacks.
  EntityPtr unlisted = Route(kUnlisted, 1000.0);
  EXPECT_EQ(Fill(unlisted.get(), 0.0, "%高さ(1)%", &result), "");
  EXPECT_EQ(result, -1);
}

TEST_F(LabelTemplatesTest, FlexibleStandardLengths) {
  const struct {
    const char* content;  // null: no file
    double length;
    int result;
    double out;
  } cases[] = {
      {"' lengths\n1000,2000,3000\n", 1730.0, 1, 2000.0},
      {"3000,1000,2000\n500\n", 1000.0, 1, 2000.0},  // any order, later lines unread
      {"1000,2000,3000\n", 3500.0, 1, 3500.0},
      {"' only comments\n' here\n", 1730.0, 0, 1730.0},
      {nullptr, 1730.0, 0, 1730.0},
  };
  KanzaiUnit flex;
  flex.number = kFlex;
  flex.name2 = "FLX";
  flex.text3 = "flx.tb";  // below the base folder
  SetKanzaiUnit(flex);
  EXPECT_EQ(GetFlexTableFile(kFlex), temp_.File("flx.tb"));
  for (const auto& c : cases) {
    RemoveFile(temp_.File("flx.tb").c_str());
    if (c.content != nullptr) WriteWholeFile(temp_.File("flx.tb"), c.content);
    double out = -1.0;
    EXPECT_EQ(GetFlexStandardLength(kFlex, c.length, &out), c.result) << (c.content ? c.content : "(none)");
    EXPECT_EQ(out, c.out);
  }
  // Materials that name no table.
  EXPECT_EQ(GetFlexTableFile(kPipe), "");
  flex.text3 = "non";
  SetKanzaiUnit(flex);
  EXPECT_EQ(GetFlexTableFile(kFlex), "");
  double out = 0.0;
  EXPECT_EQ(GetFlexStandardLength(kFlex, 1730.0, &out), 0);
  EXPECT_EQ(out, 1730.0);
}

}  // namespace
