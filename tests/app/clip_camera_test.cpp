// The clip window's camera: the standard directions, the view angles and
// their rounding, the target's move, the rebuild of the matrices and the
// clip boxes, and the move of a clip box's face.
#include "app/clip_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "document/database.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/null_document_host.h"

namespace {

Matrix4d RotationOf(const Point3d& angles) {
  Matrix4d m, inv;
  EXPECT_EQ(MakeViewTransform(Point3d{0, 0, 0}, Point3d{0, 0, 0}, 1.0, angles.x, angles.y, angles.z, 0, &m, &inv), 0);
  return m;
}

void ExpectSameRotation(const Point3d& a, const Point3d& b, const char* what) {
  const Matrix4d ma = RotationOf(a), mb = RotationOf(b);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ma.m[r][c], mb.m[r][c], 1e-9) << what << " [" << r << "][" << c << "]";
}

TEST(StandardViewPresetTest, EachKindHasItsAnglesCodeAndShownModeNumbers) {
  struct Case {
    int kind;
    double x, z;
    int code;
    std::set<int> shown;  // besides 1-5 and 8-10
  } cases[] = {
      {0, 0, 0, 11, {6, 11, 21}},     {10, 0, 0, 11, {6, 11, 21}},   {-1, 0, 0, 11, {6, 11, 21}},
      {1, 90, 0, 12, {7, 12, 22}},    {2, 90, -90, 13, {7, 13, 23}}, {3, 90, 90, 15, {7, 15, 25}},
      {4, 90, 180, 14, {7, 14, 24}},  {5, 70, -30, 16, {7, 16, 26}}, {6, 70, 30, 17, {7, 17, 26}},
      {7, 70, -120, 18, {7, 18, 26}}, {8, 70, 120, 19, {7, 19, 26}}, {9, 0, 0, 30, {7, 26, 30}},
  };
  for (const Case& c : cases) {
    const StandardViewPreset p = GetStandardViewPreset(c.kind);
    EXPECT_EQ(p.angles.x, c.x) << c.kind;
    EXPECT_EQ(p.angles.y, 0) << c.kind;
    EXPECT_EQ(p.angles.z, c.z) << c.kind;
    EXPECT_EQ(p.viewCode, c.code) << c.kind;
    std::set<int> shown = c.shown;
    shown.insert({1, 2, 3, 4, 5, 8, 9, 10});
    for (int n = 0; n < kViewModelMaskSize; ++n)
      EXPECT_EQ(p.modelMask[n], shown.count(n) ? 0xFC : 0xFF) << c.kind << " mode number " << n;
  }
}

TEST(ViewAnglesTest, TheViewAnglesDescribeTheSameRotation) {
  EXPECT_NEAR(AxisToView(Point3d{0, 0, 0}).vertical, 90, 1e-9) << "the plan looks straight down";
  EXPECT_NEAR(AxisToView(Point3d{90, 0, 0}).vertical, 0, 1e-9) << "the front view looks level";
  const Point3d cases[] = {{0, 0, 0},    {90, 0, 0},   {90, 0, -90}, {90, 0, 180}, {70, 0, -120},
                           {30, 20, 10}, {-40, 5, 70}, {0, 0, 35},   {180, 0, 0},  {10, 90, 0}};
  for (const Point3d& a : cases) ExpectSameRotation(ViewToAxis(AxisToView(a)), a, "there and back");
}

TEST(ViewAnglesTest, FourTiltsOf30DegreesStopAt90) {
  for (int direction : {2, 3}) {
    Point3d angles{90, 0, 0};  // level: vertical 0
    const double sign = direction == 2 ? 1 : -1;
    const double expected[] = {30, 60, 90, 90};
    for (double v : expected) {
      angles = TurnViewAngles(angles, direction, 30);
      EXPECT_NEAR(AxisToView(angles).vertical, sign * v, 1e-6) << direction;
    }
  }
}

TEST(ViewAnglesTest, ViewAnglesAreRoundedTo2DecimalsAndRotationAnglesTo8) {
  // From the plan, a turn of 12.345 degrees is one of 12.35.
  const Point3d turned = TurnViewAngles(Point3d{0, 0, 0}, 4, 12.345);
  EXPECT_DOUBLE_EQ(turned.x, 0);
  EXPECT_DOUBLE_EQ(turned.y, 0);
  EXPECT_DOUBLE_EQ(turned.z, -12.35);
  const Point3d tilted = TurnViewAngles(Point3d{33.3, 0, 20}, 3, 10.004);
  const ViewAngles v = AxisToView(tilted);
  EXPECT_NEAR(v.vertical, RoundOff(v.vertical, 2), 1e-6);
  EXPECT_NEAR(v.horizontal, RoundOff(v.horizontal, 2), 1e-6);
  for (double a : {tilted.x, tilted.y, tilted.z}) EXPECT_EQ(a, RoundOff(a, 8)) << a;
  EXPECT_EQ(RoundOff(2.345, 2), 2.35);
  EXPECT_EQ(RoundOff(-2.345, 2), -2.35);
}

// A record with the plan view over the extents (0,0,0)-(100,100,100) and
// one clip box along the axes.
struct ClipRecord {
  ClipRecord() {
    record.placement[1].frameMin = Point3d{0, 0, 0};
    record.placement[1].frameMax = Point3d{100, 100, 100};
    record.placement[1].target = Point3d{50, 50, 50};
    record.placement[1].scale = 1.0;
    box.cornerA = Point3d{10, 20, 30};
    box.cornerB = Point3d{40, 60, 90};
    box.axisStored = Point3d{1, 0, 0};
    box.referenceStored = Point3d{0, 1, 0};
    record.clipFrames = &box;
  }
  ViewRecord record{};
  ClipFrameRecord box{};
};

TEST(ClipCameraTest, TheRebuildMakesTheMatricesAndTheBoxBounds) {
  ClipRecord r;
  ASSERT_TRUE(RebuildClipCamera(&r.record));
  // The view keeps sizes (scale 1): the bounds span the box.
  EXPECT_NEAR(r.box.clipMax.x - r.box.clipMin.x, 30, 1e-9);
  EXPECT_NEAR(r.box.clipMax.y - r.box.clipMin.y, 40, 1e-9);
  EXPECT_NEAR(r.box.clipMax.z - r.box.clipMin.z, 60, 1e-9);
  EXPECT_NEAR(std::hypot(r.box.axis.x, r.box.axis.y, r.box.axis.z), 1, 1e-12);
  // The inverse takes the view back.
  const Point3d p{12, 34, 56};
  const Point3d back = TransformedPoint(TransformedPoint(p, r.record.modelToSheet), r.record.sheetToModel);
  EXPECT_NEAR(back.x, p.x, 1e-9);
  EXPECT_NEAR(back.y, p.y, 1e-9);
  EXPECT_NEAR(back.z, p.z, 1e-9);
  r.record.placement[1].scale = 0;
  EXPECT_FALSE(RebuildClipCamera(&r.record));
}

// A preset on a record whose clip box holds nothing that shows: the
// target stays, the scale is taken 0.9 times, no zoom; the direction, its
// mask and the kept values are the preset's.
// Where the model's axes land on the sheet: each standard direction shows
// the drawing as seen from its side, the model's vertical upright on the
// screen (a side view seen along the other horizontal axis), and a turn of
// the front view by a quarter is the side view, still upright.
TEST(ClipCameraTest, TheDirectionsShowTheModelUprightFromTheirSide) {
  const double s70 = std::sin(70 * 3.141592654 / 180);
  struct Case {
    int kind;
    Point3d x, y, z;  // the sheet x and y of the model's unit axes (z unused)
  } cases[] = {
      {0, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},   // plan from above
      {1, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},   // front: from -y
      {2, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},   // right: from +x
      {3, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}},  // left: from -x
      {4, {-1, 0, 0}, {0, 0, 0}, {0, 1, 0}},  // back: from +y
      {5, {std::cos(0.5235987756), std::nan(""), 0}, {std::sin(0.5235987756), std::nan(""), 0}, {0, s70, 0}},
      {8, {std::cos(2.0943951024), std::nan(""), 0}, {-std::sin(2.0943951024), std::nan(""), 0}, {0, s70, 0}},
  };
  const auto expectAxis = [](const Matrix4d& view, const Point3d& axis, const Point3d& want, const std::string& what) {
    const Point3d got = TransformedDirection(axis, view);
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    if (!std::isnan(want.y)) {
      EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    }
  };
  for (const Case& c : cases) {
    ClipRecord r;
    r.record.placement[1].angles = GetStandardViewPreset(c.kind).angles;
    ASSERT_TRUE(RebuildClipCamera(&r.record));
    const std::string kind = "kind " + std::to_string(c.kind);
    expectAxis(r.record.modelToSheet, {1, 0, 0}, c.x, kind + " model x");
    expectAxis(r.record.modelToSheet, {0, 1, 0}, c.y, kind + " model y");
    expectAxis(r.record.modelToSheet, {0, 0, 1}, c.z, kind + " model z");
  }
  struct Turn {
    int direction;
    double sheetXOfModelY;
  } turns[] = {{4, 1}, {1, -1}};
  for (const Turn& t : turns) {
    ClipRecord r;
    r.record.placement[1].angles = TurnViewAngles(GetStandardViewPreset(1).angles, t.direction, 90);
    ASSERT_TRUE(RebuildClipCamera(&r.record));
    const std::string what = "front turned by direction " + std::to_string(t.direction);
    expectAxis(r.record.modelToSheet, {0, 0, 1}, {0, 1, 0}, what + ", model z");
    expectAxis(r.record.modelToSheet, {0, 1, 0}, {t.sheetXOfModelY, 0, 0}, what + ", model y");
  }
}

TEST(ClipCameraTest, APresetOverAnEmptyClipBoxKeepsTheTargetAndShrinksTheScale) {
  ResetProcessState();
  {
    NullDocumentHost host;
    CNARODoc document(host);
    Database& db = document.GetDatabase();
    db.PushCurrent(nullptr);
    for (bool withBox : {true, false}) {
      ClipRecord r;
      if (!withBox) r.record.clipFrames = nullptr;
      r.record.placement[1].scale = 2.0;
      ClipZoomRect zoom{1, 2, 3, 4};
      EXPECT_FALSE(ApplyStandardView(&r.record, 1, &zoom)) << withBox;
      EXPECT_EQ(zoom.x1, 1) << "no zoom";
      const ViewPlacement& p = r.record.placement[1];
      EXPECT_DOUBLE_EQ(p.scale, 1.8);
      EXPECT_EQ(p.target.x, 50);
      EXPECT_EQ(p.target.z, 50);
      EXPECT_EQ(p.angles.x, 90);
      EXPECT_EQ(p.modelNumber, 12);
      EXPECT_EQ(r.record.modelMask[22], 0xFC);
      EXPECT_EQ(r.record.modelMask[21], 0xFF);
      EXPECT_EQ(r.record.placement[0].angles.x, 90) << "kept";
      EXPECT_EQ(r.record.placement[0].modelNumber, 12);
      EXPECT_EQ(r.record.placement[0].target.y, 50);
      // The camera is the new one.
      ViewRecord expected = r.record;
      ASSERT_TRUE(RebuildClipCamera(&expected));
      EXPECT_EQ(r.record.modelToSheet.m[1][2], expected.modelToSheet.m[1][2]);
    }
    db.PopCurrent();
  }
  ResetProcessState();
}

// A preset over a clip box that holds a model line: the target is the
// middle of what shows, the scale fits it into the extents (then 0.9 of
// that), and the canvas zooms to it seen along the preset, 5 % larger.
TEST(ClipCameraTest, APresetFitsWhatTheClipBoxShows) {
  ResetProcessState();
  {
    NullDocumentHost host;
    CNARODoc document(host);
    Database& db = document.GetDatabase();
    db.PushCurrent(nullptr);
    PLine line{};
    const double s[3] = {15, 25, 35}, e[3] = {35, 55, 85};
    std::copy(std::begin(s), std::end(s), line.s);
    std::copy(std::begin(e), std::end(e), line.e);
    Index* entity = AllocEntity();
    ASSERT_EQ(SetEntityMode(entity, 1, 1), 0);
    ASSERT_EQ(SetEntityClass(entity, 51), 0);
    entity->layer = 3;
    ASSERT_EQ(AddSubrecords(entity, kKindPline, {&line}), 0);
    ASSERT_EQ(CommitEntity(entity, kCommitAdd), 0);

    ClipRecord r;
    ClipZoomRect zoom;
    ASSERT_TRUE(ApplyStandardView(&r.record, 1, &zoom));
    const ViewPlacement& p = r.record.placement[1];
    EXPECT_NEAR(p.target.x, 25, 1e-9);
    EXPECT_NEAR(p.target.y, 40, 1e-9);
    EXPECT_NEAR(p.target.z, 60, 1e-9);
    // From the front the line spans 20 across and 50 up: the extents' 100
    // take 50 twice, 0.9 of that.
    EXPECT_NEAR(p.scale, 1.8, 1e-9);
    EXPECT_NEAR(zoom.x1, 50 - 18 - 1.8, 1e-6);
    EXPECT_NEAR(zoom.x2, 50 + 18 + 1.8, 1e-6);
    EXPECT_NEAR(zoom.y1, 50 - 45 - 4.5, 1e-6);
    EXPECT_NEAR(zoom.y2, 50 + 45 + 4.5, 1e-6);
    db.PopCurrent();
  }
  ResetProcessState();
}

TEST(ClipCameraTest, MovesOfTheTargetFollowTheScreenDirections) {
  struct Case {
    int direction;
    double dx, dy;
  } cases[] = {{1, -5, 0}, {2, 0, 5}, {3, 0, -5}, {4, 5, 0}};
  for (const Case& c : cases) {
    ClipRecord r;
    ASSERT_TRUE(RebuildClipCamera(&r.record));
    MoveClipTarget(&r.record, c.direction, 5);
    const Point3d t = r.record.placement[1].target;
    EXPECT_NEAR(t.x, 50 + c.dx, 1e-9) << c.direction;
    EXPECT_NEAR(t.y, 50 + c.dy, 1e-9) << c.direction;
    EXPECT_NEAR(t.z, 50, 1e-9) << c.direction;
    EXPECT_EQ(r.record.placement[0].target.x, t.x) << "the kept target follows";
  }
}

TEST(ClipCameraTest, MovingAFaceChangesTheCornerItNames) {
  struct Case {
    int flags;
    Point3d a, b;
  } cases[] = {
      {0x000, {8, 20, 30}, {40, 60, 90}},   // first face outwards
      {0x100, {12, 20, 30}, {40, 60, 90}},  // first face inwards
      {0x010, {10, 20, 30}, {42, 60, 90}},  // second face outwards
      {0x110, {10, 20, 30}, {38, 60, 90}},  // second face inwards: the box shrinks
      {0x001, {10, 18, 30}, {40, 60, 90}},  // along the second direction
      {0x012, {10, 20, 30}, {40, 60, 92}},  // along the normal of both
  };
  for (const Case& c : cases) {
    ClipRecord r;
    ClipFrameRecord second = r.box;
    second.next = nullptr;
    r.box.next = &second;
    ASSERT_TRUE(RebuildClipCamera(&r.record));
    ASSERT_TRUE(MoveClipBoxFace(&r.record, c.flags, 2));
    for (const ClipFrameRecord* box : {&r.box, &second}) {
      EXPECT_NEAR(box->cornerA.x, c.a.x, 1e-12) << c.flags;
      EXPECT_NEAR(box->cornerA.y, c.a.y, 1e-12) << c.flags;
      EXPECT_NEAR(box->cornerA.z, c.a.z, 1e-12) << c.flags;
      EXPECT_NEAR(box->cornerB.x, c.b.x, 1e-12) << c.flags;
      EXPECT_NEAR(box->cornerB.y, c.b.y, 1e-12) << c.flags;
      EXPECT_NEAR(box->cornerB.z, c.b.z, 1e-12) << c.flags;
      EXPECT_NEAR(box->clipMax.x - box->clipMin.x, std::fabs(c.b.x - c.a.x), 1e-9) << c.flags;
    }
  }
  ClipRecord none;
  none.record.clipFrames = nullptr;
  EXPECT_FALSE(MoveClipBoxFace(&none.record, 0x110, 2));
}

}  // namespace
