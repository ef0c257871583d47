#pragma once
// The per-drawing data object, as far as the entity store needs it: the
// drawing's entity index and the store state it keeps while another drawing
// is current. One drawing is current at a time (process-wide).
#include <cstdint>

#include "platform/index_map.h"
#include "store/store.h"

class Database {
 public:
  Database() = default;
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Swap-out: the store's chain head and number table into this drawing.
  void SaveStoreState();
  // Swap-in: this drawing's chain head and number table into the store.
  void LoadStoreState();

  // Each visible entity id of this drawing to its record.
  IndexMap m_indexMap;
  // The store's chain head while this drawing is not current.
  Index* m_pEntityChain = nullptr;
  // The store's highest-number table while this drawing is not current.
  int32_t m_anMaxNumber[kMaxNumberTableSize] = {};
};

// The current drawing, or null.
Database* GetCurrentDatabase();
void SetCurrentDatabase(Database* db);
