/*
 * Fills the current store with repeatable test entities and points a canvas at them. One random
 * engine runs through the plain kinds in a fixed order, while routes come from the seeded model
 * with an engine of its own. Each entity is allocated, given its mode and attributes, filled with
 * one subrecord and only then committed; a store status other than success aborts the process.
 */
#include "bench/support/seeded_drawing.h"

#include <cstdint>
#include <cstdlib>
#include <random>

#include "bench/support/seeded_model.h"
#include "canvas2d/canvas.h"
#include "handover/pen_tables.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// `count` entities of one kind (not routes: those are the seeded model's),
// spread over the same 200 m as the seeded model.
void AddEntities(SeededKind kind, int count, std::mt19937& random) {
  std::uniform_real_distribution<double> place(0, 200000);
  std::uniform_real_distribution<double> size(300, 3000);
  std::uniform_int_distribution<int> layer(1, 40);
  for (int i = 0; i < count; ++i) {
    Index* e = AllocEntity();
    RequireStoreOk(SetEntityMode(e, 1, 1));
    e->layer = layer(random);
    e->classNo = kClassLine;
    // Separate declarators are evaluated left to right, so the draws keep the order x, y, z, size;
    // reordering them changes the whole drawing. Heights stay within 10000, a twentieth of the
    // plan's spread.
    const double x = place(random), y = place(random), z = place(random) / 20, s = size(random);
    if (kind == SeededKind::kLines) {
      PLine line{};
      line.col = static_cast<uint16_t>(1 + i % 9);
      PutPoint(x, y, z, line.s);
      PutPoint(x + s * ((i % 3) - 1), y + s * ((i % 5) - 2) / 2, z, line.e);
      RequireStoreOk(AddSubrecords(e, kKindPline, {&line}));
    } else if (kind == SeededKind::kArcs) {
      PArc arc{};
      arc.col = static_cast<uint16_t>(1 + i % 9);
      PutPoint(x, y, z, arc.o);
      arc.r[0] = arc.r[1] = s / 2;
      PutPoint(1, 0, 0, arc.x);
      PutPoint(0, 1, 0, arc.y);
      // Starts cycle through 0, 45, 90 and 135 degrees and sweeps through 90, 150 and 210. For i =
      // 11 the arc runs from 135 to 345, the largest end there is, so no arc passes 360.
      arc.s = (i % 4) * 45.0;
      arc.e = arc.s + 90 + (i % 3) * 60.0;
      RequireStoreOk(AddSubrecords(e, kKindParc, {&arc}));
    } else if (kind == SeededKind::kTexts) {
      // Static, so the pointer put into each record outlives this call.
      static char text[] = "AHU-1 \xb5\xeb\xb5\xa4";  // "AHU-1 給気" in EUC-JP
      PText t{};
      t.col = static_cast<uint16_t>(1 + i % 9);
      PutPoint(x, y, z, t.p);
      PutPoint(1, 0, 0, t.xv);
      PutPoint(0, 1, 0, t.yv);
      t.w = 150;
      t.h = 300;
      t.text = text;
      RequireStoreOk(AddSubrecords(e, kKindPtext, {&t}));
    } else {
      SRectangle solid{};
      solid.head.col = static_cast<uint16_t>(1 + i % 9);
      // A face of fill category 1 in its own colour.
      solid.head.sur = (1u << kSurFillShift) | (static_cast<uint32_t>(10 + i % 20) << kSurFillColorShift);
      PutPoint(x, y, z, solid.o);
      PutPoint(0, 0, 1, solid.x);
      PutPoint(1, 0, 0, solid.z);
      solid.r[0] = s;
      solid.r[1] = s / 2;
      RequireStoreOk(AddSubrecords(e, kKindSrectangle, {&solid}));
    }
    RequireStoreOk(CommitEntity(e, kCommitAdd));
  }
}

}  // namespace

void BuildSeededDrawing(SeededKind kind) {
  std::mt19937 random(20261219u);
  // The engine is shared, so a kind's numbers depend on the kinds built before it. Lines come
  // first and are the same alone as in the mix; arcs, texts and solids built alone start from the
  // seed and differ.
  for (SeededKind k : {SeededKind::kLines, SeededKind::kArcs, SeededKind::kTexts, SeededKind::kSolids})
    if (kind == SeededKind::kMix || kind == k) AddEntities(k, kSeededPerKind, random);
  if (kind == SeededKind::kMix || kind == SeededKind::kRoutes) AddSeededModelEntities(kSeededPerKind);
}

void StartSeededDrawing(SeededKind kind) {
  // The store takes new entities once it has a chain: one sheet entity.
  Index* first = AllocEntity();
  RequireStoreOk(SetEntityMode(first, 0, 1));
  first->layer = 1;
  first->classNo = kClassLine;
  (void)InsertEntityChain(first);  // a chain of one always goes in
  BuildSeededDrawing(kind);
}

bool PlaceSeededCanvas(PLCanvas& canvas, Database& db, const ColorPalette& palette, int width, int height) {
  // The canvas keeps plain pointers to the palette and the database, so both must outlive its use.
  canvas.m_pColorPalette = &palette;
  canvas.m_pLinePattern = &ApplicationLinePattern();
  canvas.m_pPenWidth = &ApplicationPenWidth();
  canvas.m_pDatabase = &db;
  canvas.m_nScreen = 1;
  canvas.m_dPaperWidth = 420;
  canvas.m_dPaperHeight = 297;
  // The right and bottom pixels are inclusive: a width of 1600 gives 1599.
  canvas.m_nPixelRight = width - 1;
  canvas.m_nPixelBottom = height - 1;
  return canvas.FitPaperToBitmap(4, 0);
}
