#pragma once
// Hand-backs to the 2D application: texts sent over the link
// (platform/shared_process_data.h) to the 2D side's socket, and the files
// they name. A file is written whole (a temporary name, then renamed) in a
// folder only this user may enter, inside the program's link folder; it is
// removed once the 2D application has answered the text that names it
// (it has read it then), and every file still left goes at exit.
//
// UI thread only.
#include <string>

// Sends the text to the 2D application with the target
// ("APP_VAMO_2D:3DPAIN", ...) and waits for its answer. False when no 2D
// application listens or it did not answer.
bool DataSend2D(const char* target, const char* text);
// Whether a 2D application listens for hand-backs.
bool IsOKDataSend2D();

// Writes the bytes as a new hand-back file; *path gets its name. False when
// it cannot be written whole (nothing is left behind then).
bool WriteHandBackFile(const std::string& bytes, std::string* path);
// Removes one hand-back file (one this process wrote; others are left).
void RemoveHandBackFile(const std::string& path);
// Removes every hand-back file this process still has (also run at exit).
void RemoveAllHandBackFiles();
// The folder of the hand-back files.
std::string HandBackFolder();
