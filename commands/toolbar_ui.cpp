/*
 * Holds the installed tool bar controller and key source. HeldModifierKeys asks the source afresh
 * on each call and answers 0 without one.
 */
#include "commands/toolbar_ui.h"

namespace {
ToolBarsControl* g_toolBarsControl = nullptr;
const KeyStateSource* g_keyStateSource = nullptr;
}  // namespace

void SetToolBarsControl(ToolBarsControl* control) { g_toolBarsControl = control; }
ToolBarsControl* GetToolBarsControl() { return g_toolBarsControl; }

void SetKeyStateSource(const KeyStateSource* source) { g_keyStateSource = source; }
int HeldModifierKeys() { return g_keyStateSource ? g_keyStateSource->HeldModifierKeys() : 0; }
