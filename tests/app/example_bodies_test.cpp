// The bundled example as a user looks at it: every duct and pipe body lies
// on the 2D figure it was made from, at its height, and the pieces of a
// straight follow one another without gap or overlap; every interference
// hit it holds is one its description names, with the reason it is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/interference_check.h"
#include "render3d/shading_dispatch.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/model_queries.h"

namespace {

using ElementPair = std::pair<uint64_t, uint64_t>;

ElementPair Ordered(uint64_t a, uint64_t b) { return a < b ? ElementPair{a, b} : ElementPair{b, a}; }

// What the description says of one figure: the plan box of its drawing
// (child figures included), the points of its conveyance attribute (x, y,
// z), its part code and the elements its links name.
struct DescribedFigure {
  Box plan;
  std::vector<std::array<double, 3>> points;
  std::string code;
  std::vector<uint64_t> links;
};

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  std::string token;
  for (const char c : text + ",") {
    if (c == ',' || c == ';') {
      if (!token.empty()) values.push_back(std::stod(token));
      token.clear();
    } else {
      token += c;
    }
  }
  return values;
}

// Reads the figures of a description and of the files it includes.
void ReadFigures(const std::string& folder, const std::string& name, std::map<uint64_t, DescribedFigure>* figures) {
  std::ifstream in(folder + name);
  ASSERT_TRUE(in.good()) << name;
  struct Open {
    uint64_t element = 0;
    DescribedFigure figure;
  };
  std::vector<Open> open;
  std::string record, line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != ' ') {
      record = line.substr(0, line.find(' '));
      if (record == "figure") open.emplace_back();
      if (record == "include") ReadFigures(folder, line.substr(8), figures);
      if (record == "end" && !open.empty()) {
        Open done = std::move(open.back());
        open.pop_back();
        if (!open.empty()) open.back().figure.plan.Add(done.figure.plan);
        if (done.element != 0) (*figures)[done.element] = std::move(done.figure);
      }
      continue;
    }
    if (open.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(line.find_first_not_of(' '), eq - line.find_first_not_of(' '));
    const std::string value = line.substr(eq + 1);
    Open& f = open.back();
    if (record == "figure" && key == "element") f.element = std::stoull(value);
    if (record == "prim" && (key == "start" || key == "end" || key == "points" || key == "center")) {
      const std::vector<double> v = Numbers(value);
      for (size_t i = 0; i + 1 < v.size(); i += 2) f.figure.plan.Add(&v[i], 2);
    }
    if (record == "attr" && key == "points") {
      const std::vector<double> v = Numbers(value);
      for (size_t i = 0; i + 2 < v.size(); i += 3) f.figure.points.push_back({v[i], v[i + 1], v[i + 2]});
    }
    if (record == "attr" && key == "code") f.figure.code = value;
    if (record == "attr" && key == "link") f.figure.links.push_back(std::stoull(value));
  }
}

// The points of the shading data of an entity, and their box: its solids
// as the 3D view draws them, flanges and lining included.
std::vector<std::array<double, 3>> ShadedVertices(Database& db, const Index* entity) {
  std::vector<std::array<double, 3>> points;
  RenderEntity render;
  ConvertEntityPrimitives(db, &render, entity);
  for (const RenderMesh* m = render.meshes; m != nullptr; m = m->next) {
    for (size_t i = 0; i + 5 < m->vertices.size(); i += 6) {
      points.push_back({m->vertices[i], m->vertices[i + 1], -m->vertices[i + 2]});
    }
  }
  for (const RenderFace* f = render.faces; f != nullptr; f = f->next) {
    for (size_t i = 0; i + 2 < f->vertices.size(); i += 3) {
      points.push_back({f->vertices[i], f->vertices[i + 1], -f->vertices[i + 2]});
    }
  }
  return points;
}

Box ShadedBox(Database& db, const Index* entity) {
  Box box;
  for (const auto& p : ShadedVertices(db, entity)) box.Add(p.data(), 3);
  return box;
}

// Whether a section centre lies off the line through `a` along `d` by more
// than the tolerance, once the offset of the first centre is taken off.
bool SectionsOffTheLine(const std::vector<std::array<double, 3>>& centres, const std::array<double, 3>& a,
                        const double* d, double length, double tolerance) {
  double first[3] = {};
  for (size_t i = 0; i < centres.size(); ++i) {
    const double v[3] = {centres[i][0] - a[0], centres[i][1] - a[1], centres[i][2] - a[2]};
    const double t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / length;
    const double off[3] = {v[0] - t * d[0] / length, v[1] - t * d[1] / length, v[2] - t * d[2] / length};
    if (i == 0) std::copy(off, off + 3, first);
    if (std::hypot(off[0] - first[0], off[1] - first[1], off[2] - first[2]) > tolerance) return true;
  }
  return false;
}

class ExampleBodiesTest : public ExampleDrawingTest {
 protected:
  // The 2D element an entity was made from: its own link, else that of an
  // entity it hangs together with: the route or branch node owning it (a
  // duct or pipe body names its owner in its `ino`) or a neighbour in its
  // group (a member and its part head: `group` holds the ids beside it).
  uint64_t ElementOf(EntityId start) const {
    std::vector<EntityId> queue = {start};
    std::set<EntityId> seen = {start};
    for (size_t i = 0; i < queue.size() && i < 64; ++i) {
      if (const uint64_t element = db_->FindEntityLink(queue[i]); element != 0) return element;
      Index* entity = nullptr;
      if (FindEntityByNumber(queue[i], &entity) != 0 || entity == nullptr) continue;
      std::vector<EntityId> next(2, 0);
      GetSubrecord(entity, kKindGroup, 1, next.data());
      EntityId owner = 0;
      if (GetSubrecord(entity, kKindIno, 1, &owner) == 0) next.push_back(owner);
      for (const EntityId id : next) {
        if (id != 0 && seen.insert(id).second) queue.push_back(id);
      }
    }
    return 0;
  }

  // The hits the description names: lines "# hit: A B reason" of the
  // example's description, A and B the 2D element numbers of the two
  // figures that meet.
  static std::set<ElementPair> DescribedHits() {
    std::set<ElementPair> hits;
    std::ifstream in(Base() + "examples/office-floor/office-2f.desc");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("# hit: ", 0) != 0) continue;
      std::istringstream fields(line.substr(7));
      uint64_t a = 0, b = 0;
      std::string reason;
      fields >> a >> b;
      std::getline(fields, reason);
      EXPECT_TRUE(a != 0 && b != 0 && reason.size() > 3) << "a hit line names two elements and why: " << line;
      hits.insert(Ordered(a, b));
    }
    return hits;
  }
};

// Every duct and pipe body lies on the figures of its run in plan, within
// the width of its flanges, lining and insulation, and at the height the
// figures' points give; a piece may run on through a take-off into the
// figure beyond, so the figures of its own element and of those it links
// to, and theirs, are its run.
TEST_F(ExampleBodiesTest, BodiesLieOnTheirFiguresAtTheirHeights) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  std::map<uint64_t, DescribedFigure> figures;
  ASSERT_NO_FATAL_FAILURE(ReadFigures(Base() + "examples/office-floor/", "office-2f.desc", &figures));
  constexpr double kAllowance = 100.0;  // flanges, lining and insulation beyond the drawn outline
  constexpr double kHeight = 1.0;
  int checked = 0;
  for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
    if ((e->flags & kFlagsDelBit) != 0 || (e->classNo != kClassDuct && e->classNo != kClassPipe)) continue;
    const Box body = ShadedBox(*db_, e);
    if (body.Empty()) continue;  // print lines, marks
    const uint64_t element = ElementOf(EntityIdOf(*e));
    char number[32];
    std::snprintf(number, sizeof number, "%llx", static_cast<unsigned long long>(EntityIdOf(*e)));
    const auto own = figures.find(element);
    if (own == figures.end()) {
      ADD_FAILURE() << "body " << number << " has no figure (element " << element << ")";
      continue;
    }
    Box run;
    double zLow = 1e300, zHigh = -1e300;
    std::set<uint64_t> members = {element};
    for (int hop = 0; hop < 2; ++hop) {
      for (const uint64_t m : std::vector<uint64_t>(members.begin(), members.end())) {
        const auto f = figures.find(m);
        if (f != figures.end()) members.insert(f->second.links.begin(), f->second.links.end());
      }
    }
    for (const uint64_t m : members) {
      const auto f = figures.find(m);
      if (f == figures.end()) continue;
      run.Add(f->second.plan);
      for (const auto& p : f->second.points) {
        run.Add(p.data(), 2);
        zLow = std::min(zLow, p[2]);
        zHigh = std::max(zHigh, p[2]);
      }
    }
    ++checked;
    std::ostringstream where;
    where << "body " << number << " of element " << element << " (" << own->second.code << "): x " << body.lo[0] << ".."
          << body.hi[0] << " y " << body.lo[1] << ".." << body.hi[1] << " z " << body.lo[2] << ".." << body.hi[2]
          << "; its run: x " << run.lo[0] << ".." << run.hi[0] << " y " << run.lo[1] << ".." << run.hi[1] << " z "
          << zLow << ".." << zHigh;
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(body.lo[k], run.lo[k] - kAllowance) << where.str();
      EXPECT_LE(body.hi[k], run.hi[k] + kAllowance) << where.str();
    }
    const double middle = (body.lo[2] + body.hi[2]) / 2;
    EXPECT_GE(middle, zLow - kHeight) << where.str();
    EXPECT_LE(middle, zHigh + kHeight) << where.str();
  }
  EXPECT_GT(checked, 300);
}

// The pieces of every straight duct and pipe follow one another along its
// axis, from one end of its figure to the other, without gap or overlap.
// What lies on the axis are the pieces of routes whose sections all lie on
// it (a piece may come from the route of a neighbour, as a duct main runs
// on through its take-offs) and the fittings at its ends, whose sockets
// and stubs take up a part of it.
TEST_F(ExampleBodiesTest, PiecesCoverTheirStraightsWithoutGapOrOverlap) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  std::map<uint64_t, DescribedFigure> figures;
  ASSERT_NO_FATAL_FAILURE(ReadFigures(Base() + "examples/office-floor/", "office-2f.desc", &figures));
  constexpr double kTolerance = 1.0;
  struct Piece {
    std::string number;
    bool ofRoute = false;                         // a piece of a route, else a fitting's body
    std::vector<std::array<double, 3>> vertices;  // of a fitting
    std::vector<std::array<double, 3>> centres;
  };
  std::vector<Piece> pieces;
  for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
    if ((e->flags & kFlagsDelBit) != 0 || (e->classNo != kClassDuct && e->classNo != kClassPipe)) continue;
    EntityId owner = 0;
    Index* route = nullptr;
    Piece piece;
    piece.ofRoute = GetSubrecord(e, kKindIno, 1, &owner) == 0 && FindEntityByNumber(owner, &route) == 0 &&
                    route != nullptr && route->classNo == kClassRoute;
    char number[32];
    std::snprintf(number, sizeof number, "%llx", static_cast<unsigned long long>(EntityIdOf(*e)));
    piece.number = number;
    piece.centres = SectionCentres(e);
    if (!piece.ofRoute) piece.vertices = ShadedVertices(*db_, e);
    if (!piece.centres.empty()) pieces.push_back(std::move(piece));
  }
  int straights = 0;
  for (const auto& [element, figure] : figures) {
    const std::string& code = figure.code;
    if (code.size() < 2 || code.compare(code.size() - 2, 2, "ST") != 0 || figure.points.size() != 2) continue;
    // A refrigerant pair runs as two pipes beside its drawn axis, its bends
    // at offsets of their own: the first test checks where it lies.
    if (code.rfind("PCUR", 0) == 0) continue;
    const auto& a = figure.points[0];
    const auto& b = figure.points[1];
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A straight shorter than the sockets it joins (30 between a valve and
    // an elbow) is taken up by its joints and gets no piece.
    constexpr double kTakenUpByJoints = 50.0;
    constexpr double kPairOffset = 100.0;
    if (length < kTakenUpByJoints) continue;
    // Each piece on the axis as the span of its sections along it.
    struct Span {
      double from, to;
      bool ofRoute;
      bool operator<(const Span& o) const { return from < o.from || (from == o.from && to < o.to); }
    };
    // The bodies along the axis, by their offset from it (a refrigerant
    // pair runs side by side about its drawn axis; other runs on it).
    std::map<std::array<long, 3>, std::vector<Span>> lines;
    std::ostringstream on;
    for (const Piece& piece : pieces) {
      // A piece lies along the axis with all its sections at one offset; a
      // fitting stands on each line one of its sections lies on (the end of
      // a joint's socket, a tee's stub) and covers what its body covers
      // along the axis.
      double from = 1e300, to = -1e300;
      std::set<std::array<long, 3>> keys;
      for (const auto& c : piece.centres) {
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / length;
        const double off[3] = {v[0] - t * d[0] / length, v[1] - t * d[1] / length, v[2] - t * d[2] / length};
        if (std::hypot(off[0], off[1], off[2]) > kPairOffset) continue;
        keys.insert({std::lround(off[0]), std::lround(off[1]), std::lround(off[2])});
        from = std::min(from, t);
        to = std::max(to, t);
      }
      if (keys.empty()) continue;
      if (piece.ofRoute) {
        if (keys.size() != 1 || SectionsOffTheLine(piece.centres, a, d, length, kTolerance)) continue;
      } else {
        for (const auto& p : piece.vertices) {
          const double t = ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / length;
          from = std::min(from, t);
          to = std::max(to, t);
        }
      }
      if (to < kTolerance || from > length - kTolerance) continue;
      for (const auto& key : keys) {
        lines[key].push_back({from, to, piece.ofRoute});
        on << "\n  " << piece.number << (piece.ofRoute ? " piece " : " fitting ") << from << ".." << to << " off "
           << key[0] << "," << key[1] << "," << key[2];
      }
    }
    ++straights;
    SCOPED_TRACE("straight " + std::to_string(element) + " (" + code + "), " + std::to_string(length) +
                 " long; bodies along it:" + on.str());
    // The lines that carry pieces; a straight shorter than its joints'
    // sockets may carry none and be taken up by them.
    bool pieced = false;
    for (const auto& [key, spans] : lines) {
      pieced = pieced || std::any_of(spans.begin(), spans.end(), [](const Span& s) { return s.ofRoute; });
    }
    bool covered = false;
    for (auto& [key, spans] : lines) {
      if (!pieced) {
        // The joints' bodies on one line must take up the whole straight.
        std::sort(spans.begin(), spans.end());
        double reached = spans.front().from;
        bool whole = reached <= kTolerance;
        for (const Span& span : spans) {
          whole = whole && span.from <= reached + kTolerance;
          reached = std::max(reached, span.to);
        }
        covered = covered || (whole && reached >= length - kTolerance);
        continue;
      }
      if (std::none_of(spans.begin(), spans.end(), [](const Span& s) { return s.ofRoute; })) continue;
      std::sort(spans.begin(), spans.end());
      // Covered from end to end by pieces and fittings...
      double reached = spans.front().from;
      EXPECT_LE(reached, kTolerance) << "its start is not covered";
      for (const Span& span : spans) {
        EXPECT_LE(span.from, reached + kTolerance) << "a gap at " << reached;
        reached = std::max(reached, span.to);
      }
      EXPECT_GE(reached, length - kTolerance) << "its end is not covered";
      // ...and its pieces follow one another without overlap.
      const Span* previous = nullptr;
      for (const Span& span : spans) {
        if (!span.ofRoute) continue;
        if (previous != nullptr) {
          EXPECT_GE(span.from, previous->to - kTolerance) << "pieces overlap at " << span.from;
        }
        previous = &span;
      }
    }
    EXPECT_TRUE(pieced || covered) << "neither pieces nor a joint along it";
  }
  EXPECT_GT(straights, 50);
}

// The example's interference list holds the clashes its description
// designs and the runs that really pass through a wall, each named there,
// and nothing that a misplaced body would add.
TEST_F(ExampleBodiesTest, InterferenceHitsAreTheDescribedOnes) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  ASSERT_EQ(RunInterferenceCheck(temp_.File("office-2f.vz").c_str(), nullptr, out), 0);
  std::fclose(out);
  const std::string list(data, size);
  std::free(data);

  std::set<ElementPair> found;
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    // number, first element, its name, second element, its name, position
    std::vector<std::string> fields;
    std::istringstream tabs(line);
    std::string field;
    while (std::getline(tabs, field, '\t')) fields.push_back(field);
    ASSERT_EQ(fields.size(), 6u) << line;
    uint64_t ids[2] = {};
    for (int i = 0; i < 2; ++i) {
      const std::string& number = fields[1 + 2 * i];
      ASSERT_TRUE(number.size() == 9 && number[0] == 'N') << line;
      const EntityId id = EntityIdFromShort(static_cast<uint32_t>(std::stoul(number.substr(1), nullptr, 16)));
      ids[i] = ElementOf(id);
      EXPECT_NE(ids[i], 0u) << "no 2D element for " << number << " in " << line;
    }
    found.insert(Ordered(ids[0], ids[1]));
  }
  const std::set<ElementPair> described = DescribedHits();
  EXPECT_FALSE(described.empty());
  for (const ElementPair& hit : found) {
    EXPECT_EQ(described.count(hit), 1u) << "a hit the description does not name: " << hit.first << " " << hit.second
                                        << "\n"
                                        << list;
  }
  for (const ElementPair& hit : described) {
    EXPECT_EQ(found.count(hit), 1u) << "a described hit that is missing: " << hit.first << " " << hit.second << "\n"
                                    << list;
  }
}

}  // namespace
