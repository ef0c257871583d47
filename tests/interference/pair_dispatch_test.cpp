// The primitive-pair dispatch: the row table, the meet/apart answer, the
// wire flag, and that a pair gives the same answer in both orders because
// exactly one row decides it.
#include "interference/pair_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// Target first, the reverse of PointToArray's order. The target must have room for three doubles.
void Set(double v[3], const Point3d& p) { PointToArray(p, v); }

PPoint MakePoint(const Point3d& p) {
  PPoint pt{};
  Set(pt.p, p);
  return pt;
}

// Compares function addresses, so a kind that is wired to another kind's row fails even if both
// rows would give the same answers.
TEST(PairDispatchTable, EveryRowKindAndNoOther) {
  const struct {
    int32_t kind;
    PrimitivePairRow row;
  } rows[] = {
      {kKindPpoint, InterferePpoint},
      {kKindPline, InterferePline},
      {kKindPcircle, InterferePcircle},
      {kKindParc, InterfereParc},
      {kKindScircle, InterfereScircle},
      {kKindSarc, InterfereSarc},
      {kKindSrectangle, InterfereSrectangle},
      {kKindSfan, InterfereSfan},
      {kKindSpolygon, InterfereSpolygon},
      {kKindSline2, InterfereSline2},
      {kKindScircle2, InterfereScircle2},
      {kKindSarc2, InterfereSarc2},
      {kKindSrectangle2, InterfereSrectangle2},
      {kKindSfan2, InterfereSfan2},
      {kKindSpolygon2, InterfereSpolygon2},
      {kKindSrectcircle, InterfereSrectcircle},
      {kKindSpolyline, InterfereSpolyline},
      {kKindSrectangle8, InterfereSrectangle8},
      {kKindBrep, InterfereBrep},
  };
  for (const auto& r : rows) EXPECT_EQ(r.row, FindPrimitivePairRow(r.kind)) << r.kind;
  // Kinds without a row must give null, including values far outside the range such as -1 and
  // 100000. The ball is among them although a pair with a ball second can be decided, because the
  // row is chosen by the first operand.
  const int32_t without_row[] = {0,   -1,  121,           kKindPtext,     139, kKindSball, kKindSmesh,
                                 155, 156, kKindPellipse, kKindSellipse2, 183, 185,        100000};
  for (int32_t kind : without_row) {
    EXPECT_EQ(nullptr, FindPrimitivePairRow(kind)) << kind;
  }
}

TEST(PairDispatchEntry, NullOperandsAndKindsWithoutRow) {
  const PPoint p = MakePoint({0, 0, 0});
  Point3d contact{};
  // A missing operand gives -1, the same answer as for a pair that is apart, so a caller cannot
  // tell the two cases from each other.
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPpoint, nullptr, kKindPpoint, &p, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPpoint, &p, kKindPpoint, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPtext, &p, kKindPpoint, &p, &contact, TessellationSettings{}));

  // A ball is decided only as the second operand.
  SBall ball{};
  // Centre at height 3 and radius 3: the ball's surface passes through the origin, where the point
  // p lies, so the pair meets when the ball is second.
  Set(ball.o, {0, 0, 3});
  ball.r = 3;
  EXPECT_EQ(-1, InterferePrimitivePair(kKindSball, &ball, kKindPpoint, &p, &contact, TessellationSettings{}));
  EXPECT_EQ(0, InterferePrimitivePair(kKindPpoint, &p, kKindSball, &ball, &contact, TessellationSettings{}));
}

TEST(PairDispatchEntry, RowCodesBecomeMeetOrMinusOne) {
  const PPoint p = MakePoint({0, 0, 0});
  PCircle circle{};
  circle.r[0] = 5;
  Set(circle.x, {1, 0, 0});
  Set(circle.y, {0, 1, 0});
  Point3d contact{};
  // The row answers 1 (beyond the rim) and -1 (inside it); both are apart.
  const PPoint far = MakePoint({9, 0, 0});
  // The row is called directly first, to show that it gives 1 here; the -1 of the next call is
  // then proven to come from the translation in the entry function.
  ASSERT_EQ(1, InterferePpoint(&far, kKindPcircle, &circle, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPpoint, &far, kKindPcircle, &circle, &contact, TessellationSettings{}));
  ASSERT_EQ(-1, InterferePpoint(&p, kKindPcircle, &circle, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPpoint, &p, kKindPcircle, &circle, &contact, TessellationSettings{}));
  // At distance 5 from the centre, exactly on the rim. Meeting is the one answer that passes
  // through as 0.
  const PPoint rim = MakePoint({0, 5, 0});
  EXPECT_EQ(0, InterferePrimitivePair(kKindPpoint, &rim, kKindPcircle, &circle, &contact, TessellationSettings{}));
  PText text{};
  // The point row answers -2 for a text. The entry function turns this into -1 as well, so its
  // callers see just 0 or -1.
  ASSERT_EQ(-2, InterferePpoint(&p, kKindPtext, &text, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindPpoint, &p, kKindPtext, &text, &contact, TessellationSettings{}));
}

TEST(PairDispatchWire, FlagWordOfEachKind) {
  SCircle disc{};
  SArc arc{};
  SRectangle2 box{};
  SRectangle8 box8{};
  SFan2 fan2{};
  Brep brep{};
  SPolyline line{};
  PLine pline{};
  // Checked before the flags are set below, so the later answers are known to come from the flag
  // and not from the kind.
  EXPECT_FALSE(IsWirePrimitive(kKindScircle, &disc));
  disc.head.sur = kSurHidden;
  arc.sur = kSurHidden;
  box.sur[0] = kSurHidden;
  box8.base.sur[0] = kSurHidden;
  fan2.sur[0] = kSurHidden;
  brep.sur = kSurHidden;
  // An additional bit beside the flag must not disturb the answer.
  line.head.sur = kSurHidden | 0x10;
  pline.sur = kSurHidden;  // a curve has no wire flag
  EXPECT_TRUE(IsWirePrimitive(kKindScircle, &disc));
  // The operand is untyped and the kind decides where the flag word is read. A disc passed as a
  // rectangle works because both sheets keep the word in the same leading part.
  EXPECT_TRUE(IsWirePrimitive(kKindSrectangle, &disc));
  EXPECT_TRUE(IsWirePrimitive(kKindSarc, &arc));
  EXPECT_TRUE(IsWirePrimitive(kKindSrectangle2, &box));
  EXPECT_TRUE(IsWirePrimitive(kKindSrectangle8, &box8));
  EXPECT_TRUE(IsWirePrimitive(kKindSfan2, &fan2));
  EXPECT_TRUE(IsWirePrimitive(kKindBrep, &brep));
  EXPECT_TRUE(IsWirePrimitive(kKindSpolyline, &line));
  EXPECT_FALSE(IsWirePrimitive(kKindPline, &pline));
  EXPECT_FALSE(IsWirePrimitive(kKindScircle, nullptr));
  // Only bit 31 counts: the face bits of the other sides are not the flag.
  box.sur[0] = 0;
  box.sur[1] = kSurHidden;
  EXPECT_FALSE(IsWirePrimitive(kKindSrectangle2, &box));
}

// ---------------------------------------------------------------------------
// Order independence of point pairs: every other row passes its pairs with a
// point on to the point row, so the answer must not change with the order,
// and the contact point stays as the caller preset it.

struct Sample {
  // One primitive with a point for each answer. The text labels failures; the primitive is a
  // pointer into the fixture, so a sample is valid only while its fixture lives.
  const char* what;
  int32_t kind;
  const void* prim;
  Point3d on;   // a point that meets the primitive
  Point3d off;  // one that does not
};

// Builds one primitive for each sampled kind, all close to the origin and with small round sizes
// so that the expected answers can be worked out by hand. The sheets lie in the plane z = 0, and
// the bodies run along world x from 0 to 10.
class PairDispatchPointOrder : public ::testing::Test {
 protected:
  PairDispatchPointOrder() {
    Set(line.s, {0, 0, 0});
    Set(line.e, {10, 0, 0});

    Set(circle.o, {0, 0, 0});
    circle.r[0] = 5;
    Set(circle.x, {1, 0, 0});
    Set(circle.y, {0, 1, 0});

    // A quarter of the radius 5 circle, from 0 to 90 degrees, so it covers the part where x and y
    // are not negative.
    Set(parc.o, {0, 0, 0});
    parc.r[0] = 5;
    Set(parc.x, {1, 0, 0});
    Set(parc.y, {0, 1, 0});
    parc.s = 0;
    parc.e = 90;

    Flat(&disc.o[0], &disc.x[0], &disc.z[0]);
    disc.r[0] = 5;
    Flat(&sarc.o[0], &sarc.x[0], &sarc.z[0]);
    sarc.r[0] = 5;
    sarc.s = 0;
    sarc.e = 90;
    Flat(&rect.o[0], &rect.x[0], &rect.z[0]);
    rect.r[0] = 4;
    rect.r[1] = 2;
    Flat(&fan.o[0], &fan.x[0], &fan.z[0]);
    fan.r[0] = 5;
    fan.s = 0;
    fan.e = 90;
    Flat(&polygon.o[0], &polygon.x[0], &polygon.z[0]);
    polygon.r = 2;
    polygon.n = 6;

    // The two passes give the end sections at x = 0 and x = 10; the samples test the bodies
    // halfway, at x = 5.
    for (int k = 0; k < 2; ++k) {
      const Point3d o{10.0 * k, 0, 0};
      Along(o, &band.s[k].o[0], &band.s[k].x[0], &band.s[k].z[0]);
      band.s[k].w = 2;
      band.l[k] = 1;
      Along(o, &cylinder.s[k].o[0], &cylinder.s[k].x[0], &cylinder.s[k].z[0]);
      cylinder.s[k].r[0] = 2;
      Along(o, &arc2.s[k].o[0], &arc2.s[k].x[0], &arc2.s[k].z[0]);
      arc2.s[k].r[0] = 2;
      arc2.s[k].e = 90;
      Along(o, &fan2.s[k].o[0], &fan2.s[k].x[0], &fan2.s[k].z[0]);
      fan2.s[k].r[0] = 2;
      fan2.s[k].e = 90;
      Along(o, &box.s[k].o[0], &box.s[k].x[0], &box.s[k].z[0]);
      box.s[k].r[0] = 4;
      box.s[k].r[1] = 2;
      Along(o, &prism.s[k].o[0], &prism.s[k].x[0], &prism.s[k].z[0]);
      prism.s[k].r = 2;
      prism.s[k].n = 6;
    }
    cylinder.l = arc2.l = fan2.l = prism.l = 1;
    for (int i = 0; i < 4; ++i) box.l[i] = 1;
    // A copy, so it has to follow the last change to box. Both are then tested with the same two
    // points.
    box8.base = box;
    for (int k = 0; k < 2; ++k) {
      // All eight vectors point along world x, the direction of the body.
      for (int i = 0; i < 4; ++i) Set(box8.v[k][i], {1, 0, 0});
    }

    // A square of side 4 with one corner at the origin.
    const Point3d square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    for (int i = 0; i < 4; ++i) {
      facet_points[i].x = square[i].x;
      facet_points[i].y = square[i].y;
      facet_points[i].z = square[i].z;
    }
    facet.flg = 1;
    facet.cnt = 4;
    // Refers to the fixture's own array and copies nothing, so the array has to live as long as
    // the facet.
    facet.p = facet_points;
  }

  // Centre (0, 0, 0), x along world x, normal world z.
  static void Flat(double* o, double* x, double* z) {
    // Each pointer is the first of three doubles. With the normal along z and the reference along
    // x, angles run from world x toward world y.
    Set(o, {0, 0, 0});
    Set(x, {1, 0, 0});
    Set(z, {0, 0, 1});
  }
  // A section of a body along world x, reference world y.
  static void Along(const Point3d& o, double* c, double* x, double* z) {
    // Angle 0 of a section points along world y, which is why the point (5, 2, 0) lies on the
    // bodies of radius 2.
    Set(c, o);
    Set(x, {0, 1, 0});
    Set(z, {1, 0, 0});
  }

  // The points that miss are chosen to fail for one reason. On the arc, (3, 4, 0) and (-3, 4, 0)
  // both have distance 5, but the second lies at about 127 degrees, outside the 90 degree span. On
  // the hexagon, (0, 1.9, 0) is within the corner distance 2 but beyond the flat side at 2 * cos
  // 30, about 1.73. On the rectangle of sides 4 and 2, x = 3 is beyond the half side 2.
  std::vector<Sample> Samples() const {
    // Bodies are compared by their surface: the cylinder meets a point at distance 2 from its axis
    // and is apart from (5, 0, 0) on the axis. The box likewise meets (5, 2, 1), on an edge at
    // half its sides 4 and 2, and not its middle. The square facet meets (2, 0, 0) on its border
    // but not its centre (2, 2, 0).
    return {
        {"pline", kKindPline, &line, {4, 0, 0}, {4, 1, 0}},
        {"pcircle", kKindPcircle, &circle, {0, 5, 0}, {0, 4, 0}},
        {"parc", kKindParc, &parc, {3, 4, 0}, {-3, 4, 0}},
        {"scircle", kKindScircle, &disc, {1, 1, 0}, {1, 1, 1}},
        {"sarc", kKindSarc, &sarc, {1, 1, 0}, {-1, 1, 0}},
        {"srectangle", kKindSrectangle, &rect, {1, 0.5, 0}, {3, 0, 0}},
        {"sfan", kKindSfan, &fan, {1, 1, 0}, {-1, -1, 0}},
        {"spolygon", kKindSpolygon, &polygon, {0.5, 0.5, 0}, {0, 1.9, 0}},
        {"sline2", kKindSline2, &band, {5, 1, 0}, {5, 0, 0}},
        {"scircle2", kKindScircle2, &cylinder, {5, 0, 2}, {5, 0, 0}},
        {"sarc2", kKindSarc2, &arc2, {5, 2, 0}, {5, 0, 0}},
        {"sfan2", kKindSfan2, &fan2, {5, 2, 0}, {5, 0, 3}},
        {"srectangle2", kKindSrectangle2, &box, {5, 2, 1}, {5, 0, 0}},
        {"spolygon2", kKindSpolygon2, &prism, {5, 2, 0}, {5, 0, 0}},
        {"spolyline", kKindSpolyline, &facet, {2, 0, 0}, {2, 2, 0}},
        {"srectangle8", kKindSrectangle8, &box8, {5, 2, 1}, {5, 0, 0}},
    };
  }

  // The braces zero everything the constructor leaves alone, such as the start angles of arc2 and
  // fan2 and the wire flags. Samples hands out addresses of these members.
  PLine line{};
  PCircle circle{};
  PArc parc{};
  SCircle disc{};
  SArc sarc{};
  SRectangle rect{};
  SFan fan{};
  SPolygon polygon{};
  SLine2 band{};
  SCircle2 cylinder{};
  SArc2 arc2{};
  SFan2 fan2{};
  SRectangle2 box{};
  SPolygon2 prism{};
  SPolylinePoint facet_points[4] = {};
  SPolyline facet{};
  SRectangle8 box8{};
};

TEST_F(PairDispatchPointOrder, SameAnswerBothWaysContactUntouched) {
  for (const Sample& s : Samples()) {
    for (const bool meets : {true, false}) {
      const Point3d q = meets ? s.on : s.off;
      const PPoint p = MakePoint(q);
      // Each order gets a contact point of its own, preset to values that no sample uses, so a
      // write by either call would show.
      Point3d c1{7, 8, 9}, c2{7, 8, 9};
      const int forward = InterferePrimitivePair(kKindPpoint, &p, s.kind, s.prim, &c1, TessellationSettings{});
      const int backward = InterferePrimitivePair(s.kind, s.prim, kKindPpoint, &p, &c2, TessellationSettings{});
      EXPECT_EQ(forward, backward) << s.what << " at " << q;
      // Equality of the two orders alone would also hold if both were wrong, so one of them is
      // compared with the known answer.
      EXPECT_EQ(meets ? 0 : -1, forward) << s.what << " at " << q;
      geomtest::ExpectPointNear({7, 8, 9}, c1);
      geomtest::ExpectPointNear({7, 8, 9}, c2);
    }
  }
}

TEST_F(PairDispatchPointOrder, WireSheetAsFirstOperandIsApartFromEverything) {
  // Sets the flag on this test's own rectangle; the framework builds a new fixture for each test,
  // so the samples above are not affected.
  rect.head.sur = kSurHidden;
  // On the border of the rectangle, at half of its side 4.
  const PPoint edge = MakePoint({2, 0, 0});
  Point3d contact{};
  EXPECT_EQ(0, InterferePrimitivePair(kKindPpoint, &edge, kKindSrectangle, &rect, &contact, TessellationSettings{}));
  // With the flag on the first operand the same pair is apart, so the two orders agree only for
  // sheets without the wire flag.
  EXPECT_EQ(-1, InterferePrimitivePair(kKindSrectangle, &rect, kKindPpoint, &edge, &contact, TessellationSettings{}));
}

}  // namespace
