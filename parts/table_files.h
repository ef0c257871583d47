#pragma once
// The CAD family's table files and the small readers that keep nothing
// between calls.
//
// Tables are small text files (".tb", ".sz", ".nm" ...) in numbered
// folders: a folder number is the settings folder string of that number
// (RegCtrl::GetRegString) with the file name appended; 5 plate and
// parametric parts, 6 system tables, 7 user part root, 8 spec texts (the
// system table folder when it is not set), 10 part libraries, 11 tables of
// the current installation. An unset folder holds no table: nothing is
// opened relative to the working folder. Texts in tables are Shift-JIS
// unless a reader says otherwise.
//
// Every reader opens, reads and closes its file at each call; a missing
// table gives the reader's default or code (a reader of a table the
// shipped set must hold also reports it, platform/table_report.h), an
// unparsable line is skipped,
// and every line is cut to kMaxTableLine bytes so that a damaged file costs
// no more than its size. UI thread only.
//
// IsUserAreaPart and GetUserPartRoot live in store/user_part_path.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/table_report.h"
#include "store/user_part_path.h"

struct TableRowCounts;

// ---- Folders and lines -------------------------------------------------------------------------

// Folder numbers of the tables (the system tables' is
// platform/table_report.h's kFolderSystemTables).
inline constexpr int kFolderPlateParts = 5;
inline constexpr int kFolderUserRoot = 7;
inline constexpr int kFolderSpecTexts = 8;
inline constexpr int kFolderPartLibraries = 10;
inline constexpr int kFolderInstallTables = 11;

// The longest line a table reader looks at; the rest of a longer line is
// skipped.
inline constexpr size_t kMaxTableLine = 8192;

// The folder string of a folder number, ending with a separator; empty when
// the folder is not set.
std::string GetTableFolder(int folder);
// The folder string followed by the file name; empty when the folder is not
// set. Folder -1: the name is a full path and is returned as it is.
std::string GetTableFilePath(int folder, const char* name);

// A table file read line by line (lines without their LF or CR LF, cut to
// kMaxTableLine bytes).
class TableFile {
 public:
  TableFile() = default;
  ~TableFile() { Close(); }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // By folder number and file name (folder -1: `name` is a full path).
  // True when the file is open.
  bool Open(int folder, const char* name);
  // By full path.
  bool OpenPath(const char* path);
  // True while a line was read.
  bool ReadLine(std::string& line);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
};

// Field n (from 1) of a comma-separated line, as stored (blanks kept).
// False (and an empty field) when the line has fewer fields.
bool GetTableCsvField(const std::string& line, int n, std::string* field);
// Field n read as an integer (leading blanks allowed, the whole field must
// be the number apart from trailing blanks). False when missing or not an
// integer.
bool GetTableCsvInt(const std::string& line, int n, int* value);

// ---- Core library tables that the readers use ---------------------------------------------------
//
// The family's own files for the material and part class tables have
// formats not known here; ours are read once per process on first use (and
// again after the reset), behind the units that users (and tests) register:
// a registered unit counts for its number whatever the file says, and the
// first row of a number counts. The materials come from "Kanzai.tb"
// (handover/core_tables.h: its rows, flags and class bits); the part
// classes from "Buzai.tb" (system table folder 6): comma rows
// number,name,group (the rules of platform/table_report.h; a file that
// cannot be read is reported there). The service-combination table is read
// from the per-system file whose path its caller gives.

// A material unit: the members in the order of the material record.
struct KanzaiUnit {
  int32_t number = 0;
  std::string name1;
  std::string name2;
  double value1 = 0.0;
  double value2 = 0.0;
  std::string text3;
  double value3 = 0.0;
  std::string text4;
  // The unit's last 8-byte member, which GetMaterialInfo hands on as the
  // head of its type block: a unit read from "Kanzai.tb" holds the sleeve
  // kind (value3) there as a double.
  unsigned char last[8] = {};
};

class KanzaiTable {
 public:
  // Loads the material table ("Kanzai.tb"; `file` is not used); non-zero
  // when it holds any material, registered or read.
  int Load(const char* file = nullptr);
  // The unit of a material number (the file is read first), null when the
  // table has none.
  const KanzaiUnit* FindUnit(int32_t material) const;
};
// Registers (replaces) a material unit.
void SetKanzaiUnit(const KanzaiUnit& unit);

// A part class unit: number, name text, group value.
struct BuzaiUnit {
  int32_t number = 0;
  std::string name;
  int32_t group = 0;
};

inline constexpr char kBuzaiTableFile[] = "Buzai.tb";

class BuzaiTable {
 public:
  // Takes the registered part classes and those of "Buzai.tb" (read on the
  // first call) in ascending number; non-zero when there are any. Later
  // registrations do not change an initialised table.
  int Initialize();
  // The position of a class number, -1 when absent.
  int FindPos(int32_t number) const;
  int Count() const;
  // The unit at a position (0 .. Count()-1).
  const BuzaiUnit& operator[](int pos) const;

 private:
  std::vector<BuzaiUnit> units_;
};
// Registers (replaces) a part class unit.
void SetBuzaiUnit(int32_t number, const char* name, int32_t group);
// Reads "Buzai.tb" unless it was read since start or the last reset; the
// counts of that read.
const TableRowCounts& LoadBuzaiTable();

// The values of a service combination, as the entity records take them.
inline constexpr int kServiceCombinationValues = 10;
namespace service_combination {
inline constexpr int kUsage = 0;               // usage (service) code: `zflag` usage
inline constexpr int kPartCode = 1;            // `jktype` part code
inline constexpr int kSymbolMode = 2;          // `jktype` symbol mode, 1..8
inline constexpr int kMaterial = 3;            // `jktype` material, 1..1000
inline constexpr int kSymbolNumber = 4;        // `jktype` symbol number, 1..199
inline constexpr int kLayerColour = 5;         // colour of the service's layer group
inline constexpr int kExtra = 6;               // carried into `zflag` as kCombinationExtra
inline constexpr int kFlangeSeries = 7;        // `zflag` round-flange series
inline constexpr int kOldUsageCode = 8;        // `zflag` service code of the older numbering
inline constexpr int kServiceCombination = 9;  // `zflag` service combination
}  // namespace service_combination

// A service-combination unit: its number and ten integers.
struct YoutoKumiawaseUnit {
  int32_t number = 0;
  int32_t values[kServiceCombinationValues] = {};
};

class YoutoKumiawaseTable {
 public:
  // Reads the unit of combination n from the table file at `path`: rows of
  // eleven whitespace-separated integers, the combination number first.
  // True with the first row of that number. A file that cannot be opened
  // is reported (platform/table_report.h): the table belongs to the shipped
  // set.
  static bool GetData(const char* path, int32_t n, YoutoKumiawaseUnit* unit);
};

// Empties the registered material and part class units and forgets
// "Buzai.tb" (process reset).
void ResetTableFileState();

// ---- Status codes ---------------------------------------------------------------------------------

inline constexpr int kUkaeriTableMissing = 354643969;
inline constexpr int kKoujiProjectZero = 721091;
inline constexpr int kJkSystemOutOfRange = 721351;
inline constexpr int kMaterialTableNotLoaded = 721163;
inline constexpr int kMaterialNotFound = 721161;
inline constexpr int kMaterialValue1Range = 721167;
inline constexpr int kMaterialValue2Range = 721166;
inline constexpr int kCombinationNumberRange = 721343;
inline constexpr int kCombinationNotInTable = -1;
inline constexpr int kCombinationValue3Range = 721346;
inline constexpr int kCombinationValue4Range = 721345;
inline constexpr int kCombinationValue5Range = 721344;
inline constexpr int kDefineSymbolMissing = 715011;

// ---- Readers --------------------------------------------------------------------------------------

// Whether n is in the ascending number list "ukaeri.tb" (folder 6): 0 and
// *found 1/0; kUkaeriTableMissing (found 0) when the list cannot be opened.
int IsUkaeriNumber(int32_t n, int* found);

// Size-step table "uksiz%03d.sz" (folder 6), rows "%lf %lf %lf" (column 1
// not read, column 2 the size, column 3 the extra value).
// Results of GetSizeStep and GetSizeStepValue beside 0.
inline constexpr int kSizeStepNoTable = -1;
inline constexpr int kSizeStepNoRow = -2;
// The row k steps past the first row whose size is not below x (a row above
// x counts as one step already): 0 with its size and extra; kSizeStepNoTable;
// kSizeStepNoRow (no such row, the steps ran past the end, or the line
// reached does not parse).
int GetSizeStep(int table, double x, int k, double* value, double* extra);
// The row nearest to x while the distance decreases: 0 with its size and
// extra; kSizeStepNoRow when the end was reached (outputs hold the last row
// taken); 0 and outputs untouched when the table is missing.
int GetSizeStepValue(int table, double x, double* value, double* extra);

// Folder 11 followed by "ukouji.tb". Always 0.
int GetKoujiTablePath(std::string* path);
// The current project of the project table (rows "%d %s %d": number, name,
// current flag): the row flagged 1, else the first row, else number 1 and
// an empty name. Always 0.
int ReadKoujiTable(int* number, std::string* name);
// The drawing's current project and system, kept as two `real` subrecords
// of its settings entity (class 16, mode 0, mode number 0), which is made
// on first use. 0; kKoujiProjectZero when the project is 0; the store
// status of a failing store call. A system outside 1..50 reads as 1.
int GetCurrentKoujiSystem(int* project, int* system);
// Folder 11 followed by "ujk%02d.tb" with the current system. 0;
// kJkSystemOutOfRange; the status of GetCurrentKoujiSystem.
int GetJkTableName(std::string* path);
// Line n (from 1) of "ucommand.nm" (folder 6), cut to 1024 bytes; the
// messages stored in EUC-JP are returned in Shift-JIS. "non" when there is
// no such line or no file. Always 0.
int GetCommandMessage(int n, std::string* text);

// The material record of GetMaterialInfo.
struct MaterialInfo {
  std::string name1;
  std::string name2;
  double value1 = 0.0;  // 0..10000
  double value2 = 0.0;  // 0..1000000
  std::string text3;
  double value3 = 0.0;
  std::string text4;
  unsigned char block[80] = {};  // first 8 bytes: the unit's last member
};
// 0; kMaterialTableNotLoaded, kMaterialNotFound; kMaterialValue1Range,
// kMaterialValue2Range with the outputs filled. The record is cleared first.
int GetMaterialInfo(int32_t material, MaterialInfo* info);

// The ten integers of service combination n of the current system's
// combination table. 0; kCombinationNumberRange (n outside 1..1000); the
// codes of GetJkTableName; kCombinationNotInTable (also when the table
// folder is not set); kCombinationValue3Range,
// kCombinationValue4Range, kCombinationValue5Range (integers filled).
int GetServiceCombination(int32_t n, int32_t values[kServiceCombinationValues]);

// A define symbol: a real-valued Ini key. 0 and the value;
// kDefineSymbolMissing (value untouched) when the key is not there.
int GetDefineSymbol(const char* name, double* value);
