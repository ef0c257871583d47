// The read-drawing command without a middle file: the request state, the
// start-up file, the message of the 2D application, the posts to the
// document window and the number maps around the read.
#include "convert/read_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/read_request.h"
#include "convert/startup_info.h"
#include "document/database.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/number_maps.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

// A window pointer the recorder can hold; never dereferenced.
Window* TestFrame() {
  // One static byte gives the same address on each call, so a recorded post can be matched against
  // TestFrame() by pointer.
  static char frame;
  return reinterpret_cast<Window*>(&frame);
}

// The convert layer and the pending request live outside the fixture, so they are reset both
// before and after a test. Recorded window messages are not cleared here: a test that counts posts
// calls ResetWindowMessages itself.
class ReadCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    ResetPendingReadRequest();
    messages_ = std::make_unique<RecordingMessages>();
    // A fatal failure inside PushNewDrawing makes SetUp fail, and googletest then skips the test
    // body but still runs TearDown.
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db_));
  }
  void TearDown() override {
    // The drawing is popped while db_ still owns the database; after db_.reset() the raw pointer
    // passed here would be null.
    documenttest::PopDrawing(db_.get());
    db_.reset();
    messages_.reset();
    ResetConvertLayer();
    ResetPendingReadRequest();
  }

  // A start-up file naming a middle file that does not exist.
  std::string WriteStartup(const std::string& extraLines) {
    // extraLines goes in verbatim behind the fixed lines, so an added entry must bring its own
    // line end, as in "ErrorMsg=plain\n".
    const std::string path = temp_.File("startup.txt");
    WriteWholeFile(path, "MiddleFilePath=" + temp_.path() + "/\nMiddleFileName=missing.mid\n" +
                             "ZumenID=42\nZumenFilePath=C:\\zumen\\\nZumenFileName=plan.dwg\n" +
                             "Sheet1=1F\nSheet2=2F\n" + extraLines);
    return path;
  }

  // Runs the whole command in one step and hands back that step's result. The pending request must
  // be set beforehand, because the command takes its input from there and not from arguments.
  int Run(Window* frame = TestFrame()) {
    UCmd_F_ReadVAMO_DDE command;
    command.SetChildFrame(frame);
    EXPECT_EQ(command.Begin(false), 1);
    EXPECT_FALSE(command.RepeatsAfterDone());
    const int result = RunCommandStep(&command, 0);
    // Saved because the command is local to Run. It is a separate outcome from the result: a
    // failed conversion gives result 1 with converted_ false.
    converted_ = command.Converted();
    return result;
  }

  int32_t RecordedZumenId() const {
    // Starting at 0 makes 0 the reading for a drawing that was not recorded, against 42 from the
    // start-up file. The null outputs are the fields not wanted here.
    int32_t id = 0;
    db_->GetDrawingInfo(&id, nullptr, nullptr, nullptr);
    return id;
  }

  std::vector<WindowMessageRecord> Posts() const { return RecordedWindowMessages(); }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  bool converted_ = false;
};

TEST_F(ReadCommandTest, RequestStateKeepsModeCancelAndPartMove) {
  // Set before SetPendingReadRequest on purpose: that call replaces file, mode and cancel flag but
  // must leave the part-move drawing alone. ResetPendingReadRequest clears it as well.
  GetPendingReadRequest().partMoveDrawing = "plan.dwg";
  SetPendingReadRequest("a.txt", 7, true);
  EXPECT_EQ(GetPendingReadRequest().mode, kReadModeNew);  // unknown modes read as NEW
  EXPECT_TRUE(GetPendingReadRequest().cancel);
  EXPECT_EQ(GetPendingReadRequest().partMoveDrawing, "plan.dwg");
  SetPendingReadRequest("b.txt", kReadModeRep, false);
  EXPECT_EQ(GetPendingReadRequest().file, "b.txt");
  EXPECT_EQ(GetPendingReadRequest().mode, kReadModeRep);
  ResetPendingReadRequest();
  EXPECT_TRUE(GetPendingReadRequest().file.empty());
  EXPECT_TRUE(GetPendingReadRequest().partMoveDrawing.empty());
  EXPECT_EQ(GetPendingReadRequest().mode, kReadModeNew);
}

// A leading run of stars is cut off and asks for a message box, provided some text is left.
// "***<br>" leaves a line break and is boxed, "***" leaves nothing and is not, and the star inside
// "a*b" stays and asks for no box.
TEST_F(ReadCommandTest, StartupMessageLosesStarsAndBreaksLines) {
  struct Case {
    const char* value;
    const char* shown;
    bool boxed;
  } cases[] = {
      {"*first<br>second", "first\nsecond", true},
      {"first<br>second", "first\nsecond", false},
      {"***<br>", "\n", true},
      {"***", "", false},
      {"", "", false},
      {"a*b<br><br>c", "a*b\n\nc", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a call that left it unwritten would fail.
    bool boxed = !c.boxed;
    EXPECT_EQ(PrepareStartupMessage(c.value, &boxed), c.shown) << c.value;
    EXPECT_EQ(boxed, c.boxed) << c.value;
  }
}

// The corners are multiplied by the scale, then moved out by three widths and heights per side.
// For (1,2)-(3,4) at scale 2 the view is 2..6 by 4..8, so x runs from 2 - 12 = -10 to 6 + 12 = 18
// and y from -8 to 20.
TEST_F(ReadCommandTest, ShadingAreaIsTheViewWidenedThreeTimes) {
  struct Case {
    float p1[2], p3[2];
    double scale;
    float lower[2], upper[2];
  } cases[] = {
      {{0, 0}, {10, 20}, 1.0, {-30, -60}, {40, 80}}, {{1, 2}, {3, 4}, 2.0, {-10, -8}, {18, 20}},
      {{5, 5}, {5, 9}, 1.0, {0, 0}, {0, 0}},    // no width
      {{5, 9}, {9, 5}, 1.0, {0, 0}, {0, 0}},    // negative height
      {{0, 0}, {10, 10}, 0.0, {0, 0}, {0, 0}},  // no scale
  };
  for (const Case& c : cases) {
    StartupInfo info;
    InitStartupInfo(&info);
    info.point1[0] = c.p1[0];
    info.point1[1] = c.p1[1];
    info.point3[0] = c.p3[0];
    info.point3[1] = c.p3[1];
    // The -1 values prove that the degenerate cases write zeros instead of leaving the outputs
    // untouched.
    float lower[2] = {-1, -1};
    float upper[2] = {-1, -1};
    ComputeShadingArea(info, c.scale, lower, upper);
    EXPECT_FLOAT_EQ(lower[0], c.lower[0]);
    EXPECT_FLOAT_EQ(lower[1], c.lower[1]);
    EXPECT_FLOAT_EQ(upper[0], c.upper[0]);
    EXPECT_FLOAT_EQ(upper[1], c.upper[1]);
  }
}

TEST_F(ReadCommandTest, EntityDataMapsAreEmptiedWhenSwitched) {
  Index* a = AllocEntity();
  Index* b = AllocEntity();
  Index* head = nullptr;
  EnableEntityDataMaps();
  ASSERT_NE(GetEntityDataMapContainer(), nullptr);
  // Linking while the maps are enabled is what fills the chain maps checked next.
  LinkEntityChain(&head, b);
  LinkEntityChain(&head, a);
  EXPECT_GT(EntityDataMapContainerInstance().ChainMapsCount(), 0u);
  DisableEntityDataMaps();
  // Disabling hides the container from GetEntityDataMapContainer, while the instance itself stays
  // reachable and must be empty.
  EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
  EXPECT_EQ(EntityDataMapContainerInstance().ChainMapsCount(), 0u);
  // The maps do not own the entities, so the chain is freed separately, here with the maps already
  // off.
  FreeEntityChain(head);
  EnableEntityDataMaps();
  EXPECT_EQ(EntityDataMapContainerInstance().ChainMapsCount(), 0u);
  DisableEntityDataMaps();
}

// With an empty file name there is nothing to read, yet the run counts as converted. REP still has
// to post the part-move command to the document window, and it must be posted, not sent.
TEST_F(ReadCommandTest, WithoutRequestFileOnlyRepAsksForThePartMove) {
  for (int mode : {kReadModeNew, kReadModeAdd, kReadModeRep}) {
    ResetWindowMessages();
    SetPendingReadRequest("", mode, false);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(converted_);
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
    EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
    const auto posts = Posts();
    if (mode == kReadModeRep) {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].window, TestFrame());
      EXPECT_EQ(posts[0].message, kWmCommand);
      EXPECT_EQ(posts[0].wParam, static_cast<uint64_t>(kPartMoveCommandId));
      EXPECT_EQ(posts[0].lParam, 0);
      EXPECT_FALSE(posts[0].sent);
    } else {
      EXPECT_TRUE(posts.empty());
    }
  }
}

TEST_F(ReadCommandTest, UnreadableStartupFileClosesTheDocumentWindow) {
  for (int mode : {kReadModeNew, kReadModeRep}) {
    ResetWindowMessages();
    messages_->Clear();
    SetPendingReadRequest(temp_.File("nowhere.txt"), mode, false);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(converted_);
    EXPECT_EQ(messages_->FailTextsUtf8(),
              std::vector<std::string>{"Vamo3DViewer起動用情報ファイルの読み込みに失敗しました"});
    const auto posts = Posts();  // no part move after a failed REP
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, kWmClose);
    EXPECT_EQ(posts[0].window, TestFrame());
    EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
    EXPECT_EQ(RecordedZumenId(), 0);
  }
  // Without a document window nothing is posted.
  ResetWindowMessages();
  // The last loop pass left its REP request for nowhere.txt pending, so this run fails in the same
  // way but has no window to close.
  EXPECT_EQ(Run(nullptr), 0);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(ReadCommandTest, CancelledRequestConvertsNothing) {
  struct Case {
    int mode;
    bool recorded;
    bool partMove;
  } cases[] = {
      {kReadModeNew, true, false},
      {kReadModeAdd, true, false},
      {kReadModeRep, false, true},
  };
  for (const Case& c : cases) {
    ResetWindowMessages();
    messages_->Clear();
    // The passes share one database. Without this wipe the REP pass would find the 42 recorded by
    // the ADD pass instead of 0.
    db_->SetDrawingInfo(0, "", "", {});
    GetPendingReadRequest().partMoveDrawing = "plan.dwg";
    SetPendingReadRequest(WriteStartup(""), c.mode, true);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(converted_);
    // The middle file does not exist: a conversion would have failed.
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
    EXPECT_EQ(RecordedZumenId(), c.recorded ? 42 : 0);
    // A REP run uses up the part-move drawing even when cancelled; NEW and ADD leave it in the
    // request.
    EXPECT_EQ(GetPendingReadRequest().partMoveDrawing.empty(), c.mode == kReadModeRep);
    EXPECT_EQ(Posts().size(), c.partMove ? 1u : 0u);
  }
}

TEST_F(ReadCommandTest, FailedConversionStillRecordsTheDrawing) {
  // The missing middle file makes the conversion fail. The starred message then follows the
  // general error in the failure list and also appears in a box, with its star gone and <br>
  // turned into a line break.
  SetPendingReadRequest(WriteStartup("ErrorMsg=*note<br>two\n"), kReadModeNew, false);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(converted_);
  const std::vector<std::string> expected{"変換中にエラーが発生しました", "note\ntwo"};
  EXPECT_EQ(messages_->FailTextsUtf8(), expected);
  ASSERT_EQ(messages_->BoxTextsUtf8(), std::vector<std::string>{"note\ntwo"});
  int32_t id = 0;
  std::string path, name;
  std::vector<std::string> sheets;
  db_->GetDrawingInfo(&id, &path, &name, &sheets);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(path, "C:\\zumen\\");
  EXPECT_EQ(name, "plan.dwg");
  EXPECT_EQ(sheets, (std::vector<std::string>{"1F", "2F"}));
  EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
}

TEST_F(ReadCommandTest, UnreadableDeleteListStopsTheReplacingRead) {
  // The list is a folder: it cannot be read, so the REP read stops before it
  // opens the middle file and says which file it could not read.
  const std::string list = temp_.File("del.bin");
  MakeDirectories(list.c_str());
  SetPendingReadRequest(WriteStartup("DelList=" + list + "\n"), kReadModeRep, false);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(converted_);
  const std::vector<std::string> texts = messages_->FailTextsUtf8();
  // The specific message comes first and the general conversion error second. The size is asserted
  // so that the indexing below stays in range.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find(list), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "変換中にエラーが発生しました");
  EXPECT_TRUE(IsDirectory(list.c_str()));
}

TEST_F(ReadCommandTest, MessageWithoutStarGoesOnlyToTheFailureList) {
  // Cancelled, so the missing middle file adds no conversion error and the start-up message stands
  // alone in the list.
  SetPendingReadRequest(WriteStartup("ErrorMsg=plain\n"), kReadModeAdd, true);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{"plain"});
  EXPECT_TRUE(messages_->BoxTextsUtf8().empty());
}

}  // namespace
