/*
 * Finds which primitive of an entity is hit by a search box, walking the entity's subrecords and
 * handing each record to the test that a table lists for its kind. The aperture path first drops
 * primitives hidden by the colour, line type and line width masks and stops at the first hit. The
 * pick path can resume at an earlier hit and can descend into named child entities. Both publish
 * the entity's measure size in a global before testing, because the text frame look-up reads it
 * there; searches therefore must not run in parallel.
 */
#include "entitygeom/pick_dispatch.h"

#include <cstddef>
#include <cstring>

#include "entitygeom/pick_tests_solids.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

// The build stops if a change to the status constants or to how they are composed alters these
// values.
static_assert(kStApertureNoEntity == static_cast<DbStatus>(0xd4002100u));
static_assert(kStApertureNoPrimitive == static_cast<DbStatus>(0xd4002200u));
static_assert(kStPickNoTest == static_cast<DbStatus>(0xd4902100u));

// Points into the data of the entity last searched and owns nothing, so it is valid only while
// that entity lives. It stays set after a search ends.
const MeasureSizeRecord* CurrentMeasureSize = nullptr;
// Non-zero lets PickPrimitive look for a named child entity before it tries a subrecord's own
// test.
int SearchHiddenLine = 0;
// Holds the position reached inside a child entity between calls, so that a continued pick can
// resume there while the caller's own position stays on the parent's subrecord.
int PickChildPosition = 0;

namespace {

WindowTextFrameFn SearchTextFrame = nullptr;

const SubrecordNode* FirstOfKind(const Index* entity, uint32_t kind) {
  for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next) {
    if (n->kind == kind && n->data) return n;
  }
  return nullptr;
}

// Gives 0 when the first such record is missing or shorter than four bytes. The bytes are copied
// out, so the record needs no particular alignment.
int32_t FirstWord(const Index* entity, uint32_t kind) {
  const SubrecordNode* node = FirstOfKind(entity, kind);
  int32_t value = 0;
  if (node && node->length >= static_cast<int32_t>(sizeof value)) std::memcpy(&value, node->data, sizeof value);
  return value;
}

// The result points into the subrecord and is not a copy; null means the entity carries no such
// record.
const MeasureSizeRecord* MeasureSizeOf(const Index* entity) {
  const SubrecordNode* node = FirstOfKind(entity, kKindMeasuresize);
  return node ? static_cast<const MeasureSizeRecord*>(node->data) : nullptr;
}

// ---- Aperture table and hide-mask filter -----------------------------------------

// Which attribute blocks of a primitive the hide masks judge.
enum class Filter { kNone, kHead, kSections };

struct ApertureRow {
  uint32_t kind;
  ApertureTest test;
  Filter filter;
};

// The row with kind 0 ends the table and must stay last, because the look-up has no other bound.
// Pipes, spirals and meshes carry Filter::kNone, so the hide masks never drop them.
constexpr ApertureRow kApertureTable[] = {
    {kKindPpoint, ApertureTestPpoint, Filter::kHead},
    {kKindPline, ApertureTestPline, Filter::kHead},
    {kKindPcircle, ApertureTestPcircle, Filter::kHead},
    {kKindParc, ApertureTestParc, Filter::kHead},
    {kKindPtext, ApertureTestPtext, Filter::kHead},
    {kKindPpipe, ApertureTestPpipe, Filter::kNone},
    {kKindSpiral, ApertureTestSpiral, Filter::kNone},
    {kKindPclip, ApertureTestPclip, Filter::kHead},
    {kKindScircle, ApertureTestScircle, Filter::kHead},
    {kKindSarc, ApertureTestSarc, Filter::kHead},
    {kKindSrectangle, ApertureTestSrectangle, Filter::kHead},
    {kKindSfan, ApertureTestSfan, Filter::kHead},
    {kKindSpolygon, ApertureTestSpolygon, Filter::kHead},
    {kKindSline2, ApertureTestSline2, Filter::kSections},
    {kKindScircle2, ApertureTestScircle2, Filter::kSections},
    {kKindSarc2, ApertureTestSarc2, Filter::kSections},
    {kKindSrectangle2, ApertureTestSrectangle2, Filter::kSections},
    {kKindSfan2, ApertureTestSfan2, Filter::kSections},
    {kKindSpolygon2, ApertureTestSpolygon2, Filter::kSections},
    {kKindSball, ApertureTestSball, Filter::kHead},
    {kKindSmesh, ApertureTestSmesh, Filter::kNone},
    {kKindSrectcircle, ApertureTestSrectcircle, Filter::kSections},
    {kKindSpolyline, ApertureTestSpolyline, Filter::kHead},
    {kKindSrectangle8, ApertureTestSrectangle8, Filter::kSections},
    {kKindPellipse, ApertureTestPellipse, Filter::kHead},
    {kKindPelliparc, ApertureTestPelliparc, Filter::kHead},
    {kKindSellipse, ApertureTestSellipse, Filter::kHead},
    {kKindSelliparc, ApertureTestSelliparc, Filter::kHead},
    {0, nullptr, Filter::kNone},
};

const ApertureRow* FindApertureRow(uint32_t kind) {
  for (const ApertureRow* row = kApertureTable; row->kind != 0; ++row) {
    if (row->kind == kind) return row;
  }
  return nullptr;
}

// Where the two end sections of a two-section solid begin in its record;
// each begins with a flag byte, a colour and a style word like the head.
void SectionOffsets(uint32_t kind, size_t out[2]) {
  switch (kind) {
    // The two sections are neighbours in one array, so the second starts one section size after
    // the first; the next cases follow the same pattern.
    case kKindSline2:
      out[0] = offsetof(SLine2, s);
      out[1] = out[0] + sizeof(SLine2Section);
      return;
    case kKindScircle2:
      out[0] = offsetof(SCircle2, s);
      out[1] = out[0] + sizeof(SCircle);
      return;
    case kKindSarc2:
      out[0] = offsetof(SArc2, s);
      out[1] = out[0] + sizeof(SArc);
      return;
    case kKindSpolygon2:
      out[0] = offsetof(SPolygon2, s);
      out[1] = out[0] + sizeof(SPolygon);
      return;
    case kKindSrectangle2:
    // An SRectangle8 is read with the offsets of SRectangle2, which holds only while its base
    // record comes first in the struct.
    case kKindSrectangle8:
      out[0] = offsetof(SRectangle2, s);
      out[1] = out[0] + sizeof(SRectangle);
      return;
    case kKindSfan2:
      out[0] = offsetof(SFan2, s);
      out[1] = out[0] + sizeof(SFan);
      return;
    // The two sections differ in type here, so each offset comes from its own field. The default
    // shares this case, so a new kind with Filter::kSections needs a case of its own or it would
    // be read with these offsets.
    case kKindSrectcircle:
    default:
      out[0] = offsetof(SRectCircle, r);
      out[1] = offsetof(SRectCircle, c);
      return;
  }
}

// The display attributes of the entity under test.
struct EntityLook {
  int color, lineType, lineWidth;
};

// A value is hidden while its table is switched on and its byte's bit 0 is
// set. 0 is no value (byte 0 is the switch), and values beyond the table
// have no byte: neither is ever hidden.
bool Hidden(const uint8_t* mask, int size, int value) {
  // The range checks stand before the table read, so a value outside the table never indexes it.
  return mask[0] != 0 && value > 0 && value < size && (mask[value] & 1) != 0;
}

// The attribute block at `offset` of the primitive's data: its colour and
// style words, 0 standing for the entity's.
bool BlockHidden(const void* data, size_t offset, const EntityLook& look) {
  // Within a block the colour word lies at bytes 2 and 3 and the style word at bytes 4 and 5.
  const auto* bytes = static_cast<const uint8_t*>(data) + offset;
  uint16_t col = 0, sty = 0;
  std::memcpy(&col, bytes + 2, sizeof col);
  std::memcpy(&sty, bytes + 4, sizeof sty);
  const int color = col != 0 ? col : look.color;
  // The low byte of the style word is the line type and the high byte the width, each falling back
  // by itself: 0x0302 gives type 2 and width 3, while 0x0300 gives width 3 with the entity's line
  // type.
  const int type = (sty & 0xff) != 0 ? (sty & 0xff) : look.lineType;
  const int width = (sty >> 8) != 0 ? (sty >> 8) : look.lineWidth;
  // One hidden attribute is enough to hide the block.
  return Hidden(ColorHideMask, kColorHideMaskSize, color) || Hidden(LineTypeHideMask, kLineTypeHideMaskSize, type) ||
         Hidden(LineWidthHideMask, kLineWidthHideMaskSize, width);
}

bool FilteredOut(const ApertureRow& row, const void* data, const EntityLook& look) {
  switch (row.filter) {
    case Filter::kHead:
      return BlockHidden(data, 0, look);
    case Filter::kSections: {
      size_t sections[2];
      SectionOffsets(row.kind, sections);
      // A two-section solid is dropped only when its head and both sections are hidden; a single
      // visible block keeps the whole primitive in the search.
      return BlockHidden(data, 0, look) && BlockHidden(data, sections[0], look) && BlockHidden(data, sections[1], look);
    }
    case Filter::kNone:
    default:
      return false;
  }
}

// ---- Pick table -------------------------------------------------------------------

struct PickRow {
  uint32_t kind;
  PickTest test;
};

// Ends with a kind 0 row like the aperture table. Clip frames and meshes have an aperture test but
// no row here, so a pick passes over them unless a named child is found in them.
constexpr PickRow kPickTable[] = {
    {kKindPpoint, PickTestPpoint},
    {kKindPline, PickTestPline},
    {kKindPcircle, PickTestPcircle},
    {kKindParc, PickTestParc},
    {kKindPtext, PickTestPtext},
    {kKindPpipe, PickTestPpipe},
    {kKindSpiral, PickTestSpiral},
    // The flat shapes, the ellipses and the solids.
    {kKindScircle, PickTestScircle},
    {kKindSarc, PickTestSarc},
    {kKindSrectangle, PickTestSrectangle},
    {kKindSfan, PickTestSfan},
    {kKindSpolygon, PickTestSpolygon},
    {kKindSline2, PickTestSline2},
    {kKindScircle2, PickTestScircle2},
    {kKindSarc2, PickTestSarc2},
    {kKindSrectangle2, PickTestSrectangle2},
    {kKindSfan2, PickTestSfan2},
    {kKindSpolygon2, PickTestSpolygon2},
    {kKindSball, PickTestSball},
    {kKindSrectcircle, PickTestSrectcircle},
    {kKindSpolyline, PickTestSpolyline},
    {kKindSrectangle8, PickTestSrectangle8},
    {kKindPellipse, PickTestPellipse},
    {kKindPelliparc, PickTestPelliparc},
    {kKindSellipse, PickTestSellipse},
    {kKindSelliparc, PickTestSelliparc},
    {0, nullptr},
};

}  // namespace

// ---- Shared state -------------------------------------------------------------------

void SetSearchTextFrame(WindowTextFrameFn frame) { SearchTextFrame = frame; }
WindowTextFrameFn GetSearchTextFrame() { return SearchTextFrame; }

// Also drops the pointer into the last searched entity, which might otherwise outlive that entity.
void ResetPickDispatchState() {
  SearchTextFrame = nullptr;
  CurrentMeasureSize = nullptr;
  SearchHiddenLine = 0;
  PickChildPosition = 0;
}

// Builds a throwaway search that carries only the installed frame function and the current measure
// size. The dispatcher must have set CurrentMeasureSize for the text's own entity beforehand, or
// the frame is worked out with another entity's sizes.
DbStatus GetSearchTextFrame(const void* ptext, const Matrix4d& modelToSheet, Point3d corners[4]) {
  WindowSearch search;
  search.textFrame = SearchTextFrame;
  search.measure = CurrentMeasureSize;
  return GetTextFrame(static_cast<const PText*>(ptext), modelToSheet, search, corners);
}

// ---- Aperture dispatch ----------------------------------------------------------------

DbStatus ApertureTestPtext(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d&, const Matrix4d& modelToSheet,
                           const void* data, int skipMask, const TessellationSettings&, const ApertureClip* clip) {
  const auto& text = *static_cast<const PText*>(data);
  const DbStatus missed = ApertureMissed(kApertureSourcePtext);
  // Skipped texts answer with the missed status, unlike the skipped status of the general rule;
  // callers see non-zero either way.
  if ((text.atr & static_cast<uint8_t>(skipMask & 0xFF)) != 0) return missed;
  Point3d c[4];
  if (GetSearchTextFrame(&text, modelToSheet, c) != 0) return missed;
  // Shifting by 29 leaves the top three bits as the frame style: 0x60000000 gives 3, the rounded
  // ends.
  return ApertureTestTextFrame(boxMin, boxMax, c, text.atr, static_cast<int>(text.dec.flags >> 29), skipMask, clip);
}

ApertureTest ApertureTestForKind(uint32_t kind) {
  const ApertureRow* row = FindApertureRow(kind);
  return row ? row->test : nullptr;
}

// Reports the first hit in subrecord order, not the nearest one, and does not enter child chains.
// The index is 0 on every answer other than a hit.
DbStatus TestPrimitiveInAperture(const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                                 const Matrix4d& modelToSheet, const Index* entity, int skipMask, int* primitiveIndex,
                                 const TessellationSettings& tessellation, const ApertureClip* clip) {
  *primitiveIndex = 0;
  if (!entity) return kStApertureNoEntity;
  // Must be set before the loop, because the text test reaches it only through the global.
  CurrentMeasureSize = MeasureSizeOf(entity);
  // Worked out once per entity; these values stand in wherever a block's own colour, type or width
  // is 0.
  const EntityLook look{GetEntityColor(entity), GetEntityLineType(entity), GetEntityLineWidth(entity)};
  int position = 0;
  for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next) {
    // Counts every subrecord from 1, including those without a test or data, so the index is a
    // place in the whole list: a hit on a line that follows one colour record gives 2.
    ++position;
    const ApertureRow* row = FindApertureRow(n->kind);
    if (!row || !n->data || FilteredOut(*row, n->data, look)) continue;
    if (row->test(boxMin, boxMax, sheetToModel, modelToSheet, n->data, skipMask, tessellation, clip) == 0) {
      *primitiveIndex = position;
      return 0;
    }
  }
  // The statuses of the single tests are discarded; callers learn only that nothing was hit.
  return kStApertureNoPrimitive;
}

// ---- Pick dispatch ------------------------------------------------------------------------

DbStatus PickTestNotBuilt(int, const Point3d&, const Point3d&, const Matrix4d&, const Matrix4d&, const void*, int, int*,
                          int*, double*, int*, int*, const TessellationSettings&, const PickClip*) {
  // Gives a fixed status and leaves all outputs as they were.
  return kStPickTestNotBuilt;
}

PickTest PickTestForKind(uint32_t kind) {
  for (const PickRow* row = kPickTable; row->kind != 0; ++row) {
    if (row->kind == kind) return row->test;
  }
  return nullptr;
}

// The child is cleared first, so it is null when the kind has no child chain and the status of the
// slot look-up is returned.
DbStatus FindNamedChildEntity(uint32_t kind, const void* data, const char* name, Index** child) {
  *child = nullptr;
  Index** slot = nullptr;
  // The cast only meets the parameter type; the slot is read here and never written.
  const DbStatus status = GetChildChainSlot(static_cast<int32_t>(kind), const_cast<void*>(data), &slot);
  if (status != 0) return status;
  return FindEntityByName(*slot, name, child);
}

// With the continue flag set, the search takes up again at the subrecord in position; otherwise it
// starts at the first. The outputs position, color and style are written only on a hit.
DbStatus PickPrimitive(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                       const Matrix4d& modelToSheet, const char* childName, const Index* entity, int skipMask,
                       int* position, int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                       const TessellationSettings& tessellation, const PickClip* clip) {
  if (!entity) return kStPickNoTest;
  const SubrecordNode* node = entity->firstSubrecord;
  int i = 1;
  if (continueFlag != 0) {
    // Positions count from 1, so position 3 passes over two nodes. A position that matches no node
    // runs off the end, and the call then answers kStPickNoTest.
    while (node && i != *position) {
      node = node->next;
      ++i;
    }
  }
  const int entityColor = FirstWord(entity, kKindColor);
  const int entityStyle = FirstWord(entity, kKindStyle);
  // Kept in a local as well, because a nested call replaces the global with the child's measure
  // size.
  const MeasureSizeRecord* measure = MeasureSizeOf(entity);
  CurrentMeasureSize = measure;
  DbStatus status = kStPickNoTest;
  // Only the subrecord resumed at sees the continue flag; it is cleared on each step so that later
  // ones are tested from their beginning.
  for (; node; node = node->next, ++i, continueFlag = 0) {
    if (!node->data) continue;
    // Reset for each subrecord, so a failed test cannot pass its colour or style on to the next; 0
    // later selects the entity's own.
    int primColor = 0, primStyle = 0;
    Index* child = nullptr;
    // A child found by name takes the place of the subrecord's own test, even when nothing in the
    // child is hit. Without such a child the kind's test runs.
    if (SearchHiddenLine != 0 && FindNamedChildEntity(node->kind, node->data, childName, &child) == 0) {
      status =
          PickPrimitive(continueFlag, boxMin, boxMax, sheetToModel, modelToSheet, childName, child, skipMask,
                        &PickChildPosition, subIndex, hitKind, geometry, &primColor, &primStyle, tessellation, clip);
      // Restores this entity's size, or the texts that follow would be framed with the child's.
      CurrentMeasureSize = measure;
    } else if (const PickTest test = PickTestForKind(node->kind)) {
      status = test(continueFlag, boxMin, boxMax, sheetToModel, modelToSheet, node->data, skipMask, subIndex, hitKind,
                    geometry, &primColor, &primStyle, tessellation, clip);
    }
    // When no test ran for this node, status still holds an earlier result, which cannot be 0
    // because a hit returns at once.
    if (status == 0) {
      *position = i;
      *color = primColor > 0 ? primColor : entityColor;
      *style = primStyle > 0 ? primStyle : entityStyle;
      return 0;
    }
  }
  // This is the status of the last test or child search that ran, or kStPickNoTest when none did.
  return status;
}
