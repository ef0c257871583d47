// The drawing passes of a canvas and the drawing of one entity: which
// entities a pass takes, in which order, through which views and clip
// items, and in which colour, pen width and line pattern.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/entity_overrides.h"
#include "canvas2d/view_mapping.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/ole_items.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/status.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"

namespace {

// A view's clip frame, drawn only in the view of its name.
constexpr int kClassViewClip = 6;
// Classes drawn as a whole, after every other entity of their pass.
constexpr int kClassBitmap = 60;
constexpr int kClassOleItem = 93;
// The layer of the screen entities of an extra screen.
constexpr int kExtraScreenLayer = 1538;
// The colour that erases: the paper's.
constexpr int kColourErase = 299;
constexpr int kLastColour = 299;
constexpr int kLastPenWidth = 29;
constexpr int kLastLinePattern = 44;
constexpr int kLastSheetScreen = 63;
constexpr int kLastModeNumber = 63;
constexpr int kMaxClipItems = 64;
// Bit values of the mask bytes: bit 0 marks a layer for grey drawing,
// bit 1 hides.
constexpr uint8_t kMaskGrey = 1;
constexpr uint8_t kMaskHidden = 2;
// Bit 1 of an embedded item's "flag": drawn over a filled background.
constexpr uint32_t kOleFlagOpaque = 0x2;
// The window colour behind an opaque embedded item (BBGGRR): white on
// every canvas, the screen's window colour being white too.
constexpr DeviceColor kWindowColour = 0xFFFFFF;

int ModeOf(const Index& e) { return static_cast<int>(e.flags >> 30); }
int ModeNumberOf(const Index& e) { return static_cast<int>((e.flags >> 24) & 0x3F); }
bool IsDeleted(const Index& e) { return (e.flags & kFlagsDelBit) != 0; }
int LayerOf(const Index& e) { return e.layer & 0xFFFF; }
uint64_t NumberOf(const Index& e) { return (static_cast<uint64_t>(e.flags & 0x7FFFFF) << 32) | e.no; }
bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// The first subrecord data of a kind, or null.
const void* FirstData(const Index& e, uint32_t kind) {
  for (const SubrecordNode* n = e.firstSubrecord; n; n = n->next)
    if (n->kind == kind) return n->data;
  return nullptr;
}

// The n-th (0 first) subrecord data of a kind, or null.
const void* NthData(const Index& e, uint32_t kind, int n) {
  for (const SubrecordNode* node = e.firstSubrecord; node; node = node->next)
    if (node->kind == kind && n-- == 0) return node->data;
  return nullptr;
}

// A 32-bit word of a subrecord (word 0 first); false when absent.
bool Word(const Index& e, uint32_t kind, int word, int32_t* value) {
  for (const SubrecordNode* n = e.firstSubrecord; n; n = n->next) {
    if (n->kind != kind) continue;
    if (n->length < static_cast<int32_t>((word + 1) * sizeof(int32_t))) return false;
    std::memcpy(value, static_cast<const char*>(n->data) + word * sizeof(int32_t), sizeof(int32_t));
    return true;
  }
  return false;
}

// The layer's default style word (a layer outside 1..1549 reads layer 1's).
uint32_t LayerStyle(int layer) {
  const StoreContext& store = CurrentStore();
  return store.LayerDefaultStyle[InRange(layer, 1, kMaxEntityLayer) ? layer : 1];
}

// The dimension settings an entity without its own draws with.
MeasureSizeRecord& DrawingMeasureSize() {
  static MeasureSizeRecord record{};
  return record;
}

}  // namespace

int PLCanvas::BeginPasses(int mode) {
  if (IsRasterShown()) {
    TakeRasterColours();
    ClearBackground();
  }
  DrawGrids();
  if (m_nScreen > kLastSheetScreen && m_nViews == 1) DrawViewFrame(m_views[0]);
  if (mode == 1) m_bStop = 0;
  return GetFillMode() & 0x1F;
}

int PLCanvas::DrawAll(int mode) {
  const int fill = BeginPasses(mode);
  int stop = 0;
  int found = 0;
  // Entities without a display-colour override first, then the
  // highlighted ones over them.
  if (fill != 0)
    stop = DrawPass(mode, nullptr, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride,
                    kPassSkipOverridden | kPassFillOnly, nullptr);
  if (!stop)
    stop = DrawPass(mode, nullptr, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride,
                    kPassSkipOverridden | kPassLineOnly, &found);
  if (!stop && found) {
    if (fill != 0)
      stop = DrawPass(mode, nullptr, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride,
                      kPassOnlyOverridden | kPassFillOnly, nullptr);
    if (!stop)
      stop = DrawPass(mode, nullptr, kUseStoredOverride, kUseStoredOverride, kUseStoredOverride,
                      kPassOnlyOverridden | kPassLineOnly, nullptr);
  }
  if (!stop && IsRasterShown()) (void)SaveImage();  // without an image the raster is drawn again next time
  if (mode == 1) (void)StopDrawing();               // the drawing is over, stopped or not
  return stop ? 0 : 1;
}

int PLCanvas::DrawPass(int mode, const ViewRecord* view, int colour, int pattern, int pen, int flags, int* found) {
  int met = 0;
  int stop = 0;
  // Bitmaps and embedded items cover what lies under them: they go last.
  std::vector<Index*> deferred;
  const bool anyOverrides = AnyEntityOverrides();
  Index* const head = CurrentStore().StoreHead;
  for (Index* e = GetFirstEntity(); e && !stop; e = (e == head) ? nullptr : e->prev) {
    if (IsDeleted(*e)) continue;
    const int32_t overridden = anyOverrides ? GetEntityOverrides(*e).colour : 0;
    if (overridden != 0) met = 1;
    if ((flags & kPassOnlyOverridden) && overridden == 0) continue;
    if ((flags & kPassSkipOverridden) && overridden != 0) continue;
    if (e->classNo == kClassBitmap || e->classNo == kClassOleItem) {
      deferred.push_back(e);
      continue;
    }
    DrawEntity(e, view, colour, pattern, pen, flags);
    if (mode == 1) stop = PumpMessages();
  }
  for (size_t i = 0; i < deferred.size() && !stop; ++i) {
    Index* e = deferred[i];
    DrawEntity(e, view, colour, pattern, pen, flags);
    if (mode == 1) stop = PumpMessages();
  }
  if (found) *found = met;
  return stop;
}

void PLCanvas::DrawEntity(Index* entity, const ViewRecord* v0, int colour, int pattern, int pen, int flags) {
  if (!entity) return;
  const Index& e = *entity;
  EntityDrawOverrides stored = GetEntityOverrides(e);
  bool keep = false;

  // Overrides: -1 the stored one, -2 none, else the one given.
  if (colour == kUseStoredOverride) {
    m_nColorOverride = stored.colour;
    (void)SetFillMode(kFillXorComposite);  // the previous mode is not needed back
  } else if (colour == kNoOverride) {
    m_nColorOverride = 0;
    (void)SetFillMode(kFillMask);  // likewise
  } else {
    m_nColorOverride = colour;
    // The paper colour erases the entity and is never kept: an entity that
    // comes back (redo) would otherwise draw invisibly from then on, and
    // the drawing below the canvases cannot reach the kept overrides to
    // clear them.
    if (!(flags & kPassKeepOverrides) && colour != kColourErase) {
      stored.colour = colour;
      keep = true;
    }
    (void)SetFillMode(colour == kColorHighlighted ? kFillXorComposite : kFillCopy);  // likewise
  }
  (void)SetRegionCombineMode(0);  // every polygon of the entity fills at once
  auto take = [&](int given, int32_t storedValue, int32_t* field, int32_t* storedField) {
    if (given == kUseStoredOverride) {
      *field = storedValue;
    } else if (given == kNoOverride) {
      *field = 0;
    } else {
      *field = given;
      if (!(flags & kPassKeepOverrides)) {
        *storedField = given;
        keep = true;
      }
    }
  };
  take(pattern, stored.pattern, &m_nLinePatternOverride, &stored.pattern);
  take(pen, stored.pen, &m_nPenWidthOverride, &stored.pen);
  if (keep) SetEntityOverrides(e, stored);

  // A deleted entity is drawn only in a colour given for it (to erase it),
  // never in a stored one.
  if (IsDeleted(e) && colour <= 0) return;
  const int classNo = e.classNo;
  const int layer = LayerOf(e);
  const int typeIndex = GetEntityTypeIndex(&e);
  const StoreContext& store = CurrentStore();
  if (!(flags & kPassNoClassMask)) {
    if (!InRange(classNo, 1, kMaxEntityClass)) return;
    if (store.EntityMaskTable[typeIndex] & kMaskHidden) return;
  }
  if (!(flags & kPassNoLayerMask)) {
    if (!InRange(layer, 1, kMaxEntityLayer)) return;
    if (store.LayerMaskTable[layer] & kMaskHidden) return;
  }

  // The views the entity shows in.
  const ViewRecord* views[kCanvasMaxViews];
  int viewCount = 0;
  const int entityMode = ModeOf(e);
  const int modeNumber = ModeNumberOf(e);
  if (entityMode == 1) {
    auto shows = [&](const ViewRecord& v) {
      if (!(flags & kPassNoClassMask)) {
        if (!InRange(classNo, 1, kMaxEntityClass)) return false;
        if (v.entityMask[typeIndex] & kMaskHidden) return false;
      }
      if (!(flags & kPassNoLayerMask)) {
        if (!InRange(layer, 1, kMaxEntityLayer)) return false;
        if (v.layerMask[layer] & kMaskHidden) return false;
      }
      if (!(flags & kPassNoViewModeMask)) {
        if (!InRange(modeNumber, 1, kLastModeNumber)) return false;
        if (v.modelMask[modeNumber] & kMaskHidden) return false;
      }
      // A clip frame of a view draws only in the view it belongs to.
      if (classNo == kClassViewClip && (v.name == nullptr || CompareEntityName(&e, v.name) != 0)) return false;
      return true;
    };
    if (v0) {
      if (shows(*v0)) views[viewCount++] = v0;
    } else {
      for (int i = 0; i < m_nViews && i < kCanvasMaxViews; ++i)
        if (m_views[i] && shows(*m_views[i])) views[viewCount++] = m_views[i];
    }
    if (viewCount == 0) return;
  } else if (entityMode == 0) {
    if (InRange(m_nScreen, 1, kLastSheetScreen)) {
      if (!(flags & kPassAnyScreenMode) && modeNumber != m_nScreen) return;
    } else if (modeNumber != 0 || layer != kExtraScreenLayer || NumberOf(e) != static_cast<uint64_t>(m_nScreen)) {
      return;
    }
  } else {
    return;
  }

  // Dimension settings: the entity's own, else the drawing's.
  if (const void* own = FirstData(e, kKindMeasuresize)) {
    m_pMeasureSize = static_cast<const MeasureSizeRecord*>(own);
  } else {
    MeasureSizeRecord& drawing = DrawingMeasureSize();
    if (m_pDatabase) m_pDatabase->Tables().GetMeasureSize(&drawing);
    m_pMeasureSize = &drawing;
  }

  // Colour.
  int32_t word = 0;
  if (m_nColorOverride == 0 && Word(e, kKindTempcolor, 1, &word)) m_nColorOverride = word;
  if (m_bGreyMask && m_nColorOverride == 0 && InRange(layer, 1, kMaxEntityLayer) &&
      (store.LayerMaskTable[layer] & kMaskGrey))
    m_nColorOverride = kColorGreyMasked;
  const int32_t colourOverride = m_nColorOverride;
  const uint32_t layerStyle = LayerStyle(layer);
  if (m_nColorOverride != 0) {
    m_nEntityColor = 0;
  } else {
    int32_t c = 0;
    (void)Word(e, kKindColor, 0, &c);  // missing: 0, the layer's colour below
    if (!InRange(c, 1, kLastColour)) c = static_cast<int32_t>(layerStyle >> 16);
    if (!InRange(c, 1, kLastColour)) c = 1;
    m_nEntityColor = c;
  }

  // Pen width and line pattern.
  if ((m_nPenWidthOverride == 0 || m_nLinePatternOverride == 0) && Word(e, kKindTempstyle, 1, &word)) {
    if (m_nPenWidthOverride == 0) m_nPenWidthOverride = (word >> 8) & 0xFF;
    if (m_nLinePatternOverride == 0) m_nLinePatternOverride = word & 0xFF;
  }
  m_nEntityPenWidth = 0;
  m_nEntityLinePattern = 0;
  if (m_nPenWidthOverride == 0 || m_nLinePatternOverride == 0) {
    int32_t style = 0;
    (void)Word(e, kKindStyle, 0, &style);  // missing: 0, the layer's style below
    if (m_nPenWidthOverride == 0) {
      int w = (style >> 8) & 0xFF;
      if (!InRange(w, 1, kLastPenWidth)) w = static_cast<int>((layerStyle >> 8) & 0xFF);
      if (!InRange(w, 1, kLastPenWidth)) w = 1;
      m_nEntityPenWidth = w;
    }
    if (m_nLinePatternOverride == 0) {
      int p = style & 0xFF;
      if (!InRange(p, 1, kLastLinePattern)) p = static_cast<int>(layerStyle & 0xFF);
      if (!InRange(p, 1, kLastLinePattern)) p = 1;
      m_nEntityLinePattern = p;
    }
  }

  // Through every view (or none) and every clip item of the entity's model.
  for (int i = 0; i < std::max(viewCount, 1); ++i) {
    const ViewRecord* v = viewCount > 0 ? views[i] : nullptr;
    m_nColorOverride = colourOverride;
    const ClipFrameRecord* clips[kMaxClipItems];
    int clipCount = 0;
    if (v && !(flags & kPassNoClipItems)) {
      for (const ClipFrameRecord* c = v->clipFrames; c && clipCount < kMaxClipItems; c = c->next)
        if (c->key == modeNumber) clips[clipCount++] = c;
    }
    if (v && m_bGreyMask && m_nColorOverride == 0 && InRange(layer, 1, kMaxEntityLayer) &&
        (v->layerMask[layer] & kMaskGrey))
      m_nColorOverride = kColorGreyMasked;
    m_pCurrentView = v;
    SetViewWindow(v);
    for (int k = 0; k < std::max(clipCount, 1); ++k) {
      m_pCurrentClip = clipCount > 0 ? clips[k] : nullptr;
      DrawEntityPrimitives(entity, flags);
    }
  }
  FlushDirtyIfFull();
}

void PLCanvas::DrawEntitySet(Index* const* entities, int count, const ViewRecord* view, int colour, int pattern,
                             int pen, int flags) {
  if (!entities) return;
  for (int i = 0; i < count; ++i) DrawEntity(entities[i], view, colour, pattern, pen, flags);
}

void PLCanvas::DrawLayers(const uint8_t* layers, int colour, int pattern, int pen, int flags) {
  if (!layers) return;
  Index* const head = CurrentStore().StoreHead;
  for (Index* e = GetFirstEntity(); e; e = (e == head) ? nullptr : e->prev) {
    if (IsDeleted(*e)) continue;
    const int layer = LayerOf(*e);
    if (!InRange(layer, 0, kLayerMaskTableSize - 1) || layers[layer] == 0) continue;
    DrawEntity(e, nullptr, colour, pattern, pen, flags);
  }
}

void PLCanvas::DrawEntityByNumber(uint64_t number, const ViewRecord* view, int colour, int pattern, int pen,
                                  int flags) {
  Index* entity = nullptr;
  if (FindEntityByNumber(number, &entity) != kDbOk || !entity) return;
  DrawEntity(entity, view, colour, pattern, pen, flags);
}

void PLCanvas::DrawEntityPrimitives(Index* entity, int flags) {
  if (!entity) return;
  SubrecordNode* list = entity->firstSubrecord;
  if (flags & kPassFillOnly) {
    FillEntityList(list);
    return;
  }
  if (entity->classNo == kClassOleItem && m_nColorOverride != kColourErase) FitOleFrame(entity);
  if (!(flags & kPassLineOnly)) FillEntityList(list);
  DrawEntityList(list);
  if (entity->classNo == kClassOleItem)
    DrawOleEntity(entity);
  else if (entity->classNo == kClassBitmap)
    DrawBitmapEntity(entity);
}

int PLCanvas::DrawViewSubstitute(const Index* chain) {
  if (!m_pCurrentView || !chain || !m_pCurrentView->name) return 0;
  Index* substitute = nullptr;
  // The chain is only searched; the search takes it unqualified.
  if (FindEntityByName(const_cast<Index*>(chain), m_pCurrentView->name, &substitute) != kDbOk || !substitute) return 0;
  for (const SubrecordNode* n = substitute->firstSubrecord; n; n = n->next) {
    switch (n->kind) {
      case kKindPline:
        DrawPline(*static_cast<const PLine*>(n->data));
        break;
      case kKindPtext:
        DrawPtext(*static_cast<const PText*>(n->data));
        break;
      case kKindSpolyline:
        OutlineSpolyline(*static_cast<const SPolyline*>(n->data));
        break;
      default:
        break;
    }
  }
  return 1;
}

namespace {

// A rectangle meets the clip window (strictly, on x and y).
bool MeetsClip(const PLCanvas& canvas, double x1, double y1, double x2, double y2) {
  const double x0 = std::min(x1, x2), xm = std::max(x1, x2);
  const double y0 = std::min(y1, y2), ym = std::max(y1, y2);
  return xm > canvas.m_clipMin.x && canvas.m_clipMax.x > x0 && ym > canvas.m_clipMin.y && canvas.m_clipMax.y > y0;
}

}  // namespace

void PLCanvas::DrawBitmapEntity(const Index* entity) {
  if (!entity) return;
  const auto* name = static_cast<const char*>(FirstData(*entity, kKindFilename));
  const auto* box = static_cast<const DLoc2Record*>(FirstData(*entity, kKindDloc2));
  if (!name || !box) return;
  const double x1 = box->v[0][0], y1 = box->v[0][1], x2 = box->v[1][0], y2 = box->v[1][1];
  if (!MeetsClip(*this, x1, y1, x2, y2)) return;
  if (m_nColorOverride == kColourErase) {
    FillBackgroundRect(x1, y1, x2, y2);
    return;
  }
  const std::string file = ConvertText(name, TextCode::EucJp, TextCode::Cp932);
  DrawDeviceBitmapFile(file.c_str(), x1, y1, x2, y2);
}

void PLCanvas::DrawOleEntity(const Index* entity) {
  if (!entity) return;
  const auto* first = static_cast<const PLine*>(NthData(*entity, kKindPline, 0));
  const auto* third = static_cast<const PLine*>(NthData(*entity, kKindPline, 2));
  if (!first || !third) return;
  const double x1 = first->s[0], y1 = first->s[1], x2 = third->s[0], y2 = third->s[1];
  if (!MeetsClip(*this, x1, y1, x2, y2)) return;
  if (m_nColorOverride == kColourErase) {
    FillBackgroundRect(x1, y1, x2, y2);
    return;
  }
  if (!m_pDatabase) return;
  const FOleClientItem* item =
      m_pDatabase->Views().GetOleItem(m_pDatabase->Views().FindOleItem(EntityIdOf(*entity) & ~kIdDelBit));
  if (!item) return;
  int32_t flag = 0;
  (void)Word(*entity, kKindFlag, 0, &flag);  // missing: drawn over what lies under it
  DrawDeviceOleItem(item, x1, y1, x2, y2, (flag & kOleFlagOpaque) ? 1 : 0, kWindowColour);
}

int PLCanvas::StopDrawing() {
  if (m_bStop) return 0;
  m_bStop = 1;
  return 1;
}

void PLCanvas::SetViewWindow(const ViewRecord* view) {
  m_clipMin = m_visibleMin;
  m_clipMax = m_visibleMax;
  if (!view) return;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ViewWindowOf(*view, &x0, &y0, &x1, &y1);
  m_clipMin.x = std::max(m_clipMin.x, x0);
  m_clipMin.y = std::max(m_clipMin.y, y0);
  m_clipMax.x = std::min(m_clipMax.x, x1);
  m_clipMax.y = std::min(m_clipMax.y, y1);
}

Index* PLCanvas::GetFirstEntity() const {
  // The chain runs from the newest (the head) to the oldest.
  Index* e = CurrentStore().StoreHead;
  if (!e) return nullptr;
  while (e->next) e = e->next;
  return e;
}
