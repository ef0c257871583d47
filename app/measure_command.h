#pragma once
// The measure command (32400): a Shift+click on a figure in the 3D view
// places graduated rulers through the hit point along the three axes (the
// datum axes of render3d/datum_axes.h, kind 1) in the bar's colours; the
// bar's clear button removes them. The rulers are temporary tool shading:
// they outlive the command until cleared. Only the bar's colours are kept,
// in the settings, when the command ends.
//
// UI thread only.
#include <cstdint>
#include <memory>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"
#include "render3d/datum_axes.h"

inline constexpr int kMeasureCommandId = 32400;

// The bar's modes.
inline constexpr int kMeasureModeMeasure = 1;
inline constexpr int kMeasureModeClear = 2;

class UCmdBar_T_Measure : public NaroCmdBar {
 public:
  UCmdBar_T_Measure();
  const char* GetCaption() const override;

  // The application's palette (colour numbers to RGB), for the bar's
  // colour buttons; the bar keeps no use of it otherwise.
  void SetColorPalette(const uint32_t* palette, int count);
  // The rulers' colours in the order of render3d/datum_axes.h.
  const uint32_t* GetColorSet() const { return m_colours; }
  // Saves the colours in the settings ("MeasureColor1".."MeasureColor8").
  void RegColorInfo() const;
  // The saved colours; a colour never saved keeps its default.
  static void GetMeasureColorFromReg(uint32_t colours[kDatumColourCount]);

  int m_nMode = kMeasureModeMeasure;
  uint32_t m_colours[kDatumColourCount] = {};
  const uint32_t* m_pPalette = nullptr;
  int m_nPaletteCount = 0;
};

class UCmd_T_Measure : public NaroCmd {
 public:
  UCmd_T_Measure();
  ~UCmd_T_Measure() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int End(bool cancelled) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  UCmdBar_T_Measure* Bar() const { return m_pBar.get(); }
  // The point the rulers go through, in model coordinates.
  const Point3d& MeasurePoint() const { return m_point; }

 private:
  void ShowGuide();

  std::unique_ptr<UCmdBar_T_Measure> m_pBar;
  Point3d m_point{0, 0, 0};
};
