// The handler of the building-services subrecords (kinds 1 to 85 and 171
// that are not single values). Most kinds are a run of plain fields written
// one value line per element in memory order, so they are described by a
// table of field runs and handled by one table walker; `jktable`, `kouji`
// and `upstno`/`dnstno` have forms of their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/domain_records.h"
#include "store/read_failure.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// One run of equal fields: `count` elements of one value form from
// `offset` on; a text run is one field of `size` bytes.
struct FieldRun {
  int32_t code;  // kDbCodeI, kDbCodeR, kDbCodeT, kDbCodeX or kDbCodeN
  uint16_t offset;
  uint16_t count;
  uint16_t size;  // bytes of one element (the whole field for a text)
};

constexpr FieldRun I(size_t offset, int count = 1) {
  return {kDbCodeI, static_cast<uint16_t>(offset), static_cast<uint16_t>(count), 4};
}
constexpr FieldRun X(size_t offset) { return {kDbCodeX, static_cast<uint16_t>(offset), 1, 4}; }
constexpr FieldRun R(size_t offset, int count = 1) {
  return {kDbCodeR, static_cast<uint16_t>(offset), static_cast<uint16_t>(count), 8};
}
constexpr FieldRun N(size_t offset, int count = 1) {
  return {kDbCodeN, static_cast<uint16_t>(offset), static_cast<uint16_t>(count), 8};
}
constexpr FieldRun T(size_t offset, size_t size) {
  return {kDbCodeT, static_cast<uint16_t>(offset), 1, static_cast<uint16_t>(size)};
}

#define AT(record, field) offsetof(record, field)
#define TEXT(record, field) T(offsetof(record, field), sizeof(record::field))

// The field runs of each layout, in the order of the value lines.
constexpr FieldRun kSheetno[] = {I(0)};
constexpr FieldRun kKntable[] = {I(AT(KntableRecord, no), 2), R(AT(KntableRecord, size), 2)};
constexpr FieldRun kKanno[] = {I(AT(KannoRecord, kno)), I(AT(KannoRecord, tno)), TEXT(KannoRecord, name),
                               TEXT(KannoRecord, abb), R(AT(KannoRecord, haba), 5)};
constexpr FieldRun kPitch[] = {R(0)};
constexpr FieldRun kBuzaiindex[] = {N(AT(BuzaiindexRecord, indexno)), I(AT(BuzaiindexRecord, sheetno)),
                                    TEXT(BuzaiindexRecord, name)};
constexpr FieldRun kInt3[] = {I(0, 3)};
constexpr FieldRun kCalname[] = {TEXT(CalnameRecord, name), I(AT(CalnameRecord, f), 3)};
constexpr FieldRun kZflag[] = {I(0, 10)};
constexpr FieldRun kBidx[] = {N(0, 4)};
constexpr FieldRun kKsizehi[] = {R(AT(KsizehiRecord, ksize), 2), R(AT(KsizehiRecord, khi), 3)};
constexpr FieldRun kKidx[] = {N(0, 9)};
constexpr FieldRun kReal10[] = {R(0, 10)};
constexpr FieldRun kTalkan[] = {I(AT(TalkanRecord, no)), R(AT(TalkanRecord, size)), R(AT(TalkanRecord, ssize)),
                                R(AT(TalkanRecord, ll))};
constexpr FieldRun kTalbzi[] = {I(AT(TalbziRecord, no)), TEXT(TalbziRecord, name), R(AT(TalbziRecord, count))};
constexpr FieldRun kAcbzi[] = {I(AT(AcbziRecord, type), 3), R(AT(AcbziRecord, size), 4), N(AT(AcbziRecord, bzi))};
constexpr FieldRun kStbzi[] = {I(AT(StbziRecord, type)), R(AT(StbziRecord, size), 10), N(AT(StbziRecord, bzi))};
constexpr FieldRun kJktype[] = {I(0, 6)};
constexpr FieldRun kMkan[] = {N(AT(MkanRecord, kanidx)), N(AT(MkanRecord, shinidx), 6)};
constexpr FieldRun kJoint[] = {I(AT(JointRecord, type)),    I(AT(JointRecord, sno)),   N(AT(JointRecord, kanidx)),
                               I(AT(JointRecord, bnktype)), TEXT(JointRecord, jtype),  TEXT(JointRecord, name),
                               R(AT(JointRecord, r)),       N(AT(JointRecord, bziidx))};
// `para` 10 to 19 were added behind the older fields.
constexpr FieldRun kDuct[] = {I(AT(DuctRecord, type)), R(AT(DuctRecord, para), 10), TEXT(DuctRecord, paraname),
                              N(AT(DuctRecord, bziidx)), R(AT(DuctRecord, para) + 10 * sizeof(double), 10)};
constexpr FieldRun kKtype[] = {I(0, 20)};
constexpr FieldRun kJsize[] = {R(AT(JsizeRecord, size1)), R(AT(JsizeRecord, size2)), R(AT(JsizeRecord, jlong)),
                               R(AT(JsizeRecord, nlong)), I(AT(JsizeRecord, jtype))};
constexpr FieldRun kBuzai[] = {I(0, 4)};
constexpr FieldRun kBzi[] = {N(0, 3)};
constexpr FieldRun kInt1Real4[] = {I(0), R(8, 4)};
constexpr FieldRun kHryuuryou[] = {I(AT(HryuuryouRecord, no)),     I(AT(HryuuryouRecord, syori)),
                                   I(AT(HryuuryouRecord, koubai)), R(AT(HryuuryouRecord, tei)),
                                   R(AT(HryuuryouRecord, dai), 2), R(AT(HryuuryouRecord, syou), 2),
                                   R(AT(HryuuryouRecord, sen), 2), R(AT(HryuuryouRecord, yoku), 2),
                                   R(AT(HryuuryouRecord, sya), 2), R(AT(HryuuryouRecord, sonota), 2)};
constexpr FieldRun kKsethuzoku[] = {I(AT(KsethuzokuRecord, no)), R(AT(KsethuzokuRecord, zathu), 2),
                                    R(AT(KsethuzokuRecord, osu), 2), R(AT(KsethuzokuRecord, size))};
constexpr FieldRun kSphed[] = {I(AT(SphedRecord, no)), R(AT(SphedRecord, kazu))};
constexpr FieldRun kUpbzino[] = {I(AT(UpbzinoRecord, type)), N(AT(UpbzinoRecord, ino))};
constexpr FieldRun kInt4[] = {I(0, 4)};
constexpr FieldRun kInt3Kabe[] = {I(0, 3)};
constexpr FieldRun kDorno[] = {N(0, 2)};
constexpr FieldRun kInt5[] = {I(0, 5)};
constexpr FieldRun kDsonshithu[] = {I(AT(DsonshithuRecord, sno)), I(AT(DsonshithuRecord, eno)),
                                    TEXT(DsonshithuRecord, name), R(AT(DsonshithuRecord, fuuryou), 11)};
constexpr FieldRun kKsonshithu[] = {I(AT(KsonshithuRecord, sno)), I(AT(KsonshithuRecord, eno)),
                                    TEXT(KsonshithuRecord, name), R(AT(KsonshithuRecord, tani), 8)};
constexpr FieldRun kTotalkan[] = {I(AT(TotalkanRecord, no), 6), R(AT(TotalkanRecord, size), 2),
                                  R(AT(TotalkanRecord, nagasa))};
constexpr FieldRun kTotaljoint[] = {I(AT(TotaljointRecord, kouno)), I(AT(TotaljointRecord, jointno)),
                                    TEXT(TotaljointRecord, rakuname), R(AT(TotaljointRecord, size), 2),
                                    R(AT(TotaljointRecord, kazu))};
constexpr FieldRun kTotalben[] = {I(AT(TotalbenRecord, kouno), 5), TEXT(TotalbenRecord, rakuname),
                                  R(AT(TotalbenRecord, size)), R(AT(TotalbenRecord, kazu))};
constexpr FieldRun kTotalduct[] = {I(AT(TotalductRecord, kouno), 3), TEXT(TotalductRecord, rakuname),
                                   TEXT(TotalductRecord, sizename), R(AT(TotalductRecord, size), 3),
                                   R(AT(TotalductRecord, kazu))};
constexpr FieldRun kTotalbzi[] = {I(AT(TotalbziRecord, kouno), 3), TEXT(TotalbziRecord, bziname),
                                  TEXT(TotalbziRecord, codename), R(AT(TotalbziRecord, kazu))};
constexpr FieldRun kTotalkou[] = {
    I(AT(TotalkouRecord, no)),        I(AT(TotalkouRecord, kanno)),     R(AT(TotalkouRecord, size), 2),
    R(AT(TotalkouRecord, nagasa), 3), I(AT(TotalkouRecord, kami1)),     TEXT(TotalkouRecord, kaminame1),
    I(AT(TotalkouRecord, kami2)),     TEXT(TotalkouRecord, kaminame2),  I(AT(TotalkouRecord, kamidat), 2),
    I(AT(TotalkouRecord, simo1)),     TEXT(TotalkouRecord, simoname1),  I(AT(TotalkouRecord, simo2)),
    TEXT(TotalkouRecord, simoname2),  I(AT(TotalkouRecord, simodat), 2)};
constexpr FieldRun kTotalcam[] = {I(AT(TotalcamRecord, type), 6), R(AT(TotalcamRecord, dat), 60)};
constexpr FieldRun kSteel[] = {X(AT(SteelRecord, type)), I(AT(SteelRecord, asize), 4)};
constexpr FieldRun kKaku2[] = {I(0, 7)};
constexpr FieldRun kKutidt[] = {R(AT(KutidtRecord, x)),       R(AT(KutidtRecord, y)),       I(AT(KutidtRecord, kuti)),
                                I(AT(KutidtRecord, kigu), 2), R(AT(KutidtRecord, kdat), 4), R(AT(KutidtRecord, takasa)),
                                R(AT(KutidtRecord, nagasa))};
constexpr FieldRun kAclay[] = {I(0, 22)};
constexpr FieldRun kAccolor[] = {I(0, 50)};

#undef AT
#undef TEXT

// How a kind's values are read when one of them fails.
enum class ReadRule : uint8_t {
  kStopAtFirstFailure,  // the first failing value ends the read; nothing is added
  kLastValueDecides,    // every value is read; the last one's status decides
};

struct KindLayout {
  std::span<const FieldRun> runs;
  ReadRule rule;
};

constexpr KindLayout Stop(std::span<const FieldRun> runs) { return {runs, ReadRule::kStopAtFirstFailure}; }
constexpr KindLayout Last(std::span<const FieldRun> runs) { return {runs, ReadRule::kLastValueDecides}; }

// The table layout of a kind, or null for a kind with a form of its own or
// one that is not a domain record.
const KindLayout* TableLayoutOf(int32_t kind) {
  static constexpr KindLayout kSheetnoL = Stop(kSheetno), kKntableL = Stop(kKntable), kKannoL = Stop(kKanno),
                              kPitchL = Stop(kPitch), kBuzaiindexL = Stop(kBuzaiindex), kInt3L = Last(kInt3),
                              kCalnameL = Stop(kCalname), kZflagL = Last(kZflag), kBidxL = Last(kBidx),
                              kKsizehiL = Stop(kKsizehi), kKidxL = Last(kKidx), kReal10L = Last(kReal10),
                              kTalkanL = Stop(kTalkan), kTalbziL = Stop(kTalbzi), kAcbziL = Stop(kAcbzi),
                              kStbziL = Stop(kStbzi), kJktypeL = Last(kJktype), kMkanL = Stop(kMkan),
                              kJointL = Stop(kJoint), kDuctL = Stop(kDuct), kKtypeL = Last(kKtype),
                              kJsizeL = Stop(kJsize), kBuzaiL = Last(kBuzai), kBziL = Last(kBzi),
                              kInt1Real4L = Stop(kInt1Real4), kHryuuryouL = Stop(kHryuuryou),
                              kKsethuzokuL = Stop(kKsethuzoku), kSphedL = Stop(kSphed), kUpbzinoL = Stop(kUpbzino),
                              kInt4L = Stop(kInt4), kKabeL = Stop(kInt3Kabe), kDornoL = Last(kDorno),
                              kInt5L = Stop(kInt5), kDsonshithuL = Stop(kDsonshithu), kKsonshithuL = Stop(kKsonshithu),
                              kTotalkanL = Stop(kTotalkan), kTotaljointL = Stop(kTotaljoint),
                              kTotalbenL = Stop(kTotalben), kTotalductL = Stop(kTotalduct),
                              kTotalbziL = Stop(kTotalbzi), kTotalkouL = Stop(kTotalkou), kTotalcamL = Stop(kTotalcam),
                              kSteelL = Stop(kSteel), kKaku2L = Stop(kKaku2), kKutidtL = Stop(kKutidt),
                              kAclayL = Last(kAclay), kAccolorL = Last(kAccolor);
  switch (kind) {
    case kKindSheetno:
      return &kSheetnoL;
    case kKindKntable:
      return &kKntableL;
    case kKindKanno:
      return &kKannoL;
    case kKindPitch:
      return &kPitchL;
    case kKindBuzaiindex:
      return &kBuzaiindexL;
    case kKindType:
    case kKindCount:
    case kKindAcflg:
    case kKindGaku:
      return &kInt3L;
    case kKindCalname:
      return &kCalnameL;
    case kKindZflag:
      return &kZflagL;
    case kKindBidx:
      return &kBidxL;
    case kKindKsizehi:
      return &kKsizehiL;
    case kKindKidx:
      return &kKidxL;
    case kKindKazu:
    case kKindKsan:
    case kKindKigo:
      return &kReal10L;
    case kKindTalkan:
      return &kTalkanL;
    case kKindTalbzi:
      return &kTalbziL;
    case kKindAcbzi:
      return &kAcbziL;
    case kKindStbzi:
      return &kStbziL;
    case kKindJktype:
      return &kJktypeL;
    case kKindMkan:
    case kKindEkan:
      return &kMkanL;
    case kKindJoint:
      return &kJointL;
    case kKindDuct:
      return &kDuctL;
    case kKindKtype:
      return &kKtypeL;
    case kKindJsize:
      return &kJsizeL;
    case kKindBuzai:
      return &kBuzaiL;
    case kKindBzi:
      return &kBziL;
    case kKindKfuka:
    case kKindHtani:
    case kKindKryuuryou:
    case kKindDfuuryou:
      return &kInt1Real4L;
    case kKindHryuuryou:
      return &kHryuuryouL;
    case kKindKsethuzoku:
      return &kKsethuzokuL;
    case kKindSphed:
      return &kSphedL;
    case kKindUpbzino:
    case kKindDnbzino:
    case kKindKbzino:
      return &kUpbzinoL;
    case kKindKaku:
    case kKindMaru:
    case kKindFooting:
      return &kInt4L;
    case kKindKabe:
    case kKindHari:
    case kKindKohari:
    case kKindUphari:
    case kKindDnhari:
      return &kKabeL;
    case kKindDorno:
    case kKindChgidx:
      return &kDornoL;
    case kKindSlant:
    case kKindDoor:
      return &kInt5L;
    case kKindDsonshithu:
      return &kDsonshithuL;
    case kKindKsonshithu:
      return &kKsonshithuL;
    case kKindTotalkan:
      return &kTotalkanL;
    case kKindTotaljoint:
      return &kTotaljointL;
    case kKindTotalben:
      return &kTotalbenL;
    case kKindTotalduct:
      return &kTotalductL;
    case kKindTotalbzi:
      return &kTotalbziL;
    case kKindTotalkou:
      return &kTotalkouL;
    case kKindTotalcam:
      return &kTotalcamL;
    case kKindSteel:
      return &kSteelL;
    case kKindKaku2:
      return &kKaku2L;
    case kKindKutidt:
      return &kKutidtL;
    case kKindAclay:
      return &kAclayL;
    case kKindAccolor:
      return &kAccolorL;
    default:
      return nullptr;
  }
}

// The longest text field and the largest record of the table.
constexpr size_t kMaxTextField = 64;
constexpr size_t kMaxRecordSize = sizeof(TotalcamRecord);

// The bytes the runs of a record carry; 0 when a run lies outside the
// record or a text field is longer than the handler's work buffer.
constexpr size_t RunBytes(std::span<const FieldRun> runs, size_t recordSize) {
  size_t bytes = 0;
  for (const FieldRun& run : runs) {
    if (run.offset + static_cast<size_t>(run.count) * run.size > recordSize) return 0;
    if (recordSize > kMaxRecordSize || (run.code == kDbCodeT && run.size > kMaxTextField)) return 0;
    bytes += static_cast<size_t>(run.count) * run.size;
  }
  return bytes;
}
// Every table covers its record: all of it but padding and the parts that
// files do not carry.
static_assert(RunBytes(kSheetno, sizeof(SheetnoRecord)) == sizeof(SheetnoRecord));
static_assert(RunBytes(kKntable, sizeof(KntableRecord)) == sizeof(KntableRecord));
static_assert(RunBytes(kPitch, sizeof(PitchRecord)) == sizeof(PitchRecord));
static_assert(RunBytes(kBuzaiindex, sizeof(BuzaiindexRecord)) == sizeof(BuzaiindexRecord));
static_assert(RunBytes(kInt3, sizeof(TypeRecord)) == sizeof(TypeRecord));
static_assert(RunBytes(kCalname, sizeof(CalnameRecord)) == sizeof(CalnameRecord));
static_assert(RunBytes(kZflag, sizeof(ZflagRecord)) == sizeof(ZflagRecord));
static_assert(RunBytes(kBidx, sizeof(BidxRecord)) == sizeof(BidxRecord));
static_assert(RunBytes(kKsizehi, sizeof(KsizehiRecord)) == sizeof(KsizehiRecord));
static_assert(RunBytes(kKidx, sizeof(KidxRecord)) == sizeof(KidxRecord));
static_assert(RunBytes(kReal10, sizeof(KazuRecord)) == sizeof(KazuRecord));
static_assert(RunBytes(kTalkan, sizeof(TalkanRecord)) == sizeof(TalkanRecord) - 4);
static_assert(RunBytes(kTalbzi, sizeof(TalbziRecord)) == sizeof(TalbziRecord));
static_assert(RunBytes(kAcbzi, sizeof(AcbziRecord)) == sizeof(AcbziRecord) - 4);
static_assert(RunBytes(kStbzi, sizeof(StbziRecord)) == sizeof(StbziRecord) - 4);
static_assert(RunBytes(kJktype, sizeof(JktypeRecord)) == sizeof(JktypeRecord));
static_assert(RunBytes(kMkan, sizeof(MkanRecord)) == sizeof(MkanRecord));
static_assert(RunBytes(kKtype, sizeof(KtypeRecord)) == sizeof(KtypeRecord));
static_assert(RunBytes(kJsize, sizeof(JsizeRecord)) == sizeof(JsizeRecord) - 4);
static_assert(RunBytes(kBuzai, sizeof(BuzaiRecord)) == sizeof(BuzaiRecord));
static_assert(RunBytes(kBzi, sizeof(BziRecord)) == sizeof(BziRecord));
static_assert(RunBytes(kInt1Real4, sizeof(KryuuryouRecord)) == sizeof(KryuuryouRecord) - 4);
static_assert(RunBytes(kInt1Real4, sizeof(DfuuryouRecord)) == sizeof(DfuuryouRecord) - 4);
static_assert(RunBytes(kKsethuzoku, sizeof(KsethuzokuRecord)) == sizeof(KsethuzokuRecord) - 4);
static_assert(RunBytes(kSphed, sizeof(SphedRecord)) == sizeof(SphedRecord) - 4);
static_assert(RunBytes(kUpbzino, sizeof(UpbzinoRecord)) == sizeof(UpbzinoRecord) - 4);
static_assert(RunBytes(kInt4, sizeof(KakuRecord)) == sizeof(KakuRecord));
static_assert(RunBytes(kInt3Kabe, sizeof(KabeRecord)) == sizeof(KabeRecord));
static_assert(RunBytes(kDorno, sizeof(DornoRecord)) == sizeof(DornoRecord));
static_assert(RunBytes(kInt5, sizeof(SlantRecord)) == sizeof(SlantRecord));
static_assert(RunBytes(kInt5, sizeof(DoorRecord)) == sizeof(DoorRecord));
static_assert(RunBytes(kDsonshithu, sizeof(DsonshithuRecord)) == sizeof(DsonshithuRecord));
static_assert(RunBytes(kKsonshithu, sizeof(KsonshithuRecord)) == sizeof(KsonshithuRecord));
static_assert(RunBytes(kTotaljoint, sizeof(TotaljointRecord)) == sizeof(TotaljointRecord));
static_assert(RunBytes(kTotalben, sizeof(TotalbenRecord)) == sizeof(TotalbenRecord));
static_assert(RunBytes(kSteel, sizeof(SteelRecord)) == sizeof(SteelRecord));
static_assert(RunBytes(kKaku2, sizeof(Kaku2Record)) == sizeof(Kaku2Record));
static_assert(RunBytes(kAclay, sizeof(AclayRecord)) == sizeof(AclayRecord));
static_assert(RunBytes(kAccolor, sizeof(AccolorRecord)) == sizeof(AccolorRecord));
static_assert(RunBytes(kKanno, sizeof(KannoRecord)) == sizeof(KannoRecord));
static_assert(RunBytes(kJoint, sizeof(JointRecord)) == sizeof(JointRecord));
static_assert(RunBytes(kDuct, sizeof(DuctRecord)) == sizeof(DuctRecord) - 4 - 32);
static_assert(RunBytes(kTotalkou, sizeof(TotalkouRecord)) == sizeof(TotalkouRecord));
static_assert(RunBytes(kTotalduct, sizeof(TotalductRecord)) == sizeof(TotalductRecord));
static_assert(RunBytes(kTotalbzi, sizeof(TotalbziRecord)) == sizeof(TotalbziRecord));
static_assert(RunBytes(kTotalcam, sizeof(TotalcamRecord)) == sizeof(TotalcamRecord));
static_assert(RunBytes(kKutidt, sizeof(KutidtRecord)) == sizeof(KutidtRecord) - 4);
static_assert(RunBytes(kHryuuryou, sizeof(HryuuryouRecord)) == sizeof(HryuuryouRecord) - 4);
static_assert(RunBytes(kInt1Real4, sizeof(KfukaRecord)) == sizeof(KfukaRecord) - 4);
static_assert(RunBytes(kTotalkan, sizeof(TotalkanRecord)) == sizeof(TotalkanRecord) - 256);

// A text field's bytes up to its NUL, at most size - 1 of them (a field
// without its NUL is cut where it would have to end, never mid-character),
// so that a reader with the same field size takes the text back whole.
void WriteTextField(DbFile* file, const char* field, size_t size) {
  char text[kMaxTextField];
  const size_t limit = size - 1;
  size_t length = strnlen(field, limit);
  if (length == limit && field[limit] != '\0') length = EucPrefixLength(field, size, limit);
  std::memcpy(text, field, length);
  text[length] = '\0';
  WriteDbValue(file, kDbCodeT, text);
}

void WriteRuns(DbFile* file, std::span<const FieldRun> runs, const uint8_t* record) {
  for (const FieldRun& run : runs) {
    for (int i = 0; i < run.count; ++i) {
      const uint8_t* at = record + run.offset + static_cast<size_t>(i) * run.size;
      switch (run.code) {
        case kDbCodeI: {
          int32_t v;
          std::memcpy(&v, at, sizeof v);
          WriteDbValue(file, kDbCodeI, v);
          break;
        }
        case kDbCodeX: {
          uint32_t v;
          std::memcpy(&v, at, sizeof v);
          WriteDbValue(file, kDbCodeX, v);
          break;
        }
        case kDbCodeR: {
          double v;
          std::memcpy(&v, at, sizeof v);
          WriteDbValue(file, kDbCodeR, v);
          break;
        }
        case kDbCodeN: {
          uint64_t v;
          std::memcpy(&v, at, sizeof v);
          WriteDbValue(file, kDbCodeN, v);
          break;
        }
        case kDbCodeT:
          WriteTextField(file, reinterpret_cast<const char*>(at), run.size);
          break;
      }
    }
  }
}

DbStatus ReadOneValue(DbFile* file, char* line, const FieldRun& run, uint8_t* at) {
  switch (run.code) {
    case kDbCodeI: {
      int32_t v = 0;
      const DbStatus st = ReadDbValue(file, line, kDbCodeI, &v);
      std::memcpy(at, &v, sizeof v);
      return st;
    }
    case kDbCodeX: {
      uint32_t v = 0;
      const DbStatus st = ReadDbValue(file, line, kDbCodeX, &v);
      std::memcpy(at, &v, sizeof v);
      return st;
    }
    case kDbCodeR: {
      double v = 0;
      const DbStatus st = ReadDbValue(file, line, kDbCodeR, &v);
      std::memcpy(at, &v, sizeof v);
      return st;
    }
    case kDbCodeN: {
      uint64_t v = 0;
      const DbStatus st = ReadDbValue(file, line, kDbCodeN, &v);
      std::memcpy(at, &v, sizeof v);
      return st;
    }
    default:
      return ReadDbValue(file, line, kDbCodeT, reinterpret_cast<char*>(at), run.size);
  }
}

// Reads the values of a table layout into a zeroed record and adds it.
DbStatus ReadTableRecord(int32_t kind, const KindLayout& layout, DbFile* file, Index* entity) {
  alignas(8) uint8_t record[kMaxRecordSize] = {};
  char line[kDbLineSize] = {};
  DbStatus status = 0;
  for (const FieldRun& run : layout.runs) {
    for (int i = 0; i < run.count; ++i) {
      status = ReadOneValue(file, line, run, record + run.offset + static_cast<size_t>(i) * run.size);
      if (status != 0 && layout.rule == ReadRule::kStopAtFirstFailure) return status;
    }
  }
  if (status != 0) return status;
  return AddSubrecords(entity, kind, {record});
}

void RemapRuns(RemapPass& pass, std::span<const FieldRun> runs, uint8_t* record) {
  for (const FieldRun& run : runs) {
    if (run.code != kDbCodeN) continue;
    for (int i = 0; i < run.count; ++i) {
      uint8_t* at = record + run.offset + static_cast<size_t>(i) * run.size;
      EntityId id;
      std::memcpy(&id, at, sizeof id);
      RemapReference(pass, &id);
      std::memcpy(at, &id, sizeof id);
    }
  }
}

// Kind 6 `jktable`: the group numbers travel as 32-bit halves, the high
// halves behind the older fields (a reader that knows only the low halves
// still reads every field it knows).
DbStatus JktableHandler(int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    JktableRecord r;
    std::memcpy(&r, data, sizeof r);
    const int32_t values[10] = {
        static_cast<int32_t>(static_cast<uint32_t>(r.GrpNo_A)),
        r.CtrNo_A1,
        r.CtrNo_A2,
        static_cast<int32_t>(static_cast<uint32_t>(r.GrpNo_B)),
        r.CtrNo_B1,
        r.CtrNo_B2,
        r.Setuzoku,
        static_cast<int32_t>(static_cast<uint32_t>(r.GrpNo_A >> 32)),
        static_cast<int32_t>(static_cast<uint32_t>(r.GrpNo_B >> 32)),
        0,
    };
    for (int32_t v : values) WriteDbValue(file, kDbCodeI, v);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  int32_t values[10] = {};
  char line[kDbLineSize] = {};
  for (int32_t& v : values) {
    const DbStatus st = ReadDbValue(file, line, kDbCodeI, &v);
    if (st != 0) return st;
  }
  const auto group = [](int32_t low, int32_t high) {
    return static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low);
  };
  JktableRecord r{};
  r.GrpNo_A = group(values[0], values[7]);
  r.CtrNo_A1 = values[1];
  r.CtrNo_A2 = values[2];
  r.GrpNo_B = group(values[3], values[8]);
  r.CtrNo_B1 = values[4];
  r.CtrNo_B2 = values[5];
  r.Setuzoku = values[6];
  return AddSubrecords(static_cast<Index*>(data), kKindJktable, {&r});
}

// An R value read into the integer `kouji`: its whole part when it lies in
// the i32 range, else 0. Files written before the value travelled as an I
// line hold the integer's bits as the low half of a double, a tiny number
// that reads as 0.
int32_t KoujiFromReal(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<int32_t>(v);
}

// Kind 36 `kouji`: one I line; the R line of older files still reads.
DbStatus KoujiHandler(int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    KoujiRecord r;
    std::memcpy(&r, data, sizeof r);
    WriteDbValue(file, kDbCodeI, r.kouji);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  KoujiRecord r{};
  char line[kDbLineSize] = {};
  if (NextDbValueLine(file, line) == 1) {
    // Generation 1 also wrote "INT <number>" and "REAL <number>".
    const bool older = GetDbFileVersion(file) == 1;
    const char* number = line + 1;
    if (older) {
      while (*number >= 'A' && *number <= 'Z') ++number;
      while (*number == ' ') ++number;
    }
    if (line[0] == 'I') {
      if (const DbStatus s = ParseDbIntegerExact(number, &r.kouji); s != 0) return FailDbValueLine(s, line);
    } else if (line[0] == 'R') {
      double value = 0.0;
      if (*number || !older) {
        if (const DbStatus s = ParseDbRealExact(number, &value); s != 0) return FailDbValueLine(s, line);
      }
      r.kouji = KoujiFromReal(value);
    } else {
      std::fprintf(stderr, "%s:stat=%x line=%d buf=[%s]\n", "Db0698", static_cast<unsigned>(kStReadDbValueWrongTag),
                   GetDbLineCount(), line);
      return kStReadDbValueWrongTag;
    }
  }
  return AddSubrecords(static_cast<Index*>(data), kKindKouji, {&r});
}

// Kinds 77 `upstno`, 78 `dnstno`: `type` as an I line, an N line that
// files have always had in second place and that carries nothing (older
// programs filled it from memory behind the record, so its value in old
// files means nothing and is ignored), then `ino`, a 32-bit reference, as
// a third line that older readers skip.
DbStatus StnoHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    UpstnoRecord r;
    std::memcpy(&r, data, sizeof r);
    WriteDbValue(file, kDbCodeI, r.type);
    WriteDbValue(file, kDbCodeN, uint64_t{0});
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(static_cast<uint32_t>(r.ino)));
    return 0;
  }
  if (op == kSubrecordRemap) {
    const auto* call = static_cast<RemapCall*>(data);
    if (!call || !call->data) return 0;
    UpstnoRecord r;
    std::memcpy(&r, call->data, sizeof r);
    uint32_t ino = static_cast<uint32_t>(r.ino);
    RemapReference(*call->pass, &ino);
    r.ino = static_cast<int32_t>(ino);
    std::memcpy(call->data, &r, sizeof r);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  UpstnoRecord r{};
  char line[kDbLineSize] = {};
  uint64_t unused = 0;
  uint32_t ino = 0;
  DbStatus st = ReadDbValue(file, line, kDbCodeI, &r.type);
  if (st == 0) st = ReadDbValue(file, line, kDbCodeN, &unused);
  if (st == 0) st = ReadDbValue(file, line, kDbCodeN, &ino);
  if (st != 0) return st;
  r.ino = static_cast<int32_t>(ino);
  return AddSubrecords(static_cast<Index*>(data), kind, {&r});
}

}  // namespace

bool IsDomainRecordKind(int32_t kind) {
  return TableLayoutOf(kind) != nullptr || kind == kKindJktable || kind == kKindKouji || kind == kKindUpstno ||
         kind == kKindDnstno;
}

DbStatus DomainRecordHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  // Writing and remapping need the record; a read without an entity is
  // refused by AddSubrecords after its values are consumed.
  if (data == nullptr && op != kSubrecordRead) return 0;
  switch (kind) {
    case kKindJktable:
      return JktableHandler(op, file, data);
    case kKindKouji:
      return KoujiHandler(op, file, data);
    case kKindUpstno:
    case kKindDnstno:
      return StnoHandler(kind, op, file, data);
    default:
      break;
  }
  const KindLayout* layout = TableLayoutOf(kind);
  if (layout == nullptr) return 0;
  switch (op) {
    case kSubrecordWrite:
      if (data != nullptr) WriteRuns(file, layout->runs, static_cast<const uint8_t*>(data));
      return 0;
    case kSubrecordRead:
      return ReadTableRecord(kind, *layout, file, static_cast<Index*>(data));
    case kSubrecordRemap:
      if (const auto* call = static_cast<RemapCall*>(data); call->data != nullptr)
        RemapRuns(*call->pass, layout->runs, static_cast<uint8_t*>(call->data));
      return 0;
    default:
      return 0;
  }
}

void InstallDomainRecordHandlers() {
  for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) {
    if (IsDomainRecordKind(kind)) SetSubrecordHandler(kind, DomainRecordHandler);
  }
}
