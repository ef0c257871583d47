#pragma once
// The fixture of the architecture converter tests: a current drawing with
// its system entity, settings read from a home of its own, and a converter
// with its architecture settings loaded whose middle file holds the layer
// properties a test gives. Whatever a test leaves in the result chain is
// freed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace archtest {

inline std::vector<Index*> Entities(Index* chain) {
  std::vector<Index*> out;
  for (Index* e = chain; e != nullptr; e = e->next) out.push_back(e);
  return out;
}

// The drawing layer of an entity (the low word of its layer).
inline int32_t LayerOf(const Index* e) {
  int32_t layer = 0;
  EXPECT_EQ(GetEntityLayer(e, &layer), 0);
  return layer & 0xffff;
}

// The entity's colour record, 0 without one.
inline int32_t ColourOf(const Index* e) {
  int32_t colour = 0;
  return GetSubrecord(e, kKindColor, 1, &colour) == 0 ? colour : 0;
}

class ArchConverterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.File("home").c_str());
    SetEngMode(1);
    SetCurrentDatabase(&db_);
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    converter_ = std::make_unique<converttest::LayerPropertyConverter>();
    converter_->Context().m_db = &db_;
    PrepareConverter();
    converter_->Architecture().LoadArchSettings();
  }
  void TearDown() override {
    FailStoreAllocationsAfterForTest(-1);
    FreeEntityChain(converter_->Context().m_resultChain);
    converter_->Context().m_resultChain = nullptr;
    converter_.reset();
    messages_.reset();
    ResetConvertLayer();
  }

  // What a test suite sets on the converter before its settings are read.
  virtual void PrepareConverter() {}

  // Converts the figure as the category dispatch does.
  int Convert(OTEntityProperty* figure) { return converter_->Architecture().ConvertArchitecture(figure); }
  std::vector<Index*> Result() const { return Entities(converter_->Context().m_resultChain); }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
  std::unique_ptr<converttest::LayerPropertyConverter> converter_;
};

}  // namespace archtest
