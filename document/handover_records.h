#pragma once
// The records the 2D conversion keeps in a drawing: named texts and the
// entries of the sheet map.
#include <cstdint>
#include <string>

// A named text record: two texts, a 64-bit value and a 16-bit sequence
// number. The sort record of a 2D element has this layout; its first text is
// the sort name.
struct NameTextRecord {
  std::string text1;
  std::string text2;
  uint64_t value = 0;
  int16_t number = 0;
};

// An entry of a drawing's sheet map (the sheets the 2D conversion read):
// the sheet number is the number of entries the map held when the entry
// was made, so 0 for the first sheet of a drawing.
struct SheetMapEntry {
  std::string name;
  std::string floorName;
  double floorLevel = 0.0;
  uint16_t sheetNumber = 0;
};
