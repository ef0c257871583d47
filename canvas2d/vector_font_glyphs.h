#pragma once
// The glyph table of the vector font, by glyph index: constant texts,
// written by data/src/font/make_vector_font.py (canvas2d/vector_font_glyphs.cpp).
// Read it through VectorFontGlyph (canvas2d/vector_font.h).
#include "canvas2d/vector_font.h"

extern const char* const kVectorFontGlyphs[kVectorFontGlyphCount];
