#pragma once
// Parametric parts: part templates whose dimensions come from 26 parameter
// values A..Z (convert/parametric_parts.cpp; the converter's operations are
// declared in convert/equipment_converter.h).
//
// Files of the parametric folder (settings folder 5):
// - "t0000000.par": line k (from 1, every line counts, empty ones too)
//   belongs to parametric number k. Its comma-separated fields after the
//   first are arithmetic expressions over the capital letters A..Z.
// - "T000%04d.tnp" (k): a store text file (store/db_file.h) whose
//   dimension values are placeholders ("R$$$") that take, in file order,
//   the values of line k's expressions.
//
// Nothing in a template or a line is evaluated except the arithmetic of the
// expressions after the letters have been replaced by numbers. UI thread
// only: the store's parameter list and parameter mode are process-wide and
// set only for the length of one template read.
#include <string>
#include <vector>

#include "convert/part_mapping.h"
#include "convert/placement_frames.h"
#include "handover/figure_props.h"

inline constexpr int kParametricLetterCount = 26;
// The expression file of the parametric folder.
inline constexpr char kParametricLineFile[] = "t0000000.par";
// Lines of the expression file that are kept (the rest is ignored).
inline constexpr size_t kMaxParametricLines = 200000;

// What a mapped conveyance part hands to the parametric conversion.
struct ConveyancePartValues {
  // Main part code, the eight part parameters and the size lists (the
  // user-part class and the debug dump read them).
  MappingFigureValues figure;
  // The part's points (p0 its origin, p1 the second one) and direction
  // points. Null: the part keeps its own axes and stays at the origin.
  const ConveyancePartAttribute* attribute = nullptr;
  int coverFlag = 0;            // 1: the part has a cover
  double coverThickness = 0.0;  // thickness of the cover
};

// Reads the expression file into `lines` (replacing them). False when the
// file cannot be opened (the lines are then empty).
bool ReadParametricLines(std::vector<std::string>* lines);

// The expression with letter A replaced by "(<A's value>)" ("%f"), then B,
// C, ... as long as the text still holds a capital letter.
std::string SubstituteParametricLetters(const std::string& expression, const double values[kParametricLetterCount]);

// The value list of a template: the name (commas taken out) followed by
// ",%.2lf" of each expression field of the line after the first; an
// expression that does not evaluate counts 0.
std::string MakeParametricValueList(const std::string& name, const std::string& line,
                                    const double values[kParametricLetterCount]);

// The user-part class of a main part code: 2 for "UTM" followed by
// "PBEN", 1 for any other "UTM" code, 3 for "PIPEUTMP", else 0.
int GetUserPartClass(const std::string& code);

// The template path of parametric number k; empty when the folder is not
// set.
std::string GetParametricTemplatePath(int parametric);
