#pragma once
// What opening and saving a drawing shares with its callers: the status
// codes of Database::File().Status(), the frame templates and the numbering of
// new drawings (the operations are members of Database, document/
// database.h, "The drawing's file").
#include <cstdint>
#include <string_view>

// Status codes of an open or a save (Database::File().Status()).
enum DocumentStatus : int32_t {
  kDocNoPath = 1,              // no path given
  kDocBadSavePath = 2,         // the save path does not resolve
  kDocBadExtension = 3,        // the save name does not end in ".db"
  kDocNotFound = 4,            // no such file, or the open path does not resolve
  kDocPathTooLong = 5,         // the resolved path is longer than 260
  kDocNotDrawing = 6,          // neither a drawing, a template nor a journal
  kDocIsFolder = 7,            // the path names a folder
  kDocCancelled = 8,           // the user cancelled
  kDocReadOnlyJournal = 9,     // a journal opened by name is read-only
  kDocNoComputerName = 10,     // no computer name for the protect file
  kDocNotReadable = 11,        // the file does not open for reading
  kDocNotWritable = 12,        // the file does not open for writing
  kDocReadError = 13,          // the store failed while reading
  kDocWriteError = 14,         // the store failed while writing
  kDocStreamError = 15,        // a write of the file failed
  kDocCloseError = 16,         // the written file could not be finished
  kDocUnknownVersion = 17,     // the drawing's version is not known
  kDocConversionFailed = 18,   // the conversion of an older drawing failed
  kDocNoSaveInPlace = 19,      // new, read-only or restored by name
  kDocEmpty = 20,              // no entity in the file or journal
  kDocNoUserName = 21,         // the user name was not given
  kDocRestoreCancelled = 22,   // ESC while a journal was replayed
  kDocRestoreError = 23,       // the store failed while replaying
  kDocBadJournalVersion = 24,  // the journal's version is below 1
  kDocJournalNotOpened = 25,   // the journal does not open
};

// The frame kind of a template's file name, compared in lower case: -1
// "gaiji.frm", -2 "kigou.frm", -3 "punit.frm" .. "punit4.frm", -4 the
// "ptanpin" templates, -5 the "knippou" templates; 0 for any other name.
int FrameKindOfTemplate(std::string_view fileName);
// The title of a frame kind -1..-5 (CP932); null for any other.
const char* FrameKindTitle(int kind);

// The number last given to a new drawing (0 at start).
extern int32_t NewDrawingCounter;

// The state of this file back to the start: the counter, the installed
// user-name dialog and the stand-in's script (process reset).
void ResetDocumentFileState();
