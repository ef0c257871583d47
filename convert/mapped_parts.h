#pragma once
// Mapped conveyance parts and user parts: conveyance figures that the
// conveyance-part table does not build (user parts drawn in the 2D
// application, parts made from equipment, hangers, bolts and steel
// members) go through the conveyance mapping table (convert/mapped_parts.cpp,
// ConveyanceConverter::ConvertMappedPart and ConvertUserPart). UI thread
// only.
//
// Besides the keys of convert/conveyance_attribute.h a mapped part's
// attribute may carry (absent: the default in brackets; a value that does
// not read makes the part unconvertible):
//   partParameters   up to 8 numbers "a,b,..." (zeros), placeholders "\n"
//   coverThickness   number (0); coverFlag int (0; 1 the part has a cover)
//   renderPalette    int (0; 1 the drawing's colours are render colours)
// The part's pipe sizes are the diameters of its round connections, its
// duct sizes the width and height of its rectangular ones, its refrigerant
// sizes the two sizes of its paired ones, its part values ("&n") the
// record's partValues; its connections are the element
// numbers of its link entries.
#include <string>
#include <vector>

struct ConveyancePartAttribute;
struct ConveyancePartValues;
struct Index;
struct Point3d;
class OTAttributeProperty;

// "DSNTHANG01" and "DSNTBOLT01" (exact).
bool IsHangerOrBoltName(const ConveyancePartAttribute& part);
// The five steel section codes "DSNTKOZIL0", "DSNTKOZIC0", "DSNTKOZIH0",
// "DSNTKOZIO0", "DSNTKOZIB0" (exact).
bool IsSteelSectionName(const ConveyancePartAttribute& part);

// The family of a user part's service by the figure kind: 8704 or 8705 4,
// 8706 2, 8960 or 8961 3, any other 1.
int GetUserPartFamily(int figureKind);

// The size text of a user part: the distinct sizes as integers, largest
// first, "%d" then "X%d", then "A" ("A" alone without sizes).
std::string MakeUserPartSizeText(const std::vector<double>& sizes);

// The values a mapped part hands to the mapping table and the parametric
// parts, from the part record and the attribute's further keys (above);
// `renderPalette` may be null. False when a further key does not read.
bool ReadMappedPartValues(const OTAttributeProperty& attribute, const ConveyancePartAttribute& part,
                          ConveyancePartValues* values, int* renderPalette);

// Moves the ends of the entity's cylinders (`scircle2`) that lie within 1
// (inclusive, in every coordinate) of extra point i onto point i, for
// i < count, where the two points differ by more than 0.001 in some
// coordinate. The number of ends moved.
int CorrectCylinderEnds(Index* entity, const std::vector<Point3d>& points, const std::vector<Point3d>& extraPoints,
                        size_t count);
