/*
 * Draws a route as a line with symbol marks, view by view, and hands the entities to the caller's
 * solid chain. BuildRun serves both the plain and the table entry point: it reads route and
 * fittings, makes the mark templates once, for a table run divides the length into pieces with
 * labels, and then places copies of the marks in each wanted view. FinishRun numbers the finished
 * chain and records it on the route, so it needs the complete result. A chain belongs to its
 * holder until LinkEntityChain passes it on; error paths free what was not passed on.
 * BuildFlexEndMark works apart from this path.
 */
#include "solids/routes/single_line_run.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "geometry/point_ops.h"
#include "geometry/segments.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/size_tables.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/finish_chain.h"
#include "solids/routes/pipe_run.h"
#include "solids/routes/table_pipe_run.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;

// Lengths and distances up to about this size count as zero, in space as well as in the plane of a
// view.
constexpr double kTol = 0.1;
// The style of the piece marks that a table run keeps its circles for
// longest (see ClearJointMarkCircles).
constexpr uint32_t kKeptCircleStyle = 769;

Point3d FromArray(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
double Coord(const Point3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
// The point at distance d from a towards b (a itself when they coincide).
Point3d Along(const Point3d& a, const Point3d& b, double d) {
  const double length = GetDistance3D(a, b);
  // Guards the division below. Otherwise d is measured from a and is not clamped: from x = 0 to
  // 100, d = 25 gives 25 and d = 150 gives a point beyond b.
  if (length == 0.0) return a;
  return Add(a, Scale(Sub(b, a), d / length));
}

double DefineOr(const char* name, double fallback) {
  // The caller gets the fallback unless GetDefineSymbol writes a value over it.
  double value = fallback;
  GetDefineSymbol(name, &value);
  return value;
}

// Stops at the first failure, with the entities before it already changed; an empty chain gives 0.
int SetChainMode(Index* chain, int32_t modeNo) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    const int status = SetEntityMode(e, 1, modeNo);
    if (status != 0) return status;
  }
  return 0;
}

// A copy of the chain moved by the vector, put in front of *out.
int PlaceCopy(Index* marks, const Point3d& at, int32_t modeNo, Index** out) {
  // The position is used as a move vector, so the marks must be drawn about the origin. On failure
  // the copy is freed and *out stays as it was.
  Index* copy = nullptr;
  int status = CopyEntityChain(marks, &copy);
  if (status == 0) status = SetChainMode(copy, modeNo);
  if (status == 0) status = MoveEntityChain(copy, at, 0);
  if (status != 0) {
    FreeEntityChain(copy);
    return status;
  }
  LinkEntityChain(out, copy);
  return 0;
}

int PutLine(const Point3d& a, const Point3d& b, int32_t style, int32_t layer, int32_t modeNo, Index** out) {
  Index* line = nullptr;
  const int status = CreateStyledLineEntity(a, b, layer, style, 1, modeNo, &line);
  if (status != 0) return status;
  LinkEntityChain(out, line);
  return 0;
}

void ReportBadPitch() {
  MBarAddText("%s\n", JpEn("単線表示の記号ピッチが 0.1 以下のため、この管路は作図しません。",
                           "The mark pitch of a single-line run is 0.1 or less: the run is not drawn."));
}

// The route's centre line (pline #1): 0, or the status of the read.
int CentreLine(const Index* route, Point3d* a, Point3d* b) {
  PLine line{};
  const int status = GetSubrecord(route, kKindPline, 1, &line);
  if (status != 0) return status;
  *a = FromArray(line.s);
  *b = FromArray(line.e);
  return 0;
}

Index* FindRoute(Index* routes, EntityId id) {
  // An entity in the given chain takes precedence over the stored one with the same id; null when
  // neither is found.
  Index* found = routes != nullptr ? FindEntityInChain(routes, id) : nullptr;
  if (found == nullptr && FindEntityByNumber(id, &found) != 0) found = nullptr;
  return found;
}

// The mark template of a part: the route mark, the end mark and the extra
// mark of a table run, each made once and copied into every view.
struct Templates {
  Index* routeMark = nullptr;
  Index* extraMark = nullptr;
  Index* endMark = nullptr;
  bool endMarkTurns = true;  // the rectangle of a duct end is not turned
  // Runs on each return of BuildRun, so a template linked into another chain must have its pointer
  // cleared here first, or it would be freed twice.
  ~Templates() {
    FreeEntityChain(routeMark);
    FreeEntityChain(extraMark);
    FreeEntityChain(endMark);
  }
};

// The rectangle of a duct seen end-on: sizes a (along the width line) and
// b, exchanged when the width line is longer than a; sides solid pen 1,
// diagonals solid pen 2.
int MakeRectEndMark(const Index* route, const KsizehiRecord& sizes, int32_t layer, Index** out) {
  double a = sizes.ksize[0];
  double b = sizes.ksize[1];
  PLine width{}, height{};
  // Directions used when the width or height line is absent or has no usable direction.
  Point3d u{1.0, 0.0, 0.0}, v{0.0, 1.0, 0.0};
  if (GetSubrecord(route, kKindPline, 3, &width) == 0) {
    const Point3d w0 = FromArray(width.s), w1 = FromArray(width.e);
    if (GetDistance3D(w0, w1) > a + kTol) std::swap(a, b);
    Point3d unit;
    if (NormalizeVector(Sub(w1, w0), &unit) == 0) u = unit;
  }
  if (GetSubrecord(route, kKindPline, 4, &height) == 0) {
    Point3d unit;
    if (NormalizeVector(Sub(FromArray(height.e), FromArray(height.s)), &unit) == 0) v = unit;
  }
  Point3d c[4];
  RectangleCorners(Point3d{0.0, 0.0, 0.0}, a, b, u, v, c);
  const int32_t side = MakeStyleCode(1, "solid");
  const int32_t diagonal = MakeStyleCode(2, "solid");
  // The modulo closes the outline: the last side runs from corner 3 back to corner 0.
  for (int k = 0; k < 4; ++k) {
    const int status = PutLine(c[k], c[(k + 1) % 4], side, layer, kSingleLineMarkModeNo, out);
    if (status != 0) return status;
  }
  int status = PutLine(c[0], c[2], diagonal, layer, kSingleLineMarkModeNo, out);
  if (status == 0) status = PutLine(c[1], c[3], diagonal, layer, kSingleLineMarkModeNo, out);
  return status;
}

// The end mark part "D<code + 1>70", else "D470". The status of the last
// look-up when neither exists.
int MakeEndMarkPart(int32_t secondCode, int32_t layer, int32_t modeNo, Index** out) {
  // A code of 2 tries part D370 first and then D470.
  const int32_t numbers[2] = {secondCode + 1, 4};
  int status = 0;
  for (int32_t n : numbers) {
    double size = 0.0;
    int lookup = 0;
    // A returned status is a hard failure and ends the search. A part that cannot be made comes
    // back as status 0 with *out null and the reason in lookup, and the next number is tried.
    status = MakeSymbolMark(100 * n + 70, 100 * n + 70, layer, modeNo, out, &size, &lookup);
    if (status != 0) return status;
    if (*out != nullptr) return 0;
    status = lookup;
  }
  return status;
}

// Takes the circles out of the view's marks of the extra mark, from the
// last entity towards the first, until two marks of another style or ten
// of style 769 have been met.
void ClearJointMarkCircles(Index* chain) {
  // PlaceCopy puts each copy in front of the chain, so the tail holds the marks placed first,
  // those at the start of the run.
  Index* last = GetChainTail(chain);
  int others = 0, kept = 0;
  for (Index* e = last; e != nullptr && others < 2 && kept < 10; e = e->prev) {
    // Entities without circles count towards neither limit, so line pieces between the marks do
    // not shorten the walk.
    if (CountSubrecords(e, kKindPcircle) == 0) continue;
    DeleteSubrecordsOfKind(e, kKindPcircle);
    StyleRecord style{};
    // A style that cannot be read counts as another style and so brings the end of the walk
    // closer.
    if (GetSubrecord(e, kKindStyle, 1, &style) == 0 && style.style == kKeptCircleStyle)
      ++kept;
    else
      ++others;
  }
}

// What BuildRun knows of the route and its two fittings. ReadRoute fills the records and the
// layer, ReadFittings the rest, with p and q as the points of the first and second fitting. The id
// arrays are indexed by view.
struct RouteReads {
  JktypeRecord jk{};
  KsizehiRecord sizes{};
  BidxRecord bidx{};
  int32_t layer = 1;
  Index* fitting1 = nullptr;
  Index* fitting2 = nullptr;
  uint64_t ids1[kFigureViewCount] = {};
  uint64_t ids2[kFigureViewCount] = {};
  Point3d p{}, q{};
};

int ReadRoute(Index* route, RouteReads* r) {
  int status = GetSubrecord(route, kKindKsizehi, 1, &r->sizes);
  if (status == 0) status = GetSubrecord(route, kKindBidx, 1, &r->bidx);
  if (status == 0) status = GetEntityLayer(route, &r->layer);
  if (status == 0) status = GetSubrecord(route, kKindJktype, 1, &r->jk);
  if (status != 0) return status;
  return 0;
}

int ReadFittings(Index* route, Index* fittings, RouteReads* r) {
  int status = GetRouteFittings(route, fittings, &r->fitting1, &r->fitting2);
  if (status != 0) return status;
  FindPortEntityIds(r->fitting1, route, r->ids1);
  FindPortEntityIds(r->fitting2, route, r->ids2);
  PPoint a{}, b{};
  status = GetSubrecord(r->fitting1, kKindPpoint, 1, &a);
  if (status == 0) status = GetSubrecord(r->fitting2, kKindPpoint, 1, &b);
  if (status != 0) return status;
  r->p = FromArray(a.p);
  r->q = FromArray(b.p);
  return 0;
}

bool HasJointOrDuct(const Index* fitting) {
  return CountSubrecords(fitting, kKindJoint) > 0 || CountSubrecords(fitting, kKindDuct) > 0;
}

// The view whose frame draws view v: view 0 takes that of the plan (1), or
// of view 2 for a vertical route.
int FrameView(int view, const RouteReads& r) {
  if (view != 0) return view;
  return Distance2D(r.p, r.q) < kTol ? 2 : 1;
}

// The end mark at Q in view v (1..5) when the route is seen end-on there.
int PlaceEndMark(const Templates& t, int view, const RouteReads& r, int32_t modeNo, Index** out) {
  // Without a template the view simply stays without an end mark, which is not an error.
  if (t.endMark == nullptr) return 0;
  Index* copy = nullptr;
  int status = CopyEntityChain(t.endMark, &copy);
  // The turn has to come before the move: the mark is drawn about the origin, and turning it after
  // the move would swing it away from Q.
  if (status == 0 && t.endMarkTurns) {
    Matrix4d turn;
    status = PartRotationMatrixAlt(view, &turn);
    if (status == 0) ApplyMatrixToChain(copy, turn);
  }
  if (status == 0) status = SetChainMode(copy, modeNo);
  if (status == 0) status = MoveEntityChain(copy, r.q, 0);
  if (status != 0) {
    FreeEntityChain(copy);
    return status;
  }
  LinkEntityChain(out, copy);
  return 0;
}

bool SeenEndOn(int view, const RouteReads& r) {
  // View 0 never gets an end mark, and a view whose axes cannot be found counts as not end-on.
  if (view == 0) return false;
  int first = 0, second = 0, plane = 0;
  if (PartAxisOrder(view, &first, &second, &plane) != 0) return false;
  double d = 0.0;
  return PartEndDistance(r.p, r.q, plane, &d) == 0 && d < kTol;
}

// The mark chain turned into place for the run e1 -> e2 in the frame view;
// null without marks.
int TurnedMarks(Index* marks, int frameView, const Point3d& e1, const Point3d& e2, int32_t symbol, Index** out) {
  *out = nullptr;
  if (marks == nullptr) return 0;
  // The template itself is left unturned, because the next view copies it again with its own
  // placement.
  Matrix4d placement;
  int status = PartPlacementMatrix(frameView, e1, e2, symbol, &placement);
  if (status != 0) return status;
  status = CopyEntityChain(marks, out);
  if (status != 0) return status;
  ApplyMatrixToChain(*out, placement);
  return 0;
}

// Numbers the result, records it on the route and hands it to the solid
// chain after the finishing passes.
int FinishRun(Index* route, Index** result, int32_t classNo, Index** solids) {
  EntityId first = 0;
  // Numbers come first: the group links and the id read below depend on them. The route then names
  // the whole group by the id of its first entity.
  int status = AssignEntityNumbers(*result);
  if (status == 0) status = SetGroupLinks(*result);
  if (status == 0) status = GetEntityId(*result, &first);
  if (status == 0) status = SetSubrecords(route, kKindBziidx, {&first});
  if (status == 0) status = SetRouteLineTag(route, kRouteLineHidden);
  if (status == 0) status = ReclassifyChainEntities(*result, classNo);
  if (status == 0) status = ApplyInsulation(route, *result);
  if (status != 0) {
    FreeEntityChain(*result);
    *result = nullptr;
    return status;
  }
  // After this the entities belong to the solid chain, and the caller's pointer is cleared so that
  // it cannot free them again.
  LinkEntityChain(solids, *result);
  *result = nullptr;
  return 0;
}

// The per-table values of a table run.
struct TableRun {
  int flag = 0;        // direction flag as GetPieceDirectionFlag gave it
  int layoutFlag = 0;  // after the bidx inversion
  Index* labels = nullptr;
  // Frees the labels on an early return; when the run succeeds they have been moved into the
  // result and the pointer is null.
  ~TableRun() { FreeEntityChain(labels); }
};

// A null table name selects the plain run; any other selects the table run, with piece lengths,
// labels and possibly an extra mark. Both share the templates and the loop over the views.
int BuildRun(Index* route, Index* fittings, Index** solids, const char* tableName) {
  const bool table = tableName != nullptr;
  RouteReads r;
  int status = ReadRoute(route, &r);
  if (status != 0) return status;
  const int32_t symbol = r.jk.dat[jktype_field::kSymbolNumber];
  const int32_t secondCode = r.jk.dat[jktype_field::kSymbolMode];
  const int32_t material = r.jk.dat[jktype_field::kMaterial];
  const int classBits = CheckMaterial(material, 3);

  Templates t;
  double markSize = 0.0, pitch = 0.0;
  int lookup = 0;
  // A missing mark part is no failure here: routeMark stays null and the run is later drawn as a
  // bare line. The mode number is provisional, as each placed copy gets that of its view.
  status = MakeSymbolMark(symbol, symbol, r.layer, kSingleLineMarkModeNo, &t.routeMark, &markSize, &lookup);
  if (status != 0) return status;
  int32_t spacingMode = 0;
  double spacing = 0.0;
  status = GetSymbolModeNumber(0, &spacingMode, &spacing);
  if (status != 0) return status;
  // The spacing is scaled like the marks: with Kscale 50 a spacing of 20 gives a pitch of 1000.
  pitch = DefineOr("Kscale", 50.0) * spacing;
  int32_t style = 0;
  ReadUtanstyTable(symbol, &style);  // a missing line style draws with style 0
  MapPenGroup(0, &style);

  if (table && symbol >= 80 && symbol <= 89 && secondCode == 2 && DefineOr("Khsiyoubangou", 0.0) > 0.0) {
    // The table replaces the number in place, so the extra mark is made from the changed symbol
    // and not from the route's own.
    int32_t extra = symbol;
    status = ReadKigouchgTable(&extra);
    if (status != 0) return status;
    double extraSize = 0.0;
    // The size of the extra mark is not used further; the gaps in the line follow markSize, the
    // size of the route mark.
    status = MakeSymbolMark(extra, extra, r.layer, kSingleLineMarkModeNo, &t.extraMark, &extraSize, &lookup);
    if (status != 0) return status;
  }

  status = ReadFittings(route, fittings, &r);
  if (status != 0) return status;
  int views[kFigureViewCount];
  SelectViewFlags(1, views);

  // A joint or duct record on either fitting is enough to leave the end mark out altogether.
  if (!HasJointOrDuct(r.fitting1) && !HasJointOrDuct(r.fitting2)) {
    if (!table && (classBits & 0xF00) != 0) {
      // The rectangle is built along the duct's own width and height lines and so already lies
      // right in space, while an end mark part has to be turned into each view.
      t.endMarkTurns = false;
      status = MakeRectEndMark(route, r.sizes, r.layer, &t.endMark);
    } else {
      status = MakeEndMarkPart(secondCode, r.layer, kSingleLineMarkModeNo, &t.endMark);
    }
    if (status != 0) return status;
  }

  TableRun tr;
  if (table) {
    const int selection = Distance2D(r.p, r.q) < kTol ? 2 : 1;
    int tablePart = 0, rowValue = 0;
    std::string prefix, labelName;
    double sizes[10] = {}, tail[5] = {};
    status = ReadPipeSizeTable(tableName, r.sizes.ksize[0], &tablePart, &prefix, &labelName, sizes, &rowValue, tail,
                               selection);
    if (status != 0) return status;
    status = GetPieceDirectionFlag(route, r.ids1[0], r.ids2[0], *solids, &tr.flag);
    if (status != 0) return status;
    Point3d end1, end2;
    status = GetPipeRunEnds(kPipeRunJsizeView, 1, r.ids1, r.ids2, r.p, r.q, &end1, &end2, *solids);
    if (status != 0 && status != kPipeRunNoRoom) return status;
    status = 0;  // ports leaving no room still give the ends
    // Two flags are needed: the layout flag follows the swapped ends and directs the labels, while
    // tr.flag keeps its first value for the swap of ends in each view.
    tr.layoutFlag = tr.flag;
    if ((r.bidx.ino[0] & 1) != 0) {
      std::swap(end1, end2);
      tr.layoutFlag ^= 1;
    }
    PitchGroup groups[kPitchGroupCount] = {};
    // sizes[1] to sizes[8] become groups 0 to 7, and the length of the rest group comes from
    // tail[2].
    for (int k = 0; k < 8; ++k) groups[k].length = sizes[k + 1];
    groups[kPitchGroupRest].length = tail[2];
    // Tested before DivideByPitch, which needs a positive standard length to divide the run.
    if (groups[kPitchGroupStandard].length <= 0.0) {
      ReportStandardLengthRefused();
      return kTablePipeNoStandardLength;
    }
    DivideByPitch(end1, end2, groups);
    Matrix4d frame;
    MakeAxisFrame(end1, end2, &frame);
    KtypeRecord kt{};
    status = GetSubrecord(route, kKindKtype, 1, &kt);
    if (status != 0) return status;
    // Otherwise the run gets no labels, and PlaceSymbolsAtPieceJoints then draws a bare line
    // without marks.
    if (kt.dat[0] + kt.dat[1] == 0) {
      JsizeRecord size{r.sizes.ksize[0], r.sizes.ksize[1], tail[2], tail[3], static_cast<int32_t>(tail[4]), {}};
      int32_t labelMode = 0;
      GetViewModeNumber(0, material, 0, &labelMode);
      status = BuildSingleLinePieceLabels(tr.layoutFlag, tablePart, groups, r.layer, labelMode, size, labelName.c_str(),
                                          &tr.labels);
      // The labels are laid out along the x axis from the origin, so they are first turned into
      // the direction of the run and then moved, which brings the layout's origin to end2.
      if (status == 0) ApplyMatrixToChain(tr.labels, frame);
      if (status == 0) status = MoveEntityChain(tr.labels, end2, 0);
      if (status != 0) return status;
    }
    int corner = 0;
    if (tr.layoutFlag == 1) {
      // Labels are linked in front as they are made, so the chain begins with the piece laid last.
      // Reversing it lets the walk over the joints begin with the piece at the layout's origin.
      ReverseEntityChain(&tr.labels);
      IsCornerFitting(r.fitting2, route, &corner);
    } else {
      IsCornerFitting(r.fitting1, route, &corner);
    }
    // The extra mark is kept only when the fitting tested above is a corner; at a straight passage
    // or a joint it is dropped.
    if (corner == 0) {
      FreeEntityChain(t.extraMark);
      t.extraMark = nullptr;
    }
  }
  // The extra mark goes in front of the route mark.
  const bool extraPresent = t.extraMark != nullptr;
  if (extraPresent) {
    // From here the extra mark is part of the route mark's chain and is copied and freed with it;
    // extraPresent remembers that it was there.
    LinkEntityChain(&t.routeMark, t.extraMark);
    t.extraMark = nullptr;
  }

  Index* result = nullptr;
  for (int view = 0; view < kFigureViewCount; ++view) {
    if (views[view] != 1) continue;
    int32_t modeNo = 0;
    // A view without a mode number is left out, not treated as a failure.
    if (GetViewModeNumber(view, material, 1, &modeNo) != 0) continue;
    const int frameView = FrameView(view, r);
    Point3d e1, e2;
    // A nonzero status means that this view shows no run: it gets an end mark when the route is
    // seen end-on and otherwise nothing, and the loop goes on.
    const int ends = GetPipeRunEnds(view, 1, r.ids1, r.ids2, r.p, r.q, &e1, &e2, *solids);
    if (ends != 0) {
      if (SeenEndOn(view, r)) status = PlaceEndMark(t, view, r, modeNo, &result);
      if (status != 0) break;
      continue;
    }
    if (table && tr.flag == 1) std::swap(e1, e2);
    Index* marks = nullptr;
    status = TurnedMarks(t.routeMark, frameView, e1, e2, symbol, &marks);
    if (status != 0) break;
    // Table runs with symbols outside 80 to 89 take the other branch and get their marks by pitch
    // like a plain run.
    if (table && symbol >= 80 && symbol <= 89) {
      // A chain of its own for the view, so that clearing circles cannot reach marks of views
      // drawn earlier.
      Index* viewChain = nullptr;
      status =
          PlaceSymbolsAtPieceJoints(frameView, e1, e2, style, markSize, r.layer, modeNo, marks, tr.labels, &viewChain);
      if (status == 0 && extraPresent) ClearJointMarkCircles(viewChain);
      // Linked even after a failure, so that freeing the result below also frees what this view
      // had made.
      LinkEntityChain(&result, viewChain);
    } else {
      status = PlaceSymbolsAlongRun(frameView, e1, e2, style, pitch, markSize, r.layer, modeNo, marks, &result);
      // The same status also stands for a run that is too short, so the pitch is tested again
      // before the message is given.
      if (status == kSingleLineBadRun && pitch <= kTol) ReportBadPitch();
    }
    FreeEntityChain(marks);
    if (status != 0) break;
  }
  if (status != 0) {
    FreeEntityChain(result);
    return status;
  }
  // The labels join the result only after the loop, since each view reads them to find its joints.
  // Clearing tr.labels keeps the destructor off them.
  if (table && tr.labels != nullptr) {
    Index* labels = tr.labels;
    tr.labels = nullptr;
    LinkEntityChain(&result, labels);
  }
  // No view gave anything to draw, so the status that GetEntityId gives for a null entity becomes
  // the result and the route is left unmarked.
  if (result == nullptr) {
    EntityId none = 0;
    return GetEntityId(nullptr, &none);
  }
  // A table run is classed as pipe whatever its material; a plain run becomes duct when a bit of
  // the high class byte is set.
  const int32_t classNo = !table && (classBits & 0xFF00) != 0 ? kClassDuct : kClassPipe;
  return FinishRun(route, &result, classNo, solids);
}

}  // namespace

// The number gives size and pen group, partNumber the name of the part; BuildRun and the end marks
// pass the same value for both. The return value reports only a failing size look-up: when the
// part cannot be made it is 0 with *chain null and the reason in *lookupStatus, so callers must
// test *chain.
int MakeSymbolMark(int32_t number, int32_t partNumber, int32_t layer, int32_t modeNo, Index** chain, double* markSize,
                   int* lookupStatus) {
  *chain = nullptr;
  *markSize = 0.0;
  *lookupStatus = 0;
  int32_t head = 0;
  double size = 0.0;
  const int status = GetSymbolModeNumber(number, &head, &size);
  if (status != 0) return status;
  double scale = DefineOr("Kscale", 50.0);
  // A scale of zero would shrink the mark to nothing, so the default takes its place.
  if (scale == 0.0) scale = 50.0;
  *markSize = scale * size;
  char name[32];
  std::snprintf(name, sizeof name, "D%d", partNumber);
  std::string key = name;
  Index* part = nullptr;
  int found = CreatePartByHead(head, &key, 0, &part);
  // A look-up that succeeds without giving a part is turned into a failure, so CopyAs3DPart is not
  // called with null.
  if (found == 0 && part == nullptr) found = -1;
  Index* made = nullptr;
  if (found == 0) found = CopyAs3DPart(0, part, layer, modeNo, &made);
  FreeEntityChain(part);
  if (found != 0 || made == nullptr) {
    FreeEntityChain(made);
    *lookupStatus = found != 0 ? found : -1;
    return 0;
  }
  // The part counts as drawn 4 units wide: Kscale 50 and size 2 give a mark size of 100 and a
  // factor of 25, which makes 4 units 100.
  for (Index* e = made; e != nullptr; e = e->next) ScalePartPrimitives(e, *markSize / 4.0);
  SetChainPenGroup(number, made);
  *chain = made;
  return 0;
}

int PlaceSymbolsAlongRun(int view, const Point3d& start, const Point3d& end, int32_t style, double pitch,
                         double markSize, int32_t layer, int32_t modeNo, Index* marks, Index** out) {
  // The loop below advances by the pitch, so one at or near zero would hardly move or never end.
  if (pitch <= kTol) return kSingleLineBadRun;
  int first = 0, second = 0, plane = 0;
  int status = PartAxisOrder(view, &first, &second, &plane);
  if (status != 0) return status;
  double inPlane = 0.0;
  status = PartEndDistance(start, end, plane, &inPlane);
  if (status != 0) return status;
  if (inPlane < kTol) return 0;
  if (marks == nullptr) return PutLine(start, end, style, layer, modeNo, out);

  double angle = 0.0;
  status = GetPlaneAngle(end, start, plane, &angle);
  if (status != 0) return status;
  // Folds the angle into 0 to 180, so a run and its reverse choose the same axis; runs steeper
  // than 45 degrees are measured along the second axis of the view.
  if (angle < 0.0) angle += 180.0;
  if (angle >= 180.0) angle -= 180.0;
  const int axis = angle > 45.0 && angle < 135.0 ? second : first;
  Point3d s = start, e = end;
  // Ordering the ends by coordinate puts the marks at the same places whichever way the route was
  // drawn.
  if (Coord(e, axis) < Coord(s, axis)) std::swap(s, e);
  const double extent = Coord(e, axis) - Coord(s, axis);
  const double length = GetDistance3D(s, e);
  if (extent < kTol || length < kTol) return kSingleLineBadRun;
  status = SetChainMode(marks, modeNo);
  if (status != 0) return status;

  // The first multiple of the pitch strictly above the start's coordinate.
  const double c0 = Coord(s, axis);
  // With a pitch of 1000, a start at 250 gives 1000 and a start at exactly 1000 gives 2000. The
  // grid belongs to the coordinates and not to the run, so parallel runs have their marks in line.
  double grid = (std::floor(c0 / pitch) + 1.0) * pitch;
  // Catches rounding in the division that would leave the grid point at or before the start.
  if (grid <= c0) grid += pitch;
  // Turns the distance along the axis into one along the line as seen in the view: at 45 degrees,
  // 750 becomes about 1061.
  double w = (grid - c0) * inPlane / extent;
  // Half a mark has to fit before the first one: with a mark size of 100, w = 40 moves on by one
  // pitch.
  if (w <= markSize / 2.0) w += pitch;

  // Example: a level run from x = 250 to 2250, pitch 1000, mark size 100. Marks come at distances
  // 750 and 1750, and the lines run 0 to 700, 800 to 1700 and 1800 to 2000.
  double from = 0.0;  // 3D distance along the run where the next line piece starts
  for (double d = w; d < inPlane - markSize / 2.0; d += pitch) {
    // Marks are spaced in the view but placed in space: with 800 in the plane for a length of
    // 1000, d = 400 becomes g = 500.
    const double g = d * length / inPlane;
    status = PlaceCopy(marks, Along(s, e, g), modeNo, out);
    if (status != 0) return status;
    // Marks that touch or overlap leave no gap, and then no line piece is drawn between them.
    if (g - markSize / 2.0 > from) {
      status = PutLine(Along(s, e, from), Along(s, e, g - markSize / 2.0), style, layer, modeNo, out);
      if (status != 0) return status;
    }
    from = g + markSize / 2.0;
  }
  if (length > from) return PutLine(Along(s, e, from), e, style, layer, modeNo, out);
  return 0;
}

int PlaceSymbolsAtPieceJoints(int view, const Point3d& start, const Point3d& end, int32_t style, double markSize,
                              int32_t layer, int32_t modeNo, Index* marks, Index* labels, Index** out) {
  int first = 0, second = 0, plane = 0;
  int status = PartAxisOrder(view, &first, &second, &plane);
  if (status != 0) return status;
  double inPlane = 0.0;
  status = PartEndDistance(start, end, plane, &inPlane);
  if (status != 0) return status;
  if (inPlane < kTol) return 0;
  // Without labels there are no joints to mark, so the run is drawn as one unbroken line.
  if (marks == nullptr || labels == nullptr) return PutLine(start, end, style, layer, modeNo, out);

  auto piece = [&](const Point3d& from, const Point3d& to) {
    double apart = 0.0;
    if (PartEndDistance(from, to, plane, &apart) != 0) return 0;
    // A piece that would lie within half a mark in this view is left out, and that counts as
    // success.
    if (apart < kTol || apart <= markSize / 2.0) return 0;
    // Only the beginning is shortened by half a mark; the line runs up to the point of the next
    // mark.
    return PutLine(Along(from, to, markSize / 2.0), to, style, layer, modeNo, out);
  };
  Point3d previous = start;
  bool firstLabel = true;
  for (Index* e = labels; e != nullptr; e = e->next) {
    int32_t classNo = 0;
    // The label chain also holds the line entity of each piece; only the part heads stand at
    // joints.
    if (GetEntityClass(e, &classNo) != 0 || classNo != kClassPartHead) continue;
    // The first mark is set at the start of the run and not at its label's own point. With heads
    // at 0, 4000 and 8000 on a run of 10000 and mark size 100, the lines are 50 to 4000, 4050 to
    // 8000 and 8050 to 10000.
    Point3d at = start;
    if (!firstLabel) {
      PPoint point{};
      if (GetSubrecord(e, kKindPpoint, 1, &point) != 0) continue;
      at = FromArray(point.p);
    }
    status = PlaceCopy(marks, at, modeNo, out);
    if (status == 0 && !firstLabel) status = piece(previous, at);
    if (status != 0) return status;
    previous = at;
    firstLabel = false;
  }
  return piece(previous, end);
}

int BuildSingleLinePieceLabels(int directionFlag, int32_t tablePart, const PitchGroup* groups, int32_t layer,
                               int32_t modeNo, const JsizeRecord& size, const char* labelName, Index** out) {
  const double e = size.jlong;
  // The template line runs from this tip to the origin, as its end stays zero; the direction flag
  // decides on which side of the joint it lies.
  const Point3d tip{directionFlag == 1 ? e : -e, 0.0, 0.0};
  Index* line = nullptr;
  int status = CreateEntity(kClassLine, layer, 1, modeNo, &line);
  PLine pl{};
  pl.atr = 255;
  pl.s[0] = tip.x;
  if (status == 0) status = AddSubrecords(line, kKindPline, {&pl});
  if (status == 0) status = AddSubrecords(line, kKindJsize, {&size});
  if (status != 0) {
    FreeEntityChain(line);
    return status;
  }
  // Distance laid so far. For two pieces of 4000 and one of 1500 the labels stand at 0, 4000 and
  // 8000 with flag 1, and otherwise at 4000, 8000 and 9500.
  double sum = 0.0;
  for (int k = 0; k < kPitchGroupCount && status == 0; ++k) {
    const double length = groups[k].length;
    if (length == 0.0) continue;
    char text[512];
    // For the name A, size 100, length 4000 and an nlong of 50 the text is A100 x 4050L.
    std::snprintf(text, sizeof text, "%s%lg x %gL", labelName != nullptr ? labelName : "", size.size1,
                  length + size.nlong);
    for (int n = 0; n < static_cast<int>(groups[k].count) && status == 0; ++n) {
      const double at = directionFlag == 1 ? sum : sum + length;
      sum += length;
      const Point3d p{at, 0.0, 0.0};
      Index* copy = nullptr;
      status = CopyEntityChain(line, &copy);
      if (status == 0) status = MoveEntityChain(copy, p, 0);
      // The nonzero status ends both loops; pieces already linked stay in *out, and the caller has
      // to free them.
      if (status != 0) {
        FreeEntityChain(copy);
        break;
      }
      LinkEntityChain(out, copy);
      Index* label = nullptr;
      status = CreatePartHeadEntity(p, tablePart, text, &label, line);
      if (status == 0) status = SetEntityMode(label, 1, modeNo);
      const double minusOne = -1.0;
      if (status == 0) status = AddSubrecords(label, kKindReal, {&minusOne});
      PPoint point{};
      if (status == 0) status = GetSubrecord(label, kKindPpoint, 1, &point);
      point.atr = 8;
      if (status == 0) status = ReplaceSubrecord(label, kKindPpoint, 1, &point);
      if (status != 0) {
        FreeEntityChain(label);
        break;
      }
      LinkEntityChain(out, label);
    }
  }
  FreeEntityChain(line);
  return status;
}

// The flag starts as corner and is cleared for a joint or a proven straight passage. Links or
// routes that cannot be read therefore leave it at 1, and the return value is 0 in each case.
int IsCornerFitting(const Index* fitting, Index* routes, int* flag) {
  *flag = 1;
  if (CountSubrecords(fitting, kKindJoint) > 0) {
    *flag = 0;
    return 0;
  }
  if (CountSubrecords(fitting, kKindMkan) != 1 || CountSubrecords(fitting, kKindEkan) != 1) return 0;
  MkanRecord m{}, k{};
  if (GetSubrecord(fitting, kKindMkan, 1, &m) != 0 || GetSubrecord(fitting, kKindEkan, 1, &k) != 0) return 0;
  const Index* mRoute = FindRoute(routes, m.kanidx);
  const Index* eRoute = FindRoute(routes, k.kanidx);
  Point3d m0, m1, e0, e1;
  if (mRoute == nullptr || eRoute == nullptr || CentreLine(mRoute, &m0, &m1) != 0 || CentreLine(eRoute, &e0, &e1) != 0)
    return 0;
  // Compares the far ends of the two routes. Lengths 300 and 400 in one line are 700 apart, equal
  // to their sum, so the flag becomes 0; at a right angle they are 500 apart and it stays 1.
  const double across = GetDistance3D(m1, e0);
  if (std::fabs(across - (GetDistance3D(m0, m1) + GetDistance3D(e0, e1))) <= kTol) *flag = 0;
  return 0;
}

int BuildFlexEndMark(const Index* route, int endFlag, int view, Index** out) {
  *out = nullptr;
  Point3d a, b;
  int status = CentreLine(route, &a, &b);
  if (status != 0) return status;
  Matrix4d frame;
  status = PartRotationMatrix(view, &frame);
  if (status != 0) return status;
  const Point3d chosen = endFlag == 1 ? a : b;
  const Point3d other = endFlag == 1 ? b : a;
  Point3d c, o;
  TransformPoint(chosen, frame, &c);
  TransformPoint(other, frame, &o);
  // A mark is made only where the run is seen end-on and the chosen end has the greater z in the
  // view's frame; otherwise the result is 0 with no mark.
  if (PointsApart2D(c, o, kTol) != 0 || c.z <= o.z) return 0;
  JktypeRecord jk{};
  status = GetSubrecord(route, kKindJktype, 1, &jk);
  if (status != 0) return status;
  int32_t layer = 1;
  GetEntityLayer(route, &layer);
  // The same numbering as the first try of MakeEndMarkPart: a code of 2 gives 370.
  const int32_t number = 100 * jk.dat[jktype_field::kSymbolMode] + 170;
  double size = 0.0;
  int lookup = 0;
  Index* mark = nullptr;
  status = MakeSymbolMark(number, number, layer, 1, &mark, &size, &lookup);
  if (status != 0) return status;
  // Without the mark part the open end simply has no mark; the run is
  // still drawn.
  if (mark == nullptr) return 0;
  Matrix4d turn;
  // Turned about the origin before it is moved to the chosen end, as in PlaceEndMark.
  status = PartRotationMatrixAlt(view, &turn);
  if (status == 0) ApplyMatrixToChain(mark, turn);
  if (status == 0) status = MoveEntityChain(mark, chosen, 0);
  // Circles of the mark become flat discs that keep their frame.
  for (Index* e = mark; e != nullptr && status == 0; e = e->next) {
    const int32_t circles = CountSubrecords(e, kKindPcircle);
    for (int32_t n = 1; n <= circles && status == 0; ++n) {
      PCircle circle{};
      status = GetSubrecord(e, kKindPcircle, n, &circle);
      SCircle disc{};
      if (status == 0) CircleToSolidCircleRecord(circle, &disc);
      if (status == 0) status = AddSubrecords(e, kKindScircle, {&disc});
    }
    // The circles go only after all of them have been converted, so their numbers do not shift
    // while the loop reads them.
    if (status == 0 && circles > 0) status = DeleteSubrecordsOfKind(e, kKindPcircle);
  }
  if (status != 0) {
    FreeEntityChain(mark);
    return status;
  }
  *out = mark;
  return 0;
}

int32_t BuildSingleLineRun(Index* route, Index* fittings, Index** solids) {
  return BuildRun(route, fittings, solids, nullptr);
}

int32_t BuildSingleLineTableRun(Index* route, Index* fittings, Index** solids, const char* tableName) {
  // Null is replaced here because BuildRun would take it as the request for a plain run.
  return BuildRun(route, fittings, solids, tableName != nullptr ? tableName : "");
}
