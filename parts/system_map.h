#pragma once
// The entities of a conversion per system number (owned by the caller; the
// entities are not owned by the map). Looking up a number that is not yet
// present inserts an empty list.
#include <map>
#include <vector>

struct Index;

using SystemEntityMap = std::map<int, std::vector<Index*>>;
