/*
 * Keeps plain copies of board faces and opening primitives by element number, and works out which
 * boards need new faces. The Add methods of OpenWall and OpenSlab choose the primitive kinds, fill
 * m_boards or m_openings and note the number in m_pending. UpdateOpenings then matches the pending
 * openings with the boards, records the pairs in m_boardOpenings and hands each changed board to
 * the subclass through RebuildBoard. SetDrawingFrame has to come before collecting, because copies
 * are transformed as they are taken and matching compares them as they stand.
 */
#include "convert_arch_elec/opening_editors.h"

#include <cstring>
#include <string>

#include "convert_arch_elec/primitive_pair_slot.h"
#include "document/database.h"
#include "entitygeom/entity_transforms.h"
#include "entitygeom/primitive_extents.h"
#include "entitygeom/transform.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr uint16_t kArchClass = 58;
constexpr uint16_t kVariantMember = 86;
constexpr uint16_t kVariantGroupFigure = 89;
constexpr uint16_t kVariantOpeningBody = 90;

bool IsBoardEntity(const Index* e) {
  return e->classNo == kArchClass && (e->variant == kVariantMember || e->variant == kVariantGroupFigure);
}

// The 32-bit surface word of the face kinds: it lies at byte 12 of the
// block for the flat kinds and spolyline (the solid header's `sur`) as for
// srectangle2 and srectangle8 (their first `sur`).
uint32_t SurfaceWord(const SubrecordNode* node) {
  static_assert(offsetof(SolidHeader, sur) == 12);
  static_assert(offsetof(SRectangle2, sur) == 12);
  uint32_t word = 0;
  // The word fills bytes 12 to 15, so a block shorter than 16 bytes cannot hold it and yields 0.
  // The copy avoids a misaligned read.
  if (node->length >= 16) std::memcpy(&word, static_cast<const char*>(node->data) + 12, sizeof(word));
  return word;
}

// The comparisons are strict, so boxes that only touch are not apart: one ending at x = 100 and
// one starting at x = 100 still go on to the closer test.
bool BoxesApart(const Point3d& minA, const Point3d& maxA, const Point3d& minB, const Point3d& maxB) {
  return minA.x > maxB.x || minB.x > maxA.x || minA.y > maxB.y || minB.y > maxA.y || minA.z > maxB.z || minB.z > maxA.z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

OpeningBase::OpenData::~OpenData() { Clear(); }

// The copy goes to the end of the list, which lets callers transform primitives.back() right after
// success. On failure the list is unchanged, and back() would be an older, already transformed
// copy.
bool OpeningBase::OpenData::AppendCopy(const SubrecordNode* node) {
  SubrecordNode* copy = AllocSubrecord(static_cast<int32_t>(node->kind), node->length, node->data);
  if (copy == nullptr) return false;
  copy->next = nullptr;
  primitives.push_back(copy);
  return true;
}

void OpeningBase::OpenData::Clear() {
  for (SubrecordNode* node : primitives) {
    // The shape chains of the rebuilds link the copies; the list alone
    // decides what is freed.
    node->next = nullptr;
    FreeSubrecord(node);
  }
  primitives.clear();
}

bool OpeningBase::BoardData::AllocFrame() {
  // Refusing when either matrix exists keeps a frame already worked out from being reset to
  // identity.
  if (toLocal != nullptr || toWorld != nullptr) return false;
  toLocal = std::make_unique<Matrix4d>(UnitMatrix);
  toWorld = std::make_unique<Matrix4d>(UnitMatrix);
  return true;
}

Point3d OpeningBase::BoardData::ToLocalPoint(const Point3d& p) const {
  // The origin is subtracted even without a matrix: with origin (100, 0, 0), point (150, 20, 0)
  // gives (50, 20, 0) before any turn.
  const Point3d d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
  return toLocal ? TransformedDirection(d, *toLocal) : d;
}

Point3d OpeningBase::BoardData::ToLocalDirection(const Point3d& d) const {
  return toLocal ? TransformedDirection(d, *toLocal) : d;
}

Point3d OpeningBase::BoardData::ToWorldPoint(const Point3d& p) const {
  // The origin is not added here, so toWorld has to contain that shift itself.
  return toWorld ? TransformedPoint(p, *toWorld) : p;
}

// ---------------------------------------------------------------------------
// Editor.

OpeningBase::OpeningBase() : m_faceVertices(4) {}

// Defined here because the header only declares SPolylinePoint, and destroying m_faceVertices
// needs the complete type.
OpeningBase::~OpeningBase() = default;

void OpeningBase::SetDrawingFrame(const Matrix4d& forward, const Matrix4d& backward) {
  m_forward = forward;
  m_backward = backward;
  m_hasFrame = true;
}

// Works in place on the editor's own copy; the converter's entity stays in drawing coordinates.
void OpeningBase::TransformCopy(SubrecordNode* node) const {
  if (!m_hasFrame) return;
  const double scale = 1.0;
  TransformSubrecord(node, 1, 0, &scale, &m_forward);
}

void OpeningBase::CollectOpening(uint64_t elementNumber, Index* entityChain, uint32_t kindA, uint32_t kindB) {
  m_pending.insert(elementNumber);
  auto record = std::make_unique<OpenData>();
  for (Index* e = entityChain; e != nullptr; e = e->next) {
    if (e->classNo != kArchClass || e->variant != kVariantOpeningBody) continue;
    for (SubrecordNode* node = e->firstSubrecord; node != nullptr; node = node->next) {
      if (node->kind != kindA && node->kind != kindB) continue;
      if (record->AppendCopy(node)) TransformCopy(record->primitives.back());
    }
    break;  // only the first opening body counts
  }
  // A number collected again replaces its earlier record, which frees the old copies.
  m_openings[elementNumber] = std::move(record);
}

void OpeningBase::AddOwnOpening(BoardData& board, const Index* entity) {
  auto own = std::make_unique<OpenData>();
  for (SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    if (node->kind != kKindSpolyline) continue;
    if (own->AppendCopy(node)) TransformCopy(own->primitives.back());
  }
  // Each opening body of the figure replaces the one before, so the last one counts, unlike in
  // CollectOpening.
  board.ownOpening = std::move(own);
}

void OpeningBase::CollectBoard(uint64_t elementNumber, double angle, Index* entityChain,
                               const std::vector<int>* pieceCounts, uint32_t kindA, uint32_t kindB) {
  m_pending.insert(elementNumber);
  m_boards.erase(elementNumber);
  std::unique_ptr<BoardData> board = NewBoard();
  board->angle = angle;
  for (Index* e = entityChain; e != nullptr; e = e->next) {
    if (e->classNo != kArchClass) continue;
    if (e->variant == kVariantMember || e->variant == kVariantGroupFigure) {
      // Faces gather from every matching entity of the chain, but the pointer keeps only the last
      // of them as the one to rebuild.
      board->boardEntity = e;
      for (SubrecordNode* node = e->firstSubrecord; node != nullptr; node = node->next) {
        if (node->kind != kindA && node->kind != kindB) continue;
        if (board->AppendCopy(node)) TransformCopy(board->primitives.back());
      }
    } else if (e->variant == kVariantOpeningBody) {
      AddOwnOpening(*board, e);
    }
  }
  if (pieceCounts != nullptr) board->pieceCounts = *pieceCounts;
  if (!board->primitives.empty()) {
    const SubrecordNode* first = board->primitives.front();
    // Only the first face is asked for the colour, and only if its kind has the surface word at
    // byte 12; otherwise the colour stays 0.
    if (first->kind == kKindSrectangle || first->kind == kKindSrectangle2 || first->kind == kKindSpolyline ||
        first->kind == kKindSrectangle8) {
      // Bits 5 to 20 hold the colour: 0x40000060 shifted by 5 is 0x02000003, and the mask drops
      // the flag bit and leaves 3.
      board->colour = static_cast<int>((SurfaceWord(first) >> 5) & 0xFFFFu);
    }
  }
  m_boards[elementNumber] = std::move(board);
}

void OpeningBase::RemoveElement(uint64_t elementNumber) {
  // A removed board keeps its entry in the board-to-openings map: the
  // figure is converted again at once and meets the same openings.
  if (m_boards.erase(elementNumber) != 0) return;
  if (m_openings.erase(elementNumber) == 0) return;
  for (auto& [board, openings] : m_boardOpenings) {
    // The boards that lose the opening become pending themselves, so the next UpdateOpenings
    // rebuilds them without it.
    if (openings.erase(elementNumber) != 0) m_pending.insert(board);
  }
}

int OpeningBase::ClassifyKey(uint64_t elementNumber) const {
  if (m_boards.count(elementNumber) != 0) return 0;
  for (const auto& entry : m_boardOpenings) {
    if (entry.second.count(elementNumber) != 0) return 1;
  }
  // An opening that has met no board yet also ends here, which is why UpdateOpenings tests only
  // for 0 and then looks in m_openings.
  return 2;
}

// Compares each face of each board with each primitive of the opening. Several hits on one board
// count once, since both results are sets. m_tessellation must already be set, as the pair test
// reads it.
void OpeningBase::MatchOpening(uint64_t elementNumber, const OpenData& opening, std::set<uint64_t>* changedBoards) {
  const PrimitivePairTest test = GetPrimitivePairTest();
  for (const auto& [boardNumber, board] : m_boards) {
    for (const SubrecordNode* s : board->primitives) {
      Point3d sMin{}, sMax{};
      // A board face without extents ends this opening's matching.
      if (GetPrimitiveExtents(s->kind, s->data, &sMin, &sMax) != 0) return;
      for (const SubrecordNode* c : opening.primitives) {
        Point3d cMin{}, cMax{};
        // An opening primitive without extents is merely skipped, unlike a board face.
        if (GetPrimitiveExtents(c->kind, c->data, &cMin, &cMax) != 0) continue;
        if (BoxesApart(sMin, sMax, cMin, cMax)) continue;
        bool meet = s->kind == kKindSpolyline && c->kind == kKindSpolyline;
        // With no test installed, only two spolyline faces can meet; a result of 0 from the test
        // means contact.
        if (!meet && test != nullptr) {
          Point3d contact{0.0, 0.0, 0.0};
          meet = test(static_cast<int32_t>(s->kind), s->data, static_cast<int32_t>(c->kind), c->data, &contact,
                      m_tessellation) == 0;
        }
        if (!meet) continue;
        m_boardOpenings[boardNumber].insert(elementNumber);
        changedBoards->insert(boardNumber);
      }
    }
  }
}

// Replaces the stored entities of a board that has no entity in the converter's chain. The new
// copy is made and numbered before anything stored is deleted, so an early failure leaves the
// database entities in place. True means the copy was linked, not that it contains a board entity;
// the caller checks board.boardEntity for that.
bool OpeningBase::FetchBoardEntity(BoardData& board, uint64_t elementNumber, Index** convChain) {
  Database* db = GetCurrentDatabase();
  if (db == nullptr) return false;
  std::vector<uint64_t> ids;
  db->GetEntityLinks(elementNumber, &ids);
  if (ids.empty()) return false;
  Index* copy = nullptr;
  if (CopyEntityGroup(ids.front(), &copy) != 0 || copy == nullptr) return false;
  if (AssignEntityNumbers(copy) != 0) {
    // Until LinkEntityChain takes it over, the copy belongs to this method and has to be freed
    // here.
    FreeEntityChain(copy);
    return false;
  }
  SetGroupLinks(copy);
  Index* boardEntity = nullptr;
  for (Index* e = copy; e != nullptr; e = e->next) {
    if (IsBoardEntity(e)) {
      boardEntity = e;
      break;
    }
  }
  if (boardEntity != nullptr) {
    // The stored faces may already have holes, so they give way to the plain faces collected for
    // the board.
    StripFaces(boardEntity, nullptr);
    for (const SubrecordNode* node : board.primitives) {
      SubrecordNode* face = AllocSubrecord(static_cast<int32_t>(node->kind), node->length, node->data);
      if (face == nullptr) continue;
      // Each face goes in front, so collected faces A, B, C end up as C, B, A. The tail pointer
      // needs setting only when the entity had no subrecords left.
      face->next = boardEntity->firstSubrecord;
      boardEntity->firstSubrecord = face;
      if (boardEntity->lastSubrecord == nullptr) boardEntity->lastSubrecord = face;
    }
  }
  // Deletion comes before the new link is added, so it meets only the old entities under this
  // number.
  db->DeleteLinkedEntities(elementNumber);
  db->AddEntityLink(elementNumber, EntityIdOf(*copy));
  LinkEntityChain(convChain, copy);
  board.boardEntity = boardEntity;
  return true;
}

bool OpeningBase::UpdateOpenings(Index** convChain, const TessellationSettings& tessellation) {
  if (m_pending.empty()) return false;
  m_tessellation = tessellation;
  SBarStartProgress(0, static_cast<int>(m_pending.size()), 1);
  // Rebuilding waits until all matching is done. If openings 11 and 12 both meet board 5, the
  // board is rebuilt once, with both holes.
  std::set<uint64_t> changedBoards;
  for (const uint64_t n : m_pending) {
    if (ClassifyKey(n) == 0) {
      // A pending board is not matched here; it relies on its kept opening set and on the openings
      // pending in the same call.
      changedBoards.insert(n);
    } else {
      auto found = m_openings.find(n);
      if (found != m_openings.end()) {
        // Old pairs are dropped before matching afresh. This does not mark the boards that lose
        // the opening; RemoveElement does that.
        for (auto& entry : m_boardOpenings) entry.second.erase(n);
        MatchOpening(n, *found->second, &changedBoards);
      }
    }
    SBarOffsetPosProgress(1);
  }
  for (const uint64_t b : changedBoards) {
    auto found = m_boards.find(b);
    if (found != m_boards.end()) {
      BoardData& board = *found->second;
      bool fetched = false;
      if (board.boardEntity == nullptr) fetched = FetchBoardEntity(board, b, convChain);
      if (board.boardEntity != nullptr) {
        // A board without openings gets an empty set here and is still passed to the rebuild,
        // which is how it can lose its last hole.
        const std::set<uint64_t>& openings = m_boardOpenings[b];
        // A fetched entity carries the faces in this editor's frame; when
        // the rebuild leaves them, they go back to the drawing's.
        if (!RebuildBoard(board, openings) && m_hasFrame && fetched) {
          TransformEntity(board.boardEntity, 1, &m_backward);
        }
      }
      // The entity belongs to the converter's chain, so the pointer is not kept beyond this
      // update; a later one fetches the board from the database.
      board.boardEntity = nullptr;
    }
    SBarOffsetPosProgress(1);
  }
  if (IsDebugMode()) {
    const bool walls = dynamic_cast<OpenWall*>(this) != nullptr;
    const std::string line =
        std::string("【開口部の編集】") + (walls ? "壁の合計：" : "床の合計：") + std::to_string(m_boards.size()) +
        (walls ? ", 建具の合計：" : ", 開口の合計：") + std::to_string(m_openings.size()) +
        (walls ? ", 対象の壁数：" : ", 対象の床数：") + std::to_string(m_boardOpenings.size()) +
        (walls ? ", 今回更新した壁数：" : ", 今回更新した床数：") + std::to_string(changedBoards.size()) + "\r\n";
    MBarAddText("%s", Utf8ToSjis(line).c_str());
  }
  m_pending.clear();
  SBarEndProgress();
  return true;
}

// ---------------------------------------------------------------------------
// The two editors.

void OpenWall::AddWall(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts) {
  CollectBoard(elementNumber, angle, entityChain, pieceCounts, kKindSrectangle2, kKindSpolyline);
}

void OpenWall::AddOpening(uint64_t elementNumber, Index* entityChain) {
  // No spolyline is taken for wall openings, so every match with a wall depends on the installed
  // pair test.
  CollectOpening(elementNumber, entityChain, kKindScircle2, kKindSrectangle2);
}

std::unique_ptr<OpeningBase::BoardData> OpenWall::NewBoard() const { return std::make_unique<WallData>(); }

bool OpenWall::RebuildBoard(BoardData& board, const std::set<uint64_t>& openings) {
  // The cast holds because CollectBoard creates the records in m_boards through this class's own
  // NewBoard.
  return RebuildWall(static_cast<WallData&>(board), openings);
}

void OpenSlab::AddSlab(uint64_t elementNumber, double angle, Index* entityChain, const std::vector<int>* pieceCounts) {
  CollectBoard(elementNumber, angle, entityChain, pieceCounts, kKindSrectangle, kKindSpolyline);
}

void OpenSlab::AddOpening(uint64_t elementNumber, Index* entityChain) {
  // Spolyline openings can meet spolyline slab faces by their boxes alone; pairs with an
  // srectangle need the pair test.
  CollectOpening(elementNumber, entityChain, kKindSrectangle, kKindSpolyline);
}

// The record is later deleted through a base pointer, which relies on OpenData's virtual
// destructor.
std::unique_ptr<OpeningBase::BoardData> OpenSlab::NewBoard() const { return std::make_unique<SlabData>(); }

bool OpenSlab::RebuildBoard(BoardData& board, const std::set<uint64_t>& openings) {
  return RebuildSlab(static_cast<SlabData&>(board), openings);
}
