// The spatial index behind the aperture and pick searches: over seeded
// random drawings, the searches through the index answer exactly as the
// walk over the whole chain does, hit for hit and in the same order, also
// after changes, deletions, undo and redo, and the index is built again
// only when the chain changed in a way it cannot follow.
#include "document/entity_search_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "document/aperture_search.h"
#include "document/pick_search.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/pick_tests.h"
#include "entitygeom/text_geometry.h"
#include "entitygeom/window_test.h"
#include "store/history.h"
#include "tests/document/view_search_support.h"

namespace {

struct SearchIndexCase {
  const char* name;
  unsigned seed;
  int entities;
  bool texts;  // with the text layout installed
};

void PrintTo(const SearchIndexCase& c, std::ostream* os) { *os << c.name; }

const SearchIndexCase kSearchIndexCases[] = {
    {"small", 1u, 40, true},
    {"crowded", 2u, 400, true},
    {"withoutTextLayout", 3u, 300, false},
    {"another", 4u, 250, true},
};

void PutXyz(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

class SearchIndexTest : public ViewSearchTest, public ::testing::WithParamInterface<SearchIndexCase> {
 protected:
  void SetUp() override {
    ViewSearchTest::SetUp();
    if (GetParam().texts) SetSearchTextFrame(ComputeTextFrame);
    random_.seed(GetParam().seed);
  }
  void TearDown() override {
    SetSearchTextFrame(nullptr);
    SetEntitySearchIndexEnabled(true);
    ResetPickSearchState();
    ResetApertureSearchState();
    ViewSearchTest::TearDown();
  }

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

  // One random entity: a sheet entity on screen 1 (drawn over the whole
  // screen) or a model entity seen through the view; of the kinds the
  // searches test, some with a box and some without.
  Index* RandomEntity() {
    const bool sheet = Uniform(0, 1) < 0.3;
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, sheet ? 0 : 1, 1), 0);
    EXPECT_EQ(SetEntityClass(e, 51), 0);
    e->layer = 1;
    const double x = sheet ? Uniform(0, 200) : Uniform(0, 100), y = Uniform(0, 100), s = Uniform(0.5, 12);
    const int what = static_cast<int>(Uniform(0, 8));
    if (what == 0) {
      PLine l{};
      PutXyz(l.s, x, y, 0);
      PutXyz(l.e, x + Uniform(-s, s), y + Uniform(-s, s), 0);
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    } else if (what == 1 || what == 2) {
      PArc arc{};
      PutXyz(arc.o, x, y, 0);
      arc.r[0] = arc.r[1] = s;
      PutXyz(arc.x, 1, 0, 0);
      PutXyz(arc.y, 0, 1, 0);
      arc.s = what == 1 ? 0 : Uniform(0, 360);
      arc.e = what == 1 ? 360 : arc.s + Uniform(10, 300);
      EXPECT_EQ(AddSubrecords(e, what == 1 ? kKindPcircle : kKindParc, {&arc}), 0);
    } else if (what == 3) {
      SCircle2 pipe{};
      const bool alongX = Uniform(0, 1) < 0.5;
      for (int k = 0; k < 2; ++k) {
        SCircle& end = pipe.s[k];
        PutXyz(end.o, x + (alongX ? k * s : 0), y + (alongX ? 0 : k * s), 5);
        PutXyz(end.x, 0, 0, 1);
        PutXyz(end.z, alongX ? 1 : 0, alongX ? 0 : 1, 0);
        end.r[0] = end.r[1] = 0.5;
      }
      pipe.l = 1;
      EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&pipe}), 0);
    } else if (what == 4) {
      SPolyline pl{};
      SPolylinePoint points[4]{};
      for (SPolylinePoint& p : points) {
        p.x = x + Uniform(0, s);
        p.y = y + Uniform(0, s);
      }
      pl.cnt = 4;
      pl.p = points;
      EXPECT_EQ(AddSubrecords(e, kKindSpolyline, {&pl}), 0);
    } else if (what == 5) {
      static char text[] = "AHU-1";
      PText t{};
      PutXyz(t.p, x, y, 0);
      const double angle = Uniform(0, 6.283);
      PutXyz(t.xv, std::cos(angle), std::sin(angle), 0);
      PutXyz(t.yv, -std::sin(angle), std::cos(angle), 0);
      t.w = s / 4;
      t.h = s / 3;
      t.text = text;
      EXPECT_EQ(AddSubrecords(e, kKindPtext, {&t}), 0);
    } else if (what == 6) {
      // An ellipse: no box of its own, a candidate of every search.
      PEllipse el{};
      PutXyz(el.o, x, y, 0);
      PutXyz(el.x, 1, 0, 0);
      PutXyz(el.y, 0, 1, 0);
      el.r[0] = s;
      el.r[1] = s / 2;
      EXPECT_EQ(AddSubrecords(e, kKindPellipse, {&el}), 0);
    } else {
      // Two primitives: a point and a line.
      PPoint p{};
      PutXyz(p.p, x, y, 0);
      PLine l{};
      PutXyz(l.s, x + 1, y, 0);
      PutXyz(l.e, x + 1, y + s, 0);
      EXPECT_EQ(AddSubrecords(e, kKindPpoint, {&p}), 0);
      EXPECT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    }
    return e;
  }

  void CommitRandom(int count) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(CommitEntity(RandomEntity(), kCommitAdd), 0);
  }

  void CommitBoundary() {
    Index* b = AllocEntity();
    EXPECT_EQ(SetEntityMode(b, 0, 0), 0);
    EXPECT_EQ(SetEntityClass(b, kCommandBoundaryClass), 0);
    EXPECT_EQ(AddSubrecords(b, kKindString, {"cmd"}), 0);
    EXPECT_EQ(CommitEntity(b, kCommitAdd), 0);
  }

  // The live entities of the chain, newest first.
  std::vector<Index*> Live() {
    std::vector<Index*> live;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if ((e->flags & kFlagsDelBit) == 0 && e->classNo != kCommandBoundaryClass) live.push_back(e);
    return live;
  }

  // Every answer of an aperture search sequence and of a pick search
  // sequence at the point, as text.
  std::string Answers(double x, double y, double radius) {
    std::string out;
    uint64_t number = 0;
    int primitive = 0;
    Index* entity = nullptr;
    for (int c = 0; c < 200 && FindEntityInAperture(c == 0 ? 0 : 1, x, y, radius, 8, &number, &primitive, &entity,
                                                    TessellationSettings{}) == 0;
         ++c)
      out += "A" + std::to_string(number) + "/" + std::to_string(primitive) + " ";
    Index* hit = nullptr;
    uint64_t key = 0, viewKey = 0;
    int position = 0, subIndex = 0, hitKind = 0, color = 0, style = 0;
    double geometry[kPickGeometrySize] = {};
    for (int c = 0; c < 200 && PickEntityAt(c == 0 ? 0 : 1, x, y, radius, 0x78, &hit, &key, &position, &subIndex,
                                            &viewKey, &hitKind, geometry, &color, &style, TessellationSettings{}) == 0;
         ++c)
      out += "P" + std::to_string(key) + "/" + std::to_string(position) + "/" + std::to_string(subIndex) + "/" +
             std::to_string(hitKind) + "/" + std::to_string(viewKey) + " ";
    return out;
  }

  // The answers at seeded points (anywhere, and on live entities), with
  // and without the index, must agree; returns how many points hit.
  int ExpectSameAnswers(const char* stage) {
    std::vector<Point3d> points;
    for (int i = 0; i < 60; ++i) points.push_back(Point3d{Uniform(-5, 205), Uniform(-5, 105), 0});
    const std::vector<Index*> live = Live();
    for (int i = 0; i < 60 && !live.empty(); ++i) {
      const Index* e = live[static_cast<size_t>(Uniform(0, static_cast<double>(live.size()) - 0.01))];
      const SubrecordNode* n = e->firstSubrecord;
      double x = 0, y = 0;
      if (n->kind == kKindPline) {
        x = static_cast<const PLine*>(n->data)->s[0];
        y = static_cast<const PLine*>(n->data)->s[1];
      } else if (n->kind == kKindPtext) {
        x = static_cast<const PText*>(n->data)->p[0];
        y = static_cast<const PText*>(n->data)->p[1];
      } else if (n->kind == kKindPpoint) {
        x = static_cast<const PPoint*>(n->data)->p[0];
        y = static_cast<const PPoint*>(n->data)->p[1];
      } else if (n->kind == kKindScircle2) {
        x = static_cast<const SCircle2*>(n->data)->s[0].o[0];
        y = static_cast<const SCircle2*>(n->data)->s[0].o[1];
      } else if (n->kind == kKindSpolyline) {
        x = static_cast<const SPolyline*>(n->data)->p[0].x;
        y = static_cast<const SPolyline*>(n->data)->p[0].y;
      } else {
        x = static_cast<const PArc*>(n->data)->o[0] + static_cast<const PArc*>(n->data)->r[0];
        y = static_cast<const PArc*>(n->data)->o[1];
      }
      if ((e->flags >> 30) == 1) x += 100;  // the view shifts the model
      points.push_back(Point3d{x, y, 0});
    }
    int hits = 0;
    for (const Point3d& p : points) {
      const double radius = Uniform(0.05, 2);
      SetEntitySearchIndexEnabled(false);
      const std::string walked = Answers(p.x, p.y, radius);
      SetEntitySearchIndexEnabled(true);
      const std::string indexed = Answers(p.x, p.y, radius);
      EXPECT_EQ(indexed, walked) << stage << " at " << p.x << ", " << p.y << " radius " << radius;
      hits += !walked.empty();
    }
    return hits;
  }

  // The entities that match the window of corners a and b under the select
  // mode, newest first: sheet entities with the identity, model entities
  // through the view; tried over the whole chain or over the candidates of
  // the window's rectangle.
  std::vector<Index*> WindowMatches(const Point3d& a, const Point3d& b, int mode, bool indexed) {
    std::vector<Index*> tried;
    if (indexed) {
      const Point3d lo{std::min(a.x, b.x), std::min(a.y, b.y), 0}, hi{std::max(a.x, b.x), std::max(a.y, b.y), 0};
      CollectSearchCandidates(&view_->modelToSheet, lo, hi, &tried);
    } else {
      for (Index* e = CurrentStore().StoreHead; e; e = e->next) tried.push_back(e);
    }
    std::vector<Index*> matches;
    for (Index* e : tried) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo == kCommandBoundaryClass) continue;
      const bool model = (e->flags >> 30) == 1;
      WindowSearch search;
      search.textFrame = GetSearchTextFrame();
      int firstPosition = 0;
      if (TestEntityInWindow(a, b, mode, model ? view_->sheetToModel : UnitMatrix,
                             model ? view_->modelToSheet : UnitMatrix, e, 0, &firstPosition, &search) == 0)
        matches.push_back(e);
    }
    return matches;
  }

  // Seeded small windows under the modes a window can only match by
  // meeting: the candidates of its rectangle match as the whole chain does.
  int ExpectSameWindowMatches(const char* stage) {
    int matched = 0;
    for (int i = 0; i < 40; ++i) {
      const Point3d a{Uniform(-5, 205), Uniform(-5, 105), 0};
      const Point3d b{a.x + Uniform(-15, 15), a.y + Uniform(-15, 15), 0};
      for (int mode : {kSelectAllInside, kSelectCrossing, kSelectNotAllOutside}) {
        const std::vector<Index*> walked = WindowMatches(a, b, mode, false);
        EXPECT_EQ(WindowMatches(a, b, mode, true), walked) << stage << " mode " << mode << " at " << a.x << ", " << a.y;
        matched += !walked.empty();
      }
    }
    return matched;
  }

  std::mt19937 random_;
};

TEST_P(SearchIndexTest, AnswersAsTheWalkThroughEditsUndoAndRedo) {
  CommitRandom(GetParam().entities);
  EXPECT_GT(ExpectSameAnswers("fresh"), 20);
  EXPECT_GT(ExpectSameWindowMatches("fresh"), 10);

  // A command: changed, moved, deleted and new entities.
  CommitBoundary();
  std::vector<Index*> live = Live();
  for (size_t i = 0; i < live.size(); i += 7) {
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(EntityIdOf(*live[i]), &copy), 0);
    if (i % 2 == 0) {
      // Moved: every point of a line record shifts.
      for (SubrecordNode* n = copy->firstSubrecord; n; n = n->next)
        if (n->kind == kKindPline) static_cast<PLine*>(n->data)->s[0] += 3;
    } else {
      FreeSubrecordList(copy->firstSubrecord);
      copy->firstSubrecord = copy->lastSubrecord = nullptr;
      Index* other = RandomEntity();
      copy->firstSubrecord = other->firstSubrecord;
      copy->lastSubrecord = other->lastSubrecord;
      other->firstSubrecord = other->lastSubrecord = nullptr;
      FreeEntity(other);
    }
    ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
  }
  for (size_t i = 3; i < live.size(); i += 11) DeleteEntityByNumber(EntityIdOf(*live[i]));
  CommitRandom(GetParam().entities / 10);
  ExpectSameAnswers("edited");
  ExpectSameWindowMatches("edited");

  ASSERT_EQ(UndoSteps(1), 0);
  ExpectSameAnswers("undone");
  ExpectSameWindowMatches("undone");
  ASSERT_EQ(RedoSteps(1), 0);
  ExpectSameAnswers("redone");
  ASSERT_EQ(UndoSteps(1), 0);
  // A new command after the undo drops the redo tail, whose records the
  // new entities may take over.
  CutRedoTail();
  CommitBoundary();
  CommitRandom(GetParam().entities / 10);
  ExpectSameAnswers("after the redo tail went");
}

// A drawing that grows one entity at a time from empty, searched after
// each: the index takes each one in on its list of later boxes and lays
// its cells out again once that list grows long.
TEST_P(SearchIndexTest, AnswersAsTheWalkWhileTheDrawingGrows) {
  std::vector<Index*> candidates;
  const int builds = EntitySearchIndexBuildCount();
  for (int i = 1; i <= 600; ++i) {
    CommitRandom(1);
    CollectSearchCandidates(&view_->modelToSheet, Point3d{Uniform(0, 200), Uniform(0, 100), 0},
                            Point3d{Uniform(0, 200), Uniform(0, 100), 0}, &candidates);
    if (i % 150 == 0) ExpectSameAnswers("growing");
  }
  // Built once at the start, then only followed.
  EXPECT_LE(EntitySearchIndexBuildCount() - builds, 1);
}

// Damaged coordinates at the ends of the range make the drawing's extent
// overflow: the cells still cover it and the searches answer as the walk.
TEST_P(SearchIndexTest, AnswersAsTheWalkBesideDamagedCoordinates) {
  CommitRandom(GetParam().entities / 4);
  PLine huge{};
  PutXyz(huge.s, -1e308, -1e308, 0);
  PutXyz(huge.e, 1e308, 1e308, 0);
  AddLines(0, 1, {huge});
  AddLines(1, 1, {huge});
  CommitRandom(GetParam().entities / 4);
  ExpectSameAnswers("damaged");
}

INSTANTIATE_TEST_SUITE_P(SeededDrawings, SearchIndexTest, ::testing::ValuesIn(kSearchIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// New entities in front of the head are taken in and undone ones leave
// without a new build; a freed record's address that comes back as
// another entity is that entity; another text layout or a chain out of
// order build it again.
TEST_F(ViewSearchTest, SearchIndexFollowsTheChain) {
  auto candidatesAt = [](double x, double y) {
    std::vector<Index*> found;
    CollectSearchCandidates(nullptr, Point3d{x - 1, y - 1, 0}, Point3d{x + 1, y + 1, 0}, &found);
    return found;
  };
  PLine a{};
  a.e[0] = 10;
  Index* first = AddLines(0, 1, {a});
  PLine far{};
  PutXyz(far.s, 90, 90, 0);
  PutXyz(far.e, 95, 95, 0);
  Index* farLine = AddLines(0, 1, {far});
  EXPECT_EQ(candidatesAt(5, 0), std::vector<Index*>{first});
  EXPECT_EQ(candidatesAt(92, 92), std::vector<Index*>{farLine});
  const int builds = EntitySearchIndexBuildCount();

  // A command with a new line in front: taken in, newest first.
  Index* boundary = AllocEntity();
  ASSERT_EQ(SetEntityMode(boundary, 0, 0), 0);
  ASSERT_EQ(SetEntityClass(boundary, kCommandBoundaryClass), 0);
  ASSERT_EQ(AddSubrecords(boundary, kKindString, {"cmd"}), 0);
  ASSERT_EQ(CommitEntity(boundary, kCommitAdd), 0);
  PLine b{};
  PutXyz(b.s, 5, -5, 0);
  PutXyz(b.e, 5, 5, 0);
  Index* second = AddLines(0, 1, {b});
  EXPECT_EQ(candidatesAt(5, 0), (std::vector<Index*>{second, first}));

  // Undone: it leaves; redone: it comes back; no build either time.
  ASSERT_EQ(UndoSteps(1), 0);
  EXPECT_EQ(candidatesAt(5, 0), std::vector<Index*>{first});
  ASSERT_EQ(RedoSteps(1), 0);
  EXPECT_EQ(candidatesAt(5, 0), (std::vector<Index*>{second, first}));
  EXPECT_EQ(EntitySearchIndexBuildCount(), builds);

  // Undone, the redo tail dropped and a new line committed far away (the
  // store may hand out the freed record again): found there, not here.
  ASSERT_EQ(UndoSteps(1), 0);
  CutRedoTail();
  PLine c{};
  PutXyz(c.s, 91, 90, 0);
  PutXyz(c.e, 91, 95, 0);
  Index* third = AddLines(0, 1, {c});
  EXPECT_EQ(candidatesAt(5, 0), std::vector<Index*>{first});
  EXPECT_EQ(candidatesAt(92, 92), (std::vector<Index*>{third, farLine}));
  EXPECT_EQ(EntitySearchIndexBuildCount(), builds);

  // Another text layout: built again.
  SetSearchTextFrame(ComputeTextFrame);
  EXPECT_EQ(candidatesAt(5, 0), std::vector<Index*>{first});
  EXPECT_EQ(EntitySearchIndexBuildCount(), builds + 1);
  SetSearchTextFrame(nullptr);

  // The two oldest swapped by hand: built again, and in the new order.
  Index* head = CurrentStore().StoreHead;
  ASSERT_EQ(head, third);
  ASSERT_EQ(head->next, farLine);
  ASSERT_EQ(farLine->next, first);
  farLine->next = nullptr;
  farLine->prev = first;
  first->prev = head;
  first->next = farLine;
  head->next = first;
  EXPECT_EQ(candidatesAt(92, 92), (std::vector<Index*>{third, farLine}));
  EXPECT_EQ(EntitySearchIndexBuildCount(), builds + 2);

  // A primitive added in place to a committed entity shows at its list's
  // end: built again and found at its new place.
  PLine d{};
  PutXyz(d.s, 50, 50, 0);
  PutXyz(d.e, 52, 52, 0);
  ASSERT_EQ(AddSubrecords(first, kKindPline, {&d}), 0);
  const std::vector<Index*> atNewPlace = candidatesAt(51, 51);
  EXPECT_NE(std::find(atNewPlace.begin(), atNewPlace.end(), first), atNewPlace.end());
  EXPECT_EQ(EntitySearchIndexBuildCount(), builds + 3);
  InvalidateEntitySearchIndex();
}

}  // namespace
