// Level mark texts: the flat-side texts "天平" / "地平" and the "UP" / "DN"
// value texts, and the flat-side mark of a fitting built in a local frame.
#include "solids/fittings/level_marks.h"

#include <cstdio>
#include <cstring>

#include "entitygeom/text_geometry.h"
#include "geometry/plane2d.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/fittings/bend_level_mark.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The text record common to both kinds of mark: the style of the level
// mark text set, a solid pen-3 line, the flag byte 1, the point and angle.
void FillMarkText(const Point3d& position, double angleDeg, char* text, PText* record) {
  std::memset(record, 0, sizeof *record);
  int textSet = 0;
  GetIniInt("KouteiKigouTextSet", textSet);
  InitTextStyle(textSet, record);
  record->sty = static_cast<uint16_t>(MakeStyleCode(3, "solid"));
  // The byte right behind the style words is the first byte of the
  // decoration flags.
  record->dec.flags = 1;
  PointToArray(position, record->p);
  record->a = angleDeg;
  record->text = text;
}

Index* MakeFlatMarkText(int selector, const Point3d& position, double angleDeg, const Index* layerSource,
                        bool numbered) {
  Index* entity = nullptr;
  if (NewEntity(&entity) != 0 || entity == nullptr) return nullptr;

  const char* word = nullptr;
  if (selector == kFlatMarkTop) {
    word = Jp("天平");
  } else if (selector == kFlatMarkBottom) {
    word = Jp("地平");
  } else {
    FreeEntity(entity);
    return nullptr;
  }
  // Two bytes per Shift_JIS byte at most, and the terminator.
  char euc[16] = {};
  if (std::strlen(word) * 2 + 1 > sizeof euc || SjisToEucString(word, euc) != 0) {
    FreeEntity(entity);
    return nullptr;
  }

  // A text turned past the vertical would read upside down.
  double angle = angleDeg;
  if (angle > 90.1 && angle <= 270.1) angle = NormalizeAngleDeg(angle + 180.0);

  PText record;
  FillMarkText(position, angle, euc, &record);
  int32_t layer = 1;
  if (AddSubrecords(entity, kKindPtext, {&record}) != 0 || GetEntityLayer(layerSource, &layer) != 0 ||
      SetEntityClass(entity, kLevelMarkClass) != 0 || SetEntityLayer(entity, layer) != 0 ||
      SetEntityMode(entity, kLevelMarkMode, kLevelMarkModeNo) != 0 || (numbered && AssignEntityNumbers(entity) != 0)) {
    FreeEntity(entity);
    return nullptr;
  }
  return entity;
}

Index* MakeLevelValueText(Index* chain, int dropFlag, double angleDeg, int32_t layer, double value,
                          const Point3d& position, bool numbered) {
  char text[kLevelValueTextSize];
  FormatLevelValueText(dropFlag, value, text);
  PText record;
  FillMarkText(position, angleDeg, text, &record);

  Index* entity = nullptr;
  if (CreateEntity(kLevelMarkClass, layer, kLevelMarkMode, kLevelMarkModeNo, &entity) != 0 || entity == nullptr)
    return nullptr;
  if (AddSubrecords(entity, kKindPtext, {&record}) != 0) {
    FreeEntity(entity);
    return nullptr;
  }
  // The mark lines come first, the text last.
  Index* head = entity;
  if (chain != nullptr) LinkEntityChain(&head, chain);
  if (numbered && AssignEntityNumbers(head) != 0) {
    // Give the caller its chain back as it was handed over.
    UnlinkEntity(&head, entity);
    FreeEntity(entity);
    return nullptr;
  }
  return head;
}

}  // namespace

int FormatLevelValueText(int dropFlag, double value, char* text) {
  if (text == nullptr) return -1;
  double symbol = 0.0;
  const bool blank = GetDefineSymbol("Djyoutaispace", &symbol) != 0 || symbol == 0.0;
  std::snprintf(text, kLevelValueTextSize, "%s%s%lg", dropFlag != 0 ? "DN" : "UP", blank ? " " : "", value);
  return 0;
}

Index* CreateFlatMarkText(int selector, const Point3d& position, double angleDeg, const Index* layerSource) {
  return MakeFlatMarkText(selector, position, angleDeg, layerSource, true);
}

Index* CreateFlatMarkTextUnnumbered(int selector, const Point3d& position, double angleDeg, const Index* layerSource) {
  return MakeFlatMarkText(selector, position, angleDeg, layerSource, false);
}

Index* CreateLevelValueText(Index* chain, int dropFlag, double angleDeg, int32_t layer, double value,
                            const Point3d& position) {
  return MakeLevelValueText(chain, dropFlag, angleDeg, layer, value, position, true);
}

Index* CreateLevelValueTextUnnumbered(Index* chain, int dropFlag, double angleDeg, int32_t layer, double value,
                                      const Point3d& position) {
  return MakeLevelValueText(chain, dropFlag, angleDeg, layer, value, position, false);
}

int Srectangle8CentreAndAngle(const SRectangle8& record, double* angleDeg, Point3d* centre) {
  const SRectangle* ends = record.base.s;
  MidPoint(PointFromArray(ends[0].o), PointFromArray(ends[1].o), centre);
  *angleDeg = NormalizeAngleDeg(PointAngleDeg(PointFromArray(ends[0].z), Point3d{0.0, 0.0, 0.0}));
  return 0;
}

int CheckEndHeightVertical(const Point3d& centre, const Point3d& secondAxis, const Point3d& firstAxis, double height) {
  Point3d n;
  UnitCrossProduct(secondAxis, firstAxis, &n);
  const double top = centre.z + height / 2.0 * n.z;
  const double bottom = centre.z - height / 2.0 * n.z;
  const double rise = top > bottom ? top - bottom : bottom - top;
  // The slack keeps a rise of exactly 0.1 rising whatever the rounding.
  return rise >= 0.1 - 1e-9 ? 0 : -1;
}

namespace {

// Moves an end rectangle to world: its centre as a point, its two axes by
// the rotation part only.
void EndToWorld(const Matrix4d& localToWorld, SRectangle* end) {
  Point3d p = PointFromArray(end->o);
  TransformPoint(p, localToWorld, &p);
  PointToArray(p, end->o);
  MultiplyPointMatrix(end->x, localToWorld, end->x);
  MultiplyPointMatrix(end->z, localToWorld, end->z);
}

// The selector of the flat-side text of the last section of `kind` of
// `entity`, with its position and angle in world; -1 for no mark.
int SectionMark(int32_t kind, const Matrix4d& localToWorld, const Index* entity, Point3d* position, double* angleDeg) {
  const int32_t n = CountSubrecords(entity, kind);
  if (n == 0) return -1;
  // A `srectangle8` begins with its `srectangle2`.
  SRectangle8 record{};
  void* buffer = &record;
  if (GetSubrecord(entity, kind, n, buffer) != 0) return -1;
  SRectangle* ends = record.base.s;
  EndToWorld(localToWorld, &ends[0]);
  EndToWorld(localToWorld, &ends[1]);
  for (const SRectangle& end : {ends[0], ends[1]}) {
    if (CheckEndHeightVertical(PointFromArray(end.o), PointFromArray(end.z), PointFromArray(end.x), end.r[1]) != 0)
      return -1;
  }
  const int located = kind == kKindSrectangle2 ? BendMarkPosition(record.base, angleDeg, position)
                                               : Srectangle8CentreAndAngle(record, angleDeg, position);
  if (located != 0) return -1;
  const Point3d centres[2] = {PointFromArray(ends[0].o), PointFromArray(ends[1].o)};
  const Point3d axes[2] = {PointFromArray(ends[0].z), PointFromArray(ends[1].z)};
  const Point3d widthAxes[2] = {PointFromArray(ends[0].x), PointFromArray(ends[1].x)};
  const double heights[2] = {ends[0].r[1], ends[1].r[1]};
  int code = -1;
  if (FlatMarkCode(centres, axes, widthAxes, heights, &code) != 0) return -1;
  if (code == kLevelCodeTopFlat) return kFlatMarkTop;
  if (code == kLevelCodeBottomFlat) return kFlatMarkBottom;
  return -1;
}

}  // namespace

Index* PlaceSectionFlatMark(int32_t kind, const Matrix4d& worldToLocal, const Matrix4d& localToWorld,
                            const Index* sections) {
  if (kind != kKindSrectangle2 && kind != kKindSrectangle8) return nullptr;
  if (sections == nullptr) return nullptr;
  // The sections are read from a copy of the current version; the entity
  // itself is the copy's last member (its group members come before it).
  Index* copy = CopyCurrentGroup(sections);
  if (copy == nullptr) return nullptr;
  Point3d position{};
  double angle = 0.0;
  const int selector = SectionMark(kind, localToWorld, GetChainTail(copy), &position, &angle);
  Index* text = selector < 0 ? nullptr : CreateFlatMarkText(selector, position, angle, sections);
  FreeEntityChain(copy);
  if (text != nullptr && TransformEntityChain(text, worldToLocal) != 0) {
    FreeEntity(text);
    return nullptr;
  }
  return text;
}
