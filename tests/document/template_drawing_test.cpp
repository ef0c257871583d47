#include "document/template_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "document/database.h"
#include "document/drawing_file.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

class TemplateDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(nullptr);
  }
  TempFolder folder_;
};

// The shipped template is what the template writer makes today: a change of
// the tables' defaults or of the writer must come with a new naro.frm
// (`vamofrm data/base/naro.frm`).
TEST_F(TemplateDrawingTest, ShippedTemplateIsWhatTheWriterMakes) {
  const std::string made = BuildStandardTemplate();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, ReadWholeFile(std::string(VAMO_SOURCE_DIR) + "/data/base/naro.frm"));
  EXPECT_EQ(made, BuildStandardTemplate());  // the same bytes on every run
}

// Read back, the template carries the running version (so a new drawing is
// neither converted nor warned about) and an entity for every table.
TEST_F(TemplateDrawingTest, TemplateHoldsTheStampAndEveryTable) {
  const std::string path = folder_.File("naro.frm");
  WriteWholeFile(path, BuildStandardTemplate());
  Database drawing;
  drawing.PushCurrent(nullptr);
  drawing.File().Folder() = folder_.path() + "/";
  drawing.File().FileName() = "naro.frm";
  ASSERT_EQ(ReadDrawingFile(drawing), 1);
  Index* head = CurrentStore().StoreHead;
  const Index* system = FindEntityByClass(head, 0, 0, kClassSystem);
  ASSERT_NE(system, nullptr);
  std::vector<int32_t> stamp;
  for (const SubrecordNode* node = system->firstSubrecord; node; node = node->next)
    if (static_cast<int32_t>(node->kind) == kKindVersion) stamp.push_back(*static_cast<const int32_t*>(node->data));
  EXPECT_EQ(stamp, (std::vector<int32_t>{static_cast<int32_t>(GetAppVersionEX()), 1}));
  for (int32_t classNo : {kClassMask, kClassLayerDef, kClassMeasureDef, kClassScreenName})
    EXPECT_NE(FindEntityByClass(head, 0, 0, classNo), nullptr) << classNo;
  drawing.FreeEntities();
  drawing.PopCurrent();
}

}  // namespace
