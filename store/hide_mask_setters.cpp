// SetColorMask, SetLineTypeMask, SetLineWidthMask: the mask commands' way
// into the hide masks.
#include "store/display_masks.h"
#include "store/search.h"

namespace {

// Writes single bytes of the three hide masks through one helper, which ignores an index outside
// the mask and keeps the low 8 bits of the value, so 256 is stored as 0.
void SetMaskByte(uint8_t* mask, int32_t size, int32_t index, int32_t value) {
  if (index >= 0 && index < size) mask[index] = static_cast<uint8_t>(value);
}

}  // namespace

void SetColorMask(int32_t index, int32_t value) { SetMaskByte(ColorHideMask, kColorHideMaskSize, index, value); }
void SetLineTypeMask(int32_t index, int32_t value) {
  SetMaskByte(LineTypeHideMask, kLineTypeHideMaskSize, index, value);
}
void SetLineWidthMask(int32_t index, int32_t value) {
  SetMaskByte(LineWidthHideMask, kLineWidthHideMaskSize, index, value);
}
