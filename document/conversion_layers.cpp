// The layer operations the 2D conversion needs beyond the layer tables:
// the map from the layer groups it makes to their service codes, handing
// the layer shading flags to the views and the set of entities linked with
// an entity (the view fit is document/view_fit.cpp).
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/entity_links.h"
#include "document/shading.h"
#include "document/view_registry.h"
#include "platform/window_messages.h"

namespace {

// The frames take the layer shading flags with this message and code.
constexpr uint32_t kLayerFlagsMessage = kWmUser + 19;
constexpr uint64_t kLayerFlagsCode = 11;

}  // namespace

void DrawingTables::SetViewScaleEntry(int group, int serviceCode) { GroupServices()[group] = serviceCode; }

int DrawingTables::GetViewScaleEntry(int group) const {
  const auto found = GroupServices().find(group);
  return found == GroupServices().end() ? -1 : found->second;
}

void ViewRegistry::SendToViews(const uint8_t flags[kLayerTableSize]) {
  if (!flags) return;
  for (ViewCanvas* view : Canvases()) {
    if (!view) continue;
    // The canvas names its frame in the record until frames exist; it is
    // never used as a window.
    SendWindowMessage(reinterpret_cast<Window*>(view), kLayerFlagsMessage, kLayerFlagsCode,
                      static_cast<int64_t>(reinterpret_cast<intptr_t>(flags)));
  }
  // What each frame's 3D window would take over: without such windows the
  // drawing's own flags are the ones its shading reads.
  static_assert(kLayerTableSize == kShadingLayerFlagCount);
  SetLayerShadingFlags(&m_db, flags);
}

void EntityLinks::FindLinkSet(uint64_t entityId, std::vector<uint64_t>* ids) const {
  if (!ids) return;
  ids->clear();
  const uint64_t element = FindEntityLink(entityId);
  if (element == 0) return;
  GetEntityLinks(element, ids);
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::SetViewScaleEntry(int group, int serviceCode) { Tables().SetViewScaleEntry(group, serviceCode); }

int Database::GetViewScaleEntry(int group) const { return Tables().GetViewScaleEntry(group); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::SendToViews(const uint8_t flags[kLayerTableSize]) { Views().SendToViews(flags); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::FindLinkSet(uint64_t entityId, std::vector<uint64_t>* ids) const { Links().FindLinkSet(entityId, ids); }
