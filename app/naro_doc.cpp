#include "app/naro_doc.h"

#include <algorithm>

#include "app/command_router.h"
#include "app/mini_windows.h"
#include "app/naro_view.h"
#include "app/render_commands.h"
#include "convert/middle_file.h"
#include "document/command_history.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/raster_underlay.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/store_context.h"

namespace {

// Drawing origins (how the drawing is open) that have a file of their own.
bool HasOwnFile(int origin) { return origin == 0 || origin == 4; }

// The drawing whose next save consumes the read handover, null when none.
CNARODoc* g_readHandoverHolder = nullptr;

}  // namespace

void DocumentHost::EndRunningCommand(CNARODoc& document) {
  SendWindowMessage(document.GetDatabase().GetViewWindow(0), kWmCommand, kStepEndRunning, 0);
}

std::string CommandLineDocumentHost::CommandName(int id) {
  return id == kCmdFileNew ? JpEn("新規作成", "New") : std::to_string(id);
}

CNARODoc::CNARODoc(DocumentHost& host) : m_host(host), m_miniWindows(std::make_unique<MiniWindowSlots>(*this)) {
  AddToDocumentList(this);
  m_db.Document() = this;
  m_db.Shading().settings = ProgramShadingSettings();
  // The data mask (the settings' data mask with bits 0-3 set) comes
  // with the drawing's shading model on its first use: made here, before
  // the drawing is read, the model would miss the drawing's dimension
  // settings.
}

CNARODoc::~CNARODoc() {
  // The mini windows' views leave the drawing while it is whole.
  m_miniWindows.reset();
  if (g_readHandoverHolder == this) g_readHandoverHolder = nullptr;
  RemoveFromDocumentList(this);
}

void CNARODoc::OnUpdateStepCommand(int id, CommandState& state) { state.enabled = m_cmd.OnUpdateStepCmd(id); }

void CNARODoc::OnUpdateCommand(int id, CommandState& state) {
  bool checked = false;
  state.enabled = m_cmd.OnUpdateCommand(id, &checked);
  state.checked = checked;
}

constexpr int kCmdUndo = 30901;
constexpr int kCmdRedo = 30902;
constexpr int kCmdPurgeHistory = 30903;
constexpr int kCmdStoreLayouts = 30912;
constexpr int kCmdRasterDisplay = 30914;
constexpr int kCmdRecheckScreenTabs = 30915;
constexpr int kCmdRasterEditMode = 30916;
constexpr int kCmdRubberDisplay = 30917;
constexpr int kCmdBlinkOn = 30921;
constexpr int kCmdBlinkOff = 30922;
// The view commands the document sends its views.
constexpr uint32_t kViewCmdBlinkStart = 30839;
constexpr uint32_t kViewCmdBlinkStop = 30840;

namespace {

// The raster's "no raster" failure, in Japanese only.
void DocumentNoRasterFailure() { FailMsg(Jp("ラスタデータが読み込まれていません"), 1, 0); }

// The colour indices of the display colours above this are the paper's.
constexpr int kDocumentLastColour = 299;

}  // namespace

std::string RasterEditNoticeText(uint32_t paper, uint32_t raster) {
  std::string text =
      Jp("ラスタ編集モードに入ります。\r\nこのモードでは、すべてのラスタコマンドが使用できます。\r\n\r\n");
  // A paper colour with a bit the raster's colour lacks slows the raster
  // drawing down.
  if ((paper | raster) != raster)
    text +=
        Jp("現在の用紙色では環境によって処理が遅くなる場合があります。ラスタ編集時は用紙色を黒に変更することをお勧めし"
           "ます");
  return text;
}

void CNARODoc::EndRunningCommandInActiveView() {
  SendWindowMessage(m_db.GetActiveViewWnd(), kWmCommand, kStepEndRunning, 0);
}

int CNARODoc::OnDocumentCommand(int id) {
  switch (id) {
    case kCmdUndo:
    case kCmdRedo:
      m_host.FocusMainWindow();
      // A command half way through its input would work on entities the
      // step takes away or brings back.
      EndRunningCommandInActiveView();
      if (id == kCmdUndo)
        m_db.Undo(1);
      else
        m_db.Redo(1);
      return 1;
    case kCmdPurgeHistory:
      m_host.FocusMainWindow();
      m_host.EnableMainWindow(false);
      EndRunningCommandInActiveView();
      (void)m_db.History().PurgeHistory();  // always 1
      m_host.EnableMainWindow(true);
      return 1;
    case kCmdStoreLayouts:
      if (m_host.StoreLayouts(*this)) m_db.ClearSavedEntityTop();
      return 1;
    case static_cast<int>(kCmdRestoreLayouts):
      (void)m_host.RestoreLayouts(*this);  // without a main window there is nothing to restore onto
      return 1;
    case kCmdRasterDisplay: {
      RasterState* raster = m_db.File().Raster();
      if (!raster) {
        DocumentNoRasterFailure();
        return 0;
      }
      (void)raster->SetDisplay(2);  // mode 2 always switches
      if (raster->GetEditMode())
        m_db.File().RefreshRasterScale();
      else
        m_db.Views().RedrawAllViews();
      return 1;
    }
    case kCmdRecheckScreenTabs:
      for (int i = 0; m_db.GetViewAt(i); ++i) {
        if (Window* window = m_db.Views().GetViewWindow(i))
          (void)PostWindowMessage(window, kWmCommand, kCmdSyncScreenTabs, 0);  // a view that went misses nothing
      }
      return 1;
    case kCmdRasterEditMode:
      return SwitchRasterEditMode();
    case kCmdRubberDisplay:
      m_db.Views().LimitRubber() = m_db.Views().LimitRubber() == 0 ? 1 : 0;
      m_db.Views().ForEachViewRefresh();
      return 1;
    case kCmdBlinkOn:
    case kCmdBlinkOff:
      for (int i = 0; m_db.GetViewAt(i); ++i) {
        if (Window* window = m_db.Views().GetViewWindow(i))
          (void)SendWindowMessage(window, kWmCommand, id == kCmdBlinkOn ? kViewCmdBlinkStart : kViewCmdBlinkStop,
                                  0);  // the view answers nothing
      }
      return 1;
    default: {
      const int answer = RunDrawingCommand(id);
      return answer < 0 ? 0 : answer;
    }
  }
}

bool CNARODoc::StartCommand(int id) {
  if (id != kCmdIdDefault) m_db.Views().LimitRubber() = 1;
  return m_cmd.StartCommand(id, 1);
}

int CNARODoc::SwitchRasterEditMode() {
  RasterState* raster = m_db.File().Raster();
  if (!raster) {
    DocumentNoRasterFailure();
    return 0;
  }
  if (!m_cmd.IsIdle()) EndRunningCommandInActiveView();
  raster->SetEditMode(raster->GetEditMode() ? 0 : 1);
  if (raster->GetEditMode()) {
    int ignore = 0;
    if (!GetIniInt("IgnoreRasterEditMode", ignore) || ignore == 0) {
      int index = 1;
      (void)GetIniInt("RasColor", index);  // absent: colour 1
      if (index < 0 || index > kDocumentLastColour) index = 0;
      const std::string text =
          RasterEditNoticeText(ColorPalette::GetDispColor(kColorPaper), ColorPalette::GetDispColor(index));
      bool dontShowAgain = false;
      m_host.ShowRasterEditNotice(Jp("ラスタ編集モードへの変更"), text, &dontShowAgain);
      SetIniInt("IgnoreRasterEditMode", dontShowAgain ? 1 : 0);
    }
    m_db.File().RefreshRasterScale();
  }
  m_db.Views().RedrawAllViews();
  return 1;
}

int CNARODoc::OnHistoryDropDown(int id, int x, int y) {
  if (id != kCmdUndo && id != kCmdRedo) return 0;
  const bool undo = id == kCmdUndo;
  const int count = undo ? m_db.History().UndoCount() : m_db.History().RedoCount();
  if (count < 1) return 0;
  std::vector<std::string> names;
  if (undo)
    (void)Database::GetUndoCommandNames(count, &names);  // the names are what is listed
  else
    (void)Database::GetRedoCommandNames(count, &names);  // the names are what is listed
  if (names.empty()) return 0;
  const int chosen = m_host.RunHistoryList(names, undo, x, y);
  if (chosen < 1) return 0;
  const int steps = std::min(chosen, count);
  m_host.FocusMainWindow();
  EndRunningCommandInActiveView();
  if (undo)
    m_db.Undo(steps);
  else
    m_db.Redo(steps);
  return steps;
}

void CNARODoc::OnUpdateDocumentCommand(int id, CommandState& state) {
  const int undo = m_db.History().UndoCount();
  const int redo = m_db.History().RedoCount();
  const RasterState* raster = m_db.File().Raster();
  state.checked = false;
  switch (id) {
    case kCmdUndo:
      state.enabled = undo >= 1;
      break;
    case kCmdRedo:
      state.enabled = redo >= 1;
      break;
    case kCmdPurgeHistory:
      state.enabled = undo >= 1 || redo >= 1;
      break;
    case kCmdStoreLayouts:
      state.enabled = true;
      break;
    case static_cast<int>(kCmdRestoreLayouts):
      state.enabled = m_db.GetLayout(0, nullptr) != 0;
      break;
    case kCmdRasterDisplay:
      state.enabled = raster != nullptr;
      state.checked = raster && raster->m_bDisplay != 0;
      break;
    case kCmdRasterEditMode:
      state.enabled = raster != nullptr;
      state.checked = raster && raster->GetEditMode() != 0;
      break;
    case kCmdRubberDisplay:
      state.enabled = true;
      state.checked = m_db.Views().LimitRubber() != 0;
      break;
    case kCmdRecheckScreenTabs:
    case kCmdBlinkOn:
    case kCmdBlinkOff:
      state.enabled = true;
      break;
    case kCmdOriginalSizes:
      state.enabled = true;
      state.checked = m_db.Tables().AxesShown() != 0;
      break;
    case kCmdDimensionDefaults:
    case kCmdReadDrawingFile:
    case kCmdWriteToFile:
    case kCmdRenumberEntities:
    case kCmdExportTemplate:
    case kCmdModelNumberList:
    case kCmdDrawingProperties:
      state.enabled = true;
      break;
    default:
      // The other document commands are not built: they do nothing.
      state.enabled = false;
      break;
  }
}

void CNARODoc::SelectTrigger(int trigger) {
  (void)MakeCurrent();  // always current
  m_cmd.SelectTrigger(trigger);
  ReleaseCurrent(false, false);
}

void CNARODoc::HoldReadHandover() { g_readHandoverHolder = this; }
bool CNARODoc::HoldsReadHandover() const { return g_readHandoverHolder == this; }
void CNARODoc::ReleaseReadHandover() { g_readHandoverHolder = nullptr; }

// The process's working folder is left alone: the paths a user gives are
// resolved against the folder the program was started in.
bool CNARODoc::MakeCurrent() {
  ViewCanvas* first = m_db.GetViewAt(0);
  m_db.PushCurrent(first);
  // The drawing works on the screen its first view shows.
  if (first) m_db.Views().Screen() = first->m_nScreen;
  return true;
}

void CNARODoc::ReleaseCurrent(bool always, bool ifChanged) {
  m_db.PopCurrent();
  if (always)
    RefreshTitle(false);
  else if (ifChanged)
    RefreshTitle(true);
}

void CNARODoc::RefreshTitle(bool onlyIfChanged) {
  const int modified = m_db.IsDocumentModified();
  if (onlyIfChanged && modified == m_lastModified) return;
  m_lastModified = modified;
  std::string title;
  m_db.UpdateDocumentTitle(&title);
  m_title = title;
  m_host.TitleChanged(*this);
  UpdateFrameCounts();
}

void CNARODoc::SetModifiedFlag(bool modified) {
  if (modified) m_db.ClearSavedEntityTop();
}

void CNARODoc::MessageBarLine(const std::string& operation) {
  if (!m_host.LogsOperations()) return;
  const char* separator = IsEngMode() ? "\r\n--------------------------------\r\n" : Jp("\r\n――――――――――――――――\r\n");
  MBarAddText("%s[%s]\r\n", separator, operation.c_str());
}

void CNARODoc::SetPathName(bool addToRecent) {
  const int origin = m_db.File().Origin();
  m_pathName.clear();
  if (origin == 0 || origin == 2) m_db.GetDocumentPathName(&m_pathName);
  if (!m_pathName.empty() && addToRecent) m_host.AddToRecentFiles(m_pathName);
}

bool CNARODoc::OnNewDocument() {
  m_host.EnableMainWindow(false);
  const std::string name = m_host.CommandName(kCmdFileNew);
  if (GetSoftwareType() != 5) MessageBarLine(name);
  MakeCurrent();
  const bool ok = m_db.NewFromTemplate() != 0;
  ReleaseCurrent(true, false);
  if (!ok) m_db.ShowDocumentError(name.c_str());
  m_host.EnableMainWindow(true);
  return ok;
}

bool CNARODoc::OnOpenDocument(const char* path) {
  m_host.EnableMainWindow(false);
  const char* caption = Jp("開く");
  MessageBarLine(caption);
  SBarSetMBar(2);
  MakeCurrent();
  const bool ok = m_db.OpenDocumentFile(path) != 0;
  ReleaseCurrent(true, false);
  if (ok) {
    SetPathName(true);
  } else {
    m_db.ShowDocumentError(caption);
    if (m_db.File().Status() == 8 || m_db.File().Status() == 22) SetPathName(true);
  }
  m_host.EnableMainWindow(true);
  return ok;
}

bool CNARODoc::OnSaveDocument(const char* path) {
  m_host.EnableMainWindow(false);
  const char* caption = Jp("保存");
  MessageBarLine(caption);
  // The windows as they are now go with the drawing.
  if (m_host.AutoSaveLayouts()) (void)m_host.StoreLayouts(*this);  // without a main window the stored ones stay
  MakeCurrent();
  const bool ok = m_db.SaveDocumentFile(path) != 0;
  ReleaseCurrent(true, false);
  if (ok) {
    SetPathName(true);
    // The drawing read from the handover is in a file now: the handed-over
    // files are no longer needed to read it again.
    if (HoldsReadHandover()) {
      ReleaseReadHandover();
      if (HasReadHandover()) ConsumeReadHandover();
    }
  } else {
    m_db.ShowDocumentError(caption);
  }
  m_host.EnableMainWindow(true);
  return ok;
}

bool CNARODoc::OnFileSave() {
  if (HasOwnFile(m_db.File().Origin())) return OnSaveDocument(nullptr);
  return SaveAsWithDialog();
}

bool CNARODoc::SaveAsWithDialog() {
  std::string folder;
  Smp2Ctrl::Store().GetString("OpenFileFolder", folder);
  if (folder.empty()) folder = RegCtrl::GetRegString(4);
  std::string file;
  if (m_db.File().Origin() != 1) m_db.GetDocumentPathName(&file);
  std::string path;
  if (!m_host.RunSaveDialog(folder, file, &path)) return false;
  Smp2Ctrl::Store().SetString("OpenFileFolder", PathFolder(path).c_str());
  // A name typed without extension is a drawing file; any typed extension
  // stays as typed.
  if (PathFileName(path).find('.') == std::string::npos) path += ".db";
  return OnSaveDocument(path.c_str());
}

bool CNARODoc::OnFileClose() {
  if (m_db.IsCurrentOrStacked()) {
    MBWarningO(Jp("閉じる"), Jp("コマンドが実行中です。\nコマンド終了後に閉じてください。"));
    return false;
  }
  if (!SaveModified()) return false;
  OnCloseDocument();
  return true;
}

bool CNARODoc::IsFileCommandEnabled(int id) const {
  if (id != kCmdFileClose && id != kCmdFileSave && id != kCmdFileSaveAs) return true;
  return m_db.IsCurrentOrStacked() == 0;
}

bool CNARODoc::CanCloseFrame(CNAROFrame*) {
  // Other windows of the drawing remain (the views of the mini windows do
  // not count): the drawing stays open and its running command goes on.
  if (m_frames.size() > 1 || m_db.GetViewCount() > 1 + m_miniWindows->OpenCount()) return true;
  // The mini windows go with the last frame, unless one is redrawing.
  if (!m_miniWindows->CloseForLastFrame()) return false;
  return SaveModified();
}

bool CNARODoc::SaveModified() {
  m_host.EndRunningCommand(*this);
  return true;
}

void CNARODoc::AttachFrame(CNAROFrame* frame) {
  if (!frame || std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end()) return;
  m_frames.push_back(frame);
  UpdateFrameCounts();
}

void CNARODoc::DetachFrame(CNAROFrame* frame) {
  const auto found = std::find(m_frames.begin(), m_frames.end(), frame);
  if (found == m_frames.end()) return;
  m_frames.erase(found);
  UpdateFrameCounts();
}

void CNARODoc::UpdateFrameCounts() {
  m_frameNumbers.assign(m_frames.size(), 0);
  if (m_frames.size() > 1)
    for (size_t i = 0; i < m_frames.size(); ++i) m_frameNumbers[i] = static_cast<int>(i) + 1;
  // A copy: a host may detach a frame while it shows the new title.
  const std::vector<CNAROFrame*> frames = m_frames;
  for (CNAROFrame* frame : frames) m_host.FrameTitleChanged(*frame);
}

int CNARODoc::FrameNumber(const CNAROFrame* frame) const {
  for (size_t i = 0; i < m_frames.size() && i < m_frameNumbers.size(); ++i)
    if (m_frames[i] == frame) return m_frameNumbers[i];
  return 0;
}

std::string CNARODoc::FrameTitle(const CNAROFrame* frame) const {
  const int number = FrameNumber(frame);
  return number > 0 ? m_title + ":" + std::to_string(number) : m_title;
}

void CNARODoc::OnCloseDocument() {
  // A read that was never made safe leaves its files, so that the 2D
  // application's request can be read again.
  if (HoldsReadHandover()) {
    ReleaseReadHandover();
    ForgetReadHandover();
  }
  MakeCurrent();
  m_db.ClearDocument();
  ReleaseCurrent(false, false);
}

bool CNARODoc::HasShadingData() { return ::HasShadingData(m_db); }

bool CNARODoc::BuildShading(bool rebuild) {
  const bool has = HasShadingData();
  if (has != rebuild) return has;
  m_host.EnableMainWindow(false);
  MakeCurrent();
  const bool ok = BuildShadingData(m_db, !rebuild, false);
  ReleaseCurrent(false, false);
  m_host.EnableMainWindow(true);
  return ok;
}

void CNARODoc::InvalidateShadingWindows() { ::InvalidateShadingWindows(m_db); }
void CNARODoc::CloseShadingWindows() { ::CloseShadingWindows(m_db); }
void CNARODoc::SetShadingSimpleMode(bool simpleOff) { ::SetShadingSimpleMode(m_db, simpleOff); }
void CNARODoc::SetShadingSpeed(double value) { ::SetShadingSpeed(m_db, static_cast<float>(value)); }
// One undo step: the earlier labels go and every route and part is
// labelled again.
void CNARODoc::RemakeLabels() {
  MakeCurrent();
  if (m_db.BeginCommand("BokiRemake")) {
    m_db.RunLabelConversion(1);
    m_db.EndCommand(0);
  }
  ReleaseCurrent(false, true);
}
int32_t CNARODoc::GetDataMask() { return ModelOf(m_db).dataMask; }
void CNARODoc::SetDataMask(int32_t mask) { ModelOf(m_db).dataMask = mask; }
void CNARODoc::SetShadingSettings(const ShadingSettings& settings) { m_db.Shading().settings = settings; }

DrawingDocuments::~DrawingDocuments() { CloseAll(); }

CNARODoc* DrawingDocuments::New() {
  auto document = std::make_unique<CNARODoc>(m_host);
  if (!document->OnNewDocument()) {
    document->OnCloseDocument();
    return nullptr;
  }
  m_documents.push_back(std::move(document));
  return m_documents.back().get();
}

CNARODoc* DrawingDocuments::Open(const char* path) {
  auto document = std::make_unique<CNARODoc>(m_host);
  if (!document->OnOpenDocument(path)) {
    document->OnCloseDocument();
    return nullptr;
  }
  m_documents.push_back(std::move(document));
  return m_documents.back().get();
}

bool DrawingDocuments::Close(CNARODoc* document) {
  for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
    if (it->get() != document) continue;
    if (!document->OnFileClose()) return false;
    m_documents.erase(it);
    return true;
  }
  return false;
}

void DrawingDocuments::CloseAll() {
  while (!m_documents.empty()) {
    m_documents.back()->OnCloseDocument();
    m_documents.pop_back();
  }
}

namespace {

// The drawing's 2D views that still stand.
template <typename Visit>
void ForEachView(Database& db, Visit visit) {
  for (int i = 0;; ++i) {
    ViewCanvas* canvas = db.GetViewAt(i);
    if (canvas == nullptr) return;
    if (!IsLiveWindow(canvas->m_pWindow)) continue;
    if (auto* view = dynamic_cast<CNAROView*>(canvas->m_pWindow)) visit(*view);
  }
}

}  // namespace

void CNARODoc::SetHighlightLayers(const std::vector<uint8_t>& layers) {
  m_highlightLayers.assign(kLayerMaskTableSize, 0);
  std::copy_n(layers.begin(), std::min(layers.size(), m_highlightLayers.size()), m_highlightLayers.begin());
}

bool CNARODoc::IsDrawing() {
  bool drawing = false;
  ForEachView(m_db, [&drawing](CNAROView& view) { drawing = drawing || view.IsBusyDrawing(); });
  return drawing;
}

void CNARODoc::UpdateAllViews(CNAROView* sender, uint64_t hint) {
  ForEachView(m_db, [sender, hint](CNAROView& view) {
    if (&view != sender) view.OnUpdate(sender, hint);
  });
}

void CNARODoc::RedrawCanvases(int kind) {
  ForEachView(m_db, [kind](CNAROView& view) {
    const int selector = view.Kind() == kViewClipWindow ? 2 : view.Kind() == kViewFullWindow ? -1 : 0;
    if (selector == kind && view.Canvas().MainBitmap()) view.Canvas().PostRedraw();
  });
}

bool CNARODoc::StopDrawing() {
  bool stopped = false;
  ForEachView(m_db, [&stopped](CNAROView& view) { stopped = view.StopDrawing() || stopped; });
  return stopped;
}
