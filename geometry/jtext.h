#pragma once
// Japanese text codes of entity subrecords and the hexadecimal readers of the
// store file.
//
// Texts inside entity subrecords are EUC-JP, the rest of the program works in
// Shift_JIS. These converters translate between the two by the standard
// row/cell arithmetic of JIS X 0208, byte by byte, without tables and without
// validating the bytes. All texts are zero-terminated byte strings.
#include <cstdint>

// Kind of an EUC-JP byte: 1 single shift 2 (0x8E, a half-width katakana
// follows), 3 single shift 3 (0x8F, two JIS X 0212 bytes follow), 2 the first
// byte of a JIS X 0208 character (0xA1-0xFE), 0 any other byte.
int EucByteClass(unsigned char c);

// The Shift_JIS pair of the JIS X 0208 character with the EUC-JP (or JIS)
// bytes lead/trail. The bytes are not validated.
void JisToSjisBytes(unsigned char lead, unsigned char trail, unsigned char* out1,
                    unsigned char* out2);

// The EUC-JP pair of the Shift_JIS character lead/trail. A character without
// an EUC-JP form (user-defined area from lead 0xF0 on, trail bytes at the top
// of the range) becomes two spaces.
void SjisToEucBytes(unsigned char lead, unsigned char trail, unsigned char* out1,
                    unsigned char* out2);

// EUC-JP to Shift_JIS. JIS X 0212 characters become "XX"; a multi-byte
// sequence cut by the terminator is dropped. The output is never longer than
// the input, so `dst` may be `src`. 0, or -1 when a pointer is null.
int EucToSjisString(const char* src, char* dst);

// Shift_JIS to EUC-JP. Half-width katakana take two bytes in EUC-JP, so `dst`
// must hold 2 * strlen(src) + 1 bytes and must not be `src`. 0, -1 when a
// pointer is null, -2 when dst is src. A lead byte cut by the terminator is
// dropped; 0xFF becomes a space.
int SjisToEucString(const char* src, char* dst);

// Hexadecimal value of a text: every 0-9, a-f, A-F is a digit, every other
// character is skipped wherever it stands ("0x1A" is 26, "12 34" is 0x1234).
// Only the low 32 bits are kept. Always 0; a text without digits gives 0.
int ParseHex32(const char* text, int32_t* out);

// Hexadecimal entity id. A value below 2^32 is the short written form (number
// in bits 0-22, mode, mode number and deleted flag in bits 23-31) and is
// widened to the 64-bit id (those flags move to bits 55-63); a longer value
// is the id itself. Always 0.
int ParseHexId64(const char* text, uint64_t* out);
