#pragma once
// Mapping tables of the converter: the rows that replace a 2D part by a
// library part, a parametric part or a region box, and the expressions of
// those rows.
//
// A mapping row has 37 comma-separated columns: the part code, the part
// number (> 0 library part, < 0 parametric part negated, 0 region box),
// the part name, the rotation mode, three rotation angles (degrees), three
// offset expressions, the variant index of a library part and the 26
// parameter expressions A..Z (missing columns are empty). Expressions may
// hold placeholders for the figure's values ("\1".."\8" part parameters,
// "&1".."&16" part values, "#n" pipe sizes, "$nW"/"$nH" duct sizes,
// "$nG"/"$nL" refrigerant sizes) and parameters may refer to each other by
// their capital letters.
//
// The part-code conversion table of equipment ("KiroBuzaiMappingS.tb",
// "KiroBuzaiMappingA.tb", "KiroBuzaiMappingE.tb") is process-wide and
// loaded once; ResetBuzaiConvTable() forgets it. UI thread only.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handover/figure_props.h"

inline constexpr int kMappingParameterCount = 26;
// The fewest columns of a usable mapping row (code .. variant index).
inline constexpr int kMappingMinColumns = 11;
// Columns read from a row; further ones are ignored.
inline constexpr int kMappingColumns = 37;

// One mapping row as written (offsets and parameters still texts).
struct PartMappingEntry {
  std::string code;  // trimmed
  int partNumber = 0;
  std::string name;
  int rotationMode = 0;
  double angles[3] = {0.0, 0.0, 0.0};  // about X, Y, Z, degrees
  std::string offsets[3];
  int variant = 0;
  std::string parameters[kMappingParameterCount];
};
// The core library's name for a row of the part-code conversion table.
using BuzaiConvUnit = PartMappingEntry;

// The values of a figure that the placeholders of a row stand for.
struct MappingFigureValues {
  std::string mainCode;  // key of the conveyance mapping table
  double parameters[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double values[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> pipeSizes;
  std::vector<std::pair<double, double>> ductSizes;         // width, height
  std::vector<std::pair<double, double>> refrigerantSizes;  // the two sizes
};

// A conveyance mapping row with its expressions evaluated.
struct MappingEntryValues {
  int partNumber = 0;
  std::string name;
  int rotationMode = 0;
  double angles[3] = {0.0, 0.0, 0.0};
  FPoint offset;
  int variant = 0;
  double values[kMappingParameterCount] = {};
};

// Splits a mapping row: false when it has fewer than kMappingMinColumns
// columns (the entry is then left as it was).
bool ParsePartMappingLine(const std::string& line, PartMappingEntry* entry);

// Evaluates an arithmetic expression: decimal numbers, + - * /, unary
// signs and parentheses ("()" is 0). False (value 0) for anything else,
// for a division by zero and for a result that is not finite.
bool EvaluateMappingExpression(std::string_view text, double* value);

// Replaces the placeholders of an expression by the figure's values; the
// part values are written "%.2f" when `twoDecimalValues`, else "%g" (like
// every other value).
std::string ReplaceMappingPlaceholders(const std::string& text, const MappingFigureValues& part, bool twoDecimalValues);

// Resolves the parameter letters A..Z into one another and evaluates the
// texts (empty: 0; not evaluable: 0). 1 when every letter was resolved, 0
// when some refer to each other in a cycle or the texts grow beyond bound.
int ResolveMappingLetters(const std::string parameters[kMappingParameterCount], double values[kMappingParameterCount]);

// The process-wide part-code conversion table: the rows of the three
// files by code (whole lines; a later row of a code replaces an earlier
// one, the files read in index order).
class VamoBuzaiConvTable {
 public:
  // Reads one of the three files (index 0..2) from its full path; false
  // when it cannot be opened (the rows read before are kept).
  bool Load(int index, const std::string& path);
  // True with the row of an equipment code (exact); false when absent or
  // the row has too few columns.
  bool FindUnit(const std::string& code, BuzaiConvUnit* unit) const;
};
// The table (loaded by LoadBuzaiConvTableOnce).
VamoBuzaiConvTable& GetBuzaiConvTable();
// Loads the three files of the system table folder on the first call of a
// process (or the first after a reset), whether or not they open.
void LoadBuzaiConvTableOnce();
// Forgets the table and its loaded flag (process reset).
void ResetBuzaiConvTable();

// The category file of an equipment code and classification text, null
// when the code's discipline has none.
const char* GetCategoryFileName(const std::string& classification, const std::string& code);
