// The sheet map of a drawing: the sheets the 2D conversion has read, kept
// across reads so that a later ADD or REP read numbers its entities like
// the first one did.
#include "document/database.h"

void Database::SetNameMapText(const std::string& name, const SheetMapEntry& entry) {
  if (m_mapSheets.count(name) != 0) return;
  SheetMapEntry stored = entry;
  stored.sheetNumber = static_cast<uint16_t>(m_mapSheets.size());
  m_mapSheets.emplace(name, std::move(stored));
}

const SheetMapEntry* Database::FindNameMapText(const std::string& name) const {
  const auto found = m_mapSheets.find(name);
  return found == m_mapSheets.end() ? nullptr : &found->second;
}

void Database::CopyPartsList(std::vector<SheetMapEntry>* list) const {
  if (!list) return;
  list->clear();
  list->reserve(m_mapSheets.size());
  for (const auto& item : m_mapSheets) list->push_back(item.second);
}
