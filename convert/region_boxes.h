#pragma once
// Free helpers of the region boxes, part heads, ports and outlines that the
// converter builds for equipment and mapped conveyance parts (the
// operations themselves are members of EquipmentConverter,
// convert/equipment_converter.h).
#include <cstddef>
#include <string>

// The kind code of a connection port from the connection record's class,
// sub-class and end flag: class 0 gives 72 for an end (flag 2), else 71;
// classes 2 and 3 (ducts) 122 / 121; any other class with sub-class 21
// gives 58 / 87, with another sub-class 0.
int GetPortKindCode(int connectionClass, int subClass, int endFlag);

// The EUC-JP text cut to at most `maxBytes` bytes without splitting a
// character (two-byte characters, half-width kana and three-byte 0x8F
// characters stay whole).
std::string CutEucText(const std::string& euc, size_t maxBytes);
