// Around the figure loop: the sky and ground colours of a request, the
// drawing information with its sheets, and after the commit the camera
// positions, the extents and the colours of the 2D figures painted onto
// the entities made from them.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/middle_file.h"
#include "convert/open_vamo2d.h"
#include "convert/startup_info.h"
#include "document/database.h"
#include "document/shading.h"
#include "parts/conveyance_helpers.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int kClassChangeColor = 98;
constexpr int kFirstGlobalKind = 0;
constexpr int kLastGlobalKind = 15;
// A line of a route's flexible run leads on through its group to the part
// at most this many times.
constexpr int kMaxLineSteps = 3;

int32_t SceneSetupClassOf(const Index* entity) { return entity ? static_cast<int32_t>(entity->classNo) : 0; }

Index* LiveEntity(EntityId id) {
  Index* entity = nullptr;
  if (id == 0 || FindEntityByNumber(id, &entity) != 0) return nullptr;
  return entity;
}

// Gives the stored entity the paint as a new version and lists it among the
// painted entities.
void PaintEntity(EntityId id, int32_t colour) {
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != 0 || !copy) return;
  const TempColorRecord paint = {2, colour};
  if (SetSubrecords(copy, kKindTempcolor, {&paint}) != 0 || CommitEntity(copy, kCommitAdd) != 0) {
    FreeEntity(copy);
    return;
  }
  RegisterPaintedEntity(id);
}

// The pipes and ducts a route's flexible run records name.
void CollectRouteParts(Index* route, std::vector<EntityId>* out) {
  const int32_t count = CountSubrecords(route, kKindBziidx);
  for (int32_t n = 1; n <= count; ++n) {
    EntityId ref = 0;
    if (GetSubrecord(route, kKindBziidx, n, &ref) != 0) continue;
    Index* target = LiveEntity(ref);
    for (int step = 0; target && SceneSetupClassOf(target) == kClassLine && step < kMaxLineSteps; ++step) {
      target = GetGroupNext(target);
    }
    if (target && (SceneSetupClassOf(target) == kClassPipe || SceneSetupClassOf(target) == kClassDuct))
      out->push_back(EntityIdOf(*target));
  }
}

// The parts a branch node's joint and duct records name.
void CollectBranchParts(Index* node, std::vector<EntityId>* out) {
  const int32_t joints = CountSubrecords(node, kKindJoint);
  for (int32_t n = 1; n <= joints; ++n) {
    JointRecord joint = {};
    if (GetSubrecord(node, kKindJoint, n, &joint) == 0 && LiveEntity(joint.bziidx)) out->push_back(joint.bziidx);
  }
  const int32_t ducts = CountSubrecords(node, kKindDuct);
  for (int32_t n = 1; n <= ducts; ++n) {
    DuctRecord duct = {};
    if (GetSubrecord(node, kKindDuct, n, &duct) == 0 && LiveEntity(duct.bziidx)) out->push_back(duct.bziidx);
  }
}

bool IsPaintedGroupMember(const Index* entity) {
  const int32_t cls = SceneSetupClassOf(entity);
  return cls != kClassPartHead && (cls < 50 || cls > 56);
}

// The entity and the members of its group met along both directions
// (each once, also when damaged links form a ring), without part heads and
// 2D primitives.
void CollectGroup(Index* entity, std::vector<EntityId>* out) {
  std::set<EntityId> seen;
  const EntityId own = EntityIdOf(*entity);
  seen.insert(own);
  if (IsPaintedGroupMember(entity)) out->push_back(own);
  for (int direction = 0; direction < 2; ++direction) {
    Index* member = direction == 0 ? GetGroupNext(entity) : GetGroupPrev(entity);
    while (member) {
      const EntityId id = EntityIdOf(*member);
      if (!seen.insert(id).second) break;
      if (IsPaintedGroupMember(member)) out->push_back(id);
      member = direction == 0 ? GetGroupNext(member) : GetGroupPrev(member);
    }
  }
}

}  // namespace

void OpenVamo2D::ApplySkyColors(const StartupInfo& info) {
  const struct {
    int value;
    int number;
  } colours[] = {
      {info.skyHigh, kColorSkyZenith},
      {info.skyLow, kColorSkyHorizon},
      {info.ground, kColorBackground},
      {info.earth, kColorGround},
  };
  bool changed = false;
  for (const auto& colour : colours) {
    if (colour.value == -1) continue;
    const uint32_t value = static_cast<uint32_t>(colour.value);
    if (value == ColorPalette::GetRenderColor(colour.number)) continue;
    ColorPalette::SetRenderColor(colour.number, value);
    changed = true;
  }
  if (changed) PostWindowMessage(m_mainWindow, kWmCommand, kCmdRedrawShading, 0);
}

bool OpenVamo2D::ReadDrawingInfo() {
  SBarSetText(IsEngMode() ? Jp("Reading drawing information…") : Jp("図面情報を取得中"));

  std::string text;
  MiddleFileGetDrawingText(m_middleFile, &text);
  m_zumen.Parse(text);

  int groupNo = 0;
  for (int64_t group = MiddleFileFirstSheetGroup(m_middleFile); group != 0; group = MiddleFileNextSheetGroup(group)) {
    ++groupNo;
    MiddleFileGetSheetGroupText(group, &text);
    const int groupIndex = m_zumen.AddSheetGrp(groupNo, text);
    if (groupIndex < 0) continue;
    int sheetNo = 0;
    for (int64_t sheet = MiddleFileFirstSheet(group); sheet != 0; sheet = MiddleFileNextSheet(sheet)) {
      ++sheetNo;
      MiddleFileGetSheetText(sheet, &text);
      m_zumen.AddSheet(groupIndex, sheetNo, text);
    }
  }
  m_zumen.SetDefaultReadSheet();

  for (int64_t font = MiddleFileFirstLineFont(m_middleFile); font != 0; font = MiddleFileNextLineFont(font)) {
    MiddleFileGetLineFontText(font, &text);
    m_zumen.AddLineFont(text);
  }
  m_zumen.SetDefaultLineFont(m_linePatterns);

  for (int kind = kFirstGlobalKind; kind <= kLastGlobalKind; ++kind) {
    for (int64_t record = MiddleFileFirstGlobalProperty(m_middleFile, kind); record != 0;
         record = MiddleFileNextGlobalProperty(record)) {
      if (!MiddleFileGetGlobalPropertyText(record, &text)) continue;
      if (std::unique_ptr<OTGlobalProperty> property = otCreateGlobalProperty(text)) {
        m_globals.push_back(std::move(property));
      }
    }
  }

  // Hands the drawing's frame to the opening editors when it is rotated.
  m_architecture->ApplyViewRotation();
  return true;
}

void OpenVamo2D::MarkReadSheets(const StartupInfo& info) {
  for (const auto& group : m_zumen.groups) {
    for (const auto& sheet : group->sheets) sheet->readFlag = IsSheetListed(info, sheet->name) ? 1 : 0;
  }
}

bool IsSheetListed(const StartupInfo& info, const std::string& sheetName) {
  return std::find(info.sheets.begin(), info.sheets.end(), sheetName) != info.sheets.end();
}

int OpenVamo2D::CopyKeyframes() {
  if (m_db) {
    RenderKeyframeArray& target = m_db->Shading().keyframes;
    target.insert(target.end(), m_keyframes.begin(), m_keyframes.end());
  }
  return 1;
}

void OpenVamo2D::StoreExtents() {
  if (!m_db) return;
  // Corners that were never widened (or lie beyond single precision) stay
  // at the float limits, so an empty box stays empty.
  float minimum[3];
  float maximum[3];
  for (int i = 0; i < 3; ++i) {
    minimum[i] =
        static_cast<float>(std::clamp(m_extentMin[i], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    maximum[i] =
        static_cast<float>(std::clamp(m_extentMax[i], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
  }
  SetShadingExtents(*m_db, minimum, maximum);
}

void OpenVamo2D::ApplyElementColors() {
  if (!m_db) return;
  const std::map<uint64_t, int32_t> values = m_db->GetEntityValueMap();
  for (const auto& [element, colour] : values) {
    // A single entity remembered for the element: its number is stored as
    // the data word.
    if (const void* data = m_db->FindEntityData(element)) {
      const EntityId id = static_cast<EntityId>(reinterpret_cast<uintptr_t>(data));
      if (LiveEntity(id)) PaintEntity(id, colour);
      continue;
    }
    std::vector<uint64_t> links;
    m_db->GetEntityLinks(element, &links);
    for (uint64_t linked : links) {
      Index* entity = LiveEntity(linked);
      if (!entity) continue;
      std::vector<EntityId> targets;
      switch (SceneSetupClassOf(entity)) {
        case kClassRoute:
          CollectRouteParts(entity, &targets);
          break;
        case kClassBranch:
          CollectBranchParts(entity, &targets);
          break;
        default:
          if (CountSubrecords(entity, kKindGroup) > 0) {
            CollectGroup(entity, &targets);
          } else {
            targets.push_back(EntityIdOf(*entity));
          }
          break;
      }
      for (EntityId id : targets) PaintEntity(id, colour);
    }
  }
}

void RegisterPaintedEntity(uint64_t entityNumber) {
  Index* list = nullptr;
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntity(kSearchFirst, 0, kClassChangeColor, 0, &id, &cursor) == 0 && cursor) {
    if (CopyEntityByNumber(id, &list) != 0) list = nullptr;
  } else if (CreateEntity(kClassChangeColor, 0, 0, 0, &list) != 0) {
    list = nullptr;
  }
  if (!list) return;

  const int32_t count = CountSubrecords(list, kKindIno);
  for (int32_t n = 1; n <= count; ++n) {
    EntityId listed = 0;
    if (GetSubrecord(list, kKindIno, n, &listed) == 0 && listed == entityNumber) {
      DeleteSubrecord(list, kKindIno, n);
      break;
    }
  }
  const EntityId number = entityNumber;
  if (AddSubrecords(list, kKindIno, {&number}) != 0 || CommitEntity(list, kCommitAdd) != 0) {
    FreeEntity(list);
  }
}
