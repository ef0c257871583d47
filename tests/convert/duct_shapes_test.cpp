// Special duct shapes (split parts, derived duct values) and the shared
// point and record routines of the structure builders.
#include "convert/duct_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/conveyance_converter.h"
#include "convert/duct_records.h"
#include "convert/open_vamo2d.h"
#include "convert/subrecord_points.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

using Ref = SubrecordPointRef;
// Subrecord numbers count from 1 while the test's vectors count from 0, so Loc(3) refers to the
// point given as locs[2].
constexpr Ref Loc(int n) { return Ref{kKindLoc, n}; }
constexpr Ref Vec(int n) { return Ref{kKindVec, n}; }

Point3d DuctShapesP(double x, double y, double z = 0.0) { return Point3d{x, y, z}; }

// The three checks are non-fatal, so a wrong point reports each differing coordinate and the test
// goes on. The text in what names the point, since the reported line is in this helper and not at
// the caller.
void DuctShapesExpectPoint(const Point3d& actual, const Point3d& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// Reads the record as three doubles, which also suits a kKindHagoita vector. A failed read is
// reported with its kind and number but does not stop the test, so follow-up mismatches after such
// a message come from the failed read.
Point3d ReadPoint(const Index* e, Ref ref) {
  Vec3Record r{};
  EXPECT_EQ(GetSubrecord(e, ref.kind, ref.n, &r), kDbOk) << "kind " << ref.kind << " n " << ref.n;
  return DuctShapesP(r.v[0], r.v[1], r.v[2]);
}

KazuRecord ReadKazu(const Index* e, int n) {
  KazuRecord k{};
  EXPECT_EQ(GetSubrecord(e, kKindKazu, n, &k), kDbOk) << "kazu " << n;
  return k;
}

DuctRecord ReadDuct(const Index* e) {
  DuctRecord d{};
  EXPECT_EQ(GetSubrecord(e, kKindDuct, 1, &d), kDbOk);
  return d;
}

// A part entity with one connection per point: `loc` i, a `jktable` whose
// own number is i - 1 and a `kazu` whose first value is 10 i and second
// 100 + i (unless given), plus the direction points and a duct record.
struct PartSpec {
  std::vector<Point3d> locs;
  std::vector<Point3d> vecs;
  std::vector<KazuRecord> sizes;  // empty: the default sizes above
  std::vector<int> owns;          // empty: i - 1
  DuctRecord duct{};
  bool withDuct = true;
};

// Adds one loc, jktable and kazu per pass, so number n of each kind belongs to connection n.
// Direction points and the duct record follow. The entity passes to the caller, which has to free
// it or hand it to chain_.
Index* MakePart(const PartSpec& spec) {
  Index* e = AllocEntity();
  for (size_t i = 0; i < spec.locs.size(); ++i) {
    const Vec3Record loc{{spec.locs[i].x, spec.locs[i].y, spec.locs[i].z}};
    JktableRecord jk{};
    jk.GrpNo_A = 9;
    jk.GrpNo_B = ~uint64_t{0};
    // Here i counts from 0, so connection 3 gets own number 2. That lets a test tell where a
    // connection came from after records have been exchanged.
    jk.CtrNo_A1 = i < spec.owns.size() ? spec.owns[i] : static_cast<int32_t>(i);
    jk.CtrNo_A2 = -1;
    KazuRecord k{};
    // The choice is made per connection. A test that calls sizes.resize(6) therefore gets zeros in
    // the values it leaves unset, not the defaults of 10, 20, 30 and so on.
    if (i < spec.sizes.size()) {
      k = spec.sizes[i];
    } else {
      k.dat[0] = 10.0 * static_cast<double>(i + 1);
      k.dat[1] = 100.0 + static_cast<double>(i + 1);
    }
    EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), kDbOk);
    EXPECT_EQ(AddSubrecords(e, kKindJktable, {&jk}), kDbOk);
    EXPECT_EQ(AddSubrecords(e, kKindKazu, {&k}), kDbOk);
  }
  for (const Point3d& v : spec.vecs) {
    const Vec3Record rec{{v.x, v.y, v.z}};
    EXPECT_EQ(AddSubrecords(e, kKindVec, {&rec}), kDbOk);
  }
  if (spec.withDuct) {
    EXPECT_EQ(AddSubrecords(e, kKindDuct, {&spec.duct}), kDbOk);
  }
  return e;
}

// Holds the entity chain and the pair of shape codes that the reshape call reads and rewrites, so
// a test can check both afterwards. Whatever chain_ points to at the end of a test is freed here.
class DuctShapesTest : public converttest::ConverterFixture {
 protected:
  void TearDown() override {
    // Runs even when an ASSERT has left the test early. Tests that free their parts in a loop
    // arrive here with a null chain_.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    converttest::ConverterFixture::TearDown();
  }
  // Takes over part and overwrites chain_ without freeing its old value, so a test that reshapes
  // again has to free the chain and reset the pointer first. A split may put a new head into
  // chain_, so read the result from there and not from part.
  int Reshape(int code, Index* part, int second = 0) {
    chain_ = part;
    codes_[0] = code;
    codes_[1] = second;
    return converter_.Conveyance().ReshapeSpecialDuctFigure(codes_, &chain_);
  }
  Index* chain_ = nullptr;
  int codes_[2] = {0, 0};
};

// A six-connection part for the elbow splits: connections 3, 4 across the
// first half, 5, 6 across the second.
PartSpec DoubleElbowSpec(double d4) {
  PartSpec spec;
  spec.locs = {DuctShapesP(0, 0),     DuctShapesP(0, 1000),   DuctShapesP(-200, 500),
               DuctShapesP(200, 500), DuctShapesP(-200, 800), DuctShapesP(200, 800)};
  spec.vecs = {DuctShapesP(0, 0, 100)};
  spec.sizes.resize(6);
  for (int i = 0; i < 6; ++i) {
    spec.sizes[static_cast<size_t>(i)].dat[0] = 300.0 + i;  // K1 of kazu 2 is 301
    spec.sizes[static_cast<size_t>(i)].dat[1] = 50.0 + i;
  }
  // Replaces the 301 set by the loop with a round width of 300. With d4 = 100 the halves are 100
  // and 200 wide.
  spec.sizes[1].dat[0] = 300.0;
  spec.duct.para[1] = 11.0;
  spec.duct.para[2] = 22.0;
  spec.duct.para[3] = d4;
  return spec;
}

TEST_F(DuctShapesTest, SplitRefusesAnInnerWidthOfAtMostOneTenth) {
  struct Case {
    double d4;
    int result;
    bool split;
  };
  // The limit itself is still refused: 0.1 returns 1, and 0.1000001 is the first value here that
  // splits. A negative width falls under the same refusal.
  for (const Case& c : {Case{0.1, 1, false}, Case{-5.0, 1, false}, Case{0.1000001, 0, true}}) {
    SCOPED_TRACE(c.d4);
    EXPECT_EQ(Reshape('W', MakePart(DoubleElbowSpec(c.d4))), c.result);
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(chain_->next != nullptr, c.split);
    // A refusal has to leave the code at 'W' as well as the chain unsplit, so the caller still
    // sees the shape it passed in.
    EXPECT_EQ(codes_[0], c.split ? 'F' : 'W');
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(DuctShapesTest, DoubleElbowSplitsIntoTwoElbows) {
  Index* part = MakePart(DoubleElbowSpec(100.0));
  ASSERT_EQ(Reshape('W', part), 0);
  ASSERT_NE(chain_, part);  // the clone is the new head
  Index* clone = chain_;
  ASSERT_EQ(clone->next, part);
  EXPECT_EQ(codes_[0], 'F');
  EXPECT_EQ(codes_[1], 'F');

  // Across is +X (loc 3 -> loc 4); K1 = 300, D4 = 100: the part entity
  // moves by +100, the clone by -50.
  for (const Index* e : {part, clone}) {
    // Six connections become four on each side: the part loses 5 and 6, the clone loses 3 and 4,
    // and the clone's old 5 and 6 move up to 3 and 4.
    EXPECT_EQ(CountSubrecords(e, kKindLoc), 4);
    EXPECT_EQ(CountSubrecords(e, kKindJktable), 4);
    EXPECT_EQ(CountSubrecords(e, kKindKazu), 4);
  }
  // The moves keep the two halves side by side inside the old width. The part, 100 wide, is
  // centred at (300 - 100) / 2 = 100 and covers 50 to 150; the clone, 200 wide, is centred at -100
  // / 2 = -50 and covers -150 to 50.
  DuctShapesExpectPoint(ReadPoint(part, Loc(1)), DuctShapesP(100, 0), "part loc 1");
  DuctShapesExpectPoint(ReadPoint(part, Loc(2)), DuctShapesP(100, 1000), "part loc 2");
  DuctShapesExpectPoint(ReadPoint(part, Vec(1)), DuctShapesP(100, 0, 100), "part vec 1");
  // Connections 3 and 4 of each half keep their coordinates. Only loc 1, loc 2 and the direction
  // point take part in the sideways move.
  DuctShapesExpectPoint(ReadPoint(part, Loc(3)), DuctShapesP(-200, 500), "part keeps connection 3");
  DuctShapesExpectPoint(ReadPoint(clone, Loc(1)), DuctShapesP(-50, 0), "clone loc 1");
  DuctShapesExpectPoint(ReadPoint(clone, Loc(2)), DuctShapesP(-50, 1000), "clone loc 2");
  DuctShapesExpectPoint(ReadPoint(clone, Loc(3)), DuctShapesP(-200, 800), "clone's connection 3 was 5");
  DuctShapesExpectPoint(ReadPoint(clone, Loc(4)), DuctShapesP(200, 800), "clone's connection 4 was 6");

  // The part's width becomes D4 itself, while the clone takes the remaining 300 - 100 = 200. In
  // the clone the two size values also change places, so its width is found in dat[1].
  EXPECT_DOUBLE_EQ(ReadKazu(part, 2).dat[0], 100.0);
  const KazuRecord cloneK2 = ReadKazu(clone, 2);
  EXPECT_DOUBLE_EQ(cloneK2.dat[0], 51.0);   // old K value 2
  EXPECT_DOUBLE_EQ(cloneK2.dat[1], 200.0);  // |K1 - D4|
  const KazuRecord cloneK4 = ReadKazu(clone, 4);
  EXPECT_DOUBLE_EQ(cloneK4.dat[0], 55.0);  // old kazu 6, exchanged
  EXPECT_DOUBLE_EQ(cloneK4.dat[1], 305.0);

  const DuctRecord pd = ReadDuct(part);
  const DuctRecord cd = ReadDuct(clone);
  EXPECT_DOUBLE_EQ(pd.para[1], 11.0);
  EXPECT_DOUBLE_EQ(cd.para[1], 22.0);  // D value 2 := D value 3
  for (const DuctRecord* d : {&pd, &cd}) {
    EXPECT_EQ(GetDuctType_Kind(d->type), kDuctKindElbow);
    EXPECT_EQ(GetDuctType_SubType(d->type), kDuctSubTypeSplitElbow);
    EXPECT_EQ(GetDuctType_JointType(d->type), 3);
  }
}

// 'X' is 'W' with duct values 2 and 3, the inner width and the connection
// pairs (4, 6) and (3, 5) exchanged first.
TEST_F(DuctShapesTest, MirroredDoubleElbowIsDoubleElbowOfTheExchangedPart) {
  // Builds the same part twice: x is left for the converter to exchange, w is exchanged by hand.
  // If 'X' does its exchange and then follows 'W', both chains have to agree record by record.
  PartSpec x = DoubleElbowSpec(100.0);
  // These are the numbers MakePart would use by default. They are written out because w has to
  // exchange them together with the points and sizes.
  x.owns = {0, 1, 2, 3, 4, 5};
  PartSpec w = x;
  std::swap(w.duct.para[1], w.duct.para[2]);
  w.duct.para[3] = 200.0;  // |300 - 100|
  // Vector positions 3 and 5 are connections 4 and 6, and positions 2 and 4 below are connections
  // 3 and 5. Point, size and own number have to move together, or a connection would carry another
  // one's data.
  std::swap(w.locs[3], w.locs[5]);
  std::swap(w.sizes[3], w.sizes[5]);
  std::swap(w.owns[3], w.owns[5]);
  std::swap(w.owns[2], w.owns[4]);
  std::swap(w.locs[2], w.locs[4]);
  std::swap(w.sizes[2], w.sizes[4]);

  // Kept apart from chain_, because the Reshape call below overwrites that pointer.
  Index* wChain = MakePart(w);
  int wCodes[2] = {'W', 0};
  ASSERT_EQ(converter_.Conveyance().ReshapeSpecialDuctFigure(wCodes, &wChain), 0);
  ASSERT_EQ(Reshape('X', MakePart(x)), 0);
  EXPECT_EQ(codes_[0], wCodes[0]);
  EXPECT_EQ(codes_[1], wCodes[1]);

  const Index* a = chain_;
  const Index* b = wChain;
  // Walks both chains in step, comparing the clone first and then the original part. The null
  // checks come before any read through a or b.
  for (int e = 0; e < 2; ++e, a = a->next, b = b->next) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 1; i <= 4; ++i) {
      DuctShapesExpectPoint(ReadPoint(a, Loc(i)), ReadPoint(b, Loc(i)), "loc");
      const KazuRecord ka = ReadKazu(a, i);
      const KazuRecord kb = ReadKazu(b, i);
      EXPECT_DOUBLE_EQ(ka.dat[0], kb.dat[0]);
      EXPECT_DOUBLE_EQ(ka.dat[1], kb.dat[1]);
      JktableRecord ja{}, jb{};
      ASSERT_EQ(GetSubrecord(a, kKindJktable, i, &ja), kDbOk);
      ASSERT_EQ(GetSubrecord(b, kKindJktable, i, &jb), kDbOk);
      EXPECT_EQ(ja.CtrNo_A1, jb.CtrNo_A1) << "connection " << i;
    }
    const DuctRecord da = ReadDuct(a);
    const DuctRecord db = ReadDuct(b);
    EXPECT_EQ(da.type, db.type);
    // Compares all 20 duct values, so a change to one that the split should have left alone shows
    // up too.
    for (int v = 0; v < 20; ++v) EXPECT_DOUBLE_EQ(da.para[v], db.para[v]) << "value " << v + 1;
  }
  // The fixture frees only chain_, so this second chain has to be freed here.
  FreeEntityChain(wChain);
}

TEST_F(DuctShapesTest, OffsetSplitGivesHopperAndSDuct) {
  PartSpec spec;
  // Run along X from loc 2 (origin) to loc 1; the second half sits on +Y.
  spec.locs = {DuctShapesP(1000, 0), DuctShapesP(0, 0),     DuctShapesP(500, 0),
               DuctShapesP(600, 80), DuctShapesP(200, 300), DuctShapesP(0, 500)};
  spec.vecs = {DuctShapesP(0, 0, 100)};
  spec.sizes.resize(6);
  spec.sizes[1].dat[0] = 400.0;
  spec.sizes[1].dat[1] = 77.0;
  spec.duct.para[3] = 100.0;
  // The original pointer is kept because the clone becomes the head of the chain, and both halves
  // are checked below.
  Index* part = MakePart(spec);
  ASSERT_EQ(Reshape('U', part), 0);
  Index* clone = chain_;
  ASSERT_EQ(clone->next, part);
  EXPECT_EQ(codes_[0], 'A');
  EXPECT_EQ(codes_[1], '<');

  // The normal of (loc 1 - loc 2) and (vec 1 - loc 2) is -Y; it is turned
  // towards loc 5's foot on the loc 6 line (+Y). a = 150 Y, b = -50 Y.
  DuctShapesExpectPoint(ReadPoint(part, Loc(2)), DuctShapesP(0, -50), "part loc 2");
  DuctShapesExpectPoint(ReadPoint(clone, Loc(2)), DuctShapesP(0, 150), "clone loc 2");
  // Part: loc 3 was projected onto the run, (600, 0), then centred.
  DuctShapesExpectPoint(ReadPoint(part, Loc(3)), DuctShapesP(600, 40), "part loc 3");
  // Clone: loc 5 became its foot (0, 300); its new loc 3 the midpoint of
  // that foot and loc 6.
  DuctShapesExpectPoint(ReadPoint(clone, Loc(3)), DuctShapesP(0, 400), "clone loc 3");
  // Each loc 1 lies on its new loc 1 - loc 3 line, square to loc 2.
  const Point3d c1 = ReadPoint(clone, Loc(1));
  const Point3d c2 = ReadPoint(clone, Loc(2));
  const Point3d c3 = ReadPoint(clone, Loc(3));
  // The dot product of the two legs from loc 1 vanishes when they meet at a right angle. It
  // multiplies lengths, so it gets a wider tolerance than single coordinates.
  EXPECT_NEAR((c2.x - c1.x) * (c3.x - c1.x) + (c2.y - c1.y) * (c3.y - c1.y), 0.0, 1e-6);

  // The shares are the other way round from 'W': here the clone gets D4 = 100 and the original
  // part keeps 400 - 100 = 300.
  EXPECT_DOUBLE_EQ(ReadKazu(part, 2).dat[0], 300.0);
  EXPECT_DOUBLE_EQ(ReadKazu(clone, 2).dat[0], 100.0);
  const DuctRecord pd = ReadDuct(part);
  const DuctRecord cd = ReadDuct(clone);
  EXPECT_EQ(GetDuctType_Kind(pd.type), kDuctKindHopper);
  EXPECT_EQ(GetDuctType_Kind(cd.type), kDuctKindSDuct);
  EXPECT_DOUBLE_EQ(cd.para[0], 200.0);  // distance loc 6 - foot of loc 5
  EXPECT_DOUBLE_EQ(cd.para[1], -0.5);
}

TEST_F(DuctShapesTest, SplitWithoutADirectionIsRefused) {
  PartSpec spec = DoubleElbowSpec(100.0);
  spec.locs[3] = spec.locs[2];  // loc 3 = loc 4: no direction across
  Index* part = MakePart(spec);
  EXPECT_EQ(Reshape('W', part), 1);
  // A refused split must not leave a half-built clone behind: the head is still the original
  // entity and nothing follows it.
  EXPECT_EQ(chain_, part);
  EXPECT_EQ(part->next, nullptr);
}

TEST_F(DuctShapesTest, MissingRecordsReturnTheStoreStatus) {
  PartSpec spec = DoubleElbowSpec(100.0);
  spec.withDuct = false;
  // Without a duct record there is no inner width to read. The test asks for any non-zero status,
  // and for a chain that still has one entity.
  EXPECT_NE(Reshape('W', MakePart(spec)), 0);
  EXPECT_EQ(chain_->next, nullptr);
  FreeEntityChain(chain_);
  chain_ = nullptr;
  // The part still has no duct record, yet the result is 0: for an unknown code a missing record
  // is not an error.
  EXPECT_EQ(Reshape('Z', MakePart(spec)), 0);  // not a special shape
}

TEST_F(DuctShapesTest, OffsetLengthBySubType) {
  const int offsetBranch = 0x1020204;
  // The rule is chosen by sub type, so the test's type number is first registered with sub type
  // 516. The last case uses type 0 to reach the other rule.
  SetDuctTypeSubType(offsetBranch, 516);
  struct Case {
    const char* name;
    int type;
    double d2;
    double allowance;
    double value1;
    double value19;
  };
  // loc 1 - loc 2 is 1000 long, loc 5 - loc 6 is 600; K2 value 1 is 200,
  // K6 value 1 is 100.
  const Case cases[] = {
      {"516, ratio wins", offsetBranch, 2.0, 10.0, 400.0, 380.0},
      {"516, length wins", offsetBranch, 10.0, 10.0, 950.0, 930.0},
      {"516, allowance beyond the length", offsetBranch, 0.1, 50.0, 20.0, 0.0},
      {"other sub type", 0, 2.0, 10.0, 500.0, -7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartSpec spec;
    spec.locs = {DuctShapesP(0, 0), DuctShapesP(1000, 0),  DuctShapesP(0, 1),
                 DuctShapesP(0, 2), DuctShapesP(0, 0, 10), DuctShapesP(600, 0, 10)};
    spec.sizes.resize(6);
    spec.sizes[1].dat[0] = 200.0;
    spec.sizes[1].dat[4] = c.allowance;
    spec.sizes[5].dat[0] = 100.0;
    spec.duct.type = c.type;
    spec.duct.para[1] = c.d2;
    // A start value that none of the 516 results equals. It shows that sub type 516 writes value
    // 19 and that the other rule leaves it as it was.
    spec.duct.para[18] = -7.0;
    ASSERT_EQ(Reshape('Q', MakePart(spec)), 0);
    const DuctRecord d = ReadDuct(chain_);
    EXPECT_DOUBLE_EQ(d.para[0], c.value1);
    EXPECT_DOUBLE_EQ(d.para[18], c.value19);
    EXPECT_EQ(chain_->next, nullptr);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

// The plate counts as aligned when vec3 is upright and d13 equals the 300 set as K2 value 2.
// Callers break one of the two conditions to get a turned plate.
PartSpec HagoitaSpec(const Point3d& vec3, double d13) {
  PartSpec spec;
  // The duct comes from loc 2 (origin) towards loc 1 on +X; vec 1 is the
  // plate's centre.
  spec.locs = {DuctShapesP(1000, 0), DuctShapesP(0, 0)};
  spec.sizes.resize(2);
  spec.sizes[1].dat[1] = 300.0;
  spec.vecs = {DuctShapesP(0, 50, 0), DuctShapesP(7, 7, 7), vec3};
  // An arbitrary type number that lets a test see whether the converter has replaced the type.
  spec.duct.type = 4242;
  spec.duct.para[10] = 400.0;  // value 11
  spec.duct.para[11] = 20.0;   // value 12
  spec.duct.para[12] = d13;    // value 13
  spec.duct.para[13] = 60.0;   // value 14
  return spec;
}

TEST_F(DuctShapesTest, AlignedHagoitaOnlyGetsItsPlateOffset) {
  ASSERT_EQ(Reshape(']', MakePart(HagoitaSpec(DuctShapesP(0, 0, 500), 300.0))), 0);
  const DuctRecord d = ReadDuct(chain_);
  EXPECT_EQ(d.type, 4242);
  // m = X x Z = -Y; the foot of loc 1 on the line loc 2 - vec 1 is the
  // origin, 50 from vec 1 along -Y: same direction as m.
  EXPECT_DOUBLE_EQ(d.para[18], 50.0);
  EXPECT_EQ(CountSubrecords(chain_, kKindLoc2), 0);
  EXPECT_EQ(CountSubrecords(chain_, kKindHagoita), 0);
  // Three direction points went in and one remains. The first two are removed, so the old third
  // one is now number 1.
  ASSERT_EQ(CountSubrecords(chain_, kKindVec), 1);
  DuctShapesExpectPoint(ReadPoint(chain_, Vec(1)), DuctShapesP(0, 0, 500), "the third direction point is left");
}

TEST_F(DuctShapesTest, AlignedHagoitaOffsetIsNegativeAgainstTheNormal) {
  PartSpec spec = HagoitaSpec(DuctShapesP(0, 0, 500), 300.0);
  // With the plate's centre on the other side of the duct, the foot at the origin lies along +Y
  // from it, against m = -Y. The distance stays 50 and the sign turns.
  spec.vecs[0] = DuctShapesP(0, -50, 0);
  ASSERT_EQ(Reshape(']', MakePart(spec)), 0);
  EXPECT_DOUBLE_EQ(ReadDuct(chain_).para[18], -50.0);
}

TEST_F(DuctShapesTest, TurnedHagoitaGetsItsAxesAndTurningVector) {
  struct Case {
    const char* name;
    Point3d vec3;
    double d13;
  };
  // Each case breaks just one condition: the first keeps the size 300 but lays vec3 along Y, the
  // second keeps vec3 upright but has 250 instead of 300. Either one is enough for the turned
  // form.
  for (const Case& c : {Case{"plate not upright", DuctShapesP(0, 500, 0), 300.0},
                        Case{"size differs", DuctShapesP(0, 0, 500), 250.0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Reshape(']', MakePart(HagoitaSpec(c.vec3, c.d13))), 0);
    const DuctRecord d = ReadDuct(chain_);
    EXPECT_EQ(GetDuctType_Kind(d.type), kDuctKindHagoita);
    EXPECT_EQ(GetDuctType_JointType(d.type), 5);
    ASSERT_EQ(CountSubrecords(chain_, kKindLoc2), 3);
    Loc2Record along{};
    ASSERT_EQ(GetSubrecord(chain_, kKindLoc2, 1, &along), kDbOk);
    // Along the duct by (60 + 20) / 2 either side of vec 1 (0, 50, 0).
    DuctShapesExpectPoint(DuctShapesP(along.v[0][0], along.v[0][1], along.v[0][2]), DuctShapesP(-40, 50, 0),
                          "axis 1 start");
    DuctShapesExpectPoint(DuctShapesP(along.v[1][0], along.v[1][1], along.v[1][2]), DuctShapesP(40, 50, 0),
                          "axis 1 end");
    Loc2Record third{};
    ASSERT_EQ(GetSubrecord(chain_, kKindLoc2, 3, &third), kDbOk);
    // The third axis has the length of duct value 13, so it is 300 in the first case and 250 in
    // the second.
    EXPECT_NEAR(GetDistance3D(DuctShapesP(third.v[0][0], third.v[0][1], third.v[0][2]),
                              DuctShapesP(third.v[1][0], third.v[1][1], third.v[1][2])),
                c.d13, 1e-9);
    ASSERT_EQ(CountSubrecords(chain_, kKindHagoita), 1);
    const Point3d m = ReadPoint(chain_, Ref{kKindHagoita, 1});
    // The unit direction of vec3, which is along Z or along Y in these cases.
    const Point3d e = c.vec3.z != 0.0 ? DuctShapesP(0, 0, 1) : DuctShapesP(0, 1, 0);
    // The cross product is written out with X = (1, 0, 0). For e = Z it gives (0, -1, 0), and for
    // e = Y it gives (0, 0, 1).
    DuctShapesExpectPoint(m, DuctShapesP(0 * e.z - 0 * e.y, 0 * e.x - 1 * e.z, 1 * e.y - 0 * e.x), "m = X x e");
    EXPECT_EQ(CountSubrecords(chain_, kKindVec), 1);
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(DuctShapesTest, BeamWrapValues) {
  PartSpec spec;
  spec.locs = {DuctShapesP(0, 0),     DuctShapesP(1000, 0), DuctShapesP(0, 5),
               DuctShapesP(0, 0, 10), DuctShapesP(0, 5),    DuctShapesP(0, 0, 410)};
  spec.sizes.resize(6);
  spec.sizes[1].dat[1] = 150.0;  // K2 value 2
  spec.sizes[1].dat[4] = 5.0;    // K2 value 5
  spec.sizes[3].dat[0] = 200.0;  // K4 value 1
  spec.sizes[3].dat[1] = 180.0;  // K4 value 2
  spec.sizes[3].dat[4] = 10.0;   // K4 value 5
  // Value 14 is worked out twice, so the order matters. Its first result, half of K4 value 1 plus
  // 10 = 110, goes into value 11; the final one is then taken from half of value 11, 1100 / 2 =
  // 550.
  ASSERT_EQ(Reshape('^', MakePart(spec)), 0);
  const DuctRecord d = ReadDuct(chain_);
  // v14 = 100 + 10 = 110; v12 = 400 - 40 = 360; v11 = 1000 - 10 + 110 =
  // 1100; v13 = 180 + 10 = 190; v14 = -(550 - 110) = -440; v17 = 1.
  EXPECT_DOUBLE_EQ(d.para[10], 1100.0);
  EXPECT_DOUBLE_EQ(d.para[11], 360.0);
  EXPECT_DOUBLE_EQ(d.para[12], 190.0);
  EXPECT_DOUBLE_EQ(d.para[13], -440.0);
  EXPECT_DOUBLE_EQ(d.para[16], 1.0);
}

// ---- Shared routines.

TEST_F(DuctShapesTest, PointRoutinesAgainstAnalyticValues) {
  PartSpec spec;
  // Loc 3 and loc 4 coincide on purpose, to give the line and direction routines a pair without a
  // direction.
  spec.locs = {DuctShapesP(0, 0), DuctShapesP(100, 0), DuctShapesP(30, 40), DuctShapesP(30, 40)};
  spec.vecs = {DuctShapesP(0, 0, 10)};
  spec.withDuct = false;
  chain_ = MakePart(spec);
  Point3d out{};
  ASSERT_EQ(InterpolateSubrecordPoints(chain_, Loc(1), Loc(2), 0.25, &out), 0);
  DuctShapesExpectPoint(out, DuctShapesP(25, 0), "interpolated");
  ASSERT_EQ(InterpolateSubrecordPoint(chain_, Vec(1), DuctShapesP(0, 0, 30), 0.5, &out), 0);
  DuctShapesExpectPoint(out, DuctShapesP(0, 0, 20), "towards a point");
  EXPECT_NE(InterpolateSubrecordPoints(chain_, Loc(1), Loc(9), 0.5, &out), 0);
  EXPECT_DOUBLE_EQ(DistanceBetweenSubrecordPoints(chain_, Loc(1), Loc(3)), 50.0);
  // A missing point yields the distance 0, the same as two coinciding points, so a caller cannot
  // tell the two apart from the result.
  EXPECT_DOUBLE_EQ(DistanceBetweenSubrecordPoints(chain_, Loc(1), Loc(9)), 0.0);
  EXPECT_DOUBLE_EQ(DistanceToSubrecordPoint(chain_, Loc(2), DuctShapesP(100, 0, 7)), 7.0);

  Point3d foot{}, dir{};
  ASSERT_EQ(ProjectSubrecordPoint(chain_, Loc(3), Loc(1), Loc(2), &foot), 0);
  DuctShapesExpectPoint(foot, DuctShapesP(30, 0), "foot");
  ASSERT_EQ(ProjectSubrecordPointWithDirection(chain_, Loc(3), Loc(1), Loc(2), &foot, &dir), 0);
  // The direction is a unit vector, not the difference of 70 between (100, 0) and (30, 0).
  DuctShapesExpectPoint(dir, DuctShapesP(-1, 0), "from b to the foot");
  EXPECT_EQ(ProjectSubrecordPoint(chain_, Loc(1), Loc(3), Loc(4), &foot), 1);  // no line

  ASSERT_EQ(DirectionBetweenSubrecordPoints(chain_, Loc(1), Loc(3), &dir), 0);
  DuctShapesExpectPoint(dir, DuctShapesP(0.6, 0.8), "unit direction");
  EXPECT_EQ(DirectionBetweenSubrecordPoints(chain_, Loc(3), Loc(4), &dir), 1);
  // Vec 2 does not exist. The result is the same 1 as for coinciding points.
  EXPECT_EQ(DirectionBetweenSubrecordPoints(chain_, Loc(3), Vec(2), &dir), 1);

  double angle = 0.0;
  ASSERT_EQ(AngleBetweenVectors(DuctShapesP(1, 0), DuctShapesP(-1, 1), &angle), 0);
  // The angle is in degrees. The rounded pi is off by about 4e-10, which shifts 135 degrees by
  // about 2e-8, more than the 1e-9 used for points.
  EXPECT_NEAR(angle, 135.0, 1e-6);  // the system's pi is 3.141592654
  EXPECT_NE(AngleBetweenVectors(DuctShapesP(0, 0), DuctShapesP(1, 1), &angle), 0);

  EXPECT_EQ(TranslateSubrecordPoint(chain_, Loc(2), DuctShapesP(1, 2, 3)), 0);
  DuctShapesExpectPoint(ReadPoint(chain_, Loc(2)), DuctShapesP(101, 2, 3), "moved");
  EXPECT_EQ(TranslateSubrecordPoint(chain_, Vec(5), DuctShapesP(1, 2, 3)), 0);  // missing: nothing
}

TEST_F(DuctShapesTest, SwapConnectionRecordsNeedsBothConnectionsWhole) {
  PartSpec spec;
  spec.locs = {DuctShapesP(1, 0), DuctShapesP(2, 0), DuctShapesP(3, 0)};
  spec.withDuct = false;
  chain_ = MakePart(spec);
  ASSERT_EQ(SwapConnectionRecords(chain_, 1, 3), 0);
  DuctShapesExpectPoint(ReadPoint(chain_, Loc(1)), DuctShapesP(3, 0), "loc 1");
  DuctShapesExpectPoint(ReadPoint(chain_, Loc(3)), DuctShapesP(1, 0), "loc 3");
  EXPECT_DOUBLE_EQ(ReadKazu(chain_, 1).dat[0], 30.0);
  JktableRecord jk{};
  ASSERT_EQ(GetSubrecord(chain_, kKindJktable, 1, &jk), kDbOk);
  // Own number 2 belonged to connection 3, so the jktable record has moved along with the point
  // and the size.
  EXPECT_EQ(jk.CtrNo_A1, 2);

  ASSERT_EQ(DeleteSubrecord(chain_, kKindKazu, 3), kDbOk);  // connection 3 incomplete
  // An incomplete connection is not reported as an error: the call returns 0 and exchanges
  // nothing. Had it swapped just the points, loc 1 would be back at (1, 0).
  ASSERT_EQ(SwapConnectionRecords(chain_, 1, 3), 0);
  DuctShapesExpectPoint(ReadPoint(chain_, Loc(1)), DuctShapesP(3, 0), "unchanged");
}

TEST_F(DuctShapesTest, RouteSizesAndBoxValues) {
  chain_ = AllocEntity();
  const KsizehiRecord sizes{{200.0, 100.0}, {1.0, 2.0, 3.0}};
  ASSERT_EQ(AddSubrecords(chain_, kKindKsizehi, {&sizes}), kDbOk);
  ASSERT_EQ(SwapRouteSizes(chain_), 0);
  KsizehiRecord back{};
  ASSERT_EQ(GetSubrecord(chain_, kKindKsizehi, 1, &back), kDbOk);
  EXPECT_DOUBLE_EQ(back.ksize[0], 100.0);
  EXPECT_DOUBLE_EQ(back.ksize[1], 200.0);
  // Only the two ksize values change places; the khi values stay in order.
  EXPECT_DOUBLE_EQ(back.khi[2], 3.0);

  struct Case {
    int kind;
    bool swapped;
  };
  // Kinds 14 and 18 exchange duct values 1 and 3. Kind 10 keeps them, and the call still returns
  // 0.
  for (const Case& c : {Case{14, true}, Case{18, true}, Case{10, false}}) {
    SCOPED_TRACE(c.kind);
    const int type = MakeDuctType(1, c.kind, 0);
    // A separate entity freed within the loop, because chain_ still holds the route sizes entity
    // for TearDown.
    Index* e = AllocEntity();
    DuctRecord d{};
    d.type = type;
    d.para[0] = 1.0;
    d.para[2] = 3.0;
    ASSERT_EQ(AddSubrecords(e, kKindDuct, {&d}), kDbOk);
    ASSERT_EQ(SwapBoxDuctValues(e), 0);
    const DuctRecord after = ReadDuct(e);
    EXPECT_DOUBLE_EQ(after.para[0], c.swapped ? 3.0 : 1.0);
    EXPECT_DOUBLE_EQ(after.para[2], c.swapped ? 1.0 : 3.0);
    FreeEntity(e);
  }
}

TEST_F(DuctShapesTest, FindDuctSideSegment) {
  const int rectMaterial = 61;
  const int roundMaterial = 62;
  // The two materials differ only in the last argument, which is what makes the search treat one
  // as rectangular and the other as round.
  SetMaterialClass(rectMaterial, 3, 0x100);
  SetMaterialClass(roundMaterial, 3, 0x1000);
  // Builds a duct whose material sits in dat[3] and whose four pline records hold directions in
  // e[0] to e[2]. The first two run along X; the cases vary the third and fourth, whose record
  // numbers are the results 3 and 4.
  auto make = [](int material, const Point3d& third, const Point3d& fourth) {
    Index* e = AllocEntity();
    JktypeRecord jk{};
    jk.dat[3] = material;
    EXPECT_EQ(AddSubrecords(e, kKindJktype, {&jk}), kDbOk);
    for (const Point3d& d : {DuctShapesP(1, 0), DuctShapesP(1, 0), third, fourth}) {
      PLine line{};
      line.e[0] = d.x;
      line.e[1] = d.y;
      line.e[2] = d.z;
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), kDbOk);
    }
    return e;
  };
  // Leans a vector along Y by 0.05 degrees, half of the permitted 0.1. Against a third segment
  // along -Y the angle is 179.95 degrees, which still has to count as parallel.
  const double tilt = std::tan(0.05 * 3.141592653589793 / 180.0);
  struct Case {
    const char* name;
    int material;
    Point3d third, fourth, direction;
    int side;
  };
  const Case cases[] = {
      {"third parallel", rectMaterial, DuctShapesP(0, 1), DuctShapesP(0, 0, 1), DuctShapesP(0, 5), 3},
      {"third antiparallel within 0.1 degree", rectMaterial, DuctShapesP(0, -1), DuctShapesP(0, 0, 1),
       DuctShapesP(tilt, 1), 3},
      {"fourth", rectMaterial, DuctShapesP(0, 1), DuctShapesP(0, 0, 1), DuctShapesP(0, 0, -2), 4},
      {"neither", rectMaterial, DuctShapesP(0, 1), DuctShapesP(0, 0, 1), DuctShapesP(1, 1), 0},
      {"round duct", roundMaterial, DuctShapesP(0, 1), DuctShapesP(0, 0, 1), DuctShapesP(0, 1), 0},
      {"zero direction", rectMaterial, DuctShapesP(0, 1), DuctShapesP(0, 0, 1), DuctShapesP(0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* e = make(c.material, c.third, c.fourth);
    EXPECT_EQ(FindDuctSideSegment(e, c.direction), c.side);
    FreeEntity(e);
  }
}

}  // namespace
