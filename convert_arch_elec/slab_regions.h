#pragma once
// Splitting a slab with holes into simple regions, and the top and bottom
// faces of those regions.
//
// A slab with holes cannot be given to the outline face builder as one
// outline. From the leftmost point of every hole a horizontal cut runs left
// to the nearest edge of the slab outline or of another hole, and from its
// rightmost point a cut runs right. The cuts and the outlines form a graph
// of points; walking that graph from each cut gives closed regions without
// holes. Everything lies in the slab's local plane (x, y; z = 0).
//
// Outlines are closed point lists (the last point joins the first) that do
// not turn left. Points compare within 0.001. The leftmost point of an
// outline is the one of least x, ties (0.001) to the lower y; the rightmost
// the one of greatest x, ties to the lower y; among full ties the first met.
//
// A region whose extent in x or in y is not above 0.501 is dropped, and so
// is a walk that does not close; a hole whose two cuts do not both reach an
// outline (a hole outside the slab, or sticking out of it sideways) makes
// the whole split fail.
//
// Plain functions without state; UI thread only (the cap faces use the
// store).
#include <cstdint>
#include <vector>

#include "handover/figure_props.h"

struct Index;

// One hole to cut: its box in the slab's plane and its traced outline. An
// outline of fewer than 3 points stands for the box's rectangle.
struct SlabHole {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  FPointArray outline;
};

struct SlabRegionSet {
  std::vector<FPointArray> regions;       // simple regions in the order found
  std::vector<FPointArray> holeOutlines;  // the outline each hole was cut along, in the holes' order
};

// Splits the slab outline with the holes; slabLeft and slabRight are the
// slab box's least and greatest x (the cuts are searched up to 10 beyond
// them). True when every hole got both cuts; on false the set holds what
// was made up to the failing hole and no region.
bool SplitSlabRegions(const FPointArray& slabOutline, double slabLeft, double slabRight,
                      const std::vector<SlabHole>& holes, SlabRegionSet* set);

// Writes the top (z = near) and bottom (z = far) faces of every region in
// front of the entity's subrecords: the triangles of the region's outline
// faces with the colour number in bits 5-20 of the fill word (other bits as
// built) and every edge hidden; first all near faces, then all far faces of
// a region. Each face faces away from the other height, out of the slab.
// False at the first region whose faces cannot be built (faces of the
// regions before stay).
bool AddSlabCapFaces(const std::vector<FPointArray>& regions, Index* entity, int colour, double near, double far);
