/*
 * Numbers the shared managers as they are created, tears them down so that borrowed pointers go
 * before what they point at, and adds up faces, vertices and line vectors for statistics. The
 * counting functions add to the caller's totals and never reset them, so the totals must be set
 * before the first call.
 */
#include "render3d/gpu_records.h"

namespace {

// Creation serials of the managers: one counter for both kinds, so the
// order of creation is total over the process.
uint64_t g_nextManagerSerial = 1;

}  // namespace

RenderMesh2::~RenderMesh2() = default;
RenderFace2::~RenderFace2() = default;
RenderLine2::~RenderLine2() = default;
RenderMesh3::~RenderMesh3() = default;
RenderLine3::~RenderLine3() = default;

RenderMeshMang::RenderMeshMang() : serial_(g_nextManagerSerial++) {}

RenderMeshMang::~RenderMeshMang() {
  mesh.reset();
  // The order map only borrows the pieces that the pieces map owns, so it is emptied first.
  order.clear();
  pieces.clear();
}

RenderLineMang::RenderLineMang() : serial_(g_nextManagerSerial++) {}

RenderLineMang::~RenderLineMang() {
  line.reset();
  order.clear();
  pieces.clear();
}

ShadingManagers::~ShadingManagers() { Clear(); }

// ByCreation reads the serial through the key pointer, so a range entry that outlived its manager
// would make the next lookup read freed memory.
void ShadingManagers::Clear() {
  // The range maps are keyed by the managers: they go first.
  meshRanges.clear();
  lineRanges.clear();
  meshManagers.clear();
  lineManagers.clear();
}

// Creates the set on the first call; later calls return the same one.
ShadingManagers& ManagersOf(ShadingModel& model) {
  if (!model.managers) model.managers = std::make_unique<ShadingManagers>();
  return *model.managers;
}

void CountManagerPieces(const ShadingModel& model, int* meshFaces, int* meshVertices, int* lineVectors) {
  if (!model.managers) return;
  for (const auto& entry : model.managers->meshManagers) {
    const RenderMeshMang& manager = *entry.second;
    // Without triangles in the mesh as a whole, the pieces' vertices are not counted either.
    if (!manager.mesh || manager.mesh->triangleCount == 0) continue;
    for (const auto& piece : manager.pieces) {
      if (!piece.second->visible) continue;
      *meshFaces += piece.second->triangleCount;
      *meshVertices += piece.second->vertexCount;
    }
  }
  for (const auto& entry : model.managers->lineManagers) {
    const RenderLineMang& manager = *entry.second;
    if (!manager.line || manager.line->segmentCount == 0) continue;
    for (const auto& piece : manager.pieces) {
      if (piece.second->visible) *lineVectors += piece.second->edgeCount;
    }
  }
}

namespace {

void CountHolders(const RenderGpuHolder* lines, const RenderGpuHolder* faces, int* lineVectors, int* textFaces,
                  int* textVectors) {
  for (auto* l = static_cast<const RenderLine2*>(lines); l; l = l->Next()) {
    // Strips {2, 0, 5, 5, 3} hold two lines of 5 and 3 points, which add 4 + 2 = 6 vectors.
    for (int32_t i = 0; i < l->StripCount(); ++i) *lineVectors += l->StripPoints(i) - 1;
  }
  for (auto* f = static_cast<const RenderFace2*>(faces); f; f = f->Next()) {
    *textFaces += f->triangleCount;
    *textVectors += f->vertexCount;
  }
}

}  // namespace

void CountEntityGpuBuffers(const RenderEntity& entity, int* meshFaces, int* meshVertices, int* lineVectors,
                           int* textFaces, int* textVectors) {
  for (auto* m = static_cast<const RenderMesh2*>(entity.gpuMeshes); m; m = m->Next()) {
    *meshFaces += m->triangleCount;
    *meshVertices += m->vertexCount;
  }
  CountHolders(entity.gpuLines, entity.gpuFaces, lineVectors, textFaces, textVectors);
  for (const RenderBillboard* b = entity.billboards; b; b = b->next)
    CountHolders(b->gpuLines, b->gpuFaces, lineVectors, textFaces, textVectors);
}
