// Reading value lines: the end-marker rule and the parsers of the tags.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/jtext.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/read_failure.h"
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

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool StartsWithNoCase(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *word) return false;
  }
  return true;
}

// The texts the C libraries write for values that are not finite: "inf",
// "infinity", "nan", "nan(...)" (any case, signed) and the older runtime's
// "1.#INF", "-1.#IND", "1.#QNAN", "1.#SNAN".
bool IsNonFiniteText(const char* text) {
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (StartsWithNoCase(p, "inf") || StartsWithNoCase(p, "nan")) return true;
  const char* hash = std::strchr(text, '#');
  return hash && (StartsWithNoCase(hash + 1, "inf") || StartsWithNoCase(hash + 1, "ind") ||
                  StartsWithNoCase(hash + 1, "qnan") || StartsWithNoCase(hash + 1, "snan"));
}

// The decimal form of a real: sign, digits, point, digits (one digit at
// least), then "e" or "E", a sign and digits, as the whole text. On the
// way its significant digits are gathered as an integer while there are at
// most 19 of them: the value is then digits x 10^scale.
struct DecimalReal {
  const char* end = nullptr;  // the text's end; null when it is not the form
  uint64_t digits = 0;
  int scale = 0;
  bool gathered = false;  // all significant digits are in `digits`
  bool negative = false;
};

// Eight digits (bytes '0'..'9', the first lowest) as their value: pairs,
// then fours, then the eight, each step in all lanes at once.
uint64_t EightDigitValue(uint64_t word) {
  word -= 0x3030303030303030u;
  word = word * 10 + (word >> 8);
  return (((word & 0x000000FF000000FFu) * (100 + (uint64_t{1000000} << 32))) +
          (((word >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t{10000} << 32)))) >>
         32;
}

constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A run of digits from p on, gathered into `digits` (which wraps beyond
// 19 digits, when it is not used); p ends on the first other byte. Wide,
// it takes up to eight digits at a time and may read eight bytes wherever
// the run goes on: only for text that is readable so far behind its end.
template <bool kWide>
[[gnu::always_inline]] inline void GatherDigits(const char*& p, uint64_t& digits) {
  if constexpr (kWide) {
    for (;;) {
      uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      // A byte is a digit when its high half is 3 before and after adding
      // 6; a carry out of a byte that is not one only spoils those behind it.
      const uint64_t others = ((word & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
                              (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u);
      const int count = others ? __builtin_ctzll(others) >> 3 : 8;
      if (count == 0) return;
      // The digits into the top bytes, zeros (leading zero digits) below.
      const uint64_t value =
          EightDigitValue(count == 8 ? word : word << (8 * (8 - count)) | 0x3030303030303030u >> (8 * count));
      digits = digits * kPowersOfTen[count] + value;
      p += count;
      if (count < 8) return;
    }
  } else {
    for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
}

// The decimal form up to the byte `end` (a zero byte for a text, a line
// feed for a line in place).
template <bool kWide = false>
DecimalReal ScanDecimalReal(const char* p, char end = '\0') {
  DecimalReal r;
  if (*p == '-' || *p == '+') r.negative = *p++ == '-';
  const char* const digitsStart = p;
  while (*p == '0') ++p;  // leading zeros are not significant
  const char* first = p;
  uint64_t digits = 0;
  GatherDigits<kWide>(p, digits);
  ptrdiff_t significant = p - first;
  bool any = p != digitsStart;
  if (*p == '.') {
    const char* const fractionStart = ++p;
    if (significant == 0) {
      while (*p == '0') ++p;
      r.scale -= static_cast<int>(p - fractionStart);
    }
    first = p;
    GatherDigits<kWide>(p, digits);
    significant += p - first;
    r.scale -= static_cast<int>(p - first);
    any = any || p != fractionStart;
  }
  if (!any) return r;
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool minus = false;
    if (*p == '-' || *p == '+') minus = *p++ == '-';
    if (!IsDigit(*p)) return r;
    int exponent = 0;
    for (; IsDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    r.scale += minus ? -exponent : exponent;
  }
  if (*p != end) return r;
  r.end = p;
  r.digits = digits;
  r.gathered = significant <= 19;
  return r;
}

// Powers of ten that are exact doubles.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The C locale, so that the point is the decimal point whatever the process
// locale says.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// DBL_MAX as "%.15g" writes it.
constexpr long double kLargestWritten = 1.79769313486232e+308L;

// The value of a scanned real when the digits and the power of ten are
// both exact doubles: one multiplication or division then rounds as strtod
// rounds the text.
bool ExactReal(const DecimalReal& decimal, double* value) {
  if (!decimal.gathered || decimal.digits > (uint64_t{1} << 53) || decimal.scale < -22 || decimal.scale > 22)
    return false;
  const double digits = static_cast<double>(decimal.digits);
  const double v = decimal.scale >= 0 ? digits * kExactPowers[decimal.scale] : digits / kExactPowers[-decimal.scale];
  *value = decimal.negative ? -v : v;
  return true;
}

DbStatus ParseRealExact(const char* text, bool clampTiny, double* value) {
  if (!text || !value) return kStReadDbValueNotANumber;
  const DecimalReal decimal = ScanDecimalReal(text);
  if (!decimal.end) return IsNonFiniteText(text) ? kStReadDbValueNotFinite : kStReadDbValueNotANumber;
  double v = 0.0;
  if (ExactReal(decimal, &v)) {
    // The common case, done.
  } else if (decimal.gathered && decimal.digits == 0) {
    v = decimal.negative ? -0.0 : 0.0;
  } else {
    // The exact conversion of the C library's strtod, without its locale;
    // it leaves what lies beyond the finite range (and values that would
    // come out zero) to strtod, whose answers decide those.
    const std::from_chars_result parsed = std::from_chars(*text == '+' ? text + 1 : text, decimal.end, v);
    if (parsed.ec != std::errc{} || parsed.ptr != decimal.end) {
      const locale_t locale = CLocale();
      v = locale ? strtod_l(text, nullptr, locale) : std::strtod(text, nullptr);
    }
  }
  if (!std::isfinite(v)) {
    const locale_t locale = CLocale();
    // The writers keep 15 digits, which round the largest double up past
    // it ("1.79769313486232e+308"): that text is the largest double.
    const long double wide = locale ? strtold_l(text, nullptr, locale) : std::strtold(text, nullptr);
    if (!(std::fabs(wide) <= kLargestWritten)) return kStReadDbValueNotFinite;
    v = wide < 0 ? -DBL_MAX : DBL_MAX;
  }
  if (clampTiny) {
    if (v > 0.0 && v < DBL_MIN)
      v = DBL_MIN;
    else if (v < 0.0 && v > -DBL_MIN)
      v = -DBL_MIN;
  }
  *value = v;
  return kDbOk;
}

// Hexadecimal digits only: the value and the count of significant digits.
bool AccumulateHexExact(const char* text, uint64_t* value, int* significant) {
  if (!text || !*text) return false;
  uint64_t v = 0;
  int count = 0;
  for (const char* p = text; *p; ++p) {
    const int d = HexDigit(*p);
    if (d < 0) return false;
    if (count > 0 || d != 0) ++count;
    if (count <= 16) v = v << 4 | static_cast<uint64_t>(d);
  }
  *value = v;
  *significant = count;
  return true;
}

}  // namespace

DbStatus ParseDbIntegerExact(const char* text, int32_t* value) {
  if (!text || !value) return kStReadDbValueNotANumber;
  const char* p = text;
  const bool minus = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!IsDigit(*p)) return kStReadDbValueNotANumber;
  int64_t v = 0;
  bool beyond = false;
  for (; IsDigit(*p); ++p) {
    if (!beyond) v = v * 10 + (*p - '0');
    if (v > int64_t{INT32_MAX} + 1) beyond = true;
  }
  if (*p != '\0') return kStReadDbValueNotANumber;
  if (minus) v = -v;
  if (beyond || v > INT32_MAX || v < INT32_MIN) return kStReadDbValueOutOfRange;
  *value = static_cast<int32_t>(v);
  return kDbOk;
}

DbStatus ParseDbRealExact(const char* text, double* value) { return ParseRealExact(text, true, value); }

DbStatus ParseDbHexExact(const char* text, int maxDigits, uint64_t* value) {
  uint64_t v = 0;
  int significant = 0;
  if (!value || !AccumulateHexExact(text, &v, &significant)) return kStReadDbValueNotANumber;
  if (significant > maxDigits || significant > 16) return kStReadDbValueOutOfRange;
  *value = v;
  return kDbOk;
}

DbStatus ParseDbIdExact(const char* text, EntityId* value) {
  uint64_t v = 0;
  if (const DbStatus s = ParseDbHexExact(text, 16, &v); s != kDbOk) return s;
  *value = ParseDbIdText(text);
  return kDbOk;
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

namespace {

// IsDbEndMarker, with the current form's test in line: it runs after every
// value line of a load, where a call into the shared test cost a tenth of
// the load's time.
int32_t EndMarker(const char* line, const DbFile* file) {
  return file->version == 2 ? CurrentFormEndMarker(line) : IsDbEndMarker(line, file);
}

}  // namespace

int NextDbValueLine(DbFile* file, char* line) {
  if (!file || !line) return 0;
  if (EndMarker(line, file) != 0) return 0;
  if (ReadDbLineHere(line, kDbLineSize, file) != 0) {
    line[0] = '\0';
    return 0;
  }
  const int32_t marker = EndMarker(line, file);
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

DbStatus ReportValueFailure(DbStatus status, const char* line) {
  std::fprintf(stderr, "%s:stat=%x line=%d buf=[%s]\n", "Db0698", static_cast<unsigned>(status),
               static_cast<int>(GetDbLineCount()), line ? line : "");
  return status;
}

// A value line whose number is refused: reported like the other value
// failures and remembered for the program to show.
DbStatus Refuse(DbStatus status, const char* line) { return FailDbValueLine(status, line); }

// The text after a tag letter and the word older files put behind it
// ("INT 12", "REAL 1.5"): the letters that follow the tag, then blanks.
const char* AfterOlderWord(const char* line) {
  const char* p = line + 1;
  while (IsUpper(*p)) ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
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
DbStatus ReadOlderValue(const DbFile* file, char* line, int32_t code, const Destination& d) {
  switch (code) {
    case kDbCodeParameter:
      return kDbOk;  // the line is consumed, the value stays as it is
    case kDbCodeI: {
      if (line[0] != 'I') return ReportValueFailure(kStReadDbValueWrongTag, line);
      int32_t value = 0;
      if (const DbStatus s = ParseDbIntegerExact(AfterOlderWord(line), &value); s != kDbOk) return Refuse(s, line);
      StoreInteger(d, static_cast<uint64_t>(static_cast<int64_t>(value)));
      return kDbOk;
    }
    case kDbCodeR: {
      if (line[0] != 'R') return ReportValueFailure(kStReadDbValueWrongTag, line);
      // "REAL 1.5" or "R1.5"; the word without a number ("RE", "REAL") has
      // always read as 0. Older files were not clamped at the small end.
      const char* number = AfterOlderWord(line);
      double value = 0.0;
      if (*number != '\0') {
        if (const DbStatus s = ParseRealExact(number, false, &value); s != kDbOk) return Refuse(s, line);
      }
      *static_cast<double*>(d.p) = value;
      return kDbOk;
    }
    case kDbCodeT:
      if (std::strncmp(line, "STRING ", 7) == 0)
        StoreText(d, line + 7);
      else if (line[0] == 'T')
        StoreText(d, line + 1);
      else
        return ReportValueFailure(kStReadDbValueWrongTag, line);
      return kDbOk;
    case kDbCodeX: {
      int32_t value = 0;
      uint32_t scanned = 0;
      if (line[0] == 'X' || line[0] == 'N') {
        uint64_t hex = 0;
        const DbStatus s = ParseDbHexExact(line + 1, line[0] == 'X' ? 8 : 16, &hex);
        if (s != kDbOk) return Refuse(s, line);
        value = static_cast<int32_t>(static_cast<uint32_t>(hex));
      } else if (ScanWordHex(line, "HEX", &scanned))
        value = static_cast<int32_t>(scanned);
      else
        return ReportValueFailure(kStReadDbValueWrongTag, line);
      StoreInteger(d, static_cast<uint32_t>(value));
      return kDbOk;
    }
    default: {  // kDbCodeN
      EntityId id = 0;
      uint32_t scanned = 0;
      if (line[0] == 'N') {
        if (const DbStatus s = ParseDbIdExact(line + 1, &id); s != kDbOk) return Refuse(s, line);
      } else if (ScanWordHex(line, "INDEX", &scanned))
        id = EntityIdFromShort(scanned);
      else
        return ReportValueFailure(kStReadDbValueWrongTag, line);
      RemapEntityId(file, 0, &id);
      StoreInteger(d, id);
      return kDbOk;
    }
  }
}

// The common R line of a current file, "R" and a real that converts
// exactly, parsed where it lies in the handle's block and taken as
// ReadDbLine and ParseDbRealExact would take it: true then. Any other line
// is left for them.
bool TakeRealLineInPlace(DbFile* file, char* line, double* value) {
  size_t available = 0;
  const char* text = DbReadAhead(file, &available);
  if (!text || available < 3 || text[0] != 'R') return false;
  const DecimalReal decimal = ScanDecimalReal<true>(text + 1, '\n');
  if (!decimal.end) return false;
  const size_t length = static_cast<size_t>(decimal.end - text);
  if (length >= available || length > 64 || !ExactReal(decimal, value)) return false;
  std::memcpy(line, text, length);
  line[length] = '\0';
  TakeDbLineBytes(file, length + 1);
  return true;
}

DbStatus ReadValue(DbFile* file, char* line, int32_t code, const Destination& d) {
  if (!file || !line || !d.p || !Fits(code, d.type) || (d.type == Dest::Text && d.size == 0))
    return ReportValueFailure(kStReadDbValueBadDestination, line);
  // Most lines of a drawing are reals.
  if (code == kDbCodeR && file->version == 2 && EndMarker(line, file) == 0 &&
      TakeRealLineInPlace(file, line, static_cast<double*>(d.p)))
    return kDbOk;
  if (!NextDbValueLine(file, line)) return kDbOk;
  if (file->version == 1) return ReadOlderValue(file, line, code, d);
  const char* rest = line + 1;
  switch (code) {
    case kDbCodeParameter: {
      // The placeholder line is consumed whatever it holds.
      double value = 0.0;
      const int32_t status = ReadCommaValue(1, &value);
      if (status != 0) return ReportValueFailure(status, line);
      *static_cast<double*>(d.p) = value;
      return kDbOk;
    }
    case kDbCodeI: {
      if (line[0] != 'I') return ReportValueFailure(kStReadDbValueWrongTag, line);
      int32_t value = 0;
      if (const DbStatus s = ParseDbIntegerExact(rest, &value); s != kDbOk) return Refuse(s, line);
      StoreInteger(d, static_cast<uint64_t>(static_cast<int64_t>(value)));
      return kDbOk;
    }
    case kDbCodeR: {
      if (line[0] != 'R') return ReportValueFailure(kStReadDbValueWrongTag, line);
      // The placeholder of a template part file read outside parameter
      // mode has always read as 0.
      double value = 0.0;
      if (!(rest[0] == '$' && rest[1] == '$' && rest[2] == '$' && rest[3] == '\0')) {
        if (const DbStatus s = ParseDbRealExact(rest, &value); s != kDbOk) return Refuse(s, line);
      }
      *static_cast<double*>(d.p) = value;
      return kDbOk;
    }
    case kDbCodeT:
      if (line[0] != 'T') return ReportValueFailure(kStReadDbValueWrongTag, line);
      StoreText(d, rest);
      return kDbOk;
    case kDbCodeX: {
      if (line[0] != 'X' && line[0] != 'N') return ReportValueFailure(kStReadDbValueWrongTag, line);
      // "X%x" holds 32 bits; an id line keeps its low 32 bits, as always.
      uint64_t value = 0;
      if (const DbStatus s = ParseDbHexExact(rest, line[0] == 'X' ? 8 : 16, &value); s != kDbOk) return Refuse(s, line);
      StoreInteger(d, static_cast<uint32_t>(value));
      return kDbOk;
    }
    default: {  // kDbCodeN
      if (line[0] != 'N') return ReportValueFailure(kStReadDbValueWrongTag, line);
      EntityId id = 0;
      if (const DbStatus s = ParseDbIdExact(rest, &id); s != kDbOk) return Refuse(s, line);
      RemapEntityId(file, 0, &id);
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

DbStatus FailDbValueLine(DbStatus status, const char* line) {
  const char* reason = "cannot be read";
  if (status == kStReadDbValueNotANumber)
    reason = "is not a number";
  else if (status == kStReadDbValueNotFinite)
    reason = "is not a finite number";
  else if (status == kStReadDbValueOutOfRange)
    reason = "does not fit its field";
  NoteDbReadFailure(reason, line ? line : "");
  return ReportValueFailure(status, line);
}
