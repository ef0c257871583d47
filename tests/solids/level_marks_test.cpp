// Level mark texts: the flat-side and value texts (words, blank rule,
// upright angle, entity header, numbering, chain order) and the flat-side
// mark of a fitting built in a local frame, checked against points
// computed by hand through the frame.
#include "solids/fittings/level_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/vector.h"
#include "parts/entity_helpers.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

class LevelMarksTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    source_ = Make(kClassDuct);
    source_->layer = 37;
    StoreAll();  // new entities need a non-empty store
  }

  // The text record of a mark entity; its text as UTF-8.
  static PText TextOf(const Index* e, std::string* utf8) {
    PText record{};
    EXPECT_EQ(GetSubrecord(e, kKindPtext, 1, &record), 0);
    if (record.text != nullptr) {
      *utf8 = EucToUtf8(record.text);
      DbFree(record.text);
      record.text = nullptr;
    }
    return record;
  }

  static void ExpectMarkHeader(const Index* e, int32_t layer) {
    int32_t classNo = 0, got = 0, mode = 0, modeNo = 0;
    GetEntityClass(e, &classNo);
    GetEntityLayer(e, &got);
    GetEntityMode(e, &mode, &modeNo);
    EXPECT_EQ(classNo, 56);
    EXPECT_EQ(got, layer);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeNo, 21);
    EXPECT_EQ(CountSubrecords(e, 0), 1);  // exactly one `ptext`
  }

  Index* source_ = nullptr;
};

TEST_F(LevelMarksTest, FlatMarkTextsCarryTheirWordAndHeader) {
  struct Case {
    int selector;
    const char* word;
  };
  for (const Case& c : {Case{kFlatMarkTop, "天平"}, Case{kFlatMarkBottom, "地平"}}) {
    Index* e = CreateFlatMarkText(c.selector, {10, 20, 30}, 45.0, source_);
    ASSERT_NE(e, nullptr) << c.word;
    ExpectMarkHeader(e, 37);
    std::string text;
    const PText r = TextOf(e, &text);
    EXPECT_EQ(text, c.word);
    EXPECT_EQ(r.sty, MakeStyleCode(3, "solid"));
    EXPECT_EQ(r.dec.flags, 1u);
    EXPECT_EQ(r.p[0], 10.0);
    EXPECT_EQ(r.p[1], 20.0);
    EXPECT_EQ(r.p[2], 30.0);
    EXPECT_EQ(r.a, 45.0);
    EXPECT_NE(GetEntityNumber(*e), 0u);
    FreeEntity(e);
  }
}

TEST_F(LevelMarksTest, FlatMarkSelectorsBeyondTheTwoWordsMakeNothing) {
  for (int selector : {-1, 2, 3}) EXPECT_EQ(CreateFlatMarkText(selector, {0, 0, 0}, 0.0, source_), nullptr);
  EXPECT_EQ(CreateFlatMarkText(kFlatMarkTop, {0, 0, 0}, 0.0, nullptr), nullptr);  // no layer to take
}

TEST_F(LevelMarksTest, FlatMarkAngleNeverReadsUpsideDown) {
  struct Case {
    double given;
    double stored;
  };
  for (const Case& c : {Case{0.0, 0.0}, Case{90.0, 90.0}, Case{90.1, 90.1}, Case{90.2, 270.2}, Case{180.0, 0.0},
                        Case{270.1, 90.1}, Case{270.2, 270.2}}) {
    Index* e = CreateFlatMarkTextUnnumbered(kFlatMarkBottom, {0, 0, 0}, c.given, source_);
    ASSERT_NE(e, nullptr);
    std::string text;
    EXPECT_NEAR(TextOf(e, &text).a, c.stored, 1e-9) << "given " << c.given;
    EXPECT_EQ(GetEntityNumber(*e), 0u);  // the unnumbered member
    FreeEntity(e);
  }
}

TEST_F(LevelMarksTest, ValueTextWordBlankAndNumber) {
  struct Case {
    int drop;
    double value;
    double space;  // "Djyoutaispace"; NAN: not defined
    const char* text;
  };
  const Case cases[] = {
      {1, 150.0, NAN, "DN 150"}, {1, 150.0, 1.0, "DN150"}, {1, 150.0, 0.0, "DN 150"},
      {0, 12.5, NAN, "UP 12.5"}, {5, 0.25, 2.0, "DN0.25"},
  };
  for (const Case& c : cases) {
    ResetSolidsLayer();
    if (!std::isnan(c.space)) SetIniDouble("Djyoutaispace", c.space);
    char text[kLevelValueTextSize];
    ASSERT_EQ(FormatLevelValueText(c.drop, c.value, text), 0);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(LevelMarksTest, ValueTextFollowsTheMarkLinesAndNumbersThemAll) {
  Index* lines = nullptr;
  Index* a = nullptr;
  Index* b = nullptr;
  ASSERT_EQ(CreateLineEntity({0, 0, 0}, {1, 0, 0}, 0, 0, 1, 21, &a), 0);
  ASSERT_EQ(CreateLineEntity({1, 0, 0}, {2, 0, 0}, 0, 0, 1, 21, &b), 0);
  LinkEntityChain(&lines, b);
  LinkEntityChain(&lines, a);

  Index* mark = CreateLevelValueText(lines, 0, 123.0, 9, 150.0, {5, 6, 7});
  ASSERT_NE(mark, nullptr);
  std::vector<Index*> order;
  for (Index* e = mark; e != nullptr; e = e->next) order.push_back(e);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[1], b);
  for (Index* e : order) EXPECT_NE(GetEntityNumber(*e), 0u);
  ExpectMarkHeader(order[2], 9);
  std::string text;
  const PText r = TextOf(order[2], &text);
  EXPECT_EQ(text, "UP 150");
  EXPECT_EQ(r.a, 123.0);  // stored as given, even inside the turning band
  EXPECT_EQ(r.p[2], 7.0);
  FreeEntityChain(mark);
}

TEST_F(LevelMarksTest, ValueTextWithoutLinesIsTheTextAlone) {
  Index* mark = CreateLevelValueTextUnnumbered(nullptr, 1, 0.0, 4, 12.5, {0, 0, 0});
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->next, nullptr);
  EXPECT_EQ(GetEntityNumber(*mark), 0u);
  std::string text;
  TextOf(mark, &text);
  EXPECT_EQ(text, "DN 12.5");
  FreeEntityChain(mark);
}

TEST_F(LevelMarksTest, EndHeightMustRiseByAtLeastATenth) {
  struct Case {
    Point3d second, first;
    double height;
    int want;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 300.0, 0},   // height straight up
      {{1, 0, 0}, {0, 0, 1}, 300.0, -1},  // height lies flat
      {{1, 0, 0}, {0, 1, 0}, 0.1, 0},     // a rise of exactly 0.1
      {{1, 0, 0}, {0, 1, 0}, 0.09, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckEndHeightVertical({0, 0, 5}, c.second, c.first, c.height), c.want) << c.height;
}

TEST_F(LevelMarksTest, Srectangle8CentreAndFirstAxisAngle) {
  SRectangle8 r{};
  PointToArray({0, 0, 0}, r.base.s[0].o);
  PointToArray({100, 40, 10}, r.base.s[1].o);
  PointToArray({0, -1, 0}, r.base.s[0].z);
  double angle = -1;
  Point3d centre{};
  EXPECT_EQ(Srectangle8CentreAndAngle(r, &angle, &centre), 0);
  EXPECT_NEAR(angle, 270.0, 1e-6);  // degrees of the kernel's pi
  EXPECT_NEAR(centre.x, 50.0, 1e-12);
  EXPECT_NEAR(centre.y, 20.0, 1e-12);
  EXPECT_NEAR(centre.z, 5.0, 1e-12);
}

// A fitting built in a local frame: local x is world y, local y is world -x,
// and the local origin lies at world (1000, 2000, 3000).
class SectionFlatMarkTest : public LevelMarksTest {
 protected:
  void SetUp() override {
    LevelMarksTest::SetUp();
    MatrixIdentity(&toWorld_);
    toWorld_.m[0][0] = 0;
    toWorld_.m[0][1] = 1;
    toWorld_.m[1][0] = -1;
    toWorld_.m[1][1] = 0;
    toWorld_.m[3][0] = 1000;
    toWorld_.m[3][1] = 2000;
    toWorld_.m[3][2] = 3000;
    toLocal_ = UnitMatrix;
    toLocal_.m[0][1] = -1;
    toLocal_.m[0][0] = 0;
    toLocal_.m[1][0] = 1;
    toLocal_.m[1][1] = 0;
    toLocal_.m[3][0] = -2000;
    toLocal_.m[3][1] = 1000;
    toLocal_.m[3][2] = -3000;
    sections_ = Make(kClassDuct);
    sections_->layer = 12;
  }

  // A local end rectangle: centre, width axis U, travel V and the sizes.
  static SRectangle End(const Point3d& o, const Point3d& u, const Point3d& v, double width, double height) {
    SRectangle e{};
    PointToArray(o, e.o);
    PointToArray(u, e.x);
    PointToArray(v, e.z);
    e.r[0] = width;
    e.r[1] = height;
    return e;
  }

  // The text's insertion point, brought back to world.
  Point3d WorldPoint(const Index* text) {
    std::string word;
    const PText r = TextOf(text, &word);
    Point3d p = PointFromArray(r.p);
    TransformPoint(p, toWorld_, &p);
    return p;
  }

  Matrix4d toWorld_{};
  Matrix4d toLocal_{};
  Index* sections_ = nullptr;
};

TEST_F(SectionFlatMarkTest, BendSectionGetsTopFlatAtItsWorldPosition) {
  // A right-angled bend in local x-y from a 400-high end to a 300-high end
  // whose tops are both at z 1200 (bottoms 800 and 900).
  SRectangle2 bend{};
  bend.s[0] = End({0, 0, 1000}, {0, 1, 0}, {1, 0, 0}, 500, 400);
  bend.s[1] = End({500, 500, 1050}, {-1, 0, 0}, {0, 1, 0}, 500, 300);
  bend.l[0] = bend.l[2] = 4;  // arc sides
  // A first, level section that must not be the one examined.
  SRectangle2 level = bend;
  level.s[1].r[1] = 400;
  level.s[1].o[2] = 1000;
  ASSERT_EQ(AddSubrecords(sections_, kKindSrectangle2, {&level, &bend}), 0);

  Index* text = PlaceSectionFlatMark(kKindSrectangle2, toLocal_, toWorld_, sections_);
  ASSERT_NE(text, nullptr);
  std::string word;
  TextOf(text, &word);
  EXPECT_EQ(word, "天平");
  int32_t layer = 0;
  GetEntityLayer(text, &layer);
  EXPECT_EQ(layer, 12);
  // World: ends at (1000, 2000) and (500, 2500); their axes meet at
  // (1000, 2500); the middle of the centres is (750, 2250, 4025); half-way
  // to the corner: (875, 2375).
  const Point3d p = WorldPoint(text);
  EXPECT_NEAR(p.x, 875.0, 1e-6);
  EXPECT_NEAR(p.y, 2375.0, 1e-6);
  EXPECT_NEAR(p.z, 4025.0, 1e-6);
  FreeEntityChain(text);
}

TEST_F(SectionFlatMarkTest, Srectangle8SectionGetsBottomFlatAlongItsAxis) {
  SRectangle8 body{};
  body.base.s[0] = End({0, 0, 1000}, {0, 1, 0}, {1, 0, 0}, 500, 400);
  body.base.s[1] = End({800, 0, 950}, {0, 1, 0}, {1, 0, 0}, 500, 300);  // bottoms both at 800
  ASSERT_EQ(AddSubrecords(sections_, kKindSrectangle8, {&body}), 0);

  Index* text = PlaceSectionFlatMark(kKindSrectangle8, toLocal_, toWorld_, sections_);
  ASSERT_NE(text, nullptr);
  std::string word;
  EXPECT_NEAR(TextOf(text, &word).a, 90.0, 1e-6);  // world direction of the first end's axis
  EXPECT_EQ(word, "地平");
  // World: centres (1000, 2000, 4000) and (1000, 2800, 3950); the middle.
  const Point3d p = WorldPoint(text);
  EXPECT_NEAR(p.x, 1000.0, 1e-6);
  EXPECT_NEAR(p.y, 2400.0, 1e-6);
  EXPECT_NEAR(p.z, 3975.0, 1e-6);
  FreeEntityChain(text);
}

TEST_F(SectionFlatMarkTest, NoMarkCases) {
  SRectangle2 flat{};  // height lying flat at the first end
  flat.s[0] = End({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 500, 400);
  flat.s[1] = End({500, 500, 0}, {-1, 0, 0}, {0, 1, 0}, 500, 300);
  Index* other = Make(kClassDuct);
  ASSERT_EQ(AddSubrecords(other, kKindSrectangle2, {&flat}), 0);
  EXPECT_EQ(PlaceSectionFlatMark(kKindSrectangle2, toLocal_, toWorld_, other), nullptr);

  SRectangle2 same{};  // both levels flat: code 2
  same.s[0] = End({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 500, 400);
  same.s[1] = End({500, 500, 0}, {-1, 0, 0}, {0, 1, 0}, 500, 400);
  ASSERT_EQ(AddSubrecords(sections_, kKindSrectangle2, {&same}), 0);
  EXPECT_EQ(PlaceSectionFlatMark(kKindSrectangle2, toLocal_, toWorld_, sections_), nullptr);

  EXPECT_EQ(PlaceSectionFlatMark(kKindSrectangle8, toLocal_, toWorld_, sections_), nullptr);  // none of the kind
  EXPECT_EQ(PlaceSectionFlatMark(kKindScircle2, toLocal_, toWorld_, sections_), nullptr);
}

}  // namespace
