#pragma once
// Classification of conveyance part codes and figure kinds (defined in
// convert/conveyance_attributes.cpp). Figure kinds are 0x1000 x category
// + n. Pure look-ups on their arguments.
#include <string>

struct ConveyancePartAttribute;  // convert/conveyance_attribute.h

// 7 for size classes 2 and 3; 4 for kinds 8710, 8712, 8966; 1 when the
// flag is set; else -1.
int GetPartSymbolMode(int figureKind, int sizeClass, int flag);
// Part code of at least 3 characters beginning "ELP" or "ELW" (any case).
bool IsElectricPartCode(const ConveyancePartAttribute& attribute);
bool IsSpecialFigureKind(int figureKind);  // 8455, 8709, 8965
// 2 "UTM" + "PBEN", 1 other "UTM", 3 exactly "PIPEUTMP", else 0.
int GetUtmPartClass(const std::string& partCode);
// Not empty and the first 65 bytes of its EUC-JP form are letters.
bool IsAlphabeticName(const std::string& sjisText);
