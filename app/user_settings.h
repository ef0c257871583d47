#pragma once
// Moving a user's environment to another PC: the export table
// ("table/ExportTable.txt") that lists what can be exported in named
// sections, the user-settings file (".ust") that carries files of the
// program's folders, values of the Smp2 store and orders to delete files,
// and the settings dump ("NaroReg.txt") that carries the numbered values and
// the four keyed stores inside the user-settings file. Plain C++: the two
// commands reach their dialogs through UserSettingsHost.
//
// The user-settings file is little-endian: a version word, the settings-dump
// flag, the description and then records up to the end of the file, each a
// tag string and the payload its tag asks for. Strings are stored with a
// length prefix (1, 3, 7 or 15 bytes) and Shift_JIS bytes.
//
// UI thread only. Progress lines go to the message bar.
#include <cstdint>
#include <string>
#include <vector>

// The version this program writes and the newest it reads.
constexpr uint32_t kUserSettingsVersion = 0x08000000;
// File contents are copied in chunks of this many bytes.
constexpr size_t kUserSettingsChunk = 1024;
// The chunks a file of `size` bytes is copied in: full chunks while more
// than one chunk remains, then one of the rest (1 to 1024 bytes; 0 for an
// empty file).
std::vector<size_t> UserSettingsChunks(uint64_t size);
// The name of the settings dump in the temporary folder.
constexpr const char* kSettingsDumpName = "NaroReg.txt";

// One section of the export table.
struct ExportSection {
  std::string japanese;
  std::string english;
  // The kept description lines of the interface language, each followed by
  // "\r\n".
  std::string description;
  // The item lines in table order ("<Registry>" lines are not items).
  std::vector<std::string> items;
  // The section carries the settings dump.
  bool registry = false;

  // The English name in English mode, else the Japanese one.
  const std::string& DisplayName() const;
};

// The sections of an export table's lines, in table order. Lines before the
// first section header belong to no section and are dropped.
std::vector<ExportSection> ParseExportTable(const std::vector<std::string>& lines);
// Reads "ExportTable.txt" of the table folder (settings folder 6); false
// when it cannot be opened.
bool LoadExportTable(std::vector<ExportSection>* sections);

// What the export writes for the checked sections.
struct ExportSelection {
  std::vector<std::string> items;
  // For each checked section: Japanese name, "\r\n", English name, "\r\n".
  std::string description;
  bool registry = false;
};
// `checked` holds one flag per section (missing flags count as unchecked).
ExportSelection CollectCheckedSections(const std::vector<ExportSection>& sections, const std::vector<bool>& checked);

// The user-part folder: the Ini text "BuzaiFolder" while the Ini integer
// "BuzaiFolderUse" is non-zero and the text is not empty, else the core
// library's user-part folder; without a trailing separator.
std::string UserPartFolder();

// Writes the user-settings file whole (a new file renamed over `path`):
// header, the records of the items in order and, when `dumpPath` is not
// empty, the settings dump at that path (a file of the temporary folder) as
// the last file record. False only when the file cannot be written.
bool WriteUserSettingsFile(const std::string& path, const std::string& dumpPath, const std::string& description,
                           const std::vector<std::string>& items);
// Applies every record of the file. `registry` gets the file's dump flag.
// False when the file cannot be opened, is of a newer version (after an
// error box; nothing is changed then), ends inside a record (what was
// applied before stays applied) or when some file could not be written.
bool ReadUserSettingsFile(const std::string& path, bool* registry);
// The contents text of the import dialog: the section names the file
// holds, in the interface language, each followed by "\r\n"; empty for a
// file that does not open or whose version is above `limit`. A file of an
// older version shows its description as it is.
std::string UserSettingsFileContents(const std::string& path, uint32_t limit = kUserSettingsVersion);

// The settings dump: a key line "[<store>]" for each of the numbered values
// ("registry") and the stores Ini, Smp, Smp2 and Def, followed by a line
// "<key>=s:<text>" for each value of the store as it is held in memory. A
// text with control bytes is written as bytes ("<key>=b: 41 0a"); a key
// that cannot stand in a line (with '=' or a control byte) or a value of
// more than 1365 bytes is left out with a warning on the message bar.
bool DumpSettingsStores(const std::string& path);
// Puts the values of a dump back: every value of a known store in the dump
// replaces the one held (a value the dump does not carry stays, as do the
// stores and files the dump does not name), then each store named is
// saved. The Ini values "BuzaiFolderUse" and "BuzaiFolder" stay this PC's.
// False, with nothing changed, when the dump cannot be read.
bool RestoreSettingsStores(const std::string& path);
// The temporary folder and kSettingsDumpName.
std::string SettingsDumpPath();

// What the two commands need of the window system.
class UserSettingsHost {
 public:
  virtual ~UserSettingsHost() = default;
  // The running command of the active drawing ends (31112).
  virtual void EndRunningCommand() {}
  // The export dialog; false when cancelled. `path` comes preset.
  virtual bool RunExportDialog(ExportSelection* selection, std::string* path) = 0;
  // The import dialog (it has asked to confirm); false when cancelled.
  virtual bool RunImportDialog(std::string* path) = 0;
  // The imported shading settings take effect in the open drawings.
  virtual void ReloadAfterImport() {}
};

// The path both dialogs start with: the data folder and "User.ust".
std::string DefaultUserSettingsPath();
// Command 31055: the export dialog, then the file. True when it was written.
bool OnExportUserSettings(UserSettingsHost& host);
// Command 31056: the import dialog, then the file and the settings dump.
// True when everything was applied.
bool OnImportUserSettings(UserSettingsHost& host);
