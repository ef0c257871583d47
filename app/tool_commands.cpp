/*
 * Connects the tool commands to a drawing's window: menu items post command ids to the active
 * document, and a table of factories creates the command that belongs to an id. Two commands are
 * adapted here for windowed use, the interference check and the VRML export. The export runs in
 * three steps: Begin takes defaults from the drawing, NextArg lets the installed dialog change
 * them, and Execute lends them to the drawing while the writer runs. The dialog is one function
 * shared by the whole program and has to be set before an export can get past NextArg.
 */
#include "app/tool_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/clipping_command.h"
#include "app/command_router.h"
#include "app/interference_check.h"
#include "app/measure_command.h"
#include "app/naro_doc.h"
#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/file_types.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tools/change_color_command.h"
#include "tools/fig_info_command.h"
#include "tools/inspector_command.h"
#include "tools/part_move_command.h"
#include "tools/write_vrml_command.h"

namespace {

// Data-mask bits of the shading settings (a set bit leaves the output
// out).
constexpr int32_t kMaskLines = 0x01;
constexpr int32_t kMaskMeasures = 0x02;
constexpr int32_t kMask2DTexts = 0x04;
constexpr int32_t kMask3DTexts = 0x08;

// Created at the first call, so the dialog can be installed at any point of the program's start.
// It is empty until then, which NextArg tests for.
VrmlOptionsDialog& OptionsDialog() {
  static VrmlOptionsDialog dialog;
  return dialog;
}

// Callers pass the negated output option, because a set bit means "left out". With mask 0x05 and
// bit 0x01, omitted = false gives 0x04 and omitted = true leaves 0x05.
int32_t SetBit(int32_t mask, int32_t bit, bool omitted) { return omitted ? (mask | bit) : (mask & ~bit); }

// Puts the export's options into the drawing for the run of the export
// (which reads them from the drawing) and back afterwards.
class ExportSettingsScope {
 public:
  // The old settings and the external file are copied in the initialiser list, before the body
  // changes the first field. The reference to the drawing must stay valid until the destructor has
  // run.
  ExportSettingsScope(Database& drawing, const VrmlExportOptions& options)
      : m_drawing(drawing), m_settings(drawing.Shading().settings), m_externalFile(drawing.File().ExternalFile()) {
    ShadingSettings& s = drawing.Shading().settings;
    s.division.chordLength = options.dividePitch;
    s.division.minSegments = options.divideMin;
    s.division.maxSegments = options.divideMax;
    // The writer scales texts by one over the drawing's scale.
    s.scale = options.textScale > 0.0 ? 1.0 / options.textScale : 0.0;
    // The rate is clamped first, so the result stays within 0..255. 0.5 gives 127.5, which lround
    // takes to 128.
    s.alpha = static_cast<int32_t>(std::lround(std::clamp(options.transparentRate, 0.0, 1.0) * 255.0));
    // Starts from the drawing's own mask, so bits other than the four below keep their value
    // during the export.
    int32_t mask = s.dataMask;
    mask = SetBit(mask, kMaskLines, !options.outputLine);
    mask = SetBit(mask, kMaskMeasures, !options.outputMeasure);
    mask = SetBit(mask, kMask2DTexts, !options.outputText2D);
    mask = SetBit(mask, kMask3DTexts, !options.outputText3D);
    s.dataMask = mask;
    s.openVrml = options.openAfterWriting;
    drawing.File().ExternalFile() = options.path;
  }
  // Runs on every return from Execute, also the early one when the writer cannot begin, so the
  // drawing does not keep the dialog's choices.
  ~ExportSettingsScope() {
    m_drawing.Shading().settings = m_settings;
    m_drawing.File().ExternalFile() = m_externalFile;
  }
  // A copy would put the old settings back a second time, perhaps over later changes.
  ExportSettingsScope(const ExportSettingsScope&) = delete;
  ExportSettingsScope& operator=(const ExportSettingsScope&) = delete;

 private:
  Database& m_drawing;
  ShadingSettings m_settings;
  std::string m_externalFile;
};

}  // namespace

WindowedKanshouCommand::WindowedKanshouCommand(int commandId) : UCmd_T_Kanshou(commandId) {
  // The options of `--interfere`: the same check on the same drawing.
  if (m_pBar) GetDefaultInterferenceOptions(&m_pBar->m_setting);
}

// The factory table takes plain functions without arguments, so each of the two ids needs a
// function of its own to hand its id to the constructor.
NaroCmd* WindowedKanshouCommand::CreateObject() { return new WindowedKanshouCommand(kKanshouCommandId); }

NaroCmd* WindowedKanshouCommand::CreatePipeObject() { return new WindowedKanshouCommand(kKanshouPipeCommandId); }

// The filter has to be in place before the base class begins. It is a member and not a local
// because the base keeps a pointer to it, and it is built afresh at each start from the drawing as
// it then is.
int WindowedKanshouCommand::Begin(bool preselected) {
  if (Database* database = GetDatabase()) {
    m_filter = DrawingViewFilter(*database);
    m_pViewFilter = &m_filter;
  }
  return UCmd_T_Kanshou::Begin(preselected);
}

const char* WindowedKanshouCommand::GetCommandName() const { return JpEn("干渉チェック", "Interference check"); }

// The counterpart of ExportSettingsScope: each conversion there is undone here, so a change to one
// needs the same change in the other. A stored scale of 50 appears as 0.02; a scale of zero or
// less, which cannot be inverted, gets 0.02 as well.
VrmlExportOptions DefaultVrmlExportOptions(const Database& drawing) {
  VrmlExportOptions options;
  const ShadingSettings& s = drawing.Shading().settings;
  options.dividePitch = s.division.chordLength;
  options.divideMin = s.division.minSegments;
  options.divideMax = s.division.maxSegments;
  options.textScale = s.scale > 0.0 ? 1.0 / s.scale : 0.02;
  options.transparentRate = s.alpha / 255.0;
  options.outputLine = (s.dataMask & kMaskLines) ? 0 : 1;
  options.outputMeasure = (s.dataMask & kMaskMeasures) ? 0 : 1;
  options.outputText2D = (s.dataMask & kMask2DTexts) ? 0 : 1;
  options.outputText3D = (s.dataMask & kMask3DTexts) ? 0 : 1;
  options.openAfterWriting = s.openVrml;
  const std::string& external = drawing.File().ExternalFile();
  if (GetFileTypeFromPath(external) == kFileTypeVrml) {
    options.path = external;
  } else {
    int32_t number = 0;
    std::string folder, name;
    std::vector<std::string> sheets;
    drawing.GetDrawingInfo(&number, &folder, &name, &sheets);
    // Cuts the last extension only: "a.b.c" becomes "a.b.wrl". A dot in first place does not count
    // as an extension, so ".a" becomes ".a.wrl".
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    options.path = (name.empty() ? std::string("drawing") : name) + ".wrl";
  }
  return options;
}

void SetVrmlOptionsDialog(VrmlOptionsDialog dialog) { OptionsDialog() = std::move(dialog); }

WindowedVrmlExportCommand::WindowedVrmlExportCommand() : NaroCmd(false, true) {}

NaroCmd* WindowedVrmlExportCommand::CreateObject() { return new WindowedVrmlExportCommand(); }

// Both flags are cleared so that a second start of the same object asks again and does not report
// the earlier run's result.
int WindowedVrmlExportCommand::Begin(bool /*preselected*/) {
  // One export per start.
  m_bRunsAgain = false;
  m_bAsked = false;
  m_bWritten = false;
  Database* database = GetDatabase();
  if (!database) return 0;
  m_options = DefaultVrmlExportOptions(*database);
  return 1;
}

int WindowedVrmlExportCommand::NextArg(int /*cycle*/, int depth) {
  if (depth > 0 || m_bAsked) return 1;
  // Set before the dialog opens, so a further call returns 1 at once and does not open a second
  // one.
  m_bAsked = true;
  const VrmlOptionsDialog& dialog = OptionsDialog();
  // Without a dialog (no windows) there is nobody to choose the file.
  if (!dialog || !dialog(m_options)) return 0;
  return 1;
}

int WindowedVrmlExportCommand::Execute(int /*repeat*/) {
  Database* database = GetDatabase();
  if (!database) return 0;
  // The dialog may have changed the path, so the type is tested again here, before the drawing is
  // touched.
  if (GetFileTypeFromPath(m_options.path) != kFileTypeVrml) {
    MBErrorO(JpEn("VRML書き出し", "VRML export"), JpEn("書き出し先のファイル名の拡張子は \".wrl\" にしてください。",
                                                       "The file to write must have the extension \".wrl\"."));
    return 0;
  }
  // Must exist before the writer begins and last until it is done. The writer is declared after it
  // and is therefore destroyed first, while the options still stand.
  ExportSettingsScope scope(*database, m_options);
  UCmd_F_WriteVRML command(database);
  if (!command.Begin(true)) {
    MBErrorO(JpEn("VRML書き出し", "VRML export"),
             JpEn("VRMLの書き出しを開始できません。", "The VRML export cannot start."));
    return 0;
  }
  command.NextArg(0, 0);
  command.Execute(0);
  // The export has told the user what went wrong.
  m_bWritten = command.LastWriteResult();
  // Also returned when the writing failed; the outcome is in m_bWritten.
  return 1;
}

void AddToolCommands(CommandRouter& commands, std::function<CNARODoc*()> activeDocument) {
  for (const int id :
       {kKanshouCommandId, WindowedVrmlExportCommand::kCommandId, kChangeColorCommandId, kClippingCommandId,
        kMeasureCommandId, kBuzaiMoveCommandId, kFigInfoCommandId, kInspectorCommandId}) {
    // The handlers outlive this call, so they hold copies of the id and of the function. The
    // active drawing is asked for at each use and not remembered, since it can change or be closed
    // in between.
    commands.Add(
        static_cast<uint32_t>(id),
        [activeDocument, id] {
          if (CNARODoc* document = activeDocument()) document->GetCmdManager().PostCmdID(id);
        },
        [activeDocument, id](CommandState& state) {
          if (CNARODoc* document = activeDocument())
            document->OnUpdateCommand(id, state);
          else
            state.enabled = false;
          // The items are no tick boxes.
          state.checked = false;
        });
  }
}

// An id has to be registered here before its command can be created. The interference check is
// registered under both of its ids, though the menu has an item for just one.
void RegisterToolCommandClasses() {
  RegisterCommandClass(kKanshouCommandId, &WindowedKanshouCommand::CreateObject);
  RegisterCommandClass(kKanshouPipeCommandId, &WindowedKanshouCommand::CreatePipeObject);
  RegisterCommandClass(WindowedVrmlExportCommand::kCommandId, &WindowedVrmlExportCommand::CreateObject);
  RegisterCommandClass(kChangeColorCommandId, &UCmd_T_ChangeColor::CreateObject);
  RegisterCommandClass(kClippingCommandId, &UCmd_T_Clipping::CreateObject);
  RegisterCommandClass(kMeasureCommandId, &UCmd_T_Measure::CreateObject);
  RegisterCommandClass(kBuzaiMoveCommandId, &UCmd_T_BuzaiMove::CreateObject);
  RegisterCommandClass(kFigInfoCommandId, &UCmd_T_FigInfo::CreateObject);
  // The move's ruler takes the measure command's colours.
  SetMoveRulerColours([](uint32_t colours[8]) { UCmdBar_T_Measure::GetMeasureColorFromReg(colours); });
  RegisterCommandClass(kInspectorCommandId, &UCmd_T_DumpEntity3::CreateObject);
}
