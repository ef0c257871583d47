#include "convert_arch_elec/opening_editors.h"

OpeningBase::~OpeningBase() = default;

void OpeningBase::SetDrawingFrame(const Matrix4d& forward, const Matrix4d& backward) {
  m_forward = forward;
  m_backward = backward;
  m_hasFrame = true;
}

void OpeningBase::RemoveElement(uint64_t elementNumber) {
  m_boards.erase(elementNumber);
  m_openings.erase(elementNumber);
  m_pending.erase(elementNumber);
}

bool OpeningBase::UpdateOpenings(Index** /*convChain*/) {
  const bool any = !m_pending.empty();
  m_pending.clear();
  return any;
}

void OpeningBase::CollectBoard(uint64_t elementNumber, double angle, const std::vector<int>* pieceCounts) {
  m_pending.insert(elementNumber);
  BoardRecord& board = m_boards[elementNumber];
  board.angle = angle;
  board.pieceCounts = pieceCounts != nullptr ? *pieceCounts : std::vector<int>();
}

void OpeningBase::CollectOpening(uint64_t elementNumber) {
  m_pending.insert(elementNumber);
  m_openings.insert(elementNumber);
}

void OpenWall::AddWall(uint64_t elementNumber, double angle, Index* /*entityChain*/,
                       const std::vector<int>* pieceCounts) {
  CollectBoard(elementNumber, angle, pieceCounts);
}

void OpenWall::AddOpening(uint64_t elementNumber, Index* /*entityChain*/) { CollectOpening(elementNumber); }

void OpenSlab::AddSlab(uint64_t elementNumber, double angle, Index* /*entityChain*/,
                       const std::vector<int>* pieceCounts) {
  CollectBoard(elementNumber, angle, pieceCounts);
}

void OpenSlab::AddOpening(uint64_t elementNumber, Index* /*entityChain*/) { CollectOpening(elementNumber); }
