#pragma once
// Small routines that many solid builders share: which views a figure is
// made for and with which entity mode number, the mode number of symbol
// marks, the port entity ids a fitting keeps for a route, hiding a route's
// drawing line, the arc that joins two lines, the signs of two offset
// directions, and the size allowance of symbol figures.
//
// Views: 0 is the 3D model, 1 to 5 the plan and the four side views. A
// builder of single-line or joint figures makes view v only when the view
// flag v is 1.
//
// Results are 0 for success unless a routine says otherwise. UI thread
// only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

inline constexpr int kFigureViewCount = 6;

// GetSymbolModeNumber: the current work number lies outside 1..4.
inline constexpr int kSymbolWorkNumberRange = 211042;

// Route line tags of SetRouteLineTag: hidden behind the route's solid, or
// shown.
inline constexpr int kRouteLineHidden = 4;
inline constexpr int kRouteLineShown = 0;

// Flag set: ReadTansencalFlags (single-line figures), else
// ReadJointcalFlags (joint figures). Always 0.
int SelectViewFlags(int singleLine, int flags[kFigureViewCount]);
// The define symbols "Tansencal0".."Tansencal5" ("Jointcal0".."Jointcal5")
// truncated to integers; a missing symbol and any value other than 0 or 1
// give 0. Always 0.
int ReadTansencalFlags(int flags[kFigureViewCount]);
int ReadJointcalFlags(int flags[kFigureViewCount]);

// The entity mode number of a view: view 0 gives 26 for a single-line
// figure (code not 0), else 8 for a duct material and 9 otherwise; views
// 1..5 give 21, 22, 24, 23, 25. 0, or -1 (output untouched) for another
// view.
int GetViewModeNumber(int view, int32_t material, int32_t singleLineCode, int32_t* modeNo);

// The mode number of a symbol mark: the base of the mark table
// (ReadMarkTable, which also gives the symbol size) plus twice the current
// work number. kSymbolWorkNumberRange for a work number outside 1..4; the
// failures of the table and settings reads are passed on.
int GetSymbolModeNumber(int32_t symbol, int32_t* modeNo, double* symbolSize);

// The six port entity ids that the fitting's first `mkan`, else its first
// `ekan` naming the route, holds after the route id. 0; -1 (ids zero) when
// the route's id cannot be read or no link names it.
int FindPortEntityIds(const Index* fitting, const Index* route, uint64_t ids[kFigureViewCount]);

// Writes `value` into the flags byte of the route's first `pline`. The
// store status of the read or the write.
int SetRouteLineTag(Index* route, int value);

// The arc of a bend between two lines, each given by a point and a
// direction, in the plane whose normal is the unit cross product of the two
// normal-defining vectors: the centre (the lines' crossing in that plane),
// the unit axis from the centre to the arc's start, the axis a quarter turn
// further towards the sweep, and the sweep in degrees (0..360). The outputs
// are cleared first; -1 / -2 of LineLineIntersect2D when the lines do not
// cross.
int ComputeBendArc(const Point3d& point1, const Point3d& point2, const Point3d& direction1, const Point3d& direction2,
                   const Point3d& normal1, const Point3d& normal2, Point3d* centre, Point3d* startAxis,
                   Point3d* secondAxis, double* sweep);

// Chooses the signs of two directions so that p0 + s v0 and p1 + s v1 meet
// (within 0.1 on every axis): as given, v0 negated, or both negated. When
// none of the three meets, both keep their input values. Always 0.
int MatchOffsetDirections(const Point3d& p0, const Point3d& p1, double distance, Point3d* v0, Point3d* v1);

// The size allowance of symbol figures: the define symbol "Dksizea" (12.5
// when missing or 0) percent of the size. Always 0.
int GetDuctSizeAllowance(double size, double* allowance);

// A duct fitting's port line: a line entity (CreateLineEntity, mode
// number 8) from `inside` to the port face `port` carrying the two sizes,
// numbered, its id into *portId and put in front of *outChain. The store
// status on failure (nothing is linked then).
int32_t AddDuctPortLine(const Point3d& inside, const Point3d& port, double size1, double size2, int32_t layer,
                        uint64_t* portId, Index** outChain);
