// vamopartlib ARCHIVE SOURCE...: builds a shipped part library archive
// ("B<number>.brt") from its readable sources (document/part_library_source.h;
// docs/part-library.md). The archive is written whole or not at all, and the
// same sources give the same bytes on every run.
#include <cstdio>
#include <string>

#include "document/part_library_source.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vamopartlib ARCHIVE.brt SOURCE.txt...\n");
    return 2;
  }
  PartLibrarySource library;
  for (int i = 2; i < argc; ++i) {
    std::string text;
    if (!ReadFileBytes(ProgramPathFromArgument(argv[i]), &text)) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      return 1;
    }
    std::string error;
    if (!ParsePartLibrarySource(text, argv[i], &library, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  const std::string archive = BuildPartArchive(library);
  if (archive.empty()) {
    std::fprintf(stderr, "no part in the sources\n");
    return 1;
  }
  if (!WriteFileAtomically(ProgramPathFromArgument(argv[1]), archive)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  size_t triangles = 0;
  for (const auto& [name, shape] : library.parts) triangles += shape.size();
  std::printf("%s: %zu parts, %zu triangles, %zu bytes\n", argv[1], library.parts.size(), triangles, archive.size());
  return 0;
}
