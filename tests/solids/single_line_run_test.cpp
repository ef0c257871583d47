// Single-line runs: marks and line pieces along a run against the grid of
// the pitch, marks at the piece joints of a table run, the piece labels,
// corner fittings, and whole runs (a line per view, the rectangle of a duct
// seen end-on, the refusal of a pitch that is too small).
#include "solids/routes/single_line_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "tests/solids/route_run_fixture.h"

namespace {

using routetest::ClassOf;
using routetest::Entities;
using routetest::ExpectPoint;
using routetest::LineOf;
using routetest::ModeNoOf;
using routetest::P;
using routetest::StyleOf;

// The style, layer and mode number are handed to each placement. Split expects the mode number on
// every entity and the style on every line piece.
constexpr int32_t kStyle = 0x0301;
constexpr int32_t kLayer = 5;
constexpr int32_t kModeNo = 21;

// A stretch of the line along x, from its lower to its upper end.
struct Piece {
  double from;
  double to;
};

class SingleLineRunTest : public routetest::RouteRunFixture {
 protected:
  // A one-entity mark: a point marker (class 50) at the origin.
  Index* Mark() {
    // The caller owns the mark. The tests free it apart from the placed chain, so a placement must
    // leave it intact, and one mark can serve several calls.
    Index* mark = NewEntity(50);
    PPoint point{};
    EXPECT_EQ(AddSubrecords(mark, kKindPpoint, {&point}), 0);
    return mark;
  }

  // Splits what a placement made into mark positions (class 50) and line
  // pieces (class 51), both in the order along the run.
  static void Split(Index* chain, std::vector<Point3d>* marks, std::vector<std::pair<Point3d, Point3d>>* lines) {
    // The placements hand back their chain with the last entity first, which is why both lists are
    // reversed at the end. An entity that is not of class 50 is taken for a line piece.
    for (Index* e : Entities(chain)) {
      EXPECT_EQ(ModeNoOf(e), kModeNo);
      if (ClassOf(e) == 50) {
        PPoint point{};
        EXPECT_EQ(GetSubrecord(e, kKindPpoint, 1, &point), 0);
        marks->push_back(PointFromArray(point.p));
      } else {
        Point3d a, b;
        // ASSERT returns from Split only, not from the test that called it. After a failure the
        // lists come back short and in chain order, and the caller's own size checks run on them.
        ASSERT_TRUE(LineOf(e, &a, &b));
        EXPECT_EQ(StyleOf(e), static_cast<uint32_t>(kStyle));
        lines->emplace_back(a, b);
      }
    }
    std::reverse(marks->begin(), marks->end());
    std::reverse(lines->begin(), lines->end());
  }
};

// ---- Marks along a run ------------------------------------------------------------------------------

TEST_F(SingleLineRunTest, MarksStandOnThePitchGridAndTheLineStopsShortOfThem) {
  struct Case {
    const char* name;
    Point3d start, end;
    double pitch, size;
    std::vector<double> marks;  // x (or y) of the marks in the plan
    std::vector<Piece> pieces;
    bool alongY;
  };
  // The grid is counted from coordinate 0, not from the start of the run: a run from 280 still has
  // its marks at multiples of 300. Each mark takes 50 out of the line on either side, so the mark
  // at 300 ends one piece at 250 and starts the next at 350. Swapping the ends changes nothing, as
  // marks and pieces run from low to high x.
  const Case cases[] = {
      {"plan run along x",
       P(0, 0, 0),
       P(1000, 0, 0),
       300,
       100,
       {300, 600, 900},
       {{0, 250}, {350, 550}, {650, 850}, {950, 1000}},
       false},
      {"ends given the other way round",
       P(1000, 0, 0),
       P(0, 0, 0),
       300,
       100,
       {300, 600, 900},
       {{0, 250}, {350, 550}, {650, 850}, {950, 1000}},
       false},
      // The first grid position lies within size / 2 of the start: skipped.
      {"first grid point too near the start",
       P(280, 0, 0),
       P(1280, 0, 0),
       300,
       100,
       {600, 900, 1200},
       {{280, 550}, {650, 850}, {950, 1150}, {1250, 1280}},
       false},
      // The last grid point within size / 2 of the end is not drawn.
      {"last grid point too near the end",
       P(0, 0, 0),
       P(930, 0, 0),
       300,
       100,
       {300, 600},
       {{0, 250}, {350, 550}, {650, 930}},
       false},
      {"steep plan run counts along y", P(0, 0, 0), P(100, 1000, 0), 300, 0, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* mark = Mark();
    Index* out = nullptr;
    ASSERT_EQ(PlaceSymbolsAlongRun(1, c.start, c.end, kStyle, c.pitch, c.size, kLayer, kModeNo, mark, &out), 0);
    std::vector<Point3d> marks;
    std::vector<std::pair<Point3d, Point3d>> lines;
    Split(out, &marks, &lines);
    // The steep row leaves its lists empty, because its positions are worked out here, and it
    // checks the marks only.
    if (c.alongY) {
      // The first mark where y crosses 300; then one every pitch along the
      // run in the plan.
      const double length = std::hypot(100.0, 1000.0);
      // The run is 1004.99 long and reaches y = 300 after 301.5. Further marks follow at 601.5 and
      // 901.5 along the run, at y = 598.5 and 897.0, so only the first one lies on the grid. A
      // fourth at 1201.5 would be past the end.
      const double first = 300.0 * length / 1000.0;
      ASSERT_EQ(marks.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        const double t = (first + 300.0 * k) / length;
        ExpectPoint(marks[k], P(100 * t, 1000 * t, 0), "mark");
      }
    } else {
      ASSERT_EQ(marks.size(), c.marks.size());
      for (size_t k = 0; k < marks.size(); ++k) ExpectPoint(marks[k], P(c.marks[k], 0, 0), "mark");
      ASSERT_EQ(lines.size(), c.pieces.size());
      for (size_t k = 0; k < lines.size(); ++k) {
        ExpectPoint(lines[k].first, P(c.pieces[k].from, 0, 0), "piece start");
        ExpectPoint(lines[k].second, P(c.pieces[k].to, 0, 0), "piece end");
      }
    }
    FreeEntityChain(out);
    FreeEntityChain(mark);
  }
}

TEST_F(SingleLineRunTest, ASlopedRunSpacesItsMarksBySlopeAlongTheRun) {
  // Plan extent 1000, 3D length 1000 * sqrt(2): the marks stand above the
  // plan grid, the gaps of size 100 are measured along the slope.
  Index* mark = Mark();
  Index* out = nullptr;
  ASSERT_EQ(PlaceSymbolsAlongRun(1, P(0, 0, 0), P(1000, 0, 1000), kStyle, 400, 100, kLayer, kModeNo, mark, &out), 0);
  std::vector<Point3d> marks;
  std::vector<std::pair<Point3d, Point3d>> lines;
  Split(out, &marks, &lines);
  ASSERT_EQ(marks.size(), 2u);
  ExpectPoint(marks[0], P(400, 0, 400), "mark 1");
  ExpectPoint(marks[1], P(800, 0, 800), "mark 2");
  ASSERT_EQ(lines.size(), 3u);
  // Half the mark size, 50, measured along a 45 degree slope is 35.36 in x and in z. The first
  // piece therefore stops at 364.64 and the second resumes at 435.36.
  const double h = 50.0 / std::sqrt(2.0);
  ExpectPoint(lines[0].second, P(400 - h, 0, 400 - h), "stops half a mark before");
  ExpectPoint(lines[1].first, P(400 + h, 0, 400 + h), "resumes half a mark after");
  FreeEntityChain(out);
  FreeEntityChain(mark);
}

TEST_F(SingleLineRunTest, WithoutMarksOneLineAndRefusals) {
  Index* out = nullptr;
  // The pitch and size are still given, but without a mark there is nothing to leave gaps for, so
  // the line is whole.
  ASSERT_EQ(PlaceSymbolsAlongRun(1, P(0, 0, 0), P(1000, 0, 0), kStyle, 300, 100, kLayer, kModeNo, nullptr, &out), 0);
  ASSERT_EQ(Entities(out).size(), 1u);
  Point3d a, b;
  ASSERT_TRUE(LineOf(out, &a, &b));
  ExpectPoint(a, P(0, 0, 0), "start");
  ExpectPoint(b, P(1000, 0, 0), "end");
  FreeEntityChain(out);
  out = nullptr;

  // A vertical run seen in the plan has no length there: nothing.
  Index* mark = Mark();
  // The call succeeds and makes nothing, so a caller must be ready for a null chain together with
  // status 0. The bad pitches below return an error instead.
  ASSERT_EQ(PlaceSymbolsAlongRun(1, P(0, 0, 0), P(0, 0, 1000), kStyle, 300, 100, kLayer, kModeNo, mark, &out), 0);
  EXPECT_EQ(out, nullptr);
  // A pitch of 0.1 or less would never step along the run.
  for (const double pitch : {0.1, 0.0, -300.0}) {
    SCOPED_TRACE(pitch);
    EXPECT_EQ(PlaceSymbolsAlongRun(1, P(0, 0, 0), P(1000, 0, 0), kStyle, pitch, 100, kLayer, kModeNo, mark, &out),
              kSingleLineBadRun);
    EXPECT_EQ(out, nullptr);
  }
  FreeEntityChain(mark);
}

// ---- Marks at piece joints and labels --------------------------------------------------------------

TEST_F(SingleLineRunTest, JointMarksStandAtTheStartAndAtEveryFollowingLabel) {
  Index* labels = nullptr;
  for (const double x : {0.0, 400.0, 800.0}) {
    Index* label = nullptr;
    ASSERT_EQ(CreatePartHeadText(P(x, 0, 0), 7, "L", kLayer, 8, &label), 0);
    LinkEntityChain(&labels, label);
  }
  // Each label is linked in at the head of the chain, which leaves the one at 800 first. The
  // placement needs them from the start of the run onward.
  ReverseEntityChain(&labels);  // in order along the run
  Index* mark = Mark();
  Index* out = nullptr;
  ASSERT_EQ(PlaceSymbolsAtPieceJoints(1, P(0, 0, 0), P(1000, 0, 0), kStyle, 100, kLayer, kModeNo, mark, labels, &out),
            0);
  std::vector<Point3d> marks;
  std::vector<std::pair<Point3d, Point3d>> lines;
  Split(out, &marks, &lines);
  // The first label gives no extra mark, since the start already has one at 0. Labels 2 and 3 add
  // those at 400 and 800.
  ASSERT_EQ(marks.size(), 3u);
  ExpectPoint(marks[0], P(0, 0, 0), "start");
  ExpectPoint(marks[1], P(400, 0, 0), "label 2");
  ExpectPoint(marks[2], P(800, 0, 0), "label 3");
  ASSERT_EQ(lines.size(), 3u);
  // Only the far side of a mark is left open: a piece starts 50 after its mark but runs right up
  // to the next label. This differs from the pitch grid, where the line stops on both sides.
  ExpectPoint(lines[0].first, P(50, 0, 0), "after the first mark");
  ExpectPoint(lines[0].second, P(400, 0, 0), "up to the label");
  ExpectPoint(lines[2].first, P(850, 0, 0), "after the last mark");
  ExpectPoint(lines[2].second, P(1000, 0, 0), "to the end");
  FreeEntityChain(out);
  FreeEntityChain(mark);
  FreeEntityChain(labels);
}

TEST_F(SingleLineRunTest, PieceLabelsSitAtTheRunningSumsOfThePieces) {
  PitchGroup groups[kPitchGroupCount] = {};
  // Each group is a piece length and a count; the groups left at zero add nothing. Two pieces of
  // 4000 and one of 1500 make a run of 9500.
  groups[0] = {4000, 2};
  groups[8] = {1500, 1};
  const JsizeRecord size{50, 60.5, 100, 0, 3, {}};
  struct Case {
    int flag;
    std::vector<double> at;  // label positions along x, last piece first
    double tip;              // where the label line starts, from its label
  };
  // With flag 1 the labels sit at the start of each piece, at 0, 4000 and 8000; with flag 0 at its
  // end, at 4000, 8000 and 9500. The label line starts 100 away from the label, the third value of
  // the size record, on the side of the piece that is labelled.
  for (const Case& c : {Case{1, {8000, 4000, 0}, 100}, Case{0, {9500, 8000, 4000}, -100}}) {
    SCOPED_TRACE(c.flag);
    Index* out = nullptr;
    ASSERT_EQ(BuildSingleLinePieceLabels(c.flag, 7, groups, kLayer, 9, size, "LBL", &out), 0);
    const std::vector<Index*> built = Entities(out);
    ASSERT_EQ(built.size(), 6u);
    for (size_t k = 0; k < 3; ++k) {
      // The chain alternates a label and its line, so piece k has entries 2k and 2k + 1. The last
      // piece comes first, which is why k = 0 is the one of 1500.
      Index* label = built[2 * k];
      Index* line = built[2 * k + 1];
      ASSERT_EQ(ClassOf(label), kClassPartHead);
      EXPECT_EQ(ModeNoOf(label), 9);
      PPoint point{};
      ASSERT_EQ(GetSubrecord(label, kKindPpoint, 1, &point), 0);
      ExpectPoint(point.p, P(c.at[k], 0, 0), "label");
      EXPECT_EQ(point.atr, 8);
      // This read hands back an allocated string that the test owns and releases with DbFree.
      char* name = nullptr;
      ASSERT_EQ(GetSubrecord(label, kKindName, 1, &name), 0);
      EXPECT_STREQ(name, k == 0 ? "LBL50 x 1500L" : "LBL50 x 4000L");
      DbFree(name);
      SheetnoRecord sheet{};
      ASSERT_EQ(GetSubrecord(label, kKindSheetno, 1, &sheet), 0);
      EXPECT_EQ(sheet.sheetno, 7);
      double real = 0;
      ASSERT_EQ(GetSubrecord(label, kKindReal, 1, &real), 0);
      EXPECT_EQ(real, -1.0);

      ASSERT_EQ(ClassOf(line), kClassLine);
      Point3d a, b;
      ASSERT_TRUE(LineOf(line, &a, &b));
      ExpectPoint(a, P(c.at[k] + c.tip, 0, 0), "label line start");
      ExpectPoint(b, P(c.at[k], 0, 0), "label line end");
      JsizeRecord got{};
      ASSERT_EQ(GetSubrecord(line, kKindJsize, 1, &got), 0);
      EXPECT_EQ(got.jtype, 3);
    }
    FreeEntityChain(out);
  }
}

TEST_F(SingleLineRunTest, CornerFittings) {
  // This fitting only serves as the end of the three routes. Each row makes its own fitting at the
  // same point, so links and joint records do not pile up from row to row.
  Index* a = Fitting(P(0, 0, 0));
  Index* straightIn = Route(a, nullptr, P(-1000, 0, 0), P(0, 0, 0), 201);
  Index* straightOut = Route(a, nullptr, P(0, 0, 0), P(1000, 0, 0), 201);
  Index* turnOut = Route(a, nullptr, P(0, 0, 0), P(0, 1000, 0), 201);
  struct Case {
    const char* name;
    const Index* mkan;
    const Index* ekan;
    bool joint;
    int corner;
  };
  // Straight in and straight out both run toward +x, which is no corner; leaving toward +y is one.
  // A joint record overrides the turn, and a fitting with a single link counts as a corner.
  const Case cases[] = {
      // The mkan route leaves the fitting, the ekan route arrives.
      {"straight through", straightOut, straightIn, false, 0},
      {"turning", turnOut, straightIn, false, 1},
      {"a joint", turnOut, straightIn, true, 0},
      {"only one link", straightOut, nullptr, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* f = Fitting(P(0, 0, 0));
    Link(f, c.mkan, nullptr, true);
    if (c.ekan != nullptr) Link(f, c.ekan, nullptr, false);
    if (c.joint) {
      JointRecord joint{};
      ASSERT_EQ(AddSubrecords(f, kKindJoint, {&joint}), 0);
    }
    // Starting from -1 shows up a call that returns 0 without setting the result.
    int corner = -1;
    EXPECT_EQ(IsCornerFitting(f, routes_, &corner), 0);
    EXPECT_EQ(corner, c.corner);
  }
}

// ---- Whole runs ---------------------------------------------------------------------------------------

class SingleLineWholeRunTest : public SingleLineRunTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, and the material classes and the style file are added on top of
    // it.
    SingleLineRunTest::SetUp();
    SetMaterialClass(kPipe, 3, 0x0002);
    SetMaterialClass(kDuct, 3, 0x0100);
    WriteWholeFile(temp_.File("utansty.tp"), "1 solid\n");
  }
  static constexpr int32_t kPipe = 201;
  static constexpr int32_t kDuct = 101;
};

TEST_F(SingleLineWholeRunTest, ARunWithoutMarkPartsIsOneLinePerView) {
  // Each setting turns on one view. The tests that set Tansencal1 alone get mode number 21, so the
  // 26 expected here comes from Tansencal0.
  SetIniDouble("Tansencal0", 1);
  SetIniDouble("Tansencal1", 1);
  Index* f1 = Fitting(P(0, 0, 0));
  Index* f2 = Fitting(P(1000, 0, 0));
  for (Index* f : {f1, f2}) {
    JointRecord joint{};
    ASSERT_EQ(AddSubrecords(f, kKindJoint, {&joint}), 0);  // no end mark wanted
  }
  Index* route = Route(f1, f2, P(0, 0, 0), P(1000, 0, 0), kPipe, 50, 60, 1);
  Link(f1, route, nullptr, true);
  Link(f2, route, nullptr, false);
  ASSERT_EQ(BuildSingleLineRun(route, fittings_, &solids_), 0);
  const std::vector<Index*> built = Entities(solids_);
  ASSERT_EQ(built.size(), 2u);
  std::vector<int32_t> modes;
  for (Index* e : built) {
    EXPECT_EQ(ClassOf(e), kClassPipe);
    modes.push_back(ModeNoOf(e));
    Point3d a, b;
    ASSERT_TRUE(LineOf(e, &a, &b));
    EXPECT_NEAR(GetDistance3D(a, b), 1000, 1e-6);
  }
  std::sort(modes.begin(), modes.end());
  EXPECT_EQ(modes, (std::vector<int32_t>{21, 26}));
  EntityId first = 0;
  ASSERT_EQ(GetSubrecord(route, kKindBziidx, 1, &first), 0);
  // The route keeps the id of the entity at the head of the chain. Together with the line tag of 4
  // this records a run that was drawn; a refused run has no such id and a tag of 0.
  EXPECT_EQ(first, drawingtest::DrawingFixture::Id(built[0]));
  EXPECT_EQ(routetest::LineTag(route), 4);
}

TEST_F(SingleLineWholeRunTest, AVerticalDuctSeenInThePlanShowsItsRectangle) {
  SetIniDouble("Tansencal1", 1);
  Index* f1 = Fitting(P(500, 500, 0));
  Index* f2 = Fitting(P(500, 500, 3000));
  Index* route = Route(f1, f2, P(500, 500, 0), P(500, 500, 3000), kDuct, 400, 200, 1);
  Link(f1, route, nullptr, true);
  Link(f2, route, nullptr, false);
  ASSERT_EQ(BuildSingleLineRun(route, fittings_, &solids_), 0);
  const std::vector<Index*> built = Entities(solids_);
  ASSERT_EQ(built.size(), 6u);  // four sides and two diagonals
  int diagonals = 0;
  for (Index* e : built) {
    EXPECT_EQ(ModeNoOf(e), 21);
    Point3d a, b;
    ASSERT_TRUE(LineOf(e, &a, &b));
    EXPECT_NEAR(a.z, 3000, 1e-6);  // at the upper fitting
    const double length = GetDistance3D(a, b);
    // A diagonal of the 400 x 200 section is 447.2 long, longer than any side, so its length tells
    // it from the sides. The bound of 200 on both x and y fits the section whichever way its width
    // lies.
    if (std::fabs(length - std::hypot(400.0, 200.0)) < 1e-6) ++diagonals;
    EXPECT_LE(std::fabs(a.x - 500), 200 + 1e-6);
    EXPECT_LE(std::fabs(a.y - 500), 200 + 1e-6);
  }
  EXPECT_EQ(diagonals, 2);
}

TEST_F(SingleLineWholeRunTest, APitchTooSmallRefusesTheRunWithAMessage) {
  SetIniDouble("Tansencal1", 1);
  SetIniDouble("Kkankaku", 0);  // the mark spacing: no pitch at all
  Index* f1 = Fitting(P(0, 0, 0));
  Index* f2 = Fitting(P(1000, 0, 0));
  for (Index* f : {f1, f2}) {
    JointRecord joint{};
    ASSERT_EQ(AddSubrecords(f, kKindJoint, {&joint}), 0);
  }
  Index* route = Route(f1, f2, P(0, 0, 0), P(1000, 0, 0), kPipe, 50, 60, 1);
  Link(f1, route, nullptr, true);
  Link(f2, route, nullptr, false);
  EXPECT_EQ(BuildSingleLineRun(route, fittings_, &solids_), kSingleLineBadRun);
  // A refusal must leave no trace but its message: no entity, no id on the route and no line tag.
  EXPECT_EQ(solids_, nullptr);
  EXPECT_EQ(CountSubrecords(route, kKindBziidx), 0);
  EXPECT_EQ(routetest::LineTag(route), 0);
  EXPECT_EQ(messages_->MessageBarUtf8().size(), 1u);
}

TEST_F(SingleLineWholeRunTest, ATableRunIsLabelledPerPieceWhenItsKtypeSaysSo) {
  SetIniDouble("Tansencal1", 1);
  const std::string table = temp_.File("pipes.tb");
  WriteWholeFile(table, "7 PRE LBL\n50 4000 0 0 0 0 0 0 0 0 1 100 0 3\n");
  struct Case {
    const char* name;
    int32_t ktype0, ktype1;
    std::vector<double> labels;
  };
  const Case cases[] = {
      {"entries adding up to 0", 0, 0, {100, 1900, 5900}},
      {"other entries", 1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    Index* f1 = Fitting(P(0, 0, 0));
    Index* f2 = Fitting(P(10000, 0, 0));
    for (Index* f : {f1, f2}) {
      JointRecord joint{};
      ASSERT_EQ(AddSubrecords(f, kKindJoint, {&joint}), 0);
    }
    Index* port1 = PortLine(P(0, 0, 0), P(100, 0, 0), 100, 100);
    Index* port2 = PortLine(P(10000, 0, 0), P(9900, 0, 0), 100, 100);
    // The head of the chain is remembered before the run, so that the loop below sees only the
    // entities the run adds.
    Index* before = solids_;
    Index* route = Route(f1, f2, P(0, 0, 0), P(10000, 0, 0), kPipe, 50, 60, 1);
    KtypeRecord ktype{};
    ktype.dat[0] = c.ktype0;
    ktype.dat[1] = c.ktype1;
    ASSERT_EQ(AddSubrecords(route, kKindKtype, {&ktype}), 0);
    Link(f1, route, port1, true);
    Link(f2, route, port2, false);
    ASSERT_EQ(BuildSingleLineTableRun(route, fittings_, &solids_, table.c_str()), 0);
    std::vector<double> labels;
    int viewLines = 0;
    for (Index* e : Entities(solids_, before)) {
      if (ClassOf(e) == kClassPartHead) {
        PPoint point{};
        ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &point), 0);
        labels.push_back(point.p[0]);
        EXPECT_EQ(ModeNoOf(e), 9);
      } else if (CountSubrecords(e, kKindJsize) == 0) {
        ++viewLines;
        EXPECT_EQ(ModeNoOf(e), 21);
      }
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(viewLines, 1);  // without mark parts, one line in the plan
    EXPECT_EQ(routetest::LineTag(route), 4);
  }
}

TEST_F(SingleLineRunTest, FlexEndMarksOnlyWhereTheRouteFacesTheViewer) {
  // Without a mark library no mark is made, and nothing fails, whether the
  // route is seen end-on (vertical, upper end first) or along its length.
  Index* vertical = Route(nullptr, nullptr, P(0, 0, 3000), P(0, 0, 0), 70);
  Index* level = Route(nullptr, nullptr, P(0, 0, 0), P(1000, 0, 0), 70);
  for (Index* route : {vertical, level}) {
    for (const int endFlag : {0, 1}) {
      // The pointer starts as a dummy value that is not null, so finding it null shows that the
      // builder cleared it. It must not be followed or freed.
      Index* mark = reinterpret_cast<Index*>(1);
      EXPECT_EQ(BuildFlexEndMark(route, endFlag, 1, &mark), 0);
      EXPECT_EQ(mark, nullptr);
    }
  }
  Index* mark = nullptr;
  // A view number of 6 comes back as an error even without a mark library, so the view is checked
  // whether or not there is a mark to place.
  EXPECT_EQ(BuildFlexEndMark(vertical, 1, 6, &mark), kPartRotationBadOrder);
}

}  // namespace
