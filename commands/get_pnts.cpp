/*
 * Collects points for a command, with candidates to cycle through, a tentative point and a list of
 * confirmed ones. ShowCandidate copies a candidate, reforms the copy and keeps it as the tentative
 * point; Accept moves that into the confirmed units and tells the command. Back undoes one stage
 * per call, Clear all of them. In the two-pick mode primitives are cycled instead, and the first
 * accepted one is held for an intersection. Markers are removed by count, so each one added must
 * be matched by one removal. The rubber line is recomputed after changes to the points.
 */
#include "commands/get_pnts.h"

#include <cmath>
#include <cstdio>

#include "commands/cmd_manager.h"
#include "commands/naro_cmd.h"
#include "commands/search_manager.h"
#include "commands/store_snapper.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/point_ops.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/store.h"

using namespace pointops;

namespace {

// The marker shape of the point input.
constexpr int kPointMarkerShape = 1;
// How far (device pixels) the cursor must leave the press before the
// reform guide shows.
constexpr int kGuideThreshold = 16;

bool IsModelInput(int target) { return target == kInputModel1 || target == kInputModel2 || target == kInputModel4; }

// Three decimal places, so 1.23456 becomes 1.235.
double RoundToMm(double v) { return std::round(v * 1000.0) / 1000.0; }

// "%g" of a value rounded to 3 places, without a negative zero.
std::string G3(double v) {
  char buffer[64];
  // -0.0002 rounds to -0.0, which compares equal to 0 and is therefore printed from the literal
  // 0.0 instead of as "-0".
  const double r = RoundToMm(v);
  std::snprintf(buffer, sizeof buffer, "%g", r == 0 ? 0.0 : r);
  return buffer;
}

// Can return null when there is neither a manager nor a current drawing, so callers test the
// result before using it.
Database* DrawingOf(const FCmdManager* manager) { return manager ? &manager->GetDatabase() : GetCurrentDatabase(); }

}  // namespace

// ---- Construction ----------------------------------------------------------

GetPnts::GetPnts() {
  // One point unless the command asks for more (the commands expect it).
  SetArgCount(1, 1);
  m_strPrompt = Jp("１点目、・・・、");
  m_nFlags |= kGetterProjectsToWorkPlane | kGetterReformLength | kGetterReformAnglePitch | kGetterReformAngleOffset |
              kGetterKeepBaseHeight | kGetterSearchEnabled | kGetterReformGuide | kGetterReformGuideOnly;
  m_lineRubber.m_nKind = 2;
  m_lineRubber.SetColor(kPointTentativeColor);
  m_lineRubber.SetLinePattern(0);
  m_lineRubber.SetPenWidth(0);
}

// The views were handed the addresses of the two member rubbers in AttachRubbers, so both are
// detached before the members go away.
GetPnts::~GetPnts() {
  ClearHighlights();
  m_guideRubber.DetachAll();
  m_lineRubber.DetachAll();
}

bool GetPnts::AttachRubbers() {
  m_guideRubber.SetColor(kPointGuideColor);
  m_guideRubber.m_nDrawFlags = 16;
  if (Database* db = DrawingOf(GetManager())) {
    db->Views().AddRubberToViews(&m_guideRubber);
    db->Views().AddRubberToViews(&m_lineRubber);
  }
  return true;
}

// A key counts if it is held now or set in m_modifiers.
int GetPnts::Modifiers() const { return HeldModifierKeys() | m_modifiers; }

// ---- Counts, modes and texts -----------------------------------------------

int GetPnts::GetArgMode(int index) const {
  // A unit that exists answers for itself. An index with no unit yet is answered from the input
  // target, as for the next point.
  if (const ArgUnit* unit = GetUnit(index)) return unit->IsModel() ? 1 : 0;
  return IsModelInput(m_inputTarget) ? 1 : 0;
}

int GetPnts::GetArgModeNumber(int index) const {
  // Falls back in steps: the unit itself, the shown candidate, 1 for model input, the active
  // view's screen, and 1 when there is no view.
  if (const ArgUnit* unit = GetUnit(index)) return unit->GetModeNumber();
  if (const ArgUnitPnt* current = GetCandidate(m_current)) return current->GetModeNumber();
  if (IsModelInput(m_inputTarget)) return 1;
  Database* db = DrawingOf(GetManager());
  ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  return view ? view->m_nScreen : 1;
}

// Returns null for any index out of range. This matters because m_current is -1 while no candidate
// is shown, and callers pass it in unchecked.
const ArgUnitPnt* GetPnts::GetCandidate(int index) const {
  if (index < 0 || index >= GetCandidateCount()) return nullptr;
  return m_candidates[static_cast<size_t>(index)].get();
}

const ArgUnitPrim* GetPnts::GetPrimitive(int index) const {
  if (index < 0 || index >= GetPrimitiveCount()) return nullptr;
  return m_prims[static_cast<size_t>(index)].get();
}

const ArgUnit* GetPnts::GetSnapUnit() const {
  if (m_snapOverride) return m_snapOverride.get();
  return m_tentative.get();
}

const ArgUnit* GetPnts::GetCurrentUnit() const {
  if (m_currentOverride) return m_currentOverride.get();
  // m_rubber holds a position only after UpdateRubberLine has run once with an acceptable cursor;
  // until then there is no current unit.
  return m_rubberValid ? &m_rubber : nullptr;
}

void GetPnts::GetTipText(std::string* text) const {
  text->clear();
  char buffer[160];
  const ArgUnitPnt* candidate = GetCandidate(m_current);
  if (m_tentative && candidate) {
    std::snprintf(buffer, sizeof buffer, "%d/%d : ", m_candidateNumber, GetCandidateCount());
    *text += buffer;
    if (m_tentative->m_kind == kArgUnitMoved) {
      if (const char* name = ArgUnit::GetKindName(kArgUnitMoved)) *text += name;
      // ShowCandidate stores the unreformed candidate in m_reformSource, so the difference is the
      // displacement of the tentative point from where it was found.
      const Point3d by = Sub(m_tentative->m_point, m_reformSource.m_point);
      *text += " +(X:" + G3(by.x) + "mm　Y:" + G3(by.y) + "mm　Z:" + G3(by.z) + "mm)";
    } else {
      // Names each kind once, in order of first appearance, with the candidate's own kind first. A
      // candidate of kind 5 with children of kinds 7 and 5 lists 5 and 7.
      std::vector<int> kinds{candidate->m_kind};
      for (int i = 0; i < candidate->GetChildCount(); ++i) {
        const int kind = candidate->GetChild(i)->m_kind;
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
      }
      for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) *text += "・";
        if (const char* name = ArgUnit::GetKindName(kinds[i])) *text += name;
      }
      *text += " ";
      if (m_guideShift) *text += "+(" + m_guideText + ") ";
    }
  } else if (m_twoPick && GetPrimitive(m_currentPrim)) {
    std::snprintf(buffer, sizeof buffer, "%d/%d : 交点２ ", m_candidateNumber, GetPrimitiveCount());
    *text += buffer;
  }
  std::snprintf(buffer, sizeof buffer, "[%dヶ]", GetCount());
  *text += buffer;
  if (!m_tentative) return;
  // Only one extra line is added: Ctrl shows the stored text if there is one, else Shift shows the
  // coordinates, else a model candidate shows its floor level. Ctrl with no stored text falls
  // through to the other two.
  const int keys = Modifiers();
  if ((keys & kKeyCtrl) && !m_tentativeText.empty()) {
    *text += "\r\n" + m_tentativeText;
  } else if (keys & kKeyShift) {
    std::snprintf(buffer, sizeof buffer, "\r\n( X:%.3lf , Y:%.3lf , Z:%.3lf )", m_tentative->m_point.x,
                  m_tentative->m_point.y, m_tentative->m_point.z);
    *text += buffer;
  } else if (candidate && candidate->IsModel()) {
    std::snprintf(buffer, sizeof buffer, "\nFL%+g", RoundToMm(m_tentative->m_point.z));
    *text += buffer;
  }
}

bool GetPnts::GetTipPoint(Point3d* point) const {
  if (!m_tentative) return false;
  return m_tentative->GetDrawingPoint(point);
}

// The guide's text has priority while the guide is shown. The rubber text needs a reform flag and
// room for another point; a maximum of -1 means no upper limit.
void GetPnts::GetTip2Text(std::string* text) const {
  text->clear();
  if (m_guideShown) {
    *text = m_guideText;
    return;
  }
  const bool reforming = (m_nFlags & (kGetterReformLength | kGetterReformAnglePitch | kGetterReformAngleOffset)) != 0;
  const bool room = m_maximum == -1 || GetCount() < m_maximum;
  if (IsAcceptable() && IsTipOn() && reforming && room) *text = m_rubberText;
}

bool GetPnts::GetTip2Point(Point3d* point) const {
  // Asks GetTip2Text first, so a position is given only when there is text to show, and it belongs
  // to the same source: the cursor for the guide, the rubber unit otherwise.
  std::string text;
  GetTip2Text(&text);
  if (text.empty()) return false;
  return (m_guideShown ? GetCursorUnit() : m_rubber).GetDrawingPoint(point);
}

void GetPnts::GetArgText(std::string* text) const { *text = "Move:" + m_moveText; }

// ---- The candidate cycle ---------------------------------------------------

void GetPnts::StartCandidateCycle() {
  if (m_candidates.empty()) {
    UpdateRubberLine();
    return;
  }
  ShowCandidate(0);
}

// Shows one candidate and makes the tentative point from a reformed copy. The candidate itself is
// never altered, so calling this again with the same index discards a move.
void GetPnts::ShowCandidate(int index) {
  const ArgUnitPnt* candidate = GetCandidate(index);
  if (!candidate) return;
  // Must come before AddMarker: marks are taken off by count, so the old tentative marker has to
  // go while the flag still stands for it.
  RemoveTentativeMarks();
  m_current = index;
  m_candidateNumber = index + 1;
  AddMarker(*candidate, kPointTentativeColor);
  m_tentativeMarked = 1;
  BuildHighlights(*candidate);
  m_reformSource = *candidate;
  auto tentative = std::make_unique<ArgUnitPnt>(*candidate);
  ReformUnit(tentative.get(), false);
  m_tentative = std::move(tentative);
  m_freshText = 1;
  m_moveText.clear();
  UpdateRubberLine();
}

// Wraps round at the end: with three candidates, index 2 is followed by 0. In the two-pick mode
// the primitives are cycled the same way.
bool GetPnts::NextCandidate() {
  if (m_twoPick && !m_prims.empty()) {
    m_currentPrim = (m_currentPrim + 1) % GetPrimitiveCount();
    m_candidateNumber = m_currentPrim + 1;
    ShowTwoPickPrimitive();
    return true;
  }
  if (m_candidates.empty()) return true;
  ShowCandidate((m_current + 1) % GetCandidateCount());
  return true;
}

bool GetPnts::PrevCandidate() {
  if (m_twoPick && !m_prims.empty()) {
    // The count is added before subtracting 1 so that the remainder never turns negative: index 0
    // of 3 gives 2 % 3 = 2.
    m_currentPrim = (m_currentPrim + GetPrimitiveCount() - 1) % GetPrimitiveCount();
    m_candidateNumber = m_currentPrim + 1;
    ShowTwoPickPrimitive();
    return true;
  }
  if (m_candidates.empty()) return true;
  ShowCandidate((m_current + GetCandidateCount() - 1) % GetCandidateCount());
  return true;
}

// Confirms what is shown. In the two-pick mode the first call only stores a primitive and adds no
// point. With nothing tentative it does nothing further and still returns true.
bool GetPnts::Accept() {
  CancelPending();
  if (m_twoPick && !m_firstPrim && GetPrimitive(m_currentPrim)) {
    // The shown primitive becomes the first of the intersection.
    m_firstPrim = std::move(m_prims[static_cast<size_t>(m_currentPrim)]);
    // The slot just moved from is null, so the list is emptied at once instead of being cycled
    // again.
    m_prims.clear();
    m_currentPrim = -1;
    ClearHighlights();
    HighlightPrimitive(*m_firstPrim, kPointCommittedColor);
    return true;
  }
  if (m_candidates.empty() || !m_tentative) return true;
  // The tentative marker goes before the committed one is added. The candidates can be cleared
  // because m_tentative is a separate copy.
  RemoveTentativeMarks();
  m_candidates.clear();
  m_current = -1;
  if (!(m_nFlags & kGetterNoCommitMarkers)) AddMarker(*m_tentative, kPointCommittedColor);
  std::unique_ptr<ArgUnitPnt> committed = std::move(m_tentative);
  // Taken before push_back, so the command receives the number of points confirmed before this
  // one.
  const int index = GetConfirmedCount();
  // Copied because the pointer is moved into m_units on the next line, while the point is still
  // needed for SetLastPoint below.
  ArgUnitPnt last = *committed;
  m_units.push_back(std::move(committed));
  // A zero from PointAdded only leaves the remembered last point unchanged; it does not take the
  // unit out of the list here. Without a command the point is always remembered.
  const bool keep =
      !m_pCommand || m_pCommand->PointAdded(m_pCommand->m_nRepeat, m_pCommand->GetStackCount() - 1, index) != 0;
  if (keep) {
    last.m_kind = kArgUnitPrevious;
    SetLastPoint(last);
  }
  UpdateRubberLine();
  return true;
}

// With a maximum set, that many points are needed, even if the minimum is lower: 2 to 4 points
// complete at 4. Without one the minimum decides. At least one point is required either way.
bool GetPnts::IsComplete() const {
  const int count = GetConfirmedCount();
  if (m_maximum >= 0) return count >= std::max(m_maximum, 1);
  return count >= std::max(m_minimum, 1);
}

// Undoes the most recent stage only, in this order: pending input, typed value, move, two-pick
// mode, tentative point, last confirmed point. False means nothing was left to undo.
bool GetPnts::Back() {
  if (CancelPending()) return true;
  if (!m_freshText) {
    // A value being typed is dropped first.
    m_moveText.clear();
    m_freshText = 1;
    return true;
  }
  if (!m_candidates.empty() && m_tentative && m_tentative->m_kind == kArgUnitMoved) {
    // The candidate still holds its found position, so showing it again replaces the moved
    // tentative point.
    ShowCandidate(m_current);
    return true;
  }
  if (m_twoPick) {
    LeaveTwoPick();
    return true;
  }
  if (m_tentative || !m_candidates.empty()) {
    DropTentative();
    return true;
  }
  if (m_units.empty()) return false;
  // Tests the same flag as Accept. If the two differed, the marker of another point would be
  // removed or one would be left behind.
  if (!(m_nFlags & kGetterNoCommitMarkers)) RemoveMarkers(1);
  m_units.pop_back();
  UpdateRubberLine();
  return true;
}

// Runs through the stages of Back without stopping and reports whether anything was dropped.
bool GetPnts::Clear() {
  bool changed = CancelPending();
  if (!m_freshText) {
    m_moveText.clear();
    m_freshText = 1;
    changed = true;
  }
  if (m_twoPick) {
    LeaveTwoPick();
    changed = true;
  }
  if (m_tentative || !m_candidates.empty()) {
    DropTentative();
    changed = true;
  }
  if (!m_units.empty()) {
    // DropTentative has already taken off the tentative marker, so exactly one marker per
    // confirmed point remains to be removed.
    if (!(m_nFlags & kGetterNoCommitMarkers)) RemoveMarkers(static_cast<int>(m_units.size()));
    m_units.clear();
    changed = true;
  }
  UpdateRubberLine();
  return changed;
}

bool GetPnts::End() {
  HideGuide();
  m_lineRubber.SetVisible(0);
  return ArgGetter::End();
}

bool GetPnts::Leave() {
  HideGuide();
  m_lineRubber.SetVisible(0);
  return ArgGetter::Leave();
}

bool GetPnts::HasInput() const {
  return !m_freshText || !m_candidates.empty() || !m_prims.empty() || m_firstPrim || !m_units.empty();
}

// Without a tentative point the answer depends on whether the remembered last point would be
// accepted, the same test that TakeSearchPoint makes.
bool GetPnts::CanTakeSearchPoint(int /*stepId*/) const {
  if (m_tentative) return true;
  ArgUnitPnt last;
  GetLastPoint(&last);
  return IsUnitAcceptable(last);
}

// Offers the last point again as the sole candidate. Outside the two-pick mode a tentative point
// is accepted first, so the last point may be the very one just confirmed.
bool GetPnts::TakeSearchPoint() {
  if (m_twoPick)
    Back();
  else
    Accept();
  ArgUnitPnt last;
  GetLastPoint(&last);
  if (!IsUnitAcceptable(last)) return false;
  // At the maximum the newest confirmed point is given up to make room for the new candidate.
  if (m_maximum != -1 && GetCount() >= m_maximum) Back();
  auto candidate = std::make_unique<ArgUnitPnt>(last);
  candidate->m_space = GetInputTarget() == kInputModel1 ? 1 : 0;
  m_candidates.push_back(std::move(candidate));
  StartCandidateCycle();
  return true;
}

// Confirmed points and their markers stay. Only the tentative marker, the highlights and the
// candidates go.
void GetPnts::DropTentative() {
  RemoveTentativeMarks();
  m_current = -1;
  m_candidateNumber = 0;
  m_tentative.reset();
  m_candidates.clear();
  UpdateRubberLine();
}

// ---- Mouse -----------------------------------------------------------------

bool GetPnts::OnPress() {
  // Clears the mark of an earlier drag, so that its guide text is not added to the tip of the next
  // candidate.
  m_guideShift = 0;
  return true;
}

bool GetPnts::OnCancelPress() {
  HideGuide();
  return true;
}

bool GetPnts::OnHover(bool /*acceptable*/) {
  UpdateRubberLine();
  return true;
}

bool GetPnts::OnDrag(bool acceptable) {
  // No guide is shown while the two-pick search is on but its mode has not been entered yet.
  const bool twoPickPending = IsSearchBit(kSearchTwoPick) && !m_twoPick;
  if (!acceptable || !(m_nFlags & kGetterReformGuide) || twoPickPending) {
    HideGuide();
    return true;
  }
  const ArgUnitPnt& press = GetPressUnit();
  if (!m_guideShown) {
    // Not before the cursor has clearly left the press point.
    Database* db = DrawingOf(GetManager());
    ViewCanvas* canvas = db ? db->GetActiveView() : nullptr;
    // Turns the distance between the picks into device pixels. A move of 0.5 at scale 40 is 20
    // pixels and passes the threshold of 16. The sign of the scale is dropped, as an axis may be
    // flipped.
    const double sx = canvas ? std::fabs(canvas->m_dScaleX) : 1.0;
    const double sy = canvas ? std::fabs(canvas->m_dScaleY) : 1.0;
    const double dx = std::fabs(GetCursorUnit().m_pick.x - press.m_pick.x) * sx;
    const double dy = std::fabs(GetCursorUnit().m_pick.y - press.m_pick.y) * sy;
    // One axis over the threshold is enough. The test is skipped once the guide is shown, so
    // moving back towards the press point does not hide it.
    if (dx <= kGuideThreshold && dy <= kGuideThreshold) return true;
  }
  // A local copy is reformed, and m_guideVector below is taken from that result, not from the raw
  // cursor.
  ArgUnitPnt cursor = GetCursorUnit();
  Reform(&cursor, press, kReformGuide);
  double scale = 1;
  if (cursor.IsModel()) {
    const ViewRecord* view = cursor.GetViewRecord();
    // A missing view or a zero scale counts as 1.
    scale = view && view->placement[1].scale != 0 ? view->placement[1].scale : 1;
  }
  m_guideRubber.SetAngleLegs(cursor.GetMode(), cursor.GetModeNumber(), m_guidePoints[0], m_guidePoints[1],
                             m_guidePoints[2], scale);
  m_guideRubber.SetVisible(1);
  m_guideShown = 1;
  m_guideVector = Sub(cursor.m_point, press.m_point);
  return true;
}

void GetPnts::HideGuide() {
  m_guideRubber.SetVisible(0);
  m_guideShown = 0;
}

// ---- Rubber line -----------------------------------------------------------

void GetPnts::UpdateRubberLine() {
  if (IsAcceptable()) {
    m_rubber = GetCursorUnit();
    m_rubberValid = 1;
    m_rubberText.clear();
    m_rubberLine = 0;
    if (m_nFlags & kGetterCommandDrawsRubber) {
      if (m_pCommand)
        m_pCommand->DrawPointRubber(m_pCommand->m_nRepeat, m_pCommand->GetStackCount() - 1, GetCount(), &m_rubber,
                                    kReformRubber);
    } else {
      ReformUnit(&m_rubber, true);
    }
  } else {
    m_rubberLine = 0;
  }
  ShowRubberLine();
}

void GetPnts::ShowRubberLine() {
  if (!m_rubberLine) {
    m_lineRubber.SetVisible(0);
    return;
  }
  // The line is drawn on the sheet of the rubber unit.
  ArgUnitPnt start = m_rubber, end = m_rubber;
  start.m_point = m_rubberStart;
  end.m_point = m_rubberEnd;
  Point3d a, b;
  start.GetDrawingPoint(&a);
  end.GetDrawingPoint(&b);
  // An exclusive-or rubber: a shown one is taken off before it changes and
  // drawn again after; a hidden one shows once.
  const bool shown = m_lineRubber.IsVisible() != 0;
  // Erasing must happen before the end points change: an exclusive-or line disappears only when
  // drawn again at exactly the same place.
  if (shown) m_lineRubber.Erase();
  m_lineRubber.m_nMode = 0;
  m_lineRubber.m_nModeNumber = std::max(m_rubber.m_window, 1);
  m_lineRubber.m_p0 = a;
  m_lineRubber.m_p1 = b;
  if (shown)
    m_lineRubber.Redraw();
  else
    m_lineRubber.SetVisible(1);
}

// Turns the visible rubber line into a primitive, as if it were an entity of the drawing. Null
// means there is no line, the input is not acceptable or the primitive could not be built.
std::unique_ptr<ArgUnitPrim> GetPnts::MakeRubberLine() const {
  if (!m_rubberLine || !IsAcceptable()) return nullptr;
  auto line = std::make_unique<ArgUnitPrim>();
  const uint64_t mode = static_cast<uint64_t>(GetArgMode(0) & 0x3);
  const uint64_t modeNumber = static_cast<uint64_t>(GetArgModeNumber(0) & 0x3f);
  ArgEntityRef ref;
  // The mode fills the top two bits and the mode number the six below them. Mode 1 with number 3
  // gives 0x4300000000000000. The masks above keep either value from spilling into the other.
  ref.number = (mode << 62) | (modeNumber << 56);
  // HighlightEntityOf skips this class, so the line is not looked up in the store.
  ref.classNo = 51;
  ref.layer = kRubberLayer;
  line->SetEntity(ref);
  line->m_pick = m_rubber.m_pick;
  line->m_window = m_rubber.m_window;
  line->m_viewId = mode == 0 ? 0 : m_rubber.m_viewId;
  line->m_world = m_rubber.m_model;
  PrimitiveHit hit;
  hit.p0 = m_rubberStart;
  hit.p1 = m_rubberEnd;
  if (!line->BuildPrimitive(kPrimSubLine, 0, 0, hit)) return nullptr;
  return line;
}

// With no point to offer, out is left untouched and false is returned.
bool GetPnts::GetBasePoint(bool tentative, ArgUnitPnt* out) const {
  if (tentative && m_tentative) {
    *out = *m_tentative;
    return true;
  }
  if (m_units.empty()) return false;
  *out = static_cast<const ArgUnitPnt&>(*m_units.back());
  return true;
}

// ---- Marks -----------------------------------------------------------------

void GetPnts::AddMarker(const ArgUnitPnt& unit, int colour) {
  Database* db = DrawingOf(GetManager());
  if (!db) return;
  Point3d at;
  unit.GetDrawingPoint(&at);
  db->Views().AddMarkerInViews(std::max(unit.m_window, 1), kPointMarkerShape, colour, at.x, at.y);
}

void GetPnts::RemoveMarkers(int n) {
  if (Database* db = DrawingOf(GetManager())) db->Views().RemoveMarkersInViews(n);
}

void GetPnts::RemoveTentativeMarks() {
  // The flag guards the marker of a confirmed point: without it, a second call would remove one
  // marker too many.
  if (m_tentativeMarked) RemoveMarkers(1);
  m_tentativeMarked = 0;
  ClearHighlights();
}

// The rubbers were given these records through SetEntities, so they are hidden, detached and
// destroyed before the records are freed.
void GetPnts::ClearHighlights() {
  for (auto& rubber : m_highlights) {
    rubber->SetVisible(0);  // the views drop it at their next refresh
    rubber->DetachAll();
  }
  m_highlights.clear();
  for (Index* entity : m_highlightEntities) FreeEntity(entity);
  m_highlightEntities.clear();
}

void GetPnts::HighlightPrimitive(const ArgUnitPrim& primitive, int colour) {
  const PrimitiveEntity* temp = primitive.GetTemporaryEntity();
  Index* record = temp ? BuildSnapEntity(*temp) : nullptr;
  if (!record) return;
  // The record belongs to this list from here on and is freed by ClearHighlights.
  m_highlightEntities.push_back(record);
  auto rubber = std::make_unique<EntRubber>();
  rubber->SetColor(colour);
  rubber->SetLinePattern(0);
  rubber->SetPenWidth(0);
  if (Database* db = DrawingOf(GetManager())) db->Views().AddRubberToViews(rubber.get());
  rubber->SetEntities(record, 0);
  rubber->SetVisible(1);
  m_highlights.push_back(std::move(rubber));
}

void GetPnts::HighlightEntityOf(const ArgUnitPrim& primitive) {
  if (!primitive.HasEntity() || primitive.GetEntity().classNo == 51) return;
  Index* stored = nullptr;
  if (FindEntityByNumber(primitive.GetEntityNumber(), &stored) != 0 || !stored) return;
  // A copy is shown, so ClearHighlights can free it without touching the stored entity.
  Index* copy = CloneEntity(stored);
  if (!copy) return;
  m_highlightEntities.push_back(copy);
  auto rubber = std::make_unique<EntRubber>();
  rubber->SetColor(kPointEntityColor);
  rubber->SetLinePattern(0);
  rubber->SetPenWidth(0);
  if (Database* db = DrawingOf(GetManager())) db->Views().AddRubberToViews(rubber.get());
  rubber->SetEntities(copy, 0);
  rubber->SetVisible(1);
  m_highlights.push_back(std::move(rubber));
}

// Adds the whole entities first, then the primitives of the children, then the candidate's own. In
// a two-pick intersection the second primitive gets the committed colour, the one Accept gave to
// the first pick.
void GetPnts::BuildHighlights(const ArgUnitPnt& candidate) {
  if (const ArgUnitPrim* p = candidate.GetPrimitive1()) HighlightEntityOf(*p);
  if (const ArgUnitPrim* p = candidate.GetPrimitive2()) HighlightEntityOf(*p);
  for (int i = 0; i < candidate.GetChildCount(); ++i) {
    const ArgUnitPnt* child = candidate.GetChild(i);
    if (const ArgUnitPrim* p = child->GetPrimitive1()) HighlightPrimitive(*p, kPointTentativeColor);
    if (const ArgUnitPrim* p = child->GetPrimitive2()) HighlightPrimitive(*p, kPointTentativeColor);
  }
  if (const ArgUnitPrim* p = candidate.GetPrimitive1()) HighlightPrimitive(*p, kPointTentativeColor);
  if (const ArgUnitPrim* p = candidate.GetPrimitive2())
    HighlightPrimitive(*p, candidate.m_kind == kArgUnitPickIntersection ? kPointCommittedColor : kPointTentativeColor);
}

// Rebuilds all highlights on each step: the stored first pick in the committed colour, the
// primitive now offered in the tentative one together with its entity.
void GetPnts::ShowTwoPickPrimitive() {
  ClearHighlights();
  if (m_firstPrim) HighlightPrimitive(*m_firstPrim, kPointCommittedColor);
  if (const ArgUnitPrim* p = GetPrimitive(m_currentPrim)) {
    HighlightEntityOf(*p);
    HighlightPrimitive(*p, kPointTentativeColor);
  }
}

void GetPnts::LeaveTwoPick() {
  ClearHighlights();
  m_prims.clear();
  m_currentPrim = -1;
  m_firstPrim.reset();
  m_twoPick = 0;
  m_candidateNumber = 0;
}

// ---- Typed move value ------------------------------------------------------

bool GetPnts::OnChar(int key, int /*repeat*/, int /*flags*/) {
  // Lets through the characters from '*' to '9' except the comma: the digits and * + - . /. Other
  // keys are ignored but still return true.
  if (key < '*' || key > '9' || key == ',') return true;
  std::string text;
  // The first key after a fresh state starts a new value and later keys extend the stored one.
  // Clearing the flag below makes Back drop the typed value before anything else.
  if (!m_freshText) GetMoveValue(&text);
  text += static_cast<char>(key);
  if (GetManager()) GetManager()->GetSearchManager().SetMoveValue(text);
  m_moveText = text;
  SBarSetArg(("Move:" + text).c_str());
  m_freshText = 0;
  return true;
}

bool GetPnts::MoveByValue(int /*stepId*/) {
  // With no tentative point, the last point is taken up as one. Both that call and the resulting
  // tentative point are checked before going on.
  if (!m_tentative && !(TakeSearchPoint() && m_tentative)) {
    FailMsg(Jp("仮選択の座標がありません"), 20, 0);
    return false;
  }
  std::string value;
  GetMoveValue(&value);
  if (value.empty()) {
    FailMsg(Jp("座標移動の値が入力されていません"), 10, 0);
    return false;
  }
  // No value reaches this point: the value's mini frame is never made.
  return false;
}
