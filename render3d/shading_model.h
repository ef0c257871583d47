#pragma once
// The shading data of a drawing: the render records every shaded entity is
// converted into (32-bit float geometry in the layout the GPU buffers take),
// the per-drawing members that hold them, the record makers every converter
// uses, and the bundling of meshes and lines by sheet, layer and colour.
//
// Common rules of the records:
// - A model point (x, y, z) is stored as the floats (x, y, -z); directions,
//   normals and billboard anchors too.
// - Colours are indices into the render palette; 0 means "no colour".
// - Vertex indices of triangles and edges are 16-bit: a record holds at most
//   kMaxRenderMeshVertices vertices (AddRenderMesh splits larger meshes).
// - Lists are singly linked chains through `next`; new records are linked in
//   at the head, so a chain lists its records newest first. The owner of a
//   chain frees it with FreeRenderChain (iteratively: chains can be long);
//   a record's destructor frees its own arrays and its sub-records, never
//   the records behind it in its chain.
// - Records are not copied.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/shading_flags.h"  // ShadingBuildState
#include "store/value_records.h"     // MeasureSizeRecord

class Database;
struct Index;
class RenderMeshMang;
class RenderLineMang;
struct ShadingManagers;

// Most vertices one mesh or face record holds. Indices run 0..65534: the
// index 0xFFFF is left out, since it is the primitive-restart value of the
// GPU interfaces.
constexpr int kMaxRenderMeshVertices = 65535;

// The largest 32-bit float; a coordinate whose magnitude is not below it
// does not convert.
constexpr double kRenderFloatLimit = 3.4028234663852886e38;

// ---- Records ------------------------------------------------------------------

// Flat unlit triangles (the arrowhead discs of dimensions).
struct RenderFace {
  RenderFace() = default;
  RenderFace(const RenderFace&) = delete;
  RenderFace& operator=(const RenderFace&) = delete;
  virtual ~RenderFace();

  uint32_t colour = 0;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  std::vector<float> vertices;      // 3 per vertex: x, y, -z
  std::vector<uint16_t> triangles;  // 3 per triangle
  RenderFace* next = nullptr;
};

// One open polyline, drawn as a line strip (at least 2 points).
struct RenderLine {
  RenderLine() = default;
  RenderLine(const RenderLine&) = delete;
  RenderLine& operator=(const RenderLine&) = delete;
  virtual ~RenderLine();

  uint32_t colour = 0;
  int32_t pointCount = 0;
  std::vector<float> points;  // 3 per point: x, y, -z
  RenderLine* next = nullptr;
};

// Lit triangles with a normal per vertex, plus edge lines between vertices.
// The triangle count may be 0 (an edge-only mesh), so may the edge count.
struct RenderMesh {
  RenderMesh() = default;
  RenderMesh(const RenderMesh&) = delete;
  RenderMesh& operator=(const RenderMesh&) = delete;
  virtual ~RenderMesh();

  uint32_t colour = 0;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  uint32_t edgeCount = 0;
  std::vector<float> vertices;      // 6 per vertex: x, y, -z, nx, ny, -nz
  std::vector<uint16_t> triangles;  // 3 per triangle (empty without triangles)
  std::vector<uint16_t> edges;      // 2 per edge (empty without edges)
  RenderMesh* next = nullptr;
};

// One character, drawn with a TrueType face by the renderer. A new one has
// colour 0, empty strings, all numbers 0.
struct RenderText {
  RenderText() = default;
  RenderText(const RenderText&) = delete;
  RenderText& operator=(const RenderText&) = delete;
  virtual ~RenderText();

  uint32_t colour = 0;
  uint32_t weight = 0;       // 400, or 700 for bold
  uint8_t italic = 0;        // 1 when the text has a slant angle
  std::string face;          // font face name, a leading '@' for vertical writing
  std::string text;          // the character, Shift-JIS
  float position[3] = {};    // lower-left corner of the cell (x, y, -z)
  float xDirection[3] = {};  // unit writing direction (x, y, -z)
  float yDirection[3] = {};  // unit up direction (x, y, -z)
  double width = 0;          // character width in model units
  double height = 0;         // character height in model units
  RenderText* next = nullptr;
};

// What the GPU layer keeps per entity or billboard (its vertex and index
// buffers). The CPU side only owns the chain and frees it.
struct RenderGpuHolder {
  RenderGpuHolder() = default;
  RenderGpuHolder(const RenderGpuHolder&) = delete;
  RenderGpuHolder& operator=(const RenderGpuHolder&) = delete;
  virtual ~RenderGpuHolder();

  RenderGpuHolder* next = nullptr;
};

// Lines, faces and texts drawn in a plane that always faces the viewer,
// placed at an anchor. Its geometry is in the billboard's own plane: x to
// the right, y up, origin at the anchor, z 0. A new one is all zero.
struct RenderBillboard {
  RenderBillboard() = default;
  RenderBillboard(const RenderBillboard&) = delete;
  RenderBillboard& operator=(const RenderBillboard&) = delete;
  virtual ~RenderBillboard();  // frees the texts, lines, faces and GPU holders

  float anchor[3] = {};  // model point (x, y, -z)
  RenderGpuHolder* gpuLines = nullptr;
  RenderGpuHolder* gpuFaces = nullptr;
  RenderText* texts = nullptr;
  RenderBillboard* next = nullptr;
  RenderLine* lines = nullptr;
  RenderFace* faces = nullptr;
};

// All shading data of one drawing entity.
struct RenderEntity {
  RenderEntity() = default;
  RenderEntity(const RenderEntity&) = delete;
  RenderEntity& operator=(const RenderEntity&) = delete;
  // Frees the meshes, the GPU mesh holders, the lines, the GPU line holders,
  // the texts, the faces, the GPU face holders, the billboards, then the two
  // manager arrays (not the managers).
  virtual ~RenderEntity();

  uint32_t layer = 0;  // 1..1549
  int32_t sheet = 0;   // the entity's sheet (16 bits, sign-extended)
  RenderGpuHolder* gpuMeshes = nullptr;
  RenderGpuHolder* gpuLines = nullptr;
  RenderGpuHolder* gpuFaces = nullptr;
  RenderText* texts = nullptr;  // texts outside billboards
  RenderBillboard* billboards = nullptr;
  RenderMesh* meshes = nullptr;               // empty after bundling
  RenderLine* lines = nullptr;                // empty after bundling
  RenderFace* faces = nullptr;                // faces outside billboards
  std::vector<RenderMeshMang*> meshManagers;  // the managers holding the bundled meshes (not owned)
  uint8_t meshesToBundle = 0;                 // 1: the meshes go (or went) to the mesh bundle map
  std::vector<RenderLineMang*> lineManagers;  // the managers holding the bundled lines (not owned)
  uint8_t linesToBundle = 0;                  // 1: the lines go (or went) to the line bundle map
};

// Frees a whole chain (null: nothing), record by record.
void FreeRenderChain(RenderFace* head);
void FreeRenderChain(RenderLine* head);
void FreeRenderChain(RenderMesh* head);
void FreeRenderChain(RenderText* head);
void FreeRenderChain(RenderGpuHolder* head);
void FreeRenderChain(RenderBillboard* head);

// ---- Bundles ------------------------------------------------------------------

// The group a bundled mesh or line belongs to. Ordered by sheet, then layer,
// then colour, each compared as a signed integer.
struct BundleKey {
  int32_t layer = 0;
  int32_t sheet = 0;
  int32_t colour = 0;
  bool operator<(const BundleKey& other) const;
  bool operator==(const BundleKey& other) const = default;
};

// One bundled mesh and the key of the entity it came from; owns the mesh.
struct BundleUpInoAndMesh {
  BundleUpInoAndMesh(uint64_t key, RenderMesh* m) : entityKey(key), mesh(m) {}
  BundleUpInoAndMesh(const BundleUpInoAndMesh&) = delete;
  BundleUpInoAndMesh& operator=(const BundleUpInoAndMesh&) = delete;
  virtual ~BundleUpInoAndMesh();  // deletes the mesh

  uint64_t entityKey;
  RenderMesh* mesh;
};

// One bundled line and the key of the entity it came from; owns the line.
struct BundleUpInoAndLine {
  BundleUpInoAndLine(uint64_t key, RenderLine* l) : entityKey(key), line(l) {}
  BundleUpInoAndLine(const BundleUpInoAndLine&) = delete;
  BundleUpInoAndLine& operator=(const BundleUpInoAndLine&) = delete;
  virtual ~BundleUpInoAndLine();  // deletes the line

  uint64_t entityKey;
  RenderLine* line;
};

// Within a key the nodes are in the order their entities were bundled, and
// within one entity in the order of its chain (newest first).
using MeshBundleMap = std::map<BundleKey, std::vector<std::unique_ptr<BundleUpInoAndMesh>>>;
using LineBundleMap = std::map<BundleKey, std::vector<std::unique_ptr<BundleUpInoAndLine>>>;

// ---- The drawing's shading members ------------------------------------------

// Primitives whose conversion failed: the kind the dispatcher is converting
// and a count per primitive (subrecord) kind.
struct UnconvertedTally {
  int32_t currentKind = 0;
  std::map<int32_t, int32_t> counts;
};

// Data-mask bits (a set bit hides).
constexpr int32_t kDataMaskLines = 0x01;       // line-type primitives
constexpr int32_t kDataMaskDimensions = 0x02;  // dimensions and their texts
constexpr int32_t kDataMaskTexts2D = 0x04;     // texts of orientations 0 and 1
constexpr int32_t kDataMaskTexts3D = 0x08;     // texts of orientation 2

// A new value every call (process-wide; UI thread only).
uint64_t NextShadingRevision();

// The renderer's data of one drawing (one per Database: ModelOf).
class ShadingModel {
 public:
  // A new model: the drawing's data mask setting with bits 0-3 set, no
  // data.
  explicit ShadingModel(int32_t settingsDataMask = 0);
  ShadingModel(const ShadingModel&) = delete;
  ShadingModel& operator=(const ShadingModel&) = delete;
  ~ShadingModel();

  // Display omission bits (kDataMask...; 0x10 and 0x20 are the figure-group
  // filter's).
  int32_t dataMask = 0;
  // The shading settings of the drawing the model belongs to (ModelOf sets
  // them; null: the defaults). The converters divide curves with their
  // division.
  const ShadingSettings* settings = nullptr;
  const TessellationSettings& Tessellation() const;
  // Used for an entity without a `measuresize` subrecord; its first value is
  // the arrow size. ModelOf starts it as the drawing's dimension settings.
  MeasureSizeRecord defaultMeasureSize = {};
  // The figure-group filter's answer for the entity being converted: 1 show
  // everything, -1 hide the four data-mask categories, else use the data
  // mask; 0 outside a build.
  int32_t entityOverride = 0;
  // The entity's `tempcolor` (its second value) and `color` (its first
  // value), 0 when it has none; see ShadingColour.
  uint32_t tempColour = 0;
  uint32_t entityColour = 0;
  UnconvertedTally unconverted;
  // One entry per converted drawing entity, by entity key (ShadingEntityKey).
  std::map<uint64_t, std::unique_ptr<RenderEntity>> entities;
  // A value no model had before, renewed (EntitiesChanged) whenever an
  // entity enters or leaves `entities`: what a 3D window keeps of the map
  // from frame to frame is checked against it.
  uint64_t entitiesRevision = NextShadingRevision();
  void EntitiesChanged() { entitiesRevision = NextShadingRevision(); }
  // Temporary shading, kept per entity (not bundled): the transparent faces
  // of the clipping planes, the figures of tools (datum axes), the datum
  // axes at the 2D application's base point.
  std::vector<std::unique_ptr<RenderEntity>> transparentEntities;
  std::vector<std::unique_ptr<RenderEntity>> toolEntities;
  std::vector<std::unique_ptr<RenderEntity>> sectionEntities;
  MeshBundleMap meshBundles;
  LineBundleMap lineBundles;
  // The shared GPU buffer managers and their draw ranges
  // (render3d/gpu_records.h); never null.
  std::unique_ptr<ShadingManagers> managers;

  // Frees every record (managers, entities, the three lists, both bundle
  // maps) and empties the tally; the masks and settings stay.
  void ClearRecords();
  // Deletes every manager and draw range and empties the entities' manager
  // lists.
  void ClearManagers();
};

// The drawing's model, made on first use (kept in its ShadingData's
// renderData; freed with the drawing).
ShadingModel& ModelOf(Database& db);
// The drawing's model, or null when it has none yet.
ShadingModel* FindModel(const Database& db);
// Frees the drawing's model and all its records (the next ModelOf makes a
// new one). No reference to the old model may be held across this.
void DropShadingModel(Database& db);

// The key of an entity in the entity map and the bundles: the record's
// number word and flags word (mode, mode number, high number bits) with the
// deleted bit clear. 0 for null.
uint64_t ShadingEntityKey(const Index* entity);

// ---- Record makers ------------------------------------------------------------
//
// Points come in as doubles, three per point. The makers answer 1 when a
// record was made and linked, 0 when nothing was made, -1 when memory ran
// out (nothing is left half made). A point outside the float range
// (IsFloatRangePoint) counts the tally's current kind once and makes
// nothing. Colours follow ShadingColour.

// The colour rule: the temporary colour if non-zero, else `colour` if
// non-zero, else the entity colour (which may be 0).
uint32_t ShadingColour(const ShadingModel& model, uint32_t colour);

// Flat triangles (`indices`: 3 per triangle, into the points), linked to the
// billboard's faces, or to the entity's faces when `billboard` is null.
// Nothing for a null entity, fewer than 3 points, no triangle, more than
// kMaxRenderMeshVertices points or an index outside the points.
int AddRenderFace(ShadingModel& model, RenderEntity* entity, RenderBillboard* billboard, const double* points,
                  int pointCount, const int* indices, int triangleCount, uint32_t colour);

// An open polyline, linked to the billboard's lines, or to the entity's
// lines when `billboard` is null. Nothing for a null entity or fewer than 2
// points.
int AddRenderLine(ShadingModel& model, RenderEntity* entity, RenderBillboard* billboard, const double* points,
                  int pointCount, uint32_t colour);

// An empty mesh (all vertices, normals and indices 0) with its arrays sized
// and its colour by the colour rule; not linked. Negative triangle or edge
// counts are taken as 0. Null when the vertex count is below 1, when there
// are neither triangles nor edges, when the vertex count is above
// kMaxRenderMeshVertices (larger meshes go through AddRenderMesh, which
// splits them), or when memory ran out.
RenderMesh* NewRenderMesh(ShadingModel& model, uint32_t colour, int vertexCount, int triangleCount, int edgeCount);

// A lit mesh linked to the entity's meshes (never to a billboard).
// `normals` (3 per vertex) may be null: smooth normals are then computed
// from the triangles (zero for vertices of no proper triangle). `indices`
// holds 3 per triangle, `edges` 2 per edge (may be null without edges).
// Double-sided: the vertices come twice, the second set with reversed
// normals, and every triangle comes again reversed on the second set.
// Nothing for a null entity, a vertex count below 1, neither triangles nor
// edges, or an index outside the vertices.
// A mesh with more vertices than one record holds (double-sided ones count
// twice) is split into several records of whole triangles, each with its
// own indices; an edge goes with the triangles holding both its ends, or
// into an edge-only record. The normals are then computed over the whole
// mesh, so the shading is smooth across the seams.
int AddRenderMesh(ShadingModel& model, RenderEntity* entity, const double* points, const double* normals,
                  int vertexCount, const int* indices, int triangleCount, const int* edges, int edgeCount,
                  uint32_t colour, bool doubleSided);

// Fills the normals of a mesh from its triangles, on the stored floats: the
// unit normal of each proper triangle ((p1 - p0) x (p2 - p1)) is added to its
// three vertices, then every non-zero sum is normalised. Null: nothing.
void ComputeSmoothNormals(RenderMesh* mesh);

// True when each coordinate's (the value's) magnitude is below
// kRenderFloatLimit (a NaN is out of range).
bool IsFloatRangePoint(const double point[3]);
bool IsFloatRangeValue(double value);

// Adds one to the count of `kind`, or of the tally's current kind when
// `kind` is 0.
void CountUnconverted(UnconvertedTally& tally, int32_t kind);

// ---- Bundling ---------------------------------------------------------------

// When the entity's meshesToBundle is set, moves each of its meshes into a
// node (entityKey, mesh) appended to the array of the key (entity layer,
// entity sheet, mesh colour) and empties its mesh chain; then
// BundleEntityLines. Answers 1, or -1 when memory ran out (the meshes not
// yet moved stay with the entity). Null entity: 0.
int BundleEntityMeshes(ShadingModel& model, uint64_t entityKey, RenderEntity* entity);
// The same for the lines, when linesToBundle is set.
int BundleEntityLines(ShadingModel& model, uint64_t entityKey, RenderEntity* entity);

// Frees every node (and so its mesh or line) and every array of both bundle
// maps.
void ClearBundleMaps(ShadingModel& model);
