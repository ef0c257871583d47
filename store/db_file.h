#pragma once
// Store files: the text form of a chain of entities, used by drawing files,
// recovery journals, template part files and part library files.
//
// The file layer (DbFile and the line functions) sits under the grammar
// (sections, entity and subrecord blocks). Text passes through a file plain
// or through the LZHUF packer and unpacker (store/lzhuf.h); the readers and
// writers above the line functions never see the difference.
//
// A file written here starts with the 128-byte header line: "CAD database
// Ver.2", spaces, a line feed at byte 127 (the drawing document layer may
// later overwrite bytes 19..126). A plain file ('W') continues with the text;
// a packed file ('w') with "Packed 1.00\n", 0x1A 0x04, the 4-byte plain
// length (most significant byte first) and the LZHUF code.
//
// Lines end with a single line feed (readers also cut at a carriage return)
// and are at most 1023 bytes long: every reader reads with a 1024-byte
// buffer. Everything runs on the UI thread; the line counter and the
// grammar's counters are process-wide, the codec's state is each file's own
// (any number of packed files may be open at a time).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "store/lzhuf.h"
#include "store/status.h"

struct Index;
struct SubrecordNode;
class L4X_File;
class AtomicFile;

// ---------------------------------------------------------------------------
// The file layer.

constexpr int kDbLineSize = 1024;         // the readers' line buffer
constexpr int kDbHeaderLineLength = 128;  // header line, line feed included
inline constexpr char kDbHeaderText[] = "CAD database Ver.";
constexpr int32_t kDbFileVersion = 2;  // the generation written here

// The id rewriting of a load (RemapEntityId): the mode and the modeno that
// every id read takes while forced.
struct EntityIdForcing {
  bool forceMode;
  int32_t mode;
  bool forceModeno;
  int32_t modeno;
};

// The handle of an open store file. Allocated by OpenDbFile and freed by
// CloseDbFile, or filled by InitDbFileOnStream in storage the caller owns.
// It may be value-initialised (`= {}`) and moved, not copied: the codec
// state owns the working state of a packed file's codec.
struct DbFile {
  FILE* stream;       // a plain or packed file; null when `reader` is used
  L4X_File* reader;   // the line reader of a file opened through the archive path
  char mode;          // 'r' read, 'W' plain write, 'w' packed write
  uint8_t packed;     // 1: the text after the header passes through the codec
  int32_t version;    // generation: 0 dump form, 1 older form, 2 current form
  long lengthOffset;  // file offset of the plain length of a packed file
  LzhufState codec;   // packer / unpacker state (plainLength, linePos ...,
                      // and the codec's working state of a packed file)
  // The temporary file behind `stream` of a write handle opened by
  // OpenDbFile or OpenNewDbFile; null for readers and InitDbFileOnStream.
  AtomicFile* output;
  uint32_t unpacked;  // plain bytes the unpacker has delivered
  // Reading stopped because a line reached the buffer size: from then on
  // every line read answers the end of the file and the readers report
  // kStReadDbLineTooLong instead of a truncated store.
  uint8_t lineTooLong;
  // A value reader met the opening "NS" of a nested section as the end of a
  // subrecord's values and nobody has read that section yet: the subrecord
  // reader skips it, so that its lines never pass for the outer entity's.
  uint8_t nestedPending;
  // The handle's block of kDbBlockSize bytes. A reader on a stream reads
  // the file's bytes (a packed file: its text) into it and hands the lines
  // out of it: bytes blockStart..blockEnd are read ahead and not yet handed
  // out. A plain writer gathers there the lines written while a store
  // write is under way (writeDepth > 0, bytes 0..blockEnd), and gives them
  // to the stream when the outermost one returns: between the calls of the
  // store, the stream holds everything written. Null for packed writers,
  // the archive path and handles of InitDbFileOnStream, which use the
  // stream directly.
  char* block;
  uint32_t blockStart;
  uint32_t blockEnd;
  uint32_t writeDepth;
  // Bytes a plain writer gave its AtomicFile since it last asked for the
  // disk writes to start (a long file is then on the disk, in the main,
  // by the time its close syncs it).
  uint32_t unsyncedBytes;
  // 1 while the file is a part template read or written in parameter mode:
  // the dimension fields of the primitives (R* fields) go with
  // kDbCodeParameter. 0 (every other file) as opened.
  uint8_t parameterMode;
  // The id rewriting of the load under way (RemapEntityId); none as opened.
  EntityIdForcing idForcing;
};

// The size of a handle's block.
constexpr int kDbBlockSize = 64 * 1024;

// Opens a store file: mode 'r' (read), 'W' (plain write) or 'w' (packed
// write). Reading detects the generation from the first line and, after a
// current-form header, the packed container; with `archive` 1 the file is
// read through the outside line reader (never packed there). Writing goes
// to a temporary file beside the path (AtomicFile) that takes the path's
// name, replacing a file there, only when CloseDbFile finishes it whole;
// the header line (and the packed container) are written at once.
// Null when the path begins with one of , ; * ? " < > | (not for the
// archive path), when the file cannot be opened or created, its first line
// names no generation or a write fails. Only an allocation failure shows a
// box. A packed file's handle owns the working state of its packer or
// unpacker (made here, freed with the handle).
DbFile* OpenDbFile(const char* path, char mode, uint8_t archive = 0);
// OpenDbFile with the archive flag set.
DbFile* OpenDbArchive(const char* path, char mode);
// OpenDbFile for writing ('W' or 'w') a file that must not exist yet: its
// close never replaces a file of that name, not even one that appeared
// while the file was written (CloseDbFile then fails with errno EEXIST and
// the other file stays). Null for a read mode.
DbFile* OpenNewDbFile(const char* path, char mode);
// Finishes and closes the file and frees the handle. A packed write gives
// the packer its closing empty line and writes the plain length; it
// returns -1 when that fails or nothing was written (the file is then
// unreadable). A write handle of OpenDbFile / OpenNewDbFile is then
// committed: 0 when the whole file took its name, else -1 (errno holds the
// reason; no file of the new text is left and an old file of the name is
// as it was). Otherwise the C library's close result (0 for a reader);
// -1 for null.
int CloseDbFile(DbFile* file);
// Closes the file and frees the handle without finishing it: a write
// handle's temporary file is removed (nothing reaches the path); a read
// handle is closed as CloseDbFile closes it. Nothing for null.
void AbandonDbFile(DbFile* file);

// The generation of an open file; -1 for null.
int32_t GetDbFileVersion(const DbFile* file);
// Reads the first line and answers its generation: "CAD database Ver.%d"
// gives the number (the file stays after the line), a line beginning
// "entity" 0, one beginning "START" or "ES" 1 (both rewound to the start);
// anything else kStDetectDbFileVersionUnknown. Resets the line counter and
// forgets the remembered read failure (store/read_failure.h).
int32_t DetectDbFileVersion(DbFile* file);
// Writes the 128-byte header line of generation 2 to a stream; 0, or -1
// when the write fails.
int WriteDbHeaderLine(FILE* stream);
// Makes a caller-owned handle a plain generation-2 write handle on an open
// stream. Writes nothing; the caller closes the stream itself (never with
// CloseDbFile, which frees the handle).
void InitDbFileOnStream(DbFile* file, FILE* stream);

// Moves the read position of an unpacked file (origin 0 start, 1 current,
// 2 end): the C library's seek result, 0 for a reader;
// kStSeekDbFileNullHandle, kStSeekDbFilePacked.
int32_t SeekDbFile(DbFile* file, int32_t offset, int32_t origin);

// The next line, cut at its first CR or LF, into `buffer` (at most size-1
// bytes). 0, or -1 at the end of the file or on a read failure. A line that
// does not fit sets `lineTooLong` and ends the reading (-1 from then on).
// Counts the lines read since the last generation detection.
int ReadDbLine(char* buffer, int size, DbFile* file);
// The next line as it comes: from a stream or the unpacker with its line
// feed (a longer line comes in pieces), from the outside reader without it
// (a longer line sets `lineTooLong` and gives null). Null at the end.
char* ReadDbRawLine(char* buffer, int size, DbFile* file);
// Cuts a text at its first CR or LF.
void StripLineEnd(char* text);
// The lines read since the last generation detection (for diagnostics).
int32_t GetDbLineCount();
// Appends a text (normally one line with its line feed) to a file opened
// for writing. Plain: the C library's result; packed: 0, or -1 once a
// write of the packer has failed (the stream's error flag, which also
// makes the close fail). -1 for a null text or handle or a read handle. An empty text ends a packed stream, so a
// writer never writes one before closing.
int WriteDbLine(const char* text, DbFile* file);

// Splits a path ('\' or '/' separators, CP932) into drive and folder (with
// its separator at the end), file name and extension (with its point); each
// output is cut to its size. -1 when the path is shorter than 2 characters,
// else 0 (also when something was cut).
int SplitDirectory(const char* path, char* directory, size_t directorySize, char* name, size_t nameSize,
                   char* extension, size_t extensionSize);

// ---------------------------------------------------------------------------
// The grammar: sections of entity blocks.
//
//   section:  { entity } "NE"          (a nested one opens with "NS")
//   entity:   "ES" number class layer [state] { subrecord } "EE"
//   subrecord: "SS" "C"name { value } [nested section] "SE"
//
// The writers write the current form; the readers read a whole file of the
// current form or of the two older read-only forms (store/old_forms.h).
// Unknown classes and unknown subrecord names are skipped with what they
// hold and counted; values a handler does not read are skipped, values it
// misses read as 0.

// Writes the visible entities of the current store, oldest first, except
// command boundaries (class 2) and entities of modes 2 and 3, then "NE".
// 0, kStWriteDbSectionWriteError, or the first failing entity's result (no
// "NE" then: the user's cancel through the progress bar gives the bar's
// non-zero answer).
DbStatus WriteDbSection(DbFile* file);
// The class line of an entity block ("C" and the type's name, or for a
// variant beyond the table the class's own name with the variant behind its
// point); false when the type has no name.
bool FormatDbClassLine(const Index& entity, char* line, size_t size);
// The opening lines of an entity block: "ES", the id, the class line and
// the layer line.
void WriteDbEntityHead(DbFile* file, const Index& entity, const char* classLine);
// One entity block: 0, a status, or the progress bar's cancel answer.
DbStatus WriteDbEntity(DbFile* file, const Index* entity);
// One subrecord block through its kind's handler.
DbStatus WriteDbSubrecord(DbFile* file, const SubrecordNode* node);

// Reads a whole file into a chain (put in front of *chain, the entity read
// last at the head). 0 or a status; the entities read before a failure stay
// in the chain. Counts progress signs. A file of a later generation, or a
// text without its closing "NE", is an error, never a smaller store.
DbStatus ReadDbEntities(DbFile* file, Index** chain);
// The same into the current store, then indexes the store and rebuilds
// MaxNumberTable (also after a failure, so that the store stays whole).
DbStatus LoadDbEntities(DbFile* file);
// Entity blocks until "NE": kStReadDbSectionNoEnd when the file ends first.
DbStatus ReadDbSection(DbFile* file, Index** chain);
// One entity block, its "ES" already read. *entity is the new entity, or
// null when it was skipped for an unknown class.
DbStatus ReadDbEntity(DbFile* file, Index** entity);
// One subrecord block, its "SS" already read; the subrecord is added to
// the entity by the kind's handler.
DbStatus ReadDbSubrecord(DbFile* file, Index* entity);

// Entities skipped for an unknown class and subrecords skipped for an
// unknown name; the drawing document layer clears them before a load and
// reports them after it.
extern int32_t UnrecognisedEntityCount;
extern int32_t UnrecognisedSubrecordCount;

// Progress signs on stderr: 0 resets the counter and switches them on, 1
// counts one (every 100th writes ".", every 1000th "o"), any other value
// switches them off. Returns 0.
int ShowProgressDots(int operation);

// Mark (0) and roll back (1) the current store around a conversion: the
// rollback hides and frees what was committed after the mark and shows the
// versions it had superseded again, then rebuilds MaxNumberTable. Marking an
// empty store marks the empty state. Always 0.
int MarkOrRollbackStore(int operation);

// Clears every process-wide variable of the store files (tests).
void ResetDbFileState();

// ---------------------------------------------------------------------------
// Statuses of the store files beyond the core table (store/status.h).

// A line reached the 1024-byte buffer: the file is not a store text.
constexpr DbStatus kStReadDbLineTooLong = MakeDbStatus(2303, 1);
// The file's generation is above the one this program reads.
constexpr DbStatus kStReadDbEntitiesLaterVersion = MakeDbStatus(2221, 1);
// A single entity cannot be read from a stream of the dump form (generation 0).
constexpr DbStatus kStReadDbEntitiesOlderVersion = MakeDbStatus(2221, 2);
// The file ended before the section's closing "NE" (truncated file,
// cancelled save).
constexpr DbStatus kStReadDbSectionNoEnd = MakeDbStatus(2227, 1);
// Child chains nested deeper than kMaxChildChainDepth (a damaged file).
constexpr int kMaxChildChainDepth = 64;
constexpr DbStatus kStReadDbSectionTooDeep = MakeDbStatus(2227, 2);
// ReadDbEntities or LoadDbEntities without a file.
constexpr DbStatus kStReadDbEntitiesNoFile = MakeDbStatus(2221, 3);
// A subrecord kind without a handler cannot be written.
constexpr DbStatus kStWriteDbSubrecordNoHandler = MakeDbStatus(2125, 3);
