/*
 * Reads text files line by line (L4X_File) and writes them so that they appear whole or not at all
 * (FArchive). A writer sends its text to the stream of an AtomicFile, and Close commits it only if
 * no write failed. Both classes close what they hold before opening anew and in their destructors.
 */
#include "platform/line_file.h"

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings.h"

int L4X_File::ReadOpen(const char* path) {
  Close();
  lineTooLong_ = false;
  file_ = OpenRegularFileForReading(path);
  return file_ ? 1 : 0;
}

int L4X_File::ReadLine(std::string& line) {
  line.clear();
  if (!file_ || lineTooLong_) return 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    // One byte more than the limit is allowed for a CR before the LF.
    if (line.size() > lineLimit_) {
      // With a limit of 10, ten bytes and a CR pass; a twelfth byte before the LF stops here.
      lineTooLong_ = true;
      line.clear();
      return 0;
    }
    line += static_cast<char>(c);
  }
  // An empty line has at least its LF and counts as read; so does a last line without LF.
  if (!any) return 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Catches the one extra byte the loop let through when it was not a CR.
  if (line.size() > lineLimit_) {
    lineTooLong_ = true;
    line.clear();
    return 0;
  }
  return 1;
}

// Clearing the flag lets ReadLine work again after an overlong line; Seek leaves it set.
void L4X_File::SeekToBegin() {
  lineTooLong_ = false;
  if (file_) std::rewind(file_);
}

int L4X_File::Seek(long long offset, int origin) {
  if (!file_) return -1;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

void L4X_File::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

FArchive::FArchive() = default;

FArchive::~FArchive() { Close(); }

int FArchive::Extraction(const char*) { return 0; }

int FArchive::WriteOpen(int folder, const char* name) {
  Close();
  if (!name || !*name) return 0;
  const std::string dir = RegCtrl::GetRegString(folder);
  if (dir.empty()) return 0;
  if (!IsDirectory(dir.c_str()) && !MakeDirectories(dir.c_str())) return 0;
  return WriteOpen(JoinPath(dir, name).c_str());
}

int FArchive::WriteOpen(const char* path) {
  Close();
  if (!path || !*path) return 0;
  writeFailed_ = false;
  // Held in a local until Open succeeds, so a failure leaves the archive closed.
  auto output = std::make_unique<AtomicFile>();
  if (!output->Open(path, /*replaceExisting=*/true)) return 0;
  output_ = std::move(output);
  file_ = output_->Stream();
  return 1;
}

int FArchive::WriteLine(const char* text) {
  if (!file_ || !text) return 0;
  const size_t length = std::strlen(text);
  if (std::fwrite(text, 1, length, file_) != length) {
    // Sticky until Close: later lines that succeed cannot make a damaged file get committed.
    writeFailed_ = true;
    return 0;
  }
  return 1;
}

int FArchive::Close() {
  if (!output_) return 1;
  // The stream belongs to output_, so it is only forgotten here, not closed.
  file_ = nullptr;
  // A write that failed never reaches the name; the commit checks the
  // stream's error flag, flush, sync and rename as well.
  const bool ok = !writeFailed_ && output_->Commit();
  output_.reset();  // abandons what was not committed
  writeFailed_ = false;
  return ok ? 1 : 0;
}
