// The handler slots of the subrecord kinds, filled at first use.
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {
SubrecordHandler g_slots[kSubrecordKindCount + 1] = {};
bool g_installed = false;
}  // namespace

void InstallSubrecordHandlers() {
  if (g_installed) return;
  g_installed = true;
  // One line per group of kinds.
  InstallTextKindHandlers();
  InstallValueRecordHandlers();
  InstallPrimitiveHandlers();
  InstallDomainRecordHandlers();
}

SubrecordHandler SetSubrecordHandler(int32_t kind, SubrecordHandler handler) {
  if (kind < 1 || kind > kSubrecordKindCount) return nullptr;
  // Installing first keeps a handler set here from being replaced later.
  InstallSubrecordHandlers();
  const SubrecordHandler previous = g_slots[kind];
  g_slots[kind] = handler;
  return previous;
}

SubrecordHandler LookupSubrecordHandler(int32_t kind) {
  if (kind < 1 || kind > kSubrecordKindCount) return nullptr;
  InstallSubrecordHandlers();
  return g_slots[kind];
}

void ResetSubrecordHandlers() {
  for (SubrecordHandler& slot : g_slots) slot = nullptr;
  g_installed = false;
}
