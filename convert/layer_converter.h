#pragma once
// Layers and service layer groups of a conversion: the 3D drawing gets one
// layer per 2D layer actually used, taken from the free layers the read
// command collected, and one layer group (1281..1536) per service of the
// converted parts. The figure loop asks for layers as it goes; after the
// commit the services get their groups and everything new is written into
// the drawing's layer table.
//
// UI thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_records.h"
#include "parts/system_map.h"

class Database;
class OTLayerProperty;

// What the layer converter uses of a conversion (convert/conversion_context.h):
// the drawing, the read mode and the figure flags it reads, the layer and
// service tables it fills, and the middle file's layer properties.
struct LayerContext {
  Database*& m_db;
  const int& m_readMode;
  // The per-figure flags of the figure being converted.
  const int& m_figureFlag1;
  const int& m_figureFlag2;
  const int& m_conduitFigure;
  const int& m_gasPipeFigure;
  const int& m_gasEquipmentFigure;
  std::map<int, int>& m_layerCache;
  std::map<int, int>& m_conduitLayerCache;
  std::map<int, bool>& m_layerMarks;
  std::set<int>& m_recordedLayers;
  std::deque<int>& m_freeLayers;
  std::vector<std::unique_ptr<ConvLayerRecord>>& m_layers;
  size_t& m_firstUnwrittenLayer;
  std::vector<ServiceLayerGroupRecord>& m_serviceGroups;
  size_t& m_firstUnwrittenServiceGroup;
  int& m_highestServiceGroup;
  std::vector<PartServiceRecord>& m_partServices;
  SystemEntityMap& m_systemMap;
  // Reads the properties of a 2D layer from the middle file.
  std::function<void(uint32_t, OTLayerProperty*)> m_loadLayerProperty;
};

// The layer steps work on their context as the converter's own state.
class LayerConverter : private LayerContext {
 public:
  explicit LayerConverter(const LayerContext& context) : LayerContext(context) {}

  // The 3D layer of a 2D layer: the layer taken for it before, a layer of
  // an earlier read with its name and kind (ADD and REP), or the next free
  // layer (1 once they are used up).
  int MapLayerNumber(int layer2d);
  // Puts every entity of each converted part service on its layer group,
  // making the groups that are missing, and numbers their systems.
  void AssignPartServiceGroups();
  // Writes the layers and groups made since the last call into the
  // drawing's layer table, then refits the views.
  void WriteLayerTables();
  bool HasLayerMark(int layer) const;
  bool HasRecordedLayer(int layer) const;
  void RefitViews();
  // Enters the layer into the layer mark map with its flag cleared.
  void ClearLayerEntryFlag(int layer);
};
