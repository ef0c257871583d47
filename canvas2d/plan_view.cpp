#include "canvas2d/plan_view.h"

#include "canvas2d/canvas.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/status.h"
#include "store/store.h"

namespace {

// The margin round the plan on the paper (drawing units, millimetres).
constexpr double kPlanMargin = 10.0;
// The plan view's name.
constexpr char kPlanViewName[] = "plan";

}  // namespace

PlanView::PlanView() = default;

PlanView::~PlanView() { Release(); }

const ViewRecord* PlanView::Record() const { return m_record; }

void PlanView::Release() {
  // Withdrawn before the record is freed, so the registry keeps no dangling pointer; a plan view
  // set by another owner stays.
  if (m_db && m_db->Views().GetPlanView() == m_record) m_db->Views().SetPlanView(nullptr);
  m_db = nullptr;
  if (m_record) {
    FreeViewRecordChain(m_record);
    m_record = nullptr;
  }
  if (m_frame) {
    (void)FreeEntity(m_frame);  // never in a chain: freeing cannot fail
    m_frame = nullptr;
  }
}

bool PlanView::ApplyTo(PLCanvas& canvas) {
  const bool onlyThis = m_record && canvas.m_nViews == 1 && canvas.m_views[0] == m_record;
  if ((canvas.m_nViews != 0 && !onlyThis) || CurrentDrawingContext().ViewListHead != nullptr) return false;
  if (canvas.m_nScreen < 1 || canvas.m_nScreen > 63) return false;
  const double w = canvas.m_dPaperWidth, h = canvas.m_dPaperHeight;
  // Written negated so that a NaN size is refused too; a width of exactly 20 leaves no room
  // between the margins.
  if (!(w > 2 * kPlanMargin) || !(h > 2 * kPlanMargin)) return false;
  // The plan is fitted to the model as it is now, so it is made afresh for
  // every drawing of the canvas.
  if (onlyThis) {
    // The canvas lets go of the record before Release frees it.
    canvas.m_views[0] = nullptr;
    canvas.m_nViews = 0;
  }
  Release();
  m_frame = AllocEntity();
  if (!m_frame) return false;
  m_frame->layer = 1;
  bool made = SetEntityMode(m_frame, 0, canvas.m_nScreen) == kDbOk &&
              SetEntityClass(m_frame, kClassViewFrame) == kDbOk &&
              AddSubrecords(m_frame, kKindName, {kPlanViewName}) == kDbOk;
  // Two opposite corners, given twice: 210 x 297 paper yields (10, 10) and (200, 287).
  const double corners[4][2] = {{kPlanMargin, kPlanMargin},
                                {w - kPlanMargin, h - kPlanMargin},
                                {kPlanMargin, kPlanMargin},
                                {w - kPlanMargin, h - kPlanMargin}};
  made = made && AddSubrecords(m_frame, kKindDloc, {corners[0], corners[1], corners[2], corners[3]}) == kDbOk;
  made = made && RefitViewFrame(m_frame, kRefitToExtents, 0) == 0;
  if (made) {
    m_record = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    made = m_record && FillViewRecord(m_frame, m_record) == kViewRecordOk;
  }
  if (!made) {
    Release();
    return false;
  }
  canvas.m_views[0] = m_record;
  canvas.m_nViews = 1;
  if (canvas.m_pDatabase) {
    canvas.m_pDatabase->Views().SetPlanView(m_record);
    m_db = canvas.m_pDatabase;
  }
  return true;
}
