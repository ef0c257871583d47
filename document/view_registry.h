#pragma once
// The views of a drawing: the canvases of its 2D views with the current
// one and those that were current before (one per push), the view-record
// list head while the drawing is not current, the extra screens above 63,
// the current screen number, the OLE items, the start values of the
// clip-view windows and what the view operations redrew (one per drawing,
// held by Database; the operations in document/view_list.cpp and
// document/ole_items.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "document/drawing_limits.h"

class Database;
class BaseRubber;
class FOleClientItem;
class ViewCanvas;
struct Point3d;
class Window;
struct Index;
struct ViewRecord;

class ViewRegistry {
 public:
  explicit ViewRegistry(Database& db) : m_db(db) {}
  ViewRegistry(const ViewRegistry&) = delete;
  ViewRegistry& operator=(const ViewRegistry&) = delete;

  // The records are those of the drawing's view-record list (its
  // Context().ViewListHead, document/drawing_context.h); a record's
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
  // The plan view a drawing without any view frame is shown through (a
  // record its 2D view owns and fitted at its last full redraw; null:
  // none). While the drawing's view list is empty the lookups above answer
  // it for its own sheet, as if it were the sheet's only view, so that the
  // rubber bands, the history redraw and the picks see the model as the
  // screen shows it. Not owned: its owner takes it back before freeing it.
  void SetPlanView(ViewRecord* view) { m_pPlanView = view; }
  ViewRecord* GetPlanView() const { return m_pPlanView; }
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
  // The layer mask of one view (FindScreenById): 0 when there is no record
  // or its mask is equal; else the record takes the mask and a new version
  // of its view frame entity with that `layermask` is committed (operation
  // 2): 1. When the frame cannot be copied or committed, the record gets its
  // old mask back and 0 is returned. An extra screen has no frame entity:
  // its record takes the mask alone (1).
  int SetScreenLayerMask(uint64_t screenId, const uint8_t mask[kLayerTableSize]);
  // The view-record list of the current store freed / rebuilt (see below);
  // a rebuild frees the list it replaces.
  void FreeViewRecords();
  void BuildViewRecords();
  // Removes from the drawing every nested child entity whose entity name
  // begins with kDummyViewPrefix (what an extra screen's view left).
  void RemoveDummyViews();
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

  // The canvases of the 2D views, in the order of addition; an index is a
  // view's number (Database::AddView adds one). RemoveView removes every
  // occurrence.
  void RemoveView(ViewCanvas* canvas);
  int64_t GetViewCount() const;
  ViewCanvas* GetViewAt(int index) const;  // null outside the array
  Window* GetViewWindow(int index) const;  // null without view or window
  Window* GetActiveViewWnd() const;
  // A screen position into the client area of the current view's window;
  // nothing without a current view.
  void ScreenToClientActive(int* x, int* y) const;
  // The device coordinate of a drawing x (y) in the current view: the
  // scaled offset from the canvas's origin, moved 0.1 away from zero and
  // truncated. Only while a current view exists.
  int WorldToScreenX(double x) const;
  int WorldToScreenY(double y) const;

  // Calls on every view, in view order. The redraws also note in
  // RedrawLog() what they redrew (what a drawing without views shows of
  // them). "Drawn" views are those whose canvas can begin drawing now.
  // Every view posts a refresh.
  void ForEachViewRefresh();
  void RedrawAllViews();
  void RedrawViewsOfScreen(int screen);
  void DrawHistoryInViews(Index* fromEntity);
  void RedrawChangedEntities(const std::vector<Index*>& left, const std::vector<Index*>& cameBack);
  // The drawn views remove their last n point markers (all when n < 1);
  // then every view refreshes.
  void RemoveMarkersInViews(int n);
  // The drawn views queue a point marker at drawing (x, y) of the screen
  // `snapKind` (the point's screen, see ViewCanvas::AddMarker); then every
  // view refreshes.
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

  // Copies the current view record into a new extra screen (clip frames
  // included) at the head of ExtraScreens(); returns its number (from 64
  // on), or 0 when it could not be allocated.
  int64_t DuplicateExtraScreen(const ViewRecord* source);
  // Frees every extra screen with its name and clip frames.
  void FreeExtraScreens();

  // The OLE items of the drawing (document/ole_items.h). The drawing owns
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

  // Start values of the plain and the directional clip-view windows (their
  // windows read them; nothing assigns them).
  struct ClipViewStartA {
    int32_t screen = 1;  // 1..63
    double a = 0.0;
    double b = 0.0;
    int64_t c = 0;
    int64_t d = 0;
  };
  struct ClipViewStartB {
    int32_t direction = 0;
    int32_t screen = 1;
    double a = 0.0;
    double b = 0.0;
    int64_t c = 0;
    int64_t d = 0;
  };
  // What the view operations redrew, until the 2D views exist to do it.
  struct ViewRedrawLog {
    int32_t viewListBuilds = 0;       // BuildViewRecords calls
    int32_t allViews = 0;             // RedrawAllViews calls
    std::vector<int32_t> screens;     // RedrawViewsOfScreen, in call order
    std::vector<Index*> historyFrom;  // DrawHistoryInViews start entities
    int32_t changedEntities = 0;      // RedrawChangedEntities calls
  };

  std::vector<ViewCanvas*>& Canvases() { return m_arrViews; }
  const std::vector<ViewCanvas*>& Canvases() const { return m_arrViews; }
  std::vector<ViewCanvas*>& CanvasStack() { return m_arrViewStack; }
  const std::vector<ViewCanvas*>& CanvasStack() const { return m_arrViewStack; }
  ViewCanvas*& CurrentView() { return m_pCurrentView; }
  ViewCanvas* CurrentView() const { return m_pCurrentView; }
  // Owned chain of screens above 63.
  ViewRecord*& ExtraScreens() { return m_pExtraScreens; }
  ViewRecord* ExtraScreens() const { return m_pExtraScreens; }
  int64_t& NextExtraScreen() { return m_nNextExtraScreen; }
  int64_t NextExtraScreen() const { return m_nNextExtraScreen; }
  // The current screen number.
  int32_t& Screen() { return m_nScreen; }
  int32_t Screen() const { return m_nScreen; }
  int32_t& LimitRubber() { return m_bLimitRubber; }
  int32_t LimitRubber() const { return m_bLimitRubber; }
  // The drawing's OLE items (owned, document/ole_items.h).
  std::vector<FOleClientItem*>& OleItems() { return m_arrOleItems; }
  const std::vector<FOleClientItem*>& OleItems() const { return m_arrOleItems; }
  ClipViewStartA& ClipStartA() { return m_clipViewStartA; }
  const ClipViewStartA& ClipStartA() const { return m_clipViewStartA; }
  ClipViewStartB& ClipStartB() { return m_clipViewStartB; }
  const ClipViewStartB& ClipStartB() const { return m_clipViewStartB; }
  ViewRedrawLog& RedrawLog() { return m_redrawLog; }
  const ViewRedrawLog& RedrawLog() const { return m_redrawLog; }

 private:
  // The plan view for the sheet, when the drawing has no view list.
  ViewRecord* PlanViewOf(int64_t number) const;

  Database& m_db;  // the drawing this belongs to
  ViewRecord* m_pPlanView = nullptr;
  std::vector<ViewCanvas*> m_arrViews;
  std::vector<ViewCanvas*> m_arrViewStack;
  ViewCanvas* m_pCurrentView = nullptr;
  ViewRecord* m_pExtraScreens = nullptr;
  int64_t m_nNextExtraScreen = kFirstExtraScreen;
  int32_t m_nScreen = 1;
  int32_t m_bLimitRubber = 1;
  std::vector<FOleClientItem*> m_arrOleItems;
  ClipViewStartA m_clipViewStartA;
  ClipViewStartB m_clipViewStartB;
  ViewRedrawLog m_redrawLog;
};
