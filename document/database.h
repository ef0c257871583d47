#pragma once
// The per-drawing data object and the current drawing.
//
// Every open drawing has one Database, built and destroyed with its
// document. Each drawing owns its store context (store/store_context.h:
// entity chain, numbers, undo stops, entity index, display tables); the
// store works on the current drawing's. PushCurrent makes a drawing current
// and swaps the previous one out (onto DatabaseStack); PopCurrent undoes
// the last push.
// Every document action, view operation and command runs between a push and
// its pop, so the store always works on the right drawing.
//
// Everything runs on the UI thread; none of it is guarded.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/screen_tables.h"
#include "document/shading.h"
#include "entitygeom/part_shape_source.h"
#include "store/db_file.h"
#include "store/index_map.h"
#include "store/store.h"
#include "store/value_records.h"

class BaseRubber;
class CNARODoc;
class DbConvertBar;
class FOleClientItem;
class LayoutData;
class ViewCanvas;
class Window;
struct Point3d;
struct RasterState;
struct ViewRecord;

// Per-layer tables have one slot per layer 1..1549; slot 0 is never read.
constexpr int kLayerTableSize = 1550;
// Layers 1281..1536 are group layers with a second name each.
constexpr int kFirstGroupLayer = 1281;
constexpr int kGroupLayerCount = 256;
// The style word of a layer whose tables were never stored: colour 1 (bits
// 16-31), pen width 1 (bits 8-15), line pattern 1 (bits 0-7).
constexpr uint32_t kDefaultLayerStyle = 1u << 16 | 1u << 8 | 1u;
// The first number of the screens above the 63 sheets.
constexpr int64_t kFirstExtraScreen = 64;

// A named text record: two texts, a 64-bit value and a 16-bit sequence
// number. The sort record of a 2D element has this layout; its first text is
// the sort name.
struct NameTextRecord {
  std::string text1;
  std::string text2;
  uint64_t value = 0;
  int16_t number = 0;
};

// An entry of a drawing's sheet map (the sheets the 2D conversion read):
// the sheet number is the number of entries the map held when the entry
// was made, so 0 for the first sheet of a drawing.
struct SheetMapEntry {
  std::string name;
  std::string floorName;
  double floorLevel = 0.0;
  uint16_t sheetNumber = 0;
};

class Database {
 public:
  // Empty tables, screen 1, no entities; appended to AllDatabases.
  Database();
  // Frees what the drawing owns (its entities too), deletes the working
  // image files of its 3D view's keyframes, and leaves AllDatabases (and
  // DatabaseStack); when it was current, or the store still worked on it,
  // no drawing is current afterwards.
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Makes this drawing current: the current one (this one too: nested
  // pushes stack up) is swapped out onto DatabaseStack, `viewCanvas` (may
  // be null) becomes the current view canvas and this drawing is swapped in.
  void PushCurrent(ViewCanvas* viewCanvas);
  // Undoes the last push (call it on the drawing pushed last): this drawing
  // is swapped out, its previous view canvas comes back, and the drawing on
  // top of DatabaseStack becomes current again (none when it is empty: the
  // store then works on the process's own context).
  void PopCurrent();
  // 1 when this drawing is current or on DatabaseStack, else 0.
  int IsCurrentOrStacked() const;
  // The document's close check: while the drawing is current or stacked a
  // command is running on it; the user is told so and 0 is returned (the
  // close is refused). 1 when it may close.
  int ConfirmCanClose() const;

  // Swap-out: the view-record list head into this drawing.
  void SaveStoreState();
  // Swap-in: the store pointed at this drawing's context, the view-record
  // list head back, the measure settings copied out, and the current
  // view's screen number taken over as the current screen.
  void LoadStoreState();

  // Frees every entity of this drawing, undone versions in front of the
  // chain head included, and empties the entity index; its chain head
  // becomes null.
  void FreeEntities();
  // The entity's subrecords plus, for every subrecord that holds a child
  // chain, those of each entity of that chain (recursively); 0 for null.
  static unsigned CountSubrecordsDeep(const Index* entity);

  // The colour number of a layer (bits 16-31 of its style word); a layer
  // outside 1..1549 reads layer 1's.
  int GetLayerColor(int layer) const;

  // ---- Layer, mask and code tables (document/layer_tables.cpp). A layer
  // outside 1..1549 reads layer 1's.
  uint32_t GetLayerGroupIndex(int layer) const;
  // 1 and the name of a layer group; 0 (out untouched) outside the list.
  int GetLayerGroupName(int index, std::string* out) const;
  const std::string& GetLayerName(int layer) const;
  // @@layer-tables: further table operations go here.
  // While the drawing is current its layer styles and layer mask are the
  // store's tables (m_store), so a change takes effect at once; kept for the
  // callers that ask for it after changing layers, and does nothing.
  void CopyLayerTablesToGlobals();
  // Hands a layer mask to the frame of every 2D view of the drawing
  // (SendToViews); the drawing's own mask is not changed here.
  void SetLayerMaskAll(const uint8_t mask[kLayerTableSize]);
  // The layer mask of one view (FindScreenById): 0 when there is no record
  // or its mask is equal; else the record takes the mask and a new version
  // of its view frame entity with that `layermask` is committed (operation
  // 2): 1. When the frame cannot be copied or committed, the record gets its
  // old mask back and 0 is returned. An extra screen has no frame entity:
  // its record takes the mask alone (1).
  int SetScreenLayerMask(uint64_t screenId, const uint8_t mask[kLayerTableSize]);

  // ---- Screens: the view records on a screen (document/screen_views.cpp).
  // The records are those of the drawing's view-record list (ViewListHead
  // while the drawing is current, m_pViewListHead otherwise); a record's
  // screen is bits 56-61 of its key and its rectangle that of its first
  // placement. Numbers outside 1..63 name extra screens by key.
  //
  // The occurrence-th (from 1) record of the screen in list order; an extra
  // screen only for occurrence 1.
  ViewRecord* FindScreen(int64_t number, int occurrence) const;
  // The first record of the screen whose rectangle holds the point (edges
  // included); null when none.
  ViewRecord* FindScreenAt(int64_t number, double x, double y) const;
  ViewRecord* FindScreenAtPoint(int64_t number, const Point3d& point) const;
  // Screen bits 0: the extra screen with that key; else the record whose
  // whole key is the id.
  ViewRecord* FindScreenById(uint64_t id) const;
  // The first record behind `previous` (from the head for null) named
  // `name` byte for byte; null for a null name.
  ViewRecord* FindViewByName(const ViewRecord* previous, const char* name) const;
  ViewRecord* FindExtraScreen(uint64_t id) const;
  // Unlinks the extra screen from the chain (its `next` cleared); the caller
  // owns it then (DbFree its name, then FreeViewRecordChain). Null when
  // absent.
  ViewRecord* DetachExtraScreen(uint64_t id);
  // A copy of the extra screen under the next extra number
  // (DuplicateExtraScreen); null when absent or not copied.
  ViewRecord* CloneExtraScreen(uint64_t id);
  // After views were added or closed: keeps the extra screens that a view
  // of the drawing still shows (in view order, the last view's in front),
  // frees the others, and sets the next extra number to 64 or one above
  // the highest kept.
  void RebuildExtraScreens();

  // ---- OLE items of the drawing (document/ole_items.h). The drawing owns
  // its items (made with new): they go when the drawing is cleared
  // (ClearDocument) or destroyed; ReconcileOleItems deletes the ones it
  // drops.
  // Appends the item and marks it listed.
  void AddOleItem(FOleClientItem* item);
  // Deletes every item and empties the list.
  void FreeOleItems();
  // The index of the first item with the id, -1 when none.
  int FindOleItem(uint64_t id) const;
  FOleClientItem* GetOleItem(int index) const;  // null outside the array
  // After renumbering or a purge of the history: each item from `start` on
  // takes the full id of the live `ole` entity of `chain` (null: the
  // current store chain) whose compact id matches its id, or is deleted;
  // then the compact id of every live `ole` entity is written afresh.
  void ReconcileOleItems(int start, Index* chain);
  // Fields of the style word. The setters keep the other fields and store 1
  // for a colour outside 1..256, a pattern outside 1..32 or a pen width
  // outside 1..16. Every layer setter ignores a layer outside 1..1549 and
  // marks the layer tables changed (m_bLayersChanged).
  int GetLayerPattern(int layer) const;
  int GetLayerPenWidth(int layer) const;
  // The palette's render colour of the layer's colour number.
  uint32_t GetLayerColorRef(int layer) const;
  void SetLayerColor(int layer, int color);
  void SetLayerPattern(int layer, int pattern);
  void SetLayerPenWidth(int layer, int width);
  uint32_t GetLayerValue(int layer) const;
  void SetLayerValue(int layer, uint32_t value);
  // Takes only an index of the layer-group list.
  void SetLayerGroupIndex(int layer, int index);
  // The layer joins the group `name` (searched from `start`), which is added
  // when absent.
  void SetLayerGroupByName(int layer, const char* name, int start);
  void GetLayerGroupTable(uint32_t out[kLayerTableSize]) const;
  void SetLayerName(int layer, const char* name);  // null: an empty name
  void CopyLayerNames(std::string out[kLayerTableSize]) const;

  // Layer groups. AddLayerGroup appends `name` (null: "") with value 0 and
  // returns its index; FindLayerGroup gives the first exact match at or
  // after `start`, -1 when none.
  int AddLayerGroup(const char* name);
  int FindLayerGroup(const char* name, int start) const;
  int GetLayerGroupCount() const;
  void GetLayerGroupNames(std::vector<std::string>* out) const;  // replaced
  // Group layers 1281..1536: 1 with the value and the second name; else 0.
  int GetGroupLayer(int layer, uint32_t* value, std::string* name) const;
  void SetGroupLayer(int layer, uint32_t value, const char* name);

  // Layer mask bits 0 ("Bit1") and 1 ("Bit2"). A non-zero `clear` clears the
  // bit, zero sets it; the setters mark the masks changed.
  int IsLayerMaskBit1Clear(int layer) const;
  int IsLayerMaskBit2Clear(int layer) const;
  void SetLayerMaskBit1(int layer, int clear);
  void SetLayerMaskBit2(int layer, int clear);
  // 0 when the mask equals the current one; else copies it, marks the masks
  // changed and returns 1.
  int SetLayerMask(const uint8_t mask[kLayerTableSize]);

  // Code/name table: null for an absent code; a null name sets nothing.
  const char* LookupNameByCode(uint32_t code) const;
  void SetCodeName(uint32_t code, const char* name);

  // Dimension settings; a null block sets the defaults
  // (SetDefaultMeasureSize, document/table_entities.h).
  void GetMeasureSize(MeasureSizeRecord* out) const;
  void SetMeasureSize(const MeasureSizeRecord* block);

  // Layer tags of the 2D conversion: -1 for an absent key.
  int32_t GetLayerTag(int32_t key) const;
  void SetLayerTag(int32_t key, int32_t value);

  // Saved zoom layouts (LayoutData, document/screen_tables.h): copies in
  // and out; GetLayout answers 0 outside the array.
  void AddLayout(const LayoutData& layout);
  void ClearLayouts();
  int GetLayout(int index, LayoutData* out) const;

  // Counts the live entities of modes 0 (model) and 1 (draw) of the current
  // store: by mode number (64 ints each, cleared first; class-1 and
  // unnumbered entities left out) or by layer (1550 ints each, added to the
  // caller's counts; mode number 0 left out).
  void CountEntitiesByKind(int32_t* modelCounts, int32_t* drawCounts, int byModeNumber) const;

  // The screen and paper tables (document/screen_tables.h), also known by
  // these names here.
  using PaperSizeUnit = ::PaperSizeUnit;
  using ScreenData63 = ::ScreenData63;
  using PaperData63 = ::PaperData63;

  // ---- The tables in entities of the drawing (document/table_entities.cpp).
  // Each works on the current store, so the drawing must be current. The
  // loads and commits also refresh the process-wide copies of the tables.
  //
  // After a drawing was read: loads every table from its entities, names
  // the unnamed layers, writes the normalised tables back in place (so that
  // every table entity exists) and detects the origin axes.
  void LoadDrawingTables();
  // Right before a drawing is written: every table into its entity in
  // place (outside the history) and the highest numbers into class-1
  // entities. False when any of them could not be written: the drawing
  // must then not be written, or it would lose that table.
  [[nodiscard]] bool SaveDrawingTables();
  void LoadLayerTables();
  void LoadMasks();
  void LoadMeasureSize();
  void LoadScreens();
  void DetectAxes();
  // In place, outside the history: 1 when written, 0 when the entity could
  // not be made (the changed flag then stays).
  [[nodiscard]] int SaveMasks();
  [[nodiscard]] int SaveLayerTables();
  [[nodiscard]] int SaveMeasureSize();
  [[nodiscard]] int SaveScreens();
  [[nodiscard]] int SaveMaxNumbers();
  // Through the history (a new version committed with operation 2): 1 when
  // committed, 0 when nothing was (the changed flag then stays).
  [[nodiscard]] int CommitLayerTables();
  [[nodiscard]] int CommitMasks();
  [[nodiscard]] int CommitMeasureSize();
  [[nodiscard]] int CommitScreens();
  // Names every layer of a live entity whose name is empty "レイヤー%d":
  // from `fromEntity` up to the chain head, or the whole chain for null.
  void NameUnnamedLayers(const Index* fromEntity);
  // Adds (1) or removes (0) the origin axes, outside the history.
  void ShowOriginAxes(int show);

  // ---- Command bracketing and undo (document/command_bracket.cpp).
  // 1 on success, 0 when the command entity could not be written.
  [[nodiscard]] int BeginCommand(const char* name);
  void EndCommand(int followLinks);
  // @@command-bracket: further bracket and undo operations go here.
  // Undo / redo up to n command steps (no more than the counters hold):
  // moves the counters, walks the history, reloads the tables it touched,
  // journals n "UNDO" / "REDO" lines and redraws what changed. n < 1 does
  // nothing.
  void Undo(int n);
  void Redo(int n);
  // The store part of Undo / Redo of k steps: the versions that disappeared
  // and those that reappeared, one pair per history entity (either may be
  // null); *full is set when every view must be redrawn. Returns the steps
  // done: k, or 0 (empty lists) when k < 1 or the history holds fewer.
  int UndoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  int RedoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  // The command-end bookkeeping: drops a command entity that got no
  // changes, counts the step, journals the command's entities and lists the
  // view records to redraw (ids without the deleted flag; *full for a
  // change outside the system groups). Returns the former command start
  // (null when nothing was committed) and clears it.
  Index* CollectChanges(int* full, std::vector<uint64_t>* viewIds);
  // Recounts both step counters from the current chain (after a restore).
  void CountHistorySteps();
  // The names of the next `count` command entities behind (undo) / in
  // front of (redo) the current chain head, nearest first ("" for one
  // without a name); returns how many were found.
  static int GetUndoCommandNames(int count, std::vector<std::string>* names);
  static int GetRedoCommandNames(int count, std::vector<std::string>* names);
  // Cuts and frees the undone versions in front of the chain head (their
  // temporary bitmap files deleted), rebuilds the highest numbers and sets
  // m_nRedoSteps to 0.
  void DropRedoTail();
  // Recovery journal writers (nothing while m_bJournal is 0 or no journal
  // is open). A failed flush shows the error box and stops journaling (0).
  int WriteJournalChange(Index* entity);
  int WriteJournalUndo(int n);
  int WriteJournalRedo(int n);
  int FlushJournal();
  // ---- Recovery journal and protect file (document/journal_file.cpp;
  // names, folder and locks in document/journal_file.h). Journaling is on
  // while m_bJournal is 1; a failure is reported once, stops it and leaves
  // m_strJournalPath "NONBACKUP".
  //
  // Journal path empty, no stream, no protect file owned.
  void InitJournalState();
  // The journal file name for now (platform/clock.h): the prefix follows
  // m_nOrigin (0, 2, 4: the file name without its last two characters; 1:
  // the frame title or "新規図面%d", then "."; else none).
  std::string MakeJournalName() const;
  // Creates and locks a new journal in the temporary folder (taken names
  // count the milliseconds up, 999 times at most); without journaling, or
  // when none can be made (a warning), "NONBACKUP". Origins 3 and 4 reuse
  // the restored journal. Always 1.
  int CreateJournal();
  // The protect file check when a drawing (origin 0) opens: writes it, or
  // asks to restore the journal it names (Yes: origin 4, the journal path
  // becomes that journal) or to open read-only (origin 2); Cancel: status 8,
  // 0. No computer name: status 10, 0.
  int ProtectOnOpen();
  // Replays m_strJournalPath into the (empty) current store: 1, or 0 with
  // m_nStatus 25 (not opened), 24 (no journal), 22 (ESC), 23 (store error,
  // m_nStoreStatus) or 20 (empty).
  int RestoreFromJournal();
  // Appends further changes to the restored journal (locked); a warning
  // and "NONBACKUP" when it cannot be opened. Always 1.
  int ReopenRestoredJournal();
  // Header and the whole chain; afterwards the journal base is the current
  // history head (m_pJournalHead). 0 after ESC or a write error (journaling
  // stops, the journal is deleted and the protect file names "NONBACKUP").
  int WriteJournalBase();
  // "BITMAP id" and the path (CP932, written EUC-JP), then a flush.
  int WriteJournalBitmap(uint64_t entityId, const char* path);
  // Empties the journal for a new base (the lock is kept). 0 with an error
  // box when it cannot (journaling stops).
  int TruncateJournal();
  // After a save under a new name (origin 0, new name set): the journal
  // takes a name made from the new name; when it cannot be moved a fresh
  // journal with a new base replaces it; failing that, a warning and no
  // more journaling. Always 1.
  int RenameJournal();
  // Closes the journal; deletes it, or keeps it without its "$~". 0 with an
  // error box when the close fails; 1 otherwise (also without a journal).
  int CloseJournal(int deleteFile);
  // At clear: deletes the journal unless the drawing changed since its
  // base, it was restored (origins 3, 4) or there is none. 0 with an error
  // box when the deletion fails.
  int DeleteJournalFile();
  // 1 when the history head is not the journal base.
  int IsChangedSinceJournal() const;
  // The protect file of a save target: 1 when it was free and is now
  // written; 0 with an error box (in use, or not made) or status 10.
  int ProtectSaveTarget(const char* path);
  void DeleteTargetProtectFile(const char* path);
  // Deletes the drawing's protect file when this drawing made it.
  void DeleteProtectFile();
  void GetProtectFilePath(std::string* out) const;
  // The command end's follow-up of linked dimensions (document/
  // dimension_links.cpp): back-references repaired, and the dimensions whose
  // measured entity moved or vanished handed to the dimension control
  // (document/dimension_control.h), all in the command's undo step.
  void FollowDimensionLinks();
  // The raster underlay's display scale from the drawing, then every view
  // refreshes (document/raster_underlay.cpp).
  void RefreshRasterScale();
  // Until the 2D views exist, the view operations record in m_redrawLog
  // what they redraw.
  void FreeViewRecords();
  void BuildViewRecords();
  void RedrawAllViews();
  void RedrawViewsOfScreen(int screen);
  void DrawHistoryInViews(Index* fromEntity);
  void RedrawChangedEntities(const std::vector<Index*>& left, const std::vector<Index*>& cameBack);

  // ---- The views of the drawing (document/view_list.cpp; the records are
  // described in document/view_list.h). FreeViewRecords and
  // BuildViewRecords above live there too: the view-record list of the
  // current store is freed / rebuilt (BuildViewList) and its head kept in
  // m_pViewListHead.
  //
  // The canvases of the 2D views, in the order of addition; an index is a
  // view's number. AddView ignores null and sets the canvas's drawing;
  // RemoveView removes every occurrence.
  void AddView(ViewCanvas* canvas);
  void RemoveView(ViewCanvas* canvas);
  int64_t GetViewCount() const;
  ViewCanvas* GetViewAt(int index) const;  // null outside the array
  Window* GetViewWindow(int index) const;  // null without view or window
  ViewCanvas* GetActiveView() const { return m_pCurrentView; }
  Window* GetActiveViewWnd() const;
  // A screen position into the client area of the current view's window;
  // nothing without a current view.
  void ScreenToClientActive(int* x, int* y) const;
  // The device coordinate of a drawing x (y) in the current view: the
  // scaled offset from the canvas's origin, moved 0.1 away from zero and
  // truncated. Only while a current view exists.
  int WorldToScreenX(double x) const;
  int WorldToScreenY(double y) const;
  // Copies the current view record into a new extra screen (clip frames
  // included) at the head of m_pExtraScreens; returns its number (from
  // 64 on), or 0 when it could not be allocated.
  int64_t DuplicateExtraScreen(const ViewRecord* source);
  // Frees every extra screen with its name and clip frames.
  void FreeExtraScreens();
  // Removes from the drawing every nested child entity whose entity name
  // begins with kDummyViewPrefix (what an extra screen's view left).
  void RemoveDummyViews();
  // Calls on every view, in view order. RedrawAllViews, RedrawViewsOfScreen,
  // DrawHistoryInViews and RedrawChangedEntities above are of them too
  // (and still note in m_redrawLog what they redrew). "Drawn" views are
  // those whose canvas can begin drawing now.
  // Every view posts a refresh.
  void ForEachViewRefresh();
  // The drawn views remove their last n point markers (all when n < 1);
  // then every view refreshes.
  void RemoveMarkersInViews(int n);
  // The drawn views queue a point marker at drawing (x, y); then every view
  // refreshes.
  void AddMarkerInViews(int snapKind, int shape, int colour, double x, double y);
  // The drawn views draw the entity (through `view`, or null) with these
  // overrides (see ViewCanvas::DrawEntity) and refresh.
  void DrawEntityInViews(Index* entity, const ViewRecord* view, int colour, int lineType, int lineWidth);
  // The same for every entity of a picked-entity list, in list order.
  void DrawEntityListInViews(const std::vector<Index*>& entities, const ViewRecord* view, int colour, int lineType,
                             int lineWidth);
  // Every view takes the rubber band (no drawing).
  void AddRubberToViews(BaseRubber* rubber);
  // The start values of the document's clip-view windows, in field order.
  void GetViewSettingsA(int32_t* screen, double* a, double* b, int64_t* c, int64_t* d) const;
  void GetViewSettingsB(int32_t* direction, int32_t* screen, double* a, double* b, int64_t* c, int64_t* d) const;

  // ---- Links between 2D elements and 3D entities
  // (document/entity_links.cpp). Keys compare as unsigned 64-bit numbers.
  void AddEntityLink(uint64_t elementKey, uint64_t entityId);
  // The element of an entity, 0 when it has none.
  uint64_t FindEntityLink(uint64_t entityId) const;
  void GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const;
  // Appends the entities of the group members of the entity's element; 1
  // when anything was appended.
  int GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // The sort record of a linked 2D element; false when there is none.
  bool GetSortRecord(uint64_t elementKey, NameTextRecord* record) const;
  // The drawing information (the 2D drawing the model was read from); each
  // output given receives its member, the sheets are replaced.
  void GetDrawingInfo(int32_t* number, std::string* path, std::string* name,
                      std::vector<std::string>* sheets) const;
  void SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                      const std::vector<std::string>& sheets);
  // The figure information the 2D application sent last while this
  // drawing's window was active; the figure-information command shows it.
  void SetFigInfoText(const std::string& text) { m_strFigInfoText = text; }
  const std::string& FigInfoText() const { return m_strFigInfoText; }
  // @@entity-links: further link, value and record operations go here.
  // The links in the drawing (document/link_table.cpp; the entity is
  // described in document/link_table.h). Both work on the current store, so
  // the drawing must be current.
  //
  // Right before the drawing is written (SaveDrawingTables): the links of
  // the visible entities into the link table entity, in place and outside
  // the history. A drawing without such links and without the entity gets
  // none. 1 when written (or nothing to write), 0 when the entity could not
  // be made or written (it is then as it was).
  [[nodiscard]] int SaveEntityLinks();
  // After the drawing was read (LoadDrawingTables): when it has a link table
  // entity, both link maps become its links to visible entities; without
  // one the maps are left as they are.
  void LoadEntityLinks();
  // After the drawing's entities were renumbered: every entity id of the
  // link maps and of the checked, pending and marked numbers goes through
  // `oldToNew` (old id to new id); an id without an entry is dropped.
  void RemapEntityLinks(const std::map<uint64_t, uint64_t>& oldToNew);
  // RenumberEntities(chain, showProgress) of the drawing's store chain,
  // keeping the links: a link table entity is written afresh first (so that
  // the renumbering finds none of its references dangling), and the maps
  // follow the entities to their new ids (RemapEntityLinks, the first
  // holder of an id keeping it, as the renumbering does). Returns
  // RenumberEntities' answer.
  int RenumberEntitiesKeepingLinks(Index* chain, int showProgress);
  // @@sheet-map: the sheet map, element values and key frames of the 2D
  // conversion (document/sheet_map.cpp).
  // The sheet map: the sheets the 2D conversion has read into this drawing,
  // by sheet name (compared exactly). Enters the entry under the name
  // unless the name is there already (the first registration wins); the
  // stored entry's sheet number is the number of entries the map held
  // before, whatever `entry` says. Entries live as long as the drawing.
  void SetNameMapText(const std::string& name, const SheetMapEntry& entry);
  // The entry of the name, or null; the pointer stays valid while the
  // drawing lives.
  const SheetMapEntry* FindNameMapText(const std::string& name) const;
  // Every entry in name order (the list emptied first).
  void CopyPartsList(std::vector<SheetMapEntry>* list) const;
  // @@conversion-layers: the layer table operations of the 2D conversion
  // (document/conversion_layers.cpp).
  // The conversion names its operations after the table ones above: the
  // attribute word of a layer is its group index (GetLayerGroupIndex), the
  // style name of an attribute a group name (GetLayerGroupName), setting a
  // style by name is SetLayerGroupByName, naming a layer group with its
  // service code is SetGroupLayer. The layer table needs no copying to the
  // store: while the drawing is current its tables are the store's.
  //
  // The drawing's map from layer group (1281..1536) to service code:
  // insert or replace; -1 for a group without an entry.
  void SetViewScaleEntry(int group, int serviceCode);
  int GetViewScaleEntry(int group) const;
  // Sends the 1550 layer shading flags to the frame of every 2D view of the
  // document (a sent message kWmUser + 19, code 11 in wParam, the flags'
  // address in lParam). Until frames exist, each view's canvas stands for
  // its frame in the message record; the drawing's own shading flags take
  // the table over, as the frames' 3D windows would.
  void SendToViews(const uint8_t flags[kLayerTableSize]);
  // View max (document/view_fit.cpp): refits a view frame entity (a working
  // copy the caller commits when the answer is 0 and frees otherwise) to
  // the visible model of the current store (RefitViewFrame, mode 1), then,
  // when the Ini key "ViewMaxScaleRefm" is not 0, rounds the scale to the
  // first standard scale 1/1, 1/2, 1/5 ... 1/400 not larger than it (a
  // scale below 1/400 stays). 0 done; 1 after a failure message when the
  // fitted scale lies outside (1e-10, 1e10); else the refit's code or the
  // store's status.
  int FitViewToDrawing(Index* viewEntity);
  // The entities linked with an entity: those of its 2D element (the
  // entity itself among them), in number order; `ids` emptied first.
  // Empty when the entity has no element.
  void FindLinkSet(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // @@part-shapes: part shape store operations go here.
  // ---- Part shapes (document/part_shapes.cpp; the files are described in
  // document/part_shapes.h). A placed part (`brep`) names its part and
  // archive; its shape, a list of triangles, lives outside the drawing.
  //
  // One vertex of a part's triangle (56 bytes as stored) and one triangle
  // (entitygeom/part_shape_source.h, where the placed parts' faces read
  // them).
  using PartVertex = PartShapeVertex;
  using PartTriangle = PartShapeTriangle;
  // A part's shape: its triangles in stored order.
  struct PartRecords {
    std::vector<PartTriangle> records;
    // The shape of a stored part text (a shape block: a little-endian
    // unsigned 32-bit count, then the triangles) replaces the records: the
    // whole triangles behind the count, at most count of them; a text too
    // short for the count (an empty one among them) gives none.
    void Assign(const std::string& text);
  };
  // The shape of a part, from this drawing's cache or read into it: a name
  // beginning with "%" from archive `number`, any other name from the user
  // part folder. The pointer stays valid while the drawing lives. False
  // (nothing cached) when the shape cannot be had.
  bool LoadPartText(const std::string& name, int number, const PartRecords** shape);
  // The converters' look-up while they build a drawing: the current
  // drawing's cache, else archive `number` whatever the name, read into
  // this drawing's cache.
  bool GetPartTextCurrent(const std::string& name, int number, const PartRecords** shape);
  // The cache only.
  bool FindPartText(const std::string& name, const PartRecords** shape) const;
  // The shape of one part read from archive `number` / from the user part
  // folder; false (shape untouched) when it cannot be had.
  static bool ReadPartFromArchive(int number, const std::string& name, PartRecords* shape);
  static bool ReadUserPartFile(const std::string& name, PartRecords* shape);
  // After a save: every cached user part (a name not beginning with "%")
  // back into its file in the user part folder, each file replaced
  // atomically. False when the cache is empty or a part was not written.
  bool WriteUserPartTexts() const;
  // A copy of the cached shape of the name (an empty entry is made for a
  // name not yet present).
  void GetPartRecords(const std::string& name, PartRecords* records);
  // The label conversion step after a drawing was converted: runs the label
  // converter (document/label_conversion.h; none installed: no labels) on
  // the layer of the default setting "CGConfirmLay" (102) and,
  // when it made labels, asks the next command end to rebuild the 3D view.
  void RunLabelConversion(uint8_t mode);
  // Takes the entity out of both link maps (the element's entry goes with
  // its last entity) and out of the checked numbers.
  void RemoveEntityLink(uint64_t elementKey, uint64_t entityId);
  // GetLinkedEntities over the part links.
  int GetPartLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // Deletes the 3D entities of an element (each with its group, and for a
  // route or a route branch the parts it names), committed as deleted into
  // the running command's step; keeps the word behind the layer as the
  // element's number data and forgets the links. 0 for key 0 or an element
  // without links, 1 otherwise.
  int DeleteLinkedEntities(uint64_t elementKey);
  // The member set of an element group becomes the given keys (0 left out).
  void SetGroupMembers(uint64_t elementKey, const std::vector<uint64_t>& memberKeys);
  // Adds the element to each listed key's group, for the keys that are groups.
  void AddToGroups(uint64_t elementKey, const std::vector<uint64_t>& groupKeys);
  // Removes the element's own group when it has one, else the element from
  // every group.
  void RemoveGroupLinks(uint64_t elementKey);
  // The part-link set of the key becomes the given keys (0 left out).
  void SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys);
  void SetNumberValue(uint64_t key, int32_t value);
  void SetEntityValue(uint64_t key, int32_t value);
  void ClearEntityValues();
  const std::map<uint64_t, int32_t>& GetEntityValueMap() const;
  // Insert or replace; a value of 0 changes nothing.
  void SetNumberData(uint64_t key, int32_t value);
  bool GetNumberData(uint64_t key, int32_t* value) const;
  // The group record (not owned) that GetSortRecord copies out.
  void SetEntityGroup(uint64_t elementKey, const NameTextRecord* record);
  void SetEntityData(uint64_t key, void* data);  // not owned
  void* FindEntityData(uint64_t key) const;
  void RemoveEntityData(uint64_t key);
  void AddCheckedNumber(uint64_t id);
  bool HasCheckedNumber(uint64_t id) const;
  void AddPendingNumber(uint64_t id);
  // Deletes each pending label entity with its group; empties the set.
  void DeletePendingGroups();
  void MarkNumber(uint64_t id);
  bool HasMarkedNumber(uint64_t id) const;
  // Adds a copy under the name with the next sequence number; a name that
  // is present keeps its first record.
  void SetNameText(const std::string& name, const NameTextRecord& record);
  const NameTextRecord* FindNameText(const std::string& name) const;
  // Every record in name order (the list emptied first).
  void CopyNameTexts(std::vector<NameTextRecord>* list) const;
  // The drawing information back to none (number 0, empty texts and
  // sheets); the external file is kept.
  void InitDrawingInfo();
  void ClearDrawingInfo();

  // @@document-file: opening, creating and saving (document/document_file.cpp).
  // ---- The drawing's file (document/document_file.cpp; status codes, frame
  // kinds and the user-name dialog in document/document_file.h and
  // document/login_user.h). A failing step leaves its status code (1..25)
  // in m_nStatus (the store's in m_nStoreStatus) and answers 0; the caller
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
  // The message of m_nStatus under the operation's caption (nothing for 0
  // and unknown codes).
  void ShowDocumentError(const char* caption);
  void GetDocumentFileName(std::string* out) const;
  void GetDocumentPathName(std::string* out) const;
  // The window title; kept in m_strTitle, where the other drawings' titles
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
  // Dense numbers for every entity, after the redo tail and the history
  // were dropped (no hidden version keeps an old number); the tables, the
  // view records and the journal base follow. 1/0.
  int RenumberDrawing();
  int RenumberStore();
  // Drops the undo history (a modified drawing stays modified) and writes
  // a new journal base. 1.
  int PurgeHistory();
  // Keeps the visible entities as new ones and frees every hidden version
  // and command entity (their bitmap working copies that nothing names any
  // more deleted); the undo counter becomes 0.
  void DiscardHistory();
  // @@drawing-version: the version check and conversion of older drawings (document/drawing_version.cpp).
  // Checks the drawing's version stamp on open and converts a drawing of
  // an older version (document/drawing_version.h). 1: open it (stamped with
  // the running version); 0: refuse it, m_nStatus set and the user told.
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
  // @@raster: the raster underlay (document/raster_underlay.cpp).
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
  // A zeroed state; an existing one is kept when `replace` is 0, else freed
  // first. Always 0.
  int NewRasterState(int replace);
  // No state (m_pRaster null), as at construction.
  void InitRasterState();
  // Frees the state (FreeRaster) and releases it; m_pRaster becomes null.
  void FreeRasterState();
  // @@dimension-links: the linked dimensions at command end (document/dimension_links.cpp).
  // @@bitmap-temps: the working copies of bitmap images and their journal lines.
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

  // ---- Members, in declaration order.

  CNARODoc* m_pDocument = nullptr;  // set by the document right after construction

  // Links between the 2D elements and the 3D entities made from them.
  std::map<uint64_t, uint64_t> m_mapEntityToElement;
  std::map<uint64_t, std::set<uint64_t>> m_mapElementToEntities;
  std::map<uint64_t, int32_t> m_mapNumberValue;
  std::map<uint64_t, int32_t> m_mapEntityValue;
  std::set<uint64_t> m_setCheckedNumbers;
  std::set<uint64_t> m_setPendingNumbers;
  std::set<uint64_t> m_setMarkedNumbers;
  std::map<uint64_t, int32_t> m_mapNumberData;
  std::map<uint64_t, std::set<uint64_t>> m_mapGroupLinks;
  std::map<uint64_t, std::set<uint64_t>> m_mapPartLinks;

  // The drawing's store: its entity chain, highest-number table, undo and
  // redo stops, entity index, display masks (flag bytes) and layer styles
  // (colour in bits 16-31, pen width in bits 8-15, line pattern in bits
  // 0-7). The store works on it while this drawing is current.
  StoreContext m_store;
  // The view-record list head while this drawing is not current.
  ViewRecord* m_pViewListHead = nullptr;

  // The other layer tables.
  uint32_t m_anLayerGroupIndex[kLayerTableSize] = {};
  std::vector<std::string> m_astrGroupNames;
  std::vector<uint32_t> m_anGroupFlags;
  uint32_t m_anLayerValue[kLayerTableSize] = {};
  std::vector<std::string> m_astrLayerName;  // kLayerTableSize names
  std::vector<std::string> m_astrCodeName;
  std::vector<uint32_t> m_anCode;
  std::vector<std::string> m_astrGroupLayerName;  // kGroupLayerCount names

  MeasureSizeRecord m_measureSize = {};  // dimension settings
  int32_t m_nScreen = 1;                 // current screen number
  int32_t m_bAxesShown = 0;
  int32_t m_bMasksChanged = 0;
  int32_t m_bLayersChanged = 0;
  std::vector<LayoutData*> m_arrLayouts;  // owned saved zoom layouts


  std::vector<FOleClientItem*> m_arrOleItems;
  int32_t m_nTrailerWord = 0;
  std::string m_strPropertyName;
  std::string m_strComment;
  ViewRecord* m_pExtraScreens = nullptr;  // owned chain of screens above 63
  int64_t m_nNextExtraScreen = kFirstExtraScreen;
  std::map<int32_t, int32_t> m_mapLayerTag;
  int32_t m_nReadFileLayer = 0;  // first layer the 2D conversion tries

  // The canvases of the drawing's 2D views, the previously current ones
  // (one per push) and the current one.
  std::vector<ViewCanvas*> m_arrViews;
  std::vector<ViewCanvas*> m_arrViewStack;
  ViewCanvas* m_pCurrentView = nullptr;
  int32_t m_bLimitRubber = 1;
  // Start values of the plain and the directional clip-view windows (their
  // windows read them; nothing assigns them).
  struct ClipViewStartA {
    int32_t screen = 1;  // 1..63
    double a = 0.0;
    double b = 0.0;
    int64_t c = 0;
    int64_t d = 0;
  } m_clipViewStartA;
  struct ClipViewStartB {
    int32_t direction = 0;
    int32_t screen = 1;
    double a = 0.0;
    double b = 0.0;
    int64_t c = 0;
    int64_t d = 0;
  } m_clipViewStartB;

  // Command bracketing and undo.
  int32_t m_nRedrawRequest = 0;
  int32_t m_nShadingRequest = 0;
  Index* m_pCommandStart = nullptr;
  int32_t m_nUndoSteps = 0;
  int32_t m_nRedoSteps = 0;

  std::string m_strReplyText;  // last reply text of the 2D application
  DbConvertBar* m_pConvertBar = nullptr;

  // File state.
  std::string m_strFileName;
  std::string m_strFolder;
  int32_t m_bJournal = 0;
  int32_t m_nOrigin = 0;
  Index* m_pSavedHead = nullptr;
  Index* m_pJournalHead = nullptr;
  int32_t m_nStatus = 0;
  int32_t m_nStoreStatus = 0;
  int32_t m_nNewNumber = 0;

  RasterState* m_pRaster = nullptr;  // owned raster underlay state

  // Recovery journal state.
  std::string m_strJournalPath;
  std::string m_strRestoredJournal;
  DbFile m_journalFile = {};
  int32_t m_bOwnsProtectFile = 0;
  // Closes a journal still open when the drawing goes (the lock goes with
  // it; the file stays, as after a crash).
  struct JournalRelease {
    Database* owner;
    ~JournalRelease();
  } m_journalRelease{this};

  // The 3D view's shading data (the renderer's).
  ShadingData m_shading;

  // The external file of the running import or export command (a CP932
  // path; its extension selects the command, document/file_types.h).
  std::string m_strExternalFile;

  // @@members-layer-tables: members of the layer tables go here.
  ScreenData63 m_screens;  // 63 screens (names and flags)
  PaperData63 m_papers;    // paper of each of the 63 screens
  // Deletes the owned layouts when the drawing goes: members are destroyed
  // in reverse order, so m_arrLayouts still exists then.
  struct LayoutRelease {
    Database* owner;
    ~LayoutRelease();
  } m_layoutRelease{this};
  // @@members-command-bracket: members of the command bracket go here.
  // What the view operations redrew, until the 2D views exist to do it.
  struct ViewRedrawLog {
    int32_t viewListBuilds = 0;      // BuildViewRecords calls
    int32_t allViews = 0;            // RedrawAllViews calls
    std::vector<int32_t> screens;    // RedrawViewsOfScreen, in call order
    std::vector<Index*> historyFrom; // DrawHistoryInViews start entities
    int32_t changedEntities = 0;     // RedrawChangedEntities calls
  };
  ViewRedrawLog m_redrawLog;
  // The command entity the open bracket wrote, null when it wrote none.
  Index* m_pCommandEntity = nullptr;
  // @@members-document-file:
  // The title UpdateDocumentTitle made last.
  std::string m_strTitle;
  // @@members-drawing-version:
  // @@members-raster:
  // @@members-bitmap-temps:
  // What StageBitmapFiles did, for PlaceBitmapFiles or
  // UnstageBitmapFiles: the images of the live entities in number order
  // (CP932), every entity it renamed with its name before (EUC-JP), and the
  // working copies it made.
  std::vector<std::string> m_arrBitmapSources;
  std::vector<std::pair<Index*, std::string>> m_arrBitmapOldNames;
  std::vector<std::string> m_arrBitmapTempCopies;
  // @@members-part-shapes: members of the part shape store go here.
  // The shapes this drawing has used, by part name (compared exactly);
  // nothing is evicted.
  std::map<std::string, PartRecords> m_mapPartText;
  // @@members-sheet-map: members of the sheet map go here.
  std::map<std::string, SheetMapEntry> m_mapSheets;
  // @@members-conversion-layers: members of the conversion layers go here.
  // Layer group -> service code of the groups the conversion made.
  std::map<int32_t, int32_t> m_mapGroupService;
  // @@members-entity-links: members of the links and the drawing
  // information go here.
  std::map<std::string, NameTextRecord> m_mapNameText;
  std::map<uint64_t, const NameTextRecord*> m_mapEntityGroup;  // not owned
  std::map<uint64_t, void*> m_mapEntityData;                   // not owned
  // The drawing information: the 2D drawing the model was converted from.
  std::string m_strZumenFilePath;
  std::string m_strZumenFileName;
  int32_t m_nZumenId = 0;
  std::vector<std::string> m_astrSheets;
  // The last figure information of the 2D application (SetFigInfoText).
  std::string m_strFigInfoText;

 private:
  void DeleteKeyframeImageFiles();
};

// ---------------------------------------------------------------------------
// Process-wide state of the drawings.

// Every Database in construction order.
extern std::vector<Database*> AllDatabases;
// The current drawing, or null.
extern Database* CurrentDatabase;
// The previously current drawings, the last pushed at the back.
extern std::vector<Database*> DatabaseStack;
// The new drawing numbered 1 while nothing has happened to it, or null.
extern Database* UntouchedNewDrawing;

// The current drawing's view-record list head, measure settings and screen
// number (0 until a drawing with a current view is swapped in).
extern ViewRecord* ViewListHead;
extern MeasureSizeRecord MeasureSizeBlock;
extern int32_t CurrentScreenNumber;

inline Database* GetCurrentDatabase() { return CurrentDatabase; }
// Sets the current drawing and points the store at its context (null: at
// the process's own), without the rest of the swap (view list, measure
// settings, screen): for tests and tools that manage that state themselves.
void SetCurrentDatabase(Database* db);

// The index-th entry of AllDatabases; null when index is negative or not
// below the count.
Database* GetDatabaseAt(int index);
int GetDatabaseCount();

// Forgets every drawing (the objects stay with their owners) and puts the
// variables above back to their state at start (process reset).
void ResetDatabaseState();
