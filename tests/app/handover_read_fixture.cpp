/*
 * Takes a handover from its text description to a loaded drawing inside a temporary folder.
 * ReadHandover writes the input files, runs the read command and keeps its printed output and log
 * lines; LoadDrawing then opens the drawing that read wrote, so it has to come second. SetUp and
 * TearDown reset the process state around each test.
 */
#include "tests/app/handover_read_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "convert/handover_description.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "tests/document/read_drawing_support.h"

std::string HandoverReadTest::BaseFolder() { return std::string(VAMO_SOURCE_DIR) + "/data/base/"; }

void HandoverReadTest::SetUp() {
  ResetProcessState();
  setenv("VAMO3D_BASE", BaseFolder().c_str(), 1);
  SetSettingsHomeForTest(temp_.File("home").c_str());
  messages_ = std::make_unique<RecordingMessages>();
}

void HandoverReadTest::TearDown() {
  // LoadDrawing made this database the current one, so it is popped before it is destroyed; a test
  // that never loaded a drawing has none.
  if (db_ != nullptr) documenttest::PopDrawing(db_.get());
  db_.reset();
  messages_.reset();
  unsetenv("VAMO3D_BASE");
  ResetProcessState();
}

void HandoverReadTest::ReadHandover(const std::string& text, const std::string& name) {
  HandoverDescription description;
  ASSERT_TRUE(description.ReadText(text, name + ".desc", temp_.path())) << description.Error();
  std::string startup, middle;
  ASSERT_TRUE(description.WriteFiles(temp_.path(), &startup, &middle)) << description.Error();
  drawing_ = temp_.File(name + ".vz");
  char* printed = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&printed, &size);
  const int result = RunReadDrawing(startup.c_str(), drawing_.c_str(), ReadDrawingOptions{}, out);
  // Closing the stream brings printed and size up to date; the buffer then belongs to this
  // function, which frees it before the assertion can return.
  std::fclose(out);
  summary_.assign(printed, size);
  std::free(printed);
  ASSERT_EQ(result, 0) << summary_;
  const std::string log = JoinPath(RegCtrl::GetRegString(4), "vamo3D.log");
  if (FILE* f = std::fopen(log.c_str(), "rb")) {
    std::fclose(f);
    std::istringstream lines(SjisToUtf8(ReadWholeFile(log)));
    for (std::string line; std::getline(lines, line);) log_.push_back(line);
  }
}

void HandoverReadTest::LoadDrawing() {
  db_ = std::make_unique<Database>();
  DbFile* in = OpenDbFile(drawing_.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  // LoadDbEntities is given only the file, so the database that receives the entities must be made
  // current first.
  db_->PushCurrent(nullptr);
  ASSERT_EQ(LoadDbEntities(in), 0u);
  CloseDbFile(in);
}

std::string HandoverReadTest::LogText() const {
  std::string text;
  for (const std::string& line : log_) text += line + "\n";
  return text;
}
