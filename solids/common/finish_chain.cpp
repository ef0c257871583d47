/*
 * Finishes a newly built chain of entities and writes a fitting's work record back.
 * ApplyInsulation is the central pass: it reads the source's records, corrects classes, adds
 * links, sets the primitives' style, appends insulation shells, assigns the system number and ends
 * with the display overrides. Later steps work on the chain as the earlier ones left it, so their
 * order matters. For the shells, solid blocks are copied as raw bytes, grown and marked, then
 * added to the same entity. ReclassifyChainEntities and StoreFittingRecord are separate steps for
 * the callers; the latter changes the fitting, not the chain.
 */
#include "solids/common/finish_chain.h"

#include <cstring>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/material_classes.h"
#include "parts/older_conveyance.h"
#include "parts/part_primitives.h"
#include "parts/size_tables.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int kFillCodeDuct = 5;
constexpr int kFillCodePipe = 4;
// zflag_display_field::kFillColour: no fill colour (-1) or no fill at all (-2).
constexpr int32_t kNoFillColour = -1;
constexpr int32_t kNoFill = -2;
// An arc sweeping more than this stays a drawn figure of its own class.
constexpr double kMaxReclassifiedSweep = 185.0;

// Marks of an insulation shell in a hatch mode word.
constexpr uint32_t kShellBit = 1u << 24;
constexpr uint32_t kHatchModeMask = 0x3u << 28;

double DefineSymbolOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) value = fallback;
  return value;
}

// The display overrides of the source's second `zflag`; -1 everywhere when
// it has none.
ZflagRecord ReadDisplayOverrides(const Index* source) {
  ZflagRecord second{};
  FillZflagMinusOne(&second);
  if (source == nullptr || GetSubrecord(source, kKindZflag, 2, &second) != 0) FillZflagMinusOne(&second);
  return second;
}

// A fill value of -2 leaves the fill alone. With -1 the colour is 0 and the code is multiplied by
// the ini value, so a duct's 5 with a multiplier of 0 gives 0. Any other value is the colour
// itself, and the code is not multiplied.
void ApplyDisplayOverrides(const Index* source, Index* chain, int32_t fillCode, int fillMultiplier) {
  namespace field = zflag_display_field;
  const ZflagRecord over = ReadDisplayOverrides(source);
  const int32_t fill = over.dat[field::kFillColour];
  if (fill != kNoFill) {
    int32_t fillColour = fill;
    if (fill == kNoFillColour) {
      fillColour = 0;
      fillCode *= fillMultiplier;
    }
    // Code 0 with colour 0 skips the chain. After an early failure in ApplyInsulation the code is
    // still 0, so only an explicit colour reaches the entities.
    if (fillCode != 0 || fillColour != 0) {
      for (Index* e = chain; e != nullptr; e = e->next) SetEntityDrawCodes(e, fillCode, fillColour);
    }
  }
  // The setters ignore values beyond their ranges themselves.
  if (over.dat[field::kLineType] >= 0) SetChainLineTypeDeep(chain, over.dat[field::kLineType]);
  if (over.dat[field::kPen] >= 0) SetChainPenDeep(chain, over.dat[field::kPen]);
  if (over.dat[field::kColour] >= 0) SetChainColorIndex(chain, over.dat[field::kColour]);
}

bool HasSubrecord(const Index* entity, int32_t kind) { return CountSubrecords(entity, kind) > 0; }

// ---- Insulation shells --------------------------------------------------------------------------

void MarkShell(uint32_t* word) { *word |= kShellBit; }
// Clears bits 28 and 29 before setting bit 24, where MarkShell leaves them: 0x30000005 becomes
// 0x01000005.
void ClearAndMarkShell(uint32_t* word) { *word = (*word & ~kHatchModeMask) | kShellBit; }

// Views the copied bytes as a block. The vector must hold at least sizeof(Block) bytes, which
// AddEntityShells ensures by allocating ShellBlockSize(kind).
template <typename Block>
Block& As(std::vector<unsigned char>& bytes) {
  return *reinterpret_cast<Block*>(bytes.data());
}

// Grows one copied solid block by the thickness and marks it; false for a
// kind that gets no shell.
bool GrowShell(int32_t kind, std::vector<unsigned char>& bytes, double t, uint16_t style) {
  switch (kind) {
    case kKindSline2: {
      SLine2& b = As<SLine2>(bytes);
      ClearAndMarkShell(&b.head.sur);
      b.head.sty = style;
      for (SLine2Section& s : b.s) {
        // A width gains the thickness on both sides, while a radius in the cases below gains it
        // once: with t 25 a width of 200 becomes 250 and a radius of 100 becomes 125.
        s.w += 2.0 * t;
        // The section words keep bits 28 and 29; only the head word above has them cleared.
        MarkShell(&s.sur);
        s.sty = style;
      }
      return true;
    }
    case kKindScircle2: {
      SCircle2& b = As<SCircle2>(bytes);
      ClearAndMarkShell(&b.head.sur);
      b.head.sty = style;
      for (SCircle& s : b.s) {
        s.r[0] += t;
        s.r[1] += t;
        ClearAndMarkShell(&s.head.sur);
        s.head.sty = style;
      }
      return true;
    }
    case kKindSarc2: {
      SArc2& b = As<SArc2>(bytes);
      ClearAndMarkShell(&b.head.sur);
      b.head.sty = style;
      for (SArc& s : b.s) {
        s.r[0] += t;
        s.r[1] += t;
        ClearAndMarkShell(&s.sur);
        s.sty = style;
      }
      return true;
    }
    case kKindSrectangle2:
    case kKindSrectangle8: {
      // An srectangle8 begins with a whole srectangle2; its corner
      // directions stay as they are.
      SRectangle2& b = As<SRectangle2>(bytes);
      for (uint32_t& w : b.sur) ClearAndMarkShell(&w);
      b.sty = style;
      for (SRectangle& s : b.s) {
        s.r[0] += 2.0 * t;
        s.r[1] += 2.0 * t;
        ClearAndMarkShell(&s.head.sur);
        s.head.sty = style;
      }
      return true;
    }
    case kKindSfan2: {
      SFan2& b = As<SFan2>(bytes);
      // Here it is the other way round: the block's own words keep bits 28 and 29, and the words
      // of its fans lose them.
      for (uint32_t& w : b.sur) MarkShell(&w);
      b.sty = style;
      for (SFan& s : b.s) {
        s.r[0] += t;
        s.r[1] += t;
        ClearAndMarkShell(&s.head.sur);
        s.head.sty = style;
      }
      return true;
    }
    case kKindSpolygon2: {
      SPolygon2& b = As<SPolygon2>(bytes);
      ClearAndMarkShell(&b.head.sur);
      b.head.sty = style;
      for (SPolygon& s : b.s) {
        s.r += t;
        ClearAndMarkShell(&s.head.sur);
        s.head.sty = style;
      }
      return true;
    }
    case kKindSrectcircle: {
      SRectCircle& b = As<SRectCircle>(bytes);
      ClearAndMarkShell(&b.head.sur);
      b.head.sty = style;
      // The rectangle's sides grow by 2t and the circle's radii by t, so both ends stand out by
      // the same thickness.
      b.r.r[0] += 2.0 * t;
      b.r.r[1] += 2.0 * t;
      b.c.r[0] += t;
      b.c.r[1] += t;
      for (SolidHeader* h : {&b.r.head, &b.c.head}) {
        ClearAndMarkShell(&h->sur);
        h->sty = style;
      }
      return true;
    }
    default:
      return false;
  }
}

// Also the filter for AddEntityShells: a size of 0 skips the kind. The kinds here and in GrowShell
// must stay the same, or a kind would be copied and then dropped, or would never reach GrowShell.
size_t ShellBlockSize(int32_t kind) {
  switch (kind) {
    case kKindSline2:
      return sizeof(SLine2);
    case kKindScircle2:
      return sizeof(SCircle2);
    case kKindSarc2:
      return sizeof(SArc2);
    case kKindSrectangle2:
      return sizeof(SRectangle2);
    case kKindSrectangle8:
      return sizeof(SRectangle8);
    case kKindSfan2:
      return sizeof(SFan2);
    case kKindSpolygon2:
      return sizeof(SPolygon2);
    case kKindSrectcircle:
      return sizeof(SRectCircle);
    default:
      return 0;
  }
}

void AddEntityShells(Index* entity, double t, uint16_t style) {
  // Copy the existing solids first: the shells are appended to the same
  // subrecord list and must not be grown again.
  struct Pending {
    int32_t kind;
    std::vector<unsigned char> bytes;
  };
  std::vector<Pending> shells;
  for (SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    const int32_t kind = static_cast<int32_t>(node->kind);
    const size_t size = ShellBlockSize(kind);
    // The negative length is tested before the cast, because as a size_t it would look huge and
    // pass. A block shorter than its type is skipped, as the copy below reads `size` bytes.
    if (size == 0 || node->data == nullptr || node->length < 0 || static_cast<size_t>(node->length) < size) {
      continue;
    }
    Pending p{kind, std::vector<unsigned char>(size)};
    std::memcpy(p.bytes.data(), node->data, size);
    shells.push_back(std::move(p));
  }
  for (Pending& p : shells) {
    // The copy must not own the original's child chain.
    const int offset = ChildChainOffset(p.kind);
    if (offset >= 0) std::memset(p.bytes.data() + offset, 0, sizeof(Index*));
    if (!GrowShell(p.kind, p.bytes, t, style)) continue;
    // Out of memory: no further shells.
    if (AddSubrecords(entity, p.kind, {p.bytes.data()}, ChildCopy::kNone) != kDbOk) return;
  }
}

// The sweep of an arc in degrees, the end raised by a turn when it lies
// before the start.
double ArcSweep(const PArc& arc) {
  // Start 350 and end 20 give 380 - 350 = 30; equal angles give 0.
  double end = arc.e;
  if (end < arc.s) end += 360.0;
  return end - arc.s;
}

bool KeepsOwnClass(const Index* entity) {
  PArc arc{};
  // For an entity with an arc the sweep alone decides: a half circle of 180 takes the new class,
  // an arc of 270 keeps its own.
  if (GetSubrecord(entity, kKindParc, 1, &arc) == 0) return ArcSweep(arc) > kMaxReclassifiedSweep;
  if (HasSubrecord(entity, kKindPcircle) || HasSubrecord(entity, kKindJsize) || HasSubrecord(entity, kKindSize) ||
      HasSubrecord(entity, kKindPpoint)) {
    return true;
  }
  int32_t classNo = 0;
  StyleRecord style{};
  return GetEntityClass(entity, &classNo) == 0 && classNo == kClassLine &&
         GetSubrecord(entity, kKindStyle, 1, &style) == 0 &&
         style.style == static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"));
}

void SetPortIds(const RouteRecord& route, MkanRecord* link) {
  for (int i = 0; i < kPortEntityViews; ++i) link->shinidx[i] = route.portEntityIds[i];
}

}  // namespace

int ReclassifyChainEntities(Index* chain, int32_t classNo) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (!KeepsOwnClass(e)) SetEntityClass(e, classNo);
  }
  return 0;
}

int AddInsulationShells(Index* chain, double thickness, int32_t styleValue) {
  if (thickness == 0.0) return 0;
  const uint16_t style = static_cast<uint16_t>(styleValue);
  for (Index* e = chain; e != nullptr; e = e->next) {
    // One `sball` excludes the whole entity, its other solids included.
    if (HasSubrecord(e, kKindSball)) continue;
    AddEntityShells(e, thickness, style);
  }
  return 0;
}

int MaxJsizeSize(Index* chain, double* size) {
  bool found = false;
  double best = 0.0;
  for (Index* e = chain; e != nullptr; e = e->next) {
    JsizeRecord jsize{};
    // The negated comparison passes over NaN as well as zero and negative sizes, so a found `best`
    // is a positive number.
    if (GetSubrecord(e, kKindJsize, 1, &jsize) != 0 || !(jsize.size1 > 0.0)) continue;
    if (!found || jsize.size1 > best) best = jsize.size1;
    found = true;
  }
  if (!found) return kFinishNoJsizeSize;
  *size = best;
  return 0;
}

int ApplyInsulation(Index* source, Index* chain) {
  int status = 0;
  int32_t fillCode = 0;
  int fillMultiplier = 1;
  int32_t classNo = 0;
  ZflagRecord zflag{};
  JktypeRecord jktype{};

  // Every early failure still ends with the display overrides below.
  do {
    if ((status = GetEntityClass(source, &classNo)) != 0) break;
    if ((status = GetSubrecord(source, kKindZflag, 1, &zflag)) != 0) break;
    if ((status = GetSubrecord(source, kKindJktype, 1, &jktype)) != 0) break;
    const int32_t partCode = jktype.dat[jktype_field::kPartCode];
    const int32_t singleLineCode = jktype.dat[jktype_field::kSingleLineCode];
    const int32_t material = jktype.dat[jktype_field::kMaterial];
    const int32_t usage = zflag.dat[zflag_field::kUsage];

    // The material class bits; the usage does not change them here.
    int materialClass = 0;
    // A fitting is judged by its part code in mode 0, a route or joint by its material in mode 3.
    if (classNo == kClassBranch) {
      materialClass = CheckMaterial(partCode, 0);
    } else if (classNo == kClassRoute) {
      materialClass = CheckMaterial(material, 3);
    } else {
      status = kFinishBadSourceClass;
      break;
    }
    const bool duct = IsDuctMaterialClass(materialClass);
    if (duct && (status = SetChainEntityClass(chain, kClassPipe, kClassDuct)) != 0) break;

    if (classNo == kClassRoute) {
      SetChainSubKindsByMaterial(material, usage, chain);
      EntityId id = 0;
      if ((status = GetEntityId(source, &id)) != 0) break;
      for (Index* e = chain; e != nullptr && status == 0; e = e->next) status = SetLinkIfNoJsize(id, e);
      // The loop above stops at the first failure but cannot leave the outer one, so the status is
      // tested again.
      if (status != 0) break;
    }

    if (classNo == kClassBranch && HasSubrecord(source, kKindReal)) {
      const double zero = 0.0;
      for (Index* e = chain; e != nullptr && status == 0; e = e->next) {
        int32_t entityClass = 0;
        // Only part heads without a `real` get the zero one, so an existing value is neither
        // replaced nor doubled. An unreadable class just skips the entity.
        if (GetEntityClass(e, &entityClass) == 0 && entityClass == kClassPartHead && !HasSubrecord(e, kKindReal)) {
          status = AddSubrecords(e, kKindReal, {&zero});
        }
      }
      if (status != 0) break;
    }

    fillMultiplier = 1;
    GetIniInt(duct ? "ApFillDuct" : "ApFillPipe", fillMultiplier);
    fillCode = duct ? kFillCodeDuct : kFillCodePipe;
    const int32_t styleValue = static_cast<int32_t>(DefineSymbolOr(duct ? "Dinsensty" : "Pinsensty", 0.0));
    // Must come before the shells: they are copied from the primitives as this step leaves them
    // and then get a style of their own.
    if ((status = ConvertPartPrimitives(1, chain, styleValue)) != 0) break;

    if (zflag.dat[zflag_field::kInsulated] != 0 && singleLineCode == 0) {
      const double shellStyle = DefineSymbolOr(duct ? "Ddannetusty" : "Pdannetusty", 0.0);
      double size = 0.0;
      // The size for the thickness lookup depends on the source: a duct passes 0, a pipe route its
      // first `ksizehi` size, a pipe fitting the largest `jsize` in the chain. A pipe fitting that
      // is no insulated joint, or has no such size, gets no shells, and that is not a failure.
      bool shells = true;
      if (!duct && classNo == kClassRoute) {
        KsizehiRecord ksizehi{};
        if ((status = GetSubrecord(source, kKindKsizehi, 1, &ksizehi)) != 0) break;
        size = ksizehi.ksize[0];
      } else if (!duct) {
        shells = IsInsulatedJoint(source) != 0 && MaxJsizeSize(chain, &size) == 0;
      }
      if (shells) {
        double thickness = 0.0;
        ReadInsulationThickness(zflag.dat[zflag_field::kInsulationCode], size, &thickness);
        AddInsulationShells(chain, thickness, static_cast<int32_t>(shellStyle));
      }
    }

    status = AssignSystemNo(chain, nullptr, source, nullptr);
  } while (false);

  // Comes after the shells so that it reaches them too, and runs on failure as well; its own
  // outcome does not change the status.
  ApplyDisplayOverrides(source, chain, fillCode, fillMultiplier);
  return status;
}

int StoreFittingRecord(const FittingWorkRecord& record, Index* fitting) {
  DuctRecord duct{};
  int status = GetSubrecord(fitting, kKindDuct, 1, &duct);
  // The record is read first so that the fields not set here keep their values. If there is no
  // `duct`, the nonzero status also blocks the link updates below.
  if (status == 0) {
    duct.type = record.ductType;
    for (int i = 0; i < kFittingParamCount; ++i) duct.para[i] = record.param[i];
    duct.bziidx = record.mainEntityId;
    status = SetSubrecords(fitting, kKindDuct, {&duct});
  }
  // A box writes its port ids into the links itself.
  if (IsDuctBuzaiType_Kind_Box(record.ductType)) return status;

  int firstSlot = 0;
  const RouteRecord& main = record.routes[kMainRouteSlot];
  MkanRecord mkan{};
  // When the `mkan` names the main route, slot 0 is done here and the loop starts at 1. Otherwise
  // slot 0 stays in the loop and its route is looked for among the `ekan` links.
  if (status == 0 && main.routeId != 0 && GetSubrecord(fitting, kKindMkan, 1, &mkan) == 0 &&
      mkan.kanidx == main.routeId) {
    SetPortIds(main, &mkan);
    status = SetSubrecords(fitting, kKindMkan, {&mkan});
    firstSlot = 1;
  }
  for (int slot = firstSlot; slot < kFittingRouteSlots && status == 0; ++slot) {
    const RouteRecord& route = record.routes[slot];
    if (route.routeId == 0) continue;
    const int32_t count = CountSubrecords(fitting, kKindEkan);
    for (int32_t n = 1; n <= count && status == 0; ++n) {
      EkanRecord ekan{};
      // An unreadable link is passed over, not reported. The search goes on after a match, so each
      // readable `ekan` naming the route gets the ids.
      if (GetSubrecord(fitting, kKindEkan, n, &ekan) != 0 || ekan.kanidx != route.routeId) continue;
      SetPortIds(route, &ekan);
      status = ReplaceSubrecord(fitting, kKindEkan, n, &ekan);
    }
  }
  return status;
}
