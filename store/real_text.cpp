// The number of an R line: a real as printf's "%.15g" writes it in the C
// locale, byte for byte, at a fraction of printf's cost.
//
// The 15 significant digits are the real times a power of ten, rounded to
// an integer. Whole numbers and numbers of at most six decimals, the bulk
// of a drawing, are their own digits. From 1e-4 up to 1e15 the product is
// formed exactly in 128-bit integers (ExactDigits). Beyond, it is formed
// as a sum of two doubles (the power, correctly rounded to 64 bits, as two
// doubles; the product split exactly in Dekker's way), within 1e-4 of the
// exact one, so its rounding is the exact rounding unless the product lies
// within 0.001 of a half, where an exact tie or a near tie could go either
// way: those values, and the reals beyond the powers' range (below
// 1e-270, above 1e300, subnormals, infinities, NaN), are left to
// std::to_chars, which with a precision gives exactly printf's "%.*g". So
// is every real where long double has fewer than 64 bits, which could not
// give the powers precisely enough.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "store/value_lines.h"

namespace {

constexpr int kDigits = 15;

// The reals formatted here: their decimal exponents x need 10^(14 - x)
// with both halves normal and no overflow in the splitting.
constexpr double kSmallest = 1e-270;
constexpr double kLargest = 1e300;
constexpr int kFirstPower = -300;
constexpr int kLastPower = 290;
constexpr bool kPrecisePowers = std::numeric_limits<long double>::digits >= 64;

// 10^k as high + low, the high part also split in halves of 26 and 27
// bits, whose products with the halves of a real are exact.
struct Power {
  double high;
  double low;
  double highUpper;
  double highLower;
};

// The parts of a double: upper + lower, each with at most 26 bits.
void Split(double value, double* upper, double* lower) {
  const double t = value * 134217729.0;  // 2^27 + 1
  *upper = t - (t - value);
  *lower = value - *upper;
}

const Power* Powers() {
  static const Power* const table = [] {
    static Power powers[kLastPower - kFirstPower + 1];
    for (int k = kFirstPower; k <= kLastPower; ++k) {
      char text[16] = "1e";
      const std::to_chars_result r = std::to_chars(text + 2, text + sizeof text - 1, k);
      *r.ptr = '\0';
      const long double exact = std::strtold(text, nullptr);
      Power& p = powers[k - kFirstPower];
      p.high = static_cast<double>(exact);
      p.low = static_cast<double>(exact - static_cast<long double>(p.high));
      Split(p.high, &p.highUpper, &p.highLower);
    }
    return powers;
  }();
  return table;
}

constexpr uint64_t kLow = 100000000000000;    // 10^14
constexpr uint64_t kHigh = 1000000000000000;  // 10^15

// The 15 digits of a real between kSmallest and kLargest rounded as printf
// rounds them, and the decimal exponent of the rounded value; false when
// the product is too near a half.
bool RoundedDigits(double magnitude, uint64_t* digits, int* exponent) {
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int e2 = static_cast<int>(bits >> 52) - 1023;  // 2^e2 <= magnitude < 2^(e2+1)
  int x = (e2 * 78913) >> 18;                          // floor(e2 * log10(2)): the decimal exponent or one below it
  const Power* powers = Powers();
  // One below when the real reaches the next power: a guess only (the
  // loop below corrects it), but it spares most reals a second attempt.
  if (x + 1 >= kFirstPower && x + 1 <= kLastPower && magnitude >= powers[x + 1 - kFirstPower].high) ++x;
  double upper = 0;
  double lower = 0;
  Split(magnitude, &upper, &lower);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = kDigits - 1 - x;
    if (k < kFirstPower || k > kLastPower) return false;
    const Power& p = powers[k - kFirstPower];
    const double high = magnitude * p.high;
    if (!(high < 4e15)) {
      ++x;
      continue;
    }
    // The rounding error of `high`, exactly, plus the low part's share.
    const double error =
        ((upper * p.highUpper - high) + upper * p.highLower + lower * p.highUpper) + lower * p.highLower;
    const double low = error + magnitude * p.low;
    // Adding and taking away 2^52 rounds to the nearest integer.
    const double rounded = (high + 0x1p52) - 0x1p52;
    const double fraction = (high - rounded) + low;
    if (fraction > 0.499 || fraction < -0.499) return false;
    uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(rounded));
    if (n < kLow) {
      --x;
      continue;
    }
    if (n > kHigh) {
      ++x;
      continue;
    }
    if (n == kHigh) {
      // Rounded up to the next power of ten.
      n = kLow;
      ++x;
    }
    *digits = n;
    *exponent = x;
    return true;
  }
  return false;
}

// 10^0 .. 10^19.
constexpr uint64_t kRealPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000,
                                         10000000000000000000u};

// 10^-4 .. 10^15 as reals (x + 5 for 10^(x+1)).
constexpr double kPowersOfTenAsReals[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                          1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The 15 digits of a real from 1e-4 up to 1e15 and its decimal exponent,
// in integers: the real is m x 2^-s (m of 53 bits, 3 <= s <= 66), so its
// product with 10^k (k <= 19) is the 128-bit integer m x 10^k shifted s
// bits down, and the bits shifted out round it exactly, a tie to the even
// digit as printf rounds.
bool ExactDigits(double magnitude, uint64_t* digits, int* exponent) {
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int shift = 1075 - static_cast<int>(bits >> 52);
  // floor(log10(2^e)) for the real's binary exponent e: its decimal
  // exponent or one below; one up when the real reaches the next power (a
  // guess for the negative powers, which are not exact: the loop below
  // corrects it).
  int x = ((52 - shift) * 78913) >> 18;
  x += magnitude >= kPowersOfTenAsReals[x + 5];
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto product = static_cast<unsigned __int128>(m) * kRealPowersOfTen[kDigits - 1 - x];
    const auto truncated = static_cast<uint64_t>(product >> shift);
    if (truncated >= kHigh) {
      ++x;
      continue;
    }
    if (truncated < kLow) {
      --x;
      continue;
    }
    // Half a unit less one, and one more when the digits are odd, carries
    // into the digits exactly when they round up (a tie to even).
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    uint64_t n = static_cast<uint64_t>((product + (half - 1) + (truncated & 1)) >> shift);
    if (n == kHigh) {
      // Rounded up to the next power of ten.
      n = kLow;
      ++x;
    }
    *digits = n;
    *exponent = x;
    return true;
  }
  return false;
}

using Word128 = unsigned __int128;

// The eight digits of n < 10^8 as characters, the first in the lowest
// byte (the first in memory): halves, then quarters, then single digits
// are split in every lane at once.
uint64_t EightDigits(uint64_t n) {
  uint64_t v = n / 10000 | (n % 10000) << 32;
  const uint64_t hundreds = ((v * 5243) >> 19) & 0x0000007F0000007Fu;  // x / 100 for x < 43699
  v = hundreds | (v - hundreds * 100) << 16;
  const uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Fu;  // x / 10 for x < 179
  return (tens | (v - tens * 10) << 8) | 0x3030303030303030u;
}

constexpr Word128 kAllZeroDigits = static_cast<Word128>(0x3030303030303030u) << 64 | 0x3030303030303030u;

// The 16 digits of n < 10^16, leading zeros included, as the characters of
// a 128-bit word, the first in the lowest byte. Kept in registers and
// stored whole: the copies that follow read what was stored in one piece,
// without waiting on byte-sized stores.
Word128 SixteenDigits(uint64_t n) {
  return static_cast<Word128>(EightDigits(n % 100000000)) << 64 | EightDigits(n / 100000000);
}

// The byte index of the first and of the last digit that is not '0' in
// a word of SixteenDigits (which has one).
int FirstNonZeroDigit(Word128 digits) {
  const Word128 others = digits ^ kAllZeroDigits;
  const auto low = static_cast<uint64_t>(others);
  return low ? __builtin_ctzll(low) / 8 : 8 + __builtin_ctzll(static_cast<uint64_t>(others >> 64)) / 8;
}
int LastNonZeroDigit(Word128 digits) {
  const Word128 others = digits ^ kAllZeroDigits;
  const auto high = static_cast<uint64_t>(others >> 64);
  return high ? 15 - __builtin_clzll(high) / 8 : 7 - __builtin_clzll(static_cast<uint64_t>(others)) / 8;
}

void Store16(char* to, Word128 word) {
  const auto low = static_cast<uint64_t>(word);
  const auto high = static_cast<uint64_t>(word >> 64);
  std::memcpy(to, &low, 8);
  std::memcpy(to + 8, &high, 8);
}

// Two-digit groups for the exponent.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// N millionths (0 < N < 10^15) as "%g" writes them: the whole part, then
// the decimals without their trailing zeros. Every store may write 16
// bytes (kDbRealTextSize leaves room for them).
size_t WriteMillionths(bool negative, uint64_t n, char* text) {
  char* p = text;
  if (negative) *p++ = '-';
  // Digits 0..9 are the whole part, 10..15 the millionths.
  const Word128 digits = SixteenDigits(n);
  const int first = std::min(FirstNonZeroDigit(digits), 9);
  Store16(p, digits >> (8 * first));
  p += 10 - first;
  const int last = LastNonZeroDigit(digits);
  if (last >= 10) {
    *p = '.';
    Store16(p + 1, digits >> 80);
    p += last - 8;
  }
  *p = '\0';
  return static_cast<size_t>(p - text);
}

}  // namespace

size_t FormatDbReal(double value, char* text) {
  const double magnitude = std::fabs(value);
  // A whole number of at most 15 digits is its own digits: "%.15g" writes
  // it without a point or an exponent, and drawings are full of them.
  if (magnitude >= 1 && magnitude < 1e15 && magnitude == static_cast<double>(static_cast<uint64_t>(magnitude))) {
    char* p = text;
    if (value < 0) *p++ = '-';
    const std::to_chars_result r = std::to_chars(p, text + kDbRealTextSize - 1, static_cast<uint64_t>(magnitude));
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - text);
  }
  // A real with at most six decimals, from 1e-4 up to 1e9, as drawings'
  // millimetres mostly are: when its product with 10^6 is a whole number
  // N, the real lies within N x 2^-53 millionths of N millionths, well
  // inside half a unit of the 15th digit, so N millionths is what "%.15g"
  // rounds it to, and in that range "%g" writes it without an exponent.
  if (magnitude >= 1e-4 && magnitude < 1e9) {
    const double scaled = magnitude * 1e6;
    const auto whole = static_cast<uint64_t>(scaled);
    if (static_cast<double>(whole) == scaled) return WriteMillionths(value < 0, whole, text);
  }
  uint64_t n = 0;
  int x = 0;
  const bool found =
      magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15 && ExactDigits(magnitude, &n, &x)) ||
      (kPrecisePowers && magnitude >= kSmallest && magnitude <= kLargest && RoundedDigits(magnitude, &n, &x));
  if (!found) {
    const std::to_chars_result r =
        std::to_chars(text, text + kDbRealTextSize - 1, value, std::chars_format::general, kDigits);
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - text);
  }
  char* p = text;
  if (std::signbit(value)) *p++ = '-';
  if (magnitude == 0) {
    *p++ = '0';
    *p = '\0';
    return static_cast<size_t>(p - text);
  }
  // The 15 digits (n has 15), and how many are left without the trailing
  // zeros, as "%g" drops them. Every store below may write 16 bytes: what
  // lies behind the number's end is overwritten or left behind its
  // terminator (kDbRealTextSize leaves room for it).
  const Word128 sixteen = SixteenDigits(n);
  const Word128 digits = sixteen >> 8;
  const int count = LastNonZeroDigit(sixteen);
  if (x >= -4 && x < kDigits) {
    if (x >= 0) {
      // The integer part, then the fraction's digits that are left.
      Store16(p, digits);
      p += x + 1;
      if (count > x + 1) {
        *p = '.';
        Store16(p + 1, digits >> (8 * (x + 1)));
        p += count - x;
      }
    } else {
      std::memcpy(p, "0.000000", 8);
      p += 1 - x;
      Store16(p, digits);
      p += count;
    }
  } else {
    *p++ = static_cast<char>(digits);
    if (count > 1) {
      *p = '.';
      Store16(p + 1, digits >> 8);
      p += count;
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    const int e = x < 0 ? -x : x;
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    std::memcpy(p, kPairs + 2 * (e % 100), 2);
    p += 2;
  }
  *p = '\0';
  return static_cast<size_t>(p - text);
}
