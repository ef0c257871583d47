#pragma once
// The label converter: after a drawing has been read (and when a document
// is remade) it gives the 3D model its labels, text entities (class 56) on
// the label layer beside the routes (class 91) long enough to carry one,
// and beside valve heads, sleeve heads and the equipment parts whose part
// class group the label kind table marks. Each label is linked to the 2D
// element of what it labels and recorded in the drawing as pending, so a
// remake can delete it and label everything again.
//
// Settings (Ini store, read at the start of every conversion; a missing key
// keeps the default): "CGKoshoFaceName" ("ＭＳ ゴシック"), "CGKoshoWidth" (80),
// "CGKoshoHeight" (80), "CGKoshoItalic" (0; not 0: slant 15), "CGKoshoBold"
// (0), "CGKoshoLimit" (1200: routes whose label line is shorter get no
// label), "CGKoshoLineLen" (250: the leader length of valve and sleeve
// labels). The view height and the two reverse switches are the render
// settings' at construction.
//
// One object per conversion step; UI thread only (the store is not
// re-entrant). The route labellers are in kosho_label_converter.cpp, the
// part-head labellers and the body measures in kosho_part_labels.cpp.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BuzaiTable;
class Database;
struct Index;
struct Point3d;
struct PText;

// The label kind table "Utotalko.tb" (system table folder): lines "kind
// mode name" (two integers and a name without blanks); a line that does not
// give all three is skipped. Label mode 2 marks a part class group whose
// equipment parts get labels. A missing file leaves the lists empty.
inline constexpr char kLabelKindTableFile[] = "Utotalko.tb";
inline constexpr int kLabelModeEquipment = 2;

struct LabelKindTable {
  std::vector<int> kinds;
  std::vector<int> modes;
  std::vector<std::string> names;

  // Fills the lists (emptied first) from the file in `folder` (a folder
  // string ending with a separator); null or empty: the system table folder.
  void Load(const char* folder);
  // True when a line has this kind code and label mode.
  bool Has(int kind, int mode) const;
};

// The map from a new label entity to the 2D element of what it labels.
using LabelElementMap = std::map<const Index*, uint64_t>;

class KoshoLabelConverter {
 public:
  // `mode`: 0 labels only what no earlier step of the drawing saw in this
  // session, 1 labels everything again after deleting the earlier labels
  // (those of this session and those saved with the drawing: the texts and
  // lines on the label layer with the label mode number). Both remember
  // what they labelled, so the step after a later read labels only what it
  // brought.
  KoshoLabelConverter(Database* db, int mode);
  ~KoshoLabelConverter();
  KoshoLabelConverter(const KoshoLabelConverter&) = delete;
  KoshoLabelConverter& operator=(const KoshoLabelConverter&) = delete;

  // Labels the routes, then the part heads, on `layer` with the mode
  // number; 1 when at least one label was made, else 0.
  int Convert(int layer, int modeNumber);

  void LoadLabelSettings();
  // The floor levels of the drawing (its floor data entity, class 96),
  // ascending, each truncated to a whole number.
  void LoadFloorLevels();
  // The last floor level not above `height` (0 below the first level or
  // without levels); always 1.
  int FloorBelow(double height, double* level) const;
  // True when the height, measured from its floor, is above the view height.
  bool IsAboveViewHeight(double z) const;
  // 0 below the view height, 1 above it, -1 across it (heights measured from
  // the floor below the middle of the range).
  int ClassifyAgainstViewHeight(double top, double bottom) const;

  // ---- Routes (kosho_label_converter.cpp)
  // The label of one route copy, prepended to *labels (and, when the route
  // is linked to a 2D element, recorded in *map). 0 also when no label is
  // due; the store status of a route without a `pline`.
  int BuildRouteLabel(Index* route, Index** labels, LabelElementMap* map);
  // A new label entity with the text (Shift-JIS; its first 1023 bytes) at
  // `base`. 0, or the store status (*out null).
  int CreateLabelText(const char* text, const Point3d& base, int layer, int colour, int style, int mode, int modeNumber,
                      Index** out) const;
  // The style fields of a label text from the settings.
  void InitLabelStyle(PText* text) const;
  // Turns and moves the label beside (or on top of) the route; the store
  // status of a missing `pline`, `jktype` or `ptext` or of the replacement.
  int PlaceLabelAlongRoute(Index* label, const Index* route) const;
  // The same for a vertical route: the text runs upwards.
  int PlaceLabelOnVerticalRoute(Index* label, const Index* route) const;

  // ---- Part heads (kosho_part_labels.cpp)
  // True when the head's part class lies in a group the label kind table
  // marks with label mode 2.
  bool IsLabelledPartKind(const Index* head) const;
  // Each prepends the head's label (and leader line) to *chain: 0, or the
  // store status of a missing record or a failed store call.
  int LabelValveHead(Index* head, Index** chain) const;
  int LabelSleeveHead(Index* head, Index** chain) const;
  int LabelPartHead(Index* head, Index** chain) const;
  // The label of `text` set off `length` from the anchor along (1,1,1)/√3,
  // with a leader line from the anchor unless the length is 0.
  int AddLeaderLabel(PText* text, const Point3d& anchor, double length, Index** chain) const;
  // The height range of a part body (stored entity `body`; 0 and 0 when no
  // primitive counts) and the mean of the centres its primitives give
  // (0/0/0 when none does). *centreCount and *primitiveCount (each may be
  // null) receive how many centres were collected and how many primitives
  // counted. 0, or the look-up status.
  int GetPartHeightRange(uint64_t body, double* top, double* bottom, Point3d* centre, int* centreCount = nullptr,
                         int* primitiveCount = nullptr) const;
  // The answer of FindLabelFace and GetPartSpanAcross when nothing in the
  // body gives a face or a span.
  static constexpr int kNoLabelGeometry = -1;
  // The direction a label of the body faces and its reference point: 0,
  // kNoLabelGeometry when no primitive gives one, or the look-up status.
  int FindLabelFace(uint64_t body, Point3d* direction, Point3d* point) const;
  // The two sides of the body across `direction` through *p1 (in: the
  // reference point; out: the first side), *p2 the second; `origin` the
  // frame origin. 0, kNoLabelGeometry when nothing gives a span, or a
  // store status.
  int GetPartSpanAcross(uint64_t body, const Point3d& direction, Point3d* p1, Point3d* p2, const Point3d& origin) const;

  // The FL flag of the route labelled last: -1 no height in its text, 0 the
  // height below the view height, 1 above it.
  int FlFlag() const { return flFlag_; }

 private:
  // The head's labeller by variant; 0 and the chain, or a status.
  int LabelHead(Index* head, Index** chain) const;

  Database* db_;
  int mode_;
  int flFlag_ = -1;
  int labelLayer_;
  int colour_ = 0;
  int style_ = 0;
  int modeNumber_;
  double headLift_ = 0.0;
  double viewHeight_;
  double minRouteLength_ = 1200.0;
  double leaderLength_ = 250.0;
  bool autoReverse_;
  bool reverse_;
  std::vector<int> floorLevels_;
  std::unique_ptr<BuzaiTable> partTable_;
  LabelKindTable kindTable_;
  std::string faceName_;
  double charWidth_ = 80.0;
  double charHeight_ = 80.0;
  int slant_ = 0;
  int bold_ = 0;
};

// The exit hook of the label conversion: the conversion keeps its state in
// the converter object, so there is nothing process-wide to release.
void FreeKoshoLabelCache();

// Makes this converter the one every drawing's label conversion step runs
// (document/label_conversion.h).
void InstallLabelConverter();
