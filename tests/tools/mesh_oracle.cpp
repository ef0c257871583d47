/*
 * Measures whether the triangles drawn for an entity close into a solid, and what volume they
 * enclose. Each subrecord is converted on its own into triangles, whose corners are then welded
 * into one numbering shared by the whole entity. Primitives that close by themselves stay separate
 * pieces, while the open ones that touch are merged, with the walls between them cancelled. Each
 * piece is then split into elementary segments, which must be met by exactly two triangles, and
 * its shells are wound alike to sum their volume. Welding has to finish before the analysis, which
 * compares vertices by number alone.
 */
#include "tests/tools/mesh_oracle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <tuple>
#include <utility>

#include "document/database.h"
#include "geometry/point_ops.h"
#include "render3d/shading_build.h"
#include "render3d/shading_dispatch.h"
#include "render3d/shading_model.h"
#include "store/index.h"

namespace meshoracle {

namespace {

using pointops::Add;
using pointops::Cross;
using pointops::Dot;
using pointops::Length;
using pointops::Scale;
using pointops::Sub;

// The faults listed at most per check.
constexpr size_t kMaxFaults = 6;

using Tri = std::array<int, 3>;

// Vertices merged within a tolerance, found through a grid of cells of the
// tolerance's size.
class Welder {
 public:
  // The tolerance must be above zero, since cell numbers come from dividing by it.
  explicit Welder(double tolerance) : tolerance_(tolerance) {}

  // Returns the number of a stored point within the tolerance, or stores p under a new one. It
  // takes the first match, not the nearest, and the stored point never moves, so the result
  // depends on the order of the calls. Two different numbers therefore stand for points more than
  // a tolerance apart.
  int Add(const Point3d& p) {
    const Cell c = CellOf(p);
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
          // Points within one tolerance can lie on either side of a cell border, so the neighbours
          // are searched too. With tolerance 0.01, x = 0.019 falls in cell 1 and x = 0.021 in cell
          // 2, though they are only 0.002 apart.
          const auto found = cells_.find({std::get<0>(c) + dx, std::get<1>(c) + dy, std::get<2>(c) + dz});
          if (found == cells_.end()) continue;
          for (int i : found->second) {
            if (Length(Sub(points_[i], p)) <= tolerance_) return i;
          }
        }
      }
    }
    points_.push_back(p);
    const int index = static_cast<int>(points_.size() - 1);
    cells_[c].push_back(index);
    return index;
  }
  const std::vector<Point3d>& Points() const { return points_; }

 private:
  using Cell = std::tuple<long long, long long, long long>;
  Cell CellOf(const Point3d& p) const {
    return {static_cast<long long>(std::floor(p.x / tolerance_)), static_cast<long long>(std::floor(p.y / tolerance_)),
            static_cast<long long>(std::floor(p.z / tolerance_))};
  }
  double tolerance_;
  std::vector<Point3d> points_;
  std::map<Cell, std::vector<int>> cells_;
};

// A key that ignores winding and starting corner: (7, 2, 5) and (5, 2, 7) both give (2, 5, 7).
Tri Sorted(const Tri& t) {
  Tri s = t;
  std::sort(s.begin(), s.end());
  return s;
}

std::string PointText(const Point3d& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", p.x, p.y, p.z);
  return text;
}

// Closure and volume of one piece.
struct PieceResult {
  // Counts elementary segments, not whole triangle edges, met by a number of triangles other than
  // two.
  int openEdges = 0;
  int conflicts = 0;
  int shells = 0;
  double volume = 0.0;
  // Vertex numbers rather than a count, so that a vertex lying inside several edges, or found in
  // several pieces, counts once.
  std::set<int> tJunctions;
  std::vector<std::string> faults;
};

// Works in passes: split the edges at vertices lying on them, list the triangles on each segment,
// link neighbours, wind and measure the shells, then look for contradictions. The corners of each
// triangle must be distinct points, since edge lengths are divided by. An empty list gives all
// zeros.
PieceResult Analyse(const std::vector<Tri>& tris, const std::vector<Point3d>& points, double tolerance) {
  PieceResult out;
  std::vector<int> vertices;
  for (const Tri& t : tris) vertices.insert(vertices.end(), t.begin(), t.end());
  std::sort(vertices.begin(), vertices.end());
  vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());

  // The piece's vertices inside each edge, ordered from its lower-numbered
  // end.
  std::map<std::pair<int, int>, std::vector<int>> inner;
  for (const Tri& t : tris) {
    for (int k = 0; k < 3; ++k) {
      const int a = std::min(t[k], t[(k + 1) % 3]);
      const int b = std::max(t[k], t[(k + 1) % 3]);
      // Neighbouring triangles share an edge, so its vertices are searched for only once.
      if (inner.count({a, b})) continue;
      const Point3d& pa = points[a];
      const Point3d d = Sub(points[b], pa);
      const double length = Length(d);
      std::vector<std::pair<double, int>> on;
      for (int v : vertices) {
        if (v == a || v == b) continue;
        const double s = Dot(Sub(points[v], pa), d) / length;  // distance along the edge
        // Keeps only vertices strictly between the ends: with length 10 and tolerance 0.01, s must
        // lie between 0.01 and 9.99.
        if (s <= tolerance || s >= length - tolerance) continue;
        // Scale(d, s / length) leads to the foot of the perpendicular, so this is the vertex's
        // distance from the edge's line.
        if (Length(Sub(points[v], Add(pa, Scale(d, s / length)))) > tolerance) continue;
        on.emplace_back(s, v);
        out.tJunctions.insert(v);
      }
      std::sort(on.begin(), on.end());
      std::vector<int>& chain = inner[{a, b}];
      for (const auto& [s, v] : on) chain.push_back(v);
    }
  }

  // Every elementary segment with the triangles running it, +1 from its
  // lower-numbered end, -1 the other way.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> uses;
  for (size_t n = 0; n < tris.size(); ++n) {
    const Tri& t = tris[n];
    for (int k = 0; k < 3; ++k) {
      const int from = t[k];
      const int to = t[(k + 1) % 3];
      std::vector<int> run{std::min(from, to)};
      const std::vector<int>& mid = inner[{std::min(from, to), std::max(from, to)}];
      run.insert(run.end(), mid.begin(), mid.end());
      run.push_back(std::max(from, to));
      // The chain is stored from the lower-numbered end, so a triangle running the edge downwards
      // needs it reversed. For edge 8 to 3 with vertex 5 inside, the run becomes 8, 5, 3, and
      // segments (5, 8) and (3, 5) each get -1.
      if (from > to) std::reverse(run.begin(), run.end());
      for (size_t i = 0; i + 1 < run.size(); ++i) {
        const int p = run[i], q = run[i + 1];
        uses[{std::min(p, q), std::max(p, q)}].emplace_back(static_cast<int>(n), p < q ? 1 : -1);
      }
    }
  }

  // Neighbours across the segments met twice: `same` when both triangles
  // run the segment the same way, so one of them must be turned over.
  struct Link {
    int other;
    bool same;
  };
  std::vector<std::vector<Link>> links(tris.size());
  for (const auto& [segment, list] : uses) {
    // One triangle means a border, three or more a branching. Neither gets a link, so a shell does
    // not spread across such a segment.
    if (list.size() != 2) {
      ++out.openEdges;
      if (out.faults.size() < kMaxFaults) {
        out.faults.push_back("segment " + PointText(points[segment.first]) + "-" + PointText(points[segment.second]) +
                             " met by " + std::to_string(list.size()) + " triangles");
      }
      continue;
    }
    const bool same = list[0].second == list[1].second;
    links[list[0].first].push_back({list[1].first, same});
    links[list[1].first].push_back({list[0].first, same});
  }

  // Wind each shell alike, then measure it about its first vertex (near
  // the solid, so the floats' rounding does not swamp the sum).
  std::vector<int> flip(tris.size(), -1);
  for (size_t start = 0; start < tris.size(); ++start) {
    if (flip[start] != -1) continue;
    ++out.shells;
    flip[start] = 0;
    std::vector<int> shell;
    std::queue<int> todo;
    todo.push(static_cast<int>(start));
    while (!todo.empty()) {
      const int n = todo.front();
      todo.pop();
      shell.push_back(n);
      for (const Link& link : links[n]) {
        // The first triangle reached settles the winding and the rest follow from it. A neighbour
        // already wound is left alone here even if it disagrees; the last pass finds that.
        const int wanted = link.same ? 1 - flip[n] : flip[n];
        if (flip[link.other] == -1) {
          flip[link.other] = wanted;
          todo.push(link.other);
        }
      }
    }
    const Point3d origin = points[tris[shell.front()][0]];
    double six = 0.0;
    for (int n : shell) {
      const Tri& t = tris[n];
      const Point3d a = Sub(points[t[0]], origin);
      Point3d b = Sub(points[t[1]], origin);
      Point3d c = Sub(points[t[2]], origin);
      if (flip[n] == 1) std::swap(b, c);
      // The triple product is six times the signed volume of the tetrahedron from the origin to
      // the triangle. For a unit cube the sum is 6 or -6, hence the division by six below.
      six += Dot(a, Cross(b, c));
    }
    // The starting triangle may face inwards, which turns the whole shell's sign, so only the size
    // is kept. With open edges the sum also depends on the chosen origin.
    out.volume += std::fabs(six) / 6.0;
  }
  // A shared segment both of whose triangles, as wound, run it the same way.
  for (const auto& [segment, list] : uses) {
    if (list.size() != 2) continue;
    // Turning a triangle over reverses its direction along the segment. Signs 1 and 1 with flips 0
    // and 1 become 1 and -1, which agree; equal results mean the shell has no consistent winding.
    const int a = list[0].second * (flip[list[0].first] == 1 ? -1 : 1);
    const int b = list[1].second * (flip[list[1].first] == 1 ? -1 : 1);
    if (a != b) continue;
    ++out.conflicts;
    if (out.faults.size() < kMaxFaults) {
      out.faults.push_back("segment " + PointText(points[segment.first]) + "-" + PointText(points[segment.second]) +
                           " cannot be wound consistently");
    }
  }
  return out;
}

// Union-find over primitive numbers.
int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  // The loop points the numbers it visits at their grandparents, which shortens later searches: in
  // the chain 4, 3, 2, 1, number 4 ends up pointing at 2.
  return i;
}

}  // namespace

// Gives one entry per subrecord that yields triangles, in list order, so positions in the result
// need not match those in the entity. A null entity gives an empty list.
std::vector<PrimitiveTriangles> ShadedPrimitives(Database& db, const Index* entity) {
  std::vector<PrimitiveTriangles> out;
  if (!entity) return out;
  // The converters divide with the drawing's shading settings.
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    // A view of the entity holding only this subrecord: the dispatcher then
    // converts this primitive alone, and nothing of the store is touched.
    SubrecordNode single = *node;
    single.next = nullptr;
    Index view = *entity;
    // Both ends point at a local copy, so the view is valid only within this turn of the loop.
    view.firstSubrecord = view.lastSubrecord = &single;
    RenderEntity render;
    const int made = ConvertEntityPrimitives(db, &render, &view);
    // A failed conversion ends the walk, but the primitives gathered so far are still returned.
    if (made < 0) break;
    PrimitiveTriangles primitive;
    primitive.kind = static_cast<int32_t>(node->kind);
    for (const RenderMesh* m = render.meshes; m; m = m->next) {
      for (int t = 0; t < m->triangleCount; ++t) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) {
          // Vertices take six floats each, of which the first three are the position: vertex 4
          // starts at float 24.
          const float* v = m->vertices.data() + 6 * m->triangles[3 * t + k];
          tri.p[k] = Point3d{v[0], v[1], -static_cast<double>(v[2])};  // the records store -z
        }
        primitive.triangles.push_back(tri);
      }
    }
    if (!primitive.triangles.empty()) out.push_back(std::move(primitive));
  }
  return out;
}

// Without triangles, the result holds a single fault and nothing is analysed.
SolidCheck CheckSolid(Database& db, const Index* entity, const WeldTolerance& tolerance) {
  SolidCheck check;
  const std::vector<PrimitiveTriangles> primitives = ShadedPrimitives(db, entity);
  check.primitives = static_cast<int>(primitives.size());
  if (primitives.empty()) {
    check.faults.push_back("no triangles");
    return check;
  }
  double extent = 0.0;
  for (const PrimitiveTriangles& p : primitives) {
    for (const Triangle& t : p.triangles) {
      // The largest coordinate, not the solid's size, because float rounding grows with distance
      // from zero. With a relative tolerance of 1e-6, an extent of 5000 gives 0.005, which wins
      // over an absolute 0.001.
      for (const Point3d& q : t.p) extent = std::max({extent, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    }
  }
  const double weld = std::max(tolerance.absolute, tolerance.relative * extent);
  // One welder serves all primitives, so a corner they share gets the same number in each; the
  // grouping and the wall matching below rely on this.
  Welder welder(weld);

  // Each primitive's welded triangles, collapsed ones and repeats dropped.
  std::vector<std::vector<Tri>> own(primitives.size());
  for (size_t i = 0; i < primitives.size(); ++i) {
    std::set<Tri> seen;
    for (const Triangle& t : primitives[i].triangles) {
      const Tri w{welder.Add(t.p[0]), welder.Add(t.p[1]), welder.Add(t.p[2])};
      if (w[0] == w[1] || w[1] == w[2] || w[2] == w[0]) continue;
      // Taken after the three calls to Add, which can grow the vector.
      const std::vector<Point3d>& pts = welder.Points();
      const double twiceArea = Length(Cross(Sub(pts[w[1]], pts[w[0]]), Sub(pts[w[2]], pts[w[0]])));
      const double longest = std::max(
          {Length(Sub(pts[w[1]], pts[w[0]])), Length(Sub(pts[w[2]], pts[w[1]])), Length(Sub(pts[w[0]], pts[w[2]]))});
      // The dropped corner lies within the tolerance of the longest side, so Analyse can still
      // split that side there and let the triangles around the sliver meet.
      if (twiceArea / longest <= weld) continue;  // its height: a sliver encloses nothing
      if (!seen.insert(Sorted(w)).second) continue;
      own[i].push_back(w);
    }
  }
  const std::vector<Point3d>& points = welder.Points();

  std::vector<std::vector<Tri>> pieces;
  std::vector<int> parent(primitives.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<bool> open(primitives.size(), false);
  std::map<int, int> firstOwner;  // vertex -> an open primitive using it
  for (size_t i = 0; i < primitives.size(); ++i) {
    if (own[i].empty()) continue;
    const PieceResult alone = Analyse(own[i], points, weld);
    // A primitive closed by itself is not merged with those it touches, so its faces are never
    // cancelled as walls.
    if (alone.openEdges == 0 && alone.conflicts == 0) {
      pieces.push_back(own[i]);
      continue;
    }
    open[i] = true;
    for (const Tri& t : own[i]) {
      for (int v : t) {
        const auto [it, inserted] = firstOwner.emplace(v, static_cast<int>(i));
        // One shared vertex is enough to join two open primitives, and joins carry on: if 0 and 1
        // share a vertex and 1 and 2 another, all three form one group.
        if (!inserted) parent[Root(parent, static_cast<int>(i))] = Root(parent, it->second);
      }
    }
  }
  std::map<int, std::vector<int>> groups;
  for (size_t i = 0; i < primitives.size(); ++i) {
    if (open[i]) groups[Root(parent, static_cast<int>(i))].push_back(static_cast<int>(i));
  }
  for (const auto& [root, members] : groups) {
    // A triangle made by two primitives is the wall between them.
    std::map<Tri, std::vector<Tri>> byKey;
    for (int i : members) {
      for (const Tri& t : own[i]) byKey[Sorted(t)].push_back(t);
    }
    std::vector<Tri> piece;
    for (const auto& [key, list] : byKey) {
      // Copies cancel in pairs whatever their winding: two leave nothing, three leave one. If all
      // of them cancel, the piece is empty but still counted.
      if (list.size() % 2 == 1) piece.push_back(list.front());
    }
    pieces.push_back(std::move(piece));
  }

  check.pieces = static_cast<int>(pieces.size());
  std::set<int> tJunctions;
  for (const std::vector<Tri>& piece : pieces) {
    check.triangles += static_cast<int>(piece.size());
    const PieceResult r = Analyse(piece, points, weld);
    check.openEdges += r.openEdges;
    check.windingConflicts += r.conflicts;
    check.shells += r.shells;
    check.volume += r.volume;
    tJunctions.insert(r.tJunctions.begin(), r.tJunctions.end());
    for (const std::string& f : r.faults) {
      if (check.faults.size() < kMaxFaults) check.faults.push_back(f);
    }
  }
  check.tJunctions = static_cast<int>(tJunctions.size());
  // T-junctions do not prevent closure, since edges are split at them before matching. The
  // triangle count is tested because an empty piece has no open edges either.
  check.closed = check.triangles > 0 && check.openEdges == 0 && check.windingConflicts == 0;
  return check;
}

// One line of totals, then each listed fault on its own indented line.
std::string Describe(const SolidCheck& check) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%d primitives, %d triangles, %d pieces, %d shells, %d open edges, %d winding conflicts, "
                "%d T-junctions, volume %.6g",
                check.primitives, check.triangles, check.pieces, check.shells, check.openEdges, check.windingConflicts,
                check.tJunctions, check.volume);
  std::string out = text;
  for (const std::string& f : check.faults) out += "\n  " + f;
  return out;
}

}  // namespace meshoracle
