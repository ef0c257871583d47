#pragma once
// The pipe joint builder: for a branch node (class 92) where pipe routes
// meet, the record is gathered (joint_record.h), completed from the joint
// tables (joint_tables.h), one figure builder is chosen by the joint's file
// word, and the record is written back. The figure is a new chain of pipe
// bodies (75), duct bodies (76), part heads (77), port lines (51) and
// symbol lines, arcs and circles that the caller links into the drawing.
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JointWorkRecord;

// Statuses.
inline constexpr int kJointNoFigure = -1;         // empty or "non" file word
inline constexpr int kJointNoRepresentative = 1;  // nothing in the figure stands for the joint
inline constexpr int kJointPortsApart = 1;        // ComputeJointReferencePoint: ports do not meet
inline constexpr int kJointNoReferenceRule = 5160;
inline constexpr int kJointPortLineTooShort = 221101;

// Builds the joint `joint`. `routes` is the caller's route chain (routes
// fetched from the store are added to it); *out receives the new chain. 0
// with the figure (or with an empty chain for joint numbers -5 and -6).
// After a failure once the record was read the joint loses its `joint` and
// `ksizehi` subrecords and all `ppoint`s but the first, and *out is empty;
// a failure of the final write hands the chain back as built.
int BuildPipeJoint(Index* joint, Index** routes, Index** out);

// The figure of a filled record, chosen by its file word, then insulated
// and tied to the joint (`ino`); sets `figureEntityId`. 0, kJointNoFigure,
// kJointNoRepresentative, a builder's status (*out then empty).
int BuildJointFigure(Index* joint, JointWorkRecord* record, Index** out);

// Where the symbol and body figures place the joint: its first `ppoint`,
// or for part number 25 drawn double-line the meeting point of its ports.
// 0, kJointPortsApart, kJointNoReferenceRule, a store status.
int ComputeJointReferencePoint(const Index* joint, const JointWorkRecord& record, Point3d* point);

// The symbol number mapped through "tandel.tb": 0 when mapped, 1 (number
// unchanged) when the file or the row is missing.
int MapSingleLineSymbol(int32_t* symbol);

// Keeps only the part heads and the port lines (made zero-length) of a
// figure chain. Always 0.
int StripSingleLineFigure(Index** chain);

// The port lines of view `view` of a joint whose figure has none of its
// own, one per occupied port (its id into the port's lineIds[view]), and in
// view 0 the processing points "Kakoupoint" asks for. 0,
// kJointPortLineTooShort, a store status (*out then empty, the line ids as
// they were).
int AddJointPortLines(JointWorkRecord* record, int view, int32_t layer, Index** out);

// ---- The steps of the builder and the dispatcher ---------------------------------------------------

// The figure builder a file word chooses; `single`: the joint is drawn
// single-line.
enum class JointFigureKind {
  kNone,                  // empty or "non": no figure
  kSingleLine,            // BuildSingleLineJointFigure, then class 75
  kDoubleLineBend,        // BuildDoubleLineBend, then the sleeve hatch
  kRefrigerantSeparator,  // BuildRefrigerantSeparator (its failure leaves no figure)
  kEndCap,                // BuildJointEndCap
  kSymbolSingleLine,      // BuildJointSymbolFigure, then class 75
  kSymbol,                // BuildJointSymbolFigure
};
JointFigureKind SelectJointFigureKind(const char fileWord[11], bool single);

// Whether a figure keeps only its labels and port lines because its symbol
// has no single-line form: for a single-line joint with the define symbol
// "Tansendel" exactly 1, 1 when "tandel.tb" has no row for the symbol (a
// listed symbol is replaced by its mapped number and gives 0); else 0.
int JointFigureStripFlag(bool single, int32_t* symbolNumber);

// Ties the figure chain to the joint: part heads and bodies (75, 76) get
// an `ino` with the joint's id; the representative is the first body, else
// the last part head, else the last port line (which then gets the `ino`
// too). For a pipe end (`endCap`) the mark the end cap chose
// (`figureEntityId`, when it is in the chain) comes first. Sets
// `figureEntityId`. 0, kJointNoRepresentative, a store status.
int TieJointFigure(const Index* joint, Index* chain, bool endCap, JointWorkRecord* record);

// The finishing of a built figure: insulation, the strip to labels and
// port lines (`strip` 1, or bit 4 of `jointFlags`), then TieJointFigure.
// On failure the chain is freed. 0, kJointNoRepresentative, a status of
// the insulation or the store.
int FinishJointFigure(Index* joint, JointWorkRecord* record, bool endCap, int strip, Index** chain);

// The bend radius of a bend or separator whose record holds none (0 or
// less): refrigerant pipes by their gas and liquid sizes (and a separator
// takes the fixed length of "ReibaiNagasa" as its size name when
// "ReibaiSelectFlag" asks for it), other pipes by their first size. Other
// file words and a stored radius are left alone.
void SetDefaultJointBendRadius(JointWorkRecord* record);

// A joint that could not be built is no longer a joint: its `joint` and
// `ksizehi` and every `ppoint` but the first are deleted.
void DropJointSubrecords(Index* joint);

// After any failure: the joint's display sub-kind from its connected
// routes (`routes`: the route chain), and its zflag mark cleared unless it
// joins two flexible ducts or two lead pipes.
void MarkUnbuiltJoint(Index* joint, Index* routes);
