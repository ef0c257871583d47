#pragma once
// The opening editors of one conversion: they collect the boards (walls,
// slabs, ceilings) and the openings (doors, windows, opening figures) the
// architecture conversion makes, keyed by the figure's 2D element number,
// so that at the end of the conversion the openings can be cut out of the
// boards they meet. `OpenWall` takes walls, `OpenSlab` slabs and ceilings.
//
// The cutting itself is not built yet: the editors keep what they are
// given (the element numbers, the plan angle and the piece counts of every
// board, the openings) and the update only clears the pending keys, so
// every board keeps the faces it was built with.
//
// The editors do not own the entity chains they are handed.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "geometry/vector.h"

struct Index;

class OpeningBase {
 public:
  // One board as collected.
  struct BoardRecord {
    double angle = 0.0;            // plan direction of the figure, degrees
    std::vector<int> pieceCounts;  // faces per opening piece of a group figure
  };

  OpeningBase() = default;
  virtual ~OpeningBase();
  OpeningBase(const OpeningBase&) = delete;
  OpeningBase& operator=(const OpeningBase&) = delete;

  // The drawing's view frame: boards and openings collected afterwards are
  // taken into it.
  void SetDrawingFrame(const Matrix4d& forward, const Matrix4d& backward);
  bool HasDrawingFrame() const { return m_hasFrame; }

  // Forgets the board and the opening of an element (a figure re-sent by
  // an ADD request).
  void RemoveElement(uint64_t elementNumber);

  // Ends the collection of a conversion: true when something was
  // collected since the last update.
  bool UpdateOpenings(Index** convChain);

  const std::map<uint64_t, BoardRecord>& Boards() const { return m_boards; }
  const std::set<uint64_t>& Openings() const { return m_openings; }

 protected:
  void CollectBoard(uint64_t elementNumber, double angle, const std::vector<int>* pieceCounts);
  void CollectOpening(uint64_t elementNumber);

 private:
  std::map<uint64_t, BoardRecord> m_boards;
  std::set<uint64_t> m_openings;
  std::set<uint64_t> m_pending;
  bool m_hasFrame = false;
  Matrix4d m_forward = UnitMatrix;
  Matrix4d m_backward = UnitMatrix;
};

class OpenWall : public OpeningBase {
 public:
  void AddWall(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts);
  void AddOpening(uint64_t elementNumber, Index* entityChain);
};

class OpenSlab : public OpeningBase {
 public:
  void AddSlab(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts);
  void AddOpening(uint64_t elementNumber, Index* entityChain);
};
