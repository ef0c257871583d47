// The system information's texts: sizes, the library list's tab padding,
// the pages' report texts and what the copy puts on the clipboard.
#include "app/system_info.h"

#include <gtest/gtest.h>

#include <string>

#include "app/process_state.h"
#include "platform/mode.h"
#include "platform/text.h"

namespace {

TEST(SystemInfoTextTest, SizesTakeTheirUnit) {
  // The unit is chosen before rounding: one byte short of 1 MB is still counted in KB, and 1048575
  // / 1024 = 1023.999 prints as 1024.0 KB. KB and MB take one decimal, GB and TB two, and 2^50
  // bytes gives an empty text.
  const struct Case {
    uint64_t bytes;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {1023, "1023"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {(1ull << 20) - 1, "1024.0 KB"},
      {1ull << 20, "1.0 MB"},
      {3ull << 30, "3.00 GB"},
      {5ull << 40, "5.00 TB"},
      {1ull << 50, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(SystemInfoSizeText(c.bytes), c.text) << c.bytes;
}

TEST(SystemInfoTextTest, TabsPadToTheColumn) {
  // The counts fit tab stops four columns apart: 9 characters in a width of 16 leave 7, which
  // needs two tabs, plus one more makes 3. A text that fills its width still gets one tab. Past
  // the width the count grows again, 1 for 4 characters over and 2 for 5.
  const struct Case {
    int width, length, tabs;
  } kCases[] = {{16, 9, 3}, {16, 8, 3}, {16, 16, 1}, {16, 12, 2}, {16, 20, 1}, {16, 21, 2}, {44, 7, 11}, {44, 0, 12}};
  for (const Case& c : kCases) EXPECT_EQ(SystemInfoTabCount(c.width, c.length), c.tabs) << c.width << " " << c.length;
}

SystemInfoFacts SystemInfoTestFacts() {
  SystemInfoFacts f;
  f.os = "Debian 12 Linux 6.1 ( 64bit )";
  f.memoryKnown = true;
  f.physicalAvailableMb = 2048;
  f.physicalTotalMb = 8192;
  f.virtualAvailableMb = 1024;
  f.virtualTotalMb = 4096;
  // The second drive's flag is false, and page 1 below leaves that drive out.
  f.drives = {{"sda1(/)", true, 1023, 1024}, {"sdb(/x)", false, 0, 0}};
  f.screenWidth = 1024;
  f.screenHeight = 768;
  f.bitsPerPixel = 32;
  f.scrollFactor = 2;
  f.libraries = {{"libc.so.6", "2.36", "6"}};
  f.product = "P";
  f.version = "V";
  return f;
}

TEST(SystemInfoTextTest, PagesInEnglish) {
  ResetProcessState();
  SetEngMode(1);
  const SystemInfoFacts f = SystemInfoTestFacts();
  EXPECT_EQ(SystemInfoPageText(1, f),
            "== System information ==\r\n"
            "OS\t\t: Debian 12 Linux 6.1 ( 64bit )\r\n"
            "Physical memory\t: 2.000 / 8.000 GB\r\n"
            "Virtual memory\t: 1.0 / 4.0 GB\r\n"
            "\r\nHDD Capacity\r\n"
            "  sda1(/)\t( 1023 / 1.0 KB )\r\n");
  // The bitmap size follows from the facts: 1024 x 768 pixels at 4 bytes are 3 MB, and a scroll
  // factor of 2 in both directions makes that 12 MB.
  EXPECT_EQ(SystemInfoPageText(2, f),
            "== BMP Memory information ==\r\n"
            "Resolution\t: 1024 X 768\r\n"
            "BMP Size\t: 12.0 MB\r\n"
            "Colours\t\t: True Color( 32 bit )\r\n"
            "Scroll Range\t: 2.0\r\n");
  EXPECT_EQ(SystemInfoPageText(3, f),
            "== DLL Version information ==\r\n"
            "File Name\t\t\tFile Version\t\t\t\t\t\t\t\tProduct Version\r\n"
            "libc.so.6\t\t\t2.36\t\t\t\t\t\t\t\t\t\t\t6\r\n");
  EXPECT_EQ(SystemInfoColourText(16), "High Color( 16 bit )");
  // Two to the power of 8, printed with six decimals; the 16-bit and 32-bit depths get a name
  // instead.
  EXPECT_EQ(SystemInfoColourText(8), "256.000000  Colour");
  ResetProcessState();
}

// Under software type 5 the clipboard text ends after the libraries.
TEST(SystemInfoTextTest, ClipboardJoinsThePagesShown) {
  ResetProcessState();
  const SystemInfoFacts f = SystemInfoTestFacts();
  SetSoftwareType(5);
  EXPECT_FALSE(SystemInfoHasProductPage());
  const std::string three = SystemInfoClipboardText(f);
  EXPECT_EQ(three,
            SystemInfoPageText(1, f) + "\r\n" + SystemInfoPageText(2, f) + "\r\n" + SystemInfoPageText(3, f) + "\r\n");
  SetSoftwareType(1);
  // The first three pages read the same under either software type, so the earlier text can be
  // reused, with page 4 added and no line break after it.
  EXPECT_EQ(SystemInfoClipboardText(f), three + SystemInfoPageText(4, f));
  EXPECT_EQ(SjisToUtf8(SystemInfoPageText(4, f)).rfind("○ NARO情報 ○\r\nNARO\tP\r\n", 0), 0u);
  ResetProcessState();
}

TEST(SystemInfoTextTest, SharedObjectVersionsFromTheirNames) {
  // The version is whatever follows ".so."; a name that ends in ".so" has none.
  EXPECT_EQ(SharedObjectVersion("libQt6Core.so.6.4.2"), "6.4.2");
  EXPECT_EQ(SharedObjectVersion("libc.so.6"), "6");
  EXPECT_EQ(SharedObjectVersion("libfoo.so"), "");
}

// This PC's own facts: the C library is loaded and the memory is known.
TEST(SystemInfoTextTest, GatheredFromThisSystem) {
  // Runs on the real machine, so it checks only what should hold on any 64-bit Linux system with
  // glibc.
  ResetProcessState();
  const SystemInfoFacts f = GatherSystemInfo();
  EXPECT_TRUE(f.memoryKnown);
  EXPECT_GT(f.physicalTotalMb, 0);
  bool libc = false;
  for (const SystemInfoLibrary& l : f.libraries)
    if (l.name.rfind("libc.so", 0) == 0) libc = !l.fileVersion.empty();
  // Also fails when the library is listed but its file version is empty.
  EXPECT_TRUE(libc);
  EXPECT_NE(f.os.find("64bit"), std::string::npos);
  ResetProcessState();
}

}  // namespace
