#pragma once
// Sleeves of the conveyance conversion (pipe and duct sleeves through
// walls, slabs and beams, sleeve boxes): shape codes 1000..1099, built by
// ConveyanceConverter::ConvertSleeve (convert/sleeves.cpp) with the sleeve builder
// of parts/sleeve_labels.h. UI thread only.
#include <string>

// First and last shape code of a sleeve.
inline constexpr int kSleeveShapeFirst = 1000;
inline constexpr int kSleeveShapeLast = 1099;

// The display name of a sleeve by its part code (exact), Shift-JIS, in the
// language of IsEngMode(); empty for a code that has none.
std::string SleeveDisplayName(const std::string& partCode);
