/*
 * Builds and owns the float records a drawing is shaded from: faces, lines and meshes are made
 * from double-precision points and linked at the head of their entity's or billboard's chains. The
 * Add functions check counts, indices and coordinate range first, so a refused call (0) leaves the
 * chains as they were; -1 means memory ran out. Bundling then moves an entity's meshes and lines,
 * and their ownership, into maps keyed by layer, sheet and colour. Tear-down has a fixed order:
 * managers, then bundles, then entities. All of it hangs on the drawing, where ModelOf creates it
 * on first use.
 */
#include "render3d/shading_model.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "document/database.h"
#include "render3d/gpu_records.h"
#include "render3d/render_property.h"
#include "store/index.h"

// ---- Records ------------------------------------------------------------------

namespace {

// Deletes a chain one record at a time: a record's destructor never follows
// `next`, so a long chain costs no stack.
template <typename Record>
void FreeChain(Record* head) {
  while (head) {
    Record* next = head->next;
    head->next = nullptr;
    delete head;
    head = next;
  }
}

}  // namespace

void FreeRenderChain(RenderFace* head) { FreeChain(head); }
void FreeRenderChain(RenderLine* head) { FreeChain(head); }
void FreeRenderChain(RenderMesh* head) { FreeChain(head); }
void FreeRenderChain(RenderText* head) { FreeChain(head); }
void FreeRenderChain(RenderGpuHolder* head) { FreeChain(head); }
void FreeRenderChain(RenderBillboard* head) { FreeChain(head); }

RenderFace::~RenderFace() = default;
RenderLine::~RenderLine() = default;
RenderMesh::~RenderMesh() = default;
RenderText::~RenderText() = default;
RenderGpuHolder::~RenderGpuHolder() = default;

// A billboard owns the five chains hung under it. Its own `next` is left alone, because FreeChain
// deals with the siblings.
RenderBillboard::~RenderBillboard() {
  FreeRenderChain(gpuLines);
  FreeRenderChain(gpuFaces);
  FreeRenderChain(texts);
  FreeRenderChain(lines);
  FreeRenderChain(faces);
}

// Frees the records still linked here. Bundling unlinks a mesh or line before handing it over, so
// a bundled record is not deleted a second time.
RenderEntity::~RenderEntity() {
  FreeRenderChain(meshes);
  FreeRenderChain(gpuMeshes);
  FreeRenderChain(lines);
  FreeRenderChain(gpuLines);
  FreeRenderChain(texts);
  FreeRenderChain(faces);
  FreeRenderChain(gpuFaces);
  FreeRenderChain(billboards);
  // The manager arrays go with the members; the managers are not ours.
}

// ---- Bundles ------------------------------------------------------------------

bool BundleKey::operator<(const BundleKey& other) const {
  // Sheet weighs most, then layer, then colour, so in key order the bundles of one sheet lie
  // together, and within it those of one layer.
  if (sheet != other.sheet) return sheet < other.sheet;
  if (layer != other.layer) return layer < other.layer;
  return colour < other.colour;
}

// The node owns its record. Bundling makes nodes with a null record first, and deleting null does
// nothing.
BundleUpInoAndMesh::~BundleUpInoAndMesh() { delete mesh; }
BundleUpInoAndLine::~BundleUpInoAndLine() { delete line; }

// ---- The drawing's shading members ------------------------------------------

ShadingModel::ShadingModel(int32_t settingsDataMask)
    : dataMask(settingsDataMask | 0x0F), managers(std::make_unique<ShadingManagers>()) {}

// Goes through ClearRecords so that the tear-down order does not depend on the order in which the
// members are declared.
ShadingModel::~ShadingModel() { ClearRecords(); }

const TessellationSettings& ShadingModel::Tessellation() const {
  // Stands in while no drawing settings are attached. It is static because the caller gets a
  // reference into it.
  static const ShadingSettings kDefaults;
  return (settings ? *settings : kDefaults).division;
}

void ShadingModel::ClearManagers() {
  if (managers) managers->Clear();
  // The entities hold plain pointers to managers they do not own, so these lists must be emptied
  // together with the managers.
  for (auto& entry : entities) {
    entry.second->meshManagers.clear();
    entry.second->lineManagers.clear();
  }
}

uint64_t NextShadingRevision() {
  static uint64_t revision = 0;
  // Counts before answering: the first revision is 1, which leaves 0 free to mean none. The
  // counter is shared by all drawings and is a plain increment, so callers must stay on one
  // thread.
  return ++revision;
}

void ShadingModel::ClearRecords() {
  ClearManagers();
  // Bundled meshes and lines first: the managers that hold them are gone by
  // now, and the entities no longer own them.
  ClearBundleMaps(*this);
  entities.clear();
  EntitiesChanged();
  transparentEntities.clear();
  toolEntities.clear();
  sectionEntities.clear();
  // Starts the tally afresh, so the next conversion does not add to the counts of records that are
  // gone.
  unconverted = UnconvertedTally{};
}

ShadingModel& ModelOf(Database& db) {
  if (ShadingModel* model = FindModel(db)) return *model;
  // The constructor ORs 0x0F into the mask, so the four display bits start set whatever the
  // settings held: a stored 0x10 becomes 0x1F.
  auto model = std::make_shared<ShadingModel>(db.Shading().settings.dataMask);
  db.GetMeasureSize(&model->defaultMeasureSize);
  // Points at the drawing's own settings rather than a copy, so a later change to them is seen
  // through the model.
  model->settings = &db.Shading().settings;
  // Taken before the move below, which empties the local pointer. The object itself stays at the
  // same address, so the reference remains valid.
  ShadingModel& result = *model;
  db.Shading().renderData = std::move(model);
  return result;
}

// Null until ModelOf has run, and again after DropShadingModel. The cast is unchecked, so nothing
// but a ShadingModel may be stored in `renderData`.
ShadingModel* FindModel(const Database& db) { return static_cast<ShadingModel*>(db.Shading().renderData.get()); }

// References obtained from ModelOf must not be used after this. The next ModelOf call builds an
// empty model from the current settings.
void DropShadingModel(Database& db) { db.Shading().renderData.reset(); }

uint64_t ShadingEntityKey(const Index* entity) {
  if (!entity) return 0;
  // Flags go in the high 32 bits, the number in the low 32: flags 5 and number 7 give
  // 0x0000000500000007. The deletion bit is masked out so that deleting or restoring an entity
  // does not change its key.
  return (uint64_t{entity->flags & ~kFlagsDelBit} << 32) | entity->no;
}

// ---- Record makers ------------------------------------------------------------

uint32_t ShadingColour(const ShadingModel& model, uint32_t colour) {
  // 0 means no colour at both tests: a temporary colour beats the record's own, and the entity
  // colour fills in when neither is set.
  if (model.tempColour != 0) return model.tempColour;
  if (colour != 0) return colour;
  return model.entityColour;
}

// NaN and infinity are refused too, since the comparison is false for both.
bool IsFloatRangeValue(double value) { return std::fabs(value) < kRenderFloatLimit; }

bool IsFloatRangePoint(const double point[3]) {
  return IsFloatRangeValue(point[0]) && IsFloatRangeValue(point[1]) && IsFloatRangeValue(point[2]);
}

void CountUnconverted(UnconvertedTally& tally, int32_t kind) {
  // Kind 0 stands for the kind being converted, which the walk over the primitives sets before it
  // calls a converter.
  if (kind == 0) kind = tally.currentKind;
  ++tally.counts[kind];  // a new kind starts at 0, so at 1 after this
}

namespace {

// False (and the current kind counted once) when a point is out of the
// float range.
bool PointsInRange(ShadingModel& model, const double* points, int pointCount) {
  for (int i = 0; i < pointCount; ++i) {
    if (!IsFloatRangePoint(points + 3 * i)) {
      CountUnconverted(model.unconverted, 0);
      return false;
    }
  }
  return true;
}

// With a count of 0 the array is not touched, so it may be null; AddRenderMesh relies on this for
// a mesh without triangles or without edges.
bool IndicesInRange(const int* indices, int count, int vertexCount) {
  for (int i = 0; i < count; ++i)
    if (indices[i] < 0 || indices[i] >= vertexCount) return false;
  return true;
}

// (x, y, z) -> (x, y, -z) as floats.
void StorePoint(const double* in, float* out) {
  out[0] = static_cast<float>(in[0]);
  out[1] = static_cast<float>(in[1]);
  // Supplied normals pass through here like the positions and get the same mirror. Computed
  // normals are derived later, from positions already mirrored.
  out[2] = static_cast<float>(-in[2]);
}

// Smooth normals of vertices of 6 floats (position, normal), for triangles
// of any index type.
template <typename IndexType>
void SmoothNormals(float* vertices, int vertexCount, const IndexType* triangles, int triangleCount) {
  // The normals are summed up in place in floats 3 to 5 of each vertex, so they must start at
  // zero.
  for (int i = 0; i < vertexCount; ++i) vertices[6 * i + 3] = vertices[6 * i + 4] = vertices[6 * i + 5] = 0.0f;
  for (int k = 0; k < triangleCount; ++k) {
    const float* p0 = vertices + 6 * static_cast<int>(triangles[3 * k]);
    const float* p1 = vertices + 6 * static_cast<int>(triangles[3 * k + 1]);
    const float* p2 = vertices + 6 * static_cast<int>(triangles[3 * k + 2]);
    const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    // Taken from p1, not p0; the cross product is the same either way. For (0,0,0), (1,0,0),
    // (0,1,0): u is (1,0,0), v is (-1,1,0) and n is (0,0,1).
    const float v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area, or one whose product overflowed, has no usable direction. Dividing
    // by its length would spread NaN to the neighbouring triangles' vertices.
    if (length == 0.0f || !std::isfinite(length)) continue;
    for (int corner = 0; corner < 3; ++corner) {
      float* normal = vertices + 6 * static_cast<int>(triangles[3 * k + corner]) + 3;
      // Adds the unit normal, so a large triangle weighs no more than a small one at a shared
      // vertex.
      for (int c = 0; c < 3; ++c) normal[c] += n[c] / length;
    }
  }
  for (int i = 0; i < vertexCount; ++i) {
    float* normal = vertices + 6 * i + 3;
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A vertex that only edges use, or whose triangle normals cancel out, keeps a zero normal.
    if (length == 0.0f) continue;
    for (int c = 0; c < 3; ++c) normal[c] /= length;
  }
}

// Links a chain built aside (`head` .. its last record) in front of `*chain`.
void LinkMeshes(RenderMesh*& chain, RenderMesh* head) {
  if (!head) return;
  RenderMesh* last = head;
  while (last->next) last = last->next;
  last->next = chain;
  chain = head;
}

// One record of a mesh too large for one: the source vertices it takes
// (local index -> source index), its triangles and edges in local indices.
struct MeshPiece {
  std::vector<int> sourceVertex;
  std::vector<uint16_t> triangles;
  std::vector<uint16_t> edges;
};

// Splits a mesh whose vertex count (times 2 when double-sided) is above
// what one record holds. `vertices` holds the whole mesh's 6 floats per
// vertex (normals filled). The pieces are built aside and linked only when
// all were made.
int AddSplitMesh(ShadingModel& model, RenderEntity* entity, const std::vector<float>& vertices, int vertexCount,
                 const int* indices, int triangleCount, const int* edges, int edgeCount, uint32_t colour,
                 bool doubleSided) {
  const int sides = doubleSided ? 2 : 1;
  // A double-sided piece stores each of its vertices twice, so it may take only half as many
  // source vertices.
  const int pieceVertices = kMaxRenderMeshVertices / sides;
  std::vector<MeshPiece> pieces;
  // The piece that last took each source vertex, and its local index there.
  std::vector<int> pieceOf(static_cast<size_t>(vertexCount), -1);
  std::vector<int> localOf(static_cast<size_t>(vertexCount), 0);

  // Adds the source vertices `ends` to the last piece, opening a new piece
  // first when they do not all fit; answers their local indices.
  auto place = [&](const int* ends, int count, uint16_t* local) {
    auto missing = [&]() {
      int n = 0;
      for (int i = 0; i < count; ++i) {
        bool repeated = false;
        // A corner repeated within one triangle needs one slot only: ends 4, 4, 7 count as two
        // missing vertices at most.
        for (int j = 0; j < i; ++j) repeated = repeated || ends[j] == ends[i];
        if (!repeated && pieceOf[ends[i]] != static_cast<int>(pieces.size()) - 1) ++n;
      }
      return n;
    };
    // The empty test must come first. Without a piece, missing() would compare against piece -1,
    // which is also the starting value of `pieceOf`, and would find nothing missing.
    if (pieces.empty() || static_cast<int>(pieces.back().sourceVertex.size()) + missing() > pieceVertices)
      pieces.emplace_back();
    const int current = static_cast<int>(pieces.size()) - 1;
    // Fetched after the possible emplace_back, which may move the pieces in memory.
    MeshPiece& piece = pieces.back();
    for (int i = 0; i < count; ++i) {
      const int source = ends[i];
      // A vertex last taken by an earlier piece is added again here, so vertices along a seam are
      // repeated in the pieces that share them.
      if (pieceOf[source] != current) {
        pieceOf[source] = current;
        localOf[source] = static_cast<int>(piece.sourceVertex.size());
        piece.sourceVertex.push_back(source);
      }
      // Fits 16 bits because a piece holds no more than `pieceVertices` vertices.
      local[i] = static_cast<uint16_t>(localOf[source]);
    }
  };

  for (int k = 0; k < triangleCount; ++k) {
    uint16_t local[3];
    place(indices + 3 * k, 3, local);
    pieces.back().triangles.insert(pieces.back().triangles.end(), local, local + 3);
  }
  // An edge whose two ends lie in the same triangle piece goes with it; the
  // others make edge-only pieces after the triangle pieces.
  const int trianglePieces = static_cast<int>(pieces.size());
  for (int k = 0; k < edgeCount; ++k) {
    const int a = edges[2 * k];
    const int b = edges[2 * k + 1];
    // Only the latest piece of a vertex is known. Once an edge-only piece has taken an end, its
    // number is no longer below `trianglePieces`, so later edges at that vertex also go to
    // edge-only pieces.
    if (pieceOf[a] >= 0 && pieceOf[a] == pieceOf[b] && pieceOf[a] < trianglePieces) {
      MeshPiece& piece = pieces[static_cast<size_t>(pieceOf[a])];
      piece.edges.push_back(static_cast<uint16_t>(localOf[a]));
      piece.edges.push_back(static_cast<uint16_t>(localOf[b]));
      continue;
    }
    // Opens the first edge-only piece; place() would otherwise go on filling the last triangle
    // piece.
    if (static_cast<int>(pieces.size()) == trianglePieces) pieces.emplace_back();
    uint16_t local[2];
    place(edges + 2 * k, 2, local);
    pieces.back().edges.insert(pieces.back().edges.end(), local, local + 2);
  }

  // From here on memory is requested only in NewRenderMesh, which answers null instead of
  // throwing, so the chain in `made` cannot be lost to an exception. Earlier failures throw and
  // are caught in AddRenderMesh.
  RenderMesh* made = nullptr;
  for (const MeshPiece& piece : pieces) {
    const int n = static_cast<int>(piece.sourceVertex.size());
    const int t = static_cast<int>(piece.triangles.size() / 3);
    const int e = static_cast<int>(piece.edges.size() / 2);
    // Vertices and triangles are doubled for the second side, edges are not: they refer to the
    // front vertices.
    RenderMesh* mesh = NewRenderMesh(model, colour, n * sides, t * sides, e);
    if (!mesh) {
      FreeRenderChain(made);
      return -1;
    }
    for (int i = 0; i < n; ++i) {
      const float* source = vertices.data() + 6 * piece.sourceVertex[static_cast<size_t>(i)];
      float* front = mesh->vertices.data() + 6 * i;
      for (int c = 0; c < 6; ++c) front[c] = source[c];
      if (doubleSided) {
        // The back copies follow the n front vertices, with the same positions and opposite
        // normals.
        float* back = mesh->vertices.data() + 6 * (n + i);
        for (int c = 0; c < 3; ++c) {
          back[c] = source[c];
          back[c + 3] = -source[c + 3];
        }
      }
    }
    std::copy(piece.triangles.begin(), piece.triangles.end(), mesh->triangles.begin());
    if (doubleSided) {
      // The back triangles run the other way round on the copied vertices: with n = 10, triangle
      // (0, 1, 2) becomes (12, 11, 10).
      for (int k = 0; k < t; ++k) {
        uint16_t* reversed = mesh->triangles.data() + 3 * (t + k);
        reversed[0] = static_cast<uint16_t>(piece.triangles[3 * k + 2] + n);
        reversed[1] = static_cast<uint16_t>(piece.triangles[3 * k + 1] + n);
        reversed[2] = static_cast<uint16_t>(piece.triangles[3 * k] + n);
      }
    }
    std::copy(piece.edges.begin(), piece.edges.end(), mesh->edges.begin());
    mesh->next = made;
    made = mesh;
  }
  LinkMeshes(entity->meshes, made);
  return made ? 1 : 0;
}

}  // namespace

// Adds one face record to the billboard's chain, or to the entity's when `billboard` is null; the
// entity is required in both cases. Answers 1 when made, 0 when the input is refused and -1 when
// memory runs out.
int AddRenderFace(ShadingModel& model, RenderEntity* entity, RenderBillboard* billboard, const double* points,
                  int pointCount, const int* indices, int triangleCount, uint32_t colour) {
  if (!entity || !points || !indices || pointCount < 3 || triangleCount < 1) return 0;
  // Must precede the narrowing to 16 bits below, which would silently wrap a larger index.
  if (pointCount > kMaxRenderMeshVertices || !IndicesInRange(indices, 3 * triangleCount, pointCount)) return 0;
  if (!PointsInRange(model, points, pointCount)) return 0;
  RenderFace* face = nullptr;
  try {
    face = new RenderFace;
    face->vertices.resize(3 * static_cast<size_t>(pointCount));
    face->triangles.resize(3 * static_cast<size_t>(triangleCount));
  } catch (const std::bad_alloc&) {
    // Frees the record when one of its arrays could not be allocated; `face` is still null when
    // the record itself could not be.
    delete face;
    return -1;
  }
  face->colour = ShadingColour(model, colour);
  face->vertexCount = pointCount;
  face->triangleCount = triangleCount;
  for (int i = 0; i < pointCount; ++i) StorePoint(points + 3 * i, face->vertices.data() + 3 * i);
  for (int i = 0; i < 3 * triangleCount; ++i) face->triangles[i] = static_cast<uint16_t>(indices[i]);
  // A reference to the head pointer, so that the assignment below changes the chosen chain itself.
  RenderFace*& chain = billboard ? billboard->faces : entity->faces;
  face->next = chain;
  chain = face;
  return 1;
}

// Makes one record for the whole polyline, under the same rules as AddRenderFace. There is no
// upper limit on the points, since a line record has no 16-bit indices.
int AddRenderLine(ShadingModel& model, RenderEntity* entity, RenderBillboard* billboard, const double* points,
                  int pointCount, uint32_t colour) {
  if (!entity || !points || pointCount < 2) return 0;
  if (!PointsInRange(model, points, pointCount)) return 0;
  RenderLine* line = nullptr;
  try {
    line = new RenderLine;
    line->points.resize(3 * static_cast<size_t>(pointCount));
  } catch (const std::bad_alloc&) {
    delete line;
    return -1;
  }
  line->colour = ShadingColour(model, colour);
  line->pointCount = pointCount;
  for (int i = 0; i < pointCount; ++i) StorePoint(points + 3 * i, line->points.data() + 3 * i);
  RenderLine*& chain = billboard ? billboard->lines : entity->lines;
  line->next = chain;
  chain = line;
  return 1;
}

// Makes a mesh record that is not linked anywhere; the caller owns it and fills the arrays, which
// start as zeros. Null means either unusable counts or no memory, so a caller that wants to tell
// them apart must check the counts first.
RenderMesh* NewRenderMesh(ShadingModel& model, uint32_t colour, int vertexCount, int triangleCount, int edgeCount) {
  if (triangleCount < 0) triangleCount = 0;
  if (edgeCount < 0) edgeCount = 0;
  if (vertexCount < 1 || vertexCount > kMaxRenderMeshVertices || (triangleCount < 1 && edgeCount < 1)) return nullptr;
  RenderMesh* mesh = nullptr;
  try {
    mesh = new RenderMesh;
    mesh->vertices.resize(6 * static_cast<size_t>(vertexCount));
    mesh->triangles.resize(3 * static_cast<size_t>(triangleCount));
    mesh->edges.resize(2 * static_cast<size_t>(edgeCount));
  } catch (const std::bad_alloc&) {
    delete mesh;
    return nullptr;
  }
  mesh->colour = ShadingColour(model, colour);
  mesh->vertexCount = vertexCount;
  mesh->triangleCount = triangleCount;
  mesh->edgeCount = static_cast<uint32_t>(edgeCount);
  return mesh;
}

// Adds a mesh to the entity, as one record or as several when the vertices do not fit one.
// `normals` may be null, and smooth ones are then computed. A bad index or an out-of-range point
// refuses the whole mesh with 0; there is no partial result.
int AddRenderMesh(ShadingModel& model, RenderEntity* entity, const double* points, const double* normals,
                  int vertexCount, const int* indices, int triangleCount, const int* edges, int edgeCount,
                  uint32_t colour, bool doubleSided) {
  // A null array gets a count of 0, so that the checks and loops below do not read it. A mesh of
  // edges alone is allowed.
  if (triangleCount < 0 || !indices) triangleCount = 0;
  if (edgeCount < 0 || !edges) edgeCount = 0;
  if (!entity || !points || vertexCount < 1 || (triangleCount < 1 && edgeCount < 1)) return 0;
  if (!IndicesInRange(indices, 3 * triangleCount, vertexCount) || !IndicesInRange(edges, 2 * edgeCount, vertexCount))
    return 0;
  if (!PointsInRange(model, points, vertexCount)) return 0;

  const int n = vertexCount;
  const int t = triangleCount;
  // Multiplied in 64 bits, because doubling a large vertex count could overflow an int.
  if (static_cast<int64_t>(n) * (doubleSided ? 2 : 1) > kMaxRenderMeshVertices) {
    // Too many vertices for 16-bit indices: positions and normals of the
    // whole mesh first, then whole triangles into records of their own.
    try {
      std::vector<float> vertices(6 * static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        StorePoint(points + 3 * i, vertices.data() + 6 * i);
        if (normals) StorePoint(normals + 3 * i, vertices.data() + 6 * i + 3);
      }
      // Computed over the whole mesh before it is split, so that shading stays smooth across the
      // seams between pieces.
      if (!normals) SmoothNormals(vertices.data(), n, indices, t);
      return AddSplitMesh(model, entity, vertices, n, indices, t, edges, edgeCount, colour, doubleSided);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }

  RenderMesh* mesh = NewRenderMesh(model, colour, doubleSided ? 2 * n : n, doubleSided ? 2 * t : t, edgeCount);
  // The counts were checked above, so null can only mean that memory ran out.
  if (!mesh) return -1;
  for (int i = 0; i < n; ++i) {
    float* front = mesh->vertices.data() + 6 * i;
    StorePoint(points + 3 * i, front);
    if (normals) StorePoint(normals + 3 * i, front + 3);
    if (doubleSided) {
      // Each side needs vertices of its own, because a vertex carries a single normal.
      float* back = mesh->vertices.data() + 6 * (n + i);
      for (int c = 0; c < 3; ++c) {
        back[c] = front[c];
        back[c + 3] = -front[c + 3];
      }
    }
  }
  for (int k = 0; k < 3 * t; ++k) mesh->triangles[k] = static_cast<uint16_t>(indices[k]);
  if (doubleSided) {
    // Reversed as in AddSplitMesh: with n = 4, triangle (0, 1, 2) becomes (6, 5, 4).
    for (int k = 0; k < t; ++k) {
      uint16_t* reversed = mesh->triangles.data() + 3 * (t + k);
      reversed[0] = static_cast<uint16_t>(indices[3 * k + 2] + n);
      reversed[1] = static_cast<uint16_t>(indices[3 * k + 1] + n);
      reversed[2] = static_cast<uint16_t>(indices[3 * k] + n);
    }
  }
  for (int k = 0; k < 2 * edgeCount; ++k) mesh->edges[k] = static_cast<uint16_t>(edges[k]);
  // Must wait until the triangles of both sides are stored. The reversed ones then give the back
  // vertices opposite normals, replacing the zeros copied above.
  if (!normals) ComputeSmoothNormals(mesh);
  mesh->next = entity->meshes;
  entity->meshes = mesh;
  return 1;
}

// Overwrites the normals of a filled record in place, so positions and triangle indices must be
// set before the call.
void ComputeSmoothNormals(RenderMesh* mesh) {
  if (!mesh) return;
  SmoothNormals(mesh->vertices.data(), mesh->vertexCount, mesh->triangles.data(), mesh->triangleCount);
}

// ---- Bundling ---------------------------------------------------------------

namespace {

// Makes room for one more node before the node is made, so that a failed
// allocation leaves the record with the entity (doubling keeps it linear).
template <typename Nodes>
void GrowForOneMore(Nodes& nodes) {
  // Capacity runs 0, 4, 8, 16 and so on.
  if (nodes.size() == nodes.capacity()) nodes.reserve(nodes.empty() ? 4 : 2 * nodes.size());
}

}  // namespace

// Moves the entity's meshes into the drawing's bundles when its flag asks for it, then its lines.
// Answers 1 even when nothing had to move, 0 for a null entity and -1 when memory runs out; what
// was moved by then stays bundled, and the rest stays with the entity.
int BundleEntityMeshes(ShadingModel& model, uint64_t entityKey, RenderEntity* entity) {
  if (!entity) return 0;
  if (entity->meshesToBundle) {
    try {
      while (RenderMesh* mesh = entity->meshes) {
        const BundleKey key{static_cast<int32_t>(entity->layer), entity->sheet, static_cast<int32_t>(mesh->colour)};
        // Creates an empty list for a key seen for the first time. That list stays in the map if
        // an allocation below fails.
        auto& nodes = model.meshBundles[key];
        GrowForOneMore(nodes);  // the push below cannot fail then
        // Made with a null mesh while the entity still owns the record; ownership changes only
        // after the last step that can throw.
        auto node = std::make_unique<BundleUpInoAndMesh>(entityKey, nullptr);
        entity->meshes = mesh->next;
        mesh->next = nullptr;
        node->mesh = mesh;
        nodes.push_back(std::move(node));
      }
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  return BundleEntityLines(model, entityKey, entity);
}

// Does for lines what BundleEntityMeshes does for meshes, with the same order of steps. With the
// flag off the lines stay with the entity and the answer is still 1.
int BundleEntityLines(ShadingModel& model, uint64_t entityKey, RenderEntity* entity) {
  if (!entity) return 0;
  if (!entity->linesToBundle) return 1;
  try {
    while (RenderLine* line = entity->lines) {
      const BundleKey key{static_cast<int32_t>(entity->layer), entity->sheet, static_cast<int32_t>(line->colour)};
      auto& nodes = model.lineBundles[key];
      GrowForOneMore(nodes);
      auto node = std::make_unique<BundleUpInoAndLine>(entityKey, nullptr);
      entity->lines = line->next;
      line->next = nullptr;
      node->line = line;
      nodes.push_back(std::move(node));
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

// Destroying the nodes deletes their meshes and lines, so managers that refer to them must be
// cleared first, as ClearRecords does.
void ClearBundleMaps(ShadingModel& model) {
  if (!model.meshBundles.empty()) model.meshBundles.clear();
  if (!model.lineBundles.empty()) model.lineBundles.clear();
}
