#pragma once
// Font faces for the texts of the 3D view: found through fontconfig, opened
// with FreeType, cached per window by face name.
//
// Drawings name their faces as the 2D application knows them ("MS Gothic",
// "ＭＳ ゴシック", "Arial", ...), in CP932. A name is looked up as itself
// first (someone may have installed that very face) and then through the
// alias table (FontAliasCandidates), which maps those names onto faces a
// Linux machine has. fontconfig always answers with *some* face; a family
// counts as installed only when the answer really is that family.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas2d/face_aliases.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

// The FreeType library a cache and its faces share (freed with the last).
class FreeTypeLibrary {
 public:
  FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  ~FreeTypeLibrary();
  FT_LibraryRec_* Get() const { return library_; }

 private:
  FT_LibraryRec_* library_ = nullptr;
};

// One opened face (regular weight, upright, normal width).
class FontFace {
 public:
  // Opens face `index` of a font file; null when FreeType cannot open it.
  static std::shared_ptr<FontFace> Open(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index,
                                        const std::string& family);
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  // The installed family (UTF-8), the file and the face index in it.
  const std::string& Family() const { return family_; }
  const std::string& File() const { return file_; }
  int Index() const { return index_; }
  // A key that names the face in glyph caches ("file#index").
  const std::string& Key() const { return key_; }
  FT_FaceRec_* Face() const { return face_; }

  // Whether the face has a glyph for a Unicode code point.
  bool HasCharacter(char32_t codePoint) const { return GlyphIndex(codePoint) != 0; }
  // The glyph of a code point (0: none).
  uint32_t GlyphIndex(char32_t codePoint) const;
  // Descent below the baseline per unit of em (positive).
  double DescentRatio() const { return descentRatio_; }

 private:
  FontFace() = default;
  std::shared_ptr<FreeTypeLibrary> library_;
  FT_FaceRec_* face_ = nullptr;
  std::string family_;
  std::string file_;
  int index_ = 0;
  std::string key_;
  double descentRatio_ = 0;
};

// Where a family is installed: the file and face index fontconfig names for
// it (regular, upright). False when the family is not installed, i.e. when
// fontconfig's best match is another family. `family` is UTF-8.
bool LocateInstalledFamily(const std::string& family, std::string* file, int* index, std::string* matchedFamily);

// Starts fontconfig (once); false when it cannot read its configuration.
bool FontConfigReady();

// The faces of one window, by face name (CP932, as the drawing holds it),
// misses included: a name is looked up in the system once.
class FontCache {
 public:
  FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  ~FontCache();

  // The face for a CP932 face name (a leading '@' ignored); null when
  // neither the name nor its aliases are installed.
  std::shared_ptr<FontFace> Find(const std::string& cp932Name);
  // Empties the cache (faces in use elsewhere stay open until released).
  void Clear();

  // False when FreeType could not be started (nothing can be opened).
  bool IsReady() const;

  // How many names were looked up in the system (tests).
  size_t SystemLookups() const { return systemLookups_; }
  size_t Size() const { return entries_.size(); }

 private:
  std::shared_ptr<FreeTypeLibrary> library_;
  std::map<std::string, std::shared_ptr<FontFace>, FaceNameLess> entries_;  // null: not installed
  size_t systemLookups_ = 0;
};

// Unicode code points of a CP932 text (a byte that does not convert counts
// as U+FFFD).
std::u32string Cp932ToCodePoints(std::string_view cp932);
