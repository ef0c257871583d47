#pragma once
// Tuning values of the Ini settings store in the shape of an attribute
// record, typed by an attribute id.
//
// A few kernel and table routines ask the store for one value at a time
// ("SPLINE" as a double, named doubles of the part tables). The answer is
// one static record that every successful call clears and fills, so a
// caller reads what it needs at once and supplies its own default when the
// answer is null. Not re-entrant (one record, one text buffer); the program
// calls it from its UI thread only.
#include <cstdint>

// Attribute ids understood by GetSettingRecord.
inline constexpr int kSettingPoint = 293;    // keys name+"X" and name+"Y" as doubles
inline constexpr int kSettingText = 335;     // a text
inline constexpr int kSettingInteger = 336;  // an int, handed out as a double
inline constexpr int kSettingDouble = 337;   // a double

struct SettingRecord {
  std::uint16_t attrId;
  // 336: the integer as a double; 337: the double.
  double value;
  // 335: the text, in the kernel's static text buffer (null otherwise).
  const char* text;
  // 293: the point.
  double x;
  double y;
};

// The longest text (in bytes, without the terminator) that a text record
// can hand out; a longer stored value answers null rather than a cut text.
inline constexpr int kSettingTextMax = 4095;

// The one static record filled from the key, or null: for a null name, an
// id other than the four above, or a key that is absent or not of the asked
// kind (293 needs both of its keys). On null the record keeps its previous
// content. The result is always the same address, so a pointer kept from an
// earlier call shows the values of the latest successful one.
const SettingRecord* GetSettingRecord(const char* name, int attr_id);

// Turns *value into a NaN that keeps its sign: the low 32 bits all ones,
// the high 32 bits OR 0x7FFFFFFF. A null pointer is ignored.
void MarkRecordEmpty(double* value);

// Clears the record and its text buffer (the state at start).
void ResetSettingRecord();
