#pragma once
// The primitive-pair test the opening editors match openings with. It lives
// in a folder above this one (interference/), so the program installs it at
// start-up; until then no pair is tested and only the rules of the editors
// themselves apply.
#include <cstdint>

#include "geometry/tessellation_settings.h"

struct Point3d;

// 0 when primitive a (of kindA) and primitive b (of kindB) meet, any other
// value when they do not. `contact` is three doubles owned by the caller;
// curved solids are divided by the tessellation settings.
using PrimitivePairTest = int (*)(int32_t kindA, const void* a, int32_t kindB, const void* b, Point3d* contact,
                                  const TessellationSettings& tessellation);

void SetPrimitivePairTest(PrimitivePairTest test);  // null uninstalls
PrimitivePairTest GetPrimitivePairTest();
