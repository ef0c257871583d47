/*
 * Turns a unit's temporary entity into a store record, runs one object snap on it and hands back
 * the status of that snap. BuildSnapEntity fills the record's header and has StoreSnapperAppend
 * translate each subrecord, reading its flat list of doubles through StoreSnapperValues. The snap
 * methods hold the record in a local StoreSnapperEntity, so it is released on every return. No
 * record is kept between calls, and a failed build is answered with that snap's own "nothing
 * found" status.
 */
#include "commands/store_snapper.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/intersection_snap.h"
#include "commands/object_snap.h"
#include "document/view_list.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Reads the values of a subrecord in field order.
class StoreSnapperValues {
 public:
  explicit StoreSnapperValues(const std::vector<double>& values) : m_values(values) {}
  // Reading past the end gives 0.0, so a short list leaves the remaining fields zero.
  double Next() { return m_next < m_values.size() ? m_values[m_next++] : 0.0; }
  void Point(double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = Next();
  }

 private:
  // Only a reference, so the subrecord must outlive the reader.
  const std::vector<double>& m_values;
  size_t m_next = 0;
};

// The centre, the two radii and the two axes that circles, arcs, ellipses
// and elliptic arcs begin with.
template <typename Conic>
void StoreSnapperReadConic(StoreSnapperValues& in, Conic& block) {
  // Takes 11 values in all: three for o, two for r and three for each axis. The values an arc
  // reads next, a, s and e, are therefore at indexes 11, 12 and 13.
  in.Point(block.o);
  block.r[0] = in.Next();
  block.r[1] = in.Next();
  in.Point(block.x);
  in.Point(block.y);
}

// Appends one subrecord of the temporary entity as the store's block.
DbStatus StoreSnapperAppend(Index* entity, const PrimitiveSubrecord& sub) {
  StoreSnapperValues in(sub.values);
  switch (sub.kind) {
    case kKindPpoint: {
      PPoint block{};
      block.typ = static_cast<uint16_t>(sub.pointValue);
      in.Point(block.p);
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindPline: {
      PLine block{};
      in.Point(block.s);
      in.Point(block.e);
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindPcircle: {
      PCircle block{};
      StoreSnapperReadConic(in, block);
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindParc: {
      PArc block{};
      StoreSnapperReadConic(in, block);
      block.a = in.Next();
      block.s = in.Next();
      block.e = in.Next();
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindPellipse: {
      PEllipse block{};
      StoreSnapperReadConic(in, block);
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindPelliparc: {
      PEllipArc block{};
      StoreSnapperReadConic(in, block);
      block.s = in.Next();
      block.e = in.Next();
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindSpolyline: {
      SPolyline block{};
      // The count comes first, then five values per point, so two points take 11 values. A
      // negative count is treated as zero.
      const int count = static_cast<int>(in.Next());
      std::vector<SPolylinePoint> points(static_cast<size_t>(count > 0 ? count : 0));
      for (SPolylinePoint& p : points) {
        p.typ = static_cast<int16_t>(in.Next());
        p.sty = static_cast<uint16_t>(in.Next());
        p.x = in.Next();
        p.y = in.Next();
        p.z = in.Next();
      }
      block.cnt = static_cast<int32_t>(points.size());
      // Points into the local vector, which lives until AddSubrecords has returned.
      block.p = points.empty() ? nullptr : points.data();
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindPtext: {
      // The block as stored, its text behind it.
      PText block{};
      // Copies no more than the block holds; if there are fewer bytes, the rest of the block stays
      // zero.
      std::memcpy(&block, sub.bytes.data(), sub.bytes.size() < sizeof block ? sub.bytes.size() : sizeof block);
      std::string text;
      if (sub.bytes.size() > sizeof block) {
        text.assign(reinterpret_cast<const char*>(sub.bytes.data()) + sizeof block, sub.bytes.size() - sizeof block);
        // Cuts the text at its first zero byte, so padding behind it is not carried along.
        text = text.c_str();
      }
      // The pointer fields that came with the copied bytes are replaced: the text by the local
      // string, the children by null.
      block.text = text.data();
      block.children = nullptr;
      return AddSubrecords(entity, sub.kind, {&block});
    }
    case kKindColor:
    case kKindStyle: {
      const int32_t word = sub.word;
      return AddSubrecords(entity, sub.kind, {&word});
    }
    default:
      // Zero is what BuildSnapEntity takes as success, so a subrecord of another kind is left out
      // and the rest of the entity is still built.
      return 0;
  }
}

// Builds the record for one call and frees it after.
class StoreSnapperEntity {
 public:
  // The build may fail, so callers test Get() for null before they snap.
  explicit StoreSnapperEntity(const PrimitiveEntity& entity) : m_entity(BuildSnapEntity(entity)) {}
  ~StoreSnapperEntity() { FreeEntity(m_entity); }
  // Two copies would free the same record twice.
  StoreSnapperEntity(const StoreSnapperEntity&) = delete;
  StoreSnapperEntity& operator=(const StoreSnapperEntity&) = delete;
  Index* Get() const { return m_entity; }

 private:
  Index* m_entity;
};

Matrix4d StoreSnapperMatrix(const ViewRecord* view) {
  Matrix4d m;
  MatrixIdentity(&m);
  return view ? view->modelToSheet : m;
}

}  // namespace

Index* BuildSnapEntity(const PrimitiveEntity& entity) {
  Index* record = AllocEntity();
  if (!record) return nullptr;
  // The entity number is split into two 32-bit halves: 0x100000005 gives no = 5 and flags = 1.
  record->no = static_cast<uint32_t>(entity.entity.number);
  record->flags = static_cast<uint32_t>(entity.entity.number >> 32);
  record->layer = entity.entity.layer;
  record->layerHigh = static_cast<uint32_t>(entity.entity.afterLayer);
  record->classNo = static_cast<uint16_t>(entity.entity.classNo);
  record->variant = static_cast<uint16_t>(entity.entity.variant);
  for (const PrimitiveSubrecord& sub : entity.subrecords) {
    // One failed subrecord discards the whole record, so no snap runs on a partly built entity.
    if (StoreSnapperAppend(record, sub) != 0) {
      FreeEntity(record);
      return nullptr;
    }
  }
  return record;
}

int StorePrimitiveSnapper::SnapCenterPoint(const PrimitiveEntity& entity, int count, const Point3d& pick,
                                           Point3d* out) {
  StoreSnapperEntity record(entity);
  // The leading colons select the free function; the bare name would find this method.
  return record.Get() ? ::SnapCenterPoint(record.Get(), count, pick, out) : kStSnapCentreNoKind;
}

int StorePrimitiveSnapper::SnapEndPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) {
  StoreSnapperEntity record(entity);
  return record.Get() ? ::SnapEndPoint(record.Get(), count, pick, out) : kStSnapEndNoKind;
}

int StorePrimitiveSnapper::SnapMidPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) {
  StoreSnapperEntity record(entity);
  return record.Get() ? ::SnapMidPoint(record.Get(), count, pick, out) : kStSnapMiddleNoKind;
}

int StorePrimitiveSnapper::SnapNearestPoint(const PrimitiveEntity& entity, int count, const Point3d& pick,
                                            const Point3d& pick2, Point3d* out) {
  StoreSnapperEntity record(entity);
  return record.Get() ? ::SnapNearestPoint(record.Get(), count, pick, pick2, out) : kStSnapNearestNoKind;
}

int StorePrimitiveSnapper::SnapIntersection(const PrimitiveEntity& a, const ViewRecord* viewA, const PrimitiveEntity& b,
                                            const ViewRecord* viewB, int /*count*/, const Point3d& pick, Point3d* out) {
  // Both records are built before either is tested, and each is released by its own holder even if
  // the other failed.
  StoreSnapperEntity recordA(a), recordB(b);
  if (!recordA.Get() || !recordB.Get()) return kStSnapIntersectionNone;
  return SnapIntersectionMapped(recordA.Get(), StoreSnapperMatrix(viewA), recordB.Get(), StoreSnapperMatrix(viewB),
                                pick, out);
}

PrimitiveSnapper& ProgramPrimitiveSnapper() {
  // Made on the first call and shared by all callers; it has no data members of its own.
  static StorePrimitiveSnapper snapper;
  return snapper;
}
