#pragma once
// `vamo3d --vrml DRAWING OUT.wrl`: exports a stored drawing (plain or
// packed store file) to a VRML97 file with the shading settings' options.

// Reads `drawing` into a drawing of its own, exports its model entities to
// `out` (program paths, CP932) and frees everything. Returns 0 when the
// file was written, else 1 after a message (a wrong extension of `out`, an
// `out` that is the drawing's own file, an unreadable drawing, nothing
// exportable, a file that cannot be created or written whole). An existing
// file `out` is replaced only by a whole new one.
int ExportVrmlFile(const char* drawing, const char* out);
