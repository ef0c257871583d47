#pragma once
// The view-record list: the decoded views of a drawing's model on its
// sheets, and the extra screens.
//
// A view of the model lies on a sheet as a `viewframe` entity (its matrices,
// frame rectangle, masks and scale in subrecords); clip frames (`clipframe`
// entities that carry the view's name) cut it. Searches, picks and drawing
// through a view need those values decoded, so after every change of the
// drawing (open, command end, undo, redo, conversion) the list is freed and
// rebuilt from the current store: one ViewRecord per view frame, each with
// its chain of ClipFrameRecords. It is a snapshot, never updated in place.
//
// Records and clip-frame records come from the store's allocator (DbAlloc,
// zero-filled) and are freed with DbFree. Everything runs on the UI thread.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// One placement of a view: where the model shows inside the frame.
struct ViewPlacement {
  int32_t modelNumber;  // the mode number the view's caption shows
  Point3d target;       // the model point at the centre of the frame
  Point3d frameMin;     // x, y: first corner of the frame rectangle; z: near depth
  Point3d frameMax;     // x, y: opposite corner; z: far depth
  Point3d angles;       // rotations about X, Y and Z, degrees
  double scale;
  double depthMid;  // the middle depth
};

// One clip frame of a view.
struct ClipFrameRecord {
  int32_t key;      // the clip frame's mode number
  Point3d clipMin;  // the clip box in the clip frame's axes
  Point3d clipMax;
  Point3d cornerA;  // the first two clip points, model coordinates, as stored
  Point3d cornerB;
  Point3d axis;        // the third and fourth clip points turned into sheet
  Point3d reference;   // space and normalised
  Point3d axisStored;  // the third and fourth clip points as stored
  Point3d referenceStored;
  Matrix4d sheetToFrame;  // axis to X, reference to Y
  Matrix4d frameToSheet;  // the inverse
  ClipFrameRecord* next;  // the next clip frame of the same view, or null
};

// Sizes of a view's masks: one byte per entity type index, per layer, per
// mode number. In each byte, bit value 1 keeps an entity out of the searches
// through the view, bit value 2 out of the view's drawing and its fit.
constexpr int kViewEntityMaskSize = 192;
constexpr int kViewLayerMaskSize = 1550;
constexpr int kViewModelMaskSize = 64;
constexpr uint8_t kViewMaskNoSearch = 1;
constexpr uint8_t kViewMaskNoDraw = 2;

// The size of an extra screen's name buffer (with its NUL).
constexpr int kExtraScreenNameSize = 32;
// Entity names of the children an extra screen's view leaves in a drawing
// begin with this prefix; an extra screen is named it plus its number.
constexpr const char kDummyViewPrefix[] = "FsrDummyView";

// One view frame of the drawing, or one extra screen.
struct ViewRecord {
  // The view frame's entity id (screen number in bits 56-61, mode in bits
  // 62-63); for an extra screen its number (64 and above).
  uint64_t key;
  // The view's name: points into the view frame's only `name` subrecord (not
  // owned; valid until the next rebuild), null when it has none or several.
  // For an extra screen an owned buffer of kExtraScreenNameSize bytes.
  char* name;
  Matrix4d modelToSheet;  // the second `mat4` subrecord; identity when absent
  Matrix4d sheetToModel;  // the first `mat4` subrecord; identity when absent
  uint8_t grid[72];       // the `grid` subrecord as stored; zeros when absent
  uint8_t entityMask[kViewEntityMaskSize];
  uint8_t layerMask[kViewLayerMaskSize];
  uint8_t modelMask[kViewModelMaskSize];
  ClipFrameRecord* clipFrames;  // owned chain, newest clip frame first
  // [1] is in effect (the matrices are built from it); [0] is a stored copy
  // a view edit can restore or overwrite, and the one whose rectangle the
  // screen hit test reads.
  ViewPlacement placement[2];
  ViewRecord* next;  // next record of the list or of the extra-screen chain
  int32_t raster;    // the `raster` subrecord, 0 when absent
};

// A drawing's view-record list is sorted by descending key as unsigned
// 64-bit numbers (by mode, then screen, then entity number), or null. Each
// drawing holds its own in its context (DrawingContext::ViewListHead,
// document/drawing_context.h); the current drawing's is
// CurrentDrawingContext().ViewListHead.
//
// The cursor of FindViewListItem: a clip frame of the view being searched,
// or null. Valid only inside one search loop.
extern ClipFrameRecord* CurrentClipFrame;

// Results of BuildViewList.
constexpr int kViewListOk = 0;
constexpr int kViewListNoMemory = -1;
constexpr int kViewListBadFrame = -2;

// Builds the view-record list of the current store into *head (the list
// there before is not freed: free it first). 0 done; -1 a record could not
// be allocated; -2 a view frame could not be decoded. On failure what was
// built is freed and *head is null.
int BuildViewList(ViewRecord** head);
// BuildViewList into the current drawing context's list.
int BuildViewList();
// Frees every record of the current drawing context's list with its clip
// frames; the list becomes null. Returns 0.
int FreeViewList();
// Frees a whole chain of records with their clip frames (not the names:
// those of view frames belong to their entities). Null is accepted.
void FreeViewRecordChain(ViewRecord* head);
// Unlinks the first record with the key, frees its clip frames and the
// record, and returns the new head; a key not in the list changes nothing.
ViewRecord* FreeViewRecord(ViewRecord* head, uint64_t key);
// Results of FillViewRecord.
constexpr int kViewRecordOk = 0;
constexpr int kViewRecordReadFailed = -1;          // a `mat4`, `grid` or `raster` read failed
constexpr int kViewRecordTooManyModelNos = -2;     // more than two `modelno`
constexpr int kViewRecordTooManyLocs = -3;         // more than two `loc`
constexpr int kViewRecordBadCornerOrDepth = -4;    // a `dloc` count other than 0, 2 or 4, or more than three `depth`
constexpr int kViewRecordBadAngleCount = -5;       // an `angle` count other than 0, 3 or 6
constexpr int kViewRecordBadScaleOrNoMemory = -6;  // more than two `real`, or a clip frame not allocated
// Decodes a view frame entity into a zero-filled record, and adds the clip
// frames of the current store that carry the view's name. kViewRecordOk, or
// one of the failures above (on kViewRecordBadScaleOrNoMemory from the clip
// frames the record keeps those that could be made). A null entity or
// record: kViewRecordOk, nothing done.
int FillViewRecord(const Index* viewFrame, ViewRecord* record);
// A new clip frame record from the clip points (A, B: clip box corners in
// model coordinates; C, D: axis and reference) and the clip frame's mode
// number, appended at the end of the view's chain; null when it cannot be
// allocated.
ClipFrameRecord* AddClipFrameRecord(ViewRecord* view, const Point3d& cornerA, const Point3d& cornerB,
                                    const Point3d& axis, const Point3d& reference, int32_t modelNumber);

// Modes of FindViewListItem.
constexpr int kFindClipFrameFirst = 0;  // from the chain head
constexpr int kFindClipFrameNext = 1;   // from the record after the cursor
// Any other mode searches from the cursor itself.

// Moves CurrentClipFrame to the first clip frame whose key equals `key`:
// mode 0 starts at `head` and answers 0 whether found or not (the cursor is
// then the match or null); mode 1 answers -1 at once for a null cursor,
// else starts behind it; any other mode starts at the cursor. Modes other
// than 0 answer -1 when nothing is found. The searches loop: mode 0 with
// the view's clipFrames, test against CurrentClipFrame (null: unclipped),
// then mode 1 until -1.
int FindViewListItem(int mode, int32_t key, ClipFrameRecord* head);
