#pragma once
// The seeded drawing of the 2D canvas benchmarks: 100,000 model entities
// of the current drawing, 20,000 each of lines, arcs, texts, filled solids
// and routes (pipes and ducts, the seeded model's), spread over 200 m, the
// same in every run; or as many of one kind alone. The current store must
// have a chain (one entity) before.
enum class SeededKind { kMix = 0, kLines, kArcs, kTexts, kSolids, kRoutes };

// How many entities of each kind the mix has.
constexpr int kSeededPerKind = 20000;

void BuildSeededDrawing(SeededKind kind);
// The sheet entity that gives an empty store its chain, then the drawing.
void StartSeededDrawing(SeededKind kind);

class ColorPalette;
class Database;
class PLCanvas;

// A canvas over a width x height bitmap that shows screen 1 of `db`, an A3
// paper (420 x 297) fitted whole into it, with the program's pen tables and
// `palette`. False when the paper does not fit.
bool PlaceSeededCanvas(PLCanvas& canvas, Database& db, const ColorPalette& palette, int width, int height);
