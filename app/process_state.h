#pragma once
// The system's process-wide state stays process-wide (one UI thread, no
// locks). Tests put all of it back to the state at start with this call;
// each subsystem adds the reset of its own state to it.
void ResetProcessState();
