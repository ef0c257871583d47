// The bundled example, converted by the main job, builds its 3D shading
// data as a drawing opened in the program does: every shaded entity gets its
// render data, nothing fails and nothing is left unconverted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/example_job.h"
#include "app/process_state.h"
#include "app/startup.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/db_file.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kBase = std::string(VAMO_SOURCE_DIR) + "/data/base/";

class ExampleShadingTest : public ::testing::Test {
 protected:
  // Redirects the base data, the settings home and the working directory before the test body
  // calls StartUp. The test later opens the job's result by its path under the temporary folder.
  void SetUp() override {
    ResetProcessState();
    setenv("VAMO3D_BASE", kBase.c_str(), 1);
    SetSettingsHomeForTest(temp_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Kept so that TearDown can step back out of the temporary folder before temp_ is destroyed
    // with the fixture.
    previous_ = here;
    ASSERT_EQ(chdir(temp_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    messages_.reset();
    unsetenv("VAMO3D_BASE");
    ResetProcessState();
  }

  TempFolder temp_;
  std::string previous_;
  std::unique_ptr<RecordingMessages> messages_;
};

TEST_F(ExampleShadingTest, ConvertedExampleBuildsItsShadingData) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  FILE* out = std::fopen("/dev/null", "w");
  ASSERT_NE(out, nullptr);
  const int job = RunExampleJob(out);
  std::fclose(out);
  ASSERT_EQ(job, 0);

  DbFile* in = OpenDbFile(temp_.File("vamo3d-example/office-2f.db").c_str(), 'r');
  // The scope ends the drawing's lifetime before ShutDown runs.
  ASSERT_NE(in, nullptr);
  {
    Database drawing;
    // LoadDbEntities is given only the file, so the drawing has to be current before the load.
    drawing.PushCurrent(nullptr);
    // The status is held until the file is closed, because a failing ASSERT_EQ returns from the
    // test at once.
    const DbStatus loaded = LoadDbEntities(in);
    CloseDbFile(in);
    ASSERT_EQ(loaded, 0);
    drawing.LoadDrawingTables();
    LoadKeyframes(drawing);  // the stored display flags, as an open takes them

    // Drops what the job and the load reported, so the checks below see only messages of the
    // build.
    messages_->Clear();
    EXPECT_TRUE(BuildShadingData(drawing, true, false));
    EXPECT_TRUE(HasShadingData(drawing));
    EXPECT_GT(ModelOf(drawing).entities.size(), 100u);
    EXPECT_TRUE(messages_->Boxes().empty());
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
    // The streamed element is evaluated only when the check fails, thus never on an empty list.
    EXPECT_TRUE(messages_->MessageBarUtf8().empty()) << messages_->MessageBarUtf8()[0];
    EXPECT_GT(CountShadingData(drawing).Total(), 0);

    // Entities are freed while their drawing is still the current one; the pop comes last.
    drawing.FreeEntities();
    drawing.PopCurrent();
  }
  ShutDown(true);
}

}  // namespace
