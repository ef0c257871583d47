// Duct runs along x: the pieces between the port faces of the two fittings
// (their lengths from the pitch rules, summing to the run, laid from the
// end fitting towards the start fitting), the flange codes of the run
// ends, the validation of the pitch symbols, the centre line of class
// 0x8000, the run modes at kind-2 fittings, a straight run laid on through
// a kind-2 fitting into the next route, the pitch extension, and the
// refusals (a pitch of 0 or below, a run of countless pieces, a route that
// cannot be finished).
#include "solids/routes/duct_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "solids/common/solid_primitives.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int32_t kRect = 101;
constexpr int32_t kRectSlip = 103;
constexpr int32_t kRound = 106;
constexpr int32_t kOtherDuct = 201;    // a duct material without pitch symbols
constexpr int32_t kBranchType = 2222;  // a kind-2 fitting's duct type
constexpr uint32_t kSystem = 7;
constexpr int32_t kLayer = 4;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}

// A piece as the x range of its two flange faces, and its collar count.
struct PieceSpan {
  double from, to;
  int collars;
};

class DuctRunTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    SetMaterialClass(kRect, 3, 0x100);
    SetMaterialClass(kRectSlip, 3, 0x100);
    SetMaterialClass(kRound, 3, 0x1000);
    SetMaterialClass(kOtherDuct, 3, 0x100);
    SetDuctTypeKind(kBranchType, 2);
    SetIniDouble("DChaba1", 30);
    SetIniDouble("DChaba2", 40);
    SetIniDouble("DChaba3", 50);
  }
  void TearDown() override {
    FreeEntityChain(solids_);
    FreeEntityChain(routes_);
    FreeEntityChain(fittings_);
    messages_.reset();
    DrawingFixture::TearDown();
  }

  static Index* NewModelEntity(int32_t classNo) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }

  // A fitting at x whose own material (its flange code) is `code`; a
  // kind-2 fitting carries the branch duct type.
  Index* Fitting(double x, int32_t code, bool branch = false) {
    Index* fitting = NewModelEntity(kClassBranch);
    PPoint point{};
    PointToArray(P(x, 0, 0), point.p);
    EXPECT_EQ(AddSubrecords(fitting, kKindPpoint, {&point}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = code;
    EXPECT_EQ(AddSubrecords(fitting, kKindJktype, {&jk}), 0);
    if (branch) {
      DuctRecord duct{};
      duct.type = kBranchType;
      EXPECT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);
    }
    LinkEntityChain(&fittings_, fitting);
    return fitting;
  }

  // A port line whose face lies at x, reaching 500 into the fitting on the
  // side of `inside`.
  Index* PortLine(double face, double inside) {
    Index* line = NewModelEntity(kClassLine);
    PLine pline{};
    PointToArray(P(face + (inside > face ? 500 : -500), 0, 0), pline.s);
    PointToArray(P(face, 0, 0), pline.e);
    EXPECT_EQ(AddSubrecords(line, kKindPline, {&pline}), 0);
    LinkEntityChain(&solids_, line);
    return line;
  }

  // The fitting names the route (mkan when the route starts there, else
  // ekan) with the port line as its view-0 port.
  static void Link(Index* fitting, const Index* route, const Index* port, bool start) {
    MkanRecord link{};
    link.kanidx = Id(route);
    link.shinidx[0] = port != nullptr ? Id(port) : 0;
    EXPECT_EQ(AddSubrecords(fitting, start ? kKindMkan : kKindEkan, {&link}), 0);
  }

  // A 500 by 300 route from f1 (start) to f2 along x, width across +y.
  Index* Route(const Index* f1, const Index* f2, double x1, double x2, int32_t material = kRect) {
    Index* route = NewModelEntity(kClassRoute);
    EXPECT_EQ(SetEntityLayer(route, kLayer), 0);
    route->layerHigh = kSystem;
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    ZflagRecord zflag{};
    zflag.dat[zflag_field::kUsage] = 7;
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = 500;
    sizes.ksize[1] = 300;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    BidxRecord bidx{};
    bidx.ino[2] = Id(f1);
    bidx.ino[3] = Id(f2);
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    const double mid = (x1 + x2) / 2;
    const std::pair<Point3d, Point3d> lines[3] = {
        {P(x1, 0, 0), P(x2, 0, 0)}, {P(x1, 0, 0), P(x2, 0, 0)}, {P(mid, -250, 0), P(mid, 250, 0)}};
    for (const auto& [a, b] : lines) {
      PLine line{};
      line.atr = 255;
      PointToArray(a, line.s);
      PointToArray(b, line.e);
      EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    }
    LinkEntityChain(&routes_, route);
    return route;
  }

  // The plain run: the start fitting at 0, the end fitting at `length`,
  // their port faces on the fittings' points; the fittings' codes.
  Index* PlainRun(double length, int32_t material = kRect, int32_t startCode = kRectSlip, int32_t endCode = kRectSlip) {
    Index* f1 = Fitting(0, startCode);
    Index* f2 = Fitting(length, endCode);
    Index* route = Route(f1, f2, 0, length, material);
    Link(f1, route, PortLine(0, -1), true);
    Link(f2, route, PortLine(length, length + 1), false);
    return route;
  }

  // The pieces in the solid chain, ordered from the highest x down (the
  // order in which the runs along -x lay them).
  std::vector<PieceSpan> Pieces() const {
    std::vector<PieceSpan> out;
    for (Index* e = solids_; e != nullptr; e = e->next) {
      if (ClassOf(e) != kClassDuct || CountSubrecords(e, kKindReal) != 0) continue;
      if (CountSubrecords(e, kKindSrectangle) != 2) continue;
      SRectangle a{}, b{};
      EXPECT_EQ(GetSubrecord(e, kKindSrectangle, 1, &a), 0);
      EXPECT_EQ(GetSubrecord(e, kKindSrectangle, 2, &b), 0);
      int collars = 0;
      for (int n = 1; n <= CountSubrecords(e, kKindSrectangle2); ++n) {
        SRectangle2 box{};
        EXPECT_EQ(GetSubrecord(e, kKindSrectangle2, n, &box), 0);
        if (box.atr == kFlangeCollarFlags) ++collars;
      }
      out.push_back(PieceSpan{std::max(a.o[0], b.o[0]), std::min(a.o[0], b.o[0]), collars});
    }
    std::sort(out.begin(), out.end(), [](const PieceSpan& l, const PieceSpan& r) { return l.from > r.from; });
    return out;
  }
  static std::vector<double> Lengths(const std::vector<PieceSpan>& pieces) {
    std::vector<double> out;
    for (const PieceSpan& p : pieces) out.push_back(p.from - p.to);
    return out;
  }

  static uint8_t LineTag(const Index* route) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
    return line.atr;
  }
  static std::vector<EntityId> Named(const Index* route) {
    std::vector<EntityId> out;
    for (int n = 1; n <= CountSubrecords(route, kKindBziidx); ++n) {
      EntityId id = 0;
      EXPECT_EQ(GetSubrecord(route, kKindBziidx, n, &id), 0);
      out.push_back(id);
    }
    return out;
  }
  bool BarSays(const std::string& words) const {
    for (const std::string& line : messages_->MessageBarUtf8())
      if (line.find(words) != std::string::npos) return true;
    return false;
  }
  size_t SolidCount() const {
    size_t n = 0;
    for (Index* e = solids_; e != nullptr; e = e->next) ++n;
    return n;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  Index* routes_ = nullptr;
  Index* fittings_ = nullptr;
  Index* solids_ = nullptr;
};

void ExpectLengths(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "piece " << i;
}

// ---- One route ----------------------------------------------------------------------------------

TEST_F(DuctRunTest, PiecesFollowThePitchRulesAndSumToTheRun) {
  struct Case {
    double length;
    std::vector<double> pieces;  // from the end fitting towards the start
  };
  // Material 101 defaults: P 1820, L 100, T 910.
  for (const Case& c : {Case{3700, {1820, 910, 970}}, Case{1820.1, {1820.1}}, Case{1900, {910, 990}},
                        Case{5460, {1820, 1820, 1820}}, Case{500, {500}}}) {
    SCOPED_TRACE(c.length);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    Index* route = PlainRun(c.length);
    ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
    const std::vector<PieceSpan> pieces = Pieces();
    ExpectLengths(Lengths(pieces), c.pieces);
    ASSERT_FALSE(pieces.empty());
    EXPECT_NEAR(pieces.front().from, c.length, 1e-6);
    EXPECT_NEAR(pieces.back().to, 0, 1e-6);
    // The run ends carry the fittings' code 103 (no collar); the joints
    // between pieces take the material's own flange.
    for (size_t i = 0; i < pieces.size(); ++i) {
      const int joints = (i > 0) + (i + 1 < pieces.size());
      EXPECT_EQ(pieces[i].collars, joints) << "piece " << i;
    }
    EXPECT_EQ(Named(route).size(), pieces.size());
    EXPECT_EQ(LineTag(route), kRouteLineHidden);
    // The finishing pass links the pieces (not their port lines) to the
    // route.
    for (Index* e = solids_; e != nullptr; e = e->next) {
      if (ClassOf(e) != kClassDuct) continue;
      EntityId link = 0;
      ASSERT_EQ(GetSubrecord(e, kKindIno, 1, &link), 0);
      EXPECT_EQ(link, Id(route));
    }
  }
}

TEST_F(DuctRunTest, OnePieceRunCarriesBothEndCodes) {
  // Flanged codes at both ends of a slip material: both collars come from
  // the codes alone.
  Index* route = PlainRun(1000, kRectSlip, kRect, kRect);
  ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
  const std::vector<PieceSpan> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].collars, 2);
}

TEST_F(DuctRunTest, PitchSymbolsAreValidated) {
  struct Case {
    const char* what;
    int32_t material;
    std::vector<std::pair<const char*, double>> symbols;
    double length;
    std::vector<double> pieces;
  };
  for (const Case& c : {
           Case{"a pitch below 0.1 takes the default", kRect, {{"DCfpich", 0.05}}, 3700, {1820, 910, 970}},
           Case{"a pitch of 0 takes the default", kRect, {{"DCfpich", 0}}, 5460, {1820, 1820, 1820}},
           Case{"a pitch below the last piece takes the default", kRect, {{"DCfpich", 50}}, 3700, {1820, 910, 970}},
           Case{"a shortest last piece above 450 is 450", kRect, {{"DCflpich", 600}}, 2200, {910, 1290}},
           Case{"a negative shortest last piece is 450", kRect, {{"DCflpich", -1}}, 2200, {910, 1290}},
           Case{"the default shortest last piece", kRect, {}, 2200, {1820, 380}},
           Case{"a split piece longer than the pitch is half of it", kRect, {{"DCftpich", 2000}}, 1900, {910, 990}},
           Case{"a split piece below the last piece is half the pitch", kRect, {{"DCftpich", 50}}, 1900, {910, 990}},
           Case{"a valid split piece", kRect, {{"DCftpich", 600}}, 1900, {600, 1300}},
           Case{"material 103 has its own default pitch", kRectSlip, {}, 3480, {1740, 1740}},
           Case{"material 103 reads its own symbols", kRectSlip, {{"DCtpich", 1000}}, 3000, {1000, 1000, 1000}},
       }) {
    SCOPED_TRACE(c.what);
    for (const char* key : {"DCfpich", "DCflpich", "DCftpich", "DCtpich"}) IniCtrl::Store().Remove(key);
    for (const auto& [key, value] : c.symbols) SetIniDouble(key, value);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    Index* route = PlainRun(c.length, c.material);
    ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
    ExpectLengths(Lengths(Pieces()), c.pieces);
  }
}

TEST_F(DuctRunTest, OverlappingPortsGiveOnlyTheCentreLine) {
  SetMaterialClass(kRound, 3, 0x8000);
  // The start fitting's port face lies beyond the end fitting's.
  Index* f1 = Fitting(0, kRound);
  Index* f2 = Fitting(3000, kRound);
  Index* route = Route(f1, f2, 0, 3000, kRound);
  Link(f1, route, PortLine(2000, -1), true);
  Link(f2, route, PortLine(1000, 4000), false);
  ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
  EXPECT_TRUE(Pieces().empty());
  const std::vector<EntityId> named = Named(route);
  ASSERT_EQ(named.size(), 1u);
  Index* line = FindEntityInChain(solids_, named[0]);
  ASSERT_NE(line, nullptr);
  // The finishing pass files a duct's centre line with the duct bodies.
  EXPECT_EQ(ClassOf(line), kClassDuct);
  StyleRecord style{};
  ASSERT_EQ(GetSubrecord(line, kKindStyle, 1, &style), 0);
  EXPECT_EQ(style.style, static_cast<uint32_t>(MakeStyleCode(3, "dotdashed")));
  EXPECT_EQ(line->layerHigh, kSystem);
  PLine centre{};
  ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &centre), 0);
  EXPECT_DOUBLE_EQ(std::min(centre.s[0], centre.e[0]), 0);
  EXPECT_DOUBLE_EQ(std::max(centre.s[0], centre.e[0]), 3000);
  EXPECT_EQ(LineTag(route), kRouteLineHidden);
}

TEST_F(DuctRunTest, MaterialWithoutPitchSymbolsGetsNoPiecesButIsMarked) {
  Index* route = PlainRun(3700, kOtherDuct);
  const size_t before = SolidCount();
  ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
  EXPECT_EQ(SolidCount(), before);
  EXPECT_TRUE(Named(route).empty());
  EXPECT_EQ(LineTag(route), kRouteLineHidden);
}

TEST_F(DuctRunTest, RouteThatCannotBeFinishedIsLeftAsItWas) {
  Index* route = PlainRun(3700);
  route->layerHigh = 0;  // no system number: the finishing pass refuses it
  const size_t before = SolidCount();
  EXPECT_NE(BuildDuctRun(route, fittings_, &solids_), 0);
  EXPECT_EQ(SolidCount(), before);
  EXPECT_TRUE(Named(route).empty());
  EXPECT_EQ(LineTag(route), 255);
}

TEST_F(DuctRunTest, RouteWithoutItsFittingIsRefused) {
  Index* f2 = Fitting(1000, kRect);
  Index* stray = NewModelEntity(kClassBranch);  // never put where a look-up finds it
  Index* route = Route(stray, f2, 0, 1000);
  FreeEntity(stray);
  EXPECT_NE(BuildDuctRun(route, fittings_, &solids_), 0);
  EXPECT_EQ(solids_, nullptr);
  EXPECT_EQ(LineTag(route), 255);
}

// ---- Runs through kind-2 fittings ------------------------------------------------------------------

TEST_F(DuctRunTest, RunModesAtKindTwoFittings) {
  struct Case {
    const char* what;
    bool startBranch, startNamesRoute;    // the start fitting: kind 2; its first mkan is the route
    bool endBranch, endHasMkan, endPort;  // the end fitting: kind 2; has a mkan; a port line for the route
    int mode;
  };
  for (const Case& c : {
           Case{"plain fittings", false, true, false, false, true, kDuctRunEndsHere},
           Case{"through a kind-2 start fitting", true, true, false, false, true, kDuctRunContinues},
           Case{"a kind-2 start fitting whose main route is another", true, false, false, false, true,
                kDuctRunEndsHere},
           Case{"the end fitting is a kind-2 fitting without a port", false, true, true, true, false,
                kDuctRunBuiltElsewhere},
           Case{"the end fitting is a kind-2 fitting with a port", false, true, true, true, true, kDuctRunEndsHere},
           Case{"a kind-2 end fitting without a mkan", false, true, true, false, false, kDuctRunEndsHere},
       }) {
    SCOPED_TRACE(c.what);
    Index* f1 = Fitting(0, kRect, c.startBranch);
    Index* f2 = Fitting(2000, kRect, c.endBranch);
    Index* route = Route(f1, f2, 0, 2000);
    Index* other = Route(f1, f2, 0, 2000);
    if (!c.startNamesRoute) Link(f1, other, nullptr, true);
    Link(f1, route, PortLine(0, -1), c.startNamesRoute);
    if (c.endHasMkan) Link(f2, other, nullptr, true);
    Link(f2, route, c.endPort ? PortLine(2000, 2001) : nullptr, false);
    int mode = -1;
    ASSERT_EQ(GetDuctRunMode(route, fittings_, &mode), 0);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(DuctRunTest, RouteLeftToTheRunThroughItsEndFittingBuildsNothing) {
  Index* f1 = Fitting(0, kRect);
  Index* f2 = Fitting(2000, kRect, true);
  Index* route = Route(f1, f2, 0, 2000);
  Index* main = Route(f2, f1, 2000, 4000);
  Link(f2, main, nullptr, true);
  Link(f1, route, PortLine(0, -1), true);
  Link(f2, route, nullptr, false);
  const size_t before = SolidCount();
  ASSERT_EQ(BuildDuctRun(route, fittings_, &solids_), 0);
  EXPECT_EQ(SolidCount(), before);
  EXPECT_EQ(LineTag(route), 255);
}

// Along x: g (x = 0, port face at 100) -- rb --> k (x = 3000, kind 2, no
// port lines) -- ra --> f (x = 5000, port face at 5000). ra starts at k,
// which names it as its main route; rb ends at k.
class StraightRunTest : public DuctRunTest {
 protected:
  void SetUp() override {
    DuctRunTest::SetUp();
    g_ = Fitting(0, kRectSlip);
    k_ = Fitting(3000, kRect, true);
    f_ = Fitting(5000, kRectSlip);
    ra_ = Route(k_, f_, 3000, 5000);
    rb_ = Route(g_, k_, 0, 3000);
    Link(k_, ra_, nullptr, true);
    Link(k_, rb_, nullptr, false);
    Link(f_, ra_, PortLine(5000, 5001), false);
    gPort_ = PortLine(100, -1);
    Link(g_, rb_, gPort_, true);
  }
  Index *g_ = nullptr, *k_ = nullptr, *f_ = nullptr, *ra_ = nullptr, *rb_ = nullptr, *gPort_ = nullptr;
};

TEST_F(StraightRunTest, PitchRunsOnThroughTheFittingIntoTheNextRoute) {
  int mode = -1;
  ASSERT_EQ(GetDuctRunMode(ra_, fittings_, &mode), 0);
  EXPECT_EQ(mode, kDuctRunContinues);
  Point3d x{};
  ASSERT_EQ(FindStraightRunEnd(ra_, fittings_, solids_, &x), 0);
  EXPECT_DOUBLE_EQ(x.x, 100);
  Index* next = nullptr;
  ASSERT_EQ(NextStraightRoute(ra_, k_, fittings_, &next, &mode), 0);
  EXPECT_EQ(next, rb_);
  EXPECT_EQ(mode, kDuctRunEndsHere);

  ASSERT_EQ(BuildDuctRun(ra_, fittings_, &solids_), 0);
  // ra's 2000 are laid on to two full pitches (3640) past k; rb takes the
  // rest up to g's port face.
  const std::vector<PieceSpan> pieces = Pieces();
  ExpectLengths(Lengths(pieces), {1820, 1820, 1260});
  EXPECT_NEAR(pieces.front().from, 5000, 1e-6);
  EXPECT_NEAR(pieces[1].to, 1360, 1e-6);
  EXPECT_NEAR(pieces.back().to, 100, 1e-6);
  EXPECT_EQ(Named(ra_).size(), 2u);
  EXPECT_EQ(Named(rb_).size(), 1u);
  EXPECT_EQ(LineTag(ra_), kRouteLineHidden);
  EXPECT_EQ(LineTag(rb_), kRouteLineHidden);
  // The run ends keep code 103; where the run passes k the material's
  // flange stands.
  EXPECT_EQ(pieces.front().collars, 1);
  EXPECT_EQ(pieces[1].collars, 2);
  EXPECT_EQ(pieces.back().collars, 1);

  // rb's own turn: k has no port for it, so the run through k built it.
  const size_t before = SolidCount();
  ASSERT_EQ(GetDuctRunMode(rb_, fittings_, &mode), 0);
  EXPECT_EQ(mode, kDuctRunBuiltElsewhere);
  ASSERT_EQ(BuildDuctRun(rb_, fittings_, &solids_), 0);
  EXPECT_EQ(SolidCount(), before);
}

TEST_F(StraightRunTest, WithoutAPortLineTheRunEndsAtTheAxisEnd) {
  MkanRecord link{};
  ASSERT_EQ(GetSubrecord(g_, kKindMkan, 1, &link), 0);
  link.shinidx[0] = 0;
  ASSERT_EQ(SetSubrecords(g_, kKindMkan, {&link}), 0);
  Point3d x{1, 1, 1};
  ASSERT_EQ(FindStraightRunEnd(ra_, fittings_, solids_, &x), 0);
  EXPECT_DOUBLE_EQ(x.x, 0);
  EXPECT_DOUBLE_EQ(x.y, 0);
}

TEST_F(StraightRunTest, PitchOfZeroRefusesTheRunWithAMessage) {
  SetIniDouble("DCfpich", 0);
  const size_t before = SolidCount();
  EXPECT_EQ(BuildDuctRun(ra_, fittings_, &solids_), kDuctRunPitchNotPositive);
  EXPECT_EQ(SolidCount(), before);
  EXPECT_TRUE(Named(ra_).empty());
  EXPECT_EQ(LineTag(ra_), 255);
  EXPECT_EQ(LineTag(rb_), 255);
  EXPECT_TRUE(BarSays("ピッチ"));
}

TEST_F(DuctRunTest, TinyPitchOverALongRunIsRefusedNotLaidForEver) {
  SetIniDouble("DCfpich", 0.1);
  SetIniDouble("DCflpich", 0);
  Index* route = PlainRun(20000);
  const size_t before = SolidCount();
  EXPECT_EQ(BuildDuctRun(route, fittings_, &solids_), kDuctRunTooManyPieces);
  EXPECT_EQ(SolidCount(), before);
  EXPECT_TRUE(Named(route).empty());
  EXPECT_TRUE(BarSays("分割数"));
}

TEST_F(DuctRunTest, ExtendRunToPitch) {
  struct Case {
    const char* what;
    int32_t material;
    double pitch;    // "DCfpich"; -1 missing
    double axisEnd;  // P1 (P0 at 0)
    double e, s, x;
    int32_t status;
    double want;
  };
  for (const Case& c : {
           Case{"two pitches cover 2000", kRect, -1, 2000, 3000, 5000, 0, 0, 1360},
           Case{"not past the end of the run", kRect, -1, 2000, 3000, 5000, 2500, 0, 2500},
           Case{"an exact multiple stays", kRect, -1, 2000, 1360, 5000, 0, 0, 1360},
           Case{"a vanishing pitch runs on to the end of the run", kRect, 1e-300, 2000, 3000, 5000, 0, 0, 0},
           Case{"nothing to extend", kRect, -1, 2000, 5000.05, 5000, 0, 0, 5000.05},
           Case{"no pitch symbols", kOtherDuct, -1, 2000, 3000, 5000, 0, kDuctRunNoPitchKey, 3000},
           Case{"a pitch of 0", kRect, 0, 2000, 3000, 5000, 0, kDuctRunPitchNotPositive, 3000},
           Case{"a negative pitch", kRect, -5, 2000, 3000, 5000, 0, kDuctRunPitchNotPositive, 3000},
           Case{"an axis without length", kRect, -1, 0.05, 3000, 5000, 0, kDuctRunAxisTooShort, 3000},
       }) {
    SCOPED_TRACE(c.what);
    IniCtrl::Store().Remove("DCfpich");
    if (c.pitch != -1) SetIniDouble("DCfpich", c.pitch);
    Index* f1 = Fitting(0, kRect);
    Index* f2 = Fitting(2000, kRect);
    Index* route = Route(f1, f2, 0, 2000, c.material);
    Point3d e = P(c.e, 0, 0);
    EXPECT_EQ(ExtendRunToPitch(route, P(0, 0, 0), P(c.axisEnd, 0, 0), P(c.x, 0, 0), &e, P(c.s, 0, 0)), c.status);
    EXPECT_NEAR(e.x, c.want, 1e-6);
  }
  // E - S off the axis direction: the run is empty.
  Index* route = Route(Fitting(0, kRect), Fitting(2000, kRect), 0, 2000);
  Point3d e = P(3000, 100, 0);
  ASSERT_EQ(ExtendRunToPitch(route, P(0, 0, 0), P(2000, 0, 0), P(0, 0, 0), &e, P(5000, 0, 0)), 0);
  EXPECT_DOUBLE_EQ(e.x, 5000);
  EXPECT_DOUBLE_EQ(e.y, 0);
}

}  // namespace
