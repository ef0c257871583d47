// The document commands that work on the whole drawing through a dialog:
// the dimension defaults, reading and writing exchange files, renumbering,
// the origin axes, the frame template, the model-number list and the
// drawing's properties.
#include <cstdio>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "document/command_history.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/file_types.h"
#include "document/handover_data.h"
#include "document/screen_tables.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/shared_process_data.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/value_records.h"

namespace {

constexpr int kFileCommandsModelNumbers = 64;
constexpr int kFileCommandsFirstListedModel = 31;
constexpr int kFileCommandsLastScreen = 63;

// The data folder: where the file dialogs start when nothing was chosen yet.
std::string FileCommandsStartFolder(const char* key) {
  std::string folder;
  if (!GetSmp2CString(key, folder) || folder.empty()) folder = RegCtrl::GetRegString(4);
  return folder;
}

// The 1-based position of the stored file type in the dialog's types, 1
// when it is not among them.
int FileCommandsFilterIndex(const char* key, const std::vector<int>& types) {
  int type = 1;
  (void)GetSmp2Int(key, type);  // absent: the first type
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i] == type) return static_cast<int>(i) + 1;
  return 1;
}

// The type at the dialog's 1-based filter index, 0 outside the list.
int FileCommandsChosenType(int filterIndex, const std::vector<int>& types) {
  if (filterIndex < 1 || static_cast<size_t>(filterIndex) > types.size()) return 0;
  return types[static_cast<size_t>(filterIndex) - 1];
}

// The drawing's own file name without its extension, for a drawing with a
// file (kind 0); else empty.
std::string FileCommandsStartName(const Database& db) {
  if (db.File().Origin() != 0) return {};
  std::string name;
  db.File().GetDocumentFileName(&name);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

const char* FileCommandsBaseCaption() { return JpEn("基準原点", "Origin point"); }

}  // namespace

bool DocumentHost::AskBasePoint(int32_t number, std::string* answer) {
  KVT_CSharedProcessData link;
  if (link.Create()) link.Set3DHwnd(PublishedLinkWindow());
  char text[32];
  std::snprintf(text, sizeof text, "%d", number);
  if (!link.Send2DApp("APP_VAMO_2D:BASEPOINT", text)) return false;
  *answer = link.GetData();
  return true;
}

void CNARODoc::EndRunningCommandUnlessIdle() {
  if (!m_cmd.IsIdle()) EndRunningCommandInActiveView();
}

int CNARODoc::RunDrawingCommand(int id) {
  switch (id) {
    case kCmdDimensionDefaults:
      return EditDimensionDefaults();
    case kCmdReadDrawingFile:
      return ReadDrawingFile();
    case kCmdWriteToFile:
      return WriteToFile();
    case kCmdRenumberEntities:
      return RenumberEntities();
    case kCmdOriginalSizes:
      m_db.Tables().ShowOriginAxes(m_db.Tables().AxesShown() == 0 ? 1 : 0);
      // The axes are drawn at once, not at the next redraw.
      m_db.Views().RedrawAllViews();
      return 1;
    case kCmdExportTemplate:
      return ExportFrameTemplate();
    case kCmdModelNumberList:
      return ShowModelNumberList();
    case kCmdDrawingProperties:
      return EditDrawingProperties();
    default:
      return -1;
  }
}

int CNARODoc::EditDimensionDefaults() {
  MeasureSizeRecord block{};
  m_db.GetMeasureSize(&block);
  if (!m_host.RunMeasureSizeDialog(&block)) return 1;
  m_db.Tables().SetMeasureSize(&block);
  // One undo step: undoing it brings the old defaults back.
  if (m_db.BeginCommand(Jp("寸法線のデフォルト値...")) != 0) {
    (void)m_db.Tables().CommitMeasureSize();  // not committed: the next save writes the block
    m_db.EndCommand(0);
  }
  m_db.Views().RedrawAllViews();
  return 1;
}

int CNARODoc::ReadDrawingFile() {
  static const std::vector<int> kTypes = {kFileType2DFamily};
  DocumentFileDialog dialog;
  dialog.save = false;
  dialog.title = Jp("読み込み");
  dialog.confirm = Jp("読み込み(&R)");
  dialog.filter = std::string(Jp("Ｖａｍｏファイル (*.pvb;*.pvn;*.vmo)|*.pvb; *.pvn; *.vmo|")) + "|";
  dialog.folder = FileCommandsStartFolder("ReadFileFolder");
  dialog.filterIndex = FileCommandsFilterIndex("ReadFileExtIndex", kTypes);
  if (!m_host.RunFileDialog(dialog)) return 0;
  EndRunningCommandUnlessIdle();
  SetSmp2String("ReadFileFolder", dialog.lastFolder.c_str());
  SetSmp2Int("ReadFileExtIndex", FileCommandsChosenType(dialog.filterIndex, kTypes));
  m_db.File().ExternalFile() = dialog.path;
  if (GetFileTypeFromExtension(&m_db) == kFileType2DFamily) (void)StartCommand(kCmdRead2DFile);
  return 1;
}

void CNARODoc::FetchBasePoint() {
  int32_t number = 0;
  m_db.GetDrawingInfo(&number, nullptr, nullptr, nullptr);
  std::string answer;
  if (!m_host.AskBasePoint(number, &answer)) {
    MBWarningO(FileCommandsBaseCaption(),
               JpEn("２Ｄの基準原点が取得できませんでした。", "Origin point of 2D could not be got."));
    return;
  }
  const size_t error = answer.find("ERROR:");
  if (error != std::string::npos) {
    MBWarningO(FileCommandsBaseCaption(), answer.c_str() + error + 6);
    return;
  }
  double values[3] = {0.0, 0.0, 0.0};
  (void)std::sscanf(answer.c_str(), "BASE:%lf,%lf,%lf", &values[0], &values[1], &values[2]);  // unread stay 0
  m_db.Handover().BasePointX() = values[0];
  m_db.Handover().BasePointY() = values[1];
  m_db.Handover().BasePointThird() = values[2];
}

int CNARODoc::WriteToFile() {
  DocumentFileDialog dialog;
  dialog.save = true;
  dialog.title = JpEn("ファイルに保存", "Save as");
  dialog.confirm = JpEn("保存(&S)", "Save(&S)");
  dialog.filter = "|";  // no file type: the name's extension decides
  dialog.file = FileCommandsStartName(m_db);
  dialog.folder = FileCommandsStartFolder("WriteFileFolder");
  dialog.filterIndex = FileCommandsFilterIndex("WriteFileExtIndex", {});
  if (!m_host.RunFileDialog(dialog)) return 0;
  EndRunningCommandUnlessIdle();
  SetSmp2String("WriteFileFolder", dialog.lastFolder.c_str());
  SetSmp2Int("WriteFileExtIndex", 0);
  m_db.File().ExternalFile() = dialog.path;
  FetchBasePoint();
  // The write goes on whatever the base point's outcome.
  int command = 0;
  switch (GetFileTypeFromExtension(&m_db)) {
    case kFileTypeDwg:
      command = kCmdExportDwg;
      break;
    case kFileTypeDxf:
      command = kCmdExportDxf;
      break;
    case kFileTypeVrml:
      command = kCmdExportVrmlFile;
      break;
    case kFileTypeDwf:
      command = kCmdExportDwf;
      break;
    default:
      MBErrorO(JpEn("保存", "Save"),
               JpEn("選択されたファイルへの書き込みはできません。", "Selected file cannot be written."));
      return 1;
  }
  (void)StartCommand(command);  // a command this program lacks is reported by the manager
  return 1;
}

int CNARODoc::RenumberEntities() {
  m_host.FocusMainWindow();
  MBarAddText("%s", Jp("\r\n――――――――――――――――\r\n[要素番号の付け直し]\r\n"));
  const std::string text = std::string(Jp("要素番号の付け直しを行います。\n")) +
                           Jp("図面の大きさによって処理に時間が掛かる場合があります。\n") +
                           Jp("※実行する前に図面を保存しておくことをお勧めします。");
  if (MBInformationOC(Jp("要素番号の付け直し"), text.c_str(), 1) != kIdOk) return 1;
  m_host.EnableMainWindow(false);
  EndRunningCommandInActiveView();
  (void)m_db.History().RenumberDrawing();  // a drawing that could not be renumbered keeps its numbers
  m_host.EnableMainWindow(true);
  m_db.Views().RedrawAllViews();
  return 1;
}

int CNARODoc::ExportFrameTemplate() {
  DocumentFileDialog dialog;
  dialog.save = true;
  dialog.title = Jp("テンプレートファイル書き出し");
  dialog.confirm = Jp("書き出し(&W)");
  dialog.filter = std::string(Jp("テンプレートファイル (*.frm)|*.frm|")) + "|";
  dialog.defaultExtension = "frm";
  dialog.file = FileCommandsStartName(m_db);
  dialog.folder = FileCommandsStartFolder("OpenFileFolder");  // shared with Save As, not stored back
  if (!m_host.RunFileDialog(dialog)) return 0;
  EndRunningCommandUnlessIdle();
  m_db.File().ExternalFile() = dialog.path;
  (void)StartCommand(kCmdExportTemplateFile);  // a command this program lacks is reported by the manager
  return 1;
}

int CNARODoc::ShowModelNumberList() {
  int32_t modelCounts[kFileCommandsModelNumbers] = {};
  int32_t otherCounts[kFileCommandsModelNumbers] = {};
  m_db.CountEntitiesByKind(modelCounts, otherCounts, 1);
  int views[kFileCommandsModelNumbers] = {};
  for (const ViewRecord* r = m_db.Context().ViewListHead; r; r = r->next) {
    const int number = r->placement[1].modelNumber;
    if (number >= 0 && number < kFileCommandsModelNumbers) ++views[number];
  }
  std::vector<ModelNumberRow> rows;
  for (int number = kFileCommandsFirstListedModel; number < kFileCommandsModelNumbers; ++number)
    rows.push_back({number, views[number], otherCounts[number]});
  m_host.ShowModelNumbers(rows);
  return 1;
}

int CNARODoc::EditDrawingProperties() {
  DrawingTables& tables = m_db.Tables();
  DrawingPropertyForm form;
  form.name = tables.PropertyName();
  form.comment = tables.Comment();
  const int saved = tables.TrailerWord();
  form.screenSet = saved >= 0;
  form.screen = saved >= 0 && saved <= kFileCommandsLastScreen ? saved : 0;
  form.screens.push_back({Jp("保存時の画面"), 0});
  for (int sort = 0; sort < ScreenData63::kCount; ++sort) {
    const int screen = tables.Screens().SortToScreen(sort);
    form.screens.push_back({tables.Screens().GetScreenName(screen), screen});
  }
  if (!m_host.RunPropertyDialog(form)) return 1;
  tables.PropertyName() = form.name;
  tables.Comment() = form.comment;
  const int screen = form.screenSet ? form.screen : -1;
  const bool changed = form.name != tables.PropertyName() || form.comment != tables.Comment() || screen != saved;
  tables.PropertyName() = form.name;
  tables.Comment() = form.comment;
  tables.TrailerWord() = screen;
  // The properties are written with the drawing: a change is one to save.
  if (changed) m_db.ClearSavedEntityTop();
  return 1;
}
