// Architecture figures (category 4): single members built by the member
// builders of convert_arch_elec/, group figures by architecture_converter_groups.cpp, and the
// end of the architecture work of a conversion (openings, reports).
//
// A single member always keeps its 2D entities: built, they are hidden
// behind the member (mode number 6); not built, they are what the drawing
// shows, with the figure's source text. Each member that could not be
// built adds one conversion-log line and one count; the counts are
// reported once, after the figure loop.
#include "convert/architecture_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/arc_members.h"
#include "convert_arch_elec/arch_log.h"
#include "convert_arch_elec/brep_difference.h"
#include "convert_arch_elec/haunched_beams.h"
#include "convert_arch_elec/member_builders.h"
#include "convert_arch_elec/member_frames.h"
#include "convert_arch_elec/opening_editors.h"
#include "convert_arch_elec/outline_tests.h"
#include "convert_arch_elec/point_markers.h"
#include "convert_arch_elec/slab_members.h"
#include "document/database.h"
#include "document/shading.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// How the drawing's arcs and curved holes are divided (the defaults without
// a drawing).
TessellationSettings DrawingDivision(const Database* db) {
  return db != nullptr ? db->Shading().settings.drawingDivision : TessellationSettings{};
}

// Member types by the figure's class code.
enum ArchMemberCode : uint32_t {
  kRectangularColumn = 8192,
  kFreeShapeColumn = 8193,
  kFoundation = 8194,
  kRoundColumn = 8195,
  kHSteelColumn = 8196,
  kTrapezoidalWall = 8197,
  kArcWall = 8198,
  kTrapezoidalBeam = 8199,
  kHSteelBeam = 8200,
  kArcBeam = 8201,
  kSlab = 8202,
  kCeiling = 8203,
  kDoor = 8204,
  kWindow = 8205,
  kHSteelFoundation = 8206,
  kRoof = 8207,
};

// Builder results.
constexpr int kMemberBuilt = 1;
constexpr int kMemberNotBuilt = 0;
constexpr int kMemberUnknown = -1;

// Door and window bodies: the fitting margin and how far the body reaches
// beyond both wall faces.
constexpr double kFittingMargin = 40.0;
constexpr double kOpeningExtension = 1.0;

// Mode number of the 2D entities of a built member (hidden behind it).
constexpr int32_t kBuiltMember2DModeNo = 6;

bool IsPlateCode(uint32_t code) { return code == kSlab || code == kCeiling || code == kRoof; }
bool IsOpeningCode(uint32_t code) { return code == kDoor || code == kWindow; }

const char* ArchitectureKindName() { return JpEn("建築", "Architecture"); }
const char* OpeningLayerName() { return JpEn("開口部", "Opening"); }
const char* FixtureLayerName() { return JpEn("建具", "Fixture"); }

ArchMemberLogValues LogValuesOf(uint32_t classCode, const ArchMemberAttribute& a) {
  ArchMemberLogValues v;
  v.classCode = classCode;
  std::copy(std::begin(a.boxSizes), std::end(a.boxSizes), v.boxSizes);
  v.roundSize = a.roundSize;
  std::copy(std::begin(a.sectionSizes), std::end(a.sectionSizes), v.sectionSizes);
  v.trapezoidWidth = a.trapezoidWidth;
  v.haunchDepth = a.haunchValues[6];
  v.haunchKind = a.haunchKind;
  std::copy(std::begin(a.beamValues), std::end(a.beamValues), v.beamValues);
  std::copy(std::begin(a.arcValues), std::end(a.arcValues), v.arcValues);
  v.slabThickness = a.slabThickness;
  std::copy(std::begin(a.openingSizes), std::end(a.openingSizes), v.openingSizes);
  return v;
}

// The lowest layer among the chain's entities (0 for an empty chain).
int32_t LowestLayer(const Index* chain) {
  int32_t lowest = 0;
  for (const Index* e = chain; e != nullptr; e = e->next) {
    int32_t layer = 0;
    if (GetEntityLayer(e, &layer) != kDbOk) continue;
    if (lowest == 0 || layer < lowest) lowest = layer;
  }
  return lowest;
}

// Takes the built member back from its frame into drawing coordinates.
void TakeBack(Index* memberChain, const Matrix4d& backward) {
  // Transforming an entity never fails.
  if (memberChain != nullptr) (void)TransformEntityChain(memberChain, backward);
}

// The trapezoidal beam by its haunch kind (on the beam-frame outline).
int BuildTrapezoidalBeamByHaunch(const ArchMemberAttribute& a, const FPointArray& local, int32_t layer, Index** chain) {
  if (a.outline.size() < 3) return kMemberUnknown;
  const double* h = a.haunchValues;  // L1, L2, S1, S2, S3, S4, D
  const double lengths[2] = {h[0], h[1]};
  switch (a.haunchKind) {
    case 0:
      return BuildTrapezoidalBeam(local, layer, chain);
    case 1:
    case 2:
    case 5:
    case 6: {
      const double sizes[4] = {h[2], h[4], h[3], h[5]};  // S1, S3, S2, S4
      return BuildHorizontalHaunchBeam(a.haunchKind, local, layer, lengths, sizes, chain);
    }
    case 3:
    case 4:
    case 7:
    case 8: {
      const double depths[2] = {h[2], h[3]};  // S1, S2
      return BuildVerticalHaunchBeam(a.haunchKind, h[6], lengths, depths, local, layer, chain);
    }
    default:
      return kMemberUnknown;
  }
}

}  // namespace

DrawingViewRotation ArchitectureConverter::GetDrawingViewRotation() const {
  return DrawingViewRotation{m_zumen.viewRotationKind, m_zumen.viewRotationAngle};
}

int ArchitectureConverter::ConvertArchitecture(OTEntityProperty* figure) {
  if (figure == nullptr) return 1;
  switch (figure->GetKind()) {
    case kArchMemberAttributeKind:
      return ConvertArchFigure(figure);
    case kArchGroupAttributeKind:
      return ConvertArchGroup(figure);
    default:
      return m_figures.ConvertAs2DFigure(figure);
  }
}

int ArchitectureConverter::ConvertArchFigure(OTEntityProperty* figure) {
  const auto* attribute =
      dynamic_cast<const ArchMemberAttribute*>(figure->FindAttribute(kArchMemberAttributeKind, 0, 1));
  if (attribute == nullptr) return 1;
  Index* chain2D = m_figures.ConvertFigureTree(figure, 0, 0);
  if (chain2D == nullptr) return 1;

  const uint64_t element = figure->elementNumber;
  const uint32_t code = figure->classCode;

  m_figures.RecordFigureSheet(element);

  // The 2D appearance carries over to the member.
  const int32_t lineColour = GetChainLineColor(chain2D);
  int32_t fillColour = 0;
  const bool hasFill = GetArchFaceColor(chain2D, &fillColour);
  int32_t layer = 0;
  // The chain is there: nothing that can fail.
  (void)GetEntityLayer(chain2D, &layer);

  const FPointArray& outline = attribute->outline;
  const DrawingViewRotation view = GetDrawingViewRotation();
  Index* members = nullptr;
  int result = kMemberUnknown;
  FPointArray local;
  Matrix4d forward = UnitMatrix;
  Matrix4d backward = UnitMatrix;

  switch (code) {
    case kTrapezoidalBeam:
    case kHSteelBeam:
      BuildBeamFrame(view, outline, &local, &forward, &backward);
      result = code == kHSteelBeam
                   ? BuildHSteelBeam(attribute->sectionSizes, m_archCoreLineStyle, local, layer, &members)
                   : BuildTrapezoidalBeamByHaunch(*attribute, local, layer, &members);
      if (result == kMemberBuilt) TakeBack(members, backward);
      break;
    case kArcBeam:
      result = BuildArcBeamSolid(view, outline, layer, &members);
      break;
    case kSlab:
    case kCeiling:
    case kRoof: {
      FPointArray turned = outline;
      const bool wasTurned = ::ApplyViewRotation(view, &turned, &forward, &backward);
      if (IsRectangularVerticalFace(turned, attribute->arcMask)) {
        result = BuildFixturePanel(turned, layer, &members, false);
      } else {
        result = BuildSlab(turned, attribute->arcMask, m_sheetPenFactor, layer, &members, attribute->levelFlag != 0,
                           DrawingDivision(m_db));
      }
      if (wasTurned) TakeBack(members, backward);
      break;
    }
    case kHSteelColumn:
      result = BuildHSteelColumn(attribute->sectionSizes, m_archCoreLineStyle, outline, layer, &members);
      break;
    default:
      BuildMemberFrame(outline, &local, &forward, &backward);
      switch (code) {
        case kRectangularColumn:
        case kFreeShapeColumn:
        case kFoundation:
          result = BuildBoxColumn(local, layer, &members);
          break;
        case kRoundColumn:
          result = BuildRoundColumn(local, layer, &members);
          break;
        case kHSteelFoundation:
          result = BuildHSteelColumn(attribute->sectionSizes, m_archCoreLineStyle, local, layer, &members);
          break;
        case kTrapezoidalWall:
          result = BuildTrapezoidalWall(local, layer, &members);
          break;
        case kArcWall:
          result = BuildArcWallSolid(local, layer, &members);
          break;
        case kDoor:
        case kWindow: {
          // A door or window goes to its own opening layer, else to the
          // fixture layer, else to the lowest layer it is drawn on.
          const int opening = m_figures.FindLayerNumber(ArchitectureKindName(), OpeningLayerName(), layer);
          const int fixture = m_figures.FindLayerNumber(ArchitectureKindName(), FixtureLayerName(), 0);
          if (!(layer == opening && opening >= 1)) layer = fixture >= 1 ? fixture : LowestLayer(chain2D);
          result = outline.size() < 7 ? kMemberNotBuilt
                                      : BuildDoorWindow(attribute->fittingKind, kFittingMargin, kOpeningExtension,
                                                        local, layer, &members, attribute->fittingFlags);
          break;
        }
        default:
          result = kMemberUnknown;
          break;
      }
      if (result == kMemberBuilt) TakeBack(members, backward);
      break;
  }

  if (result != kMemberBuilt) {
    const ArchMemberLogValues values = LogValuesOf(code, *attribute);
    m_logList.push_back(FormatArchMemberLogLine(element, &values));
    if (result == kMemberUnknown) {
      ++m_archUndefined;
    } else {
      ++m_archUnconvertible;
    }
  } else {
    int32_t colour = 0;
    if (hasFill) {
      for (Index* e = members; e != nullptr; e = e->next)
        SetPrimitiveStyleFields(e, 1, static_cast<uint32_t>(fillColour));
      colour = lineColour;
    } else {
      colour = IsOpeningCode(code) ? m_archFittingColor : m_archMemberColor;
      for (Index* e = members; e != nullptr; e = e->next) SetPrimitiveStyleFields(e, 0, static_cast<uint32_t>(colour));
    }
    if (colour > 0) {
      // Without its colour record (store out of memory) the member keeps its
      // style colour.
      for (Index* e = members; e != nullptr; e = e->next) (void)AddSubrecords(e, kKindColor, {&colour});
    }
    // A mode the store allows, on entities that are there: nothing that can
    // fail.
    for (Index* e = chain2D; e != nullptr; e = e->next) (void)SetEntityMode(e, 1, kBuiltMember2DModeNo);
  }

  // From the head: source text, the 2D entities, the member.
  LinkEntityChain(&members, chain2D);
  const FPointArray& reference = attribute->referencePoints;
  // The 2D application writes at least three reference points; with fewer
  // the text goes to the first outline point and the plan angle is 0.
  const FPoint textAt = !reference.empty() ? reference[0] : !outline.empty() ? outline[0] : FPoint();
  // A text that cannot be made (store out of memory) leaves the chain as it
  // was: the member goes without it.
  (void)AddSourceTextEntity(Point3d{textAt.x, textAt.y, textAt.z}, attribute->text, layer, &members, false);
  const double angle = reference.size() >= 3 ? (reference[2] - reference[0]).GetAngleXY() : 0.0;

  if (IsDebugMode()) CreatePointMarkerEntities(outline, layer, &members);
  // Heights are given above the sheet's floor, as for every other figure.
  RaiseChain(members, m_sheetLevel);

  if (!NumberFigureChain(members)) return 1;

  // The editors take walls, slabs and openings whether they were built or
  // not: a failed wall keeps its place for the openings that meet it.
  if (code == kTrapezoidalWall || code == kArcWall) {
    m_openWall->AddWall(element, angle, members, nullptr);
  } else if (IsOpeningCode(code)) {
    m_openWall->AddOpening(element, members);
  } else if (IsPlateCode(code)) {
    if (m_figures.FindLayerNumber(ArchitectureKindName(), OpeningLayerName(), layer) >= 1) {
      m_openSlab->AddOpening(element, members);
    } else {
      m_openSlab->AddSlab(element, angle, members, nullptr);
    }
  }

  if (m_db != nullptr) m_db->AddEntityLink(element, EntityIdOf(*members));
  m_figures.SetChainSheetNumber(members);
  LinkEntityChain(&m_resultChain, members);
  return 1;
}

void ArchitectureConverter::FinishArchitecture() {
  m_openWall->UpdateOpenings(&m_resultChain, DrawingDivision(m_db));
  m_openSlab->UpdateOpenings(&m_resultChain, DrawingDivision(m_db));

  // The count goes between the two halves of each sentence.
  const char* shownIn2D = JpEn("２Ｄ図形として読み込みます。", "The figures will be shown in 2D.");
  if (m_archUndefined != 0) {
    const std::string text = std::string(JpEn("建築図中に未知の部材が", "There are ")) +
                             std::to_string(m_archUndefined) +
                             JpEn("個ありました。", " undefined figures inside architectural figure.") + shownIn2D;
    FailMsg(text.c_str(), 20, 0);
  }
  if (m_archUnconvertible != 0) {
    const std::string text =
        std::string(JpEn("建築図中に３Ｄ図形に変換できない部材が", "There are ")) +
        std::to_string(m_archUnconvertible) +
        JpEn("個ありました。", " figures which could not be converted to 3D inside architectural figure.") + shownIn2D;
    FailMsg(text.c_str(), 20, 0);
  }
  UnloadSolidLibrary();
}

void ArchitectureConverter::LoadArchSettings() {
  int memberColour = 169;
  GetIniInt("CGFillColorKUTAI", memberColour);
  int fittingColour = 170;
  GetIniInt("CGFillColorTATEGU", fittingColour);
  double coreLineStyle = 0.0;
  GetIniDouble("Sinsensty", coreLineStyle);
  m_archMemberColor = memberColour;
  m_archFittingColor = fittingColour;
  // A real truncated to a whole style; a value no style can have counts
  // as none.
  m_archCoreLineStyle =
      std::isfinite(coreLineStyle) && std::fabs(coreLineStyle) < 2147483647.0 ? static_cast<int>(coreLineStyle) : 0;
  m_archUndefined = 0;
  m_archUnconvertible = 0;
  m_hasBrepDifference = IsBrepDifferenceAvailable();
}

void ArchitectureConverter::UnloadSolidLibrary() { m_hasBrepDifference = false; }

void ArchitectureConverter::RemoveOpeningElement(uint64_t elementNumber) {
  m_openWall->RemoveElement(elementNumber);
  m_openSlab->RemoveElement(elementNumber);
}

bool ArchitectureConverter::ApplyViewRotation() {
  FPointArray none;
  Matrix4d forward = UnitMatrix;
  Matrix4d backward = UnitMatrix;
  if (!::ApplyViewRotation(GetDrawingViewRotation(), &none, &forward, &backward)) return false;
  m_openWall->SetDrawingFrame(forward, backward);
  m_openSlab->SetDrawingFrame(forward, backward);
  return true;
}
