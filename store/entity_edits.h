#pragma once
// Edits of a whole entity that need no geometry rules: stamping a fill
// code and fill colour into the surface words of the solids. They work on
// an entity the caller holds (a fresh one or a copy to be committed) and
// never commit. The geometric edits of a whole entity (offset, matrix,
// mirror) are in entitygeom/entity_transforms.h.
#include <cstdint>

struct Index;

// Stamps the fill code (1..7) and the fill colour (1..299) into every
// surface word of the solid subrecords of the entity (the body's words and
// those of its end sections). A code outside 1..7 clears both; a colour
// outside 1..299 clears the colour. Child chains are not visited.
void SetEntityDrawCodes(Index* entity, int32_t code, int32_t colour);

// The same on one surface word: bits 21-23 the code, bits 5-20 the colour,
// the other bits kept. A null word is ignored.
void SetDrawCodeBits(uint32_t* word, int32_t code, int32_t colour);
