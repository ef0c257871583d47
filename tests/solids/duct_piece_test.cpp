// One duct piece along +x (width across +y): its flanges by the end codes
// and the shape of the material, the body between the flanges, the port
// lines and the chain order, the reinforcement rings by their define
// symbols and the return services; and the cap of an open route end.
#include "solids/routes/duct_piece.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

constexpr int32_t kRect = 101;      // rectangular, flanged
constexpr int32_t kRectSlip = 103;  // rectangular, no collars of its own
constexpr int32_t kRound = 106;     // round, flanged
constexpr int32_t kRoundSlip = 108;
constexpr int32_t kPipe = 301;
constexpr int32_t kLayer = 6;
// This number is among those SetUp writes to ukaeri.tb. Build's default usage of 7 is not, so only
// the case passing 12 is treated as a return service.
constexpr int32_t kReturnUsage = 12;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}
// Also expects the mode itself to be 1, so each look at a mode number checks both values.
int32_t ModeNoOf(const Index* e) {
  int32_t mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  EXPECT_EQ(mode, 1);
  return modeNo;
}

// Subrecords are numbered from 1, hence n + 1. A failed read is reported but leaves a zeroed
// record in its place, so the size of the result is the subrecord count, not the number of good
// reads.
template <typename Record>
std::vector<Record> All(const Index* e, int32_t kind) {
  std::vector<Record> out(static_cast<size_t>(CountSubrecords(e, kind)));
  for (size_t n = 0; n < out.size(); ++n) EXPECT_EQ(GetSubrecord(e, kind, static_cast<int32_t>(n + 1), &out[n]), 0);
  return out;
}

// The collars (flags 120) and the body among the two-face solids.
template <typename Record>
void SplitSolids(const std::vector<Record>& solids, std::vector<Record>* collars, std::vector<Record>* bodies) {
  for (const Record& r : solids) {
    if (r.head.atr == kFlangeCollarFlags)
      collars->push_back(r);
    else
      bodies->push_back(r);
  }
}
// Boxes need their own function because their flags sit directly in the record, where the template
// above reads them through `head`.
void SplitBoxes(const std::vector<SRectangle2>& solids, std::vector<SRectangle2>* collars,
                std::vector<SRectangle2>* bodies) {
  for (const SRectangle2& r : solids) {
    if (r.atr == kFlangeCollarFlags)
      collars->push_back(r);
    else
      bodies->push_back(r);
  }
}

// Build leaves its result in chain_ and the possibly changed end codes in codes_; the helpers then
// sort the chain into port lines, the piece and the rings. The fixture owns chain_, so a test that
// builds more than once has to free it and set it to null in between.
class DuctPieceTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    // Flanged and slip materials of one shape get the same class here. The class only separates
    // rectangular (0x100) from round (0x1000), so any difference in collars between 101 and 103
    // comes from the material number itself.
    SetMaterialClass(kRect, 3, 0x100);
    SetMaterialClass(kRectSlip, 3, 0x100);
    SetMaterialClass(kRound, 3, 0x1000);
    SetMaterialClass(kRoundSlip, 3, 0x1000);
    // Rectangular flanges 30 up to 450, 40 up to 750, 50 up to 1500; round
    // flanges 25 up to 750.
    SetIniDouble("DChaba1", 30);
    SetIniDouble("DChaba2", 40);
    SetIniDouble("DChaba3", 50);
    SetIniDouble("DCenhabat1", 25);
    WriteWholeFile(temp_.File("ukaeri.tb"), "2\n12\n14\n");
  }
  void TearDown() override {
    // Entities and messages are released while the base fixture is still up, the reverse of the
    // order in SetUp.
    FreeEntityChain(chain_);
    messages_.reset();
    DrawingFixture::TearDown();
  }

  // A piece from x = 0 to x = length of a by b; the codes of its two ends.
  int32_t Build(int32_t material, double length, double a, double b, int32_t code0, int32_t code1, int32_t usage = 7) {
    // Section, width direction and axis are the same at both ends, so the piece is straight and
    // does not taper.
    const Point3d ends[2] = {P(0, 0, 0), P(length, 0, 0)};
    const double as[2] = {a, a};
    const double bs[2] = {b, b};
    const Point3d widths[2] = {P(0, 1, 0), P(0, 1, 0)};
    const Point3d axes[2] = {P(1, 0, 0), P(1, 0, 0)};
    // Cleared on each call because BuildDuctPiece can rewrite the codes; a code dropped in one
    // case must not reach the next.
    codes_ = ZflagRecord{};
    codes_.dat[0] = code0;
    codes_.dat[1] = code1;
    codes_.dat[zflag_field::kUsage] = usage;
    return BuildDuctPiece(ends, as, bs, widths, axes, material, kLayer, &codes_, &chain_);
  }

  std::vector<Index*> Chain() const {
    std::vector<Index*> out;
    for (Index* e = chain_; e != nullptr; e = e->next) out.push_back(e);
    return out;
  }
  // The piece itself: the class-76 entity without a `real`.
  Index* Piece() const {
    for (Index* e = chain_; e != nullptr; e = e->next)
      if (ClassOf(e) == kClassDuct && CountSubrecords(e, kKindReal) == 0) return e;
    return nullptr;
  }
  // Follows chain order, which has the ring made last at the front. The ring made first is
  // therefore at the back of the result.
  std::vector<Index*> Rings() const {
    std::vector<Index*> out;
    for (Index* e = chain_; e != nullptr; e = e->next)
      if (ClassOf(e) == kClassDuct && CountSubrecords(e, kKindReal) == 1) out.push_back(e);
    return out;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  ZflagRecord codes_{};
  Index* chain_ = nullptr;
};

// ---- Flanges and body ---------------------------------------------------------------------------

TEST_F(DuctPieceTest, RectangularFlangesFollowTheEndCodes) {
  struct Case {
    const char* what;
    int32_t material, code0, code1;
    double collar0, collar1;  // collar length at each end, 0 none
    // Start code as the build leaves it in codes_: kept when it suits the material's shape, 0 when
    // it was dropped.
    int32_t codeAfter0;
  };
  // 500 by 300: the larger side 500 takes a flange of 40.
  for (const Case& c : {
           // An end code of 0 leaves the choice to the material: 101 puts on its collar of 40, 103
           // none. A code of the same shape overrides the material, so 101 gives collars on 103,
           // and 103 removes one from 101. The round code 106 is first reset to 0, after which the
           // start counts as plain and gets the 40 of material 101.
           Case{"slip material, plain ends: only the flat faces", kRectSlip, 0, 0, 0, 0, 0},
           Case{"flanged material, plain start, slip end", kRect, 0, kRectSlip, 40, 0, 0},
           Case{"flanged codes on a slip material", kRectSlip, kRect, kRect, 40, 40, kRect},
           Case{"a round code is dropped on a rectangular material", kRect, kRound, kRectSlip, 40, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(chain_);
    // TearDown frees whatever chain_ points at, so it must not keep the address of the chain just
    // freed.
    chain_ = nullptr;
    ASSERT_EQ(Build(c.material, 1820, 500, 300, c.code0, c.code1), 0);
    EXPECT_EQ(codes_.dat[0], c.codeAfter0);
    Index* piece = Piece();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(ModeNoOf(piece), 8);

    // A flat flange face of 500 + 2 * 40 by 300 + 2 * 40 at each end.
    const auto plates = All<SRectangle>(piece, kKindSrectangle);
    // Both faces are expected even in the case without collars, so the number of plates does not
    // tell whether an end is flanged.
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_DOUBLE_EQ(plates[0].o[0], 0);
    EXPECT_DOUBLE_EQ(plates[1].o[0], 1820);
    EXPECT_DOUBLE_EQ(plates[0].r[0], 580);
    EXPECT_DOUBLE_EQ(plates[0].r[1], 380);

    std::vector<SRectangle2> collars, bodies;
    SplitBoxes(All<SRectangle2>(piece, kKindSrectangle2), &collars, &bodies);
    EXPECT_EQ(collars.size(), static_cast<size_t>((c.collar0 > 0) + (c.collar1 > 0)));
    for (const SRectangle2& collar : collars) {
      // For either collar s[1] is the face towards the middle of the piece: x = 40 at the start,
      // 1820 - 40 = 1780 at the far end.
      const bool atStart = collar.s[0].o[0] == 0;
      EXPECT_DOUBLE_EQ(collar.s[1].o[0], atStart ? c.collar0 : 1820 - c.collar1);
    }
    // The body fills the piece between the collars.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_DOUBLE_EQ(bodies[0].s[0].o[0], c.collar0);
    EXPECT_DOUBLE_EQ(bodies[0].s[1].o[0], 1820 - c.collar1);
    EXPECT_DOUBLE_EQ(bodies[0].s[0].r[0], 500);
    EXPECT_DOUBLE_EQ(bodies[0].s[1].r[1], 300);
  }
}

TEST_F(DuctPieceTest, RoundPieceIsACylinderBetweenRoundFlanges) {
  // With a round material the size passed in is a diameter: 400 selects the flange of 25 and is
  // stored as a radius of 200. Rectangular solids keep their full sides.
  ASSERT_EQ(Build(kRound, 1000, 400, 400, 0, kRoundSlip), 0);
  Index* piece = Piece();
  ASSERT_NE(piece, nullptr);
  std::vector<SCircle2> collars, bodies;
  SplitSolids(All<SCircle2>(piece, kKindScircle2), &collars, &bodies);
  // A flange of 25 at the plain start; the slip end keeps nothing.
  ASSERT_EQ(collars.size(), 1u);
  EXPECT_DOUBLE_EQ(collars[0].s[1].o[0], 25);
  // Unlike a rectangular piece, a round one gets no flat face at its slip end, so only the flanged
  // start has one.
  EXPECT_EQ(All<SCircle>(piece, kKindScircle).size(), 1u);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_DOUBLE_EQ(bodies[0].s[0].o[0], 25);
  EXPECT_DOUBLE_EQ(bodies[0].s[1].o[0], 1000);
  EXPECT_DOUBLE_EQ(bodies[0].s[0].r[0], 200);
  EXPECT_DOUBLE_EQ(bodies[0].s[1].r[1], 200);
  EXPECT_EQ(All<SRectangle2>(piece, kKindSrectangle2).size(), 0u);
}

TEST_F(DuctPieceTest, PortLinesComeFirstAndEndAtThePieceEnds) {
  ASSERT_EQ(Build(kRect, 1820, 500, 300, 0, 0), 0);
  const std::vector<Index*> chain = Chain();
  // No rings are expected in the chain, as DCrfauto is not set in this test.
  ASSERT_EQ(chain.size(), 3u);
  // Head first: the far end's port line, the start's, the piece.
  const double faces[2] = {1820, 0};
  // Each port line starts 500 inside the piece and runs out to the end face: 1820 - 500 = 1320 for
  // the far end, 0 + 500 for the start.
  const double inner[2] = {1320, 500};
  for (int i = 0; i < 2; ++i) {
    Index* port = chain[static_cast<size_t>(i)];
    EXPECT_EQ(ClassOf(port), kClassLine);
    EXPECT_EQ(ModeNoOf(port), 8);
    PLine line{};
    ASSERT_EQ(GetSubrecord(port, kKindPline, 1, &line), 0);
    EXPECT_EQ(line.atr, 253);
    EXPECT_DOUBLE_EQ(line.s[0], inner[i]);
    EXPECT_DOUBLE_EQ(line.e[0], faces[i]);
    JsizeRecord jsize{};
    ASSERT_EQ(GetSubrecord(port, kKindJsize, 1, &jsize), 0);
    EXPECT_DOUBLE_EQ(jsize.size1, 500);
    EXPECT_DOUBLE_EQ(jsize.size2, 300);
    EXPECT_EQ(jsize.jtype, 100);
  }
  EXPECT_EQ(chain[2], Piece());
  int32_t layer = 0;
  EXPECT_EQ(GetEntityLayer(chain[2], &layer), 0);
  EXPECT_EQ(layer, kLayer);
  StyleRecord style{};
  ASSERT_EQ(GetSubrecord(chain[2], kKindStyle, 1, &style), 0);
  EXPECT_EQ(style.style, static_cast<uint32_t>(MakeStyleCode(1, "solid")));
}

// ---- Reinforcement ------------------------------------------------------------------------------

TEST_F(DuctPieceTest, RingsByTheirDefineSymbols) {
  struct Case {
    const char* what;
    double automatic;  // "DCrfauto"; -1 missing
    double interval;   // "DCrfintm"; -1 missing
    double side;       // "DCrfdir"; -1 missing
    int32_t usage;
    double length, width;
    size_t rings;
    // Compared with firstCollarEnd, this shows which way the ring faces: the flat face has the
    // smaller x by default and the larger x when the side is switched.
    double firstPlate;  // x of the first ring's flat face (the one nearest x = 0)
    double firstCollarEnd;
  };
  // 800 wide: flange 50; the threshold of rectangular ducts is 750.
  for (const Case& c : {
           // A single ring is centred at 1820 / 2 = 910, and its flange of 50 reaches 25 to either
           // side: 885 and 935. The raised interval gives six rings, which cut the length into
           // seven parts, so the first is centred at 1820 / 7 = 260. Laying from the far end
           // leaves a single middle ring where it is but swaps its two faces, just as the side
           // symbol does.
           Case{"1820 long: one ring at the middle", 1, -1, -1, 7, 1820, 800, 1, 885, 935},
           Case{"910.1 long: none", 1, -1, -1, 7, 910.1, 800, 0, 0, 0},
           Case{"switched to 2: none", 2, -1, -1, 7, 1820, 800, 0, 0, 0},
           Case{"not switched on: none", -1, -1, -1, 7, 1820, 800, 0, 0, 0},
           Case{"below the size threshold: none", 1, -1, -1, 7, 1820, 700, 0, 0, 0},
           Case{"an interval of 100 is raised to 300", 1, 100, -1, 7, 1820, 800, 6, 260 - 25, 260 + 25},
           Case{"the other side", 1, -1, 1, 7, 1820, 800, 1, 935, 885},
           Case{"a return service lays them from the far end", 1, -1, -1, kReturnUsage, 1820, 800, 1, 935, 885},
       }) {
    SCOPED_TRACE(c.what);
    // A symbol given as -1 has to be missing, not left over from the case before, so all three are
    // removed and only the given ones set again.
    for (const char* key : {"DCrfauto", "DCrfintm", "DCrfdir"}) IniCtrl::Store().Remove(key);
    if (c.automatic >= 0) SetIniDouble("DCrfauto", c.automatic);
    if (c.interval >= 0) SetIniDouble("DCrfintm", c.interval);
    if (c.side >= 0) SetIniDouble("DCrfdir", c.side);
    FreeEntityChain(chain_);
    chain_ = nullptr;
    ASSERT_EQ(Build(kRect, c.length, c.width, 300, 0, 0, c.usage), 0);
    const std::vector<Index*> rings = Rings();
    ASSERT_EQ(rings.size(), c.rings);
    // Cases without rings end here, since back() must not be called on an empty vector.
    if (rings.empty()) continue;
    // Rings are put in front as they are made: the last one holds the first.
    const Index* first = rings.back();
    EXPECT_EQ(ModeNoOf(first), 8);
    // Starts at 1 so that reading 0 proves the value came from the ring's record.
    double zero = 1;
    ASSERT_EQ(GetSubrecord(first, kKindReal, 1, &zero), 0);
    EXPECT_EQ(zero, 0.0);
    const auto plates = All<SRectangle>(first, kKindSrectangle);
    ASSERT_EQ(plates.size(), 1u);
    EXPECT_NEAR(plates[0].o[0], c.firstPlate, 1e-9);
    const auto collars = All<SRectangle2>(first, kKindSrectangle2);
    ASSERT_EQ(collars.size(), 1u);
    EXPECT_NEAR(collars[0].s[1].o[0], c.firstCollarEnd, 1e-9);
  }
}

TEST_F(DuctPieceTest, APieceNeedingCountlessRingsIsRefused) {
  SetIniDouble("DCrfauto", 1);
  // Even one ring per 1000 would mean 1e9 rings for this length. The build has to answer with its
  // own status, leaving no ring in the chain.
  EXPECT_EQ(Build(kRect, 1e12, 800, 300, 0, 0), kDuctPieceTooManyRings);
  EXPECT_TRUE(Rings().empty());
}

// ---- Open end -----------------------------------------------------------------------------------

TEST_F(DuctPieceTest, OpenEndCapByMaterial) {
  // SetUp does not register the pipe. Its class has neither the round nor the rectangular bit, yet
  // the cap is expected to be a disc.
  SetMaterialClass(kPipe, 3, 0);
  struct Case {
    int32_t material;
    bool capped;
    int32_t classNo, modeNo, solidKind;
    double size1, size2;  // as stored: disc radii or plate sides
  };
  // A disc takes both radii from the first size: 50 / 2 = 25 twice, with the 30 unused. The plate
  // keeps 50 by 30 as full sides. Round slip material leaves the end open, which is a success
  // without a cap.
  for (const Case& c : {Case{kRoundSlip, false, 0, 0, 0, 0, 0}, Case{kPipe, true, kClassPipe, 9, kKindScircle, 25, 25},
                        Case{kRound, true, kClassDuct, 8, kKindScircle, 25, 25},
                        Case{kRect, true, kClassDuct, 8, kKindSrectangle, 50, 30}}) {
    SCOPED_TRACE(c.material);
    Index* route = Make(kClassRoute);
    ASSERT_EQ(SetEntityLayer(route, kLayer), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = c.material;
    ASSERT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    // A dummy address that is never followed: the uncapped case passes only if the function itself
    // sets the result to null.
    Index* cap = reinterpret_cast<Index*>(1);
    ASSERT_EQ(BuildDuctOpenEnd(route, P(10, 20, 30), P(0, 1, 0), P(1, 0, 0), 50, 30, &cap), 0);
    if (!c.capped) {
      EXPECT_EQ(cap, nullptr);
      EXPECT_EQ(CountSubrecords(route, kKindBziidx), 0);
      continue;
    }
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(ClassOf(cap), c.classNo);
    EXPECT_EQ(ModeNoOf(cap), c.modeNo);
    EXPECT_NE(GetEntityNumber(*cap), 0u);
    // The rectangular plate is read into an SCircle too. This relies on both records holding o and
    // r at the same place, so a change to either layout must be matched here.
    SCircle face{};
    ASSERT_EQ(GetSubrecord(cap, c.solidKind, 1, &face), 0);
    EXPECT_DOUBLE_EQ(face.o[0], 10);
    EXPECT_DOUBLE_EQ(face.o[2], 30);
    EXPECT_DOUBLE_EQ(face.r[0], c.size1);
    EXPECT_DOUBLE_EQ(face.r[1], c.size2);
    // Cap and route name each other: the cap's ino holds the route's id, and the route's bziidx
    // holds the cap's.
    EntityId link = 0;
    ASSERT_EQ(GetSubrecord(cap, kKindIno, 1, &link), 0);
    EXPECT_EQ(link, Id(route));
    EntityId named = 0;
    ASSERT_EQ(GetSubrecord(route, kKindBziidx, 1, &named), 0);
    EXPECT_EQ(named, Id(cap));
    // The cap is handed back on its own and never joins chain_, so TearDown would not free it.
    FreeEntity(cap);
  }
}

TEST_F(DuctPieceTest, OpenEndOfARouteWithoutMaterialIsRefused) {
  // The route gets no jktype subrecord, so there is no material to choose a cap by. The test asks
  // only for some nonzero status, not a particular one.
  Index* route = Make(kClassRoute);
  Index* cap = nullptr;
  EXPECT_NE(BuildDuctOpenEnd(route, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), 50, 30, &cap), 0);
  EXPECT_EQ(cap, nullptr);
}

}  // namespace
