/*
 * Computes air duct friction from size and flow, and looks up flange widths in the installation's
 * define symbols. The friction path turns a rectangular section into an equivalent diameter,
 * derives velocity and Reynolds number from it, and feeds those to the friction factor. The flange
 * path first picks a table by material and flag, then a symbol by size. Failures come back as
 * status codes.
 */
#include "parts/duct_flow.h"

#include <cmath>
#include <cstdio>

#include "geometry/kernel.h"
#include "handover/material_classes.h"
#include "parts/table_files.h"

namespace {

constexpr double kDefaultRoughness = 0.00015;  // metres, galvanised sheet
constexpr double kAirViscosity = 1.503e-5;     // kinematic, m^2/s
constexpr double kTwoG = 19.6;
constexpr double kAirDensity = 1.2;
constexpr double kMaxFlangeSize = 9999.0;
constexpr unsigned kRectDuctClass = 0xF00;

// Reads a flange width symbol; a missing one is reported on stderr, as the
// installation's table is incomplete rather than the drawing wrong.
int ReadFlangeSymbol(const char* name, double* width) {
  // Reads into a local first, so a missing symbol leaves the caller's width untouched.
  double value = 0.0;
  if (GetDefineSymbol(name, &value) != 0) {
    std::fprintf(stderr, "\n define symbol no search");
    return kDefineSymbolMissing;
  }
  if (width != nullptr) *width = value;
  return 0;
}

}  // namespace

int CalcEquivalentDiameter(double a, double b, double* de) {
  if (de != nullptr) *de = 0.0;
  const double sum2 = (a + b) * (a + b);
  if (sum2 == 0.0) return kDuctFlowZeroSum;
  // The result has the unit of the sides: two sides of 1 give 1.3 * 0.25^0.125, about 1.093.
  const double value = 1.3 * std::pow(std::pow(a * b, 5.0) / sum2, 0.125);
  if (de != nullptr) *de = value;
  return 0;
}

int CalcFrictionFactor(double d, double re, double e, double* lambda) {
  if (lambda != nullptr) *lambda = 0.0;
  if (d == 0.0 || re == 0.0) return kDuctFlowZeroDiameter;
  // With d = 0.3, e = 0.00015 and re = 100000 both terms are 10, so the factor is 0.0055 * (1 +
  // cbrt(20)), about 0.0204. Roughness and diameter must share a unit.
  const double value = 0.0055 * (1.0 + std::cbrt(20000.0 * e / d + 1000000.0 / re));
  if (lambda != nullptr) *lambda = value;
  return 0;
}

int CalcDuctFrictionLoss(double a, double b, double q, double* loss, double* velocity) {
  if (loss != nullptr) *loss = 0.0;
  if (velocity != nullptr) *velocity = 0.0;
  double e = kDefaultRoughness;
  // A failed lookup restores the default, whatever it left in e.
  if (GetDefineSymbol("Pzsodo", &e) != 0) e = kDefaultRoughness;
  if (a == 0.0) return kDuctFlowBadInput;
  // Sizes arrive in millimetres and are used in metres. A zero b means a round duct of diameter a.
  a /= 1000.0;
  double d = a;
  if (b != 0.0) {
    if (CalcEquivalentDiameter(a, b / 1000.0, &d) != 0) return kDuctFlowBadInput;
  }
  if (d == 0.0 || q == 0.0) return kDuctFlowBadInput;
  // The 3600 turns an hourly flow into metres per second: a 300 mm round duct at 1000 m^3/h gives
  // about 3.93.
  const double v = q / (d * d * kPi * 0.25 * 3600.0);
  if (velocity != nullptr) *velocity = v;
  const double re = v * d / kAirViscosity;
  double lambda = 0.0;
  if (const int status = CalcFrictionFactor(d, re, e, &lambda); status != 0) return status;
  // Dividing by d once makes this the loss per metre of duct.
  if (loss != nullptr) *loss = v * v / kTwoG * (lambda / d) * kAirDensity;
  return 0;
}

int GetRectDuctFlangeWidth(double size, double* width) {
  const char* name = nullptr;
  // Upper limits are inclusive: 450 still takes the first symbol, 450.1 the second.
  if (size <= 450.0) {
    name = "DChaba1";
  } else if (size <= 750.0) {
    name = "DChaba2";
  } else if (size <= 1500.0) {
    name = "DChaba3";
  } else if (size <= 2200.0) {
    name = "DChaba4";
  } else if (size <= kMaxFlangeSize) {
    name = "DChaba5";
  } else {
    return kRectFlangeSizeTooLarge;
  }
  return ReadFlangeSymbol(name, width);
}

int GetDuctFlangeWidth(int32_t material, int flag, double size, double* width) {
  // Rectangular classes ignore the flag, and their lookup status is dropped, so the caller should
  // preset the width.
  if ((static_cast<unsigned>(CheckMaterial(material, 3)) & kRectDuctClass) != 0) {
    // A rectangular duct without a width keeps the caller's width.
    GetRectDuctFlangeWidth(size, width);
    return 0;
  }
  // The flag selects a table with other limits: size 720 reads DCenhabat1 without it and
  // DCenhabak3 with it.
  const char* name = nullptr;
  if (flag == 0) {
    if (size <= 750.0) {
      name = "DCenhabat1";
    } else if (size <= 1000.0) {
      name = "DCenhabat2";
    } else if (size <= kMaxFlangeSize) {
      name = "DCenhabat3";
    } else {
      return kRoundFlangeSizeTooLarge;
    }
  } else {
    if (size <= 450.0) {
      name = "DCenhabak1";
    } else if (size <= 700.0) {
      name = "DCenhabak2";
    } else if (size <= kMaxFlangeSize) {
      name = "DCenhabak3";
    } else {
      return kRoundFlangeSizeTooLargeFlag;
    }
  }
  return ReadFlangeSymbol(name, width);
}
