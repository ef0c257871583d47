#pragma once
// A new service layer group as the converters create it: all four flags
// set, for one service with its name and family name.
#include <string>

#include "convert/open_vamo2d.h"

ServiceLayerGroupRecord NewServiceLayerGroup(int group, int color, int serviceCode, const std::string& name,
                                             const std::string& familyName);
