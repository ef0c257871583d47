// Labels of part heads: the leader label of valves and sleeves (its offset,
// its line, the text chosen by kind record and gas group, the sleeve's
// anchor on its end face), the flat or upright labels of equipment parts by
// their body against the view height, the fallback to the head's point for
// a body without primitives, the body measures, and the whole step: which
// heads the label kind table selects, their links and the remake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/kosho_label_converter.h"
#include "convert/kosho_part_labels.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/drawing_tables.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds part heads and bodies as entity chains and checks the text and line entities that
// KoshoLabelConverter makes from them. In the usual path a head and a body with primitive
// subrecords go through StoreWithBody, which numbers and links the chain before storing it; then
// one labeller runs on a copy through Label, or Convert runs over the whole store. A labeller
// hands back a chain that the test reads with TextOf and must free, while Convert leaves its
// labels in the store, where Labels counts them. The layer groups and the shading settings in db_
// steer the text and the placement, so they are set before the labeller runs.
constexpr int kLabelLayer = 102;
constexpr int kGasLayer = 1000;
constexpr double kStep = 250.0 / 1.7320508075688772;  // 250 along each axis of (1,1,1)/sqrt(3)

// The result points into the entity's own subrecord, so it may be read only until the chain is
// freed. It is null when the entity has fewer than n texts.
const PText* TextOf(const Index* entity, int n = 1) {
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kKindPtext, n);
  return node != nullptr ? static_cast<const PText*>(node->data) : nullptr;
}

// The axes are copied as given, without normalising, so callers pass unit vectors at right angles.
// For a round section r0 is the radius and r1 stays 0; for a rectangle r0 and r1 are full side
// lengths, so a height of 300 reaches 150 to either side of the centre.
SCircle Section(const Point3d& o, const Point3d& x, const Point3d& z, double r0, double r1 = 0) {
  SCircle s{};
  s.o[0] = o.x, s.o[1] = o.y, s.o[2] = o.z;
  s.x[0] = x.x, s.x[1] = x.y, s.x[2] = x.z;
  s.z[0] = z.x, s.z[1] = z.y, s.z[2] = z.z;
  s.r[0] = r0;
  s.r[1] = r1;
  return s;
}

// A box along +x from `from`, `length` long, width along y, height along z.
SRectangle2 Box(const Point3d& from, double length, double width, double height) {
  // Both end faces share one set of axes: the section's x axis is +y and its normal is +x, which
  // leaves +z for the height. `from` is therefore the centre of the first face, not a corner.
  SRectangle2 box{};
  box.s[0] = Section(from, {0, 1, 0}, {1, 0, 0}, width, height);
  box.s[1] = Section({from.x + length, from.y, from.z}, {0, 1, 0}, {1, 0, 0}, width, height);
  return box;
}

class PartHeadLabelsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    db_.Tables().AddLayerGroup(Jp("基本"));  // group 0, which every layer starts in
    // Must come after the basic group. Added first, it would become group 0, and every layer not
    // assigned elsewhere would count as a gas layer.
    gasGroup_ = db_.Tables().AddLayerGroup(Jp("ガス配管"));
    db_.Tables().SetLayerGroupIndex(kGasLayer, gasGroup_);
    // A second layer in the same group, so that the valve cases can tell the effect of the layer
    // from that of the group.
    db_.Tables().SetLayerGroupIndex(kGasLayer + 25, gasGroup_);
  }

  // A head of the variant with its names (UTF-8, stored as EUC-JP) and point.
  static Index* Head(int variant, const std::vector<std::string>& names, const Point3d& p, int layer = 10) {
    Index* head = nullptr;
    // EXPECT is used instead of ASSERT throughout these helpers because a fatal assertion can only
    // return from a void function.
    EXPECT_EQ(CreateEntity(kClassPartHead, layer, 1, 1, &head), 0);
    head->variant = static_cast<uint16_t>(variant);
    // Each name becomes a subrecord of its own, in list order. The order matters, since the
    // equipment label shows the first name. The converted string is a temporary that lives until
    // the call ends.
    for (const std::string& name : names) EXPECT_EQ(AddSubrecords(head, kKindName, {Utf8ToEuc(name).c_str()}), 0);
    PPoint point{};
    point.p[0] = p.x, point.p[1] = p.y, point.p[2] = p.z;
    EXPECT_EQ(AddSubrecords(head, kKindPpoint, {&point}), 0);
    return head;
  }

  // Stores the head with its body (class 59) as one group; the head's id.
  static EntityId StoreWithBody(Index* head, Index* body) {
    // The two entities are joined first because numbering, group links and storing are given only
    // the head and must reach the body through the chain.
    head->next = body;
    body->prev = head;
    EXPECT_EQ(AssignEntityNumbers(head), 0);
    EXPECT_EQ(SetGroupLinks(head), 0);
    // Read before the chain goes to the store; after AddEntityChain the head pointer is neither
    // used nor freed here, and callers go on with the id alone.
    const EntityId id = EntityIdOf(*head);
    EXPECT_EQ(AddEntityChain(head), 0);
    return id;
  }
  // The body starts without primitives. Tests add geometry before StoreWithBody, or leave it empty
  // to reach the fallback to the head's point.
  static Index* Body() {
    Index* body = nullptr;
    EXPECT_EQ(CreateEntity(kClassPart, 10, 1, 1, &body), 0);
    return body;
  }
  // Copies the head's whole group and looks for the entity of the part class, since the store is
  // addressed by id and the body's pointer was given away when it was stored. Returns 0 if the
  // group holds no body.
  static EntityId BodyOf(EntityId head) {
    Index* group = nullptr;
    EXPECT_EQ(CopyEntityGroup(head, &group), 0);
    EntityId body = 0;
    for (Index* e = group; e; e = e->next) {
      if (e->classNo == kClassPart) body = EntityIdOf(*e);
    }
    FreeEntityChain(group);
    return body;
  }

  // The labeller of the stored head run on a copy, as the step runs it.
  template <typename Labeller>
  int Label(EntityId head, Labeller labeller, Index** chain) {
    // The labeller sees a private copy that is freed before the caller reads the result, so the
    // returned chain must hold its own text and not point into the head.
    Index* copy = nullptr;
    EXPECT_EQ(CopyEntityByNumber(head, &copy), 0);
    const int status = labeller(copy, chain);
    FreeEntity(copy);
    return status;
  }

  int gasGroup_ = 0;
};

TEST_F(PartHeadLabelsTest, LeaderLabelsStandUpAndToTheRightOfTheirAnchor) {
  for (const double length : {250.0, 0.0}) {
    SCOPED_TRACE(length);
    KoshoLabelConverter converter(&db_, 0);
    PText text{};
    std::string name = Utf8ToEuc("弁");
    // The record only borrows this buffer, so `name` has to outlive the AddLeaderLabel call.
    text.text = name.data();
    Index* chain = nullptr;
    ASSERT_EQ(converter.AddLeaderLabel(&text, Point3d{100, 200, 300}, length, &chain), 0);
    // The length is spread evenly over the three axes: 250 / 1.732 is about 144.34, which puts the
    // text at (244.34, 344.34, 444.34). With length 0 it stays at the anchor (100, 200, 300).
    const double step = length / std::sqrt(3.0);
    Index* label = chain;
    if (length != 0) {
      ASSERT_NE(chain, nullptr);
      ASSERT_EQ(chain->classNo, kClassLine) << "the leader line comes first";
      PLine line;
      ASSERT_EQ(GetSubrecord(chain, kKindPline, 1, &line), 0);
      EXPECT_EQ(line.s[0], 100);
      EXPECT_EQ(line.s[2], 300);
      EXPECT_DOUBLE_EQ(line.e[0], 100 + step);
      EXPECT_DOUBLE_EQ(line.e[1], 200 + step);
      EXPECT_DOUBLE_EQ(line.e[2], 300 + step);
      EXPECT_NEAR(std::sqrt(3.0) * step, 250, 1e-9);
      // With a leader line the text is the second entity of the chain; without one it is the
      // first, and the checks below serve both.
      label = chain->next;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->classNo, 56);
    EXPECT_EQ(label->next, nullptr) << (length == 0 ? "length 0 draws no line" : "");
    const PText* record = TextOf(label);
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->p[0], 100 + step);
    EXPECT_DOUBLE_EQ(record->p[2], 300 + step);
    // Bit 29 is set and all bits above it are clear; the lower bits are not checked.
    EXPECT_EQ(record->dec.flags >> 29, 1u);
    EXPECT_EQ(record->angle_mode, 0);
    EXPECT_EQ(record->dec.p, 0);
    EXPECT_EQ(EucToUtf8(record->text), "弁");
    FreeEntityChain(chain);
  }
}

TEST_F(PartHeadLabelsTest, ValveLabelsTakeTheKindNameOrByGasGroupTheNameOrDisplayName) {
  struct Case {
    const char* name;
    bool kindRecord;
    int layer;
    const char* expected;
  } const cases[] = {
      {"kind record in a gas group", true, kGasLayer, "表示"},
      {"gas group, layer 1000", false, kGasLayer, "表示"},
      {"gas group, layer 1025", false, kGasLayer + 25, "名前"},
      {"no gas group", false, 10, "名前"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* head = Head(28, {"名前"}, {0, 0, 0}, c.layer);
    if (c.kindRecord) {
      // The kind record carries the text to show, while the head's plain name differs from it, so
      // the result tells which source was read.
      ASSERT_EQ(PackEntityKind(head, Utf8ToEuc("表示").c_str(), "V1", kEntityKindConveyance, 0, 0), 0);
    } else {
      // Every case without a kind record has both a name and a display name, so the layer alone
      // decides: 1000 gives the display name, while 1025 in the same group and 10 outside it give
      // the name.
      ASSERT_EQ(AddSubrecords(head, kKindDispName, {Utf8ToEuc("表示").c_str()}), 0);
    }
    KoshoLabelConverter converter(&db_, 0);
    Index* chain = nullptr;
    ASSERT_EQ(converter.LabelValveHead(head, &chain), 0);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);
    EXPECT_EQ(EucToUtf8(TextOf(chain->next)->text), c.expected);
    FreeEntityChain(chain);
    FreeEntity(head);
  }
  // Without a point there is no label.
  Index* head = Head(28, {"名前"}, {0, 0, 0});
  // The point is the anchor of the leader. Without it the call must fail and leave the chain null,
  // so there is nothing to free but the head.
  ASSERT_EQ(DeleteSubrecordsOfKind(head, kKindPpoint), 0);
  KoshoLabelConverter converter(&db_, 0);
  Index* chain = nullptr;
  EXPECT_NE(converter.LabelValveHead(head, &chain), 0);
  EXPECT_EQ(chain, nullptr);
  FreeEntity(head);
}

TEST_F(PartHeadLabelsTest, SleeveLabelsAnchorOnTheFartherEndFace) {
  // 50 * cos 45° is about 35.36, so the round sleeve is anchored at (200, 35.36, 35.36).
  const double c45 = 50 * std::cos(M_PI / 4);
  struct Case {
    const char* name;
    bool round;
    Point3d anchor;
  } const cases[] = {
      // Along x from 0 to 200, radius 50, circle axes y and z: the point at
      // 45 degrees of the end at x 200.
      {"round along x", true, {200, c45, c45}},
      // A 100 x 60 rectangle section along x: the corner further along y.
      {"rectangular along x", false, {200, 50, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* body = Body();
    if (c.round) {
      SCircle2 cylinder{};
      cylinder.s[0] = Section({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 50);
      cylinder.s[1] = Section({200, 0, 0}, {0, 1, 0}, {1, 0, 0}, 50);
      ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&cylinder}), 0);
    } else {
      const SRectangle2 box = Box({0, 0, 0}, 200, 100, 60);
      ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box}), 0);
    }
    // The head's point at x 100 lies midway between the ends at 0 and 200. The anchor must
    // therefore come from the body's end face and not from the head's point.
    const EntityId head = StoreWithBody(Head(41, {"SL-1"}, {100, 0, 0}), body);
    KoshoLabelConverter converter(&db_, 0);
    Index* chain = nullptr;
    ASSERT_EQ(Label(
                  head, [&](Index* h, Index** out) { return converter.LabelSleeveHead(h, out); }, &chain),
              0);
    ASSERT_NE(chain, nullptr);
    PLine line;
    ASSERT_EQ(GetSubrecord(chain, kKindPline, 1, &line), 0);
    EXPECT_NEAR(line.s[0], c.anchor.x, 1e-6);
    EXPECT_NEAR(line.s[1], c.anchor.y, 1e-6);
    EXPECT_NEAR(line.s[2], c.anchor.z, 1e-6);
    const PText* text = TextOf(chain->next);
    // The text sits one step beyond the anchor on each axis, here at x 200 + 144.34 = 344.34.
    EXPECT_NEAR(text->p[0], c.anchor.x + kStep, 1e-6);
    EXPECT_EQ(EucToUtf8(text->text), "SL-1");
    FreeEntityChain(chain);
  }
}

TEST_F(PartHeadLabelsTest, EquipmentLabelsLieOnTopUnderneathOrStandOnBothSides) {
  // A box from x 0 to 1000 at height 1000, 400 wide (y), 300 high (z): top
  // 1150, bottom 850, centre (500, 0, 1000).
  struct Case {
    // p1, x1 and y1 are the position and the two text axes of the first label. p2 and x2 count
    // only where two texts are expected.
    const char* name;
    double viewHeight;
    int texts;
    Point3d p1, x1, y1;
    Point3d p2, x2;
  } const cases[] = {
      {"below the view height", 100000, 1, {500, 0, 1150}, {1, 0, 0}, {0, 1, 0}, {}, {}},
      {"above the view height", 800, 1, {500, 0, 850}, {1, 0, 0}, {0, -1, 0}, {}, {}},
      {"across the view height", 1000, 2, {500, -200, 1000}, {1, 0, 0}, {0, 0, 1}, {500, 200, 1000}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box spans heights 850 to 1150. At 100000 it lies wholly below the view height and the
    // text goes on top, facing up. At 800 it lies wholly above, so the text goes underneath with
    // its y axis reversed, which turns it to face down. At 1000 the height cuts the box, and a
    // text stands on each side, at y -200 and 200.
    db_.Shading().settings.maxViewHeight = c.viewHeight;
    Index* body = Body();
    const SRectangle2 box = Box({0, 0, 1000}, 1000, 400, 300);
    ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box}), 0);
    const EntityId head = StoreWithBody(Head(26, {"AHU-1", "AHU"}, {0, 0, 1000}), body);
    KoshoLabelConverter converter(&db_, 0);
    Index* chain = nullptr;
    ASSERT_EQ(Label(
                  head, [&](Index* h, Index** out) { return converter.LabelPartHead(h, out); }, &chain),
              0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    // Two upright texts are two subrecords of one entity, which is why the chain has no second
    // entity even in that case.
    ASSERT_EQ(CountSubrecords(chain, kKindPtext), c.texts);
    const PText* first = TextOf(chain);
    EXPECT_EQ(EucToUtf8(first->text), "AHU-1");
    // Equipment texts use 4 and angle mode 2, where the leader labels have 0 for both. Here the
    // direction comes from the xv and yv axes checked below.
    EXPECT_EQ(first->dec.p, 4);
    EXPECT_EQ(first->angle_mode, 2);
    const double* got[] = {first->p, first->xv, first->yv};
    const Point3d* want[] = {&c.p1, &c.x1, &c.y1};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i][0], want[i]->x, 1e-6) << i;
      EXPECT_NEAR(got[i][1], want[i]->y, 1e-6) << i;
      EXPECT_NEAR(got[i][2], want[i]->z, 1e-6) << i;
    }
    if (c.texts == 2) {
      const PText* second = TextOf(chain, 2);
      EXPECT_NEAR(second->p[0], c.p2.x, 1e-6);
      EXPECT_NEAR(second->p[1], c.p2.y, 1e-6);
      EXPECT_NEAR(second->p[2], c.p2.z, 1e-6);
      // The second text runs along -x with its y axis still up, so it faces +y and reads properly
      // from the far side of the box.
      EXPECT_NEAR(second->xv[0], c.x2.x, 1e-9);
      EXPECT_NEAR(second->yv[2], 1, 1e-9);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(PartHeadLabelsTest, ABodyWithoutCentresIsLabelledOverTheHeadsPoint) {
  struct Case {
    const char* name;
    bool circle;  // a circle gives heights but no centre
    Point3d expected;
  } const cases[] = {
      {"no primitives", false, {300, 400, 500}},
      {"only a circle", true, {300, 400, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* body = Body();
    if (c.circle) {
      // The circle's normal is y, so it stands upright: centre height 50 plus radius 20 gives the
      // top 70. The label takes x and y from the head's point and only its height from the body.
      const SCircle circle = Section({0, 0, 50}, {1, 0, 0}, {0, 1, 0}, 20);
      ASSERT_EQ(AddSubrecords(body, kKindScircle, {&circle}), 0);
    }
    const EntityId head = StoreWithBody(Head(26, {"P", "Q"}, {300, 400, 500}), body);
    KoshoLabelConverter converter(&db_, 0);
    Index* chain = nullptr;
    ASSERT_EQ(Label(
                  head, [&](Index* h, Index** out) { return converter.LabelPartHead(h, out); }, &chain),
              0);
    ASSERT_NE(chain, nullptr);
    const PText* text = TextOf(chain);
    EXPECT_NEAR(text->p[0], c.expected.x, 1e-9);
    EXPECT_NEAR(text->p[1], c.expected.y, 1e-9);
    EXPECT_NEAR(text->p[2], c.expected.z, 1e-9);
    FreeEntityChain(chain);
  }
}

TEST_F(PartHeadLabelsTest, BodyMeasuresReadTheSolidPrimitives) {
  Index* body = Body();
  SBall ball{};
  ball.o[0] = 100, ball.o[2] = 2000;
  ball.r = 50;
  SCircle2 cylinder{};
  cylinder.s[0] = Section({0, 0, 500}, {0, 1, 0}, {1, 0, 0}, 30);
  cylinder.s[1] = Section({3000, 0, 500}, {0, 1, 0}, {1, 0, 0}, 30);
  SFan fan{};
  fan.o[2] = -100;  // a fan counts by its centre only
  fan.r[0] = 1000;
  ASSERT_EQ(AddSubrecords(body, kKindSball, {&ball}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&cylinder}), 0);
  ASSERT_EQ(AddSubrecords(body, kKindSfan, {&fan}), 0);
  const EntityId head = StoreWithBody(Head(26, {"P", "Q"}, {0, 0, 0}), body);
  // The measuring calls take the body's id, not the head's, so it is looked up in the stored
  // group.
  const EntityId bodyId = BodyOf(head);
  KoshoLabelConverter converter(&db_, 0);

  double top = 0, bottom = 0;
  Point3d centre{};
  int centres = 0, used = 0;
  ASSERT_EQ(converter.GetPartHeightRange(bodyId, &top, &bottom, &centre, &centres, &used), 0);
  // The top is the ball's 2000 + 50. The bottom is the fan's centre at -100, as its radius of 1000
  // is not subtracted.
  EXPECT_DOUBLE_EQ(top, 2050);
  EXPECT_DOUBLE_EQ(bottom, -100);
  // The fan counts among the three primitives used but gives no centre. The mean is taken over the
  // ball (100, 0, 2000) and the cylinder's middle (1500, 0, 500), which gives (800, 0, 1250).
  EXPECT_EQ(centres, 2);
  EXPECT_EQ(used, 3);
  EXPECT_DOUBLE_EQ(centre.x, (100 + 1500) / 2.0);
  EXPECT_DOUBLE_EQ(centre.z, (2000 + 500) / 2.0);

  // The long horizontal cylinder outranks the ball: the label faces along x.
  Point3d direction{}, point{};
  ASSERT_EQ(converter.FindLabelFace(bodyId, &direction, &point), 0);
  EXPECT_NEAR(direction.x, 1, 1e-12);
  EXPECT_DOUBLE_EQ(point.x, 1500);

  // Across x through (1500, 0, 500): the ball reaches y -50..50, the
  // cylinder -30..30.
  Point3d p1{1500, 0, 500}, p2{};
  // p1 goes in as the point to measure through and comes back as one side of the span, with p2 as
  // the other. The ball's centre is at x 100, far from 1500, yet it sets the width: the whole body
  // is projected across the direction, not cut at the point. Nothing of the last argument appears
  // in the result.
  ASSERT_EQ(converter.GetPartSpanAcross(bodyId, direction, &p1, &p2, Point3d{10, 20, 999}), 0);
  EXPECT_NEAR(p1.x, 1500, 1e-6);
  EXPECT_NEAR(p1.y, -50, 1e-6);
  EXPECT_NEAR(p1.z, 500, 1e-6);
  EXPECT_NEAR(p2.y, 50, 1e-6);

  EXPECT_NE(converter.GetPartHeightRange(0x7777, &top, &bottom, &centre), 0) << "no such body";
}

TEST_F(PartHeadLabelsTest, OutlinePointsFollowTheSectionAxes) {
  std::vector<Point3d> points;
  // The radii 4 and 2 are full sides, so the corners lie at 10 ± 2 and 20 ± 1. The first and the
  // fourth are opposite corners, (12, 21) and (8, 19).
  AddRectanglePoints(Section({10, 20, 30}, {1, 0, 0}, {0, 0, 1}, 4, 2), &points);
  ASSERT_EQ(points.size(), 4u);
  // Second axis: the unit normal of x and z, here +y.
  EXPECT_DOUBLE_EQ(points[0].x, 12);
  EXPECT_DOUBLE_EQ(points[0].y, 21);
  EXPECT_DOUBLE_EQ(points[3].x, 8);
  EXPECT_DOUBLE_EQ(points[3].y, 19);
  points.clear();
  SFan fan{};
  fan.x[0] = 1, fan.z[2] = 1;
  fan.r[0] = 10;
  fan.s = 0;
  fan.e = 90;
  AddFanPoints(fan, &points);
  // After the first point come the arc's ends: 0 degrees at x 10 and 90 degrees at y 10.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[1].x, 10, 1e-9);
  EXPECT_NEAR(points[2].y, 10, 1e-6);
}

// The whole step over stored heads: which kinds get labels, their links to
// the 2D elements and the remake.
class PartHeadStepTest : public PartHeadLabelsTest {
 protected:
  void SetUp() override {
    PartHeadLabelsTest::SetUp();
    RegCtrl::SetRegString(kFolderSystemTables, (folder_.path() + "/").c_str());
    // The second column is the label mode: kind 1 has mode 1 and gets no labels, kind 3 has mode 2
    // and does. The folder setting and this file must be in place before a converter looks up a
    // head's kind.
    WriteWholeFile(folder_.File("Utotalko.tb"), "' kind mode name\n1 1 pipes\n3 2 equipment\n");
    // Leads from part class to label kind: class 21 goes to kind 3 and so to mode 2, class 1 to
    // kind 1 and mode 1. Class 77 is left out on purpose by the cases below.
    SetBuzaiUnit(21, "air", 3);
    SetBuzaiUnit(1, "pipe", 1);
  }
  static Index* TypedHead(int variant, int partClass, const std::vector<std::string>& names) {
    Index* head = Head(variant, names, {0, 0, 0});
    TypeRecord type{};
    type.dat[type_field::kPartClass] = partClass;
    EXPECT_EQ(AddSubrecords(head, kKindType, {&type}), 0);
    return head;
  }
  static int Labels() {
    int n = 0;
    EntityId id = 0;
    Index* cursor = nullptr;
    // The id and cursor are carried from one call to the next, so the search goes on where it
    // stopped; it ends on a nonzero status or a null cursor.
    for (DbStatus st = FindEntity(kSearchFirst, 0, 56, 0, &id, &cursor); st == 0 && cursor;
         st = FindEntity(kSearchNext, 0, 56, 0, &id, &cursor)) {
      ++n;
    }
    return n;
  }
  TempFolder folder_;
};

TEST_F(PartHeadStepTest, SelectsHeadsByVariantAndLabelKind) {
  struct Case {
    const char* name;
    int variant;
    int partClass;
    // How many of N1 and N2 the head gets. Equipment needs two names to be labelled; a valve needs
    // one, and its class 0 shows that it does not depend on the table.
    int names;
    bool labelled;
  } const cases[] = {
      {"equipment of a labelled group", 26, 21, 2, true},
      {"3D part of a labelled group", 24, 21, 2, true},
      {"one name only", 25, 21, 1, false},
      {"group with label mode 1", 26, 1, 2, false},
      {"class not in the table", 26, 77, 2, false},
      {"valve", 28, 0, 1, true},
      {"other variant", 27, 21, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store, or labels of the case before would be counted. The
    // system entity goes with the rest and has to be stored again.
    db_.FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    std::vector<std::string> names = {"N1", "N2"};
    names.resize(static_cast<size_t>(c.names));
    const EntityId head = StoreWithBody(TypedHead(c.variant, c.partClass, names), Body());
    // The link is registered on the head itself, so the label must end up with the same element
    // number, 555.
    db_.AddEntityLink(555, head);
    KoshoLabelConverter converter(&db_, 0);
    EXPECT_EQ(converter.Convert(kLabelLayer, 31), c.labelled ? 1 : 0);
    EXPECT_EQ(Labels(), c.labelled ? 1 : 0);
    if (c.labelled) {
      // The first entity of the label's chain is linked: a valve's leader
      // line, else the text.
      EntityId id = 0;
      Index* cursor = nullptr;
      ASSERT_EQ(FindEntity(kSearchFirst, 0, c.variant == 28 ? kClassLine : 56, 0, &id, &cursor), 0);
      EXPECT_EQ(db_.FindEntityLink(id), 555u) << "linked to the head's element";
    }
  }
}

TEST_F(PartHeadStepTest, ValveLabelsAreMadeOnceAndRemadeAsAGroup) {
  const EntityId head = StoreWithBody(TypedHead(28, 0, {"V-1"}), Body());
  // The element is found through the head's first `ino`.
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(head, &copy), 0);
  const EntityId owner = 0x12345;
  ASSERT_EQ(AddSubrecords(copy, kKindIno, {&owner}), 0);
  ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  // The element is linked to the owner id and not to the head, so 777 can reach the label only
  // through the head's `ino` record.
  db_.AddEntityLink(777, owner);

  EXPECT_EQ(KoshoLabelConverter(&db_, 0).Convert(kLabelLayer, 31), 1);
  EXPECT_EQ(Labels(), 1);
  EntityId id = 0;
  Index* cursor = nullptr;
  ASSERT_EQ(FindEntity(kSearchFirst, 0, kClassLine, 0, &id, &cursor), 0) << "the leader line";
  // With 0 as the second constructor argument a head that already has its label is skipped, hence
  // no new ones. With 1 the old label is removed and made again, so the count returned is 1 while
  // the store still holds a single label.
  EXPECT_EQ(KoshoLabelConverter(&db_, 0).Convert(kLabelLayer, 31), 0);
  EXPECT_EQ(KoshoLabelConverter(&db_, 1).Convert(kLabelLayer, 31), 1);
  EXPECT_EQ(Labels(), 1) << "the earlier label went";
  int lines = 0;
  EntityId line = 0;
  // Text and leader line are separate entities, so the text count alone would not show a line left
  // behind by the remake. The loop also keeps the id of the new line for the link check.
  for (DbStatus st = FindEntity(kSearchFirst, 0, kClassLine, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, kClassLine, 0, &id, &cursor)) {
    ++lines;
    line = id;
  }
  EXPECT_EQ(lines, 1) << "its leader line went with it";
  // The first entity of the label's chain, its leader line, carries the link.
  EXPECT_EQ(db_.FindEntityLink(line), 777u);
}

}  // namespace
