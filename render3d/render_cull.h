#pragma once
// Skipping the pieces of the mesh managers that a frame cannot show, so
// that the GPU (on a software rasteriser: the calling thread's vertex
// work) sees only triangles that may reach a pixel. A piece is left out
// when its box
// - lies wholly outside the view volume (beside, above or below the view,
//   before the near or beyond the far plane), or wholly on the cut side of
//   an active clip plane; or
// - (filled triangles, one sample per pixel) lies wholly in front of the
//   eye and its picture on the screen holds no pixel centre in x or in y:
//   the rasteriser then lights no pixel of any of its triangles.
// Either way the piece would draw nothing, so the picture and the depth
// buffer stay what drawing everything gives. Every test keeps a margin for
// the GPU's rounding and for the width of lines.
//
// A level of detail goes with it (filled triangles, one sample per pixel):
// a shown piece wholly in front of the eye whose screen box is at most
// `standInPixels` wide and high, or a slim piece (a straight pipe) whose
// section shows at most `standInSlimPixels` wide, is drawn from its coarse
// stand-in (render3d/render_stand_in.h) when it has one. That changes a
// few pixels of pieces too small to show their shape; larger pieces draw
// as before.
//
// UI thread only.
#include <array>
#include <cstdint>
#include <vector>

class RenderMeshMang;
struct DrawMeshMang;

struct RenderCullView {
  // world x view x projection (row vectors), as the vertex program applies
  // it to the managers' vertices (their world matrix is the identity).
  std::array<double, 16> viewProjection{};
  // The viewport in pixels (origin at the top left).
  int width = 0;
  int height = 0;
  // Filled triangles with one sample per pixel: pieces between the pixel
  // centres may be left out too.
  bool pixelCentres = false;
  // The active clip planes (a, b, c, d: kept where a*x + b*y + c*z + d > 0).
  std::vector<std::array<float, 4>> planes;
  // The largest screen box (width and height, pixels) of a piece drawn
  // from its stand-in; 0: no stand-ins. Counts only with pixelCentres.
  double standInPixels = 0;
  // The widest section (pixels, at the box's nearest point) of a slim
  // piece drawn from its stand-in, however long it shows; 0: none.
  double standInSlimPixels = 0;
  // Pixels per world unit at clip w = 1: in x and y from the x, y and w
  // columns of viewProjection (MakeRenderCullView).
  double pixelsX = 0, pixelsY = 0, pixelsWX = 0, pixelsWY = 0;
};

// What a frame does with a piece box.
enum class RenderCullVerdict { kShown, kHidden, kStandIn };

// The view of a frame from the view and projection matrices the renderer
// uploads (row-vector floats).
RenderCullView MakeRenderCullView(const std::array<float, 16>& view, const std::array<float, 16>& projection, int width,
                                  int height, bool pixelCentres, const std::vector<std::array<float, 4>>& planes);

// True when nothing inside the box (minimum x, y, z, then maximum x, y, z)
// can show. `lines`: the box holds lines (wireframe), which light
// pixels whose centres they pass near, so only the view volume and the clip
// planes count, widened by two pixels. An empty box (minimum above maximum)
// is never hidden.
bool RenderCullBoxHidden(const RenderCullView& view, const float box[6], bool lines);
// The same test, also telling a shown box small enough for a stand-in
// (kStandIn: not hidden, wholly in front of the eye, its screen box within
// standInPixels in x and y, or `slimWidth` > 0 (the section width of a
// slim piece, world units) showing within standInSlimPixels).
RenderCullVerdict RenderCullBoxVerdict(const RenderCullView& view, const float box[6], bool lines,
                                       double slimWidth = 0);

// The pieces of a manager that hold triangles, three values each in
// order: the piece's place in the order, its first triangle and its
// triangle count. Made on first use (RenderMesh3::cullPieces); empty
// without a RenderMesh3.
const std::vector<int32_t>& MeshManagerCullPieces(const RenderMeshMang& manager);

// The triangles of a manager's draw ranges that may show: every range split
// into the runs of its pieces that are not hidden (per the piece boxes of
// MeshManagerPieceBoxes; a range that cuts a piece keeps its part of it
// with the piece's verdict). Runs of one range separated by fewer than
// `gapLimit` triangles of hidden pieces are joined (those draw nothing
// either), so that the number of draws stays small. Each run is a
// DrawMeshMang with triangle start and count (the edge pair zero). The
// edge lines are not culled: their ranges are drawn as they are. `lines`:
// the triangles are drawn as wireframe (boxes tested as lines).
// `standInRuns` (may be null: no stand-ins): the runs of the manager's
// stand-in triangles (RenderMesh3::standIn*) drawn in place of the pieces
// that a range holds whole and that are small enough (see standInPixels);
// those pieces leave `runs` and are never drawn through.
void CullMeshRanges(const RenderCullView& view, const RenderMeshMang& manager, const std::vector<DrawMeshMang>& ranges,
                    bool lines, int32_t gapLimit, std::vector<DrawMeshMang>* runs,
                    std::vector<DrawMeshMang>* standInRuns = nullptr);
