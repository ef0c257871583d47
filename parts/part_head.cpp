#include "parts/part_head.h"

#include <map>

namespace {

struct PartHeadRow {
  std::string name;  // EUC-JP
  int32_t library = 0;
  int32_t classValue = 0;
  int32_t third = 0;
};

std::map<int32_t, PartHeadRow>& PartHeads() {
  static std::map<int32_t, PartHeadRow> table;
  return table;
}

// The highest class value a part-head row may carry.
constexpr uint32_t kMaxPartClassValue = 1001;

}  // namespace

int GetPartHead(int32_t partNumber, std::string* name, int32_t* library, int32_t* classValue,
                int32_t* third) {
  if (name != nullptr) name->clear();
  if (library != nullptr) *library = 0;
  if (classValue != nullptr) *classValue = 0;
  if (third != nullptr) *third = 0;

  const auto& table = PartHeads();
  const auto it = table.find(partNumber);
  if (it == table.end()) return kPartHeadNotFound;
  const PartHeadRow& row = it->second;
  if (static_cast<uint32_t>(row.classValue) > kMaxPartClassValue) return kPartHeadBadClass;

  if (name != nullptr) *name = row.name;
  if (library != nullptr) *library = row.library;
  if (classValue != nullptr) *classValue = row.classValue;
  if (third != nullptr) *third = row.third;
  return 0;
}

void SetPartHeadRow(int32_t partNumber, const char* name, int32_t library, int32_t classValue,
                    int32_t third) {
  PartHeadRow row;
  row.name = name != nullptr ? name : "";
  row.library = library;
  row.classValue = classValue;
  row.third = third;
  PartHeads()[partNumber] = row;
}

void ResetPartHeadTable() { PartHeads().clear(); }
