// The route building steps that cut routes and size their airflow, run
// through the converter: a fitting in the middle of a route cuts it (the
// pieces and the new node linked both ways, the label rebuilt from the
// conversion's calculation-result text), and a duct route whose material
// changed gets its airflow record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/open_vamo2d.h"
#include "convert/route_annotations.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "platform/jtext.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Test material numbers, given their classes in SetUp. The class decides the airflow result: a
// route of 901 gets a record, a route of 902 none.
constexpr int kRouteSplitWiringRoundDuct = 901;
constexpr int kRouteSplitWiringPipe = 902;

// Masks kIdDelBit out, so two ids compare equal whether or not that bit is set on the entity.
uint64_t RouteSplitWiringId(const Index* e) { return EntityIdOf(*e) & ~kIdDelBit; }

class RouteSplitWiringTest : public converttest::ConverterFixture {
 protected:
  // The base fixture is set up first and torn down last, so the material classes and both chains
  // live inside its lifetime.
  void SetUp() override {
    ConverterFixture::SetUp();
    SetMaterialClass(kRouteSplitWiringRoundDuct, 3, 0x1000);
    SetMaterialClass(kRouteSplitWiringPipe, 3, 0x1);
  }
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    ConverterFixture::TearDown();
  }

  // A node at (x, 0, 0), put in front of nodes_. Its numbers are assigned here because Route reads
  // the node's id to link to it. The checks are EXPECT, since ASSERT cannot be used in a function
  // that returns a value.
  Index* Node(double x) {
    Index* n = nullptr;
    EXPECT_EQ(CreateEntity(92, 5, 1, 8, &n), 0);
    PPoint p{};
    p.p[0] = x;
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&p}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(n), kDbOk);
    LinkEntityChain(&nodes_, n);
    return n;
  }

  // A route along x from 0 to 1000 of a material and size.
  Index* Route(Index* start, Index* end, int material, double size) {
    Index* r = nullptr;
    EXPECT_EQ(CreateEntity(91, 5, 1, 8, &r), 0);
    PLine l{};
    l.e[0] = 1000;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&l}), kDbOk);
    // Links go both ways: the route names its start node in ino[2] and its end node in ino[3], and
    // below the start node names the route in a Mkan record, the end node in an Ekan record.
    BidxRecord b{};
    b.ino[2] = RouteSplitWiringId(start);
    b.ino[3] = RouteSplitWiringId(end);
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&b}), kDbOk);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jk}), kDbOk);
    KsizehiRecord k{};
    k.ksize[0] = size;
    k.ksize[1] = size;
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&k}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(r), kDbOk);
    LinkEntityChain(&routes_, r);
    // Must follow AssignEntityNumbers, as the id stored in both nodes is the route's own.
    MkanRecord m{};
    m.kanidx = RouteSplitWiringId(r);
    EXPECT_EQ(AddSubrecords(start, kKindMkan, {&m}), kDbOk);
    EXPECT_EQ(AddSubrecords(end, kKindEkan, {&m}), kDbOk);
    return r;
  }

  // Heads of the chains the fixture owns and frees. The split gets their addresses, so pieces and
  // nodes it adds are freed with them.
  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
};

TEST_F(RouteSplitWiringTest, AFittingInsideARouteCutsIt) {
  Index* a = Node(0);
  Index* b = Node(1000);
  Index* s = Route(a, b, kRouteSplitWiringPipe, 50);
  // A dimension label (type 1) on the route.
  const int32_t type = kConfirmTypeDimensions;
  ASSERT_EQ(AddSubrecords(s, kKindNumber, {&type}), kDbOk);
  PText label;
  std::memset(&label, 0, sizeof label);
  label.text = const_cast<char*>("old");
  ASSERT_EQ(AddSubrecords(s, kKindPtext, {&label}), kDbOk);
  // This node lies on the line at 400 but no route names it. Only the mirrored link pair, 1 to 2
  // on the route and 2 to 1 on the node, ties the two together.
  Index* p = Node(400);
  JktableRecord t{};
  t.GrpNo_A = 1;
  t.GrpNo_B = 2;
  ASSERT_EQ(AddSubrecords(s, kKindJktable, {&t}), kDbOk);
  t.GrpNo_A = 2;
  t.GrpNo_B = 1;
  ASSERT_EQ(AddSubrecords(p, kKindJktable, {&t}), kDbOk);

  converter_.Routes().SplitRoutesAtFittings(&routes_, &nodes_);

  ASSERT_NE(routes_, s) << "the new piece is in front";
  Index* piece = routes_;
  ASSERT_EQ(piece->next, s);
  PLine line{};
  // The old route keeps 0 to 400 and the new piece takes 400 to 1000, so the far end node b must
  // change over to the piece.
  ASSERT_EQ(GetSubrecord(s, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.e[0], 400.0);
  ASSERT_EQ(GetSubrecord(piece, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.s[0], 400.0);
  EXPECT_EQ(line.e[0], 1000.0);
  BidxRecord pb{};
  ASSERT_EQ(GetSubrecord(piece, kKindBidx, 1, &pb), 0);
  EXPECT_EQ(pb.ino[3], RouteSplitWiringId(b));
  MkanRecord m{};
  ASSERT_EQ(GetSubrecord(b, kKindEkan, 1, &m), 0);
  EXPECT_EQ(m.kanidx, RouteSplitWiringId(piece)) << "the end node names the new piece";
  Index* node = nullptr;
  for (Index* n = nodes_; n != nullptr; n = n->next) {
    if (RouteSplitWiringId(n) == pb.ino[2]) node = n;
  }
  ASSERT_NE(node, nullptr) << "the new node is in the node chain";
  ASSERT_EQ(GetSubrecord(node, kKindMkan, 1, &m), 0);
  EXPECT_EQ(m.kanidx, RouteSplitWiringId(piece));

  // The labels carry the conversion's text for the pieces.
  std::string want;
  // The expected text is built from the piece after the cut, so the check holds whatever wording
  // the builder uses.
  ASSERT_EQ(BuildCalcResultText(piece, &want, -1, nullptr), 0);
  ASSERT_FALSE(want.empty());
  // Twice the length is enough: a half-width katakana is one byte in Shift-JIS and two in EUC. The
  // extra byte is for the terminator.
  std::string euc(want.size() * 2 + 1, '\0');
  SjisToEucString(want.c_str(), euc.data());
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(piece, kKindPtext, 1, &data), 0);
  EXPECT_STREQ(static_cast<PText*>(data)->text, euc.c_str());
  ASSERT_EQ(GetSubrecordData(s, kKindPtext, 1, &data), 0);
  EXPECT_STRNE(static_cast<PText*>(data)->text, "old");
}

TEST_F(RouteSplitWiringTest, AirflowOfADuctRoute) {
  SetIniDouble("DCkijun", 1);
  SetIniDouble("DCfuusoku", 10);
  // The two Node calls may run in either order, so the order within nodes_ is open; nothing here
  // depends on it.
  Index* duct = Route(Node(0), Node(1000), kRouteSplitWiringRoundDuct, 200);
  ASSERT_EQ(CalcRouteAirflow(duct), 0);
  DfuuryouRecord air{};
  ASSERT_EQ(GetSubrecord(duct, kKindDfuuryou, 1, &air), 0);
  // With diameter 200 mm and 10 m/s, the area 0.0314159 m2 times 10 times 3600 gives 1130.97 m3/h.
  // The record holds 1130, not the 1131 that rounding to the nearest whole number would give.
  EXPECT_EQ(air.fuuryou, 1130.0);
  Index* pipe = Route(Node(0), Node(1000), kRouteSplitWiringPipe, 50);
  // A pipe is no error: the call returns 0 and adds no record.
  ASSERT_EQ(CalcRouteAirflow(pipe), 0);
  EXPECT_EQ(CountSubrecords(pipe, kKindDfuuryou), 0);
}

}  // namespace
