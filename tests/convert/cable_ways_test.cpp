// Cable ways through the converter: the attribute check, what a built
// cable way holds (label head, solids, placing, the record of its points,
// system number and link), the 2D fall-back with its log line and count,
// vertical tray fittings built in their own frame, and the section test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert/electric_converter.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "parts/system_numbers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/arch_test_support.h"

namespace {

using archtest::Entities;

// Feeds made-up cable-way figures to the electric converter and checks the chain of entities that
// comes out. WayFigure joins one drawn line with an attribute, and the point helpers supply its
// geometry. A built cable way gives a part head followed by its solids; a refused one gives the
// drawn line back, with a log line and a step on one of two counters. Both outcomes must pass
// ExpectFinished, which checks the system number, point record and link. The chain, log and
// counters live in the converter's context and add up over calls, so a test that converts
// repeatedly either clears them or counts on the sum.
constexpr int kCableWayFigure = 20482;

// A cable-way figure drawn as one line, with an attribute of the given
// kind, fitting and sizes and the points given (drawing coordinates).
std::unique_ptr<OTEntityProperty> WayFigure(uint64_t element, int kind, int fitting, int width, int height,
                                            const FPointArray& points) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kCableWayFigure;
  figure->category = 5;
  figure->elementNumber = element;
  auto line = std::make_unique<OTPrimLineProperty>();
  // An empty point list is allowed, and the line then starts at a default point instead of reading
  // points[0].
  line->start = points.empty() ? FPoint() : points[0];
  line->end = line->start + FPoint(100, 0);
  line->layer = 221;
  line->color = 0xFF00FF;
  figure->primitives.push_back(std::move(line));
  auto way = std::make_unique<CableWayAttribute>();
  way->wayKind = kind;
  way->fitting = fitting;
  way->width = width;
  way->height = height;
  way->frameColor = 0xFF00FF;
  way->rungColor = 0xFF00FF;
  way->bendForm = 1;
  way->bendRadius = 300;
  // The end length of 150 and the pitch of 300 below fix where the rungs of a straight tray sit;
  // the tests that count rungs depend on them.
  way->endLength = 150;
  way->sideWidth = 2;
  way->rungWidth = 25;
  way->rungPitch = 300;
  way->rungHeight = 15;
  // A straight tray does not follow this count: the example tray gets 44 rungs although 3 is set
  // here.
  way->rungCount = 3;
  way->points = points;
  figure->attributes.push_back(std::move(way));
  return figure;
}

// The three coordinates are non-zero and all different, so a solid left at the origin or placed
// with swapped axes fails the position checks.
const FPoint kStart(1000, 2000, 3000);

// A straight run 3000 long along x from kStart: P2 across, P3 up.
FPointArray StraightRun(const FPoint& end = kStart + FPoint(3000, 0, 0)) {
  // Points are counted from 0. Passing kStart as the end gives a run of length zero, which the
  // converter must refuse.
  return {kStart, end, kStart + FPoint(0, 150, 0), kStart + FPoint(0, 0, 100)};
}

// A right-angle elbow at kStart: legs along +x and +y, P3 up.
FPointArray Elbow() {
  // Here index 2 is the end of the second leg, not the direction across as in a straight run;
  // index 3 is up in both.
  return {kStart, kStart + FPoint(1000, 0, 0), kStart + FPoint(0, 1000, 0), kStart + FPoint(0, 0, 100)};
}

// The name is held in EUC and compared in UTF-8. The store hands out a buffer the caller must
// release, so it is copied into the string before DbFree. An entity without a name gives a text
// that no label equals.
std::string CableWaysNameOf(const Index* e) {
  char* text = nullptr;
  if (GetSubrecord(e, kKindName, 1, &text) != 0) return "<none>";
  std::string out = EucToUtf8(text);
  DbFree(text);
  return out;
}

int32_t CableWaysModeNumber(const Index* e) {
  int32_t mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  return modeNo;
}

class CableWayConversionTest : public archtest::ArchConverterFixture {
 protected:
  // Hides the base fixture's Convert, which is not virtual and goes to the architecture converter.
  // Calls inside these tests therefore reach ConvertCableWay.
  int Convert(OTEntityProperty* figure) { return converter_->Electric().ConvertCableWay(figure); }

  // The system number, the point record and the element link every cable
  // way gets, built or 2D.
  void ExpectFinished(const FPointArray& points, uint64_t element) {
    const std::vector<Index*> result = Result();
    ASSERT_FALSE(result.empty());
    int system = 0;
    // The head's number is the reference, and each entity of the chain has to carry the same one.
    ASSERT_EQ(GetSystemNo(result[0], &system), kDbOk);
    EXPECT_GT(system, 0);
    for (Index* e : result) {
      int other = 0;
      EXPECT_EQ(GetSystemNo(e, &other), kDbOk);
      EXPECT_EQ(other, system);
    }
    // The nine doubles are three points in a row: record[0..2] is points[0], record[3..5] is
    // points[1] and record[6..8] is points[3]. Index 2 is not recorded, and the caller must pass
    // at least four points.
    double record[9] = {};
    ASSERT_EQ(GetSubrecord(result[0], kKindMat3, 1, record), kDbOk);
    const FPoint expected[3] = {points[0], points[1], points[3]};
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(record[3 * k], expected[k].x);
      EXPECT_DOUBLE_EQ(record[3 * k + 1], expected[k].y);
      EXPECT_DOUBLE_EQ(record[3 * k + 2], expected[k].z);
    }
    std::vector<uint64_t> links;
    db_.GetEntityLinks(element, &links);
    // Only the first entity is linked to the element, however many solids follow it.
    EXPECT_EQ(links, std::vector<uint64_t>{EntityIdOf(*result[0])});
  }
};

TEST_F(CableWayConversionTest, StraightCableDuctIsOneLabelledBodyAtItsPlace) {
  const FPointArray points = StraightRun();
  auto figure = WayFigure(41, 1, 1, 300, 100, points);
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->classNo, kClassPartHead);
  EXPECT_EQ(result[0]->variant, 87);
  // The label depends on the software type in force, so the expected text is chosen at run time.
  EXPECT_EQ(CableWaysNameOf(result[0]), GetSoftwareType() == 5 ? "Cable Duct" : "Cable Duct（KIRO・Vamo）");
  EXPECT_EQ(result[1]->classNo, kClassSurface);
  EXPECT_EQ(result[1]->variant, kVariantElectricFigure);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(result[1], kKindSrectangle2, 1, &box), kDbOk);
  // The two section centres are the ends of the run in drawing coordinates: x goes from 1000 to
  // 4000, which shows that the body was moved to its place.
  EXPECT_DOUBLE_EQ(box.s[0].o[0], kStart.x);
  EXPECT_DOUBLE_EQ(box.s[0].o[1], kStart.y);
  EXPECT_DOUBLE_EQ(box.s[0].o[2], kStart.z);
  EXPECT_DOUBLE_EQ(box.s[1].o[0], kStart.x + 3000);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  EXPECT_EQ(converter_->Context().m_elecUnconvertible + converter_->Context().m_elecUndefinedWays, 0);
  ExpectFinished(points, 41);
}

TEST_F(CableWayConversionTest, LabelOfAFittingSaysFitting) {
  // Type 5 gives labels without the bracketed suffix, so the whole text can be compared. It has to
  // be set before the conversion, which writes the label.
  SetSoftwareType(5);
  auto figure = WayFigure(42, 2, 2, 300, 100, Elbow());
  EXPECT_EQ(Convert(figure.get()), 1);
  const std::vector<Index*> result = Result();
  ASSERT_GE(result.size(), 3u);  // head, rails, rungs
  EXPECT_EQ(CableWaysNameOf(result[0]), "Cable TrayFitting");
  for (size_t i = 1; i < result.size(); ++i) EXPECT_EQ(result[i]->variant, kVariantElectricFigure);
}

TEST_F(CableWayConversionTest, StraightTrayOfTheExampleHasRailsAndRungs) {
  // The main tray of the bundled example floor: 13200 long, rungs from 150
  // at a pitch of 300 while they end inside the run (44 of them).
  const FPointArray points = {FPoint(600, 6600, 3170), FPoint(13800, 6600, 3170), FPoint(600, 6750, 3170),
                              FPoint(600, 6600, 3270)};
  auto figure = WayFigure(43, 2, 1, 300, 100, points);
  EXPECT_EQ(Convert(figure.get()), 1);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
  const std::vector<Index*> result = Result();
  // One head, two rails and 44 rungs. The last rung is at 150 + 43 * 300 = 13050, and with its
  // width of 25 it ends inside 13200; the next would be at 13350, beyond the end.
  ASSERT_EQ(result.size(), 1u + 2u + 44u);
  // A prefix test, because the label may carry a suffix that depends on the software type.
  EXPECT_EQ(CableWaysNameOf(result[0]).rfind("Cable Tray", 0), 0u);
  ExpectFinished(points, 43);
}

TEST_F(CableWayConversionTest, RefusedCableWaysStayAsDrawnLoggedAndCounted) {
  struct Case {
    int kind;
    int fitting;
    int width;
    FPointArray points;
    bool undefined;
    const char* logTail;
  };
  // Five points, so this case is not refused for lack of points but because the fitting is
  // undefined for trays.
  FPointArray tee = Elbow();
  tee.push_back(kStart + FPoint(0, 0, 100));
  // The first three cases have a known kind and fitting but unusable data: a run of length zero, a
  // width of 0, and a tee with four points. The other five are undefined combinations and go to
  // the other counter. Fitting 0 adds no fitting name to the log text.
  const Case cases[] = {
      {1, 1, 300, StraightRun(kStart), false, ",,Cable Duct/Tray,Cable Duct-Straight,300,100"},
      {1, 1, 0, StraightRun(), false, ",,Cable Duct/Tray,Cable Duct-Straight,0,100"},
      {1, 4, 300, Elbow(), false, ",,Cable Duct/Tray,Cable Duct-Tee,300,100"},
      {2, 9, 300, tee, true, ",,Cable Duct/Tray,Cable Tray-Inside Tee,300,100"},
      {4, 1, 300, StraightRun(), true, ",,Cable Duct/Tray,Sleeve Box-Straight,300,100"},
      {1, 6, 300, Elbow(), true, ",,Cable Duct/Tray,Cable Duct-Particular Tee,300,100"},
      {1, 0, 300, StraightRun(), true, ",,Cable Duct/Tray,Cable Duct,300,100"},
      {1, 11, 300, Elbow(), true, ",,Cable Duct/Tray,Cable Duct-Horizontal free angle joint,300,100"},
  };
  uint64_t element = 100;
  for (const Case& c : cases) {
    // Each case starts from an empty context, as the exact log and counts are compared below. The
    // pointer is cleared after freeing so that TearDown does not free the chain again.
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
    converter_->Context().m_logList.clear();
    converter_->Context().m_elecUnconvertible = converter_->Context().m_elecUndefinedWays = 0;
    // A new element number per case keeps its link list to one entry. The first case is 101 and
    // logs "101,,Cable Duct/Tray,Cable Duct-Straight,300,100".
    auto figure = WayFigure(++element, c.kind, c.fitting, c.width, 100, c.points);
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_EQ(converter_->Context().m_logList, std::vector<std::string>{std::to_string(element) + c.logTail});
    EXPECT_EQ(converter_->Context().m_elecUndefinedWays, c.undefined ? 1 : 0) << c.logTail;
    EXPECT_EQ(converter_->Context().m_elecUnconvertible, c.undefined ? 0 : 1) << c.logTail;
    const std::vector<Index*> result = Result();
    ASSERT_EQ(result.size(), 1u) << c.logTail;
    EXPECT_EQ(result[0]->classNo, 51);  // the line as drawn
    EXPECT_EQ(CableWaysModeNumber(result[0]), 11);
    // ExpectFinished reads points[3], so a shorter list must not be passed on. A refused way is
    // still numbered, recorded and linked like a built one.
    ExpectFinished(c.points.size() >= 4 ? c.points : StraightRun(), element);
  }
}

TEST_F(CableWayConversionTest, DuctTeeNeedsFivePoints) {
  // The first four points are the centre and three ports; the direction up only comes with the
  // fifth.
  FPointArray tee = {kStart, kStart + FPoint(-800, 0, 0), kStart + FPoint(0, 800, 0), kStart + FPoint(800, 0, 0)};
  auto four = WayFigure(51, 1, 4, 300, 100, tee);
  EXPECT_EQ(Convert(four.get()), 1);
  EXPECT_EQ(converter_->Context().m_elecUnconvertible, 1);
  tee.push_back(kStart + FPoint(0, 0, 100));
  auto five = WayFigure(52, 1, 4, 300, 100, tee);
  EXPECT_EQ(Convert(five.get()), 1);
  // The counter is not reset between the calls, so staying at 1 means that the second figure was
  // not refused.
  EXPECT_EQ(converter_->Context().m_elecUnconvertible, 1);
  EXPECT_EQ(Result()[0]->classNo, kClassPartHead);
}

// Both calls return 1 and leave no entity and no log line, even though the figure still holds its
// drawn line. The first lacks points, the second has no attribute either.
TEST_F(CableWayConversionTest, FigureWithoutAttributeOrPointsYieldsNothing) {
  auto bare = WayFigure(61, 1, 1, 300, 100, {});
  EXPECT_EQ(Convert(bare.get()), 1);
  bare->attributes.clear();
  EXPECT_EQ(Convert(bare.get()), 1);
  EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
  EXPECT_TRUE(converter_->Context().m_logList.empty());
}

// The formatter is called directly, because converting such a figure logs nothing. Without an
// attribute there are no sizes to print, only the element number and a fixed text.
TEST_F(CableWayConversionTest, LogLineWithoutAttribute) {
  auto bare = WayFigure(62, 1, 1, 300, 100, {});
  bare->attributes.clear();
  EXPECT_EQ(converter_->Electric().FormatCableWayLogLine(bare.get()), "62,Unknown(Cable Duct/Tray)");
}

// The rails' section centres in drawing coordinates.
std::vector<Point3d> RailEnds(const std::vector<Index*>& result) {
  // Collects both end sections of every box in the chain, whichever entity holds it. Extra points
  // do no harm, since the caller only asks whether a given point is present.
  std::vector<Point3d> out;
  for (Index* e : result) {
    for (int n = 1; n <= CountSubrecords(e, kKindSrectangle2); ++n) {
      SRectangle2 box{};
      EXPECT_EQ(GetSubrecord(e, kKindSrectangle2, n, &box), kDbOk);
      for (const SRectangle& s : box.s) out.push_back(Point3d{s.o[0], s.o[1], s.o[2]});
    }
  }
  return out;
}

bool HasPointNear(const std::vector<Point3d>& points, const FPoint& p) {
  for (const Point3d& q : points) {
    // Each coordinate is compared by itself with a small tolerance, as turning the solids back
    // from their frame leaves rounding errors.
    if (std::fabs(q.x - p.x) < 1e-6 && std::fabs(q.y - p.y) < 1e-6 && std::fabs(q.z - p.z) < 1e-6) return true;
  }
  return false;
}

TEST_F(CableWayConversionTest, VerticalTrayElbowIsBuiltInItsFrameAndTurnedBack) {
  // Rising: P1 500 along x, P2 500 above, P3 across the tray, P4 in the
  // bend plane. Level: the same bend laid flat (P2 along y).
  struct Case {
    FPoint second;
    FPoint reference;
  };
  for (const Case c : {Case{FPoint(0, 0, 500), FPoint(0, 0, 1)}, Case{FPoint(0, 500, 0), FPoint(0, 1, 0)}}) {
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
    // The direction across is perpendicular to the bend plane: y when the tray rises in x and z, z
    // when it bends in x and y.
    const FPoint across = c.second.z != 0 ? FPoint(0, 150, 0) : FPoint(0, 0, 150);
    const FPointArray points = {kStart, kStart + FPoint(500, 0, 0), kStart + c.second, kStart + across,
                                kStart + c.reference};
    auto figure = WayFigure(71, 2, 7, 300, 100, points);
    EXPECT_EQ(Convert(figure.get()), 1);
    EXPECT_TRUE(converter_->Context().m_logList.empty());
    // Each rail ends at the ports, 149 either side of the tray's centre.
    const std::vector<Point3d> ends = RailEnds(Result());
    // Half the width of 300 is 150, and a rail of side width 2 has its centre 1 inside that edge.
    // This gives the 149 and scales the across vector from 150 to it.
    const FPoint side = across * (149.0 / 150.0);
    for (const FPoint& port : {points[1], points[2]}) {
      EXPECT_TRUE(HasPointNear(ends, port + side)) << c.second.z;
      EXPECT_TRUE(HasPointNear(ends, port - side)) << c.second.z;
    }
  }
}

TEST_F(CableWayConversionTest, SectionTestRefusesSlantedSections) {
  struct Case {
    int32_t kind;
    double slant;  // the dot product of a section's two directions
    int result;
  };
  for (const Case c : {Case{kKindSrectangle2, 0.0, 1}, Case{kKindSrectangle2, 0.6, 0}, Case{kKindSline2, 0.0, 1},
                       Case{kKindSline2, 0.6, 0}, Case{kKindSline2, -0.6, 0}}) {
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    // With x as (1, 0, 0), this unit vector has exactly the wanted dot product: a slant of 0.6
    // gives (0.6, 0.8, 0), and 0 gives a right angle.
    const double z[3] = {c.slant, std::sqrt(1 - c.slant * c.slant), 0};
    if (c.kind == kKindSrectangle2) {
      SRectangle2 box{};
      for (SRectangle& s : box.s) {
        s.x[0] = 1;
        std::copy(std::begin(z), std::end(z), s.z);
      }
      ASSERT_EQ(AddSubrecords(e, kKindSrectangle2, {&box}), kDbOk);
    } else {
      SLine2 band{};
      // Only the second section takes the slant and the first stays square, so one slanted end
      // must be enough for a refusal. The case of -0.6 shows that the sign does not matter.
      band.s[0].x[0] = band.s[1].x[0] = 1;
      std::copy(std::begin(z), std::end(z), band.s[1].z);
      band.s[0].z[1] = 1;
      ASSERT_EQ(AddSubrecords(e, kKindSline2, {&band}), kDbOk);
    }
    EXPECT_EQ(converter_->Electric().CheckCableWaySections(e), c.result) << c.kind << " " << c.slant;
    // This entity never enters the result chain, so TearDown would not free it.
    FreeEntity(e);
  }
  // No entity counts as passing the test.
  EXPECT_EQ(converter_->Electric().CheckCableWaySections(nullptr), 1);
}

}  // namespace
