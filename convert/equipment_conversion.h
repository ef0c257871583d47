#pragma once
// Small helpers of the equipment conversion that other converters share.
#include <string>

// True for the codes of the 3D check markers (viewpoints to walk to).
bool IsCheckSymbolName(const std::string& code);
// True for the coupler codes that are tried as equipment with ports first.
bool IsCouplerCode(const std::string& code);
// The code with its view digit (second character) replaced by '0'; a code
// shorter than 3 characters, or whose second character is already '0', is
// its own normalised code.
std::string NormalizeEquipmentCode(const std::string& code);
// The display name of an equipment: the first non-empty of name,
// alternative name 1, alternative name 2 and code, else "Unknown
// Equipment" in the current language (Shift-JIS).
class EquipmentAttribute;
std::string EquipmentDisplayName(const EquipmentAttribute& attribute);
