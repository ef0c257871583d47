#include "platform/core_tables.h"

#include <map>
#include <set>

namespace {

struct CoreTables {
  std::map<int, unsigned> kanzai;       // material code -> kKanzai* bits
  std::set<int> ductServices;           // service numbers of duct services
  std::map<int, int> ductKinds;         // duct type code -> fitting kind
  std::map<int, std::string> services;  // service number -> CP932 name
};

CoreTables& Tables() {
  static CoreTables tables;
  return tables;
}

bool HasKanzaiFlag(int material, unsigned flag) {
  const auto& table = Tables().kanzai;
  const auto it = table.find(material);
  return it != table.end() && (it->second & flag) != 0;
}

}  // namespace

bool IsKanzai_FlexOrEnkan(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiFlexOrEnkan);
}

bool IsKanzai_Haikan_Reibaikan(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiHaikanReibaikan);
}

bool IsKanzai_Duct_Maru_Enkei(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaruEnkei);
}

void SetKanzaiFlags(int material, unsigned flags) {
  if (flags == 0) {
    Tables().kanzai.erase(material);
  } else {
    Tables().kanzai[material] = flags;
  }
}

bool IsDuctYoutoNumber(int service) { return Tables().ductServices.count(service) != 0; }

void SetDuctYoutoNumber(int service, bool duct) {
  if (duct) {
    Tables().ductServices.insert(service);
  } else {
    Tables().ductServices.erase(service);
  }
}

int GetDuctType_Kind(int ductType) {
  const auto& table = Tables().ductKinds;
  const auto it = table.find(ductType);
  return it == table.end() ? 0 : it->second;
}

void SetDuctTypeKind(int ductType, int kind) {
  if (kind == 0) {
    Tables().ductKinds.erase(ductType);
  } else {
    Tables().ductKinds[ductType] = kind;
  }
}

int YoutoTable::Initialize(int /*selector*/) { return Tables().services.empty() ? 0 : 1; }

bool YoutoTable::GetName(int service, std::string* name) const {
  if (name == nullptr) return false;
  const auto& table = Tables().services;
  const auto it = table.find(service);
  if (it == table.end()) return false;
  *name = it->second;
  return true;
}

void SetYoutoName(int service, const char* name) {
  if (name == nullptr || *name == '\0') {
    Tables().services.erase(service);
  } else {
    Tables().services[service] = name;
  }
}

void ResetCoreTables() { Tables() = CoreTables(); }
