#pragma once

// Entity classes (1..99) and the variants that pick a row of the entity
// class table within a class. Where the table names a class, its name is
// given beside the number ("kan" for routes and so on).

#include <cstdint>

// Classes.
inline constexpr int32_t kClassSystem = 1;       // system
inline constexpr int32_t kClassCommand = 2;      // command: brackets one undo step
inline constexpr int32_t kClassMask = 4;         // mask
inline constexpr int32_t kClassViewFrame = 5;    // viewframe
inline constexpr int32_t kClassClipFrame = 6;    // clipframe
inline constexpr int32_t kClassLayerDef = 8;     // layerdef
inline constexpr int32_t kClassMeasureDef = 9;   // measure_def
inline constexpr int32_t kClassScreenName = 14;  // gamenname
// setdt: the drawing's settings entity (mode 0, mode number 0); its `ino`
// (139) subrecords list the entities a command keeps with the drawing.
inline constexpr int32_t kClassSetData = 16;
inline constexpr int32_t kClassLine = 51;          // line
inline constexpr int32_t kClassSurface = 58;       // surface
inline constexpr int32_t kClassPart = 59;          // 3dbz: 3D parts
inline constexpr int32_t kClassBuildingData = 63;  // kansyo: building frame data
inline constexpr int32_t kClassCeiling = 68;       // ceiling
inline constexpr int32_t kClassSteel = 69;         // steel
inline constexpr int32_t kClassArchCeiling = 73;   // acpltceiling: ceilings of the architecture drawing
inline constexpr int32_t kClassPipe = 75;          // pipe
inline constexpr int32_t kClassDuct = 76;          // duct
inline constexpr int32_t kClassPartHead = 77;      // buzaihed
inline constexpr int32_t kClassRoute = 91;         // kan: carries `bidx` and `pline`
inline constexpr int32_t kClassBranch = 92;        // bzi: carries `mkan` and `ekan`
inline constexpr int32_t kClassOle = 93;           // ole
inline constexpr int32_t kClassIntervention = 95;  // intervention: the check's result record

// Variants of surfaces (class 58).
inline constexpr int32_t kVariantCableRack = 59;       // surface.59
inline constexpr int32_t kVariantColouredArea = 62;    // surface.62: coloured regions
inline constexpr int32_t kVariantBall = 80;            // surface.80: interference ball marker
inline constexpr int32_t kVariantElectricFigure = 85;  // surface.85: electric figures; may be cable racks
inline constexpr int32_t kVariantArchitecture = 86;    // surface.86: architecture members
inline constexpr int32_t kVariantShape = 89;           // surface.89: shapes

// Variants of other classes.
inline constexpr int32_t kVariantHanger = 91;      // 3dbz.91
inline constexpr int32_t kVariantDamper = 14;      // duct.14
inline constexpr int32_t kVariantSleeveHead = 41;  // buzaihed.41
