// Labels of routes: the length limit, the floor-relative height and the
// floor name of the route's sheet, the upright reading direction, the
// offsets beside pipes and on ducts (and their reversal above the view
// height), vertical routes, the incremental step and the remake, and the
// label kind table. Gas routes carry their text in their display name, so
// these cases do not depend on the template texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/kosho_label_converter.h"
#include "document/drawing_tables.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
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

// Builds routes with a line, a material, sizes and sometimes a display name, and checks the label
// texts KoshoLabelConverter makes of them. Some tests store the routes, run Convert and read the
// labels back from the store; others call the building and placing steps directly on loose
// entities, which they free themselves. A height relative to a floor needs two things in db_: a
// link from an element number to the route's id, and a sheet record set for that number. Tests set
// both up before building a label and remove them afterwards.
constexpr int kRouteLabelsLabelLayer = 102;
constexpr int kRouteLabelsGasLayer = 1000;
constexpr int kRouteLabelsPipe = 11;
constexpr int kRouteLabelsRectDuct = 15;
constexpr int kRouteLabelsRefrigerant = 16;

// A copy that outlives the stored entity: the text is held as a string of its own, and the pointer
// in the record is null.
struct Label {
  std::string text;  // UTF-8
  PText record;
  uint64_t id = 0;
};

// The labels in the store, newest first.
std::vector<Label> StoredLabels() {
  std::vector<Label> labels;
  EntityId id = 0;
  Index* cursor = nullptr;
  // The search keeps its position in id and cursor, so both must pass unchanged from one call to
  // the next. It ends on a nonzero status or a null cursor.
  for (DbStatus st = FindEntity(kSearchFirst, 0, 56, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, 56, 0, &id, &cursor)) {
    const SubrecordNode* node = FindNthSubrecord(cursor->firstSubrecord, kKindPtext, 1);
    if (node == nullptr) continue;
    Label label;
    // Copies the text pointer along with the other fields. It is used once for the conversion and
    // then cleared, because a remake or FreeEntities can remove the entity it belongs to.
    std::memcpy(&label.record, node->data, sizeof label.record);
    label.text = EucToUtf8(label.record.text != nullptr ? label.record.text : "");
    label.record.text = nullptr;
    label.id = id;
    labels.push_back(label);
  }
  return labels;
}

// Brought into one range, so that angles a full turn apart compare as equal: 300 + 90 is compared
// as 30.
double PlanAngle(const double v[3]) { return NormalizeAngleDeg(VectorAngleDeg(Point3d{v[0], v[1], v[2]})); }

// Adds the layer groups and material classes that steer the labels. The group decides between
// display name and templates, the material decides where the label stands.
class RouteLabelsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    db_.Tables().AddLayerGroup(Jp("基本"));  // group 0, which every layer starts in
    // Must come after the basic group. As the first group it would have index 0, and every layer
    // without a group of its own would count as gas.
    const int group = db_.Tables().AddLayerGroup(Jp("ガス配管"));
    db_.Tables().SetLayerGroupIndex(kRouteLabelsGasLayer, group);
    // Layer 1100 joins the same group, so that the test of the limit at 1024 differs in the layer
    // number alone.
    db_.Tables().SetLayerGroupIndex(kRouteLabelsGasLayer + 100, group);
    SetMaterialClass(kRouteLabelsRectDuct, 3, 0xf00);
    SetKanzaiFlags(kRouteLabelsRefrigerant, kKanzaiHaikanReibaikan);
  }

  // A route (not stored) with its line, type, sizes and display name.
  static Index* Route(const Point3d& s, const Point3d& e, int material = kRouteLabelsPipe, double outer = 0.0,
                      const char* displayUtf8 = nullptr, int layer = kRouteLabelsGasLayer) {
    // The entity has no number yet. It must be stored, or numbered with AssignEntityNumbers,
    // before its id can be used in a link.
    Index* route = AllocEntity();
    EXPECT_EQ(SetEntityClass(route, kClassRoute), 0);
    EXPECT_EQ(SetEntityMode(route, 1, 1), 0);
    EXPECT_EQ(SetEntityLayer(route, layer), 0);
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = e.x, line.e[1] = e.y, line.e[2] = e.z;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    // One value fills several slots: an outer size of 40 gives a pair of 40 and 20 for refrigerant
    // pipes. With 0 the label is not moved off the axis.
    KsizehiRecord size{};
    size.ksize[1] = outer;
    size.khi[0] = outer;
    size.khi[1] = outer / 2.0;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&size}), 0);
    // Without a display name the subrecord is left out altogether, not written empty.
    if (displayUtf8 != nullptr) {
      EXPECT_EQ(AddSubrecords(route, kKindDispName, {Utf8ToEuc(displayUtf8).c_str()}), 0);
    }
    return route;
  }

  // Stores the route; its id.
  static EntityId Store(Index* route) {
    // The id is read only after the commit, because Route leaves the entity unnumbered. Tests do
    // not free a route they have stored.
    EXPECT_EQ(CommitEntity(route, kCommitAdd), 0);
    return EntityIdOf(*route);
  }

  // Returns 1 when labels were made and 0 when there was nothing to do; it is no count, since a
  // remake of two labels also gives 1. The converter is new on each call, so what an earlier step
  // has already labelled is not remembered in this object.
  int Convert(int mode) {
    KoshoLabelConverter converter(&db_, mode);
    return converter.Convert(kRouteLabelsLabelLayer, 31);
  }
};

// A sloping gas route: its label text is its display name alone.
TEST_F(RouteLabelsTest, RoutesShorterThanTheLimitGetNoLabel) {
  struct Case {
    double length;
    double limit;  // < 0: the default
    // The two cases with the default limit must stay in front: the 1000 written by the later ones
    // is not taken back, and under it a length of 1199.9 would get a label.
    bool labelled;
  } const cases[] = {{1199.9, -1, false}, {1200.0, -1, true}, {1000.0, 1000.0, true}, {999.0, 1000.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    db_.FreeEntities();
    // FreeEntities empties the whole store, so the system entity has to be put back for the next
    // run.
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    if (c.limit > 0) SetIniDouble("CGKoshoLimit", c.limit);
    // A 3-4-5 slope, so the 3D length is exact.
    const double f = c.length / 5.0;
    // For 1200 the factor is 240, giving 960 in plan and 720 in height. The plan length alone
    // would miss the limit, so the case also shows that the 3D length counts.
    Store(Route({0, 0, 1000}, {4 * f, 0, 1000 + 3 * f}, kRouteLabelsPipe, 0, "G-1"));
    EXPECT_EQ(Convert(0), c.labelled ? 1 : 0);
    const std::vector<Label> labels = StoredLabels();
    ASSERT_EQ(labels.size(), c.labelled ? 1u : 0u);
    if (c.labelled) {
      EXPECT_EQ(labels[0].text, "G-1");
    }
  }
}

TEST_F(RouteLabelsTest, FloorRelativeHeightsTakeTheFloorOfTheSheet) {
  // The text's height has the floor level taken off and is rounded: 3500 - 3000 gives FL+500, 100
  // - 3000 gives FL-2900, and 2999.5 gives FL+3000. The floor name goes in front in brackets
  // unless it is empty. Without a link, or without "FL" in the text, the display name stays as it
  // is.
  struct Case {
    const char* display;
    const char* floorName;
    double level;
    bool linked;
    double viewHeight;
    const char* expected;
    // -1 when no floor-relative height was worked out, 0 when it is within the view height, 1 when
    // above: 500 against a view height of 400 gives 1.
    int flFlag;
  } const cases[] = {
      {"G FL+3500", "2F", 3000, true, 100000, "(2F)G FL+500", 0},
      {"G FL+3500", "2F", 3000, true, 400, "(2F)G FL+500", 1},
      {"G FL+3500", "2F", 3000, false, 100000, "G FL+3500", -1},
      {"G FL-200", "", 0, true, 100000, "G FL-200", 0},
      {"G FL+3000.4mm", "1F", 0, true, 100000, "(1F)G FL+3000", 0},
      {"G FL+2999.5", "1F", 0, true, 100000, "(1F)G FL+3000", 0},
      {"G FL+100", "B1", 3000, true, 100000, "(B1)G FL-2900", 0},
      {"G 3500", "2F", 3000, true, 100000, "G 3500", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    db_.Shading().settings.maxViewHeight = c.viewHeight;
    Index* route = Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, c.display);
    // The link below names the route by id, so the number must be assigned first.
    ASSERT_EQ(AssignEntityNumbers(route), 0);
    NameTextRecord sheet;
    sheet.text1 = "S";
    sheet.text2 = Utf8ToSjis(c.floorName);
    // The record carries the level as the raw bytes of a double, hence the copy instead of an
    // assignment.
    std::memcpy(&sheet.value, &c.level, sizeof sheet.value);
    if (c.linked) {
      db_.AddEntityLink(4242, EntityIdOf(*route));
      db_.SetEntityGroup(4242, &sheet);
    }
    KoshoLabelConverter converter(&db_, 0);
    Index* labels = nullptr;
    LabelElementMap map;
    EXPECT_EQ(converter.BuildRouteLabel(route, &labels, &map), 0);
    ASSERT_NE(labels, nullptr);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(labels->firstSubrecord, kKindPtext, 1)->data);
    EXPECT_EQ(EucToUtf8(text->text), c.expected);
    EXPECT_EQ(converter.FlFlag(), c.flFlag);
    // The map takes a label only when its route is linked to an element.
    EXPECT_EQ(map.count(labels), c.linked ? 1u : 0u);
    FreeEntityChain(labels);
    // Undone before the route is freed, because the id is read from it. The next case then starts
    // without a link or a sheet.
    if (c.linked) {
      db_.RemoveEntityLink(4242, EntityIdOf(*route));
      db_.SetEntityGroup(4242, nullptr);
    }
    FreeEntity(route);
  }
}

// Through the label templates: a refrigerant-class material (size 1 and
// "FL" with the height by default), with the service's abbreviation.
TEST_F(RouteLabelsTest, OtherRoutesJoinServiceSizeAndHeight) {
  constexpr int kRefrigerantClass = 31;
  constexpr int kNoSizeMaterial = 750;
  constexpr int kService = 41;
  // Both materials get the same class and the same unit data, so the missing size in the 750 cases
  // comes from the number alone.
  for (const int material : {kRefrigerantClass, kNoSizeMaterial}) {
    SetMaterialClass(material, 3, 0x20);
    KanzaiUnit unit;
    unit.number = material;
    unit.name2 = "CU";
    unit.text3 = "non";
    SetKanzaiUnit(unit);
  }
  SetYoutoName(kService, "Refrigerant");
  // The expected texts start with this short name, not with the full one.
  SetYoutoShortName(kService, "R");
  struct Case {
    const char* name;
    int material;
    double dz;
    const char* expected;
  } const cases[] = {
      {"level", kRefrigerantClass, 0, "(2F)R 9.52 FL+500"},
      {"sloping: the size alone", kRefrigerantClass, 900, "R 9.52"},
      {"material 750, level: the height", kNoSizeMaterial, 0, "(2F)R FL+500"},
      {"material 750, sloping: the service alone", kNoSizeMaterial, 900, "R"},
  };
  double level = 3000;
  NameTextRecord sheet;
  sheet.text2 = "2F";
  std::memcpy(&sheet.value, &level, sizeof sheet.value);
  db_.SetEntityGroup(4243, &sheet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The middle stays at 3500 for every slope: with dz = 900 the ends lie at 3050 and 3950.
    // Against the floor at 3000 the level route gives FL+500. Layer 10 is outside the gas group,
    // so the templates are used.
    Index* route = Route({0, 0, 3500 - c.dz / 2}, {2000, 0, 3500 + c.dz / 2}, c.material, 0, nullptr, 10);
    KsizehiRecord size{};
    size.ksize[0] = 9.52;
    // Replaces the size record that Route has already added; a second one behind it would leave
    // the first in place.
    ASSERT_EQ(SetSubrecords(route, kKindKsizehi, {&size}), 0);
    ZflagRecord zflag{};
    zflag.dat[zflag_field::kUsage] = kService;
    ASSERT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    ASSERT_EQ(AssignEntityNumbers(route), 0);
    db_.AddEntityLink(4243, EntityIdOf(*route));
    KoshoLabelConverter converter(&db_, 0);
    Index* labels = nullptr;
    // The element map is optional; null is passed where the test does not look at it.
    EXPECT_EQ(converter.BuildRouteLabel(route, &labels, nullptr), 0);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(EucToUtf8(static_cast<const PText*>(FindNthSubrecord(labels->firstSubrecord, kKindPtext, 1)->data)->text),
              c.expected);
    FreeEntityChain(labels);
    db_.RemoveEntityLink(4243, EntityIdOf(*route));
    FreeEntity(route);
  }
  db_.SetEntityGroup(4243, nullptr);
}

TEST_F(RouteLabelsTest, GasRoutesAboveLayer1024AreLabelledLikeOthers) {
  // Layer 1100 lies in the gas group too, but past 1024 the label is built
  // from the templates (which give nothing here): no display-name label.
  Store(Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, "G-1", kRouteLabelsGasLayer + 100));
  // The counterpart on layer 1000 proves that the run does make labels, so the missing "G-1" is
  // not just an empty result.
  Store(Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, "G-2", kRouteLabelsGasLayer));
  EXPECT_EQ(Convert(0), 1);
  const std::vector<Label> labels = StoredLabels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "G-2");
}

TEST_F(RouteLabelsTest, LabelsReadUprightAlongTheRoute) {
  // Plan angle of the route -> plan angle of the label's x axis.
  struct Case {
    // Directions that would read upside down are turned by 180 degrees. The switch lies slightly
    // past the vertical on both sides: 90.1 stays and 90.2 becomes 270.2, while 270.05 becomes
    // 90.05 and 270.1 stays.
    double routeAngle;
    double labelAngle;
  } const cases[] = {{0, 0},       {180, 0},      {270, 90},      {300, 300},     {90, 90},
                     {90.1, 90.1}, {90.2, 270.2}, {270.1, 270.1}, {270.05, 90.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routeAngle);
    const double a = DegToRad(c.routeAngle);
    Index* route = Route({0, 0, 0}, {2000 * std::cos(a), 2000 * std::sin(a), 0});
    KoshoLabelConverter converter(&db_, 0);
    Index* label = nullptr;
    // After the point come the layer, colour, style, mode and mode number. Colour and style 0
    // write no subrecord.
    ASSERT_EQ(converter.CreateLabelText(Jp("ラベル"), Point3d{5, 6, 7}, kRouteLabelsLabelLayer, 0, 0, 1, 31, &label),
              0);
    ASSERT_EQ(converter.PlaceLabelAlongRoute(label, route), 0);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(label->firstSubrecord, kKindPtext, 1)->data);
    EXPECT_NEAR(PlanAngle(text->xv), c.labelAngle, 1e-6);
    EXPECT_NEAR(PlanAngle(text->yv), NormalizeAngleDeg(c.labelAngle + 90), 1e-6);
    EXPECT_EQ(text->angle_mode, 2);
    EXPECT_EQ(text->dec.p, 1);
    // Masks the two bits from bit 27 upwards, which must hold 1; the other flags are not checked.
    EXPECT_EQ(text->dec.flags & (3u << 27), 1u << 27);
    EXPECT_EQ(EucToUtf8(text->text), "ラベル");
    // No size: the label stays on the axis.
    EXPECT_DOUBLE_EQ(text->p[0], 5);
    EXPECT_DOUBLE_EQ(text->p[1], 6);
    EXPECT_DOUBLE_EQ(text->p[2], 7);
    FreeEntity(label);
    FreeEntity(route);
  }
}

// The offset is half the size: 100 gives 50 beside a pipe. A refrigerant pair counts both pipes,
// (40 + 20) / 2 = 30. On a duct the label goes up instead, 400 / 2 plus 1 = 201. Reversing changes
// the sign and turns the text's y axis with it.
TEST_F(RouteLabelsTest, LabelsStandBesidePipesAndOnDucts) {
  // A route along +x at height 1000; v is +y, or -y when reversed.
  struct Case {
    const char* name;
    int material;
    double outer;  // refrigerant: pair sizes outer and outer / 2
    bool reverse;
    double dy, dz;
    int alignment;
  } const cases[] = {
      {"pipe", kRouteLabelsPipe, 100, false, 50, 0, 1},
      {"pipe reversed", kRouteLabelsPipe, 100, true, -50, 0, 1},
      {"refrigerant pair", kRouteLabelsRefrigerant, 40, false, 30, 0, 1},
      {"duct", kRouteLabelsRectDuct, 400, false, 0, 201, 4},
      {"duct reversed", kRouteLabelsRectDuct, 400, true, 0, -201, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Shading().settings.reverse = c.reverse ? 1 : 0;
    Index* route = Route({0, 0, 1000}, {3000, 0, 1000}, c.material, c.outer);
    KoshoLabelConverter converter(&db_, 0);
    Index* label = nullptr;
    ASSERT_EQ(converter.CreateLabelText("A", Point3d{1500, 0, 1000}, kRouteLabelsLabelLayer, 0, 0, 1, 31, &label), 0);
    ASSERT_EQ(converter.PlaceLabelAlongRoute(label, route), 0);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(label->firstSubrecord, kKindPtext, 1)->data);
    // The kernel's pi (3.141592654) leaves some 1e-8 in the turned axes.
    EXPECT_NEAR(text->p[0], 1500, 1e-6);
    EXPECT_NEAR(text->p[1], c.dy, 1e-6);
    EXPECT_NEAR(text->p[2], 1000 + c.dz, 1e-6);
    EXPECT_NEAR(text->yv[1], c.reverse ? -1 : 1, 1e-9);
    EXPECT_EQ(text->dec.p, c.alignment);
    FreeEntity(label);
    FreeEntity(route);
  }
  db_.Shading().settings.reverse = 0;
}

TEST_F(RouteLabelsTest, AutoReverseTurnsLabelsAboveTheViewHeight) {
  db_.Shading().settings.autoReverse = 1;
  db_.Shading().settings.reverse = 1;  // not used with auto reverse
  db_.Shading().settings.maxViewHeight = 2500;
  // Without "FL" the label's own z is compared with 2500. With it, the height in the text decides
  // even against z: FL+3000 is reversed at z = 1000, and FL+2000 is not at z = 3000.
  struct Case {
    const char* display;
    double z;
    bool reversed;
  } const cases[] = {
      {"G", 1000, false},  // no FL: the label's own height
      {"G", 3000, true},
      {"G FL+3000", 1000, true},  // the FL flag decides
      {"G FL+2000", 3000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " " + std::to_string(c.z));
    // The ends lie 600 below and above c.z, so the middle, where the label goes, is at c.z itself.
    Index* route = Route({0, 0, c.z - 600}, {1600, 0, c.z + 600}, kRouteLabelsPipe, 100, c.display);
    ASSERT_EQ(AssignEntityNumbers(route), 0);
    NameTextRecord sheet;
    sheet.text2 = "1F";
    // Without a link the FL height would not be evaluated, and the last two cases would fall back
    // to z.
    db_.AddEntityLink(7, EntityIdOf(*route));
    db_.SetEntityGroup(7, &sheet);
    KoshoLabelConverter converter(&db_, 0);
    Index* labels = nullptr;
    ASSERT_EQ(converter.BuildRouteLabel(route, &labels, nullptr), 0);
    ASSERT_NE(labels, nullptr);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(labels->firstSubrecord, kKindPtext, 1)->data);
    // Along +x the label stands on +y, or on -y when reversed.
    EXPECT_NEAR(text->p[1], c.reversed ? -50 : 50, 1e-6);
    EXPECT_NEAR(text->yv[1], c.reversed ? -1 : 1, 1e-9);
    FreeEntityChain(labels);
    db_.RemoveEntityLink(7, EntityIdOf(*route));
    db_.SetEntityGroup(7, nullptr);
    FreeEntity(route);
  }
}

TEST_F(RouteLabelsTest, VerticalRoutesGetUpwardTexts) {
  // Pipe: moved by half the size along +y.
  {
    // The ends differ by 0.05 in x, so an axis slightly off the vertical still gets exact upward
    // text axes. Half of the size 80 moves the label from y = 200 to 240.
    Index* route = Route({100, 200, 0}, {100.05, 200, 3000}, kRouteLabelsPipe, 80);
    KoshoLabelConverter converter(&db_, 0);
    Index* label = nullptr;
    ASSERT_EQ(converter.CreateLabelText("V", Point3d{100, 200, 1500}, kRouteLabelsLabelLayer, 0, 0, 1, 31, &label), 0);
    ASSERT_EQ(converter.PlaceLabelOnVerticalRoute(label, route), 0);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(label->firstSubrecord, kKindPtext, 1)->data);
    EXPECT_EQ(text->xv[2], 1.0);
    EXPECT_EQ(text->yv[1], 1.0);
    EXPECT_DOUBLE_EQ(text->p[1], 240);
    EXPECT_DOUBLE_EQ(text->p[2], 1500);
    EXPECT_EQ(text->dec.p, 1);
    FreeEntity(label);
    FreeEntity(route);
  }
  // Rectangular duct: the side lines 3 and 4 give the base line and the
  // guide (y axis, turned towards +y); the base point is the end of the base
  // line with the smaller x.
  struct Case {
    const char* name;
    Point3d s3, e3, s4, e4;
    Point3d base, y;
  } const cases[] = {
      {"line 3 along x",
       {0, 0, 0},
       {-400, 0, 0},
       {0, 0, 0},
       {300, -300, 0},
       {-400, 0, 0},
       {-std::sqrt(0.5), std::sqrt(0.5), 0}},
      {"line 3 along y", {50, 0, 0}, {50, 400, 0}, {0, 0, 0}, {300, 0, 0}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* route = Route({0, 0, 0}, {0, 0, 3000}, kRouteLabelsRectDuct, 400);
    for (const auto& [s, e] : {std::pair{c.s3, c.e3}, std::pair{c.s4, c.e4}}) {
      PLine line{};
      line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
      line.e[0] = e.x, line.e[1] = e.y, line.e[2] = e.z;
      if (CountSubrecords(route, kKindPline) == 1) {
        // occurrence 2 stays the centre line
        PLine centre{};
        centre.e[2] = 3000;
        ASSERT_EQ(AddSubrecords(route, kKindPline, {&centre}), 0);
      }
      ASSERT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    }
    KoshoLabelConverter converter(&db_, 0);
    Index* label = nullptr;
    ASSERT_EQ(converter.CreateLabelText("V", Point3d{0, 0, 1500}, kRouteLabelsLabelLayer, 0, 0, 1, 31, &label), 0);
    ASSERT_EQ(converter.PlaceLabelOnVerticalRoute(label, route), 0);
    const auto* text = static_cast<const PText*>(FindNthSubrecord(label->firstSubrecord, kKindPtext, 1)->data);
    EXPECT_NEAR(text->p[0], c.base.x, 1e-9);
    EXPECT_NEAR(text->p[1], c.base.y, 1e-9);
    EXPECT_NEAR(text->yv[0], c.y.x, 1e-9);
    EXPECT_NEAR(text->yv[1], c.y.y, 1e-9);
    EXPECT_EQ(text->dec.p, 4);
    FreeEntity(label);
    FreeEntity(route);
  }
}

TEST_F(RouteLabelsTest, ModeZeroLabelsOnlyNewRoutesAndModeOneRemakes) {
  const EntityId route = Store(Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, "G-1"));
  // Only the first route is linked, which is enough to show that a label takes over the link of
  // its route.
  db_.AddEntityLink(99, route);
  EXPECT_EQ(Convert(0), 1);
  std::vector<Label> first = StoredLabels();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(db_.FindEntityLink(first[0].id), 99u) << "the label is linked to the route's element";

  EXPECT_EQ(Convert(0), 0) << "a second step sees nothing new";
  EXPECT_EQ(StoredLabels().size(), 1u);

  Store(Route({0, 0, 0}, {0, 1600, 1200}, kRouteLabelsPipe, 0, "G-2"));
  EXPECT_EQ(Convert(0), 1) << "only the new route";
  EXPECT_EQ(StoredLabels().size(), 2u);

  // Mode 1 removes the existing labels and labels all routes again. The new labels get new ids,
  // which tells them from labels that were merely left in place.
  EXPECT_EQ(Convert(1), 1);
  const std::vector<Label> remade = StoredLabels();
  ASSERT_EQ(remade.size(), 2u) << "the earlier labels went";
  for (const Label& label : remade) EXPECT_NE(label.id, first[0].id);

  // The step after a later read labels only what that read brought.
  EXPECT_EQ(Convert(0), 0);
  Store(Route({0, 0, 0}, {-1600, 0, 1200}, kRouteLabelsPipe, 0, "G-3"));
  EXPECT_EQ(Convert(0), 1);
  EXPECT_EQ(StoredLabels().size(), 3u);
}

TEST_F(RouteLabelsTest, ARemakeReplacesLabelsSavedByAnEarlierSession) {
  Store(Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, "G-1"));
  // What a drawing read from its file holds: a label and its leader line
  // that no step of this session made, and a text of another mode number.
  KoshoLabelConverter earlier(&db_, 0);
  Index* old = nullptr;
  ASSERT_EQ(earlier.CreateLabelText("old", Point3d{0, 0, 0}, kRouteLabelsLabelLayer, 0, 0, 1, 31, &old), 0);
  Index* leader = nullptr;
  // Same layer, mode and mode number as the old label, but a line. The remake must recognise it by
  // these values, as there is no link between the two.
  ASSERT_EQ(CreateEntity(kClassLine, kRouteLabelsLabelLayer, 1, 31, &leader), 0);
  Index* other = nullptr;
  // Differs from the old label only in its text and in mode number 30, which is what must save it
  // from the remake.
  ASSERT_EQ(earlier.CreateLabelText("user", Point3d{0, 0, 0}, kRouteLabelsLabelLayer, 0, 0, 1, 30, &other), 0);
  for (Index* e : {old, leader, other}) ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);

  EXPECT_EQ(Convert(1), 1);
  std::vector<std::string> texts;
  for (const Label& label : StoredLabels()) texts.push_back(label.text);
  // Sorted, because the order in the store is not part of what is tested.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"G-1", "user"}));
  EntityId id = 0;
  Index* cursor = nullptr;
  // A nonzero status means nothing was found. The leader was the only line on the label layer, so
  // any hit would be it.
  EXPECT_NE(FindEntity(kSearchFirst, 0, kClassLine, kRouteLabelsLabelLayer, &id, &cursor), 0)
      << "the old leader line went";
}

TEST_F(RouteLabelsTest, LabelTextsTakeTheStyleSettings) {
  // Longer than the record can hold; 31 characters are kept and the rest is cut off.
  SetIniString("CGKoshoFaceName", "Sans Serif Font Name That Is Far Too Long");
  SetIniDouble("CGKoshoWidth", 120);
  SetIniDouble("CGKoshoHeight", 150);
  SetIniInt("CGKoshoItalic", 1);
  // The bold setting acts as a switch: 3 is stored as a thickness of 1. Italic becomes a slope of
  // 15.
  SetIniInt("CGKoshoBold", 3);
  Store(Route({0, 0, 0}, {1600, 0, 1200}, kRouteLabelsPipe, 0, "G-1"));
  EXPECT_EQ(Convert(0), 1);
  const std::vector<Label> labels = StoredLabels();
  ASSERT_EQ(labels.size(), 1u);
  const PText& text = labels[0].record;
  EXPECT_STREQ(text.facename, "Sans Serif Font Name That Is Fa");
  EXPECT_EQ(text.w, 120);
  EXPECT_EQ(text.h, 150);
  EXPECT_EQ(text.slope, 15);
  EXPECT_EQ(text.thick, 1);
  EXPECT_EQ(text.ow + text.oh + text.lr + text.ud, 0);

  EntityId id = 0;
  Index* cursor = nullptr;
  // StoredLabels returns no layer or mode, so the entity itself is looked up again.
  ASSERT_EQ(FindEntity(kSearchFirst, 0, 56, 0, &id, &cursor), 0);
  // The layer number sits in the low 16 bits, so the upper bits are masked off before comparing.
  EXPECT_EQ(cursor->layer & 0xFFFF, kRouteLabelsLabelLayer);
  EXPECT_EQ(GetIdModeNo(id), 31);
  EXPECT_EQ(GetIdMode(id), 1);
  EXPECT_EQ(CountSubrecords(cursor, kKindColor) + CountSubrecords(cursor, kKindStyle), 0);
}

TEST_F(RouteLabelsTest, LongTextsAreCutOnACharacterBoundary) {
  // 1022 single bytes and a two-byte character: the character would end at
  // byte 1024, so the cut falls before it.
  const std::string text = std::string(1022, 'a') + Jp("あ");
  KoshoLabelConverter converter(&db_, 0);
  Index* label = nullptr;
  ASSERT_EQ(converter.CreateLabelText(text.c_str(), Point3d{0, 0, 0}, kRouteLabelsLabelLayer, 3, 2, 1, 31, &label), 0);
  const auto* record = static_cast<const PText*>(FindNthSubrecord(label->firstSubrecord, kKindPtext, 1)->data);
  EXPECT_EQ(std::string(record->text), std::string(1022, 'a'));
  EXPECT_EQ(CountSubrecords(label, kKindColor), 1) << "a colour of 1 or more is written";
  EXPECT_EQ(CountSubrecords(label, kKindStyle), 1);
  FreeEntity(label);
}

TEST_F(RouteLabelsTest, FloorLevelsComeFromTheFloorData) {
  Index* floors = nullptr;
  ASSERT_EQ(CreateEntity(96, 0, 0, 0, &floors), 0);
  // Heights and names are matched by position: 0 with "1F" and 3000.7 with "2F".
  for (const double level : {0.0, 3000.7, 6000.0}) {
    ASSERT_EQ(AddSubrecords(floors, kKindHeight, {&level}), 0);
  }
  // The third height has no name: it is no floor.
  ASSERT_EQ(AddSubrecords(floors, kKindString, {"1F"}), 0);
  ASSERT_EQ(AddSubrecords(floors, kKindString, {"2F"}), 0);
  // LoadFloorLevels is given no entity and reads the store, so the floor data must be committed
  // first.
  ASSERT_EQ(CommitEntity(floors, kCommitAdd), 0);
  db_.Shading().settings.maxViewHeight = 2500;
  KoshoLabelConverter converter(&db_, 0);
  converter.LoadFloorLevels();
  struct Case {
    // Below the lowest floor the lowest one is used. The level 3000.7 is cut to 3000, so a height
    // of exactly 3000 already belongs to that floor. At 9000 the result is still 3000, because the
    // unnamed 6000 is left out.
    double height, floor;
  } const cases[] = {{-10, 0}, {0, 0}, {2999, 0}, {3000, 3000}, {9000, 3000}};
  for (const Case& c : cases) {
    double level = -1;
    EXPECT_EQ(converter.FloorBelow(c.height, &level), 1);
    EXPECT_EQ(level, c.floor) << c.height;
  }
  // The limit counts from the floor below the height: 3000 + 2500 = 5500 there, and 0 + 2500 on
  // the lowest floor. The limit itself is not above.
  EXPECT_FALSE(converter.IsAboveViewHeight(5500));
  EXPECT_TRUE(converter.IsAboveViewHeight(5501));
  EXPECT_TRUE(converter.IsAboveViewHeight(2501));
  // All three pairs face the limit 5500. The result is 0 when both heights are under it, 1 when
  // the second one reaches it, and -1 when only the first is past it. Here 5500 counts as reached,
  // although IsAboveViewHeight(5500) is false.
  EXPECT_EQ(converter.ClassifyAgainstViewHeight(5000, 3500), 0);
  EXPECT_EQ(converter.ClassifyAgainstViewHeight(6000, 5500), 1);
  EXPECT_EQ(converter.ClassifyAgainstViewHeight(6000, 4000), -1);
}

TEST(LabelKindTableTest, ReadsKindModeAndNameLines) {
  TempFolder folder;
  // Only lines with a kind, a mode and a name are taken. The quoted heading, "bad line" and "4 2"
  // are skipped, and of "racks extra" the first word is kept.
  WriteWholeFile(folder.File("Utotalko.tb"),
                 "' kind mode name\n1 1 pipes\n3 2 equipment\nbad line\n4 2\n5 0 racks extra\n");
  LabelKindTable table;
  // Load puts the file name directly behind the path, so the slash at the end is needed.
  table.Load((folder.path() + "/").c_str());
  EXPECT_EQ(table.kinds, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(table.modes, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(table.names, (std::vector<std::string>{"pipes", "equipment", "racks"}));
  EXPECT_TRUE(table.Has(3, 2));
  // Kind 1 and mode 2 both occur in the file but on different lines; a match needs both on the
  // same line.
  EXPECT_FALSE(table.Has(1, 2));
  EXPECT_FALSE(table.Has(4, 2)) << "a line without a name is skipped";

  // The filled table is used again on purpose: a load that finds no file must empty it and not
  // keep the earlier lines.
  table.Load((folder.path() + "/missing/").c_str());
  EXPECT_TRUE(table.kinds.empty() && table.modes.empty() && table.names.empty());
}

}  // namespace
