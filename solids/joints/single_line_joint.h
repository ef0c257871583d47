#pragma once
// Single-line figures of pipe bends and refrigerant separators: flat
// symbols (lines, arcs, circles) in the model and in up to five viewing
// planes, one label and the port lines. UI thread only.
#include <cstdint>
#include <string>

#include "geometry/vector.h"

struct Index;
struct JointWorkRecord;

// Statuses.
inline constexpr int kBendSymbolPorts = 221771;  // a bend symbol without ports 0 and 2
inline constexpr int kSeparatorBranchInLine = 1;

// The whole single-line figure of a bend ("bendo") or separator ("reibai").
int BuildSingleLineJointFigure(Index* joint, JointWorkRecord* record, Index** out);

// How the joint lies in a view whose frame the record was turned into:
// mode 0 (in line: nothing drawn), 1 (in the plane), 2..5 (a port across
// the plane: up and down symbols). 0 or 221781..2217811.
int ClassifyJointInView(const JointWorkRecord& record, int* mode);

// Applies the matrix to end1 and end2 of every occupied port. Always 0.
int TransformJointPorts(JointWorkRecord* record, const Matrix4d& matrix);

int BuildSingleLineBendSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out);
int BuildSingleLineSeparatorSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out);
// inPlanePair 0: ports 2 and 3 carry the legs; 1: ports 0 and 1.
int BuildSingleLineUpSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out);
int BuildSingleLineDownSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out);

// The same four symbols without their port lines: the lines, arcs and
// circles of the view (numbered) and the port line data left in the
// record's ports, ready for AddJointPortLines (pipe_joint.h). The builders
// above are these followed by the port lines of the view.
//
// A bend radius counts only when it is above 0. The bend and the separator
// need ports 0 and 2 (kBendSymbolPorts); the separator answers
// kSeparatorBranchInLine for a branch in line with the main run (with a
// radius, or with none when the branch runs along it). The symbol size
// comes from the size mark (GetSymbolModeNumber), whose failure is passed
// on; a bend with a radius does not ask for it.
int DrawSingleLineBendSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out);
int DrawSingleLineSeparatorSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out);
int DrawSingleLineUpSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out);
int DrawSingleLineDownSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out);

// The separator's label (gas sizes `size1`, liquid sizes `size2` of the
// occupied ports) as EUC-JP, cut to 50 bytes; empty unless ports 0 and 2
// are occupied.
std::string SeparatorLabelText(const JointWorkRecord& record);
