// The main job: the bundled example converts with the shipped tables, its
// results land in a new folder, and a drawing converted in one run reads
// the same in the next.
#include "app/example_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/startup.h"
#include "convert/read_summary.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/db_file.h"
#include "store/store.h"
#include "tests/app/example_job_fixture.h"
#include "tests/app/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

using ExampleJobTest = ExampleJobFixture;

// How much of the example converts, by category. A later conversion that
// is completed raises its row: the counts are exact so that a loss shows.
TEST_F(ExampleJobTest, ExampleConvertsWithTheShippedTables) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  int result = 1;
  const std::string out = Run(&result);
  ASSERT_EQ(result, 0) << out;

  struct Row {
    int category;
    int figures;
    int converted;
    int notBuiltYet;
    int solidNotBuilt;
  };
  const Row expected[] = {
      {1, 7, 7, 0, 0},  // dimensions
      // Pipes and ducts: every duct fitting carries the parameters the 2D
      // application hands over with it (elbows their bend radius, dampers
      // their orientation, tees their stub length) and gets its solid, and
      // every pipe joint is built (the drain tee, fed from both sides, has a
      // straight run; the cross of the domestic water line has its body, and
      // its support stand, a user part, is made through the mapping table).
      {2, 190, 190, 0, 0},
      {3, 10, 10, 0, 0},  // equipment
      {4, 55, 48, 0, 0},  // architecture: every member; the grid lines stay drawings
      {5, 19, 19, 0, 0},  // electrical: trays, conduits at their level and lights
  };
  const ReadSummary& summary = LastReadSummary();
  for (const Row& row : expected) {
    SCOPED_TRACE(row.category);
    ASSERT_EQ(summary.categories.count(row.category), 1u);
    const ReadCategoryCounts& counts = summary.categories.at(row.category);
    EXPECT_EQ(counts.figures, row.figures);
    EXPECT_EQ(counts.converted, row.converted);
    const auto notBuilt = counts.kept.find(KeptReason::kNotBuiltYet);
    EXPECT_EQ(notBuilt == counts.kept.end() ? 0 : notBuilt->second, row.notBuiltYet);
    const auto noSolid = counts.kept.find(KeptReason::kSolidNotBuilt);
    EXPECT_EQ(noSolid == counts.kept.end() ? 0 : noSolid->second, row.solidNotBuilt);
    // Nothing stays 2D for want of a table.
    EXPECT_EQ(counts.kept.count(KeptReason::kUnlistedCode), 0u);
    EXPECT_EQ(counts.kept.count(KeptReason::kNoService), 0u);
    // Every route got its solid.
    EXPECT_TRUE(counts.withoutBody.empty());
  }
  EXPECT_TRUE(MissingTables().empty());
  EXPECT_EQ(summary.cancelledOrFailed, 0);

  for (const char* name : {"office-2f.db", "office-2f.wrl", "interference.txt"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(temp_.File(std::string("vamo3d-example/") + name))) << name;
  }
  // The drawing opened as the windows open it, closed again without a trace
  // (protect file, journal), and its 3D view data built.
  EXPECT_FALSE(std::filesystem::exists(temp_.File("vamo3d-example/office-2f.$db")));
  // The numbers are read behind their labels: sscanf with a multibyte
  // format fails under C.UTF-8, which the window tests of this program
  // leave the process in.
  const size_t line = out.find("3D表示データ: 要素 ");
  ASSERT_NE(line, std::string::npos) << out;
  const std::string summaryLine = out.substr(line, out.find('\n', line) - line);
  const size_t trianglesAt = summaryLine.find("三角形 ");
  ASSERT_NE(trianglesAt, std::string::npos) << summaryLine;
  const int shaded = std::atoi(summaryLine.c_str() + std::strlen("3D表示データ: 要素 "));
  const int triangles = std::atoi(summaryLine.c_str() + trianglesAt + std::strlen("三角形 "));
  EXPECT_GT(shaded, 100);
  EXPECT_GT(triangles, 1000);
  // The deliberate clash the example holds: the drain crossing the
  // hot-water return at one height. The building adds the runs that pass
  // through it where no opening is cut yet: the supply duct through beam
  // G1, the chilled-water pipe and the fire damper (its body, blades and
  // handle: it stands in the machine-room partition as drawn) through that
  // partition, and the two refrigerant pipes through the exterior wall.
  const std::string hits = ReadWholeFile(temp_.File("vamo3d-example/interference.txt"));
  EXPECT_EQ(std::count(hits.begin(), hits.end(), '\n'), 8) << hits;
  EXPECT_NE(hits.find("ドレン"), std::string::npos) << hits;
  EXPECT_NE(hits.find("温水還"), std::string::npos) << hits;
  EXPECT_NE(hits.find("G1 400x700"), std::string::npos) << hits;
  EXPECT_NE(hits.find("W2 間仕切"), std::string::npos) << hits;

  // The bundled handover is never consumed.
  EXPECT_TRUE(std::filesystem::exists(Base() + "examples/office-floor/handover/office-2f.mid"));

  // A second run never writes over the first: it takes a new folder.
  const auto firstTime = std::filesystem::last_write_time(temp_.File("vamo3d-example/office-2f.db"));
  ASSERT_EQ(Run(&result).empty(), false);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(temp_.File("vamo3d-example-2/office-2f.db")));
  EXPECT_EQ(std::filesystem::last_write_time(temp_.File("vamo3d-example/office-2f.db")), firstTime);
  ShutDown(true);
}

TEST_F(ExampleJobTest, MissingExampleIsReportedAndNothingIsMade) {
  setenv("VAMO3D_BASE", temp_.File("nowhere/").c_str(), 1);
  ASSERT_EQ(StartUp("NARO", false), 1);
  int result = 0;
  Run(&result);
  EXPECT_EQ(result, 1);
  ASSERT_FALSE(messages_->BoxTextsUtf8().empty());
  EXPECT_FALSE(std::filesystem::exists(temp_.File("vamo3d-example")));
  ShutDown(false);
}

#ifdef VAMO3D_PATH
// The program's main job converts the example in one process; a new
// process reads the drawing it wrote and gets the same VRML export and the
// same interference list (stored codes, such as the duct fittings' types,
// decode alike in every run).
TEST_F(ExampleJobTest, ADrawingReadsTheSameInALaterRun) {
  const std::string folder = temp_.File("runs");
  std::filesystem::create_directories(folder);
  const ProgramRun first = RunBuiltProgram(folder, {}, folder);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // No display here: one line says why no window opens.
  EXPECT_EQ(first.err,
            "vamo3d: the windows need a display (DISPLAY or WAYLAND_DISPLAY is not set); running the main job without "
            "them.\n");
  const std::string results = folder + "/vamo3d-example/";
  ASSERT_TRUE(std::filesystem::is_regular_file(results + "office-2f.db"));

  std::filesystem::create_directories(folder + "/later");
  ASSERT_EQ(RunBuiltProgram(folder, {"--vrml", "vamo3d-example/office-2f.db", "later/office-2f.wrl"}, folder).exitCode,
            0);
  EXPECT_TRUE(ReadWholeFile(folder + "/later/office-2f.wrl") == ReadWholeFile(results + "office-2f.wrl"));
  const ProgramRun hits = RunBuiltProgram(folder, {"--interfere", "vamo3d-example/office-2f.db"}, folder);
  ASSERT_EQ(hits.exitCode, 0);
  EXPECT_EQ(hits.out, ReadWholeFile(results + "interference.txt"));
}
#endif

// The converted example builds its 3D shading data as a drawing opened in
// the program does: every shaded entity gets its render data, nothing fails
// and nothing is left unconverted.
TEST_F(ExampleJobTest, ConvertedExampleBuildsItsShadingData) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  FILE* out = std::fopen("/dev/null", "w");
  ASSERT_NE(out, nullptr);
  const int job = RunExampleJob(out);
  std::fclose(out);
  ASSERT_EQ(job, 0);

  DbFile* in = OpenDbFile(temp_.File("vamo3d-example/office-2f.db").c_str(), 'r');
  ASSERT_NE(in, nullptr);
  {
    Database drawing;
    drawing.PushCurrent(nullptr);
    const DbStatus loaded = LoadDbEntities(in);
    CloseDbFile(in);
    ASSERT_EQ(loaded, 0);
    drawing.LoadDrawingTables();
    LoadKeyframes(drawing);  // the stored display flags, as an open takes them

    messages_->Clear();
    EXPECT_TRUE(BuildShadingData(drawing, true, false));
    EXPECT_TRUE(HasShadingData(drawing));
    EXPECT_GT(ModelOf(drawing).entities.size(), 100u);
    EXPECT_TRUE(messages_->Boxes().empty());
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
    EXPECT_TRUE(messages_->MessageBarUtf8().empty()) << messages_->MessageBarUtf8()[0];
    EXPECT_GT(CountShadingData(drawing).Total(), 0);

    drawing.FreeEntities();
    drawing.PopCurrent();
  }
  ShutDown(true);
}

}  // namespace
