#pragma once
// The drawing document: one open drawing, where the document life cycle
// (new, open, save, close, title, path) meets the drawing's own file
// operations. It owns the drawing's Database and brackets every operation
// on it with the current-drawing push and pop. Plain C++: what it asks of
// the window system goes through DocumentHost, which tests record.
//
// The document never reports itself modified to its owner: the drawing's
// own modified state (Database::IsDocumentModified) drives the title only,
// and closing never asks to save.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document_list.h"
#include "commands/cmd_manager.h"
#include "document/database.h"

class CNARODoc;
class CNAROFrame;
class CNAROView;
class MiniWindowSlots;
struct CommandState;
struct MeasureSizeRecord;

// A file dialog of the document commands. Texts and paths are CP932. The
// filter lists "name|patterns|" pairs and ends with "|" ("|" alone: no file
// type offered); `filterIndex` is 1-based.
struct DocumentFileDialog {
  bool save = false;
  std::string title;
  std::string confirm;  // the confirm button's text
  std::string filter;
  std::string defaultExtension;  // appended to a name without one; empty: none
  std::string folder;            // where the dialog starts
  std::string file;              // the name it starts with, empty for none
  int filterIndex = 1;
  // What the user chose: the path, its folder and the filter.
  std::string path;
  std::string lastFolder;
};

// The drawing's properties as their dialog edits them: the property name
// and comment (CP932), and the screen whose picture a save keeps (the
// option set) from the list of screens (name, value).
struct DrawingPropertyForm {
  std::string name;
  std::string comment;
  bool screenSet = false;
  int screen = 0;
  std::vector<std::pair<std::string, int>> screens;
};

// One row of the model-number list: the number, how many view frames show
// it and how many entities (of the modes other than 0) carry it.
struct ModelNumberRow {
  int number = 0;
  int views = 0;
  int entities = 0;
  bool operator==(const ModelNumberRow&) const = default;
};

// What the document asks of the window system.
class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // The main window is disabled while a drawing is opened or saved.
  virtual void EnableMainWindow(bool enable) = 0;
  // The command's name for the message bar and error boxes (57600: new).
  virtual std::string CommandName(int id) = 0;
  // The save-file dialog of drawing files, starting in `folder` (when
  // `file` is empty) or with `file`; false when cancelled, else the chosen
  // path (".db" appended when it has no extension).
  virtual bool RunSaveDialog(const std::string& folder, const std::string& file, std::string* path) = 0;
  // A drawing was opened or saved under the path.
  virtual void AddToRecentFiles(const std::string& path) = 0;
  // The document's title text changed.
  virtual void TitleChanged(CNARODoc& document) = 0;
  // True when new, open and save each write their line to the message bar
  // (the windows' log of what was done).
  virtual bool LogsOperations() { return true; }
  // The frame's number changed (CNARODoc::FrameTitle gives its new title).
  virtual void FrameTitleChanged([[maybe_unused]] CNAROFrame& frame) {}
  // Ends the command running on the drawing: step 31112 is sent to the
  // window of the drawing's first view, which runs it on the command
  // manager with the drawing current; nothing when the drawing has no view
  // window.
  virtual void EndRunningCommand(CNARODoc& document);
  // The keyboard focus goes to the main window (the document commands
  // take it before they change the drawing).
  virtual void FocusMainWindow() {}
  // The drawing's window layouts (app/window_layouts.h): stored from its
  // child windows, restored onto them. False without a main window (the
  // layouts stay as they are).
  virtual bool StoreLayouts([[maybe_unused]] CNARODoc& document) { return false; }
  virtual bool RestoreLayouts([[maybe_unused]] CNARODoc& document) { return false; }
  // A save stores the window layouts first unless the user said not to.
  virtual bool AutoSaveLayouts() { return true; }
  // The history list below a tool-bar button, its top-left corner at the
  // screen point: the undo (`undo`) or redo steps' command names, newest
  // first. The number of steps chosen (the n-th entry: n steps), 0 when
  // none was (the default).
  virtual int RunHistoryList([[maybe_unused]] const std::vector<std::string>& names, [[maybe_unused]] bool undo,
                             [[maybe_unused]] int x, [[maybe_unused]] int y) {
    return 0;
  }
  // The notice of the raster edit mode, with its "do not show it again"
  // box, which `dontShowAgain` presets and gets back.
  virtual void ShowRasterEditNotice([[maybe_unused]] const std::string& title, [[maybe_unused]] const std::string& text,
                                    [[maybe_unused]] bool* dontShowAgain) {}
  // The file dialog of a read, write or export: false when cancelled (the
  // default), else the dialog's answers are filled in.
  virtual bool RunFileDialog([[maybe_unused]] DocumentFileDialog& dialog) { return false; }
  // The dimension defaults' dialog over the drawing's block: true on OK.
  virtual bool RunMeasureSizeDialog([[maybe_unused]] MeasureSizeRecord* block) { return false; }
  // The drawing properties' dialog: true on OK.
  virtual bool RunPropertyDialog([[maybe_unused]] DrawingPropertyForm& form) { return false; }
  // The model-number list, shown modally; it changes nothing.
  virtual void ShowModelNumbers([[maybe_unused]] const std::vector<ModelNumberRow>& rows) {}
  // Asks the 2D application for the base point of the drawing with the
  // number: false when it did not answer, else its answer text. The
  // default goes over the link to the 2D application.
  virtual bool AskBasePoint(int32_t number, std::string* answer);
};

// The host of documents a command-line job opens and saves: no main
// window, no dialog (a save that would ask is cancelled), no recent files.
class CommandLineDocumentHost : public DocumentHost {
 public:
  void EnableMainWindow(bool) override {}
  std::string CommandName(int id) override;
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
  // The job prints its own lines.
  bool LogsOperations() override { return false; }
};

// Document commands of the file menu.
constexpr int kCmdFileNew = 57600;
constexpr int kCmdFileClose = 57602;
constexpr int kCmdFileSave = 57603;
constexpr int kCmdFileSaveAs = 57604;
constexpr int kCmdDocumentSaveAs = 30923;
// The document commands on the whole drawing.
constexpr int kCmdDimensionDefaults = 30907;
constexpr int kCmdReadDrawingFile = 30908;
constexpr int kCmdWriteToFile = 30909;
constexpr int kCmdRenumberEntities = 30910;
constexpr int kCmdOriginalSizes = 30911;
constexpr int kCmdExportTemplate = 30918;
constexpr int kCmdModelNumberList = 30919;
constexpr int kCmdDrawingProperties = 30920;
// The commands they start on the chosen file.
constexpr int kCmdExportTemplateFile = 31512;
constexpr int kCmdExportDwg = 31513;
constexpr int kCmdExportDxf = 31514;
constexpr int kCmdRead2DFile = 31532;
constexpr int kCmdExportVrmlFile = 31533;
constexpr int kCmdExportDwf = 31535;

// The text of the raster edit mode's notice: the advice to switch the
// paper to black joins when the paper colour has a bit the raster colour
// lacks.
std::string RasterEditNoticeText(uint32_t paper, uint32_t raster);

class CNARODoc : public OpenDocument {
 public:
  // Joins the document list; the drawing's owner is this document.
  explicit CNARODoc(DocumentHost& host);
  // Leaves the document list. Call OnCloseDocument first for a drawing that
  // was opened (it removes the journal and the protect file).
  ~CNARODoc() override;
  CNARODoc(const CNARODoc&) = delete;
  CNARODoc& operator=(const CNARODoc&) = delete;

  Database& GetDatabase() { return m_db; }
  // The drawing's command manager: the running command and its steps.
  FCmdManager& GetCmdManager() { return m_cmd; }

  // What the view hands the running command. The view calls each with the
  // drawing current (its operation bracket). StartCommand ends the running
  // command and starts the one registered for the id (0x7fff: the default
  // command); DispatchCommand runs a step (31100..31199); OnBarCommand
  // turns a command-bar button into its step; RouteCommand takes the mask,
  // search and reform toolbars' ids; OnShowBar shows or hides the running
  // command's bar.
  // A main command (any but the default) draws the rubber bands' previews
  // again (30917 switched them off until then).
  bool StartCommand(int id);
  bool DispatchCommand(int id) { return m_cmd.DispatchCommand(id); }
  bool DispatchPostedStep(int id, uint32_t serial) { return m_cmd.DispatchPostedStep(id, serial); }
  bool OnBarCommand(int id) { return m_cmd.OnBarCommand(id); }
  int RouteCommand(int id) { return m_cmd.RouteCommand(id); }
  // The managers' tool bars: a button's drop-down arrow at a screen point,
  // a drop-down's fill, typed text (CP932) and choice, and an item's update,
  // for the mask, search and reform bars (31300-31399) and the trigger
  // drop-downs (31400-31499).
  int RouteToolbarCommand(int id, int x, int y) { return m_cmd.RouteToolbarCommand(id, x, y); }
  int RouteFillList(int id, ToolbarCombo* combo) { return m_cmd.RouteFillList(id, combo); }
  int RouteEdit(int id, const std::string& text) { return m_cmd.RouteEdit(id, text); }
  int RouteSelect(int id, int index) { return m_cmd.RouteSelect(id, index); }
  int OnUpdateRouteCommand(ToolbarItemUI& item) { return m_cmd.RouteUpdate(item); }
  void TriggerCommand(int id, int value) { m_cmd.TriggerCommand(id, value); }
  int TriggerFillList(int id, ToolbarCombo* combo) { return m_cmd.TriggerFillList(id, combo); }
  int TriggerEdit(int id, const std::string& text) { return m_cmd.TriggerEdit(id, text); }
  int TriggerSelect(int id, int index) { return m_cmd.TriggerSelect(id, index); }
  int OnUpdateTriggerCommand(ToolbarItemUI& item) { return m_cmd.TriggerUpdate(item); }
  void OnShowBar(bool show) { m_cmd.OnShowBar(show); }
  void OnChar(uint64_t key, int repeat, int flags) { m_cmd.OnChar(key, repeat, flags); }
  void OnKeyState(bool down, uint64_t key, int repeat, int flags) { m_cmd.OnKeyState(down, key, repeat, flags); }
  // The view's mouse while no navigation runs (client points, the mouse
  // message's flags): the manager's answers. The middle button's release
  // does nothing (true); the running command's bar frame, which a mouse
  // move would shrink, is not built.
  bool OnButtonDown(uint64_t flags, int x, int y) { return m_cmd.OnButtonDown(static_cast<int>(flags), x, y); }
  bool OnButtonUp(uint64_t flags, int x, int y) { return m_cmd.OnButtonUp(static_cast<int>(flags), x, y); }
  void OnMouseMove(uint64_t flags, int x, int y) { m_cmd.OnMouseMove(static_cast<int>(flags), x, y); }
  bool OnMiddleButton() { return m_cmd.OnMiddleButton(); }
  bool OnMiddleButtonUp() { return true; }
  bool OnMouseWheel(uint64_t flags, int delta, int x, int y) {
    return m_cmd.OnMouseWheel(static_cast<int>(flags), delta, x, y);
  }
  void AutoSmallCommandFrame() {}
  // Only the default command runs (or none at all).
  bool IsIdle() const { return m_cmd.IsIdle(); }

  // The document commands (30900-30999), run with the drawing current:
  // 30901 undoes and 30902 redoes the last command step, 30903 drops the
  // undo history; each ends the running command first and answers 1.
  // 30912 stores the window layouts of the drawing's child windows (the
  // drawing then counts as changed), 30913 restores them; both answer 1.
  // 30914 shows or hides the raster underlay, 30916 switches its edit mode
  // (with its notice when it goes on), both answering 0 without one; 30915
  // has every view check its screen tabs again, 30917 switches the rubber
  // bands' previews, 30921 and 30922 start and stop every view's highlight
  // blink. 30907 edits the dimension defaults, 30908 reads a 2D drawing
  // file, 30909 writes the drawing to an exchange file (DWG, DXF, VRML,
  // DWF) after asking the 2D application for its base point, 30910
  // renumbers the entities, 30911 shows or hides the origin axes (the org
  // sizes), 30918 exports a frame template, 30919 lists the model numbers
  // and 30920 edits the drawing's properties; the commands with a file
  // dialog answer 0 when it was cancelled. The other ids do nothing and
  // answer 0. Their menu state: 30901
  // while there is a step to undo, 30902 one to redo, 30903 either; 30912
  // always, 30913 while the drawing stores a layout; 30914 and 30916 while
  // there is a raster, checked while it is shown or in edit mode; 30917
  // checked while previews are drawn, 30911 while the axes are shown;
  // 30907-30911, 30915, 30918-30922 always; the other ids are disabled.
  int OnDocumentCommand(int id);
  void OnUpdateDocumentCommand(int id, CommandState& state);
  // The drop-down arrow of the undo (30901) or redo (30902) tool-bar button
  // at a screen point: the list of steps; choosing the n-th entry ends the
  // running command and undoes (redoes) n steps. Other ids, or nothing to
  // list, do nothing. Runs with the drawing current. The steps taken.
  int OnHistoryDropDown(int id, int x, int y);
  // Menu state of a step (enabled only while a command is active) and of a
  // command id 31500..32767 (enabled when its class is registered and the
  // selection allows it; checked while it runs). `state` comes preset.
  void OnUpdateStepCommand(int id, CommandState& state);
  void OnUpdateCommand(int id, CommandState& state);

  // The read handover (convert/middle_file.h) of a read into this drawing
  // that no recovery journal holds: it is consumed at the drawing's next
  // successful save and forgotten when the drawing closes. One drawing at
  // most holds it; a new read takes it from any (ReleaseReadHandover).
  void HoldReadHandover();
  bool HoldsReadHandover() const;
  static void ReleaseReadHandover();

  // A new drawing from the template; false after the error box.
  bool OnNewDocument();
  // The drawing file, template or journal at the path; false after the
  // error box.
  bool OnOpenDocument(const char* path);
  // Saves to the path, or to the drawing's own file for null; false after
  // the error box.
  bool OnSaveDocument(const char* path);
  // Save (57603): in place for a drawing with a file of its own (origins 0
  // and 4), else through the save dialog.
  bool OnFileSave();
  // Save As (57604, 30923).
  bool OnFileSaveAs() { return SaveAsWithDialog(); }
  bool SaveAsWithDialog();
  // Close (57602): refused with a warning while a command runs on the
  // drawing; else the running command ends and the drawing is cleared.
  // True when it was (the owner then destroys the document).
  bool OnFileClose();
  // Clears the drawing: journal, protect file, entities.
  void OnCloseDocument();
  // 57602, 57603 and 57604 are enabled only while no command runs on the
  // drawing; other ids are not the document's (true).
  bool IsFileCommandEnabled(int id) const;
  // A child frame of the drawing asks to close: true at once while other
  // windows of the drawing remain, else the running command ends
  // (SaveModified) and the drawing may close.
  bool CanCloseFrame(CNAROFrame* frame);
  // Ends the running command; always true: closing never asks to save.
  bool SaveModified();

  // The drawing's child frames, in the order they were attached (not
  // owned; a frame attaches itself when made and detaches when it goes, so
  // the frames go before their document). Attaching or detaching numbers
  // them again: a single frame has
  // no number (0), two or more are numbered 1, 2, ... in that order.
  void AttachFrame(CNAROFrame* frame);
  void DetachFrame(CNAROFrame* frame);
  const std::vector<CNAROFrame*>& Frames() const { return m_frames; }
  // Numbers the frames and tells the host each frame's title changed.
  void UpdateFrameCounts();
  // The frame's number: 0 without one (also for a frame not attached).
  int FrameNumber(const CNAROFrame* frame) const;
  // The title of the frame's window: the drawing's title, then ":" and the
  // frame's number when it has one.
  std::string FrameTitle(const CNAROFrame* frame) const;

  // The drawing's floating mini windows (zoom, full, clip; app/
  // mini_windows.h); they go before the drawing.
  MiniWindowSlots& MiniWindows() { return *m_miniWindows; }

  // The current-drawing bracket of every life-cycle operation.
  bool MakeCurrent();
  void ReleaseCurrent(bool always, bool ifChanged);
  void RefreshTitle(bool onlyIfChanged);
  // A true flag makes the drawing count as changed.
  void SetModifiedFlag(bool modified);

  // The layers whose entities blink in the 2D views (one byte per layer,
  // non-zero: highlighted), or null while the drawing holds no such list
  // (the default). A list is kept at a byte for every layer, shorter ones
  // padded with zeros, so that a drawing pass never reads past it; the
  // views take a new list at their next 30839 or full redraw.
  const uint8_t* HighlightLayers() const { return m_highlightLayers.empty() ? nullptr : m_highlightLayers.data(); }
  void SetHighlightLayers(const std::vector<uint8_t>& layers);
  void ClearHighlightLayers() { m_highlightLayers.clear(); }

  const std::string& GetTitle() const { return m_title; }
  // The drawing's file for a drawing file or a read-only one; empty for a
  // new or restored drawing.
  const std::string& GetPathName() const { return m_pathName; }

  // OpenDocument. Its 3D view data:
  // BuildShading(false) builds it when there is none, BuildShading(true)
  // makes it again when there is some (the main window disabled meanwhile);
  // either answers at once, building nothing, when there is nothing to do:
  // true for a build over existing data, false for a rebuild without any.
  // Whether one of the drawing's 2D views runs an interruptible redraw;
  // stops every one that does (true when one did).
  bool IsDrawing() override;
  bool StopDrawing() override;
  // Every 2D view of the drawing but `sender` (null: every one) takes the
  // change: hint 0 draws its image again, another hint draws the one
  // entity of that id (CNAROView::OnUpdate).
  void UpdateAllViews(CNAROView* sender, uint64_t hint);
  // Every 2D view that draws with that fill-mode flag (0 the first: the
  // child frames and zoom windows; 2 the second: the clip windows) draws
  // again.
  void RedrawCanvases(int kind) override;
  bool HasShadingData() override;
  bool BuildShading(bool rebuild) override;
  void InvalidateShadingWindows() override;
  void CloseShadingWindows() override;
  void SetShadingSimpleMode(bool simpleOff) override;
  void SetShadingSpeed(double value) override;
  void RemakeLabels() override;
  int32_t GetDataMask() override;
  void SetDataMask(int32_t mask) override;
  void SetShadingSettings(const ShadingSettings& settings) override;
  void SelectTrigger(int trigger) override;

 private:
  void SetPathName(bool addToRecent);
  // Sends step 31112 to the drawing's active view window (the running
  // command ends there); nothing without one.
  void EndRunningCommandInActiveView();
  // 30916: the raster's edit mode on or off.
  int SwitchRasterEditMode();
  // The file and drawing commands (30907-30911, 30918-30920); -1 for an id
  // that is none of them.
  int RunDrawingCommand(int id);
  int EditDimensionDefaults();
  int ReadDrawingFile();
  int WriteToFile();
  int RenumberEntities();
  int ExportFrameTemplate();
  int ShowModelNumberList();
  int EditDrawingProperties();
  // Ends the running command unless only the default one runs.
  void EndRunningCommandUnlessIdle();
  // Asks the 2D application for the drawing's base point and keeps it;
  // warns when there is none to be had.
  void FetchBasePoint();
  void MessageBarLine(const std::string& operation);

  DocumentHost& m_host;
  Database m_db;
  // Over the drawing: made after it and gone before it (its commands work
  // on the drawing until they are deleted).
  FCmdManager m_cmd{m_db};
  int m_lastModified = 0;
  std::string m_title;
  std::string m_pathName;
  std::vector<CNAROFrame*> m_frames;
  std::vector<int> m_frameNumbers;         // beside m_frames
  std::vector<uint8_t> m_highlightLayers;  // empty: none
  // Last: its windows' views go before everything they use.
  std::unique_ptr<MiniWindowSlots> m_miniWindows;
};

// The open documents of the program, owned, in the order they were made.
class DrawingDocuments {
 public:
  explicit DrawingDocuments(DocumentHost& host) : m_host(host) {}
  ~DrawingDocuments();
  // A new document from the template, or opening a file; null (nothing
  // kept) when it failed.
  CNARODoc* New();
  CNARODoc* Open(const char* path);
  // Closes and destroys the document; false when a command runs on it.
  bool Close(CNARODoc* document);
  void CloseAll();
  const std::vector<std::unique_ptr<CNARODoc>>& Documents() const { return m_documents; }
  // The document opened or made last, null when none is open.
  CNARODoc* Active() const { return m_documents.empty() ? nullptr : m_documents.back().get(); }

 private:
  DocumentHost& m_host;
  std::vector<std::unique_ptr<CNARODoc>> m_documents;
};
