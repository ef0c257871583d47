#pragma once
// Centre path and silhouette rows of a connection body.
//
// A connection body is swept from end 1 (p1, d1, r1) to end 2 (p2, d2, r2),
// d the direction of travel from end 1 towards end 2 at both ends, r the
// half width, joined by a joint type: 1 straight; 2 corner at the meeting
// point of the two centre lines; 3 bend of the largest radius that fits; 4
// bend of the given radius (capped at the largest that fits); 5 curve; 6
// straight leads to the feet of a fillet of the side lines, then a curve;
// any other value is straight.
//
// View routines take the world-to-view matrix m and its inverse m_inv;
// callers that want world results pass UnitMatrix for both. The chord is the
// tessellation chord length; `tessellation` bounds the segment counts.
//
// Plain functions: no allocation here (fixed local work arrays), no state.
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

// Most points of a centre path, and of one side row of an outline.
inline constexpr int kConnectionPathMaxPoints = 182;
// The outline rows: side A at index 0, side B always at index
// kOutlineSideBOffset, so a rows array holds kOutlineRowsPoints points.
inline constexpr int kOutlineSideBOffset = 182;
inline constexpr int kOutlineRowsPoints = 364;

// Flag bits of ConnectionPathPoints: a lead-in point (p1 before a bend's
// arc) and a lead-out point (p2 after it) are present; a corner sets both.
inline constexpr int kPathLeadIn = 1;
inline constexpr int kPathLeadOut = 2;

// The centre path between the ends into out (at most kConnectionPathMaxPoints
// points). c1 and c2 are the ends' reference points, used only by the curve
// joint (pass the end points when there is nothing better). flags may be
// null; it receives kPathLeadIn / kPathLeadOut for a bend, 3 for a corner, 0
// otherwise. A failed corner or bend gives the straight path p1, p2.
// Returns the number of points written (2 or more), or the curve solver's
// negative code (-1 bad count, chord or direction; -2 work storage) with
// nothing written.
int ConnectionPathPoints(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                         const Point3d& c2, double bend_radius, int joint_type, double chord,
                         const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                         Point3d* out, int* flags);

// The two side rows (silhouette lines) of the body seen through m, in world
// coordinates: side A at rows[0..], side B at rows[kOutlineSideBOffset..];
// rows must hold kOutlineRowsPoints points. count_a and count_b receive the
// points written per side (set to 0 first).
// Returns 0; -1 when both ends are seen end-on and one end circle lies
// inside the other (or they are concentric); for joint type 6 the fillet
// solver's negative code when the fillet fails (the rows then hold the curve
// rows). A side whose curve fails keeps the curve's code as its count and
// gets no points.
int ConnectionOutlineCore(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2,
                          double r2, double bend_radius, int joint_type, double chord,
                          const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                          Point3d* rows, int* count_a, int* count_b);
