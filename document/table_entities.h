#pragma once
// The drawing's tables travel inside the drawing as ordinary entities of
// the store, one entity per table kind (mode 0, mode number 0, the first
// visible entity of its class):
//
//   layer tables   class 8   layeratr #1 styles, #2 values, #3 group
//                            indexes; name #1..#1550 layer names,
//                            #1551..#1806 second names of the group layers;
//                            string #1..#5 the names of codes 1001..1005,
//                            then one string per layer group; flag #k the
//                            value of layer group k
//   masks          class 4   entitymask, layermask, modelmask, drawmask
//   dimensions     class 9   measuresize (read from class 16 when there is
//                            no class 9)
//   screens        class 14  per screen i: name #i, flag #i, and its paper:
//                            string #i, number #i, dloc #i (width, height);
//                            int #1 the current screen; mat4 #k layout k
//   highest numbers class 1  one per mode and mode number: entitycount
//   entity links   class 17  see document/link_table.h
//
// The operations are members of Database (document/database.h):
// LoadDrawingTables after a drawing was read, SaveDrawingTables right before
// it is written, and the Commit... operations at the end of a command that
// changed a table. Texts are kept as the drawing stores them.
#include <cstdint>

#include "store/entity_classes.h"
#include "store/value_records.h"

class Database;
struct Index;
class LayoutData;

// The layer of the origin axes.
constexpr int32_t kOriginAxesLayer = 1539;

// Codes 1001..1005 hold the five texts of the layer-definition entity.
constexpr uint32_t kFirstLayerDefCode = 1001;
constexpr int kLayerDefCodeCount = 5;

// Puts an entity at the head of the current store's chain. The undone
// versions that lie in front of the head stay in front of the new head, so
// that a redo still finds them and closing the drawing still frees them.
void LinkAtStoreHead(Index* entity);

// The one layer group of a drawing that stores none ("未設定", value 0).
const char* UnsetLayerGroupName();

// The default dimension settings: the first fourteen doubles get
// 0.4, 3.0, 0.8, 3.0, 45.0, 3.0, 0.8, 4.5, 1.2, 2.0, 2.0, 1.0, 3.0, 3.0,
// bytes 112..148 become zero, the rest of the block is kept.
void SetDefaultMeasureSize(MeasureSizeRecord* block);

// A layout as the 16 doubles of a `mat4` and back (ints stored as doubles
// and read back truncated toward zero).
void LayoutToMatrix(const LayoutData& layout, Mat4Record* matrix);
void LayoutFromMatrix(const Mat4Record& matrix, LayoutData* layout);
