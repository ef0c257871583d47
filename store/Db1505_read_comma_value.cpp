// The parameter list of a template part file: comma-led numbers that take
// the place of the dimension values while the file is read.
#include <cstring>

#include "store/db_file_internal.h"
#include "store/value_lines.h"

int32_t ReadCommaValue(int mode, const char* text) {
  if (mode == 0) CommaValueCursor = text;
  return 0;
}

int32_t ReadCommaValue(int mode, double* value) {
  if (mode != 1) return 0;
  if (!CommaValueCursor) return kStReadCommaValueNoList;
  const char* comma = std::strchr(CommaValueCursor, ',');
  if (!comma) {
    CommaValueCursor = nullptr;
    return kStReadCommaValueExhausted;
  }
  CommaValueCursor = comma + 1;
  const double number = ParseDbNumber(CommaValueCursor, false);
  if (value) *value = number;
  return 0;
}
