#pragma once
// Memory layouts of the building-services subrecords (kinds 1 to 85 and
// 171) that the conversion of 2D drawings attaches to entities. The store
// does not interpret them: each is a plain record copied byte for byte,
// fields in the order of their value lines, each aligned to its own size.
// Records that are arrays with one meaning per index have their indices
// named right after them, as the program uses them.
//
// Text fields (char[n]) hold a NUL-terminated EUC-JP text of at most n - 1
// bytes. Entity references are full 64-bit `EntityId`s (0 = none).
//
// The single-value kinds of the range (7, 9, 15, 16, 17, 22, 23, 24, 28,
// 38, 49, 50, 74, 76, 83, 85) belong to the shared value families and are
// not laid out here.
#include <cstddef>
#include <cstdint>

#include "store/dictionary.h"

// Kind 1 `sheetno`.
struct SheetnoRecord {
  int32_t sheetno;
};

// Kind 2 `kntable`.
struct KntableRecord {
  int32_t no[2];
  double size[2];
};

// Kind 3 `kanno`.
struct KannoRecord {
  int32_t kno;
  int32_t tno;
  char name[51];
  char abb[53];
  double haba[5];
};

// Kind 4 `pitch`.
struct PitchRecord {
  double pitch;
};

// Kind 5 `buzaiindex`.
struct BuzaiindexRecord {
  uint64_t indexno;  // referenced entity
  int32_t sheetno;
  char name[52];
};

// Kind 6 `jktable`. Group numbers are written as two 32-bit halves; the
// last 4 bytes are not carried in files.
struct JktableRecord {
  uint64_t GrpNo_A;
  uint64_t GrpNo_B;
  int32_t CtrNo_A1;
  int32_t CtrNo_A2;
  int32_t CtrNo_B1;
  int32_t CtrNo_B2;
  int32_t Setuzoku;
  uint8_t pad[4];
};

// Kinds 8 `type`, 18 `count`, 26 `acflg`, 66 `gaku`.
struct TypeRecord {
  int32_t dat[3];
};
using CountRecord = TypeRecord;
using AcflgRecord = TypeRecord;
using GakuRecord = TypeRecord;
// Fields of the `type` record of a part head.
namespace type_field {
inline constexpr int kGroup = 0;      // part group
inline constexpr int kPartClass = 1;  // part class number (99: unknown)
inline constexpr int kSetNumber = 2;  // part set number
}  // namespace type_field

// Kind 10 `calname`.
struct CalnameRecord {
  char name[52];
  int32_t f[3];
};

// Kind 11 `zflag`.
struct ZflagRecord {
  int32_t dat[10];
};
// Fields of the first `zflag` of a conveyance entity (route, node, part).
namespace zflag_field {
// Service code of the older numbering (mapped by the usage change table);
// its last two digits also tell supply air from return air.
inline constexpr int kOldUsageCode = 0;
// Insulation: a thickness table number, or minus a fixed thickness.
inline constexpr int kInsulationCode = 2;
inline constexpr int kInsulated = 3;           // 1: insulated (kInsulationCode applies)
inline constexpr int kFlangeSeries = 4;        // round-flange series of the service
inline constexpr int kCombinationExtra = 5;    // a further value of the service combination, carried along
inline constexpr int kUsage = 6;               // usage (service) number
inline constexpr int kServiceCombination = 8;  // 0: not known yet
}  // namespace zflag_field
// Fields of the second `zflag`: display overrides, -1 where none.
namespace zflag_display_field {
inline constexpr int kFillColour = 0;  // fill colour; -1 no fill colour, -2 no fill at all
inline constexpr int kLineType = 1;
inline constexpr int kPen = 2;
inline constexpr int kColour = 3;
inline constexpr int kSizeTenths = 4;  // a size, in tenths
}  // namespace zflag_display_field

// Kind 12 `bidx`.
struct BidxRecord {
  uint64_t ino[4];  // referenced entities
};

// Kind 13 `ksizehi`.
struct KsizehiRecord {
  double ksize[2];
  double khi[3];
};

// Kind 14 `kidx`.
struct KidxRecord {
  uint64_t ino[9];  // referenced entities
};

// Kinds 19 `kazu`, 29 `ksan`, 41 `kigo`.
struct KazuRecord {
  double dat[10];
};
using KsanRecord = KazuRecord;
using KigoRecord = KazuRecord;
// Fields of a `kazu`: the sizes of one port of a part (-1 where not given).
namespace kazu_field {
inline constexpr int kSize1 = 0;  // width, diameter or first size (across the part)
inline constexpr int kSize2 = 1;  // height or second size
inline constexpr int kWaterFlow = 2;
inline constexpr int kAirflow = 3;
inline constexpr int kAllowance = 4;  // added on each side of the port
}  // namespace kazu_field
// Fields of a `ksan`.
namespace ksan_field {
inline constexpr int kShapeCode = 0;  // shape code of the converted part
}  // namespace ksan_field

// Kind 20 `talkan`.
struct TalkanRecord {
  int32_t no;
  uint8_t pad[4];
  double size;
  double ssize;
  double ll;
};

// Kind 21 `talbzi`.
struct TalbziRecord {
  int32_t no;
  char name[52];
  double count;
};

// Kind 25 `acbzi`.
struct AcbziRecord {
  int32_t type[3];
  uint8_t pad[4];
  double size[4];
  uint64_t bzi;  // referenced part entity
};

// Kind 27 `stbzi`.
struct StbziRecord {
  int32_t type;
  uint8_t pad[4];
  double size[10];
  uint64_t bzi;  // referenced part entity
};

// Kind 30 `jktype`.
struct JktypeRecord {
  int32_t dat[6];
};
// Fields of a `jktype`.
namespace jktype_field {
inline constexpr int kPartCode = 0;
inline constexpr int kSymbolMode = 1;      // symbol mode of the figure or service (1..8)
inline constexpr int kSingleLineCode = 2;  // drawing style: not 0 (IsTansen) for a single-line figure
inline constexpr int kMaterial = 3;        // material code
inline constexpr int kSymbolNumber = 4;
inline constexpr int kPartHeadValue = 5;  // the part head's third value (GetPartHead)
}  // namespace jktype_field

// Kinds 31 `mkan`, 32 `ekan`.
struct MkanRecord {
  uint64_t kanidx;      // referenced run entity
  uint64_t shinidx[6];  // referenced entities
};
using EkanRecord = MkanRecord;

// Kind 33 `joint`.
struct JointRecord {
  int32_t type;
  int32_t sno;
  uint64_t kanidx;  // referenced run entity
  int32_t bnktype;
  char jtype[11];
  char name[57];
  double r;
  uint64_t bziidx;  // referenced part entity
};

// Kind 34 `duct`. The last 32 bytes are not carried in files.
struct DuctRecord {
  int32_t type;
  uint8_t pad0[4];
  double para[20];
  char paraname[56];
  uint64_t bziidx;  // referenced part entity
  uint8_t spare[32];
};

// Kind 35 `ktype`.
struct KtypeRecord {
  int32_t dat[20];
};

// Kind 36 `kouji`.
struct KoujiRecord {
  int32_t kouji;
};

// Kind 37 `jsize`.
struct JsizeRecord {
  double size1;
  double size2;
  double jlong;
  double nlong;
  int32_t jtype;
  uint8_t pad[4];
};

// Kind 39 `buzai`.
struct BuzaiRecord {
  int32_t dat[4];
};

// Kind 40 `bzi`.
struct BziRecord {
  uint64_t ino[3];  // referenced entities
};

// Kinds 42 `kfuka`, 43 `htani`.
struct KfukaRecord {
  int32_t no;
  uint8_t pad[4];
  double zathu[2];
  double osui[2];
};
using HtaniRecord = KfukaRecord;

// Kind 44 `kryuuryou`.
struct KryuuryouRecord {
  int32_t no;
  uint8_t pad[4];
  double ryuuryou;
  double athuson;
  double ryusoku;
  double ondo;
};

// Kind 47 `dfuuryou`.
struct DfuuryouRecord {
  int32_t no;
  uint8_t pad[4];
  double fuuryou;
  double seiathu;
  double fuusoku;
  double asupekuto;
};

// Kind 45 `hryuuryou`.
struct HryuuryouRecord {
  int32_t no;
  int32_t syori;
  int32_t koubai;
  uint8_t pad[4];
  double tei;
  double dai[2];
  double syou[2];
  double sen[2];
  double yoku[2];
  double sya[2];
  double sonota[2];
};

// Kind 46 `ksethuzoku`.
struct KsethuzokuRecord {
  int32_t no;
  uint8_t pad[4];
  double zathu[2];
  double osu[2];
  double size;
};

// Kind 48 `sphed`.
struct SphedRecord {
  int32_t no;
  uint8_t pad[4];
  double kazu;
};

// Kinds 51 `upbzino`, 52 `dnbzino`, 53 `kbzino`.
struct UpbzinoRecord {
  int32_t type;
  uint8_t pad[4];
  uint64_t ino;  // referenced part entity
};
using DnbzinoRecord = UpbzinoRecord;
using KbzinoRecord = UpbzinoRecord;

// Kinds 77 `upstno`, 78 `dnstno`. `ino` is a 32-bit value: the low half of
// an id at most.
struct UpstnoRecord {
  int32_t type;
  int32_t ino;
};
using DnstnoRecord = UpstnoRecord;

// Kinds 54 `kaku`, 55 `maru`, 56 `footing`.
struct KakuRecord {
  int32_t type;
  int32_t xsize;
  int32_t ysize;
  int32_t zsize;
};
using MaruRecord = KakuRecord;
using FootingRecord = KakuRecord;

// Kinds 57 `kabe`, 58 `hari`, 59 `kohari`, 61 `uphari`, 62 `dnhari`.
struct KabeRecord {
  int32_t type;
  int32_t xsize;
  int32_t zsize;
};
using HariRecord = KabeRecord;
using KohariRecord = KabeRecord;
using UphariRecord = KabeRecord;
using DnhariRecord = KabeRecord;

// Kinds 60 `dorno`, 81 `chgidx`.
struct DornoRecord {
  uint64_t ino[2];  // referenced entities
};
using ChgidxRecord = DornoRecord;

// Kind 63 `slant`.
struct SlantRecord {
  int32_t type;
  int32_t xsize[2];
  int32_t zsize[2];
};

// Kind 67 `door`.
struct DoorRecord {
  int32_t type[2];
  int32_t size[3];
};

// Kind 64 `dsonshithu`.
struct DsonshithuRecord {
  int32_t sno;
  int32_t eno;
  char name[56];
  double fuuryou;
  double fuusoku;
  double maru;
  double haba;
  double athumi;
  double douathu;
  double keisuu;
  double tani;
  double nagasa;
  double tei;
  double syotei;
};

// Kind 65 `ksonshithu`.
struct KsonshithuRecord {
  int32_t sno;
  int32_t eno;
  char name[56];
  double tani;
  double ryuuryou;
  double ryuusoku;
  double size;
  double soutou;
  double nagasa;
  double allnagasa;
  double tei;
};

// Kind 68 `totalkan`. The 256 bytes after `nagasa` are not carried in
// files.
struct TotalkanRecord {
  int32_t no[6];
  double size[2];
  double nagasa;
  uint8_t spare[256];
};

// Kind 69 `totaljoint`.
struct TotaljointRecord {
  int32_t kouno;
  int32_t jointno;
  char rakuname[56];
  double size[2];
  double kazu;
};

// Kind 70 `totalben`.
struct TotalbenRecord {
  int32_t kouno;
  int32_t daino;
  int32_t typeno;
  int32_t kno;
  int32_t bzino;
  char rakuname[52];
  double size;
  double kazu;
};

// Kind 71 `totalduct`.
struct TotalductRecord {
  int32_t kouno;
  int32_t bzino;
  int32_t kakumaru;
  char rakuname[51];
  char sizename[57];
  double size[3];
  double kazu;
};

// Kind 72 `totalbzi`.
struct TotalbziRecord {
  int32_t kouno;
  int32_t bzino;
  int32_t daino;
  char bziname[51];
  char codename[57];
  double kazu;
};

// Kind 73 `totalkou`.
struct TotalkouRecord {
  int32_t no;
  int32_t kanno;
  double size[2];
  double nagasa[3];
  int32_t kami1;
  char kaminame1[52];
  int32_t kami2;
  char kaminame2[52];
  int32_t kamidat[2];
  int32_t simo1;
  char simoname1[52];
  int32_t simo2;
  char simoname2[52];
  int32_t simodat[2];
};

// Kind 75 `totalcam`.
struct TotalcamRecord {
  int32_t type[2];
  int32_t siyou[2];
  int32_t koho;
  int32_t haze;
  double dat[60];
};

// Kind 79 `steel`.
struct SteelRecord {
  uint32_t type;  // written in hexadecimal
  int32_t asize;
  int32_t bsize;
  int32_t t1;
  int32_t t2;
};

// Kind 80 `kaku2`.
struct Kaku2Record {
  int32_t type;
  int32_t xsize;
  int32_t ysize;
  int32_t zsize[4];
};

// Kind 82 `kutidt`.
struct KutidtRecord {
  double x;
  double y;
  int32_t kuti;
  int32_t kigu[2];
  uint8_t pad[4];
  double kdat[4];
  double takasa;
  double nagasa;
};

// Kind 84 `aclay`.
struct AclayRecord {
  int32_t dat[22];
};

// Kind 171 `accolor`.
struct AccolorRecord {
  int32_t dat[50];
};

// The handler of every kind laid out above (the shared value families of
// the other kinds of the range have their own). Write, read and remap as
// the handler protocol defines them.
DbStatus DomainRecordHandler(int32_t kind, int32_t op, DbFile* file, void* data);

// True for a kind whose layout and handler are the ones of this header.
bool IsDomainRecordKind(int32_t kind);

// Puts DomainRecordHandler into the dictionary slot of every such kind.
void InstallDomainRecordHandlers();

// ---------------------------------------------------------------------------
// Sizes and offsets, as the dictionary and the files rely on them.

static_assert(sizeof(SheetnoRecord) == 4);
static_assert(sizeof(KntableRecord) == 24 && offsetof(KntableRecord, size) == 8);
static_assert(sizeof(KannoRecord) == 152 && offsetof(KannoRecord, tno) == 4 && offsetof(KannoRecord, name) == 8 &&
              offsetof(KannoRecord, abb) == 59 && offsetof(KannoRecord, haba) == 112);
static_assert(sizeof(PitchRecord) == 8);
static_assert(sizeof(BuzaiindexRecord) == 64 && offsetof(BuzaiindexRecord, sheetno) == 8 &&
              offsetof(BuzaiindexRecord, name) == 12);
static_assert(sizeof(JktableRecord) == 40 && offsetof(JktableRecord, GrpNo_B) == 8 &&
              offsetof(JktableRecord, CtrNo_A1) == 16 && offsetof(JktableRecord, CtrNo_A2) == 20 &&
              offsetof(JktableRecord, CtrNo_B1) == 24 && offsetof(JktableRecord, CtrNo_B2) == 28 &&
              offsetof(JktableRecord, Setuzoku) == 32);
static_assert(sizeof(TypeRecord) == 12);
static_assert(sizeof(CalnameRecord) == 64 && offsetof(CalnameRecord, f) == 52);
static_assert(sizeof(ZflagRecord) == 40);
static_assert(sizeof(BidxRecord) == 32);
static_assert(sizeof(KsizehiRecord) == 40 && offsetof(KsizehiRecord, khi) == 16);
static_assert(sizeof(KidxRecord) == 72);
static_assert(sizeof(KazuRecord) == 80);
static_assert(sizeof(TalkanRecord) == 32 && offsetof(TalkanRecord, size) == 8 && offsetof(TalkanRecord, ssize) == 16 &&
              offsetof(TalkanRecord, ll) == 24);
static_assert(sizeof(TalbziRecord) == 64 && offsetof(TalbziRecord, name) == 4 && offsetof(TalbziRecord, count) == 56);
static_assert(sizeof(AcbziRecord) == 56 && offsetof(AcbziRecord, size) == 16 && offsetof(AcbziRecord, bzi) == 48);
static_assert(sizeof(StbziRecord) == 96 && offsetof(StbziRecord, size) == 8 && offsetof(StbziRecord, bzi) == 88);
static_assert(sizeof(JktypeRecord) == 24);
static_assert(sizeof(MkanRecord) == 56 && offsetof(MkanRecord, shinidx) == 8);
static_assert(sizeof(JointRecord) == 104 && offsetof(JointRecord, sno) == 4 && offsetof(JointRecord, kanidx) == 8 &&
              offsetof(JointRecord, bnktype) == 16 && offsetof(JointRecord, jtype) == 20 &&
              offsetof(JointRecord, name) == 31 && offsetof(JointRecord, r) == 88 &&
              offsetof(JointRecord, bziidx) == 96);
static_assert(sizeof(DuctRecord) == 264 && offsetof(DuctRecord, para) == 8 && offsetof(DuctRecord, paraname) == 168 &&
              offsetof(DuctRecord, bziidx) == 224 && offsetof(DuctRecord, spare) == 232);
static_assert(sizeof(KtypeRecord) == 80);
static_assert(sizeof(KoujiRecord) == 4);
static_assert(sizeof(JsizeRecord) == 40 && offsetof(JsizeRecord, size2) == 8 && offsetof(JsizeRecord, jlong) == 16 &&
              offsetof(JsizeRecord, nlong) == 24 && offsetof(JsizeRecord, jtype) == 32);
static_assert(sizeof(BuzaiRecord) == 16);
static_assert(sizeof(BziRecord) == 24);
static_assert(sizeof(KfukaRecord) == 40 && offsetof(KfukaRecord, zathu) == 8 && offsetof(KfukaRecord, osui) == 24);
static_assert(sizeof(KryuuryouRecord) == 40 && offsetof(KryuuryouRecord, ryuuryou) == 8 &&
              offsetof(KryuuryouRecord, ondo) == 32);
static_assert(sizeof(DfuuryouRecord) == 40 && offsetof(DfuuryouRecord, fuuryou) == 8 &&
              offsetof(DfuuryouRecord, asupekuto) == 32);
static_assert(sizeof(HryuuryouRecord) == 120 && offsetof(HryuuryouRecord, syori) == 4 &&
              offsetof(HryuuryouRecord, koubai) == 8 && offsetof(HryuuryouRecord, tei) == 16 &&
              offsetof(HryuuryouRecord, dai) == 24 && offsetof(HryuuryouRecord, syou) == 40 &&
              offsetof(HryuuryouRecord, sen) == 56 && offsetof(HryuuryouRecord, yoku) == 72 &&
              offsetof(HryuuryouRecord, sya) == 88 && offsetof(HryuuryouRecord, sonota) == 104);
static_assert(sizeof(KsethuzokuRecord) == 48 && offsetof(KsethuzokuRecord, zathu) == 8 &&
              offsetof(KsethuzokuRecord, osu) == 24 && offsetof(KsethuzokuRecord, size) == 40);
static_assert(sizeof(SphedRecord) == 16 && offsetof(SphedRecord, kazu) == 8);
static_assert(sizeof(UpbzinoRecord) == 16 && offsetof(UpbzinoRecord, ino) == 8);
static_assert(sizeof(UpstnoRecord) == 8 && offsetof(UpstnoRecord, ino) == 4);
static_assert(sizeof(KakuRecord) == 16 && offsetof(KakuRecord, zsize) == 12);
static_assert(sizeof(KabeRecord) == 12 && offsetof(KabeRecord, zsize) == 8);
static_assert(sizeof(DornoRecord) == 16);
static_assert(sizeof(SlantRecord) == 20 && offsetof(SlantRecord, xsize) == 4 && offsetof(SlantRecord, zsize) == 12);
static_assert(sizeof(DoorRecord) == 20 && offsetof(DoorRecord, size) == 8);
static_assert(sizeof(DsonshithuRecord) == 152 && offsetof(DsonshithuRecord, name) == 8 &&
              offsetof(DsonshithuRecord, fuuryou) == 64 && offsetof(DsonshithuRecord, syotei) == 144);
static_assert(sizeof(KsonshithuRecord) == 128 && offsetof(KsonshithuRecord, name) == 8 &&
              offsetof(KsonshithuRecord, tani) == 64 && offsetof(KsonshithuRecord, tei) == 120);
static_assert(sizeof(TotalkanRecord) == 304 && offsetof(TotalkanRecord, size) == 24 &&
              offsetof(TotalkanRecord, nagasa) == 40 && offsetof(TotalkanRecord, spare) == 48);
static_assert(sizeof(TotaljointRecord) == 88 && offsetof(TotaljointRecord, rakuname) == 8 &&
              offsetof(TotaljointRecord, size) == 64 && offsetof(TotaljointRecord, kazu) == 80);
static_assert(sizeof(TotalbenRecord) == 88 && offsetof(TotalbenRecord, bzino) == 16 &&
              offsetof(TotalbenRecord, rakuname) == 20 && offsetof(TotalbenRecord, size) == 72 &&
              offsetof(TotalbenRecord, kazu) == 80);
static_assert(sizeof(TotalductRecord) == 152 && offsetof(TotalductRecord, rakuname) == 12 &&
              offsetof(TotalductRecord, sizename) == 63 && offsetof(TotalductRecord, size) == 120 &&
              offsetof(TotalductRecord, kazu) == 144);
static_assert(sizeof(TotalbziRecord) == 128 && offsetof(TotalbziRecord, bziname) == 12 &&
              offsetof(TotalbziRecord, codename) == 63 && offsetof(TotalbziRecord, kazu) == 120);
static_assert(sizeof(TotalkouRecord) == 288 && offsetof(TotalkouRecord, size) == 8 &&
              offsetof(TotalkouRecord, nagasa) == 24 && offsetof(TotalkouRecord, kami1) == 48 &&
              offsetof(TotalkouRecord, kaminame1) == 52 && offsetof(TotalkouRecord, kami2) == 104 &&
              offsetof(TotalkouRecord, kaminame2) == 108 && offsetof(TotalkouRecord, kamidat) == 160 &&
              offsetof(TotalkouRecord, simo1) == 168 && offsetof(TotalkouRecord, simoname1) == 172 &&
              offsetof(TotalkouRecord, simo2) == 224 && offsetof(TotalkouRecord, simoname2) == 228 &&
              offsetof(TotalkouRecord, simodat) == 280);
static_assert(sizeof(TotalcamRecord) == 504 && offsetof(TotalcamRecord, koho) == 16 &&
              offsetof(TotalcamRecord, haze) == 20 && offsetof(TotalcamRecord, dat) == 24);
static_assert(sizeof(SteelRecord) == 20 && offsetof(SteelRecord, t2) == 16);
static_assert(sizeof(Kaku2Record) == 28 && offsetof(Kaku2Record, zsize) == 12);
static_assert(sizeof(KutidtRecord) == 80 && offsetof(KutidtRecord, kuti) == 16 && offsetof(KutidtRecord, kigu) == 20 &&
              offsetof(KutidtRecord, kdat) == 32 && offsetof(KutidtRecord, takasa) == 64 &&
              offsetof(KutidtRecord, nagasa) == 72);
static_assert(sizeof(AclayRecord) == 88);
static_assert(sizeof(AccolorRecord) == 200);

// Every named field lies inside its record.
static_assert(type_field::kSetNumber < sizeof(TypeRecord::dat) / sizeof(int32_t));
static_assert(zflag_field::kServiceCombination < sizeof(ZflagRecord::dat) / sizeof(int32_t));
static_assert(zflag_display_field::kSizeTenths < sizeof(ZflagRecord::dat) / sizeof(int32_t));
static_assert(kazu_field::kAllowance < sizeof(KazuRecord::dat) / sizeof(double));
static_assert(jktype_field::kPartHeadValue < sizeof(JktypeRecord::dat) / sizeof(int32_t));
