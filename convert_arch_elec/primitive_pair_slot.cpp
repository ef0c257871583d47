/*
 * Holds one program-wide function pointer, null at first, which each set replaces.
 */
#include "convert_arch_elec/primitive_pair_slot.h"

namespace {
PrimitivePairTest InstalledTest = nullptr;
}  // namespace

void SetPrimitivePairTest(PrimitivePairTest test) { InstalledTest = test; }

PrimitivePairTest GetPrimitivePairTest() { return InstalledTest; }
