// The walk over an entity's primitives: the display mask by class and entity
// override, which kinds convert and which are passed over, and the line
// family with its dimension points, arrow discs and value texts.
#include "render3d/shading_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "document/database.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading_model.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Stands for the classes whose primitives follow the four display bits of the drawing's mask one
// by one.
constexpr int kPlainClass = kClassLine;
// A class that is shown or hidden as a whole, whatever the single display bits say.
constexpr int kMeasureClass = 57;

// The entities here are allocated but never committed, so each has to be given back with
// FreeEntity.
struct EntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

// Works on any of the renderer's chains linked by `next`: lines, meshes, faces or billboards. A
// null head counts as 0.
template <typename Chain>
int Count(const Chain* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

void Set3(double v[3], double x, double y, double z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Packs the kinds of the dimension points at both ends into one `mea` word. Kind 0 leaves an end
// plain, so Arrows(0, 5) affects just the end point.
uint32_t Arrows(int start, int end) {
  return (static_cast<uint32_t>(start) << kMeaStartShift) | (static_cast<uint32_t>(end) << kMeaEndShift);
}

PLine Line(double x0, double y0, double z0, double x1, double y1, double z1, uint32_t mea = 0) {
  PLine r{};
  r.col = 5;
  r.mea = mea;
  Set3(r.s, x0, y0, z0);
  Set3(r.e, x1, y1, z1);
  return r;
}

// The angles are in degrees from the x axis towards the y axis, and the centre stays at the
// origin: Arc(0, 90) runs from (100, 0, 0) to (0, 100, 0).
PArc Arc(double start, double end, uint32_t mea = 0) {
  PArc r{};
  r.col = 5;
  r.mea = mea;
  r.r[0] = 100;
  Set3(r.x, 1, 0, 0);
  Set3(r.y, 0, 1, 0);
  r.s = start;
  r.e = end;
  return r;
}

PCircle Circle() {
  PCircle r{};
  r.r[0] = 50;
  Set3(r.x, 1, 0, 0);
  Set3(r.y, 0, 1, 0);
  return r;
}

// Unlike Circle, which gives its x and y axes, the disc gives x and z, z being the normal of its
// plane.
SCircle Disc() {
  SCircle r{};
  r.r[0] = 50;
  Set3(r.x, 1, 0, 0);
  Set3(r.z, 0, 0, 1);
  return r;
}

// A text of two characters, in a named face so that it becomes texts of
// the renderer whatever strokes the vector font has.
PText Text(uint8_t orientation) {
  PText r{};
  r.col = 3;
  Set3(r.xv, 1, 0, 0);
  Set3(r.yv, 0, 0, 1);
  r.angle_mode = orientation;
  r.w = 10;
  r.h = 10;
  // The record holds just a pointer to the characters, so they must outlive this function; hence
  // the static array.
  static char text[] = "AB";
  r.text = text;
  std::strcpy(r.facename, "Gothic");
  return r;
}

// Runs the conversion directly on loose entities, without a build or a commit. Each test sets the
// masks on Model(), adds primitives with Add and looks at the chains of a local RenderEntity.
class ShadingDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the model is filled in, so that it cannot wipe the values set below.
    ResetRender3dLayer();
    ShadingModel& model = Model();
    model.dataMask = 0;
    model.entityOverride = 0;
    model.defaultMeasureSize = MeasureSizeRecord{};
    model.defaultMeasureSize.dot = 0.5;  // discs of radius 25 at render scale 50
    // At render scale 50 this makes an extension of 2 x 50 = 100, and offset_d a gap of 3 x 50 =
    // 150.
    model.defaultMeasureSize.offset_u = 2;
    model.defaultMeasureSize.offset_d = 3;
    model.defaultMeasureSize.text_w = 2;
    model.defaultMeasureSize.text_h = 3;
    std::strcpy(model.defaultMeasureSize.extra_name, "Gothic");
  }
  void TearDown() override {
    entities_.clear();
    ResetRender3dLayer();
  }

  ShadingModel& Model() { return ModelOf(db_); }

  // The fixture keeps ownership until TearDown. Growing the vector moves the owning pointers and
  // not the entities, so indexes returned earlier stay valid.
  Index* NewEntityOf(int classNo) {
    entities_.emplace_back(AllocEntity());
    Index* e = entities_.back().get();
    e->classNo = static_cast<uint16_t>(classNo);
    e->layer = 10;
    return e;
  }

  template <typename T>
  static void Add(Index* e, int32_t kind, const T& block) {
    // A failed ASSERT here leaves Add but not the calling test, which carries on without the
    // block.
    ASSERT_EQ(AddSubrecords(e, kind, {&block}), 0u);
  }

  // The result is 1 if anything was made and 0 if not. It is no count: an entity that yields five
  // lines also returns 1.
  int Convert(const Index* e, RenderEntity* out) { return ConvertEntityPrimitives(db_, out, e); }

  // The points of a line as model points (z turned back).
  static std::vector<Point3d> Points(const RenderLine& line) {
    std::vector<Point3d> out;
    for (int i = 0; i < line.pointCount; ++i) {
      // The points are packed as three values each, and the renderer's z axis runs the other way,
      // so a stored -30 is read back as 30.
      out.push_back({line.points[3 * i], line.points[3 * i + 1], -line.points[3 * i + 2]});
    }
    return out;
  }

  Database db_;
  std::vector<EntityPtr> entities_;
};

// The class decides how the mask is used: a plain class keeps its low four bits (0x35 gives 0x5),
// a dimension class turns it into all or nothing (0 or -1), and pipes and ducts ignore both mask
// and override.
TEST_F(ShadingDispatchTest, MaskFollowsTheOverrideAndTheEntityClass) {
  struct Case {
    int32_t dataMask;
    int32_t override;
    int classNo;
    int32_t expected;
  };
  const Case cases[] = {
      {0x5, 0, kPlainClass, 0x5},   // the drawing's mask as it is
      {0x35, 0, kPlainClass, 0x5},  // only the four display bits
      {0x5, 1, kPlainClass, 0},     // the override shows everything
      {0x0, -1, kPlainClass, 0xF},  // or hides all four categories
      {0x0, 0, kMeasureClass, 0},   // dimensions show all their primitives
      {0x2, 0, kMeasureClass, -1},  // or nothing at all
      {0x0, -1, kMeasureClass, -1}, {0x2, 1, kMeasureClass, 0},
      {0xF, 0, kClassPipe, 0},  // pipes and ducts always show everything
      {0x0, -1, kClassDuct, 0},
  };
  for (const Case& c : cases) {
    // Both settings are written for every case, so none is carried over from the one before.
    Model().dataMask = c.dataMask;
    Model().entityOverride = c.override;
    EXPECT_EQ(EntityDisplayMask(db_, c.classNo), c.expected)
        << "mask " << c.dataMask << " override " << c.override << " class " << c.classNo;
  }
}

// Pipes have a display mask of 0, so the line and its discs stay in each case. The value text is
// decided separately by the dimension bit and the override, and the override wins when the two
// disagree.
TEST_F(ShadingDispatchTest, PipeDimensionLineKeepsLineAndArrowsButLosesItsTextWhenEverythingIsHidden) {
  struct Case {
    const char* name;
    int32_t dataMask;
    int32_t override;
    bool text;
  };
  const Case cases[] = {
      {"shown", 0, 0, true},
      {"entity override -1", 0, -1, false},
      {"data mask hides dimensions", kDataMaskDimensions, 0, false},
      {"override 1 shows it against the mask", kDataMaskDimensions, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model().dataMask = c.dataMask;
    Model().entityOverride = c.override;
    Index* e = NewEntityOf(kClassPipe);
    // kMeaN asks for the value text; the two kinds put a disc at each end.
    Add(e, kKindPline, Line(0, 0, 0, 1000, 0, 0, Arrows(1, 2) | kMeaN));
    RenderEntity out;
    EXPECT_EQ(Convert(e, &out), 1);
    // The value may come out as renderer texts or as strokes, which join the same chain as the
    // dimension line. Taking one off leaves the strokes, so either form is accepted below.
    const int strokeLines = Count(out.lines) - 1;  // the dimension line itself is one
    ASSERT_GE(strokeLines, 0);
    EXPECT_EQ(Count(out.billboards), 2);
    EXPECT_EQ(out.texts != nullptr || strokeLines > 0, c.text);
  }
}

TEST_F(ShadingDispatchTest, TextsFollowTheirOrientationsMaskBitExceptInPipesAndDucts) {
  struct Case {
    uint8_t orientation;
    int32_t dataMask;
    int classNo;
    bool converted;
  };
  // Orientation 2 follows the 3D text bit, and 0 and 1 follow the 2D bit. The pairs with the other
  // bit show that each bit leaves the other group alone.
  const Case cases[] = {
      {2, kDataMaskTexts3D, kPlainClass, false},
      {2, kDataMaskTexts3D, kClassDuct, true},
      {2, kDataMaskTexts2D, kPlainClass, true},
      {0, kDataMaskTexts2D, kPlainClass, false},
      {1, kDataMaskTexts2D, kPlainClass, false},
      {1, kDataMaskTexts3D, kPlainClass, true},
      {0, 0, kPlainClass, true},
      {3, 0, kPlainClass, false},  // no such orientation: never shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << int{c.orientation} << " mask " << c.dataMask << " class "
                                    << c.classNo);
    Model().dataMask = c.dataMask;
    Index* e = NewEntityOf(c.classNo);
    Add(e, kKindPtext, Text(c.orientation));
    RenderEntity out;
    EXPECT_EQ(Convert(e, &out), c.converted ? 1 : 0);
    // A text can end up in any of these chains, so the test accepts whichever was filled.
    const bool made = out.texts || out.lines || out.billboards;
    EXPECT_EQ(made, c.converted);
  }
}

TEST_F(ShadingDispatchTest, LineMaskHidesLineKindsOnly) {
  Model().dataMask = kDataMaskLines;
  Index* e = NewEntityOf(kPlainClass);
  Add(e, kKindPline, Line(0, 0, 0, 100, 0, 0));
  Add(e, kKindPcircle, Circle());
  Add(e, kKindParc, Arc(0, 90));
  PEllipse ellipse{};
  ellipse.r[0] = 40;
  ellipse.r[1] = 20;
  Set3(ellipse.x, 1, 0, 0);
  Set3(ellipse.y, 0, 1, 0);
  Add(e, kKindPellipse, ellipse);
  SPolylinePoint corners[3] = {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 100, 0, 0}, {1, 0, 0, 100, 100, 0}};
  SPolyline asLine{};
  // With this value in `sur` and `flg` at 0 the polyline is drawn as a line and obeys the line
  // mask. The copy below, with `sur` 0 and `flg` 1, becomes a mesh instead.
  asLine.head.sur = 0x10;
  asLine.cnt = 3;
  // The polyline refers to the local array, and the filled copy made later shares the same
  // corners.
  asLine.p = corners;
  Add(e, kKindSpolyline, asLine);
  RenderEntity hidden;
  EXPECT_EQ(Convert(e, &hidden), 0);
  EXPECT_EQ(hidden.lines, nullptr);

  // Filled polylines and discs are surfaces, shown whatever the line mask.
  SPolyline filled = asLine;
  filled.head.sur = 0;
  filled.flg = 1;
  Add(e, kKindSpolyline, filled);
  Add(e, kKindScircle, Disc());
  // Conversion adds to the chains it is given, so each pass gets a fresh render entity to keep the
  // counts apart.
  RenderEntity surfaces;
  EXPECT_EQ(Convert(e, &surfaces), 1);
  EXPECT_EQ(surfaces.lines, nullptr);
  EXPECT_EQ(Count(surfaces.meshes), 2);

  Model().dataMask = 0;
  RenderEntity all;
  EXPECT_EQ(Convert(e, &all), 1);
  // The line, the circle, the arc, the ellipse and the unfilled polyline. The filled polyline and
  // the disc are not in this chain.
  EXPECT_EQ(Count(all.lines), 5);
}

TEST_F(ShadingDispatchTest, DimensionEntityMakesNothingWhileDimensionsAreHidden) {
  Model().dataMask = kDataMaskDimensions;
  Index* e = NewEntityOf(kMeasureClass);
  Add(e, kKindPline, Line(0, 0, 0, 100, 0, 0));
  Add(e, kKindScircle, Disc());
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 0);
  EXPECT_EQ(out.lines, nullptr);
  EXPECT_EQ(out.meshes, nullptr);

  // With dimensions shown, the line mask does not apply to them.
  Model().dataMask = kDataMaskLines;
  // `out` can be used again here because the first conversion left it empty. The class has a
  // display mask of 0 now, so the line passes although the line bit is set.
  EXPECT_EQ(Convert(e, &out), 1);
  EXPECT_EQ(Count(out.lines), 1);
  EXPECT_EQ(Count(out.meshes), 1);
}

TEST_F(ShadingDispatchTest, PassedOverKindsMakeNothingAndAreNeverCounted) {
  Index* e = NewEntityOf(kPlainClass);
  // Coordinates no float holds: a converter would count them.
  PPoint point{};
  Set3(point.p, 1e39, 0, 0);
  Add(e, kKindPpoint, point);
  SMesh grid{};
  grid.c[0] = 2;
  grid.c[1] = 2;
  for (auto& row : grid.p)
    for (auto& p : row) Set3(p, 1e39, 0, 0);
  Add(e, kKindSmesh, grid);
  SEllipse ellipse{};
  Set3(ellipse.o, 1e39, 0, 0);
  ellipse.r[0] = 10;
  ellipse.r[1] = 5;
  Add(e, kKindSellipse, ellipse);
  SEllipArc ellipticArc{};
  Set3(ellipticArc.o, 1e39, 0, 0);
  ellipticArc.r[0] = 10;
  ellipticArc.e = 90;
  Add(e, kKindSelliparc, ellipticArc);
  SEllipse2 ellipseBody{};
  Set3(ellipseBody.s[0].o, 1e39, 0, 0);
  Add(e, kKindSellipse2, ellipseBody);
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 0);
  EXPECT_EQ(out.lines, nullptr);
  EXPECT_EQ(out.meshes, nullptr);
  EXPECT_EQ(out.faces, nullptr);
  // A primitive that fails to convert also returns 0 and leaves the chains empty. The empty tally
  // is what tells being passed over from failing.
  EXPECT_TRUE(Model().unconverted.counts.empty());
}

TEST_F(ShadingDispatchTest, OutOfRangeLineIsCountedUnderItsKindAndTheRestIsConverted) {
  Index* e = NewEntityOf(kPlainClass);
  Add(e, kKindPline, Line(1e39, 0, 0, 0, 0, 0));
  Add(e, kKindPcircle, Circle());
  RenderEntity out;
  // A primitive that fails does not end the walk: the circle after it is still converted and makes
  // the result 1.
  EXPECT_EQ(Convert(e, &out), 1);
  EXPECT_EQ(Count(out.lines), 1);
  EXPECT_EQ(Model().unconverted.counts, (std::map<int32_t, int32_t>{{kKindPline, 1}}));
}

TEST_F(ShadingDispatchTest, DimensionPointsLengthenAndShortenTheLineByTheRenderScale) {
  struct Case {
    const char* name;
    uint32_t mea;
    double offsetD;
    Point3d start, end;
  };
  // An extension moves the end outwards, a gap moves it inwards: 0 - 100 = -100, 1000 + 100 =
  // 1100, 1000 - 150 = 850. In the last case the gap of 30 x 50 = 1500 exceeds the length of 1000,
  // and the line is left whole.
  const Case cases[] = {
      {"kind 4 at the start: extension 2 x 50", Arrows(4, 0), 3, {-100, 0, 0}, {1000, 0, 0}},
      {"kind 4 at the end", Arrows(0, 4), 3, {0, 0, 0}, {1100, 0, 0}},
      {"kind 5 at the end: gap 3 x 50", Arrows(0, 5), 3, {0, 0, 0}, {850, 0, 0}},
      {"kind 5 with a gap longer than the line", Arrows(0, 5), 30, {0, 0, 0}, {1000, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entity has no size record of its own, so the drawing's default applies and has to be set
    // before the conversion.
    Model().defaultMeasureSize.offset_d = c.offsetD;
    Index* e = NewEntityOf(kPlainClass);
    Add(e, kKindPline, Line(0, 0, 0, 1000, 0, 0, c.mea));
    RenderEntity out;
    EXPECT_EQ(Convert(e, &out), 1);
    ASSERT_EQ(Count(out.lines), 1);
    const std::vector<Point3d> points = Points(*out.lines);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, c.start.x, 1e-3);
    EXPECT_NEAR(points[1].x, c.end.x, 1e-3);
    EXPECT_EQ(out.billboards, nullptr) << "kinds 4 and 5 draw no disc";
  }
}

TEST_F(ShadingDispatchTest, EntityDimensionSizeRecordWinsOverTheDrawingsDefault) {
  Index* e = NewEntityOf(kPlainClass);
  MeasureSizeRecord own{};
  own.offset_u = 4;
  own.dot = 9;  // not used: discs take the drawing's default size
  // The start moves by the entity's own 4 x 50 = 200, not by the default 100. The disc keeps the
  // default radius 0.5 x 50 = 25; the entity's `dot` would have given 450.
  Add(e, kKindMeasuresize, own);
  Add(e, kKindPline, Line(0, 0, 0, 1000, 0, 0, Arrows(4, 1)));
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 1);
  ASSERT_EQ(Count(out.lines), 1);
  EXPECT_NEAR(Points(*out.lines)[0].x, -200, 1e-3);
  ASSERT_EQ(Count(out.billboards), 1);
  ASSERT_EQ(Count(out.billboards->faces), 1);
  EXPECT_FLOAT_EQ(out.billboards->faces->vertices[0], 25.0f);
}

TEST_F(ShadingDispatchTest, CoincidentEndsGetNoArrowDiscs) {
  Index* e = NewEntityOf(kPlainClass);
  // The ends are 0.0005 apart, which is close enough to count as one point. The result of the
  // conversion is left open here; the test is about the discs.
  Add(e, kKindPline, Line(5, 5, 5, 5, 5, 5.0005, Arrows(1, 1)));
  RenderEntity out;
  Convert(e, &out);
  EXPECT_EQ(out.billboards, nullptr);
}

TEST_F(ShadingDispatchTest, ArcOfNoSweepMakesNothing) {
  Index* e = NewEntityOf(kPlainClass);
  // Both arrows and a value text are asked for, to show that an arc without sweep drops its
  // additions as well as its curve.
  Add(e, kKindParc, Arc(30, 30, Arrows(1, 1) | kMeaN));
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 0);
  EXPECT_EQ(out.lines, nullptr);
  EXPECT_EQ(out.billboards, nullptr);
  EXPECT_EQ(out.texts, nullptr);
}

TEST_F(ShadingDispatchTest, ArcHasDiscsAtItsEndPoints) {
  Index* e = NewEntityOf(kPlainClass);
  Add(e, kKindParc, Arc(0, 90, Arrows(2, 3)));
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 1);
  ASSERT_EQ(Count(out.lines), 1);
  const std::vector<Point3d> points = Points(*out.lines);
  EXPECT_NEAR(points.front().x, 100, 1e-6);
  EXPECT_NEAR(points.back().y, 100, 1e-6);
  ASSERT_EQ(Count(out.billboards), 2);
  // Newest first: the end's disc, then the start's.
  EXPECT_NEAR(out.billboards->anchor[1], 100, 1e-4);
  EXPECT_NEAR(out.billboards->next->anchor[0], 100, 1e-4);
}

TEST_F(ShadingDispatchTest, CurvesFollowTheKernelsTessellation) {
  db_.Shading().settings.division.chordLength = 1e9;  // the minimum: 8 segments a turn
  struct Case {
    const char* name;
    int32_t kind;
    int points;
  };
  PEllipArc ellipticArc{};
  ellipticArc.r[0] = 40;
  ellipticArc.r[1] = 20;
  Set3(ellipticArc.x, 1, 0, 0);
  Set3(ellipticArc.y, 0, 1, 0);
  ellipticArc.e = 190;
  PEllipse ellipse{};
  ellipse.r[0] = 40;
  ellipse.r[1] = 20;
  Set3(ellipse.x, 1, 0, 0);
  Set3(ellipse.y, 0, 1, 0);
  {
    Index* e = NewEntityOf(kPlainClass);
    Add(e, kKindPcircle, Circle());
    Add(e, kKindParc, Arc(0, 100));
    Add(e, kKindPellipse, ellipse);
    Add(e, kKindPelliparc, ellipticArc);
    RenderEntity out;
    EXPECT_EQ(Convert(e, &out), 1);
    // Eight segments a turn are 45 degrees each, and the number for a part of a turn is not
    // rounded up here: 100 degrees give 2 and 190 give 4. A line has one point more than segments,
    // so full turns have 9 points.
    std::vector<int> counts;
    for (const RenderLine* l = out.lines; l; l = l->next) counts.push_back(l->pointCount);
    // Newest first: the elliptic arc (4 of 8 segments), the ellipse, the arc
    // (2 of 8), the circle.
    EXPECT_EQ(counts, (std::vector<int>{5, 9, 3, 9}));
  }
  // Radii of at most 0.001 make nothing.
  PCircle tiny = Circle();
  tiny.r[0] = 0.001;
  // One radius at the limit is enough to drop the ellipse; the other is still 40.
  ellipse.r[1] = 0.001;
  Index* e = NewEntityOf(kPlainClass);
  Add(e, kKindPcircle, tiny);
  Add(e, kKindPellipse, ellipse);
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 0);
  // Curves that are too small are dropped silently and do not count as failed conversions.
  EXPECT_TRUE(Model().unconverted.counts.empty());
}

TEST_F(ShadingDispatchTest, HiddenPrimitivesMakeNothing) {
  Index* e = NewEntityOf(kPlainClass);
  PLine line = Line(0, 0, 0, 100, 0, 0, Arrows(1, 1));
  // A nonzero `atr` hides the primitive together with its arrow discs, although both ends ask for
  // one.
  line.atr = 1;
  Add(e, kKindPline, line);
  PCircle circle = Circle();
  circle.atr = 1;
  Add(e, kKindPcircle, circle);
  RenderEntity out;
  EXPECT_EQ(Convert(e, &out), 0);
  EXPECT_EQ(out.lines, nullptr);
  EXPECT_EQ(out.billboards, nullptr);
}

TEST_F(ShadingDispatchTest, ArrowDiscIsAFanAboutTheAnchorForTheDiscKindsOnly) {
  // Tries kinds beyond those that draw a disc, so that the gaps are checked too: 0, then 4 and 5,
  // which change the line's length, and those from 14 up.
  for (int kind = 0; kind < 64; ++kind) {
    const bool disc = (kind >= 1 && kind <= 3) || (kind >= 6 && kind <= 13);
    RenderEntity out;
    const int made = AddArrowDot(db_, &out, kind, nullptr, 7, Point3d{10, 20, 30}, Point3d{0, 0, 0});
    EXPECT_EQ(made, disc ? 1 : 0) << kind;
    EXPECT_EQ(out.billboards != nullptr, disc) << kind;
  }

  db_.Shading().settings.division.chordLength = 1e9;
  // With the chord length this large, the minimum decides, which fixes the ring at 8 points for
  // the exact comparison of triangles below.
  db_.Shading().settings.division.minSegments = 8;
  RenderEntity out;
  ASSERT_EQ(AddArrowDot(db_, &out, 1, nullptr, 7, Point3d{10, 20, 30}, Point3d{0, 0, 0}), 1);
  const RenderBillboard* billboard = out.billboards;
  ASSERT_NE(billboard, nullptr);
  EXPECT_EQ(billboard->anchor[0], 10.0f);
  EXPECT_EQ(billboard->anchor[1], 20.0f);
  // The anchor is in the renderer's coordinates, so its z has the opposite sign to the model
  // point's 30.
  EXPECT_EQ(billboard->anchor[2], -30.0f);
  ASSERT_EQ(Count(billboard->faces), 1);
  const RenderFace& face = *billboard->faces;
  EXPECT_EQ(face.colour, 7u);
  ASSERT_EQ(face.vertexCount, 9);  // 8 on the ring, the centre
  EXPECT_EQ(face.triangleCount, 8);
  for (int i = 0; i < 8; ++i) {
    const float* p = &face.vertices[3 * i];
    // The vertices are relative to the anchor: the ring lies around the origin in the plane z = 0,
    // at the default radius of 25.
    EXPECT_NEAR(std::hypot(p[0], p[1]), 25.0, 1e-4) << i;
    EXPECT_EQ(p[2], 0.0f);
  }
  // The centre is vertex 8, the last one, so its coordinates start at 3 x 8 = 24.
  EXPECT_EQ(face.vertices[24], 0.0f);
  EXPECT_EQ(face.vertices[25], 0.0f);
  // Triangle i joins ring point i, the centre 8 and ring point i + 1. The last one wraps round to
  // point 0, which closes the disc without a repeated vertex.
  const std::vector<uint16_t> fan = {0, 8, 1, 1, 8, 2, 2, 8, 3, 3, 8, 4, 4, 8, 5, 5, 8, 6, 6, 8, 7, 7, 8, 0};
  EXPECT_EQ(face.triangles, fan);
  EXPECT_EQ(out.lines, nullptr);
  EXPECT_EQ(out.faces, nullptr);
}

}  // namespace
