#pragma once
// A new service layer group as the converters create it: all four flags
// set, for one service with its name and family name.
#include <string>

#include "convert/conversion_records.h"

ServiceLayerGroupRecord NewServiceLayerGroup(int group, int color, int serviceCode, const std::string& name,
                                             const std::string& familyName);

// The family name of a service's layer group: 1 plumbing pipe, 2 HVAC
// pipe, 3 plumbing duct, 4 HVAC duct; "" for any other number.
const char* ServiceFamilyName(int family);
