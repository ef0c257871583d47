#pragma once
// What the program entries share when they read and write drawings: the
// error box of a file step and the writing of a drawing to a new file.
#include <cstdint>

class Database;

// Shows "what", the path and, when `status` is not 0, the status in hex in
// an error box with the caption. Always 1 (the entry's exit code).
int ReportFileFailure(const char* caption, const char* what, const char* path, int32_t status);

// A drawing, journal or part file that could not be read to its end: the
// error box names the path, why the reader stopped (the line it refused,
// when it names one) and the status. Always 1.
int ReportReadFailure(const char* caption, const char* path, int32_t status);

// Writes the current drawing (its tables first) to `path` as a drawing
// file (the store text, packed or plain, with the appendix of OLE items,
// thumbnail and property text), never over an existing file; a failed
// write, or tables that could not be put into the store, leave no file.
// 0, or 1 after an error box with the caption.
int WriteDrawingToNewFile(Database& drawing, const char* path, bool packed, const char* caption);
