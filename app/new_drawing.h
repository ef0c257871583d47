#pragma once
// `vamo3d --new OUT [--template FRM]`: a new drawing from the standard
// template (or from FRM, a template drawing ending ".frm"), saved as OUT
// (a drawing file ending ".db", which must not exist yet). The drawing goes
// through the same open and save as one the windows make.
#include <cstdio>

// Program paths (CP932); `templatePath` null for the standard template.
// Prints one line to `out`. 0 when OUT was written, else 1 after a message.
int RunNewDrawing(const char* outPath, const char* templatePath, FILE* out);
