#pragma once
// The kernel's four process-wide point meshes.
//
// A mesh is 182 rows of 182 points with a fixed row stride of 182: row k is
// a ring (the section outline at one station of a path), column j a
// generator line, point (k, j) at index k * kMeshStride + j. The meshes are
// static storage, zero at start, so that building and scanning a body costs
// no allocation; they are far too big for the stack.
//
// Whoever fills a mesh owns it until it returns. A caller copies a mesh out
// before it calls another builder, and never passes points that lie in a
// mesh the callee rebuilds. One thread only.
#include "geometry/vector.h"

inline constexpr int kMeshRows = 182;
inline constexpr int kMeshStride = 182;
inline constexpr int kMeshPoints = kMeshRows * kMeshStride;

// Work meshes of the section-mesh builders and the section tests.
extern Point3d SectionMesh[kMeshPoints];
extern Point3d CornerMesh[kMeshPoints];
// Output mesh of the connection-body builder; the canvas, the shading build,
// the interference check and the tool commands read it through BodyMesh.
extern Point3d KernelWorkMesh[kMeshPoints];
// Work mesh of the outline rows of a connection body; the interference
// check uses it as the output mesh of its second body.
extern Point3d KernelWorkMesh2[kMeshPoints];

// The one process-wide pointer to the body mesh (KernelWorkMesh).
extern Point3d* const BodyMesh;

// The kernel's four process-wide point lists of one mesh row each; the VRML
// shapes use two of them as band path buffers. Static storage, zero at
// start, with the same ownership rule as the meshes.
inline constexpr int kPointBufferCount = 4;
extern Point3d KernelPointBuffers[kPointBufferCount][kMeshStride];

// Point (row, column) of a mesh.
inline Point3d* MeshPoint(Point3d* mesh, int row, int column) { return mesh + row * kMeshStride + column; }
inline const Point3d* MeshPoint(const Point3d* mesh, int row, int column) { return mesh + row * kMeshStride + column; }

// Puts the kernel's process-wide work state back to its state at start:
// the four meshes and the four point lists zeroed and the setting record
// cleared.
void ResetKernelStaticState();
