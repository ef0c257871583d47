#pragma once
// Line-style names of the 2D canvas and their codes.
#include <cstdint>

// The code of a line-style name: "solid" 1, "shortdashed" 2, "dotdashed" 3,
// "longdashed" 4, "dotted" 5, "dddashed" 6. The empty text gives 0; a null
// text and any other name give -1. Names compare exactly (case-sensitive).
int32_t GetLineStyleCode(const char* name);
