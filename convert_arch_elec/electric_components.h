#pragma once
// The pieces of an electrical equipment component that need no converter:
// the part-list key of an equipment code, the local frame of its points,
// its solid body (box or cylinder) and its box part head. The converter
// (convert/electric_converter.cpp) routes, styles and places them.
#include <string>

#include "geometry/vector.h"
#include "handover/figure_props.h"

struct Index;

// The part-list key of an equipment code: the code itself when it is
// shorter than 3 bytes or its second byte is "0" already, else its second
// byte replaced by "0" (A1234 -> A0234).
std::string ElecLookupCode(const std::string& code);

// The local frame of an equipment: Qi = Pi - P0 scaled to length 128,
// turned so that P1 lies on +X and the up point P3 on +Z (Y completes a
// right-handed frame). `toWorld` turns local directions back (rotation
// only; the caller moves by P0). False (outputs unspecified) with fewer
// than 4 points or a point equal to P0.
bool MakeElecComponentFrame(const FPointArray& points, FPointArray* local, Matrix4d* toWorld);

// The equipment's solid in the local frame, prepended to *chain: shape 1 a
// box (a flat rectangle below height 1), shape 2 a cylinder (a flat circle
// below height 1) of the opening's diameter and height when `opening` is
// given, else of the width and height. Lights, switches, outlets and kind 6
// are centred on their insertion point, a panel's back lies on it, a
// downlight starts at it. `debugColor` > 0 makes a coloured surface
// (class 58) instead of a part (class 59). 1 built, 0 not (another shape or
// a store failure; nothing is kept).
int BuildElecComponentBody(const FPointArray& local, const ElecEquipmentAttribute& equipment, int layer, int debugColor,
                           Index** chain, const RoundBodyAttribute* opening);

// The box part head (class 77, variant 88) at `at`: its point, the
// equipment's name (EUC-JP; none when empty) and the type record
// (430, 54, 0), also returned in `type`. 1 prepended, 0 failed (freed).
int CreateElecBoxHead(const FPoint& at, const ElecEquipmentAttribute& equipment, int layer, int type[3], Index** chain);
