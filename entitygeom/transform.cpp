// Matrix moves of subrecords and the linear-part move of whole entities.
#include "entitygeom/transform.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// ---------------------------------------------------------------------------
// The field roles of each kind.

void CircleFields(PCircle& c, SubrecordFieldVisitor& v) {
  // Both radii go through the same role, so a matrix move gives them one factor and keeps their
  // ratio, even where the matrix stretches X and Y differently.
  v.Point(c.o);
  v.Length(&c.r[0]);
  v.Length(&c.r[1]);
  // `a` (the real after the radii) is no length: it stays.
  v.Direction(c.x);
  v.Direction(c.y);
}

void ArcFields(PArc& a, SubrecordFieldVisitor& v) {
  v.Point(a.o);
  v.Length(&a.r[0]);
  v.Length(&a.r[1]);
  // The rise has a role of its own because a linear move keeps it while a full move scales it;
  // handed over as a Length it would be scaled by both. The stored angles are not visited: they
  // are measured from the x direction, which is turned below.
  v.Rise(&a.a);
  v.Direction(a.x);
  v.Direction(a.y);
}

// Takes bare arrays instead of a record because PEllipse and PEllipArc are separate types that
// share these four fields.
void EllipseFields(double o[3], double r[2], double x[3], double y[3], SubrecordFieldVisitor& v) {
  v.Point(o);
  v.Length(&r[0]);
  v.Length(&r[1]);
  v.Direction(x);
  v.Direction(y);
}

// A planar section: centre, reference and axis direction, two sizes.
void SectionFields(double o[3], double x[3], double z[3], double r[2], SubrecordFieldVisitor& v) {
  v.Point(o);
  v.Direction(x);
  v.Direction(z);
  v.Length(&r[0]);
  v.Length(&r[1]);
}

void SCircleFields(SCircle& c, SubrecordFieldVisitor& v) { SectionFields(c.o, c.x, c.z, c.r, v); }
void SArcFields(SArc& a, SubrecordFieldVisitor& v) { SectionFields(a.o, a.x, a.z, a.r, v); }
void SFanFields(SFan& f, SubrecordFieldVisitor& v) { SectionFields(f.o, f.x, f.z, f.r, v); }

void SPolygonFields(SPolygon& p, SubrecordFieldVisitor& v) {
  v.Point(p.o);
  v.Direction(p.x);
  v.Direction(p.z);
  v.Length(&p.r);
}

void SRectangle2Fields(SRectangle2& b, SubrecordFieldVisitor& v) {
  SCircleFields(b.s[0], v);
  SCircleFields(b.s[1], v);
  for (double& r : b.r) v.Length(&r);
}

void SPolylineFields(SPolyline& pl, SubrecordFieldVisitor& v) {
  // An empty polyline, or a count without a vertex array, gives the visitor nothing.
  if (pl.cnt < 1 || !pl.p) return;
  for (int32_t i = 0; i < pl.cnt; ++i) {
    SPolylinePoint& vertex = pl.p[i];
    // A vertex keeps its coordinates as three separate members while the visitor edits an array in
    // place, so they are copied out here and must be written back after the call, or the move
    // would be lost.
    double xyz[3] = {vertex.x, vertex.y, vertex.z};
    // A vertex of flag 4 holds a direction (turned, never moved).
    if (vertex.typ == 4)
      v.Direction(xyz);
    else
      v.Point(xyz);
    vertex.x = xyz[0];
    vertex.y = xyz[1];
    vertex.z = xyz[2];
  }
}

void SMeshFields(SMesh& m, SubrecordFieldVisitor& v) {
  // The counts are never above the grid's size in a sound record; a
  // damaged one must not lead the walk outside the grid.
  const int32_t rows = std::min(m.c[0], kSMeshGridSize);
  if (rows < 1) return;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < std::min(m.c[1], kSMeshGridSize); ++c) v.Point(m.p[r][c]);
}

// An unchecked cast: the caller must already have matched kind and length, as VisitSubrecordFields
// does. The result refers to the stored block itself, so a visitor's change lands in the record.
template <typename T>
T& AsRecord(void* data) {
  return *static_cast<T*>(data);
}

// A matrix move: full (with the translation and the rise scaled) or linear
// (neither).
class MatrixMove final : public SubrecordFieldVisitor {
 public:
  MatrixMove(const Matrix4d& m, double s, int32_t flags, bool full) : m_(m), s_(s), flags_(flags), full_(full) {}

  // The old coordinates are copied first because p is both input and output. With row 0 = (0, 1,
  // 0) and row 3 = (10, 0, 0), the point (2, 0, 0) becomes (10, 2, 0) in a full move and (0, 2, 0)
  // in a linear one.
  void Point(double p[3]) override {
    const double x = p[0], y = p[1], z = p[2];
    const auto& m = m_.m;
    if (full_) {
      p[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
      p[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
      p[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    } else {
      p[0] = x * m[0][0] + y * m[1][0] + z * m[2][0];
      p[1] = x * m[0][1] + y * m[1][1] + z * m[2][1];
      p[2] = x * m[0][2] + y * m[1][2] + z * m[2][2];
    }
  }

  // Row 2 drops out because the point has no z, and a mapped z has nowhere to go. Under a turn of
  // 60 degrees about X, (0, 2) therefore becomes (0, 1), the projection of the turned point.
  void PlanePoint(double p[2]) override {
    const double x = p[0], y = p[1];
    const auto& m = m_.m;
    if (full_) {
      p[0] = x * m[0][0] + y * m[1][0] + m[3][0];
      p[1] = x * m[0][1] + y * m[1][1] + m[3][1];
    } else {
      p[0] = x * m[0][0] + y * m[1][0];
      p[1] = x * m[0][1] + y * m[1][1];
    }
  }

  // Normalising takes the scale out again: under a scale of 3, (1, 0, 0) maps to (3, 0, 0) and is
  // stored as (1, 0, 0). Each direction is treated alone, so a pair that was perpendicular need
  // not stay so under a shear or a non-uniform scale.
  void Direction(double d[3]) override {
    Point3d mapped;
    MultiplyPointMatrix(Point3d{d[0], d[1], d[2]}, m_, &mapped);
    NormalizeVector(mapped, &mapped);  // zero stays zero
    d[0] = mapped.x;
    d[1] = mapped.y;
    d[2] = mapped.z;
  }

  void Length(double* value) override { *value *= s_; }

  void Rise(double* value) override {
    if (full_) *value *= s_;
  }

  void Text(void* block) override {
    PText& t = AsRecord<PText>(block);
    // Sizes first: their factors come from the directions before these are
    // mapped.
    const bool screenSizes = t.size_mode == 1 || t.size_mode == 2;
    // Size mode 0 scales in every case, modes 1 and 2 scale unless kTransformKeepScreenTexts is
    // set, and other modes keep their sizes.
    if (t.size_mode == 0 || (screenSizes && !(flags_ & kTransformKeepScreenTexts))) {
      double fx = s_, fy = s_;
      // With both directions stored, widths follow the stretch along xv and heights the stretch
      // along yv. If X is stretched by 2 and Y by 3, a text lying along X with w = 5 and h = 4
      // gets w = 10 and h = 12. In the other angle modes both use s_.
      if (t.angle_mode == 2) {
        fx = MappedUnitLength(t.xv);
        fy = MappedUnitLength(t.yv);
      }
      t.w *= fx;
      t.ow *= fx;
      t.lr *= fx;
      t.h *= fy;
      t.oh *= fy;
      t.ud *= fy;
    }
    // Angle mode 2 is oriented by two stored directions and mode 1 by xv alone, so these are
    // mapped in every move. The remaining modes have only the angle `a`, which changes on request.
    if (t.angle_mode == 2) {
      Direction(t.xv);
      Direction(t.yv);
    } else if (t.angle_mode == 1) {
      Direction(t.xv);
    } else if (flags_ & kTransformTurnTextAngle) {
      // A flat text: its angle becomes the angle of its mapped direction.
      Point3d along;
      RotateVector2D(Point3d{1.0, 0.0, 0.0}, DegToRad(t.a), &along);
      // The angle lies in the XY plane. A z left in the vector would leak into x and y through row
      // 2 of the matrix. For a = 30 and a quarter turn about Z the mapped direction stands at 120
      // degrees, which becomes the new angle.
      along.z = 0.0;
      MultiplyPointMatrix(along, m_, &along);
      t.a = VectorAngleDeg(along);
    }
  }

 private:
  // |unit(d)·L|.
  double MappedUnitLength(const double d[3]) const {
    // Normalised first so that the stored length of d does not count: d = (0, 0, 5) under a Z
    // stretch of 2 gives 2, not 10.
    Point3d unit;
    NormalizeVector(Point3d{d[0], d[1], d[2]}, &unit);
    MultiplyPointMatrix(unit, m_, &unit);
    return std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
  }

  // Held by reference, so the matrix must outlive this object; the callers build the move on the
  // stack for a single walk.
  const Matrix4d& m_;
  double s_;
  int32_t flags_;
  bool full_;
};

// Applies the move to every subrecord of the entity and of its child
// chains (which get the plain mode and no options).
void MoveEntity(Index* entity, int32_t mode, MatrixMove& move, MatrixMove& childMove) {
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    VisitSubrecordFields(node, mode, move);
    Index** slot = nullptr;
    // A failed status or a null slot means that this node has no chain to follow. Its own fields
    // have been moved by then.
    if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
    // childMove is passed in both places, so grandchildren and deeper levels are also moved
    // without the text options.
    for (Index* child = *slot; child; child = child->next) MoveEntity(child, mode, childMove, childMove);
  }
}

}  // namespace

// The order of the guards matters: the size is asked for only once the kind is in range, and the
// block is cast only once it is long enough for its kind.
void VisitSubrecordFields(SubrecordNode* subrecord, int32_t mode, SubrecordFieldVisitor& v) {
  if (!subrecord || !subrecord->data) return;
  const int32_t kind = static_cast<int32_t>(subrecord->kind);
  if (kind < kKindLoc || kind > kKindMeasurepnt) return;
  if (subrecord->length < GetSubrecordKindSize(kind)) return;
  void* data = subrecord->data;
  switch (kind) {
    case kKindLoc:
      if (mode == 1) v.Point(AsRecord<Vec3Record>(data).v);
      break;
    case kKindDloc:
      if (mode == 0) v.PlanePoint(AsRecord<Vec2Record>(data).v);
      break;
    case kKindLoc2:
      if (mode == 1) {
        v.Point(AsRecord<Loc2Record>(data).v[0]);
        v.Point(AsRecord<Loc2Record>(data).v[1]);
      }
      break;
    case kKindDloc2:
      if (mode == 0) {
        v.PlanePoint(AsRecord<DLoc2Record>(data).v[0]);
        v.PlanePoint(AsRecord<DLoc2Record>(data).v[1]);
      }
      break;
    case kKindPpoint:
      v.Point(AsRecord<PPoint>(data).p);
      break;
    case kKindMeasurepnt:
      v.Point(AsRecord<MeasurePntRecord>(data).p);
      break;
    case kKindPline:
      v.Point(AsRecord<PLine>(data).s);
      v.Point(AsRecord<PLine>(data).e);
      break;
    case kKindPcircle:
      CircleFields(AsRecord<PCircle>(data), v);
      break;
    case kKindParc:
    // A spiral is read through the PArc layout, so the two blocks must keep the shared fields at
    // the same offsets.
    case kKindSpiral:
      ArcFields(AsRecord<PArc>(data), v);
      break;
    case kKindPtext:
      // The insertion point goes first, as the visitor interface promises. Text then gets the
      // whole block, because sizes and directions depend on each other and cannot be handed out
      // one by one.
      v.Point(AsRecord<PText>(data).p);
      v.Text(data);
      break;
    case kKindPpipe:
      CircleFields(AsRecord<PPipe>(data).sta, v);
      CircleFields(AsRecord<PPipe>(data).end, v);
      break;
    case kKindPclip: {
      PClip& c = AsRecord<PClip>(data);
      v.Point(c.min);
      v.Point(c.max);
      v.Direction(c.x);
      v.Direction(c.y);
      break;
    }
    // Rectangle and ellipse sections are read through the circle layout. What their two sizes
    // measure makes no difference here, since both take the same factor.
    case kKindScircle:
    case kKindSrectangle:
    case kKindSellipse:
      SCircleFields(AsRecord<SCircle>(data), v);
      break;
    case kKindSarc:
    case kKindSelliparc:
      SArcFields(AsRecord<SArc>(data), v);
      break;
    case kKindSfan:
      SFanFields(AsRecord<SFan>(data), v);
      break;
    case kKindSpolygon:
      SPolygonFields(AsRecord<SPolygon>(data), v);
      break;
    case kKindSline2: {
      SLine2& b = AsRecord<SLine2>(data);
      for (SLine2Section& s : b.s) {
        v.Point(s.o);
        v.Direction(s.x);
        v.Direction(s.z);
        // The section's width stays: it is the size of the line section.
      }
      v.Length(&b.r[0]);
      v.Length(&b.r[1]);
      break;
    }
    case kKindScircle2:
    case kKindSellipse2: {
      SCircle2& b = AsRecord<SCircle2>(data);
      SCircleFields(b.s[0], v);
      SCircleFields(b.s[1], v);
      v.Length(&b.r);
      break;
    }
    case kKindSarc2: {
      SArc2& b = AsRecord<SArc2>(data);
      SArcFields(b.s[0], v);
      SArcFields(b.s[1], v);
      v.Length(&b.r);
      break;
    }
    case kKindSrectangle2:
      SRectangle2Fields(AsRecord<SRectangle2>(data), v);
      break;
    case kKindSrectangle8: {
      SRectangle8& b = AsRecord<SRectangle8>(data);
      SRectangle2Fields(b.base, v);
      // The corner directions are stored apart from the section axes and have to turn with them:
      // the extents code runs the edge lines along these directions to find where they meet.
      for (auto& section : b.v)
        for (auto& corner : section) v.Direction(corner);
      break;
    }
    case kKindSfan2: {
      SFan2& b = AsRecord<SFan2>(data);
      SFanFields(b.s[0], v);
      SFanFields(b.s[1], v);
      v.Length(&b.r);
      break;
    }
    case kKindSpolygon2: {
      SPolygon2& b = AsRecord<SPolygon2>(data);
      SPolygonFields(b.s[0], v);
      SPolygonFields(b.s[1], v);
      v.Length(&b.r);
      break;
    }
    case kKindSball:
      v.Point(AsRecord<SBall>(data).o);
      v.Length(&AsRecord<SBall>(data).r);
      break;
    case kKindSmesh:
      SMeshFields(AsRecord<SMesh>(data), v);
      break;
    case kKindSrectcircle:
      SCircleFields(AsRecord<SRectCircle>(data).r, v);
      SCircleFields(AsRecord<SRectCircle>(data).c, v);
      break;
    case kKindSpolyline:
      SPolylineFields(AsRecord<SPolyline>(data), v);
      break;
    case kKindPellipse: {
      PEllipse& e = AsRecord<PEllipse>(data);
      EllipseFields(e.o, e.r, e.x, e.y, v);
      break;
    }
    case kKindPelliparc: {
      PEllipArc& e = AsRecord<PEllipArc>(data);
      EllipseFields(e.o, e.r, e.x, e.y, v);
      break;
    }
    default:
      break;
  }
}

int TransformSubrecord(SubrecordNode* subrecord, int32_t mode, int32_t flags, const double* scale,
                       const Matrix4d* matrix) {
  if (!subrecord || !scale || !matrix) return 0;
  // The factor comes from the caller and not from the matrix, so a walk over many nodes can work
  // it out once, as TransformEntity does.
  MatrixMove move(*matrix, *scale, flags, true);
  VisitSubrecordFields(subrecord, mode, move);
  return 0;
}

// The option bits must leave the mode because VisitSubrecordFields compares it for equality with 0
// and 1; a bit left in would keep placements from moving. For example, 0x31 leaves mode 1 and
// answers flags 3.
int32_t SplitTransformModeFlags(int32_t* mode) {
  int32_t flags = 0;
  if (*mode & kTransformModeTurnTextAngle) {
    *mode &= ~kTransformModeTurnTextAngle;
    flags |= kTransformTurnTextAngle;
  }
  if (*mode & kTransformModeKeepScreenTexts) {
    *mode &= ~kTransformModeKeepScreenTexts;
    flags |= kTransformKeepScreenTexts;
  }
  return flags;
}

int TransformEntityLinear(Index* entity, int32_t mode, const Matrix4d* matrix) {
  if (!entity || !matrix) return 0;
  const int32_t flags = SplitTransformModeFlags(&mode);
  const double s = MatrixScaleFactor(*matrix);
  // The two moves differ only in their flags: the entity itself gets the options, its child chains
  // get none.
  MatrixMove move(*matrix, s, flags, false);
  MatrixMove childMove(*matrix, s, 0, false);
  MoveEntity(entity, mode, move, childMove);
  return 0;
}
