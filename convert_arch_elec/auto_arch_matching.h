#pragma once
// Output matching of the automatic-architecture conversion of older
// drawings. The 2D application kept, beside the automatic-architecture
// elements, the figures it had drawn for them: output records of class 64,
// mode 1, on the system's source layer (mode number 7: upper-level lines and
// sections; 6: element figures). These functions find the records that
// belong to the system being converted by comparing their primitives with
// the system's lines and elements, and move each matched record (a copy of
// the stored one without its `color`) into the system's block; the moved
// copies of one call are stored together at its end.
//
// Coordinates agree within 0.001 (inclusive); radii compare exactly. Beams
// are drawn 5 below their element line. UI thread only.
#include <cstdint>

struct Index;

// Records of mode number 7 on the source layer whose line agrees with the
// upper `pline` of a grid line (or whose arc with its upper `parc`) move to
// firstLayer (without `style`). 1 when at least one record moved, else 0.
int MatchGridOutputLines(int32_t sourceLayer, int32_t firstLayer, Index* gridChain);

// Records of mode number 6 on the source layer .. source layer + extraLayers
// matched against the element chain (lines by layer role, single arcs by
// centre and radius) or the reference-figure chain (`sline2`); a matched
// record moves to the element's layer. 1 when at least one moved, else 0.
int MatchOutputFigures(int32_t sourceLayer, int32_t extraLayers, int32_t firstLayer, Index* referenceChain,
                       Index* elementChain);

// Records of mode number 7 on the searched layers with an `srectangle2`
// equal to one of an element move to firstLayer + 39.
bool MatchSectionOutputFigures(int32_t sourceLayer, int32_t extraLayers, int32_t firstLayer, Index* elementChain);
