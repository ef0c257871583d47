// Faces for the 3D texts: fontconfig finds only families that are really
// installed, the drawings' face names reach installed faces through the
// alias table, and the cache looks every name up in the system once,
// misses included.
#include "render3d/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "render3d/layer_reset.h"

namespace {

bool Installed(const std::string& family) { return LocateInstalledFamily(family, nullptr, nullptr, nullptr); }

class FontLookupTest : public testing::Test {
 protected:
  void SetUp() override { ResetRender3dLayer(); }
  void TearDown() override { ResetRender3dLayer(); }
};

TEST_F(FontLookupTest, OnlyReallyInstalledFamiliesAreFound) {
  ASSERT_TRUE(FontConfigReady());
  std::string file, family;
  int index = -1;
  ASSERT_TRUE(LocateInstalledFamily("DejaVu Sans", &file, &index, &family));
  EXPECT_EQ(family, "DejaVu Sans");
  EXPECT_FALSE(file.empty());
  EXPECT_GE(index, 0);
  // fontconfig itself still answers a made-up family with some face: that
  // answer must not count.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Vamo No Such Family"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  EXPECT_NE(match, nullptr);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  EXPECT_FALSE(LocateInstalledFamily("Vamo No Such Family", &file, &index, &family));
  EXPECT_FALSE(LocateInstalledFamily("", &file, &index, &family));
}

TEST_F(FontLookupTest, DrawingFaceNamesReachInstalledFaces) {
  if (!Installed("IPAGothic")) GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
  const std::string arial = Installed("Liberation Sans") ? "Liberation Sans" : "DejaVu Sans";
  const std::string mincho = Installed("IPAMincho") ? "IPAMincho" : "IPAGothic";
  const std::string times = Installed("Liberation Serif") ? "Liberation Serif" : "DejaVu Serif";
  struct Case {
    std::string name;  // CP932
    std::string family;
  } cases[] = {
      {"MS Gothic", "IPAGothic"},
      {"ms gothic", "IPAGothic"},
      {"@MS Gothic", "IPAGothic"},
      {Jp("ＭＳ ゴシック"), "IPAGothic"},
      {std::string("@") + Jp("ＭＳ ゴシック"), "IPAGothic"},
      {"MS Mincho", mincho},
      {Jp("ＭＳ 明朝"), mincho},
      {"Arial", arial},
      {"ARIAL", arial},
      {"Times New Roman", times},
      {"Century", "DejaVu Serif"},
      // An installed family is used as itself.
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
      {"IPAGothic", "IPAGothic"},
  };
  for (const Case& c : cases) {
    FontCache cache;
    std::shared_ptr<FontFace> face = cache.Find(c.name);
    ASSERT_NE(face, nullptr) << SjisToUtf8(c.name);
    EXPECT_EQ(face->Family(), c.family) << SjisToUtf8(c.name);
    EXPECT_EQ(cache.SystemLookups(), 1u);
  }
}

TEST_F(FontLookupTest, UninstalledFaceIsLookedUpOnce) {
  FontCache cache;
  EXPECT_EQ(cache.Find("Vamo No Such Face"), nullptr);
  EXPECT_EQ(cache.Find("VAMO NO SUCH FACE"), nullptr);
  EXPECT_EQ(cache.Find("@vamo no such face"), nullptr);
  EXPECT_EQ(cache.SystemLookups(), 1u);
  EXPECT_EQ(cache.Size(), 1u);

  // Found faces are shared, with one lookup per name.
  std::shared_ptr<FontFace> a = cache.Find("DejaVu Sans");
  std::shared_ptr<FontFace> b = cache.Find("dejavu sans");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.SystemLookups(), 2u);

  // Emptied, the names are looked up again; a face still held stays open.
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_TRUE(a->HasCharacter(U'A'));
  EXPECT_EQ(cache.Find("Vamo No Such Face"), nullptr);
  EXPECT_EQ(cache.SystemLookups(), 3u);
}

TEST_F(FontLookupTest, CharactersAndMetricsOfAFace) {
  FontCache cache;
  std::shared_ptr<FontFace> latin = cache.Find("DejaVu Sans");
  ASSERT_NE(latin, nullptr);
  EXPECT_TRUE(latin->HasCharacter(U'A'));
  EXPECT_NE(latin->GlyphIndex(U'A'), latin->GlyphIndex(U'B'));
  EXPECT_FALSE(latin->HasCharacter(U'\u3042'));  // あ
  EXPECT_EQ(latin->GlyphIndex(U'\u3042'), 0u);
  // A Latin face keeps roughly a quarter of an em below the baseline.
  EXPECT_GT(latin->DescentRatio(), 0.1);
  EXPECT_LT(latin->DescentRatio(), 0.5);
  EXPECT_NE(latin->Key().find(latin->File()), std::string::npos);

  if (!Installed("IPAGothic")) return;
  std::shared_ptr<FontFace> japanese = cache.Find("IPAGothic");
  ASSERT_NE(japanese, nullptr);
  EXPECT_TRUE(japanese->HasCharacter(U'\u3042'));
  EXPECT_TRUE(japanese->HasCharacter(U'A'));
}

TEST_F(FontLookupTest, FallbackFaceFollowsTheLanguage) {
  // Japanese mode after the reset.
  EXPECT_EQ(FallbackFaceName(), std::string(Jp("ＭＳ ゴシック")));
}

TEST_F(FontLookupTest, Cp932TextsBecomeCodePoints) {
  struct Case {
    std::string utf8;
    std::u32string expected;
  } cases[] = {
      {"", U""}, {"A", U"A"}, {"A\n", U"A\n"}, {"あ", U"\u3042"}, {"①㎜", U"\u2460\u339C"}, {"漢字x", U"\u6F22\u5B57x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToCodePoints(Utf8ToSjis(c.utf8)), c.expected) << c.utf8;
  // A lone lead byte does not convert.
  EXPECT_EQ(Cp932ToCodePoints("\x82"), U"\uFFFD");
}

}  // namespace
