#pragma once
// The recovery journal and the protect file of a drawing: names, locks and
// what is accepted from a protect file. The life cycle itself is a part of
// Database (document/database.h, "Recovery journal and protect file";
// document/journal_file.cpp).
//
// Journal: "$~" + prefix + "T" + years since 1900, month, day, hour,
// minute, second ("%02d" each; the years take three digits from 2000 on)
// and the milliseconds ("%03d") + ".tmp", in the temporary folder
// (registry folder 3, private to the user). "$~" marks a journal in use; a
// journal closed and kept loses it.
//
// Protect file: the drawing's path with "$" before its last two characters
// (plan.db: plan.$db), beside the drawing; its text is the computer name,
// "\n" and the journal path (or "NONBACKUP"), without a final line end.
//
// Both are opened exclusively with open-file-description locks (fcntl
// F_OFD_SETLK, a write lock over the whole file): they exclude other
// processes and other opens of this one, and go with the last close.
#include <cstdio>
#include <string>
#include <string_view>

struct LocalTime;

// What File().JournalPath() holds when the drawing has no journal.
inline constexpr char kNoJournal[] = "NONBACKUP";

// The journal file name for a prefix at a local time.
std::string FormatJournalName(std::string_view prefix, const LocalTime& time);
// Counts the three characters before ".tmp" up by one ("9" carries to the
// one before, at most three places; "999" becomes "000"). False when the
// name has no three digits there.
bool BumpJournalName(std::string* name);
// A file name of the journal form: optional "$~", a prefix without
// separators, "T", 15 or 16 decimal digits, ".tmp".
bool IsJournalFileName(std::string_view name);
// `digits` decimal digits right after the last "T" of a stem end the
// name's stem before `suffix`: the check of the bitmap working copies.
bool HasJournalStem(std::string_view name, std::string_view suffix, size_t minDigits, size_t maxDigits);
// A journal path that may be restored and appended to: a journal file
// name, an existing regular file inside this user's temporary folder
// (resolved, no links). Anything else, whatever a protect file says, is
// no journal of this user's.
bool IsAcceptableJournalPath(const std::string& path);

// The protect file of a drawing path (empty for a path shorter than two).
void GetProtectFilePathFor(const std::string& path, std::string* out);

// How a file is opened under the exclusive lock.
enum class LockedOpen {
  kCreateNew,     // create, failing when the name exists (EEXIST)
  kTruncate,      // create or open, emptied once locked ("w")
  kAppend,        // existing file, written at its end ("a+")
  kReadWrite,     // create or open, kept as it is ("r+")
  kReadWriteOld,  // existing file only, kept as it is ("r+")
  kReadOld,       // existing file only, read ("r") under a shared lock
};
// The permissions a journal is made with: it lies in the user's private
// temporary folder and is nobody else's business.
constexpr unsigned kJournalFileMode = 0600;
// The permissions a protect file is made with (less the umask): it lies
// beside the drawing, often in a shared folder, and tells the other users
// which computer has the drawing open, so they must be able to read it.
constexpr unsigned kProtectFileMode = 0644;
// Opens a program path and takes the exclusive lock (kReadOld: a shared
// one, which an exclusive lock of another open still excludes). Null with
// errno set when it cannot be opened or another open holds the lock
// (EAGAIN). Links are not followed. A file made here gets `permissions`
// less the umask. Closing the stream releases the lock.
FILE* OpenLockedFile(const std::string& path, LockedOpen mode, unsigned permissions = kJournalFileMode);
// A short text for an errno of the file functions (CP932).
std::string FileErrorText(int error);
