// The geometric primitives in the store file: every kind written and read
// back, the older file forms the readers still accept, the parameter form
// of part templates, and the bounds on what a file may ask for.
#include "store/primitives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/layer_reset.h"
#include "store/read_failure.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// Gives every field it is handed its own value, so that two fields that
// change places on the way through a file never compare equal.
struct Filler {
  // Starts at 1 rather than 0, because n = 0 would give a signed field the value 0, which looks
  // the same as a field the reader left cleared.
  int n = 1;

  // The order of the branches matters: one-byte types are caught before the signedness test, so a
  // char type gets the small byte value whether it is signed or not. With n = 1 a double becomes
  // 3.25, a byte 21, a signed integer -7, an unsigned 16-bit word 0x100d and an unsigned 32-bit
  // word 0x01010101.
  template <class T>
  void operator()(T& v) {
    if constexpr (std::is_floating_point_v<T>) {
      // The sign alternates, so n = 2 gives -6.25. Quarters are exact in binary and short in
      // decimal, so the value survives being written as text with 15 digits and can be compared
      // bit for bit.
      v = (n % 2 ? 1.0 : -1.0) * (n * 3 + 0.25);
    } else if constexpr (sizeof(T) == 1) {
      // Yields 20 to 219, so the byte is nonzero and still fits an unsigned byte. Values repeat
      // after 200 steps of n.
      v = static_cast<T>(n % 200 + 20);
    } else if constexpr (std::is_signed_v<T>) {
      v = static_cast<T>(-(n * 7));
    } else if constexpr (sizeof(T) == 2) {
      v = static_cast<T>(0x1000 + n * 13);
    } else {
      // Bits 28-31 stay clear: the mark words of lines and arcs treat them
      // as a mark of older files.
      v = static_cast<T>(0x01000000u + static_cast<uint32_t>(n) * 0x10101u);
    }
    // Stepping once per scalar gives the elements of an array different values too, so exchanged
    // coordinates show as well as exchanged fields.
    ++n;
  }
  // Chosen over the plain overload for arrays, and it calls itself for each row of a nested one. A
  // 4 by 3 array thus ends in twelve scalar calls with twelve values of n.
  template <class T, size_t N>
  void operator()(T (&values)[N]) {
    for (auto& v : values) (*this)(v);
  }
  // A text filled to its last byte but one.
  void Text(char* field, size_t size) {
    // The first letter depends on n, so texts filled at different counts usually start
    // differently. Filling up to size - 1 exposes a reader or writer that cuts a full field one
    // character short.
    for (size_t i = 0; i + 1 < size; ++i) field[i] = static_cast<char>('A' + (n + i) % 26);
    field[size - 1] = '\0';
    ++n;
  }
};

// The order of calls here decides which value a field gets, not where it stands in the file; the
// line order is stated separately in LinesOf. The `children` pointer is left alone and so stays
// null from the record's initialisation.
void FillHead(Filler& f, SolidHeader& h) {
  f(h.atr);
  f(h.col);
  f(h.sty);
  f(h.histy);
  f(h.hasty);
  f(h.sur);
  f(h.hat);
}

// Every stored field of a section (its `children` are never stored).
void FillSCircle(Filler& f, SCircle& s) {
  FillHead(f, s.head);
  f(s.o);
  f(s.x);
  f(s.z);
  f(s.r);
}

// An SArc carries its words directly instead of in a SolidHeader. A stored field left out here
// would stay 0 in the written block, and a reader that drops it would then go unnoticed.
void FillSArc(Filler& f, SArc& s) {
  f(s.atr);
  f(s.col);
  f(s.sty);
  f(s.histy);
  f(s.sur);
  f(s.o);
  f(s.x);
  f(s.z);
  f(s.r);
  f(s.s);
  f(s.e);
}

void FillSFan(Filler& f, SFan& s) {
  FillHead(f, s.head);
  f(s.o);
  f(s.x);
  f(s.z);
  f(s.r);
  f(s.s);
  f(s.e);
}

void FillSPolygon(Filler& f, SPolygon& s) {
  FillHead(f, s.head);
  f(s.o);
  f(s.x);
  f(s.z);
  f(s.r);
  f(s.n);
}

// The stored part of a circle inside a pipe or a tube.
void FillEmbeddedCircle(Filler& f, PCircle& c) {
  // `histy` and `sur` are left at 0 on purpose: CircleLines has no line for them, so a value set
  // here would be lost in the file and the byte comparison after reading would fail.
  f(c.atr);
  f(c.col);
  f(c.sty);
  f(c.o);
  f(c.r);
  f(c.a);
  f(c.x);
  f(c.y);
}

// `sur`, `hat` and `l` are arrays here, so each of these calls goes through the array overload and
// uses up several values.
void FillSRectangle2(Filler& f, SRectangle2& r) {
  f(r.atr);
  f(r.col);
  f(r.sty);
  f(r.histy);
  f(r.hasty);
  f(r.sur);
  f(r.hat);
  FillSCircle(f, r.s[0]);
  FillSCircle(f, r.s[1]);
  f(r.l);
  f(r.r);
}

// One kind to send through a file. `fill` hands the record over as raw bytes, so records of
// different types can sit in one list and be compared byte by byte.
struct RoundTripCase {
  int32_t kind;
  size_t size;
  std::function<void(Filler&, std::vector<unsigned char>&)> fill;
};

// Hides the record type: the returned `fill` builds a zeroed Rec, lets the typed callback set its
// fields and copies it into the byte block. A field the callback does not touch is therefore
// expected to read back as zero.
template <class Rec>
RoundTripCase Case(int32_t kind, std::function<void(Filler&, Rec&)> fill) {
  return {kind, sizeof(Rec), [fill](Filler& f, std::vector<unsigned char>& block) {
            // Sizes the block to the record before the copy below, which writes sizeof(Rec) bytes
            // into it, and drops whatever an earlier use left there.
            block.assign(sizeof(Rec), 0);
            Rec r{};
            fill(f, r);
            std::memcpy(block.data(), &r, sizeof r);
          }};
}

const char kPtextText[] = "Text \xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8 1";  // EUC-JP
// Lives outside the fill callback because the filled record keeps a pointer to it, and that
// pointer is followed later, when the block is written and when the points are compared.
SPolylinePoint gPolylinePoints[3];

// Kinds that share a record type share a filler: `parc` serves arcs and spirals, `scircle` three
// kinds, `sarc` and `scircle2` two each. The comma operator runs its operands from left to right,
// so the value each field receives is the same on each run.
std::vector<RoundTripCase> RoundTripCases() {
  auto pline = [](Filler& f, PLine& r) {
    f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.mea), f(r.sur), f(r.s), f(r.e);
  };
  auto parc = [](Filler& f, PArc& r) {
    f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.mea), f(r.sur);
    f(r.o), f(r.r), f(r.a), f(r.x), f(r.y), f(r.s), f(r.e);
  };
  auto scircle = [](Filler& f, SCircle& r) { FillSCircle(f, r); };
  auto sarc = [](Filler& f, SArc& r) { FillSArc(f, r); };
  auto scircle2 = [](Filler& f, SCircle2& r) {
    FillHead(f, r.head), FillSCircle(f, r.s[0]), FillSCircle(f, r.s[1]), f(r.l), f(r.r);
  };
  return {
      Case<PPoint>(kKindPpoint, [](Filler& f, PPoint& r) { f(r.atr), f(r.col), f(r.sty), f(r.typ), f(r.p); }),
      Case<PLine>(kKindPline, pline),
      Case<PCircle>(kKindPcircle,
                    [](Filler& f, PCircle& r) {
                      f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.sur), f(r.o), f(r.r), f(r.a), f(r.x), f(r.y);
                    }),
      Case<PArc>(kKindParc, parc),
      Case<PArc>(kKindSpiral, parc),
      Case<PText>(kKindPtext,
                  [](Filler& f, PText& r) {
                    f(r.atr), f(r.col), f(r.sty), f(r.histy);
                    f(r.dec.flags), f(r.dec.sty), f(r.dec.col), f(r.dec.p), f(r.sur);
                    f(r.p), f(r.xv), f(r.yv), f(r.angle_mode), f(r.vector_flag);
                    f(r.a), f(r.w), f(r.h), f(r.ow), f(r.oh), f(r.lr), f(r.ud), f(r.slope), f(r.thick);
                    f.Text(r.facename, sizeof r.facename);
                    // Size mode 2 is written as flags bit 0.
                    r.size_mode = 2;
                    // The writer replaces the two low flag bits with the size mode. The block must
                    // already hold the bits that will be read back, here 01, or the comparison
                    // would report a difference in `flags`.
                    r.dec.flags = (r.dec.flags & ~3u) | 1u;
                    // The record wants a char*, hence the cast. The address will differ after
                    // reading, so the text is compared as a string and the pointer is cleared
                    // before the bytes are compared.
                    r.text = const_cast<char*>(kPtextText);
                  }),
      Case<PPipe>(kKindPpipe,
                  [](Filler& f, PPipe& r) {
                    f(r.atr), f(r.col), f(r.sty), f(r.sur);
                    FillEmbeddedCircle(f, r.sta), FillEmbeddedCircle(f, r.end);
                  }),
      Case<PTube>(kKindPtube,
                  [](Filler& f, PTube& r) {
                    f(r.atr), f(r.col), f(r.sty), f(r.sur);
                    // The arc inside a tube has no lines for its own `histy` and `sur`, so these
                    // two are left at 0, as for the embedded circles.
                    f(r.cen.atr), f(r.cen.col), f(r.cen.sty), f(r.cen.mea);
                    f(r.cen.o), f(r.cen.r), f(r.cen.a), f(r.cen.x), f(r.cen.y), f(r.cen.s), f(r.cen.e);
                    FillEmbeddedCircle(f, r.sta), FillEmbeddedCircle(f, r.end);
                  }),
      Case<PSpline>(kKindPspline,
                    [](Filler& f, PSpline& r) {
                      // `cnt` gets an arbitrary number. That does no harm, because the whole point
                      // array is written whatever the count says.
                      f(r.atr), f(r.col), f(r.sty), f(r.sur), f(r.typ), f(r.cnt), f(r.iv), f(r.ov);
                      for (auto& point : r.p) f(point);
                    }),
      Case<PClip>(kKindPclip,
                  [](Filler& f, PClip& r) { f(r.atr), f(r.col), f(r.sty), f(r.min), f(r.max), f(r.x), f(r.y); }),
      Case<SCircle>(kKindScircle, scircle),
      Case<SArc>(kKindSarc, sarc),
      Case<SRectangle>(kKindSrectangle, scircle),
      Case<SFan>(kKindSfan, [](Filler& f, SFan& r) { FillSFan(f, r); }),
      Case<SPolygon>(kKindSpolygon, [](Filler& f, SPolygon& r) { FillSPolygon(f, r); }),
      Case<SLine2>(kKindSline2,
                   [](Filler& f, SLine2& r) {
                     FillHead(f, r.head);
                     for (SLine2Section& s : r.s)
                       f(s.atr), f(s.col), f(s.sty), f(s.sur), f(s.o), f(s.x), f(s.z), f(s.w);
                     f(r.l), f(r.r);
                   }),
      Case<SCircle2>(kKindScircle2, scircle2),
      Case<SArc2>(
          kKindSarc2,
          [](Filler& f, SArc2& r) { FillHead(f, r.head), FillSArc(f, r.s[0]), FillSArc(f, r.s[1]), f(r.l), f(r.r); }),
      Case<SRectangle2>(kKindSrectangle2, [](Filler& f, SRectangle2& r) { FillSRectangle2(f, r); }),
      Case<SFan2>(kKindSfan2,
                  [](Filler& f, SFan2& r) {
                    f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.hasty), f(r.sur), f(r.hat);
                    FillSFan(f, r.s[0]), FillSFan(f, r.s[1]), f(r.l), f(r.r);
                  }),
      Case<SPolygon2>(kKindSpolygon2,
                      [](Filler& f, SPolygon2& r) {
                        FillHead(f, r.head), FillSPolygon(f, r.s[0]), FillSPolygon(f, r.s[1]), f(r.l), f(r.r);
                      }),
      Case<SBall>(kKindSball, [](Filler& f, SBall& r) { FillHead(f, r.head), f(r.o), f(r.r); }),
      Case<SMesh>(kKindSmesh,
                  [](Filler& f, SMesh& r) {
                    FillHead(f, r.head);
                    // The sizes must lie within 0 to 8, since the reader clamps them to the grid;
                    // 3 and 5 differ, so rows and columns written in each other's place show.
                    r.c[0] = 3;
                    r.c[1] = 5;
                    // Fills all 64 points and not just the 3 by 5 in use, because the whole grid
                    // is stored.
                    for (auto& row : r.p)
                      for (auto& point : row) f(point);
                  }),
      Case<SRectCircle>(
          kKindSrectcircle,
          [](Filler& f, SRectCircle& r) { FillHead(f, r.head), FillSCircle(f, r.r), FillSCircle(f, r.c); }),
      Case<SPolyline>(kKindSpolyline,
                      [](Filler& f, SPolyline& r) {
                        FillHead(f, r.head), f(r.flg);
                        for (SPolylinePoint& p : gPolylinePoints) {
                          // The array is shared by repeated calls, so each point is cleared before
                          // it is filled; the points are later compared with memcmp, which also
                          // sees bytes no field sets.
                          p = SPolylinePoint{};
                          f(p.typ), f(p.sty), f(p.x), f(p.y), f(p.z);
                        }
                        // Has to equal the length of gPolylinePoints: LinesOf and the comparison
                        // both walk the array by this number.
                        r.cnt = 3;
                        r.p = gPolylinePoints;
                      }),
      Case<SRectangle8>(kKindSrectangle8,
                        [](Filler& f, SRectangle8& r) {
                          FillSRectangle2(f, r.base);
                          // Two sets of four corners with three coordinates each, 24 values in
                          // all.
                          for (auto& set : r.v)
                            for (auto& corner : set) f(corner);
                        }),
      Case<PEllipse>(kKindPellipse,
                     [](Filler& f, PEllipse& r) {
                       f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.sur), f(r.o), f(r.r), f(r.x), f(r.y);
                     }),
      Case<PEllipArc>(kKindPelliparc,
                      [](Filler& f, PEllipArc& r) {
                        f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.mea), f(r.sur);
                        f(r.o), f(r.r), f(r.x), f(r.y), f(r.s), f(r.e);
                      }),
      Case<SEllipse>(kKindSellipse, scircle),
      Case<SEllipArc>(kKindSelliparc, sarc),
      Case<SEllipse2>(kKindSellipse2, scircle2),
      Case<Brep>(kKindBrep,
                 [](Filler& f, Brep& r) {
                   f(r.atr), f(r.col), f(r.sty), f(r.histy), f(r.hasty), f(r.fileNo), f(r.sur);
                   for (auto& row : r.matSet) f(row);
                   // Overrides any filled value, because the reader turns everything but 1 into 0.
                   r.fMirror = 1;
                   f.Text(r.code, sizeof r.code);
                 }),
  };
}

// ---------------------------------------------------------------------------
// The value lines each kind's block is written as, field by field in the
// order the file format fixes (outside parameter mode), so that two fields
// written or read in each other's place show.

class ExpectedLines {
 public:
  // Lower-case hex without leading zeros, so 0x1234 becomes "X1234" and 0 becomes "X0". The buffer
  // holds the tag, up to eight digits and the terminator.
  template <class T>
  void X(T value) {
    char text[16];
    std::snprintf(text, sizeof text, "X%x", static_cast<unsigned>(value));
    lines_.push_back(text);
  }
  void I(int32_t value) { lines_.push_back("I" + std::to_string(value)); }
  // Fifteen significant digits with trailing zeros dropped: 3.25 gives "R3.25" and 0.0 gives "R0".
  void R(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "R%.15g", value);
    lines_.push_back(text);
  }
  // Takes one row of numbers, one line per element. Two-dimensional arrays are passed row by row
  // by the callers.
  template <size_t N>
  void R(const double (&values)[N]) {
    for (double v : values) R(v);
  }
  void T(const char* text) { lines_.push_back(std::string("T") + text); }
  // Works for any record with these three members, so it serves both a SolidHeader and the records
  // that hold the words themselves.
  template <class Rec>
  void Head(const Rec& r) {
    X(r.atr), X(r.col), X(r.sty);
  }
  // Leaves out `sur`, which stands earlier in the block, on its own or grouped with the `sur`
  // words of the sections.
  void HeaderWords(const SolidHeader& h) { X(h.histy), X(h.hasty), X(h.hat); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

void CircleLines(ExpectedLines& out, const PCircle& c) {
  out.Head(c), out.R(c.o), out.R(c.r), out.R(c.a), out.R(c.x), out.R(c.y);
}

// Gives only the geometry of a section. Its `sur` and header words are left to the caller, because
// in the two-section kinds they follow the geometry of both sections.
void SectionLines(ExpectedLines& out, const SCircle& s) {
  out.Head(s.head), out.R(s.o), out.R(s.x), out.R(s.z), out.R(s.r);
}

// Shared by srectangle2 and srectangle8, which differ only in the corner lines. `v` is null for
// the former; otherwise the 24 corner values go between the last `sur` and the first header word.
void Srectangle2Lines(ExpectedLines& out, const SRectangle2& r, const double (*v)[4][3]) {
  out.Head(r);
  SectionLines(out, r.s[0]), SectionLines(out, r.s[1]);
  for (int32_t l : r.l) out.I(l);
  out.R(r.r);
  for (uint32_t sur : r.sur) out.X(sur);
  out.X(r.s[0].head.sur), out.X(r.s[1].head.sur);
  if (v)
    for (int set = 0; set < 2; ++set)
      for (const auto& corner : v[set]) out.R(corner);
  // The sections' words come before the owner's own `histy`, `hasty` and `hat`, the reverse of the
  // order used for the three leading words.
  out.HeaderWords(r.s[0].head), out.HeaderWords(r.s[1].head);
  out.X(r.histy), out.X(r.hasty);
  for (uint32_t hat : r.hat) out.X(hat);
}

// An unchecked cast: the block must hold a record of exactly this type, which the kind switch in
// LinesOf guarantees as long as each case names its own record.
template <class Rec>
const Rec& PrimitivesAs(const void* block) {
  return *static_cast<const Rec*>(block);
}

// States the expected lines without calling the writer under test, so an error there cannot hide
// in the expectation. The result excludes the "SS", class and "SE" lines, which the caller adds,
// and has no lines for a child chain, so the block must not carry one.
std::vector<std::string> LinesOf(int32_t kind, const void* block) {
  ExpectedLines out;
  switch (kind) {
    case kKindPpoint: {
      const auto& r = PrimitivesAs<PPoint>(block);
      out.Head(r), out.R(r.p), out.X(r.typ);
      break;
    }
    case kKindPline: {
      const auto& r = PrimitivesAs<PLine>(block);
      out.Head(r), out.R(r.s), out.R(r.e), out.X(r.mea), out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindPcircle: {
      const auto& r = PrimitivesAs<PCircle>(block);
      CircleLines(out, r), out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindParc:
    case kKindSpiral: {
      const auto& r = PrimitivesAs<PArc>(block);
      // `s` and `e` stand before `a`, `x` and `y` in the file, although the filler sets them last.
      out.Head(r), out.R(r.o), out.R(r.r), out.R(r.s), out.R(r.e), out.R(r.a), out.R(r.x), out.R(r.y);
      out.X(r.mea), out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindPellipse: {
      const auto& r = PrimitivesAs<PEllipse>(block);
      out.Head(r), out.R(r.o), out.R(r.r), out.R(r.x), out.R(r.y), out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindPelliparc: {
      const auto& r = PrimitivesAs<PEllipArc>(block);
      out.Head(r), out.R(r.o), out.R(r.r), out.R(r.s), out.R(r.e), out.R(r.x), out.R(r.y);
      out.X(r.mea), out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindPtext: {  // only for size modes other than 0 and 3
      const auto& r = PrimitivesAs<PText>(block);
      // Height comes before width here. Both are doubles, so an exchange would still parse and
      // only the values would give it away.
      out.Head(r), out.R(r.p), out.R(r.h), out.R(r.w), out.R(r.a), out.T(r.text);
      // The low flag bits are fixed to 01 and the vector to three zeros, which holds for size
      // modes 1 and 2; the round trip uses mode 2.
      out.X((r.dec.flags & ~3u) | 1u), out.R(0.0), out.R(0.0), out.R(0.0);
      out.R(r.ow), out.R(r.oh), out.R(r.lr), out.I(r.slope), out.I(r.thick), out.X(r.sur), out.X(r.histy);
      // The lines after the face name are absent from the older form, whose reader has to derive
      // them; see OldPtextDerivesTheLaterFields.
      out.T(r.facename), out.X(r.dec.col), out.X(r.dec.sty), out.X(r.dec.p);
      out.X(r.angle_mode), out.X(r.vector_flag), out.X(r.size_mode), out.R(r.xv), out.R(r.yv), out.R(r.ud);
      break;
    }
    case kKindPpipe: {
      const auto& r = PrimitivesAs<PPipe>(block);
      out.Head(r), CircleLines(out, r.sta), CircleLines(out, r.end), out.X(r.sur);
      break;
    }
    case kKindPtube: {
      const auto& r = PrimitivesAs<PTube>(block);
      const PArc& c = r.cen;
      // The centre arc brings its own three leading words directly after the tube's. Its `mea`
      // follows its geometry, while the `sur` of the tube closes the block after both circles.
      out.Head(r), out.Head(c), out.R(c.o), out.R(c.r), out.R(c.s), out.R(c.e), out.R(c.a), out.R(c.x);
      out.R(c.y), out.X(c.mea), CircleLines(out, r.sta), CircleLines(out, r.end), out.X(r.sur);
      break;
    }
    case kKindPspline: {
      const auto& r = PrimitivesAs<PSpline>(block);
      out.Head(r), out.X(r.typ), out.X(r.cnt);
      for (const auto& point : r.p) out.R(point);
      out.X(r.sur);
      out.R(r.iv), out.R(r.ov);  // later lines
      break;
    }
    case kKindPclip: {
      const auto& r = PrimitivesAs<PClip>(block);
      out.Head(r), out.R(r.min), out.R(r.max), out.R(r.x), out.R(r.y);
      break;
    }
    case kKindScircle:
    case kKindSrectangle:
    case kKindSellipse: {
      const auto& r = PrimitivesAs<SCircle>(block);
      SectionLines(out, r), out.X(r.head.sur), out.HeaderWords(r.head);
      break;
    }
    case kKindSarc:
    case kKindSelliparc: {
      const auto& r = PrimitivesAs<SArc>(block);
      out.Head(r), out.R(r.o), out.R(r.x), out.R(r.z), out.R(r.r), out.R(r.s), out.R(r.e);
      out.X(r.sur), out.X(r.histy);
      break;
    }
    case kKindSfan: {
      const auto& r = PrimitivesAs<SFan>(block);
      out.Head(r.head), out.R(r.o), out.R(r.x), out.R(r.z), out.R(r.r), out.R(r.s), out.R(r.e);
      out.X(r.head.sur), out.HeaderWords(r.head);
      break;
    }
    case kKindSpolygon: {
      const auto& r = PrimitivesAs<SPolygon>(block);
      out.Head(r.head), out.R(r.o), out.R(r.x), out.R(r.z), out.R(r.r), out.I(r.n);
      out.X(r.head.sur), out.HeaderWords(r.head);
      break;
    }
    case kKindSball: {
      const auto& r = PrimitivesAs<SBall>(block);
      out.Head(r.head), out.R(r.o), out.R(r.r), out.X(r.head.sur), out.HeaderWords(r.head);
      break;
    }
    case kKindSmesh: {
      const auto& r = PrimitivesAs<SMesh>(block);
      out.Head(r.head), out.I(r.c[0]), out.I(r.c[1]);
      // The first pass writes only x for all 64 points. The y and z values follow after the header
      // words, 128 lines that a reader of the first form does not expect, which gives 3 + 2 + 64 +
      // 4 + 128 = 201 value lines.
      for (const auto& row : r.p)
        for (const auto& point : row) out.R(point[0]);
      out.X(r.head.sur), out.HeaderWords(r.head);
      for (const auto& row : r.p)  // later lines
        for (const auto& point : row) out.R(point[1]), out.R(point[2]);
      break;
    }
    case kKindSline2: {
      const auto& r = PrimitivesAs<SLine2>(block);
      out.Head(r.head);
      for (const SLine2Section& s : r.s) out.Head(s), out.R(s.o), out.R(s.x), out.R(s.z), out.R(s.w);
      out.I(r.l[0]), out.I(r.l[1]), out.R(r.r), out.X(r.head.sur), out.X(r.s[0].sur), out.X(r.s[1].sur);
      out.HeaderWords(r.head);
      break;
    }
    case kKindScircle2:
    case kKindSellipse2: {
      const auto& r = PrimitivesAs<SCircle2>(block);
      out.Head(r.head), SectionLines(out, r.s[0]), SectionLines(out, r.s[1]), out.I(r.l), out.R(r.r);
      // All `sur` words come first, the owner's before the sections'; the header words after them
      // run the other way, sections before owner.
      out.X(r.head.sur), out.X(r.s[0].head.sur), out.X(r.s[1].head.sur);
      out.HeaderWords(r.s[0].head), out.HeaderWords(r.s[1].head), out.HeaderWords(r.head);
      break;
    }
    case kKindSpolygon2: {
      const auto& r = PrimitivesAs<SPolygon2>(block);
      out.Head(r.head);
      for (const SPolygon& s : r.s) out.Head(s.head), out.R(s.o), out.R(s.x), out.R(s.z), out.R(s.r), out.I(s.n);
      out.I(r.l), out.R(r.r), out.X(r.head.sur), out.X(r.s[0].head.sur), out.X(r.s[1].head.sur);
      out.HeaderWords(r.s[0].head), out.HeaderWords(r.s[1].head), out.HeaderWords(r.head);
      break;
    }
    case kKindSrectcircle: {
      const auto& r = PrimitivesAs<SRectCircle>(block);
      out.Head(r.head), SectionLines(out, r.r), SectionLines(out, r.c);
      out.X(r.head.sur), out.X(r.r.head.sur), out.X(r.c.head.sur);
      out.HeaderWords(r.r.head), out.HeaderWords(r.c.head), out.HeaderWords(r.head);
      break;
    }
    case kKindSarc2: {
      const auto& r = PrimitivesAs<SArc2>(block);
      out.Head(r.head);
      for (const SArc& s : r.s) out.Head(s), out.R(s.o), out.R(s.x), out.R(s.z), out.R(s.r), out.R(s.s), out.R(s.e);
      out.I(r.l), out.R(r.r), out.X(r.head.sur), out.X(r.s[0].sur), out.X(r.s[1].sur);
      // The arc sections contribute just `histy` here, where other two-section kinds write three
      // words per section.
      out.X(r.s[0].histy), out.X(r.s[1].histy), out.HeaderWords(r.head);
      break;
    }
    case kKindSrectangle2:
      Srectangle2Lines(out, PrimitivesAs<SRectangle2>(block), nullptr);
      break;
    case kKindSrectangle8:
      // An srectangle8 is an srectangle2 in `base` plus the corner array, so the same helper
      // writes both.
      Srectangle2Lines(out, PrimitivesAs<SRectangle8>(block).base, PrimitivesAs<SRectangle8>(block).v);
      break;
    case kKindSfan2: {
      const auto& r = PrimitivesAs<SFan2>(block);
      out.Head(r);
      for (const SFan& s : r.s)
        out.Head(s.head), out.R(s.o), out.R(s.x), out.R(s.z), out.R(s.r), out.R(s.s), out.R(s.e);
      out.I(r.l), out.R(r.r);
      for (uint32_t sur : r.sur) out.X(sur);
      out.X(r.s[0].head.sur), out.X(r.s[1].head.sur);
      out.HeaderWords(r.s[0].head), out.HeaderWords(r.s[1].head), out.X(r.histy), out.X(r.hasty);
      for (uint32_t hat : r.hat) out.X(hat);
      break;
    }
    case kKindSpolyline: {
      const auto& r = PrimitivesAs<SPolyline>(block);
      // The count precedes its points, and five lines follow for each of them: typ, sty, x, y, z.
      // The header words come only after the last point.
      out.Head(r.head), out.X(r.head.sur), out.X(r.flg), out.I(r.cnt);
      for (int32_t i = 0; i < r.cnt; ++i)
        out.I(r.p[i].typ), out.X(r.p[i].sty), out.R(r.p[i].x), out.R(r.p[i].y), out.R(r.p[i].z);
      out.HeaderWords(r.head);
      break;
    }
    case kKindBrep: {
      const auto& r = PrimitivesAs<Brep>(block);
      out.Head(r), out.X(r.sur), out.X(r.histy), out.X(r.hasty), out.I(r.fileNo);
      for (const auto& row : r.matSet) out.R(row);
      out.X(r.fMirror), out.T(r.code);
      break;
    }
    default:
      // Makes the test fail when a kind is added to the case list without a line order here,
      // rather than comparing against an empty list unexplained.
      ADD_FAILURE() << "no line order for kind " << kind;
  }
  return out.lines();
}

// Clears the pointer words that live only in memory.
void ClearPointers(int32_t kind, unsigned char* block) {
  // The offset is negative for a kind that has no chain. Addresses differ between the written and
  // the read block even when what they point to is equal, so callers compare text and points first
  // and clear both blocks afterwards.
  const int chain = ChildChainOffset(kind);
  if (chain >= 0) std::memset(block + chain, 0, sizeof(Index*));
  if (kind == kKindPtext) std::memset(block + offsetof(PText, text), 0, sizeof(char*));
  if (kind == kKindSpolyline) std::memset(block + offsetof(SPolyline, p), 0, sizeof(SPolylinePoint*));
}

// The caller owns the entity and frees it, alone or linked into a chain, with FreeEntityChain. The
// name subrecord gives the entity some content of its own to write.
Index* MakeChildEntity(uint32_t number, const char* name) {
  Index* e = AllocEntity();
  e->no = number;
  e->classNo = 51;  // "line"
  e->layer = 1;
  EXPECT_EQ(AddSubrecords(e, kKindEntname, {name}), 0);
  return e;
}

// Splits at line ends and drops them; the newline that closes the text does not produce an extra
// empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PrimitiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStoreLayer();
    // mkdtemp replaces the six X characters in place, so the string has to be writable and holds
    // the real folder name afterwards. A folder per test keeps parallel runs apart.
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-prims-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/prims.db";
    entity_ = AllocEntity();
  }
  void TearDown() override {
    FreeEntity(entity_);
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // disturb the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    ResetStoreLayer();
  }

  // 1: the blocks are written and read as a part template's.
  uint8_t parameterMode_ = 0;

  // Writes one subrecord block as the whole text of a store file.
  void WriteBlock(int32_t kind, const void* block) {
    // The node is built by hand on the stack and merely borrows `block`, so the block needs no
    // entity and stays the caller's. An ASSERT in here leaves this helper but not the test that
    // called it.
    DbFile* file = OpenDbFile(path_.c_str(), 'W');
    ASSERT_NE(file, nullptr);
    // Copied from the fixture after opening and before writing, since it decides whether dimension
    // fields appear as numbers or as placeholders.
    file->parameterMode = parameterMode_;
    SubrecordNode node{static_cast<uint32_t>(kind), GetSubrecordKindSize(kind), const_cast<void*>(block), nullptr};
    EXPECT_EQ(WriteDbSubrecord(file, &node), 0);
    EXPECT_EQ(CloseDbFile(file), 0);
  }

  // The text behind the header line.
  std::string Body() const {
    // Opened in binary so that line ends arrive unchanged. The file must hold at least the header
    // line; substr throws if the text is shorter than that.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().substr(kDbHeaderLineLength);
  }

  void WriteBody(const std::string& body) {
    // For bodies the writer would not produce: old forms, damaged blocks and wrong tags. The
    // regular header line goes in front, so they are read as the same file form as written blocks.
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteDbHeaderLine(f), 0);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }

  // Reads every subrecord block of the file into `entity_`, as the file
  // readers do (child chains pass into the nodes).
  DbStatus ReadBlocks() {
    // Appends to `entity_` and does not clear it, so a test that reads twice and looks at the
    // first subrecord calls ClearEntity in between.
    DbFile* file = OpenDbFile(path_.c_str(), 'r');
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    file->parameterMode = parameterMode_;
    char line[kDbLineSize];
    DbStatus status = kDbOk;
    // The status is tested before the next line is fetched, so reading stops at the first failed
    // block. ReadDbSubrecord expects the "SS" line to be consumed already; lines outside a block
    // are passed over.
    while (status == kDbOk && ReadDbLine(line, sizeof line, file) == 0)
      if (std::strncmp(line, "SS", 2) == 0) status = ReadDbSubrecord(file, entity_);
    CloseDbFile(file);
    return status;
  }

  void ClearEntity() {
    // Both ends of the list must be reset after the nodes are freed, or the next append would link
    // to a freed last node.
    FreeSubrecordList(entity_->firstSubrecord);
    entity_->firstSubrecord = entity_->lastSubrecord = nullptr;
  }

  // Looks at the last subrecord, so repeated calls without clearing still see the newest one.
  // Pointers in the returned copy, such as a text, still belong to `entity_` and end with its
  // subrecords.
  template <class Rec>
  Rec ReadBack(int32_t kind, const Rec& written) {
    WriteBlock(kind, &written);
    EXPECT_EQ(ReadBlocks(), 0);
    Rec r{};
    const SubrecordNode* node = entity_->lastSubrecord;
    EXPECT_NE(node, nullptr);
    if (node) std::memcpy(&r, node->data, sizeof r);
    return r;
  }

  std::string folder_;
  std::string path_;
  Index* entity_ = nullptr;
};

// ---------------------------------------------------------------------------

// Every kind is written in the line order of the file format and read back
// field for field.
TEST_F(PrimitiveFileTest, EveryKindSurvivesWriteAndRead) {
  const std::vector<RoundTripCase> cases = RoundTripCases();
  // Guards the case list against losing an entry; adding a kind means raising this number as well
  // as giving LinesOf a case.
  ASSERT_EQ(cases.size(), 32u);
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(GetSubrecordKindName(c.kind));
    // The registered size decides how many bytes are stored for the kind in memory, so it has to
    // agree with the struct the tests and handlers cast to.
    EXPECT_EQ(static_cast<size_t>(GetSubrecordKindSize(c.kind)), c.size);
    EXPECT_NE(LookupSubrecordHandler(c.kind), nullptr) << "installed at first use";
    Filler f;
    std::vector<unsigned char> written;
    c.fill(f, written);
    WriteBlock(c.kind, written.data());
    std::vector<std::string> expected = LinesOf(c.kind, written.data());
    expected.insert(expected.begin(), {"SS", std::string("C") + GetSubrecordKindName(c.kind)});
    expected.push_back("SE");
    const std::vector<std::string> lines = Lines(Body());
    EXPECT_EQ(lines.size(), expected.size());
    // Stops at the first difference, since one line too many or too few shifts all that follow and
    // would bury the cause.
    for (size_t i = 0; i < lines.size() && i < expected.size(); ++i)
      if (lines[i] != expected[i]) {
        ADD_FAILURE() << "line " << i << " is " << lines[i] << ", expected " << expected[i];
        break;
      }

    // The entity is shared by all kinds, and the checks below expect exactly one subrecord in it.
    ClearEntity();
    ASSERT_EQ(ReadBlocks(), 0);
    const SubrecordNode* node = entity_->firstSubrecord;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->kind, static_cast<uint32_t>(c.kind));
    EXPECT_EQ(static_cast<size_t>(node->length), c.size);

    // Works on a copy: clearing the pointers in the node itself would make the entity lose the
    // text or points it has to free.
    std::vector<unsigned char> read(static_cast<const unsigned char*>(node->data),
                                    static_cast<const unsigned char*>(node->data) + c.size);
    if (c.kind == kKindPtext) {
      PText r;
      std::memcpy(&r, read.data(), sizeof r);
      EXPECT_STREQ(r.text, kPtextText);
    }
    if (c.kind == kKindSpolyline) {
      SPolyline r;
      std::memcpy(&r, read.data(), sizeof r);
      ASSERT_EQ(r.cnt, 3);
      EXPECT_EQ(std::memcmp(r.p, gPolylinePoints, sizeof gPolylinePoints), 0);
    }
    ClearPointers(c.kind, written.data());
    ClearPointers(c.kind, read.data());
    // Covers the whole record, including fields nobody filled, so a reader that leaves something
    // in an unrelated field is caught too.
    for (size_t i = 0; i < c.size; ++i)
      if (read[i] != written[i]) {
        ADD_FAILURE() << "first differing byte at offset " << i;
        break;
      }
  }
}

// Lines and arcs written by older programs kept the marks in bits 28-31.
TEST_F(PrimitiveFileTest, OldMarkWordsOfLinesAndArcsAreConverted) {
  // The expected words follow two independent moves. Bits 30-31 go down by 11 to 19-20 and replace
  // what stood in bits 19-24; bits 28-29 go down by 15 to 13-14 and replace bits 13-18. So
  // 0x3007e001 loses 0x7e000, gains 0x6000 and reads as 0x6001. With the top four bits clear the
  // word stays as it is.
  struct MarkCase {
    int32_t kind;
    uint32_t written;
    uint32_t read;
  } const cases[] = {
      {kKindPline, 0x80000000u, 0x00100000u},         // bit 31 -> bit 20
      {kKindPline, 0x81F80000u, 0x00100000u},         // old start mark bits cleared
      {kKindPline, 0x30000000u, 0x00006000u},         // bits 28-29 -> 13-14
      {kKindPline, 0x3007E000u | 0x1u, 0x00006001u},  // old end mark bits cleared
      {kKindPline, 0xF0000000u, 0x00186000u},         // both steps
      {kKindPline, 0x0FFFFFFFu, 0x0FFFFFFFu},         // current form
      {kKindParc, 0x40000000u, 0x00080000u},          // bit 30 -> bit 19
      {kKindSpiral, 0x20000000u, 0x00004000u},        // bit 29 -> bit 14
      {kKindPelliparc, 0xF0000000u, 0xF0000000u},     // never converted
      {kKindPelliparc, 0x80000000u, 0x80000000u},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(testing::Message() << GetSubrecordKindName(c.kind) << " " << std::hex << c.written);
    uint32_t mea = 0;
    // The mark word sits in a different record type for each kind, so each branch builds its own;
    // arcs and spirals share the last one.
    if (c.kind == kKindPline) {
      PLine r{};
      r.mea = c.written;
      mea = ReadBack(c.kind, r).mea;
    } else if (c.kind == kKindPelliparc) {
      PEllipArc r{};
      r.mea = c.written;
      mea = ReadBack(c.kind, r).mea;
    } else {
      PArc r{};
      r.mea = c.written;
      mea = ReadBack(c.kind, r).mea;
    }
    EXPECT_EQ(mea, c.read);
    // The conversion function knows nothing of kinds and would change 0xf0000000. For pelliparc it
    // is the reader that must leave the word alone, so the direct call is not compared.
    if (c.kind != kKindPelliparc) {
      EXPECT_EQ(ConvertOldMarkWord(c.written), c.read);
    }
  }
}

// The lines of a ptext from its first line: atr, col, sty, p (3), h, w, a,
// text, flags, the fixed-size vector (3), ...
constexpr size_t kPtextFlagsLine = 2 + 10;
// Indices count from the "SS" line: two frame lines and ten value lines put the flags at 12 and
// the vector at 13 to 15.
constexpr size_t kPtextFixedSizeLine = kPtextFlagsLine + 1;

TEST_F(PrimitiveFileTest, PtextWritesTheSizeModeIntoTheOldLines) {
  // Size mode 3 is written as flag bits 2, modes 1 and 2 both as 1, and mode 0 as 0. The vector
  // carries a direction only in mode 3: the text's own `xv` with angle mode 1, otherwise the plain
  // x axis 1, 0, 0.
  struct SizeCase {
    uint8_t sizeMode;
    uint8_t angleMode;
    uint32_t flagBits;
    const char* fixedSize[3];
  } const cases[] = {
      {3, 1, 2, {"R0.5", "R-0.25", "R2"}},  // the text's x direction
      {3, 0, 2, {"R1", "R0", "R0"}},       {0, 1, 0, {"R0", "R0", "R0"}},
      {1, 1, 1, {"R0", "R0", "R0"}},       {2, 0, 1, {"R0", "R0", "R0"}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size_mode " << int(c.sizeMode) << " angle_mode " << int(c.angleMode));
    PText r{};
    // Starting with both size bits set proves that the writer replaces them and does not merely
    // add to them: mode 3 must give "Xe0000002", with the top bits untouched.
    r.dec.flags = 0xE0000003u;  // frame shape 7 and stale size bits
    r.size_mode = c.sizeMode;
    r.angle_mode = c.angleMode;
    r.xv[0] = 0.5, r.xv[1] = -0.25, r.xv[2] = 2;
    r.text = const_cast<char*>("abc");
    WriteBlock(kKindPtext, &r);
    const std::vector<std::string> lines = Lines(Body());
    ASSERT_GT(lines.size(), kPtextFixedSizeLine + 3);
    EXPECT_EQ(lines[2 + 9], "Tabc");
    char flags[16];
    std::snprintf(flags, sizeof flags, "X%x", 0xE0000000u | c.flagBits);
    EXPECT_EQ(lines[kPtextFlagsLine], flags);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[kPtextFixedSizeLine + i], c.fixedSize[i]);
  }
}

// A ptext of the old form: its lines end with `facename`.
std::string OldPtextBlock(uint32_t flags) {
  char flagsLine[16];
  std::snprintf(flagsLine, sizeof flagsLine, "X%x\n", flags);
  return std::string(
             "SS\nCptext\nX1\nX2\nX3\nR10\nR20\nR30\n"  // atr col sty p
             "R4\nR3\nR45\nTold text\n") +              // h w a text
         flagsLine +
         "R0.5\nR0.75\nR1\n"                   // fixed-size vector
         "R5\nR6\nR7\n"                        // ow oh lr
         "I-2\nI3\nX80000000\nX11\nTMincho\n"  // slope thick sur histy facename
         "SE\n";
}

TEST_F(PrimitiveFileTest, OldPtextDerivesTheLaterFields) {
  // Decoration colour 5, style 0x1234 and p 2 in the flags, size bits 1-0.
  const uint32_t decoration = 5u << 19 | 0x1234u << 3 | 2u << 27;
  // The decoration word works out as 0x102891a0: colour from bit 19, style from bit 3, p from bit
  // 27, with the size bits free at the bottom. The last case sets both size bits and shows that
  // bit 1 outranks bit 0.
  struct OldCase {
    uint32_t sizeBits;
    uint8_t sizeMode, angleMode, vectorFlag;
    double xv0;
  } const cases[] = {
      {2, 3, 1, 1, 0.5},  // bit 1: sizes from the measure settings, x direction from the vector
      {1, 1, 0, 0, 0.0},
      {0, 0, 0, 0, 0.0},
      {3, 3, 1, 1, 0.5},
  };
  for (const OldCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size bits " << c.sizeBits);
    WriteBody(OldPtextBlock(decoration | c.sizeBits));
    ClearEntity();
    ASSERT_EQ(ReadBlocks(), 0);
    ASSERT_NE(entity_->firstSubrecord, nullptr);
    const PText& r = *static_cast<const PText*>(entity_->firstSubrecord->data);
    EXPECT_EQ(r.size_mode, c.sizeMode);
    EXPECT_EQ(r.angle_mode, c.angleMode);
    EXPECT_EQ(r.vector_flag, c.vectorFlag);
    EXPECT_EQ(r.xv[0], c.xv0);
    EXPECT_EQ(r.xv[1], c.xv0 ? 0.75 : 0.0);
    // The old form has no line for `ud`, so it takes over the value of `oh`, which is R6 in the
    // block.
    EXPECT_EQ(r.ud, 6.0);  // oh
    EXPECT_EQ(r.dec.col, 5);
    EXPECT_EQ(r.dec.sty, 0x1234);
    EXPECT_EQ(r.dec.p, 2);
    // Splitting the decoration into its own fields must not strip the bits from the flag word
    // itself.
    EXPECT_EQ(r.dec.flags, decoration | c.sizeBits);
    EXPECT_EQ(r.h, 4.0);
    EXPECT_EQ(r.w, 3.0);
    EXPECT_EQ(r.slope, -2);
    EXPECT_EQ(r.sur, 0x80000000u);
    EXPECT_STREQ(r.facename, "Mincho");
    EXPECT_STREQ(r.text, "old text");
  }
}

TEST_F(PrimitiveFileTest, PtextWithSizeMode3AndAngleMode1ReadsBackWhole) {
  PText r{};
  r.size_mode = 3;
  r.angle_mode = 1;
  r.vector_flag = 1;
  r.dec.flags = 2;
  r.xv[0] = 0.6, r.xv[1] = 0.8;
  r.yv[1] = 1;
  // Differs from `oh` on purpose: equal values would hide a reader that still derives `ud` from
  // `oh` although the line is present.
  r.ud = 9;
  r.oh = 4;
  // An empty text has to come back as an empty string and not as a null pointer, which the string
  // comparison at the end would reject.
  r.text = const_cast<char*>("");
  const PText back = ReadBack(kKindPtext, r);
  EXPECT_EQ(back.size_mode, 3);
  EXPECT_EQ(back.angle_mode, 1);
  EXPECT_EQ(back.vector_flag, 1);
  EXPECT_EQ(back.xv[0], 0.6);
  EXPECT_EQ(back.xv[1], 0.8);
  EXPECT_EQ(back.ud, 9.0);
  EXPECT_EQ(back.dec.flags, 2u);
  EXPECT_STREQ(back.text, "");
}

// ---------------------------------------------------------------------------
// spolyline: the count in the file decides the points that follow.

std::string SpolylineBlock(const char* count, const std::string& points) {
  // The fixed lines are atr 1, col 2, sty 3, sur 4 and flg 1 before the count, and histy 5, hasty
  // 6 and hat 7 after the points. A `hat` of 7 thus shows that the reader took exactly the right
  // number of point lines.
  return std::string("SS\nCspolyline\nX1\nX2\nX3\nX4\nX1\n") + count + "\n" + points + "X5\nX6\nX7\nSE\n";
}

TEST_F(PrimitiveFileTest, SpolylineWithoutPointsAddsNothing) {
  // A count of zero or less is not an error: the read succeeds, but the entity gets no subrecord.
  for (const char* count : {"I0", "I-3"}) {
    SCOPED_TRACE(count);
    WriteBody(SpolylineBlock(count, ""));
    EXPECT_EQ(ReadBlocks(), 0);
    EXPECT_EQ(CountSubrecords(entity_, kKindSpolyline), 0);
  }
}

TEST_F(PrimitiveFileTest, SpolylineKeepsItsPointsBehindTheBlock) {
  WriteBody(SpolylineBlock("I3", "I1\nX10\nR1\nR2\nR3\nI4\nX11\nR0\nR0\nR1\nI0\nX12\nR7\nR8\nR9\n"));
  ASSERT_EQ(ReadBlocks(), 0);
  const SubrecordNode* node = entity_->firstSubrecord;
  ASSERT_NE(node, nullptr);
  // The length covers the record alone; the points behind it are not counted.
  EXPECT_EQ(node->length, 48);
  const SPolyline& r = *static_cast<const SPolyline*>(node->data);
  EXPECT_EQ(r.cnt, 3);
  EXPECT_EQ(r.flg, 1u);
  EXPECT_EQ(r.head.sur, 4u);
  EXPECT_EQ(r.head.hat, 7u);
  // 48 + 96 bytes: the three points lie right behind the block.
  ASSERT_EQ(static_cast<const void*>(r.p), static_cast<const char*>(node->data) + 48);
  EXPECT_EQ(r.p[0].typ, 1);
  EXPECT_EQ(r.p[1].typ, 4);
  // The X lines are hexadecimal, so "X11" is 0x11, that is 17.
  EXPECT_EQ(r.p[1].sty, 0x11);
  EXPECT_EQ(r.p[2].x, 7.0);
  EXPECT_EQ(r.p[2].z, 9.0);
}

TEST_F(PrimitiveFileTest, SpolylineCountBeyondTheBoundFailsWithoutAllocating) {
  // 1048577 is one more than 2 to the power 20. The count 1048576 itself passes this check, as the
  // next test shows by getting as far as the missing points.
  for (const char* count : {"I2147483647", "I1048577"}) {
    SCOPED_TRACE(count);
    WriteBody(SpolylineBlock(count, "I1\nX10\nR1\nR2\nR3\n"));
    EXPECT_EQ(ReadBlocks(), kStSpolylineHandlerNoMemory);
    EXPECT_EQ(CountSubrecords(entity_, kKindSpolyline), 0);
  }
}

// A count the block does not back with its points is a damaged block: no
// points are made up as zeros (a short block could otherwise ask for the
// largest list with a few lines), and the reader says where it stopped.
TEST_F(PrimitiveFileTest, SpolylineCountBeyondItsPointsIsRefused) {
  const std::string onePoint = "I1\nX10\nR1\nR2\nR3\n";
  const struct {
    const char* name;
    std::string body;
    const char* failure;
  } cases[] = {
      {"EndsBeforeThePoints", "SS\nCspolyline\nX1\nX2\nX3\nX4\nX1\nI1048576\nSE\n", "\"SE\" ends a spolyline"},
      {"EndsAfterOnePoint", "SS\nCspolyline\nX1\nX2\nX3\nX4\nX1\nI3\n" + onePoint + "SE\n", "\"SE\" ends a spolyline"},
      {"FileEndsAfterOnePoint", "SS\nCspolyline\nX1\nX2\nX3\nX4\nX1\nI3\n" + onePoint,
       "the file ends inside a spolyline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects zero spolylines, so nothing from the case before may remain.
    ClearEntity();
    WriteBody(c.body);
    EXPECT_EQ(ReadBlocks(), kStSpolylineHandlerNoMemory);
    EXPECT_EQ(CountSubrecords(entity_, kKindSpolyline), 0);
    // A count that is too large and a list that is too short share one status; the description is
    // what tells the two endings apart.
    EXPECT_NE(DescribeDbReadFailure().find(c.failure), std::string::npos) << DescribeDbReadFailure();
  }
}

// A list longer than the first steps of the reader's array keeps every point.
TEST_F(PrimitiveFileTest, SpolylineLongListReadsWhole) {
  std::string points;
  // Both typ and x carry the index, so a point lost or doubled while the array grows shows at its
  // position.
  for (int i = 0; i < 40; ++i) points += "I" + std::to_string(i) + "\nX0\nR" + std::to_string(i) + "\nR0\nR1\n";
  WriteBody(SpolylineBlock("I40", points));
  ASSERT_EQ(ReadBlocks(), 0);
  ASSERT_EQ(CountSubrecords(entity_, kKindSpolyline), 1);
  const SPolyline& r = *static_cast<const SPolyline*>(entity_->firstSubrecord->data);
  ASSERT_EQ(r.cnt, 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(r.p[i].typ, i);
    EXPECT_EQ(r.p[i].x, i);
    EXPECT_EQ(r.p[i].z, 1.0);
  }
  EXPECT_EQ(r.head.hat, 7u);
}

TEST_F(PrimitiveFileTest, SpolylinePointArrayAllocationFailure) {
  WriteBody(SpolylineBlock("I2", "I1\nX10\nR1\nR2\nR3\n"));
  DbFile* file = OpenDbFile(path_.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  char line[kDbLineSize];
  ASSERT_EQ(ReadDbLine(line, sizeof line, file), 0);
  // Armed only now, with the file open and "SS" consumed, so the failure strikes inside the
  // subrecord reader and not while the file is opened.
  FailStoreAllocationsAfterForTest(0);
  const DbStatus status = ReadDbSubrecord(file, entity_);
  // Lifted before anything is checked or closed, so that later allocations, also those of other
  // tests, work again.
  FailStoreAllocationsAfterForTest(-1);
  CloseDbFile(file);
  EXPECT_EQ(status, kStSpolylineHandlerNoMemory);
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

TEST_F(PrimitiveFileTest, SpolylineBadPointLineEndsTheRead) {
  // "T2" stands where the y value of the first point belongs. A wrong tag keeps its own status and
  // is not reported as a short list.
  WriteBody(SpolylineBlock("I2", "I1\nX10\nR1\nT2\nR3\n"));
  EXPECT_EQ(ReadBlocks(), kStReadDbValueWrongTag);
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

// An empty spolyline still owns the nested chain written behind it: it is
// read (and dropped), so that the child's lines do not land in the owner.
TEST_F(PrimitiveFileTest, EmptySpolylineSkipsItsChildChain) {
  // The child holds an entname and an sball of its own. If its lines were not consumed as a chain,
  // the owner would end up with that entname and a second sball, which is what the counts below
  // test.
  WriteBody(
      "ES\nN00000009\nCline.0\nL1\n"
      "SS\nCspolyline\nX1\nX2\nX3\nX4\nX0\nI0\nX5\nX6\nX7\n"
      "NS\nES\nN00000005\nCline.0\nL1\nSS\nCentname\nTchild\nSE\nSS\nCsball\nX9\nSE\nEE\nNE\nSE\n"
      "SS\nCsball\nX1\nX2\nX3\nR1\nR2\nR3\nR4\nSE\nEE\nNE\n");
  DbFile* file = OpenDbFile(path_.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  Index* chain = nullptr;
  EXPECT_EQ(ReadDbSection(file, &chain), 0);
  CloseDbFile(file);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->next, nullptr);
  EXPECT_EQ(CountSubrecords(chain, kKindSpolyline), 0);
  EXPECT_EQ(CountSubrecords(chain, kKindEntname), 0);
  ASSERT_EQ(CountSubrecords(chain, kKindSball), 1);
  SBall ball{};
  EXPECT_EQ(GetSubrecord(chain, kKindSball, 1, &ball), 0);
  // The owner's ball has radius line R4, the child's ball has no radius line at all, so 4.0
  // identifies the right one.
  EXPECT_EQ(ball.r, 4.0);
  FreeEntityChain(chain);
}

// ---------------------------------------------------------------------------

TEST_F(PrimitiveFileTest, BrepMirrorFlagIsOneOnlyForExactlyOne) {
  // "X101" is the telling case: its low byte is 1, so a reader that narrows the word to a byte
  // before comparing would wrongly read a mirror flag.
  struct MirrorCase {
    const char* line;
    uint8_t read;
  } const cases[] = {{"X1", 1}, {"X2", 0}, {"X0", 0}, {"X101", 0}, {"Xffffffff", 0}};
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string body = "SS\nCbrep\nX1\nX2\nX3\nX4\nX5\nX6\nI7\n";
    // The sixteen matrix values are their own indices, row by row, so the last element [3][3] must
    // be 15.
    for (int i = 0; i < 16; ++i) body += "R" + std::to_string(i) + "\n";
    body += std::string(c.line) + "\nTB-100\nSE\n";
    WriteBody(body);
    ClearEntity();
    ASSERT_EQ(ReadBlocks(), 0);
    const Brep& r = *static_cast<const Brep*>(entity_->firstSubrecord->data);
    EXPECT_EQ(r.fMirror, c.read);
    EXPECT_EQ(r.fileNo, 7);
    EXPECT_EQ(r.matSet[3][3], 15.0);
    EXPECT_STREQ(r.code, "B-100");
  }
  Brep mirrored{};
  mirrored.fMirror = 2;
  // The same rule seen from a record: a flag of 2 in memory does not come back as mirrored after a
  // write and a read.
  EXPECT_EQ(ReadBack(kKindBrep, mirrored).fMirror, 0);
}

TEST_F(PrimitiveFileTest, BrepCodeLongerThanItsFieldIsCut) {
  std::string body = "SS\nCbrep\nX1\nX2\nX3\nX4\nX5\nX6\nI7\n";
  for (int i = 0; i < 16; ++i) body += "R0\n";
  body += "X1\nT" + std::string(80, 'C') + "\nSE\n";
  WriteBody(body);
  ASSERT_EQ(ReadBlocks(), 0);
  const Brep& r = *static_cast<const Brep*>(entity_->firstSubrecord->data);
  // The 80 characters exceed the field, so the code is cut to leave room for the terminator. The
  // overlong text does not make the read fail.
  EXPECT_EQ(std::strlen(r.code), kBrepCodeSize - 1);
}

// ---------------------------------------------------------------------------
// Part templates: the dimension fields come from the parameter list.

TEST_F(PrimitiveFileTest, ParameterModeTakesLineCoordinatesFromTheList) {
  PLine line{};
  // These two numbers must not reach the file: in parameter mode a placeholder is written for each
  // coordinate, while the colour below is kept as usual.
  line.s[0] = 11, line.e[2] = 66;
  line.col = 4;
  parameterMode_ = 1;
  WriteBlock(kKindPline, &line);
  const std::vector<std::string> lines = Lines(Body());
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[3], "X4");
  for (size_t i = 5; i < 11; ++i) EXPECT_EQ(lines[i], "R$$$");

  const char list[] = ",1.00,2.00,3.00,4.00,5.00,6.00";
  // Installs the list that the following reads draw from, one value per placeholder, so it has to
  // run before ReadBlocks. The list begins with a comma.
  EXPECT_EQ(ReadCommaValue(0, list), 0);
  ASSERT_EQ(ReadBlocks(), 0);
  const PLine& r = *static_cast<const PLine*>(entity_->firstSubrecord->data);
  EXPECT_EQ(r.s[0], 1.0);
  EXPECT_EQ(r.s[1], 2.0);
  EXPECT_EQ(r.s[2], 3.0);
  EXPECT_EQ(r.e[0], 4.0);
  EXPECT_EQ(r.e[1], 5.0);
  EXPECT_EQ(r.e[2], 6.0);
  EXPECT_EQ(r.col, 4);
}

TEST_F(PrimitiveFileTest, ParameterModeRunsOutOfParameters) {
  PLine line{};
  parameterMode_ = 1;
  WriteBlock(kKindPline, &line);
  // Two values for six coordinates: the third one finds the list exhausted, and the half-filled
  // line is not added.
  EXPECT_EQ(ReadCommaValue(0, ",1.00,2.00"), 0);
  EXPECT_EQ(ReadBlocks(), kStReadCommaValueExhausted);
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

TEST_F(PrimitiveFileTest, ParameterModeLeavesClipBoxesAndSplinesAlone) {
  parameterMode_ = 1;
  PClip clip{};
  clip.min[0] = 1.5;
  WriteBlock(kKindPclip, &clip);
  EXPECT_EQ(Body().find("R$$$"), std::string::npos);
  PSpline spline{};
  spline.p[0][0] = 2.5;
  WriteBlock(kKindPspline, &spline);
  EXPECT_EQ(Body().find("R$$$"), std::string::npos);
  // No parameter list is set up in this test; the read succeeds because a spline takes its numbers
  // from the file even in parameter mode.
  EXPECT_EQ(ReadBlocks(), 0);
  EXPECT_EQ(static_cast<const PSpline*>(entity_->firstSubrecord->data)->p[0][0], 2.5);
}

// ---------------------------------------------------------------------------
// Values the first file form left out, and the grid bounds of smesh.

std::string SmeshBlock(const char* rows, const char* columns) {
  std::string body = std::string("SS\nCsmesh\nX1\nX2\nX3\n") + rows + "\n" + columns + "\n";
  // The x values run along the rows, eight to a row, so point [row][column] holds row * 8 +
  // column. The block stops after the header words and has no y or z lines.
  for (int i = 0; i < 64; ++i) body += "R" + std::to_string(i) + "\n";
  return body + "X4\nX5\nX6\nX7\nSE\n";
}

TEST_F(PrimitiveFileTest, SmeshOfTheFirstFormReadsOnlyX) {
  WriteBody(SmeshBlock("I2", "I3"));
  ASSERT_EQ(ReadBlocks(), 0);
  const SMesh& r = *static_cast<const SMesh*>(entity_->firstSubrecord->data);
  EXPECT_EQ(r.c[0], 2);
  EXPECT_EQ(r.c[1], 3);
  // 1 * 8 + 2 = 10: the position depends on the full grid width of 8 and not on the 3 columns in
  // use.
  EXPECT_EQ(r.p[1][2][0], 10.0);
  EXPECT_EQ(r.p[7][7][0], 63.0);
  EXPECT_EQ(r.p[1][2][1], 0.0);
  EXPECT_EQ(r.p[7][7][2], 0.0);
  EXPECT_EQ(r.head.hat, 7u);
}

TEST_F(PrimitiveFileTest, SmeshRowsAndColumnsAreClampedToTheGrid) {
  // Covers one step and the full integer range beyond both ends. Values above 8 become 8 and
  // negative ones 0, which keeps later loops over the grid inside the array.
  struct GridCase {
    const char* rows;
    const char* columns;
    int32_t c0, c1;
  } const cases[] = {{"I9", "I8", 8, 8}, {"I-1", "I2147483647", 0, 8}, {"I0", "I-2147483648", 0, 0}};
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " " << c.columns);
    WriteBody(SmeshBlock(c.rows, c.columns));
    ClearEntity();
    ASSERT_EQ(ReadBlocks(), 0);
    const SMesh& r = *static_cast<const SMesh*>(entity_->firstSubrecord->data);
    EXPECT_EQ(r.c[0], c.c0);
    EXPECT_EQ(r.c[1], c.c1);
  }
}

// A bad x line among the 64 does not stop the reading; the last one does.
TEST_F(PrimitiveFileTest, SmeshPointLinesAreJudgedByTheLast) {
  std::string body = SmeshBlock("I1", "I1");
  body.replace(body.find("\nR5\n"), 4, "\nT5\n");
  WriteBody(body);
  ASSERT_EQ(ReadBlocks(), 0);
  const SMesh& r = *static_cast<const SMesh*>(entity_->firstSubrecord->data);
  EXPECT_EQ(r.p[0][4][0], 4.0);
  // The line with the wrong tag is consumed and leaves its value at 0; the next one still lands at
  // index 6, so the points after it do not shift.
  EXPECT_EQ(r.p[0][5][0], 0.0);
  EXPECT_EQ(r.p[0][6][0], 6.0);

  body = SmeshBlock("I1", "I1");
  // Now the wrong tag is on the last of the 64 lines, whose status is the one that counts, and the
  // whole subrecord is refused.
  body.replace(body.find("\nR63\n"), 5, "\nT63\n");
  WriteBody(body);
  FreeSubrecordList(entity_->firstSubrecord);
  entity_->firstSubrecord = entity_->lastSubrecord = nullptr;
  EXPECT_EQ(ReadBlocks(), kStReadDbValueWrongTag);
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

TEST_F(PrimitiveFileTest, PsplineOfTheFirstFormHasNoTangents) {
  std::string body = "SS\nCpspline\nX1\nX2\nX3\nX4\nX5\n";
  // Eight points of three values, numbered from 1, so the last coordinate [7][2] is 24. The block
  // ends after `sur`, without the lines for `iv` and `ov`.
  for (int i = 0; i < 24; ++i) body += "R" + std::to_string(i + 1) + "\n";
  WriteBody(body + "X77\nSE\n");
  ASSERT_EQ(ReadBlocks(), 0);
  const PSpline& r = *static_cast<const PSpline*>(entity_->firstSubrecord->data);
  EXPECT_EQ(r.typ, 4);
  EXPECT_EQ(r.cnt, 5);
  EXPECT_EQ(r.p[7][2], 24.0);
  EXPECT_EQ(r.sur, 0x77u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.iv[i] + r.ov[i], 0.0);
}

// The extra lines go behind everything an older reader knows: for a
// subrecord with a child chain, behind the chain's closing line.
TEST_F(PrimitiveFileTest, SmeshExtraLinesFollowTheChildChain) {
  SMesh mesh{};
  mesh.c[0] = mesh.c[1] = 1;
  mesh.p[0][0][0] = 1, mesh.p[0][0][1] = 2, mesh.p[0][0][2] = 3;
  // The z value of the last grid point, which must come out as the very last of the 128 extra
  // lines.
  mesh.p[7][7][2] = -4.5;
  mesh.head.hat = 0x99;
  mesh.head.children = MakeChildEntity(5, "child");
  WriteBlock(kKindSmesh, &mesh);
  // The writer is done with the chain, so it is freed here; `mesh.head.children` must not be used
  // from this point on.
  FreeEntityChain(mesh.head.children);

  const std::vector<std::string> lines = Lines(Body());
  size_t ns = 0, ne = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "NS") ns = i;
    if (lines[i] == "NE") ne = i;
  }
  ASSERT_GT(ns, 0u);
  ASSERT_GT(ne, ns);
  EXPECT_EQ(lines[ns - 1], "X99") << "the chain follows hat";
  // Behind "NE" come two lines for each of the 64 points and then the closing "SE".
  ASSERT_EQ(lines.size(), ne + 1 + 128 + 1);
  EXPECT_EQ(lines[ne + 1], "R2");
  EXPECT_EQ(lines[ne + 2], "R3");
  EXPECT_EQ(lines[ne + 128], "R-4.5");
  EXPECT_EQ(lines.back(), "SE");

  ASSERT_EQ(ReadBlocks(), 0);
  const SMesh& r = *static_cast<const SMesh*>(entity_->firstSubrecord->data);
  ASSERT_NE(r.head.children, nullptr);
  EXPECT_EQ(r.head.children->no, 5u);
  EXPECT_EQ(r.p[0][0][1], 2.0);
  EXPECT_EQ(r.p[0][0][2], 3.0);
  EXPECT_EQ(r.p[7][7][2], -4.5);
  EXPECT_EQ(r.head.hat, 0x99u);
}

// ---------------------------------------------------------------------------
// Child chains.

TEST_F(PrimitiveFileTest, ChildChainsRoundTripAtEveryOffset) {
  for (int32_t kind : {kKindPline, kKindPtext, kKindSfan2, kKindSrectangle8, kKindSpolyline}) {
    SCOPED_TRACE(GetSubrecordKindName(kind));
    // A zeroed block of the registered size is enough for any kind. The chain pointer is copied in
    // at the kind's own offset, so no record type is needed here.
    std::vector<unsigned char> block(static_cast<size_t>(GetSubrecordKindSize(kind)), 0);
    Index* first = MakeChildEntity(5, "first");
    Index* second = MakeChildEntity(6, "second");
    first->next = second;
    second->prev = first;
    std::memcpy(block.data() + ChildChainOffset(kind), &first, sizeof first);
    WriteBlock(kind, block.data());
    // Freed before reading, so the chain examined below can only be one built from the file.
    FreeEntityChain(first);

    ClearEntity();
    if (kind == kKindSpolyline) {
      // A spolyline without points is not kept; give it one.
      std::string body = Body();
      body.replace(body.find("\nI0\n"), 4, "\nI1\nI0\nX0\nR1\nR2\nR3\n");
      WriteBody(body);
    }
    ASSERT_EQ(ReadBlocks(), 0);
    ASSERT_NE(entity_->firstSubrecord, nullptr);
    Index* chain = nullptr;
    std::memcpy(&chain, static_cast<char*>(entity_->firstSubrecord->data) + ChildChainOffset(kind), sizeof chain);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);
    // Members are put in front one by one: the one read last is the head.
    EXPECT_EQ(chain->no, 6u);
    EXPECT_EQ(chain->next->no, 5u);
  }
}

// A read hands the chain it read to the node whatever mode the copies that
// name none use (kNone everywhere, kDeep while an older drawing is
// converted), and leaves that mode as it was.
TEST_F(PrimitiveFileTest, ReadChainsPassToTheNodeWhateverTheCopiesDefault) {
  PLine line{};
  line.children = MakeChildEntity(5, "child");
  WriteBlock(kKindPline, &line);
  FreeEntityChain(line.children);
  for (ChildCopy copies : {ChildCopy::kNone, ChildCopy::kDeep}) {
    SCOPED_TRACE(static_cast<int>(copies));
    ClearEntity();
    SetDefaultChildCopy(copies, CurrentStore());
    DbFile* file = OpenDbFile(path_.c_str(), 'r');
    ASSERT_NE(file, nullptr);
    char text[kDbLineSize];
    ASSERT_EQ(ReadDbLine(text, sizeof text, file), 0);
    ASSERT_STREQ(text, "SS");
    // Called directly after the "SS" line was consumed, with the copy mode still set as this round
    // wants it, so the check that follows sees what the read itself did to the mode.
    EXPECT_EQ(ReadDbSubrecord(file, entity_), 0);
    CloseDbFile(file);
    EXPECT_EQ(DefaultChildCopy(), copies);
    ASSERT_NE(entity_->firstSubrecord, nullptr);
    const Index* child = static_cast<const PLine*>(entity_->firstSubrecord->data)->children;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->no, 5u);
    // A single child also shows that the chain was not appended twice.
    EXPECT_EQ(child->next, nullptr);
  }
}

TEST_F(PrimitiveFileTest, FailedAppendFreesTheChildChain) {
  PLine line{};
  line.children = MakeChildEntity(5, "child");
  WriteBlock(kKindPline, &line);
  FreeEntityChain(line.children);
  DbFile* file = OpenDbFile(path_.c_str(), 'r');
  ASSERT_NE(file, nullptr);
  char text[kDbLineSize];
  ASSERT_EQ(ReadDbLine(text, sizeof text, file), 0);
  ASSERT_EQ(ReadDbLine(text, sizeof text, file), 0);
  ASSERT_STREQ(text, "Cpline");
  // Both the "SS" and the class line are consumed, so the handler can be called directly. With no
  // entity to append to, it is left holding the chain it has just read; the status is checked
  // here, while a chain left behind would show only under a leak checker.
  EXPECT_EQ(LookupSubrecordHandler(kKindPline)(kKindPline, kSubrecordRead, file, nullptr), kStAddSubrecordsNullEntity);
  CloseDbFile(file);
}

TEST_F(PrimitiveFileTest, RemapGivesChildrenTheOwnersIdentity) {
  Index* owner = AllocEntity();
  owner->no = 42;
  owner->flags = 0x41000000u;  // mode 1, modeno 1
  owner->layer = 7;
  owner->layerHigh = 3;
  owner->classNo = 91;
  owner->variant = 2;
  SFan2 fan{};
  // The children start with other numbers, layer 1 and class 51, so each value compared below must
  // have come from the owner.
  fan.children = MakeChildEntity(5, "a");
  fan.children->next = MakeChildEntity(6, "b");
  RemapPass pass;
  pass.owner = owner;
  RemapCall call{&fan, &pass};
  // The ppoint handler gets the same call and merely has to answer 0; the effect on the children
  // is checked once, after both calls.
  for (int32_t kind : {kKindSfan2, kKindPpoint}) {
    SubrecordHandler handler = LookupSubrecordHandler(kind);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler(kind, kSubrecordRemap, nullptr, &call), 0);
  }
  for (const Index* child = fan.children; child; child = child->next) {
    EXPECT_EQ(EntityIdOf(*child), EntityIdOf(*owner));
    EXPECT_EQ(child->layer, 7);
    EXPECT_EQ(child->layerHigh, 3u);
    EXPECT_EQ(child->classNo, 91);
    EXPECT_EQ(child->variant, 2);
  }
  FreeEntityChain(fan.children);
  FreeEntity(owner);
}

// A value line of the wrong form ends the handler: nothing is added.
TEST_F(PrimitiveFileTest, WrongLineFormAddsNothing) {
  // The second centre coordinate carries an integer tag where a real number is due.
  WriteBody("SS\nCsball\nX1\nX2\nX3\nR1\nI2\nR3\nR4\nSE\n");
  EXPECT_EQ(ReadBlocks(), kStReadDbValueWrongTag);
  EXPECT_EQ(entity_->firstSubrecord, nullptr);
}

// Written by an older program with fewer lines: the rest reads as 0.
TEST_F(PrimitiveFileTest, MissingLinesReadAsZero) {
  // The sfan stops after its three `o` values and the ball after `atr`. With two short blocks in a
  // row, the test also shows that the first does not take lines from the second.
  WriteBody("SS\nCsfan\nX1\nX2\nX3\nR1\nR2\nR3\nSE\nSS\nCsball\nX8\nSE\n");
  ASSERT_EQ(ReadBlocks(), 0);
  ASSERT_EQ(CountSubrecords(entity_, kKindSfan), 1);
  ASSERT_EQ(CountSubrecords(entity_, kKindSball), 1);
  SFan fan{};
  EXPECT_EQ(GetSubrecord(entity_, kKindSfan, 1, &fan), 0);
  EXPECT_EQ(fan.o[2], 3.0);
  EXPECT_EQ(fan.x[0], 0.0);
  EXPECT_EQ(fan.head.hat, 0u);
  SBall ball{};
  EXPECT_EQ(GetSubrecord(entity_, kKindSball, 1, &ball), 0);
  EXPECT_EQ(ball.head.atr, 8);
}

}  // namespace
