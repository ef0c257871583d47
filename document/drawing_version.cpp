// The version check of a drawing being opened and the conversion of
// drawings of older versions.
//
// Everything here works on the current store, which is the drawing being
// opened: it has been read, its view records built and its tables loaded,
// and it has no history yet. That is why the steps change entities where
// they lie instead of committing new versions, except where a whole entity
// is replaced (the replacement then supersedes it as a commit would).
#include "document/drawing_version.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/convert_dialogs.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/older_drawing_services.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "handover/core_tables.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/number_maps.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Classes of the older data that the class table names but nothing else
// here needs a name for.
constexpr int32_t kClassMark = 3;           // mark
constexpr int32_t kClassOldBranch = 22;     // bnk
constexpr int32_t kClassArchPartHead = 71;  // acpltbuzaihed

// What phase 1 gives view and clip frames: their own layer and the colours
// and styles of the frame lines.
constexpr int32_t kFrameLayer = 1537;
constexpr uint16_t kViewFrameTextColour = 293;  // a frame whose colour was 5
constexpr uint16_t kViewFrameOtherColour = 294;
constexpr uint16_t kOldViewFrameColour = 5;
constexpr uint16_t kViewFrameLineStyle = 7211;
constexpr uint16_t kClipFrameColour = 292;
constexpr uint16_t kClipFrameStyle = 6954;

// The layer blocks of the automatic architecture: system s owns the 50
// layers from 1025 + 50s, tagged with code 1001 + s; its source layers
// are 25..34, one per architecture kind slot.
constexpr int32_t kArchFirstLayer = 1025;
constexpr int32_t kArchLayersPerSystem = 50;
constexpr int32_t kArchLayerEnd = 1275;  // no system block reaches it
constexpr int32_t kArchMaxSystems = 5;
constexpr int32_t kArchFirstCode = 1001;
constexpr int32_t kArchSourceLayer = 25;
constexpr int32_t kArchSourceSlots = 10;
constexpr int32_t kArchKindWithExtras = 0x50101;
// Plumbing and HVAC systems get layers from here on.
constexpr int32_t kFirstSystemLayer = 1281;

constexpr int kBarMax = 1000;

uint64_t NumberOf(const Index* e) { return GetEntityNumber(*e); }
bool IsLiveInVersion(const Index* e) { return (e->flags & kFlagsDelBit) == 0; }

// The entity number 0, mode, modeno and deleted flag kept.
void ClearEntityNumber(Index* e) {
  e->no = 0;
  e->flags &= ~0x7FFFFFu;
}

// Takes the entity out of the chain in *head, telling the work-chain maps,
// without the walk UnlinkEntity makes to be sure of the chain (the callers
// here know it).
void TakeOut(Index** head, Index* e) {
  if (EntityDataMapContainer* maps = GetEntityDataMapContainer()) maps->RemoveEntity(*head, e);
  if (*head == e) *head = e->next;
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  e->prev = nullptr;
  e->next = nullptr;
}

// A chain built in order by appending at its tail.
struct ChainBuilder {
  Index* head = nullptr;
  Index* tail = nullptr;
  void Append(Index* e) {
    e->prev = tail;
    e->next = nullptr;
    if (tail) {
      tail->next = e;
    } else {
      head = e;
    }
    tail = e;
  }
};

void DebugLog(const char* utf8Line) {
  if (!IsAppTypeDebug()) return;
  MBarSetTime(0);
  MBarAddText("%s", Jp(utf8Line));
}

void WriteU16(void* data, size_t offset, uint16_t value) {
  std::memcpy(static_cast<unsigned char*>(data) + offset, &value, sizeof value);
}

uint16_t ReadU16(const void* data, size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(data) + offset, sizeof value);
  return value;
}

// Line type 7 -> 33 in the 16-bit fields at the offsets.
void ConvertFields(void* data, std::initializer_list<size_t> offsets) {
  for (size_t offset : offsets) {
    if (ReadU16(data, offset) == kOldLineType) WriteU16(data, offset, kNewLineType);
  }
}

void ConvertAt(int32_t kind, void* data, size_t offset) {
  ConvertPrimitiveLineType(kind, static_cast<unsigned char*>(data) + offset);
}

int32_t FirstValue(const Index* e, int32_t kind) {
  int32_t value = 0;
  if (GetSubrecord(e, kind, 1, &value) != 0) return 0;
  return value;
}

int32_t SecondValue(const Index* e, int32_t kind) {
  int32_t values[2] = {};
  if (GetSubrecords(e, kind, {&values[0], &values[1]}) < 2) return 0;
  return values[1];
}

// The `version` pair of the system entity, overwritten or added.
void WriteStamp(Index* system, uint32_t version) {
  const int32_t stamp = static_cast<int32_t>(version);
  const int32_t flag = 1;
  // Only a lack of memory fails the write: the next open checks again.
  (void)SetSubrecords(system, kKindVersion, {&stamp, &flag});
}

// Step 2 of the check: system entities carry number 0; any other entity
// that has none (written by older versions) is numbered afresh.
void RenumberUnnumbered() {
  Index** head = &CurrentStore().StoreHead;
  ChainBuilder collected;
  for (Index* e = *head; e;) {
    Index* next = e->next;
    if (e->classNo == kClassSystem) {
      if (NumberOf(e) != 0 && IsLiveInVersion(e)) IndexMapRemove(e);
      ClearEntityNumber(e);
    } else if (NumberOf(e) == 0) {
      TakeOut(head, e);
      collected.Append(e);
    }
    e = next;
  }
  if (!collected.head) return;
  for (Index* e = collected.head; e; e = e->next) IndexMapRemove(e);
  if (AssignEntityNumbers(collected.head) != 0) {
    // Put them back unnumbered rather than lose them; the drawing still
    // opens as it was read.
    LinkEntityChain(head, collected.head);
    return;
  }
  IndexMapAdds(collected.head);
  LinkEntityChain(head, collected.head);
}

// Step 9: each variant's display-mask byte takes its class's byte.
void CopyTypeMasks() {
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (!IsLiveInVersion(e) || e->classNo != kClassViewFrame) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindEntitymask, 1, &data) != 0 || !data) continue;
    auto* mask = static_cast<EntityMaskRecord*>(data);
    for (int type = kEntityClassCount + 1; type <= kEntityTypeCount; ++type) {
      const int classNo = GetClassBaseType(type);
      if (classNo >= 1 && classNo <= kEntityClassCount) mask->mask[type] = mask->mask[classNo];
    }
  }
}

// Step 10: the routes and branches of the automatic data are taken out,
// their junctions repaired (drawings before 6.3) and the parts they name
// linked back to them.
void RepairAutomaticData(uint32_t version) {
  OlderDrawingServices* services = GetOlderDrawingServices();
  if (IsAppTypeDebug()) {
    MBarAddText("%s", Jp("変換処理開始\r\n"));
    MBarSetTime(1);
  }
  Index** head = &CurrentStore().StoreHead;
  ChainBuilder routes;
  ChainBuilder branches;
  for (Index* e = *head; e;) {
    Index* next = e->next;
    if (IsLiveInVersion(e) && (e->classNo == kClassRoute || e->classNo == kClassBranch)) {
      TakeOut(head, e);
      (e->classNo == kClassRoute ? routes : branches).Append(e);
    }
    e = next;
  }
  DebugLog("自動データ抜き取り終了\r\n");
  Index* routeHead = routes.head;
  if (version < kVersionTypeMasks) {
    for (Index* branch = branches.head; branch; branch = branch->next) {
      // Best effort: a junction that cannot be repaired stays as the older version drew it.
      (void)services->AdjustBoxCoilJunction(branch, &routeHead);
      (void)services->ResolveDuctJunction(branch, &routeHead, 6);
    }
  }
  DebugLog("芯ズレ補正終了\r\n");
  for (Index* route = routeHead; route; route = route->next) {
    EntityId routeId = 0;
    if (GetEntityId(route, &routeId) != 0) continue;
    const int32_t count = CountSubrecords(route, kKindBziidx);
    for (int32_t n = 1; n <= count; ++n) {
      EntityId partId = 0;
      if (GetSubrecord(route, kKindBziidx, n, &partId) != 0) continue;
      Index* part = IndexMapFind(partId);
      if (!part) continue;
      // The part, then the group members before and after it, each once
      // even when damaged links form a ring.
      std::set<Index*> seen{part};
      services->SetLinkIfNoJsize(static_cast<int64_t>(routeId), part);
      for (Index* m = GetGroupPrev(part); m && seen.insert(m).second; m = GetGroupPrev(m))
        services->SetLinkIfNoJsize(static_cast<int64_t>(routeId), m);
      for (Index* m = GetGroupNext(part); m && seen.insert(m).second; m = GetGroupNext(m))
        services->SetLinkIfNoJsize(static_cast<int64_t>(routeId), m);
    }
  }
  DebugLog("部材リンク情報登録終了\r\n");
  LinkEntityChain(head, branches.head);
  LinkEntityChain(head, routeHead);
}

// Step 12: architecture part heads lose their variant (replaced, so that
// the index and history see the change).
void ResetArchPartHeadVariants() {
  ChainBuilder copies;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (!IsLiveInVersion(e) || e->classNo != kClassArchPartHead) continue;
    Index* copy = CloneEntity(e);
    if (!copy) continue;
    copy->variant = 0;
    copies.Append(copy);
  }
  if (copies.head && AddEntityChain(copies.head) != 0) FreeEntityChain(copies.head);
}

const char* ArchCheckMessage(int32_t code) {
  switch (code) {
    case kArchCheckOldGrid:
    case kArchCheckOldReference:
    case kArchCheckOldLineMode:
      return Jp("Ver.03以前の自動建築が存在します。すべての建築系統を属性解除します");
    case kArchCheckNoLineMode:
    case kArchCheckNoLineLayer:
    case kArchCheckNoLineLevels:
      return Jp("データが不完全な自動建築が存在します。すべての建築系統を属性解除します");
    case kArchCheckBadStoreyHeight:
      return Jp("階高が不適切な自動建築が存在します。すべての建築系統を属性解除します");
    case kArchCheckBadLayer:
      return Jp("不適切なレイヤーに自動建築が存在します。すべての建築系統を属性解除します");
    case kArchCheckTooManySystems:
      return Jp("自動建築が５系統以上存在します。すべての建築系統を属性解除します");
    case kArchCheckMixedModes:
      return Jp("同一レイヤーにモードの違う複数の自動建築が存在します。すべての建築系統を属性解除します");
    case kArchCheckVersion4:
      return Jp("Ver.04の自動建築が存在します。すべての建築系統を属性解除します");
    default:
      return Jp("コンバートできない自動建築が存在します。すべての建築系統を属性解除します");
  }
}

int GetIniIntOr(const char* key, int fallback) {
  int value = fallback;
  GetIniInt(key, value);
  return value;
}

// "<prefix><n>" with n in two digits ("ArchTypePen01"), or as it is.
std::string Key2(const char* prefix, int n) {
  char key[48];
  std::snprintf(key, sizeof key, "%s%02d", prefix, n);
  return key;
}
std::string Key1(const char* prefix, int n) { return prefix + std::to_string(n); }

// Adds a chain to the store; a refused chain is freed. 0 or the status.
DbStatus AddOrFree(Index** chain) {
  if (!*chain) return 0;
  const DbStatus status = AddEntityChain(*chain);
  if (status != 0) FreeEntityChain(*chain);
  *chain = nullptr;
  return status;
}

void DeleteChain(Index** chain) {
  if (*chain) MarkEntitiesDeleted(*chain);
  *chain = nullptr;
}

void FreeChain(Index** chain) {
  if (*chain) FreeEntityChain(*chain);
  *chain = nullptr;
}

// The architecture and plumbing steps keep the nested chains of every copy
// they make. Those copies are made by the services of the folders above
// document/ (hundreds of store calls), so a step makes deep copies the
// default of the converted drawing's store for its run (DefaultChildCopy,
// store/store.h), the one use of that default, and puts kNone back there
// when it ends, on every return.
class DeepCopiesWhileConverting {
 public:
  DeepCopiesWhileConverting() : m_store(CurrentStore()) { SetDefaultChildCopy(ChildCopy::kDeep, m_store); }
  ~DeepCopiesWhileConverting() { SetDefaultChildCopy(ChildCopy::kNone, m_store); }
  DeepCopiesWhileConverting(const DeepCopiesWhileConverting&) = delete;
  DeepCopiesWhileConverting& operator=(const DeepCopiesWhileConverting&) = delete;

 private:
  StoreContext& m_store;
};

}  // namespace

// ---------------------------------------------------------------------------
// Free functions.

int SyncSteelSectionFlags(Index* chain) {
  Index* head = chain ? chain : CurrentStore().StoreHead;
  for (Index* e = head; e; e = e->next) {
    if (!IsLiveInVersion(e) || e->classNo != kClassSteel) continue;
    for (SubrecordNode* node = e->firstSubrecord; node; node = node->next) {
      if (node->kind != kKindSrectangle2 || !node->data) continue;
      auto* body = static_cast<SRectangle2*>(node->data);
      body->s[0].head.atr = body->atr;
      body->s[1].head.atr = body->atr;
    }
    void* data = nullptr;
    if (GetSubrecordData(e, kKindScircle2, 1, &data) == 0 && data) {
      auto* body = static_cast<SCircle2*>(data);
      body->s[0].head.atr = body->head.atr;
      body->s[1].head.atr = body->head.atr;
    }
  }
  return 1;
}

void ConvertPrimitiveLineType(int32_t kind, void* data) {
  if (!data) return;
  switch (kind) {
    case kKindStyle: {
      auto* style = static_cast<StyleRecord*>(data);
      if (style->style == kOldLineType) style->style = kNewLineType;
      break;
    }
    case kKindPpoint:
      ConvertFields(data, {4});
      break;
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindSarc:
    case kKindPellipse:
    case kKindPelliparc:
    case kKindSelliparc:
      ConvertFields(data, {4, 6});
      break;
    case kKindPtext:
      ConvertFields(data, {4, 6, 12});
      break;
    case kKindScircle:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSpolygon:
    case kKindSball:
    case kKindSellipse:
      ConvertFields(data, {4, 6, 8});
      break;
    case kKindSline2:
      ConvertFields(data, {4, 6, 8, offsetof(SLine2, s[0].sty), offsetof(SLine2, s[1].sty)});
      break;
    case kKindSpolyline: {
      ConvertFields(data, {4, 6, 8});
      auto* polyline = static_cast<SPolyline*>(data);
      if (polyline->p && polyline->cnt > 0) {
        for (int32_t i = 0; i < polyline->cnt; ++i) {
          if (polyline->p[i].sty == kOldLineType) polyline->p[i].sty = kNewLineType;
        }
      }
      break;
    }
    case kKindScircle2:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindScircle, data, offsetof(SCircle2, s[0]));
      ConvertAt(kKindScircle, data, offsetof(SCircle2, s[1]));
      break;
    case kKindSarc2:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSarc, data, offsetof(SArc2, s[0]));
      ConvertAt(kKindSarc, data, offsetof(SArc2, s[1]));
      break;
    case kKindSrectangle2:
    case kKindSrectangle8:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSrectangle, data, offsetof(SRectangle2, s[0]));
      ConvertAt(kKindSrectangle, data, offsetof(SRectangle2, s[1]));
      break;
    case kKindSfan2:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSfan, data, offsetof(SFan2, s[0]));
      ConvertAt(kKindSfan, data, offsetof(SFan2, s[1]));
      break;
    case kKindSpolygon2:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSpolygon, data, offsetof(SPolygon2, s[0]));
      ConvertAt(kKindSpolygon, data, offsetof(SPolygon2, s[1]));
      break;
    case kKindSrectcircle:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSrectangle, data, offsetof(SRectCircle, r));
      ConvertAt(kKindScircle, data, offsetof(SRectCircle, c));
      break;
    case kKindSellipse2:
      ConvertFields(data, {4, 6, 8});
      ConvertAt(kKindSellipse, data, offsetof(SEllipse2, s[0]));
      ConvertAt(kKindSellipse, data, offsetof(SEllipse2, s[1]));
      break;
    default:
      break;
  }
}

void ConvertEntityLineTypes(Index* entity) {
  if (!entity) return;
  // Child chains nest; a work list keeps a deep nesting off the call stack.
  std::vector<Index*> pending{entity};
  while (!pending.empty()) {
    Index* e = pending.back();
    pending.pop_back();
    for (SubrecordNode* node = e->firstSubrecord; node; node = node->next) {
      if (!node->data) continue;
      ConvertPrimitiveLineType(static_cast<int32_t>(node->kind), node->data);
      Index** slot = nullptr;
      if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) == 0 && slot) {
        for (Index* child = *slot; child; child = child->next) pending.push_back(child);
      }
    }
  }
}

DbStatus CloneEntitiesOfClass(int32_t classNo, Index** out) {
  if (!out) return 0;
  *out = nullptr;
  ChainBuilder copies;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (!IsLiveInVersion(e) || e->classNo != classNo) continue;
    Index* copy = CloneEntity(e);
    if (!copy) {
      FreeEntityChain(copies.head);
      return kStCopyEntityChainNoMemory;
    }
    copies.Append(copy);
  }
  *out = copies.head;
  return 0;
}

// ---------------------------------------------------------------------------
// Database members.

void DocumentFileState::InitConversion() { ConvertBar() = nullptr; }

bool StampDrawingVersion() {
  Index* system = FindEntityByClass(CurrentStore().StoreHead, 0, 0, kClassSystem);
  if (!system) {
    // Committed as added: the store makes new entities only in a store
    // that holds one already, and a new drawing holds none yet.
    system = AllocEntity();
    if (!system) return false;
    if (SetEntityMode(system, 0, 0) != kDbOk || SetEntityClass(system, kClassSystem) != kDbOk ||
        CommitEntity(system, kCommitAdd) != kDbOk) {
      FreeEntity(system);
      return false;
    }
  }
  const int32_t stamp = static_cast<int32_t>(GetAppVersionEX());
  const int32_t flag = 1;
  return SetSubrecords(system, kKindVersion, {&stamp, &flag}) == kDbOk;
}

int DocumentFileState::CheckDrawingVersion() {
  Index** head = &CurrentStore().StoreHead;
  uint32_t version = 0;
  int32_t flag = 0;
  Index* system = FindEntityByClass(*head, 0, 0, kClassSystem);
  if (system) {
    version = static_cast<uint32_t>(FirstValue(system, kKindVersion));
    flag = SecondValue(system, kKindVersion);
  } else {
    if (NewEntity(&system) != 0 || !system) return 0;
    if (SetEntityClass(system, kClassSystem) != 0 || AssignEntityNumbers(system) != 0) {
      FreeEntity(system);
      return 0;
    }
    LinkEntityChain(head, system);
  }
  RenumberUnnumbered();

  int result = 1;
  const uint32_t running = GetAppVersionEX();
  if (flag > 1) {
    Status() = kDrawingStatusUnknownVersion;
    char text[64];
    std::snprintf(text, sizeof text, "Version%u.%u.%u.%u", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
    MBErrorO(Jp("図面のコンバート"),
             (std::string(text) + Jp("で保存された図面は現在のバージョンでは開けません。")).c_str());
    return 0;
  }
  if ((version & kVersionMajorMinorMask) > (running & kVersionMajorMinorMask)) {
    char number[32];
    std::snprintf(number, sizeof number, "%u.%u", version >> 24, (version >> 16) & 0xFF);
    const std::string text = std::string(Jp("この図面は、上位のバージョンで作図されています。")) + Jp("（ Version") +
                             number + Jp(" ）") + "\n\n" +
                             Jp("図面は開けますが、一部のコマンドで正常に処理されない\n") + Jp("可能性があります。\n");
    MBWarningO(Jp("開く"), text.c_str());
  } else if (version < running) {
    // A refused drawing needs none of the smaller steps either.
    if (version == kVersionNoStamp && (result = ConvertOldDrawing()) == 0) return 0;
    if (version <= kVersionEarlyStamps) {
      if (flag == 0 && (version == 600 || version == 1536))
        MBInformationO(Jp("図面のコンバート"), Jp("この図面は、Ver6.00テスト版の図面です。"));
      SyncSteelSectionFlags(nullptr);
    }
    if (version < kVersionTypeMasks) {
      CopyTypeMasks();
      m_db.Views().FreeViewRecords();
      m_db.Views().BuildViewRecords();
    }
    if (version < kVersionAutoData) RepairAutomaticData(version);
    if (version < kVersionSectionMarks)
      GetOlderDrawingServices()->ConvertKind80Numbers(m_db.Context().ViewListHead, *head);
    if (version < kVersionTypeMasks) ResetArchPartHeadVariants();
  }
  if (result == 0) return 0;
  // The conversion may have replaced the system entity: stamp the live one.
  Index* live = FindEntityByClass(*head, 0, 0, kClassSystem);
  if (live) WriteStamp(live, running);
  return result;
}

int DocumentFileState::ConvertOldDrawing() {
  ConvertDialogs* dialogs = GetConvertDialogs();
  const bool mainEnabled = dialogs->IsMainWindowEnabled();
  const int ignore = GetIniIntOr("Ignore_Convert", 0);
  if (ignore == 0) {
    int checked = ignore;
    int layerOption = GetIniIntOr("ConvertAPLay", 1);
    if (!dialogs->RunConvertDialog(&checked, &layerOption)) {
      dialogs->EnableMainWindow(mainEnabled);
      Status() = kDrawingStatusCancelled;
      return 0;
    }
    SetIniInt("Ignore_Convert", checked);
    SetIniInt("ConvertAPLay", layerOption);
  }
  dialogs->EnableMainWindow(mainEnabled);
  DbConvertBar* bar = dialogs->CreateConvertBar();
  if (!bar) {
    Status() = kDrawingStatusConvertError;
    return 0;
  }
  bar->SetMaxima(kBarMax, kBarMax, kBarMax);
  ConvertBar() = bar;
  SBarSetMBar(1);

  int result = 0;
  if (ConvertDrawingBasics()) {
    bar->SetPosition(0, kBarMax);
    bar->SetCheck(0);
    if (ConvertAutoArchitecture()) {
      bar->SetPosition(1, kBarMax);
      bar->SetCheck(1);
      if (ConvertPlumbingHvac()) {
        bar->SetPosition(2, kBarMax);
        bar->SetCheck(2);
        StoreViewLayerMasks();
        result = 1;
      }
    }
  }
  if (!result) Status() = kDrawingStatusConvertError;

  dialogs->DestroyConvertBar(bar);
  ConvertBar() = nullptr;
  dialogs->EnableMainWindow(mainEnabled);
  SBarSetMBar(0);
  return result;
}

int DocumentFileState::ConvertDrawingBasics() {
  Index* head = CurrentStore().StoreHead;
  for (ViewRecord* view = m_db.Context().ViewListHead; view; view = view->next) {
    std::memset(view->entityMask, 0, sizeof view->entityMask);
    Index* frame = FindEntityInChain(head, view->key);
    // The view keeps its masks in memory; only a lack of memory fails the write.
    if (frame) (void)SetSubrecords(frame, kKindEntitymask, {view->entityMask});
  }

  size_t count = 0;
  for (Index* e = head; e; e = e->next) ++count;
  size_t i = 0;
  int lastPosition = -1;
  for (Index* e = head; e; e = e->next) {
    switch (e->classNo) {
      case kClassMark: {
        void* data = nullptr;
        if (GetSubrecordData(e, kKindPtext, 1, &data) == 0 && data) {
          const char* text = static_cast<PText*>(data)->text;
          // Only a lack of memory fails the write: the mark then has no name.
          (void)SetSubrecords(e, kKindName, {text ? text : ""});
        }
        DeleteSubrecordsOfKind(e, kKindPtext);
        DeleteSubrecordsOfKind(e, kKindSpolyline);
        break;
      }
      case kClassViewFrame: {
        SetEntityLayer(e, kFrameLayer);
        void* data = nullptr;
        if (GetSubrecordData(e, kKindPtext, 1, &data) == 0 && data) {
          auto* text = static_cast<PText*>(data);
          text->col = text->col == kOldViewFrameColour ? kViewFrameTextColour : kViewFrameOtherColour;
        }
        for (int32_t n = 1; n <= 4; ++n) {
          if (GetSubrecordData(e, kKindPline, n, &data) != 0 || !data) break;
          auto* line = static_cast<PLine*>(data);
          line->col = line->col == kOldViewFrameColour ? kViewFrameTextColour : kViewFrameOtherColour;
          line->sty = kViewFrameLineStyle;
        }
        break;
      }
      case kClassClipFrame: {
        SetEntityLayer(e, kFrameLayer);
        void* data = nullptr;
        if (GetSubrecordData(e, kKindPclip, 1, &data) == 0 && data) {
          auto* clip = static_cast<PClip*>(data);
          clip->col = kClipFrameColour;
          clip->sty = kClipFrameStyle;
        }
        break;
      }
      default:
        ConvertEntityLineTypes(e);
        break;
    }
    ++i;
    const int position = static_cast<int>(static_cast<uint64_t>(kBarMax) * i / count);
    if (ConvertBar() && position != lastPosition) ConvertBar()->SetPosition(0, position);
    lastPosition = position;
  }
  return 1;
}

int DocumentFileState::ConvertAutoArchitecture() {
  OlderDrawingServices* services = GetOlderDrawingServices();
  const DeepCopiesWhileConverting deepCopies;
  const int hidden = GetIniIntOr("ArchHiddenColor", 10);
  const int hidden2 = GetIniIntOr("AcpltHiddenColor", 3);
  const int finalHidden = GetIniIntOr("AcpltHiddenColor", 3);
  auto bar = [this](int position) {
    if (ConvertBar()) ConvertBar()->SetPosition(1, position);
  };

  bar(50);
  int32_t kinds[kArchCheckSlots] = {};
  int32_t counts[kArchCheckSlots] = {};
  const int32_t code = services->CheckAutoArchitecture(kinds, counts);
  bar(100);
  if (code != kArchCheckConvert && code != kArchCheckNothing) {
    FailMsg(ArchCheckMessage(code), 20, 0);
    services->ReleaseArchAttributes();
  } else if (code == kArchCheckConvert) {
    uint16_t styles[kArchStyleCount] = {};
    for (int n = 1; n <= kArchStyleCount; ++n) {
      const int pen = GetIniIntOr(Key2("ArchTypePen", n).c_str(), 2);
      const int line = GetIniIntOr(Key2("ArchTypeLin", n).c_str(), 1);
      styles[n - 1] = static_cast<uint16_t>(pen * 256 + line);
    }
    int m = 0;
    for (int k = 0; k < kArchSourceSlots; ++k) {
      if (counts[k] > 0) ++m;
    }
    const int share = m > 0 ? 800 / m : 0;
    int32_t system = 0;
    int done = 0;
    for (int k = 0; k < kArchSourceSlots; ++k) {
      const int32_t systems = counts[k];
      if (systems <= 0) continue;
      const int32_t source = kArchSourceLayer + k;
      int32_t layer = kArchFirstLayer + kArchLayersPerSystem * system;
      const int32_t first = layer;
      for (int32_t j = 0; j < systems; ++j) {
        bar(100 + share * done + share / systems * j);
        const int32_t converted = services->ConvertArchSystem(kinds[k], source, layer, hidden, hidden2, styles);
        if (converted == 0) break;
        SetupArchSystemLayers(converted, system);
        for (int32_t i = 0; i < kArchLayersPerSystem; ++i) CopyViewLayerMaskByte(source, layer + i);
        if (kinds[k] == kArchKindWithExtras) {
          CopyViewLayerMaskByte(27 + k, layer + 19);
          CopyViewLayerMaskByte(27 + k, layer + 21);
          CopyViewLayerMaskByte(29 + k, layer + 20);
          CopyViewLayerMaskByte(29 + k, layer + 22);
          CopyViewLayerMaskByte(30 + k, layer + 29);
          CopyViewLayerMaskByte(31 + k, layer + 24);
          CopyViewLayerMaskByte(32 + k, layer + 25);
          CopyViewLayerMaskByte(33 + k, layer + 34);
        }
        ++system;
        layer += kArchLayersPerSystem;
        if (layer >= kArchLayerEnd) break;
      }
      services->ConvertArchSystemLayers(kinds[k], source, first);
      if (system >= kArchMaxSystems) break;
      ++done;
      bar(100 + share * done);
    }
  }
  bar(900);
  services->FinishArchConversion(finalHidden);
  return 1;
}

void DocumentFileState::SetupArchSystemLayers(int32_t kind, int32_t system) {
  const int32_t base = kArchFirstLayer + kArchLayersPerSystem * system;
  const uint32_t code = static_cast<uint32_t>(kArchFirstCode + system);
  m_db.Tables().SetCodeName(code, (std::string(Jp("系統")) + std::to_string(system + 1)).c_str());

  const bool isAcplt = kind == 2 || kind == 18 || kind == 274;
  if (kind == 1 || isAcplt) {
    const int colorFlag = GetIniIntOr("ArchLayerColorFlag", 0);
    const int rootColor = GetIniIntOr(Key1("ArchRootColor", system + 1).c_str(), 1);
    const int acpltColor = GetIniIntOr("AcpltColor", 2);
    for (int n = 1; n <= kArchLayersPerSystem; ++n) {
      const int layer = base + n - 1;
      std::string name;
      GetIniString(Key2("ArchTypeName", n).c_str(), name);
      int color = acpltColor;
      if (kind == 1) color = colorFlag ? GetIniIntOr(Key2("ArchTypeColor", n).c_str(), 1) : rootColor;
      m_db.SetLayerValue(layer, code);
      if (!name.empty()) {
        m_db.SetLayerName(layer, name.c_str());
        m_db.Tables().SetLayerColor(layer, color);
      }
    }
  }
  for (int n = 1; n <= kArchLayersPerSystem; ++n) {
    const int layer = base + n - 1;
    const int fallbackPen = n <= 2 ? 3 : 2;
    const int fallbackLine = n <= 2 ? 3 : 1;
    m_db.Tables().SetLayerPenWidth(layer, GetIniIntOr(Key2("ArchTypePen", n).c_str(), fallbackPen));
    m_db.Tables().SetLayerPattern(layer, GetIniIntOr(Key2("ArchTypeLin", n).c_str(), fallbackLine));
  }
  m_db.Tables().CopyLayerTablesToGlobals();
}

void DocumentFileState::CopyViewLayerMaskByte(int32_t sourceLayer, int32_t targetLayer) {
  if (sourceLayer < 0 || sourceLayer >= kViewLayerMaskSize || targetLayer < 0 || targetLayer >= kViewLayerMaskSize)
    return;
  for (ViewRecord* view = m_db.Context().ViewListHead; view; view = view->next)
    view->layerMask[targetLayer] = view->layerMask[sourceLayer];
}

void DocumentFileState::StoreViewLayerMasks() {
  Index* head = CurrentStore().StoreHead;
  for (ViewRecord* view = m_db.Context().ViewListHead; view; view = view->next) {
    Index* frame = FindEntityInChain(head, view->key);
    // The view keeps its masks in memory; only a lack of memory fails the write.
    if (frame) (void)SetSubrecords(frame, kKindLayermask, {view->layerMask});
  }
}

int DocumentFileState::ConvertPlumbingHvac() {
  OlderDrawingServices* services = GetOlderDrawingServices();
  const int option = GetIniIntOr("ConvertAPLay", 1);
  const DeepCopiesWhileConverting deepCopies;
  auto step = [this](int position, const char* utf8Line) {
    if (ConvertBar()) ConvertBar()->SetPosition(2, position);
    if (IsAppTypeDebug()) {
      MBarAddText("%s", Jp(utf8Line));
      MBarSetTime(1);
    }
  };
  step(100, "空衛コンバート開始\r\n");

  // Sprinkler heads.
  Index* newHeads = nullptr;
  Index* oldHeads = nullptr;
  // What it converted is in the two chains, which are taken either way.
  (void)services->CollectKind78Groups(&newHeads, &oldHeads);
  DbStatus a = AddOrFree(&newHeads);
  DeleteChain(&oldHeads);
  step(200, "スプリンクラーヘッド変換\r\n");

  // Work copies of the routes, branches and old branches.
  Index* routes = nullptr;
  Index* branches = nullptr;
  Index* oldBranches = nullptr;
  if (a == 0) a = CloneEntitiesOfClass(kClassRoute, &routes);
  if (a == 0) a = CloneEntitiesOfClass(kClassBranch, &branches);
  if (a == 0) a = CloneEntitiesOfClass(kClassOldBranch, &oldBranches);
  step(300, "管路・分岐のオープン\r\n");

  // The data of version 3 and before.
  if (a == 0) {
    Index* failedRoutes = nullptr;
    Index* failedNodes = nullptr;
    if (services->ConvertOldRouteNetwork(&routes, &branches, &oldBranches, &failedRoutes, &failedNodes) != 0) {
      FailMsg(Jp("Ver.03からデータを変換できません。Ver.03の配管・ダクト系統を属性解除します"), 20, 0);
      DeleteChain(&oldBranches);
      DeleteChain(&failedNodes);
      // Best effort: a route that cannot be reduced is kept as it is.
      if (failedRoutes) (void)services->ReduceChainToLines(failedRoutes);
      a = AddOrFree(&failedRoutes);
    } else {
      // Nothing failed: nothing should have been handed out.
      FreeChain(&failedRoutes);
      FreeChain(&failedNodes);
    }
  }
  step(400, "Ver.03変換\r\n");

  if (a == 0) a = services->ApplyUsageChange(routes);
  if (a == 0) a = services->ApplyUsageChange(branches);
  if (a == 0) {
    for (Index* route = routes; route; route = route->next) {
      // Best effort: a route without an airflow is still converted.
      if (CountSubrecords(route, kKindDfuuryou) <= 0) (void)services->CalcDuctAirflow(route);
    }
  }
  step(500, "用途番号変換\r\n");

  // Systems: each route still in the pool seeds one.
  YoutoTable usages;
  usages.Initialize(0);
  Index* work = nullptr;
  Index* goodRoutes = nullptr;
  Index* goodBranches = nullptr;
  Index* badRoutes = nullptr;
  int bad = 0;
  if (a == 0) a = NewEntity(&work);
  if (a == 0) {
    while (routes) {
      Index* seed = routes;
      TakeOut(&routes, seed);
      Index* systemRoutes = seed;
      Index* systemBranches = nullptr;
      DbStatus s = services->CollectSystemNetwork(&systemRoutes, &systemBranches, &routes, &branches);
      if (s == 0) {
        // The seed's other end: the walk starts again from the front.
        if (systemRoutes != seed) {
          TakeOut(&systemRoutes, seed);
          LinkEntityChain(&systemRoutes, seed);
        }
        s = services->CollectSystemNetwork(&systemRoutes, &systemBranches, &routes, &branches);
      }
      if (s == 0) s = services->AssignSystemNo(systemRoutes, systemBranches);
      if (s == 0) s = services->SetLayerSystemNumbers(work, systemRoutes, systemBranches);
      if (s == 0) {
        LinkEntityChain(&goodRoutes, systemRoutes);
        LinkEntityChain(&goodBranches, systemBranches);
        continue;
      }
      ++bad;
      LinkEntityChain(&oldBranches, systemBranches);
      if (systemRoutes) {
        // Best effort, as for the failed routes above; the system is counted as bad.
        (void)services->ReduceChainToLines(systemRoutes);
        int32_t layer = 0;
        GetEntityLayer(systemRoutes, &layer);
        (void)services->AddUniqueInt166(work, layer & 0xFFFF);  // best effort: the layer goes unlisted in the report
      }
      LinkEntityChain(&badRoutes, systemRoutes);
    }
  }
  step(600, "系統検索\r\n");

  if (a == 0) {
    int32_t overflow = 0;
    if (option == 0) {
      a = services->SetSystemByLayer1(work, &usages, kFirstSystemLayer, &overflow);
    } else if (option == 1) {
      a = services->SetSystemByLayer2(work, &usages, kFirstSystemLayer);
    } else {
      a = services->SetSystemByLayer3(work, &usages, kFirstSystemLayer, &overflow);
    }
    if (a == 0) a = services->MergeLayerSystems(work, goodRoutes, goodBranches, &badRoutes);
  }
  step(700, "レイヤー番号変更\r\n");

  if (a == 0) {
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
      if (!IsLiveInVersion(e) || e->classNo != kClassPartHead) continue;
      ZflagRecord flags{};
      if (GetSubrecord(e, kKindZflag, 1, &flags) != 0) continue;
      if (flags.dat[zflag_field::kUsage] == 0) continue;
      services->FoldUsageCode(&flags.dat[zflag_field::kUsage]);
      (void)ReplaceSubrecord(e, kKindZflag, 1, &flags);  // just read: only a lack of memory fails it
    }
  }
  step(800, "部材ヘッド変換\r\n");

  if (a == 0) {
    const int32_t entries = CountSubrecords(work, kKindZflag);
    for (int32_t n = 1; n <= entries; ++n) {
      ZflagRecord entry{};
      if (GetSubrecord(work, kKindZflag, n, &entry) != 0) continue;
      const int32_t systemNo = entry.dat[1];
      const int32_t newLayer = entry.dat[2];
      const int32_t sourceLayer = entry.dat[4];
      const int32_t usage = entry.dat[6];
      std::string name;
      std::string text;
      if (usages.GetName(usage, &name)) {
        text = systemNo != 0 ? name + std::to_string(systemNo) : name;
      } else {
        text = std::string(Jp("用途なし")) + std::to_string(usage);
      }
      m_db.SetLayerName(newLayer, text.c_str());
      m_db.Tables().SetLayerColor(newLayer, m_db.Tables().GetLayerColor(sourceLayer));
      m_db.SetGroupLayer(newLayer, static_cast<uint32_t>(usage), nullptr);
      if (option != 0) CopyViewLayerMaskByte(sourceLayer, newLayer);
    }
    m_db.Tables().CopyLayerTablesToGlobals();
  }
  step(850, "レイヤー設定\r\n");

  if (a == 0) {
    for (Index* route = goodRoutes; route; route = route->next) {
      JktypeRecord type{};
      ZflagRecord flags{};
      const int32_t material = GetSubrecord(route, kKindJktype, 1, &type) == 0 ? type.dat[jktype_field::kMaterial] : -1;
      const int32_t usage = GetSubrecord(route, kKindZflag, 1, &flags) == 0 ? flags.dat[zflag_field::kUsage] : -1;
      route->variant = services->GetConveyanceKind(material, usage);
    }
    for (Index* branch = goodBranches; branch; branch = branch->next) {
      if (services->IsSelectJoint(branch)) branch->variant = 6;
      branch->variant = services->GetNodeVariantByRoutes(branch, goodRoutes);
    }
  }
  step(900, "サブタイプ設定\r\n");

  if (a != 0) {
    FreeChain(&goodRoutes);
    FreeChain(&goodBranches);
    FreeChain(&badRoutes);
    FreeChain(&routes);
    FreeChain(&branches);
    FreeChain(&oldBranches);
  } else {
    a = AddOrFree(&goodRoutes);
    const DbStatus b = AddOrFree(&goodBranches);
    const DbStatus c = AddOrFree(&badRoutes);
    if (a == 0) a = b != 0 ? b : c;
    DeleteChain(&oldBranches);
    DeleteChain(&routes);
    DeleteChain(&branches);
    if (bad > 0) {
      FailMsg(Jp("不適切な配管又はダクトの系統があったので属性解除し、下記のレイヤーに移動しました"), 20, 0);
      const int32_t layers = CountSubrecords(work, kKindInt);
      for (int32_t n = 1; n <= layers; ++n) {
        int32_t layer = 0;
        if (GetSubrecord(work, kKindInt, n, &layer) != 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%s%d", Jp("汎用 レイヤー番号"), layer);
        FailMsg(text, 20, 0);
      }
    }
  }

  // Freeing our work entity cannot fail.
  if (work) (void)CommitEntity(work, kCommitFree);
  if (ConvertBar()) ConvertBar()->SetPosition(2, kBarMax);
  if (IsAppTypeDebug()) {
    MBarAddText("%s", Jp("登録\r\n"));
    MBarAddText("%s", Jp("終了\r\n"));
  }
  return a == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::CheckDrawingVersion() { return File().CheckDrawingVersion(); }
