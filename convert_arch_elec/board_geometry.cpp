// The board-local geometry the wall and slab rebuilds share: boxes of
// primitive lists and of a board's openings in the board's frame, the
// outline of a face chain, the face writer and the removal of faces.
#include "convert_arch_elec/board_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "entitygeom/primitive_extents.h"
#include "geometry/section_frame.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/list_node.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// One tolerance serves both plan coincidence and height comparisons; it is applied per axis, not
// to a distance.
constexpr double kTol = 0.001;

Point3d ToP(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
void ToA(const Point3d& p, double v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// Heights are ignored, so edges from faces at different levels can still meet in plan.
bool SamePlan(const FPoint& a, const FPoint& b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// Starts inverted, so the first Widen sets both corners. A box that nothing widened keeps min
// above max, and that inversion passes on to whoever reads it.
struct RunningBox {
  Point3d min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max()};
  Point3d max{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
              -std::numeric_limits<double>::max()};
  void Widen(const Point3d& p) {
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
  }
};

template <typename Record>
Record CopyBlock(const SubrecordNode* node) {
  // A subrecord shorter than the record leaves the remaining fields zero, a longer one is cut off,
  // and a negative length counts as empty.
  Record r{};
  std::memcpy(&r, node->data, std::min(sizeof(Record), static_cast<size_t>(std::max(node->length, 0))));
  return r;
}

}  // namespace

// Sums the cross products of successive corners, which gives twice the signed area. The square
// (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2 and turns left. Fewer than three points or
// zero area give false.
bool OutlineTurnsLeft(const FPointArray& outline) {
  const size_t n = outline.size();
  if (n < 3) return false;
  double twiceArea = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % n];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  return twiceArea > 0.0;
}

// Grows only at the tail, taking the first unused segment in list order that touches it, without
// backtracking. From (0,0)-(1,0), (1,1)-(1,0), (1,1)-(0,0) the second is walked backwards and the
// list becomes (0,0), (1,0), (1,1), (0,0). True is returned for an open chain too, so callers must
// look at *closed.
bool ChainSegments(const std::vector<std::pair<FPoint, FPoint>>& segments, FPointArray* out, bool* closed) {
  out->clear();
  *closed = false;
  if (segments.empty()) return false;
  std::vector<bool> used(segments.size(), false);
  used[0] = true;
  out->push_back(segments[0].first);
  out->push_back(segments[0].second);
  for (;;) {
    // A lone segment never counts as closed, hence the size check. The end point is overwritten
    // with the start so that both are exactly equal, not just within tolerance.
    if (out->size() > 2 && SamePlan(out->back(), out->front())) {
      out->back() = out->front();
      *closed = true;
      break;
    }
    bool extended = false;
    for (size_t k = 0; k < segments.size() && !extended; ++k) {
      if (used[k]) continue;
      if (SamePlan(segments[k].first, out->back())) {
        out->push_back(segments[k].second);
      } else if (SamePlan(segments[k].second, out->back())) {
        out->push_back(segments[k].first);
      } else {
        continue;
      }
      used[k] = true;
      extended = true;
    }
    if (!extended) break;
  }
  return true;
}

void LocalCylinder(const SubrecordNode* node, const OpeningBase::BoardData& board, SCircle2* out) {
  *out = CopyBlock<SCircle2>(node);
  // Only the centre and the two directions change frame; the other fields stay as copied.
  for (SCircle& s : out->s) {
    ToA(board.ToLocalPoint(ToP(s.o)), s.o);
    ToA(board.ToLocalDirection(ToP(s.x)), s.x);
    ToA(board.ToLocalDirection(ToP(s.z)), s.z);
  }
}

// Computes the box in the board's frame and picks the shape by relinking the `next` pointers of
// the given nodes themselves, so an earlier linking of those nodes is lost. Plain rectangles join
// the shape without widening the box; two-ended boxes widen it without joining the shape.
void OpeningBase::LocalBox(const std::vector<SubrecordNode*>& primitives, OpeningBox* box,
                           const BoardData& board) const {
  box->shape = nullptr;
  RunningBox running;
  SubrecordNode* last = nullptr;
  auto chain = [&](SubrecordNode* node) {
    // An empty `last` also occurs right after a cylinder; the next face then starts a new chain
    // and replaces the cylinder as the shape.
    if (box->shape == nullptr || last == nullptr) {
      box->shape = node;
    } else {
      last->next = node;
    }
    last = node;
  };
  for (SubrecordNode* node : primitives) {
    switch (node->kind) {
      case kKindSrectangle:
        chain(node);
        break;
      case kKindSpolyline: {
        chain(node);
        const auto* poly = static_cast<const SPolyline*>(node->data);
        for (int32_t i = 0; i < poly->cnt; ++i) {
          running.Widen(board.ToLocalPoint(Point3d{poly->p[i].x, poly->p[i].y, poly->p[i].z}));
        }
        break;
      }
      case kKindScircle2: {
        box->shape = node;
        last = nullptr;
        SCircle2 local{};
        LocalCylinder(node, board, &local);
        RunningBox cylinder;
        // The cylinder's extents replace what was gathered so far instead of widening it;
        // primitives after it widen from there. A nonzero result leaves the running box as it was.
        if (GetScircle2Extents(&local, &cylinder.min, &cylinder.max) == 0) running = cylinder;
        break;
      }
      case kKindSrectangle2: {
        const SRectangle2 r = CopyBlock<SRectangle2>(node);
        for (const SRectangle& s : r.s) {
          Point3d corners[4];
          RectCornersInFrame(board.ToLocalPoint(ToP(s.o)), board.ToLocalDirection(ToP(s.x)),
                             board.ToLocalDirection(ToP(s.z)), s.r[0], s.r[1], corners);
          for (const Point3d& c : corners) running.Widen(c);
        }
        break;
      }
      default:
        break;
    }
  }
  // The chain ends with its last node, so that nothing behind it is taken
  // for part of the shape.
  if (last != nullptr) last->next = nullptr;
  box->left = running.min.x;
  box->top = running.max.y;
  box->right = running.max.x;
  box->bottom = running.min.y;
  box->near = running.min.z;
  box->far = running.max.z;
}

// A board that is itself an opening has its primitives cut into consecutive runs by pieceCounts:
// counts 6 and 6 over 12 primitives give nodes 0 to 5 and 6 to 11. Otherwise the numbered openings
// are looked up, in ascending order because they come from a set, and unknown numbers are skipped.
// The shapes point at the openings' own nodes, which must outlive the boxes.
bool OpeningBase::CollectOpeningBoxes(std::vector<OpeningBox>* boxes, const BoardData& board,
                                      const std::set<uint64_t>& openings) {
  boxes->clear();
  if (board.ownOpening != nullptr) {
    if (board.pieceCounts.empty()) return false;
    const std::vector<SubrecordNode*>& own = board.ownOpening->primitives;
    size_t start = 0;
    for (const int count : board.pieceCounts) {
      // A count that is not positive or runs past the end stops the split; boxes already made
      // stay.
      if (count <= 0 || start + static_cast<size_t>(count) > own.size()) break;
      const std::vector<SubrecordNode*> group(own.begin() + static_cast<std::ptrdiff_t>(start),
                                              own.begin() + static_cast<std::ptrdiff_t>(start + count));
      OpeningBox box;
      // Must run before the relinking below, because LocalBox links only some kinds of primitive
      // and sets its own shape.
      LocalBox(group, &box, board);
      // The piece's faces make its shape, chained in order.
      for (size_t k = 0; k + 1 < group.size(); ++k) group[k]->next = group[k + 1];
      group.back()->next = nullptr;
      box.shape = group.front();
      boxes->push_back(box);
      start += static_cast<size_t>(count);
    }
  } else {
    for (const uint64_t n : openings) {
      auto found = m_openings.find(n);
      if (found == m_openings.end()) continue;
      OpeningBox box;
      LocalBox(found->second->primitives, &box, board);
      boxes->push_back(box);
    }
  }
  return !boxes->empty();
}

// Collects face edges lying at one reference height, chains them in plan and returns the number of
// points, or 0 when no outline results. The closing point is repeated and counted, so a square
// gives 5.
int OpeningBase::TraceOutline(const SubrecordNode* chain, FPointArray* out, const BoardData& board) const {
  out->clear();
  if (chain == nullptr) return 0;
  bool haveReference = false;
  double reference = 0.0;
  std::vector<double> heights;
  std::vector<std::pair<FPoint, FPoint>> listA;  // edges of upright faces
  std::vector<std::pair<FPoint, FPoint>> listB;  // edges of level faces
  auto keep = [&](std::vector<std::pair<FPoint, FPoint>>* list, const Point3d& a, const Point3d& b) {
    if (std::fabs(a.z - reference) <= kTol && std::fabs(b.z - reference) <= kTol) {
      list->emplace_back(FPoint(a.x, a.y, 0.0), FPoint(b.x, b.y, 0.0));
    }
  };
  for (const SubrecordNode* node = chain; node != nullptr; node = node->next) {
    if (node->kind == kKindSrectangle) {
      const SRectangle r = CopyBlock<SRectangle>(node);
      Point3d corners[4];
      RectCornersInFrame(board.ToLocalPoint(ToP(r.o)), board.ToLocalDirection(ToP(r.x)),
                         board.ToLocalDirection(ToP(r.z)), r.r[0], r.r[1], corners);
      // The first face that can supply an edge fixes the height; `keep` then drops edges with an
      // end at another level.
      if (!haveReference) {
        reference = corners[0].z;
        haveReference = true;
      }
      keep(&listA, corners[0], corners[3]);
    } else if (node->kind == kKindSpolyline) {
      const auto* poly = static_cast<const SPolyline*>(node->data);
      if (poly->cnt != 3 && poly->cnt != 4) continue;
      Point3d v[4];
      for (int32_t i = 0; i < poly->cnt; ++i)
        v[i] = board.ToLocalPoint(Point3d{poly->p[i].x, poly->p[i].y, poly->p[i].z});
      // Only the first vertex of a face is recorded. First vertices at 0, 200 and 0 make two
      // heights and pass; one more at 100 makes three, and the trace is given up below.
      if (std::none_of(heights.begin(), heights.end(), [&](double h) { return std::fabs(h - v[0].z) < kTol; })) {
        heights.push_back(v[0].z);
      }
      bool upright = false;
      // One vertex off the first one's level is enough, so sloping faces count as upright too.
      for (int32_t i = 1; i < poly->cnt; ++i) upright = upright || std::fabs(v[i].z - v[0].z) > kTol;
      std::vector<std::pair<int, int>> candidates;
      for (int32_t i = 0; i < poly->cnt; ++i) {
        // Style 33 on a vertex excludes the edge that starts there; AddFace writes the same style
        // for its mask bits.
        if (poly->p[i].sty != 33) candidates.emplace_back(i, (i + 1) % poly->cnt);
      }
      if (!haveReference && !candidates.empty()) {
        reference = v[0].z;
        haveReference = true;
      }
      for (const auto& [i, j] : candidates) keep(upright ? &listA : &listB, v[i], v[j]);
    }
  }
  if (heights.size() > 2) return 0;
  // Edges of level faces are used only when upright faces gave none; the two lists are never
  // mixed.
  const std::vector<std::pair<FPoint, FPoint>>* segments = !listA.empty() ? &listA : &listB;
  if (segments->empty()) return 0;
  bool closed = false;
  FPointArray points;
  if (!ChainSegments(*segments, &points, &closed)) return 0;
  *out = points;
  if (!closed) out->push_back(out->front());
  // The result therefore never runs counter-clockwise, whichever way the first segment pointed.
  if (OutlineTurnsLeft(*out)) std::reverse(out->begin(), out->end());
  return static_cast<int>(out->size());
}

// `points` holds x, y, z per vertex, so 9 or 12 values. Bit i of `mask` gives vertex i style 33:
// mask 5 marks vertices 0 and 2. Other vertex counts add nothing.
void OpeningBase::AddFace(Index* entity, SPolyline* record, const double* points, uint8_t mask) {
  if (record->cnt != 3 && record->cnt != 4) return;
  record->p = m_faceVertices.data();
  for (int32_t i = 0; i < record->cnt; ++i) {
    SPolylinePoint& v = m_faceVertices[static_cast<size_t>(i)];
    v = SPolylinePoint{};
    v.typ = 1;
    v.sty = (mask & (1u << i)) != 0 ? 33 : 0;
    v.x = points[3 * i];
    v.y = points[3 * i + 1];
    v.z = points[3 * i + 2];
  }
  SubrecordNode* node = AllocSubrecord(kKindSpolyline, sizeof(SPolyline), record);
  // The vertex buffer is a member that the next call overwrites, so the caller's record must not
  // keep pointing into it.
  record->p = nullptr;
  if (node == nullptr) return;
  // Faces go in front, so they end up in reverse order of the calls; the tail pointer changes only
  // when it was unset.
  node->next = entity->firstSubrecord;
  entity->firstSubrecord = node;
  if (entity->lastSubrecord == nullptr) entity->lastSubrecord = node;
}

// Unlinks and frees the entity's rectangle, box and polyline subrecords, leaving other kinds in
// order. With `kept` given, separate copies are appended to it that are not linked to the entity;
// null just removes the faces.
bool OpeningBase::StripFaces(Index* entity, std::vector<SubrecordNode*>* kept) {
  SubrecordNode* prev = nullptr;
  SubrecordNode* node = entity->firstSubrecord;
  while (node != nullptr) {
    // Read ahead, since the node may be freed before the loop moves on.
    SubrecordNode* next = node->next;
    const uint32_t kind = node->kind;
    if (kind == kKindSrectangle || kind == kKindSrectangle2 || kind == kKindSpolyline || kind == kKindSrectangle8) {
      if (kept != nullptr) {
        SubrecordNode* copy = AllocSubrecord(static_cast<int32_t>(kind), node->length, node->data);
        if (copy != nullptr) {
          copy->next = nullptr;
          kept->push_back(copy);
        }
      }
      RemoveListNode(entity, node, prev);
      node->next = nullptr;
      FreeSubrecord(node);
    } else {
      // Advances only over nodes that stay, so `prev` is still in the list when the next removal
      // needs it.
      prev = node;
    }
    node = next;
  }
  return true;
}
