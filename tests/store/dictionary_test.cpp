/*
 * Checks the table that ties subrecord kind numbers to names, byte sizes and handlers, using
 * lookups from name to kind and from kind to name or size. Names match exactly, so a change of
 * case, a trailing blank or one letter more or less yields kind 0, as do an empty and a null name.
 * Kinds count from 1, so the entry of a kind sits at index kind - 1.
 */
#include <cstring>
#include <string>

#include "store_test_support.h"

namespace {

TEST(storeDictionary, FindByName) {
  struct Case {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"int", 166},   {"INT", 0}, {"sheetno", 1},     {"lsun", 185}, {"brep", 184}, {"string", 99},  {"strin", 0},
      {"strings", 0}, {"", 0},    {"disp_name", 179}, {"Loc", 0},    {"loc ", 0},   {"int186", 186},
  };
  for (const Case& c : cases) EXPECT_EQ(FindSubrecordKind(c.name), c.kind) << c.name;
  EXPECT_EQ(FindSubrecordKind(nullptr), 0);
}

TEST(storeDictionary, OutOfRangeKindsHaveNoNameAndNoSize) {
  // 0 and 187 lie just outside the range at either end.
  for (int32_t kind : {0, 187, -1, 1 << 30}) {
    EXPECT_EQ(GetSubrecordKindName(kind), nullptr) << kind;
    EXPECT_EQ(GetSubrecordKindSize(kind), 0) << kind;
    EXPECT_EQ(GetSubrecordHandler(kind), nullptr) << kind;
  }
}

TEST(storeDictionary, SizesAndNames) {
  struct Case {
    int32_t kind;
    const char* name;
    int32_t size;
  } cases[] = {
      {1, "sheetno", 4},         {99, "string", 1},       {115, "layermask", 1550}, {123, "pline", 72},
      {126, "ptext", 216},       {149, "sfan2", 336},     {152, "smesh", 1576},     {154, "spolyline", 48},
      {157, "srectangle8", 536}, {172, "numbername", 68}, {184, "brep", 200},       {127, "layeratr", 6200},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetSubrecordKindName(c.kind), c.name);
    EXPECT_EQ(GetSubrecordKindSize(c.kind), c.size) << c.kind;
  }
}

TEST(storeDictionary, EveryKindKeepsItsKindThroughItsName) {
  // The name written for a kind must read back as that kind; this is what
  // kind 186 lost when it shared the name "int" with 166.
  for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) {
    const char* name = GetSubrecordKindName(kind);
    ASSERT_NE(name, nullptr) << kind;
    // Eleven characters is the limit, reached by "srectangle8".
    EXPECT_LE(std::strlen(name), 11u) << name;
    EXPECT_EQ(std::string(name).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << name;
    EXPECT_EQ(FindSubrecordKind(name), kind) << name;
    EXPECT_EQ(SubrecordDictionary[kind - 1].id, kind);
  }
  // One more entry, with a null name and size 0, ends the table.
  EXPECT_EQ(SubrecordDictionary[kSubrecordKindCount].name, nullptr);
  EXPECT_EQ(SubrecordDictionary[kSubrecordKindCount].size, 0);
}

TEST(storeDictionary, TextKinds) {
  int count = 0;
  for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) count += IsTextSubrecordKind(kind);
  // The total rules out a seventh text kind, which the list below could not reveal.
  EXPECT_EQ(count, 6);
  for (int32_t kind : {99, 100, 101, 136, 179, 183}) EXPECT_TRUE(IsTextSubrecordKind(kind)) << kind;
}

}  // namespace
