#pragma once
// A summary of a store file (drawing, journal or part file): its form and
// the entities it holds by type. The program's first job on the command
// line, until drawings open in windows.
#include <cstdio>

// Reads the file at `path` (a program path: CP932, '\' or '/') and prints
// the summary to `out` in UTF-8. Returns 0 when the file was read whole,
// else 1 with a message through the message boxes.
int PrintStoreInfo(const char* path, FILE* out);
