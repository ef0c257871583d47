#pragma once
// Coarse stand-ins of the mesh-manager pieces, for pieces that a frame
// shows only a few pixels large (render3d/render_cull.h chooses them).
//
// A piece's stand-in is a prism along the piece's longest extent whose
// section is the hexagon of the piece's support lines every 60 degrees
// across it, in the piece's colour and winding, with normals that shade
// its sides round: for a pipe, a six-segment pipe. The axes are the
// world axes or the piece's principal axes, whichever gives the smaller
// box (a pipe along a diagonal keeps a slim prism). A stand-in is made
// only for pieces of clearly more triangles than its 20; the others always
// draw as they are. A piece that fills its prism (a straight pipe does, an
// elbow does not) is slim: its section is shrunk to the piece's own area,
// so that it differs from the piece by a few hundredths of its width only
// and may stand in while the piece is long on the screen, as long as it is
// thin. Any other stand-in holds its piece.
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
constexpr int kStandInSides = 6;
constexpr int32_t kStandInTriangles = 2 * kStandInSides + 2 * (kStandInSides - 2);
constexpr int32_t kStandInMinPieceTriangles = kStandInTriangles * 10 / 7;

// The stand-ins of a manager's pieces (its RenderMesh3 and CPU copies),
// in piece order: `vertices` 6 floats a vertex (position, normal),
// `indices` three per triangle, and per piece in order the first triangle
// of its stand-in, or -1 for a piece without one; `slimWidths` (may be
// null) per piece the widest extent of a slim piece's section, 0 for the
// others. False (all empty) when no piece gets one.
bool MakeMeshStandIns(const RenderMeshMang& manager, std::vector<float>* vertices, std::vector<uint16_t>* indices,
                      std::vector<int32_t>* firstTriangles, std::vector<float>* slimWidths = nullptr);

// Makes the manager's stand-in buffers (RenderMesh3::standIn*). False when
// there is nothing to make or a buffer failed; the manager then has no
// stand-ins and its pieces always draw as they are.
bool CreateMeshStandInBuffers(GpuDevice* device, GpuContext* context, RenderMeshMang& manager);
