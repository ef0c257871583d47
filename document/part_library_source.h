#pragma once
// The readable source of a shipped part library and the archive built from
// it (the archive layout is in document/part_shapes.h).
//
// A source is text, one statement per line; blank lines and lines whose
// first non-blank character is '#' are comments. Numbers are decimal in
// the C locale (millimetres).
//   part NAME                  starts a part; NAME has no blanks and names
//                              a shipped part, so it begins with '%'
//   box X0 Y0 Z0 X1 Y1 Z1      an axis-aligned box between two corners
//                              (12 triangles)
//   cylinder X0 Y0 Z0 X1 Y1 Z1 R N
//                              a closed cylinder of radius R from centre 0
//                              to centre 1, N sides (3..256; 2N side
//                              triangles and N on each end)
//   triangle X0 Y0 Z0 X1 Y1 Z1 X2 Y2 Z2
//                              one triangle, counter-clockwise seen from
//                              outside
// Every triangle carries its unit face normal in the three further doubles
// of its vertices and flag 0. The archive lists the parts in source order.
#include <string>
#include <utility>
#include <vector>

#include "document/part_shapes.h"

// Bounds of what a source can ask for.
inline constexpr size_t kMaxPartSourceLine = 4096;
inline constexpr size_t kMaxPartNameLength = 255;
inline constexpr int kMaxCylinderSides = 256;
inline constexpr size_t kMaxPartLibraryTriangles = 1000000;

struct PartLibrarySource {
  std::vector<std::pair<std::string, std::vector<PartTriangle>>> parts;
};

// Adds the parts of one source text to `library`. False with a message
// "FILE:LINE: what" on the first error (a part name used twice, a shape
// before the first part, a bad number or count, a degenerate shape, a shape
// whose corners or face normals pass the range of a double).
bool ParsePartLibrarySource(const std::string& text, const std::string& fileName, PartLibrarySource* library,
                            std::string* error);

// The archive bytes of a library: the entry table, then each part's shape
// block in order. Empty when the library has no part.
std::string BuildPartArchive(const PartLibrarySource& library);
