/*
 * Answers questions about integer codes from in-memory maps and sets that start empty and are
 * filled by the Set functions and MakeDuctType. The tables sit in three function-local statics,
 * and ResetCoreTables empties all of them. A missing entry is the neutral answer (false, 0 or no
 * name), so the setters erase an entry instead of storing a neutral value. A duct type code is
 * spread over two of the statics: its kind is in CoreTables, its sub type and joint type in
 * DuctTypeParts. Nothing here locks, so calls must stay on one thread.
 */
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

// The object is built on the first call, so code that registers entries while other statics are
// still being initialised finds the tables ready.
CoreTables& Tables() {
  static CoreTables tables;
  return tables;
}

// Looks up with find, not operator[], so that asking about an unknown material never adds it. A
// material registered with 0x5 answers true for 0x1 and 0x4 and false for 0x2.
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
    // Assigns and does not OR: after 0x1 and then 0x4 only 0x4 is left, so a caller passes all
    // bits of a material together.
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

// Only registered names count; duct services entered through SetDuctYoutoNumber alone still give
// 0.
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
    // The std::string copies the bytes, so the caller's buffer may go away afterwards.
    Tables().services[service] = name;
  }
}

namespace {

// Ductile-iron joint symbol numbers (IsDakutairuTugiteKigouNumber).
std::set<int>& DakutairuJointSymbols() {
  static std::set<int> symbols;
  return symbols;
}

}  // namespace

// Sub types and joint types of duct type codes (defined below).
void ResetDuctTypeParts();

void ResetCoreTables() {
  // Assigns over the static object, so references obtained from Tables() stay valid and simply see
  // empty tables.
  Tables() = CoreTables();
  DakutairuJointSymbols().clear();
  ResetDuctTypeParts();
}

bool IsDakutairuTugiteKigouNumber(int symbol) { return DakutairuJointSymbols().count(symbol) != 0; }

void SetDakutairuTugiteKigouNumber(int symbol, bool holds) {
  if (holds) {
    DakutairuJointSymbols().insert(symbol);
  } else {
    DakutairuJointSymbols().erase(symbol);
  }
}

bool IsKanzai_Duct_FlexGroup(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctFlexGroup);
}

bool IsKanzai_Haikan_Enkan(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiHaikanEnkan);
}

bool IsKanzai_Haikan_Porikan(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiHaikanPorikan);
}

bool IsKanzai_Duct_Maru_Sp(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaruSp);
}

bool IsJointFileName_Bendo(const char* fileName) {
  // The null test must come first, because building a std::string from null is undefined. The
  // match is exact: "Bendo" or a name with an extension answers false.
  return fileName != nullptr && std::string(fileName) == "bendo";
}

bool IsKanzai_Duct_Maru_Flex(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaruFlex);
}

bool IsKanzai_Duct_Maru_TeijyakuFlex(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaruTeijyakuFlex);
}

bool IsKanzai_Duct_Kaku(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctKaku);
}

bool IsKanzai_Duct_Maru(int material, int /*usage*/) {
  return HasKanzaiFlag(material, kKanzaiDuctMaru);
}

bool IsDuctBuzaiType_Kind_Box(int ductType) {
  // An unregistered code has kind 0 and therefore is no box.
  const int kind = GetDuctType_Kind(ductType);
  return kind == 14 || kind == 18;
}

namespace {

struct DuctTypeParts {
  std::map<int, int> subTypes;    // duct type code -> sub type
  std::map<int, int> jointTypes;  // duct type code -> joint type
};

DuctTypeParts& DuctParts() {
  static DuctTypeParts parts;
  return parts;
}

int FindOrZero(const std::map<int, int>& table, int key) {
  const auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

// Keeps zero out of the tables, so FindOrZero need not tell a stored 0 from a missing key.
void SetOrErase(std::map<int, int>* table, int key, int value) {
  if (value == 0) {
    table->erase(key);
  } else {
    (*table)[key] = value;
  }
}

}  // namespace

void ResetDuctTypeParts() { DuctParts() = DuctTypeParts(); }

int GetDuctType_SubType(int ductType) { return FindOrZero(DuctParts().subTypes, ductType); }

int GetDuctType_JointType(int ductType) { return FindOrZero(DuctParts().jointTypes, ductType); }

void SetDuctTypeSubType(int ductType, int subType) {
  SetOrErase(&DuctParts().subTypes, ductType, subType);
}

void SetDuctTypeJointType(int ductType, int jointType) {
  SetOrErase(&DuctParts().jointTypes, ductType, jointType);
}

int MakeDuctType(int jointType, int kind, int subType) {
  // The 0x7f mask keeps bit 31 clear, so the code is never negative. Joint type 2, kind 14 and sub
  // type 3 give 0x02000000 | 0x000E0000 | 0x0003 = 0x020E0003.
  const int code = ((jointType & 0x7f) << 24) | ((kind & 0xff) << 16) | (subType & 0xffff);
  // All three setters run even for a part that is 0: that erases whatever was registered earlier
  // for the same code.
  SetDuctTypeKind(code, kind);
  SetDuctTypeSubType(code, subType);
  SetDuctTypeJointType(code, jointType);
  return code;
}

bool IsTansen(int drawingStyle) { return drawingStyle != 0; }
