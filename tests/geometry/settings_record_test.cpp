// Setting records read from the Ini store by attribute id, and the NaN mark
// of an empty coordinate.
#include "geometry/settings_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "geometry/layer_reset.h"
#include "platform/settings.h"

namespace {

// Fills the in-memory Ini store with a few keys, looks them up by name and attribute id, and
// compares the record that comes back. Successful lookups share one static record, so a returned
// pointer shows the data of the latest success, and a failed lookup gives null. The last test
// leaves the store aside and checks the bit pattern that marks a coordinate as empty. The reset
// around every test matters because SPLINE is set in one test and expected to be absent in
// another.
class SettingRecordTest : public ::testing::Test {
 protected:
  // Values go into the in-memory Ini store only: nothing is loaded from or
  // saved to the user's files.
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// The row order adds to the check, since the found rows refill the same record: the point row
// expects value 0 right after a row that left 7.0, and the text row expects x and y of 0 after
// 1.25 and -3.5.
TEST_F(SettingRecordTest, ReadsEachKindOfRecord) {
  SetIniDouble("SPLINE", 20.5);
  SetIniInt("Count", 7);
  SetIniDouble("OriginX", 1.25);
  SetIniDouble("OriginY", -3.5);
  // HalfY is left out on purpose, so the lookup of "Half" finds one coordinate and must fail as a
  // whole.
  SetIniDouble("HalfX", 2.0);
  SetIniString("Folder", "C:\\data\\");
  SetIniString("Word", "abc");

  struct Case {
    const char* what;
    const char* name;
    int id;
    bool found;
    double value, x, y;
    const char* text;
  } const cases[] = {
      {"double", "SPLINE", kSettingDouble, true, 20.5, 0, 0, nullptr},
      {"integer as a double", "Count", kSettingInteger, true, 7.0, 0, 0, nullptr},
      {"integer text read as a double", "Count", kSettingDouble, true, 7.0, 0, 0, nullptr},
      {"point from two keys", "Origin", kSettingPoint, true, 0, 1.25, -3.5, nullptr},
      {"text", "Folder", kSettingText, true, 0, 0, 0, "C:\\data\\"},
      {"absent double", "Missing", kSettingDouble, false, 0, 0, 0, nullptr},
      {"absent integer", "Missing", kSettingInteger, false, 0, 0, 0, nullptr},
      {"absent text", "Missing", kSettingText, false, 0, 0, 0, nullptr},
      {"point with only its X key", "Half", kSettingPoint, false, 0, 0, 0, nullptr},
      {"text that is no number", "Word", kSettingDouble, false, 0, 0, 0, nullptr},
      {"unknown id", "SPLINE", 300, false, 0, 0, 0, nullptr},
      {"null name", nullptr, kSettingDouble, false, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingRecord* rec = GetSettingRecord(c.name, c.id);
    if (!c.found) {
      EXPECT_EQ(rec, nullptr);
      continue;
    }
    // A failed ASSERT leaves the whole test, not just this row, which keeps the lines below from
    // reading through a null pointer.
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->attrId, c.id);
    // Every field the kind does not use is cleared.
    EXPECT_EQ(rec->value, c.value);
    // Exact comparison works because 1.25, -3.5 and the other table values have exact binary
    // forms.
    EXPECT_EQ(rec->x, c.x);
    EXPECT_EQ(rec->y, c.y);
    if (c.text == nullptr) {
      EXPECT_EQ(rec->text, nullptr);
    } else {
      ASSERT_NE(rec->text, nullptr);
      EXPECT_STREQ(rec->text, c.text);
    }
  }
}

TEST_F(SettingRecordTest, SplineAbsentGivesNull) { EXPECT_EQ(GetSettingRecord("SPLINE", kSettingDouble), nullptr); }

// The second lookup turns first->value from 1.5 into 9.0, so a caller that needs both results must
// copy the fields in between.
TEST_F(SettingRecordTest, OneStaticRecordServesAllCalls) {
  SetIniDouble("A", 1.5);
  SetIniInt("B", 9);
  const SettingRecord* first = GetSettingRecord("A", kSettingDouble);
  ASSERT_NE(first, nullptr);
  const SettingRecord* second = GetSettingRecord("B", kSettingInteger);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->attrId, kSettingInteger);
  EXPECT_EQ(first->value, 9.0);

  // A failed lookup leaves the record as the last success filled it.
  EXPECT_EQ(GetSettingRecord("Missing", kSettingDouble), nullptr);
  EXPECT_EQ(first->attrId, kSettingInteger);
  EXPECT_EQ(first->value, 9.0);
}

TEST_F(SettingRecordTest, TextPointerStaysValidAcrossLongerTexts) {
  SetIniString("Short", "x");
  // The temporary string lives until the end of this statement, so the pointer is valid for the
  // whole call.
  SetIniString("Long", std::string(3000, 'y').c_str());
  const SettingRecord* rec = GetSettingRecord("Short", kSettingText);
  ASSERT_NE(rec, nullptr);
  const char* kept = rec->text;
  // Replaces the one-character text behind kept with 3000 characters, in the same storage.
  ASSERT_NE(GetSettingRecord("Long", kSettingText), nullptr);
  // The earlier pointer shows the later text instead of dangling.
  EXPECT_EQ(std::strlen(kept), 3000u);
  EXPECT_EQ(kept, rec->text);
}

// kSettingTextMax counts characters without the terminator: a text of exactly that length is
// returned whole, and one more character gives null.
TEST_F(SettingRecordTest, TextThatDoesNotFitIsRefusedNotCut) {
  SetIniString("Fits", std::string(kSettingTextMax, 'a').c_str());
  SetIniString("TooLong", std::string(kSettingTextMax + 1, 'b').c_str());
  const SettingRecord* rec = GetSettingRecord("Fits", kSettingText);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::strlen(rec->text), static_cast<size_t>(kSettingTextMax));
  EXPECT_EQ(GetSettingRecord("TooLong", kSettingText), nullptr);
  // Still 'a' and not 'b', so the refused text never reached the record.
  EXPECT_EQ(rec->text[0], 'a');
}

TEST_F(SettingRecordTest, PointKeysMustFitTheirBuffers) {
  // The key buffers hold the name, one letter and the terminator: a name of
  // 1022 bytes fits, one of 1023 would silently ask for another key.
  for (const size_t length : {size_t{1022}, size_t{1023}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'k');
    // Both keys are stored for either length, so the null at 1023 comes from the name's length and
    // not from a missing key.
    SetIniDouble((name + "X").c_str(), 4.0);
    SetIniDouble((name + "Y").c_str(), 5.0);
    const SettingRecord* rec = GetSettingRecord(name.c_str(), kSettingPoint);
    if (length == 1022) {
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->x, 4.0);
      EXPECT_EQ(rec->y, 5.0);
    } else {
      EXPECT_EQ(rec, nullptr);
    }
  }
}

// Returns the raw bits of a double, because a NaN compares unequal even to itself and == could not
// check the mark. The memcpy avoids the undefined behaviour of reading a double through an integer
// pointer.
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The sign bit is kept and the other 63 bits are all set: 1.0 is 0x3FF0000000000000 and becomes
// 0x7FFFFFFFFFFFFFFF, while -1.0 and -0.0 both become all ones.
TEST_F(SettingRecordTest, MarkRecordEmptyMakesASignedNaN) {
  struct Case {
    double in;
    std::uint64_t bits;
  } const cases[] = {
      {1.0, 0x7FFFFFFFFFFFFFFFull},
      {-1.0, 0xFFFFFFFFFFFFFFFFull},
      {0.0, 0x7FFFFFFFFFFFFFFFull},
      {-0.0, 0xFFFFFFFFFFFFFFFFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    double d = c.in;
    MarkRecordEmpty(&d);
    EXPECT_TRUE(std::isnan(d));
    // signbit also tells -0.0 from 0.0, which a comparison with zero cannot do.
    EXPECT_EQ(std::signbit(d), std::signbit(c.in));
    EXPECT_EQ(Bits(d), c.bits);
  }
  MarkRecordEmpty(nullptr);  // ignored
}

}  // namespace
