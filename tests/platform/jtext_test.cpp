// Text code conversion between EUC-JP and Shift_JIS.
#include "platform/jtext.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// glibc's iconv as the oracle. `ok` is false when iconv rejects the input.
class Iconv {
 public:
  // A failed iconv_open throws nothing and leaves the value -1, so callers must ask valid() before
  // Convert.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (valid()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts one short text from a fresh state. More than 64 bytes of output makes iconv fail and
  // clears ok; the inputs in these tests are at most two bytes long.
  std::string Convert(const std::string& in, bool* ok) {
    // The call without buffers puts the descriptor back into its initial state, so a rejected
    // input cannot affect the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a writable pointer and moves it along, hence the copy.
    std::string in_copy = in;
    char* inp = in_copy.data();
    size_t inleft = in_copy.size();
    char buf[64];
    char* outp = buf;
    size_t outleft = sizeof buf;
    size_t r = iconv(cd_, &inp, &inleft, &outp, &outleft);
    *ok = r != static_cast<size_t>(-1) && inleft == 0;
    if (*ok) {
      // Flush any shift state (none for these codes, but be exact).
      *ok = iconv(cd_, nullptr, nullptr, &outp, &outleft) != static_cast<size_t>(-1);
    }
    // The buffer has no terminator; the moved output pointer gives the length.
    return std::string(buf, static_cast<size_t>(outp - buf));
  }

 private:
  iconv_t cd_;
};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string EucToSjis(const std::string& euc) {
  // The converted text never outgrows its EUC form, so one extra byte for the terminator is
  // enough. The non-zero fill keeps a missing terminator from going unnoticed.
  std::vector<char> out(euc.size() + 1, '\x55');
  EXPECT_EQ(EucToSjisString(euc.c_str(), out.data()), 0);
  return std::string(out.data());
}

std::string SjisToEuc(const std::string& sjis) {
  // A half-width katakana grows from one byte to two, B1 to 8E B1, so the worst case is twice the
  // input plus the terminator.
  std::vector<char> out(2 * sjis.size() + 1, '\x55');
  EXPECT_EQ(SjisToEucString(sjis.c_str(), out.data()), 0);
  return std::string(out.data());
}

std::string Hex(const std::string& s) {
  std::string h;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    h += b;
  }
  return h;
}

// Every JIS X 0208 character that glibc knows in EUC-JP, and every half-width
// katakana, converts both ways exactly as iconv's EUC-JP and SHIFT_JIS do.
TEST(JtextTest, WholeTableMatchesIconv) {
  // This converter only decides whether a code is assigned. Asking the Shift_JIS one instead would
  // silently skip a character that merely lacks a Shift_JIS form.
  Iconv euc_to_ucs("UCS-4LE", "EUC-JP");
  Iconv euc_to_sjis("SHIFT_JIS", "EUC-JP");
  Iconv sjis_to_euc("EUC-JP", "SHIFT_JIS");
  ASSERT_TRUE(euc_to_ucs.valid() && euc_to_sjis.valid() && sjis_to_euc.valid());

  int assigned = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      // EUC-JP sets the high bit of both JIS bytes: row 0x24, cell 0x22 becomes A4 A2. The loops
      // try 94 x 94 = 8836 codes.
      const std::string euc = Bytes({row | 0x80, cell | 0x80});
      bool ok = false;
      euc_to_ucs.Convert(euc, &ok);
      if (!ok) continue;  // not an assigned character
      ++assigned;
      const std::string sjis = euc_to_sjis.Convert(euc, &ok);
      ASSERT_TRUE(ok) << "iconv has no Shift_JIS form for EUC " << Hex(euc);
      ASSERT_EQ(sjis.size(), 2u);
      EXPECT_EQ(Hex(EucToSjis(euc)), Hex(sjis)) << "EUC " << Hex(euc);
      const std::string back = sjis_to_euc.Convert(sjis, &ok);
      ASSERT_TRUE(ok) << "SJIS " << Hex(sjis);
      EXPECT_EQ(Hex(SjisToEuc(sjis)), Hex(back)) << "SJIS " << Hex(sjis);
    }
  }
  // The whole JIS X 0208 repertoire was seen: the loop did not pass on an
  // oracle that refused everything.
  EXPECT_EQ(assigned, 6879);

  // The 63 half-width katakana take the prefix 8E in EUC-JP and stand alone as one byte in
  // Shift_JIS.
  for (int kana = 0xA1; kana <= 0xDF; ++kana) {
    const std::string euc = Bytes({0x8E, kana});
    bool ok = false;
    const std::string sjis = euc_to_sjis.Convert(euc, &ok);
    ASSERT_TRUE(ok) << "EUC " << Hex(euc);
    EXPECT_EQ(Hex(EucToSjis(euc)), Hex(sjis));
    const std::string back = sjis_to_euc.Convert(sjis, &ok);
    ASSERT_TRUE(ok) << "SJIS " << Hex(sjis);
    EXPECT_EQ(Hex(SjisToEuc(sjis)), Hex(back));
  }
}

struct StringCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(JtextTest, EucToSjisString) {
  // A three-byte JIS X 0212 character becomes two X's, and a character cut by the end is dropped
  // whole. The mixed case thus shrinks from 9 bytes to 7.
  const StringCase cases[] = {
      {"hiragana A", Bytes({0xA4, 0xA2}), Bytes({0x82, 0xA0})},
      {"half-width katakana", Bytes({0x8E, 0xB1}), Bytes({0xB1})},
      {"JIS X 0212 has no Shift_JIS form", Bytes({0x8F, 0xB0, 0xA1}), "XX"},
      {"lead byte cut by the end", Bytes({0xA4}), ""},
      {"single shift 2 cut by the end", Bytes({'a', 0x8E}), "a"},
      {"single shift 3 cut by the end", Bytes({'a', 0x8F, 0xB0}), "a"},
      {"ASCII and 0xFF copied", Bytes({'A', '\\', '~', 0xFF, 0x80}), Bytes({'A', '\\', '~', 0xFF, 0x80})},
      {"mixed", Bytes({'x', 0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1, 'y'}),
       Bytes({'x', 0x82, 0xA0, 0xB1, 'X', 'X', 'y'})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(EucToSjis(c.in)), Hex(c.out)) << c.what;
    // In place gives the same result.
    std::vector<char> buf(c.in.begin(), c.in.end());
    buf.push_back('\0');
    // Source and target may be the same buffer because the output never gets ahead of the input
    // still to be read.
    EXPECT_EQ(EucToSjisString(buf.data(), buf.data()), 0);
    EXPECT_EQ(Hex(std::string(buf.data())), Hex(c.out)) << c.what << " (in place)";
  }
}

TEST(JtextTest, SjisToEucString) {
  // The last case shows the plain arithmetic at work: lead 82 with a trail below 9F gives row
  // 0x23, and trail 0x41 less 0x1F gives cell 0x22, so the result is A3 A2 although 'A' follows.
  const StringCase cases[] = {
      {"hiragana A", Bytes({0x82, 0xA0}), Bytes({0xA4, 0xA2})},
      {"half-width katakana doubles", Bytes({0xB1, 0xDF}), Bytes({0x8E, 0xB1, 0x8E, 0xDF})},
      {"0xFF becomes a space", Bytes({0xFF}), " "},
      {"ASCII copied", "Vamo3D 1.0\\~", "Vamo3D 1.0\\~"},
      {"lead byte cut by the end", Bytes({'a', 0x82}), "a"},
      {"user-defined character", Bytes({0xF0, 0x9F}), "  "},
      {"trail byte taken whatever it is", Bytes({0x82, 'A'}), Bytes({0xA3, 0xA2})},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(SjisToEuc(c.in)), Hex(c.out)) << c.what;
}

TEST(JtextTest, StringConverterErrors) {
  char buf[8] = "abc";
  EXPECT_EQ(EucToSjisString(nullptr, buf), -1);
  EXPECT_EQ(EucToSjisString(buf, nullptr), -1);
  EXPECT_EQ(SjisToEucString(nullptr, buf), -1);
  EXPECT_EQ(SjisToEucString(buf, nullptr), -1);
  // This direction can lengthen the text and would overwrite bytes not yet read, so a shared
  // buffer is refused and stays untouched.
  EXPECT_EQ(SjisToEucString(buf, buf), -2);
  EXPECT_STREQ(buf, "abc");
}

TEST(JtextTest, SjisToEucBytesWithoutEucForm) {
  struct {
    int lead, trail, b1, b2;
  } const cases[] = {
      {0xF0, 0x9F, 0x20, 0x20},  // lead byte goes past 0xFE
      {0xF0, 0x40, 0x20, 0x20},  // lead byte becomes 0xFF
      {0x81, 0xFD, 0x20, 0x20},  // trail byte becomes 0xFF
      {0xEF, 0xFC, 0xFE, 0xFE},  // last cell of the last JIS row
      {0x81, 0x40, 0xA1, 0xA1},  // first cell of the first JIS row
  };
  // One byte without a EUC form blanks both: 81 FD would have the valid lead A2, yet two spaces
  // come out. For EF FC the row is 0x7E and the cell FC - 7E = 0x7E, so both bytes just reach FE.
  for (const auto& c : cases) {
    unsigned char b1 = 0, b2 = 0;
    SjisToEucBytes(static_cast<unsigned char>(c.lead), static_cast<unsigned char>(c.trail), &b1, &b2);
    EXPECT_EQ(b1, c.b1) << std::hex << c.lead << ' ' << c.trail;
    EXPECT_EQ(b2, c.b2) << std::hex << c.lead << ' ' << c.trail;
  }
}

// Classes 1 and 3 are the single shifts 8E and 8F, 2 is a lead byte from A1 to FE and 0 is the
// rest. A0 and FF sit just outside the lead range.
TEST(JtextTest, EucByteClass) {
  struct {
    int byte, cls;
  } const cases[] = {{0x00, 0}, {0x41, 0}, {0x8D, 0}, {0x8E, 1}, {0x8F, 3}, {0xA0, 0}, {0xA1, 2}, {0xFE, 2}, {0xFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(EucByteClass(static_cast<unsigned char>(c.byte)), c.cls) << c.byte;
}

}  // namespace
