// Section marks of vertical runs (convert/section_marks.h) and the
// converter's entry that the route building calls.
#include "convert/section_marks.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/route_links.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassSectionMark = 80;  // dkigou
constexpr uint8_t kMarkPointFlags = 4;
constexpr int32_t kMarkPen = 3;
// The mode number the route building gives its marks.
constexpr int32_t kRouteMarkModeNo = 11;
// Material code whose two-section rectangle solids put the route's ends
// in their first instance.
constexpr int32_t kFirstInstanceMaterial = 103;
// Fitting kinds at a node that do not hide the run below the plan.
bool IsOpenFittingKind(int kind) { return kind == 3 || kind == 5 || kind == 6; }

Point3d Plus(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Times(const Point3d& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
Point3d SectionMarksUnit(const Point3d& v) {
  Point3d out{};
  NormalizeVector(v, &out);
  return out;
}
Point3d Middle(const Point3d& a, const Point3d& b) { return Times(Plus(a, b), 0.5); }

// The sine of the angle between two vectors (0 for a zero vector).
double SineBetween(const Point3d& a, const Point3d& b) {
  const Point3d ua = SectionMarksUnit(a), ub = SectionMarksUnit(b);
  const Point3d c{ua.y * ub.z - ua.z * ub.y, ua.z * ub.x - ua.x * ub.z, ua.x * ub.y - ua.y * ub.x};
  return std::sqrt(DotProduct(c, c));
}

// A side line's length and unit direction (first point minus second).
int ReadSideLine(const Index* route, int n, double* length, Point3d* direction) {
  PLine line{};
  if (const DbStatus status = GetSubrecord(route, kKindPline, n, &line); status != kDbOk) return status;
  const Point3d d = Minus(PointFromArray(line.s), PointFromArray(line.e));
  *length = std::sqrt(DotProduct(d, d));
  *direction = SectionMarksUnit(d);
  return 0;
}

// The node of the id: from the chain, else the drawing's own entity.
int FindNode(Index* chain, EntityId id, Index** node) {
  *node = FindEntityInChain(chain, id);
  if (*node != nullptr) return 0;
  return FindEntityByNumber(id, node);
}

// The kind of the node's fitting; -1 without a fitting record.
int FittingKind(const Index* node) {
  DuctRecord duct{};
  if (CountSubrecords(node, kKindDuct) <= 0 || GetSubrecord(node, kKindDuct, 1, &duct) != kDbOk) return -1;
  return GetDuctType_Kind(duct.type);
}

// The point of the route's solid named by its first (`first`) or last
// `bziidx` where the mark is centred; false when there is none.
bool SolidEndPoint(const Index* route, Index* solids, bool first, int32_t material, Point3d* out) {
  const int32_t count = CountSubrecords(route, kKindBziidx);
  EntityId id = 0;
  if (count <= 0 || GetSubrecord(route, kKindBziidx, first ? 1 : count, &id) != kDbOk || id == 0) return false;
  Index* solid = FindEntityInChain(solids, id);
  if (solid == nullptr && FindEntityByNumber(id, &solid) != kDbOk) return false;
  if (solid == nullptr) return false;
  const int face = first ? 0 : 1;
  if (CountSubrecords(solid, kKindScircle2) > 0) {
    SCircle2 cylinder{};
    if (GetSubrecord(solid, kKindScircle2, 1, &cylinder) != kDbOk) return false;
    *out = PointFromArray(cylinder.s[face].o);
    return true;
  }
  if (CountSubrecords(solid, kKindSrectangle) > 0) {
    SRectangle rectangle{};
    if (GetSubrecord(solid, kKindSrectangle, first ? 1 : 2, &rectangle) != kDbOk) return false;
    *out = PointFromArray(rectangle.o);
    return true;
  }
  if (CountSubrecords(solid, kKindSrectangle2) > 0) {
    SRectangle2 box{};
    const int32_t instance = material == kFirstInstanceMaterial ? 1 : 3;
    if (GetSubrecord(solid, kKindSrectangle2, instance, &box) != kDbOk) return false;
    *out = PointFromArray(box.s[face].o);
    return true;
  }
  return false;
}

// Appends a line of the mark behind the chain's tail.
int AddLine(const Point3d& a, const Point3d& b, int32_t layer, int32_t modeNo, int32_t style, Index** chain) {
  Index* line = nullptr;
  if (const DbStatus status = CreatePolylinePrimitive(a, b, layer, modeNo, style, &line); status != kDbOk) {
    return status;
  }
  Index* tail = GetChainTail(*chain);
  if (tail == nullptr) {
    *chain = line;
  } else {
    tail->next = line;
    line->prev = tail;
  }
  return 0;
}

}  // namespace

double SectionMarkSheetAngle(const Matrix4d& sheet, Point3d* direction) {
  const Point3d d = TransformedDirection(*direction, sheet);
  double angle = std::atan2(d.y, d.x) * 180.0 / kPi;
  angle = std::fmod(angle, 360.0);
  if (angle < 0.0) angle += 360.0;
  RoundToDecimals(angle, 2, 0, &angle);
  if (angle == 360.0) angle = 0.0;
  if (angle >= 180.0) {
    angle -= 180.0;
    *direction = Times(*direction, -1.0);
  }
  return angle;
}

int SectionMarkType(int32_t zflagValue, int32_t material) {
  int type = kSectionMarkCross;
  if (zflagValue == 52) {
    type = kSectionMarkHalfStroke;
  } else if (zflagValue == 78) {
    type = kSectionMarkTwoStrokes;
  } else if (zflagValue > 75) {
    type = kSectionMarkDiagonal;
  }
  if (type == kSectionMarkTwoStrokes && (CheckMaterial(material, 3) & kMaterialClassRoundDuct) != 0) {
    type = kSectionMarkRoundStrokes;
  }
  return type;
}

int CreateSectionMarkLines(const Point3d corners[4], int type, int32_t layer, int32_t modeNo, int32_t style,
                           double scale, Index** out) {
  if (out == nullptr) return kSectionMarkBadType;
  const Point3d &p0 = corners[0], &p1 = corners[1], &p2 = corners[2], &p3 = corners[3];
  Index* lines = nullptr;
  int status = 0;
  switch (type) {
    case kSectionMarkCross:
      status = AddLine(p3, p1, layer, modeNo, style, &lines);
      if (status == 0) status = AddLine(p0, p2, layer, modeNo, style, &lines);
      break;
    case kSectionMarkDiagonal:
      status = AddLine(p3, p1, layer, modeNo, style, &lines);
      break;
    case kSectionMarkHalfStroke:
      status = AddLine(p3, p1, layer, modeNo, style, &lines);
      if (status == 0) status = AddLine(Middle(p0, p2), p2, layer, modeNo, style, &lines);
      break;
    case kSectionMarkTwoStrokes:
    case kSectionMarkRoundStrokes: {
      if (scale == 0.0) return kSectionMarkNoScale;
      double pitch = 1.0;
      if (GetDefineSymbol("DCkpich", &pitch) != 0) pitch = 1.0;
      pitch /= scale;
      if (type == kSectionMarkTwoStrokes) {
        // Each stroke lies pitch / 2 off the diagonal P3-P1, its ends slid
        // along the rectangle's sides.
        const Point3d u = SectionMarksUnit(Minus(p0, p3));
        const Point3d v = SectionMarksUnit(Minus(p3, p2));
        const double sinU = SineBetween(Minus(p0, p3), Minus(p1, p3));
        const double sinV = SineBetween(Minus(p2, p3), Minus(p1, p3));
        const double t = sinU != 0.0 ? pitch / sinU / 2.0 : 0.0;
        const double s = sinV != 0.0 ? pitch / sinV / 2.0 : 0.0;
        status = AddLine(Plus(p3, Times(u, t)), Plus(p1, Times(v, s)), layer, modeNo, style, &lines);
        if (status == 0) {
          status = AddLine(Minus(p3, Times(v, s)), Minus(p1, Times(u, t)), layer, modeNo, style, &lines);
        }
      } else {
        const Point3d o = Times(SectionMarksUnit(Minus(p2, p0)), pitch / 2.0);
        status = AddLine(Plus(p3, o), Plus(p1, o), layer, modeNo, style, &lines);
        if (status == 0) status = AddLine(Minus(p3, o), Minus(p1, o), layer, modeNo, style, &lines);
      }
      break;
    }
    default:
      return kSectionMarkBadType;
  }
  if (status != 0) {
    FreeEntityChain(lines);
    return status;
  }

  // The head marks the rectangle's centre for every type (the half stroke
  // included), so that a mark's head does not move with its drawing.
  Index* head = nullptr;
  if (const DbStatus created = CreateEntity(kClassSectionMark, layer, 1, modeNo, &head); created != kDbOk) {
    FreeEntityChain(lines);
    return created;
  }
  PPoint point{};
  point.atr = kMarkPointFlags;
  PointToArray(Middle(p1, p3), point.p);
  if (const DbStatus added = AddSubrecords(head, kKindPpoint, {&point}); added != kDbOk) {
    FreeEntity(head);
    FreeEntityChain(lines);
    return added;
  }
  LinkEntityChain(&lines, head);
  LinkEntityChain(out, lines);
  return 0;
}

int MakeSectionMark(Index* route, const SectionMarkInput& input, Index** out) {
  if (out == nullptr) return kSectionMarkBadType;
  *out = nullptr;
  Index* nodeChain = input.nodes != nullptr ? *input.nodes : nullptr;

  // 1. What the route is.
  BidxRecord bidx{};
  if (const DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx); status != kDbOk) return status;
  const int32_t layer = route->layer & 0xFFFF;
  JktypeRecord jktype{};
  if (const DbStatus status = GetSubrecord(route, kKindJktype, 1, &jktype); status != kDbOk) return status;
  ZflagRecord zflag{};
  if (const DbStatus status = GetSubrecord(route, kKindZflag, 1, &zflag); status != kDbOk) return status;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  const int type = SectionMarkType(zflag.dat[0], material);
  const int materialClass = CheckMaterial(material, 3);
  const bool rectDuct = (materialClass & kMaterialClassRectDuct) != 0;
  const bool roundDuct = (materialClass & kMaterialClassRoundDuct) != 0;

  // 2., 3. The outline's two sides, turned to read in the sheet.
  double l1 = 0.0, l2 = 0.0;
  Point3d e1{}, e2{};
  if (const int status = ReadSideLine(route, 3, &l1, &e1); status != 0) return status;
  if (const int status = ReadSideLine(route, 4, &l2, &e2); status != 0) return status;
  const double a1 = SectionMarkSheetAngle(input.sheet, &e1);
  const double a2 = SectionMarkSheetAngle(input.sheet, &e2);
  if (a1 > 45.0 && a1 <= 135.0) {
    if (a1 < 90.0) e2 = Times(e2, -1.0);
  } else {
    if (a2 < 90.0) e1 = Times(e1, -1.0);
    std::swap(e1, e2);
    std::swap(l1, l2);
  }

  // 4. The two nodes and how their segment meets the box.
  Index* node1 = nullptr;
  if (const int status = FindNode(nodeChain, bidx.ino[2], &node1); status != 0) return status;
  Index* node2 = FindEntityInChain(nodeChain, bidx.ino[3]);
  if (node2 == nullptr) {
    if (const DbStatus status = CopyEntityByNumber(bidx.ino[3], &node2); status != kDbOk) return status;
    if (input.nodes != nullptr) {
      LinkEntityChain(input.nodes, node2);
      nodeChain = *input.nodes;
    }
  }
  // A node copy the caller did not ask to keep is freed on the way out.
  struct LooseNode {
    Index* node;
    ~LooseNode() { FreeEntity(node); }
  } loose{input.nodes == nullptr ? node2 : nullptr};
  PPoint pp1{}, pp2{};
  if (const DbStatus status = GetSubrecord(node1, kKindPpoint, 1, &pp1); status != kDbOk) return status;
  if (const DbStatus status = GetSubrecord(node2, kKindPpoint, 1, &pp2); status != kDbOk) return status;
  const Point3d n1 = PointFromArray(pp1.p), n2 = PointFromArray(pp2.p);
  const bool k1 = CountSubrecords(node1, kKindEkan) > 0;
  const bool k2 = CountSubrecords(node2, kKindMkan) > 0;
  const int v = ClipSegmentToBox(n1, n2, input.boxMin, input.boxMax);
  if (v < 0 || v > 5) return kSectionMarkOutsideBox;

  // 5. Dashed when the run goes on below the plan at the upper end.
  bool dashed = false;
  bool first = false;
  const bool crossing = v >= 3 && v <= 5;
  if (TransformedPoint(n1, input.sheet).z > TransformedPoint(n2, input.sheet).z) {
    if (rectDuct) {
      const int kind = FittingKind(node1);
      dashed = (k1 && v == 1) || (kind >= 0 && !IsOpenFittingKind(kind));
    } else {
      dashed = k1;
    }
    dashed = dashed && (v == 0 || v == 1);
    first = !dashed;
  } else {
    if (rectDuct) {
      const int kind = FittingKind(node2);
      dashed = (k2 && v == 2) || (kind >= 0 && !IsOpenFittingKind(kind) && v != 1 && !crossing);
    } else {
      dashed = k2 && v != 1 && !crossing;
    }
    first = dashed;
  }
  const int32_t style = MakeStyleCode(kMarkPen, dashed ? "shortdashed" : "solid");

  // 6. The centre: the end of the route's solid, else of its working line.
  if (input.solids != nullptr) {
    if (const int status = CountCoaxialRectangles(input.solids, route); status != 0) return status;
  }
  Point3d centre{};
  if (!SolidEndPoint(route, input.solids, first, material, &centre)) {
    PLine working{};
    if (const DbStatus status = GetSubrecord(route, kKindPline, 2, &working); status != kDbOk) return status;
    centre = PointFromArray(first ? working.e : working.s);
  }

  // 7. A round duct is marked by the square inside its circle, upright
  // in the sheet.
  if (roundDuct) {
    const Point3d origin = TransformedPoint(Point3d{0.0, 0.0, 0.0}, input.inverse);
    e1 = SectionMarksUnit(Minus(TransformedPoint(Point3d{0.0, 1.0, 0.0}, input.inverse), origin));
    e2 = SectionMarksUnit(Minus(TransformedPoint(Point3d{1.0, 0.0, 0.0}, input.inverse), origin));
    const double sin45 = std::sin(45.0 * kPi / 180.0);
    l1 = l1 / sin45 / 2.0;
    l2 = l2 / sin45 / 2.0;
  }
  Point3d corners[4];
  RectangleCorners(centre, l1, l2, e1, e2, corners);

  // 8. The lines and the head, numbered as one group.
  Index* mark = nullptr;
  if (const int status = CreateSectionMarkLines(corners, type, layer, input.modeNo, style, input.scale, &mark);
      status != 0) {
    return status;
  }
  auto fail = [&mark](int status) {
    FreeEntityChain(mark);
    return status;
  };
  if (const DbStatus status = AssignEntityNumbers(mark); status != kDbOk) return fail(status);
  if (const DbStatus status = SetGroupLinks(mark); status != kDbOk) return fail(status);
  const char* text = input.textEuc != nullptr ? input.textEuc : "";
  const double scale = input.scale;
  const int32_t modeNo = input.modeNo;
  if (const DbStatus status = AddSubrecords(mark, kKindString, {text}); status != kDbOk) return fail(status);
  if (const DbStatus status = AddSubrecords(mark, kKindReal, {&scale}); status != kDbOk) return fail(status);
  if (const DbStatus status = AddSubrecords(mark, kKindInt, {&modeNo}); status != kDbOk) return fail(status);
  const EntityId headId = EntityIdOf(*mark);
  if (const DbStatus status = AddSubrecords(route, kKindBziidx, {&headId}); status != kDbOk) return fail(status);
  *out = mark;
  return 0;
}

Index* RouteBuilder::BuildSectionMark(Index* route, Index** nodes, const char* textEuc, double factor,
                                      const Matrix4d& first, const Matrix4d& second, const Point3d& boxA,
                                      const Point3d& boxB) {
  SectionMarkInput input;
  input.nodes = nodes;
  input.textEuc = textEuc;
  input.modeNo = kRouteMarkModeNo;
  input.scale = factor;
  input.sheet = first;
  input.inverse = second;
  input.boxMin = boxA;
  input.boxMax = boxB;
  Index* mark = nullptr;
  // A mark that cannot be made is left out; the run is drawn without it.
  MakeSectionMark(route, input, &mark);
  return mark;
}
