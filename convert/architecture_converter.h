#pragma once
// Architecture figures of a conversion (category 4): single members (kind
// 16385) built by the member builders of convert_arch_elec/, group figures
// (kind 16386) as faces or a cut solid, and the boards and openings the
// opening editors cut out at the end of the read.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Database;
class FigureServices;  // convert/figure_services.h
class OTEntityProperty;
class OTZumenProperty;
class OpenWall;  // convert_arch_elec/opening_editors.h
class OpenSlab;
struct DrawingViewRotation;  // convert_arch_elec/member_frames.h
struct Index;

// What the architecture converter uses of a conversion
// (convert/conversion_context.h).
struct ArchitectureContext {
  Database*& m_db;
  FigureServices& m_figures;
  Index*& m_resultChain;
  std::vector<std::string>& m_logList;
  const OTZumenProperty& m_zumen;
  const double& m_sheetLevel;
  const double& m_sheetPenFactor;
  // Members without a builder and members a builder refused, reported
  // once at the end of the conversion; the member, fitting (doors and
  // windows) and core-line styles read by LoadArchSettings; whether the
  // boolean difference of group figures is at hand; the opening editors.
  int& m_archUndefined;
  int& m_archUnconvertible;
  int& m_archMemberColor;
  int& m_archFittingColor;
  int& m_archCoreLineStyle;
  bool& m_hasBrepDifference;
  std::unique_ptr<OpenWall>& m_openWall;
  std::unique_ptr<OpenSlab>& m_openSlab;
};

// The architecture steps work on their context as the converter's own state.
class ArchitectureConverter : private ArchitectureContext {
 public:
  explicit ArchitectureConverter(const ArchitectureContext& context) : ArchitectureContext(context) {}

  // The category: members and groups, any other figure kept as 2D.
  int ConvertArchitecture(OTEntityProperty* figure);
  // Category 4: a single member (kind 16385) always gives 1; a group
  // figure (kind 16386) 0 when the store refused its face or solid entity
  // or the solid's triangles.
  int ConvertArchFigure(OTEntityProperty* figure);
  int ConvertArchGroup(OTEntityProperty* figure);
  // Cuts the openings out of the boards and reports the members left out.
  void FinishArchitecture();
  void LoadArchSettings();
  void UnloadSolidLibrary();
  // Removes the boards of an element from the opening editors (ADD mode).
  void RemoveOpeningElement(uint64_t elementNumber);
  // True when the drawing's view rotation asks for a frame.
  bool ApplyViewRotation();
  // The drawing information's view setting, as the member frames take it.
  DrawingViewRotation GetDrawingViewRotation() const;
};
