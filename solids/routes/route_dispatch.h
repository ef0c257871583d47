#pragma once
// Hands one route (class 91) to the run builder of its material: duct
// materials to the duct run, flexible materials to the flexible run, pipe
// materials without a pipe size table to the plain pipe run and the others
// to the run cut by their size table; routes drawn single-line (the
// `jktype` single-line code not 0) to the single-line runs, except flexible
// ones. UI thread only.
#include <cstdint>
#include <string>

struct Index;

// The class bits (CheckMaterial mode 3) that choose a run builder. The duct
// test comes first: a class with bits of both is a duct.
inline constexpr int kRouteClassRectDuct = 0x0F00;
inline constexpr int kRouteClassDuctExtra = 0x8000;
inline constexpr int kRouteClassFlexible = 0x6004;

// The size table name of a material that has none.
inline constexpr char kNoSizeTable[] = "non";

enum class RouteRunBuilder {
  kNone,
  kDuctRun,             // BuildDuctRun
  kFlexibleRun,         // BuildFlexibleRun
  kPipeRun,             // BuildPipeRun
  kTablePipeRun,        // BuildTablePipeRun with the size table name
  kSingleLineRun,       // BuildSingleLineRun
  kSingleLineTableRun,  // BuildSingleLineTableRun with the size table name
};

// The run builder of the route and, for the table builders, the material's
// size table name. 0; the status of the `jktype` read, of the material
// table look-up (GetMaterialInfo) or of the `ktype` read (*builder kNone).
int32_t ChooseRouteRunBuilder(const Index* route, RouteRunBuilder* builder, std::string* tableName);

// Runs the chosen builder on (route, head of the fitting chain, solid
// chain, in front of which the builder puts what it made). The failure of
// the choice (nothing built), else the builder's status, unchanged.
int32_t ConvertRouteSolid(Index* route, Index* fittings, Index** solids);
