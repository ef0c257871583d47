/*
 * Checks how entities are filtered for shading and how a drawing keeps its layer and mode flags.
 * The fixture turns a short list of specs into a linked entity chain, then passes the entities one
 * by one to GetShadingEntityInfo with a single ShadingBuildState, so an answer can depend on the
 * entities around it. The other tests fill flag arrays from a Database, first with its defaults,
 * then with values written to it.
 */
#include "document/shading_flags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/database.h"
#include "document/shading.h"
#include "render3d/layer_reset.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

class ShadingFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRender3dLayer(); }
  void TearDown() override {
    FreeEntityChain(chain_);
    ResetRender3dLayer();
  }

  struct Spec {
    int classNo;
    int variant;
    std::vector<int32_t> groups;  // its figgroupno values, in order
  };

  // Builds a chain whose `next` order is the order of `specs`.
  const Index* Build(const std::vector<Spec>& specs) {
    // Linking puts the new entity in front of chain_, so the specs are taken last to first. For
    // three specs the chain holds the third, then the second and third, then all of them in order.
    for (auto it = specs.rbegin(); it != specs.rend(); ++it) {
      Index* e = AllocEntity();
      e->classNo = static_cast<uint16_t>(it->classNo);
      e->variant = static_cast<uint16_t>(it->variant);
      // The numbers {5, 9} become two subrecords in that order; the 0x20 cases depend on which one
      // comes second.
      for (int32_t g : it->groups) {
        const auto raw = static_cast<uint32_t>(g);
        EXPECT_EQ(AddSubrecords(e, kKindFiggroupno, {&raw}), 0);
      }
      LinkEntityChain(&chain_, e);
    }
    return chain_;
  }

  // One state serves the whole chain, because a head's effect reaches the entities after it. Build
  // runs once, in the loop's initialiser, and leaves the chain in chain_ for the caller or
  // TearDown to free.
  std::vector<int> Walk(int32_t mask, const std::vector<Spec>& specs) {
    ShadingBuildState state;
    ShadingBuildState::Init(state, mask);
    std::vector<int> out;
    for (const Index* e = Build(specs); e; e = e->next) out.push_back(GetShadingEntityInfo(state, e));
    return out;
  }

  Index* chain_ = nullptr;
};

constexpr int kHead = 77;
constexpr int kPlain = 59;

TEST_F(ShadingFlagsTest, FigureGroupFilterFollowsTheStoreOrder) {
  struct Case {
    const char* name;
    int32_t mask;
    std::vector<Spec> entities;
    std::vector<int> expected;
  };
  const Spec plain{kPlain, 0, {}};
  const Spec parametric{kHead, 25, {}};
  const Spec box{kHead, 88, {}};
  // In the first box case the search starts past the head's neighbour and finds group 5 on the
  // third entity. The first four entities give 1, the plain fifth ends the group, and the sixth
  // gives 0 although its number is 5 again.
  const std::vector<Case> cases = {
      {"a parametric part head and the entity after it are shown", 0, {parametric, plain, plain, plain}, {1, 1, 0, 0}},
      {"with 0x10 they are hidden", 0x10, {parametric, plain, plain}, {-1, -1, 0}},
      {"a box head shows itself and the next entity, then its group, until an entity without a group",
       0,
       {box, plain, {kPlain, 0, {5}}, {kPlain, 0, {5, 9}}, plain, {kPlain, 0, {5}}},
       {1, 1, 1, 1, 0, 0}},
      {"0x10 hides the group's members", 0x10, {box, plain, {kPlain, 0, {5}}, plain}, {1, 1, -1, 0}},
      {"0x20 shows only members whose second number is the group's",
       0x20,
       {box, plain, {kPlain, 0, {5, 5}}, {kPlain, 0, {5, 9}}, {kPlain, 0, {5}}, plain},
       {1, 1, 1, -1, -1, 0}},
      {"negative group numbers are walked past when the group is sought",
       0x20,
       {box, plain, {kPlain, 0, {-1}}, {kPlain, 0, {7, 7}}, {kPlain, 0, {7, 8}}},
       {1, 1, -1, 1, -1}},
      {"an entity without a group before one is found: no group",
       0,
       {box, plain, plain, {kPlain, 0, {5}}},
       {0, 0, 0, 0}},
      {"the head's own neighbour is not searched", 0, {box, {kPlain, 0, {5}}}, {0, 0}},
      {"a part head of another variant ends a group",
       0,
       {box, plain, {kPlain, 0, {5}}, {kHead, 1, {}}, {kPlain, 0, {5}}},
       {1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.mask, c.entities), c.expected) << c.name;
    // Build links onto whatever chain_ holds, so it must be null before the next case. The null
    // also keeps TearDown from freeing the last chain twice.
    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(ShadingFlagsTest, InitClearsTheStateAndKeepsTheMask) {
  ShadingBuildState state;
  // The fields that Init has to clear start nonzero, so one it left alone would show.
  state.active = 1;
  state.remaining = 3;
  state.groupNumber = 4;
  state.countdown = 5;
  state.result = -1;
  ShadingBuildState::Init(state, 0x30);
  EXPECT_EQ(state.active, 0);
  EXPECT_EQ(state.remaining, 0);
  EXPECT_EQ(state.groupNumber, 0);
  EXPECT_EQ(state.countdown, 0);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.flags, 0x30);
  EXPECT_EQ(GetShadingEntityInfo(state, nullptr), 0);
}

TEST_F(ShadingFlagsTest, DefaultMasksShowTheUsualModeNumbersAndTranslucentLayers) {
  Database db;
  ResetShadingMasks(db);
  uint8_t layers[kShadingLayerFlagCount];
  uint8_t modes[kShadingModeFlagCount];
  GetLayerShadingFlags(&db, layers);
  GetShadingModelMask(&db, modes);
  EXPECT_EQ(layers[1], 0);
  EXPECT_EQ(layers[1024], 0);
  EXPECT_EQ(layers[1025], 0x44);
  EXPECT_EQ(layers[1280], 0x44);
  EXPECT_EQ(layers[1281], 0);
  for (int m = 0; m < kShadingModeFlagCount; ++m) {
    const bool shown = (m >= 1 && m <= 5) || (m >= 7 && m <= 10) || m == 20 || (m >= 26 && m <= 29);
    EXPECT_EQ(modes[m], shown ? 0 : 0x11) << "mode number " << m;
  }
}

TEST_F(ShadingFlagsTest, FlagsRoundTripThroughTheDrawing) {
  Database db;
  uint8_t layers[kShadingLayerFlagCount];
  uint8_t modes[kShadingModeFlagCount];
  // The values wrap at 256, so layer 37 gets 259 - 256 = 3. As 7 is odd, 256 consecutive layers
  // all get different values, and an entry stored under a wrong nearby layer is noticed.
  for (int i = 0; i < kShadingLayerFlagCount; ++i) layers[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < kShadingModeFlagCount; ++i) modes[i] = static_cast<uint8_t>(i + 100);
  SetLayerShadingFlags(&db, layers);
  SetShadingModelMask(&db, modes);

  uint8_t back[kShadingLayerFlagCount] = {};
  uint8_t modesBack[kShadingModeFlagCount] = {};
  GetLayerShadingFlags(&db, back);
  GetShadingModelMask(&db, modesBack);
  EXPECT_EQ(std::memcmp(back, layers, sizeof back), 0);
  EXPECT_EQ(std::memcmp(modesBack, modes, sizeof modes), 0);

  // No 3D window shares the view's frame: the drawing's flags, false.
  std::memset(back, 0xEE, sizeof back);
  // `back` already held the right flags, so without the 0xEE fill a call that wrote nothing would
  // pass.
  EXPECT_FALSE(GetFrameLayerFlags(&db, back));
  EXPECT_EQ(std::memcmp(back, layers, sizeof back), 0);

  // A null drawing leaves the caller's buffer alone.
  std::memset(back, 0xEE, sizeof back);
  GetLayerShadingFlags(nullptr, back);
  // Layer 5 was given 35, so 0xEE here can only be the fill.
  EXPECT_EQ(back[5], 0xEE);
  SetLayerShadingFlags(nullptr, layers);  // nothing to crash on
}

}  // namespace
