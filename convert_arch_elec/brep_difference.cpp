// The difference is CGAL's corefinement on triangle meshes with exact
// predicates. Everything of CGAL stays in this file: its headers are heavy,
// and only this file pays for them.
#include "convert_arch_elec/brep_difference.h"

// g++ 12 warns of maybe-uninitialized values inside CGAL's and Boost's
// inlined optionals and pairs (false positives of its flow analysis).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "geometry/kernel.h"
#include "geometry/vector.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using MeshPoint = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<MeshPoint>;
using Polygon = std::vector<std::size_t>;

bool DifferenceAvailable = true;

// Coordinates beyond this are not drawing coordinates; refusing them keeps
// the merge grid's cell numbers in range.
constexpr double kCoordinateLimit = 1e12;
// Two triangles beside an edge whose normals differ by at most this angle
// lie in one flat face: the edge is a diagonal and draws no line.
const double kFlatCosine = std::cos(0.1 * kRadiansPerDegree);

// A polygon soup: points used by its polygons only, each once.
struct Soup {
  std::vector<MeshPoint> points;
  std::vector<Polygon> polygons;
};

// Points within kLengthTolerance of an earlier point become that point: the
// faces of the 2D drawing repeat their shared corners per face.
class PointMerger {
 public:
  explicit PointMerger(std::vector<MeshPoint>* points) : points_(points) {}

  std::size_t Add(const Point3d& p) {
    const std::array<int64_t, 3> cell = CellOf(p);
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const auto found = cells_.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
          if (found == cells_.end()) continue;
          for (const std::size_t index : found->second) {
            const MeshPoint& q = (*points_)[index];
            const double ex = q.x() - p.x, ey = q.y() - p.y, ez = q.z() - p.z;
            if (ex * ex + ey * ey + ez * ez <= kLengthTolerance * kLengthTolerance) return index;
          }
        }
      }
    }
    points_->emplace_back(p.x, p.y, p.z);
    cells_[cell].push_back(points_->size() - 1);
    return points_->size() - 1;
  }

 private:
  static std::array<int64_t, 3> CellOf(const Point3d& p) {
    return {static_cast<int64_t>(std::floor(p.x / kLengthTolerance)),
            static_cast<int64_t>(std::floor(p.y / kLengthTolerance)),
            static_cast<int64_t>(std::floor(p.z / kLengthTolerance))};
  }

  std::vector<MeshPoint>* points_;
  std::map<std::array<int64_t, 3>, std::vector<std::size_t>> cells_;
};

bool UsablePoint(const Point3d& p) {
  for (const double c : {p.x, p.y, p.z}) {
    if (!std::isfinite(c) || std::fabs(c) > kCoordinateLimit) return false;
  }
  return true;
}

// The faces as a soup of merged points. False for an index out of range, a
// point that is not a number or lies far out, and a face of fewer than
// three distinct points or one that passes a point twice.
bool MakeSoup(const std::vector<Point3d>& points, const std::vector<std::vector<int>>& faces, Soup* soup) {
  PointMerger merger(&soup->points);
  std::map<int, std::size_t> merged;
  for (const std::vector<int>& face : faces) {
    Polygon polygon;
    for (const int index : face) {
      if (index < 1 || static_cast<std::size_t>(index) > points.size()) return false;
      auto found = merged.find(index);
      if (found == merged.end()) {
        const Point3d& p = points[static_cast<std::size_t>(index) - 1];
        if (!UsablePoint(p)) return false;
        found = merged.emplace(index, merger.Add(p)).first;
      }
      if (polygon.empty() || polygon.back() != found->second) polygon.push_back(found->second);
    }
    while (polygon.size() > 1 && polygon.back() == polygon.front()) polygon.pop_back();
    if (polygon.size() < 3) return false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      for (std::size_t j = i + 1; j < polygon.size(); ++j) {
        if (polygon[i] == polygon[j]) return false;
      }
    }
    soup->polygons.push_back(std::move(polygon));
  }
  return true;
}

// The soup's polygons in groups that share no point, each group a soup of
// its own: the separate holes of a hole set.
std::vector<Soup> SplitSoup(const Soup& soup) {
  std::vector<std::size_t> parent(soup.points.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&parent](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (const Polygon& polygon : soup.polygons) {
    for (const std::size_t index : polygon) parent[root(index)] = root(polygon.front());
  }
  std::map<std::size_t, std::size_t> partOfRoot;
  std::vector<Soup> parts;
  std::vector<std::map<std::size_t, std::size_t>> renumber;
  for (const Polygon& polygon : soup.polygons) {
    const auto [entry, added] = partOfRoot.emplace(root(polygon.front()), parts.size());
    if (added) {
      parts.emplace_back();
      renumber.emplace_back();
    }
    Soup& part = parts[entry->second];
    std::map<std::size_t, std::size_t>& numbers = renumber[entry->second];
    Polygon local;
    for (const std::size_t index : polygon) {
      const auto [number, fresh] = numbers.emplace(index, part.points.size());
      if (fresh) part.points.push_back(soup.points[index]);
      local.push_back(number->second);
    }
    part.polygons.push_back(std::move(local));
  }
  return parts;
}

// The soup as a closed triangle mesh bounding a volume, oriented outward.
// False when the faces do not close up into such a surface.
bool MakeVolume(Soup soup, Mesh* mesh) {
  if (!PMP::orient_polygon_soup(soup.points, soup.polygons)) return false;  // not a manifold surface
  if (!PMP::is_polygon_soup_a_polygon_mesh(soup.polygons)) return false;
  PMP::polygon_soup_to_polygon_mesh(soup.points, soup.polygons, *mesh);
  if (!PMP::triangulate_faces(*mesh)) return false;
  if (!CGAL::is_closed(*mesh) || !CGAL::is_triangle_mesh(*mesh)) return false;
  if (PMP::does_self_intersect(*mesh)) return false;
  PMP::orient_to_bound_a_volume(*mesh);
  return PMP::does_bound_a_volume(*mesh);
}

Point3d ToPoint(const MeshPoint& p) { return Point3d{p.x(), p.y(), p.z()}; }

// The unit normal of a triangle, or zero for a degenerate one.
Point3d FaceNormal(const Mesh& mesh, Mesh::Face_index face) {
  const Mesh::Halfedge_index h = mesh.halfedge(face);
  const Point3d a = ToPoint(mesh.point(mesh.source(h)));
  const Point3d b = ToPoint(mesh.point(mesh.target(h)));
  const Point3d c = ToPoint(mesh.point(mesh.target(mesh.next(h))));
  const Point3d u{b.x - a.x, b.y - a.y, b.z - a.z};
  const Point3d v{c.x - a.x, c.y - a.y, c.z - a.z};
  const Point3d n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0)) return Point3d{0.0, 0.0, 0.0};
  return Point3d{n.x / length, n.y / length, n.z / length};
}

// An edge is drawn unless the triangles on both sides have a normal and
// the normals agree: a degenerate sliver never hides a crease.
uint8_t EdgeFlag(const Mesh& mesh, Mesh::Halfedge_index h, const std::vector<Point3d>& normals) {
  const Mesh::Face_index other = mesh.face(mesh.opposite(h));
  if (other == Mesh::null_face()) return kBrepEdgeDrawn;
  const Point3d& n1 = normals[mesh.face(h).idx()];
  const Point3d& n2 = normals[other.idx()];
  const double cosine = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
  const bool bothKnown = (n1.x != 0.0 || n1.y != 0.0 || n1.z != 0.0) && (n2.x != 0.0 || n2.y != 0.0 || n2.z != 0.0);
  return bothKnown && cosine >= kFlatCosine ? kBrepEdgeHidden : kBrepEdgeDrawn;
}

void WriteFaces(const Mesh& mesh, std::vector<BrepFace>* result) {
  std::vector<Point3d> normals(mesh.number_of_faces() + mesh.number_of_removed_faces());
  for (const Mesh::Face_index face : mesh.faces()) normals[face.idx()] = FaceNormal(mesh, face);
  result->reserve(mesh.number_of_faces());
  for (const Mesh::Face_index face : mesh.faces()) {
    BrepFace out;
    for (const Mesh::Halfedge_index h : CGAL::halfedges_around_face(mesh.halfedge(face), mesh)) {
      const MeshPoint& s = mesh.point(mesh.source(h));
      const MeshPoint& e = mesh.point(mesh.target(h));
      out.push_back(BrepEdge{{s.x(), s.y(), s.z()}, {e.x(), e.y(), e.z()}, EdgeFlag(mesh, h, normals)});
    }
    result->push_back(std::move(out));
  }
}

bool Difference(const std::vector<Point3d>& solidPoints, const std::vector<std::vector<int>>& solidFaces,
                const std::vector<Point3d>& holePoints, const std::vector<std::vector<std::vector<int>>>& holeSets,
                std::vector<BrepFace>* result) {
  Soup solidSoup;
  if (!MakeSoup(solidPoints, solidFaces, &solidSoup) || solidSoup.polygons.empty()) return false;
  Mesh solid;
  if (!MakeVolume(std::move(solidSoup), &solid)) return false;

  // Every hole is checked before anything is cut, one hole at a time so
  // that holes may overlap one another.
  std::vector<Mesh> holes;
  for (const std::vector<std::vector<int>>& set : holeSets) {
    Soup holeSoup;
    if (!MakeSoup(holePoints, set, &holeSoup)) return false;
    for (Soup& part : SplitSoup(holeSoup)) {
      holes.emplace_back();
      if (!MakeVolume(std::move(part), &holes.back())) return false;
    }
  }
  for (Mesh& hole : holes) {
    Mesh cut;
    if (!PMP::corefine_and_compute_difference(solid, hole, cut, PMP::parameters::throw_on_self_intersection(true),
                                              PMP::parameters::throw_on_self_intersection(true))) {
      return false;
    }
    solid = std::move(cut);
  }
  if (solid.number_of_faces() == 0 || !CGAL::is_triangle_mesh(solid) || !CGAL::is_closed(solid)) return false;
  WriteFaces(solid, result);
  return true;
}

}  // namespace

bool clbBrepDifference(const std::vector<Point3d>& solidPoints, const std::vector<std::vector<int>>& solidFaces,
                       const std::vector<Point3d>& holePoints,
                       const std::vector<std::vector<std::vector<int>>>& holeSets, std::vector<BrepFace>* result,
                       uint64_t /*elementNumber*/) {
  if (result == nullptr) return false;
  result->clear();
  bool ok = false;
  try {
    ok = Difference(solidPoints, solidFaces, holePoints, holeSets, result);
  } catch (...) {
    // CGAL reports refused input and failed preconditions by exceptions;
    // memory runs out the same way. The caller keeps its faces.
    ok = false;
  }
  if (!ok) result->clear();
  return ok;
}

bool IsBrepDifferenceAvailable() { return DifferenceAvailable; }

void SetBrepDifferenceAvailable(bool available) { DifferenceAvailable = available; }
