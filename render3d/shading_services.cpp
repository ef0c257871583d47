// The services that keep a drawing's shading data current and the stored
// shading settings (render3d/shading_build.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/database.h"
#include "document/shading_flags.h"
#include "document/table_entities.h"
#include "geometry/vector.h"
#include "render3d/gpu_managers.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"

namespace {

// The class number under which the settings entity is both looked up and created; loading and
// saving find the same record only while they share it.
constexpr int32_t kClassSetrender = 97;
// Highest layer with a flag and a count. Layers start at 1, so slot 0 of those arrays goes unused.
constexpr int kServicesMaxShadedLayer = 1549;

// The mode sits from bit 30 of the flags word upwards; the rebuilds below handle mode 1 and skip
// the rest.
int ServicesEntityMode(const Index& e) { return static_cast<int>(e.flags >> 30); }
bool ServicesIsHidden(const Index& e) { return (e.flags & kFlagsDelBit) != 0; }

// The section list is also the answer for a value outside the enum, so the function returns a
// valid reference in every case.
std::vector<std::unique_ptr<RenderEntity>>& ListOf(ShadingModel& model, ShadingList list) {
  switch (list) {
    case ShadingList::kTransparent:
      return model.transparentEntities;
    case ShadingList::kTool:
      return model.toolEntities;
    case ShadingList::kSection:
      break;
  }
  return model.sectionEntities;
}

// Drops the bundled meshes or lines of one entity; its layer and sheet
// narrow the keys to look at.
template <typename Map>
void DropBundledNodes(Map& bundles, uint64_t key, int32_t layer, int32_t sheet) {
  // The colour is not compared: an entity with meshes in two colours has nodes under two keys that
  // differ only there, and both must be visited. That is why the whole map is walked instead of
  // looking up one key.
  for (auto it = bundles.begin(); it != bundles.end();) {
    if (it->first.layer == layer && it->first.sheet == sheet) {
      auto& nodes = it->second;
      // Erasing a node deletes its mesh or line with it. The remaining nodes keep their order,
      // which is the order of bundling.
      nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [key](const auto& n) { return n->entityKey == key; }),
                  nodes.end());
      // A key without nodes is removed too. `erase` already gives the following entry, so the
      // `continue` must skip the increment below, or one key would be passed over.
      if (nodes.empty()) {
        it = bundles.erase(it);
        continue;
      }
    }
    ++it;
  }
}

// One rebuild step's result folded into the status: -1 stays, a negative
// result makes -1, a positive one 1.
void Fold(int& status, int result) {
  // Results 0, 1, -1, 1 in turn leave the status at 0, 1, -1, -1: once failed, a later success
  // cannot hide it.
  if (result < 0)
    status = -1;
  else if (result > 0 && status >= 0)
    status = 1;
}

// Runs `work` with the drawing current (the store's own functions work on
// the current drawing).
template <typename Work>
void WithDrawingCurrent(Database& db, Work work) {
  // Push and pop stay paired because `work` is a callable: a `return` inside it leaves only the
  // callable, and the previous drawing still becomes current again.
  if (&CurrentStore() == &db.Store()) {
    work();
    return;
  }
  db.PushCurrent(nullptr);
  work();
  db.PopCurrent();
}

// Searches from the head of this drawing's own store; null when the drawing has no stored settings
// yet.
Index* FindSetrender(Database& db) { return FindEntityByClass(db.Store().StoreHead, 0, 0, kClassSetrender); }

}  // namespace

// ---- Windows ------------------------------------------------------------------

void AddShadingWindow(Database& db, ShadingWindow* window) {
  // A null window or one already listed is ignored, so a window gets each broadcast once however
  // often it is added.
  auto& windows = db.Shading().renderWindows;
  if (window && std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
}

void RemoveShadingWindow(Database& db, ShadingWindow* window) {
  auto& windows = db.Shading().renderWindows;
  // Does nothing when the window is not in the list, so a repeated removal is harmless.
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

// GPU work goes through this one window: the buffer managers belong to the drawing's model and not
// to a window, so the work must not be repeated for each window. Null when no window is open, and
// the callers then do nothing.
ShadingWindow* FirstShadingWindow(Database& db) {
  for (ShadingWindow* window : db.Shading().renderWindows) {
    if (window) return window;
  }
  return nullptr;
}

void NotifyEntityAdded(Database& db, RenderEntity& entity) {
  if (ShadingWindow* window = FirstShadingWindow(db)) window->CreateEntityBuffers(entity);
}

void RefreshShadingViews(Database& db) {
  if (ShadingWindow* window = FirstShadingWindow(db)) window->RebuildManagers();
}

void InvalidateWindows(Database& db) {
  // Loops over a copy, so a window that enters or leaves the list during the call does not upset
  // the iteration.
  const std::vector<ShadingWindow*> windows = db.Shading().renderWindows;
  for (ShadingWindow* window : windows) {
    if (window) window->Invalidate();
  }
}

void PostRecreateShading(Database& db) {
  if (ShadingWindow* window = FirstShadingWindow(db)) window->PostRecreate();
}

void SetShadingSimpleMode(Database& db, bool simpleOff) {
  // Simple mode needs the global property on and `simpleOff` false; with `simpleOff` true every
  // window leaves simple mode whatever the property says.
  const bool simple = RenderProperty::s_bSimpleEnable != 0 && !simpleOff;
  for (ShadingWindow* window : db.Shading().renderWindows) {
    if (window) window->SetSimpleMode(simple);
  }
}

void SetShadingSpeed(Database& db, float speed) {
  for (ShadingWindow* window : db.Shading().renderWindows) {
    if (window) window->SetSpeed(speed);
  }
}

void CloseShadingWindows(Database& db) {
  ClearShadingData(db);
  db.Shading().flags = 0;
  // A closing window removes itself from the list.
  const std::vector<ShadingWindow*> windows = db.Shading().renderWindows;
  for (ShadingWindow* window : windows) {
    if (window) window->CloseFrame();
  }
}

// ---- Entity rebuilds ------------------------------------------------------------

int RemoveEntityShading(Database& db, uint64_t key) {
  // Uses FindModel and not ModelOf, so that a removal never creates a model for a drawing that has
  // none.
  ShadingModel* model = FindModel(db);
  if (!model) return 0;
  // The managers keep their buffers: the entity's pieces only leave their
  // draw ranges.
  HideEntityMeshPieces(*model, key);
  HideEntityLinePieces(*model, key);
  const auto found = model->entities.find(key);
  if (found == model->entities.end()) return 0;
  // The layer and sheet come from the render record, not from the drawing entity: the bundle keys
  // were made from these values, and the drawing entity may have moved to another layer since.
  // They are copied out because `erase` frees the record.
  const auto layer = static_cast<int32_t>(found->second->layer);
  const int32_t sheet = found->second->sheet;
  DropBundledNodes(model->meshBundles, key, layer, sheet);
  DropBundledNodes(model->lineBundles, key, layer, sheet);
  model->entities.erase(found);
  // A 3D window checks what it keeps of the map against this revision; without the renewal it
  // could go on using the record just freed.
  model->EntitiesChanged();
  return 1;
}

int AddEntityShading(Database& db, Index* entity) {
  if (!entity) return 0;
  // The old shading goes first, so the entity's earlier meshes and lines do not stay in the
  // bundles beside the new ones.
  const int removed = RemoveEntityShading(db, ShadingEntityKey(entity));
  const int built = BuildEntityShading(db, entity);
  if (built < 0) return -1;
  // A removal alone also counts as a change: an entity that now converts to nothing still answers
  // 1 if it had shading before.
  return removed > 0 || built > 0 ? 1 : 0;
}

int RebuildShadingRange(Database& db, Index* entity, int flag) {
  // Only built data is kept current: a drawing whose 3D view never asked
  // for it is built whole when it does.
  if (!entity || !HasShadingData(db)) return 0;
  ShadingModel& model = ModelOf(db);
  int status = 0;
  {
    model.entityOverride = 0;
    ShadingBuildState state;
    // The state starts from the model's data mask and is then passed through GetShadingEntityInfo
    // for each mode 1 entity in list order, even those whose `stat` leads to no rebuild.
    ShadingBuildState::Init(state, model.dataMask);

    Index* first = entity;
    Index* last = nullptr;  // exclusive end
    // In a list A, B, C, D with `entity` at C, flag 0 handles A, B, C and any other flag handles
    // C, D.
    if (flag == 0) {
      while (first->prev) first = first->prev;
      last = entity->next;
    }
    // Stops at the first step that runs out of memory. The views are still refreshed afterwards,
    // so they show what was done up to then.
    for (Index* e = first; e != last && status >= 0; e = e->next) {
      if (ServicesEntityMode(*e) != 1) continue;
      // Must be set before the entity is converted, since the converters read the figure-group
      // filter's answer from the model.
      model.entityOverride = GetShadingEntityInfo(state, e);
      switch (e->stat) {
        // Built without a removal first, so this case relies on the entity having no shading yet;
        // `stat` 1 goes through AddEntityShading, which clears the old shading.
        case 0:
          if (!ServicesIsHidden(*e)) Fold(status, BuildEntityShading(db, e));
          break;
        case 1:
          if (!ServicesIsHidden(*e)) Fold(status, AddEntityShading(db, e));
          break;
        case 2:
          // The key is formed with the deleted bit clear, so a deleted entity still finds the
          // shading it was given while it was alive.
          if (ServicesIsHidden(*e)) Fold(status, RemoveEntityShading(db, ShadingEntityKey(e)));
          break;
        default:
          break;
      }
    }
    RefreshShadingViews(db);
    // Outside a build the override has to be 0, or the last entity's answer would affect later
    // conversions.
    model.entityOverride = 0;
  }
  return status;
}

int RebuildShadingEntities(Database& db, const std::vector<Index*>& removed, const std::vector<Index*>& changed) {
  if (!HasShadingData(db)) return 0;
  ShadingModel& model = ModelOf(db);
  int status = 0;
  {
    model.entityOverride = 0;
    ShadingBuildState state;
    ShadingBuildState::Init(state, model.dataMask);
    // Removals run before changes, so an entity in both lists ends up shaded again unless its
    // deleted bit is set.
    for (Index* e : removed) {
      if (status < 0) break;
      if (e && ServicesEntityMode(*e) == 1) Fold(status, RemoveEntityShading(db, ShadingEntityKey(e)));
    }
    for (Index* e : changed) {
      if (status < 0) break;
      if (!e || ServicesEntityMode(*e) != 1) continue;
      model.entityOverride = GetShadingEntityInfo(state, e);
      if (!ServicesIsHidden(*e)) Fold(status, AddEntityShading(db, e));
    }
    RefreshShadingViews(db);
    model.entityOverride = 0;
  }
  return status;
}

// ---- Temporary shading ------------------------------------------------------------

void ClearShadingList(Database& db, ShadingList list, int redraw) {
  if (ShadingModel* model = FindModel(db)) ListOf(*model, list).clear();
  // Reset even when there is no model. A caller that wants a mode must therefore set it after
  // clearing, as BuildClipPlaneShading does.
  if (list == ShadingList::kTransparent) db.Shading().transparentMode = 0;
  if (redraw) InvalidateWindows(db);
}

// The pointers are borrowed: the model keeps ownership, and they are valid only until the list is
// cleared or the model is dropped.
std::vector<RenderEntity*> ShadingListEntities(Database& db, ShadingList list) {
  std::vector<RenderEntity*> entities;
  if (ShadingModel* model = FindModel(db)) {
    for (const auto& e : ListOf(*model, list)) entities.push_back(e.get());
  }
  return entities;
}

namespace {

void SetVector(double out[3], const Point3d& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// One rectangle section: centred at `centre`, `width` along `x`, `height`
// across it, in the plane whose normal is `normal`.
void SetRectangleSection(SRectangle& section, const Point3d& centre, const Point3d& x, const Point3d& normal,
                         double width, double height, uint16_t colour) {
  // Fields not set below stay zero, so the converter never reads leftover memory.
  std::memset(&section, 0, sizeof section);
  section.head.col = colour;
  SetVector(section.o, centre);
  SetVector(section.x, x);
  SetVector(section.z, normal);
  section.r[0] = width;
  section.r[1] = height;
}

// Converts a record into a new entity of the transparent list; false when
// memory ran out.
template <typename Record, typename Converter>
bool AddTransparentEntity(Database& db, const Record& record, Converter convert) {
  ShadingModel& model = ModelOf(db);
  std::unique_ptr<RenderEntity> entity(new (std::nothrow) RenderEntity);
  if (!entity) return false;
  const int made = convert(db, entity.get(), &record);
  if (made < 0) return false;
  // A conversion that makes nothing (0) is no failure: the empty entity is freed here, and the
  // caller goes on with its next record.
  if (made > 0) model.transparentEntities.push_back(std::move(entity));
  return true;
}

Point3d Along(const Point3d& a, const Point3d& b, double s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

void ShowTransparentList(Database& db) {
  // Buffers are created for each entity before the windows are invalidated, so the repaint finds
  // them ready.
  for (RenderEntity* e : ShadingListEntities(db, ShadingList::kTransparent)) NotifyEntityAdded(db, *e);
  InvalidateWindows(db);
}

}  // namespace

void BuildClipPlaneShading(Database& db, const std::vector<ClipPlaneRecord>& clips, uint8_t mode) {
  ClearShadingList(db, ShadingList::kTransparent, 0);
  ShadingModel& model = ModelOf(db);
  // A temporary colour would override the colours set on the sections, and an entity colour left
  // from an earlier conversion would stand in for a missing one. Both are cleared so that the
  // records' own colours count.
  model.tempColour = 0;
  model.entityColour = 0;
  db.Shading().transparentMode = mode;
  constexpr double kThickness = 10.0;
  constexpr uint16_t kTransparentColour = 291;
  constexpr uint16_t kBackColour = 290;
  for (const ClipPlaneRecord& clip : clips) {
    if (!clip.shown || !clip.active) continue;
    Point3d n{};
    // A normal that cannot be normalised gives no plane, so that clip is skipped and the others
    // are still shown.
    if (NormalizeVector(clip.normal, &n) != 0) continue;
    // The box's thickness runs along the normal; its width runs level
    // across the normal (along X for a level plane), as the turn about Z by
    // the normal's plan angle and about Y by its elevation leaves it.
    Point3d widthAxis{-n.y, n.x, 0};
    // For a normal along Z the vector (-n.y, n.x, 0) is zero and X is used instead; for the normal
    // (1, 0, 0) the width runs along (0, 1, 0).
    if (NormalizeVector(widthAxis, &widthAxis) != 0) widthAxis = {1, 0, 0};
    const double s = clip.flip ? -1.0 : 1.0;
    // With an offset of 100 the two faces lie at 105 and 95 along the normal, or at 95 and 105
    // when flipped. The slab fills the same space either way; the flip only swaps which face is
    // `first`.
    const Point3d first = Along(clip.base, n, clip.offset + s * kThickness / 2);
    const Point3d second = Along(first, n, -s * kThickness);
    SRectangle2 box{};
    box.col = clip.colour;
    // Only the transparent colour gets a different back face, which tells the two sides of the
    // plane apart; any other colour is used on both.
    const uint16_t backColour = clip.colour == kTransparentColour ? kBackColour : clip.colour;
    SetRectangleSection(box.s[0], first, widthAxis, n, clip.width, clip.height, clip.colour);
    SetRectangleSection(box.s[1], second, widthAxis, n, clip.width, clip.height, backColour);
    // Out of memory ends the loop, but the boxes already made are still shown below.
    if (!AddTransparentEntity(db, box, ConvertSrectangle2)) break;
  }
  ShowTransparentList(db);
}

void BuildMoveArrow(Database& db, const Point3d& point, const Point3d& direction, const Point3d& reference) {
  ClearShadingList(db, ShadingList::kTransparent, 0);
  ShadingModel& model = ModelOf(db);
  model.tempColour = 0;
  model.entityColour = 0;
  Matrix4d toFrame{};
  Matrix4d fromFrame{};
  AxisFrameMatricesZ(direction, reference, &toFrame, &fromFrame);
  // The rows of `fromFrame` serve as the frame's axes in model space: x is the way the arrow
  // points, y lies across it in its plane, and z is the direction of its thickness.
  const Point3d x{fromFrame.m[0][0], fromFrame.m[0][1], fromFrame.m[0][2]};
  const Point3d y{fromFrame.m[1][0], fromFrame.m[1][1], fromFrame.m[1][2]};
  const Point3d z{fromFrame.m[2][0], fromFrame.m[2][1], fromFrame.m[2][2]};
  constexpr uint16_t kArrowColour = 291;
  // A flat arrow in the frame's XY plane: a shaft 600 long and 60 wide from
  // the point, a triangular head 300 long beyond it, both 20 thick.
  constexpr double kShaft = 600;
  constexpr double kShaftWidth = 60;
  constexpr double kHead = 300;
  constexpr double kThickness = 20;
  SRectangle2 shaft{};
  shaft.col = kArrowColour;
  // The section's normal is x and its width runs along y, which leaves the 20 of thickness along
  // z, centred on the point.
  SetRectangleSection(shaft.s[0], point, y, x, kShaftWidth, kThickness, kArrowColour);
  SetRectangleSection(shaft.s[1], Along(point, x, kShaft), y, x, kShaftWidth, kThickness, kArrowColour);
  if (!AddTransparentEntity(db, shaft, ConvertSrectangle2)) return;

  // An equilateral triangle whose tip lies kHead beyond the shaft: its
  // centre lies two thirds of the height behind the tip.
  SPolygon2 head{};
  head.head.col = kArrowColour;
  // The centre lies 600 + 300 / 3 = 700 from the point. With the radius 300 * 2 / 3 = 200 the tip
  // reaches 900, and the base, half a radius behind the centre, falls at 600, where the shaft
  // ends.
  const Point3d centre = Along(point, x, kShaft + kHead / 3);
  for (int side = 0; side < 2; ++side) {
    SPolygon& section = head.s[side];
    section.head.col = kArrowColour;
    // The two triangles lie 10 below and 10 above the centre plane, which matches the shaft's
    // thickness of 20.
    SetVector(section.o, Along(centre, z, (side == 0 ? -0.5 : 0.5) * kThickness));
    SetVector(section.x, x);
    SetVector(section.z, z);
    section.r = kHead * 2 / 3;
    section.n = 3;
  }
  if (!AddTransparentEntity(db, head, ConvertSpolygon2)) return;
  ShowTransparentList(db);
}

// ---- Flags, counts, area --------------------------------------------------------------

void SetLayerShadingFlag(Database& db, int layer, uint8_t value) {
  // A layer outside 1..1549 is ignored, which keeps the write inside the flag array.
  if (layer >= 1 && layer <= kServicesMaxShadedLayer) db.Shading().layerFlags[layer] = value;
}

void CountShadingByLayer(Database& db, int32_t counts[kShadingLayerFlagCount]) {
  // Cleared before the model is looked up, so a drawing without a model reports zeros. The count
  // is of entities, not of their meshes or lines.
  std::memset(counts, 0, sizeof(int32_t) * kShadingLayerFlagCount);
  const ShadingModel* model = FindModel(db);
  if (!model) return;
  for (const auto& entry : model->entities) {
    const uint32_t layer = entry.second->layer;
    if (layer >= 1 && layer <= static_cast<uint32_t>(kServicesMaxShadedLayer)) ++counts[layer];
  }
}

void GetShadingArea(const Database& db, float area[4], float minimum[3], float maximum[3]) {
  for (int i = 0; i < 4; ++i) area[i] = db.Shading().clientRect[i];
  for (int i = 0; i < 3; ++i) {
    // The model box holds the three minimum coordinates first, then the three maximum ones.
    minimum[i] = db.Shading().modelBox[i];
    maximum[i] = db.Shading().modelBox[i + 3];
  }
}

double GetShadingTextScale(const Database& db) { return db.Shading().settings.RenderScale(); }

// ---- Stored settings and keyframes ------------------------------------------------------

void LoadShadingSettings(Database& db) {
  RenderKeyframeArray& keyframes = db.Shading().keyframes;
  keyframes.clear();
  // Masks and keyframes are reset before the lookup, so a drawing without stored settings does not
  // keep the previous values.
  ResetShadingMasks(db);
  Index* setrender = FindSetrender(db);
  if (!setrender) return;

  uint8_t modelMask[kModelMaskSize];
  // Read into a local buffer first, so a missing or failed record leaves the reset mask untouched.
  if (GetSubrecord(setrender, kKindModelmask, 1, modelMask) == kDbOk)
    std::memcpy(db.Shading().modeNumberFlags, modelMask, sizeof modelMask);
  // The copies use the stored mask sizes, so these must equal the sizes of the flag arrays.
  static_assert(kLayerMaskSize == kShadingLayerFlagCount && kModelMaskSize == kShadingModeFlagCount);
  std::vector<uint8_t> layerMask(kLayerMaskSize);
  if (GetSubrecord(setrender, kKindLayermask, 1, layerMask.data()) == kDbOk)
    std::memcpy(db.Shading().layerFlags, layerMask.data(), kLayerMaskSize);

  Vec3Record loc{};
  // `n` counts from 1 and ties the records together: the n-th position, name, angles and flag form
  // one keyframe. The first missing position ends the list.
  for (int32_t n = 1; GetSubrecord(setrender, kKindLoc, n, &loc) == kDbOk; ++n) {
    // A position that does not fit a float is skipped, but `n` still advances, so later keyframes
    // keep their own names and angles.
    if (!IsFloatRangePoint(loc.v)) continue;
    RenderKeyframe keyframe;
    for (int i = 0; i < 3; ++i) keyframe.position[i] = static_cast<float>(loc.v[i]);
    char* name = nullptr;
    if (GetSubrecord(setrender, kKindName, n, &name) == kDbOk && name) {
      keyframe.name = name;
      // The store hands out an allocated string; it is copied into the keyframe and must then be
      // released here.
      DbFree(name);
    }
    Vec2Record angles{};
    if (GetSubrecord(setrender, kKindDloc, n, &angles) == kDbOk) {
      // The two angles are stored in reverse order: the record's first value is `angles[1]`.
      // SaveShadingSettings swaps them the same way, so the two must change together.
      keyframe.angles[1] = static_cast<float>(angles.v[0]);
      keyframe.angles[0] = static_cast<float>(angles.v[1]);
    }
    int32_t flag = 0;
    keyframe.flag = GetSubrecord(setrender, kKindInt, n, &flag) == kDbOk && flag != 0 ? 1 : 0;
    keyframes.push_back(std::move(keyframe));
  }
}

void SaveShadingSettings(Database& db) {
  WithDrawingCurrent(db, [&db] {
    Index* setrender = FindSetrender(db);
    if (!setrender) {
      if (NewEntity(&setrender) != kDbOk || !setrender) return;
      if (SetEntityClass(setrender, kClassSetrender) != kDbOk || AssignEntityNumbers(setrender) != kDbOk) {
        // The new entity is not linked into the store yet, so on failure it is simply freed and
        // the drawing stays as it was.
        FreeEntity(setrender);
        return;
      }
      LinkAtStoreHead(setrender);
      IndexMapAdd(setrender);
    }
    // Every kind written below goes first, the keyframes' `int` flags too:
    // a kind left behind would pile up with each save.
    for (int32_t kind : {kKindLayermask, kKindModelmask, kKindLoc, kKindDloc, kKindName, kKindInt})
      DeleteSubrecordsOfKind(setrender, kind);
    if (AddSubrecords(setrender, kKindLayermask, {db.Shading().layerFlags}) != kDbOk) return;
    if (AddSubrecords(setrender, kKindModelmask, {db.Shading().modeNumberFlags}) != kDbOk) return;
    // One record of each of the four kinds is added per keyframe, even for an empty name or a zero
    // flag. Leaving one out would shift the numbering by which LoadShadingSettings matches them.
    for (const RenderKeyframe& keyframe : db.Shading().keyframes) {
      const Vec3Record loc{{keyframe.position[0], keyframe.position[1], keyframe.position[2]}};
      const Vec2Record angles{{keyframe.angles[1], keyframe.angles[0]}};
      const int32_t flag = keyframe.flag ? 1 : 0;
      if (AddSubrecords(setrender, kKindLoc, {&loc}) != kDbOk ||
          AddSubrecords(setrender, kKindDloc, {&angles}) != kDbOk ||
          AddSubrecords(setrender, kKindName, {keyframe.name.c_str()}) != kDbOk ||
          AddSubrecords(setrender, kKindInt, {&flag}) != kDbOk)
        return;
    }
  });
}
