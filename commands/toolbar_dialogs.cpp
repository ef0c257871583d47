/*
 * Keeps one installed dialog or menu of each sort as a plain pointer, which the setters replace
 * and the getters return unchecked. All start as null, and replacing one does not delete it, so
 * its owner must outlast its use.
 */
#include "commands/toolbar_dialogs.h"

namespace {
MaskItemsDialog* g_maskItemsDialog = nullptr;
TypeMaskMenu* g_typeMaskMenu = nullptr;
ClassMaskDialog* g_classMaskDialog = nullptr;
LayerSetupDialog* g_layerSetupDialog = nullptr;
}  // namespace

void SetMaskItemsDialog(MaskItemsDialog* dialog) { g_maskItemsDialog = dialog; }
MaskItemsDialog* GetMaskItemsDialog() { return g_maskItemsDialog; }
void SetTypeMaskMenu(TypeMaskMenu* menu) { g_typeMaskMenu = menu; }
TypeMaskMenu* GetTypeMaskMenu() { return g_typeMaskMenu; }
void SetClassMaskDialog(ClassMaskDialog* dialog) { g_classMaskDialog = dialog; }
ClassMaskDialog* GetClassMaskDialog() { return g_classMaskDialog; }
void SetLayerSetupDialog(LayerSetupDialog* dialog) { g_layerSetupDialog = dialog; }
LayerSetupDialog* GetLayerSetupDialog() { return g_layerSetupDialog; }
