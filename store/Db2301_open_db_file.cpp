// Opening and closing store files, and the header line.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/atomic_file.h"
#include "platform/line_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"

bool EnsureDbBlock(DbFile* file) {
  if (!file->block) {
    // Eight bytes more, so that the line readers may load whole words up
    // to the block's end; zeroed, so that they never meet bytes not set.
    file->block = static_cast<char*>(std::calloc(1, kDbBlockSize + 8));
    file->blockStart = file->blockEnd = 0;
  }
  return file->block != nullptr;
}

void ReleaseDbBlock(DbFile* file) {
  std::free(file->block);
  file->block = nullptr;
  file->blockStart = file->blockEnd = 0;
}

namespace {

// A handle in the store's memory, value-initialised: no stream, no codec.
DbFile* NewDbFile() {
  void* memory = DbAlloc(sizeof(DbFile));
  if (!memory) {
    MBErrorO("Db2301", "Calloc Error!");
    return nullptr;
  }
  return new (memory) DbFile{};
}

// Frees a handle of NewDbFile, with the working state of its codec.
void FreeDbFile(DbFile* file) {
  file->~DbFile();
  DbFree(file);
}

// A path beginning with one of these is never opened: they are no file
// name's first character, and some of them are shell or device syntax.
bool IsRefusedPath(const char* path) { return path[0] == '\0' || std::strchr(",;*?\"<>|", path[0]) != nullptr; }

DbFile* Fail(DbFile* file) {
  if (file->reader) {
    file->reader->Close();
    delete file->reader;
  }
  if (file->output) {
    delete file->output;  // removes the temporary file; it owns the stream
  } else if (file->stream) {
    std::fclose(file->stream);
  }
  ReleaseDbBlock(file);
  FreeDbFile(file);
  return nullptr;
}

DbFile* OpenForReading(DbFile* file, const char* path, uint8_t archive) {
  // The outside library prepares the file; its answer does not matter.
  FArchive().Extraction(path);
  file->mode = 'r';
  if (archive) {
    file->reader = new (std::nothrow) L4X_File;
    if (!file->reader || !file->reader->ReadOpen(path)) return Fail(file);
    const int32_t version = DetectDbFileVersion(file);
    if (version < 0) return Fail(file);
    file->version = version;
    return file;
  }
  if (IsRefusedPath(path)) return Fail(file);
  if (!EnsureDbBlock(file)) {
    MBErrorO("Db2301", "Calloc Error!");
    return Fail(file);
  }
  file->stream = OpenFile(path, "rb");
  if (!file->stream) return Fail(file);
  const int32_t version = DetectDbFileVersion(file);
  if (version < 0) return Fail(file);
  file->version = version;
  uint32_t plainLength = 0;
  const int packed = ReadPackedContainer(file->stream, &file->lengthOffset, &plainLength);
  if (packed < 0) return Fail(file);
  if (packed == 1) {
    // The unpacker's working state is the file's own, made once here.
    if (!PrepareLzhufUnpacker(&file->codec)) {
      MBErrorO("Db2301", "Calloc Error!");
      return Fail(file);
    }
    file->packed = 1;
    file->codec.plainLength = plainLength;
  }
  return file;
}

// The text goes to a temporary file that takes the path's name only when
// CloseDbFile finishes it: a killed run or a full disk never leaves half a
// drawing under the name, nor destroys the file that was there.
DbFile* OpenForWriting(DbFile* file, const char* path, char mode, bool replaceExisting) {
  if (IsRefusedPath(path)) return Fail(file);
  // The packer's working state is the file's own, made once here.
  if (mode == 'w' && !PrepareLzhufPacker(&file->codec)) {
    MBErrorO("Db2301", "Calloc Error!");
    return Fail(file);
  }
  file->output = new (std::nothrow) AtomicFile;
  if (!file->output || !file->output->Open(path, replaceExisting)) return Fail(file);
  file->stream = file->output->Stream();
  file->mode = mode;
  file->version = kDbFileVersion;
  if (WriteDbHeaderLine(file->stream) != 0) return Fail(file);
  if (mode == 'W') {
    // Without its block a plain writer writes each line to the stream.
    EnsureDbBlock(file);
    return file;
  }
  if (WritePackedContainer(file->stream, &file->lengthOffset) != 0) return Fail(file);
  file->packed = 1;
  return file;
}

// Drops what a write handle wrote: its temporary file goes (a caller's
// stream is only closed).
void AbandonWrite(DbFile* file) {
  ReleaseDbBlock(file);
  if (file->output) {
    delete file->output;
  } else if (file->stream) {
    std::fclose(file->stream);
  }
  file->output = nullptr;
  file->stream = nullptr;
}

// Commits the temporary file of a write handle (or closes a caller's
// stream): 0, or -1 with errno set.
int FinishWrite(DbFile* file) {
  FlushDbWrites(file);
  ReleaseDbBlock(file);
  if (file->output) {
    const bool committed = file->output->Commit();
    const int error = errno;
    delete file->output;
    file->output = nullptr;
    file->stream = nullptr;
    errno = error;
    return committed ? 0 : -1;
  }
  return file->stream ? std::fclose(file->stream) : -1;
}

}  // namespace

DbFile* OpenDbFile(const char* path, char mode, uint8_t archive) {
  DbFile* file = NewDbFile();
  if (!file) return nullptr;
  if (!path) return Fail(file);
  if (mode == 'r') return OpenForReading(file, path, archive);
  if (mode == 'W' || mode == 'w') return OpenForWriting(file, path, mode, /*replaceExisting=*/true);
  return Fail(file);
}

DbFile* OpenDbArchive(const char* path, char mode) { return OpenDbFile(path, mode, 1); }

DbFile* OpenNewDbFile(const char* path, char mode) {
  if (mode != 'W' && mode != 'w') return nullptr;
  DbFile* file = NewDbFile();
  if (!file) return nullptr;
  if (!path) return Fail(file);
  return OpenForWriting(file, path, mode, /*replaceExisting=*/false);
}

int CloseDbFile(DbFile* file) {
  if (!file) return -1;
  int result = 0;
  switch (file->mode) {
    case 'W':
      result = file->stream ? FinishWrite(file) : -1;
      break;
    case 'r':
      if (file->reader) {
        file->reader->Close();
        delete file->reader;
      } else if (file->stream) {
        result = std::fclose(file->stream);
      }
      break;
    case 'w': {
      FILE* stream = file->stream;
      bool done = false;
      if (stream && file->codec.plainLength > 0) {
        // The empty line ends the packed input; then the length goes into
        // the container.
        file->codec.linePos = 0;
        file->codec.lineLength = 0;
        PackDbLine("", &file->codec, stream);
        done = !std::ferror(stream) && WritePackedLength(stream, file->lengthOffset, file->codec.plainLength) == 0 &&
               !std::ferror(stream);
      }
      if (done) {
        result = FinishWrite(file);
      } else {
        AbandonWrite(file);
        result = -1;
      }
      break;
    }
    default:
      break;
  }
  // The reason of a failed commit outlives the release of the handle.
  const int error = errno;
  ReleaseDbBlock(file);
  FreeDbFile(file);
  errno = error;
  return result;
}

void AbandonDbFile(DbFile* file) {
  if (!file) return;
  if (file->mode == 'W' || file->mode == 'w') {
    AbandonWrite(file);
    FreeDbFile(file);
    return;
  }
  CloseDbFile(file);
}

int32_t GetDbFileVersion(const DbFile* file) { return file ? file->version : -1; }

int WriteDbHeaderLine(FILE* stream) {
  if (!stream) return -1;
  char line[kDbHeaderLineLength];
  std::memset(line, ' ', sizeof line);
  char head[32];
  FormatBounded(head, sizeof head, "%s%d ", kDbHeaderText, static_cast<int>(kDbFileVersion));
  std::memcpy(line, head, std::strlen(head));
  line[kDbHeaderLineLength - 1] = '\n';
  return std::fwrite(line, 1, sizeof line, stream) == sizeof line ? 0 : -1;
}

void InitDbFileOnStream(DbFile* file, FILE* stream) {
  if (!file) return;
  *file = DbFile{};
  file->stream = stream;
  file->mode = 'W';
  file->packed = 0;
  file->version = kDbFileVersion;
}
