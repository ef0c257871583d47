#include "app/store_copy.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "app/drawing_io.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/file_state.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/history.h"
#include "store/journal.h"
#include "store/renumber.h"
#include "store/store.h"

namespace {

const char* Caption() { return JpEn("図面の書き出し", "Save a copy"); }

int Fail(const char* what, const char* path, DbStatus status) {
  return ReportFileFailure(Caption(), what, path, status);
}

// Writes the current store to a new file; true when the whole text reached
// it. Otherwise nothing of it is left, and *exists tells whether a file of
// the name appeared meanwhile (it is never replaced).
bool WriteStore(const char* to, bool packed, DbStatus* status, bool* exists) {
  *exists = false;
  DbFile* out = OpenNewDbFile(to, packed ? 'w' : 'W');
  if (!out) return false;
  *status = WriteDbSection(out);
  if (*status != 0) {
    AbandonDbFile(out);
    return false;
  }
  if (CloseDbFile(out) != 0) {
    *exists = errno == EEXIST;
    return false;
  }
  return true;
}

}  // namespace

int CopyStoreFile(const char* from, const char* to, const StoreCopyOptions& options) {
  if (FileExists(to))
    return Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), to, 0);
  DbFile* in = OpenDbFile(from, 'r');
  if (!in) return Fail(JpEn("ファイルを開けません。", "Cannot open the file."), from, 0);

  Database drawing;
  drawing.PushCurrent(nullptr);
  const DbStatus loaded = options.journal ? ReadDbJournal(in) : LoadDbEntities(in);
  CloseDbFile(in);
  // A drawing file brings its appendix (OLE items, property texts,
  // thumbnail screen, bitmap images) along; a bare store file stays bare.
  bool container = false;
  bool oleItemsWhole = true;
  if (loaded == 0 && !options.journal) {
    drawing.File().Folder() = PathFolder(from);
    drawing.File().FileName() = PathFileName(from);
    container = ReadDrawingAppendix(drawing, from, &oleItemsWhole);
  }
  int result = 0;
  if (loaded != 0) {
    result = ReportReadFailure(Caption(), from, loaded);
  } else if (!oleItemsWhole) {
    // A copy without the items past the damage would pass for the whole
    // drawing: nothing is written (the read's box said which part is damaged).
    result = Fail(JpEn("ファイルを最後まで読めませんでした。", "The file could not be read to its end."), from, 0);
  } else {
    if (options.purge) PurgeHistory();
    if (options.renumber) {
      std::memset(CurrentStore().MaxNumberTable, 0, sizeof CurrentStore().MaxNumberTable);
      RenumberEntities(CurrentStore().StoreHead, 1);
      IndexMapRemoveAll();
      IndexMapAdds(CurrentStore().StoreHead);
    }
    // The OLE items follow their entities to the new numbers.
    if (container && (options.purge || options.renumber)) drawing.ReconcileOleItems(0, nullptr);
    DbStatus written = 0;
    bool exists = false;
    if (container) {
      if (WriteDrawingFile(drawing, to, options.packed, /*replaceExisting=*/false) != 1) {
        exists = errno == EEXIST;
        result = exists ? Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), to, 0)
                        : Fail(JpEn("ファイルを書き出せませんでした。", "The file could not be written."), to,
                               drawing.File().StoreStatus());
      }
    } else if (!WriteStore(to, options.packed, &written, &exists)) {
      result = exists ? Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), to, 0)
                      : Fail(JpEn("ファイルを書き出せませんでした。", "The file could not be written."), to, written);
    }
  }
  DeleteDrawingOleItems(drawing);
  drawing.FreeEntities();
  drawing.PopCurrent();
  return result;
}
