// The GPU buffers of the shading data on the recording back end: the
// per-entity groups, the staged upload, the shared managers built from the
// bundle maps, hiding one entity's pieces, the recovery after a failed
// manager and the once-per-run memory box of the 3D window.
#include "render3d/gpu_managers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/recording_messages.h"
#include "render3d/gpu.h"
#include "render3d/gpu_recording.h"
#include "render3d/gpu_records.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

// The colour also serves as the last part of a bundle key. Red (1) sorts before blue (5), and the
// manager tests expect the red managers first.
constexpr uint32_t kRed = 1;
constexpr uint32_t kBlue = 5;

// A mesh whose vertex i sits at (base + i, 0, 0), with `triangles`
// triangles (0, 1, 2), (1, 2, 3) ... and `edges` edges (0, 1), (1, 2) ...
RenderMesh* NewMesh(uint32_t colour, int vertices, int triangles, int edges, float base = 0) {
  // Returned as a raw pointer: callers hand it to an entity's chain or to a bundle.
  auto* m = new RenderMesh;
  m->colour = colour;
  m->vertexCount = vertices;
  m->triangleCount = triangles;
  m->edgeCount = static_cast<uint32_t>(edges);
  // Six floats per vertex, of which only the first, x, gets a value. Vertex i starts at float 6 *
  // i, so the tests can recognise a vertex by its x after meshes have been joined.
  m->vertices.assign(size_t{6} * vertices, 0.0f);
  for (int i = 0; i < vertices; ++i) m->vertices[size_t{6} * i] = base + static_cast<float>(i);
  for (int t = 0; t < triangles; ++t) {
    // The modulo wraps indices back into the mesh, so a mesh may be given more triangles than its
    // vertices would otherwise allow. With 3 vertices, triangle 1 would be (1, 2, 0).
    for (int k = 0; k < 3; ++k) m->triangles.push_back(static_cast<uint16_t>((t + k) % vertices));
  }
  for (int e = 0; e < edges; ++e) {
    m->edges.push_back(static_cast<uint16_t>(e % vertices));
    m->edges.push_back(static_cast<uint16_t>((e + 1) % vertices));
  }
  return m;
}

// Points have three floats, and x counts up from `base`. Giving lines different bases shows where
// one ends and the next begins in a joined vertex buffer.
RenderLine* NewLine(uint32_t colour, int points, float base = 0) {
  auto* l = new RenderLine;
  l->colour = colour;
  l->pointCount = points;
  l->points.assign(size_t{3} * points, 0.0f);
  for (int i = 0; i < points; ++i) l->points[size_t{3} * i] = base + static_cast<float>(i);
  return l;
}

// All coordinates are 1, as the tests check only the counts, indices and buffer sizes of faces.
// Each vertex is three floats, or 12 bytes.
RenderFace* NewFace(uint32_t colour, int vertices, int triangles) {
  auto* f = new RenderFace;
  f->colour = colour;
  f->vertexCount = vertices;
  f->triangleCount = triangles;
  f->vertices.assign(size_t{3} * vertices, 1.0f);
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) f->triangles.push_back(static_cast<uint16_t>((t + k) % vertices));
  }
  return f;
}

// Links records given first to last (the chain's order).
template <typename Record>
Record* Chain(std::vector<Record*> records) {
  // Written as i + 1 < size because size - 1 would wrap to a huge number for an empty vector. The
  // last record's `next` is not touched.
  for (size_t i = 0; i + 1 < records.size(); ++i) records[i]->next = records[i + 1];
  return records.empty() ? nullptr : records.front();
}

// Follows a holder chain in link order. The downcast is unchecked, so the caller must name the
// holder type that the chain really contains.
template <typename Holder>
std::vector<const Holder*> Holders(const RenderGpuHolder* head) {
  std::vector<const Holder*> out;
  for (; head; head = head->next) out.push_back(static_cast<const Holder*>(head));
  return out;
}

// A null buffer, or one from another back end, gives an empty vector, so a comparison fails with a
// readable message instead of crashing. Copying the bytes avoids reading them through a pointer of
// another type.
std::vector<uint16_t> IndicesOf(const GpuBuffer* buffer) {
  const auto* recorded = dynamic_cast<const RecordingBuffer*>(buffer);
  if (!recorded) return {};
  std::vector<uint16_t> out(recorded->bytes.size() / 2);
  std::memcpy(out.data(), recorded->bytes.data(), out.size() * 2);
  return out;
}

// Same approach as IndicesOf, with four bytes per element. A mesh vertex therefore yields six
// entries and a line point three.
std::vector<float> FloatsOf(const GpuBuffer* buffer) {
  const auto* recorded = dynamic_cast<const RecordingBuffer*>(buffer);
  if (!recorded) return {};
  std::vector<float> out(recorded->bytes.size() / 4);
  std::memcpy(out.data(), recorded->bytes.data(), out.size() * 4);
  return out;
}

class GpuManagersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layer is reset both before and after a test, so state left over from elsewhere does not
    // reach this one and nothing from this one remains.
    ResetRender3dLayer();
    ASSERT_EQ(factory_.CreateDevice(GpuDriverType::kHardware, &device_), kGpuOk);
    // Borrowed from the device, not owned. It is fetched once here and passed along with the
    // device to the upload functions.
    context_ = device_->ImmediateContext();
  }
  void TearDown() override { ResetRender3dLayer(); }

  // An entity of the model under `key` (layer 1, sheet 0).
  RenderEntity& AddEntity(uint64_t key) {
    // An entity already stored under this key is replaced, together with its records. The returned
    // reference stays good while other entities are added, because the map holds pointers.
    auto& slot = model_.entities[key];
    slot = std::make_unique<RenderEntity>();
    slot->layer = 1;
    return *slot;
  }
  void BundleMesh(uint64_t key, uint32_t colour, int vertices, int triangles, int edges, float base = 0) {
    // Creates the entity only if it is missing. AddEntity would replace it, so a second bundle for
    // the same key must not call it again.
    if (!model_.entities.count(key)) AddEntity(key);
    // The key is layer 1, sheet 0 and the colour. Meshes of one colour therefore collect in one
    // list, in the order in which the test adds them.
    model_.meshBundles[BundleKey{1, 0, static_cast<int32_t>(colour)}].push_back(
        std::make_unique<BundleUpInoAndMesh>(key, NewMesh(colour, vertices, triangles, edges, base)));
  }
  void BundleLine(uint64_t key, uint32_t colour, int points, float base = 0) {
    if (!model_.entities.count(key)) AddEntity(key);
    model_.lineBundles[BundleKey{1, 0, static_cast<int32_t>(colour)}].push_back(
        std::make_unique<BundleUpInoAndLine>(key, NewLine(colour, points, base)));
  }
  // Returns a snapshot in the container's own order. Hiding the last piece of a manager removes
  // that manager, so tests call this again after hiding instead of keeping an old list.
  std::vector<RenderMeshMang*> MeshManagers() {
    std::vector<RenderMeshMang*> out;
    for (auto& entry : model_.managers->meshManagers) out.push_back(entry.first);
    return out;
  }
  std::vector<RenderLineMang*> LineManagers() {
    std::vector<RenderLineMang*> out;
    for (auto& entry : model_.managers->lineManagers) out.push_back(entry.first);
    return out;
  }

  // Members are destroyed in reverse order: the model with its GPU buffers goes first, then the
  // device, then the factory. Keep this order when adding members.
  RecordingGpuFactory factory_;
  std::unique_ptr<GpuDevice> device_;
  GpuContext* context_ = nullptr;
  ShadingModel model_;
};

// ---- Staged upload ---------------------------------------------------------------

TEST_F(GpuManagersTest, StagedUploadMakesAnImmutableBufferAndReleasesTheStagingOne) {
  std::unique_ptr<GpuBuffer> buffer;
  const uint8_t bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(
      CreateStagedBuffer(
          *device_, *context_, kGpuBindIndexBuffer, 4, [&](uint8_t* out) { std::memcpy(out, bytes, 4); }, &buffer),
      kGpuOk);
  ASSERT_TRUE(buffer);
  const GpuBufferDesc desc = buffer->Desc();
  EXPECT_EQ(desc.usage, GpuUsage::kImmutable);
  EXPECT_EQ(desc.bindFlags, uint32_t{kGpuBindIndexBuffer});
  EXPECT_EQ(desc.cpuAccessFlags, 0u);
  EXPECT_EQ(desc.byteWidth, 4u);
  EXPECT_EQ(dynamic_cast<RecordingBuffer*>(buffer.get())->bytes, std::vector<uint8_t>(bytes, bytes + 4));
  const auto creations = factory_.LogLines("CreateBuffer");
  ASSERT_EQ(creations.size(), 2u);
  EXPECT_NE(creations[0].find("Staging"), std::string::npos) << creations[0];
  EXPECT_NE(creations[1].find("Immutable"), std::string::npos) << creations[1];
}

// Fails each step in turn: creation 1 is the staging buffer, creation 2 the final one, and the map
// lies between them. In each case the output pointer must stay empty.
TEST_F(GpuManagersTest, StagedUploadFailuresLeaveNothing) {
  for (const char* kind : {"buffer", "map"}) {
    for (int nth : {1, 2}) {
      if (std::string(kind) == "map" && nth == 2) continue;  // one map per upload
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(nth));
      // Drops the script of the previous round, so that exactly one failure is armed per round.
      factory_.ClearFailures();
      factory_.FailCreation(kind, nth, kGpuOutOfMemory);
      std::unique_ptr<GpuBuffer> buffer;
      bool filled = false;
      EXPECT_FALSE(GpuSucceeded(CreateStagedBuffer(
          *device_, *context_, kGpuBindVertexBuffer, 12, [&](uint8_t*) { filled = true; }, &buffer)));
      EXPECT_FALSE(buffer);
      // The callback runs only once the staging buffer exists and is mapped. Of the three
      // failures, just the second buffer creation comes after that point.
      EXPECT_EQ(filled, std::string(kind) == "buffer" && nth == 2);
    }
  }
  std::unique_ptr<GpuBuffer> buffer;
  // A size of zero is refused with an argument error, so a caller with no data must not expect an
  // empty buffer.
  EXPECT_EQ(CreateStagedBuffer(
                *device_, *context_, kGpuBindVertexBuffer, 0, [](uint8_t*) {}, &buffer),
            kGpuInvalidArg);
}

// ---- Per-entity buffers -------------------------------------------------------------

TEST_F(GpuManagersTest, MeshGroupsFollowColourRuns) {
  struct Case {
    std::vector<uint32_t> colours;
    size_t groups;
  };
  for (const Case& c : {Case{{kRed, kRed, kBlue}, 2}, Case{{kRed, kBlue, kRed}, 3}, Case{{kBlue}, 1}}) {
    RenderEntity e;
    std::vector<RenderMesh*> meshes;
    for (uint32_t colour : c.colours) meshes.push_back(NewMesh(colour, 4, 2, 1));
    e.meshes = Chain(meshes);
    ASSERT_TRUE(CreateMeshBuffers(device_.get(), context_, e));
    // On success the source meshes are used up and the chain is empty; from here on the GPU groups
    // stand for them.
    EXPECT_EQ(e.meshes, nullptr);
    EXPECT_EQ(Holders<RenderMesh2>(e.gpuMeshes).size(), c.groups);
  }
}

// Two meshes of 3 and 4 vertices become one group. The second mesh's indices are raised by 3, the
// vertices before it, and the edges of both meshes follow the triangles of both.
TEST_F(GpuManagersTest, MeshGroupHoldsTrianglesThenEdgesWithOffsetIndices) {
  RenderEntity e;
  e.meshes = Chain<RenderMesh>({NewMesh(kRed, 3, 1, 1, 0), NewMesh(kRed, 4, 2, 2, 10)});
  ASSERT_TRUE(CreateMeshBuffers(device_.get(), context_, e));
  const auto groups = Holders<RenderMesh2>(e.gpuMeshes);
  ASSERT_EQ(groups.size(), 1u);
  const RenderMesh2& g = *groups[0];
  EXPECT_EQ(g.colour, int32_t{kRed});
  EXPECT_EQ(g.vertexCount, 7);
  EXPECT_EQ(g.triangleCount, 3);
  EXPECT_EQ(g.edgeCount, 3);
  // Triangles (0,1,2) | (3,4,5) (4,5,6); edges (0,1) | (3,4) (4,5).
  EXPECT_EQ(IndicesOf(g.indexBuffer.get()), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 4, 5, 6, 0, 1, 3, 4, 4, 5}));
  const auto vertices = FloatsOf(g.vertexBuffer.get());
  // 7 vertices of 6 floats make 42. Vertex 2 is the last of the first mesh (x = 2) and vertex 3
  // the first of the second (x = 10).
  ASSERT_EQ(vertices.size(), 42u);
  EXPECT_EQ(vertices[6 * 2], 2.0f);
  EXPECT_EQ(vertices[6 * 3], 10.0f);
  EXPECT_EQ(g.vertexBuffer->Desc().bindFlags, uint32_t{kGpuBindVertexBuffer});
}

// The limit is tested after a record has been added, so a group may exceed it by that last record.
// The 40000 vertices here can still be addressed by 16-bit indices, which end at 65535.
TEST_F(GpuManagersTest, MeshGroupEndsAfterTheRecordThatPassesTheVertexLimit) {
  RenderEntity e;
  // 20000 + 20000 passes the limit: the third mesh starts a new group.
  e.meshes = Chain<RenderMesh>({NewMesh(kRed, 20000, 1, 0), NewMesh(kRed, 20000, 1, 0), NewMesh(kRed, 5, 1, 0)});
  ASSERT_TRUE(CreateMeshBuffers(device_.get(), context_, e));
  const auto groups = Holders<RenderMesh2>(e.gpuMeshes);  // newest first
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->vertexCount, 5);
  EXPECT_EQ(groups[1]->vertexCount, 40000);
}

// A group needs four buffer creations: staging and final for the vertices, then the same for the
// indices. Creations 5 to 8 belong to the blue group, so number 6 is its final vertex buffer.
TEST_F(GpuManagersTest, FailedMeshGroupKeepsEarlierGroupsAndTheMeshes) {
  RenderEntity e;
  e.meshes = Chain<RenderMesh>({NewMesh(kRed, 3, 1, 0), NewMesh(kBlue, 3, 1, 0)});
  factory_.FailCreation("buffer", 6);  // the second group's vertex buffer
  EXPECT_FALSE(CreateMeshBuffers(device_.get(), context_, e));
  EXPECT_EQ(Holders<RenderMesh2>(e.gpuMeshes).size(), 1u);
  // The chain is emptied only when all groups succeed. After a failure both meshes are still
  // linked, even the red one whose group was already made.
  ASSERT_NE(e.meshes, nullptr);
  EXPECT_NE(e.meshes->next, nullptr);
}

// Faces are grouped by colour as meshes are, but lines are not: the blue and the red line land in
// one holder. A billboard's own records are converted in the same call.
TEST_F(GpuManagersTest, FacesAndLinesOfEntityAndBillboards) {
  RenderEntity e;
  e.faces = Chain<RenderFace>({NewFace(kRed, 3, 1), NewFace(kRed, 4, 2), NewFace(kBlue, 3, 1)});
  e.lines = Chain<RenderLine>({NewLine(kBlue, 2), NewLine(kRed, 3, 5)});
  auto* b = new RenderBillboard;
  b->lines = NewLine(kRed, 4);
  b->faces = NewFace(kRed, 3, 1);
  e.billboards = b;
  ASSERT_TRUE(CreateEntityGpuBuffers(device_.get(), context_, e));
  EXPECT_EQ(e.faces, nullptr);
  EXPECT_EQ(e.lines, nullptr);
  EXPECT_EQ(b->faces, nullptr);
  EXPECT_EQ(b->lines, nullptr);

  const auto faces = Holders<RenderFace2>(e.gpuFaces);  // newest first
  ASSERT_EQ(faces.size(), 2u);
  // Index 1 is the red group, made first. It joins faces of 3 and 4 vertices with 1 and 2
  // triangles, and the second face's indices start at 3.
  EXPECT_EQ(faces[1]->vertexCount, 7);
  EXPECT_EQ(faces[1]->triangleCount, 3);
  EXPECT_EQ(IndicesOf(faces[1]->indexBuffer.get()), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 4, 5, 6}));
  EXPECT_EQ(faces[1]->vertexBuffer->Desc().byteWidth, 7u * 12);

  const auto lines = Holders<RenderLine2>(e.gpuLines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->colour, int32_t{kBlue});
  // The strip list holds the number of strips, then a start and a point count for each: 2 strips,
  // one from point 0 with 2 points and one from point 2 with 3 points.
  EXPECT_EQ(lines[0]->strips, (std::vector<int32_t>{2, 0, 2, 2, 3}));
  const auto points = FloatsOf(lines[0]->vertexBuffer.get());
  // 5 points of 3 floats make 15. Float 6 is the x of point 2, the first point of the second line,
  // which was built with base 5.
  ASSERT_EQ(points.size(), 15u);
  EXPECT_EQ(points[3 * 2], 5.0f);

  EXPECT_EQ(Holders<RenderLine2>(b->gpuLines).size(), 1u);
  EXPECT_EQ(Holders<RenderFace2>(b->gpuFaces).size(), 1u);
}

// With the bundle flags set, the per-entity path skips these records yet still reports success.
// They must stay in the chains, and no per-entity buffers may be made for them.
TEST_F(GpuManagersTest, BundledMeshesAndLinesAreLeftToTheManagers) {
  RenderEntity e;
  e.meshesToBundle = 1;
  e.linesToBundle = 1;
  e.meshes = NewMesh(kRed, 3, 1, 0);
  e.lines = NewLine(kRed, 2);
  EXPECT_TRUE(CreateEntityGpuBuffers(device_.get(), context_, e));
  EXPECT_NE(e.meshes, nullptr);
  EXPECT_NE(e.lines, nullptr);
  EXPECT_EQ(e.gpuMeshes, nullptr);
  EXPECT_EQ(e.gpuLines, nullptr);
}

// A missing device means different things to the two paths. For an entity it is no error, and the
// meshes wait in their chain; for a manager it is a failure, as is an empty mesh list even with a
// device.
TEST_F(GpuManagersTest, WithoutDeviceEntityBuffersSucceedAndManagersFail) {
  RenderEntity e;
  e.meshes = NewMesh(kRed, 3, 1, 0);
  EXPECT_TRUE(CreateEntityGpuBuffers(nullptr, nullptr, e));
  EXPECT_NE(e.meshes, nullptr);
  RenderMesh3 group;
  group.vertexCount = 3;
  group.triangleCount = 1;
  // The list only borrows the mesh, which still belongs to the entity's chain.
  EXPECT_FALSE(CreateMeshManagerBuffers(nullptr, nullptr, group, {e.meshes}));
  EXPECT_FALSE(CreateMeshManagerBuffers(device_.get(), context_, group, {}));
}

// The scripted failure is used up by the mesh group, which comes first, so the faces after it
// succeed. The result is false although part of the entity now has its buffers.
TEST_F(GpuManagersTest, EntityBufferFailureIsReportedButEverythingIsTried) {
  RenderEntity e;
  e.meshes = NewMesh(kRed, 3, 1, 0);
  e.faces = NewFace(kRed, 3, 1);
  factory_.FailCreation("buffer", 1);  // the mesh group's staging buffer
  EXPECT_FALSE(CreateEntityGpuBuffers(device_.get(), context_, e));
  EXPECT_NE(e.meshes, nullptr);
  EXPECT_EQ(e.faces, nullptr);
  EXPECT_EQ(Holders<RenderFace2>(e.gpuFaces).size(), 1u);
}

// ---- Managers ----------------------------------------------------------------------

TEST_F(GpuManagersTest, ManagersCloseAfterTheBundleReachingTheLimitAndAtEveryKey) {
  for (uint64_t k = 1; k <= 5; ++k) BundleMesh(k, kRed, 20000, 1, 0);
  BundleMesh(6, kBlue, 10, 2, 1);
  RebuildShadingManagers(device_.get(), context_, model_);

  const auto managers = MeshManagers();
  ASSERT_EQ(managers.size(), 4u);
  std::vector<int32_t> vertices;
  for (RenderMeshMang* g : managers) vertices.push_back(g->mesh->vertexCount);
  EXPECT_EQ(vertices, (std::vector<int32_t>{40000, 40000, 20000, 10}));
  EXPECT_EQ(managers[3]->mesh->colour, int32_t{kBlue});
  EXPECT_EQ(managers[0]->pieces.size(), 2u);
  // `pieces` is looked up by entity key, while `order` is looked up by position in the manager.
  // Position 1 of the first manager is entity 2.
  EXPECT_EQ(managers[0]->order.at(1)->entityKey, 2u);
  // Bundles are consumed by the rebuild. Leaving them would register the same meshes again on the
  // next one.
  EXPECT_TRUE(model_.meshBundles.empty());
  EXPECT_TRUE(model_.lineBundles.empty());

  // Each entity lists the one manager holding it; one range each.
  EXPECT_EQ(model_.entities.at(3)->meshManagers, std::vector<RenderMeshMang*>{managers[1]});
  EXPECT_EQ(model_.entities.at(6)->meshManagers, std::vector<RenderMeshMang*>{managers[3]});
  // A range is first triangle, triangle count, first edge, edge count. With nothing hidden, a
  // single range covers the whole manager: 2 triangles and 1 edge, both from 0.
  EXPECT_EQ(model_.managers->meshRanges.at(managers[3]), (std::vector<DrawMeshMang>{{0, 2, 0, 1}}));
  // The CPU copies match the buffers.
  EXPECT_EQ(IndicesOf(managers[3]->mesh->indexBuffer.get()), managers[3]->mesh->cpuIndices);
  EXPECT_EQ(FloatsOf(managers[3]->mesh->vertexBuffer.get()), managers[3]->mesh->cpuVertices);
}

// Pieces are made per entity, not per mesh. The two meshes of entity 7 add up to 7 vertices and 3
// triangles in one piece at position 0, so hiding the entity later removes both together.
TEST_F(GpuManagersTest, OneEntityWithTwoMeshesOfAKeyIsOnePiece) {
  BundleMesh(7, kRed, 3, 1, 1, 0);
  BundleMesh(7, kRed, 4, 2, 0, 10);
  BundleMesh(8, kRed, 3, 1, 0, 20);
  RebuildShadingManagers(device_.get(), context_, model_);
  const auto managers = MeshManagers();
  ASSERT_EQ(managers.size(), 1u);
  const RenderMeshMang& g = *managers[0];
  ASSERT_EQ(g.pieces.size(), 2u);
  const RenderMangPiece& piece = *g.pieces.at(7);
  EXPECT_EQ(piece.vertexCount, 7);
  EXPECT_EQ(piece.triangleCount, 3);
  EXPECT_EQ(piece.edgeCount, 1);
  EXPECT_EQ(piece.order, 0);
  EXPECT_EQ(g.pieces.at(8)->order, 1);
  // Triangles of all three meshes, then the one edge.
  EXPECT_EQ(g.mesh->cpuIndices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 0, 1}));
}

// Managers index their lines as separate segments, unlike the strips of per-entity lines. 3 points
// give (0,1) (1,2), and the next line, offset by 3, gives (3,4), so no segment joins the two
// lines.
TEST_F(GpuManagersTest, LineManagersHoldSegmentPairs) {
  BundleLine(1, kRed, 3, 0);
  BundleLine(2, kRed, 2, 10);
  RebuildShadingManagers(device_.get(), context_, model_);
  const auto managers = LineManagers();
  ASSERT_EQ(managers.size(), 1u);
  const RenderLine3& group = *managers[0]->line;
  EXPECT_EQ(group.pointCount, 5);
  EXPECT_EQ(group.segmentCount, 3);
  EXPECT_EQ(IndicesOf(group.indexBuffer.get()), (std::vector<uint16_t>{0, 1, 1, 2, 3, 4}));
  // Line pieces keep their segment count in `edgeCount` and leave `triangleCount` at 0.
  EXPECT_EQ(managers[0]->pieces.at(1)->edgeCount, 2);
  EXPECT_EQ(managers[0]->pieces.at(1)->triangleCount, 0);
  EXPECT_EQ(model_.managers->lineRanges.at(managers[0]), (std::vector<DrawLineMang>{{0, 3}}));
  EXPECT_EQ(model_.entities.at(2)->lineManagers, std::vector<RenderLineMang*>{managers[0]});
}

TEST_F(GpuManagersTest, SetsAreInCreationOrder) {
  // Made in key order: the set must list them the same way whatever their
  // addresses.
  for (int colour = 1; colour <= 20; ++colour) BundleMesh(static_cast<uint64_t>(colour), colour, 3, 1, 0);
  RebuildShadingManagers(device_.get(), context_, model_);
  int32_t previous = 0;
  for (RenderMeshMang* g : MeshManagers()) {
    EXPECT_GT(g->mesh->colour, previous);
    previous = g->mesh->colour;
  }
  // The comparison in the loop would also pass on an empty set; ending at 20 shows that the last
  // manager was reached.
  EXPECT_EQ(previous, 20);
}

// ---- Hiding ------------------------------------------------------------------------------

TEST_F(GpuManagersTest, HidingPiecesRecomputesTheRanges) {
  struct Case {
    const char* name;
    std::vector<uint64_t> hidden;
    std::vector<DrawMeshMang> ranges;  // empty: the manager is gone
  };
  // Entities 1, 2, 3: 1, 2 and 3 triangles, 1, 0 and 2 edges.
  const Case cases[] = {
      {"middle", {2}, {{0, 1, 0, 1}, {3, 3, 1, 2}}},   {"first", {1}, {{1, 5, 1, 2}}}, {"last", {3}, {{0, 3, 0, 1}}},
      {"twice", {2, 2}, {{0, 1, 0, 1}, {3, 3, 1, 2}}}, {"all", {1, 3, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's model, so the entities and managers of the previous case must
    // go before new bundles are added.
    model_.ClearRecords();
    BundleMesh(1, kRed, 3, 1, 1);
    BundleMesh(2, kRed, 4, 2, 0);
    BundleMesh(3, kRed, 5, 3, 2);
    RebuildShadingManagers(device_.get(), context_, model_);
    ASSERT_EQ(MeshManagers().size(), 1u);
    // Kept for lookup while the manager lives. In the "all" case hiding removes the manager, so
    // that branch must not use the pointer.
    RenderMeshMang* g = MeshManagers()[0];
    for (uint64_t key : c.hidden) HideEntityMeshPieces(model_, key);
    if (c.ranges.empty()) {
      EXPECT_TRUE(model_.managers->meshManagers.empty());
      EXPECT_TRUE(model_.managers->meshRanges.empty());
    } else {
      ASSERT_EQ(model_.managers->meshManagers.size(), 1u);
      EXPECT_EQ(model_.managers->meshRanges.at(g), c.ranges);
    }
    // The entity itself stays in the model; just its list of managers is emptied. That is also why
    // hiding it twice changes nothing.
    for (uint64_t key : c.hidden) EXPECT_TRUE(model_.entities.at(key)->meshManagers.empty());
  }
}

// The lines have 2, 1 and 3 segments, starting at 0, 2 and 3. Hiding the middle one leaves {0, 2}
// and {3, 3}; hiding the first as well leaves {3, 3}, and hiding the last removes the manager.
TEST_F(GpuManagersTest, HidingLinePiecesRecomputesTheRanges) {
  BundleLine(1, kRed, 3);
  BundleLine(2, kRed, 2);
  BundleLine(3, kRed, 4);
  RebuildShadingManagers(device_.get(), context_, model_);
  RenderLineMang* g = LineManagers().at(0);
  HideEntityLinePieces(model_, 2);
  EXPECT_EQ(model_.managers->lineRanges.at(g), (std::vector<DrawLineMang>{{0, 2}, {3, 3}}));
  HideEntityLinePieces(model_, 1);
  HideEntityLinePieces(model_, 1);
  EXPECT_EQ(model_.managers->lineRanges.at(g), (std::vector<DrawLineMang>{{3, 3}}));
  HideEntityLinePieces(model_, 3);
  EXPECT_TRUE(model_.managers->lineManagers.empty());
  EXPECT_TRUE(model_.managers->lineRanges.empty());
}

// Entity 2 has pieces in the red and the blue manager, and one call must deal with both. Red keeps
// entity 1 with triangle 0, while blue has nothing left and disappears.
TEST_F(GpuManagersTest, HidingAnEntityInTwoManagersLeavesOthersListed) {
  BundleMesh(1, kRed, 20000, 1, 0);
  BundleMesh(2, kRed, 20000, 1, 0);  // reaches the limit: the red manager closes
  BundleMesh(2, kBlue, 3, 1, 0);
  RebuildShadingManagers(device_.get(), context_, model_);
  ASSERT_EQ(MeshManagers().size(), 2u);
  EXPECT_EQ(model_.entities.at(2)->meshManagers.size(), 2u);
  HideEntityMeshPieces(model_, 2);
  EXPECT_TRUE(model_.entities.at(2)->meshManagers.empty());
  ASSERT_EQ(MeshManagers().size(), 1u);  // blue held only entity 2
  EXPECT_EQ(model_.managers->meshRanges.at(MeshManagers()[0]), (std::vector<DrawMeshMang>{{0, 1, 0, 0}}));
  EXPECT_EQ(model_.entities.at(1)->meshManagers.size(), 1u);
  HideEntityMeshPieces(model_, 99);  // unknown: nothing
  EXPECT_EQ(MeshManagers().size(), 1u);
}

// ---- A failed manager ----------------------------------------------------------------

TEST_F(GpuManagersTest, FailedMeshManagerRegistersNothingTwiceOnTheNextRebuild) {
  for (uint64_t k = 1; k <= 3; ++k) BundleMesh(k, kRed, 20000, 1, 0);  // managers {1,2}, {3}
  BundleMesh(4, kBlue, 3, 1, 0);
  BundleLine(5, kRed, 2);
  // Four buffers (two staged uploads) per manager: the second fails.
  factory_.FailCreation("buffer", 5, kGpuOutOfMemory);
  RebuildShadingManagers(device_.get(), context_, model_);
  ASSERT_EQ(MeshManagers().size(), 1u);
  // The failure ends the whole rebuild: the blue mesh and the line are not attempted, though their
  // buffers would have succeeded.
  EXPECT_TRUE(LineManagers().empty());
  EXPECT_TRUE(model_.entities.at(3)->meshManagers.empty());
  // What the registered manager took left the bundles; the rest stays.
  const auto& red = model_.meshBundles.at(BundleKey{1, 0, static_cast<int32_t>(kRed)});
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0]->entityKey, 3u);
  // Both colour keys remain: red with entity 3 alone, and blue untouched.
  EXPECT_EQ(model_.meshBundles.size(), 2u);
  EXPECT_EQ(model_.lineBundles.size(), 1u);

  factory_.ClearFailures();
  RebuildShadingManagers(device_.get(), context_, model_);
  const auto managers = MeshManagers();
  ASSERT_EQ(managers.size(), 3u);
  int32_t vertices = 0;
  for (RenderMeshMang* g : managers) vertices += g->mesh->vertexCount;
  // 3 * 20000 + 3: each mesh is counted once. Had the first manager's bundles been kept, entities
  // 1 and 2 would appear again and the sum would be 100003.
  EXPECT_EQ(vertices, 60003);
  for (uint64_t k = 1; k <= 4; ++k) EXPECT_EQ(model_.entities.at(k)->meshManagers.size(), 1u) << k;
  EXPECT_EQ(LineManagers().size(), 1u);
  EXPECT_TRUE(model_.meshBundles.empty());
}

// Line failures are handled differently from mesh failures. The mesh manager built before stays,
// and the line bundles are cleared, including the blue one after the failure, so a later rebuild
// has no lines to retry.
TEST_F(GpuManagersTest, FailedLineManagerDropsTheRemainingLines) {
  BundleMesh(1, kRed, 3, 1, 0);
  BundleLine(2, kRed, 2);
  BundleLine(3, kBlue, 2);
  // The mesh manager uses creations 1 to 4.
  factory_.FailCreation("buffer", 5);  // the first line manager
  RebuildShadingManagers(device_.get(), context_, model_);
  EXPECT_EQ(MeshManagers().size(), 1u);
  EXPECT_TRUE(LineManagers().empty());
  EXPECT_TRUE(model_.lineBundles.empty());
  EXPECT_TRUE(model_.meshBundles.empty());
}

// Clearing empties the four containers, but the `managers` object that holds them remains and can
// be read afterwards.
TEST_F(GpuManagersTest, ClearingTheRecordsFreesTheManagers) {
  BundleMesh(1, kRed, 3, 1, 0);
  BundleLine(1, kRed, 2);
  RebuildShadingManagers(device_.get(), context_, model_);
  ASSERT_EQ(MeshManagers().size(), 1u);
  model_.ClearRecords();
  EXPECT_TRUE(model_.managers->meshManagers.empty());
  EXPECT_TRUE(model_.managers->lineManagers.empty());
  EXPECT_TRUE(model_.managers->meshRanges.empty());
  EXPECT_TRUE(model_.managers->lineRanges.empty());
}

TEST_F(GpuManagersTest, StatisticsCountVisiblePiecesAndEntityBuffers) {
  BundleMesh(1, kRed, 3, 1, 0);
  BundleMesh(2, kRed, 4, 2, 0);
  BundleLine(1, kRed, 3);
  RenderEntity& own = AddEntity(9);
  own.faces = NewFace(kRed, 3, 1);
  own.lines = NewLine(kRed, 4);
  ASSERT_TRUE(CreateEntityGpuBuffers(device_.get(), context_, own));
  RebuildShadingManagers(device_.get(), context_, model_);
  // Hides only the mesh piece of entity 1. Its line is kept separately and still counts below.
  HideEntityMeshPieces(model_, 1);
  int meshFaces = 0, meshVertices = 0, lineVectors = 0, textFaces = 0, textVectors = 0;
  CountManagerPieces(model_, &meshFaces, &meshVertices, &lineVectors);
  // Entity 2 alone is left, with 2 triangles and 4 vertices. The line of 3 points counts as 2
  // vectors.
  EXPECT_EQ(meshFaces, 2);
  EXPECT_EQ(meshVertices, 4);
  EXPECT_EQ(lineVectors, 2);
  // Adds to the totals passed in instead of resetting them: the 4-point line brings 3 vectors, so
  // the 2 from the managers become 5.
  CountEntityGpuBuffers(own, &meshFaces, &meshVertices, &lineVectors, &textFaces, &textVectors);
  EXPECT_EQ(lineVectors, 5);
  EXPECT_EQ(textFaces, 1);
  EXPECT_EQ(textVectors, 3);
}

// ---- Through the drawing ---------------------------------------------------------------

class GpuManagersDrawingTest : public GpuManagersTest {
 protected:
  void SetUp() override {
    GpuManagersTest::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
  }
  void TearDown() override {
    // Taken down in reverse order of SetUp: the database, whose model holds GPU buffers, goes
    // before the recorder and the layer reset.
    db_.reset();
    messages_.reset();
    GpuManagersTest::TearDown();
  }
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

// Removing an entity's shading also hides its pieces. The return value tells whether anything was
// removed, so a second call for the same entity gives 0.
TEST_F(GpuManagersDrawingTest, RemovingAnEntityHidesItsPieces) {
  ShadingModel& model = ModelOf(*db_);
  for (uint64_t key : {1u, 2u}) {
    model.entities[key] = std::make_unique<RenderEntity>();
    model.entities[key]->layer = 1;
    model.meshBundles[BundleKey{1, 0, 1}].push_back(std::make_unique<BundleUpInoAndMesh>(key, NewMesh(1, 3, 1, 0)));
  }
  RebuildShadingManagers(device_.get(), context_, model);
  RenderMeshMang* g = model.managers->meshManagers.begin()->first;
  EXPECT_EQ(RemoveEntityShading(*db_, 1), 1);
  // Each mesh has one triangle, so entity 2 is drawn from triangle 1. The pointer is good only
  // until entity 2 is removed too, which ends the manager.
  EXPECT_EQ(model.managers->meshRanges.at(g), (std::vector<DrawMeshMang>{{1, 1, 0, 0}}));
  EXPECT_EQ(RemoveEntityShading(*db_, 1), 0);
  EXPECT_EQ(RemoveEntityShading(*db_, 2), 1);
  EXPECT_TRUE(model.managers->meshManagers.empty());
  EXPECT_EQ(CountShadingData(*db_).meshFaces, 0);
}

// The model belongs to the database and outlives the clearing, so the reference taken at the start
// may still be read afterwards.
TEST_F(GpuManagersDrawingTest, ClearingTheShadingDataFreesTheManagers) {
  ShadingModel& model = ModelOf(*db_);
  model.entities[1] = std::make_unique<RenderEntity>();
  model.meshBundles[BundleKey{1, 0, 1}].push_back(std::make_unique<BundleUpInoAndMesh>(1, NewMesh(1, 3, 1, 0)));
  RebuildShadingManagers(device_.get(), context_, model);
  ASSERT_EQ(model.managers->meshManagers.size(), 1u);
  EXPECT_EQ(CountShadingData(*db_).meshFaces, 1);
  EXPECT_TRUE(ClearShadingData(*db_));
  EXPECT_TRUE(model.managers->meshManagers.empty());
  EXPECT_TRUE(model.managers->meshRanges.empty());
}

// The window with a device installed by the test.
class DeviceWindow : public CRenderWndD3D {
 public:
  DeviceWindow(Database* db, RenderProperty* property, std::unique_ptr<GpuDevice> device)
      : CRenderWndD3D(db, property) {
    // The context must be taken before the move, which leaves `device` empty.
    m_context = device->ImmediateContext();
    m_device = std::move(device);
  }
};

// CreateEntityBuffers returns true when memory ran out and false otherwise. The box appears for
// the first failure of a run, and one success arms it again: fail, fail, success, fail gives two
// boxes.
TEST_F(GpuManagersDrawingTest, MemoryBoxShowsOncePerRunOfFailures) {
  RenderProperty property;
  DeviceWindow window(db_.get(), &property, std::move(device_));
  const auto attempt = [&](bool fail) {
    RenderEntity e;
    e.faces = NewFace(kRed, 3, 1);
    factory_.ClearFailures();
    // An nth of 0 fails every creation until the script is cleared, which the next attempt does
    // first.
    if (fail) factory_.FailCreation("buffer", 0, kGpuOutOfMemory);
    return window.CreateEntityBuffers(e);
  };
  EXPECT_TRUE(attempt(true));
  EXPECT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_TRUE(attempt(true));
  EXPECT_EQ(messages_->Boxes().size(), 1u);  // the second failure in a row: no box
  EXPECT_FALSE(attempt(false));
  EXPECT_TRUE(attempt(true));
  ASSERT_EQ(messages_->Boxes().size(), 2u);  // re-armed by the success
  EXPECT_NE(messages_->BoxTextsUtf8()[0].find("ディスプレイメモリ"), std::string::npos);
}

// False here means only that no memory failure occurred, not that buffers were made: the faces are
// still in their chain.
TEST_F(GpuManagersDrawingTest, WindowWithoutDeviceLeavesTheEntityAsItIs) {
  RenderProperty property;
  CRenderWndD3D window(db_.get(), &property);
  RenderEntity e;
  e.faces = NewFace(kRed, 3, 1);
  EXPECT_FALSE(window.CreateEntityBuffers(e));
  EXPECT_NE(e.faces, nullptr);
  EXPECT_TRUE(messages_->Boxes().empty());
}

// The window finds the model through its database and uses its own device, so the test passes
// neither to RebuildManagers.
TEST_F(GpuManagersDrawingTest, WindowRebuildsTheDrawingsManagers) {
  ShadingModel& model = ModelOf(*db_);
  model.entities[1] = std::make_unique<RenderEntity>();
  model.meshBundles[BundleKey{1, 0, 1}].push_back(std::make_unique<BundleUpInoAndMesh>(1, NewMesh(1, 3, 1, 0)));
  RenderProperty property;
  DeviceWindow window(db_.get(), &property, std::move(device_));
  window.RebuildManagers();
  EXPECT_EQ(model.managers->meshManagers.size(), 1u);
  EXPECT_TRUE(model.meshBundles.empty());
}

}  // namespace
