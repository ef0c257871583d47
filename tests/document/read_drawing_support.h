#pragma once
// A current drawing as read from a file: its system entity and layer 1
// named "L1", with no views, no document and no journal; messages are
// recorded.

#include <gtest/gtest.h>

#include <memory>

#include "document/database.h"
#include "platform/process_state.h"
#include "platform/recording_messages.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace documenttest {

class ReadDrawingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetCurrentDatabase(&db_);
    Index* system = AllocEntity();
    ASSERT_EQ(SetEntityMode(system, 0, 0), 0);
    ASSERT_EQ(SetEntityClass(system, kClassSystem), 0);
    ASSERT_EQ(CommitEntity(system, kCommitAdd), 0);
    db_.SetLayerName(1, "L1");
    db_.m_bLayersChanged = 0;
  }
  void TearDown() override {
    messages_.reset();
    ResetProcessState();
  }

  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
};

}  // namespace documenttest
