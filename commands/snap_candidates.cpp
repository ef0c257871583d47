// The snap candidates of a point pick: what the release of a click offers
// (collection, passes by snap type, the choice among them).
#include <cmath>
#include <cstring>

#include "commands/cmd_manager.h"
#include "commands/get_pnts.h"
#include "commands/getter_searches.h"
#include "commands/search_manager.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/pick_search.h"
#include "document/screen_tables.h"
#include "document/view_canvas.h"
#include "entitygeom/pick_tests.h"
#include "geometry/point_ops.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/index.h"

namespace {

// While this is null, SearchPointPrimitives falls back to SearchPrimitivesAtPoint; a search set
// here replaces it entirely.
PointPrimitiveSearch g_primitiveSearch = nullptr;

// Measures in drawing coordinates and leaves z out, so model and drawing candidates compare on one
// scale. A candidate drawn at (3, 4, 9) is 5 away from a pick at (0, 0, 0).
double PlanDistance(const ArgUnitPnt& candidate, const Point3d& pick) {
  Point3d at;
  candidate.GetDrawingPoint(&at);
  return std::hypot(at.x - pick.x, at.y - pick.y);
}

}  // namespace

void SetPointPrimitiveSearch(PointPrimitiveSearch search) { g_primitiveSearch = search; }

int SearchPointPrimitives(const ArgUnitPnt& cursor, double radius, std::vector<std::unique_ptr<ArgUnitPrim>>* list) {
  if (g_primitiveSearch) return g_primitiveSearch(cursor, radius, list);
  return SearchPrimitivesAtPoint(cursor, radius, list);
}

double PointPickAperture() { return GetPickAperture(GetCurrentDatabase()); }

// ---- The collection on release ----------------------------------------------

bool GetPnts::OnButtonUpSnap() {
  Database* db = GetCurrentDatabase();
  const bool hasView = db && db->GetActiveView();
  // Without an active view the release is refused only when a manager is present; otherwise the
  // work goes on, and db may then be null.
  if (!hasView && GetManager()) return false;
  if (m_guideShown) {
    HideGuide();
    // Only noted here. The offset is added at the very end, after the searches and aperture tests
    // have worked on the unshifted points.
    m_guideShift = 1;
  }
  // A maximum of -1 means no limit. Once enough points are confirmed, the release counts as
  // handled and offers nothing new.
  if (m_maximum != -1 && GetConfirmedCount() >= m_maximum) return true;

  // Before a new pick the former candidates go.
  if (!m_twoPick) {
    RemoveTentativeMarks();
    m_tentative.reset();
    m_candidates.clear();
    m_current = -1;
    m_prims.clear();
    m_currentPrim = -1;
  }

  const ArgUnitPnt& press = GetPressUnit();
  const double aperture = PointPickAperture();
  const int anyPrimitiveSnap = kSearchEndPoint | kSearchNearest | kSearchMidPoint | kSearchCentre |
                               kSearchIntersection | kSearchTwoPick | kSearchPointEntity;
  bool anyBit = false;
  for (int bit = kSearchEndPoint; bit <= kSearchPointEntity; bit <<= 1)
    if ((bit & anyPrimitiveSnap) && IsSearchBit(bit)) anyBit = true;
  if (anyBit) {
    // The clearing above is skipped on a second pick, so the primitives of the first pick must go
    // here, or they would mix with the new ones.
    if (m_twoPick) m_prims.clear();
    SearchPointPrimitives(press, aperture, &m_prims);
    while (static_cast<int>(m_prims.size()) > kPointMaxPrimitives) m_prims.pop_back();
  }
  // A model pick snaps only on what its own view shows.
  if (press.IsModel() && !m_twoPick) {
    // The second of two picks skips this filter, so its primitives may belong to another view than
    // the press.
    std::erase_if(m_prims, [&](const std::unique_ptr<ArgUnitPrim>& p) { return p->m_viewId != press.m_viewId; });
  }
  if (m_firstPrim) {
    // The primitive chosen first is taken out, so that it is not intersected with itself.
    std::erase_if(m_prims, [&](const std::unique_ptr<ArgUnitPrim>& p) { return p->IsSame(*m_firstPrim); });
  }

  const bool twoPickMode = IsSearchBit(kSearchTwoPick) != 0;
  if (twoPickMode && m_twoPick && m_firstPrim) {
    DoTwoPickPasses();
  } else if (twoPickMode && !m_twoPick && !m_prims.empty()) {
    // The first of two picks only gathers primitives to choose from. It returns before the raw
    // pick is added and the candidate cycle starts; the points come with the next release. When
    // nothing was found, the normal passes run instead.
    m_twoPick = 1;
    m_currentPrim = 0;
    m_candidateNumber = 1;
    ShowTwoPickPrimitive();
    return true;
  } else {
    DoNormalPasses(aperture);
  }
  while (static_cast<int>(m_candidates.size()) > kPointMaxCandidates) m_candidates.pop_back();

  // This runs after the cap, so the list can exceed kPointMaxCandidates by four: a paper corner,
  // the origin, the grid point and the raw pick.
  if (!m_twoPick) AddExtraCandidates(aperture);

  // The raw pick is added in either case, so the cycle never starts on an empty list. Placed
  // first, it stands even before the grid point.
  auto raw = std::make_unique<ArgUnitPnt>(press);
  raw->m_kind = kArgUnitRawPick;
  if (IsFreeFirst())
    m_candidates.insert(m_candidates.begin(), std::move(raw));
  else
    m_candidates.push_back(std::move(raw));

  for (auto& candidate : m_candidates) candidate->m_space = GetInputTarget() == kInputModel1 ? 1 : 0;

  if (m_twoPick)
    LeaveTwoPick();
  else
    m_prims.clear();
  CopyLockForRelease();
  // Moves every candidate, the raw pick included, by the same vector. Only m_point changes; the
  // plan distances stay those of the unshifted points.
  if (m_guideShift)
    for (auto& candidate : m_candidates) candidate->m_point = pointops::Add(candidate->m_point, m_guideVector);
  StartCandidateCycle();
  return true;
}

// Intersects each primitive of the second pick with the first one. The priority sort runs last and
// so decides; distance ranks candidates of equal priority only as far as SelectionSort keeps equal
// keys in order. No candidate is dropped for lying outside the aperture.
void GetPnts::DoTwoPickPasses() {
  CollectSnapPoints(5, m_firstPrim.get());
  const Point3d pick = GetPressUnit().m_pick;
  for (auto& candidate : m_candidates) candidate->m_planDistance = PlanDistance(*candidate, pick);
  SelectionSort(&m_candidates, -1, [](const std::unique_ptr<ArgUnitPnt>& c) { return c->m_planDistance; });
  SelectionSort(&m_candidates, -1, [](const std::unique_ptr<ArgUnitPnt>& c) { return c->GetPriority(); });
}

void GetPnts::DoNormalPasses(double aperture) {
  if (IsSearchBit(kSearchPointEntity)) CollectSnapPoints(7, nullptr);
  if (IsSearchBit(kSearchEndPoint)) CollectSnapPoints(0, nullptr);
  if (IsSearchBit(kSearchEndPoint) && (m_nFlags & kGetterSnapGivenPoints)) {
    const Point3d pick = GetPressUnit().m_pick;
    // The points already given can be snapped to again. Each one is copied because m_units keeps
    // its own, and the unchecked cast requires every unit here to be an ArgUnitPnt.
    for (const auto& unit : m_units) {
      const auto& given = static_cast<const ArgUnitPnt&>(*unit);
      if (PlanDistance(given, pick) > aperture) continue;
      auto copy = std::make_unique<ArgUnitPnt>(given);
      copy->m_kind = kArgUnitRubberEnd;
      m_candidates.push_back(std::move(copy));
    }
  }
  if (IsSearchBit(kSearchIntersection)) {
    // Every unordered pair once: each primitive in turn is the partner of
    // those still in the list.
    std::vector<std::unique_ptr<ArgUnitPrim>> taken;
    // With A, B and C, A meets B and C, then B meets C, then C meets nothing: three pairs. The
    // partners stay alive in taken, which then restores the list in its old order for the passes
    // that follow.
    while (!m_prims.empty()) {
      std::unique_ptr<ArgUnitPrim> partner = std::move(m_prims.front());
      m_prims.erase(m_prims.begin());
      CollectSnapPoints(4, partner.get());
      taken.push_back(std::move(partner));
    }
    m_prims = std::move(taken);
  }
  if (IsSearchBit(kSearchIntersection) && (m_nFlags & kGetterRubberIntersection) && IsAnglePitchOn()) {
    // The rubber line lives only for this pass. AppendCandidate does not record it as a second
    // primitive, so no candidate is left referring to it.
    if (std::unique_ptr<ArgUnitPrim> rubber = MakeRubberLine()) CollectSnapPoints(6, rubber.get());
  }
  if (IsSearchBit(kSearchMidPoint)) CollectSnapPoints(2, nullptr);
  if (IsSearchBit(kSearchCentre)) CollectSnapPoints(3, nullptr);
  if (IsSearchBit(kSearchNearest)) CollectSnapPoints(1, nullptr);
  ChooseCandidates(aperture, kPointMaxCandidates);
}

void GetPnts::AddExtraCandidates(double aperture) {
  const ArgUnitPnt& press = GetPressUnit();
  const Point3d pick = press.m_pick;
  Database* db = GetCurrentDatabase();
  if (IsSearchBit(kSearchEndPoint) && press.IsDrawing() && db) {
    // A window number below 1 is read as screen 1.
    const int screen = std::max(press.m_window, 1);
    const double w = db->Tables().Papers().GetPaperSizeX(screen);
    const double h = db->Tables().Papers().GetPaperSizeY(screen);
    const Point3d corners[4] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}};
    // The first corner within the aperture wins and ends the loop. On a 420 by 297 paper with
    // aperture 5, a pick at (418, 1) is about 2.2 from (420, 0) and offers that corner.
    for (const Point3d& corner : corners) {
      if (std::hypot(corner.x - pick.x, corner.y - pick.y) > aperture) continue;
      auto unit = std::make_unique<ArgUnitPnt>(press);
      unit->m_point = corner;
      unit->m_kind = kArgUnitPaperCorner;
      m_candidates.push_back(std::move(unit));
      break;
    }
  }
  if (IsSearchBit(kSearchPointEntity)) {
    auto origin = std::make_unique<ArgUnitPnt>(press);
    origin->m_point = Point3d{0, 0, 0};
    origin->m_kind = kArgUnitOrigin;
    Point3d at;
    // The zero point lies in the space of the press, so it is converted to the drawing before it
    // is compared with the pick.
    origin->GetDrawingPoint(&at);
    if (std::hypot(at.x - pick.x, at.y - pick.y) <= aperture) m_candidates.push_back(std::move(origin));
  }
  if (IsSearchBit(kSearchGrid)) {
    auto grid = std::make_unique<ArgUnitPnt>(press);
    // Goes to the front, ahead of the points found on primitives, and is not tested against the
    // aperture.
    if (grid->SnapToGrid()) m_candidates.insert(m_candidates.begin(), std::move(grid));
  }
}

// Keeps the lock as it stood at the release, apart from the live members it is copied from.
void GetPnts::CopyLockForRelease() {
  m_releaseLock = m_lock;
  m_releaseLockVector = m_lockVector;
  m_releaseLockAxis = m_lockAxis;
}

// ---- The passes by snap type ------------------------------------------------

void GetPnts::AppendCandidate(std::unique_ptr<ArgUnitPnt> candidate, const ArgUnitPrim& primitive,
                              const ArgUnitPrim* partner) {
  // A snap that found nothing arrives as null and ends here, so CollectSnapPoints need not test
  // for it.
  if (!candidate) return;
  // For a model press a candidate must be expressible in the model; one that cannot be converted
  // is dropped.
  if (GetPressUnit().IsModel() && !candidate->ToModel()) return;
  const int kind = candidate->m_kind;
  if ((kind == kArgUnitIntersection || kind == kArgUnitPickIntersection || kind == kArgUnitRubberIntersection) &&
      (m_nFlags & kGetterProjectsToWorkPlane) && candidate->IsModel())
    candidate->ProjectToWorkPlane();
  candidate->SetPrimitive1(&primitive);
  if (partner && (kind == kArgUnitIntersection || kind == kArgUnitPickIntersection)) candidate->SetPrimitive2(partner);
  m_candidates.push_back(std::move(candidate));
}

// Adds at most one candidate per primitive. The types are 0 end, 1 nearest, 2 middle, 3 centre, 4
// to 6 intersection with the partner, and 7 point entity. Types 4 to 6 yield nothing without a
// partner.
void GetPnts::CollectSnapPoints(int type, const ArgUnitPrim* partner) {
  for (const auto& owned : m_prims) {
    const ArgUnitPrim& primitive = *owned;
    const int kind = primitive.GetKind();
    std::unique_ptr<ArgUnitPnt> snapped;
    switch (type) {
      case 0:
        if (kind != kArgUnitPrimPoint) snapped = primitive.SnapEnd();
        break;
      case 1:
        if (kind != kArgUnitPrimPoint) snapped = primitive.SnapNearest();
        break;
      case 2:
        if (kind != kArgUnitPrimPoint) snapped = primitive.SnapMiddle();
        break;
      case 3:
        if (kind != kArgUnitPrimPoint && kind != kArgUnitPrimLine && kind != kArgUnitPrimPolyline)
          snapped = primitive.SnapCentre();
        break;
      case 4:
      case 5:
      case 6:
        if (partner && kind != kArgUnitPrimPoint && partner->GetKind() != kArgUnitPrimPoint) {
          snapped = primitive.SnapIntersection(*partner);
          // Type 4 gives the base kind, 5 the next and 6 the one after, so the three intersection
          // kinds must keep consecutive values.
          if (snapped) snapped->m_kind = kArgUnitIntersection + (type - 4);
        }
        break;
      case 7:
        if (kind == kArgUnitPrimPoint) snapped = primitive.SnapPoint();
        break;
      default:
        break;
    }
    AppendCandidate(std::move(snapped), primitive, partner);
  }
}

// ---- The choice --------------------------------------------------------------

void GetPnts::ChooseCandidates(double aperture, int mergeCount) {
  // Inside the aperture priority beats distance; outside it distance alone orders the list. With
  // aperture 5 and distances 1, 4 and 9, near becomes 2: the point at 4 passes the one at 1 if its
  // priority value is lower, while the one at 9 stays last.
  const Point3d pick = GetPressUnit().m_pick;
  for (auto& candidate : m_candidates) candidate->m_planDistance = PlanDistance(*candidate, pick);
  using Entry = std::unique_ptr<ArgUnitPnt>;
  SelectionSort(&m_candidates, -1, [](const Entry& c) { return c->m_planDistance; });
  int near = 0;
  while (near < GetCandidateCount() && m_candidates[static_cast<size_t>(near)]->m_planDistance <= aperture) ++near;
  SelectionSort(&m_candidates, near, [](const Entry& c) { return c->m_kind; });
  SelectionSort(&m_candidates, near, [](const Entry& c) { return c->GetPriority(); });

  // One entity's point found twice is offered once; the same point on
  // another entity stays a candidate of its own.
  auto sameEntity = [](const ArgUnitPnt& a, const ArgUnitPnt& b) {
    const ArgUnitPrim* pa = a.GetPrimitive1();
    const ArgUnitPrim* pb = b.GetPrimitive1();
    // Two candidates without a primitive count as one entity; one with and one without do not.
    if (!pa || !pb) return !pa && !pb;
    return pa->GetEntityNumber() == pb->GetEntityNumber();
  };
  for (int i = 0; i < std::min(mergeCount, GetCandidateCount()); ++i) {
    // This refers to the unit, not to its slot in the vector, so it stays valid while later slots
    // are erased.
    ArgUnitPnt& kept = *m_candidates[static_cast<size_t>(i)];
    for (size_t j = static_cast<size_t>(i) + 1; j < m_candidates.size();) {
      ArgUnitPnt& later = *m_candidates[j];
      // Beyond the aperture the list is still in rising distance, so everything after this one is
      // farther than the kept point too.
      if (later.m_planDistance > kept.m_planDistance && later.m_planDistance > aperture) break;
      if (kept.IsSamePoint(later) && sameEntity(kept, later)) {
        // The duplicate becomes a child of the kept candidate. Its emptied slot is erased and j
        // stays, because the next candidate has moved into that place.
        kept.AddChild(std::move(m_candidates[j]));
        m_candidates.erase(m_candidates.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
}
