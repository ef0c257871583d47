/*
 * Builds the drawn figure of a pipe joint and ties it to the joint entity. BuildPipeJoint drives
 * the work on one JointWorkRecord: it reads the joint's subrecords, collects the ports, settles
 * branch kind, file word and sizes, and then has the figure built. These steps must keep their
 * order, because each one reads record fields that earlier ones filled. BuildJointFigure picks a
 * builder from the file word, and FinishJointFigure insulates, strips and links the resulting
 * chain. A nonzero status stops the sequence, and the joint is then marked as unbuilt.
 */
#include "solids/joints/pipe_joint.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "geometry/point_ops.h"
#include "geometry/segments.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/bend_radii.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/material_classes.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/finish_chain.h"
#include "solids/joints/bend_bodies.h"
#include "solids/joints/joint_record.h"
#include "solids/joints/joint_tables.h"
#include "solids/joints/single_line_joint.h"
#include "solids/joints/symbol_figure.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using namespace pointops;

// Serves both as the distance within which two points count as one and as the shortest usable port
// length, so changing it moves both limits together.
constexpr double kJointTolerance = 0.1;
constexpr int32_t kClassPointMark = 50;
constexpr int32_t kPartDoubleLineReference = 25;  // part whose ports fix its reference point
constexpr uint8_t kPortLineFlags = 255;
constexpr uint8_t kProcessingPointFlags = 4;
// Bit of jointFlags that strips the figure whatever the define symbol "Tansendel" says.
constexpr int32_t kFlagStripFigure = 4;
constexpr int kOpenSidesMaterialBit = 8;
// Joint numbers of entities where no joint is built.
constexpr int32_t kNoJointHere1 = -5;
constexpr int32_t kNoJointHere2 = -6;
// Sub-kinds of joints between two flexible ducts or two lead pipes, which
// keep their zflag mark.
constexpr uint16_t kSubKindAllFlexible = 69;
constexpr uint16_t kSubKindAllLead = 70;
// Refrigerant separator lengths of "ReibaiNagasa".
constexpr double kSeparatorLengthMissing = 300.0;
constexpr double kSeparatorLengthNotPositive = 600.0;
constexpr double kSeparatorLengthMax = 10000.0;

// The file word as written, without anything after its terminator.
std::string_view Word(const char word[11]) { return std::string_view(word, strnlen(word, 11)); }

// The point `distance` from `from` towards `to` (which lie `length` apart).
Point3d Towards(const Point3d& from, const Point3d& to, double length, double distance) {
  // Linear interpolation: with length 200 and distance 50, t is 0.25 and the point lies a quarter
  // of the way along. The length must not be zero, and a distance beyond it gives a point past
  // `to`.
  const double t = distance / length;
  return Point3d{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

bool Coincide(const double a[3], const double b[3]) {
  return PointsDiffer3D(PointFromArray(a), PointFromArray(b), kJointTolerance) == 0;
}

// Where the centre lines of ports a and b meet: a's joint end when it lies
// on b's joint end, else their closest point. The kernel's status when a
// line has no length.
int MeetingPoint(const JointPort& a, const JointPort& b, Point3d* point) {
  // Port 0 has its joint end in end1 and the other ports have theirs in end2, so `a` must be port
  // 0 and `b` one of the others.
  if (Coincide(a.end1, b.end2)) {
    *point = PointFromArray(a.end1);
    return 0;
  }
  // Lines that miss each other still meet at their closest point.
  const int st = SegmentSegmentClosest(PointFromArray(a.end1), PointFromArray(a.end2), PointFromArray(b.end1),
                                       PointFromArray(b.end2), point);
  // Only negative results count as failure; a positive one still leaves a usable point and is
  // turned into 0 for callers that test for nonzero.
  return st < 0 ? st : 0;
}

// Walks the chain for the entity with this id and gives null when there is none. Entities whose id
// cannot be read are passed over.
Index* FindInChain(Index* chain, EntityId id) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    EntityId own = 0;
    if (GetEntityId(e, &own) == 0 && own == id) return e;
  }
  return nullptr;
}

// One port line: a line from the node end to the inner point carrying the
// port's sizes.
int MakePortLine(const JointPort& port, const Point3d& node, const Point3d& inner, int32_t layer, int32_t modeNo,
                 Index** out) {
  Index* line = nullptr;
  if (const DbStatus st = CreateEntity(kClassLine, layer, 1, modeNo, &line); st != 0) return st;
  PLine pline{};
  pline.atr = kPortLineFlags;
  PointToArray(node, pline.s);
  PointToArray(inner, pline.e);
  JsizeRecord jsize{};
  jsize.size1 = port.lineSize1;
  jsize.size2 = port.lineSize2;
  jsize.jlong = port.lineValue3;
  jsize.nlong = port.lineValue4;
  jsize.jtype = port.lineCode;
  DbStatus st = AddSubrecords(line, kKindPline, {&pline});
  if (st == 0) st = AddSubrecords(line, kKindJsize, {&jsize});
  if (st == 0) st = AssignEntityNumbers(line);
  // A half-filled line never reaches the caller: if a subrecord or the numbering fails, the entity
  // is freed here and *out is left as it was.
  if (st != 0) {
    FreeEntity(line);
    return st;
  }
  *out = line;
  return 0;
}

int MakeProcessingPoint(const Point3d& at, int32_t layer, int32_t modeNo, Index** out) {
  Index* mark = nullptr;
  if (const DbStatus st = CreateEntity(kClassPointMark, layer, 1, modeNo, &mark); st != 0) return st;
  PPoint ppoint{};
  ppoint.atr = kProcessingPointFlags;
  PointToArray(at, ppoint.p);
  DbStatus st = AddSubrecords(mark, kKindPpoint, {&ppoint});
  if (st == 0) st = AssignEntityNumbers(mark);
  if (st != 0) {
    FreeEntity(mark);
    return st;
  }
  *out = mark;
  return 0;
}

// The figure builder of the file word and its own finishing step. On
// failure *out is empty.
int RunFigureBuilder(JointFigureKind kind, Index* joint, JointWorkRecord* record, Index** out) {
  int st = 0;
  switch (kind) {
    case JointFigureKind::kNone:
      // Leaves before any builder has run, so there is no chain to free.
      return kJointNoFigure;
    case JointFigureKind::kSingleLine:
      st = BuildSingleLineJointFigure(joint, record, out);
      if (st == 0) st = ReclassifyChainEntities(*out, kClassPipe);
      break;
    case JointFigureKind::kDoubleLineBend:
      st = BuildDoubleLineBend(joint, record, out);
      // The hatch follows the material of port 0, the main route, and is applied only to a bend
      // that was built. A failing hatch discards the bend as well, through the common exit below.
      if (st == 0) st = ApplySleeveHatch(record->ports[0].routeType[jktype_field::kMaterial], *out);
      break;
    case JointFigureKind::kRefrigerantSeparator:
      // A separator that cannot be built leaves no figure; the joint then
      // has no representative, which the caller reports.
      if (BuildRefrigerantSeparator(joint, record, out) != 0 && *out != nullptr) FreeChainAt(out);
      return 0;
    case JointFigureKind::kEndCap:
      st = BuildJointEndCap(joint, record, out);
      break;
    case JointFigureKind::kSymbolSingleLine:
      st = BuildJointSymbolFigure(joint, record, out);
      if (st == 0) st = ReclassifyChainEntities(*out, kClassPipe);
      break;
    case JointFigureKind::kSymbol:
      st = BuildJointSymbolFigure(joint, record, out);
      break;
  }
  // A builder may fail after linking some entities, and the finishing steps can fail on a complete
  // chain; both cases are released here so that *out comes back empty.
  if (st != 0) FreeChainAt(out);
  return st;
}

}  // namespace

// "bendo" and "reibai" share one builder in single-line drawing and part ways only in double-line
// drawing. "tanbu" gives an end cap in both. Words not named here are symbol names, so a new
// special word must be tested before the last line.
JointFigureKind SelectJointFigureKind(const char fileWord[11], bool single) {
  const std::string_view word = Word(fileWord);
  if (word.empty() || word == "non") return JointFigureKind::kNone;
  if (word == "bendo" || word == "reibai") {
    if (single) return JointFigureKind::kSingleLine;
    return word == "bendo" ? JointFigureKind::kDoubleLineBend : JointFigureKind::kRefrigerantSeparator;
  }
  if (word == "tanbu") return JointFigureKind::kEndCap;
  return single ? JointFigureKind::kSymbolSingleLine : JointFigureKind::kSymbol;
}

// Gives 1 when the figure must be stripped: single-line drawing, "Tansendel" set to 1, and no
// replacement for the symbol in the table. When a replacement exists, *symbolNumber is changed and
// the result is 0, so the replacement symbol is drawn instead.
int JointFigureStripFlag(bool single, int32_t* symbolNumber) {
  if (!single) return 0;
  double strip = 0.0;
  if (GetDefineSymbol("Tansendel", &strip) != 0 || strip != 1.0) return 0;
  return MapSingleLineSymbol(symbolNumber);
}

// Writes the joint's id into the part heads, pipes and ducts of the chain and picks one entity to
// stand for the joint in figureEntityId. The order of preference is the first pipe or duct, then
// the last part head, then the last port line.
int TieJointFigure(const Index* joint, Index* chain, bool endCap, JointWorkRecord* record) {
  EntityId jointId = 0;
  if (const DbStatus st = GetEntityId(joint, &jointId); st != 0) return st;

  EntityId firstBody = 0;
  EntityId lastHead = 0;
  Index* lastPortLine = nullptr;
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t classNo = 0;
    if (GetEntityClass(e, &classNo) != 0) continue;
    if (classNo == kClassPartHead || classNo == kClassPipe || classNo == kClassDuct) {
      if (const DbStatus st = SetSubrecords(e, kKindIno, {&jointId}); st != 0) return st;
      EntityId id = 0;
      GetEntityId(e, &id);
      if (classNo == kClassPartHead) {
        lastHead = id;
      } else if (firstBody == 0) {
        firstBody = id;
      }
    } else if (classNo == kClassLine && CountSubrecords(e, kKindJsize) > 0) {
      lastPortLine = e;
    }
  }

  // A pipe end is drawn by its end marks alone, none of which is a body, a
  // label or a port line; the mark the end cap chose stands for the joint,
  // so that a pipe end is kept as a joint like any other.
  if (endCap && record->figureEntityId != 0) {
    // The cap's own choice in figureEntityId is kept only while that mark is still in the chain.
    // Otherwise the general order of preference below decides.
    if (Index* mark = FindInChain(chain, record->figureEntityId); mark != nullptr) {
      return SetSubrecords(mark, kKindIno, {&jointId});
    }
  }

  EntityId representative = firstBody != 0 ? firstBody : lastHead;
  if (representative == 0 && lastPortLine != nullptr) {
    // Port lines get the joint's id only in this fallback, and then just the one that becomes the
    // representative.
    if (const DbStatus st = SetSubrecords(lastPortLine, kKindIno, {&jointId}); st != 0) return st;
    GetEntityId(lastPortLine, &representative);
  }
  if (representative == 0) return kJointNoRepresentative;
  record->figureEntityId = representative;
  return 0;
}

void SetDefaultJointBendRadius(JointWorkRecord* record) {
  const std::string_view word = Word(record->fileWord);
  // A radius that is already positive wins, and words other than the bend and separator words need
  // no radius.
  if (record->bendRadius > 0.0 || (word != "bendo" && word != "reibai")) return;
  const JointPort& main = record->ports[0];
  if (!IsKanzai_Haikan_Reibaikan(main.routeType[jktype_field::kMaterial], 0)) {
    record->bendRadius = GetDuctBendRadius(main.size1);
    return;
  }
  record->bendRadius = GetRefrigerantPipeBendRadius(main.size1 + main.size2);
  int select = 0;
  // The separator length is set only for "reibai" with a nonzero "ReibaiSelectFlag"; otherwise
  // sizeName stays as it was.
  if (word != "reibai" || GetIniInt("ReibaiSelectFlag", select) == 0 || select == 0) return;
  double length = 0.0;
  if (GetIniDouble("ReibaiNagasa", length) == 0) {
    length = kSeparatorLengthMissing;
  } else if (length <= 0.0) {
    length = kSeparatorLengthNotPositive;
  } else if (length > kSeparatorLengthMax) {
    length = kSeparatorLengthMax;
  }
  // The length travels as text in sizeName. A setting of 12000 is cut to 10000 and written as
  // "10000", -5 becomes "600", and a missing setting gives "300".
  std::snprintf(record->sizeName, sizeof(record->sizeName), "%g", length);
}

void DropJointSubrecords(Index* joint) {
  DeleteSubrecordsOfKind(joint, kKindJoint);
  DeleteSubrecordsOfKind(joint, kKindKsizehi);
  // Deletes from the highest number down so that the numbers still to be deleted stay valid. With
  // three points, 3 and then 2 go, and point 1, which ComputeJointReferencePoint reads, remains.
  for (int32_t n = CountSubrecords(joint, kKindPpoint); n > 1; --n) DeleteSubrecord(joint, kKindPpoint, n);
}

void MarkUnbuiltJoint(Index* joint, Index* routes) {
  // A variant of 0 means there is nothing to stamp, so the entity keeps its present sub-kind.
  const uint16_t kind = GetNodeVariantByRoutes(joint, routes);
  if (kind != 0) SetEntitySubKind(kind, joint);
  if ((kind == kSubKindAllFlexible || kind == kSubKindAllLead) && HasTwoConnections(joint)) return;
  ClearSubrec11Field(joint);
}

int BuildPipeJoint(Index* joint, Index** routes, Index** out) {
  *out = nullptr;
  JointWorkRecord record{};
  PruneJointPartLinks(joint);
  int status = ReadJointSubrecords(joint, &record);
  // Once the record is read, a joint that fails is no longer a joint.
  bool abandon = false;
  // These joint numbers are a normal outcome, not an error: the call returns 0 with *out empty and
  // the joint's subrecords kept. If reading failed, the status is passed on and the joint is
  // marked as unbuilt.
  if (record.jointNumber == kNoJointHere1 || record.jointNumber == kNoJointHere2) {
    if (status == 0) return 0;
  } else if (status == 0) {
    abandon = true;
    status = CollectJointPorts(joint, routes, &record);
    if (status == 0) status = DetermineJointBranchKind(&record);
    if (status == 0) status = PrepareJointPortGeometry(joint, &record);
    // Both ways to the file word depend on the branch kind found above: a positive joint number
    // names a row in that kind's table, while other numbers let the type-change list decide.
    if (status == 0) {
      if (record.jointNumber >= 1) {
        // A joint chosen from the table keeps its stored bend radius.
        status = LookupUbenRow(record.branchKind, record.jointNumber, record.fileWord, &record.jointPartNumber);
      } else {
        status = SelectJointFileWord(&record);
        if (status == 0) SetDefaultJointBendRadius(&record);
      }
    }
    if (status == 0) {
      double lsun = 0.0;
      // A joint without this subrecord gets a scale of 0. The value must be set before
      // ReadJointSizes, which receives the same record.
      record.lsunScale = GetSubrecord(joint, kKindLsun, 1, &lsun) == 0 ? lsun : 0.0;
      status = ReadJointSizes(&record);
    }
    // Open sides are worked out only for single-line joints and for materials with the open-sides
    // bit; other joints skip the step and keep status 0.
    if (status == 0 && (record.jointType[jktype_field::kSingleLineCode] == 1 ||
                        (CheckMaterial(record.jointType[jktype_field::kMaterial], 3) & kOpenSidesMaterialBit) != 0)) {
      status = ComputeJointOpenSides(joint, *routes, &record);
    }
    if (status == 0) status = BuildJointFigure(joint, &record, out);
    if (status == 0) {
      // The connection mark needs the finished chain, so it is set only after the build has
      // succeeded and before the record is stored.
      SetConnectionMark(joint, record, *out);
      ClearSubrec11Field(joint);
      const JointWorkRecord stored = record;
      status = StoreJointSubrecords(joint, stored);
      // The entity kind of the joint is stamped on the chain by the caller.
      if (status == 0) return 0;
      // The chain goes back as built; the caller links it only on success.
      abandon = false;
    }
  }
  if (abandon) {
    // Reached when a step between collecting the ports and building the figure fails. A failure
    // while reading the record leaves the subrecords alone.
    DropJointSubrecords(joint);
    FreeChainAt(out);
  }
  MarkUnbuiltJoint(joint, *routes);
  return status;
}

int BuildJointFigure(Index* joint, JointWorkRecord* record, Index** out) {
  *out = nullptr;
  const std::string_view word = Word(record->fileWord);
  if (word.empty() || word == "non") return kJointNoFigure;
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(joint, kKindJktype, 1, &jktype); st != 0) return st;
  const bool single = IsTansen(jktype.dat[jktype_field::kSingleLineCode]);
  // Must run before the builder, because it may replace record->symbolNumber and the builder is
  // handed the same record.
  const int strip = JointFigureStripFlag(single, &record->symbolNumber);

  const JointFigureKind kind = SelectJointFigureKind(record->fileWord, single);
  if (const int st = RunFigureBuilder(kind, joint, record, out); st != 0) return st;
  return FinishJointFigure(joint, record, kind == JointFigureKind::kEndCap, strip, out);
}

int FinishJointFigure(Index* joint, JointWorkRecord* record, bool endCap, int strip, Index** chain) {
  int status = ApplyInsulation(joint, *chain);
  // Stripping comes before tying because it frees entities; tied first, figureEntityId could name
  // one that no longer exists.
  if (status == 0 && ((record->jointFlags & kFlagStripFigure) != 0 || strip == 1)) StripSingleLineFigure(chain);
  if (status == 0) status = TieJointFigure(joint, *chain, endCap, record);
  if (status != 0) FreeChainAt(chain);
  return status;
}

int ComputeJointReferencePoint(const Index* joint, const JointWorkRecord& record, Point3d* point) {
  PPoint ppoint{};
  if (const DbStatus st = GetSubrecord(joint, kKindPpoint, 1, &ppoint); st != 0) return st;
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(joint, kKindJktype, 1, &jktype); st != 0) return st;
  // Only double-line joints of this part code take their reference point from the ports; the
  // others use their first stored point.
  if (jktype.dat[jktype_field::kPartCode] != kPartDoubleLineReference ||
      jktype.dat[jktype_field::kSingleLineCode] != 0) {
    *point = PointFromArray(ppoint.p);
    return 0;
  }

  const JointPort* ports = record.ports;
  int mask = 0;
  for (int i = 0; i < 4; ++i) {
    // Bit i stands for port i, so ports 0 and 2 give 1 + 4 = 5, ports 0, 1 and 2 give 7, and ports
    // 0, 2 and 3 give 13. Combinations not listed in the switch have no rule.
    if (ports[i].routeId != 0) mask |= 1 << i;
  }
  // The main route's joint end must lie on its straight continuation's.
  const bool checkStraight = mask == 7 || mask == 15;
  // Both branches must meet the main route at one point.
  const bool checkBranches = mask == 13 || mask == 15;
  switch (mask) {
    case 1:
      *point = PointFromArray(ports[0].end1);
      return 0;
    case 4:
      *point = PointFromArray(ports[2].end2);
      return 0;
    case 5:
    case 7:
    case 13:
    case 15:
      break;
    default:
      return kJointNoReferenceRule;
  }
  // Port 1 is only tested against port 0 and does not shift the result, which comes from ports 0
  // and 2.
  if (checkStraight && !Coincide(ports[0].end1, ports[1].end2)) return kJointPortsApart;
  Point3d meeting{};
  if (const int st = MeetingPoint(ports[0], ports[2], &meeting); st != 0) return st;
  if (checkBranches) {
    Point3d other{};
    if (const int st = MeetingPoint(ports[0], ports[3], &other); st != 0) return st;
    if (PointsDiffer3D(meeting, other, kJointTolerance) != 0) return kJointPortsApart;
  }
  *point = meeting;
  return 0;
}

// Looks for the first row whose first number equals *symbol and stores its second number: a row
// "12 40" turns 12 into 40. Without a match, or when the table cannot be opened, it returns 1 and
// leaves *symbol unchanged.
int MapSingleLineSymbol(int32_t* symbol) {
  TableFile table;
  if (!table.Open(kFolderSystemTables, "tandel.tb")) return 1;
  std::string line;
  while (table.ReadLine(line)) {
    int from = 0;
    int to = 0;
    // Rows that do not start with two integers are skipped, so blank or text lines do no harm.
    if (std::sscanf(line.c_str(), "%d%d", &from, &to) != 2) continue;
    if (from == *symbol) {
      *symbol = to;
      return 0;
    }
  }
  return 1;
}

// Reduces the chain to its port lines, shrunk to points, followed by its part heads. Everything
// else is freed, so pointers into the old chain must not be used afterwards.
int StripSingleLineFigure(Index** chain) {
  Index* heads = nullptr;
  Index* lines = nullptr;
  ExtractEntitiesByKind(kClassPartHead, chain, &heads);
  ExtractEntitiesByKind(kClassLine, chain, &lines);
  Index* kept = nullptr;
  for (Index* e = lines; e != nullptr;) {
    // The successor is saved first because relinking the entity into `kept` changes its next
    // pointer.
    Index* next = e->next;
    if (CountSubrecords(e, kKindJsize) > 0) {
      UnlinkEntity(&lines, e);
      // The port line stays where it is and keeps its sizes, without length.
      void* data = nullptr;
      if (GetSubrecordData(e, kKindPline, 1, &data) == 0) {
        auto* pline = static_cast<PLine*>(data);
        // Writes straight into the stored record, setting the end point equal to the start point,
        // which is the node end.
        std::memcpy(pline->e, pline->s, sizeof(pline->s));
      }
      LinkEntityChain(&kept, e);
    }
    e = next;
  }
  FreeChainAt(&lines);
  FreeChainAt(chain);
  LinkEntityChain(&kept, heads);
  *chain = kept;
  // The chain has lost members and changed order, so its group links are set anew.
  SetGroupLinks(*chain);
  return 0;
}

// Draws a line for each connected port from the joint's node outwards and notes its id under
// `view`. The port sizes must already be in the record, since lineLength and the line values fix
// the geometry.
int AddJointPortLines(JointWorkRecord* record, int view, int32_t layer, Index** out) {
  *out = nullptr;
  double processing = 0.0;
  GetDefineSymbol("Kakoupoint", &processing);
  const int32_t singleLineCode = record->jointType[jktype_field::kSingleLineCode];
  int32_t modeNo = 0;
  if (const int st = GetViewModeNumber(view, record->jointType[jktype_field::kPartCode], singleLineCode, &modeNo);
      st != 0) {
    return st;
  }
  const bool points = view == 0 && singleLineCode == 0 && processing == 1.0;

  EntityId before[4] = {};
  // Keeps the earlier ids so that a failure at a later port can put back those already
  // overwritten; they would otherwise name freed lines.
  for (int i = 0; i < 4; ++i) before[i] = record->ports[i].lineIds[view];
  Index* chain = nullptr;
  int status = 0;
  for (int i = 0; i < 4 && status == 0; ++i) {
    JointPort& port = record->ports[i];
    if (port.routeId == 0) continue;
    const Point3d node = PointFromArray(i == 0 ? port.end1 : port.end2);
    const Point3d farEnd = PointFromArray(i == 0 ? port.end2 : port.end1);
    const double length = Length(Sub(farEnd, node));
    // Also guards the division by length in Towards.
    if (length < kJointTolerance) {
      status = kJointPortLineTooShort;
      break;
    }
    Index* line = nullptr;
    status = MakePortLine(port, node, Towards(node, farEnd, length, port.lineLength), layer, modeNo, &line);
    if (status != 0) break;
    GetEntityId(line, &port.lineIds[view]);
    LinkEntityChain(&chain, line);

    // The processing point lies lineValue3 minus lineValue4 from the node: values of 80 and 20 put
    // it 60 along the port. When both are equal it would fall on the node, and no mark is made.
    const Point3d cut = Towards(node, farEnd, length, port.lineValue3 - port.lineValue4);
    if (points && Length(Sub(cut, node)) > kJointTolerance) {
      Index* mark = nullptr;
      status = MakeProcessingPoint(cut, layer, modeNo, &mark);
      if (status == 0) LinkEntityChain(&chain, mark);
    }
  }
  if (status != 0) {
    // The lines and marks made so far go together, so the caller gets either the complete set or
    // none.
    FreeEntityChain(chain);
    for (int i = 0; i < 4; ++i) record->ports[i].lineIds[view] = before[i];
    return status;
  }
  *out = chain;
  return 0;
}
