/*
 * Turns chains of CPU geometry records into GPU vertex and index buffers, either for one entity or
 * billboard at a time or merged across entities into shared managers. The buffers made here go
 * through one staging path. For the shared kind, bundles keyed by sheet, layer and colour are
 * walked into managers; each is uploaded, registered with the model and given one draw range over
 * all it holds. Hiding an entity leaves the buffers alone and recomputes the draw ranges from the
 * pieces still visible. That works only while records, pieces and buffer contents keep the same
 * order.
 */
#include "render3d/gpu_managers.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "render3d/gpu.h"
#include "render3d/gpu_records.h"
#include "render3d/render_stand_in.h"
#include "render3d/shading_model.h"

namespace {

// Six floats per vertex; CreateMeshManagerBuffers sizes its float array by the same six, so the
// two have to change together.
constexpr uint32_t kMeshVertexBytes = 24;
// Face vertices and line points are copied raw at this stride, so the records must store them
// packed.
constexpr uint32_t kPointBytes = 12;

}  // namespace

// ---- Staged upload ----------------------------------------------------------------

int32_t CreateStagedBuffer(GpuDevice& device, GpuContext& context, uint32_t bindFlags, uint32_t byteWidth,
                           const std::function<void(uint8_t*)>& fill, std::unique_ptr<GpuBuffer>* buffer) {
  // Cleared first, so that the caller never keeps an old buffer after a failure.
  buffer->reset();
  // An empty geometry set is an error here, not an empty buffer. Callers therefore fail for a
  // group whose vertex or index total is zero.
  if (byteWidth == 0) return kGpuInvalidArg;
  GpuBufferDesc desc;
  desc.byteWidth = byteWidth;
  desc.usage = GpuUsage::kStaging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = kGpuCpuWrite;
  std::unique_ptr<GpuBuffer> staging;
  int32_t hr = device.CreateBuffer(desc, nullptr, &staging);
  if (!GpuSucceeded(hr)) return hr;
  if (!staging) return kGpuFail;
  void* data = nullptr;
  hr = context.Map(staging.get(), GpuMapMode::kWrite, &data);
  // A call that reports success but hands back no pointer is turned into kGpuFail, so callers need
  // to test only the result code.
  if (!GpuSucceeded(hr) || !data) return GpuSucceeded(hr) ? kGpuFail : hr;
  fill(static_cast<uint8_t*>(data));
  // Starts from the staging description to keep the byte width, then changes what differs: usage,
  // bind flags and CPU access.
  GpuBufferDesc final = staging->Desc();
  final.usage = GpuUsage::kImmutable;
  final.bindFlags = bindFlags;
  final.cpuAccessFlags = 0;
  // The final buffer takes its contents straight from the mapped staging memory, so Unmap has to
  // wait until this call has returned.
  hr = device.CreateBuffer(final, data, buffer);
  context.Unmap(staging.get());
  if (GpuSucceeded(hr) && !*buffer) hr = kGpuFail;
  if (!GpuSucceeded(hr)) buffer->reset();
  return hr;
}

// ---- Buffers of one entity ----------------------------------------------------------

namespace {

// Without a device or context the per-entity functions leave the CPU records in place and answer
// true, while the manager functions answer false.
bool HasGpu(GpuDevice* device, GpuContext* context) { return device && context; }

// Copies a record's 16-bit indices, each raised by `offset`.
uint8_t* PutIndices(uint8_t* out, const uint16_t* indices, size_t count, int32_t offset) {
  for (size_t i = 0; i < count; ++i) {
    // The sum is cut to 16 bits: index 5 with offset 100 gives 105, but anything past 65535 would
    // wrap. The vertex limits on groups and managers bound the offset.
    const auto value = static_cast<uint16_t>(indices[i] + offset);
    // Copied bytewise because `out` is a plain byte pointer with no promised alignment.
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
  }
  return out;
}

// Consecutive records of one colour, ending after the record that takes the
// vertex total above the group limit.
template <typename Record>
Record* GroupEnd(Record* first, int32_t* vertices, int32_t* triangles) {
  *vertices = 0;
  *triangles = 0;
  // The first record is taken before any test, so a group is never empty and the callers' loops
  // always advance, even when one record alone exceeds the limit.
  Record* r = first;
  do {
    *vertices += r->vertexCount;
    *triangles += r->triangleCount;
    // The limit is tested after adding. A total exactly at the limit still lets the next record of
    // the same colour in.
    r = r->next;
  } while (r && r->colour == first->colour && *vertices <= kEntityGroupVertexLimit);
  return r;
}

// The face groups of an entity or billboard (both hold `faces` and
// `gpuFaces`).
template <typename Owner>
bool CreateOwnerFaceBuffers(GpuDevice* device, GpuContext* context, Owner& owner) {
  // Nothing to do counts as success.
  if (!owner.faces || !HasGpu(device, context)) return true;
  for (RenderFace* first = owner.faces; first;) {
    int32_t vertices = 0;
    int32_t triangles = 0;
    RenderFace* end = GroupEnd(first, &vertices, &triangles);
    auto group = std::make_unique<RenderFace2>();
    group->colour = static_cast<int32_t>(first->colour);
    group->vertexCount = vertices;
    group->triangleCount = triangles;
    int32_t hr = CreateStagedBuffer(
        *device, *context, kGpuBindVertexBuffer, vertices * kPointBytes,
        [&](uint8_t* out) {
          // Walks the same records in the same order as the index fill below; the offsets there
          // depend on it.
          for (RenderFace* f = first; f != end; f = f->next) {
            const size_t bytes = size_t{kPointBytes} * f->vertexCount;
            std::memcpy(out, f->vertices.data(), bytes);
            out += bytes;
          }
        },
        &group->vertexBuffer);
    if (!GpuSucceeded(hr)) return false;
    // Three 16-bit indices make 6 bytes per triangle.
    hr = CreateStagedBuffer(
        *device, *context, kGpuBindIndexBuffer, triangles * 6,
        [&](uint8_t* out) {
          int32_t offset = 0;
          for (RenderFace* f = first; f != end; f = f->next) {
            // Each record's indices count from its own first vertex. With records of 4 and 3
            // vertices, the second one's indices 0, 1, 2 become 4, 5, 6.
            out = PutIndices(out, f->triangles.data(), size_t{3} * f->triangleCount, offset);
            offset += f->vertexCount;
          }
        },
        &group->indexBuffer);
    if (!GpuSucceeded(hr)) return false;
    // Groups are pushed at the head, so the GPU chain runs in the reverse order of the records.
    // The chain holds raw pointers and takes over ownership by release().
    group->next = owner.gpuFaces;
    owner.gpuFaces = group.release();
    first = end;
  }
  // The CPU records go only after every group has its buffers; a failure above returns with them
  // still in place.
  FreeRenderChain(owner.faces);
  owner.faces = nullptr;
  return true;
}

template <typename Owner>
bool CreateOwnerLineBuffers(GpuDevice* device, GpuContext* context, Owner& owner) {
  // Unlike faces, all lines go into a single group, whatever their number, and that group takes
  // its colour from the first line.
  if (!owner.lines || !HasGpu(device, context)) return true;
  auto strips = std::make_unique<RenderLine2>();
  strips->colour = static_cast<int32_t>(owner.lines->colour);
  int32_t count = 0;
  int32_t points = 0;
  for (const RenderLine* l = owner.lines; l; l = l->next) {
    ++count;
    points += l->pointCount;
  }
  // Layout: the strip count, then every start point, then every point count. Two lines of 3 and 5
  // points give {2, 0, 3, 3, 5}.
  strips->strips.assign(size_t{2} * count + 1, 0);
  strips->strips[0] = count;
  int32_t i = 0;
  int32_t start = 0;
  for (const RenderLine* l = owner.lines; l; l = l->next, ++i) {
    strips->strips[1 + i] = start;
    strips->strips[1 + count + i] = l->pointCount;
    start += l->pointCount;
  }
  // The points lie end to end in chain order, which is what the start values above assume. There
  // is no index buffer, as each strip is a run of consecutive points.
  const int32_t hr = CreateStagedBuffer(
      *device, *context, kGpuBindVertexBuffer, points * kPointBytes,
      [&](uint8_t* out) {
        for (const RenderLine* l = owner.lines; l; l = l->next) {
          const size_t bytes = size_t{kPointBytes} * l->pointCount;
          std::memcpy(out, l->points.data(), bytes);
          out += bytes;
        }
      },
      &strips->vertexBuffer);
  if (!GpuSucceeded(hr)) return false;
  strips->next = owner.gpuLines;
  owner.gpuLines = strips.release();
  FreeRenderChain(owner.lines);
  owner.lines = nullptr;
  return true;
}

// Fills a mesh index buffer: every triangle of the meshes, then every edge,
// each index raised by the vertices of the meshes before it.
template <typename Iterate>
void PutMeshIndices(uint8_t* out, const Iterate& forEachMesh) {
  // `forEachMesh` is run twice and must visit the meshes both times in the order in which their
  // vertices were copied.
  int32_t offset = 0;
  forEachMesh([&](const RenderMesh& m) {
    out = PutIndices(out, m.triangles.data(), size_t{3} * m.triangleCount, offset);
    offset += m.vertexCount;
  });
  // Edges refer to the same vertices as the triangles, so the offset starts over while `out`
  // carries on behind the triangle indices.
  offset = 0;
  forEachMesh([&](const RenderMesh& m) {
    out = PutIndices(out, m.edges.data(), size_t{2} * m.edgeCount, offset);
    offset += m.vertexCount;
  });
}

}  // namespace

// Builds one vertex and one index buffer per colour group and frees the CPU meshes once all groups
// are done. The index buffer serves both triangles and edges.
bool CreateMeshBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity) {
  if (!entity.meshes || !HasGpu(device, context)) return true;
  for (RenderMesh* first = entity.meshes; first;) {
    int32_t vertices = 0;
    int32_t triangles = 0;
    RenderMesh* end = GroupEnd(first, &vertices, &triangles);
    int32_t edges = 0;
    // GroupEnd totals only vertices and triangles, so the edges are counted separately over the
    // same records.
    for (RenderMesh* m = first; m != end; m = m->next) edges += static_cast<int32_t>(m->edgeCount);
    auto group = std::make_unique<RenderMesh2>();
    group->colour = static_cast<int32_t>(first->colour);
    group->vertexCount = vertices;
    group->triangleCount = triangles;
    group->edgeCount = edges;
    const auto forEachMesh = [&](const auto& visit) {
      for (RenderMesh* m = first; m != end; m = m->next) visit(*m);
    };
    int32_t hr = CreateStagedBuffer(
        *device, *context, kGpuBindVertexBuffer, vertices * kMeshVertexBytes,
        [&](uint8_t* out) {
          forEachMesh([&](const RenderMesh& m) {
            const size_t bytes = size_t{kMeshVertexBytes} * m.vertexCount;
            std::memcpy(out, m.vertices.data(), bytes);
            out += bytes;
          });
        },
        &group->vertexBuffer);
    if (!GpuSucceeded(hr)) return false;
    // 6 bytes per triangle and 4 per edge. With 2 triangles and 5 edges that is 12 + 20 = 32
    // bytes, and the edges begin at byte 12.
    hr = CreateStagedBuffer(
        *device, *context, kGpuBindIndexBuffer, triangles * 6 + edges * 4,
        [&](uint8_t* out) { PutMeshIndices(out, forEachMesh); }, &group->indexBuffer);
    if (!GpuSucceeded(hr)) return false;
    group->next = entity.gpuMeshes;
    entity.gpuMeshes = group.release();
    first = end;
  }
  FreeRenderChain(entity.meshes);
  entity.meshes = nullptr;
  return true;
}

bool CreateFaceBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity) {
  return CreateOwnerFaceBuffers(device, context, entity);
}

bool CreateFaceBuffers(GpuDevice* device, GpuContext* context, RenderBillboard& billboard) {
  return CreateOwnerFaceBuffers(device, context, billboard);
}

bool CreateLineBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity) {
  return CreateOwnerLineBuffers(device, context, entity);
}

bool CreateLineBuffers(GpuDevice* device, GpuContext* context, RenderBillboard& billboard) {
  return CreateOwnerLineBuffers(device, context, billboard);
}

// Meshes and lines flagged for bundling are passed over and keep their CPU records; faces and
// everything on billboards are built here regardless of those flags.
bool CreateEntityGpuBuffers(GpuDevice* device, GpuContext* context, RenderEntity& entity) {
  bool ok = true;
  if (!entity.meshesToBundle && entity.meshes) ok = CreateMeshBuffers(device, context, entity);
  // The call stands left of `&& ok` so that it still runs after an earlier failure. One failed
  // kind doesn't stop the others, but the answer stays false.
  if (!entity.linesToBundle && entity.lines) ok = CreateLineBuffers(device, context, entity) && ok;
  if (entity.faces) ok = CreateFaceBuffers(device, context, entity) && ok;
  for (RenderBillboard* b = entity.billboards; b; b = b->next) {
    if (b->lines) ok = CreateLineBuffers(device, context, *b) && ok;
    if (b->faces) ok = CreateFaceBuffers(device, context, *b) && ok;
  }
  return ok;
}

// ---- Shared managers -------------------------------------------------------------

bool CreateMeshManagerBuffers(GpuDevice* device, GpuContext* context, RenderMesh3& group,
                              const std::vector<const RenderMesh*>& meshes) {
  // `group` must already hold the totals of exactly these meshes: they size the arrays below, and
  // the copies don't check against them.
  if (meshes.empty() || !HasGpu(device, context)) return false;
  // The buffers are filled from the CPU copies picking keeps.
  std::vector<float> vertices(size_t{6} * group.vertexCount);
  std::vector<uint16_t> indices(size_t{3} * group.triangleCount + size_t{2} * group.edgeCount);
  {
    size_t at = 0;
    for (const RenderMesh* m : meshes) {
      const size_t count = size_t{6} * m->vertexCount;
      std::memcpy(vertices.data() + at, m->vertices.data(), count * sizeof(float));
      at += count;
    }
    // The same order as in the per-entity buffers, all triangles and then all edges, so the edge
    // indices start at 3 * triangleCount.
    PutMeshIndices(reinterpret_cast<uint8_t*>(indices.data()), [&](const auto& visit) {
      for (const RenderMesh* m : meshes) visit(*m);
    });
  }
  const auto vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(float));
  const auto indexBytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
  int32_t hr = CreateStagedBuffer(
      *device, *context, kGpuBindVertexBuffer, vertexBytes,
      [&](uint8_t* out) { std::memcpy(out, vertices.data(), vertexBytes); }, &group.vertexBuffer);
  if (!GpuSucceeded(hr)) return false;
  hr = CreateStagedBuffer(
      *device, *context, kGpuBindIndexBuffer, indexBytes,
      [&](uint8_t* out) { std::memcpy(out, indices.data(), indexBytes); }, &group.indexBuffer);
  // A group ends up with both buffers or with neither.
  if (!GpuSucceeded(hr)) {
    group.vertexBuffer.reset();
    return false;
  }
  // CPU copies that are already there are kept. The arrays move only now, since the upload
  // callbacks above read from them.
  if (group.cpuVertices.empty() && group.cpuIndices.empty()) {
    group.cpuVertices = std::move(vertices);
    group.cpuIndices = std::move(indices);
  }
  return true;
}

bool CreateLineManagerBuffers(GpuDevice* device, GpuContext* context, RenderLine3& group,
                              const std::vector<const RenderLine*>& lines) {
  // The points are stored once and joined through index pairs, so that many lines can be drawn as
  // one list of segments.
  if (lines.empty() || !HasGpu(device, context)) return false;
  int32_t hr = CreateStagedBuffer(
      *device, *context, kGpuBindVertexBuffer, group.pointCount * kPointBytes,
      [&](uint8_t* out) {
        for (const RenderLine* l : lines) {
          const size_t bytes = size_t{kPointBytes} * l->pointCount;
          std::memcpy(out, l->points.data(), bytes);
          out += bytes;
        }
      },
      &group.vertexBuffer);
  if (!GpuSucceeded(hr)) return false;
  // Two 16-bit indices per segment. Lines of 3 and 2 points give the pairs 0-1, 1-2 and 3-4: 3
  // segments, 12 bytes, with no pair joining the two lines.
  hr = CreateStagedBuffer(
      *device, *context, kGpuBindIndexBuffer, group.segmentCount * 4,
      [&](uint8_t* out) {
        int32_t start = 0;
        for (const RenderLine* l : lines) {
          // Written as `i + 1 <` so that a line of one point, or of none, adds no pair. This
          // matches the segment count from CountsOf.
          for (int32_t i = 0; i + 1 < l->pointCount; ++i) {
            const uint16_t pair[2] = {static_cast<uint16_t>(start + i), static_cast<uint16_t>(start + i + 1)};
            std::memcpy(out, pair, sizeof pair);
            out += sizeof pair;
          }
          start += l->pointCount;
        }
      },
      &group.indexBuffer);
  if (!GpuSucceeded(hr)) {
    group.vertexBuffer.reset();
    return false;
  }
  return true;
}

namespace {

// The entity manager list of either kind.
std::vector<RenderMeshMang*>& EntityList(RenderEntity& e, RenderMeshMang*) { return e.meshManagers; }
// The second parameter is never read; its type alone picks the overload, so HidePieces can pass a
// null pointer.
std::vector<RenderLineMang*>& EntityList(RenderEntity& e, RenderLineMang*) { return e.lineManagers; }

template <typename Manager>
void ListWithEntities(ShadingModel& model, Manager* manager) {
  // Pieces are keyed by entity, so an entity gets this manager once however many records it gave.
  // Keys the model doesn't know are skipped.
  for (const auto& entry : manager->pieces) {
    const auto found = model.entities.find(entry.first);
    if (found != model.entities.end()) EntityList(*found->second, manager).push_back(manager);
  }
}

}  // namespace

bool RegisterMeshManager(GpuDevice* device, GpuContext* context, ShadingModel& model,
                         std::unique_ptr<RenderMeshMang>& manager, const std::vector<const RenderMesh*>& meshes) {
  // On any failure the caller still owns the manager and the model hasn't been touched, so the
  // caller may simply drop it.
  if (!manager || !manager->mesh) return false;
  RenderMesh3& group = *manager->mesh;
  if (!CreateMeshManagerBuffers(device, context, group, meshes)) return false;
  ShadingManagers& managers = ManagersOf(model);
  // Taken before the move below. The raw pointer is the key in both maps and in the entities'
  // lists, and it stays valid because only ownership moves.
  RenderMeshMang* g = manager.get();
  // Without stand-ins every piece draws as it is.
  CreateMeshStandInBuffers(device, context, *g);
  ListWithEntities(model, g);
  managers.meshRanges.erase(g);
  // One range over the whole buffer: first triangle, triangle count, first edge, edge count.
  // HidePieces later replaces it with shorter ones.
  managers.meshRanges[g] = {DrawMeshMang{0, group.triangleCount, 0, group.edgeCount}};
  managers.meshManagers.emplace(g, std::move(manager));
  return true;
}

bool RegisterLineManager(GpuDevice* device, GpuContext* context, ShadingModel& model,
                         std::unique_ptr<RenderLineMang>& manager, const std::vector<const RenderLine*>& lines) {
  if (!manager || !manager->line) return false;
  RenderLine3& group = *manager->line;
  if (!CreateLineManagerBuffers(device, context, group, lines)) return false;
  ShadingManagers& managers = ManagersOf(model);
  RenderLineMang* g = manager.get();
  ListWithEntities(model, g);
  managers.lineRanges.erase(g);
  managers.lineRanges[g] = {DrawLineMang{0, group.segmentCount}};
  managers.lineManagers.emplace(g, std::move(manager));
  return true;
}

namespace {

// What one bundle adds to a manager: a mesh's vertices, triangles and
// edges; a line's points, no triangles, its segments.
struct BundleCounts {
  int32_t vertices = 0;
  int32_t triangles = 0;
  int32_t edges = 0;
};
BundleCounts CountsOf(const RenderMesh& m) {
  return {m.vertexCount, m.triangleCount, static_cast<int32_t>(m.edgeCount)};
}
// A line of 4 points counts as {4, 0, 3}. The test keeps a line without points from counting -1
// segments.
BundleCounts CountsOf(const RenderLine& l) { return {l.pointCount, 0, l.pointCount > 0 ? l.pointCount - 1 : 0}; }

const RenderMesh* RecordOf(const BundleUpInoAndMesh& node) { return node.mesh; }
const RenderLine* RecordOf(const BundleUpInoAndLine& node) { return node.line; }

// The group is made with the first record and labelled from the key. Later records of the manager
// share that key, so the labels hold for all of them.
RenderMesh3& GroupOf(RenderMeshMang& g, const BundleKey& key) {
  if (!g.mesh) {
    g.mesh = std::make_unique<RenderMesh3>();
    g.mesh->sheet = key.sheet;
    g.mesh->layer = key.layer;
    g.mesh->colour = key.colour;
  }
  return *g.mesh;
}
void AddToGroup(RenderMesh3& group, const BundleCounts& c) {
  group.vertexCount += c.vertices;
  group.triangleCount += c.triangles;
  group.edgeCount += c.edges;
}
RenderLine3& GroupOf(RenderLineMang& g, const BundleKey& key) {
  if (!g.line) {
    g.line = std::make_unique<RenderLine3>();
    g.line->sheet = key.sheet;
    g.line->layer = key.layer;
    g.line->colour = key.colour;
  }
  return *g.line;
}
void AddToGroup(RenderLine3& group, const BundleCounts& c) {
  group.pointCount += c.vertices;
  group.segmentCount += c.edges;
}

// These two overloads let the BuildManagers template reach the right registration from the
// manager's type.
bool Register(GpuDevice* device, GpuContext* context, ShadingModel& model, std::unique_ptr<RenderMeshMang>& g,
              const std::vector<const RenderMesh*>& records) {
  return RegisterMeshManager(device, context, model, g, records);
}
bool Register(GpuDevice* device, GpuContext* context, ShadingModel& model, std::unique_ptr<RenderLineMang>& g,
              const std::vector<const RenderLine*>& records) {
  return RegisterLineManager(device, context, model, g, records);
}

// Walks a bundle map into managers. Answers false after the first failed
// manager, with *taken the bundles of the failing key that went into
// managers registered before it (the keys before it went in whole).
template <typename Manager, typename Map>
bool BuildManagers(GpuDevice* device, GpuContext* context, ShadingModel& model, Map& bundles,
                   typename Map::iterator* failedKey, size_t* taken) {
  using Record = std::remove_const_t<std::remove_pointer_t<decltype(RecordOf(*bundles.begin()->second.front()))>>;
  // Managers never span keys: each pass starts with no manager, and what is left over is flushed
  // before the next key.
  for (auto it = bundles.begin(); it != bundles.end(); ++it) {
    const BundleKey& key = it->first;
    std::unique_ptr<Manager> g;
    std::vector<const Record*> records;
    int32_t order = 0;
    int32_t total = 0;
    size_t flushedUpTo = 0;  // bundles of this key in registered managers
    // Registers the manager in progress and resets everything for the next one, so piece order
    // starts again at 0. `upTo` is recorded only on success, which makes `flushedUpTo` the part of
    // this key that is really held.
    const auto flush = [&](size_t upTo) {
      if (!Register(device, context, model, g, records)) return false;
      g.reset();
      records.clear();
      order = 0;
      total = 0;
      flushedUpTo = upTo;
      return true;
    };
    auto& nodes = it->second;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Record* record = RecordOf(*nodes[i]);
      // A bundle without a record adds nothing, but its position still counts towards `taken`.
      if (!record) continue;
      const BundleCounts c = CountsOf(*record);
      if (!g) g = std::make_unique<Manager>();
      // Several records of one entity share a piece, which keeps the order number of the first.
      // VisibleRanges treats a piece as one unbroken stretch of the buffer, so an entity's bundles
      // need to be adjacent within a key.
      auto& piece = g->pieces[nodes[i]->entityKey];
      if (!piece) {
        piece = std::make_unique<RenderMangPiece>();
        piece->vertexCount = c.vertices;
        piece->triangleCount = c.triangles;
        piece->edgeCount = c.edges;
        piece->order = order++;
        piece->entityKey = nodes[i]->entityKey;
        piece->visible = 1;
        g->order[piece->order] = piece.get();
      } else {
        piece->vertexCount += c.vertices;
        piece->triangleCount += c.triangles;
        piece->edgeCount += c.edges;
      }
      AddToGroup(GroupOf(*g, key), c);
      records.push_back(record);
      total += c.vertices;
      // Tested after adding, so a manager may pass the limit by part of its last record. If the
      // flush at i = 4 succeeds and a later one in this key fails, `taken` is 5.
      if (total >= kManagerVertexLimit && !flush(i + 1)) {
        *failedKey = it;
        *taken = flushedUpTo;
        return false;
      }
    }
    // Registers the remainder. A total of zero means there is nothing to upload, which
    // CreateStagedBuffer would refuse.
    if (total > 0 && !flush(nodes.size())) {
      *failedKey = it;
      *taken = flushedUpTo;
      return false;
    }
  }
  return true;
}

}  // namespace

bool RebuildMeshManagers(GpuDevice* device, GpuContext* context, ShadingModel& model) {
  MeshBundleMap::iterator failedKey;
  size_t taken = 0;
  // On success the map is left as it was; clearing it is up to the caller, or the next rebuild
  // would take the same bundles again.
  if (BuildManagers<RenderMeshMang>(device, context, model, model.meshBundles, &failedKey, &taken)) return true;
  // The managers made so far stay; the bundles they hold leave the map, so
  // that the next rebuild takes only the rest.
  auto& nodes = failedKey->second;
  nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(taken));
  const bool empty = nodes.empty();
  // Drops every key before the failed one, and the failed key too if no bundles remain in it. The
  // range end is exclusive, so otherwise that key stays with its rest.
  model.meshBundles.erase(model.meshBundles.begin(), empty ? std::next(failedKey) : failedKey);
  return false;
}

bool RebuildLineManagers(GpuDevice* device, GpuContext* context, ShadingModel& model) {
  LineBundleMap::iterator failedKey;
  size_t taken = 0;
  return BuildManagers<RenderLineMang>(device, context, model, model.lineBundles, &failedKey, &taken);
}

void RebuildShadingManagers(GpuDevice* device, GpuContext* context, ShadingModel& model) {
  // After a mesh failure neither the line step nor the clearing runs, so the remaining mesh
  // bundles and all line bundles wait for the next call.
  if (!RebuildMeshManagers(device, context, model)) return;
  RebuildLineManagers(device, context, model);
  ClearBundleMaps(model);
}

// ---- Hiding one entity ---------------------------------------------------------------

namespace {

// The ranges over the runs of visible pieces, in order.
std::vector<DrawMeshMang> VisibleRanges(const RenderMeshMang& g) {
  std::vector<DrawMeshMang> ranges;
  DrawMeshMang run;
  int32_t triangles = 0;
  int32_t edges = 0;
  const auto close = [&] {
    // A run of visible pieces that hold no triangles and no edges gives no range.
    if (run.triangleCount != 0 || run.edgeCount != 0) ranges.push_back(run);
  };
  bool open = false;
  for (const auto& [order, piece] : g.order) {
    if (piece->visible) {
      // A run starts at the totals so far. Pieces of 10, 4 and 6 triangles with 5, 2 and 3 edges,
      // the middle one hidden, give {0, 10, 0, 5} and {14, 6, 7, 3}.
      if (!open) run = DrawMeshMang{triangles, 0, edges, 0};
      open = true;
      run.triangleCount += piece->triangleCount;
      run.edgeCount += piece->edgeCount;
    } else if (open) {
      close();
      open = false;
    }
    // Hidden pieces advance the totals as well, because their indices are still in the buffer.
    triangles += piece->triangleCount;
    edges += piece->edgeCount;
  }
  if (open) close();
  return ranges;
}

std::vector<DrawLineMang> VisibleRanges(const RenderLineMang& g) {
  std::vector<DrawLineMang> ranges;
  DrawLineMang run;
  int32_t segments = 0;
  bool open = false;
  for (const auto& [order, piece] : g.order) {
    if (piece->visible) {
      if (!open) run = DrawLineMang{segments, 0};
      open = true;
      // For lines a piece's edgeCount holds its segments, as CountsOf fills it.
      run.segmentCount += piece->edgeCount;
    } else if (open) {
      if (run.segmentCount != 0) ranges.push_back(run);
      open = false;
    }
    segments += piece->edgeCount;
  }
  if (open && run.segmentCount != 0) ranges.push_back(run);
  return ranges;
}

template <typename Manager, typename Set, typename Ranges>
void HidePieces(ShadingModel& model, uint64_t entityKey, Set& set, Ranges& rangeMap) {
  const auto found = model.entities.find(entityKey);
  if (found == model.entities.end()) return;
  std::vector<Manager*>& list = EntityList(*found->second, static_cast<Manager*>(nullptr));
  std::vector<Manager*> emptied;
  for (auto it = list.begin(); it != list.end();) {
    Manager* g = *it;
    const auto piece = g->pieces.find(entityKey);
    // Managers without a visible piece of this entity are left alone, so hiding twice does no
    // harm.
    if (piece == g->pieces.end() || !piece->second->visible) {
      ++it;
      continue;
    }
    piece->second->visible = 0;
    const auto ranges = rangeMap.find(g);
    if (ranges != rangeMap.end()) {
      // The old ranges go first; a manager with nothing left to draw then simply has no entry.
      rangeMap.erase(ranges);
      auto fresh = VisibleRanges(*g);
      if (fresh.empty()) {
        emptied.push_back(g);
      } else {
        rangeMap[g] = std::move(fresh);
      }
    }
    // The entity lets go of the manager, so its list can't keep a pointer to one that is destroyed
    // below.
    it = list.erase(it);
  }
  // Erasing destroys the manager and its buffers, since the map owns it. This waits until the walk
  // is over and no manager is being read.
  for (Manager* g : emptied) set.erase(g);
}

}  // namespace

void HideEntityMeshPieces(ShadingModel& model, uint64_t entityKey) {
  ShadingManagers& m = ManagersOf(model);
  HidePieces<RenderMeshMang>(model, entityKey, m.meshManagers, m.meshRanges);
}

void HideEntityLinePieces(ShadingModel& model, uint64_t entityKey) {
  ShadingManagers& m = ManagersOf(model);
  HidePieces<RenderLineMang>(model, entityKey, m.lineManagers, m.lineRanges);
}
