/*
 * Builds a pipe run as a row of pieces cut by a pipe size table, each with an end part, a pipe
 * body, outlines in the plane views and a label. BuildTablePipeRun makes the centre line, then
 * LayTablePipePieces reads the table, settles the direction, divides the run and builds piece
 * after piece. The route's `bziidx` collects the centre line's id first and the piece ids after
 * it, so the call order matters. Results grow in local chains and reach the caller's chain only on
 * success. A failure while laying pieces does not fail the run, which then keeps just its centre
 * line.
 */
#include "solids/routes/table_pipe_run.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "entitygeom/offset_rotate.h"
#include "geometry/point_ops.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_directions.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/size_tables.h"
#include "parts/user_part_library.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/finish_chain.h"
#include "solids/routes/duct_piece.h"
#include "solids/routes/pipe_run.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using namespace pointops;

// Lengths in drawing units at or below this count as no extent, both for a piece seen in a view
// and for the plan distance of the two fittings.
constexpr double kTol = 0.1;

Point3d FromArray(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }

// The part of the library under the table's part number, as entities of
// the drawing; null when it cannot be made.
Index* MakeEndPart(int32_t tablePart, const char* partName, int variant, int32_t layer, int32_t modeNo) {
  std::string key = partName != nullptr ? partName : "";
  Index* part = nullptr;
  // A missing part is no error for the callers: they draw the piece without it.
  if (CreatePartByHead(tablePart, &key, variant, &part) != 0 || part == nullptr) {
    FreeEntityChain(part);
    return nullptr;
  }
  Index* chain = nullptr;
  if (CopyAs3DPart(variant, part, layer, modeNo, &chain) != 0) chain = nullptr;
  // The library part is only a template and is freed whether or not the copy worked; the copied
  // chain belongs to the caller.
  FreeEntityChain(part);
  return chain;
}

// The integer of the `jsize` of the port line named by id: 0 without id or
// line; the status of the read when the line has no `jsize`.
int PortJsizeCode(uint64_t id, Index* solids, int32_t* code) {
  *code = 0;
  // A port without an id or line yields code 0 and success, so an open end does not stop the
  // direction search.
  if (id == 0) return 0;
  Index* line = FindPortLine(solids, id);
  if (line == nullptr) return 0;
  JsizeRecord size{};
  const int status = GetSubrecord(line, kKindJsize, 1, &size);
  if (status != 0) return status;
  *code = size.jtype;
  return 0;
}

}  // namespace

// The status returned after this message is absorbed by BuildTablePipeRun, so the message is the
// user's only sign that the run was not cut.
void ReportStandardLengthRefused() {
  MBarAddText("%s\n", JpEn("管サイズ表に定尺長さがないため、この配管は切断できません。",
                           "The pipe size table gives no standard length: the run is not cut into pieces."));
}

// Sets *flag to 1 when pieces start at their end nearer the run's second end, else 0. The ten
// pairs in `ktype` are searched for a negated port code. With the pair (-3, 7), code 3 at the
// second port gives 1 and code 3 at the first port gives 0; the pair (7, -3) gives the opposite.
// When neither code is found, the sign of the first entry decides.
int GetPieceDirectionFlag(Index* route, uint64_t portId1, uint64_t portId2, Index* solids, int* flag) {
  *flag = 0;
  int32_t b = 0, d = 0;
  int status = PortJsizeCode(portId1, solids, &b);
  if (status == 0) status = PortJsizeCode(portId2, solids, &d);
  KtypeRecord kt{};
  if (status == 0) status = GetSubrecord(route, kKindKtype, 1, &kt);
  if (status != 0) return status;
  // The pair that holds the negated code decides: which member it is tells
  // the direction (the second fitting's code counts first, the other way
  // round).
  auto decide = [&](int32_t code, int whenFirst) {
    for (int k = 0; k < 10; ++k) {
      if (kt.dat[2 * k] == -code) {
        *flag = whenFirst;
        return true;
      }
      if (kt.dat[2 * k + 1] == -code) {
        *flag = 1 - whenFirst;
        return true;
      }
    }
    return false;
  };
  // Code 0 must be skipped: its negation is 0 too and would match any zero entry of the table.
  if (d != 0 && decide(d, 1)) return 0;
  if (b != 0 && decide(b, 0)) return 0;
  *flag = kt.dat[0] < 0 ? 1 : 0;
  return 0;
}

int BuildTablePipeBody(const Point3d& start, const Point3d& end, double diameter, double endLength, int32_t tablePart,
                       const char* partName, int32_t layer, int32_t modeNo, Index** out) {
  const double t = GetDistance3D(start, end);
  // The end part takes up endLength of the piece, so a shorter piece has no room for it and is
  // refused.
  if (t < endLength) return kTablePipeShortPiece;
  Point3d u;
  NormalizeVector(Sub(start, end), &u);
  // The cylinder stops endLength short of the start, where the end part sits. For a piece of 4000
  // with an endLength of 100, m lies 3900 from the end.
  const Point3d m = Add(end, Scale(u, t - endLength));
  Index* part = MakeEndPart(tablePart, partName, 9, layer, modeNo);
  if (part != nullptr) {
    Matrix4d toAxis, fromAxis;
    AxisRotationMatrices(u, &toAxis, &fromAxis);
    // Turn first, move second: the part is still at the origin here, and after the move the
    // rotation would swing it away from the start point.
    ApplyMatrixToChain(part, fromAxis);
    if (MoveEntityChain(part, start, 0) != 0) {
      FreeEntityChain(part);
      part = nullptr;
    }
  }
  Index* body = nullptr;
  const int status = BuildPipeCylinder(end, m, diameter, layer, modeNo, &body);
  if (status != 0) {
    FreeEntityChain(part);
    return status;
  }
  LinkEntityChain(out, part);
  LinkEntityChain(out, body);
  return 0;
}

int BuildTablePipeLayer(int view, const Point3d& start, const Point3d& end, double diameter, int32_t tablePart,
                        const char* partName, int32_t layer, int32_t modeNo, Index** out) {
  int first = 0, second = 0, plane = 0;
  int status = PartAxisOrder(view, &first, &second, &plane);
  if (status != 0) return status;
  double projected = 0.0;
  status = PartEndDistance(start, end, plane, &projected);
  if (status != 0) return status;
  // A piece seen end-on draws nothing in this view and is no failure. The check also keeps the
  // divisions by `projected` below away from zero.
  if (projected <= kTol) return 0;

  double slope = 0.0;
  int kind = 0;
  // The direction class picks the variant of the end part; when it cannot be found, variant 0 is
  // used.
  if (AxisInclinationAngle(start, end, plane, &slope) != 0 || ClassifyAxisDirection(slope, view, &kind) != 0) kind = 0;
  Point3d outlineStart = start, outlineEnd = end;
  Index* part = MakeEndPart(tablePart, partName, kind, layer, modeNo);
  if (part != nullptr) {
    if (kind == 5 || kind == 7) {
      for (Index* e = part; e != nullptr; e = e->next) RotateEntity(e, 1, (kind == 5 ? -kPi : kPi) / 2.0);
    }
    // Entities that carry a size mark where the end part ends along its y
    // axis; the outline starts (or ends) there.
    for (Index* e = part; e != nullptr; e = e->next) {
      PLine line{};
      if (CountSubrecords(e, kKindSize) == 0 || GetSubrecord(e, kKindPline, 1, &line) != 0) continue;
      const double y1 = line.s[1], y2 = line.e[1];
      if (y1 > y2)
        outlineStart = Add(start, Scale(Sub(end, start), (y1 - y2) / projected));
      else
        outlineEnd = Add(end, Scale(Sub(start, end), (y2 - y1) / projected));
    }
    Matrix4d turn;
    double angle = 0.0;
    status = PartRotationMatrixAlt(view, &turn);
    if (status == 0) {
      ApplyMatrixToChain(part, turn);
      status = GetPlaneAngle(end, start, plane, &angle);
    }
    if (status == 0) {
      // The part lies along its y axis, hence the 90 degrees. An angle of 30 becomes -60: in plane
      // 1 it ends as 300, in planes 0 and 2 the sign is turned and it ends as 60. std::fmod keeps
      // the sign, so negative results need the extra 360.
      angle -= 90.0;
      if (plane == 0 || plane == 2) angle = -angle;
      angle = std::fmod(angle, 360.0);
      if (angle < 0.0) angle += 360.0;
      const double ax = plane == 0 ? angle : 0.0;
      const double ay = plane == 1 ? angle : 0.0;
      const double az = plane == 2 ? angle : 0.0;
      status = RotateEntityChain(part, 0, ax, ay, az);
    }
    if (status == 0) status = MoveEntityChain(part, start, 0);
    if (status != 0) {
      // The part is left out; the outline keeps the piece's ends.
      FreeEntityChain(part);
      part = nullptr;
      outlineStart = start;
      outlineEnd = end;
    }
  }
  Index* made = nullptr;
  // This overwrites the status of the end part, so a part that could not be placed does not fail
  // the piece.
  status = BuildPipeOutlineLines(view, outlineEnd, outlineStart, diameter, layer, modeNo, &made);
  if (status == 0) status = BuildPipeBand(view, outlineEnd, outlineStart, diameter, layer, modeNo, &made);
  if (status != 0) {
    FreeEntityChain(made);
    FreeEntityChain(part);
    return status;
  }
  LinkEntityChain(out, part);
  LinkEntityChain(out, made);
  return 0;
}

int BuildTablePipePiece(const Point3d& start, const Point3d& end, double diameter, double endLength, int32_t tablePart,
                        const char* partName, int32_t layer, Index** out) {
  int views[kFigureViewCount];
  ReadJointcalFlags(views);
  Index* made = nullptr;
  for (int view = 0; view < kFigureViewCount; ++view) {
    // Only views whose flag is exactly 1 are drawn. View 0 gets the solid body and the others get
    // flat outlines, so the refusal of short pieces applies only when view 0 is on.
    if (views[view] != 1) continue;
    int32_t modeNo = 0;
    GetViewModeNumber(view, 0, 0, &modeNo);
    const int status =
        view == 0 ? BuildTablePipeBody(start, end, diameter, endLength, tablePart, partName, layer, modeNo, &made)
                  : BuildTablePipeLayer(view, start, end, diameter, tablePart, partName, layer, modeNo, &made);
    if (status != 0) {
      FreeEntityChain(made);
      return status;
    }
  }
  LinkEntityChain(out, made);
  return 0;
}

// Adds a line from labelStart to pieceStart that carries the size record, and a part head with the
// text at pieceStart. Nothing is linked to *out until both are complete.
int BuildPieceLabel(const Point3d& labelStart, const Point3d& pieceStart, int32_t tablePart, int32_t layer,
                    int32_t modeNo, const JsizeRecord& size, const char* text, Index** out) {
  Index* line = nullptr;
  int status = CreateEntity(kClassLine, layer, 1, modeNo, &line);
  PLine pl{};
  pl.atr = 255;
  pl.s[0] = labelStart.x, pl.s[1] = labelStart.y, pl.s[2] = labelStart.z;
  pl.e[0] = pieceStart.x, pl.e[1] = pieceStart.y, pl.e[2] = pieceStart.z;
  if (status == 0) status = AddSubrecords(line, kKindPline, {&pl});
  if (status == 0) status = AddSubrecords(line, kKindJsize, {&size});
  Index* label = nullptr;
  if (status == 0) status = CreatePartHeadText(pieceStart, tablePart, text, layer, modeNo, &label);
  // The point is read back before it is replaced, so that only its `atr` changes and the position
  // set by the text call stays.
  PPoint point{};
  if (status == 0) status = GetSubrecord(label, kKindPpoint, 1, &point);
  point.atr = 8;
  if (status == 0) status = ReplaceSubrecord(label, kKindPpoint, 1, &point);
  const double minusOne = -1.0;
  if (status == 0) status = AddSubrecords(label, kKindReal, {&minusOne});
  if (status != 0) {
    FreeEntityChain(line);
    FreeEntityChain(label);
    return status;
  }
  LinkEntityChain(out, line);
  // Linked last, the label comes to stand at the front of the piece's group, and its id is the one
  // the route records for the piece.
  LinkEntityChain(out, label);
  return 0;
}

// Adds an id to the route's `bziidx` for each finished piece. On failure the pieces are freed but
// those ids stay on the route, so the caller has to rebuild the list.
int LayTablePipePieces(Index* route, Index* fittings, Index* solids, const char* tableName, Index** out) {
  int32_t modeNo = 0;
  GetViewModeNumber(0, 0, 0, &modeNo);
  int32_t layer = 1;
  Index *fitting1 = nullptr, *fitting2 = nullptr;
  KsizehiRecord sizes{};
  BidxRecord bidx{};
  int status = GetEntityLayer(route, &layer);
  if (status == 0) status = GetRouteFittings(route, fittings, &fitting1, &fitting2);
  PPoint a{}, b{};
  if (status == 0) status = GetSubrecord(fitting1, kKindPpoint, 1, &a);
  if (status == 0) status = GetSubrecord(fitting2, kKindPpoint, 1, &b);
  if (status == 0) status = GetSubrecord(route, kKindKsizehi, 1, &sizes);
  if (status == 0) status = GetSubrecord(route, kKindBidx, 1, &bidx);
  if (status != 0) return status;
  const Point3d p = FromArray(a.p), q = FromArray(b.p);

  int tablePart = 0, rowValue = 0;
  std::string prefix, labelName;
  double lengths[10] = {}, tail[5] = {};
  // The last argument tells the table reader whether the two fittings coincide in plan, as on a
  // vertical run.
  status = ReadPipeSizeTable(tableName, sizes.ksize[0], &tablePart, &prefix, &labelName, lengths, &rowValue, tail,
                             Distance2D(p, q) < kTol ? 2 : 1);
  if (status != 0) return status;
  uint64_t ids1[kFigureViewCount], ids2[kFigureViewCount];
  FindPortEntityIds(fitting1, route, ids1);
  FindPortEntityIds(fitting2, route, ids2);
  Point3d end1, end2;
  status = GetPipeRunEnds(0, 0, ids1, ids2, p, q, &end1, &end2, solids);
  if (status != 0) return status;
  int flag = 0;
  status = GetPieceDirectionFlag(route, ids1[0], ids2[0], solids, &flag);
  if (status != 0) return status;
  // Swapping the ends makes the laying begin at the other end, which moves the rest piece.
  // Toggling the flag along with it keeps every piece pointing the same way in space.
  if ((bidx.ino[0] & 1) != 0) {
    std::swap(end1, end2);
    flag ^= 1;
  }

  const double endLength = tail[2];
  const double addition = tail[3];
  PitchGroup groups[kPitchGroupCount] = {};
  // The table's lengths[0] is not used as a pitch; groups 0 to 7 take lengths[1] to lengths[8].
  // The counts start at zero and are filled by DivideByPitch.
  for (int k = 0; k < 8; ++k) groups[k].length = lengths[k + 1];
  groups[kPitchGroupRest].length = endLength;
  if (groups[kPitchGroupStandard].length <= 0.0) {
    // Without a standard length the division would lay nothing but the
    // rest; a run of pieces needs a pitch.
    ReportStandardLengthRefused();
    return kTablePipeNoStandardLength;
  }
  DivideByPitch(end1, end2, groups);
  char partName[300];
  // The part name is the prefix followed by the size without trailing zeros: prefix "P" and size
  // 100.0 give "P100".
  std::snprintf(partName, sizeof partName, "%s%g", prefix.c_str(), sizes.ksize[0]);
  Point3d s{1.0, 0.0, 0.0};
  NormalizeVector(Sub(end1, end2), &s);
  const JsizeRecord pieceSize{sizes.ksize[0], sizes.ksize[1], endLength, addition, static_cast<int32_t>(tail[4]), {}};

  Index* result = nullptr;
  Point3d cursor = end2;
  bool laid = false;
  for (int k = 0; k < kPitchGroupCount && status == 0; ++k) {
    const double length = groups[k].length;
    // Skipping empty groups also protects the division by `length` for the label line.
    if (length == 0.0) continue;
    char text[600];
    std::snprintf(text, sizeof text, "%s%lg x %gL", labelName.c_str(), sizes.ksize[0], length + addition);
    for (int n = 0; n < static_cast<int>(groups[k].count) && status == 0; ++n) {
      // Pieces are laid from end2 towards end1. The cursor always moves on by one length; the flag
      // only decides which end of the piece counts as its start.
      const Point3d far = Add(cursor, Scale(s, length));
      const Point3d start = flag == 1 ? cursor : far;
      const Point3d end = flag == 1 ? far : cursor;
      Index* group = nullptr;
      status = BuildTablePipePiece(start, end, sizes.ksize[1], endLength, tablePart, partName, layer, &group);
      if (status == 0) {
        // The label line covers the endLength next to the piece's start: with 100 on a piece of
        // 4000 it reaches 0.025 of the way to the end.
        const Point3d labelStart = Add(start, Scale(Sub(end, start), endLength / length));
        status = BuildPieceLabel(labelStart, start, tablePart, layer, modeNo, pieceSize, text, &group);
      }
      EntityId id = 0;
      // Numbers must be assigned before the id can be read and stored on the route. The label
      // guarantees that the group has an entity even when no view is switched on.
      if (status == 0) status = AssignEntityNumbers(group);
      if (status == 0) status = SetGroupLinks(group);
      if (status == 0) status = GetEntityId(group, &id);
      if (status == 0) status = AddSubrecords(route, kKindBziidx, {&id});
      if (status != 0) {
        FreeEntityChain(group);
        break;
      }
      LinkEntityChain(&result, group);
      cursor = far;
      laid = true;
    }
  }
  if (status == 0 && CountSubrecords(fitting1, kKindEkan) == 0 && CountSubrecords(fitting1, kKindJoint) == 0) {
    // The open end of the run: at the far end of the last piece, or at
    // end 1 when none was laid.
    Matrix4d toAxis, fromAxis;
    AxisRotationMatrices(s, &toAxis, &fromAxis);
    Point3d width;
    TransformPoint(Point3d{1.0, 0.0, 0.0}, fromAxis, &width);
    Index* cap = nullptr;
    status = BuildDuctOpenEnd(route, laid ? cursor : end1, width, s, sizes.ksize[1], sizes.ksize[1], &cap);
    if (status == 0) LinkEntityChain(&result, cap);
  }
  if (status != 0) {
    FreeEntityChain(result);
    return status;
  }
  LinkEntityChain(out, result);
  return 0;
}

int32_t BuildTablePipeRun(Index* route, Index* fittings, Index** solids, const char* tableName) {
  // Ids of an earlier build must go first, or they would stand in front of the new centre line's
  // id.
  DeleteSubrecordsOfKind(route, kKindBziidx);
  Index* chain = nullptr;
  EntityId lineId = 0;
  int status = BuildRouteCentreLine(route, fittings, *solids, &chain);
  if (status == 0) status = AssignEntityNumbers(chain);
  if (status == 0) status = GetEntityId(chain, &lineId);
  // Stored before any piece is laid, so the centre line's id is the first entry.
  if (status == 0) status = AddSubrecords(route, kKindBziidx, {&lineId});
  if (status == 0) {
    Index* pieces = nullptr;
    if (LayTablePipePieces(route, fittings, *solids, tableName, &pieces) == 0) {
      // The centre line leads the route's chain.
      LinkEntityChain(&pieces, chain);
      chain = pieces;
    } else {
      // Only the centre line stays named on the route.
      status = DeleteSubrecordsOfKind(route, kKindBziidx);
      if (status == 0) status = AddSubrecords(route, kKindBziidx, {&lineId});
    }
  }
  if (status == 0) status = ReclassifyChainEntities(chain, kClassPipe);
  if (status == 0) status = ApplyInsulation(route, chain);
  if (status == 0) status = SetRouteLineTag(route, kRouteLineHidden);
  if (status != 0) {
    // The solid chain has not been touched yet, so undoing the run means freeing the local chain,
    // emptying the id list and showing the route's own line again.
    FreeEntityChain(chain);
    DeleteSubrecordsOfKind(route, kKindBziidx);
    SetRouteLineTag(route, kRouteLineShown);
    return status;
  }
  LinkEntityChain(solids, chain);
  return 0;
}
