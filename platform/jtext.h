#pragma once
// Japanese text codes of entity subrecords.
//
// Texts inside entity subrecords are EUC-JP, the rest of the program works in
// Shift_JIS. These converters translate between the two by the standard
// row/cell arithmetic of JIS X 0208, byte by byte, without tables and without
// validating the bytes. All texts are zero-terminated byte strings.
#include <cstdint>
#include <string>

// Kind of an EUC-JP byte: 1 single shift 2 (0x8E, a half-width katakana
// follows), 3 single shift 3 (0x8F, two JIS X 0212 bytes follow), 2 the first
// byte of a JIS X 0208 character (0xA1-0xFE), 0 any other byte.
int EucByteClass(unsigned char c);

// The Shift_JIS pair of the JIS X 0208 character with the EUC-JP (or JIS)
// bytes lead/trail. The bytes are not validated.
void JisToSjisBytes(unsigned char lead, unsigned char trail, unsigned char* out1, unsigned char* out2);

// The EUC-JP pair of the Shift_JIS character lead/trail. A character without
// an EUC-JP form (user-defined area from lead 0xF0 on, trail bytes at the top
// of the range) becomes two spaces.
void SjisToEucBytes(unsigned char lead, unsigned char trail, unsigned char* out1, unsigned char* out2);

// Failures of the whole-string conversions below.
constexpr int kJtextNullPointer = -1;
constexpr int kJtextSameBuffer = -2;  // dst is src where it must not be

// EUC-JP to Shift_JIS. JIS X 0212 characters become "XX"; a multi-byte
// sequence cut by the terminator is dropped. The output is never longer than
// the input, so `dst` may be `src`. 0, or kJtextNullPointer.
int EucToSjisString(const char* src, char* dst);

// Shift_JIS to EUC-JP. Half-width katakana take two bytes in EUC-JP, so `dst`
// must hold 2 * strlen(src) + 1 bytes and must not be `src`. 0,
// kJtextNullPointer, kJtextSameBuffer. A lead byte cut by the terminator is
// dropped; 0xFF becomes a space.
int SjisToEucString(const char* src, char* dst);

// Shift-JIS to EUC-JP, whole, and back (entity texts are EUC-JP).
std::string SjisToEucText(const std::string& sjis);
std::string EucToSjisText(const std::string& euc);
