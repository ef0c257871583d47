#pragma once
// The 2D primitives of a figure as entities of the 3D drawing (points,
// lines, circles, arcs, ellipses, texts, polylines, text frames and end
// marks), the style words they carry (colour and pen as the read maps
// them, with their caches) and the drawing's box they extend.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/layer_converter.h"
#include "handover/figure_props.h"

class Database;
class FigureServices;  // convert/figure_services.h
class PenWidth;
struct Index;

// What the primitive converter uses of a conversion
// (convert/conversion_context.h).
struct PrimitiveContext {
  Database*& m_db;
  FigureServices& m_figures;
  const OTZumenProperty& m_zumen;
  const double& m_sheetLevel;
  const double& m_sheetPenFactor;
  // The symbol figures' layer joins the read's layers on first use.
  std::vector<std::unique_ptr<ConvLayerRecord>>& m_layers;
  bool& m_hasSymbolLayer;
  std::vector<std::string>& m_fontNames;
  const PenWidth*& m_penWidths;
  // Style caches of one conversion.
  std::map<uint32_t, int>& m_renderColorCache;
  std::map<uint32_t, int>& m_displayColorCacheFlagged;
  std::map<uint32_t, int>& m_displayColorCache;
  std::map<double, int>& m_penCache;
  double (&m_drawingBox)[6];
};

// The primitive steps work on their context as the converter's own state.
class PrimitiveConverter : private PrimitiveContext {
 public:
  explicit PrimitiveConverter(const PrimitiveContext& context) : PrimitiveContext(context) {}

  Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep);
  // Sets the end-mark fields of the entity's measuresize from the attribute
  // and answers the mark type; `reference` may be null. When the sizes
  // cannot be stored the mark type is left as it was (no mark).
  void ApplyEndMark(OTEndMarkAttribute* attribute, Index* entity, int* markType, const FPoint* reference);
  Index* ConvertFigurePrimitives(OTEntityProperty* figure, int layer, int elevationStep);
  Index* ConvertPrimitive(OTPrimitiveProperty* primitive, int layer, int suppressOutline);
  Index* ConvertPoint(OTPrimPointProperty* primitive, int layer);
  Index* ConvertLine(OTPrimLineProperty* primitive, int layer);
  Index* ConvertCircle(OTPrimCircleProperty* primitive, int layer);
  Index* ConvertArc(OTPrimArcProperty* primitive, int layer);
  Index* ConvertEllipse(OTPrimEllipseProperty* primitive, int layer);
  Index* ConvertEllipticArc(OTPrimEllipticArcProperty* primitive, int layer);
  Index* ConvertText(OTPrimTextProperty* primitive, int layer);
  Index* ConvertPolyline(OTPrimPolylineProperty* primitive, int layer, int suppressOutline);
  Index* BuildTextFrame(OTTextFrameAttribute* attribute, const FPoint corners[4], int layer);
  Index* CreateAttributeEntity(int classNo, const OTTextFrameAttribute* attribute, int layer);
  void ExtendDrawingBox(int kind, const void* data);
  Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer, bool renderColor);
  int GetColorIndex(uint32_t rgb, bool render, bool display);
  int GetPenIndex(double width);
};
