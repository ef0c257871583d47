#pragma once
// Geometry of dimensions and texts, shared by everything that draws, picks
// or exports them: terminator segments, the drawn end points and value texts
// of length and angle dimensions, the placement of a dimension's value text,
// and the measurement of text primitives (line widths, multi-line extents,
// the frame rectangle).
//
// Records are the store's primitive blocks: `pline` (PLine), `parc` (PArc),
// `ptext` (PText) and the dimension style `measuresize` (MeasureSizeRecord).
// Angles inside records are degrees; they are turned into radians with the
// kernel's pi (3.141592654). Texts inside records are EUC-JP.
//
// Fields of the text record by role:
//   angle_mode   direction mode: 0 rotation angle `a`, 1 direction `xv`,
//                2 the two vectors `xv` and `yv` (3D text)
//   vector_flag  readability options (bits 1, 2, 4, 8, see ComputeTextAxes)
//   size_mode    text kind: 0 drawing units, 2 paper millimetres,
//                3 dimension value (sizes from the dimension style)
//   dec.p        alignment 0..8 = 3 * row + column; rows 0 bottom, 1 middle,
//                2 top; columns 0 left, 1 centre, 2 right
//   w h ow oh lr ud  the six sizes: character width, character height,
//                character spacing, line spacing, horizontal margin,
//                vertical margin
//   slope        slant in degrees
//
// Fields of the dimension style by role: the terminator sizes `dot` (dot
// radius), `arrow_w` (arrow length), `arrow_h` (arrow half width), `extra1`
// (tick length), `extra2` (tick angle, degrees), `extra3` (flag length),
// `extra4` (flag offset), `extra5` (wide arrow length), `extra6` (wide arrow
// half width); `offset_u` extension length and `offset_d` shortening length
// (paper units); `round` rounding step (0: whole numbers); the six text
// sizes `text_w`, `text_h`, `text_ow`, `text_oh`, `text_lr`, `extra7`;
// `extra_no` the flag word (bit 0: thousands separators); `extra_name` the
// face name.
//
// Nothing here keeps state except the label buffers named below; nothing
// throws.
#include <cstddef>
#include <cstdint>

#include "store/number_name_index.h"

struct Index;
struct Matrix4d;
struct MeasureSizeRecord;
struct PArc;
struct PLine;
struct PText;
struct Point3d;

// Bits of a dimension's mark word (`mea` of `pline` and `parc`).
constexpr uint32_t kDimensionTextOtherSide = 0x2000000u;  // value text on the other side
constexpr uint32_t kDimensionTextReadBack = 0x4000000u;   // readable from the other side

// Room for a dimension's value text with its terminator.
constexpr size_t kDimensionLabelSize = 64;

// ---- Terminators ----------------------------------------------------------

// The line segments of the terminator of `kind` at `tip`, oriented by the
// direction from the tip to `reference`; `optional` (may be null) steers the
// side of a flag. Kinds 2, 3 arrows, 7, 8 ticks, 9..12 flags, 13 wide
// arrow; every other kind has no segments here (the canvas draws the dot of
// kinds 1 and 6 itself). Returns the number of segments written to
// starts[i]/ends[i] (0 to 3; both arrays hold 3 points).
int BuildTerminatorLines(int kind, const Point3d& tip, const Point3d& reference, const Point3d* optional,
                         const MeasureSizeRecord& style, Point3d starts[3], Point3d ends[3]);

// ---- Numbered names -------------------------------------------------------

// The text of the entity's first `numbername` subrecord whose id equals
// `id` (the data behind the id), or null when there is none or the entity
// is null. The text lives in the entity's subrecord.
const char* FindNumberName(const Index* entity, int32_t id);

// ---- Dimensions -----------------------------------------------------------

// The point of an angle dimension's arc at its start angle (atEnd 0) or end
// angle (1), and a reference point one radius along the tangent that points
// into the arc's span. Returns 0, -1 for a null output.
int ComputeAngleDimensionPoints(const PArc& arc, int atEnd, Point3d* point, Point3d* reference);

// The value texts alone: "%lg" of the rounded value; the angle followed by
// the EUC-JP half-width degree mark (0x8E 0xDF); the length with thousands
// separators when bit 0 of the style's flag word is set. A null style rounds
// to whole numbers. The text is cut to `size` (kDimensionLabelSize is
// enough). Return 0, -1 for a null output or size 0.
int FormatAngleLabel(const PArc& arc, const MeasureSizeRecord* style, char* out, size_t size);
int FormatLengthLabel(const PLine& line, const MeasureSizeRecord* style, char* out, size_t size);

// The value text of a length or angle dimension as a text record: header
// words of the line or arc, the style's six text sizes and face name (zero
// sizes and no face name without a style), kind 3, direction mode 1, the
// position, direction and alignment of the value, and the label as its
// text. `view` is the matrix through which the alignment is judged and
// `direction` the one whose first row gives the text direction (the
// identity for both when no view applies).
//
// out->text points at `textBuffer` (of `bufferSize` bytes) when one is
// given, else at a buffer of the function's own that stays valid until the
// next call of the same function. Returns 0, -1 when the line or arc or
// `out` is null (out untouched).
int FillLengthDimensionRecord(const PLine* line, const MeasureSizeRecord* style, PText* out, char* textBuffer = nullptr,
                              size_t bufferSize = 0);
int FillAngleDimensionRecord(const PArc* arc, const MeasureSizeRecord* style, const Matrix4d& view,
                             const Matrix4d& direction, PText* out, char* textBuffer = nullptr, size_t bufferSize = 0);

// The drawn end points of a length dimension: the line's ends, pushed apart
// by the extension length (terminator kind 4) or pulled together by the
// shortening length (kind 5), both divided by the scale (taken as 1 when it
// is not above 0). Without a style the line's ends are returned. Returns 0,
// -1 for a null output.
int GetLengthDimensionPoints(const PLine& line, const MeasureSizeRecord* style, double scale, Point3d* start,
                             Point3d* end);
// The same with the length scale of a view (`viewLengthScale` points at it),
// 1 when there is no view (null).
int GetLengthDimensionPointsInView(const PLine& line, const MeasureSizeRecord* style, const double* viewLengthScale,
                                   Point3d* start, Point3d* end);

// ---- Text measurement -----------------------------------------------------

// Measures the first line of an EUC-JP text with character width w, height
// h, spacing c, horizontal margin m and slant (radians): *width gets the
// sum of the character widths and of the spacings between neighbours, plus
// |tan(slant) * h| + 2m when that is not 0. A backslash before "n" or "r"
// and a line feed end the line; a backslash and four hexadecimal digits are
// one external character; a backslash before any other character is that
// character. Returns where the next line starts (the terminator when the
// text ends); a null text gives width 0 and null.
const char* ParseTextLine(const char* text, double w, double h, double c, double m, double slant, double* width);

// The widest line and the height of a multi-line text: h per line, l
// between lines, plus 2n when the height is not 0. An empty or null text
// gives 0 and 0.
void MeasureMultilineText(const char* text, double w, double h, double c, double l, double m, double n, double slant,
                          double* width, double* height);

// MeasureMultilineText with the record's text, six sizes and slant.
void MeasureTextExtents(const PText& text, double* width, double* height);

// The extents as the record's kind wants them: kind 3 with the style's six
// sizes (all 0 without a style), other kinds with the record's sizes times
// a factor (the matrix's scale factor for kind 0 with a matrix; for kind 2
// the active view's pixels per millimetre over its scale, 1 without one;
// else 1). `style` and `matrix` may be null.
void MeasureTextExtentsByKind(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix, double* width,
                              double* height);

// The base point, x and y axes of a text through the matrix (null: none),
// and the alignment after the readability rules; *optionsUsed gets the
// readability bits that were applied (1 axis reversed, 2 mirrored
// left-right, 4 mirrored top-bottom). Returns 1, or 0 when the text is
// seen edge-on or has no direction (outputs then not meaningful).
int ComputeTextAxes(const PText& text, const Matrix4d* matrix, Point3d* base, Point3d* xAxis, Point3d* yAxis,
                    int* alignment, int* optionsUsed);

// The frame rectangle of a text of width x height placed at `anchor` by the
// alignment: corner 0, then along x, then x and y, then along y.
void BuildTextFrameCorners(const Point3d& anchor, const Point3d& xAxis, const Point3d& yAxis, int alignment,
                           double width, double height, Point3d corners[4]);

// The four frame corners of a text through the matrix (null: none), with
// the extents of MeasureTextExtentsByKind. Returns 1, or 0 when the width
// or height is 0 or the axes cannot be formed.
int ComputeTextFrame(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix, Point3d corners[4]);
// The same for a transform record whose 4x4 matrix (16 doubles, row-major)
// follows its first two values; null for none.
int ComputeTextFrameAt(const PText& text, const MeasureSizeRecord* style, const double* transformRecord,
                       Point3d corners[4]);

// ---- Text styles ----------------------------------------------------------

// Fills the text record's kind, six sizes, slant and weight, and its face
// name (empty unless the set's name has 1 to 30 characters), from the text
// set of that number. No text set is loaded by this program, so every
// number gives the text set's defaults (kind 0, zero sizes, no slant, no
// weight, no face name). A null record is ignored.
void InitTextStyle(int textSetNumber, PText* record);
