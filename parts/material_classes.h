#pragma once
// Display sub-kinds (the `variant` of an entity record) of conveyance
// entities, decided from the material class of a part, from the fitting
// kind of a duct type, or from the materials of the routes that meet at a
// branch node.
//
// Material classes come from the family's material check (CheckMaterial:
// a material code in kind 3, a part code in kind 0): any bit of 0xff00 is a
// duct material, 0xf00 a rectangular and 0xf000 a round duct. The finer
// classes (flexible, lead, poly, refrigerant pipe, special round duct) are
// the IsKanzai_* predicates of handover/core_tables.h. The usage (service)
// argument is passed along; the family's tables here answer the same for
// every usage. UI thread only.
#include <cstdint>

#include "store/store.h"

struct FittingWorkRecord;

// Variants of the entity class table used here (class.variant).
inline constexpr uint16_t kVariantRoutePipe = 1;           // kan.1
inline constexpr uint16_t kVariantRouteRefrigerant = 2;    // kan.2
inline constexpr uint16_t kVariantRouteDuct = 3;           // kan.3
inline constexpr uint16_t kVariantRouteRoundDuct = 4;      // kan.4
inline constexpr uint16_t kVariantRouteFlexible = 66;      // kan.66
inline constexpr uint16_t kVariantRouteLead = 67;          // kan.67
inline constexpr uint16_t kVariantRoutePoly = 68;          // kan.68
inline constexpr uint16_t kVariantNodeJoint = 5;           // bzi.5
inline constexpr uint16_t kVariantNodeValve = 6;           // bzi.6
inline constexpr uint16_t kVariantNodeDuct = 7;            // bzi.7
inline constexpr uint16_t kVariantNodeRoundDuct = 8;       // bzi.8
inline constexpr uint16_t kVariantNodeFlexible = 69;       // bzi.69
inline constexpr uint16_t kVariantNodeLead = 70;           // bzi.70
inline constexpr uint16_t kVariantNodePoly = 71;           // bzi.71
inline constexpr uint16_t kVariantNodeRefrigerant = 72;    // bzi.72
inline constexpr uint16_t kVariantReinforcingFlange = 57;  // duct.57
inline constexpr uint16_t kVariantDuctCentreLine = 81;     // duct.81
inline constexpr uint16_t kVariantPipeCentreLine = 82;     // pipe.82
inline constexpr uint16_t kVariantHeadForTotals = 48;      // buzaihed.48

// ---- The pipe joint's work record ---------------------------------------------------------------
//
// One pipe joint carried through its build: the joint's own data and the
// four routes that meet at it. Port 0 is the main route, port 1 the route
// that continues it straight, ports 2 and 3 the branches. Zero-filled
// before use; a port is empty when its routeId is 0.

struct JointPort {
  EntityId routeId;      // 0 = empty port
  int32_t routeType[6];  // the route's jktype; [3] is its material code
  double size1;
  double size2;
  double size3;
  double size4;
  double end1[3];
  double end2[3];
  int32_t reversed;
  double lineSize1;
  double lineSize2;
  double lineLength;
  double lineValue3;
  double lineValue4;
  int32_t lineCode;
  EntityId lineIds[6];
  uint8_t routeKtype[80];
};

struct JointWorkRecord {
  int32_t jointType[6];  // the joint's jktype; [0] is its part code
  int32_t jointNumber;   // >= 1 a table row, -4 a connection joint, ...
  int32_t jointPartNumber;
  EntityId jointRouteId;
  int32_t branchKind;
  char fileWord[11];  // "bendo" for a bend
  char sizeName[53];
  int32_t extraFigureMask;
  int32_t symbolNumber;
  int32_t partIndex[11];
  int32_t jointFlags;
  int32_t figureVariant;
  double bendRadius;
  EntityId figureEntityId;
  double lsunScale;
  JointPort ports[4];
};

// ---- Single entities and codes -------------------------------------------------------------------

// Sets the entity's variant; nothing for a null entity.
void SetEntitySubKind(uint16_t variant, Index* entity);

// Branch node variant of a part code: 7 when its class (kind 0) has a bit
// of 0xf00, else 8 with a bit of 0xf000, else 5.
uint16_t GetBranchNodeVariant(int32_t partCode, int32_t usage);

// Route variant of a material: rectangular duct 3; round duct 66 when
// flexible, else 4; refrigerant 2; lead 67; poly 68; otherwise 1.
uint16_t GetConveyanceKind(int32_t material, int32_t usage);

// ---- Branch nodes from their routes (0 = leave the node as it is) ----------------------------------

// From the routes named by the node's `mkan` and `ekan` (found in the
// chain, else in the drawing; routes found nowhere do not count): 0 for a
// null node or no route found; 69 all flexible; 70 all lead; 6 when the
// node already is a valve branch; 71 all poly; 72 all refrigerant;
// otherwise GetBranchNodeVariant of the node's part code and usage.
uint16_t GetNodeVariantByRoutes(const Index* node, Index* routes);
// The same from the filled route slots of a fitting's work record, except
// that a valve branch gives 0; the part code is the node's own.
uint16_t GetBranchSubKindByRoutes(const Index* node, const FittingWorkRecord& record);
// The same from the ports of a joint's work record; the part code is the
// record's own (jointType[0]).
uint16_t GetJointNodeVariant(const Index* node, const JointWorkRecord& record);

// ---- Chains --------------------------------------------------------------------------------------

// Fitting and part-head variants of a duct fitting by the kind of its duct
// type (default 18 and 35).
void GetDuctSubKinds(int32_t ductType, uint16_t* variant, uint16_t* headVariant);

// For each entity of the chain: of class `classNo`, variant := `variant`
// (57 for a duct, class 76, with a `real` reinforcing flange); a part head
// (class 77) gets `headVariant`; a centre line becomes class 76 variant 81
// (classNo 76) or class 75 variant 82 (classNo 75), else stays. Entities
// whose class cannot be read are skipped.
void SetChainSubKinds(int32_t classNo, uint16_t variant, uint16_t headVariant, Index* chain);
// GetDuctSubKinds, then SetChainSubKinds with class 76.
void SetChainSubKindsByDuctType(int32_t ductType, Index* chain);
// The variants of a route's solids by its material.
void SetChainSubKindsByMaterial(int32_t material, int32_t usage, Index* chain);
// The variants of a pipe joint's chain and of its node (node may be null).
void SetConnectionMark(Index* node, const JointWorkRecord& record, Index* chain);
