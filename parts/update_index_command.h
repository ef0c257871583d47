#pragma once
// The command that rebuilds the index and data files of part libraries
// (command 32391): for every library number the user lists, the library's
// data file is read, its parts are written back in canonical form behind a
// fresh system entity, and a new index file locates every part variant in
// it and every line of the library's plate parameter files.
//
// Both files of a library are written to temporary files and replace the
// originals only when the whole library was written: a cancel (ESC), a
// failure or a declined question leaves the old files as they were.
//
// The dialog that asks for the numbers is reached through the interface
// below; the windowed program installs its form, tests script the
// recorded stand-in. UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/naro_cmd.h"

struct DbFile;
struct Index;

inline constexpr int kUpdateIndexCommandId = 32391;

// The dialog of the command: the library-number list ("3,5-7") and the
// update-without-asking flag.
class UpdateIndexDialog {
 public:
  virtual ~UpdateIndexDialog() = default;
  // Shows the dialog modally with the values given; 1 for OK with the
  // values the user left, anything else for Cancel.
  virtual int DoModal(std::string* libraryList, int* updateWithoutAsking) = 0;
};

// The stand-in: answers from its script and records what it was shown.
class RecordedUpdateIndexDialog : public UpdateIndexDialog {
 public:
  int DoModal(std::string* libraryList, int* updateWithoutAsking) override;

  // Script: the modal result and the values OK hands back.
  int answer = 2;
  std::string list;
  int updateWithoutAsking = 0;
  // Records.
  int calls = 0;
};

// Installs the dialog (not owned; null: the stand-in).
void SetUpdateIndexDialog(UpdateIndexDialog* dialog);
// The installed dialog, else the stand-in.
UpdateIndexDialog& GetUpdateIndexDialog();
RecordedUpdateIndexDialog& RecordedUpdateIndex();
// Uninstalls and gives the stand-in a fresh script (process reset).
void ResetUpdateIndexDialog();

// The numbers of a list of comma-separated items, each a number (its
// leading digits; other text counts 0) or a range a-b (split at its first
// minus sign, both ends included, nothing when b < a). Numbers above
// kMaxLibraryNumber are dropped. 0; kLibraryNumbersNone when no number is
// left; kLibraryNumbersDropped when fewer numbers are left than the list had
// items.
inline constexpr uint32_t kMaxLibraryNumber = 9999;
inline constexpr int kLibraryNumbersNone = -1;
inline constexpr int kLibraryNumbersDropped = -2;
int ParseLibraryNumbers(const char* text, std::vector<uint32_t>* numbers);

// Results of ConvertPartLibrary.
inline constexpr int kConvertLibraryDone = 0;
inline constexpr int kConvertLibraryCancelled = 1;
inline constexpr int kConvertLibraryPartNotWritten = -1;
inline constexpr int kConvertLibraryNoWorkEntity = -3;
inline constexpr int kConvertLibraryDataNotCreated = 2;
inline constexpr int kConvertLibraryNotRegistered = 5;
inline constexpr int kConvertLibraryPlatesNotRead = 7;
inline constexpr int kConvertLibraryIndexNotWritten = 8;

// Rebuilds the two files of a library loaded in the file-number registry
// (store/part_files.h). The progress runs over its parts; ESC cancels.
// One of the results above; only kConvertLibraryDone replaces the files.
int ConvertPartLibrary(int32_t library);

// Writes one part entity block to the data file: the head lines (the
// layer line carries the system number in its high bits), every
// subrecord, then "EE". A part with facet sets (`spolyline`) cannot be
// written here: their solid form needs a converter this program does not
// have. False with *error set (CP932) when the part was not written.
bool WritePrtEntities(DbFile* file, int32_t library, const Index* part, std::string* error);

// The command.
class UCmd_T_UpdateIdxFile : public NaroCmd {
 public:
  UCmd_T_UpdateIdxFile();
  static NaroCmd* CreateObject();

  // Shows the dialog; runs once (no repeat after Execute).
  int Begin(bool preselected) override;
  // Rebuilds the listed libraries when the dialog was confirmed.
  int Execute(int repeat) override;
  const char* GetCommandName() const override;

  // 1 go on; 0 the user declined (said on the message bar).
  int ConfirmIdxOverwrite(int32_t library);

  // What the dialog left (kept as the dialog's members would be).
  std::string m_strLibraries;
  int m_bUpdateWithoutAsking = 0;
  int m_bRun = 0;
};
