#include "document/raster_underlay.h"

#include <cstring>
#include <new>

#include "document/database.h"
#include "document/file_state.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/failure.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/store.h"

std::string LoadedRasterName;

namespace {

// The library's work codes around a load and a free, passed on unchanged.
constexpr int kRasterWorkLoad = 221;
constexpr int kRasterWorkFree = 241;
// Without the entity's own values.
constexpr double kDefaultRasterScale = 20.0;
constexpr double kDefaultRasterRatio = 1.0;

// A value of the raster entity: the one subrecord of the kind, else the
// default.
double EntityValue(const Index* entity, int32_t kind, double fallback) {
  double value = 0.0;
  return GetSubrecords(entity, kind, {&value}) == 1 ? value : fallback;
}

// A file name without its extension (the last '.' of the name; a CP932
// trail byte is never a '.').
std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string RasterFileOfDrawing(const std::string& drawingPath) {
  const std::string name = PathFileName(drawingPath);
  if (name.empty()) return std::string();
  return PathFolder(drawingPath) + Stem(name) + ".g4";
}

std::string RasterWorkingFile(const char* rasterFile) {
  const std::string stem = Stem(PathFileName(rasterFile ? rasterFile : ""));
  if (stem.empty()) return std::string();
  return RegCtrl::GetTempDirectory() + stem + ".tmp";
}

Index* FindRasterEntity(Index* chain) {
  for (Index* e = chain; e; e = e->next)
    if (e->classNo == kClassRaster && !(e->flags & kFlagsDelBit)) return e;
  return nullptr;
}

void ResetRasterUnderlayState() { LoadedRasterName.clear(); }

// ---------------------------------------------------------------------------
// The state.

bool RasterState::HoldsLoadedRaster() const { return m_szFile[0] != '\0' && LoadedRasterName == m_szFile; }

int RasterState::Load(const char* file, double originX, double originY, double scale, double ratio) {
  m_bDisplay = 1;
  int status = RZT_rast_env(ratio, nullptr);
  if (status != kRztOk) return status;
  RZT_initial(kRasterWorkLoad);
  status = RZT_load_f(file, originX, originY, scale);
  // The library takes no path that would not fit here.
  if (status == kRztOk) CopyBounded(m_szFile, sizeof m_szFile, file);
  return status;
}

int RasterState::Save(const char* newPath) {
  // A drawing whose raster was never loaded has none to save: the file
  // beside it stays as it is.
  if (m_szFile[0] == '\0') return kNotHeld;
  if (newPath && *newPath) {
    if (std::strlen(newPath) >= sizeof m_szFile) return VAMO_FAIL(kNotHeld);
    if (LoadedRasterName == m_szFile) LoadedRasterName = newPath;
    CopyBounded(m_szFile, sizeof m_szFile, newPath);
  }
  if (LoadedRasterName != m_szFile) return kNotHeld;
  return RZT_save_f(m_szFile);
}

int RasterState::SetDisplayScale(double scale) {
  if (m_bDisplay != 1 || !HoldsLoadedRaster()) return kNotHeld;
  return RZT_display_scale(scale);
}

int RasterState::SetDisplay(int mode) {
  switch (mode) {
    case 0:
    case 1:
      m_bDisplay = mode;
      return 0;
    case 2:
      m_bDisplay = m_bDisplay ? 0 : 1;
      return 0;
    default:
      return VAMO_FAIL(kBadMode);
  }
}

void FreeRaster(RasterState* state) {
  // Another drawing's raster (or none) is not this state's to free.
  if (!state || !state->HoldsLoadedRaster()) return;
  LoadedRasterName.clear();
  RZT_initial(kRasterWorkFree);
  RZT_bitmap_free();
  RZT_clear();
  // The raster's working file, when the library left one. The name is made
  // from the drawing's own; only a file of this program's temporary folder
  // is deleted, and never one named like a recovery journal.
  const std::string working = RasterWorkingFile(state->m_szFile);
  if (!working.empty() && PathFileName(working).rfind("$~", 0) != 0) RemoveTempFile(working.c_str());
}

// ---------------------------------------------------------------------------
// The drawing.

int DocumentFileState::LoadRasterUnderlay() {
  const Index* raster = FindRasterEntity(m_db.Store().StoreHead);
  if (!raster) return 0;
  // The raster file is named after the drawing's own file, nothing else.
  const std::string file = RasterFileOfDrawing(Folder() + FileName());
  if (file.empty() || FileName().empty()) return 0;

  const double scale = EntityValue(raster, kKindSize, kDefaultRasterScale);
  const double ratio = EntityValue(raster, kKindReal, kDefaultRasterRatio);
  MBarAddText("%s 1/%lf, %s %lf\r\n", JpEn("縮尺", "Scale"), scale,
              JpEn("ラスタとベクタの比率", "raster-to-vector ratio"), ratio);

  if (RZT_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == kRztOk) {
    MBarAddText("%s\r\n", JpEn("もうすでにラスタデータは使用されています", "Raster data is already in use"));
    return 0;
  }

  double width = 0.0;
  double height = 0.0;
  RZT_file_info(file.c_str(), &width, &height, nullptr, nullptr, nullptr);
  NewRasterState(1);
  int status = kRztNoMemory;
  if (Raster()) status = Raster()->Load(file.c_str(), width * scale * 0.5, height * scale * 0.5, scale, ratio);
  LoadedRasterName = file;
  if (status == kRztOk) {
    MBarAddText("%s\r\n", JpEn("ラスタファイルを読み込みました", "The raster file was read"));
  } else {
    MBarAddText("%s \"%s\" %s\r\n", JpEn("ラスタファイル", "The raster file"), file.c_str(),
                JpEn("を開くことができません", "cannot be opened"));
    if (*RZT_error_text()) MBarAddText("  %s\r\n", RZT_error_text());
  }

  int pixelsX = 0;
  int pixelsY = 0;
  double dpiX = 0.0;
  double dpiY = 0.0;
  if (RZT_info(&width, &height, &pixelsX, &pixelsY, &dpiX, &dpiY, nullptr) == kRztOk)
    MBarAddText("%s(%g,%g),%s(%d,%d),%s(%g,%g)\r\n", JpEn("サイズ", "Size"), width, height,
                JpEn("ピクセル数", "pixels"), pixelsX, pixelsY, JpEn("解像度", "resolution"), dpiX, dpiY);
  return 1;
}

int DocumentFileState::SaveRasterAs(const char* path) {
  if (!Raster()) return 0;
  const std::string target = RasterFileOfDrawing(path ? path : "");
  if (target.empty()) return 0;
  MBarAddText("%s :%s\r\n", JpEn("ラスタの保存", "Saving the raster"), target.c_str());
  return Raster()->Save(target.c_str()) == kRztOk ? 1 : 0;
}

int DocumentFileState::SaveRasterInPlace() {
  if (!Raster() || FileName().empty()) return 0;
  const std::string target = RasterFileOfDrawing(Folder() + FileName());
  MBarAddText("%s :%s\r\n", JpEn("ラスタの保存", "Saving the raster"), target.c_str());
  if (Raster()->Save(target.c_str()) != kRztOk) return 0;
  LoadedRasterName = target;
  return 1;
}

void DocumentFileState::RefreshRasterScale() {
  if (const Index* raster = FindRasterEntity(m_db.Store().StoreHead)) {
    if (Raster()) Raster()->SetDisplayScale(EntityValue(raster, kKindSize, kDefaultRasterScale));
  }
  // Every view that can draw now ends its drawing (the canvas keeps its
  // image of the raster then), and all are refreshed.
  for (ViewCanvas* view : m_db.Views().Canvases()) {
    if (view && view->BeginDrawOnWindow()) view->EndDraw();
  }
  m_db.Views().ForEachViewRefresh();
}

int DocumentFileState::NewRasterState(int replace) {
  if (Raster() && !replace) return 0;
  FreeRasterState();
  Raster() = new (std::nothrow) RasterState();
  return 0;
}

void DocumentFileState::InitRasterState() { Raster() = nullptr; }

void DocumentFileState::FreeRasterState() {
  if (!Raster()) return;
  FreeRaster(Raster());
  delete Raster();
  Raster() = nullptr;
}
