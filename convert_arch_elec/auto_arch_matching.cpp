/*
 * Finds, for the output records of the source layers, the converted element each was drawn from,
 * and files a copy of the record on a layer of the new block. Each matching pass collects the
 * record ids, copies the records one by one, compares their geometry with the given chains and
 * frees the copies that match nothing. The others gather in a private chain that goes into the
 * store in one step at the end, so a pass never meets its own results. Source records are only
 * read. Tolerances differ by role: some values must agree exactly, others within a small distance.
 */
#include "convert_arch_elec/auto_arch_matching.h"

#include <cmath>
#include <vector>

#include "convert_arch_elec/auto_arch_records.h"
#include "geometry/kernel.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using autoarch::IdOf;
using autoarch::LayerOf;

// The layer offsets of the element roles compared by their lines.
constexpr int kOffsetColumns = 4;
// Offsets count from the block's first layer, so an element's role is read from its layer number
// minus firstLayer.
constexpr int kOffsetPlainWall = 9;
constexpr int kOffsetBeamFirst = 19;
constexpr int kOffsetBeamLast = 22;
constexpr int kOffsetFootings = 29;
// Matched records whose element layer is not known go here.
constexpr int kOffsetSections = 39;

// Beams are drawn this far below their element line.
constexpr double kBeamDrawDrop = 5.0;
// Column and footing output lines lie on the element's line within this.
constexpr double kOnSegmentTolerance = 0.00001;
// The section width of an `sline2` end compares within this.
constexpr double kSectionWidthTolerance = 0.00001;
// Absorbs the rounding of a difference, so that exactly the tolerance apart
// (for instance 7.001 against 7.0) still counts as agreeing.
constexpr double kRoundingSlack = 1e-9;

// Inclusive on purpose: values exactly the tolerance apart agree, and the slack keeps rounding
// from spoiling that.
bool Agree(double a, double b) { return std::fabs(a - b) <= kLengthTolerance + kRoundingSlack; }

bool AgreeAll(const double* a, const double* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (!Agree(a[i], b[i])) return false;
  }
  return true;
}

// Output records (class 64, mode 1) of a mode number on a layer, in store
// order; ids first, so that storing never disturbs the walk.
std::vector<EntityId> OutputRecords(int32_t modeno, int32_t layer) {
  std::vector<EntityId> ids;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntityMasked(kSearchFirst, 0, 1, modeno, 64, layer, &id, &cursor);
       st == 0 && cursor != nullptr; st = FindEntityMasked(kSearchNext, 0, 1, modeno, 64, layer, &id, &cursor)) {
    ids.push_back(IdOf(cursor));
  }
  return ids;
}

// Subrecord numbers start at 1. A record that cannot be read is left out, so the result may be
// shorter than the count and positions in it are not subrecord numbers.
template <typename T>
std::vector<T> AllOf(Index* entity, int32_t kind) {
  std::vector<T> out;
  const int32_t count = CountSubrecords(entity, kind);
  for (int32_t n = 1; n <= count; ++n) {
    T record{};
    if (GetSubrecord(entity, kind, n, &record) == 0) out.push_back(record);
  }
  return out;
}

// Start is compared with start and end with end, so the same line drawn the other way round does
// not agree.
bool LinesAgree(const PLine& a, const PLine& b) { return AgreeAll(a.s, b.s, 3) && AgreeAll(a.e, b.e, 3); }

// The centre may differ by the length tolerance, but the radii must be identical.
bool CentreAndRadius(const double* centreA, double radiusA, const double* centreB, double radiusB) {
  return AgreeAll(centreA, centreB, 3) && radiusA == radiusB;
}

// Moves the copy to the layer and files it for the common store at the end.
void Take(Index* record, int32_t layer, Index** moved) {
  DeleteSubrecordsOfKind(record, kKindColor);
  SetEntityLayer(record, layer);
  LinkEntityChain(moved, record);
}

// Takes over the whole chain: if the store refuses it, every copy is freed here. The answer 0
// therefore stands for both nothing matched and nothing stored.
int StoreMoved(Index* moved) {
  if (moved == nullptr) return 0;
  if (AddEntityChain(moved) != 0) {
    FreeEntityChain(moved);
    return 0;
  }
  return 1;
}

// The layer of a matched element: its own, or the sections' layer of the
// block when it cannot be read.
int32_t TargetLayer(const Index* element, int32_t firstLayer) {
  int32_t layer = 0;
  if (element == nullptr || GetEntityLayer(element, &layer) != 0) return firstLayer + kOffsetSections;
  return layer & 0xFFFF;
}

// Tests a single point, so a drawn line counts as lying on the element when both its ends do. It
// may be shorter than the element or run the other way.
bool OnSegment(const PLine& element, const double* point) {
  Point3d nearest{};
  double distance = 0.0;
  ClosestPointOnSegment3D(Point3d{element.s[0], element.s[1], element.s[2]},
                          Point3d{element.e[0], element.e[1], element.e[2]}, Point3d{point[0], point[1], point[2]},
                          &nearest, &distance);
  return distance < kOnSegmentTolerance;
}

// Plan position and height are compared exactly: an element point at height 3000 matches only a
// drawn point at 2995.
bool BeamPointDrawn(const double* drawn, const double* element) {
  return drawn[0] == element[0] && drawn[1] == element[1] && drawn[2] == element[2] - kBeamDrawDrop;
}

// An output line against an element line, by the element's role.
bool LineMatchesElement(const PLine& drawn, const PLine& element, int offset) {
  // The role picks the test: columns and footings need only lie on the element's line, a plain
  // wall must coincide with it, and beams must sit at their fixed drop below. Other roles never
  // match by line.
  if (offset == kOffsetColumns || offset == kOffsetFootings) {
    return OnSegment(element, drawn.s) && OnSegment(element, drawn.e);
  }
  if (offset == kOffsetPlainWall) return LinesAgree(drawn, element);
  if (offset >= kOffsetBeamFirst && offset <= kOffsetBeamLast) {
    return BeamPointDrawn(drawn.s, element.s) && BeamPointDrawn(drawn.e, element.e);
  }
  return false;
}

// Tries the record's lines in turn against the whole chain and returns the first element that
// fits. One fitting line is enough for the whole record, and chain order settles which of several
// fitting elements wins.
Index* MatchLineRecord(Index* record, int32_t firstLayer, Index* elementChain) {
  for (const PLine& drawn : AllOf<PLine>(record, kKindPline)) {
    for (Index* element = elementChain; element != nullptr; element = element->next) {
      int32_t mode = 0;
      int32_t modeno = 0;
      PLine line{};
      // Elements of another mode number, or without a readable first line, are passed over before
      // any geometry is compared.
      if (GetEntityMode(element, &mode, &modeno) != 0 || modeno != 6) continue;
      if (GetSubrecord(element, kKindPline, 1, &line) != 0) continue;
      if (LineMatchesElement(drawn, line, LayerOf(element) - firstLayer)) return element;
    }
  }
  return nullptr;
}

// An element is compared through one shape only, the first it has of arc, circle and disc; if its
// arc does not fit, its circle is not tried. Only centre and radius count, so an arc matches
// whatever its angles are.
Index* MatchArcRecord(const PArc& drawn, Index* elementChain) {
  for (Index* element = elementChain; element != nullptr; element = element->next) {
    PArc arc{};
    PCircle circle{};
    SCircle disc{};
    if (GetSubrecord(element, kKindParc, 1, &arc) == 0) {
      if (CentreAndRadius(drawn.o, drawn.r[0], arc.o, arc.r[0])) return element;
    } else if (GetSubrecord(element, kKindPcircle, 1, &circle) == 0) {
      if (CentreAndRadius(drawn.o, drawn.r[0], circle.o, circle.r[0])) return element;
    } else if (GetSubrecord(element, kKindScircle, 1, &disc) == 0) {
      if (CentreAndRadius(drawn.o, drawn.r[0], disc.o, disc.r[0])) return element;
    }
  }
  return nullptr;
}

// Both ends must agree in width, origin and the x and z directions. Width has its own, separate
// tolerance.
bool SectionEndsAgree(const SLine2& a, const SLine2& b) {
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(a.s[i].w - b.s[i].w) > kSectionWidthTolerance) return false;
    if (!AgreeAll(a.s[i].o, b.s[i].o, 3) || !AgreeAll(a.s[i].x, b.s[i].x, 3) || !AgreeAll(a.s[i].z, b.s[i].z, 3)) {
      return false;
    }
  }
  return true;
}

// Any section of the record may match, but each reference figure offers only its first one. The
// figure returned also supplies the layer the record moves to.
Index* MatchSectionRecord(Index* record, Index* referenceChain) {
  for (const SLine2& drawn : AllOf<SLine2>(record, kKindSline2)) {
    for (Index* figure = referenceChain; figure != nullptr; figure = figure->next) {
      SLine2 section{};
      if (GetSubrecord(figure, kKindSline2, 1, &section) == 0 && SectionEndsAgree(drawn, section)) return figure;
    }
  }
  return nullptr;
}

// A drawn full circle was kept as an arc from 0 to 360 degrees; it becomes
// the circle it is.
void FullArcToCircle(Index* record) {
  // A record with several arcs is left as it is; only a lone arc is turned into a circle.
  if (CountSubrecords(record, kKindParc) != 1) return;
  PArc arc{};
  // The angles are compared exactly, so an arc ending at 359.999 stays an arc.
  if (GetSubrecord(record, kKindParc, 1, &arc) != 0 || arc.s != 0.0 || arc.e != 360.0) return;
  PCircle circle{};
  for (int c = 0; c < 3; ++c) {
    circle.o[c] = arc.o[c];
    circle.x[c] = arc.x[c];
    circle.y[c] = arc.y[c];
  }
  circle.r[0] = arc.r[0];
  circle.r[1] = arc.r[1];
  circle.a = arc.a;
  // The arc goes only after the circle has been added, so a failed append leaves the record with
  // its shape.
  if (AddSubrecords(record, kKindPcircle, {&circle}) == 0) DeleteSubrecordsOfKind(record, kKindParc);
}

// Origins and directions agree within the length tolerance, but both r values of each end must be
// equal exactly.
bool RectangleEndsAgree(const SRectangle2& a, const SRectangle2& b) {
  for (int i = 0; i < 2; ++i) {
    const SRectangle& p = a.s[i];
    const SRectangle& q = b.s[i];
    if (!AgreeAll(p.o, q.o, 3) || !AgreeAll(p.x, q.x, 3) || !AgreeAll(p.z, q.z, 3)) return false;
    if (p.r[0] != q.r[0] || p.r[1] != q.r[1]) return false;
  }
  return true;
}

// One agreeing pair is enough, among all rectangles of the record and all those of every element.
bool SectionRecordMatches(Index* record, Index* elementChain) {
  for (const SRectangle2& drawn : AllOf<SRectangle2>(record, kKindSrectangle2)) {
    for (Index* element = elementChain; element != nullptr; element = element->next) {
      for (const SRectangle2& section : AllOf<SRectangle2>(element, kKindSrectangle2)) {
        if (RectangleEndsAgree(drawn, section)) return true;
      }
    }
  }
  return false;
}

}  // namespace

// Drawn lines are compared with the second line of each grid line, the one GetArchLineLevels takes
// as the top of the storey. Arcs are tried only if no line matched. A match goes to the block's
// first layer and, unlike in the other two passes, loses its style as well.
int MatchGridOutputLines(int32_t sourceLayer, int32_t firstLayer, Index* gridChain) {
  Index* moved = nullptr;
  for (const EntityId id : OutputRecords(7, sourceLayer)) {
    Index* record = nullptr;
    if (CopyEntityByNumber(id, &record) != 0 || record == nullptr) continue;
    bool matched = false;
    for (const PLine& drawn : AllOf<PLine>(record, kKindPline)) {
      // The test of matched in the loop condition stops the chain walk at the first fit; the break
      // below then leaves the outer loop.
      for (Index* line = gridChain; line != nullptr && !matched; line = line->next) {
        PLine upper{};
        matched = GetSubrecord(line, kKindPline, 2, &upper) == 0 && LinesAgree(drawn, upper);
      }
      if (matched) break;
    }
    if (!matched) {
      for (const PArc& drawn : AllOf<PArc>(record, kKindParc)) {
        for (Index* line = gridChain; line != nullptr && !matched; line = line->next) {
          PArc upper{};
          matched = GetSubrecord(line, kKindParc, 2, &upper) == 0 &&
                    CentreAndRadius(drawn.o, drawn.r[0], upper.o, upper.r[0]);
        }
        if (matched) break;
      }
    }
    if (!matched) {
      FreeEntityChain(record);
      continue;
    }
    DeleteSubrecordsOfKind(record, kKindStyle);
    Take(record, firstLayer, &moved);
  }
  return StoreMoved(moved);
}

int MatchOutputFigures(int32_t sourceLayer, int32_t extraLayers, int32_t firstLayer, Index* referenceChain,
                       Index* elementChain) {
  Index* moved = nullptr;
  // The extra layers come on top of the source layer and the range is inclusive: source layer 25
  // with 2 extra layers reads 25, 26 and 27.
  for (int32_t layer = sourceLayer; layer <= sourceLayer + extraLayers; ++layer) {
    for (const EntityId id : OutputRecords(6, layer)) {
      Index* record = nullptr;
      if (CopyEntityByNumber(id, &record) != 0 || record == nullptr) continue;
      Index* element = nullptr;
      // The record's own content picks the comparison, lines before a single arc before sections.
      // A record with lines is never tried by its arc, even if none of the lines fits.
      if (CountSubrecords(record, kKindPline) > 0) {
        element = MatchLineRecord(record, firstLayer, elementChain);
      } else if (CountSubrecords(record, kKindParc) == 1) {
        PArc drawn{};
        if (GetSubrecord(record, kKindParc, 1, &drawn) == 0) element = MatchArcRecord(drawn, elementChain);
      } else if (CountSubrecords(record, kKindSline2) > 0) {
        element = MatchSectionRecord(record, referenceChain);
      }
      if (element == nullptr) {
        FreeEntityChain(record);
        continue;
      }
      // Has to follow the matching, which recognises a drawn circle by its arc; converted earlier,
      // the record would no longer be found.
      FullArcToCircle(record);
      Take(record, TargetLayer(element, firstLayer), &moved);
    }
  }
  return StoreMoved(moved);
}

// Here it matters only whether some element fits, not which one, because every match goes to the
// same sections layer of the block.
bool MatchSectionOutputFigures(int32_t sourceLayer, int32_t extraLayers, int32_t firstLayer, Index* elementChain) {
  Index* moved = nullptr;
  for (int32_t layer = sourceLayer; layer <= sourceLayer + extraLayers; ++layer) {
    for (const EntityId id : OutputRecords(7, layer)) {
      Index* record = nullptr;
      if (CopyEntityByNumber(id, &record) != 0 || record == nullptr) continue;
      if (!SectionRecordMatches(record, elementChain)) {
        FreeEntityChain(record);
        continue;
      }
      Take(record, firstLayer + kOffsetSections, &moved);
    }
  }
  return StoreMoved(moved) != 0;
}
