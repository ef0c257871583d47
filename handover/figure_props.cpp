/*
 * Turns texts of "key=value" lines into property objects (figures, primitives, attributes, layers,
 * sheets, line fonts, the drawing itself) and back. ParseFieldText splits a text into an
 * OTFieldBag, a FieldReader fills typed members from it, and a FieldWriter puts them out again;
 * for primitives and attributes one KindFields list per kind serves both directions. Most objects
 * keep the bag they were read from, so that AppendUnknown can write back the keys that have no
 * member. Figures form a tree whose geometry is scaled and moved without recursion. The drawing
 * offset is process-wide state, held until the next SetOffset or ResetFigureModel.
 */
#include "handover/figure_props.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

#include "handover/pen_tables.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace {

// Neither '=' nor a blank is a key character, so the first '=' of a line ends its key and "key =1"
// is refused.
bool IsKeyChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

// Reading and writing share this test but act differently on a bad key: ParseFieldText refuses the
// whole text, FormatFieldText leaves out that one field.
bool IsValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (unsigned char c : key) {
    if (!IsKeyChar(c)) return false;
  }
  return true;
}

const char kHex[] = "0123456789ABCDEF";

// Two digits are put out even for small codes, because UnescapeFieldText reads exactly two. The
// code 0x1B gives c >> 4 = 1 and c & 0xF = 11, so "\x1B". The argument is unsigned so that bytes
// above 0x7F index the digit table correctly.
void AppendHexEscape(std::string* out, unsigned char c) {
  out->push_back('\\');
  out->push_back('x');
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0xF]);
}

// Lower-case digits are taken too, although AppendHexEscape writes upper case; -1 marks a
// character that is no hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Plain decimal digits over the whole text: a sign, a leading blank, trailing characters or a
// value above 64 bits gives false with the output untouched. UInt64 relies on that when it lets
// this function write straight into the member.
bool ParseUInt64(const std::string& value, uint64_t* out) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return false;
  uint64_t v = 0;
  const char* end = value.data() + value.size();
  auto r = std::from_chars(value.data(), end, v, 10);
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = v;
  return true;
}

// Splits on a separator; every piece kept (also empty ones).
std::vector<std::string> SplitOn(const std::string& s, char sep) {
  // The result has one piece more than there are separators: "a,,b" gives three pieces and an
  // empty text gives one empty piece. Callers for which an empty text means "no items" therefore
  // test for it before splitting.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// "a,b,c": up to `count` numbers, written over the first entries of `out`;
// an empty text is no number. More than `count`, or one that does not
// read: false and `out` untouched.
bool ParseNumberList(const std::string& v, double* out, size_t count) {
  if (v.empty()) return true;
  const std::vector<std::string> parts = SplitOn(v, ',');
  if (parts.size() > count) return false;
  // The numbers go into a temporary first, so that a bad third number does not leave the first two
  // already written.
  std::vector<double> values(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!ParseFieldNumber(parts[i], &values[i])) return false;
  }
  // Entries beyond those given keep their values: "1,2" read into four sizes replaces the first
  // two and leaves the other two at their defaults.
  for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return true;
}

// "3,5": integers in int range; empty: none.
bool ParseIntList(const std::string& v, std::vector<int>* out) {
  std::vector<int> values;
  if (!v.empty()) {
    for (const std::string& part : SplitOn(v, ',')) {
      int64_t x = 0;
      // The value is read as 64 bits and compared before the cast, so a number just outside int
      // fails instead of wrapping round.
      if (!ParseFieldInt(part, &x) || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) {
        return false;
      }
      values.push_back(static_cast<int>(x));
    }
  }
  *out = std::move(values);
  return true;
}

// Reads typed fields of a bag into members: an absent key leaves the
// member's default, a present key whose value does not parse (or lies out
// of its range) makes the whole text fail.
class FieldReader {
 public:
  // The reader holds a reference, not a copy. The bag must stay in place until the last read,
  // which is why the creating functions move it into the object at the very end.
  explicit FieldReader(const OTFieldBag& bag) : bag_(bag) {}
  bool ok() const { return ok_; }
  // For range checks a caller makes itself after a read, such as the refusal of a negative sheet
  // scale.
  void Fail() { ok_ = false; }

  // Fills members: the kind's field lists take them writable.
  static constexpr bool kWrites = false;

  // True only when the member was written. False covers both an absent key and a bad value; ok()
  // tells them apart. So a required key is tested by this result and an optional one by ok() after
  // the reads. The bounds are inclusive.
  bool Int(const char* key, int* out, int64_t lo = std::numeric_limits<int>::min(),
           int64_t hi = std::numeric_limits<int>::max()) {
    int64_t x = 0;
    if (!Read(key, [&](const std::string& v) { return ParseFieldInt(v, &x) && x >= lo && x <= hi; })) return false;
    *out = static_cast<int>(x);
    return true;
  }
  bool UInt32(const char* key, uint32_t* out) {
    uint64_t x = 0;
    if (!Read(key, [&](const std::string& v) { return ParseUInt64(v, &x) && x <= 0xFFFFFFFFull; })) return false;
    *out = static_cast<uint32_t>(x);
    return true;
  }
  bool UInt64(const char* key, uint64_t* out) {
    // No temporary is needed here or in the similar readers below, since their parse functions
    // write the output only on success.
    return Read(key, [&](const std::string& v) { return ParseUInt64(v, out); });
  }
  bool Double(const char* key, double* out) {
    return Read(key, [&](const std::string& v) { return ParseFieldNumber(v, out); });
  }
  bool Point(const char* key, FPoint* out) {
    return Read(key, [&](const std::string& v) { return ParseFieldPoint(v, out); });
  }
  bool Points(const char* key, FPointArray* out) {
    return Read(key, [&](const std::string& v) { return ParseFieldPoints(v, out); });
  }
  bool Text(const char* key, std::string* out) {
    return Read(key, [&](const std::string& v) { return UnescapeFieldText(v, out); });
  }
  // "a,b,c": at most `count` numbers; fewer leave the rest as they are.
  bool Numbers(const char* key, double* out, size_t count) {
    return Read(key, [&](const std::string& v) { return ParseNumberList(v, out, count); });
  }
  bool Ints(const char* key, std::vector<int>* out) {
    return Read(key, [&](const std::string& v) { return ParseIntList(v, out); });
  }
  // "a,b,c,d": at most `count` values 0..255; fewer leave the rest as they are.
  bool Bytes(const char* key, int* out, size_t count) {
    return Read(key, [&](const std::string& v) {
      // The whole list is checked before the first member is written, so "1,2,300" changes nothing
      // and fails the text.
      std::vector<int> list;
      if (!ParseIntList(v, &list) || list.size() > count) return false;
      for (int x : list) {
        if (x < 0 || x > 255) return false;
      }
      for (size_t i = 0; i < list.size(); ++i) out[i] = list[i];
      return true;
    });
  }
  // Every field of the key, in order, as one item of the list.
  template <typename Item>
  void List(const char* key, std::vector<Item>* out, bool (*parse)(const std::string&, Item*),
            std::string (*)(const Item&)) {
    // A key that does not occur leaves the list empty and is no failure. Items read before a bad
    // one stay in the list, which does no harm because the creating functions discard the object
    // when ok() is false. The unnamed last parameter lets the same KindFields call fit
    // FieldWriter::List.
    for (const std::string& v : bag_.FindAll(key)) {
      Item item;
      if (!parse(v, &item)) {
        ok_ = false;
        return;
      }
      out->push_back(std::move(item));
    }
  }

 private:
  // Absent: false and the member untouched; present but not parsing: the
  // whole text fails.
  template <typename Parse>
  bool Read(const char* key, Parse parse) {
    // Find gives the first field of the key, so a second field with the same key has no effect on
    // the member.
    const std::string* v = bag_.Find(key);
    if (!v) return false;
    if (!parse(*v)) {
      // Nothing sets the flag back to true, so a single ok() check after a whole series of reads
      // is enough.
      ok_ = false;
      return false;
    }
    return true;
  }

  const OTFieldBag& bag_;
  bool ok_ = true;
};

// Appends the fields of `extra` whose keys are not among `known`.
using KeyList = std::vector<const char*>;

// Keeps the order and the raw, still escaped values of the extra fields. Known keys are left out
// in each of their occurrences, because the member has already been written and its old text in
// the bag may be out of date.
void AppendUnknown(OTFieldBag* out, const OTFieldBag& extra, const KeyList& known, const KeyList& known2 = {}) {
  for (const auto& f : extra.Fields()) {
    bool isKnown = false;
    for (const char* k : known) {
      if (f.first == k) isKnown = true;
    }
    for (const char* k : known2) {
      if (f.first == k) isKnown = true;
    }
    if (!isKnown) out->Add(f.first, f.second);
  }
}

// Adds typed fields to a bag, each under its key, and keeps the keys so
// that the unread fields of a text can follow them. The range of an Int is
// a reading check only.
class FieldWriter {
 public:
  explicit FieldWriter(OTFieldBag* bag) : bag_(bag) {}
  // Valid for AppendUnknown only after the last field was written, as the list grows with each
  // call.
  const KeyList& keys() const { return keys_; }

  // Takes members read-only: the kind's field lists take them constant.
  static constexpr bool kWrites = true;

  // The two unnamed parameters stand where FieldReader::Int has its range, so that one field list
  // compiles for both classes.
  void Int(const char* key, const int* v, int64_t = 0, int64_t = 0) { Keep(key)->AddInt(key, *v); }
  // The value widens to 64 bits on the way, so 0xFFFFFFFF is written as 4294967295, the form
  // FieldReader::UInt32 accepts, and not as -1.
  void UInt32(const char* key, const uint32_t* v) { Keep(key)->AddInt(key, *v); }
  void Double(const char* key, const double* v) { Keep(key)->AddDouble(key, *v); }
  void Point(const char* key, const FPoint* v) { Keep(key)->AddPoint(key, *v); }
  void Points(const char* key, const FPointArray* v) { Keep(key)->AddPoints(key, *v); }
  void Text(const char* key, const std::string* v) { Keep(key)->AddText(key, *v); }
  // The full count is written, including entries still at their defaults, so a text with fewer
  // numbers comes back complete.
  void Numbers(const char* key, const double* v, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "," : "") + FormatFieldNumber(v[i]);
    Keep(key)->Add(key, s);
  }
  // An empty vector gives "key=" with no value, which ParseIntList reads as an empty list again.
  void Ints(const char* key, const std::vector<int>* v) {
    std::string s;
    for (size_t i = 0; i < v->size(); ++i) s += (i ? "," : "") + std::to_string((*v)[i]);
    Keep(key)->Add(key, s);
  }
  void Bytes(const char* key, const int* v, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(v[i]);
    Keep(key)->Add(key, s);
  }
  template <typename Item>
  void List(const char* key, const std::vector<Item>* items, bool (*)(const std::string&, Item*),
            std::string (*format)(const Item&)) {
    // The key is recorded even when the list is empty. Otherwise AppendUnknown would take the old
    // items in the object's bag for unknown fields and bring deleted items back.
    Keep(key);
    for (const Item& item : *items) bag_->Add(key, format(item));
  }

 private:
  // Each writer goes through here, so a field cannot be added without its key being known to
  // AppendUnknown.
  OTFieldBag* Keep(const char* key) {
    keys_.push_back(key);
    return bag_;
  }

  OTFieldBag* bag_;
  KeyList keys_;
};

// A member of T as a FieldReader fills it or a FieldWriter writes it out.
template <typename Fields, typename T>
using FieldsOf = std::conditional_t<Fields::kWrites, const T*, T*>;

// Scales about the origin, not about the figure, so a point away from the origin also moves.
void ScalePoint(FPoint* p, double f) { *p = *p * f; }
// The z coordinate moves by the height; offset.z takes no part. With offset (10, 20, 99) and
// height 5, the point (1, 2, 3) becomes (11, 22, 8).
void OffsetPoint(FPoint* p, const FPoint& offset, double height) {
  p->x += offset.x;
  p->y += offset.y;
  p->z += height;
}

// The drawing offset of the process.
FPoint g_offset;
// Together with g_offset the state that SetOffset writes and GetOffset and GetHeight read. There
// is no lock, so the two values are to be used from one thread.
double g_offsetHeight = 0.0;

}  // namespace

// ---- FPoint.

double FPoint::GetAngleXY() const {
  // The zero vector is answered apart because atan2 looks at the sign of a zero: with x = -0.0 and
  // y = 0.0 it would give 180 degrees. Other results lie in -180..180.
  if (x == 0.0 && y == 0.0) return 0.0;
  return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

namespace {
// Degrees of the direction (a, b) measured from the a axis towards b.
double PlaneAngle(double a, double b) {
  // Same zero rule as GetAngleXY: without it a negative zero could turn "no direction" into 180
  // degrees.
  if (a == 0.0 && b == 0.0) return 0.0;
  return std::atan2(b, a) * 180.0 / std::numbers::pi;
}
}  // namespace

// The letters give the order of the axes: the first is the zero direction, the second lies at 90
// degrees. The vector (1, 0, 0) has the angle 0 in XZ but 90 in ZX.
double FPoint::GetAngleXZ() const { return PlaneAngle(x, z); }
double FPoint::GetAngleYZ() const { return PlaneAngle(y, z); }
double FPoint::GetAngleZX() const { return PlaneAngle(z, x); }

// Very large coordinates overflow to infinity when squared; ToUnitVector tests for that.
double FPoint::Length() const { return std::sqrt(x * x + y * y + z * z); }

FPoint FPoint::ToUnitVector() const {
  const double len = Length();
  // A zero or non-finite length has no usable direction; a default point comes back instead of a
  // division that would give NaN.
  if (len == 0.0 || !std::isfinite(len)) return FPoint();
  return {x / len, y / len, z / len};
}

// ---- Values.

std::string FormatFieldNumber(double value) {
  char buf[64];
  // Seventeen significant digits are enough for any double to read back as the same value, at the
  // price of texts such as "0.10000000000000001" for 0.1. to_chars does not follow the locale, so
  // the decimal mark stays a point and cannot be mistaken for the list comma.
  auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, 17);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

std::string FormatFieldPoint(const FPoint& value) {
  // All three coordinates are written, even when z is 0, although ParseFieldPoint also accepts
  // "x,y".
  return FormatFieldNumber(value.x) + "," + FormatFieldNumber(value.y) + "," + FormatFieldNumber(value.z);
}

// Points are joined by ';' with none at the end, since ParseFieldPoints would read a trailing one
// as an empty, bad point. No points give an empty text.
std::string FormatFieldPoints(const FPointArray& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (i) out.push_back(';');
    out += FormatFieldPoint(value[i]);
  }
  return out;
}

std::string EscapeFieldText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Double-byte characters are copied as a pair before the backslash test. In Shift-JIS the
    // second byte may be 0x5C, the code of the backslash, and doubling it would break the
    // character.
    if (IsSjisLeadByte(c)) {
      if (i + 1 < n && IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        out.push_back(text[i]);
        out.push_back(text[i + 1]);
        ++i;
      } else {
        // A lead byte without its trail would swallow the next byte when
        // read back; written as its code.
        AppendHexEscape(&out, c);
      }
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 && c != '\t') {
      // Other control characters would make ParseFieldText refuse the whole text, so they are
      // written as codes. The tab is accepted there and stays as it is.
      AppendHexEscape(&out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The reverse of EscapeFieldText. An unknown or cut-off escape fails the text instead of being
// copied, and the output is written only when the whole value was read.
bool UnescapeFieldText(const std::string& value, std::string* out) {
  std::string r;
  r.reserve(value.size());
  const size_t n = value.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    // As in EscapeFieldText, a pair goes first so that a second byte 0x5C does not start an
    // escape. A lead byte without a valid trail is no error here; it falls through to the plain
    // copy at the end.
    if (IsSjisLeadByte(c) && i + 1 < n && IsSjisTrailByte(static_cast<unsigned char>(value[i + 1]))) {
      r.push_back(value[i]);
      r.push_back(value[i + 1]);
      ++i;
    } else if (c == '\\') {
      // A backslash as the last character has nothing to escape.
      if (i + 1 >= n) return false;
      const char e = value[i + 1];
      if (e == 'n') {
        r.push_back('\n');
        i += 1;
      } else if (e == 'r') {
        r.push_back('\r');
        i += 1;
      } else if (e == '\\') {
        r.push_back('\\');
        i += 1;
      } else if (e == 'x') {
        // Both digits must lie inside the text: i + 3 is the second digit. For "\x41" the digits 4
        // and 1 give 65, and i then moves on by 3, the loop adding the fourth step.
        if (i + 3 >= n) return false;
        const int hi = HexValue(value[i + 2]);
        const int lo = HexValue(value[i + 3]);
        if (hi < 0 || lo < 0) return false;
        r.push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
      } else {
        return false;
      }
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  *out = std::move(r);
  return true;
}

bool ParseFieldInt(const std::string& value, int64_t* out) {
  if (value.empty()) return false;
  int64_t v = 0;
  const char* end = value.data() + value.size();
  auto r = std::from_chars(value.data(), end, v, 10);
  // Comparing r.ptr with the end refuses trailing characters such as "12 " or "12a"; r.ec catches
  // a missing number and a value beyond 64 bits. from_chars takes a minus sign but no plus sign or
  // leading blank.
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = v;
  return true;
}

bool ParseFieldNumber(const std::string& value, double* out) {
  if (value.empty()) return false;
  double v = 0.0;
  const char* end = value.data() + value.size();
  auto r = std::from_chars(value.data(), end, v, std::chars_format::general);
  // from_chars also reads "inf" and "nan", so the finite test keeps such values out of coordinates
  // and sizes. "1e999" already fails through r.ec as out of range.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseFieldPoint(const std::string& value, FPoint* out) {
  // At most "x,y,z": never split more than needed.
  size_t commas = 0;
  for (char c : value) {
    if (c == ',') ++commas;
  }
  // Two or three coordinates, nothing else: "1,2" leaves z at its default, while "1" and "1,2,3,4"
  // are refused.
  if (commas < 1 || commas > 2) return false;
  const std::vector<std::string> parts = SplitOn(value, ',');
  FPoint p;
  if (!ParseFieldNumber(parts[0], &p.x) || !ParseFieldNumber(parts[1], &p.y)) return false;
  if (parts.size() == 3 && !ParseFieldNumber(parts[2], &p.z)) return false;
  *out = p;
  return true;
}

bool ParseFieldPoints(const std::string& value, FPointArray* out) {
  FPointArray points;
  if (!value.empty()) {
    // Every point takes at least three bytes ("x,y") and a separator, so
    // the list never grows beyond what the text holds.
    size_t start = 0;
    // Runs once more than there are ';', so the piece after the last separator is parsed as well.
    // A text ending in ';' therefore fails on an empty point.
    for (;;) {
      const size_t p = value.find(';', start);
      const std::string piece = value.substr(start, p == std::string::npos ? std::string::npos : p - start);
      FPoint pt;
      if (!ParseFieldPoint(piece, &pt)) return false;
      points.push_back(pt);
      if (p == std::string::npos) break;
      start = p + 1;
    }
  }
  *out = std::move(points);
  return true;
}

// ---- Field bag.

void OTFieldBag::Add(const std::string& key, const std::string& value) { fields_.emplace_back(key, value); }
// Built on Add, which appends without looking for the key: adding a key twice gives two fields. A
// caller that wants to replace a value calls Remove first.
void OTFieldBag::AddInt(const std::string& key, int64_t value) { Add(key, std::to_string(value)); }
void OTFieldBag::AddDouble(const std::string& key, double value) { Add(key, FormatFieldNumber(value)); }
void OTFieldBag::AddPoint(const std::string& key, const FPoint& value) { Add(key, FormatFieldPoint(value)); }
void OTFieldBag::AddPoints(const std::string& key, const FPointArray& value) { Add(key, FormatFieldPoints(value)); }
// The one adder that escapes. A free text given to plain Add would have its backslashes read as
// escapes later by GetText.
void OTFieldBag::AddText(const std::string& key, const std::string& text) { Add(key, EscapeFieldText(text)); }

// Removes each field with the key, not just the first, and keeps the others in order. Pointers
// from Find are no longer valid afterwards.
void OTFieldBag::Remove(const char* key) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& f : fields_) {
    if (f.first != key) kept.push_back(std::move(f));
  }
  fields_ = std::move(kept);
}

bool OTFieldBag::Has(const char* key) const { return Find(key) != nullptr; }

// The first field of a repeated key wins. The pointer refers into the bag and may dangle after the
// next Add or Remove.
const std::string* OTFieldBag::Find(const char* key) const {
  for (const auto& f : fields_) {
    if (f.first == key) return &f.second;
  }
  return nullptr;
}

std::vector<std::string> OTFieldBag::FindAll(const char* key) const {
  std::vector<std::string> out;
  for (const auto& f : fields_) {
    if (f.first == key) out.push_back(f.second);
  }
  return out;
}

// False stands for an absent key as well as for a value that does not read; Has tells the two
// apart. The same holds for the getters below.
bool OTFieldBag::GetInt(const char* key, int64_t* out) const {
  const std::string* v = Find(key);
  return v && ParseFieldInt(*v, out);
}
bool OTFieldBag::GetDouble(const char* key, double* out) const {
  const std::string* v = Find(key);
  return v && ParseFieldNumber(*v, out);
}
bool OTFieldBag::GetPoint(const char* key, FPoint* out) const {
  const std::string* v = Find(key);
  return v && ParseFieldPoint(*v, out);
}
bool OTFieldBag::GetPoints(const char* key, FPointArray* out) const {
  const std::string* v = Find(key);
  return v && ParseFieldPoints(*v, out);
}
bool OTFieldBag::GetText(const char* key, std::string* out) const {
  const std::string* v = Find(key);
  return v && UnescapeFieldText(*v, out);
}

// Values are stored still escaped; the typed readers decode them. Repeated keys are kept, as lists
// depend on them. An empty text is valid and gives an empty bag. On failure the caller's bag is
// emptied, not left with its earlier fields.
bool ParseFieldText(const std::string& text, OTFieldBag* bag) {
  OTFieldBag parsed;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = n;
    size_t lineEnd = end;
    // Accepts CR LF line ends by dropping one carriage return; a further one counts as a control
    // character and fails the text.
    if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
    const std::string line = text.substr(start, lineEnd - start);
    start = end + 1;
    if (line.empty()) continue;
    for (unsigned char c : line) {
      // Also refuses zero bytes. Testing single bytes is sound for Shift-JIS, because the second
      // byte of a pair is never below 0x40.
      if (c < 0x20 && c != '\t') {
        bag->Clear();
        return false;
      }
    }
    // '=' is 0x3D and so cannot be the second byte of a Shift-JIS pair. Just the first one
    // separates: "a=b=c" gives the key "a" and the value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      bag->Clear();
      return false;
    }
    std::string key = line.substr(0, eq);
    if (!IsValidKey(key)) {
      bag->Clear();
      return false;
    }
    parsed.Add(key, line.substr(eq + 1));
  }
  *bag = std::move(parsed);
  return true;
}

std::string FormatFieldText(const OTFieldBag& bag) {
  std::string out;
  for (const auto& f : bag.Fields()) {
    // One bad key would make ParseFieldText refuse the complete text, so the field is dropped to
    // keep the rest readable.
    if (!IsValidKey(f.first)) continue;
    out += f.first;
    out.push_back('=');
    // Catches raw control characters that came in through plain Add; a line feed would otherwise
    // split the field in two. Backslashes are not touched, since the values are already in escaped
    // form and would grow with each write.
    for (unsigned char c : f.second) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 && c != '\t') {
        AppendHexEscape(&out, c);
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    out.push_back('\n');
  }
  return out;
}

// ---- Primitives.

OTPrimitiveProperty::~OTPrimitiveProperty() = default;

void OTPrimPointProperty::SetElevation(double z) { position.z = z; }
void OTPrimPointProperty::Scale(double f) { ScalePoint(&position, f); }
void OTPrimPointProperty::Offset(const FPoint& o, double h) { OffsetPoint(&position, o, h); }

// SetElevation puts the points at an absolute z, whereas Offset adds its height to the z they
// have.
void OTPrimLineProperty::SetElevation(double z) { start.z = end.z = z; }
void OTPrimLineProperty::Scale(double f) {
  ScalePoint(&start, f);
  ScalePoint(&end, f);
}
void OTPrimLineProperty::Offset(const FPoint& o, double h) {
  OffsetPoint(&start, o, h);
  OffsetPoint(&end, o, h);
}

void OTPrimPolylineProperty::SetElevation(double z) {
  for (FPoint& p : points) p.z = z;
}
void OTPrimPolylineProperty::Scale(double f) {
  for (FPoint& p : points) ScalePoint(&p, f);
}
void OTPrimPolylineProperty::Offset(const FPoint& o, double h) {
  for (FPoint& p : points) OffsetPoint(&p, o, h);
}

void OTPrimCircleProperty::SetElevation(double z) { center.z = z; }
// The radius is a length and scales with the centre, while Offset below moves the centre alone.
void OTPrimCircleProperty::Scale(double f) {
  ScalePoint(&center, f);
  radius *= f;
}
void OTPrimCircleProperty::Offset(const FPoint& o, double h) { OffsetPoint(&center, o, h); }

void OTPrimArcProperty::SetElevation(double z) { start.z = end.z = center.z = z; }
void OTPrimArcProperty::Scale(double f) {
  ScalePoint(&start, f);
  ScalePoint(&end, f);
  ScalePoint(&center, f);
  radius *= f;
}
void OTPrimArcProperty::Offset(const FPoint& o, double h) {
  OffsetPoint(&start, o, h);
  OffsetPoint(&end, o, h);
  OffsetPoint(&center, o, h);
}

void OTPrimEllipseProperty::SetElevation(double z) { center.z = z; }
// The rotation stays as it is, because scaling both axes by the same factor does not change
// angles.
void OTPrimEllipseProperty::Scale(double f) {
  ScalePoint(&center, f);
  axisA *= f;
  axisB *= f;
}
void OTPrimEllipseProperty::Offset(const FPoint& o, double h) { OffsetPoint(&center, o, h); }

void OTPrimEllipticArcProperty::SetElevation(double z) { start.z = end.z = center.z = z; }
void OTPrimEllipticArcProperty::Scale(double f) {
  ScalePoint(&start, f);
  ScalePoint(&end, f);
  ScalePoint(&center, f);
  axisA *= f;
  axisB *= f;
}
void OTPrimEllipticArcProperty::Offset(const FPoint& o, double h) {
  OffsetPoint(&start, o, h);
  OffsetPoint(&end, o, h);
  OffsetPoint(&center, o, h);
}

void OTPrimTextProperty::SetElevation(double z) {
  for (FPoint& p : corners) p.z = z;
}
// The four lengths must follow the corners, or the letters would no longer fit their frame. Slant
// and the vertical flag are not scaled.
void OTPrimTextProperty::Scale(double f) {
  for (FPoint& p : corners) ScalePoint(&p, f);
  height *= f;
  width *= f;
  spacing *= f;
  lineSpacing *= f;
}
void OTPrimTextProperty::Offset(const FPoint& o, double h) {
  for (FPoint& p : corners) OffsetPoint(&p, o, h);
}

namespace {

// The fields of each primitive kind in the order they are written; the
// same lists read them back.
template <typename F>
void PrimitiveFields(F& f, FieldsOf<F, OTPrimitiveProperty> p) {
  // The keys are part of the stored texts: renaming one makes older texts lose that member to its
  // default. The address of a member is a constant pointer when writing and a writable one when
  // reading, through FieldsOf.
  f.UInt32("color", &p->color);
  f.Int("layer", &p->layer);
  f.Int("lineFont", &p->lineFont);
  f.Int("group", &p->groupNumber);
  f.Double("penWidth", &p->penWidth);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimPointProperty> p) {
  f.Point("p", &p->position);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimLineProperty> p) {
  f.Point("start", &p->start);
  f.Point("end", &p->end);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimPolylineProperty> p) {
  f.Points("points", &p->points);
  f.Int("close", &p->closeFlag);
  f.Int("fill", &p->fillIndicator);
  f.Int("pattern", &p->patternIndicator);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimCircleProperty> p) {
  f.Point("center", &p->center);
  f.Double("radius", &p->radius);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimArcProperty> p) {
  f.Point("start", &p->start);
  f.Point("end", &p->end);
  f.Point("center", &p->center);
  f.Double("radius", &p->radius);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimEllipseProperty> p) {
  f.Point("center", &p->center);
  f.Double("a", &p->axisA);
  f.Double("b", &p->axisB);
  f.Double("rotation", &p->rotation);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimEllipticArcProperty> p) {
  f.Point("start", &p->start);
  f.Point("end", &p->end);
  f.Point("center", &p->center);
  f.Double("a", &p->axisA);
  f.Double("b", &p->axisB);
  f.Double("rotation", &p->rotation);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTPrimTextProperty> p) {
  // The four corners go under separate keys, so a text may leave some out; each missing one keeps
  // its default.
  f.Point("p1", &p->corners[0]);
  f.Point("p2", &p->corners[1]);
  f.Point("p3", &p->corners[2]);
  f.Point("p4", &p->corners[3]);
  f.Text("text", &p->text);
  f.Text("font", &p->fontName);
  f.Double("height", &p->height);
  f.Double("width", &p->width);
  f.Double("spacing", &p->spacing);
  f.Double("lineSpacing", &p->lineSpacing);
  f.Double("slant", &p->slant);
  f.Int("vertical", &p->vertical);
}

// A new property of type T with its kind's fields read.
template <typename T>
std::unique_ptr<T> ReadKind(FieldReader& r) {
  // Gives an object even when a field was bad. The caller must look at r.ok() before using it.
  auto p = std::make_unique<T>();
  KindFields(r, p.get());
  return p;
}
template <typename T, typename Base>
void WriteKind(FieldWriter& w, const Base& property) {
  // The cast is unchecked and also picks the KindFields overload. The caller's switch on `kind`
  // must therefore agree with the real type of the object.
  KindFields(w, static_cast<const T*>(&property));
}

}  // namespace

std::unique_ptr<OTPrimitiveProperty> otCreatePrimitiveProperty(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return nullptr;
  FieldReader r(bag);
  int kind = 0;
  // The kind is required, and one outside kPrimPoint..kPrimText fails here; the switch below can
  // thus treat its default branch as the text primitive.
  if (!r.Int("kind", &kind, kPrimPoint, kPrimText)) return nullptr;

  std::unique_ptr<OTPrimitiveProperty> prim;
  switch (kind) {
    case kPrimPoint:
      prim = ReadKind<OTPrimPointProperty>(r);
      break;
    case kPrimLine:
      prim = ReadKind<OTPrimLineProperty>(r);
      break;
    case kPrimPolyline:
      prim = ReadKind<OTPrimPolylineProperty>(r);
      break;
    case kPrimCircle:
      prim = ReadKind<OTPrimCircleProperty>(r);
      break;
    case kPrimArc:
      prim = ReadKind<OTPrimArcProperty>(r);
      break;
    case kPrimEllipse:
      prim = ReadKind<OTPrimEllipseProperty>(r);
      break;
    case kPrimEllipticArc:
      prim = ReadKind<OTPrimEllipticArcProperty>(r);
      break;
    default:
      prim = ReadKind<OTPrimTextProperty>(r);
      break;
  }
  // The common fields are read after those of the kind. The order does not matter for reading,
  // since fields are looked up by key.
  PrimitiveFields(r, prim.get());
  if (!r.ok()) return nullptr;
  // Only now may the bag be moved away, because the reader has looked into it up to this point.
  prim->fields = std::move(bag);
  return prim;
}

std::string FormatPrimitiveText(const OTPrimitiveProperty& primitive) {
  OTFieldBag b;
  // Written to the bag directly and not through the FieldWriter, so its key is missing from
  // w.keys() and has to be named in the AppendUnknown call below.
  b.AddInt("kind", primitive.kind);
  FieldWriter w(&b);
  PrimitiveFields(w, &primitive);
  switch (primitive.kind) {
    case kPrimPoint:
      WriteKind<OTPrimPointProperty>(w, primitive);
      break;
    case kPrimLine:
      WriteKind<OTPrimLineProperty>(w, primitive);
      break;
    case kPrimPolyline:
      WriteKind<OTPrimPolylineProperty>(w, primitive);
      break;
    case kPrimCircle:
      WriteKind<OTPrimCircleProperty>(w, primitive);
      break;
    case kPrimArc:
      WriteKind<OTPrimArcProperty>(w, primitive);
      break;
    case kPrimEllipse:
      WriteKind<OTPrimEllipseProperty>(w, primitive);
      break;
    case kPrimEllipticArc:
      WriteKind<OTPrimEllipticArcProperty>(w, primitive);
      break;
    case kPrimText:
      WriteKind<OTPrimTextProperty>(w, primitive);
      break;
    default:
      break;
  }
  // Members win over the bag: a changed colour is written from the member, and the old "color"
  // field in `fields` is skipped as known.
  AppendUnknown(&b, primitive.fields, {"kind"}, w.keys());
  return FormatFieldText(b);
}

// ---- Attributes.

OTAttributeProperty::~OTAttributeProperty() = default;
// An attribute kind without sizes or points of its own inherits these empty versions and is left
// alone when its figure is scaled or moved.
void OTAttributeProperty::Scale(double) {}
void OTAttributeProperty::ScalePoints(double) {}
void OTAttributeProperty::Offset(const FPoint&, double) {}

// Changes the mark's sizes only. Scaling a whole figure goes through ScalePoints, so the mark then
// keeps its size while its place moves.
void OTEndMarkAttribute::Scale(double f) {
  size *= f;
  secondSize *= f;
  circleSize *= f;
}
void OTEndMarkAttribute::ScalePoints(double f) {
  ScalePoint(&location, f);
  ScalePoint(&direction, f);
}
// The direction is moved along with the location, so it is kept as a second point. The difference
// between the two, and with it the angle, stays the same.
void OTEndMarkAttribute::Offset(const FPoint& o, double h) {
  OffsetPoint(&location, o, h);
  OffsetPoint(&direction, o, h);
}

void OTTextFrameAttribute::Scale(double f) {
  size1 *= f;
  size2 *= f;
}

// The box offset belongs to the sizes: it scales here, but neither ScalePoints nor Offset changes
// it, as it is no position in the drawing.
void EquipmentAttribute::Scale(double f) {
  length *= f;
  width *= f;
  height *= f;
  boxExtension *= f;
  ScalePoint(&boxOffset, f);
}
void EquipmentAttribute::ScalePoints(double f) {
  // Each position the attribute holds must be listed here and in Offset below; one left out would
  // stay behind when the figure is scaled or moved.
  for (auto& p : frame) ScalePoint(&p, f);
  for (auto& c : connections) {
    ScalePoint(&c.position, f);
    ScalePoint(&c.endPosition, f);
  }
  for (auto& o : outlines) {
    for (auto& p : o.points) ScalePoint(&p, f);
  }
}
void EquipmentAttribute::Offset(const FPoint& o, double h) {
  for (auto& p : frame) OffsetPoint(&p, o, h);
  for (auto& c : connections) {
    OffsetPoint(&c.position, o, h);
    OffsetPoint(&c.endPosition, o, h);
  }
  for (auto& ol : outlines) {
    for (auto& p : ol.points) OffsetPoint(&p, o, h);
  }
}

namespace {

// Rewrites each point list of the bag through `move`; a list that does not
// read is left as it is (the converter then refuses the attribute).
template <class Move>
void MoveBagPointLists(OTFieldBag* bag, Move move) {
  for (const char* key : {"points", "directions"}) {
    FPointArray points;
    // An absent list ends up here too, so nothing is added for a part that never had one.
    if (!bag->GetPoints(key, &points)) continue;
    for (auto& p : points) move(&p);
    // The old field has to go first, as Find would otherwise still give the unmoved list. The
    // rewritten one lands at the end of the bag, which is harmless to look-ups by key.
    bag->Remove(key);
    bag->AddPoints(key, points);
  }
}

}  // namespace

void ConveyancePartProperty::ScalePoints(double f) {
  // This kind has no typed point members. Its geometry lives in the bag, and changing it there is
  // what makes FormatAttributeText write the new points.
  MoveBagPointLists(&fields, [f](FPoint* p) { ScalePoint(p, f); });
}
void ConveyancePartProperty::Offset(const FPoint& o, double h) {
  MoveBagPointLists(&fields, [&o, h](FPoint* p) { OffsetPoint(p, o, h); });
}

void RoundBodyAttribute::Scale(double f) {
  diameter *= f;
  height *= f;
}

// Unlike the equipment attribute, the member's sizes scale together with its points, so a figure
// scale changes them as well. Kinds, flags and the arc mask are left alone.
void ArchMemberAttribute::ScalePoints(double f) {
  for (auto& p : outline) ScalePoint(&p, f);
  for (auto& p : referencePoints) ScalePoint(&p, f);
  for (double& v : sectionSizes) v *= f;
  for (double& v : haunchValues) v *= f;
  for (double& v : boxSizes) v *= f;
  roundSize *= f;
  trapezoidWidth *= f;
  for (double& v : beamValues) v *= f;
  for (double& v : arcValues) v *= f;
  slabThickness *= f;
  for (double& v : openingSizes) v *= f;
}
void ArchMemberAttribute::Offset(const FPoint& o, double h) {
  for (auto& p : outline) OffsetPoint(&p, o, h);
  for (auto& p : referencePoints) OffsetPoint(&p, o, h);
}

void ArchGroupAttribute::ScalePoints(double f) {
  for (auto& r : records) {
    // The pen width of a record follows the scale like a length; Offset below changes the points
    // only.
    r.lineWidth *= f;
    for (auto& p : r.points) ScalePoint(&p, f);
  }
}
void ArchGroupAttribute::Offset(const FPoint& o, double h) {
  for (auto& r : records) {
    for (auto& p : r.points) OffsetPoint(&p, o, h);
  }
}

namespace {

// A whole drawing length scaled with its figure.
void ScaleLength(int* v, double f) { *v = static_cast<int>(std::lround(*v * f)); }

}  // namespace

void ElecEquipmentAttribute::ScalePoints(double f) {
  for (auto& p : points) ScalePoint(&p, f);
  // Whole numbers are rounded on each scaling, halves away from zero, so repeated scaling can
  // drift: 5 by 0.5 gives 2.5, stored as 3, and a following factor of 2 gives 6.
  ScaleLength(&width, f);
  ScaleLength(&depth, f);
  ScaleLength(&height, f);
}
void ElecEquipmentAttribute::Offset(const FPoint& o, double h) {
  for (auto& p : points) OffsetPoint(&p, o, h);
}

void CableWayAttribute::ScalePoints(double f) {
  for (auto& p : points) ScalePoint(&p, f);
  // Just the lengths of the cable way are in this list. The rung count, the kinds and the form
  // keep their values.
  for (int* v : {&width, &height, &bendRadius, &endLength, &sideWidth, &rungWidth, &rungPitch, &rungHeight}) {
    ScaleLength(v, f);
  }
}
void CableWayAttribute::Offset(const FPoint& o, double h) {
  for (auto& p : points) OffsetPoint(&p, o, h);
}

void ElecLevelAttribute::ScalePoints(double f) { level *= f; }
// The level is a height, so the horizontal offset has no meaning for it.
void ElecLevelAttribute::Offset(const FPoint& /*o*/, double h) { level += h; }

namespace {

bool ParseIntRange(const std::string& v, int64_t lo, int64_t hi, int* out) {
  int64_t x = 0;
  // Both bounds are inclusive and must themselves fit in an int, since the cast below relies on
  // them.
  if (!ParseFieldInt(v, &x) || x < lo || x > hi) return false;
  *out = static_cast<int>(x);
  return true;
}
bool ParseInt32(const std::string& v, int* out) {
  return ParseIntRange(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), out);
}

// "x,y,z;class;subClass;first;end;second;element", then optionally
// ";x2,y2,z2;spec;s1,s2,s3,s4,s5;v1,v2,v3" (all four parts or none).
bool ParseConnection(const std::string& value, EquipmentConnection* out) {
  const std::vector<std::string> parts = SplitOn(value, ';');
  // Seven parts describe a connection alone, eleven one with a run. Another number is refused, so
  // a half-written run cannot pass as a plain connection.
  if (parts.size() != 7 && parts.size() != 11) return false;
  EquipmentConnection c;
  if (!ParseFieldPoint(parts[0], &c.position) || !ParseInt32(parts[1], &c.connectionClass) ||
      !ParseInt32(parts[2], &c.subClass) || !ParseFieldNumber(parts[3], &c.firstValue) ||
      !ParseInt32(parts[4], &c.endFlag) || !ParseFieldNumber(parts[5], &c.secondValue) ||
      !ParseUInt64(parts[6], &c.connectedElement)) {
    return false;
  }
  if (parts.size() == 11) {
    const std::vector<std::string> sizes = SplitOn(parts[9], ',');
    const std::vector<std::string> values = SplitOn(parts[10], ',');
    // The counts are checked before the loops below index the pieces.
    if (!ParseFieldPoint(parts[7], &c.endPosition) || !ParseInt32(parts[8], &c.specNumber) || sizes.size() != 5 ||
        values.size() != 3) {
      return false;
    }
    for (size_t i = 0; i < 5; ++i) {
      if (!ParseFieldNumber(sizes[i], &c.sizes[i])) return false;
    }
    for (size_t i = 0; i < 3; ++i) {
      int v = 0;
      if (!ParseInt32(values[i], &v)) return false;
      c.values[i] = v;
    }
    // Set only for the long form. FormatConnection looks at this flag to write the same number of
    // parts back.
    c.hasRun = true;
  }
  *out = c;
  return true;
}
std::string FormatConnection(const EquipmentConnection& c) {
  std::string s = FormatFieldPoint(c.position) + ";" + std::to_string(c.connectionClass) + ";" +
                  std::to_string(c.subClass) + ";" + FormatFieldNumber(c.firstValue) + ";" + std::to_string(c.endFlag) +
                  ";" + FormatFieldNumber(c.secondValue) + ";" + std::to_string(c.connectedElement);
  if (c.hasRun) {
    s += ";" + FormatFieldPoint(c.endPosition) + ";" + std::to_string(c.specNumber) + ";";
    for (int i = 0; i < 5; ++i) s += (i ? "," : "") + FormatFieldNumber(c.sizes[i]);
    s += ";";
    for (int i = 0; i < 3; ++i) s += (i ? "," : "") + std::to_string(c.values[i]);
  }
  return s;
}

// "flag;x,y,z;x,y,z;..."
bool ParseOutline(const std::string& value, EquipmentOutline* out) {
  const size_t sep = value.find(';');
  EquipmentOutline o;
  // Without a ';' the position is npos and substr gives the whole text, so "3" is a flag with no
  // points. "3;" reads the same way, as an empty point list is valid.
  if (!ParseInt32(value.substr(0, sep), &o.flag)) return false;
  if (sep != std::string::npos && !ParseFieldPoints(value.substr(sep + 1), &o.points)) return false;
  *out = std::move(o);
  return true;
}
std::string FormatOutline(const EquipmentOutline& o) {
  std::string s = std::to_string(o.flag);
  // The separator is written only with points, so an outline without any becomes the bare flag.
  if (!o.points.empty()) s += ";" + FormatFieldPoints(o.points);
  return s;
}

// "x,y,z,e0,e1,e2,flag;..." with exactly three vertices.
bool ParseTriangle(const std::string& value, StandardPartTriangle* out) {
  const std::vector<std::string> vertices = SplitOn(value, ';');
  if (vertices.size() != 3) return false;
  StandardPartTriangle t;
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> n = SplitOn(vertices[i], ',');
    // Seven numbers per vertex: three coordinates, three extras and the flag 0..255. The count is
    // fixed, so no vertex can borrow values from its neighbour.
    if (n.size() != 7) return false;
    StandardPartVertex& v = t.v[i];
    if (!ParseFieldNumber(n[0], &v.position.x) || !ParseFieldNumber(n[1], &v.position.y) ||
        !ParseFieldNumber(n[2], &v.position.z) || !ParseFieldNumber(n[3], &v.extra[0]) ||
        !ParseFieldNumber(n[4], &v.extra[1]) || !ParseFieldNumber(n[5], &v.extra[2]) ||
        !ParseIntRange(n[6], 0, 255, &v.flag)) {
      return false;
    }
  }
  *out = t;
  return true;
}
std::string FormatTriangle(const StandardPartTriangle& t) {
  std::string s;
  for (int i = 0; i < 3; ++i) {
    const StandardPartVertex& v = t.v[i];
    if (i) s += ";";
    s += FormatFieldNumber(v.position.x) + "," + FormatFieldNumber(v.position.y) + "," +
         FormatFieldNumber(v.position.z) + "," + FormatFieldNumber(v.extra[0]) + "," + FormatFieldNumber(v.extra[1]) +
         "," + FormatFieldNumber(v.extra[2]) + "," + std::to_string(v.flag);
  }
  return s;
}

// "lineWidth;layer;lineColor;lineFont;fillColor;hasFill;x,y,z;...".
bool ParseArchRecord(const std::string& value, ArchGroupRecord* out) {
  const std::vector<std::string> parts = SplitOn(value, ';');
  // The first six parts are required; any number of points may follow, also none. A ';' at the end
  // gives an empty seventh part and fails as a bad point.
  if (parts.size() < 6) return false;
  ArchGroupRecord r;
  uint64_t layer = 0, lineColor = 0, fillColor = 0;
  // The 32-bit values are read as 64 bits and compared with 0xFFFFFFFF before the casts below, so
  // a larger number is refused and not cut off.
  if (!ParseFieldNumber(parts[0], &r.lineWidth) || !ParseUInt64(parts[1], &layer) || layer > 0xFFFFFFFFull ||
      !ParseUInt64(parts[2], &lineColor) || lineColor > 0xFFFFFFFFull ||
      !ParseIntRange(parts[3], 0, 65535, &r.lineFont) || !ParseUInt64(parts[4], &fillColor) ||
      fillColor > 0xFFFFFFFFull || !ParseIntRange(parts[5], 0, 255, &r.hasFill)) {
    return false;
  }
  r.layer = static_cast<uint32_t>(layer);
  r.lineColor = static_cast<uint32_t>(lineColor);
  r.fillColor = static_cast<uint32_t>(fillColor);
  for (size_t i = 6; i < parts.size(); ++i) {
    FPoint p;
    if (!ParseFieldPoint(parts[i], &p)) return false;
    r.points.push_back(p);
  }
  *out = std::move(r);
  return true;
}
std::string FormatArchRecord(const ArchGroupRecord& r) {
  std::string s = FormatFieldNumber(r.lineWidth) + ";" + std::to_string(r.layer) + ";" + std::to_string(r.lineColor) +
                  ";" + std::to_string(r.lineFont) + ";" + std::to_string(r.fillColor) + ";" +
                  std::to_string(r.hasFill);
  for (const FPoint& p : r.points) s += ";" + FormatFieldPoints(FPointArray{p});
  return s;
}

// The fields of each attribute kind in the order they are written.
template <typename F>
void KindFields(F& f, FieldsOf<F, OTEndMarkAttribute> a) {
  f.Point("p", &a->location);
  f.Point("q", &a->direction);
  // The range holds when reading: a code outside 0..63 refuses the whole attribute.
  f.Int("code", &a->code, 0, 63);
  f.Double("size", &a->size);
  f.Double("angle", &a->angle);
  f.Double("size2", &a->secondSize);
  f.Double("circle", &a->circleSize);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTTextFrameAttribute> a) {
  f.Int("shape", &a->shape);
  f.Double("size1", &a->size1);
  f.Double("size2", &a->size2);
  f.UInt32("color", &a->color);
  f.Int("layer", &a->layer);
  f.Int("lineFont", &a->lineFont);
  f.Double("penWidth", &a->penWidth);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, OTColorAttribute> a) {
  f.UInt32("color", &a->color);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, EquipmentAttribute> a) {
  f.Int("group", &a->groupFlag);
  f.Double("boxExtension", &a->boxExtension);
  f.Double("length", &a->length);
  f.Double("width", &a->width);
  f.Double("height", &a->height);
  f.Point("boxOffset", &a->boxOffset);
  f.UInt32("color", &a->color);
  f.Int("fill", &a->fillMode);
  f.Text("code", &a->code);
  f.Text("name", &a->name);
  f.Text("classification", &a->classification);
  f.Text("altName1", &a->altName1);
  f.Text("altName2", &a->altName2);
  f.Points("frame", &a->frame);
  // A list is stored as repeated fields of one key, one per item, so the order of these fields in
  // the text is the order of the items.
  f.List("connection", &a->connections, ParseConnection, FormatConnection);
  f.List("outline", &a->outlines, ParseOutline, FormatOutline);
  f.Text("normalizedCode", &a->normalizedCode);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, StandardPartAttribute> a) {
  f.List("triangle", &a->triangles, ParseTriangle, FormatTriangle);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, RoundBodyAttribute> a) {
  f.Double("diameter", &a->diameter);
  f.Double("height", &a->height);
}

template <typename F>
void KindFields(F& f, FieldsOf<F, ArchMemberAttribute> a) {
  f.Points("outline", &a->outline);
  f.Points("referencePoints", &a->referencePoints);
  f.Text("memberText", &a->text);
  // The count must not exceed the length of the member array, since reader and writer both get a
  // bare pointer and trust the number. The same goes for the other Numbers and Bytes calls.
  f.Numbers("sectionSizes", a->sectionSizes, 4);
  f.Int("haunchKind", &a->haunchKind, 0, 65535);
  f.Numbers("haunchValues", a->haunchValues, 7);
  f.Int("arcMask", &a->arcMask);
  f.Int("levelFlag", &a->levelFlag, 0, 255);
  f.Int("fittingKind", &a->fittingKind, 0, 255);
  f.Int("fittingFlags", &a->fittingFlags, 0, 65535);
  f.Numbers("boxSizes", a->boxSizes, 3);
  f.Double("roundSize", &a->roundSize);
  f.Double("trapezoidWidth", &a->trapezoidWidth);
  f.Numbers("beamValues", a->beamValues, 2);
  f.Numbers("arcValues", a->arcValues, 3);
  f.Double("slabThickness", &a->slabThickness);
  f.Numbers("openingSizes", a->openingSizes, 3);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, ArchGroupAttribute> a) {
  f.List("record", &a->records, ParseArchRecord, FormatArchRecord);
  f.Ints("pieceBreaks", &a->pieceBreaks);
  f.Text("category", &a->category);
}

template <typename F>
void KindFields(F& f, FieldsOf<F, ElecEquipmentAttribute> a) {
  f.Int("equipmentKind", &a->equipmentKind);
  f.UInt32("lineColor", &a->lineColor);
  f.Int("fillColor", &a->fillColor);
  f.Int("shape", &a->shape);
  f.Int("width", &a->width);
  f.Int("depth", &a->depth);
  f.Int("height", &a->height);
  f.Points("points", &a->points);
  f.Text("code", &a->code);
  f.Text("name", &a->name);
  f.Text("lookupCode", &a->lookupCode);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, CableWayAttribute> a) {
  f.Int("wayKind", &a->wayKind);
  f.UInt32("frameColor", &a->frameColor);
  f.Int("fitting", &a->fitting);
  f.Int("width", &a->width);
  f.Int("height", &a->height);
  f.Int("bendForm", &a->bendForm);
  f.Int("bendRadius", &a->bendRadius);
  f.Int("endLength", &a->endLength);
  f.Int("sideWidth", &a->sideWidth);
  f.Int("rungWidth", &a->rungWidth);
  f.Int("rungPitch", &a->rungPitch);
  f.Int("rungHeight", &a->rungHeight);
  f.UInt32("rungColor", &a->rungColor);
  f.Int("rungCount", &a->rungCount);
  f.Bytes("paletteFlags", a->paletteFlags, 4);
  f.Points("points", &a->points);
}
template <typename F>
void KindFields(F& f, FieldsOf<F, ElecLevelAttribute> a) {
  f.Double("level", &a->level);
  f.Int("grey", &a->grey, 0, 255);
}

// Writes the kind's fields when the attribute is of type T.
template <typename T>
void WriteAttributeKind(FieldWriter& w, const OTAttributeProperty& attribute) {
  // The type is tested here, unlike in WriteKind, because a plain OTAttributeProperty can carry
  // any kind number. Nothing is then written and no keys are recorded, so the fields still in its
  // bag follow as unknown ones.
  if (const auto* a = dynamic_cast<const T*>(&attribute)) KindFields(w, a);
}

}  // namespace

std::unique_ptr<OTAttributeProperty> otCreateAttributeProperty(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return nullptr;
  FieldReader r(bag);
  int kind = 0;
  // Any int is accepted as the kind, but it must be there.
  if (!r.Int("kind", &kind)) return nullptr;
  std::unique_ptr<OTAttributeProperty> attr;
  if (kind == 1) {
    attr = ReadKind<OTEndMarkAttribute>(r);
  } else if (kind == 2) {
    attr = ReadKind<OTTextFrameAttribute>(r);
  } else if (kind == 3) {
    attr = ReadKind<OTColorAttribute>(r);
  } else if (kind == kEquipmentAttributeKind) {
    attr = ReadKind<EquipmentAttribute>(r);
  } else if (kind == kStandardPartAttributeKind) {
    attr = ReadKind<StandardPartAttribute>(r);
  } else if (kind == kRoundBodyAttributeKind) {
    attr = ReadKind<RoundBodyAttribute>(r);
  } else if (kind == kArchMemberAttributeKind) {
    attr = ReadKind<ArchMemberAttribute>(r);
  } else if (kind == kArchGroupAttributeKind) {
    attr = ReadKind<ArchGroupAttribute>(r);
  } else if (kind == kElecEquipmentAttributeKind) {
    attr = ReadKind<ElecEquipmentAttribute>(r);
  } else if (kind == kCableWayAttributeKind) {
    attr = ReadKind<CableWayAttribute>(r);
  } else if (kind == kElecLevelAttributeKind) {
    attr = ReadKind<ElecLevelAttribute>(r);
  } else if (kind == kConveyancePartKind) {
    // No typed fields are read; the part keeps its data in the bag, where ScalePoints and Offset
    // change it.
    attr = std::make_unique<ConveyancePartProperty>();
  } else {
    // A kind without a class of its own is kept with its bag instead of being refused, so
    // FormatAttributeText can write its fields out again.
    attr = std::make_unique<OTAttributeProperty>(kind);
  }
  // Optional: without it the id keeps its default. A value that does not read still refuses the
  // attribute.
  r.Int("id", &attr->id);
  if (!r.ok()) return nullptr;
  attr->fields = std::move(bag);
  return attr;
}

std::string FormatAttributeText(const OTAttributeProperty& attribute) {
  OTFieldBag b;
  b.AddInt("kind", attribute.kind);
  b.AddInt("id", attribute.id);
  FieldWriter w(&b);
  if (attribute.kind == 1) {
    WriteAttributeKind<OTEndMarkAttribute>(w, attribute);
  } else if (attribute.kind == 2) {
    WriteAttributeKind<OTTextFrameAttribute>(w, attribute);
  } else if (attribute.kind == 3) {
    WriteAttributeKind<OTColorAttribute>(w, attribute);
  } else if (attribute.kind == kEquipmentAttributeKind) {
    WriteAttributeKind<EquipmentAttribute>(w, attribute);
  } else if (attribute.kind == kStandardPartAttributeKind) {
    WriteAttributeKind<StandardPartAttribute>(w, attribute);
  } else if (attribute.kind == kRoundBodyAttributeKind) {
    WriteAttributeKind<RoundBodyAttribute>(w, attribute);
  } else if (attribute.kind == kArchMemberAttributeKind) {
    WriteAttributeKind<ArchMemberAttribute>(w, attribute);
  } else if (attribute.kind == kArchGroupAttributeKind) {
    WriteAttributeKind<ArchGroupAttribute>(w, attribute);
  } else if (attribute.kind == kElecEquipmentAttributeKind) {
    WriteAttributeKind<ElecEquipmentAttribute>(w, attribute);
  } else if (attribute.kind == kCableWayAttributeKind) {
    WriteAttributeKind<CableWayAttribute>(w, attribute);
  } else if (attribute.kind == kElecLevelAttributeKind) {
    WriteAttributeKind<ElecLevelAttribute>(w, attribute);
  }
  // For kinds that have no field list, w.keys() is empty and everything but the kind and id comes
  // from the bag.
  AppendUnknown(&b, attribute.fields, {"kind", "id"}, w.keys());
  return FormatFieldText(b);
}

// ---- Figures.

OTEntityProperty::OTEntityProperty() = default;

OTEntityProperty::~OTEntityProperty() {
  // Children are taken apart one level at a time so that a deep tree does
  // not recurse through the destructors.
  std::vector<std::unique_ptr<OTEntityProperty>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<OTEntityProperty> node = std::move(pending.back());
    pending.pop_back();
    if (!node) continue;
    // The grandchildren move to the waiting list before their parent is destroyed at the end of
    // the pass. Its own destructor then finds no children, and the call depth stays the same
    // however deep the tree is.
    for (auto& c : node->children) pending.push_back(std::move(c));
    node->children.clear();
  }
}

// Counts matches from 1 in the order of the list; an attrId of 0 accepts any id. With the kinds 1,
// 3, 1 in the list, k = 1 and n = 2 give the third attribute. The figure keeps ownership. The list
// must hold no null, as entries are not tested.
OTAttributeProperty* OTEntityProperty::FindAttribute(int k, int attrId, int n) const {
  if (n < 1) return nullptr;
  int seen = 0;
  for (const auto& a : attributes) {
    if (a->kind != k || (attrId != 0 && a->id != attrId)) continue;
    if (++seen == n) return a.get();
  }
  return nullptr;
}

OTEntityProperty* OTEntityProperty::FindChildEntity(int k) const {
  // Looks at direct children only, not at deeper descendants; the first match counts.
  for (const auto& c : children) {
    if (c && c->kind == k) return c.get();
  }
  return nullptr;
}

OTPrimPolylineProperty* OTEntityProperty::FindPrimPolyline() const {
  for (const auto& p : primitives) {
    // The kind stands in for a type test, so an entry marked kPrimPolyline has to be an
    // OTPrimPolylineProperty.
    if (p->kind == kPrimPolyline) return static_cast<OTPrimPolylineProperty*>(p.get());
  }
  return nullptr;
}

// Takes in primitives (type 5) and attributes (type 6) itself and answers 0 for them. For a figure
// text (type 4) it adds nothing and only judges the level, leaving it to the caller to build and
// attach the figure. Other types answer 2.
int OTEntityProperty::AddItemProperty(const std::string& text, int type) {
  switch (type) {
    case 9:
      return 2;
    case 4: {
      OTFieldBag bag;
      int64_t itemLevel = 0;
      if (ParseFieldText(text, &bag) && bag.GetInt("level", &itemLevel)) {
        // For a figure of level 2, a text with "level=3" answers 1 and one with "level=2" answers
        // 2, as it is not below this figure. A level above kMaxFigureLevel answers 0.
        if (itemLevel <= level) return 2;
        if (itemLevel > kMaxFigureLevel) return 0;
        return 1;
      }
      // A text without a readable level is judged as if it lay one level below this figure.
      if (level + 1 > kMaxFigureLevel) return 0;
      return 1;
    }
    case 5: {
      auto prim = otCreatePrimitiveProperty(text);
      // A text that does not read adds nothing but gives the same answer, so one bad item does not
      // stop the rest. This also keeps nulls out of the list.
      if (prim) primitives.push_back(std::move(prim));
      return 0;
    }
    case 6: {
      auto attr = otCreateAttributeProperty(text);
      if (attr) attributes.push_back(std::move(attr));
      return 0;
    }
    default:
      return 2;
  }
}

// Takes ownership and makes the levels of the added tree rise from parent to child. Under a figure
// of level 2, a child of level 0 becomes 3 and its own child of level 1 becomes 4, while one of
// level 7 keeps its level. A null child is ignored.
void OTEntityProperty::AddChildEntity(std::unique_ptr<OTEntityProperty> child) {
  if (!child) return;
  std::vector<std::pair<OTEntityProperty*, int>> stack;  // node, its parent's level
  stack.emplace_back(child.get(), level);
  while (!stack.empty()) {
    // The entry is copied out, so it stays valid after pop_back.
    auto [node, parentLevel] = stack.back();
    stack.pop_back();
    if (node->level <= parentLevel) node->level = parentLevel + 1;
    for (auto& c : node->children) {
      // The node's level is passed on after its correction above; the old value would leave
      // grandchildren too high in the tree.
      if (c) stack.emplace_back(c.get(), node->level);
    }
  }
  children.push_back(std::move(child));
}

namespace {

// Visits the figure and every descendant without recursion.
template <typename Fn>
void ForEachFigure(OTEntityProperty* root, Fn fn) {
  std::vector<OTEntityProperty*> stack{root};
  while (!stack.empty()) {
    OTEntityProperty* node = stack.back();
    stack.pop_back();
    // A parent is visited before its children, but siblings come last to first. A function passed
    // in should not depend on their order.
    fn(node);
    for (auto& c : node->children) {
      if (c) stack.push_back(c.get());
    }
  }
}

}  // namespace

// Works about the drawing origin, so its order with Offset matters: a coordinate of 10 scaled by 2
// and then moved by 5 gives 25, the other way round 30.
void OTEntityProperty::Scale(double factor) {
  ForEachFigure(this, [factor](OTEntityProperty* f) {
    for (auto& p : f->primitives) p->Scale(factor);
    // ScalePoints, not Scale: attributes decide there which of their values follow the geometry,
    // and mark or frame sizes do not.
    for (auto& a : f->attributes) a->ScalePoints(factor);
  });
}

void OTEntityProperty::Offset(const FPoint& offset, double height) {
  ForEachFigure(this, [&](OTEntityProperty* f) {
    for (auto& p : f->primitives) p->Offset(offset, height);
    for (auto& a : f->attributes) a->Offset(offset, height);
  });
}

std::unique_ptr<OTEntityProperty> otCreateEntityProperty(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return nullptr;
  FieldReader r(bag);
  auto figure = std::make_unique<OTEntityProperty>();
  // The kind alone is required. The other fields are optional, but a bad or out-of-range value in
  // one of them still refuses the figure. Primitives, attributes and children are not part of this
  // text.
  if (!r.Int("kind", &figure->kind)) return nullptr;
  r.Int("level", &figure->level, 0, kMaxFigureLevel);
  r.UInt32("class", &figure->classCode);
  r.Int("category", &figure->category, 0, 5);
  r.UInt64("element", &figure->elementNumber);
  if (!r.ok()) return nullptr;
  figure->fields = std::move(bag);
  return figure;
}

std::string FormatEntityText(const OTEntityProperty& figure) {
  OTFieldBag b;
  b.AddInt("kind", figure.kind);
  b.AddInt("level", figure.level);
  b.AddInt("class", figure.classCode);
  b.AddInt("category", figure.category);
  // The number is unsigned 64-bit. AddInt takes a signed value and would write those above
  // 9223372036854775807 as negative, which ParseUInt64 refuses.
  b.Add("element", std::to_string(figure.elementNumber));
  AppendUnknown(&b, figure.fields, {"kind", "level", "class", "category", "element"});
  return FormatFieldText(b);
}

// ---- Global properties.

OTGlobalProperty::~OTGlobalProperty() = default;

std::unique_ptr<OTGlobalProperty> otCreateGlobalProperty(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return nullptr;
  FieldReader r(bag);
  auto global = std::make_unique<OTGlobalProperty>();
  // Kind 0..15 is the one typed field; whatever else the text holds stays in the bag for the
  // caller to read.
  if (!r.Int("kind", &global->kind, 0, 15)) return nullptr;
  global->fields = std::move(bag);
  return global;
}

std::string FormatGlobalText(const OTGlobalProperty& global) {
  OTFieldBag b;
  b.AddInt("kind", global.kind);
  AppendUnknown(&b, global.fields, {"kind"});
  return FormatFieldText(b);
}

// ---- Layers.

bool OTLayerProperty::Parse(const std::string& data) {
  *this = OTLayerProperty();
  // The object was reset just before, so after a failed parse it is a default layer and not the
  // earlier one.
  std::string text = data;
  int keyNumber = 0;
  // The data of an index entry starts with its little-endian 32-bit key; a
  // text never holds a zero byte, so a zero among the first four bytes
  // marks the key.
  if (data.size() >= 4 && std::memchr(data.data(), 0, 4) != nullptr) {
    uint32_t key = 0;
    // Goes from the last byte to the first, so the first ends up lowest: the bytes 05 01 00 00
    // give 0x105, that is 261.
    for (int i = 3; i >= 0; --i) key = (key << 8) | static_cast<unsigned char>(data[i]);
    // A key too large for an int leaves the number at 0; the text after it is read all the same.
    if (key <= static_cast<uint32_t>(std::numeric_limits<int>::max())) keyNumber = static_cast<int>(key);
    text = data.substr(4);
  }
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return false;
  FieldReader r(bag);
  OTLayerProperty parsed;
  parsed.number = keyNumber;
  // A "number" field in the text takes precedence; the key of the index entry counts only when
  // there is none.
  r.Int("number", &parsed.number);
  r.Text("name", &parsed.name);
  r.Int("kind", &parsed.kind);
  // Read through ints with a range check, since the members are single bytes and a larger value
  // would be cut off.
  int s1 = 0, s2 = 0;
  r.Int("state1", &s1, 0, 255);
  r.Int("state2", &s2, 0, 255);
  if (!r.ok()) return false;
  parsed.state1 = static_cast<uint8_t>(s1);
  parsed.state2 = static_cast<uint8_t>(s2);
  parsed.fields = std::move(bag);
  *this = std::move(parsed);
  return true;
}

std::string FormatLayerText(const OTLayerProperty& layer) {
  OTFieldBag b;
  b.AddInt("number", layer.number);
  b.AddText("name", layer.name);
  b.AddInt("kind", layer.kind);
  b.AddInt("state1", layer.state1);
  b.AddInt("state2", layer.state2);
  AppendUnknown(&b, layer.fields, {"number", "name", "kind", "state1", "state2"});
  return FormatFieldText(b);
}

// ---- Sheets and sheet groups.

bool OTSheetProperty::Parse(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return false;
  FieldReader r(bag);
  OTSheetProperty parsed;
  // The number is not part of the sheet's text. It is carried over because the whole object is
  // replaced at the end.
  parsed.number = number;
  r.Text("name", &parsed.name);
  r.Text("floorName", &parsed.floorName);
  // A negative scale refuses the sheet, while 0 is accepted. The first condition keeps the test
  // from looking at a value that was not read.
  if (r.Double("scale", &parsed.scale) && parsed.scale < 0.0) r.Fail();
  r.Double("floorLevel", &parsed.floorLevel);
  r.Int("read", &parsed.readFlag);
  if (!r.ok()) return false;
  parsed.fields = std::move(bag);
  *this = std::move(parsed);
  return true;
}

std::string FormatSheetText(const OTSheetProperty& sheet) {
  OTFieldBag b;
  b.AddText("name", sheet.name);
  b.AddText("floorName", sheet.floorName);
  b.AddDouble("scale", sheet.scale);
  b.AddDouble("floorLevel", sheet.floorLevel);
  b.AddInt("read", sheet.readFlag);
  AppendUnknown(&b, sheet.fields, {"name", "floorName", "scale", "floorLevel", "read"});
  return FormatFieldText(b);
}

bool OTSheetGroupProperty::Parse(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return false;
  FieldReader r(bag);
  std::string parsedName;
  // A group whose text has no "read" field counts as read.
  int parsedRead = 1;
  r.Text("name", &parsedName);
  r.Int("read", &parsedRead);
  if (!r.ok()) return false;
  // The members are set one by one, unlike in OTSheetProperty, so that the group's number and the
  // sheets already added to it survive.
  name = std::move(parsedName);
  readFlag = parsedRead;
  fields = std::move(bag);
  return true;
}

std::string FormatSheetGroupText(const OTSheetGroupProperty& group) {
  OTFieldBag b;
  b.AddText("name", group.name);
  b.AddInt("read", group.readFlag);
  AppendUnknown(&b, group.fields, {"name", "read"});
  return FormatFieldText(b);
}

// ---- Line fonts.

bool ParseLineFont(const std::string& text, OTLineFont* out) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return false;
  FieldReader r(bag);
  OTLineFont font;
  // A line font is found by its number, so a text without one is refused.
  if (!r.Int("number", &font.number)) return false;
  // 0 is allowed and means that no pattern is chosen yet; SetDefaultLineFont fills it in later.
  r.Int("pattern", &font.pattern, 0, kLinePatternCount);
  r.Text("name", &font.name);
  if (const std::string* d = bag.Find("dashes")) {
    if (!d->empty()) {
      // Never more pieces than a pattern holds.
      size_t commas = 0;
      for (char c : *d) {
        if (c == ',') ++commas;
      }
      // There is one dash more than there are commas. The count is checked before splitting, so an
      // overlong list costs no memory.
      if (commas + 1 > static_cast<size_t>(kLinePatternMaxDashes)) return false;
      for (const std::string& piece : SplitOn(*d, ',')) {
        double v = 0.0;
        if (!ParseFieldNumber(piece, &v) || v < 0.0) return false;
        font.dashes.push_back(v);
      }
    }
  }
  if (!r.ok()) return false;
  *out = std::move(font);
  return true;
}

// Line fonts keep no bag, so keys unknown to ParseLineFont are not written back, unlike with the
// other properties.
std::string FormatLineFontText(const OTLineFont& font) {
  OTFieldBag b;
  b.AddInt("number", font.number);
  b.AddInt("pattern", font.pattern);
  b.AddText("name", font.name);
  std::string dashes;
  for (size_t i = 0; i < font.dashes.size(); ++i) {
    if (i) dashes.push_back(',');
    dashes += FormatFieldNumber(font.dashes[i]);
  }
  b.Add("dashes", dashes);
  return FormatFieldText(b);
}

// ---- Drawing information.

bool OTZumenProperty::Parse(const std::string& text) {
  OTFieldBag bag;
  if (!ParseFieldText(text, &bag)) return false;
  FieldReader r(bag);
  double u = 1.0, f = 1.0, sf = 0.0, angle = 0.0;
  int rotKind = 0;
  // Written as "not above 0" so that zero and negative factors are both refused; an absent factor
  // stays at 1.
  if (r.Double("unit", &u) && !(u > 0.0)) r.Fail();
  if (r.Double("scale", &f) && !(f > 0.0)) r.Fail();
  const bool hasSheetFactor = r.Double("sheetFactor", &sf);
  r.Int("viewRotationKind", &rotKind);
  r.Double("viewRotationAngle", &angle);
  if (!r.ok()) return false;
  // The members change only after the whole text was accepted. Groups and line fonts are not
  // touched, so a drawing can be parsed again without losing them.
  unitFactor = u;
  scaleFactor = f;
  // Without a field of its own the sheet factor follows the scale: "scale=50" alone gives 50 for
  // both. FormatZumenText then writes the value out explicitly.
  sheetFactor = hasSheetFactor ? sf : f;
  viewRotationKind = rotKind;
  viewRotationAngle = angle;
  fields = std::move(bag);
  return true;
}

std::string FormatZumenText(const OTZumenProperty& zumen) {
  OTFieldBag b;
  b.AddDouble("unit", zumen.unitFactor);
  b.AddDouble("scale", zumen.scaleFactor);
  b.AddDouble("sheetFactor", zumen.sheetFactor);
  b.AddInt("viewRotationKind", zumen.viewRotationKind);
  b.AddDouble("viewRotationAngle", zumen.viewRotationAngle);
  AppendUnknown(&b, zumen.fields, {"unit", "scale", "sheetFactor", "viewRotationKind", "viewRotationAngle"});
  return FormatFieldText(b);
}

// Returns the index of the new group, which is what AddSheet expects, and not its number, which
// FindSheetGrp takes. A text that does not parse adds nothing.
int OTZumenProperty::AddSheetGrp(int number, const std::string& text) {
  auto group = std::make_unique<OTSheetGroupProperty>();
  if (!group->Parse(text)) return VAMO_FAIL(kNotAdded);
  group->number = number;
  groups.push_back(std::move(group));
  return static_cast<int>(groups.size()) - 1;
}

int OTZumenProperty::AddSheet(int groupIndex, int number, const std::string& text) {
  // The negative test comes first, because the cast to size_t would turn a negative index into a
  // huge one.
  if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= groups.size()) return VAMO_FAIL(kNotAdded);
  auto sheet = std::make_unique<OTSheetProperty>();
  if (!sheet->Parse(text)) return VAMO_FAIL(kNotAdded);
  sheet->number = number;
  auto& sheets = groups[groupIndex]->sheets;
  sheets.push_back(std::move(sheet));
  return static_cast<int>(sheets.size()) - 1;
}

// Numbers are not checked for duplicates when groups are added; the first group with the number is
// found.
OTSheetGroupProperty* OTZumenProperty::FindSheetGrp(int number) const {
  for (const auto& g : groups) {
    if (g->number == number) return g.get();
  }
  return nullptr;
}

OTSheetProperty* OTZumenProperty::FindSheet(int groupNumber, int sheetNumber) const {
  const OTSheetGroupProperty* g = FindSheetGrp(groupNumber);
  if (!g) return nullptr;
  for (const auto& s : g->sheets) {
    if (s->number == sheetNumber) return s.get();
  }
  return nullptr;
}

bool OTZumenProperty::IsReadSheetGrp(int number) const {
  const OTSheetGroupProperty* g = FindSheetGrp(number);
  return g && g->readFlag != 0;
}

bool OTZumenProperty::IsReadSheet(int groupNumber, int sheetNumber) const {
  // Looks at the sheet's own flag only. A caller that also wants the group's flag to count has to
  // ask IsReadSheetGrp as well. A missing sheet counts as not read.
  const OTSheetProperty* s = FindSheet(groupNumber, sheetNumber);
  return s && s->readFlag != 0;
}

void OTZumenProperty::SetDefaultReadSheet() {
  for (auto& g : groups) {
    g->readFlag = 1;
    for (auto& s : g->sheets) s->readFlag = 1;
  }
}

int OTZumenProperty::AddLineFont(const std::string& text) {
  OTLineFont font;
  if (!ParseLineFont(text, &font)) return VAMO_FAIL(kNotAdded);
  lineFonts.push_back(std::move(font));
  return static_cast<int>(lineFonts.size()) - 1;
}

// Gives each font without a valid pattern one: first by its name, then by the nearest dashes, else
// pattern 1. Fonts that already have a valid number are left alone, so a second call changes
// nothing. A null table leads straight to pattern 1.
void OTZumenProperty::SetDefaultLineFont(const LinePattern* table) {
  for (OTLineFont& font : lineFonts) {
    if (font.pattern >= 1 && font.pattern <= kLinePatternCount) continue;
    int pattern = 0;
    if (table) {
      if (!font.name.empty()) pattern = table->FindByName(font.name, 1, kLinePatternCount);
      if (pattern < 1) {
        // Tried when the font has no name or the name gave no pattern. A font without dashes is
        // passed as null with a count of 0.
        pattern = table->FindNear(font.dashes.empty() ? nullptr : font.dashes.data(),
                                  static_cast<int>(font.dashes.size()), 1, kLinePatternCount);
      }
    }
    font.pattern = (pattern >= 1 && pattern <= kLinePatternCount) ? pattern : 1;
  }
}

// The answer is a usable pattern number in any case: an unknown font and a font still without a
// pattern both give 1.
int OTZumenProperty::GetLinePatterNumber(int lineFont) const {
  for (const OTLineFont& font : lineFonts) {
    if (font.number != lineFont) continue;
    if (font.pattern >= 1 && font.pattern <= kLinePatternCount) return font.pattern;
    return 1;
  }
  return 1;
}

// ---- Drawing offset.

bool OTPropertyFormat::SetOffset(const FPoint& offset, double height) {
  // One NaN or infinite value would spoil the coordinates of whatever is moved by it, so the
  // offset goes back to zero instead of keeping the earlier one.
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z) || !std::isfinite(height)) {
    g_offset = FPoint();
    g_offsetHeight = 0.0;
    return false;
  }
  g_offset = offset;
  g_offsetHeight = height;
  // True says that there is something to move. False covers both a zero offset and a refused one;
  // in both cases the stored offset is zero.
  return offset.x != 0.0 || offset.y != 0.0 || offset.z != 0.0 || height != 0.0;
}

// A reference to the process-wide value, not a copy: it shows the new offset after the next
// SetOffset.
const FPoint& OTPropertyFormat::GetOffset() { return g_offset; }
double OTPropertyFormat::GetHeight() { return g_offsetHeight; }

// Returns the offset to its state at program start, so that one drawing's offset does not carry
// over into the next. Figures already built are not touched.
void ResetFigureModel() {
  g_offset = FPoint();
  g_offsetHeight = 0.0;
}
