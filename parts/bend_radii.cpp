/*
 * Compares a size with a threshold to pick one of two bend radii. Both public functions pass their
 * own key names and defaults to one shared routine.
 */
#include "parts/bend_radii.h"

#include <algorithm>

#include "platform/settings.h"

namespace {

constexpr double kMaxBendRadius = 10000.0;
// Used for a radius set to 0 or less, in both families.
constexpr double kSmallRadiusFallback = 80.0;
constexpr double kLargeRadiusFallback = 150.0;

struct BendKeys {
  const char* threshold;
  double thresholdDefault;
  const char* small;
  double smallDefault;
  const char* large;
  double largeDefault;
};

// The upper limit is not applied to the fallback, so a fallback must itself stay below 10000.
double Clamp(double radius, double fallback) {
  if (radius <= 0.0) return fallback;
  return std::min(radius, kMaxBendRadius);
}

double BendRadius(const BendKeys& keys, double size) {
  double threshold = keys.thresholdDefault;
  double small = keys.smallDefault;
  double large = keys.largeDefault;
  GetIniDouble(keys.threshold, threshold);
  GetIniDouble(keys.small, small);
  GetIniDouble(keys.large, large);
  threshold = std::max(threshold, 0.0);
  small = Clamp(small, kSmallRadiusFallback);
  large = Clamp(large, kLargeRadiusFallback);
  // A size equal to the threshold takes the large radius: with the duct defaults, 20 gives 150 and
  // 19.9 gives 80.
  return size >= threshold ? large : small;
}

}  // namespace

double GetDuctBendRadius(double size) {
  static const BendKeys keys{"Bendosize", 20.0, "Bendohankeis", 80.0, "Bendohankeil", 150.0};
  return BendRadius(keys, size);
}

double GetRefrigerantPipeBendRadius(double size) {
  static const BendKeys keys{"Reibaisize", 38.1, "Reibaihankeis", 150.0, "Reibaihankeil", 200.0};
  return BendRadius(keys, size);
}
