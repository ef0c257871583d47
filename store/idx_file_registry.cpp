// The registry of numbered part files whose entities are loaded.
#include <algorithm>
#include <new>
#include <vector>

#include "platform/paths.h"
#include "store/db_file.h"
#include "store/part_files.h"
#include "store/store.h"
#include "store/user_part_path.h"

namespace {

// In the order of registration.
std::vector<IdxFileEntry*> g_registry;

std::vector<IdxFileEntry*>::iterator FindEntry(int32_t number) {
  return std::find_if(g_registry.begin(), g_registry.end(),
                      [number](const IdxFileEntry* e) { return e->number == number; });
}

// Appends an entry; false (and nothing kept) when memory is exhausted.
bool AppendEntry(int32_t number, Index* chain, int32_t count) {
  auto* entry = new (std::nothrow) IdxFileEntry{number, chain, count};
  if (!entry) return false;
  try {
    g_registry.push_back(entry);
  } catch (const std::bad_alloc&) {
    delete entry;
    return false;
  }
  return true;
}

// Numbers the chain oldest first: system entities 0, the others 1..n; the
// mode, modeno and hidden bits stay. Answers n.
int32_t NumberLoadedEntities(Index* chain) {
  int32_t last = 0;
  for (Index* e = GetChainTail(chain); e; e = e->prev) {
    const uint32_t number = e->classNo == 1 ? 0u : static_cast<uint32_t>(++last);
    e->no = number;
    e->flags &= 0xff800000u;  // keep mode, modeno and del; number bits 32-54 cleared
  }
  return last;
}

}  // namespace

int RegisterIdxFile(int32_t number) {
  if (FindEntry(number) != g_registry.end()) return 1;
  return AppendEntry(number, nullptr, 0) ? 0 : -1;
}

int IsIdxFileRegistered(int32_t number) { return FindEntry(number) != g_registry.end() ? 1 : 0; }

int LoadIdxFileEntities(int32_t number) {
  if (IsIdxFileRegistered(number)) return 1;
  char path[kMaxPath];
  if (GetUserPartDataPath(number, path, sizeof path) != 0) return 2;
  DbFile* file = OpenDbFile(path, 'r', 0);
  if (!file) return 2;
  if (GetDbFileVersion(file) < 1) {
    CloseDbFile(file);
    return 3;
  }
  Index* chain = nullptr;
  if (LoadDbEntitiesAs(file, 2, 1, &chain) != kDbOk) {
    CloseDbFile(file);
    FreeEntityChain(chain);
    return 4;
  }
  const int32_t count = NumberLoadedEntities(chain);
  CloseDbFile(file);
  if (!AppendEntry(number, chain, count)) {
    FreeEntityChain(chain);
    return -1;
  }
  return 0;
}

int UnregisterIdxFile(int32_t number) {
  const auto it = FindEntry(number);
  if (it == g_registry.end()) return 5;
  IdxFileEntry* entry = *it;
  g_registry.erase(it);
  FreeEntityChain(entry->chain);
  delete entry;
  return 0;
}

IdxFileEntry* FindIdxFileEntry(int32_t number) {
  const auto it = FindEntry(number);
  return it == g_registry.end() ? nullptr : *it;
}

void ResetIdxFileRegistry() {
  for (IdxFileEntry* entry : g_registry) {
    FreeEntityChain(entry->chain);
    delete entry;
  }
  g_registry.clear();
  g_registry.shrink_to_fit();
}
