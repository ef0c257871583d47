#pragma once
// Memory layouts of the geometric primitive subrecords (kinds 122..164 that
// carry geometry, and 184 `brep`), the position of the nested child chain
// in their blocks, and `numbername`. Blocks are plain records copied byte
// for byte into subrecord nodes; pointers inside them are 8 bytes and live
// only in memory. Points and vectors are three doubles x, y, z in model
// coordinates; the arc and fan angles `s` and `e` are degrees.
//
// Words shared by the primitives:
//   atr    attribute bits; bit 0: not drawn.
//   col    colour index; 0: the entity's colour.
//   sty    style word: low byte line pattern, high byte pen width; a byte
//          of 0 takes the entity's value. `histy` and `hasty` are two more
//          style words of the same form.
//   sur    surface word (see kSur* below).
//   hat    hatch word (see kHat* below).
//   mea    mark word of lines and arcs (see kMea* below).
//   children  head of the primitive's nested chain of child entities, or
//          null; owned by the subrecord.
#include <cstddef>
#include <cstdint>

#include "store/dictionary.h"

struct Index;

// Byte offset of the `children` word (the head of the block's nested chain
// of child entities) inside the block of `kind`, or -1 for a kind without
// a child chain.
constexpr int ChildChainOffset(int32_t kind) {
  switch (kind) {
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindSpiral:
    case kKindSarc:
    case kKindPellipse:
    case kKindPelliparc:
    case kKindSelliparc:
      return 16;
    case kKindPtext:
    case kKindScircle:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSpolygon:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSpolygon2:
    case kKindSball:
    case kKindSmesh:
    case kKindSrectcircle:
    case kKindSpolyline:
    case kKindSellipse:
    case kKindSellipse2:
      return 24;
    case kKindSfan2:
      return 40;
    case kKindSrectangle2:
    case kKindSrectangle8:
      return 48;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// Named bits of the shared words.

// `sur`: bit 31 not drawn (the export skips it), 30 `l`, 28-29 `h`, 27 `g`,
// 26 `f`, 25 `p`, 24 `e`, 21-23 fill code (1..7, 0 none), 5-20 fill colour
// (1..299, any other value means `col`). Bits 0-4 only travel with the word.
constexpr uint32_t kSurHidden = 0x80000000u;
constexpr int kSurFillShift = 21;
constexpr uint32_t kSurFillMask = 0x7u << kSurFillShift;
constexpr int kSurFillColorShift = 5;
constexpr uint32_t kSurFillColorMask = 0xFFFFu << kSurFillColorShift;

// `hat`: bits 28-31 `c`, 20-27 `a`, 12-19 `p`.
constexpr int kHatCShift = 28;
constexpr int kHatAShift = 20;
constexpr int kHatPShift = 12;

// `mea`: bits 19-24 mark at the start, 13-18 mark at the end, 27 `n`.
constexpr int kMeaStartShift = 19;
constexpr uint32_t kMeaStartMask = 0x3Fu << kMeaStartShift;
constexpr int kMeaEndShift = 13;
constexpr uint32_t kMeaEndMask = 0x3Fu << kMeaEndShift;
constexpr uint32_t kMeaN = 1u << 27;

// ---------------------------------------------------------------------------
// Points, lines, circles, arcs and ellipses drawn in space.

// Kind 122 `ppoint`.
struct PPoint {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t typ;  // point type
  double p[3];
};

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
  double s[3];  // start point
  double e[3];  // end point
};

// Kind 124 `pcircle`; also the end circles of `ppipe` and `ptube`. The
// circle's normal is x × y.
struct PCircle {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t sur;
  uint32_t pad1;
  Index* children;
  double o[3];  // centre
  double r[2];  // r[0] is the radius
  double a;
  double x[3];  // in-plane x axis
  double y[3];  // in-plane y axis
};

// Kind 125 `parc` and kind 135 `spiral`; also the centre arc of `ptube`.
struct PArc {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t mea;
  uint32_t sur;
  Index* children;
  double o[3];  // centre
  double r[2];  // radii
  double a;     // rise of a spiral, 0 for an arc
  double x[3];  // in-plane x axis
  double y[3];  // in-plane y axis
  double s;     // start angle, degrees
  double e;     // end angle, degrees
};
using PSpiral = PArc;

// Kind 160 `pellipse`.
struct PEllipse {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t sur;
  uint32_t pad1;
  Index* children;
  double o[3];  // centre
  double r[2];  // the two radii
  double x[3];  // in-plane x axis
  double y[3];  // in-plane y axis
};

// Kind 161 `pelliparc`.
struct PEllipArc {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t mea;
  uint32_t sur;
  Index* children;
  double o[3];
  double r[2];
  double x[3];
  double y[3];
  double s;  // start angle, degrees
  double e;  // end angle, degrees
};

// ---------------------------------------------------------------------------
// Texts.

// The decoration record of a `ptext`. `flags`: bits 0-1 size-mode hint of
// the file form, bit 2 `ver`, bits 27-28 `old_p`, bits 29-31 the shape of
// the frame drawn about the text (0 none). Files of the old form also hold
// the decoration style in bits 3-18 and its colour in bits 19-26.
struct PTextDecoration {
  uint32_t flags;
  uint16_t sty;
  uint16_t col;
  uint8_t p;
  uint8_t pad[3];
};

constexpr size_t kPTextFacenameSize = 36;  // at most 35 characters and the NUL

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
  double p[3];   // insertion point
  double xv[3];  // text x direction
  double yv[3];  // text y direction
  uint8_t angle_mode;
  uint8_t vector_flag;
  uint8_t size_mode;
  uint8_t pad1[5];
  double a;
  double w;  // width
  double h;  // height
  double ow;
  double oh;
  double lr;
  double ud;
  char* text;  // EUC-JP, NUL-terminated
  int16_t slope;
  int16_t thick;
  char facename[kPTextFacenameSize];
};

// ---------------------------------------------------------------------------
// Pipes, tubes, splines and the clip box.

// Kind 131 `ppipe`: a body between a start and an end circle. Of the two
// circles only the geometry and the first three words are kept in files.
struct PPipe {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t pad1;
  uint32_t sur;
  uint32_t pad2;
  PCircle sta;
  PCircle end;
};

// Kind 132 `ptube`: a centre arc and the two end circles.
struct PTube {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t pad1;
  uint32_t sur;
  uint32_t pad2;
  PArc cen;
  PCircle sta;
  PCircle end;
};

constexpr int kPSplinePointCount = 8;

// Kind 133 `pspline`.
struct PSpline {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t pad1;
  uint32_t sur;
  uint16_t typ;  // spline type
  uint8_t cnt;   // number of used points
  uint8_t pad2;
  double iv[3];  // start tangent
  double ov[3];  // end tangent
  double p[kPSplinePointCount][3];
};

// Kind 138 `pclip`: a clip box in the frame of x and y.
struct PClip {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t pad1;
  double min[3];  // low corner
  double max[3];  // high corner
  double x[3];
  double y[3];
};

// ---------------------------------------------------------------------------
// Solids: a planar section and its frame. `o` is the section's centre (in
// a section pair: the end point of the body), `x` the reference direction
// in the section plane and `z` the plane's normal (in a section pair: the
// direction of the body's path at this section).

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

// Kind 140 `scircle` (r: radius and second value), 142 `srectangle` (r:
// width and height) and 162 `sellipse` (r: the two radii).
struct SCircle {
  SolidHeader head;
  double o[3];
  double x[3];
  double z[3];
  double r[2];
};
using SRectangle = SCircle;
using SEllipse = SCircle;

// Kind 141 `sarc` and kind 163 `selliparc`: a short header without
// `hasty` and `hat`.
struct SArc {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint32_t sur;
  uint32_t pad1;
  Index* children;
  double o[3];
  double x[3];
  double z[3];
  double r[2];  // r[0] is the radius
  double s;     // start angle, degrees
  double e;     // end angle, degrees
};
using SEllipArc = SArc;

// Kind 143 `sfan`.
struct SFan {
  SolidHeader head;
  double o[3];
  double x[3];
  double z[3];
  double r[2];  // r[0] is the radius
  double s;     // start angle, degrees
  double e;     // end angle, degrees
};

// Kind 144 `spolygon`.
struct SPolygon {
  SolidHeader head;
  double o[3];
  double x[3];
  double z[3];
  double r;   // radius
  int32_t n;  // number of corners
  uint32_t pad;
};

// Kind 151 `sball`.
struct SBall {
  SolidHeader head;
  double o[3];
  double r;
};

constexpr int32_t kSMeshGridSize = 8;

// Kind 152 `smesh`: c[0] rows and c[1] columns (each 0..8) of an 8 x 8
// grid of points stored row by row.
struct SMesh {
  SolidHeader head;
  int32_t c[2];
  double p[kSMeshGridSize][kSMeshGridSize][3];
};

// One point of a `spolyline`: `typ` 4 marks a direction instead of a
// point; `sty` is the style word of the segment.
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
  uint32_t flg;  // non-zero: closed
  int32_t cnt;
  SPolylinePoint* p;
};

// The most points a `spolyline` read from a file may hold: far above any
// drawing's needs, small enough that its array is a sane allocation.
constexpr int32_t kSPolylineMaxPoints = 1 << 20;

// ---------------------------------------------------------------------------
// Section pairs: a body between two sections. `l` is the joint type of the
// connection between the sections (1 straight, 2 corner, 3 largest bend,
// 4 bend of radius `r`, 5 curve, 6 fillet leads and curve), `r` the bend
// radius. Embedded sections carry their own header words; their `children`
// are never used.

// A line section of `sline2`.
struct SLine2Section {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t pad1;
  uint32_t sur;
  uint32_t pad2;
  double o[3];
  double x[3];  // direction of the section line
  double z[3];
  double w;  // width: the full length of the section line
};

// Kind 145 `sline2`: one joint type and radius per side line.
struct SLine2 {
  SolidHeader head;
  SLine2Section s[2];
  int32_t l[2];
  double r[2];
};

// Kind 146 `scircle2` and kind 164 `sellipse2`.
struct SCircle2 {
  SolidHeader head;
  SCircle s[2];
  int32_t l;
  uint32_t pad;
  double r;
};
using SEllipse2 = SCircle2;

// Kind 150 `spolygon2`.
struct SPolygon2 {
  SolidHeader head;
  SPolygon s[2];
  int32_t l;
  uint32_t pad;
  double r;
};

// Kind 153 `srectcircle`: a rectangle section and a circle section.
struct SRectCircle {
  SolidHeader head;
  SRectangle r;
  SCircle c;
};

// Kind 147 `sarc2`.
struct SArc2 {
  SolidHeader head;
  SArc s[2];
  int32_t l;
  uint32_t pad;
  double r;
};

// Kind 148 `srectangle2`: one surface and hatch word per face (face k lies
// between the side edges k and k+1), one joint type and radius per corner
// line.
struct SRectangle2 {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint16_t hasty;
  uint16_t pad1;
  uint32_t sur[4];
  uint32_t hat[4];
  uint32_t pad2;
  Index* children;
  SRectangle s[2];
  int32_t l[4];
  double r[4];
};

// Kind 157 `srectangle8`: a `srectangle2` and eight corner directions,
// corners 0-3 of section 0, then corners 0-3 of section 1.
struct SRectangle8 {
  SRectangle2 base;
  double v[2][4][3];
};

// Kind 149 `sfan2`: one surface and hatch word per face.
struct SFan2 {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint16_t hasty;
  uint16_t pad1;
  uint32_t sur[3];
  uint32_t hat[3];
  uint32_t pad2;
  Index* children;
  SFan s[2];
  int32_t l;
  uint32_t pad3;
  double r;
};

// ---------------------------------------------------------------------------
// Kind 184 `brep`: a placed boundary-representation body.

constexpr size_t kBrepCodeSize = 55;  // at most 54 characters and the NUL

struct Brep {
  uint8_t atr;
  uint8_t pad0;
  uint16_t col;
  uint16_t sty;
  uint16_t histy;
  uint16_t hasty;
  int16_t fileNo;  // number of the body data file
  uint32_t sur;
  double matSet[4][4];       // placement, row vectors
  uint8_t fMirror;           // 1 when the body is mirrored
  char code[kBrepCodeSize];  // part code, NUL-terminated
};

// ---------------------------------------------------------------------------
// Kind 172 `numbername`: an id and a text of at most 63 characters.
constexpr size_t kNumberNameTextSize = 64;
struct NumberName {
  int32_t id;
  char text[kNumberNameTextSize];
};

// ---------------------------------------------------------------------------
// File handlers (SubrecordHandler, store/dictionary.h; the protocol is in
// store/value_lines.h). InstallPrimitiveHandlers puts them into the
// dictionary's slots. Kinds sharing a layout share a handler.

// Installs the handlers of every primitive kind (SetSubrecordHandler);
// called by InstallSubrecordHandlers.
void InstallPrimitiveHandlers();

DbStatus PpointHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PlineHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PcircleHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus ParcHandler(int32_t kind, int32_t op, DbFile* file, void* data);  // parc, spiral
DbStatus PtextHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PpipeHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PtubeHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PsplineHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PclipHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PellipseHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus PelliparcHandler(int32_t kind, int32_t op, DbFile* file, void* data);
// scircle, srectangle, sellipse
DbStatus ScircleHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SarcHandler(int32_t kind, int32_t op, DbFile* file, void* data);  // sarc, selliparc
DbStatus SfanHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SpolygonHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SballHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SmeshHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SpolylineHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus Sline2Handler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus Scircle2Handler(int32_t kind, int32_t op, DbFile* file, void* data);  // scircle2, sellipse2
DbStatus Spolygon2Handler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus SrectcircleHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus Sarc2Handler(int32_t kind, int32_t op, DbFile* file, void* data);
// srectangle2, srectangle8
DbStatus Srectangle2Handler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus Sfan2Handler(int32_t kind, int32_t op, DbFile* file, void* data);
// The part-library writer also calls it directly with kSubrecordWrite.
DbStatus BrepHandler(int32_t kind, int32_t op, DbFile* file, void* data);

// The mark word of older files in the current form: bits 30-31 move to
// 19-20 (clearing 19-24), then bits 28-29 move to 13-14 (clearing 13-18).
// A word without bits 28-31 is returned as it is.
uint32_t ConvertOldMarkWord(uint32_t mea);

// Appends a primitive block read from a file to the entity. The new node
// takes over `chain`, the child chain just read (or null) that `block`
// names (ChildCopy::kShare, whatever mode a caller's copies use); a failed
// append frees it. Returns the AddSubrecords status.
DbStatus AppendPrimitiveRecord(Index* entity, int32_t kind, const void* block, Index* chain);

// ---------------------------------------------------------------------------
// The layouts are part of the file format and of every reader of the
// blocks: sizes and offsets are fixed.

static_assert(sizeof(Index*) == 8 && sizeof(double) == 8);

static_assert(sizeof(PPoint) == 32 && offsetof(PPoint, col) == 2 && offsetof(PPoint, sty) == 4 &&
              offsetof(PPoint, typ) == 6 && offsetof(PPoint, p) == 8);
static_assert(sizeof(PLine) == 72 && offsetof(PLine, col) == 2 && offsetof(PLine, sty) == 4 &&
              offsetof(PLine, histy) == 6 && offsetof(PLine, mea) == 8 && offsetof(PLine, sur) == 12 &&
              offsetof(PLine, children) == 16 && offsetof(PLine, s) == 24 && offsetof(PLine, e) == 48);
static_assert(sizeof(PCircle) == 120 && offsetof(PCircle, histy) == 6 && offsetof(PCircle, sur) == 8 &&
              offsetof(PCircle, children) == 16 && offsetof(PCircle, o) == 24 && offsetof(PCircle, r) == 48 &&
              offsetof(PCircle, a) == 64 && offsetof(PCircle, x) == 72 && offsetof(PCircle, y) == 96);
static_assert(sizeof(PArc) == 136 && offsetof(PArc, histy) == 6 && offsetof(PArc, mea) == 8 &&
              offsetof(PArc, sur) == 12 && offsetof(PArc, children) == 16 && offsetof(PArc, o) == 24 &&
              offsetof(PArc, r) == 48 && offsetof(PArc, a) == 64 && offsetof(PArc, x) == 72 &&
              offsetof(PArc, y) == 96 && offsetof(PArc, s) == 120 && offsetof(PArc, e) == 128);
static_assert(sizeof(PEllipse) == 112 && offsetof(PEllipse, sur) == 8 && offsetof(PEllipse, children) == 16 &&
              offsetof(PEllipse, o) == 24 && offsetof(PEllipse, r) == 48 && offsetof(PEllipse, x) == 64 &&
              offsetof(PEllipse, y) == 88);
static_assert(sizeof(PEllipArc) == 128 && offsetof(PEllipArc, mea) == 8 && offsetof(PEllipArc, sur) == 12 &&
              offsetof(PEllipArc, children) == 16 && offsetof(PEllipArc, o) == 24 && offsetof(PEllipArc, r) == 48 &&
              offsetof(PEllipArc, x) == 64 && offsetof(PEllipArc, y) == 88 && offsetof(PEllipArc, s) == 112 &&
              offsetof(PEllipArc, e) == 120);

static_assert(sizeof(PTextDecoration) == 12 && offsetof(PTextDecoration, sty) == 4 &&
              offsetof(PTextDecoration, col) == 6 && offsetof(PTextDecoration, p) == 8);
static_assert(sizeof(PText) == 216 && offsetof(PText, histy) == 6 && offsetof(PText, dec) == 8 &&
              offsetof(PText, sur) == 20 && offsetof(PText, children) == 24 && offsetof(PText, p) == 32 &&
              offsetof(PText, xv) == 56 && offsetof(PText, yv) == 80 && offsetof(PText, angle_mode) == 104 &&
              offsetof(PText, vector_flag) == 105 && offsetof(PText, size_mode) == 106 && offsetof(PText, a) == 112 &&
              offsetof(PText, w) == 120 && offsetof(PText, h) == 128 && offsetof(PText, ow) == 136 &&
              offsetof(PText, oh) == 144 && offsetof(PText, lr) == 152 && offsetof(PText, ud) == 160 &&
              offsetof(PText, text) == 168 && offsetof(PText, slope) == 176 && offsetof(PText, thick) == 178 &&
              offsetof(PText, facename) == 180);

static_assert(sizeof(PPipe) == 256 && offsetof(PPipe, sur) == 8 && offsetof(PPipe, sta) == 16 &&
              offsetof(PPipe, end) == 136);
static_assert(sizeof(PTube) == 392 && offsetof(PTube, sur) == 8 && offsetof(PTube, cen) == 16 &&
              offsetof(PTube, sta) == 152 && offsetof(PTube, end) == 272);
static_assert(sizeof(PSpline) == 256 && offsetof(PSpline, sur) == 8 && offsetof(PSpline, typ) == 12 &&
              offsetof(PSpline, cnt) == 14 && offsetof(PSpline, iv) == 16 && offsetof(PSpline, ov) == 40 &&
              offsetof(PSpline, p) == 64);
static_assert(sizeof(PClip) == 104 && offsetof(PClip, min) == 8 && offsetof(PClip, max) == 32 &&
              offsetof(PClip, x) == 56 && offsetof(PClip, y) == 80);

static_assert(sizeof(SolidHeader) == 32 && offsetof(SolidHeader, histy) == 6 && offsetof(SolidHeader, hasty) == 8 &&
              offsetof(SolidHeader, sur) == 12 && offsetof(SolidHeader, hat) == 16 &&
              offsetof(SolidHeader, children) == 24);
static_assert(sizeof(SCircle) == 120 && offsetof(SCircle, o) == 32 && offsetof(SCircle, x) == 56 &&
              offsetof(SCircle, z) == 80 && offsetof(SCircle, r) == 104);
static_assert(sizeof(SArc) == 128 && offsetof(SArc, histy) == 6 && offsetof(SArc, sur) == 8 &&
              offsetof(SArc, children) == 16 && offsetof(SArc, o) == 24 && offsetof(SArc, x) == 48 &&
              offsetof(SArc, z) == 72 && offsetof(SArc, r) == 96 && offsetof(SArc, s) == 112 &&
              offsetof(SArc, e) == 120);
static_assert(sizeof(SFan) == 136 && offsetof(SFan, o) == 32 && offsetof(SFan, x) == 56 && offsetof(SFan, z) == 80 &&
              offsetof(SFan, r) == 104 && offsetof(SFan, s) == 120 && offsetof(SFan, e) == 128);
static_assert(sizeof(SPolygon) == 120 && offsetof(SPolygon, o) == 32 && offsetof(SPolygon, r) == 104 &&
              offsetof(SPolygon, n) == 112);
static_assert(sizeof(SBall) == 64 && offsetof(SBall, o) == 32 && offsetof(SBall, r) == 56);
static_assert(sizeof(SMesh) == 1576 && offsetof(SMesh, c) == 32 && offsetof(SMesh, p) == 40);
static_assert(sizeof(SPolylinePoint) == 32 && offsetof(SPolylinePoint, sty) == 2 && offsetof(SPolylinePoint, x) == 8 &&
              offsetof(SPolylinePoint, y) == 16 && offsetof(SPolylinePoint, z) == 24);
static_assert(sizeof(SPolyline) == 48 && offsetof(SPolyline, flg) == 32 && offsetof(SPolyline, cnt) == 36 &&
              offsetof(SPolyline, p) == 40);

static_assert(sizeof(SLine2Section) == 96 && offsetof(SLine2Section, sur) == 8 && offsetof(SLine2Section, o) == 16 &&
              offsetof(SLine2Section, x) == 40 && offsetof(SLine2Section, z) == 64 && offsetof(SLine2Section, w) == 88);
static_assert(sizeof(SLine2) == 248 && offsetof(SLine2, s) == 32 && offsetof(SLine2, l) == 224 &&
              offsetof(SLine2, r) == 232);
static_assert(sizeof(SCircle2) == 288 && offsetof(SCircle2, s) == 32 && offsetof(SCircle2, l) == 272 &&
              offsetof(SCircle2, r) == 280);
static_assert(sizeof(SPolygon2) == 288 && offsetof(SPolygon2, s) == 32 && offsetof(SPolygon2, l) == 272 &&
              offsetof(SPolygon2, r) == 280);
static_assert(sizeof(SRectCircle) == 272 && offsetof(SRectCircle, r) == 32 && offsetof(SRectCircle, c) == 152);
static_assert(sizeof(SArc2) == 304 && offsetof(SArc2, s) == 32 && offsetof(SArc2, l) == 288 &&
              offsetof(SArc2, r) == 296);
static_assert(sizeof(SRectangle2) == 344 && offsetof(SRectangle2, hasty) == 8 && offsetof(SRectangle2, sur) == 12 &&
              offsetof(SRectangle2, hat) == 28 && offsetof(SRectangle2, children) == 48 &&
              offsetof(SRectangle2, s) == 56 && offsetof(SRectangle2, l) == 296 && offsetof(SRectangle2, r) == 312);
static_assert(sizeof(SRectangle8) == 536 && offsetof(SRectangle8, base) == 0 && offsetof(SRectangle8, v) == 344);
static_assert(sizeof(SFan2) == 336 && offsetof(SFan2, sur) == 12 && offsetof(SFan2, hat) == 24 &&
              offsetof(SFan2, children) == 40 && offsetof(SFan2, s) == 48 && offsetof(SFan2, l) == 320 &&
              offsetof(SFan2, r) == 328);

static_assert(sizeof(Brep) == 200 && offsetof(Brep, hasty) == 8 && offsetof(Brep, fileNo) == 10 &&
              offsetof(Brep, sur) == 12 && offsetof(Brep, matSet) == 16 && offsetof(Brep, fMirror) == 144 &&
              offsetof(Brep, code) == 145);

static_assert(sizeof(NumberName) == 68 && offsetof(NumberName, text) == 4);

// The child-chain table agrees with the blocks.
static_assert(ChildChainOffset(kKindPline) == offsetof(PLine, children));
static_assert(ChildChainOffset(kKindPcircle) == offsetof(PCircle, children));
static_assert(ChildChainOffset(kKindParc) == offsetof(PArc, children));
static_assert(ChildChainOffset(kKindSpiral) == offsetof(PSpiral, children));
static_assert(ChildChainOffset(kKindPellipse) == offsetof(PEllipse, children));
static_assert(ChildChainOffset(kKindPelliparc) == offsetof(PEllipArc, children));
static_assert(ChildChainOffset(kKindPtext) == offsetof(PText, children));
static_assert(ChildChainOffset(kKindScircle) == offsetof(SCircle, head.children));
static_assert(ChildChainOffset(kKindSrectangle) == offsetof(SRectangle, head.children));
static_assert(ChildChainOffset(kKindSellipse) == offsetof(SEllipse, head.children));
static_assert(ChildChainOffset(kKindSarc) == offsetof(SArc, children));
static_assert(ChildChainOffset(kKindSelliparc) == offsetof(SEllipArc, children));
static_assert(ChildChainOffset(kKindSfan) == offsetof(SFan, head.children));
static_assert(ChildChainOffset(kKindSpolygon) == offsetof(SPolygon, head.children));
static_assert(ChildChainOffset(kKindSball) == offsetof(SBall, head.children));
static_assert(ChildChainOffset(kKindSmesh) == offsetof(SMesh, head.children));
static_assert(ChildChainOffset(kKindSpolyline) == offsetof(SPolyline, head.children));
static_assert(ChildChainOffset(kKindSline2) == offsetof(SLine2, head.children));
static_assert(ChildChainOffset(kKindScircle2) == offsetof(SCircle2, head.children));
static_assert(ChildChainOffset(kKindSellipse2) == offsetof(SEllipse2, head.children));
static_assert(ChildChainOffset(kKindSpolygon2) == offsetof(SPolygon2, head.children));
static_assert(ChildChainOffset(kKindSrectcircle) == offsetof(SRectCircle, head.children));
static_assert(ChildChainOffset(kKindSarc2) == offsetof(SArc2, head.children));
static_assert(ChildChainOffset(kKindSrectangle2) == offsetof(SRectangle2, children));
static_assert(ChildChainOffset(kKindSrectangle8) == offsetof(SRectangle8, base.children));
static_assert(ChildChainOffset(kKindSfan2) == offsetof(SFan2, children));
static_assert(ChildChainOffset(kKindPpoint) == -1 && ChildChainOffset(kKindPpipe) == -1 &&
              ChildChainOffset(kKindPtube) == -1 && ChildChainOffset(kKindPspline) == -1 &&
              ChildChainOffset(kKindPclip) == -1 && ChildChainOffset(kKindBrep) == -1);
