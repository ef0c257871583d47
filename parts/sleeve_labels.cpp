/*
 * Builds the figure of a sleeve as a chain of two entities, the label in front and the solid
 * behind it. CreateSleeveFigure drives the work: it takes the hatch from GetSleeveHatch, has
 * AddSleeveSolid write the shape for the type, and turns the text and code of MakeSleeveLabel into
 * the label entity. The two entities are then linked, numbered and made to name each other, in
 * that order, because the group records hold entity ids. The code keeps no state of its own
 * between calls.
 */
#include "parts/sleeve_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassSleeve = 59;
constexpr int32_t kModeModel = 1;
constexpr int32_t kModeNoSleeve = 5;
constexpr int32_t kSleevePen = 2;
constexpr int32_t kSleeveDrawCodeKind = 3;
constexpr uint32_t kSurfaceHatchBit = 1u << 28;
constexpr uint32_t kSurfaceClearBit = 1u << 29;
// The low 12 bits of a hatch word are kept; pitch goes to bits 12..19 and angle to bits 20..27, so
// each must fit in 8 bits. Pitch 1 and angle 45 over a zero word give 0x12D01000, bit 28 included.
constexpr uint32_t kHatchKeepMask = 0xFFFu;
// "φ" in Shift-JIS.
constexpr const char* kDiameterMarkJp = "\x83\xD3";
constexpr const char* kDiameterMarkEn = "dia.";

double IniDouble(const char* key, double fallback) {
  double value = fallback;
  GetIniDouble(key, value);
  return value;
}

// Style and the two attribute words of one face.
void MarkFace(uint16_t* sty, uint32_t* sur, uint32_t* hat, uint32_t style, int32_t pitch, int32_t angle) {
  *sty = static_cast<uint16_t>(style);
  *sur = (*sur | kSurfaceHatchBit) & ~kSurfaceClearBit;
  *hat = (*hat & kHatchKeepMask) | (static_cast<uint32_t>(angle) & 0xFFu) << 20 |
         (static_cast<uint32_t>(pitch) & 0xFFu) << 12 | kSurfaceHatchBit;
}
void MarkHeader(SolidHeader* head, uint32_t style, int32_t pitch, int32_t angle) {
  MarkFace(&head->sty, &head->sur, &head->hat, style, pitch, angle);
}

// Fields not set here, the header among them, stay zero, so the callers mark the header
// afterwards.
SCircle Section(const Point3d& o, const Point3d& x, const Point3d& z, double r1, double r2) {
  SCircle s{};
  s.o[0] = o.x, s.o[1] = o.y, s.o[2] = o.z;
  s.x[0] = x.x, s.x[1] = x.y, s.x[2] = x.z;
  s.z[0] = z.x, s.z[1] = z.y, s.z[2] = z.z;
  s.r[0] = r1;
  s.r[1] = r2;
  return s;
}

// The solid of the sleeve by type; the store status.
DbStatus AddSleeveSolid(Index* sleeve, int32_t type, const Point3d& start, const Point3d& end, double size1,
                        double size2, const Point3d& axis1, const Point3d& axis2, int32_t pitch, int32_t angle) {
  const uint32_t style = static_cast<uint32_t>(MakeStyleCode(kSleevePen, "solid"));
  if (type == kSleeveTypeLast) {
    SRectangle2 box{};
    box.s[0] = Section(start, axis1, axis2, size1, size2);
    box.s[1] = Section(end, axis1, axis2, size1, size2);
    for (int k = 0; k < 4; ++k) {
      box.l[k] = 1;
      MarkFace(&box.sty, &box.sur[k], &box.hat[k], style, pitch, angle);
    }
    for (SCircle& s : box.s) MarkHeader(&s.head, style, pitch, angle);
    return AddSubrecords(sleeve, kKindSrectangle2, {&box});
  }
  const double radius = size1 / 2.0;
  SCircle2 body{};
  body.s[0] = Section(start, axis1, axis2, radius, radius);
  body.s[1] = Section(end, axis1, axis2, radius, radius);
  MarkHeader(&body.head, style, pitch, angle);
  for (SCircle& s : body.s) MarkHeader(&s.head, style, pitch, angle);
  DbStatus status = AddSubrecords(sleeve, kKindScircle2, {&body});
  // Type 2 alone goes on to get a second solid, the ring halfway along the body.
  if (status != 0 || type != 2) return status;
  const Point3d mid{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0, (start.z + end.z) / 2.0};
  // The setting widens the radius, not the diameter: size1 = 100 with the default 50 gives an
  // outer radius of 100.
  const double outer = radius + IniDouble("SEtubasz", 50.0);
  SCircle ring = Section(mid, axis1, axis2, outer, outer);
  MarkHeader(&ring.head, style, pitch, angle);
  return AddSubrecords(sleeve, kKindScircle, {&ring});
}

}  // namespace

void GetSleeveHatch(const Point3d& start, const Point3d& end, int32_t* pitch, int32_t* angle) {
  double p = IniDouble("SEvopich", 1.0);
  // Written as a negated comparison so that a NaN also falls back to 1.
  if (!(p >= 0.1)) p = 1.0;
  *pitch = static_cast<int32_t>(std::min(p, 255.0));
  int direction = 0;
  GetIniInt("SEsleevlorr", direction);
  const double plan = FPoint(end.x - start.x, end.y - start.y, end.z - start.z).GetAngleXY();
  // The hatch is turned 45 degrees from the plan direction. Plan 350 gives 395 and so 35; plan 10
  // with direction 1 gives -35, then 325, and 145 after the step below.
  double a = std::fmod(plan + (direction == 1 ? -45.0 : 45.0), 360.0);
  if (a < 0.0) a += 360.0;
  // Adding 360 to a tiny negative value can round to exactly 360.
  if (a >= 360.0) a -= 360.0;
  int32_t whole = static_cast<int32_t>(a);
  // A line looks the same after half a turn, so the angle is brought into 0..180, which also fits
  // the 8 bits of the hatch word.
  if (whole > 180) whole -= 180;
  *angle = whole;
}

void MakeSleeveLabel(int32_t type, double size1, double size2, double length, char* text, size_t size, int32_t* code) {
  const char* mark = IsEngMode() ? kDiameterMarkEn : kDiameterMarkJp;
  // Indexed by type, so the order must follow the type numbers; a type outside the range gets code
  // 0.
  static const int32_t kCodes[] = {198, 197, 196, 61, 199};
  *code = type >= 0 && type <= kSleeveTypeLast ? kCodes[type] : 0;
  if (type == 3) {
    std::snprintf(text, size, "%g%s", size1, mark);
  } else if (type == kSleeveTypeLast) {
    std::snprintf(text, size, "%gx%gx%gL", size1, size2, length);
  } else {
    // In English mode, size 100 and length 150 give "100dia.x150L". %g keeps six significant
    // digits, so larger values turn to exponent form.
    std::snprintf(text, size, "%g%sx%gL", size1, mark, length);
  }
}

int CreateSleeveFigure(int32_t layer, int32_t colorIndex, const Point3d& start, const Point3d& end, double size1,
                       double size2, const Point3d& axis1, const Point3d& axis2, int32_t type, int drawCodeFlag,
                       int32_t drawCode, Index** chain) {
  // Returns before *chain is cleared, so with a bad type the caller's pointer keeps its old value.
  if (chain == nullptr || type < 0 || type > kSleeveTypeLast) return 0;
  *chain = nullptr;
  int32_t pitch = 1;
  int32_t angle = 0;
  GetSleeveHatch(start, end, &pitch, &angle);

  Index* sleeve = nullptr;
  if (CreateEntity(kClassSleeve, layer, kModeModel, kModeNoSleeve, &sleeve) != 0 || sleeve == nullptr) return 0;
  if (AddSleeveSolid(sleeve, type, start, end, size1, size2, axis1, axis2, pitch, angle) != 0) {
    // The sleeve is not yet in *chain, so it has to be freed here by itself.
    FreeEntity(sleeve);
    return 0;
  }
  if (drawCodeFlag != 0) SetEntityDrawCodes(sleeve, kSleeveDrawCodeKind, drawCode);
  if (colorIndex > 0 && AddSubrecords(sleeve, kKindColor, {&colorIndex}) != 0) {
    FreeEntity(sleeve);
    return 0;
  }
  *chain = sleeve;

  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  const double dz = end.z - start.z;
  double length = 0.0;
  RoundToDecimals(std::sqrt(dx * dx + dy * dy + dz * dz), 0, 0, &length);
  char text[256];
  int32_t code = 0;
  MakeSleeveLabel(type, size1, size2, length, text, sizeof text, &code);
  // The label text is built in Shift-JIS, mark included, and is converted before it goes to
  // CreatePartHeadText.
  const std::string euc = SjisToEucText(text);
  const Point3d mid{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0, (start.z + end.z) / 2.0};
  Index* label = nullptr;
  bool built = CreatePartHeadText(mid, code, euc.c_str(), layer, kModeNoSleeve, &label) == 0 && label != nullptr;
  if (built) {
    label->variant = kVariantSleeveHead;
    if (colorIndex > 0 && AddSubrecords(label, kKindColor, {&colorIndex}) != 0) built = false;
  }
  if (built) {
    // The label becomes the head of the chain, so a failure from here on releases both entities
    // through *chain.
    label->next = sleeve;
    sleeve->prev = label;
    label->prev = nullptr;
    *chain = label;
    // Numbering has to come before the group records, which are filled from the ids of both
    // entities.
    if (AssignEntityNumbers(label) != 0) built = false;
  }
  if (built) {
    // Each member names its neighbours: the next one first, the previous one second.
    const GroupLinks toSleeve{EntityIdOf(*sleeve), 0};
    const GroupLinks toLabel{0, EntityIdOf(*label)};
    built = SetSubrecords(label, kKindGroup, {&toSleeve}) == 0 && SetSubrecords(sleeve, kKindGroup, {&toLabel}) == 0;
  }
  if (!built) {
    FreeEntityChain(*chain);
    *chain = nullptr;
    return 0;
  }
  return 1;
}
