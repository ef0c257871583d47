/*
 * Sets up one seeded drawing for search benchmarks and takes it down again. The constructor resets
 * the process state, makes a database current, gives its context a single view, fills the store
 * and then walks the entity chain to collect targets. The destructor undoes this and ends with
 * another reset.
 */
#include "bench/support/search_drawing.h"

#include <cstdlib>

#include "app/process_state.h"
#include "bench/support/seeded_drawing.h"
#include "document/database.h"
#include "document/view_list.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/pick_tests.h"
#include "entitygeom/text_geometry.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

SearchBenchDrawing::SearchBenchDrawing() {
  ResetProcessState();
  messages_ = std::make_unique<RecordingMessages>();
  db_ = std::make_unique<Database>();
  db_->PushCurrent(nullptr);
  CurrentDrawingContext().ScreenNumber = 1;
  auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  if (!view) std::abort();
  view->key = MakeEntityId(900000, 0, 1);
  MatrixScale(kSearchBenchScale, &view->modelToSheet);
  MatrixScale(1 / kSearchBenchScale, &view->sheetToModel);
  view->placement[0].frameMin = Point3d{0, 0, 0};
  view->placement[0].frameMax = Point3d{420, 297, 0};
  view->placement[1] = view->placement[0];
  CurrentDrawingContext().ViewListHead = view;
  SetSearchTextFrame(ComputeTextFrame);
  StartSeededDrawing(SeededKind::kMix);
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    const SubrecordNode* n = e->firstSubrecord;
    if ((e->flags >> 30) != 1 || !n || n->kind != kKindPline) continue;
    const auto* line = static_cast<const PLine*>(n->data);
    // Model millimetres become sheet millimetres: a start at y = 100000 gives 200 and stays, one
    // at 148500 gives 297 and is left out. The seeded model's lines pass the kind test too.
    if (line->s[0] * kSearchBenchScale < 420 && line->s[1] * kSearchBenchScale < 297)
      targets_.push_back(Point3d{line->s[0] * kSearchBenchScale, line->s[1] * kSearchBenchScale, 0});
  }
}

SearchBenchDrawing::~SearchBenchDrawing() {
  SetSearchTextFrame(nullptr);
  // The views and entities are freed while this drawing is still the current one.
  FreeViewList();
  db_->FreeEntities();
  db_->PopCurrent();
  db_.reset();
  messages_.reset();
  ResetProcessState();
}
