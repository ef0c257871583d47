// Picking and the area box over the managers' CPU copies. The answers are
// worked out by hand: axis-aligned boxes hit by axis-parallel rays, so the
// hit distance is the distance to a box face.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/recording_messages.h"
#include "render3d/gpu.h"
#include "render3d/gpu_managers.h"
#include "render3d/gpu_recording.h"
#include "render3d/gpu_records.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"

namespace {

// A closed box [lo, hi] whose 12 triangles face outwards: (v1 - v0) x
// (v2 - v1) points away from the centre.
RenderMesh* NewBox(uint32_t colour, std::array<float, 3> lo, std::array<float, 3> hi) {
  auto* m = new RenderMesh;
  m->colour = colour;
  m->vertexCount = 8;
  m->triangleCount = 12;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
    m->vertices.insert(m->vertices.end(), {p[0], p[1], p[2], 0, 0, 0});
  }
  // Each side as two triangles of corner numbers (bit 0 x, bit 1 y, bit 2 z).
  const int sides[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  const auto at = [&](int v, int k) { return m->vertices[size_t{6} * v + k]; };
  float centre[3];
  for (int k = 0; k < 3; ++k) centre[k] = (lo[k] + hi[k]) / 2;
  for (const auto& s : sides) {
    for (const auto& tri : {std::array<int, 3>{s[0], s[1], s[2]}, std::array<int, 3>{s[0], s[2], s[3]}}) {
      float a[3], b[3], n[3], c[3];
      for (int k = 0; k < 3; ++k) {
        a[k] = at(tri[1], k) - at(tri[0], k);
        b[k] = at(tri[2], k) - at(tri[1], k);
        c[k] = (at(tri[0], k) + at(tri[1], k) + at(tri[2], k)) / 3 - centre[k];
      }
      n[0] = a[1] * b[2] - a[2] * b[1];
      n[1] = a[2] * b[0] - a[0] * b[2];
      n[2] = a[0] * b[1] - a[1] * b[0];
      const bool outward = n[0] * c[0] + n[1] * c[1] + n[2] * c[2] > 0;
      m->triangles.push_back(static_cast<uint16_t>(tri[0]));
      m->triangles.push_back(static_cast<uint16_t>(outward ? tri[1] : tri[2]));
      m->triangles.push_back(static_cast<uint16_t>(outward ? tri[2] : tri[1]));
    }
  }
  return m;
}

constexpr std::array<float, 3> kOrigin = {-10.0f, 0.3f, 0.6f};
constexpr std::array<float, 3> kAlongX = {1.0f, 0.0f, 0.0f};

class RenderPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    ASSERT_EQ(factory_.CreateDevice(GpuDriverType::kHardware, &device_), kGpuOk);
  }
  void TearDown() override {
    db_.reset();
    messages_.reset();
    ResetRender3dLayer();
  }

  ShadingModel& Model() { return ModelOf(*db_); }
  // A box of entity `key` in the bundle of (layer, colour), x from x0 to x1,
  // y and z from 0 to 1.
  void AddBox(uint64_t key, int32_t colour, float x0, float x1, int32_t layer = 1) {
    auto& e = Model().entities[key];
    if (!e) {
      e = std::make_unique<RenderEntity>();
      e->layer = static_cast<uint32_t>(layer);
    }
    Model().meshBundles[BundleKey{layer, 0, colour}].push_back(
        std::make_unique<BundleUpInoAndMesh>(key, NewBox(static_cast<uint32_t>(colour), {x0, 0, 0}, {x1, 1, 1})));
  }
  void AddBoxAt(uint64_t key, int32_t colour, std::array<float, 3> lo, std::array<float, 3> hi) {
    auto& e = Model().entities[key];
    if (!e) {
      e = std::make_unique<RenderEntity>();
      e->layer = 1;
    }
    Model().meshBundles[BundleKey{1, 0, colour}].push_back(
        std::make_unique<BundleUpInoAndMesh>(key, NewBox(static_cast<uint32_t>(colour), lo, hi)));
  }
  void Build() { RebuildShadingManagers(device_.get(), device_->ImmediateContext(), Model()); }
  bool Pick(RenderPickResult* out, const std::vector<std::array<float, 4>>& planes = {},
            std::array<float, 3> origin = kOrigin, std::array<float, 3> direction = kAlongX) {
    return PickShadingManagers(Model(), layerFlags_, origin.data(), direction.data(), planes, 0, out);
  }

  RecordingGpuFactory factory_;
  std::unique_ptr<GpuDevice> device_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  uint8_t layerFlags_[1550] = {};  // the view's: every layer shown opaque
};

void ExpectPoint(const float actual[3], std::array<float, 3> expected) {
  EXPECT_FLOAT_EQ(actual[0], expected[0]);
  EXPECT_FLOAT_EQ(actual[1], expected[1]);
  EXPECT_FLOAT_EQ(actual[2], expected[2]);
}

TEST_F(RenderPickTest, NearestFrontFaceAndTheFarthestBackFaceOfItsManager) {
  AddBox(1, 3, 5, 6);  // farther, bundled first
  AddBox(2, 3, 2, 3);
  Build();
  ASSERT_EQ(Model().managers->meshManagers.size(), 1u);
  RenderPickResult r;
  ASSERT_TRUE(Pick(&r));
  EXPECT_EQ(r.entity, 2u);
  ExpectPoint(r.hit, {2.0f, 0.3f, 0.6f});
  ExpectPoint(r.far, {6.0f, 0.3f, 0.6f});
  ExpectPoint(r.normal, {-1.0f, 0.0f, 0.0f});
}

TEST_F(RenderPickTest, HiddenPiecesAreSkipped) {
  AddBox(1, 3, 2, 3);
  AddBox(2, 3, 5, 6);
  Build();
  HideEntityMeshPieces(Model(), 1);
  RenderPickResult r;
  ASSERT_TRUE(Pick(&r));
  EXPECT_EQ(r.entity, 2u);
  ExpectPoint(r.hit, {5.0f, 0.3f, 0.6f});
}

TEST_F(RenderPickTest, ClipPlaneInFrontOfTheHitDropsThatManager) {
  AddBox(1, 3, 2, 3);
  AddBox(2, 3, 5, 6);  // same manager, visible behind the plane, still dropped
  Build();
  const std::vector<std::array<float, 4>> keepBeyond4 = {{1, 0, 0, -4}};
  RenderPickResult r;
  r.entity = 77;
  EXPECT_FALSE(Pick(&r, keepBeyond4));
  EXPECT_EQ(r.entity, 77u);  // untouched

  AddBox(3, 4, 7, 8);  // another manager
  Build();
  ASSERT_TRUE(Pick(&r, keepBeyond4));
  EXPECT_EQ(r.entity, 3u);
  ExpectPoint(r.hit, {7.0f, 0.3f, 0.6f});
  // A plane that keeps the hit side changes nothing; exactly on the plane is
  // cut away.
  ASSERT_TRUE(Pick(&r, {{-1, 0, 0, 4}}));
  EXPECT_EQ(r.entity, 1u);
  ASSERT_TRUE(Pick(&r, {{1, 0, 0, -2}}));
  EXPECT_EQ(r.entity, 3u) << "the hit at x = 2 lies on the plane";
}

TEST_F(RenderPickTest, OnlyBackFacesHitPicksNothing) {
  AddBox(1, 3, 2, 3);
  Build();
  RenderPickResult r;
  EXPECT_FALSE(Pick(&r, {}, {2.5f, 0.3f, 0.6f}));
  // Looking away from the box, nothing either.
  EXPECT_FALSE(Pick(&r, {}, kOrigin, {-1.0f, 0.0f, 0.0f}));
}

TEST_F(RenderPickTest, EqualDistancesGoToTheLaterManager) {
  AddBox(1, 3, 2, 3);
  AddBox(2, 4, 2, 3);  // the same box in the manager made after
  Build();
  ASSERT_EQ(Model().managers->meshManagers.size(), 2u);
  RenderPickResult r;
  ASSERT_TRUE(Pick(&r));
  EXPECT_EQ(r.entity, 2u);
}

TEST_F(RenderPickTest, HiddenLayersAndSheetsAreNotPicked) {
  AddBox(1, 3, 2, 3, 5);
  AddBox(2, 3, 5, 6, 6);
  Build();
  layerFlags_[5] |= 2;  // the layer's hidden bit
  RenderPickResult r;
  ASSERT_TRUE(Pick(&r));
  EXPECT_EQ(r.entity, 2u);
  RenderProperty::SetShowRenderSheet(0, false);
  EXPECT_FALSE(Pick(&r));
}

TEST_F(RenderPickTest, WindowPicksWithItsClipPlanes) {
  AddBox(1, 3, 2, 3);
  AddBox(2, 4, 5, 6);
  Build();
  RenderProperty property;
  CRenderWndD3D window(db_.get(), &property);
  uint64_t entity = 0;
  float hit[3], far[3], normal[3];
  ASSERT_TRUE(window.Pick(kOrigin.data(), kAlongX.data(), &entity, hit, far, normal, 0));
  EXPECT_EQ(entity, 1u);
  ExpectPoint(far, {3.0f, 0.3f, 0.6f});
}

// ---- The area box ----------------------------------------------------------------------

TEST(ExtendBoxTest, FirstPointSetsTheBoxLaterOnesWidenIt) {
  float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
  const float p0[3] = {1, 2, 3}, p1[3] = {0, 5, 3}, p2[3] = {4, 1, -1};
  ExtendBox(0, lo, hi, p0);
  ExpectPoint(lo, {1, 2, 3});
  ExpectPoint(hi, {1, 2, 3});
  ExtendBox(1, lo, hi, p1);
  ExtendBox(2, lo, hi, p2);
  ExpectPoint(lo, {0, 1, -1});
  ExpectPoint(hi, {4, 5, 3});
}

TEST_F(RenderPickTest, AreaBox) {
  struct Case {
    const char* name;
    bool boxes;
    std::array<float, 4> limit;  // lower-left x, y, upper-right x, y
    std::array<float, 3> min, max;
  };
  // Extents kept with the data: (-1, -2, -3) .. (40, 50, 60).
  const Case cases[] = {
      {"empty data: the extents", false, {0, 0, 0, 0}, {-1, -2, -3}, {40, 50, 60}},
      {"the visible boxes", true, {0, 0, 100, 100}, {2, 0, 0}, {9, 1, 1}},
      {"limit area smaller: XY from it, Z 0", true, {3, 0.25f, 4, 0.5f}, {3, 0.25f, 0}, {4, 0.5f, 0}},
      {"no limit area", true, {0, 0, 0, 0}, {2, 0, 0}, {9, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearShadingData(*db_);
    if (c.boxes) {
      AddBox(1, 3, 2, 3);
      AddBox(2, 3, 5, 6);
      AddBox(3, 4, 8, 9);
      AddBox(4, 4, 50, 60);
      Build();
      HideEntityMeshPieces(Model(), 4);
    }
    const float extents[6] = {-1, -2, -3, 40, 50, 60};
    for (int i = 0; i < 6; ++i) db_->Shading().modelBox[i] = extents[i];
    for (int i = 0; i < 4; ++i) db_->Shading().clientRect[i] = c.limit[i];
    float lo[3], hi[3];
    ShadingAreaMinMax(*db_, false, lo, hi);
    ExpectPoint(lo, c.min);
    ExpectPoint(hi, c.max);
  }
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());
}

// The key state comes from the host.
class ShiftHost : public RenderWindowHost {
 public:
  void ClientRect(int* l, int* t, int* r, int* b) const override { *l = *t = 0, *r = *b = 100; }
  bool IsKeyDown(int key) const override { return key == 0x10 && shift; }
  bool shift = false;
};

TEST_F(RenderPickTest, WindowAreaReportsOnlyWithShift) {
  AddBox(1, 3, 2, 3);
  Build();
  for (int i = 0; i < 4; ++i) db_->Shading().clientRect[i] = 0;
  RenderProperty property;
  CRenderWndD3D window(db_.get(), &property);
  ShiftHost host;
  window.SetHost(&host);
  float lo[3], hi[3];
  window.GetAreaMinMax(lo, hi);
  ExpectPoint(lo, {2, 0, 0});
  ExpectPoint(hi, {3, 1, 1});
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());
  host.shift = true;
  window.GetAreaMinMax(lo, hi);
  std::string bar;
  for (const std::string& line : messages_->MessageBarUtf8()) bar += line;
  EXPECT_NE(bar.find("AreaMin( 2.000000, 0.000000 )\r\nAreaMax( 3.000000, 1.000000 )\r\nArea = 1.000000\r\n"),
            std::string::npos)
      << bar;
  EXPECT_NE(bar.find("MeshFace = 12"), std::string::npos) << bar;
  window.SetHost(nullptr);
}

// A pick skips the managers and pieces its ray misses; over a seeded field
// of boxes it must still find what testing every triangle finds: the box
// the ray enters first, worked out here by the slab method.
TEST_F(RenderPickTest, SkippingMissedBoxesFindsTheFirstBoxAlongTheRay) {
  std::mt19937 random(20261220);
  std::uniform_real_distribution<float> place(0.0f, 100.0f);
  std::uniform_real_distribution<float> size(0.5f, 6.0f);
  std::vector<std::array<float, 6>> boxes;
  // Enough boxes of three colours for several managers per colour.
  for (uint64_t key = 1; key <= 12000; ++key) {
    const std::array<float, 3> lo = {place(random), place(random), place(random) * 0.1f};
    const std::array<float, 3> hi = {lo[0] + size(random), lo[1] + size(random), lo[2] + size(random)};
    AddBoxAt(key, static_cast<int32_t>(key % 3), lo, hi);
    boxes.push_back({lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
  }
  Build();
  ASSERT_GT(Model().managers->meshManagers.size(), 3u);
  const auto entry = [](const std::array<float, 6>& box, const float o[3], const float d[3]) {
    double near = 0.0, far = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
      double t0 = (box[i] - o[i]) / d[i], t1 = (box[3 + i] - o[i]) / d[i];
      if (t0 > t1) std::swap(t0, t1);
      near = std::max(near, t0);
      far = std::min(far, t1);
    }
    return near <= far ? near : -1.0;
  };
  std::uniform_real_distribution<float> aim(-0.6f, 0.6f);
  int hits = 0;
  for (int ray = 0; ray < 300; ++ray) {
    // From above the field, looking down at a slant.
    const float origin[3] = {place(random), place(random), 40.0f};
    float direction[3] = {aim(random), aim(random), -1.0f};
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + 1.0f);
    for (float& c : direction) c /= length;
    double best = -1.0;
    uint64_t expected = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const double t = entry(boxes[i], origin, direction);
      if (t >= 0.0 && (best < 0.0 || t < best)) {
        best = t;
        expected = i + 1;
      }
    }
    RenderPickResult r;
    const bool found = Pick(&r, {}, {origin[0], origin[1], origin[2]}, {direction[0], direction[1], direction[2]});
    SCOPED_TRACE(ray);
    ASSERT_EQ(found, expected != 0);
    if (!found) continue;
    ++hits;
    EXPECT_EQ(r.entity, expected);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.hit[k], origin[k] + best * direction[k], 1e-3);
  }
  EXPECT_GT(hits, 100);  // the field is dense enough for most rays to hit
}

}  // namespace
