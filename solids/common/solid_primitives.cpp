/*
 * Fills stack-built primitive blocks with the geometry, style and hatching of a solid and appends
 * them to the caller's entity. Geometry passes through SetFace into each face record, while style,
 * hatch mode and hatch word pass through SetFaceLook and SetBoxSides. The blocks start zeroed, so
 * a field that a routine does not set reaches AddSubrecords as zero. The two flange routines first
 * look up a margin and a width, with fixed fall-backs, and can append two blocks in a row. No
 * state is kept between calls.
 */
#include "solids/common/solid_primitives.h"

#include <algorithm>

#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr uint32_t kHatchModeMask = 0x3u << 28;
// Covers bits 12 to 31, all that HatchWord fills; SetHatchWord keeps the low 12 bits.
constexpr uint32_t kHatchWordMask = 0xFFFFF000u;  // lines, angle and pitch
// Below this distance a flange has no collar.
constexpr double kCollarMinLength = 0.1;

uint16_t SolidStyleWord() { return static_cast<uint16_t>(MakeStyleCode(2, "solid")); }

// The hatch mode of a box or cylinder: codes above 9 lose 10 first.
uint32_t BoxHatchMode(int32_t code) {
  // Code 12 becomes 2 and gives mode 2; code 10 becomes 0; code 14 becomes 4, whose two low bits
  // give mode 0.
  const int32_t c = code > 9 ? code - 10 : code;
  return static_cast<uint32_t>(c) & 0x3u;
}

// One hatch line at the record's angle and pitch.
uint32_t HatchWord(const HatchRecord& hatch) {
  // Angle 45 and pitch 2 give 0x10000000 | 0x02D00000 | 0x2000 = 0x12D02000. The byte masks keep a
  // large value out of the neighbouring field: an angle of 300 is stored as 44.
  return (1u << kHatCShift) | ((static_cast<uint32_t>(hatch.angle) & 0xFFu) << kHatAShift) |
         ((static_cast<uint32_t>(hatch.pitch) & 0xFFu) << kHatPShift);
}

// The mode is not masked here, so it must already lie in 0..3 or it would spill into bits 30 and
// 31.
void SetHatchMode(uint32_t* word, uint32_t mode) { *word = (*word & ~kHatchModeMask) | (mode << 28); }
void SetHatchWord(uint32_t* word, uint32_t hatch) { *word = (*word & ~kHatchWordMask) | hatch; }

void CopyPoint(const Point3d& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// The geometry of one face record.
void SetFace(const Point3d& centre, const Point3d& axisU, const Point3d& axisV, double size1, double size2,
             SCircle* face) {
  CopyPoint(centre, face->o);
  CopyPoint(axisU, face->x);
  CopyPoint(axisV, face->z);
  face->r[0] = size1;
  face->r[1] = size2;
}

// Touches only look fields, as SetFace touches only geometry, so the two may run in either order
// on one record.
void SetFaceLook(uint16_t style, uint32_t mode, uint32_t hatch, SolidHeader* head) {
  head->hasty = style;
  SetHatchMode(&head->sur, mode);
  SetHatchWord(&head->hat, hatch);
}

// Rectangle faces arrive through the same SCircle pointer and the second is reached by its element
// size, so both face types must share one layout.
void SetFacePair(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                 const Point3d axisV[2], SCircle faces[2]) {
  for (int i = 0; i < 2; ++i) SetFace(centre[i], axisU[i], axisV[i], size1[i], size2[i], &faces[i]);
}

void SetBoxSides(uint32_t mode, uint32_t hatch, SRectangle2* box) {
  for (int i = 0; i < 4; ++i) {
    SetHatchMode(&box->sur[i], mode);
    SetHatchWord(&box->hat[i], hatch);
  }
}

}  // namespace

int AddBoxSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                const Point3d axisV[2], const HatchRecord& hatch, int edgeMode, Index* entity) {
  const uint16_t style = SolidStyleWord();
  const uint32_t mode = BoxHatchMode(hatch.code);
  const uint32_t word = HatchWord(hatch);
  SRectangle2 box{};
  SetFacePair(centre, size1, size2, axisU, axisV, box.s);
  for (SRectangle& face : box.s) SetFaceLook(style, mode, word, &face.head);
  box.hasty = style;
  // The raw code is tested, not the mode: code 10 gives mode 0 as code 0 does, yet still writes
  // the hatch word to the four sides.
  if (hatch.code != 0) SetBoxSides(mode, word, &box);
  const int32_t edge = (edgeMode >= 1 && edgeMode <= 3) ? edgeMode : 5;
  for (int32_t& l : box.l) l = edge;
  return AddSubrecords(entity, kKindSrectangle2, {&box});
}

int AddCylinderSolid(const Point3d centre[2], const double radius1[2], const double radius2[2], const Point3d axisU[2],
                     const Point3d axisV[2], int edgeMode, double edgeValue, const HatchRecord& hatch, Index* entity) {
  const uint16_t style = SolidStyleWord();
  const uint32_t mode = BoxHatchMode(hatch.code);
  const uint32_t word = HatchWord(hatch);
  SCircle2 cylinder{};
  SetFacePair(centre, radius1, radius2, axisU, axisV, cylinder.s);
  for (SCircle& face : cylinder.s) SetFaceLook(style, mode, word, &face.head);
  SetFaceLook(style, mode, word, &cylinder.head);
  cylinder.l = edgeMode;
  cylinder.r = edgeMode == 4 ? edgeValue : 0.0;
  return AddSubrecords(entity, kKindScircle2, {&cylinder});
}

int AddSrectcircleSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                        const Point3d axisV[2], Index* entity) {
  SRectCircle body{};
  SetFace(centre[0], axisU[0], axisV[0], size1[0], size2[0], &body.r);
  SetFace(centre[1], axisU[1], axisV[1], size1[1], size2[1], &body.c);
  return AddSubrecords(entity, kKindSrectcircle, {&body});
}

int AddBendBoxSolid(const Point3d centre[2], const double size1[2], const double size2[2], const Point3d axisU[2],
                    const Point3d axisV[2], double bendRadius, const HatchRecord& hatch, Index* entity) {
  const int32_t code = hatch.code;
  SRectangle2 box{};
  SetFacePair(centre, size1, size2, axisU, axisV, box.s);

  // Sides 0 and 1 follow the inner and outer arcs of the bend, sides 2
  // and 3 the flat cheeks; the shape code says which of them are curved.
  int32_t inner = 1;
  double innerValue = 0.0;
  // The choices for the two side pairs are independent: code 1 gives modes 4 and 4, code 2 gives 4
  // and 2, code 5 gives 2 and 4, code 6 gives 1 and 2.
  if (code == 1 || code == 2 || code == 4) {
    inner = 4;
    innerValue = bendRadius;
  } else if (code == 3 || code == 5) {
    inner = 2;
  }
  int32_t cheek = 2;
  double cheekValue = 0.0;
  if (code == 1 || code == 5 || code == 8) {
    cheek = 4;
    // The narrower end counts: widths 400 and 300 with radius 100 give 300 + 100 = 400.
    cheekValue = std::min(size1[0], size1[1]) + bendRadius;
  }
  box.l[0] = box.l[1] = inner;
  box.r[0] = box.r[1] = innerValue;
  box.l[2] = box.l[3] = cheek;
  box.r[2] = box.r[3] = cheekValue;

  if (code == 4 || code == 7) {
    const uint16_t style = SolidStyleWord();
    const uint32_t word = HatchWord(hatch);
    // The code is a shape here, so the hatch mode is the constant 1 and not the code's low bits.
    for (SRectangle& face : box.s) SetFaceLook(style, 1, word, &face.head);
    box.hasty = style;
    SetBoxSides(1, word, &box);
  }
  return AddSubrecords(entity, kKindSrectangle2, {&box});
}

int GetFlangeOffset(double collarLength, double* margin) {
  // The lengths are compared exactly; a collar of 40.5 is unlisted, and both flange routines then
  // use kFlangeDefaultMargin.
  if (collarLength == 25.0 || collarLength == 30.0) {
    *margin = 3.0;
    return 0;
  }
  if (collarLength == 40.0 || collarLength == 50.0) {
    *margin = 4.0;
    return 0;
  }
  *margin = 0.0;
  return kFlangeOffsetUnknown;
}

int AddRectFlange(const Point3d& p, const Point3d& q, double a, double b, const Point3d& axisU, const Point3d& axisV,
                  Index* entity) {
  const double collar = GetDistance3D(p, q);
  if (collar > kCollarMinLength) {
    double margin = 0.0;
    if (GetFlangeOffset(collar, &margin) != 0) margin = kFlangeDefaultMargin;
    const uint16_t style = SolidStyleWord();
    SRectangle2 box{};
    box.atr = kFlangeCollarFlags;
    const Point3d ends[2] = {p, q};
    for (int i = 0; i < 2; ++i) {
      // The margin is added on both sides: a 500 by 300 duct with a collar of 40 has margin 4 and
      // gets faces of 508 by 308.
      SetFace(ends[i], axisU, axisV, a + 2.0 * margin, b + 2.0 * margin, &box.s[i]);
      box.s[i].head.sty = style;
    }
    for (int32_t& l : box.l) l = 1;
    const int status = AddSubrecords(entity, kKindSrectangle2, {&box});
    // The plate is not tried after a failed collar. If the plate fails instead, the collar is not
    // taken back here, so the caller must discard the entity.
    if (status != 0) return status;
  }
  double width = kFlangeDefaultWidth;
  // The longer side alone sets the width for both directions. Assigning the fall-back again
  // discards whatever a failed look-up left in width.
  if (GetRectDuctFlangeWidth(std::max(a, b), &width) != 0) width = kFlangeDefaultWidth;
  SRectangle plate{};
  SetFace(p, axisU, axisV, a + 2.0 * width, b + 2.0 * width, &plate);
  return AddSubrecords(entity, kKindSrectangle, {&plate});
}

int AddRoundFlange(const Point3d& p, const Point3d& q, double a, double b, const Point3d& axisU, const Point3d& axisV,
                   int seriesFlag, Index* entity) {
  const double r1 = a / 2.0;
  const double r2 = b / 2.0;
  const double collar = GetDistance3D(p, q);
  // Success with nothing appended; the rectangular flange still gets its plate in this case.
  if (collar <= kCollarMinLength) return 0;

  double margin = 0.0;
  if (GetFlangeOffset(collar, &margin) != 0) margin = kFlangeDefaultMargin;
  const uint16_t style = SolidStyleWord();
  SCircle2 ring{};
  ring.head.atr = kFlangeCollarFlags;
  const Point3d ends[2] = {p, q};
  for (int i = 0; i < 2; ++i) {
    // These sizes are radii, so the margin is added once, not twice as for the rectangle.
    SetFace(ends[i], axisU, axisV, r1 + margin, r2 + margin, &ring.s[i]);
    ring.s[i].head.sty = style;
  }
  ring.l = 1;
  const int status = AddSubrecords(entity, kKindScircle2, {&ring});
  if (status != 0) return status;

  double width = kFlangeDefaultWidth;
  // The look-up takes a diameter: a = 200 and b = 160 give radii 100 and 80, and 200 is looked up.
  if (GetDuctFlangeWidth(kRoundFlangeMaterial, seriesFlag, 2.0 * std::max(r1, r2), &width) != 0) {
    width = kFlangeDefaultWidth;
  }
  SCircle disc{};
  SetFace(p, axisU, axisV, r1 + width, r2 + width, &disc);
  return AddSubrecords(entity, kKindScircle, {&disc});
}

int AddBallSolid(const Point3d& centre, double radius, const HatchRecord& hatch, Index* entity) {
  SBall ball{};
  // Codes above 9 are not reduced here: code 12 gives mode 12 & 3 = 0, where a box would get 2.
  SetFaceLook(static_cast<uint16_t>(hatch.code & 0xFFFF), static_cast<uint32_t>(hatch.code) & 0x3u, HatchWord(hatch),
              &ball.head);
  CopyPoint(centre, ball.o);
  ball.r = radius;
  return AddSubrecords(entity, kKindSball, {&ball});
}

int AddDiscSolid(const Point3d& centre, double size1, double size2, const Point3d& axisU, const Point3d& axisV,
                 const HatchRecord& hatch, Index* entity) {
  SCircle disc{};
  SetFaceLook(SolidStyleWord(), static_cast<uint32_t>(hatch.code) & 0x3u, HatchWord(hatch), &disc.head);
  SetFace(centre, axisU, axisV, size1, size2, &disc);
  return AddSubrecords(entity, kKindScircle, {&disc});
}

int AddPlateSolid(const Point3d& centre, double size1, double size2, const Point3d& axisU, const Point3d& axisV,
                  const HatchRecord& hatch, Index* entity) {
  SRectangle plate{};
  SetFaceLook(SolidStyleWord(), static_cast<uint32_t>(hatch.code) & 0x3u, HatchWord(hatch), &plate.head);
  SetFace(centre, axisU, axisV, size1, size2, &plate);
  return AddSubrecords(entity, kKindSrectangle, {&plate});
}
