// The sheet map of a drawing: the sheets the 2D conversion has read, kept
// across reads so that a later ADD or REP read numbers its entities like
// the first one did.
#include "document/database.h"
#include "document/handover_data.h"

void HandoverData::SetNameMapText(const std::string& name, const SheetMapEntry& entry) {
  if (Sheets().count(name) != 0) return;
  SheetMapEntry stored = entry;
  stored.sheetNumber = static_cast<uint16_t>(Sheets().size());
  Sheets().emplace(name, std::move(stored));
}

const SheetMapEntry* HandoverData::FindNameMapText(const std::string& name) const {
  const auto found = Sheets().find(name);
  return found == Sheets().end() ? nullptr : &found->second;
}

void HandoverData::CopyPartsList(std::vector<SheetMapEntry>* list) const {
  if (!list) return;
  list->clear();
  list->reserve(Sheets().size());
  for (const auto& item : Sheets()) list->push_back(item.second);
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::SetNameMapText(const std::string& name, const SheetMapEntry& entry) {
  Handover().SetNameMapText(name, entry);
}

const SheetMapEntry* Database::FindNameMapText(const std::string& name) const {
  return Handover().FindNameMapText(name);
}

void Database::CopyPartsList(std::vector<SheetMapEntry>* list) const { Handover().CopyPartsList(list); }
