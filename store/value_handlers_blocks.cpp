// Handlers of the vector, matrix, mask, attribute and dimension blocks.
#include <cstring>

#include "store/db_file.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

// The handlers here turn fixed-layout records into value lines and back, and what data points to
// depends on the operation: the record itself on a write, the entity on a read, a RemapCall on a
// remap. A read fills a local record and appends it to the entity as its final step, so a handler
// that returns early on a failed line leaves the entity without a half-filled block. Lines carry
// no field names, so the write order and the read order of a kind must stay the same.
template <typename Record>
DbStatus AppendBlock(void* entity, int32_t kind, const Record& record) {
  return AddSubrecords(static_cast<Index*>(entity), kind, {&record});
}

void WriteReals(DbFile* file, const double* values, size_t count) {
  for (size_t i = 0; i < count; ++i) WriteDbValue(file, kDbCodeR, values[i]);
}

// Stops at the first failure and returns its status. Values read before that are already stored,
// so callers pass a local record and drop it on failure. The caller's line buffer is shared by all
// reads of one record.
DbStatus ReadReals(DbFile* file, char* line, double* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (const DbStatus s = ReadDbValue(file, line, kDbCodeR, &values[i]); s != 0) return s;
  return 0;
}

// The number of f64 in a block of the kinds that are rows of reals; 0 for
// any other kind.
size_t RealCount(int32_t kind) {
  // These counts set how many values RealArrayHandler writes and reads, so changing one changes
  // the file form of that kind.
  switch (kind) {
    case kKindMat3:
    case kKindGrid:
      return 9;
    case kKindMat4:
      return 16;
    case kKindLoc:
    case kKindVec:
    case kKindDeptharea:
    case kKindHagoita:
      return 3;
    case kKindDloc:
    case kKindDvec:
      return 2;
    case kKindLoc2:
      return 6;
    case kKindDloc2:
      return 4;
    default:
      return 0;
  }
}

// Gives the number of mask bytes, and 0 for a kind that is no mask, which makes MaskHandler do
// nothing. The size also bounds the loop that fills a LayerMaskRecord, so it must not exceed that
// record's mask.
size_t MaskSize(int32_t kind) {
  switch (kind) {
    case kKindEntitymask:
      return kEntityMaskSize;
    case kKindLayermask:
      return kLayerMaskSize;
    case kKindModelmask:
      return kModelMaskSize;
    case kKindDrawmask:
      return kDrawMaskSize;
    default:
      return 0;
  }
}

}  // namespace

DbStatus RealArrayHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  const size_t count = RealCount(kind);
  // A kind without a count is neither written nor read, yet the call reports success. A new kind
  // of this sort therefore needs a case in RealCount as well as its entry in
  // InstallValueRecordHandlers.
  if (count == 0) return 0;
  if (op == kSubrecordWrite) {
    WriteReals(file, static_cast<const double*>(data), count);
    return 0;
  }
  // Rows of reals hold no entity references, so a remap ends here with nothing to change.
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize];
  line[0] = '\0';
  // Smaller blocks fill only the front: kKindLoc reads 3 values and the rest stay 0. RealCount
  // must not return more than this array holds.
  double values[sizeof(Mat4Record) / sizeof(double)] = {};  // the largest of these blocks
  if (const DbStatus s = ReadReals(file, line, values, count); s != 0) return s;
  // A grid keeps the absolute values of its second row.
  if (kind == kKindGrid)
    for (size_t i = 3; i < 6; ++i)
      if (values[i] < 0) values[i] = -values[i];
  return AddSubrecords(static_cast<Index*>(data), kind, {values});
}

DbStatus IntPairHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* pair = static_cast<const IntPairRecord*>(data);
    WriteDbValue(file, kDbCodeI, pair->v[0]);
    WriteDbValue(file, kDbCodeI, pair->v[1]);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  IntPairRecord pair{};
  for (int32_t& v : pair.v)
    if (const DbStatus s = ReadDbValue(file, line, kDbCodeI, &v); s != 0) return s;
  return AppendBlock(data, kind, pair);
}

// `tempcolor` carries a colour index (I), `tempstyle` a style word (X).
DbStatus TempAttributeHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  // Both kinds are handled through TempColorRecord, which works only while the second field lies
  // at the same offset in the two records.
  static_assert(offsetof(TempColorRecord, col) == offsetof(TempStyleRecord, sty));
  const int32_t code = kind == kKindTempstyle ? kDbCodeX : kDbCodeI;
  if (op == kSubrecordWrite) {
    const auto* record = static_cast<const TempColorRecord*>(data);
    WriteDbValue(file, kDbCodeI, record->typ);
    if (code == kDbCodeX)
      WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(record->col));
    else
      WriteDbValue(file, kDbCodeI, record->col);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  TempColorRecord record{};
  // One unsigned variable serves both codes. The cast to the signed field keeps the bits, and the
  // write casts back: a style word of 0xFFFFFFFF is held as -1 and goes out as 0xFFFFFFFF again.
  uint32_t second = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeI, &record.typ); s != 0) return s;
  if (const DbStatus s = ReadDbValue(file, line, code, &second); s != 0) return s;
  record.col = static_cast<int32_t>(second);
  return AppendBlock(data, kind, record);
}

DbStatus NumberNameHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* record = static_cast<const NumberName*>(data);
    WriteDbValue(file, kDbCodeI, record->id);
    // The size of the array goes along with the text here and in the read below, so both calls
    // know where the field ends.
    WriteDbValue(file, kDbCodeT, record->text, sizeof record->text);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  NumberName record{};
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeI, &record.id); s != 0) return s;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeT, record.text, sizeof record.text); s != 0) return s;
  return AppendBlock(data, kind, record);
}

// One X line per byte; a byte is the low 8 bits of its value.
DbStatus MaskHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  const size_t size = MaskSize(kind);
  if (size == 0) return 0;
  if (op == kSubrecordWrite) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(bytes[i]));
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  LayerMaskRecord record{};  // the largest mask
  for (size_t i = 0; i < size; ++i) {
    uint32_t value = 0;
    // One failed line gives up the whole mask, unlike LayerAttrHandler, which carries on.
    if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &value); s != 0) return s;
    // A value wider than a byte loses its upper bits: 0x1FF is stored as 0xFF.
    record.mask[i] = static_cast<uint8_t>(value);
  }
  return AddSubrecords(static_cast<Index*>(data), kind, {record.mask});
}

// A line that cannot be read leaves its layer's word 0 and the reading goes
// on: one damaged line must not cost the attributes of every layer.
DbStatus LayerAttrHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* record = static_cast<const LayerAttrRecord*>(data);
    for (uint32_t word : record->attr) WriteDbValue(file, kDbCodeX, word);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  LayerAttrRecord record{};
  for (uint32_t& word : record.attr) {
    // A fresh variable for each line, copied only on success, keeps anything a failed read may
    // have left out of the record.
    uint32_t value = 0;
    if (ReadDbValue(file, line, kDbCodeX, &value) == 0) word = value;
  }
  // Reached whatever the lines gave, so even a block with no readable line appends a record; only
  // the status of the append is returned.
  return AppendBlock(data, kind, record);
}

// The lines come in another order than the fields lie; dimension records
// written before the extra fields existed keep the defaults.
DbStatus MeasureSizeHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordRead) {
    MeasureSizeRecord record{};
    // The defaults must be in place before the first read: a read that succeeds without storing a
    // value then leaves them standing. extra7 gets no default here and keeps its initial value.
    record.extra1 = kMeasureExtra1Default;
    record.extra2 = kMeasureExtra2Default;
    record.extra3 = kMeasureExtra3Default;
    record.extra4 = kMeasureExtra4Default;
    record.extra5 = kMeasureExtra5Default;
    record.extra6 = kMeasureExtra6Default;
    // Pointers in file order let one loop fill fields that lie in another order. This table covers
    // the 11 reals before extra_no and extra_name, and must match the first list of the write
    // branch.
    double* const before[] = {&record.arrow_w,  &record.arrow_h,  &record.dot,     &record.text_w,
                              &record.text_h,   &record.round,    &record.text_oh, &record.text_ow,
                              &record.offset_u, &record.offset_d, &record.text_lr};
    // The 7 reals after the name, with extra7 ahead of extra1. Sorting them by number here alone
    // would shift every one of these values into a wrong field.
    double* const after[] = {&record.extra7, &record.extra1, &record.extra2, &record.extra3,
                             &record.extra4, &record.extra5, &record.extra6};
    char line[kDbLineSize] = "";
    for (double* v : before)
      if (const DbStatus s = ReadDbValue(file, line, kDbCodeR, v); s != 0) return s;
    uint32_t extraNo = 0;
    if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &extraNo); s != 0) return s;
    // The number travels as an unsigned X value and is cast back, so a negative one keeps its
    // bits: -1 is written as 0xFFFFFFFF.
    record.extra_no = static_cast<int32_t>(extraNo);
    if (const DbStatus s = ReadDbValue(file, line, kDbCodeT, record.extra_name, sizeof record.extra_name); s != 0)
      return s;
    for (double* v : after)
      if (const DbStatus s = ReadDbValue(file, line, kDbCodeR, v); s != 0) return s;
    return AppendBlock(data, kind, record);
  }
  if (op != kSubrecordWrite) return 0;
  const auto& r = *static_cast<const MeasureSizeRecord*>(data);
  // Same order as the before table of the read branch; change the two together.
  for (double v : {r.arrow_w, r.arrow_h, r.dot, r.text_w, r.text_h, r.round, r.text_oh, r.text_ow, r.offset_u,
                   r.offset_d, r.text_lr})
    WriteDbValue(file, kDbCodeR, v);
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.extra_no));
  WriteDbValue(file, kDbCodeT, r.extra_name, sizeof r.extra_name);
  // Same order as the after table, extra7 first.
  for (double v : {r.extra7, r.extra1, r.extra2, r.extra3, r.extra4, r.extra5, r.extra6})
    WriteDbValue(file, kDbCodeR, v);
  return 0;
}

// An entity id on an N line, then the three reals of p. Since the record refers to an entity, this
// kind also answers the remap operation.
DbStatus MeasurePntHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* record = static_cast<const MeasurePntRecord*>(data);
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(record->ino));
    WriteReals(file, record->p, 3);
    return 0;
  }
  if (op == kSubrecordRemap) {
    // On a remap the record is reached through call->data, and only ino is rewritten, in place;
    // the coordinates stay as they are. A null call or null data is passed over as success.
    if (const auto* call = static_cast<RemapCall*>(data); call && call->data)
      RemapReference(*call->pass, &static_cast<MeasurePntRecord*>(call->data)->ino);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  MeasurePntRecord record{};
  uint64_t ino = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeN, &ino); s != 0) return s;
  record.ino = ino;
  if (const DbStatus s = ReadReals(file, line, record.p, 3); s != 0) return s;
  return AppendBlock(data, kind, record);
}

// An entity id on an N line, then the flag as an X value whose casts keep the bits of a negative
// number. A remap touches the id alone.
DbStatus MeasureLinkHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* record = static_cast<const MeasureLinkRecord*>(data);
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(record->ino));
    WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(record->flag));
    return 0;
  }
  if (op == kSubrecordRemap) {
    if (const auto* call = static_cast<RemapCall*>(data); call && call->data)
      RemapReference(*call->pass, &static_cast<MeasureLinkRecord*>(call->data)->ino);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  MeasureLinkRecord record{};
  uint64_t ino = 0;
  uint32_t flag = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeN, &ino); s != 0) return s;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &flag); s != 0) return s;
  record.ino = ino;
  record.flag = static_cast<int32_t>(flag);
  return AppendBlock(data, kind, record);
}

DbStatus MeasureApHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto& r = *static_cast<const MeasureApRecord*>(data);
    WriteReals(file, r.p, 3);
    WriteDbValue(file, kDbCodeI, r.apflag);
    WriteDbValue(file, kDbCodeR, r.fsize);
    WriteDbValue(file, kDbCodeR, r.offset);
    WriteReals(file, r.vect, 3);
    WriteDbValue(file, kDbCodeR, r.offsethaba);
    WriteReals(file, r.vecthaba, 3);
    WriteDbValue(file, kDbCodeR, r.offsetathumi);
    WriteReals(file, r.vectathumi, 3);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  MeasureApRecord r{};
  // The status runs through the chain: after the first failure the remaining reads are skipped and
  // that status is returned, with nothing appended. A new field must take the same place here as
  // in the write branch.
  DbStatus s = ReadReals(file, line, r.p, 3);
  if (s == 0) s = ReadDbValue(file, line, kDbCodeI, &r.apflag);
  if (s == 0) s = ReadDbValue(file, line, kDbCodeR, &r.fsize);
  if (s == 0) s = ReadDbValue(file, line, kDbCodeR, &r.offset);
  if (s == 0) s = ReadReals(file, line, r.vect, 3);
  if (s == 0) s = ReadDbValue(file, line, kDbCodeR, &r.offsethaba);
  if (s == 0) s = ReadReals(file, line, r.vecthaba, 3);
  if (s == 0) s = ReadDbValue(file, line, kDbCodeR, &r.offsetathumi);
  if (s == 0) s = ReadReals(file, line, r.vectathumi, 3);
  if (s != 0) return s;
  return AppendBlock(data, kind, r);
}

// InstallSubrecordHandlers sets its flag before calling this, so the install call inside
// SetSubrecordHandler returns at once instead of recursing. If a kind is set twice, the later call
// wins. A kind outside the slot range is ignored, and the null result that would show it is not
// looked at here.
void InstallValueRecordHandlers() {
  for (int32_t kind : kIntegerValueKinds) SetSubrecordHandler(kind, IntegerValueHandler);
  for (int32_t kind : kRealValueKinds) SetSubrecordHandler(kind, RealValueHandler);
  for (int32_t kind : kHexValueKinds) SetSubrecordHandler(kind, HexValueHandler);
  for (int32_t kind : kUnsignedValueKinds) SetSubrecordHandler(kind, UnsignedValueHandler);
  for (int32_t kind : kEntityRefKinds) SetSubrecordHandler(kind, EntityRefHandler);
  for (int32_t kind : kEntityRef32Kinds) SetSubrecordHandler(kind, EntityRef32Handler);
  SetSubrecordHandler(kKindGfirst, GroupStartHandler);
  SetSubrecordHandler(kKindFilepointer, FilePointerHandler);
  SetSubrecordHandler(kKindStyle, StyleHandler);
  SetSubrecordHandler(kKindPartno, PartNoHandler);
  SetSubrecordHandler(kKindGroup, GroupHandler);
  SetSubrecordHandler(kKindT2dgroupno, T2dGroupNoHandler);
  // These are the kinds RealCount knows; the two lists must be kept equal.
  for (int32_t kind : {kKindMat3, kKindGrid, kKindMat4, kKindLoc, kKindVec, kKindDeptharea, kKindHagoita, kKindDloc,
                       kKindDvec, kKindLoc2, kKindDloc2})
    SetSubrecordHandler(kind, RealArrayHandler);
  SetSubrecordHandler(kKindPloc, IntPairHandler);
  SetSubrecordHandler(kKindPvec, IntPairHandler);
  // Both kinds share one handler, which tells them apart by the kind it is called with.
  SetSubrecordHandler(kKindTempcolor, TempAttributeHandler);
  SetSubrecordHandler(kKindTempstyle, TempAttributeHandler);
  SetSubrecordHandler(kKindNumbername, NumberNameHandler);
  // MaskSize must have a size for each of these.
  for (int32_t kind : {kKindEntitymask, kKindLayermask, kKindModelmask, kKindDrawmask})
    SetSubrecordHandler(kind, MaskHandler);
  SetSubrecordHandler(kKindLayeratr, LayerAttrHandler);
  SetSubrecordHandler(kKindMeasuresize, MeasureSizeHandler);
  SetSubrecordHandler(kKindMeasurepnt, MeasurePntHandler);
  SetSubrecordHandler(kKindMeasurelink, MeasureLinkHandler);
  SetSubrecordHandler(kKindMeasureap, MeasureApHandler);
}
