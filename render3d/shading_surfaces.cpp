// The single-section solids as shading meshes: filled discs, sectors,
// rectangles and regular polygons (fans of triangles with their outline as
// edge lines, seen from both sides), arcs as edge lines, spheres, polylines
// that are lines or filled triangles and quadrilaterals, and placed parts
// (`brep`), one mesh per facet of the part's shape.
//
// Triangles are wound so that (p1 - p0) x (p2 - p1) of the stored floats
// (z negated) points to the side the face shows: the sphere's smooth normals
// point out of it, and a part's facets are taken in reverse of their stored
// order for the same reason.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/kernel.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "platform/failure.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"

namespace {

constexpr double kSurfaceDegenerateSize = 0.001;

// Render word bits (`sur`).
constexpr uint32_t kPolylineLineMode = 0x10u;  // bit 4 of a `spolyline`: drawn as a line
constexpr uint32_t kNoEdges = 0x40000000u;     // bit 30
constexpr uint32_t kNoFaces = 0x80000000u;     // bit 31

// A regular polygon has 3 to 181 corners.
constexpr int kMinPolygonCorners = 3;
constexpr int kMaxPolygonCorners = kMaxCurvePoints;

// The edge attribute of a `spolyline` vertex that draws no edge from it,
// and the vertex kind of a plain vertex.
constexpr uint16_t kPolylineNoEdge = 33;
constexpr int16_t kPolylinePlainVertex = 1;

bool SurfaceHidden(uint8_t atr) { return (atr & 1) != 0; }
bool NothingToDraw(uint32_t sur) { return (sur & (kNoEdges | kNoFaces)) == (kNoEdges | kNoFaces); }

// Vertices, triangles and edges of one mesh in the makers' form. The
// largest mesh of these converters (a 181-point ring or polygon and its
// centre) fits.
struct FanMesh {
  static constexpr int kMaxVertices = kMaxCurvePoints + 1;
  int vertexCount = 0;
  int triangleCount = 0;
  int edgeCount = 0;
  double points[3 * kMaxVertices];
  int triangles[3 * kMaxVertices];
  int edges[2 * (kMaxVertices + 1)];

  void SetPoint(int i, const Point3d& p) {
    points[3 * i] = p.x;
    points[3 * i + 1] = p.y;
    points[3 * i + 2] = p.z;
  }
  void Triangle(int a, int b, int c) {
    triangles[3 * triangleCount] = a;
    triangles[3 * triangleCount + 1] = b;
    triangles[3 * triangleCount + 2] = c;
    ++triangleCount;
  }
  void Edge(int a, int b) {
    edges[2 * edgeCount] = a;
    edges[2 * edgeCount + 1] = b;
    ++edgeCount;
  }
  // Double-sided, with smooth normals (for a plane fan: its normal on each
  // side).
  int Add(Database& db, RenderEntity* entity, uint32_t colour) const {
    return AddRenderMesh(ModelOf(db), entity, points, nullptr, vertexCount, triangleCount ? triangles : nullptr,
                         triangleCount, edgeCount ? edges : nullptr, edgeCount, colour, true);
  }
};

// A fan about centre vertex `c` over the ring vertices 0 .. n-1: triangles
// (i, c, i+1), closed with (n-1, c, 0) when `closed`; edges along the ring,
// closed the same way.
void FanOverRing(FanMesh* mesh, int n, int c, bool closed, uint32_t sur) {
  const int last = closed ? n : n - 1;
  for (int i = 0; i < last; ++i) {
    const int next = (i + 1) % n;
    if (!(sur & kNoFaces)) mesh->Triangle(i, c, next);
    if (!(sur & kNoEdges)) mesh->Edge(i, next);
  }
}

}  // namespace

int ConvertScircle(Database& db, RenderEntity* entity, const SCircle* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  if (SurfaceHidden(head.atr) || NothingToDraw(head.sur) || !(record->r[0] > kSurfaceDegenerateSize)) return 0;
  Point3d ring[kMaxCurvePoints];
  const int e = TessellateCircle(PointFromArray(record->o), record->r[0], PointFromArray(record->z),
                                 ShadingTessellationOf(db), ring);
  if (e <= 3) return 0;
  // The closing point (equal to the first) becomes the centre.
  FanMesh mesh;
  mesh.vertexCount = e;
  for (int i = 0; i < e - 1; ++i) mesh.SetPoint(i, ring[i]);
  mesh.SetPoint(e - 1, PointFromArray(record->o));
  FanOverRing(&mesh, e - 1, e - 1, true, head.sur);
  return mesh.Add(db, entity, SurfaceColour(head.sur, head.col));
}

int ConvertSarc(Database& db, RenderEntity* entity, const SArc* record) {
  if (!entity || !record) return 0;
  // The arc has no faces: bit 30 of its word is its only switch.
  if (SurfaceHidden(record->atr) || (record->sur & kNoEdges) || !(record->r[0] > kSurfaceDegenerateSize)) return 0;
  Point3d arc[kMaxCurvePoints];
  const int e = TessellateArc(PointFromArray(record->o), record->r[0], record->s * kRadiansPerDegree,
                              record->e * kRadiansPerDegree, PointFromArray(record->x), PointFromArray(record->z),
                              ShadingTessellationOf(db), arc);
  if (e <= 1) return 0;
  FanMesh mesh;
  mesh.vertexCount = e;
  for (int i = 0; i < e; ++i) mesh.SetPoint(i, arc[i]);
  for (int i = 0; i < e - 1; ++i) mesh.Edge(i, i + 1);
  return mesh.Add(db, entity, SurfaceColour(record->sur, record->col));
}

int ConvertSrectangle(Database& db, RenderEntity* entity, const SRectangle* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  if (SurfaceHidden(head.atr) || NothingToDraw(head.sur)) return 0;
  if (!(record->r[0] > kSurfaceDegenerateSize) || !(record->r[1] > kSurfaceDegenerateSize)) return 0;
  Point3d corners[4];
  RectCornersInFrame(PointFromArray(record->o), PointFromArray(record->x), PointFromArray(record->z), record->r[0],
                     record->r[1], corners);
  FanMesh mesh;
  mesh.vertexCount = 4;
  for (int i = 0; i < 4; ++i) mesh.SetPoint(i, corners[i]);
  if (!(head.sur & kNoFaces)) {
    mesh.Triangle(0, 2, 1);
    mesh.Triangle(0, 3, 2);
  }
  if (!(head.sur & kNoEdges)) {
    for (int i = 0; i < 4; ++i) mesh.Edge(i, (i + 1) % 4);
  }
  return mesh.Add(db, entity, SurfaceColour(head.sur, head.col));
}

int ConvertSfan(Database& db, RenderEntity* entity, const SFan* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  if (SurfaceHidden(head.atr) || NothingToDraw(head.sur) || !(record->r[0] > kSurfaceDegenerateSize)) return 0;
  Point3d arc[kMaxCurvePoints];
  const int e = TessellateArc(PointFromArray(record->o), record->r[0], record->s * kRadiansPerDegree,
                              record->e * kRadiansPerDegree, PointFromArray(record->x), PointFromArray(record->z),
                              ShadingTessellationOf(db), arc);
  if (e < 2) return 0;
  FanMesh mesh;
  mesh.vertexCount = e + 1;
  for (int i = 0; i < e; ++i) mesh.SetPoint(i, arc[i]);
  mesh.SetPoint(e, PointFromArray(record->o));
  FanOverRing(&mesh, e, e, false, head.sur);
  // The two radii close the outline.
  if (!(head.sur & kNoEdges)) {
    mesh.Edge(e - 1, e);
    mesh.Edge(e, 0);
  }
  return mesh.Add(db, entity, SurfaceColour(head.sur, head.col));
}

int ConvertSpolygon(Database& db, RenderEntity* entity, const SPolygon* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  if (SurfaceHidden(head.atr) || NothingToDraw(head.sur) || !(record->r > kSurfaceDegenerateSize)) return 0;
  const int n = record->n;
  if (n < kMinPolygonCorners || n > kMaxPolygonCorners) return 0;
  Point3d corners[kMaxPolygonCorners];
  if (RegularPolygonInFrame(PointFromArray(record->o), PointFromArray(record->x), PointFromArray(record->z), record->r,
                            n, corners) != 0) {
    return 0;
  }
  FanMesh mesh;
  mesh.vertexCount = n + 1;
  for (int i = 0; i < n; ++i) mesh.SetPoint(i, corners[i]);
  mesh.SetPoint(n, PointFromArray(record->o));
  FanOverRing(&mesh, n, n, true, head.sur);
  return mesh.Add(db, entity, SurfaceColour(head.sur, head.col));
}

int ConvertSball(Database& db, RenderEntity* entity, const SBall* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  // A sphere has no edge lines: only the no-faces bit counts.
  if (SurfaceHidden(head.atr) || (head.sur & kNoFaces) || !(record->r > kSurfaceDegenerateSize)) return 0;
  ShadingModel& model = ModelOf(db);
  const double r = record->r;
  for (double c : record->o) {
    if (!(std::fabs(c) + r < kRenderFloatLimit)) {
      CountUnconverted(model.unconverted, 0);
      return 0;
    }
  }

  // Meridians: one per chord along the equator, within the segment bounds,
  // a multiple of 4.
  const TessellationSettings& tessellation = ShadingTessellationOf(db);
  const double chord = tessellation.chordLength;
  const double perimeter = 2.0 * kPi * r / chord;
  int m = chord > 0.0 && perimeter < kMaxBodySegments ? static_cast<int>(perimeter) : kMaxBodySegments;
  const int low = tessellation.minSegments, high = tessellation.maxSegments;
  m = m < low ? low : (m < high ? m : high);
  if (m > kMaxBodySegments) m = kMaxBodySegments;
  m = m / 4 * 4;
  if (m < 3) return 0;

  // Meridian j: the half circle from the bottom to the top in the vertical
  // plane at angle 2 pi j / m about Z. Every meridian has the radius and the
  // sweep of the first, so the same point count e.
  const Point3d centre = PointFromArray(record->o);
  Point3d meridian[kMaxCurvePoints];
  auto Meridian = [&](int j) {
    const double angle = j * k2Pi / m;
    const Point3d across{std::cos(angle), std::sin(angle), 0.0};
    const Point3d normal{std::sin(angle), -std::cos(angle), 0.0};  // normal x across = +Z
    return TessellateArc(centre, r, -kHalfPi, kHalfPi, across, normal, tessellation, meridian);
  };
  const int e = Meridian(0);
  if (e < 3) return 0;

  const int inner = e - 2;  // points of a meridian between the poles
  const int vertexCount = 2 + m * inner;
  const int triangleCount = 2 * m * inner;
  RenderMesh* mesh = NewRenderMesh(model, SurfaceColour(head.sur, head.col), vertexCount, triangleCount, 0);
  if (!mesh) return VAMO_FAIL(kShadingNoMemory);
  auto SetVertex = [&](int index, const Point3d& p) {
    float* v = &mesh->vertices[6 * static_cast<size_t>(index)];
    v[0] = static_cast<float>(p.x);
    v[1] = static_cast<float>(p.y);
    v[2] = static_cast<float>(-p.z);
  };
  SetVertex(0, meridian[0]);
  SetVertex(1, meridian[e - 1]);
  for (int j = 0; j < m; ++j) {
    if (j > 0 && Meridian(j) != e) {
      delete mesh;
      return 0;
    }
    for (int k = 1; k <= inner; ++k) SetVertex(2 + j * inner + (k - 1), meridian[k]);
  }

  size_t t = 0;
  auto Triangle = [&](int a, int b, int c) {
    mesh->triangles[t++] = static_cast<uint16_t>(a);
    mesh->triangles[t++] = static_cast<uint16_t>(b);
    mesh->triangles[t++] = static_cast<uint16_t>(c);
  };
  for (int j = 0; j < m; ++j) {
    const int b = j * inner;
    const int d = ((j + 1) % m) * inner;
    Triangle(0, b + 2, d + 2);
    for (int k = 1; k <= e - 3; ++k) {
      Triangle(b + k + 1, b + k + 2, d + k + 1);
      Triangle(b + k + 2, d + k + 2, d + k + 1);
    }
    Triangle(b + e - 1, 1, d + e - 1);
  }
  ComputeSmoothNormals(mesh);
  mesh->next = entity->meshes;
  entity->meshes = mesh;
  return 1;
}

int ConvertSpolyline(Database& db, RenderEntity* entity, const SPolyline* record) {
  if (!entity || !record) return 0;
  const SolidHeader& head = record->head;
  if (SurfaceHidden(head.atr) || NothingToDraw(head.sur)) return 0;
  const int count = record->cnt;
  if (count < 1 || count > kSPolylineMaxPoints || !record->p) return 0;
  const bool closed = record->flg != 0;

  if (head.sur & kPolylineLineMode) {
    // The line takes the primitive's own colour, not the render colour.
    try {
      std::vector<double> points;
      points.reserve(3 * (static_cast<size_t>(count) + 1));
      for (int i = 0; i <= count; ++i) {
        if (i == count && !closed) break;
        const SPolylinePoint& q = record->p[i % count];
        points.insert(points.end(), {q.x, q.y, q.z});
      }
      return AddRenderLine(ModelOf(db), entity, nullptr, points.data(), static_cast<int>(points.size() / 3), head.col);
    } catch (const std::bad_alloc&) {
      return VAMO_FAIL(kShadingNoMemory);
    }
  }

  // Filled: a closed triangle or quadrilateral of plain vertices.
  if (!closed || (count != 3 && count != 4)) return 0;
  FanMesh mesh;
  mesh.vertexCount = count;
  for (int i = 0; i < count; ++i) {
    const SPolylinePoint& q = record->p[i];
    if (q.typ != kPolylinePlainVertex) return 0;
    mesh.SetPoint(i, Point3d{q.x, q.y, q.z});
  }
  if (!(head.sur & kNoFaces)) {
    mesh.Triangle(0, 2, 1);
    if (count == 4) mesh.Triangle(0, 3, 2);
  }
  if (!(head.sur & kNoEdges)) {
    for (int i = 0; i < count; ++i) {
      if (record->p[i].sty != kPolylineNoEdge) mesh.Edge(i, (i + 1) % count);
    }
  }
  return mesh.Add(db, entity, SurfaceColour(head.sur, head.col));
}

int ConvertBrep(Database& db, RenderEntity* entity, const Brep* record) {
  if (!entity || !record || SurfaceHidden(record->atr)) return 0;
  ShadingModel& model = ModelOf(db);
  const Database::PartRecords* shape = nullptr;
  try {
    const std::string name(record->code, strnlen(record->code, sizeof record->code));
    if (!db.LoadPartText(name, record->fileNo, &shape) || !shape) return 0;
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }

  const auto& m = record->matSet;
  // The cut solids of architecture group figures ("$" and the element
  // number) keep in each vertex the end of its edge, not a normal: their
  // facets are lit by the face's own normal.
  const bool faceNormals = record->code[0] == '$';
  const uint32_t colour = SurfaceColour(record->sur, record->col);
  const bool edgesWanted = !(record->sur & kNoEdges);
  const double turn = record->fMirror ? -1.0 : 1.0;
  int result = 0;
  for (const Database::PartTriangle& facet : shape->records) {
    double points[9];
    double normals[9];
    int edges[6];
    int edgeCount = 0;
    for (int k = 0; k < 3; ++k) {
      const Database::PartVertex& v = facet.v[k];
      for (int c = 0; c < 3; ++c) {
        points[3 * k + c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + m[3][c];
      }
      if (!faceNormals) {
        // The part keeps each vertex's normal in its three further values.
        const Point3d n{v.extra[0] * m[0][0] + v.extra[1] * m[1][0] + v.extra[2] * m[2][0],
                        v.extra[0] * m[0][1] + v.extra[1] * m[1][1] + v.extra[2] * m[2][1],
                        v.extra[0] * m[0][2] + v.extra[1] * m[1][2] + v.extra[2] * m[2][2]};
        Point3d unit;
        NormalizeVector(Point3d{turn * n.x, turn * n.y, turn * n.z}, &unit);
        normals[3 * k] = unit.x;
        normals[3 * k + 1] = unit.y;
        normals[3 * k + 2] = unit.z;
      }
      if (edgesWanted && v.flag != 0) {
        edges[2 * edgeCount] = k;
        edges[2 * edgeCount + 1] = (k + 1) % 3;
        ++edgeCount;
      }
    }
    if (faceNormals) {
      const double a[3] = {points[3] - points[0], points[4] - points[1], points[5] - points[2]};
      const double b[3] = {points[6] - points[0], points[7] - points[1], points[8] - points[2]};
      Point3d unit;
      NormalizeVector(Point3d{turn * (a[1] * b[2] - a[2] * b[1]), turn * (a[2] * b[0] - a[0] * b[2]),
                              turn * (a[0] * b[1] - a[1] * b[0])},
                      &unit);
      for (int k = 0; k < 3; ++k) {
        normals[3 * k] = unit.x;
        normals[3 * k + 1] = unit.y;
        normals[3 * k + 2] = unit.z;
      }
    }
    const int triangle[3] = {0, 2, 1};
    const int made = AddRenderMesh(model, entity, points, normals, 3, triangle, 1, edgeCount ? edges : nullptr,
                                   edgeCount, colour, true);
    if (made < 0) return kShadingNoMemory;
    if (made > 0) result = 1;
  }
  return result;
}
