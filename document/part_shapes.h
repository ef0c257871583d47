#pragma once
// Part shapes: the triangles of the placed parts (`brep`), kept outside the
// drawing and cached per drawing (Database::LoadPartText and its
// neighbours, document/database.h).
//
// Shape block (little-endian): an unsigned 32-bit triangle count n, then n
// triangles of 168 bytes (three vertices of 56: x, y, z, three further
// doubles, a flag byte, 7 filler bytes). A reader takes at most as many
// whole triangles as follow the count.
//
// Shipped parts (names beginning with "%") come from archives, registry
// folder 10 + "B<number>.brt":
//   0       signed 32-bit entry count N
//   4       N entries: 32-bit name length L, L bytes of name (no NUL),
//           unsigned 32-bit offset of the part's record from the file start
//   record  32-bit length M of the shape block, then the block.
// The user's own parts are one file each, registry folder 7 +
// "MyBuzai\B<name>.brt", the whole file one shape block.
//
// Both kinds of file are used only when their length lies in
// 172 .. 4294967295 bytes (at least a count and one triangle). Every count,
// length and offset read is bounded by the file's length before anything
// is allocated or read: a damaged file is a part that is not found. A part
// name that could lead out of the user part folder (a path separator or
// ".."), or that could share its file with another name (bytes CP932
// lacks; user-defined characters standing for raw bytes that spell other
// characters), names no user part file: it is neither read nor written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/database.h"

using PartVertex = Database::PartVertex;
using PartTriangle = Database::PartTriangle;
using PartRecords = Database::PartRecords;

constexpr size_t kPartVertexSize = 56;
constexpr size_t kPartTriangleSize = 168;
// The shortest and longest part file that is used.
constexpr uint64_t kPartFileMinSize = 4 + kPartTriangleSize;
constexpr uint64_t kPartFileMaxSize = 4294967295u;
// The folder of the user's parts inside registry folder 7.
constexpr char kUserPartFolder[] = "MyBuzai";

// The part shape source of the placed parts' faces
// (entitygeom/part_shape_source.h): the current drawing's LoadPartText;
// null without a current drawing. Every drawing installs it when it is
// made, so the faces are had wherever a drawing exists.
const std::vector<PartTriangle>* CurrentDrawingPartShape(const std::string& code, int archive);

// The shape block of a shape: 4 + 168·n bytes.
std::string SerializePartRecords(const PartRecords& shape);

// The archive of `number` (registry folder 10 + "B<number>.brt") and the
// user part file of a name (registry folder 7 + "MyBuzai\B<name>.brt"), as
// program paths. The second is empty for a name that could lead out of the
// folder (a path separator, "..") or that would share its file with another
// name.
std::string PartArchivePath(int number);
std::string UserPartFilePath(const std::string& name);
