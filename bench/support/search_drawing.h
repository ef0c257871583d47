#pragma once
// The seeded 100,000-entity drawing of the canvas benchmarks
// (bench/support/seeded_drawing.h) as the getters search it: the current
// drawing, screen 1, seen through one plan view at 1:500 on an A3 sheet,
// with the searches' text frames installed. The targets are the start
// points of the lines that lie on the sheet, in sheet millimetres.
#include <memory>
#include <vector>

#include "geometry/vector.h"

class Database;
class RecordingMessages;

constexpr double kSearchBenchScale = 0.002;  // 1:500

class SearchBenchDrawing {
 public:
  SearchBenchDrawing();
  ~SearchBenchDrawing();
  SearchBenchDrawing(const SearchBenchDrawing&) = delete;
  SearchBenchDrawing& operator=(const SearchBenchDrawing&) = delete;

  Database& Drawing() { return *db_; }
  const std::vector<Point3d>& Targets() const { return targets_; }

 private:
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  std::vector<Point3d> targets_;
};
