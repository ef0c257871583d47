#pragma once
// The links between the 2D elements and the 3D entities made from them
// (Database::AddEntityLink and the maps Links().EntityToElement() /
// Links().ElementToEntities()) travel inside the drawing as one table entity, so
// that a drawing saved and opened again still knows which entities came from
// which element: a later ADD or REP read of the same 2D drawing deletes them
// before it converts the element again, instead of adding a second copy.
//
// The entity: class 17 (`autolayer` in the class table), mode 0, mode number
// 0, the first visible one of its class. The class is a system class of the
// table (left out of the mask lists, the shading and the export) that no
// drawing of the CAD family carries and no part of this program reads
// otherwise; only its name is historical. Its subrecords, in list order:
//
//   t2dgroupno (181)  an element key (the whole 64 bits, one X line); it
//                     names the element of the `ino` subrecords behind it,
//                     up to the next `t2dgroupno`
//   ino (139)         the 64-bit id of one entity of that element
//
// Both kinds are in the store's dictionary, so every reader of the store text
// reads the entity (and a reader that does not know the class skips it).
// `ino` is an entity reference: a renumbering of the store rewrites the ids
// with every other reference, so the table follows `--copy --renumber`
// without the drawing's help. Element keys are no entity ids and are never
// rewritten.
//
// Loading replays the pairs in list order as AddEntityLink(element, id); the
// writer puts first the pairs whose entity names another element, then those
// whose entity names this one, so that the replay gives every entity the
// element it names. Only entities visible in the drawing are written, and a
// load drops ids that name no visible entity (a drawing edited elsewhere);
// element key 0 is never written. The group links, part links, number data
// and the other per-read values are not stored: a read makes them again.
#include <cstdint>

// The class of the link table entity.
constexpr int32_t kClassEntityLinkTable = 17;
