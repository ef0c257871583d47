#pragma once
// The standard template "naro.frm": the drawing every new drawing starts
// from. It holds the tables a drawing needs (layers, masks, dimension
// settings, screens and papers at their defaults) and the version stamp of
// this program, so that a new drawing is neither converted nor warned
// about. It is shipped in the program folder and made again by
// `vamofrm data/base/naro.frm`; the same program gives the same bytes.
#include <string>

// The template's file name in the program folder (registry folder 2).
inline constexpr char kStandardTemplateName[] = "naro.frm";

// The template as a plain store text (the store's own writer), whole;
// empty when a table could not be made.
std::string BuildStandardTemplate();
