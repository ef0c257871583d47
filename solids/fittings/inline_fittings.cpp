// The pieces shared by the in-line duct fitting builders.
#include "solids/fittings/inline_fittings.h"

#include <cmath>

#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace inline_fitting {

// Gives the in-line fitting builders their geometry and text helpers and one shared way to finish
// entities. A new entity waits in the chain's pending slot until LinkPending moves it to the out
// chain; CloseChain then sets the group links. Failures in these chain steps go through
// BuildChain::Fail, so the caller only has to pass the status on.
Point3d UnitOf(const Point3d& start, const Point3d& end) {
  Point3d unit{};
  // With a zero direction, Along(p, unit, 500) gives back p itself.
  if (NormalizeVector(Minus(end, start), &unit) != 0) return Point3d{0.0, 0.0, 0.0};
  return unit;
}

double RectFlangeWidth(double largerSide) {
  double width = kDefaultFlangeWidth;
  // Set again in case the failed look-up has written to width.
  if (GetRectDuctFlangeWidth(largerSide, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

std::string MessageEuc(int n) {
  std::string text;
  GetCommandMessage(n, &text);
  return SjisToEucText(text);
}

std::string ToEuc(const char* sjis) { return SjisToEucText(sjis); }

int32_t BuildChain::Fail(int32_t status) {
  FreeEntityChain(pending);
  // Cleared so that a second Fail cannot free the same entity twice.
  pending = nullptr;
  if (out != nullptr) FreeChainAt(out);
  return status;
}

int32_t LinkPending(BuildChain* chain, uint64_t* id) {
  DbStatus status = AssignEntityNumbers(chain->pending);
  EntityId got = 0;
  if (status == 0) status = GetEntityId(chain->pending, &got);
  if (status != 0) return chain->Fail(static_cast<int32_t>(status));
  // Written only after numbering and reading both succeed; on failure the caller's value stays as
  // it was.
  if (id != nullptr) *id = got;
  LinkEntityChain(chain->out, chain->pending);
  // The out chain owns the entity now; a pointer kept here would let a later Fail free it twice.
  chain->pending = nullptr;
  return 0;
}

int32_t FinishPending(BuildChain* chain, uint64_t* id) {
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  // The style has to go on before LinkPending, which empties pending.
  const DbStatus status = AddSubrecords(chain->pending, kKindStyle, {&style});
  if (status != 0) return chain->Fail(static_cast<int32_t>(status));
  return LinkPending(chain, id);
}

int32_t AddPortLine(const Point3d& far, const Point3d& port, double size1, double size2, int32_t layer,
                    BuildChain* chain, uint64_t* id) {
  // Overwrites pending, so the previous entity must already be linked.
  const DbStatus status = CreateLineEntity(far, port, size1, size2, layer, kModeNumber, &chain->pending);
  if (status != 0) return chain->Fail(static_cast<int32_t>(status));
  return LinkPending(chain, id);
}

int32_t AddLabel(const Point3d& at, const std::string& text, int32_t layer, BuildChain* chain) {
  const DbStatus status = CreatePartHeadText(at, kLabelSheet, text.c_str(), layer, kModeNumber, &chain->pending);
  if (status != 0) return chain->Fail(static_cast<int32_t>(status));
  return LinkPending(chain, nullptr);
}

int32_t CloseChain(BuildChain* chain) {
  const DbStatus status = SetGroupLinks(*chain->out);
  if (status != 0) return chain->Fail(static_cast<int32_t>(status));
  return 0;
}

}  // namespace inline_fitting
