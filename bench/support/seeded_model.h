#pragma once
// A large model for the benchmarks: `count` model entities of the current
// drawing, a seeded mix spread over 200 m (half pipes of circular section,
// a quarter rectangular ducts, a quarter lines), the same in every run.
#include "store/store.h"

void AddSeededModelEntities(int count);

// The benchmarks' data is made, not read: a store call that fails ends the
// run at once.
void RequireStoreOk(DbStatus status);
// out = (x, y, z).
void PutPoint(double x, double y, double z, double out[3]);
