#include "app/process_state.h"

#include "tools/layer_reset.h"

void ResetProcessState() { ResetToolsLayer(); }
