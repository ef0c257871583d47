#include "platform/paths.h"
#include "store/store.h"

int FormatEntityNumber(EntityId id, char* text, size_t size) {
  if (!text || size < kEntityNumberTextSize) {
    if (text && size) text[0] = '\0';
    return -1;
  }
  if (HasShortEntityId(id))
    FormatBounded(text, size, "N%08x\n", static_cast<unsigned>(ShortEntityId(id)));
  else
    FormatBounded(text, size, "N%016llx\n", static_cast<unsigned long long>(id));
  return 0;
}
