#pragma once
// The state of a drawing's file: its name and folder, where it came from,
// the saved and journal heads, the status of the last file operation, the
// recovery journal and protect file, the bitmap images staged around a save
// and the raster underlay (one per drawing, held by Database; the operations
// in document/document_file.cpp, journal_file.cpp, drawing_file.cpp and
// raster_underlay.cpp).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/db_file.h"

class Database;
class DbConvertBar;
struct Index;
struct RasterState;

class DocumentFileState {
 public:
  // kinds and the user-name dialog in document/document_file.h and
  // document/login_user.h). A failing step leaves its status code (1..25)
  // in Status() (the store's in StoreStatus()) and answers 0; the caller
  // shows it with ShowDocumentError. Paths are program paths; a path is
  // resolved to an absolute one without "." and ".." (the file need not
  // exist, its folder must), and the resolved path may hold 260 characters.
  // Open, save, renumber, purge and clear work on the drawing's own store:
  // it is made current for the call when it is not.
  //
  // The file state at construction; at destruction UntouchedNewDrawing
  // forgets this drawing.
  void InitFileState();
  void ReleaseFileState();
  // Resolves and classifies the path of an open: ".db" a drawing (origin
  // kept), ".frm" a template (origin 1, a frame kind or the next new
  // number), ".tmp" a journal opened by name (origin 3); else status 6 and
  // origin 2. 1/0.
  int SetDocumentPath(const char* path);
  // The file to open exists, is no folder, and when it is read-only: origin
  // 0 asks to open read-only (origin 2; Cancel: 8), origin 3 refuses (9).
  int CheckOpenFileAccess();
  // The open sequence: path, access, journal, protect file, read or
  // restore, table loads, journal base, the untouched new drawing. 1/0.
  int OpenDocumentFile(const char* path);
  // The steps of OpenDocumentFile; it deletes the journal a failed open
  // began.
  int OpenDocumentSteps(const char* path);
  // A new drawing from the user's template (registry string 2001 while
  // IsCustomFrm) or the standard one, folder 2 + "naro.frm"; a user
  // template that does not open falls back to the standard one once.
  int NewFromTemplate();
  // Saves in place for a null path or a path that resolves to the
  // drawing's own file (whatever its form: relative, through links), else
  // under the new name. 1/0.
  int SaveDocumentFile(const char* path);
  int SaveInPlace();
  // 0 with status 19 for a new, read-only or restored-by-name drawing.
  int CanSaveInPlace();
  int WriteToOwnFile();
  // Resolves a save path into its name and folder (with its separator):
  // status 2 (not resolved), 5 (too long) or 3 (not ".db"). 1/0.
  int SplitSavePath(const char* path, std::string* name, std::string* folder);
  // The message of Status() under the operation's caption (nothing for 0
  // and unknown codes).
  void ShowDocumentError(const char* caption);
  void GetDocumentFileName(std::string* out) const;
  void GetDocumentPathName(std::string* out) const;
  // The window title; kept in Title(), where the other drawings' titles
  // are read when a new drawing of the 2D application's drawing is
  // numbered.
  void UpdateDocumentTitle(std::string* out);
  // A new drawing from one of the frame templates (kinds -1..-5).
  int IsGaijiFrame() const;
  int IsSymbolFrame() const;
  int IsPipeUnitFrame() const;
  int IsSingleItemFrame() const;
  int IsDailyReportFrame() const;
  // 1 when the history head moved since the last open or save (never for a
  // gaiji or symbol frame).
  int IsDocumentModified() const;
  // The drawing counts as modified from now on.
  void ClearSavedEntityTop();
  // Asks the user's name (LoginUserDialog) and commits it as a `loguser`
  // entity. 0 on Cancel or when the entity cannot be made.
  int AskLoginUser();
  // Closes the journal (deleted unless changed or restored), deletes the
  // protect file and the bitmap working copies, frees the entities.
  void ClearDocument();
  // names, folder and locks in document/journal_file.h). Journaling is on
  // while Journaling() is 1; a failure is reported once, stops it and leaves
  // JournalPath() "NONBACKUP".
  //
  // Journal path empty, no stream, no protect file owned.
  void InitJournalState();
  // The journal file name for now (platform/clock.h): the prefix follows
  // Origin() (0, 2, 4: the file name without its last two characters; 1:
  // the frame title or "新規図面%d", then "."; else none).
  std::string MakeJournalName() const;
  // Creates and locks a new journal in the temporary folder (taken names
  // count the milliseconds up, 999 times at most); without journaling, or
  // when none can be made (a warning), "NONBACKUP". Origins 3 and 4 reuse
  // the restored journal. Always 1.
  int CreateJournal();
  // Header and the whole chain; afterwards the journal base is the current
  // history head (JournalHead()). 0 after ESC or a write error (journaling
  // stops, the journal is deleted and the protect file names "NONBACKUP").
  int WriteJournalBase();
  // "BITMAP id" and the path (CP932, written EUC-JP), then a flush.
  int WriteJournalBitmap(uint64_t entityId, const char* path);
  // Empties the journal for a new base (the lock is kept). 0 with an error
  // box when it cannot (journaling stops).
  int TruncateJournal();
  // Closes the journal; deletes it, or keeps it without its "$~". 0 with an
  // error box when the close fails; 1 otherwise (also without a journal).
  int CloseJournal(int deleteFile);
  // At clear: deletes the journal unless the drawing changed since its
  // base, it was restored (origins 3, 4) or there is none. 0 with an error
  // box when the deletion fails.
  int DeleteJournalFile();
  // 1 when the history head is not the journal base.
  int IsChangedSinceJournal() const;
  // After a save under a new name (origin 0, new name set): the journal
  // takes a name made from the new name; when it cannot be moved a fresh
  // journal with a new base replaces it; failing that, a warning and no
  // more journaling. Always 1.
  int RenameJournal();
  // Replays JournalPath() into the (empty) current store: 1, or 0 with
  // Status() 25 (not opened), 24 (no journal), 22 (ESC), 23 (store error,
  // StoreStatus()) or 20 (empty).
  int RestoreFromJournal();
  // Appends further changes to the restored journal (locked); a warning
  // and "NONBACKUP" when it cannot be opened. Always 1.
  int ReopenRestoredJournal();
  void GetProtectFilePath(std::string* out) const;
  // The protect file check when a drawing (origin 0) opens: writes it, or
  // asks to restore the journal it names (Yes: origin 4, the journal path
  // becomes that journal) or to open read-only (origin 2); Cancel: status 8,
  // 0. No computer name: status 10, 0.
  int ProtectOnOpen();
  // The protect file of a save target: 1 when it was free and is now
  // written; 0 with an error box (in use, or not made) or status 10.
  int ProtectSaveTarget(const char* path);
  void DeleteTargetProtectFile(const char* path);
  // Deletes the drawing's protect file when this drawing made it.
  void DeleteProtectFile();
  // In the raster application type, for a drawing opened from a file: the
  // raster file beside the drawing is loaded with the scale and ratio of
  // the drawing's raster entity, and the outcome reported on the message
  // bar. 1 after an attempt (a drawing that cannot read its raster opens
  // all the same, without it); 0 without a raster entity or a file name,
  // or while the library holds another raster (the drawing then gets no
  // state).
  int LoadRasterUnderlay();
  // The saves of the drawing: the raster goes to the file beside the new
  // path, or beside the drawing's own. 1 when it was written; 0 without a
  // state, when the library does not hold this drawing's raster (no file is
  // touched then) or when the write failed.
  int SaveRasterAs(const char* path);
  int SaveRasterInPlace();
  // The raster underlay's display scale from the drawing, then every view
  // refreshes (document/raster_underlay.cpp).
  void RefreshRasterScale();
  // A zeroed state; an existing one is kept when `replace` is 0, else freed
  // first. Always 0.
  int NewRasterState(int replace);
  // No state (Raster() null), as at construction.
  void InitRasterState();
  // Frees the state (FreeRaster) and releases it; Raster() becomes null.
  void FreeRasterState();
  // The images of the bitmap entities (class 60) around a save
  // (document/drawing_file.cpp; file names in document/bitmap_names.h).
  // The drawing must be current.
  //
  // Before the store text is written: every image a live entity names is
  // copied into the temporary folder ("<journal stem>NNN.bmp", numbered in
  // the order the newest entity first names it), and every entity naming
  // it, hidden versions included, names the number alone ("000.bmp") and
  // is listed in *entities; *names gets the copies in number order, a "*"
  // in front of one that could not be made. An image that only undo can
  // bring back (deleted flag or history state 2, the undone versions in
  // front of the chain head included) gets a working copy
  // "<journal stem>NNN.bmptmp" in the temporary folder, which its entities
  // name from then on; one that is a working copy already stays where it
  // is. Only the places bitmap_names.h accepts are read.
  void StageBitmapFiles(std::vector<std::string>* names, std::vector<Index*>* entities);
  // After the drawing was written to `path`: each copy goes beside it
  // ("<path without its last three characters>NNN.bmp", replaced whole),
  // the staged entities name that image and a "BITMAP" line per entity
  // goes to the journal; an image that could not be placed is reported
  // (FailMsg, level 30) and the entities still name its place. Working
  // copies (".bmptmp") that a placed image came from are deleted then.
  void PlaceBitmapFiles(const char* path, const std::vector<std::string>& names, const std::vector<Index*>& entities);
  // After a failed write: every entity StageBitmapFiles renamed gets its
  // name back and the copies it made are deleted.
  void UnstageBitmapFiles(const std::vector<std::string>& names);
  // At clear of a new drawing (origin 1) that is not modified: deletes the
  // working copies (".bmptmp" in the temporary folder) its bitmap entities
  // name; nothing outside the temporary folder.
  void DeleteBitmapTemps();
  // Recovery journal writers (nothing while Journaling() is 0 or no journal
  // is open). A failed flush shows the error box and stops journaling (0).
  int WriteJournalChange(Index* entity);
  int WriteJournalUndo(int n);
  int WriteJournalRedo(int n);
  int FlushJournal();
  // Checks the drawing's version stamp on open and converts a drawing of
  // an older version (document/drawing_version.h). 1: open it (stamped with
  // the running version); 0: refuse it, Status() set and the user told.
  int CheckDrawingVersion();
  // The full conversion of an unstamped drawing: the question, then the
  // three phases under the progress window. 1 done; 0 cancelled (status 8)
  // or failed (status 18).
  int ConvertOldDrawing();
  // Phase 1: masks, marks, view and clip frames, line types. Returns 1.
  int ConvertDrawingBasics();
  // Phase 2: the automatic architecture. Returns 1.
  int ConvertAutoArchitecture();
  // Phase 3: the plumbing and HVAC data. 1 done, 0 failed.
  int ConvertPlumbingHvac();
  // Writes every view record's layer mask into its view frame entity.
  void StoreViewLayerMasks();
  // Names and styles the layer block of architecture system `system`
  // (0..4) after a system of the kind was converted.
  void SetupArchSystemLayers(int32_t kind, int32_t system);
  // In every view record: the target layer's mask byte := the source's.
  void CopyViewLayerMaskByte(int32_t sourceLayer, int32_t targetLayer);
  // No progress window.
  void InitConversion();

  explicit DocumentFileState(Database& db) : m_db(db) {}
  ~DocumentFileState();
  DocumentFileState(const DocumentFileState&) = delete;
  DocumentFileState& operator=(const DocumentFileState&) = delete;

  std::string& FileName() { return m_strFileName; }
  const std::string& FileName() const { return m_strFileName; }
  std::string& Folder() { return m_strFolder; }
  const std::string& Folder() const { return m_strFolder; }
  int32_t& Journaling() { return m_bJournal; }
  int32_t Journaling() const { return m_bJournal; }
  int32_t& Origin() { return m_nOrigin; }
  int32_t Origin() const { return m_nOrigin; }
  Index*& SavedHead() { return m_pSavedHead; }
  Index* SavedHead() const { return m_pSavedHead; }
  Index*& JournalHead() { return m_pJournalHead; }
  Index* JournalHead() const { return m_pJournalHead; }
  int32_t& Status() { return m_nStatus; }
  int32_t Status() const { return m_nStatus; }
  int32_t& StoreStatus() { return m_nStoreStatus; }
  int32_t StoreStatus() const { return m_nStoreStatus; }
  int32_t& NewNumber() { return m_nNewNumber; }
  int32_t NewNumber() const { return m_nNewNumber; }
  // The title UpdateDocumentTitle made last.
  std::string& Title() { return m_strTitle; }
  const std::string& Title() const { return m_strTitle; }
  // The external file of the running import or export command (a CP932
  // path; its extension selects the command, document/file_types.h).
  std::string& ExternalFile() { return m_strExternalFile; }
  const std::string& ExternalFile() const { return m_strExternalFile; }
  // Recovery journal state.
  std::string& JournalPath() { return m_strJournalPath; }
  const std::string& JournalPath() const { return m_strJournalPath; }
  std::string& RestoredJournal() { return m_strRestoredJournal; }
  const std::string& RestoredJournal() const { return m_strRestoredJournal; }
  // Closed when the drawing goes (the lock goes with it; the file stays,
  // as after a crash).
  DbFile& JournalFile() { return m_journalFile; }
  const DbFile& JournalFile() const { return m_journalFile; }
  int32_t& OwnsProtectFile() { return m_bOwnsProtectFile; }
  int32_t OwnsProtectFile() const { return m_bOwnsProtectFile; }
  // What StageBitmapFiles did, for PlaceBitmapFiles or
  // UnstageBitmapFiles: the images of the live entities in number order
  // (CP932), every entity it renamed with its name before (EUC-JP), and the
  // working copies it made.
  std::vector<std::string>& BitmapSources() { return m_arrBitmapSources; }
  const std::vector<std::string>& BitmapSources() const { return m_arrBitmapSources; }
  std::vector<std::pair<Index*, std::string>>& BitmapOldNames() { return m_arrBitmapOldNames; }
  const std::vector<std::pair<Index*, std::string>>& BitmapOldNames() const { return m_arrBitmapOldNames; }
  std::vector<std::string>& BitmapTempCopies() { return m_arrBitmapTempCopies; }
  const std::vector<std::string>& BitmapTempCopies() const { return m_arrBitmapTempCopies; }
  // The owned raster underlay state (freed by the drawing).
  RasterState*& Raster() { return m_pRaster; }
  RasterState* Raster() const { return m_pRaster; }
  // The progress window of a running conversion of an older drawing.
  DbConvertBar*& ConvertBar() { return m_pConvertBar; }
  DbConvertBar* ConvertBar() const { return m_pConvertBar; }

 private:
  Database& m_db;  // the drawing this belongs to
  std::string m_strFileName;
  std::string m_strFolder;
  int32_t m_bJournal = 0;
  int32_t m_nOrigin = 0;
  Index* m_pSavedHead = nullptr;
  Index* m_pJournalHead = nullptr;
  int32_t m_nStatus = 0;
  int32_t m_nStoreStatus = 0;
  int32_t m_nNewNumber = 0;
  std::string m_strTitle;
  std::string m_strExternalFile;
  std::string m_strJournalPath;
  std::string m_strRestoredJournal;
  DbFile m_journalFile = {};
  int32_t m_bOwnsProtectFile = 0;
  std::vector<std::string> m_arrBitmapSources;
  std::vector<std::pair<Index*, std::string>> m_arrBitmapOldNames;
  std::vector<std::string> m_arrBitmapTempCopies;
  RasterState* m_pRaster = nullptr;
  DbConvertBar* m_pConvertBar = nullptr;
};
