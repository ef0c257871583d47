// Ball markers of the interference check: the entity a ball is made of,
// the radius fallback, the list filter, showing and hiding them, the
// narrowing of the list by an area, the camera key frame that looks at a
// hit, and the preview of the current hit and the area rectangle.
#include "interference/kanshou_balls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/naro_cmd.h"
#include "interference/kanshou_command.h"
#include "platform/text.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/interference/kanshou_store_support.h"
#include "tests/interference/primitive_records.h"

namespace {

using kanshoutest::HitSpec;
using kanshoutest::Id;
using kanshoutest::StoreEntity;
using kanshoutest::StoreRecord;

const char* kSmallRadiusMessage = "干渉位置のボールサイズが小さすぎます。半径1ｍｍで作成します";

// The hits of the tests: five hits, hit n between elements 10n and 10n+1.
std::vector<HitSpec> FiveHits() {
  std::vector<HitSpec> hits;
  for (uint64_t n = 1; n <= 5; ++n) hits.push_back({10 * n, 10 * n + 1, {100.0 * static_cast<double>(n), 0, 5}});
  return hits;
}

class KanshouBallsTest : public kanshoutest::KanshouStoreTest {
 protected:
  void SetUp() override {
    KanshouStoreTest::SetUp();
    command_ = std::make_unique<UCmd_T_Kanshou>();
    command_->SetCurLayer(280);
  }
  void TearDown() override {
    command_.reset();
    KanshouStoreTest::TearDown();
  }

  // The live balls of the drawing in store order: (hit number, entity).
  static std::vector<std::pair<int32_t, Index*>> Balls() {
    std::vector<std::pair<int32_t, Index*>> balls;
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus s = FindEntity(kSearchFirst, 0, 58, 0, &id, &cursor); s == 0;
         s = FindEntity(kSearchNext, 0, 58, 0, &id, &cursor)) {
      if (cursor->variant != kKanshouBallVariant) continue;
      int32_t number = 0;
      GetSubrecord(cursor, kKindNumber, 1, &number);
      balls.emplace_back(number, cursor);
    }
    return balls;
  }

  static std::vector<int32_t> Kinds(const Index* e) {
    std::vector<int32_t> kinds;
    for (int32_t n = 1; GetNthSubrecordKind(e, n) != 0; ++n) kinds.push_back(GetNthSubrecordKind(e, n));
    return kinds;
  }

  static std::string Label(Index* ball) {
    void* data = nullptr;
    if (GetSubrecordData(ball, kKindPtext, 1, &data) != 0 || !data) return "<none>";
    return static_cast<const PText*>(data)->text;
  }

  static double SphereRadius(Index* ball) {
    SBall sphere{};
    if (GetSubrecord(ball, kKindSball, 1, &sphere) != 0) return 0;
    return sphere.r;
  }

  std::unique_ptr<UCmd_T_Kanshou> command_;
};

TEST_F(KanshouBallsTest, LabelsReadTheNumberWithAtLeastThreeDigits) {
  const struct {
    int32_t number;
    const char* label;
  } cases[] = {{7, "007"}, {42, "042"}, {999, "999"}, {1234, "1234"}};
  for (const auto& c : cases) {
    PText text{};
    char label[kKanshouLabelSize];
    FillBallLabel(command_.get(), c.number, {1, 2, 3}, 25, &text, label);
    EXPECT_STREQ(text.text, c.label);
    EXPECT_EQ(text.text, label);
    EXPECT_EQ(text.atr, 4);
    EXPECT_EQ(text.angle_mode, 2);
    EXPECT_EQ(text.size_mode, 0);
    EXPECT_EQ(text.p[0], 1);
    EXPECT_EQ(text.p[2], 3);
    EXPECT_EQ(text.w, 25);
    EXPECT_EQ(text.h, 25);
    EXPECT_EQ(text.xv[0], 0);
    EXPECT_EQ(text.a, 0);
  }
}

TEST_F(KanshouBallsTest, BallEntityHoldsItsRecordsInOrder) {
  StoreRecord(1, {});  // a store to build in
  const struct {
    int colour;
    int colourFlag;
    std::vector<int32_t> kinds;
    uint32_t fill;
  } cases[] = {
      {5, 1, {kKindColor, kKindStyle, kKindSball, kKindNumber, kKindPtext}, 0x2000A0u},
      {5, 0, {kKindColor, kKindStyle, kKindSball, kKindNumber, kKindPtext}, 0},
      // Only the low 16 bits of the colour reach the fill word.
      {0x12345, 1, {kKindColor, kKindStyle, kKindSball, kKindNumber, kKindPtext}, ((0x2345u | 0x10000u) << 5)},
      // No colour record for colour 0; the fill word still has bit 16.
      {0, 1, {kKindStyle, kKindSball, kKindNumber, kKindPtext}, 0x10000u << 5},
  };
  for (const auto& c : cases) {
    Index* ball = BuildKanshouBall(command_.get(), 300, c.colour, 7, 40, 12, {1, 2, 3}, c.colourFlag);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->classNo, 58);
    EXPECT_EQ(ball->variant, kKanshouBallVariant);
    int32_t mode = 0, modeno = 0, layer = 0;
    GetEntityMode(ball, &mode, &modeno);
    GetEntityLayer(ball, &layer);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeno, 1);
    EXPECT_EQ(layer & 0xFFFF, 300);
    EXPECT_EQ(Kinds(ball), c.kinds) << c.colour;

    int32_t style = 0, number = 0;
    GetSubrecord(ball, kKindStyle, 1, &style);
    GetSubrecord(ball, kKindNumber, 1, &number);
    EXPECT_EQ(style, 257);
    EXPECT_EQ(number, 12);
    SBall sphere{};
    ASSERT_EQ(GetSubrecord(ball, kKindSball, 1, &sphere), 0);
    EXPECT_EQ(sphere.head.histy, 7);
    EXPECT_EQ(sphere.head.sur, c.fill) << std::hex << sphere.head.sur;
    EXPECT_EQ(sphere.head.col, 0);
    EXPECT_EQ(sphere.o[0], 1);
    EXPECT_EQ(sphere.o[1], 2);
    EXPECT_EQ(sphere.o[2], 3);
    EXPECT_EQ(sphere.r, -40);
    EXPECT_EQ(Label(ball), "012");
    FreeEntity(ball);
  }
}

TEST_F(KanshouBallsTest, RadiusFromTheBarFallsBackToOneWithAMessage) {
  StoreRecord(1, {{10, 11, {0, 0, 0}}});
  const struct {
    const char* text;
    double radius;
    bool message;
  } cases[] = {{"100", 100, false}, {"0.0011", 0.0011, false}, {"0.001", 1, true},
               {"0", 1, true},      {"abc", 1, true},          {"-5", 1, true}};
  for (const auto& c : cases) {
    messages_->Clear();
    command_->m_pBar->m_strBallRadius = c.text;
    Index* chain = BuildKanshouBalls(command_.get());
    ASSERT_NE(chain, nullptr) << c.text;
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_DOUBLE_EQ(SphereRadius(chain), -c.radius) << c.text;
    const std::vector<std::string> fails = messages_->FailTextsUtf8();
    if (c.message)
      EXPECT_EQ(fails, std::vector<std::string>{kSmallRadiusMessage}) << c.text;
    else
      EXPECT_TRUE(fails.empty()) << c.text;
    FreeEntityChain(chain);
  }
}

TEST_F(KanshouBallsTest, OnlyShownHitsWithAPositionGetABall) {
  // No record: no balls.
  StoreEntity(1, 75);
  EXPECT_EQ(BuildKanshouBalls(command_.get()), nullptr);

  StoreRecord(2, FiveHits(), {{60, 61, {9, 9, 9}}});
  RebuildMaxNumberTable();  // new balls numbered after the stored entities
  command_->SetCurColor(3);
  ASSERT_EQ(AddKanshouBalls(command_.get(), BuildKanshouBalls(command_.get())), 0);
  // Every hit gets one (the exclusion's point none), on the command's layer
  // and in its colour; the chain was built newest first.
  std::vector<int32_t> numbers;
  for (const auto& [number, ball] : Balls()) {
    numbers.push_back(number);
    EXPECT_EQ(ball->layer & 0xFFFF, 280);
    int32_t colour = 0;
    EXPECT_EQ(GetSubrecord(ball, kKindColor, 1, &colour), 0);
    EXPECT_EQ(colour, 3);
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{5, 4, 3, 2, 1}));

  // With the filter holding 4, only ball 004 exists after rebuilding.
  KanshouListFilter() = {4};
  ASSERT_EQ(RebuildKanshouBalls(command_.get()), 0);
  const auto balls = Balls();
  ASSERT_EQ(balls.size(), 1u);
  EXPECT_EQ(balls[0].first, 4);
  EXPECT_EQ(Label(balls[0].second), "004");
  SBall sphere{};
  ASSERT_EQ(GetSubrecord(balls[0].second, kKindSball, 1, &sphere), 0);
  EXPECT_EQ(sphere.o[0], 400);
  EXPECT_EQ(sphere.o[2], 5);
}

TEST_F(KanshouBallsTest, ToggleHidesAndShowsTheBalls) {
  StoreRecord(1, FiveHits());
  // A surface of variant 80 without a hit number is no ball to show.
  StoreEntity(2, 58, kKanshouBallVariant);
  RebuildMaxNumberTable();
  EXPECT_FALSE(HasKanshouBalls(command_.get()));

  ASSERT_EQ(ToggleKanshouBalls(command_.get()), 0);
  EXPECT_TRUE(HasKanshouBalls(command_.get()));
  EXPECT_EQ(Balls().size(), 6u);

  ASSERT_EQ(ToggleKanshouBalls(command_.get()), 0);
  EXPECT_FALSE(HasKanshouBalls(command_.get()));
  // Every ball went, the one without a number too.
  EXPECT_TRUE(Balls().empty());
  ASSERT_EQ(ToggleKanshouBalls(command_.get()), 0);
  EXPECT_EQ(Balls().size(), 5u);
}

TEST_F(KanshouBallsTest, BallsTheStoreCannotMakeAreReported) {
  // The store runs out after `after` allocations. Each run either stores a
  // ball for every hit and says so, or says that markers are missing: a
  // silent gap would leave hits that cannot be found in the view.
  StoreRecord(1, FiveHits());
  RebuildMaxNumberTable();
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 200);
    ASSERT_EQ(DeleteKanshouBalls(command_.get()), 1);
    FailStoreAllocationsAfterForTest(after);
    const int status = ToggleKanshouBalls(command_.get());
    FailStoreAllocationsAfterForTest(-1);
    if (status == 0) {
      EXPECT_EQ(Balls().size(), 5u);
      break;
    }
    EXPECT_LT(Balls().size(), 5u);
  }
}

TEST_F(KanshouBallsTest, DeletingBallsMendsTheGroupAroundThem) {
  StoreRecord(1, {});
  // A ball in the middle of a group: its neighbours link to each other
  // afterwards.
  Index* before = StoreEntity(2, 58, 89);
  Index* ball = kanshoutest::StoreBall(3, 1);
  Index* after = StoreEntity(4, 58, 89);
  kanshoutest::SetGroup(before, 3, 0);
  kanshoutest::SetGroup(ball, 4, 2);
  kanshoutest::SetGroup(after, 0, 3);
  EXPECT_EQ(DeleteKanshouBalls(command_.get()), 1);
  EXPECT_TRUE(Balls().empty());
  GroupLinks links{};
  ASSERT_EQ(GetSubrecord(kanshoutest::Live(2), kKindGroup, 1, &links), 0);
  EXPECT_EQ(links.next, Id(4));
  ASSERT_EQ(GetSubrecord(kanshoutest::Live(4), kKindGroup, 1, &links), 0);
  EXPECT_EQ(links.prev, Id(2));
}

TEST_F(KanshouBallsTest, NarrowingAddsTheShownHitsInsideTheArea) {
  StoreRecord(1, FiveHits());  // hits at x = 100 .. 500
  Matrix4d view;
  MatrixIdentity(&view);
  auto point = [&](double x, double y, bool withView) {
    ArgUnitPnt unit(Point3d{x, y, 0});
    if (withView) unit.SetViewMatrix(view);
    return unit;
  };

  GetPnts area;
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), -10);
  area.AddUnit(point(50, -10, false));
  area.AddUnit(point(250, 10, false));
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), -10);  // no view transform
  area.ClearUnits();
  area.AddUnit(point(50, -10, true));
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), -11);  // no second point
  EXPECT_TRUE(KanshouListFilter().empty());

  // The corners in any order; the border counts (tolerance 0.001).
  area.AddUnit(point(300.0005, 10, false));
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), 0);
  EXPECT_EQ(KanshouListFilter(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(command_->m_pBar->m_nClearFlag, 1);

  // Narrowing again appends the shown hits inside: 4 is not shown.
  area.ClearUnits();
  area.AddUnit(point(450, 10, true));
  area.AddUnit(point(250, -10, false));
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), 0);
  EXPECT_EQ(KanshouListFilter(), (std::vector<uint32_t>{1, 2, 3, 3}));

  // The hit positions are taken into the view first.
  KanshouListFilter().clear();
  MatrixTranslate(Point3d{-500, 0, 0}, 1, &view);  // x shifted by -500
  area.ClearUnits();
  area.AddUnit(point(-10, -10, true));
  area.AddUnit(point(10, 10, false));
  EXPECT_EQ(NarrowListByArea(command_.get(), area, 7), 0);
  EXPECT_EQ(KanshouListFilter(), (std::vector<uint32_t>{5}));
}

TEST_F(KanshouBallsTest, KeyFrameLooksAtTheHitFromTwoThousandAway) {
  RenderKeyframeData out;
  // Without a camera: along +y.
  ASSERT_TRUE(ComputeHitKeyframe({100, 200, 300}, nullptr, &out));
  EXPECT_EQ(out.direction.y, 1);
  EXPECT_EQ(out.GetEye().x, 100);
  EXPECT_EQ(out.GetEye().y, 200 - kKanshouViewDistance);
  EXPECT_EQ(out.GetEye().z, 300);
  EXPECT_EQ(out.position.z, -300);  // kept with z negated

  // From the camera's eye (stored with z negated) towards the hit.
  RenderKeyframeData camera;
  camera.Set({0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(ComputeHitKeyframe({3000, 4000, 0}, &camera, &out));
  EXPECT_NEAR(out.direction.x, 0.6, 1e-12);
  EXPECT_NEAR(out.direction.y, 0.8, 1e-12);
  EXPECT_NEAR(out.GetEye().x, 1800, 1e-9);
  EXPECT_NEAR(out.GetEye().y, 2400, 1e-9);

  camera.position = {0, 0, -100};  // the eye at z = +100
  ASSERT_TRUE(ComputeHitKeyframe({0, 0, 1100}, &camera, &out));
  EXPECT_NEAR(out.direction.z, 1, 1e-12);
  EXPECT_NEAR(out.GetEye().z, -900, 1e-9);

  // The camera already stands at the hit: nothing changes.
  RenderKeyframeData untouched;
  untouched.number = 9;
  EXPECT_FALSE(ComputeHitKeyframe({0.05, 0, 100}, &camera, &untouched));
  EXPECT_EQ(untouched.number, 9);
  EXPECT_EQ(untouched.direction.y, 1);
}

TEST_F(KanshouBallsTest, PreviewShowsTheCurrentHitOnInputChanges) {
  Index* a = StoreEntity(20, 75);
  const SCircle2 body = primrec::MakeScircle2({0, 0, 0}, {100, 0, 0}, {0, 0, 1}, 10);
  ASSERT_EQ(AddSubrecords(a, kKindScircle2, {&body}), 0);
  StoreEntity(21, 75);
  StoreRecord(1, FiveHits());
  command_->m_pBar->m_strMarkRadius = "30";

  command_->m_nCurrentHit = 2;
  command_->BarUpdate(0, 0, 1);  // a mouse move leaves the preview alone
  EXPECT_FALSE(command_->m_preview.IsVisible());
  command_->BarUpdate(0, 0, 2);
  ASSERT_TRUE(command_->m_preview.IsVisible());
  EXPECT_TRUE(command_->m_previewMark.IsVisible());
  EXPECT_EQ(command_->m_preview.GetEntities(), command_->m_pPreviewChain);
  EXPECT_EQ(command_->m_previewMark.m_nKind, 11);
  EXPECT_EQ(command_->m_previewMark.m_p0.x, 200);
  EXPECT_EQ(command_->m_previewMark.m_v0, 30);
  EXPECT_EQ((std::vector<int>{command_->m_previewMark.m_nMode, command_->m_previewMark.m_nModeNumber,
                              command_->m_previewMark.m_f, command_->m_previewMark.m_n}),
            (std::vector<int>{1, 1, 1, 7}));
  // Highlighted copies of both elements, not the stored ones.
  std::vector<EntityId> ids;
  for (Index* e = command_->m_pPreviewChain; e; e = e->next) {
    ids.push_back(EntityIdOf(*e));
    EXPECT_NE(e, kanshoutest::Live(GetIdNumber(EntityIdOf(*e))));
  }
  EXPECT_EQ(ids, (std::vector<EntityId>{Id(21), Id(20)}));
  SCircle2 copied{};
  ASSERT_EQ(GetSubrecord(command_->m_pPreviewChain->next, kKindScircle2, 1, &copied), 0);
  EXPECT_EQ(copied.head.sur, (1u << 21) | (291u << 5));

  // A hit the filter hides has no preview.
  KanshouListFilter() = {1};
  command_->BarUpdate(0, 0, 2);
  EXPECT_FALSE(command_->m_preview.IsVisible());
  EXPECT_FALSE(command_->m_previewMark.IsVisible());
  EXPECT_EQ(command_->m_pPreviewChain, nullptr);
}

TEST_F(KanshouBallsTest, AreaMarkSpansTheFirstPointAndTheCursor) {
  command_->m_pBar->m_nAction = 7;
  GetPnts& area = command_->m_areaInput;
  const ArgUnitPnt cursor(Point3d{100, 50, 0});
  const ArgUnitPnt snap(Point3d{-20, -10, 0});

  command_->BarUpdate(0, 0, 1);  // no corner at all
  EXPECT_FALSE(command_->m_areaMark.IsVisible());

  // Before a first point: the snapped point and the cursor.
  area.SetSnapUnit(&snap);
  area.SetCurrentUnit(&cursor);
  command_->BarUpdate(0, 0, 1);
  ASSERT_TRUE(command_->m_areaMark.IsVisible());
  EXPECT_EQ(command_->m_areaMark.m_nKind, 3);
  EXPECT_EQ(command_->m_areaMark.m_p0.x, 40);
  EXPECT_EQ(command_->m_areaMark.m_p0.y, 20);
  EXPECT_EQ(command_->m_areaMark.m_v0, 120);
  EXPECT_EQ(command_->m_areaMark.m_v1, 60);

  // After it: the first point and the snapped point, else the cursor.
  area.AddUnit(ArgUnitPnt(Point3d{0, 0, 0}));
  command_->BarUpdate(0, 0, 1);
  EXPECT_EQ(command_->m_areaMark.m_v0, 20);
  area.SetSnapUnit(nullptr);
  command_->BarUpdate(0, 0, 1);
  EXPECT_EQ(command_->m_areaMark.m_v0, 100);
  EXPECT_EQ(command_->m_areaMark.m_v1, 50);

  // Picked in a view at scale 2: sizes in the view's units.
  Matrix4d view;
  MatrixScale(2, &view);
  ArgUnitPnt viewed(Point3d{100, 50, 0});
  viewed.SetViewMatrix(view);
  area.SetCurrentUnit(&viewed);
  command_->BarUpdate(0, 0, 1);
  EXPECT_EQ(command_->m_areaMark.m_v0, 50);
  EXPECT_EQ(command_->m_areaMark.m_p3.x, 1);
}

}  // namespace
