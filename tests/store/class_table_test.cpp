#include "store/class_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "store/index.h"

namespace {

std::string Utf8(const char* cp932) {
  if (!cp932) return "(null)";
  bool exact = false;
  std::string s = SjisToUtf8(cp932, &exact);
  EXPECT_TRUE(exact) << s;
  return s;
}

TEST(ClassTableTest, MakeTypeIndex) {
  struct Case {
    int classNo, variant, expected;
  } cases[] = {
      {91, 0, 91}, {91, 1, 100}, {91, 93, 91}, {0, 5, 0},     {75, 92, 191}, {99, 0, 99},
      {100, 0, 0}, {-1, 1, 0},   {1, -1, 1},   {59, 56, 155}, {91, 92, 191},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeTypeIndex(c.classNo, c.variant), c.expected) << c.classNo << "," << c.variant;
  }
}

TEST(ClassTableTest, TellingRows) {
  struct Case {
    int index;
    const char* name;
    const char* caption;  // UTF-8
    int classNo, variant, group, order, flags;
  } cases[] = {
      {1, "system.0", "システム", 1, 0, 1, 999, 11},
      {2, "command.0", "コマンド", 2, 0, 1, 999, 11},
      {18, "frame.0", "躯体情報", 18, 0, 1, 999, 9},
      {23, "ashin.0", "旧通り芯", 23, 0, 2, 999, 9},
      {50, "point.0", "点", 50, 0, 3, 300, 0},
      {56, "text.0", "文字", 56, 0, 4, 301, 4},
      {60, "bitmap.0", "ビットマップ", 60, 0, 15, 310, 8},
      {75, "pipe.0", "配管", 75, 0, 9, 100, 4},
      {76, "duct.0", "ダクト", 76, 0, 10, 101, 4},
      {77, "buzaihed.0", "部材ヘッド", 77, 0, 11, 3, 8},
      {91, "kan.0", "配管・ダクトの管路", 91, 0, 14, 1, 8},
      {100, "kan.1", "配管の管路", 91, 1, 14, 1, 8},
      {108, "pipe.9", "配管", 75, 9, 9, 100, 4},
      {155, "3dbz.56", "鋼材", 59, 56, 6, 309, 0},
      {181, "pipe.82", "配管用　印刷用芯線", 75, 82, 9, 100, 12},
      {191, "3dbz.92", "ユーザー部材", 59, 92, 6, 309, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_STREQ(GetTypeClassName(c.index), c.name);
    EXPECT_EQ(Utf8(GetTypeCaption(c.index)), c.caption);
    EXPECT_EQ(GetClassBaseType(c.index), c.classNo);
    EXPECT_EQ(GetTypeVariant(c.index), c.variant);
    EXPECT_EQ(GetClassGroup(c.index), c.group);
    EXPECT_EQ(GetTypeSubgroup(c.index), 0);
    EXPECT_EQ(GetTypeOrder(c.index), c.order);
    for (int bit : {1, 2, 4, 8}) EXPECT_EQ(TestClassFlag(c.index, bit), (c.flags & bit) ? 1 : 0) << bit;
  }
}

TEST(ClassTableTest, OutOfRangeIndexAnswersFromFallbackRow) {
  for (int index : {0, -1, 192, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(GetTypeClassName(index), nullptr);
    EXPECT_EQ(GetTypeCaption(index), nullptr);
    EXPECT_EQ(GetClassBaseType(index), 0);
    EXPECT_EQ(GetTypeVariant(index), 0);
    EXPECT_EQ(GetClassGroup(index), 0);
    EXPECT_EQ(GetTypeOrder(index), 1000);
    EXPECT_EQ(TestClassFlag(index, 0xFFFF), 0);
  }
}

// The build rule of the rows: base rows carry their class, variants the
// class and name of their base type with the variant number; every caption
// is a CP932 text that converts without loss.
TEST(ClassTableTest, EveryRowFollowsTheBuildRule) {
  int variantsPerClass[100] = {};
  for (int i = 1; i <= kEntityTypeCount; ++i) {
    SCOPED_TRACE(i);
    const char* name = GetTypeClassName(i);
    ASSERT_NE(name, nullptr);
    const int cls = GetClassBaseType(i);
    ASSERT_GE(cls, 1);
    ASSERT_LE(cls, 99);
    const std::string base = GetTypeClassName(cls);
    const std::string stem = base.substr(0, base.size() - 2);
    if (i <= 99) {
      EXPECT_EQ(cls, i);
      EXPECT_EQ(GetTypeVariant(i), 0);
      EXPECT_EQ(base.substr(base.size() - 2), ".0");
    } else {
      const int v = i - 99;
      EXPECT_EQ(GetTypeVariant(i), v);
      EXPECT_EQ(std::string(name), stem + "." + std::to_string(v));
      EXPECT_EQ(MakeTypeIndex(cls, v), i);
      EXPECT_EQ(GetClassGroup(i), GetClassGroup(cls));
      EXPECT_EQ(GetTypeOrder(i), GetTypeOrder(cls));
      const bool printLine = v == 80 || v == 81 || v == 82;
      if (!printLine) {
        for (int bit : {1, 2, 4, 8}) EXPECT_EQ(TestClassFlag(i, bit), TestClassFlag(cls, bit)) << bit;
      }
      ++variantsPerClass[cls];
    }
    EXPECT_EQ(FindTypeByName(name), i);
    const char* caption = GetTypeCaption(i);
    ASSERT_NE(caption, nullptr);
    EXPECT_GT(std::strlen(caption), 0u);
    EXPECT_EQ(std::strchr(caption, '?'), nullptr) << "a character without a CP932 form";
    EXPECT_FALSE(Utf8(caption).empty());
    EXPECT_EQ(GetTypeCaption(i), caption) << "caption pointer must stay the same";
  }
  struct Count {
    int cls, variants;
  } counts[] = {{91, 7}, {92, 8}, {75, 8}, {76, 22}, {77, 34}, {58, 7}, {59, 3}, {57, 2}, {56, 1}};
  int total = 0;
  for (const Count& c : counts) {
    EXPECT_EQ(variantsPerClass[c.cls], c.variants) << c.cls;
    total += c.variants;
  }
  EXPECT_EQ(total, 92);
}

TEST(ClassTableTest, BaseRowColumns) {
  // Spot checks of the base rows' group, order and flags, one per run.
  struct Case {
    int index, group, order, flags;
  } cases[] = {
      {17, 1, 999, 11}, {21, 1, 999, 11}, {22, 2, 999, 9},  {49, 2, 999, 9},    {55, 3, 306, 0},
      {57, 5, 307, 4},  {69, 8, 208, 0},  {74, 8, 213, 0},  {78, 12, 4, 8},     {83, 13, 8, 0},
      {90, 15, 15, 0},  {92, 15, 999, 8}, {93, 15, 312, 8}, {94, 15, 214, 0},   {95, 1, 999, 11},
      {98, 1, 999, 11}, {99, 15, 313, 0}, {179, 6, 308, 8}, {180, 10, 101, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(GetClassGroup(c.index), c.group);
    EXPECT_EQ(GetTypeOrder(c.index), c.order);
    for (int bit : {1, 2, 4, 8}) EXPECT_EQ(TestClassFlag(c.index, bit), (c.flags & bit) ? 1 : 0) << bit;
  }
}

TEST(ClassTableTest, TestClassFlagUsesLowSixteenBitsOnly) {
  EXPECT_EQ(TestClassFlag(1, 0x10000), 0);
  EXPECT_EQ(TestClassFlag(1, 0x10001), 1);
  EXPECT_EQ(TestClassFlag(1, -1), 1);
  EXPECT_EQ(TestClassFlag(50, -1), 0);
}

TEST(ClassTableTest, EntityLookups) {
  Index e{};
  e.classNo = 75;
  e.variant = 82;
  EXPECT_EQ(GetEntityTypeIndex(&e), 181);
  EXPECT_STREQ(GetEntityClassName(&e), "pipe.82");
  EXPECT_EQ(Utf8(GetEntityCaption(&e)), "配管用　印刷用芯線");
  EXPECT_EQ(GetEntityClassOrder(&e), 100);

  e.classNo = 91;
  e.variant = 93;  // no such variant: the base type
  EXPECT_EQ(GetEntityTypeIndex(&e), 91);

  e.classNo = 0;
  e.variant = 0;
  EXPECT_EQ(GetEntityTypeIndex(&e), 0);
  EXPECT_EQ(GetEntityClassName(&e), nullptr);
  EXPECT_EQ(GetEntityCaption(&e), nullptr);
  EXPECT_EQ(GetEntityClassOrder(&e), 1000);

  EXPECT_EQ(GetEntityTypeIndex(nullptr), 0);
  EXPECT_EQ(GetEntityClassName(nullptr), nullptr);
  EXPECT_EQ(GetEntityCaption(nullptr), nullptr);
  EXPECT_EQ(GetEntityClassOrder(nullptr), 1000);
}

TEST(ClassTableTest, FindTypeByName) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"kan", 91},      {"kan.0", 91},        {"kan.4", 103},     {"KAN.4", 0}, {"kan.5", 0}, {"3dbz", 59},
      {"3dbz.92", 191}, {"change_color", 98}, {"measure_def", 9}, {"", 0},      {"kan.", 0},  {".0", 0},
      {"ka", 0},        {"kan.1 ", 0},        {"system.0.0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindTypeByName(c.text), c.expected) << c.text;
  EXPECT_EQ(FindTypeByName(nullptr), 0);
  const std::string longName(10000, 'k');
  EXPECT_EQ(FindTypeByName(longName.c_str()), 0);
}

TEST(ClassTableTest, GroupKeysAndCaptions) {
  struct Case {
    int group;
    const char* key;
    const char* caption;
  } cases[] = {
      {1, "EG1system", "システム"},
      {2, "EG1nouse", "未使用"},
      {3, "EG1wideuse", "汎用"},
      {4, "EG1text", "文字"},
      {5, "EG1measure", "寸法線"},
      {6, "EG1surface", "面"},
      {7, "EG1arch", "躯体"},
      {8, "EG1steel", "鉄骨"},
      {9, "EG1pipe", "配管"},
      {10, "EG1duct", "ダクト"},
      {11, "EG1buzaihed", "部材ヘッド"},
      {12, "EG1spheddt", "スプリンクラーヘッド"},
      {13, "EG1kabe", "建築の芯線"},
      {14, "EG1kan", "配管・ダクトの管路"},
      {15, "EG1other", "その他"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindGroupByKey(c.key), c.group) << c.key;
    EXPECT_EQ(Utf8(GetGroupCaption(c.group)), c.caption) << c.group;
  }
  for (const char* key : {"", "EG1", "eg1pipe", "EG1pipe ", "EG2pipe"}) EXPECT_EQ(FindGroupByKey(key), 0) << key;
  EXPECT_EQ(FindGroupByKey(nullptr), 0);
  for (int group : {0, 16, -1}) EXPECT_EQ(Utf8(GetGroupCaption(group)), "不明") << group;
}

// ---- List texts ----

std::vector<int> Parse(const char* text, int count = 191) {
  // One guard entry behind the count + 1 the parser may use.
  std::vector<int> out(static_cast<size_t>(count) + 2, -7);
  EXPECT_EQ(ParseNumberList(text, count, out.data()), 0);
  EXPECT_EQ(out[static_cast<size_t>(count) + 1], -7) << "written past count + 1 entries";
  std::vector<int> values;
  size_t k = 0;
  for (; k <= static_cast<size_t>(count) && out[k] != 0; ++k) values.push_back(out[k]);
  EXPECT_LE(k, static_cast<size_t>(count)) << "no terminating 0";
  return values;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// The types of classes from..to, class by class, in table order.
std::vector<int> TypesOfClasses(int from, int to) {
  std::vector<int> v;
  for (int c = from; c <= to; ++c) {
    for (int l = 1; l <= kEntityTypeCount; ++l) {
      if (GetClassBaseType(l) == c) v.push_back(l);
    }
  }
  return v;
}

std::vector<int> TypesOfGroups(int from, int to) {
  std::vector<int> v;
  for (int g = from; g <= to; ++g) {
    for (int l = 1; l <= kEntityTypeCount; ++l) {
      if (GetClassGroup(l) == g) v.push_back(l);
    }
  }
  return v;
}

TEST(ParseNumberListTest, ListsWithCount191) {
  const std::vector<int> kanTypes = {91, 100, 101, 102, 103, 165, 166, 167};
  const std::vector<int> pipeTypes = {75, 108, 109, 110, 111, 172, 173, 175, 181};
  struct Case {
    const char* text;
    std::vector<int> expected;
  } cases[] = {
      {"1,3-5", {1, 3, 4, 5}},
      {"kan", kanTypes},
      {"EG1pipe", pipeTypes},
      {"kan.1-kan.4", {100, 101, 102, 103}},
      {"1-10,!3-4", {1, 2, 5, 6, 7, 8, 9, 10}},
      {"75-", Range(75, 191)},
      {"5-3", {}},
      {"!7", {}},
      {"EG2x", {}},
      {"EG2", {}},
      {"kan-pipe", {}},
      {"pipe-kan", TypesOfClasses(75, 91)},
      {"1-5,!2-3", {1, 4, 5}},
      // Duplicates are kept, and a removal takes out every earlier copy but
      // nothing stored after it.
      {"3,3,!3,3", {3}},
      {"kan,!kan.2-kan.3", {91, 100, 103, 165, 166, 167}},
      {"1-10,!EG1system", {}},
      {"EG1pipe-EG1duct", TypesOfGroups(9, 10)},
      {"EG1kan-", TypesOfGroups(14, 15)},
      {"kan-", TypesOfClasses(91, 99)},
      {"surface.90-", {189, 190, 191}},
      {"kan.90-", {}},
      // A numeric end is its value whatever the start; a named end must be of
      // the start's sort.
      {"kan-92", TypesOfClasses(91, 92)},
      {"95-kan.1", Range(95, 100)},
      {"1-kan", {}},
      {"kan-kan.1", {}},
      {"EG1pipe-kan", {}},
      // A digit followed by a letter starts a name.
      {"3dbz", {59, 155, 190, 191}},
      {"3dbz.92", {191}},
      {"12x,5", {12, 5}},
      // Trailing text of an item is skipped; empty items and unknown names
      // select nothing.
      {"7 junk,8", {7, 8}},
      {",,9,", {9}},
      {"nosuch,kan.0,KAN", {91}},
      {"0,0-3,192,-4", {}},
      {"", {}},
      {"!", {}},
      {"1--5,2-3-9", {2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(ParseNumberListTest, CountBoundsValuesAndStoredEntries) {
  // Only values 1..count are taken.
  EXPECT_EQ(Parse("kan", 100), (std::vector<int>{91, 100}));
  EXPECT_EQ(Parse("1-", 5), Range(1, 5));
  EXPECT_EQ(Parse("3,9,4", 5), (std::vector<int>{3, 4}));
  // Parsing ends when count values are stored; removed values still took
  // their place until the end.
  EXPECT_EQ(Parse("1-100", 4), Range(1, 4));
  EXPECT_EQ(Parse("1,2,!1,3,4", 3), (std::vector<int>{2, 3}));
  EXPECT_EQ(Parse("1,1,1,1,1,1", 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Parse("1", 0), std::vector<int>{});
  // Numbers far beyond every count neither overflow nor take long.
  EXPECT_EQ(Parse("99999999999999999999999-", 191), std::vector<int>{});
  EXPECT_EQ(Parse("190-99999999999999999999999", 191), (std::vector<int>{190, 191}));
  EXPECT_EQ(Parse("1-2147483647", 1000), Range(1, 1000));
  EXPECT_EQ(Parse("5,!1-2147483647,6", 1000), std::vector<int>{6});
}

TEST(ParseNumberListTest, HostileInput) {
  // Names longer than the 63 characters an item may carry name nothing,
  // whether start or end, and parsing resumes at the next item.
  const std::string longName(200, 'a');
  EXPECT_EQ(Parse((longName + ",5").c_str()), std::vector<int>{5});
  EXPECT_EQ(Parse(("kan-" + longName + ",6").c_str()), std::vector<int>{6});
  const std::string longType = std::string(70, 'k') + ".1";
  EXPECT_EQ(Parse(("1-" + longType).c_str()), std::vector<int>{});
  // The text is read only up to its terminating zero (ASan checks the
  // reads): each of these ends right behind a character the parser looks past.
  for (const char* tail : {"5", "5-", "!", "kan", "kan-", "EG1", "-", "9x", "1,"}) {
    const size_t n = std::strlen(tail) + 1;
    std::vector<char> exact(tail, tail + n);
    std::vector<int> out(192, -7);
    EXPECT_EQ(ParseNumberList(exact.data(), 191, out.data()), 0) << tail;
  }
  // Bytes of CP932 text and other non-ASCII bytes are just names.
  EXPECT_EQ(Parse(Jp("配管,3")), std::vector<int>{3});
  EXPECT_EQ(Parse("\xff\x80-\x81,4"), std::vector<int>{4});
  // A null text gives an empty list; a null output or a negative count is
  // left alone.
  EXPECT_EQ(Parse(nullptr), std::vector<int>{});
  EXPECT_EQ(ParseNumberList("1", 5, nullptr), 0);
  int untouched = -7;
  EXPECT_EQ(ParseNumberList("1", -1, &untouched), 0);
  EXPECT_EQ(untouched, -7);
}

}  // namespace
