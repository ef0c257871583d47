#pragma once
// Classification tables of the CAD family that the conveyance conversion
// asks: the conveyance-part table (part code -> material, part number,
// joint size-table number, shape code ...), the pipe-service symbol table,
// the service table of conveyance figures and the joint table.
//
// The family's own files have formats not known here. Each table is a
// process-wide list of units, empty at start, filled from a table file of
// our own text format in the system table folder (settings folder string 6)
// and, by tests and tools, through AddUnit. Initialize reads the file and
// adds its rows behind the units already there; the first unit of a key
// counts (a later row or unit of the same key is ignored).
//
// File format, common to the four files: CP932 text, one row per line (LF
// or CR LF, lines cut to 8192 bytes); an empty line or a line beginning
// with "'" is a comment; a row is comma-separated fields (no quoting: a
// field holds no comma), each trimmed of blanks and tabs at both ends.
// Integers are decimal (a leading '-' allowed). A row with too few fields
// or a field that does not read is skipped; at most kMaxConveyanceTableRows
// rows of a file are kept; texts are cut to kMaxConveyanceTableText bytes
// without splitting a double-byte character.
//
//   "VamoHansouBuzai.tb": code,material,partNumber,jointTable,shapeCode,
//                         attributeFlag,partText,secondText
//                         (the two texts may be absent: empty)
//   "VamoKanYoutoKigou.tb": symbol,value   (the symbol may be empty)
//   "VamoYouto.tb":        duct,selector,code,service
//                         (duct 0 pipe, 1 duct; selector 1 or 2)
//   "Tugite.tb":           code,name
//
// UI thread only. ResetConveyanceTables() empties every table and forgets
// that they were initialised (part of the process reset).
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kVamoHansouBuzaiFile[] = "VamoHansouBuzai.tb";
inline constexpr char kVamoKanYoutoKigouFile[] = "VamoKanYoutoKigou.tb";
inline constexpr char kVamoYoutoFile[] = "VamoYouto.tb";
inline constexpr char kTugiteFile[] = "Tugite.tb";
inline constexpr size_t kMaxConveyanceTableRows = 200000;
inline constexpr size_t kMaxConveyanceTableText = 255;

// ---- Conveyance parts.

// One conveyance part: what a part code stands for.
struct BuzaiChangeUnit {
  std::string code;      // the part code (key), CP932
  int material = 0;      // material number
  int secondCode = 0;    // part number
  std::string partText;  // size-code text
  int fourthCode = 0;    // joint size-table number
  int shapeCode = 0;     // shape code of the part structure builders
  int attributeFlag = 0;
  std::string secondText;
};

class VamoHansouBuzaiTable {
 public:
  // Adds the rows of "VamoHansouBuzai.tb" (folder 6); the number of units
  // added. 0 when the folder is not set or the file is missing.
  static int Initialize();
  // The unit of the part code (exact, case kept), or null.
  static const BuzaiChangeUnit* FindUnit(const std::string& code);
  // Adds a unit; false when its code is listed already (the first counts).
  static bool AddUnit(const BuzaiChangeUnit& unit);
  static size_t Count();
};

// ---- Pipe-service symbols.

struct KanYoutoKigouUnit {
  std::string symbol;  // key, may be empty
  int value = 0;       // symbol number
};

class VamoKanYoutoKigouTable {
 public:
  static int Initialize();  // "VamoKanYoutoKigou.tb"
  static const KanYoutoKigouUnit* FindUnit(const std::string& symbol);
  static bool AddUnit(const KanYoutoKigouUnit& unit);
  static size_t Count();
};

// ---- Services of conveyance figures.

// The four 32-bit values of a unit: duct flag, table selector, code and
// the service code (the fourth).
struct YoutoChangeUnit {
  int32_t duct = 0;      // 0 pipe, 1 duct
  int32_t selector = 0;  // 1 or 2
  int32_t code = 0;
  int32_t service = 0;
};

class VamoYoutoTable {
 public:
  static int Initialize();  // "VamoYouto.tb"
  // The unit of (duct, selector, code), or null.
  static const YoutoChangeUnit* FindUnit(bool duct, int selector, int code);
  static bool AddUnit(const YoutoChangeUnit& unit);
  static size_t Count();
};

// ---- Joints.

struct TugiteUnit {
  int code = 0;      // part number of the joint (key)
  std::string name;  // CP932
};

class TugiteTable {
 public:
  static int Initialize();  // "Tugite.tb"
  // The position (from 0, in the order added) of the code's unit; -1 when
  // the table does not list it.
  static int FindPos(int code);
  // The unit at the position, or null outside the table.
  static const TugiteUnit* GetData(int position);
  // The unit of the code, or null.
  static const TugiteUnit* FindUnit(int code);
  static bool AddUnit(const TugiteUnit& unit);
  static size_t Count();
};

// Initialises the four tables once per process (the first call reads the
// files, later calls do nothing until the reset); true on the call that
// read them.
bool InitializeConveyanceTables();

// Empties the four tables and clears the once flag (process reset).
void ResetConveyanceTables();
