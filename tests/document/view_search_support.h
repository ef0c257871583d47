#pragma once
// The fixture of the searches over the current drawing (pick and aperture):
// a current drawing on screen 1 with one view frame, the sheet rectangle
// (100, 0) - (200, 100) showing the model shifted by 100 along x.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/view_list.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

class ViewSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);
    CurrentDrawingContext().ScreenNumber = 1;
    view_ = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    ASSERT_NE(view_, nullptr);
    view_->key = MakeEntityId(900, 0, 1);
    view_->name = const_cast<char*>("V1");
    MatrixIdentity(&view_->modelToSheet);
    MatrixIdentity(&view_->sheetToModel);
    view_->modelToSheet.m[3][0] = 100;
    view_->sheetToModel.m[3][0] = -100;
    view_->placement[0].frameMin = Point3d{100, 0, 0};
    view_->placement[0].frameMax = Point3d{200, 100, 0};
    CurrentDrawingContext().ViewListHead = view_;
  }
  // The document layer's reset also clears the pick layer switch a test
  // may have set.
  void TearDown() override {
    FreeViewList();
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    ResetDocumentLayer();
  }

  // A committed entity of the mode and mode number holding the records, each
  // a subrecord of `kind`.
  template <class Record>
  Index* Add(int32_t mode, int32_t modeNumber, int32_t kind, std::vector<Record> records, int32_t classNo = 51) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, mode, modeNumber), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->layer = 1;
    for (const Record& r : records) EXPECT_EQ(AddSubrecords(e, kind, {&r}), 0);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }
  Index* AddLines(int32_t mode, int32_t modeNumber, std::vector<PLine> lines, int32_t classNo = 51) {
    return Add(mode, modeNumber, kKindPline, lines, classNo);
  }

  std::unique_ptr<Database> db_;
  ViewRecord* view_ = nullptr;
};
