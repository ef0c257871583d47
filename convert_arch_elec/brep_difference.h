#pragma once
// The boolean difference that cuts the openings of a group figure out of
// its solid: a closed solid given as outline faces minus closed hole sets,
// the result a closed solid of triangles.
//
// Faces are polygons (3 or more points, planar, possibly concave) of
// 1-based indices into their point list; the faces of the solid and of each
// hole set must close up into surfaces that bound volumes (points within
// 0.001 of each other count as one, each face in either orientation). A
// hole set may hold several disjoint holes; holes may overlap one another.
//
// The result holds one face per triangle, outward by the right-hand rule,
// each edge {start, end, flag} in order around the triangle; the flag is 1
// for an edge on a crease of the surface (the two triangles beside it meet
// at an angle above 0.1 degree), drawn as an edge line, and 0 for an edge
// inside a flat face (a diagonal of the triangulation), not drawn.
//
// No throw: any failure (an index out of range, a face of fewer than three
// distinct points, an open or self-intersecting surface, a difference the
// computation refuses, memory) gives false and an empty result; the caller
// then keeps its faces. No hole set (or only empty ones): the solid itself.
#include <cstdint>
#include <vector>

struct Point3d;  // geometry/vector.h

// One edge of a result face, 56 bytes as the part store keeps it.
struct BrepEdge {
  double start[3];
  double end[3];
  uint8_t flag;
};
static_assert(sizeof(BrepEdge) == 56, "an edge is stored as 56 bytes");
using BrepFace = std::vector<BrepEdge>;

inline constexpr uint8_t kBrepEdgeHidden = 0;
inline constexpr uint8_t kBrepEdgeDrawn = 1;

bool clbBrepDifference(const std::vector<Point3d>& solidPoints, const std::vector<std::vector<int>>& solidFaces,
                       const std::vector<Point3d>& holePoints,
                       const std::vector<std::vector<std::vector<int>>>& holeSets, std::vector<BrepFace>* result,
                       uint64_t elementNumber);

// Whether the difference is at hand for the conversion: the converter cuts
// group figures only when it is (tests switch it off to reach the faces).
// ResetConvertArchElecLayer sets it back to true.
bool IsBrepDifferenceAvailable();
void SetBrepDifferenceAvailable(bool available);
