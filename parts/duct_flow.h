#pragma once
// Air-flow formulas of ducts (equivalent diameter, friction factor, friction
// loss per metre with the air velocity) and the flange width of a duct by
// its size and material.
//
// Sizes come in millimetres and the formulas work in metres; air flow comes
// per hour. Flange widths are define symbols (real-valued Ini keys read
// with GetDefineSymbol): "DChaba1".."DChaba5" for rectangular ducts,
// "DCenhabat1".."DCenhabat3" and "DCenhabak1".."DCenhabak3" for round ones.
// The roughness is the define symbol "Pzsodo" (metres). UI thread only.
#include <cstdint>

// Results.
inline constexpr int kDuctFlowZeroSum = 5502;                   // CalcEquivalentDiameter
inline constexpr int kDuctFlowZeroDiameter = 5506;              // CalcFrictionFactor
inline constexpr int kDuctFlowBadInput = 951202;                // CalcDuctFrictionLoss
inline constexpr int kRectFlangeSizeTooLarge = -1;              // GetRectDuctFlangeWidth
inline constexpr int kRoundFlangeSizeTooLarge = 275849217;      // GetDuctFlangeWidth, flag 0
inline constexpr int kRoundFlangeSizeTooLargeFlag = 275849218;  // GetDuctFlangeWidth, flag set

// de = 1.3 ((a b)^5 / (a + b)^2)^(1/8), a and b in the same unit. 0, or
// 5502 (output 0) when a + b is 0.
int CalcEquivalentDiameter(double a, double b, double* de);

// lambda = 0.0055 (1 + (20000 e / d + 1000000 / re)^(1/3)) for diameter d
// (m), Reynolds number re and roughness e (m). 0, or 5506 (output 0) when
// d or re is 0.
int CalcFrictionFactor(double d, double re, double e, double* lambda);

// Friction loss per metre and air velocity (m/s) of a duct of width (or
// diameter) a and height b (mm; b = 0 for a round duct) carrying q per
// hour. Both outputs start at 0. 0; 951202 for a zero size, a zero flow or
// a failed equivalent diameter; the status of CalcFrictionFactor (loss 0,
// velocity already stored).
int CalcDuctFrictionLoss(double a, double b, double q, double* loss, double* velocity);

// The flange width of a rectangular duct by its size: "DChaba1" (size up
// to 450), "DChaba2" (750), "DChaba3" (1500), "DChaba4" (2200), "DChaba5"
// (9999). 0; -1 above 9999; 715011 when the symbol is not defined (a line
// on the standard error stream). The width is unchanged on failure.
int GetRectDuctFlangeWidth(double size, double* width);

// The flange width of a duct of a material: rectangular materials
// (CheckMaterial mode 3 has a bit of 0xF00) as GetRectDuctFlangeWidth but
// always 0 (width unchanged when nothing was found); round ducts by flag 0
// "DCenhabat1" (750), "DCenhabat2" (1000), "DCenhabat3" (9999), else
// 275849217, by a flag set "DCenhabak1" (450), "DCenhabak2" (700),
// "DCenhabak3" (9999), else 275849218. 715011 when the symbol is not
// defined.
int GetDuctFlangeWidth(int32_t material, int flag, double size, double* width);
