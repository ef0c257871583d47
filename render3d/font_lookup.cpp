/*
 * Turns a drawing's CP932 face name into an opened FreeType face. FontCache::Find converts the
 * name to UTF-8, asks LocateInstalledFamily for a font file for the name and then for its aliases,
 * and opens the first usable one through FontFace::Open. The result, null included, is kept under
 * the name without its '@'. Faces share ownership of the FreeType library, so a face can outlive
 * the cache that opened it. Cp932ToCodePoints does the matching conversion for the texts
 * themselves.
 */
#include "render3d/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/text.h"

// ---- FreeType ---------------------------------------------------------------------

FreeTypeLibrary::FreeTypeLibrary() {
  FT_Library library = nullptr;
  // On failure library_ stays null; FontFace::Open then returns null and FontCache::IsReady false.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

FreeTypeLibrary::~FreeTypeLibrary() {
  if (library_) FT_Done_FreeType(library_);
}

std::shared_ptr<FontFace> FontFace::Open(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index,
                                         const std::string& family) {
  if (!library || !library->Get()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library->Get(), file.c_str(), index, &face) != 0 || !face) return nullptr;
  // Texts are Unicode; a face without a Unicode map keeps FreeType's
  // default and simply lacks characters.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  std::shared_ptr<FontFace> result(new FontFace());
  result->library_ = std::move(library);
  result->face_ = face;
  result->family_ = family;
  result->file_ = file;
  result->index_ = index;
  result->key_ = file + "#" + std::to_string(index);
  // The descent the layout keeps below the baseline: the face's Windows
  // descent when it has one (what the drawings' own system measured),
  // else its horizontal header's.
  if (face->units_per_EM > 0) {
    // FreeType gives the descender as a negative number below the baseline, so the sign is turned.
    double descent = -static_cast<double>(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. With a Windows descent of 120 in an
    // em of 1000 units the ratio becomes 0.12.
    if (os2 && os2->version != 0xFFFF && os2->usWinDescent > 0) descent = os2->usWinDescent;
    result->descentRatio_ = descent / face->units_per_EM;
  }
  return result;
}

FontFace::~FontFace() {
  // Runs before the library_ member is released, so the library is still alive when the face is
  // closed.
  if (face_) FT_Done_Face(face_);
}

uint32_t FontFace::GlyphIndex(char32_t codePoint) const {
  if (!face_) return 0;
  return FT_Get_Char_Index(face_, static_cast<FT_ULong>(codePoint));
}

// ---- fontconfig -------------------------------------------------------------------

namespace {

// Family names compare as fontconfig compares them: blanks and the case of
// ASCII letters do not count ("IPA Gothic" is "IPAGothic").
bool SameFamily(std::string_view a, std::string_view b) {
  auto fold = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c == ' ') continue;
      // Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged, so Japanese
      // names compare byte by byte.
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
  };
  return fold(a) == fold(b);
}

}  // namespace

// FcInit returns at once when the configuration is already loaded, so a call before each lookup
// costs little.
bool FontConfigReady() { return FcInit() != FcFalse; }

bool LocateInstalledFamily(const std::string& family, std::string* file, int* index, std::string* matchedFamily) {
  if (family.empty() || !FontConfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  // FcFontMatch expects both substitutions to have been applied: the configuration's rules first,
  // then defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  // fontconfig answers every request with its nearest face; the family is
  // installed only when that face belongs to it.
  bool found = false;
  FcChar8* name = nullptr;
  // A face can carry several family names, for instance in different languages, and one equal name
  // is enough. On a hit `name` keeps pointing at it for the output below.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (SameFamily(reinterpret_cast<const char*>(name), family)) {
      found = true;
      break;
    }
  }
  FcChar8* path = nullptr;
  if (found && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
    int faceIndex = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    // The strings belong to `match`, so they are copied before it is destroyed. The outputs are
    // written just on success, and each may be null.
    if (file) *file = reinterpret_cast<const char*>(path);
    if (index) *index = faceIndex;
    if (matchedFamily) *matchedFamily = reinterpret_cast<const char*>(name);
  } else {
    found = false;
  }
  FcPatternDestroy(match);
  return found;
}

// Decodes the UTF-8 form by hand. Example: E3 81 82 has lead E3, so two bytes follow; E3 & 0F
// gives 3, adding 01 gives C1, and adding 02 gives U+3042.
std::u32string Cp932ToCodePoints(std::string_view cp932) {
  std::string utf8 = SjisToUtf8(cp932);
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The number of bytes that follow the lead byte; -1 for a byte that cannot start a character,
    // such as a stray continuation byte.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // The second test catches a sequence cut off by the end of the text and keeps the loop below
    // inside the string.
    if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t code = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) {
        good = false;
        break;
      }
      code = (code << 6) | (t & 0x3F);
    }
    if (!good) {
      out.push_back(U'\uFFFD');
      // Just the lead byte is skipped, so decoding resumes at the next byte and a valid character
      // there is not lost.
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// ---- Cache ------------------------------------------------------------------------

FontCache::FontCache() : library_(std::make_shared<FreeTypeLibrary>()) {}

FontCache::~FontCache() = default;

std::shared_ptr<FontFace> FontCache::Find(const std::string& cp932Name) {
  std::string name = cp932Name;
  // Vertical writing names its face with a leading '@'; the glyphs are the
  // face's own.
  if (!name.empty() && name[0] == '@') name.erase(0, 1);
  auto found = entries_.find(name);
  // A stored null returns here too, so a name that is not installed costs no second search.
  if (found != entries_.end()) return found->second;

  ++systemLookups_;
  std::string utf8 = SjisToUtf8(name);
  std::vector<std::string> candidates{utf8};
  for (std::string& alias : FontAliasCandidates(utf8)) candidates.push_back(std::move(alias));
  std::shared_ptr<FontFace> face;
  for (const std::string& candidate : candidates) {
    std::string file, family;
    int index = 0;
    if (!LocateInstalledFamily(candidate, &file, &index, &family)) continue;
    // A file FreeType cannot open does not end the search; the next alias gets its turn.
    face = FontFace::Open(library_, file, index, family);
    if (face) break;
  }
  entries_.emplace(name, face);
  return face;
}

// The library stays open and the lookup counter keeps its value; names are searched in the system
// again afterwards.
void FontCache::Clear() { entries_.clear(); }

bool FontCache::IsReady() const { return library_ && library_->Get(); }
