// What the read of the bundled office floor gives a user to look at,
// beyond the bodies themselves: the equipment drawings at the floor the
// equipment stands on, the windows and doors apart from their walls, and
// the design airflow on every duct route.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/vrml_export.h"
#include "document/database.h"
#include "document/shading.h"
#include "handover/material_classes.h"
#include "platform/color_palette.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/model_queries.h"

namespace {

constexpr double kFloorLevel = 4000.0;  // the sheet 2F of the example
constexpr uint16_t kVariantEquipmentHead = 88;
constexpr uint16_t kVariantMember = 86;
constexpr uint16_t kVariantOpening = 90;
constexpr int kAnyDuctClass = 0xff00;

int32_t ColourOf(const Index* e) {
  int32_t colour = 0;
  GetSubrecord(e, kKindColor, 1, &colour);
  return colour;
}

class ExampleModelTest : public ExampleDrawingTest {};

// The equipment keeps its plan drawing where no view of its box takes it:
// on the floor it stands on, as every drawing of the sheet lies there
// (grid lines, dimensions), not 4 m below it at the drawing plane.
TEST_F(ExampleModelTest, EquipmentDrawingsLieAtTheirFloor) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  std::set<uint64_t> equipment;
  for (Index* head : EntitiesOfClass(kClassPartHead)) {
    if (head->variant != kVariantEquipmentHead) continue;
    const uint64_t element = db_->FindEntityLink(EntityIdOf(*head));
    if (element != 0) equipment.insert(element);
  }
  ASSERT_GE(equipment.size(), 10u);

  std::set<uint64_t> drawn;
  for (Index* e : EntitiesOfClass(kClassSurface)) {
    const uint64_t element = db_->FindEntityLink(EntityIdOf(*e));
    if (equipment.count(element) == 0) continue;
    int32_t group = -1;
    if (GetSubrecord(e, kKindFiggroupno, 1, &group) == 0 && group >= 0 && group <= 4) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindSpolyline, 1, &data) != 0 || data == nullptr) continue;
    const auto* outline = static_cast<const SPolyline*>(data);
    for (int32_t i = 0; i < outline->cnt; ++i) {
      EXPECT_DOUBLE_EQ(outline->p[i].z, kFloorLevel) << "element " << element << ", vertex " << i;
    }
    drawn.insert(element);
  }
  // The ten equipment figures of the services keep their plan outlines
  // (the electrical ones draw theirs otherwise).
  EXPECT_GE(drawn.size(), 10u);
}

// Windows and doors fill the openings of their walls: drawn without a
// fill of their own they take the shipped fixture colour, which the
// palette shows unlike the walls' grey, and like the rest of the building
// they lie on translucent layers, which the export writes half
// transparent.
TEST_F(ExampleModelTest, WindowsAndDoorsStandOutOfTheirWalls) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  std::set<uint32_t> wallColours;
  std::vector<Index*> openings;
  for (Index* e : EntitiesOfClass(kClassSurface)) {
    if (e->variant == kVariantMember) wallColours.insert(ColorPalette::GetRenderColor(ColourOf(e)) & 0xFFFFFFu);
    if (e->variant == kVariantOpening) openings.push_back(e);
  }
  ASSERT_EQ(openings.size(), 7u) << "six windows and the machine-room door";
  ASSERT_FALSE(wallColours.empty());
  LoadKeyframes(*db_);
  uint8_t layers[kShadingLayerFlagCount] = {};
  GetLayerShadingFlags(db_.get(), layers);
  for (Index* e : openings) {
    EXPECT_EQ(ColourOf(e), 4) << "cyan";
    EXPECT_EQ(wallColours.count(ColorPalette::GetRenderColor(ColourOf(e)) & 0xFFFFFFu), 0u);
    EXPECT_NE(layers[e->layer] & 0x04, 0) << "a translucent layer";
  }

  const std::string vrml = temp_.File("office-2f.wrl");
  ASSERT_EQ(ExportVrmlFile(temp_.File("office-2f.vz").c_str(), vrml.c_str()), 0);
  std::ifstream in(vrml, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex glass(R"(diffuseColor 0\.000000 1\.000000 1\.000000\s+(?:\w+ [^\n]*\s+)*?transparency 0\.501961)");
  EXPECT_TRUE(std::regex_search(written, glass)) << "cyan, half transparent";
}

// Every duct route carries its design airflow from the read on, so that
// the branch fittings are chosen by airflow.
TEST_F(ExampleModelTest, EveryDuctRouteCarriesItsAirflow) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  int ducts = 0;
  for (Index* route : EntitiesOfClass(kClassRoute)) {
    JktypeRecord jk{};
    if (GetSubrecord(route, kKindJktype, 1, &jk) != 0) continue;
    if ((CheckMaterial(jk.dat[jktype_field::kMaterial], 3) & kAnyDuctClass) == 0) continue;
    ++ducts;
    DfuuryouRecord airflow{};
    ASSERT_EQ(GetSubrecord(route, kKindDfuuryou, 1, &airflow), 0) << "route " << std::hex << EntityIdOf(*route);
    EXPECT_GT(airflow.fuuryou, 0.0);
    EXPECT_GT(airflow.fuusoku, 0.0);
  }
  EXPECT_GT(ducts, 0);
}

}  // namespace
