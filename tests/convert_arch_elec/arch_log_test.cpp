// Architecture log lines in both languages, the colours read from a
// figure's 2D chain, and the source text entity.
#include "convert_arch_elec/arch_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// The formatters return CP932 in Japanese mode while the literals here are UTF-8, so results are
// converted before they are compared.
std::string Utf8(const std::string& sjis) { return SjisToUtf8(sjis); }

class ArchLogTest : public ::testing::Test {
 protected:
  // The layer keeps its state outside the fixture, so it is reset before and after each test to
  // keep one test's settings from reaching the next.
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override {
    FreeEntityChain(chain_);
    ResetConvertArchElecLayer();
  }

  // An entity in front of chain_: class and variant, and a colour
  // subrecord when `colour` is not negative.
  Index* Add(int classNo, int variant, int32_t colour) {
    // The entity is linked in front, so the one added last is the head of the chain. Tests that
    // depend on the order must add from the tail.
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    e->variant = static_cast<uint16_t>(variant);
    if (colour >= 0) {
      EXPECT_EQ(AddSubrecords(e, kKindColor, {&colour}), 0);
    }
    LinkEntityChain(&chain_, e);
    return e;
  }
  Index* Line(int32_t colour) { return Add(kClassLine, 0, colour); }
  // A filled area whose first outline carries the surface word `sur`
  // (none when `withOutline` is false).
  Index* Area(int32_t colour, uint32_t sur, bool withOutline = true) {
    Index* e = Add(kClassSurface, kVariantColouredArea, colour);
    if (withOutline) {
      // With the zeroed first point this is the triangle (0, 0), (100, 0), (0, 100).
      SPolylinePoint points[3] = {};
      points[1].x = 100;
      points[2].y = 100;
      SPolyline outline{};
      outline.head.sur = sur;
      outline.flg = 1;
      outline.cnt = 3;
      outline.p = points;
      EXPECT_EQ(AddSubrecords(e, kKindSpolyline, {&outline}), 0);
    }
    return e;
  }

  // Head of the chain the fixture owns and frees in TearDown. A test that frees it earlier must
  // set it to null, or it would be freed twice.
  Index* chain_ = nullptr;
};

// Painted (fill code 1) with an own fill colour.
uint32_t Painted(uint32_t ownColour) { return 1u << kSurFillShift | ownColour << kSurFillColorShift; }

// ---- Log lines --------------------------------------------------------------------------

ArchMemberLogValues ArchLogMember(uint32_t code) {
  // All value groups are filled whatever the code is, so the printed line shows which of them the
  // formatter picks: 8195 prints only the round size 450. The haunch kind keeps its default, which
  // prints no haunch.
  ArchMemberLogValues m;
  m.classCode = code;
  m.boxSizes[0] = 600;
  m.boxSizes[1] = 800;
  // Only the foundation (8194) prints this third size; the columns 8192 and 8193 stop after two.
  m.boxSizes[2] = 1500;
  m.roundSize = 450;
  m.sectionSizes[0] = 300;
  m.sectionSizes[1] = 150;
  m.sectionSizes[2] = 6.5;
  m.sectionSizes[3] = 9;
  m.trapezoidWidth = 300;
  m.haunchDepth = 600;
  m.beamValues[0] = 900;
  m.beamValues[1] = 150;
  // The arc beam (8201) prints all three arc values, while the arc wall (8198) leaves out the
  // middle one, 700.
  m.arcValues[0] = 5000;
  m.arcValues[1] = 700;
  m.arcValues[2] = 180;
  m.slabThickness = 200;
  m.openingSizes[0] = 900;
  m.openingSizes[1] = 2000;
  m.openingSizes[2] = 40;
  return m;
}

TEST_F(ArchLogTest, MemberLinesNameTheMemberAndItsValues) {
  struct Case {
    uint32_t code;
    const char* english;
    const char* japanese;
  };
  // Element number 12, English, then Japanese (UTF-8 here, CP932 in the
  // program).
  const Case cases[] = {
      {8192, "12,,Architecture,Rectangular Column,600,800", "12,,建築,角柱,600,800"},
      {8193, "12,,Architecture,Free Shape Column,600,800", "12,,建築,ユーザ柱,600,800"},
      {8194, "12,,Architecture,Foundation,600,800,1500", "12,,建築,基礎,600,800,1500"},
      {8195, "12,,Architecture,Round Column,450", "12,,建築,丸柱,450"},
      {8196, "12,,Architecture,H-Steel Column,300,150,6.5,9", "12,,建築,H鋼柱,300,150,6.5,9"},
      {8197, "12,,Architecture,Trapezoidal Wall,300", "12,,建築,台形壁,300"},
      {8198, "12,,Architecture,Arc Wall,5000,180", "12,,建築,円弧壁,5000,180"},
      {8199, "12,,Architecture,Trapezoidal Beam,300,600", "12,,建築,台形梁,300,600"},
      {8200, "12,,Architecture,H-Steel Beam,300,150,6.5,9", "12,,建築,H鋼梁,300,150,6.5,9"},
      {8201, "12,,Architecture,Arc Beam,5000,700,180", "12,,建築,円弧梁,5000,700,180"},
      {8202, "12,,Architecture,Slab,200", "12,,建築,スラブ,200"},
      {8203, "12,,Architecture,Ceiling,200", "12,,建築,天井,200"},
      {8204, "12,,Architecture,Door,900,2000,40", "12,,建築,ドア,900,2000,40"},
      {8205, "12,,Architecture,Window,900,2000,40", "12,,建築,窓,900,2000,40"},
      {8206, "12,,Architecture,H-Steel Foundation,300,150,6.5,9", "12,,建築,Ｈ鋼基礎,300,150,6.5,9"},
      {8207, "12,,Architecture,Roof,200", "12,,建築,屋根,200"},
      // No member type: the code itself tells what the figure was.
      {8208, "12,,Architecture,8208", "12,,建築,8208"},
      {8191, "12,,Architecture,8191", "12,,建築,8191"},
  };
  for (const Case& c : cases) {
    const ArchMemberLogValues m = ArchLogMember(c.code);
    // The language is a global setting that each formatting call reads, so it is switched before
    // every call. The English text is plain ASCII and needs no conversion.
    SetEngMode(1);
    EXPECT_EQ(FormatArchMemberLogLine(12, &m), c.english);
    SetEngMode(0);
    EXPECT_EQ(Utf8(FormatArchMemberLogLine(12, &m)), c.japanese);
  }
}

TEST_F(ArchLogTest, HaunchedTrapezoidalBeamsAddTheSuffixAndTwoValues) {
  struct Case {
    int kind;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {1, "-Horizontal Slope Hunch (one side)", "-水平勾配片ハンチ"},
      {2, "-Horizontal Drop Hunch (one side)", "-水平ドロップ片ハンチ"},
      {3, "-Vertical Slope Hunch (one side)", "-垂直勾配片ハンチ"},
      {4, "-Vertical Drop Hunch (one side)", "-垂直ドロップ片ハンチ"},
      {5, "-Horizontal Slope Hunch (both sidese)", "-水平勾配両ハンチ"},  // spelled so in every log
      {6, "-Horizontal Drop Hunch (both sides)", "-水平ドロップ両ハンチ"},
      {7, "-Vertical Slope Hunch (both sides)", "-垂直勾配両ハンチ"},
      {8, "-Vertical Drop Hunch (both sides)", "-垂直ドロップ両ハンチ"},
  };
  for (const Case& c : cases) {
    ArchMemberLogValues m = ArchLogMember(8199);
    m.haunchKind = c.kind;
    SetEngMode(1);
    // The suffix joins the member name without a comma. The two beam values 900 and 150 follow the
    // usual width and depth.
    EXPECT_EQ(FormatArchMemberLogLine(40, &m),
              std::string("40,,Architecture,Trapezoidal Beam") + c.english + ",300,600,900,150");
    SetEngMode(0);
    EXPECT_EQ(Utf8(FormatArchMemberLogLine(40, &m)), std::string("40,,建築,台形梁") + c.japanese + ",300,600,900,150");
  }
  // A kind beyond the eight names no haunch.
  ArchMemberLogValues m = ArchLogMember(8199);
  // An unknown kind drops the two extra values as well as the suffix, so the line equals that of a
  // beam without a haunch.
  m.haunchKind = 9;
  SetEngMode(1);
  EXPECT_EQ(FormatArchMemberLogLine(40, &m), "40,,Architecture,Trapezoidal Beam,300,600");
}

TEST_F(ArchLogTest, ValuesPrintAsShortestGeneralNumbers) {
  ArchMemberLogValues m = ArchLogMember(8199);
  // Six significant digits are kept, so this seven-digit width switches to exponent form and loses
  // its last digit. The negative depth below is printed as it is, with no lower limit applied.
  m.trapezoidWidth = 1234567;
  m.haunchDepth = -0.25;
  SetEngMode(1);
  EXPECT_EQ(FormatArchMemberLogLine(12, &m), "12,,Architecture,Trapezoidal Beam,1.23457e+06,-0.25");
}

TEST_F(ArchLogTest, GroupLinesAndFiguresWithoutAttribute) {
  const std::string slab = "Slab";
  // The group name is passed in CP932, the encoding of the rest of the Japanese line, and is
  // written out unchanged.
  const std::string wall = Utf8ToSjis("壁");
  SetEngMode(1);
  EXPECT_EQ(FormatArchGroupLogLine(7, &slab), "7,,Architecture,Slab");
  EXPECT_EQ(FormatArchGroupLogLine(7, nullptr), "7,,Unknown(Architecture)");
  // This element number does not fit in 32 bits, so it would come out wrong if it were narrowed on
  // the way to the text.
  EXPECT_EQ(FormatArchMemberLogLine(9000000000LL, nullptr), "9000000000,,Unknown(Architecture)");
  SetEngMode(0);
  EXPECT_EQ(Utf8(FormatArchGroupLogLine(7, &wall)), "7,,建築,壁");
  EXPECT_EQ(Utf8(FormatArchGroupLogLine(7, nullptr)), "7,,不明(建築)");
  EXPECT_EQ(Utf8(FormatArchMemberLogLine(3, nullptr)), "3,,不明(建築)");
}

// ---- Chain colours -------------------------------------------------------------------------

TEST_F(ArchLogTest, LineColourIsTheSecondEntityThatIsNotAFilledArea) {
  struct Case {
    std::string name;
    // From the head of the chain: 'L' line, 'A' filled area, each with its
    // colour (-1: no colour subrecord).
    std::vector<std::pair<char, int32_t>> entities;
    int32_t colour;
  };
  // Filled areas are skipped while counting. In "areas between" the lines are 4, 6 and 7, so the
  // second gives 6. A single line supplies its own colour, but a second line without a colour
  // gives 0 and does not fall back to the first.
  const Case cases[] = {
      {"one line and an area", {{'L', 3}, {'A', 9}}, 3},
      {"area first", {{'A', 9}, {'L', 3}}, 3},
      {"three lines", {{'L', 3}, {'L', 5}, {'L', 7}}, 5},
      {"areas between", {{'A', 9}, {'L', 4}, {'A', 8}, {'L', 6}, {'L', 7}}, 6},
      {"second without colour", {{'L', 3}, {'L', -1}}, 0},
      {"only areas", {{'A', 9}, {'A', 8}}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    // Built from the tail, so the chain reads as listed.
    for (auto it = c.entities.rbegin(); it != c.entities.rend(); ++it) {
      if (it->first == 'L') {
        Line(it->second);
      } else {
        // The areas are painted and have colours of their own, so a wrongly counted area would
        // show up as 9, 8 or 2.
        Area(it->second, Painted(2));
      }
    }
    EXPECT_EQ(GetChainLineColor(chain_), c.colour) << c.name;
  }
}

TEST_F(ArchLogTest, FaceColourComesFromTheFirstFilledArea) {
  struct Case {
    std::string name;
    bool area;
    bool outline;
    uint32_t sur;
    int32_t colourSubrecord;  // -1: none
    bool painted;
    int32_t colour;
  };
  // The fill code decides whether the face is painted at all; only then is a colour looked up,
  // first the fill colour in the surface word, then the colour subrecord, then 0. Painted(12) with
  // subrecord 5 gives 12, Painted(0) gives 5.
  const Case cases[] = {
      {"own fill colour wins", true, true, Painted(12), 5, true, 12},
      {"fill code 7, widest colour", true, true, 7u << kSurFillShift | 0xFFFFu << kSurFillColorShift, 5, true, 0xFFFF},
      {"no own colour: the colour subrecord", true, true, Painted(0), 5, true, 5},
      {"neither", true, true, Painted(0), -1, true, 0},
      {"not painted despite colours", true, true, 12u << kSurFillColorShift | 0x1Fu, 5, false, 0},
      {"no outline", true, false, 0, 5, false, 0},
      {"no filled area", false, false, 0, 5, false, 0},
  };
  for (const Case& c : cases) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    // Lines stand on both sides of the area, so the search has to pass the head of the chain, and
    // neither line colour, 3 or 4, may be returned.
    Line(3);
    if (c.area) Area(c.colourSubrecord, c.sur, c.outline);
    Line(4);
    // A value no case expects: the function has to write 0 itself when the face is not painted.
    int32_t colour = -7;
    EXPECT_EQ(GetArchFaceColor(chain_, &colour), c.painted) << c.name;
    EXPECT_EQ(colour, c.colour) << c.name;
  }
  // Only the first area counts, even when a later one is painted.
  FreeEntityChain(chain_);
  chain_ = nullptr;
  // The unpainted area added next goes in front of this one and is therefore the first. The search
  // stops there and does not go on to the painted area with colour 6.
  Area(6, Painted(6));
  Area(5, 0);
  int32_t colour = -7;
  EXPECT_FALSE(GetArchFaceColor(chain_, &colour));
  EXPECT_EQ(colour, 0);
}

// ---- Source text entity -------------------------------------------------------------------

class SourceTextTest : public ArchLogTest {
 protected:
  void SetUp() override {
    // The base class resets the layer, so it has to run before the seed is stored.
    ArchLogTest::SetUp();
    // New entities need a store that holds something.
    Index* seed = AllocEntity();
    ASSERT_EQ(SetEntityClass(seed, kClassLine), 0);
    ASSERT_EQ(SetEntityMode(seed, 1, 1), 0);
    ASSERT_EQ(SetEntityLayer(seed, 1), 0);
    ASSERT_EQ(AssignEntityNumbers(seed), 0);
    // The seed goes into the store and not into chain_, so TearDown does not free it with the
    // chain. Class, mode, layer and number are set before it is added.
    ASSERT_EQ(AddEntityChain(seed), 0);
    old_ = Line(3);
  }

  // The stored text of the head's `name`, in UTF-8, or "<none>".
  static std::string NameOf(const Index* e) {
    // The name comes back in EUC in a buffer the caller has to release. It is freed only after the
    // conversion has made its own string.
    char* text = nullptr;
    if (GetSubrecord(e, kKindName, 1, &text) != 0) return "<none>";
    std::string out = EucToUtf8(text);
    DbFree(text);
    return out;
  }

  // The line that heads the chain before a test adds anything. It belongs to chain_ and must not
  // be used once that chain is freed.
  Index* old_ = nullptr;
};

TEST_F(SourceTextTest, PartHeadAtTheReferencePointCarriesTheText) {
  struct Case {
    std::string name;
    int softwareType;
    std::string text;  // UTF-8
    bool group;
    std::string stored;
  };
  // Only software type 5 stores the text bare; types 0 and 3 get the source word appended. Empty
  // text makes no name at all, not even one with the source word alone.
  const Case cases[] = {
      {"type 5 keeps the text", 5, "A", false, "A"},
      {"other types add the source word", 0, "A", false, "A（KIRO・Vamo）"},
      {"Japanese text, group figure", 3, "壁W1", true, "壁W1（KIRO・Vamo）"},
      {"empty text: point only", 0, "", false, "<none>"},
  };
  for (const Case& c : cases) {
    SetSoftwareType(c.softwareType);
    // The chain is not emptied between cases, so from the second case on this is the entity made
    // by the case before.
    Index* before = chain_;
    // The text goes in as CP932 and is read back as EUC, so the Japanese case also checks the
    // change of encoding on the way into the store.
    ASSERT_EQ(AddSourceTextEntity(Point3d{100, -200, 3000}, Utf8ToSjis(c.text), 7, &chain_, c.group), 0) << c.name;
    Index* e = chain_;
    ASSERT_NE(e, before) << c.name;
    EXPECT_EQ(e->next, before) << c.name << ": put in front";
    int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
    ASSERT_EQ(GetEntityClass(e, &classNo), 0);
    ASSERT_EQ(GetEntityLayer(e, &layer), 0);
    ASSERT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
    EXPECT_EQ(classNo, kClassPartHead) << c.name;
    EXPECT_EQ(e->variant, c.group ? 89 : 87) << c.name;
    EXPECT_EQ(layer, 7) << c.name;
    EXPECT_EQ(mode, 1) << c.name;
    EXPECT_EQ(modeNo, 1) << c.name;

    EXPECT_EQ(CountSubrecords(e, kKindPpoint), 1) << c.name;
    PPoint point{};
    // The expected colour is 0, which the zeroed struct already holds. Presetting 77 proves that
    // the stored point was really read back.
    point.col = 77;
    ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &point), 0);
    EXPECT_EQ(point.atr, 0);
    EXPECT_EQ(point.col, 0);
    EXPECT_EQ(point.sty, 0);
    EXPECT_EQ(point.typ, 0);
    EXPECT_EQ(point.p[0], 100.0);
    EXPECT_EQ(point.p[1], -200.0);
    EXPECT_EQ(point.p[2], 3000.0);
    EXPECT_EQ(NameOf(e), c.stored) << c.name;
    // Kind 0 counts subrecords of all kinds: the point and the name make 2, the point alone makes
    // 1. A stray extra subrecord would be noticed here.
    EXPECT_EQ(CountSubrecords(e, 0), c.stored == "<none>" ? 1 : 2) << c.name;
  }
}

TEST_F(SourceTextTest, StoreFailuresLeaveTheChainAsItWas) {
  // Each allowance runs out at a later step: the entity, its point, its
  // name. A failure leaves nothing behind (the leak check would tell).
  SetSoftwareType(0);
  // Starts as a failure so that the loop is entered.
  DbStatus last = 1;
  // The allowance grows by one until the call first succeeds, so each allocation in turn is the
  // one that fails. The limit of 20 keeps the loop finite if it never succeeds.
  for (int allowed = 0; last != 0 && allowed < 20; ++allowed) {
    FailStoreAllocationsAfterForTest(allowed);
    last = AddSourceTextEntity(Point3d{1, 2, 3}, "A", 1, &chain_, false);
    // Switches the forced failures off before anything else allocates, including the test
    // framework's own checks.
    FailStoreAllocationsAfterForTest(-1);
    if (last != 0) {
      EXPECT_EQ(chain_, old_) << allowed;
      EXPECT_EQ(old_->next, nullptr) << allowed;
    }
  }
  // Fails if the loop reached its limit without a success; the checks below need the entity that
  // the last round made.
  ASSERT_EQ(last, 0);
  EXPECT_EQ(chain_->next, old_);
  EXPECT_EQ(NameOf(chain_), "A（KIRO・Vamo）");

  // Without any drawing in the store nothing can be made.
  FreeEntityChain(chain_);
  // The chain is freed and cleared before the layer is reset, so TearDown finds nothing left to
  // free. old_ dangles from here on.
  chain_ = nullptr;
  ResetConvertArchElecLayer();
  // The reset removed the seed as well, so the call has to report an error and leave the null
  // chain untouched.
  EXPECT_NE(AddSourceTextEntity(Point3d{1, 2, 3}, "A", 1, &chain_, false), 0);
  EXPECT_EQ(chain_, nullptr);
}

}  // namespace
