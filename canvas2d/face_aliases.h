#pragma once
// The faces of the 2D application's drawings and the installed families
// that stand in for them on this machine, shared by the texts of the 2D
// canvas and of the 3D view. Drawings name their faces as the machines they
// were drawn on know them ("MS Gothic", "ＭＳ ゴシック", "Arial", ...).
#include <string>
#include <string_view>
#include <vector>

// The installed families tried for a face name (UTF-8, without '@'), best
// first: the alias table's entries for that name (compared without case);
// empty when the table does not know the name.
std::vector<std::string> FontAliasCandidates(std::string_view utf8Name);

// The face a drawing falls back to for a missing face or character:
// "MS Gothic" in English mode, "ＭＳ ゴシック" in Japanese mode (CP932).
std::string FallbackFaceName();

// Face name comparison without regard to case (ASCII letters; other bytes
// as they are).
struct FaceNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
