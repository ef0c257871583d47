#pragma once
// Annotation texts of routes (class 91) and branch nodes (class 92).
//
// A conveyance part of the 2D drawing may carry annotation records
// (`number`, 168): the 2D application shows the part with a text stating
// its size, height and slope, or the results of a flow calculation. The
// annotation of an entity is a `ptext` (126) on the entity itself, built
// from the entity's own records, so it can be rebuilt at any time: the type
// survives in the `number` record, or in the annotation kind (the 16-bit
// word at offset 2) of the `ptext` when the `number` record is gone.
//
// Texts are Shift-JIS while they are built and EUC-JP once stored. A line
// ends with the two characters backslash and 'n' (not a line feed); the
// text renderer breaks lines there.
//
// Display settings (Ini integers, read at every build; a missing key keeps
// the default): "ConfirmTextSet" (0) text set of the annotation,
// "APConfirmTextBox" (0; not 0 draws the text boxed), "SEktakasa" (1) and
// "SEkkoubai" (1) decimals of the height and slope lines, 0..2, where 3 or
// a negative value switches the line off.
//
// Stateless; UI thread only (the store is not re-entrant).
#include <cstddef>
#include <string>

struct Index;
struct Matrix4d;

// Annotation types: the value of the `number` record and the type argument
// of the builders.
inline constexpr int kConfirmTypePipeDuct = 0;     // size, height, slope (narrow labels)
inline constexpr int kConfirmTypeDimensions = 1;   // size (height, slope)
inline constexpr int kConfirmTypeFlow = 2;         // `kryuuryou`
inline constexpr int kConfirmTypeSupplyLoad = 3;   // `kfuka`
inline constexpr int kConfirmTypeFixtures = 4;     // `ksethuzoku`
inline constexpr int kConfirmTypeDrainLoad = 5;    // `htani`
inline constexpr int kConfirmTypeVent = 6;         // `hryuuryou`
inline constexpr int kConfirmTypePipeSection = 7;  // `ksonshithu`
inline constexpr int kConfirmTypeAirflow = 8;      // `dfuuryou`
inline constexpr int kConfirmTypeDuctSection = 9;  // `dsonshithu`
inline constexpr int kConfirmTypeHeads = 10;       // `sphed`

// Error bits that BuildCalcResultText and BuildConfirmText OR into the
// caller's word (the caller starts it at 0).
inline constexpr int kConfirmErrorKind = 0x1;         // annotation kind above 12
inline constexpr int kConfirmErrorPipeDuct = 0x2;     // type 0: a record is missing
inline constexpr int kConfirmErrorDimensions = 0x4;   // type 1: a record is missing
inline constexpr int kConfirmErrorFlow = 0x8;         // types 2..10: the type's record
inline constexpr int kConfirmErrorSupplyLoad = 0x10;  //   is missing (types 2..6, 8
inline constexpr int kConfirmErrorFixtures = 0x20;    //   and 10 then show the size
inline constexpr int kConfirmErrorDrainLoad = 0x40;   //   block instead)
inline constexpr int kConfirmErrorVent = 0x80;
inline constexpr int kConfirmErrorPipeSection = 0x100;
inline constexpr int kConfirmErrorAirflow = 0x200;
inline constexpr int kConfirmErrorDuctSection = 0x400;
inline constexpr int kConfirmErrorHeads = 0x800;
inline constexpr int kConfirmErrorType = 0x1000;       // type not 0..10
inline constexpr int kConfirmErrorHeadsFlow = 0x4000;  // type 10: no `kryuuryou` (flow 0)

// The size of the text buffer the system gives an annotation; every text
// built here is shorter.
inline constexpr size_t kConfirmTextSize = 1040;

// The annotation type an annotation kind (the `ptext` word at offset 2)
// stands for: 0 -> 1, 1 -> 10, 2 -> 4, 4 -> 5, 5 -> 8, 6 -> 6, 7 -> 7,
// 10 -> 3, 11 -> 9, 12 -> 2; -1 for the kinds that stand for none (3, 8,
// 9) and for kinds outside 0..12.
int AnnotationTypeOfKind(int kind);

// Gives the route or branch node E its annotation of type t:
// - route: the line is `pline` 2 for a double-line duct (drawing style code
//   0 and a duct material), else `pline` 1. Its ends through the view
//   matrix must lie more than 0.1 apart in plan. The text stands at the
//   line's midpoint, turned by the plan direction from the viewed end to
//   the viewed start so that it reads upright (angles above 90.1 and up
//   to 270.1 are turned by 180); a double-line pipe's text stands half its
//   outer size (half the pair's sizes for a refrigerant pair) beside the
//   axis on the left of the reading direction, the offset turned by the
//   placement matrix.
// - branch node: at its first `ppoint`, angle 0.
// Stores t as E's first `number`, builds the text and stores it as E's
// first `ptext` (EUC-JP, styled by "ConfirmTextSet", bottom centre);
// `kind` above 0 becomes the annotation kind, the style word is
// (highByte << 8) | lowByte.
// Results: 0 when built, and 0 with nothing changed for another class, a
// route shorter than 0.1 in plan, or an entity whose class cannot be read;
// the store status of a missing `jktype`, `pline` or `ppoint` (nothing
// changed). When the `number` cannot be stored, the text builder answers
// -1 or -2, or the text is empty, every `ptext` and `number` of E is
// deleted and the store status, the builder's result or 0 is returned.
// `errorBits` may be null.
int BuildConfirmText(Index* entity, int type, const Matrix4d& placement, const Matrix4d& view, int kind, int highByte,
                     int lowByte, int* errorBits);

// Builds the annotation text of type `type` (below 0: the entity's own
// type, from its `number`, else from the annotation kind of its `ptext`)
// into *text (Shift-JIS; emptied first). 0 when built (possibly empty;
// a missing record sets the type's error bit, and types 2..6, 8 and 10
// show the size block instead); kCalcTextUnknownType for an annotation
// kind above 12 (bit 0x1) or a type outside 0..10 (bit 0x1000);
// kCalcTextNoType when the type is below 0 and the entity has neither a
// `number` nor a `ptext`. `errorBits` may be null.
inline constexpr int kCalcTextUnknownType = -1;
inline constexpr int kCalcTextNoType = -2;
int BuildCalcResultText(const Index* entity, std::string* text, int type, int* errorBits);

// The builders of the types: 1 built, 0 a needed record is missing (the
// text then holds what was built so far). Types 2..10 begin with the size
// block (empty when it cannot be built).
int ConfirmTextPipeDuct(const Index* entity, std::string* text);     // 0
int ConfirmTextDimensions(const Index* entity, std::string* text);   // 1
int ConfirmTextFlow(const Index* entity, std::string* text);         // 2
int ConfirmTextSupplyLoad(const Index* entity, std::string* text);   // 3
int ConfirmTextFixtures(const Index* entity, std::string* text);     // 4
int ConfirmTextDrainLoad(const Index* entity, std::string* text);    // 5
int ConfirmTextVent(const Index* entity, std::string* text);         // 6
int ConfirmTextPipeSection(const Index* entity, std::string* text);  // 7
int ConfirmTextAirflow(const Index* entity, std::string* text);      // 8
int ConfirmTextDuctSection(const Index* entity, std::string* text);  // 9
// Type 10; sets bit 0x4000 when the route has no `kryuuryou` (flow 0).
// `errorBits` may be null.
int ConfirmTextHeads(const Index* entity, std::string* text, int* errorBits);

// The size block: size line, height line and slope line with the wide
// labels. 1 built, 0 when `jktype` or `ksizehi` is missing (text empty) or
// a needed `pline` is missing (text holds the lines so far).
int ConfirmSizeBlock(const Index* entity, std::string* text);

// The value rounded half away from zero to n decimals (scaled by 10^n,
// split into whole and fraction). A value too large to carry a fraction at
// that scale comes back unchanged.
double RoundForText(double value, int decimals);
