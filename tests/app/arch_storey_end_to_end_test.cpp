// One storey of a building end to end: the handover of
// tests/app/arch_storey/storey.desc (columns, walls with a door and a
// window, a plain and an H-steel beam, a slab, and a pipe through a wall)
// is read with the shipped tables. Every member becomes its 3D entity, the
// VRML export of the drawing holds their shapes where the outlines put
// them, and the interference check with architecture obstacles finds the
// pipe where it passes through the wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/interference_check.h"
#include "app/startup.h"
#include "app/vrml_export.h"
#include "convert/read_summary.h"
#include "interference/kanshou_bar.h"
#include "platform/paths.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/handover_read_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"

namespace {

std::string StoreyDescription() {
  return ReadWholeFile(std::string(VAMO_SOURCE_DIR) + "/tests/app/arch_storey/storey.desc");
}

class ArchStoreyEndToEndTest : public HandoverReadTest {
 protected:
  // Live entities of the loaded drawing of the class (and variant, when
  // given).
  std::vector<Index*> OfClass(int classNo, int variant = -1) const {
    std::vector<Index*> out;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) == 0 && e->classNo == classNo && (variant < 0 || e->variant == variant)) {
        out.push_back(e);
      }
    }
    return out;
  }
};

// Whether some face set holds a point within `tolerance` of the drawing
// point (millimetres).
bool HasPoint(const std::vector<std::vector<double>>& lists, double x, double y, double z, double tolerance = 0.0015) {
  for (const std::vector<double>& list : lists) {
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      if (std::fabs(list[i] - x / 1000) <= tolerance && std::fabs(list[i + 1] - z / 1000) <= tolerance &&
          std::fabs(list[i + 2] + y / 1000) <= tolerance) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(ArchStoreyEndToEndTest, MembersAreBuiltExportedAndCheckedAgainstThePipe) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(ReadHandover(StoreyDescription(), "storey"));

  // Every architecture figure became 3D; none was logged.
  const ReadSummary& summary = LastReadSummary();
  ASSERT_EQ(summary.categories.count(4), 1u) << summary_;
  const ReadCategoryCounts& architecture = summary.categories.at(4);
  EXPECT_EQ(architecture.figures, 9);
  EXPECT_EQ(architecture.converted, 9) << summary_;
  EXPECT_EQ(LogText().find("Architecture"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("建築"), std::string::npos) << LogText();

  // Seven members (columns, walls, beams, the slab) and two opening
  // bodies (door, window), each behind its source text (a part head).
  ASSERT_NO_FATAL_FAILURE(LoadDrawing());
  const std::vector<Index*> members = OfClass(58, 86);
  const std::vector<Index*> openings = OfClass(58, 90);
  EXPECT_EQ(members.size(), 7u);
  EXPECT_EQ(openings.size(), 2u);
  for (const std::vector<Index*>* list : {&members, &openings}) {
    for (const Index* e : *list) {
      int32_t mode = 0, modeNo = 0;
      ASSERT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
      EXPECT_EQ(modeNo, 7);
    }
  }
  EXPECT_EQ(OfClass(77, 87).size(), 9u);

  // The export holds each member's shape where its outline lies (drawing
  // millimetres; the export writes metres with the axes x, z, -y).
  const std::string wrl = temp_.File("storey.wrl");
  ASSERT_EQ(ExportVrmlFile(drawing_.c_str(), wrl.c_str()), 0);
  const std::vector<std::vector<double>> faces = vrmltest::PointListsOf(ReadWholeFile(wrl), "IndexedFaceSet");
  ASSERT_FALSE(faces.empty());
  const struct {
    const char* what;
    double x, y, z;
  } corners[] = {
      {"rectangular column, top corner", 300, 300, 3000},
      {"wall W1, end B top on its far face", 5750, 75, 3000},
      {"wall W2, end A foot", -75, 300, 0},
      {"beam G1, underside at end A", 300, -200, 3000},
      {"H-steel beam G2, top flange corner", 100, 5700, 3600},
      {"slab, top corner", 6300, 6000, 3750},
      {"slab, bottom corner", -300, -300, 3600},
  };
  for (const auto& c : corners) EXPECT_TRUE(HasPoint(faces, c.x, c.y, c.z)) << c.what;
  // The round column: a face set whose points all lie 250 from its axis
  // (its side), between the floor and 3000.
  bool roundColumn = false;
  for (const std::vector<double>& list : faces) {
    bool onSide = list.size() >= 24;
    for (size_t i = 0; onSide && i + 2 < list.size(); i += 3) {
      onSide = std::fabs(std::hypot(list[i] - 6.0, list[i + 2]) - 0.25) < 1e-3 && list[i + 1] > -1e-6 &&
               list[i + 1] < 3.0 + 1e-6;
    }
    roundColumn = roundColumn || onSide;
  }
  EXPECT_TRUE(roundColumn);

  // The check with architecture obstacles finds the pipe in wall W1.
  KanshouSetting options;
  GetDefaultInterferenceOptions(&options);
  ASSERT_TRUE(SetInterferenceOptions("architecture", true, &options));
  char* printed = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&printed, &size);
  EXPECT_EQ(RunInterferenceCheck(drawing_.c_str(), nullptr, out, &options), 0);
  std::fclose(out);
  const std::string hits(printed, size);
  std::free(printed);
  bool throughWall = false;
  std::istringstream lines(hits);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.rfind('\t');
    double x = 0, y = 0, z = 0;
    if (tab != std::string::npos && std::sscanf(line.c_str() + tab + 1, "%lf,%lf,%lf", &x, &y, &z) == 3) {
      throughWall =
          throughWall || (std::fabs(x - 4000.0) <= 50.0 && std::fabs(y) <= 125.0 && std::fabs(z - 1500.0) <= 50.0);
    }
  }
  EXPECT_TRUE(throughWall) << hits;
}

}  // namespace
