#include "document/database.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/command_history.h"
#include "document/drawing_tables.h"
#include "document/entity_links.h"
#include "document/entity_search_index.h"
#include "document/file_state.h"
#include "document/handover_data.h"
#include "document/part_shapes.h"
#include "document/pick_target.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/display_masks.h"

std::vector<Database*> AllDatabases;
Database* CurrentDatabase = nullptr;
std::vector<Database*> DatabaseStack;
Database* UntouchedNewDrawing = nullptr;

// The store's tables are read from and written to the drawing's mask and
// layer subrecords byte for byte: their sizes must agree.
static_assert(sizeof(StoreContext::EntityMaskTable) == kEntityMaskSize);
static_assert(sizeof(StoreContext::LayerMaskTable) == kLayerMaskSize);
static_assert(kModelDrawMaskHalf == kModelMaskSize && kModelDrawMaskHalf == kDrawMaskSize);
static_assert(kLayerMaskTableSize == kLayerTableSize && kLayerDefaultStyleSize == kLayerTableSize);
static_assert(sizeof(MeasureSizeRecord) == 184);

Database::Database()
    : m_tables(std::make_unique<DrawingTables>(*this)),
      m_history(std::make_unique<CommandHistory>(*this)),
      m_links(std::make_unique<EntityLinks>(*this)),
      m_file(std::make_unique<DocumentFileState>(*this)),
      m_views(std::make_unique<ViewRegistry>(*this)),
      m_shading(std::make_unique<ShadingData>()),
      m_handover(std::make_unique<HandoverData>()) {
  // Every member starts empty (see the declarations): no entities, zero
  // masks and numbers, screen 1, extra screens from 64 on. Every layer
  // starts with colour 1, pen width 1 and line pattern 1, as a drawing
  // whose layer tables were never stored reads them.
  std::fill(std::begin(Store().LayerDefaultStyle), std::end(Store().LayerDefaultStyle), kDefaultLayerStyle);
  File().InitFileState();
  AllDatabases.push_back(this);
  ResetShadingExtents(*this, 0);
  // The placed parts' faces come from the current drawing's part store.
  SetPartShapeSource(CurrentDrawingPartShape);
}

Database::~Database() {
  // Another drawing may take this one's place, and its store's records the
  // freed ones' addresses.
  InvalidateEntitySearchIndex();
  // The layouts, the extra-screen chain and the raster state are freed by
  // their owners' release, which the tables, views and raster add here as
  // they come; nothing fills those members before that.
  File().ReleaseFileState();
  Views().FreeOleItems();
  File().FreeRasterState();  // document/raster_underlay.cpp
  Views().FreeExtraScreens();
  FreeViewRecordChain(Context().ViewListHead);
  Context().ViewListHead = nullptr;
  if (&CurrentDrawingContext() == &Context()) {
    // Current still (the last pop leaves it so): the process's context takes
    // over the measure copy and the screen that the searches see, not the
    // list, which went with the drawing.
    DrawingContext& process = ProcessDrawingContext();
    process.ViewListHead = nullptr;
    std::memcpy(&process.MeasureSizeBlock, &Context().MeasureSizeBlock, sizeof process.MeasureSizeBlock);
    process.ScreenNumber = Context().ScreenNumber;
    SetCurrentDrawingContext(nullptr);
  }

  ClearShadingData(*this, 0);
  ClearTransparentShading(*this, 0);
  ClearToolShading(*this, 0);
  ClearSectionShading(*this, 0);
  DeleteKeyframeImageFiles();

  // The command that takes the 3D clicks must not reach back into it.
  if (m_pPickTarget) m_pPickTarget->OnDrawingGone();
  AllDatabases.erase(std::remove(AllDatabases.begin(), AllDatabases.end(), this), AllDatabases.end());
  if (CurrentDatabase == this) CurrentDatabase = nullptr;
  // The store context (a member) frees the entities and, when the store
  // still works on it, hands the store back to the process's own.
  // A drawing on the stack cannot be closed through its document; should
  // one still be destroyed, a later pop must not bring it back.
  DatabaseStack.erase(std::remove(DatabaseStack.begin(), DatabaseStack.end(), this), DatabaseStack.end());
}

int DrawingTables::GetLayerColor(int layer) const {
  const int slot = layer >= 1 && layer < kLayerTableSize ? layer : 1;
  return static_cast<int>(m_db.Store().LayerDefaultStyle[slot] >> 16);
}

void Database::DeleteKeyframeImageFiles() {
  // The image names come from the drawing file: only working files of this
  // program, inside its own temporary folder, are ever deleted.
  for (const RenderKeyframe& keyframe : Shading().keyframes2) {
    if (!keyframe.imageFile.empty()) RemoveTempFile(keyframe.imageFile.c_str());
  }
}

void Database::PushCurrent(ViewCanvas* viewCanvas) {
  if (CurrentDatabase) DatabaseStack.push_back(CurrentDatabase);
  Views().CanvasStack().push_back(Views().CurrentView());
  Views().CurrentView() = viewCanvas;
  CurrentDatabase = this;
  LoadStoreState();
}

void Database::PopCurrent() {
  if (!Views().CanvasStack().empty()) {
    Views().CurrentView() = Views().CanvasStack().back();
    Views().CanvasStack().pop_back();
  } else {
    Views().CurrentView() = nullptr;
  }
  if (DatabaseStack.empty()) {
    // The current drawing context stays as it is (document/drawing_context.h).
    CurrentDatabase = nullptr;
    SetCurrentStore(nullptr);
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
  MBErrorO(JpEn("閉じる", "Close"), JpEn("コマンドが実行中です。\nコマンド終了後に閉じてください。",
                                         "A command is running.\nClose the drawing after the command has ended."));
  return 0;
}

void Database::LoadStoreState() {
  SetCurrentStore(&Store());
  DrawingContext& previous = CurrentDrawingContext();
  std::memcpy(&Context().MeasureSizeBlock, &Tables().Measure(), sizeof Context().MeasureSizeBlock);
  if (Views().CurrentView()) {
    Views().Screen() = Views().CurrentView()->m_nScreen;
    Context().ScreenNumber = Views().Screen();
  } else {
    // Without a view the screen the searches work on carries over.
    Context().ScreenNumber = previous.ScreenNumber;
  }
  SetCurrentDrawingContext(&Context());
}

void Database::FreeEntities() {
  Store().FreeEntities();
  // Records freed all at once come back at the same addresses as other
  // entities, which the searches' index would take for the ones it holds.
  InvalidateEntitySearchIndex();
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

void SetCurrentDatabase(Database* db) {
  CurrentDatabase = db;
  SetCurrentStore(db ? &db->Store() : nullptr);
}

void ResetDatabaseState() {
  AllDatabases.clear();
  AllDatabases.shrink_to_fit();
  // The store's reset, which follows, empties the context of a drawing
  // still current and goes back to the process's own.
  CurrentDatabase = nullptr;
  DatabaseStack.clear();
  DatabaseStack.shrink_to_fit();
  UntouchedNewDrawing = nullptr;
  CurrentClipFrame = nullptr;
  // The drawings keep their own contexts; the process's starts empty again.
  SetCurrentDrawingContext(nullptr);
  ProcessDrawingContext() = DrawingContext{};
}

ViewCanvas* Database::GetActiveView() const { return Views().CurrentView(); }

void Database::SetFigInfoText(const std::string& text) { Handover().FigInfo() = text; }

const std::string& Database::FigInfoText() const { return Handover().FigInfo(); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::GetLayerColor(int layer) const { return Tables().GetLayerColor(layer); }
