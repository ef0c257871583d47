#pragma once
// The system's process-wide state stays process-wide (one UI thread, no
// locks). This call puts all of it back to the state at start: each folder
// resets its own state and then the folders below it (<folder>/layer_reset.h).
void ResetProcessState();
