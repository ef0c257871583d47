// The record lines of a dump store file (generation 0): the fields of a
// subrecord spelled out after "data=" in a fixed order per kind.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/dump_form.h"
#include "store/old_forms.h"
#include "store/primitives.h"
#include "store/read_failure.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

// Turns one record line of a dump into a subrecord of the caller's entity. ReadDumpRecord splits
// the line into size, kind name and data text, AddRecord picks the scanner for the kind, and the
// scanner fills a zeroed record that Add hands to AddSubrecords. Text that does not match its
// kind's form yields kDbOk and adds nothing, so a caller cannot tell a skipped line from a stored
// one. A real that is not finite yields kStReadDbValueNotFinite, which ReadDumpRecord passes on
// with the line. Layer attributes differ: their values come from further lines of the file.
bool IsDumpBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The -1 also covers the terminating zero, which is what stops ParseMaskBytes at the end of the
// text.
int DumpHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The shared words of the primitives keep the bits their fields hold.
uint8_t Atr(unsigned v) { return static_cast<uint8_t>(v & 0xffu); }
uint16_t Col(unsigned v) { return static_cast<uint16_t>(v & 0xffu); }
uint16_t Sty(unsigned v) { return static_cast<uint16_t>(v & 0xffffu); }

// The scan takes "nan", "inf" and numbers beyond the range as reals; the
// current form refuses such values, so a record holding one would make a
// drawing that could not be read again once saved. It is refused here too.
bool Finite(double v) { return std::isfinite(v); }
template <size_t N>
bool Finite(const double (&v)[N]) {
  return std::all_of(v, v + N, [](double x) { return std::isfinite(x); });
}
template <size_t N, size_t M>
bool Finite(const double (&v)[N][M]) {
  // Each row goes to the one-dimensional overload above, so that one must stay declared first.
  return std::all_of(v, v + N, [](const double(&row)[M]) { return Finite(row); });
}
bool Finite(const PCircle& c) { return Finite(c.o) && Finite(c.r) && Finite(c.a) && Finite(c.x) && Finite(c.y); }
template <typename... T>
bool AllFinite(const T&... values) {
  // The fold stops at the first value that fails; each argument picks the overload for a single
  // real, an array or a circle.
  return (Finite(values) && ...);
}

// Only the record's address is passed on, not its size, so the type of `record` must have exactly
// the layout that `kind` stores.
template <typename Record>
DbStatus Add(Index* entity, int32_t kind, const Record& record) {
  return AddSubrecords(entity, kind, {&record});
}

// A text of the line, cut so that it can be written back as one value line
// (never inside a character).
struct BoundedText {
  explicit BoundedText(const char* text) {
    // The limit is one less than the array size, which leaves room for the terminator.
    const size_t length = EucPrefixLength(text, std::strlen(text), kDbMaxTextValue);
    std::memcpy(bytes, text, length);
    bytes[length] = '\0';
  }
  char bytes[kDbMaxTextValue + 1];
};

// Two hexadecimal digits per byte, blanks allowed between bytes; only the
// first `count` bytes are read (the rest of the mask stays 0). False when
// the line holds fewer.
bool ParseMaskBytes(const char* data, uint8_t* mask, size_t count) {
  const char* p = data;
  for (size_t i = 0; i < count; ++i) {
    while (IsDumpBlank(*p)) ++p;
    int value = DumpHexDigit(*p);
    if (value < 0) return false;
    ++p;
    // The second digit is optional: "f 0a" gives 0x0f and 0x0a, while "0a1f" gives 0x0a and 0x1f
    // without any blank.
    if (const int low = DumpHexDigit(*p); low >= 0) {
      value = value * 16 + low;
      ++p;
    }
    mask[i] = static_cast<uint8_t>(value);
  }
  return true;
}

template <size_t N>
DbStatus AddMask(Index* entity, int32_t kind, const char* data, int32_t size) {
  struct {
    uint8_t mask[N];
  } record{};
  // The record line's size says how many bytes follow; it never reaches
  // past the mask, whatever the file claims.
  const size_t count = size > 0 ? std::min(static_cast<size_t>(size), N) : 0;
  // Too few digits drop the whole mask instead of storing the part that was read.
  if (!ParseMaskBytes(data, record.mask, count)) return kDbOk;
  return Add(entity, kind, record);
}

// Kind 127: 16 lines of 16 words follow the record line, layers 1 to 256.
DbStatus AddLayerAttributes(DbFile* file, Index* entity) {
  LayerAttrRecord record{};
  char line[kDumpLineSize];
  for (size_t row = 0; row < 16; ++row) {
    // When the file ends early, the rows read so far are still stored and the remaining layers
    // stay 0.
    if (ReadDbLine(line, sizeof line, file) != 0) break;
    unsigned w[16] = {};
    // The width 8 separates words written without blanks: "0000000100000002" gives 1 and 2. The
    // number of words found is not checked; `w` is cleared for each row, so missing words are 0.
    std::sscanf(line, "%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x%8x", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5],
                &w[6], &w[7], &w[8], &w[9], &w[10], &w[11], &w[12], &w[13], &w[14], &w[15]);
    // Layers count from 1: row 0, word 0 is entry 1 and row 15, word 15 is entry 256. Entry 0
    // stays 0.
    for (size_t j = 0; j < 16; ++j) record.attr[16 * row + j + 1] = w[j];
  }
  return Add(entity, kKindLayeratr, record);
}

DbStatus AddPoint(Index* entity, const char* data) {
  // %x stores a whole unsigned int, so these words are scanned into locals and narrowed by Atr,
  // Col and Sty afterwards.
  unsigned atr = 0, col = 0, sty = 0;
  PPoint r{};
  if (std::sscanf(data, "%x %x %x %lf %lf %lf", &atr, &col, &sty, &r.p[0], &r.p[1], &r.p[2]) != 6) return kDbOk;
  if (!AllFinite(r.p)) return kStReadDbValueNotFinite;
  r.atr = Atr(atr);
  r.col = Col(col);
  r.sty = Sty(sty);
  return Add(entity, kKindPpoint, r);
}

DbStatus AddLine(Index* entity, const char* data) {
  unsigned atr = 0, col = 0, sty = 0;
  PLine r{};
  // `mea` is scanned straight into the record, so its type must stay the one %x writes to. The ten
  // conversions are four words and two points of three reals.
  if (std::sscanf(data, "%x %x %x %x %lf %lf %lf %lf %lf %lf", &atr, &col, &sty, &r.mea, &r.s[0], &r.s[1], &r.s[2],
                  &r.e[0], &r.e[1], &r.e[2]) != 10)
    return kDbOk;
  if (!AllFinite(r.s, r.e)) return kStReadDbValueNotFinite;
  r.atr = Atr(atr);
  r.col = Col(col);
  r.sty = Sty(sty);
  return Add(entity, kKindPline, r);
}

// o, r, a, x, y of a circle: twelve numbers.
int ScanCircle(const char* data, PCircle* c, int* used) {
  // %n is not counted in the result, so a full match is 12. `used` is set only when all twelve
  // numbers were read, and counts from `data`, not from the start of the line.
  return std::sscanf(data, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf%n", &c->o[0], &c->o[1], &c->o[2], &c->r[0],
                     &c->r[1], &c->a, &c->x[0], &c->x[1], &c->x[2], &c->y[0], &c->y[1], &c->y[2], used);
}

DbStatus AddCircle(Index* entity, const char* data) {
  unsigned atr = 0, col = 0, sty = 0;
  int at = -1;
  if (std::sscanf(data, "%x %x %x%n", &atr, &col, &sty, &at) != 3 || at < 0) return kDbOk;
  PCircle r{};
  int used = -1;
  // `at` is the offset just behind the three words, where the twelve circle numbers begin.
  if (ScanCircle(data + at, &r, &used) != 12) return kDbOk;
  if (!Finite(r)) return kStReadDbValueNotFinite;
  r.atr = Atr(atr);
  r.col = Col(col);
  r.sty = Sty(sty);
  return Add(entity, kKindPcircle, r);
}

// Serves both kKindParc and kKindSpiral, which share one form: four hexadecimal words, then
// fourteen reals.
DbStatus AddArc(Index* entity, int32_t kind, const char* data) {
  unsigned atr = 0, col = 0, sty = 0;
  PArc r{};
  if (std::sscanf(data, "%x %x %x %x %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &atr, &col, &sty, &r.mea,
                  &r.o[0], &r.o[1], &r.o[2], &r.r[0], &r.r[1], &r.s, &r.e, &r.a, &r.x[0], &r.x[1], &r.x[2], &r.y[0],
                  &r.y[1], &r.y[2]) != 18)
    return kDbOk;
  if (!AllFinite(r.o, r.r, r.s, r.e, r.a, r.x, r.y)) return kStReadDbValueNotFinite;
  r.atr = Atr(atr);
  r.col = Col(col);
  r.sty = Sty(sty);
  return Add(entity, kind, r);
}

DbStatus AddText(Index* entity, const char* data) {
  unsigned atr = 0, col = 0, sty = 0;
  // Three reals between the position and `a` have no field in the record. They are scanned only to
  // keep the later values in step, and are left out of the finite check.
  double unused[3] = {};
  int slope = 0, thick = 0;
  int textAt = -1;
  PText r{};
  // The 18 conversions can all succeed while the literal "text=" does not match; only `textAt`
  // staying at -1 shows that, so both are tested.
  if (std::sscanf(data, "%x %x %x %x %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d %d text=%n", &atr, &col, &sty,
                  &r.dec.flags, &r.p[0], &r.p[1], &r.p[2], &unused[0], &unused[1], &unused[2], &r.a, &r.w, &r.h, &r.ow,
                  &r.oh, &r.lr, &slope, &thick, &textAt) != 18 ||
      textAt < 0)
    return kDbOk;
  if (!AllFinite(r.p, r.a, r.w, r.h, r.ow, r.oh, r.lr)) return kStReadDbValueNotFinite;
  r.atr = Atr(atr);
  r.col = Col(col);
  r.sty = Sty(sty);
  r.slope = static_cast<int16_t>(slope);
  r.thick = static_cast<int16_t>(thick);
  // The text starts directly behind "text=", leading blanks included, and runs to the end of the
  // line. The buffer must live until Add returns, because the record only points into it.
  BoundedText text(data + textAt);
  r.text = text.bytes;  // copied behind the block by AddSubrecords
  return Add(entity, kKindPtext, r);
}

// The form is six words, the circle `sta`, three words and the circle `end`. The nine words are
// scanned for their length only; other fields of the record stay 0.
DbStatus AddPipe(Index* entity, const char* data) {
  unsigned unused[6] = {};
  int at = -1;
  if (std::sscanf(data, "%x %x %x %x %x %x%n", &unused[0], &unused[1], &unused[2], &unused[3], &unused[4], &unused[5],
                  &at) != 6 ||
      at < 0)
    return kDbOk;
  PPipe r{};
  const char* p = data + at;
  int used = -1;
  if (ScanCircle(p, &r.sta, &used) != 12 || used < 0) return kDbOk;
  // Offsets are relative to the text each scan was given, so `p` moves behind the first circle
  // before the next scan.
  p += used;
  // Reset so that the offset left by the first scan cannot pass for the result of the second.
  at = -1;
  if (std::sscanf(p, "%x %x %x%n", &unused[0], &unused[1], &unused[2], &at) != 3 || at < 0) return kDbOk;
  if (ScanCircle(p + at, &r.end, &used) != 12) return kDbOk;
  if (!AllFinite(r.sta, r.end)) return kStReadDbValueNotFinite;
  return Add(entity, kKindPpipe, r);
}

DbStatus AddMeasureSize(Index* entity, const char* data) {
  MeasureSizeRecord r{};
  if (std::sscanf(data, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &r.arrow_w, &r.arrow_h, &r.dot, &r.round,
                  &r.text_w, &r.text_h, &r.text_ow, &r.text_oh, &r.text_lr, &r.offset_u, &r.offset_d) != 11)
    return kDbOk;
  if (!AllFinite(r.arrow_w, r.arrow_h, r.dot, r.round, r.text_w, r.text_h, r.text_ow, r.text_oh, r.text_lr, r.offset_u,
                 r.offset_d))
    return kStReadDbValueNotFinite;
  return Add(entity, kKindMeasuresize, r);
}

DbStatus AddMat3(Index* entity, int32_t kind, const char* data) {
  Mat3Record r{};
  // Points at the rows of the record's own matrix, so the scan fills the record directly, row by
  // row.
  double(*m)[3] = r.m;
  if (std::sscanf(data, "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &m[0][0], &m[0][1], &m[0][2], &m[1][0], &m[1][1],
                  &m[1][2], &m[2][0], &m[2][1], &m[2][2]) != 9)
    return kDbOk;
  if (!Finite(r.m)) return kStReadDbValueNotFinite;
  return Add(entity, kind, r);
}

DbStatus AddMat4(Index* entity, const char* data) {
  Mat4Record r{};
  double(*m)[4] = r.m;
  if (std::sscanf(data, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &m[0][0], &m[0][1], &m[0][2],
                  &m[0][3], &m[1][0], &m[1][1], &m[1][2], &m[1][3], &m[2][0], &m[2][1], &m[2][2], &m[2][3], &m[3][0],
                  &m[3][1], &m[3][2], &m[3][3]) != 16)
    return kDbOk;
  if (!Finite(r.m)) return kStReadDbValueNotFinite;
  return Add(entity, kKindMat4, r);
}

// One hexadecimal value; an 8-byte kind takes it as its low 32 bits.
DbStatus AddHexValue(Index* entity, int32_t kind, const char* data) {
  unsigned value = 0;
  if (std::sscanf(data, "%x", &value) != 1) return kDbOk;
  // Add passes only an address, so the value must be as wide as the kind: a 32-bit variable would
  // be too short for an 8-byte kind.
  if (GetSubrecordKindSize(kind) == 8) return Add(entity, kind, static_cast<uint64_t>(value));
  return Add(entity, kind, static_cast<uint32_t>(value));
}

// `size` matters only to the mask kinds and `file` only to the layer attributes; the other kinds
// are read from `data` alone.
DbStatus AddRecord(DbFile* file, Index* entity, int32_t kind, int32_t size, const char* data) {
  switch (kind) {
    case kKindMat3:
    case kKindGrid:
      return AddMat3(entity, kind, data);
    case kKindMat4:
      return AddMat4(entity, data);
    case kKindLoc:
    case kKindVec: {
      Vec3Record r{};
      if (std::sscanf(data, "%lf %lf %lf", &r.v[0], &r.v[1], &r.v[2]) != 3) return kDbOk;
      if (!Finite(r.v)) return kStReadDbValueNotFinite;
      return Add(entity, kind, r);
    }
    case kKindDloc:
    case kKindDvec: {
      Vec2Record r{};
      if (std::sscanf(data, "%lf %lf", &r.v[0], &r.v[1]) != 2) return kDbOk;
      if (!Finite(r.v)) return kStReadDbValueNotFinite;
      return Add(entity, kind, r);
    }
    case kKindPloc:
    case kKindPvec: {
      IntPairRecord r{};
      if (std::sscanf(data, "%d %d", &r.v[0], &r.v[1]) != 2) return kDbOk;
      return Add(entity, kind, r);
    }
    case kKindColor:
    case kKindModelno:
    case kKindDrawno:
    case kKindIndexcount:
    case kKindModecount:
    case kKindEntitycount:
    case kKindMode:
    case kKindModeno: {
      int32_t value = 0;
      if (std::sscanf(data, "%d", &value) != 1) return kDbOk;
      return Add(entity, kind, value);
    }
    case kKindStyle:
    case kKindPartno:
    case kKindIndex:
    case kKindFilepointer:
    case kKindGfirst:
      return AddHexValue(entity, kind, data);
    case kKindSize:
    case kKindRadius:
    case kKindAngle:
    case kKindStartangle:
    case kKindEndangle:
    case kKindReal:
    case kKindHeight:
    case kKindWidth:
    case kKindDepth: {
      double value = 0;
      if (std::sscanf(data, "%lf", &value) != 1) return kDbOk;
      if (!Finite(value)) return kStReadDbValueNotFinite;
      return Add(entity, kind, value);
    }
    case kKindString:
    case kKindName:
    case kKindFilename:
    case kKindEntname: {
      const BoundedText text(data);
      // Text kinds pass the characters themselves, not the address of a record as Add does. Empty
      // data still adds an empty text.
      return AddSubrecords(entity, kind, {text.bytes});
    }
    case kKindGroup: {
      unsigned next = 0, prev = 0;
      if (std::sscanf(data, "%x %x", &next, &prev) != 2) return kDbOk;
      // The next link comes first in the line; each is read as 32 bits.
      return Add(entity, kind, GroupLinks{next, prev});
    }
    case kKindEntitymask:
      return AddMask<kEntityMaskSize>(entity, kind, data, size);
    case kKindLayermask:
      return AddMask<kLayerMaskSize>(entity, kind, data, size);
    case kKindModelmask:
      return AddMask<kModelMaskSize>(entity, kind, data, size);
    case kKindDrawmask:
      return AddMask<kDrawMaskSize>(entity, kind, data, size);
    case kKindPpoint:
      return AddPoint(entity, data);
    case kKindPline:
      return AddLine(entity, data);
    case kKindPcircle:
      return AddCircle(entity, data);
    case kKindParc:
    case kKindSpiral:
      return AddArc(entity, kind, data);
    case kKindPtext:
      return AddText(entity, data);
    case kKindLayeratr:
      return AddLayerAttributes(file, entity);
    case kKindMeasuresize:
      return AddMeasureSize(entity, data);
    case kKindPpipe:
      return AddPipe(entity, data);
    default:
      return kDbOk;  // no dump form
  }
}

}  // namespace

const char* TakeDumpWord(const char* text, char* word, size_t size) {
  if (!text || !word || size == 0) return nullptr;
  // Cleared first, so `word` is a valid empty string on every later return, whether the word is
  // missing or too long.
  word[0] = '\0';
  const char* p = text;
  while (IsDumpBlank(*p)) ++p;
  const char* start = p;
  while (*p && !IsDumpBlank(*p)) ++p;
  const size_t length = static_cast<size_t>(p - start);
  if (length == 0) return nullptr;
  // With size 4, "abc" fits with its terminator; "abcd" does not and leaves `word` empty, yet the
  // returned position is behind it.
  if (length < size) {
    std::memcpy(word, start, length);
    word[length] = '\0';
  }
  return p;
}

// Finds the first occurrence anywhere, even inside a longer word, and returns the position of the
// key itself; the caller adds the key's length to reach the value.
const char* FindKeyText(const char* line, const char* key) {
  if (!line || !key || !*line || !*key) return nullptr;
  return std::strstr(line, key);
}

DbStatus ReadDumpRecord(DbFile* file, const char* line, Index* entity) {
  if (!line) return kDbOk;
  int32_t size = 0;
  int typeAt = -1;
  // `size` is the only counted conversion. `typeAt` stays -1 unless "type=" matched too, so lines
  // of any other form leave here.
  if (std::sscanf(line, "record size=%d type=%n", &size, &typeAt) != 1 || typeAt < 0) return kDbOk;
  char name[kDumpNameSize];
  const char* rest = TakeDumpWord(line + typeAt, name, sizeof name);
  if (!rest) return kDbOk;
  // The search starts behind the type name, so a name containing "data=" is not mistaken for the
  // key.
  const char* data = FindKeyText(rest, "data=");
  if (!data) return kDbOk;
  // A name too long for the buffer arrives empty and becomes kind 0, which skips the line like an
  // unknown name.
  const int32_t kind = name[0] ? CachedSubrecordKind(name) : 0;
  if (kind <= 0) return kDbOk;
  // 5 is the length of "data=".
  const DbStatus status = AddRecord(file, entity, kind, size, data + 5);
  // Only the non-finite status is reported with its line; other statuses go back unchanged.
  return status == kStReadDbValueNotFinite ? FailDbValueLine(status, line) : status;
}
