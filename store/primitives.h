#pragma once
// Memory layouts of the subrecord blocks that the store itself reads: the
// position of the nested child chain in the geometric kinds, the blocks with
// a variable tail (`ptext`, `spolyline`) and `numbername`. Blocks are plain
// records copied byte for byte; pointers inside them are 8 bytes and live
// only in memory.
#include <cstddef>
#include <cstdint>

#include "store/dictionary.h"

struct Index;

// Byte offset of the `children` word (the head of the block's nested chain
// of child entities) inside the block of `kind`, or -1 for a kind without
// a child chain.
constexpr int ChildChainOffset(int32_t kind) {
  switch (kind) {
    case kKindPline: case kKindPcircle: case kKindParc: case kKindSpiral: case kKindSarc:
    case kKindPellipse: case kKindPelliparc: case kKindSelliparc:
      return 16;
    case kKindPtext: case kKindScircle: case kKindSrectangle: case kKindSfan: case kKindSpolygon:
    case kKindSline2: case kKindScircle2: case kKindSarc2: case kKindSpolygon2: case kKindSball:
    case kKindSmesh: case kKindSrectcircle: case kKindSpolyline: case kKindSellipse: case kKindSellipse2:
      return 24;
    case kKindSfan2:
      return 40;
    case kKindSrectangle2: case kKindSrectangle8:
      return 48;
    default:
      return -1;
  }
}

// Kind 123 `pline`.
struct PLine {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t mea;
  uint32_t sur;
  Index* children;
  double s[3];
  double e[3];
};

// The decoration record of a `ptext`.
struct PTextDecoration {
  uint32_t flags;
  uint16_t sty;
  uint16_t col;
  uint8_t p;
  uint8_t pad[3];
};

// Kind 126 `ptext`; in a node the text lies behind the block and `text`
// points at it.
struct PText {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  PTextDecoration dec;
  uint32_t sur;
  Index* children;
  double p[3];
  double xv[3];
  double yv[3];
  uint8_t angle_mode;
  uint8_t vector_flag;
  uint8_t size_mode;
  uint8_t pad1[5];
  double a;
  double w;
  double h;
  double ow;
  double oh;
  double lr;
  double ud;
  char* text;  // EUC-JP, NUL-terminated
  int16_t slope;
  int16_t thick;
  char facename[36];
};

// The first 32 bytes of most solid kinds.
struct SolidHeader {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint16_t hasty;
  uint16_t pad1;
  uint32_t sur;
  uint32_t hat;
  uint32_t pad2;
  Index* children;
};

// One point of a `spolyline`.
struct SPolylinePoint {
  int16_t typ;
  uint16_t sty;
  uint32_t pad;
  double x, y, z;
};

// Kind 154 `spolyline`; in a node the `cnt` points lie behind the block and
// `p` points at them.
struct SPolyline {
  SolidHeader head;
  uint32_t flg;
  int32_t cnt;
  SPolylinePoint* p;
};

// Kind 172 `numbername`: an id and a text of at most 63 characters.
constexpr size_t kNumberNameTextSize = 64;
struct NumberName {
  int32_t id;
  char text[kNumberNameTextSize];
};

static_assert(sizeof(Index*) == 8);
static_assert(sizeof(PLine) == 72 && offsetof(PLine, mea) == 8 && offsetof(PLine, sur) == 12 &&
              offsetof(PLine, children) == 16 && offsetof(PLine, s) == 24 && offsetof(PLine, e) == 48);
static_assert(sizeof(PTextDecoration) == 12);
static_assert(sizeof(PText) == 216 && offsetof(PText, dec) == 8 && offsetof(PText, sur) == 20 &&
              offsetof(PText, children) == 24 && offsetof(PText, p) == 32 && offsetof(PText, xv) == 56 &&
              offsetof(PText, yv) == 80 && offsetof(PText, angle_mode) == 104 && offsetof(PText, size_mode) == 106 &&
              offsetof(PText, a) == 112 && offsetof(PText, ud) == 160 && offsetof(PText, text) == 168 &&
              offsetof(PText, slope) == 176 && offsetof(PText, thick) == 178 && offsetof(PText, facename) == 180);
static_assert(sizeof(SolidHeader) == 32 && offsetof(SolidHeader, sur) == 12 && offsetof(SolidHeader, hat) == 16 &&
              offsetof(SolidHeader, children) == 24);
static_assert(sizeof(SPolylinePoint) == 32 && offsetof(SPolylinePoint, x) == 8);
static_assert(sizeof(SPolyline) == 48 && offsetof(SPolyline, flg) == 32 && offsetof(SPolyline, cnt) == 36 &&
              offsetof(SPolyline, p) == 40);
static_assert(sizeof(NumberName) == 68 && offsetof(NumberName, text) == 4);
static_assert(ChildChainOffset(kKindPline) == offsetof(PLine, children));
static_assert(ChildChainOffset(kKindPtext) == offsetof(PText, children));
static_assert(ChildChainOffset(kKindSpolyline) == offsetof(SPolyline, head.children));
static_assert(ChildChainOffset(kKindScircle) == offsetof(SolidHeader, children));
