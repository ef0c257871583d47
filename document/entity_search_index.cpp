#include "document/entity_search_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "entitygeom/pick_dispatch.h"
#include "entitygeom/primitive_extents.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// A text whose size follows the active view's zoom: its frame changes
// without the entity changing, so it is tested by every search.
constexpr uint8_t kTextSizedByZoom = 2;
constexpr int32_t kSearchIndexClassBitmap = 60;
// More new entities in front of the head than this: built again instead.
constexpr size_t kMaxNewInFront = 4096;
// A box over more cells than this goes on the grid's list of wide boxes.
constexpr long kMaxCellsPerBox = 256;
// The boxes are widened by this much (and a millionth of their size) on
// both sides: the tests' own tolerances are finer.
constexpr double kBoxMargin = 0.01;

enum class BoxKind : uint8_t {
  kNone,    // nothing the searches test
  kBox,     // the box (and the entity's texts) bound what they test
  kAlways,  // no box: a candidate of every search
};

struct IndexedEntity {
  Index* entity = nullptr;
  // What the walk compares: the subrecord list's ends, the class and the
  // flag word without the deleted flag (which the searches read
  // themselves).
  const SubrecordNode* first = nullptr;
  const SubrecordNode* last = nullptr;
  uint32_t flags = 0;
  uint16_t classNo = 0;
  BoxKind kind = BoxKind::kNone;
  bool hasBox = false;    // min and max hold the other primitives' box
  bool hasTexts = false;  // texts boxed through each grid's matrix
  Point3d min, max;
};

struct SheetBox {
  double x0, y0, x1, y1;
};

// The boxes of one kind of entity (sheet or model) through one matrix.
struct SheetGrid {
  bool model = false;
  Matrix4d matrix;
  double originX = 0, originY = 0, cellW = 1, cellH = 1;
  long nx = 1, ny = 1;
  bool laidOut = false;
  // The cells' slots, cell by cell: cell c holds items [start[c], start[c + 1]).
  std::vector<uint32_t> cellStart;
  std::vector<uint32_t> cellItems;
  size_t laidOutCount = 0;  // boxes placed in the cells
  // Boxes met since the cells were laid out, tried one by one.
  std::vector<std::pair<uint32_t, SheetBox>> added;
  std::vector<uint32_t> wide;
  std::vector<uint32_t> always;
  size_t covered = 0;  // entities of the index placed so far
};

struct SearchIndexState {
  bool enabled = true;
  bool valid = false;
  const StoreContext* context = nullptr;
  WindowTextFrameFn textFrame = nullptr;
  std::vector<IndexedEntity> entities;                 // oldest first: a higher slot is newer
  std::unordered_map<const Index*, uint32_t> members;  // entity to its slot
  // Slot numbers the grids still hold for entities that left the index
  // (their slots may hold others since: extra candidates, never missing
  // ones); too many and the index is built again.
  size_t stale = 0;
  std::vector<std::unique_ptr<SheetGrid>> grids;
  std::vector<uint32_t> seen;
  uint32_t seenMark = 0;
  int builds = 0;
};

// Never destroyed: the store frees entities after static destructors ran.
SearchIndexState& IndexState() {
  static SearchIndexState* state = new SearchIndexState;
  return *state;
}

// A freed record's address may come back as another entity: its slot no
// longer answers for any record, and a chain that still seems to hold it
// is not the one indexed.
void OnEntityFreed(const Index* entity) {
  SearchIndexState& s = IndexState();
  if (!s.valid) return;
  const auto it = s.members.find(entity);
  if (it == s.members.end()) return;
  s.entities[it->second].entity = nullptr;
  s.members.erase(it);
}

bool IsSearchedPrimitive(uint32_t kind) {
  return ApertureTestForKind(kind) != nullptr || PickTestForKind(kind) != nullptr;
}

void Widen(Point3d* min, Point3d* max, const Point3d& a, const Point3d& b, bool* has) {
  if (!*has) {
    *min = a;
    *max = b;
    *has = true;
    return;
  }
  min->x = std::min(min->x, a.x);
  min->y = std::min(min->y, a.y);
  min->z = std::min(min->z, a.z);
  max->x = std::max(max->x, b.x);
  max->y = std::max(max->y, b.y);
  max->z = std::max(max->z, b.z);
}

IndexedEntity DescribeEntity(Index* e) {
  IndexedEntity d;
  d.entity = e;
  d.first = e->firstSubrecord;
  d.last = e->lastSubrecord;
  d.flags = e->flags & ~kFlagsDelBit;
  d.classNo = e->classNo;
  // The sheet rule of the aperture search finds these by a rectangle of
  // their own.
  if (e->classNo == kSearchIndexClassBitmap || e->classNo == kClassOle) {
    d.kind = BoxKind::kAlways;
    return d;
  }
  for (const SubrecordNode* n = e->firstSubrecord; n; n = n->next) {
    if (!n->data) continue;
    Index** children = nullptr;
    if (GetChildChainSlot(static_cast<int32_t>(n->kind), n->data, &children) == 0 && children && *children) {
      d.kind = BoxKind::kAlways;  // the pick may test a named child
      return d;
    }
    if (!IsSearchedPrimitive(n->kind)) continue;
    if (n->kind == kKindPtext) {
      if (static_cast<const PText*>(n->data)->size_mode == kTextSizedByZoom) {
        d.kind = BoxKind::kAlways;
        return d;
      }
      d.hasTexts = true;
      continue;
    }
    Point3d a, b;
    if (GetPrimitiveExtents(n->kind, n->data, &a, &b) != 0 || !std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) {
      d.kind = BoxKind::kAlways;
      return d;
    }
    Widen(&d.min, &d.max, a, b, &d.hasBox);
  }
  d.kind = d.hasBox || d.hasTexts ? BoxKind::kBox : BoxKind::kNone;
  return d;
}

int ModeOfFlags(uint32_t flags) { return static_cast<int>(flags >> 30); }

// The entity's box on the sheet through the grid's matrix; false when it
// has none there (texts without a frame only).
bool SheetBoxOf(const IndexedEntity& d, const Matrix4d& m, SheetBox* out) {
  bool has = false;
  Point3d lo, hi;
  if (d.hasBox) {
    for (int i = 0; i < 8; ++i) {
      const Point3d corner{(i & 1) ? d.max.x : d.min.x, (i & 2) ? d.max.y : d.min.y, (i & 4) ? d.max.z : d.min.z};
      const Point3d p = TransformedPoint(corner, m);
      Widen(&lo, &hi, p, p, &has);
    }
  }
  if (d.hasTexts) {
    const MeasureSizeRecord* saved = CurrentMeasureSize;
    const MeasureSizeRecord* measure = nullptr;
    for (const SubrecordNode* n = d.entity->firstSubrecord; n; n = n->next) {
      if (n->kind == kKindMeasuresize && n->data) {
        measure = static_cast<const MeasureSizeRecord*>(n->data);
        break;
      }
    }
    CurrentMeasureSize = measure;
    for (const SubrecordNode* n = d.entity->firstSubrecord; n; n = n->next) {
      if (n->kind != kKindPtext || !n->data) continue;
      Point3d c[4];
      if (GetSearchTextFrame(n->data, m, c) != 0) continue;
      for (const Point3d& p : c) Widen(&lo, &hi, p, p, &has);
    }
    CurrentMeasureSize = saved;
  }
  if (!has || !std::isfinite(lo.x + lo.y + hi.x + hi.y)) return false;
  const double marginX = kBoxMargin + 1e-6 * (std::fabs(lo.x) + std::fabs(hi.x) + (hi.x - lo.x));
  const double marginY = kBoxMargin + 1e-6 * (std::fabs(lo.y) + std::fabs(hi.y) + (hi.y - lo.y));
  *out = SheetBox{lo.x - marginX, lo.y - marginY, hi.x + marginX, hi.y + marginY};
  return true;
}

long CellAt(double v, double origin, double size, long n) {
  const double c = std::floor((v - origin) / size);
  if (!(c > 0)) return 0;  // NaN too
  if (c >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<long>(c);
}

bool BelongsToGrid(const SheetGrid& g, const IndexedEntity& d) {
  return d.kind != BoxKind::kNone && ModeOfFlags(d.flags) == (g.model ? 1 : 0);
}

struct CellRange {
  long x0, x1, y0, y1;
};

CellRange CellsOf(const SheetGrid& g, double x0, double y0, double x1, double y1) {
  return CellRange{CellAt(x0, g.originX, g.cellW, g.nx), CellAt(x1, g.originX, g.cellW, g.nx),
                   CellAt(y0, g.originY, g.cellH, g.ny), CellAt(y1, g.originY, g.cellH, g.ny)};
}

// How many cells of the side span the length: 1 to 1024, also when the
// drawing's extent overflows (damaged coordinates make it infinite).
long CellsAlong(double length, double side) {
  const double n = std::ceil(length / side);
  if (!(n >= 1)) return 1;  // NaN too
  return n >= 1024 ? 1024 : static_cast<long>(n);
}

// Sizes the cells to the boxes (about one cell per box, square cells, at
// most 1024 a side) and places them: the boxes over many cells go on the
// list of wide ones.
void LayOutGrid(SheetGrid& g, const std::vector<std::pair<uint32_t, SheetBox>>& boxes) {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  if (!boxes.empty()) {
    x0 = y0 = HUGE_VAL;
    x1 = y1 = -HUGE_VAL;
    for (const auto& [slot, b] : boxes) {
      x0 = std::min(x0, b.x0);
      y0 = std::min(y0, b.y0);
      x1 = std::max(x1, b.x1);
      y1 = std::max(y1, b.y1);
    }
  }
  const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
  const double count = std::clamp(static_cast<double>(boxes.size()), 1.0, 1048576.0);
  const double side = std::sqrt(w * h / count);
  g.nx = CellsAlong(w, side);
  g.ny = CellsAlong(h, side);
  g.originX = x0;
  g.originY = y0;
  g.cellW = w / static_cast<double>(g.nx);
  g.cellH = h / static_cast<double>(g.ny);
  const size_t cells = static_cast<size_t>(g.nx * g.ny);
  // Counted first, then filled: one allocation for all cells.
  g.cellStart.assign(cells + 1, 0);
  std::vector<CellRange> ranges(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const SheetBox& b = boxes[i].second;
    ranges[i] = CellsOf(g, b.x0, b.y0, b.x1, b.y1);
    const CellRange& r = ranges[i];
    if ((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kMaxCellsPerBox) {
      g.wide.push_back(boxes[i].first);
      ranges[i].x0 = 1;  // placed in no cell
      ranges[i].x1 = 0;
      continue;
    }
    for (long y = r.y0; y <= r.y1; ++y)
      for (long x = r.x0; x <= r.x1; ++x) ++g.cellStart[static_cast<size_t>(y * g.nx + x) + 1];
  }
  for (size_t c = 0; c < cells; ++c) g.cellStart[c + 1] += g.cellStart[c];
  g.cellItems.assign(g.cellStart[cells], 0);
  std::vector<uint32_t> fill(g.cellStart.begin(), g.cellStart.end() - 1);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const CellRange& r = ranges[i];
    for (long y = r.y0; y <= r.y1; ++y)
      for (long x = r.x0; x <= r.x1 && r.x0 <= r.x1; ++x)
        g.cellItems[fill[static_cast<size_t>(y * g.nx + x)]++] = boxes[i].first;
  }
  g.laidOutCount = boxes.size();
  g.added.clear();
  g.laidOut = true;
}

// Places the entities from `covered` on: the first time in new cells,
// later on the list of added boxes, until that grows long and the cells
// are laid out again for everything.
void CoverGrid(SearchIndexState& s, SheetGrid& g) {
  if (g.laidOut && g.covered >= s.entities.size()) return;
  std::vector<std::pair<uint32_t, SheetBox>> boxes;
  for (size_t i = g.covered; i < s.entities.size(); ++i) {
    const IndexedEntity& d = s.entities[i];
    if (!BelongsToGrid(g, d)) continue;
    SheetBox b;
    if (d.kind == BoxKind::kAlways)
      g.always.push_back(static_cast<uint32_t>(i));
    else if (SheetBoxOf(d, g.matrix, &b))
      boxes.emplace_back(static_cast<uint32_t>(i), b);
  }
  g.covered = s.entities.size();
  if (!g.laidOut) {
    LayOutGrid(g, boxes);
    return;
  }
  g.added.insert(g.added.end(), boxes.begin(), boxes.end());
  if (g.added.size() > 256 + g.laidOutCount / 4) {
    // Laid out again from scratch.
    g.laidOut = false;
    g.covered = 0;
    g.wide.clear();
    g.always.clear();
    g.added.clear();
    CoverGrid(s, g);
  }
}

void Rebuild(SearchIndexState& s) {
  s.entities.clear();
  s.members.clear();
  s.grids.clear();
  s.context = &CurrentStore();
  s.textFrame = GetSearchTextFrame();
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) s.entities.push_back(DescribeEntity(e));
  std::reverse(s.entities.begin(), s.entities.end());
  s.members.reserve(s.entities.size());
  for (size_t i = 0; i < s.entities.size(); ++i) s.members.emplace(s.entities[i].entity, static_cast<uint32_t>(i));
  s.stale = 0;
  s.valid = true;
  ++s.builds;
  SetEntityFreeObserver(OnEntityFreed);
}

bool SameAsIndexed(const Index* e, const IndexedEntity& d) {
  return e == d.entity && e->firstSubrecord == d.first && e->lastSubrecord == d.last &&
         (e->flags & ~kFlagsDelBit) == d.flags && e->classNo == d.classNo;
}

// Brings the index in line with the chain. The chain must read: entities
// the index does not hold (new ones, in front), then the indexed ones from
// some slot down to the oldest, unchanged. The slots above that one (undone
// entities, now in front of the head) leave the index; the new ones are
// taken in. Anything else builds it again.
void Synchronise(SearchIndexState& s) {
  if (!s.valid || s.context != &CurrentStore() || s.textFrame != GetSearchTextFrame()) {
    Rebuild(s);
    return;
  }
  std::vector<Index*> front;
  Index* e = CurrentStore().StoreHead;
  size_t keep = 0;
  for (; e; e = e->next) {
    const auto it = s.members.find(e);
    if (it != s.members.end()) {
      keep = it->second + size_t{1};
      break;
    }
    if (front.size() >= kMaxNewInFront) {
      Rebuild(s);
      return;
    }
    front.push_back(e);
  }
  for (size_t i = keep; i-- > 0; e = e->next) {
    if (!e || !SameAsIndexed(e, s.entities[i])) {
      Rebuild(s);
      return;
    }
  }
  if (e) {
    Rebuild(s);
    return;
  }
  if (keep < s.entities.size()) {
    for (size_t i = keep; i < s.entities.size(); ++i)
      if (s.entities[i].entity) s.members.erase(s.entities[i].entity);
    s.stale += s.entities.size() - keep;
    s.entities.resize(keep);
    for (auto& g : s.grids) g->covered = std::min(g->covered, keep);
    if (s.stale > keep / 4 + 1024) {
      Rebuild(s);
      return;
    }
  }
  for (auto it = front.rbegin(); it != front.rend(); ++it) {
    if (!s.members.emplace(*it, static_cast<uint32_t>(s.entities.size())).second) {
      Rebuild(s);  // met twice: the chain is not what it seems
      return;
    }
    s.entities.push_back(DescribeEntity(*it));
  }
}

SheetGrid& GridFor(SearchIndexState& s, bool model, const Matrix4d& matrix) {
  for (auto& g : s.grids) {
    if (g->model == model && std::memcmp(g->matrix.m, matrix.m, sizeof matrix.m) == 0) {
      CoverGrid(s, *g);
      return *g;
    }
  }
  // A few views at a time: the oldest view's grid goes first (the sheet's
  // grid stays).
  if (s.grids.size() >= 8) {
    for (auto it = s.grids.begin(); it != s.grids.end(); ++it) {
      if ((*it)->model) {
        s.grids.erase(it);
        break;
      }
    }
  }
  auto g = std::make_unique<SheetGrid>();
  g->model = model;
  g->matrix = matrix;
  s.grids.push_back(std::move(g));
  CoverGrid(s, *s.grids.back());
  return *s.grids.back();
}

void Gather(SearchIndexState& s, const SheetGrid& g, const Point3d& boxMin, const Point3d& boxMax,
            std::vector<uint32_t>* slots) {
  auto take = [&](uint32_t slot) {
    if (slot >= s.entities.size() || s.seen[slot] == s.seenMark) return;
    s.seen[slot] = s.seenMark;
    slots->push_back(slot);
  };
  for (uint32_t slot : g.always) take(slot);
  for (uint32_t slot : g.wide) take(slot);
  for (const auto& [slot, b] : g.added)
    if (b.x0 <= boxMax.x && b.x1 >= boxMin.x && b.y0 <= boxMax.y && b.y1 >= boxMin.y) take(slot);
  const CellRange r = CellsOf(g, boxMin.x, boxMin.y, boxMax.x, boxMax.y);
  for (long y = r.y0; y <= r.y1; ++y) {
    for (long x = r.x0; x <= r.x1; ++x) {
      const size_t c = static_cast<size_t>(y * g.nx + x);
      for (uint32_t i = g.cellStart[c]; i < g.cellStart[c + 1]; ++i) take(g.cellItems[i]);
    }
  }
}

}  // namespace

// Switched off, the index keeps what it holds: switched on again, the next
// search checks it against the chain like any other.
void SetEntitySearchIndexEnabled(bool enabled) { IndexState().enabled = enabled; }

bool EntitySearchIndexEnabled() { return IndexState().enabled; }

void InvalidateEntitySearchIndex() {
  SearchIndexState& s = IndexState();
  s.valid = false;
  s.entities.clear();
  s.members.clear();
  s.grids.clear();
  s.stale = 0;
}

int EntitySearchIndexBuildCount() { return IndexState().builds; }

void CollectSearchCandidates(const Matrix4d* modelToSheet, const Point3d& boxMin, const Point3d& boxMax,
                             std::vector<Index*>* candidates) {
  candidates->clear();
  SearchIndexState& s = IndexState();
  Synchronise(s);
  if (s.seen.size() < s.entities.size()) s.seen.resize(s.entities.size(), 0);
  if (++s.seenMark == 0) {
    std::fill(s.seen.begin(), s.seen.end(), 0);
    s.seenMark = 1;
  }
  std::vector<uint32_t> slots;
  Gather(s, GridFor(s, false, UnitMatrix), boxMin, boxMax, &slots);
  if (modelToSheet) Gather(s, GridFor(s, true, *modelToSheet), boxMin, boxMax, &slots);
  // Newest first, as the chain runs.
  std::sort(slots.begin(), slots.end(), std::greater<uint32_t>());
  candidates->reserve(slots.size());
  for (uint32_t slot : slots) candidates->push_back(s.entities[slot].entity);
}
