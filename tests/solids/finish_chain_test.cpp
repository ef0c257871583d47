// Finishing built chains: reclassification, insulation shells grown from
// the solids, the insulation pass with its settings and display overrides,
// and the write-back of a fitting's work record.
#include "solids/common/finish_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/system_numbers.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/support/temp_folder.h"

namespace {

// The surface words tested here hold several fields side by side: fill colour in bits 5 to 20,
// fill code in bits 21 to 23, this shell mark in bit 24 and the hatch mode in bits 28 and 29. None
// overlap, so a test can mask one field without disturbing the others.
constexpr uint32_t kShell = 1u << 24;
constexpr uint32_t kHatchModeBits = 0x30000000u;
constexpr uint32_t kFillBits = 0x7u << 21;

// Masks before shifting, so a shell mark in the same word does not leak into the code: 0x01A00000
// has bits 21, 23 and 24 set and gives 5.
uint32_t FillCode(uint32_t sur) { return (sur & kFillBits) >> 21; }
// The colour sits above the five lowest bits, so colour 12 is stored as 0x180. The 16-bit mask
// cuts off the fill code and everything above it.
uint32_t FillColour(uint32_t sur) { return (sur >> 5) & 0xFFFFu; }

// Each entity a test makes belongs to exactly one of two owners: chain_, the linked list handed to
// the function under test, or loose_, which holds sources and fittings that must stay out of that
// list. TearDown frees both, so tests must not free an entity themselves unless they also drop it
// from its owner.
class FinishChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSolidsLayer();
    // Settings are pointed at the temporary folder before a test body runs, so the SetIniInt and
    // SetIniDouble calls in the tests work on a private home rather than the user's.
    SetSettingsHomeForTest(temp_.path().c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    // Both registry strings name the same folder and end in a slash. WriteTable puts its files
    // into that folder, which is how the thickness tables are found by the insulation pass.
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/sys/").c_str());
  }
  void TearDown() override {
    // chain_ may still be null here, as in the fitting record tests, which use only loose
    // entities. The entities are released before the layer is reset.
    FreeEntityChain(chain_);
    for (Index* e : loose_) FreeEntity(e);
    ResetSolidsLayer();
  }

  // An entity of the class put at the end of the chain under test.
  Index* Chained(int classNo) {
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    if (chain_ == nullptr) {
      chain_ = e;
    } else {
      // The tail is searched anew on each call, so the chain order is the call order and chain_
      // stays the head. Both next and prev are set to keep the list doubly linked.
      Index* last = chain_;
      while (last->next != nullptr) last = last->next;
      last->next = e;
      e->prev = last;
    }
    return e;
  }
  Index* Loose(int classNo) {
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    loose_.push_back(e);
    return e;
  }

  // A fitting (92) or route (91) source: jktype (part, single-line code,
  // material), first zflag (insulation standard, switch, usage), optionally a
  // second zflag with the four display overrides, and system number 7.
  Index* Source(int classNo, int32_t part, int32_t singleLine, int32_t material, int32_t spec, int32_t on,
                const int32_t* overrides = nullptr) {
    Index* s = Loose(classNo);
    s->no = 4321;
    // The part stands at place 0, the single-line code at place 2 and the material at place 3. The
    // second argument of SetMaterialClass in the tests below matches these places: 0 for a part
    // number, 3 for a material.
    const JktypeRecord jk{{part, 0, singleLine, material, 0, 0}};
    // EXPECT is used in this helper because the fatal ASSERT macros return without a value and so
    // do not compile in a function that returns a pointer.
    EXPECT_EQ(AddSubrecords(s, kKindJktype, {&jk}), 0);
    ZflagRecord z{};
    // A positive standard picks a thickness table by number, 12 leading to udan0012.tb, while a
    // negative one carries the thickness itself, -25 meaning 25.
    z.dat[2] = spec;
    z.dat[3] = on;
    z.dat[6] = 3;
    EXPECT_EQ(AddSubrecords(s, kKindZflag, {&z}), 0);
    if (overrides != nullptr) {
      ZflagRecord second{};
      // -1 means "no override", so the whole record is filled with it first. Otherwise the places
      // behind the four overrides would hold zeros, which are not the same as unset.
      for (int32_t& v : second.dat) v = -1;
      for (int i = 0; i < 4; ++i) second.dat[i] = overrides[i];
      EXPECT_EQ(AddSubrecords(s, kKindZflag, {&second}), 0);
    }
    EXPECT_EQ(SetSystemNoField(s, 7, nullptr), 0);
    return s;
  }

  // Reads subrecord n, counted from 1, into a zeroed block. A failed read is reported with its
  // kind and number, and the zeroed block is still returned, so the caller goes on and may report
  // further mismatches.
  template <typename T>
  static T Block(const Index* e, int32_t kind, int n = 1) {
    T block{};
    EXPECT_EQ(GetSubrecord(e, kind, n, &block), 0) << "kind " << kind << " #" << n;
    return block;
  }
  static SRectangle2 Box(double width, double height) {
    SRectangle2 box{};
    // Sizes are full widths and heights, not halves. The hatch modes and hatch words get non-zero
    // values on purpose: a test can then tell a word that was cleared from one that was never set,
    // and see that the hatch words survive.
    for (SRectangle& s : box.s) {
      s.r[0] = width;
      s.r[1] = height;
      s.head.sur = 2u << 28;
      s.head.hat = 0x1234000u;
    }
    for (uint32_t& w : box.sur) w = 2u << 28;
    for (uint32_t& w : box.hat) w = 0x10A05000u;
    box.sty = 0x0201;
    return box;
  }
  static SCircle2 Tube(double radius) {
    SCircle2 tube{};
    // Unlike the box, the tube is given by its radius, so a shell adds the thickness to it once
    // instead of twice.
    for (SCircle& s : tube.s) s.r[0] = s.r[1] = radius;
    tube.head.sur = 1u << 28;
    return tube;
  }
  void WriteTable(const std::string& name, const std::string& text) {
    WriteWholeFile(temp_.path() + "/sys/" + name, text);
  }

  TempFolder temp_;
  Index* chain_ = nullptr;
  std::vector<Index*> loose_;
};

// ---- ReclassifyChainEntities -----------------------------------------------------------------------

TEST_F(FinishChainTest, ReclassifyKeepsMarksWideArcsAndCentreLines) {
  struct Case {
    const char* what;
    int classNo;
    int32_t kind;   // the subrecord it holds (0: none)
    double s, e;    // arc angles
    int32_t style;  // style subrecord (0: none)
    bool keeps;
  };
  const int32_t centre = MakeStyleCode(3, "dotdashed");
  // The arc rows pin the sweep rule: the end minus the start, plus 360 when that is negative, must
  // exceed 185. From 300 to 126 the sweep is 126 - 300 + 360 = 186 and the arc keeps its class;
  // from 300 to 100 it is 160 and it does not. Exactly 185 is not enough. The dot-dashed style
  // protects only class 51, as the same style on class 53 shows.
  const Case cases[] = {
      {"arc 270", 53, kKindParc, 0, 270, 0, true},
      {"arc 180", 53, kKindParc, 90, 270, 0, false},
      {"arc 186 across 0", 53, kKindParc, 300, 126, 0, true},
      {"arc 160 across 0", 53, kKindParc, 300, 100, 0, false},
      {"arc exactly 185", 53, kKindParc, 0, 185, 0, false},
      {"circle", 53, kKindPcircle, 0, 0, 0, true},
      {"port line", 51, kKindJsize, 0, 0, 0, true},
      {"size mark", 51, kKindSize, 0, 0, 0, true},
      {"point", 50, kKindPpoint, 0, 0, 0, true},
      {"centre line", 51, kKindPline, 0, 0, centre, true},
      {"dotdashed of another class", 53, kKindPline, 0, 0, centre, false},
      {"solid line", 51, kKindPline, 0, 0, MakeStyleCode(1, "solid"), false},
      {"body", 75, kKindScircle2, 0, 0, 0, false},
  };
  // Filled in step with the table, so made[i] belongs to cases[i] when the results are compared.
  std::vector<Index*> made;
  for (const Case& c : cases) {
    Index* e = Chained(c.classNo);
    made.push_back(e);
    if (c.kind == kKindParc) {
      PArc arc{};
      arc.s = c.s;
      arc.e = c.e;
      ASSERT_EQ(AddSubrecords(e, kKindParc, {&arc}), 0);
    } else if (c.kind != 0) {
      // For these rows only the kind of the subrecord matters, so a zeroed block of that kind's
      // own size is enough.
      std::vector<unsigned char> zero(GetSubrecordKindSize(c.kind));
      ASSERT_EQ(AddSubrecords(e, c.kind, {zero.data()}), 0);
    }
    if (c.style != 0) {
      const StyleRecord style{static_cast<uint32_t>(c.style)};
      ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
    }
  }
  // One call covers the whole chain. Since kept and changed entities alternate, this also shows
  // that the walk goes on behind an entity it leaves alone.
  EXPECT_EQ(ReclassifyChainEntities(chain_, 76), 0);
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->classNo, cases[i].keeps ? cases[i].classNo : 76) << cases[i].what;
  }
}

// ---- MaxJsizeSize ----------------------------------------------------------------------------------

TEST_F(FinishChainTest, MaxJsizeSizeTakesFirstPositiveSizes) {
  // A value no chain here can yield. It is still there after both failing calls, which shows that
  // the output is written only on success.
  double size = -7.0;
  EXPECT_EQ(MaxJsizeSize(nullptr, &size), kFinishNoJsizeSize);
  // The second field is 10 while the size is 0: the entity still counts as having no size, so no
  // other field stands in for it.
  const JsizeRecord zero{0.0, 10.0, 0, 0, 0, {}};
  const JsizeRecord negative{-40.0, 0, 0, 0, 0, {}};
  ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&zero}), 0);
  ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&negative}), 0);
  EXPECT_EQ(MaxJsizeSize(chain_, &size), kFinishNoJsizeSize);
  EXPECT_EQ(size, -7.0);

  const JsizeRecord small{30.0, 0, 0, 0, 0, {}}, big{80.0, 0, 0, 0, 0, {}}, second{500.0, 0, 0, 0, 0, {}};
  ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&small}), 0);
  ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&big, &second}), 0);  // only the first counts
  // The zero and negative entities are still at the front of the chain, so they are skipped rather
  // than ending the search. Of the first sizes 30 and 80 the larger wins; 500 is the second jsize
  // of its entity and is not considered.
  EXPECT_EQ(MaxJsizeSize(chain_, &size), 0);
  EXPECT_EQ(size, 80.0);
}

// ---- AddInsulationShells ---------------------------------------------------------------------------

TEST_F(FinishChainTest, ShellsGrowEverySolidKind) {
  Index* body = Chained(76);
  const SRectangle2 box400 = Box(400, 200);
  ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box400}), 0);
  const SCircle2 tube = Tube(100);
  SLine2 line{};
  // Mode 3 sets both hatch bits in the head, while the sections get mode 1. The shell must lose
  // the first and keep the second, so the two are told apart below.
  line.head.sur = 3u << 28;
  for (SLine2Section& s : line.s) {
    s.w = 60;
    s.sur = 1u << 28;
  }
  SArc2 bend{};
  for (SArc& s : bend.s) s.r[0] = s.r[1] = 150;
  SFan2 fan{};
  for (uint32_t& w : fan.sur) w = 2u << 28;
  for (SFan& s : fan.s) s.r[0] = s.r[1] = 80;
  SPolygon2 polygon{};
  for (SPolygon& s : polygon.s) s.r = 70;
  SRectCircle transition{};
  transition.r.r[0] = 500;
  transition.r.r[1] = 300;
  transition.c.r[0] = transition.c.r[1] = 150;
  SRectangle8 wrap{};
  wrap.base = Box(600, 100);
  // A marker in the data beyond the base box. It must arrive unchanged in the shell, since only
  // sizes, styles and surface words are adapted.
  wrap.v[1][2][0] = 0.5;
  const SCircle disc{};
  ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&tube}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSline2, {&line}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSarc2, {&bend}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSfan2, {&fan}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSpolygon2, {&polygon}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSrectcircle, {&transition}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSrectangle8, {&wrap}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindScircle, {&disc}), 0);  // flat: no shell

  // This entity pairs a ball with a tube that would otherwise get a shell, which shows that the
  // ball rules out shells for the whole entity and not just for itself.
  Index* ball = Chained(76);
  const SBall sphere{};
  ASSERT_EQ(AddSubrecords(ball, kKindSball, {&sphere}), 0);
  ASSERT_EQ(AddSubrecords(ball, kKindScircle2, {&tube}), 0);

  EXPECT_EQ(AddInsulationShells(chain_, 25.0, 5), 0);

  EXPECT_EQ(CountSubrecords(body, kKindScircle), 1);
  EXPECT_EQ(CountSubrecords(ball, kKindScircle2), 1);  // an entity with a ball gets none
  // Exactly two means the original plus one shell. A higher count would mean that a freshly
  // appended shell had been taken as a solid and grown again.
  for (int32_t kind : {kKindSrectangle2, kKindScircle2, kKindSline2, kKindSarc2, kKindSfan2, kKindSpolygon2,
                       kKindSrectcircle, kKindSrectangle8}) {
    EXPECT_EQ(CountSubrecords(body, kind), 2) << "kind " << kind;
  }

  // The originals stay as they were.
  const SRectangle2 box0 = Block<SRectangle2>(body, kKindSrectangle2, 1);
  EXPECT_EQ(box0.s[0].r[0], 400);
  EXPECT_EQ(box0.sur[0], 2u << 28);

  const SRectangle2 box = Block<SRectangle2>(body, kKindSrectangle2, 2);
  for (const SRectangle& s : box.s) {
    // Insulation lies on both sides of a full width, so 400 becomes 400 + 2 * 25 = 450 and 200
    // becomes 250.
    EXPECT_EQ(s.r[0], 450);
    EXPECT_EQ(s.r[1], 250);
    // Compared as a whole word, not masked: the mark is set and the hatch mode 2 the original had
    // is gone.
    EXPECT_EQ(s.head.sur, kShell);
    EXPECT_EQ(s.head.sty, 5);
    EXPECT_EQ(s.head.hat, 0x1234000u);  // hatch words stay
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(box.sur[i], kShell);
    EXPECT_EQ(box.hat[i], 0x10A05000u);
  }
  EXPECT_EQ(box.sty, 5);

  const SCircle2 tubeShell = Block<SCircle2>(body, kKindScircle2, 2);
  // A radius grows on one side only: 100 + 25 = 125.
  EXPECT_EQ(tubeShell.s[1].r[0], 125);
  EXPECT_EQ(tubeShell.s[1].r[1], 125);
  EXPECT_EQ(tubeShell.head.sur, kShell);
  EXPECT_EQ(tubeShell.head.sty, 5);

  // A line solid's ends are marked but keep their hatch mode.
  const SLine2 lineShell = Block<SLine2>(body, kKindSline2, 2);
  // The section width is a full width again: 60 + 2 * 25 = 110.
  EXPECT_EQ(lineShell.s[0].w, 110);
  EXPECT_EQ(lineShell.head.sur, kShell);
  EXPECT_EQ(lineShell.s[1].sur, kShell | 1u << 28);
  EXPECT_EQ(lineShell.s[1].sty, 5);

  const SArc2 bendShell = Block<SArc2>(body, kKindSarc2, 2);
  EXPECT_EQ(bendShell.s[0].r[0], 175);
  EXPECT_EQ(bendShell.s[1].r[1], 175);
  EXPECT_EQ(bendShell.s[0].sur, kShell);

  // A fan's side words are marked only; its faces cleared and marked.
  const SFan2 fanShell = Block<SFan2>(body, kKindSfan2, 2);
  for (uint32_t w : fanShell.sur) EXPECT_EQ(w, kShell | 2u << 28);
  EXPECT_EQ(fanShell.s[0].r[0], 105);
  EXPECT_EQ(fanShell.s[0].head.sur, kShell);

  EXPECT_EQ(Block<SPolygon2>(body, kKindSpolygon2, 2).s[1].r, 95);

  const SRectCircle transitionShell = Block<SRectCircle>(body, kKindSrectcircle, 2);
  // A transition mixes both rules: its rectangle grows by twice the thickness, 500 to 550 and 300
  // to 350, and its circle by the thickness once, 150 to 175.
  EXPECT_EQ(transitionShell.r.r[0], 550);
  EXPECT_EQ(transitionShell.r.r[1], 350);
  EXPECT_EQ(transitionShell.c.r[0], 175);
  EXPECT_EQ(transitionShell.c.head.sur, kShell);

  const SRectangle8 wrapShell = Block<SRectangle8>(body, kKindSrectangle8, 2);
  EXPECT_EQ(wrapShell.base.s[0].r[0], 650);
  EXPECT_EQ(wrapShell.base.s[1].r[1], 150);
  EXPECT_EQ(wrapShell.base.sur[3], kShell);
  EXPECT_EQ(wrapShell.v[1][2][0], 0.5);
}

TEST_F(FinishChainTest, ShellsNeedThicknessAndLeaveChildChainsAlone) {
  Index* body = Chained(76);
  SCircle2 tube = Tube(100);
  tube.head.children = AllocEntity();  // owned by the subrecord from here on
  // kShare stores the child pointer itself, which hands the chain to the subrecord. With a deep
  // copy the chain allocated above would still belong to the test.
  ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&tube}, ChildCopy::kShare), 0);
  // No thickness is not an error: the call returns 0 and adds nothing.
  EXPECT_EQ(AddInsulationShells(chain_, 0.0, 5), 0);
  EXPECT_EQ(CountSubrecords(body, kKindScircle2), 1);

  // As while an older drawing is converted: copies that name no mode are
  // deep, and the shells still carry no chain.
  SetDefaultChildCopy(ChildCopy::kDeep, CurrentStore());
  EXPECT_EQ(AddInsulationShells(chain_, 10.0, 5), 0);
  // The caller's default copy mode must be the same after the call, however the shells themselves
  // are copied.
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kDeep);
  ASSERT_EQ(CountSubrecords(body, kKindScircle2), 2);
  // Looked at in place: a copied-out block would not show its chain.
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(body, kKindScircle2, 1, &data), 0);
  EXPECT_NE(static_cast<SCircle2*>(data)->head.children, nullptr);
  ASSERT_EQ(GetSubrecordData(body, kKindScircle2, 2, &data), 0);
  EXPECT_EQ(static_cast<SCircle2*>(data)->head.children, nullptr);
}

// ---- ApplyInsulation -------------------------------------------------------------------------------

TEST_F(FinishChainTest, DuctFittingGetsClassShellsFillAndSystemNumber) {
  SetMaterialClass(501, 0, 0x100);  // a rectangular duct part
  // Two style settings with different targets: the first becomes the style of the shell, the
  // second the histy of the original solid.
  SetIniDouble("Ddannetusty", 5);
  SetIniDouble("Dinsensty", 4.7);
  Index* source = Source(92, 501, 0, 0, -25, 1);  // insulation standard -25: thickness 25
  // The source has a real value too, yet the head without one receives 0.0 and not this 1.5.
  const double real = 1.5;
  ASSERT_EQ(AddSubrecords(source, kKindReal, {&real}), 0);

  Index* body = Chained(75);
  const SRectangle2 box = Box(400, 200);
  ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box}), 0);
  Index* head = Chained(77);
  Index* headWithReal = Chained(77);
  const double own = 3.5;
  ASSERT_EQ(AddSubrecords(headWithReal, kKindReal, {&own}), 0);

  EXPECT_EQ(ApplyInsulation(source, chain_), 0);

  EXPECT_EQ(body->classNo, 76);
  ASSERT_EQ(CountSubrecords(body, kKindSrectangle2), 2);
  const SRectangle2 original = Block<SRectangle2>(body, kKindSrectangle2, 1);
  const SRectangle2 shell = Block<SRectangle2>(body, kKindSrectangle2, 2);
  EXPECT_EQ(original.histy, 4);  // the duct style value, truncated
  EXPECT_EQ(shell.s[0].r[0], 450);
  EXPECT_EQ(shell.s[1].r[1], 250);
  EXPECT_EQ(shell.s[0].head.sty, 5);
  // The fill code now shares this word, so comparing it whole with kShell would fail. The mask
  // leaves the mark, which must be set, and the hatch mode, which must be cleared.
  EXPECT_EQ(shell.s[0].head.sur & (kShell | kHatchModeBits), kShell);
  // Fill code 5 (ApFillDuct 1) on every solid word, no fill colour.
  EXPECT_EQ(FillCode(original.sur[2]), 5u);
  EXPECT_EQ(FillCode(shell.s[1].head.sur), 5u);
  EXPECT_EQ(FillColour(shell.sur[0]), 0u);

  EXPECT_EQ(CountSubrecords(head, kKindReal), 1);
  EXPECT_EQ(Block<double>(head, kKindReal), 0.0);
  EXPECT_EQ(CountSubrecords(headWithReal, kKindReal), 1);
  EXPECT_EQ(Block<double>(headWithReal, kKindReal), 3.5);
  // The system number of the source reaches each entity in the chain, the two heads included, and
  // not only the solids.
  for (Index* e = chain_; e != nullptr; e = e->next) EXPECT_EQ(e->layerHigh, 7u);
}

TEST_F(FinishChainTest, PipeRouteReadsThicknessByItsSize) {
  SetMaterialClass(20, 3, 0x1);  // a pipe material
  SetIniDouble("Pdannetusty", 3);
  // The three rows have different thicknesses, so the resulting radius tells which row was used:
  // size 50 gives 25 + 25 = 50, while its neighbours would give 45 or 55. The first line shows
  // that comment lines are skipped.
  WriteTable("udan0012.tb", "// size thickness\n40 20\n50 25\n100 30\n");
  Index* source = Source(91, 0, 0, 20, 12, 1);
  const KsizehiRecord sizes{{50.0, 50.0}, {0, 0, 0}};
  ASSERT_EQ(AddSubrecords(source, kKindKsizehi, {&sizes}), 0);

  Index* pipe = Chained(75);
  const SCircle2 tube = Tube(25);
  ASSERT_EQ(AddSubrecords(pipe, kKindScircle2, {&tube}), 0);
  Index* port = Chained(51);
  const JsizeRecord jsize{50, 50, 0, 0, 100, {}};
  ASSERT_EQ(AddSubrecords(port, kKindJsize, {&jsize}), 0);

  EXPECT_EQ(ApplyInsulation(source, chain_), 0);
  EXPECT_EQ(pipe->classNo, 75);  // not a duct
  ASSERT_EQ(CountSubrecords(pipe, kKindScircle2), 2);
  const SCircle2 shell = Block<SCircle2>(pipe, kKindScircle2, 2);
  EXPECT_EQ(shell.s[0].r[0], 50);
  EXPECT_EQ(shell.head.sty, 3);
  // Pipes get fill code 4 where the duct tests get 5.
  EXPECT_EQ(FillCode(shell.head.sur), 4u);
  // Route links: the body points at the route, the port line keeps its size.
  ASSERT_EQ(CountSubrecords(pipe, kKindIno), 1);
  EXPECT_EQ(Block<EntityId>(pipe, kKindIno), EntityIdOf(*source));
  EXPECT_EQ(CountSubrecords(port, kKindIno), 0);
}

// The largest jsize, 80, lies between two table rows and takes the next larger one: 100 gives
// thickness 20 and radius 100 + 20 = 120. Interpolating would give 116, and using the smaller
// jsize 40 would give 110. In the other rows the missing shell is a normal result, so the status
// stays 0, even without a jsize.
TEST_F(FinishChainTest, ShellsOnlyWhereInsulationApplies) {
  SetMaterialClass(601, 0, 0x1);  // a pipe part
  WriteTable("udan0013.tb", "50 10\n100 20\n");
  struct Case {
    const char* what;
    int32_t singleLine;
    int32_t on;
    bool withJsize;
    double radius;  // of the shell, 0: none
  };
  const Case cases[] = {
      {"insulated, largest jsize 80", 0, 1, true, 120},
      {"switch off", 0, 0, true, 0},
      {"single-line", 1, 1, true, 0},
      {"no jsize", 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    FreeEntityChain(chain_);
    // Must be cleared with the chain, or Chained would append to freed entities and TearDown would
    // free them a second time.
    chain_ = nullptr;
    Index* source = Source(92, 601, c.singleLine, 0, 13, c.on);
    Index* pipe = Chained(75);
    const SCircle2 tube = Tube(100);
    ASSERT_EQ(AddSubrecords(pipe, kKindScircle2, {&tube}), 0);
    if (c.withJsize) {
      const JsizeRecord a{80, 0, 0, 0, 100, {}}, b{40, 0, 0, 0, 100, {}};
      ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&a}), 0);
      ASSERT_EQ(AddSubrecords(Chained(51), kKindJsize, {&b}), 0);
    }
    EXPECT_EQ(ApplyInsulation(source, chain_), 0) << c.what;
    const int expected = c.radius > 0 ? 2 : 1;
    ASSERT_EQ(CountSubrecords(pipe, kKindScircle2), expected) << c.what;
    if (c.radius > 0) {
      EXPECT_EQ(Block<SCircle2>(pipe, kKindScircle2, 2).s[0].r[0], c.radius) << c.what;
    }
  }
}

// The four overrides are the fill, the low style byte, the high style byte and the colour.
// Starting from 0x0201, the values 3 and 4 give 0x0403, while 2 and -1 replace only the low byte
// and give 0x0202. A fill of -2 switches the fill off, and -1 leaves it at the default. In the
// last row the source class is refused and no fill is set, yet the style and colour overrides are
// still applied.
TEST_F(FinishChainTest, DisplayOverridesOfTheSecondZflag) {
  SetMaterialClass(501, 0, 0x100);
  struct Case {
    const char* what;
    int sourceClass;
    int32_t overrides[4];
    int fillMultiplier;  // ini "ApFillDuct"
    int status;
    uint32_t fillCode, fillColour;
    uint16_t style;  // entity style word afterwards
    int32_t colour;  // colour subrecord, -1: none
  };
  const uint16_t base = 0x0201;
  const Case cases[] = {
      {"no fill, all overrides", 92, {-2, 3, 4, 9}, 1, 0, 0, 0, 0x0403, 9},
      {"fill colour 12", 92, {12, -1, -1, -1}, 1, 0, 5, 12, base, -1},
      {"multiplier 0", 92, {-1, -1, -1, -1}, 0, 0, 0, 0, base, -1},
      {"values out of range ignored", 92, {-1, 33, 17, 257}, 1, 0, 5, 0, base, -1},
      {"not a fitting or route", 50, {20, 2, -1, 256}, 1, kFinishBadSourceClass, 0, 0, 0x0202, 256},
  };
  for (const Case& c : cases) {
    // Set again for each row, so the multiplier 0 of one row does not carry over to the next.
    SetIniInt("ApFillDuct", c.fillMultiplier);
    FreeEntityChain(chain_);
    chain_ = nullptr;
    // The insulation standard and switch are 0, so no shell appears and the box stays the only one
    // of its kind.
    Index* source = Source(c.sourceClass, 501, 0, 0, 0, 0, c.overrides);
    Index* body = Chained(76);
    const StyleRecord style{base};
    ASSERT_EQ(AddSubrecords(body, kKindStyle, {&style}), 0);
    SRectangle2 box = Box(400, 200);
    // The style is held in two places, the style subrecord and the solid's own word. Both start
    // from the same value, and both must follow the overrides.
    box.sty = base;
    ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box}), 0);

    EXPECT_EQ(ApplyInsulation(source, chain_), c.status) << c.what;
    const SRectangle2 after = Block<SRectangle2>(body, kKindSrectangle2);
    EXPECT_EQ(FillCode(after.s[0].head.sur), c.fillCode) << c.what;
    EXPECT_EQ(FillColour(after.s[0].head.sur), c.fillColour) << c.what;
    EXPECT_EQ(Block<StyleRecord>(body, kKindStyle).style, c.style) << c.what;
    EXPECT_EQ(after.sty, c.style) << c.what;
    if (c.colour < 0) {
      EXPECT_EQ(CountSubrecords(body, kKindColor), 0) << c.what;
    } else {
      EXPECT_EQ(Block<int32_t>(body, kKindColor), c.colour) << c.what;
    }
  }
}

// ---- StoreFittingRecord ----------------------------------------------------------------------------

class StoreFittingRecordTest : public FinishChainTest {
 protected:
  static constexpr uint64_t kMain = 0x100000011, kBranch = 0x100000012, kOther = 0x100000099;

  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base one has to be called here, and
    // first, because it resets the layer before the fitting is made.
    FinishChainTest::SetUp();
    fitting_ = Loose(92);
    duct_.type = 1001;
    for (int i = 0; i < 20; ++i) duct_.para[i] = i;
    std::strcpy(duct_.paraname, "DAMPER");
    duct_.bziidx = 5;
    // The spare bytes run from 1 to 32, none of them zero, so a record that was rebuilt instead of
    // updated would show.
    for (int i = 0; i < 32; ++i) duct_.spare[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(AddSubrecords(fitting_, kKindDuct, {&duct_}), 0);
    const MkanRecord mkan{kMain, {}};
    const EkanRecord branch{kBranch, {}}, other{kOther, {}};
    ASSERT_EQ(AddSubrecords(fitting_, kKindMkan, {&mkan}), 0);
    // The branch route is named twice, with a foreign route in between, so a search that stops at
    // the first match or goes by position would be caught.
    ASSERT_EQ(AddSubrecords(fitting_, kKindEkan, {&branch, &other, &branch}), 0);

    work_.ductType = 2002;
    for (int i = 0; i < 20; ++i) work_.param[i] = 100.0 + i;
    // Larger than 32 bits, so the comparison with bziidx below would fail if the id were cut short
    // on the way.
    work_.mainEntityId = 0x100000777;
    // Only places 0 and 2 are filled; the links are matched by route id. The port ids start at
    // 0x200 and 0x300, so each value shows both the route and the place it came from.
    work_.routes[0].routeId = kMain;
    work_.routes[2].routeId = kBranch;
    for (int v = 0; v < 6; ++v) {
      work_.routes[0].portEntityIds[v] = 0x200 + v;
      work_.routes[2].portEntityIds[v] = 0x300 + v;
    }
  }

  Index* fitting_ = nullptr;
  DuctRecord duct_{};
  FittingWorkRecord work_{};
};

TEST_F(StoreFittingRecordTest, WritesDuctAndPortIds) {
  EXPECT_EQ(StoreFittingRecord(work_, fitting_), 0);
  const DuctRecord duct = Block<DuctRecord>(fitting_, kKindDuct);
  EXPECT_EQ(duct.type, 2002);
  EXPECT_EQ(duct.para[19], 119.0);
  EXPECT_EQ(duct.bziidx, 0x100000777u);
  EXPECT_STREQ(duct.paraname, "DAMPER");
  // Name and spare bytes have no counterpart set in the work record and must come through the
  // update untouched.
  EXPECT_EQ(std::memcmp(duct.spare, duct_.spare, sizeof duct.spare), 0);

  EXPECT_EQ(Block<MkanRecord>(fitting_, kKindMkan).shinidx[5], 0x205u);
  // Both links naming the branch route get its ids; the other stays.
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 1).shinidx[0], 0x300u);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 3).shinidx[4], 0x304u);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 2).shinidx[0], 0u);
}

// With the mkan gone, the main route is added as the fourth ekan. It must get the ids of work
// place 0, such as 0x201, while the branch link still gets 0x301, so the ids follow the route id
// and not the kind of link.
TEST_F(StoreFittingRecordTest, MainRouteWithoutMkanIsLookedUpAmongEkan) {
  ASSERT_EQ(DeleteSubrecord(fitting_, kKindMkan, 1), 0);
  const EkanRecord main{kMain, {}};
  ASSERT_EQ(AddSubrecords(fitting_, kKindEkan, {&main}), 0);
  EXPECT_EQ(StoreFittingRecord(work_, fitting_), 0);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 4).shinidx[1], 0x201u);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 1).shinidx[1], 0x301u);
}

// For a duct type of kind 14 only the duct record is written. The port ids of the links stay zero,
// although the route ids match.
TEST_F(StoreFittingRecordTest, BoxKindLeavesLinks) {
  SetDuctTypeKind(2002, 14);
  EXPECT_EQ(StoreFittingRecord(work_, fitting_), 0);
  EXPECT_EQ(Block<DuctRecord>(fitting_, kKindDuct).type, 2002);
  EXPECT_EQ(Block<MkanRecord>(fitting_, kKindMkan).shinidx[0], 0u);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 1).shinidx[0], 0u);
}

// A fitting without a duct record is refused as a whole: no duct is created and no link receives
// port ids, so a failed call leaves no half-written fitting.
TEST_F(StoreFittingRecordTest, WithoutDuctNothingIsWritten) {
  ASSERT_EQ(DeleteSubrecord(fitting_, kKindDuct, 1), 0);
  EXPECT_NE(StoreFittingRecord(work_, fitting_), 0);
  EXPECT_EQ(CountSubrecords(fitting_, kKindDuct), 0);
  EXPECT_EQ(Block<MkanRecord>(fitting_, kKindMkan).shinidx[0], 0u);
  EXPECT_EQ(Block<EkanRecord>(fitting_, kKindEkan, 1).shinidx[0], 0u);
}

}  // namespace
