#pragma once
// A drawing's own store context made current, so that entities are found by
// number (the process's own context keeps no entity index), seeded with one
// plain line so that numbers are given out. Element chains the test builds
// go to chain_ and are freed at the end.
#include <gtest/gtest.h>

#include "convert_arch_elec/layer_reset.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/convert_arch_elec/auto_arch_test_support.h"

namespace autoarch {

class AutoArchIndexedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    SetCurrentStore(&drawing_);
    Commit(MakeEntity(51, 1, 1, 1));
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    drawing_.FreeEntities();
    SetCurrentStore(nullptr);
    ResetConvertArchElecLayer();
  }
  void Add(Index* e) { LinkEntityChain(&chain_, e); }

  StoreContext drawing_;
  Index* chain_ = nullptr;
};

}  // namespace autoarch
