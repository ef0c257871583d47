#pragma once
// Pipe joints drawn from prepared parts: single-line symbols assembled
// from the symbol parts "D<number>", or for joints drawn with bodies the
// part of the user part library that the joint's size row names; and the
// end marks of a pipe end ("tanbu"). UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JointPort;
struct JointWorkRecord;
struct PartAxisSegments;

// Statuses.
inline constexpr int kSymbolVariantRange = 5103;  // a figure variant outside 1..4, -1..-4
inline constexpr int kSymbolViewDropped = 5106;
inline constexpr int kEndCapNoPort = 5504;

int BuildJointSymbolFigure(Index* joint, JointWorkRecord* record, Index** out);

// Direction code, placement matrix and mirror flag of the figure in view
// `view` from two reference lines taken from the ports (which a made-up
// port 1 may change). 0, kSymbolVariantRange, a measuring status.
int ComputeSymbolOrientation(int singleFlag, int variant, int view, JointPort ports[4], int* direction,
                             Matrix4d* matrix, int* mirror);

// The figure's port lines of view `view` (1..5) into the ports' lineIds.
int AssignFigurePortLines(int view, JointPort ports[4], Index* figure);

// Labels at the port lines of buried-part connections ("buribzi.tb"),
// with a further `joint` subrecord on the joint for each. Always 0.
int AddPortLineLabels(Index* joint, Index* figure, JointWorkRecord* record, int32_t modeNo, int32_t layer,
                      Index** labels);

// The four port-line scale factors of a symbol ("kigosin.tb"; 1.0 each
// when missing). Always 0.
int ReadSymbolPortScales(int32_t symbol, double factors[4]);

// Multiplies both section sizes of every scircle2, spolygon2 and sarc2 of
// the entity. Always 0.
int ScaleCircleSections(Index* entity, double factor);

int BuildJointEndCap(Index* joint, JointWorkRecord* record, Index** out);

// ---- The pieces of the two builders -----------------------------------------------------------

// The symbol of a single-line joint in one view from the record's symbol
// number, the joint's series (second jktype code), the renumbering switch
// ("Khkigoubangou" 1) and whether the view's extra-figure bit is set.
// *direction is the view's direction code on entry and may change (60 and
// 61); *clearExtra tells whether the view's extra-figure bit goes. 0, or
// kSymbolViewDropped when the view gets no figure (60 or 61 across the
// view without the extra figure).
int DecideJointSymbolNumber(int32_t symbolNumber, int32_t series, int renumber, int extraBitSet, int* direction,
                            int32_t* symbol, int* clearExtra);

// The two reference lines (p1 -> p2, q1 -> q2) that orient a figure of
// variant `variant`. A made-up port 1 with port 2 occupied hands port 2's
// route and ends to port 1 and empties port 2. 0 or kSymbolVariantRange.
int SelectSymbolReferenceLines(int variant, JointPort ports[4], PartAxisSegments* lines);

// "Kscale" as a symbol figure reads it: 50 when missing or 0.
double SymbolFigureScale();

// The port lines of a symbol figure of scale q: every occupied port's
// lineLength = 2 q times its factor ("kigosin.tb"); a non-zero length is
// also kept in remembered[k] when `remember` is not 0. Always 0.
int SetSymbolPortLineLengths(int32_t symbol, double q, int remember, JointPort ports[4], double remembered[4]);

// The size of a pipe end's mark: for single-line code 1 the mark size of
// symbol (series + 1) x 100 times "Kscale" (50 only when missing); else
// the outside diameter (size2) of port 2, or of port 0 when port 2 is
// empty. 0, kEndCapNoPort, the status of the mark look-up.
int ComputeEndCapMarkSize(const JointWorkRecord& record, double* size);
