#pragma once
// The process-wide state of this folder and of every folder below it, put
// back to its state at start (tests call it in their fixtures; the program's
// own reset calls the one of its top folder).
void ResetHandoverLayer();
