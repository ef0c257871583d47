/*
 * Reads and rewrites the two ends of a line record, fetching the stored record before a write so
 * that fields other than the ends and the children pointer keep their values.
 */
#include "convert/pline_points.h"

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

bool ReadPlinePoints(const Index* e, int n, Point3d* a, Point3d* b) {
  PLine l{};
  if (e == nullptr || GetSubrecord(e, kKindPline, n, &l) != 0) return false;
  *a = PointFromArray(l.s);
  *b = PointFromArray(l.e);
  return true;
}

int WritePlinePoints(Index* e, int n, const Point3d& a, const Point3d& b) {
  PLine l{};
  const int st = GetSubrecord(e, kKindPline, n, &l);
  if (st != 0) return st;
  l.children = nullptr;
  PointToArray(a, l.s);
  PointToArray(b, l.e);
  return ReplaceSubrecord(e, kKindPline, n, &l);
}
