/*
 * Picks the run builder for a route from its records and its material, then calls it.
 * ChooseRouteRunBuilder settles duct and flexible classes from the class bits alone and consults
 * the material table and `ktype` only for the rest. ConvertRouteSolid passes the choice, with the
 * table name where one is needed, to the matching builder.
 */
#include "solids/routes/route_dispatch.h"

#include <cstring>

#include "handover/material_classes.h"
#include "parts/table_files.h"
#include "solids/routes/duct_run.h"
#include "solids/routes/flexible_run.h"
#include "solids/routes/pipe_run.h"
#include "solids/routes/single_line_run.h"
#include "solids/routes/table_pipe_run.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"

int32_t ChooseRouteRunBuilder(const Index* route, RouteRunBuilder* builder, std::string* tableName) {
  *builder = RouteRunBuilder::kNone;
  tableName->clear();
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jktype); st != 0) return st;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  const bool singleLine = jktype.dat[jktype_field::kSingleLineCode] != 0;

  const int classBits = CheckMaterial(material, 3);
  // Bits 0x0104 carry both a duct bit (0x0100) and a flexible bit (0x0004); this test takes them
  // first.
  if ((classBits & (kRouteClassRectDuct | kRouteClassDuctExtra)) != 0) {
    *builder = singleLine ? RouteRunBuilder::kSingleLineRun : RouteRunBuilder::kDuctRun;
    return 0;
  }
  // A flexible run is built whole, its single-line views included.
  if ((classBits & kRouteClassFlexible) != 0) {
    *builder = RouteRunBuilder::kFlexibleRun;
    return 0;
  }

  MaterialInfo info;
  // Ducts and flexible materials have returned by now, so a missing material entry fails only the
  // other routes.
  if (const int st = GetMaterialInfo(material, &info); st != 0) return st;
  // Only the exact name counts: a longer or shorter one is a table name.
  if (std::strcmp(info.text3.c_str(), kNoSizeTable) == 0) {
    *builder = singleLine ? RouteRunBuilder::kSingleLineRun : RouteRunBuilder::kPipeRun;
    return 0;
  }

  KtypeRecord ktype{};
  // Read for single-line routes too, although only the plain-or-table choice uses it. The name is
  // set after this read, so a failure leaves it empty.
  if (const DbStatus st = GetSubrecord(route, kKindKtype, 1, &ktype); st != 0) return st;
  *tableName = info.text3;
  // Single-line wins over the `ktype` mark. Otherwise entries of -1 and -1 give the plain pipe
  // run, while -1 and -2, or 5 and 5, give the table run.
  if (singleLine) {
    *builder = RouteRunBuilder::kSingleLineTableRun;
  } else if (ktype.dat[0] == ktype.dat[1] && ktype.dat[0] < 0) {
    // Equal negative entries mark a table material laid as a plain pipe.
    *builder = RouteRunBuilder::kPipeRun;
    // Keeps the rule that a name comes back only with a table builder.
    tableName->clear();
  } else {
    *builder = RouteRunBuilder::kTablePipeRun;
  }
  return 0;
}

int32_t ConvertRouteSolid(Index* route, Index* fittings, Index** solids) {
  RouteRunBuilder builder = RouteRunBuilder::kNone;
  std::string table;
  if (const int32_t st = ChooseRouteRunBuilder(route, &builder, &table); st != 0) return st;
  // There is no default case: a new builder without a case here would build nothing and still
  // return 0.
  switch (builder) {
    case RouteRunBuilder::kDuctRun:
      return BuildDuctRun(route, fittings, solids);
    case RouteRunBuilder::kFlexibleRun:
      return BuildFlexibleRun(route, fittings, solids);
    case RouteRunBuilder::kPipeRun:
      return BuildPipeRun(route, fittings, solids);
    case RouteRunBuilder::kTablePipeRun:
      // The name belongs to the local `table`, so the pointer is good only until this method
      // returns.
      return BuildTablePipeRun(route, fittings, solids, table.c_str());
    case RouteRunBuilder::kSingleLineRun:
      return BuildSingleLineRun(route, fittings, solids);
    case RouteRunBuilder::kSingleLineTableRun:
      return BuildSingleLineTableRun(route, fittings, solids, table.c_str());
    // Each successful choice sets a builder, so this case is not reached after a status of 0.
    case RouteRunBuilder::kNone:
      break;
  }
  return 0;
}
