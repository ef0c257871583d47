/*
 * Turns picks in the 3D view and bar actions into clip records, and sends the enabled ones to the
 * render window as planes. Begin splits the drawing's stored list into box faces and user records,
 * and End joins them again in the same order. OnPick3DEx parks a pick and posts the step that runs
 * Execute, while BarAction handles the bar's other choices; both switch on the bar's m_nAction.
 * The bar holds references to the command's two lists, so a record added through it is at once the
 * command's own.
 */
#include "app/clipping_command.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/child_frame.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "render3d/gpu_managers.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

// Render request and render control codes of the frame.
constexpr uint64_t kRenderSetClipPlanes = 16;
constexpr uint64_t kRenderControlRedraw = 4;
// The step that runs Execute, and the bar command that ends the command.
constexpr int kClippingStepExecute = 31105;
constexpr int kClippingStepEndCancelled = 31202;
// The box faces occupy the first places of the stored list.
constexpr size_t kBoxFaceCount = 6;

const char* ClippingCaption() { return JpEn("クリッピング", "Clipping"); }

// The plane starts through `origin`; the offset and the reversed flag keep the defaults of
// ClipVectorData until a caller changes them.
ClipVectorData NewRecord(const Point3d& origin, const Point3d& normal, double size) {
  ClipVectorData r;
  r.origin = origin;
  r.normal = normal;
  r.width = r.height = size;
  r.colour = kClipActiveColour;
  r.selected = 1;
  r.enabled = 1;
  return r;
}

}  // namespace

// The sort is stable, so of several named sheets at one height the first listed names the floor.
// Sorting also puts equal heights side by side, which is why comparing with the last floor taken
// is enough.
std::vector<FloorInfo> ClipFloorList(std::vector<SheetMapEntry> sheets) {
  std::stable_sort(sheets.begin(), sheets.end(),
                   [](const SheetMapEntry& a, const SheetMapEntry& b) { return a.floorLevel > b.floorLevel; });
  std::vector<FloorInfo> floors;
  for (const SheetMapEntry& sheet : sheets) {
    // A sheet without a floor name is no floor, and does not hide a later
    // one of its height.
    if (sheet.floorName.empty()) continue;
    if (!floors.empty() && floors.back().height == sheet.floorLevel) continue;
    floors.push_back({sheet.floorName, sheet.floorLevel});
  }
  return floors;
}

// Extents of 300, 200 and 100 give 1.2 * 500 = 600; a y extent of 4000 gives 4800. The cast makes
// the subtraction run in double.
double ClipSceneBoxSize(const float minimum[3], const float maximum[3]) {
  double largest = std::max(std::fabs(static_cast<double>(maximum[0]) - minimum[0]), 500.0);
  largest = std::max(largest, std::fabs(static_cast<double>(maximum[1]) - minimum[1]));
  largest = std::max(largest, std::fabs(static_cast<double>(maximum[2]) - minimum[2]));
  return 1.2 * largest;
}

// ---- The bar ------------------------------------------------------------------------

UCmdBar_T_Clipping::UCmdBar_T_Clipping(std::vector<ClipVectorData>& userRecords, std::vector<ClipVectorData>& boxFaces)
    : m_userRecords(userRecords), m_boxFaces(boxFaces) {}

const char* UCmdBar_T_Clipping::GetCaption() const { return ClippingCaption(); }

void UCmdBar_T_Clipping::AddData(const ClipVectorData& record) {
  m_userRecords.push_back(record);
  Changed();
}

void UCmdBar_T_Clipping::SetFloorInfo(std::vector<FloorInfo> floors) {
  m_floors = std::move(floors);
  // The list runs from the highest floor down, so the last place is the lowest; an empty list
  // gives -1, which GetFloorHeight refuses.
  m_nFloor = static_cast<int>(m_floors.size()) - 1;
  Changed();
}

int UCmdBar_T_Clipping::GetSelData() const {
  return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_userRecords.size()) ? m_nSelected : -1;
}

// With heights 6000, 3000, 0 and place 1 chosen, `lower` is 3000 and `upper` 6000; place 0 gives
// 6000 for both. On false the outputs stay unset.
bool UCmdBar_T_Clipping::GetFloorHeight(double* upper, double* lower) const {
  if (m_nFloor < 0 || m_nFloor >= static_cast<int>(m_floors.size())) return false;
  const size_t i = static_cast<size_t>(m_nFloor);
  *lower = m_floors[i].height;
  *upper = i > 0 ? m_floors[i - 1].height : m_floors[i].height;
  return true;
}

void UCmdBar_T_Clipping::SetClipState(bool state) {
  m_bClipState = state;
  Changed();
}

// ---- The command --------------------------------------------------------------------

UCmd_T_Clipping::UCmd_T_Clipping() : NaroCmd(false, true), m_boxFaces(kBoxFaceCount) {
  m_pBar = std::make_unique<UCmdBar_T_Clipping>(m_userRecords, m_boxFaces);
  m_bPick3D = true;
  m_nPickOption = 1;
}

UCmd_T_Clipping::~UCmd_T_Clipping() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  // Begin made this object the pick target, so it must be withdrawn before the object is gone.
  SetPickTarget(nullptr);
}

NaroCmd* UCmd_T_Clipping::CreateObject() { return new UCmd_T_Clipping(); }

const char* UCmd_T_Clipping::GetCommandName() const { return ClippingCaption(); }

void UCmd_T_Clipping::ShowPickGuide() {
  SetRenderGuide(JpEn("基準となる部材を<Shift>キーを押しながら指定します。", "Hold <Shift> and specify figure."));
}

int UCmd_T_Clipping::Begin(bool /*preselected*/) {
  SetModes(0x111);
  ResetEntityGetter();
  m_bRunsAgain = true;
  Database* database = GetDatabase();
  m_userRecords.clear();
  // Six default faces stand ready even when the stored list is shorter, because later code indexes
  // faces 0 to 5 without a check.
  m_boxFaces.assign(kBoxFaceCount, ClipVectorData{});
  if (database) {
    const std::vector<ClipVectorData>& stored = database->Shading().clipRecords;
    // Only its place tells a face from a user record. Of 40 stored records, 6 become faces, 32
    // user records, and the last 2 are not taken over.
    for (size_t i = 0; i < stored.size(); ++i) {
      if (i < kBoxFaceCount)
        m_boxFaces[i] = stored[i];
      else if (m_userRecords.size() < kMaxUserClips)
        m_userRecords.push_back(stored[i]);
    }
    std::vector<SheetMapEntry> sheets;
    database->CopyPartsList(&sheets);
    m_pBar->SetFloorInfo(ClipFloorList(std::move(sheets)));
  }
  CreateBarFrame(m_pBar.get());
  SetPickTarget(this);
  ShowPickGuide();

  float minimum[3] = {0, 0, 0}, maximum[3] = {0, 0, 0};
  // Without a shading window both corners stay 0, which gives a centre at the origin and a marker
  // edge of 600.
  if (database && FirstShadingWindow(*database)) ShadingAreaMinMax(*database, false, minimum, maximum);
  m_dBoxSize = ClipSceneBoxSize(minimum, maximum);
  m_center = {minimum[0] + (static_cast<double>(maximum[0]) - minimum[0]) / 2,
              minimum[1] + (static_cast<double>(maximum[1]) - minimum[1]) / 2,
              minimum[2] + (static_cast<double>(maximum[2]) - minimum[2]) / 2};
  SetActiveFaces(m_pBar->GetDirection());
  return 1;
}

// The faces must go first, since Begin recognises them by place. The records are stored after a
// cancel too, and the planes in the 3D window are left as they are.
int UCmd_T_Clipping::End(bool /*cancelled*/) {
  if (Database* database = GetDatabase()) {
    std::vector<ClipVectorData>& stored = database->Shading().clipRecords;
    stored = m_boxFaces;
    stored.insert(stored.end(), m_userRecords.begin(), m_userRecords.end());
  }
  RestoreHighlights(true);
  return 1;
}

int UCmd_T_Clipping::NextArg(int /*repeat*/, int depth) {
  // The command waits in its entity input; picks come from the 3D view.
  if (depth > 0) return 1;
  PushGetter(&GetEntityGetter());
  return 1;
}

void UCmd_T_Clipping::SetPick(uint64_t entity, const Point3d& point, const Point3d& normal) {
  m_nPicked = entity;
  m_pickPoint = point;
  m_pickNormal = normal;
}

int UCmd_T_Clipping::OnPick3DEx(uint64_t entity, const double* hit, const double* normal) {
  if (!hit || !normal) return 1;
  // The 3D window hands model coordinates; the planes are in its own, whose
  // z is the model's negated. The plane faces away from the viewer: the
  // pick takes the face turned towards the ray, whose normal points back at
  // the viewer.
  SetPick(entity, {hit[0], hit[1], -hit[2]}, {-normal[0], -normal[1], normal[2]});
  m_pBar->m_nAction = kClipActionPick;
  PostCmdID(kClippingStepExecute);
  return 1;
}

int UCmd_T_Clipping::Execute(int /*repeat*/) {
  switch (m_pBar->m_nAction) {
    case kClipActionPick: {
      if (m_nPicked == 0) return 1;
      if (!GetHighlights().empty()) RestoreHighlights(true);
      const uint64_t picked = m_nPicked;
      // Each pick is used once: with the number back at 0, another run without a new pick returns
      // at the top.
      m_nPicked = 0;
      if (!SelectReference(picked)) {
        MBWarningO(ClippingCaption(), JpEn("この部材は選択できません。", "You cannot specify this figure."));
        return 1;
      }
      if (GetHighlights().empty()) return 1;
      bool state = false;
      if (m_nBoxMode) {
        const double e = m_pBar->GetCubeSpace();
        static const Point3d kNormals[kBoxFaceCount] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                                        {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
        // Each face sits at origin + normal * offset. With an edge of 1000, face 0 has normal (-1,
        // 0, 0) and offset -500, so it lies 500 to the plus side of x and looks back at the
        // centre. Faces 2k and 2k + 1 belong to axis k, an order that SetActiveFaces and BarAction
        // rely on.
        for (size_t i = 0; i < kBoxFaceCount; ++i) {
          m_boxFaces[i] = NewRecord(m_pickPoint, kNormals[i], e);
          m_boxFaces[i].offset = -e / 2;
        }
        SetActiveFaces(m_pBar->GetDirection());
        state = ApplyClips(m_boxFaces, true);
      } else {
        const ClipVectorData record = NewRecord(m_pickPoint, m_pickNormal, m_dBoxSize);
        state = AddClip(record) && ApplyClips(m_userRecords, true);
      }
      m_pBar->SetClipState(state);
      SetRenderGuide(
          JpEn("クリップ面を移動して位置を決めてください。", "Please move the clipping surface to specify area."));
      return 1;
    }
    case kClipActionEnd:
      PostCmdID(kClippingStepEndCancelled);
      return 1;
    default:
      return 1;
  }
}

// A handled action that runs through ends by setting the action back to the pick, so the next
// click in the view makes a clip. Any other value returns early and stays in m_nAction, as
// kClipActionEnd must for Execute to see it.
int UCmd_T_Clipping::BarAction(int /*repeat*/, int /*index*/) {
  UCmdBar_T_Clipping& bar = *m_pBar;
  const int action = bar.m_nAction;
  switch (action) {
    case kClipActionPlaneMode:
    case kClipActionBoxMode: {
      if (!GetHighlights().empty()) RestoreHighlights(true);
      m_nBoxMode = action == kClipActionBoxMode ? 1 : 0;
      bar.m_nMode = m_nBoxMode;
      bar.SetClipState(ApplyClips(m_nBoxMode ? m_boxFaces : m_userRecords, false));
      m_nPickOption = m_nBoxMode ? 0 : 1;
      break;
    }
    case kClipActionIncrease:
    case kClipActionDecrease: {
      const double d = bar.GetDistance(m_nBoxMode);
      const bool increase = action == kClipActionIncrease;
      if (!m_nBoxMode) {
        const int i = bar.GetSelData();
        if (i >= 0 && i < static_cast<int>(m_userRecords.size())) {
          ClipVectorData& r = m_userRecords[static_cast<size_t>(i)];
          // Increase moves a plane against its normal, or along it when reversed: with a step of
          // 100, an offset of 0 becomes -100, or 100 for a reversed record.
          const double step = (increase ? -d : d) * (r.reversed ? -1.0 : 1.0);
          r.offset += step;
          ApplyClips(m_userRecords, false);
        }
      } else {
        const int axes = bar.GetDirection();
        if (increase) {
          // Both faces of an axis move outwards by the same step, so the centre stays: offsets of
          // -500 and a step of 100 give -600 and an edge of 1200.
          for (int axis = 0; axis < 3; ++axis) {
            if (!(axes & (1 << axis))) continue;
            m_boxFaces[2 * axis].offset -= d;
            m_boxFaces[2 * axis + 1].offset -= d;
          }
        } else {
          bool shrunk = false;
          for (int axis = 0; axis < 3; ++axis) {
            if (!(axes & (1 << axis))) continue;
            // The offset must stay below 0, or the two faces would meet or pass each other: -500
            // with a step of 100 becomes -400, but -100 is left alone. The pair shares one offset,
            // so testing its first face is enough.
            if (m_boxFaces[2 * axis].offset + d < 0) {
              m_boxFaces[2 * axis].offset += d;
              m_boxFaces[2 * axis + 1].offset += d;
              shrunk = true;
            }
          }
          // Axes with enough room shrink even if others cannot; the warning comes only when no
          // chosen axis could.
          if (!shrunk && (axes & 7))
            MBWarningO(ClippingCaption(), JpEn("指定された増減量ではクリップ領域が作成できません。",
                                               "Cannot create a clipping area by the specified decreasing value."));
        }
        // The markers follow the new edges. Offsets of -600 in x and -500 in y and z make the z
        // faces 1200 wide and 1000 high.
        const double sx = 2 * std::fabs(m_boxFaces[0].offset);
        const double sy = 2 * std::fabs(m_boxFaces[2].offset);
        const double sz = 2 * std::fabs(m_boxFaces[4].offset);
        for (size_t i : {0u, 1u}) m_boxFaces[i].width = sz, m_boxFaces[i].height = sy;
        for (size_t i : {2u, 3u}) m_boxFaces[i].width = sz, m_boxFaces[i].height = sx;
        for (size_t i : {4u, 5u}) m_boxFaces[i].width = sx, m_boxFaces[i].height = sy;
        ApplyClips(m_boxFaces, false);
      }
      break;
    }
    case kClipActionAxes:
      // Choosing axes changes only colours and markers; no planes are sent.
      SetActiveFaces(bar.GetDirection());
      ShowMarkers(m_boxFaces);
      break;
    case kClipActionSelect:
      if (!GetHighlights().empty()) RestoreHighlights(true);
      SelectClip(bar.GetSelData());
      ShowMarkers(m_userRecords);
      break;
    case kClipActionFloor: {
      double a = 0, b = 0;
      // Without floors there is no height to clip at.
      if (!bar.GetFloorHeight(&a, &b)) break;
      bool added = true;
      // Heights of 6000 and 3000 give planes at z = -6000 facing +z and z = -3000 facing -z, so
      // they look at each other across the storey. For the highest floor both heights are equal,
      // and only the second plane is made.
      if (a > b) added = AddClip(NewRecord({m_center.x, m_center.y, -a}, {0, 0, 1}, m_dBoxSize));
      if (added) added = AddClip(NewRecord({m_center.x, m_center.y, -b}, {0, 0, -1}, m_dBoxSize));
      bar.SetClipState(added ? ApplyClips(m_userRecords, true) : false);
      break;
    }
    case kClipActionSwitch: {
      if (!GetHighlights().empty()) RestoreHighlights(true);
      const int i = bar.GetSelData();
      if (i >= 0) {
        SelectClip(i);
        ShowMarkers(m_userRecords);
      }
      // Not forced, so the bar's switch for the mode decides: when it is off, ApplyClips only
      // clears the planes and shows the markers.
      bar.SetClipState(ApplyClips(m_nBoxMode ? m_boxFaces : m_userRecords, false));
      break;
    }
    default:
      return 1;
  }
  bar.m_nAction = kClipActionPick;
  bar.Changed();
  ShowPickGuide();
  return 1;
}

bool UCmd_T_Clipping::AddClip(const ClipVectorData& record) {
  if (m_userRecords.size() >= kMaxUserClips) {
    MBWarningO(ClippingCaption(),
               JpEn("クリップ数の最大を超えました。", "The number of clipping surfaces has exceeded the limit."));
    return false;
  }
  m_pBar->AddData(record);
  return true;
}

// The old planes are cleared first, so a switched-off mode ends with none in force. The markers
// are shown whether or not planes were sent.
bool UCmd_T_Clipping::ApplyClips(const std::vector<ClipVectorData>& records, bool forced) {
  SendClipPlanes(nullptr);
  bool result = false;
  const int mode = m_nBoxMode ? 1 : 0;
  if (m_pBar->m_bClipOn[mode] || forced) result = SendClipPlanes(&records);
  ShowMarkers(records);
  return result;
}

bool UCmd_T_Clipping::SendClipPlanes(const std::vector<ClipVectorData>* records) {
  std::vector<RenderClipPlaneRecord> planes;
  if (records) {
    for (const ClipVectorData& r : *records) {
      if (!r.enabled) continue;
      RenderClipPlaneRecord plane;
      plane.point[0] = static_cast<float>(r.origin.x + r.normal.x * r.offset);
      plane.point[1] = static_cast<float>(r.origin.y + r.normal.y * r.offset);
      plane.point[2] = static_cast<float>(r.origin.z + r.normal.z * r.offset);
      plane.normal[0] = static_cast<float>(r.normal.x);
      plane.normal[1] = static_cast<float>(r.normal.y);
      plane.normal[2] = static_cast<float>(r.normal.z);
      plane.invert = r.reversed;
      planes.push_back(plane);
    }
  }
  Window* frame = GetFrameWnd();
  if (!frame) return false;
  // An empty set goes out only when the window reports that it clips.
  if (planes.empty() && SendWindowMessage(frame, kMsgIsClipping, 0, 0) == 0) return false;
  // The list points into the local `planes`, so it goes by the sending call and must not be
  // posted. The redraw carries no pointer and can be.
  RenderClipPlaneList list;
  list.records = planes.data();
  list.count = static_cast<int>(planes.size());
  SendWindowMessage(frame, kWmRenderRequest, kRenderSetClipPlanes,
                    planes.empty() ? 0 : reinterpret_cast<intptr_t>(&list));
  PostWindowMessage(frame, kMsgRenderControl, kRenderControlRedraw, 0);
  return true;
}

// Faces 0 and 1 answer to bit 1, 2 and 3 to bit 2, 4 and 5 to bit 4, so axes = 5 colours the x and
// z faces active. The colour has no effect on the planes sent.
void UCmd_T_Clipping::SetActiveFaces(int axes) {
  for (size_t i = 0; i < kBoxFaceCount; ++i) {
    const int bit = 1 << (i / 2);
    m_boxFaces[i].colour = (axes & bit) ? kClipActiveColour : kClipInactiveColour;
  }
}

// An index of -1 matches no record and so deselects them all.
void UCmd_T_Clipping::SelectClip(int index) {
  for (size_t k = 0; k < m_userRecords.size(); ++k) m_userRecords[k].selected = static_cast<int>(k) == index ? 1 : 0;
}

// Unlike SendClipPlanes, this passes disabled records on, marked as not active, and hands over the
// offset separately instead of adding it to the base point.
void UCmd_T_Clipping::ShowMarkers(const std::vector<ClipVectorData>& records) {
  Database* database = GetDatabase();
  if (!database) return;
  std::vector<ClipPlaneRecord> markers;
  for (const ClipVectorData& r : records) {
    ClipPlaneRecord m;
    m.base = r.origin;
    m.normal = r.normal;
    m.flip = r.reversed;
    m.offset = r.offset;
    m.width = r.width;
    m.height = r.height;
    m.colour = r.colour;
    m.shown = r.selected;
    m.active = r.enabled;
    markers.push_back(m);
  }
  BuildClipPlaneShading(*database, markers, 1);
}

// PushCurrent needs its PopCurrent on every path, so the lookup's result is kept in `found` and
// tested only afterwards. Pipes and ducts are highlighted here; every other class goes on to
// SelectGroupReference.
bool UCmd_T_Clipping::SelectReference(uint64_t entity) {
  Database* database = GetDatabase();
  if (!database) return false;
  database->PushCurrent(nullptr);
  Index* record = nullptr;
  int32_t classNo = 0;
  const bool found =
      FindEntityByNumber(entity, &record) == kDbOk && record && GetEntityClass(record, &classNo) == kDbOk;
  database->PopCurrent();
  if (!found) return false;
  if (classNo == kClassPipe || classNo == kClassDuct) {
    HighlightState saved;
    return HighlightFigure(entity, &saved);
  }
  return SelectGroupReference(entity);
}

// Accepts surfaces and parts only. False makes Execute show its warning and add no clip.
bool UCmd_T_Clipping::SelectGroupReference(uint64_t entity) {
  Database* database = GetDatabase();
  if (!database) return false;
  database->PushCurrent(nullptr);
  Index* record = nullptr;
  int32_t classNo = 0;
  const bool found =
      FindEntityByNumber(entity, &record) == kDbOk && record && GetEntityClass(record, &classNo) == kDbOk;
  database->PopCurrent();
  if (!found || (classNo != kClassSurface && classNo != kClassPart)) return false;
  HighlightState saved;
  return HighlightFigure(entity, &saved);
}
