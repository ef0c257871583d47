/*
 * Builds the drawn figures of pipe joints and of pipe ends, one figure per viewing plane plus the
 * model (view 0). For a joint, two reference lines from its ports give a direction code, a matrix
 * and a mirror flag. The code picks the symbol parts or the library part, which are then scaled,
 * mirrored, turned and moved to the joint. The joint work record is shared state: ports, line
 * lengths, line ids and the extra-figure mask change from view to view, so the order of calls
 * matters. Entities travel as linked chains that are freed on failure and handed to the caller on
 * success.
 */
#include "solids/joints/symbol_figure.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "entitygeom/entity_transforms.h"
#include "entitygeom/mirror.h"
#include "entitygeom/offset_rotate.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_directions.h"
#include "parts/part_frames.h"
#include "parts/part_head.h"
#include "parts/part_primitives.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/paths.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/joint_record.h"
#include "solids/joints/pipe_joint.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Lengths below this count as zero: a port whose ends lie closer has no usable direction, in space
// or projected into a view.
constexpr double kTol = 0.1;
constexpr double kPi = 3.141592654;
constexpr int32_t kPipeBodyClass = 75;
constexpr int32_t kLineClass = 51;
constexpr int32_t kEndMarkStyle = 257;

void ToArray(const Point3d& p, double v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}
// Only the route id decides. An empty port can still hold meaningful ends, which is what
// MadeUpPort1 looks for.
bool Occupied(const JointPort& port) { return port.routeId != 0; }
bool EndsApart(const JointPort& port) {
  return GetDistance3D(PointFromArray(port.end1), PointFromArray(port.end2)) >= kTol;
}

// The look-up status is dropped, because value already holds the fallback when nothing is written
// to it.
double DefineOr(const char* name, double fallback) {
  double value = fallback;
  GetDefineSymbol(name, &value);
  return value;
}

// Puts chain c behind the chain held in *o.
void Append(Index** o, Index* c) {
  // A null chain is accepted, so callers can append the result of a view or part that produced
  // nothing.
  if (c == nullptr) return;
  if (*o == nullptr) {
    *o = c;
    return;
  }
  // The link call receives the address of c, so the head of the joined chain is read back from c
  // and not from the old *o.
  LinkEntityChain(&c, *o);
  *o = c;
}

// Port k's centre line from its joint end to its outer end ("out"), or the
// other way ("in").
void PortLine(const JointPort ports[4], int k, bool out, Point3d* a, Point3d* b) {
  // Port 0 is stored the other way round from ports 1 to 3: its joint end is end1, theirs is end2.
  Point3d joint = PointFromArray(k == 0 ? ports[k].end1 : ports[k].end2);
  Point3d outer = PointFromArray(k == 0 ? ports[k].end2 : ports[k].end1);
  *a = out ? joint : outer;
  *b = out ? outer : joint;
}

// Port 1 is made up by the joint itself (a probe port): empty, yet its two
// ends lie apart.
bool MadeUpPort1(const JointPort ports[4]) { return !Occupied(ports[1]) && EndsApart(ports[1]); }

// Port 2's route and ends go to the made-up port 1; port 2 takes port 1's
// ends and becomes empty.
void HandPort2ToPort1(JointPort ports[4]) {
  // With port 2 empty there is no route to hand over, and port 1 stays made up for the next call.
  if (!Occupied(ports[2])) return;
  double end1[3], end2[3];
  std::memcpy(end1, ports[1].end1, sizeof end1);
  std::memcpy(end2, ports[1].end2, sizeof end2);
  ports[1].routeId = ports[2].routeId;
  std::memcpy(ports[1].end1, ports[2].end1, sizeof end1);
  std::memcpy(ports[1].end2, ports[2].end2, sizeof end2);
  std::memcpy(ports[2].end1, end1, sizeof end1);
  std::memcpy(ports[2].end2, end2, sizeof end2);
  ports[2].routeId = 0;
}

Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d m;
  MatrixMultiply(a, b, &m);
  return m;
}
// Angles are kept in degrees throughout this code; the matrix functions take radians.
Matrix4d Rotation(void (*rotate)(double, Matrix4d*), double degrees) {
  Matrix4d m;
  rotate(degrees * kPi / 180.0, &m);
  return m;
}

// The classifier of a view's direction code for variant t.
int ClassifyDirection(int singleFlag, int variant, const PartAxisSegments& lines, PartAngles* angles, int* direction,
                      double* angle, int* mirror) {
  // The sign of the variant only matters when the reference lines are chosen, so both signs share
  // a classifier.
  const int kind = variant < 0 ? -variant : variant;
  const bool single = singleFlag == 1;
  switch (kind) {
    case 1:
      return ClassifyPartDirection01(angles, direction, angle, mirror);
    case 4:
      return ClassifyPartDirection03(angles, direction, angle, mirror);
    case 3:
      return single ? ClassifyPartDirection12(angles, direction, angle, mirror)
                    : ClassifyPartDirection01(angles, direction, angle, mirror);
    default:
      break;
  }
  // Variant 2 is classified by the angle between its two reference lines. A shared band edge
  // belongs to the upper band: 30 falls into 26.25 to 37.5, while 37.5 itself goes to the band
  // above. Angles under 2 or over 55 end at the last classifier, which ignores the single flag.
  double u = 0.0;
  GetAngleBetweenLines(lines.p1, lines.p2, lines.q1, lines.q2, &u);
  if (u >= 37.5 && u <= 55.0) {
    return single ? ClassifyPartDirection08(angles, direction, angle, mirror)
                  : ClassifyPartDirection04(angles, direction, angle, mirror);
  }
  if (u >= 26.25 && u < 37.5) {
    return single ? ClassifyPartDirection09(angles, direction, angle, mirror)
                  : ClassifyPartDirection05(angles, direction, angle, mirror);
  }
  if (u >= 16.875 && u < 26.25) {
    return single ? ClassifyPartDirection10(angles, direction, angle, mirror)
                  : ClassifyPartDirection06(angles, direction, angle, mirror);
  }
  if (u >= 8.25 && u < 16.875) {
    return single ? ClassifyPartDirection11(angles, direction, angle, mirror)
                  : ClassifyPartDirection07(angles, direction, angle, mirror);
  }
  if (u >= 2.0 && u < 8.25) {
    return single ? ClassifyPartDirection14(angles, direction, angle, mirror)
                  : ClassifyPartDirection13(angles, direction, angle, mirror);
  }
  return ClassifyPartDirection02(angles, direction, angle, mirror);
}

// Every entity of the figure: mirrored, circle sections scaled, turned,
// moved to the joint and given the view's mode number.
int PlaceFigure(Index* figure, int mirror, double lsunScale, const Matrix4d& matrix, const Point3d& at,
                int32_t modeNo) {
  if (figure == nullptr) return 0;
  // The order is fixed. Mirroring works in the part's own axes, so it comes before the turn, and
  // the offset comes last because a turn after it would swing the figure around the origin. A
  // scale of 0 or less leaves the section sizes alone.
  for (Index* e = figure; e != nullptr; e = e->next) {
    if (mirror == 1) MirrorEntityX(e, 1);
    if (lsunScale > 0.0) ScaleCircleSections(e, lsunScale);
    TransformEntity(e, 1, &matrix);
    AddOffsetToEntity(e, 1, &at);
    if (const int status = SetEntityMode(e, 1, modeNo); status != 0) return status;
  }
  // Numbers are given once the whole chain is placed; the search for port lines in a body figure
  // reads these ids afterwards.
  return AssignEntityNumbers(figure);
}

// Symbol part "D<number>" of the mark table's part head, copied into the
// drawing with the pen group; null when the part is missing.
Index* SymbolPart(int32_t head, int32_t number, int32_t penGroup, int32_t layer, int32_t modeNo) {
  char name[32];
  std::snprintf(name, sizeof name, "D%d", number);
  std::string key = name;
  Index* part = nullptr;
  int status = CreatePartByHead(head, &key, 0, &part);
  Index* made = nullptr;
  if (status == 0 && part != nullptr) status = CopyAs3DPart(0, part, layer, modeNo, &made);
  // The chain from the part head is only a source for the copy and is freed on success and failure
  // alike.
  FreeEntityChain(part);
  // A failed part is not an error for the figure: the caller gets null, Append skips it, and the
  // other parts are still drawn.
  if (status != 0) {
    FreeEntityChain(made);
    return nullptr;
  }
  SetChainPenGroup(penGroup, made);
  return made;
}

// What the views of one joint have in common. The library number serves the body views, the
// renumbering switch and the remembered lengths the symbol views.
struct ViewContext {
  JointWorkRecord* record;
  Point3d at;
  int32_t layer;
  int32_t library;
  int renumber;
  // Last non-zero line length of each port over the views. It outlives the single views because
  // view 0's port lines are drawn after all of them.
  double remembered[4];
};

// The single-line symbol of view v into *figure (entities placed and
// numbered, port lines of views 1..5 included).
// `restorePort1`, when given, holds port 1's ends from before a probe
// point replaced them; they go back once the figure is oriented.
int BuildSingleLineView(ViewContext* c, int v, int32_t modeNo, int single, const JointPort* restorePort1,
                        Index** figure) {
  JointWorkRecord* w = c->record;
  const int32_t series = w->jointType[1];
  // Bit v of the extra-figure mask stands for view v, so view 3 is mask value 8.
  const int32_t bit = 1 << v;
  int direction = 0;
  Matrix4d matrix;
  int mirror = 0;
  // Any orientation failure, whatever its status, drops just this view.
  if (ComputeSymbolOrientation(single, w->figureVariant, v, w->ports, &direction, &matrix, &mirror) != 0) {
    return kSymbolViewDropped;
  }
  if (restorePort1 != nullptr) {
    std::memcpy(w->ports[1].end1, restorePort1->end1, sizeof restorePort1->end1);
    std::memcpy(w->ports[1].end2, restorePort1->end2, sizeof restorePort1->end2);
  }
  int32_t s = 0;
  int clear = 0;
  int status = DecideJointSymbolNumber(w->symbolNumber, series, c->renumber, (w->extraFigureMask & bit) != 0,
                                       &direction, &s, &clear);
  // The bit is cleared before anything is drawn, since both the extra figure and the remembering
  // of line lengths below test it.
  if (clear) w->extraFigureMask &= ~bit;
  if (status != 0) return status;

  // The mark size and the part head of the symbol's parts.
  const int32_t group = (series + 1) * 100;
  int32_t head = 0;
  double m = 0.0;
  bool haveHead = false;
  // A symbol number of 0 or less has no part head, which leaves the extra figure as the only thing
  // that can be drawn.
  if (s > 0) {
    double size = 0.0;
    haveHead = GetSymbolModeNumber(s, &head, &size) == 0;
    m = size;
    // These numbers take their size and pen from the series group (series 1: 200) while the part
    // head stays that of the symbol itself. If the group has no size, the symbol's own size
    // remains.
    if (IsDakutairuTugiteKigouNumber(s)) {
      int32_t unused = 0;
      double groupSize = 0.0;
      if (GetSymbolModeNumber(group, &unused, &groupSize) == 0) m = groupSize;
    }
  }
  const int32_t pen = IsDakutairuTugiteKigouNumber(s) ? group : s;

  Index* f = nullptr;
  TokusyuJoint tokusyu{};
  tokusyu.kind = series;
  for (int k = 0; k < 4; ++k) tokusyu.portEntities[k] = w->ports[k].routeId;
  // The symbol itself is preset as the first part, so it is drawn alone unless the table puts
  // other numbers here. Zero entries are skipped.
  int32_t numbers[5] = {s, 0, 0, 0, 0};
  ReadTokusyuTable(s, tokusyu, numbers);
  if (haveHead) {
    for (int32_t n : numbers) {
      if (n != 0) Append(&f, SymbolPart(head, n, pen, c->layer, modeNo));
    }
  }
  if ((w->extraFigureMask & bit) != 0) {
    // Series 1 gives part 270. It is drawn with the head and size of the main symbol if there is
    // one, and looks up its own only when there is none.
    const int32_t extra = series * 100 + 170;
    if (!haveHead) {
      double size = 0.0;
      if (GetSymbolModeNumber(extra, &head, &size) == 0) {
        haveHead = true;
        m = size;
      }
    }
    if (haveHead) {
      Index* part = SymbolPart(head, extra, extra, c->layer, modeNo);
      for (Index* e = part; e != nullptr; e = e->next) SetEntityClass(e, kPipeBodyClass);
      Append(&f, part);
    }
  }
  // Without any part the scale becomes 0, so this view's port lines get length 0. A zero length is
  // not remembered, so lengths kept from other views survive.
  if (f == nullptr) m = 0.0;
  // With a scale of 50 and a mark size of 2, q is 50 x 2 x 0.25 = 25, and a port line with factor
  // 1 becomes 2 x 25 = 50 long.
  const double q = SymbolFigureScale() * m * 0.25;
  for (Index* e = f; e != nullptr; e = e->next) ScalePartPrimitives(e, q);
  SetSymbolPortLineLengths(s, q, (w->extraFigureMask & bit) == 0, w->ports, c->remembered);

  status = PlaceFigure(f, mirror, w->lsunScale, matrix, c->at, modeNo);
  // View 0 is left out here: its port lines are added by BuildJointSymbolFigure after the loop,
  // from the remembered lengths.
  if (status == 0 && v >= 1) {
    Index* lines = nullptr;
    status = AddJointPortLines(w, v, c->layer, &lines);
    Append(&f, lines);
  }
  if (status != 0) {
    FreeEntityChain(f);
    return status;
  }
  *figure = f;
  return 0;
}

// The body part of view v into *figure.
int BuildBodyView(ViewContext* c, int v, int32_t modeNo, int single, Index** figure) {
  JointWorkRecord* w = c->record;
  int direction = 0;
  Matrix4d matrix;
  int mirror = 0;
  int status = ComputeSymbolOrientation(single, w->figureVariant, v, w->ports, &direction, &matrix, &mirror);
  if (status != 0) return status;
  // The size name and the eleven index values of the record identify the library entry; the
  // direction code selects which of its figures is read.
  PartIndexEntry entry;
  entry.name = w->sizeName;
  for (int i = 0; i < 11; ++i) entry.values[i] = w->partIndex[i];
  Index* part = nullptr;
  status = ReadUserPartLine(c->library, direction, entry, &part);
  Index* f = nullptr;
  if (status == 0) status = CopyAs3DPart(direction, part, c->layer, modeNo, &f);
  FreeEntityChain(part);
  if (status != 0) {
    FreeEntityChain(f);
    return status;
  }
  for (Index* e = f; e != nullptr; e = e->next) {
    // Only entities that carry a style subrecord become pipe bodies; the others keep the class
    // they came with.
    if (CountSubrecords(e, kKindStyle) > 0) SetEntityClass(e, kPipeBodyClass);
  }
  status = PlaceFigure(f, mirror, w->lsunScale, matrix, c->at, modeNo);
  // This has to follow PlaceFigure, because it compares the lines in their final position and
  // stores the ids assigned there.
  if (status == 0 && v >= 1) status = AssignFigurePortLines(v, w->ports, f);
  if (status != 0) {
    FreeEntityChain(f);
    return status;
  }
  *figure = f;
  return 0;
}

}  // namespace

// ---- Pieces ---------------------------------------------------------------------------------------

int DecideJointSymbolNumber(int32_t symbolNumber, int32_t series, int renumber, int extraBitSet, int* direction,
                            int32_t* symbol, int* clearExtra) {
  const int32_t s0 = symbolNumber;
  int d = *direction;
  // Codes 2 and 4 are the directions across the view. For several symbol numbers they are the ones
  // in which the extra figure may stay.
  const bool across = d == 2 || d == 4;
  *clearExtra = 0;
  // -1 means no main symbol at all; an extra figure can then appear only across the view.
  if (s0 == -1) {
    *symbol = -1;
    *clearExtra = across ? 0 : 1;
    return 0;
  }
  // From 100 on, the number is already a complete symbol number. The table may replace it for the
  // direction, a missing row keeps it, and the renumbering table is applied last, to the result.
  if (s0 >= 100) {
    int32_t s = s0;
    int32_t entry = 0;
    if (d != 0 && ReadUbenkigoTable(s0, d, &entry) == 0) s = entry;
    *clearExtra = across ? 0 : 1;
    if (renumber == 1) ReadKigouchgTable(&s);
    *symbol = s;
    return 0;
  }
  // Small numbers are offsets within the series group. With number 20 and series 1 the base is
  // 220: direction 5 gives symbol 225, and the model's direction 9 counts as 0 and gives 220.
  const int32_t base = s0 + (series + 1) * 100;
  if (s0 == 60 || s0 == 61) {
    if (across) {
      // Across the view, direction 10 makes number 60 equal to the extra figure's own part (series
      // 1: 260 + 10 = 270). The bit is cleared below, so that part is not drawn a second time.
      if (!extraBitSet) {
        *clearExtra = 1;
        return kSymbolViewDropped;
      }
      d = 10;
    } else if (d == 0 || d == 1 || d == 3 || d == 5 || d == 7) {
      // The directions fold into few symbols: these five share offset 0, while 6, 8 and 10 share
      // offset 6 for number 60 and 7 for number 61.
      d = 0;
    } else if (d == 6 || d == 8 || d == 10) {
      d = s0 == 60 ? 6 : 7;
    }
    *direction = d;
    *clearExtra = 1;
    *symbol = base + (d == 9 ? 0 : d);
    return 0;
  }
  // The table below only decides whether the extra figure stays. The symbol number is worked out
  // the same way in either case.
  bool keep = false;
  switch (s0) {
    case 0:
    case 10:
      keep = d == 1 || d == 2;
      break;
    case 20:
      keep = d == 2 || d == 5;
      break;
    case 30:
    case 40:
      keep = d == 1 || d == 2 || d == 4;
      break;
    case 50:
    case 90:
      keep = across;
      break;
    case 80:
      keep = d >= 1 && d <= 4;
      break;
    default:
      keep = true;
      break;
  }
  *clearExtra = extraBitSet && !keep ? 1 : 0;
  *symbol = base + (d == 9 ? 0 : d);
  return 0;
}

// Picks two ports and reads their centre lines. Normally the first line runs from the joint
// outwards and the second from outside to the joint, so together they describe the path through
// the joint. Ports may be changed, but only after both lines have been read.
int SelectSymbolReferenceLines(int variant, JointPort ports[4], PartAxisSegments* lines) {
  // (port, out) of L1 and L2.
  int k1 = 0, k2 = 0;
  bool out1 = true, out2 = false;
  bool madeUp = false;
  const bool port0Empty = !Occupied(ports[0]);
  const bool port2Occupied = Occupied(ports[2]);
  switch (variant) {
    case 1:
    case -1:
      if (port0Empty) {
        k1 = 1, k2 = 2;
      } else if (!MadeUpPort1(ports)) {
        k1 = 0, k2 = 2;
      } else {
        // The made-up port 1 stands in for port 2 as the second line, and is marked for the
        // exchange at the end.
        k1 = 0, k2 = 1;
        madeUp = true;
      }
      break;
    case 2:
    case -2:
      if (port0Empty) {
        k1 = 1, k2 = 2;
      } else if (port2Occupied) {
        k1 = 0, k2 = 2;
      } else {
        k1 = 0, k2 = 1;
      }
      break;
    case 3:
    case 4:
    case -3:
    case -4:
      // These variants read ports 0 and 1 without asking whether they are occupied, so the ends
      // must be filled in beforehand.
      k1 = 0, k2 = 1;
      break;
    default:
      return kSymbolVariantRange;
  }
  if (variant == -3 || variant == -4) {
    // Here the ports keep their order and only the first line is reversed, so both lines run
    // towards the joint.
    out1 = false;
  } else if (variant < 0) {
    // The negative variants take the lines the other way round: the
    // second port outwards first, then the first one inwards.
    const int k = k1;
    k1 = k2, k2 = k;
  }
  PortLine(ports, k1, out1, &lines->p1, &lines->p2);
  PortLine(ports, k2, out2, &lines->q1, &lines->q2);
  // This must wait until the lines are read. In the next view port 1 is no longer made up, so
  // variants 1 and -1 use port 2, which now holds the made-up ends: the reference lines stay the
  // same from view to view.
  if (madeUp) HandPort2ToPort1(ports);
  return 0;
}

double SymbolFigureScale() {
  const double scale = DefineOr("Kscale", 50.0);
  return scale == 0.0 ? 50.0 : scale;
}

int SetSymbolPortLineLengths(int32_t symbol, double q, int remember, JointPort ports[4], double remembered[4]) {
  double factors[4];
  ReadSymbolPortScales(symbol, factors);
  for (int k = 0; k < 4; ++k) {
    if (!Occupied(ports[k])) continue;
    ports[k].lineLength = 2.0 * q * factors[k];
    // A later view overwrites an earlier one, but a zero never erases a remembered length.
    if (ports[k].lineLength != 0.0 && remember != 0) remembered[k] = ports[k].lineLength;
  }
  return 0;
}

int ComputeEndCapMarkSize(const JointWorkRecord& record, double* size) {
  *size = 0.0;
  // Unlike the symbol figures, the mark takes no quarter factor: mark size 2 at scale 50 gives
  // 100.
  if (record.jointType[2] == 1) {
    int32_t head = 0;
    double markSize = 0.0;
    const int status = GetSymbolModeNumber((record.jointType[1] + 1) * 100, &head, &markSize);
    if (status != 0) return status;
    *size = markSize * DefineOr("Kscale", 50.0);
    return 0;
  }
  if (Occupied(record.ports[2])) {
    *size = record.ports[2].size2;
  } else if (Occupied(record.ports[0])) {
    *size = record.ports[0].size2;
  } else {
    return kEndCapNoPort;
  }
  return 0;
}

// Works in two stages: the reference lines are measured into angles, then view 0 turns the figure
// freely in space, while a plane view has the angles classified into a direction code. Calling it
// can change the ports, through the choice of reference lines.
int ComputeSymbolOrientation(int singleFlag, int variant, int view, JointPort ports[4], int* direction,
                             Matrix4d* matrix, int* mirror) {
  PartAxisSegments lines{};
  int status = SelectSymbolReferenceLines(variant, ports, &lines);
  if (status != 0) return status;
  PartAngles angles{0.0, 0.0, 0.0};
  // The measuring functions get order 1 for the model, the same as for view 1.
  const int order = view == 0 ? 1 : view;
  switch (variant < 0 ? -variant : variant) {
    case 1:
      status = MeasurePartOrientation1(lines, &angles, order);
      break;
    case 2:
      status = MeasurePartOrientation2(lines, &angles, order);
      break;
    case 3:
      status = MeasurePartOrientation3(lines, &angles, order);
      break;
    default:
      status = MeasurePartOrientation4(lines, &angles, order);
      break;
  }
  if (status != 0) return status;
  if (view == 0) {
    // The model needs no classification. The measured angles are negated, and the figure reports
    // direction 9 without mirroring.
    const Matrix4d ry = Rotation(MatrixRotateY, -angles.y);
    const Matrix4d rx = Rotation(MatrixRotateX, -angles.x);
    const Matrix4d rz = Rotation(MatrixRotateZ, -angles.z);
    // Turns do not commute: variants 4 and -4 combine X before Y, the others Y before X, with Z
    // last in both.
    const bool yFirst = variant != 4 && variant != -4;
    *matrix = yFirst ? Multiply(Multiply(ry, rx), rz) : Multiply(Multiply(rx, ry), rz);
    *direction = 9;
    *mirror = 0;
    return 0;
  }
  int code = 0;
  double angle = 0.0;
  int flip = 0;
  status = ClassifyDirection(singleFlag, variant, lines, &angles, &code, &angle, &flip);
  if (status != 0) return status;
  Matrix4d alt;
  status = PartRotationMatrixAlt(view, &alt);
  if (status != 0) return status;
  *matrix = Multiply(Rotation(MatrixRotateZ, -angle), alt);
  *direction = code;
  *mirror = flip;
  return 0;
}

int AssignFigurePortLines(int view, JointPort ports[4], Index* figure) {
  // The plane left out of the comparison depends on the view pair: view 1 uses plane 2, views 2
  // and 3 plane 1, views 4 and 5 plane 0.
  const int plane = view == 1 ? 2 : (view == 2 || view == 3) ? 1 : 0;
  for (int k = 0; k < 4; ++k) {
    JointPort& port = ports[k];
    if (!Occupied(port)) continue;
    const Point3d e1 = PointFromArray(port.end1), e2 = PointFromArray(port.end2);
    double distance = 0.0;
    // A port seen end on shrinks to a point in this plane and has no angle to compare, so its line
    // id is left as it was.
    if (PartEndDistance(e1, e2, plane, &distance) != 0 || distance < kTol) continue;
    double portAngle = 0.0;
    // Outwards from the joint, as the figure's port lines run.
    const int status = k == 0 ? GetPlaneAngle(e2, e1, plane, &portAngle) : GetPlaneAngle(e1, e2, plane, &portAngle);
    if (status != 0) continue;
    for (Index* e = figure; e != nullptr; e = e->next) {
      int32_t classNo = 0;
      if (GetEntityClass(e, &classNo) != 0 || classNo != kLineClass) continue;
      // Lines without a size subrecord are passed over, even if they have the right class and
      // direction.
      if (CountSubrecords(e, kKindSize) == 0) continue;
      PLine line{};
      if (GetSubrecord(e, kKindPline, 1, &line) != 0) continue;
      double lineAngle = 0.0;
      if (GetPlaneAngle(PointFromArray(line.e), PointFromArray(line.s), plane, &lineAngle) != 0) continue;
      const double diff = std::fabs(lineAngle - portAngle);
      // The second test catches the wrap at 360: angles 359.5 and 0.5 differ by 359 yet are 1
      // degree apart. If several lines match, the last one in the chain keeps the id.
      if (diff < 2.0 || diff > 358.0) GetEntityId(e, &port.lineIds[view]);
    }
  }
  return 0;
}

int AddPortLineLabels(Index* joint, Index* figure, JointWorkRecord* record, int32_t modeNo, int32_t, Index** labels) {
  *labels = nullptr;
  char text[1024];
  // Only tells whether the joint's part number is in the table; without a row there are no labels.
  // The text is overwritten for each port further down.
  if (ReadBuribziTable(3, record->jointPartNumber, 0, 0.0, 0.0, text, sizeof text) != 0) return 0;
  for (int k = 0; k < 4; ++k) {
    const JointPort& port = record->ports[k];
    if (!Occupied(port)) continue;
    for (int v = 0; v < kFigureViewCount; ++v) {
      if (port.lineIds[v] == 0) continue;
      Index* line = nullptr;
      for (Index* e = figure; e != nullptr; e = e->next) {
        EntityId id = 0;
        if (GetEntityId(e, &id) == 0 && id == port.lineIds[v]) {
          line = e;
          break;
        }
      }
      // Each condition that fails here lets the port's next view be tried. Once a label has been
      // attempted, the break below ends the search, so a port gets one label at most.
      if (line == nullptr) continue;
      JsizeRecord jsize{};
      if (GetSubrecord(line, kKindJsize, 1, &jsize) != 0 || (jsize.jtype != 43 && jsize.jtype != 44)) continue;
      if (ReadBuribziTable(2, port.routeType[3], 0, port.size1, 0.0, text, sizeof text) != 0) continue;
      PLine pline{};
      int status = GetSubrecord(line, kKindPline, 1, &pline);
      Index* label = nullptr;
      if (status == 0)
        status = CreatePartHeadEntity(PointFromArray(pline.e), record->jointPartNumber, text, &label, joint);
      if (status == 0) status = SetEntityMode(label, 1, modeNo);
      PPoint point{};
      if (status == 0) status = GetSubrecord(label, kKindPpoint, 1, &point);
      point.atr = 116;
      if (status == 0) status = ReplaceSubrecord(label, kKindPpoint, 1, &point);
      // The label has to be numbered before its id is read, because the joint's new subrecord
      // refers to it by that id.
      if (status == 0) status = AssignEntityNumbers(label);
      EntityId labelId = 0;
      if (status == 0) status = GetEntityId(label, &labelId);
      // A joint without joint subrecords first gets an empty one, so a label's record never takes
      // the first place.
      if (status == 0 && CountSubrecords(joint, kKindJoint) == 0) {
        const JointRecord empty{};
        status = AddSubrecords(joint, kKindJoint, {&empty});
      }
      if (status == 0) {
        JointRecord extra{};
        extra.type = -4;
        extra.sno = record->jointPartNumber;
        extra.kanidx = port.routeId;
        extra.bnktype = 0;
        CopyBounded(extra.name, sizeof extra.name, text);
        extra.bziidx = labelId;
        status = AddSubrecords(joint, kKindJoint, {&extra});
      }
      // A failure costs only this port's label; the remaining ports go on and the function still
      // returns 0.
      if (status != 0) {
        FreeEntityChain(label);
      } else {
        Append(labels, label);
      }
      break;
    }
  }
  return 0;
}

int ReadSymbolPortScales(int32_t symbol, double factors[4]) {
  // These values stand when the file cannot be opened or holds no row for the symbol.
  for (int i = 0; i < 4; ++i) factors[i] = 1.0;
  TableFile table;
  if (!table.Open(kFolderSystemTables, "kigosin.tb")) return 0;
  std::string line;
  while (table.ReadLine(line)) {
    int number = 0;
    double f[4];
    // Rows that do not give one integer and four numbers are skipped, which also passes over
    // headings and blank lines. The first row with the symbol's number wins.
    if (std::sscanf(line.c_str(), "%d%lf%lf%lf%lf", &number, &f[0], &f[1], &f[2], &f[3]) != 5) continue;
    if (number != symbol) continue;
    for (int i = 0; i < 4; ++i) factors[i] = f[i];
    break;
  }
  return 0;
}

int ScaleCircleSections(Index* entity, double factor) {
  SubrecordNode* cursor = nullptr;
  int32_t kind = 0;
  void* data = nullptr;
  // The first call starts the walk and later ones continue it from the cursor. The sizes are
  // multiplied in place through the data pointer, so nothing is written back.
  for (int cont = 0; NextSubrecord(cont, entity, &kind, &data, &cursor) == 0 && data != nullptr; cont = 1) {
    if (kind == kKindScircle2) {
      auto* c = static_cast<SCircle2*>(data);
      for (SCircle& section : c->s) {
        section.r[0] *= factor;
        section.r[1] *= factor;
      }
    } else if (kind == kKindSarc2) {
      auto* a = static_cast<SArc2*>(data);
      for (SArc& section : a->s) {
        section.r[0] *= factor;
        section.r[1] *= factor;
      }
    } else if (kind == kKindSpolygon2) {
      auto* p = static_cast<SPolygon2*>(data);
      for (SPolygon& section : p->s) section.r *= factor;
    }
  }
  return 0;
}

// ---- The symbol figure ----------------------------------------------------------------------------

int BuildJointSymbolFigure(Index* joint, JointWorkRecord* record, Index** out) {
  *out = nullptr;
  JointWorkRecord& w = *record;
  ViewContext c{};
  c.record = record;
  c.renumber = static_cast<int>(DefineOr("Khkigoubangou", 0.0));
  const int32_t partNumber = w.jointType[0];
  const int32_t series = w.jointType[1];
  const int32_t singleCode = w.jointType[2];
  {
    const JointWorkRecord copy = w;
    if (ComputeJointReferencePoint(joint, copy, &c.at) != 0) return -1;
  }
  // For joints drawn with bodies, the joint ends of the occupied ports are moved onto the
  // reference point before any view is oriented, so all reference lines meet there.
  if (singleCode == 0) {
    if (Occupied(w.ports[0])) ToArray(c.at, w.ports[0].end1);
    for (int k = 1; k < 4; ++k) {
      if (Occupied(w.ports[k])) ToArray(c.at, w.ports[k].end2);
    }
  }
  int flags[kFigureViewCount] = {};
  if (GetEntityLayer(joint, &c.layer) != 0) return -1;
  if (SelectViewFlags(singleCode, flags) != 0) return -1;
  if (GetPartHead(w.jointPartNumber, nullptr, &c.library, nullptr, nullptr) != 0) return -1;

  // The flag is narrower than single-line code 1: it also takes series 1 or material bit 2. It
  // selects between the paired direction classifiers.
  const int single = singleCode == 1 && (series == 1 || (CheckMaterial(partNumber, 0) & 2) != 0) ? 1 : 0;
  Index* o = nullptr;
  for (int v = 0; v < kFigureViewCount; ++v) {
    if (flags[v] != 1) continue;
    int32_t modeNo = 0;
    if (GetViewModeNumber(v, partNumber, singleCode, &modeNo) != 0) continue;
    Index* f = nullptr;
    if (singleCode == 0) {
      // The status is dropped on purpose here and below: a failed view leaves f null and adds
      // nothing. The whole figure fails only when no view gave anything.
      BuildBodyView(&c, v, modeNo, single, &f);
    } else {
      // For end and straight branches the model view is oriented with a probe point, derived from
      // port 0's line, as port 1's outer end. The saved port travels along so that the view can
      // put the ends back.
      const bool probe = v == 0 && (IsJointBunkiType_End(w.branchKind) || IsJointBunkiType_Straight(w.branchKind));
      if (probe) {
        const JointPort saved = w.ports[1];
        Point3d point{};
        const int status = GetRotatedProbePoint(PointFromArray(w.ports[1].end2), PointFromArray(w.ports[0].end1),
                                                PointFromArray(w.ports[0].end2), 0.0, UnitMatrix, UnitMatrix, &point);
        if (status != 0) {
          if (o == nullptr) return -1;
          FreeEntityChain(o);
          return status;
        }
        ToArray(point, w.ports[1].end1);
        BuildSingleLineView(&c, v, modeNo, single, &saved, &f);
      } else {
        BuildSingleLineView(&c, v, modeNo, single, nullptr, &f);
      }
    }
    Append(&o, f);
  }
  if (o == nullptr) return -1;

  int32_t labelMode = 0;
  // The label uses the mode number of the model with code 0, whatever the joint's own code is.
  GetViewModeNumber(0, partNumber, 0, &labelMode);
  if (singleCode == 1) {
    // The last view left its own lengths in the ports. View 0's lines need the remembered ones; a
    // port that never had a non-zero length gets 0.
    for (int k = 0; k < 4; ++k) w.ports[k].lineLength = c.remembered[k];
  }
  Index* lines = nullptr;
  int status = AddJointPortLines(record, 0, c.layer, &lines);
  // Appended before the status is tested, so that lines belong to o and are freed with it on
  // failure.
  Append(&o, lines);
  Index* label = nullptr;
  if (status == 0) status = CreatePartHeadEntity(c.at, w.jointPartNumber, w.sizeName, &label, joint);
  if (status == 0) status = SetEntityMode(label, 1, labelMode);
  if (status == 0) status = AssignEntityNumbers(label);
  // The label has not joined o yet and needs its own release.
  if (status != 0) FreeEntityChain(label);
  if (status == 0) {
    Append(&o, label);
    status = SetGroupLinks(o);
  }
  if (status == 0) status = GetEntityId(o, &w.figureEntityId);
  if (status != 0) {
    FreeEntityChain(o);
    return status;
  }
  Index* labels = nullptr;
  // The labels look up their lines in o by the ports' line ids, so all views must already be in
  // the chain. Its failures do not affect the figure.
  AddPortLineLabels(joint, o, record, labelMode, c.layer, &labels);
  Append(&o, labels);
  *out = o;
  return 0;
}

// ---- The pipe end ---------------------------------------------------------------------------------

int BuildJointEndCap(Index* joint, JointWorkRecord* record, Index** out) {
  *out = nullptr;
  const JointWorkRecord& w = *record;
  PPoint point{};
  int status = GetSubrecord(joint, kKindPpoint, 1, &point);
  int32_t layer = 0;
  if (status == 0) status = GetEntityLayer(joint, &layer);
  double size = 0.0;
  if (status == 0) status = ComputeEndCapMarkSize(w, &size);
  if (status != 0) return status;
  const int32_t singleCode = w.jointType[2];
  // The marks are built once as a pattern. Each view turns and moves its own copy, and the pattern
  // is freed after the loop.
  Index* marks = nullptr;
  status = CreateSymbolMarks(size, 0.0, singleCode, kLineClass, layer, kEndMarkStyle, 0, &marks);
  if (status != 0) return status;
  if (singleCode == 1) SetChainPenGroup((w.jointType[1] + 1) * 100, marks);

  const Point3d at = PointFromArray(point.p);
  int flags[kFigureViewCount] = {};
  SelectViewFlags(singleCode, flags);
  Index* o = nullptr;
  for (int v = 0; v < kFigureViewCount; ++v) {
    if (flags[v] != 1) continue;
    Matrix4d matrix;
    int32_t modeNo = 0;
    // A view without an axis rotation or a mode number is left out; the others are still drawn.
    if (ComputeJointAxisRotation(v, w.ports, &matrix) != 0) continue;
    if (GetViewModeNumber(v, w.jointType[0], singleCode, &modeNo) != 0) continue;
    Index* copy = nullptr;
    int s = CopyEntityChain(marks, &copy);
    for (Index* e = copy; s == 0 && e != nullptr; e = e->next) {
      TransformEntity(e, 1, &matrix);
      AddOffsetToEntity(e, 1, &at);
      s = SetEntityMode(e, 1, modeNo);
    }
    // A copy that failed part way is discarded as a whole, so no view shows an incomplete mark.
    if (s != 0) {
      FreeEntityChain(copy);
      continue;
    }
    Append(&o, copy);
  }
  FreeEntityChain(marks);
  // No drawable view counts as success: the caller gets status 0 with a null chain, and the
  // record's figure id stays unchanged.
  if (o == nullptr) return 0;
  // The copies of all views are numbered as one chain, ahead of the group links and before the
  // first entity's id is stored in the record.
  status = AssignEntityNumbers(o);
  if (status == 0) status = SetGroupLinks(o);
  if (status == 0) status = GetEntityId(o, &record->figureEntityId);
  if (status != 0) {
    FreeEntityChain(o);
    return status;
  }
  *out = o;
  return 0;
}
