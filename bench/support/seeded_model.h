#pragma once
// A large model for the benchmarks: `count` model entities of the current
// drawing, a seeded mix spread over 200 m (half pipes of circular section,
// a quarter rectangular ducts, a quarter lines), the same in every run.
void AddSeededModelEntities(int count);
