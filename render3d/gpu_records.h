#pragma once
// The GPU side of the shading data: the buffers made for one entity's own
// records (RenderMesh2, RenderFace2, RenderLine2, kept in the entity's and
// its billboards' holder chains), and the shared managers that hold the
// bundled meshes and lines of many entities in one vertex and one index
// buffer each (RenderMeshMang / RenderMesh3, RenderLineMang / RenderLine3),
// with one piece per entity and the draw ranges over the visible pieces.
//
// Buffer layouts:
// - Mesh vertex, 24 bytes: position x, y, z then normal x, y, z (floats).
// - Line and face vertex, 12 bytes: position x, y, z (floats).
// - Indices are 16-bit. A mesh index buffer holds every triangle first
//   (3 indices each), then every edge (2 each); a face index buffer only
//   triangles; a line manager index buffer one pair per segment.
//
// The manager sets and draw-range maps of a drawing live in its ShadingModel
// (ShadingModel::managers). They are ordered by the managers' creation
// serial, so draw order and picking ties never depend on heap addresses.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render3d/gpu.h"
#include "render3d/shading_model.h"

// ---- Buffers of one entity or billboard -------------------------------------------

// A group of consecutive meshes of one colour (RenderEntity::gpuMeshes).
struct RenderMesh2 : RenderGpuHolder {
  ~RenderMesh2() override;
  RenderMesh2* Next() const { return static_cast<RenderMesh2*>(next); }

  int32_t colour = 0;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  int32_t edgeCount = 0;
  std::unique_ptr<GpuBuffer> vertexBuffer;  // 24 bytes a vertex
  std::unique_ptr<GpuBuffer> indexBuffer;   // triangles, then edges
};

// A group of consecutive flat faces of one colour (gpuFaces of an entity or
// billboard).
struct RenderFace2 : RenderGpuHolder {
  ~RenderFace2() override;
  RenderFace2* Next() const { return static_cast<RenderFace2*>(next); }

  int32_t colour = 0;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  std::unique_ptr<GpuBuffer> vertexBuffer;  // 12 bytes a vertex
  std::unique_ptr<GpuBuffer> indexBuffer;   // triangles
};

// All lines of an entity or billboard in one vertex buffer, drawn strip by
// strip (gpuLines of an entity or billboard).
struct RenderLine2 : RenderGpuHolder {
  ~RenderLine2() override;
  RenderLine2* Next() const { return static_cast<RenderLine2*>(next); }
  int32_t StripCount() const { return strips.empty() ? 0 : strips[0]; }
  int32_t StripStart(int32_t i) const { return strips[1 + i]; }
  int32_t StripPoints(int32_t i) const { return strips[1 + StripCount() + i]; }

  int32_t colour = 0;
  // n, then the first vertex of each of the n lines, then the point count of
  // each (2n + 1 values).
  std::vector<int32_t> strips;
  std::unique_ptr<GpuBuffer> vertexBuffer;  // 12 bytes a point
};

// ---- Shared managers ------------------------------------------------------------

// One entity's share of a manager. Pieces lie one after another in the
// manager's vertex and index arrays, in order-number order.
struct RenderMangPiece {
  int32_t vertexCount = 0;    // points, for lines
  int32_t triangleCount = 0;  // 0 for lines
  int32_t edgeCount = 0;      // segments, for lines
  int32_t order = 0;
  uint64_t entityKey = 0;
  uint8_t visible = 1;
};

// The buffers of a mesh manager, and CPU copies of them for picking and the
// area box.
struct RenderMesh3 {
  RenderMesh3() = default;
  RenderMesh3(const RenderMesh3&) = delete;
  RenderMesh3& operator=(const RenderMesh3&) = delete;
  virtual ~RenderMesh3();

  int32_t sheet = 0;
  int32_t layer = 0;
  int32_t colour = 0;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  int32_t edgeCount = 0;
  std::unique_ptr<GpuBuffer> vertexBuffer;
  std::unique_ptr<GpuBuffer> indexBuffer;
  std::vector<float> cpuVertices;    // 6 per vertex, as in the vertex buffer
  std::vector<uint16_t> cpuIndices;  // as in the index buffer
  // Picking's bounding boxes (minimum x, y, z, then maximum x, y, z): the
  // first six values bound the whole manager's triangles, then six per
  // piece in order-number order bound that piece's triangles. Made from the
  // CPU copies on the first pick, which never change afterwards; empty
  // until then.
  mutable std::vector<float> pickBoxes;
  // The pieces' coarse stand-ins (render3d/render_stand_in.h), in the
  // layout of the buffers above (triangles only), and per piece in
  // order-number order the first triangle of its stand-in or -1, and the
  // section width of a slim piece (0 for the others). Empty when no piece
  // has one.
  std::unique_ptr<GpuBuffer> standInVertexBuffer;
  std::unique_ptr<GpuBuffer> standInIndexBuffer;
  std::vector<int32_t> standInFirstTriangles;
  std::vector<float> standInSlimWidths;
  // The culling walk's list of the pieces with triangles
  // (MeshManagerCullPieces), made on first use like the boxes.
  mutable std::vector<int32_t> cullPieces;
};

// The buffers of a line manager (no CPU copy).
struct RenderLine3 {
  RenderLine3() = default;
  RenderLine3(const RenderLine3&) = delete;
  RenderLine3& operator=(const RenderLine3&) = delete;
  virtual ~RenderLine3();

  int32_t sheet = 0;
  int32_t layer = 0;
  int32_t colour = 0;
  int32_t pointCount = 0;
  int32_t segmentCount = 0;
  std::unique_ptr<GpuBuffer> vertexBuffer;
  std::unique_ptr<GpuBuffer> indexBuffer;
};

// Pieces by entity key (owning) and by order number.
using RenderPieceMap = std::map<uint64_t, std::unique_ptr<RenderMangPiece>>;
using RenderPieceOrder = std::map<int32_t, RenderMangPiece*>;

class RenderMeshMang {
 public:
  RenderMeshMang();  // takes the next creation serial
  RenderMeshMang(const RenderMeshMang&) = delete;
  RenderMeshMang& operator=(const RenderMeshMang&) = delete;
  virtual ~RenderMeshMang();  // the RenderMesh3 first, then the pieces

  uint64_t Serial() const { return serial_; }

  RenderPieceMap pieces;
  RenderPieceOrder order;
  std::unique_ptr<RenderMesh3> mesh;

 private:
  uint64_t serial_;
};

class RenderLineMang {
 public:
  RenderLineMang();
  RenderLineMang(const RenderLineMang&) = delete;
  RenderLineMang& operator=(const RenderLineMang&) = delete;
  virtual ~RenderLineMang();

  uint64_t Serial() const { return serial_; }

  RenderPieceMap pieces;
  RenderPieceOrder order;
  std::unique_ptr<RenderLine3> line;

 private:
  uint64_t serial_;
};

// A run of visible pieces of a mesh manager, counted in triangles and edges.
struct DrawMeshMang {
  int32_t triangleStart = 0;
  int32_t triangleCount = 0;
  int32_t edgeStart = 0;
  int32_t edgeCount = 0;
  bool operator==(const DrawMeshMang&) const = default;
};

// A run of visible pieces of a line manager, counted in segments.
struct DrawLineMang {
  int32_t segmentStart = 0;
  int32_t segmentCount = 0;
  bool operator==(const DrawLineMang&) const = default;
};

// Orders managers by creation.
template <typename Manager>
struct ByCreation {
  bool operator()(const Manager* a, const Manager* b) const { return a->Serial() < b->Serial(); }
};

using MeshManagerSet = std::map<RenderMeshMang*, std::unique_ptr<RenderMeshMang>, ByCreation<RenderMeshMang>>;
using MeshDrawRanges = std::map<RenderMeshMang*, std::vector<DrawMeshMang>, ByCreation<RenderMeshMang>>;
using LineManagerSet = std::map<RenderLineMang*, std::unique_ptr<RenderLineMang>, ByCreation<RenderLineMang>>;
using LineDrawRanges = std::map<RenderLineMang*, std::vector<DrawLineMang>, ByCreation<RenderLineMang>>;

// The managers of one drawing (ShadingModel::managers). The sets own the
// managers; the entities' manager lists only point at them.
struct ShadingManagers {
  ShadingManagers() = default;
  ShadingManagers(const ShadingManagers&) = delete;
  ShadingManagers& operator=(const ShadingManagers&) = delete;
  ~ShadingManagers();

  MeshManagerSet meshManagers;
  MeshDrawRanges meshRanges;
  LineManagerSet lineManagers;
  LineDrawRanges lineRanges;

  // Drops the draw ranges, then deletes every manager. The entities' manager
  // lists are the caller's to empty.
  void Clear();
};

// The drawing's managers (made with the model).
ShadingManagers& ManagersOf(ShadingModel& model);

// Adds what the managers hold to the statistics: per mesh manager with a
// non-empty RenderMesh3, the triangles and vertices of its visible pieces;
// per line manager with segments, the segments of its visible pieces.
void CountManagerPieces(const ShadingModel& model, int* meshFaces, int* meshVertices, int* lineVectors);
// Adds what the entity's own buffers (and its billboards') hold: mesh
// groups to mesh faces and vertices, line strips (points - 1 each) to line
// vectors, face groups to text faces and vectors.
void CountEntityGpuBuffers(const RenderEntity& entity, int* meshFaces, int* meshVertices, int* lineVectors,
                           int* textFaces, int* textVectors);
