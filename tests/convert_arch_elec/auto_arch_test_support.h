#pragma once
// Small older drawings with automatic architecture, built straight into
// the current store: grid and wall centre lines, management records and
// plain figures, each committed at once so that the newest lies first in
// store order.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "convert_arch_elec/layer_reset.h"
#include "document/database.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace autoarch {

// An uncommitted entity of the class, mode and layer.
inline Index* MakeEntity(int32_t classNo, int32_t layer, int32_t mode = 1, int32_t modeno = 2) {
  Index* e = AllocEntity();
  EXPECT_EQ(SetEntityClass(e, classNo), 0);
  EXPECT_EQ(SetEntityMode(e, mode, modeno), 0);
  EXPECT_EQ(SetEntityLayer(e, layer), 0);
  return e;
}

// Numbers and commits the entity; its id.
inline EntityId Commit(Index* e) {
  EXPECT_EQ(AssignEntityNumbers(e), 0);
  const EntityId id = EntityIdOf(*e);
  EXPECT_EQ(AddEntityChain(e), 0);
  return id;
}

inline PLine Line(double z0, double z1, uint8_t flag = 0) {
  PLine line{};
  line.atr = flag;
  line.s[2] = z0;
  line.e[0] = 1000;
  line.e[2] = z1;
  return line;
}

inline PArc Arc(double z, uint8_t flag = 0) {
  PArc arc{};
  arc.atr = flag;
  arc.o[2] = z;
  arc.r[0] = arc.r[1] = 500;
  return arc;
}

// A grid (83) or wall centre line (84) on the layer from floor level to
// floor + height, drawn with two lines or two arcs.
inline Index* MakeArchLine(int32_t classNo, int32_t layer, double floor, double height, bool arcs = false,
                           uint8_t flag = 0) {
  Index* e = MakeEntity(classNo, layer);
  if (arcs) {
    const PArc a = Arc(floor, flag);
    const PArc b = Arc(floor + height, flag);
    EXPECT_EQ(AddSubrecords(e, kKindParc, {&a, &b}), 0);
  } else {
    const PLine a = Line(floor, floor, flag);
    const PLine b = Line(floor + height, floor + height, flag);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&a, &b}), 0);
  }
  return e;
}

inline EntityId AddArchLine(int32_t classNo, int32_t layer, double floor, double height, bool arcs = false) {
  return Commit(MakeArchLine(classNo, layer, floor, height, arcs));
}

// A layer-management record (class 21) of the layer mode: 8 is written
// through the first integer, any other mode as integer 21.
inline EntityId AddManagement(int32_t layer, int32_t mode) {
  Index* e = MakeEntity(21, layer);
  AclayRecord record{};
  if (mode == 8) {
    record.dat[0] = 1;
  } else {
    record.dat[20] = mode;
  }
  EXPECT_EQ(AddSubrecords(e, kKindAclay, {&record}), 0);
  return Commit(e);
}

// The live version of the id; null when it was deleted.
inline Index* Live(EntityId id) {
  Index* e = nullptr;
  if (FindEntityByNumber(id, &e) != 0) return nullptr;
  return e;
}

inline int32_t LayerOf(EntityId id) {
  Index* e = Live(id);
  int32_t layer = 0;
  if (e != nullptr) {
    EXPECT_EQ(GetEntityLayer(e, &layer), 0);
  }
  return layer & 0xffff;
}

// A drawing whose store holds one plain line on layer 1, so that it is
// open and numbers are given out.
class AutoArchStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    SetCurrentDatabase(&db_);
    Commit(MakeEntity(51, 1, 1, 1));
  }
  void TearDown() override {
    // The drawing's index would otherwise keep the records the reset frees.
    IndexMapRemoveAll();
    ResetConvertArchElecLayer();
  }

 private:
  Database db_;
};

}  // namespace autoarch
