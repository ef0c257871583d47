#pragma once
// Argument units: one item of user input each.
//
// A point (ArgUnitPnt), a picked entity (ArgUnitEnt) or a picked primitive
// of an entity (ArgUnitPrim). Every unit remembers where it was picked (the
// drawing position, the window number 1..63 and the id of the view found
// there) and whether its point is held in model or drawing coordinates.
// Views are looked up by id in the current drawing (ViewRegistry::
// FindScreenById); points are row vectors times the view's 4x4 row-major
// placement matrices (model to drawing: modelToSheet, back: sheetToModel).
//
// A primitive unit builds a temporary one-primitive entity from its hit and
// turns it into snap points. The temporary entity is this folder's own
// PrimitiveEntity; the searches are reached through the PrimitiveSnapper
// interface, by default the object snaps over the store's record built from
// it (commands/store_snapper.h); a test may install a stand-in with
// SetPrimitiveSnapper.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/vector.h"

struct Index;
struct ViewRecord;

// The unit kinds (ArgUnit::GetKind).
enum ArgUnitKind : int {
  kArgUnitPlain = 0,
  kArgUnitRawPick = 1,
  kArgUnitPointPrimitive = 2,
  kArgUnitEndPoint = 3,
  kArgUnitRubberEnd = 4,
  kArgUnitPaperCorner = 5,
  kArgUnitOrigin = 6,
  kArgUnitIntersection = 7,
  kArgUnitPickIntersection = 8,
  kArgUnitRubberIntersection = 9,
  kArgUnitMidPoint = 10,
  kArgUnitCentre = 11,
  kArgUnitNearest = 12,
  kArgUnitGridPoint = 13,
  kArgUnitMoved = 14,
  kArgUnitPrevious = 15,
  kArgUnitEntity = 16,
  kArgUnitSubrecord = 17,
  kArgUnitPrimitiveNotBuilt = 18,
  kArgUnitPrimPoint = 19,
  kArgUnitPrimLine = 20,
  kArgUnitPrimCircle = 21,
  kArgUnitPrimArc = 22,
  kArgUnitPrimPolyline = 23,
  kArgUnitPrimText = 24,
  kArgUnitPrimEllipse = 25,
  kArgUnitPrimEllipticArc = 26,
};

// Attribute ids of the records FillArgRecord writes.
constexpr int kArgRecordModelPoint = 292;
constexpr int kArgRecordDrawingPoint = 293;
constexpr int kArgRecordEntity = 299;

// The record a unit hands to a command that reads its arguments as
// attributes. A point unit fills id, point, the three flags (1) and the
// view id; an entity unit fills id, entity number, hit primitive number,
// view id and the pick point (the no-value pattern when it has none).
struct ArgAttributeRecord {
  int attributeId = 0;
  uint64_t entity = 0;
  int hitPrimitive = 0;
  Point3d point{0, 0, 0};
  int32_t flags[3] = {0, 0, 0};
  uint64_t viewId = 0;
};

// The view lookup of the units: by default the current drawing's
// FindScreenById; a test may install its own (null restores the default).
using ArgViewLookup = const ViewRecord* (*)(uint64_t viewId);
void SetArgViewLookup(ArgViewLookup lookup);
const ViewRecord* FindArgView(uint64_t viewId);

// The base: the pick position (drawing coordinates), the window number,
// the view id and the space flag (1 when the getter took model points in
// the single-space target).
class ArgUnit {
 public:
  ArgUnit() = default;
  ArgUnit(const ArgUnit&) = default;
  ArgUnit& operator=(const ArgUnit&) = default;
  virtual ~ArgUnit() = default;
  // A new copy of the same class.
  virtual std::unique_ptr<ArgUnit> Clone() const { return std::make_unique<ArgUnit>(*this); }

  // The unit's kind: 0 for the plain unit.
  virtual int GetKind() const { return kArgUnitPlain; }
  // 1 in model coordinates, else 0.
  virtual int GetMode() const { return IsModel() ? 1 : 0; }
  // Model: 1 without the space flag, else the view's mode number (at least
  // 1); drawing: the window number (at least 1).
  virtual int GetModeNumber() const;
  virtual bool IsModel() const { return false; }
  virtual bool IsDrawing() const { return false; }
  // Converts the unit's point; true when it is (now) in those coordinates.
  virtual bool ToModel() { return IsModel(); }
  virtual bool ToDrawing() { return IsDrawing(); }
  // The base clears the record.
  virtual void FillArgRecord(ArgAttributeRecord* record) const;

  // The name of kinds 0..29 (UTF-8), null for any other value.
  static const char* GetKindName(int kind);

  // The record of the unit's view in the current drawing; null without a
  // view id or drawing.
  const ViewRecord* GetViewRecord() const;
  // The view's model-to-drawing transform: the one set with SetViewMatrix,
  // else the placement of the unit's view; null without either.
  const Matrix4d* GetViewMatrix() const;
  void SetViewMatrix(const Matrix4d& view) {
    m_view = view;
    m_hasView = true;
  }
  // The view's mode number, 0 without a view.
  int GetViewModeNumber() const;
  // The unit's point in drawing coordinates (see ArgUnitPnt); the base
  // gives the pick position. True.
  virtual bool GetDrawingPoint(Point3d* out) const;

  // Kept for the callers that read units through the base: an entity
  // unit's number and class (0 otherwise), and a model point (false for
  // units without one).
  virtual uint64_t GetEntityRecord() const { return 0; }
  virtual int GetEntityKind() const { return 0; }
  virtual bool GetWorldPoint(Point3d* /*out*/) const { return false; }

  Point3d m_pick{0, 0, 0};  // the pick position, drawing coordinates
  int m_window = 0;         // 1..63, 0 = none
  uint64_t m_viewId = 0;    // 0 = none
  int m_space = 0;

 private:
  Matrix4d m_view{};
  bool m_hasView = false;
};

class ArgUnitPrim;

// A point unit.
class ArgUnitPnt : public ArgUnit {
 public:
  ArgUnitPnt() = default;
  // A point in model coordinates, kind 1.
  explicit ArgUnitPnt(const Point3d& world) : m_point(world), m_model(1) {}
  // Copies everything but the merged duplicates (the primitives as copies).
  ArgUnitPnt(const ArgUnitPnt& other);
  ArgUnitPnt& operator=(const ArgUnitPnt& other) {
    Assign(other);
    return *this;
  }
  ~ArgUnitPnt() override;
  std::unique_ptr<ArgUnit> Clone() const override { return std::make_unique<ArgUnitPnt>(*this); }
  void Assign(const ArgUnitPnt& other);

  int GetKind() const override { return m_kind; }
  bool IsModel() const override { return m_model != 0; }
  bool IsDrawing() const override { return m_model == 0; }
  // Drawing to model with the view's inverse placement (and back); false
  // without a view.
  bool ToModel() override;
  bool ToDrawing() override;
  void FillArgRecord(ArgAttributeRecord* record) const override;
  // A model point mapped with the view's placement; a drawing point, or a
  // model point without a view, as it is.
  bool GetDrawingPoint(Point3d* out) const override;
  bool GetWorldPoint(Point3d* out) const override;

  // Same model flag and points within 1e-10 per coordinate.
  bool IsSamePoint(const ArgUnitPnt& other) const;
  // The merged duplicates (owned); out of range gives null.
  void AddChild(std::unique_ptr<ArgUnitPnt> unit) { m_children.push_back(std::move(unit)); }
  const ArgUnitPnt* GetChild(int index) const;
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  // The smaller class order of the snapped primitives' entities; 1000
  // without any.
  int GetPriority() const;
  // Adds the vector to the point; kind 14.
  void Move(const Point3d& by);
  // Keep a copy of the primitive (null: none).
  void SetPrimitive1(const ArgUnitPrim* primitive);
  void SetPrimitive2(const ArgUnitPrim* primitive);
  const ArgUnitPrim* GetPrimitive1() const { return m_prim1.get(); }
  const ArgUnitPrim* GetPrimitive2() const { return m_prim2.get(); }
  // Along the view direction onto the model plane z = 0; false for a
  // drawing point, without a view or when the line misses the plane.
  bool ProjectToWorkPlane();
  // Onto the view's grid (plane through the grid origin, the plan plane or,
  // in a view looking along a horizontal direction, the vertical plane
  // facing it), each axis to its nearest multiple of the pitch; kind 13.
  // False without the model flag, a view or a pitch.
  bool SnapToGrid();

  int m_kind = kArgUnitRawPick;
  Point3d m_point{0, 0, 0};
  int m_model = 0;
  double m_planDistance = 1.7976931348623157e308;

 private:
  std::unique_ptr<ArgUnitPrim> m_prim1;
  std::unique_ptr<ArgUnitPrim> m_prim2;
  std::vector<std::unique_ptr<ArgUnitPnt>> m_children;
};

// How an entity unit was picked.
enum ArgPickedBy : int {
  kPickedByClick = 1,
  kPickedByWindow = 2,
  kPickedAsGroupMember = 3,
  kPickedByMarkSegment = 4,
  kPickedByNumber = 5,
  kPickedAll = 6,
};

// The entity a unit names. The store's record stays outside this folder:
// the unit keeps what the commands read of it (number, class, layer, the
// field after the layer, variant, class order, type index) and its
// selection mark.
struct ArgEntityRef {
  uint64_t number = 0;  // mode in bits 62-63, mode number in bits 56-61
  int classNo = 0;
  int layer = 0;
  int32_t afterLayer = 0;
  int variant = 0;
  int classOrder = 0;
  int typeIndex = 0;
  int mark = 0;
  // The store's record (not owned; null for a unit made from a number):
  // the selection mark is read and written there.
  Index* record = nullptr;
};

// A picked entity.
class ArgUnitEnt : public ArgUnit {
 public:
  ArgUnitEnt() = default;
  // A unit of the entity with this 64-bit number and class, picked by click.
  ArgUnitEnt(uint64_t entity, int entityClass);
  std::unique_ptr<ArgUnit> Clone() const override { return std::make_unique<ArgUnitEnt>(*this); }

  int GetKind() const override { return kArgUnitEntity; }
  // The entity number's mode (bits 62-63) and mode number (bits 56-61); 0
  // without an entity.
  int GetMode() const override;
  int GetModeNumber() const override;
  bool IsModel() const override { return HasEntity() && GetMode() != 0; }
  bool IsDrawing() const override { return HasEntity() && GetMode() == 0; }
  void FillArgRecord(ArgAttributeRecord* record) const override;
  uint64_t GetEntityRecord() const override { return GetEntityNumber(); }
  int GetEntityKind() const override { return HasEntity() ? m_entity.classNo : 0; }

  bool HasEntity() const { return m_hasEntity; }
  void SetEntity(const ArgEntityRef& entity) {
    m_entity = entity;
    m_hasEntity = true;
  }
  const ArgEntityRef& GetEntity() const { return m_entity; }
  uint64_t GetEntityNumber() const { return m_hasEntity ? m_entity.number : 0; }
  int GetTypeIndex() const { return m_hasEntity ? m_entity.typeIndex : 0; }
  int GetClassOrder() const { return m_hasEntity ? m_entity.classOrder : 0; }
  // The selection mark: the record's when the unit has one, else its own.
  int GetMark() const;
  bool IsMarked() const { return m_hasEntity && GetMark() != 0; }
  void SetMark(int value);
  void ClearMark() { SetMark(0); }
  // Clicked or group units: the pick position, in model coordinates for a
  // model entity with a view; true. Others: the no-value pattern, false.
  bool GetPickPoint(Point3d* out) const;

  int m_hitPrimitive = 0;
  int m_pickedBy = kPickedByClick;
  Point3d m_corner1{0, 0, 0};
  Point3d m_corner2{0, 0, 0};
  int m_rectMode = 0;

 private:
  ArgEntityRef m_entity;
  bool m_hasEntity = false;
};

// Subrecord kinds a primitive unit's temporary entity holds.
constexpr int kPrimSubPoint = 122;
constexpr int kPrimSubLine = 123;
constexpr int kPrimSubCircle = 124;
constexpr int kPrimSubArc = 125;
constexpr int kPrimSubText = 126;
constexpr int kPrimHitSpiral = 135;  // a hit only: stored as an arc
constexpr int kPrimSubPolyline = 154;
constexpr int kPrimSubEllipse = 160;
constexpr int kPrimSubEllipticArc = 161;
constexpr int kPrimSubColor = 94;
constexpr int kPrimSubLineAttr = 95;

// What a pick hit, by hit kind: a point (point, value: its fourth value),
// a line (start, end), a circle or arc (centre, radius, axes, rise and
// angles), a polyline (vertices), an ellipse or elliptic arc (centre,
// radii, axes, angles) or a text (its subrecord as stored: the `ptext`
// block, then its text).
struct PrimitiveHit {
  Point3d p0{0, 0, 0};
  Point3d p1{0, 0, 0};
  double value = 0;  // point: its fourth value; circle, arc: the radius
  double radius2 = 0;
  Point3d axis1{1, 0, 0};
  Point3d axis2{0, 1, 0};
  double rise = 0;
  double startAngle = 0;
  double endAngle = 0;
  std::vector<Point3d> vertices;
  std::vector<uint8_t> text;
};

// One subrecord of the temporary entity.
struct PrimitiveSubrecord {
  int kind = 0;
  std::vector<double> values;  // the geometry, in field order
  int16_t pointValue = 0;      // a point's 16-bit field (offset 6)
  int32_t word = 0;            // colour or line attribute word
  std::vector<uint8_t> bytes;  // a text subrecord as stored
};

// The temporary one-primitive entity of a primitive unit.
struct PrimitiveEntity {
  ArgEntityRef entity;
  std::vector<PrimitiveSubrecord> subrecords;
};

// The snap searches over a one-primitive entity. Each answers 0 with the
// point, any other status for none.
class PrimitiveSnapper {
 public:
  virtual ~PrimitiveSnapper() = default;
  virtual int SnapCenterPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) = 0;
  virtual int SnapEndPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) = 0;
  virtual int SnapMidPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) = 0;
  virtual int SnapNearestPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, const Point3d& pick2,
                               Point3d* out) = 0;
  virtual int SnapIntersection(const PrimitiveEntity& a, const ViewRecord* viewA, const PrimitiveEntity& b,
                               const ViewRecord* viewB, int count, const Point3d& pick, Point3d* out) = 0;
};
// Installs the snap searches (not owned; null: the program's own, the object
// snaps over the store's record).
void SetPrimitiveSnapper(PrimitiveSnapper* snapper);
PrimitiveSnapper* GetPrimitiveSnapper();

// Allocation hook of the temporary entity: a test may make the n-th
// subrecord append fail (0: none fails).
void SetPrimitiveAppendFailureAt(int n);

// A picked primitive of an entity.
class ArgUnitPrim : public ArgUnitEnt {
 public:
  ArgUnitPrim() = default;
  ArgUnitPrim(const ArgUnitPrim& other);
  ArgUnitPrim& operator=(const ArgUnitPrim& other);
  ~ArgUnitPrim() override;
  std::unique_ptr<ArgUnit> Clone() const override { return std::make_unique<ArgUnitPrim>(*this); }

  int GetKind() const override { return m_primKind; }
  // Same entity, hit primitive number and sub-index.
  bool IsSame(const ArgUnitPrim& other) const;
  // Builds the temporary entity from the hit (see PrimitiveHit): the entity
  // fields of the unit, one primitive subrecord of the hit kind (a spiral
  // as an arc), then the colour and line attribute word when not 0. False
  // when an append fails: no entity, kind 18.
  bool BuildPrimitive(int hitKind, int color, int32_t lineAttr, const PrimitiveHit& hit);
  const PrimitiveEntity* GetTemporaryEntity() const { return m_temp.get(); }

  // New point units snapped on the temporary entity, or null.
  std::unique_ptr<ArgUnitPnt> SnapCentre() const;
  std::unique_ptr<ArgUnitPnt> SnapEnd() const;
  std::unique_ptr<ArgUnitPnt> SnapMiddle() const;
  std::unique_ptr<ArgUnitPnt> SnapNearest() const;
  std::unique_ptr<ArgUnitPnt> SnapPoint() const;
  std::unique_ptr<ArgUnitPnt> SnapIntersection(const ArgUnitPrim& other) const;

  int m_primKind = kArgUnitPrimitiveNotBuilt;
  int m_subIndex = 0;
  int m_world = 0;

 private:
  std::unique_ptr<ArgUnitPnt> MakeSnapped(const Point3d& at, int kind) const;
  std::unique_ptr<PrimitiveEntity> m_temp;
};

// A list of primitive units; it does not own them.
class ArgUnitPrimList {
 public:
  void Add(ArgUnitPrim* unit) { m_units.push_back(unit); }
  int GetCount() const { return static_cast<int>(m_units.size()); }
  ArgUnitPrim* Get(int index) const {
    return index >= 0 && index < GetCount() ? m_units[static_cast<size_t>(index)] : nullptr;
  }
  void RemoveAll() { m_units.clear(); }

 private:
  std::vector<ArgUnitPrim*> m_units;
};
