// `--interfere` end to end: a drawing of two crossing pipes written by the
// store's writer, checked from its file, the printed rows, the written copy
// with its record and ball read back, and the clearance of two elements
// named on the command line.
#include "app/interference_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/render_commands.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/shading.h"
#include "document/shading_settings.h"
#include "interference/kanshou_bar.h"
#include "interference/result_record.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/app/app_test_support.h"
#include "tests/interference/crossing_pipes_support.h"
#include "tests/support/temp_folder.h"

namespace {

class InterferenceCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override { ResetProcessState(); }

  std::string Path(const char* name) const { return folder_.File(name); }

  std::string WriteDrawing(const char* name, char mode, bool crossing = true) {
    Database db;
    SetCurrentDatabase(&db);
    const std::string path = Path(name);
    WriteEntitiesToFile(path, mode, crossingpipes::Make({1000, 2000, 300}, crossing));
    SetCurrentDatabase(nullptr);
    return path;
  }

  // Runs `run` with a temporary file as its output and returns what it
  // printed.
  template <typename Run>
  static std::string Printed(Run run, int* result) {
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    *result = run(out);
    std::string text;
    std::rewind(out);
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    std::fclose(out);
    return text;
  }

  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
  }

  RecordingMessages messages_;
  TempFolder folder_;
};

TEST_F(InterferenceCheckTest, PrintsTheHitAndWritesTheRecordAndItsBall) {
  for (char mode : {'W', 'w'}) {
    messages_.Clear();
    const std::string drawing = WriteDrawing(mode == 'w' ? "packed.mdn" : "plain.mdn", mode);
    const std::string copy = Path(mode == 'w' ? "checked-packed.mdn" : "checked-plain.mdn");
    int result = -1;
    const std::string text =
        Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), copy.c_str(), out); }, &result);
    ASSERT_EQ(result, 0) << mode;
    EXPECT_TRUE(messages_.Boxes().empty());

    // One row: number, both elements (id as the store prints it, name),
    // the contact point on the pipes' common line.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    const std::vector<std::string> fields = Fields(text.substr(0, text.size() - 1));
    ASSERT_EQ(fields.size(), 6u) << text;
    EXPECT_EQ(fields[0], "1");
    EXPECT_EQ(fields[1], "N41000002");
    EXPECT_EQ(fields[3], "N41000004");
    EXPECT_FALSE(fields[2].empty());
    EXPECT_FALSE(fields[4].empty());
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(fields[5].c_str(), "%lf,%lf,%lf", &x, &y, &z), 3) << fields[5];
    EXPECT_NEAR(z, 300, 50.1);

    // The copy is a drawing file, as a save writes one.
    DrawingTrailer trailer;
    EXPECT_TRUE(ReadDrawingTrailer(copy.c_str(), &trailer));
    EXPECT_GT(trailer.storeTextEnd, 128);

    // The copy holds the record and the ball of hit 1.
    Database db;
    db.PushCurrent(nullptr);
    DbFile* in = OpenDbFile(copy.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(LoadDbEntities(in), 0);
    CloseDbFile(in);
    FKanshouEntity record;
    ASSERT_EQ(record.Load(), 1);
    ASSERT_EQ(record.pairs.size(), 1u);
    EXPECT_EQ(record.pairs[0]->number, 1);
    EXPECT_EQ(record.pairs[0]->id1, crossingpipes::Id(crossingpipes::kPipeA));
    EXPECT_EQ(record.pairs[0]->id2, crossingpipes::Id(crossingpipes::kPipeB));
    Index* ball = nullptr;
    EntityId id = 0;
    for (DbStatus s = FindEntity(kSearchFirst, 0, 58, 0, &id, &ball); s == 0;
         s = FindEntity(kSearchNext, 0, 58, 0, &id, &ball))
      if (ball->variant == 80) break;
    ASSERT_NE(ball, nullptr);
    int32_t number = 0;
    EXPECT_EQ(GetSubrecord(ball, kKindNumber, 1, &number), 0);
    EXPECT_EQ(number, 1);
    SBall sphere{};
    ASSERT_EQ(GetSubrecord(ball, kKindSball, 1, &sphere), 0);
    EXPECT_EQ(sphere.r, -100);
    void* data = nullptr;
    ASSERT_EQ(GetSubrecordData(ball, kKindPtext, 1, &data), 0);
    EXPECT_STREQ(static_cast<const PText*>(data)->text, "001");
    db.FreeEntities();
    db.PopCurrent();
  }
}

TEST_F(InterferenceCheckTest, DrawingWithoutHitsSaysSoInOneLine) {
  const std::string drawing = WriteDrawing("apart.mdn", 'w', false);
  const struct {
    int english;
    const char* line;
  } cases[] = {{0, "干渉はありません。\n"}, {1, "No interference found.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    SetEngMode(c.english);
    int result = -1;
    const std::string text =
        Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), nullptr, out); }, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, c.line);
  }
}

// A window checks only what its 3D view shows; so does the command line,
// with the display flags of the drawing: those a drawing has that stored
// none (layers 1025..1280 translucent, shown only while translucency is
// on; mode numbers other than 1-5, 7-10, 20 and 26-29 hidden). Pipe B and
// its run are moved to the layer and mode number of each case.
TEST_F(InterferenceCheckTest, HiddenLayersAndModeNumbersAreNotChecked) {
  struct Case {
    const char* what;
    int layer;
    int modeNumber;
    int alpha;
    bool hit;
  };
  const Case cases[] = {
      {"shown", 1, 1, 255, true},
      {"last layer", 1549, 1, 255, true},
      {"translucent layer, translucency off", 1100, 1, 255, false},
      {"translucent layer, translucency on", 1100, 1, 128, true},
      {"hidden mode number", 1, 6, 255, false},
      {"hidden mode number 63", 1, 63, 255, false},
      {"shown mode number", 1, 20, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string drawing;
    {
      Database db;
      SetCurrentDatabase(&db);
      std::vector<Index*> entities = crossingpipes::Make({1000, 2000, 300});
      Index* runB = entities[2];
      Index* pipeB = entities[3];
      const EntityId runId = MakeEntityId(crossingpipes::kRunB, 1, c.modeNumber);
      const EntityId pipeId = MakeEntityId(crossingpipes::kPipeB, 1, c.modeNumber);
      for (Index* e : {runB, pipeB}) {
        const EntityId id = e == runB ? runId : pipeId;
        e->flags = static_cast<uint32_t>(id >> 32);
        e->layer = c.layer;
      }
      void* data = nullptr;
      ASSERT_EQ(GetSubrecordData(runB, kKindBziidx, 1, &data), 0);
      std::memcpy(data, &pipeId, sizeof pipeId);
      ASSERT_EQ(GetSubrecordData(pipeB, kKindIno, 1, &data), 0);
      std::memcpy(data, &runId, sizeof runId);
      drawing = Path("layers.mdn");
      std::remove(drawing.c_str());
      WriteEntitiesToFile(drawing, 'W', entities);
      SetCurrentDatabase(nullptr);
    }
    ProgramShadingSettings().alpha = c.alpha;
    int result = -1;
    const std::string text =
        Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), nullptr, out); }, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text.rfind("1\tN41000002\t", 0) == 0, c.hit) << text;
    if (!c.hit) {
      EXPECT_EQ(text, "干渉はありません。\n");
    }
    // The flags of the process are as they were.
    EXPECT_EQ(RenderProperty::s_abLayerFlags[1100], 0);
    EXPECT_TRUE(RenderProperty::IsShowRenderModeNumber(6));
  }
}

// A drawing keeps the display flags of its 3D view (its `setrender` entity,
// class 97): the command line checks what they show, as the drawing opened
// in a window shows it, not what a drawing without them would show. Pipe B
// lies on layer 7 with mode number 1, or 6 (hidden by default), and the
// stored flags hide or show that layer or mode number.
TEST_F(InterferenceCheckTest, TheDrawingsStoredDisplayFlagsDecideWhatIsChecked) {
  constexpr int kLayer = 7;
  struct Case {
    const char* what;
    int modeNumber;
    uint8_t layerFlag;  // stored flag of layer 7
    uint8_t modeFlag;   // stored flag of pipe B's mode number
    bool hit;
  };
  const Case cases[] = {
      {"stored flags hide the layer", 1, 2, 0, false},
      {"shown again", 1, 0, 0, true},
      {"stored flags hide mode number 1", 1, 0, 0x11, false},
      {"stored flags show mode number 6", 6, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string drawing;
    {
      Database db;
      SetCurrentDatabase(&db);
      std::vector<Index*> entities = crossingpipes::Make({1000, 2000, 300});
      Index* runB = entities[2];
      Index* pipeB = entities[3];
      const EntityId runId = MakeEntityId(crossingpipes::kRunB, 1, c.modeNumber);
      const EntityId pipeId = MakeEntityId(crossingpipes::kPipeB, 1, c.modeNumber);
      for (Index* e : {runB, pipeB}) {
        e->flags = static_cast<uint32_t>((e == runB ? runId : pipeId) >> 32);
        e->layer = kLayer;
      }
      void* data = nullptr;
      ASSERT_EQ(GetSubrecordData(runB, kKindBziidx, 1, &data), 0);
      std::memcpy(data, &pipeId, sizeof pipeId);
      ASSERT_EQ(GetSubrecordData(pipeB, kKindIno, 1, &data), 0);
      std::memcpy(data, &runId, sizeof runId);
      // The stored flags: a drawing's defaults with the case's two changes.
      Database defaults;
      ResetShadingMasks(defaults);
      std::vector<uint8_t> layerFlags(defaults.Shading().layerFlags,
                                      defaults.Shading().layerFlags + kShadingLayerFlagCount);
      std::vector<uint8_t> modeFlags(defaults.Shading().modeNumberFlags,
                                     defaults.Shading().modeNumberFlags + kShadingModeFlagCount);
      layerFlags[kLayer] = c.layerFlag;
      modeFlags[c.modeNumber] = c.modeFlag;
      Index* setrender = AllocEntity();
      const EntityId setrenderId = MakeEntityId(10, 0, 0);
      setrender->no = static_cast<uint32_t>(setrenderId);
      setrender->flags = static_cast<uint32_t>(setrenderId >> 32);
      setrender->layer = 1;
      setrender->classNo = 97;
      ASSERT_EQ(AddSubrecords(setrender, kKindLayermask, {layerFlags.data()}), kDbOk);
      ASSERT_EQ(AddSubrecords(setrender, kKindModelmask, {modeFlags.data()}), kDbOk);
      entities.push_back(setrender);
      drawing = Path("stored-flags.mdn");
      std::remove(drawing.c_str());
      WriteEntitiesToFile(drawing, 'W', entities);
      SetCurrentDatabase(nullptr);
    }
    int result = -1;
    const std::string text =
        Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), nullptr, out); }, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text.rfind("1\tN41000002\t", 0) == 0, c.hit) << text;
    if (!c.hit) {
      EXPECT_EQ(text, "干渉はありません。\n");
    }
  }
}

TEST_F(InterferenceCheckTest, FailuresLeaveFilesAloneAndSaySo) {
  const std::string drawing = WriteDrawing("plan.mdn", 'w');
  const std::string existing = Path("existing.mdn");
  WriteWholeFile(existing, "keep me");
  int result = -1;
  std::string text =
      Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), existing.c_str(), out); }, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadWholeFile(existing), "keep me");
  EXPECT_EQ(messages_.Boxes().size(), 1u);

  messages_.Clear();
  const std::string missing = Path("missing.mdn");
  text = Printed([&](FILE* out) { return RunInterferenceCheck(missing.c_str(), nullptr, out); }, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(messages_.Boxes().size(), 1u);

  // A copy that cannot be written leaves no file behind.
  messages_.Clear();
  const std::string unwritable = Path("no-such-folder/copy.mdn");
  text = Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), unwritable.c_str(), out); }, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(messages_.Boxes().size(), 1u);
  EXPECT_FALSE(FileExists(unwritable.c_str()));
}

TEST_F(InterferenceCheckTest, ACheckThatEndsEarlyFailsAndWritesNoCopy) {
  // The store runs out after `after` allocations of the whole run (the
  // drawing's read first, the check's record last). Until the run can
  // record its hit, it must fail with a box and no copy, never answer "no
  // interference". The read is swept in coarse steps, the end of the run
  // (where the record is written) one allocation at a time.
  const std::string drawing = WriteDrawing("plan.mdn", 'w');
  int copies = 0;
  const auto run = [&](int after) {
    SCOPED_TRACE(after);
    messages_.Clear();
    const std::string copy = Path(("copy-" + std::to_string(++copies) + ".mdn").c_str());
    int result = -1;
    FailStoreAllocationsAfterForTest(after);
    const std::string text =
        Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), copy.c_str(), out); }, &result);
    FailStoreAllocationsAfterForTest(-1);
    if (result == 0) {
      EXPECT_TRUE(messages_.Boxes().empty());
      EXPECT_TRUE(FileExists(copy.c_str()));
      EXPECT_EQ(text.rfind("1\t", 0), 0u) << text;
      return true;
    }
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(messages_.Boxes().empty());
    EXPECT_FALSE(FileExists(copy.c_str()));
    EXPECT_EQ(text.find("干渉はありません"), std::string::npos) << text;
    return false;
  };
  constexpr int kStep = 97;
  int whole = 0;
  while (!run(whole)) {
    whole += kStep;
    ASSERT_LT(whole, 100000);
  }
  for (int after = std::max(0, whole - kStep); after < whole; ++after)
    if (run(after)) break;
}

TEST_F(InterferenceCheckTest, ClearanceOfTwoElementsByNumber) {
  const std::string drawing = WriteDrawing("plan.mdn", 'W');
  const std::string heights = "干渉している高さ 100.1㎜(上)、-100.1㎜(下)\n";
  const struct {
    const char* a;
    const char* b;
    int result;
    std::string printed;
  } cases[] = {
      {"N41000002", "N41000004", 0, heights},
      {"2", "4", 0, heights},                   // decimal: the model entity of that number
      {"0x4100000000000002", "4", 0, heights},  // the whole id
      {"2", "3", 0, "干渉していません\n"},      // a pipe and a run do not meet
      {"2", "99", 1, ""},
      {"N4100000x", "4", 1, ""},
      {"-2", "4", 1, ""},
  };
  for (const auto& c : cases) {
    messages_.Clear();
    int result = -1;
    const std::string text =
        Printed([&](FILE* out) { return RunClearanceCheck(drawing.c_str(), c.a, c.b, out); }, &result);
    EXPECT_EQ(result, c.result) << c.a << " " << c.b;
    EXPECT_EQ(text, c.printed) << c.a << " " << c.b;
    EXPECT_EQ(messages_.Boxes().size(), c.result == 0 ? 0u : 1u) << c.a << " " << c.b;
  }
}

}  // namespace

TEST(InterferenceOptionsTest, NamesSwitchTheirOptionAndAnUnknownNameChangesNothing) {
  struct Case {
    const char* list;
    bool on;
    bool accepted;
    int KanshouSetting::*field;  // the option that changes, when accepted
  };
  const Case cases[] = {
      {"joint-parts", true, true, &KanshouSetting::withJointParts},
      {"all-duct-branches", true, true, &KanshouSetting::withAllDuctBranches},
      {"within-system", true, true, &KanshouSetting::withinSystem},
      {"colour", true, true, &KanshouSetting::colourAfterCheck},
      {"steel", false, true, &KanshouSetting::steelObstacles},
      {"shape-obstacles", false, true, &KanshouSetting::shapeObstacles},
      {"hangers,bogus", false, false, &KanshouSetting::withHangers},
      {"", true, false, nullptr},
      {"sleeves,", false, false, &KanshouSetting::checkSleeves},
      {"Steel", false, false, &KanshouSetting::steelObstacles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    KanshouSetting options;
    GetDefaultInterferenceOptions(&options);
    const KanshouSetting before = options;
    EXPECT_EQ(SetInterferenceOptions(c.list, c.on, &options), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(options.*(c.field), c.on ? 1 : 0);
      KanshouSetting expected = before;
      expected.*(c.field) = c.on ? 1 : 0;
      EXPECT_EQ(std::memcmp(&expected, &options, sizeof options), 0);
    } else {
      EXPECT_EQ(std::memcmp(&before, &options, sizeof options), 0);
    }
  }
  // Several names in one list.
  KanshouSetting options;
  GetDefaultInterferenceOptions(&options);
  ASSERT_TRUE(SetInterferenceOptions("steel,parts,architecture", false, &options));
  EXPECT_EQ(options.steelObstacles, 0);
  EXPECT_EQ(options.partObstacles, 0);
  EXPECT_EQ(options.architectureObstacles, 0);
  EXPECT_EQ(options.checkSleeves, 1);
  EXPECT_EQ(options.range, 10);
}

TEST_F(InterferenceCheckTest, OptionsReachTheCheck) {
  // Colouring after the check leaves both pipes coloured in the copy.
  const std::string drawing = WriteDrawing("plain.mdn", 'W');
  const std::string copy = Path("coloured.mdn");
  KanshouSetting options;
  GetDefaultInterferenceOptions(&options);
  ASSERT_TRUE(SetInterferenceOptions("colour", true, &options));
  int result = -1;
  Printed([&](FILE* out) { return RunInterferenceCheck(drawing.c_str(), copy.c_str(), out, &options); }, &result);
  ASSERT_EQ(result, 0);

  Database db;
  db.PushCurrent(nullptr);
  DbFile* in = OpenDbFile(copy.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(LoadDbEntities(in), 0);
  CloseDbFile(in);
  for (uint64_t pipe : {crossingpipes::kPipeA, crossingpipes::kPipeB}) {
    Index* entity = nullptr;
    ASSERT_EQ(FindEntityByNumber(crossingpipes::Id(pipe), &entity), 0);
    TempColorRecord colour{};
    ASSERT_EQ(GetSubrecord(entity, kKindTempcolor, 1, &colour), 0) << pipe;
    EXPECT_EQ(colour.typ, 1);
    EXPECT_EQ(colour.col, 280);
  }
  db.FreeEntities();
  db.PopCurrent();
}
