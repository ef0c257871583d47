// Entity class and group tables, and the parser of type list texts.
#include "store/class_table.h"

#include <cstdint>
#include <string_view>

#include "platform/text.h"
#include "store/index.h"

namespace {

// One row per entity type. The position of a row in kClassTable is its type index, which the rest
// of the code passes around as a plain int, so inserting or reordering rows changes the meaning of
// every index behind them.
struct ClassRow {
  const char* name;         // base name, '.', variant number
  const char* captionUtf8;  // shown to the user in CP932
  int32_t classNo;
  int32_t variant;
  // A number of kGroupTable, 1 to 15 in the real rows. The fallback row holds 0, which is also the
  // position of the group table's own fallback.
  int32_t group;
  // 0 in every row, and TableIsConsistent insists on it, so GetTypeSubgroup gives 0 for any index.
  int32_t subgroup;
  // Shared by a class and its variants. The fallback row has 1000, above the 999 that is the
  // largest order of the real rows.
  int32_t order;
  // A bit set that TestClassFlag tests; 11, for example, is bits 8, 2 and 1 together.
  int32_t flags;
};

// Rows 1..99 are the base types (row i is class i, variant 0); row 99 + v is
// variant v of the class given in its class column. Variants share the
// group, order and flags of their base type except the print centre lines.
constexpr ClassRow kClassTable[kEntityTypeCount + 1] = {
    {nullptr, nullptr, 0, 0, 0, 0, 1000, 0},                            // 0: fallback
    {"system.0", "システム", 1, 0, 1, 0, 999, 11},                      // 1
    {"command.0", "コマンド", 2, 0, 1, 0, 999, 11},                     // 2
    {"mark.0", "マーク", 3, 0, 1, 0, 999, 11},                          // 3
    {"mask.0", "マスク", 4, 0, 1, 0, 999, 11},                          // 4
    {"viewframe.0", "ビュー枠", 5, 0, 1, 0, 999, 11},                   // 5
    {"clipframe.0", "クリップ枠", 6, 0, 1, 0, 999, 11},                 // 6
    {"partdef.0", "部品定義", 7, 0, 1, 0, 999, 11},                     // 7
    {"layerdef.0", "レイヤー定義", 8, 0, 1, 0, 999, 11},                // 8
    {"measure_def.0", "寸法線の設定", 9, 0, 1, 0, 999, 11},             // 9
    {"author.0", "作成者", 10, 0, 1, 0, 999, 11},                       // 10
    {"loguser.0", "ログユーザー", 11, 0, 1, 0, 999, 11},                // 11
    {"dxfblock.0", "DXFブロック", 12, 0, 1, 0, 999, 11},                // 12
    {"block.0", "ブロック", 13, 0, 1, 0, 999, 11},                      // 13
    {"gamenname.0", "画面名", 14, 0, 1, 0, 999, 11},                    // 14
    {"raster.0", "ラスター", 15, 0, 1, 0, 999, 11},                     // 15
    {"setdt.0", "設定データ", 16, 0, 1, 0, 999, 11},                    // 16
    {"autolayer.0", "自動レイヤー", 17, 0, 1, 0, 999, 11},              // 17
    {"frame.0", "躯体情報", 18, 0, 1, 0, 999, 9},                       // 18
    {"direction.0", "方位", 19, 0, 1, 0, 999, 9},                       // 19
    {"gaku.0", "額縁", 20, 0, 1, 0, 999, 9},                            // 20
    {"acauto.0", "躯体の自動設定", 21, 0, 1, 0, 999, 11},               // 21
    {"bnk.0", "旧分岐", 22, 0, 2, 0, 999, 9},                           // 22
    {"ashin.0", "旧通り芯", 23, 0, 2, 0, 999, 9},                       // 23
    {"adoor.0", "旧建具", 24, 0, 2, 0, 999, 9},                         // 24
    {"kansizetable.0", "旧管サイズ表", 25, 0, 2, 0, 999, 9},            // 25
    {"knzihed.0", "旧管材ヘッド", 26, 0, 2, 0, 999, 9},                 // 26
    {"buzaitable.0", "旧部材表", 27, 0, 2, 0, 999, 9},                  // 27
    {"jksettable.0", "旧条件設定表", 28, 0, 2, 0, 999, 9},              // 28
    {"totaldat.0", "旧集計データ", 29, 0, 2, 0, 999, 9},                // 29
    {"frangl.0", "旧フランジ（大）", 30, 0, 2, 0, 999, 9},              // 30
    {"frangs.0", "旧フランジ（小）", 31, 0, 2, 0, 999, 9},              // 31
    {"dline.0", "旧二重線", 32, 0, 2, 0, 999, 9},                       // 32
    {"threed.0", "旧３Ｄ", 33, 0, 2, 0, 999, 9},                        // 33
    {"front.0", "旧正面図", 34, 0, 2, 0, 999, 9},                       // 34
    {"back.0", "旧背面図", 35, 0, 2, 0, 999, 9},                        // 35
    {"right.0", "旧右側面図", 36, 0, 2, 0, 999, 9},                     // 36
    {"left.0", "旧左側面図", 37, 0, 2, 0, 999, 9},                      // 37
    {"part.0", "旧部品", 38, 0, 2, 0, 999, 9},                          // 38
    {"plotframe.0", "旧印刷枠", 39, 0, 2, 0, 999, 9},                   // 39
    {"currentmode.0", "旧現在モード", 40, 0, 2, 0, 999, 9},             // 40
    {"devicespec.0", "旧機器仕様", 41, 0, 2, 0, 999, 9},                // 41
    {"polyline.0", "旧ポリライン", 42, 0, 2, 0, 999, 9},                // 42
    {"polygon.0", "旧多角形", 43, 0, 2, 0, 999, 9},                     // 43
    {"rectangle.0", "旧矩形", 44, 0, 2, 0, 999, 9},                     // 44
    {"grid.0", "旧グリッド", 45, 0, 2, 0, 999, 9},                      // 45
    {"tube.0", "旧チューブ", 46, 0, 2, 0, 999, 9},                      // 46
    {"spline.0", "旧スプライン", 47, 0, 2, 0, 999, 9},                  // 47
    {"layername.0", "旧レイヤー名", 48, 0, 2, 0, 999, 9},               // 48
    {"acplt2.0", "旧建築作図２", 49, 0, 2, 0, 999, 9},                  // 49
    {"point.0", "点", 50, 0, 3, 0, 300, 0},                             // 50
    {"line.0", "線", 51, 0, 3, 0, 302, 0},                              // 51
    {"circle.0", "円", 52, 0, 3, 0, 303, 0},                            // 52
    {"arc.0", "円弧", 53, 0, 3, 0, 304, 0},                             // 53
    {"ellipse.0", "楕円", 54, 0, 3, 0, 305, 0},                         // 54
    {"elliparc.0", "楕円弧", 55, 0, 3, 0, 306, 0},                      // 55
    {"text.0", "文字", 56, 0, 4, 0, 301, 4},                            // 56
    {"measure.0", "寸法線", 57, 0, 5, 0, 307, 4},                       // 57
    {"surface.0", "面", 58, 0, 6, 0, 308, 0},                           // 58
    {"3dbz.0", "３Ｄ部材", 59, 0, 6, 0, 309, 0},                        // 59
    {"bitmap.0", "ビットマップ", 60, 0, 15, 0, 310, 8},                 // 60
    {"url.0", "ＵＲＬ", 61, 0, 15, 0, 311, 0},                          // 61
    {"cube.0", "直方体", 62, 0, 7, 0, 201, 0},                          // 62
    {"kansyo.0", "干渉物", 63, 0, 7, 0, 202, 0},                        // 63
    {"acplt.0", "建築作図", 64, 0, 7, 0, 203, 0},                       // 64
    {"sill.0", "敷居", 65, 0, 15, 0, 204, 0},                           // 65
    {"cover.0", "カバー", 66, 0, 7, 0, 205, 0},                         // 66
    {"slab.0", "スラブ", 67, 0, 15, 0, 206, 0},                         // 67
    {"ceiling.0", "天井", 68, 0, 15, 0, 207, 0},                        // 68
    {"steel.0", "鉄骨", 69, 0, 8, 0, 208, 0},                           // 69
    {"acmark.0", "建築記号", 70, 0, 7, 0, 209, 0},                      // 70
    {"acpltbuzaihed.0", "建築作図の部材ヘッド", 71, 0, 15, 0, 210, 0},  // 71
    {"acpltslab.0", "建築作図のスラブ", 72, 0, 15, 0, 211, 0},          // 72
    {"acpltceiling.0", "建築作図の天井", 73, 0, 15, 0, 212, 0},         // 73
    {"acpltsteel.0", "建築作図の鉄骨", 74, 0, 8, 0, 213, 0},            // 74
    {"pipe.0", "配管", 75, 0, 9, 0, 100, 4},                            // 75
    {"duct.0", "ダクト", 76, 0, 10, 0, 101, 4},                         // 76
    {"buzaihed.0", "部材ヘッド", 77, 0, 11, 0, 3, 8},                   // 77
    {"spheddt.0", "スプリンクラーヘッド", 78, 0, 12, 0, 4, 8},          // 78
    {"kuti.0", "吹出口", 79, 0, 15, 0, 5, 0},                           // 79
    {"dkigou.0", "ダクト記号", 80, 0, 15, 0, 6, 0},                     // 80
    {"denkiline.0", "電気配線", 81, 0, 15, 0, 400, 0},                  // 81
    {"denkikigou.0", "電気記号", 82, 0, 15, 0, 401, 0},                 // 82
    {"akabe.0", "壁の芯線", 83, 0, 13, 0, 8, 0},                        // 83
    {"apart.0", "建築部品", 84, 0, 13, 0, 9, 0},                        // 84
    {"across.0", "建築の交差部", 85, 0, 13, 0, 10, 0},                  // 85
    {"aenv.0", "建築の周辺", 86, 0, 13, 0, 11, 0},                      // 86
    {"acpltkabe.0", "建築作図の壁", 87, 0, 15, 0, 12, 0},               // 87
    {"acpltpart.0", "建築作図の部品", 88, 0, 15, 0, 13, 0},             // 88
    {"acpltcross.0", "建築作図の交差部", 89, 0, 15, 0, 14, 0},          // 89
    {"acpltenv.0", "建築作図の周辺", 90, 0, 15, 0, 15, 0},              // 90
    {"kan.0", "配管・ダクトの管路", 91, 0, 14, 0, 1, 8},                // 91
    {"bzi.0", "分岐", 92, 0, 15, 0, 999, 8},                            // 92
    {"ole.0", "ＯＬＥ", 93, 0, 15, 0, 312, 8},                          // 93
    {"afillface.0", "塗りつぶし面", 94, 0, 15, 0, 214, 0},              // 94
    {"intervention.0", "干渉チェック", 95, 0, 1, 0, 999, 11},           // 95
    {"floordata.0", "フロアデータ", 96, 0, 1, 0, 999, 11},              // 96
    {"setrender.0", "レンダリング設定", 97, 0, 1, 0, 999, 11},          // 97
    {"change_color.0", "色の変更", 98, 0, 1, 0, 999, 11},               // 98
    {"texture.0", "テクスチャ", 99, 0, 15, 0, 313, 0},                  // 99
    {"kan.1", "配管の管路", 91, 1, 14, 0, 1, 8},                        // 100
    {"kan.2", "ダクトの管路", 91, 2, 14, 0, 1, 8},                      // 101
    {"kan.3", "配管・ダクトの管路（種別3）", 91, 3, 14, 0, 1, 8},       // 102
    {"kan.4", "配管・ダクトの管路（種別4）", 91, 4, 14, 0, 1, 8},       // 103
    {"bzi.5", "分岐（種別5）", 92, 5, 15, 0, 999, 8},                   // 104
    {"bzi.6", "分岐（種別6）", 92, 6, 15, 0, 999, 8},                   // 105
    {"bzi.7", "分岐（種別7）", 92, 7, 15, 0, 999, 8},                   // 106
    {"bzi.8", "分岐（種別8）", 92, 8, 15, 0, 999, 8},                   // 107
    {"pipe.9", "配管", 75, 9, 9, 0, 100, 4},                            // 108
    {"pipe.10", "配管（種別10）", 75, 10, 9, 0, 100, 4},                // 109
    {"pipe.11", "配管（種別11）", 75, 11, 9, 0, 100, 4},                // 110
    {"pipe.12", "配管（種別12）", 75, 12, 9, 0, 100, 4},                // 111
    {"duct.13", "ダクト（種別13）", 76, 13, 10, 0, 101, 4},             // 112
    {"duct.14", "ダクト（種別14）", 76, 14, 10, 0, 101, 4},             // 113
    {"duct.15", "ダクト（種別15）", 76, 15, 10, 0, 101, 4},             // 114
    {"duct.16", "ダクト（種別16）", 76, 16, 10, 0, 101, 4},             // 115
    {"duct.17", "ダクト（種別17）", 76, 17, 10, 0, 101, 4},             // 116
    {"duct.18", "ダクト（種別18）", 76, 18, 10, 0, 101, 4},             // 117
    {"duct.19", "ダクト（種別19）", 76, 19, 10, 0, 101, 4},             // 118
    {"duct.20", "ダクト（種別20）", 76, 20, 10, 0, 101, 4},             // 119
    {"duct.21", "ダクト（種別21）", 76, 21, 10, 0, 101, 4},             // 120
    {"duct.22", "ダクト（種別22）", 76, 22, 10, 0, 101, 4},             // 121
    {"buzaihed.23", "部材ヘッド（種別23）", 77, 23, 11, 0, 3, 8},       // 122
    {"buzaihed.24", "部材ヘッド（種別24）", 77, 24, 11, 0, 3, 8},       // 123
    {"buzaihed.25", "部材ヘッド（種別25）", 77, 25, 11, 0, 3, 8},       // 124
    {"buzaihed.26", "部材ヘッド（種別26）", 77, 26, 11, 0, 3, 8},       // 125
    {"buzaihed.27", "部材ヘッド（種別27）", 77, 27, 11, 0, 3, 8},       // 126
    {"buzaihed.28", "部材ヘッド（種別28）", 77, 28, 11, 0, 3, 8},       // 127
    {"buzaihed.29", "部材ヘッド（種別29）", 77, 29, 11, 0, 3, 8},       // 128
    {"buzaihed.30", "部材ヘッド（種別30）", 77, 30, 11, 0, 3, 8},       // 129
    {"buzaihed.31", "部材ヘッド（種別31）", 77, 31, 11, 0, 3, 8},       // 130
    {"buzaihed.32", "部材ヘッド（種別32）", 77, 32, 11, 0, 3, 8},       // 131
    {"buzaihed.33", "部材ヘッド（種別33）", 77, 33, 11, 0, 3, 8},       // 132
    {"buzaihed.34", "部材ヘッド（種別34）", 77, 34, 11, 0, 3, 8},       // 133
    {"buzaihed.35", "部材ヘッド（種別35）", 77, 35, 11, 0, 3, 8},       // 134
    {"buzaihed.36", "部材ヘッド（種別36）", 77, 36, 11, 0, 3, 8},       // 135
    {"buzaihed.37", "部材ヘッド（種別37）", 77, 37, 11, 0, 3, 8},       // 136
    {"buzaihed.38", "部材ヘッド（種別38）", 77, 38, 11, 0, 3, 8},       // 137
    {"buzaihed.39", "部材ヘッド（種別39）", 77, 39, 11, 0, 3, 8},       // 138
    {"buzaihed.40", "部材ヘッド（種別40）", 77, 40, 11, 0, 3, 8},       // 139
    {"buzaihed.41", "部材ヘッド（種別41）", 77, 41, 11, 0, 3, 8},       // 140
    {"buzaihed.42", "部材ヘッド（種別42）", 77, 42, 11, 0, 3, 8},       // 141
    {"buzaihed.43", "部材ヘッド（種別43）", 77, 43, 11, 0, 3, 8},       // 142
    {"buzaihed.44", "部材ヘッド（種別44）", 77, 44, 11, 0, 3, 8},       // 143
    {"buzaihed.45", "部材ヘッド（種別45）", 77, 45, 11, 0, 3, 8},       // 144
    {"buzaihed.46", "部材ヘッド（種別46）", 77, 46, 11, 0, 3, 8},       // 145
    {"buzaihed.47", "部材ヘッド（種別47）", 77, 47, 11, 0, 3, 8},       // 146
    {"buzaihed.48", "部材ヘッド（種別48）", 77, 48, 11, 0, 3, 8},       // 147
    {"duct.49", "ダクト（種別49）", 76, 49, 10, 0, 101, 4},             // 148
    {"duct.50", "ダクト（種別50）", 76, 50, 10, 0, 101, 4},             // 149
    {"duct.51", "ダクト（種別51）", 76, 51, 10, 0, 101, 4},             // 150
    {"duct.52", "ダクト（種別52）", 76, 52, 10, 0, 101, 4},             // 151
    {"duct.53", "ダクト（種別53）", 76, 53, 10, 0, 101, 4},             // 152
    {"buzaihed.54", "部材ヘッド（種別54）", 77, 54, 11, 0, 3, 8},       // 153
    {"buzaihed.55", "部材ヘッド（種別55）", 77, 55, 11, 0, 3, 8},       // 154
    {"3dbz.56", "鋼材", 59, 56, 6, 0, 309, 0},                          // 155
    {"duct.57", "ダクト（種別57）", 76, 57, 10, 0, 101, 4},             // 156
    {"buzaihed.58", "部材ヘッド（種別58）", 77, 58, 11, 0, 3, 8},       // 157
    {"surface.59", "面（種別59）", 58, 59, 6, 0, 308, 0},               // 158
    {"measure.60", "寸法線（種別60）", 57, 60, 5, 0, 307, 4},           // 159
    {"measure.61", "寸法線（種別61）", 57, 61, 5, 0, 307, 4},           // 160
    {"surface.62", "面（種別62）", 58, 62, 6, 0, 308, 0},               // 161
    {"duct.63", "ダクト（種別63）", 76, 63, 10, 0, 101, 4},             // 162
    {"buzaihed.64", "部材ヘッド（種別64）", 77, 64, 11, 0, 3, 8},       // 163
    {"duct.65", "ダクト（種別65）", 76, 65, 10, 0, 101, 4},             // 164
    {"kan.66", "配管・ダクトの管路（種別66）", 91, 66, 14, 0, 1, 8},    // 165
    {"kan.67", "配管・ダクトの管路（種別67）", 91, 67, 14, 0, 1, 8},    // 166
    {"kan.68", "配管・ダクトの管路（種別68）", 91, 68, 14, 0, 1, 8},    // 167
    {"bzi.69", "分岐（種別69）", 92, 69, 15, 0, 999, 8},                // 168
    {"bzi.70", "分岐（種別70）", 92, 70, 15, 0, 999, 8},                // 169
    {"bzi.71", "分岐（種別71）", 92, 71, 15, 0, 999, 8},                // 170
    {"bzi.72", "分岐（種別72）", 92, 72, 15, 0, 999, 8},                // 171
    {"pipe.73", "配管（種別73）", 75, 73, 9, 0, 100, 4},                // 172
    {"pipe.74", "配管（種別74）", 75, 74, 9, 0, 100, 4},                // 173
    {"duct.75", "ダクト（種別75）", 76, 75, 10, 0, 101, 4},             // 174
    {"pipe.76", "配管（種別76）", 75, 76, 9, 0, 100, 4},                // 175
    {"duct.77", "ダクト（種別77）", 76, 77, 10, 0, 101, 4},             // 176
    {"duct.78", "ダクト（種別78）", 76, 78, 10, 0, 101, 4},             // 177
    {"buzaihed.79", "部材ヘッド（種別79）", 77, 79, 11, 0, 3, 8},       // 178
    {"surface.80", "面用　印刷用芯線", 58, 80, 6, 0, 308, 8},           // 179
    {"duct.81", "ダクト用　印刷用芯線", 76, 81, 10, 0, 101, 12},        // 180
    {"pipe.82", "配管用　印刷用芯線", 75, 82, 9, 0, 100, 12},           // 181
    {"text.83", "文字（種別83）", 56, 83, 4, 0, 301, 4},                // 182
    {"buzaihed.84", "部材ヘッド（種別84）", 77, 84, 11, 0, 3, 8},       // 183
    {"surface.85", "面（種別85）", 58, 85, 6, 0, 308, 0},               // 184
    {"surface.86", "面（種別86）", 58, 86, 6, 0, 308, 0},               // 185
    {"buzaihed.87", "部材ヘッド（種別87）", 77, 87, 11, 0, 3, 8},       // 186
    {"buzaihed.88", "部材ヘッド（種別88）", 77, 88, 11, 0, 3, 8},       // 187
    {"surface.89", "面（種別89）", 58, 89, 6, 0, 308, 0},               // 188
    {"surface.90", "面（種別90）", 58, 90, 6, 0, 308, 0},               // 189
    {"3dbz.91", "３Ｄ部材（種別91）", 59, 91, 6, 0, 309, 0},            // 190
    {"3dbz.92", "ユーザー部材", 59, 92, 6, 0, 309, 0},                  // 191
};

// A group of classes: the ASCII key that list texts use, the caption, and the number that the
// group column of ClassRow refers to.
struct GroupRow {
  const char* key;
  const char* captionUtf8;
  // Repeats the row's position, so that TableIsConsistent can catch a row that was moved or left
  // out.
  int32_t number;
};

// Row 0 is the answer of GetGroupCaption for a number outside 1 to 15. Its empty key is not
// matched by LookupGroup, which starts at row 1.
constexpr GroupRow kGroupTable[kEntityGroupCount + 1] = {
    {"", "不明", 0},
    {"EG1system", "システム", 1},
    {"EG1nouse", "未使用", 2},
    {"EG1wideuse", "汎用", 3},
    {"EG1text", "文字", 4},
    {"EG1measure", "寸法線", 5},
    {"EG1surface", "面", 6},
    {"EG1arch", "躯体", 7},
    {"EG1steel", "鉄骨", 8},
    {"EG1pipe", "配管", 9},
    {"EG1duct", "ダクト", 10},
    {"EG1buzaihed", "部材ヘッド", 11},
    {"EG1spheddt", "スプリンクラーヘッド", 12},
    {"EG1kabe", "建築の芯線", 13},
    {"EG1kan", "配管・ダクトの管路", 14},
    {"EG1other", "その他", 15},
};

// The tables must keep the layout the type index relies on.
constexpr bool TableIsConsistent() {
  // Starts at 1 because row 0 is the fallback and breaks the rules on purpose: class 0, group 0
  // and no name.
  for (int i = 1; i <= kEntityTypeCount; ++i) {
    const ClassRow& r = kClassTable[i];
    // The row to compare with: a base type is its own base, a variant points to its base through
    // its class number. Row 108 (pipe.9) has class 75 and is compared with row 75 (pipe.0).
    const int base = i <= kEntityClassCount ? i : r.classNo;
    if (i <= kEntityClassCount && (r.classNo != i || r.variant != 0)) return false;
    // MakeTypeIndex adds the variant number to the class count without a search, so variant v has
    // to stand in row 99 + v. Row 108 must therefore carry variant 9.
    if (i > kEntityClassCount && r.variant != i - kEntityClassCount) return false;
    // Tested before the next check uses base as a position in the table.
    if (base < 1 || base > kEntityClassCount) return false;
    // The flags are left out of the comparison because some variants differ in them: duct.81 has
    // 12 where duct.0 has 4.
    if (r.group != kClassTable[base].group || r.order != kClassTable[base].order) return false;
    if (r.group < 1 || r.group > kEntityGroupCount || r.subgroup != 0) return false;
  }
  // Group 0 is included here, as GetGroupCaption reads that row for unknown numbers.
  for (int g = 0; g <= kEntityGroupCount; ++g) {
    if (kGroupTable[g].number != g) return false;
  }
  return true;
}
// A new row that breaks the layout stops the build instead of giving wrong types at run time. A
// row count that is raised without adding the row is caught too: the missing row is filled with
// zeros and fails the variant check.
static_assert(TableIsConsistent());

// Gives a valid row for any int, so the getters built on it need no range check of their own.
// Outside the table they answer from row 0: a null name, 0 for the numbers and 1000 for the order.
const ClassRow& RowOf(int typeIndex) {
  return typeIndex >= 1 && typeIndex <= kEntityTypeCount ? kClassTable[typeIndex] : kClassTable[0];
}

// CP932 captions, converted once on first use; row 0 stays null.
const char* const* TypeCaptions() {
  // The initializer of a local static runs once, even when several threads arrive together. The
  // pointers that Jp returns are kept for the rest of the run.
  static const char* const* table = [] {
    static const char* captions[kEntityTypeCount + 1] = {};
    // Starts at 1 because row 0 has no caption text to convert.
    for (int i = 1; i <= kEntityTypeCount; ++i) captions[i] = Jp(kClassTable[i].captionUtf8);
    return captions;
  }();
  return table;
}

// Works like TypeCaptions, except that row 0 is converted as well: it holds the caption shown for
// an unknown group.
const char* const* GroupCaptions() {
  static const char* const* table = [] {
    static const char* captions[kEntityGroupCount + 1] = {};
    for (int g = 0; g <= kEntityGroupCount; ++g) captions[g] = Jp(kGroupTable[g].captionUtf8);
    return captions;
  }();
  return table;
}

// The type index whose name equals `name`, read as name + ".0" when it has
// no '.'; 0 when there is none.
int LookupType(std::string_view name) {
  if (name.empty()) return 0;
  // A name without a '.' stands for the base type. "pipe" finds row 75 (pipe.0), while "pipe.9"
  // has to match in full and finds row 108.
  const bool base = name.find('.') == std::string_view::npos;
  for (int i = 1; i <= kEntityTypeCount; ++i) {
    std::string_view row(kClassTable[i].name);
    if (base) {
      // The length is compared first, name plus the two characters of ".0", so both substr calls
      // stay inside the row's name and "duct" cannot match "duct.13".
      if (row.size() == name.size() + 2 && row.substr(0, name.size()) == name && row.substr(name.size()) == ".0") {
        return i;
      }
    } else if (row == name) {
      return i;
    }
  }
  return 0;
}

// Compares the whole key, upper and lower case apart, and answers 0 for an unknown or empty one.
int LookupGroup(std::string_view key) {
  for (int g = 1; g <= kEntityGroupCount; ++g) {
    if (key == kGroupTable[g].key) return g;
  }
  return 0;
}

// ---- List texts ----

// Longest name an item may carry; every name of the tables is far shorter,
// so a longer one names nothing.
constexpr size_t kMaxListName = 63;
// Numbers saturate here; anything above every count names nothing.
constexpr int64_t kMaxListNumber = INT32_MAX;

// How a term was written decides what its value counts: a class number for BaseName, a group
// number for GroupKey, a type index for TypeName, and a plain number for Number.
enum class Sort { Nothing, Number, TypeName, BaseName, GroupKey };

// A start or an end of an item as ReadTerm read it. Real values begin at 1 in every table, which
// leaves 0 free to mean that nothing was found.
struct Term {
  Sort sort;
  int64_t value;  // 0 when the term names nothing
};

// These two tests know ASCII only and do not depend on the locale. They also take a negative char,
// as a byte of Japanese text can be, which the functions of <cctype> do not allow.
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads a start or an end at p (a number, or a name up to ',', '-' or the
// end of the text) and leaves p behind it.
Term ReadTerm(const char*& p) {
  // A digit followed by a letter begins a name, because the table has names such as "3dbz".
  // Reading p[1] is within the text, since p[0] is a digit and so not the closing zero byte.
  if (IsDecimalDigit(p[0]) && !IsLetter(p[1])) {
    int64_t v = 0;
    for (; IsDecimalDigit(*p); ++p) {
      // Stops growing once it has passed the limit, so v stays below 2^35 and cannot overflow,
      // while the loop still steps over the remaining digits.
      if (v <= kMaxListNumber) v = v * 10 + (*p - '0');
    }
    return {Sort::Number, v > kMaxListNumber ? kMaxListNumber : v};
  }
  const char* begin = p;
  while (*p != '\0' && *p != ',' && *p != '-') ++p;
  // Empty when the item is empty or begins with '-'. LookupType then gives 0, and ParseNumberList
  // passes the item over.
  const std::string_view name(begin, static_cast<size_t>(p - begin));
  if (name.size() > kMaxListName) return {Sort::Nothing, 0};
  // Tested before the type names, so a key is looked up among the groups alone. An unknown key
  // gives 0.
  if (name.size() >= 4 && name.substr(0, 3) == "EG1") return {Sort::GroupKey, LookupGroup(name)};
  if (name.substr(0, 3) == "EG2") return {Sort::Nothing, 0};
  // With a '.' the name means one single type, without it the class and all its variants. "pipe.0"
  // selects index 75 only; "pipe" selects 75, 108 to 111, 172, 173, 175 and 181.
  if (name.find('.') != std::string_view::npos) return {Sort::TypeName, LookupType(name)};
  // LookupType gives a row of the base types here, where row number and class number are equal, so
  // the value can serve as a class number.
  return {Sort::BaseName, LookupType(name)};
}

// Tells whether a range may run from one kind of term to the other. A numeric end is not handled
// here: ParseNumberList accepts it for any start before it asks.
bool SameSort(Sort start, Sort end) {
  switch (start) {
    case Sort::BaseName:
      return end == Sort::BaseName;
    case Sort::GroupKey:
      return end == Sort::GroupKey;
    case Sort::Number:
    // Numbers and full type names both stand for type indexes, so "5-pipe.0" is the range 5 to 75.
    case Sort::TypeName:
      return end == Sort::TypeName;
    case Sort::Nothing:
      return false;
  }
  return false;
}

// What one item selects: the values l (type indexes, or plain numbers) for
// which Selects(l) holds; a removal item tests the stored values with it.
struct Selection {
  Sort sort;
  // Both ends belong to the selection. They are class numbers, group numbers or type indexes,
  // depending on sort.
  int64_t from;
  int64_t to;

  bool Selects(int64_t l) const {
    switch (sort) {
      case Sort::BaseName:
        // The range of l is tested first because the stored values can be plain numbers up to the
        // caller's count, which need not be rows of the table.
        return l >= 1 && l <= kEntityTypeCount && kClassTable[l].classNo >= from && kClassTable[l].classNo <= to;
      case Sort::GroupKey:
        return l >= 1 && l <= kEntityTypeCount && kClassTable[l].group >= from && kClassTable[l].group <= to;
      case Sort::Number:
      case Sort::TypeName:
        return l >= from && l <= to;
      case Sort::Nothing:
        return false;
    }
    return false;
  }
};

// Appends the values of `sel` to values[0..n) while fewer than count are
// stored: class by class (or group by group) for names and keys, in
// ascending order for numbers.
void AppendSelection(const Selection& sel, int count, int* values, int& n) {
  // The outer loop runs over classes or groups and the inner one over the rows, so the result is
  // not in ascending order: "pipe-duct" puts 181 (pipe.82) before 76 (duct.0).
  if (sel.sort == Sort::BaseName || sel.sort == Sort::GroupKey) {
    // Caps a huge numeric end, as in "pipe-2000000000", so that the loop ends at the last class or
    // group.
    const int64_t last = sel.sort == Sort::BaseName ? kEntityClassCount : kEntityGroupCount;
    for (int64_t v = sel.from; v <= sel.to && v <= last && n < count; ++v) {
      // The limit l <= count keeps type indexes above the caller's count out of the result, even
      // while there is still room for more values.
      for (int l = 1; l <= kEntityTypeCount && l <= count && n < count; ++l) {
        const int column = sel.sort == Sort::BaseName ? kClassTable[l].classNo : kClassTable[l].group;
        if (column == v) values[n++] = l;
      }
    }
    return;
  }
  // Since v does not pass count, it fits an int. Values that are stored already are not looked
  // for, so "1,1" stores 1 twice.
  for (int64_t v = sel.from; v <= sel.to && v <= count && n < count; ++v) values[n++] = static_cast<int>(v);
}

}  // namespace

// The variant alone picks the row, because variant numbers are not shared between classes; the
// class only has to be in range. Class 75 with variant 9 gives 99 + 9 = 108, and with variant 0 it
// gives 75. A variant out of range falls back to the base type, a class out of range to 0.
int MakeTypeIndex(int classNo, int variant) {
  if (classNo < 1 || classNo > kEntityClassCount) return 0;
  if (variant >= 1 && variant <= kEntityVariantCount) return kEntityClassCount + variant;
  return classNo;
}

// A null entity gives type 0, so the getters for entities further down answer it from the
// fallback: null name, null caption, order 1000.
int GetEntityTypeIndex(const Index* entity) { return entity ? MakeTypeIndex(entity->classNo, entity->variant) : 0; }

const char* GetTypeClassName(int typeIndex) { return RowOf(typeIndex).name; }

// Null for an index outside the table, unlike GetGroupCaption, which has a caption for unknown
// groups.
const char* GetTypeCaption(int typeIndex) {
  return typeIndex >= 1 && typeIndex <= kEntityTypeCount ? TypeCaptions()[typeIndex] : nullptr;
}

// Together with GetTypeVariant this undoes MakeTypeIndex: index 108 gives back class 75 and
// variant 9.
int GetClassBaseType(int typeIndex) { return RowOf(typeIndex).classNo; }
int GetTypeVariant(int typeIndex) { return RowOf(typeIndex).variant; }
int GetClassGroup(int typeIndex) { return RowOf(typeIndex).group; }
int GetTypeSubgroup(int typeIndex) { return RowOf(typeIndex).subgroup; }
int GetTypeOrder(int typeIndex) { return RowOf(typeIndex).order; }

// Answers 1 when at least one of the asked bits is set, and only the low 16 bits count. For bit 8,
// type 180 (flags 12) gives 1 and type 76 (flags 4) gives 0.
int TestClassFlag(int typeIndex, int bits) { return (RowOf(typeIndex).flags & bits & 0xFFFF) != 0 ? 1 : 0; }

const char* GetEntityClassName(const Index* entity) { return GetTypeClassName(GetEntityTypeIndex(entity)); }
const char* GetEntityCaption(const Index* entity) { return GetTypeCaption(GetEntityTypeIndex(entity)); }
int GetEntityClassOrder(const Index* entity) { return GetTypeOrder(GetEntityTypeIndex(entity)); }

int FindTypeByName(const char* text) { return text ? LookupType(text) : 0; }

int FindGroupByKey(const char* text) { return text ? LookupGroup(text) : 0; }

// Out-of-range numbers are turned into 0 before the array is read, so the result comes from a row
// of the table for any input.
const char* GetGroupCaption(int group) { return GroupCaptions()[group >= 1 && group <= kEntityGroupCount ? group : 0]; }

// Reads items separated by commas: a term, a range "a-b" or an open range "a-", each with an
// optional '!' in front that removes values stored by earlier items. With a count of 191,
// "pipe,!pipe.9" leaves 75, 109, 110, 111, 172, 173, 175 and 181. The array needs room for count +
// 1 numbers, because a closing 0 follows the values.
int ParseNumberList(const char* text, int count, int* values) {
  // The return value is 0 here as well as after a full run, so it tells the caller nothing; in
  // this case the array is not written at all.
  if (!values || count < 0) return 0;
  int n = 0;
  const char* p = text ? text : "";
  while (*p != '\0' && n < count) {
    const bool removal = *p == '!';
    if (removal) ++p;
    const Term start = ReadTerm(p);
    // An item without '-' is a range of one value.
    int64_t end = start.value;
    if (*p == '-') {
      ++p;
      if (*p == '\0' || *p == ',') {
        // An open range ends at the last value of its own kind: "pipe-" covers the classes 75 to
        // 99, "EG1duct-" the groups 10 to 15, and "pipe.9-" the indexes from 108 to count.
        end = start.sort == Sort::BaseName   ? kEntityClassCount
              : start.sort == Sort::GroupKey ? kEntityGroupCount
                                             : count;
      } else {
        const Term e = ReadTerm(p);
        // A numeric end takes the meaning of the start, so "EG1pipe-12" covers the groups 9 to 12.
        // Kinds that do not go together, as in "pipe.0-duct", set the end to 0, and the item is
        // dropped below.
        end = e.sort == Sort::Number || SameSort(start.sort, e.sort) ? e.value : 0;
      }
    }
    while (*p != '\0' && *p != ',') ++p;
    // The rest of the item and its comma are passed before the item is judged, so the continue
    // statements below go on with the next item and the loop cannot stand still.
    if (*p == ',') ++p;

    // Drops unknown names, empty items and reversed ranges such as "9-5" without stopping the
    // parse.
    if (start.value <= 0 || end < start.value) continue;
    const Selection sel{start.sort, start.value, end};
    if (!removal) {
      AppendSelection(sel, count, values, n);
      continue;
    }
    // Stored values are 1..count, so 0 marks a removed one until the end.
    for (int k = 0; k < n; ++k) {
      if (values[k] != 0 && sel.Selects(values[k])) values[k] = 0;
    }
  }
  // Closes the gaps in place and keeps the order of the remaining values. kept never runs ahead of
  // k, so no value is overwritten before it is read.
  int kept = 0;
  for (int k = 0; k < n; ++k) {
    if (values[k] != 0) values[kept++] = values[k];
  }
  // The closing 0 is how a caller finds the end, as the number of values is not returned. An empty
  // or null text leaves just this 0.
  values[kept] = 0;
  return 0;
}
