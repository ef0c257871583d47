// Shading data of the solids swept between two sections: the strip
// `sline2`, the tube `scircle2`, the open arc surface `sarc2`, the ducts
// `srectangle2` and `srectangle8`, the sector body `sfan2`, the prism
// `spolygon2` and the rectangle-to-circle transition `srectcircle`.
//
// The surfaces come from the same kernel routines the VRML export and the
// interference check use: the generator grid of a circular or arc section
// (ConnectionBodyViewMesh / ConnectionBodyMesh into the kernel's body mesh)
// and the centre path between two ends (ConnectionPathPoints). Two builders
// turn them into meshes: a grid of generator lines (GridMesh) and a strip
// between two paths (LoftMesh).
//
// Winding: every piece is wound so that, once z is negated on the way into
// the render records, the smooth normals of a closed body point out of it.
// The pieces run from the first section to the second; which stored section
// is the first follows the kernel's side test, so that the section
// directions point along the way the body is built.
//
// The kernel's body mesh is static work storage: one conversion at a time,
// on the UI thread.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "geometry/connection_mesh.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "platform/failure.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/primitives.h"

using namespace pointops;

namespace {

// Render word bits of the solid primitives.
constexpr uint32_t kSweptNoEdges = 1u << 30;
constexpr uint32_t kSweptNoFaces = 1u << 31;
constexpr uint32_t kBothOff = kSweptNoEdges | kSweptNoFaces;
// Hidden bit of a primitive's (and of an embedded section's) flag byte.
constexpr uint8_t kHidden = 0x01;

// Options of the two builders.
constexpr int kTriangles = 0x8000;
constexpr int kFirstLine = 0x1;    // grid: first generator; strip: first path
constexpr int kSecondLine = 0x2;   // grid: last generator; strip: second path
constexpr int kFirstEnds = 0x4;    // the outline at the first section
constexpr int kLastEnds = 0x8;     // the outline at the second section
constexpr int kCrease = 0x10;      // the line through the corner of the path
constexpr int kCreaseTest = 0x20;  // with kCrease: only where the surface turns

// Most corners of a regular polygon section.
constexpr int kMaxPolygonVertices = 181;
// Most points of a path the strip builder takes (a corner may add one).
constexpr int kPathPoints = kConnectionPathMaxPoints + 1;

bool SweptHidden(uint8_t atr) { return (atr & kHidden) != 0; }

// The colour of a section's cap: the section's render colour, else its
// own colour, else the body's (sections usually leave theirs at 0).
uint32_t CapColour(uint32_t word, uint16_t colour, uint16_t bodyColour) {
  const uint32_t own = SurfaceColour(word, colour);
  return own != 0 ? own : bodyColour;
}

// -1 when any piece ran out of memory, else 1 when any piece was made.
class Outcome {
 public:
  void Add(int result) {
    if (result < 0) failed_ = true;
    if (result > 0) made_ = true;
  }
  bool Failed() const { return failed_; }
  int Result() const { return failed_ ? -1 : (made_ ? 1 : 0); }

 private:
  bool failed_ = false;
  bool made_ = false;
};

Point3d Unit(const Point3d& v) {
  Point3d out{0.0, 0.0, 0.0};
  NormalizeVector(v, &out);
  return out;
}

bool InFloatRange(const Point3d& p) {
  const double xyz[3] = {p.x, p.y, p.z};
  return IsFloatRangePoint(xyz);
}

bool AllInFloatRange(const Point3d* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!InFloatRange(points[i])) return false;
  }
  return true;
}

std::vector<double> Coordinates(const Point3d* points, size_t count) {
  std::vector<double> out(count * 3);
  for (size_t i = 0; i < count; ++i) {
    out[3 * i] = points[i].x;
    out[3 * i + 1] = points[i].y;
    out[3 * i + 2] = points[i].z;
  }
  return out;
}

int AddMesh(ShadingModel& model, RenderEntity* entity, const std::vector<Point3d>& points,
            const std::vector<int>& triangles, const std::vector<int>& edges, uint32_t colour, bool doubleSided) {
  const std::vector<double> xyz = Coordinates(points.data(), points.size());
  return AddRenderMesh(model, entity, xyz.data(), nullptr, static_cast<int>(points.size()),
                       triangles.empty() ? nullptr : triangles.data(), static_cast<int>(triangles.size() / 3),
                       edges.empty() ? nullptr : edges.data(), static_cast<int>(edges.size() / 2), colour, doubleSided);
}

// ---- Generator grids ----------------------------------------------------------

// A grid of g generator lines of m points each; point j of generator i at
// points[i * m + j].
struct Grid {
  std::vector<Point3d> points;
  int m = 0;
  int g = 0;
  bool corner = false;  // the corner point of the path is doubled (points 1 and 2)
  const Point3d& At(int i, int j) const { return points[static_cast<size_t>(i) * m + j]; }
};

// The first `count` generators of the kernel's body mesh (each column a
// generator of counts[column] points) as a grid of equal
// generators. A shorter generator keeps its first half in place and its
// second half at the end, the gap filled with its middle point, so that
// the rows of the grid stay at the same stations. At a corner of the path
// (3 points a generator) the corner point is doubled: the two legs then
// have vertices and normals of their own.
Grid GridFromBodyMesh(const Point3d* mesh, const int* counts, int count, bool corner) {
  Grid grid;
  int m = 0;
  for (int i = 0; i < count; ++i) m = std::max(m, std::min(counts[i], kMeshRows));
  if (m < 1 || count < 1) return grid;
  const bool doubled = corner && m == 3;
  grid.m = doubled ? 4 : m;
  grid.g = count;
  grid.corner = doubled;
  grid.points.resize(static_cast<size_t>(grid.m) * count);
  std::vector<Point3d> line(m);
  for (int column = 0; column < count; ++column) {
    const int o = std::max(1, std::min(counts[column], m));
    const int t = o / 2;
    for (int j = 0; j <= t; ++j) line[j] = *MeshPoint(mesh, j, column);
    for (int j = t + 1; j < m - (o - 1 - t); ++j) line[j] = line[t];
    for (int j = t + 1; j < o; ++j) line[m - (o - j)] = *MeshPoint(mesh, j, column);
    Point3d* out = &grid.points[static_cast<size_t>(column) * grid.m];
    if (doubled) {
      out[0] = line[0];
      out[1] = line[1];
      out[2] = line[1];
      out[3] = line[2];
    } else {
      std::copy(line.begin(), line.end(), out);
    }
  }
  return grid;
}

// Whether the last generator repeats the first (a full ring).
bool LastRepeatsFirst(const Grid& grid) {
  if (grid.g < 2) return false;
  for (int j = 0; j < grid.m; ++j) {
    if (PointsDiffer3D(grid.At(0, j), grid.At(grid.g - 1, j), kLengthTolerance) != 0) return false;
  }
  return true;
}

// Two neighbouring generators of a grid as a grid of their own.
Grid GridOfGenerators(const Grid& grid, int a, int b) {
  Grid out;
  out.m = grid.m;
  out.g = 2;
  out.corner = grid.corner;
  out.points.reserve(static_cast<size_t>(2) * grid.m);
  for (int j = 0; j < grid.m; ++j) out.points.push_back(grid.At(a, j));
  for (int j = 0; j < grid.m; ++j) out.points.push_back(grid.At(b, j));
  return out;
}

// Generators first .. first + count - 1 of a grid.
Grid GridRange(const Grid& grid, int first, int count) {
  Grid out;
  out.m = grid.m;
  out.g = count;
  out.corner = grid.corner;
  out.points.assign(grid.points.begin() + static_cast<std::ptrdiff_t>(first) * grid.m,
                    grid.points.begin() + static_cast<std::ptrdiff_t>(first + count) * grid.m);
  return out;
}

// The surface through the generators of a grid: triangles between
// neighbouring generators (and between the last and the first when
// closed), and the edge lines the options ask for. Smooth normals.
int GridMesh(ShadingModel& model, RenderEntity* entity, const Grid& grid, uint32_t colour, int flags, bool closed,
             bool doubleSided) {
  const int m = grid.m;
  const int g = grid.g;
  if (m <= 1 || g <= 1) return 0;
  if (!AllInFloatRange(grid.points.data(), grid.points.size())) {
    CountUnconverted(model.unconverted, 0);
    return 0;
  }
  // A crease across a surface that does not turn there is no line to see.
  if ((flags & kCrease) && (flags & kCreaseTest) && m > 3) {
    const Point3d u1 = Unit(Sub(grid.At(1, 0), grid.At(0, 0)));
    const Point3d v1 = Unit(Sub(grid.At(0, 1), grid.At(0, 0)));
    const Point3d u2 = Unit(Sub(grid.At(1, m - 1), grid.At(0, m - 1)));
    const Point3d v2 = Unit(Sub(grid.At(0, m - 1), grid.At(0, m - 2)));
    if (Length(Cross(Cross(v1, u1), Cross(v2, u2))) < 0.001) flags &= ~kCrease;
  }
  if (flags == 0) return 0;

  std::vector<int> triangles;
  if (flags & kTriangles) {
    triangles.reserve(static_cast<size_t>(6) * g * (m - 1));
    const int pairs = closed ? g : g - 1;
    for (int i = 0; i < pairs; ++i) {
      const int a0 = i * m;
      const int b0 = ((i + 1) % g) * m;
      for (int j = 0; j + 1 < m; ++j) {
        const int a = a0 + j;
        const int b = b0 + j;
        triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
      }
    }
  }
  std::vector<int> edges;
  const auto alongGenerator = [&](int i) {
    for (int j = 0; j + 1 < m; ++j) edges.insert(edges.end(), {i * m + j, i * m + j + 1});
  };
  const auto acrossGenerators = [&](int j) {
    for (int i = 0; i + 1 < g; ++i) edges.insert(edges.end(), {i * m + j, (i + 1) * m + j});
    if (closed) edges.insert(edges.end(), {(g - 1) * m + j, j});
  };
  if (!closed && (flags & kFirstLine)) alongGenerator(0);
  if (!closed && (flags & kSecondLine)) alongGenerator(g - 1);
  if (flags & kFirstEnds) acrossGenerators(0);
  if (flags & kLastEnds) acrossGenerators(m - 1);
  if (flags & kCrease) acrossGenerators(1);
  if (triangles.empty() && edges.empty()) return 0;
  return AddMesh(model, entity, grid.points, triangles, edges, colour, doubleSided);
}

// ---- Strips between two paths -------------------------------------------------

// One connection path: from `start` (leaving along startDir) to `end`
// (arriving along endDir); the centres are the section centres the curve
// joints refer to.
struct LoftPath {
  Point3d start, startDir, startCentre;
  Point3d end, endDir, endCentre;
  int joint = kJointStraight;
  double bendRadius = 0.0;
};

// The path from a point of the first section to a point of the second,
// leaving and arriving along the given directions.
LoftPath PathBetween(const Point3d& start, const Point3d& startDir, const double startCentre[3], const Point3d& end,
                     const Point3d& endDir, const double endCentre[3], int joint, double bendRadius) {
  LoftPath path;
  path.start = start;
  path.startDir = startDir;
  path.startCentre = PointFromArray(startCentre);
  path.end = end;
  path.endDir = endDir;
  path.endCentre = PointFromArray(endCentre);
  path.joint = joint;
  path.bendRadius = bendRadius;
  return path;
}

int PathPoints(const LoftPath& p, const TessellationSettings& tessellation, Point3d* out) {
  return ConnectionPathPoints(p.start, p.startDir, p.startCentre, p.end, p.endDir, p.endCentre, p.bendRadius, p.joint,
                              tessellation.chordLength, tessellation, UnitMatrix, UnitMatrix, out, nullptr);
}

// The corner point of a 3-point path doubled, so that the legs on both
// sides of the crease get vertices and normals of their own.
void DoubleCorner(Point3d* path, int* count) {
  path[3] = path[2];
  path[2] = path[1];
  *count = 4;
}

// The strip between path a and path b: a zipper of h + c - 2 triangles
// that advances on the path that lags behind, and the edge lines the
// options ask for. Smooth normals.
int LoftMesh(ShadingModel& model, RenderEntity* entity, const LoftPath& a, const LoftPath& b, uint32_t colour,
             int flags, bool doubleSided) {
  if (flags == 0) return 0;
  bool crease = a.joint == kJointCorner && b.joint == kJointCorner && (flags & kCrease);
  if (crease && (flags & kCreaseTest)) {
    const Point3d w1 = Unit(Sub(b.start, a.start));
    const Point3d w2 = Unit(Sub(b.end, a.end));
    const Point3d n1 = Unit(Cross(w1, Unit(a.startDir)));
    const Point3d n2 = Unit(Cross(w2, Unit(a.endDir)));
    crease = Length(Cross(n1, n2)) >= 0.001;
  }
  Point3d pathA[kPathPoints];
  Point3d pathB[kPathPoints];
  int h = PathPoints(a, model.Tessellation(), pathA);
  int c = PathPoints(b, model.Tessellation(), pathB);
  if (h < 1 || c < 1) return 0;
  // The crease runs between the two corners; a path that lost its corner
  // (end lines that do not meet) has none.
  crease = crease && h == 3 && c == 3;
  if (crease) {
    DoubleCorner(pathA, &h);
    DoubleCorner(pathB, &c);
  }
  std::vector<Point3d> points(pathA, pathA + h);
  points.insert(points.end(), pathB, pathB + c);
  if (!AllInFloatRange(points.data(), points.size())) {
    CountUnconverted(model.unconverted, 0);
    return 0;
  }
  std::vector<int> triangles;
  if (flags & kTriangles) {
    int i = 0;
    int l = h;
    for (;;) {
      const bool onB = static_cast<double>(i + 1) / h > static_cast<double>(l - h + 1) / c;
      if (onB) {
        if (l + 1 > h + c - 1) break;
        triangles.insert(triangles.end(), {l, i, l + 1});
        ++l;
      } else {
        if (i + 1 > h - 1) break;
        triangles.insert(triangles.end(), {l, i, i + 1});
        ++i;
      }
    }
  }
  std::vector<int> edges;
  if (flags & kFirstLine) {
    for (int i = 0; i + 1 < h; ++i) edges.insert(edges.end(), {i, i + 1});
  }
  if (flags & kSecondLine) {
    for (int l = h; l + 1 < h + c; ++l) edges.insert(edges.end(), {l, l + 1});
  }
  if (flags & kFirstEnds) edges.insert(edges.end(), {0, h});
  if (flags & kLastEnds) edges.insert(edges.end(), {h - 1, h + c - 1});
  if (crease) edges.insert(edges.end(), {1, h + 1});
  if (triangles.empty() && edges.empty()) return 0;
  return AddMesh(model, entity, points, triangles, edges, colour, doubleSided);
}

// ---- End caps -------------------------------------------------------------------

// Whether a section makes its cap: shown, and not both faces and edges off.
bool CapShown(uint8_t atr, uint32_t word) { return !SweptHidden(atr) && (word & kBothOff) != kBothOff; }

// A fan over a closed ring of points about the section centre, one
// triangle and one edge per ring point. The first section's cap is wound
// (j+1, centre, j), the second's (j, centre, j+1): both face away from the
// body. The word's bit 31 drops the triangles, bit 30 the edges.
int RingCap(ShadingModel& model, RenderEntity* entity, const std::vector<Point3d>& ring, const Point3d& centre,
            uint32_t word, uint32_t colour, bool first) {
  const int n = static_cast<int>(ring.size());
  if (n < 3) return 0;
  std::vector<Point3d> points = ring;
  points.push_back(centre);
  std::vector<int> triangles;
  std::vector<int> edges;
  for (int j = 0; j < n; ++j) {
    const int k = (j + 1) % n;
    if (!(word & kSweptNoFaces)) {
      if (first) {
        triangles.insert(triangles.end(), {k, n, j});
      } else {
        triangles.insert(triangles.end(), {j, n, k});
      }
    }
    if (!(word & kSweptNoEdges)) edges.insert(edges.end(), {j, k});
  }
  return AddMesh(model, entity, points, triangles, edges, colour, false);
}

// A rectangle cap on the four corners of a section (in the order of
// RectCornersInFrame), wound to face away from the body.
int RectangleCap(ShadingModel& model, RenderEntity* entity, const Point3d corners[4], bool faces, bool lines,
                 uint32_t colour, bool first) {
  const std::vector<Point3d> points(corners, corners + 4);
  std::vector<int> triangles;
  if (faces) {
    if (first) {
      triangles = {1, 2, 0, 2, 3, 0};
    } else {
      triangles = {0, 2, 1, 0, 3, 2};
    }
  }
  std::vector<int> edges;
  if (lines) edges = {0, 1, 1, 2, 2, 3, 3, 0};
  return AddMesh(model, entity, points, triangles, edges, colour, false);
}

// The generators' first (or last) points, the ring of a section.
std::vector<Point3d> GridRing(const Grid& grid, int point, int first, int count) {
  std::vector<Point3d> ring;
  ring.reserve(count);
  for (int i = first; i < first + count; ++i) ring.push_back(grid.At(i, point));
  return ring;
}

// Whether the second stored section is the first one the body is built
// from: the side test of the two sections' centres and directions.
bool EndSectionFirst(const double o0[3], const double z0[3], const double o1[3], const double z1[3]) {
  return SideOfViewDirection(PointFromArray(o0), PointFromArray(z0), PointFromArray(o1), PointFromArray(z1)) < 0;
}

// ---- The kinds ------------------------------------------------------------------

int Sline2(ShadingModel& model, RenderEntity* entity, const SLine2& rec) {
  const bool swap = EndSectionFirst(rec.s[0].o, rec.s[0].z, rec.s[1].o, rec.s[1].z);
  const SLine2Section& s1 = rec.s[swap ? 1 : 0];
  const SLine2Section& s2 = rec.s[swap ? 0 : 1];
  // Each section gives the two edge points of the strip at its end.
  Point3d edge[2][2];
  const SLine2Section* sections[2] = {&s1, &s2};
  for (int k = 0; k < 2; ++k) {
    const SLine2Section& s = *sections[k];
    Point3d reference;
    UnitCrossProduct(PointFromArray(s.x), PointFromArray(s.z), &reference);
    BoxCornerInFrame(PointFromArray(s.o), PointFromArray(s.x), reference, s.w, &edge[k][0], &edge[k][1]);
  }
  LoftPath path[2];
  for (int side = 0; side < 2; ++side) {
    path[side] = PathBetween(edge[0][side], PointFromArray(s1.z), s1.o, edge[1][side], PointFromArray(s2.z), s2.o,
                             rec.l[side], rec.r[side]);
  }
  const uint32_t word = rec.head.sur;
  int flags = 0;
  if (!SweptHidden(rec.head.atr)) {
    if (!(word & kSweptNoFaces)) flags |= kTriangles;
    if (!(word & kSweptNoEdges)) flags |= kFirstLine | kSecondLine | kCrease | kCreaseTest;
  }
  // The section lines stay even when the strip is hidden.
  if (!SweptHidden(s1.atr) && !(s1.sur & kSweptNoEdges)) flags |= kFirstEnds;
  if (!SweptHidden(s2.atr) && !(s2.sur & kSweptNoEdges)) flags |= kLastEnds;
  return LoftMesh(model, entity, path[0], path[1], SurfaceColour(word, rec.head.col), flags, true);
}

int Scircle2(ShadingModel& model, RenderEntity* entity, const SCircle2& rec) {
  if (!(rec.s[0].r[0] > kLengthTolerance) || !(rec.s[1].r[0] > kLengthTolerance)) return 0;
  const bool swap = EndSectionFirst(rec.s[0].o, rec.s[0].z, rec.s[1].o, rec.s[1].z);
  const SCircle& s1 = rec.s[swap ? 1 : 0];
  const SCircle& s2 = rec.s[swap ? 0 : 1];
  int columns = 0, pathCount = 0, cornerCount = 0;
  int counts[kMeshRows] = {};
  Point3d path[kMeshRows];
  Point3d cornerPath[kMeshRows];
  ConnectionBodyViewMesh(PointFromArray(s1.o), PointFromArray(s1.z), s1.r[0], PointFromArray(s2.o),
                         PointFromArray(s2.z), s2.r[0], rec.r, rec.l, model.Tessellation().chordLength,
                         model.Tessellation(), UnitMatrix, UnitMatrix, BodyMesh, &columns, counts, &pathCount, path,
                         &cornerCount, cornerPath);
  if (columns <= 2) return 0;
  Grid grid = GridFromBodyMesh(BodyMesh, counts, std::min(columns, kMeshStride), rec.l == kJointCorner);
  if (grid.m <= 1) return 0;
  // The ring's last generator repeats its first: the tube closes on the
  // first instead, so that no sliver strip bends the normals at the seam.
  if (LastRepeatsFirst(grid)) grid = GridRange(grid, 0, grid.g - 1);
  if (grid.g <= 2) return 0;
  Outcome outcome;
  if (!SweptHidden(rec.head.atr)) {
    const uint32_t word = rec.head.sur;
    int flags = 0;
    if (!(word & kSweptNoFaces)) flags |= kTriangles;
    if (!(word & kSweptNoEdges) && grid.corner) flags |= kCrease;
    outcome.Add(GridMesh(model, entity, grid, SurfaceColour(word, rec.head.col), flags, true, false));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  const SCircle* sections[2] = {&s1, &s2};
  for (int k = 0; k < 2; ++k) {
    const SCircle& s = *sections[k];
    if (!CapShown(s.head.atr, s.head.sur)) continue;
    outcome.Add(RingCap(model, entity, GridRing(grid, k == 0 ? 0 : grid.m - 1, 0, grid.g), PointFromArray(s.o),
                        s.head.sur, CapColour(s.head.sur, s.head.col, rec.head.col), k == 0));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  return outcome.Result();
}

// The kernel's body mesh (into BodyMesh) of an arc (kind 0) or fan (kind 1)
// body between its two sections; *first is the index of the section the
// body starts from. Its column count, 0 when there is no body: a section
// without radius, an arc of no sweep, or none made by the kernel.
template <typename Record>
int ArcBodyMesh(const Record& rec, int kind, const TessellationSettings& tessellation, int counts[kMeshRows],
                int* first) {
  *first = 0;
  if (!(rec.s[0].r[0] > kLengthTolerance) || !(rec.s[1].r[0] > kLengthTolerance)) return 0;
  *first = EndSectionFirst(rec.s[0].o, rec.s[0].z, rec.s[1].o, rec.s[1].z) ? 1 : 0;
  const auto& s1 = rec.s[*first];
  const auto& s2 = rec.s[1 - *first];
  const double start = NormalizeAngleRad(s1.s * kRadiansPerDegree);
  const double end = NormalizeAngleRad(s1.e * kRadiansPerDegree);
  // An arc of no sweep has no surface.
  if (CompareWithTolerance(start, end) == 0) return 0;
  int columns = 0, pathCount = 0, cornerCount = 0;
  Point3d path[kMeshRows];
  Point3d cornerPath[kMeshRows];
  if (ConnectionBodyMesh(PointFromArray(s1.o), PointFromArray(s1.z), PointFromArray(s1.x), s1.r[0],
                         PointFromArray(s2.o), PointFromArray(s2.z), PointFromArray(s2.x), s2.r[0], start, end, kind,
                         rec.r, rec.l, tessellation.chordLength, tessellation, UnitMatrix, UnitMatrix, BodyMesh,
                         &columns, counts, &pathCount, path, &cornerCount, cornerPath) != 0) {
    return 0;
  }
  return columns;
}

int Sarc2(ShadingModel& model, RenderEntity* entity, const SArc2& rec) {
  int counts[kMeshRows] = {};
  int first = 0;
  const int columns = ArcBodyMesh(rec, 0, model.Tessellation(), counts, &first);
  if (columns <= 1) return 0;
  const SArc& s1 = rec.s[first];
  const SArc& s2 = rec.s[1 - first];
  const Grid grid = GridFromBodyMesh(BodyMesh, counts, std::min(columns, kMeshStride), rec.l == kJointCorner);
  if (grid.m <= 1 || grid.g <= 1) return 0;
  const uint32_t word = rec.head.sur;
  int flags = 0;
  if (!SweptHidden(rec.head.atr)) {
    if (!(word & kSweptNoFaces)) flags |= kTriangles;
    if (!(word & kSweptNoEdges)) {
      flags |= kFirstLine | kSecondLine;
      if (grid.corner) flags |= kCrease;
    }
  }
  // The two section arcs stay even when the surface is hidden.
  if (!SweptHidden(s1.atr) && !(s1.sur & kSweptNoEdges)) flags |= kFirstEnds;
  if (!SweptHidden(s2.atr) && !(s2.sur & kSweptNoEdges)) flags |= kLastEnds;
  return GridMesh(model, entity, grid, SurfaceColour(word, rec.head.col), flags, false, true);
}

// The four corner paths of a duct and its two end rectangles; `corner8`
// holds the eight corner directions of an `srectangle8` (null: the
// sections' own directions).
int Box(ShadingModel& model, RenderEntity* entity, const SRectangle2& rec, const double (*corner8)[4][3]) {
  for (const SRectangle& s : rec.s) {
    if (!(s.r[0] > kLengthTolerance) || !(s.r[1] > kLengthTolerance)) return 0;
  }
  const bool swap = EndSectionFirst(rec.s[0].o, rec.s[0].z, rec.s[1].o, rec.s[1].z);
  const int order[2] = {swap ? 1 : 0, swap ? 0 : 1};
  Point3d corners[2][4];
  Point3d dirs[2][4];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& s = rec.s[order[k]];
    RectCornersInFrame(PointFromArray(s.o), PointFromArray(s.x), PointFromArray(s.z), s.r[0], s.r[1], corners[k]);
    for (int i = 0; i < 4; ++i) dirs[k][i] = corner8 ? PointFromArray(corner8[order[k]][i]) : PointFromArray(s.z);
  }
  const SRectangle& s1 = rec.s[order[0]];
  const SRectangle& s2 = rec.s[order[1]];
  const auto cornerPath = [&](int i) {
    return PathBetween(corners[0][i], dirs[0][i], s1.o, corners[1][i], dirs[1][i], s2.o, rec.l[i], rec.r[i]);
  };
  Outcome outcome;
  if (!SweptHidden(rec.atr)) {
    for (int side = 0; side < 4; ++side) {
      const int next = (side + 1) % 4;
      const uint32_t word = rec.sur[side];
      const uint32_t nextWord = rec.sur[next];
      if ((word & kBothOff) == kBothOff && (nextWord & kSweptNoEdges)) continue;
      int flags = 0;
      if (!(word & kSweptNoFaces)) flags |= kTriangles;
      if (!(word & kSweptNoEdges)) flags |= kCrease | kCreaseTest;
      // The corner line between this side and the next.
      if (!(word & kSweptNoEdges) && !(nextWord & kSweptNoEdges)) flags |= kSecondLine;
      outcome.Add(
          LoftMesh(model, entity, cornerPath(side), cornerPath(next), SurfaceColour(word, rec.col), flags, false));
      if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
    }
  }
  const SRectangle* sections[2] = {&s1, &s2};
  for (int k = 0; k < 2; ++k) {
    const SRectangle& s = *sections[k];
    if (!CapShown(s.head.atr, s.head.sur)) continue;
    outcome.Add(RectangleCap(model, entity, corners[k], !(s.head.sur & kSweptNoFaces), !(s.head.sur & kSweptNoEdges),
                             CapColour(s.head.sur, s.head.col, rec.col), k == 0));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  return outcome.Result();
}

int Sfan2(ShadingModel& model, RenderEntity* entity, const SFan2& rec) {
  int counts[kMeshRows] = {};
  int first = 0;
  int columns = ArcBodyMesh(rec, 1, model.Tessellation(), counts, &first);
  const SFan& s1 = rec.s[first];
  const SFan& s2 = rec.s[1 - first];
  // Generator 0 is the apex path, 1 .. k - 1 the arc generators, and the
  // last column repeats the apex path.
  columns = std::min(columns, kMeshStride);
  if (columns <= 3) return 0;
  const Grid grid = GridFromBodyMesh(BodyMesh, counts, columns, rec.l == kJointCorner);
  if (grid.m <= 1) return 0;
  const int k = columns - 1;  // apex and arc generators
  const uint32_t w1 = rec.sur[0];
  const uint32_t w2 = rec.sur[1];
  const uint32_t w3 = rec.sur[2];
  const bool creased = grid.corner;
  Outcome outcome;
  if (!SweptHidden(rec.atr)) {
    // A flat side's line along a generator is left out only when both
    // faces that meet there have no edge lines.
    const auto flatFlags = [&](uint32_t word, uint32_t firstNeighbour, uint32_t secondNeighbour) {
      int flags = 0;
      if (!(word & kSweptNoFaces)) flags |= kTriangles;
      if (!((word & kSweptNoEdges) && (firstNeighbour & kSweptNoEdges))) flags |= kFirstLine;
      if (!((word & kSweptNoEdges) && (secondNeighbour & kSweptNoEdges))) flags |= kSecondLine;
      if (creased && !(word & kSweptNoEdges)) flags |= kCrease;
      return flags;
    };
    outcome.Add(GridMesh(model, entity, GridOfGenerators(grid, 0, 1), SurfaceColour(w1, rec.col), flatFlags(w1, w3, w2),
                         false, false));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
    if (!(w2 & kSweptNoFaces) || !(w3 & kSweptNoEdges)) {
      int flags = 0;
      if (!(w2 & kSweptNoFaces)) flags |= kTriangles;
      if (creased && !(w2 & kSweptNoEdges)) flags |= kCrease;
      outcome.Add(GridMesh(model, entity, GridRange(grid, 1, k - 1), SurfaceColour(w2, rec.col), flags, false, false));
      if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
    }
    outcome.Add(GridMesh(model, entity, GridOfGenerators(grid, k - 1, k), SurfaceColour(w3, rec.col),
                         flatFlags(w3, w2, w1), false, false));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  const SFan* sections[2] = {&s1, &s2};
  for (int c = 0; c < 2; ++c) {
    const SFan& s = *sections[c];
    const uint32_t word = s.head.sur;
    if (!CapShown(s.head.atr, word)) continue;
    // The apex is vertex 0, the arc points 1 .. k - 1.
    const std::vector<Point3d> points = GridRing(grid, c == 0 ? 0 : grid.m - 1, 0, k);
    std::vector<int> triangles;
    std::vector<int> edges;
    for (int u = 1; u + 1 < k; ++u) {
      if (!(word & kSweptNoFaces)) {
        if (c == 0) {
          triangles.insert(triangles.end(), {u + 1, 0, u});
        } else {
          triangles.insert(triangles.end(), {u, 0, u + 1});
        }
      }
      if (!(word & kSweptNoEdges)) edges.insert(edges.end(), {u, u + 1});
    }
    if (!(word & kSweptNoEdges)) edges.insert(edges.end(), {0, 1, 0, k - 1});
    outcome.Add(AddMesh(model, entity, points, triangles, edges, CapColour(word, s.head.col, rec.col), false));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  return outcome.Result();
}

int Spolygon2(ShadingModel& model, RenderEntity* entity, const SPolygon2& rec) {
  if (!(rec.s[0].r > kLengthTolerance) || !(rec.s[1].r > kLengthTolerance)) return 0;
  const int n = rec.s[0].n;
  if (n < 3 || n > kMaxPolygonVertices || rec.s[1].n != n) return 0;
  const bool swap = EndSectionFirst(rec.s[0].o, rec.s[0].z, rec.s[1].o, rec.s[1].z);
  const SPolygon& s1 = rec.s[swap ? 1 : 0];
  const SPolygon& s2 = rec.s[swap ? 0 : 1];
  std::vector<Point3d> v1(n), v2(n);
  if (RegularPolygonInFrame(PointFromArray(s1.o), PointFromArray(s1.x), PointFromArray(s1.z), s1.r, n, v1.data()) !=
          0 ||
      RegularPolygonInFrame(PointFromArray(s2.o), PointFromArray(s2.x), PointFromArray(s2.z), s2.r, n, v2.data()) !=
          0) {
    return 0;
  }
  Outcome outcome;
  if (!SweptHidden(rec.head.atr)) {
    const uint32_t word = rec.head.sur;
    int flags = 0;
    if (!(word & kSweptNoFaces)) flags |= kTriangles;
    if (!(word & kSweptNoEdges)) flags |= kSecondLine | kCrease;
    if (flags != 0) {
      const uint32_t colour = SurfaceColour(word, rec.head.col);
      for (int j = 0; j < n; ++j) {
        const int next = (j + 1) % n;
        const auto vertexPath = [&](int k) {
          return PathBetween(v1[k], PointFromArray(s1.z), s1.o, v2[k], PointFromArray(s2.z), s2.o, rec.l, rec.r);
        };
        outcome.Add(LoftMesh(model, entity, vertexPath(j), vertexPath(next), colour, flags, false));
        if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
      }
    }
  }
  const SPolygon* sections[2] = {&s1, &s2};
  const std::vector<Point3d>* rings[2] = {&v1, &v2};
  for (int k = 0; k < 2; ++k) {
    const SPolygon& s = *sections[k];
    if (!CapShown(s.head.atr, s.head.sur)) continue;
    outcome.Add(RingCap(model, entity, *rings[k], PointFromArray(s.o), s.head.sur,
                        CapColour(s.head.sur, s.head.col, rec.head.col), k == 0));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  return outcome.Result();
}

int Srectcircle(ShadingModel& model, RenderEntity* entity, const SRectCircle& rec) {
  const SRectangle& rect = rec.r;
  const SCircle& circle = rec.c;
  if (!(rect.r[0] > kLengthTolerance) || !(rect.r[1] > kLengthTolerance) || !(circle.r[0] > kLengthTolerance)) {
    return 0;
  }
  // The circle is the first section when the side test says so; every
  // winding below is for the rectangle first and is turned over then.
  const bool circleFirst = EndSectionFirst(rect.o, rect.z, circle.o, circle.z);
  Point3d corners[4];
  RectCornersInFrame(PointFromArray(rect.o), PointFromArray(rect.x), PointFromArray(rect.z), rect.r[0], rect.r[1],
                     corners);
  // The circle as four quarter arcs; quarter q starts at ring point start[q].
  const Point3d centre = PointFromArray(circle.o);
  const Point3d xAxis = Unit(PointFromArray(circle.x));
  const Point3d normal = Unit(PointFromArray(circle.z));
  std::vector<Point3d> ring;
  int start[5] = {};
  int counts[4] = {};
  for (int q = 0; q < 4; ++q) {
    Point3d arc[kMaxCurvePoints];
    counts[q] =
        TessellateArc(centre, circle.r[0], q * kHalfPi, (q + 1) * kHalfPi, xAxis, normal, model.Tessellation(), arc);
    if (counts[q] < 2) return 0;
    start[q] = static_cast<int>(ring.size());
    ring.insert(ring.end(), arc, arc + counts[q] - 1);  // the last point starts the next quarter
  }
  const int n = static_cast<int>(ring.size());
  start[4] = n;
  if (n < 4) return 0;
  Outcome outcome;
  const uint32_t word = rec.head.sur;
  if (!SweptHidden(rec.head.atr) && (word & kBothOff) != kBothOff) {
    // Vertices: the corners 0-3, then the ring.
    std::vector<Point3d> points(corners, corners + 4);
    points.insert(points.end(), ring.begin(), ring.end());
    const auto ringVertex = [&](int i) { return 4 + i % n; };
    std::vector<int> triangles;
    std::vector<int> edges;
    const auto triangle = [&](int a, int b, int c) {
      if (circleFirst) {
        triangles.insert(triangles.end(), {c, b, a});
      } else {
        triangles.insert(triangles.end(), {a, b, c});
      }
    };
    for (int q = 0; q < 4; ++q) {
      const int cornerA = q;
      const int cornerB = (q + 1) % 4;
      const int d = ringVertex(start[q]);
      if (!(word & kSweptNoFaces)) {
        triangle(cornerA, d, cornerB);
        for (int k = start[q]; k < start[q + 1]; ++k) triangle(ringVertex(k + 1), cornerB, ringVertex(k));
      }
      if (!(word & kSweptNoEdges)) edges.insert(edges.end(), {cornerA, d, d, cornerB});
    }
    outcome.Add(AddMesh(model, entity, points, triangles, edges, SurfaceColour(word, rec.head.col), false));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  // The rectangle's cap keeps its faces and lines unless both are off.
  if (CapShown(rect.head.atr, rect.head.sur)) {
    outcome.Add(RectangleCap(model, entity, corners, true, true, CapColour(rect.head.sur, rect.head.col, rec.head.col),
                             !circleFirst));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  if (CapShown(circle.head.atr, circle.head.sur)) {
    outcome.Add(RingCap(model, entity, ring, centre, circle.head.sur,
                        CapColour(circle.head.sur, circle.head.col, rec.head.col), circleFirst));
    if (outcome.Failed()) return VAMO_FAIL(kShadingNoMemory);
  }
  return outcome.Result();
}

// Runs a conversion; a failed allocation of the conversion's own work
// arrays counts as memory running out.
template <typename Record, typename Convert>
int Guarded(Database& db, RenderEntity* entity, const Record* record, Convert convert) {
  if (!entity || !record) return 0;
  try {
    return convert(ModelOf(db), entity, *record);
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }
}

}  // namespace

int ConvertSline2(Database& db, RenderEntity* entity, const SLine2* record) {
  return Guarded(db, entity, record, Sline2);
}

int ConvertScircle2(Database& db, RenderEntity* entity, const SCircle2* record) {
  return Guarded(db, entity, record, Scircle2);
}

int ConvertSarc2(Database& db, RenderEntity* entity, const SArc2* record) { return Guarded(db, entity, record, Sarc2); }

int ConvertSrectangle2(Database& db, RenderEntity* entity, const SRectangle2* record) {
  return Guarded(db, entity, record,
                 [](ShadingModel& m, RenderEntity* e, const SRectangle2& r) { return Box(m, e, r, nullptr); });
}

int ConvertSrectangle8(Database& db, RenderEntity* entity, const SRectangle8* record) {
  return Guarded(db, entity, record,
                 [](ShadingModel& m, RenderEntity* e, const SRectangle8& r) { return Box(m, e, r.base, r.v); });
}

int ConvertSfan2(Database& db, RenderEntity* entity, const SFan2* record) { return Guarded(db, entity, record, Sfan2); }

int ConvertSpolygon2(Database& db, RenderEntity* entity, const SPolygon2* record) {
  return Guarded(db, entity, record, Spolygon2);
}

int ConvertSrectcircle(Database& db, RenderEntity* entity, const SRectCircle* record) {
  return Guarded(db, entity, record, Srectcircle);
}
