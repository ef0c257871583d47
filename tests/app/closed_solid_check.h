#pragma once
// A reader of VRML face sets and a check of closed solids that owe nothing
// to the program's own structures: the faces come from the text of a
// written file (IndexedFaceSet: coord point list and coordIndex), their
// corners are welded by position, and a solid is closed when every edge is
// used exactly twice, once each way; its signed volume (the divergence
// theorem: the sum of the tetrahedra its faces span with a fixed point) is
// then its volume, positive when every face faces out.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace closedsolid {

struct Vec {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec Sub(const Vec& a, const Vec& b) { return Vec{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(const Vec& a, const Vec& b) {
  return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// One face: its corners in the order the file gives them (the front is the
// side from which they turn counter-clockwise).
using Polygon = std::vector<Vec>;
// The faces of one IndexedFaceSet.
using FaceSet = std::vector<Polygon>;

namespace detail {

// The numbers between `open` (after it) and the next ']' from `from`;
// commas count as blanks. False when either is missing.
inline bool NumbersAfter(const std::string& text, size_t from, const char* open, size_t limit,
                         std::vector<double>* out) {
  const size_t at = text.find(open, from);
  if (at == std::string::npos || at >= limit) return false;
  const size_t begin = at + std::char_traits<char>::length(open);
  const size_t end = text.find(']', begin);
  if (end == std::string::npos) return false;
  std::string body = text.substr(begin, end - begin);
  std::replace(body.begin(), body.end(), ',', ' ');
  const char* p = body.c_str();
  char* next = nullptr;
  for (double v = std::strtod(p, &next); next != p; v = std::strtod(p, &next)) {
    out->push_back(v);
    p = next;
  }
  return true;
}

}  // namespace detail

// Every IndexedFaceSet of a VRML text, in file order. A face set whose
// lists are missing or name a point that is not there is returned empty
// and counted in `broken` (when given).
inline std::vector<FaceSet> ReadFaceSets(const std::string& text, size_t* broken = nullptr) {
  std::vector<FaceSet> sets;
  if (broken) *broken = 0;
  const std::string node = "IndexedFaceSet";
  for (size_t at = text.find(node); at != std::string::npos;) {
    const size_t next = text.find(node, at + node.size());
    const size_t limit = next == std::string::npos ? text.size() : next;
    std::vector<double> coords, indices;
    FaceSet set;
    bool ok = detail::NumbersAfter(text, at, "point [", limit, &coords) &&
              detail::NumbersAfter(text, at, "coordIndex [", limit, &indices) && coords.size() % 3 == 0;
    Polygon face;
    for (size_t k = 0; ok && k < indices.size(); ++k) {
      const long index = std::lround(indices[k]);
      if (index < 0) {
        if (!face.empty()) set.push_back(face);
        face.clear();
        continue;
      }
      if (static_cast<size_t>(index) * 3 + 2 >= coords.size()) {
        ok = false;
        break;
      }
      face.push_back(Vec{coords[index * 3], coords[index * 3 + 1], coords[index * 3 + 2]});
    }
    if (ok && !face.empty()) set.push_back(face);
    if (!ok) {
      set.clear();
      if (broken) ++*broken;
    }
    sets.push_back(std::move(set));
    at = next;
  }
  return sets;
}

// What the check finds in a set of faces meant to bound solids.
struct SolidCheck {
  size_t faces = 0;
  size_t edges = 0;          // distinct edges after welding and splitting at T-junctions
  size_t openEdges = 0;      // used by one face only: a hole in the surface
  size_t turnedEdges = 0;    // used twice the same way: a face turned the wrong way
  size_t overusedEdges = 0;  // used by more than two faces
  double volume = 0.0;       // signed: positive when the faces face out
  double area = 0.0;
  Vec lo, hi;  // bounding box of the corners

  bool Closed() const { return faces > 0 && openEdges == 0 && turnedEdges == 0 && overusedEdges == 0; }
};

// Checks `faces` as the boundary of a solid (or of several apart). Corners
// closer than `weld` are one point; an edge that has a welded corner of the
// set lying on it (within `weld`) is split there, so that a face tiled into
// smaller pieces along a neighbour's edge still meets it edge for edge.
inline SolidCheck CheckSolid(const std::vector<const Polygon*>& faces, double weld) {
  SolidCheck result;
  result.faces = faces.size();
  if (faces.empty()) return result;

  // Weld: a grid of cells of size `weld`; a corner joins a point already
  // within `weld` in its own or a neighbouring cell.
  std::vector<Vec> points;
  std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<int>> cells;
  auto cellOf = [weld](const Vec& p) {
    return std::make_tuple(static_cast<int64_t>(std::floor(p.x / weld)), static_cast<int64_t>(std::floor(p.y / weld)),
                           static_cast<int64_t>(std::floor(p.z / weld)));
  };
  auto weldPoint = [&](const Vec& p) {
    const auto [cx, cy, cz] = cellOf(p);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const auto found = cells.find(std::make_tuple(cx + dx, cy + dy, cz + dz));
          if (found == cells.end()) continue;
          for (int id : found->second) {
            const Vec d = Sub(points[id], p);
            if (Dot(d, d) <= weld * weld) return id;
          }
        }
    points.push_back(p);
    cells[std::make_tuple(cx, cy, cz)].push_back(static_cast<int>(points.size() - 1));
    return static_cast<int>(points.size() - 1);
  };

  std::vector<std::vector<int>> loops;
  result.lo = result.hi = faces.front()->front();
  for (const Polygon* face : faces) {
    std::vector<int> loop;
    for (const Vec& p : *face) {
      result.lo = Vec{std::min(result.lo.x, p.x), std::min(result.lo.y, p.y), std::min(result.lo.z, p.z)};
      result.hi = Vec{std::max(result.hi.x, p.x), std::max(result.hi.y, p.y), std::max(result.hi.z, p.z)};
      const int id = weldPoint(p);
      if (loop.empty() || loop.back() != id) loop.push_back(id);
    }
    while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    loops.push_back(loop);
  }

  // Volume and area from a point of the set, so that far-off solids lose
  // no digits; fanned from each face's first corner.
  const Vec origin = points.front();
  for (const Polygon* face : faces) {
    for (size_t k = 1; k + 1 < face->size(); ++k) {
      const Vec p = Sub((*face)[0], origin);
      const Vec q = Sub((*face)[k], origin);
      const Vec r = Sub((*face)[k + 1], origin);
      result.volume += Dot(p, Cross(q, r)) / 6.0;
      const Vec n = Cross(Sub(q, p), Sub(r, p));
      result.area += std::sqrt(Dot(n, n)) / 2.0;
    }
  }

  // Directed uses of every edge; an edge without its partner is split at
  // the welded points lying on it and counted again.
  std::map<std::pair<int, int>, int> uses;
  auto count = [&](std::map<std::pair<int, int>, int>* into) {
    into->clear();
    for (const std::vector<int>& loop : loops) {
      if (loop.size() < 2) continue;
      for (size_t k = 0; k < loop.size(); ++k) ++(*into)[{loop[k], loop[(k + 1) % loop.size()]}];
    }
  };
  count(&uses);
  auto unbalanced = [&](int a, int b) {
    const auto f = uses.find({a, b});
    const auto r = uses.find({b, a});
    const int nf = f == uses.end() ? 0 : f->second;
    const int nr = r == uses.end() ? 0 : r->second;
    return nf != 1 || nr != 1;
  };
  bool split = false;
  for (std::vector<int>& loop : loops) {
    if (loop.size() < 2) continue;
    std::vector<int> refined;
    for (size_t k = 0; k < loop.size(); ++k) {
      const int a = loop[k];
      const int b = loop[(k + 1) % loop.size()];
      refined.push_back(a);
      if (!unbalanced(a, b)) continue;
      const Vec ab = Sub(points[b], points[a]);
      const double length2 = Dot(ab, ab);
      if (length2 <= weld * weld) continue;
      std::vector<std::pair<double, int>> on;
      for (int id = 0; id < static_cast<int>(points.size()); ++id) {
        if (id == a || id == b) continue;
        const Vec ap = Sub(points[id], points[a]);
        const double t = Dot(ap, ab) / length2;
        if (t <= 0.0 || t >= 1.0) continue;
        const Vec off = Sub(ap, Vec{ab.x * t, ab.y * t, ab.z * t});
        if (Dot(off, off) <= weld * weld) on.emplace_back(t, id);
      }
      std::sort(on.begin(), on.end());
      for (const auto& [t, id] : on) refined.push_back(id);
      split = split || !on.empty();
    }
    loop = refined;
  }
  if (split) count(&uses);

  for (const auto& [edge, n] : uses) {
    const auto [a, b] = edge;
    if (a > b && uses.count({b, a})) continue;  // counted with its partner
    const auto r = uses.find({b, a});
    const int nr = r == uses.end() ? 0 : r->second;
    ++result.edges;
    if (n + nr == 1) {
      ++result.openEdges;
    } else if (n + nr > 2) {
      ++result.overusedEdges;
    } else if (n != nr) {
      ++result.turnedEdges;
    }
  }
  return result;
}

}  // namespace closedsolid
