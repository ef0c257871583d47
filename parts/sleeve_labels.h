#pragma once
// Sleeve figures: the 3D body of a pipe or duct sleeve with hatched faces
// and its size label, built from the sleeve's two end points. UI thread
// only.
#include <cstddef>
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// Sleeve types (the 2D kind minus 1000): 0, 1, 3 round, 2 round with an
// outer ring, 4 rectangular.
inline constexpr int32_t kSleeveTypeLast = 4;

// Builds the sleeve (class 59) between the end points and its size label (a
// part head at the midpoint) on the layer. Round sleeves take the first
// size as diameter, the rectangular one first size x second size; the axis
// vectors span the end sections. With drawCodeFlag set every solid gets
// draw codes 3 and drawCode; a colour index above 0 is added to both
// entities. On success *chain holds the label and then the sleeve, numbered
// and grouped, and 1 is returned; 0 otherwise (a type above 4 leaves
// *chain as it was, any other failure leaves it null).
int CreateSleeveFigure(int32_t layer, int32_t colorIndex, const Point3d& start, const Point3d& end, double size1,
                       double size2, const Point3d& axis1, const Point3d& axis2, int32_t type, int drawCodeFlag,
                       int32_t drawCode, Index** chain);

// The size label text of a sleeve (Shift-JIS), and its label code.
void MakeSleeveLabel(int32_t type, double size1, double size2, double length, char* text, size_t size, int32_t* code);
// The hatch pitch and hatch angle (0..180) of a sleeve along the axis.
void GetSleeveHatch(const Point3d& start, const Point3d& end, int32_t* pitch, int32_t* angle);
