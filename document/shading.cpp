/*
 * Keeps the shading settings of a drawing and passes shading work to one renderer installed for
 * the process. The settings live in the ShadingData of the Database, and the functions here reset
 * them or copy them in and out. The calls that act on shaded data go straight to the renderer;
 * without one they do nothing or return 0, so SetShadingRenderer must run before they have an
 * effect. The tests at the end read flags handed in by the caller and decide whether a layer, mode
 * number or sheet is drawn.
 */
#include "document/shading.h"

#include <cfloat>
#include <cstring>

#include "document/database.h"

namespace {

// Shared by all drawings and not deleted here, so whoever installs a renderer must set null or
// another one before destroying it.
ShadingRenderer* InstalledRenderer = nullptr;

}  // namespace

// ---- The drawing's shading data ---------------------------------------------

void ResetShadingExtents(Database& db, int /*redraw*/) {
  ShadingData& s = db.Shading();
  s.flags = 0;
  s.transparentMode = 0;
  // The box starts inside out, each minimum at FLT_MAX and each maximum at -FLT_MAX, so the first
  // point merged by min and max sets both ends. A minimum above its maximum means the box is still
  // empty.
  for (int i = 0; i < 3; ++i) {
    s.modelBox[i] = FLT_MAX;
    s.modelBox[i + 3] = -FLT_MAX;
  }
}

void SetShadingExtents(Database& db, const float minimum[3], const float maximum[3]) {
  if (!minimum || !maximum) return;
  for (int i = 0; i < 3; ++i) {
    // Slots 0..2 hold the minimum and 3..5 the maximum. Their order is not checked.
    db.Shading().modelBox[i] = minimum[i];
    db.Shading().modelBox[i + 3] = maximum[i];
  }
}

void SetShadingClientRects(Database& db, const float lowerLeft[2], const float upperRight[2]) {
  if (!lowerLeft || !upperRight) return;
  db.Shading().clientRect[0] = lowerLeft[0];
  db.Shading().clientRect[1] = lowerLeft[1];
  db.Shading().clientRect[2] = upperRight[0];
  db.Shading().clientRect[3] = upperRight[1];
}

// The pointer is not tested, so the caller must supply room for kShadingViewParamCount values.
void GetShadingViewParams(const Database& db, int32_t params[kShadingViewParamCount]) {
  std::memcpy(params, db.Shading().viewParams, sizeof db.Shading().viewParams);
}

void SetShadingViewParams(Database& db, const int32_t params[kShadingViewParamCount]) {
  std::memcpy(db.Shading().viewParams, params, sizeof db.Shading().viewParams);
}

void ResetShadingMasks(Database& db) {
  std::memset(db.Shading().layerFlags, 0, sizeof db.Shading().layerFlags);
  // 0x44 has the translucent bit (4) set and the hidden bit (2) clear, so ShadingShowsLayer puts
  // these 256 layers in the translucent pass and the zeroed ones in the opaque pass.
  for (int layer = 1025; layer <= 1280; ++layer) db.Shading().layerFlags[layer] = 0x44;
  // 0x11 includes the hidden bit (1), so mode numbers start hidden and the next line clears those
  // to be shown. Afterwards 6 is hidden and 7 is visible; the reverse order would hide them all.
  std::memset(db.Shading().modeNumberFlags, 0x11, sizeof db.Shading().modeNumberFlags);
  for (int modeNumber : {1, 2, 3, 4, 5, 7, 8, 9, 10, 20, 26, 27, 28, 29}) db.Shading().modeNumberFlags[modeNumber] = 0;
}

void GetLayerShadingFlags(const Database* db, uint8_t flags[kShadingLayerFlagCount]) {
  // With either pointer null nothing is copied, and the caller's array keeps what it held.
  if (db && flags) std::memcpy(flags, db->Shading().layerFlags, kShadingLayerFlagCount);
}

void SetLayerShadingFlags(Database* db, const uint8_t flags[kShadingLayerFlagCount]) {
  if (db && flags) std::memcpy(db->Shading().layerFlags, flags, kShadingLayerFlagCount);
}

void GetShadingModelMask(const Database* db, uint8_t flags[kShadingModeFlagCount]) {
  if (db && flags) std::memcpy(flags, db->Shading().modeNumberFlags, kShadingModeFlagCount);
}

void SetShadingModelMask(Database* db, const uint8_t flags[kShadingModeFlagCount]) {
  if (db && flags) std::memcpy(db->Shading().modeNumberFlags, flags, kShadingModeFlagCount);
}

// ---- The renderer's calls -----------------------------------------------------

void SetShadingRenderer(ShadingRenderer* renderer) { InstalledRenderer = renderer; }

ShadingRenderer* GetShadingRenderer() { return InstalledRenderer; }

void ClearShadingData(Database& db, int redraw) {
  if (InstalledRenderer) InstalledRenderer->ClearShadingData(db, redraw);
}

void ClearTransparentShading(Database& db, int redraw) {
  if (InstalledRenderer) InstalledRenderer->ClearTransparentShading(db, redraw);
}

void ClearToolShading(Database& db, int redraw) {
  if (InstalledRenderer) InstalledRenderer->ClearToolShading(db, redraw);
}

void ClearSectionShading(Database& db, int redraw) {
  if (InstalledRenderer) InstalledRenderer->ClearSectionShading(db, redraw);
}

void InvalidateShadingWindows(Database& db) {
  if (InstalledRenderer) InstalledRenderer->InvalidateShadingWindows(db);
}

void PostShadingCommand(Database& db) {
  if (InstalledRenderer) InstalledRenderer->PostShadingCommand(db);
}

void LoadKeyframes(Database& db) {
  if (InstalledRenderer) InstalledRenderer->LoadKeyframes(db);
}

void SaveKeyframes(Database& db) {
  if (InstalledRenderer) InstalledRenderer->SaveKeyframes(db);
}

int RebuildShadingChain(Database& db, Index* entity, int flag) {
  return InstalledRenderer ? InstalledRenderer->RebuildShadingChain(db, entity, flag) : 0;
}

int RebuildEntitiesShading(Database& db, const std::vector<Index*>& leftList, const std::vector<Index*>& cameBackList) {
  return InstalledRenderer ? InstalledRenderer->RebuildEntitiesShading(db, leftList, cameBackList) : 0;
}

int ReplaceEntityShading(Database& db, Index* entity) {
  return InstalledRenderer ? InstalledRenderer->ReplaceEntityShading(db, entity) : 0;
}

void RefreshShadingWindows(Database& db) {
  if (InstalledRenderer) InstalledRenderer->RefreshShadingWindows(db);
}

namespace {
// These are bits of one flag byte and may be set together; hidden is tested first and wins over
// translucent.
constexpr int kLayerHidden = 2;
constexpr int kLayerTranslucent = 4;
constexpr int kModeNumberHidden = 1;
constexpr int32_t kSheetMin = -32768;
constexpr int32_t kSheetMax = 32767;
}  // namespace

bool ShadingShowsLayer(const uint8_t layerFlags[kShadingLayerFlagCount], int32_t layer, int32_t translucent) {
  // Layer 0, negative layers and those past the table count as flag 0: visible and opaque.
  const int flags = layer >= 1 && layer < kShadingLayerFlagCount ? layerFlags[layer] : 0;
  if (flags & kLayerHidden) return false;
  const bool isTranslucent = (flags & kLayerTranslucent) != 0;
  // A visible layer belongs to exactly one of the two passes. After ResetShadingMasks, layer 1100
  // shows only with translucent non-zero, layer 1 only with 0.
  return translucent != 0 ? isTranslucent : !isTranslucent;
}

bool ShadingShowsModeNumber(const uint8_t modeFlags[kShadingModeFlagCount], int32_t modeNumber) {
  if (modeNumber < 0 || modeNumber >= kShadingModeFlagCount) return true;
  return (modeFlags[modeNumber] & kModeNumberHidden) == 0;
}

bool ShadingShowsSheet(const HiddenSheetSet& hidden, int32_t sheet) {
  if (sheet < kSheetMin || sheet > kSheetMax) return true;
  // Shifting by kSheetMin turns sheet -32768 into bit 0, sheet 0 into bit 32768 and sheet 32767
  // into bit 65535. The range test must come first, as a negative difference would become a huge
  // size_t.
  return !hidden.test(static_cast<size_t>(sheet - kSheetMin));
}
