#pragma once
// What the last read did with the figures it was handed: per category of
// the 2D application (0 plain drawing, 1 dimension, 2 conveyance part,
// 3 equipment, 4 architecture, 5 electrical), how many top-level figures
// became 3D and how many were kept as 2D figures, by reason. Filled by the
// converter while it reads; a summary for the user (the main job prints it)
// and for tests that follow how much of a drawing converts.
#include <map>

enum class KeptReason {
  kPlainDrawing,   // a figure without a 3D form (lines, texts, hatches)
  kNotBuiltYet,    // its category's conversion is not part of the program yet
  kUnlistedCode,   // its part code is in none of the conversion tables
  kNoService,      // no service (spec entry) to give it
  kFailed,         // it could not be converted (see the conversion log)
  kSolidNotBuilt,  // a fitting whose solid could not be built: its 2D copy stays
  // a route whose solid could not be built (see the conversion log)
  kRouteSolidNotBuilt,
};

struct ReadCategoryCounts {
  int figures = 0;
  int converted = 0;  // became 3D (routes, nodes, bodies, boxes)
  int partial = 0;    // of those, equipment with pieces missing
  std::map<KeptReason, int> kept;
  // Figures that became 3D entities without a body to show (not counted
  // as converted): a route whose solid could not be built.
  std::map<KeptReason, int> withoutBody;
};

struct ReadSummary {
  std::map<int, ReadCategoryCounts> categories;  // by category 0..5
  int cancelledOrFailed = 0;                     // 1 when the figure pass stopped early
};

// The summary of the last read of this process (empty before the first).
const ReadSummary& LastReadSummary();
ReadSummary& MutableLastReadSummary();
// The category's name and a reason's text for the user (CP932).
const char* ReadCategoryName(int category);
const char* KeptReasonText(KeptReason reason);
// Forgets the last summary (process reset).
void ResetReadSummary();
