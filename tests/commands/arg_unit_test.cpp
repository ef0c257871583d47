// Argument units: kinds, coordinates, copies, the temporary primitive and
// the snaps made from it, grid snapping.
#include "commands/arg_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "document/view_list.h"

namespace {

// The map keeps each record at a fixed address until it is erased, so the pointers given out by
// LookUp can be compared later in the same test.
std::map<uint64_t, ViewRecord>& Views() {
  static std::map<uint64_t, ViewRecord> views;
  return views;
}

const ViewRecord* LookUp(uint64_t id) {
  // Uses find and not the index operator, which would add an empty record for an unknown id. Ids
  // such as 0 and 99 must give null.
  auto it = Views().find(id);
  return it == Views().end() ? nullptr : &it->second;
}

Matrix4d Identity() {
  Matrix4d m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// A view whose model-to-drawing matrix has the given rows (the inverse
// given too), with a grid.
ViewRecord MakeView(const Matrix4d& toSheet, const Matrix4d& toModel, const Point3d& gridOrigin, const Point3d& pitch,
                    int modeNumber) {
  ViewRecord v;
  // Clears the whole record first, so fields that are not set below read as zero. This works only
  // while ViewRecord is plain data.
  std::memset(&v, 0, sizeof v);
  v.modelToSheet = toSheet;
  v.sheetToModel = toModel;
  // Nine doubles in the order of the record's grid field: origin, pitch, then three zeros. The
  // order must follow the record, since the values are copied as raw bytes.
  const double grid[9] = {gridOrigin.x, gridOrigin.y, gridOrigin.z, pitch.x, pitch.y, pitch.z, 0, 0, 0};
  std::memcpy(v.grid, grid, sizeof grid);
  v.placement[1].modelNumber = modeNumber;
  return v;
}

// Model (x, y, z) shows at drawing (x, z, -y): a view looking along the
// model's +Y axis.
Matrix4d ElevationToSheet() {
  // Points multiply the matrix as row vectors: row i tells where input axis i goes. Row 1 sends
  // model y to drawing -z and row 2 sends model z to drawing y.
  Matrix4d m{};
  m.m[0][0] = 1;
  m.m[2][1] = 1;
  m.m[1][2] = -1;
  m.m[3][3] = 1;
  return m;
}
// The exact inverse: drawing y returns to model z and drawing z to model -y. Change it together
// with ElevationToSheet, as nothing derives one from the other.
Matrix4d ElevationToModel() {
  Matrix4d m{};
  m.m[0][0] = 1;
  m.m[1][2] = 1;
  m.m[2][1] = -1;
  m.m[3][3] = 1;
  return m;
}

// Scale 0.5 and shift (100, 50): a sheet placement of a plan view.
Matrix4d PlanToSheet() {
  Matrix4d m = Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.5;
  // The shift sits in row 3, as fits row vectors. Model (20, 20, 0) goes to 20 * 0.5 + 100 = 110
  // and 20 * 0.5 + 50 = 60.
  m.m[3][0] = 100;
  m.m[3][1] = 50;
  return m;
}
Matrix4d PlanToModel() {
  Matrix4d m = Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 2;
  // Undoing the placement doubles the shift as well: 110 * 2 - 200 = 20 and 60 * 2 - 100 = 20.
  m.m[3][0] = -200;
  m.m[3][1] = -100;
  return m;
}

// The ids avoid 0, which the tests use for a unit without a view, and 99, which stands for an
// unknown view.
constexpr uint64_t kPlan = 11;
constexpr uint64_t kElevation = 12;
constexpr uint64_t kScaledPlan = 13;

class ArgUnitTest : public ::testing::Test {
 protected:
  // The views differ where the tests need it. Plan and elevation have a pitch of 10 and the mode
  // numbers 3 and 4. The elevation's grid origin lies at y = 5. The scaled plan has no pitch, so
  // grid snapping has to refuse it.
  void SetUp() override {
    Views()[kPlan] = MakeView(Identity(), Identity(), {0, 0, 0}, {10, 10, 10}, 3);
    Views()[kElevation] = MakeView(ElevationToSheet(), ElevationToModel(), {0, 5, 0}, {10, 10, 10}, 4);
    Views()[kScaledPlan] = MakeView(PlanToSheet(), PlanToModel(), {0, 0, 0}, {0, 0, 0}, 0);
    SetArgViewLookup(&LookUp);
  }
  // The lookup, the snapper and the append failure are global settings. They are put back here so
  // that a test which stops early cannot affect the next one, and the lookup goes before the
  // records it points into.
  void TearDown() override {
    SetArgViewLookup(nullptr);
    SetPrimitiveSnapper(nullptr);
    SetPrimitiveAppendFailureAt(0);
    Views().clear();
  }
};

void ExpectPoint(const Point3d& got, const Point3d& want) {
  // Coordinates may have passed through matrix products or roundings, so they are compared within
  // a small tolerance instead of exactly.
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

// The rows test both ends of the range, 0 and 29, and the first values outside it, which give
// null. Kinds 7 and 8 share one name, so a name cannot be turned back into a kind.
TEST_F(ArgUnitTest, KindNamesCoverZeroToTwentyNineOnly) {
  const struct {
    int kind;
    const char* name;
  } cases[] = {{0, "基本"},          {1, "任意点"}, {7, "交点"}, {8, "交点"},   {13, "グリッド点"}, {16, "要素"},
               {18, "プリミティブ"}, {22, "隠線"},  {29, "線"},  {30, nullptr}, {-1, nullptr}};
  for (const auto& c : cases) {
    const char* name = ArgUnit::GetKindName(c.kind);
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << c.kind;
    } else {
      // Stops the test on a null name, because the string comparison after it needs a real string.
      ASSERT_NE(name, nullptr) << c.kind;
      EXPECT_STREQ(name, c.name) << c.kind;
    }
  }
}

TEST_F(ArgUnitTest, PointConvertsBetweenDrawingAndModelThroughItsView) {
  ArgUnitPnt unit;
  unit.m_viewId = kScaledPlan;
  unit.m_point = Point3d{110, 60, 0};
  ASSERT_TRUE(unit.IsDrawing());
  ASSERT_TRUE(unit.ToModel());
  EXPECT_TRUE(unit.IsModel());
  ExpectPoint(unit.m_point, {20, 20, 0});
  Point3d drawing;
  // GetDrawingPoint answers in drawing coordinates although the unit holds model ones at this
  // point, so callers need not convert the unit first.
  unit.GetDrawingPoint(&drawing);
  ExpectPoint(drawing, {110, 60, 0});
  ASSERT_TRUE(unit.ToDrawing());
  ExpectPoint(unit.m_point, {110, 60, 0});

  ArgUnitPnt lost;
  lost.m_viewId = 99;  // no such view
  // A failed conversion leaves the unit marked as drawing. ToDrawing then succeeds even with the
  // unknown view, because there is nothing to convert.
  EXPECT_FALSE(lost.ToModel());
  EXPECT_TRUE(lost.IsDrawing());
  EXPECT_TRUE(lost.ToDrawing()) << "already in drawing coordinates";
}

// A drawing unit takes its mode number from its window, raised to 1 when the window is 0. A model
// unit gives 1 until m_space is set, and then the number stored in its view, 3 for the plan.
TEST_F(ArgUnitTest, ModeNumbersFollowTheUnitsCoordinates) {
  ArgUnitPnt drawing;
  drawing.m_window = 5;
  EXPECT_EQ(drawing.GetMode(), 0);
  EXPECT_EQ(drawing.GetModeNumber(), 5);
  drawing.m_window = 0;
  EXPECT_EQ(drawing.GetModeNumber(), 1) << "at least 1";

  ArgUnitPnt model(Point3d{1, 2, 3});
  model.m_viewId = kPlan;
  EXPECT_EQ(model.GetMode(), 1);
  EXPECT_EQ(model.GetModeNumber(), 1) << "no space flag";
  model.m_space = 1;
  EXPECT_EQ(model.GetModeNumber(), 3) << "the view's mode number";
  EXPECT_EQ(model.GetViewModeNumber(), 3);

  // Entity numbers carry the mode in bits 62-63 and the mode number in 56-61.
  const ArgUnitEnt entity((uint64_t{2} << 62) | (uint64_t{9} << 56) | 77, 75);
  // The low part, 77, does not disturb the two fields above it: the mode reads 2 and the mode
  // number 9. Mode 2 counts as model just as mode 1 does.
  EXPECT_EQ(entity.GetMode(), 2);
  EXPECT_EQ(entity.GetModeNumber(), 9);
  EXPECT_TRUE(entity.IsModel());
  EXPECT_EQ(entity.GetKind(), kArgUnitEntity);
  // An entity unit without a number is neither model nor drawing, and its mode number is 0,
  // without the lower limit of 1 that points have.
  const ArgUnitEnt empty;
  EXPECT_FALSE(empty.IsModel());
  EXPECT_FALSE(empty.IsDrawing());
  EXPECT_EQ(empty.GetModeNumber(), 0);
}

TEST_F(ArgUnitTest, CopyKeepsPrimitivesButNotMergedDuplicates) {
  ArgUnitPrim prim;
  prim.SetEntity(ArgEntityRef{42, 75, 0, 0, 0, 7, 0, 0});
  ArgUnitPnt unit(Point3d{1, 2, 3});
  unit.m_kind = kArgUnitEndPoint;
  unit.SetPrimitive1(&prim);
  // The child has the same coordinates as its parent, as a merged duplicate would. Ownership
  // passes to the unit, and a copy starts without children.
  unit.AddChild(std::make_unique<ArgUnitPnt>(Point3d{1, 2, 3}));
  ASSERT_EQ(unit.GetChildCount(), 1);

  const ArgUnitPnt copy(unit);
  EXPECT_EQ(copy.GetKind(), kArgUnitEndPoint);
  ASSERT_NE(copy.GetPrimitive1(), nullptr);
  EXPECT_NE(copy.GetPrimitive1(), unit.GetPrimitive1()) << "a copy of its own";
  EXPECT_EQ(copy.GetPrimitive1()->GetEntityNumber(), 42u);
  EXPECT_EQ(copy.GetChildCount(), 0);
  EXPECT_EQ(copy.GetChild(0), nullptr);
  // The point comparison looks past the children: unit still has one and copy has none.
  EXPECT_TRUE(copy.IsSamePoint(unit));

  // Cloning is done through the base class, so the kind has to survive although the caller sees
  // only an ArgUnit.
  std::unique_ptr<ArgUnit> clone = unit.Clone();
  EXPECT_EQ(clone->GetKind(), kArgUnitEndPoint) << "clones keep their class";
}

// A class order of 0 in the table means that the primitive is not set. A missing primitive must
// not count as 0, or it would win over 40 in the third row. With neither set the priority is 1000.
TEST_F(ArgUnitTest, PriorityIsTheSmallerClassOrderOfTheSnappedPrimitives) {
  const struct {
    int first;  // 0: none
    int second;
    int want;
  } cases[] = {{0, 0, 1000}, {30, 0, 30}, {0, 40, 40}, {30, 20, 20}, {20, 30, 20}};
  for (const auto& c : cases) {
    ArgUnitPnt unit;
    ArgUnitPrim a, b;
    a.SetEntity(ArgEntityRef{1, 75, 0, 0, 0, c.first, 0, 0});
    b.SetEntity(ArgEntityRef{2, 75, 0, 0, 0, c.second, 0, 0});
    unit.SetPrimitive1(c.first ? &a : nullptr);
    unit.SetPrimitive2(c.second ? &b : nullptr);
    EXPECT_EQ(unit.GetPriority(), c.want) << c.first << "," << c.second;
  }
}

TEST_F(ArgUnitTest, MoveAddsTheVectorAndMarksTheUnitMoved) {
  ArgUnitPnt unit(Point3d{1, 2, 3});
  unit.Move(Point3d{10, 20, 30});
  ExpectPoint(unit.m_point, {11, 22, 33});
  // The kind is overwritten by the move, so what the point was before, such as an end point, is
  // lost.
  EXPECT_EQ(unit.GetKind(), kArgUnitMoved);
}

TEST_F(ArgUnitTest, RecordsNameTheirCoordinatesAndPick) {
  // One record is reused for several units, so each fill has to overwrite what the previous one
  // left behind.
  ArgAttributeRecord record;
  ArgUnitPnt model(Point3d{1, 2, 3});
  model.m_viewId = kPlan;
  model.FillArgRecord(&record);
  EXPECT_EQ(record.attributeId, kArgRecordModelPoint);
  EXPECT_EQ(record.viewId, kPlan);
  EXPECT_EQ(record.flags[0] + record.flags[1] + record.flags[2], 3);
  ArgUnitPnt drawing;
  drawing.FillArgRecord(&record);
  EXPECT_EQ(record.attributeId, kArgRecordDrawingPoint);

  // A clicked model entity's pick point is in model coordinates.
  ArgUnitEnt clicked((uint64_t{1} << 62) | 5, 75);
  // The pick is stored in drawing coordinates, and the view is what turns it into model ones:
  // (110, 60) becomes (20, 20) through the scaled plan.
  clicked.m_viewId = kScaledPlan;
  clicked.m_pick = Point3d{110, 60, 0};
  clicked.m_hitPrimitive = 4;
  clicked.FillArgRecord(&record);
  EXPECT_EQ(record.attributeId, kArgRecordEntity);
  EXPECT_EQ(record.hitPrimitive, 4);
  ExpectPoint(record.point, {20, 20, 0});

  // A window selection has no pick point: the store's no-value pattern.
  ArgUnitEnt windowed(5, 75);
  windowed.m_pickedBy = kPickedByWindow;
  Point3d p;
  // The point is written even though the answer is false, so a caller that ignores the answer gets
  // the no-value pattern.
  EXPECT_FALSE(windowed.GetPickPoint(&p));
  uint32_t words[2];
  // The pattern is a NaN, which compares unequal even to itself, so the bits are compared as two
  // words, low word first.
  std::memcpy(words, &p.x, sizeof words);
  EXPECT_EQ(words[0], 0xffffffffu);
  EXPECT_EQ(words[1], 0x7fffffffu);

  ArgUnit plain;
  // A leftover id is planted here so that clearing the record can be seen.
  record.attributeId = 5;
  plain.FillArgRecord(&record);
  EXPECT_EQ(record.attributeId, 0) << "the base clears the record";
}

// Each known hit kind gives one shape subrecord. A spiral has no subrecord of its own and is
// stored as an arc, 125. An unknown kind such as 999 still succeeds: it gives an entity with no
// subrecords and the unbuilt kind.
TEST_F(ArgUnitTest, BuildPrimitiveStoresOneSubrecordOfTheHitKind) {
  const struct {
    int hitKind;
    int wantKind;
    int wantSubrecord;  // 0: none
  } cases[] = {{kPrimSubPoint, kArgUnitPrimPoint, 122},
               {kPrimSubLine, kArgUnitPrimLine, 123},
               {kPrimSubCircle, kArgUnitPrimCircle, 124},
               {kPrimSubArc, kArgUnitPrimArc, 125},
               {kPrimHitSpiral, kArgUnitPrimArc, 125},
               {kPrimSubText, kArgUnitPrimText, 126},
               {kPrimSubPolyline, kArgUnitPrimPolyline, 154},
               {kPrimSubEllipse, kArgUnitPrimEllipse, 160},
               {kPrimSubEllipticArc, kArgUnitPrimEllipticArc, 161},
               {999, kArgUnitPrimitiveNotBuilt, 0}};
  for (const auto& c : cases) {
    ArgUnitPrim prim;
    // Set before the build, because the temporary entity takes its number 77 and layer 12 from
    // this reference.
    prim.SetEntity(ArgEntityRef{77, 75, 12, 3, 1, 0, 0, 0});
    PrimitiveHit hit;
    hit.vertices = {{0, 0, 0}, {1, 0, 0}};
    // The two zeros are the colour and line words. A zero word adds no subrecord, which is why one
    // is the full count below.
    ASSERT_TRUE(prim.BuildPrimitive(c.hitKind, 0, 0, hit)) << c.hitKind;
    EXPECT_EQ(prim.GetKind(), c.wantKind) << c.hitKind;
    const PrimitiveEntity* temp = prim.GetTemporaryEntity();
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->entity.number, 77u);
    EXPECT_EQ(temp->entity.layer, 12);
    if (c.wantSubrecord) {
      ASSERT_EQ(temp->subrecords.size(), 1u) << c.hitKind;
      EXPECT_EQ(temp->subrecords[0].kind, c.wantSubrecord) << c.hitKind;
    } else {
      EXPECT_TRUE(temp->subrecords.empty());
    }
  }
}

TEST_F(ArgUnitTest, BuildPrimitiveAddsColourAndLineWordsOrFailsWhole) {
  PrimitiveHit hit;
  hit.p0 = {1, 2, 3};
  hit.value = 7.9;
  ArgUnitPrim prim;
  ASSERT_TRUE(prim.BuildPrimitive(kPrimSubPoint, 5, 0x30, hit));
  const PrimitiveEntity* temp = prim.GetTemporaryEntity();
  // The order is fixed: shape, then colour, then line attribute. The loop below relies on it,
  // since failing the first, second or third append hits each of these in turn.
  ASSERT_EQ(temp->subrecords.size(), 3u);
  EXPECT_EQ(temp->subrecords[0].pointValue, 7) << "the fourth value truncated";
  EXPECT_EQ(temp->subrecords[1].kind, kPrimSubColor);
  EXPECT_EQ(temp->subrecords[1].word, 5);
  EXPECT_EQ(temp->subrecords[2].kind, kPrimSubLineAttr);
  EXPECT_EQ(temp->subrecords[2].word, 0x30);

  // Any failing append leaves no entity and the unbuilt kind.
  for (int failing = 1; failing <= 3; ++failing) {
    // Appends are counted from 1, and 0 turns the failure off, as TearDown does. A failure at the
    // third append must also discard the two subrecords already stored.
    SetPrimitiveAppendFailureAt(failing);
    ArgUnitPrim broken;
    EXPECT_FALSE(broken.BuildPrimitive(kPrimSubPoint, 5, 0x30, hit)) << failing;
    EXPECT_EQ(broken.GetTemporaryEntity(), nullptr);
    EXPECT_EQ(broken.GetKind(), kArgUnitPrimitiveNotBuilt);
  }
}

TEST_F(ArgUnitTest, PrimitiveCopiesOwnTheirTemporaryEntity) {
  ArgUnitPrim prim;
  ASSERT_TRUE(prim.BuildPrimitive(kPrimSubLine, 0, 0, PrimitiveHit{}));
  const ArgUnitPrim copy(prim);
  ASSERT_NE(copy.GetTemporaryEntity(), nullptr);
  // Different addresses show that each unit has its own entity, so destroying or rebuilding one
  // leaves the other intact. IsSame compares content and so still matches.
  EXPECT_NE(copy.GetTemporaryEntity(), prim.GetTemporaryEntity());
  EXPECT_TRUE(copy.IsSame(prim));
  ArgUnitPrim other = prim;
  // The sub-index is part of what makes two primitives the same, even when the entity and its
  // shape agree.
  other.m_subIndex = 2;
  EXPECT_FALSE(other.IsSame(prim));
}

// Answers the pick moved by a fixed offset, and records the views it got.
class OffsetSnapper : public PrimitiveSnapper {
 public:
  Point3d offset{0, 0, 0};
  int status = 0;
  const ViewRecord* seenA = nullptr;
  const ViewRecord* seenB = nullptr;
  // The point is written even when the status reports a failure, so the unit under test has to
  // check the status and cannot judge by the point.
  int Answer(const Point3d& pick, Point3d* out) const {
    *out = Point3d{pick.x + offset.x, pick.y + offset.y, pick.z + offset.z};
    return status;
  }
  int SnapCenterPoint(const PrimitiveEntity&, int, const Point3d& pick, Point3d* out) override {
    return Answer(pick, out);
  }
  int SnapEndPoint(const PrimitiveEntity&, int, const Point3d& pick, Point3d* out) override {
    return Answer(pick, out);
  }
  int SnapMidPoint(const PrimitiveEntity&, int, const Point3d& pick, Point3d* out) override {
    return Answer(pick, out);
  }
  int SnapNearestPoint(const PrimitiveEntity&, int, const Point3d& pick, const Point3d&, Point3d* out) override {
    return Answer(pick, out);
  }
  int SnapIntersection(const PrimitiveEntity&, const ViewRecord* a, const PrimitiveEntity&, const ViewRecord* b, int,
                       const Point3d& pick, Point3d* out) override {
    // The addresses are kept as received, so a test can tell exactly which view record each
    // primitive was searched in.
    seenA = a;
    seenB = b;
    return Answer(pick, out);
  }
};

// The reach is measured in x and y only and includes its limit. An offset of (6000, 8000) is
// exactly 10000 long and is taken, 10000.5 is not, and 50000 along z does not count.
TEST_F(ArgUnitTest, EndAndMiddleSnapsReachTenThousandUnits) {
  OffsetSnapper snapper;
  SetPrimitiveSnapper(&snapper);
  ArgUnitPrim prim;
  // Pick and window belong to the unit and not to the temporary entity. The snapper starts from
  // this pick, and the resulting points take over window 2.
  prim.m_pick = Point3d{5, 5, 0};
  prim.m_window = 2;
  ASSERT_TRUE(prim.BuildPrimitive(kPrimSubLine, 0, 0, PrimitiveHit{}));
  const struct {
    Point3d offset;
    bool taken;
  } cases[] = {{{10000, 0, 0}, true}, {{10000.5, 0, 0}, false}, {{6000, 8000, 0}, true}, {{0, 0, 50000}, true}};
  for (const auto& c : cases) {
    snapper.offset = c.offset;
    EXPECT_EQ(prim.SnapEnd() != nullptr, c.taken) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(prim.SnapMiddle() != nullptr, c.taken) << c.offset.x << "," << c.offset.y;
    EXPECT_NE(prim.SnapPoint(), nullptr) << "a point snap has no reach";
    EXPECT_NE(prim.SnapCentre(), nullptr);
  }
  // Set before the table is built, because the snaps run while its rows are initialised. Each one
  // then gives (5 + 1, 5, 0).
  snapper.offset = Point3d{1, 0, 0};
  const struct {
    std::unique_ptr<ArgUnitPnt> unit;
    int kind;
  } made[] = {{prim.SnapCentre(), kArgUnitCentre},
              {prim.SnapEnd(), kArgUnitEndPoint},
              {prim.SnapMiddle(), kArgUnitMidPoint},
              {prim.SnapNearest(), kArgUnitNearest},
              {prim.SnapPoint(), kArgUnitPointPrimitive}};
  for (const auto& m : made) {
    ASSERT_NE(m.unit, nullptr);
    EXPECT_EQ(m.unit->GetKind(), m.kind);
    EXPECT_EQ(m.unit->m_window, 2);
    EXPECT_TRUE(m.unit->IsDrawing());
    ExpectPoint(m.unit->m_point, {6, 5, 0});
  }
  // The offset is still well within reach, so the null result can come only from the nonzero
  // status.
  snapper.status = 1;
  EXPECT_EQ(prim.SnapEnd(), nullptr) << "a failing search gives no point";
  ArgUnitPrim unbuilt;
  // Set back to success so that the missing temporary entity is the only reason left for a null
  // result.
  snapper.status = 0;
  EXPECT_EQ(unbuilt.SnapCentre(), nullptr) << "no temporary entity";
}

// When both picks are model ones, the second primitive is also searched in the first one's view.
// In the other rows each keeps its own view. The resulting point takes the first unit's view, or
// the second's when the first has none, as in the third row.
TEST_F(ArgUnitTest, IntersectionSeesTwoModelPicksThroughTheFirstView) {
  OffsetSnapper snapper;
  SetPrimitiveSnapper(&snapper);
  const struct {
    int worldA, worldB;
    uint64_t viewA, viewB;
    bool sharedView;
    uint64_t resultView;
  } cases[] = {{1, 1, kPlan, kElevation, true, kPlan},
               {1, 0, kPlan, kElevation, false, kPlan},
               {0, 0, 0, kElevation, false, kElevation},
               {0, 0, 0, 0, false, 0}};
  for (const auto& c : cases) {
    ArgUnitPrim a, b;
    a.m_world = c.worldA;
    b.m_world = c.worldB;
    a.m_viewId = c.viewA;
    b.m_viewId = c.viewB;
    ASSERT_TRUE(a.BuildPrimitive(kPrimSubLine, 0, 0, PrimitiveHit{}));
    ASSERT_TRUE(b.BuildPrimitive(kPrimSubLine, 0, 0, PrimitiveHit{}));
    std::unique_ptr<ArgUnitPnt> hit = a.SnapIntersection(b);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetKind(), kArgUnitIntersection);
    // An id of 0 looks up to null, so the last row also checks that the snapper is called without
    // any view.
    EXPECT_EQ(snapper.seenA, LookUp(c.viewA));
    EXPECT_EQ(snapper.seenB, c.sharedView ? LookUp(c.viewA) : LookUp(c.viewB));
    EXPECT_EQ(hit->m_viewId, c.resultView);
  }
}

// Rounding goes to the nearest grid line. In the plan 12 becomes 10 and 37 becomes 40. In the
// elevation z = 17 becomes 20, while y is set by the plane at 5 and not by the pitch.
TEST_F(ArgUnitTest, GridSnapUsesThePlanePlaneOrTheFacingElevationPlane) {
  const struct {
    uint64_t view;
    Point3d point;
    Point3d want;
  } cases[] = {
      // Plan: along the view direction onto z = 0, then the pitch.
      {kPlan, {12, 37, 17}, {10, 40, 0}},
      // Looking along +Y: onto the plane y = 5 through the grid origin.
      {kElevation, {12, 37, 17}, {10, 5, 20}},
  };
  for (const auto& c : cases) {
    ArgUnitPnt unit(c.point);
    unit.m_viewId = c.view;
    ASSERT_TRUE(unit.SnapToGrid()) << c.view;
    ExpectPoint(unit.m_point, c.want);
    EXPECT_EQ(unit.GetKind(), kArgUnitGridPoint);
  }
  ArgUnitPnt drawing;
  // The plan view has a usable grid, so the refusal is due to the drawing coordinates alone.
  drawing.m_viewId = kPlan;
  EXPECT_FALSE(drawing.SnapToGrid()) << "a drawing point";
  ArgUnitPnt noPitch(Point3d{1, 1, 1});
  // This view's pitch is zero on each axis, which leaves no grid lines to round to.
  noPitch.m_viewId = kScaledPlan;
  EXPECT_FALSE(noPitch.SnapToGrid()) << "no pitch";
  ArgUnitPnt noView(Point3d{1, 1, 1});
  EXPECT_FALSE(noView.SnapToGrid());
}

// In the plan the view runs along z, so the point drops from z = 9 to 0 with x and y kept. The
// elevation's direction is parallel to that plane, so the call fails and leaves the point as it
// was.
TEST_F(ArgUnitTest, WorkPlaneProjectionFollowsTheViewDirection) {
  ArgUnitPnt plan(Point3d{3, 4, 9});
  plan.m_viewId = kPlan;
  ASSERT_TRUE(plan.ProjectToWorkPlane());
  ExpectPoint(plan.m_point, {3, 4, 0});
  ArgUnitPnt side(Point3d{3, 4, 9});
  side.m_viewId = kElevation;
  EXPECT_FALSE(side.ProjectToWorkPlane()) << "a view along Y never meets z = 0";
  ExpectPoint(side.m_point, {3, 4, 9});
}

}  // namespace
