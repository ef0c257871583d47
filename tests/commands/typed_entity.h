#pragma once
// Entities of a named entity type ("line", "kan.1"), without subrecords, on
// layer 1: what the selection statistics count.
#include <gtest/gtest.h>

#include <cstdint>

#include "store/class_table.h"
#include "tests/store/store_test_support.h"

inline EntityPtr MakeTypedEntity(const char* typeName) {
  const int type = FindTypeByName(typeName);
  EXPECT_NE(type, 0) << typeName;
  EntityPtr entity = NewTestEntity();
  entity->classNo = static_cast<uint16_t>(GetClassBaseType(type));
  entity->variant = static_cast<uint16_t>(GetTypeVariant(type));
  entity->layer = 1;
  return entity;
}
