#pragma once
// The layer drop-down (31400) and its layer-group drop-down (31405).
//
// A drawing's layers 1..1549 fall into three areas: general 1..1024
// ("汎用"), architecture 1025..1280 ("建築") and building services
// 1281..1536 ("空衛", each tied to a service). The user picks a group (an
// area, a service type of "YoutoType.tb" or a named layer group of the
// drawing), then a layer of it; only defined layers (with a name) are
// listed. A command sets a context 0..3 that decides which groups are
// offered (settings 22 for context 0 and 23 for contexts 1 and 2: 1 named
// groups only, 2 both, else areas or service types only; context 3 areas
// only); per context the trigger keeps the group and, per group family, the
// current layer. Both drop-downs carry the drawing's views, whose layer
// flags the user may edit (one undo step "レイヤーマスク"); the layer
// drop-down offers a new layer (one undo step "新規レイヤー作成").
//
// A flag byte per layer: bit 1 hidden, bit 0 grey; a layer's state is 2
// (hidden), 1 (grey) or 0 (shown). UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/trigger_manager.h"
#include "geometry/vector.h"

struct LayerComboViewRow;
struct ViewRecord;

// Where the mouse cursor is over the drawing's active view, for the view
// state the drop-downs show: true with its screen number and drawing
// point. The window system installs it; without one no view is under the
// cursor.
class LayerCursorSource {
 public:
  virtual ~LayerCursorSource() = default;
  virtual bool CursorPoint(const Database& db, int64_t* screen, Point3d* point) const = 0;
};
// Not owned; null: none.
void SetLayerCursorSource(const LayerCursorSource* source);

class Trgr_Layer : public Trgr {
 public:
  // Areas and shown numbers: area 1 for 1025..1280, 2 for 1281..1536, 0
  // else; n-1024 in the architecture area, n-1280 in the services area.
  static int AreaOf(int layer);
  static int ShownNumber(int layer);

  // The context (values 4 and above give 0), then the current layer is
  // refreshed (looking for a group with layers).
  void SetContext(int context);
  int GetContext() const { return m_context; }
  void AllowGroups(bool allow) { m_groupsAllowed = allow; }
  bool GroupsAllowed() const { return m_groupsAllowed; }
  // The context's group: kind 0 area, 1 service type, 2 named group.
  int GetKind() const { return m_kind[m_context]; }
  int GetValue() const { return m_value[m_context]; }
  void SetGroup(int kind, int value) {
    m_kind[m_context] = kind;
    m_value[m_context] = value;
  }

  // The slot of the current layer for the context: 3 and 4 for contexts 1
  // and 2, else by kind (2: 5; 0: 1, 2 or 0 by area; 1: none, -1).
  int SlotIndex() const;
  // The slot's layer, 0 without a slot.
  int GetCurrentLayer() const;
  // A layer 1..1549 becomes current; the group follows it.
  void SetCurrentLayer(int layer);
  // The context's group is made one the settings allow.
  void NormalizeKind();
  // The defined layers of a group, ascending.
  std::vector<int> ListLayers(int context, int kind, int value) const;
  // The current layer stays when listed, else it becomes the group's first
  // (0 when none); with `fill` an empty group is first replaced by one that
  // has layers.
  void RefreshCurrentLayer(bool fill);
  // The name, with " [service]" when the layer's service has a name.
  std::string LayerText(int layer) const;

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  void FillLayerList(ToolbarCombo* combo);
  void FillGroupList(ToolbarCombo* combo);
  void FillViewList(ToolbarCombo* combo) const;
  // The view-flag edits of a list that closed, in one undo step.
  void ApplyEditedViews(ToolbarCombo* combo);
  void NewLayer();
  void UpdateLayer(ToolbarItemUI& item);
  void UpdateGroup(ToolbarItemUI& item);
  // The view record under the cursor, or null.
  const ViewRecord* CursorView() const;
  int ServiceCode(int layer) const;
  // The service type of a layer's service in the table of a family; 0 none.
  int ServiceType(int layer, int family) const;

  int m_context = 0;
  int m_kind[4] = {0, 1, 1, 0};
  int m_value[4] = {0, -1, -2, 1};
  int m_layer[6] = {1, 1025, 1281, 1281, 1281, 1};
  bool m_groupsAllowed = false;
  ToolbarCombo* m_openGroup = nullptr;
  ToolbarCombo* m_openLayer = nullptr;
  // The (kind, value) of each row of the group list last filled.
  std::vector<std::pair<int, int>> m_groupItems;
};
