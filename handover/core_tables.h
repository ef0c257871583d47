#pragma once
// Look-ups of the CAD family's material, duct-type and service tables.
//
// The family's own files for these have formats not known here, so the
// material and service tables are files of our own format (below), read
// once per process on the first look-up (and again after the reset); the
// duct types and the ductile-iron joint symbols have no file. Each
// look-up answers first from what its users (and tests) registered, then
// from the file: a registration counts for its key whatever the file says,
// and the first row of a key counts. An unknown code answers false, 0 or no
// name. ResetCoreTables() empties them all and forgets the files (process
// reset). A file that cannot be read is reported (platform/table_report.h).
//
// Material codes are the codes held in the fourth integer of a `jktype`
// (30) record; service numbers the seventh integer of the first `zflag`
// (11). UI thread only.
//
// "Kanzai.tb" (system table folder 6), the materials, comma rows
//   number,name1,name2,value1,value2,text3,value3,text4,flags,classBits
// (the members of the material record, parts/table_files.h KanzaiUnit:
// name1 and name2 its names, value1 0..10000 and value2 0..1000000 its two
// values, text3 the pipe size table of the material ("non" when none),
// value3 the sleeve kind, text4 a further text; flags the material
// predicates below, a '|'-separated list of flex-or-enkan, reibaikan,
// duct-maru-enkei, duct-flex-group, haikan-enkan, haikan-porikan,
// duct-maru-sp, duct-maru-flex, duct-maru-teijyaku-flex, duct-kaku,
// duct-maru (empty: none); classBits the material class of CheckMaterial
// mode 3, handover/material_classes.h, hex "0x0F00" or decimal). A row
// with fewer fields, a number that does not read or an unknown flag name
// is bad and skipped.
// "Youto.tb" (folder 6), the services: service,name,duct[,abbreviation
// [,type]] (the name non-empty, duct 0 or 1; the abbreviation what route
// labels show; type the service type of "YoutoType.tb", 0 or missing:
// none).
// "YoutoType.tb" (folder 6), the service types that group the services in
// the layer-group drop-down: family,type,name (family -1 pipe services, -2
// duct services; type a number above 0; the name non-empty); the rows of
// a family in file order, the first row of a (family, type) counting.
// "KanSize.tb" (folder 6), the sizes the pipe-size drop-down offers:
// table,size (table 1 nominal pipe sizes "A", 2 copper and refrigerant
// outside diameters, 3 rectangular duct sides, 4 round duct diameters;
// size a number above 0, mm); the sizes of a table in file order.
// The rules common to these files are those of platform/table_report.h.
// "utypchg.tb" (folder 6), the type-change list, is not a comma file: see
// FindTypeChangeEntry below.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TableRowCounts;

inline constexpr char kKanzaiTableFile[] = "Kanzai.tb";
inline constexpr char kYoutoTableFile[] = "Youto.tb";
inline constexpr char kTypeChangeTableFile[] = "utypchg.tb";
inline constexpr char kYoutoTypeTableFile[] = "YoutoType.tb";
inline constexpr char kKanSizeTableFile[] = "KanSize.tb";

// ---- Material predicates. The optional second argument (the family's
// usage argument, callers pass 0) does not change the answer.

// Flexible duct or round pipe.
bool IsKanzai_FlexOrEnkan(int material, int usage = 0);
// Refrigerant pipe (a pair of pipes; sizes read as "%g(%g)").
bool IsKanzai_Haikan_Reibaikan(int material, int usage = 0);
// Round (spiral) duct.
bool IsKanzai_Duct_Maru_Enkei(int material, int usage = 0);

// Bits of the material register; one material may have several.
inline constexpr unsigned kKanzaiFlexOrEnkan = 0x1;
inline constexpr unsigned kKanzaiHaikanReibaikan = 0x2;
inline constexpr unsigned kKanzaiDuctMaruEnkei = 0x4;
// Registers the predicates that hold for a material (replaces earlier
// bits and what the file says; 0: none hold).
void SetKanzaiFlags(int material, unsigned flags);

// ---- Services.

// True when the service number is a duct (air) service.
bool IsDuctYoutoNumber(int service);
// Registers whether a service is a duct service (replaces what the file
// says).
void SetDuctYoutoNumber(int service, bool duct);

// ---- Duct types.

// The fitting kind (1..18) of a duct type code: a registered kind, else the
// kind a code made by MakeDuctType carries in its bits (so a code stored in
// a drawing decodes alike in every run); 0 for any other code.
int GetDuctType_Kind(int ductType);
// Registers the kind of a duct type code (0 removes it).
void SetDuctTypeKind(int ductType, int kind);

// ---- The service table.

// The family's service table as its users see it: Initialize, then look up
// names by service number. Names are Shift-JIS (CP932) texts.
class YoutoTable {
 public:
  // Loads "Youto.tb" and chooses the services the table holds: selector 0
  // all of them, -1 the pipe services, -2 the duct services (by
  // IsDuctYoutoNumber), a number above 0 the services of that service
  // type. 1 when it holds any service, else 0. The look-ups below load the
  // file too, whether or not it was called (then with all services).
  int Initialize(int selector);
  // True with the service type (above 0) of a service the table holds;
  // false (type untouched) for a service it does not hold, one without a
  // type, or a null output.
  bool GetType(int service, int* type) const;
  // True with the service's name; false (name untouched) for an unknown
  // number or a null output.
  bool GetName(int service, std::string* name) const;
  // True with the service's abbreviation (the optional fourth column);
  // false (name untouched) when it has none, for an unknown number or a
  // null output.
  bool GetShortName(int service, std::string* name) const;

 private:
  int m_selector = 0;
};
// Registers the service type of a service number (0: none; replaces what
// the file says).
void SetYoutoType(int service, int type);

// The service types of a family, as the layer-group drop-down lists them.
struct YoutoTypeRow {
  int type = 0;
  std::string name;  // CP932
};
class YoutoTypeTable {
 public:
  // Loads "YoutoType.tb" and takes the rows of the family: -1 the pipe
  // service types, -2 the duct ones, 0 both (pipe ones first);
  // registrations first, then the file's rows. 1 when it holds any row.
  int Initialize(int family);
  const std::vector<YoutoTypeRow>& Rows() const { return m_rows; }
  // True with the name of a type the table holds; false (name untouched)
  // otherwise or for a null output.
  bool GetName(int type, std::string* name) const;

 private:
  std::vector<YoutoTypeRow> m_rows;
};
// Registers a service type of a family (-1 or -2; CP932 name; replaces a
// file row of the same family and type).
void SetYoutoTypeName(int family, int type, const char* name);
// Reads "YoutoType.tb" unless it was read since start or the last reset.
const TableRowCounts& LoadYoutoTypeTable();

// The sizes of a pipe-size table, as the pipe-size drop-down offers them.
class KanSizeTable {
 public:
  // Loads "KanSize.tb" and takes the sizes of the table (1..4; registered
  // sizes replace the file's for their table). 1 when it holds any size.
  int Initialize(int table);
  const std::vector<double>& Sizes() const { return m_sizes; }

 private:
  std::vector<double> m_sizes;
};
// Registers the sizes of a table (replaces the file's for that table).
void SetKanSizeRows(int table, const std::vector<double>& sizes);
// Reads "KanSize.tb" unless it was read since start or the last reset.
const TableRowCounts& LoadKanSizeTable();
// Registers the name of a service number (CP932; replaces what the file
// says; an empty name: the service has none).
void SetYoutoName(int service, const char* name);
// Registers the abbreviation of a service number, likewise.
void SetYoutoShortName(int service, const char* name);

// ---- The material file.

// One row of "Kanzai.tb".
struct KanzaiTableRow {
  int32_t number = 0;
  std::string name1;
  std::string name2;
  double value1 = 0.0;
  double value2 = 0.0;
  std::string text3;
  double value3 = 0.0;
  std::string text4;
  unsigned flags = 0;  // kKanzai* bits
  int classBits = 0;   // CheckMaterial mode 3
};
// Reads "Kanzai.tb" unless it was read since start or the last reset;
// the counts of that read.
const TableRowCounts& LoadKanzaiTable();
// The file's row of a material (the file is read first), or null.
const KanzaiTableRow* FindKanzaiTableRow(int material);
// The number of materials the file gave (the file is read first).
size_t KanzaiTableRowCount();
// Reads "Youto.tb" unless it was read since start or the last reset.
const TableRowCounts& LoadYoutoTable();

// Empties every table above and forgets the files; part of the process
// reset.
void ResetCoreTables();

// ---- Joint symbols.

// True when the symbol number is one of the core library's ductile-iron
// joint symbols.
bool IsDakutairuTugiteKigouNumber(int symbol);
// Registers (or with false removes) a ductile-iron joint symbol number.
void SetDakutairuTugiteKigouNumber(int symbol, bool holds);

// ---- Further material predicates (registered with SetKanzaiFlags, like
// the ones above; the usage argument does not change the answer).

inline constexpr unsigned kKanzaiDuctFlexGroup = 0x100;  // flexible duct group
inline constexpr unsigned kKanzaiHaikanEnkan = 0x200;    // lead pipe
inline constexpr unsigned kKanzaiHaikanPorikan = 0x400;  // poly pipe
inline constexpr unsigned kKanzaiDuctMaruSp = 0x800;     // special round duct
bool IsKanzai_Duct_FlexGroup(int material, int usage = 0);
bool IsKanzai_Haikan_Enkan(int material, int usage = 0);
bool IsKanzai_Haikan_Porikan(int material, int usage = 0);
bool IsKanzai_Duct_Maru_Sp(int material, int usage = 0);

// True when a joint file name names a bend ("bendo").
bool IsJointFileName_Bendo(const char* fileName);

// Round flexible ducts: the flexible round duct and the fixed-length
// flexible round duct (registered with SetKanzaiFlags).
inline constexpr unsigned kKanzaiDuctMaruFlex = 0x10000;
inline constexpr unsigned kKanzaiDuctMaruTeijyakuFlex = 0x20000;
bool IsKanzai_Duct_Maru_Flex(int material, int usage = 0);
bool IsKanzai_Duct_Maru_TeijyakuFlex(int material, int usage = 0);

// Rectangular and round ducts (registered with SetKanzaiFlags).
inline constexpr unsigned kKanzaiDuctKaku = 0x40000;
inline constexpr unsigned kKanzaiDuctMaru = 0x80000;
bool IsKanzai_Duct_Kaku(int material, int usage = 0);
bool IsKanzai_Duct_Maru(int material, int usage = 0);

// ---- Part predicates: the class bits of a part number (CheckMaterial mode
// 0, handover/material_classes.h).

// Rectangular-duct parts: a bit of 0xF00.
bool IsBuzai_Duct_Kaku(int partNumber);
// Round-duct parts, rigid or flexible: a bit of 0xF000.
bool IsBuzai_Duct_Maru(int partNumber);

// ---- Further duct type decoders.

// Box kinds: fitting kinds 14 (box) and 18 (chamber).
bool IsDuctBuzaiType_Kind_Box(int ductType);
// Duct types that round ducts allow: registered (none at start; the
// family's own list is not known here).
bool IsDuctBuzaiType_Kind_MaruductOkBuzaiGroup(int ductType);
void SetDuctBuzaiTypeMaruductOk(int ductType, bool holds);
// True once any duct type is registered in that group: without the list
// nothing can be told about a type, and the conversion refuses none.
bool HasDuctBuzaiTypeMaruductOkGroup();
// The sub type / joint type of a duct type code: registered, else carried
// by a code of MakeDuctType's layout; 0 for any other code. Registering 0
// removes a registration.
int GetDuctType_SubType(int ductType);
int GetDuctType_JointType(int ductType);
void SetDuctTypeSubType(int ductType, int subType);
void SetDuctTypeJointType(int ductType, int jointType);

// Builds a duct type code from its three parts, (joint type << 24) |
// (kind << 16) | sub type (joint type 1..127, kind 1..18, sub type
// 0..0xffff), which GetDuctType_Kind, GetDuctType_SubType and
// GetDuctType_JointType decode in any process; parts outside those ranges
// are registered for this process only.
int MakeDuctType(int jointType, int kind, int subType);
// A duct type code as the settings give it, made current: a code whose kind
// decodes (registered, or carried by MakeDuctType's layout) stays as it is;
// any other code gives 0 (no type).
int ConvertNewDuctType(int ductType);

// ---- Figure forms.

// True for a figure drawn in single-line form: the drawing style code (the
// third integer of a `jktype`) is not 0.
bool IsTansen(int drawingStyle);

// ---- Branch kinds of pipe joints (1..19, by the routes that meet at the
// joint). Any other number answers false to all four.

// One route: kinds 1 (the main route) and 11 (a branch route).
bool IsJointBunkiType_End(int kind);
// Two routes in line: kind 4.
bool IsJointBunkiType_Straight(int kind);
// Two routes at an angle: kinds 2, 3, 12, 16, 17, 18, 19.
bool IsJointBunkiType_Corner(int kind);
// Three or four routes: kinds 5 to 10, 13, 14, 15.
bool IsJointBunkiType_Separate(int kind);

// ---- The type-change list: per joint part number a line of words, one
// per branch kind, naming the joint's size file word.
//
// "utypchg.tb" (system table folder 6): CP932 text, one entry per line (LF
// or CR LF; lines cut to kMaxTableRowLine bytes, at most kMaxTableFileRows
// lines looked at); empty lines and lines whose first non-blank byte is
// "'" are comments. The first blank- or tab-separated token of an entry is
// its part number (a decimal integer; a line whose first token is not one
// is bad, skipped and counted); the entry's text is the whole line, so its
// token 0 is the part number and token k (k = 1..19) the word of branch
// kind k. The first entry of a part number counts. Read once per process
// on the first look-up (again after ResetCoreTables()); a file that cannot
// be read is reported (platform/table_report.h).

// FindTypeChangeEntry when the list has no entry at all (neither
// registered nor read, e.g. the file is missing).
inline constexpr int kTypeChangeTableEmpty = 0x42108001;

// The entry of a part number: 0 and its text (CP932, the whole line);
// -1 when the part number has none; kTypeChangeTableEmpty. The text is
// written only on 0 (and may be null).
int FindTypeChangeEntry(int32_t partNumber, std::string* text);
// Registers the entry of a part number (replaces an earlier registration
// and what the file says; null is an empty text).
void RegisterTypeChangeEntry(int32_t partNumber, const char* text);
// Reads "utypchg.tb" unless it was read since start or the last reset; the
// counts of that read (rows: the non-comment lines looked at).
const TableRowCounts& LoadTypeChangeTable();
