#pragma once
// The tool commands of a drawing's window that have a bar or a dialog:
// the interference check (32306, and 32365 under the pipe application) and
// the VRML export (31533), the clipping command (32403,
// app/clipping_command.h) and the measure command (32400,
// app/measure_command.h).
//
// UI thread only.
#include <functional>
#include <string>

#include "commands/naro_cmd.h"
#include "interference/kanshou_command.h"
#include "interference/view_filter.h"

class Database;

// The interference check in a window: it checks what the drawing's 3D view
// shows (the same filter `--interfere` takes for a stored drawing) and its
// bar starts with the options of `--interfere`, so that both check the
// same on the same drawing.
class WindowedKanshouCommand : public UCmd_T_Kanshou {
 public:
  explicit WindowedKanshouCommand(int commandId = kKanshouCommandId);
  static NaroCmd* CreateObject();
  static NaroCmd* CreatePipeObject();

  int Begin(bool preselected) override;
  const char* GetCommandName() const override;

 private:
  KanshouViewFilter m_filter;
};

// The options of a VRML export as its dialog shows them.
struct VrmlExportOptions {
  std::string path;           // the file to write (program text, ".wrl")
  double dividePitch = 20.0;  // chord length of curved solids
  int divideMin = 8;          // segments of a full turn
  int divideMax = 180;
  double textScale = 0.02;       // model size of one text unit
  double transparentRate = 1.0;  // transparency of translucent layers, 0..1
  int outputLine = 1;            // lines
  int outputText2D = 1;          // 2D texts
  int outputText3D = 1;          // 3D texts
  int outputMeasure = 1;         // measures
  int openAfterWriting = 0;      // open the file in the desktop's viewer
};

// The options of the drawing's shading settings, and as the file the
// drawing's external file when that is a ".wrl", else the drawing's name
// with ".wrl" in the current folder.
VrmlExportOptions DefaultVrmlExportOptions(const Database& drawing);

// Shows the options dialog over them; false: cancelled. The windowed
// program installs its Qt dialog; without one the export cannot run.
using VrmlOptionsDialog = std::function<bool(VrmlExportOptions& options)>;
void SetVrmlOptionsDialog(VrmlOptionsDialog dialog);

// The VRML export in a window: the options dialog first (cancel ends the
// command cancelled), then the whole drawing's model entities are written
// to the chosen file by UCmd_F_WriteVRML, whole or not at all (the writer
// writes a temporary file and renames it).
class WindowedVrmlExportCommand : public NaroCmd {
 public:
  static constexpr int kCommandId = 31533;
  WindowedVrmlExportCommand();
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;

  // What the last run did, for tests: the options used and whether the file
  // was written.
  const VrmlExportOptions& Options() const { return m_options; }
  bool Written() const { return m_bWritten; }

 private:
  VrmlExportOptions m_options;
  bool m_bAsked = false;
  bool m_bWritten = false;
};

// Registers the classes for their command ids.
void RegisterToolCommandClasses();

// The menu items of the commands: chosen, the command starts in the
// active drawing's view (through the view's substitution of the pipe
// application's ids); disabled without a drawing.
class CommandRouter;
class CNARODoc;
void AddToolCommands(CommandRouter& commands, std::function<CNARODoc*()> activeDocument);
