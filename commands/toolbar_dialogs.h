#pragma once
// The dialogs and menus that the managers' tool bar items open: the mask
// dialogs of colours, line patterns and pen widths, the entity-type menu
// and the class mask dialog of the type mask button, and the new-layer
// dialog of the layer drop-down. app/ installs the windowed ones; without
// one installed a dialog answers "cancelled" (a menu: nothing chosen), so
// a run without windows changes nothing through them. Texts are CP932.
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

// Which mask a MaskItemsDialog edits.
enum class MaskItemsKind { kColor, kLinePattern, kPenWidth };

// The colour, line-pattern or pen-width mask dialog: `masked` holds one
// flag per item (index 0 unused; 1 = masked out) for the items shown
// (colours 1..256, patterns 1..32, widths 1..16); the dialog opens at the
// screen point. True on OK with `masked` as the user left it.
class MaskItemsDialog {
 public:
  virtual ~MaskItemsDialog() = default;
  virtual bool Run(MaskItemsKind kind, int x, int y, std::vector<uint8_t>* masked) = 0;
};

// The type mask button's popup menu: one submenu per entity group.
struct TypeMaskMenuItem {
  int type = 0;          // entity type index 1..191 (the item's id)
  std::string caption;   // the type's caption
  bool checked = false;  // pickable
  bool greyed = false;   // not available to the running command
};
struct TypeMaskMenuGroup {
  std::string caption;  // the group's caption
  std::vector<TypeMaskMenuItem> items;
};
// The type chosen (1..191), or 0 when the menu was dismissed.
class TypeMaskMenu {
 public:
  virtual ~TypeMaskMenu() = default;
  virtual int Run(int x, int y, const std::vector<TypeMaskMenuGroup>& groups) = 0;
};

// The class mask dialog: per entity class 50..93 whether it has a
// pickable type and whether it has an available one. True on OK with the
// pickable flags as the user left them.
struct ClassMaskRow {
  int entityClass = 0;
  std::string caption;
  bool pickable = false;
  bool available = false;
};
class ClassMaskDialog {
 public:
  virtual ~ClassMaskDialog() = default;
  virtual bool Run(int x, int y, std::vector<ClassMaskRow>* rows) = 0;
};

// The new-layer dialog. The service rows (the service combination table
// of the current system) are the dialog's own: it offers them for a
// services layer and answers the one chosen.
struct LayerSetupRequest {
  bool allowGeneral = false;            // layers 1..1024 may be made
  bool allowServices = false;           // layers 1281..1536 may be made
  int firstArea = 0;                    // 0 general, 2 services
  int firstGroup = 0;                   // a group value of the context
  std::vector<int> freeGeneral;         // free layer numbers 1..1024
  std::vector<int> freeServices;        // free layer numbers 1281..1536
  std::vector<std::string> groupNames;  // the drawing's group names 1, 2, ..., then 0
  int number = 1;                       // first values
  int group = 0;                        // 1-based place in groupNames
  int color = 1;
  int linePattern = 1;
  int penWidth = 1;
  int serviceCode = 0;  // the current services layer's service, 0 none
};
struct LayerSetupResult {
  int layer = 0;  // the chosen free layer
  std::string name;
  int color = 1;
  int linePattern = 1;
  int penWidth = 1;
  int group = 0;            // the layer's group number
  bool hasService = false;  // a service row was chosen (services layers)
  int serviceCode = 0;
  std::string serviceName;  // may be empty
};
class LayerSetupDialog {
 public:
  virtual ~LayerSetupDialog() = default;
  // True on OK with the result filled.
  virtual bool Run(const LayerSetupRequest& request, LayerSetupResult* result) = 0;
};

// Installed dialogs (not owned; null: none). ResetCommandsLayer forgets
// them.
void SetMaskItemsDialog(MaskItemsDialog* dialog);
MaskItemsDialog* GetMaskItemsDialog();
void SetTypeMaskMenu(TypeMaskMenu* menu);
TypeMaskMenu* GetTypeMaskMenu();
void SetClassMaskDialog(ClassMaskDialog* dialog);
ClassMaskDialog* GetClassMaskDialog();
void SetLayerSetupDialog(LayerSetupDialog* dialog);
LayerSetupDialog* GetLayerSetupDialog();
