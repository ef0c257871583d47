
/*
 * Converts text between EUC-JP and Shift_JIS by arithmetic on byte pairs. The two string functions
 * walk the source up to its terminator, sort each byte by kind and leave two-byte characters to
 * the pair functions; the std::string versions wrap them and trim the result. A sequence cut by
 * the terminator ends the conversion, and the output is still terminated.
 */
#include "platform/jtext.h"

#include <cstring>

#include "platform/failure.h"
#include "platform/text.h"

namespace {

constexpr unsigned char kSingleShift2 = 0x8E;
constexpr unsigned char kSingleShift3 = 0x8F;

bool IsHalfWidthKatakana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

}  // namespace

// The result is a class, not a length: classes 1 and 2 both start two-byte sequences, class 3 a
// three-byte one.
int EucByteClass(unsigned char c) {
  if (c == kSingleShift2) return 1;
  if (c == kSingleShift3) return 3;
  if (c >= 0xA1 && c <= 0xFE) return 2;
  return 0;
}

// Two JIS rows share one lead byte; the odd row takes the lower trail bytes, the even row those
// from 0x9F. For B0 A1, j1 is 0x30 and j2 is 0x21, which gives 0x18 + 0x70 = 0x88 and 0x21 + 0x7E
// = 0x9F.
void JisToSjisBytes(unsigned char lead, unsigned char trail, unsigned char* out1, unsigned char* out2) {
  const int j1 = lead & 0x7F;
  const int j2 = trail & 0x7F;
  // The larger offset jumps the gap in the lead bytes: row 0x5E still gives 0x9F, row 0x5F gives
  // 0xE0.
  const int b1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int b2;
  if (j1 & 1) {
    // Trail byte 0x7F is skipped: 0x5F becomes 0x7E and 0x60 becomes 0x80.
    b2 = j2 < 0x60 ? j2 + 0x1F : j2 + 0x20;
  } else {
    b2 = j2 + 0x7E;
  }
  *out1 = static_cast<unsigned char>(b1 & 0xFF);
  *out2 = static_cast<unsigned char>(b2 & 0xFF);
}

void SjisToEucBytes(unsigned char lead, unsigned char trail, unsigned char* out1, unsigned char* out2) {
  int s1 = lead;
  // Closes the gap in the lead bytes, so that 0xE0 counts as 0xA0, right after 0x9F.
  if (s1 >= 0xE0) s1 -= 0x40;
  const int s2 = trail;
  int b1;
  int b2;
  if (s2 >= 0x9F) {
    b1 = 2 * s1 - 0x60;
    b2 = s2 + 2;
  } else {
    b1 = 2 * s1 - 0x61;
    b2 = s2 >= 0x7F ? s2 + 0x60 : s2 + 0x61;
  }
  // No EUC-JP byte: the character has no JIS X 0208 form.
  if (b1 >= 0xFF || b2 >= 0xFF || b1 < 0 || b2 < 0) {
    // Both bytes are replaced even if only one is out of range. Lead 0xF0 with a low trail gives 2
    // * 0xB0 - 0x61 = 0xFF and ends here.
    b1 = 0x20;
    b2 = 0x20;
  }
  *out1 = static_cast<unsigned char>(b1);
  *out2 = static_cast<unsigned char>(b2);
}

int EucToSjisString(const char* src, char* dst) {
  if (src == nullptr || dst == nullptr) return VAMO_FAIL(kJtextNullPointer);
  // Every step reads its whole sequence before it writes, and writes no more
  // bytes than it read, so dst may run over src in place.
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  while (*in != 0) {
    const unsigned char c = *in;
    switch (EucByteClass(c)) {
      case 1: {
        const unsigned char kana = in[1];
        // A plain break would leave only the switch, and stepping two bytes would run past the
        // terminator.
        if (kana == 0) goto done;
        *out++ = kana;
        in += 2;
        break;
      }
      case 2: {
        const unsigned char trail = in[1];
        if (trail == 0) goto done;
        unsigned char b1;
        unsigned char b2;
        JisToSjisBytes(c, trail, &b1, &b2);
        in += 2;
        *out++ = b1;
        *out++ = b2;
        break;
      }
      case 3: {
        if (in[1] == 0 || in[2] == 0) goto done;
        in += 3;
        *out++ = 'X';
        *out++ = 'X';
        break;
      }
      default:
        *out++ = c;
        ++in;
        break;
    }
  }
done:
  *out = 0;
  return 0;
}

int SjisToEucString(const char* src, char* dst) {
  if (src == nullptr || dst == nullptr) return VAMO_FAIL(kJtextNullPointer);
  // A katakana byte grows to two, so writing in place would overwrite source bytes not yet read.
  if (src == dst) return VAMO_FAIL(kJtextSameBuffer);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  while (*in != 0) {
    const unsigned char c = *in;
    if (IsSjisLeadByte(c)) {
      const unsigned char trail = in[1];
      if (trail == 0) break;
      SjisToEucBytes(c, trail, out, out + 1);
      out += 2;
      in += 2;
    } else if (IsHalfWidthKatakana(c)) {
      *out++ = kSingleShift2;
      *out++ = c;
      ++in;
    } else if (c == 0xFF) {
      *out++ = ' ';
      ++in;
    } else {
      *out++ = c;
      ++in;
    }
  }
  *out = 0;
  return 0;
}

std::string SjisToEucText(const std::string& sjis) {
  // The worst case is all katakana: three bytes become six, plus the terminator.
  std::string out(2 * sjis.size() + 1, '\0');
  SjisToEucString(sjis.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string EucToSjisText(const std::string& euc) {
  std::string out = euc;  // the Shift-JIS form is never longer
  EucToSjisString(euc.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}
