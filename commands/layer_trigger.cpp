/*
 * Runs two toolbar combos: the current layer, and the group of layers it is chosen from. For each
 * context the trigger remembers a kind (0 area, 1 service type, 2 named group) and a value within
 * that kind, and it keeps the chosen layers in slots picked by context, kind and value.
 * NormalizeKind must run before kind and value are used, because the settings may have changed
 * since; ListLayers then gives the layers of the group. Filling a combo remembers it as open, and
 * OnSelect takes over its edited view flags before it handles the choice. OnUpdate shows the
 * present state.
 */
#include "commands/layer_trigger.h"

#include <cstdio>
#include <utility>

#include "commands/cmd_manager.h"
#include "commands/toolbar_dialogs.h"
#include "commands/toolbar_ui.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "handover/core_tables.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// Only the pointer is held, so the source must outlive its use here. While it is null, CursorView
// finds no view and the combos show no view state.
const LayerCursorSource* g_layerCursorSource = nullptr;

constexpr int kFirstLayer = 1;
// Layers 1537 to 1549 can be made current, but they lie outside the three areas: AreaOf answers 0
// for them and ListLayers does not list them.
constexpr int kLastTableLayer = 1549;
constexpr int kLastGeneral = 1024;
constexpr int kFirstArchitecture = 1025;
constexpr int kLastArchitecture = 1280;
constexpr int kFirstServices = 1281;
constexpr int kLastServices = 1536;

// The settings that choose the groups of context 0 (22) and of contexts 1
// and 2 (23).
int ContextSetting(int context) { return RegCtrl::GetRegInt(context == 0 ? 22 : 23); }

// The service family of contexts 1 (pipes, -1) and 2 (ducts, -2).
int FamilyOf(int context) { return context == 1 ? -1 : -2; }

// A flag byte's state: 2 hidden, 1 grey, 0 shown.
int FlagState(uint8_t flags) { return (flags & 2) ? 2 : (flags & 1); }

// A layer counts as defined when it has a name; there is no other sign of it here.
bool IsDefined(const Database& db, int layer) { return !db.GetLayerName(layer).empty(); }

// The common state of the layers in a flag table: -1 none, 4 when they
// differ.
int CommonState(const std::vector<int>& layers, const uint8_t* flags) {
  // States 0, 0 and 2 give 4 at the third layer, where the loop stops. An empty list keeps the -1.
  int state = -1;
  for (int layer : layers) {
    const int s = FlagState(flags[layer]);
    if (state == -1)
      state = s;
    else if (state != s)
      return 4;
  }
  return state;
}

// Makes a copy of kLayerTableSize bytes, so edits in the combo do not reach the drawing until
// ApplyEditedViews writes them back.
std::vector<uint8_t> FlagsOf(const uint8_t* flags) { return std::vector<uint8_t>(flags, flags + kLayerTableSize); }

}  // namespace

void SetLayerCursorSource(const LayerCursorSource* source) { g_layerCursorSource = source; }

// Answers 1 for architecture, 2 for services and 0 for everything else, which includes 0 (no
// layer) and numbers above 1536.
int Trgr_Layer::AreaOf(int layer) {
  if (layer >= kFirstArchitecture && layer <= kLastArchitecture) return 1;
  if (layer >= kFirstServices && layer <= kLastServices) return 2;
  return 0;
}

// Each area is numbered from 1 for the user: 1030 shows as 6 and 1286 also shows as 6. The shown
// number is therefore not unique and must not be used to find a layer.
int Trgr_Layer::ShownNumber(int layer) {
  switch (AreaOf(layer)) {
    case 1:
      return layer - 1024;
    case 2:
      return layer - 1280;
    default:
      return layer;
  }
}

// The slot that remembers the current layer: contexts 1 and 2 have one each (3 and 4), named
// groups use 5, and the three areas use 0 to 2. Kind 1 outside contexts 1 and 2 has none. The
// result changes with kind and value, so it has to be asked for again after either is set.
int Trgr_Layer::SlotIndex() const {
  if (m_context == 1) return 3;
  if (m_context == 2) return 4;
  switch (GetKind()) {
    case 1:
      return -1;
    case 2:
      return 5;
    default:
      return GetValue() == 1 ? 1 : (GetValue() == 2 ? 2 : 0);
  }
}

// Answers 0, meaning no layer, when the present kind has no slot.
int Trgr_Layer::GetCurrentLayer() const {
  const int slot = SlotIndex();
  return slot < 0 ? 0 : m_layer[slot];
}

int Trgr_Layer::ServiceCode(int layer) const {
  const Database* db = GetDatabase();
  uint32_t code = 0;
  if (!db || !db->Tables().GetGroupLayer(layer, &code, nullptr)) return 0;
  return static_cast<int>(code);
}

// The layer's service type as the given family sees it; 0 when the layer is outside the services
// area or its code is not in that family. The table is set up anew on every call.
int Trgr_Layer::ServiceType(int layer, int family) const {
  if (AreaOf(layer) != 2) return 0;
  YoutoTable services;
  services.Initialize(family);
  int type = 0;
  return services.GetType(ServiceCode(layer), &type) ? type : 0;
}

// Gives the defined layers of one group in ascending order, and none without a drawing. The value
// means something different for each kind: a service type or a whole family (-1, -2) for kind 1, a
// group index for kind 2, an area for kind 0.
std::vector<int> Trgr_Layer::ListLayers(int context, int kind, int value) const {
  std::vector<int> layers;
  const Database* db = GetDatabase();
  if (!db) return layers;
  if (kind == 1) {
    YoutoTable services;
    services.Initialize(value);
    for (int layer = kFirstServices; layer <= kLastServices; ++layer) {
      int type = 0;
      // A services layer belongs here only if the table set up for this value knows its code with
      // a type other than 0.
      if (IsDefined(*db, layer) && services.GetType(ServiceCode(layer), &type) && type != 0) layers.push_back(layer);
    }
    return layers;
  }
  if (kind == 2) {
    int first = kFirstLayer;
    int last = kLastServices;
    // In contexts 1 and 2 a named group shows only services layers of that context's family;
    // context 3 stops before the services area, and context 0 takes all three areas.
    const bool typed = context == 1 || context == 2;
    if (typed) {
      first = kFirstServices;
    } else if (context == 3) {
      last = kLastArchitecture;
    }
    YoutoTable services;
    if (typed) services.Initialize(FamilyOf(context));
    for (int layer = first; layer <= last; ++layer) {
      if (!IsDefined(*db, layer) || static_cast<int>(db->GetLayerGroupIndex(layer)) != value) continue;
      int type = 0;
      if (typed && !(services.GetType(ServiceCode(layer), &type) && type != 0)) continue;
      layers.push_back(layer);
    }
    return layers;
  }
  int first = kFirstLayer;
  int last = kLastGeneral;
  if (value == 1) {
    first = kFirstArchitecture;
    last = kLastArchitecture;
  } else if (value == 2) {
    first = kFirstServices;
    last = kLastServices;
  }
  for (int layer = first; layer <= last; ++layer)
    if (IsDefined(*db, layer)) layers.push_back(layer);
  return layers;
}

// Brings the remembered kind into line with what the context and its setting allow. The value is
// replaced only together with the kind, so a choice that is still allowed survives.
void Trgr_Layer::NormalizeKind() {
  // Read before the kind changes, because the slot it comes from depends on the kind and value
  // still in force.
  const int current = GetCurrentLayer();
  int& kind = m_kind[m_context];
  int& value = m_value[m_context];
  if (m_context == 3) {
    if (kind != 0) {
      kind = 0;
      value = AreaOf(current);
    }
    return;
  }
  // Setting 1 allows named groups only, 2 allows them beside the areas or types, and any other
  // number leaves the areas or types alone. If context 1 stands on a named group and the setting
  // goes from 2 to 0, the kind becomes 1 and the value -1, the whole family.
  const int setting = ContextSetting(m_context);
  if (setting == 1) {
    if (kind != 2) {
      kind = 2;
      const Database* db = GetDatabase();
      value = db ? static_cast<int>(db->GetLayerGroupIndex(current)) : 0;
    }
    return;
  }
  if (m_context == 0) {
    if (!(kind == 0 || (setting == 2 && kind == 2))) {
      kind = 0;
      value = AreaOf(current);
    }
  } else if (!(kind == 1 || (setting == 2 && kind == 2))) {
    kind = 1;
    value = FamilyOf(m_context);
  }
}

// Makes sure the current layer belongs to the group shown, else takes the first layer of the
// group. With fill, an empty group is left for one that has layers; without it the group stays and
// the current layer becomes 0.
void Trgr_Layer::RefreshCurrentLayer(bool fill) {
  NormalizeKind();
  std::vector<int> layers = ListLayers(m_context, GetKind(), GetValue());
  const int current = GetCurrentLayer();
  // A current layer that is in the list stays as it is, and neither group nor slot is touched.
  for (int layer : layers)
    if (layer == current) return;
  if (fill && layers.empty()) {
    int& value = m_value[m_context];
    switch (GetKind()) {
      case 1:
        value = FamilyOf(m_context);
        layers = ListLayers(m_context, 1, value);
        break;
      case 2: {
        const Database* db = GetDatabase();
        const int count = db ? db->Tables().GetLayerGroupCount() : 0;
        bool found = false;
        // Tries the groups from 1 upwards and group 0 last, the same order in which FillGroupList
        // shows them.
        for (int group = 1; group < count && !found; ++group) {
          layers = ListLayers(m_context, 2, group);
          if (!layers.empty()) {
            value = group;
            found = true;
          }
        }
        if (!found) {
          value = 0;
          layers = ListLayers(m_context, 2, 0);
        }
        break;
      }
      default:
        value = 0;
        layers = ListLayers(m_context, 0, 0);
        break;
    }
  }
  // Asked for only now, since the value may have moved. If the architecture area was empty and the
  // value went from 1 to 0, the layer belongs in slot 0, not in slot 1.
  const int slot = SlotIndex();
  if (slot >= 0) m_layer[slot] = layers.empty() ? 0 : layers.front();
}

void Trgr_Layer::SetContext(int context) {
  // The context indexes the kind and value arrays, so a number outside 0 to 3 falls back to 0.
  m_context = context >= 0 && context < 4 ? context : 0;
  RefreshCurrentLayer(true);
}

// Makes the layer current and moves the group along, so that the group shown contains it where
// possible. Numbers outside 1 to 1549 are ignored.
void Trgr_Layer::SetCurrentLayer(int layer) {
  if (layer < kFirstLayer || layer > kLastTableLayer) return;
  NormalizeKind();
  int& value = m_value[m_context];
  switch (GetKind()) {
    case 0:
      value = AreaOf(layer);
      break;
    case 1:
      if (m_context == 1 || m_context == 2) {
        const int family = FamilyOf(m_context);
        // While the whole family is shown, any of its layers is already listed and the value
        // stays. A narrower type gives way to the layer's own type, unless the layer has none in
        // this family.
        if (value != family) {
          if (const int type = ServiceType(layer, family)) value = type;
        }
      }
      break;
    default: {
      const Database* db = GetDatabase();
      const bool typed = m_context == 1 || m_context == 2;
      // In contexts 1 and 2 the group follows only a layer whose service belongs to the family,
      // since ListLayers would leave out any other.
      if (db && (!typed || ServiceType(layer, FamilyOf(m_context)) != 0))
        value = static_cast<int>(db->GetLayerGroupIndex(layer));
      break;
    }
  }
  // The slot follows the value just set: layer 1300 in context 0 under kind 0 makes the value 2
  // and goes into slot 2.
  const int slot = SlotIndex();
  if (slot >= 0) m_layer[slot] = layer;
}

// The layer's name, for a services layer followed by its service in square brackets if one is
// known.
std::string Trgr_Layer::LayerText(int layer) const {
  const Database* db = GetDatabase();
  if (!db) return std::string();
  std::string text = db->GetLayerName(layer);
  if (AreaOf(layer) != 2) return text;
  uint32_t code = 0;
  std::string ownName;
  if (!db->Tables().GetGroupLayer(layer, &code, &ownName)) return text;
  const char* name = db->Tables().LookupNameByCode(code);
  // The code table names the service; a layer made here carries the name
  // of the service row it was made with.
  const std::string service = name && *name ? std::string(name) : ownName;
  if (!service.empty()) text += " [" + service + "]";
  return text;
}

// The view under the cursor; null without a drawing, without a cursor source, when the source has
// no point, or when no view lies there.
const ViewRecord* Trgr_Layer::CursorView() const {
  const Database* db = GetDatabase();
  if (!db || !g_layerCursorSource) return nullptr;
  int64_t screen = 0;
  Point3d point{};
  if (!g_layerCursorSource->CursorPoint(*db, &screen, &point)) return nullptr;
  return db->Views().FindScreenAtPoint(screen, point);
}

// ---- Lists ---------------------------------------------------------------------------------------

void Trgr_Layer::FillList(int id, ToolbarCombo* combo) {
  // The fill methods below use the drawing without a test of their own, so they must be reached
  // through this check.
  if (!combo || !GetDatabase()) return;
  if (id == kTriggerLayer)
    FillLayerList(combo);
  else
    FillGroupList(combo);
}

// Builds the rows whose ids ApplyEditedViews reads back: 0 for the whole drawing, -1 for the
// screen's title, which has no flags, and the view's key for each view.
void Trgr_Layer::FillViewList(ToolbarCombo* combo) const {
  const Database& db = *GetDatabase();
  combo->RemoveViewDataAll();
  combo->AddViewData(LayerComboViewRow{0, Jp("全体"), FlagsOf(db.Store().LayerMaskTable)});
  const int screen = db.Context().ScreenNumber;
  if (!db.Views().FindScreen(screen, 1)) return;
  combo->AddViewData(LayerComboViewRow{-1, db.Tables().Screens().GetScreenName(screen), {}});
  // The views are numbered from 1 and the first number without a view ends the list.
  for (int n = 1;; ++n) {
    const ViewRecord* view = db.Views().FindScreen(screen, n);
    if (!view) break;
    // The record holds the name in EUC-JP, while the combo's texts are CP932; a null name becomes
    // an empty one.
    const std::string name = ConvertText(view->name ? view->name : "", TextCode::EucJp, TextCode::Cp932);
    const double scale = view->placement[1].scale;
    char text[512];
    // A scale of 2 reads (2.0/1) and one of 0.02 reads (1/50.0). Zero or less prints 0.0 rather
    // than dividing by it, and a very long name is cut at the buffer's end.
    if (scale >= 1.0)
      std::snprintf(text, sizeof text, "%s(%.1f/1)", name.c_str(), scale);
    else
      std::snprintf(text, sizeof text, "%s(1/%.1f)", name.c_str(), scale > 0.0 ? 1.0 / scale : 0.0);
    combo->AddViewData(LayerComboViewRow{static_cast<int64_t>(view->key), text, FlagsOf(view->layerMask)});
  }
}

void Trgr_Layer::FillLayerList(ToolbarCombo* combo) {
  const Database& db = *GetDatabase();
  combo->ResetLayerData();
  const std::vector<int> layers = ListLayers(m_context, GetKind(), GetValue());
  const int current = GetCurrentLayer();
  // Stays -1 when the current layer is not in the group, so no row is selected.
  int selected = -1;
  for (size_t i = 0; i < layers.size(); ++i) {
    const int layer = layers[i];
    // The row carries both the number shown and the real one; only the real one identifies the
    // layer.
    combo->AddLayerData(ShownNumber(layer), layer, db.Tables().GetLayerColorRef(layer), LayerText(layer));
    if (layer == current) selected = static_cast<int>(i);
  }
  combo->SetArchitectureFlag(GetKind() == 0 && GetValue() == 1 ? 0 : 1);
  FillViewList(combo);
  combo->SetPos(selected);
  const FCmdManager* manager = CommandManager();
  // Editing is refused only when there is a manager and it is idle with nothing selected; without
  // a manager it is allowed.
  combo->AllowViewEdit(!(manager && manager->IsIdle() && !manager->HasSelection()));
  // Kept so that OnSelect can collect the edited flags; the combo must live until then.
  m_openLayer = combo;
}

void Trgr_Layer::FillGroupList(ToolbarCombo* combo) {
  const Database& db = *GetDatabase();
  combo->ResetGroupData();
  // This list runs parallel to the combo's rows: OnSelect turns a row index into a kind and value
  // through it. The lambda below adds to both at once, so rows must not be added in any other way.
  m_groupItems.clear();
  auto add = [&](int kind, int value, const std::string& text) {
    combo->AddGroupData(kind, value, text, ListLayers(m_context, kind, value));
    m_groupItems.emplace_back(kind, value);
  };
  bool areas = false;
  bool types = false;
  bool named = false;
  if (m_context == 3) {
    areas = true;
  } else {
    const int setting = ContextSetting(m_context);
    named = setting == 1 || setting == 2;
    // Sets one of the two flags: areas in context 0, types in contexts 1 and 2. Under setting 1
    // neither is set and only the named groups appear.
    if (setting != 1) (m_context == 0 ? areas : types) = true;
  }
  if (areas) {
    add(0, 0, Jp("汎用"));
    add(0, 1, Jp("建築"));
    if (m_context != 3) add(0, 2, Jp("空衛"));
  }
  if (types) {
    const int family = FamilyOf(m_context);
    YoutoTypeTable table;
    table.Initialize(family);
    for (const YoutoTypeRow& row : table.Rows()) add(1, row.type, row.name);
    // The row for the whole family comes after the single types, with the family itself as its
    // value.
    add(1, family, Jp("全て"));
  }
  if (named) {
    std::string name;
    // Counts up until an index has no name; group 0 is added at the end.
    for (int group = 1; db.GetLayerGroupName(group, &name); ++group) add(2, group, name);
    if (db.GetLayerGroupName(0, &name)) add(2, 0, name);
  }
  int selected = -1;
  for (size_t i = 0; i < m_groupItems.size(); ++i)
    if (m_groupItems[i] == std::make_pair(GetKind(), GetValue())) selected = static_cast<int>(i);
  FillViewList(combo);
  combo->SetPos(selected);
  m_openGroup = combo;
}

// ---- Choices -------------------------------------------------------------------------------------

void Trgr_Layer::ApplyEditedViews(ToolbarCombo* combo) {
  Database* db = GetDatabase();
  std::vector<LayerComboViewRow> rows;
  if (!db || !combo->TakeEditedViews(&rows)) return;
  // The edits have already been taken from the combo, so they are dropped if the command cannot
  // begin.
  if (!db->BeginCommand(Jp("レイヤーマスク"))) return;
  // The setters below stand before the || so that each row is written even when an earlier one has
  // already changed something.
  bool changed = false;
  for (const LayerComboViewRow& row : rows) {
    // The title row has nothing to store, and a row with fewer flags than the table holds is
    // skipped, because the setters get only a bare pointer.
    if (row.id == -1 || row.flags.size() < static_cast<size_t>(kLayerTableSize)) continue;
    if (row.id == 0)
      changed = db->Tables().SetLayerMask(row.flags.data()) != 0 || changed;
    else
      changed = db->Views().SetScreenLayerMask(static_cast<uint64_t>(row.id), row.flags.data()) != 0 || changed;
  }
  // Every view of the drawing (and its 3D windows) shows the new flags.
  if (changed) db->History().RedrawRequest() = -1;
  // Reached even when nothing changed, so that every command begun is also ended.
  db->EndCommand(0);
}

// Handles the end of a combo. For the layer combo the index is a real layer number, with -1 for a
// new layer; for the group combo it is a row. In both, -2 makes no choice, yet the edited view
// flags are applied first.
void Trgr_Layer::OnSelect(int id, int index) {
  if (id == kTriggerLayer) {
    if (m_openLayer) ApplyEditedViews(m_openLayer);
    // Cleared before anything else runs, so that the edits of this combo are not collected a
    // second time.
    m_openLayer = nullptr;
    if (index == -2) return;
    if (index == -1) {
      NewLayer();
      return;
    }
    SetCurrentLayer(index);
    Changed(kTriggerLayer);
    return;
  }
  if (m_openGroup) ApplyEditedViews(m_openGroup);
  m_openGroup = nullptr;
  if (index == -2 || index < 0 || static_cast<size_t>(index) >= m_groupItems.size()) return;
  SetGroup(m_groupItems[static_cast<size_t>(index)].first, m_groupItems[static_cast<size_t>(index)].second);
  // Without fill, so a group the user picked stays chosen even when it has no layers; the current
  // layer is then 0.
  RefreshCurrentLayer(false);
  Changed(kTriggerLayerGroup);
}

void Trgr_Layer::NewLayer() {
  Database* db = GetDatabase();
  if (!db) return;
  LayerSetupRequest request;
  const int current = GetCurrentLayer();
  bool general = false;
  bool services = false;
  // Decides where a layer may be made. Types, and named groups in contexts 1 and 2, allow services
  // only; a named group elsewhere allows general and services; an area allows itself, except
  // architecture, for which both flags stay false.
  switch (GetKind()) {
    case 1:
      services = true;
      request.firstArea = 2;
      request.firstGroup = GetValue();
      break;
    case 2:
      if (m_context == 1 || m_context == 2) {
        services = true;
        request.firstArea = 2;
        request.firstGroup = FamilyOf(m_context);
      } else {
        services = general = true;
        request.firstArea = AreaOf(current) == 2 ? 2 : 0;
      }
      break;
    default:
      general = GetValue() == 0;
      services = GetValue() == 2;
      request.firstArea = services ? 2 : 0;
      break;
  }

  // Free layers: undefined and without entities in either space.
  std::vector<int32_t> model(kLayerTableSize, 0);
  std::vector<int32_t> drawing(kLayerTableSize, 0);
  db->CountEntitiesByKind(model.data(), drawing.data(), 0);
  // A layer without a name that still carries entities is not offered, since naming it would make
  // those entities part of the new layer.
  auto isFree = [&](int layer) { return !IsDefined(*db, layer) && model[layer] == 0 && drawing[layer] == 0; };
  if (services)
    for (int layer = kFirstServices; layer <= kLastServices; ++layer)
      if (isFree(layer)) request.freeServices.push_back(layer);
  if (general)
    for (int layer = kFirstLayer; layer <= kLastGeneral; ++layer)
      if (isFree(layer)) request.freeGeneral.push_back(layer);
  if (request.freeServices.empty() && request.freeGeneral.empty()) {
    // This first text stands when neither flag is set, which is the architecture case.
    const char* text = Jp("建築に、レイヤーは作成できません。");
    if (general && services)
      text = Jp("汎用・空衛に、これ以上のレイヤーは作成できません。");
    else if (general)
      text = Jp("汎用に、これ以上のレイヤーは作成できません。");
    else if (services)
      text = Jp("空衛に、これ以上のレイヤーは作成できません。");
    MBErrorO(Jp("レイヤーの新規作成"), text);
    return;
  }
  // At least one list has entries here, so at most one of these two lines takes effect; the dialog
  // then starts in the area that still has room.
  if (request.freeServices.empty()) request.firstArea = 0;
  if (request.freeGeneral.empty()) request.firstArea = 2;
  request.allowGeneral = !request.freeGeneral.empty();
  request.allowServices = !request.freeServices.empty();

  const DrawingTables& tables = db->Tables();
  const int groupCount = tables.GetLayerGroupCount();
  std::string name;
  // The names go in from group 1 upwards with group 0 last. With five groups, 1 to 4 take places 1
  // to 4 and group 0 takes place 5, which is why the count stands for group 0 below.
  for (int group = 1; db->GetLayerGroupName(group, &name); ++group) request.groupNames.push_back(name);
  if (db->GetLayerGroupName(0, &name)) request.groupNames.push_back(name);
  if (current <= 0) {
    request.number = 1;
    request.group = groupCount;
  } else {
    // The current layer serves as the pattern: its group, colour, line pattern and pen width are
    // the dialog's starting values.
    request.number = current;
    const int group = static_cast<int>(db->GetLayerGroupIndex(current));
    request.group = group == 0 ? groupCount : group;
    request.color = db->GetLayerColor(current);
    request.linePattern = tables.GetLayerPattern(current);
    request.penWidth = tables.GetLayerPenWidth(current);
    if (AreaOf(current) == 2) request.serviceCode = ServiceCode(current);
  }

  LayerSetupDialog* dialog = GetLayerSetupDialog();
  LayerSetupResult result;
  // Without an installed dialog, or when it answers false, the drawing is left as it was, since
  // the command begins only further down.
  if (!dialog || !dialog->Run(request, &result)) return;
  const int layer = result.layer;
  if (layer < kFirstLayer || layer > kLastTableLayer) return;
  if (!db->BeginCommand(Jp("新規レイヤー作成"))) return;
  db->SetLayerName(layer, result.name.c_str());
  db->SetLayerColor(layer, result.color);
  db->SetLayerPattern(layer, result.linePattern);
  db->SetLayerPenWidth(layer, result.penWidth);
  db->SetLayerMaskBit1(layer, 1);
  db->SetLayerMaskBit2(layer, 1);
  db->Tables().SetLayerGroupIndex(layer, result.group);
  // Only a layer in the services area gets a service; elsewhere the dialog's service is ignored.
  if (AreaOf(layer) == 2 && result.hasService) {
    std::string kept;
    // Fetches the name already stored for the layer, which is used again when the dialog gives
    // none.
    db->Tables().GetGroupLayer(layer, nullptr, &kept);
    db->SetGroupLayer(layer, static_cast<uint32_t>(result.serviceCode),
                      result.serviceName.empty() ? kept.c_str() : result.serviceName.c_str());
  }
  db->EndCommand(0);
  // Comes after the name and group are stored, because SetCurrentLayer reads the layer's group and
  // service to choose the group shown.
  SetCurrentLayer(layer);
  Changed(kTriggerLayer);
}

// ---- Updates -------------------------------------------------------------------------------------

void Trgr_Layer::OnUpdate(ToolbarItemUI& item) {
  if (item.Id() == kTriggerLayer)
    UpdateLayer(item);
  else
    UpdateGroup(item);
}

void Trgr_Layer::UpdateLayer(ToolbarItemUI& item) {
  ToolbarCombo* combo = item.Combo();
  const Database* db = GetDatabase();
  // An item without a combo, with a combo of another kind, or without a drawing is disabled and
  // not filled.
  if (!combo || combo->Kind() != ToolbarComboKind::kLayer || !db) {
    item.Enable(false);
    return;
  }
  const int layer = GetCurrentLayer();
  if (layer <= 0) {
    combo->SetLayerCmbData(-1, 0, 0, 0, std::string());
  } else {
    const ViewRecord* view = CursorView();
    const bool drawMode = m_pManager && m_pManager->Mode().IsDrawMode();
    // 255 means no view state: the manager is in draw mode or no view lies under the cursor.
    const int viewState = drawMode || !view ? 255 : FlagState(view->layerMask[layer]);
    combo->SetLayerCmbData(ShownNumber(layer), FlagState(db->Store().LayerMaskTable[layer]), viewState,
                           db->Tables().GetLayerColorRef(layer), LayerText(layer));
  }
  item.Enable(IsEnable());
}

void Trgr_Layer::UpdateGroup(ToolbarItemUI& item) {
  ToolbarCombo* combo = item.Combo();
  const Database* db = GetDatabase();
  if (!combo || combo->Kind() != ToolbarComboKind::kLayerGroup || !db) {
    item.Enable(false);
    return;
  }
  const int kind = GetKind();
  const int value = GetValue();
  std::string text;
  if (kind == 1) {
    // Both families share one text; other values are looked up as types, in the context's own
    // family for contexts 1 and 2.
    if (value == -1 || value == -2) {
      text = Jp("全て");
    } else {
      YoutoTypeTable types;
      types.Initialize(m_context == 1 || m_context == 2 ? FamilyOf(m_context) : 0);
      types.GetName(value, &text);
    }
  } else if (kind == 2) {
    db->GetLayerGroupName(value, &text);
  } else {
    text = value == 1 ? Jp("建築") : (value == 2 ? Jp("空衛") : Jp("汎用"));
  }
  const std::vector<int> layers = ListLayers(m_context, kind, value);
  const ViewRecord* view = CursorView();
  // Both states cover the whole group: 4 when its layers differ, -1 when it has none. The second
  // is also -1 without a view under the cursor.
  combo->SetGroupCmbData(CommonState(layers, db->Store().LayerMaskTable),
                         view ? CommonState(layers, view->layerMask) : -1, kind, text);
  item.Enable(IsEnable() && m_groupsAllowed);
}
