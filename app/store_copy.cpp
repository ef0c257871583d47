#include "app/store_copy.h"

#include <cstring>
#include <string>

#include "document/database.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/history.h"
#include "store/journal.h"
#include "store/renumber.h"
#include "store/store.h"

namespace {

int Fail(const char* what, const char* path, DbStatus status) {
  std::string text = status != 0 ? FormatString("%s\n%s\n(0x%08x)", what, path, static_cast<unsigned>(status))
                                 : FormatString("%s\n%s", what, path);
  MBErrorO(JpEn("図面の書き出し", "Save a copy"), text.c_str());
  return 1;
}

// Writes the current store; true when the whole text reached the file.
bool WriteStore(const char* to, bool packed, DbStatus* status) {
  DbFile* out = OpenDbFile(to, packed ? 'w' : 'W');
  if (!out) return false;
  *status = WriteDbSection(out);
  const bool closed = CloseDbFile(out) == 0;
  return *status == 0 && closed;
}

}  // namespace

int CopyStoreFile(const char* from, const char* to, const StoreCopyOptions& options) {
  if (FileExists(to)) return Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), to, 0);
  DbFile* in = OpenDbFile(from, 'r');
  if (!in) return Fail(JpEn("ファイルを開けません。", "Cannot open the file."), from, 0);

  Database drawing;
  drawing.PushCurrent(nullptr);
  const DbStatus loaded = options.journal ? ReadDbJournal(in) : LoadDbEntities(in);
  CloseDbFile(in);
  int result = 0;
  if (loaded != 0) {
    result = Fail(JpEn("ファイルを最後まで読めませんでした。", "The file could not be read to its end."), from, loaded);
  } else {
    if (options.purge) PurgeHistory();
    if (options.renumber) {
      std::memset(MaxNumberTable, 0, sizeof MaxNumberTable);
      RenumberEntities(StoreHead, 1);
      IndexMapRemoveAll();
      IndexMapAdds(StoreHead);
    }
    DbStatus written = 0;
    if (!WriteStore(to, options.packed, &written)) {
      RemoveFile(to);
      result = Fail(JpEn("ファイルを書き出せませんでした。", "The file could not be written."), to, written);
    }
  }
  drawing.FreeEntities();
  drawing.PopCurrent();
  return result;
}
