#pragma once
// The clean-up of old temporary files when the main frame goes: files
// "*.tmp" and "*.bmptmp" directly in the program's temporary folder
// (settings string 3) that are at least settings number 21 days old are
// deleted. Names beginning with "$~" (journals of open drawings and their
// companions) are never deleted, nor is anything but a regular file inside
// that folder: links are not followed, sub-folders not entered.
#include <cstdint>
#include <string>

// Settings number of the least age, in days, of a temporary file to
// delete; a negative value keeps every file.
constexpr int kRegTempFileDeleteDays = 21;

// Whether a file of that name (the bare name) is one the clean-up
// considers: it ends with ".tmp" or ".bmptmp" (letter case ignored) and
// does not begin with "$~".
bool IsOldTempFileName(const std::string& name);
// Whole days from `fileTime` to `now` (seconds since the epoch), rounded
// toward zero.
int64_t TempFileAgeDays(int64_t now, int64_t fileTime);

// Deletes the old temporary files as settings number 21 says, measuring
// their age against the program's clock (CurrentClock). Failures to delete
// are ignored. Returns the number of files deleted.
int DeleteOldTempFiles();
