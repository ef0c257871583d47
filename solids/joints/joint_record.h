#pragma once
// Gathering a pipe joint's data into its work record and writing it back:
// the joint's own subrecords, one port block per connected route, the
// ports the joint makes up itself, the views its route directions leave
// open, and the rotation of a joint figure into a view. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct JointPort;
struct JointWorkRecord;

// Statuses.
inline constexpr int kJointNoJktype = 0x45236001;
inline constexpr int kJointRectangularPart = 0x45236002;
inline constexpr int kJointMainFetchedNoSize = 0x45100001;
inline constexpr int kJointMainChainNoSize = 0x45100002;
inline constexpr int kJointFurtherFetchedNoSize = 0x45100003;
inline constexpr int kJointFurtherChainNoSize = 0x45100004;
inline constexpr int kJointSecondParallel = 0x45100005;
inline constexpr int kJointTooManyBranches = 0x45100006;
inline constexpr int kJointNoMainTooMany = 0x45100007;
inline constexpr int kJointAllFlexible = 0x45100008;

// Deletes every `buzaiindex` of the joint that names neither its `mkan`
// route nor an `ekan` route. Always 0.
int PruneJointPartLinks(Index* joint);

// `jktype` and `joint` subrecords into the record. 0, kJointNoJktype,
// kJointRectangularPart.
int ReadJointSubrecords(const Index* joint, JointWorkRecord* record);

// One route into a port block (zeroed first, and again on failure): id,
// jktype, the first four ksizehi values, the line the joint meets (the
// second `pline` of a double-line round duct) and the ktype. 0 or the store
// status of a missing subrecord.
int ReadRoutePort(const Index* route, JointPort* port);

// The routes named by the joint's `mkan` and `ekan` into ports 0..3, found
// in the route chain or fetched from the store (and then put into the
// chain), oriented towards the joint and ordered. 0, kJoint* statuses, a
// store status.
int CollectJointPorts(Index* joint, Index** routes, JointWorkRecord* record);

// Ports the joint's branch kind makes up (a probe port for ends and
// straight joints; sizes from the joint's own ksizehi), and the exchange
// of a reversed joint. 0 or a store or geometry status.
int PrepareJointPortGeometry(Index* joint, JointWorkRecord* record);

// The views the joint's route directions leave open, into
// `extraFigureMask` (unchanged on failure). `routes` is the route chain.
int ComputeJointOpenSides(const Index* joint, Index* routes, JointWorkRecord* record);

// The rotation that turns a joint figure into view `view` (1..5) along
// port 0, else port 2. 0; -1 for view 0 or a port line shorter than 0.1 in
// the view's plane; a geometry status.
int ComputeJointAxisRotation(int view, const JointPort ports[4], Matrix4d* matrix);

// The record back into the joint's `joint` (appended for joint number -4,
// else the first overwritten), `mkan` and `ekan` (the ports' line ids) and
// `ksizehi`. The status of the `joint` write.
int StoreJointSubrecords(Index* joint, const JointWorkRecord& record);
