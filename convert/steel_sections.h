#pragma once
// Solids of steel members (angles, channels, H sections, boxes and round
// tubes of supports and frames): each member is one part entity whose
// solids are swept rectangles (`srectangle2`) or one cylinder (`scircle2`)
// along the member, from its first point to its second.
//
// The section frame of a member comes from its points q0, q1 and q2:
// v = unit(q1 - q0) runs along the member, e = q1 - q0 is its whole length,
// u = unit(q2 - q0) is the first section axis and w (v turned 90 degrees
// about u, u x v when they are perpendicular) the second. Angles, channels
// and H sections have their corner at q0 and span u from 0 to a and w from
// 0 to b (a channel opens towards +w); a box is centred on q0. Sizes of a
// rectangle are its width along u and its depth along w.
#include <string>

#include "geometry/vector.h"
#include "handover/figure_props.h"

struct Index;
struct SRectangle2;

// The five main part codes of steel members.
inline constexpr char kSteelAngleCode[] = "DSNTKOZIL0";
inline constexpr char kSteelChannelCode[] = "DSNTKOZIC0";
inline constexpr char kSteelHCode[] = "DSNTKOZIH0";
inline constexpr char kSteelBoxCode[] = "DSNTKOZIB0";
inline constexpr char kSteelRoundCode[] = "DSNTKOZIO0";
// The display variant of a steel member's entity.
inline constexpr int kSteelSectionVariant = 56;

// The section frame of three points (q0, q1, q2). 1 with the axes, 0 (the
// outputs untouched) unless there are exactly 3 points or when q1 or q2
// coincides with q0.
int GetSectionFrame(const FPointArray& points, Point3d* u, Point3d* w, Point3d* v, Point3d* e);

// An `srectangle2` swept from the rectangle about `centre` (X axis u,
// normal v, width along u, depth across it) to the same rectangle moved
// by e; its four edge flags 1, every other field 0.
void MakeSweptRectangle(const Point3d& centre, const Point3d& u, const Point3d& v, const Point3d& e, double width,
                        double depth, SRectangle2* out);

// The rectangles of a section appended to the entity in one go (a = the
// size along u, b along w, c the web or wall and d the flange thickness;
// the box takes c as its side walls and d as its top and bottom walls). 1
// when they were added; 0 for a frame that cannot be made (nothing added)
// or a failed append.
int BuildAngleSection(const FPointArray& points, double a, double b, double c, double d, Index* entity);
int BuildChannelSection(const FPointArray& points, double a, double b, double c, double d, Index* entity);
int BuildHSection(const FPointArray& points, double a, double b, double c, double d, Index* entity);
int BuildBoxSection(const FPointArray& points, double a, double b, double c, double d, Index* entity);
// One cylinder of diameter D from q0 to q1 (first axis (1, 1, 1)
// normalised, edge flag 1). 1 when added; 0 unless there are exactly 2
// points, when they coincide, or when the append fails.
int BuildRoundSection(const FPointArray& points, double diameter, Index* entity);

// The section of a main part code with its sizes from the part values
// (&1..&4 = values[0..3]: angle, channel and H a = &1, b = &2, c = &3 / 100,
// d = &4 / 100; box a = &1, b = &2, c = d = &3 / 10; round D = &1 / 10). 1
// when the solids were added; 0 for another code or when the builder
// refused.
int BuildSteelSection(const std::string& code, const double values[4], const FPointArray& points, Index* entity);
