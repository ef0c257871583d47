#pragma once
// Coarse stand-ins of the mesh-manager pieces, for pieces that a frame
// shows only a few pixels large (render3d/render_cull.h chooses them).
//
// A piece's stand-in is a box around its vertices in the piece's colour:
// six faces of two triangles, each face with its own outward normal and
// the piece's winding, so that it is lit and culled like the piece. The
// box's axes are the world axes or the piece's principal axes, whichever
// gives the smaller box (a pipe along a diagonal keeps a slim box). A
// stand-in is made only for pieces of many more triangles than its twelve;
// the others are always drawn as they are.
//
// Made once with the manager's buffers from the manager's CPU copies; the
// stand-ins of a manager lie in one vertex and one index buffer of their
// own, in piece order, in the layout of the manager's (24-byte vertices,
// 16-bit indices).
//
// UI thread only.
#include <cstdint>
#include <vector>

class GpuContext;
class GpuDevice;
class RenderMeshMang;

// Triangles of one stand-in, and the fewest triangles a piece needs to get
// one.
constexpr int32_t kStandInTriangles = 12;
constexpr int32_t kStandInMinPieceTriangles = 4 * kStandInTriangles;

// The stand-ins of a manager's pieces (its RenderMesh3 and CPU copies),
// in piece order: `vertices` 6 floats a vertex (position, normal),
// `indices` three per triangle, and per piece in order the first triangle
// of its stand-in, or -1 for a piece without one. False (all three empty)
// when no piece gets one.
bool MakeMeshStandIns(const RenderMeshMang& manager, std::vector<float>* vertices, std::vector<uint16_t>* indices,
                      std::vector<int32_t>* firstTriangles);

// Makes the manager's stand-in buffers (RenderMesh3::standIn*). False when
// there is nothing to make or a buffer failed; the manager then has no
// stand-ins and its pieces always draw as they are.
bool CreateMeshStandInBuffers(GpuDevice* device, GpuContext* context, RenderMeshMang& manager);
