#pragma once
// Conveyance pieces that come from equipment data (convert/
// equipment_made_parts.cpp): the branch node of a duct box (an equipment
// group) with its connecting port, and the straight stub solid of an
// equipment with a box extension. (The conveyance parts the equipment path
// builds, shape codes 1100 and 1101, are ConvertEquipmentPart of the
// conveyance parts.)
// UI thread only.
//
// The stub's own values are keys of the equipment attribute's text (absent:
// 0): stubPortKind (int; 4 adds 76 and 5 adds 80 to the box extension),
// stubWidth (number; 0 no stub) and stubHeight (number; 0 a round stub of
// diameter stubWidth). A duct box without a connected run takes its port
// sizes from edgeSizes ("a,b", two integers; a third of each).
#include "geometry/vector.h"

class EquipmentAttribute;
class EquipmentConverter;
class OTEntityProperty;

// The run of the stub of a single (not grouped) equipment along the third
// axis of its frame: from the frame origin, or 76 / 80 back for a
// rectangular stub of port kind 4 / 5, for the box extension plus 76 / 80.
// False (outputs untouched) when the frame has fewer than four points or a
// zero third axis, or the run or the stub width is not above 0.
bool GetEquipmentStubRun(const EquipmentAttribute& attribute, Point3d* start, Point3d* end);

// An equipment drawn with its ports (the refrigerant couplers): the cone of
// the open port drawn as its first child's first primitive, with the
// equipment's outlines, region box, part head and ports, numbered, linked
// to the figure's element and put in front of the converter's result
// chain; the equipment counts as converted, partly converted (a piece is
// missing) or, without a cone, failed and logged. False, with nothing
// done, when the figure has no equipment attribute, no child or its first
// child no primitive: the ordinary equipment conversion takes it then.
bool ConvertEquipmentWithPorts(EquipmentConverter* converter, OTEntityProperty* figure);

// Builds the stub of a single equipment as a surface entity (class 58) with
// its swept section, numbered, linked to the figure's element, given the
// current sheet and put in front of the converter's result chain. False
// when the figure has no equipment attribute, is a group, has no stub, or
// the entity cannot be made (nothing is then kept).
bool ConvertEquipmentStub(EquipmentConverter* converter, OTEntityProperty* figure);

// A duct box: an equipment group (group flag 1) becomes a fitting of shape
// code 70 at the run of its connection (the first with a connected
// element; else the first): a branch node in the middle of the run with
// the box's axis lines and box record (when the frame has four points and
// W, L and H are not 0), a route and an end node at the run's far end, all
// linked to the figure's element, named by the equipment and put in front
// of the converted-parts chain; with a box and a stub, the stub from the
// box's bottom face goes to the result chain. A single equipment gets its
// stub only (ConvertEquipmentStub). False, with nothing kept, when the
// figure has no equipment attribute, the chosen connection has no run, or
// a step fails: the ordinary equipment conversion takes the figure then.
bool ConvertEquipmentBox(EquipmentConverter* converter, OTEntityProperty* figure);
