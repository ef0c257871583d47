#pragma once
// Geometry of the collars of round branches on a rectangular duct
// (defined in convert/collars.cpp).
#include "geometry/vector.h"

struct FittingWorkRecord;  // parts/fitting_work_record.h

// The branch slot's second segment cut where it meets the main route's
// second segment (start, meeting point); out untouched when they do not
// meet.
void GetCollarSegment(const FittingWorkRecord& work, int slot, Point3d out[2]);
