#pragma once
// Pieces shared by the builders of the duct fittings that sit on a duct
// line or at its end (damper, hagoita, coil, VAV/CAV unit, drum, box and
// chamber): small vector arithmetic, the numbered port line of a route end,
// the part-head size label, finishing the main body entity and the out
// chain that is freed as a whole when a build fails. UI thread only.
#include <cstdint>
#include <string>

#include "geometry/vector.h"

struct Index;

namespace inline_fitting {

// Entity mode number of the bodies, port lines and labels these builders
// make, and the fixed sizes of their port lines and labels.
inline constexpr int32_t kModeNumber = 8;
inline constexpr double kPortLineLength = 500.0;
inline constexpr int32_t kLabelSheet = 50;
inline constexpr double kDefaultFlangeWidth = 30.0;

inline Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
inline Point3d Negated(const Point3d& v) { return Point3d{-v.x, -v.y, -v.z}; }
// p + s v.
inline Point3d Along(const Point3d& p, const Point3d& v, double s) { return Plus(p, Scaled(v, s)); }
// The unit vector of end - start of a line; the zero vector when it has no
// length.
Point3d UnitOf(const Point3d& start, const Point3d& end);

// The flange width of a rectangular duct by its larger side; 30 when the
// table has none.
double RectFlangeWidth(double largerSide);

// Line n of the command message file, converted to the entity text
// encoding ("non" when the file or the line is missing).
std::string MessageEuc(int n);
// The Shift-JIS text converted to the entity text encoding.
std::string ToEuc(const char* sjis);

// The out chain of a build. Fail frees the entity still being built and
// everything already linked out, clears the head and returns the status.
struct BuildChain {
  Index** out = nullptr;
  Index* pending = nullptr;
  int32_t Fail(int32_t status);
};

// Adds the style subrecord MakeStyleCode(1, "solid") to the chain's pending
// entity, numbers it, reads its id into *id (may be null) and puts it in
// front of the out chain. On failure the whole build is freed.
int32_t FinishPending(BuildChain* chain, uint64_t* id);
// The same without the style subrecord (labels and lines).
int32_t LinkPending(BuildChain* chain, uint64_t* id);

// A port line (CreateLineEntity, mode number 8) from `far` to `port` with
// the two sizes, numbered and put in front of the out chain; its id into
// *id. On failure the whole build is freed.
int32_t AddPortLine(const Point3d& far, const Point3d& port, double size1, double size2, int32_t layer,
                    BuildChain* chain, uint64_t* id);

// A part-head label (CreatePartHeadText, sheet 50, mode number 8) with the
// text (already in the entity encoding), numbered and put in front of the
// out chain. On failure the whole build is freed.
int32_t AddLabel(const Point3d& at, const std::string& text, int32_t layer, BuildChain* chain);

// SetGroupLinks on the out chain; 0, or the whole build freed.
int32_t CloseChain(BuildChain* chain);

}  // namespace inline_fitting
