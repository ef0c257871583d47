#pragma once
// The dialogs and menus of the managers' tool bars as Qt windows: the
// colour, line-pattern and pen-width mask dialog (one check box per item,
// checked = masked out), the entity-type menu of the type mask button (one
// submenu per entity group), the class mask dialog and the new-layer
// dialog of the layer drop-down. Each runs modally over the main window
// and answers as commands/toolbar_dialogs.h says.
//
// UI thread only.
#include <string>
#include <vector>

#include "commands/toolbar_dialogs.h"

class QWidget;

// Object names of the dialogs (tests find them among the top-level
// widgets): "MaskItemsDialog", "ClassMaskDialog", "LayerSetupDialog"; the
// type menu is "TypeMaskMenu".

class QtMaskItemsDialog : public MaskItemsDialog {
 public:
  explicit QtMaskItemsDialog(QWidget* parent) : m_parent(parent) {}
  bool Run(MaskItemsKind kind, int x, int y, std::vector<uint8_t>* masked) override;

 private:
  QWidget* m_parent;
};

class QtTypeMaskMenu : public TypeMaskMenu {
 public:
  explicit QtTypeMaskMenu(QWidget* parent) : m_parent(parent) {}
  int Run(int x, int y, const std::vector<TypeMaskMenuGroup>& groups) override;

 private:
  QWidget* m_parent;
};

class QtClassMaskDialog : public ClassMaskDialog {
 public:
  explicit QtClassMaskDialog(QWidget* parent) : m_parent(parent) {}
  bool Run(int x, int y, std::vector<ClassMaskRow>* rows) override;

 private:
  QWidget* m_parent;
};

// A row of the service combination table of the current system, as the
// new-layer dialog offers it.
struct LayerServiceRow {
  int code = 0;
  std::string name;  // CP932, may be empty
  int color = 0;     // the colour of the service's layer group
};
// The rows of the current drawing's system ("ujk%02d.tb" of folder 11), in
// the table's order; none when the table cannot be read.
std::vector<LayerServiceRow> CurrentServiceRows();

// The group list of the request shows the names in their order (groups 1,
// 2, ..., then group 0 last); `request.group` names a group by its number,
// 0 or the number of names meaning group 0; the result's group is the
// chosen group's number.
class QtLayerSetupDialog : public LayerSetupDialog {
 public:
  explicit QtLayerSetupDialog(QWidget* parent) : m_parent(parent) {}
  bool Run(const LayerSetupRequest& request, LayerSetupResult* result) override;

 private:
  QWidget* m_parent;
};

// Installs the four over `parent` (the main frame) for the managers; null
// uninstalls them.
void InstallToolbarDialogs(QWidget* parent);
