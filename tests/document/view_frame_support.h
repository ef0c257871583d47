#pragma once
// A view frame entity for the tests of the view fit: a sheet entity (mode 0,
// sheet 1) named `name` whose two placements are the rectangle (0, 0) -
// (width, height) of the sheet. Not yet in the store.
#include <gtest/gtest.h>

#include "store/entity_classes.h"
#include "store/store.h"

inline Index* NewViewFrame(const char* name, double width, double height) {
  Index* view = AllocEntity();
  EXPECT_EQ(SetEntityMode(view, 0, 1), 0);
  EXPECT_EQ(SetEntityClass(view, kClassViewFrame), 0);
  view->layer = 1;
  EXPECT_EQ(AddSubrecords(view, kKindName, {name}), 0);
  const double corners[4][2] = {{0, 0}, {width, height}, {0, 0}, {width, height}};
  EXPECT_EQ(AddSubrecords(view, kKindDloc, {corners[0], corners[1], corners[2], corners[3]}), 0);
  return view;
}
