// The cut solid of an architecture group figure names a shape in the
// drawing's part store: when that shape cannot be stored, no solid naming
// it is made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/brep_difference.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "platform/color_palette.h"
#include "tests/convert/arch_test_support.h"

namespace {

constexpr uint32_t kWallLayer2D = 3;
constexpr uint32_t kOpeningLayer2D = 5;

// The six faces of an axis-aligned box as outline records.
void AddBox(uint32_t layer2d, const FPoint& lo, const FPoint& hi, std::vector<ArchGroupRecord>* records) {
  const FPoint c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& q : quads) {
    ArchGroupRecord record;
    record.layer = layer2d;
    record.lineWidth = 0.5;
    record.lineColor = MakeRenderColor(0, 0, 255);
    record.points = {c[q[0]], c[q[1]], c[q[2]], c[q[3]]};
    records->push_back(record);
  }
}

// A wall 4000 long, 200 thick, 3000 high with a door through it.
std::unique_ptr<OTEntityProperty> WallWithDoor(uint64_t element) {
  auto attribute = std::make_unique<ArchGroupAttribute>();
  AddBox(kWallLayer2D, FPoint(0, 0, 0), FPoint(4000, 200, 3000), &attribute->records);
  AddBox(kOpeningLayer2D, FPoint(1000, 0, 0), FPoint(2000, 200, 2000), &attribute->records);
  attribute->category = "Wall";
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kArchGroupAttributeKind;
  figure->category = 4;
  figure->elementNumber = element;
  figure->attributes.push_back(std::move(attribute));
  return figure;
}

class ArchGroupShapesTest : public archtest::ArchConverterFixture {
 protected:
  void PrepareConverter() override {
    converter_->Context().m_freeLayers = {20, 21};
    converter_->layers[kWallLayer2D].name = "Wall";
    converter_->layers[kOpeningLayer2D].name = "Wall Opening";
  }
};

TEST_F(ArchGroupShapesTest, SolidIsMadeOnlyWithItsStoredShape) {
  SetBrepDifferenceAvailable(true);
  converter_->Architecture().LoadArchSettings();
  auto stored = WallWithDoor(91);
  ASSERT_EQ(Convert(stored.get()), 1);
  const Database::PartRecords* shape = nullptr;
  EXPECT_TRUE(db_.FindPartText("$91", &shape));
  EXPECT_NE(converter_->Context().m_resultChain, nullptr);
  FreeEntityChain(converter_->Context().m_resultChain);
  converter_->Context().m_resultChain = nullptr;

  // Without a drawing to keep the shape in, the figure is refused whole.
  converter_->Context().m_db = nullptr;
  auto unstored = WallWithDoor(92);
  EXPECT_EQ(Convert(unstored.get()), 0);
  EXPECT_EQ(converter_->Context().m_resultChain, nullptr);
  EXPECT_FALSE(db_.FindPartText("$92", &shape));
}

}  // namespace
