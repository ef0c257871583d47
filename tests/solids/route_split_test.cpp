// Cutting a route at a point: the two pieces and the node between them,
// every link of the network rewritten (checked from both ends), the
// attributes the pieces share, the fitting's own links, and the
// calculation-result labels that follow the shortened lines.
#include "solids/routes/route_split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "solids/layer_reset.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Both materials are registered in SetUp under 3 but with different class values, 0x1 and 0x100.
// The label test depends on that difference: the pipe is labelled on its first line, the duct on
// its second.
constexpr int kPipe = 701;
constexpr int kRectDuct = 702;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-9) << what;
  EXPECT_NEAR(got[1], want.y, 1e-9) << what;
  EXPECT_NEAR(got[2], want.z, 1e-9) << what;
}

// The label text builder of the tests: a fixed text, or a failure.
std::string g_labelText;
// The text builder is installed as a plain function without a context argument, so its text and
// status travel through these globals. SetUp puts both back before each test.
int g_labelStatus = 0;
// The text is written even when a failure status is returned. The case with "text" and -2
// therefore shows that the status alone is enough to drop a label.
int FixedText(const Index* /*entity*/, char* text, size_t size) {
  std::snprintf(text, size, "%s", g_labelText.c_str());
  return g_labelStatus;
}

// The tests work directly on the entities from Make, without taking copies. Only the outputs of a
// split belong to the test; they go through Keep into made_ and are freed in TearDown.
class RouteSplitTest : public DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();  // the drawing's set-up comes after it
    DrawingFixture::SetUp();
    SetMaterialClass(kPipe, 3, 0x1);
    SetMaterialClass(kRectDuct, 3, 0x100);
    g_labelText = "Q=100";
    g_labelStatus = 0;
    // Something stored, so that new entities can be numbered.
    Make(kClassLine);
    StoreAll();
  }
  void TearDown() override {
    for (Index* e : made_) FreeEntity(e);
    DrawingFixture::TearDown();
    // LabelsWithoutTextGo counts on starting with no text builder, although the test before it
    // installs one and does not take it out itself.
    ResetSolidsLayer();
  }

  // A fitting (branch node, layer 7) at a point.
  Index* Fitting(const Point3d& at) {
    Index* f = Make(kClassBranch);
    // The split takes the layer of both new entities from the fitting it is given, and the first
    // test looks for this 7.
    f->layer = 7;
    PPoint p{};
    PointToArray(at, p.p);
    EXPECT_EQ(AddSubrecords(f, kKindPpoint, {&p}), 0);
    return f;
  }

  // The route from `from` (at its start) to `to`, on the x axis 0..1000,
  // with the attributes a converted pipe carries.
  Index* Route(Index* from, Index* to, int material = kPipe) {
    // Builds both sides of each connection: the route's bidx names the fittings, and the fittings
    // name the route, as mkan where it starts and as ekan where it ends. Either fitting may be
    // null; the label tests use a route without any.
    Index* r = Make(kClassRoute);
    r->layerHigh = 42;  // system number
    PLine line{};
    line.sty = 0x0305;
    line.e[0] = 1000;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    BidxRecord bidx{};
    // The first two entries name no fitting. They hold recognisable values so that a test can see
    // them carried over to the new piece.
    bidx.ino[0] = 11;
    bidx.ino[1] = 12;
    bidx.ino[2] = from != nullptr ? Id(from) : 0;
    bidx.ino[3] = to != nullptr ? Id(to) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jk}), 0);
    // Two records with different content, so that a copy which took only the first, or mixed their
    // order, would be noticed.
    ZflagRecord z1{}, z2{};
    z1.dat[zflag_field::kUsage] = 3;
    z2.dat[0] = 9;
    EXPECT_EQ(AddSubrecords(r, kKindZflag, {&z1, &z2}), 0);
    KsizehiRecord size{};
    size.ksize[0] = 50;
    // The second size decides how far a label stands off the line: half of 60 gives the 30 in the
    // label test.
    size.ksize[1] = 60;
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&size}), 0);
    const int32_t colour = 5;
    EXPECT_EQ(AddSubrecords(r, kKindColor, {&colour}), 0);
    DfuuryouRecord air{};
    air.fuuryou = 1234;
    EXPECT_EQ(AddSubrecords(r, kKindDfuuryou, {&air}), 0);
    // Success is a positive result here, unlike the calls around it, which return 0.
    EXPECT_GT(SetNumberName(r, 1, "north"), 0);
    if (from != nullptr) Link(from, kKindMkan, r);
    if (to != nullptr) Link(to, kKindEkan, r);
    return r;
  }

  static void Link(Index* node, int32_t kind, const Index* route) {
    MkanRecord m{};
    m.kanidx = Id(route);
    m.shinidx[0] = 99;
    ASSERT_EQ(AddSubrecords(node, kind, {&m}), 0);
  }

  static PLine Line(const Index* e) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &line), 0);
    return line;
  }
  static BidxRecord Bidx(const Index* e) {
    BidxRecord b{};
    EXPECT_EQ(GetSubrecord(e, kKindBidx, 1, &b), 0);
    return b;
  }
  // Gives 0 when there is no n-th link of the kind, so a missing link fails the comparison with a
  // real number instead of stopping the test.
  static EntityId LinkOf(const Index* e, int32_t kind, int n = 1) {
    MkanRecord m{};
    if (GetSubrecord(e, kind, n, &m) != 0) return 0;
    return m.kanidx;
  }

  // A label is a ptext together with a number record, and both must go when the label is dropped.
  static void AddLabel(Index* e, const Point3d& at, const char* text) {
    PText label;
    std::memset(&label, 0, sizeof label);
    PointToArray(at, label.p);
    std::string copy = text;
    // The pointer leads to a local string that ends with this function. Tests that read the text
    // later count on AddSubrecords having taken a copy of it.
    label.text = copy.data();
    ASSERT_EQ(AddSubrecords(e, kKindPtext, {&label}), 0);
    const int32_t type = 2;
    ASSERT_EQ(AddSubrecords(e, kKindNumber, {&type}), 0);
  }
  // The record is copied byte by byte, so the text pointer is still the one held by the entity.
  // Read it before the label is refreshed or deleted again.
  static PText Label(Index* e) {
    void* data = nullptr;
    PText label;
    std::memset(&label, 0, sizeof label);
    EXPECT_EQ(GetSubrecordData(e, kKindPtext, 1, &data), 0);
    if (data != nullptr) std::memcpy(&label, data, sizeof label);
    return label;
  }

  // The outputs of a split, freed with the fixture.
  void Keep(Index* e) {
    // Null is accepted, so a test can call this straight after the split, before its own checks;
    // if one of those ends the test early, the outputs are still freed.
    if (e != nullptr) made_.push_back(e);
  }

  std::vector<Index*> made_;
};

// The cut at 400 leaves the new piece with 0..400 and the old route with 400..1000. The fitting at
// the start must therefore change its link to the piece, while the far one goes on naming the old
// route.
TEST_F(RouteSplitTest, AtTheStartFittingTheNewRouteRunsFromTheStartToThePoint) {
  Index* f = Fitting(P(0, 0, 0));
  Index* g = Fitting(P(1000, 0, 0));
  Index* route = Route(f, g);
  Index* piece = nullptr;
  Index* node = nullptr;
  ASSERT_EQ(SplitRouteAtPoint(route, f, P(400, 0, 0), &piece, &node), 0);
  Keep(piece);
  Keep(node);
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(node, nullptr);

  EXPECT_EQ(piece->classNo, kClassRoute);
  EXPECT_EQ(node->classNo, kClassBranch);
  EXPECT_NE(Id(piece), 0u) << "numbered";
  EXPECT_NE(Id(node), 0u) << "numbered";
  EXPECT_EQ(piece->layer & 0xffff, 7) << "the fitting's layer";
  EXPECT_EQ(node->layer & 0xffff, 7);

  ExpectPoint(Line(piece).s, P(0, 0, 0), "new route start");
  ExpectPoint(Line(piece).e, P(400, 0, 0), "new route end");
  ExpectPoint(Line(route).s, P(400, 0, 0), "old route start");
  ExpectPoint(Line(route).e, P(1000, 0, 0), "old route end");
  PPoint at{};
  ASSERT_EQ(GetSubrecord(node, kKindPpoint, 1, &at), 0);
  ExpectPoint(at.p, P(400, 0, 0), "node");

  // Links, both ways round.
  const BidxRecord pb = Bidx(piece), rb = Bidx(route);
  // An entry that names no fitting is copied as it was; only entries 2 and 3 are set for the new
  // ends.
  EXPECT_EQ(pb.ino[0], 11u);
  EXPECT_EQ(pb.ino[2], Id(f));
  EXPECT_EQ(pb.ino[3], Id(node));
  EXPECT_EQ(rb.ino[2], Id(node));
  EXPECT_EQ(rb.ino[3], Id(g));
  EXPECT_EQ(LinkOf(node, kKindMkan), Id(route)) << "the old route starts at the node";
  EXPECT_EQ(LinkOf(node, kKindEkan), Id(piece)) << "the new route ends there";
  EXPECT_EQ(LinkOf(f, kKindMkan), Id(piece)) << "the fitting names the new route";
  EXPECT_EQ(LinkOf(g, kKindEkan), Id(route)) << "the far fitting is untouched";

  // Attributes.
  JktypeRecord jk{};
  ASSERT_EQ(GetSubrecord(piece, kKindJktype, 1, &jk), 0);
  EXPECT_EQ(jk.dat[jktype_field::kMaterial], kPipe);
  EXPECT_EQ(CountSubrecords(piece, kKindZflag), 2);
  EXPECT_EQ(CountSubrecords(node, kKindZflag), 2);
  // The second record is read because it tells the two apart: Route put 9 there.
  ZflagRecord z{};
  ASSERT_EQ(GetSubrecord(piece, kKindZflag, 2, &z), 0);
  EXPECT_EQ(z.dat[0], 9);
  KsizehiRecord size{};
  ASSERT_EQ(GetSubrecord(piece, kKindKsizehi, 1, &size), 0);
  EXPECT_EQ(size.ksize[1], 60.0);
  int32_t colour = 0;
  ASSERT_EQ(GetSubrecord(piece, kKindColor, 1, &colour), 0);
  EXPECT_EQ(colour, 5);
  EXPECT_EQ(Line(piece).sty, 0x0305) << "the line style, not the points";
  DfuuryouRecord air{};
  ASSERT_EQ(GetSubrecord(node, kKindDfuuryou, 1, &air), 0);
  EXPECT_EQ(air.fuuryou, 1234.0);
  EXPECT_EQ(CountSubrecords(piece, kKindNumbername), 1);
  EXPECT_EQ(CountSubrecords(node, kKindNumbername), 1);
  EXPECT_EQ(CountSubrecords(node, kKindKsizehi), 0) << "a node takes no size";
  EXPECT_EQ(piece->layerHigh, 42u);
  EXPECT_EQ(node->layerHigh, 42u);
  // Checked against the value looked up from the material, not against the variant of the old
  // route.
  EXPECT_EQ(piece->variant, GetConveyanceKind(kPipe, 3));
}

// The mirror case: the cut at 700 gives the new piece 700..1000 and the old route 0..700. Now the
// piece starts at the node and the old route ends there, so mkan and ekan change places, and it is
// g that must name the piece.
TEST_F(RouteSplitTest, AtTheEndFittingTheRolesAreExchanged) {
  Index* f = Fitting(P(0, 0, 0));
  Index* g = Fitting(P(1000, 0, 0));
  Index* route = Route(f, g);
  Index* piece = nullptr;
  Index* node = nullptr;
  ASSERT_EQ(SplitRouteAtPoint(route, g, P(700, 0, 0), &piece, &node), 0);
  Keep(piece);
  Keep(node);
  ExpectPoint(Line(piece).s, P(700, 0, 0), "new route start");
  ExpectPoint(Line(piece).e, P(1000, 0, 0), "new route end");
  ExpectPoint(Line(route).s, P(0, 0, 0), "old route start");
  ExpectPoint(Line(route).e, P(700, 0, 0), "old route end");
  const BidxRecord pb = Bidx(piece), rb = Bidx(route);
  EXPECT_EQ(pb.ino[2], Id(node));
  EXPECT_EQ(pb.ino[3], Id(g));
  EXPECT_EQ(rb.ino[2], Id(f));
  EXPECT_EQ(rb.ino[3], Id(node));
  EXPECT_EQ(LinkOf(node, kKindMkan), Id(piece));
  EXPECT_EQ(LinkOf(node, kKindEkan), Id(route));
  EXPECT_EQ(LinkOf(g, kKindEkan), Id(piece));
  EXPECT_EQ(LinkOf(f, kKindMkan), Id(route));
}

TEST_F(RouteSplitTest, RefusedSplitsMakeNothing) {
  Index* f = Fitting(P(0, 0, 0));
  Index* g = Fitting(P(1000, 0, 0));
  Index* stranger = Fitting(P(5, 5, 0));
  Index* route = Route(f, g);
  // Deliberately not null and never followed: the checks below can only pass if the refused call
  // clears both outputs itself.
  Index* piece = reinterpret_cast<Index*>(1);
  Index* node = reinterpret_cast<Index*>(1);
  EXPECT_EQ(SplitRouteAtPoint(route, stranger, P(400, 0, 0), &piece, &node), kSplitFittingNotAtEnd);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(node, nullptr);
  ExpectPoint(Line(route).s, P(0, 0, 0), "untouched");

  // The fitting is named at the start but holds no link to the route.
  Index* unlinked = Fitting(P(0, 0, 0));
  Index* other = Route(unlinked, g);
  // Route made the connection from both sides; deleting the mkan leaves only the route's claim.
  // The fitting then passes the check on the ends and fails later, with the other error code.
  ASSERT_EQ(DeleteSubrecordsOfKind(unlinked, kKindMkan), 0);
  EXPECT_EQ(SplitRouteAtPoint(other, unlinked, P(400, 0, 0), &piece, &node), kSplitNoLinkToRoute);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(node, nullptr);
}

TEST_F(RouteSplitTest, FittingLinksNamingTheRouteAreRewritten) {
  Index* f = Fitting(P(0, 0, 0));
  // No entities stand behind these numbers. The rewriting compares and replaces values in the
  // fitting's records and needs no route to exist.
  const EntityId oldId = 0x4100000000000123ULL, newId = 0x4100000000000456ULL, otherId = 0x4100000000000789ULL;
  MkanRecord m{};
  m.kanidx = otherId;
  ASSERT_EQ(AddSubrecords(f, kKindMkan, {&m}), 0);
  m.kanidx = oldId;
  ASSERT_EQ(AddSubrecords(f, kKindEkan, {&m, &m}), 0);  // two naming it: only the first changes
  JointRecord j1{}, j2{};
  j1.kanidx = oldId;
  j2.kanidx = otherId;
  ASSERT_EQ(AddSubrecords(f, kKindJoint, {&j1, &j2}), 0);
  BuzaiindexRecord b{};
  // The upper half differs from that of oldId on purpose. The low half 0x123 matches and becomes
  // 0x456, while 0x7700 at the top must survive.
  b.indexno = 0x7700000000000123ULL;  // only the low 32 bits are compared and rewritten
  ASSERT_EQ(AddSubrecords(f, kKindBuzaiindex, {&b}), 0);

  ASSERT_EQ(ReplaceRouteLinkId(f, oldId, newId), 0);
  EXPECT_EQ(LinkOf(f, kKindMkan), otherId);
  EXPECT_EQ(LinkOf(f, kKindEkan, 1), newId);
  EXPECT_EQ(LinkOf(f, kKindEkan, 2), oldId);
  ASSERT_EQ(GetSubrecord(f, kKindJoint, 1, &j1), 0);
  ASSERT_EQ(GetSubrecord(f, kKindJoint, 2, &j2), 0);
  EXPECT_EQ(j1.kanidx, newId);
  EXPECT_EQ(j2.kanidx, otherId);
  ASSERT_EQ(GetSubrecord(f, kKindBuzaiindex, 1, &b), 0);
  EXPECT_EQ(b.indexno, 0x7700000000000456ULL);

  // With no link of any kind naming the route, the call reports it instead of passing as done.
  EXPECT_EQ(ReplaceRouteLinkId(f, 0x4100000000000999ULL, newId), kSplitNoLinkToRoute);
}

TEST_F(RouteSplitTest, LabelsFollowTheShortenedLines) {
  SetCalcResultTextBuilder(FixedText);
  Index* f = Fitting(P(0, 0, 0));
  Index* g = Fitting(P(1000, 0, 0));
  Index* route = Route(f, g);
  AddLabel(route, P(500, 10, 0), "old");  // off the line: kept beside it
  Index* piece = nullptr;
  Index* node = nullptr;
  ASSERT_EQ(SplitRouteAtPoint(route, f, P(400, 0, 0), &piece, &node), 0);
  Keep(piece);
  Keep(node);
  // Half the second size (60) beside the line's middle, on the label's side.
  PText label = Label(route);
  // The shortened route runs from 400 to 1000, so its middle is at x = 700. The old label lay at y
  // = 10, on the positive side, and so the new one stands at y = 60 / 2 = 30.
  ExpectPoint(label.p, P(700, 30, 0), "old route label");
  EXPECT_STREQ(label.text, "Q=100");
  label = Label(piece);
  // The piece runs from 0 to 400 with its middle at 200, and its label keeps to the same side.
  ExpectPoint(label.p, P(200, 30, 0), "new route label (copied from the old one's first place)");

  // A label on the line stays on it; a node's stands at its point.
  AddLabel(node, P(0, 0, 0), "n");
  ASSERT_EQ(RefreshCalcResultLabel(node), 0);
  ExpectPoint(Label(node).p, P(400, 0, 0), "node label");
  Index* onLine = Route(nullptr, nullptr);
  // At y = 0 the label lies on the line itself, so it has no side and moves to the middle, x =
  // 500, without the offset of 30.
  AddLabel(onLine, P(100, 0, 0), "x");
  ASSERT_EQ(RefreshCalcResultLabel(onLine), 0);
  ExpectPoint(Label(onLine).p, P(500, 0, 0), "label on the line");

  // A double-line duct is labelled on its second line.
  Index* duct = Route(nullptr, nullptr, kRectDuct);
  // The second line runs at y = 100 from x = 0 to 200, with its middle at (100, 100). The first
  // line has its middle at x = 500, so the result shows which of the two was used.
  PLine second{};
  second.s[1] = second.e[1] = 100;
  second.e[0] = 200;
  ASSERT_EQ(AddSubrecords(duct, kKindPline, {&second}), 0);
  AddLabel(duct, P(0, 100, 0), "d");
  ASSERT_EQ(RefreshCalcResultLabel(duct), 0);
  ExpectPoint(Label(duct).p, P(100, 100, 0), "duct label");
}

// Three situations on one route, in this order: no label, a label without a builder, and a builder
// that yields nothing usable. The last needs the builder installed, so it must come after the
// second.
TEST_F(RouteSplitTest, LabelsWithoutTextGo) {
  Index* route = Route(nullptr, nullptr);
  // No label: nothing changes.
  ASSERT_EQ(RefreshCalcResultLabel(route), 0);
  EXPECT_EQ(CountSubrecords(route, kKindPtext), 0);

  // Without a text builder the label keeps its text and moves.
  AddLabel(route, P(0, 0, 0), "kept");
  const double loc[3] = {1, 2, 3};
  ASSERT_EQ(AddSubrecords(route, kKindLoc, {loc}), 0);
  ASSERT_EQ(RefreshCalcResultLabel(route), 0);
  EXPECT_STREQ(Label(route).text, "kept");
  ExpectPoint(Label(route).p, P(500, 0, 0), "moved");

  struct Case {
    const char* text;
    int status;
  };
  // An empty text with a good status and a text with a bad status must end alike: the refresh
  // returns 0 and the label is gone with its number and loc records.
  for (const Case& c : {Case{"", 0}, Case{"text", -2}}) {
    SetCalcResultTextBuilder(FixedText);
    g_labelText = c.text;
    g_labelStatus = c.status;
    // The first pass still finds the label "kept"; the second needs a new one, because the first
    // has removed it.
    if (CountSubrecords(route, kKindPtext) == 0) AddLabel(route, P(0, 0, 0), "again");
    // Makes sure there is a loc record to remove in each pass; otherwise the count of 0 below
    // would prove nothing.
    if (CountSubrecords(route, kKindLoc) == 0) {
      ASSERT_EQ(AddSubrecords(route, kKindLoc, {loc}), 0);
    }
    ASSERT_EQ(RefreshCalcResultLabel(route), 0) << c.status;
    EXPECT_EQ(CountSubrecords(route, kKindPtext), 0) << c.status;
    EXPECT_EQ(CountSubrecords(route, kKindNumber), 0) << c.status;
    EXPECT_EQ(CountSubrecords(route, kKindLoc), 0) << c.status;
  }
}

}  // namespace
