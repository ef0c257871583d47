// File handler of `spolyline`: a solid header, a closed flag and a list of
// points that lives behind the block in its node. The points are written
// after their count; reading gathers them in an array of its own, which
// AddSubrecords copies behind the block.
#include <cstring>

#include "store/db_file.h"
#include "store/primitive_io.h"
#include "store/primitives.h"
#include "store/read_failure.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

DbStatus WriteSpolyline(DbFile* file, const void* data, int32_t dim) {
  if (!data) return kDbOk;
  SPolyline r;
  std::memcpy(&r, data, sizeof r);
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.head.atr));
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.head.col));
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.head.sty));
  WriteDbValue(file, kDbCodeX, r.head.sur);
  WriteDbValue(file, kDbCodeX, r.flg);
  WriteDbValue(file, kDbCodeI, r.cnt);
  for (int32_t i = 0; i < r.cnt; ++i) {
    // A block without its array still writes as many points as it counts.
    SPolylinePoint point{};
    if (r.p) std::memcpy(&point, &r.p[i], sizeof point);
    WriteDbValue(file, kDbCodeI, static_cast<int32_t>(point.typ));
    WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(point.sty));
    WriteDbValue(file, dim, point.x);
    WriteDbValue(file, dim, point.y);
    WriteDbValue(file, dim, point.z);
  }
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.head.histy));
  WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(r.head.hasty));
  WriteDbValue(file, kDbCodeX, r.head.hat);
  return r.head.children ? WriteChildChain(file, r.head.children) : kDbOk;
}

// Whether a subrecord's values have ended before the next value: an end
// marker is pending or the file has ended (the reader's line is empty).
bool ValuesEnded(const DbFile* file, const char* line) { return line[0] == '\0' || IsDbEndMarker(line, file) != 0; }

// The next size of the point array: doubled, from a few points up to the
// count.
int32_t GrownCapacity(int32_t capacity, int32_t count) {
  const int32_t grown = capacity < 16 ? 16 : capacity * 2;
  return grown < count ? grown : count;
}

// The lines behind the points and the child chain. *chain is null on a
// failure (whatever was read of it is freed).
DbStatus ReadSpolylineTail(DbFile* file, ValueReader& in, SPolyline& r, Index** chain) {
  *chain = nullptr;
  in.X(r.head.histy);
  in.X(r.head.hasty);
  in.X(r.head.hat);
  if (in.status() != kDbOk) return in.status();
  const DbStatus status = ReadChildChain(file, in.line(), chain);
  if (status != kDbOk) {
    FreeEntityChain(*chain);
    *chain = nullptr;
  }
  return status;
}

DbStatus ReadSpolyline(int32_t kind, DbFile* file, Index* entity, int32_t dim) {
  SPolyline r{};
  ValueReader in(file, dim);
  in.X(r.head.atr);
  in.X(r.head.col);
  in.X(r.head.sty);
  in.X(r.head.sur);
  in.X(r.flg);
  in.I(r.cnt);
  if (in.status() != kDbOk) return in.status();

  Index* chain = nullptr;
  if (r.cnt <= 0) {
    // Nothing to add, but the rest of the block (a child chain among it)
    // is read, so that no nested line passes for the outer entity's.
    const DbStatus status = ReadSpolylineTail(file, in, r, &chain);
    FreeEntityChain(chain);
    return status;
  }
  // The count comes from the file: bounded before it sizes anything. The
  // array grows with the points the block really holds, so that a count
  // no block backs costs no memory.
  if (r.cnt > kSPolylineMaxPoints) return kStSpolylineHandlerNoMemory;
  SPolylinePoint* points = nullptr;
  int32_t capacity = 0;
  for (int32_t i = 0; i < r.cnt && in.status() == kDbOk; ++i) {
    if (ValuesEnded(file, in.line())) {
      // The writer writes every point it counts: a block that ends before
      // them is damaged, and its missing points are not made up as zeros.
      if (in.line()[0] != '\0')
        NoteDbReadFailure("ends a spolyline before the points its count announces", in.line());
      else
        NoteDbReadFailure("the file ends inside a spolyline, before the points its count announces", nullptr);
      DbFree(points);
      return kStSpolylineHandlerNoMemory;
    }
    if (i == capacity) {
      capacity = GrownCapacity(capacity, r.cnt);
      auto* grown = static_cast<SPolylinePoint*>(DbAlloc(static_cast<size_t>(capacity) * sizeof(SPolylinePoint)));
      if (!grown) {
        DbFree(points);
        return kStSpolylineHandlerNoMemory;
      }
      if (points) std::memcpy(grown, points, static_cast<size_t>(i) * sizeof(SPolylinePoint));
      DbFree(points);
      points = grown;
    }
    SPolylinePoint& point = points[i];
    in.I(point.typ);
    in.X(point.sty);
    in.D(point.x);
    in.D(point.y);
    in.D(point.z);
  }
  DbStatus status = in.status();
  if (status == kDbOk) status = ReadSpolylineTail(file, in, r, &chain);
  if (status != kDbOk) {
    DbFree(points);
    return status;
  }
  r.head.children = chain;
  r.p = points;
  status = AppendPrimitiveRecord(entity, kind, &r, chain);
  DbFree(points);
  return status;
}

}  // namespace

DbStatus SpolylineHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  const int32_t dim = DimensionCode(file);
  switch (op) {
    case kSubrecordWrite:
      return WriteSpolyline(file, data, dim);
    case kSubrecordRead:
      return ReadSpolyline(kind, file, static_cast<Index*>(data), dim);
    case kSubrecordRemap:
      if (const auto* call = static_cast<RemapCall*>(data); call && call->data) {
        SPolyline r;
        std::memcpy(&r, call->data, sizeof r);
        AdoptParentIdentity(*call->pass, r.head.children);
      }
      return kDbOk;
    default:
      return kDbOk;
  }
}
