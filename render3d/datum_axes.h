#pragma once
// Graduated datum axes in the 3D view: the temporary figure of the measuring
// command (three axes through the measured point), of the part move (one
// axis through the part's reference point) and of the 2D application's base
// point (three positive half-axes). The figure is made of line and text
// records converted like the drawing's own, one RenderEntity per record; it
// replaces the drawing's tool list (kinds 0 and 1) or section list (kind 2).
//
// Fixed sizes (drawing units): half an axis 10 000; a mark every 100 (101
// positions a side); marks 200 long, 250 every fifth, 350 every tenth,
// which carries its distance as a label 40 from the mark's foot along the
// mark; the coordinate label's leader 144 along x, y and z.
//
// UI thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vector.h"

class Database;

// The figure kinds.
constexpr int kDatumOneAxis = 0;    // part move: one axis, labels on its positive side
constexpr int kDatumThreeAxes = 1;  // measure: three whole axes with labels
constexpr int kDatumHalfAxes = 2;   // base point: three positive half-axes, no labels

// The colour set, in order: axis 1, axis 1 minor marks, axis 2, axis 2
// minor, axis 3, axis 3 minor, the labels of every fifth labelled mark
// (5 000, 10 000), the other labels.
constexpr int kDatumColourCount = 8;

// One record of the figure (one RenderEntity once converted).
struct DatumPiece {
  enum class Kind {
    kLine,             // from -> to
    kLabel,            // a mark label: `text` at `position`, along xDirection, up yDirection
    kCoordinateLabel,  // the origin's coordinates on a billboard anchored at `position`
  };
  Kind kind = Kind::kLine;
  uint32_t colour = 0;
  Point3d from{};
  Point3d to{};
  std::string text;  // ASCII (the same bytes in EUC-JP)
  Point3d position{};
  Point3d xDirection{};
  Point3d yDirection{};
  int alignment = 0;  // 0..8: column = value mod 3, row = value div 3
  // The coordinate label's overlaid strings and their colours, in order:
  // brackets and commas, X, Y, Z (blanks keep the other characters' places).
  std::vector<std::pair<std::string, uint32_t>> strings;
};

// The records of a figure (no drawing needed). `d1` and `d2` are unit
// directions; the third axis is UnitCrossProduct(d1, d2).
std::vector<DatumPiece> LayOutDatumAxes(const Point3d& origin, const Point3d& d1, const Point3d& d2,
                                        const uint32_t colours[kDatumColourCount], int kind);

// Replaces the tool list (kinds 0, 1) or the section list (kind 2) of the
// drawing with the converted figure and hands its entities to the 3D window.
void BuildDatumAxes(Database& db, const Point3d& origin, const Point3d& d1, const Point3d& d2,
                    const uint32_t colours[kDatumColourCount], int kind);
