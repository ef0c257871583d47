#pragma once
// The shape of a placed part (`brep`) as the drawing's part store keeps it,
// and where GetPartInstanceFaces (entitygeom/primitive_style.h) takes it
// from. The part store is the drawing's (document/part_shapes.h): a drawing
// installs its look-up here as soon as one exists.
//
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

// One vertex of a part's triangle, 56 bytes as stored: the position, three
// further doubles carried along, a flag byte and filler kept unchanged.
struct PartShapeVertex {
  double x, y, z;
  double extra[3];
  uint8_t flag;
  uint8_t filler[7];
};
struct PartShapeTriangle {
  PartShapeVertex v[3];
};

// The triangles of the part `code` (a "%..." code from archive `archive`,
// any other code from the user part folder) from the current drawing's
// part store, valid while that drawing lives; null when no drawing is
// current or the shape cannot be had.
using PartShapeSource = const std::vector<PartShapeTriangle>* (*)(const std::string& code, int archive);

// The look-up GetPartInstanceFaces uses (null: none, every part's shape
// cannot be had).
void SetPartShapeSource(PartShapeSource source);
PartShapeSource GetPartShapeSource();
