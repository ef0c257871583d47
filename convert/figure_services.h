#pragma once
// What the topic converters ask of the figure loop that drives them: the
// figure drawn as 2D entities, the style and layer look-ups of the read
// and the sheet bookkeeping of a finished chain. The converter
// (convert/open_vamo2d.h) provides them; a topic converter holds them in
// its context, never the converter itself.
//
// UI thread only.
#include <cstdint>
#include <string>

struct Index;
class OTEntityProperty;
class OTPrimitiveProperty;

class FigureServices {
 public:
  // The figure's primitives and children as 2D entities (null: none).
  virtual Index* ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) = 0;
  // Keeps the figure as it is drawn, in the result chain; the loop's result.
  virtual int ConvertAs2DFigure(OTEntityProperty* figure) = 0;
  // The 3D layer of a 2D layer (convert/layer_converter.h).
  virtual int MapLayerNumber(int layer2d) = 0;
  // The layer of the read with this kind and name (0: none).
  virtual int FindLayerNumber(const char* kindName, const char* layerName, int number) const = 0;
  virtual std::string GetLayerName(int layer) const = 0;
  // Palette index of a colour, pen of a width and line type of a 2D line
  // font, as the read maps them.
  virtual int GetColorIndex(uint32_t rgb, bool render, bool display) = 0;
  virtual int GetPenIndex(double width) = 0;
  virtual int GetLineTypeNumber(int lineFont) const = 0;
  // A new entity of the class with the primitive's style words (layer,
  // colour, line type, pen), as the read maps them.
  virtual Index* CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer,
                                       bool renderColor) = 0;
  // The current sheet's number on every entity of the chain.
  virtual void SetChainSheetNumber(Index* chain) = 0;
  // The current sheet as the sheet of the 2D element.
  virtual void RecordFigureSheet(uint64_t element) = 0;
  // Links the entities first..stop (stop excluded) to the 2D element.
  virtual void LinkChainEntities(uint64_t elementNumber, Index* first, Index* stop) = 0;

 protected:
  ~FigureServices() = default;
};
