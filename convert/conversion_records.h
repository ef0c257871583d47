#pragma once
// The records of a conversion's layer, service and attached-figure tables
// (convert/conversion_context.h), which the topic converters fill and read.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geometry/vector.h"

struct Index;

// One layer the conversion made for a 2D layer.
struct ConvLayerRecord {
  int layer = 0;  // 3D layer number
  int flag1 = 0;
  int flag2 = 0;
  std::string name;      // Shift-JIS
  std::string kindName;  // Shift-JIS
};

// One service layer group of the converted parts.
struct ServiceLayerGroupRecord {
  int group = 0;  // 1281..1536
  int flag1 = 0;
  int flag2 = 0;
  int color = -1;
  int flag3 = 0;
  int flag4 = 0;
  int serviceCode = 0;
  std::string name;
  std::string familyName;
  std::string extraText;
};

// One service of the converted equipment parts.
struct PartServiceRecord {
  int serviceCode = 0;
  std::string name;             // may be empty
  int family = 0;               // 1..4
  std::set<uint64_t> entities;  // entity numbers
};

// The attached figures of one owner element: their chains (owned) and the
// sheet level of the first one.
struct AttachedFigureEntry {
  std::vector<Index*> chains;  // owned
  double sheetLevel = 0.0;
};

// What the conveyance converter and the route builder share of a
// conversion (convert/conversion_context.h).
struct ConveyanceRunState {
  // The converted parts (routes and branch nodes for the route building),
  // the 2D copies of fittings, the attached figures by owner element
  // number and the owners whose attached figures are dropped.
  Index*& m_convertedParts;
  Index*& m_partCopies;
  std::map<uint64_t, AttachedFigureEntry>& m_attachedFigures;
  std::set<uint64_t>& m_droppedAttachedOwners;
  // The counters of the closing messages (reset with the state).
  int& m_unlistedParts;
  int& m_failedFittings;
  int& m_failedParts;
  int& m_noServiceParts;
  int& m_nearestSizePipes;
  int& m_notConvertedParts;
  // Routes the run builders left without their solid (each logged), and
  // the 2D elements they came from (0: a route linked to none).
  int& m_failedRouteSolids;
  std::set<uint64_t>& m_failedRouteElements;
  // The two transformation matrices of the section marks.
  Matrix4d (&m_conveyanceMatrices)[2];
};
