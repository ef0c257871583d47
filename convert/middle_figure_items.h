#pragma once
// A figure's items of the middle file taken into the figure model, child
// figures and their items as deep as the file nests them.
#include <cstdint>

class OTEntityProperty;

// Adds the items from `firstItem` on (a middle-file position, 0: none) to
// `figure`: each item's text goes to the figure, an item that opens a child
// figure gets that child with its own items, and the figure's answer 2
// ends the list. Child figures nest in a file we do not trust: trees deeper
// than 64 are cut rather than running the stack out.
void AddMiddleFileChildItems(OTEntityProperty* figure, int64_t firstItem);
