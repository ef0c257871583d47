#pragma once
// A test oracle for member solids: the triangles the 3D view makes of an
// entity's solid primitives, checked for closure and measured.
//
// The triangles come from the shading converters (ConvertEntityPrimitives),
// with the tessellation settings of the shading build in force, so the
// oracle sees the solid exactly as the 3D view shows it. Each subrecord is
// converted on its own, so every triangle is known by its primitive.
//
// Closure and volume:
// - Vertices are welded when they agree within max(absolute, relative x the
//   largest coordinate of the entity): the render records keep floats.
// - Triangles that collapse when welded (an edge, or a height below the
//   tolerance) close nothing and are dropped; so is the second copy of a
//   triangle within one primitive (double-sided meshes repeat every
//   triangle turned over).
// - A primitive closed on its own (a box, a cylinder, an eight-corner box
//   with both ends drawn) is one piece. The primitives not closed on their
//   own (faces, panels, sector records whose joint ends are hidden) are
//   joined into pieces wherever they share a vertex; a triangle that two of
//   them both make is an inner wall of the joint and is dropped in pairs.
// - An edge may be split by a vertex of another triangle lying on it (a
//   T-junction): the surface still closes there. So every triangle edge is
//   cut at the piece's vertices that lie on it, and the piece is closed when
//   every elementary segment is met by exactly two triangles that can be
//   wound to run it in opposite directions.
// - The volume of a piece is found by the divergence theorem after the
//   triangles of each edge-connected shell are wound alike (so the
//   converters' own winding does not matter); shells and pieces add their
//   absolute volumes. Nested shells (a hollow) are not told apart: members
//   have none.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vector.h"

class Database;
struct Index;

namespace meshoracle {

struct Triangle {
  Point3d p[3];
};

// The triangles one subrecord makes in the 3D view, in model coordinates.
struct PrimitiveTriangles {
  int32_t kind = 0;
  std::vector<Triangle> triangles;
};

// Every subrecord of the entity that makes triangles, in store order. A
// converter that runs out of memory ends the list early (none expected in
// tests).
std::vector<PrimitiveTriangles> ShadedPrimitives(Database& db, const Index* entity);

struct WeldTolerance {
  double absolute = 1e-4;
  double relative = 1e-6;
};

struct SolidCheck {
  int primitives = 0;               // subrecords that made triangles
  int triangles = 0;                // triangles kept after welding
  int pieces = 0;                   // units checked for closure
  int shells = 0;                   // edge-connected shells measured
  int openEdges = 0;                // elementary segments not met by exactly two triangles
  int windingConflicts = 0;         // shared segments the triangles cannot be wound to run oppositely
  int tJunctions = 0;               // vertices lying inside a triangle edge
  bool closed = false;              // made triangles, no open edge, no conflict
  double volume = 0.0;              // sum of the absolute shell volumes
  std::vector<std::string> faults;  // the first few open or conflicting segments
};

SolidCheck CheckSolid(Database& db, const Index* entity, const WeldTolerance& tolerance = {});

// One line for failure messages: the counts, the volume and the faults.
std::string Describe(const SolidCheck& check);

}  // namespace meshoracle
