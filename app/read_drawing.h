#pragma once
// `vamo3d --read STARTUP OUT [--mode new|add|rep] [--into DRAWING]
// [--plain]`: a request of the 2D application run without windows. The
// start-up information file names the middle file to convert; the read
// command converts it into a new drawing, or into DRAWING (a stored 3D
// drawing, plain or packed) for ADD and REP, and the result is written to
// OUT (packed unless --plain). The middle file is consumed as the 2D
// application hands it over, but only once OUT was written whole: it is
// removed then (with its companion file and the delete list of a REP
// request) unless debug mode is on or a file of its name followed by ".$$$"
// exists. A failed or cancelled read leaves every file of the request.
#include <cstdio>
#include <string>

struct ReadDrawingOptions {
  int mode = 0;         // kReadModeNew, kReadModeAdd, kReadModeRep
  bool cancel = false;  // as if the request carried ",CANCEL"
  bool packed = true;   // OUT in the packed form (else plain text)
  std::string into;     // a drawing to read into (CP932 path); empty: a new one
};

// Runs the read (program paths, CP932) and writes OUT, never over an
// existing file (a failed write leaves no file). Prints one summary line
// (entities made) and the messages of the read to `out` (UTF-8). 0 when
// the command completed and OUT was written, else 1 after a message.
int RunReadDrawing(const char* startup, const char* outPath, const ReadDrawingOptions& options, FILE* out);

// "new", "add", "rep" (any case) to a read mode; false for other words.
bool ParseReadMode(const char* word, int* mode);
