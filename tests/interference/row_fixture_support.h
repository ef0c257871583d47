#pragma once
// The fixture the rows of the solid kinds share: process state reset around
// each test, and a contact point that a row answering without a meeting
// point must leave as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/vector.h"
#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"

namespace rowfix {

inline constexpr Point3d kX{1, 0, 0};
inline constexpr Point3d kY{0, 1, 0};
inline constexpr Point3d kZ{0, 0, 1};
inline constexpr Point3d kUntouched{-7e6, -7e6, -7e6};

class RowTestBase : public ::testing::Test {
 protected:
  using RowFn = PrimitivePairRow;

  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  // `row` for `own` against `rec`, with the contact point reset first.
  template <typename T>
  int Call(RowFn row, const void* own, int32_t kind, const T& rec) {
    contact = kUntouched;
    return row(own, kind, &rec, &contact, TessellationSettings{});
  }
  bool ContactUntouched() const {
    return contact.x == kUntouched.x && contact.y == kUntouched.y && contact.z == kUntouched.z;
  }

  Point3d contact = kUntouched;
};

// A second operand's record as bytes, so that records of several kinds fit
// in one table of cases.
template <typename T>
std::vector<unsigned char> RecordBytes(const T& rec) {
  const auto* p = reinterpret_cast<const unsigned char*>(&rec);
  return std::vector<unsigned char>(p, p + sizeof rec);
}

// A solid that meets the row's own primitive, and the same solid moved
// apart from it.
struct MeetApartCase {
  const char* name;
  int32_t kind;
  std::vector<unsigned char> through;
  std::vector<unsigned char> apart;
};

}  // namespace rowfix
