// The look-ups of the store's tables by texts that come from files and
// settings: type and group names, subrecord kind names and the number list
// texts ("1,3-5", "kan.1-kan.4", "75-", "!3-4"). The first byte chooses
// the count of a list; the values must stay inside 1..count, ended by a 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/class_table.h"
#include "store/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int counts[] = {kEntityTypeCount, kEntityGroupCount, kEntityClassCount, 1, 0, 7};
  const int count = counts[data[0] % (sizeof counts / sizeof counts[0])];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)FindTypeByName(text.c_str());
  (void)FindGroupByKey(text.c_str());
  (void)FindSubrecordKind(text.c_str());
  std::vector<int> values(static_cast<size_t>(count) + 1, -1);
  ParseNumberList(text.c_str(), count, values.data());
  int i = 0;
  for (; i < count && values[i] != 0; ++i) {
    if (values[i] < 1 || values[i] > count) __builtin_trap();
  }
  if (values[i] != 0) __builtin_trap();  // the list ends with a 0
  return 0;
}
