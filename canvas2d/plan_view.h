#pragma once
// The plan view of a drawing whose sheet shows no view of its model: a
// drawing just read from the 2D application holds only model entities, and
// its sheets no view frame, so the passes would find no view to draw them
// through. Such a sheet is shown through a plan view that fills the paper
// (the model seen from above, its extents fitted into the paper less a
// margin). The view belongs to the canvas's owner, never to the drawing:
// nothing is written into it, and the view list is left as it is.
// UI thread only: it reads the current store.
#include <memory>

class Database;
class PLCanvas;
struct Index;
struct ViewRecord;

class PlanView {
 public:
  PlanView();
  ~PlanView();
  PlanView(const PlanView&) = delete;
  PlanView& operator=(const PlanView&) = delete;

  // When the canvas collected no view (or only this plan view, from the
  // last drawing) and the current drawing has no view frame at all, builds
  // the plan view for the canvas's paper and the model as it is now, and
  // makes it the canvas's only view and the drawing's plan view
  // (ViewRegistry::SetPlanView), so that the passes between full drawings
  // (rubber bands, history, picks) see the model through it too. True when
  // the canvas now draws through it.
  bool ApplyTo(PLCanvas& canvas);
  // The view record; null until one was built.
  const ViewRecord* Record() const;

 private:
  void Release();

  Index* m_frame = nullptr;  // the view frame the record reads its name from
  ViewRecord* m_record = nullptr;
  Database* m_db = nullptr;  // the drawing holding the record as its plan view
};
