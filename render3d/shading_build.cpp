/*
 * Converts a drawing's mode-1 entities into render records held in its ShadingModel, and also
 * counts, reports and clears that data. BuildShadingData marks the data as present and runs
 * BuildShadingDataLoop, which empties the model and walks the entity chain; BuildEntityShading
 * fills one RenderEntity through ConvertEntityPrimitives, bundles it and files it under its key.
 * The converters take the override, the colours and the tally from the model and not from
 * arguments, so these must be set before a conversion starts. After the walk one
 * RefreshShadingViews call hands the bundles to the windows.
 */
#include "render3d/shading_build.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "document/database.h"
#include "document/shading_flags.h"
#include "geometry/tessellate.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "render3d/gpu_records.h"
#include "render3d/render_property.h"
#include "render3d/shading_dispatch.h"
#include "render3d/shading_model.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int kMaxShadedLayer = 1549;
constexpr int64_t kLargeShadingTotal = 1000000;

// The top two bits of the flags hold the mode and the six bits below them the mode number:
// 0x45000000 gives mode 1 and mode number 5.
int EntityMode(const Index& e) { return static_cast<int>(e.flags >> 30); }
int EntityModeNumber(const Index& e) { return static_cast<int>((e.flags >> 24) & 0x3f); }
bool IsHidden(const Index& e) { return (e.flags & kFlagsDelBit) != 0; }

// BuildEntityShading shows this box before each -1 it returns, so BuildShadingDataLoop passes the
// -1 on without a message of its own.
void ShowMemoryShortage() {
  MBErrorO(JpEn("シェーディング", "Shading"), JpEn("メモリが不足しているためシェーディングデータが作成できません。",
                                                   "Shading data could not be created due to insufficient memory."));
}

// The report's name of a primitive kind.
std::string PrimitiveKindName(int32_t kind) {
  struct Name {
    int32_t kind;
    const char* japanese;
    const char* english;
  };
  static const Name kNames[] = {
      {88, "ビューポイント", "View Point"},
      {122, "点", "Point "},
      {123, "線", "Line "},
      {124, "円", "Circle"},
      {125, "円弧", "Arc"},
      {126, "文字", "Text"},
      {140, "円面", "Circle surface"},
      {141, "円弧面", "Arc surface"},
      {142, "矩形面", "Rectangle surface"},
      {143, "扇形面", "Fan surface"},
      {144, "多角形面", "Polygon surface"},
      {145, "線の連結面", "Line connected surface"},
      {146, "円の連結面", "Circle connected surface"},
      {147, "円弧の連結面", "Arc connected surface"},
      {148, "矩形の連結面", "Rectangle connected surface"},
      {149, "扇形の連結面", "Fan connected surface"},
      {150, "多角形面の連結面", "Polygon connected surface"},
      {151, "球面", "Spherical surface"},
      {153, "矩形と円の連結面", "Rectangle and Circle connected surface"},
      {154, "ポリライン面", "Polyline surface"},
      {157, "矩形の連結面(8ベクトル)", "Rectangle connected surface(8 vectors)"},
      {160, "楕円", "Ellipse"},
      {161, "楕円弧", "Elliptical Arc"},
      {162, "楕円面", "Ellipse surface"},
      {163, "楕円弧面", "Elliptical Arc surface"},
      {164, "楕円の連結面", "Ellipse connected surface"},
      {184, "B-rep", "B-rep"},
  };
  // The table is searched first, so its names win over those of GetSubrecordKindName. A kind that
  // neither knows still gets a printable name.
  for (const Name& n : kNames) {
    if (n.kind == kind) return JpEn(n.japanese, n.english);
  }
  if (kind >= 1 && kind <= kSubrecordKindCount) {
    if (const char* name = GetSubrecordKindName(kind)) return name;
  }
  return JpEn("不明なデータ", "Unknown Data");
}

void AddMeshCounts(const RenderMesh* mesh, ShadingCounts& c) {
  for (; mesh; mesh = mesh->next) {
    c.meshFaces += mesh->triangleCount;
    c.meshVertices += mesh->vertexCount;
  }
}

void AddFaceCounts(const RenderFace* face, ShadingCounts& c) {
  for (; face; face = face->next) {
    c.textFaces += face->triangleCount;
    c.textVectors += face->vertexCount;
  }
}

}  // namespace

const TessellationSettings& ShadingTessellationOf(const Database& db) { return db.Shading().settings.division; }

// ---- The build ------------------------------------------------------------------

bool HasShadingData(const Database& db) { return db.Shading().flags != 0; }

bool BuildShadingData(Database& db, bool firstBuild, bool simpleOff) {
  db.Shading().flags = 1;
  // A cancel (0) and a memory shortage (-1) both throw away the entities made so far, so a partly
  // built model does not count as shading data. A drawing without mode-1 entities answers 1 and
  // keeps the flag.
  if (BuildShadingDataLoop(db, firstBuild) <= 0) {
    ClearShadingData(db);
    db.Shading().flags = 0;
  }
  SetShadingSimpleMode(db, simpleOff);
  return HasShadingData(db);
}

int BuildShadingDataLoop(Database& db, bool firstBuild) {
  ClearShadingData(db);
  SBarSetText(firstBuild ? JpEn("シェーディングデータ作成中（ESC:中止）", "Creating shading data <ESC>: Cancel")
                         : JpEn("シェーディングデータ再作成中", "Recreating shading data"));

  int total = 0;
  // This pass applies the same test as the build loop below, so the progress range equals the
  // number of steps a full walk takes.
  for (const Index* e = db.Store().StoreHead; e; e = e->next) {
    if (!IsHidden(*e) && EntityMode(*e) == 1) ++total;
  }
  SBarStartProgress(0, total, firstBuild ? 1 : 0);

  ShadingModel& model = ModelOf(db);
  int status = 1;
  bool cancelled = false;
  {
    model.entityOverride = 0;
    ShadingBuildState state;
    ShadingBuildState::Init(state, model.dataMask);
    // Emptied for each build, so the report covers this run alone.
    model.unconverted.counts.clear();
    model.unconverted.currentKind = 0;

    for (Index* e = db.Store().StoreHead; e && status >= 1; e = e->next) {
      if (IsHidden(*e) || EntityMode(*e) != 1) continue;
      // The override must be in the model before BuildEntityShading runs, because
      // EntityDisplayMask reads it there. While the filter is active, -1 skips the entity
      // altogether.
      model.entityOverride = GetShadingEntityInfo(state, e);
      if (!(state.active && model.entityOverride == -1) && BuildEntityShading(db, e) < 0) status = -1;
      // The bar steps for entities that made nothing too. A non-zero answer is the user's stop,
      // and status 0 ends the walk.
      if (SBarOffsetPosProgress(1) != 0) {
        status = 0;
        cancelled = true;
      }
    }

    // Reached after a cancel or a failure as well; BuildShadingData then clears the managers along
    // with the bundles.
    RefreshShadingViews(db);
    // Back to 0, so that a conversion started outside this loop does not inherit the last entity's
    // override.
    model.entityOverride = 0;
    if (firstBuild) {
      const std::string report = FormatUnconvertedReport(model.unconverted);
      if (!report.empty()) MBarAddText("%s", report.c_str());
    }
  }
  SBarSetText("");
  SBarEndProgress();
  if (cancelled) {
    FailMsg(JpEn("シェーディングデータの作成が中止されました", "Shading data creation was canceled"), 20, 0);
    return 0;
  }
  return status;
}

int BuildEntityShading(Database& db, Index* entity) {
  if (!IsShadable(db, entity)) return 0;
  ShadingModel& model = ModelOf(db);
  std::unique_ptr<RenderEntity> render(new (std::nothrow) RenderEntity);
  if (!render) {
    ShowMemoryShortage();
    return -1;
  }
  // Both colours are zeroed first, since an entity without the subrecord would otherwise keep the
  // colour of the entity converted before it.
  model.tempColour = 0;
  model.entityColour = 0;
  TempColorRecord temp{};
  if (GetSubrecord(entity, kKindTempcolor, 1, &temp) == kDbOk) model.tempColour = static_cast<uint32_t>(temp.col);
  int32_t colour = 0;
  if (GetSubrecord(entity, kKindColor, 1, &colour) == kDbOk) model.entityColour = static_cast<uint32_t>(colour);
  render->layer = static_cast<uint32_t>(entity->layer);
  render->sheet = static_cast<int16_t>(entity->spare);

  const int made = ConvertEntityPrimitives(db, render.get(), entity);
  if (made < 0) {
    // Frees the half-filled entity before the message box opens.
    render.reset();
    ShowMemoryShortage();
    return -1;
  }
  if (made == 0) return 0;

  // An entity built again replaces its old shading, bundles included.
  const uint64_t key = ShadingEntityKey(entity);
  if (model.entities.count(key)) RemoveEntityShading(db, key);
  // Set before NotifyEntityAdded, where the window makes buffers for the meshes and lines that are
  // not bundled.
  render->meshesToBundle = 1;
  render->linesToBundle = 1;
  NotifyEntityAdded(db, *render);
  const int bundled = BundleEntityMeshes(model, key, render.get());
  // The move changes the owner and not the address, so pointers taken from render.get() still
  // hold. The entity enters the map even when bundling failed, and ClearShadingData can then find
  // it.
  model.entities[key] = std::move(render);
  model.EntitiesChanged();
  if (bundled < 0) {
    ShowMemoryShortage();
    return -1;
  }
  return 1;
}

bool IsShadable(const Database& db, const Index* entity) {
  if (!entity || EntityMode(*entity) != 1) return false;
  if (entity->layer < 1 || entity->layer > kMaxShadedLayer) return false;
  if (TestClassFlag(GetEntityTypeIndex(entity), kClassFlagNoShading)) return false;
  const int modeNumber = EntityModeNumber(*entity);
  // Mode number 0 is refused, and the upper test keeps the index below kShadingModeFlagCount
  // before the flag array is read.
  if (modeNumber < 1 || modeNumber >= kShadingModeFlagCount) return false;
  return (db.Shading().modeNumberFlags[modeNumber] & 1) == 0;
}

std::string FormatUnconvertedReport(const UnconvertedTally& tally) {
  std::string text;
  for (const auto& [kind, count] : tally.counts) {
    if (kind <= 0 || count <= 0) continue;
    const std::string number = std::to_string(count);
    const std::string name = PrimitiveKindName(kind);
    if (IsEngMode()) {
      // Two failures of kind 140 give: [Warning] : 2 "Circle surface" could not be converted into
      // Shading data.
      text += "[Warning] : " + number + " \"" + name + "\" could not be converted into Shading data.\r\n";
    } else {
      text += std::string(Jp("[警告]　")) + number + Jp(" 個の ") + name +
              Jp(" がシェーディングデータに変換できませんでした。") + "\r\n";
    }
  }
  return text;
}

int64_t ShadingCounts::Total() const {
  // The first operand is widened, so the whole sum runs in 64 bits and cannot overflow int.
  return int64_t{meshFaces} + meshVertices + lineVectors + texts + textFaces + textVectors;
}

// The data the GPU side holds, counted on the CPU side: the meshes and lines
// still kept per entity, the entities' faces, texts and billboards, the
// buffers made of them, the bundled meshes and lines that the shared
// managers take, and the visible pieces of the managers.
ShadingCounts CountShadingData(Database& db) {
  ShadingCounts c;
  const ShadingModel* model = FindModel(db);
  // A drawing without a model reports zeros, and no model is made just to count.
  if (!model) return c;
  c.entities = static_cast<int>(model->entities.size());
  for (const auto& entry : model->entities) {
    const RenderEntity& e = *entry.second;
    AddMeshCounts(e.meshes, c);
    CountEntityGpuBuffers(e, &c.meshFaces, &c.meshVertices, &c.lineVectors, &c.textFaces, &c.textVectors);
    // A line through n points has n - 1 segments, so 5 points count as 4.
    for (const RenderLine* line = e.lines; line; line = line->next) c.lineVectors += line->pointCount - 1;
    for (const RenderText* text = e.texts; text; text = text->next) ++c.texts;
    AddFaceCounts(e.faces, c);
    for (const RenderBillboard* b = e.billboards; b; b = b->next) {
      for (const RenderLine* line = b->lines; line; line = line->next) c.lineVectors += line->pointCount;
      for (const RenderText* text = b->texts; text; text = text->next) ++c.texts;
      AddFaceCounts(b->faces, c);
    }
  }
  for (const auto& entry : model->meshBundles) {
    for (const auto& node : entry.second) {
      if (!node->mesh) continue;
      c.meshFaces += node->mesh->triangleCount;
      c.meshVertices += node->mesh->vertexCount;
    }
  }
  for (const auto& entry : model->lineBundles) {
    for (const auto& node : entry.second) {
      if (node->line) c.lineVectors += node->line->pointCount - 1;
    }
  }
  // RebuildManagers empties the bundle maps when it fills the managers, so a mesh is not counted
  // both in the loops above and here.
  CountManagerPieces(*model, &c.meshFaces, &c.meshVertices, &c.lineVectors);
  return c;
}

void ReportShadingStatistics(Database& db) {
  const ShadingCounts c = CountShadingData(db);
  MBarAddText(
      "\r\nEntity = %d\r\nMeshFace = %d\r\nMeshVertex = %d\r\nLineVector = %d\r\nText = %d\r\nTextFace = "
      "%d\r\nTextVector = %d\r\nTotal = %lld\r\n",
      c.entities, c.meshFaces, c.meshVertices, c.lineVectors, c.texts, c.textFaces, c.textVectors,
      static_cast<long long>(c.Total()));
}

// The limit itself is not large: 600,000 faces and 400,000 vertices answer false, and one text
// more answers true.
bool IsShadingDataLarge(Database& db) { return CountShadingData(db).Total() > kLargeShadingTotal; }

bool ClearShadingData(Database& db) {
  ShadingModel* model = FindModel(db);
  if (!model) return false;
  ClearBundleMaps(*model);
  model->ClearManagers();
  // Read before the map is emptied, since the answer tells whether there was anything to delete.
  // The has-shading flag is left to the caller.
  const bool had = !model->entities.empty();
  model->entities.clear();
  model->EntitiesChanged();
  return had;
}
