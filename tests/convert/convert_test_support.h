#pragma once
// The converter's test fixture: a current drawing with its system entity
// (new entities need an open store), a converter on it and the messages
// recorded. Whatever a test leaves in the converter's result chain is freed.

#include <gtest/gtest.h>

#include <memory>

#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"

namespace converttest {

class ConverterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetCurrentDatabase(&db_);
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    converter_.m_db = &db_;
  }
  void TearDown() override {
    FreeEntityChain(converter_.m_resultChain);
    converter_.m_resultChain = nullptr;
    messages_.reset();
    ResetConvertLayer();
  }

  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
  OpenVamo2D converter_;
};

}  // namespace converttest
