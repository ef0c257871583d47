// The pipe run cut by the pipe size table: a 9800 long run between port
// faces at x = 100 and x = 9900 cut into standard lengths of 4000 with an
// end length of 100; the pieces against the division (their lengths sum to
// the run), the labels, the layout direction, short runs, rests, the end
// cap, the refusal of a table without a standard length, and the direction
// flag's decision table.
#include "solids/routes/table_pipe_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/solids/route_run_fixture.h"

namespace {

using routetest::ClassOf;
using routetest::Entities;
using routetest::ExpectPoint;
using routetest::LineOf;
using routetest::LineTag;
using routetest::ModeNoOf;
using routetest::P;

constexpr int32_t kPipe = 201;
constexpr double kDiameter = 60.5;

// Part number 7, prefix "PRE", label name "LBL"; size 50: standard length
// 4000, no second length, end length 100, addition `addition`, R 3.
std::string Table(double standard, double addition = 0, double vertical = 0) {
  // The second length is the vertical standard one, when there is one.
  return "7 PRE LBL\n0 0 0 0 0 0 0 0 0 0 0 0 " + std::to_string(vertical) + " 0\n50 " + std::to_string(standard) + " " +
         std::to_string(vertical) + " 0 0 0 0 0 0 0 1 100 " + std::to_string(addition) + " 3\n";
}

class TablePipeRunTest : public routetest::RouteRunFixture {
 protected:
  void SetUp() override {
    RouteRunFixture::SetUp();
    SetMaterialClass(kPipe, 3, 0x0002);
    SetIniDouble("Jointcal0", 1);
    table_ = temp_.File("pipes.tb");
    WriteWholeFile(table_, Table(4000));
  }

  // Fittings at 0 and `far` along the axis, port faces `face1` and `face2`
  // along it; the first fitting closed by a joint unless `open`.
  Index* Run(double face1, double face2, bool open = false, uint64_t flags = 0, const Point3d& axis = P(1, 0, 0),
             double far = 10000) {
    auto at = [&](double d) { return P(axis.x * d, axis.y * d, axis.z * d); };
    f1_ = Fitting(at(0));
    f2_ = Fitting(at(far));
    port1_ = PortLine(at(0), at(face1));
    port2_ = PortLine(at(far), at(face2));
    Index* route = Route(f1_, f2_, at(0), at(far), kPipe, 50, kDiameter);
    BidxRecord bidx{};
    EXPECT_EQ(GetSubrecord(route, kKindBidx, 1, &bidx), 0);
    bidx.ino[0] = flags;
    EXPECT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
    KtypeRecord ktype{};
    EXPECT_EQ(AddSubrecords(route, kKindKtype, {&ktype}), 0);
    Link(f1_, route, port1_, true);
    Link(f2_, route, port2_, false);
    if (!open) {
      JointRecord joint{};
      EXPECT_EQ(AddSubrecords(f1_, kKindJoint, {&joint}), 0);
    }
    return route;
  }

  struct Laid {
    Index* centre = nullptr;
    std::vector<Index*> bodies;  // class 75 with a cylinder
    std::vector<Index*> labels;  // class 77
    std::vector<Index*> caps;    // class 75 with a disc
  };
  Laid Sort() const {
    Laid laid;
    for (Index* e : Built(port2_)) {
      if (ClassOf(e) == kClassPartHead) {
        laid.labels.push_back(e);
      } else if (CountSubrecords(e, kKindScircle2) > 0) {
        laid.bodies.push_back(e);
      } else if (CountSubrecords(e, kKindScircle) > 0) {
        laid.caps.push_back(e);
      } else if (routetest::StyleOf(e) == static_cast<uint32_t>(MakeStyleCode(3, "dotdashed")) &&
                 CountSubrecords(e, kKindJsize) == 0) {
        laid.centre = e;  // a pipe centre line (class 75 once finished)
      }
    }
    return laid;
  }
  static double LabelX(Index* label) {
    PPoint point{};
    EXPECT_EQ(GetSubrecord(label, kKindPpoint, 1, &point), 0);
    return point.p[0];
  }
  static std::vector<double> LabelXs(const Laid& laid) {
    std::vector<double> xs;
    for (Index* label : laid.labels) xs.push_back(LabelX(label));
    std::sort(xs.begin(), xs.end());
    return xs;
  }

  std::string table_;
  Index *f1_ = nullptr, *f2_ = nullptr, *port1_ = nullptr, *port2_ = nullptr;
};

TEST_F(TablePipeRunTest, PiecesOfTheStandardLengthAndTheRest) {
  Index* route = Run(100, 9900);
  ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
  const Laid laid = Sort();
  ASSERT_NE(laid.centre, nullptr);
  ASSERT_EQ(laid.bodies.size(), 3u);
  ASSERT_EQ(laid.labels.size(), 3u);
  EXPECT_TRUE(laid.caps.empty());

  // Each body runs from the piece's end to the end length short of its
  // start; with the end lengths the pieces cover the run exactly.
  double covered = 0;
  for (Index* body : laid.bodies) {
    EXPECT_EQ(ModeNoOf(body), 9);
    SCircle2 cylinder{};
    ASSERT_EQ(GetSubrecord(body, kKindScircle2, 1, &cylinder), 0);
    EXPECT_DOUBLE_EQ(cylinder.s[0].r[0], kDiameter / 2);
    covered += GetDistance3D(PointFromArray(cylinder.s[0].o), PointFromArray(cylinder.s[1].o)) + 100;
  }
  EXPECT_NEAR(covered, 9800, 1e-6);
  // Laid from end 2: pieces 9900-5900, 5900-1900 and the rest 1900-100,
  // each labelled at its start (the end nearer end 1).
  EXPECT_EQ(LabelXs(laid), (std::vector<double>{100, 1900, 5900}));
  std::vector<std::string> texts;
  for (Index* label : laid.labels) {
    char* name = nullptr;
    ASSERT_EQ(GetSubrecord(label, kKindName, 1, &name), 0);
    texts.push_back(name);
    DbFree(name);
    double real = 0;
    ASSERT_EQ(GetSubrecord(label, kKindReal, 1, &real), 0);
    EXPECT_EQ(real, -1.0);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"LBL50 x 1800L", "LBL50 x 4000L", "LBL50 x 4000L"}));

  // The route names the centre line, then each piece; its line is hidden.
  EXPECT_EQ(CountSubrecords(route, kKindBziidx), 4);
  EntityId first = 0;
  ASSERT_EQ(GetSubrecord(route, kKindBziidx, 1, &first), 0);
  EXPECT_EQ(first, drawingtest::DrawingFixture::Id(laid.centre));
  EXPECT_EQ(LineTag(route), 4);
}

TEST_F(TablePipeRunTest, TheLabelAddsItsAddition) {
  WriteWholeFile(table_, Table(4000, 5));
  Index* route = Run(100, 4100);  // exactly one standard piece
  ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
  const Laid laid = Sort();
  ASSERT_EQ(laid.labels.size(), 1u);
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(laid.labels[0], kKindName, 1, &name), 0);
  EXPECT_STREQ(name, "LBL50 x 4005L");
  DbFree(name);
}

TEST_F(TablePipeRunTest, BidxBitZeroLaysThePiecesFromTheOtherEnd) {
  Index* route = Run(100, 9900, false, 1);
  ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
  const Laid laid = Sort();
  ASSERT_EQ(laid.bodies.size(), 3u);
  EXPECT_EQ(LabelXs(laid), (std::vector<double>{100, 4100, 8100}));
}

TEST_F(TablePipeRunTest, AVerticalRunReadsTheSecondRowSelection) {
  // The nominal-0 row makes the size 2000 the standard one for vertical
  // runs.
  WriteWholeFile(table_, Table(4000, 0, 2000));
  Index* route = Run(100, 9900, false, 0, P(0, 0, 1));
  ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
  EXPECT_EQ(Sort().bodies.size(), 5u);  // 4 x 2000 and the rest 1800
}

TEST_F(TablePipeRunTest, RunsThatGiveNoOrShortPieces) {
  struct Case {
    const char* name;
    double face2;
    bool open;
    size_t bodies;
    double capAt;  // x of the cap, or -1 without one
  };
  const Case cases[] = {
      {"shorter than the end length", 150, false, 0, -1},
      {"shorter than the end length, open start", 150, true, 0, 100},
      // A rest of 50 is not laid: the pipe stops short of end 1.
      {"rest below the end length, open start", 4150, true, 1, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    Index* route = Run(100, c.face2, c.open);
    ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
    const Laid laid = Sort();
    EXPECT_NE(laid.centre, nullptr);
    EXPECT_EQ(laid.bodies.size(), c.bodies);
    ASSERT_EQ(laid.caps.size(), c.capAt < 0 ? 0u : 1u);
    if (c.capAt >= 0) {
      SCircle disc{};
      ASSERT_EQ(GetSubrecord(laid.caps[0], kKindScircle, 1, &disc), 0);
      ExpectPoint(disc.o, P(c.capAt, 0, 0), "cap");
      EXPECT_DOUBLE_EQ(disc.r[0], kDiameter / 2);
    }
    EXPECT_EQ(LineTag(route), 4);
  }
}

TEST_F(TablePipeRunTest, WhatCannotBeCutKeepsTheCentreLineAlone) {
  struct Case {
    const char* name;
    std::string table;
    size_t messages;
  };
  const Case cases[] = {
      {"no standard length", Table(0), 1},
      {"size not in the table", "7 PRE LBL\n65 4000 0 0 0 0 0 0 0 0 1 100 0 3\n", 0},
      {"no table", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(solids_);
    solids_ = nullptr;
    messages_->Clear();
    if (c.table.empty())
      std::remove(table_.c_str());
    else
      WriteWholeFile(table_, c.table);
    Index* route = Run(100, 9900);
    ASSERT_EQ(BuildTablePipeRun(route, fittings_, &solids_, table_.c_str()), 0);
    const std::vector<Index*> built = Built(port2_);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(Sort().centre, built[0]);
    EXPECT_EQ(CountSubrecords(route, kKindBziidx), 1);
    EXPECT_EQ(LineTag(route), 4);
    EXPECT_EQ(messages_->MessageBarUtf8().size(), c.messages);
  }
}

TEST_F(TablePipeRunTest, DirectionFlagDecisions) {
  struct Case {
    const char* name;
    int32_t code1, code2;  // jsize integers of the two port lines
    std::vector<int32_t> ktype;
    int flag;
  };
  const Case cases[] = {
      {"second code first in a pair", 4, 5, {1, 2, -5, 9}, 1},
      {"second code second in a pair", 4, 5, {1, 2, 9, -5}, 0},
      {"first code first in a pair", 4, 0, {-4, 9}, 0},
      {"first code second in a pair", 4, 0, {9, -4}, 1},
      {"second code unmatched, first decides", 4, 5, {9, -4}, 1},
      {"no match, first entry negative", 4, 5, {-1, 2}, 1},
      {"no match, first entry not negative", 0, 0, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* port1 = PortLine(P(0, 0, 0), P(100, 0, 0), c.code1);
    Index* port2 = PortLine(P(1000, 0, 0), P(900, 0, 0), c.code2);
    Index* route = Route(nullptr, nullptr, P(0, 0, 0), P(1000, 0, 0), kPipe);
    KtypeRecord ktype{};
    for (size_t k = 0; k < c.ktype.size(); ++k) ktype.dat[k] = c.ktype[k];
    ASSERT_EQ(AddSubrecords(route, kKindKtype, {&ktype}), 0);
    int flag = -1;
    EXPECT_EQ(GetPieceDirectionFlag(route, drawingtest::DrawingFixture::Id(port1),
                                    drawingtest::DrawingFixture::Id(port2), solids_, &flag),
              0);
    EXPECT_EQ(flag, c.flag);
  }
  // A port line without a jsize and a route without a ktype are failures.
  Index* bare = NewEntity(kClassLine);
  LinkEntityChain(&solids_, bare);
  Index* route = Route(nullptr, nullptr, P(0, 0, 0), P(1000, 0, 0), kPipe);
  int flag = -1;
  EXPECT_NE(GetPieceDirectionFlag(route, drawingtest::DrawingFixture::Id(bare), 0, solids_, &flag), 0);
  EXPECT_NE(GetPieceDirectionFlag(route, 0, 0, solids_, &flag), 0);
}

}  // namespace
