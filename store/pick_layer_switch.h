#pragma once
// While the entity and point getters pick under their layer condition they
// set this to 1 (and back to 0 afterwards); the display-mask test then asks
// the layer mask with flag 2 where it was asked with flag 1. 0 at start.
extern int PickLayerSwitch;

void ResetPickLayerSwitch();
