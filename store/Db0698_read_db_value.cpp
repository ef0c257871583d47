// Reading value lines: the end-marker rule and the parsers of the tags.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "geometry/jtext.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exponents beyond this saturate the factor (to infinity or zero) anyway.
constexpr int kMaxExponentSteps = 1000;

}  // namespace

int32_t ParseDbDecimal(const char* text) {
  uint32_t value = 0;
  bool minus = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (IsDigit(*p))
      value = value * 10u + static_cast<uint32_t>(*p - '0');
    else if (*p == '-')
      minus = true;
  }
  return static_cast<int32_t>(minus ? 0u - value : value);
}

double ParseDbNumber(const char* text, bool clamp) {
  const char* p = text ? text : "";
  double value = 0.0;
  bool minus = false;
  for (; *p && *p != '.' && *p != ',' && *p != 'E' && *p != 'e'; ++p) {
    if (IsDigit(*p))
      value = value * 10.0 + (*p - '0');
    else if (*p == '-')
      minus = true;
  }
  double scale = 1.0;
  for (; *p && *p != 'e' && *p != 'E' && *p != ','; ++p) {
    if (IsDigit(*p)) {
      scale *= 10.0;
      value += (*p - '0') / scale;
    }
  }
  if (minus) value = -value;
  if (*p == 'e' || *p == 'E' || *p == '\0') {
    int exponent = 0;
    bool negative = false;
    for (; *p && *p != ','; ++p) {
      if (IsDigit(*p)) {
        if (exponent < kMaxExponentSteps) exponent = exponent * 10 + (*p - '0');
      } else if (*p == '-') {
        negative = true;
      }
    }
    if (exponent > kMaxExponentSteps) exponent = kMaxExponentSteps;
    // Zero stays zero: 0 times an overflowed factor would be NaN.
    if (exponent > 0 && value != 0.0) {
      double factor = 1.0;
      for (int i = 0; i < exponent; ++i) factor = negative ? factor / 10.0 : factor * 10.0;
      value *= factor;
    }
  }
  if (clamp) {
    if (value > DBL_MAX)
      value = DBL_MAX;
    else if (value < -DBL_MAX)
      value = -DBL_MAX;
    else if (value > 0.0 && value < DBL_MIN)
      value = DBL_MIN;
    else if (value < 0.0 && value > -DBL_MIN)
      value = -DBL_MIN;
  }
  return value;
}

EntityId ParseDbIdText(const char* text) {
  uint64_t value = 0;
  int digits = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    const int d = HexDigit(*p);
    if (d < 0) continue;
    value = value << 4 | static_cast<uint64_t>(d);
    ++digits;
  }
  // The writers give a short form exactly 8 digits and a long form 16, so
  // the count tells them apart whatever the value (a mode 0 / modeno 0 id
  // numbered 0x800000..0xffffffff is below 2^32 in its long form).
  return digits <= 8 ? EntityIdFromShort(static_cast<uint32_t>(value)) : value;
}

int NextDbValueLine(DbFile* file, char* line) {
  if (!file || !line) return 0;
  if (IsDbEndMarker(line, file) != 0) return 0;
  if (ReadDbLine(line, kDbLineSize, file) != 0) {
    line[0] = '\0';
    return 0;
  }
  const int32_t marker = IsDbEndMarker(line, file);
  if (marker == 0) return 1;
  if (marker == 2) file->nestedPending = 1;
  return 0;
}

namespace {

enum class Dest { Int32, UInt32, UInt64, Double, Text };

struct Destination {
  Dest type;
  void* p;
  size_t size;
};

bool Fits(int32_t code, Dest type) {
  switch (code) {
    case kDbCodeI:
    case kDbCodeX:
    case kDbCodeN:
      return type == Dest::Int32 || type == Dest::UInt32 || type == Dest::UInt64;
    case kDbCodeR:
    case kDbCodeParameter:
      return type == Dest::Double;
    case kDbCodeT:
      return type == Dest::Text;
    default:
      return false;
  }
}

DbStatus Report(DbStatus status, const char* line) {
  std::fprintf(stderr, "%s:stat=%x line=%d buf=[%s]\n", "Db0698", static_cast<unsigned>(status),
               static_cast<int>(GetDbLineCount()), line ? line : "");
  return status;
}

void StoreInteger(const Destination& d, uint64_t value) {
  switch (d.type) {
    case Dest::Int32:
      *static_cast<int32_t*>(d.p) = static_cast<int32_t>(static_cast<uint32_t>(value));
      break;
    case Dest::UInt32:
      *static_cast<uint32_t*>(d.p) = static_cast<uint32_t>(value);
      break;
    default:
      *static_cast<uint64_t*>(d.p) = value;
      break;
  }
}

void StoreText(const Destination& d, const char* rest) {
  // Cut to the field, never past it.
  const size_t length = EucPrefixLength(rest, std::strlen(rest), d.size - 1);
  char* text = static_cast<char*>(d.p);
  std::memmove(text, rest, length);
  text[length] = '\0';
}

// A line matching the scan pattern "<word> 0x%x": the word, blanks, "0x",
// then a hexadecimal number as the scan conversion takes it (blanks, a
// sign, another "0x"). Keeps the low 32 bits.
bool ScanWordHex(const char* line, const char* word, uint32_t* value) {
  const size_t n = std::strlen(word);
  if (std::strncmp(line, word, n) != 0) return false;
  const char* p = line + n;
  while (IsBlank(*p)) ++p;
  if (p[0] != '0' || p[1] != 'x') return false;
  p += 2;
  while (IsBlank(*p)) ++p;
  bool minus = false;
  if (*p == '-' || *p == '+') minus = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
  if (HexDigit(*p) < 0) return false;
  uint32_t v = 0;
  for (; HexDigit(*p) >= 0; ++p) v = v << 4 | static_cast<uint32_t>(HexDigit(*p));
  *value = minus ? 0u - v : v;
  return true;
}

// The value forms of generation-1 files.
DbStatus ReadOlderValue(char* line, int32_t code, const Destination& d) {
  switch (code) {
    case kDbCodeParameter:
      return kDbOk;  // the line is consumed, the value stays as it is
    case kDbCodeI:
      if (line[0] != 'I') return Report(kStReadDbValueWrongTag, line);
      StoreInteger(d, static_cast<uint64_t>(static_cast<int64_t>(ParseDbDecimal(line + 1))));
      return kDbOk;
    case kDbCodeR: {
      if (line[0] != 'R') return Report(kStReadDbValueWrongTag, line);
      // "REAL 1.5": the number starts at the sixth character.
      const char* number = line + 1;
      if (line[1] == 'E') number = line + std::min<size_t>(5, std::strlen(line));
      *static_cast<double*>(d.p) = ParseDbNumber(number, false);
      return kDbOk;
    }
    case kDbCodeT:
      if (std::strncmp(line, "STRING ", 7) == 0)
        StoreText(d, line + 7);
      else if (line[0] == 'T')
        StoreText(d, line + 1);
      else
        return Report(kStReadDbValueWrongTag, line);
      return kDbOk;
    case kDbCodeX: {
      int32_t value = 0;
      uint32_t scanned = 0;
      if (line[0] == 'X' || line[0] == 'N')
        ParseHex32(line + 1, &value);
      else if (ScanWordHex(line, "HEX", &scanned))
        value = static_cast<int32_t>(scanned);
      else
        return Report(kStReadDbValueWrongTag, line);
      StoreInteger(d, static_cast<uint32_t>(value));
      return kDbOk;
    }
    default: {  // kDbCodeN
      EntityId id = 0;
      uint32_t scanned = 0;
      if (line[0] == 'N')
        id = ParseDbIdText(line + 1);
      else if (ScanWordHex(line, "INDEX", &scanned))
        id = EntityIdFromShort(scanned);
      else
        return Report(kStReadDbValueWrongTag, line);
      RemapEntityId(0, &id);
      StoreInteger(d, id);
      return kDbOk;
    }
  }
}

DbStatus ReadValue(DbFile* file, char* line, int32_t code, const Destination& d) {
  if (!file || !line || !d.p || !Fits(code, d.type) || (d.type == Dest::Text && d.size == 0))
    return Report(kStReadDbValueBadDestination, line);
  if (!NextDbValueLine(file, line)) return kDbOk;
  if (GetDbFileVersion(file) == 1) return ReadOlderValue(line, code, d);
  const char* rest = line + 1;
  switch (code) {
    case kDbCodeParameter: {
      // The placeholder line is consumed whatever it holds.
      double value = 0.0;
      const int32_t status = ReadCommaValue(1, &value);
      if (status != 0) return Report(status, line);
      *static_cast<double*>(d.p) = value;
      return kDbOk;
    }
    case kDbCodeI:
      if (line[0] != 'I') return Report(kStReadDbValueWrongTag, line);
      StoreInteger(d, static_cast<uint64_t>(static_cast<int64_t>(ParseDbDecimal(rest))));
      return kDbOk;
    case kDbCodeR:
      if (line[0] != 'R') return Report(kStReadDbValueWrongTag, line);
      *static_cast<double*>(d.p) = ParseDbNumber(rest, true);
      return kDbOk;
    case kDbCodeT:
      if (line[0] != 'T') return Report(kStReadDbValueWrongTag, line);
      StoreText(d, rest);
      return kDbOk;
    case kDbCodeX: {
      if (line[0] != 'X' && line[0] != 'N') return Report(kStReadDbValueWrongTag, line);
      int32_t value = 0;
      ParseHex32(rest, &value);
      StoreInteger(d, static_cast<uint32_t>(value));
      return kDbOk;
    }
    default: {  // kDbCodeN
      if (line[0] != 'N') return Report(kStReadDbValueWrongTag, line);
      EntityId id = ParseDbIdText(rest);
      RemapEntityId(0, &id);
      StoreInteger(d, id);
      return kDbOk;
    }
  }
}

}  // namespace

DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, int32_t* value) {
  return ReadValue(file, line, code, {Dest::Int32, value, sizeof *value});
}
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, uint32_t* value) {
  return ReadValue(file, line, code, {Dest::UInt32, value, sizeof *value});
}
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, uint64_t* value) {
  return ReadValue(file, line, code, {Dest::UInt64, value, sizeof *value});
}
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, double* value) {
  return ReadValue(file, line, code, {Dest::Double, value, sizeof *value});
}
DbStatus ReadDbValue(DbFile* file, char* line, int32_t code, char* text, size_t size) {
  return ReadValue(file, line, code, {Dest::Text, text, size});
}
