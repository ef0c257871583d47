#pragma once
// A current drawing as read from a file: its system entity and layer 1
// named "L1", with no views, no document and no journal; messages are
// recorded. The helpers below set up the same start for other fixtures.

#include <gtest/gtest.h>

#include <memory>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/layer_reset.h"
#include "platform/recording_messages.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace documenttest {

// Stores the system entity every drawing starts with in the current store.
inline void StoreSystemEntity() {
  Index* system = AllocEntity();
  ASSERT_EQ(SetEntityMode(system, 0, 0), 0);
  ASSERT_EQ(SetEntityClass(system, kClassSystem), 0);
  ASSERT_EQ(CommitEntity(system, kCommitAdd), 0);
}

// Makes `db` a new drawing, pushed current, with its system entity and
// drawing tables; PopDrawing frees its entities and pops it again.
inline void PushNewDrawing(std::unique_ptr<Database>* db) {
  *db = std::make_unique<Database>();
  (*db)->PushCurrent(nullptr);
  ASSERT_NO_FATAL_FAILURE(StoreSystemEntity());
  (*db)->LoadDrawingTables();
}
inline void PopDrawing(Database* db) {
  db->FreeEntities();
  db->PopCurrent();
}

class ReadDrawingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetCurrentDatabase(&db_);
    ASSERT_NO_FATAL_FAILURE(StoreSystemEntity());
    db_.SetLayerName(1, "L1");
    db_.Tables().LayersChanged() = 0;
  }
  void TearDown() override {
    messages_.reset();
    ResetDocumentLayer();
  }

  std::unique_ptr<RecordingMessages> messages_;
  Database db_;
};

}  // namespace documenttest
