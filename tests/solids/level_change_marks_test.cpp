// Level-change marks of offset fittings: the return-air flag, the
// measurement of S-ducts and beam wraps built here plate by plate, the two
// symbols, and the placed marks checked against points turned, mirrored and
// moved by hand.
#include "solids/fittings/level_change_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

// The barb leaves at 150 degrees, as the kernel's pi gives them in radians.
const double kCos150 = std::cos(2.6179938783333334);
const double kSin150 = std::sin(2.6179938783333334);
constexpr uint16_t kCollarStyle = 0x201;  // the solid style word of flange collars

struct Segment {
  Point3d s, e;
};

SRectangle Face(const Point3d& o, const Point3d& u, const Point3d& v, double width, double height) {
  SRectangle f{};
  PointToArray(o, f.o);
  PointToArray(u, f.x);
  PointToArray(v, f.z);
  f.r[0] = width;
  f.r[1] = height;
  return f;
}

// A piece between two face centres with one direction and size.
SRectangle2 Piece(const Point3d& a, const Point3d& b, const Point3d& v, double width, double height, int32_t edgeMode,
                  uint16_t style = 0) {
  SRectangle2 p{};
  p.s[0] = Face(a, {0, 0, 0}, v, width, height);
  p.s[1] = Face(b, {0, 0, 0}, v, width, height);
  p.s[0].head.sty = p.s[1].head.sty = style;
  for (int32_t& l : p.l) l = edgeMode;
  return p;
}

Point3d Along(const Point3d& p, const Point3d& v, double t) { return {p.x + t * v.x, p.y + t * v.y, p.z + t * v.z}; }

class LevelChangeMarksTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    Make(kClassDuct);
    StoreAll();  // new entities need a non-empty store
  }
  void TearDown() override {
    for (Index* e : ducts_) FreeEntity(e);
    DrawingFixture::TearDown();
  }

  Index* NewDuct() {
    Index* e = AllocEntity();
    e->layer = 33;
    e->classNo = kClassDuct;
    ducts_.push_back(e);
    return e;
  }

  // An S-duct from plate 1 at c1 to plate 2 at c2, plate 1's axis v,
  // height h: a flange collar at each plate (met first by the scans), an
  // insulation shell of another height over the whole duct, and two body
  // pieces meeting half-way.
  Index* SDuct(const Point3d& c1, const Point3d& c2, const Point3d& v, double h, double h2 = -1) {
    if (h2 < 0) h2 = h;
    Index* d = NewDuct();
    const SRectangle plate1 = Face(c1, {0, 0, 1}, v, 560, h + 60);
    const SRectangle plate2 = Face(c2, {0, 0, 1}, v, 560, h2 + 60);
    EXPECT_EQ(AddSubrecords(d, kKindSrectangle, {&plate1, &plate2}), 0);
    Point3d mid;
    MidPoint(c1, c2, &mid);
    SRectangle2 shell = Piece(c1, c2, v, 600, h + 200, 1);
    shell.sur[0] = 0x1000000u;
    const SRectangle2 collar1 = Piece(c1, Along(c1, v, -30), v, 506, h + 6, 1, kCollarStyle);
    const SRectangle2 collar2 = Piece(c2, Along(c2, v, 30), v, 506, h2 + 6, 1, kCollarStyle);
    const SRectangle2 body1 = Piece(c1, mid, v, 500, h, 1);
    const SRectangle2 body2 = Piece(mid, c2, v, 500, h2, 1);
    EXPECT_EQ(AddSubrecords(d, kKindSrectangle2, {&shell, &collar1, &collar2, &body1, &body2}), 0);
    return d;
  }

  // The segments of the mark's lines (every entity but the last, the
  // text, unless `withText` is false), in the order they were drawn (the
  // chain holds the last one first).
  static std::vector<Segment> Lines(const Index* mark, bool withText = true) {
    std::vector<Segment> out;
    for (; mark != nullptr && (!withText || mark->next != nullptr); mark = mark->next) {
      PLine l{};
      EXPECT_EQ(GetSubrecord(mark, kKindPline, 1, &l), 0);
      out.insert(out.begin(), Segment{PointFromArray(l.s), PointFromArray(l.e)});
    }
    return out;
  }

  static const Index* TextEntity(const Index* mark) {
    while (mark != nullptr && mark->next != nullptr) mark = mark->next;
    return mark;
  }

  static PText Text(const Index* mark, std::string* word) {
    PText r{};
    EXPECT_EQ(GetSubrecord(TextEntity(mark), kKindPtext, 1, &r), 0);
    *word = r.text != nullptr ? r.text : "";
    DbFree(r.text);
    r.text = nullptr;
    return r;
  }

  // Points of a symbol in its own frame, mirrored in x when asked, turned
  // counter-clockwise by `deg` and moved to the origin.
  static std::vector<Point3d> Placed(std::vector<Point3d> local, bool mirror, double deg, const Point3d& origin) {
    const double a = deg * 3.141592653589793 / 180.0;
    for (Point3d& p : local) {
      if (mirror) p.x = -p.x;
      const Point3d t{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), 0};
      p = {t.x + origin.x, t.y + origin.y, origin.z};
    }
    return local;
  }

  static std::vector<Point3d> StepPoints(double a, double b, int drop) {
    const double s = drop == 1 ? 1 : -1;
    const Point3d p3{b / 3, -s * a / 6, 0};
    return {{-b / 3, s * a / 6, 0},
            {-b / 6, s * a / 6, 0},
            {b / 6, -s * a / 6, 0},
            p3,
            {p3.x + b / 12 * kCos150, p3.y + b / 12 * kSin150, 0}};
  }

  static void ExpectPolyline(const std::vector<Segment>& got, const std::vector<Point3d>& want, double tol) {
    ASSERT_EQ(got.size() + 1, want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].s.x, want[i].x, tol) << "line " << i;
      EXPECT_NEAR(got[i].s.y, want[i].y, tol) << "line " << i;
      EXPECT_NEAR(got[i].s.z, want[i].z, tol) << "line " << i;
      EXPECT_NEAR(got[i].e.x, want[i + 1].x, tol) << "line " << i;
      EXPECT_NEAR(got[i].e.y, want[i + 1].y, tol) << "line " << i;
      EXPECT_NEAR(got[i].e.z, want[i + 1].z, tol) << "line " << i;
    }
  }

  static double AngleGap(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
  }

  std::vector<Index*> ducts_;
};

// ---- Return flag ------------------------------------------------------------------------------

class ReturnFlagTest : public LevelChangeMarksTest {
 protected:
  void SetUp() override {
    LevelChangeMarksTest::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
  }
  Index* Source(int32_t service, int32_t number) {
    Index* e = NewDuct();
    ZflagRecord z{};
    z.dat[0] = service;
    z.dat[6] = number;
    EXPECT_EQ(AddSubrecords(e, kKindZflag, {&z}), 0);
    return e;
  }
  TempFolder temp_;
};

TEST_F(ReturnFlagTest, ServiceNumberRangesWithoutAListedNumber) {
  struct Case {
    int32_t service;
    int flag;
  };
  for (const Case& c : {Case{101, 0}, Case{125, 0}, Case{126, 1}, Case{150, 1}, Case{151, 0}, Case{175, 0},
                        Case{176, 1}, Case{199, 1}, Case{200, 1}, Case{-5, 1}, Case{0, 1}}) {
    int flag = -1;
    ASSERT_EQ(GetReturnFlag(Source(c.service, 0), &flag), 0);
    EXPECT_EQ(flag, c.flag) << c.service;
  }
}

TEST_F(ReturnFlagTest, ListedNumbersComeFromTheReturnTable) {
  WriteWholeFile(temp_.File("ukaeri.tb"), "3\n7\n12\n");
  int flag = -1;
  ASSERT_EQ(GetReturnFlag(Source(101, 7), &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(GetReturnFlag(Source(126, 8), &flag), 0);
  EXPECT_EQ(flag, 0);  // the table decides, not the service range
}

TEST_F(ReturnFlagTest, FailuresLeaveTheFlag) {
  int flag = -1;
  EXPECT_EQ(GetReturnFlag(Source(101, 7), &flag), kUkaeriTableMissing);
  EXPECT_EQ(flag, -1);
  EXPECT_NE(GetReturnFlag(NewDuct(), &flag), 0);  // no zflag
  EXPECT_EQ(flag, -1);
}

// ---- Symbols ------------------------------------------------------------------------------------

TEST_F(LevelChangeMarksTest, SymbolsInTheirOwnFrame) {
  const double a = 300, b = 1200;
  for (int drop : {0, 1}) {
    const double s = drop == 1 ? 1 : -1;
    Index* chain = nullptr;
    ASSERT_EQ(BuildStepMarkLines(a, b, drop, &chain), 0);
    ExpectPolyline(Lines(chain, false), StepPoints(a, b, drop), 1e-9);
    for (const Index* e = chain; e != nullptr; e = e->next) {
      int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
      int32_t style = 0;
      GetEntityClass(e, &classNo);
      GetEntityLayer(e, &layer);
      GetEntityMode(e, &mode, &modeNo);
      ASSERT_EQ(GetSubrecord(e, kKindStyle, 1, &style), 0);
      EXPECT_EQ(classNo, kClassLine);
      EXPECT_EQ(layer, 1);
      EXPECT_EQ(mode, 1);
      EXPECT_EQ(modeNo, 1);
      EXPECT_EQ(style, MakeStyleCode(3, "solid"));
    }
    FreeEntityChain(chain);

    chain = nullptr;
    ASSERT_EQ(BuildDipMarkLines(a, b, drop, &chain), 0);
    const Point3d p5{2 * b / 5, s * a / 6, 0};
    ExpectPolyline(Lines(chain, false),
                   {{-2 * b / 5, s * a / 6, 0},
                    {-3 * b / 10, s * a / 6, 0},
                    {-b / 10, -s * a / 6, 0},
                    {b / 10, -s * a / 6, 0},
                    {3 * b / 10, s * a / 6, 0},
                    p5,
                    {p5.x + b / 20 * kCos150, p5.y + b / 20 * kSin150, 0}},
                   1e-9);
    FreeEntityChain(chain);
  }
}

// ---- Measurements -------------------------------------------------------------------------------

TEST_F(LevelChangeMarksTest, SDuctMeasuredFromItsPlatesAndBodyEnds) {
  // Second end 150 lower, equal heights, running along +x.
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureSDuctLevelChange(SDuct({0, 0, 1000}, {1000, 0, 850}, {1, 0, 0}, 300), &m), 0);
  EXPECT_NEAR(m.planAngle, 0.0, 1e-6);
  EXPECT_NEAR(m.planDistance, 1000.0, 1e-9);
  EXPECT_NEAR(m.markLength, 300.0, 1e-9);  // the shell and the collars do not count
  EXPECT_EQ(m.dropFlag, 1);
  EXPECT_NEAR(m.levelDifference, 150.0, 1e-9);
  EXPECT_NEAR(m.markOrigin.x, 500.0, 1e-9);
  EXPECT_NEAR(m.markOrigin.z, 925.0, 1e-9);
  EXPECT_NEAR(m.textPosition.x, 500.0, 1e-6);  // f / 2 to the left of the mark
  EXPECT_NEAR(m.textPosition.y, 150.0, 1e-6);
  EXPECT_NEAR(m.textPosition.z, 925.0, 1e-9);
}

TEST_F(LevelChangeMarksTest, SDuctPlatesTradeRolesWhenTheAxisPointsAway) {
  // Plate 1's axis points away from plate 2: read from plate 2, the duct
  // rises from a bottom of 700 to one of 850.
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureSDuctLevelChange(SDuct({0, 0, 1000}, {1000, 0, 850}, {-1, 0, 0}, 300), &m), 0);
  EXPECT_NEAR(m.planAngle, 180.0, 1e-6);
  EXPECT_EQ(m.dropFlag, 0);
  EXPECT_NEAR(m.levelDifference, 150.0, 1e-9);
  // At 180 degrees the text stands to the right of the mark's direction,
  // which is again +y: it reads upright.
  EXPECT_NEAR(m.textPosition.y, 150.0, 1e-6);
}

TEST_F(LevelChangeMarksTest, SDuctBottomsUseEachEndsOwnHeight) {
  // 400 high at the first end (bottom 800), 300 at the second (bottom 800).
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureSDuctLevelChange(SDuct({0, 0, 1000}, {1000, 0, 950}, {1, 0, 0}, 400, 300), &m), 0);
  EXPECT_EQ(m.levelDifference, 0.0);
  EXPECT_EQ(m.dropFlag, 1);  // equal bottoms count as a drop of 0
  EXPECT_NEAR(m.markLength, 400.0, 1e-9);
  EXPECT_EQ(PlaceSDuctLevelChangeMark(0, ducts_.back()), nullptr);
}

TEST_F(LevelChangeMarksTest, SDuctOffsetBoxMeasuresItsWidths) {
  Index* d = SDuct({0, 0, 1000}, {1000, 0, 850}, {1, 0, 0}, 300);
  const SRectangle2 offset = Piece({100, 0, 900}, {200, 0, 900}, {1, 0, 0}, 640, 300, 5);
  ASSERT_EQ(AddSubrecords(d, kKindSrectangle2, {&offset}), 0);
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureSDuctLevelChange(d, &m), 0);
  EXPECT_NEAR(m.markLength, 640.0, 1e-9);
}

TEST_F(LevelChangeMarksTest, SDuctMeasurementFailures) {
  LevelChangeMeasurement m{};
  m.levelDifference = 7;
  EXPECT_EQ(MeasureSDuctLevelChange(nullptr, &m), 0);
  EXPECT_EQ(m.levelDifference, 0.0);

  Index* onePlate = NewDuct();
  const SRectangle plate = Face({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 500, 300);
  ASSERT_EQ(AddSubrecords(onePlate, kKindSrectangle, {&plate}), 0);
  EXPECT_NE(MeasureSDuctLevelChange(onePlate, &m), 0);

  // Only shells and pieces away from the plates: no body end at a plate.
  Index* d = NewDuct();
  const SRectangle plates[2] = {plate, Face({1000, 0, 0}, {0, 0, 1}, {1, 0, 0}, 500, 300)};
  ASSERT_EQ(AddSubrecords(d, kKindSrectangle, {&plates[0], &plates[1]}), 0);
  SRectangle2 shell = Piece({0, 0, 0}, {1000, 0, 0}, {1, 0, 0}, 500, 300, 1);
  shell.sur[0] = 0x1000000u;
  const SRectangle2 inner = Piece({100, 0, 0}, {900, 0, 0}, {1, 0, 0}, 500, 300, 1);
  ASSERT_EQ(AddSubrecords(d, kKindSrectangle2, {&shell, &inner}), 0);
  EXPECT_EQ(MeasureSDuctLevelChange(d, &m), kStSDuctNoBodyAtPlate);
}

// A beam wrap along +x at level 1000 that dips to 700 under a beam: two
// bends down, the plain middle piece, two bends up.
class BeamWrapTest : public LevelChangeMarksTest {
 protected:
  Index* BeamWrap(bool withMiddle = true, bool withFarBends = true) {
    Index* d = NewDuct();
    const Point3d v{1, 0, 0};
    const SRectangle plates[2] = {Face({0, 0, 1000}, {0, 0, 1}, v, 560, 460),
                                  Face({2000, 0, 1000}, {0, 0, 1}, v, 560, 460)};
    EXPECT_EQ(AddSubrecords(d, kKindSrectangle, {&plates[0], &plates[1]}), 0);
    std::vector<SRectangle2> pieces;
    pieces.push_back(Piece({0, 0, 1000}, {-30, 0, 1000}, v, 506, 406, 1, kCollarStyle));
    if (withFarBends) pieces.push_back(Piece({0, 0, 1000}, {200, 0, 900}, v, 500, 400, 4));
    pieces.push_back(Piece({200, 0, 900}, {300, 0, 700}, v, 500, 380, 4));
    if (withMiddle) pieces.push_back(Piece({300, 0, 700}, {1700, 0, 700}, v, 500, 400, 1));
    pieces.push_back(Piece({1700, 0, 700}, {1800, 0, 900}, v, 500, 400, 4));
    if (withFarBends) pieces.push_back(Piece({1800, 0, 900}, {2000, 0, 1000}, v, 500, 400, 4));
    for (const SRectangle2& p : pieces) EXPECT_EQ(AddSubrecords(d, kKindSrectangle2, {&p}), 0);
    return d;
  }
};

TEST_F(BeamWrapTest, MeasuredFromTheMiddleAndTheFirstFarBend) {
  LevelChangeMeasurement m{};
  ASSERT_EQ(MeasureBeamWrapLevelChange(BeamWrap(), &m), 0);
  EXPECT_NEAR(m.planAngle, 0.0, 1e-6);
  EXPECT_NEAR(m.planDistance, 2000.0, 1e-9);
  EXPECT_NEAR(m.markLength, 400.0, 1e-9);
  EXPECT_EQ(m.dropFlag, 1);  // the middle lies 300 below the far end of the first bend
  EXPECT_NEAR(m.levelDifference, 300.0, 1e-9);
  EXPECT_NEAR(m.markOrigin.x, 1000.0, 1e-9);
  EXPECT_NEAR(m.markOrigin.z, 1000.0, 1e-9);
  EXPECT_NEAR(m.textPosition.y, 200.0, 1e-6);
}

TEST_F(BeamWrapTest, Failures) {
  LevelChangeMeasurement m{};
  EXPECT_EQ(MeasureBeamWrapLevelChange(nullptr, &m), kStBeamWrapNoEntity);
  EXPECT_EQ(MeasureBeamWrapLevelChange(BeamWrap(false, true), &m), kStBeamWrapNoMiddle);
  EXPECT_EQ(MeasureBeamWrapLevelChange(BeamWrap(true, false), &m), kStBeamWrapNoBend);
  EXPECT_NE(MeasureBeamWrapLevelChange(NewDuct(), &m), 0);  // no plates
}

// ---- Placed marks -------------------------------------------------------------------------------

TEST_F(LevelChangeMarksTest, SDuctMarkAtNinetyDegreesIsTurnedNotMirrored) {
  // Along +y from z 1000 down to 850: origin (0, 500, 925), c = 90.
  Index* mark = PlaceSDuctLevelChangeMark(0, SDuct({0, 0, 1000}, {0, 1000, 850}, {0, 1, 0}, 300));
  ASSERT_NE(mark, nullptr);
  ExpectPolyline(Lines(mark), Placed(StepPoints(300, 1000, 1), false, 90, {0, 500, 925}), 1e-4);
  std::string word;
  const PText text = Text(mark, &word);
  EXPECT_EQ(word, "DN 150");
  EXPECT_LT(AngleGap(text.a, 90.0), 1e-6);
  EXPECT_NEAR(text.p[0], -150.0, 1e-4);  // f / 2 at 180 degrees
  EXPECT_NEAR(text.p[1], 500.0, 1e-4);
  EXPECT_NEAR(text.p[2], 925.0, 1e-9);
  for (const Index* e = mark; e != nullptr; e = e->next) {
    int32_t layer = 0, mode = 0, modeNo = 0, classNo = 0;
    GetEntityLayer(e, &layer);
    GetEntityMode(e, &mode, &modeNo);
    GetEntityClass(e, &classNo);
    EXPECT_EQ(layer, 33);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeNo, 21);
    EXPECT_EQ(classNo, e->next != nullptr ? kClassLine : 56);
    EXPECT_NE(GetEntityNumber(*e), 0u);  // the S-duct mark is numbered
  }
  FreeEntityChain(mark);
}

TEST_F(LevelChangeMarksTest, SDuctMarkInTheTurningBandIsTurnedHalfRoundAndMirrored) {
  struct Case {
    double deg;  // plan angle of the duct, inside 90.1 < c <= 270.1
  };
  for (const Case& c : {Case{180.0}, Case{135.0}, Case{270.0}}) {
    const double r = c.deg * 3.141592653589793 / 180.0;
    const Point3d v{std::cos(r), std::sin(r), 0};
    const Point3d c1{100, 200, 1000};
    const Point3d c2{100 + 1000 * v.x, 200 + 1000 * v.y, 850};
    Index* mark = PlaceSDuctLevelChangeMark(0, SDuct(c1, c2, v, 300));
    ASSERT_NE(mark, nullptr) << c.deg;
    const Point3d origin{100 + 500 * v.x, 200 + 500 * v.y, 925};
    ExpectPolyline(Lines(mark), Placed(StepPoints(300, 1000, 1), true, c.deg - 180, origin), 1e-4);
    std::string word;
    const PText text = Text(mark, &word);
    EXPECT_EQ(word, "DN 150");
    EXPECT_LT(AngleGap(text.a, c.deg - 180), 1e-6) << c.deg;
    // The text stands to the right of the duct's direction.
    const double t = (c.deg - 90) * 3.141592653589793 / 180.0;
    EXPECT_NEAR(text.p[0], origin.x + 150 * std::cos(t), 1e-4) << c.deg;
    EXPECT_NEAR(text.p[1], origin.y + 150 * std::sin(t), 1e-4) << c.deg;
    FreeEntityChain(mark);
  }
}

TEST_F(LevelChangeMarksTest, SDuctMarkOfAReturnServiceReadsUpAndIsMirrored) {
  Index* mark = PlaceSDuctLevelChangeMark(1, SDuct({0, 0, 1000}, {1000, 0, 850}, {1, 0, 0}, 300));
  ASSERT_NE(mark, nullptr);
  ExpectPolyline(Lines(mark), Placed(StepPoints(300, 1000, 0), true, 0, {500, 0, 925}), 1e-4);
  std::string word;
  Text(mark, &word);
  EXPECT_EQ(word, "UP 150");
  FreeEntityChain(mark);
}

TEST_F(BeamWrapTest, MarkKeepsItsWordOnAReturnServiceAndIsNotNumbered) {
  for (int returnFlag : {0, 1}) {
    Index* mark = PlaceBeamWrapLevelChangeMark(returnFlag, BeamWrap());
    ASSERT_NE(mark, nullptr);
    const double a = 400, b = 2000;
    const Point3d p5{2 * b / 5, a / 6, 0};
    const std::vector<Point3d> dip = {{-2 * b / 5, a / 6, 0},
                                      {-3 * b / 10, a / 6, 0},
                                      {-b / 10, -a / 6, 0},
                                      {b / 10, -a / 6, 0},
                                      {3 * b / 10, a / 6, 0},
                                      p5,
                                      {p5.x + b / 20 * kCos150, p5.y + b / 20 * kSin150, 0}};
    ExpectPolyline(Lines(mark), Placed(dip, returnFlag == 1, 0, {1000, 0, 1000}), 1e-4);
    std::string word;
    Text(mark, &word);
    EXPECT_EQ(word, "DN 300");
    for (const Index* e = mark; e != nullptr; e = e->next) EXPECT_EQ(GetEntityNumber(*e), 0u);
    FreeEntityChain(mark);
  }
}

}  // namespace
