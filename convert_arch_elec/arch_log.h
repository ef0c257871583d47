#pragma once
// Small services of the architecture conversion: the conversion-log lines
// of architecture figures that were not converted, the two colour look-ups
// that carry a figure's 2D appearance over to its 3D members, and the
// source text entity every converted architecture figure receives.
//
// Log lines are CP932 texts in the user's language (English in English
// mode, else Japanese): the figure's 2D element number, an empty column,
// the category word, then the member name and its values printed "%g",
// separated by commas, e.g. "12,,Architecture,Trapezoidal Beam,300,600".
#include <cstdint>
#include <string>

#include "geometry/vector.h"
#include "store/status.h"

struct Index;

// The values of an architecture member attribute that its log line shows.
struct ArchMemberLogValues {
  uint32_t classCode = 0;       // member type, 8192..8207
  double boxSizes[3] = {};      // columns and foundations
  double roundSize = 0.0;       // round columns
  double sectionSizes[4] = {};  // H-sections: depth, flange width, web and flange thickness
  double trapezoidWidth = 0.0;  // trapezoidal walls and beams
  double haunchDepth = 0.0;     // trapezoidal beams: the depth value of the haunch values
  int haunchKind = 0;           // trapezoidal beams: 0 none, 1..8 (names the suffix)
  double beamValues[2] = {};    // trapezoidal beams with a haunch
  double arcValues[3] = {};     // arc walls and arc beams
  double slabThickness = 0.0;   // slabs, ceilings and roofs
  double openingSizes[3] = {};  // doors and windows
};

// The log line of a single-member figure: element number, category word,
// member name (a trapezoidal beam's with its haunch suffix) and the values
// of its member type. Null `member` (the figure has no attribute): the
// element number and ",,Unknown(Architecture)". A class code without a
// member type: the element number, the category word and the class code.
std::string FormatArchMemberLogLine(uint64_t element, const ArchMemberLogValues* member);

// The log line of a group figure: element number, category word and the
// figure's category text (CP932, as its attribute holds it). Null
// `category` (no attribute): as FormatArchMemberLogLine with null.
std::string FormatArchGroupLogLine(uint64_t element, const std::string* category);

// Chain colours. A converted figure first exists as a chain of 2D entities:
// lines, and filled areas (class 58 variant 62, their fill in the surface
// word of their first `spolyline`: bits 21-23 non-zero when painted, bits
// 5-20 a colour of their own, 0 none). Colour is the entity's `color` (94);
// an entity without one counts as 0.

// The colour of the second entity of the chain that is not a filled area,
// of the only one when there is one, 0 when there is none.
int32_t GetChainLineColor(const Index* chain);

// True when the chain's first filled area is painted: *colour is then its
// own fill colour, else its `color` (0 when it has neither). False, with
// *colour 0, when the chain has no filled area, or the first has no
// `spolyline` or is not painted.
bool GetArchFaceColor(const Index* chain, int32_t* colour);

// The source text entity: a part head (class 77; variant 89 for a group
// figure, else 87), mode 1, mode number 1, on the layer, with a `ppoint`
// (122, header all 0) at the reference point and, for a non-empty text, a
// `name` (100): the text (CP932) followed by "（KIRO・Vamo）" unless the
// software type is 5, stored EUC-JP. Put in front of *chain. The store
// status: a failed creation or append leaves nothing and *chain unchanged.
[[nodiscard]] DbStatus AddSourceTextEntity(const Point3d& reference, const std::string& text, int layer, Index** chain,
                                           bool groupFigure);
