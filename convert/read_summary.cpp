/*
 * Holds the read summary of the process and turns its category numbers and reasons into texts for
 * the user; a reset assigns defaults in place, so references handed out earlier stay valid and see
 * empty counts.
 */
#include "convert/read_summary.h"

#include "platform/text.h"

namespace {
ReadSummary g_summary;
}  // namespace

const ReadSummary& LastReadSummary() { return g_summary; }
ReadSummary& MutableLastReadSummary() { return g_summary; }
void ResetReadSummary() { g_summary = ReadSummary(); }

const char* ReadCategoryName(int category) {
  switch (category) {
    case 0:
      return JpEn("作図", "drawing");
    case 1:
      return JpEn("寸法", "dimensions");
    case 2:
      return JpEn("搬送部材", "pipes and ducts");
    case 3:
      return JpEn("機器", "equipment");
    case 4:
      return JpEn("建築", "architecture");
    case 5:
      return JpEn("電気", "electrical");
    // Takes every number outside 0 to 5, such as -1 or 6.
    default:
      return JpEn("その他", "other");
  }
}

const char* KeptReasonText(KeptReason reason) {
  switch (reason) {
    case KeptReason::kPlainDrawing:
      return JpEn("3D の形がない図形", "no 3D form");
    case KeptReason::kNotBuiltYet:
      return JpEn("変換が未実装", "conversion not built yet");
    case KeptReason::kUnlistedCode:
      return JpEn("部材コードがテーブルにない", "part code not in the tables");
    case KeptReason::kNoService:
      return JpEn("用途がない", "no service");
    case KeptReason::kFailed:
      return JpEn("変換できない", "could not be converted");
    case KeptReason::kSolidNotBuilt:
      return JpEn("継手の立体を作れない", "fitting solid not built");
    case KeptReason::kRouteSolidNotBuilt:
      return JpEn("経路の立体を作れない", "route solid not built");
  }
  // Reached only by a value that is no listed enumerator, such as a cast 7; the switch has no
  // default, so compilers can warn when a new reason lacks its text.
  return "";
}
