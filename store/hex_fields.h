#pragma once
// The hexadecimal readers of the store file's text fields.
#include <cstdint>

// Hexadecimal value of a text: every 0-9, a-f, A-F is a digit, every other
// character is skipped wherever it stands ("0x1A" is 26, "12 34" is 0x1234).
// Only the low 32 bits are kept. Always 0; a text without digits gives 0.
int ParseHex32(const char* text, int32_t* out);

// Hexadecimal entity id. A value below 2^32 is the short written form (number
// in bits 0-22, mode, mode number and deleted flag in bits 23-31) and is
// widened to the 64-bit id (those flags move to bits 55-63); a longer value
// is the id itself. Always 0.
int ParseHexId64(const char* text, uint64_t* out);
