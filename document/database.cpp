#include "document/database.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/part_shapes.h"
#include "document/view_canvas.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/display_masks.h"

std::vector<Database*> AllDatabases;
Database* CurrentDatabase = nullptr;
std::vector<Database*> DatabaseStack;
Database* UntouchedNewDrawing = nullptr;
ViewRecord* ViewListHead = nullptr;
MeasureSizeRecord MeasureSizeBlock = {};
int32_t CurrentScreenNumber = 0;

// The drawing's tables are copied byte for byte into the process-wide
// copies: their sizes must agree.
static_assert(sizeof(Database::m_abEntityMask) == sizeof EntityMaskTable);
static_assert(sizeof(Database::m_abLayerMask) == sizeof LayerMaskTable);
static_assert(sizeof(Database::m_abModelMask) + sizeof(Database::m_abDrawMask) == sizeof ModelDrawMaskTable);
static_assert(sizeof(Database::m_abModelMask) == kModelDrawMaskHalf);
static_assert(sizeof(Database::m_anLayerStyle) == sizeof LayerDefaultStyle);
static_assert(sizeof(Database::m_anMaxNumber) == sizeof MaxNumberTable);
static_assert(sizeof(MeasureSizeRecord) == 184);

Database::Database() : m_astrLayerName(kLayerTableSize), m_astrGroupLayerName(kGroupLayerCount) {
  // Every member starts empty (see the declarations): no entities, zero
  // masks and numbers, screen 1, extra screens from 64 on. Every layer
  // starts with colour 1, pen width 1 and line pattern 1, as a drawing
  // whose layer tables were never stored reads them.
  std::fill(std::begin(m_anLayerStyle), std::end(m_anLayerStyle), kDefaultLayerStyle);
  AllDatabases.push_back(this);
  ResetShadingExtents(*this, 0);
  // The placed parts' faces come from the current drawing's part store.
  SetPartShapeSource(CurrentDrawingPartShape);
}

Database::~Database() {
  // The layouts, the extra-screen chain, the OLE items and the raster state
  // are freed by their owners' release, which the tables, views and raster
  // add here as they come; nothing fills those members before that.
  if (UntouchedNewDrawing == this) UntouchedNewDrawing = nullptr;

  ClearShadingData(*this, 0);
  ClearTransparentShading(*this, 0);
  ClearToolShading(*this, 0);
  ClearSectionShading(*this, 0);
  DeleteKeyframeImageFiles();

  AllDatabases.erase(std::remove(AllDatabases.begin(), AllDatabases.end(), this), AllDatabases.end());
  if (CurrentDatabase == this) CurrentDatabase = nullptr;
  // A drawing on the stack cannot be closed through its document; should
  // one still be destroyed, a later pop must not bring it back.
  DatabaseStack.erase(std::remove(DatabaseStack.begin(), DatabaseStack.end(), this), DatabaseStack.end());
}

int Database::GetLayerColor(int layer) const {
  const int slot = layer >= 1 && layer < kLayerTableSize ? layer : 1;
  return static_cast<int>(m_anLayerStyle[slot] >> 16);
}

void Database::DeleteKeyframeImageFiles() {
  // The image names come from the drawing file: only working files of this
  // program, inside its own temporary folder, are ever deleted.
  for (const RenderKeyframe& keyframe : m_shading.keyframes2) {
    if (!keyframe.imageFile.empty()) RemoveTempFile(keyframe.imageFile.c_str());
  }
}

void Database::PushCurrent(ViewCanvas* viewCanvas) {
  if (CurrentDatabase) {
    CurrentDatabase->SaveStoreState();
    DatabaseStack.push_back(CurrentDatabase);
  }
  m_arrViewStack.push_back(m_pCurrentView);
  m_pCurrentView = viewCanvas;
  CurrentDatabase = this;
  LoadStoreState();
}

void Database::PopCurrent() {
  // Only the current drawing owns the globals: swapping them into another
  // drawing would overwrite its saved chain with the current one's.
  if (CurrentDatabase == this) SaveStoreState();
  if (!m_arrViewStack.empty()) {
    m_pCurrentView = m_arrViewStack.back();
    m_arrViewStack.pop_back();
  } else {
    m_pCurrentView = nullptr;
  }
  if (DatabaseStack.empty()) {
    CurrentDatabase = nullptr;
    return;
  }
  CurrentDatabase = DatabaseStack.back();
  DatabaseStack.pop_back();
  CurrentDatabase->LoadStoreState();
}

int Database::IsCurrentOrStacked() const {
  if (CurrentDatabase == this) return 1;
  return std::find(DatabaseStack.begin(), DatabaseStack.end(), this) != DatabaseStack.end() ? 1 : 0;
}

int Database::ConfirmCanClose() const {
  if (!IsCurrentOrStacked()) return 1;
  MBErrorO(JpEn("閉じる", "Close"),
           JpEn("コマンドが実行中です。\nコマンド終了後に閉じてください。",
                "A command is running.\nClose the drawing after the command has ended."));
  return 0;
}

void Database::SaveStoreState() {
  m_pEntityChain = StoreHead;
  m_pViewListHead = ViewListHead;
  std::memcpy(m_anMaxNumber, MaxNumberTable, sizeof m_anMaxNumber);
}

void Database::LoadStoreState() {
  StoreHead = m_pEntityChain;
  ViewListHead = m_pViewListHead;
  CopyDisplayTablesToGlobals();
  std::memcpy(&MeasureSizeBlock, &m_measureSize, sizeof MeasureSizeBlock);
  std::memcpy(MaxNumberTable, m_anMaxNumber, sizeof MaxNumberTable);
  if (m_pCurrentView) {
    m_nScreen = m_pCurrentView->m_nScreen;
    CurrentScreenNumber = m_nScreen;
  }
}

void Database::CopyDisplayTablesToGlobals() {
  std::memcpy(EntityMaskTable, m_abEntityMask, sizeof EntityMaskTable);
  std::memcpy(LayerMaskTable, m_abLayerMask, sizeof LayerMaskTable);
  std::memcpy(ModelDrawMaskTable, m_abModelMask, sizeof m_abModelMask);
  std::memcpy(ModelDrawMaskTable + kModelDrawMaskHalf, m_abDrawMask, sizeof m_abDrawMask);
  std::memcpy(LayerDefaultStyle, m_anLayerStyle, sizeof LayerDefaultStyle);
}

void Database::FreeEntities() {
  if (CurrentDatabase == this) {
    // Undone versions lie in front of the head: free from the very front.
    while (StoreHead && StoreHead->prev) StoreHead = StoreHead->prev;
    FreeStore();
  } else {
    // Not current: the entities are those of the saved chain. After the
    // last pop the store's globals still name that chain too.
    Index* front = m_pEntityChain;
    while (front && front->prev) front = front->prev;
    if (StoreHead && StoreHead == m_pEntityChain) StoreHead = nullptr;
    FreeEntityChain(front);
  }
  m_pEntityChain = nullptr;
  m_indexMap.RemoveAll();
}

unsigned Database::CountSubrecordsDeep(const Index* entity) {
  if (!entity) return 0;
  unsigned count = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    ++count;
    Index** slot = nullptr;
    if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
    for (const Index* child = *slot; child; child = child->next) count += CountSubrecordsDeep(child);
  }
  return count;
}

Database* GetDatabaseAt(int index) {
  if (index < 0 || static_cast<size_t>(index) >= AllDatabases.size()) return nullptr;
  return AllDatabases[static_cast<size_t>(index)];
}

int GetDatabaseCount() { return static_cast<int>(AllDatabases.size()); }

void ResetDatabaseState() {
  AllDatabases.clear();
  AllDatabases.shrink_to_fit();
  CurrentDatabase = nullptr;
  DatabaseStack.clear();
  DatabaseStack.shrink_to_fit();
  UntouchedNewDrawing = nullptr;
  ViewListHead = nullptr;
  std::memset(&MeasureSizeBlock, 0, sizeof MeasureSizeBlock);
  CurrentScreenNumber = 0;
}
