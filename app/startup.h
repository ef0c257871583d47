#pragma once
// The start-up and exit steps of the program that exist so far: the slots
// through which lower layers reach higher ones, the software type, the
// registry root and profile, the four settings stores and the process-wide
// values start-up takes from the settings.

// English mode appends "_ENG" to the profile. Marks the running instance
// (platform/single_instance.h). Returns 0 when the Ini store cannot be
// loaded (start-up then ends, through ShutDown(false)), else 1.
int StartUp(const char* profile, bool english);
// Saves the stores (only after a complete start-up), frees them and closes
// the instance marker; safe after a failed start-up.
void ShutDown(bool startupComplete);
