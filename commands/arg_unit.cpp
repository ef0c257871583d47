#include "commands/arg_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/store_snapper.h"
#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/crossing.h"
#include "geometry/point_ops.h"
#include "store/index.h"

namespace {

const ViewRecord* FindInCurrentDrawing(uint64_t viewId) {
  Database* db = GetCurrentDatabase();
  return db ? db->Views().FindScreenById(viewId) : nullptr;
}

ArgViewLookup g_viewLookup = nullptr;
PrimitiveSnapper* g_snapper = nullptr;
int g_appendFailureAt = 0;
int g_appendCount = 0;

// The largest plan distance an end or middle snap may lie from the pick.
constexpr double kSnapReach = 10000.0;

double NoValue() {
  const uint32_t words[2] = {0xffffffffu, 0x7fffffffu};
  double d;
  std::memcpy(&d, words, sizeof d);
  return d;
}

// Appends a subrecord; false when the test hook makes this append fail.
bool Append(PrimitiveEntity* entity, PrimitiveSubrecord sub) {
  ++g_appendCount;
  if (g_appendFailureAt > 0 && g_appendCount == g_appendFailureAt) return false;
  entity->subrecords.push_back(std::move(sub));
  return true;
}

double PlanGap(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void Put(std::vector<double>* v, const Point3d& p) { v->insert(v->end(), {p.x, p.y, p.z}); }

}  // namespace

void SetArgViewLookup(ArgViewLookup lookup) { g_viewLookup = lookup; }

const ViewRecord* FindArgView(uint64_t viewId) {
  if (viewId == 0) return nullptr;
  return g_viewLookup ? g_viewLookup(viewId) : FindInCurrentDrawing(viewId);
}

void SetPrimitiveSnapper(PrimitiveSnapper* snapper) { g_snapper = snapper; }
PrimitiveSnapper* GetPrimitiveSnapper() { return g_snapper ? g_snapper : &ProgramPrimitiveSnapper(); }
void SetPrimitiveAppendFailureAt(int n) {
  g_appendFailureAt = n;
  g_appendCount = 0;
}

// ---- ArgUnit ---------------------------------------------------------------

int ArgUnit::GetModeNumber() const {
  if (IsModel()) return m_space ? std::max(GetViewModeNumber(), 1) : 1;
  return std::max(m_window, 1);
}

void ArgUnit::FillArgRecord(ArgAttributeRecord* record) const {
  if (record) *record = ArgAttributeRecord{};
}

const char* ArgUnit::GetKindName(int kind) {
  static const char* const kNames[] = {
      "基本", "任意点",       "点",           "端点",   "ラバー端点", "用紙端点",   "原点",   "交点",
      "交点", "ラバー交点",   "中点",         "中心点", "線上点",     "グリッド点", "移動点", "直前点",
      "要素", "サブレコード", "プリミティブ", "線",     "円",         "円弧",       "隠線",   "文字",
      "楕円", "楕円弧",       "ビュー",       "隠線",   "頂点",       "線"};
  if (kind < 0 || kind >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return nullptr;
  return kNames[kind];
}

const ViewRecord* ArgUnit::GetViewRecord() const { return FindArgView(m_viewId); }

const Matrix4d* ArgUnit::GetViewMatrix() const {
  if (m_hasView) return &m_view;
  const ViewRecord* view = GetViewRecord();
  return view ? &view->modelToSheet : nullptr;
}

int ArgUnit::GetViewModeNumber() const {
  const ViewRecord* view = GetViewRecord();
  return view ? view->placement[1].modelNumber : 0;
}

bool ArgUnit::GetDrawingPoint(Point3d* out) const {
  if (out) *out = m_pick;
  return true;
}

// ---- ArgUnitPnt ------------------------------------------------------------

ArgUnitPnt::ArgUnitPnt(const ArgUnitPnt& other) : ArgUnit(other) { Assign(other); }

ArgUnitPnt::~ArgUnitPnt() = default;

void ArgUnitPnt::Assign(const ArgUnitPnt& other) {
  if (this == &other) return;
  ArgUnit::operator=(other);
  m_kind = other.m_kind;
  m_point = other.m_point;
  m_model = other.m_model;
  m_planDistance = other.m_planDistance;
  SetPrimitive1(other.m_prim1.get());
  SetPrimitive2(other.m_prim2.get());
}

bool ArgUnitPnt::ToModel() {
  if (m_model) return true;
  const ViewRecord* view = GetViewRecord();
  if (!view) return false;
  m_point = TransformedPoint(m_point, view->sheetToModel);
  m_model = 1;
  return true;
}

bool ArgUnitPnt::ToDrawing() {
  if (!m_model) return true;
  const ViewRecord* view = GetViewRecord();
  if (!view) return false;
  m_point = TransformedPoint(m_point, view->modelToSheet);
  m_model = 0;
  return true;
}

void ArgUnitPnt::FillArgRecord(ArgAttributeRecord* record) const {
  if (!record) return;
  *record = ArgAttributeRecord{};
  record->attributeId = m_model ? kArgRecordModelPoint : kArgRecordDrawingPoint;
  record->point = m_point;
  record->flags[0] = record->flags[1] = record->flags[2] = 1;
  record->viewId = m_viewId;
}

bool ArgUnitPnt::GetDrawingPoint(Point3d* out) const {
  if (!out) return true;
  const ViewRecord* view = m_model ? GetViewRecord() : nullptr;
  *out = view ? TransformedPoint(m_point, view->modelToSheet) : m_point;
  return true;
}

bool ArgUnitPnt::GetWorldPoint(Point3d* out) const {
  if (!m_model) return false;
  if (out) *out = m_point;
  return true;
}

bool ArgUnitPnt::IsSamePoint(const ArgUnitPnt& other) const {
  constexpr double kTol = 1e-10;
  return m_model == other.m_model && std::fabs(m_point.x - other.m_point.x) <= kTol &&
         std::fabs(m_point.y - other.m_point.y) <= kTol && std::fabs(m_point.z - other.m_point.z) <= kTol;
}

const ArgUnitPnt* ArgUnitPnt::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[static_cast<size_t>(index)].get();
}

int ArgUnitPnt::GetPriority() const {
  if (m_prim1 && m_prim2) return std::min(m_prim1->GetClassOrder(), m_prim2->GetClassOrder());
  if (m_prim1) return m_prim1->GetClassOrder();
  if (m_prim2) return m_prim2->GetClassOrder();
  return 1000;
}

void ArgUnitPnt::Move(const Point3d& by) {
  m_point = pointops::Add(m_point, by);
  m_kind = kArgUnitMoved;
}

void ArgUnitPnt::SetPrimitive1(const ArgUnitPrim* primitive) {
  m_prim1 = primitive ? std::make_unique<ArgUnitPrim>(*primitive) : nullptr;
}

void ArgUnitPnt::SetPrimitive2(const ArgUnitPrim* primitive) {
  m_prim2 = primitive ? std::make_unique<ArgUnitPrim>(*primitive) : nullptr;
}

bool ArgUnitPnt::ProjectToWorkPlane() {
  const ViewRecord* view = m_model ? GetViewRecord() : nullptr;
  if (!view) return false;
  const Point3d direction = TransformedDirection(Point3d{0, 0, 1}, view->sheetToModel);
  Point3d hit;
  if (LinePlaneIntersect(Point3d{0, 0, 0}, Point3d{0, 0, 1}, m_point, direction, &hit) != 0) return false;
  m_point = hit;
  return true;
}

bool ArgUnitPnt::SnapToGrid() {
  const ViewRecord* view = m_model ? GetViewRecord() : nullptr;
  if (!view) return false;
  double grid[9];
  std::memcpy(grid, view->grid, sizeof grid);
  const Point3d origin{grid[0], grid[1], grid[2]};
  const Point3d pitch{grid[3], grid[4], grid[5]};
  if (pitch.x == 0 && pitch.y == 0 && pitch.z == 0) return false;

  const Point3d ax = TransformedDirection(Point3d{1, 0, 0}, view->modelToSheet);
  const Point3d ay = TransformedDirection(Point3d{0, 1, 0}, view->modelToSheet);
  const Point3d az = TransformedDirection(Point3d{0, 0, 1}, view->modelToSheet);
  Point3d normal{0, 0, 1};
  if (std::fabs(az.z) <= 0.001) {
    // The view looks along a horizontal direction: the grid stands facing it.
    const double planX = std::hypot(ax.x, ax.y);
    const double planY = std::hypot(ay.x, ay.y);
    normal = planX >= planY ? Point3d{0, 1, 0} : Point3d{1, 0, 0};
  }
  Point3d direction = TransformedDirection(Point3d{0, 0, 1}, view->sheetToModel);
  const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (length > 0) direction = Point3d{direction.x / length, direction.y / length, direction.z / length};
  Point3d hit;
  if (LinePlaneIntersect(origin, normal, m_point, direction, &hit) == 0) m_point = hit;
  Point3d snapped;
  ::SnapToGrid(origin, pitch, m_point, &snapped);
  m_point = snapped;
  m_kind = kArgUnitGridPoint;
  return true;
}

// ---- ArgUnitEnt ------------------------------------------------------------

ArgUnitEnt::ArgUnitEnt(uint64_t entity, int entityClass) {
  ArgEntityRef ref;
  ref.number = entity;
  ref.classNo = entityClass;
  SetEntity(ref);
}

int ArgUnitEnt::GetMark() const { return m_entity.record ? m_entity.record->selectMark : m_entity.mark; }

void ArgUnitEnt::SetMark(int value) {
  m_entity.mark = value;
  if (m_entity.record) m_entity.record->selectMark = value;
}

int ArgUnitEnt::GetMode() const { return HasEntity() ? static_cast<int>((m_entity.number >> 62) & 0x3) : 0; }

int ArgUnitEnt::GetModeNumber() const { return HasEntity() ? static_cast<int>((m_entity.number >> 56) & 0x3f) : 0; }

bool ArgUnitEnt::GetPickPoint(Point3d* out) const {
  Point3d p = m_pick;
  bool ok = true;
  if (m_pickedBy == kPickedByClick || m_pickedBy == kPickedAsGroupMember) {
    const ViewRecord* view = GetMode() != 0 ? GetViewRecord() : nullptr;
    if (view) p = TransformedPoint(p, view->sheetToModel);
  } else {
    const double none = NoValue();
    p = Point3d{none, none, none};
    ok = false;
  }
  if (out) *out = p;
  return ok;
}

void ArgUnitEnt::FillArgRecord(ArgAttributeRecord* record) const {
  if (!record) return;
  *record = ArgAttributeRecord{};
  record->attributeId = kArgRecordEntity;
  record->entity = GetEntityNumber();
  record->hitPrimitive = m_hitPrimitive;
  record->viewId = m_viewId;
  GetPickPoint(&record->point);
}

// ---- ArgUnitPrim -----------------------------------------------------------

ArgUnitPrim::ArgUnitPrim(const ArgUnitPrim& other)
    : ArgUnitEnt(other),
      m_primKind(other.m_primKind),
      m_subIndex(other.m_subIndex),
      m_world(other.m_world),
      m_temp(other.m_temp ? std::make_unique<PrimitiveEntity>(*other.m_temp) : nullptr) {}

ArgUnitPrim& ArgUnitPrim::operator=(const ArgUnitPrim& other) {
  if (this == &other) return *this;
  ArgUnitEnt::operator=(other);
  m_primKind = other.m_primKind;
  m_subIndex = other.m_subIndex;
  m_world = other.m_world;
  m_temp = other.m_temp ? std::make_unique<PrimitiveEntity>(*other.m_temp) : nullptr;
  return *this;
}

ArgUnitPrim::~ArgUnitPrim() = default;

bool ArgUnitPrim::IsSame(const ArgUnitPrim& other) const {
  return HasEntity() == other.HasEntity() && GetEntityNumber() == other.GetEntityNumber() &&
         m_hitPrimitive == other.m_hitPrimitive && m_subIndex == other.m_subIndex;
}

bool ArgUnitPrim::BuildPrimitive(int hitKind, int color, int32_t lineAttr, const PrimitiveHit& hit) {
  m_temp = std::make_unique<PrimitiveEntity>();
  m_temp->entity = GetEntity();

  PrimitiveSubrecord sub;
  sub.kind = hitKind;
  int kind = m_primKind;
  bool hasGeometry = true;
  auto circle = [&]() {
    Put(&sub.values, hit.p0);
    sub.values.insert(sub.values.end(), {hit.value, hit.value});
    Put(&sub.values, hit.axis1);
    Put(&sub.values, hit.axis2);
  };
  switch (hitKind) {
    case kPrimSubPoint:
      kind = kArgUnitPrimPoint;
      Put(&sub.values, hit.p0);
      sub.pointValue = static_cast<int16_t>(static_cast<int>(hit.value));
      break;
    case kPrimSubLine:
      kind = kArgUnitPrimLine;
      Put(&sub.values, hit.p0);
      Put(&sub.values, hit.p1);
      break;
    case kPrimSubCircle:
      kind = kArgUnitPrimCircle;
      circle();
      break;
    case kPrimSubArc:
    case kPrimHitSpiral:
      kind = kArgUnitPrimArc;
      sub.kind = kPrimSubArc;
      circle();
      sub.values.insert(sub.values.end(), {hit.rise, hit.startAngle, hit.endAngle});
      break;
    case kPrimSubText:
      kind = kArgUnitPrimText;
      sub.bytes = hit.text;
      break;
    case kPrimSubPolyline:
      kind = kArgUnitPrimPolyline;
      sub.values.push_back(static_cast<double>(hit.vertices.size()));
      for (const Point3d& v : hit.vertices) sub.values.insert(sub.values.end(), {1.0, 0.0, v.x, v.y, v.z});
      break;
    case kPrimSubEllipse:
    case kPrimSubEllipticArc:
      kind = hitKind == kPrimSubEllipse ? kArgUnitPrimEllipse : kArgUnitPrimEllipticArc;
      Put(&sub.values, hit.p0);
      sub.values.insert(sub.values.end(), {hit.value, hit.radius2});
      Put(&sub.values, hit.axis1);
      Put(&sub.values, hit.axis2);
      if (hitKind == kPrimSubEllipticArc) sub.values.insert(sub.values.end(), {hit.startAngle, hit.endAngle});
      break;
    default:
      hasGeometry = false;
      break;
  }
  bool ok = !hasGeometry || Append(m_temp.get(), std::move(sub));
  if (ok) m_primKind = kind;
  if (ok && color != 0) {
    PrimitiveSubrecord c;
    c.kind = kPrimSubColor;
    c.word = color;
    ok = Append(m_temp.get(), std::move(c));
  }
  if (ok && lineAttr != 0) {
    PrimitiveSubrecord l;
    l.kind = kPrimSubLineAttr;
    l.word = lineAttr;
    ok = Append(m_temp.get(), std::move(l));
  }
  if (!ok) {
    m_temp.reset();
    m_primKind = kArgUnitPrimitiveNotBuilt;
  }
  return ok;
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::MakeSnapped(const Point3d& at, int kind) const {
  auto unit = std::make_unique<ArgUnitPnt>();
  unit->m_pick = m_pick;
  unit->m_window = m_window;
  unit->m_viewId = m_viewId;
  unit->m_point = at;
  unit->m_model = 0;
  unit->m_kind = kind;
  return unit;
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapCentre() const {
  Point3d p;
  if (!m_temp || !GetPrimitiveSnapper() || GetPrimitiveSnapper()->SnapCenterPoint(*m_temp, 1, m_pick, &p) != 0)
    return nullptr;
  return MakeSnapped(p, kArgUnitCentre);
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapEnd() const {
  Point3d p;
  if (!m_temp || !GetPrimitiveSnapper() || GetPrimitiveSnapper()->SnapEndPoint(*m_temp, 1, m_pick, &p) != 0)
    return nullptr;
  if (PlanGap(m_pick, p) > kSnapReach) return nullptr;
  return MakeSnapped(p, kArgUnitEndPoint);
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapMiddle() const {
  Point3d p;
  if (!m_temp || !GetPrimitiveSnapper() || GetPrimitiveSnapper()->SnapMidPoint(*m_temp, 1, m_pick, &p) != 0)
    return nullptr;
  if (PlanGap(m_pick, p) > kSnapReach) return nullptr;
  return MakeSnapped(p, kArgUnitMidPoint);
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapNearest() const {
  Point3d p;
  if (!m_temp || !GetPrimitiveSnapper() || GetPrimitiveSnapper()->SnapNearestPoint(*m_temp, 1, m_pick, m_pick, &p) != 0)
    return nullptr;
  return MakeSnapped(p, kArgUnitNearest);
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapPoint() const {
  Point3d p;
  if (!m_temp || !GetPrimitiveSnapper() || GetPrimitiveSnapper()->SnapEndPoint(*m_temp, 1, m_pick, &p) != 0)
    return nullptr;
  return MakeSnapped(p, kArgUnitPointPrimitive);
}

std::unique_ptr<ArgUnitPnt> ArgUnitPrim::SnapIntersection(const ArgUnitPrim& other) const {
  PrimitiveSnapper* snapper = GetPrimitiveSnapper();
  if (!m_temp || !other.m_temp) return nullptr;
  const ViewRecord* mine = GetViewRecord();
  const ViewRecord* theirs = other.GetViewRecord();
  // Two model picks in views: both primitives are seen through this one.
  if (m_world == 1 && other.m_world == 1 && m_viewId != 0 && other.m_viewId != 0) theirs = mine;
  Point3d p;
  if (snapper->SnapIntersection(*m_temp, mine, *other.m_temp, theirs, 1, m_pick, &p) != 0) return nullptr;
  const ArgUnitPrim& source = m_viewId != 0 || other.m_viewId == 0 ? *this : other;
  auto unit = source.MakeSnapped(p, kArgUnitIntersection);
  return unit;
}
