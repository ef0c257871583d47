#pragma once
// The application's commands on the shading settings of the 3D views: the
// shading settings dialog (31065), which then brings every open drawing up
// to date, and the light dialog toggle (31066). Plain functions over small
// host interfaces; the window system implements the hosts, tests record.
#include <cstdint>

#include "app/command_router.h"
#include "app/idle_queue.h"

class OpenDocument;
struct ShadingSettings;

// The program's shading settings: start-up loads them from the user's
// settings, the shading settings dialog changes them, and every drawing the
// program makes or opens gets a copy (ShadingData::settings), which the
// settings command renews after each change. ResetProcessState puts the
// defaults back.
ShadingSettings& ProgramShadingSettings();

// The navigation speed the 3D windows go back to when the fixed-check
// switch is turned off.
constexpr double kDefaultShadingSpeed = 3000.0;

// What the shading settings command asks of the window system.
class RenderPropertyDialogHost {
 public:
  virtual ~RenderPropertyDialogHost() = default;
  // Runs the shading settings dialog modally over the main window. The
  // dialog edits ProgramShadingSettings() and the statics of RenderProperty,
  // RenderViewProperty and RenderLightProperty when the user confirms; true
  // when the user chose OK.
  virtual bool RunDialog() = 0;
  // True when, in the dialog just run, the user asked for the 3D labels to
  // be made again.
  virtual bool RemakeLabelsChecked() = 0;
  virtual bool MainFrameExists() = 0;
  // The document of the active drawing window, null when there is none.
  virtual OpenDocument* ActiveDocument() = 0;
};

// Command 31065: runs the dialog; after OK (and with a main frame) hands
// the program's shading settings and the data mask to the documents, remakes their labels when asked, passes
// a changed simple switch on, and then either rebuilds every drawing's
// shading data (tessellation, scale or a document's data mask changed),
// or redraws every 3D window (field of view, clip distances, edge lines
// changed, or the fixed-check switch turned on), or does nothing. Turning
// the fixed-check switch off also resets every 3D window's navigation speed
// to kDefaultShadingSpeed.
void OnRenderPropertyCommand(RenderPropertyDialogHost& host);

// The modeless light dialog.
class LightDialogHost {
 public:
  virtual ~LightDialogHost() = default;
  virtual bool IsShown() = 0;
  virtual void Hide() = 0;
  // The top-left corner, in screen coordinates, of the main window's
  // active frame (the active drawing window, else the main window itself);
  // false when there is no main window.
  virtual bool ActiveFrameTopLeft(ScreenPoint* corner) = 0;
  // Shows the dialog over the active frame with its top-left corner at
  // `at`.
  virtual void Show(ScreenPoint at) = 0;
};

// Command 31066: hides the light dialog when it is shown, else shows it at
// the active frame's top-left corner.
void OnRenderLightCommand(LightDialogHost& host);

// Command 31066 is always enabled and checked while the dialog is shown.
CommandState RenderLightCommandUpdate(LightDialogHost& host);

// Puts the render settings (shading, camera, light) into the Ini store
// before the settings are written or exported.
void SaveRenderSettings();
