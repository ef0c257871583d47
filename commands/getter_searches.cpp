/*
 * Walks the entity store, or asks the pick searches, for what lies in a window, at a click, in a
 * group, under given numbers or between user marks, and appends it as units to the caller's list.
 * The entity searches share each record's selectMark: a record is taken only while it carries the
 * caller's mark. Where one search may meet a record twice, the mark is set to kMarkSearching on
 * taking and put back before returning. The primitive search ignores marks, so one entity can give
 * several units. The list class keeps the units and their division into groups.
 */
#include "commands/getter_searches.h"

#include <algorithm>
#include <cstring>

#include "document/aperture_search.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/pick_search.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/pick_tests.h"
#include "entitygeom/window_test.h"
#include "geometry/vector.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"

namespace {

constexpr int kSearchesClassUserMark = 3;
// The greatest layer the whole-store searches accept; layer 1536 itself still passes.
constexpr int kSearchesLastOrdinaryLayer = 1536;
constexpr int kSearchesPickApertureRegistry = 2002;
constexpr int kSearchesDefaultPickAperture = 10;
// Flag-byte bits of the primitives the entity searches skip.
constexpr int kSearchesSearchSkipMask = 8;
// And those the primitive search skips.
constexpr int kSearchesPrimitiveSkipMask = 120;

bool SearchesDeleted(const Index& e) { return (e.flags & kFlagsDelBit) != 0; }
// The mode sits from bit 30 of the flags up, so flags 0x40000000 give mode 1. Mode 0 entities are
// tested on the sheet, the others through a view.
int SearchesModeOf(const Index& e) { return static_cast<int>(e.flags >> 30); }
int SearchesLayerOf(const Index& e) { return e.layer & 0xffff; }
bool SearchesModeMatches(const Index& e, int modeFilter) { return modeFilter == -1 || SearchesModeOf(e) == modeFilter; }

// A new unit of the record, its mark -1 while it lies in the result.
std::unique_ptr<ArgUnitEnt> SearchesTake(Index* e, int pickedBy) {
  auto unit = std::make_unique<ArgUnitEnt>();
  // The reference copies selectMark as it is now, so it must be built before the mark is changed
  // below; otherwise each unit would carry the searching mark.
  unit->SetEntity(EntityRefOf(e));
  unit->m_pickedBy = pickedBy;
  e->selectMark = kMarkSearching;
  return unit;
}

// Every -1 mark the units from `first` on hold goes back to `mark`.
void SearchesRestoreMarks(ArgUnitEntList* list, int first, int mark) {
  // Units before `first` were in the list when the search began and are left alone.
  for (int i = first; i < list->GetCount(); ++i) {
    Index* e = list->Get(i)->GetEntity().record;
    if (e && e->selectMark == kMarkSearching) e->selectMark = mark;
  }
}

const Database* SearchesDatabase() { return GetCurrentDatabase(); }

// Id 0 stands for no view, as BuildCursorUnit writes it; the result is then null, as it is without
// a database.
const ViewRecord* SearchesViewById(uint64_t id) {
  const Database* db = SearchesDatabase();
  return db && id != 0 ? db->Views().FindScreenById(id) : nullptr;
}

bool SearchesRectsOverlap(const ViewRecord& view, double x0, double y0, double x1, double y1) {
  const ViewPlacement& p = view.placement[0];
  const double vx0 = std::min(p.frameMin.x, p.frameMax.x), vx1 = std::max(p.frameMin.x, p.frameMax.x);
  const double vy0 = std::min(p.frameMin.y, p.frameMax.y), vy1 = std::max(p.frameMin.y, p.frameMax.y);
  constexpr double kTol = 0.001;
  return !(x1 < vx0 - kTol || x0 > vx1 + kTol || y1 < vy0 - kTol || y0 > vy1 + kTol);
}

// The screen number is in bits 56 to 61 of a view key, so 0x0300000000000000 gives 3. Six bits
// reach 63 at most, which is why the window search compares screens only for windows below 64.
int SearchesScreenOf(uint64_t key) { return static_cast<int>((key >> 56) & 0x3f); }

// The window test of the record through the view (null: on the sheet), in
// each clip frame of the entity's mode number or once unclipped.
bool SearchesMeetsWindow(const Point3d& a, const Point3d& b, int code, const ViewRecord* view, const Index* e,
                         int* position) {
  WindowSearch search;
  if (const Database* db = SearchesDatabase()) search.tessellation = db->Shading().settings.drawingDivision;
  if (!view) {
    Matrix4d identity;
    MatrixIdentity(&identity);
    return TestEntityInWindow(a, b, code, identity, identity, e, kSearchesSearchSkipMask, position, &search) == 0;
  }
  const int modeNumber = static_cast<int>((e->flags >> 24) & 0x3f);
  bool anyFrame = false;
  for (const ClipFrameRecord* frame = view->clipFrames; frame; frame = frame->next) {
    // Several frames may carry the same number; a hit inside one of them is enough.
    if (frame->key != modeNumber) continue;
    anyFrame = true;
    ViewClipBox box;
    GetViewClipBox(*frame, &box);
    search.clip = &box;
    if (TestEntityInWindow(a, b, code, view->sheetToModel, view->modelToSheet, e, kSearchesSearchSkipMask, position,
                           &search) == 0)
      return true;
  }
  // A frame applied and the entity was in none of them. Going on to the unclipped test would pick
  // parts that the frames cut away.
  if (anyFrame) return false;
  search.clip = nullptr;
  return TestEntityInWindow(a, b, code, view->sheetToModel, view->modelToSheet, e, kSearchesSearchSkipMask, position,
                            &search) == 0;
}

}  // namespace

// ---- ArgUnitEntList -------------------------------------------------------

void ArgUnitEntList::Append(std::unique_ptr<ArgUnitEnt> unit, bool head) {
  // Null units are dropped, so Holds can follow the pointer of each node without a test.
  if (!unit) return;
  m_nodes.push_back(Node{std::move(unit), head ? 1 : 0});
}

void ArgUnitEntList::Prepend(std::unique_ptr<ArgUnitEnt> unit) {
  if (!unit) return;
  // The new unit heads a group, but the node that was first keeps its own flag. If that flag is 0,
  // it was a head by position only and now joins the new unit's group.
  m_nodes.insert(m_nodes.begin(), Node{std::move(unit), 1});
}

void ArgUnitEntList::TakeAll(ArgUnitEntList* other) {
  // Taking from itself would grow the vector while the loop runs over it, hence the second test.
  if (!other || other == this) return;
  for (Node& node : other->m_nodes) m_nodes.push_back(std::move(node));
  other->m_nodes.clear();
}

// The list keeps ownership; an index outside it gives null.
ArgUnitEnt* ArgUnitEntList::Get(int index) const {
  return index >= 0 && index < GetCount() ? m_nodes[static_cast<size_t>(index)].unit.get() : nullptr;
}

bool ArgUnitEntList::IsHead(int index) const {
  // The first node heads a group whatever its flag says.
  return index == 0 || (index > 0 && index < GetCount() && m_nodes[static_cast<size_t>(index)].head != 0);
}

int ArgUnitEntList::CountGroups() const {
  int groups = 0;
  for (int i = 0; i < GetCount(); ++i) groups += IsHead(i) ? 1 : 0;
  return groups;
}

// The range is half open. With head flags 1,0,0,1,0, group 0 gives 0 to 3 and group 1 gives 3 to
// 5. A negative or too large group returns false and leaves both outputs untouched.
bool ArgUnitEntList::GroupRange(int group, int* begin, int* end) const {
  int seen = -1;
  for (int i = 0; i < GetCount(); ++i) {
    if (!IsHead(i)) continue;
    if (++seen != group) continue;
    int j = i + 1;
    while (j < GetCount() && !IsHead(j)) ++j;
    *begin = i;
    *end = j;
    return true;
  }
  return false;
}

std::unique_ptr<ArgUnitEnt> ArgUnitEntList::Remove(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  std::unique_ptr<ArgUnitEnt> unit = std::move(m_nodes[static_cast<size_t>(index)].unit);
  // Read before the erase, since afterwards the same index names the following unit, which then
  // takes over the flag. If the removed unit was alone in its group, the follower is already a
  // head and nothing changes.
  const int head = m_nodes[static_cast<size_t>(index)].head;
  m_nodes.erase(m_nodes.begin() + index);
  // The group keeps a head when its head goes.
  if (head && index < GetCount()) m_nodes[static_cast<size_t>(index)].head = 1;
  return unit;
}

// A negative index empties the list; one at or past the end changes nothing.
void ArgUnitEntList::Truncate(int index) {
  if (index < 0) index = 0;
  if (index < GetCount()) m_nodes.erase(m_nodes.begin() + index, m_nodes.end());
}

bool ArgUnitEntList::Holds(const Index* record) const {
  // Without this test a null record would match a unit that has no record.
  if (!record) return false;
  return std::any_of(m_nodes.begin(), m_nodes.end(),
                     [&](const Node& node) { return node.unit->GetEntity().record == record; });
}

// ---- Units and the cursor ---------------------------------------------------

ArgEntityRef EntityRefOf(Index* record) {
  ArgEntityRef ref;
  // A null record gives the reference in its default state.
  if (!record) return ref;
  ref.number = EntityIdOf(*record);
  ref.classNo = record->classNo;
  ref.layer = record->layer;
  ref.afterLayer = static_cast<int32_t>(record->layerHigh);
  ref.variant = record->variant;
  ref.classOrder = GetEntityClassOrder(record);
  ref.typeIndex = GetEntityTypeIndex(record);
  // A snapshot: later changes of the record's mark do not reach the reference.
  ref.mark = record->selectMark;
  ref.record = record;
  return ref;
}

// The record the unit carries wins; the lookup by number serves units that have only a number.
// Null when the unit has no entity or the lookup fails.
Index* UnitRecord(const ArgUnitEnt& unit) {
  if (!unit.HasEntity()) return nullptr;
  if (Index* own = unit.GetEntity().record) return own;
  Index* found = nullptr;
  return FindEntityByNumber(unit.GetEntityNumber(), &found) == 0 ? found : nullptr;
}

// Without a database or an active view this returns false and leaves the output untouched.
bool CursorToDrawing(const Database* database, int x, int y, Point3d* out) {
  const ViewCanvas* view = database ? database->GetActiveView() : nullptr;
  if (!view) return false;
  view->ClientToDrawing(x, y, &out->x, &out->y);
  out->z = 0;
  return true;
}

void BuildCursorUnit(const Database* database, const ArgUnit& source, ArgUnitPnt* unit) {
  unit->m_pick = source.m_pick;
  unit->m_window = source.m_window;
  const ViewRecord* view =
      database ? database->Views().FindScreenAt(source.m_window, source.m_pick.x, source.m_pick.y) : nullptr;
  unit->m_viewId = view ? view->key : 0;
  // The raw pick stands as the point itself, in sheet coordinates, hence the model flag 0 below.
  unit->m_point = source.m_pick;
  unit->m_model = 0;
  unit->m_kind = kArgUnitRawPick;
}

double GetPickAperture(const Database* database) {
  int pixels = RegCtrl::GetRegInt(kSearchesPickApertureRegistry);
  if (pixels <= 0) pixels = kSearchesDefaultPickAperture;
  const ViewCanvas* view = database ? database->GetActiveView() : nullptr;
  // A missing view or a scale that is not positive counts as 1, which also keeps the division
  // below from meeting zero. At 10 pixels and scale 2 the aperture is 5 drawing units.
  const double scale = view && view->m_dScaleX > 0 ? view->m_dScaleX : 1.0;
  return pixels / scale;
}

void ListMarkNames(std::vector<std::string>* names) {
  names->clear();
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (SearchesDeleted(*e) || e->classNo != kSearchesClassUserMark) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindName, 1, &data) == 0 && data && *static_cast<const char*>(data))
      names->push_back(static_cast<const char*>(data));
    else
      names->push_back(" ");
  }
}

// ---- The searches ---------------------------------------------------------------

int SearchEntitiesInWindow(const ArgUnitPnt& press, const ArgUnitPnt& release, int rectMode, int modeFilter,
                           ArgUnitEntList* list, int mark) {
  // The drag may run in any direction; the window test and the overlap test get ordered corners.
  const Point3d a{std::min(press.m_pick.x, release.m_pick.x), std::min(press.m_pick.y, release.m_pick.y), 0};
  const Point3d b{std::max(press.m_pick.x, release.m_pick.x), std::max(press.m_pick.y, release.m_pick.y), 0};
  static constexpr int kCodes[4] = {kSelectAllInside, kSelectNotAllOutside, kSelectAllOutside, kSelectNotAllInside};
  // A rectMode outside 0 to 3 searches as 0, though the units record the value as passed.
  const int code = kCodes[rectMode >= 0 && rectMode < 4 ? rectMode : 0];
  const int window = press.m_window;
  const int first = list->GetCount();

  // The views whose model entities take part.
  std::vector<const ViewRecord*> views;
  if (modeFilter != 0) {
    // Filter 1, or a window outside 1 to 63, uses only the view of the press. Otherwise each view
    // on that screen that meets the rectangle takes part. Filter 0 leaves the list of views empty.
    if (modeFilter == 1 || window >= 64 || window < 1) {
      if (const ViewRecord* own = SearchesViewById(press.m_viewId)) views.push_back(own);
    } else {
      for (const ViewRecord* v = CurrentDrawingContext().ViewListHead; v; v = v->next)
        if (SearchesScreenOf(v->key) == window && SearchesRectsOverlap(*v, a.x, a.y, b.x, b.y)) views.push_back(v);
    }
  }
  auto take = [&](Index* e, int position) {
    auto unit = SearchesTake(e, kPickedByWindow);
    unit->m_pick = press.m_pick;
    unit->m_window = window;
    // The press's view is recorded even when the hit came through another view.
    unit->m_viewId = press.m_viewId;
    unit->m_hitPrimitive = position;
    unit->m_corner1 = a;
    unit->m_corner2 = b;
    unit->m_rectMode = rectMode;
    list->Append(std::move(unit));
  };
  for (const ViewRecord* view : views) {
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
      // An entity taken through an earlier view now has the searching mark and fails the last
      // test, so one visible in two views is listed once.
      if (SearchesDeleted(*e) || SearchesModeOf(*e) == 0 || e->selectMark != mark) continue;
      if (!ViewSearchesEntity(*view, e)) continue;
      int position = 0;
      if (SearchesMeetsWindow(a, b, code, view, e, &position)) take(e, position);
    }
  }
  if (modeFilter != 1) {
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
      if (SearchesDeleted(*e) || SearchesModeOf(*e) != 0 || e->selectMark != mark) continue;
      // For sheet entities the six bits from bit 24 are compared with the window number; model
      // entities use the same bits to choose their clip frames.
      if (static_cast<int>((e->flags >> 24) & 0x3f) != window || IsEntityMasked(e, 1) != 0) continue;
      int position = 0;
      if (SearchesMeetsWindow(a, b, code, nullptr, e, &position)) take(e, position);
    }
  }
  SearchesRestoreMarks(list, first, mark);
  return 1;
}

int SearchEntitiesAtPoint(const ArgUnitPnt& cursor, double radius, int modeFilter, ArgUnitEntList* list, int mark) {
  const Database* db = SearchesDatabase();
  TessellationSettings tessellation;
  if (db) tessellation = db->Shading().settings.drawingDivision;
  const ViewRecord* view = db ? db->Views().FindScreenAt(cursor.m_window, cursor.m_pick.x, cursor.m_pick.y) : nullptr;
  const int first = list->GetCount();
  uint64_t number = 0;
  int position = 0;
  Index* e = nullptr;
  // The first call, with 0, starts the search and the later ones, with 1, continue it; a result
  // other than 0 ends it.
  for (int next = 0; FindEntityInAperture(next, cursor.m_pick.x, cursor.m_pick.y, radius, kSearchesSearchSkipMask,
                                          &number, &position, &e, tessellation) == 0;
       next = 1) {
    // A record the aperture search returns again was marked when taken and is passed over here.
    if (!e || e->selectMark != mark || !SearchesModeMatches(*e, modeFilter)) continue;
    auto unit = SearchesTake(e, kPickedByClick);
    unit->m_pick = cursor.m_pick;
    unit->m_window = cursor.m_window;
    unit->m_viewId = view ? view->key : 0;
    unit->m_hitPrimitive = position;
    list->Append(std::move(unit));
  }
  SearchesRestoreMarks(list, first, mark);
  return 1;
}

namespace {

// The whole-store searches' rule: a live entity with the mark and the mode,
// on an ordinary layer, not hidden by the masks, goes into the list.
void SearchesAppendOrdinary(Index* e, int modeFilter, int mark, int pickedBy, ArgUnitEntList* list) {
  if (SearchesDeleted(*e) || e->selectMark != mark || !SearchesModeMatches(*e, modeFilter)) return;
  const int layer = SearchesLayerOf(*e);
  if (layer < 1 || layer > kSearchesLastOrdinaryLayer || IsEntityMasked(e, 1) != 0) return;
  // The mark is left alone: a single walk through the store meets each record once, so there is
  // nothing to guard against or restore.
  auto unit = std::make_unique<ArgUnitEnt>();
  unit->SetEntity(EntityRefOf(e));
  unit->m_pickedBy = pickedBy;
  list->Append(std::move(unit));
}

}  // namespace

int SearchAllEntities(int modeFilter, ArgUnitEntList* list, int mark) {
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    SearchesAppendOrdinary(e, modeFilter, mark, kPickedAll, list);
  return 1;
}

int SearchGroupMembers(const ArgUnitEnt& hit, int modeFilter, ArgUnitEntList* list, int mark) {
  Index* start = UnitRecord(hit);
  // A hit without a record has no group to follow; the list stays as it was and the result is
  // still 1.
  if (!start) return 1;
  const int first = list->GetCount();
  // The hit stands for itself: a ring of links comes back to it and stops.
  const int hitMark = start->selectMark;
  start->selectMark = kMarkSearching;
  auto walk = [&](Index* (*step)(const Index*)) {
    for (Index* e = step(start); e && e->selectMark != kMarkSearching; e = step(e)) {
      // A member that fails the filter is skipped without ending the walk, so those beyond it are
      // still reached.
      if (e->selectMark != mark || !SearchesModeMatches(*e, modeFilter)) continue;
      auto unit = SearchesTake(e, kPickedAsGroupMember);
      unit->m_pick = hit.m_pick;
      unit->m_window = hit.m_window;
      unit->m_viewId = hit.m_viewId;
      list->Append(std::move(unit));
    }
  };
  // In an open chain A, B, C, D with the hit on B, the two walks append A, then C and D. In a ring
  // A, B, C hit at A, the first walk takes C and B, and the second stops at once on the marked B.
  walk(&GetGroupPrev);
  walk(&GetGroupNext);
  // The hit is not in the list, so the restore below would miss it, and its own mark may differ
  // from `mark`.
  start->selectMark = hitMark;
  SearchesRestoreMarks(list, first, mark);
  return 1;
}

int SearchEntitiesByNumber(const std::vector<uint64_t>& numbers, int limit, int modeFilter, ArgUnitEntList* list,
                           int mark) {
  // -1 means no limit; 0 and anything below -1 take nothing.
  if (limit == 0 || limit < -1) return 1;
  const int first = list->GetCount();
  int taken = 0;
  for (uint64_t number : numbers) {
    // The limit counts entities taken, not numbers tried. Numbers 5, 5, 7 with limit 2 can give 5
    // and 7, as the second 5 fails the mark test.
    if (limit != -1 && taken >= limit) break;
    Index* e = nullptr;
    if (FindEntityByNumber(number, &e) != 0 || !e) continue;
    if (e->selectMark != mark || !SearchesModeMatches(*e, modeFilter) || IsEntityMasked(e, 1) != 0) continue;
    auto unit = SearchesTake(e, kPickedByNumber);
    list->Append(std::move(unit));
    ++taken;
  }
  SearchesRestoreMarks(list, first, mark);
  return 1;
}

namespace {

Point3d SearchesPointAt(const double* g) { return Point3d{g[0], g[1], g[2]}; }

// The hit geometry of the pick search (laid out by hit kind, entitygeom/
// pick_tests.h) as a primitive unit's hit.
PrimitiveHit SearchesHitOf(int hitKind, const double* g) {
  PrimitiveHit hit;
  switch (hitKind) {
    case kPrimSubPoint:
      hit.p0 = SearchesPointAt(g);
      hit.value = g[3];
      break;
    case kPrimSubLine:
      hit.p0 = SearchesPointAt(g);
      hit.p1 = SearchesPointAt(g + 3);
      break;
    case kPrimSubCircle:
    case kPrimSubArc:
    case kPrimHitSpiral:
      hit.p0 = SearchesPointAt(g);
      hit.axis1 = SearchesPointAt(g + 3);
      hit.axis2 = SearchesPointAt(g + 6);
      hit.value = g[9];
      hit.startAngle = g[10];
      hit.endAngle = g[11];
      // The thirteenth value is read for the spiral only; circles and arcs get a rise of 0.
      hit.rise = hitKind == kPrimHitSpiral ? g[12] : 0.0;
      break;
    case kPrimSubText: {
      // The record as a node holds it: the block, then its text.
      PText text;
      // The block is copied out as bytes, because the buffer is an array of doubles, not a PText
      // object.
      std::memcpy(&text, g, sizeof text);
      const char* chars = text.text ? text.text : "";
      // The copy must not keep pointers into the search's data. The characters go directly behind
      // the block instead, with their closing zero: "AB" adds 3 bytes.
      text.text = nullptr;
      text.children = nullptr;
      const size_t length = std::strlen(chars) + 1;
      hit.text.resize(sizeof text + length);
      std::memcpy(hit.text.data(), &text, sizeof text);
      std::memcpy(hit.text.data() + sizeof text, chars, length);
      break;
    }
    case kPrimSubPolyline: {
      // The count comes first and is clamped to the outline's limit. Points start at g[3], so
      // point 2 is read from g[9] to g[11].
      const int count = std::clamp(static_cast<int>(g[0]), 0, kPickOutlinePoints);
      for (int i = 0; i < count; ++i) hit.vertices.push_back(SearchesPointAt(g + 3 + 3 * i));
      break;
    }
    case kPrimSubEllipse:
    case kPrimSubEllipticArc:
      hit.p0 = SearchesPointAt(g);
      hit.axis1 = SearchesPointAt(g + 3);
      hit.axis2 = SearchesPointAt(g + 6);
      hit.value = g[9];
      // The second radius takes g[10], which moves the angles one place on from where circles and
      // arcs have them.
      hit.radius2 = g[10];
      hit.startAngle = g[11];
      hit.endAngle = g[12];
      break;
    default:
      break;
  }
  return hit;
}

}  // namespace

int SearchPrimitivesAtPoint(const ArgUnitPnt& cursor, double radius, std::vector<std::unique_ptr<ArgUnitPrim>>* list) {
  TessellationSettings tessellation;
  if (const Database* db = SearchesDatabase()) tessellation = db->Shading().settings.drawingDivision;
  // One buffer serves each pick in turn, so SearchesHitOf must copy what it needs before the next
  // call overwrites it.
  std::vector<double> geometry(kPickGeometrySize);
  Index* e = nullptr;
  uint64_t key = 0, viewKey = 0;
  int position = 0, subIndex = 0, hitKind = 0, color = 0, style = 0;
  for (int next = 0;
       PickEntityAt(next, cursor.m_pick.x, cursor.m_pick.y, radius, kSearchesPrimitiveSkipMask, &e, &key, &position,
                    &subIndex, &viewKey, &hitKind, geometry.data(), &color, &style, tessellation) == 0;
       next = 1) {
    if (!e) continue;
    auto unit = std::make_unique<ArgUnitPrim>();
    unit->m_pick = cursor.m_pick;
    unit->m_window = cursor.m_window;
    unit->m_viewId = viewKey;
    unit->SetEntity(EntityRefOf(e));
    unit->m_hitPrimitive = position;
    unit->m_subIndex = subIndex;
    unit->m_world = cursor.m_model;
    unit->m_pickedBy = kPickedByClick;
    // On failure the unit in hand is dropped and the search ends, while units inserted before it
    // stay in the list.
    if (!unit->BuildPrimitive(hitKind, color, style, SearchesHitOf(hitKind, geometry.data()))) {
      MBarAddText("%s", Jp("[検索：エラー]プリミティブの作成に失敗しました。\r\n"));
      return 0;
    }
    // Inserting at the front reverses the order of finding: hits A, B, C leave the list as C, B,
    // A.
    list->insert(list->begin(), std::move(unit));
  }
  return 1;
}

int SearchMarkSegment(int segment, int modeFilter, ArgUnitEntList* list, int mark) {
  int marks = 0;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    // Deleted marks do not count, just as ListMarkNames leaves them out, so both number the
    // segments alike.
    if (SearchesDeleted(*e)) continue;
    if (e->classNo == kSearchesClassUserMark) {
      // With the store E1, M1, E2, M2, E3, segment 1 gives E2 and the walk ends at M2. A segment
      // past the last mark, or a negative one, gives nothing.
      if (++marks > segment) break;
      continue;
    }
    if (marks == segment) SearchesAppendOrdinary(e, modeFilter, mark, kPickedByMarkSegment, list);
  }
  return 1;
}
