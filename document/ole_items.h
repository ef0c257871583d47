#pragma once
// An embedded item of a drawing (an OLE client item of the 2D application's
// drawings): the drawing lists it, an `ole` entity (class 93) places it.
//
// The item names its entity by a 64-bit id: the entity number in the low
// word, the entity's flag word in the high word (so bit 55 is the deleted
// flag). The entity keeps a compact form of that id in its first `uint`
// subrecord: bits 0-22 the low 23 bits of its number, bits 23-31 the top
// nine bits of its flag word (mode, mode number, deleted flag).
#include <cstdint>

class FOleClientItem {
 public:
  virtual ~FOleClientItem() = default;
  uint64_t m_nEntityId = 0;  // the id of the item's `ole` entity
  uint8_t m_bListed = 0;     // set when a drawing lists the item
  // The size of the item's picture as the item last drew it, in hundredths
  // of a millimetre; false when the item has none to tell (the drawing
  // keeps its items opaque, so a plain item never has one).
  virtual bool GetCachedExtent(int32_t* cx, int32_t* cy) const {
    (void)cx;
    (void)cy;
    return false;
  }
};

// The compact id of an entity id, and the 64-bit id a compact id stands
// for (the 23 number bits low, the nine flag bits in place, the rest 0).
uint32_t CompactOleId(uint64_t entityId);
uint64_t WidenOleId(uint32_t compact);
