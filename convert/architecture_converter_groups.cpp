// Architecture group figures (kind 16386): one object of the 2D drawing
// given as outline records on one or more 2D layers, named by a free
// category text ("Wall", "Slab", "Opening", ...).
//
// Walls, slabs, ceilings and beams of three records or more become one
// cut solid when the boolean difference is at hand: the records on
// non-opening layers form the solid, those on opening layers the holes,
// and the triangles of the result are kept in the drawing's part store
// under "$<element>", placed by one brep primitive. Otherwise (or when the
// difference refuses) every layer group becomes one face entity; the faces
// of opening layers are counted per opening piece, so that the opening
// editor can cut them out of the wall or slab later. A group whose records
// give no face is logged, counted as undefined and drawn as 2D lines.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/arch_log.h"
#include "convert_arch_elec/brep_difference.h"
#include "convert_arch_elec/opening_editors.h"
#include "convert_arch_elec/outline_faces.h"
#include "convert_arch_elec/outline_tests.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "platform/color_palette.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kGroupFigureVariant = 89;
constexpr int32_t kOpeningBodyVariant = 90;
constexpr int32_t kMemberModeNo = 7;
// A point this close to the last point kept (or the last point this close
// to the first) repeats it.
constexpr double kRepeatedPointDistance = 0.1;

// What the category text names; the words are searched anywhere in it.
struct GroupCategory {
  bool slabLike = false;
  bool beam = false;
  bool wall = false;
  bool doorOrWindow = false;
};

GroupCategory ReadCategory(const std::string& text) {
  const auto has = [&text](const char* word) { return text.find(word) != std::string::npos; };
  GroupCategory c;
  c.slabLike = has(JpEn("スラブ", "Slab")) || has(JpEn("天井", "Ceiling"));
  c.beam = has(JpEn("梁", "Beam"));
  c.wall = has(JpEn("壁", "Wall"));
  c.doorOrWindow = has(JpEn("ドア", "Door")) || has(JpEn("窓", "Window"));
  return c;
}

// The records of one 2D layer, in record order.
struct LayerGroup {
  int32_t layer = 0;  // the drawing layer made for the 2D layer
  bool opening = false;
  std::vector<size_t> records;
};

// The record's points without repeats: a point within 0.1 of the last kept
// one is dropped, and the last point also when it lies within 0.1 of the
// first. Heights are given above the sheet's floor, as for every other
// figure: the kept points are raised by `level`.
FPointArray KeptPoints(const FPointArray& points, double level) {
  FPointArray kept;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      if ((points[i] - kept.back()).Length() <= kRepeatedPointDistance) continue;
      if (i + 1 == points.size() && (points[i] - kept.front()).Length() <= kRepeatedPointDistance) continue;
    }
    kept.push_back(points[i]);
  }
  for (FPoint& p : kept) p.z += level;
  return kept;
}

int32_t FaceCount(const Index* entity) { return CountSubrecords(entity, kKindSpolyline); }

// The result triangles in the drawing's part store under the name, each
// vertex one edge: its start, its end point in the three further values and
// its flag. The difference gives triangles only; a face of another edge
// count would not fit a stored triangle and is left out. False without a
// drawing or when memory runs out (nothing stored).
bool StoreFacets(Database* db, const std::string& name, const std::vector<BrepFace>& faces) {
  if (db == nullptr) return false;
  try {
    Database::PartRecords shape;
    shape.records.reserve(faces.size());
    for (const BrepFace& face : faces) {
      if (face.size() != 3) continue;
      Database::PartTriangle triangle;
      std::memset(&triangle, 0, sizeof triangle);
      for (int k = 0; k < 3; ++k) {
        Database::PartVertex& v = triangle.v[k];
        v.x = face[k].start[0];
        v.y = face[k].start[1];
        v.z = face[k].start[2];
        std::copy(std::begin(face[k].end), std::end(face[k].end), v.extra);
        v.flag = face[k].flag;
      }
      shape.records.push_back(triangle);
    }
    db->PartTexts()[name].records.swap(shape.records);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Point3d FirstPointOf(const ArchGroupRecord& record) {
  if (record.points.empty()) return Point3d{0.0, 0.0, 0.0};
  const FPoint& p = record.points.front();
  return Point3d{p.x, p.y, p.z};
}

void PaintChain(Index* chain, int32_t colour) {
  for (Index* e = chain; e != nullptr; e = e->next) SetPrimitiveStyleFields(e, 0, static_cast<uint32_t>(colour));
  if (colour <= 0) return;
  // Without its colour record (store out of memory) an entity keeps its style
  // colour.
  for (Index* e = chain; e != nullptr; e = e->next) (void)AddSubrecords(e, kKindColor, {&colour});
}

}  // namespace

int ArchitectureConverter::ConvertArchGroup(OTEntityProperty* figure) {
  if (figure == nullptr) return 1;
  const auto* attribute = dynamic_cast<const ArchGroupAttribute*>(figure->FindAttribute(kArchGroupAttributeKind, 0, 1));
  if (attribute == nullptr || attribute->records.empty()) return 1;
  const std::vector<ArchGroupRecord>& records = attribute->records;
  const uint64_t element = figure->elementNumber;

  m_figures.RecordFigureSheet(element);

  const GroupCategory category = ReadCategory(attribute->category);
  std::map<uint32_t, LayerGroup> byLayer;  // ascending 2D layer number
  for (size_t i = 0; i < records.size(); ++i) byLayer[records[i].layer].records.push_back(i);
  std::vector<LayerGroup> groups;
  for (auto& [layer2d, group] : byLayer) {
    group.layer = m_figures.MapLayerNumber(static_cast<int>(layer2d));
    group.opening = m_figures.GetLayerName(group.layer).find(JpEn("開口部", "Opening")) != std::string::npos;
    groups.push_back(std::move(group));
  }

  const int32_t baseColour = category.doorOrWindow ? m_archFittingColor : m_archMemberColor;
  const std::string text = records.size() == 1 ? std::string(JpEn("３次元折線", "3D Polyline")) : attribute->category;
  Point3d textAt = FirstPointOf(records[groups.front().records.front()]);
  textAt.z += m_sheetLevel;
  Index* chain = nullptr;
  std::vector<int> pieceCounts;

  // The cut solid.
  bool cut = false;
  if ((category.wall || category.slabLike || category.beam) && records.size() >= 3 && m_hasBrepDifference) {
    std::vector<Point3d> solidPoints;
    std::vector<Point3d> holePoints;
    std::vector<std::vector<int>> solidFaces;
    std::vector<std::vector<int>> holeFaces;
    for (const LayerGroup& group : groups) {
      std::vector<Point3d>& points = group.opening ? holePoints : solidPoints;
      std::vector<std::vector<int>>& faces = group.opening ? holeFaces : solidFaces;
      for (const size_t index : group.records) {
        std::vector<int> face;
        for (const FPoint& p : KeptPoints(records[index].points, m_sheetLevel)) {
          points.push_back(Point3d{p.x, p.y, p.z});
          face.push_back(static_cast<int>(points.size()));
        }
        faces.push_back(std::move(face));
      }
    }
    std::vector<std::vector<std::vector<int>>> holeSets;
    if (!holeFaces.empty()) holeSets.push_back(std::move(holeFaces));
    std::vector<BrepFace> result;
    cut = clbBrepDifference(solidPoints, solidFaces, holePoints, holeSets, &result, element);
    if (cut) {
      // Layer and colour of the first non-opening group; all openings: the
      // first group's first record on the last group's layer.
      const auto solidGroup =
          std::find_if(groups.begin(), groups.end(), [](const LayerGroup& g) { return !g.opening; });
      const ArchGroupRecord& styleRecord =
          records[(solidGroup != groups.end() ? *solidGroup : groups.front()).records.front()];
      const int32_t layer = solidGroup != groups.end() ? solidGroup->layer : groups.back().layer;
      int32_t colour = baseColour;
      if (styleRecord.hasFill != 0) colour = ColorPalette::FindNearOfRenderPaintMode(styleRecord.fillColor, 1, 256);

      Index* solid = nullptr;
      if (CreateEntityWithVariant(kClassSurface, kGroupFigureVariant, kMemberModeNo, layer, &solid) != kDbOk) return 0;
      const std::string name = "$" + std::to_string(element);
      // A brep naming a shape that was never stored would draw nothing: the
      // figure is refused as when the store refuses the solid.
      if (!StoreFacets(m_db, name, result)) {
        FreeEntityChain(solid);
        return 0;
      }
      Brep brep{};
      for (int k = 0; k < 4; ++k) brep.matSet[k][k] = 1.0;  // placed where it was drawn
      std::memcpy(brep.code, name.c_str(), std::min(name.size(), kBrepCodeSize - 1));
      if (AddSubrecords(solid, kKindBrep, {&brep}) != kDbOk) {
        FreeEntityChain(solid);
        return 0;
      }
      // Without its colour record (store out of memory) the solid keeps its
      // style colour.
      if (colour > 0) (void)AddSubrecords(solid, kKindColor, {&colour});
      LinkEntityChain(&chain, solid);
      // A text that cannot be made (store out of memory) leaves the chain as it
      // was: the solid goes without it.
      (void)AddSourceTextEntity(textAt, text, layer, &chain, true);
    }
  }

  // Faces, one entity per layer group.
  if (!cut) {
    const int64_t recordCount = static_cast<int64_t>(records.size());
    for (const LayerGroup& group : groups) {
      const ArchGroupRecord& first = records[group.records.front()];
      int32_t colour = baseColour;
      if (first.hasFill != 0) colour = ColorPalette::FindNearOfRenderPaintMode(first.fillColor, 1, 256);
      const bool opening = (category.wall || category.slabLike) && group.opening;

      Index* entity = nullptr;
      if (CreateEntityWithVariant(kClassSurface, opening ? kOpeningBodyVariant : kGroupFigureVariant, kMemberModeNo,
                                  group.layer, &entity) != kDbOk) {
        FreeEntityChain(chain);  // the groups made so far go with the figure
        return 0;
      }
      Index* groupChain = entity;

      // Opening pieces: the faces the entity gains from one piece break to
      // the next make one count; a piece without faces makes none.
      int64_t currentBreak = std::numeric_limits<int64_t>::max();
      int32_t counted = 0;
      bool faced = false;
      for (size_t n = 0; n < group.records.size(); ++n) {
        const size_t index = group.records[n];
        if (opening && (n == 0 || static_cast<int64_t>(index) >= currentBreak)) {
          const int32_t now = FaceCount(entity);
          if (n != 0 && now != counted) pieceCounts.push_back(now - counted);
          counted = now;
          const std::vector<int>& breaks = attribute->pieceBreaks;
          const auto found = std::find(breaks.begin(), breaks.end(), static_cast<int64_t>(index));
          if (found != breaks.end()) currentBreak = found + 1 != breaks.end() ? *(found + 1) : recordCount;
        }
        FPointArray outline = KeptPoints(records[index].points, m_sheetLevel);
        if (outline.size() >= 3 && BuildPlanarOutlineFaces(&outline, entity) != 0) faced = true;
      }
      if (opening && FaceCount(entity) != counted) pieceCounts.push_back(FaceCount(entity) - counted);

      if (!faced) {
        m_logList.push_back(FormatArchGroupLogLine(element, &attribute->category));
        ++m_archUndefined;
        // The whole figure as lines on this group's layer, in the style of
        // its first record, ahead of the group's (faceless) entity.
        const ArchGroupRecord& style = records.front();
        const int lineColour = m_figures.GetColorIndex(style.lineColor, true, false);
        const int pattern = m_figures.GetLineTypeNumber(style.lineFont);
        const int pen = m_figures.GetPenIndex(style.lineWidth * m_sheetPenFactor);
        for (const ArchGroupRecord& record : records) {
          const FPointArray& ring = record.points;
          for (size_t i = 0; i < ring.size(); ++i) {
            const FPoint& a = ring[i];
            const FPoint& b = ring[(i + 1) % ring.size()];
            if (!PointsDiffer2D(Point3d{a.x, a.y, 0.0}, Point3d{b.x, b.y, 0.0})) continue;  // no line of no length
            PLine line{};
            line.s[0] = a.x;
            line.s[1] = a.y;
            line.s[2] = m_sheetLevel;
            line.e[0] = b.x;
            line.e[1] = b.y;
            line.e[2] = m_sheetLevel;
            Index* drawn = CreateEntityWithStyle(kClassLine, group.layer, lineColour, pattern, pen);
            if (drawn == nullptr) continue;
            if (AddSubrecords(drawn, kKindPline, {&line}) != kDbOk) {
              FreeEntityChain(drawn);
              continue;
            }
            LinkEntityChain(&groupChain, drawn);
          }
        }
      } else {
        PaintChain(groupChain, colour);
      }
      LinkEntityChain(&chain, groupChain);
    }
    // A text that cannot be made (store out of memory) leaves the chain as it
    // was: the faces go without it.
    (void)AddSourceTextEntity(textAt, text, groups.front().layer, &chain, true);
  }

  if (chain == nullptr) return 1;
  if (!NumberFigureChain(chain)) return 1;
  if (category.slabLike && !pieceCounts.empty()) m_openSlab->AddSlab(element, 0.0, chain, &pieceCounts);
  if (category.wall && !pieceCounts.empty()) m_openWall->AddWall(element, 0.0, chain, &pieceCounts);
  if (m_db != nullptr) m_db->AddEntityLink(element, EntityIdOf(*chain));
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  return 1;
}
