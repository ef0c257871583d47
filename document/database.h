#pragma once
// The per-drawing data object and the current drawing.
//
// Every open drawing has one Database, built and destroyed with its
// document. The entities of all drawings live in the one process-wide store
// (store/store.h): its chain head and highest-number table, the view-record
// list head and the process-wide copies of the display tables belong to the
// current drawing. PushCurrent makes a drawing current and swaps the
// previous one out (onto DatabaseStack); PopCurrent undoes the last push.
// Every document action, view operation and command runs between a push and
// its pop, so the store always works on the right drawing.
//
// Everything runs on the UI thread; none of it is guarded.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/index_map.h"
#include "render3d/shading.h"
#include "store/db_file.h"
#include "store/store.h"
#include "store/value_records.h"

class CNARODoc;
class DbConvertBar;
class FOleClientItem;
class LayoutData;
class WinCanvasR;
struct RasterState;
struct ViewRecord;

// Per-layer tables have one slot per layer 1..1549; slot 0 is never read.
// The masks have the sizes of their subrecords (kEntityMaskSize ...).
constexpr int kLayerTableSize = 1550;
// Layers 1281..1536 are group layers with a second name each.
constexpr int kFirstGroupLayer = 1281;
constexpr int kGroupLayerCount = 256;
// The style word of a layer whose tables were never stored: colour 1 (bits
// 16-31), pen width 1 (bits 8-15), line pattern 1 (bits 0-7).
constexpr uint32_t kDefaultLayerStyle = 1u << 16 | 1u << 8 | 1u;
// The first number of the screens above the 63 sheets.
constexpr int64_t kFirstExtraScreen = 64;

class Database {
 public:
  // Empty tables, screen 1, no entities; appended to AllDatabases.
  Database();
  // Frees what the drawing owns, deletes the working image files of its
  // 3D view's keyframes, and leaves AllDatabases (and DatabaseStack); when
  // it was current, no drawing is current afterwards.
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Makes this drawing current: the current one (this one too: nested
  // pushes stack up) is swapped out onto DatabaseStack, `viewCanvas` (may
  // be null) becomes the current view canvas and this drawing is swapped in.
  void PushCurrent(WinCanvasR* viewCanvas);
  // Undoes the last push (call it on the drawing pushed last): this drawing
  // is swapped out, its previous view canvas comes back, and the drawing on
  // top of DatabaseStack becomes current again (none when it is empty; the
  // store's globals then keep this drawing's values).
  void PopCurrent();
  // 1 when this drawing is current or on DatabaseStack, else 0.
  int IsCurrentOrStacked() const;
  // The document's close check: while the drawing is current or stacked a
  // command is running on it; the user is told so and 0 is returned (the
  // close is refused). 1 when it may close.
  int ConfirmCanClose() const;

  // Swap-out: the store's chain head, the view-record list head and the
  // highest-number table into this drawing.
  void SaveStoreState();
  // Swap-in: those three back into the process-wide variables, the display
  // tables and the measure settings copied out, and the current view's
  // screen number taken over as the current screen.
  void LoadStoreState();
  // The entity, layer, model and draw masks and the layer styles into the
  // process-wide copies that the display-mask tests read.
  void CopyDisplayTablesToGlobals();

  // Frees every entity of this drawing, undone versions in front of the
  // chain head included, and empties the entity index. For the current
  // drawing that is the store's chain (StoreHead becomes null); for another
  // one its saved chain.
  void FreeEntities();
  // The entity's subrecords plus, for every subrecord that holds a child
  // chain, those of each entity of that chain (recursively); 0 for null.
  static unsigned CountSubrecordsDeep(const Index* entity);

  // The colour number of a layer (bits 16-31 of its style word); a layer
  // outside 1..1549 reads layer 1's.
  int GetLayerColor(int layer) const;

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

  // The store's chain head and the view-record list head while this
  // drawing is not current.
  Index* m_pEntityChain = nullptr;
  ViewRecord* m_pViewListHead = nullptr;

  // Display masks (flag bytes) and the layer tables.
  uint8_t m_abEntityMask[kEntityMaskSize] = {};
  uint8_t m_abLayerMask[kLayerTableSize] = {};
  uint8_t m_abModelMask[kModelMaskSize] = {};
  uint8_t m_abDrawMask[kDrawMaskSize] = {};
  // Colour in bits 16-31, pen width in bits 8-15, line pattern in bits 0-7.
  uint32_t m_anLayerStyle[kLayerTableSize] = {};
  uint32_t m_anLayerGroupIndex[kLayerTableSize] = {};
  std::vector<std::string> m_astrGroupNames;
  std::vector<uint32_t> m_anGroupFlags;
  uint32_t m_anLayerValue[kLayerTableSize] = {};
  std::vector<std::string> m_astrLayerName;  // kLayerTableSize names
  std::vector<std::string> m_astrCodeName;
  std::vector<uint32_t> m_anCode;
  std::vector<std::string> m_astrGroupLayerName;  // kGroupLayerCount names

  // The store's highest-number table while this drawing is not current.
  int32_t m_anMaxNumber[kMaxNumberTableSize] = {};
  MeasureSizeRecord m_measureSize = {};  // dimension settings
  int32_t m_nScreen = 1;                 // current screen number
  int32_t m_bAxesShown = 0;
  int32_t m_bMasksChanged = 0;
  int32_t m_bLayersChanged = 0;
  std::vector<LayoutData*> m_arrLayouts;  // owned saved zoom layouts

  // Each visible entity id of this drawing to its record.
  IndexMap m_indexMap;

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
  std::vector<WinCanvasR*> m_arrViews;
  std::vector<WinCanvasR*> m_arrViewStack;
  WinCanvasR* m_pCurrentView = nullptr;
  int32_t m_bLimitRubber = 1;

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

  // The 3D view's shading data (the renderer's).
  ShadingData m_shading;

  // The external file of the running import or export command (a CP932
  // path; its extension selects the command, document/file_types.h).
  std::string m_strExternalFile;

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
// Sets the current drawing without swapping any state (the store's own
// tests and tools that manage the store state themselves).
inline void SetCurrentDatabase(Database* db) { CurrentDatabase = db; }

// The index-th entry of AllDatabases; null when index is negative or not
// below the count.
Database* GetDatabaseAt(int index);
int GetDatabaseCount();

// Forgets every drawing (the objects stay with their owners) and puts the
// variables above back to their state at start (process reset).
void ResetDatabaseState();
