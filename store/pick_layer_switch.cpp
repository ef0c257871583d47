/*
 * Holds one global pick flag and its reset to 0.
 */
#include "store/pick_layer_switch.h"

int PickLayerSwitch = 0;

void ResetPickLayerSwitch() { PickLayerSwitch = 0; }
