// The drawing's tables in entities of its store: load after a drawing was
// read, save in place before it is written, commit through the history at
// the end of a command, plus naming unnamed layers and the origin axes.
#include "document/table_entities.h"

#include <cstring>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/drawing_context.h"
#include "document/drawing_tables.h"
#include "document/entity_links.h"
#include "document/screen_tables.h"
#include "document/shading.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

void LinkAtStoreHead(Index* entity) {
  Index* const undone = CurrentStore().StoreHead ? CurrentStore().StoreHead->prev : nullptr;
  LinkEntityChain(&CurrentStore().StoreHead, entity);
  if (undone) {
    entity->prev = undone;
    undone->next = entity;
  }
}

namespace {

constexpr int kScreenCount = ScreenData63::kCount;
// Layer names first, then the second names of the group layers.
constexpr int kLayerNameCount = kLayerTableSize + kGroupLayerCount;

// The English texts that replace what a drawing stores for the shading
// annotation layer and the annotation layer group.
constexpr int kShadingAnnotationLayer = 102;
constexpr int kAnnotationGroupString = 7;

constexpr int kMaskKinds[] = {kKindEntitymask, kKindLayermask, kKindModelmask, kKindDrawmask};
constexpr int kLayerKinds[] = {kKindLayeratr, kKindName, kKindString, kKindFlag};
constexpr int kScreenKinds[] = {kKindName, kKindFlag, kKindString, kKindNumber, kKindDloc, kKindInt, kKindMat4};
constexpr int kMeasureKinds[] = {kKindMeasuresize};

// The first visible entity of a table class (mode 0, mode number 0).
Index* FindTableEntity(int32_t classNo) { return FindEntityByClass(CurrentStore().StoreHead, 0, 0, classNo); }

// The subrecords of one kind in list order.
std::vector<const SubrecordNode*> NodesOfKind(const Index* entity, int32_t kind) {
  std::vector<const SubrecordNode*> nodes;
  if (!entity) return nodes;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (static_cast<int32_t>(node->kind) == kind) nodes.push_back(node);
  }
  return nodes;
}

const char* NodeText(const SubrecordNode* node) { return static_cast<const char*>(node->data); }

// The n-th (from 1) node of a list, or null.
const SubrecordNode* NthNode(const std::vector<const SubrecordNode*>& nodes, size_t n) {
  return n >= 1 && n <= nodes.size() ? nodes[n - 1] : nullptr;
}

// Copies a fixed-size block out of a node; false for a missing node.
template <typename T>
bool ReadBlock(const SubrecordNode* node, T* out) {
  if (!node) return false;
  return CopySubrecordOut(node, static_cast<int32_t>(sizeof(T)), out) == kDbOk;
}

// The table entity that a save writes in place; made when the drawing has
// none (numbered, at the head of the chain, in the entity index). Null when
// it cannot be made.
Index* TableEntityForSave(int32_t classNo) {
  if (Index* found = FindTableEntity(classNo)) return found;
  Index* entity = nullptr;
  if (NewEntity(&entity) != kDbOk) return nullptr;
  if (SetEntityClass(entity, classNo) != kDbOk || AssignEntityNumbers(entity) != kDbOk) {
    FreeEntity(entity);
    return nullptr;
  }
  LinkAtStoreHead(entity);
  IndexMapAdd(entity);
  return entity;
}

// The entity that a commit changes: a clone of the stored table entity (the
// stored version stays in the history), or a new one. Owned by the caller.
Index* TableEntityForCommit(int32_t classNo) {
  Index* entity = nullptr;
  if (const Index* stored = FindTableEntity(classNo)) {
    if (CopyEntityByNumber(EntityIdOf(*stored), &entity) != kDbOk) return nullptr;
    return entity;
  }
  if (NewEntity(&entity) != kDbOk) return nullptr;
  if (SetEntityClass(entity, classNo) != kDbOk) {
    FreeEntity(entity);
    return nullptr;
  }
  return entity;
}

// Replaces the kinds of a table in `target` by the subrecords written into a
// scratch entity. The new subrecords are all made before anything of the
// target is touched, so a failure leaves the target as it was.
template <typename Writer, size_t N>
bool RewriteTable(Index* target, const int (&kinds)[N], Writer write) {
  Index* scratch = AllocEntity();
  if (!scratch) return false;
  if (!write(scratch)) {
    FreeEntity(scratch);
    return false;
  }
  for (const int kind : kinds) DeleteSubrecordsOfKind(target, kind);
  if (scratch->firstSubrecord) {
    if (target->lastSubrecord)
      target->lastSubrecord->next = scratch->firstSubrecord;
    else
      target->firstSubrecord = scratch->firstSubrecord;
    target->lastSubrecord = scratch->lastSubrecord;
    scratch->firstSubrecord = nullptr;
    scratch->lastSubrecord = nullptr;
  }
  FreeEntity(scratch);
  return true;
}

// Save in place: 1 when the table was written.
template <typename Writer, size_t N>
int SaveTable(int32_t classNo, const int (&kinds)[N], Writer write) {
  Index* entity = TableEntityForSave(classNo);
  return entity && RewriteTable(entity, kinds, write) ? 1 : 0;
}

// Commit through the history: 1 when the new version was committed.
template <typename Writer, size_t N>
int CommitTable(int32_t classNo, const int (&kinds)[N], Writer write) {
  Index* entity = TableEntityForCommit(classNo);
  if (!entity) return 0;
  if (!RewriteTable(entity, kinds, write) || CommitEntity(entity, kCommitAdd) != kDbOk) {
    FreeEntity(entity);
    return 0;
  }
  return 1;
}

bool AddTexts(Index* entity, int32_t kind, const std::vector<const char*>& texts) {
  const std::vector<const void*> sources(texts.begin(), texts.end());
  return sources.empty() || AddSubrecords(entity, kind, sources.data(), sources.size()) == kDbOk;
}

// Keeps a field of the style word when it lies in its range, else 1.
uint32_t NormaliseLayerStyle(uint32_t word) {
  uint32_t color = word >> 16;
  uint32_t width = (word >> 8) & 0xFF;
  uint32_t pattern = word & 0xFF;
  if (color < 1 || color > 256) color = 1;
  if (width < 1 || width > 16) width = 1;
  if (pattern < 1 || pattern > 32) pattern = 1;
  return color << 16 | width << 8 | pattern;
}

// While the drawing is the current one, the current drawing context's copy
// of the measure settings follows its tables (document/drawing_context.h).
void CopyMeasureToCurrentContext(const Database& db, const MeasureSizeRecord& measure) {
  if (GetCurrentDatabase() == &db) std::memcpy(&CurrentDrawingContext().MeasureSizeBlock, &measure, sizeof measure);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

const char* UnsetLayerGroupName() { return Jp("未設定"); }

void SetDefaultMeasureSize(MeasureSizeRecord* block) {
  if (!block) return;
  static constexpr double kDefaults[] = {0.4, 3.0, 0.8, 3.0, 45.0, 3.0, 0.8, 4.5, 1.2, 2.0, 2.0, 1.0, 3.0, 3.0};
  unsigned char* bytes = reinterpret_cast<unsigned char*>(block);
  std::memcpy(bytes, kDefaults, sizeof kDefaults);
  // Bytes 112..148: the last four text sizes, the flag word and the first
  // byte of the face name (an empty name); the rest of the name is kept.
  std::memset(bytes + sizeof kDefaults, 0, 149 - sizeof kDefaults);
}

void LayoutToMatrix(const LayoutData& layout, Mat4Record* matrix) {
  double* d = &matrix->m[0][0];
  const double values[16] = {layout.left,
                             layout.top,
                             layout.right,
                             layout.bottom,
                             static_cast<double>(layout.maximized),
                             static_cast<double>(layout.screen),
                             0.0,
                             0.0,
                             layout.zoom.scaleX,
                             layout.zoom.scaleY,
                             layout.zoom.originX,
                             layout.zoom.originY,
                             static_cast<double>(layout.zoom.scrollX),
                             static_cast<double>(layout.zoom.scrollY),
                             0.0,
                             0.0};
  std::memcpy(d, values, sizeof values);
}

namespace {

// Ints come back truncated toward zero; a value beyond the int range (a
// damaged drawing) is cut to the range instead of overflowing.
int32_t DoubleToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

}  // namespace

void LayoutFromMatrix(const Mat4Record& matrix, LayoutData* layout) {
  const double* d = &matrix.m[0][0];
  layout->left = d[0];
  layout->top = d[1];
  layout->right = d[2];
  layout->bottom = d[3];
  layout->maximized = DoubleToInt(d[4]);
  layout->screen = DoubleToInt(d[5]);
  layout->zoom.scaleX = d[8];
  layout->zoom.scaleY = d[9];
  layout->zoom.originX = d[10];
  layout->zoom.originY = d[11];
  layout->zoom.scrollX = DoubleToInt(d[12]);
  layout->zoom.scrollY = DoubleToInt(d[13]);
}

// ---------------------------------------------------------------------------
// The whole round.

void DrawingTables::LoadDrawingTables() {
  LoadMasks();
  LoadLayerTables();
  LoadMeasureSize();
  LoadScreens();
  NameUnnamedLayers(nullptr);
  // The normalised tables go back in place, so every table entity exists.
  // A table that cannot be written here is written again when the drawing
  // is saved, and that save fails if it still cannot be.
  (void)SaveMasks();
  (void)SaveLayerTables();
  (void)SaveMeasureSize();
  (void)SaveScreens();
  DetectAxes();
  m_db.Links().LoadEntityLinks();
}

bool DrawingTables::SaveDrawingTables() {
  // Every table is tried even after one failed, so that as much as can be
  // is in place; the drawing must not be written when any failed.
  bool saved = SaveMasks() != 0;
  saved = SaveLayerTables() != 0 && saved;
  saved = SaveMeasureSize() != 0 && saved;
  saved = SaveScreens() != 0 && saved;
  // Before the highest numbers: a new link table entity takes a number.
  saved = m_db.Links().SaveEntityLinks() != 0 && saved;
  saved = SaveMaxNumbers() != 0 && saved;
  return saved;
}

// ---------------------------------------------------------------------------
// Layer tables.

void DrawingTables::LoadLayerTables() {
  const Index* entity = FindTableEntity(kClassLayerDef);

  // Styles: a field outside its range reads 1, so a drawing without layer
  // tables gets colour 1, pattern 1 and pen width 1 on every layer.
  const std::vector<const SubrecordNode*> attrs = NodesOfKind(entity, kKindLayeratr);
  LayerAttrRecord block{};
  ReadBlock(NthNode(attrs, 1), &block);
  for (int i = 0; i < kLayerTableSize; ++i) m_db.Store().LayerDefaultStyle[i] = NormaliseLayerStyle(block.attr[i]);

  std::memset(&block, 0, sizeof block);
  ReadBlock(NthNode(attrs, 2), &block);
  std::memcpy(LayerValues(), block.attr, sizeof LayerValues());

  // Names until the first missing one; the rest are empty.
  const std::vector<const SubrecordNode*> names = NodesOfKind(entity, kKindName);
  for (size_t i = 0; i < static_cast<size_t>(kLayerTableSize); ++i)
    LayerNames()[i] = i < names.size() ? NodeText(names[i]) : "";
  if (IsEngMode()) LayerNames()[kShadingAnnotationLayer] = "Shading Annotation";
  for (size_t j = 0; j < static_cast<size_t>(kGroupLayerCount); ++j) {
    const size_t n = static_cast<size_t>(kLayerTableSize) + j;
    GroupLayerNames()[j] = n < names.size() ? NodeText(names[n]) : "";
  }

  const std::vector<const SubrecordNode*> strings = NodesOfKind(entity, kKindString);
  for (int j = 1; j <= kLayerDefCodeCount; ++j) {
    const SubrecordNode* node = NthNode(strings, static_cast<size_t>(j));
    SetCodeName(kFirstLayerDefCode - 1 + static_cast<uint32_t>(j), node ? NodeText(node) : "");
  }

  std::memset(&block, 0, sizeof block);
  ReadBlock(NthNode(attrs, 3), &block);
  std::memcpy(LayerGroupIndex(), block.attr, sizeof LayerGroupIndex());

  // Layer groups: the strings behind the five code names, each with its
  // value from the flags.
  GroupNames().clear();
  GroupFlags().clear();
  for (size_t n = kLayerDefCodeCount + 1; n <= strings.size(); ++n) {
    if (IsEngMode() && n == kAnnotationGroupString)
      GroupNames().emplace_back("Annotation Layer Group");
    else
      GroupNames().emplace_back(NodeText(strings[n - 1]));
  }
  const std::vector<const SubrecordNode*> flags = NodesOfKind(entity, kKindFlag);
  for (size_t k = 1; k <= GroupNames().size(); ++k) {
    uint32_t value = 0;
    ReadBlock(NthNode(flags, k), &value);
    GroupFlags().push_back(value);
  }
  if (GroupNames().empty()) {
    GroupNames().emplace_back(UnsetLayerGroupName());
    GroupFlags().push_back(0);
  }
  LayersChanged() = 0;
}

namespace {

// The layer tables as the subrecords of the layer-definition entity.
bool WriteLayerTables(const Database& db, Index* entity) {
  if (AddSubrecords(entity, kKindLayeratr,
                    {db.Store().LayerDefaultStyle, db.Tables().LayerValues(), db.Tables().LayerGroupIndex()}) != kDbOk)
    return false;
  std::vector<const char*> texts;
  texts.reserve(kLayerNameCount);
  for (const std::string& name : db.Tables().LayerNames()) texts.push_back(name.c_str());
  for (const std::string& name : db.Tables().GroupLayerNames()) texts.push_back(name.c_str());
  if (!AddTexts(entity, kKindName, texts)) return false;

  texts.clear();
  for (int j = 0; j < kLayerDefCodeCount; ++j) {
    const char* name = db.Tables().LookupNameByCode(kFirstLayerDefCode + static_cast<uint32_t>(j));
    texts.push_back(name ? name : "");
  }
  if (!AddTexts(entity, kKindString, texts)) return false;

  for (size_t k = 0; k < db.Tables().GroupNames().size(); ++k) {
    const uint32_t value = k < db.Tables().GroupFlags().size() ? db.Tables().GroupFlags()[k] : 0;
    if (AddSubrecords(entity, kKindString, {db.Tables().GroupNames()[k].c_str()}) != kDbOk) return false;
    if (AddSubrecords(entity, kKindFlag, {&value}) != kDbOk) return false;
  }
  return true;
}

}  // namespace

int DrawingTables::SaveLayerTables() {
  if (!SaveTable(kClassLayerDef, kLayerKinds, [this](Index* e) { return WriteLayerTables(m_db, e); })) return 0;
  LayersChanged() = 0;
  return 1;
}

int DrawingTables::CommitLayerTables() {
  if (!CommitTable(kClassLayerDef, kLayerKinds, [this](Index* e) { return WriteLayerTables(m_db, e); })) return 0;
  LayersChanged() = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Masks.

void DrawingTables::LoadMasks() {
  std::memset(m_db.Store().EntityMaskTable, 0, sizeof m_db.Store().EntityMaskTable);
  std::memset(m_db.Store().LayerMaskTable, 0, sizeof m_db.Store().LayerMaskTable);
  std::memset(m_db.Store().ModelDrawMaskTable, 0, sizeof m_db.Store().ModelDrawMaskTable);
  if (const Index* entity = FindTableEntity(kClassMask)) {
    GetSubrecord(entity, kKindEntitymask, 1, m_db.Store().EntityMaskTable);
    GetSubrecord(entity, kKindLayermask, 1, m_db.Store().LayerMaskTable);
    GetSubrecord(entity, kKindModelmask, 1, m_db.Store().ModelDrawMaskTable);
    GetSubrecord(entity, kKindDrawmask, 1, m_db.Store().ModelDrawMaskTable + kModelDrawMaskHalf);
    MasksChanged() = 0;
  }
}

namespace {

bool WriteMasks(const Database& db, Index* entity) {
  return AddSubrecords(entity, kKindEntitymask, {db.Store().EntityMaskTable}) == kDbOk &&
         AddSubrecords(entity, kKindLayermask, {db.Store().LayerMaskTable}) == kDbOk &&
         AddSubrecords(entity, kKindModelmask, {db.Store().ModelDrawMaskTable}) == kDbOk &&
         AddSubrecords(entity, kKindDrawmask, {db.Store().ModelDrawMaskTable + kModelDrawMaskHalf}) == kDbOk;
}

}  // namespace

int DrawingTables::SaveMasks() {
  if (!SaveTable(kClassMask, kMaskKinds, [this](Index* e) { return WriteMasks(m_db, e); })) return 0;
  MasksChanged() = 0;
  return 1;
}

int DrawingTables::CommitMasks() {
  if (!CommitTable(kClassMask, kMaskKinds, [this](Index* e) { return WriteMasks(m_db, e); })) return 0;
  MasksChanged() = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Dimension settings.

void DrawingTables::LoadMeasureSize() {
  const Index* entity = FindTableEntity(kClassMeasureDef);
  if (!entity) entity = FindTableEntity(kClassSetData);
  MeasureSizeRecord block;
  if (entity && GetSubrecord(entity, kKindMeasuresize, 1, &block) == kDbOk)
    SetMeasureSize(&block);
  else
    SetMeasureSize(nullptr);
  CopyMeasureToCurrentContext(m_db, Measure());
  // Settings found only in an older setting-data entity move into their
  // own entity. If that cannot be written now, the settings are still
  // held here and are written when the drawing is saved.
  (void)SaveMeasureSize();
}

int DrawingTables::SaveMeasureSize() {
  return SaveTable(kClassMeasureDef, kMeasureKinds,
                   [this](Index* e) { return AddSubrecords(e, kKindMeasuresize, {&Measure()}) == kDbOk; });
}

int DrawingTables::CommitMeasureSize() {
  const int committed = CommitTable(kClassMeasureDef, kMeasureKinds, [this](Index* e) {
    return AddSubrecords(e, kKindMeasuresize, {&Measure()}) == kDbOk;
  });
  if (committed) CopyMeasureToCurrentContext(m_db, Measure());
  return committed;
}

// ---------------------------------------------------------------------------
// Screens, papers and layouts.

void DrawingTables::LoadScreens() {
  Screens().SetDef();
  Papers().SetDef();
  Index* entity = FindTableEntity(kClassScreenName);
  if (!entity) {
    // Older drawings kept the screens in a drawn entity: it becomes the
    // drawing's own screen entity under a fresh number.
    entity = FindEntityByClass(CurrentStore().StoreHead, 1, 1, kClassScreenName);
    if (!entity) return;
    IndexMapRemove(entity);
    UnlinkEntity(&CurrentStore().StoreHead, entity);
    entity->flags &= kFlagsDelBit;
    entity->no = 0;
    if (AssignEntityNumbers(entity) != kDbOk) entity->no = 0;
    LinkAtStoreHead(entity);
    IndexMapAdd(entity);
  }

  const std::vector<const SubrecordNode*> names = NodesOfKind(entity, kKindName);
  const std::vector<const SubrecordNode*> flags = NodesOfKind(entity, kKindFlag);
  const std::vector<const SubrecordNode*> strings = NodesOfKind(entity, kKindString);
  const std::vector<const SubrecordNode*> numbers = NodesOfKind(entity, kKindNumber);
  const std::vector<const SubrecordNode*> sizes = NodesOfKind(entity, kKindDloc);
  for (int i = 1; i <= kScreenCount; ++i) {
    const size_t n = static_cast<size_t>(i);
    if (const SubrecordNode* name = NthNode(names, n)) {
      uint32_t flag = 0;
      if (ReadBlock(NthNode(flags, n), &flag))
        Screens().SetData(i - 1, static_cast<uint8_t>(flag), NodeText(name));
      else
        Screens().SetScreenName(i, NodeText(name));
    }
    PaperSizeUnit unit;
    if (const SubrecordNode* paperName = NthNode(strings, n)) unit.name = NodeText(paperName);
    int32_t number = 0;
    Vec2Record size{};
    if (ReadBlock(NthNode(numbers, n), &number) && ReadBlock(NthNode(sizes, n), &size)) {
      unit.number = number;
      unit.width = size.v[0];
      unit.height = size.v[1];
      Papers().SetPaperSize(i, unit);
    }
  }

  int32_t screen = 1;
  if (GetSubrecord(entity, kKindInt, 1, &screen) != kDbOk) screen = 1;
  m_db.Views().Screen() = screen;

  ClearLayouts();
  for (const SubrecordNode* node : NodesOfKind(entity, kKindMat4)) {
    Mat4Record matrix{};
    if (!ReadBlock(node, &matrix)) break;
    LayoutData layout;
    LayoutFromMatrix(matrix, &layout);
    AddLayout(layout);
  }
}

namespace {

bool WriteScreens(const Database& db, Index* entity) {
  for (int i = 1; i <= kScreenCount; ++i) {
    uint8_t flagByte = 0;
    std::string name;
    db.Tables().Screens().GetData(i - 1, &flagByte, &name);
    const uint32_t flag = flagByte;
    if (AddSubrecords(entity, kKindName, {name.c_str()}) != kDbOk) return false;
    if (AddSubrecords(entity, kKindFlag, {&flag}) != kDbOk) return false;
    if (const PaperSizeUnit* unit = db.Tables().Papers().GetUnit(i)) {
      const Vec2Record size{{unit->width, unit->height}};
      if (AddSubrecords(entity, kKindString, {unit->name.c_str()}) != kDbOk) return false;
      if (AddSubrecords(entity, kKindNumber, {&unit->number}) != kDbOk) return false;
      if (AddSubrecords(entity, kKindDloc, {&size}) != kDbOk) return false;
    }
  }
  const int32_t screen = db.Views().Screen();
  if (AddSubrecords(entity, kKindInt, {&screen}) != kDbOk) return false;
  for (const LayoutData* layout : db.Tables().Layouts()) {
    Mat4Record matrix{};
    LayoutToMatrix(*layout, &matrix);
    if (AddSubrecords(entity, kKindMat4, {&matrix}) != kDbOk) return false;
  }
  return true;
}

}  // namespace

int DrawingTables::SaveScreens() {
  return SaveTable(kClassScreenName, kScreenKinds, [this](Index* e) { return WriteScreens(m_db, e); });
}

int DrawingTables::CommitScreens() {
  return CommitTable(kClassScreenName, kScreenKinds, [this](Index* e) { return WriteScreens(m_db, e); });
}

// ---------------------------------------------------------------------------
// Highest numbers.

int DrawingTables::SaveMaxNumbers() {
  const int32_t* table = m_db.Store().MaxNumberTable;

  Index* found[kMaxNumberTableSize] = {};
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if ((e->flags & kFlagsDelBit) || e->classNo != kClassSystem) continue;
    const size_t slot = e->flags >> 24;  // mode * 64 + mode number
    if (!found[slot]) found[slot] = e;
  }

  int written = 1;
  for (int32_t mode = 0; mode < 4; ++mode) {
    for (int32_t modeno = 0; modeno < 64; ++modeno) {
      const size_t slot = static_cast<size_t>(mode * 64 + modeno);
      const int32_t value = table[slot];
      if (Index* entity = found[slot]) {
        if (SetSubrecords(entity, kKindEntitycount, {&value}) != kDbOk) written = 0;
        continue;
      }
      if (value == 0 || !IsAllowedEntityMode(mode, modeno)) continue;
      Index* entity = nullptr;
      if (NewEntity(&entity) != kDbOk) {
        written = 0;
        continue;
      }
      if (SetEntityClass(entity, kClassSystem) != kDbOk || SetEntityMode(entity, mode, modeno) != kDbOk ||
          AddSubrecords(entity, kKindEntitycount, {&value}) != kDbOk) {
        FreeEntity(entity);
        written = 0;
        continue;
      }
      LinkAtStoreHead(entity);
      IndexMapAdd(entity);
    }
  }
  return written;
}

// ---------------------------------------------------------------------------
// Origin axes and unnamed layers.

void DrawingTables::DetectAxes() {
  if (!CurrentStore().StoreHead) return;
  int shown = 0;
  for (const Index* e = CurrentStore().StoreHead; e && !shown; e = e->next) {
    if ((e->flags & kFlagsDelBit) || e->layer != kOriginAxesLayer) continue;
    shown = CountSubrecords(e, kKindPline) == 3 ? 1 : 0;
  }
  AxesShown() = shown;
}

void DrawingTables::NameUnnamedLayers(const Index* fromEntity) {
  const auto name = [this](const Index* e) {
    if (e->flags & kFlagsDelBit) return;
    const int layer = e->layer;
    if (layer < 1 || layer >= kLayerTableSize || !GetLayerName(layer).empty()) return;
    SetLayerName(layer, (std::string(Jp("レイヤー")) + std::to_string(layer)).c_str());
  };
  if (!fromEntity) {
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next) name(e);
    return;
  }
  // The entity and every newer one up to the chain head.
  for (const Index* e = fromEntity; e; e = e == CurrentStore().StoreHead ? nullptr : e->prev) name(e);
}

namespace {

constexpr uint8_t kAxisHeaderByte = 254;
constexpr uint32_t kAxisHeaders[3] = {0x1928011Eu, 0x1928011Du, 0x1928011Cu};  // X, Y, Z
constexpr uint32_t kAxisLineMark = 1u << 20;
constexpr uint32_t kLineMarkBits = 0x3Fu << 19;

// Three lines from the axis ends to the origin and the texts "X", "Y", "Z"
// beyond them.
bool AddAxes(Index* entity) {
  double vectorSize = 1000.0;
  double textSize = 200.0;
  GetIniDouble("OrgVectSize", vectorSize);
  GetIniDouble("OrgTextSize", textSize);
  static const char* const kLabels[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    PLine line{};
    line.atr = kAxisHeaderByte;
    line.col = static_cast<uint16_t>(kAxisHeaders[axis] & 0xFFFF);
    line.sty = static_cast<uint16_t>(kAxisHeaders[axis] >> 16);
    line.mea = (line.mea & ~kLineMarkBits) | kAxisLineMark;
    line.s[axis] = vectorSize;
    if (AddSubrecords(entity, kKindPline, {&line}) != kDbOk) return false;
  }
  for (int axis = 0; axis < 3; ++axis) {
    PText text{};
    text.atr = kAxisHeaderByte;
    text.col = static_cast<uint16_t>(kAxisHeaders[axis] & 0xFFFF);
    text.sty = static_cast<uint16_t>(kAxisHeaders[axis] >> 16);
    text.p[axis] = vectorSize + textSize;
    text.xv[0] = 1.0;
    text.yv[1] = 1.0;
    text.w = textSize;
    text.h = textSize;
    text.dec.p = 4;  // centred on its point
    text.text = const_cast<char*>(kLabels[axis]);
    if (AddSubrecords(entity, kKindPtext, {&text}) != kDbOk) return false;
  }
  return true;
}

void RemoveAxes(Index* entity) {
  DeleteSubrecordsOfKind(entity, kKindPline);
  DeleteSubrecordsOfKind(entity, kKindPtext);
}

}  // namespace

void DrawingTables::ShowOriginAxes(int show) {
  Index* first = CurrentStore().StoreHead;
  while (first && first->prev) first = first->prev;
  Index* last = nullptr;
  for (Index* e = first; e; e = e->next) {
    last = e;
    if (e->layer != kOriginAxesLayer) continue;
    // Axes given twice would be drawn twice: the old ones go first.
    RemoveAxes(e);
    if (show) {
      if (AddAxes(e)) AxesShown() = 1;
      return;
    }
    AxesShown() = 0;
  }
  if (!show) return;

  Index* entity = nullptr;
  if (NewEntity(&entity) != kDbOk) return;
  if (SetEntityClass(entity, kClassLine) != kDbOk || SetEntityMode(entity, 1, 1) != kDbOk ||
      SetEntityLayer(entity, kOriginAxesLayer) != kDbOk || AssignEntityNumbers(entity) != kDbOk || !AddAxes(entity)) {
    FreeEntity(entity);
    return;
  }
  // Behind the last entity: the axes are the oldest thing of the drawing.
  if (last) {
    last->next = entity;
    entity->prev = last;
  } else {
    CurrentStore().StoreHead = entity;
  }
  IndexMapAdd(entity);
  AxesShown() = 1;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::LoadDrawingTables() { Tables().LoadDrawingTables(); }

bool Database::SaveDrawingTables() { return Tables().SaveDrawingTables(); }
