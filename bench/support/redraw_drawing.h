#pragma once
// The drawing of the 2D canvas benchmarks: a seeded mix of 100,000 model
// entities over 200 m, 20,000 each of lines, arcs, texts, filled solids
// and routes (pipes and ducts, the seeded model's), the same in every run;
// or one kind alone. Built into the current drawing, whose chain must
// hold an entity already.
enum class RedrawKind { kMix = 0, kLines, kArcs, kTexts, kSolids, kRoutes };

// Entities of each kind in the mix.
constexpr int kRedrawPerKind = 20000;

void BuildRedrawDrawing(RedrawKind kind);
