#pragma once
// The opening editors of one conversion. They collect the boards (walls,
// slabs, ceilings) and the openings (doors, windows, opening figures) that
// the architecture conversion makes, keyed by the figure's 2D element
// number, and at the end of the conversion cut the openings out of the
// boards they meet: every board that gained or lost an opening gets a new
// set of faces with holes. `OpenWall` takes walls, `OpenSlab` slabs and
// ceilings; both live as long as the converter, that is one conversion.
//
// A board's record keeps copies of its faces as they were collected
// (without holes), so every rebuild starts from the plain board. The
// rebuilds work in a local frame of the board (wall: x along the wall,
// y up, z through the thickness; slab: the slab's plane is x-y): a point
// goes in as (p - origin) x to-local, a direction as d x to-local (the
// to-local matrix has no translation), a local point goes back as
// p x to-world. Matrices are row-vector 4x4 (geometry/vector.h).
//
// Openings are matched to boards by their axis-aligned extents first and
// then by the primitive-pair test installed in the slot of
// convert_arch_elec/primitive_pair_slot.h; two spolyline faces whose boxes
// overlap always meet.
//
// Faces written here are closed `spolyline` (154) records of 3 or 4 plain
// vertices; the fill word (`sur`) holds the board colour in bits 5-20 and,
// with bit 30 (kOpeningFaceNoEdges), makes the face be drawn without its
// edge lines. Vertex edge style 33 hides the edge to the next vertex.
//
// UI thread only: the face vertex buffer and the current board box make an
// editor non-re-entrant. The editors do not own the converter's entities.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

struct FPoint;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h
struct Index;
struct SubrecordNode;
struct SPolyline;
struct SPolylinePoint;

// Bit 30 of a face's fill word: drawn without edge lines.
inline constexpr uint32_t kOpeningFaceNoEdges = 0x40000000u;

// One opening, or one piece of a board, in a board's local frame. The
// shape tells the kind of hole: an spolyline (or srectangle) node heading
// a chain of face nodes linked through their `next` pointers means a
// polygonal hole, a scircle2 node a round hole, none a rectangular hole.
// The nodes are not owned by the box.
struct OpeningBox {
  double left = 0.0;    // least x
  double top = 0.0;     // greatest y
  double right = 0.0;   // greatest x
  double bottom = 0.0;  // least y
  double near = 0.0;    // least z
  double far = 0.0;     // greatest z
  SubrecordNode* shape = nullptr;
};

class OpeningBase {
 public:
  // One opening: copies of its primitive subrecords (owned, freed with the
  // record).
  struct OpenData {
    OpenData() = default;
    virtual ~OpenData();
    OpenData(const OpenData&) = delete;
    OpenData& operator=(const OpenData&) = delete;

    // Takes a copy of the node's subrecord; false when it cannot be made.
    bool AppendCopy(const SubrecordNode* node);
    void Clear();

    std::vector<SubrecordNode*> primitives;
  };

  // One board: the inherited list holds copies of its faces as collected.
  struct BoardData : OpenData {
    // Allocates the two frame matrices (identity): false when they exist.
    bool AllocFrame();
    bool HasFrameMatrices() const { return toLocal != nullptr; }
    // Into the local frame: (p - origin) x to-local; d x to-local.
    Point3d ToLocalPoint(const Point3d& p) const;
    Point3d ToLocalDirection(const Point3d& d) const;
    // Out of it: p x to-world.
    Point3d ToWorldPoint(const Point3d& p) const;

    Index* boardEntity = nullptr;  // in the converter's chain; not owned
    std::unique_ptr<Matrix4d> toLocal;
    std::unique_ptr<Matrix4d> toWorld;
    std::unique_ptr<OpenData> ownOpening;  // spolyline faces of the figure's own opening
    std::vector<int> pieceCounts;          // own-opening primitives per opening piece
    Point3d origin{0.0, 0.0, 0.0};
    int colour = 0;      // colour number of the faces (16 bits)
    double angle = 0.0;  // plan direction of the figure, degrees
    bool frameComputed = false;
  };

  OpeningBase();
  virtual ~OpeningBase();
  OpeningBase(const OpeningBase&) = delete;
  OpeningBase& operator=(const OpeningBase&) = delete;

  // The drawing's view frame: boards and openings collected afterwards are
  // taken into it with the forward matrix; rebuilt boards go back with the
  // backward one. Earlier collections are not transformed again.
  void SetDrawingFrame(const Matrix4d& forward, const Matrix4d& backward);
  bool HasDrawingFrame() const { return m_hasFrame; }
  const Matrix4d& ForwardMatrix() const { return m_forward; }
  const Matrix4d& BackwardMatrix() const { return m_backward; }

  // Forgets the board or the opening of an element (a figure re-sent by an
  // ADD request). A removed opening marks the boards it met as pending.
  void RemoveElement(uint64_t elementNumber);

  // Ends the collection of a conversion: matches the pending openings and
  // rebuilds every board that gained or lost one. False when nothing was
  // pending. `convChain` is the head of the converter's new entities;
  // curved holes are divided by the tessellation settings.
  bool UpdateOpenings(Index** convChain, const TessellationSettings& tessellation);

  // 0 a board, 1 an opening that meets some board, 2 anything else.
  int ClassifyKey(uint64_t elementNumber) const;

  // --- Board-local geometry, shared by the wall and slab rebuilds. -------

  // The box of the primitives in the board's frame (see OpeningBox). The
  // srectangle and spolyline nodes of the list are chained through their
  // next pointers into the shape; the nodes must be the caller's copies.
  void LocalBox(const std::vector<SubrecordNode*>& primitives, OpeningBox* box, const BoardData& board) const;
  // The boxes of the board's own opening pieces or of its openings; true
  // when there is at least one. The own-opening nodes get chained.
  bool CollectOpeningBoxes(std::vector<OpeningBox>* boxes, const BoardData& board, const std::set<uint64_t>& openings);
  // The closed outline of a face chain in the board's frame (z 0), turning
  // right; the number of points, 0 when there is none.
  int TraceOutline(const SubrecordNode* chain, FPointArray* out, const BoardData& board) const;
  // Writes one face of the record's vertex count (3 or 4) in front of the
  // entity's subrecords: `points` are packed x, y, z triples; bit i of
  // `mask` hides the edge from vertex i. Other counts write nothing.
  void AddFace(Index* entity, SPolyline* record, const double* points, uint8_t mask);
  // Removes the face primitives (142, 148, 154, 157) of the entity, keeping
  // copies in `kept` when given. Returns true.
  static bool StripFaces(Index* entity, std::vector<SubrecordNode*>* kept);
  // The side faces of a closed outline between the current board box's
  // near and far (slab rebuild); false for fewer than 3 points.
  bool AddOutlineSideFaces(Index* entity, const FPointArray& outline, int colour, uint8_t mask);

  // The current board box (a working value of the rebuilds).
  OpeningBox& BoardBox() { return m_boardBox; }
  const OpeningBox& BoardBox() const { return m_boardBox; }

  // Read access for the rebuilds and tests.
  const std::map<uint64_t, std::unique_ptr<BoardData>>& Boards() const { return m_boards; }
  const std::map<uint64_t, std::unique_ptr<OpenData>>& Openings() const { return m_openings; }
  const std::map<uint64_t, std::set<uint64_t>>& BoardOpenings() const { return m_boardOpenings; }
  const std::set<uint64_t>& PendingKeys() const { return m_pending; }

 protected:
  // The class's board record (WallData or SlabData).
  virtual std::unique_ptr<BoardData> NewBoard() const = 0;
  // Rewrites the faces of the board entity with holes for the openings;
  // true when it did.
  virtual bool RebuildBoard(BoardData& board, const std::set<uint64_t>& openings) = 0;

  // Collection shared by both editors; the kinds are the primitive kinds
  // copied from the opening entity (variant 90) and from the board
  // entities (variants 86 and 89).
  void CollectOpening(uint64_t elementNumber, Index* entityChain, uint32_t kindA, uint32_t kindB);
  void CollectBoard(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts,
                    uint32_t kindA, uint32_t kindB);

 private:
  void AddOwnOpening(BoardData& board, const Index* entity);
  void MatchOpening(uint64_t elementNumber, const OpenData& opening, std::set<uint64_t>* changedBoards);
  bool FetchBoardEntity(BoardData& board, uint64_t elementNumber, Index** convChain);
  void TransformCopy(SubrecordNode* node) const;

  std::map<uint64_t, std::set<uint64_t>> m_boardOpenings;
  std::set<uint64_t> m_pending;
  bool m_hasFrame = false;
  Matrix4d m_forward = UnitMatrix;
  Matrix4d m_backward = UnitMatrix;
  OpeningBox m_boardBox;
  std::map<uint64_t, std::unique_ptr<OpenData>> m_openings;
  std::map<uint64_t, std::unique_ptr<BoardData>> m_boards;
  std::vector<SPolylinePoint> m_faceVertices;  // room for 4

 protected:
  // The tessellation of the UpdateOpenings call under way.
  TessellationSettings m_tessellation;
};

class OpenWall : public OpeningBase {
 public:
  struct WallData : BoardData {
    // The wall's local frame and end offsets; true when it has one.
    bool ComputeFrame();
    // x at the near (least z) and far (greatest z) face for an x of the
    // wall box: the wall's ends may be cut at an angle in plan.
    double NearX(double x, const OpeningBox& wallBox) const;
    double FarX(double x, const OpeningBox& wallBox) const;

    double leftOffset = 0.0;   // set-back of the shorter face at the left end
    double rightOffset = 0.0;  // same at the right end
    bool leftOffsetFar = false;
    bool rightOffsetFar = false;
  };

  void AddWall(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts);
  void AddOpening(uint64_t elementNumber, Index* entityChain);

  bool RebuildWall(WallData& wall, const std::set<uint64_t>& openings);

  // The rectangular pieces of the front face around the hole boxes (which
  // become their cells).
  static std::vector<OpeningBox> TileWallFace(std::vector<OpeningBox>* holes, const OpeningBox& wallBox);

  // Shaped holes: true when the hole was cut (else the caller cuts a
  // rectangular one).
  bool PolygonHole(Index* entity, const OpeningBox& box, const WallData& wall);
  bool RoundHole(Index* entity, const OpeningBox& box, const WallData& wall);
  // The outline of a cylinder (already in the local frame) seen along the
  // wall's z; its number of points, 0 when there is none.
  static int CylinderOutline(const void* scircle2, const TessellationSettings& tessellation, FPointArray* out);
  bool FillHoleBox(Index* entity, const OpeningBox& box, int colour, const FPointArray& outline);

 protected:
  std::unique_ptr<BoardData> NewBoard() const override;
  bool RebuildBoard(BoardData& board, const std::set<uint64_t>& openings) override;
};

class OpenSlab : public OpeningBase {
 public:
  struct SlabData : BoardData {
    // The slab's local frame; true when it has one.
    bool ComputeFrame();
  };

  void AddSlab(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts);
  void AddOpening(uint64_t elementNumber, Index* entityChain);

  bool RebuildSlab(SlabData& slab, const std::set<uint64_t>& openings);

 protected:
  std::unique_ptr<BoardData> NewBoard() const override;
  bool RebuildBoard(BoardData& board, const std::set<uint64_t>& openings) override;
};

// Plan orientation of a, b, c: 1 left turn, -1 right turn, 0 when twice the
// triangle's area lies within 0.001.
int Orient2D(const FPoint& a, const FPoint& b, const FPoint& c);
// True when plan segments a-b and c-d cross properly (touching ends do not).
bool SegmentsCross(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d);
