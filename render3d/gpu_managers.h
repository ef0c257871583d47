#pragma once
// Making the GPU buffers of the shading data (render3d/gpu_records.h) and
// keeping the shared managers current, on the device and immediate context
// of the 3D window that got the request; and the CPU-side queries over the
// managers' copies (picking, the area box).
//
// Every buffer is filled once through a staging buffer and made immutable
// (CreateStagedBuffer). A null device or context: the per-entity functions
// do nothing and report success, the manager functions report failure.
//
// UI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Database;
class GpuBuffer;
class GpuContext;
class GpuDevice;
class RenderMeshMang;
class RenderLineMang;
class ShadingModel;
struct RenderBillboard;
struct RenderEntity;
struct RenderLine;
struct RenderLine3;
struct RenderMesh;
struct RenderMesh3;

// A per-entity group of meshes or faces ends after the record that takes
// its vertex total above this.
constexpr int32_t kEntityGroupVertexLimit = 32767;
// A manager ends after the bundle that takes its vertex (or point) total to
// this or more.
constexpr int32_t kManagerVertexLimit = 30000;

// ---- Staged upload ----------------------------------------------------------------

// Makes an immutable buffer of `byteWidth` bytes with `bindFlags`: a
// staging buffer (CPU write) is made and mapped, `fill` writes its bytes,
// and the final buffer is made from the mapped memory; the staging buffer is
// released on every path. A GPU result code (a failure leaves *buffer
// empty); a zero size is an invalid argument.
int32_t CreateStagedBuffer(GpuDevice& device, GpuContext& context, uint32_t bindFlags, uint32_t byteWidth,
                           const std::function<void(uint8_t*)>& fill, std::unique_ptr<GpuBuffer>* buffer);

// ---- Buffers of one entity ----------------------------------------------------------

// The entity's meshes in groups of one colour (RenderMesh2 each, linked at
// the head of gpuMeshes); when all are made the meshes are deleted. On a
// failure the groups made so far stay, the meshes too, and the answer is
// false. No meshes: true.
bool CreateMeshBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity);
// The same for flat faces (RenderFace2, 12-byte vertices) of an entity or
// billboard.
bool CreateFaceBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity);
bool CreateFaceBuffers(GpuDevice* device, GpuContext* context, RenderBillboard& billboard);
// All lines of an entity or billboard in one RenderLine2 (colour of the
// first line, a strip per line); the lines are deleted once it exists.
bool CreateLineBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity);
bool CreateLineBuffers(GpuDevice* device, GpuContext* context, RenderBillboard& billboard);
// Everything an entity draws from its own buffers: its meshes and lines
// when they are not bundled, its faces, and its billboards' lines and faces.
// True when every creation succeeded (all are tried).
bool CreateEntityGpuBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity);

// ---- Shared managers -------------------------------------------------------------

// The buffers of a mesh manager over `meshes` in order (all triangles, then
// all edges; indices offset by the vertices of the earlier meshes), and the
// CPU copies of both when the group has none yet. False for an empty list,
// no device or context, or a failed creation (nothing is left made).
bool CreateMeshManagerBuffers(GpuDevice* device, GpuContext* context, RenderMesh3& group,
                              const std::vector<const RenderMesh*>& meshes);
// The buffers of a line manager: the points line after line, a pair of
// indices per segment. No CPU copy.
bool CreateLineManagerBuffers(GpuDevice* device, GpuContext* context, RenderLine3& group,
                              const std::vector<const RenderLine*>& lines);

// Makes the manager's buffers, lists it with the entities of its pieces,
// gives it one draw range over everything and puts it in the drawing's
// manager set (which then owns it). False when the buffers failed: the
// manager is then still the caller's, and nothing of it is registered.
bool RegisterMeshManager(GpuDevice* device, GpuContext* context, ShadingModel& model,
                         std::unique_ptr<RenderMeshMang>& manager, const std::vector<const RenderMesh*>& meshes);
bool RegisterLineManager(GpuDevice* device, GpuContext* context, ShadingModel& model,
                         std::unique_ptr<RenderLineMang>& manager, const std::vector<const RenderLine*>& lines);

// The mesh bundles into managers, by key in key order, a new manager after
// the bundle that reaches kManagerVertexLimit and at every new key. When a
// manager fails the walk stops: the managers made so far stay, the bundles
// they took leave the bundle map (so a later rebuild does not register them
// again), the rest stay for the next rebuild, and the answer is false.
bool RebuildMeshManagers(GpuDevice* device, GpuContext* context, ShadingModel& model);
// The same for the lines; a failure stops the line walk (false).
bool RebuildLineManagers(GpuDevice* device, GpuContext* context, ShadingModel& model);
// The mesh managers; when they all succeed the line managers, then both
// bundle maps are emptied. After a mesh manager failure nothing more is
// done.
void RebuildShadingManagers(GpuDevice* device, GpuContext* context, ShadingModel& model);

// Takes the entity's pieces out of the draw ranges of the managers that hold
// them; a manager left without a visible piece is deleted. Hiding twice
// changes nothing.
void HideEntityMeshPieces(ShadingModel& model, uint64_t entityKey);
void HideEntityLinePieces(ShadingModel& model, uint64_t entityKey);

// ---- Picking and the area box (CPU copies only) -------------------------------------

// What a pick found (render coordinates).
struct RenderPickResult {
  uint64_t entity = 0;
  float hit[3] = {};
  float far[3] = {};     // the farthest back face of the same manager, else the hit
  float normal[3] = {};  // unit (zero for a degenerate triangle)
};

// The nearest front-facing triangle of the visible pieces of the mesh
// managers whose sheet is shown and whose layer is selectable under the
// view's layer flags (RenderProperty::IsSelectLayerIn(layerFlags, layer,
// selectionMode); 1550 bytes). A manager's
// best hit is dropped when it is not strictly on the kept side of every
// plane (a, b, c, d: a*x + b*y + c*z + d > 0); among equal distances the
// manager later in the set wins. False when nothing was hit (*result is then
// untouched).
bool PickShadingManagers(const ShadingModel& model, const uint8_t layerFlags[1550], const float origin[3],
                         const float direction[3], const std::vector<std::array<float, 4>>& planes, int selectionMode,
                         RenderPickResult* result);

// The manager's bounding boxes (RenderMesh3::pickBoxes: the whole, then one
// per piece in order), made from the CPU copies on first use; empty without
// a RenderMesh3.
const std::vector<float>& MeshManagerPieceBoxes(const RenderMeshMang& manager);

// index 0: minimum = maximum = point; otherwise widens the box to hold it.
void ExtendBox(int64_t index, float minimum[3], float maximum[3], const float point[3]);

// The box of the visible mesh vertices of the managers ((0,0,0) twice when
// there are none).
void ManagersMinMax(const ShadingModel& model, float minimum[3], float maximum[3]);

// The box the 3D view fits: the managers' box, or the drawing's extents when
// that is (nearly) flat or empty; limited in X and Y to the drawing's limit
// area (Z 0) when that is smaller. `report`: the areas and the shading
// statistics go to the message bar.
void ShadingAreaMinMax(Database& db, bool report, float minimum[3], float maximum[3]);
