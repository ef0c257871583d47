#pragma once
// A window for the GPU layer's swap chains in tests: a fixed client size,
// a switch that covers it, and a count of the presents it was shown.
#include "render3d/gpu.h"

class TestPresentTarget : public GpuPresentTarget {
 public:
  TestPresentTarget(int width, int height) : width_(width), height_(height) {}
  void ClientSize(int* width, int* height) const override {
    *width = width_;
    *height = height_;
  }
  bool IsOccluded() const override { return occluded; }
  void Presented() override { ++presented; }
  bool occluded = false;
  int presented = 0;

 private:
  int width_;
  int height_;
};
