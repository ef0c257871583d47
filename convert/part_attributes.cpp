// Part records of a converted conveyance part: once its work entity has its
// ports, these records tell the structure builders and the solid builders
// what the part is (part, material, service, joint or duct data, bends)
// and give it its display name with a size label.
#include "convert/part_attributes.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "geometry/kernel.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/bend_radii.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"

namespace {

// Figure kinds whose rectangular size label reads "width X height".
constexpr int kFigureKindHvacDuct = 8704;
// With either of these two kinds SizeText writes both sides of a rectangular connection; for other
// kinds it writes the width alone.
constexpr int kFigureKindPlumbingDuct = 8960;
// Shape codes with fixed records.
constexpr int kShapeRectangularStraight = 55;
// Bends of this shape share the segments between them, so SetPartBendRadii deals out the room bend
// by bend instead of halving each segment.
constexpr int kShapeChainedBends = 51;
// The joint record keeps the size-code text only when it fits its field.
constexpr size_t kJointTextField = sizeof(JointRecord{}.jtype);

bool PartAttributesStartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  // The bytes are made unsigned first, because toupper is undefined for negative char values and
  // these texts can hold Shift-JIS bytes above 127.
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::toupper(a) != std::toupper(b)) return false;
  }
  return true;
}

// The size label of the part's first connection.
std::string SizeText(const ConveyancePartAttribute& a, int figureKind, const OTEntityProperty* figure) {
  // Round connections go before rectangular ones and those before pairs; only the first of a list
  // is used. The cast cuts decimals off, so a diameter of 65.9 reads "65A".
  if (!a.roundConnections.empty()) return FormatString("%dA", static_cast<int>(a.roundConnections[0].diameter));
  if (a.rectConnections.empty()) {
    if (a.pairConnections.empty()) return std::string();
    return FormatString("%dA", static_cast<int>(a.pairConnections[0].size1));
  }
  const ConveyanceRectConnection& rect = a.rectConnections[0];
  // For these part codes the width is divided by ten and shown with one decimal: 300 reads "30.0".
  if (PartAttributesStartsWithNoCase(a.partCode, "ELP") || PartAttributesStartsWithNoCase(a.partCode, "ELW"))
    return FormatString("%.1f", rect.width / 10.0);
  // A width of 500 and a height of 300 read "500X300". Without a figure, even a duct kind falls
  // through to the width-only label.
  if (figure && (figureKind == kFigureKindHvacDuct || figureKind == kFigureKindPlumbingDuct))
    return FormatString("%dX%d", static_cast<int>(rect.width), static_cast<int>(rect.height));
  return FormatString("%d%s", static_cast<int>(rect.width), JpEn("φ", "dia."));
}

// The radius of a bend joint: the first rectangular connection's width, else
// the refrigerant-pipe radius of twice the first pair's size, else the bend
// radius of the first round connection's diameter; 0 without any.
double JointBendRadius(const ConveyancePartAttribute* a) {
  if (!a) return 0.0;
  // The order differs from SizeText: here a rectangular connection wins over a pair, and the round
  // one comes last.
  if (!a->rectConnections.empty()) return a->rectConnections[0].width;
  if (!a->pairConnections.empty()) return GetRefrigerantPipeBendRadius(2.0 * a->pairConnections[0].size1);
  if (!a->roundConnections.empty()) return GetDuctBendRadius(a->roundConnections[0].diameter);
  return 0.0;
}

DbStatus AddJointRecord(Index* entity, int jointTable, int partNumber, const std::string& sizeCode,
                        const ConveyancePartAttribute* attribute) {
  JointRecord joint{};
  joint.type = jointTable;
  // The text must be shorter than the field, so that at least one zero byte of the cleared record
  // ends it. A text that is too long leaves part number, text and radius empty, but the record is
  // still added with its type.
  if (sizeCode.size() < kJointTextField) {
    joint.sno = partNumber;
    std::memcpy(joint.jtype, sizeCode.data(), sizeCode.size());
    if (IsJointFileName_Bendo(sizeCode.c_str())) joint.r = JointBendRadius(attribute);
  }
  return AddSubrecords(entity, kKindJoint, {&joint});
}

double PortDistance(const Index* entity, int a, int b) {
  double p[3] = {};
  double q[3] = {};
  // A missing port gives 0, the same as two ports in one place, so the caller cannot tell them
  // apart.
  if (GetSubrecord(entity, kKindLoc, a, p) != kDbOk || GetSubrecord(entity, kKindLoc, b, q) != kDbOk) return 0.0;
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// The values in para are counted from 1 in the record and from 0 here: length and four sizes fill
// v[0] to v[4], the eight shape values v[10] to v[17]. The shape rules below come after the
// copying because some overwrite a copied value, such as v[16] for shape 92.
DbStatus AddDuctRecord(Index* entity, int ductType, int shapeCode, const ConveyancePartAttribute& a) {
  DuctRecord duct{};
  duct.type = ductType;
  double* v = duct.para;  // v[0] is value 1
  v[0] = a.length;
  v[1] = a.sizeValues[0];
  v[2] = a.sizeValues[1];
  v[3] = a.sizeValues[2];
  v[4] = a.sizeValues[3];
  for (int i = 0; i < 8; ++i) v[10 + i] = a.shapeValues[i];
  if (shapeCode == 71) v[5] = 1.0;
  if (shapeCode == 92) v[16] = 1.0;
  if (shapeCode == 65 || shapeCode == 66) v[1] = -0.5;
  if (shapeCode == 67) v[1] = -1.5;
  // A part of this shape without a length of its own takes the distance between ports 2 and 3, so
  // the ports must be on the entity before this is called.
  if (shapeCode == 60 && a.length == 0.0) v[0] = PortDistance(entity, 2, 3);
  return AddSubrecords(entity, kKindDuct, {&duct});
}

// A joint record for pipe fittings: with a joint size-table number, or with
// a part number and a size-code text that says something.
bool WantsJoint(int jointTable, int partNumber, const std::string& sizeCode) {
  // With table 0, part number 12 and the text "0" no record is wanted; with table 3 one is wanted
  // whatever the other two are.
  return jointTable > 0 || (partNumber > 0 && !sizeCode.empty() && sizeCode != "0");
}

struct Vec3 {
  double x, y, z;
};
Vec3 Sub(const FPoint& a, const FPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double PartAttributesLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double Distance(const FPoint& a, const FPoint& b) { return PartAttributesLength(Sub(b, a)); }

// The angle in degrees between the directions a->b and b->c; false when a
// segment has no length.
bool BendAngle(const FPoint& a, const FPoint& b, const FPoint& c, double* degrees) {
  const Vec3 u = Sub(b, a);
  const Vec3 w = Sub(c, b);
  const double lu = PartAttributesLength(u);
  const double lw = PartAttributesLength(w);
  // Points that coincide have no direction, and the division below would be by zero.
  if (lu <= 0.0 || lw <= 0.0) return false;
  double cosine = (u.x * w.x + u.y * w.y + u.z * w.z) / (lu * lw);
  // Rounding can push the cosine of a straight run slightly above 1, for which acos gives no
  // number. The result is the change of direction: 0 for a straight run, 90 for a right-angled
  // corner.
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  *degrees = RadToDeg(std::acos(cosine));
  return true;
}

// tan(90° - θ/2): the radius per unit of tangent length of a bend of θ.
double RadiusPerTangent(double degrees) { return std::tan(DegToRad(90.0 - degrees / 2.0)); }

}  // namespace

// Writes the display name first, then the joint or duct record for the shape, then radii and extra
// size, and the three main records last. Records added before a failure stay on the entity, so a
// caller must treat a non-zero result as a part that is not complete.
int ConveyanceConverter::WritePartAttributes(Index* entity, int serviceCombination, int shapeCode, int material,
                                             int partNumber, int jointTable, const std::string& sizeCode, int symbol,
                                             int secondValue, const ConveyancePartAttribute* attribute, int figureKind,
                                             const OTEntityProperty* figure) {
  int32_t c[kServiceCombinationValues] = {};
  if (const int status = GetServiceCombination(serviceCombination, c); status != 0) return status;
  if (!entity) return static_cast<int>(kStAddSubrecordsNullEntity);

  // Display name with its size label.
  if (attribute) {
    const std::string size = SizeText(*attribute, figureKind, figure);
    std::string name = attribute->partName;
    // The generic straight name is replaced by one that tells rectangular from round; the shape
    // code decides, not the connections.
    if (name == JpEn("直管", "Straight"))
      name = shapeCode == kShapeRectangularStraight ? JpEn("角ダクト直管", "Rectangular Duct")
                                                    : JpEn("丸ダクト直管", "Round Duct");
    // The label goes at the end of the name, and its length is passed along in bytes of the EUC-JP
    // text, the encoding in which the name is packed.
    if (!size.empty()) name += " " + size;
    // Entity texts are EUC-JP; the figure's texts are Shift-JIS.
    const DbStatus status =
        PackEntityKind(entity, SjisToEucText(name).c_str(), SjisToEucText(attribute->partCode).c_str(),
                       kEntityKindConveyance, 0, static_cast<int>(SjisToEucText(size).size()));
    if (status != kDbOk) return static_cast<int>(status);
  }

  namespace combination = service_combination;
  JktypeRecord jk{};
  int32_t& jkPartCode = jk.dat[jktype_field::kPartCode];
  int32_t& jkMaterial = jk.dat[jktype_field::kMaterial];
  jkPartCode = c[combination::kPartCode];
  // A positive argument wins over the value of the service combination; 0 or less means that none
  // was given. The symbol number below follows the same rule.
  jk.dat[jktype_field::kSymbolMode] = secondValue > 0 ? secondValue : c[combination::kSymbolMode];
  jk.dat[jktype_field::kSingleLineCode] = 0;
  jkMaterial = c[combination::kMaterial];
  jk.dat[jktype_field::kSymbolNumber] = symbol > 0 ? symbol : c[combination::kSymbolNumber];
  ZflagRecord z{};
  z.dat[zflag_field::kOldUsageCode] = c[combination::kOldUsageCode];
  z.dat[zflag_field::kInsulationCode] = attribute ? -attribute->elevationOffset : 0;
  z.dat[zflag_field::kInsulated] = attribute && attribute->elevationFlag == 1 ? 1 : 0;
  z.dat[zflag_field::kFlangeSeries] = c[combination::kFlangeSeries];
  z.dat[zflag_field::kCombinationExtra] = c[combination::kExtra];
  z.dat[zflag_field::kUsage] = c[combination::kUsage];
  z.dat[zflag_field::kServiceCombination] = c[combination::kServiceCombination];

  DbStatus status = kDbOk;
  const int k = shapeCode;
  // In these shape ranges the part number counts only together with a material: with material 0 a
  // given part number is ignored and the combination's code stays.
  if ((k >= 0 && k <= 9) || (k >= 50 && k <= 59)) {
    if (material > 0) {
      jkMaterial = material;
      if (partNumber > 0) jkPartCode = partNumber;
    }
    if (WantsJoint(jointTable, partNumber, sizeCode))
      status = AddJointRecord(entity, jointTable, partNumber, sizeCode, attribute);
  } else if (k >= 10 && k <= 49) {
    if (partNumber > 0) {
      // Here the part number has to be found in the joint table to replace the part code, while
      // the material is taken over even when the number is not found.
      if (TugiteTable::FindPos(partNumber) >= 0) jkPartCode = partNumber;
      if (material > 0) jkMaterial = material;
    }
    if (WantsJoint(jointTable, partNumber, sizeCode))
      status = AddJointRecord(entity, jointTable, partNumber, sizeCode, attribute);
    if (status == kDbOk && (k == 21 || k == 24)) {
      const int32_t zero = 0;
      status = AddSubrecords(entity, kKindInt, {&zero});
    }
  } else if (k >= 60) {
    // Shapes 91 and 92 have fixed codes that win over any part number or material passed in.
    if (k == 91) {
      jkPartCode = 25;
      jkMaterial = 30;
    } else if (k == 92) {
      jkPartCode = 101;
      jkMaterial = 101;
    } else if (partNumber > 0) {
      jkPartCode = partNumber;
      if (material > 0) jkMaterial = material;
    }
    // For these shapes the joint table argument serves as the duct type. 0 is a valid type, and a
    // negative value means that no duct record is written.
    if (attribute && jointTable >= 0) status = AddDuctRecord(entity, jointTable, k, *attribute);
  }
  if (status != kDbOk) return static_cast<int>(status);

  // Material record and the part head's value. The first failing look-up
  // is kept: the three main records are then not written.
  MaterialInfo info;
  int kept = GetMaterialInfo(jkMaterial, &info);
  // Rectangular duct parts have no head look-up, so their head value stays 0 and the look-up
  // cannot fail them.
  if (!IsBuzai_Duct_Kaku(jkPartCode)) {
    int32_t third = 0;
    const int head = GetPartHead(jkPartCode, nullptr, nullptr, nullptr, &third);
    jk.dat[jktype_field::kPartHeadValue] = third;
    if (kept == 0) kept = head;
  }

  if (attribute) {
    // Without listed radii and without a positive default, no radius record is written, even when
    // the part has bends.
    if (!attribute->bendRadii.empty() || attribute->defaultRadius > 0.0) {
      if (const int bent = SetPartBendRadii(attribute, k, entity); bent != 0) return bent;
    }
    if (attribute->extraSize > 0.0) {
      const double extra = attribute->extraSize;
      if (const DbStatus added = AddSubrecords(entity, kKindSize, {&extra}); added != kDbOk)
        return static_cast<int>(added);
    }
  }
  // The kept look-up failure is returned only now, after the radii and the extra size have been
  // added to the entity.
  if (kept != 0) return kept;

  KtypeRecord ktype{};
  static_assert(sizeof ktype == sizeof info.block);
  // The material block is copied byte for byte; the assertion above stops the build if the two
  // sizes ever differ.
  std::memcpy(&ktype, info.block, sizeof ktype);
  if ((status = AddSubrecords(entity, kKindJktype, {&jk})) != kDbOk) return static_cast<int>(status);
  if ((status = AddSubrecords(entity, kKindKtype, {&ktype})) != kDbOk) return static_cast<int>(status);
  if ((status = AddSubrecords(entity, kKindZflag, {&z})) != kDbOk) return static_cast<int>(status);
  return 0;
}

// Adds one radius record per usable bend, in point order, and limits each radius to what the
// neighbouring segments can take. Fewer than three points have no bend and count as success.
int ConveyanceConverter::SetPartBendRadii(const ConveyancePartAttribute* attribute, int shapeCode, Index* entity) {
  if (!attribute || !entity) return kDbOk;
  const FPointArray& p = attribute->points;
  const int n = static_cast<int>(p.size());
  if (n < 3) return kDbOk;

  // The radius wanted at bend i (1..n-2).
  double scale = 1.0;  // the current sheet's scale U / F
  if (PartAttributesStartsWithNoCase(attribute->partCode, "ZCU1") && m_zumen.scaleFactor != 0.0)
    scale = m_zumen.unitFactor / m_zumen.scaleFactor;
  const double fallback = attribute->defaultRadius > 0.0 ? attribute->defaultRadius : 0.0;
  // Bend i uses entry i - 1 of the list. An entry of 0 or less, or a missing one, falls back to
  // the default radius; without a default the result is not positive, which below means as large
  // as the room allows.
  auto wanted = [&](int i) {
    const size_t listed = static_cast<size_t>(i - 1);
    double r = fallback;
    if (listed < attribute->bendRadii.size()) {
      r = attribute->bendRadii[listed];
      if (r <= 0.0 && fallback > 0.0) r = fallback;
    }
    return scale != 0.0 ? r / scale : r;
  };

  double tangent = 0.0;  // used at the previous bend
  for (int i = 1; i <= n - 2; ++i) {
    double theta = 0.0;
    // A bend next to a segment without length gets no record, and the next bend then starts as if
    // nothing had been used before it.
    if (!BendAngle(p[i - 1], p[i], p[i + 1], &theta)) {
      tangent = 0.0;
      continue;
    }
    // Converts between tangent length and radius. A bend of 90 degrees gives 1, so both are equal;
    // one of 60 degrees gives about 1.73, so 100 of room allows a radius of about 173.
    const double t = RadiusPerTangent(theta);
    const double before = Distance(p[i - 1], p[i]);
    const double next = Distance(p[i], p[i + 1]);
    double roomBefore = 0.0;
    double roomAfter = 0.0;
    if (shapeCode == kShapeChainedBends) {
      // The previous bend has already used part of this segment. If it took 200 of a segment of
      // 1000, 800 are left here.
      roomBefore = before - tangent;
      roomAfter = next;
      if (i + 1 <= n - 2) {
        // The following bend needs its share of the next segment.
        double need = Distance(p[i + 1], p[i + 2]);
        if (i + 2 != n - 1) need /= 2.0;
        const double followingRadius = wanted(i + 1);
        if (followingRadius > 0.0) {
          double thetaNext = 0.0;
          if (!BendAngle(p[i], p[i + 1], p[i + 2], &thetaNext)) {
            tangent = 0.0;
            continue;
          }
          // The following bend needs no more tangent than its wanted radius asks for: 200 at 90
          // degrees needs 200, even when its next segment would offer 1000.
          const double limit = followingRadius / RadiusPerTangent(thetaNext);
          if (need > limit) need = limit;
        }
        // This bend gets what the following one leaves, but at least half the segment. With a
        // segment of 1000 and a need of 200 it may use 800; with a need of 700 it gets 500.
        roomAfter = need < next / 2.0 ? next - need : next / 2.0;
      }
    } else {
      // Other shapes split each segment evenly between its two ends, so the bends do not depend on
      // each other. Segments of 400 and 1000 leave a room of 200.
      roomBefore = before / 2.0;
      roomAfter = next / 2.0;
    }
    const double room = roomBefore < roomAfter ? roomBefore : roomAfter;
    const double r = wanted(i);
    double radius = 0.0;
    // A wanted radius that does not fit is cut down without an error: 300 at 90 degrees with a
    // room of 200 becomes 200. The tangent actually used is kept for the next chained bend.
    if (r <= 0.0 || r > t * room) {
      radius = t * room;
      tangent = room;
    } else {
      radius = r;
      tangent = r / t;
    }
    // The part's bends are built from these radii: one that cannot be
    // stored fails the part.
    if (const DbStatus added = AddSubrecords(entity, kKindRadius, {&radius}); added != kDbOk) return added;
  }
  return kDbOk;
}

// How x and y are read depends on the material: rectangular ducts store them as they are,
// refrigerant pipes look up both, round ducts store x twice, and other materials look up x and
// leave y unused.
int SetRouteSizeRecord(Index* entity, int32_t material, double x, double y) {
  if (!entity) return static_cast<int>(kStAddSubrecordsNullEntity);
  // s0, s1 are ksize[0..1]; s2..s4 are khi[0..2].
  KsizehiRecord size{};
  if (IsKanzai_Duct_Kaku(material)) {
    size.ksize[0] = x;
    size.ksize[1] = y;
  } else if (IsKanzai_Haikan_Reibaikan(material)) {
    GetSizeStepValue(material, x, &size.ksize[0], &size.khi[0]);
    GetSizeStepValue(material, y, &size.ksize[1], &size.khi[1]);
  } else if (IsKanzai_Duct_Maru_Enkei(material)) {
    size.ksize[0] = x;
    size.ksize[1] = x;
  } else {
    GetSizeStepValue(material, x, &size.ksize[0], &size.ksize[1]);
  }
  // Written as a negated comparison so that a value that is not a number is refused along with
  // zero and negative ones. The entity is left unchanged in that case.
  if (!(size.ksize[0] > 0.0)) return kRouteSizeNotPositive;
  // An entity that already has a size record gets its first one replaced, so calling this again
  // does not pile up records.
  if (CountSubrecords(entity, kKindKsizehi) > 0)
    return static_cast<int>(ReplaceSubrecord(entity, kKindKsizehi, 1, &size));
  return static_cast<int>(AddSubrecords(entity, kKindKsizehi, {&size}));
}
