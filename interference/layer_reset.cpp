#include "interference/layer_reset.h"

#include "convert/layer_reset.h"
#include "interference/kanshou_command.h"
#include "interference/pair_loops.h"

void ResetInterferenceLayer() {
  ResetKanshouListFilter();
  SetPairSearch(PairSearch::kBroadPhase);
  // Then the folders below, whose services the resets above may use.
  ResetConvertLayer();
}
