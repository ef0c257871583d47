#include "document/database.h"

#include <cstring>

namespace {
Database* g_currentDatabase = nullptr;
}  // namespace

Database::~Database() {
  if (g_currentDatabase == this) g_currentDatabase = nullptr;
}

void Database::SaveStoreState() {
  m_pEntityChain = StoreHead;
  std::memcpy(m_anMaxNumber, MaxNumberTable, sizeof m_anMaxNumber);
}

void Database::LoadStoreState() {
  StoreHead = m_pEntityChain;
  std::memcpy(MaxNumberTable, m_anMaxNumber, sizeof m_anMaxNumber);
}

Database* GetCurrentDatabase() { return g_currentDatabase; }

void SetCurrentDatabase(Database* db) { g_currentDatabase = db; }
