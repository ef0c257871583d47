// What a drawing hands to the layers above it through the interfaces it
// owns: the renderer's shading calls of the command bracket and of the
// drawing's end, the label converter of the label conversion step, and the
// part shape source of the placed parts' faces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/command_history.h"
#include "document/database.h"
#include "document/label_conversion.h"
#include "document/part_shapes.h"
#include "document/shading.h"
#include "entitygeom/part_shape_source.h"
#include "store/entity_classes.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"

namespace {

// Records every call with the drawing it was made for; the rebuilds answer
// `changes`.
class RecordingRenderer final : public ShadingRenderer {
 public:
  struct Call {
    std::string what;
    const Database* db;
    int arg;
  };

  void ClearShadingData(Database& db, int redraw) override { calls.push_back({"clear", &db, redraw}); }
  void ClearTransparentShading(Database& db, int redraw) override { calls.push_back({"transparent", &db, redraw}); }
  void ClearToolShading(Database& db, int redraw) override { calls.push_back({"tool", &db, redraw}); }
  void ClearSectionShading(Database& db, int redraw) override { calls.push_back({"section", &db, redraw}); }
  void InvalidateShadingWindows(Database& db) override { calls.push_back({"invalidate", &db, 0}); }
  void PostShadingCommand(Database& db) override { calls.push_back({"post", &db, 0}); }
  void LoadKeyframes(Database& db) override { calls.push_back({"load", &db, 0}); }
  void SaveKeyframes(Database& db) override { calls.push_back({"save", &db, 0}); }
  int RebuildShadingChain(Database& db, Index* entity, int flag) override {
    calls.push_back({"chain", &db, flag});
    chainStarts.push_back(entity);
    return changes;
  }
  int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList,
                             const std::vector<Index*>& cameBackList) override {
    calls.push_back({"entities", &db, static_cast<int>(leftList.size() + cameBackList.size())});
    return changes;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.what);
    return names;
  }

  std::vector<Call> calls;
  std::vector<Index*> chainStarts;
  int changes = 0;
};

class ShadingCallsTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ReadDrawingFixture::SetUp();
    SetShadingRenderer(&renderer_);
  }
  void TearDown() override {
    SetShadingRenderer(nullptr);
    SetLabelConverter(nullptr);
    ReadDrawingFixture::TearDown();
  }

  // The document only decides whether the 3D view is asked at all; it is
  // never used through the drawing.
  void GiveDocument() { db_.Document() = reinterpret_cast<CNARODoc*>(&documentStandIn_); }

  // One command that adds a line; the entity it added.
  Index* RunCommand(int shadingRequest) {
    EXPECT_EQ(db_.BeginCommand("add"), 1);
    Index* added = history_test::CommitNew(1.0, kClassLine);
    db_.History().ShadingRequest() = shadingRequest;
    db_.EndCommand(0);
    return added;
  }

  RecordingRenderer renderer_;
  int documentStandIn_ = 0;
};

TEST_F(ShadingCallsTest, CommandEndAsksTheRendererOnlyForADrawingWithADocument) {
  RunCommand(-1);
  EXPECT_TRUE(renderer_.calls.empty());

  GiveDocument();
  // A request to rebuild the 3D view posts the command and rebuilds nothing.
  RunCommand(-1);
  EXPECT_EQ(renderer_.Names(), std::vector<std::string>{"post"});
  EXPECT_EQ(renderer_.calls[0].db, &db_);

  // Otherwise the changed chain is rebuilt, and the windows redrawn only
  // when the rebuild changed something.
  renderer_.calls.clear();
  Index* added = RunCommand(0);
  EXPECT_EQ(renderer_.Names(), std::vector<std::string>{"chain"});
  ASSERT_EQ(renderer_.chainStarts.size(), 1u);
  EXPECT_EQ(renderer_.chainStarts[0], added);

  renderer_.calls.clear();
  renderer_.changes = 2;
  RunCommand(0);
  EXPECT_EQ(renderer_.Names(), (std::vector<std::string>{"chain", "invalidate"}));
  db_.Document() = nullptr;
}

TEST_F(ShadingCallsTest, UndoAndRedoRebuildWhatTheyHidAndShowed) {
  GiveDocument();
  RunCommand(0);
  renderer_.calls.clear();
  renderer_.changes = 1;
  db_.Undo(1);
  db_.Redo(1);
  ASSERT_EQ(renderer_.Names(), (std::vector<std::string>{"entities", "invalidate", "entities", "invalidate"}));
  EXPECT_GT(renderer_.calls[0].arg, 0);
  db_.Document() = nullptr;
}

TEST_F(ShadingCallsTest, ADrawingEmptiesItsShadingWhenItGoesWithoutRedrawing) {
  const Database* gone = nullptr;
  {
    Database db;
    gone = &db;
  }
  ASSERT_EQ(renderer_.Names(), (std::vector<std::string>{"clear", "transparent", "tool", "section"}));
  for (const RecordingRenderer::Call& c : renderer_.calls) {
    EXPECT_EQ(c.db, gone);
    EXPECT_EQ(c.arg, 0) << c.what;
  }
}

TEST_F(ShadingCallsTest, WithoutARendererNothingIsRebuilt) {
  SetShadingRenderer(nullptr);
  GiveDocument();
  RunCommand(-1);
  RunCommand(0);
  EXPECT_EQ(RebuildShadingChain(db_, nullptr, 0), 0);
  EXPECT_EQ(RebuildEntitiesShading(db_, {}, {}), 0);
  db_.Document() = nullptr;
}

// ---- Label conversion ---------------------------------------------------------

struct ConverterCall {
  const Database* db = nullptr;
  int mode = -1;
  int layer = -1;
  int modeNumber = -1;
  int count = 0;
};
ConverterCall LastConversion;
int ConversionAnswer = 0;

int RecordingConverter(Database* db, int mode, int layer, int modeNumber) {
  LastConversion = {db, mode, layer, modeNumber, LastConversion.count + 1};
  return ConversionAnswer;
}

// New labels are shown: the display flag of their mode number 31 (the
// last of the first 32, hidden by the default flags) is cleared.
TEST_F(ShadingCallsTest, LabelConversionRunsTheInstalledConverterAndAsksForARebuild) {
  constexpr int kLabels = 31;
  struct Case {
    const char* what;
    bool installed;
    int answer;
    uint8_t labelFlag;
    uint8_t wantLabelFlag;
    int32_t wantRequest;
  } cases[] = {
      {"no converter: no labels", false, 1, 0x11, 0x11, 0},
      {"no labels made", true, 0, 0x11, 0x11, 0},
      {"labels, already shown", true, 1, 0, 0, 0},
      {"labels, hidden", true, 1, 0x11, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LastConversion = {};
    ConversionAnswer = c.answer;
    SetLabelConverter(c.installed ? RecordingConverter : nullptr);
    ResetShadingMasks(db_);
    uint8_t flags[kShadingModeFlagCount] = {};
    GetShadingModelMask(&db_, flags);
    flags[kLabels] = c.labelFlag;
    SetShadingModelMask(&db_, flags);
    db_.History().ShadingRequest() = 0;

    db_.RunLabelConversion(1);

    EXPECT_EQ(LastConversion.count, c.installed ? 1 : 0);
    if (c.installed) {
      EXPECT_EQ(LastConversion.db, &db_);
      EXPECT_EQ(LastConversion.mode, 1);
      EXPECT_EQ(LastConversion.layer, 102);  // no "CGConfirmLay" setting
      EXPECT_EQ(LastConversion.modeNumber, 31);
    }
    uint8_t after[kShadingModeFlagCount] = {};
    GetShadingModelMask(&db_, after);
    EXPECT_EQ(after[kLabels], c.wantLabelFlag);
    EXPECT_EQ(after[kLabels - 1], 0x11) << "the other flags stay";
    EXPECT_EQ(after[1], 0);
    EXPECT_EQ(db_.History().ShadingRequest(), c.wantRequest);
  }
}

// ---- Part shapes ----------------------------------------------------------------

TEST_F(ShadingCallsTest, EveryDrawingInstallsTheCurrentDrawingsPartStoreAsShapeSource) {
  SetPartShapeSource(nullptr);
  Database other;
  EXPECT_EQ(GetPartShapeSource(), &CurrentDrawingPartShape);
  // Without a current drawing there is no part store to ask.
  SetCurrentDatabase(nullptr);
  EXPECT_EQ(CurrentDrawingPartShape("CUBE", 0), nullptr);
  SetCurrentDatabase(&db_);
}

}  // namespace
