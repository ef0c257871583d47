// Placed parts in the VRML export: a part whose shape file is in the user
// part folder is written as its triangles, placed by its matrix; a part
// whose shape cannot be had is left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/document/part_shape_support.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_export_support.h"
#include "tools/layer_reset.h"
#include "tools/write_vrml_command.h"

namespace {

// The points of every "point [" list of the text, in order, turned back
// into model millimetres (the file holds (x, z, -y) in metres).
std::vector<std::vector<Point3d>> PointLists(const std::string& text) {
  std::vector<std::vector<Point3d>> lists;
  for (size_t at = text.find("point [ "); at != std::string::npos; at = text.find("point [ ", at + 1)) {
    std::string list = text.substr(at + 8, text.find(']', at) - at - 8);
    for (char& ch : list) {
      if (ch == ',') ch = ' ';
    }
    std::istringstream in(list);
    std::vector<Point3d> points;
    double a, b, c;
    while (in >> a >> b >> c) points.push_back(Point3d{1000 * a, -1000 * c, 1000 * b});
    lists.push_back(points);
  }
  return lists;
}

using vrmltest::CountOf;

class VrmlBrepTest : public vrmltest::ExportFixture {
 protected:
  void PrepareProcess() override { SetSettingsHomeForTest(home_.path().c_str()); }

  // A stored model entity with one placed part: the user part `code`
  // scaled by 1000, turned a quarter about z and moved to
  // (1000, 2000, 3000), so (x, y, z) goes to
  // (1000 - 1000 y, 2000 + 1000 x, 3000 + 1000 z).
  void AddPlacedPart(uint64_t number, const char* code) {
    Index* e = AllocEntity();
    const EntityId id = MakeEntityId(number, 1, 1);
    e->no = static_cast<uint32_t>(id);
    e->flags = static_cast<uint32_t>(id >> 32);
    e->layer = 1;
    e->classNo = 51;
    Brep brep{};
    std::snprintf(brep.code, sizeof brep.code, "%s", code);
    const double m[4][4] = {{0, 1000, 0, 0}, {-1000, 0, 0, 0}, {0, 0, 1000, 0}, {1000, 2000, 3000, 1}};
    std::memcpy(brep.matSet, m, sizeof m);
    ASSERT_EQ(AddSubrecords(e, kKindBrep, {&brep}), 0u);
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }

  TempFolder home_;
  TempFolder parts_;
};

TEST_F(VrmlBrepTest, PartWithAShapeFileIsWrittenAsItsPlacedTriangles) {
  const PartRecords cube = partshape::UnitCube();
  partshape::WriteUserPart(parts_.path(), "CUBE", cube);
  AddPlacedPart(1, "CUBE");
  const std::string text = Export();
  ASSERT_EQ(CountOf(text, "IndexedFaceSet"), cube.records.size()) << text;
  const std::vector<std::vector<Point3d>> lists = PointLists(text);
  ASSERT_EQ(lists.size(), cube.records.size());
  for (size_t t = 0; t < lists.size(); ++t) {
    ASSERT_EQ(lists[t].size(), 3u) << t;
    for (int k = 0; k < 3; ++k) {
      const PartVertex& v = cube.records[t].v[k];
      EXPECT_NEAR(lists[t][k].x, 1000 - 1000 * v.y, 0.1) << t << "/" << k;
      EXPECT_NEAR(lists[t][k].y, 2000 + 1000 * v.x, 0.1) << t << "/" << k;
      EXPECT_NEAR(lists[t][k].z, 3000 + 1000 * v.z, 0.1) << t << "/" << k;
    }
  }
  EXPECT_TRUE(messages_.FailTextsUtf8().empty());
}

// A placement that is infinite or NaN cannot place the part: it is left
// out rather than written as "nan" points.
TEST_F(VrmlBrepTest, PartWithAPlacementThatIsNoNumberIsLeftOut) {
  partshape::WriteUserPart(parts_.path(), "CUBE", partshape::UnitCube());
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    db_->FreeEntities();
    AddPlacedPart(1, "CUBE");
    Index* e = nullptr;
    ASSERT_EQ(FindEntityByNumber(MakeEntityId(1, 1, 1), &e), 0u);
    void* data = nullptr;
    ASSERT_EQ(GetSubrecordData(e, kKindBrep, 1, &data), 0u);
    static_cast<Brep*>(data)->matSet[3][1] = bad;
    const std::string text = Export();
    EXPECT_EQ(CountOf(text, "IndexedFaceSet"), 0u);
    EXPECT_EQ(CountOf(text, "nan"), 0u);
  }
}

TEST_F(VrmlBrepTest, PartWithoutAShapeIsLeftOut) {
  partshape::WriteUserPart(parts_.path(), "CUBE", partshape::UnitCube());
  AddPlacedPart(1, "OTHER");
  EXPECT_EQ(CountOf(Export(), "IndexedFaceSet"), 0u);
}

}  // namespace
