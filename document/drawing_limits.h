#pragma once
// The sizes and first numbers of a drawing's tables, shared by the drawing
// object and its components.
#include <cstdint>

// Per-layer tables have one slot per layer 1..1549; slot 0 is never read.
constexpr int kLayerTableSize = 1550;
// Layers 1281..1536 are group layers with a second name each.
constexpr int kFirstGroupLayer = 1281;
constexpr int kGroupLayerCount = 256;
// The style word of a layer whose tables were never stored: colour 1 (bits
// 16-31), pen width 1 (bits 8-15), line pattern 1 (bits 0-7).
constexpr uint32_t kDefaultLayerStyle = 1u << 16 | 1u << 8 | 1u;
// The first number of the screens above the 63 sheets.
constexpr int64_t kFirstExtraScreen = 64;
