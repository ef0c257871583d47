#pragma once
// Writing a copy of a store file in another form: plain or packed, with the
// history purged and the entities renumbered densely if asked. The file is
// read into a drawing of its own, so the copy passes through the same
// loading, indexing and writing as a drawing the program opens and saves.

struct StoreCopyOptions {
  bool packed = true;     // write the packed form (else plain text)
  bool purge = false;     // drop undone and superseded versions first
  bool renumber = false;  // give the visible entities dense numbers
  // The source is a recovery journal: its blocks and its undo, redo, purge,
  // origin and raster lines are replayed to rebuild the drawing.
  bool journal = false;
};

// Reads `from` and writes `to` (program paths). An existing `to` is never
// overwritten. Returns 0 on success, else 1 with a message box; a failed
// write leaves no partial file.
int CopyStoreFile(const char* from, const char* to, const StoreCopyOptions& options);
