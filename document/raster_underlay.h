#pragma once
// The raster underlay of a drawing: a scanned image in the file beside the
// drawing with the extension ".g4" (for /w/plan.db: /w/plan.g4), held by
// the raster library (platform/raster_library.h), which keeps one raster
// for the whole process. The drawing's `raster` entity (class 15) holds the
// scale denominator (`size`, 20 when absent) and the raster-to-vector ratio
// (`real`, 1 when absent). A drawing whose raster was loaded owns a
// RasterState (Database::File().Raster()); the 2D views show the raster when the
// state's file is the one the library holds (LoadedRasterName) and its
// display flag is set.
//
// A state only ever saves or frees the raster the library holds for it: a
// drawing whose raster could not be read never writes or deletes a raster
// file, and freeing it leaves another drawing's raster alone.
#include <cstdint>
#include <string>

#include "platform/raster_library.h"

struct Index;

// The raster entity's class.
constexpr int32_t kClassRaster = 15;

struct RasterState {
  // The raster file the library holds for this drawing (a program path);
  // empty until a load succeeded.
  char m_szFile[kRasterPathSize] = {};
  int64_t m_reserved1[2] = {};
  int32_t m_bDisplay = 0;  // 1: the raster is shown
  uint8_t m_reserved2[28] = {};
  int32_t m_bEditMode = 0;  // 1: raster edit mode

  // Loads the file centred on the origin at the scale with the ratio:
  // the library's status (its environment, then the load). The file is
  // recorded on success; the raster is shown in every case.
  int Load(const char* file, double originX, double originY, double scale, double ratio);
  // Beside the library's statuses (kRzt...): the library does not hold this
  // state's raster (or, for Save, the new path does not fit), or a display
  // mode unknown. Nothing changes then.
  static constexpr int kNotHeld = -1;
  static constexpr int kBadMode = -1;
  // Saves the held raster, under `newPath` when it is not empty (the state
  // and LoadedRasterName then follow it). The library's status, or kNotHeld
  // (nothing is written).
  int Save(const char* newPath);
  // The library's status of the new scale, or kNotHeld while the raster is
  // hidden or not held for this state.
  int SetDisplayScale(double scale);
  // 0 hides, 1 shows, 2 switches: 0. Any other mode: kBadMode.
  int SetDisplay(int mode);
  int GetEditMode() const { return m_bEditMode; }
  void SetEditMode(int value) { m_bEditMode = value; }
  // Whether the library holds this state's raster.
  bool HoldsLoadedRaster() const;
};

// The raster file the library holds (the last one a drawing tried to load,
// or moved by a save); empty when none is known.
extern std::string LoadedRasterName;

// Frees the library's raster when it is this state's (LoadedRasterName is
// then emptied and the raster's working file in the temporary folder
// deleted); a state whose raster the library does not hold frees nothing.
// Null is ignored.
void FreeRaster(RasterState* state);

// The raster file of a drawing file: its folder, its name without the
// extension, ".g4"; empty for an empty path.
std::string RasterFileOfDrawing(const std::string& drawingPath);
// The working file of a raster file: temporary folder + its name without
// folder and extension + ".tmp".
std::string RasterWorkingFile(const char* rasterFile);
// The first live raster entity of the chain, or null.
Index* FindRasterEntity(Index* chain);

// Forgets the held raster's name (process reset).
void ResetRasterUnderlayState();
