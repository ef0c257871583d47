/*
 * Reads the store text of a file into a chain of entities, counts them by type and prints the
 * figures as plain lines. It then goes back to the same path for the appendix of a drawing file
 * and adds the item count, thumbnail and property texts found there. Nothing is printed until the
 * store text was read whole, so a file that fails leaves `out` untouched and the user gets a
 * message box instead.
 */
#include "app/store_info.h"

#include <cstdint>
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

namespace {

// The picture size a PNG file's header (its first chunk, IHDR) gives.
bool PngPictureSize(const std::string& png, uint32_t* width, uint32_t* height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4)
  // and the height (4), so this size test keeps both reads below in range.
  if (png.size() < 24 || png.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return false;
  // PNG numbers have the high byte first: 00 00 01 40 gives 320. The unsigned cast keeps bytes
  // from 0x80 up from being sign-extended.
  const auto big = [&](size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  };
  *width = big(16);
  *height = big(20);
  return true;
}

}  // namespace

int PrintStoreInfo(const char* path, FILE* out) {
  const char* caption = JpEn("図面情報", "Drawing information");
  DbFile* file = OpenDbFile(path, 'r');
  if (!file) return ReportFileFailure(caption, JpEn("ファイルを開けません。", "Cannot open the file."), path, 0);
  // Form and version are taken while the file is open, since they are printed only after it is
  // closed.
  const int32_t version = GetDbFileVersion(file);
  const bool packed = file->packed != 0;
  Index* chain = nullptr;
  SBarSetText(JpEn("読み込み中... <ESC>:中止", "Reading... <ESC>: Cancel"));
  // The status is tested only after the file is closed and the chain freed, so a failed read
  // releases both too.
  DbStatus status = ReadDbEntities(file, &chain);
  CloseDbFile(file);

  // Count the visible entities by type; hidden versions are history.
  std::map<int, long> byType;
  long visible = 0, total = 0;
  for (const Index* e = chain; e; e = e->next) {
    ++total;
    // A hidden version counts in the total alone: five entities with two hidden print as "3
    // visible, 5 in all".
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
  // The map yields the types in ascending index order, and a type with no visible entity has no
  // line.
  for (const auto& [type, count] : byType) {
    const char* name = GetTypeClassName(type);
    const char* captionText = GetTypeCaption(type);
    std::fprintf(out, "  %-16s %8ld  %s\n", name ? name : "?", count,
                 captionText ? SjisToUtf8(captionText).c_str() : "");
  }
  // The appendix of a drawing file, which the store text knows nothing of.
  DrawingTrailer trailer;
  // A file without a trailer is no error: the summary just ends here and the result is still 0.
  if (ReadDrawingTrailer(path, &trailer)) {
    std::fprintf(out, "  drawing file: store text %lld bytes, %d OLE items\n",
                 static_cast<long long>(trailer.storeTextEnd), static_cast<int>(trailer.oleItemCount));
    if (trailer.thumbnailPos != 0) {
      uint32_t width = 0;
      uint32_t height = 0;
      // Width and height are set only when the header is accepted; otherwise only the stored size
      // is printed.
      if (PngPictureSize(ReadDrawingThumbnail(path, trailer), &width, &height))
        std::fprintf(out, "  thumbnail: screen %d, %u x %u, %u bytes of PNG\n",
                     static_cast<int>(trailer.thumbnailScreen), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), static_cast<unsigned>(trailer.thumbnailSize));
      else
        std::fprintf(out, "  thumbnail: screen %d, %u bytes, not a readable PNG\n",
                     static_cast<int>(trailer.thumbnailScreen), static_cast<unsigned>(trailer.thumbnailSize));
    }
    if (trailer.propertyTextPos != 0) {
      std::fprintf(out, "  property text: %u bytes\n", static_cast<unsigned>(trailer.propertyTextSize));
      std::string name;
      std::string comment;
      ReadDrawingPropertyTexts(path, trailer, &name, &comment);
      // The texts are held in CP932 and converted here because the output is UTF-8.
      std::fprintf(out, "  property name: %s\n", SjisToUtf8(name).c_str());
      std::fprintf(out, "  comment: %s\n", SjisToUtf8(comment).c_str());
    }
  }
  return 0;
}
