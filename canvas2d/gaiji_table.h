#pragma once
// The external characters (user-defined glyphs) of the vector font: one
// table of the process, read once at start-up from "naro.ga" in the
// installation's table folder (settings folder 11) and freed at exit.
//
// "naro.ga" holds one line per character: its code as four hexadecimal
// digits, a comma, and its stroke text (canvas2d/vector_font.h), e.g.
// "0041,m0000n9000". The table keeps the entries in ascending code order
// and ends with an entry of code 0; a text names an external character as
// 0x8F0000 + its code. UI thread only.
#include <cstddef>
#include <cstdint>

// One entry: the character's code (0x0001..0xFFFF) and its stroke text, a
// copy the table owns (empty when the line had none).
struct GaijiEntry {
  int32_t code = 0;
  const char* strokes = nullptr;
};

// The table's entries, the terminating one included: at most this many
// characters minus one are read; the lines after them are left.
inline constexpr int kGaijiTableCapacity = 2048;
// A line of "naro.ga" longer than this is cut there (a stroke text of 1600
// records); its rest is skipped.
inline constexpr size_t kGaijiMaxLine = 8192;

// GaijiTableFile modes.
inline constexpr int kGaijiRead = 0;
inline constexpr int kGaijiFree = 3;
// The answer when "naro.ga" cannot be opened (the table then stays empty)
// and for a mode other than the two above.
inline constexpr int kGaijiNoFile = -1;

// Mode 0 empties the table, reads "naro.ga" into it and sorts it by
// ascending code; 0, or kGaijiNoFile when the file cannot be opened (folder
// 11 unset, no file): not an error, external characters then draw blank.
// A line shorter than five characters, one whose first four characters are
// not hexadecimal digits, and one of code 0 are skipped; the stroke text is
// the line from its sixth character on. Mode 3 frees the stroke texts and
// leaves the table empty; 0.
int GaijiTableFile(int mode);

// The entries in table order, ended by the entry of code 0 (the first one
// when the table is empty). Never null.
const GaijiEntry* GaijiTable();

// The stroke text of the text code `c` (0x8F0000 + a character code): the
// first entry, walking from the start, whose code + 0x8F0000 is `c`; null
// when there is none.
const char* FindGaijiStrokes(int32_t c);
