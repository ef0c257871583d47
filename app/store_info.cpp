#include "app/store_info.h"

#include <map>
#include <string>

#include "app/drawing_io.h"
#include "document/drawing_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/store.h"

int PrintStoreInfo(const char* path, FILE* out) {
  const char* caption = JpEn("図面情報", "Drawing information");
  DbFile* file = OpenDbFile(path, 'r');
  if (!file) return ReportFileFailure(caption, JpEn("ファイルを開けません。", "Cannot open the file."), path, 0);
  const int32_t version = GetDbFileVersion(file);
  const bool packed = file->packed != 0;
  Index* chain = nullptr;
  SBarSetText(JpEn("読み込み中... <ESC>:中止", "Reading... <ESC>: Cancel"));
  DbStatus status = ReadDbEntities(file, &chain);
  CloseDbFile(file);

  // Count the visible entities by type; hidden versions are history.
  std::map<int, long> byType;
  long visible = 0, total = 0;
  for (const Index* e = chain; e; e = e->next) {
    ++total;
    if (e->flags & kFlagsDelBit) continue;
    ++visible;
    ++byType[GetEntityTypeIndex(e)];
  }
  FreeEntityChain(chain);

  if (status != 0) {
    return ReportReadFailure(caption, path, status);
  }

  std::fprintf(out, "%s\n", DisplayPath(path).c_str());
  std::fprintf(out, "  form: generation %d, %s\n", version, packed ? "packed" : "plain");
  std::fprintf(out, "  entities: %ld visible, %ld in all\n", visible, total);
  for (const auto& [type, count] : byType) {
    const char* name = GetTypeClassName(type);
    const char* captionText = GetTypeCaption(type);
    std::fprintf(out, "  %-16s %8ld  %s\n", name ? name : "?", count,
                 captionText ? SjisToUtf8(captionText).c_str() : "");
  }
  // The appendix of a drawing file, which the store text knows nothing of.
  DrawingTrailer trailer;
  if (ReadDrawingTrailer(path, &trailer)) {
    std::fprintf(out, "  drawing file: store text %lld bytes, %d OLE items\n",
                 static_cast<long long>(trailer.storeTextEnd), static_cast<int>(trailer.oleItemCount));
    if (trailer.thumbnailPos != 0)
      std::fprintf(out, "  thumbnail: screen %d, %u bytes of PNG\n", static_cast<int>(trailer.thumbnailScreen),
                   static_cast<unsigned>(trailer.thumbnailSize));
    if (trailer.propertyTextPos != 0)
      std::fprintf(out, "  property text: %u bytes\n", static_cast<unsigned>(trailer.propertyTextSize));
  }
  return 0;
}
