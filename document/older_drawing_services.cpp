#include "document/older_drawing_services.h"

#include "store/dictionary.h"
#include "store/store.h"

namespace {

OlderDrawingServices* g_installedServices = nullptr;

// Answers every call with "nothing done" (the defaults of the interface).
OlderDrawingServices& NoServices() {
  static OlderDrawingServices none;
  return none;
}

}  // namespace

void SetOlderDrawingServices(OlderDrawingServices* services) { g_installedServices = services; }

OlderDrawingServices* GetOlderDrawingServices() { return g_installedServices ? g_installedServices : &NoServices(); }

void OlderDrawingServices::SetLinkIfNoJsize(int64_t id, Index* entity) {
  if (id == 0 || !entity || CountSubrecords(entity, kKindJsize) > 0) return;
  const EntityId link = static_cast<EntityId>(id);
  (void)SetSubrecords(entity, kKindIno, {&link});  // only a lack of memory fails it: the entity stays unlinked
}
