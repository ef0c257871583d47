#pragma once
// Memory layouts of the small typed values an entity carries besides its
// geometry: counts, modes, colours, sizes, angles, texts, references to
// other entities, points and matrices, the display masks and layer
// attributes of a drawing, the settings and anchors of dimensions, and the
// links to the 2D figure an entity came from.
//
// Each block is a plain record copied byte for byte into a subrecord node;
// its size is the dictionary size of its kinds. Most kinds hold one value
// and share a handler with the other kinds of the same form: the families
// below list them.
//
// Blocks defined elsewhere and used as they are: `numbername` is
// NumberName (store/primitives.h), `group` is GroupLinks (store/search.h).
#include <cstddef>
#include <cstdint>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/status.h"

struct DbFile;

// ---------------------------------------------------------------------------
// One-value families. Each subrecord holds one value written as one line.

// i32, an I line.
constexpr int32_t kIntegerValueKinds[] = {
    kKindPage,        kKindAtflg, kKindAcflg2, kKindFl,     kKindKai,     kKindColor, kKindIndexcount, kKindModecount,
    kKindEntitycount, kKindMode,  kKindModeno, kKindRaster, kKindVersion, kKindInt,   kKindNumber,     kKindInt186,
};
// f64, an R line.
constexpr int32_t kRealValueKinds[] = {
    kKindSize, kKindRadius, kKindAngle, kKindStartangle, kKindEndangle,
    kKindReal, kKindHeight, kKindWidth, kKindDepth,      kKindLsun,
};
// u32, an X line.
constexpr int32_t kHexValueKinds[] = {kKindModelno, kKindDrawno, kKindTime};
// u32 written in the number form of an id with a zero high word (an N
// line: 8 digits up to 0x7fffff, else 16), read from an X or N line.
constexpr int32_t kUnsignedValueKinds[] = {kKindUint, kKindFlag, kKindSwitch, kKindFiggroupno, kKindVamoKind};
// A whole EntityId, an N line, remapped when the store is renumbered.
constexpr int32_t kEntityRefKinds[] = {kKindKanidx, kKindEdakanidx, kKindBziidx, kKindIndex, kKindIno};
// The low 32 bits of an EntityId whose high word is 0, an N line, remapped.
constexpr int32_t kEntityRef32Kinds[] = {
    kKindCrosno, kKindShinno, kKindKabeno, kKindAcdor, kKindHbzino, kKindFbzino, kKindSbzino, kKindPartnew,
};
// Text kinds (dictionary size 1): the data is the EUC-JP text with its NUL.
constexpr int32_t kTextValueKinds[] = {kKindString,  kKindName,     kKindFilename,
                                       kKindEntname, kKindDispName, kKindVamoCode};
// Kind 130 `gfirst` holds a whole EntityId written as an N line, but it is
// left alone when the store is renumbered.

// Kind 121 `filepointer`: a u64. The low word is written as the X line that
// has always been there; a second X line carries the high word when it is
// not 0. Readers that know only the first line skip the second.
struct FilePointerRecord {
  uint64_t filepointer;
};

// ---------------------------------------------------------------------------
// Blocks with their own layout.

// Kind 95 `style`: the style word (low byte line pattern, high byte pen
// width). X line; also read from "HEX 0x..." and "STRING <line style name>".
struct StyleRecord {
  uint32_t style;
};

// Kind 104 `partno`: the low 32 bits of an EntityId whose high word is 0.
// X line; rewritten like an id when read and when renumbered.
struct PartNoRecord {
  uint32_t partno;
};

// Kind 86 `mat3` and kind 128 `grid`: row by row, R lines. A `grid` read
// from a file keeps the absolute values of its second row.
struct Mat3Record {
  double m[3][3];
};

// Kind 87 `mat4`: row by row (points are row vectors), R lines.
struct Mat4Record {
  double m[4][4];
};

// Kinds 88 `loc`, 91 `vec`, 137 `deptharea`, 178 `hagoita`: R lines.
struct Vec3Record {
  double v[3];
};

// Kinds 89 `dloc`, 92 `dvec`: R lines.
struct Vec2Record {
  double v[2];
};

// Kind 155 `loc2`: two points, R lines.
struct Loc2Record {
  double v[2][3];
};

// Kind 156 `dloc2`: two 2D points, R lines.
struct DLoc2Record {
  double v[2][2];
};

// Kinds 90 `ploc`, 93 `pvec`: I lines.
struct IntPairRecord {
  int32_t v[2];
};

// Kind 176 `tempcolor`: I, I.
struct TempColorRecord {
  int32_t typ;
  int32_t col;  // temporary colour index
};

// Kind 177 `tempstyle`: I, X.
struct TempStyleRecord {
  int32_t typ;
  int32_t sty;  // temporary style word
};

// Kind 181 `t2dgroupno`: the group number of the source figure in the 2D
// application; one X line of up to 16 digits.
struct T2dGroupNoRecord {
  uint64_t t2dgroupno;
};

// Display masks, one X line per byte. The mask tests look at bits 0, 1 and
// 3 of the bytes at 1..191 (entity types), 1..1549 (layers) and 1..63
// (model and drawing numbers).
constexpr size_t kEntityMaskSize = 192;
constexpr size_t kLayerMaskSize = 1550;
constexpr size_t kModelMaskSize = 64;
constexpr size_t kDrawMaskSize = 64;
struct EntityMaskRecord {  // kind 114 `entitymask`
  uint8_t mask[kEntityMaskSize];
};
struct LayerMaskRecord {  // kind 115 `layermask`
  uint8_t mask[kLayerMaskSize];
};
struct ModelMaskRecord {  // kind 116 `modelmask`
  uint8_t mask[kModelMaskSize];
};
struct DrawMaskRecord {  // kind 117 `drawmask`
  uint8_t mask[kDrawMaskSize];
};

// Kind 127 `layeratr`: one attribute word per layer, 1550 X lines.
constexpr size_t kLayerAttrCount = 1550;
struct LayerAttrRecord {
  uint32_t attr[kLayerAttrCount];
};

// Kind 129 `measuresize`: the size settings of a dimension. The lines are
// written in another order than the fields lie (see the handler); a
// subrecord that ends early keeps the read defaults below.
constexpr size_t kMeasureExtraNameSize = 36;  // at most 35 bytes and the NUL
struct MeasureSizeRecord {
  double dot;
  double arrow_w;
  double arrow_h;
  double extra1;
  double extra2;
  double extra3;
  double extra4;
  double extra5;
  double extra6;
  double offset_u;
  double offset_d;
  double round;
  double text_w;
  double text_h;
  double text_ow;
  double text_oh;
  double text_lr;
  double extra7;
  int32_t extra_no;
  char extra_name[kMeasureExtraNameSize];
};
constexpr double kMeasureExtra1Default = 3.0;
constexpr double kMeasureExtra2Default = 45.0;
constexpr double kMeasureExtra3Default = 3.0;
constexpr double kMeasureExtra4Default = 0.8;
constexpr double kMeasureExtra5Default = 4.5;
constexpr double kMeasureExtra6Default = 1.2;

// Kind 173 `measurepnt`: a dimension's anchor on an entity.
struct MeasurePntRecord {
  EntityId ino;  // N, remapped
  double p[3];
};

// Kind 174 `measurelink`.
struct MeasureLinkRecord {
  EntityId ino;  // N, remapped
  int32_t flag;  // X
  uint32_t pad;
};

// Kind 175 `measureap`.
struct MeasureApRecord {
  double p[3];
  int32_t apflag;  // I
  uint32_t pad;
  double fsize;
  double offset;
  double vect[3];
  double offsethaba;
  double vecthaba[3];
  double offsetathumi;
  double vectathumi[3];
};

// ---------------------------------------------------------------------------
// The layouts against the dictionary.

static_assert(sizeof(FilePointerRecord) == 8);
static_assert(sizeof(StyleRecord) == 4 && sizeof(PartNoRecord) == 4);
static_assert(sizeof(GroupLinks) == 16 && offsetof(GroupLinks, next) == 0 && offsetof(GroupLinks, prev) == 8);
static_assert(sizeof(Mat3Record) == 72 && sizeof(Mat4Record) == 128);
static_assert(sizeof(Vec3Record) == 24 && sizeof(Vec2Record) == 16);
static_assert(sizeof(Loc2Record) == 48 && sizeof(DLoc2Record) == 32);
static_assert(sizeof(IntPairRecord) == 8);
static_assert(sizeof(TempColorRecord) == 8 && offsetof(TempColorRecord, col) == 4);
static_assert(sizeof(TempStyleRecord) == 8 && offsetof(TempStyleRecord, sty) == 4);
static_assert(sizeof(T2dGroupNoRecord) == 8);
static_assert(sizeof(NumberName) == 68);
static_assert(sizeof(EntityMaskRecord) == 192 && sizeof(LayerMaskRecord) == 1550 && sizeof(ModelMaskRecord) == 64 &&
              sizeof(DrawMaskRecord) == 64);
static_assert(sizeof(LayerAttrRecord) == 6200);
static_assert(sizeof(MeasureSizeRecord) == 184 && offsetof(MeasureSizeRecord, arrow_w) == 8 &&
              offsetof(MeasureSizeRecord, extra1) == 24 && offsetof(MeasureSizeRecord, extra6) == 64 &&
              offsetof(MeasureSizeRecord, offset_u) == 72 && offsetof(MeasureSizeRecord, round) == 88 &&
              offsetof(MeasureSizeRecord, text_w) == 96 && offsetof(MeasureSizeRecord, text_lr) == 128 &&
              offsetof(MeasureSizeRecord, extra7) == 136 && offsetof(MeasureSizeRecord, extra_no) == 144 &&
              offsetof(MeasureSizeRecord, extra_name) == 148);
static_assert(sizeof(MeasurePntRecord) == 32 && offsetof(MeasurePntRecord, p) == 8);
static_assert(sizeof(MeasureLinkRecord) == 16 && offsetof(MeasureLinkRecord, flag) == 8);
static_assert(sizeof(MeasureApRecord) == 136 && offsetof(MeasureApRecord, apflag) == 24 &&
              offsetof(MeasureApRecord, fsize) == 32 && offsetof(MeasureApRecord, offset) == 40 &&
              offsetof(MeasureApRecord, vect) == 48 && offsetof(MeasureApRecord, offsethaba) == 72 &&
              offsetof(MeasureApRecord, vecthaba) == 80 && offsetof(MeasureApRecord, offsetathumi) == 104 &&
              offsetof(MeasureApRecord, vectathumi) == 112);

// ---------------------------------------------------------------------------
// Handlers (SubrecordHandler, store/value_lines.h). Each serves the kinds
// named with it; `Remap` acts only where a kind holds entity references.

// The one-value families above.
DbStatus IntegerValueHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus RealValueHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus HexValueHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus UnsignedValueHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus EntityRefHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus EntityRef32Handler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus GroupStartHandler(int32_t kind, int32_t op, DbFile* file, void* data);   // 130 gfirst
DbStatus FilePointerHandler(int32_t kind, int32_t op, DbFile* file, void* data);  // 121 filepointer
DbStatus StyleHandler(int32_t kind, int32_t op, DbFile* file, void* data);        // 95 style
DbStatus PartNoHandler(int32_t kind, int32_t op, DbFile* file, void* data);       // 104 partno
DbStatus GroupHandler(int32_t kind, int32_t op, DbFile* file, void* data);        // 105 group
DbStatus T2dGroupNoHandler(int32_t kind, int32_t op, DbFile* file, void* data);   // 181 t2dgroupno
// Rows of f64: mat3, grid, mat4, loc, vec, deptharea, hagoita, dloc, dvec,
// loc2, dloc2.
DbStatus RealArrayHandler(int32_t kind, int32_t op, DbFile* file, void* data);
DbStatus IntPairHandler(int32_t kind, int32_t op, DbFile* file, void* data);        // 90 ploc, 93 pvec
DbStatus TempAttributeHandler(int32_t kind, int32_t op, DbFile* file, void* data);  // 176, 177
DbStatus NumberNameHandler(int32_t kind, int32_t op, DbFile* file, void* data);     // 172 numbername
DbStatus MaskHandler(int32_t kind, int32_t op, DbFile* file, void* data);           // 114..117
DbStatus LayerAttrHandler(int32_t kind, int32_t op, DbFile* file, void* data);      // 127 layeratr
DbStatus MeasureSizeHandler(int32_t kind, int32_t op, DbFile* file, void* data);    // 129 measuresize
DbStatus MeasurePntHandler(int32_t kind, int32_t op, DbFile* file, void* data);     // 173 measurepnt
DbStatus MeasureLinkHandler(int32_t kind, int32_t op, DbFile* file, void* data);    // 174 measurelink
DbStatus MeasureApHandler(int32_t kind, int32_t op, DbFile* file, void* data);      // 175 measureap

// Installs the handlers above for their kinds (SetSubrecordHandler); called
// by InstallSubrecordHandlers.
void InstallValueRecordHandlers();
