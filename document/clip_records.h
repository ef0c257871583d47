#pragma once
// The clip records of a drawing's 3D view: the planes the clipping command
// made, kept in the drawing's shading data while the document is open (they
// are not written to the drawing file). The first six are the faces of the
// clip box, the rest the user's planes.
#include <cstdint>

#include "geometry/vector.h"

struct ClipVectorData {
  Point3d origin{0, 0, 0};  // reference point (3D window coordinates)
  Point3d normal{0, 0, 0};  // unit normal, towards the kept side
  uint8_t reversed = 0;     // reverses offset changes and the marker's side
  double offset = 0;        // distance of the plane from the origin along the normal
  double width = 0;         // edges of the face marker
  double height = 0;
  uint16_t colour = 0;   // marker colour: 291 active, 299 inactive
  uint8_t selected = 0;  // face marker shown
  uint8_t enabled = 0;   // takes part in clipping
};
