#pragma once
// The menus of the main frame as data: the menu without a drawing and the
// menu with one. The window system makes its menu bar from them; every item
// carries the command id its choice sends to the frame. Texts are CP932, in
// the language of the running program.
#include <cstdint>
#include <vector>

#include "app/recent_files.h"

// Command ids of the items the frame's menus and bars hold.
constexpr uint32_t kCmdFileOpen = 57601;
constexpr uint32_t kCmdAppAbout = 57664;
constexpr uint32_t kCmdAppExit = 57665;
constexpr uint32_t kCmdWindowNew = 57648;
constexpr uint32_t kCmdWindowArrange = 57649;
constexpr uint32_t kCmdWindowCascade = 57650;
constexpr uint32_t kCmdWindowTileHorizontal = 57651;
constexpr uint32_t kCmdWindowTileVertical = 57652;
constexpr uint32_t kCmdHelpContents = 57667;
constexpr uint32_t kCmdExportUserSettings = 31055;
constexpr uint32_t kCmdImportUserSettings = 31056;
constexpr uint32_t kCmdToolbarCustomise = 31001;
constexpr uint32_t kCmdMessageBar = 31002;
// Show or hide the command managers' tool bars (commands/toolbar_ui.h) and
// the setting bar of the drop-downs.
constexpr uint32_t kCmdEntitySelectToolBar = 546;
constexpr uint32_t kCmdMaskToolBar = 547;
constexpr uint32_t kCmdReformToolBar = 548;
constexpr uint32_t kCmdSearchToolBar = 549;
constexpr uint32_t kCmdSettingToolBar = 550;
// Shows or hides the axis arrows of the 2D primitives (IsDrawAxisArrows).
constexpr uint32_t kCmdAxisArrows = 31019;
constexpr uint32_t kCmdRenderProperty = 31065;
constexpr uint32_t kCmdRenderLight = 31066;
constexpr uint32_t kCmdUpdatePartLibraries = 32391;  // a command of the drawing's table
constexpr uint32_t kCmdInterferenceCheck = 32306;    // a command of the drawing's table
constexpr uint32_t kCmdChangeColor = 32398;          // a command of the drawing's table
constexpr uint32_t kCmdVrmlExport = 31533;           // a command of the drawing's table
constexpr uint32_t kCmdClipping = 32403;             // a command of the drawing's table
constexpr uint32_t kCmdMeasure = 32400;              // a command of the drawing's table
constexpr uint32_t kCmdPartMove = 32399;             // a command of the drawing's table
constexpr uint32_t kCmdFigureInformation = 32402;    // a command of the drawing's table
constexpr uint32_t kCmdInspector = 32386;            // a command of the drawing's table

struct MenuItem {
  uint32_t id;       // 0: a separator
  const char* text;  // CP932; null for a separator
};

struct MenuPopup {
  const char* title;  // CP932
  std::vector<MenuItem> items;
};

// The menu of the frame without a drawing (`document` false) or with one,
// in the language of the running program (IsEngMode).
std::vector<MenuPopup> MainFrameMenu(bool document);
