#pragma once
// A straight pipe run between two fittings and the route's centre line, and
// the pieces every run builder shares: the route's two fittings, the ends
// of a run between their port lines, and the centre line.
//
// A port line is the class-51 line a builder leaves at a fitting's port:
// its `pline` runs from a point inside the fitting to the port face, its
// `jsize` (37) holds the port's sizes (third real: the distance from the
// fitting's reference point to the port; fourth real: an offset of the pipe
// end, negative values move the end off the face; the integer: 0 marks an
// end whose face is a joint face). A fitting names one port line per view
// for each of its routes (FindPortEntityIds). Port lines are looked up in
// the solid chain first, then in the drawing by number.
//
// Views: 0 the 3D model, 1..5 the plan and the four side views (drawn in
// the plane PartAxisOrder gives for the view). UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "solids/common/builder_helpers.h"

struct Index;

// GetPipeRunEnds: the port lines leave less than 0.1 between their faces
// (the ends are still given).
inline constexpr int kPipeRunNoRoom = 0x35FFF;
// GetPipeRunEnds: a view index above 5.
inline constexpr int kPipeRunBadView = 0x36000;
// GetPipeRunEnds: the inner points of the two port lines are closer than
// 0.1.
inline constexpr int kPipeRunPortsTouch = 221181;
// GetPipeRunEnds: the inner points coincide in the view's plane.
inline constexpr int kPipeRunFlatInView = 221182;
// BuildPipeRun: a null route or solid chain argument.
inline constexpr int kPipeRunBadArgument = 0x36001;
// GetPipeRunEnds: the view index meaning "view 0 measured with the jsize
// distances".
inline constexpr int kPipeRunJsizeView = -1;

// The run builder of pipe materials without a pipe size table ("non") and
// of table materials whose ktype marks them plain: one cylinder between the
// port faces of the two fittings (two touching cylinders for a
// refrigerant pair) in view 0, outlines and a band in the views 1..5 that
// "Jointcal1".."Jointcal5" switch on, and a dotdashed centre line (none for
// a refrigerant pair). The route's first `bziidx` names the first entity
// made; its line tag becomes 4 (0 when nothing was made). Views and pipes
// that cannot be built are skipped; 0, or the first failure of the centre
// line, the fitting and route reads, the numbering or the finishing (the
// route's chain is freed then and the route names none of it), or
// kPipeRunBadArgument.
int32_t BuildPipeRun(Index* route, Index* fittings, Index** solids);

// The fittings named by the route's `bidx` entries 2 (start) and 3 (end),
// each from the fitting chain, else the drawing by number. 0, or the store
// status of the `bidx` read or of a failed look-up (outputs null then).
int GetRouteFittings(const Index* route, Index* fittings, Index** first, Index** second);

// The entity named by id (solid chain first, then the drawing), or null
// for id 0 or an id found in neither.
Index* FindPortLine(Index* solids, uint64_t id);

// The ends of a run between the port lines named by the view's entry of
// ids1 and ids2, for the fittings' reference points p and q. View 1..5:
// the port faces as they lie in that view's plane; view 0: the port faces
// (with plainFlag 0 pulled back by a negative jsize offset); view
// kPipeRunJsizeView: measured from p and q by the jsize distances. 0,
// kPipeRunNoRoom (ends set), kPipeRunBadView, kPipeRunPortsTouch,
// kPipeRunFlatInView.
int GetPipeRunEnds(int view, int plainFlag, const uint64_t ids1[kFigureViewCount],
                   const uint64_t ids2[kFigureViewCount], const Point3d& p, const Point3d& q, Point3d* end1,
                   Point3d* end2, Index* solids);

// A pipe body (class 75, mode 1, the mode number, solid style) with one
// cylinder of radius |diameter| / 2 from end 1 to end 2. 0 with *entity,
// or the status (-1 for coinciding ends) with *entity null.
int BuildPipeCylinder(const Point3d& end1, const Point3d& end2, double diameter, int32_t layer, int32_t modeNo,
                      Index** entity);
// The two outlines (class 51, solid style) of a pipe in view 1..5, put in
// front of *chain.
int BuildPipeOutlineLines(int view, const Point3d& end1, const Point3d& end2, double diameter, int32_t layer,
                          int32_t modeNo, Index** chain);
// The band (a class-75 body with one `sline2`) of a pipe in view 1..5, put
// in front of *chain.
int BuildPipeBand(int view, const Point3d& end1, const Point3d& end2, double diameter, int32_t layer, int32_t modeNo,
                  Index** chain);

// The end points of the route's centre line: each fitting's reference point,
// moved to its port face for bends ("bendo" joints) and for duct fittings
// outside the round-duct group or of a box kind; a fitting of duct sub type
// 517 takes the face point of its view-0 port line. 0, or the failure of a
// reference point read or of GetPipeRunEnds (kPipeRunNoRoom counts as
// success).
int GetRouteFittingPoints(const Index* fitting1, const Index* fitting2, const uint64_t ids1[kFigureViewCount],
                          const uint64_t ids2[kFigureViewCount], Point3d* point1, Point3d* point2, Index* solids);

// The route's centre line: a class-51 dotdashed line on the route's layer
// (mode 1, mode number 8 for duct materials, else 9) between the fitting
// points, laid onto the route's axis line when it has one and lengthened
// by the sleeve length. 0 with *line (not numbered), or the first failure
// with *line null.
int BuildRouteCentreLine(Index* route, Index* fittings, Index* solids, Index** line);
