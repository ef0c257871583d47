// Deleting the temporary raster files of undone bitmap entities.
#include <strings.h>

#include <set>
#include <string>

#include "platform/jtext.h"
#include "platform/paths.h"
#include "store/dictionary.h"
#include "store/history.h"
#include "store/store.h"

namespace {

constexpr uint16_t kBitmapClass = 60;
constexpr char kTempBitmapSuffix[] = ".bmptmp";

// The file name of a bitmap entity as a program path (CP932; texts inside
// subrecords are EUC-JP), or an empty text when it has none.
std::string BitmapFileName(Index* e) {
  if (e->classNo != kBitmapClass) return {};
  void* data = nullptr;
  if (GetSubrecordData(e, kKindFilename, 1, &data) != kDbOk || !data) return {};
  std::string name(static_cast<const char*>(data));
  EucToSjisString(name.c_str(), name.data());  // never longer than its source
  name.resize(std::char_traits<char>::length(name.c_str()));
  return name;
}

bool IsTempBitmapName(const std::string& name) {
  const size_t n = sizeof kTempBitmapSuffix - 1;
  return name.size() > n && strcasecmp(name.c_str() + name.size() - n, kTempBitmapSuffix) == 0;
}

}  // namespace

int DeleteUndoneBitmapFiles() {
  if (!CurrentStore().StoreHead || !CurrentStore().StoreHead->prev) return 0;
  // A version that stays (an older version of an undone change, hidden or
  // not) may name the same file: that file is still needed.
  std::set<std::string> kept;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    std::string name = BitmapFileName(e);
    if (!name.empty()) kept.insert(std::move(name));
  }
  int deleted = 0;
  for (Index* e = CurrentStore().StoreHead->prev; e; e = e->prev) {
    const std::string name = BitmapFileName(e);
    if (!IsTempBitmapName(name) || kept.count(name)) continue;
    // The name may come from a journal or a file: RemoveTempFile deletes
    // nothing outside the program's own temporary folder.
    if (RemoveTempFile(name.c_str())) ++deleted;
  }
  return deleted;
}
